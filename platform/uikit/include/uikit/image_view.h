// A picture, still or animated (GIF), drawn into the view and clipped by the
// layer's corner radius.
//
// Animated pictures advance frame by frame on the foundation's main-queue
// timers, so they follow the replaceable clock: a test stops an animation
// "after 4 s" on virtual time. Frames are decoded once when the picture is
// set; the animation loops until stopped.
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_IMAGE_VIEW_H
#define UIKIT_IMAGE_VIEW_H

#include <QImage>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "uikit/layer.h"
#include "uikit/view.h"

namespace foundation {
class Timer;
}

namespace uikit {

enum class ImageScaling { kProportionally, kToFit, kNone };

// The picture of a file: a vector picture (SVG) drawn at scale times its own
// size, with that device pixel ratio, so that it stays sharp on the screen
// and keeps its size for layouts; any other format decoded as it is. Null
// (and a log line) for a file that holds no picture.
QImage pictureFromFile(const std::string& path, double scale = 2.0);

class ImageView : public QWidget, public Layer {
  Q_OBJECT

 public:
  // Pictures with more frames are cut to this many.
  static constexpr size_t kMaxFrames = 1000;
  // Frames without a delay (or under 20 ms) show this long, as browsers do.
  static constexpr std::chrono::milliseconds kDefaultFrameDelay{100};

  explicit ImageView(QWidget* parent = nullptr);
  ~ImageView() override;

  void setFrame(Rect frame) { uikit::setFrame(this, frame); }
  Rect frame() const { return frameOf(this); }

  // False (and a log line) when the file or bytes hold no picture; the view
  // is then empty.
  bool setImageFile(const std::string& path);
  bool setImageData(const std::string& bytes);
  // A still picture decoded elsewhere; a null one empties the view.
  void setImage(const QImage& image);
  // The frame shown; null when the view is empty.
  QImage image() const;
  void clear();

  // Whether an animated picture plays (default yes). Turning it off stops on
  // the frame shown.
  void setAnimates(bool animates);
  bool animates() const { return animates_; }
  bool isAnimating() const;

  void setScaling(ImageScaling scaling);
  size_t frameCount() const { return frames_.size(); }
  size_t currentFrame() const { return current_; }
  // How many times the frame changed since the picture was set.
  uint64_t frameAdvances() const { return advances_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool load(QIODevice* device, const std::string& what);
  void scheduleNext();
  void stop();

  struct Frame {
    QImage image;
    std::chrono::milliseconds delay;
  };
  std::vector<Frame> frames_;
  size_t current_ = 0;
  uint64_t advances_ = 0;
  bool animates_ = true;
  ImageScaling scaling_ = ImageScaling::kProportionally;
  std::shared_ptr<foundation::Timer> timer_;
};

}  // namespace uikit

#endif  // UIKIT_IMAGE_VIEW_H
