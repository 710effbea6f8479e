// Plain sockets on loopback for test peers: addresses from text, connects,
// bound ports and sockets that the system gives a free port.
#ifndef NIMBOTEST_LOOPBACK_H
#define NIMBOTEST_LOOPBACK_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace nimbotest {

// ip is an IPv4 or IPv6 literal ("127.0.0.1", "::1"); false when it is neither.
inline bool SockAddr(const char* ip, uint16_t port, sockaddr_storage* ss, socklen_t* len) {
  *ss = sockaddr_storage{};
  if (strchr(ip, ':') != nullptr) {
    auto* a = reinterpret_cast<sockaddr_in6*>(ss);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    *len = sizeof(*a);
    return inet_pton(AF_INET6, ip, &a->sin6_addr) == 1;
  }
  auto* a = reinterpret_cast<sockaddr_in*>(ss);
  a->sin_family = AF_INET;
  a->sin_port = htons(port);
  *len = sizeof(*a);
  return inet_pton(AF_INET, ip, &a->sin_addr) == 1;
}

// The local port a socket is bound to, 0 when it has none.
inline uint16_t BoundPort(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof(ss);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  return 0;
}

// A TCP connection to ip:port (Nagle off with noDelay); the descriptor, which
// the caller closes, or -1 when refused.
inline int TcpConnect(uint16_t port, const char* ip = "127.0.0.1", bool noDelay = false) {
  sockaddr_storage ss;
  socklen_t len;
  if (!SockAddr(ip, port, &ss, &len)) return -1;
  const int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) {
    close(fd);
    return -1;
  }
  if (noDelay) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  return fd;
}

// Sends all of len bytes; false when the peer is gone.
inline bool SendAll(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  size_t off = 0;
  while (off < len) {
    const ssize_t n = send(fd, p + off, len - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

inline bool SendAll(int fd, const std::string& bytes) { return SendAll(fd, bytes.data(), bytes.size()); }

// A socket of type (SOCK_STREAM, SOCK_DGRAM) bound to ip:port (0: the system
// picks), listening with backlog when asked; an IPv6 one is IPv6 only. Not
// ok() when the address is taken or not a literal. Closed with the object.
class TestSocket {
 public:
  TestSocket(int type, const char* ip, uint16_t port, bool listen = false, int backlog = 5) {
    sockaddr_storage ss;
    socklen_t len;
    if (!SockAddr(ip, port, &ss, &len)) return;
    fd_ = socket(ss.ss_family, type | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (ss.ss_family == AF_INET6) {
      int on = 1;
      setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    }
    if (bind(fd_, reinterpret_cast<sockaddr*>(&ss), len) != 0 || (listen && ::listen(fd_, backlog) != 0)) {
      Close();
      return;
    }
    port_ = BoundPort(fd_);
  }
  ~TestSocket() { Close(); }
  TestSocket(const TestSocket&) = delete;
  TestSocket& operator=(const TestSocket&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  uint16_t port() const { return port_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A port of type on ip that the system just handed out and that is free
// again (0 on failure). Another process may take it before the caller does.
inline uint16_t FreePort(int type, const char* ip = "127.0.0.1") {
  TestSocket s(type, ip, 0);
  return s.ok() ? s.port() : 0;
}

}  // namespace nimbotest

#endif  // NIMBOTEST_LOOPBACK_H
