#include "qmrtc/qmrtcmediavideorenderview.h"

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <libyuv.h>

#include "foundation/queue.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc_internal.h"
#include "rtc/peer_connection.h"

namespace qmrtc {

namespace {

// The frame's planes, or false when they do not fit its size.
struct Planes {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  int yStride;
  int cStride;
};

bool planesOf(const corvid::VideoFrame& frame, Planes* planes) {
  const int w = frame.width;
  const int h = frame.height;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;
  const size_t ySize = static_cast<size_t>(w) * static_cast<size_t>(h);
  const size_t cSize = static_cast<size_t>(cw) * static_cast<size_t>(ch);
  if (frame.data.size() < ySize + 2 * cSize) return false;
  planes->y = frame.data.data();
  planes->u = planes->y + ySize;
  planes->v = planes->u + cSize;
  planes->yStride = w;
  planes->cStride = cw;
  return true;
}

bool drawableSize(const QSize& size) {
  return size.width() > 0 && size.height() > 0 && size.width() <= 16384 && size.height() <= 16384;
}

// A frame drawn larger than it is: converted at its own size (BT.601,
// studio range) into argb, 4 bytes a pixel, rows without padding; its
// scaling runs on the converted picture.
bool convertAtFrameSize(const corvid::VideoFrame& frame, std::vector<uint8_t>* argb) {
  Planes p;
  if (!planesOf(frame, &p)) return false;
  argb->resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
  // The library's ARGB is the picture's 0xAARRGGBB word in memory order.
  return libyuv::I420ToARGB(p.y, p.yStride, p.u, p.cStride, p.v, p.cStride, argb->data(),
                            frame.width * 4, frame.width, frame.height) == 0;
}

// Makes *image an RGB32 picture of that size, reusing its buffer when it
// has that size already.
bool sizeImage(const QSize& size, QImage* image) {
  if (image->size() != size || image->format() != QImage::Format_RGB32) {
    *image = QImage(size, QImage::Format_RGB32);
  }
  return !image->isNull();
}

// Draws an I420 frame no larger than size into *image at that size: scaled
// in its planes (a third of the bytes of a picture) and converted at the
// size it is drawn at.
bool drawSmallerInto(const corvid::VideoFrame& frame, const QSize& size, QImage* image) {
  Planes p;
  if (!planesOf(frame, &p) || !drawableSize(size) || !sizeImage(size, image)) return false;
  const int w = frame.width;
  const int h = frame.height;
  const int dw = size.width();
  const int dh = size.height();
  uint8_t* out = image->bits();
  const int outStride = static_cast<int>(image->bytesPerLine());
  // Kept between frames: the main thread draws every view.
  thread_local std::vector<uint8_t> scaled;
  if (dw != w || dh != h) {
    const int dcw = (dw + 1) / 2;
    const int dch = (dh + 1) / 2;
    const size_t dySize = static_cast<size_t>(dw) * static_cast<size_t>(dh);
    const size_t dcSize = static_cast<size_t>(dcw) * static_cast<size_t>(dch);
    scaled.resize(dySize + 2 * dcSize);
    uint8_t* sy = scaled.data();
    uint8_t* su = sy + dySize;
    uint8_t* sv = su + dcSize;
    if (libyuv::I420Scale(p.y, p.yStride, p.u, p.cStride, p.v, p.cStride, w, h, sy, dw, su, dcw,
                          sv, dcw, dw, dh, libyuv::kFilterBilinear) != 0)
      return false;
    p = Planes{sy, su, sv, dw, dcw};
  }
  return libyuv::I420ToARGB(p.y, p.yStride, p.u, p.cStride, p.v, p.cStride, out, outStride, dw,
                            dh) == 0;
}

// The part clip (in the picture's own coordinates) of the frame-size
// picture argb scaled to size, written at out (the picture's top left).
bool scaleClip(const std::vector<uint8_t>& argb, const QSize& frame, uint8_t* out, int outStride,
               const QSize& size, const QRect& clip) {
  return libyuv::ARGBScaleClip(argb.data(), frame.width() * 4, frame.width(), frame.height(), out,
                               outStride, size.width(), size.height(), clip.x(), clip.y(),
                               clip.width(), clip.height(), libyuv::kFilterBilinear) == 0;
}

// The painter's device when it is a plain 32-bit picture the view's own
// coordinates reach by a whole-pixel shift (a backing store's image), and
// that shift; null otherwise (a scaled screen, a printer, another format).
QImage* plainImageOf(QPainter& painter, QPoint* shift) {
  QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster || painter.hasClipping())
    return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return nullptr;
  // Writing into a shared picture would detach it from the painter.
  if (!image->isDetached() || image->devicePixelRatio() != 1.0) return nullptr;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxTranslate) return nullptr;
  const int dx = static_cast<int>(t.dx());
  const int dy = static_cast<int>(t.dy());
  if (dx != t.dx() || dy != t.dy()) return nullptr;
  *shift = QPoint(dx, dy);
  return image;
}

}  // namespace

