// The HTTP client's TLS adapter never offers the national-cipher, QKN or
// anonymous suites, nor a version below TLS 1.2: its ClientHello, captured on
// a loopback socket, is checked suite by suite.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "http_stack/gmtls.h"
#include "http_stack/sslAdapter.h"

namespace {

// Reads exactly n bytes within a few seconds; false on time-out or close.
bool ReadExactly(int fd, size_t n, std::vector<unsigned char>* out) {
  while (out->size() < n) {
    pollfd p{fd, POLLIN, 0};
    // The 5000 ms limit holds for each wait, not for the whole read. A result of 0 means time-out
    // and -1 an error, and both end the read.
    if (poll(&p, 1, 5000) != 1) return false;
    unsigned char buf[4096];
    // Asking for no more than is still missing leaves the bytes of the next record in the socket
    // for the next call.
    size_t want = n - out->size() < sizeof(buf) ? n - out->size() : sizeof(buf);
    ssize_t r = recv(fd, buf, want, 0);
    if (r <= 0) return false;
    out->insert(out->end(), buf, buf + r);
  }
  return true;
}

struct Hello {
  int legacyVersion = 0;
  std::vector<uint16_t> suites;
  std::vector<uint16_t> versions;  // supported_versions, when sent
};

// Big-endian read of two bytes: {0x03, 0x01} gives 0x0301. There is no range check here, so the
// caller must know that at + 1 lies inside b.
uint16_t U16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

// Walks the message with one offset, at, moved past each field in wire order. Returns false when
// the fixed part or the suite list is cut short; what was stored in out before that stays there.
bool ParseHello(const std::vector<unsigned char>& h, Hello* out) {
  // handshake header (4), version (2), random (32)
  if (h.size() < 4 + 2 + 32 + 1 || h[0] != 1) return false;
  size_t at = 4;
  out->legacyVersion = U16(h, at);
  at += 2 + 32;
  // One length byte plus that many bytes: a 32-byte session id moves at from 38 to 71.
  at += 1 + h[at];  // session id
  if (at + 2 > h.size()) return false;
  size_t n = U16(h, at);
  at += 2;
  if (at + n > h.size() || n % 2 != 0) return false;
  for (size_t i = 0; i < n; i += 2) out->suites.push_back(U16(h, at + i));
  at += n;
  if (at + 1 > h.size()) return false;
  at += 1 + h[at];  // compression methods
  // A hello without extensions is well formed, so this is success with versions left empty.
  if (at + 2 > h.size()) return true;
  size_t end = at + 2 + U16(h, at);
  at += 2;
  // Needs a whole 4-byte extension header each time round, and does not start if the block claims
  // to reach past the message.
  while (at + 4 <= end && end <= h.size()) {
    uint16_t type = U16(h, at);
    size_t len = U16(h, at + 2);
    at += 4;
    if (type == 43 && len >= 1) {  // supported_versions
      // The body is a length byte followed by 2-byte versions, so i starts at 1. With a length
      // byte of 4, i takes the values 1 and 3 and two versions are read.
      for (size_t i = 1; i + 1 < 1 + static_cast<size_t>(h[at]) && at + i + 1 < h.size(); i += 2)
        out->versions.push_back(U16(h, at + i));
    }
    at += len;
  }
  return true;
}

TEST(GmTlsClientHello, AdapterOffersNoGmQknOrAnonymousSuites) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t alen = sizeof(addr);
  // The bind used port 0, so the kernel picked a free port; addr must be read back before the
  // client can connect to it.
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &alen), 0);
  int client = socket(AF_INET, SOCK_STREAM, 0);
  // Works before accept in this single thread because the kernel completes the connection into the
  // listen backlog.
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  int server = accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);

  {
    lmn_base::COpenSslAdapter adapter;
    adapter.SetSocket(client);
    // The server end never answers, so Connect has to return after sending its hello and must not
    // wait for the handshake to finish.
    ASSERT_EQ(adapter.Connect(client, "localhost", false, nullptr), 0);

    std::vector<unsigned char> header;
    ASSERT_TRUE(ReadExactly(server, 5, &header));
    ASSERT_EQ(header[0], 22);  // handshake record
    std::vector<unsigned char> body;
    // The record header is a type byte, two version bytes and a two-byte length, hence offset 3.
    ASSERT_TRUE(ReadExactly(server, U16(header, 3), &body));
    Hello hello;
    ASSERT_TRUE(ParseHello(body, &hello));

    // TLS 1.3 keeps this field at 0x0303 and lists the real offers in supported_versions, so both
    // places are checked.
    EXPECT_EQ(hello.legacyVersion, 0x0303);
    EXPECT_FALSE(hello.versions.empty());  // TLS 1.3 and 1.2 only
    for (uint16_t v : hello.versions) {
      EXPECT_NE(v, gmtls::GMTLS1_1_VERSION);
      EXPECT_GE(v, 0x0303) << std::hex << v;
    }
    ASSERT_FALSE(hello.suites.empty());

    // This context and connection never reach the network; SSL_CIPHER_find needs an SSL object to
    // look codes up in.
    SSL_CTX* ctx = SSL_CTX_new(TLS_method());
    SSL* ssl = SSL_new(ctx);
    for (uint16_t code : hello.suites) {
      const unsigned char c[2] = {static_cast<unsigned char>(code >> 8),
                                  static_cast<unsigned char>(code)};
      SCOPED_TRACE(testing::Message() << "suite 0x" << std::hex << code);
      const gmtls::GMTLS_CIPHER* gm = gmtls::gmtls_get_cipher_by_char(c);
      // the renegotiation signal is the one entry that table shares with TLS
      EXPECT_TRUE(gm == nullptr || code == 0x00FF);
      EXPECT_EQ(gmtls::qkn_get_cipher_by_char(c), nullptr);
      if (code == 0x00FF || code == 0x5600) continue;  // signalling values, no suites
      const SSL_CIPHER* sc = SSL_CIPHER_find(ssl, c);
      ASSERT_NE(sc, nullptr) << "a suite the library does not know";
      int auth = SSL_CIPHER_get_auth_nid(sc);
      int kx = SSL_CIPHER_get_kx_nid(sc);
      // TLS 1.3 suites name neither authentication nor key exchange and report the "any" values,
      // so they pass this group of checks.
      EXPECT_NE(auth, NID_auth_null);
      EXPECT_NE(auth, NID_auth_psk);
      EXPECT_NE(auth, NID_auth_srp);
      EXPECT_NE(kx, NID_kx_psk);
      EXPECT_NE(kx, NID_kx_ecdhe_psk);
      EXPECT_NE(kx, NID_kx_dhe_psk);
      EXPECT_NE(kx, NID_kx_rsa_psk);
      EXPECT_NE(kx, NID_kx_srp);
      EXPECT_NE(SSL_CIPHER_get_cipher_nid(sc), NID_undef) << "eNULL offered";
      EXPECT_GE(SSL_CIPHER_get_bits(sc, nullptr), 128);
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }  // the adapter closes the client socket
  close(server);
  close(listener);
}

}  // namespace
