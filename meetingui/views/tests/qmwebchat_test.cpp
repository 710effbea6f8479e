// The web chat pane and the native chat strip on the manual clock, with a
// conference service over a recording meeting API and a fake page bridge.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "foundation/notification.h"
#include "nimbotest/eventually.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmchatstrip.h"
#include "qmviews/qmpagemessages.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwebchatviewcontroller.h"
#include "qmviews/qmwindowmanager.h"
#include "qmviewstest/fake_page_bridge.h"
#include "uikittest/kit_test.h"

namespace {

using qmviewstest::FakePageBridge;

// Checks two chat front ends through doubles at their edges. For the pane, a test posts a service
// notification or plays the page with pageSends, then reads what arrived at the fake bridge, the
// recording API and the delegate. The factory for fake bridges and the conference service have to
// exist before the pane is set up. The strip tests go through the shared QMChatManager, whose
// callbacks the fixture lends it and takes back. Time comes from the run loop's manual clock, so
// pacing and timeouts are stepped exactly.
class WebChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmconferencetest::useTestSettings();
    QMBundleBridge::setLanguage("zh-Hans");
    config_ = std::make_shared<QMSDKMeetingConfigInternal>();
    config_->setAppointmentId(std::string("42"));
    service_ = std::make_shared<QMConferenceService>(config_, nullptr);
    service_->setMeetingApi(api_);
    // The publisher is looked up by UUID among the participants, so SELF has to be added before
    // setPublisher can find it.
    service_->addParticipants(nlohmann::json::array(
        {{{"memberUUID", "SELF"}, {"memberType", 1}, {"callState", {{"online", 1}}}}}));
    service_->setPublisher(service_->clientWithUUID("SELF"));
    service_->setMeetingWebChatUrl(std::string("https://cdn.test/it-service/kestrel-chatroom/0.0.1/index.html"));
    // The bridge factory is already in place here, because bridges_ is a member and is built
    // before SetUp runs. The pane therefore gets a fake page.
    pane_ = std::make_unique<QMWebChatViewController>(service_, [this] { ++cancelled_; });
    pane_->setDelegate([this](const std::string& id) {
      EXPECT_EQ("chat-send-button", id);
      ++told_;
    });
    pane_->setupView();
    loop_.runUntilIdle();
  }
  // The pane goes first, while the service, the bridges and the counters its closures write to are
  // still alive. The language is a process-wide setting, so it is cleared for the next test.
  void TearDown() override {
    pane_.reset();
    QMBundleBridge::setLanguage(std::nullopt);
  }
  // The bridge belongs to whoever asked the factory for it; made holds only a plain pointer. Use
  // this only while the pane is alive. With no bridge made, at(0) throws instead of reading past
  // the end.
  FakePageBridge& page() { return *bridges_.made.at(0); }
  // Posts with the service as sender, then drains the loop so that work the pane queued in
  // response is done before the test looks.
  void post(const std::string& name) {
    foundation::NotificationCenter::defaultCenter().post(name, service_.get());
    loop_.runUntilIdle();
  }
  void post(const std::string& name, foundation::UserInfo info) {
    foundation::NotificationCenter::defaultCenter().post(name, service_.get(), std::move(info));
    loop_.runUntilIdle();
  }
  bool dialogShown() {
    // A dialog request is queued, not shown at once, so the loop has to run before the question
    // means anything. A controller that was never made counts as no dialog.
    loop_.runUntilIdle();
    auto* c = QMWindowManager::sharedInstance()->toastDialogWindowController();
    return c != nullptr && c->isShowDialog();
  }

  uikittest::KitRunLoop loop_;
  qmviewstest::FakePageBridges bridges_;
  std::shared_ptr<QMRecordingMeetingApi> api_ = std::make_shared<QMRecordingMeetingApi>();
  std::shared_ptr<QMSDKMeetingConfigInternal> config_;
  std::shared_ptr<QMConferenceService> service_;
  std::unique_ptr<QMWebChatViewController> pane_;
  int cancelled_ = 0;
  // Atomic because the delegate is told on the I/O queue while the test reads the count on its own
  // thread. Tests poll it with Eventually for the same reason.
  std::atomic<int> told_{0};
};

