// The projection panel offscreen over the login window: code entry, the
// checks before a lookup, the start request and service table handed to a
// recording facade, the looks the facade's states lead to, and leaving.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lookup/screen_lookup.h"
#include "nex/nexclock.h"
#include "shelluitest.h"
#include "shellui/projectionscreenviewcontroller.h"
#include "shellutil/networkstatesutil.h"

namespace {

using shelluitest::ShellUi;
// What the panel says for a code the platform does not know (error 1003).
constexpr char kUnknownCode[] = "投屏码无效，请核对后重新输入";
using nlohmann::json;
using Panel = ProjectionScreenViewController;

// The facade as the panel sees it: records what it is given.
class RecordingProjector : public qmp::QMProjector {
 public:
  // Records the request before answering, so a start that is refused through startResult still
  // leaves its request behind.
  bool StartProjector(const std::string& request) override {
    std::lock_guard<std::mutex> g(mu);
    requests.push_back(request);
    return startResult;
  }
  int StopProjector() override {
    stops.fetch_add(1);
    return 0;
  }
  std::mutex mu;
  std::vector<std::string> requests;
  std::atomic<int> stops{0};
  // Set to false before a click to play a facade that is created but will not start.
  bool startResult = true;
};

// Runs the whole chain without a network or a real facade. A click on start leads to tokenRequest,
// its token to deviceLookup, the device reply to the facade's create, and from then on Report
// plays the facade's states. Tests steer it through deviceReply_ and projector_.startResult and
// read the results from codes_, urls_ and the counters.
class ProjectionPanel : public ShellUi {
 protected:
  // The replacements go in before the login window opens the panel, so nothing the panel does can
  // reach the real lookups or the real facade.
  void SetUp() override {
    ShellUi::SetUp();
    ProjectionScreenModel::resetLookupContextForTest();
    ProjectionScreenModel::Lookups l;
    l.platformAddress = [] { return 0x0100007fu; };
    // The platform answers at once: a token, then the device reply.
    l.tokenRequest = [](const std::string&, int) {
      // The answer is given from inside the request itself, so the panel's model gets its token
      // before tokenRequest has returned.
      const char* t = R"({"success":true,"account_token":"tok"})";
      ProjectionScreenModel::ThrowScreenResultCallback(kLookupTokenRsp, t, static_cast<int>(strlen(t)));
    };
    l.digestAnswer = [](const std::string&, int, TLoHttpDigest) {};
    // Keeps the code it was asked for and answers with whatever deviceReply_ holds at that moment,
    // so a test can change the reply between two starts.
    l.deviceLookup = [this](const std::string&, int, const std::string&, const std::string& code) {
      std::string reply;
      {
        std::lock_guard<std::mutex> g(mu_);
        reply = deviceReply_;
        codes_.push_back(code);
      }
      // Called after the lock is released. The create function below takes the same non-recursive
      // mutex, so holding it here would deadlock if the callback led there on this thread.
      ProjectionScreenModel::ThrowScreenResultCallback(kLookupDeviceIp, reply.data(),
                                                       static_cast<int>(reply.size()));
    };
    ProjectionScreenModel::setLookups(l);
    Panel::Facade f;
    // Hands out the fixture's own projector_ each time, so its requests and stops add up over all
    // starts of a test. Of the two callbacks only the second is kept, the one Report calls.
    f.create = [this](const qmp::ProjectorUrlTable& urls, qmp::ProjectorCallback,
                      qmp::ProjectorCallback event) {
      std::lock_guard<std::mutex> g(mu_);
      urls_ = urls;
      event_ = std::move(event);
      ++creates_;
      return &projector_;
    };
    // Only counts: projector_ is a member of the fixture and must not be deleted by the panel's
    // side.
    f.destroy = [this] { destroys_.fetch_add(1); };
    Panel::setFacade(f);
    login_ = OpenLogin();
    login_->projectionScreenButtonClicekd();
    panel_ = Panel::shareInstance();
    // Milliseconds times 1000000 gives the nanoseconds the clock takes. The start request is later
    // expected to carry the same 1700000000123 as its start time.
    loop_.clock().SetWallNs(1700000000123LL * 1000000);
  }
  // The lookups and the facade are set through static functions and their lambdas hold this
  // fixture's address, so they must be taken out before the fixture is gone. The probe is cleared
  // too, because one test replaces it.
  void TearDown() override {
    ShellUi::TearDown();
    Panel::setFacade(Panel::realFacade());
    ProjectionScreenModel::resetLookupContextForTest();
    shellutil::setReachabilityProbe(nullptr);
  }
  // Types one byte into each box, starting with the first, so the code must be plain ASCII and no
  // longer than the row of boxes.
  void TypeCode(const std::string& code) {
    for (size_t i = 0; i < code.size(); ++i) uikittest::typeText(panel_->inputTextFields[i], code.substr(i, 1));
  }
  // From an engine thread, as the facade reports.
  void Report(int state) {
    qmp::ProjectorCallback cb;
    {
      std::lock_guard<std::mutex> g(mu_);
      cb = event_;
    }
    std::thread([cb, state] { cb(state, "text"); }).join();
    loop_.runUntilIdle();
  }
  // Takes the panel from empty boxes to projecting. It waits for exactly one creation, so a test
  // that starts more than once has to set creates_ back to 0 first. A failed ASSERT leaves only
  // this helper, not the calling test.
  void StartToProjecting() {
    TypeCode("abcd");
    uikittest::click(panel_->startProjectionScreenButton);
    // Both conditions are needed: creates_ goes up inside create, before the panel can have stored
    // the pointer it returns.
    ASSERT_TRUE(loop_.runUntil([&] { return creates_ == 1 && panel_->qmProjector != nullptr; }));
    Report(0);
    ASSERT_TRUE(panel_->isProjectingScreen);
  }
  std::string Title() const { return panel_->startProjectionScreenButton->title(); }

