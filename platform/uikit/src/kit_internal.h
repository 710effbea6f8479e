// Pieces the kit's classes share between their sources. They stay inside
// the library: UIKIT_INTERNAL keeps each out of its exports.
#ifndef UIKIT_SRC_KIT_INTERNAL_H
#define UIKIT_SRC_KIT_INTERNAL_H

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <vector>

#include "uikit/application.h"
#include "uikit/view_controller.h"
#include "uikit/window.h"

// The public classes come first: a class declared before them with hidden
// visibility makes each one that holds a pointer to it a warning.
#define UIKIT_INTERNAL __attribute__((visibility("hidden")))

class QKeyEvent;
class QMenuBar;

namespace uikit {

// The one filter of the class on the application, made on first use: it
// sees the events of every widget. The one installed last sees them first.
template <class Filter>
UIKIT_INTERNAL Filter* applicationFilter() {
  static QPointer<Filter> filter;
  if (filter == nullptr && qApp != nullptr) {
    filter = new Filter();
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
  }
  return filter;
}

// Raises the shown child windows of window, and theirs, above it.
UIKIT_INTERNAL void raiseChildWindows(Window* window);
// Without a window manager: raises the shown windows that stay on top
// (Qt::WindowStaysOnTopHint) but except, above the others.
UIKIT_INTERNAL void raiseWindowsOnTop(const QWidget* except = nullptr);
// After window came to the front: keeps it above its parent, its children
// above it.
UIKIT_INTERNAL void windowOrderedFront(Window* window);

UIKIT_INTERNAL void fillMenuBar(QMenuBar* bar, const std::vector<Menu>& menus);

// Return or keypad Enter that no view of window took presses the shown
// default button a view of window names (View::setDefaultButton); a
// disabled one takes the key and does nothing. False, the event left alone,
// for another key or when window has no shown default button.
UIKIT_INTERNAL bool pressDefaultButton(QWidget* window, QKeyEvent* event);

// Ends the sheets and alerts shown over window (it is closing).
UIKIT_INTERNAL void endSheetsOf(Window* window);

// Shows sheet, a dialog made with host as its parent, over host: until it is
// hidden, host takes no input and hands its activation on to it, as under a
// window-modal dialog. Qt's modality itself is not used: Qt drops a close
// that the window manager sends a window it blocks, and a window must close
// with its sheets up.
UIKIT_INTERNAL void showSheet(Window* host, QDialog* sheet);
// Hides sheet and deletes it later; its window takes the keyboard back.
UIKIT_INTERNAL void endSheet(QDialog* sheet);

// The dialog a presented view controller's view is shown in, as a sheet.
class UIKIT_INTERNAL SheetHost : public QDialog {
  Q_OBJECT

 public:
  SheetHost(Window* host, ViewController* owner, ViewController* sheet);
  ViewController* owner() const { return owner_; }
  ViewController* sheet() const { return sheet_; }

 public slots:
  // Only dismissal ends a sheet; Escape does not.
  void reject() override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ViewController* owner_;
  ViewController* sheet_;
};

}  // namespace uikit

#endif  // UIKIT_SRC_KIT_INTERNAL_H
