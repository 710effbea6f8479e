// The join panel over the main panel: the number field's rules, the join
// button's one request, the join results (password sheet, its error state,
// the texts), the will-end alert, invitations, and the meeting entry with
// the library's callbacks, on the bus fixture with the join requests
// recorded at the bridge.
#include <QScreen>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtbrrecords.h"
#include "foundation/notification.h"
#include "shellui/joinmeetingviewcontroller.h"
#include "shellutil/errorplistutil.h"
#include "shelluitest.h"
// A joined meeting opens the library's web panes (WebEngine).
#include "webviewtest/sanitizer_options.h"

namespace {

using shelluitest::ShellUi;

// The bridge fakes append here under mu and the fixture's Joins and Notices copy out under it, so
// a request may arrive on another thread than the test's.
struct Sent {
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> joins;  // number, password
  // The tests expect state 1 once a meeting is joined and 0 once it is left, by an error or by
  // finishing.
  std::vector<std::pair<std::string, int>> notices;        // number, state
  // At each join: whether the window watched (when one is) was on screen.
  QWidget* watched = nullptr;
  // Gets one entry per join sent while watched is set and stays empty otherwise, so its size also
  // tells how many joins were observed.
  std::vector<bool> watchedShownAtJoin;
};
// The fakes are lambdas without captures, so they can reach the running fixture's record only
// through this pointer. SetUp sets it and TearDown clears it.
Sent* g_sent = nullptr;

// N is deduced from the destination array, so the bound is the record field's real size and cannot
// drift from it. A longer text is cut to N - 1 bytes and still ends with a zero; a char pointer in
// place of an array does not compile.
template <size_t N>
void Put(char (&dst)[N], const std::string& text) {
  snprintf(dst, N, "%s", text.c_str());
}

// Plays the stack's answer to a join: a "2218" notification with the result flag, the error code
// and the meeting record, each stored under its type's name. No request needs to be out, so a test
// can also post late or repeated answers. The handling is checked after an Idle().
void PostJoinResult(bool ok, uint32_t code, const std::string& uuid = "uuid-1") {
  TQenJoinConfParam_Api p{};
  Put(p.achConfDomain, "127.0.0.1:1");
  Put(p.achConfCode, "code");
  Put(p.achMemberUuid, "member-1");
  Put(p.achConfUuid, uuid);
  Put(p.achClientAppId, "app-1");
  Put(p.achConfAppId, "confapp");
  // A text found nowhere else in these tests, so the meeting entry test can search the whole log
  // for it and expect no hit.
  Put(p.achConfToken, "tok-secret-77");
  Put(p.achUserId, "user-1");
  Put(p.achConfName, "周会");
  foundation::UserInfo info;
  info.emplace("BOOL32", foundation::Value::int32(ok ? 1 : 0));
  info.emplace("u32", foundation::Value::uint32(code));
  info.emplace("TQenJoinConfParam_Api", foundation::Value::record("TQenJoinConfParam_Api", "{}", p));
  foundation::NotificationCenter::defaultCenter().post("2218", nullptr, info);
}

// The flag is taken as a full 32-bit number and not as a bool, because the table of the will-end
// test passes 0x100, which a bool parameter would turn into 1.
void PostWillEnd(uint32_t seconds, int32_t experience) {
  TQenConfWillEndInfo_Api r{};
  r.dwTimeLimit = seconds;
  r.bIsExperienceConf = experience;
  foundation::UserInfo info;
  info.emplace("TQenConfWillEndInfo_Api", foundation::Value::record("TQenConfWillEndInfo_Api", "{}", r));
  foundation::NotificationCenter::defaultCenter().post("2224", nullptr, info);
}

// The number lands in achConf164, and accepting the invitation is expected to send exactly this
// text as the join's number. The name is what the invitation window shows.
void PostInvitation(const std::string& number, const std::string& name) {
  TInvitedFromCsvParam_Api r{};
  Put(r.achConf164, number);
  Put(r.achConfName, name);
  foundation::UserInfo info;
  info.emplace("TInvitedFromCsvParam_Api", foundation::Value::record("TInvitedFromCsvParam_Api", "{}", r));
  foundation::NotificationCenter::defaultCenter().post("2221", nullptr, info);
}

// Replaces two bridge requests with recorders and answers neither: a join stays pending until the
// test posts a result itself. That is what lets a test look at the state between request and
// answer.
class JoinPanel : public ShellUi {
 protected:
  void SetUp() override {
    ShellUi::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the set-up would go on over a half-built fixture.
    if (HasFatalFailure()) return;
    // Set before the fakes are installed below, since they use the pointer without testing it for
    // null.
    g_sent = &sent_;
    // Starts from the shared module fakes and overrides two entries, so the other requests behave
    // as in the other shell tests.
    TMtBridgeOps ops = shelltest::ModuleOps();
    ops.pf_VtxMt_JoinQenConfCmd = [](const TQenJoinConf_Api* p, u32) {
      std::lock_guard<std::mutex> g(g_sent->mu);
      g_sent->joins.emplace_back(p->achConfE164, p->achConfPwd);
      // Visibility is read inside the request, the one moment that shows the order of hiding and
      // joining. After the click has returned, both orders would look the same.
      if (g_sent->watched != nullptr) g_sent->watchedShownAtJoin.push_back(g_sent->watched->isVisible());
      return 0u;
    };
    ops.pf_VtxMt_NotifyCsvConfState = [](const char* number, BOOL32 state, u32) {
      std::lock_guard<std::mutex> g(g_sent->mu);
      g_sent->notices.emplace_back(number, state);
      return 0u;
    };
    MtBrSetOps(&ops);
    // With the stack marked as not started, a press on the join button only writes a log line and
    // sends nothing, so the join tests depend on this.
    NimboQenModel::setMtStarted(true);
  }
  void TearDown() override {
    // The base goes first, so a request made while the shell is being taken down still finds the
    // record. Clearing the pointer earlier would have the fakes follow a null pointer.
    ShellUi::TearDown();
    g_sent = nullptr;
  }

