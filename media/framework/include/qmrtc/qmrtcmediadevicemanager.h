// The framework's shared device manager over the media engine's devices
// (qmrtc/qmrtcmediaengine.h): cameras, speakers and microphones as device
// records, with a transport type read from the device's id (the table in
// qmrtcmediadevicemanager.cpp) and kept for as long as the device stays
// listed.
//
// Changes: after each refresh of the list the manager compares the ids it
// knew with those listed now and tells its delegate (held weakly) of every
// device added and every device removed, on the main queue, in that order.
// A device replaced by another under the same count goes unnoticed by the
// list, and so here too. Records with an empty id, and a second record with
// an id already listed for that type, are dropped (logged).
//
// Thread safety: every member may be called from any thread.
#ifndef QMRTC_QMRTCMEDIADEVICEMANAGER_H
#define QMRTC_QMRTCMEDIADEVICEMANAGER_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmrtc {

class QMRTCMediaEngine;

// Device types of this framework.
enum QMRTCMediaDeviceType : int32_t {
  kQMRTCMediaDeviceCamera = 1,
  kQMRTCMediaDeviceAudioOutput = 2,
  kQMRTCMediaDeviceAudioInput = 3,
};

// Transport types.
enum QMRTCMediaDeviceTransport : int32_t {
  kQMRTCTransportUnknown = 0,
  kQMRTCTransportBuiltIn = 1,
  kQMRTCTransportBluetooth = 2,
  kQMRTCTransportUSB = 3,
  kQMRTCTransportDisplayPort = 4,
  kQMRTCTransportHDMI = 5,
  kQMRTCTransportNetwork = 6,
  kQMRTCTransportVirtual = 7,
};

struct QMRTCMediaDevice {
  std::string deviceId;
  std::string deviceName;
  int32_t deviceType = 0;
  int32_t transportType = kQMRTCTransportUnknown;
  bool isMonitor = false;
};
bool operator==(const QMRTCMediaDevice& a, const QMRTCMediaDevice& b);

// The transport that a device id names.
int32_t QMRTCMediaDeviceTransportForId(const std::string& deviceId);

class QMRTCMediaDeviceChangeEventDelegate {
 public:
  virtual ~QMRTCMediaDeviceChangeEventDelegate() = default;
  // add: the device was plugged in; otherwise it was removed.
  virtual void mediaDeviceChangeForAdd(bool add, const QMRTCMediaDevice& device) = 0;
};

class QMRTCMediaDeviceManager {
 public:
  static QMRTCMediaDeviceManager& sharedInstance();

  // Sets the delegate (the last one wins) and follows the device list.
  void initWithDelegate(std::weak_ptr<QMRTCMediaDeviceChangeEventDelegate> delegate);

  // The devices of one type, in the list's order (the system's default
  // speaker and microphone first).
  std::vector<QMRTCMediaDevice> getDeviceByType(int32_t type);
  // The first device of that type and transport.
  std::optional<QMRTCMediaDevice> getDeviceByType(int32_t type, int32_t transport);
  std::optional<QMRTCMediaDevice> getDeviceById(const std::string& deviceId, int32_t type);
  // Cameras, then speakers, then microphones.
  std::vector<QMRTCMediaDevice> deviceArray();
  // Asks the RTC library again: names follow, and plugged or removed
  // devices are told to the delegate.
  void updateAllDeviceName();
  // Plays a sound file (WAV) once on the speaker chosen, in place of one
  // still playing; false (logged) for a path that is no readable file or a
  // file that does not decode. The last file played is kept.
  bool startPlayingFile(const std::string& path);
  // Ends the file playing, if any.
  void stopPlayingFile();
  std::string lastPlayedFile();

  // Changes told so far (added and removed), for tests to wait on.
  uint64_t changesTold() const;

 private:
  QMRTCMediaDeviceManager();
  void followList();
  void compareWithList();

  mutable std::mutex mu_;
  std::weak_ptr<QMRTCMediaDeviceChangeEventDelegate> delegate_;
  std::vector<QMRTCMediaDevice> devices_;
  std::string lastPlayed_;
  uint64_t told_ = 0;
  // The engine whose devices are followed.
  std::weak_ptr<QMRTCMediaEngine> followed_;
  bool read_ = false;
};

}  // namespace qmrtc

#endif  // QMRTC_QMRTCMEDIADEVICEMANAGER_H
