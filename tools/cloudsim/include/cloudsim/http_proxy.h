// HTTP proxy on 127.0.0.1 that relays to loopback targets only.
//
// Accepts, per request on a client connection:
//   - absolute form "GET http://127.0.0.1:8080/p HTTP/1.1": forwarded to the
//     target in origin form with Proxy-Connection and Proxy-Authorization
//     removed; the reply is relayed as received (its framing read to find
//     its end), so keep-alive works per request;
//   - origin form "GET /p" with a Host header naming a loopback target:
//     handled as above (some clients write that to a proxy);
//   - CONNECT host:port: "HTTP/1.1 200 Connection established", then a byte
//     tunnel until either side closes.
// Other targets get 403, bad requests 400; with credentials set, requests
// without the right "Proxy-Authorization: Basic" get 407. A connection that
// opens with a TLS handshake (TLS to the proxy itself) is recorded with an
// error and closed at once.
//
// Thread safety: every public member may be called from any thread.
// Construction throws std::runtime_error when it cannot bind.
#ifndef CLOUDSIM_HTTP_PROXY_H
#define CLOUDSIM_HTTP_PROXY_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/common.h"

namespace cloudsim {

struct HttpProxyOptions {
  std::string user;       // empty = no authentication
  std::string password;
  SafetyOptions safety;
};

enum class ProxyRequestForm { kAbsolute, kOrigin, kConnect };

struct HttpProxyRecord {
  uint64_t connection_id = 0;
  ProxyRequestForm form = ProxyRequestForm::kAbsolute;
  std::string method;
  std::string target;                  // as sent on the request line
  std::string dest_host;
  uint16_t dest_port = 0;
  Headers headers;                     // as received, wire order
  bool auth_ok = true;                 // false when 407 was answered
  int status = 0;                      // status the proxy answered itself, 0 when relayed
  int upstream_status = 0;             // status of the relayed reply (not for CONNECT)
  std::string error;
};

class HttpProxy {
 public:
  explicit HttpProxy(HttpProxyOptions options = HttpProxyOptions());
  ~HttpProxy();
  HttpProxy(const HttpProxy&) = delete;
  HttpProxy& operator=(const HttpProxy&) = delete;

  void Stop();  // idempotent; joins every thread
  uint16_t port() const;

  std::vector<HttpProxyRecord> Records() const;
  // Waits (real time) until `count` requests have been recorded.
  bool WaitForRecords(size_t count, std::chrono::milliseconds timeout) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_HTTP_PROXY_H
