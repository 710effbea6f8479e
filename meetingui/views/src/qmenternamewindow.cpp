/*
 * Runs a small borderless window that asks for a name and passes one result to the handler held in
 * answer_. The text is trimmed, and a blank one can't be confirmed. The Confirm button, the Return
 * key, the Cancel button and the closing of the window all lead to finish(), which takes the
 * handler out before using it, so one stored handler is answered at most once.
 */
#include "qmviews/qmenternamewindow.h"

#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

namespace {

using qmviews::hex;
using qmviews::kRegularFont;
using qmviews::placeFromBottomLeft;

std::string trimmed(const std::string& text) {
  return QString::fromStdString(text).trimmed().toStdString();
}

}  // namespace

QMEnterNameWindowController::QMEnterNameWindowController() = default;

QMEnterNameWindowController::~QMEnterNameWindowController() {
  // The will-close handler captures this, so it is taken off before the controller goes. Without a
  // loaded window it was never set.
  if (isWindowLoaded()) window()->setWillCloseHandler({});
}

std::unique_ptr<uikit::Window> QMEnterNameWindowController::loadWindow() {
  auto window = std::make_unique<uikit::Window>(uikit::Size{kWidth, kHeight});
  window->setBorderless(true);
  // Clear, so that nothing shows outside the rounded corners of the card that fills the window.
  window->setBackgroundColor(uikit::Color::clear());
  return window;
}

void QMEnterNameWindowController::windowDidLoad() {
  uikit::Window* win = window();
  card_ = new QMRoundView(win);
  card_->setGeometry(0, 0, kWidth, kHeight);
  card_->setBackgroundColor(hex("#FFFFFF", 1), hex("#FFFFFF", 1), 10);

  title_ = new uikit::Label(QMViewsText("ENTER_NAME_TITLE"), card_);
  title_->setFont(QMFontUtils::fontWithName(kRegularFont, 16));
  title_->setTextColor(hex("#000000", 0.8));
  title_->setTextInteractionFlags(Qt::NoTextInteraction);
  placeFromBottomLeft(title_, {24, 120, 282, 25});

  nameField_ = new uikit::TextField(card_);
  nameField_->setFont(QMFontUtils::fontWithName(kRegularFont, 13));
  nameField_->setPlaceholder(QMViewsText("ENTER_NAME_PLACEHOLDER"));
  nameField_->setMaxLength(static_cast<int>(kMaxNameLength));
  placeFromBottomLeft(nameField_, {24, 70, 282, 32});
  QObject::connect(nameField_, &QLineEdit::textChanged, card_, [this] { refreshConfirm(); });
  QObject::connect(nameField_, &QLineEdit::returnPressed, card_, [this] { confirmButtonPressed(); });

  const QFont font = QMFontUtils::fontWithName(kRegularFont, 12);
  confirmButton_ = new QMRoundButton(card_);
  confirmButton_->setBorderColor(hex("#177EE6", 1), hex("#177EE6", 1), hex("#FFFFFF", 1), font, 14,
                                 QMViewsText("CONFIRM"));
  placeFromBottomLeft(confirmButton_, {234, 20, 72, 28});
  cancelButton_ = new QMRoundButton(card_);
  cancelButton_->setBorderColor(hex("#1F3858", 0.3), hex("#FFFFFF", 1), hex("#1F3858", 0.6), font,
                                14, QMViewsText("CANCEL"));
  placeFromBottomLeft(cancelButton_, {149, 20, 72, 28});
  QObject::connect(confirmButton_, &QPushButton::clicked, card_, [this] { confirmButtonPressed(); });
  QObject::connect(cancelButton_, &QPushButton::clicked, card_, [this] { cancelButtonPressed(); });
  // No text has changed yet, so the first state is set by hand: an empty field starts with Confirm
  // disabled.
  refreshConfirm();

  // Closed some other way: the same as cancelling.
  win->setWillCloseHandler([this] { finish(std::nullopt); });
}

void QMEnterNameWindowController::refreshConfirm() {
  confirmButton_->setEnabled(!trimmed(nameField_->stringValue()).empty());
}

void QMEnterNameWindowController::confirmButtonPressed() {
  if (!isWindowLoaded()) return;
  const std::string name = trimmed(nameField_->stringValue());
  // Return in the field gets here even while the button is disabled, so the blank test is
  // repeated.
  if (name.empty()) return;
  finish(name);
}

void QMEnterNameWindowController::cancelButtonPressed() { finish(std::nullopt); }

void QMEnterNameWindowController::finish(const std::optional<std::string>& name) {
  if (!answer_) return;
  // The handler is taken out before close(), because closing may run the will-close handler, which
  // calls finish() again with no name. That inner call then stops at the test above, and the outer
  // one still delivers the real name.
  const Answer answer = std::move(answer_);
  answer_ = nullptr;
  window()->close();
  nameField_->setStringValue(std::string());
  answer(name);
}
