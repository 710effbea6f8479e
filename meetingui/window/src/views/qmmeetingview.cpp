#include "qmwindow/qmmeetingview.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPointer>

#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmviewutils.h"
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
  update();
}

void QMMeetingView::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.fillRect(event->rect(), backgroundColor_ ? CGColor(*backgroundColor_) : QColor(Qt::white));
  }
  uikit::View::paintEvent(event);
}

void QMMeetingView::createTrackingArea() {
  if (trackingArea() != nullptr) trackingArea()->refresh();
}

std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView> qmwindow::makeRenderView(QWidget* parent) {
  auto* view = new qmrtc::QMRTCMediaVideoRenderView(parent);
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
