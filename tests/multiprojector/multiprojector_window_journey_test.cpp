// The multi-projector window as a host opens it, on cloudsim over real
// sockets: the exported controller makes its own projection service, which
// joins through the meeting API fake, the media fake and the fake RTC
// backend; the windows offscreen on the manual clock. A sender finds its
// busy room in the confirmation, shares, goes full screen and back and is
// stopped by its host; a receiver is removed by the far side.
#include <gtest/gtest.h>

#include <QScreen>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "QenMeetingUISDK/QMMultiProjectorWindowController.h"
#include "cloudsim/meeting_directory.h"
#include "cloudsim/multi_screen.h"
#include "foundation/notification.h"
#include "foundationtest/log_capture.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmconferenceserviceof.h"
#include "qmconferencetest/qmjoinfixture.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmmultiprojector/qmmultiprojectorlayoutcontroller.h"
#include "qmmultiprojector/qmmultiprojectortips.h"
#include "qmmultiprojector/qmmultiprojectorview.h"
#include "qmmultiprojector/qmmultiprojectorwindow.h"
#include "qmmultiprojector/qmmultiprojectorwindows.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmwindowmanager.h"
#include "rtcfake/fake_rtc.h"
#include "uikittest/kit_test.h"

namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kShare = "/conference/api/v2/shareMultiScreenMember";
constexpr const char* kNotify = "/conference/api/v2/notifyMultiScreen";

class WindowJourney : public qmconferencetest::JoinFixture {
 protected:
  WindowJourney() {
    QMSDKMeetingApiSettings s = QMSDKMeetingApiSettings::current();
    s.itMonitorBaseAddress = monitor_.BaseUrl();
    QMSDKMeetingApiSettings::set(s);
    projection_.Attach(*api_, signalling_.get());
    QMMultiProjectorRegister();
    QMParticipant::isEnglishInterface();
    // A staff member's computer: the join asks for no name.
    QMClientConfigManager::sharedInstance().setIsStaff(true);
    QMConferenceService::setScreenRecordingProbe([] { return true; });
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.addObserver(this, qmnotify::kQMHostUtilsCloseAppNotify,
                       [this](const foundation::Notification&) { ++closes_; });
    // The host's outlet: work statuses and, for a projection, the records.
    QMMessageMode::setMessageSink([messages = messages_](const std::string& text) {
      messages->Add(json::parse(text, nullptr, false));
    });
    // The projection's room channel on the signalling fake; the rest as a
    // host's projection has it.
    const std::string domain = "127.0.0.1:" + std::to_string(signalling_->port());
    QMMultiProjectorWindowControllerImpl::setServicePreparer(
        [this, domain](const std::shared_ptr<QMConferenceManagerProtocol>& protocol) {
          const std::shared_ptr<QMConferenceService> made = QMConferenceServiceOf(protocol);
          if (!asAHostOpensIt_) {
            made->meetingConfig()->setMeetingDomain(domain);
            made->meetingConfig()->setMeetingToken(std::string(kToken));
          }
          made->setServices(services_);
          made->setCapturePermission(permission_);
          prepared_ = made;
        });
  }
  ~WindowJourney() override {
    while (QMToastDialogView* d = dialog()) {
      d->firstButton()->click();
      uikittest::processEvents();
    }
    QMMultiProjectorWindowControllerImpl::setServicePreparer({});
    QMConferenceService::setScreenRecordingProbe({});
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    QMWindowManager::sharedInstance()->closeMultiProjectorView();
    projection_.HoldRoomStatusReplies(false);
    if (prepared_) {
      if (auto c = prepared_->signalingChannel()) c->stopSignaling();
      if (auto m = prepared_->mediaConnection()) m->disconnect();
    }
    controller_.reset();
    prepared_.reset();
    loop_.runUntilIdle();
    QMMultiProjectorEnding::shared().bind(nullptr);
    QMLGXLogger::sharedInstance().setMeetingConfig(nullptr);
    QMMessageMode::setMessageSink({});
  }

