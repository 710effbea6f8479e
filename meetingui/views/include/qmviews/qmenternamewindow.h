// The window that asks a user without a stored name for the name the
// meeting shows: a white card with a title, a text field and the confirm
// and cancel buttons. The window manager creates it once and shows it.
//
// REQUIRES: the main thread for everything.
#ifndef QMVIEWS_QMENTERNAMEWINDOW_H
#define QMVIEWS_QMENTERNAMEWINDOW_H

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/text_field.h"
#include "uikit/window.h"

class QMEnterNameWindowController : public uikit::WindowController {
 public:
  static constexpr int kWidth = 330;
  static constexpr int kHeight = 170;
  // Longer names are cut to this many UTF-16 units as they are typed.
  static constexpr size_t kMaxNameLength = 64;
  // The name when confirmed, nothing when cancelled or closed.
  using Answer = std::function<void(const std::optional<std::string>& name)>;

  QMEnterNameWindowController();
  ~QMEnterNameWindowController() override;

  // The answer of the window as it is now shown; replaced by each show.
  void setAnswerHandler(Answer answer) { answer_ = std::move(answer); }
  // The trimmed text of the field; an empty one is not taken.
  void confirmButtonPressed();
  void cancelButtonPressed();

  QMRoundView* cardView() const { return card_; }
  uikit::Label* title() const { return title_; }
  uikit::TextField* nameField() const { return nameField_; }
  QMRoundButton* confirmButton() const { return confirmButton_; }
  QMRoundButton* cancelButton() const { return cancelButton_; }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  // Closes the window and answers once.
  void finish(const std::optional<std::string>& name);
  void refreshConfirm();

  Answer answer_;
  QMRoundView* card_ = nullptr;
  uikit::Label* title_ = nullptr;
  uikit::TextField* nameField_ = nullptr;
  QMRoundButton* confirmButton_ = nullptr;
  QMRoundButton* cancelButton_ = nullptr;
};

#endif  // QMVIEWS_QMENTERNAMEWINDOW_H
