// Raw TCP (optionally TLS) server that plays a script per connection, for
// parser and connection edge cases an HTTP server would never produce.
//
//   ScriptServer server({
//       {ScriptStep::ReadUntil("\r\n\r\n"),
//        ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Len"),
//        ScriptStep::Pause(50),
//        ScriptStep::Send("gth: 0\r\n\r\n"),
//        ScriptStep::Close()},
//   });
//
// Connection n (from 1, accept order) plays script n; with fewer scripts the
// last one repeats; with none a connection is closed at once. After the last
// step the connection is closed.
//
// Thread safety: every public member may be called from any thread.
// Construction throws std::runtime_error when it cannot bind or set up TLS.
#ifndef CLOUDSIM_SCRIPT_SERVER_H
#define CLOUDSIM_SCRIPT_SERVER_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/common.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

struct ScriptStep {
  enum class Kind {
    kSend,       // write `data` (in sends of `split_bytes` when non-zero)
    kReadBytes,  // read exactly `count` bytes
    kReadUntil,  // read until `data` has been received (it is consumed)
    kPause,      // wait `ms` of the server's clock
    kWaitGate,   // wait until `gate` opens
    kClose,      // FIN and close
    kReset,      // TCP reset
  };
  Kind kind = Kind::kClose;
  std::string data;
  size_t count = 0;
  uint64_t ms = 0;
  size_t split_bytes = 0;
  std::shared_ptr<Gate> gate;

  static ScriptStep Send(std::string bytes, size_t split_bytes = 0);
  static ScriptStep ReadBytes(size_t n);
  static ScriptStep ReadUntil(std::string delimiter);
  static ScriptStep Pause(uint64_t ms);
  static ScriptStep WaitGate(std::shared_ptr<Gate> gate);
  static ScriptStep Close();
  static ScriptStep Reset();
};
using Script = std::vector<ScriptStep>;

struct ScriptRecord {
  uint64_t connection_id = 0;
  std::string received;      // every byte the read steps consumed
  size_t steps_done = 0;     // steps completed
  bool finished = false;     // the connection has ended
  std::string error;         // why a step failed ("peer closed", time-out ...)
};

struct ScriptServerOptions {
  bool tls = false;
  CertFiles cert;            // required with tls
  SafetyOptions safety;
};

class ScriptServer {
 public:
  explicit ScriptServer(std::vector<Script> scripts,
                        ScriptServerOptions options = ScriptServerOptions());
  ~ScriptServer();
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;

  void Stop();  // idempotent; joins every thread
  uint16_t port() const;
  // "http://127.0.0.1:<port><path>" (https with tls).
  std::string Url(const std::string& path = "/") const;

  // Scripts for connections accepted from now on; the next connection
  // plays the first of them.
  void SetScripts(std::vector<Script> scripts);

  std::vector<ScriptRecord> Records() const;
  // Waits (real time) until `count` connections have finished.
  bool WaitForFinished(size_t count, std::chrono::milliseconds timeout) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_SCRIPT_SERVER_H
