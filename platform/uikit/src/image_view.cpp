/*
 * Decodes still and animated pictures and paints them in a widget, over its layer. Files and byte
 * strings meet in load(), which decodes the frames up front; setImage() stores a single one. An
 * animation is a chain of timers on the main queue: each one moves current_ on, repaints and
 * schedules the next. clear() drops the timer, the frames and the index together, so current_
 * never points past the frames of an earlier picture.
 */
#include "uikit/image_view.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>

#include "foundation/log.h"
#include "foundation/queue.h"
#include "foundation/timer.h"
#include "qt_convert.h"
#include "uikit/main_thread.h"

namespace uikit {

QImage pictureFromFile(const std::string& path, double scale) {
  const QString name = toQString(path);
  // The name alone chooses the SVG path; anything else goes to QImage.
  if (name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    QSvgRenderer svg(name);
    const QSize size = svg.defaultSize();
    if (!svg.isValid() || size.isEmpty()) {
      foundation::logf(foundation::LogLevel::kWarning, "uikit: %s holds no vector picture", path.c_str());
      return QImage();
    }
    // Zero or less counts as 1. A 24 by 16 picture at scale 2 becomes 48 by 32 pixels, and with
    // the ratio set below still measures 24 by 16 in device-independent units.
    const double s = scale > 0 ? scale : 1.0;
    QImage image(QSize(qRound(size.width() * s), qRound(size.height() * s)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    image.setDevicePixelRatio(s);
    return image;
  }
  QImage image(name);
  if (image.isNull())
    foundation::logf(foundation::LogLevel::kWarning, "uikit: %s holds no picture", path.c_str());
  return image;
}

ImageView::ImageView(QWidget* parent) : QWidget(parent), Layer(this) { UIKIT_REQUIRE_MAIN_THREAD(); }

ImageView::~ImageView() { stop(); }

bool ImageView::setImageFile(const std::string& path) {
  UIKIT_REQUIRE_MAIN_THREAD();
  QFile file(toQString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    foundation::logf(foundation::LogLevel::kWarning, "uikit: picture %s cannot be opened",
                     path.c_str());
    // A failed load leaves the view empty instead of showing the picture before it.
    clear();
    return false;
  }
  return load(&file, path);
}

bool ImageView::setImageData(const std::string& bytes) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // The buffer reads from this copy, and both live until load() returns. That is long enough, as
  // load() keeps decoded frames and not the device.
  QByteArray copy(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return load(&buffer, "data of " + std::to_string(bytes.size()) + " bytes");
}

void ImageView::setImage(const QImage& image) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // The picture it shows already (a row's avatar set again with each of the
  // member's events): nothing to repaint.
  if (frames_.size() == 1 && !image.isNull() && frames_[0].image.cacheKey() == image.cacheKey()) return;
  clear();
  if (image.isNull()) return;
  // The delay goes unused: scheduleNext() wants at least two frames.
  frames_.push_back(Frame{image, kDefaultFrameDelay});
  update();
}

QImage ImageView::image() const { return frames_.empty() ? QImage() : frames_[current_].image; }

bool ImageView::load(QIODevice* device, const std::string& what) {
  clear();
  QImageReader reader(device);
  // The bytes decide the format, so a file with the wrong extension still loads.
  reader.setDecideFormatFromContent(true);
  std::vector<Frame> frames;
  // Frames past the limit are dropped, which bounds the memory a long animation takes.
  while (frames.size() < kMaxFrames) {
    QImage image = reader.read();
    // A frame that cannot be decoded ends the reading; the frames before it are kept and shown.
    if (image.isNull()) break;
    int delay = reader.nextImageDelay();
    // Very short or missing delays get the default: 0 or 10 ms is replaced, 20 ms stays.
    if (delay < 20) delay = static_cast<int>(kDefaultFrameDelay.count());
    frames.push_back(Frame{std::move(image), std::chrono::milliseconds(delay)});
    // A format that holds several pictures without being an animation gives only its first.
    if (!reader.supportsAnimation() || !reader.canRead()) break;
  }
  if (frames.empty()) {
    foundation::logf(foundation::LogLevel::kWarning, "uikit: %s holds no picture (%s)",
                     what.c_str(), reader.errorString().toStdString().c_str());
    return false;
  }
  frames_ = std::move(frames);
  update();
  scheduleNext();
  return true;
}

void ImageView::clear() {
  UIKIT_REQUIRE_MAIN_THREAD();
  stop();
  frames_.clear();
  current_ = 0;
  advances_ = 0;
  update();
}

void ImageView::setAnimates(bool animates) {
  UIKIT_REQUIRE_MAIN_THREAD();
  animates_ = animates;
  if (animates)
    scheduleNext();
  else
    stop();
}

bool ImageView::isAnimating() const { return timer_ && timer_->isValid(); }

void ImageView::setScaling(ImageScaling scaling) {
  UIKIT_REQUIRE_MAIN_THREAD();
  scaling_ = scaling;
  update();
}

void ImageView::scheduleNext() {
  // The isAnimating() test keeps a single chain going: a second setAnimates(true) finds the
  // pending timer and adds none.
  if (!animates_ || frames_.size() < 2 || isAnimating()) return;
  // The callback may not assume the view still exists; self turns null once it is destroyed.
  QPointer<ImageView> self(this);
  timer_ = foundation::Timer::schedule(
      foundation::Queue::main(), frames_[current_].delay, false,
      [self](foundation::Timer&) {
        if (!self) return;
        // Three frames run 0, 1, 2, 0 and so on, until stop() ends the chain.
        self->current_ = (self->current_ + 1) % self->frames_.size();
        self->advances_++;
        // Dropped before scheduleNext(), which would return early if it still found this timer
        // valid.
        self->timer_.reset();
        self->update();
        self->scheduleNext();
      },
      "picture");
}

void ImageView::stop() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void ImageView::paintEvent(QPaintEvent*) {
  if (frames_.empty() && !paintsLayer()) return;
  QPainter painter(this);
  paintLayer(painter);
  if (frames_.empty()) return;
  const QImage& image = frames_[current_].image;
  // Any scaling not handled below stretches the picture over the whole widget.
  QRectF target(rect());
  if (scaling_ == ImageScaling::kNone) {
    target = QRectF(QPointF(0, 0), QSizeF(image.size()));
    target.moveCenter(QRectF(rect()).center());
  } else if (scaling_ == ImageScaling::kProportionally) {
    // A 200 by 100 picture in a 100 by 100 view becomes 100 by 50, with 25 free above and below.
    QSizeF s = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    target = QRectF(QPointF(0, 0), s);
    target.moveCenter(QRectF(rect()).center());
  }
  const double radius = layerStyle().cornerRadius;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  if (radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(clip);
  }
  painter.drawImage(target, image);
}

}  // namespace uikit