// Takes frames on the library's threads; the view reads the latest on the
// main thread.
struct QMRTC_INTERNAL QMRTCMediaVideoRenderView::Sink : corvid::VideoRenderer,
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

void QMRTCMediaVideoRenderView::paintEvent(QPaintEvent* event) {
  // Each frame is converted once, at the first draw that shows it; later
  // draws of the same frame (an overlay that repaints, an expose) reuse
  // that. A frame drawn smaller is kept as the picture at the size drawn,
  // and a new size converts it again; one drawn larger is kept at its own
  // size and scaled at each draw, straight into the window's picture when
  // the painter draws on a plain one (no copy of the whole picture), else
  // into a picture of the size drawn that is copied.
  bool fresh = false;
  {
    std::lock_guard<std::mutex> lock(sink_->mu);
    if (sink_->picture != pictureSeq_) {
      pictureSeq_ = sink_->picture;
      frame_ = sink_->latest;
      fresh = true;
    }
  }
  if (fresh) {
    pictureCurrent_ = false;
    argbCurrent_ = false;
  }
  QPainter painter(this);
  const QRect target = frame_ && width() > 0 && height() > 0
                           ? pictureRect(QSize(frame_->width, frame_->height))
                           : QRect();
  const auto black = [&] { painter.fillRect(rect(), Qt::black); };
  if (target.isEmpty() || !drawableSize(target.size())) {
    black();
    return;
  }
  const QSize frameSize(frame_->width, frame_->height);
  const bool larger = static_cast<int64_t>(target.width()) * target.height() >
                      static_cast<int64_t>(frameSize.width()) * frameSize.height();
  if (larger && !argbCurrent_) {
    argbCurrent_ = convertAtFrameSize(*frame_, &argb_);
    if (!argbCurrent_) {
      black();
      return;
    }
    converted_++;
  }
  // Only the bars around the picture are filled; the picture covers the rest.
  const auto bars = [&] {
    const QRegion around = QRegion(rect()).subtracted(QRegion(target));
    for (const QRect& r : around) painter.fillRect(r, Qt::black);
  };
  QPoint shift;
  QImage* device = larger ? plainImageOf(painter, &shift) : nullptr;
  if (device != nullptr && device->rect().contains(target.translated(shift))) {
    // Only what the draw covers is written: the rest of the window's
    // picture is another widget's.
    const QRect placed = target.translated(shift);
    uint8_t* out = device->bits() + static_cast<ptrdiff_t>(placed.y()) * device->bytesPerLine() +
                   static_cast<ptrdiff_t>(placed.x()) * 4;
    const int stride = static_cast<int>(device->bytesPerLine());
    for (const QRect& r : event->region().intersected(target)) {
      if (!scaleClip(argb_, frameSize, out, stride, target.size(),
                     r.translated(-target.topLeft()))) {
        black();
        return;
      }
    }
    bars();
    drawnInPlace_++;
    drawn_++;
    return;
  }
  if (!pictureCurrent_ || picture_.size() != target.size()) {
    if (larger) {
      pictureCurrent_ = sizeImage(target.size(), &picture_) &&
                        scaleClip(argb_, frameSize, picture_.bits(),
                                  static_cast<int>(picture_.bytesPerLine()), target.size(),
                                  QRect(QPoint(0, 0), target.size()));
    } else {
      pictureCurrent_ = drawSmallerInto(*frame_, target.size(), &picture_);
      if (pictureCurrent_) converted_++;
    }
    if (!pictureCurrent_) {
      black();
      return;
    }
  }
  bars();
  painter.drawImage(target.topLeft(), picture_);
  drawn_++;
}

}  // namespace qmrtc
