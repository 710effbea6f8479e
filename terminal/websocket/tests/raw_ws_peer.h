// A websocket server that is no library: on 127.0.0.1 it answers one
// client's upgrade and then writes whatever bytes a test gives it, frames no
// conforming server would send among them. It reads the client's frames
// back and tells how the client ended the link (its close code, if any).
// For the client's tests and the fuzz target of its frame reader.
//
// One thread at a time; every wait is bounded by its argument.
#ifndef WEBSOCKET_TESTS_RAW_WS_PEER_H
#define WEBSOCKET_TESTS_RAW_WS_PEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "nimbotest/eventually.h"

namespace wsstest {

class RawWsPeer {
 public:
  RawWsPeer() {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        listen(listen_, 4) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      Close(&listen_);
      return;
    }
    port_ = ntohs(a.sin_port);
  }
  ~RawWsPeer() {
    Drop();
    Close(&listen_);
  }
  RawWsPeer(const RawWsPeer&) = delete;
  RawWsPeer& operator=(const RawWsPeer&) = delete;

  uint16_t port() const { return port_; }
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/cvs/websocket/"; }

  // Takes the next connection and answers its upgrade; false when none came
  // within ms or its request was no websocket upgrade.
  bool AcceptUpgrade(int ms) {
    Drop();
    const auto end = Deadline(ms);
    pollfd p{listen_, POLLIN, 0};
    if (listen_ < 0 || poll(&p, 1, Left(end)) <= 0) return false;
    conn_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn_ < 0) return false;
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
      if (request.size() > 16384 || !ReadSome(end, &request)) return false;
    }
    static const char kKey[] = "Sec-WebSocket-Key: ";
    const size_t at = request.find(kKey);
    if (at == std::string::npos) return false;
    const size_t from = at + sizeof(kKey) - 1;
    const std::string key = request.substr(from, request.find("\r\n", from) - from);
    const std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " + AcceptFor(key) + "\r\n\r\n";
    rx_.clear();
    return Send(answer);
  }

  bool Send(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
      const ssize_t n = send(conn_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
    return true;
  }
  // No more bytes from this side: the client sees the end of the stream.
  void EndOutput() {
    if (conn_ >= 0) shutdown(conn_, SHUT_WR);
  }

  struct TEnd {
    bool bEnded = false;  // the client closed the connection within the time
    int nCloseCode = 0;   // of the client's close frame; 0 when it sent none
  };
  // Reads the client's frames until it closes the connection or ms pass. Its
  // close frame is answered with one of the same code, as a server does.
  TEnd AwaitEnd(int ms) {
    TEnd out;
    const auto end = Deadline(ms);
    bool answered = false;
    for (;;) {
      int opcode = 0;
      std::string payload;
      while (TakeFrame(&opcode, &payload)) {
        if (opcode != 8 || answered) continue;
        out.nCloseCode = payload.size() >= 2
                             ? (static_cast<uint8_t>(payload[0]) << 8) | static_cast<uint8_t>(payload[1])
                             : 0;
        std::string close = "\x88\x02";
        close += payload.substr(0, 2);
        if (payload.size() < 2) close = std::string("\x88\x00", 2);
        Send(close);
        EndOutput();
        answered = true;
      }
      if (!ReadSome(end, &rx_)) {
        out.bEnded = Left(end) > 0;
        return out;
      }
    }
  }

  void Drop() { Close(&conn_); }

 private:
  using Clock = std::chrono::steady_clock;
  static Clock::time_point Deadline(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }
  static int Left(Clock::time_point end) { return nimbotest::MsLeft(end); }
  static void Close(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }

  // False on the end of the stream, an error or the deadline.
  bool ReadSome(Clock::time_point end, std::string* to) {
    if (conn_ < 0) return false;
    pollfd p{conn_, POLLIN, 0};
    const int left = Left(end);
    if (left <= 0 || poll(&p, 1, left) <= 0) return false;
    char buf[4096];
    const ssize_t n = recv(conn_, buf, sizeof(buf), 0);
    if (n <= 0) return false;
    to->append(buf, static_cast<size_t>(n));
    return true;
  }

  // One whole client frame off the front of rx_, unmasked.
  bool TakeFrame(int* opcode, std::string* payload) {
    if (rx_.size() < 2) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(rx_.data());
    uint64_t len = p[1] & 0x7f;
    size_t at = 2;
    if (len == 126) {
      if (rx_.size() < 4) return false;
      len = (static_cast<uint64_t>(p[2]) << 8) | p[3];
      at = 4;
    } else if (len == 127) {
      if (rx_.size() < 10) return false;
      len = 0;
      for (int i = 0; i < 8; i++) len = (len << 8) | p[2 + i];
      at = 10;
    }
    const bool masked = (p[1] & 0x80) != 0;
    const size_t key = at;
    if (masked) at += 4;
    if (len > rx_.size() || rx_.size() - at < len) return false;
    *opcode = p[0] & 0x0f;
    payload->assign(rx_, at, static_cast<size_t>(len));
    for (size_t i = 0; masked && i < payload->size(); i++) (*payload)[i] ^= static_cast<char>(p[key + i % 4]);
    rx_.erase(0, at + static_cast<size_t>(len));
    return true;
  }

  static std::string AcceptFor(const std::string& key) {
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    unsigned char b64[64];
    const int n = EVP_EncodeBlock(b64, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(b64), static_cast<size_t>(n));
  }

  int listen_ = -1;
  int conn_ = -1;
  uint16_t port_ = 0;
  std::string rx_;
};

}  // namespace wsstest

#endif  // WEBSOCKET_TESTS_RAW_WS_PEER_H
