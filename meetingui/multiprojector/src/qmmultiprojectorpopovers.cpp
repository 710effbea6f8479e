#include "qmmultiprojector/qmmultiprojectorpopovers.h"

#include <QFont>
#include <utility>

#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmview.h"
#include "uikit/text_field.h"

namespace {

// Runs block on the main thread while alive lives.
void onMainWhile(const std::shared_ptr<int>& alive, std::function<void()> block) {
  std::weak_ptr<int> weak = alive;
  QMPerformBlockOnMainThread([weak, block = std::move(block)] {
    if (weak.lock()) block();
  });
}

void closePopover(QMPopoverContentViewController& controller) {
  if (controller.currentPopover()) controller.currentPopover()->close();
}

}  // namespace

QMMultiProjectorDialogViewController::QMMultiProjectorDialogViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

void QMMultiProjectorDialogViewController::showDialogWithTitle(
    const std::optional<std::string>& title, const std::optional<std::string>& desc,
    const std::optional<std::string>& firstTitle, const std::optional<std::string>& secondTitle,
    Handler first, Handler second) {
  onMainWhile(alive_, [=] {
    title_ = title.value_or("");
    desc_ = desc.value_or("");
    first_ = firstTitle.value_or("");
    second_ = secondTitle.value_or("");
    firstHandler_ = first;
    secondHandler_ = second;
  });
}

void QMMultiProjectorDialogViewController::firstButtonPressed() {
  if (firstHandler_) firstHandler_();
  closePopover(*this);
}

void QMMultiProjectorDialogViewController::secondButtonPressed() {
  if (secondHandler_) secondHandler_();
  closePopover(*this);
}

QMMultiProjectorRobRoomViewController::QMMultiProjectorRobRoomViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

void QMMultiProjectorRobRoomViewController::showTipsWithTitle(
    const std::string& title, const std::string& desc, const std::optional<std::string>& firstTitle,
    const std::optional<std::string>& secondTitle, Handler first) {
  onMainWhile(alive_, [=] {
    title_ = title;
    desc_ = desc;
    first_ = firstTitle.value_or("");
    second_ = secondTitle.value_or("");
    firstHandler_ = first;
  });
}

void QMMultiProjectorRobRoomViewController::firstButtonPressed() {
  if (firstHandler_) firstHandler_();
  closePopover(*this);
}

void QMMultiProjectorRobRoomViewController::secondButtonPressed() { closePopover(*this); }

QMMultiProjectorCallDescViewController::QMMultiProjectorCallDescViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

void QMMultiProjectorCallDescViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(QMColorUtils::colorWithHex("#FFFFFF", 1.0));
  root->resize(260, 80);
  descTextField_ = new uikit::TextField(root);
  descTextField_->setBordered(false);
  descTextField_->setEditable(false);
  descTextField_->setTextColor(QMColorUtils::colorWithHex("#1F3858", 0.8));
  QFont font("PingFangSC-Regular");
  font.setPixelSize(12);
  descTextField_->setFont(font);
  descTextField_->setStringValue(QMBundleText("MULTIPROJECTOR_CALL_TIPS"));
  descTextField_->setGeometry(12, 12, 236, 56);
  setView(root);
}

std::string QMMultiProjectorCallDescViewController::descText() const {
  return descTextField_ ? descTextField_->text().toStdString() : "";
}
