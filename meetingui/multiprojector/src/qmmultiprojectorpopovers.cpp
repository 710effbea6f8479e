/*
 * Provides three popover contents: two that share a card with a title, a description and up to two
 * buttons, and one that shows a fixed text. The show methods store texts and handlers, make sure
 * the view is loaded, and then fill the card, which measures the texts and sizes itself to them.
 * Loading also fills the card from the stored texts, so the view matches them whichever comes
 * first. A button press runs its handler, if there is one, and then closes the popover.
 */
#include "qmmultiprojector/qmmultiprojectorpopovers.h"

#include <QFont>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/text_field.h"

namespace {

// The controller may have no popover at the moment, and then there is nothing to close.
void closePopover(QMPopoverContentViewController& controller) {
  if (controller.currentPopover()) controller.currentPopover()->close();
}

QFont font(const char* name, int size) {
  QFont f(name);
  // Sizes are in pixels, to match the pixel geometry used in layout().
  f.setPixelSize(size);
  return f;
}

constexpr int kMargin = 20;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 12;

}  // namespace

// Creates the card's widgets under root, which owns them through Qt's parent links. It has to run
// before fill(), which uses the labels and buttons without checking them.
void QMMultiProjectorTwoButtonCard::build(QWidget* root) {
  root_ = root;
  title = new uikit::Label("", root);
  title->setObjectName("title");
  title->setWordWrap(true);
  title->setFont(font("PingFangSC-Medium", 16));
  title->setTextColor(QMColorUtils::colorWithHex("#000000", 1.0));
  desc = new uikit::Label("", root);
  desc->setObjectName("desc");
  desc->setWordWrap(true);
  desc->setFont(font("PingFangSC-Regular", 12));
  desc->setTextColor(QMColorUtils::colorWithHex("#000000", 0.6));
  desc->setLineSpacing(4);
  // The pointers are taken by reference so that the lambda sets the card's own members. Each
  // button sits inside its round view and moves with it.
  auto button = [root](QMRoundView*& round, NXFancyButton*& label, const char* name) {
    round = new QMRoundView(root);
    label = new NXFancyButton(round);
    label->setObjectName(name);
  };
  button(firstButtonRoundView, firstButtonLabel, "firstButton");
  button(secondButtonRoundView, secondButtonLabel, "secondButton");
  firstButtonRoundView->setBackgroundColor(QMColorUtils::colorWithHex("#0079F2", 1.0),
                                           QMColorUtils::colorWithHex("#1A86F3", 1.0), 15);
  secondButtonRoundView->setBackgroundColor(QMColorUtils::colorWithHex("#1F3858", 0.1),
                                            QMColorUtils::colorWithHex("#1F3858", 0.1), 15);
  layout();
}

// Sets the four texts and lays the card out again, since its heights and button widths follow from
// them. An empty second title hides the second button.
void QMMultiProjectorTwoButtonCard::fill(const std::string& titleText, const std::string& descText,
                                        const std::string& first, const std::string& second) {
  title->setStringValue(titleText);
  desc->setStringValue(descText);
  firstButtonLabel->setFancyTitleWithText(first, QMColorUtils::colorWithHex("#FFFFFF", 1.0),
                                          font("PingFangSC-Regular", 14), uikit::TextAlignment::kCenter);
  secondButtonLabel->setFancyTitleWithText(second, QMColorUtils::colorWithHex("#1F3858", 0.8),
                                           font("PingFangSC-Regular", 14), uikit::TextAlignment::kCenter);
  layout();
}

