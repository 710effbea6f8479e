// The meeting control answers against Poco's websocket client: roles, the
// host limit, stored state and the notices each request pushes.
#include "cloudsim/meeting_control.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <string>

#include "cloudsim/meeting_signalling.h"
#include "cloudsim/test_ca.h"
#include "test_util.h"

namespace meeting_control_test {

using cloudsim::MeetingControlFake;
using cloudsim::MeetingControlOptions;
using cloudsim::MeetingSignallingServer;
using Poco::JSON::Object;

constexpr char kPath[] = "/qencloudmeeting/websocket/channelwithauth";

Object::Ptr Json(const std::string& text) {
  return Poco::JSON::Parser().parse(text).extract<Object::Ptr>();
}

struct Link {
  Link(cloudsim::TestCa& ca, MeetingSignallingServer& fake, std::string who)
      : ws(ca.ca_file(), fake.port(), kPath), from(std::move(who)) {}
  // Sends a request and returns its reply's code; notices that come first
  // are kept.
  int Ask(const std::string& type, const std::string& body) {
    const std::string id = "r" + std::to_string(++n);
    ws.SendText(R"({"messageId":"m-)" + id + R"(","requestId":")" + id +
                R"(","topic":"meeting_control","messageType":")" + type +
                R"(","from":{"sessionId":")" + from + R"("},"body":)" + body + "}");
    for (;;) {
      Object::Ptr obj = Json(ws.Receive());
      if (obj->has("requestId") && obj->getValue<std::string>("requestId") == id) {
        reply = obj;
        return obj->getValue<int>("responseCode");
      }
      notices.push_back(obj);
    }
  }
  // The next notice (kept or new) of a type, with its data.
  Object::Ptr Notice(const std::string& type) {
    for (;;) {
      for (auto it = notices.begin(); it != notices.end(); ++it) {
        const Object::Ptr obj = *it;
        const std::string t = obj->has("messageType") ? obj->getValue<std::string>("messageType") : "";
        const bool event = type.rfind("event:", 0) == 0 && obj->has("topic") &&
                           obj->getValue<std::string>("topic") == "meeting_status" &&
                           std::to_string(obj->getObject("data")->getObject("body")->getValue<int>("eventId")) ==
                               type.substr(6);
        if (t == type || event) {
          notices.erase(it);
          return obj->getObject("data");
        }
      }
      notices.push_back(Json(ws.Receive()));
    }
  }
  cloudsim_test::WsLink ws;
  std::string from;
  int n = 0;
  std::vector<Object::Ptr> notices;
  Object::Ptr reply;  // the last answer
};

TEST(MeetingControl, HostOnlyRequestsFromANonHostAreRefused) {
  cloudsim::TestCa ca;
  MeetingSignallingServer fake(&ca);
  MeetingControlOptions o;
  o.hosts = {"H1"};
  MeetingControlFake control(fake, o);
  Link guest(ca, fake, "G1");
  EXPECT_EQ(11u, MeetingControlFake::AnsweredTypes().size());
  const struct {
    const char* type;
    const char* body;
  } kRows[] = {
      {"askmute", R"({"memberUuid":"P1","status":"false"})"},
      {"mute", R"({"memberUuid":"P1","status":"true"})"},
      {"vmute", R"({"memberUuid":"P1","status":"true"})"},
      {"hangup", R"({"memberUuid":"P1","type":"ALL"})"},
      {"appointmentprivilegeupdate", R"({"appointmentPrivilege":{"unAudioMute":1}})"},
      {"appointmentlockupdate", R"({"appointmentLockFlag":true})"},
      {"memberprivilegeupdate", R"({"memberPrivilege":{"share":true},"memberUUID":"P1"})"},
      {"appointmentmasterset", R"({"masterMemberUUID":"G1"})"},
      {"appointmentmasterrecycle", R"({"masterMemberUUID":"H1"})"},
      {"permissioncheck", R"({"operationType":"unAudioMute"})"},
  };
  for (const auto& row : kRows) EXPECT_EQ(MeetingControlFake::kNotHost, guest.Ask(row.type, row.body)) << row.type;
  EXPECT_EQ(std::vector<std::string>{"H1"}, control.Hosts());
  EXPECT_FALSE(control.Locked());
  // Self may mute and leave; asking the host is for anyone.
  EXPECT_EQ(200, guest.Ask("mute", R"({"memberUuid":"G1","status":"true"})"));
  EXPECT_EQ("true", control.MuteState("G1"));
  EXPECT_EQ(200, guest.Ask("permissionapply", R"({"operationType":"unAudioMute"})"));
  Object::Ptr apply = guest.Notice("permissionapplymasternotify");
  EXPECT_EQ("G1", apply->getValue<std::string>("memberUUID"));
  EXPECT_GT(apply->getValue<int64_t>("applyTime"), 0);
  EXPECT_EQ(12u, control.Requests().size());
}

