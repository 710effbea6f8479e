// The projection meeting of the multi-projector demo: its room channel
// announces the rooms after a staff client's registration (and only then
// lets the room-status check answer), and its notices come on request
// through the control routes.
#include "cloudsim/multi_projector_demo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "cloudsim/meeting_directory.h"
#include "test_util.h"

namespace cloudsim {
namespace {

using MpdJson = nlohmann::json;

// A staff client's registration: a bare frame.
std::string MpdRegister(int event_id) {
  return R"({"body":{"appointmentId":"880021","memberUUID":"m-1","eventId":)" + std::to_string(event_id) +
         R"(,"outerMember":0}})";
}

MeetingApiCall MpdStatusCall() {
  MeetingApiCall c;
  c.request.method = "POST";
  c.request.path = "/conference/api/v2/getStartMultiScreenRoomStatus";
  return c;
}

TEST(MultiProjectorDemo, ARegistrationAnnouncesTheRoomsOfWhichOneIsBusy) {
  TestCa ca;
  MultiProjectorDemo demo(ca, MultiProjectorDemo::Role::kSender);
  cloudsim_test::WsLink link(ca.ca_file(), demo.signalling().port(),
                             "/qencloudmeeting/websocket/channelwithauth");
  ASSERT_TRUE(demo.signalling().WaitForOpenLinks(1, std::chrono::milliseconds(10000)));

  // A keepalive announces nothing; the registration does.
  EXPECT_EQ(demo.Notices(), "room_channel=0\nmedia_create=0\nmedia_subscribe=0\nmedia_hangup=0\nroom_status=0\n");
  link.SendText(MpdRegister(10000));
  link.SendText(MpdRegister(10001));
  const MpdJson event = MpdJson::parse(link.Receive());
  const MpdJson body = event["data"]["body"];
  EXPECT_EQ(body.value("eventId", 0), 20);
  std::set<std::string> rooms;
  for (const MpdJson& r : body["roomList"]) rooms.insert(r.value("memberUUID", ""));
  EXPECT_EQ(rooms, (std::set<std::string>{"room-3002", "room-3101"}));

  EXPECT_EQ(demo.Notices(), "room_channel=1\nmedia_create=0\nmedia_subscribe=0\nmedia_hangup=0\nroom_status=0\n");
  // Released by the announcement: the busy room and its status.
  const auto status = demo.multiScreen().Answer(MpdStatusCall());
  ASSERT_TRUE(status);
  const MpdJson list = MpdJson::parse(status->json);
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].value("memberUUID", ""), "room-3002");
  EXPECT_EQ(list[0].value("status", ""), MultiProjectorDemo::kBusyStatus);
}

struct ControlCase {
  const char* target;
  int status;
  const char* pushed;  // the media message or signalling event it pushes; "" none
};

TEST(MultiProjectorDemo, ControlRoutesHangUpWithTheThreeCausesAndMoveAMemberInAndOut) {
  TestCa ca;
  MultiProjectorDemo demo(ca, MultiProjectorDemo::Role::kReceiver);
  HttpServer server;
  demo.AddControlRoutes(server);
  cloudsim_test::WsLink link(ca.ca_file(), demo.signalling().port(),
                             "/qencloudmeeting/websocket/channelwithauth");
  ASSERT_TRUE(demo.signalling().WaitForOpenLinks(1, std::chrono::milliseconds(10000)));
  auto post = [&](const std::string& target) {
    cloudsim_test::RawClient c(server.port());
    EXPECT_TRUE(c.Send("POST " + target + " HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n"));
    return c.ReadResponse();
  };
  const ControlCase kCases[] = {
      {"/control/multi-projector/hangup?cause=200", 200, "\"causeCode\":200"},
      {"/control/multi-projector/hangup?cause=606", 200, "\"causeCode\":606"},
      {"/control/multi-projector/hangup?cause=10001", 200, "\"causeCode\":10001"},
      {"/control/multi-projector/hangup?cause=7", 400, ""},
      {"/control/multi-projector/hangup", 400, ""},
  };
  for (const ControlCase& c : kCases) {
    const size_t before = demo.mediaProtocol().Exchanges().size();
    const std::string reply = post(c.target);
    EXPECT_NE(reply.find("HTTP/1.1 " + std::to_string(c.status)), std::string::npos) << c.target << reply;
    const auto exchanges = demo.mediaProtocol().Exchanges();
    if (*c.pushed == '\0') {
      EXPECT_EQ(exchanges.size(), before) << c.target;
      continue;
    }
    ASSERT_EQ(exchanges.size(), before + 1) << c.target;
    EXPECT_EQ(exchanges.back().message_type, "hangup");
    EXPECT_NE(exchanges.back().text.find(c.pushed), std::string::npos) << exchanges.back().text;
  }

  // The member joins (event 20 naming it, then online) and leaves (offline).
  EXPECT_NE(post("/control/multi-projector/member-join").find("HTTP/1.1 200"), std::string::npos);
  const MpdJson joined = MpdJson::parse(link.Receive())["data"]["body"];
  EXPECT_EQ(joined.value("eventId", 0), 20);
  ASSERT_EQ(joined["memberList"].size(), 1u);
  const std::string uuid = joined["memberList"][0].value("memberUUID", "");
  EXPECT_EQ(uuid.rfind("staff-", 0), 0u) << uuid;
  const MpdJson online = MpdJson::parse(link.Receive())["data"]["body"];
  EXPECT_EQ(online.value("eventId", 0), 1);
  EXPECT_EQ(online.value("memberUUID", ""), uuid);
  EXPECT_NE(post("/control/multi-projector/member-leave").find("HTTP/1.1 200"), std::string::npos);
  const MpdJson left = MpdJson::parse(link.Receive())["data"]["body"];
  EXPECT_EQ(left.value("eventId", 0), 2);
  EXPECT_EQ(left.value("memberUUID", ""), uuid);
}

}  // namespace
}  // namespace cloudsim
