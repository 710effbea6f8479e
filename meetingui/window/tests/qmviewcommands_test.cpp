// What the meeting window's controls do to the conference service's state:
// each action reaches the service as a command, which posts the changed
// value to whoever follows it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "foundation/notification.h"
#include "hostdoubles.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmconferencestate.h"
#include "qmconferencetest/qmconferenceserviceof.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmwindow/qmhubviewcontroller.h"
#include "qmwindow/qmmeetingbigview.h"
#include "qmwindow/qmmeetinglayoutviewcontroller.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmuisdkmeetingwindow.h"
#include "uikittest/kit_test.h"

namespace {

class ViewCommandsTest : public ::testing::Test {
 public:
  // The observers capture this, so they go first. The loop then runs while the window is still
  // held, letting work queued by closing finish, and runs again for whatever releasing the window
  // queued.
  ~ViewCommandsTest() override {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (window_) window_->closeWindow();
    loop_.runUntilIdle();
    window_.reset();
    loop_.runUntilIdle();
  }
  // Called once per case and not from SetUp, so each case starts from a new window and a new
  // service state, while the host and the recording services are shared.
  void make() {
    auto config = std::make_shared<QMSDKMeetingConfigInternal>(nlohmann::json::object());
    window_ = QMUISDKMeetingWindow::create(
        std::make_shared<QMUISDKGuiConfigInternal>(nlohmann::json::object()), config, host_,
        services_);
    layout_ = window_->meetingLayoutViewController();
    // The returned view is not used; the call is made for its effect before any control is
    // pressed.
    layout_->view();
    service_ = QMConferenceServiceOf(window_->conferenceManager()).get();
    // The notification gives its sender as a bare address. With several base classes a pointer to
    // another base may hold a different address, so the service is converted to the protocol type
    // before the comparison.
    const QMConferenceManagerProtocol* sender = service_;
    qmnotify::observe<qmnotify::QMConferenceLayoutChange>(
        this, [this, sender](const qmnotify::ConferenceLayoutPayload& p, const void* from) {
          // The notification center is shared by the whole process, so values posted by another
          // service are ignored.
          if (from == sender) layout = p.value;
        });
    qmnotify::observe<qmnotify::QMConferenceAudioVideoChange>(
        this, [this, sender](const qmnotify::ConferenceAudioVideoPayload& p, const void* from) {
          if (from == sender) audioVideo = p.value;
        });
  }

  // Declared first, so it is destroyed last and outlives the window and the services.
  uikittest::KitRunLoop loop_;
  std::shared_ptr<windowtest::RequiredOnlyHost> host_ =
      std::make_shared<windowtest::RequiredOnlyHost>();
  std::shared_ptr<QMRecordingServices> services_ = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMUISDKMeetingWindow> window_;
  QMMeetingLayoutViewController* layout_ = nullptr;
  // Borrowed from the current window's manager and set anew by each make(); it must not be used
  // once that window is gone.
  QMConferenceService* service_ = nullptr;
  // The last values posted.
  std::optional<QMConferenceLayoutFlags> layout;
  std::optional<QMConferenceAudioVideo> audioVideo;
};

TEST_F(ViewCommandsTest, EachControlChangesTheServicesStateThroughACommand) {
  struct Case {
    const char* what;
    std::function<void(QMMeetingLayoutViewController&)> before;
    std::function<void(QMMeetingLayoutViewController&)> act;
    // The value posted says what the control did.
    std::function<bool(ViewCommandsTest&)> posted;
  };
  // Each check wants both the posted value and the service's own state to agree. The
  // picture-in-picture case turns the tiles on first, since otherwise the flag would already be
  // off and there would be no change to see. The speaker case expects off after one press, so it
  // relies on the speaker starting open.
  const Case kCases[] = {
      {"the tiles button", nullptr,
       [](QMMeetingLayoutViewController& l) { l.bigVideoView->mouseSetLayoutCellHandler(); },
       [](ViewCommandsTest& t) {
         return t.layout && t.layout->isShowCellInVideoMixingMeeting &&
                t.service_->layoutFlags().isShowCellInVideoMixingMeeting;
       }},
      {"the picture-in-picture button after the tiles",
       [](QMMeetingLayoutViewController& l) { l.bigVideoView->mouseSetLayoutCellHandler(); },
       [](QMMeetingLayoutViewController& l) { l.bigVideoView->mouseSetLayoutPipHandler(); },
       [](ViewCommandsTest& t) {
         return t.layout && !t.layout->isShowCellInVideoMixingMeeting &&
                !t.service_->layoutFlags().isShowCellInVideoMixingMeeting;
       }},
      {"the speaker button", nullptr,
       [](QMMeetingLayoutViewController& l) { l.hubViewController()->speakerButtonPressed(); },
       [](ViewCommandsTest& t) {
         return t.audioVideo && !t.audioVideo->isSpeakerOpen &&
                !t.service_->audioVideo().isSpeakerOpen;
       }},
  };
  for (const Case& c : kCases) {
    make();
    if (c.before) c.before(*layout_);
    // Drops what creating the window or the preparing step posted, so only a value posted by the
    // control under test can satisfy the check.
    layout.reset();
    audioVideo.reset();
    c.act(*layout_);
    // The loop is not run between the action and this check, so the command must change the state
    // and post it within the call.
    EXPECT_TRUE(c.posted(*this)) << c.what;
    // The next make() observes again with another sender. Without this removal the old callbacks
    // would stay registered beside the new ones.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    window_->closeWindow();
    loop_.runUntilIdle();
  }
}

}  // namespace
