/*
 * Replaces the background of video frames and softens them, using a segmentation library opened at
 * run time. Configure does the slow part: it finds and loads the library, builds a segmenter and
 * checks the picture, then swaps the result in under mu_. Apply takes the same mutex for each
 * frame and works in place: I420 to BGR, background, beautifier, back to I420. A Configure that
 * fails returns before the swap, so the effects already set stay in force.
 */
#include "rtc/backend/video_effects.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <utility>

// Only its header reader is used here: the library decodes the picture.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>

#include "foundation/log.h"
#include "loris/personseg.h"

namespace corvid {
namespace effects {

using foundation::LogLevel;

// Its versioned name: a runtime package has no unversioned link.
constexpr const char kLibraryName[] = RTC_LORIS_LIBRARY_NAME;
// A background picture above these is refused before anything decodes it.
constexpr long long kMaxPictureBytes = 32LL << 20;
constexpr int kMaxPictureSide = 8192;
// Both limits apply: 8192 x 5120 is exactly 41943040 pixels and passes, while 8192 x 8192 keeps to
// the side limit but is refused here.
constexpr long long kMaxPicturePixels = 40LL << 20;
// The beautifier: a soft box blur mixed into the picture, a little lighter.
constexpr int kBeautyRadius = 3;
constexpr int kBeautyLift = 6;

// The entry points of the library, as its C++ names give them; a member
// function is called with the object first.
struct Library {
  using Ctor = void (*)(void* self, const char* model, int unused);
  using Dtor = void (*)(void* self);
  using SetBackground = int (*)(void* self, const char* path);
  using Predict = int (*)(void* self, const unsigned char* frame, int w, int h,
                          unsigned char* mask, int mode, unsigned char* out);
  using Blur = int (*)(const unsigned char* src, unsigned char* dst, int w, int h, int channels,
                       int radius);
  std::string path;
  Ctor ctor = nullptr;
  Dtor dtor = nullptr;
  SetBackground setBackground = nullptr;
  Predict predict = nullptr;
  Blur blur = nullptr;
};

namespace {

// Held across dlopen too, so two callers asking for the same path do not both load it.
std::mutex gLibrariesMu;
// Loaded once per file and kept: a frame may still be inside one.
std::map<std::string, Library*>& Libraries() {
  static auto* libraries = new std::map<std::string, Library*>();
  return *libraries;
}

// Returns the library for this path, opening it on first use. Only a complete library enters the
// map, so a failed load is tried again at the next call; *why is written only on failure.
const Library* Load(const std::string& path, std::string* why) {
  std::lock_guard<std::mutex> lock(gLibrariesMu);
  auto it = Libraries().find(path);
  if (it != Libraries().end()) return it->second;
  // RTLD_NOW resolves the library's functions here, so a missing one fails the load and not a
  // later frame.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* e = dlerror();
    *why = e != nullptr ? e : "it does not open";
    return nullptr;
  }
  auto lib = std::make_unique<Library>();
  lib->path = path;
  // The mangled names carry the parameter types: the ending EPKci means (const char*, int). A
  // library with another signature has another name, so dlsym gives null and the load is refused
  // below. D1 is the destructor that does not free the object's memory.
  lib->ctor = reinterpret_cast<Library::Ctor>(dlsym(handle, "_ZN5loris9PersonSegC1EPKci"));
  lib->dtor = reinterpret_cast<Library::Dtor>(dlsym(handle, "_ZN5loris9PersonSegD1Ev"));
  lib->setBackground = reinterpret_cast<Library::SetBackground>(
      dlsym(handle, "_ZN5loris9PersonSeg14set_backgroundEPKc"));
  lib->predict =
      reinterpret_cast<Library::Predict>(dlsym(handle, "_ZN5loris9PersonSeg11predict_rgbEPKhiiPhiS3_"));
  lib->blur = reinterpret_cast<Library::Blur>(dlsym(handle, "_ZN5loris7BoxBlurEPKhPhiiii"));
  if (lib->ctor == nullptr || lib->dtor == nullptr || lib->setBackground == nullptr ||
      lib->predict == nullptr || lib->blur == nullptr) {
    *why = "it lacks the segmentation functions";
    dlclose(handle);
    return nullptr;
  }
  // From here on the handle is not closed and the Library not deleted, so the returned pointer
  // stays valid until the process ends.
  Library* kept = lib.release();
  Libraries()[path] = kept;
  return kept;
}

std::string Parent(const std::string& file) {
  return std::filesystem::path(file).parent_path().string();
}

// The folder this library was loaded from, resolved; empty when unknown.
std::string LoadedFrom() {
  // dladdr finds the loaded file that holds the address of Where, the one this code was linked
  // into; realpath then follows links to the folder of the real file.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Where), &info) == 0 || info.dli_fname == nullptr) return {};
  char file[PATH_MAX];
  if (realpath(info.dli_fname, file) == nullptr) return {};
  return Parent(file);
}

// In the build tree the build writes, beside this library, a file naming
// the segmentation library's build folder; an install has none.
std::string BuildTreeEffectsFolder(const std::string& lib) {
  // Only the first line counts and it must be an absolute path. Otherwise Where goes on to the
  // install layout.
  std::ifstream in(lib + "/" RTC_BUILD_TREE_FILE);
  std::string line;
  if (!in || !std::getline(in, line) || line.empty() || line[0] != '/') return {};
  return line;
}

// Why a background picture cannot be used, or empty when it can.
std::string PictureRefusal(const std::string& path) {
  struct stat st {};
  // Tested before fopen, since opening a named pipe could block. stat follows links, so a link to
  // a regular file passes.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "it is no file";
  if (st.st_size <= 0) return "it is empty";
  if (st.st_size > kMaxPictureBytes) return "the file is too large";
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "it does not open";
  int w = 0;
  int h = 0;
  int n = 0;
  // Takes the dimensions from the header without decoding pixels, so a small file that claims a
  // huge picture costs little to refuse.
  const int known = stbi_info_from_file(f, &w, &h, &n);
  fclose(f);
  if (!known) return "it is no picture";
  if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide ||
      static_cast<long long>(w) * h > kMaxPicturePixels) {
    return "the picture is too large";
  }
  return {};
}

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

// libyuv's RGB24 is B, G, R in memory, the order the segmentation takes.
void I420ToBgr(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
               int vStride, int width, int height, uint8_t* bgr) {
  // A stride of width * 3 means rows without padding, so bgr must hold width * height * 3 bytes.
  libyuv::I420ToRGB24(y, yStride, u, uStride, v, vStride, bgr, width * 3, width, height);
}

void BgrToI420(const uint8_t* bgr, int width, int height, uint8_t* y, int yStride, uint8_t* u,
               int uStride, uint8_t* v, int vStride) {
  libyuv::RGB24ToI420(bgr, width * 3, y, yStride, u, uStride, v, vStride, width, height);
}

// Tries the folder in the setting, then the build tree, then the install layout. A setting that is
// not an absolute path is ignored. Whether the files exist shows only when Configure loads them.
Place Where() {
  const char* folder = getenv(kEffectsFolderSetting);
  if (folder != nullptr && folder[0] == '/') {
    return {std::string(folder) + "/" + kLibraryName, std::string(folder) + "/" + RTC_LORIS_MODEL_NAME};
  }
  const std::string lib = LoadedFrom();
  if (const std::string tree = lib.empty() ? std::string() : BuildTreeEffectsFolder(lib);
      !tree.empty()) {
    return {tree + "/" + kLibraryName, tree + "/" + RTC_LORIS_MODEL_NAME};
  }
  const std::filesystem::path base(lib);
  return {(base / kLibraryName).string(),
          (base / RTC_LORIS_MODEL_FROM_LIBDIR / RTC_LORIS_MODEL_NAME).lexically_normal().string()};
}

// One PersonSeg, made by the library in memory of ours.
struct Processor::Seg {
  const Library* lib = nullptr;
  // Null until the constructor has returned, which tells the destructor whether there is an object
  // to destroy.
  void* object = nullptr;
  std::string model;
  ~Seg() {
    if (object == nullptr) return;
    // Ends the object but leaves its memory, which came from ::operator new in Configure and goes
    // back the same way.
    lib->dtor(object);
    ::operator delete(object);
  }
  loris::PersonSeg* seg() const { return static_cast<loris::PersonSeg*>(object); }
};

// Defined here, where Seg is a complete type, as deleting it through its unique_ptr requires.
Processor::Processor() = default;
Processor::~Processor() = default;

int Processor::Configure(const VideoEffects& effects) {
  if (effects.background < VideoEffects::kNone || effects.background > VideoEffects::kPicture)
    return -1;
  const bool background = effects.background != VideoEffects::kNone;
  if (!background && !effects.beautifier) {
    // Switching off leaves seg_ in place, so a background switched on later can reuse it without
    // loading the model again.
    std::lock_guard<std::mutex> lock(mu_);
    effects_ = effects;
    active_ = false;
    return 0;
  }
  const Place place = Where();
  std::string why;
  const Library* lib = Load(place.library, &why);
  if (lib == nullptr) {
    foundation::logf(LogLevel::kError,
                     "RTC effects: %s cannot be loaded (%s): background effects and beautifier "
                     "refused",
                     place.library.c_str(), why.c_str());
    return kVideoEffectsUnavailable;
  }
  std::unique_ptr<Seg> fresh;
  if (background) {
    bool reuse = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      reuse = seg_ != nullptr && seg_->lib == lib && seg_->model == place.model;
    }
    if (!reuse) {
      // Built without the lock, so frames go on with the old instance while the model loads.
      fresh = std::make_unique<Seg>();
      fresh->lib = lib;
      fresh->model = place.model;
      void* memory = ::operator new(sizeof(loris::PersonSeg));
      try {
        // If this throws, object is still null and ~Seg does nothing, so the handler frees the
        // memory itself.
        lib->ctor(memory, place.model.c_str(), 0);
      } catch (const std::exception& e) {
        ::operator delete(memory);
        foundation::logf(LogLevel::kError, "RTC effects: the segmentation does not start (%s)",
                         e.what());
        return kVideoEffectsUnavailable;
      }
      fresh->object = memory;
      if (!fresh->seg()->ok()) {
        foundation::logf(LogLevel::kError,
                         "RTC effects: the model %s cannot be loaded (%s): background effects "
                         "refused",
                         place.model.c_str(), fresh->seg()->error().c_str());
        return kVideoEffectsUnavailable;
      }
    }
  }
  if (effects.background == VideoEffects::kPicture && !effects.picturePath.empty()) {
    std::string refusal = PictureRefusal(effects.picturePath);
    if (refusal.empty()) {
      int result;
      if (fresh != nullptr) {
        // No frame can reach the fresh instance yet, so decoding into it needs no lock.
        result = lib->setBackground(fresh->object, effects.picturePath.c_str());
      } else {
        // The track's own instance: its thread may be inside it.
        std::lock_guard<std::mutex> lock(mu_);
        result = lib->setBackground(seg_->object, effects.picturePath.c_str());
      }
      if (result != 0) refusal = "it does not decode";
    }
    if (!refusal.empty()) {
      foundation::logf(LogLevel::kWarning,
                       "RTC effects: background picture %s refused: %s; the background stays",
                       effects.picturePath.c_str(), refusal.c_str());
      return kVideoEffectsBadPicture;
    }
  }
  // Declared outside the locked block, so the old instance is destroyed after mu_ is released and
  // its teardown does not hold up a frame.
  std::unique_ptr<Seg> old;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (fresh != nullptr) {
      old = std::move(seg_);
      seg_ = std::move(fresh);
      // Apply skips frames narrower than 2, so 0 never matches and the new instance starts with a
      // zeroed mask.
      maskWidth_ = 0;
      maskHeight_ = 0;
    }
    effects_ = effects;
    effects_.picturePath.clear();
    lib_ = lib;
    active_ = true;
  }
  return 0;
}