  // The join panel over the signed-in main panel.
  JoinMeetingViewController* OpenPanel() {
    // Skips the sign-in exchange: the contact data is put in place by hand and the login
    // controller is told to go straight to the main panel. The virtual room number set here is the
    // one the create-meeting button later joins, which a test below checks.
    LoginViewController* login = OpenLogin();
    auto c = std::make_shared<ContactData>();
    c->name = "张三";
    c->virtualRoomId = "9100001";
    NimboQenModel::setLoginUserContactData(c);
    login->jumpToMasterView();
    // Goes through the real button, so the panel ends up over the main panel just as for a person,
    // with its number field focused.
    uikittest::click(MasterViewController::shareInstance()->joinMeetingButton);
    loop_.runUntilIdle();
    loop_.advance(std::chrono::milliseconds(100));
    return JoinMeetingViewController::shareInstance();
  }
  // Returns a copy, so the caller can index and compare it without the lock. Each call is a new
  // snapshot; a result kept in a variable does not grow.
  std::vector<std::pair<std::string, std::string>> Joins() {
    std::lock_guard<std::mutex> g(sent_.mu);
    return sent_.joins;
  }
  std::vector<std::pair<std::string, int>> Notices() {
    std::lock_guard<std::mutex> g(sent_.mu);
    return sent_.notices;
  }