  // Held by the lookup and facade lambdas while they touch the reply, the codes, the table and the
  // event callback.
  std::mutex mu_;
  // A good reply by default, so a test that sets nothing gets as far as the facade.
  std::string deviceReply_ = R"({"success":true,"ip":"10.0.0.5"})";
  std::vector<std::string> codes_;
  qmp::ProjectorUrlTable urls_;
  qmp::ProjectorCallback event_;
  int creates_ = 0;
  std::atomic<int> destroys_{0};
  RecordingProjector projector_;
  LoginViewController* login_ = nullptr;
  Panel* panel_ = nullptr;
};

TEST_F(ProjectionPanel, TheCodeIsTypedBoxByBoxAndOnlyOneAllowedCharacterEach) {
  EXPECT_TRUE(login_->settingButton->isHidden());
  EXPECT_TRUE(panel_->view()->isVisible());
  EXPECT_TRUE(panel_->inputTextFields[0]->isFirstResponder());
  EXPECT_FALSE(panel_->startProjectionScreenButton->isEnabled());
  uikittest::saveScreenshot(TheLoginWindow(), "projection window");

  const char* chars[] = {"a", "b", "c", "d"};
  for (int k = 0; k < 4; ++k) {
    uikittest::typeText(panel_->inputTextFields[k], chars[k]);
    // Each character moves the focus one box on, and the fourth has nowhere to go: for k = 0, 1, 2
    // the focus is at 1, 2, 3, and for k = 3 it stays at 3. Only then is the button enabled.
    EXPECT_EQ(panel_->firstResponderTextField, panel_->inputTextFields[k < 3 ? k + 1 : 3]);
    EXPECT_EQ(panel_->startProjectionScreenButton->isEnabled(), k == 3);
  }
  uikittest::saveScreenshot(TheLoginWindow(), "projection window code typed");

  // A second character, and characters outside the set, are refused.
  uikittest::typeText(panel_->inputTextFields[1], "x");
  // Shows two things at once: the earlier small b is displayed as a capital, and the x did not
  // replace it.
  EXPECT_EQ(panel_->inputTextFields[1]->stringValue(), "B");
  // The focus still moves on from the box typed into, though its character was refused: it was at
  // box 3 before and is at box 2 now.
  EXPECT_EQ(panel_->firstResponderTextField, panel_->inputTextFields[2]);
  panel_->initProjectionScreenView();
  for (const char* bad : {"-", "中", " ", "#"}) {
    uikittest::typeText(panel_->inputTextFields[0], bad);
    EXPECT_EQ(panel_->inputTextFields[0]->stringValue(), "") << bad;
  }
  for (const char* good : {"_", "."}) {
    // Emptied before each round, because a box that already holds a character refuses the next
    // one. The loop above needs no such reset, as its refused characters leave the box empty.
    panel_->initProjectionScreenView();
    uikittest::typeText(panel_->inputTextFields[0], good);
    EXPECT_EQ(panel_->inputTextFields[0]->stringValue(), good);
  }

  // Delete in an empty second box empties the first and goes back there.
  panel_->initProjectionScreenView();
  uikittest::typeText(panel_->inputTextFields[0], "a");
  ASSERT_EQ(panel_->firstResponderTextField, panel_->inputTextFields[1]);
  uikittest::pressKey(panel_->inputTextFields[1], Qt::Key_Backspace);
  uikittest::releaseKey(panel_->inputTextFields[1], Qt::Key_Backspace);
  EXPECT_EQ(panel_->inputTextFields[0]->stringValue(), "");
  // The panel keeps the characters in inputStrings beside the boxes, and the two must be emptied
  // together, or a deleted character would live on in one of them.
  EXPECT_EQ(panel_->inputStrings[0], "");
  EXPECT_EQ(panel_->firstResponderTextField, panel_->inputTextFields[0]);
}

TEST_F(ProjectionPanel, TheChecksRefuseInTheirOrderAndSendNothing) {
  TypeCode("abcd");
  NimboQenModel::setIsInMeeting(true);
  // Set together with the meeting flag, so the first click meets two reasons to refuse and shows
  // that the meeting is named before the network.
  shellutil::setReachabilityProbe([] { return 0; });
  uikittest::click(panel_->startProjectionScreenButton);
  EXPECT_EQ(panel_->errorLabel->stringValue(), "正在会议中，投屏功能不可用");
  NimboQenModel::setIsInMeeting(false);
  uikittest::click(panel_->startProjectionScreenButton);
  EXPECT_EQ(panel_->errorLabel->stringValue(), "网络异常，请检查网络设置");
  shellutil::setReachabilityProbe([] { return 1; });
  // Emptied directly instead of by a key. The click still gets through, so the click itself has to
  // look at the boxes and cannot rely on the button's state.
  panel_->inputTextFields[3]->setStringValue("");
  uikittest::click(panel_->startProjectionScreenButton);
  EXPECT_EQ(panel_->errorLabel->stringValue(), "请输入投屏码");
  uikittest::saveScreenshot(TheLoginWindow(), "projection window error");
  loop_.advance(std::chrono::milliseconds(2000));
  EXPECT_TRUE(panel_->errorLabel->isHidden());
  loop_.runUntilIdle();
  // Checked after the loop has run dry, so a lookup or start that was merely queued would have
  // shown up.
  EXPECT_EQ(creates_, 0);
  EXPECT_TRUE(codes_.empty());
}

TEST_F(ProjectionPanel, AStartSendsTheRequestAndTheTableAndFollowsTheStatesUntilTheUsersStop) {
  TypeCode("abcd");
  // Enter on the keypad in the last box has to start just as a click on the button does.
  uikittest::pressKey(panel_->inputTextFields[3], Qt::Key_Enter, Qt::KeypadModifier);
  uikittest::releaseKey(panel_->inputTextFields[3], Qt::Key_Enter, Qt::KeypadModifier);
  // The starting look comes with the key press, before any lookup result is waited for, and the
  // disabled button keeps a second start from being made meanwhile.
  EXPECT_EQ(Title(), "投屏中...");
  EXPECT_FALSE(panel_->startProjectionScreenButton->isEnabled());
  ASSERT_TRUE(loop_.runUntil([&] { return creates_ == 1; }));
  // Typed small, the code goes as the room shows it.
  EXPECT_EQ(log_.Count("projectionScreenID = ABCD"), 1u);
  {
    std::lock_guard<std::mutex> g(projector_.mu);
    ASSERT_EQ(projector_.requests.size(), 1u);
    const json r = json::parse(projector_.requests[0]);
    EXPECT_EQ(r["version"], "4.6.0");
    EXPECT_EQ(r["tmsonic"], 0);
    EXPECT_EQ(r["isInnerNet"], false);
    EXPECT_EQ(r["startProjectorTimeMs"], 1700000000123LL);
    EXPECT_EQ(r["projector_id"], "8c1e2d9b04a7f3e56d2b19c80e4f7a3d61c5b092");
    EXPECT_EQ(r["ip_list"], json::array({"10.0.0.5"}));
    EXPECT_EQ(r["code_list"], json::array({"ABCD"}));
    EXPECT_EQ(r["emplId"], "");
    // Eight keys are checked by name above and nine are expected, so a key added or dropped fails
    // here even where its value is not compared.
    EXPECT_EQ(r.size(), 9u);
  }
  EXPECT_EQ(codes_, std::vector<std::string>{"ABCD"});
  // Five entries with a highest key of 5 and none under 3: the table has a gap, so it has to be
  // read by key and not by position.
  ASSERT_EQ(urls_.size(), 5u);
  EXPECT_EQ(urls_.count(3), 0u);
  EXPECT_EQ(urls_[0], "https://meeting.nimbo.example/qenmeeting/web/changevideoscreen?");
  EXPECT_EQ(urls_[2], "https://log.nimbo.example/logstores/client-log/track?APIVersion=0.6.0");
  EXPECT_EQ(urls_[5], "/qenmeetingcm/api/zorp/ZorpGwShare/senderRegisterV2.json");
  // The projector id never reaches the log.
  EXPECT_EQ(log_.Count("投屏参数："), 1u);
  // The parameters are logged, as the line above shows, and the request did carry this id, so it
  // has to be left out when the log text is made.
  EXPECT_EQ(log_.Count("8c1e2d9b04a7f3e56d2b19c80e4f7a3d61c5b092"), 0u);

  // The box orders a cloud meeting: the starting look stays.
  testing::internal::CaptureStdout();
  // The output is captured around this one report, so the printed name can come from no other
  // state.
  Report(110);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ON_NATIVE_NORMAL_ROOM_MCU\n");
  EXPECT_EQ(Title(), "投屏中...");
  EXPECT_NE(panel_->qmProjector, nullptr);
  // State 0 is what turns starting into projecting, here even after the cloud meeting state came
  // in between.
  Report(0);
  EXPECT_TRUE(panel_->isProjectingScreen);
  EXPECT_EQ(Title(), "停止投屏");
  EXPECT_EQ(panel_->projectionScreenLabel->stringValue(), "投屏中");
  EXPECT_TRUE(panel_->inputNumberLabel->isHidden());
  EXPECT_FALSE(panel_->inputTextFields[0]->isEnabled());
  uikittest::saveScreenshot(TheLoginWindow(), "projection window projecting");

  // The user's stop: the facade stops and goes, the idle look comes back.
  uikittest::click(panel_->startProjectionScreenButton);
  EXPECT_EQ(projector_.stops.load(), 1);
  EXPECT_EQ(destroys_.load(), 1);
  EXPECT_EQ(panel_->qmProjector, nullptr);
  EXPECT_FALSE(panel_->isProjectingScreen);
  EXPECT_EQ(Title(), "开始投屏");
  EXPECT_TRUE(panel_->errorLabel->isHidden());
  // A state of the stopped facade changes nothing.
  Report(-30);
  EXPECT_TRUE(panel_->errorLabel->isHidden());
}

TEST_F(ProjectionPanel, EachStateOfTheTableHasItsReaction) {
  EXPECT_EQ(Panel::stateRowCount(), 11u);
  ASSERT_NE(Panel::stateRow(-30), nullptr);
  EXPECT_STREQ(Panel::stateRow(-30)->name, "ON_NATIVE_STOP_PROJECTION");
  EXPECT_STREQ(Panel::stateRow(-41)->name, "ON_NATIVE_GET_STATUS_ERROR");
  // A number without a row gives null, so callers have to test the result before reading the name.
  EXPECT_EQ(Panel::stateRow(3), nullptr);

  // One facade state and what the panel must do with it.
  struct Case {
    int state;
    const char* error;  // "" none
    // Whether the panel stops and drops its facade by itself. For 31 it leaves the projecting look
    // but keeps the facade.
    bool stopped;
    // Null where no log line is checked.
    const char* log;
    // The names printed, one a line. Some states also print the names of rows that share their
    // handling: -42 prints its own and two more, the last being the one -41 prints alone, and 100
    // prints its own name before the three of -42.
    const char* names;
  };
  const Case cases[] = {
      {31, "", false, "正常退出投屏 code = 31", "ON_NATIVE_EXIT_PROJECTION\n"},
      {-30, "您已被其他用户抢断投屏", true, nullptr, "ON_NATIVE_STOP_PROJECTION\n"},
      {-31, "共享失败,请稍后再试", true, nullptr, "ON_NATIVE_STOP_LOSS_HEART_BEAT\n"},
      {20, "共享失败,请稍后再试", true, nullptr, "ON_VORLEN_MEETING\nON_NATIVE_ON_MULTI_SCREEN\n"},
      {70, "共享失败,请稍后再试", true, nullptr, "ON_NATIVE_ON_MULTI_SCREEN\n"},
      {100, "共享失败,请稍后再试", true, "异常退出投屏 code = 100",
       "ON_NATIVE_ON_SLEEP\nON_NATIVE_CONN_ERROR\nON_NATIVE_GET_STATUS_OFFLINE\nON_NATIVE_GET_STATUS_ERROR\n"},
      {-42, "共享失败,请稍后再试", true, "异常退出投屏 code = -42",
       "ON_NATIVE_CONN_ERROR\nON_NATIVE_GET_STATUS_OFFLINE\nON_NATIVE_GET_STATUS_ERROR\n"},
      {-41, "共享失败,请稍后再试", true, "异常退出投屏 code = -41", "ON_NATIVE_GET_STATUS_ERROR\n"},
  };
  // A running total, since all cases share one projector_ whose stop count is never set back.
  int expectedStops = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    panel_->initProjectionScreenView();
    StartToProjecting();
    testing::internal::CaptureStdout();
    Report(c.state);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.names);
    EXPECT_FALSE(panel_->isProjectingScreen);
    EXPECT_EQ(Title(), "开始投屏");
    EXPECT_EQ(panel_->errorLabel->stringValue(), c.error);
    // The code stays in its boxes for the next start.
    for (int k = 0; k < 4; ++k) {
      // Typed small, the code is expected back in capitals, one letter a box: k = 2 wants "C".
      EXPECT_EQ(panel_->inputTextFields[k]->stringValue(), std::string(1, "ABCD"[k])) << k;
      EXPECT_TRUE(panel_->inputTextFields[k]->isEnabled()) << k;
    }
    EXPECT_TRUE(panel_->startProjectionScreenButton->isEnabled());
    if (c.stopped) ++expectedStops;
    EXPECT_EQ(projector_.stops.load(), expectedStops);
    EXPECT_EQ(panel_->qmProjector == nullptr, c.stopped);
    if (c.log != nullptr) {
      EXPECT_EQ(log_.Count(c.log), 1u);
    }
    // The next start makes a fresh facade.
    panel_->stopProjector();
    expectedStops = projector_.stops.load();
    creates_ = 0;
  }
  // A state outside the table is ignored.
  panel_->initProjectionScreenView();
  StartToProjecting();
  Report(55);
  EXPECT_TRUE(panel_->isProjectingScreen);
  // The state is not dropped silently: the log names its number once while projecting goes on.
  EXPECT_EQ(log_.Count("projection state 55 is none the panel follows: ignored"), 1u);
}

