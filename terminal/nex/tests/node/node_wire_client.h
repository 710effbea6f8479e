// A node peer that is no platform process: its own encoder and decoder of
// the node wire format (it does not use the platform's codec), over a plain
// socket. For the node tests and the libraries above (target nex_testsupport).
#ifndef NEX_TESTS_NODE_NODE_WIRE_CLIENT_H
#define NEX_TESTS_NODE_NODE_WIRE_CLIENT_H

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "nimbotest/loopback.h"

namespace nodetest {

using Bytes = std::vector<uint8_t>;

// Its byte layout: 39-byte big-endian header, content, alias; raw frames
// "veltrix" + 32-bit big-endian length + body.

inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v & 0xFF));
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>((v >> s) & 0xFF));
}
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct WireMsg {
  uint32_t srcNode = 0, dstNode = 0, dstIid = 0, srcIid = 0;
  uint16_t type = 0, event = 0;
  uint16_t replyLen = 0;
  uint8_t reserved[2] = {0, 0};
  Bytes content, alias;
  bool raw = false;
  Bytes rawBody;
};

inline Bytes EncodeMsg(uint32_t dstIid, uint32_t srcIid, uint16_t type, uint16_t event,
                       const Bytes& content = {}, const Bytes& alias = {}, uint32_t srcNode = 0,
                       uint32_t dstNode = 0, uint16_t reserved = 0) {
  Bytes b;
  Put32(b, srcNode);
  Put32(b, dstNode);
  Put32(b, dstIid);
  Put32(b, srcIid);
  Put16(b, type);
  Put16(b, event);
  Put16(b, static_cast<uint16_t>(content.size()));
  for (int i = 0; i < 8; i++) b.push_back(0);
  Put16(b, 0);
  Put16(b, reserved);
  for (int i = 0; i < 4; i++) b.push_back(0);
  b.push_back(static_cast<uint8_t>(alias.size()));
  b.insert(b.end(), content.begin(), content.end());
  b.insert(b.end(), alias.begin(), alias.end());
  return b;
}

inline Bytes EncodeRaw(const Bytes& body) {
  Bytes b = {'v', 'e', 'l', 't', 'r', 'i', 'x'};
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Takes one complete unit off the front of buf; false when more bytes are needed.
inline bool DecodeOne(Bytes& buf, WireMsg* out) {
  if (buf.size() < 11) return false;
  if (memcmp(buf.data(), "veltrix", 7) == 0) {
    uint32_t len = Get32(buf.data() + 7);
    if (buf.size() < 11 + size_t(len)) return false;
    *out = WireMsg{};
    out->raw = true;
    out->rawBody.assign(buf.begin() + 11, buf.begin() + 11 + len);
    buf.erase(buf.begin(), buf.begin() + 11 + len);
    return true;
  }
  if (buf.size() < 39) return false;
  const uint8_t* p = buf.data();
  uint16_t clen = Get16(p + 20);
  uint8_t alen = p[38];
  if (buf.size() < 39u + clen + alen) return false;
  *out = WireMsg{};
  out->srcNode = Get32(p);
  out->dstNode = Get32(p + 4);
  out->dstIid = Get32(p + 8);
  out->srcIid = Get32(p + 12);
  out->type = Get16(p + 16);
  out->event = Get16(p + 18);
  out->replyLen = Get16(p + 30);
  out->reserved[0] = p[32];
  out->reserved[1] = p[33];
  out->content.assign(p + 39, p + 39 + clen);
  out->alias.assign(p + 39 + clen, p + 39 + clen + alen);
  buf.erase(buf.begin(), buf.begin() + 39 + clen + alen);
  return true;
}

class WireClient {
 public:
  WireClient() = default;
  ~WireClient() { Close(); }
  WireClient(const WireClient&) = delete;
  WireClient& operator=(const WireClient&) = delete;

  bool Connect(uint16_t port) {
    fd_ = nimbotest::TcpConnect(port, "127.0.0.1", true);
    return fd_ >= 0;
  }
  void Adopt(int fd) { fd_ = fd; }
  int fd() const { return fd_; }

  bool Send(const Bytes& b) { return nimbotest::SendAll(fd_, b.data(), b.size()); }
  // One byte per send with a short pause, so the receiver sees them apart.
  bool SendSlowly(const Bytes& b) {
    for (uint8_t c : b) {
      if (send(fd_, &c, 1, MSG_NOSIGNAL) != 1) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
  // Reads until one unit is complete (false on time-out or close).
  bool Read(WireMsg* out, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!DecodeOne(buf_, out)) {
      if (Receive(end) != kGot) return false;
    }
    return true;
  }
  // True when the peer closed the connection within the time.
  bool WaitClosed(int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const RecvResult r = Receive(end);
      if (r != kGot) return r == kPeerClosed;
    }
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  enum RecvResult { kGot, kTimedOut, kPeerClosed };
  // One receive into the buffer, waiting until end at the most.
  RecvResult Receive(std::chrono::steady_clock::time_point end) {
    const int left = nimbotest::MsLeft(end);
    if (left <= 0) return kTimedOut;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) return kTimedOut;
    uint8_t tmp[4096];
    const ssize_t r = recv(fd_, tmp, sizeof(tmp), 0);
    if (r <= 0) return kPeerClosed;
    buf_.insert(buf_.end(), tmp, tmp + r);
    return kGot;
  }

  int fd_ = -1;
  Bytes buf_;
};

}  // namespace nodetest

#endif  // NEX_TESTS_NODE_NODE_WIRE_CLIENT_H
