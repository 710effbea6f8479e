#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/StreamCopier.h>

#include "cloudsim/http_server.h"
#include "cloudsim/script_server.h"
#include "cloudsim/test_ca.h"
#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;

// The tests share one CA; its directory goes at exit.
TestCa& Ca() {
  static TestCa ca;
  return ca;
}

TlsProbeOptions Trusting(const std::string& ip, const std::string& host = "",
                         const std::string& sni = "") {
  TlsProbeOptions o;
  o.ca_file = Ca().ca_file();
  o.check_ip = ip;
  o.check_host = host;
  o.sni = sni;
  return o;
}

TEST(TestCaTest, IssuesCertificatesWithTheAskedNamesAndDates) {
  CertFiles files = Ca().Issue(CertKind::kValid);
  ASSERT_TRUE(std::filesystem::exists(files.cert_file));
  ASSERT_TRUE(std::filesystem::exists(files.key_file));
  FILE* f = std::fopen(files.cert_file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  ASSERT_NE(cert, nullptr);
  EXPECT_EQ(X509_check_host(cert, "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_ip_asc(cert, "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_ip_asc(cert, "127.0.0.2", 0), 0);
  EXPECT_EQ(X509_check_host(cert, "example.com", 0, 0, nullptr), 0);
  EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(cert)), 0);
  EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(cert)), 0);
  X509_free(cert);

  std::string dir;
  {
    TestCa scratch;
    dir = scratch.dir();
    EXPECT_TRUE(std::filesystem::exists(scratch.ca_file()));
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(TlsServerTest, HandshakeVerifiesAgainstTheCaByIpAndName) {
  HttpServer server(ServerOptions::Https(Ca()));
  server.Route("GET", "/", Response::Text(200, "tls ok"));

  std::string reply;
  TlsResult by_ip = TlsProbe(server.port(), Trusting("127.0.0.1"),
                             "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", &reply);
  ASSERT_TRUE(by_ip.handshake_ok) << by_ip.error;
  EXPECT_EQ(by_ip.verify_result, X509_V_OK);
  EXPECT_NE(reply.find("tls ok"), std::string::npos);

  TlsResult by_name = TlsProbe(server.port(), Trusting("", "localhost", "localhost"));
  ASSERT_TRUE(by_name.handshake_ok) << by_name.error;
  EXPECT_EQ(by_name.verify_result, X509_V_OK);

  ASSERT_TRUE(server.WaitForRequests(1, 2s));
  EXPECT_TRUE(server.Requests()[0].tls);
  ASSERT_TRUE(server.WaitForClosed(2, 2s));
  auto conns = server.Connections();
  EXPECT_EQ(conns[0].sni, "");
  EXPECT_EQ(conns[1].sni, "localhost");
  EXPECT_EQ(conns[0].tls_version.substr(0, 5), "TLSv1");
}

TEST(TlsServerTest, PocoHttpsClientTrustingTheCaGetsThrough) {
  HttpServer server(ServerOptions::Https(Ca()));
  server.Route("GET", "/p", Response::Text(200, "poco"));
  Poco::Net::Context::Params params;
  params.caLocation = Ca().ca_file();
  params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
  params.loadDefaultCAs = false;
  Poco::Net::Context::Ptr ctx = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
  Poco::Net::HTTPSClientSession session("localhost", server.port(), ctx);
  session.setKeepAlive(true);
  for (int i = 0; i < 2; ++i) {
    Poco::Net::HTTPRequest req("GET", "/p", Poco::Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(req);
    Poco::Net::HTTPResponse resp;
    std::string body;
    Poco::StreamCopier::copyToString(session.receiveResponse(resp), body);
    EXPECT_EQ(body, "poco");
  }
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].connection_id, reqs[1].connection_id);
  EXPECT_EQ(reqs[0].sni, "localhost");
}

TEST(TlsServerTest, NegativeCertificatesFailVerificationForTheRightReason) {
  struct Case {
    CertKind kind;
    long verify_error;
  };
  const Case cases[] = {
      {CertKind::kUntrusted, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
      {CertKind::kExpired, X509_V_ERR_CERT_HAS_EXPIRED},
      {CertKind::kWrongName, X509_V_ERR_IP_ADDRESS_MISMATCH},
  };
  for (const auto& c : cases) {
    HttpServer server(ServerOptions::Https(Ca(), c.kind));
    TlsResult r = TlsProbe(server.port(), Trusting("127.0.0.1"));
    EXPECT_FALSE(r.handshake_ok) << static_cast<int>(c.kind);
    EXPECT_EQ(r.verify_result, c.verify_error) << static_cast<int>(c.kind);
    // The server sees the client's refusal as a failed handshake.
    ASSERT_TRUE(server.WaitForClosed(1, 2s));
    auto conn = server.Connections()[0];
    EXPECT_EQ(conn.closed, CloseReason::kError);
    EXPECT_NE(conn.error.find("TLS handshake"), std::string::npos);
  }
  HttpServer wrong(ServerOptions::Https(Ca(), CertKind::kWrongName));
  TlsResult by_name = TlsProbe(wrong.port(), Trusting("", "localhost", "localhost"));
  EXPECT_FALSE(by_name.handshake_ok);
  EXPECT_EQ(by_name.verify_result, X509_V_ERR_HOSTNAME_MISMATCH);
}

TEST(TlsServerTest, Tls11OnlyServerRefusesModernClientsButSpeaksTls11) {
  ServerOptions options = ServerOptions::Https(Ca());
  options.min_tls = TlsVersion::kTls1_1;
  options.max_tls = TlsVersion::kTls1_1;
  HttpServer server(options);

  TlsProbeOptions modern = Trusting("127.0.0.1");
  modern.min_version = TLS1_2_VERSION;
  EXPECT_FALSE(TlsProbe(server.port(), modern).handshake_ok);

  TlsProbeOptions old = Trusting("127.0.0.1");
  old.min_version = TLS1_1_VERSION;
  old.max_version = TLS1_1_VERSION;
  old.legacy = true;
  TlsResult r = TlsProbe(server.port(), old);
  EXPECT_TRUE(r.handshake_ok) << r.error;
  EXPECT_EQ(r.version, "TLSv1.1");
}

TEST(TlsServerTest, SilentTlsClientDoesNotBlockOthers) {
  HttpServer server(ServerOptions::Https(Ca()));
  server.Route("GET", "/", Response::Text(200, "fine"));
  RawClient silent(server.port());  // never sends a ClientHello
  ASSERT_TRUE(silent.connected());
  std::string reply;
  TlsResult r = TlsProbe(server.port(), Trusting("127.0.0.1"),
                         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", &reply);
  EXPECT_TRUE(r.handshake_ok) << r.error;
  EXPECT_NE(reply.find("fine"), std::string::npos);
}

TEST(TlsServerTest, ScriptServerSpeaksTlsToo) {
  ScriptServerOptions options;
  options.tls = true;
  options.cert = Ca().Issue(CertKind::kValid);
  ScriptServer server({{ScriptStep::ReadUntil("\r\n\r\n"),
                        ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi")}},
                      options);
  std::string reply;
  TlsResult r = TlsProbe(server.port(), Trusting("127.0.0.1"), "GET / HTTP/1.1\r\n\r\n", &reply);
  ASSERT_TRUE(r.handshake_ok) << r.error;
  EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
  ASSERT_TRUE(server.WaitForFinished(1, 2s));
  EXPECT_EQ(server.Records()[0].received, "GET / HTTP/1.1\r\n\r\n");
}

}  // namespace