void Processor::Apply(uint8_t* y, int yStride, uint8_t* u, int uStride, uint8_t* v, int vStride,
                      int width, int height) {
  // The first test spares frames the lock while no effect is on; the second, under the lock,
  // catches a Configure that switched off in between.
  if (!active_.load() || width < 2 || height < 2) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (!active_.load()) return;
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  bgr_.resize(bytes);
  I420ToBgr(y, yStride, u, uStride, v, vStride, width, height, bgr_.data());
  if (effects_.background != VideoEffects::kNone && seg_ != nullptr) {
    // The mask is kept from frame to frame and handed back to predict; it is zeroed only for a new
    // size or a new instance.
    if (maskWidth_ != width || maskHeight_ != height) {
      mask_.assign(static_cast<size_t>(width) * height, 0);
      maskWidth_ = width;
      maskHeight_ = height;
    }
    out_.resize(bytes);
    // The enum value goes to the library as its mode, so both numberings must agree. On failure
    // out_ is ignored and the frame keeps its own background.
    if (seg_->lib->predict(seg_->object, bgr_.data(), width, height, mask_.data(),
                           effects_.background, out_.data()) == 0) {
      bgr_.swap(out_);
    }
  }
  if (effects_.beautifier) BeautifyLocked(width, height);
  BgrToI420(bgr_.data(), width, height, y, yStride, u, uStride, v, vStride);
}

