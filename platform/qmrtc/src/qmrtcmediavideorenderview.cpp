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

uint8_t clamp255(int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }

// An I420 frame as a picture; a null image when the planes do not fit.
QImage toImage(const corvid::VideoFrame& frame) {
  const int w = frame.width;
  const int h = frame.height;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return QImage();
  const size_t cw = static_cast<size_t>((w + 1) / 2);
  const size_t ch = static_cast<size_t>((h + 1) / 2);
  const size_t ySize = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (frame.data.size() < ySize + 2 * cw * ch) return QImage();
  const uint8_t* y = frame.data.data();
  const uint8_t* u = y + ySize;
  const uint8_t* v = u + cw * ch;
  QImage image(w, h, QImage::Format_RGB32);
  for (int row = 0; row < h; row++) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int col = 0; col < w; col++) {
      const int c = y[static_cast<size_t>(row) * w + col] - 16;
      const size_t ci = static_cast<size_t>(row / 2) * cw + static_cast<size_t>(col / 2);
      const int d = u[ci] - 128;
      const int e = v[ci] - 128;
      out[col] = qRgb(clamp255((298 * c + 409 * e + 128) >> 8),
                      clamp255((298 * c - 100 * d - 208 * e + 128) >> 8),
                      clamp255((298 * c + 516 * d + 128) >> 8));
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
  std::unique_ptr<corvid::VideoFrame> latest;
  uikit::Size size;
  uint64_t received = 0;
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
      if (sink->view == nullptr) return;
      sink->view->update();
      if (changed && sink->view->layoutHandler_) {
        // A copy: the handler may replace itself.
        const LayoutPolicyHandler handler = sink->view->layoutHandler_;
        handler(now, sink->view->policy_);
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
    if (!(sink_->size == uikit::Size{})) sink_->sizeChanged = true;
    sink_->size = uikit::Size{};
    post = !sink_->repaintQueued;
    sink_->repaintQueued = true;
  }
  if (post) sink_->repaintLater();
}

void QMRTCMediaVideoRenderView::paintEvent(QPaintEvent*) {
  QImage image;
  {
    std::lock_guard<std::mutex> lock(sink_->mu);
    if (sink_->latest) image = toImage(*sink_->latest);
  }
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (image.isNull() || width() <= 0 || height() <= 0) return;
  const QSize view = size();
  QSize scaled = image.size();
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
  const QRect target((view.width() - scaled.width()) / 2, (view.height() - scaled.height()) / 2,
                     scaled.width(), scaled.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  drawn_++;
}

}  // namespace qmrtc
