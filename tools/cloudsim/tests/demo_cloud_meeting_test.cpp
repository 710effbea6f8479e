// The demo cloud meeting: the store's table, its credentials taken from the
// demo meeting's fakes, and the control routes that push to the signalling
// links and count the terminal's in-meeting notices.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/WebSocket.h>

#include "cloudsim/demo_cloud_meeting.h"
#include "cloudsim/http_server.h"
#include "cloudsim/meeting_demo.h"
#include "cloudsim/meeting_signalling.h"
#include "cloudsim/signalling.h"
#include "cloudsim/test_ca.h"
#include "test_util.h"

namespace {

using cloudsim::CloudMeeting;

std::string Ask(const cloudsim::HttpServer& server, const std::string& method, const std::string& target) {
  cloudsim_test::RawClient client(server.port());
  client.Send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
  return client.ReadResponse();
}

TEST(DemoCloudMeeting, TheStoreIsItsTableWithTheDemoMeetingsCredentials) {
  ASSERT_EQ(cloudsim::kDemoCloudMeetingCount, 1u);
  const std::vector<CloudMeeting> bare = cloudsim::DemoCloudMeetings(nullptr);
  ASSERT_EQ(bare.size(), cloudsim::kDemoCloudMeetingCount);
  EXPECT_EQ(bare[0].number, "05129000001");
  EXPECT_EQ(bare[0].name, "Demo meeting");
  EXPECT_FALSE(bare[0].password.empty());

  cloudsim::TestCa ca;
  cloudsim::MeetingDemo demo(ca);
  const std::vector<CloudMeeting> store = cloudsim::DemoCloudMeetings(&demo);
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0].domain, demo.domain());
  EXPECT_EQ(store[0].token, demo.token());
  EXPECT_EQ(store[0].meeting_uuid, demo.meetingUuid());
  EXPECT_EQ(store[0].member_uuid, demo.memberUuid());
  EXPECT_FALSE(store[0].password.empty());
  // A password of its own each run.
  EXPECT_NE(store[0].password, cloudsim::DemoCloudMeetings(&demo)[0].password);
  demo.Stop();
}

// One STUN binding request to 127.0.0.1:port; true when a binding success
// comes back within 10 s.
bool StunAnswers(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const uint8_t request[20] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xa4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  bool answered = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      send(fd, request, sizeof request, 0) == static_cast<ssize_t>(sizeof request)) {
    pollfd p{fd, POLLIN, 0};
    uint8_t reply[1500];
    answered = poll(&p, 1, 10000) == 1 && recv(fd, reply, sizeof reply, 0) >= 20 && reply[0] == 0x01 &&
               reply[1] == 0x01;
  }
  close(fd);
  return answered;
}

// The ICE list the join asks for names what the demo serves: its room's STUN
// responder answers there.
TEST(DemoCloudMeeting, TheJoinsIceListNamesTheStunResponderTheDemoRuns) {
  cloudsim::TestCa ca;
  cloudsim::MeetingDemo demo(ca);
  cloudsim_test::WsLink link(ca.ca_file(), demo.signalling().port(),
                             "/qencloudmeeting/websocket/channelwithauth");
  link.SendText(R"({"messageId":"m-ice","requestId":"ice","topic":"meeting_control",)"
                R"("messageType":"geticeserverlist","from":{"sessionId":"U1"},"body":{}})");
  Poco::JSON::Object::Ptr reply =
      Poco::JSON::Parser().parse(link.Receive()).extract<Poco::JSON::Object::Ptr>();
  Poco::JSON::Array::Ptr list = reply->getObject("data")->getArray("iceServerList");
  ASSERT_FALSE(list.isNull());
  ASSERT_EQ(list->size(), 1u);
  const std::string url = list->getObject(0)->getArray("urls")->getElement<std::string>(0);
  const std::string prefix = "stun:127.0.0.1:";
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  EXPECT_TRUE(StunAnswers(static_cast<uint16_t>(std::stoi(url.substr(prefix.size()))))) << url;
  demo.Stop();
}

