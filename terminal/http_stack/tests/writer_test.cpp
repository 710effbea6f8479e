// The exact request text the stack writes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "http_stack/httpstack.h"
#include "httpwriter.h"
#include "test_support.h"

using namespace lohttp;

namespace {

TWire Write(CHttpRequest req, int proxyMode = HTTP_PROXY_NONE, bool tls = false,
            const std::string& user = "", const std::string& pass = "") {
  CHttpTransaction t(req, nullptr);
  return BuildWire(&t, proxyMode, tls, user, pass);
}

TEST(RequestWriter, PostAndGetHeadsInTheirOrder) {
  TWire post = Write(CHttpRequest("http://10.0.0.5/p", HTTP_METHOD_POST, "a=1", 0, nullptr));
  ASSERT_TRUE(post.ok);
  EXPECT_EQ(
      "POST /p HTTP/1.1\r\nHost: 10.0.0.5\r\nConnection: keep-alive\r\nContent-Length: 3\r\n"
      "Accept-Encoding: gzip, deflate\r\n\r\na=1",
      post.head);
  TWire get = Write(CHttpRequest("https://h.example:8443/q?x=1", HTTP_METHOD_GET, "", 0, nullptr),
                    HTTP_PROXY_NONE, true);
  // a port that is not the default goes into Host
  EXPECT_EQ(
      "GET /q?x=1 HTTP/1.1\r\nHost: h.example:8443\r\nConnection: keep-alive\r\n"
      "Content-Length: 0\r\nAccept-Encoding: gzip, deflate\r\n\r\n",
      get.head);
  EXPECT_EQ(std::string::npos, get.logHead.find("x=1"));  // no query in the log
}

TEST(RequestWriter, CallerHeadersKeepTheirPlace) {
  CHttpRequest req("http://h/p", HTTP_METHOD_POST, "xy", 0, nullptr);
  req.SetHeader("Content-Length", "999");
  req.SetHeader("Connection", "close");
  req.SetHeader("Authorization", "Digest secret-response");
  req.AppendHeader("Cookie", "JSESSIONID=abc;");
  TWire w = Write(req);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(
      "POST /p HTTP/1.1\r\nContent-Length: 2\r\nConnection: close\r\n"
      "Authorization: Digest secret-response\r\nCookie: JSESSIONID=abc;\r\nHost: h\r\n"
      "Accept-Encoding: gzip, deflate\r\n\r\nxy",
      w.head);
  // credentials and cookies never reach the log
  EXPECT_EQ(std::string::npos, w.logHead.find("secret"));
  EXPECT_EQ(std::string::npos, w.logHead.find("JSESSIONID"));
  EXPECT_NE(std::string::npos, w.logHead.find("Connection: close"));
}

// With the log off the log text is not built; what goes out stays the same.
TEST(RequestWriter, WritesTheSameHeadWhenTheLogIsOff) {
  struct Case {
    const char* url;
    int method;
    int proxyMode;
    bool tls;
    const char* user;
  };
  const Case cases[] = {
      {"http://10.0.0.5/p", HTTP_METHOD_POST, HTTP_PROXY_NONE, false, ""},
      {"https://h.example:8443/q?x=1", HTTP_METHOD_GET, HTTP_PROXY_NONE, true, ""},
      {"http://h.example:81/q?token=t", HTTP_METHOD_GET, HTTP_PROXY_HTTP, false, "user"},
  };
  for (const Case& c : cases) {
    CHttpRequest req(c.url, c.method, c.method == HTTP_METHOD_POST ? "a=1" : "", 0, nullptr);
    req.SetHeader("Authorization", "Digest secret-response");
    CHttpTransaction logged(req, nullptr);
    CHttpTransaction quiet(req, nullptr);
    TWire on = BuildWire(&logged, c.proxyMode, c.tls, c.user, "pass");
    TWire off = BuildWire(&quiet, c.proxyMode, c.tls, c.user, "pass", false);
    ASSERT_TRUE(on.ok && off.ok) << c.url;
    EXPECT_EQ(on.head, off.head) << c.url;
    EXPECT_FALSE(on.logHead.empty()) << c.url;
    EXPECT_TRUE(off.logHead.empty()) << c.url;
  }
}

TEST(RequestWriter, RefusesHeadersThatWouldSplitTheHead) {
  for (const char* bad : {"a\r\nInjected: 1", "a\nb", "a\rb"}) {
    CHttpRequest req("http://h/p", HTTP_METHOD_GET, "", 0, nullptr);
    req.SetHeader("X-Value", bad);
    EXPECT_FALSE(Write(req).ok) << bad;
  }
  CHttpRequest badName("http://h/p", HTTP_METHOD_GET, "", 0, nullptr);
  badName.SetHeader("X:Y", "v");
  EXPECT_FALSE(Write(badName).ok);
  EXPECT_FALSE(Write(CHttpRequest("http://h/p q", HTTP_METHOD_GET, "", 0, nullptr)).ok);
}

TEST(RequestWriter, ThroughProxies) {
  // plain HTTP through an HTTP proxy: the whole URL, Basic credentials
  CHttpRequest proxied("http://10.1.1.1:8080/p?a=1", HTTP_METHOD_GET, "", 0, nullptr);
  proxied.m_nProxyMode = HTTP_PROXY_HTTP;
  TWire viaHttp = Write(proxied, HTTP_PROXY_HTTP, false, "user", "pass");
  EXPECT_EQ(
      "GET http://10.1.1.1:8080/p?a=1 HTTP/1.1\r\nHost: 10.1.1.1:8080\r\n"
      "Proxy-Connection: keep-alive\r\nContent-Length: 0\r\nAccept-Encoding: gzip, deflate\r\n"
      "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n",
      viaHttp.head);
  EXPECT_EQ(std::string::npos, viaHttp.logHead.find("dXNlcjpwYXNz"));
  // long credentials are sent whole, not as an empty "Basic"
  const std::string user(600, 'u'), password(599, 'p');
  const std::string longHead = Write(proxied, HTTP_PROXY_HTTP, false, user, password).head;
  const std::string basic = "Proxy-Authorization: Basic ";
  const size_t at = longHead.find(basic);
  ASSERT_NE(std::string::npos, at);
  const std::string encoded = longHead.substr(at + basic.size(), longHead.find('\r', at) - at - basic.size());
  EXPECT_EQ(1600u, encoded.size());
  EXPECT_EQ(0u, encoded.find("dXV1"));
  // https through it is a tunnel: origin form and no proxy credentials inside
  proxied.m_strUrl = "https://10.1.1.1/p";
  TWire tunnel = Write(proxied, HTTP_PROXY_HTTP, true, "user", "pass");
  EXPECT_EQ(0u, tunnel.head.find("GET /p HTTP/1.1\r\n"));
  EXPECT_EQ(std::string::npos, tunnel.head.find("Proxy-Authorization"));
  // SOCKS5: origin form, Proxy-Connection
  CHttpRequest socks("http://h/p", HTTP_METHOD_GET, "", 0, nullptr);
  socks.m_nProxyMode = HTTP_PROXY_SOCKS5;
  TWire s = Write(socks, HTTP_PROXY_SOCKS5);
  EXPECT_NE(std::string::npos, s.head.find("Proxy-Connection: keep-alive\r\n"));
  EXPECT_EQ(0u, s.head.find("GET /p HTTP/1.1\r\n"));
}

TEST(RequestWriter, RedirectsNameTheirReferer) {
  CHttpRequest req("http://a.example/start?token=s3cret", HTTP_METHOD_GET, "", 0, nullptr);
  CHttpTransaction t(req, nullptr);
  t.m_sLastUrl = "http://a.example/start?token=s3cret";
  t.m_sRedirectUrl = "http://a.example/next";
  TWire same = BuildWire(&t, HTTP_PROXY_NONE, false, "", "");
  EXPECT_EQ(0u, same.head.find("GET /next HTTP/1.1\r\nHost: a.example\r\n"));
  EXPECT_NE(std::string::npos, same.head.find("Referer: http://a.example/start?token=s3cret\r\n"));
  EXPECT_EQ(std::string::npos, same.logHead.find("s3cret"));
  t.m_sRedirectUrl = "http://b.example/next";
  TWire other = BuildWire(&t, HTTP_PROXY_NONE, false, "", "");
  // another origin is told where we came from, without the query
  EXPECT_NE(std::string::npos, other.head.find("Referer: http://a.example/start\r\n"));
  EXPECT_EQ(std::string::npos, other.head.find("s3cret"));
}

TEST(RequestWriter, MultipartLengthMatchesThePartsExactly) {
  http_test::TempDir dir;
  std::string file = dir.path() + "/pic.bin";
  std::ofstream(file, std::ios::binary) << std::string(5000, 'P');
  CHttpRequest req("http://h/up", HTTP_METHOD_POST, "ignored", 1, nullptr);
  TLoHttpFormPart text;
  text.name = "field";
  text.data = "value";
  TLoHttpFormPart pic;
  pic.kind = 1;
  pic.name = "pic";
  pic.data = file;
  pic.fileName = "pic.bin";
  pic.contentType = "image/png";
  req.m_lstParts = {text, pic};
  TWire w = Write(req);
  ASSERT_TRUE(w.ok);
  const std::string boundary = "----------------------------258d97ac2b79";
  ASSERT_EQ(40u, boundary.size());
  std::string expected = "--" + boundary +
                         "\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nvalue\r\n"
                         "--" + boundary +
                         "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"pic.bin\""
                         "\r\nContent-Type: image/png\r\n\r\n" + std::string(5000, 'P') +
                         "\r\n--" + boundary + "--\r\n";
  EXPECT_NE(std::string::npos,
            w.head.find("Content-Length: " + std::to_string(expected.size()) + "\r\n"));
  EXPECT_NE(std::string::npos,
            w.head.find("Content-Type: multipart/form-data; boundary=" + boundary + "\r\n"));
  EXPECT_EQ(std::string::npos, w.head.find("ignored"));  // the body is not sent
  ASSERT_EQ(2u, w.partHeads.size());
  EXPECT_EQ(5000, w.partSizes[1]);
  TLoHttpFormPart evil = text;
  evil.name = "a\"\r\nX: y";
  req.m_lstParts = {evil};
  EXPECT_FALSE(Write(req).ok);
  pic.data = dir.path() + "/missing";
  req.m_lstParts = {pic};
  EXPECT_FALSE(Write(req).ok);
}

}  // namespace
