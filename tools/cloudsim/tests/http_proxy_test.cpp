#include "cloudsim/http_proxy.h"

#include <gtest/gtest.h>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include "cloudsim/http_server.h"
#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;

std::string Fetch(Poco::Net::HTTPClientSession& s, const std::string& target, int* status) {
  Poco::Net::HTTPRequest req("GET", target, Poco::Net::HTTPMessage::HTTP_1_1);
  s.sendRequest(req);
  Poco::Net::HTTPResponse resp;
  std::string body;
  Poco::StreamCopier::copyToString(s.receiveResponse(resp), body);
  *status = static_cast<int>(resp.getStatus());
  return body;
}

TEST(HttpProxyTest, AbsoluteFormIsForwardedInOriginFormWithKeepAlive) {
  HttpServer target;
  Response chunked = Response::Text(200, "chunky body");
  chunked.framing = Framing::kChunked;
  chunked.chunk_sizes = {3};
  target.Route("GET", "/c", chunked);
  target.Route("GET", "/a", Response::Text(200, "plain"));
  HttpProxy proxy;

  Poco::Net::HTTPClientSession session("127.0.0.1", target.port());
  session.setProxy("127.0.0.1", proxy.port());
  session.setKeepAlive(true);
  int status = 0;
  EXPECT_EQ(Fetch(session, "/a?x=1", &status), "plain");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Fetch(session, "/c", &status), "chunky body");

  auto recs = proxy.Records();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].form, ProxyRequestForm::kAbsolute);
  EXPECT_EQ(recs[0].target, "http://127.0.0.1:" + std::to_string(target.port()) + "/a?x=1");
  EXPECT_EQ(recs[0].dest_port, target.port());
  EXPECT_EQ(recs[0].upstream_status, 200);
  EXPECT_EQ(recs[0].connection_id, recs[1].connection_id);

  auto reqs = target.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].target, "/a?x=1");
  EXPECT_FALSE(reqs[0].Header("Proxy-Connection").has_value());
  EXPECT_EQ(reqs[0].connection_id, reqs[1].connection_id);
}

TEST(HttpProxyTest, OriginFormWithHostAndConnectTunnel) {
  HttpServer target;
  target.Route("GET", "/o", Response::Text(200, "origin"));
  HttpProxy proxy;

  RawClient a(proxy.port());
  a.Send("GET /o HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(target.port()) +
         "\r\nProxy-Connection: keep-alive\r\n\r\n");
  EXPECT_NE(a.ReadResponse().find("origin"), std::string::npos);

  RawClient b(proxy.port());
  b.Send("CONNECT localhost:" + std::to_string(target.port()) + " HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(b.ReadUntil("\r\n\r\n"), "HTTP/1.1 200 Connection established\r\n\r\n");
  b.Send("GET /o HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_NE(b.ReadResponse().find("origin"), std::string::npos);

  ASSERT_TRUE(proxy.WaitForRecords(2, 2s));
  auto recs = proxy.Records();
  EXPECT_EQ(recs[0].form, ProxyRequestForm::kOrigin);
  EXPECT_EQ(recs[1].form, ProxyRequestForm::kConnect);
  EXPECT_EQ(recs[1].dest_host, "localhost");
}

TEST(HttpProxyTest, RefusesOutsideTargetsAndChecksCredentials) {
  HttpServer target;
  target.Route("GET", "/s", Response::Text(200, "secret"));
  HttpProxyOptions o;
  o.user = "pu";
  o.password = "pp";
  HttpProxy proxy(o);

  Poco::Net::HTTPClientSession anonymous("127.0.0.1", target.port());
  anonymous.setProxy("127.0.0.1", proxy.port());
  int status = 0;
  Fetch(anonymous, "/s", &status);
  EXPECT_EQ(status, 407);

  Poco::Net::HTTPClientSession authed("127.0.0.1", target.port());
  authed.setProxy("127.0.0.1", proxy.port());
  authed.setProxyCredentials("pu", "pp");
  EXPECT_EQ(Fetch(authed, "/s", &status), "secret");
  EXPECT_EQ(status, 200);

  const std::string auth = "Proxy-Authorization: Basic cHU6cHA=\r\n";  // pu:pp
  for (const std::string& line :
       {std::string("GET http://10.0.0.1/ HTTP/1.1\r\nHost: 10.0.0.1\r\n"),
        std::string("CONNECT example.com:443 HTTP/1.1\r\nHost: example.com\r\n")}) {
    RawClient raw(proxy.port());
    raw.Send(line + auth + "\r\n");
    EXPECT_EQ(raw.ReadToClose().substr(0, 12), "HTTP/1.1 403");
  }
  auto recs = proxy.Records();
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_FALSE(recs[0].auth_ok);
  EXPECT_TRUE(recs[1].auth_ok);
  EXPECT_EQ(recs[2].status, 403);
  EXPECT_EQ(recs[3].status, 403);
  EXPECT_EQ(target.RequestCount(), 1u);
}

TEST(HttpProxyTest, TlsStraightToTheProxyOrThePlainServerEndsAtOnce) {
  HttpProxy proxy;
  HttpServer server;
  const std::string client_hello("\x16\x03\x01\x00\x05hello", 10);
  for (uint16_t port : {proxy.port(), server.port()}) {
    RawClient raw(port);
    raw.Send(client_hello);
    raw.ReadToClose(1s);
    EXPECT_TRUE(raw.closed()) << port;
  }
  ASSERT_TRUE(proxy.WaitForRecords(1, 2s));
  EXPECT_NE(proxy.Records()[0].error.find("TLS"), std::string::npos);
  ASSERT_TRUE(server.WaitForClosed(1, 2s));
  EXPECT_NE(server.Connections()[0].error.find("TLS"), std::string::npos);
}

}  // namespace