TEST_F(ProjectionPanel, FailedLookupsAndRefusedStartsReEnableTheButton) {
  // Only error 1003 has a text of its own. A refusal without a code, a success without an address
  // and a reply that is no JSON share the general one.
  const std::pair<const char*, const char*> replies[] = {
      {R"({"success":false,"error_code":1003})", kUnknownCode},
      {R"({"success":false})", "共享失败"},
      {R"({"success":true})", "共享失败"},
      {"not json", "共享失败"}};
  for (const auto& [reply, text] : replies) {
    SCOPED_TRACE(reply);
    {
      std::lock_guard<std::mutex> g(mu_);
      deviceReply_ = reply;
    }
    panel_->initProjectionScreenView();
    TypeCode("abcd");
    uikittest::click(panel_->startProjectionScreenButton);
    // The click disables the button, so its being enabled again is the sign that the lookup has
    // ended. All four rounds wait on that.
    ASSERT_TRUE(loop_.runUntil([&] { return panel_->startProjectionScreenButton->isEnabled(); }));
    EXPECT_EQ(Title(), "开始投屏");
    EXPECT_EQ(panel_->errorLabel->stringValue(), text);
  }
  EXPECT_EQ(creates_, 0);

  {
    std::lock_guard<std::mutex> g(mu_);
    deviceReply_ = R"({"success":true,"ip":"10.0.0.5"})";
  }
  // Now the lookup succeeds and the facade is created, but it refuses to start. The panel has to
  // destroy it again and forget the pointer, or the next start would find a dead one.
  projector_.startResult = false;
  panel_->initProjectionScreenView();
  TypeCode("abcd");
  uikittest::click(panel_->startProjectionScreenButton);
  ASSERT_TRUE(loop_.runUntil([&] { return panel_->startProjectionScreenButton->isEnabled(); }));
  EXPECT_EQ(panel_->errorLabel->stringValue(), "共享失败");
  EXPECT_EQ(panel_->qmProjector, nullptr);
  EXPECT_EQ(destroys_.load(), 1);
}

