// Pieces shared by every loopback fake: header lists, gates, safety limits,
// the connection handle that a scripted route can take over.
//
// Every fake binds 127.0.0.1 on a free port, connects nowhere but loopback,
// and stops by itself: in its destructor, after a connection has been idle for
// SafetyOptions::idle_timeout, and after SafetyOptions::lifetime in total.
// Those safety limits run on the real (steady) clock on purpose: they guard a
// test run against hangs, whatever clock the code under test reads. Scripted
// delays (Response::delay_ms, ScriptStep pauses) read the clock the test
// hands in (SafetyOptions::clock_ms), so a test that drives a manual clock
// drives them too.
#ifndef CLOUDSIM_COMMON_H
#define CLOUDSIM_COMMON_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cloudsim {

struct Header {
  std::string name;
  std::string value;
};
using Headers = std::vector<Header>;

// First value whose name matches (ASCII case ignored), or none.
std::optional<std::string> FindHeader(const Headers& headers, const std::string& name);
// Number of entries whose name matches (ASCII case ignored).
size_t CountHeader(const Headers& headers, const std::string& name);

// A one-way latch a test opens to release a scripted step (a held response,
// a script step). Thread-safe; share it through std::shared_ptr.
class Gate {
 public:
  void Open();
  bool IsOpen() const;
  // Waits until opened or until `timeout` (real time) passed; true when open.
  bool WaitOpen(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool open_ = false;
};

// Milliseconds of a monotonic clock; drives scripted delays only.
using ClockMs = std::function<uint64_t()>;
// The process's steady clock in milliseconds (the default ClockMs).
uint64_t SteadyClockMs();

struct SafetyOptions {
  // A connection with no traffic for this long (real time) is closed.
  std::chrono::milliseconds idle_timeout{30000};
  // The fake stops itself this long (real time) after it started; 0 = never.
  std::chrono::milliseconds lifetime{600000};
  // Connections served at once; more are accepted and closed at once.
  size_t max_connections = 64;
  // Clock of scripted delays; empty = SteadyClockMs.
  ClockMs clock_ms;
};

// True for 127.0.0.0/8, ::1, "localhost" and "[::1]"; nothing is resolved.
bool IsLoopbackHost(const std::string& host);

// One accepted connection (plain or TLS) as a route that takes it over sees
// it. Used from the connection's own thread only. Reads and writes fail (-1 /
// false) once the fake is stopping.
class RawConnection {
 public:
  virtual ~RawConnection() = default;
  // Server-wide number of the connection, from 1 in accept order.
  virtual uint64_t id() const = 0;
  virtual bool tls() const = 0;
  // Reads what is there, up to `max` bytes, waiting at most `timeout` (real
  // time, also bounded by the idle safety limit). Returns the byte count,
  // 0 when the peer closed, -1 on time-out, error or stop.
  virtual long Read(char* buf, size_t max, std::chrono::milliseconds timeout) = 0;
  // Writes all bytes; false on error or stop.
  virtual bool Write(const void* data, size_t len) = 0;
  bool Write(const std::string& s) { return Write(s.data(), s.size()); }
  // Sends FIN (TLS: close_notify first), drains briefly and closes.
  virtual void Close() = 0;
  // Closes with a TCP reset (linger 0), no TLS shutdown.
  virtual void Reset() = 0;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_COMMON_H
