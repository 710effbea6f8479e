#include "qmrtc/qmrtcmediavideorenderview.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <libyuv.h>

#include "foundation/queue.h"
#include "qmrtc/qmrtcmediastream.h"
#include "rtc/peer_connection.h"

namespace qmrtc {

namespace {

// Draws an I420 frame into *image at the given size (BT.601, studio range),
// reusing its buffer when it has that size already; false when the planes
// do not fit. Scaling runs on the smaller of the two: a frame drawn larger
// is converted at its own size and the picture scaled, a frame drawn
// smaller is scaled in its planes (a third of the bytes of a picture)
// and converted at the size it is drawn at.
bool drawInto(const corvid::VideoFrame& frame, const QSize& size, QImage* image) {
  const int w = frame.width;
  const int h = frame.height;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
  if (size.width() <= 0 || size.height() <= 0 || size.width() > 16384 || size.height() > 16384)
    return false;
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;
  const size_t ySize = static_cast<size_t>(w) * static_cast<size_t>(h);
  const size_t cSize = static_cast<size_t>(cw) * static_cast<size_t>(ch);
  if (frame.data.size() < ySize + 2 * cSize) return false;
  const uint8_t* y = frame.data.data();
  const uint8_t* u = y + ySize;
  const uint8_t* v = u + cSize;
  int yStride = w;
  int cStride = cw;
  const int dw = size.width();
  const int dh = size.height();
  if (image->size() != size || image->format() != QImage::Format_RGB32) {
    *image = QImage(size, QImage::Format_RGB32);
    if (image->isNull()) return false;
  }
  uint8_t* out = image->bits();
  const int outStride = static_cast<int>(image->bytesPerLine());
  // Kept between frames: the main thread draws every view.
  thread_local std::vector<uint8_t> scaled;
  // The library's ARGB is the picture's 0xAARRGGBB word in memory order.
  if (static_cast<int64_t>(dw) * dh > static_cast<int64_t>(w) * h) {
    scaled.resize(ySize * 4);
    if (libyuv::I420ToARGB(y, yStride, u, cStride, v, cStride, scaled.data(), w * 4, w, h) != 0)
      return false;
    return libyuv::ARGBScale(scaled.data(), w * 4, w, h, out, outStride, dw, dh,
                             libyuv::kFilterBilinear) == 0;
  }
  if (dw != w || dh != h) {
    const int dcw = (dw + 1) / 2;
    const int dch = (dh + 1) / 2;
    const size_t dySize = static_cast<size_t>(dw) * static_cast<size_t>(dh);
    const size_t dcSize = static_cast<size_t>(dcw) * static_cast<size_t>(dch);
    scaled.resize(dySize + 2 * dcSize);
    uint8_t* sy = scaled.data();
    uint8_t* su = sy + dySize;
    uint8_t* sv = su + dcSize;
    if (libyuv::I420Scale(y, yStride, u, cStride, v, cStride, w, h, sy, dw, su, dcw, sv, dcw, dw, dh,
                          libyuv::kFilterBilinear) != 0)
      return false;
    y = sy;
    u = su;
    v = sv;
    yStride = dw;
    cStride = dcw;
  }
  return libyuv::I420ToARGB(y, yStride, u, cStride, v, cStride, out, outStride, dw, dh) == 0;
}

}  // namespace

// Takes frames on the library's threads; the view reads the latest on the
// main thread.
struct QMRTCMediaVideoRenderView::Sink : corvid::VideoRenderer,
                                         std::enable_shared_from_this<Sink> {
  std::mutex mu;
  std::shared_ptr<const corvid::VideoFrame> latest;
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
    if (!frame) return;
    bool post;
    {
      std::lock_guard<std::mutex> lock(mu);
      const uikit::Size now{frame->width, frame->height};
      if (!(now == size)) sizeChanged = true;
      size = now;
      latest = std::move(frame);
      received++;
      picture++;
      post = !repaintQueued;
      repaintQueued = true;
    }
    if (post) repaintLater();
  }

  void repaintLater() {
    std::weak_ptr<Sink> weak = shared_from_this();
    foundation::Queue::main().async([weak] {
      std::shared_ptr<Sink> sink = weak.lock();
      if (!sink) return;
      bool changed;
      uikit::Size now;
      {
        std::lock_guard<std::mutex> lock(sink->mu);
        sink->repaintQueued = false;
        changed = sink->sizeChanged;
        sink->sizeChanged = false;
        now = sink->size;
      }
      QMRTCMediaVideoRenderView* shown = sink->view;
      if (shown == nullptr) return;
      // A view nobody sees keeps the frame; its next draw shows the latest.
      if (shown->isVisible()) shown->update();
      if (changed && shown->layoutHandler_) {
        // A copy: the handler may replace itself.
        const LayoutPolicyHandler handler = shown->layoutHandler_;
        handler(now, shown->policy_);
      }
    });
  }
};