// Tried one after the other, every failed lookup says so for its own two
// seconds: an earlier failure's hide does not empty the line of a later one.
TEST_F(ProjectionPanel, EachFailedLookupSaysSoForItsOwnTwoSeconds) {
  using namespace std::chrono_literals;
  // Each reply breaks in its own way: empty, JSON that is no object, cut off, a web page, or
  // fields of the wrong type. None may throw out of the panel or leave the button disabled.
  const char* replies[] = {"",
                           "null",
                           "[]",
                           "\"text\"",
                           "{\"success\":",
                           "<html><body>502 Bad Gateway</body></html>",
                           R"({"success":"true","ip":"10.0.0.5"})",
                           R"({"success":true,"ip":5})",
                           R"({"success":false,"error_code":"1003"})",
                           R"({"success":false,"error_code":1003})",
                           R"({"success":false,"error_code":-1})",
                           R"({"error_code":1003})"};
  for (const char* reply : replies) {
    // The search includes the colon and the bare number, so "1003" in quotes does not match and
    // expects the general text. The last reply matches although it has no success field.
    const bool unknownCode = std::string(reply).find("\"error_code\":1003") != std::string::npos;
    SCOPED_TRACE(reply);
    {
      std::lock_guard<std::mutex> g(mu_);
      deviceReply_ = reply;
    }
    panel_->initProjectionScreenView();
    TypeCode("abcd");
    uikittest::click(panel_->startProjectionScreenButton);
    ASSERT_TRUE(loop_.runUntil([&] { return panel_->startProjectionScreenButton->isEnabled(); }));
    EXPECT_EQ(Title(), "开始投屏");
    EXPECT_FALSE(panel_->errorLabel->isHidden());
    EXPECT_EQ(panel_->errorLabel->stringValue(), unknownCode ? kUnknownCode : "共享失败");
    // The next try comes while this text is still up.
    loop_.advance(1500ms);
    // From the second round on, the earlier failure's two seconds run out 500 ms into this wait.
    // If its hide still acted, the label would be gone here.
    EXPECT_FALSE(panel_->errorLabel->isHidden());
  }
  // The last one goes two seconds after it came.
  loop_.advance(400ms);
  EXPECT_FALSE(panel_->errorLabel->isHidden());
  loop_.advance(200ms);
  EXPECT_TRUE(panel_->errorLabel->isHidden());
  EXPECT_EQ(creates_, 0);
}

