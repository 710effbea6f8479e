// The media statistics of a meeting projection: each report's sending
// streams are kept per SSRC, and every tenth report closes a cycle with a
// "mediaStatus" record (mtype "main") and, with a screen stream, a second one
// (mtype "screen") to the projection log service.
//
// The counter and the samples belong to the process, not to a projection: a
// partial cycle is carried into the next projection.
//
// Thread safety: HandleMediaStats is called on the connection's statistics
// thread; a lock makes concurrent callers safe too. Records are logged
// outside the lock.
#ifndef ENGINE_MEDIA_STATUS_SERVICE_H
#define ENGINE_MEDIA_STATUS_SERVICE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qmp {

class QMMediaStatusService {
 public:
  static constexpr int32_t kCycle = 10;

  static QMMediaStatusService* getInstance();

  // report: {"audio": [...] or null, "video": [...] or null, "videoBwe": {...}
  // or null}; anything else counts as a report without streams.
  void HandleMediaStats(const nlohmann::json& report);

  // For tests: reports handled since the start, and a fresh cycle.
  uint64_t Handled() const { return handled_.load(std::memory_order_acquire); }
  int32_t Count() const;
  void ResetForTest();

 private:
  struct Entry {
    std::string ssrc;
    std::string kind;
    nlohmann::json samples = nlohmann::json::array();
  };
  QMMediaStatusService() = default;
  Entry* Find(const std::string& ssrc);
  const Entry* FirstOfKind(const std::string& kind) const;
  std::vector<nlohmann::json> ComposeRecords() const;

  mutable std::mutex mu_;
  int32_t count_ = 0;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::atomic<uint64_t> handled_{0};
};

}  // namespace qmp

#endif  // ENGINE_MEDIA_STATUS_SERVICE_H
