/*
 * Checks when a text field tells its delegate and the notification center about editing, how it
 * counts and cuts text, and how the variant without copying treats keys and right clicks. The
 * editing tests put two fields into a shown window, because moving the keyboard from one to the
 * other is what ends an edit. Delegate writes each call into a list, which the tests compare
 * whole, so order and number of calls both matter.
 */
#include "uikit/text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "foundation/notification.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

class Delegate : public TextFieldDelegate {
 public:
  std::vector<std::string> calls;
  // The answer given when a field asks whether editing may begin. It can be changed between two
  // askings.
  bool allow = true;
  bool textFieldShouldBeginEditing(TextField&) override {
    calls.push_back("should");
    return allow;
  }
  void textFieldDidBeginEditing(TextField&) override { calls.push_back("began"); }
  void textFieldDidChange(TextField& f) override { calls.push_back("changed:" + f.stringValue()); }
  void textFieldDidEndEditing(TextField&) override { calls.push_back("ended"); }
};

// Two fields in a shown window, so the keyboard can move between them. The
// window gives the first one the keyboard as it opens, so the delegate is set
// before.
struct Form {
  // The delegate is already called in here, as showing the window gives the first field the
  // keyboard. Its answer must be set before, and it has to outlive the form.
  explicit Form(TextFieldDelegate* delegate) : window(Size{300, 100}) {
    first = new TextField(&window);
    second = new TextField(&window);
    first->setDelegate(delegate);
    first->setGeometry(10, 10, 200, 24);
    second->setGeometry(10, 50, 200, 24);
    window.makeKeyAndOrderFront();
    uikittest::processEvents();
  }
  Window window;
  TextField* first;
  TextField* second;
};

