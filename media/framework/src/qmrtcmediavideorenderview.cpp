#include "qmrtc/qmrtcmediavideorenderview.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "foundation/queue.h"
#include "qmrtc/qmrtcmediastream.h"
#include "rtc/peer_connection.h"

namespace qmrtc {

namespace {

inline uint8_t clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// An I420 frame as a picture (BT.601, studio range); a null image when the
// planes do not fit. Two rows share a chroma row and two columns a chroma
// sample, so each sample's terms are worked out once for four pixels.
QImage toImage(const corvid::VideoFrame& frame) {
  const int w = frame.width;
  const int h = frame.height;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return QImage();
  const size_t cw = static_cast<size_t>((w + 1) / 2);
  const size_t ch = static_cast<size_t>((h + 1) / 2);
  const size_t ySize = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (frame.data.size() < ySize + 2 * cw * ch) return QImage();
  const uint8_t* yPlane = frame.data.data();
  const uint8_t* uPlane = yPlane + ySize;
  const uint8_t* vPlane = uPlane + cw * ch;
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  for (int row = 0; row < h; row++) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
    const uint8_t* y = yPlane + static_cast<size_t>(row) * static_cast<size_t>(w);
    const uint8_t* u = uPlane + static_cast<size_t>(row / 2) * cw;
    const uint8_t* v = vPlane + static_cast<size_t>(row / 2) * cw;
    for (int col = 0; col < w; col += 2) {
      const int d = u[col / 2] - 128;
      const int e = v[col / 2] - 128;
      const int r = 409 * e + 128;
      const int g = -100 * d - 208 * e + 128;
      const int b = 516 * d + 128;
      const int c0 = 298 * (y[col] - 16);
      out[col] = qRgb(clamp255((c0 + r) >> 8), clamp255((c0 + g) >> 8), clamp255((c0 + b) >> 8));
      if (col + 1 < w) {
        const int c1 = 298 * (y[col + 1] - 16);
        out[col + 1] = qRgb(clamp255((c1 + r) >> 8), clamp255((c1 + g) >> 8), clamp255((c1 + b) >> 8));
      }
    }
  }
  return image;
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
  // Each frame is converted once, at the first draw that shows it, and
  // scaled once for the view's size; later draws of the same frame (an
  // overlay that repaints, an expose) only copy the scaled picture.
  std::shared_ptr<const corvid::VideoFrame> frame;
  bool fresh = false;
  {
    std::lock_guard<std::mutex> lock(sink_->mu);
    if (sink_->picture != pictureSeq_) {
      pictureSeq_ = sink_->picture;
      frame = sink_->latest;
      fresh = true;
    }
  }
  if (fresh) {
    picture_ = frame ? toImage(*frame) : QImage();
    scaled_ = QImage();
    if (!picture_.isNull()) converted_++;
  }
  QPainter painter(this);
  if (picture_.isNull() || width() <= 0 || height() <= 0) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  const QRect target = pictureRect(picture_.size());
  if (target.isEmpty()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  if (scaled_.size() != target.size()) {
    scaled_ = target.size() == picture_.size()
                  ? picture_
                  : picture_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Only the bars around the picture are filled; the picture covers the rest.
  const QRegion bars = QRegion(rect()).subtracted(QRegion(target));
  for (const QRect& r : bars) painter.fillRect(r, Qt::black);
  painter.drawImage(target.topLeft(), scaled_);
  drawn_++;
}

}  // namespace qmrtc
