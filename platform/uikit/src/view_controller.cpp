/*
 * Ties a controller to its view and presents other controllers as sheets, one at a time per
 * presenter. The view is loaded on first use; an event filter on it turns shows and hides into the
 * appear and disappear hooks. Presenting links presenter, sheet and dialog and then shows the
 * dialog. Dismissal cuts the links, takes the view out of the dialog and only then ends the
 * dialog, because the view belongs to its controller, which deletes it.
 */
#include "uikit/view_controller.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "foundation/log.h"
#include "kit_internal.h"
#include "uikit/alert.h"
#include "uikit/main_thread.h"
#include "uikit/window.h"

namespace uikit {

// Turns the view's show and hide events into the controller's hooks.
class UIKIT_INTERNAL ViewEvents : public QObject {
 public:
  explicit ViewEvents(ViewController* owner) : owner_(owner) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // A spontaneous hide comes from the window system, as when the window is minimized, and is no
    // disappearance. The show that follows it is dropped by the appeared_ flag.
    if (event->type() == QEvent::Show)
      owner_->viewShown();
    else if (event->type() == QEvent::Hide && !event->spontaneous())
      owner_->viewHidden();
    return false;
  }

 private:
  ViewController* owner_;
};

SheetHost::SheetHost(Window* host, ViewController* owner, ViewController* sheet)
    : QDialog(host, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      owner_(owner),
      sheet_(sheet) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const Size size = sheet->preferredContentSize();
  View* view = sheet->view();
  // This makes the dialog the view's parent, so the view has to be taken out again before the
  // dialog is deleted.
  layout->addWidget(view);
  view->show();
  resize(size.width, size.height);
}

// The kit's rule rather than QDialog's, which would press the focused
// button or the first one in the focus chain.
void SheetHost::keyPressEvent(QKeyEvent* event) {
  if (pressDefaultButton(this, event)) return;
  // Auto-repeats and Returns with Shift or Ctrl, which pressDefaultButton turns down, end here as
  // well.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void endSheetsOf(Window* window) {
  for (SheetHost* host : window->findChildren<SheetHost*>(Qt::FindDirectChildrenOnly)) {
    foundation::log(foundation::LogLevel::kInfo, "uikit: window closed with a sheet on it; sheet ended");
    host->owner()->dismissViewController(host->sheet());
  }
  Alert::endAlertsOn(window);
}

ViewController::ViewController() = default;

ViewController::~ViewController() {
  if (presented_) dismissViewController(presented_);
  if (presenting_) presenting_->dismissViewController(this);
  if (View* v = view_) {
    // Without its filter the view can be deleted while visible and call no hook on a controller
    // whose subclass part is already gone.
    v->removeEventFilter(events_.get());
    delete v;
  }
}

View* ViewController::view() {
  UIKIT_REQUIRE_MAIN_THREAD();
  // A view() call from inside loadView returns what is set so far, possibly null, rather than
  // starting the load again.
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    if (!view_) {
      foundation::log(foundation::LogLevel::kWarning,
                      "uikit: loadView set no view; a plain one stands in");
      setView(new View());
    }
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  auto* v = new View();
  const Size size = preferredContentSize();
  v->resize(size.width, size.height);
  setView(v);
}

void ViewController::setView(View* view) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (view == nullptr || view == view_) return;
  if (!events_) events_ = std::make_unique<ViewEvents>(this);
  view_ = view;
  view->installEventFilter(events_.get());
  view->setKeyUpHandler([this](Key key) { keyUp(key); });
}

void ViewController::viewDidLoad() {
  setModelCallback();
  freshUIByLanguage();
}

Window* ViewController::window() const { return view_ ? windowOf(view_) : nullptr; }

void ViewController::viewShown() {
  // Pairs the hooks: repeated shows give one viewWillAppear until a hide has been reported.
  if (appeared_) return;
  appeared_ = true;
  viewWillAppear();
}

void ViewController::viewHidden() {
  if (!appeared_) return;
  appeared_ = false;
  viewWillDisappear();
}

bool ViewController::presentAsSheet(ViewController* sheet) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // A view inside a SheetHost has a QDialog as its window, for which windowOf gives null, so a
  // controller that is up as a sheet gets no further than the visibility check.
  Window* host = window();
  if (sheet == nullptr || sheet == this) return false;
  if (host == nullptr || !host->isVisible()) {
    foundation::log(foundation::LogLevel::kWarning,
                    "uikit: sheet not shown: the presenting view is in no visible window");
    return false;
  }
  if (presented_ != nullptr || sheet->presenting_ != nullptr) {
    foundation::log(foundation::LogLevel::kWarning,
                    "uikit: sheet not shown: a sheet is already up");
    return false;
  }
  auto* dialog = new SheetHost(host, this, sheet);
  // The links are complete before the dialog shows: showing it runs viewWillAppear, which may
  // already call dismiss().
  sheet->presenting_ = this;
  presented_ = sheet;
  sheet_ = dialog;
  // Centred on the host: for one of 800x600 at (100, 100) the centre is (499, 399), and a 300x200
  // dialog goes to (349, 299).
  dialog->move(host->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
  showSheet(host, dialog);
  return true;
}

void ViewController::dismissViewController(ViewController* sheet) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (sheet == nullptr || sheet != presented_) {
    foundation::log(foundation::LogLevel::kInfo, "uikit: dismissal of a sheet that is not up ignored");
    return;
  }
  // Cleared first, because hiding the view can run viewWillDisappear, and a second dismissal from
  // there must find nothing up.
  presented_ = nullptr;
  sheet->presenting_ = nullptr;
  SheetHost* dialog = sheet_;
  sheet_ = nullptr;
  if (View* v = sheet->view_) {
    v->hide();
    v->setParent(nullptr);
  }
  if (dialog) endSheet(dialog);
}

void ViewController::dismiss() {
  if (presenting_) presenting_->dismissViewController(this);
}

}  // namespace uikit