TEST_F(WebChatTest, ThePageLoadsOnceAtEntryInTheLanguageOfTheLanguageText) {
  // The Chinese interface (the fixture's) asks for the Chinese page.
  EXPECT_EQ("https://c/p?lang=zh", pane_->parseWebChatChatUrl("https://c/p"));
  // The language is read at each call, so the same address gets another suffix without a new pane.
  QMBundleBridge::setLanguage("en");
  EXPECT_EQ("https://c/p?lang=en", pane_->parseWebChatChatUrl("https://c/p"));
  QMBundleBridge::setLanguage("zh-Hans");
  // The notification may come more than once in a meeting. The second one must add neither a load
  // nor another scroll call.
  post(qmnotify::kGetAppointmentDetail);
  post(qmnotify::kGetAppointmentDetail);
  ASSERT_EQ(1u, page().loads.size());
  EXPECT_EQ("https://cdn.test/it-service/kestrel-chatroom/0.0.1/index.html?lang=zh", page().loads[0]);
  EXPECT_EQ(std::vector<std::string>{"qenmeetingMac"}, page().properties);
  // Left to the bridge's queue: the chat page drops nothing before its load.
  ASSERT_EQ(1u, page().calls.size());
  EXPECT_EQ("onScrollBottom", page().calls[0].action);
  EXPECT_EQ(QMViewsText("HUBVIEW_CHAT_TIPS"), pane_->meetingWebChatTitle->stringValue());
}

TEST_F(WebChatTest, IncomingChatReachesThePageAsCompactJson) {
  foundation::UserInfo info;
  info.emplace("type", *foundation::Value::text("plainText"));
  info.emplace("text", *foundation::Value::text("hi \"there\"\n"));
  info.emplace("originMemberName", *foundation::Value::text("Ada"));
  // The second post carries no user info and must be dropped, so one call is expected and not two.
  // No load was asked for in this test, so no scroll call is counted either.
  post(qmnotify::kRecvChatPlainTextMessage, info);
  post(qmnotify::kRecvChatPlainTextMessage);
  ASSERT_EQ(1u, page().calls.size());
  EXPECT_EQ("onReceive", page().calls[0].action);
  // The keys come out in alphabetical order although type was put in first, and the line break
  // travels as a backslash and an n. The page is handed one line of JSON.
  EXPECT_EQ(R"({"originMemberName":"Ada","text":"hi \"there\"\n","type":"plainText"})",
            page().calls[0].param);
}