TEST_F(ProjectionPanel, LeavingAsksWhileProjectingAndShowsTheSettingsButtonsAgain) {
  // Idle: it leaves at once, and the stop finds no facade.
  uikittest::click(panel_->backButton);
  EXPECT_FALSE(panel_->view()->hasSuperview());
  EXPECT_FALSE(login_->settingButton->isHidden());
  EXPECT_EQ(destroys_.load(), 0);

  // Opens the same shared panel again, so panel_ stays valid. No facade has been made yet, which
  // the wait for one creation in StartToProjecting relies on.
  login_->projectionScreenButtonClicekd();
  StartToProjecting();
  uikittest::click(panel_->backButton);
  // Asserted, not just expected, because the next lines read through the pointer.
  ASSERT_NE(uikittest::frontAlert(), nullptr);
  EXPECT_EQ(uikittest::frontAlert()->messageText(), "停止投屏");
  EXPECT_EQ(uikittest::frontAlert()->informativeText(), "当前正在投屏中,是否停止投屏？");
  // Button 1 is cancel and button 0 confirms. After cancel both the projection and the panel must
  // stay as they were.
  ASSERT_TRUE(uikittest::pressAlertButton(1));
  EXPECT_EQ(log_.Count("取消按钮点击事件"), 1u);
  EXPECT_TRUE(panel_->isProjectingScreen);
  EXPECT_TRUE(panel_->view()->hasSuperview());

  uikittest::click(panel_->backButton);
  ASSERT_TRUE(uikittest::pressAlertButton(0));
  EXPECT_EQ(log_.Count("确定按钮点击事件"), 1u);
  // Confirming has to do both parts: drop the facade and take the panel out of the window.
  EXPECT_EQ(destroys_.load(), 1);
  EXPECT_FALSE(panel_->view()->hasSuperview());
  EXPECT_FALSE(login_->settingButton->isHidden());
  // A state after leaving leaves the panel as it is.
  Report(-31);
  EXPECT_FALSE(panel_->isProjectingScreen);
  EXPECT_TRUE(panel_->errorLabel->isHidden());
}

