// The projection behind the meeting API fake: invitations with scripted busy
// rooms, the search, take-overs, shares and stops, and the audio meeting.
#include "cloudsim/multi_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "test_util.h"

namespace cloudsim {
namespace {

MeetingApiCall MsCall(const std::string& path, Params params) {
  MeetingApiCall c;
  c.request.method = "POST";
  c.request.path = path;
  c.params = std::move(params);
  return c;
}

nlohmann::json MsContentOf(const std::optional<MeetingApiReply>& reply) {
  if (!reply) return nullptr;
  return nlohmann::json::parse(reply->json);
}

struct Linked {
  TestCa ca;
  MeetingSignallingServer signalling{&ca};
  MeetingApiFake api{ca};
  MeetingDirectory directory;
  MultiScreenFake projection{directory};
  cloudsim_test::WsLink link{ca.ca_file(), signalling.port(),
                             "/qencloudmeeting/websocket/channelwithauth"};
  Linked() {
    projection.Attach(api, &signalling);
    EXPECT_TRUE(signalling.WaitForOpenLinks(1, std::chrono::milliseconds(10000)));
  }
  nlohmann::json next() { return nlohmann::json::parse(link.Receive())["data"]["body"]; }
};

TEST(MultiScreenFake, InvitedMembersJoinAndReceiveExceptTheBusyRoomsListedInTheReply) {
  Linked l;
  l.projection.SetBusy("3002", "-20");
  const std::string data = R"({
  "appointmentId": "a-1",
  "members": [
    {"memberType": 2, "roomId": "3101"},
    {"memberType": 2, "roomId": "3002"},
    {"memberType": 1, "empId": "10002"},
    {"memberType": 2, "roomId": "nowhere"},
    {"memberType": "2"},
    7
  ]
})";
  const nlohmann::json refused =
      MsContentOf(l.projection.Answer(MsCall("/conference/api/v2/addMemberMultiScreen", {{"data", data}})));
  EXPECT_EQ(refused, nlohmann::json::parse(R"([{"memberUUID":"room-3002","errorCode":"-20"}])"));

  const nlohmann::json joined = l.next();
  EXPECT_EQ(joined["eventId"], 20);
  ASSERT_EQ(joined["roomList"].size(), 2u);
  EXPECT_EQ(joined["roomList"][0]["memberUUID"], "room-3101");
  EXPECT_EQ(joined["roomList"][1]["memberUUID"], "room-3002");
  ASSERT_EQ(joined["memberList"].size(), 1u);
  std::vector<std::string> receiving;
  for (int i = 0; i < 2; ++i) {
    const nlohmann::json e = l.next();
    EXPECT_EQ(e["eventId"], 30);
    receiving.push_back(e["memberUUID"].get<std::string>());
  }
  EXPECT_EQ(receiving, (std::vector<std::string>{"room-3101", "staff-10002"}));

  // The busy room taken over receives too; an ended script lets it in.
  EXPECT_TRUE(l.projection.Answer(
      MsCall("/conference/api/v2/multiScreenRobRoom", {{"targetMemberUUID", "room-3002"}})));
  EXPECT_EQ(l.next()["memberUUID"], "room-3002");
  l.projection.SetBusy("3002", "");
  EXPECT_TRUE(MsContentOf(l.projection.Answer(
                            MsCall("/conference/api/v2/addMemberMultiScreen", {{"data", data}})))
                  .empty());
  // Bad data: an empty list and nobody joins.
  EXPECT_TRUE(MsContentOf(l.projection.Answer(
                            MsCall("/conference/api/v2/addMemberMultiScreen", {{"data", "[oops"}})))
                  .empty());
}

