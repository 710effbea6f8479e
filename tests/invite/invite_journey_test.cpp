// Inviting into a running meeting, end to end: an internal staff user joins
// on the manual clock against cloudsim's fakes with the directory attached,
// over real sockets, offscreen. The first member list brings the call-room
// window with both offline rooms ticked; one is called. Then the invite pane
// of a test window searches, picks a person, a room and an external contact,
// invites them, asks 2.0 s later for the room that does not ring and shows
// its projector dialog; the information and phone-join popovers open from
// the test window. An external user's pane sends nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloudsim/forms.h"
#include "cloudsim/meeting_directory.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmconferencetest/qmjoinfixture.h"
#include "qmparticipants/qmcallroom.h"
#include "qmparticipants/qminvite.h"
#include "qmparticipants/qminvitepage.h"
#include "qmparticipants/qmmeetinginfo.h"
#include "qmparticipants/qmparticipants.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/controls.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using json = nlohmann::json;
using std::chrono::milliseconds;

// Records as the stand-in does, and hands the call room to the window
// manager, as the program's services do.
class CallRoomServices : public QMRecordingServices {
 public:
  void showCallRoomDialogWithConferenceManager(
      const std::weak_ptr<QMConferenceManagerProtocol>& manager) override {
    QMRecordingServices::showCallRoomDialogWithConferenceManager(manager);
    QMWindowManager::sharedInstance()->showCallRoomDialogWithConferenceManager(manager);
  }
};

class InviteJourney : public qmconferencetest::JoinFixture {
 protected:
  InviteJourney() {
    services_ = std::make_shared<CallRoomServices>();
    QMParticipantsRegister();
    directory_.Attach(*api_, signalling_.get());
  }
  ~InviteJourney() override {
    if (auto* c = windows().callRoomWindowController()) c->window()->close();
  }
  static QMWindowManager& windows() { return *QMWindowManager::sharedInstance(); }

  void join(bool internal) {
    const std::string domain = "127.0.0.1:" + std::to_string(signalling_->port());
    start(internal, [&](QMSDKMeetingConfigInternal& c) { c.setMeetingDomain(domain); });
    ASSERT_TRUE(untilJoined());
    ASSERT_TRUE(runUntil([&] { return service_->meetingChannelConnected(); }));
  }
  bool until(const std::function<bool()>& done) {
    return runUntil([&] {
      uikittest::processEvents();
      return done();
    });
  }
  std::vector<cloudsim::MeetingApiCall> calls(const std::string& path) const {
    return api_->CallsTo(path);
  }
  static std::string param(const cloudsim::MeetingApiCall& c, const std::string& name) {
    return cloudsim::FindParam(c.params, name).value_or("<none>");
  }
  // Types a keyword, waits for its reply and clicks a row.
  void searchAndPick(QMInviteViewController& pane, const std::string& typed, size_t row,
                     bool screenshot = false) {
    const size_t before = calls("/conference/api/findMember").size();
    pane.searchField()->setStringValue(typed);
    pane.doSearch();
    QMSearchResultsViewController& list = *pane.searchResultsViewController();
    ASSERT_TRUE(until([&] {
      return calls("/conference/api/findMember").size() == before + 1 &&
             list.numberOfRowsInTableView() > row;
    }));
    if (screenshot) {
      EXPECT_TRUE(uikittest::drewSomething(uikittest::saveScreenshot(
          pane.view()->window(), uikittest::screenshotName("search results"))));
    }
    list.rowClicked(static_cast<long>(row));
  }

  cloudsim::MeetingDirectory directory_;
};

