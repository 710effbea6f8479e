// The media protocol of the media signalling fake against Poco's websocket
// client.
#include "cloudsim/media_protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/WebSocket.h>

#include "cloudsim/media_signalling.h"
#include "cloudsim/test_ca.h"
#include "test_util.h"

// A named namespace: the test programs build in unity batches.
namespace media_protocol_test {

using cloudsim::MediaProtocol;
using cloudsim::MediaReplyStep;
using cloudsim::MediaSignallingServer;
using Poco::JSON::Object;

// Limits the wait for a client's response to be recorded; no frame comes back to show that it has
// arrived.
constexpr auto kWait = std::chrono::milliseconds(10000);

// Two sections in the layout the fake backend reads.
const char kOffer[] =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0 1\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\na=sendrecv\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:1\r\na=sendrecv\r\n";

// Throws when the text is not JSON or its top level is not an object, which fails the running
// test.
Object::Ptr Json(const std::string& text) {
  return Poco::JSON::Parser().parse(text).extract<Object::Ptr>();
}

// Pastes its arguments in unescaped, so type and id must hold no quotes and body must already be
// JSON text.
std::string Request(const std::string& type, const std::string& id, const std::string& body) {
  return R"({"topic":"media","messageType":")" + type + R"(","requestId":")" + id +
         R"(","body":)" + body + "}";
}

// `extra` goes in right after the jsep object, so it must be empty or begin with a comma:
// `,"streams":["far-1"]` adds a streams member beside jsep.
std::string Offer(const std::string& extra = "") {
  std::string sdp = kOffer;
  std::string escaped;
  // JSON strings may not hold raw line breaks, so each one is written as an escape. The offer has
  // no quotes or backslashes, so nothing else needs it.
  for (char c : sdp) escaped += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return R"({"jsep":{"type":"offer","sdp":")" + escaped + "\"}" + extra + "}";
}

// Works on a reply as well as on an invite sent by the fake. The body must hold jsep, as Poco
// throws on using a null object pointer.
std::string AnswerSdp(const Object::Ptr& reply) {
  return reply->getObject("body")->getObject("jsep")->getValue<std::string>("sdp");
}

class MediaProtocolTest : public ::testing::Test {
 protected:
  MediaProtocolTest() : fake_(&ca_), media_(&fake_) {}

  // A link that registered with `token`.
  std::unique_ptr<cloudsim_test::WsLink> Link(const std::string& token = "tok") {
    // The reply to the registration is read here, so the first frame a test receives is one it
    // caused itself. The caller owns the link and may hold several at once.
    auto link = std::make_unique<cloudsim_test::WsLink>(ca_.ca_file(), fake_.port(), "/media/ws");
    link->SendText(R"({"topic":"ws_meeting","messageType":"register","requestId":"reg",)"
                   R"("body":{"token":")" + token + "\"}}");
    EXPECT_EQ(200, Json(link->Receive())->getValue<int>("responseCode"));
    return link;
  }

  // The order matters: fake_ is given a pointer to ca_, and media_ one to fake_, so each must
  // exist before the next and be destroyed after it.
  cloudsim::TestCa ca_;
  MediaSignallingServer fake_;
  MediaProtocol media_;
};

