// The meeting signalling fake against Poco's websocket client: its answers
// by message type, its script, its pushes and its refusals.
#include "cloudsim/meeting_signalling.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/WebSocket.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim/test_ca.h"
#include "nimbotest/threads.h"
#include "test_util.h"

namespace meeting_fake_test {

using cloudsim::MeetingReplyStep;
using cloudsim::MeetingSignallingOptions;
using cloudsim::MeetingSignallingServer;
using Poco::JSON::Object;
using std::chrono::milliseconds;

constexpr char kPath[] = "/qencloudmeeting/websocket/channelwithauth";

Object::Ptr Json(const std::string& text) {
  return Poco::JSON::Parser().parse(text).extract<Object::Ptr>();
}

std::string Request(const std::string& id, const std::string& topic, const std::string& type,
                    const std::string& body = "{}") {
  return R"({"messageId":"m-)" + id + R"(","requestId":")" + id + R"(","topic":")" + topic +
         R"(","messageType":")" + type + R"(","from":{"sessionId":"U1"},"body":)" + body + "}";
}

struct Reply {
  std::string request_id;
  bool response = false;
  int code = 0;
  std::string msg;
  Object::Ptr data;
};

Reply Read(cloudsim_test::WsLink& link) {
  Object::Ptr obj = Json(link.Receive());
  Reply r;
  r.request_id = obj->getValue<std::string>("requestId");
  r.response = obj->getValue<bool>("response");
  r.code = obj->getValue<int>("responseCode");
  r.msg = obj->getValue<std::string>("responseMsg");
  r.data = obj->getObject("data");
  EXPECT_EQ("U1", obj->getObject("to")->getValue<std::string>("sessionId"));
  return r;
}

class MeetingFake : public ::testing::Test {
 protected:
  MeetingSignallingOptions Options() {
    MeetingSignallingOptions o;
    o.tokens = {"demo-token"};
    o.safety.clock_ms = [this] { return now_ms_.load(); };
    return o;
  }
  cloudsim::TestCa ca_;
  std::atomic<uint64_t> now_ms_{1000};
};

TEST_F(MeetingFake, RegistersKnownTokensKeepsAliveListsMembersAndLeavesBareFramesUnanswered) {
  auto o = Options();
  o.member_list_json = R"([{"memberUUID":"U2"}])";
  MeetingSignallingServer fake(&ca_, o);
  cloudsim_test::WsLink link(ca_.ca_file(), fake.port(), kPath);
  const struct {
    const char* token;
    int code;
  } kRows[] = {{"demo-token", 200}, {"other", 91207}};
  int n = 0;
  for (const auto& row : kRows) {
    const std::string id = "r" + std::to_string(++n);
    link.SendText(
        Request(id, "wsmessage", "register", std::string(R"({"token":")") + row.token + "\"}"));
    const Reply r = Read(link);
    EXPECT_EQ(id, r.request_id);
    EXPECT_EQ(row.code, r.code) << row.token;
  }
  fake.RevokeToken("demo-token");
  link.SendText(Request("r3", "wsmessage", "register", R"({"token":"demo-token"})"));
  EXPECT_EQ(91207, Read(link).code);

  // The bare frame gets nothing: the next frame is the keepalive's reply.
  link.SendText(
      R"({"body":{"appointmentId":"1","memberUUID":"U1","eventId":10001,"outerMember":1}})");
  link.SendText(
      Request("k1", "media", "info", R"({"type":"keepalive","version":"1","token":"t"})"));
  const Reply keepalive = Read(link);
  EXPECT_EQ("k1", keepalive.request_id);
  EXPECT_EQ(200, keepalive.code);
  link.SendText(Request("l1", "meeting_status", "memberlist", R"({"eventId":10001})"));
  const Reply list = Read(link);
  EXPECT_EQ(22, list.data->getObject("body")->getValue<int>("eventId"));
  EXPECT_EQ("U2", list.data->getObject("body")
                      ->getArray("memberList")
                      ->getObject(0)
                      ->getValue<std::string>("memberUUID"));

  ASSERT_EQ(1u, fake.BareFrames().size());
  EXPECT_EQ(10001, fake.BareFrames()[0].event_id);
  EXPECT_EQ(3u, fake.Messages("register").size());
  EXPECT_EQ("keepalive", fake.Messages("info")[0].body_type);
}

