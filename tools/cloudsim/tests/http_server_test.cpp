#include "cloudsim/http_server.h"

#include <atomic>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include <Poco/InflatingStream.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;

struct Reply {
  int status = 0;
  std::string body;
  Poco::Net::HTTPResponse response;
};

Reply Get(Poco::Net::HTTPClientSession& session, const std::string& path,
          const std::string& method = "GET", const std::string& body = "") {
  Poco::Net::HTTPRequest req(method, path, Poco::Net::HTTPMessage::HTTP_1_1);
  if (!body.empty()) req.setContentLength(static_cast<std::streamsize>(body.size()));
  session.sendRequest(req) << body;
  Reply r;
  std::istream& in = session.receiveResponse(r.response);
  Poco::StreamCopier::copyToString(in, r.body);
  r.status = static_cast<int>(r.response.getStatus());
  return r;
}

TEST(HttpServerTest, RoutesAnswerAndRecordEveryRequest) {
  HttpServer server;
  server.Route("GET", "/a", Response::Text(200, "alpha"));
  server.Route("POST", "/a", [](const RecordedRequest& r) {
    return Response::Text(201, "got " + r.body);
  });
  server.Route("*", "/pre/*", [](const RecordedRequest& r) {
    return Response::Text(200, r.method + " " + r.path + " " + r.query);
  });
  server.Route("GET", "/moved", Response::Redirect(302, "http://localhost:1/next"));
  server.Route("GET", "/replaced", Response::Text(200, "old"));
  server.Route("GET", "/replaced", Response::Text(200, "new"));

  Poco::Net::HTTPClientSession session("127.0.0.1", server.port());
  session.setKeepAlive(true);
  struct Case {
    std::string method, path, body;
    int status;
    std::string reply;
  };
  const Case cases[] = {
      {"GET", "/a", "", 200, "alpha"},
      {"POST", "/a", "x=1", 201, "got x=1"},
      {"PUT", "/pre/deep/er?q=1&r=2", "", 200, "PUT /pre/deep/er q=1&r=2"},
      {"GET", "/replaced", "", 200, "new"},
      {"GET", "/moved", "", 302, ""},
      {"GET", "/nothing", "", 404, "no route"},
      {"DELETE", "/a", "", 404, "no route"},
  };
  for (const auto& c : cases) {
    Reply r = Get(session, c.path, c.method, c.body);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(r.body, c.reply) << c.method << " " << c.path;
    if (c.status == 302) {
      EXPECT_EQ(r.response.get("Location", ""), "http://localhost:1/next");
      EXPECT_EQ(r.response.getReason(), "Found");
    }
  }
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), std::size(cases));
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].body, "x=1");
  EXPECT_EQ(reqs[1].Header("content-length").value_or(""), "3");
  EXPECT_EQ(reqs[2].target, "/pre/deep/er?q=1&r=2");
  EXPECT_EQ(reqs[2].path, "/pre/deep/er");
  EXPECT_EQ(reqs[2].query, "q=1&r=2");
  for (size_t i = 0; i < reqs.size(); ++i) {
    EXPECT_EQ(reqs[i].sequence, i + 1);
    EXPECT_EQ(reqs[i].version, "HTTP/1.1");
    EXPECT_EQ(reqs[i].Header("Host").value_or(""),
              "127.0.0.1:" + std::to_string(server.port()));
  }
}

TEST(HttpServerTest, KeepAliveReuseShowsInConnectionIds) {
  HttpServer server;
  server.Route("GET", "/k", Response::Text(200, "k"));
  server.Route("GET", "/bye", [] {
    Response r = Response::Text(200, "bye");
    r.close = true;
    return r;
  }());
  Poco::Net::HTTPClientSession one("127.0.0.1", server.port());
  Poco::Net::HTTPClientSession two("127.0.0.1", server.port());
  one.setKeepAlive(true);
  two.setKeepAlive(true);
  Get(one, "/k");
  Get(one, "/k");
  Get(two, "/k");
  Reply bye = Get(one, "/bye");
  EXPECT_EQ(bye.response.get("Connection", ""), "close");
  Get(one, "/k");  // Poco reconnects after the close

  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 5u);
  EXPECT_EQ(reqs[0].connection_id, reqs[1].connection_id);
  EXPECT_EQ(reqs[0].connection_id, reqs[3].connection_id);
  EXPECT_NE(reqs[0].connection_id, reqs[2].connection_id);
  EXPECT_NE(reqs[3].connection_id, reqs[4].connection_id);
  EXPECT_EQ(reqs[0].index_on_connection, 0u);
  EXPECT_EQ(reqs[1].index_on_connection, 1u);
  EXPECT_EQ(reqs[3].index_on_connection, 2u);
  EXPECT_EQ(reqs[4].index_on_connection, 0u);

  ASSERT_TRUE(server.WaitForClosed(reqs[3].connection_id, 2s));
  for (const auto& c : server.Connections()) {
    if (c.id == reqs[3].connection_id) {
      EXPECT_EQ(c.closed, CloseReason::kServerClosed);
      EXPECT_EQ(c.requests, 3u);
    }
  }
  two.reset();  // the client side closes
  ASSERT_TRUE(server.WaitForClosed(reqs[2].connection_id, 2s));
  for (const auto& c : server.Connections()) {
    if (c.id == reqs[2].connection_id) {
      EXPECT_EQ(c.closed, CloseReason::kPeerClosed);
    }
  }
}

