/*
 * Shows and closes the windows around a meeting: the toast dialog, the phone call-in tip, the
 * enter-name window, the call room and the multi-room projection. A controller is made when first
 * needed and kept for later shows, and a close request for one not yet made does nothing. Show and
 * close requests are handed to the main thread with the manager's lifetime handle. The call-room
 * and projection windows come from factories, which have to be registered before the first show.
 */
#include "qmviews/qmwindowmanager.h"

#include "foundation/queue.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/userpersistentdata.h"
#include "qmviews/qmenternamewindow.h"
#include "qmviews_internal.h"
#include "uikit/main_thread.h"

QMWindowManager* QMWindowManager::sharedInstance() {
  return uikit::shareInstance<QMWindowManager>();
}

// An empty store is replaced by the one that writes to the user's persistent data. The answer
// handler calls store_ without testing it, and calling an empty std::function would throw.
QMWindowManager::QMWindowManager(NameStore store) : store_(std::move(store)) {
  if (!store_) {
    store_ = [](const std::string& name) {
      return UserPersistentData::sharedInstance().writeQenNames(name);
    };
  }
}

QMWindowManager::~QMWindowManager() = default;

void QMWindowManager::parentWindowInit(uikit::Window* window) {
  UIKIT_REQUIRE_MAIN_THREAD();
  parentWindow_ = window;
}

uikit::Rect QMWindowManager::windowFrame(const uikit::Window* window) {
  if (!window) return uikit::Rect{};
  const QRect g = window->geometry();
  return uikit::Rect{g.x(), g.y(), g.width(), g.height()};
}

void QMWindowManager::setWindowOrigin(uikit::Window* window, uikit::Point origin) {
  // Passing the current width and height makes this a move without a resize.
  window->setGeometry(origin.x, origin.y, window->width(), window->height());
}

void QMWindowManager::attachedShow(uikit::WindowController& controller,
                                   std::optional<uikit::Point> origin) {
  uikit::Window* window = controller.window();
  // Without an origin the window is centred on the parent: a 400 by 300 window over an 800 by 600
  // parent at (100, 50) lands at (300, 200). With no parent set, the window is shown where it is
  // and a given origin is not used.
  if (uikit::Window* parent = parentWindow_) {
    const uikit::Rect p = windowFrame(parent);
    parent->addChildWindow(window);
    setWindowOrigin(window, origin.value_or(uikit::Point{
                                p.x + (p.width - window->width()) / 2,
                                p.y + (p.height - window->height()) / 2}));
  }
  // Comes after the placing, so the window does not first appear at its old position.
  controller.showWindow();
}

// ---- Dialogs

void QMWindowManager::showToastDialog(QMToastDialogRequest request) {
  // Always queued, so a dialog asked for from a dialog's closure shows after
  // that closure's dialog has gone.
  auto shared = std::make_shared<QMToastDialogRequest>(std::move(request));
  QMQueueOnMain(lifetime_, [this, shared] {
    if (!toastDialogWindowController_) {
      // The parent is handed over once, when the controller is made; later dialogs reuse that
      // controller.
      toastDialogWindowController_ = std::make_unique<QMToastDialogWindowController>(
          QMToastDialogWindowController::kNibName, parentWindow_, *this);
    }
    // Moves the texts and blocks out of the shared request, so this closure is good for a single
    // run.
    toastDialogWindowController_->showToastDialog(std::move(*shared));
    toastDialogWindowController_->showWindow();
  });
}

void QMWindowManager::showToastDialogWithTitle(
    const std::optional<std::string>& title, const std::optional<std::string>& desc,
    const std::optional<std::string>& firstButtonText, const QMColor& firstButtonBgColor,
    const std::optional<std::string>& secondButtonText, const QMColor& secondBorderColor,
    const QMColor& secondButtonBgColor, const QMColor& secondButtonTextColor, bool showThirdButton,
    Block firstBlock, Block secondBlock, Block thirdBlock) {
  // The values are matched by position, and several neighbours have the same type, so a swapped
  // pair would still compile.
  showToastDialog(QMToastDialogRequest{title, desc, firstButtonText, firstButtonBgColor,
                                       secondButtonText, secondBorderColor, secondButtonBgColor,
                                       secondButtonTextColor, showThirdButton,
                                       std::move(firstBlock), std::move(secondBlock),
                                       std::move(thirdBlock)});
}

void QMWindowManager::closeToastDialog() {
  QMOnMain(lifetime_, [this] {
    if (toastDialogWindowController_) toastDialogWindowController_->window()->close();
  });
}

// ---- The phone call-in tip

void QMWindowManager::showToastTipsWindow() {
  QMOnMain(lifetime_, [this] {
    if (!toastTipsWindowController_) {
      toastTipsWindowController_ =
          std::make_unique<QMToastTipsWindowController>(QMToastTipsWindowController::kNibName);
    }
    attachedShow(*toastTipsWindowController_);
  });
}

void QMWindowManager::closeToastTipsWindow() {
  QMOnMain(lifetime_, [this] {
    if (toastTipsWindowController_) toastTipsWindowController_->window()->close();
  });
}

// ---- The enter-name window

