#include "qmwindow/qmuisdkmeetingwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QWindowStateChangeEvent>
#include <utility>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmutility.h"
#include "qmviews/qmmanagerservices.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmwindowmanager.h"
#include "qmwindow/qmdisplaypower.h"
#include "qmwindow/qmmeetinglayoutviewcontroller.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "uikit/key_monitor.h"
#include "uikit/main_thread.h"

const QMCodeRow QMUISDKMeetingWindow::kErrorRows[kErrorRowCount] = {
    {2, 0}, {4, 2}, {5, 1}, {6, 6}, {7, 4}, {8, 8}, {9, 3}, {10, 5}, {11, 7},
};
const QMCodeRow QMUISDKMeetingWindow::kFinishRows[kFinishRowCount] = {
    {0, 0}, {4, 3}, {5, 1}, {8, 2}, {9, 4}, {10, 5},
};

namespace {

template <size_t N>
std::optional<int64_t> lookUp(const QMCodeRow (&rows)[N], int64_t code) {
  for (const QMCodeRow& row : rows) {
    if (row.internal == code) return row.host;
  }
  return std::nullopt;
}

// A missing microphone, camera or speaker: the meeting goes on without it.
constexpr int64_t kMissingDeviceError = 9;
// The finish of a user who left from the tool bar.
constexpr int64_t kUserLeftFinish = 0;

// Member events the host is told about.
constexpr int64_t kLastMemberEvent = 8;

// The window's size is the layout's; it has no title bar and drags by its
// header. Closing it ends the meeting, never the host application, whose
// own windows may all be hidden during the meeting.
class QMMainWindow : public uikit::Window {
 public:
  QMMainWindow()
      : uikit::Window(uikit::Size{QMMeetingLayoutViewController::kWindowWidth,
                                  QMMeetingLayoutViewController::kWindowHeight}) {
    setAttribute(Qt::WA_QuitOnClose, false);
  }
  std::function<void()> moved;
  std::function<void()> screenChanged;
  std::function<void()> miniaturized;
  std::function<void()> deMiniaturized;
  // Full screen ended, by the layout or by the desktop.
  std::function<void()> leftFullScreen;

 protected:
  void moveEvent(QMoveEvent* event) override {
    uikit::Window::moveEvent(event);
    if (moved) moved();
  }
  void changeEvent(QEvent* event) override {
    uikit::Window::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    const Qt::WindowStates now = windowState();
    if (!(before & Qt::WindowMinimized) && (now & Qt::WindowMinimized) && miniaturized)
      miniaturized();
    if ((before & Qt::WindowMinimized) && !(now & Qt::WindowMinimized) && deMiniaturized)
      deMiniaturized();
    if ((before & Qt::WindowFullScreen) && !(now & Qt::WindowFullScreen) && leftFullScreen)
      leftFullScreen();
  }
  bool event(QEvent* event) override {
    // The widget hears of its window's move to another screen.
    if (event->type() == QEvent::ScreenChangeInternal && isVisible() && screenChanged)
      screenChanged();
    return uikit::Window::event(event);
  }
};

// What the service reports to: the window, held weakly, so the service
// (which the window owns) never keeps the window alive.
class WindowReports : public QMSDKMeetingEventDelegate {
 public:
  explicit WindowReports(std::weak_ptr<QMUISDKMeetingWindow> window)
      : window_(std::move(window)) {}
  void onMeetingJoined() override {
    if (auto w = window_.lock()) w->onMeetingJoined();
  }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    if (auto w = window_.lock()) w->onError(code, reason);
  }
  void onMeetingFinish(int64_t code, const std::optional<std::string>& reason) override {
    if (auto w = window_.lock()) w->onMeetingFinish(code, reason);
  }
  void onMeetingUserStatusChange(const std::shared_ptr<QMSDKMeetingUser>& user,
                                 int64_t event) override {
    if (auto w = window_.lock()) w->onMeetingUserStatusChange(user, event);
  }

 private:
  std::weak_ptr<QMUISDKMeetingWindow> window_;
};

}  // namespace

std::optional<int64_t> QMUISDKMeetingWindow::hostError(int64_t internal) {
  return lookUp(kErrorRows, internal);
}

std::optional<int64_t> QMUISDKMeetingWindow::hostFinish(int64_t internal) {
  return lookUp(kFinishRows, internal);
}

