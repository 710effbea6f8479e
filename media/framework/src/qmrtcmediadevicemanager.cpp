/*
 * Keeps a list of cameras, audio outputs and audio inputs read from the media engine and reports
 * differences to a delegate. Following an engine takes a first reading and registers for its
 * change calls. Each reading is built without the mutex, compared with the stored list under it,
 * and its changes are posted to the main queue. Lookups first make sure the current engine is
 * followed, then search a copy of the stored list.
 */
#include "qmrtc/qmrtcmediadevicemanager.h"

#include <fstream>
#include <set>
#include <utility>

#include "foundation/queue.h"
#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtcmediaengine.h"

namespace qmrtc {

namespace {

// What a device id (the sound server's node name, a camera's bus path) says
// of how the device is attached; the first row whose text the id holds wins.
struct TransportRow {
  // Has to be lower case, since the id is lowered before the search.
  const char* text;
  int32_t transport;
};
// Order decides when an id holds several texts: "alsa_output.pci-0000.hdmi-stereo" contains both
// "hdmi" and "pci" and counts as HDMI, because that row comes first. A new row has to stand above
// the more general ones it may occur with.
constexpr TransportRow kTransports[] = {
    {"bluez", kQMRTCTransportBluetooth},
    {"bluetooth", kQMRTCTransportBluetooth},
    {"usb", kQMRTCTransportUSB},
    {"hdmi", kQMRTCTransportHDMI},
    {"displayport", kQMRTCTransportDisplayPort},
    {"monitor", kQMRTCTransportVirtual},
    {"virtual", kQMRTCTransportVirtual},
    {"null", kQMRTCTransportVirtual},
    {"rtp", kQMRTCTransportNetwork},
    {"tunnel", kQMRTCTransportNetwork},
    {"pci", kQMRTCTransportBuiltIn},
    {"platform", kQMRTCTransportBuiltIn},
    {"builtin", kQMRTCTransportBuiltIn},
};

// Changes ASCII letters only, whatever the locale; bytes of UTF-8 characters pass through
// unchanged.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

constexpr int32_t kTypes[] = {kQMRTCMediaDeviceCamera, kQMRTCMediaDeviceAudioOutput,
                              kQMRTCMediaDeviceAudioInput};

}  // namespace

// The monitor flag takes no part in the comparison.
bool operator==(const QMRTCMediaDevice& a, const QMRTCMediaDevice& b) {
  return a.deviceId == b.deviceId && a.deviceName == b.deviceName &&
         a.deviceType == b.deviceType && a.transportType == b.transportType;
}

int32_t QMRTCMediaDeviceTransportForId(const std::string& deviceId) {
  const std::string id = lower(deviceId);
  for (const TransportRow& row : kTransports)
    if (id.find(row.text) != std::string::npos) return row.transport;
  return kQMRTCTransportUnknown;
}

QMRTCMediaDeviceManager& QMRTCMediaDeviceManager::sharedInstance() {
  static auto* manager = new QMRTCMediaDeviceManager();
  return *manager;
}

QMRTCMediaDeviceManager::QMRTCMediaDeviceManager() = default;

void QMRTCMediaDeviceManager::initWithDelegate(
    std::weak_ptr<QMRTCMediaDeviceChangeEventDelegate> delegate) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    delegate_ = std::move(delegate);
  }
  // Called after the lock above is released, since followList takes the same mutex and std::mutex
  // cannot be locked twice by one thread.
  followList();
}

void QMRTCMediaDeviceManager::followList() {
  std::shared_ptr<QMRTCMediaEngine> engine = QMRTCMediaEngine::current();
  {
    std::lock_guard<std::mutex> lock(mu_);
    // An engine already followed is not followed again, which would double its change calls. The
    // pointer is weak, so the manager does not keep a replaced engine alive.
    if (followed_.lock() == engine) return;
    // Recorded before the engine is called, so a second thread arriving meanwhile returns above.
    followed_ = engine;
  }
  if (!engine) {
    QMLogging(kQMLoggingLevelWarning, "no media engine installed: no device is listed");
    return;
  }
  engine->refreshDevices();
  // The known devices before the first report, so the first refresh
  // compares with what was there.
  compareWithList();
  // Capturing this is enough because the shared manager is never freed.
  engine->followDevices([this] { compareWithList(); });
}

