#include "qmwindow/qmmeetingview.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPointer>

#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmwindowviews_internal.h"
#include "uikit/tracking.h"

QMMeetingView::QMMeetingView(QWidget* parent, bool tracksMoves)
    : QMBaseView(parent, true, tracksMoves) {}

QMMeetingView::~QMMeetingView() {
  // A widget under the pointer gets a leave while QWidget tears it down,
  // when its overrides are gone already: the areas go first.
  for (uikit::TrackingArea* area : findChildren<uikit::TrackingArea*>()) delete area;
}

void QMMeetingView::setNeedsDisplay() {
  ++redraws_;
  layoutPending_ = true;
  update();
}

void QMMeetingView::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.fillRect(event->rect(), backgroundColor_ ? CGColor(*backgroundColor_) : QColor(Qt::white));
  }
  uikit::View::paintEvent(event);
  ++paints_;
  // Children that repaint over the view (a video frame, a picture, a text)
  // paint it too; only its own redraws move the subviews, or every change
  // of one would lay out all of them again.
  if (!layoutPending_) return;
  layoutPending_ = false;
  ++layouts_;
  layoutSubviews();
}

void QMMeetingView::showEvent(QShowEvent* event) {
  QMBaseView::showEvent(event);
  layoutPending_ = true;
}

void QMMeetingView::resizeEvent(QResizeEvent* event) {
  QMBaseView::resizeEvent(event);
  layoutSubviews();
}

void QMMeetingView::showNetScore(int64_t score) {
  if (networkStatusImageView == nullptr) return;
  const char* image = score >= 4   ? "conf_network_signal_good"
                      : score == 3 ? "conf_network_signal_normal"
                      : score == 2 ? "conf_network_signal_bad"
                                   : "conf_network_signal_terrible";
  networkStatusImageView->setImage(QMWindowImage(image));
  networkStatusImageView->setToolTip(
      QString::fromStdString(QMViewsText(score < 3 ? "NETWORK_BAD_TOOLTIP" : "NETWORK_GOOD_TOOLTIP")));
}

bool QMMeetingView::beautyShownFor(const QMFeedClient* feed) {
  if (feed == nullptr || !feed->isPublisher) return false;
  auto manager = feed->conferenceManager.lock();
  auto config = manager ? manager->meetingConfig() : nullptr;
  if (config == nullptr || !config->beautyEnabled()) return false;
  return QMClientConfigManager::sharedInstance().isStaff() || !config->isQenInternal();
}

void QMMeetingView::createTrackingArea() {
  if (trackingArea() != nullptr) trackingArea()->refresh();
}

std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView> qmwindow::makeRenderView(QWidget* parent) {
  auto* view = new qmrtc::QMRTCMediaVideoRenderView(parent);
  // Nothing renders into a new view: the binding steps attach a feed only
  // while the flag is clear.
  view->isVideoRenderer = false;
  QPointer<qmrtc::QMRTCMediaVideoRenderView> alive(view);
  return std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView>(
      view, [alive](qmrtc::QMRTCMediaVideoRenderView*) { delete alive.data(); });
}

void QMMeetingView::createRendererView() { rendererView_ = qmwindow::makeRenderView(this); }

uikit::Label* QMMeetingView::plainLabel(QWidget* parent, const std::string& font, double size,
                                        const uikit::Color& color, const std::string& text) {
  auto* label = new uikit::Label(text, parent);
  label->setFont(QMFontUtils::fontWithName(font, size));
  label->setTextColor(color);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setAutoFillBackground(false);
  return label;
}

void QMMeetingView::place(QWidget* child, const uikit::Rect& frame) {
  qmwindow::place(child, frame);
}
