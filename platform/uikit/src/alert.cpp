/*
 * Shows a message with a row of buttons as a sheet on a window and reports the index of the
 * pressed button. beginSheet builds the dialog and puts the alert in a shared list, which owns it
 * while it is up, so a caller may drop its own pointer. A click goes through pressButton, which
 * takes the alert down with end before it calls the completion. endAlertsOn takes the same way out
 * for a closing window, but without an answer.
 */
#include "uikit/alert.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/log.h"
#include "kit_internal.h"
#include "qt_convert.h"
#include "uikit/main_thread.h"
#include "uikit/window.h"

namespace uikit {
namespace {

// In the order shown, newest last. The list is allocated once and never destroyed, so it stays
// usable during static destruction at exit.
std::vector<std::shared_ptr<Alert>>& shown() {
  static auto* list = new std::vector<std::shared_ptr<Alert>>();
  return *list;
}

// Escape and the window manager's close do not end an alert: a button must.
class AlertDialog : public QDialog {
 public:
  explicit AlertDialog(QWidget* parent)
      : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}
  void reject() override {}
};

}  // namespace

std::shared_ptr<Alert> Alert::make() { return std::shared_ptr<Alert>(new Alert()); }

Alert::~Alert() {
  if (QDialog* d = dialog_) d->deleteLater();
}

// The returned index is the one pressButton takes and the completion receives: 0 for the first
// button, 1 for the second.
int Alert::addButton(const std::string& title) {
  buttons_.push_back(title);
  return static_cast<int>(buttons_.size()) - 1;
}

bool Alert::isShown() const { return dialog_ != nullptr; }

QDialog* Alert::dialog() const { return dialog_; }

bool Alert::beginSheet(Window* window, Completion completion) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (window == nullptr || !window->isVisible()) {
    foundation::logf(foundation::LogLevel::kWarning,
                     "uikit: alert \"%s\" not shown: its window is closed or missing",
                     message_.c_str());
    return false;
  }
  if (isShown()) {
    foundation::logf(foundation::LogLevel::kWarning, "uikit: alert \"%s\" is already shown",
                     message_.c_str());
    return false;
  }
  // Done after the refusals above, so a refused call adds no button.
  if (buttons_.empty()) addButton("OK");
  completion_ = std::move(completion);
  window_ = window;

  auto* dialog = new AlertDialog(window);
  dialog->setObjectName("uikitAlert");
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(10);
  auto* message = new QLabel(toQString(message_), dialog);
  QFont bold = message->font();
  bold.setBold(true);
  message->setFont(bold);
  message->setWordWrap(true);
  column->addWidget(message);
  if (!informative_.empty()) {
    auto* info = new QLabel(toQString(informative_), dialog);
    info->setWordWrap(true);
    column->addWidget(info);
  }
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  // Laid out right to left: the first button stands rightmost.
  std::weak_ptr<Alert> weak = shared_from_this();
  for (int i = static_cast<int>(buttons_.size()) - 1; i >= 0; i--) {
    auto* button = new QPushButton(toQString(buttons_[static_cast<size_t>(i)]), dialog);
    button->setObjectName(QString("uikitAlertButton%1").arg(i));
    // Return presses the first button wherever the focus is, never another.
    button->setAutoDefault(false);
    if (i == 0) button->setDefault(true);
    // Holds the alert weakly: the connection lives as long as the dialog and must not prolong the
    // alert's life.
    QObject::connect(button, &QPushButton::clicked, dialog, [weak, i] {
      if (auto self = weak.lock()) self->pressButton(i);
    });
    row->addWidget(button);
  }
  column->addLayout(row);
  dialog->setMinimumWidth(320);
  dialog->adjustSize();
  // Needs the size settled by adjustSize. A window at (100,100) of 800x600 has its centre at
  // (499,399), so a 320x160 dialog goes to (339,319).
  dialog->move(window->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
  dialog_ = dialog;
  shown().push_back(shared_from_this());
  showSheet(window, dialog);
  return true;
}

void Alert::end() {
  auto& list = shown();
  // The list may hold the last reference; without this one the erase could destroy the alert
  // before its fields are cleared.
  std::shared_ptr<Alert> keep = shared_from_this();
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  if (QDialog* d = dialog_) endSheet(d);
  dialog_ = nullptr;
  window_ = nullptr;
}

bool Alert::pressButton(int index) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (!isShown() || index < 0 || index >= static_cast<int>(buttons_.size())) return false;
  std::shared_ptr<Alert> keep = shared_from_this();
  // Taken out before end and called after it, so the completion finds the alert no longer shown
  // and may begin it again with a new completion.
  Completion done = std::move(completion_);
  completion_ = nullptr;
  end();
  if (done) done(index);
  return true;
}

std::vector<std::shared_ptr<Alert>> Alert::shownAlerts() { return shown(); }

std::shared_ptr<Alert> Alert::frontAlert() {
  return shown().empty() ? nullptr : shown().back();
}

void Alert::endAlertsOn(Window* window) {
  // A copy, because end erases from the shared list during the loop.
  const std::vector<std::shared_ptr<Alert>> all = shown();
  for (const std::shared_ptr<Alert>& a : all) {
    if (a->window_ != window) continue;
    foundation::logf(foundation::LogLevel::kInfo,
                     "uikit: alert \"%s\" ended unanswered: its window closed",
                     a->message_.c_str());
    a->completion_ = nullptr;
    a->end();
  }
}

}  // namespace uikit
