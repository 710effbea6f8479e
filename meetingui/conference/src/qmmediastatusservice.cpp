#include "qmconference/qmmediastatusservice.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "qmstatustimer.h"

using nlohmann::json;

// Named, not anonymous: the library is built in unity batches.
namespace mediastatusdetail {

constexpr const char* kMediaStatusModule = "QMMediaStatusService";

// The fields a received stream's later samples add to its arrays.
struct ReceiveFields {
  const char* kind;
  std::vector<const char*> fields;
};
const ReceiveFields kReceiveFields[] = {
    {"audio",
     {"accRate", "expRate", "curDelayMs", "jitBufMs", "preJitBufMs", "flushedBuf", "sndDecRate",
      "speechExpRate"}},
    {"video", {"recvFR", "decFR", "outFR", "curDelayMs", "jitBufMs", "syncDelayMs", "nacksSent"}},
};

bool truthy(const json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  return false;
}

std::optional<std::string> textOf(const json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return it->dump();
  return std::nullopt;
}

template <class T>
T numberOf(const json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) return 0;
  const double v = it->get<double>();
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) {
    return std::numeric_limits<T>::max();
  }
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) {
    return std::numeric_limits<T>::min();
  }
  if (it->is_number_integer()) return static_cast<T>(it->get<int64_t>());
  return static_cast<T>(v);
}

// A stream's ssrc as text; the bandwidth series' empty one is no stream's.
std::optional<std::string> ssrcOf(const json& entry) {
  std::optional<std::string> ssrc = textOf(entry, "ssrc");
  if (ssrc && ssrc->empty()) ssrc.reset();
  return ssrc;
}

const json& arrayOf(const json& sample, const char* key) {
  static const json kEmpty = json::array();
  const auto it = sample.find(key);
  if (it == sample.end() || !it->is_array()) return kEmpty;
  return *it;
}

std::string nameOf(const QMMediaStatusView::Feed& feed) {
  return feed.display.empty() ? feed.uuid : feed.display;
}

json firstSample(const QMMediaObject* series) {
  if (!series || series->mediaStatus.empty()) return "";
  return series->mediaStatus.front();
}

void commit(json params) {
  QMLGXLogger::sharedInstance().commitMonitorLevel(QMLGXLogger::kLevelInfo,
                                                   QMLGXLogger::kGroupEvent, params);
}

json record(const char* mtype, const json& status) {
  return {{"value", "mediaStatus"},
          {"mtype", mtype},
          {"mediaStatus", QMHostUtils::convertToJsonData(status).value_or("")}};
}

}  // namespace mediastatusdetail

using namespace mediastatusdetail;

QMMediaStatusView QMMediaStatusView::of(const QMConferenceManagerProtocol& manager) {
  QMMediaStatusView view;
  view.conferenceMode = manager.conferenceMode();
  const auto describe = [](const QMFeedClient& feed) {
    Feed f;
    f.uuid = feed.uuid;
    f.display = feed.display();
    f.videoEnabled = feed.videoEnabled();
    if (const auto& stream = feed.mediaStream()) {
      f.audioTrackId = stream->audioTrackId();
      f.videoTrackId = stream->videoTrackId();
    }
    return f;
  };
  if (const auto main = manager.displayingClient()) view.main = describe(*main);
  const auto publisher = manager.publisher();
  for (const auto& feed : manager.participants()) {
    if (!feed || feed == publisher || feed->isPublisher || !feed->hasRTCMedia()) continue;
    view.remotes.push_back(describe(*feed));
  }
  return view;
}

QMMediaStatusService::QMMediaStatusService(
    std::weak_ptr<QMConferenceManagerProtocol> conferenceManager)
    : conferenceManager_(std::move(conferenceManager)), timer_(std::make_unique<QMStatusTimer>()) {}

QMMediaStatusService::~QMMediaStatusService() = default;

void QMMediaStatusService::startTimer() {
  stopTimer();
  std::weak_ptr<QMMediaStatusService> weak = weak_from_this();
  timer_->start([weak] {
    if (auto self = weak.lock()) self->onTimerFired();
  });
}

void QMMediaStatusService::stopTimer() {
  timer_->stop();
  // The state is the serial queue's: reset it there, behind any sample
  // already queued, which then counts for the old cycle and is dropped.
  std::weak_ptr<QMMediaStatusService> weak = weak_from_this();
  QMPerformBlockOnSerialQueue([weak] {
    if (auto self = weak.lock()) self->reset();
  });
}

