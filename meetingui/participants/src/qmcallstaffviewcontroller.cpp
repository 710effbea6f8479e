#include "qmparticipants/qmcallstaffviewcontroller.h"

#include <QVariant>

#include "qmconference/qmfeedclient.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/controls.h"
#include "uikit/popover.h"
#include "uikit/view.h"

#include "qmparticipants_internal.h"

namespace {

using qmparticipants::hex;
using qmparticipants::kFont;
using uikit::Color;

void styleChoiceLabel(uikit::Label* label, Color color, double size) {
  label->setTextColor(color);
  label->setFont(QMFontUtils::fontWithName(kFont, size));
  label->setTextAlignment(uikit::TextAlignment::kLeft);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
}
}  // namespace

QMCallStaffViewController::QMCallStaffViewController(const std::string& nibName,
                                                     std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {
  currentPopover()->setDidCloseHandler(lifetime_.guard([this] { popoverDidClose(); }));
}

void QMCallStaffViewController::callExtensionButtonPressed() {
  if (!client_) return;
  client_->makeConferenceCall();
  currentPopover()->close();
}

void QMCallStaffViewController::callCellPhoneButtonPressed() {
  if (!client_) return;
  client_->makeConferenceCellCall();
  currentPopover()->close();
}

void QMCallStaffViewController::popoverDidClose() {
  if (!detailButton_) return;
  detailButton_->setImage(QMParticipantsImage("conf_list_menu_normal"));
  detailButton_->setProperty("imageName", "conf_list_menu_normal");
  detailButton_->setIsMouseDown(false);
}

void QMCallStaffViewController::loadView() { setView(new uikit::View); }

void QMCallStaffViewController::viewDidLoad() {
  uikit::View* root = view();
  root->resize(220, 121);
  const auto choice = [this, root](int y, void (QMCallStaffViewController::*action)()) {
    auto* area = new QMRoundView(root);
    area->setGeometry(0, y, 220, 60);
    area->setBackgroundColor(Color::white(), hex("#1F3858", 0.04), 0);
    auto* button = new NXFancyButton(area);
    button->setGeometry(0, 0, 220, 60);
    QObject::connect(button, &QAbstractButton::clicked, button, [this, action] { (this->*action)(); });
    return area;
  };
  callExtensionView_ = choice(0, &QMCallStaffViewController::callExtensionButtonPressed);
  callCellPhoneView_ = choice(61, &QMCallStaffViewController::callCellPhoneButtonPressed);
  callStaffLine_ = new QMRoundBox(root);
  callStaffLine_->setGeometry(0, 60, 220, 1);
  callExtensionLabel_ = new uikit::Label(QMParticipantsText("CALL_STAFF_EXTENSION_TITLE"), callExtensionView_);
  callExtensionLabel_->setGeometry(16, 8, 190, 22);
  callExtensionDesc_ = new uikit::Label(QMParticipantsText("CALL_STAFF_EXTENSION_DESC"), callExtensionView_);
  callExtensionDesc_->setGeometry(16, 30, 190, 22);
  callExtensionDescEn_ = new uikit::Label(std::string(), callExtensionView_);
  callExtensionDescEn_->setGeometry(16, 28, 190, 30);
  callCellPhoneLabel_ = new uikit::Label(QMParticipantsText("CALL_STAFF_CELLPHONE_TITLE"), callCellPhoneView_);
  callCellPhoneLabel_->setGeometry(16, 8, 190, 22);
  callCellPhoneDesc_ = new uikit::Label(QMParticipantsText("CALL_STAFF_CELLPHONE_DESC"), callCellPhoneView_);
  callCellPhoneDesc_->setGeometry(16, 30, 190, 22);
  // The buttons lie over the texts.
  for (QWidget* area : {static_cast<QWidget*>(callExtensionView_), static_cast<QWidget*>(callCellPhoneView_)}) {
    for (QObject* child : area->children()) {
      if (auto* button = qobject_cast<QAbstractButton*>(child)) button->raise();
    }
  }
  setupView();
}

void QMCallStaffViewController::setupView() {
  styleChoiceLabel(callExtensionLabel_, Color::gray(0, 0.8), 14);
  styleChoiceLabel(callCellPhoneLabel_, Color::gray(0, 0.8), 14);
  styleChoiceLabel(callExtensionDesc_, hex("#1F3858", 0.6), 12);
  styleChoiceLabel(callCellPhoneDesc_, hex("#1F3858", 0.6), 12);
  styleChoiceLabel(callExtensionDescEn_, hex("#1F3858", 0.6), 12);
  // No-break spaces keep each line whole.
  callExtensionDescEn_->setStringValue(
      "If\u00A0vornik\u00A0missed,\u00A0transfer\u00A0\nto\u00A0call\u00A0mobile");
  callExtensionDescEn_->setLineSpacing(1);
  callExtensionDescEn_->setWraps(true);
  const bool english = QMViewsIsEnglish();
  callExtensionDescEn_->setHidden(!english);
  callExtensionDesc_->setHidden(english);
  callStaffLine_->setLineColor(hex("#1F3858", 0.1), 1, std::nullopt, 0);
}