TEST_F(MediaProtocolTest, AnswersEveryRequestAndOffersWithTheSubscribedStreams) {
  auto link = Link();
  media_.AnnounceStreams({{"far-1", "Far", "main", 0}, {"far-2", "Far two", "sub", 0}});
  Object::Ptr announced = Json(link->Receive());
  EXPECT_EQ("info", announced->getValue<std::string>("messageType"));
  EXPECT_EQ("newStream", announced->getObject("body")->getValue<std::string>("type"));
  EXPECT_EQ(2u, announced->getObject("body")->getArray("streams")->size());
  // The rows run in order on one link and build on each other, so `subscribed` is the total state
  // after a row, not the change it made.
  struct Row {
    const char* type;
    std::string body;
    bool answer;             // carries an SDP answer
    const char* subscribed;  // the streams subscribed after it
  };
  // "nobody" was never announced and is left out, so the first subscribe gives "far-2". The second
  // adds far-1 behind it, modify keeps both, and unsubscribe leaves "far-1", which even the hangup
  // does not clear.
  const Row rows[] = {
      {"create", "{}", false, ""},
      {"invite", Offer(), true, ""},
      {"subscribe", Offer(R"(,"streams":["far-2","nobody"])"), true, "far-2"},
      {"subscribe", Offer(R"(,"streams":["far-1"])"), true, "far-2 far-1"},
      {"modify", Offer(), true, "far-2 far-1"},
      {"unsubscribe", Offer(R"(,"streams":["far-2"])"), true, "far-1"},
      {"info", R"({"type":"keepalive"})", false, "far-1"},
      {"hangup", R"({"causeCode":16})", false, "far-1"},
      {"answer", "{}", false, "far-1"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // A fresh id for each row, so a reply left over from an earlier row would be noticed.
    const std::string id = "req-" + std::to_string(++n);
    link->SendText(Request(row.type, id, row.body));
    Object::Ptr reply = Json(link->Receive());
    EXPECT_EQ(id, reply->getValue<std::string>("requestId"));
    EXPECT_EQ(row.type, reply->getValue<std::string>("messageType"));
    EXPECT_EQ("media", reply->getValue<std::string>("topic"));
    EXPECT_TRUE(reply->getValue<bool>("response"));
    EXPECT_EQ(200, reply->getValue<int>("responseCode"));
    EXPECT_EQ(row.answer, reply->getObject("body")->has("jsep"));
    std::string subscribed;
    // Joined in the order of subscription, so the check covers order as well as content.
    for (const std::string& s : media_.Subscribed()) subscribed += (subscribed.empty() ? "" : " ") + s;
    EXPECT_EQ(row.subscribed, subscribed);
    if (!row.answer) continue;
    const std::string sdp = AnswerSdp(reply);
    EXPECT_EQ("answer", reply->getObject("body")->getObject("jsep")->getValue<std::string>("type"));
    EXPECT_NE(std::string::npos, sdp.find("a=mid:1"));
    // One video section: the first subscribed stream is its sender.
    const std::vector<std::string> now = media_.Subscribed();
    // After the modify row the list is far-2, far-1 and the answer must name msid:far-2; after the
    // unsubscribe it must name msid:far-1.
    if (now.empty()) {
      EXPECT_EQ(std::string::npos, sdp.find("far-"));
    } else {
      EXPECT_NE(std::string::npos, sdp.find("msid:" + now[0]));
    }
    // Copied into a string because comparing the char pointer with a literal would compare
    // addresses, not text.
    const std::string type = row.type;
    EXPECT_EQ(type == "subscribe" || type == "unsubscribe", reply->getObject("body")->has("streams"));
  }
  // The escaped line breaks must come back as they were, so the recorded offer equals the original
  // text.
  EXPECT_EQ(kOffer, media_.LastOffer());
  EXPECT_EQ(2u, media_.Requests("subscribe").size());
  // Nine rows give nine requests; the registration sent by Link is not counted among them.
  EXPECT_EQ(n, static_cast<int>(media_.Requests().size()));
}

TEST_F(MediaProtocolTest, CreateIsCheckedAgainstTheMeeting) {
  // The last value is the code that a create with the wrong room, password or token is answered
  // with.
  media_.SetMeeting({"room-1", "pw", "tok-ok", 432});
  struct Row {
    const char* token;
    const char* body;
    int code;
  };
  const Row rows[] = {
      {"tok-ok", R"({"room":"room-1","password":"pw"})", 200},
      {"tok-ok", R"({"room":"room-2","password":"pw"})", 432},
      {"tok-ok", R"({"room":"room-1","password":"no"})", 432},
      {"tok-ok", R"({"room":"room-1"})", 432},
      {"tok-bad", R"({"room":"room-1","password":"pw"})", 432},
  };
  // Each row needs its own link, as the token is given at registration. Link expects 200 even for
  // "tok-bad", so a wrong token is refused only at the create.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.token) + row.body);
    auto link = Link(row.token);
    link->SendText(Request("create", "c", row.body));
    Object::Ptr reply = Json(link->Receive());
    EXPECT_EQ(row.code, reply->getValue<int>("responseCode"));
    EXPECT_EQ("create", reply->getValue<std::string>("messageType"));
  }
}