TEST_F(ProjectionPanel, ALookupThatAnswersAfterThePanelLeftStartsNothing) {
  ProjectionScreenModel::Lookups l;
  l.platformAddress = [] { return 0x0100007fu; };
  std::atomic<bool> asked{false};
  // Notes the request but never answers, which leaves the lookup open while the user leaves.
  l.tokenRequest = [&asked](const std::string&, int) { asked = true; };
  ProjectionScreenModel::setLookups(l);
  TypeCode("abcd");
  uikittest::click(panel_->startProjectionScreenButton);
  ASSERT_TRUE(loop_.runUntil([&] { return asked.load(); }));
  uikittest::click(panel_->backButton);
  const char* device = R"({"success":true,"ip":"10.0.0.5"})";
  // Delivers the device reply by hand after the panel has gone. It is a good reply, so only the
  // panel's having moved on can keep a facade from being created.
  ProjectionScreenModel::ThrowScreenResultCallback(kLookupDeviceIp, device, static_cast<int>(strlen(device)));
  loop_.runUntilIdle();
  EXPECT_EQ(creates_, 0);
  // Proves that the reply did arrive and was turned away; without this, creates_ at 0 could also
  // mean that it was lost on the way.
  EXPECT_EQ(log_.Count("getIpByCode result after the panel moved on: ignored"), 1u);
}

TEST_F(ProjectionPanel, TheMainPanelOpensItToo) {
  login_->jumpToMasterView();
  MasterViewController* master = login_->masterViewController;
  uikittest::click(master->projectionScreenButton);
  EXPECT_TRUE(master->settingButton->isHidden());
  // The one shared panel was opened over the login view in SetUp and must now hang under the main
  // panel's view instead.
  EXPECT_EQ(panel_->view()->parentWidget(), master->view());
  uikittest::click(panel_->backButton);
  // Leaving has to bring back the settings button of the view the panel was opened from, here the
  // main panel's.
  EXPECT_FALSE(master->settingButton->isHidden());
}

}  // namespace
