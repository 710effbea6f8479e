/*
 * Checks what a view controller promises its subclasses: one build of the view with its hooks in a
 * fixed order, appearance calls that follow the window, key releases passed to keyUp, and sheets
 * that end by request or with their window. Recording notes its hooks as they run, so comparing
 * whole lists catches a missing, extra or misplaced call. Controllers are declared before the
 * window that shows them, so they outlive it.
 */
#include "uikit/view_controller.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <string>
#include <vector>

#include "foundationtest/log_capture.h"
#include "uikit/controls.h"
#include "uikit/text_field.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

class Recording : public ViewController {
 public:
  std::vector<std::string> calls;
  std::vector<Key> keys;
  // Null until loadView has run; the view owns the field as its parent.
  TextField* field = nullptr;

 protected:
  void loadView() override {
    calls.push_back("loadView");
    auto* v = new View();
    v->resize(300, 200);
    field = new TextField(v);
    field->setGeometry(10, 10, 200, 24);
    setView(v);
  }
  void viewDidLoad() override {
    calls.push_back("viewDidLoad");
    ViewController::viewDidLoad();
  }
  void setModelCallback() override { calls.push_back("setModelCallback"); }
  void freshUIByLanguage() override { calls.push_back("freshUIByLanguage"); }
  void viewWillAppear() override { calls.push_back("viewWillAppear"); }
  void viewWillDisappear() override { calls.push_back("viewWillDisappear"); }
  void keyUp(Key key) override { keys.push_back(key); }
};

TEST(ViewController, BuildsTheViewOnceThenRunsModelCallbacksBeforeTexts) {
  Recording vc;
  EXPECT_FALSE(vc.isViewLoaded());
  View* v = vc.view();
  // Asked twice on purpose: the list below is read after both calls, so a second build would show
  // up in it.
  EXPECT_EQ(vc.view(), v);
  EXPECT_EQ(vc.calls, (std::vector<std::string>{"loadView", "viewDidLoad", "setModelCallback",
                                                 "freshUIByLanguage"}));
}

TEST(ViewController, AppearsAndDisappearsWithItsWindow) {
  uikittest::KitRunLoop loop;
  Recording vc;
  Window window;
  window.setContentViewController(&vc);
  // Drops whatever the load added, so that only the appearance calls are compared.
  vc.calls.clear();
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  // No events run between hiding and showing again, yet both changes must be heard one by one and
  // not cancel out.
  window.orderOut();
  window.makeKeyAndOrderFront();
  window.close();
  loop.runUntilIdle();
  EXPECT_EQ(vc.calls, (std::vector<std::string>{"viewWillAppear", "viewWillDisappear",
                                                 "viewWillAppear", "viewWillDisappear"}));
  // Closing only hides the window from the controller's side; the link to it stays.
  EXPECT_EQ(vc.window(), &window);
}

TEST(ViewController, KeepsItsViewWhenTheWindowGoes) {
  Recording vc;
  {
    Window window;
    window.setContentViewController(&vc);
  }
  // A QWidget deletes its children when it goes, so the view must have left the window by then to
  // be used again below.
  ASSERT_TRUE(vc.isViewLoaded());
  EXPECT_EQ(vc.window(), nullptr);
  Window again;
  again.setContentViewController(&vc);
  EXPECT_EQ(vc.window(), &again);
}

TEST(ViewController, KeyUpHooksHearReturnKeypadEnterAndBackspace) {
  uikittest::KitRunLoop loop;
  Recording vc;
  Window window;
  window.setContentViewController(&vc);
  window.makeKeyAndOrderFront();
  // The field exists only once the view is loaded, which putting the controller in the window must
  // have done.
  uikittest::releaseKey(vc.field, Qt::Key_Return);
  uikittest::releaseKey(vc.field, Qt::Key_Enter, Qt::KeypadModifier);
  uikittest::releaseKey(vc.field, Qt::Key_Backspace);
  // A key without a hook: five releases are sent and four are expected.
  uikittest::releaseKey(vc.field, Qt::Key_A);
  uikittest::releaseKey(vc.view(), Qt::Key_Return);
  EXPECT_EQ(vc.keys, (std::vector<Key>{Key::kReturn, Key::kKeypadEnter, Key::kBackspace,
                                        Key::kReturn}));
}

class Sheet : public ViewController {
 public:
  // The dialog must take this size; the test below checks it as 240 by 120.
  Size preferredContentSize() const override { return Size{240, 120}; }

 protected:
  void loadView() override {
    auto* v = new View();
    v->resize(240, 120);
    v->setBackgroundColor(Color::white());
    auto* prompt = new Label("请输入会议密码", v);
    prompt->setFrame(Rect{20, 20, 200, 24});
    auto* ok = new PushButton("确定", v);
    // Ends at x = 220, in line with the prompt's right edge, and at y = 104, inside the height of
    // 120.
    ok->setFrame(Rect{140, 76, 80, 28});
    setView(v);
  }
};

TEST(ViewController, PresentsASheetAndDismissesIt) {
  uikittest::KitRunLoop loop;
  Recording owner;
  Sheet sheet;
  Window window;
  window.setContentViewController(&owner);
  window.makeKeyAndOrderFront();
  ASSERT_TRUE(owner.presentAsSheet(&sheet));
  loop.runUntilIdle();
  EXPECT_EQ(owner.presentedViewController(), &sheet);
  EXPECT_EQ(sheet.presentingViewController(), &owner);
  // The sheet's view is shown in a dialog of its own, whose parent is the owner's window.
  auto* dialog = qobject_cast<QDialog*>(sheet.view()->window());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->parentWidget(), &window);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->size(), QSize(240, 120));
  const std::string shot =
      uikittest::saveScreenshot(dialog, uikittest::screenshotName("view-controller-sheet"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  EXPECT_FALSE(owner.presentAsSheet(&sheet));  // one at a time
  sheet.dismiss();
  loop.runUntilIdle();
  EXPECT_EQ(owner.presentedViewController(), nullptr);
  EXPECT_EQ(sheet.presentingViewController(), nullptr);
  // Dismissing hides the view but keeps it, which lets the same controller be presented again.
  EXPECT_FALSE(sheet.view()->isVisible());
  EXPECT_TRUE(owner.presentAsSheet(&sheet));  // and again
  // The second sheet is ended from the owner's side, the first one ended itself.
  owner.dismissViewController(&sheet);
}

TEST(ViewController, SheetsNeedAVisibleWindowAndEndWithIt) {
  uikittest::KitRunLoop loop;
  // Must exist before the refused calls, whose log lines are counted below: one for each of the
  // two refusals.
  foundationtest::LogCapture logs;
  Recording owner;
  Sheet sheet;
  EXPECT_FALSE(owner.presentAsSheet(&sheet));  // in no window
  Window window;
  window.setContentViewController(&owner);
  EXPECT_FALSE(owner.presentAsSheet(&sheet));  // window not shown
  EXPECT_EQ(logs.count("sheet not shown"), 2u);
  window.makeKeyAndOrderFront();
  ASSERT_TRUE(owner.presentAsSheet(&sheet));
  // Nobody dismisses the sheet here: closing the owner's window has to end it and clear the
  // owner's link, logged once.
  window.close();
  loop.runUntilIdle();
  EXPECT_EQ(owner.presentedViewController(), nullptr);
  EXPECT_EQ(logs.count("sheet ended"), 1u);
}

}  // namespace