// Who may send: host control off, the host, no host present, or the chat
// privilege; anyone else sees the dialog. The host hears every send.
TEST_F(WebChatTest, TheChatPrivilegeDecidesWhetherThePageTextIsSent) {
  // Each of the first four rows has one reason to allow the send: host control off, being the
  // host, the host away, the chat privilege. The last row has none of them and is the one refused,
  // so the table ends with 4 API calls and 5 delegate calls.
  struct Case {
    bool hostOpen, master, masterAway, chat, sent;
  } cases[] = {
      {false, false, false, false, true}, {true, true, false, false, true},
      {true, false, true, false, true},   {true, false, false, true, true},
      {true, false, false, false, false},
  };
  int expectedTold = 0;
  size_t expectedCalls = 0;
  for (const Case& c : cases) {
    config_->setIsMeetingHostOpen(c.hostOpen);
    QMConferenceStateWriter(*service_).setIsMaster(c.master);
    // The service stores the opposite of the table's column: masterAway true means no host is in
    // the meeting.
    service_->setMasterInMeeting(!c.masterAway);
    auto privilege = std::make_shared<QMSDKMeetingPrivilege>();
    privilege->chat = c.chat;
    service_->setMeetingPrivilege(privilege);
    page().pageSends("sendMessage", R"({"text":"hello"})");
    // Counted for the refused row too: the delegate hears of the press whether or not the
    // privilege lets the text out.
    ++expectedTold;
    if (c.sent) ++expectedCalls;
    ASSERT_EQ(expectedCalls, api_->count());
    EXPECT_EQ(!c.sent, dialogShown());
    if (c.sent) {
      EXPECT_EQ("requestPlainTextMessageWithAppointment", api_->call(expectedCalls - 1).name);
      EXPECT_EQ((nlohmann::json{{"originMember", "SELF"}, {"textContent", "hello"}}),
                api_->call(expectedCalls - 1).args);
    } else {
      // The dialog belongs to the shared window manager, which outlives this fixture. It is
      // answered here so that it does not stay up for a later test.
      auto* dialog = QMWindowManager::sharedInstance()->toastDialogWindowController()->toastDialogView();
      EXPECT_EQ(QMViewsText("MEETING_PRIVILEGE_CHAT_LOCK"), dialog->title()->stringValue());
      dialog->firstButton()->click();
      loop_.runUntilIdle();
    }
    EXPECT_TRUE(nimbotest::Eventually([&] { return told_ == expectedTold; }, 20000));
  }
}

TEST_F(WebChatTest, BadPageDataSendsNothingAndNeitherDoesTheHttpApi) {
  // In order: no JSON at all, JSON that is not an object, an empty text, a text that is a number,
  // and 5000 nested arrays left open, which a parser must reject without running out of stack.
  for (const std::string& data : {std::string("not json"), std::string("[1]"),
                                  std::string(R"({"text":""})"), std::string(R"({"text":7})"),
                                  std::string(5000, '[')})
    page().pageSends("sendMessage", data);
  EXPECT_EQ(0u, api_->count());
  // A good message after the bad ones shows that the handler still works and that the zero above
  // was not a dead page.
  page().pageSends("sendMessage", R"({"text":"hello"})");
  ASSERT_EQ(1u, api_->count());
  EXPECT_EQ("hello", api_->call(0).args["textContent"]);

  // The HTTP meeting API has no chat request: nothing is asked of it.
  struct HttpApi : QMSDKMeetingHTTPApi {
    void requestPlainTextMessageWithAppointment(const QMSDKMeetingConfigInternal*,
                                                const QMParticipant*, QMStringRef,
                                                QMSDKApiSuccessBlock,
                                                QMSDKApiFailureBlock) override {
      ++asked;
    }
    int asked = 0;
  };
  auto http = std::make_shared<HttpApi>();
  service_->setMeetingApi(http);
  // The pane does not treat the missing request as a failure to send: the delegate is still told,
  // which makes 2 with the earlier good message.
  page().pageSends("sendMessage", R"({"text":"hello"})");
  EXPECT_EQ(0, http->asked);
  pane_->closeButtonPressed();
  EXPECT_EQ(1, cancelled_);
  // The sends were told to the delegate (on the I/O queue) before the pane goes.
  EXPECT_TRUE(nimbotest::Eventually([&] { return told_ == 2; }, 20000));
}

