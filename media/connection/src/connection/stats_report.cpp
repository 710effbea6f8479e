// The library's statistics report as one JSON value for the owner.
#include <cmath>
#include <string>

#include "connection/connection_internal.h"
#include "rtcmedia/media_provider.h"
#include "rtcutils/json_reads.h"

namespace QMRTCMediaSdk {
namespace {

using nlohmann::json;

// The SSRC of a report id stands between five characters before and five
// after; an id of five to ten characters keeps what follows the fifth.
bool SsrcIn(const std::string& reportId, const std::string& description) {
  if (reportId.size() < 5) return false;
  const std::string key =
      reportId.size() <= 10 ? reportId.substr(5) : reportId.substr(5, reportId.size() - 10);
  if (description.empty()) return false;
  return key.empty() || description.find(key) != std::string::npos;
}

// The pairs that have both a name and a value: a number the library counted
// or measured as a number, a text as a string; a later pair of a name
// overwrites an earlier one.
void AddPairs(const corvid::StatsEntry& entry, json* object) {
  for (const corvid::StatsValue& v : entry.values) {
    if (v.name.empty() || v.value.empty()) continue;
    switch (v.type) {
      case corvid::StatsValue::kInteger:
        (*object)[v.name] = v.integer;
        break;
      case corvid::StatsValue::kReal:
        if (std::isfinite(v.real)) (*object)[v.name] = v.real;
        break;
      case corvid::StatsValue::kBoolean:
        (*object)[v.name] = v.integer != 0;
        break;
      default:
        (*object)[v.name] = v.value;
        break;
    }
  }
}

}  // namespace

bool QMRTCMediaConnection::IsSsrcNegotiated(const std::string& reportId, bool send) {
  std::lock_guard<std::mutex> lock(mu_);
  return SsrcIn(reportId, send ? localDescription_ : remoteDescription_);
}

std::string QMRTCMediaConnection::TrackIdLocked(bool screen) const {
  for (const auto& entry : localStreams_) {
    const QMRTCMediaStream& s = *entry.second;
    if (s.local() && s.IsScreen() == screen) return s.videoTrackId();
  }
  return std::string();
}

std::string QMRTCMediaConnection::GetLocalVideoTrackId() {
  std::lock_guard<std::mutex> lock(mu_);
  return TrackIdLocked(false);
}

std::string QMRTCMediaConnection::GetLocalScreenTrackId() {
  std::lock_guard<std::mutex> lock(mu_);
  return TrackIdLocked(true);
}

void QMRTCMediaConnection::SetStatsCallback(StatsCallback callback) {
  std::lock_guard<std::mutex> lock(mu_);
  statsCallback_ = std::move(callback);
}

void QMRTCMediaConnection::GetStats() {
  if (Closed()) return;
  if (auto pc = QMRTCMediaprovider::GetInstance()->GetPeerConnection()) pc->GetStats();
}

void QMRTCMediaConnection::OnStatsReport(const corvid::StatsReportHandle& report) {
  Guarded("OnStatsReport", [&] { HandleStatsReport(report); });
  // Always back to the library, which frees it, also after a hang-up.
  if (report == nullptr) return;
  if (auto pc = QMRTCMediaprovider::GetInstance()->GetPeerConnection())
    pc->ReleaseStatsReport(report);
}

void QMRTCMediaConnection::HandleStatsReport(const corvid::StatsReportHandle& report) {
  std::string local, remote, cameraTrack, screenTrack;
  StatsCallback deliver;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (hungUp_) return;
    local = localDescription_;
    remote = remoteDescription_;
    cameraTrack = TrackIdLocked(false);
    screenTrack = TrackIdLocked(true);
    deliver = statsCallback_;
  }
  if (report == nullptr) return;
  json audio, video, bwe;
  for (const corvid::StatsEntry& entry : report->entries) {
    if (entry.type == "VideoBwe") {
      if (bwe.is_null()) bwe = json::object();
      AddPairs(entry, &bwe);
      continue;
    }
    if (entry.type != "ssrc") continue;
    json kept = json::object();
    AddPairs(entry, &kept);
    const std::string media = JsonText(kept, "mediaType");
    const bool sent = kept.contains("bytesSent");
    const bool received = !sent && kept.contains("bytesRecv");
    const char* label = nullptr;
    if (media == "audio") {
      if (sent && SsrcIn(entry.id, local)) label = "sendAudio";
      if (received && SsrcIn(entry.id, remote)) label = "receiveAudio";
    } else if (media == "video") {
      const bool hasTrack = kept.contains("trackId");
      const std::string track = JsonText(kept, "trackId");
      if (sent && hasTrack && track == cameraTrack) {
        label = "sendVideo";
      } else if (sent && hasTrack && track == screenTrack) {
        label = "sendScreen";
      }
      if (received && SsrcIn(entry.id, remote)) label = "receiveVideo";
    }
    if (label == nullptr) continue;
    kept[label] = true;
    (media == "audio" ? audio : video).push_back(std::move(kept));
  }
  if (deliver) deliver({{"audio", audio}, {"video", video}, {"videoBwe", bwe}});
}

}  // namespace QMRTCMediaSdk