TEST(MultiScreenFake, SharesStartTheScreenOrThePhoneLegAndStopsEndThem) {
  Linked l;
  EXPECT_TRUE(l.projection.Answer(MsCall("/conference/api/v2/shareMultiScreenMember",
                                       {{"targetMemberUUID", "room-3101,,staff-10002"},
                                        {"type", "1"},
                                        {"enableShare", "false"},
                                        {"enableCall", "true"}})));
  const nlohmann::json roomLeg = l.next();
  EXPECT_EQ(roomLeg["eventId"], 20);
  EXPECT_EQ(roomLeg["roomList"][0]["callState"]["extension"], 1);
  EXPECT_EQ(l.next()["memberList"][0]["callState"]["cellphone"], 1);
  // A member on its leg is muted and unmuted with the leg kept.
  for (const auto& [uuid, leg, status, event, mute] :
       std::vector<std::tuple<std::string, std::string, std::string, int, int>>{
           {"room-3101", "extension", "true", 3, 1},
           {"staff-10002", "cellphone", "true", 3, 1},
           {"room-3101", "extension", "false", 4, 0}}) {
    SCOPED_TRACE(uuid + " " + status);
    EXPECT_TRUE(l.projection.Answer(
        MsCall("/conference/api/muteMeetingMember", {{"member_uuid", uuid}, {"status", status}})));
    const nlohmann::json muted = l.next();
    EXPECT_EQ(muted["eventId"], event);
    EXPECT_EQ(muted["memberUUID"], uuid);
    EXPECT_EQ(muted["callState"], nlohmann::json({{"online", 1}, {leg, 1}, {"mute", mute}}));
  }
  // Anybody without a leg, or a mute without its status, is left to the directory.
  EXPECT_FALSE(l.projection.Answer(
      MsCall("/conference/api/muteMeetingMember", {{"member_uuid", "room-3002"}, {"status", "true"}})));
  EXPECT_FALSE(l.projection.Answer(MsCall("/conference/api/muteMeetingMember", {{"member_uuid", "room-3101"}})));

  EXPECT_TRUE(l.projection.Answer(MsCall("/conference/api/v2/shareMultiScreenMember",
                                       {{"targetMemberUUID", "room-3101"},
                                        {"type", "1"},
                                        {"enableShare", "true"},
                                        {"enableCall", "false"}})));
  EXPECT_EQ(l.next()["eventId"], 30);
  EXPECT_TRUE(l.projection.Answer(MsCall("/conference/api/v2/shareMultiScreenMember",
                                       {{"targetMemberUUID", "room-3101"}, {"type", "2"}})));
  EXPECT_EQ(l.next()["eventId"], 31);
  EXPECT_TRUE(l.projection.Answer(MsCall("/conference/api/v2/openAudioForMultiScreen", {})));
  EXPECT_EQ(l.next()["eventId"], 35);
  EXPECT_EQ(l.projection.Answer(MsCall("/conference/api/v2/notifyMultiScreen", {}))->kind,
            MeetingApiReply::Kind::kSuccess);
}

// The busy-room check at the sender's entry: the scripted rooms with their
// codes, unknown rooms left out, nothing once they are free again.
TEST(MultiScreenFake, RoomStatusListsTheBusyRoomsTheDirectoryKnows) {
  MeetingDirectory directory;
  MultiScreenFake projection(directory);
  const auto status = [&] {
    return MsContentOf(projection.Answer(MsCall("/conference/api/v2/getStartMultiScreenRoomStatus",
                                                {{"appointmentId", "a-1"}})));
  };
  EXPECT_EQ(status(), nlohmann::json::array());
  projection.SetBusy("3002", "-20");
  projection.SetBusy("3101", "-27");
  projection.SetBusy("nowhere", "-26");
  EXPECT_EQ(status(), nlohmann::json::parse(R"([{"memberUUID":"room-3002","status":"-20"},)"
                                            R"({"memberUUID":"room-3101","status":"-27"}])"));
  projection.SetBusy("3002", "");
  projection.SetBusy("3101", "");
  EXPECT_EQ(status(), nlohmann::json::array());
}

TEST(MultiScreenFake, SearchesTheDirectoryAndLeavesItsOtherPathsToIt) {
  MeetingDirectory directory;
  MultiScreenFake projection(directory);
  const nlohmann::json found =
      MsContentOf(projection.Answer(MsCall("/conference/api/v2/findUserAndRoom", {{"key", "Harbour"}})));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["roomId"], "3101");
  EXPECT_TRUE(
      MsContentOf(projection.Answer(MsCall("/conference/api/v2/findUserAndRoom", {{"key", ""}}))).empty());
  // A directory path is the directory's.
  EXPECT_FALSE(projection.Answer(MsCall("/conference/api/findMember", {{"keyword", "ali"}})));
}

}  // namespace
}  // namespace cloudsim
