// The notes pane and the web chat pane on a real web view, against
// cloudsim's page host, its meeting API (the notes) and its meeting
// signalling (the chat), with screenshots of both.
#include <gtest/gtest.h>

#include <QVariant>
#include <atomic>
#include <chrono>
#include <optional>

#include "cloudsim/meeting_api.h"
#include "cloudsim/meeting_signalling.h"
#include "cloudsim/page_host.h"
#include "cloudsim/test_ca.h"
#include "foundation/notification.h"
#include "http_stack/lohttp.h"
#include "meetingapi/meeting_api_calls.h"
#include "netreach/reachability.h"
#include "nex/nexclock.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdkmeetingapicontext.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "qmsdk/qmsdkmeetingwssapi.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "qmviews/qmmeetingnoteviewcontroller.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmwebchatviewcontroller.h"
#include "qmviews/qmwindowmanager.h"
#include "uikittest/kit_test.h"
#include "webview/webview.h"
#include "webviewtest/sanitizer_options.h"

namespace {

// The upper limit of a wait, not its length: waiting stops as soon as the condition holds.
constexpr int kWaitMs = 60000;
constexpr char kApiHost[] = "meeting.nimbo.test";

// Fixed values shared by the HTTP and the signalling API, so nothing of the machine running the
// tests enters a request. The access token and device id are absent, which is different from
// empty.
QMSDKMeetingApiValues values() {
  QMSDKMeetingApiValues v;
  v.workId = [] { return std::string("1024"); };
  v.accessToken = [] { return std::optional<std::string>(); };
  v.deviceId = [] { return std::optional<std::string>(); };
  v.macAddress = [] { return std::optional<std::string>("aa:bb:cc:dd:ee:ff"); };
  v.ipAddress = [] { return std::string("10.0.0.5"); };
  v.appVersion = [] { return std::string("1.2.0"); };
  return v;
}

// Gives each test a meeting service with one online participant, who is also the publisher, and a
// local page host. Many of the settings touched here belong to the process, so TearDown puts them
// back for the next test.
class WebPanesOnPages : public ::testing::Test {
 protected:
  void SetUp() override {
    qmconferencetest::useTestSettings();
    QMBundleBridge::setLanguage("zh-Hans");
    // The certificate file is set in two places, the meeting SDK's network settings and the HTTP
    // stack, and TearDown clears both.
    QMSDKNetworkSettings::setCaFile(ca_.ca_file());
    loHttpSetCaFile(ca_.ca_file().c_str());
    config_ = meetingapitest::SampleConfig();
    service_ = std::make_shared<QMConferenceService>(config_, nullptr);
    service_->addParticipants(nlohmann::json::array(
        {{{"memberUUID", "member-uuid-1"}, {"memberType", 1}, {"appointmentId", 4711},
          {"callState", {{"online", 1}}}}}));
    // The publisher is found among the participants by UUID, so this has to follow
    // addParticipants. The chat test expects the same UUID as the sender of its message.
    service_->setPublisher(service_->clientWithUUID("member-uuid-1"));
  }
  void TearDown() override {
    // The panes go before the service. They hold shared pointers to it, so resetting service_
    // first would not release it.
    notes_.reset();
    chat_.reset();
    if (channel_) channel_->stopSignaling();
    service_.reset();
    QMSDKMeetingApiSettings::set(QMSDKMeetingApiSettings());
    QMSDKNetworkSettings::setCaFile(std::nullopt);
    QMSDKNetworkSettings::setResolveList({});
    loHttpSetCaFile(nullptr);
    netreach::Monitor::shared().report(netreach::Status::kUnknown);
    // Lets work queued by the resets above finish inside this test instead of leaking into the
    // next one.
    loop_.runUntilIdle();
    QMBundleBridge::setLanguage(std::nullopt);
  }

