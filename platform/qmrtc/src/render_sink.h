// The render view's taker of frames, and the picture one frame makes: every
// view that shows the frame shares it, so it is converted once, at the first
// draw of any of them.
#ifndef QMRTC_SRC_RENDER_SINK_H
#define QMRTC_SRC_RENDER_SINK_H

#include <QImage>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "qmrtc/qmrtcmediavideorenderview.h"
#include "rtc/peer_connection.h"

namespace qmrtc {

struct SharedPicture {
  explicit SharedPicture(corvid::VideoFrame f) : frame(std::move(f)) {}
  const corvid::VideoFrame frame;
  // Main thread only: the frame as a picture, once a view drew it.
  QImage image;
  bool converted = false;
};

// Takes frames on the library's threads; the view reads the latest on the
// main thread.
struct QMRTCMediaVideoRenderView::Sink : corvid::VideoRenderer, std::enable_shared_from_this<Sink> {
  std::mutex mu;
  std::shared_ptr<SharedPicture> latest;
  uikit::Size size;
  uint64_t received = 0;
  // Moves with every change of the picture: a frame taken or the picture
  // cleared.
  uint64_t picture = 0;
  bool repaintQueued = false;
  // The size changed since the main thread last looked.
  bool sizeChanged = false;
  // Set and cleared on the main thread only.
  QMRTCMediaVideoRenderView* view = nullptr;
  std::weak_ptr<QMRTCMediaStream> playing;

  void OnFrame(std::unique_ptr<corvid::VideoFrame>& frame) override {
    if (frame) take(std::make_shared<SharedPicture>(std::move(*frame)));
  }
  // A frame, perhaps shared with other views; any thread.
  void take(std::shared_ptr<SharedPicture> shared);
  void repaintLater();
};

// The one renderer a stream gives the library: each frame goes, without a
// copy, to the sinks of all the views the stream plays in. Any thread.
class FrameFanout : public corvid::VideoRenderer {
 public:
  void OnFrame(std::unique_ptr<corvid::VideoFrame>& frame) override;
  void add(std::shared_ptr<QMRTCMediaVideoRenderView::Sink> sink);
  // True when no sink is left.
  bool remove(const QMRTCMediaVideoRenderView::Sink* sink);
  bool empty() const;

 private:
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<QMRTCMediaVideoRenderView::Sink>> sinks_;
};

}  // namespace qmrtc

#endif  // QMRTC_SRC_RENDER_SINK_H