TEST_F(MediaProtocolTest, FollowsItsScriptPerMessageType) {
  // Each invite uses up one step, in order, and modify has a separate script.
  media_.ScriptReplies("invite", {{MediaReplyStep::kDrop, 0},
                                  {MediaReplyStep::kCode, 404},
                                  {MediaReplyStep::kCode, 405},
                                  {MediaReplyStep::kTwice, 200}});
  media_.ScriptReplies("modify", {{MediaReplyStep::kCode, 431}, {MediaReplyStep::kCode, 432}});
  auto link = Link();
  // The dropped reply: the next frame answers the next request.
  link->SendText(Request("invite", "i-1", Offer()));
  // Frames arrive in order, so reading the answer to x-1 first proves that i-1 got none, without
  // waiting for a timeout.
  link->SendText(Request("info", "x-1", "{}"));
  EXPECT_EQ("x-1", Json(link->Receive())->getValue<std::string>("requestId"));
  // Invite goes on with its second and third steps. Modify has only two steps, so its third
  // request falls back to the normal 200 with an answer.
  const std::pair<const char*, int> codes[] = {{"invite", 404}, {"invite", 405}, {"modify", 431},
                                               {"modify", 432}, {"modify", 200}};
  for (const auto& [type, code] : codes) {
    link->SendText(Request(type, "c", Offer()));
    Object::Ptr reply = Json(link->Receive());
    EXPECT_EQ(code, reply->getValue<int>("responseCode"));
    EXPECT_EQ(code == 200, reply->getObject("body")->has("jsep"));
  }
  link->SendText(Request("invite", "i-twice", Offer()));
  const std::string once = link->Receive();
  // The whole frame is repeated, request id included.
  EXPECT_EQ(once, link->Receive());
  EXPECT_EQ("i-twice", Json(once)->getValue<std::string>("requestId"));
  // A close instead of a reply.
  media_.ScriptReplies("hangup", {{MediaReplyStep::kClose, 0}});
  link->SendText(Request("hangup", "h", "{}"));
  int op = 0;
  link->Receive(&op);
  // The mask strips the final-frame flag that Poco returns along with the opcode.
  EXPECT_EQ(Poco::Net::WebSocket::FRAME_OP_CLOSE, op & Poco::Net::WebSocket::FRAME_OP_BITMASK);
}

TEST_F(MediaProtocolTest, TheRoomsStreamsAreOfferedOnceALinksFirstInviteIsAnswered) {
  // Nothing calls AnnounceStreams in this test; the announcement comes from the invite alone.
  media_.SetRoomStreams({{"hana", "Hana", "main", 0}, {"hugo", "Hugo", "main", 0}});
  auto link = Link();
  // A refused invite offers nothing.
  media_.ScriptReplies("invite", {{MediaReplyStep::kCode, 500}});
  link->SendText(Request("invite", "i-0", Offer()));
  EXPECT_EQ(500, Json(link->Receive())->getValue<int>("responseCode"));
  // Sent before anything more is read, so an announcement wrongly made after the refusal would
  // turn up in place of this reply.
  link->SendText(Request("invite", "i-1", Offer()));
  // The answer must come before the announcement.
  EXPECT_EQ("i-1", Json(link->Receive())->getValue<std::string>("requestId"));
  Object::Ptr announced = Json(link->Receive());
  ASSERT_EQ("newStream", announced->getObject("body")->getValue<std::string>("type"));
  Poco::JSON::Array::Ptr streams = announced->getObject("body")->getArray("streams");
  ASSERT_EQ(2u, streams->size());
  EXPECT_EQ("hana", streams->getObject(0)->getValue<std::string>("id"));
  EXPECT_EQ("Hugo", streams->getObject(1)->getValue<std::string>("display"));
  // Once per link: the next invite has only its answer, and the streams
  // are subscribable.
  link->SendText(Request("invite", "i-2", Offer()));
  EXPECT_EQ("i-2", Json(link->Receive())->getValue<std::string>("requestId"));
  link->SendText(Request("subscribe", "s", Offer(R"(,"streams":["hugo"])")));
  // This reply being the next frame shows that i-2 brought no second announcement.
  EXPECT_EQ("s", Json(link->Receive())->getValue<std::string>("requestId"));
  EXPECT_EQ(std::vector<std::string>{"hugo"}, media_.Subscribed());
  // A new link (a re-join) is offered them again.
  auto again = Link();
  // The first link is still open here, so the offer is remembered for each link and not for the
  // whole room.
  again->SendText(Request("invite", "j-1", Offer()));
  EXPECT_EQ("j-1", Json(again->Receive())->getValue<std::string>("requestId"));
  EXPECT_EQ("newStream", Json(again->Receive())->getObject("body")->getValue<std::string>("type"));
}

