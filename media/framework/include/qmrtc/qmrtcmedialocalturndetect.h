// Detects how this computer reaches the meeting's ICE servers before a
// meeting: one STUN binding request per server over UDP, one server after
// the other, each given 2 s on the platform's replaceable clock; a server
// that cannot answer (its port refused, no route to it) is left at once,
// the socket's error read and dropped. The wait sleeps between looks at the
// clock. What comes back: the public addresses the servers saw (XOR-MAPPED-ADDRESS), the
// round-trip times in milliseconds, and the local address the requests
// left from.
//
// Thread safety: any thread. The detection runs on a thread of its own; the
// completion runs there, once. Destroying the detector stops a detection
// still running (its completion then does not run).
#ifndef QMRTC_QMRTCMEDIALOCALTURNDETECT_H
#define QMRTC_QMRTCMEDIALOCALTURNDETECT_H

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qmrtc {

class QMRTCMediaLocalTurnDetect {
 public:
  // publicIps: [{"ip": text, "port": number}], one per
  // server that answered; rtts: numbers (ms) in the same order; localIp:
  // the address the requests left from ("" when none could be sent).
  using Completion = std::function<void(const nlohmann::json& publicIps, const nlohmann::json& rtts,
                                        const std::string& localIp)>;

  QMRTCMediaLocalTurnDetect();
  ~QMRTCMediaLocalTurnDetect();
  QMRTCMediaLocalTurnDetect(const QMRTCMediaLocalTurnDetect&) = delete;
  QMRTCMediaLocalTurnDetect& operator=(const QMRTCMediaLocalTurnDetect&) = delete;

  // iceServices: the ICE reply ({"iceServers": [...]}) or its array; each
  // entry's "url" or "urls" ("stun:" or "turn:" host[:port], port 3478 when
  // absent, "?transport=udp" ignored, tcp and tls entries skipped). Hosts
  // are numeric addresses or names. A detector runs once: a second call is
  // refused (false, logged).
  bool detectLocalTurnServerWithIceServices(const nlohmann::json& iceServices,
                                            Completion completionHandler);

  // Waits in a server's turn (each wait starts with a new value), for tests
  // that move a ManualClock.
  uint64_t waitsStarted() const { return waitsStarted_.load(); }
  // The receive passes of the detection thread.
  uint64_t passes() const { return passes_.load(); }

  struct Run;

 private:
  std::shared_ptr<Run> run_;
  std::atomic<uint64_t> waitsStarted_{0};
  std::atomic<uint64_t> passes_{0};
};

}  // namespace qmrtc

#endif  // QMRTC_QMRTCMEDIALOCALTURNDETECT_H