  // True once done() holds, false if the time limit passes first.
  bool waitFor(const std::function<bool()>& done) { return loop_.runUntil(done, kWaitMs); }
  // A script's value in the page of view, as JSON text.
  std::string evaluate(QMPageView* view, const std::string& script) {
    // The cast is unchecked: it relies on the bridge's widget being the real web view that these
    // tests run on.
    auto* web = static_cast<webview::WebView*>(view->bridge()->widget());
    std::optional<std::string> out;
    // The script becomes the argument list of JSON.stringify, so a bare comma in it separates
    // arguments. All are evaluated from left to right, but the first gives the value. A string
    // comes back with its JSON quotes, as "\"Send\"".
    web->runJavaScript("JSON.stringify(" + script + ")", [&out](const std::string& v) { out = v; });
    waitFor([&] { return out.has_value(); });
    // This text is not valid JSON, so a script that gave no answer cannot match an expected value.
    return out.value_or("<no answer>");
  }
  std::string address(QMPageView* view) {
    return static_cast<webview::WebView*>(view->bridge()->widget())->currentAddress();
  }
  // After two animation frames of the page, so its content has been drawn.
  void shoot(QWidget* w, QMPageView* page, const std::string& name) {
    w->show();
    if (page != nullptr) {
      // The outer parentheses make the comma expression one argument with the value 1. The flag is
      // set to false first, so a true left by an earlier screenshot of the same page does not
      // count.
      evaluate(page, "(window.nimboPainted = false, requestAnimationFrame(function () {"
                     " requestAnimationFrame(function () { window.nimboPainted = true; }); }), 1)");
      waitFor([&] { return evaluate(page, "window.nimboPainted") == "true"; });
    }
    uikittest::processEvents();
    const std::string path = uikittest::saveScreenshot(w, uikittest::screenshotName(name));
    EXPECT_TRUE(uikittest::drewSomething(path)) << path;
  }

