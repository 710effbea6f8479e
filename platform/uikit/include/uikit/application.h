// The application: the Qt application object, the main queue's driver on its
// event loop, the delegate's life-cycle calls and the main menu.
//
// Constructing it (once, on the thread that will run the event loop) makes
// that thread the main thread and drives the foundation's main queue from the
// Qt event loop: queued blocks run between events, and the queue's timers
// wake the loop by the replaceable clock (a real-time wait for the host
// clock, the clock's own moves for a ManualClock).
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_APPLICATION_H
#define UIKIT_APPLICATION_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace uikit {

class ApplicationDelegate {
 public:
  enum class TerminateReply { kNow, kCancel };
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching() {}
  virtual TerminateReply applicationShouldTerminate() { return TerminateReply::kNow; }
  virtual void applicationWillTerminate() {}
  virtual void applicationDidBecomeActive() {}
  virtual void applicationDidResignActive() {}
};

struct MenuItem {
  std::string title;
  std::string shortcut;  // as "Ctrl+Q"; empty for none
  std::function<void()> action;
  bool separator = false;
  static MenuItem separatorItem() {
    MenuItem m;
    m.separator = true;
    return m;
  }
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

class Application {
 public:
  // Makes the Qt application unless one exists already.
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* shared();

  // The delegate is not owned.
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
  ApplicationDelegate* delegate() const { return delegate_; }

  // Calls applicationDidFinishLaunching once, then runs the event loop until
  // the application terminates; returns the loop's exit code.
  int run();
  // The launch step of run on its own (tests).
  void finishLaunching();
  // Asks the delegate; on kNow calls applicationWillTerminate and ends the
  // loop. False when the delegate cancelled. Closing the last shown window
  // that quits on close (Window::setQuitsOnClose) asks too.
  // Once the running loop is told to end, a further call asks nothing and
  // returns true.
  bool terminate();
  bool isActive() const { return active_; }

  // Ties the windows to the desktop entry: its file name without
  // ".desktop", and its icon from image files (one a size). Every window,
  // made before or after, carries the icon. False when no file gave an
  // image; the name is set anyway.
  bool setDesktopIdentity(const std::string& desktopFileName,
                          const std::vector<std::string>& iconFiles);

  // Windows that show the main menu build it from this.
  void setMainMenu(std::vector<Menu> menus) { menu_ = std::move(menus); }
  const std::vector<Menu>& mainMenu() const { return menu_; }

 private:
  class Driver;
  void stateChanged(bool active);

  std::unique_ptr<QApplication> ownApp_;
  std::unique_ptr<Driver> driver_;
  ApplicationDelegate* delegate_ = nullptr;
  std::vector<Menu> menu_;
  bool launched_ = false;
  bool active_ = false;
  bool terminating_ = false;
  bool ending_ = false;  // the running loop was told to end
};

}  // namespace uikit

#endif  // UIKIT_APPLICATION_H
