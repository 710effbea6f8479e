// The server side against Poco's HTTP and websocket clients.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/WebSocket.h>
#include <Poco/StreamCopier.h>

#include "nimbotest/eventually.h"
#include "websocket/wsswrapper.h"

namespace {

// What the last request looked like, for the test thread.
struct Last {
  // The request handler writes the fields below and the tests read them, both while holding this
  // lock, so a test sees the values of one request together.
  std::mutex mu;
  std::string uri;
  bool post = false;
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> form;
  std::string body;
  // Never reset, and shared by the tests of this process, so a test compares it with a count it
  // took earlier instead of expecting a fixed number.
  int requests = 0;
};
// The server creates the EchoConn objects itself and a test has no handle on them, so handler and
// test meet in this one function-local static.
Last& TheLast() {
  static Last l;
  return l;
}

// Answers every request with its uri; echoes websocket texts upper-cased.
class EchoConn : public CWSSConn {
 public:
  int onHttpRequest() override {
    Last& l = TheLast();
    {
      // The record is stored before the response is sent, so a client that has its reply finds its
      // own request here. The inner scope releases the lock before the send.
      std::lock_guard<std::mutex> g(l.mu);
      l.uri = uri();
      l.post = isPost();
      l.query = queryParams();
      l.form = formParams();
      l.body = body();
      ++l.requests;
    }
    sendHttpResponse(200, "text/plain", "got " + uri());
    return 1;
  }
  void onText(const char* p, size_t n) override {
    std::string s(p, n);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 0x7f can have.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    writeText(s.data(), s.size());
  }
};

// Each test gets a new fixture object and thus its own running server, while the record behind
// TheLast() carries over from test to test.
class WssServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TWSSContextParam p;
    std::memset(&p, 0, sizeof(p));
    // No fixed port is asked for; the one actually bound is read back through port(), which
    // Session() uses to connect.
    p.m_nPort = 0;
    p.m_nTimeoutSec = 5;
    ASSERT_TRUE(server_.Start(p));
    ASSERT_GT(server_.port(), 0);
  }
  std::unique_ptr<Poco::Net::HTTPClientSession> Session() {
    auto s = std::make_unique<Poco::Net::HTTPClientSession>("127.0.0.1",
                                                            static_cast<Poco::UInt16>(server_.port()));
    // Five seconds without an answer make the Poco call throw, so a silent server fails the test
    // instead of hanging it.
    s->setTimeout(Poco::Timespan(5, 0));
    return s;
  }
  // The session must stay alive until the body is copied, since the response stream belongs to it.
  std::string Get(const std::string& target, int* status) {
    auto s = Session();
    Poco::Net::HTTPRequest req(Poco::Net::HTTPRequest::HTTP_GET, target, Poco::Net::HTTPMessage::HTTP_1_1);
    s->sendRequest(req);
    Poco::Net::HTTPResponse rsp;
    std::istream& in = s->receiveResponse(rsp);
    std::string body;
    Poco::StreamCopier::copyToString(in, body);
    *status = rsp.getStatus();
    return body;
  }
  CWSSServer<EchoConn> server_;
};

TEST_F(WssServerTest, GetCarriesTheQueryByTheParameterRules) {
  int status = 0;
  // The second k wins, "lone" has no equals sign and is dropped, "+" becomes a space, %41 becomes
  // "A", and the empty piece between the two ampersands is skipped. The uri comes back without its
  // query.
  EXPECT_EQ("got /path", Get("/path?k=1&k=2&lone&sp=a+b&pc=%41z&&x=y", &status));
  EXPECT_EQ(200, status);
  Last& l = TheLast();
  std::lock_guard<std::mutex> g(l.mu);
  EXPECT_EQ("/path", l.uri);
  EXPECT_FALSE(l.post);
  const std::map<std::string, std::string> want = {{"k", "2"}, {"sp", "a b"}, {"pc", "Az"}, {"x", "y"}};
  EXPECT_EQ(want, l.query);
}

TEST_F(WssServerTest, PostParsesAFormBodyOnlyForTheFormType) {
  const struct {
    const char* type;
    bool parsed;
  } rows[] = {{"application/x-www-form-urlencoded", true}, {"text/plain", false}};
  for (const auto& row : rows) {
    auto s = Session();
    Poco::Net::HTTPRequest req(Poco::Net::HTTPRequest::HTTP_POST, "/form", Poco::Net::HTTPMessage::HTTP_1_1);
    // The malformed escape %zz costs only its own pair: "bad" goes missing while "c" after it
    // still decodes to "/". The raw body is expected unchanged for both content types.
    const std::string body = "a=1&b=two+words&bad=%zz&c=%2F";
    req.setContentType(row.type);
    // The length has to be set before sendRequest, which writes the headers and returns the stream
    // that takes the body.
    req.setContentLength(static_cast<std::streamsize>(body.size()));
    s->sendRequest(req) << body;
    Poco::Net::HTTPResponse rsp;
    std::string got;
    Poco::StreamCopier::copyToString(s->receiveResponse(rsp), got);
    EXPECT_EQ(200, rsp.getStatus());
    Last& l = TheLast();
    std::lock_guard<std::mutex> g(l.mu);
    EXPECT_TRUE(l.post);
    EXPECT_EQ(body, l.body);
    if (row.parsed) {
      const std::map<std::string, std::string> want = {{"a", "1"}, {"b", "two words"}, {"c", "/"}};
      EXPECT_EQ(want, l.form);
    } else {
      EXPECT_TRUE(l.form.empty());
    }
  }
}

