#include "cloudsim/socks5_proxy.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "cloudsim/http_server.h"
#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;

std::string Port(uint16_t p) { return {static_cast<char>(p >> 8), static_cast<char>(p & 0xFF)}; }

std::string ConnectIPv4(const char* ip, uint16_t port) {
  in_addr a{};
  inet_pton(AF_INET, ip, &a);
  return std::string("\x05\x01\x00\x01", 4) + std::string(reinterpret_cast<char*>(&a), 4) +
         Port(port);
}

std::string ConnectDomain(const std::string& name, uint16_t port) {
  return std::string("\x05\x01\x00\x03", 4) + static_cast<char>(name.size()) + name + Port(port);
}

// Reads `n` bytes one recv at a time; returns how many recvs it took.
size_t ReadCounting(RawClient& c, size_t n, std::string* out) {
  size_t reads = 0;
  while (out->size() < n && !c.closed() && reads < 100) {
    std::string got = c.ReadSome();
    if (got.empty()) break;
    *out += got;
    ++reads;
  }
  return reads;
}

TEST(Socks5ProxyTest, RelaysToLoopbackWithEachReplyAddressType) {
  HttpServer target;
  target.Route("GET", "/t", Response::Text(200, "through"));
  struct Case {
    Socks5ReplyAddress type;
    std::string addr_part;  // ATYP and BND.ADDR as expected on the wire
  };
  const Case cases[] = {
      {Socks5ReplyAddress::kIPv4, std::string("\x01\x7f\x00\x00\x01", 5)},
      {Socks5ReplyAddress::kDomain, std::string("\x03\x09localhost", 11)},
      {Socks5ReplyAddress::kIPv6, std::string("\x04", 1) + std::string(15, '\0') + "\x01"},
  };
  for (bool split : {false, true}) {
    for (const auto& c : cases) {
      Socks5Options o;
      o.reply_address = c.type;
      o.split_replies = split;
      o.split_pause_ms = 15;
      Socks5Proxy proxy(o);
      RawClient client(proxy.port());
      // Split replies are provably paced: the server sleeps between bytes.
      auto start = std::chrono::steady_clock::now();
      ASSERT_TRUE(client.Send(std::string("\x05\x01\x00", 3)));
      std::string greeting;
      ReadCounting(client, 2, &greeting);
      EXPECT_EQ(greeting, std::string("\x05\x00", 2));
      if (split) {
        EXPECT_GE(std::chrono::steady_clock::now() - start, 12ms);
      }

      start = std::chrono::steady_clock::now();
      ASSERT_TRUE(client.Send(ConnectIPv4("127.0.0.1", target.port())));
      const std::string want = std::string("\x05\x00\x00", 3) + c.addr_part + Port(target.port());
      std::string reply;
      size_t reads = ReadCounting(client, want.size(), &reply);
      EXPECT_EQ(reply, want);
      if (split) {
        EXPECT_GE(std::chrono::steady_clock::now() - start, (want.size() - 1) * 12ms);
        EXPECT_GT(reads, 1u);
      } else {
        EXPECT_EQ(reads, 1u);
      }

      client.Send("GET /t HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      EXPECT_NE(client.ReadResponse().find("through"), std::string::npos);
      ASSERT_TRUE(proxy.WaitForRecords(1, 2s));
      Socks5Record rec = proxy.Records()[0];
      EXPECT_EQ(rec.greeting, std::vector<uint8_t>{0});
      EXPECT_EQ(rec.chosen_method, 0);
      EXPECT_EQ(rec.command, 1);
      EXPECT_EQ(rec.address_type, 1);
      EXPECT_EQ(rec.dest_host, "127.0.0.1");
      EXPECT_EQ(rec.dest_port, target.port());
      EXPECT_EQ(rec.reply, 0);
      EXPECT_TRUE(rec.relayed);
    }
  }
}

TEST(Socks5ProxyTest, UserPasswordAuthentication) {
  HttpServer target;
  target.Route("GET", "/t", Response::Text(200, "authed"));
  Socks5Options o;
  o.user = "user31";
  o.password = "secret";
  Socks5Proxy proxy(o);
  struct Case {
    std::string offer;
    std::string password;
    std::string greeting_reply;
    bool admitted;
  };
  const Case cases[] = {
      {std::string("\x05\x02\x00\x02", 4), "secret", std::string("\x05\x02", 2), true},
      {std::string("\x05\x02\x00\x02", 4), "wrong", std::string("\x05\x02", 2), false},
      {std::string("\x05\x01\x00", 3), "", std::string("\x05\xFF", 2), false},
  };
  for (const auto& c : cases) {
    RawClient client(proxy.port());
    client.Send(c.offer);
    EXPECT_EQ(client.ReadN(2), c.greeting_reply);
    if (c.greeting_reply[1] != '\x02') {
      client.ReadToClose();
      EXPECT_TRUE(client.closed());
      continue;
    }
    client.Send(std::string("\x01\x06", 2) + "user31" + static_cast<char>(c.password.size()) +
                c.password);
    EXPECT_EQ(client.ReadN(2), std::string("\x01", 1) + (c.admitted ? '\x00' : '\x01'));
    if (!c.admitted) {
      client.ReadToClose();
      EXPECT_TRUE(client.closed());
      continue;
    }
    client.Send(ConnectDomain("localhost", target.port()));
    EXPECT_EQ(client.ReadN(10).substr(0, 2), std::string("\x05\x00", 2));
    client.Send("GET /t HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_NE(client.ReadResponse().find("authed"), std::string::npos);
  }
  ASSERT_TRUE(proxy.WaitForRecords(3, 2s));
  auto recs = proxy.Records();
  EXPECT_TRUE(recs[0].auth_ok);
  EXPECT_EQ(recs[0].user, "user31");
  EXPECT_EQ(recs[0].address_type, 3);
  EXPECT_EQ(recs[0].dest_host, "localhost");
  EXPECT_FALSE(recs[1].auth_ok);
  EXPECT_EQ(recs[1].password, "wrong");
  EXPECT_FALSE(recs[2].auth_sent);
  EXPECT_EQ(recs[2].chosen_method, 0xFF);
}

TEST(Socks5ProxyTest, RefusesTargetsOutsideLoopbackAndScriptedFailures) {
  HttpServer target;
  struct Case {
    Socks5Options options;
    std::string request;
    uint8_t reply;
  };
  Socks5Options plain;
  Socks5Options refusing;
  refusing.connect_reply = 5;
  const Case cases[] = {
      {plain, ConnectIPv4("10.1.2.3", 80), 2},
      {plain, ConnectDomain("example.com", 80), 2},
      {plain, ConnectIPv4("127.0.0.1", 1), 5},  // nothing listens there
      {refusing, ConnectIPv4("127.0.0.1", target.port()), 5},
      {plain, std::string("\x05\x02\x00\x01\x7f\x00\x00\x01\x00\x50", 10), 7},  // BIND
  };
  for (const auto& c : cases) {
    Socks5Proxy proxy(c.options);
    RawClient client(proxy.port());
    client.Send(std::string("\x05\x01\x00", 3));
    client.ReadN(2);
    client.Send(c.request);
    std::string reply = client.ReadN(10);
    ASSERT_EQ(reply.size(), 10u);
    EXPECT_EQ(static_cast<uint8_t>(reply[1]), c.reply);
    client.ReadToClose();
    EXPECT_TRUE(client.closed());
    ASSERT_TRUE(proxy.WaitForRecords(1, 2s));
    EXPECT_FALSE(proxy.Records()[0].relayed);
  }
  EXPECT_EQ(target.Connections().size(), 0u);
}

TEST(Socks5ProxyTest, ForcedMethodAndBadGreeting) {
  Socks5Options o;
  o.force_method = 0x02;
  Socks5Proxy proxy(o);
  RawClient a(proxy.port());
  a.Send(std::string("\x05\x01\x00", 3));
  EXPECT_EQ(a.ReadN(2), std::string("\x05\x02", 2));

  RawClient b(proxy.port());
  b.Send(std::string("\x04\x01\x00", 3));
  b.ReadToClose();
  EXPECT_TRUE(b.closed());
  ASSERT_TRUE(proxy.WaitForRecords(1, 2s));
  bool saw_version_error = false;
  for (const auto& r : proxy.Records()) {
    if (r.error.find("version") != std::string::npos) saw_version_error = true;
  }
  EXPECT_TRUE(saw_version_error);
}

}  // namespace
