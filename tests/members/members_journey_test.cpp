// The member pane in an external user's meeting on cloudsim, over real
// sockets and offscreen: six members pushed by the signalling fake, the
// list's order, a host muting a speaking member, a meeting-wide permission,
// making hosts up to the limit, and a host-only request refused once the
// user is no host. An internal user's mute and hang-up go over the HTTP
// meeting API.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cloudsim/forms.h"
#include "cloudsim/meeting_control.h"
#include "cloudsim/meeting_directory.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconferencetest/qmjoinfixture.h"
#include "qmparticipants/qmcallstaffviewcontroller.h"
#include "qmparticipants/qmhostcontrolviewcontroller.h"
#include "qmparticipants/qmmembercellview.h"
#include "qmparticipants/qmmembercontrolviewcontroller.h"
#include "qmparticipants/qmmemberlistviewcontroller.h"
#include "qmparticipants/qmmembertableview.h"
#include "qmparticipants/qmparticipantspopovers.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "registrydoubles/registry_host.h"
#include "uikit/popover.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using nlohmann::json;
using registrydoubles::member;

class MembersJourney : public qmconferencetest::JoinFixture {
 protected:
  MembersJourney() {
    json info = meetingInfo();
    info["masterEnableFlag"] = 1;
    info["masterOnlineFlag"] = 1;
    info["masterMemberUUID"] = kMember;
    info["appointmentPrivilege"] = json::object({{"unAudioMute", false}});
    info["masterMemberInfoList"] =
        json::array({{{"memberUUID", kMember}}, {{"memberUUID", "H1"}}, {{"memberUUID", "H2"}}});
    signalling_->SetReply("meetinginfo", info.dump());
    cloudsim::MeetingControlOptions o;
    o.hosts = {kMember, "H1", "H2"};
    o.host_limit = 4;
    control_ = std::make_unique<cloudsim::MeetingControlFake>(*signalling_, o);
    QMRegisterParticipantsPopovers();
  }
  ~MembersJourney() override {
    list_.reset();
    QMPopoverViewManager::resetPopoverManager();
    control_.reset();
  }

  // An internal user in the meeting, its channel found on the meeting
  // domain, with the member list in a window of its own.
  void joinInternallyWithTheList(cloudsim::MeetingDirectory& directory) {
    directory.Attach(*api_, signalling_.get());
    const std::string domain = "127.0.0.1:" + std::to_string(signalling_->port());
    start(true, [&](QMSDKMeetingConfigInternal& c) { c.setMeetingDomain(domain); });
    ASSERT_TRUE(untilJoined());
    ASSERT_TRUE(until([&] { return service_->meetingChannelConnected(); }));
    showTheList();
  }
  void showTheList() {
    window_ = std::make_unique<uikit::Window>(uikit::Size{300, 560});
    list_ = std::make_unique<QMMemberListViewController>(service_, [] {}, nullptr, [](int64_t) {});
    window_->setContentViewController(list_.get());
    window_->makeKeyAndOrderFront();
  }

  // Qt's events run between the main queue's steps.
  bool until(const std::function<bool()>& done) {
    return runUntil([&] {
      uikittest::processEvents();
      return done();
    });
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    QMMemberTableView* t = list_->onlineTableView();
    for (int i = 0; i < t->numberOfRows(); ++i) out.push_back(t->rowView(i)->client()->uuid);
    return out;
  }
  int rowOf(const std::string& uuid) const {
    const auto r = rows();
    for (size_t i = 0; i < r.size(); ++i)
      if (r[i] == uuid) return static_cast<int>(i);
    return -1;
  }
  void shot(QWidget* widget, const std::string& name) {
    uikittest::processEvents();
    const std::string path = uikittest::saveScreenshot(widget, uikittest::screenshotName(name));
    EXPECT_TRUE(uikittest::drewSomething(path)) << name;
    // Nothing shown is cut at the kit's default font.
    const std::vector<std::string> cut = uikittest::cutTexts(widget);
    EXPECT_TRUE(cut.empty()) << name << ": " << cut.front();
  }
  // The dialog of that title was asked for.
  bool dialogTitled(const std::string& title) const {
    for (const auto& c : services_->calls())
      if (c.name == "showToastDialogWithTitle" && c.args.value("title", "") == title) return true;
    return false;
  }
  void pressLastDialog() {
    ASSERT_GT(services_->dialogCount(), 0u);
    ASSERT_TRUE(services_->pressDialogButton(services_->dialogCount() - 1, QMRecordingServices::kFirstButton));
  }