  // Members are destroyed in reverse order, so the loop, declared first, outlives the panes, the
  // service and the page host.
  uikittest::KitRunLoop loop_;
  cloudsim::TestCa ca_;
  // Built from ca_, which therefore has to be declared above it.
  cloudsim::PageHost pages_{ca_};
  std::shared_ptr<QMSDKMeetingConfigInternal> config_;
  std::shared_ptr<QMConferenceService> service_;
  std::shared_ptr<QMConferenceSignalChannel> channel_;
  std::unique_ptr<QMMeetingNoteViewController> notes_;
  std::unique_ptr<QMWebChatViewController> chat_;
};

// The open request goes to the meeting API; the caption page loads with
// both languages, and a caption record reaches it only after its load.
TEST_F(WebPanesOnPages, NotesOpenThroughTheMeetingApiAndTheCaptionPageGetsRecordsAfterItsLoad) {
  cloudsim::MeetingApiOptions options;
  options.dns_names = {kApiHost};
  cloudsim::MeetingApiFake api(ca_, options);
  // The entry has the form host:port:address and sends the test's host name to the fake on this
  // machine. The same name is in the fake's dns_names, so address and certificate agree.
  QMSDKNetworkSettings::setResolveList(
      {std::string(kApiHost) + ":" + std::to_string(api.port()) + ":127.0.0.1"});
  QMSDKMeetingApiSettings s;
  s.baseAddress = api.BaseUrl(kApiHost);
  // Keys are taken from the fake itself, so both sides of the signed requests use the same ones.
  s.signingKey = api.keys().signing_key;
  s.apiKey = api.keys().api_key;
  s.appSecret = api.keys().app_secret;
  QMSDKMeetingApiSettings::set(s);
  QMClientConfigManager::sharedInstance().setIsStaff(false);
  service_->setMeetingApi(std::make_shared<QMSDKMeetingHTTPApi>(values(), nullptr));
  service_->setMeetingSummaryRtShowUrl(pages_.Url(cloudsim::PageHost::kSubtitlePath));
  // The reply is in place before the button is pressed; the press is what sends this request.
  api.Script("/conference/api/v3/openSummary", cloudsim::MeetingApiReply::Content("{}"));

  notes_ = std::make_unique<QMMeetingNoteViewController>(service_, nullptr);
  notes_->showView();
  loop_.runUntilIdle();
  shoot(notes_->view(), nullptr, "notes pane");
  // Chooses the spoken language, which appears as speakLang=en in the page address checked below,
  // beside translateLang=zh.
  notes_->englishButton->click();
  notes_->openNoteButtonPressed();
  ASSERT_TRUE(waitFor([&] { return service_->summary().isOpenSummary; }));
  const std::vector<cloudsim::MeetingApiCall> calls = api.CallsTo("/conference/api/v3/openSummary");
  // One press must make exactly one request, so a repeated one fails here.
  ASSERT_EQ(1u, calls.size());
  QMPageView* page = notes_->meetingNoteView;
  // Pushed while the page is not yet loaded and expected to be left out. If it did reach the page,
  // the received list compared below would not be equal to the one expected entry.
  QMMeetingNoteManager::sharedInstance().pushSubTitle({{"asrText", "before the load"}});
  ASSERT_TRUE(waitFor([&] { return page->webviewIsLoad(); }));
  EXPECT_EQ(pages_.Url(cloudsim::PageHost::kSubtitlePath) + "?translateLang=zh&speakLang=en",
            address(page));
  const nlohmann::json record = {{"displayName", "Ada"}, {"asrText", "hello, notes"},
                                 {"memberType", 1}};
  QMMeetingNoteManager::sharedInstance().pushSubTitle(record);
  ASSERT_TRUE(waitFor([&] { return evaluate(page, "window.nimboReceived.length") == "1"; }));
  // The param is the record as indented JSON text, not a nested object, so it is compared with
  // dump(2).
  EXPECT_EQ(nlohmann::json::array({{{"action", "onReceive"}, {"param", record.dump(2)}}}),
            nlohmann::json::parse(evaluate(page, "window.nimboReceived")));
  EXPECT_EQ("true", evaluate(page, "typeof window.qenmeetingMac === 'object'"));
  shoot(notes_->view(), page, "notes pane running");
}

// Typed in the chat page, a message reaches the meeting signalling as a
// "chat" request of type "plainText"; with chat forbidden the dialog shows
// and nothing is sent. Chat that came before the load reaches the page.
TEST_F(WebPanesOnPages, ChatTypedInThePageReachesTheMeetingSignallingUnlessChatIsForbidden) {
  cloudsim::MeetingSignallingOptions o;
  o.tokens = {"meeting-token"};
  o.safety.clock_ms = [] { return nex::MonotonicMs(); };
  cloudsim::MeetingSignallingServer signalling(&ca_, o);
  auto api = std::make_shared<QMSDKMeetingWSSApi>(values(), nullptr);
  channel_ = std::make_shared<QMConferenceSignalChannel>(
      signalling.Url(), config_, 30, std::make_shared<meetingapitest::QuietChannelDelegate>());
  // Set on the channel's queue, read here.
  std::atomic<bool> registered{false};
  channel_->setRegisterBlock([&] { registered = true; });
  channel_->startSignaling();
  // The channel is handed to the API after it has registered, so the chat below does not race with
  // the registration.
  ASSERT_TRUE(waitFor([&] { return registered.load(); }));
  api->setConferenceChannel(channel_);
  service_->setMeetingApi(api);
  // Has to be set before the appointment notification, as the pane reads the address when it
  // handles that one.
  service_->setMeetingWebChatUrl(pages_.Url(cloudsim::PageHost::kChatRoomPath));

  chat_ = std::make_unique<QMWebChatViewController>(service_, nullptr);
  chat_->setupView();
  // setupView hands its work to the main thread; running the loop until idle makes sure the pane
  // is built before anything is posted.
  loop_.runUntilIdle();
  foundation::UserInfo info;
  info.emplace("type", *foundation::Value::text("plainText"));
  info.emplace("text", *foundation::Value::text("早上好"));
  info.emplace("originMemberName", *foundation::Value::text("Bo"));
  // Posted before the page has been told to load, yet the page must show it as its first received
  // entry once it is there.
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kRecvChatPlainTextMessage,
                                                       service_.get(), info);
  // This is what makes the pane load the chat page.
  qmnotify::post<qmnotify::GetAppointmentDetail>(service_.get());
  QMPageView* page = chat_->webChatView;
  ASSERT_TRUE(waitFor([&] { return evaluate(page, "window.nimboReceived.length") == "1"; }));
  EXPECT_EQ("\"onReceive\"", evaluate(page, "window.nimboReceived[0].action"));
  // The page speaks the window's language: Chinese here.
  EXPECT_EQ("\"说点什么\"", evaluate(page, "document.getElementById('box').placeholder"));
  EXPECT_EQ("\"发送\"", evaluate(page, "document.getElementById('sendButton').textContent"));