TEST(DemoCloudMeeting, TheControlRoutesPushToTheLinksAndCountTheNotices) {
  cloudsim::TestCa ca;
  cloudsim::SignallingServer signalling(&ca);
  cloudsim::CloudMeetings store(&signalling);
  const CloudMeeting m = cloudsim::DemoCloudMeetings(nullptr)[0];
  store.Add(m);
  cloudsim::HttpServer server;
  cloudsim::AddDemoCloudMeetingRoutes(server, store, signalling, m);
  cloudsim_test::WsLink link(ca.ca_file(), signalling.port(), "/cvs/websocket/");
  link.Send("{\"msg_type\":\"MT_CVS_CONF_JOIN_NTF\",\"conf_e164\":\"" + m.number + "\"}",
            Poco::Net::WebSocket::FRAME_BINARY);
  ASSERT_TRUE(signalling.WaitForRequests("MT_CVS_CONF_JOIN_NTF", 1, std::chrono::seconds(10)));

  EXPECT_NE(Ask(server, "POST", "/control/cloud-meeting/invite").find("200"), std::string::npos);
  Poco::JSON::Parser parser;
  auto invite = parser.parse(link.Receive()).extract<Poco::JSON::Object::Ptr>();
  EXPECT_EQ(invite->getValue<std::string>("msg_type"), "CVS_MT_CONF_INVATE_NTF");
  EXPECT_EQ(invite->getValue<std::string>("conf_e164"), m.number);
  EXPECT_EQ(invite->getValue<std::string>("meeting_name"), m.name);

  const struct {
    const char* target;
    int seconds;  // -1: refused
  } kWillEnd[] = {
      {"/control/cloud-meeting/will-end", 300},
      {"/control/cloud-meeting/will-end?seconds=59", 59},
      {"/control/cloud-meeting/will-end?seconds=x", -1},
      {"/control/cloud-meeting/will-end?seconds=-5", -1},
  };
  for (const auto& c : kWillEnd) {
    const std::string reply = Ask(server, "POST", c.target);
    if (c.seconds < 0) {
      EXPECT_NE(reply.find("400"), std::string::npos) << c.target;
      continue;
    }
    auto end = Poco::JSON::Parser().parse(link.Receive()).extract<Poco::JSON::Object::Ptr>();
    EXPECT_EQ(end->getValue<std::string>("msg_type"), "CVS_MT_CONF_READYTOEND_NTF");
    EXPECT_EQ(end->getValue<int>("time_limit"), c.seconds);
  }
  const std::string notices = Ask(server, "GET", "/control/cloud-meeting/notices");
  EXPECT_NE(notices.find("join=1\nquit=0\n"), std::string::npos) << notices;
  store.Detach();
}

// The storm route: the meeting signalling's open links closed, and every
// new one at once for the time asked, then served again.
TEST(DemoCloudMeeting, TheStormRouteClosesEveryMeetingLinkForAWhile) {
  cloudsim::TestCa ca;
  uint64_t now = 1000;
  cloudsim::MeetingSignallingOptions o;
  o.safety.clock_ms = [&now] { return now; };
  cloudsim::MeetingSignallingServer meeting(&ca, o);
  cloudsim::HttpServer server;
  cloudsim::AddDemoMeetingStormRoute(server, meeting);
  const std::string path = "/qencloudmeeting/websocket/channelwithauth";
  cloudsim_test::WsLink open(ca.ca_file(), meeting.port(), path);
  ASSERT_TRUE(meeting.WaitForOpenLinks(1, std::chrono::seconds(10)));
  for (const char* bad : {"?seconds=x", "?seconds=-1", "?seconds=601"})
    EXPECT_NE(Ask(server, "POST", std::string("/control/cloud-meeting/storm") + bad).find("400"), std::string::npos)
        << bad;
  EXPECT_NE(Ask(server, "POST", "/control/cloud-meeting/storm").find("storm for 25 s"), std::string::npos);
  // The link that was open goes first.
  int closed = 0;
  open.Receive(&closed);
  EXPECT_EQ(closed, Poco::Net::WebSocket::FRAME_OP_CLOSE);
  {
    cloudsim_test::WsLink stormed(ca.ca_file(), meeting.port(), path);
    int op = 0;
    stormed.Receive(&op);
    EXPECT_EQ(op, Poco::Net::WebSocket::FRAME_OP_CLOSE);
  }
  EXPECT_EQ(meeting.Stormed(), 1u);
  now += 25000;
  cloudsim_test::WsLink served(ca.ca_file(), meeting.port(), path);
  served.SendText(R"({"messageId":"m","requestId":"r","topic":"media","messageType":"info","body":{}})");
  int op = 0;
  EXPECT_NE(served.Receive(&op).find("\"responseCode\":200"), std::string::npos);
  EXPECT_EQ(op, Poco::Net::WebSocket::FRAME_OP_TEXT);
  EXPECT_EQ(meeting.Stormed(), 1u);
  meeting.Stop();
}

