/*
 * Keeps the sharing bar's window and the invite and confirm dialogs, and registers the factories
 * that make them and the projector's popovers. QMMultiProjectorWindows makes each window on first
 * request and reuses it afterwards. The bar stores its frame with a bottom-left origin, and its
 * controller turns that into Qt's top-left one and back. When the bar is shown or gets a new
 * frame, or a dialog opens, visible dialogs are moved clear of it. Closing and confirming go back
 * through the window manager instead of directly from one dialog to the other.
 */
#include "qmmultiprojector/qmmultiprojectorwindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <utility>

#include "qmmultiprojector/qmmultiprojectorpopovers.h"
#include "qmmultiprojector/qmmultiprojectortips.h"

namespace {

// The main screen in the kit's coordinates; empty without one.
QRect screenQtFrame() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

}  // namespace

QMMultiProjectorShareingWindowController::QMMultiProjectorShareingWindowController() {
  // The bar keeps the window's frame as the design gives it (bottom-left
  // origin on the main screen); the kit's frame is turned here, once.
  bar_.setWindowFrameReader([this] {
    // Before the window is loaded the bar's stored frame is the answer, so reading the frame never
    // calls window().
    if (!isWindowLoaded()) return bar_.windowFrame();
    // Where the user dragged it: the position, which a move sets at once.
    const QPoint p = window()->pos();
    const QSize size = window()->size();
    // The reverse of the sum in applyFrame. On a screen 1080 high with its top at 0, a bar 40 high
    // at Qt y 100 has its bottom-left y at 1080 - 100 - 40 = 940.
    const QRect s = screenQtFrame();
    return uikit::Rect{p.x(), s.y() + s.height() - p.y() - size.height(), size.width(), size.height()};
  });
}

QMMultiProjectorShareingWindowController::~QMMultiProjectorShareingWindowController() {
  // Both handlers capture this, so they are removed before anything they use goes. The view holds
  // a reference to bar_ and is a child of the window; deleting it here also takes it off the
  // window's child list, so it is not freed twice.
  bar_.setWindowFrameReader({});
  bar_.setChangeHandler({});
  // Before the bar goes: the view lets go of it.
  delete view_;
  view_ = nullptr;
}

uikit::Rect QMMultiProjectorShareingWindowController::screenFrame() const {
  // y is 0 whatever the screen's Qt top is, because the bar's coordinates start at the bottom of
  // the main screen.
  const QRect s = screenQtFrame();
  return uikit::Rect{s.x(), 0, s.width(), s.height()};
}

std::unique_ptr<uikit::Window> QMMultiProjectorShareingWindowController::loadWindow() {
  return std::make_unique<uikit::Window>(uikit::Size{kQMBarWidth, kQMBarToolHeight});
}

void QMMultiProjectorShareingWindowController::windowDidLoad() {
  const uikit::Rect screen = screenFrame();
  // The bar learns the screen before it receives its first frame.
  bar_.setScreenFrame(screen);
  // This system reports no version: the newer-system branch of the top rule.
  bar_.setSystemVersion(std::nullopt);
  // Centres the bar at the top edge: on a screen 1920 wide, a bar 400 wide would start at (1920 -
  // 400) / 2 = 760. With a bottom-left origin, the top edge is the screen height less the bar's
  // height.
  const uikit::Rect top{int((screen.width - kQMBarWidth) * 0.5) + screen.x,
                        screen.y + screen.height - kQMBarToolHeight, kQMBarWidth, kQMBarToolHeight};
  bar_.setWindowFrame(top);
  applyFrame();
  window()->setMovableByWindowBackground(true);
}

void QMMultiProjectorShareingWindowController::applyFrame() {
  if (!isWindowLoaded()) return;
  const uikit::Rect f = bar_.windowFrame();
  // Only a new frame of the bar moves the window: a timer tick or a count
  // must not pull it back from where the user dragged it.
  if (applied_ && *applied_ == f) return;
  // Saved before the window moves and the handler runs, so a nested call with the same frame
  // returns at once.
  applied_ = f;
  const QRect s = screenQtFrame();
  window()->setGeometry(f.x, s.y() + s.height() - f.y - f.height, f.width, f.height);
  if (frameHandler_) frameHandler_();
}

