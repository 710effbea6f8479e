/*
 * Shows a short text tip inside a popover. The message and type are stored first; when the view
 * loads, setupView copies the text to the label and updateSubviewLayout picks the size from the
 * type and interface language. A message must therefore be stored before the view loads, because
 * nothing here pushes a later one to the label.
 */
#include "qmmultiprojector/qmmultiprojectortips.h"

#include "qmmultiprojector/qmmultiprojectorgeometry.h"

#include <QFont>
#include <utility>

#include "qmsdk/qmparticipant.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmview.h"
#include "uikit/text_field.h"
#include "uikit/view.h"

QMMultiProjectorTipsViewController::QMMultiProjectorTipsViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

void QMMultiProjectorTipsViewController::showMultiProjectorTipsWithMessage(const std::string& message,
                                                                          int64_t type) {
  message_ = message;
  tipsType_ = type;
}

void QMMultiProjectorTipsViewController::loadView() {
  auto* root = new QMView();
  root_ = root;
  root->resize(viewSize_.width, viewSize_.height);
  tips_ = new uikit::TextField(root);
  tips_->setBordered(false);
  tips_->setEditable(false);
  tips_->setTextColor(QMColorUtils::colorWithHex("#000000", 1.0));
  QFont font("PingFangSC-Regular");
  font.setPixelSize(14);
  tips_->setFont(font);
  tips_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setView(root);
}

void QMMultiProjectorTipsViewController::viewDidLoad() {
  QMPopoverContentViewController::viewDidLoad();
  setupView();
}

void QMMultiProjectorTipsViewController::setupView() {
  // An empty message leaves the label, the recorded text and the current size as they were.
  if (!StringUtils::isNotEmpty(message_)) return;
  shownText_ = message_;
  if (tips_) tips_->setStringValue(message_);
  updateSubviewLayout();
}

void QMMultiProjectorTipsViewController::updateSubviewLayout() {
  const bool english = QMParticipant::isEnglishInterface();
  // A type outside the table keeps the view's frame.
  if (auto size = QMTipSizeFor(tipsType_, english)) viewSize_ = *size;
  // The text frame depends on viewSize_, so the size is settled first. Its y counts from the
  // bottom edge, and the same height is needed again to convert it for Qt.
  tipsFrame_ = QMTipTextFrame(viewSize_, english);
  if (root_) root_->resize(viewSize_.width, viewSize_.height);
  if (tips_) tips_->setFrame(uikit::rectFromBottomLeft(tipsFrame_, viewSize_.height));
}