TEST_F(InviteJourney, AStaffUserCallsTheOfflineRoomsAndInvitesFromTheDirectory) {
  join(true);

  // 1. The first member list has two offline rooms: the call room opens
  //    with both ticked; one is unticked and the other called.
  signalling_->PushEvent(
      22, "",
      json{{"memberList", json::array()}, {"roomList", json::parse(directory_.OfflineRoomsJson())}}
          .dump());
  ASSERT_TRUE(until([&] {
    auto* c = windows().callRoomWindowController();
    return c && c->isWindowLoaded() && c->window()->isVisible();
  }));
  auto* controller = static_cast<QMCallRoomWindowController*>(windows().callRoomWindowController());
  QMCallRoomViewController* rooms = controller->callRoomViewController();
  ASSERT_EQ(rooms->numberOfRowsInTableView(), 2u);
  EXPECT_TRUE(rooms->isAllSelected());
  rooms->roomCheckPressed(1);
  EXPECT_EQ(rooms->selectedArray().size(), 1u);
  EXPECT_TRUE(uikittest::drewSomething(
      uikittest::saveScreenshot(controller->window(), uikittest::screenshotName("call room"))));
  rooms->callButtonPressed();
  ASSERT_TRUE(until([&] { return calls("/conference/api/callMeetingMember").size() == 1; }));
  const auto call = calls("/conference/api/callMeetingMember")[0];
  EXPECT_TRUE(call.accepted()) << call.problem;
  EXPECT_EQ(param(call, "type"), "extension");
  EXPECT_EQ(param(call, "callnumber"), "73101");
  EXPECT_FALSE(controller->window()->isVisible());

  // 2. The invite pane of the test window: a person, a room and an external
  //    contact from the directory, invited together.
  directory_.SetRoomStatus("3001", "share");
  int closed = 0;
  std::vector<int32_t> callStatus;
  QMInviteViewController pane(service_, [&] { ++closed; });
  pane.setCallStatusSink([&](int32_t s) { callStatus.push_back(s); });
  uikit::Window window{uikit::Size{300, 560}};
  window.setContentViewController(&pane);
  window.makeKeyAndOrderFront();
  uikittest::processEvents();
  searchAndPick(pane, " ali ", 0, true);  // Alice Wang
  EXPECT_EQ(param(calls("/conference/api/findMember")[0], "keyword"), "ali");
  searchAndPick(pane, "ali", 2);  // Ali Room 3F
  searchAndPick(pane, "ali", 3);  // Alison Partner
  ASSERT_EQ(pane.invitedArray().size(), 3u);
  uikittest::processEvents();
  EXPECT_TRUE(uikittest::drewSomething(
      uikittest::saveScreenshot(&window, uikittest::screenshotName("invite pane"))));

  pane.comfirmAddButtonPressed();
  EXPECT_EQ(closed, 1);
  ASSERT_TRUE(until([&] { return !callStatus.empty(); }));  // the success has come
  ASSERT_EQ(calls("/conference/api/addMember").size(), 1u);
  const json data = json::parse(param(calls("/conference/api/addMember")[0], "data"));
  EXPECT_EQ(data["roomIds"], "3001");
  EXPECT_EQ(data["memberList"], json::parse(R"([{"empId":"10001"},
                            {"email":"","cellPhone":"13900000001","extensionPhone":""}])"));
  // The busy room joins without ringing, the person online.
  ASSERT_TRUE(until([&] { return service_->clientWithRoomId("3001") != nullptr; }));
  EXPECT_FALSE(service_->clientWithRoomId("3001")->isCalling());

  const size_t dialogs = services_->dialogCount();
  loop_.advance(milliseconds(1999));
  EXPECT_TRUE(calls("/conference/api/getRoomsStatus").empty());
  loop_.advance(milliseconds(1));
  ASSERT_TRUE(until([&] { return calls("/conference/api/getRoomsStatus").size() == 1; }));
  EXPECT_EQ(param(calls("/conference/api/getRoomsStatus")[0], "roomIds"), "3001");
  ASSERT_TRUE(until([&] { return services_->dialogCount() == dialogs + 1; }));
  const std::string title = services_->last("showToastDialogWithTitle").args["title"];
  EXPECT_EQ(title, "Ali Room 3F " + QMParticipantsText("ROOM_PROJECTOR_BUSY"));
  loop_.advance(milliseconds(3000));
  EXPECT_EQ(callStatus, (std::vector<int32_t>{1, -1}));

  // 3. The information and phone-join popovers from the test window's hub.
  QMPopoverViewManager& popovers = *QMPopoverViewManager::sharedInstance();
  auto* hub = new uikit::PushButton("i", window.contentViewController()->view());
  hub->setGeometry(10, 520, 30, 30);
  auto* info = dynamic_cast<QMMeetingInfoViewController*>(popovers.meetingInfoViewController());
  ASSERT_NE(info, nullptr);
  auto appointment = service_->detailAppointment()
                         ? std::make_shared<QMConferenceItemModel>(*service_->detailAppointment())
                         : std::make_shared<QMConferenceItemModel>();
  appointment->appointmentName = "Directory review";
  appointment->starttimeGMT = int64_t{1797570000} * 1000;  // 2026-12-18 05:00 UTC
  appointment->endtimeGMT = *appointment->starttimeGMT + 3600 * 1000;
  appointment->password = "770 011";
  appointment->shareUrl = "https://meeting.nimbo.test/j/770011";
  info->setMeetingInfo(appointment);
  info->setPublisher(service_->publisher());
  info->currentPopover()->showRelativeToRect(uikit::Rect{0, 0, 30, 30}, hub,
                                             uikit::RectEdge::kMinY);
  uikittest::processEvents();
  EXPECT_TRUE(info->currentPopover()->isShown());
  EXPECT_TRUE(uikittest::drewSomething(
      uikittest::saveScreenshot(info->view(), uikittest::screenshotName("meeting info"))));
  info->currentPopover()->close();

  std::optional<json> dialIn;
  service_->meetingApi()->getCallInNumberByLetterWithSuccessBlock(
      [&](const std::optional<json>& list) { dialIn = list.value_or(json()); }, {});
  ASSERT_TRUE(until([&] { return dialIn.has_value(); }));
  auto* phone = dynamic_cast<QMPhoneEnterViewController*>(popovers.phoneEnterViewController());
  ASSERT_NE(phone, nullptr);
  phone->setDailPhoneList(dialIn);
  EXPECT_NE(phone->line(0).find("400-000-0000"), std::string::npos);
  phone->currentPopover()->showRelativeToRect(uikit::Rect{0, 0, 30, 30}, hub,
                                              uikit::RectEdge::kMinY);
  uikittest::processEvents();
  EXPECT_TRUE(uikittest::drewSomething(
      uikittest::saveScreenshot(phone->view(), uikittest::screenshotName("phone join"))));
  phone->currentPopover()->close();

  QMMeetingGuiTexts options;
  options.meetingShareInfo = "Directory review\nhttps://meeting.nimbo.test/j/770011";
  QMInvitePageViewController page(service_, {}, options, nullptr);
  uikit::Window pageWindow{uikit::Size{300, 420}};
  pageWindow.setContentViewController(&page);
  pageWindow.makeKeyAndOrderFront();
  uikittest::processEvents();
  EXPECT_TRUE(uikittest::drewSomething(
      uikittest::saveScreenshot(&pageWindow, uikittest::screenshotName("invite page"))));
  pageWindow.setContentViewController(nullptr);
  window.setContentViewController(nullptr);
  QMPopoverViewManager::resetPopoverManager();
}

TEST_F(InviteJourney, AnExternalUserSeesTheOptionsAndInvitesNothing) {
  join(false);
  int closed = 0;
  QMInviteViewController pane(service_, [&] { ++closed; });
  pane.view();
  pane.inviteMember(QMParticipant(json{{"memberType", 1}, {"empId", "10001"}}));
  pane.comfirmAddButtonPressed();
  EXPECT_EQ(closed, 1);
  loop_.advance(milliseconds(3000));
  loop_.runUntilIdle();
  EXPECT_TRUE(calls("/conference/api/addMember").empty());
  EXPECT_TRUE(calls("/conference/api/getRoomsStatus").empty());

  QMMeetingInfoViewController info(QMMeetingInfoViewController::kClassName, nullptr);
  QMMeetingGuiTexts options;
  options.meetingTopic = "Partner sync";
  options.meetingCode = "123 456";
  info.setMeetingGuiConfig(options);
  EXPECT_EQ(info.meetingNameLabel->stringValue(), "Partner sync");
  EXPECT_EQ(info.passwordTextField->stringValue(), "123 456");
  EXPECT_EQ(info.contentSize(), (uikit::Size{318, 176}));
}

}  // namespace
