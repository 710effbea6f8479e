/*
 * Keeps the microphone, speaker and camera in use and tells the conference manager when one of
 * them changes. Start choices, a person's choices and the framework's reports of added or removed
 * devices all go through switchTo(). Two arrays indexed by slot hold the state: current_ has the
 * device in use, chosen_ the id to go back to when that device is removed. Framework reports are
 * moved to the main thread before they touch this state. The device lists are not kept here but
 * asked of the framework each time.
 */
#include "qmconference/qmdevicemanager.h"

#include <mutex>
#include <utility>

#include "foundation/queue.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/userpersistentdata.h"

namespace {

constexpr const char* kDeviceLog = "QMDeviceManager";

using FrameworkDevices = qmrtc::QMRTCMediaDeviceManager;

// For the switch records, where no device and a device without a name both read "null".
std::string nameOrNull(const QMDeviceManager::Device& device) {
  if (!device || device->deviceName.empty()) return "null";
  return device->deviceName;
}

QMDeviceManager::Device firstOf(const QMDeviceManager::Devices& devices) {
  if (devices.empty()) return std::nullopt;
  return devices.front();
}

}  // namespace

// What tells the three kinds apart; one switch and one start rule serve all.
struct QMDeviceManager::Kind {
  // Index into current_ and chosen_, while type below is the framework's number for the same kind.
  Slot slot;
  int type;
  const char* switchRecord;    // the switch's record "value"
  const char* reportType;      // "type" of the device report
  const char* builtInHeadset;  // null: the kind has none
  // The manager's method for this kind, held as a member pointer so that switchTo() can call it
  // without a branch per kind.
  void (QMConferenceManagerProtocol::*tell)(const qmrtc::QMRTCMediaDevice&);
};

const QMDeviceManager::Kind& QMDeviceManager::kindOf(Slot slot) {
  // In the order of the slots.
  static const Kind kKinds[kSlotCount] = {
      {kAudioInputSlot, kAudioInput, "switchAudioInputDevice", "audioInput", kBuiltInHeadphoneInput,
       &QMConferenceManagerProtocol::changeAudioInputDevice},
      {kAudioOutputSlot, kAudioOutput, "switchAudioOutputDevice", "audioOutput",
       kBuiltInHeadphoneOutput, &QMConferenceManagerProtocol::changeAudioOutputDevice},
      {kVideoInputSlot, kVideoInput, "switchVideoDevice", "camera", nullptr,
       &QMConferenceManagerProtocol::changeVideoInputDevice},
  };
  // The slot is used directly as the index, so the rows must stay in slot order and the slot must
  // be below kSlotCount.
  return kKinds[slot];
}