  // Fills the box and presses the button as a user would, so the text takes the whole way from the
  // page through the pane to the signalling. The trailing 1 is just a further argument of
  // JSON.stringify.
  const std::string type = "document.getElementById('box').value = 'hello room', "
                           "document.getElementById('sendButton').click(), 1";
  evaluate(page, type);
  ASSERT_TRUE(signalling.WaitForMessages("chat", 1, std::chrono::milliseconds(kWaitMs)) ||
              waitFor([&] { return signalling.Messages("chat").size() == 1; }));
  const nlohmann::json body = nlohmann::json::parse(signalling.Messages("chat")[0].text)["body"];
  EXPECT_EQ("plainText", body["type"]);
  EXPECT_EQ("hello room", body["text"]);
  EXPECT_EQ("member-uuid-1", body["originMemberUUID"]);
  shoot(chat_->view(), page, "web chat pane");

  // These settings close the ways to chat that recvChatMessage knows: host control is on, this
  // user is not the master, the master is present, and the new privilege object is left as made,
  // without chat granted.
  config_->setIsMeetingHostOpen(true);
  QMConferenceStateWriter(*service_).setIsMaster(false);
  service_->setMasterInMeeting(true);
  service_->setMeetingPrivilege(std::make_shared<QMSDKMeetingPrivilege>());
  evaluate(page, type);
  // The dialog shows in the refusing branch alone, so once it is up the second message has been
  // handled and the count below is meaningful.
  ASSERT_TRUE(waitFor([&] {
    auto* c = QMWindowManager::sharedInstance()->toastDialogWindowController();
    return c != nullptr && c->isShowDialog();
  }));
  // Still the one message from before; the refused one did not go out.
  EXPECT_EQ(1u, signalling.Messages("chat").size());
  // The window manager is shared by the whole process, so the dialog is dismissed here and does
  // not stay up for the next test.
  QMWindowManager::sharedInstance()->toastDialogWindowController()->toastDialogView()->firstButtonPressed();
  loop_.runUntilIdle();
}

// An English window's chat page is English.
TEST_F(WebPanesOnPages, AnEnglishWindowsChatPageSpeaksEnglish) {
  // Replaces the Chinese set by the fixture, and does so before the pane is made, because
  // setupView and the page address both read texts in the current language.
  QMBundleBridge::setLanguage("en");
  service_->setMeetingWebChatUrl(pages_.Url(cloudsim::PageHost::kChatRoomPath));
  chat_ = std::make_unique<QMWebChatViewController>(service_, nullptr);
  chat_->setupView();
  loop_.runUntilIdle();
  qmnotify::post<qmnotify::GetAppointmentDetail>(service_.get());
  QMPageView* page = chat_->webChatView;
  // Gives an empty string while the button does not exist, so polling a page that is still loading
  // gets an answer instead of a script error.
  const std::string button = "document.getElementById('sendButton') ? "
                             "document.getElementById('sendButton').textContent : ''";
  ASSERT_TRUE(waitFor([&] { return evaluate(page, button) == "\"Send\""; }));
  // The language travels in the address: the pane passes its "Language" text to QMChatPageAddress,
  // and here that ends in lang=en.
  EXPECT_EQ(pages_.Url(cloudsim::PageHost::kChatRoomPath) + "?lang=en", address(page));
  EXPECT_EQ("\"Say something\"", evaluate(page, "document.getElementById('box').placeholder"));
}

}  // namespace