  std::unique_ptr<cloudsim::MeetingControlFake> control_;
  std::unique_ptr<uikit::Window> window_;
  std::unique_ptr<QMMemberListViewController> list_;
};

TEST_F(MembersJourney, AHostRunsTheMemberPaneAgainstTheSignallingFake) {
  start(false);
  ASSERT_TRUE(untilJoined());
  ASSERT_TRUE(until([&] { return service_->meetingChannelConnected(); }));
  ASSERT_TRUE(service_->isMaster());

  window_ = std::make_unique<uikit::Window>(uikit::Size{300, 560});
  window_->setTitle("Members");
  list_ = std::make_unique<QMMemberListViewController>(service_, [] {}, nullptr, [](int64_t) {});
  window_->setContentViewController(list_.get());
  window_->makeKeyAndOrderFront();

  // Six members: self, two hosts, a phone member and two others.
  const json list = {{"memberList",
                      json::array({member(kMember, 1, 1, {{"displayName", "Me"}}),
                                   member("H1", 1, 1, {{"displayName", "Hana"}}),
                                   member("H2", 1, 1, {{"displayName", "Hugo"}}),
                                   member("PH", 1, 1,
                                          {{"displayName", "Phone Pat"},
                                           {"cellPhone", "13800000000"},
                                           {"callState", {{"cellphone", 1}}}}),
                                   member("O1", 1, 1, {{"displayName", "Olga"}, {"callState", {{"mute", 2}}}}),
                                   member("O2", 1, 1, {{"displayName", "Otto"}})})},
                     {"roomList", json::array()}};
  signalling_->PushEvent(22, "", list.dump());
  ASSERT_TRUE(until([&] { return rows().size() == 6; })) << rows().size();
  EXPECT_EQ(rows(), (std::vector<std::string>{kMember, "H1", "H2", "O1", "O2", "PH"}));
  shot(list_->view(), "member list");

  // Mute a speaking member: the fake gets "mute" and pushes the state.
  ASSERT_EQ(list_->onlineTableView()->rowView(rowOf("O1"))->microphoneImageView()->imageName(), "speakGif");
  list_->microButtonPressed(rowOf("O1"));
  ASSERT_TRUE(signalling_->WaitForMessages("mute", 1, std::chrono::milliseconds(kWaitMs)));
  // The fake files the state after it has recorded the request.
  ASSERT_TRUE(until([&] { return control_->MuteState("O1") == "true"; })) << control_->MuteState("O1");
  ASSERT_TRUE(until([&] {
    QMMemberCellView* row = list_->onlineTableView()->rowView(rowOf("O1"));
    return row && row->microphoneImageView()->imageName() == "conf_member_mic_mute";
  }));

  // The meeting-wide unmute permission: the body, the broadcast, and the
  // popover shows it when opened again.
  auto* host = dynamic_cast<QMMeetingHostControlViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingHostControlViewController());
  ASSERT_NE(host, nullptr);
  host->setConferenceManager(service_);
  host->currentPopover()->showRelativeToRect(uikit::Rect{0, 0, 40, 30}, list_->view(), uikit::RectEdge::kMinY);
  host->allowMuteButtonPressed();
  ASSERT_TRUE(signalling_->WaitForMessages("appointmentprivilegeupdate", 1, std::chrono::milliseconds(kWaitMs)));
  EXPECT_EQ(signalling_->Messages("appointmentprivilegeupdate")[0].body_json,
            R"({"appointmentPrivilege":{"unAudioMute":1}})");
  ASSERT_TRUE(until([&] { return service_->meetingPrivilege() && service_->meetingPrivilege()->unAudioMute; }));
  host->currentPopover()->close();
  host->setConferenceManager(service_);
  EXPECT_EQ(QMButtonImageName(host->checkButton(QMMeetingHostControlViewController::kUnmute)), "conf_check_on");
  shot(host->view(), "host controls");

  // Make hosts until the limit's "94006" shows its dialog.
  auto* controls = dynamic_cast<QMMeetingMemberControlViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingMemberControlViewController());
  ASSERT_NE(controls, nullptr);
  list_->itemMoreButtonPressed(rowOf("O1"));
  ASSERT_TRUE(until([&] { return controls->shownCase() == 6; }));
  shot(controls->view(), "member controls");
  controls->transferToHostButtonPressed();
  pressLastDialog();
  ASSERT_TRUE(until([&] { return rowOf("O1") == 3 && list_->masters().size() == 3; })) << rows().size();
  controls->currentPopover()->close();
  list_->itemMoreButtonPressed(rowOf("O2"));
  ASSERT_TRUE(until([&] { return controls->client() && controls->client()->uuid == "O2"; }));
  controls->transferToHostButtonPressed();
  pressLastDialog();
  ASSERT_TRUE(until([&] { return dialogTitled(QMParticipantsText("MEETING_MASTER_REACH_MAX_MEMBER")); }));
  EXPECT_EQ(control_->Requests("appointmentmasterset").back().code, cloudsim::MeetingControlFake::kHostLimit);
  controls->currentPopover()->close();

  // A permission request reaches the request tab.
  signalling_->PushRequest("permissionapplymasternotify",
                           json{{"memberUUID", "O2"}, {"operationType", "unAudioMute"}, {"applyTime", 1766048700000}}
                               .dump());
  ASSERT_TRUE(until([&] { return list_->requestParticipants().size() == 1; }));
  list_->requestMemberButtonPressed();
  ASSERT_TRUE(until([&] { return rows() == std::vector<std::string>{"O2"}; }));
  shot(list_->view(), "member list requests");
  list_->allMemberButtonPressed();

  auto* tips = dynamic_cast<QMMeetingHostChangeTipsViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingHostChangeTipsViewController());
  ASSERT_NE(tips, nullptr);
  shot(tips->view(), "host change tips");
  auto* staff = dynamic_cast<QMCallStaffViewController*>(
      QMPopoverViewManager::sharedInstance()->callStaffViewController());
  ASSERT_NE(staff, nullptr);
  staff->setClient(service_->clientWithUUID(std::string("O2")));
  shot(staff->view(), "call staff");

  // No host any more: the fake refuses a host-only request.
  service_->meetingApi()->appointmentMasterCycle(service_->publisher()->participant.get(), {}, {});
  ASSERT_TRUE(until([&] { return !service_->isMaster(); }));
  std::atomic<bool> refused{false};
  std::string code;
  std::mutex mu;
  service_->meetingApi()->appointmentLockUpdate(
      true, {}, [&](const std::optional<std::string>& c, const std::optional<std::string>&) {
        std::lock_guard<std::mutex> g(mu);
        code = c.value_or("");
        refused = true;
      });
  ASSERT_TRUE(until([&] { return refused.load(); }));
  std::lock_guard<std::mutex> g(mu);
  EXPECT_EQ(code, "94001");
  EXPECT_FALSE(control_->Locked());
}

