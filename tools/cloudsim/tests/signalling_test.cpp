// The signalling fake against Poco's websocket client.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <Poco/Net/WebSocket.h>

#include "cloudsim/signalling.h"
#include "cloudsim/test_ca.h"
#include "test_util.h"

namespace {

using cloudsim::RegistrationStep;
using cloudsim::SignallingServer;
using Poco::Net::WebSocket;

class Link : public cloudsim_test::WsLink {
 public:
  Link(cloudsim::TestCa& ca, const SignallingServer& fake)
      : WsLink(ca.ca_file(), fake.port(), "/cvs/websocket/") {}
  // The terminal sends its JSON as binary frames.
  void Send(const std::string& s, int flags = WebSocket::FRAME_BINARY) { WsLink::Send(s, flags); }
};

std::string Regist(const std::string& token) {
  return "{\"msg_type\":\"MT_CVS_USER_REGIST_REQ\",\"seq\":\"2454\",\"token\":\"" + token + "\"}";
}

TEST(Signalling, RegistersOnlyKnownTokensAndConfirmsUnregistration) {
  cloudsim::TestCa ca;
  SignallingServer fake(&ca);
  fake.SetTokenCheck([](const std::string& t) { return t == "issued"; });
  Link link(ca, fake);
  link.Send(Regist("forged"));
  EXPECT_EQ(cloudsim::SignallingRegisterReply(false, 30311, "2454"), link.Receive());
  link.Send(Regist("issued"));
  int op = 0;
  EXPECT_EQ(cloudsim::SignallingRegisterReply(true, 0, "2454"), link.Receive(&op));
  EXPECT_EQ(WebSocket::FRAME_OP_TEXT, op);
  link.Send("{\"msg_type\":\"MT_CVS_USER_UNREG_REQ\",\"seq\":\"2455\",\"token\":\"issued\"}");
  EXPECT_NE(std::string::npos, link.Receive().find("\"CVS_MT_USER_UNREG_RSP\""));
  // The link outlives the unregistration: closing it is the terminal's part.
  link.Send(Regist("issued"));
  EXPECT_EQ(cloudsim::SignallingRegisterReply(true, 0, "2454"), link.Receive());
  EXPECT_EQ(1u, fake.OpenLinks());
  const auto reqs = fake.Requests("MT_CVS_USER_REGIST_REQ");
  ASSERT_EQ(3u, reqs.size());
  EXPECT_EQ("forged", reqs[0].token);
  EXPECT_TRUE(reqs[0].binary);
}

TEST(Signalling, ClosesAfterAnUnregistrationOnlyWhenScripted) {
  cloudsim::TestCa ca;
  SignallingServer fake(&ca);
  fake.CloseAfterUnregistration(true);
  Link link(ca, fake);
  link.Send("{\"msg_type\":\"MT_CVS_USER_UNREG_REQ\",\"seq\":\"2455\",\"token\":\"t\"}");
  int op = 0;
  EXPECT_NE(std::string::npos, link.Receive(&op).find("\"CVS_MT_USER_UNREG_RSP\""));
  EXPECT_EQ(WebSocket::FRAME_OP_TEXT, op);
  link.Receive(&op);
  EXPECT_EQ(WebSocket::FRAME_OP_CLOSE, op);
  EXPECT_TRUE(fake.WaitForOpenLinks(0, std::chrono::milliseconds(5000)));
}

TEST(Signalling, RegistersTheTokensOfTheSharedAccountStore) {
  cloudsim::TestCa ca;
  auto accounts = std::make_shared<cloudsim::AccountStore>();
  accounts->Add({"dora", "pw-1", "", "", "dora", "", ""});
  cloudsim::SignallingOptions options;
  options.accounts = accounts;
  SignallingServer fake(&ca, options);
  Link link(ca, fake);
  const std::string token = accounts->IssueToken("dora");
  link.Send(Regist("not-issued"));
  EXPECT_EQ(cloudsim::SignallingRegisterReply(false, 30311, "2454"), link.Receive());
  link.Send(Regist(token));
  EXPECT_EQ(cloudsim::SignallingRegisterReply(true, 0, "2454"), link.Receive());
  accounts->RevokeTokens("dora");
  link.Send(Regist(token));
  EXPECT_EQ(cloudsim::SignallingRegisterReply(false, 30311, "2454"), link.Receive());
}

TEST(Signalling, AnswersPingsAndFollowsItsScript) {
  cloudsim::TestCa ca;
  SignallingServer fake(&ca);
  fake.ScriptRegistrations({{RegistrationStep::kRefuse, 4321}, {RegistrationStep::kBinary},
                            {RegistrationStep::kCutJson}});
  Link link(ca, fake);
  link.Send("hi", WebSocket::FRAME_FLAG_FIN | WebSocket::FRAME_OP_PING);
  int op = 0;
  EXPECT_EQ("hi", link.Receive(&op));
  EXPECT_EQ(WebSocket::FRAME_OP_PONG, op);
  EXPECT_EQ(1u, fake.PingsAnswered());
  link.Send(Regist("x"));
  EXPECT_EQ(cloudsim::SignallingRegisterReply(false, 4321, "2454"), link.Receive());
  link.Send(Regist("x"));
  link.Receive(&op);
  EXPECT_EQ(WebSocket::FRAME_OP_BINARY, op);
  link.Send(Regist("x"));
  const std::string cut = link.Receive();
  EXPECT_LT(cut.size(), cloudsim::SignallingRegisterReply(true, 0, "2454").size());
  fake.PushText("{\"msg_type\":\"CVS_MT_CONF_OUT_NTF\"}");
  EXPECT_EQ("{\"msg_type\":\"CVS_MT_CONF_OUT_NTF\"}", link.Receive());
  // Every frame both ways is on record.
  EXPECT_EQ(9u, fake.Frames().size());
}

}  // namespace