  void open(const char* mode) {
    controller_ = std::make_unique<QMMultiProjectorWindowController>(
        std::string("QMMultiProjectorWindowController"), std::string("meeting-uuid-1"),
        std::string(mode), true, std::string("project-1"));
    controller_->showWindow();
  }
  QMMultiProjectorWindowControllerImpl& impl() { return controller_->impl(); }
  QMConferenceService& service() { return *QMConferenceServiceOf(impl().multiProjectorManager()); }
  bool until(const std::function<bool()>& done) {
    return runUntil([&] {
      uikittest::processEvents();
      return done();
    });
  }
  QMMultiProjectorWindows& windows() {
    return *static_cast<QMMultiProjectorWindows*>(
        QMWindowManager::sharedInstance()->multiProjectorWindows());
  }
  QMToastDialogView* dialog() {
    uikittest::processEvents();
    auto* c = QMWindowManager::sharedInstance()->toastDialogWindowController();
    return c != nullptr && c->isShowDialog() ? c->toastDialogView() : nullptr;
  }
  bool receiving(const std::string& uuid) {
    auto feed = service().clientWithUUID(uuid);
    return feed && feed->isMultiProjectorReceive();
  }
  size_t workStatuses(int status) const {
    return messages_->CountIf([status](const json& m) {
      return m.is_object() && m.value("path", "") == "/projector/NotifyWorkStatus" &&
             m.dump().find("\"status\":" + std::to_string(status)) != std::string::npos;
    });
  }
  // The service's own "leave" lines.
  size_t leaves() const {
    size_t n = 0;
    for (const std::string& line : log_.lines()) {
      if (line.find("QMConferenceService") != std::string::npos && line.size() >= 5 &&
          line.compare(line.size() - 5, 5, "leave") == 0)
        ++n;
    }
    return n;
  }
  std::vector<std::string> watcherStatuses() const {
    std::vector<std::string> out;
    for (const cloudsim::MeetingApiCall& c : api_->CallsTo(kNotify))
      out.push_back(cloudsim::FindParam(c.params, "status").value_or("?"));
    return out;
  }
  // Usage reports of that type for that projection, each signed right.
  size_t reports(const std::string& type, const std::string& projectId) const {
    size_t n = 0;
    for (const cloudsim::MeetingApiCall& c : monitor_.Calls()) {
      EXPECT_TRUE(c.accepted()) << c.problem;
      if (cloudsim::FindParam(c.params, "type") == type &&
          cloudsim::FindParam(c.params, "projectId") == projectId)
        ++n;
    }
    return n;
  }

  foundationtest::LogCapture log_;
  cloudsim::ItMonitorFake monitor_{ca_};
  cloudsim::MeetingDirectory directory_;
  cloudsim::MultiScreenFake projection_{directory_};
  std::shared_ptr<nimbotest::Recorder<json>> messages_ =
      std::make_shared<nimbotest::Recorder<json>>();
  std::shared_ptr<QMConferenceService> prepared_;
  std::unique_ptr<QMMultiProjectorWindowController> controller_;
  int closes_ = 0;
  // The service as the controller makes it for a host: no domain or token
  // given.
  bool asAHostOpensIt_ = false;
};