// Goes from the framework's type to the row of the table. An unknown type gives null, which
// callers have to test for.
const QMDeviceManager::Kind* QMDeviceManager::kindOfType(int type) {
  for (int s = 0; s < kSlotCount; ++s) {
    const Kind& kind = kindOf(static_cast<Slot>(s));
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

QMDeviceManager& QMDeviceManager::sharedInstance() {
  // Lives for the process: the framework keeps calling its delegate.
  static std::shared_ptr<QMDeviceManager>* shared = [] {
    auto* manager = new std::shared_ptr<QMDeviceManager>(new QMDeviceManager());
    // The static's initialiser runs once even if several threads ask first, so the framework is
    // given a single delegate. The holder is never deleted, so no destructor runs at exit.
    FrameworkDevices::sharedInstance().initWithDelegate(*manager);
    return manager;
  }();
  return **shared;
}

QMDeviceManager::QMDeviceManager() = default;
QMDeviceManager::~QMDeviceManager() = default;

void QMDeviceManager::initWithConferenceManager(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
    bool autoSwitchBlueToothDevice) {
  // Set before the switches below, because switchTo() passes each new device to this manager.
  conferenceManager_ = std::move(conferenceManager);
  autoSwitchBlueToothDevice_ = autoSwitchBlueToothDevice;

  UserPersistentData& settings = UserPersistentData::sharedInstance();
  // All three are read before the first switch, since switchTo() writes the devices it takes to
  // the same settings.
  const auto rememberedInput = settings.readDeviceWithType(kAudioInput);
  const auto rememberedOutput = settings.readDeviceWithType(kAudioOutput);
  const auto rememberedCamera = settings.readDeviceWithType(kVideoInput);

  const Kind& input = kindOf(kAudioInputSlot);
  if (Device mic = startChoiceOfAudio(input, rememberedInput)) switchTo(input, *mic, true);

  const Kind& camera = kindOf(kVideoInputSlot);
  // A camera has no Bluetooth or headset rule: the remembered one is taken if it is still there,
  // otherwise the first listed. With no camera at all nothing is switched.
  Device chosen = rememberedCamera ? deviceById(*rememberedCamera, kVideoInput) : std::nullopt;
  if (!chosen) chosen = firstOf(videoDevice());
  if (chosen) switchTo(camera, *chosen, true);

  const Kind& output = kindOf(kAudioOutputSlot);
  if (Device speaker = startChoiceOfAudio(output, rememberedOutput)) switchTo(output, *speaker, true);
}

// The first match wins: a Bluetooth device if automatic switching is on, the built-in headset, the
// remembered device, then the first choosable one. With switching off, no headset listed and
// "usb1" remembered and still plugged in, "usb1" is taken even if it is not first in the list.
QMDeviceManager::Device QMDeviceManager::startChoiceOfAudio(
    const Kind& kind, const std::optional<std::string>& remembered) const {
  const Devices listed = FrameworkDevices::sharedInstance().getDeviceByType(kind.type);
  if (autoSwitchBlueToothDevice_) {
    for (const qmrtc::QMRTCMediaDevice& d : listed) {
      if (d.transportType == kTransportBluetooth && choosable(d)) return d;
    }
  }
  if (kind.builtInHeadset) {
    if (Device headset = deviceById(kind.builtInHeadset, kind.type)) return headset;
  }
  if (remembered) {
    if (Device known = deviceById(*remembered, kind.type)) {
      // Being plugged in is not enough: a remembered device with the never-restored transport, or
      // a monitor input, is passed over for the first choosable one.
      if (known->transportType != kTransportNeverRestored && choosable(*known)) return known;
    }
  }
  return firstChoosable(kind);
}

// Turns down only inputs that are monitors; speakers and cameras always pass.
bool QMDeviceManager::choosable(const qmrtc::QMRTCMediaDevice& device) {
  return !(device.deviceType == kAudioInput && device.isMonitor);
}

QMDeviceManager::Device QMDeviceManager::firstChoosable(const Kind& kind) const {
  for (const qmrtc::QMRTCMediaDevice& d :
       FrameworkDevices::sharedInstance().getDeviceByType(kind.type)) {
    if (choosable(d)) return d;
  }
  return std::nullopt;
}

// Monitor inputs do not count, so a computer whose only input is a speaker's monitor has no
// microphone.
bool QMDeviceManager::hasMicrophone() const {
  return firstChoosable(kindOf(kAudioInputSlot)).has_value();
}

void QMDeviceManager::setCurrentAudioInput(const qmrtc::QMRTCMediaDevice& device) {
  switchTo(kindOf(kAudioInputSlot), device, true);
}

void QMDeviceManager::setCurrentAudioOutput(const qmrtc::QMRTCMediaDevice& device) {
  switchTo(kindOf(kAudioOutputSlot), device, true);
}

void QMDeviceManager::setCurrntVideoInput(const qmrtc::QMRTCMediaDevice& device) {
  switchTo(kindOf(kVideoInputSlot), device, true);
}

// The one place where a new device is put in use. chosen tells a deliberate pick, which is
// remembered, from an automatic change, which is not.
void QMDeviceManager::switchTo(const Kind& kind, const qmrtc::QMRTCMediaDevice& device,
                               bool chosen) {
  Device& current = current_[kind.slot];
  // Comes before the early return, so that picking the device already in use, perhaps taken
  // automatically, still makes it the one to go back to.
  if (chosen) chosen_[kind.slot] = device.deviceId;
  if (current && current->deviceId == device.deviceId) return;

  // Recorded before current is overwritten, because "before" is read from it.
  QMLGXLogger::sharedInstance().commitMonitorLevel(QMLGXLogger::kLevelInfo,
                                                   QMLGXLogger::kGroupAction,
                                                   {{"value", kind.switchRecord},
                                                    {"before", nameOrNull(current)},
                                                    {"after", nameOrNull(device)}});
  current = device;
  // Automatic switches leave the settings alone, so plugging in a headset does not replace the
  // device remembered for the next start.
  if (chosen) UserPersistentData::sharedInstance().writeDevice(device.deviceId, kind.type);
  // Told last, when current_ already holds the new device.
  if (conferenceManager_) ((*conferenceManager_).*kind.tell)(device);
}

QMDeviceManager::Devices QMDeviceManager::audioInputDevice() const {
  return FrameworkDevices::sharedInstance().getDeviceByType(kAudioInput);
}

QMDeviceManager::Devices QMDeviceManager::audioOutputDevice() const {
  return FrameworkDevices::sharedInstance().getDeviceByType(kAudioOutput);
}

QMDeviceManager::Devices QMDeviceManager::videoDevice() const {
  return FrameworkDevices::sharedInstance().getDeviceByType(kVideoInput);
}

QMDeviceManager::Devices QMDeviceManager::deviceArray() const {
  return FrameworkDevices::sharedInstance().deviceArray();
}

QMDeviceManager::Device QMDeviceManager::deviceById(const std::string& deviceId, int type) const {
  return FrameworkDevices::sharedInstance().getDeviceById(deviceId, type);
}

QMDeviceManager::Device QMDeviceManager::deviceByType(int type, int32_t transport) const {
  return FrameworkDevices::sharedInstance().getDeviceByType(type, transport);
}

void QMDeviceManager::updateAllDeviceName() { FrameworkDevices::sharedInstance().updateAllDeviceName(); }

bool QMDeviceManager::startPlayingFile(const std::string& path) {
  return FrameworkDevices::sharedInstance().startPlayingFile(path);
}

// Sends one record per device. An empty name or id is left out of the record, and so is "type"
// when the kind is unknown.
void QMDeviceManager::uploadAllDeviceToLgx() const {
  for (const qmrtc::QMRTCMediaDevice& device : deviceArray()) {
    nlohmann::json record = {{"value", "enumDevice"}};
    if (!device.deviceName.empty()) record["deviceName"] = device.deviceName;
    if (!device.deviceId.empty()) record["deviceId"] = device.deviceId;
    if (const Kind* kind = kindOfType(device.deviceType)) record["type"] = kind->reportType;
    record["transportType"] = device.transportType;
    QMLGXLogger::sharedInstance().commitMonitorLevel(QMLGXLogger::kLevelInfo,
                                                     QMLGXLogger::kGroupAction, record);
  }
}

void QMDeviceManager::mediaDeviceChangeForAdd(bool added, const qmrtc::QMRTCMediaDevice& device) {
  // Switches belong to the main queue, where the settings window and the
  // service make theirs; a report from elsewhere waits its turn there.
  if (foundation::isMainThread()) {
    deviceChangedOnMain(added, device);
  } else {
    // The device is captured by copy because the caller's reference may be gone when the task
    // runs; this stays valid, as the shared manager lives for the process.
    foundation::Queue::main().async([this, added, device] { deviceChangedOnMain(added, device); });
  }
}

void QMDeviceManager::deviceChangedOnMain(bool added, const qmrtc::QMRTCMediaDevice& device) {
  const Kind* kind = kindOfType(device.deviceType);
  if (kind == nullptr) {
    QMLogWarn(kDeviceLog, "device change of unknown type %d", device.deviceType);
  } else if (added) {
    // A speaker plugged in brings its monitor along: the speaker is taken,
    // the monitor left to a person's choice (unless it is that choice).
    if (choosable(device) || chosen_[kind->slot] == device.deviceId) {
      // Passing false leaves chosen_ as it was. If A was chosen and B is plugged in, B comes into
      // use; when B is removed, A is looked up and taken again.
      switchTo(*kind, device, false);
    }
  } else if (Device& current = current_[kind->slot];
             current && current->deviceId == device.deviceId) {
    Device next;
    // The chosen device is skipped if it is the very one that was removed. If it cannot be found
    // either, the first choosable device takes over.
    if (const auto& chosen = chosen_[kind->slot]; chosen && *chosen != device.deviceId) {
      next = deviceById(*chosen, kind->type);
    }
    if (!next) next = firstChoosable(*kind);
    if (next) {
      switchTo(*kind, *next, false);
    } else {
      // Nothing to switch to; the kind's next device is taken when it comes.
      current.reset();
    }
  }
  // Posted for every report, even when nothing was switched, because the list of devices has
  // changed. It follows the switch, so listeners find the new device in use.
  qmnotify::post<qmnotify::DeviceChange>();
}

void QMDeviceManager::IncomingCommonWebRtcMsg(int64_t code) {
  QMLogError(kDeviceLog, "common media message %lld", static_cast<long long>(code));
}

// Clears the state of the ended conference but not the remembered devices in the settings. With
// current_ empty, the next start does not take the same device for a repeat, so the new manager is
// told of it.
void QMDeviceManager::reset() {
  conferenceManager_.reset();
  autoSwitchBlueToothDevice_ = false;
  for (Device& d : current_) d.reset();
  for (auto& c : chosen_) c.reset();
}
