// The cameras, microphones and speakers the RTC library reports, the
// system's default microphone and speaker first, and what changed at each
// refresh.
//
// Thread safety: every operation may be called from any thread; the lists
// are guarded by one mutex that is held neither while the library is asked
// nor while the change callback runs. Refreshes that overlap apply in the
// order they asked the library, an older answer never over a newer one.
#ifndef RTCMEDIA_MEDIA_DEVICE_LIST_H
#define RTCMEDIA_MEDIA_DEVICE_LIST_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace QMRTCMediaSdk {

enum MediaDeviceKind : int32_t {
  kMediaDeviceCamera = 1,
  kMediaDeviceMicrophone = 2,
  kMediaDeviceSpeaker = 3,
};

struct MediaDevice {
  std::string name;
  std::string id;
  int32_t kind = 0;
  // A microphone that hears a speaker (corvid::DeviceInfo::monitor).
  bool monitor = false;
};

class MediaDeviceList {
 public:
  // change: 1 a camera was added (device: that camera), 0 any other change
  // (device: the first camera after a camera went, or the first microphone
  // after a microphone or speaker change; null when that list is empty).
  // Runs on the refreshing thread.
  using ChangeCallback = std::function<void(int change, const MediaDevice* device)>;

  // The process-wide list, filled when first asked for.
  static MediaDeviceList* GetInstance();

  // Fills the lists from the library (through the media provider).
  MediaDeviceList();

  // Asks the library again, updates the lists and reports the changes. A
  // list whose length stays the same is left as it is.
  void Refresh();
  void SetCallback(ChangeCallback callback);

  size_t SpeakerCount();
  size_t MicrophoneCount();
  size_t CameraCount();
  std::vector<MediaDevice> Speakers();
  std::vector<MediaDevice> Microphones();
  std::vector<MediaDevice> Cameras();
  // The device of that kind with that id.
  std::optional<MediaDevice> Find(int32_t kind, const std::string& id);

 private:
  struct Lists {
    std::vector<MediaDevice> speakers;
    std::vector<MediaDevice> microphones;
    std::vector<MediaDevice> cameras;
  };
  static Lists Enumerate();

  std::mutex mu_;
  ChangeCallback callback_;
  Lists lists_;
  uint64_t asked_ = 0;
  uint64_t applied_ = 0;
};

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_MEDIA_DEVICE_LIST_H
