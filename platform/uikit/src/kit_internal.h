// Pieces the kit's classes share between their sources.
#ifndef UIKIT_SRC_KIT_INTERNAL_H
#define UIKIT_SRC_KIT_INTERNAL_H

#include <QDialog>
#include <vector>

#include "uikit/application.h"

class QMenuBar;

namespace uikit {

class ViewController;
class Window;

void fillMenuBar(QMenuBar* bar, const std::vector<Menu>& menus);

// Ends the sheets and alerts shown over window (it is closing).
void endSheetsOf(Window* window);

// The window-modal dialog a presented view controller's view is shown in.
class SheetHost : public QDialog {
  Q_OBJECT

 public:
  SheetHost(Window* host, ViewController* owner, ViewController* sheet);
  ViewController* owner() const { return owner_; }
  ViewController* sheet() const { return sheet_; }

 public slots:
  // Only dismissal ends a sheet; Escape does not.
  void reject() override {}

 private:
  ViewController* owner_;
  ViewController* sheet_;
};

}  // namespace uikit

#endif  // UIKIT_SRC_KIT_INTERNAL_H