// Can be called on every request to show the bar. The window is dressed once, and the bar is bound
// again only when the manager differs from the one it has.
void QMMultiProjectorShareingWindowController::setupView(
    const QMWindowManager::MultiProjectorManager& manager) {
  uikit::Window* win = window();
  if (!dressed_) {
    dressed_ = true;
    view_ = new QMMultiProjectorViewBarWidget(bar_, win);
    win->setBorderless(true);
    win->setBackgroundColor(uikit::Color::clear());
    win->setAttribute(Qt::WA_TranslucentBackground, true);
    // Above other windows without taking the keyboard; left to no window
    // manager on X11, so it shows on every desktop.
    win->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing window flags hides a visible window in Qt, so this is done once, before showWindow.
    win->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
    win->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    win->setAttribute(Qt::WA_ShowWithoutActivating, true);
    level_ = 24;
  }
  // Once per service: a new one rebinds the bar, which then starts afresh.
  if (setUp_ && bar_.projectorManager() == manager) return;
  // The flag is needed beside the comparison: a first call whose manager equals the bar's initial
  // one would otherwise be taken as already set up.
  setUp_ = true;
  bar_.setupViewWithProjectorManager(manager);
  // The view redraws on every change; the window follows the bar's frame.
  bar_.setChangeHandler([this] {
    if (view_) view_->refresh();
    applyFrame();
  });
  // Runs after the change handler is set, so a change reported by this first update reaches both
  // the view and the window.
  bar_.updateView();
  bar_.startTimer();
}

void QMMultiProjectorShareingWindowController::showWindow() {
  uikit::Window* win = window();
  applyFrame();
  win->show();
  win->raise();
  level_ = kShownLevel;
  // Called again although applyFrame may have called it: at that point the bar could still be
  // hidden, and keepPagesClearOfTheBar ignores a hidden bar.
  if (frameHandler_) frameHandler_();
}

// Only hides the window, so the view, the binding and the last applied frame are kept for the next
// time.
void QMMultiProjectorShareingWindowController::close() {
  if (isWindowLoaded()) window()->hide();
}

bool QMMultiProjectorShareingWindowController::isShown() const {
  // window() cannot be called on a const object, hence the cast. The loaded test comes first, so
  // asking whether the bar is shown does not call window() on an unloaded one.
  auto* self = const_cast<QMMultiProjectorShareingWindowController*>(this);
  return isWindowLoaded() && self->window()->isVisible();
}

// Keeps a reference, so the manager must outlive this object.
QMMultiProjectorWindows::QMMultiProjectorWindows(QMWindowManager& manager) : manager_(manager) {}

void QMMultiProjectorWindows::showMultiProjectorView(
    const QMWindowManager::MultiProjectorManager& manager) {
  if (!bar_) {
    bar_ = std::make_unique<QMMultiProjectorShareingWindowController>();
    // Set before setupView, so the first placement of the bar is already reported.
    bar_->setFrameHandler([this] { keepPagesClearOfTheBar(); });
  }
  bar_->setupView(manager);
  bar_->updateView();
  bar_->showWindow();
}

void QMMultiProjectorWindows::closeMultiProjectorView() {
  if (bar_) bar_->close();
}

void QMMultiProjectorWindows::showMultiProjectorInviteDialog(
    const QMWindowManager::MultiProjectorManager& manager) {
  if (!invite_) {
    invite_ = std::make_unique<QMMultiProjectorInviteViewController>(manager);
    // Closing goes through the manager, which keeps one route for closing whether the page or
    // other code asks.
    invite_->setCloseHandler([this] { manager_.closeMultiProjectorInviteDialog(); });
  }
  invite_->setConfirmShower(
      [this](const std::vector<QMMultiProjectorInviteViewController::Feed>& rooms, bool openAudio) {
        // The conference manager is read from the page when the user confirms, not captured when
        // the dialog opens, so a later change of manager is respected.
        manager_.showMultiProjectorConfirmDialogWithManager(
            invite_ ? invite_->conferenceManager() : nullptr, rooms, false, true, openAudio);
      });
  invite_->setConferenceManager(manager);
  // The window controller refers to the page, so the page is made first and must not be replaced
  // while the window controller exists.
  if (!inviteWindow_) inviteWindow_ = std::make_unique<QMMultiProjectorInviteWindowController>(*invite_);
  invite_->updateView();
  inviteWindow_->show();
  // Comes after show because pages that are not visible are skipped.
  keepPagesClearOfTheBar();
}

