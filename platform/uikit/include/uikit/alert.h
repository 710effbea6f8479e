// An alert shown as a sheet on a window: a message, an informative text and
// buttons, the first rightmost and the default (Return). The completion gets
// the index of the pressed button (0 for the first). An alert with no
// buttons gets one, "OK".
//
// The window takes no input while the alert is up. The kit keeps a shown
// alert alive until it ends. If its window closes first (the window
// manager's close works as well), the alert ends without calling the
// completion (and logs).
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_ALERT_H
#define UIKIT_ALERT_H

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;

namespace uikit {

class Window;

class Alert : public std::enable_shared_from_this<Alert> {
 public:
  using Completion = std::function<void(int button)>;

  static std::shared_ptr<Alert> make();
  ~Alert();

  void setMessageText(const std::string& text) { message_ = text; }
  const std::string& messageText() const { return message_; }
  void setInformativeText(const std::string& text) { informative_ = text; }
  const std::string& informativeText() const { return informative_; }
  // Returns the new button's index.
  int addButton(const std::string& title);
  const std::vector<std::string>& buttonTitles() const { return buttons_; }

  // False (and a log line) when window is null, closed or hidden, or this
  // alert is already shown; the completion is then not called.
  bool beginSheet(Window* window, Completion completion);
  bool isShown() const;
  // The dialog while shown (screenshots, tests).
  QDialog* dialog() const;

  // Presses a button as the user would: ends the alert, then calls the
  // completion. False when it is not shown or index is out of range.
  bool pressButton(int index);

  // The alerts on screen, the most recent last.
  static std::vector<std::shared_ptr<Alert>> shownAlerts();
  static std::shared_ptr<Alert> frontAlert();
  // Ends, without their completions, the alerts shown on window.
  static void endAlertsOn(Window* window);

 private:
  Alert() = default;
  void end();

  std::string message_;
  std::string informative_;
  std::vector<std::string> buttons_;
  Completion completion_;
  QPointer<QDialog> dialog_;
  Window* window_ = nullptr;
};

}  // namespace uikit

#endif  // UIKIT_ALERT_H