TEST_F(WssServerTest, OtherMethodsAndOtherUpgradesAreRefused) {
  int before;
  {
    std::lock_guard<std::mutex> g(TheLast().mu);
    before = TheLast().requests;
  }
  const char* methods[] = {"PUT", "DELETE"};
  for (const char* m : methods) {
    auto s = Session();
    Poco::Net::HTTPRequest req(m, "/x", Poco::Net::HTTPMessage::HTTP_1_1);
    req.setContentLength(0);
    bool answered_ok = false;
    try {
      s->sendRequest(req);
      Poco::Net::HTTPResponse rsp;
      s->receiveResponse(rsp);
      // A refusal may arrive as another status or as a dropped connection, which Poco reports by
      // throwing. The flag stays false in both cases, so either one passes.
      answered_ok = rsp.getStatus() == 200;
    } catch (const Poco::Exception&) {
    }
    EXPECT_FALSE(answered_ok) << m;
  }
  {
    auto s = Session();
    Poco::Net::HTTPRequest req(Poco::Net::HTTPRequest::HTTP_GET, "/x", Poco::Net::HTTPMessage::HTTP_1_1);
    req.set("Connection", "Upgrade");
    req.set("Upgrade", "foo");
    bool switched = false;
    try {
      s->sendRequest(req);
      Poco::Net::HTTPResponse rsp;
      s->receiveResponse(rsp);
      switched = rsp.getStatus() == 101;
    } catch (const Poco::Exception&) {
    }
    EXPECT_FALSE(switched);
  }
  std::lock_guard<std::mutex> g(TheLast().mu);
  // An unchanged count shows that none of the three requests reached onHttpRequest, whatever the
  // client got back.
  EXPECT_EQ(before, TheLast().requests);
}

TEST_F(WssServerTest, AWebsocketUpgradeServesTextBothWays) {
  auto s = Session();
  Poco::Net::HTTPRequest req(Poco::Net::HTTPRequest::HTTP_GET, "/ws", Poco::Net::HTTPMessage::HTTP_1_1);
  Poco::Net::HTTPResponse rsp;
  // The constructor performs the whole handshake and throws if the server does not switch
  // protocols, so getting past it proves the upgrade.
  Poco::Net::WebSocket ws(*s, req, rsp);
  ws.setReceiveTimeout(Poco::Timespan(5, 0));
  // The second text shows that the link stays usable after the first echo.
  for (const std::string text : {"hello", "again"}) {
    ws.sendFrame(text.data(), static_cast<int>(text.size()), Poco::Net::WebSocket::FRAME_TEXT);
    char buf[64];
    int flags = 0;
    const int n = ws.receiveFrame(buf, sizeof(buf), flags);
    ASSERT_GT(n, 0);
    std::string up = text;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(up, std::string(buf, static_cast<size_t>(n)));
  }
  ws.shutdown();
}

TEST(WssParams, TheParameterRules) {
  // A piece with a second equals sign, like "a=1=2", is dropped whole, as are the cut-off escape
  // "%4" and the non-hex "%GG". An empty key or an empty value is kept, as long as the equals sign
  // is there.
  const struct {
    const char* text;
    std::map<std::string, std::string> want;
  } rows[] = {
      {"a=1&a=2", {{"a", "2"}}},
      {"&&a=1&&", {{"a", "1"}}},
      {"a&b=1", {{"b", "1"}}},
      {"a=1=2&b=+x+", {{"b", " x "}}},
      {"e=%4&f=%GG&g=%41%42", {{"g", "AB"}}},
      {"=v&k=", {{"", "v"}, {"k", ""}}},
  };
  for (const auto& row : rows) {
    std::map<std::string, std::string> got;
    WssParseParams(row.text, &got);
    EXPECT_EQ(row.want, got) << row.text;
  }
  std::map<std::string, std::string> got;
  // The limit is inclusive: a value of exactly WSS_MAX_PARAM bytes stays, and one byte more drops
  // the pair without stopping the parse of what follows.
  WssParseParams("long=" + std::string(WSS_MAX_PARAM + 1, 'v') + "&ok=" + std::string(WSS_MAX_PARAM, 'v'), &got);
  EXPECT_EQ(0u, got.count("long"));
  EXPECT_EQ(1u, got.count("ok"));
}

}  // namespace
