#include "qmparticipants/qmallactionview.h"

#include <QCursor>

#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"

#include "qmparticipants_internal.h"

namespace {

using qmparticipants::hex;
using qmparticipants::kFont;
using qmparticipants::rgb;
using qmparticipants::styleLabel;
using uikit::Color;
}  // namespace

QMAllActionView::QMAllActionView(QWidget* parent)
    : QMView(parent),
      actionButton_(new NXFancyButton(this)),
      imageView_(new QMNamedImageView(this)),
      actionLabel_(new uikit::Label(std::string(), this)) {
  resize(300, 44);
  imageView_->lower();
  actionLabel_->lower();
  actionButton_->raise();
  awakeFromNib();
  createTrackingArea();
}

void QMAllActionView::awakeFromNib() {
  setLabelColor(Color::rgb255(23, 147, 230));
  actionLabel_->setFont(QMFontUtils::fontWithName(kFont, 14));
  actionLabel_->setTextAlignment(QMViewsIsEnglish() ? uikit::TextAlignment::kRight
                                                    : uikit::TextAlignment::kLeft);
  isActionEnabled_ = true;
}

void QMAllActionView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  const int h = height();
  imageView_->setGeometry(16, (h - 24) / 2, 24, 24);
  actionLabel_->setGeometry(48, (h - 20) / 2, width() - 64, 20);
  actionButton_->setGeometry(0, 0, width(), h);
  updateTrackingAreas();
}

void QMAllActionView::setLabelColor(Color color) {
  labelColor_ = color;
  actionLabel_->setTextColor(color);
}

void QMAllActionView::createTrackingArea() {
  delete area_;
  area_ = new uikit::TrackingArea(this, false);
  area_->setEnteredHandler([this] { mouseEntered(); });
  area_->setExitedHandler([this] { mouseExited(); });
}

void QMAllActionView::updateTrackingAreas() {
  createTrackingArea();
  // The look for a pointer that did not move while the bar did.
  if (rect().contains(mapFromGlobal(QCursor::pos())))
    mouseEntered();
  else
    mouseExited();
}

void QMAllActionView::unavailableLook() {
  setBackgroundColor(hex("#333333"));
  setLabelColor(Color::gray(1, 0.4));
}

void QMAllActionView::mouseEntered() {
  if (!isActionEnabled_) return unavailableLook();
  setLabelColor(Color::gray(1, 1.0));
  actionLabel_->setFont(QMFontUtils::fontWithName(kFont, 14));
  setBackgroundColor(hex("#333333"));
  if (isMute_) imageView_->setImageNamed("conf_member_mute_all_normal");
}

void QMAllActionView::mouseExited() {
  if (!isActionEnabled_) return unavailableLook();
  setLabelColor(Color::gray(1, 1.0));
  setBackgroundColor(hex("#3D3D3D"));
  actionLabel_->setFont(QMFontUtils::fontWithName(kFont, 14));
  if (isMute_) imageView_->setImageNamed("conf_member_mute_all_normal");
}

void QMAllActionView::pressed() {
  if (!isActionEnabled_) return unavailableLook();
  setLabelColor(Color::gray(1, 0.8));
  imageView_->setImageNamed(isMute_ ? "conf_member_mute_all_pressed" : "conf_member_call_all_pressed");
}
