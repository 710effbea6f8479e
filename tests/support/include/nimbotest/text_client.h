// Scripted text peers: a reader that collects what arrives on a descriptor
// (socket or pipe) with short real waits and searches it, and a plain TCP
// client on loopback built on it, enough for a telnet console.
#ifndef NIMBOTEST_TEXT_CLIENT_H
#define NIMBOTEST_TEXT_CLIENT_H

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "nimbotest/eventually.h"
#include "nimbotest/loopback.h"

namespace nimbotest {

// Collects bytes from fd (not owned) and searches them after a mark that
// each match moves. One thread only.
class TextReader {
 public:
  explicit TextReader(int fd = -1) : fd_(fd) {}

  // Reads from fd from now on, forgetting what arrived before.
  void Reset(int fd) {
    fd_ = fd;
    data_.clear();
    mark_ = 0;
    closed_ = false;
  }

  // Waits up to ms until `what` has arrived after the mark and moves the
  // mark past it; false on time-out or close.
  bool WaitFor(const std::string& what, int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t pos = data_.find(what, mark_);
      if (pos != std::string::npos) {
        mark_ = pos + what.size();
        return true;
      }
      if (!ReadSome(deadline)) return false;
    }
  }
  // Text from the mark to the next newline (waiting for it), the mark moved
  // past it; empty when none came.
  std::string RestOfLine(int ms = 5000) {
    const size_t from = mark_;
    if (!WaitFor("\n", ms)) return std::string();
    return data_.substr(from, mark_ - 1 - from);
  }
  // Reads up to ms and says whether the peer closed meanwhile.
  bool WaitClosed(int ms = 5000) {
    Drain(ms);
    return closed_;
  }
  // Collects whatever arrives within ms, less when the peer closes.
  void Drain(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (ReadSome(deadline)) {
    }
  }

  // Text after the mark.
  std::string Fresh() const { return data_.substr(mark_); }
  const std::string& All() const { return data_; }
  size_t mark() const { return mark_; }
  // Moves the mark past all that arrived so far.
  void Skip() { mark_ = data_.size(); }
  bool closed() const { return closed_; }

 protected:
  int fd_;

 private:
  // One read of at most 50 ms; false once the deadline passed or the peer closed.
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0 || closed_) return false;
    const int left = MsLeft(deadline);
    if (left <= 0) return false;
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, left > 50 ? 50 : left) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof(buf));
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    data_.append(buf, static_cast<size_t>(n));
    return true;
  }

  std::string data_;
  size_t mark_ = 0;
  bool closed_ = false;
};

// A TCP client that types text and reads the answers; it ignores any telnet
// negotiation. Owns its socket.
class TelnetClient : public TextReader {
 public:
  TelnetClient() = default;
  ~TelnetClient() { Close(); }
  TelnetClient(const TelnetClient&) = delete;
  TelnetClient& operator=(const TelnetClient&) = delete;

  // Connects to ip:port, dropping an earlier connection and what it read.
  bool Connect(unsigned port, const char* ip = "127.0.0.1") {
    Close();
    Reset(TcpConnect(static_cast<uint16_t>(port), ip));
    return fd_ >= 0;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool Send(const std::string& bytes) { return fd_ >= 0 && SendAll(fd_, bytes.data(), bytes.size()); }
  // Types one line, ended by "\r\n".
  bool Line(const std::string& text) { return Send(text + "\r\n"); }
};

}  // namespace nimbotest

#endif  // NIMBOTEST_TEXT_CLIENT_H