void QMMultiProjectorWindows::closeMultiProjectorInviteDialog() {
  if (inviteWindow_) inviteWindow_->close();
}

void QMMultiProjectorWindows::showMultiProjectorConfirmDialog(
    const QMWindowManager::MultiProjectorManager& manager,
    const QMWindowManager::MultiProjectorFeeds& list, bool selectedDefault, bool roomBusy,
    bool openAudio) {
  if (!confirm_) {
    confirm_ = std::make_unique<QMMultiProjectorConfirmViewController>(manager);
    confirm_->setCloseHandler([this] { manager_.closeMultiProjectorConfirmDialog(); });
  }
  // Set on every call, because a reused page would otherwise keep the manager from the last time.
  confirm_->setConferenceManager(manager);
  confirm_->showMultiProjectorConfirmDialogWithList(list, selectedDefault, roomBusy, openAudio);
  if (!confirmWindow_)
    confirmWindow_ = std::make_unique<QMMultiProjectorConfirmWindowController>(*confirm_);
  confirmWindow_->show();
  keepPagesClearOfTheBar();
}

// All rects here are in Qt's top-left coordinates, unlike the bar's stored frame. Nothing is moved
// while the bar is absent or hidden.
void QMMultiProjectorWindows::keepPagesClearOfTheBar() {
  if (!bar_ || !bar_->isShown()) return;
  QWidget* bar = bar_->window();
  const QRect screen = screenQtFrame();
  const uikit::Rect barFrame{bar->x(), bar->y(), bar->width(), bar->height()};
  const uikit::Rect screenFrame{screen.x(), screen.y(), screen.width(), screen.height()};
  for (uikit::WindowController* page : {static_cast<uikit::WindowController*>(inviteWindow_.get()),
                                        static_cast<uikit::WindowController*>(confirmWindow_.get())}) {
    // A dialog that was never opened is a null pointer, and the loaded test comes before window(),
    // so this loop only looks at windows already on screen.
    if (page == nullptr || !page->isWindowLoaded() || !page->window()->isVisible()) continue;
    QWidget* w = page->window();
    const uikit::Rect clear =
        QMClearOfTheBar(uikit::Rect{w->x(), w->y(), w->width(), w->height()}, barFrame, screenFrame);
    // Moves the page only if its position really changes, so one that is already clear stays where
    // the user put it.
    if (clear.x != w->x() || clear.y != w->y()) w->move(clear.x, clear.y);
  }
}

void QMMultiProjectorWindows::closeMultiProjectorConfirmDialog() {
  if (confirmWindow_) confirmWindow_->close();
}

// Runs from each projection window's constructor, so it may be called many times. The factories
// capture nothing and make a new object only when the manager asks for one.
void QMMultiProjectorRegister() {
  QMPopoverViewManager::registerFactory(
      QMMultiProjectorTipsViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMultiProjectorTipsViewController>(nibName, std::move(bundle));
      });
  QMPopoverViewManager::registerFactory(
      QMMultiProjectorDialogViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMultiProjectorDialogViewController>(nibName, std::move(bundle));
      });
  QMPopoverViewManager::registerFactory(
      QMMultiProjectorRobRoomViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMultiProjectorRobRoomViewController>(nibName, std::move(bundle));
      });
  QMPopoverViewManager::registerFactory(
      QMMultiProjectorCallDescViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMultiProjectorCallDescViewController>(nibName, std::move(bundle));
      });
  QMWindowManager::registerMultiProjectorFactory(
      [](QMWindowManager& manager) -> std::unique_ptr<QMWindowManager::MultiProjectorWindows> {
        return std::make_unique<QMMultiProjectorWindows>(manager);
      });
}