// A page that sends as fast as it can is cut to the pace of a person typing:
// a short burst, then one a second.
TEST_F(WebChatTest, APageFloodingTheChatIsCutToThePaceOfTyping) {
  // The clock stands still during the loop, so nothing is earned back and exactly the burst gets
  // through. The first messages are the ones kept, starting with m0.
  for (int i = 0; i < 200; ++i)
    page().pageSends("sendMessage", R"({"text":"m)" + std::to_string(i) + "\"}");
  ASSERT_EQ(static_cast<size_t>(QMChatSendPace::kBurst), api_->count());
  EXPECT_EQ("m0", api_->call(0).args["textContent"]);
  // 999 ms after the burst is still too early, and one more makes the full second. The refused try
  // at 999 does not restart the wait. The next text out is "later", so refused messages are
  // dropped and not queued.
  loop_.clock().AdvanceMs(999);
  page().pageSends("sendMessage", R"({"text":"early"})");
  EXPECT_EQ(static_cast<size_t>(QMChatSendPace::kBurst), api_->count());
  loop_.clock().AdvanceMs(1);
  page().pageSends("sendMessage", R"({"text":"later"})");
  ASSERT_EQ(static_cast<size_t>(QMChatSendPace::kBurst) + 1, api_->count());
  EXPECT_EQ("later", api_->call(QMChatSendPace::kBurst).args["textContent"]);
  // A pause refills the burst, and no more.
  loop_.clock().AdvanceMs(60000);
  // Sixty seconds would earn far more than a burst if the allowance had no ceiling. Of these 20
  // tries only kBurst pass, giving the first burst, "later" and the second burst: kBurst * 2 + 1.
  for (int i = 0; i < 20; ++i) page().pageSends("sendMessage", R"({"text":"again"})");
  EXPECT_EQ(static_cast<size_t>(QMChatSendPace::kBurst) * 2 + 1, api_->count());
  // Only what was sent is told to the delegate.
  EXPECT_TRUE(nimbotest::Eventually([&] { return told_ == QMChatSendPace::kBurst * 2 + 1; }, 20000));
}

// ---- the native strip ----

class ChatStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmconferencetest::useTestSettings();
    strip_ = std::make_unique<QMChatView>();
    QMChatManager::sharedInstance().setSender([this](const std::string& t) { sent_.push_back(t); });
    // Only B is known. Any other UUID gives null, which is how the bubble test gets a message
    // without a sender name. member_ is filled in below, before a message asks for it.
    QMChatManager::sharedInstance().setLookup([this](const std::string& uuid) {
      return uuid == "B" ? member_ : nullptr;
    });
    member_->uuid = "B";
    member_->participant = std::make_shared<QMParticipant>();
    member_->participant->storedDisplayName = std::string("Bo");
  }
  void TearDown() override {
    // The chat manager is shared and outlives the fixture, and both closures hold this. They are
    // taken back before sent_ and member_ are destroyed.
    QMChatManager::sharedInstance().setSender(nullptr);
    QMChatManager::sharedInstance().setLookup(nullptr);
    strip_.reset();
  }
  QMEditorView& editor() { return *strip_->editorView; }

  uikittest::KitRunLoop loop_;
  std::unique_ptr<QMChatView> strip_;
  std::shared_ptr<QMFeedClient> member_ = std::make_shared<QMFeedClient>();
  std::vector<std::string> sent_;
};

TEST_F(ChatStripTest, TheBoxFoldsBack60SecondsAfterTheLastClickChangeOrSend) {
  editor().chatButtonPressed();
  EXPECT_FALSE(editor().chatView->isHidden());
  EXPECT_TRUE(editor().testChatButton->isHidden());
  // The change at 50 s restarts the count. At 100 s only 50 have passed since it, so the box is
  // still open; at 110 s the 60 are full and it folds. Counting from the click alone would have
  // folded it at 60 s.
  loop_.advance(std::chrono::seconds(50));
  editor().textView->setText("a");
  loop_.advance(std::chrono::seconds(50));
  EXPECT_FALSE(editor().chatView->isHidden());
  // With text in the field the send button wears its active colour; the next test checks the faded
  // one for an empty field.
  EXPECT_EQ(QMColorUtils::colorWithHex("#1577DA", 1.0), editor().sendMessageButton->fancyTitle()->color);
  loop_.advance(std::chrono::seconds(10));
  EXPECT_TRUE(editor().chatView->isHidden());
  EXPECT_FALSE(editor().testChatButton->isHidden());
}

