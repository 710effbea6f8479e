/*
 * Adds editing sessions, a delegate and notifications to Qt's line edit, with a variant that
 * swallows the copy key, the context menu and the primary selection. A session opens at the user's
 * first change, not at focus, and ends on Return or a lasting loss of focus; at each step the
 * delegate hears before the notification is posted. Text set from code emits no textEdited, so it
 * neither opens a session nor reports a change. The read-only state joins the owner's editable
 * flag with the delegate's refusal.
 */
#include "uikit/text_field.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "foundation/notification.h"
#include "qt_convert.h"
#include "uikit/main_thread.h"

namespace uikit {
namespace {

void postText(const char* name, TextField* field) {
  foundation::NotificationCenter::defaultCenter().post(name, field);
}

}  // namespace

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // textEdited comes for the user's changes only, once per change.
  QObject::connect(this, &QLineEdit::textEdited, this, [this] { edited(); });
  // Return ends the session but leaves the focus, so a later change opens a new one.
  QObject::connect(this, &QLineEdit::returnPressed, this, [this] { endEditing(); });
}

TextField::~TextField() = default;

std::string TextField::stringValue() const { return toUtf8(text()); }

void TextField::setStringValue(const std::string& utf8) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setText(toQString(utf8));
}

// Counts UTF-16 units, as QString does, and never splits a surrogate pair: "a" plus an emoji is 3
// units, and a limit of 2 would end on the high half, so only "a" stays. Text within the limit is
// not set again, as setText would move the cursor and drop the undo history.
void TextField::truncateToLength(size_t units) {
  UIKIT_REQUIRE_MAIN_THREAD();
  const QString t = text();
  if (static_cast<size_t>(t.size()) <= units) return;
  qsizetype n = static_cast<qsizetype>(units);
  if (n > 0 && t.at(n - 1).isHighSurrogate()) n--;
  setText(t.left(n));
}

void TextField::setSecure(bool secure) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setEditable(bool editable) {
  UIKIT_REQUIRE_MAIN_THREAD();
  editable_ = editable;
  // A refusal outlasts this call: making a refused field editable while it has the focus leaves it
  // read-only until the focus goes.
  setReadOnly(!editable || refused_);
}

void TextField::setTextColor(Color color) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setPaletteColor(this, QPalette::Text, color);
}

void TextField::setBackgroundColor(Color color) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setPaletteColor(this, QPalette::Base, color);
}

void TextField::setPlaceholder(const std::string& utf8) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setPlaceholderText(toQString(utf8));
}

bool TextField::becomeFirstResponder() {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (!isEnabled() || !isVisible()) return false;
  if (QWidget* w = window()) w->activateWindow();
  setFocus(Qt::OtherFocusReason);
  // Window activation can complete later, so false may also mean that the focus is still on its
  // way.
  return hasFocus();
}

void TextField::resignFirstResponder() {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (hasFocus()) clearFocus();
}

void TextField::focusInEvent(QFocusEvent* event) {
  // Asked at each focus-in, and only of an editable field. The read-only state is set before the
  // base handler runs, so that it already works with the answer.
  refused_ = editable_ && delegate_ && !delegate_->textFieldShouldBeginEditing(*this);
  setReadOnly(!editable_ || refused_);
  QLineEdit::focusInEvent(event);
}

void TextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup or another window taking the keyboard for a moment is not the end.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
    return;
  endEditing();
  refused_ = false;
  setReadOnly(!editable_);
}

void TextField::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  forwardKeyUp(this, event);
}

void TextField::edited() {
  // Begin is reported from within the first change, so listeners see begin, change, change, end.
  if (!editing_) {
    editing_ = true;
    if (delegate_) delegate_->textFieldDidBeginEditing(*this);
    postText(kTextDidBeginEditingNotification, this);
  }
  if (delegate_) delegate_->textFieldDidChange(*this);
  postText(kTextDidChangeNotification, this);
}

void TextField::endEditing() {
  if (!editing_) return;
  // Cleared before the calls out: a delegate that drops the focus in its callback comes back here
  // and finds nothing left to end.
  editing_ = false;
  if (delegate_) delegate_->textFieldDidEndEditing(*this);
  postText(kTextDidEndEditingNotification, this);
}

NoCopyTextField::NoCopyTextField(QWidget* parent) : TextField(parent) {
  setContextMenuPolicy(Qt::PreventContextMenu);
  setDragEnabled(false);
  QObject::connect(this, &QLineEdit::selectionChanged, this, [this] { dropPrimarySelection(); });
}

void NoCopyTextField::dropPrimarySelection() {
  QClipboard* clip = QGuiApplication::clipboard();
  // Platforms with a primary selection, such as X11, offer selected text for a middle-click paste.
  // Ownership is tested so that another program's selection is left alone.
  if (clip->supportsSelection() && clip->ownsSelection()) clip->clear(QClipboard::Selection);
}

bool NoCopyTextField::isCopyKey(const QKeyEvent* event) { return event->matches(QKeySequence::Copy); }

// The line edit claims the copy keys before shortcuts see them; keep that
// claim so nothing else copies either, and swallow the key below.
bool NoCopyTextField::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && isCopyKey(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return TextField::event(event);
}

void NoCopyTextField::keyPressEvent(QKeyEvent* event) {
  if (isCopyKey(event)) {
    event->accept();
    return;
  }
  TextField::keyPressEvent(event);
  dropPrimarySelection();
}

void NoCopyTextField::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  TextField::mousePressEvent(event);
}

void NoCopyTextField::mouseReleaseEvent(QMouseEvent* event) {
  TextField::mouseReleaseEvent(event);
  // QLineEdit publishes a mouse selection on release, after selectionChanged has come, so it is
  // dropped once more here.
  dropPrimarySelection();
}

void NoCopyTextField::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace uikit