TEST_F(MeetingFake, AnswersEachControlTypeFromItsRowAndFollowsItsScript) {
  MeetingSignallingServer fake(&ca_, Options());
  cloudsim_test::WsLink link(ca_.ca_file(), fake.port(), kPath);
  const std::vector<std::string> types = cloudsim::MeetingControlReplyTypes();
  EXPECT_EQ(19u, types.size());
  for (const char* t : {"mute", "askmute", "memberprivilegeupdate", "geticeserverlist", "chat"})
    EXPECT_NE(types.end(), std::find(types.begin(), types.end(), t)) << t;
  for (const std::string& t : types) {
    link.SendText(Request(t, "meeting_control", t));
    const Reply r = Read(link);
    EXPECT_EQ(t, r.request_id);
    EXPECT_TRUE(r.response);
    EXPECT_EQ(200, r.code) << t;
  }
  link.SendText(Request("ice", "meeting_control", "geticeserverlist"));
  // It serves no STUN or TURN server, so its list names none.
  EXPECT_EQ(0u, Read(link).data->getArray("iceServerList")->size());
  link.SendText(Request("u1", "meeting_control", "nosuchtype"));
  EXPECT_EQ(404, Read(link).code);
  fake.SetReply("nosuchtype", R"({"added":true})");
  link.SendText(Request("u2", "meeting_control", "nosuchtype"));
  EXPECT_TRUE(Read(link).data->getValue<bool>("added"));

  MeetingReplyStep refuse;
  refuse.code = 94001;
  refuse.msg = "no permission";
  MeetingReplyStep notResponse;
  notResponse.response = false;
  notResponse.data_json = R"({"x":1})";
  MeetingReplyStep silence;
  silence.kind = MeetingReplyStep::kSilence;
  fake.ScriptReplies("permissioncheck", {refuse, notResponse, silence});
  for (int i = 0; i < 4; i++)
    link.SendText(Request("p" + std::to_string(i), "meeting_control", "permissioncheck"));
  const Reply a = Read(link);
  EXPECT_EQ(94001, a.code);
  EXPECT_EQ("no permission", a.msg);
  const Reply b = Read(link);
  EXPECT_FALSE(b.response);
  EXPECT_EQ(1, b.data->getValue<int>("x"));
  // The third got nothing; the fourth its row again.
  const Reply d = Read(link);
  EXPECT_EQ("p3", d.request_id);
  EXPECT_EQ(200, d.code);
  EXPECT_THROW(fake.SetReply("x", "[1]"), std::invalid_argument);
}

TEST_F(MeetingFake, PushesEventsAndRequestsAndRecordsTheClientsResponses) {
  MeetingSignallingServer fake(&ca_, Options());
  cloudsim_test::WsLink link(ca_.ca_file(), fake.port(), kPath);
  ASSERT_TRUE(fake.WaitForOpenLinks(1, milliseconds(10000)));
  fake.PushEvent(3, "U7", R"({"extra":"x"})");
  Object::Ptr event = Json(link.Receive());
  EXPECT_EQ("meeting_status", event->getValue<std::string>("topic"));
  EXPECT_FALSE(event->has("messageType"));
  EXPECT_EQ("event", event->getObject("data")->getValue<std::string>("type"));
  Object::Ptr body = event->getObject("data")->getObject("body");
  EXPECT_EQ(3, body->getValue<int>("eventId"));
  EXPECT_EQ("U7", body->getValue<std::string>("memberUUID"));
  EXPECT_EQ("x", body->getValue<std::string>("extra"));

  fake.PushSummaryEvent("U8vedurozarozoz1");
  Object::Ptr summary = Json(link.Receive())->getObject("data");
  EXPECT_EQ("summary", summary->getValue<std::string>("type"));
  EXPECT_EQ("U8vedurozarozoz1", summary->getObject("body")->getValue<std::string>("sessionId"));

  const std::string id =
      fake.PushRequest("appointmentlocknotify", R"({"appointmentLockFlag":true})");
  Object::Ptr request = Json(link.Receive());
  EXPECT_EQ(id, request->getValue<std::string>("requestId"));
  EXPECT_FALSE(request->getValue<bool>("response"));
  EXPECT_EQ("appointmentlocknotify", request->getValue<std::string>("messageType"));
  link.SendText(R"({"requestId":")" + id +
                R"(","messageType":"appointmentlocknotify","response":true,"responseCode":200})");
  ASSERT_TRUE(fake.WaitFor([&] { return fake.Responses().size() == 1; }, milliseconds(10000)));
  EXPECT_EQ(id, fake.Responses()[0].request_id);
  EXPECT_EQ(200, fake.Responses()[0].response_code);
}

TEST_F(MeetingFake, RefusesConnectionsUntilItsClockHasMovedOn) {
  MeetingSignallingServer fake(&ca_, Options());
  fake.RefuseConnectionsFor(milliseconds(6000));
  EXPECT_THROW(cloudsim_test::WsLink(ca_.ca_file(), fake.port(), kPath), Poco::Exception);
  now_ms_ += 5999;
  EXPECT_THROW(cloudsim_test::WsLink(ca_.ca_file(), fake.port(), kPath), Poco::Exception);
  EXPECT_EQ(2u, fake.Refused());
  now_ms_ += 1;
  cloudsim_test::WsLink link(ca_.ca_file(), fake.port(), kPath);
  EXPECT_TRUE(fake.WaitForLinks(1, milliseconds(10000)));
  EXPECT_EQ(3u, fake.Upgrades());
}

// Its connections run on threads of its own, gone once the fake is: none is
// left to meet the end of the process.
TEST_F(MeetingFake, LeavesNoThreadBehindOnceGone) {
  // The race checker starts a thread of its own with a program's first one.
  std::thread([] {}).join();
  const size_t before = nimbotest::ThreadNames(getpid()).size();
  {
    MeetingSignallingServer fake(&ca_, Options());
    cloudsim_test::WsLink link(ca_.ca_file(), fake.port(), kPath);
    ASSERT_TRUE(fake.WaitForOpenLinks(1, milliseconds(10000)));
  }
  EXPECT_EQ(before, nimbotest::ThreadNames(getpid()).size());
}

}  // namespace meeting_fake_test
