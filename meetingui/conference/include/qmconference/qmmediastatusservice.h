// The media status uploader: while a meeting's media is up it samples the
// media connection's statistics once a second, keeps each stream's samples
// for a cycle of ten, and then sends "mediaStatus" monitor records: the own
// streams ("main"), the shared screen or the projection ("screen") and each
// followed received stream ("listener"). Every sample also gives the local
// publisher its microphone level and sent-packet count.
//
// Threads: the timer ticks on the library's serial work queue, which alone
// owns the counter, the series and the remembered main feed: the sample
// comes back from the media framework's thread onto that queue. What it
// reads of the conference service (the connection, the main-view feed, the
// feeds' track ids) is taken on the main queue as a QMMediaStatusView, and
// the publisher's level is written there too. startTimer and stopTimer may
// be called from any thread; a sample asked for before a stop is dropped.
// Make it with std::make_shared; it holds the service weakly.
#ifndef QMCONFERENCE_QMMEDIASTATUSSERVICE_H
#define QMCONFERENCE_QMMEDIASTATUSSERVICE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmconference/qmmediaobject.h"

class QMConferenceManagerProtocol;
class QMSDKGCDTimer;

// What a sample needs of the service, taken on the main queue.
struct QMMediaStatusView {
  struct Feed {
    std::string uuid;
    std::string display;
    std::string audioTrackId;
    std::string videoTrackId;
    bool videoEnabled = false;
  };
  int64_t conferenceMode = 0;
  // The feed in the main view.
  std::optional<Feed> main;
  // The feeds with a media stream other than the local publisher, in the
  // registry's order.
  std::vector<Feed> remotes;

  // From the service; main queue.
  static QMMediaStatusView of(const QMConferenceManagerProtocol& manager);
};

class QMMediaStatusService : public std::enable_shared_from_this<QMMediaStatusService> {
 public:
  static constexpr double kInterval = 1.0;
  static constexpr int32_t kCycle = 10;

  explicit QMMediaStatusService(std::weak_ptr<QMConferenceManagerProtocol> conferenceManager);
  ~QMMediaStatusService();
  QMMediaStatusService(const QMMediaStatusService&) = delete;
  QMMediaStatusService& operator=(const QMMediaStatusService&) = delete;

  // Stops a running timer first.
  void startTimer();
  // Drops the partial cycle without uploading it.
  void stopTimer();

  // The publisher's part of a sample: the last own audio entry's level and
  // packet count.
  struct Level {
    int32_t iLevel = 0;
    int64_t packetsSent = 0;
  };

  // One sample; uploads on the tenth. Serial queue (or one thread while the
  // timer is stopped). Entries of the wrong kind are skipped.
  std::optional<Level> uploadMediaStatus(const nlohmann::json& sample,
                                         const QMMediaStatusView& view);

  int32_t mediaCount() const { return mediaCount_; }
  const std::vector<QMMediaObject>& mediaObjectList() const { return mediaObjectList_; }
  // Samples that reached uploadMediaStatus through the timer, for a test
  // that moves the clock and waits for them.
  uint64_t samplesTaken() const { return samplesTaken_.load(std::memory_order_acquire); }
  // Stats requests made (a tick with a media connection).
  uint64_t requestsMade() const { return requestsMade_.load(std::memory_order_acquire); }

  // The received-stream record's body for one series (also for the
  // benchmark and tests).
  static nlohmann::json receiveRecordBody(const QMMediaObject& series, bool audio);

 private:
  void onTimerFired();
  void webRTCStats(uint64_t generation);
  void reset();
  QMMediaObject* findMediaObjectBySsrc(const std::string& ssrc);
  QMMediaObject* findMediaObjectByType(const std::string& type);
  static const QMMediaStatusView::Feed* clientWithMediaTrackId(const QMMediaStatusView& view,
                                                               const std::string& trackId,
                                                               const std::string& type);
  void uploadMediaLgxStatus(int64_t conferenceMode);
  void handleSendMediaStatusToLgx();
  void handleSendMediaStatusForMultiProjector();

  const std::weak_ptr<QMConferenceManagerProtocol> conferenceManager_;
  int32_t mediaCount_ = 0;
  std::vector<QMMediaObject> mediaObjectList_;
  std::optional<std::string> originMainScreen_;
  // Moves at every start and stop; a sample of an older one is dropped.
  uint64_t generation_ = 0;
  std::atomic<uint64_t> samplesTaken_{0};
  std::atomic<uint64_t> requestsMade_{0};
  std::mutex timerMutex_;
  std::shared_ptr<QMSDKGCDTimer> timer_;
};

#endif  // QMCONFERENCE_QMMEDIASTATUSSERVICE_H
