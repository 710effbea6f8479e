// Alerts and presented views are sheets over their window: the window takes
// no input while one is up and takes it again once it ends; a close from the
// window manager still reaches the window and ends the sheet with it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QWindow>

#include "uikit/alert.h"
#include "uikit/controls.h"
#include "uikit/text_field.h"
#include "uikit/view_controller.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

class SheetForm : public ViewController {
 public:
  // Null until loadView has run, which putting the form into a window brings about.
  PushButton* button = nullptr;
  TextField* field = nullptr;
  int clicks = 0;

 protected:
  void loadView() override {
    auto* v = new View();
    v->resize(320, 200);
    field = new TextField(v);
    field->setFrame(Rect{20, 20, 200, 28});
    button = new PushButton("登录", v);
    button->setFrame(Rect{20, 70, 120, 32});
    // Counts presses, so a test can tell a click that was blocked from one that got through.
    button->setAction([this] { clicks++; });
    setView(v);
  }
};

class Prompt : public ViewController {
 public:
  Size preferredContentSize() const override { return Size{200, 100}; }
};

enum class Kind { kAlert, kPresented };

// One sheet of either kind over a form's window.
class Up {
 public:
  // Starts the sheet at once; shown() tells whether that worked. The form is kept as a plain
  // pointer and must outlive this object, and for an alert it must already be in a window.
  Up(Kind kind, SheetForm* form) : kind_(kind), form_(form) {
    if (kind == Kind::kAlert) {
      alert_ = Alert::make();
      alert_->setMessageText("退出登录");
      alert_->addButton("确定");
      // The handler writes into this object, which is why the destructor ends a sheet that is
      // still up before the members go. The prompt shown by the other kind is a member too.
      shown_ = alert_->beginSheet(form->window(), [this](int) { answers++; });
    } else {
      shown_ = form->presentAsSheet(&prompt_);
    }
  }
  ~Up() {
    if (isUp()) end();
  }
  bool shown() const { return shown_; }
  bool isUp() const {
    // Each kind is asked at its source, so a sheet ended from outside, by its window closing for
    // instance, counts as down without end() having been called.
    return kind_ == Kind::kAlert ? alert_->isShown() : form_->presentedViewController() == &prompt_;
  }
  QWidget* dialog() {
    if (kind_ == Kind::kAlert) return alert_->dialog();
    // Asking for view() would load the view, so a prompt that has none yet gives null instead.
    return prompt_.isViewLoaded() ? prompt_.view()->window() : nullptr;
  }
  // For an alert this presses the first button, which counts as an answer. A presented view has no
  // answer, so its count stays at 0.
  void end() {
    if (kind_ == Kind::kAlert)
      alert_->pressButton(0);
    else
      prompt_.dismiss();
  }
  int answers = 0;

 private:
  Kind kind_;
  SheetForm* form_;
  std::shared_ptr<Alert> alert_;
  Prompt prompt_;
  bool shown_ = false;
};

const char* Name(Kind kind) { return kind == Kind::kAlert ? "alert" : "presented view"; }

TEST(Sheet, TheWindowTakesNoInputWhileOneIsUpAndTakesItAgainAfter) {
  for (Kind kind : {Kind::kAlert, Kind::kPresented}) {
    SCOPED_TRACE(Name(kind));
    uikittest::KitRunLoop loop;
    SheetForm form;
    Window window;
    window.setContentViewController(&form);
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
    {
      Up up(kind, &form);
      ASSERT_TRUE(up.shown());
      // Lets the sheet come up before its dialog is looked for and input is tried.
      loop.runUntilIdle();
      QWidget* dialog = up.dialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->parentWidget(), &window);
      uikittest::click(form.button);
      uikittest::typeText(form.field, "zs");
      uikittest::pressKey(form.field, Qt::Key_Return);
      // Nothing of the click, the typing or the Return may have arrived. The same click and typing
      // are repeated after the sheet has ended, which shows that the sheet was what held them
      // back.
      EXPECT_EQ(form.clicks, 0);
      EXPECT_EQ(form.field->stringValue(), "");
      // The window made active hands the keyboard on to the sheet.
      window.activateWindow();
      EXPECT_TRUE(loop.runUntil([&] { return dialog->isActiveWindow(); }));
      up.end();
      loop.runUntilIdle();
      EXPECT_FALSE(up.isUp());
      // Waits for the window to be active again, so that the typing below goes to a window that
      // has the keyboard.
      EXPECT_TRUE(loop.runUntil([&] { return window.isActiveWindow(); })) << "the keyboard comes back";
    }
    uikittest::click(form.button);
    uikittest::typeText(form.field, "zs");
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.field->stringValue(), "zs");
    window.setContentViewController(nullptr);
  }
}