// The member routes: more members in the list a join reads, and a mute
// pushed to the open links as the host's would be; bad queries refused.
TEST(DemoCloudMeeting, TheMemberRoutesGrowTheListAndPushMuteStates) {
  cloudsim::TestCa ca;
  cloudsim::MeetingSignallingServer meeting(&ca);
  meeting.SetMemberList(R"([{"memberUUID":"self","memberType":1,"displayName":"demo"}])");
  cloudsim::HttpServer server;
  cloudsim::AddDemoMemberEventRoutes(server, meeting);
  for (const char* bad : {"members", "members?count=x", "members?count=-1", "members?count=1001",
                          "mute?member=a&muted=2", "mute?muted=1", "mute?member=a%22b&muted=1"})
    EXPECT_NE(Ask(server, "POST", std::string("/control/cloud-meeting/") + bad).find("400"), std::string::npos)
        << bad;
  EXPECT_NE(Ask(server, "POST", "/control/cloud-meeting/members?count=2").find("members 2"), std::string::npos);
  EXPECT_NE(Ask(server, "POST", "/control/cloud-meeting/members?count=3").find("members 5"), std::string::npos);

  const std::string path = "/qencloudmeeting/websocket/channelwithauth";
  cloudsim_test::WsLink link(ca.ca_file(), meeting.port(), path);
  ASSERT_TRUE(meeting.WaitForOpenLinks(1, std::chrono::seconds(10)));
  link.SendText(R"({"messageId":"m","requestId":"l1","topic":"meeting_status","messageType":"memberlist","from":{"sessionId":"U1"},"body":{}})");
  int op = 0;
  Poco::JSON::Object::Ptr reply =
      Poco::JSON::Parser().parse(link.Receive(&op)).extract<Poco::JSON::Object::Ptr>();
  Poco::JSON::Array::Ptr list = reply->getObject("data")->getObject("body")->getArray("memberList");
  ASSERT_EQ(list->size(), 6u);
  EXPECT_EQ(list->getObject(5)->getValue<std::string>("memberUUID"), "demo-extra-5");
  EXPECT_EQ(list->getObject(5)->getValue<std::string>("displayName"), "Member 5");

  for (const char* muted : {"1", "0"}) {
    EXPECT_NE(Ask(server, "POST", std::string("/control/cloud-meeting/mute?member=demo-extra-2&muted=") + muted)
                  .find("pushed"),
              std::string::npos);
    Poco::JSON::Object::Ptr event =
        Poco::JSON::Parser().parse(link.Receive(&op)).extract<Poco::JSON::Object::Ptr>();
    Poco::JSON::Object::Ptr body = event->getObject("data")->getObject("body");
    EXPECT_EQ(body->getValue<std::string>("memberUUID"), "demo-extra-2");
    EXPECT_EQ(body->getValue<int>("eventId"), muted[0] == '1' ? 3 : 4);
    EXPECT_EQ(body->getObject("callState")->getValue<int>("mute"), muted[0] == '1' ? 1 : 0);
  }
  meeting.Stop();
}

}  // namespace