TEST(MeetingControl, AHostChangesStateAndTheNoticesFollow) {
  cloudsim::TestCa ca;
  MeetingSignallingServer fake(&ca);
  MeetingControlOptions o;
  o.hosts = {"H1"};
  o.host_limit = 2;
  MeetingControlFake control(fake, o);
  Link host(ca, fake, "H1");

  EXPECT_EQ(200, host.Ask("mute", R"({"appointmentId":"7","memberUuid":"P1","status":"true"})"));
  Object::Ptr muted = host.Notice("event:3");
  EXPECT_EQ("P1", muted->getObject("body")->getValue<std::string>("memberUUID"));
  EXPECT_EQ(1, muted->getObject("body")->getObject("callState")->getValue<int>("mute"));
  // The camera likewise: stopped, then sending again.
  for (const auto& [status, event, vmute] :
       {std::make_tuple("true", "event:8", 1), std::make_tuple("false", "event:9", 0)}) {
    EXPECT_EQ(200, host.Ask("vmute", std::string(R"({"memberUuid":"P1","status":")") + status + "\"}"));
    Object::Ptr video = host.Notice(event);
    EXPECT_EQ("P1", video->getObject("body")->getValue<std::string>("memberUUID"));
    EXPECT_EQ(vmute, video->getObject("body")->getObject("callState")->getValue<int>("vmute"));
  }

  EXPECT_EQ(200, host.Ask("appointmentprivilegeupdate", R"({"appointmentPrivilege":{"unAudioMute":1}})"));
  EXPECT_EQ(1, host.Notice("appointmentprivilegebroadcast")
                   ->getObject("appointmentPrivilege")
                   ->getValue<int>("unAudioMute"));
  EXPECT_EQ(R"({"unAudioMute":1})", control.PrivilegeJson());

  EXPECT_EQ(200, host.Ask("appointmentlockupdate", R"({"appointmentLockFlag":true})"));
  EXPECT_TRUE(host.Notice("appointmentlocknotify")->getValue<bool>("appointmentLockFlag"));
  EXPECT_TRUE(control.Locked());

  EXPECT_EQ(200, host.Ask("memberprivilegeupdate", R"({"memberPrivilege":{"share":true},"memberUUID":"P1"})"));
  EXPECT_EQ("P1", host.Notice("memberprivilegenotify")->getValue<std::string>("memberUUID"));

  // The limit of two: the second new host is refused 94006.
  EXPECT_EQ(200, host.Ask("appointmentmasterset", R"({"masterMemberUUID":"P1"})"));
  EXPECT_EQ("P1", host.Notice("appointmentmastersetnotify")
                      ->getObject("masterMemberInfo")
                      ->getValue<std::string>("memberUUID"));
  EXPECT_EQ(MeetingControlFake::kHostLimit, host.Ask("appointmentmasterset", R"({"masterMemberUUID":"P2"})"));
  EXPECT_EQ((std::vector<std::string>{"H1", "P1"}), control.Hosts());

  // Revoking the fake's own client confirms to it.
  EXPECT_EQ(200, host.Ask("appointmentmasterrecycle", R"({"masterMemberUUID":"H1"})"));
  host.Notice("appointmentmasterrecyclenotify");
  host.Notice("appointmentmasterrecycleconfirm");
  EXPECT_EQ(std::vector<std::string>{"P1"}, control.Hosts());
  // No longer a host: refused.
  EXPECT_EQ(MeetingControlFake::kNotHost, host.Ask("mute", R"({"memberUuid":"P1","status":"false"})"));
  // Granted meeting-wide, a member's check passes.
  EXPECT_EQ(200, host.Ask("permissioncheck", R"({"operationType":"unAudioMute"})"));
}

