// A sender shares into meeting rooms: a staff user's meeting on cloudsim
// over real sockets, the projection played by the meeting API fake, the
// sharing bar and its windows offscreen on the manual clock. The first tip,
// the member panel, an invitation of a free and a busy room with the busy
// one taken over, the audio opened and everybody called, and the end with
// one usage report, the stop request, the leave and the close 2 s later.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cloudsim/meeting_directory.h"
#include "cloudsim/multi_screen.h"
#include "foundation/notification.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmjoinfixture.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmmultiprojector/qmmultiprojectortips.h"
#include "qmmultiprojector/qmmultiprojectorwindows.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "uikittest/kit_test.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kShare = "/conference/api/v2/shareMultiScreenMember";

class ProjectionJourney : public qmconferencetest::JoinFixture {
 protected:
  ProjectionJourney() {
    QMSDKMeetingApiSettings s = QMSDKMeetingApiSettings::current();
    s.itMonitorBaseAddress = monitor_.BaseUrl();
    QMSDKMeetingApiSettings::set(s);
    projection_.Attach(*api_, signalling_.get());
    QMMultiProjectorRegister();
    // The library's bundle puts in its own texts when it first loads; the
    // journey's pictures show them.
    QMParticipant::isEnglishInterface();
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, qmnotify::kQMHostUtilsCloseAppNotify,
        [this](const foundation::Notification&) { ++closes_; });
  }
  ~ProjectionJourney() override {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    QMWindowManager::sharedInstance()->closeMultiProjectorView();
    QMMultiProjectorEnding::shared().bind(nullptr);
    projection_.HoldInviteReplies(false);
  }
  bool until(const std::function<bool()>& done) {
    return runUntil([&] {
      uikittest::processEvents();
      return done();
    });
  }
  QMMultiProjectorWindows& windows() {
    return *static_cast<QMMultiProjectorWindows*>(QMWindowManager::sharedInstance()->multiProjectorWindows());
  }
  void shot(QWidget* widget, const char* name) {
    uikittest::processEvents();
    const std::string path = uikittest::saveScreenshot(widget, uikittest::screenshotName(name));
    EXPECT_TRUE(uikittest::drewSomething(path)) << name;
    // Nothing shown is cut at the kit's default font.
    const std::vector<std::string> cut = uikittest::cutTexts(widget);
    EXPECT_TRUE(cut.empty()) << name << ": " << cut.front();
  }
  bool receiving(const std::string& uuid) {
    auto feed = service_->clientWithUUID(uuid);
    return feed && feed->isMultiProjectorReceive();
  }
  // Types a keyword and picks the first entry the search finds.
  void pick(QMMultiProjectorInvitePageWidget* page, const char* keyword) {
    const size_t asked = api_->CallsTo("/conference/api/v2/findUserAndRoom").size();
    page->searchTextField->setText(keyword);
    ASSERT_TRUE(until([&] {
      return api_->CallsTo("/conference/api/v2/findUserAndRoom").size() == asked + 1 &&
             !page->resultRows().empty();
    })) << keyword;
    windows().invitePage()->searchResultsViewController().rowClicked(0);
    uikittest::processEvents();
  }

  cloudsim::ItMonitorFake monitor_{ca_};
  cloudsim::MeetingDirectory directory_;
  cloudsim::MultiScreenFake projection_{directory_};
  int closes_ = 0;
};