QMRTCMediaVideoRenderView::QMRTCMediaVideoRenderView(QWidget* parent)
    : uikit::View(parent), sink_(std::make_shared<Sink>()) {
  sink_->view = this;
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QMRTCMediaVideoRenderView::~QMRTCMediaVideoRenderView() {
  std::shared_ptr<QMRTCMediaStream> stream;
  {
    std::lock_guard<std::mutex> lock(sink_->mu);
    stream = sink_->playing.lock();
  }
  // Once the stream let go of the renderer no frame reaches it any more.
  if (stream) stream->stopPlayWithView(this);
  sink_->view = nullptr;
}

bool QMRTCMediaVideoRenderView::setLayoutPolicy(int policy) {
  if (policy < kQMRTCVideoLayoutAspectFit || policy > kQMRTCVideoLayoutScaleToFill) return false;
  if (policy == policy_) return true;
  policy_ = policy;
  update();
  return true;
}

void QMRTCMediaVideoRenderView::setLayoutPolicy(LayoutPolicyHandler handler) {
  layoutHandler_ = std::move(handler);
}

uikit::Size QMRTCMediaVideoRenderView::videoSize() const {
  std::lock_guard<std::mutex> lock(sink_->mu);
  return sink_->size;
}

uint64_t QMRTCMediaVideoRenderView::framesReceived() const {
  std::lock_guard<std::mutex> lock(sink_->mu);
  return sink_->received;
}

corvid::VideoRenderer* QMRTCMediaVideoRenderView::renderer() { return sink_.get(); }

void QMRTCMediaVideoRenderView::setPlayingStream(std::weak_ptr<QMRTCMediaStream> stream) {
  std::lock_guard<std::mutex> lock(sink_->mu);
  sink_->playing = std::move(stream);
}

void QMRTCMediaVideoRenderView::clearPicture() {
  bool post;
  {
    std::lock_guard<std::mutex> lock(sink_->mu);
    sink_->latest.reset();
    sink_->picture++;
    if (!(sink_->size == uikit::Size{})) sink_->sizeChanged = true;
    sink_->size = uikit::Size{};
    post = !sink_->repaintQueued;
    sink_->repaintQueued = true;
  }
  if (post) sink_->repaintLater();
}

void QMRTCMediaVideoRenderView::showEvent(QShowEvent* event) {
  uikit::View::showEvent(event);
  tellStream();
}

void QMRTCMediaVideoRenderView::hideEvent(QHideEvent* event) {
  uikit::View::hideEvent(event);
  tellStream();
}

void QMRTCMediaVideoRenderView::tellStream() {
  std::shared_ptr<QMRTCMediaStream> stream;
  {
    std::lock_guard<std::mutex> lock(sink_->mu);
    stream = sink_->playing.lock();
  }
  if (stream) stream->viewShownOrHidden();
}

QRect QMRTCMediaVideoRenderView::pictureRect(const QSize& picture) const {
  const QSize view = size();
  QSize scaled = picture;
  switch (policy_) {
    case kQMRTCVideoLayoutAspectFit:
      scaled.scale(view, Qt::KeepAspectRatio);
      break;
    case kQMRTCVideoLayoutAspectFill:
      scaled.scale(view, Qt::KeepAspectRatioByExpanding);
      break;
    default:
      scaled = view;
      break;
  }
  return QRect((view.width() - scaled.width()) / 2, (view.height() - scaled.height()) / 2,
               scaled.width(), scaled.height());
}

void QMRTCMediaVideoRenderView::paintEvent(QPaintEvent*) {
  // Each frame is scaled and converted once, at the first draw that shows
  // it, to the size it is drawn at; later draws of the same frame (an
  // overlay that repaints, an expose) only copy that picture, and a new
  // size converts the same frame again.
  bool fresh = false;
  {
    std::lock_guard<std::mutex> lock(sink_->mu);
    if (sink_->picture != pictureSeq_) {
      pictureSeq_ = sink_->picture;
      frame_ = sink_->latest;
      fresh = true;
    }
  }
  if (fresh) pictureCurrent_ = false;
  QPainter painter(this);
  const QRect target = frame_ && width() > 0 && height() > 0
                           ? pictureRect(QSize(frame_->width, frame_->height))
                           : QRect();
  if (target.isEmpty()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  if (!pictureCurrent_ || picture_.size() != target.size()) {
    pictureCurrent_ = drawInto(*frame_, target.size(), &picture_);
    if (!pictureCurrent_) {
      painter.fillRect(rect(), Qt::black);
      return;
    }
    converted_++;
  }
  // Only the bars around the picture are filled; the picture covers the rest.
  const QRegion bars = QRegion(rect()).subtracted(QRegion(target));
  for (const QRect& r : bars) painter.fillRect(r, Qt::black);
  painter.drawImage(target.topLeft(), picture_);
  drawn_++;
}

}  // namespace qmrtc
