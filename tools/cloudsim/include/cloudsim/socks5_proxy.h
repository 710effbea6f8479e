// SOCKS5 proxy on 127.0.0.1 (RFC 1928, no authentication or the user name
// and password method of RFC 1929) that relays CONNECT requests to loopback
// targets only.
//
//   Socks5Proxy proxy;                        // no authentication
//   Socks5Options o; o.user = "u"; o.password = "p";
//   Socks5Proxy auth_proxy(o);                // method 2 required
//   ... client connects through 127.0.0.1:proxy.port() ...
//   proxy.WaitForRecords(1, 5s); proxy.Records()[0].dest_port ...
//
// A destination other than 127.0.0.0/8, ::1 or the name "localhost" gets
// reply 0x02 (not allowed by ruleset); nothing is resolved.
//
// Thread safety: every public member may be called from any thread.
// Construction throws std::runtime_error when it cannot bind.
#ifndef CLOUDSIM_SOCKS5_PROXY_H
#define CLOUDSIM_SOCKS5_PROXY_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudsim/common.h"

namespace cloudsim {

// Address type of BND.ADDR in the CONNECT reply.
enum class Socks5ReplyAddress {
  kIPv4,    // 127.0.0.1
  kDomain,  // "localhost"
  kIPv6,    // ::1
};

struct Socks5Options {
  // Non-empty user: only method 0x02 is accepted and the credentials must
  // match; empty: only method 0x00.
  std::string user;
  std::string password;
  // Write every reply byte in its own send, `split_pause_ms` (real time)
  // apart, so the client reads replies in pieces.
  bool split_replies = false;
  uint64_t split_pause_ms = 10;
  Socks5ReplyAddress reply_address = Socks5ReplyAddress::kIPv4;
  // Answer the greeting with this method instead of choosing (0xFF = none
  // acceptable); the handshake ends after that reply unless it is 0 or 2.
  // Forced method 2 without a `user` admits any credentials.
  std::optional<uint8_t> force_method;
  // Non-zero: answer CONNECT with this reply code and relay nothing.
  uint8_t connect_reply = 0;
  SafetyOptions safety;
};

// What one client connection asked for.
struct Socks5Record {
  uint64_t connection_id = 0;
  std::vector<uint8_t> greeting;      // the method bytes offered
  uint8_t chosen_method = 0xFF;
  bool auth_sent = false;
  std::string user;                   // RFC 1929 credentials as sent
  std::string password;
  bool auth_ok = false;
  uint8_t command = 0;                // 1 CONNECT
  uint8_t address_type = 0;           // 1 IPv4, 3 domain, 4 IPv6
  std::string dest_host;              // dotted quad, name or IPv6 text
  uint16_t dest_port = 0;
  uint8_t reply = 0xFF;               // reply code sent, 0xFF before any
  bool relayed = false;               // the tunnel to the target was opened
  uint64_t bytes_to_target = 0;
  uint64_t bytes_from_target = 0;
  std::string error;                  // protocol error, refused target ...
  bool finished = false;              // the connection has ended
};

class Socks5Proxy {
 public:
  explicit Socks5Proxy(Socks5Options options = Socks5Options());
  ~Socks5Proxy();
  Socks5Proxy(const Socks5Proxy&) = delete;
  Socks5Proxy& operator=(const Socks5Proxy&) = delete;

  void Stop();  // idempotent; joins every thread
  uint16_t port() const;

  std::vector<Socks5Record> Records() const;
  // Waits (real time) until `count` connections have been answered (the
  // CONNECT reply decided) or have ended.
  bool WaitForRecords(size_t count, std::chrono::milliseconds timeout) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_SOCKS5_PROXY_H
