/*
 * Places the shared video, its black bars and the overlays above them, and reports user activity
 * to the owner. Resizes, renderer callbacks and screen-mode or side-view notifications all lead to
 * updateLayout, which recomputes each frame from the current sizes. Frames are worked out with y
 * growing upwards from the bottom edge and converted when assigned. Mouse moves and key presses go
 * through viewHandle, which calls the enter handler and restarts a one-shot timer that later calls
 * the exit handler.
 */
#include "qmmultiprojector/qmmultiprojectorview.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <cmath>

#include "foundation/notification.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"

namespace {

using uikit::Rect;

// Drops the fraction towards zero, so 62.5 becomes 62 and -2.5 becomes -2.
int cut(double v) { return static_cast<int>(std::trunc(v)); }

QMView* blackView(QWidget* parent) {
  auto* v = new QMView(parent);
  v->setBackgroundColor(uikit::Color::black());
  return v;
}

}  // namespace

QMMultiProjectorView::QMMultiProjectorView(QWidget* parent) : QMView(parent) {
  setMouseTracking(true);
  auto* renderer = new qmrtc::QMRTCMediaVideoRenderView(this);
  QPointer<qmrtc::QMRTCMediaVideoRenderView> kept(renderer);
  // The renderer has both a Qt parent and shared owners. If the parent deletes it first, the
  // QPointer turns null and the deleter does nothing, which avoids a double delete.
  rendererView_ = std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView>(
      renderer, [kept](qmrtc::QMRTCMediaVideoRenderView*) { delete kept.data(); });
  const QMLifetimeHandle life = lifetime_;
  rendererView_->setLayoutPolicy(life.guard([this](uikit::Size, int) { updateLayout(); }));
  memberView_ = new QMView(this);
  memberView_->hide();
  topBlackView_ = blackView(this);
  bottomBlackView_ = blackView(this);
  hubView_ = new QMView(this);
  hubView_->hide();
  toastView_ = new QWidget(this);
  toastView_->hide();
  noPersonShareImageView_ = new uikit::ImageView(this);
  noPersonShareImageView_->setImage(QMViewsImage("conf_tool_multi_projector_no_share"));
  noPersonShareImageView_->hide();
  noPersonShareLabel_ = new uikit::Label(QMBundleText("MULTIPROJECTOR_NO_PRESON_SHARE"), this);
  noPersonShareLabel_->setFont(QMFontUtils::fontWithName("PingFangSC-Regular", 14));
  noPersonShareLabel_->setTextColor(QMColorUtils::colorWithHex("#1F3858", 0.6));
  noPersonShareLabel_->setAlignment(Qt::AlignCenter);
  noPersonShareLabel_->hide();
  setBackgroundColor(QMColorUtils::colorWithHex("#0079F2", 0.1));

  qmnotify::observeEach<qmnotify::ViewDidEnterScreenMode, qmnotify::HubAndRightViewsShow,
                        qmnotify::HubAndRightViewsHidden>(this,
                                                          life.guard([this] { updateLayout(); }));
  // Every key press of the application counts as activity; it goes on.
  keyMonitor_ = std::make_unique<uikit::KeyDownMonitor>([this](const QKeyEvent&) {
    viewHandle();
    return true;
  });
  // Comes last because the layout dereferences every child view created above.
  updateLayout();
}

QMMultiProjectorView::~QMMultiProjectorView() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  stopRightHiddenTimer();
}

bool QMMultiProjectorView::isFullScreenMode() const {
  // A supplied fullScreen_ callback takes precedence over the state of the real window.
  if (fullScreen_) return fullScreen_();
  const QWidget* top = window();
  return top != nullptr && top->isFullScreen();
}

void QMMultiProjectorView::setRendererHidden(bool hidden) {
  // The wish is stored, not applied directly, because updateLayout also hides the renderer when
  // there is no frame for the video.
  rendererHidden_ = hidden;
  updateLayout();
}

bool QMMultiProjectorView::isRendererShown() const { return !rendererView_->isHidden(); }

std::optional<uikit::Rect> QMMultiProjectorView::layoutVideoRenderView(uikit::Size videoSize) {
  const QMVideoRendererFrame got = QMVideoRendererFrameFor(videoSize.width, videoSize.height, width(), height());
  // updateLayout reads this flag when choosing the bars, so this method has to run before that
  // choice.
  isVideo16With9_ = got.isVideo16With9;
  return got.frame;
}

