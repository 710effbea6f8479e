// A view controller: owns a view built in code on first use.
//
// view() builds the view once: loadView() (which must call setView), then
// viewDidLoad(), whose default runs setModelCallback() and after it
// freshUIByLanguage(). viewWillAppear() runs each time the view is about to
// be shown (its window shown, or the view itself), viewWillDisappear() each
// time it is hidden.
//
// A controller can present another one as a sheet: its view in a dialog
// over this controller's window, which takes no input until the sheet is
// dismissed or the window closes.
//
// REQUIRES: the main thread for everything. The controller owns its view;
// a window that shows it gives it back when it goes.
#ifndef UIKIT_VIEW_CONTROLLER_H
#define UIKIT_VIEW_CONTROLLER_H

#include <QPointer>
#include <memory>

#include "uikit/geometry.h"
#include "uikit/view.h"

namespace uikit {

class Window;
class SheetHost;

class ViewController {
 public:
  ViewController();
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  View* view();
  bool isViewLoaded() const { return view_ != nullptr; }
  // The window that shows the view, if any.
  Window* window() const;
  // The view's size when it is built by the default loadView and when it is
  // presented as a sheet.
  virtual Size preferredContentSize() const { return Size{480, 320}; }

  // Shows sheet's view over this controller's window, as a sheet. False
  // (and a log line) when the view is in no visible window or sheet already
  // shows somewhere.
  bool presentAsSheet(ViewController* sheet);
  // Ends a sheet this controller presented.
  void dismissViewController(ViewController* sheet);
  // Ends the sheet this controller is shown in, if it is.
  void dismiss();
  ViewController* presentingViewController() const { return presenting_; }
  ViewController* presentedViewController() const { return presented_; }

 protected:
  // Builds the view; the default makes a plain View of preferredContentSize().
  virtual void loadView();
  void setView(View* view);
  virtual void viewDidLoad();
  virtual void setModelCallback() {}
  virtual void freshUIByLanguage() {}
  virtual void viewWillAppear() {}
  virtual void viewWillDisappear() {}
  // Return, keypad Enter and Backspace released in the view.
  virtual void keyUp(Key /*key*/) {}

 private:
  friend class ViewEvents;
  friend class SheetHost;
  void viewShown();
  void viewHidden();

  QPointer<View> view_;
  std::unique_ptr<QObject> events_;
  bool loading_ = false;
  bool appeared_ = false;
  ViewController* presenting_ = nullptr;
  ViewController* presented_ = nullptr;
  QPointer<SheetHost> sheet_;  // the dialog this controller's presented sheet is in
};

}  // namespace uikit

#endif  // UIKIT_VIEW_CONTROLLER_H