TEST_F(WindowJourney, ASenderFindsItsBusyRoomSharesAndIsStoppedByItsHost) {
  const cloudsim::DirectoryEntry alpine = *directory_.Find(2, "3002");
  const cloudsim::DirectoryEntry harbour = *directory_.Find(2, "3101");
  projection_.SetBusy("3002", "-20");
  // The room status waits until the client has the meeting's rooms.
  projection_.HoldRoomStatusReplies(true);
  open("sender");
  ASSERT_EQ(prepared_, impl().multiProjectorManager());
  ASSERT_TRUE(until([&] { return service().meetingChannelConnected(); }));
  signalling_->PushEvent(
      20, "",
      json{{"memberList", json::array()},
           {"roomList",
            {json::parse(cloudsim::MeetingDirectory::RecordJson(alpine, true, 1)),
             json::parse(cloudsim::MeetingDirectory::RecordJson(harbour, true, 1))}}}
          .dump());
  ASSERT_TRUE(until([&] {
    return service().clientWithUUID("room-3002") && service().clientWithUUID("room-3101");
  }));
  // The window joined: its content shows and the bar opened.
  ASSERT_TRUE(until([&] { return !impl().contentView()->isHidden(); }));
  ASSERT_NE(windows().shareingWindowController(), nullptr);
  EXPECT_TRUE(windows().shareingWindowController()->isShown());
  projection_.HoldRoomStatusReplies(false);

  // The busy room, and only it, is offered for take-over, nothing chosen.
  ASSERT_TRUE(until([&] { return windows().isConfirmShown(); }));
  QMMultiProjectorConfirmViewController* confirm = windows().confirmPage();
  EXPECT_TRUE(confirm->isRoomBusy());
  ASSERT_EQ(confirm->invitedArray().size(), 1u);
  EXPECT_EQ(confirm->invitedArray()[0]->uuid, "room-3002");
  EXPECT_EQ(service().clientWithUUID("room-3002")->roomBusyStatusForMultiProjector,
            std::optional<std::string>("-20"));
  EXPECT_FALSE(service().clientWithUUID("room-3101")->roomBusyStatusForMultiProjector);
  QMMultiProjectorConfirmPageWidget* page = windows().confirmWindowController()->pageView();
  page->rows()[0]->checkBox->click();
  page->confirmShareButton->click();
  ASSERT_TRUE(until([&] { return receiving("room-3002"); }));
  {
    const auto robs = api_->CallsTo("/conference/api/v2/multiScreenRobRoom");
    ASSERT_EQ(robs.size(), 1u);
    EXPECT_TRUE(robs[0].accepted()) << robs[0].problem;
    EXPECT_EQ(cloudsim::FindParam(robs[0].params, "targetMemberUUID"), "room-3002");
  }

  // Full screen and back: the picture fills the window, then the normal frame.
  impl().layout().fullscreenButtonPressed();
  uikittest::processEvents();
  EXPECT_TRUE(impl().isFullScreen());
  EXPECT_EQ(impl().videoView()->size(), impl().window()->size());
  impl().layout().fullscreenButtonPressed();
  uikittest::processEvents();
  EXPECT_FALSE(impl().isFullScreen());
  // The normal frame, its top left on the screen, and all of it where the
  // screen is large enough.
  EXPECT_EQ(impl().window()->size(), QSize(1056, 720));
  {
    const QRect usable = impl().window()->screen()->availableGeometry();
    EXPECT_TRUE(usable.contains(impl().window()->geometry().topLeft()));
    if (usable.width() >= 1056 && usable.height() >= 720) {
      EXPECT_TRUE(usable.contains(impl().window()->geometry()));
    }
  }
  EXPECT_EQ(impl().videoView()->geometry(), QRect(0, 44, 1056, 594));

  // The sender shares from its entry on; the hub's button stops that at
  // once, and the next press starts anew: a new projection id, reported "1".
  ASSERT_TRUE(until([&] { return service().shareScreenLocalClient() != nullptr; }));
  impl().hub().shareScreenButtonPressed();
  ASSERT_TRUE(until([&] { return service().shareScreenLocalClient() == nullptr; }));
  const std::string before = service().multiProjector().projectId.value_or("");
  impl().hub().shareScreenButtonPressed();
  ASSERT_TRUE(until([&] { return service().shareScreenLocalClient() != nullptr; }));
  const std::string started = service().multiProjector().projectId.value_or("");
  EXPECT_NE(started, before);
  EXPECT_NE(started, "project-1");
  EXPECT_FALSE(started.empty());
  ASSERT_TRUE(until([&] { return reports("1", started) == 1; }));

  // The host stops it: the end of sharing, status 31, one leave, one close.
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kStopShareFromJS);
  ASSERT_TRUE(until([&] { return api_->CallsTo(kShare).size() == 1; }));
  {
    const cloudsim::MeetingApiCall stop = api_->CallsTo(kShare)[0];
    EXPECT_EQ(cloudsim::FindParam(stop.params, "type"), "2");
    EXPECT_EQ(cloudsim::FindParam(stop.params, "targetMemberUUID"), "room-3002");
    EXPECT_EQ(cloudsim::FindParam(stop.params, "enableShare"), "true");
    EXPECT_EQ(cloudsim::FindParam(stop.params, "enableCall"), "true");
  }
  ASSERT_TRUE(until([&] { return closes_ == 1; }));
  EXPECT_TRUE(service().hasLeft());
  EXPECT_EQ(workStatuses(31), 1u);
  loop_.advance(seconds(25));
  uikittest::processEvents();
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kStopShareFromJS);
  loop_.advance(seconds(5));
  uikittest::processEvents();
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(leaves(), 1u);
  ASSERT_TRUE(until([&] { return reports("2", started) == 1; }));
  EXPECT_EQ(reports("1", started), 1u);
}

TEST_F(WindowJourney, AReceiverRemovedByTheFarSideIsToldWhyAndClosesOnce) {
  // The sending member's screen: the fake's picture at 1280 x 1024.
  corvid::fake::Options media = corvid::fake::GetOptions();
  media.remoteTestPattern = true;
  media.remotePatternWidth = 1280;
  media.remotePatternHeight = 1024;
  corvid::fake::SetOptions(media);
  protocol_->SetRoomStreams({{"screen-member-sender", "Sender", "main"}});
  open("receiver");
  ASSERT_TRUE(until([&] { return !impl().contentView()->isHidden(); }));
  EXPECT_FALSE(service().isEnterMultiProjectorFromSender());

  // The picture is framed in the view as any 5:4 picture is.
  const auto renderer = impl().videoView()->rendererView();
  ASSERT_TRUE(until([&] { return renderer->videoSize() == (uikit::Size{1280, 1024}); }));
  impl().videoView()->resize(1280, 720);
  uikittest::processEvents();
  EXPECT_TRUE(impl().videoView()->isRendererShown());
  EXPECT_EQ(renderer->geometry(), QRect(190, 0, 900, 720));

  // The far side removes this member.
  protocol_->SendHangup(200);
  ASSERT_TRUE(until([&] { return dialog() != nullptr; }));
  ASSERT_FALSE(QMBundleText("MULTIPROJECTOR_BY_KICK_TOAST_DIALOG").empty());
  EXPECT_EQ(dialog()->title()->stringValue(), QMBundleText("MULTIPROJECTOR_BY_KICK_TOAST_DIALOG"));
  // Watching (3) since the join, stopped (4) now.
  ASSERT_TRUE(until([&] { return watcherStatuses() == std::vector<std::string>{"3", "4"}; }));
  ASSERT_TRUE(until([&] {
    return messages_->CountIf([](const json& m) {
      return m.dump().find("projectWatchEnd") != std::string::npos &&
             m.dump().find("byOther") != std::string::npos;
    }) == 1;
  }));
  EXPECT_TRUE(service().hasLeft());
  EXPECT_EQ(closes_, 0);

  // The button closes; the 20 s timer after it closes nothing more.
  dialog()->firstButton()->click();
  ASSERT_TRUE(until([&] { return closes_ == 1; }));
  loop_.advance(seconds(21));
  uikittest::processEvents();
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(leaves(), 1u);
}

