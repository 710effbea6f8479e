// The media signalling fake against Poco's websocket client.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/WebSocket.h>

#include "cloudsim/media_signalling.h"
#include "cloudsim/test_ca.h"
#include "test_util.h"

namespace {

using cloudsim::MediaRegisterStep;
using cloudsim::MediaSignallingServer;
using Poco::Net::WebSocket;

std::string Register(const std::string& topic, const std::string& request_id) {
  return "{\"messageType\":\"register\",\"requestId\":\"" + request_id + "\",\"topic\":\"" + topic +
         "\",\"body\":{\"token\":\"t\"}}";
}

Poco::JSON::Object::Ptr Json(const std::string& text) {
  return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

TEST(MediaSignalling, AnswersRegistersUnderTheirTopicOnAnyPathAndFollowsItsScript) {
  cloudsim::TestCa ca;
  MediaSignallingServer fake(&ca);
  fake.ScriptRegisters({{MediaRegisterStep::kRefuse, 403}, {MediaRegisterStep::kTextCode},
                        {MediaRegisterStep::kOtherTopic, 0, "elsewhere"},
                        {MediaRegisterStep::kBinary}, {MediaRegisterStep::kCut},
                        {MediaRegisterStep::kSilence}});
  cloudsim_test::WsLink link(ca.ca_file(), fake.port(), "/any/where?x=1");
  struct Row {
    const char* topic;
    int opcode;
    bool parses;
    std::string code;  // responseCode as Poco prints it
    const char* reply_topic;
  };
  const Row rows[] = {
      {"ws_meeting", WebSocket::FRAME_OP_TEXT, true, "403", "ws_meeting"},
      {"wsmessage", WebSocket::FRAME_OP_TEXT, true, "200", "wsmessage"},
      {"ws_meeting", WebSocket::FRAME_OP_TEXT, true, "200", "elsewhere"},
      {"ws_meeting", WebSocket::FRAME_OP_BINARY, true, "200", "ws_meeting"},
      {"ws_meeting", WebSocket::FRAME_OP_TEXT, false, "", ""},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(n);
    const std::string id = "req-" + std::to_string(++n);
    link.SendText(Register(row.topic, id));
    int op = 0;
    const std::string reply = link.Receive(&op);
    EXPECT_EQ(row.opcode, op);
    if (!row.parses) {
      EXPECT_THROW(Json(reply), Poco::Exception);
      continue;
    }
    Poco::JSON::Object::Ptr obj = Json(reply);
    EXPECT_EQ(row.reply_topic, obj->getValue<std::string>("topic"));
    EXPECT_EQ(id, obj->getValue<std::string>("requestId"));
    EXPECT_EQ(row.code, obj->get("responseCode").convert<std::string>());
    EXPECT_TRUE(obj->getValue<bool>("response"));
  }
  // The "200" of kTextCode is a string, the others numbers.
  EXPECT_TRUE(Json(fake.Frames()[3].payload)->get("responseCode").isString());
  EXPECT_FALSE(Json(fake.Frames()[1].payload)->get("responseCode").isString());
  // Silence, then the script is used up: accepted again.
  link.SendText(Register("ws_meeting", "quiet"));
  link.SendText(Register("ws_meeting", "after"));
  EXPECT_EQ("after", Json(link.Receive())->getValue<std::string>("requestId"));
  EXPECT_EQ(7u, fake.Registers().size());
}

TEST(MediaSignalling, HandsOtherMessagesToTheHandlerAndRecordsThem) {
  cloudsim::TestCa ca;
  MediaSignallingServer fake(&ca);
  fake.SetMessageHandler([](cloudsim::WebSocketLink& link, const cloudsim::MediaMessage& m) {
    if (m.message_type == "create") link.SendText("{\"topic\":\"media\",\"ok\":" + m.request_id + "}");
    if (m.message_type == "bye") link.Close();
  });
  cloudsim_test::WsLink link(ca.ca_file(), fake.port(), "/");
  link.SendText("{\"topic\":\"media\",\"messageType\":\"create\",\"requestId\":\"7\"}");
  EXPECT_EQ("{\"topic\":\"media\",\"ok\":7}", link.Receive());
  // Registers in binary frames or without an object are only recorded.
  link.Send(Register("ws_meeting", "b"), WebSocket::FRAME_BINARY);
  link.SendText("[\"messageType\",\"register\"]");
  link.SendText("{\"messageType\":\"bye\"}");
  int op = 0;
  link.Receive(&op);
  EXPECT_EQ(WebSocket::FRAME_OP_CLOSE, op);
  ASSERT_TRUE(fake.WaitForOpenLinks(0, std::chrono::milliseconds(5000)));
  const auto messages = fake.Messages();
  ASSERT_EQ(4u, messages.size());
  EXPECT_EQ("media", messages[0].topic);
  EXPECT_EQ("7", messages[0].request_id);
  EXPECT_TRUE(messages[1].binary);
  EXPECT_FALSE(messages[1].is_register);
  EXPECT_FALSE(messages[2].object);
  EXPECT_TRUE(fake.Registers().empty());
}

TEST(MediaSignalling, RefusesTheScriptedNumberOfRegistersThenAccepts) {
  cloudsim::TestCa ca;
  MediaSignallingServer fake(&ca);
  fake.RefuseRegisters(2, 401);
  cloudsim_test::WsLink link(ca.ca_file(), fake.port(), "/media/ws");
  for (int expected : {401, 401, 200}) {
    link.SendText(Register("ws_meeting", "r"));
    EXPECT_EQ(expected, Json(link.Receive())->getValue<int>("responseCode"));
  }
}

TEST(MediaSignalling, HoldsUpgradesUntilItsGateOpens) {
  cloudsim::TestCa ca;
  cloudsim::MediaSignallingOptions options;
  options.hold_upgrades = std::make_shared<cloudsim::Gate>();
  MediaSignallingServer fake(&ca, options);
  std::string reply;
  std::thread client([&] {
    cloudsim_test::WsLink link(ca.ca_file(), fake.port(), "/");
    link.SendText(Register("ws_meeting", "held"));
    reply = link.Receive();
  });
  ASSERT_TRUE(fake.WaitFor([&] { return fake.Upgrades() == 1; }, std::chrono::milliseconds(5000)));
  EXPECT_EQ(0u, fake.Accepted());
  options.hold_upgrades->Open();
  client.join();
  EXPECT_EQ("held", Json(reply)->getValue<std::string>("requestId"));
  EXPECT_EQ(1u, fake.Accepted());
}

// Held: what the client sends is read and recorded but nothing answers, a
// push waits and a new link's upgrade waits; released, the held register and
// ping are answered, then the push goes, and the waiting link opens.
TEST(MediaSignalling, HeldFramesWaitUntilReleased) {
  cloudsim::TestCa ca;
  MediaSignallingServer fake(&ca);
  cloudsim_test::WsLink link(ca.ca_file(), fake.port(), "/");
  link.SendText(Register("ws_meeting", "before"));
  EXPECT_EQ("before", Json(link.Receive())->getValue<std::string>("requestId"));

  fake.HoldFrames(true);
  link.SendText(Register("ws_meeting", "held"));
  link.Send("p", WebSocket::FRAME_FLAG_FIN | WebSocket::FRAME_OP_PING);
  const auto fromClient = [&] {
    size_t n = 0;
    for (const cloudsim::WebSocketFrame& f : fake.Frames()) n += f.from_client ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(fake.WaitFor([&] { return fromClient() == 3; }, std::chrono::milliseconds(5000)));
  fake.PushText("{\"pushed\":1}");
  std::string second;
  std::thread other([&] {
    cloudsim_test::WsLink late(ca.ca_file(), fake.port(), "/");
    late.SendText(Register("ws_meeting", "late"));
    second = late.Receive();
  });
  ASSERT_TRUE(fake.WaitFor([&] { return fake.Upgrades() == 2; }, std::chrono::milliseconds(5000)));
  EXPECT_EQ(1u, fake.Accepted());
  EXPECT_TRUE(fake.Registers().size() == 1u);
  EXPECT_EQ(0u, fake.PingsAnswered());
  // Nothing went out since the first reply.
  size_t toClient = 0;
  for (const cloudsim::WebSocketFrame& f : fake.Frames()) toClient += f.from_client ? 0 : 1;
  EXPECT_EQ(1u, toClient);

  fake.HoldFrames(false);
  EXPECT_EQ("held", Json(link.Receive())->getValue<std::string>("requestId"));
  int op = 0;
  EXPECT_EQ("p", link.Receive(&op));
  EXPECT_EQ(WebSocket::FRAME_OP_PONG, op);
  EXPECT_EQ(1, Json(link.Receive())->getValue<int>("pushed"));
  EXPECT_EQ(1u, fake.PingsAnswered());
  other.join();
  EXPECT_EQ("late", Json(second)->getValue<std::string>("requestId"));
  EXPECT_EQ(3u, fake.Registers().size());
}

}  // namespace
