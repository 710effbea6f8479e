// Text fields with a delegate and the control-text notifications.
//
// An edit session begins with the first change the user makes after the
// field took the keyboard and ends when it gives the keyboard up (or on
// Return). The delegate is asked once when the field takes the keyboard
// whether editing may begin; a field refused stays read-only until it loses
// the keyboard. Every user change calls textFieldDidChange once; changes made
// in code call nothing. The same three moments are posted to the default
// notification centre under the names below, with the field as the object.
//
// Lengths are counted in UTF-16 units, as the shell counts characters.
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_TEXT_FIELD_H
#define UIKIT_TEXT_FIELD_H

#include <QLineEdit>
#include <cstddef>
#include <string>

#include "uikit/geometry.h"
#include "uikit/view.h"

namespace uikit {

inline constexpr char kTextDidBeginEditingNotification[] = "ControlTextDidBeginEditing";
inline constexpr char kTextDidChangeNotification[] = "ControlTextDidChange";
inline constexpr char kTextDidEndEditingNotification[] = "ControlTextDidEndEditing";

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& /*field*/) { return true; }
  virtual void textFieldDidBeginEditing(TextField& /*field*/) {}
  virtual void textFieldDidChange(TextField& /*field*/) {}
  virtual void textFieldDidEndEditing(TextField& /*field*/) {}
};

class TextField : public QLineEdit {
  Q_OBJECT

 public:
  explicit TextField(QWidget* parent = nullptr);
  ~TextField() override;

  void setFrame(Rect frame) { uikit::setFrame(this, frame); }
  Rect frame() const { return frameOf(this); }

  std::string stringValue() const;
  void setStringValue(const std::string& utf8);
  // In UTF-16 units.
  size_t length() const { return static_cast<size_t>(text().size()); }
  // Cuts the text to at most units UTF-16 units, never inside a character.
  void truncateToLength(size_t units);

  void setSecure(bool secure);
  bool isSecure() const { return echoMode() != QLineEdit::Normal; }
  void setEditable(bool editable);
  bool isEditable() const { return editable_; }
  void setTextColor(Color color);
  void setBackgroundColor(Color color);
  void setBordered(bool bordered) { QLineEdit::setFrame(bordered); }
  void setPlaceholder(const std::string& utf8);

  bool becomeFirstResponder();
  // Gives the keyboard focus up, if it has it; the window then has none.
  void resignFirstResponder();
  bool isFirstResponder() const { return hasFocus(); }
  bool isEditing() const { return editing_; }

  // Not owned.
  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The line edit takes every release; the enclosing view still hears the
  // three keys.
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void edited();
  void endEditing();

  TextFieldDelegate* delegate_ = nullptr;
  bool editable_ = true;
  bool refused_ = false;
  bool editing_ = false;
};

// A text field whose content cannot be copied: the copy keys (Ctrl+C, and
// Ctrl+Insert, Linux's other copy key) are taken and copy nothing, other key
// combinations (Ctrl+Shift+C, Ctrl+X, Ctrl+V) go on as usual, a right click
// shows no menu, and a selection is not offered as the X11 primary selection.
class NoCopyTextField : public TextField {
  Q_OBJECT

 public:
  explicit NoCopyTextField(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  static bool isCopyKey(const QKeyEvent* event);
  // The line edit offers every selection as the primary selection.
  void dropPrimarySelection();
};

}  // namespace uikit

#endif  // UIKIT_TEXT_FIELD_H