TEST_F(MembersJourney, AnInternalUserMutesAndHangsUpMembersOverTheHttpApi) {
  cloudsim::MeetingDirectory directory;
  ASSERT_NO_FATAL_FAILURE(joinInternallyWithTheList(directory));
  const json list = {
      {"memberList",
       json::array({member(kMember, 1, 1, {{"displayName", "Me"}}),
                    member("O1", 1, 1, {{"displayName", "Olga"}, {"callState", {{"mute", 2}}}}),
                    member("O2", 1, 1, {{"displayName", "Otto"}})})},
      {"roomList", json::array()}};
  signalling_->PushEvent(22, "", list.dump());
  ASSERT_TRUE(until([&] { return rows().size() == 3; })) << rows().size();

  // The mute goes to the HTTP API; the state the fake pushes mutes the row.
  list_->microButtonPressed(rowOf("O1"));
  ASSERT_TRUE(api_->WaitForCalls("/conference/api/muteMeetingMember", 1,
                                 std::chrono::milliseconds(kWaitMs)));
  const cloudsim::MeetingApiCall mute = api_->CallsTo("/conference/api/muteMeetingMember")[0];
  EXPECT_TRUE(mute.accepted()) << mute.problem;
  EXPECT_EQ(cloudsim::FindParam(mute.params, "member_uuid").value_or(""), "O1");
  EXPECT_EQ(cloudsim::FindParam(mute.params, "status").value_or(""), "true");
  ASSERT_TRUE(until([&] {
    QMMemberCellView* row = list_->onlineTableView()->rowView(rowOf("O1"));
    return row && row->microphoneImageView()->imageName() == "conf_member_mic_mute";
  }));
  EXPECT_TRUE(signalling_->Messages("mute").empty());

  // Hung up after the dialog: the fake ends the member's call, and the
  // internal meeting lists it offline.
  list_->hangupButtonPressed(rowOf("O2"));
  pressLastDialog();
  ASSERT_TRUE(api_->WaitForCalls("/conference/api/hangUpMeetingMember", 1,
                                 std::chrono::milliseconds(kWaitMs)));
  EXPECT_EQ(cloudsim::FindParam(api_->CallsTo("/conference/api/hangUpMeetingMember")[0].params,
                                "member_uuid")
                .value_or(""),
            "O2");
  ASSERT_TRUE(until([&] { return rowOf("O2") < 0 && list_->offlineParticipants().size() == 1; }));
  EXPECT_EQ(list_->offlineParticipants()[0]->uuid, "O2");
  EXPECT_TRUE(signalling_->Messages("hangup").empty());
}