  // GoogleTest builds a new fixture object for each test, so the record starts empty there. A loop
  // inside one test has to clear it itself.
  Sent sent_;
};

// The positions are zero-based indexes in the finished text: thirteen digits become "123 4567 8901
// 23", with spaces at 3, 8 and 13. A space appears only when a digit follows it, so "123" stays as
// it is. The last case is grouped already and must come back unchanged, so formatting twice does
// no harm.
TEST(JoinNumberFormat, SpacesGoAtThreeEightAndThirteen) {
  const std::pair<const char*, const char*> kCases[] = {
      {"", ""},
      {"123", "123"},
      {"1234", "123 4"},
      {"12345678", "123 4567 8"},
      {"123456789", "123 4567 89"},
      {"12345678901", "123 4567 8901"},
      {"1234567890123", "123 4567 8901 23"},
      {"123 4567 8901", "123 4567 8901"},
  };
  for (const auto& [in, out] : kCases) {
    EXPECT_EQ(FormatMeetingNumber(in), out) << in;
  }
}

// The limit of fifteen counts the spaces too. Eleven digits make 13 characters, the twelfth brings
// its own space and makes 15, and the thirteenth digit is refused, so at most twelve digits fit.
TEST_F(JoinPanel, TheNumberFieldKeepsDigitsGroupedAndAtMostFifteenCharacters) {
  JoinMeetingViewController* vc = OpenPanel();
  EXPECT_TRUE(vc->meetingNumberTextField->isFirstResponder());
  EXPECT_FALSE(vc->joinMeetingButton->isEnabled());
  uikittest::typeText(vc->meetingNumberTextField, "12345678901");
  EXPECT_EQ(vc->meetingNumberTextField->stringValue(), "123 4567 8901");
  EXPECT_TRUE(vc->joinMeetingButton->isEnabled());
  EXPECT_FALSE(vc->meetingNumberDeleteButton->isHidden());
  // A letter is dropped and the digits already there keep their text and grouping.
  uikittest::typeText(vc->meetingNumberTextField, "a");
  EXPECT_EQ(vc->meetingNumberTextField->stringValue(), "123 4567 8901");
  uikittest::typeText(vc->meetingNumberTextField, "2");
  EXPECT_EQ(vc->meetingNumberTextField->stringValue(), "123 4567 8901 2");
  // A sixteenth character is refused.
  uikittest::typeText(vc->meetingNumberTextField, "3");
  EXPECT_EQ(vc->meetingNumberTextField->stringValue(), "123 4567 8901 2");
  uikittest::saveScreenshot(TheLoginWindow(), "join panel typed");
  // Clearing has to empty both the visible text and the number the controller hands out, and
  // disable the button again.
  uikittest::click(vc->meetingNumberDeleteButton);
  EXPECT_EQ(vc->meetingNumberTextField->stringValue(), "");
  EXPECT_EQ(vc->meetingNumberString(), "");
  EXPECT_FALSE(vc->joinMeetingButton->isEnabled());
}

// Runs through the handler's checks in turn: blank number, meeting already running, stack not
// started, join already pending. Only the one press that passes them all may reach the bridge.
TEST_F(JoinPanel, JoinSendsOneRequestWithoutSpacesAndRefusesBlankOrDuringAMeeting) {
  JoinMeetingViewController* vc = OpenPanel();
  // The blanks are set directly and the handler is called directly, so the check inside the
  // handler is tested whatever the button's enabled state is.
  vc->meetingNumberTextField->setStringValue("   ");
  vc->joinMeetingButtonClicked();
  EXPECT_EQ(vc->meetingErrorAlertLabel->stringValue(), "请输入会议号码");
  EXPECT_FALSE(vc->meetingErrorAlertLabel->isHidden());
  loop_.advance(std::chrono::seconds(2));
  EXPECT_TRUE(vc->meetingErrorAlertLabel->isHidden());

  NimboQenModel::setIsInMeeting(true);
  // The field still holds the blanks from the first step. The number typed next stays in the field
  // for the rest of the test, so the steps below need no typing.
  vc->clearMeetingNumberButtonClicked();
  uikittest::typeText(vc->meetingNumberTextField, "05129000001");
  vc->joinMeetingButtonClicked();
  EXPECT_EQ(vc->meetingErrorAlertLabel->stringValue(), "当前正在会议中");
  NimboQenModel::setIsInMeeting(false);

  // Before the stack started nothing is sent and the button stays usable.
  NimboQenModel::setMtStarted(false);
  vc->joinMeetingButtonClicked();
  EXPECT_EQ(log_.Count("MtStarted :NO"), 1u);
  EXPECT_FALSE(vc->isJoiningMeeting());
  NimboQenModel::setMtStarted(true);

  // Return joins as the button does; more presses while joining send nothing.
  uikittest::pressKey(vc->meetingNumberTextField, Qt::Key_Return);
  uikittest::releaseKey(vc->meetingNumberTextField, Qt::Key_Return);
  // No loop run stands between the key and this check: the request leaves within the key press
  // itself.
  ASSERT_EQ(Joins().size(), 1u);
  vc->joinMeetingButtonClicked();
  // Qt reports the keypad's Enter as a key of its own, so it needs its own check. The first join
  // has had no answer yet, which is why this press must send nothing.
  uikittest::pressKey(vc->meetingNumberTextField, Qt::Key_Enter, Qt::KeypadModifier);
  uikittest::releaseKey(vc->meetingNumberTextField, Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_EQ(Joins().size(), 1u);
  // The field shows the number grouped as "051 2900 0001"; the request carries the bare digits,
  // and so does the model below.
  EXPECT_EQ(Joins()[0].first, "05129000001");
  EXPECT_EQ(Joins()[0].second, "");
  EXPECT_TRUE(vc->isJoiningMeeting());
  EXPECT_EQ(vc->joinMeetingModel()->meetingE164(), "05129000001");
}

// Three failure codes drive the sheet: 30337 opens it, 30327 keeps it up with an error, and 30336
// closes it and moves the message to the panel.
TEST_F(JoinPanel, TheJoinResultsLeadThroughThePasswordSheet) {
  JoinMeetingViewController* vc = OpenPanel();
  uikittest::typeText(vc->meetingNumberTextField, "05129000001");
  vc->joinMeetingButtonClicked();
  PostJoinResult(false, 30337);
  Idle();
  ASSERT_TRUE(vc->isPasswordInputViewShow());
  // A request for a password ends the pending join; the sheet's confirm button then starts a new
  // one.
  EXPECT_FALSE(vc->isJoiningMeeting());
  InputPasswordViewController* sheet = vc->passwordSheet;
  EXPECT_FALSE(sheet->confirmButton->isEnabled());
  EXPECT_TRUE(sheet->inputPasswordTextField->isSecure());
  // Forty characters are typed and the field keeps the first thirty. The join below carries
  // exactly those thirty.
  uikittest::typeText(sheet->inputPasswordTextField, std::string(40, '7'));
  EXPECT_EQ(sheet->inputPasswordTextField->stringValue(), std::string(30, '7'));
  EXPECT_TRUE(sheet->confirmButton->isEnabled());
  uikittest::click(sheet->confirmButton);
  ASSERT_EQ(Joins().size(), 2u);
  EXPECT_EQ(Joins()[1], std::make_pair(std::string("05129000001"), std::string(30, '7')));
  PostJoinResult(false, 30327);
  Idle();
  EXPECT_TRUE(vc->isPasswordInputViewShow());
  EXPECT_FALSE(sheet->passwordErrorLabel->isHidden());
  // The refused password stays in the field, so a single wrong character can be corrected without
  // typing it all again.
  EXPECT_EQ(sheet->inputPasswordTextField->stringValue(), std::string(30, '7'));
  uikittest::saveScreenshot(sheet->view()->window(), "join password sheet error");

  // Thirty Chinese characters are 90 bytes: refused on the sheet, not cut.
  uikittest::click(sheet->deletePasswordButton);
  // Twelve characters at three bytes each in UTF-8 make 36 bytes. The field's limit of thirty
  // characters lets them in, so it is the check at confirm time, which goes by bytes, that refuses
  // them.
  uikittest::typeText(sheet->inputPasswordTextField, "密码密码密码密码密码密码");
  uikittest::click(sheet->confirmButton);
  // Still two joins: the refusal happens before the bridge is called.
  EXPECT_EQ(Joins().size(), 2u);
  EXPECT_EQ(sheet->passwordErrorLabel->stringValue(), "会议密码过长，请重新输入");

  // A meeting that is gone closes the sheet and says so on the error line.
  PostJoinResult(false, 30336);
  Idle();
  EXPECT_FALSE(vc->isPasswordInputViewShow());
  EXPECT_FALSE(vc->meetingErrorAlertLabel->isHidden());
  // The expected text comes from the same lookup the shell has for meeting errors, with the
  // generic text where a code has no entry, so rewording the error list does not break the test.
  EXPECT_EQ(vc->meetingErrorAlertLabel->stringValue(),
            shellutil::ErrorPlistUtil::meetingErrorID(30336).value_or("加入会议失败"));
}

TEST_F(JoinPanel, ReturnInThePasswordSheetConfirmsAndNeverClears) {
  JoinMeetingViewController* vc = OpenPanel();
  // Joins through the model and leaves the number field untouched. The sheet must therefore take
  // the number from the pending join and not from the field, which the second join's number
  // confirms.
  vc->joinMeetingModel()->joinQenMeeting("05129000001");
  PostJoinResult(false, 30337);
  Idle();
  ASSERT_TRUE(vc->isPasswordInputViewShow());
  InputPasswordViewController* sheet = vc->passwordSheet;
  // An empty field: Return sends nothing.
  uikittest::pressKey(sheet->inputPasswordTextField, Qt::Key_Return);
  uikittest::releaseKey(sheet->inputPasswordTextField, Qt::Key_Return);
  EXPECT_EQ(Joins().size(), 1u);
  uikittest::typeText(sheet->inputPasswordTextField, "2468");
  uikittest::pressKey(sheet->inputPasswordTextField, Qt::Key_Return);
  uikittest::releaseKey(sheet->inputPasswordTextField, Qt::Key_Return);
  ASSERT_EQ(Joins().size(), 2u);
  EXPECT_EQ(Joins()[1], std::make_pair(std::string("05129000001"), std::string("2468")));
  // The text and its delete button are both still there after Return, so the key reached the
  // confirm button and was not taken as a press on the delete button.
  EXPECT_EQ(sheet->inputPasswordTextField->stringValue(), "2468");
  EXPECT_FALSE(sheet->deletePasswordButton->isHidden());
}

TEST_F(JoinPanel, CancellingThePasswordSheetPassesAnEmptyPasswordAndSendsNothing) {
  JoinMeetingViewController* vc = OpenPanel();
  vc->joinMeetingModel()->joinQenMeeting("05129000001");
  PostJoinResult(false, 30337);
  Idle();
  InputPasswordViewController* sheet = vc->passwordSheet;
  uikittest::typeText(sheet->inputPasswordTextField, "123");
  uikittest::click(sheet->cancelButton);
  // The sheet leaves the screen through the event loop, so its state is read only after the loop
  // has run dry.
  loop_.runUntilIdle();
  EXPECT_FALSE(vc->isPasswordInputViewShow());
  EXPECT_EQ(Joins().size(), 1u);
  // A late wrong-password answer finds no sheet: a log line only.
  PostJoinResult(false, 30327);
  Idle();
  EXPECT_EQ(log_.Count("a wrong-password answer with no password sheet up"), 1u);
}

// With the join panel closed its error line cannot be seen, so the failure has to show on the main
// panel's own label.
TEST_F(JoinPanel, AFailureWhileThePanelIsAwayShowsOnTheMainPanel) {
  JoinMeetingViewController* vc = OpenPanel();
  vc->backButtonClicked();
  EXPECT_FALSE(vc->view()->hasSuperview());
  EXPECT_FALSE(MasterViewController::shareInstance()->settingButton->isHidden());
  // Creating a meeting is a join of the user's own virtual room, hence the number from the contact
  // data set in OpenPanel.
  uikittest::click(MasterViewController::shareInstance()->createMeetingButton);
  ASSERT_EQ(Joins().size(), 1u);
  EXPECT_EQ(Joins()[0].first, "9100001");
  PostJoinResult(false, 30001);
  Idle();
  MasterViewController* master = MasterViewController::shareInstance();
  EXPECT_FALSE(master->isInMeetingLabel->isHidden());
  EXPECT_EQ(master->isInMeetingLabel->stringValue(),
            shellutil::ErrorPlistUtil::meetingErrorID(30001).value_or("加入会议失败"));
  EXPECT_FALSE(vc->isPasswordInputViewShow());
}

// An invitation answered wherever the person is reaches the password sheet
// of a meeting that asks for one, over the main panel's window brought to
// the front, and the sheet takes its answers as on the join page.
TEST_F(JoinPanel, AnInvitationAnsweredAnywhereAsksForThePasswordOnASheet) {
  // Decides which controller must present the sheet: the join page when it is open, the main panel
  // in the two other cases.
  enum class Where { kMainPanel, kJoinPage, kSettingsInFront };
  const struct {
    const char* name;
    Where where;
  } cases[] = {{"on the main panel", Where::kMainPanel},
               {"on the join page", Where::kJoinPage},
               {"with the settings window in front", Where::kSettingsInFront}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The rounds share one fixture, and each compares the complete list of joins further down,
      // so the joins of the round before must go first.
      std::lock_guard<std::mutex> g(sent_.mu);
      sent_.joins.clear();
    }
    JoinMeetingViewController* vc = OpenPanel();
    MasterViewController* master = MasterViewController::shareInstance();
    // The settings case also closes the join page, so that it differs from the first case only by
    // the window in front.
    if (c.where != Where::kJoinPage) vc->backButtonClicked();
    if (c.where == Where::kSettingsInFront) OpenSettings(true);
    MeetingCalledViewController* called = MeetingCalledViewController::shareInstance();
    PostInvitation("0512901", "周会");
    Idle();
    ASSERT_TRUE(called->isInviting());
    uikittest::click(called->acceptButton);
    PostJoinResult(false, 30337);
    Idle();
    ASSERT_TRUE(vc->isPasswordInputViewShow());
    InputPasswordViewController* sheet = vc->passwordSheet;
    ASSERT_NE(sheet->view()->window(), nullptr);
    EXPECT_TRUE(sheet->view()->window()->isVisible());
    EXPECT_EQ(sheet->presentingViewController(),
              c.where == Where::kJoinPage ? static_cast<uikit::ViewController*>(vc) : master);
    EXPECT_TRUE(TheLoginWindow()->isVisible());
    // Being asked for a password is not a failure, so the main panel must not show an error text
    // behind the sheet.
    EXPECT_TRUE(master->isInMeetingLabel->isHidden()) << master->isInMeetingLabel->stringValue();
    uikittest::saveScreenshot(sheet->view()->window(),
                              uikittest::screenshotName(std::string("invitation password sheet ") + c.name));

    // A wrong password: the sheet's error state; the right one goes out.
    uikittest::typeText(sheet->inputPasswordTextField, "1111");
    uikittest::click(sheet->confirmButton);
    PostJoinResult(false, 30327);
    Idle();
    EXPECT_TRUE(vc->isPasswordInputViewShow());
    EXPECT_FALSE(sheet->passwordErrorLabel->isHidden());
    uikittest::click(sheet->deletePasswordButton);
    uikittest::typeText(sheet->inputPasswordTextField, "2468");
    uikittest::click(sheet->confirmButton);
    // The whole list is compared, so an extra or missing join fails as well: accepting sends the
    // invitation's number, and each confirm repeats it with the new password.
    EXPECT_EQ(Joins(), (std::vector<std::pair<std::string, std::string>>{
                           {"0512901", ""}, {"0512901", "1111"}, {"0512901", "2468"}}));

    // A meeting that is gone meanwhile closes the sheet and says so where
    // the person is.
    PostJoinResult(false, 30336);
    Idle();
    EXPECT_FALSE(vc->isPasswordInputViewShow());
    // The presenter has to be let go when the sheet closes, since the next round presents the same
    // sheet from another controller.
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    const std::string gone = shellutil::ErrorPlistUtil::meetingErrorID(30336).value_or("加入会议失败");
    if (c.where == Where::kJoinPage) {
      EXPECT_EQ(vc->meetingErrorAlertLabel->stringValue(), gone);
    } else {
      EXPECT_FALSE(master->isInMeetingLabel->isHidden());
      EXPECT_EQ(master->isInMeetingLabel->stringValue(), gone);
    }
    // Lets the error text run out its two seconds. Otherwise it would still stand on the main
    // panel in the next round, which expects that label hidden.
    loop_.advance(std::chrono::seconds(2));
    if (c.where == Where::kSettingsInFront) SettingWindowController::shareInstance()->window()->close();
    if (c.where == Where::kJoinPage) vc->backButtonClicked();
  }
}

TEST_F(JoinPanel, TheWillEndAlertCountsWholeMinutes) {
  JoinMeetingViewController* vc = OpenPanel();
  struct Case {
    uint32_t seconds;
    int32_t experience;
    const char* text;  // null: no alert
  };
  // Seconds are divided by 60 and the rest is dropped: 359 gives 5 minutes, and 4294967295 gives
  // 71582788, which comes out right only when the value stays unsigned. At zero seconds no minutes
  // are shown; the flag decides, where 1 brings the long text, while 0 and 0x100 bring no alert.
  const Case kCases[] = {
      {300, 0, "会议将在5分钟后结束"},
      {359, 0, "会议将在5分钟后结束"},
      {60, 1, "会议将在1分钟后结束"},
      {0xffffffffu, 0, "会议将在71582788分钟后结束"},
      {0, 0x100, nullptr},
      {0, 1, "会议召开时长已达45分钟，如议题未结束请重新召会或联系运营人员升级会议服务"},
      {0, 0, nullptr},
  };
  for (const Case& c : kCases) {
    PostWillEnd(c.seconds, c.experience);
    Idle();
    if (c.text == nullptr) {
      EXPECT_FALSE(vc->isShowAlertView()) << c.seconds;
    } else {
      EXPECT_TRUE(vc->isShowAlertView()) << c.seconds;
      EXPECT_EQ(vc->meetingAlertViewController->alertLabel->stringValue(), c.text) << c.seconds;
      EXPECT_EQ(vc->meetingAlertViewController->alertLabel->lineSpacing(), 8.0);
    }
    // Each alert is dismissed before the next case, so one that stays up cannot pass for the next
    // one.
    if (vc->isShowAlertView()) uikittest::click(vc->meetingAlertViewController->confirmButton);
    EXPECT_FALSE(vc->isShowAlertView());
  }
  // Five of the seven cases show an alert and each is hidden once. The two silent cases must not
  // log a hide.
  EXPECT_EQ(log_.Count("hideAlertView"), 5u);
}

// The invitation counts seconds on the loop's clock. The dots repeat every four ticks: none on the
// first, one, two and three on the next, none again on the fifth.
TEST_F(JoinPanel, InvitationsTickCloseOnTheSixtyFirstTickAndKeepTheFirst) {
  JoinMeetingViewController* vc = OpenPanel();
  MeetingCalledViewController* called = MeetingCalledViewController::shareInstance();
  NimboQenModel::setIsInMeeting(true);
  // An invitation that comes during a meeting is dropped and not queued: once the meeting flag is
  // cleared, the next one to come is shown and not this one.
  PostInvitation("111", "忙");
  Idle();
  EXPECT_FALSE(called->isInviting());
  NimboQenModel::setIsInMeeting(false);

  // Both are posted before the loop runs. The first stays up and the second is ignored, number and
  // name alike.
  PostInvitation("0512900", "周会");
  PostInvitation("999", "第二个");
  Idle();
  ASSERT_TRUE(called->isInviting());
  EXPECT_EQ(called->meetingNameLabe->stringValue(), "周会");
  EXPECT_EQ(called->meetingE164(), "0512900");
  const char* const kLines[] = {"邀请入会", "邀请入会.", "邀请入会..", "邀请入会...", "邀请入会"};
  for (const char* line : kLines) {
    loop_.advance(std::chrono::seconds(1));
    EXPECT_EQ(called->inviteLabel->stringValue(), line);
  }
  // Five ticks have passed above, so this reaches the sixtieth with the invitation still up. One
  // more second closes it, and running out sends no join.
  loop_.advance(std::chrono::seconds(55));
  EXPECT_TRUE(called->isInviting());
  loop_.advance(std::chrono::seconds(1));
  EXPECT_FALSE(called->isInviting());
  EXPECT_EQ(Joins().size(), 0u);

  // Accepting joins the invitation's number whatever the field holds.
  uikittest::typeText(vc->meetingNumberTextField, "777");
  PostInvitation("0512901", "周会");
  Idle();
  uikittest::click(called->acceptButton);
  EXPECT_FALSE(called->isInviting());
  ASSERT_EQ(Joins().size(), 1u);
  EXPECT_EQ(Joins()[0].first, "0512901");
  PostInvitation("0512902", "周会");
  Idle();
  uikittest::click(called->rejectButton);
  EXPECT_EQ(Joins().size(), 1u);
}

// Accepting an invitation takes its window away before the join goes out,
// so the password sheet that may follow is alone on the screen; a will-end
// alert that comes while an invitation is up stands beside it, not on it.
TEST_F(JoinPanel, AnAcceptedInvitationIsGoneBeforeThePasswordSheetAndAnAlertLeavesItUncovered) {
  JoinMeetingViewController* vc = OpenPanel();
  MeetingCalledViewController* called = MeetingCalledViewController::shareInstance();
  uikit::Window* invitation = MeetingCalledWindowController::shareInstance()->window();
  PostInvitation("0512901", "周会");
  Idle();
  ASSERT_TRUE(invitation->isVisible());
  // The join leaves while the invitation's window is already gone.
  sent_.watched = invitation;
  uikittest::click(called->acceptButton);
  sent_.watched = nullptr;
  ASSERT_EQ(Joins().size(), 1u);
  // Exactly one entry, and it is false: one join went out, and the window was hidden by then.
  EXPECT_EQ(sent_.watchedShownAtJoin, std::vector<bool>{false}) << "the invitation was still up when the join left";
  PostJoinResult(false, 30337);
  Idle();
  ASSERT_TRUE(vc->isPasswordInputViewShow());
  EXPECT_FALSE(invitation->isVisible());
  // Takes the sheet away so that the second half starts with nothing else in front.
  uikittest::click(vc->passwordSheet->cancelButton);
  Idle();

  PostInvitation("0512902", "周会");
  Idle();
  ASSERT_TRUE(invitation->isVisible());
  PostWillEnd(120, 0);
  Idle();
  ASSERT_TRUE(vc->isShowAlertView());
  // The view's window is tested first, so that an alert which never came into a window fails the
  // assertion below and is not followed as a null pointer.
  uikit::Window* alert = vc->meetingAlertViewController->view()->window() != nullptr
                             ? uikit::windowOf(vc->meetingAlertViewController->view())
                             : nullptr;
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_FALSE(alert->geometry().intersects(invitation->geometry()))
      << "the alert covers the invitation";
  // Moving the alert aside must not push it over the edge of the screen, so both conditions are
  // needed together.
  EXPECT_TRUE(alert->screen()->availableGeometry().contains(alert->geometry()));
  uikittest::click(vc->meetingAlertViewController->confirmButton);
  uikittest::click(called->rejectButton);
}

// Does without OpenPanel on purpose: the invitation has to be heard with only the main panel up,
// not just after the join page has been shown once.
TEST_F(JoinPanel, AnInvitationShowsBeforeThePanelWasEverOpened) {
  LoginViewController* login = OpenLogin();
  login->jumpToMasterView();
  PostInvitation("0512900", "周会");
  Idle();
  EXPECT_TRUE(MeetingCalledViewController::shareInstance()->isInviting());
}

TEST_F(JoinPanel, TheMeetingEntryCarriesTheTwoDictionariesAndFollowsTheLibrary) {
  JoinMeetingViewController* vc = OpenPanel();
  // Turned off before the configuration is built, and expected there as mute audio 1. The camera
  // is left alone and gives mute video 0.
  vc->microphoneButton->setState(uikit::ControlState::kOff);
  uikittest::typeText(vc->meetingNumberTextField, "05129000001");
  vc->joinMeetingButtonClicked();
  // Filled by hand with just a name and an identifier. The meeting code expected below can
  // therefore come only from the number that was typed and joined.
  QenJoinMeetingData d;
  d.meetingName = "周会";
  d.meetingUUID = "m-1";
  const nlohmann::json ui = vc->uiConfig(d);
  // The number of entries is checked too, so a key added to either dictionary makes the test fail
  // until it is accounted for here.
  EXPECT_EQ(ui.size(), 4u);
  EXPECT_EQ(ui.at(QMUISDKGuiConfigMeetingCode), "05129000001");
  EXPECT_EQ(ui.at(QMUISDKGuiConfigMeetingTopic), "周会");
  const nlohmann::json m = vc->meetingConfig(d);
  EXPECT_EQ(m.size(), 10u);
  // The program's own language, for the meeting's windows.
  EXPECT_EQ(m.at(QMUISDKMeetingConfigLanguage), "zh-Hans");
  EXPECT_EQ(m.at(QMUISDKMeetingConfigMuteAudio), 1);
  EXPECT_EQ(m.at(QMUISDKMeetingConfigMuteVideo), 0);
  EXPECT_EQ(m.at(QMUISDKMeetingConfigUserId), "");

  // Credentials the library refuses: the flags clear and the main panel is
  // back in front.
  PostJoinResult(true, 0, "");
  Idle();
  ASSERT_NE(vc->qenMeetingWindow(), nullptr);
  EXPECT_EQ(log_.Count("onError"), 1u);
  EXPECT_FALSE(vc->isJoiningMeeting());
  EXPECT_FALSE(TheLoginWindow()->isHidden());
  // The meeting was never joined, so the signalling service must not be told that it was left.
  EXPECT_TRUE(Notices().empty());

  PostJoinResult(true, 0);
  Idle();
  EXPECT_EQ(log_.Count("QMUISDKMeetingConfigMeetingUUID:uuid-1"), 1u);
  // The log names the meeting's identifier but must not contain the token that came in the same
  // record.
  EXPECT_EQ(log_.Count("tok-secret-77"), 0u);
  // Kept to compare later: a refused second meeting must leave this very object in place.
  std::shared_ptr<QMUISDKMeetingMainWindow> entry = vc->qenMeetingWindow();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(TheLoginWindow()->isHidden());
  // The library reports from its own threads.
  std::shared_ptr<QMUISDKMeetingEventDelegate> events = entry->delegate();
  // The thread has ended before Idle() runs, so the callback is complete by then. What it changes
  // in the shell is read only after the loop has run.
  std::thread([events] { events->onMeetingJoined(); }).join();
  Idle();
  EXPECT_TRUE(NimboQenModel::getIsInMeeting());
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_EQ(Notices()[0], std::make_pair(std::string("05129000001"), 1));
  EXPECT_EQ(vc->meetingNumberTextField->stringValue(), "");
  // A second meeting is refused while one runs; invitations are ignored.
  PostJoinResult(true, 0, "uuid-2");
  Idle();
  EXPECT_EQ(log_.Count("IsInMeeting,joinMeeting return"), 1u);
  EXPECT_EQ(vc->qenMeetingWindow(), entry);
  PostWillEnd(300, 0);
  Idle();
  EXPECT_TRUE(vc->isShowAlertView());
  // A missing device is a notice: the meeting goes on in front, the terminal
  // stays in it.
  std::thread([events] { events->onError(3, std::string("No Speaker Device")); }).join();
  Idle();
  EXPECT_TRUE(NimboQenModel::getIsInMeeting());
  EXPECT_EQ(Notices().size(), 1u);
  EXPECT_TRUE(TheLoginWindow()->isHidden());
  // An error after the join tells the signalling service the terminal left.
  std::thread([events] { events->onError(8, std::string("ice")); }).join();
  Idle();
  EXPECT_FALSE(NimboQenModel::getIsInMeeting());
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_EQ(Notices()[1].second, 0);
  EXPECT_FALSE(TheLoginWindow()->isHidden());

  // A finished meeting: notice 0, panel reset, alert hidden, a later
  // will-end shows the alert again.
  PostJoinResult(true, 0, "uuid-3");
  Idle();
  // events still points to the first meeting's delegate, so from here on two delegates are alive
  // and only this one belongs to the running meeting.
  std::shared_ptr<QMUISDKMeetingEventDelegate> third = vc->qenMeetingWindow()->delegate();
  third->onMeetingJoined();
  Idle();
  events->onMeetingFinish(0, std::nullopt);  // the earlier meeting's: ignored
  Idle();
  EXPECT_TRUE(NimboQenModel::getIsInMeeting());
  // The same call as above, now from the current meeting's delegate, and this one does end it.
  third->onMeetingFinish(0, std::nullopt);
  Idle();
  EXPECT_FALSE(NimboQenModel::getIsInMeeting());
  EXPECT_FALSE(vc->isShowAlertView());
  EXPECT_EQ(Notices().back().second, 0);
  EXPECT_FALSE(TheLoginWindow()->isHidden());
  PostWillEnd(300, 0);
  Idle();
  EXPECT_TRUE(vc->isShowAlertView());
}

}  // namespace