void QMWindowManager::showEnterNameDialogWithCompletionHandler(Block completion) {
  // The lambda is mutable so that the captured completion can be moved into the list.
  QMOnMain(lifetime_, [this, completion = std::move(completion)]() mutable {
    pendingNames_.push_back(std::move(completion));
    // Two requests before an answer leave two blocks and one window; the single answer then runs
    // both, in the order they were asked.
    if (pendingNames_.size() > 1) return;  // the window is up: the same answer serves
    if (!enterNameWindowController_) {
      enterNameWindowController_ = std::make_unique<QMEnterNameWindowController>();
    }
    enterNameWindowController_->setAnswerHandler(
        [this](const std::optional<std::string>& name) {
          // No name means nothing is stored, but the waiting blocks still run. A failed store is
          // logged and does not hold them back either.
          if (name && !store_(*name)) {
            QMLogWarn(qmviews::kModule, "the display name could not be stored");
          }
          std::vector<Block> answered;
          // The list is emptied before a block runs. A block that asks for the name again then
          // starts a fresh list and gets the window, and it does not change the vector being
          // walked.
          answered.swap(pendingNames_);
          for (const Block& block : answered) {
            if (block) block();
          }
        });
    attachedShow(*enterNameWindowController_);
  });
}

void QMWindowManager::closeEnterNameDialog() {
  QMOnMain(lifetime_, [this] {
    // Presses cancel instead of closing the window directly. pendingNames_ is emptied in the
    // answer handler alone, and a list left filled would keep later requests from showing the
    // window.
    if (enterNameWindowController_) enterNameWindowController_->cancelButtonPressed();
  });
}

// ---- The call-room window

namespace {

// Made on first use, so registration does not depend on the order in which static objects are
// initialised.
QMWindowManager::CallRoomFactory& callRoomFactory() {
  static auto* factory = new QMWindowManager::CallRoomFactory();
  return *factory;
}

}  // namespace

void QMWindowManager::registerCallRoomFactory(CallRoomFactory factory) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // No lock guards the factory; setting it is bound to the main thread, where the show closures
  // read it.
  callRoomFactory() = std::move(factory);
}

void QMWindowManager::showCallRoomDialogWithConferenceManager(const CallRoomManager& manager) {
  QMOnMain(lifetime_, [this, manager] {
    if (!callRoomWindowController_) {
      const CallRoomFactory& factory = callRoomFactory();
      if (!factory) {
        QMLogWarn(qmviews::kModule, "showCallRoomDialogWithConferenceManager: no call-room window");
        return;
      }
      callRoomWindowController_ = factory(kCallRoomNibName, manager);
      // A factory may give nothing. Nothing is kept then, so the next show asks it again.
      if (!callRoomWindowController_) return;
      callRoomWindowController_->setupView();
    }
    // Runs on each show, because a kept window may have been made for another manager than the one
    // passed now.
    callRoomWindowController_->showWithConferenceManager(manager);
    attachedShow(*callRoomWindowController_);
  });
}

void QMWindowManager::closeCallRoomWindow() {
  QMOnMain(lifetime_, [this] {
    // A controller can exist without a loaded window, and then there is nothing to close.
    if (callRoomWindowController_ && callRoomWindowController_->isWindowLoaded()) {
      callRoomWindowController_->window()->close();
    }
  });
}

// ---- The multi-room projection's windows.

namespace {
QMWindowManager::MultiProjectorFactory& multiProjectorFactory() {
  static auto* factory = new QMWindowManager::MultiProjectorFactory();
  return *factory;
}
}  // namespace

void QMWindowManager::registerMultiProjectorFactory(MultiProjectorFactory factory) {
  UIKIT_REQUIRE_MAIN_THREAD();
  multiProjectorFactory() = std::move(factory);
}

// Shared by the three projection shows. The result is null when no factory is registered or the
// factory gives nothing, so callers have to test it; a later call tries again.
QMWindowManager::MultiProjectorWindows* QMWindowManager::makeMultiProjectorWindows() {
  if (!multiProjectorWindows_) {
    const MultiProjectorFactory& factory = multiProjectorFactory();
    if (!factory) {
      QMLogWarn(qmviews::kModule, "no multi-projector windows");
      return nullptr;
    }
    multiProjectorWindows_ = factory(*this);
  }
  return multiProjectorWindows_.get();
}

void QMWindowManager::showMultiProjectorViewWithManager(const MultiProjectorManager& manager) {
  QMOnMain(lifetime_, [this, manager] {
    if (auto* windows = makeMultiProjectorWindows()) windows->showMultiProjectorView(manager);
  });
}

void QMWindowManager::closeMultiProjectorView() {
  QMOnMain(lifetime_, [this] {
    if (multiProjectorWindows_) multiProjectorWindows_->closeMultiProjectorView();
  });
}

void QMWindowManager::showMultiProjectorInviteDialogWithManager(
    const MultiProjectorManager& manager) {
  QMOnMain(lifetime_, [this, manager] {
    if (auto* windows = makeMultiProjectorWindows())
      windows->showMultiProjectorInviteDialog(manager);
  });
}

void QMWindowManager::closeMultiProjectorInviteDialog() {
  QMOnMain(lifetime_, [this] {
    if (multiProjectorWindows_) multiProjectorWindows_->closeMultiProjectorInviteDialog();
  });
}

void QMWindowManager::showMultiProjectorConfirmDialogWithManager(
    const MultiProjectorManager& manager, const MultiProjectorFeeds& list,
    bool shouleSelectedDefault, bool isRoomBusyStatus, bool isOpenAudio) {
  // Copies the manager, the feeds and the flags into the closure, since the references may be gone
  // by the time it runs.
  QMOnMain(lifetime_, [=] {
    if (auto* windows = makeMultiProjectorWindows()) {
      windows->showMultiProjectorConfirmDialog(manager, list, shouleSelectedDefault,
                                               isRoomBusyStatus, isOpenAudio);
    }
  });
}

void QMWindowManager::closeMultiProjectorConfirmDialog() {
  QMOnMain(lifetime_, [this] {
    if (multiProjectorWindows_) multiProjectorWindows_->closeMultiProjectorConfirmDialog();
  });
}