TEST_F(ChatStripTest, ReturnSendsTheTextAndEmptiesTheField) {
  editor().chatButtonPressed();
  // The outer spaces are trimmed and the line break is removed without a space in its place, so
  // the two words join as "hithere".
  editor().textView->setText("  hi\r\nthere ");
  uikittest::pressKey(editor().textView, Qt::Key_Return);
  EXPECT_EQ(std::vector<std::string>{"hithere"}, sent_);
  EXPECT_EQ("", editor().textView->stringValue());
  EXPECT_EQ(QMColorUtils::colorWithHex("#1F3858", 0.4), editor().sendMessageButton->fancyTitle()->color);
  // The field is empty after the first send, so this click must add nothing to sent_.
  editor().sendMessageButton->click();
  EXPECT_EQ(1u, sent_.size());
}

TEST_F(ChatStripTest, LongTextsLeaveInPiecesTwoSecondsApart) {
  // 300 characters leave as 113 + 113 + 74. The first piece goes at once, the second at 2000 ms
  // and the third at 4000 ms; the check at 1999 ms pins the gap from below.
  QMChatManager::sharedInstance().sendChatMessage(std::string(300, 'x'));
  EXPECT_EQ(1u, sent_.size());
  loop_.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(1u, sent_.size());
  loop_.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(2u, sent_.size());
  loop_.advance(std::chrono::seconds(2));
  ASSERT_EQ(3u, sent_.size());
  EXPECT_EQ(113u, sent_[0].size());
  EXPECT_EQ(113u, sent_[1].size());
  EXPECT_EQ(74u, sent_[2].size());
}

TEST_F(ChatStripTest, TheBubbleShowsTheLatestMessageForFiveSeconds) {
  QMMessageView* bubble = strip_->messageView;
  QMChatManager::sharedInstance().pushChatMessage({{"source", "B"}, {"text", "first"}});
  loop_.runUntilIdle();
  EXPECT_FALSE(bubble->isHidden());
  EXPECT_EQ("Bo：first", bubble->messageTextField->stringValue());
  loop_.advance(std::chrono::seconds(3));
  // The second message arrives 3 s into the first and starts a new five seconds. After 4900 ms
  // more the bubble is 7.9 s old but still up, which fails if the first message's timer is left
  // running. It hides at exactly 5000 ms.
  QMChatManager::sharedInstance().pushChatMessage({{"source", "nobody"}, {"text", "second"}});
  loop_.runUntilIdle();
  EXPECT_EQ("：second", bubble->messageTextField->stringValue());
  // The expected height is worked out from the text as wrapped at 240 wide in the bubble's font,
  // so the check follows the fonts of the machine instead of a fixed number.
  const QSizeF text = sizeWithWidth("：second", 240, QMFontUtils::fontWithName("PingFangSC-Regular", 12));
  EXPECT_EQ(QMChatBubbleSize(text.width(), text.height()).height, bubble->height());
  loop_.advance(std::chrono::milliseconds(4900));
  EXPECT_FALSE(bubble->isHidden());
  loop_.advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(bubble->isHidden());
  // The manager lets go of the message as well; hiding the bubble alone would leave a stale
  // current message behind.
  EXPECT_FALSE(QMChatManager::sharedInstance().currentMessage().has_value());
}

TEST_F(ChatStripTest, ScreenshotOfTheUnfoldedStripWithAMessage) {
  // A fixed size keeps the picture the same from run to run, as no layout or parent window sizes
  // the strip here.
  strip_->resize(328, 160);
  editor().chatButtonPressed();
  editor().textView->setText("see you at ten");
  QMChatManager::sharedInstance().pushChatMessage({{"source", "B"}, {"text", "the deck is shared"}});
  loop_.runUntilIdle();
  strip_->show();
  uikittest::processEvents();
  const std::string path = uikittest::saveScreenshot(strip_.get(), uikittest::screenshotName("chat strip"));
  EXPECT_TRUE(uikittest::drewSomething(path));
}

}  // namespace
