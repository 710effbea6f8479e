// The hub's notes (caption) button follows the switches the join asks the
// server for: offered, it shows; withheld or unanswerable, it hides.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostdoubles.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmwindow/qmhubviewcontroller.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "uikit/window.h"
#include "windowtest/media_fixture.h"

namespace {

// Each case sets the shown flag by hand, has the service ask for its switches, answers through the
// recorded callbacks and then reads the button. The window stands first among the widgets' owners,
// so the hub's view always has a live parent.
class HubFlags : public windowtest::MediaFixture {
 protected:
  HubFlags() {
    hub = std::make_unique<QMHubViewController>(QMHubViewController::kNibName, nullptr, service_,
                                                nullptr, gui, host, nullptr);
    QWidget* v = hub->view();
    v->setParent(&window);
    v->setGeometry(0, 0, 1200, 82);
    hud = hub->hudView();
  }
  ~HubFlags() override { hub.reset(); }

  // The join's configuration step, and its switches request as the API
  // stand-in recorded it.
  QMRecordingMeetingApi::Call askSwitches() {
    // The count is taken before the request because the recording keeps the calls of earlier
    // cases; without it the second case would be satisfied by the first one's call.
    const size_t before = switchCalls();
    service_->getConfig();
    EXPECT_TRUE(loop_.runUntil([&] { return switchCalls() > before; }, 20000));
    QMRecordingMeetingApi::Call last;
    // There is no break on a match, so the newest matching call wins. That is the request just
    // made, whose callbacks are still unanswered.
    for (const auto& c : api_->calls()) {
      if (c.name == "getClientSwitchConfigWithConfig") last = c;
    }
    return last;
  }
  size_t switchCalls() const {
    size_t n = 0;
    for (const auto& c : api_->calls()) {
      if (c.name == "getClientSwitchConfigWithConfig") ++n;
    }
    return n;
  }
  bool captionShown() const { return !hud->captionViewButton->isHidden(); }

  std::shared_ptr<windowtest::RequiredOnlyHost> host =
      std::make_shared<windowtest::RequiredOnlyHost>();
  std::shared_ptr<QMUISDKGuiConfigInternal> gui = std::make_shared<QMUISDKGuiConfigInternal>();
  uikit::Window window;
  std::unique_ptr<QMHubViewController> hub;
  QMMeetingHUDView* hud = nullptr;
};

TEST_F(HubFlags, TheNotesButtonFollowsTheSwitchesAnswer) {
  struct Case {
    const char* name;
    bool succeeds;
    nlohmann::json data;
    bool shown;
  };
  const Case kCases[] = {
      {"offered", true, {{"meeting_transcription", true}}, true},
      {"withheld", true, {{"meeting_transcription", false}}, false},
      {"not answered", false, nullptr, false},
  };
  for (const Case& c : kCases) {
    // The opposite look first, as a view's own change leaves it.
    QMConferenceStateWriter(*service_).setIsShowMeetingSummaryModule(!c.shown);
    // The starting look has to be seen first. In the "withheld" row the button must show before
    // the answer false can be seen to hide it.
    ASSERT_TRUE(loop_.runUntil([&] { return captionShown() == !c.shown; }, 20000)) << c.name;

    const QMRecordingMeetingApi::Call call = askSwitches();
    // One of the two callbacks is invoked below, so both must be set before the row goes on.
    ASSERT_TRUE(call.success && call.failure) << c.name;
    if (c.succeeds) {
      call.success(c.data);
    } else {
      call.failure(std::string("500"), std::string("busy"));
    }
    EXPECT_TRUE(loop_.runUntil([&] { return captionShown() == c.shown; }, 20000)) << c.name;
    // The service's own value is checked beside the button, so a button that changed without its
    // state fails here.
    EXPECT_EQ(service_->summary().isShowMeetingSummaryModule, c.shown) << c.name;
  }
}

}  // namespace
