// The bases of the shell's view and window controllers, and the text field
// that refuses copying.
//
// Every concrete controller is a per-class singleton: shareInstance() of a
// class gives its one instance, made on first use; whoever makes a class
// first (the application delegate, with its window) makes the instance every
// later shareInstance() returns. A subclass and its base are separate.
//
// After a view loads, the model callbacks are installed first
// (setModelCallback), then the texts (freshUIByLanguage).
//
// REQUIRES: the main thread, except shareInstance(), which may be called from
// any thread (the instance is made on the main thread).
#ifndef SHELLUI_BASECONTROLLERS_H
#define SHELLUI_BASECONTROLLERS_H

#include <atomic>
#include <memory>
#include <string>

#include "uikit/shared.h"
#include "uikit/text_field.h"
#include "uikit/view_controller.h"
#include "uikit/window.h"

class NimboPadViewController : public uikit::ViewController {
 public:
  NimboPadViewController();
  // Removes the controller from the default notification centre.
  ~NimboPadViewController() override;

  bool isSetModelCallback() const { return isSetModelCallback_; }

  // Whether the main panel shows (the login window's face).
  static bool getIsOnMasterView();
  static void setIsOnMasterView(bool onMasterView);

  // The class's name, as the reminder log line gives it.
  std::string className() const;

 protected:
  void setModelCallback() override;
  void freshUIByLanguage() override;

  // Blocks queued on the main queue find the controller gone through this.
  std::weak_ptr<bool> aliveToken() const { return alive_; }

 private:
  bool isSetModelCallback_ = false;
  std::shared_ptr<bool> alive_;
};

class NimboQenViewController : public NimboPadViewController {};

class NimboQenWindowController : public uikit::WindowController {};

// A text field whose content cannot be copied: the copy keys copy nothing
// and count as handled, a right click shows no menu.
class NPNSTextField : public uikit::NoCopyTextField {
 public:
  explicit NPNSTextField(QWidget* parent = nullptr) : uikit::NoCopyTextField(parent) {}
};

// Runs fn on the main queue unless the owner of token is gone by then.
void ShellOnMain(std::weak_ptr<bool> token, std::function<void()> fn);

#endif  // SHELLUI_BASECONTROLLERS_H
