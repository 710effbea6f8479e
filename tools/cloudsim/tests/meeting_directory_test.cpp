// The directory behind the meeting API fake: the search, the recent
// contacts, the dial-in numbers, the scripted room states and call codes,
// the joins an invitation pushes, scripts before answers, and the photo
// service's token check.
#include "cloudsim/meeting_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_util.h"

namespace cloudsim {
namespace {

MeetingApiCall Call(const std::string& path, Params params) {
  MeetingApiCall c;
  c.request.method = "POST";
  c.request.path = path;
  c.params = std::move(params);
  return c;
}

nlohmann::json ContentOf(const std::optional<MeetingApiReply>& reply) {
  if (!reply) return nullptr;
  return nlohmann::json::parse(reply->json);
}

std::vector<std::string> Names(const nlohmann::json& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(r["displayName"].get<std::string>());
  return out;
}

TEST(MeetingDirectory, FindsStaffRoomsAndContactsByAnyPartOfTheirNames) {
  MeetingDirectory d;
  EXPECT_EQ(Names(ContentOf(d.Answer(Call("/conference/api/findMember", {{"keyword", "ali"}})))),
            (std::vector<std::string>{"Alice Wang", "Alibek Chen", "Ali Room 3F", "Alison Partner"}));
  EXPECT_TRUE(ContentOf(d.Answer(Call("/conference/api/findMember", {{"keyword", ""}}))).empty());
  EXPECT_EQ(Names(ContentOf(d.Answer(Call("/conference/api/findMember", {{"keyword", "WANG X"}})))),
            (std::vector<std::string>{"王小明"}));
  const auto room = ContentOf(d.Answer(Call("/conference/api/findMember", {{"keyword", "Harbour"}})));
  ASSERT_EQ(room.size(), 1u);
  EXPECT_EQ(room[0]["memberType"], 2);
  EXPECT_EQ(room[0]["roomId"], "3101");
  EXPECT_EQ(room[0]["city"], "Shenzhen");
  EXPECT_EQ(Names(ContentOf(d.Answer(Call("/conference/api/v2/meetingContact", {})))),
            (std::vector<std::string>{"Alice Wang", "Harbour Room"}));
  const auto dial = d.Answer(Call("/conference/api/v2/getCallInNumberByLetter", {}));
  ASSERT_TRUE(dial);
  EXPECT_EQ(dial->member, "data");
  EXPECT_EQ(ContentOf(dial).size(), 3u);
  EXPECT_EQ(ContentOf(dial)[0]["countryEn"], "China");
  EXPECT_FALSE(d.Answer(Call("/conference/api/getMeetingInfo", {})));
}

TEST(MeetingDirectory, RoomStatesAndCallCodesAsScripted) {
  MeetingDirectory d;
  d.SetRoomStatus("3002", "share");
  EXPECT_EQ(ContentOf(d.Answer(
                Call("/conference/api/getRoomsStatus", {{"roomIds", "3001,3002,3101"}}))),
            nlohmann::json::parse(R"([{"roomId":"3001","status":"inothermeeting"},
                {"roomId":"3002","status":"share"},{"roomId":"3101","status":"idle"}])"));
  for (const char* code : {"-16", "-17", "-20", "-22", "-25", "-26"}) {
    d.SetCallCode("73101", code);
    const auto r = d.Answer(Call("/conference/api/callMeetingMember", {{"callnumber", "73101"}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, MeetingApiReply::Kind::kErrorCode);
    EXPECT_EQ(r->code, code);
  }
  const auto ok = d.Answer(Call("/conference/api/callMeetingMember", {{"callnumber", "73102"}}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind, MeetingApiReply::Kind::kSuccess);
  EXPECT_EQ(d.Answer(Call("/conference/api/robRoom", {}))->kind, MeetingApiReply::Kind::kSuccess);
}

TEST(MeetingDirectory, InvitedRoomsRingAndPeopleJoinOnTheSignalling) {
  TestCa ca;
  MeetingSignallingServer signalling(&ca);
  MeetingApiFake api(ca);
  MeetingDirectory d;
  d.Attach(api, &signalling);
  cloudsim_test::WsLink link(ca.ca_file(), signalling.port(),
                             "/qencloudmeeting/websocket/channelwithauth");
  ASSERT_TRUE(signalling.WaitForOpenLinks(1, std::chrono::milliseconds(10000)));
  const std::string data =
      "{\n \"appointmentId\": \"1\",\n \"roomIds\": \"3001,3002,9999\",\n"
      " \"memberList\": [{\"empId\": \"10002\"}, {\"empId\": \"nobody\"}, 5]\n}";
  ASSERT_TRUE(d.Answer(Call("/conference/api/addMember", {{"data", data}})));
  std::vector<std::string> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(link.Receive());
  const auto added = nlohmann::json::parse(frames[0])["data"]["body"];
  EXPECT_EQ(added["eventId"], 20);
  ASSERT_EQ(added["roomList"].size(), 2u);  // 3001 is busy elsewhere and does not ring
  EXPECT_EQ(added["roomList"][0]["memberUUID"], "room-3001");
  EXPECT_EQ(added["roomList"][0]["callState"]["ringing"], 0);
  EXPECT_EQ(added["roomList"][1]["memberUUID"], "room-3002");
  EXPECT_EQ(added["roomList"][1]["callState"]["ringing"], 1);
  ASSERT_EQ(added["memberList"].size(), 1u);
  EXPECT_EQ(added["memberList"][0]["callState"]["online"], 1);
  EXPECT_EQ(nlohmann::json::parse(frames[1])["data"]["body"]["eventId"], 0);
  EXPECT_EQ(nlohmann::json::parse(frames[2])["data"]["body"]["eventId"], 1);
  // Bad data: success and nobody joins.
  EXPECT_TRUE(d.Answer(Call("/conference/api/addMember", {{"data", "[not json"}})));
}

TEST(MeetingDirectory, AMuteOrHangUpPushesTheMembersNewStateOnTheSignalling) {
  TestCa ca;
  MeetingSignallingServer signalling(&ca);
  MeetingApiFake api(ca);
  MeetingDirectory d;
  d.Attach(api, &signalling);
  cloudsim_test::WsLink link(ca.ca_file(), signalling.port(),
                             "/qencloudmeeting/websocket/channelwithauth");
  ASSERT_TRUE(signalling.WaitForOpenLinks(1, std::chrono::milliseconds(10000)));
  const struct {
    const char* path;
    Params params;
    int event;  // -1: refused, nothing pushed
    nlohmann::json state;
  } kRows[] = {
      {"/conference/api/muteMeetingMember",
       {{"appointment_id", "1"},
        {"member_uuid", "staff-10002"},
        {"member_id", "7"},
        {"status", "true"},
        {"type", ""}},
       3,
       {{"online", 1}, {"mute", 1}}},
      {"/conference/api/muteMeetingMember",
       {{"appointment_id", "1"}, {"member_uuid", "staff-10002"}, {"status", "false"}},
       4,
       {{"online", 1}, {"mute", 0}}},
      {"/conference/api/hangUpMeetingMember",
       {{"appointment_id", "1"}, {"member_uuid", "room-3001"}, {"type", "ALL"}},
       2,
       {{"online", 0}}},
      {"/conference/api/muteMeetingMember",
       {{"member_uuid", "staff-10002"}, {"status", "maybe"}},
       -1,
       {}},
      {"/conference/api/hangUpMeetingMember", {{"member_uuid", ""}}, -1, {}},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(std::string(r.path) + " " + std::to_string(r.event));
    const std::optional<MeetingApiReply> reply = d.Answer(Call(r.path, r.params));
    ASSERT_TRUE(reply);
    if (r.event < 0) {
      EXPECT_EQ(reply->kind, MeetingApiReply::Kind::kErrorCode);
      EXPECT_EQ(reply->code, "400");
      continue;
    }
    EXPECT_EQ(reply->kind, MeetingApiReply::Kind::kSuccess);
    const auto body = nlohmann::json::parse(link.Receive())["data"]["body"];
    EXPECT_EQ(body["eventId"], r.event);
    EXPECT_EQ(body["memberUUID"], FindParam(r.params, "member_uuid").value());
    EXPECT_EQ(body["callState"], r.state);
  }
  // The refused ones pushed nothing: the next frame is the next push.
  signalling.PushEvent(1, "staff-10002");
  EXPECT_EQ(nlohmann::json::parse(link.Receive())["data"]["body"]["eventId"], 1);
}

TEST(MeetingDirectory, PhotosNeedTheDirectorysToken) {
  TestCa ca;
  MeetingApiFake api(ca);
  MeetingDirectory d;
  d.Attach(api, nullptr);
  cloudsim_test::TlsProbeOptions o;
  o.ca_file = ca.ca_file();
  o.check_ip = "127.0.0.1";
  auto get = [&](const std::string& target) {
    std::string reply;
    cloudsim_test::TlsProbe(api.port(), o,
                            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                            &reply);
    return reply.substr(0, reply.find("\r\n"));
  };
  EXPECT_EQ(get("/qenwork_tfs/photo/10001.360x360.jpg?accessToken=demo-access-token"),
            "HTTP/1.1 200 OK");
  EXPECT_EQ(get("/qenwork_tfs/photo/10001.360x360.jpg?accessToken=wrong"), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(get("/qenwork_tfs/photo/10001.360x360.jpg"), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(get("/qenwork_tfs/photo/42.360x360.jpg?accessToken=demo-access-token"),
            "HTTP/1.1 404 Not Found");
  EXPECT_EQ(d.PhotoRequests().size(), 4u);
  const std::string bmp = MeetingDirectory::PhotoBytes("10001");
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(bmp.size(), 54u + 36 * 36 * 3);
}

TEST(MeetingDirectory, GoneBeforeItsServerItServesNothingMore) {
  // As a fixture whose directory goes before the servers of its base.
  TestCa ca;
  MeetingApiFake api(ca);
  {
    MeetingDirectory d;
    d.Attach(api, nullptr);
  }
  cloudsim_test::TlsProbeOptions o;
  o.ca_file = ca.ca_file();
  o.check_ip = "127.0.0.1";
  std::string reply;
  cloudsim_test::TlsProbe(api.port(), o,
                          "GET /qenwork_tfs/photo/10001.360x360.jpg?accessToken=demo-access-token "
                          "HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                          &reply);
  EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "HTTP/1.1 404 Not Found");
}

}  // namespace
}  // namespace cloudsim