void QMMultiProjectorView::updateLayout() {
  const int W = width();
  const int H = height();
  const uikit::Size video = rendererView_->videoSize();
  const std::optional<Rect> frame = layoutVideoRenderView(video);
  // For a 1600 by 1000 view the 16:9 height is 900, and the centred band starts 50 above the
  // bottom.
  const int h169 = cut(W * 9.0 / 16.0);
  const Rect band{0, cut((H - h169) * 0.5), W, h169};
  // Without a video frame the band stands in, so the overlays still have a place while the
  // renderer is hidden.
  const Rect renderer = frame.value_or(band);
  rendererView_->setFrame(uikit::rectFromBottomLeft(renderer, H));
  // Set before the branches below, which read isHidden to choose the bars and the member column.
  rendererView_->setHidden(rendererHidden_ || !frame);
  const bool full = isFullScreenMode();

  Rect top, bottom;
  int T = 0;
  int hubWidth = W;
  if (!rendererView_->isHidden() && !isVideo16With9_ && full && video.height > 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect();
    const int SW = s.width();
    const double r = double(video.width) / video.height;
    // The height test comes first to avoid dividing by zero when there is no screen. A video no
    // wider in shape than the screen gets no bars above or below.
    if (s.height() <= 0 || r <= double(s.width()) / s.height()) {
      T = renderer.height;
    } else {
      // On a 1920 by 1080 screen, with a view of the same height, a 2000 by 1000 video has ratio
      // 2. It is 960 high with bars of 60, the top bar starts at 1020, and T is 1020.
      const int vh = cut(SW / r);
      const int bar = cut((H - vh) * 0.5);
      bottom = Rect{0, 0, SW, bar};
      top = Rect{0, bar + vh, SW, bar};
      T = bar + vh;
    }
    hubWidth = SW;
  } else {
    const int bar = cut((H - h169) * 0.5);
    bottom = Rect{0, 0, W, bar};
    top = Rect{0, bar + h169, W, bar};
    T = renderer.height + bar;
  }
  topBlackView_->setFrame(uikit::rectFromBottomLeft(top, H));
  bottomBlackView_->setFrame(uikit::rectFromBottomLeft(bottom, H));
  const Rect member = full && rendererView_->isHidden() ? Rect{W - 240, band.y, 240, h169}
                                                        : Rect{W - 240, renderer.y, 240, renderer.height};
  memberView_->setFrame(uikit::rectFromBottomLeft(member, H));
  hubView_->setFrame(uikit::rectFromBottomLeft(Rect{0, 0, hubWidth, 82}, H));
  // T is measured from the bottom, so H - T is the Qt y of the toast's top edge. With H 1080 and T
  // 1020 the toast starts 60 below the top.
  toastView_->setGeometry(0, H - T, W, 40);
  const Rect picture{cut((W - 163) * 0.5), cut((H - 95) * 0.5), 163, 95};
  noPersonShareImageView_->setFrame(uikit::rectFromBottomLeft(picture, H));
  // The label is 24 high and leaves a gap of 8 under the picture.
  noPersonShareLabel_->setFrame(
      uikit::rectFromBottomLeft(Rect{cut((W - 400) * 0.5), picture.y - 24 - 8, 400, 24}, H));
  // The overlays stay above the picture and its bars.
  memberView_->raise();
  hubView_->raise();
  toastView_->raise();
  noPersonShareImageView_->raise();
  noPersonShareLabel_->raise();
}

void QMMultiProjectorView::viewHandle() {
  if (mouseEnterHandler_) mouseEnterHandler_();
  stopRightHiddenTimer();
  startRightHiddenTimer();
}

void QMMultiProjectorView::startRightHiddenTimer() {
  stopRightHiddenTimer();
  const QMLifetimeHandle life = lifetime_;
  timer_ = std::make_unique<QMTimer>(kQMProjectionViewHideDelay, false, [this, life] {
    // The handle is copied into the block so that this check can be made before any member is
    // touched.
    if (!life.alive()) return;
    ++hideTimerFires_;
    if (mouseExitHandler_) mouseExitHandler_();
  });
  timer_->startTimer();
}

void QMMultiProjectorView::stopRightHiddenTimer() {
  if (!timer_) return;
  timer_->stopTimer();
  timer_.reset();
}

void QMMultiProjectorView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  updateLayout();
}

// Moves arrive without a pressed button because the constructor turns on mouse tracking.
void QMMultiProjectorView::mouseMoveEvent(QMouseEvent*) { viewHandle(); }

void QMMultiProjectorView::enterEvent(QEnterEvent*) {
  // Entering alone does not start the hide countdown; the next move or key press does.
  if (mouseEnterHandler_) mouseEnterHandler_();
}

void QMMultiProjectorView::leaveEvent(QEvent*) {
  // A running countdown is not cancelled here, so the exit handler can be called again when it
  // fires.
  if (mouseExitHandler_) mouseExitHandler_();
}

// Clicks on the picture go no further.
void QMMultiProjectorView::mousePressEvent(QMouseEvent* event) { event->accept(); }