// Reads the list, keeps each device's transport, and tells the delegate of
// what came and went since the last reading.
void QMRTCMediaDeviceManager::compareWithList() {
  // The engine is read before the mutex is taken, so no engine call below runs with it held.
  std::shared_ptr<QMRTCMediaEngine> engine = QMRTCMediaEngine::current();
  std::vector<QMRTCMediaDevice> now;
  for (const int32_t type : kTypes) {
    // New for each type: one id may be listed as both input and output, but only once within a
    // type.
    std::set<std::string> seen;
    // Without an engine the new list stays empty, so each device known so far is reported as gone.
    if (!engine) break;
    for (const QMRTCEngineDevice& d : engine->devices(type)) {
      if (d.id.empty()) {
        QMLogging(kQMLoggingLevelWarning, "device \"%s\" of type %d without an id, dropped",
                  d.name.c_str(), type);
        continue;
      }
      if (!seen.insert(d.id).second) {
        QMLogging(kQMLoggingLevelWarning, "device %s of type %d listed twice, dropped",
                  d.id.c_str(), type);
        continue;
      }
      now.push_back({d.id, d.name, type, QMRTCMediaDeviceTransportForId(d.id), d.isMonitor});
    }
  }
  std::vector<std::pair<bool, QMRTCMediaDevice>> changes;
  std::weak_ptr<QMRTCMediaDeviceChangeEventDelegate> delegate;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A device is identified by id and type together. A new name therefore updates the list
    // without a report. The result points into the vector searched and is good only until that
    // vector changes.
    auto holds = [](const std::vector<QMRTCMediaDevice>& in, const QMRTCMediaDevice& d) {
      for (const QMRTCMediaDevice& x : in)
        if (x.deviceId == d.deviceId && x.deviceType == d.deviceType) return &x;
      return static_cast<const QMRTCMediaDevice*>(nullptr);
    };
    // The first reading fills the list silently; otherwise devices present from the start would be
    // announced as added.
    const bool first = !read_;
    read_ = true;
    // Additions come before removals: going from {A, B} to {B, C} reports C as added, then A as
    // removed.
    for (const QMRTCMediaDevice& d : now)
      if (!holds(devices_, d) && !first) changes.emplace_back(true, d);
    for (const QMRTCMediaDevice& d : devices_)
      if (!holds(now, d)) changes.emplace_back(false, d);
    // A device still listed keeps the transport it was first seen with.
    for (QMRTCMediaDevice& d : now)
      if (const QMRTCMediaDevice* old = holds(devices_, d)) d.transportType = old->transportType;
    // Moved only now, since the loops above still need both the old and the new list.
    devices_ = std::move(now);
    // Copied together with the list, so the report goes to the delegate set at the time of this
    // reading.
    delegate = delegate_;
  }
  if (changes.empty()) return;
  // Switches made from the main thread and these reports never overlap.
  foundation::Queue::main().async([this, delegate, changes = std::move(changes)] {
    std::shared_ptr<QMRTCMediaDeviceChangeEventDelegate> d = delegate.lock();
    for (const auto& change : changes) {
      if (d) d->mediaDeviceChangeForAdd(change.first, change.second);
      // Taken after the delegate's call, which may thus query the manager. The count goes up even
      // when the delegate is gone.
      std::lock_guard<std::mutex> lock(mu_);
      told_++;
    }
  });
}

// Following comes first, so the very first lookup already has a filled list. The caller gets a
// copy that later readings do not change.
std::vector<QMRTCMediaDevice> QMRTCMediaDeviceManager::deviceArray() {
  followList();
  std::lock_guard<std::mutex> lock(mu_);
  return devices_;
}

std::vector<QMRTCMediaDevice> QMRTCMediaDeviceManager::getDeviceByType(int32_t type) {
  std::vector<QMRTCMediaDevice> out;
  for (const QMRTCMediaDevice& d : deviceArray())
    if (d.deviceType == type) out.push_back(d);
  return out;
}

std::optional<QMRTCMediaDevice> QMRTCMediaDeviceManager::getDeviceByType(int32_t type,
                                                                          int32_t transport) {
  // With several matches, the first in the engine's order is returned.
  for (const QMRTCMediaDevice& d : deviceArray())
    if (d.deviceType == type && d.transportType == transport) return d;
  return std::nullopt;
}

std::optional<QMRTCMediaDevice> QMRTCMediaDeviceManager::getDeviceById(const std::string& deviceId,
                                                                        int32_t type) {
  for (const QMRTCMediaDevice& d : deviceArray())
    if (d.deviceType == type && d.deviceId == deviceId) return d;
  return std::nullopt;
}

void QMRTCMediaDeviceManager::updateAllDeviceName() {
  followList();
  if (std::shared_ptr<QMRTCMediaEngine> engine = QMRTCMediaEngine::current())
    engine->refreshDevices();
  // Names of devices whose count stayed the same come with this reading.
  compareWithList();
}

bool QMRTCMediaDeviceManager::startPlayingFile(const std::string& path) {
  // Opened only to see that the file can be read; the engine is given the path, not this stream.
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) {
    QMLogging(kQMLoggingLevelWarning, "startPlayingFile: cannot read %s", path.c_str());
    return false;
  }
  followList();
  std::shared_ptr<QMRTCMediaEngine> engine = QMRTCMediaEngine::current();
  if (!engine || !engine->startPlayingFile(path)) {
    QMLogging(kQMLoggingLevelWarning, "startPlayingFile: %s does not play", path.c_str());
    return false;
  }
  std::lock_guard<std::mutex> lock(mu_);
  // Stored only once the engine has accepted the file, so a failed try keeps the earlier path.
  // Stopping does not clear it.
  lastPlayed_ = path;
  return true;
}

void QMRTCMediaDeviceManager::stopPlayingFile() {
  if (std::shared_ptr<QMRTCMediaEngine> engine = QMRTCMediaEngine::current())
    engine->stopPlayingFile();
}

std::string QMRTCMediaDeviceManager::lastPlayedFile() {
  std::lock_guard<std::mutex> lock(mu_);
  return lastPlayed_;
}

uint64_t QMRTCMediaDeviceManager::changesTold() const {
  std::lock_guard<std::mutex> lock(mu_);
  return told_;
}

}  // namespace qmrtc
