// A stream's view: a window-kit view that draws the frames of the stream
// playing in it (QMRTCMediaStream::playWithView), scaled by its layout
// policy, black where no picture is. Frames arrive on the RTC library's
// threads; the view keeps the latest and repaints on the main queue, once
// per frame at most and only while it is visible (a hidden view draws the
// latest frame when it shows). A frame is converted to a picture once, at
// the first draw that shows it.
//
// REQUIRES: the main thread for everything but the frames.
#ifndef QMRTC_QMRTCMEDIAVIDEORENDERVIEW_H
#define QMRTC_QMRTCMEDIAVIDEORENDERVIEW_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "uikit/geometry.h"
#include "uikit/view.h"

namespace corvid {
class VideoRenderer;
struct VideoFrame;
}

namespace qmrtc {

class QMRTCMediaStream;

// How a picture fills the view.
enum QMRTCMediaVideoLayoutPolicy : int {
  kQMRTCVideoLayoutAspectFit = 0,   // all of it, bars where the shapes differ
  kQMRTCVideoLayoutAspectFill = 1,  // the whole view, the picture cut
  kQMRTCVideoLayoutScaleToFill = 2, // stretched
};

class QMRTCMediaVideoRenderView : public uikit::View {
 public:
  explicit QMRTCMediaVideoRenderView(QWidget* parent = nullptr);
  // Stops the stream that plays in it.
  ~QMRTCMediaVideoRenderView() override;

  // A policy outside the three is refused (false).
  bool setLayoutPolicy(int policy);
  int layoutPolicy() const { return policy_; }
  // Called on the main thread whenever the size of the video changes (the
  // first frame, a frame of another size, 0 x 0 when the stream stops),
  // with the new size and the layout policy, so the owner can lay the view
  // out again. An empty handler removes it.
  using LayoutPolicyHandler = std::function<void(uikit::Size videoSize, int policy)>;
  void setLayoutPolicy(LayoutPolicyHandler handler);
  // The size of the latest frame; 0 x 0 before the first.
  uikit::Size videoSize() const;
  // Frames taken since the view was made.
  uint64_t framesReceived() const;
  // Repaints done with a frame.
  uint64_t framesDrawn() const { return drawn_; }
  // Frames converted to pictures for drawing.
  uint64_t framesConverted() const { return converted_; }
  // Of the repaints, those drawn straight into the painter's picture.
  uint64_t framesDrawnInPlace() const { return drawnInPlace_; }

  std::string renderStreamId;
  bool isVideoRenderer = true;

  // For the stream: the renderer its frames go to, and the stream playing.
  corvid::VideoRenderer* renderer();
  void setPlayingStream(std::weak_ptr<QMRTCMediaStream> stream);
  // Forgets the picture (the stream stopped).
  void clearPicture();

  struct Sink;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The stream learns whether its picture is seen.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void tellStream();
  // Where a picture of that size goes in the view under the policy.
  QRect pictureRect(const QSize& picture) const;

  std::shared_ptr<Sink> sink_;
  std::weak_ptr<QMRTCMediaStream> playing_;
  LayoutPolicyHandler layoutHandler_;
  int policy_ = kQMRTCVideoLayoutAspectFit;
  uint64_t drawn_ = 0;
  uint64_t converted_ = 0;
  uint64_t drawnInPlace_ = 0;
  // The frame of the sink's picture number pictureSeq_, and that frame as
  // the picture drawn last, at its size; its buffer is kept for the next
  // frame of that size.
  uint64_t pictureSeq_ = 0;
  std::shared_ptr<const corvid::VideoFrame> frame_;
  QImage picture_;
  // picture_ shows frame_.
  bool pictureCurrent_ = false;
  // frame_ converted at its own size, for one drawn larger than it is.
  std::vector<uint8_t> argb_;
  bool argbCurrent_ = false;
};

}  // namespace qmrtc

#endif  // QMRTC_QMRTCMEDIAVIDEORENDERVIEW_H