TEST(Sheet, TheWindowManagersCloseReachesTheWindowAndEndsTheSheetWithIt) {
  if (uikittest::platformName() == "offscreen") GTEST_SKIP() << "no window manager's close offscreen";
  struct Case {
    bool withSheet;
    Kind kind;
  };
  // The first case has no sheet, and its kind goes unused. It shows that a close from the window
  // manager works on the bare window, the measure for the other two.
  const Case cases[] = {{false, Kind::kAlert}, {true, Kind::kAlert}, {true, Kind::kPresented}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withSheet ? Name(c.kind) : "no sheet");
    uikittest::KitRunLoop loop;
    SheetForm form;
    Window window;
    int closes = 0;
    window.setWillCloseHandler([&] { closes++; });
    window.setContentViewController(&form);
    window.makeKeyAndOrderFront();
    // The native window is there only once the widget has been shown, and exposed a little after
    // that, so the handle is tested for null first.
    ASSERT_TRUE(loop.runUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    // Declared after the form and the window, so it is destroyed before them. Empty in the case
    // without a sheet.
    std::unique_ptr<Up> up;
    if (c.withSheet) {
      up = std::make_unique<Up>(c.kind, &form);
      ASSERT_TRUE(up->shown());
      loop.runUntilIdle();
    }
    ASSERT_TRUE(uikittest::closeFromWindowManager(&window));
    EXPECT_TRUE(loop.runUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(closes, 1);
    if (up) {
      EXPECT_FALSE(up->isUp());
      // The alert's handler must not run when the window takes the sheet down, as nobody pressed a
      // button.
      EXPECT_EQ(up->answers, 0) << "ended unanswered";
    }
    EXPECT_EQ(uikittest::frontAlert(), nullptr);
    window.setContentViewController(nullptr);
  }
}

}  // namespace

// A password form: a field, its clear button first in the focus chain, and a
// confirm button named default in a view beside the field's, not above it.
class ConfirmForm : public ViewController {
 public:
  TextField* field = nullptr;
  PushButton* clear = nullptr;
  PushButton* confirm = nullptr;
  int clears = 0;
  int confirms = 0;

 protected:
  void loadView() override {
    auto* v = new View();
    v->resize(320, 160);
    auto* entry = new View(v);
    entry->setFrame(Rect{0, 0, 320, 60});
    field = new TextField(entry);
    field->setFrame(Rect{20, 20, 200, 28});
    clear = new PushButton("×", entry);
    clear->setFrame(Rect{230, 22, 24, 24});
    // Emptying the field makes a Return that reached this button show twice: in the count and in
    // the lost text.
    clear->setAction([this] {
      clears++;
      field->setStringValue("");
    });
    auto* buttons = new View(v);
    buttons->setFrame(Rect{0, 80, 320, 60});
    confirm = new PushButton("确定", buttons);
    confirm->setFrame(Rect{20, 10, 120, 32});
    confirm->setAction([this] { confirms++; });
    // The default is named on the view that holds the button, while the field is in a sibling
    // view. Return typed in the field has to find it across the two.
    buttons->setDefaultButton(confirm);
    setView(v);
  }
  Size preferredContentSize() const override { return Size{320, 160}; }
};