TEST(TextField, OneChangePerTypedCharacterBetweenBeganAndEnded) {
  uikittest::KitRunLoop loop;
  Delegate d;
  Form form(&d);
  std::vector<std::string> notes;
  int owner = 0;
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const char* name :
       {kTextDidBeginEditingNotification, kTextDidChangeNotification, kTextDidEndEditingNotification}) {
    // The name is captured by value, because the loop variable is gone when the notification
    // arrives. The observers are added after the field got the keyboard and still see the begin
    // notification, since editing begins with the first typed character.
    center.addObserver(&owner, name, [&, name](const foundation::Notification& n) {
      // The observers hear of other fields too, so the sender is compared.
      if (n.object == form.first) notes.push_back(name);
    });
  }
  uikittest::typeText(form.first, "ab会");
  const std::string shot =
      uikittest::saveScreenshot(&form.window, uikittest::screenshotName("text-field-typed"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  form.second->setFocus();
  uikittest::processEvents();
  // The observers refer to locals of this test and have to be gone before it returns.
  center.removeObserver(&owner);
  EXPECT_EQ(d.calls, (std::vector<std::string>{"should", "began", "changed:a", "changed:ab",
                                                "changed:ab会", "ended"}));
  EXPECT_EQ(notes, (std::vector<std::string>{kTextDidBeginEditingNotification,
                                              kTextDidChangeNotification, kTextDidChangeNotification,
                                              kTextDidChangeNotification,
                                              kTextDidEndEditingNotification}));
}

TEST(TextField, ChangesInCodeCallNothingAndFocusWithoutTypingEndsNothing) {
  uikittest::KitRunLoop loop;
  Delegate d;
  Form form(&d);
  form.second->setFocus();
  uikittest::processEvents();
  // Drops the "should" from the window's opening, so the list holds just what follows.
  d.calls.clear();
  form.first->setStringValue("preset");
  EXPECT_TRUE(form.first->becomeFirstResponder());
  EXPECT_TRUE(form.first->isFirstResponder());
  form.second->setFocus();
  uikittest::processEvents();
  // Taking the keyboard asks once. Without a typed character there is no "began", and therefore no
  // "ended" on leaving.
  EXPECT_EQ(d.calls, std::vector<std::string>{"should"});
  EXPECT_EQ(form.first->stringValue(), "preset");
}

TEST(TextField, ARefusedFieldTakesNoTyping) {
  uikittest::KitRunLoop loop;
  Delegate d;
  d.allow = false;
  Form form(&d);
  uikittest::typeText(form.first, "xyz");
  EXPECT_EQ(form.first->stringValue(), "");
  // The one question came as the window opened; the typing that followed a refusal did not ask
  // again. The field has to lose the keyboard and get it back for a new question.
  EXPECT_EQ(d.calls, std::vector<std::string>{"should"});
  form.second->setFocus();
  uikittest::processEvents();
  d.allow = true;
  uikittest::typeText(form.first, "k");  // asked again with the keyboard
  EXPECT_EQ(form.first->stringValue(), "k");
}

TEST(TextField, CountsUtf16UnitsAndNeverCutsInsideACharacter) {
  TextField f;
  f.setStringValue("会议😀a");
  // One unit each for the two Chinese characters, two for the emoji and one for the letter make 5.
  EXPECT_EQ(f.length(), 5u);  // the emoji is two units
  f.truncateToLength(4);
  EXPECT_EQ(f.stringValue(), "会议😀");
  // A cut after three units would fall between the emoji's two halves, so the whole emoji goes and
  // two units remain, fewer than asked for.
  f.truncateToLength(3);
  EXPECT_EQ(f.stringValue(), "会议");
  // A limit above the present length changes nothing.
  f.truncateToLength(10);
  EXPECT_EQ(f.stringValue(), "会议");
}

TEST(TextField, SecureEnabledAndColoured) {
  TextField f;
  f.setSecure(true);
  EXPECT_TRUE(f.isSecure());
  EXPECT_EQ(f.echoMode(), QLineEdit::Password);
  f.setTextColor(Color::rgb(1, 0, 0));
  EXPECT_EQ(f.palette().color(QPalette::Text), QColor(255, 0, 0));
  f.setBackgroundColor(Color::gray(0.5));
  // Half of 255 is 127.5, which is rounded up to 128.
  EXPECT_EQ(f.palette().color(QPalette::Base).red(), 128);
  f.setEditable(false);
  EXPECT_TRUE(f.isReadOnly());
  f.setEnabled(false);
  // A disabled field refuses the keyboard and says so in the result.
  EXPECT_FALSE(f.becomeFirstResponder());
}

TEST(NoCopyTextField, TheCopyKeysCopyNothingOtherKeysGoOn) {
  uikittest::KitRunLoop loop;
  Window window(Size{300, 100});
  auto* guarded = new NoCopyTextField(&window);
  auto* plain = new TextField(&window);
  guarded->setGeometry(10, 10, 200, 24);
  plain->setGeometry(10, 50, 200, 24);
  window.makeKeyAndOrderFront();
  QClipboard* clip = QGuiApplication::clipboard();
  // A known text to start from, so a copy from the guarded field would show as a change.
  clip->setText("before");
  guarded->setStringValue("secret-code");
  guarded->setFocus();
  // Without a selection there would be nothing to copy, and the clipboard would stay the same for
  // the wrong reason.
  guarded->selectAll();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool taken;
  };
  // The first two are copy keys, which the field takes without copying. Ctrl+Shift+C is not one,
  // so it must come back unaccepted and stay usable for others.
  const Case cases[] = {
      {Qt::Key_C, Qt::ControlModifier, true},
      {Qt::Key_Insert, Qt::ControlModifier, true},
      {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false},
  };
  for (const Case& c : cases) {
    // Made by hand instead of through the test kit, so its accepted state can be read after
    // delivery.
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
    QApplication::sendEvent(guarded, &press);
    EXPECT_EQ(press.isAccepted(), c.taken) << c.key;
    EXPECT_EQ(clip->text().toStdString(), "before");
  }
  EXPECT_EQ(guarded->stringValue(), "secret-code");
  // The same key in a plain field copies, so the check above means something.
  plain->setStringValue("free");
  plain->setFocus();
  plain->selectAll();
  uikittest::pressKey(plain, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip->text().toStdString(), "free");
}

TEST(NoCopyTextField, ARightClickShowsNoMenu) {
  uikittest::KitRunLoop loop;
  Window window(Size{300, 100});
  auto* guarded = new NoCopyTextField(&window);
  guarded->setGeometry(10, 10, 200, 24);
  guarded->setStringValue("secret");
  window.makeKeyAndOrderFront();
  uikittest::rightClick(guarded);
  // The request for a menu is an event of its own, separate from the mouse click, so it is sent as
  // well. It takes the position twice, in the field's coordinates and in the screen's.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), guarded->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(guarded, &menu);
  uikittest::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // With this policy the request ends at the field; NoContextMenu would hand it on to the parent.
  EXPECT_EQ(guarded->contextMenuPolicy(), Qt::PreventContextMenu);
}

}  // namespace
