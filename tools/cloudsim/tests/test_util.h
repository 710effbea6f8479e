// Small clients for the fakes' own tests: raw sockets and a raw OpenSSL
// handshake, so the fakes are checked without the project's HTTP client.
#ifndef CLOUDSIM_TESTS_TEST_UTIL_H
#define CLOUDSIM_TESTS_TEST_UTIL_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/WebSocket.h>

namespace cloudsim_test {

using namespace std::chrono_literals;

// A blocking TCP client on 127.0.0.1 (or ::1 when `v6`).
class RawClient {
 public:
  explicit RawClient(uint16_t port, bool v6 = false);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(const std::string& bytes);
  // One recv within `timeout`: "" on time-out or close (see closed()).
  std::string ReadSome(std::chrono::milliseconds timeout = 2000ms);
  // Until `n` bytes, close or time-out.
  std::string ReadN(size_t n, std::chrono::milliseconds timeout = 2000ms);
  // Until `delim` is in the text, close or time-out.
  std::string ReadUntil(const std::string& delim, std::chrono::milliseconds timeout = 2000ms);
  // Until the peer closes (or time-out).
  std::string ReadToClose(std::chrono::milliseconds timeout = 2000ms);
  // A whole response with a Content-Length body (or none).
  std::string ReadResponse(std::chrono::milliseconds timeout = 2000ms);
  bool closed() const { return closed_; }
  // errno of the last failed recv (ECONNRESET after a reset).
  int last_errno() const { return errno_; }
  void Close();

 private:
  int fd_ = -1;
  bool closed_ = false;
  int errno_ = 0;
  std::string pending_;
};

struct TlsResult {
  bool handshake_ok = false;
  long verify_result = -1;   // X509_V_OK (0) when the chain and name checked out
  std::string version;       // "TLSv1.3" ...
  std::string error;
};

struct TlsProbeOptions {
  std::string ca_file;       // trusted CA; the chain must verify
  std::string check_host;    // DNS name to check, or
  std::string check_ip;      // IP literal to check against IP SANs
  std::string sni;           // server name to send, "" = none
  int min_version = 0;       // TLS1_x_VERSION, 0 = library default
  int max_version = 0;
  bool legacy = false;       // security level 0 (needed for TLS 1.1)
};

// Connects to 127.0.0.1:port and runs a client handshake with OpenSSL,
// verification on. Sends "GET / HTTP/1.1" afterwards when `request` is set
// and returns the reply text in *reply.
TlsResult TlsProbe(uint16_t port, const TlsProbeOptions& options, const std::string& request = "",
                   std::string* reply = nullptr);

// A websocket client of Poco's over TLS to 127.0.0.1:port, trusting
// `ca_file` strictly; frames are read with a 5 s time-out.
class WsLink {
 public:
  WsLink(const std::string& ca_file, uint16_t port, const std::string& path);
  void Send(const std::string& s, int flags);
  void SendText(const std::string& s) { Send(s, Poco::Net::WebSocket::FRAME_TEXT); }
  // The next frame's payload; *op its opcode.
  std::string Receive(int* op = nullptr);

 private:
  Poco::Net::Context::Ptr context_;
  Poco::Net::HTTPSClientSession session_;
  Poco::Net::HTTPRequest request_;
  Poco::Net::HTTPResponse response_;
  Poco::Net::WebSocket ws_;
};

}  // namespace cloudsim_test

#endif  // CLOUDSIM_TESTS_TEST_UTIL_H