TEST_F(ProjectionJourney, ASenderInvitesTakesOverCallsAndEndsTheProjection) {
  // Staff: the meeting API over HTTP, the room channel on the signalling fake.
  const std::string domain = "127.0.0.1:" + std::to_string(signalling_->port());
  start(true, [&](QMSDKMeetingConfigInternal& c) { c.setMeetingDomain(domain); });
  ASSERT_TRUE(untilJoined());
  ASSERT_TRUE(until([&] { return service_->meetingChannelConnected(); }));
  service_->setAppointmentId(std::string("770011"));
  QMConferenceStateWriter(*service_).setProjectId(std::string("project-1"));

  // 1. The bar at the top of the screen with the first tip.
  QMWindowManager* wm = QMWindowManager::sharedInstance();
  wm->showMultiProjectorViewWithManager(service_);
  uikittest::processEvents();
  QMMultiProjectorShareingWindowController* c = windows().shareingWindowController();
  ASSERT_NE(c, nullptr);
  QMMultiProjectorViewBar& bar = c->multiProjectorViewBar();
  QMMultiProjectorViewBarWidget* view = c->barView();
  ASSERT_TRUE(c->isShown());
  ASSERT_TRUE(bar.lastTip());
  EXPECT_EQ(bar.lastTip()->type, 0);
  const QRect top = c->window()->geometry();
  EXPECT_EQ(top.height(), 54);
  auto* tips = dynamic_cast<QMMultiProjectorTipsViewController*>(
      QMPopoverViewManager::sharedInstance()->existing(QMPopoverSlot::kMultiProjectorTips));
  ASSERT_NE(tips, nullptr);
  shot(tips->view(), "multi-projector tip");
  shot(c->window(), "sharing bar");

  // 2. The member panel: 482 high under the same top edge.
  view->memberViewButton->click();
  ASSERT_TRUE(until([&] { return c->window()->height() == 482; }));
  EXPECT_EQ(c->window()->geometry().top(), top.top());
  shot(c->window(), "sharing bar member panel");
  // Escape closes it as it closes a popover (the tip's first, while it is
  // up); the button opens it again.
  if (tips->currentPopover()->isShown()) {
    uikittest::pressKey(view->memberPanel, Qt::Key_Escape);
    ASSERT_FALSE(tips->currentPopover()->isShown());
    EXPECT_EQ(c->window()->height(), 482);
  }
  uikittest::pressKey(view->memberPanel, Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return c->window()->height() == 54; }));
  shot(c->window(), "sharing bar member panel closed by escape");
  view->memberViewButton->click();
  ASSERT_TRUE(until([&] { return c->window()->height() == 482; }));

  // 3. Invite a free and a busy room; the busy one is offered for take-over.
  projection_.SetBusy("3002", "-20");
  view->memberPanel->addButton()->click();
  ASSERT_TRUE(until([&] { return windows().isInviteShown(); }));
  EXPECT_EQ(c->window()->height(), 54);
  QMMultiProjectorInvitePageWidget* page = windows().inviteWindowController()->pageView();
  pick(page, "Harbour");
  pick(page, "Alpine");
  ASSERT_EQ(page->selectedRows().size(), 2u);
  shot(windows().inviteWindowController()->window(), "multi-projector invite");
  // The reply waits until the client has the rooms the invitation brought.
  projection_.HoldInviteReplies(true);
  page->confirmShareButton->click();
  EXPECT_FALSE(windows().isInviteShown());
  ASSERT_TRUE(until([&] { return receiving("room-3101") && service_->clientWithUUID("room-3002"); }));
  projection_.HoldInviteReplies(false);
  ASSERT_TRUE(until([&] { return windows().isConfirmShown(); }));
  QMMultiProjectorConfirmViewController* confirm = windows().confirmPage();
  ASSERT_TRUE(confirm->isRoomBusy());
  ASSERT_EQ(confirm->invitedArray().size(), 1u);
  EXPECT_EQ(confirm->invitedArray()[0]->uuid, "room-3002");
  QMMultiProjectorConfirmPageWidget* confirmView = windows().confirmWindowController()->pageView();
  confirmView->rows()[0]->checkBox->click();
  shot(windows().confirmWindowController()->window(), "share confirmation");
  confirmView->confirmShareButton->click();
  ASSERT_TRUE(until([&] { return receiving("room-3002"); }));
  EXPECT_FALSE(windows().isConfirmShown());
  {
    const auto invites = api_->CallsTo("/conference/api/v2/addMemberMultiScreen");
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_TRUE(invites[0].accepted()) << invites[0].problem;
    const auto robs = api_->CallsTo("/conference/api/v2/multiScreenRobRoom");
    ASSERT_EQ(robs.size(), 1u);
    EXPECT_TRUE(robs[0].accepted()) << robs[0].problem;
    EXPECT_EQ(cloudsim::FindParam(robs[0].params, "targetMemberUUID"), "room-3002");
    // The audio was not open at the invitation: no call with the take-over.
    EXPECT_EQ(cloudsim::FindParam(robs[0].params, "enableCall"), "false");
  }
  ASSERT_TRUE(until([&] { return view->memberCountLabel->stringValue() == "2"; }));

  // 4. Open the audio and call everybody in.
  view->callAllButton->click();
  ASSERT_TRUE(
      until([&] { return service_->multiProjector().isOpenAudioMeetingForMultiProjector; }));
  ASSERT_TRUE(until([&] { return QMMultiProjectorShown(view->callAllWithRoomView); }));
  EXPECT_EQ(c->window()->height(), 337);
  shot(c->window(), "sharing bar call panel");
  view->callAllWithRoomView->callAllButton->click();
  ASSERT_TRUE(until([&] { return api_->CallsTo(kShare).size() == 1; }));
  {
    const cloudsim::MeetingApiCall call = api_->CallsTo(kShare)[0];
    ASSERT_TRUE(call.accepted()) << call.problem;
    EXPECT_EQ(cloudsim::FindParam(call.params, "type"), "1");
    EXPECT_EQ(cloudsim::FindParam(call.params, "enableCall"), "true");
  }
  ASSERT_TRUE(until([&] { return bar.lastTip() && bar.lastTip()->type == 1; }));
  ASSERT_TRUE(until([&] { return !service_->audioOnlineMembersForMultiProjectorWithSelf(true).empty(); }));

  // 5. Stop and end: one usage report, the stop with the audio, the leave,
  // and the close 2 s later.
  view->stopShareButton->click();
  ASSERT_TRUE(until([&] { return QMMultiProjectorShown(view->dialogView); }));
  EXPECT_EQ(c->window()->height(), 237);
  EXPECT_EQ(view->dialogView->desc->stringValue(), QMBundleText("MULTIPROJECTOR_STOP_PROJECTOR_DESC"));
  shot(c->window(), "sharing bar stop dialog");
  view->dialogView->firstButton->click();
  ASSERT_TRUE(until([&] { return api_->CallsTo(kShare).size() == 2; }));
  {
    const cloudsim::MeetingApiCall stop = api_->CallsTo(kShare)[1];
    EXPECT_EQ(cloudsim::FindParam(stop.params, "type"), "2");
    EXPECT_EQ(cloudsim::FindParam(stop.params, "enableShare"), "true");
    EXPECT_EQ(cloudsim::FindParam(stop.params, "enableCall"), "true");
  }
  ASSERT_TRUE(until([&] { return service_->hasLeft(); }));
  ASSERT_TRUE(monitor_.WaitForCalls(1, milliseconds(kWaitMs)));
  EXPECT_EQ(closes_, 0);
  loop_.advance(milliseconds(1999));
  uikittest::processEvents();
  EXPECT_EQ(closes_, 0);
  loop_.advance(milliseconds(1));
  ASSERT_TRUE(until([&] { return closes_ == 1; }));
  loop_.advance(seconds(5));
  uikittest::processEvents();
  EXPECT_EQ(closes_, 1);
  const auto reports = monitor_.Calls();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].accepted()) << reports[0].problem;
}

}  // namespace
