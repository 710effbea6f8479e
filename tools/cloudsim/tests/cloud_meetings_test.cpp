// The cloud meetings of the signalling fake against Poco's websocket client.
#include <gtest/gtest.h>

#include <string>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/WebSocket.h>

#include "cloudsim/cloud_meetings.h"
#include "cloudsim/signalling.h"
#include "cloudsim/test_ca.h"
#include "test_util.h"

namespace {

using cloudsim::CloudMeeting;
using cloudsim::CloudMeetings;
using cloudsim::SignallingServer;
using Poco::Net::WebSocket;

class MeetingLink : public cloudsim_test::WsLink {
 public:
  MeetingLink(cloudsim::TestCa& ca, const SignallingServer& fake)
      : WsLink(ca.ca_file(), fake.port(), "/cvs/websocket/") {}
  void Send(const std::string& s) { WsLink::Send(s, WebSocket::FRAME_BINARY); }
  Poco::JSON::Object::Ptr ReceiveJson() {
    Poco::JSON::Parser parser;
    return parser.parse(Receive()).extract<Poco::JSON::Object::Ptr>();
  }
};

std::string JoinText(const std::string& number, const std::string& password, const std::string& seq) {
  return "{\"conf_e164\":\"" + number + "\",\"conf_pwd\":\"" + password +
         "\",\"msg_type\":\"MT_CVS_CONF_JOIN_REQ\",\"seq\":\"" + seq + "\",\"token\":\"t\"}";
}

TEST(CloudMeetings, AJoinWithTheRightPasswordGetsTheCredentialsAndTheRequestsSeq) {
  cloudsim::TestCa ca;
  SignallingServer fake(&ca);
  CloudMeetings meetings(&fake);
  const CloudMeeting m = cloudsim::MakeCloudMeeting("0512111", "weekly");
  EXPECT_EQ(8u, m.password.size());
  meetings.Add(m);
  MeetingLink link(ca, fake);
  link.Send(JoinText("0512111", m.password, "4711"));
  Poco::JSON::Object::Ptr r = link.ReceiveJson();
  EXPECT_EQ("CVS_MT_CONF_JOIN_RSP", r->getValue<std::string>("msg_type"));
  EXPECT_EQ(1, r->getValue<int>("success"));
  EXPECT_EQ(0, r->getValue<int>("error_code"));
  EXPECT_EQ("4711", r->getValue<std::string>("seq"));
  EXPECT_EQ(m.token, r->getValue<std::string>("meeting_token"));
  EXPECT_EQ(m.meeting_uuid, r->getValue<std::string>("meeting_uuid"));
  EXPECT_EQ("weekly", r->getValue<std::string>("meeting_name"));
  EXPECT_EQ(1u, fake.Requests("MT_CVS_CONF_JOIN_REQ").size());
}

TEST(CloudMeetings, AWrongMissingPasswordOrAnUnknownNumberIsRefusedWithoutCredentials) {
  cloudsim::TestCa ca;
  SignallingServer fake(&ca);
  CloudMeetings meetings(&fake);
  const CloudMeeting m = cloudsim::MakeCloudMeeting("0512111", "weekly");
  meetings.Add(m);
  MeetingLink link(ca, fake);
  const struct {
    std::string number, password;
    int code;
  } kCases[] = {
      {"0512111", m.password + "x", CloudMeetings::kWrongPassword},
      {"0512111", "", CloudMeetings::kNeedPassword},
      {"0512999", m.password, CloudMeetings::kNoMeeting},
  };
  for (const auto& c : kCases) {
    link.Send(JoinText(c.number, c.password, "9"));
    Poco::JSON::Object::Ptr r = link.ReceiveJson();
    EXPECT_EQ(0, r->getValue<int>("success")) << c.code;
    EXPECT_EQ(c.code, r->getValue<int>("error_code"));
    EXPECT_EQ("9", r->getValue<std::string>("seq"));
    EXPECT_FALSE(r->has("meeting_token"));
  }
  link.Send("not json");
  EXPECT_EQ(3u, fake.Requests("MT_CVS_CONF_JOIN_REQ").size());
}

// Each refusal has its own code: the number the client shows a text for.
TEST(CloudMeetings, EachRefusalHasItsOwnCodeAndWrongPasswordsInARowLockTheMeeting) {
  EXPECT_EQ(CloudMeetings::kNeedPassword, 30337);
  EXPECT_EQ(CloudMeetings::kWrongPassword, 30327);
  EXPECT_EQ(CloudMeetings::kTooManyTries, 30336);
  EXPECT_EQ(CloudMeetings::kNoMeeting, 30338);
  cloudsim::TestCa ca;
  SignallingServer fake(&ca);
  CloudMeetings meetings(&fake);
  const CloudMeeting m = cloudsim::MakeCloudMeeting("0512111", "weekly");
  const CloudMeeting other = cloudsim::MakeCloudMeeting("0512222", "daily");
  meetings.Add(m);
  meetings.Add(other);
  MeetingLink link(ca, fake);
  auto join = [&](const std::string& number, const std::string& password) {
    link.Send(JoinText(number, password, "1"));
    return link.ReceiveJson()->getValue<int>("error_code");
  };
  // A right password in between starts the count again.
  for (int i = 0; i + 1 < CloudMeetings::kMaxWrongPasswords; ++i)
    EXPECT_EQ(CloudMeetings::kWrongPassword, join("0512111", "x"));
  EXPECT_EQ(0, join("0512111", m.password));
  for (int i = 0; i + 1 < CloudMeetings::kMaxWrongPasswords; ++i)
    EXPECT_EQ(CloudMeetings::kWrongPassword, join("0512111", "x"));
  // The last wrong one is still told so; from then on the meeting is locked.
  EXPECT_EQ(CloudMeetings::kWrongPassword, join("0512111", "x"));
  EXPECT_EQ(CloudMeetings::kTooManyTries, join("0512111", m.password));
  EXPECT_EQ(CloudMeetings::kTooManyTries, join("0512111", ""));
  // Only that meeting.
  EXPECT_EQ(0, join("0512222", other.password));
  EXPECT_EQ(CloudMeetings::kNoMeeting, join("0512999", ""));
}

TEST(CloudMeetings, OtherRequestsAreRecordedAndPushesReachTheLink) {
  cloudsim::TestCa ca;
  SignallingServer fake(&ca);
  CloudMeetings meetings(&fake);
  MeetingLink link(ca, fake);
  link.Send("{\"conf_e164\":\"0512111\",\"msg_type\":\"MT_CVS_CONF_JOIN_NTF\",\"seq\":\"1\"}");
  ASSERT_TRUE(fake.WaitForRequests("MT_CVS_CONF_JOIN_NTF", 1, std::chrono::milliseconds(10000)));
  meetings.PushInvitation("0512222", "all hands");
  Poco::JSON::Object::Ptr r = link.ReceiveJson();
  EXPECT_EQ("CVS_MT_CONF_INVATE_NTF", r->getValue<std::string>("msg_type"));
  EXPECT_EQ("0512222", r->getValue<std::string>("conf_e164"));
  EXPECT_EQ("all hands", r->getValue<std::string>("meeting_name"));
  meetings.PushMeetingEnd("0512222");
  r = link.ReceiveJson();
  EXPECT_EQ("CVS_MT_CONF_OUT_NTF", r->getValue<std::string>("msg_type"));
  meetings.PushWillEnd("0512222", 5, true);
  r = link.ReceiveJson();
  EXPECT_EQ("CVS_MT_CONF_READYTOEND_NTF", r->getValue<std::string>("msg_type"));
  EXPECT_EQ(5, r->getValue<int>("time_limit"));
}

TEST(CloudMeetings, DetachedJoinsFallBackToTheReplyTable) {
  cloudsim::TestCa ca;
  SignallingServer fake(&ca);
  {
    CloudMeetings meetings(&fake);
    meetings.Add(cloudsim::MakeCloudMeeting("0512111", "weekly"));
  }
  fake.SetReply("MT_CVS_CONF_JOIN_REQ", "{\"msg_type\":\"CVS_MT_CONF_JOIN_RSP\",\"success\":0}");
  MeetingLink link(ca, fake);
  link.Send(JoinText("0512111", "x", "1"));
  EXPECT_EQ("{\"msg_type\":\"CVS_MT_CONF_JOIN_RSP\",\"success\":0}", link.Receive());
}

}  // namespace
