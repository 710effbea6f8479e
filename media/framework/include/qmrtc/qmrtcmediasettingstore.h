// The framework's shared media settings: values the meeting's client
// configuration sets, kept for the next media connection, which hands them
// to the media engine when it is made (the engine's table says how each
// reaches its library). A setting never set is not applied.
//
// Thread safety: any thread.
#ifndef QMRTC_QMRTCMEDIASETTINGSTORE_H
#define QMRTC_QMRTCMEDIASETTINGSTORE_H

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qmrtc {

class QMRTCMediaSettingStore {
 public:
  static QMRTCMediaSettingStore& sharedInstance();

  void setDefaultsForVideoMacUseH264HwDecoder(bool on);
  void setDefaultsForHowlingSuppression(bool on);
  void setDefaultsForScreenShareBwe(bool on);
  void setDefaultsForScreenShareBottomKbps(int kbps);
  void setDefaultsForAudioAec3(bool on);
  void setDefaultsForOpusPacketLostUp(double value);
  void setDefaultsForLoadingBackgroundBlur(bool on);
  void setDefaultsForNetEqMaxPackets(int packets);
  void setDefaultsForEnableCloseVideo(bool on);
  void setDefaultsForHowingDetectionCount(int count);
  void setDefaultsForHowingMsgCount(int count);
  void setDefaultsForHowingSuppressionCount(int count);
  void setDefaultsForMacMicVolume(int volume);

  // The value kept under a setting's name (the setter's name without
  // "setDefaultsFor"), as a number (true 1, false 0); none when never set.
  std::optional<double> valueFor(const std::string& name) const;
  // Hands every kept value to the media engine; the media connection calls
  // it when it is made.
  void applyToNextConnection() const;
  // Forgets every value (tests).
  void reset();

  // The computer's model: the first line of
  // /sys/class/dmi/id/product_name, trimmed; "" when it cannot be read.
  std::string getComputerModel() const;
  // For tests: where the model is read.
  void setComputerModelPathForTest(const std::string& path);

  // Ends the media stack's dump files (the AEC dump); nothing when none runs.
  void webrtcFileStop();
  bool webrtcFileRunning() const;
  void setWebrtcFileRunning(bool running);

 private:
  QMRTCMediaSettingStore() = default;
  void set(const char* name, double value);

  mutable std::mutex mu_;
  std::map<std::string, double> values_;
  std::string modelPath_ = "/sys/class/dmi/id/product_name";
  bool fileRunning_ = false;
};

}  // namespace qmrtc

#endif  // QMRTC_QMRTCMEDIASETTINGSTORE_H