// Expects packed I420 with chroma sides rounded up: 5 x 3 needs 15 bytes of Y and 6 each of U and
// V, 27 in all. A frame with fewer bytes is left unchanged.
void Processor::Apply(VideoFrame* frame) {
  const int w = frame->width;
  const int h = frame->height;
  const size_t cw = static_cast<size_t>((w + 1) / 2);
  const size_t ch = static_cast<size_t>((h + 1) / 2);
  if (w < 2 || h < 2 || frame->data.size() < static_cast<size_t>(w) * h + 2 * cw * ch) return;
  uint8_t* y = frame->data.data();
  uint8_t* u = y + static_cast<size_t>(w) * h;
  uint8_t* v = u + cw * ch;
  Apply(y, w, u, static_cast<int>(cw), v, static_cast<int>(cw), w, h);
}

// Needs mu_ held and the frame in bgr_; out_ is only scratch space here. If the blur fails, the
// frame goes on unsoftened.
void Processor::BeautifyLocked(int width, int height) {
  if (lib_ == nullptr) return;
  out_.resize(bgr_.size());
  if (lib_->blur(bgr_.data(), out_.data(), width, height, 3, kBeautyRadius) != 0) return;
  for (size_t i = 0; i < bgr_.size(); ++i) {
    // A byte of 100 whose blur is 110 gives (100 + 110 + 1) >> 1 = 105, then 111. Two of 255 give
    // 261, which Clamp brings back to 255.
    bgr_[i] = Clamp(((bgr_[i] + out_[i] + 1) >> 1) + kBeautyLift);
  }
}

}  // namespace effects
}  // namespace corvid