TEST_F(MediaProtocolTest, SendsServerRequestsAndRecordsTheirResponses) {
  auto link = Link();
  // The stream is announced and subscribed first, so that the fake's own offer has something to
  // carry and RemoveStream something to remove. Both resulting frames are read off, leaving the
  // link empty for the loop.
  media_.AnnounceStreams({{"far-1", "Far", "main", 0}});
  link->Receive();
  link->SendText(Request("subscribe", "s", Offer(R"(,"streams":["far-1"])")));
  link->Receive();
  // `send` makes the fake send one request and returns its id, which the client then has to repeat
  // in its response.
  struct Row {
    std::function<std::string()> send;
    const char* type;
    const char* check;  // a body member it carries
  };
  // The calls run later, in the loop, in this order. The invite must come before RemoveStream, or
  // its offer would no longer carry far-1.
  std::vector<Row> rows = {
      {[&] { return media_.SendInvite(); }, "invite", "jsep"},
      {[&] { return media_.SendAnswer("v=0 x"); }, "answer", "jsep"},
      {[&] { return media_.SendHangup(10); }, "hangup", "causeCode"},
      {[&] { return media_.RemoveStream("far-1"); }, "info", "stream"},
  };
  // The type and body are copied into each function, because it is called after this loop's
  // variables are gone.
  for (const auto& [type, body] : MediaProtocol::ExampleInfoBodies())
    rows.push_back({[&, t = type, b = body] { return media_.SendInfo(t, b); }, "info", "type"});
  for (const Row& row : rows) {
    const std::string id = row.send();
    SCOPED_TRACE(id);
    Object::Ptr request = Json(link->Receive());
    EXPECT_EQ(id, request->getValue<std::string>("requestId"));
    EXPECT_EQ(row.type, request->getValue<std::string>("messageType"));
    EXPECT_EQ("media", request->getValue<std::string>("topic"));
    EXPECT_TRUE(request->getObject("body")->has(row.check));
    link->SendText(R"({"topic":"media","response":true,"responseCode":200,"messageType":")" +
                   std::string(row.type) + R"(","requestId":")" + id + R"("})");
    // Waiting in every round makes sure that all responses are recorded before they are counted
    // below.
    EXPECT_TRUE(media_.WaitForResponseTo(id, kWait));
  }
  // The far side's offer carries the subscribed stream; after its removal
  // nothing is subscribed.
  Object::Ptr invite, hangup;
  // The list holds both directions. The client's responses bear the same message types but have no
  // body, so taking one of them would break the checks below.
  for (const cloudsim::MediaExchange& e : media_.Exchanges()) {
    if (e.from_client) continue;
    if (e.message_type == "invite") invite = Json(e.text);
    if (e.message_type == "hangup") hangup = Json(e.text);
  }
  ASSERT_FALSE(invite.isNull());
  ASSERT_FALSE(hangup.isNull());
  EXPECT_NE(std::string::npos, AnswerSdp(invite).find("msid:far-1"));
  // Removing the stream also ended the subscription, without an unsubscribe from the client.
  EXPECT_TRUE(media_.Subscribed().empty());
  EXPECT_EQ(10, hangup->getObject("body")->getValue<int>("causeCode"));
  // One response for each row, so the earlier subscribe request is not counted as one.
  EXPECT_EQ(rows.size(), media_.Responses().size());
  for (const cloudsim::MediaExchange& e : media_.Responses()) EXPECT_EQ(200, e.response_code);
  // Another topic reaches the link as it is and expects nothing back.
  media_.SendOtherTopic("elsewhere", R"({"x":1})");
  EXPECT_EQ("elsewhere", Json(link->Receive())->getValue<std::string>("topic"));
}

TEST_F(MediaProtocolTest, RefusesUpgradesWhileTold) {
  // Refuses the next two upgrades; the third, made by Link below, goes through.
  fake_.RefuseUpgrades(2);
  for (int i = 0; i < 2; ++i)
    EXPECT_THROW(cloudsim_test::WsLink(ca_.ca_file(), fake_.port(), "/media/ws"),
                 Poco::Net::WebSocketException);
  // Refused attempts count as upgrades but not as accepted.
  EXPECT_EQ(2u, fake_.Upgrades());
  EXPECT_EQ(0u, fake_.Accepted());
  auto link = Link();
  EXPECT_EQ(1u, fake_.Accepted());
  // In effect refuses without end, and the link accepted earlier stays in the count.
  fake_.RefuseUpgrades(SIZE_MAX);
  for (int i = 0; i < 3; ++i)
    EXPECT_THROW(cloudsim_test::WsLink(ca_.ca_file(), fake_.port(), "/media/ws"),
                 Poco::Net::WebSocketException);
  EXPECT_EQ(1u, fake_.Accepted());
}

}  // namespace media_protocol_test
