/*
 * Gathers media statistics into samples per stream and, once kCycle reports have come in, turns
 * them into one or two log records and starts afresh. HandleMediaStats sorts the elements of a
 * report into entries keyed by ssrc, and ComposeRecords builds the records from those entries. One
 * mutex guards the count and the entries; it is released before the log service is called.
 */
#include "engine/media_status_service.h"

#include "runtime/json_text.h"
#include "record_levels.h"
#include "runtime/projection_records.h"
#include "runtime/projector_log_service.h"

namespace qmp {

using namespace levels;  // NOLINT

using nlohmann::json;

namespace {


// The static empty array lets callers loop over a reference even when the report is no object or
// the key is missing or holds another type.
const json& ArrayOrEmpty(const json& report, const char* key) {
  static const json kEmpty = json::array();
  if (!report.is_object()) return kEmpty;
  auto it = report.find(key);
  return it != report.end() && it->is_array() ? *it : kEmpty;
}

bool FlagSet(const json& element, const char* key) {
  auto it = element.find(key);
  return it != element.end() && it->is_boolean() && it->get<bool>();
}

// A missing key gives a static null, so the screen series below keep one slot for each sample.
const json& MemberOrNull(const json& object, const char* key) {
  static const json kNull;
  auto it = object.find(key);
  return it != object.end() ? *it : kNull;
}

}  // namespace

QMMediaStatusService* QMMediaStatusService::getInstance() {
  static QMMediaStatusService instance;
  return &instance;
}

QMMediaStatusService::Entry* QMMediaStatusService::Find(const std::string& ssrc) {
  for (auto& e : entries_) {
    if (e->ssrc == ssrc) return e.get();
  }
  return nullptr;
}

// Entries stay in order of arrival, so the stream seen first wins when several share a kind.
const QMMediaStatusService::Entry* QMMediaStatusService::FirstOfKind(const std::string& kind) const {
  for (const auto& e : entries_) {
    if (e->kind == kind) return e.get();
  }
  return nullptr;
}

void QMMediaStatusService::HandleMediaStats(const json& report) {
  std::vector<json> records;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const int32_t before = count_++;
    if (before == 0) {
      // The bandwidth entry is taken from the first report of a cycle only.
      auto bwe = std::make_unique<Entry>();
      bwe->kind = "videoBwe";
      bwe->samples.push_back(report.is_object() ? MemberOrNull(report, "videoBwe") : json());
      entries_.push_back(std::move(bwe));
    }
    for (const json& element : ArrayOrEmpty(report, "audio")) {
      if (!element.is_object()) continue;
      const json& ssrc = MemberOrNull(element, "ssrc");
      if (!ssrc.is_string()) continue;
      if (Entry* e = Find(ssrc.get<std::string>())) {
        // count_ already includes this report, so the branch below makes audio entries only in the
        // report that completes the cycle.
        e->samples.push_back(element);
      } else if (FlagSet(element, "sendAudio") && count_ == kCycle) {
        auto audio = std::make_unique<Entry>();
        audio->ssrc = ssrc.get<std::string>();
        audio->kind = "sendAudio";
        audio->samples.push_back(element);
        entries_.push_back(std::move(audio));
      }
    }
    for (const json& element : ArrayOrEmpty(report, "video")) {
      if (!element.is_object()) continue;
      const json& ssrc = MemberOrNull(element, "ssrc");
      if (!ssrc.is_string()) continue;
      // sendVideo wins when both flags are set; an element with neither is skipped even if its
      // ssrc has an entry.
      const char* kind = FlagSet(element, "sendVideo")    ? "sendVideo"
                         : FlagSet(element, "sendScreen") ? "sendScreen"
                                                          : nullptr;
      if (kind == nullptr) continue;
      if (Entry* e = Find(ssrc.get<std::string>())) {
        e->samples.push_back(element);
      } else {
        auto video = std::make_unique<Entry>();
        video->ssrc = ssrc.get<std::string>();
        video->kind = kind;
        video->samples.push_back(element);
        entries_.push_back(std::move(video));
      }
    }
    // Count and entries are reset together, so the next report sees before == 0 and opens a new
    // bandwidth entry.
    if (count_ == kCycle) {
      records = ComposeRecords();
      entries_.clear();
      count_ = 0;
    }
  }
  for (const json& record : records) ProjectorLogService::instance()->Log(kInfo, kEvent, record);
  // Counted last: whoever sees the number rise knows this report's records have been handed to the
  // log service.
  handled_.fetch_add(1, std::memory_order_acq_rel);
}

// REQUIRES: mu_ held. samples[0] needs no check, since an entry is created together with its first
// sample.
std::vector<json> QMMediaStatusService::ComposeRecords() const {
  std::vector<json> records;
  json status = json::object();
  if (const Entry* e = FirstOfKind("sendAudio")) status["sendAudio"] = e->samples[0];
  if (const Entry* e = FirstOfKind("sendVideo")) status["sendVideo"] = e->samples[0];
  if (const Entry* e = FirstOfKind("videoBwe")) status["sendVideoBwe"] = e->samples[0];
  records.push_back({{records::kValue, records::kMediaStatus},
                     {"mtype", "main"},
                     {"mediaStatus", CompactJson(status)}});
  if (const Entry* screen = FirstOfKind("sendScreen")) {
    // The first sample is the base and the arrays add one value per sample: pktsSent of 5, 9 and
    // 12 gives packetsSent [5, 9, 12].
    json video = screen->samples[0];
    json packets = json::array(), inFrames = json::array(), sentFrames = json::array();
    for (const json& sample : screen->samples) {
      packets.push_back(MemberOrNull(sample, "pktsSent"));
      inFrames.push_back(MemberOrNull(sample, "inFR"));
      sentFrames.push_back(MemberOrNull(sample, "sentFR"));
    }
    video["packetsSent"] = std::move(packets);
    video["inFRP"] = std::move(inFrames);
    video["sentFRP"] = std::move(sentFrames);
    // Replaces the main record's sendVideo; that record was composed from status earlier and keeps
    // the old one.
    status["sendVideo"] = std::move(video);
    records.push_back({{records::kValue, records::kMediaStatus},
                       {"mtype", "screen"},
                       {"mediaStatus", CompactJson(status)}});
  }
  return records;
}

int32_t QMMediaStatusService::Count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return count_;
}

void QMMediaStatusService::ResetForTest() {
  std::lock_guard<std::mutex> lock(mu_);
  count_ = 0;
  entries_.clear();
}

}  // namespace qmp
