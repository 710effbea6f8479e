// Accept loop, connection threads and the buffered connection that every fake
// builds on. Private to cloudsim.
#ifndef CLOUDSIM_SRC_NET_H
#define CLOUDSIM_SRC_NET_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <Poco/Net/Context.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include "cloudsim/common.h"
#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"

namespace cloudsim::detail {

// The fakes' threads never take SIGPIPE: a write to a closed peer must come
// back as an error. Only the calling thread's mask changes, so the code under
// test still sees its own signals.
void BlockSigpipeInThisThread();

ClockMs ClockOrDefault(const ClockMs& clock);

// SNI and protocol version per accepted TLS socket, filled by the TLS
// library's handshake callback and taken by the connection after the
// handshake.
class TlsInfoRegistry {
 public:
  struct Info {
    std::string sni;
    std::string version;
  };
  void PutSni(int fd, std::string sni);
  void PutVersion(int fd, std::string version);
  Info Take(int fd);

 private:
  std::mutex mu_;
  std::map<int, Info> by_fd_;
};

// A server context for `cert` with the protocol range given; the registry
// (may be null) must outlive every connection of the context.
Poco::Net::Context::Ptr MakeServerContext(const CertFiles& cert, TlsVersion min_tls,
                                          TlsVersion max_tls, TlsInfoRegistry* registry);

enum class Io { kOk, kClosed, kTimeout, kStopped, kError, kTooLong };

// One accepted connection with an input buffer. Used by its own thread; only
// Interrupt() may be called from another thread.
class Conn : public RawConnection {
 public:
  Conn(Poco::Net::StreamSocket socket, bool tls, uint64_t id, const std::atomic<bool>* stop,
       std::chrono::milliseconds idle_timeout);
  ~Conn() override;

  uint64_t id() const override { return id_; }
  bool tls() const override { return tls_; }
  const std::string& peer() const { return peer_; }

  // Server-side TLS handshake; false with `error` set on failure.
  bool Handshake(TlsInfoRegistry* registry, TlsInfoRegistry::Info* info, std::string* error);

  long Read(char* buf, size_t max, std::chrono::milliseconds timeout) override;
  bool Write(const void* data, size_t len) override;
  using RawConnection::Write;
  void Close() override;
  void Reset() override;
  // Closes without draining (after an error or a stop).
  void CloseNow();

  // Appends what arrives to buffer(), waiting within the idle limit.
  Io Fill();
  // Consumes through `delim` into *out (delimiter included); kTooLong when
  // more than `max` bytes come without it.
  Io ReadUntil(const std::string& delim, size_t max, std::string* out);
  Io ReadExact(size_t n, std::string* out);
  std::string& buffer() { return buf_; }

  // Waits for `gate` and then `delay_ms` of `clock`, within the idle limit;
  // false when stopped or timed out.
  bool Hold(const std::shared_ptr<Gate>& gate, uint64_t delay_ms, const ClockMs& clock);

  // Writes in pieces of `piece` bytes with `pause_ms` between them.
  bool WriteSplit(const std::string& data, size_t piece, uint64_t pause_ms);
  // Writes one byte at a time with `pause_ms` of `clock` between bytes;
  // false when the peer closed (PeerGone), on error, stop or the idle limit.
  bool WriteDrip(const std::string& data, uint64_t pause_ms, const ClockMs& clock);
  // The peer closed or reset the connection (nothing is read).
  bool PeerGone() const;

  bool stopping() const { return stop_->load(); }
  int fd() const { return fd_; }
  std::chrono::milliseconds idle_timeout() const { return idle_; }
  const std::atomic<bool>* stop_flag() const { return stop_; }
  bool is_closed() const;
  const std::string& last_error() const { return last_error_; }

  // From any thread: wakes the connection's thread (shutdown of the socket).
  void Interrupt();

 private:
  long ReadSocket(char* buf, size_t max, std::chrono::steady_clock::time_point deadline, Io* io);
  void Touch() { last_activity_ = std::chrono::steady_clock::now(); }
  // Drops the socket at once (a TLS one without its close notice) and marks
  // the connection closed. REQUIRES: fd_mu_ held.
  void DropLocked();

  Poco::Net::StreamSocket socket_;
  bool tls_;
  uint64_t id_;
  const std::atomic<bool>* stop_;
  std::chrono::milliseconds idle_;
  std::string peer_;
  int fd_ = -1;
  std::string buf_;
  std::string last_error_;
  std::chrono::steady_clock::time_point last_activity_;
  mutable std::mutex fd_mu_;
  bool open_ = true;
};

// Binds 127.0.0.1:0 (TLS when `context` is set), accepts on a thread of its
// own and serves every connection on a new thread through `serve`.
class Listener {
 public:
  using Serve = std::function<void(Conn&)>;
  Listener(const SafetyOptions& safety, Poco::Net::Context::Ptr context, Serve serve);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  uint16_t port() const { return port_; }
  // Idempotent; joins the accept thread and every connection thread.
  void Stop();
  const std::atomic<bool>& stop_flag() const { return stop_; }
  // Calls `fn` for each live connection, under the listener's lock: `fn` may
  // only call Interrupt().
  void ForEachConn(const std::function<void(Conn&)>& fn);

 private:
  struct Slot {
    std::thread thread;
    std::shared_ptr<Conn> conn;
    std::atomic<bool> done{false};
  };
  void AcceptLoop();
  void Reap(bool all);

  SafetyOptions safety_;
  Poco::Net::Context::Ptr context_;
  Serve serve_;
  Poco::Net::ServerSocket server_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stopped_{false};
  std::mutex mu_;
  std::list<std::unique_ptr<Slot>> slots_;
  uint64_t next_id_ = 1;
  std::thread accept_thread_;
  std::chrono::steady_clock::time_point started_;
};

// Connects to a loopback target (IPv4 or ::1; "localhost" is 127.0.0.1);
// throws std::runtime_error for anything else or when the connect fails.
Poco::Net::StreamSocket ConnectLoopback(const std::string& host, uint16_t port,
                                        std::chrono::milliseconds timeout);

// Relays bytes both ways between two plain connections (buffered input
// first) until either side closes, the fake stops or both stay idle past
// a's idle limit. Counts bytes a->b and b->a.
void Tunnel(Conn& a, Conn& b, uint64_t* a_to_b, uint64_t* b_to_a);

std::string LowerAscii(std::string s);
bool EqualsNoCase(const std::string& a, const std::string& b);
std::string Trim(const std::string& s);
// Digits only (no sign, no space) of a value within 64 bits: false otherwise.
bool ParseDecimal(const std::string& s, uint64_t* out);
// A chunk-size line without its CRLF: hex digits (at most 15) before any
// ";extension", blanks around them allowed; false otherwise.
bool ParseHexSize(const std::string& line, uint64_t* out);

}  // namespace cloudsim::detail

#endif  // CLOUDSIM_SRC_NET_H
