// The meeting library's one owner of the current microphone, speaker and
// camera, over the media framework's device manager: it chooses the devices
// when a meeting starts, remembers the user's choices between meetings
// (UserPersistentData's device keys), switches the conference service's
// media connection when a choice changes, follows devices that are plugged
// in or removed, and reports switches and the device list to the log
// service (QMLGXLogger, level 3, group 1).
//
// A switch to the device already current does nothing: no record, no write,
// no call to the service. Otherwise it records once, stores the device and
// tells the service once; a choice (a person's, or the start-up one) is
// also remembered, between meetings too.
//
// Devices that come and go keep the choice: a device plugged in is taken
// (the chosen one again when it comes back); removing one that is not
// current changes nothing; removing the current one takes the chosen one
// if it is there, else the first listed, else none.
//
// A sink's monitor (the backend marks it: isMonitor) hears what a speaker
// plays: it is a microphone only when a person picks it
// (setCurrentAudioInput), never by a choice of this manager's (the start-up
// choice, a plugged or removed device), or the far side would hear itself.
//
// Threads: main thread only for every operation but the framework's
// callbacks, which hop to the main queue in arrival order before they
// switch, so a switch from the settings window and one from a plugged
// device never overlap.
//
// Lifetime: the shared instance lives for the process; its current devices
// and the service it tells stay from one meeting to the next until the next
// initWithConferenceManager.
#ifndef QMCONFERENCE_QMDEVICEMANAGER_H
#define QMCONFERENCE_QMDEVICEMANAGER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmrtc/qmrtcmediadevicemanager.h"

class QMDeviceManager : public qmrtc::QMRTCMediaDeviceChangeEventDelegate {
 public:
  using Device = std::optional<qmrtc::QMRTCMediaDevice>;  // nothing: none
  using Devices = std::vector<qmrtc::QMRTCMediaDevice>;

  // Device types and the transports the choice knows.
  enum : int { kVideoInput = 1, kAudioOutput = 2, kAudioInput = 3 };
  static constexpr int32_t kTransportBluetooth = qmrtc::kQMRTCTransportBluetooth;
  static constexpr int32_t kTransportNeverRestored = qmrtc::kQMRTCTransportVirtual;
  static constexpr const char* kBuiltInHeadphoneInput = "BuiltInHeadphoneInputDevice";
  static constexpr const char* kBuiltInHeadphoneOutput = "BuiltInHeadphoneOutputDevice";

  // Made on first use; becomes the framework device manager's delegate.
  static QMDeviceManager& sharedInstance();
  ~QMDeviceManager() override;

  // Keeps both and makes the start-up choice: microphone, camera, speaker,
  // each through the switch below.
  void initWithConferenceManager(std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
                                 bool autoSwitchBlueToothDevice);

  // The person's (or the service's) choice.
  void setCurrentAudioInput(const qmrtc::QMRTCMediaDevice& device);
  void setCurrentAudioOutput(const qmrtc::QMRTCMediaDevice& device);
  void setCurrntVideoInput(const qmrtc::QMRTCMediaDevice& device);
  const Device& currentAudioInput() const { return current_[kAudioInputSlot]; }
  const Device& currentAudioOutput() const { return current_[kAudioOutputSlot]; }
  const Device& currntVideoInput() const { return current_[kVideoInputSlot]; }
  const std::shared_ptr<QMConferenceManagerProtocol>& conferenceManager() const {
    return conferenceManager_;
  }
  bool autoSwitchBlueToothDevice() const { return autoSwitchBlueToothDevice_; }

  // A listed audio input that is no sink's monitor: a microphone to take.
  bool hasMicrophone() const;

  // The framework's lists, in its order.
  Devices audioInputDevice() const;
  Devices audioOutputDevice() const;
  Devices videoDevice() const;
  Devices deviceArray() const;
  Device deviceById(const std::string& deviceId, int type) const;
  Device deviceByType(int type, int32_t transport) const;
  void updateAllDeviceName();
  // Plays a sound file once on the current speaker; false (logged by the
  // framework) when it does not play.
  bool startPlayingFile(const std::string& path);

  // One record per device: "enumDevice" with its name and id when not
  // empty, its kind ("audioInput", "audioOutput", "camera"; none for another
  // type) and its transport.
  void uploadAllDeviceToLgx() const;

  // The framework's device-change callback; handled on the main queue.
  void mediaDeviceChangeForAdd(bool added, const qmrtc::QMRTCMediaDevice& device) override;
  // A common message of the framework: only logged.
  void IncomingCommonWebRtcMsg(int64_t code);

  // Forgets the service and the current devices (tests start from nothing).
  void reset();

  QMDeviceManager(const QMDeviceManager&) = delete;
  QMDeviceManager& operator=(const QMDeviceManager&) = delete;

 private:
  enum Slot { kAudioInputSlot, kAudioOutputSlot, kVideoInputSlot, kSlotCount };
  struct Kind;

  QMDeviceManager();

  static const Kind& kindOf(Slot slot);
  static const Kind* kindOfType(int type);
  // chosen: the switch is a choice, remembered as such.
  void switchTo(const Kind& kind, const qmrtc::QMRTCMediaDevice& device, bool chosen);
  // The start-up rule of a microphone or a speaker.
  Device startChoiceOfAudio(const Kind& kind, const std::optional<std::string>& remembered) const;
  // Whether this manager may take the device by itself: not a monitor.
  static bool choosable(const qmrtc::QMRTCMediaDevice& device);
  // The first listed device of the kind it may take by itself.
  Device firstChoosable(const Kind& kind) const;
  void deviceChangedOnMain(bool added, const qmrtc::QMRTCMediaDevice& device);

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  bool autoSwitchBlueToothDevice_ = false;
  Device current_[kSlotCount];
  // The id of each kind's last choice, which devices coming and going keep.
  std::optional<std::string> chosen_[kSlotCount];
};

#endif  // QMCONFERENCE_QMDEVICEMANAGER_H
