// Person segmentation of camera frames: a host makes one PersonSeg per
// stream and calls it from one thread. Frames are packed B, G, R bytes.
#ifndef LORIS_PERSONSEG_H
#define LORIS_PERSONSEG_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loris/export.h"

namespace loris {

// The model behind the pipeline, made inside the library only.
class SegModel;

class LORIS_EXPORT PersonSeg {
 public:
  struct Created;
  // The instance, or why the model could not be used.
  static Created create(const std::string& model_path);

  // Loads the model file; check ok() afterwards. The int is not used.
  PersonSeg(const char* model_path, int unused);
  PersonSeg(const PersonSeg&) = delete;
  PersonSeg& operator=(const PersonSeg&) = delete;
  ~PersonSeg();

  bool ok() const { return model_ != nullptr; }
  const std::string& error() const { return error_; }

  // Decodes the replacement picture; 0, or -1 with the old picture kept.
  int set_background(const char* path);
  // One frame: mask (w × h bytes, kept by the caller between frames), mode
  // 1 blur, 2 replace, others mask only; out w × h × 3 bytes. 0 done, 1 bad
  // arguments (nothing written), 2 no model (the frame copied to out).
  int predict_rgb(const unsigned char* frame, int w, int h, unsigned char* mask, int mode,
                  unsigned char* out);
  // One-shot mask (0 … 255) of a still image; the stream state stays.
  void predict_pic(const unsigned char* image, int w, int h, unsigned char* mask);
  // The small mask (scale 128) from two planes of the model's size.
  void process_mask(const float* planes);

  // Receives the lines the class reports (none go anywhere by default).
  void set_log(std::function<void(const std::string&)> log) { log_ = std::move(log); }

 private:
  friend std::unique_ptr<PersonSeg> PersonSegWithModel(std::unique_ptr<SegModel> model);
  PersonSeg() = default;
  void Init();
  bool RunModel(const unsigned char* scaled, bool with_prior, std::vector<float>* planes);
  void SmallMask(const float* planes, int scale, unsigned char* dst) const;
  void UpdateEdges();

  std::unique_ptr<SegModel> model_;
  std::string error_;
  int32_t W_ = 0, H_ = 0;
  uint32_t C_ = 0;
  std::vector<unsigned char> scaled_;
  std::vector<unsigned char> four_;
  std::vector<unsigned char> small_mask_;
  std::vector<unsigned char> frame_mask_;
  std::vector<unsigned char> small_blur_;
  std::vector<unsigned char> large_blur_;
  std::vector<unsigned char> reference_;
  std::vector<unsigned char> motion_;
  std::vector<unsigned char> prior_;
  std::vector<unsigned char> edge_;
  std::vector<unsigned char> smoothed_;
  std::vector<float> planes_;
  int32_t background_set_ = 0;
  std::vector<unsigned char> background_;
  int32_t pic_w_ = 0, pic_h_ = 0;
  int32_t counter_ = 0;
  int32_t last_w_ = 0, last_h_ = 0;
  std::function<void(const std::string&)> log_;
};

struct PersonSeg::Created {
  std::unique_ptr<PersonSeg> seg;
  std::string error;
};

}  // namespace loris

#endif  // LORIS_PERSONSEG_H