QMUISDKMeetingWindow::QMUISDKMeetingWindow(
    std::shared_ptr<QMUISDKGuiConfigInternal> uiConfig,
    std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig,
    std::shared_ptr<QMUISDKMeetingEventDelegate> delegate)
    : guiConfig_(std::move(uiConfig)),
      meetingConfig_(std::move(meetingConfig)),
      delegate_(std::move(delegate)),
      power_(std::make_unique<QMDisplayPower>()) {}

std::shared_ptr<QMUISDKMeetingWindow> QMUISDKMeetingWindow::create(
    std::shared_ptr<QMUISDKGuiConfigInternal> uiConfig,
    std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig,
    std::shared_ptr<QMUISDKMeetingEventDelegate> delegate,
    std::shared_ptr<QMConferenceServices> services) {
  std::shared_ptr<QMUISDKMeetingWindow> controller(new QMUISDKMeetingWindow(
      std::move(uiConfig), std::move(meetingConfig), std::move(delegate)));
  controller->build(std::move(services));
  return controller;
}

void QMUISDKMeetingWindow::build(std::shared_ptr<QMConferenceServices> services) {
  // Asking for the window loads it: the window-loaded steps run before the
  // service exists.
  QMWindowManager::sharedInstance()->parentWindowInit(window());
  conferenceManager_ = QMMakeConferenceService(
      meetingConfig_, std::make_shared<WindowReports>(weak_from_this()),
      services ? std::move(services) : std::make_shared<QMManagerServices>());
  layout_ = std::make_shared<QMMeetingLayoutViewController>(conferenceManager_, guiConfig_,
                                                            delegate_);
  layout_->attach(layout_);
}

QMUISDKMeetingWindow::~QMUISDKMeetingWindow() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  eventMonitor_.reset();
  if (isWindowLoaded() && !willCloseRan_) {
    destroying_ = true;
    window()->setWillCloseHandler({});
    windowWillClose();
  }
}

std::unique_ptr<uikit::Window> QMUISDKMeetingWindow::loadWindow() {
  auto window = std::make_unique<QMMainWindow>();
  const QMLifetimeHandle life = lifetime_;
  window->moved = life.guard([this] { windowDidMove(); });
  window->screenChanged = life.guard([this] { windowDidChangeScreen(); });
  window->miniaturized = life.guard([this] { windowDidMiniaturize(); });
  window->deMiniaturized = life.guard([this] { windowDidDeMiniaturize(); });
  window->leftFullScreen = life.guard([this] { windowWillExitFullScreen(); });
  return window;
}

void QMUISDKMeetingWindow::windowDidLoad() {
  uikit::Window* w = window();
  w->setBackgroundColor(uikit::Color::white());
  w->setBorderless(true);
  w->setMovableByWindowBackground(true);
  const QMLifetimeHandle life = lifetime_;
  w->setWillCloseHandler(life.guard([this] { windowWillClose(); }));
  // Escape in this window goes to the layout and no further; Escape in
  // another window (a settings window, a dialog, a popover) closes that
  // one, and every other key goes on.
  eventMonitor_ = std::make_unique<uikit::KeyDownMonitor>([this, life](const QKeyEvent& e) {
    if (!life.alive() || e.key() != Qt::Key_Escape) return true;
    const QWidget* to = uikit::KeyDownMonitor::receiver();
    if (to != nullptr && to->window() != window()) return true;
    if (layout_) layout_->escPressed();
    return false;
  });
  // The kit's light look, whatever the desktop's theme.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    app->setPalette(app->style()->standardPalette());
  power_->createAssertion();
  power_->registerForSleep();
  qmnotify::observe<qmnotify::QMHostUtilsCloseAppNotify>(
      this, [this, life] { QMOnMain(life, [this] { closeWindow(); }); });
}

void QMUISDKMeetingWindow::joinMeeting() {
  // The layout's views exist before the service's first report reaches them.
  layout_->view();
  conferenceManager_->joinMeeting();
  window()->setContentViewController(layout_.get());
  window()->setContentSize(uikit::Size{QMMeetingLayoutViewController::kWindowWidth,
                                       QMMeetingLayoutViewController::kWindowHeight});
  showWindow();
}

void QMUISDKMeetingWindow::closeWindow() {
  if (closed_) return;
  closed_ = true;
  power_->releaseAssertion();
  if (isWindowLoaded()) close();
}

void QMUISDKMeetingWindow::closeOnMain() {
  QMOnMain(weak_from_this(), [this] { closeWindow(); });
}

