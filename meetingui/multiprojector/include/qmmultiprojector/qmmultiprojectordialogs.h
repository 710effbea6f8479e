// The bar's two fold-out dialogs and the room call panel, as what they show
// and what their buttons call: the two-button dialog (stop dialog, person
// call dialog) and the call-all panel (call the others, call all, close).
// Each show replaces every handler; a button without a handler does
// nothing, and neither hides itself: the bar decides visibility.
//
// REQUIRES: the main thread.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORDIALOGS_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORDIALOGS_H

#include <functional>
#include <optional>
#include <string>

#include "qmmultiprojector/qmmultiprojectorgeometry.h"
#include "uikit/geometry.h"

struct QMDialogButtonLook {
  uikit::Color background;
  uikit::Color title;
};

class QMMultiProjectorDialogView {
 public:
  using Handler = std::function<void()>;

  // Defaults for a missing colour.
  static const QMDialogButtonLook kFirstDefault;
  static const QMDialogButtonLook kSecondDefault;

  // Missing texts become "", missing colours the defaults.
  void showDialogWithTitle(const std::optional<std::string>& title,
                           const std::optional<std::string>& desc,
                           const std::optional<std::string>& firstButtonTitle,
                           const std::optional<uikit::Color>& firstButtonBackground,
                           const std::optional<uikit::Color>& firstButtonTitleColor,
                           const std::optional<std::string>& secondButtonTitle,
                           const std::optional<uikit::Color>& secondButtonBackground,
                           const std::optional<uikit::Color>& secondButtonTitleColor,
                           Handler firstButtonHandler, Handler secondButtonHandler,
                           Handler cancelButtonHandler);
  void firstButtonPressed() const { call(firstButtonHandler_); }
  void secondButtonPressed() const { call(secondButtonHandler_); }
  void closeButtonPressed() const { call(cancelHandler_); }

  // The children's frames for the view's bounds (bottom-left origin).
  QMDialogFrames frames(bool english) const { return QMDialogFramesFor(english, bounds); }

  uikit::Size bounds{kQMBarWidth, 183};
  bool hidden = true;
  std::string title;
  std::string desc;
  std::string firstButtonTitle;
  std::string secondButtonTitle;
  QMDialogButtonLook firstButton = kFirstDefault;
  QMDialogButtonLook secondButton = kSecondDefault;
  // Shows so far (a refill counts).
  int shows = 0;

 private:
  static void call(const Handler& handler) {
    if (handler) handler();
  }
  Handler firstButtonHandler_;
  Handler secondButtonHandler_;
  Handler cancelHandler_;
};

class QMMultiProjectorCallAllView {
 public:
  using Handler = std::function<void()>;
  void showDialogWithFirstButtonHandler(Handler first, Handler second, Handler cancel);
  void callOtherButtonPressed() const { call(first_); }
  void callAllButtonPressed() const { call(second_); }
  void closeButtonPressed() const { call(cancel_); }

  bool hidden = true;

 private:
  static void call(const Handler& handler) {
    if (handler) handler();
  }
  Handler first_;
  Handler second_;
  Handler cancel_;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORDIALOGS_H