void QMMediaStatusService::reset() {
  generation_++;
  mediaCount_ = 0;
  mediaObjectList_.clear();
  originMainScreen_.reset();
}

void QMMediaStatusService::onTimerFired() { webRTCStats(generation_); }

void QMMediaStatusService::webRTCStats(uint64_t generation) {
  std::weak_ptr<QMMediaStatusService> weak = weak_from_this();
  std::weak_ptr<QMConferenceManagerProtocol> managerRef = conferenceManager_;
  QMPerformBlockOnMainThread([weak, managerRef, generation] {
    const auto manager = managerRef.lock();
    const auto self = weak.lock();
    if (!manager || !self) return;
    const auto connection = manager->mediaConnection();
    if (!connection) return;
    self->requestsMade_.fetch_add(1, std::memory_order_acq_rel);
    QMMediaStatusView view = QMMediaStatusView::of(*manager);
    connection->getStatusForMedia(
        nullptr, [weak, managerRef, generation, view = std::move(view)](const json& report) {
          QMPerformBlockOnSerialQueue([weak, managerRef, generation, view, report] {
            const auto uploader = weak.lock();
            if (!uploader || generation != uploader->generation_) return;
            const std::optional<Level> level = uploader->uploadMediaStatus(report, view);
            uploader->samplesTaken_.fetch_add(1, std::memory_order_acq_rel);
            if (!level) return;
            const Level value = *level;
            QMPerformBlockOnMainThread([managerRef, value] {
              const auto service = managerRef.lock();
              const auto publisher = service ? service->publisher() : nullptr;
              if (!publisher) return;
              publisher->updatePublishStatus(value.iLevel, value.packetsSent);
            });
          });
        });
  });
}

QMMediaObject* QMMediaStatusService::findMediaObjectBySsrc(const std::string& ssrc) {
  for (auto& series : mediaObjectList_) {
    if (series.ssrc == ssrc) return &series;
  }
  return nullptr;
}

QMMediaObject* QMMediaStatusService::findMediaObjectByType(const std::string& type) {
  for (auto& series : mediaObjectList_) {
    if (series.type == type) return &series;
  }
  return nullptr;
}

const QMMediaStatusView::Feed* QMMediaStatusService::clientWithMediaTrackId(
    const QMMediaStatusView& view, const std::string& trackId, const std::string& type) {
  const bool audio = type == "audio";
  if (!audio && type != "video") return nullptr;
  for (const auto& feed : view.remotes) {
    if ((audio ? feed.audioTrackId : feed.videoTrackId) == trackId) return &feed;
  }
  return nullptr;
}

