#include "qmrtc/qmrtcmediasettingstore.h"

#include <cmath>
#include <fstream>

#include "qmrtc/qmlogging.h"
#include "rtcmedia/media_provider.h"

namespace qmrtc {

namespace {

enum class Reach {
  kHowlingTrial,   // the field trial of howling suppression
  kBweTrial,       // the allocator's trial that leaves the share's bitrate alone
  kConfigVar,      // the library's configuration variable, as a whole number
  kConfigVarMilli, // the same, in thousandths
};

// One row per setting: its name (the setter's without "setDefaultsFor"),
// how it reaches the library, and the configuration variable it takes.
struct SettingRow {
  const char* name;
  Reach reach;
  int variable;
};
constexpr SettingRow kSettings[] = {
    {"VideoMacUseH264HwDecoder", Reach::kConfigVar, 101},
    {"HowlingSuppression", Reach::kHowlingTrial, 0},
    {"ScreenShareBwe", Reach::kBweTrial, 0},
    {"ScreenShareBottomKbps", Reach::kConfigVar, 102},
    {"AudioAec3", Reach::kConfigVar, 103},
    {"OpusPacketLostUp", Reach::kConfigVarMilli, 104},
    {"LoadingBackgroundBlur", Reach::kConfigVar, 105},
    {"NetEqMaxPackets", Reach::kConfigVar, 106},
    {"EnableCloseVideo", Reach::kConfigVar, 107},
    {"HowingDetectionCount", Reach::kConfigVar, 108},
    {"HowingMsgCount", Reach::kConfigVar, 109},
    {"HowingSuppressionCount", Reach::kConfigVar, 110},
    {"MacMicVolume", Reach::kConfigVar, 111},
};

int clampedInt(double v) {
  if (!std::isfinite(v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::lround(v));
}

}  // namespace

QMRTCMediaSettingStore& QMRTCMediaSettingStore::sharedInstance() {
  static auto* store = new QMRTCMediaSettingStore();
  return *store;
}

void QMRTCMediaSettingStore::set(const char* name, double value) {
  std::lock_guard<std::mutex> lock(mu_);
  values_[name] = value;
}

void QMRTCMediaSettingStore::setDefaultsForVideoMacUseH264HwDecoder(bool on) {
  set("VideoMacUseH264HwDecoder", on);
}
void QMRTCMediaSettingStore::setDefaultsForHowlingSuppression(bool on) {
  set("HowlingSuppression", on);
}
void QMRTCMediaSettingStore::setDefaultsForScreenShareBwe(bool on) { set("ScreenShareBwe", on); }
void QMRTCMediaSettingStore::setDefaultsForScreenShareBottomKbps(int kbps) {
  set("ScreenShareBottomKbps", kbps);
}
void QMRTCMediaSettingStore::setDefaultsForAudioAec3(bool on) { set("AudioAec3", on); }
void QMRTCMediaSettingStore::setDefaultsForOpusPacketLostUp(double value) {
  set("OpusPacketLostUp", value);
}
void QMRTCMediaSettingStore::setDefaultsForLoadingBackgroundBlur(bool on) {
  set("LoadingBackgroundBlur", on);
}
void QMRTCMediaSettingStore::setDefaultsForNetEqMaxPackets(int packets) {
  set("NetEqMaxPackets", packets);
}
void QMRTCMediaSettingStore::setDefaultsForEnableCloseVideo(bool on) {
  set("EnableCloseVideo", on);
}
void QMRTCMediaSettingStore::setDefaultsForHowingDetectionCount(int count) {
  set("HowingDetectionCount", count);
}
void QMRTCMediaSettingStore::setDefaultsForHowingMsgCount(int count) {
  set("HowingMsgCount", count);
}
void QMRTCMediaSettingStore::setDefaultsForHowingSuppressionCount(int count) {
  set("HowingSuppressionCount", count);
}
void QMRTCMediaSettingStore::setDefaultsForMacMicVolume(int volume) {
  set("MacMicVolume", volume);
}

std::optional<double> QMRTCMediaSettingStore::valueFor(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void QMRTCMediaSettingStore::applyToNextConnection() const {
  std::map<std::string, double> values;
  {
    std::lock_guard<std::mutex> lock(mu_);
    values = values_;
  }
  QMRTCMediaSdk::QMRTCMediaprovider* provider = QMRTCMediaSdk::QMRTCMediaprovider::GetInstance();
  for (const SettingRow& row : kSettings) {
    auto it = values.find(row.name);
    if (it == values.end()) continue;
    const double v = it->second;
    switch (row.reach) {
      case Reach::kHowlingTrial:
        QMRTCMediaSdk::RTCOptions::GetInstance().SetHowlingSuppression(v != 0);
        break;
      case Reach::kBweTrial:
        QMRTCMediaSdk::RTCOptions::GetInstance().SetAllocatorIgnoresBwe(v != 0);
        break;
      case Reach::kConfigVar:
        provider->SetConfigIntVar(row.variable, clampedInt(v));
        break;
      case Reach::kConfigVarMilli:
        provider->SetConfigIntVar(row.variable, clampedInt(v * 1000));
        break;
    }
  }
  // Echo cancellation and the suppression of noise (the howling one's
  // switch) reach the audio tracks; unset, they stay off.
  auto on = [&values](const char* name) {
    auto it = values.find(name);
    return it != values.end() && it->second != 0;
  };
  const bool echo = on("AudioAec3");
  const bool noise = on("HowlingSuppression");
  if (!provider->SetAudioProcessing(echo, noise)) {
    QMLogging(kQMLoggingLevelError,
              "echo cancellation %d and noise suppression %d refused: no audio processing", echo,
              noise);
  }
}

void QMRTCMediaSettingStore::reset() {
  std::lock_guard<std::mutex> lock(mu_);
  values_.clear();
  fileRunning_ = false;
}

std::string QMRTCMediaSettingStore::getComputerModel() const {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mu_);
    path = modelPath_;
  }
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::string();
  // A firmware text may be padded, or huge when the file is no DMI field.
  if (line.size() > 256) line.resize(256);
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

void QMRTCMediaSettingStore::setComputerModelPathForTest(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  modelPath_ = path;
}

void QMRTCMediaSettingStore::webrtcFileStop() {
  bool was;
  {
    std::lock_guard<std::mutex> lock(mu_);
    was = fileRunning_;
    fileRunning_ = false;
  }
  if (was) QMLogging(kQMLoggingLevelInfo, "webrtc dump file stopped");
}

bool QMRTCMediaSettingStore::webrtcFileRunning() const {
  std::lock_guard<std::mutex> lock(mu_);
  return fileRunning_;
}

void QMRTCMediaSettingStore::setWebrtcFileRunning(bool running) {
  std::lock_guard<std::mutex> lock(mu_);
  fileRunning_ = running;
}

}  // namespace qmrtc
