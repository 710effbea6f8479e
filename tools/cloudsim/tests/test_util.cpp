#include "test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "nimbotest/loopback.h"

namespace cloudsim_test {

namespace {

// Writes to a peer that closed come back as errors in these tests.
const bool kSigpipeBlocked = [] {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return true;
}();

using Clock = std::chrono::steady_clock;

}  // namespace

RawClient::RawClient(uint16_t port, bool v6) {
  (void)kSigpipeBlocked;
  fd_ = nimbotest::TcpConnect(port, v6 ? "::1" : "127.0.0.1", true);
}

RawClient::~RawClient() { Close(); }

void RawClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawClient::Send(const std::string& bytes) { return nimbotest::SendAll(fd_, bytes); }

std::string RawClient::ReadSome(std::chrono::milliseconds timeout) {
  if (!pending_.empty()) {
    std::string out;
    out.swap(pending_);
    return out;
  }
  if (fd_ < 0 || closed_) return "";
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return "";
  char buf[65536];
  ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) {
    closed_ = true;
    errno_ = n < 0 ? errno : 0;
    return "";
  }
  return std::string(buf, static_cast<size_t>(n));
}

std::string RawClient::ReadN(size_t n, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  std::string out;
  while (out.size() < n && !closed_ && Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    out += ReadSome(left);
  }
  if (out.size() > n) {
    pending_ = out.substr(n) + pending_;
    out.resize(n);
  }
  return out;
}

std::string RawClient::ReadUntil(const std::string& delim, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  std::string out;
  while (out.find(delim) == std::string::npos && !closed_ && Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    out += ReadSome(left);
  }
  size_t pos = out.find(delim);
  if (pos != std::string::npos && pos + delim.size() < out.size()) {
    pending_ = out.substr(pos + delim.size()) + pending_;
    out.resize(pos + delim.size());
  }
  return out;
}

std::string RawClient::ReadToClose(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  std::string out;
  while (!closed_ && Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    out += ReadSome(left);
  }
  return out;
}

std::string RawClient::ReadResponse(std::chrono::milliseconds timeout) {
  std::string head = ReadUntil("\r\n\r\n", timeout);
  size_t pos = head.find("\r\n\r\n");
  if (pos == std::string::npos) return head;
  size_t length = 0;
  std::string lower;
  for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t cl = lower.find("\r\ncontent-length:");
  if (cl != std::string::npos) length = std::stoul(head.substr(cl + 17));
  return head + ReadN(length, timeout);
}

TlsResult TlsProbe(uint16_t port, const TlsProbeOptions& o, const std::string& request,
                   std::string* reply) {
  TlsResult result;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (o.legacy) {
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
  }
  if (o.min_version != 0) SSL_CTX_set_min_proto_version(ctx, o.min_version);
  if (o.max_version != 0) SSL_CTX_set_max_proto_version(ctx, o.max_version);
  SSL_CTX_load_verify_locations(ctx, o.ca_file.c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL* ssl = SSL_new(ctx);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (!o.check_host.empty()) X509_VERIFY_PARAM_set1_host(param, o.check_host.c_str(), 0);
  if (!o.check_ip.empty()) X509_VERIFY_PARAM_set1_ip_asc(param, o.check_ip.c_str());
  if (!o.sni.empty()) SSL_set_tlsext_host_name(ssl, o.sni.c_str());
  int fd = nimbotest::TcpConnect(port, "127.0.0.1", true);
  SSL_set_fd(ssl, fd);
  if (SSL_connect(ssl) == 1) {
    result.handshake_ok = true;
    result.version = SSL_get_version(ssl);
    if (!request.empty()) {
      SSL_write(ssl, request.data(), static_cast<int>(request.size()));
      char buf[16384];
      int n = SSL_read(ssl, buf, sizeof buf);
      if (n > 0 && reply != nullptr) reply->assign(buf, static_cast<size_t>(n));
    }
    SSL_shutdown(ssl);
  } else {
    char buf[256];
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    result.error = buf;
  }
  result.verify_result = SSL_get_verify_result(ssl);
  ERR_clear_error();
  SSL_free(ssl);
  if (fd >= 0) ::close(fd);
  SSL_CTX_free(ctx);
  return result;
}

WsLink::WsLink(const std::string& ca_file, uint16_t port, const std::string& path)
    : context_(new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", ca_file,
                                      Poco::Net::Context::VERIFY_STRICT)),
      session_("127.0.0.1", port, context_),
      request_(Poco::Net::HTTPRequest::HTTP_GET, path, Poco::Net::HTTPMessage::HTTP_1_1),
      ws_(session_, request_, response_) {
  ws_.setReceiveTimeout(Poco::Timespan(5, 0));
}

void WsLink::Send(const std::string& s, int flags) {
  ws_.sendFrame(s.data(), static_cast<int>(s.size()), flags);
}

std::string WsLink::Receive(int* op) {
  char buf[4096];
  int flags = 0;
  const int n = ws_.receiveFrame(buf, sizeof(buf), flags);
  if (op != nullptr) *op = flags & Poco::Net::WebSocket::FRAME_OP_BITMASK;
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace cloudsim_test