std::optional<QMMediaStatusService::Level> QMMediaStatusService::uploadMediaStatus(
    const json& sample, const QMMediaStatusView& view) {
  if (!sample.is_object()) {
    QMLogWarn(kMediaStatusModule, "statistics sample is not a dictionary: %s", sample.type_name());
    return std::nullopt;
  }
  std::optional<Level> level;
  if (mediaCount_++ == 0) {
    const auto bwe = sample.find("videoBwe");
    mediaObjectList_.emplace_back("", "videoBwe", "",
                                  bwe == sample.end() ? std::optional<json>() : *bwe);
  }

  for (const json& entry : arrayOf(sample, "audio")) {
    if (!entry.is_object()) continue;
    // An entry without a usable ssrc is never followed: it would land in
    // another stream's series.
    const std::optional<std::string> ssrc = ssrcOf(entry);
    if (QMMediaObject* series = ssrc ? findMediaObjectBySsrc(*ssrc) : nullptr) {
      series->pushStats(entry);
    } else if (truthy(entry, "sendAudio")) {
      if (ssrc && mediaCount_ == kCycle) {
        mediaObjectList_.emplace_back(*ssrc, "sendAudio", "", entry);
      }
      level = Level{numberOf<int32_t>(entry, "iLevel"), numberOf<int64_t>(entry, "pktsSent")};
    } else if (ssrc) {
      const std::optional<std::string> track = textOf(entry, "trackId");
      if (const auto* feed = track ? clientWithMediaTrackId(view, *track, "audio") : nullptr) {
        mediaObjectList_.emplace_back(*ssrc, "receiveAudio", nameOf(*feed), entry);
      }
    }
  }

  for (const json& entry : arrayOf(sample, "video")) {
    if (!entry.is_object()) continue;
    const std::optional<std::string> ssrc = ssrcOf(entry);
    if (!ssrc) continue;
    QMMediaObject* series = findMediaObjectBySsrc(*ssrc);
    const bool sendVideo = truthy(entry, "sendVideo");
    if (sendVideo || truthy(entry, "sendScreen")) {
      if (mediaCount_ != kCycle) continue;
      if (series) {
        series->pushStats(entry);
      } else {
        mediaObjectList_.emplace_back(*ssrc, sendVideo ? "sendVideo" : "sendScreen", "", entry);
      }
      continue;
    }
    // Only the main view's stream is followed, and only once it stayed
    // there from one received entry to the next.
    if (!view.main) {
      originMainScreen_.reset();
      continue;
    }
    if (!originMainScreen_ || *originMainScreen_ != view.main->uuid) {
      originMainScreen_ = view.main->uuid;
      continue;
    }
    if (!view.main->videoEnabled) continue;
    if (series) {
      series->pushStats(entry);
      continue;
    }
    const std::optional<std::string> track = textOf(entry, "trackId");
    const auto* feed = track ? clientWithMediaTrackId(view, *track, "video") : nullptr;
    if (!feed || feed->uuid != view.main->uuid) continue;
    const bool share = feed->uuid.rfind(QMFeedClient::kShareIdPrefix, 0) == 0;
    mediaObjectList_.emplace_back(
        *ssrc, "receiveVideo",
        share ? std::string(QMFeedClient::kShareIdPrefix) + nameOf(*feed) : nameOf(*feed), entry);
  }

  if (mediaCount_ >= kCycle) uploadMediaLgxStatus(view.conferenceMode);
  return level;
}

json QMMediaStatusService::receiveRecordBody(const QMMediaObject& series, bool audio) {
  json fields = json::object();
  if (!series.mediaStatus.empty() && series.mediaStatus.front().is_object()) {
    for (const auto& [key, value] : series.mediaStatus.front().items()) {
      fields[key] = json::array({value});
    }
    const ReceiveFields& kind = kReceiveFields[audio ? 0 : 1];
    for (size_t i = 1; i < series.mediaStatus.size(); i++) {
      const json& later = series.mediaStatus[i];
      for (const char* name : kind.fields) {
        const auto column = fields.find(name);
        if (column == fields.end()) continue;
        const auto it = later.is_object() ? later.find(name) : later.end();
        column->push_back(later.is_object() && it != later.end() ? *it : json(""));
      }
    }
  }
  return {{audio ? "recvAudio" : "recvVideo", {{series.ssrc, std::move(fields)}}}};
}

void QMMediaStatusService::uploadMediaLgxStatus(int64_t conferenceMode) {
  for (const auto& series : mediaObjectList_) {
    const bool audio = series.type == "receiveAudio";
    if (!audio && series.type != "receiveVideo") continue;
    json params = record("listener", receiveRecordBody(series, audio));
    params["memberUserName"] = series.memberUserName;
    commit(std::move(params));
  }
  if (conferenceMode == 0) {
    handleSendMediaStatusToLgx();
  } else {
    handleSendMediaStatusForMultiProjector();
  }
  mediaObjectList_.clear();
  mediaCount_ = 0;
}

void QMMediaStatusService::handleSendMediaStatusToLgx() {
  commit(record("main", {{"sendAudio", firstSample(findMediaObjectByType("sendAudio"))},
                         {"sendVideo", firstSample(findMediaObjectByType("sendVideo"))},
                         {"sendVideoBwe", firstSample(findMediaObjectByType("videoBwe"))}}));
  if (const QMMediaObject* screen = findMediaObjectByType("sendScreen")) {
    commit(record("screen", {{"sendVideo", firstSample(screen)}}));
  }
}

void QMMediaStatusService::handleSendMediaStatusForMultiProjector() {
  const QMMediaObject* video = findMediaObjectByType("sendVideo");
  if (!video || video->mediaStatus.empty()) return;
  commit(record("screen", {{"sendVideo", firstSample(video)}}));
}
