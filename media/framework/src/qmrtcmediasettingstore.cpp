/*
 * Keeps media settings as named numbers for the whole process, together with a flag for a running
 * dump file. Setters only store; the engine sees nothing until applyToNextConnection gives it the
 * whole map, which happens just before a connection's core is made. One mutex guards the map, the
 * flag and the model path, and it is released before the engine is called or the model file is
 * read.
 */
#include "qmrtc/qmrtcmediasettingstore.h"

#include <fstream>

#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtcmediaengine.h"

namespace qmrtc {

QMRTCMediaSettingStore& QMRTCMediaSettingStore::sharedInstance() {
  static auto* store = new QMRTCMediaSettingStore();
  return *store;
}

// All settings share one map of doubles, so true is stored as 1 and false as 0. Setting a name
// again overwrites its value.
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
// The key is spelled like the method, unlike "HowlingSuppression" above; valueFor finds it only
// under this spelling.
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
  // Tells a setting never given from one set to 0 or false.
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// The values stay in the store, so each later connection gets them again. With no engine installed
// nothing is passed on.
void QMRTCMediaSettingStore::applyToNextConnection() const {
  std::map<std::string, double> values;
  {
    std::lock_guard<std::mutex> lock(mu_);
    values = values_;
  }
  if (std::shared_ptr<QMRTCMediaEngine> engine = QMRTCMediaEngine::current())
    engine->applySettings(values);
}

// The model path is kept, and the engine is not told; it hears of the emptied map at the next
// apply.
void QMRTCMediaSettingStore::reset() {
  std::lock_guard<std::mutex> lock(mu_);
  values_.clear();
  fileRunning_ = false;
}

// Returns the first line of the file without surrounding blanks: "  Model 5 \r" gives "Model 5".
// An unreadable or empty file or a blank first line gives an empty string.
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
  // The line is cut to 256 bytes before trimming, so the result is never longer than that.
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
    // Read and cleared in one locked step, so of two calls at once only one logs the stop.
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
