// The camera's background effects and beautifier, as every backend applies
// them: libLorisAI is loaded at run time (dlopen, once per process, never
// linked) from where the build or the install put it, with its model beside
// it, and one PersonSeg serves one camera track.
//
// Where they are: while this library is loaded from its build tree, the
// segmentation folder of that tree; installed, the library's own folder
// (<prefix>/lib/libLorisAI.so) and <prefix>/share/LorisAI/ for the model;
// kEffectsFolderSetting names one folder for both instead.
//
// Thread safety: Configure from any thread, Apply from the track's
// streaming thread; the two meet under the processor's lock, and a model
// loads outside it, so a frame waits at most for the switch.
#ifndef RTC_BACKEND_VIDEO_EFFECTS_H
#define RTC_BACKEND_VIDEO_EFFECTS_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtc/peer_connection.h"

namespace corvid {
namespace effects {

// The files the effects need, as this process finds them.
struct Place {
  std::string library;
  std::string model;
};
Place Where();

struct Library;

// The conversions the effects work through, studio range: I420 planes to
// packed B, G, R bytes (rows of width * 3) and back. Any width and height of
// at least 1; odd sizes take the last chroma sample whole.
void I420ToBgr(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
               int vStride, int width, int height, uint8_t* bgr);
void BgrToI420(const uint8_t* bgr, int width, int height, uint8_t* y, int yStride, uint8_t* u,
               int uStride, uint8_t* v, int vStride);

class Processor {
 public:
  Processor();
  ~Processor();
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // 0, kVideoEffectsUnavailable or kVideoEffectsBadPicture (the effects
  // before the call stay); the refusal's reason is logged.
  int Configure(const VideoEffects& effects);
  // Whether Apply changes frames.
  bool Active() const { return active_.load(); }
  // One I420 picture, in place.
  void Apply(uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v, int vStride, int width,
             int height);
  // A contiguous I420 picture (VideoFrame's layout), in place.
  void Apply(VideoFrame* frame);

 private:
  struct Seg;
  void BeautifyLocked(int width, int height);

  std::mutex mu_;
  std::atomic<bool> active_{false};
  VideoEffects effects_;
  const Library* lib_ = nullptr;
  std::unique_ptr<Seg> seg_;
  std::vector<uint8_t> bgr_;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> mask_;
  int maskWidth_ = 0;
  int maskHeight_ = 0;
};

}  // namespace effects
}  // namespace corvid

#endif  // RTC_BACKEND_VIDEO_EFFECTS_H