// A host gives the projection no credentials: the room channel registers on
// the deployment's meeting domain, and the records reach the host's outlet.
TEST_F(WindowJourney, AHostsReceiverRegistersItsRoomChannelAndSendsItsRecords) {
  asAHostOpensIt_ = true;
  QMSDKMeetingApiSettings s = QMSDKMeetingApiSettings::current();
  s.meetingDomain = "127.0.0.1:" + std::to_string(signalling_->port());
  QMSDKMeetingApiSettings::set(s);
  open("receiver");
  // Joined: a hang-up before the media session stands is nobody's.
  ASSERT_TRUE(until([&] { return !impl().contentView()->isHidden(); }));
  ASSERT_TRUE(until([&] { return service().meetingChannelConnected(); }));
  ASSERT_TRUE(until([&] {
    for (const cloudsim::MeetingMessage& m : signalling_->BareFrames())
      if (m.event_id == 10001) return true;
    return false;
  }));
  // A member the room channel announces reaches the service.
  const cloudsim::DirectoryEntry alpine = *directory_.Find(2, "3002");
  signalling_->PushEvent(
      20, "",
      json{{"memberList", json::array()},
           {"roomList", {json::parse(cloudsim::MeetingDirectory::RecordJson(alpine, true, 1))}}}
          .dump());
  ASSERT_TRUE(until([&] { return service().clientWithUUID("room-3002") != nullptr; }));

  protocol_->SendHangup(200);
  ASSERT_TRUE(until([&] {
    return messages_->CountIf([](const json& m) {
      return m.dump().find("projectWatchEnd") != std::string::npos;
    }) == 1;
  }));
}

// The far side's other hang-ups: the dialog says why, nothing is reported
// or recorded, and the 20 s timer closes once.
struct HangUp {
  int cause;
  const char* titleKey;
};

class HangUpJourney : public WindowJourney, public ::testing::WithParamInterface<HangUp> {};

TEST_P(HangUpJourney, TitlesTheDialogAndClosesAtTheTimerWithoutAReport) {
  open("receiver");
  ASSERT_TRUE(until([&] { return watcherStatuses() == std::vector<std::string>{"3"}; }));
  protocol_->SendHangup(GetParam().cause);
  ASSERT_TRUE(until([&] { return dialog() != nullptr; }));
  ASSERT_FALSE(QMBundleText(GetParam().titleKey).empty());
  EXPECT_EQ(dialog()->title()->stringValue(), QMBundleText(GetParam().titleKey));
  EXPECT_TRUE(service().hasLeft());
  loop_.advance(milliseconds(19999));
  uikittest::processEvents();
  EXPECT_EQ(closes_, 0);
  loop_.advance(milliseconds(1));
  ASSERT_TRUE(until([&] { return closes_ == 1; }));
  loop_.advance(seconds(21));
  uikittest::processEvents();
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(leaves(), 1u);
  EXPECT_EQ(watcherStatuses(), std::vector<std::string>{"3"});
  EXPECT_EQ(messages_->CountIf([](const json& m) {
    return m.dump().find("projectWatchEnd") != std::string::npos;
  }),
            0u);
}

INSTANTIATE_TEST_SUITE_P(Causes, HangUpJourney,
                         ::testing::Values(HangUp{606, "LEAVE_MULTIPROJECTOR_BY_OTHER_CLIENT"},
                                           HangUp{10001, "LEAVE_ROOM_BY_SIGNAL_REGISTER_FAILED"}),
                         [](const ::testing::TestParamInfo<HangUp>& row) {
                           return "Cause" + std::to_string(row.param.cause);
                         });

}  // namespace