// The service's own host change: the role goes and comes back with the
// notices a request pushes, the confirm to the member itself, and the
// requests it may make follow.
TEST(MeetingControl, TheServiceTakesAndGivesTheHostRoleOfItsOwn) {
  cloudsim::TestCa ca;
  MeetingSignallingServer fake(&ca);
  MeetingControlOptions o;
  o.hosts = {"H1"};
  MeetingControlFake control(fake, o);
  Link host(ca, fake, "H1");
  EXPECT_EQ(200, host.Ask("mute", R"({"memberUuid":"P1","status":"true"})"));
  host.Notice("event:3");
  control.SetHost("H1", false);
  EXPECT_EQ("H1", host.Notice("appointmentmasterrecyclenotify")
                      ->getObject("masterMemberInfo")
                      ->getValue<std::string>("memberUUID"));
  host.Notice("appointmentmasterrecycleconfirm");
  EXPECT_TRUE(control.Hosts().empty());
  EXPECT_EQ(MeetingControlFake::kNotHost,
            host.Ask("hangup", R"({"memberUuid":"P1","type":"ALL"})"));
  // Again: nothing changes, nothing is pushed (the next notice is the set's).
  control.SetHost("H1", false);
  control.SetHost("H1", true);
  EXPECT_EQ("H1", host.Notice("appointmentmastersetnotify")
                      ->getObject("masterMemberInfo")
                      ->getValue<std::string>("memberUUID"));
  EXPECT_TRUE(host.Notice("appointmentmastersetconfirm")->has("appointmentPrivilege"));
  EXPECT_TRUE(host.notices.empty());
  EXPECT_EQ(std::vector<std::string>{"H1"}, control.Hosts());
  EXPECT_EQ(200, host.Ask("hangup", R"({"memberUuid":"P1","type":"ALL"})"));
}

TEST(MeetingControl, TheDemoMeetingHasSixMembersThreeHostsAndRoomForOneMore) {
  cloudsim::TestCa ca;
  MeetingSignallingServer fake(&ca);
  auto control = cloudsim::StartDemoMeetingControl(fake, "SELF-1");
  Link self(ca, fake, "SELF-1");
  ASSERT_EQ(200, self.Ask("memberlist", "{}"));
  Poco::JSON::Array::Ptr members =
      self.reply->getObject("data")->getObject("body")->getArray("memberList");
  ASSERT_EQ(6u, members->size());
  EXPECT_EQ("SELF-1", members->getObject(0)->getValue<std::string>("memberUUID"));
  EXPECT_EQ(1, members->getObject(3)->getObject("callState")->getValue<int>("cellphone"));
  // The two other hosts have their cameras on.
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(cloudsim::kDemoCameraMembers[i - 1].uuid,
              members->getObject(i)->getValue<std::string>("memberUUID"));
    EXPECT_EQ(1, members->getObject(i)->getObject("callState")->getValue<int>("hasVideo"));
  }
  ASSERT_EQ(200, self.Ask("meetinginfo", "{}"));
  Object::Ptr info = self.reply->getObject("data");
  EXPECT_EQ("SELF-1", info->getValue<std::string>("masterMemberUUID"));
  EXPECT_EQ(3u, info->getArray("masterMemberInfoList")->size());
  EXPECT_EQ(1001, info->getValue<int>("appointmentId"));
  EXPECT_FALSE(info->has("rtcserverWsUrl"));
  // Its client configuration offers the background effects and lists no
  // model without beauty.
  ASSERT_EQ(200, self.Ask("getclientconfig", "{}"));
  Object::Ptr client = self.reply->getObject("data");
  ASSERT_FALSE(client.isNull());
  EXPECT_TRUE(client->getValue<bool>("backgroundBlurSupported"));
  EXPECT_EQ("", client->getValue<std::string>("beautifierNotSupported"));
  // With the room's media the information names it too.
  auto media = cloudsim::StartDemoMeetingControl(fake, "SELF-1", R"("rtcZone":"demo")");
  ASSERT_EQ(200, self.Ask("meetinginfo", "{}"));
  EXPECT_EQ("demo", self.reply->getObject("data")->getValue<std::string>("rtcZone"));
  EXPECT_EQ(3u, self.reply->getObject("data")->getArray("masterMemberInfoList")->size());
  EXPECT_EQ(3u, control->Hosts().size());
  EXPECT_EQ(200, self.Ask("appointmentmasterset", R"({"masterMemberUUID":"demo-olga"})"));
  EXPECT_EQ(MeetingControlFake::kHostLimit,
            self.Ask("appointmentmasterset", R"({"masterMemberUUID":"demo-otto"})"));
}

}  // namespace meeting_control_test