TEST_F(MembersJourney, AnInternalUsersCallAllRingsTheAbsentMembersAndNeverTheUser) {
  cloudsim::MeetingDirectory directory;
  ASSERT_NO_FATAL_FAILURE(joinInternallyWithTheList(directory));
  window_->setTitle("Members");

  // The meeting's roster: the user's own record, which the list does not
  // mark online, a second record of the user's employee id, two members who
  // have not come and one who has.
  const json list = {
      {"memberList",
       json::array({member(kMember, 1, 0,
                           {{"displayName", "Me"}, {"empId", "1024"}, {"extensionPhone", "8000"}}),
                    member("ME2", 1, 0,
                           {{"displayName", "Me"}, {"empId", "1024"}, {"cellPhone", "13800000001"}}),
                    member("A1", 1, 0,
                           {{"displayName", "Ann"}, {"empId", "2001"}, {"extensionPhone", "8001"}}),
                    member("A2", 1, 0,
                           {{"displayName", "Abe"}, {"empId", "2002"}, {"cellPhone", "13800000002"}}),
                    member("O1", 1, 1, {{"displayName", "Olga"}, {"extensionPhone", "8003"}})})},
      {"roomList", json::array()}};
  signalling_->PushEvent(22, "", list.dump());
  const auto offline = [&] {
    std::vector<std::string> out;
    for (const auto& f : list_->offlineParticipants()) out.push_back(f->uuid);
    return out;
  };
  ASSERT_TRUE(until([&] { return offline().size() == 2 && rows().size() == 2; }))
      << offline().size() << " " << rows().size();
  EXPECT_EQ(offline(), (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{kMember, "O1"}));
  // The user's own row is a row of someone in the meeting: its microphone,
  // no call buttons, "(me)" under the name.
  QMMemberCellView* own = list_->onlineTableView()->rowView(0);
  EXPECT_TRUE(own->microphoneView()->isVisibleTo(own));
  EXPECT_FALSE(own->callBackView()->isVisibleTo(own));
  EXPECT_FALSE(own->callStaffBackView()->isVisibleTo(own));
  EXPECT_FALSE(own->name()->geometry().intersects(own->desc()->geometry()));
  shot(window_->window(), "member list internal");

  // Call all rings the two absent members; a row's call after it shows
  // that nothing else went out before.
  list_->callAllButtonPressed();
  pressLastDialog();
  list_->callStaffButtonPressed(1);
  const std::string path = "/conference/api/callMeetingMember";
  ASSERT_TRUE(api_->WaitForCalls(path, 3, std::chrono::milliseconds(kWaitMs)));
  std::multiset<std::string> called;
  for (const cloudsim::MeetingApiCall& c : api_->CallsTo(path)) {
    EXPECT_TRUE(c.accepted()) << c.problem;
    called.insert(cloudsim::FindParam(c.params, "member_uuid").value_or("") + " " +
                  cloudsim::FindParam(c.params, "callnumber").value_or(""));
  }
  EXPECT_EQ(called, (std::multiset<std::string>{"A1 8001", "A2 13800000002", "A2 13800000002"}));
}