TEST(Sheet, ReturnPressesTheDefaultButtonNeverTheFocusedOrFirstOne) {
  enum class Where { kSheet, kWindow };
  enum class Focus { kField, kClearButton };
  struct Case {
    const char* name;
    Where where;
    Focus focus;
    bool confirmEnabled;
    int confirms;
  };
  const Case cases[] = {
      {"sheet, in the field", Where::kSheet, Focus::kField, true, 1},
      {"sheet, on the clear button", Where::kSheet, Focus::kClearButton, true, 1},
      {"sheet, default disabled", Where::kSheet, Focus::kField, false, 0},
      {"window, in the field", Where::kWindow, Focus::kField, true, 1},
      {"window, on the clear button", Where::kWindow, Focus::kClearButton, true, 1},
      {"window, default disabled", Where::kWindow, Focus::kField, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uikittest::KitRunLoop loop;
    SheetForm form;
    ConfirmForm confirm;
    Window window;
    // The two controllers are unrelated classes, so one is cast to the base to give both branches
    // a common type.
    window.setContentViewController(c.where == Where::kSheet ? static_cast<ViewController*>(&form)
                                                             : &confirm);
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
    if (c.where == Where::kSheet) {
      ASSERT_TRUE(form.presentAsSheet(&confirm));
    }
    loop.runUntilIdle();
    // Set after the form is on screen, so the key has to respect the button's state at the moment
    // of the press, not the one at showing.
    confirm.confirm->setEnabled(c.confirmEnabled);
    uikittest::typeText(confirm.field, "2468");
    QWidget* target = c.focus == Focus::kField ? static_cast<QWidget*>(confirm.field) : confirm.clear;
    target->setFocus();
    uikittest::pressKey(target, Qt::Key_Return);
    uikittest::pressKey(target, Qt::Key_Enter, Qt::KeypadModifier);
    // Return and the keypad's Enter are both pressed, so an enabled default counts 2 and a
    // disabled one 0. A disabled default must not pass the key on to another button, which the
    // clears check covers.
    EXPECT_EQ(confirm.confirms, 2 * c.confirms);
    EXPECT_EQ(confirm.clears, 0);
    EXPECT_EQ(confirm.field->stringValue(), "2468");
    // Space still presses the focused button.
    if (c.focus == Focus::kClearButton) {
      uikittest::pressKey(confirm.clear, Qt::Key_Space, Qt::NoModifier, " ");
      // A push button acts on the release of Space, so the press alone would not count.
      uikittest::releaseKey(confirm.clear, Qt::Key_Space);
      EXPECT_EQ(confirm.clears, 1);
    }
    // Takes the controller off the form while both are still alive; they are locals of this pass.
    if (c.where == Where::kSheet) form.dismissViewController(&confirm);
    loop.runUntilIdle();
  }
}

TEST(Sheet, ReturnInAnAlertPressesItsFirstButtonWhereverTheFocusIs) {
  uikittest::KitRunLoop loop;
  SheetForm form;
  Window window;
  window.setContentViewController(&form);
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  auto alert = Alert::make();
  alert->setMessageText("退出登录");
  alert->addButton("确定");
  alert->addButton("取消");
  // Starts at a value that is no button's index, so an alert that was never answered does not pass
  // for one answered with the first button.
  int answer = -1;
  ASSERT_TRUE(alert->beginSheet(&window, [&](int button) { answer = button; }));
  loop.runUntilIdle();
  // The number in the object name counts from 0, so this is the second button added. With the
  // focus on it, Return must still answer 0.
  auto* cancel = alert->dialog()->findChild<QPushButton*>("uikitAlertButton1");
  ASSERT_NE(cancel, nullptr);
  cancel->setFocus();
  uikittest::pressKey(cancel, Qt::Key_Return);
  loop.runUntilIdle();
  EXPECT_EQ(answer, 0);
}