// Places everything from the top down and gives root the resulting height. With a one-line title
// of 22 and a one-line description of 16, the description starts at 48, the buttons at 82, and the
// card is 130 high. Without a description the buttons start at 56 and the card is 104 high.
void QMMultiProjectorTwoButtonCard::layout() {
  if (root_ == nullptr) return;
  const int inner = kWidth - 2 * kMargin;
  int y = 18;
  const int titleHeight = std::max(22, title->heightForWidth(inner));
  title->setGeometry(kMargin, y, inner, titleHeight);
  y += titleHeight + 8;
  // An empty description takes no height, and the gap after it shrinks from 18 to 8.
  const int descHeight = desc->text().isEmpty() ? 0 : std::max(16, desc->heightForWidth(inner));
  desc->setGeometry(kMargin, y, inner, descHeight);
  y += descHeight + (descHeight > 0 ? 18 : 8);
  // Each button as wide as its title, within half the card.
  const int most = (inner - kButtonGap) / 2;
  // A title 40 wide gives 72, raised to 88; one 100 wide gives 132 if half the card allows it.
  // std::clamp needs its lower bound not to exceed the upper one, so kWidth must be at least 228:
  // 228 - 40 = 188, and (188 - 12) / 2 = 88.
  auto widthOf = [most](NXFancyButton* b) { return std::clamp(b->titleWidth() + 32, 88, most); };
  const int firstWidth = widthOf(firstButtonLabel);
  const int secondWidth = widthOf(secondButtonLabel);
  const bool hasSecond = !secondButtonLabel->titleText().empty();
  // Buttons are aligned to the right with the first one outermost, so hiding the second leaves the
  // first where it is.
  firstButtonRoundView->setGeometry(kWidth - kMargin - firstWidth, y, firstWidth, kButtonHeight);
  secondButtonRoundView->setGeometry(kWidth - kMargin - firstWidth - kButtonGap - secondWidth, y,
                                     secondWidth, kButtonHeight);
  secondButtonRoundView->setHidden(!hasSecond);
  firstButtonLabel->setGeometry(0, 0, firstWidth, kButtonHeight);
  secondButtonLabel->setGeometry(0, 0, secondWidth, kButtonHeight);
  root_->resize(kWidth, y + kButtonHeight + 18);
}

QMMultiProjectorDialogViewController::QMMultiProjectorDialogViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

void QMMultiProjectorDialogViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(QMColorUtils::colorWithHex("#FFFFFF", 1.0));
  setView(root);
  card_.build(root);
  // root is the context object, so the connections end with the view.
  QObject::connect(card_.firstButtonLabel, &QPushButton::clicked, root, [this] { firstButtonPressed(); });
  QObject::connect(card_.secondButtonLabel, &QPushButton::clicked, root, [this] { secondButtonPressed(); });
  card_.fill(title_, desc_, first_, second_);
}

void QMMultiProjectorDialogViewController::showDialogWithTitle(
    const std::optional<std::string>& title, const std::optional<std::string>& desc,
    const std::optional<std::string>& firstTitle, const std::optional<std::string>& secondTitle,
    Handler first, Handler second) {
  // The lambda copies its arguments, so it doesn't depend on the caller's references when it runs.
  // Missing texts become empty ones.
  QMOnMain(lifetime_, [=] {
    title_ = title.value_or("");
    desc_ = desc.value_or("");
    first_ = firstTitle.value_or("");
    second_ = secondTitle.value_or("");
    firstHandler_ = first;
    secondHandler_ = second;
    // Called for its effect, not its result: the card's widgets are made in loadView(), and fill()
    // needs them.
    view();
    card_.fill(title_, desc_, first_, second_);
  });
}

// The handler runs while the popover is still up. With no handler the button simply closes it.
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

void QMMultiProjectorRobRoomViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(QMColorUtils::colorWithHex("#FFFFFF", 1.0));
  setView(root);
  card_.build(root);
  QObject::connect(card_.firstButtonLabel, &QPushButton::clicked, root, [this] { firstButtonPressed(); });
  QObject::connect(card_.secondButtonLabel, &QPushButton::clicked, root, [this] { secondButtonPressed(); });
  card_.fill(title_, desc_, first_, second_);
}

// Title and description are required here, and only the first button takes a handler. The second
// button just dismisses the popover.
void QMMultiProjectorRobRoomViewController::showTipsWithTitle(
    const std::string& title, const std::string& desc, const std::optional<std::string>& firstTitle,
    const std::optional<std::string>& secondTitle, Handler first) {
  QMOnMain(lifetime_, [=] {
    title_ = title;
    desc_ = desc;
    first_ = firstTitle.value_or("");
    second_ = secondTitle.value_or("");
    firstHandler_ = first;
    view();
    card_.fill(title_, desc_, first_, second_);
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
  // The text field below keeps a margin of 12 on all sides: 260 - 24 = 236 and 80 - 24 = 56.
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

// Gives an empty string while the field doesn't exist yet.
std::string QMMultiProjectorCallDescViewController::descText() const {
  return descTextField_ ? descTextField_->text().toStdString() : "";
}