void QMUISDKMeetingWindow::onMeetingJoined() {
  if (delegate_) delegate_->onMeetingJoined();
}

void QMUISDKMeetingWindow::onError(int64_t code, const std::optional<std::string>& reason) {
  if (code != kMissingDeviceError || !(meetingConfig_ && meetingConfig_->allowNoMic()))
    ended_ = true;
  if (auto host = hostError(code); host && delegate_) delegate_->onError(*host, reason);
  if (meetingConfig_ && meetingConfig_->allowNoMic()) {
    // The host decides. A missing device leaves the meeting running; any
    // other error ended it, and the leave page says so until the window is
    // closed with its own close circle.
    if (code != kMissingDeviceError && layout_) layout_->showLeaveMeetingPage();
    return;
  }
  closeOnMain();
}

void QMUISDKMeetingWindow::onMeetingFinish(int64_t code,
                                           const std::optional<std::string>& reason) {
  ended_ = true;
  closeOnMain();
  if (auto host = hostFinish(code); host && delegate_) delegate_->onMeetingFinish(*host, reason);
}

void QMUISDKMeetingWindow::onMeetingUserStatusChange(const std::shared_ptr<QMSDKMeetingUser>& user,
                                                     int64_t event) {
  if (!delegate_ ||
      !delegate_->respondsToSelector(QMUISDKMeetingEventSelector::kOnMeetingUserStatusChange))
    return;
  if (event < 0 || event > kLastMemberEvent) return;
  delegate_->onMeetingUserStatusChange(user, event);
}

void QMUISDKMeetingWindow::windowDidMove() { qmnotify::post<qmnotify::WindowDidChangeMove>(this); }
void QMUISDKMeetingWindow::windowDidChangeScreen() {
  qmnotify::post<qmnotify::WindowDidChangeScreen>(this);
}
void QMUISDKMeetingWindow::windowDidMiniaturize() {
  qmnotify::post<qmnotify::WindowDidMiniaturize>(this);
}
void QMUISDKMeetingWindow::windowDidDeMiniaturize() {
  qmnotify::post<qmnotify::WindowDidDeMiniaturize>(this);
}
void QMUISDKMeetingWindow::windowWillExitFullScreen() {
  if (layout_) layout_->exitFullScreen();
}

void QMUISDKMeetingWindow::tellHostTheUserLeft() {
  if (ended_ || !delegate_ || (meetingConfig_ && meetingConfig_->isQenInternal())) return;
  // A window closed by its close circle (the entering screen's, or the
  // desktop's) ends the meeting without a report of its own. A report that
  // follows the closing in the same turn (the tool bar's leave) is the one
  // the host hears; otherwise the host hears that the user left, so that it
  // does not wait for a meeting that is gone.
  std::shared_ptr<QMUISDKMeetingEventDelegate> delegate = delegate_;
  QMQueueOnMain(weak_from_this(), [this, delegate] {
    if (ended_.exchange(true)) return;
    if (auto host = hostFinish(kUserLeftFinish)) delegate->onMeetingFinish(*host, std::nullopt);
  });
}

void QMUISDKMeetingWindow::windowWillClose() {
  if (willCloseRan_) return;
  willCloseRan_ = true;
  closed_ = true;
  if (conferenceManager_) conferenceManager_->leave();
  tellHostTheUserLeft();
  // Nothing after the window: the sleep registration and the assertion go
  // with it.
  power_->unregisterForSleep();
  power_->releaseAssertion();
  eventMonitor_.reset();
  if (layout_) {
    if (layout_->isViewLoaded()) layout_->view()->setParent(nullptr);
    if (layout_->bigVideoView && layout_->bigVideoView->rendererView()) {
      auto renderer = layout_->bigVideoView->rendererView();
      if (auto client = layout_->bigVideoView->client()) client->removeRenderer(renderer);
    }
    layout_->releaseRenderView();
  }
  QMPopoverViewManager::resetPopoverManager();
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  // The host keeps its entry, and so this controller, until its next join:
  // the layout (every view of the meeting, the chat page among them) and
  // the service that left go now, from the queue, not inside the close
  // that got here. From the destructor they go with the controller.
  if (destroying_) return;
  std::shared_ptr<QMMeetingLayoutViewController> layout = std::move(layout_);
  std::shared_ptr<QMConferenceManagerProtocol> service = std::move(conferenceManager_);
  foundation::Queue::main().async([layout, service]() mutable {
    layout.reset();
    service.reset();
  });
}
