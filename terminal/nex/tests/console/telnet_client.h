// A scripted telnet client for the console tests: plain loopback TCP, reads
// with short real waits and searches what arrived.
#ifndef NEX_TESTS_TELNET_CLIENT_H
#define NEX_TESTS_TELNET_CLIENT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

class TelnetClient {
 public:
  TelnetClient() = default;
  ~TelnetClient() { Close(); }
  TelnetClient(const TelnetClient&) = delete;
  TelnetClient& operator=(const TelnetClient&) = delete;

  bool Connect(unsigned port, const char* ip = "127.0.0.1") {
    Close();
    data_.clear();
    mark_ = 0;
    closed_ = false;
    const bool v6 = strchr(ip, ':') != nullptr;
    fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    int rc;
    if (v6) {
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET6, ip, &a.sin6_addr);
      rc = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    } else {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      inet_pton(AF_INET, ip, &a.sin_addr);
      rc = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    if (rc != 0) Close();
    return fd_ >= 0;
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  bool Send(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
      ssize_t n = send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
    return true;
  }

  // Waits until `what` has arrived after the mark; moves the mark past it.
  bool WaitFor(const std::string& what, int ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t pos = data_.find(what, mark_);
      if (pos != std::string::npos) {
        mark_ = pos + what.size();
        return true;
      }
      if (!ReadSome(deadline)) return data_.find(what, mark_) != std::string::npos;
    }
  }

  // Reads for ms and reports whether the peer closed meanwhile.
  bool WaitClosed(int ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!closed_) {
      if (!ReadSome(deadline)) break;
    }
    return closed_;
  }

  // Collects whatever arrives within ms.
  void Drain(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (ReadSome(deadline)) {
    }
  }

  // Text after the mark.
  std::string Fresh() const { return data_.substr(mark_); }
  const std::string& All() const { return data_; }
  void Skip() { mark_ = data_.size(); }
  bool closed() const { return closed_; }

 private:
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0 || closed_) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return false;
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left > 50 ? 50 : left)) <= 0) return true;
    char buf[4096];
    ssize_t n = recv(fd_, buf, sizeof(buf), 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    data_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool closed_ = false;
  std::string data_;
  size_t mark_ = 0;
};

#endif  // NEX_TESTS_TELNET_CLIENT_H