TEST_F(MembersJourney, ARemovalAskedTwiceIsConfirmedOnceAndSendsOneHangup) {
  start(false);
  ASSERT_TRUE(untilJoined());
  ASSERT_TRUE(until([&] { return service_->meetingChannelConnected(); }));
  showTheList();
  const json list = {{"memberList", json::array({member(kMember, 1, 1, {{"displayName", "Me"}}),
                                                 member("B1", 1, 1, {{"displayName", "Bob Berg"}}),
                                                 member("O2", 1, 1, {{"displayName", "Otto"}})})},
                     {"roomList", json::array()}};
  signalling_->PushEvent(22, "", list.dump());
  ASSERT_TRUE(until([&] { return rows().size() == 3; })) << rows().size();
  auto* controls = dynamic_cast<QMMeetingMemberControlViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingMemberControlViewController());
  ASSERT_NE(controls, nullptr);
  const auto hangups = [&] {
    std::vector<std::string> out;
    for (const auto& m : signalling_->Messages("hangup"))
      out.push_back(json::parse(m.body_json).value("memberUuid", ""));
    return out;
  };

  // The row's hang-up, then the row's more menu and its hang-up, then the
  // row's again, all while the first confirmation is up: one confirmation.
  const size_t before = services_->dialogCount();
  list_->hangupButtonPressed(rowOf("B1"));
  ASSERT_EQ(services_->dialogCount(), before + 1);
  list_->itemMoreButtonPressed(rowOf("B1"));
  ASSERT_TRUE(until([&] { return controls->client() && controls->client()->uuid == "B1"; }));
  controls->hangUpButton();
  list_->hangupButtonPressed(rowOf("B1"));
  EXPECT_EQ(services_->dialogCount(), before + 1);
  // Another member's removal has a confirmation of its own; cancelled, it
  // can be asked again.
  list_->hangupButtonPressed(rowOf("O2"));
  ASSERT_EQ(services_->dialogCount(), before + 2);
  ASSERT_TRUE(services_->pressDialogButton(before + 1, QMRecordingServices::kSecondButton));
  list_->hangupButtonPressed(rowOf("O2"));
  ASSERT_EQ(services_->dialogCount(), before + 3);

  // Bob's confirmation sends one hang-up; Otto's, sent after it on the same
  // channel, shows that no second one for Bob went out in between.
  ASSERT_TRUE(services_->pressDialogButton(before, QMRecordingServices::kFirstButton));
  ASSERT_TRUE(until([&] { return rowOf("B1") < 0; }));
  ASSERT_TRUE(services_->pressDialogButton(before + 2, QMRecordingServices::kFirstButton));
  ASSERT_TRUE(signalling_->WaitForMessages("hangup", 2, std::chrono::milliseconds(kWaitMs)));
  EXPECT_EQ(hangups(), (std::vector<std::string>{"B1", "O2"}));
}

}  // namespace