TEST(HttpServerTest, ChunkedBodiesUseTheScriptedChunkSizesOnTheWire) {
  HttpServer server;
  Response r = Response::Text(200, std::string(26, 'a') + "bc");
  r.framing = Framing::kChunked;
  r.chunk_sizes = {26, 1};
  server.Route("GET", "/c", r);

  RawClient raw(server.port());
  ASSERT_TRUE(raw.Send("GET /c HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::string wire = raw.ReadUntil("0\r\n\r\n");
  std::string head = wire.substr(0, wire.find("\r\n\r\n") + 4);
  EXPECT_NE(head.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
  EXPECT_EQ(head.find("Content-Length"), std::string::npos);
  EXPECT_EQ(wire.substr(head.size()),
            "1A\r\n" + std::string(26, 'a') + "\r\n1\r\nb\r\n1\r\nc\r\n0\r\n\r\n");

  // Poco's reader decodes the same bytes to the body.
  Poco::Net::HTTPClientSession session("127.0.0.1", server.port());
  EXPECT_EQ(Get(session, "/c").body, std::string(26, 'a') + "bc");
}

TEST(HttpServerTest, EncodedBodiesInflateToTheOriginal) {
  const std::string text(5000, 'z');
  HttpServer server;
  for (auto [path, enc] : {std::pair{"/gzip", Encoding::kGzip}, {"/deflate", Encoding::kDeflate}}) {
    Response r = Response::Text(200, text);
    r.encoding = enc;
    server.Route("GET", path, r);
  }
  Response chunked_gzip = Response::Text(200, text);
  chunked_gzip.encoding = Encoding::kGzip;
  chunked_gzip.framing = Framing::kChunked;
  chunked_gzip.chunk_sizes = {7};
  server.Route("GET", "/gzip-chunked", chunked_gzip);

  Poco::Net::HTTPClientSession session("127.0.0.1", server.port());
  struct Case {
    const char* path;
    const char* encoding;
    Poco::InflatingStreamBuf::StreamType type;
  };
  for (const Case& c : {Case{"/gzip", "gzip", Poco::InflatingStreamBuf::STREAM_GZIP},
                        Case{"/deflate", "deflate", Poco::InflatingStreamBuf::STREAM_ZLIB},
                        Case{"/gzip-chunked", "gzip", Poco::InflatingStreamBuf::STREAM_GZIP}}) {
    Reply r = Get(session, c.path);
    EXPECT_EQ(r.response.get("Content-Encoding", ""), c.encoding) << c.path;
    EXPECT_LT(r.body.size(), text.size()) << c.path;
    std::istringstream in(r.body);
    Poco::InflatingInputStream inflater(in, c.type);
    std::string plain;
    Poco::StreamCopier::copyToString(inflater, plain);
    EXPECT_EQ(plain, text) << c.path;
    EXPECT_EQ(Inflate(r.body), text) << c.path;
  }
  EXPECT_THROW(Inflate("not a compressed stream"), std::runtime_error);
}

TEST(HttpServerTest, RawHeadAndHeaderOrderAreKeptAsSent) {
  HttpServer server;
  server.Route("POST", "/h", Response::Text(200, "ok"));
  RawClient raw(server.port());
  const std::string head =
      "POST /h?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: a=1;\r\nX-Mid:   v  \r\n"
      "Cookie: b=2;\r\nContent-Length: 3\r\n\r\n";
  ASSERT_TRUE(raw.Send(head + "abc"));
  EXPECT_NE(raw.ReadResponse().find("200 OK"), std::string::npos);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].raw_head, head);
  EXPECT_EQ(reqs[0].body, "abc");
  ASSERT_EQ(reqs[0].headers.size(), 5u);
  const char* names[] = {"Host", "Cookie", "X-Mid", "Cookie", "Content-Length"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(reqs[0].headers[i].name, names[i]);
  EXPECT_EQ(reqs[0].headers[2].value, "v");
  EXPECT_EQ(reqs[0].HeaderCount("cookie"), 2u);
}

TEST(HttpServerTest, ChunkedRequestBodiesAreDecoded) {
  HttpServer server;
  server.Route("POST", "/up", Response::Text(200, "ok"));
  RawClient raw(server.port());
  ASSERT_TRUE(raw.Send("POST /up HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "3;ext=1\r\nabc\r\nA\r\n0123456789\r\n0\r\nTrailer: t\r\n\r\n"));
  EXPECT_NE(raw.ReadResponse().find("200 OK"), std::string::npos);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_TRUE(reqs[0].chunked);
  EXPECT_EQ(reqs[0].body, "abc0123456789");
}

TEST(HttpServerTest, RawAndSplitResponsesGoOutAsScripted) {
  HttpServer server;
  Response two = Response::Raw(
      "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\naHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nb");
  server.Route("GET", "/two", two);
  Response split = Response::Text(200, "0123456789");
  split.split_bytes = 1;
  split.split_pause_ms = 5;
  server.Route("GET", "/split", split);

  RawClient raw(server.port());
  raw.Send("GET /two HTTP/1.1\r\nHost: h\r\n\r\n");
  std::string got = raw.ReadN(two.raw.size());
  EXPECT_EQ(got, two.raw);

  raw.Send("GET /split HTTP/1.1\r\nHost: h\r\n\r\n");
  // One byte per send with pauses: the first read cannot hold everything.
  std::string first = raw.ReadSome();
  EXPECT_GE(first.size(), 1u);
  EXPECT_LT(first.size(), 20u);
  std::string rest = raw.ReadUntil("0123456789");
  EXPECT_NE((first + rest).find("\r\n\r\n0123456789"), std::string::npos);
}

TEST(HttpServerTest, UntilCloseAndResetEndTheConnection) {
  HttpServer server;
  Response until = Response::Text(200, "till the end");
  until.framing = Framing::kUntilClose;
  server.Route("GET", "/u", until);
  Response reset = Response::Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
  reset.reset_after = true;
  server.Route("GET", "/r", reset);

  RawClient a(server.port());
  a.Send("GET /u HTTP/1.1\r\nHost: h\r\n\r\n");
  std::string all = a.ReadToClose();
  EXPECT_TRUE(a.closed());
  EXPECT_EQ(all.find("Content-Length"), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 12), "till the end");

  RawClient b(server.port());
  b.Send("GET /r HTTP/1.1\r\nHost: h\r\n\r\n");
  std::string part = b.ReadToClose();
  EXPECT_TRUE(b.closed());
  EXPECT_EQ(b.last_errno(), ECONNRESET);
}

TEST(HttpServerTest, GateAndClockHoldTheResponse) {
  std::atomic<uint64_t> now{1000};
  ServerOptions options;
  options.safety.clock_ms = [&now] { return now.load(); };
  HttpServer server(options);
  auto gate = std::make_shared<Gate>();
  Response held = Response::Text(200, "released");
  held.gate = gate;
  server.Route("GET", "/gate", held);
  Response delayed = Response::Text(200, "later");
  delayed.delay_ms = 60000;
  server.Route("GET", "/delay", delayed);

  RawClient a(server.port());
  a.Send("GET /gate HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(a.ReadSome(100ms), "");
  gate->Open();
  EXPECT_NE(a.ReadResponse().find("released"), std::string::npos);

  RawClient b(server.port());
  b.Send("GET /delay HTTP/1.1\r\nHost: h\r\n\r\n");
  ASSERT_TRUE(server.WaitForRequests(2, 2s));
  EXPECT_EQ(b.ReadSome(100ms), "");
  now += 59999;
  EXPECT_EQ(b.ReadSome(50ms), "");
  now += 1;
  EXPECT_NE(b.ReadResponse().find("later"), std::string::npos);
}

// One byte per step of the server's clock, and a client that goes away
// meanwhile is seen as gone.
TEST(HttpServerTest, ADripSendsAByteAClockStepAndSeesTheClientClose) {
  std::atomic<uint64_t> now{1000};
  ServerOptions options;
  options.safety.clock_ms = [&now] { return now.load(); };
  HttpServer server(options);
  Response drip = Response::Text(200, "0123456789");
  drip.drip_ms = 1000;
  server.Route("GET", "/drip", drip);

  RawClient a(server.port());
  a.Send("GET /drip HTTP/1.1\r\nHost: h\r\n\r\n");
  std::string got = a.ReadN(1);
  for (int i = 0; i < 3; ++i) {
    now += 1000;
    got += a.ReadN(1);
  }
  EXPECT_EQ(got, "HTTP");
  ASSERT_EQ(server.Connections().size(), 1u);
  const uint64_t id = server.Connections()[0].id;
  a.Close();
  ASSERT_TRUE(server.WaitForClosed(id, 5s));
  EXPECT_EQ(server.Connections()[0].closed, CloseReason::kPeerClosed);
}

TEST(HttpServerTest, CloseIdleConnectionsEndsWaitingKeepAlives) {
  HttpServer server;
  server.Route("GET", "/k", Response::Text(200, "k"));
  RawClient raw(server.port());
  raw.Send("GET /k HTTP/1.1\r\nHost: h\r\n\r\n");
  raw.ReadResponse();
  ASSERT_TRUE(server.WaitForRequests(1, 2s));
  server.CloseIdleConnections();
  raw.ReadToClose();
  EXPECT_TRUE(raw.closed());
  ASSERT_TRUE(server.WaitForClosed(1, 2s));
  EXPECT_EQ(server.Connections()[0].closed, CloseReason::kServerClosed);
}

TEST(HttpServerTest, BadRequestsGetAnErrorAndAClose) {
  ServerOptions options;
  options.max_head_bytes = 1024;
  options.max_body_bytes = 10;
  HttpServer server(options);
  server.Route("*", "*", Response::Text(200, "ok"));
  struct Case {
    std::string bytes;
    const char* status;
  };
  const Case cases[] = {
      {"garbage\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nX: " + std::string(2000, 'x') + "\r\n\r\n", "431"},
      {"POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n", "413"},
      {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", "400"},
  };
  for (const auto& c : cases) {
    RawClient raw(server.port());
    raw.Send(c.bytes);
    std::string reply = raw.ReadToClose();
    EXPECT_EQ(reply.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.bytes.substr(0, 30);
    EXPECT_TRUE(raw.closed());
  }
  ASSERT_TRUE(server.WaitForConnections(std::size(cases), 2s));
  for (const auto& c : server.Connections()) {
    ASSERT_TRUE(server.WaitForClosed(c.id, 2s));
  }
  for (const auto& c : server.Connections()) {
    EXPECT_EQ(c.closed, CloseReason::kError);
    EXPECT_FALSE(c.error.empty());
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpServerTest, SequenceRepeatsItsLastResponse) {
  HttpServer server;
  server.Route("GET", "/s", Sequence({Response::Text(401, "first"), Response::Text(200, "then")}));
  Poco::Net::HTTPClientSession session("127.0.0.1", server.port());
  EXPECT_EQ(Get(session, "/s").status, 401);
  EXPECT_EQ(Get(session, "/s").status, 200);
  EXPECT_EQ(Get(session, "/s").body, "then");
}

TEST(HttpServerTest, TakeOverHandsTheConnectionToTheRoute) {
  HttpServer server;
  Response up = Response::Raw("HTTP/1.1 101 Switching Protocols\r\n\r\n");
  up.take_over = [](RawConnection& c, const RecordedRequest&) {
    char buf[16];
    long n = c.Read(buf, sizeof buf, 2000ms);
    if (n > 0) c.Write("echo:" + std::string(buf, static_cast<size_t>(n)));
  };
  server.Route("GET", "/up", up);
  RawClient raw(server.port());
  raw.Send("GET /up HTTP/1.1\r\nHost: h\r\n\r\nhello");
  std::string all = raw.ReadToClose();
  EXPECT_EQ(all, "HTTP/1.1 101 Switching Protocols\r\n\r\necho:hello");
}

TEST(HttpServerTest, SafetyLimitsStopSilentPeersAndTheServer) {
  ServerOptions options;
  options.safety.idle_timeout = 200ms;
  options.safety.lifetime = 800ms;
  HttpServer server(options);
  RawClient silent(server.port());
  auto start = std::chrono::steady_clock::now();
  silent.ReadToClose(3s);
  EXPECT_TRUE(silent.closed());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms);
  ASSERT_TRUE(server.WaitForClosed(1, 2s));
  EXPECT_EQ(server.Connections()[0].closed, CloseReason::kIdleTimeout);

  std::this_thread::sleep_for(800ms - (std::chrono::steady_clock::now() - start) + 200ms);
  RawClient late(server.port());  // past the lifetime: the server stopped itself
  EXPECT_FALSE(late.connected());
}

TEST(HttpServerTest, HelpersKnowLoopbackAndReasons) {
  for (const char* h : {"127.0.0.1", "127.1.2.3", "localhost", "LOCALHOST", "::1", "[::1]"}) {
    EXPECT_TRUE(IsLoopbackHost(h)) << h;
  }
  for (const char* h : {"10.0.0.1", "128.0.0.1", "example.com", "", "::2", "127.0.0.1.evil"}) {
    EXPECT_FALSE(IsLoopbackHost(h)) << h;
  }
  EXPECT_EQ(ReasonPhrase(302), "Found");
  EXPECT_EQ(ReasonPhrase(308), "Permanent Redirect");
  EXPECT_EQ(ReasonPhrase(799), "");
}

}  // namespace
