#include "qmviews/qmwindowmanager.h"

#include "foundation/queue.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/userpersistentdata.h"
#include "qmviews/qmenternamewindow.h"
#include "qmviews_internal.h"
#include "uikit/main_thread.h"

QMWindowManager* QMWindowManager::sharedInstance() {
  return uikit::shareInstance<QMWindowManager>();
}

QMWindowManager::QMWindowManager(NameStore store) : store_(std::move(store)) {
  if (!store_) {
    store_ = [](const std::string& name) {
      return UserPersistentData::sharedInstance().writeQenNames(name);
    };
  }
}

QMWindowManager::~QMWindowManager() = default;

void QMWindowManager::onMain(Block block) {
  QMPerformBlockOnMainThread([alive = std::weak_ptr<int>(alive_), block = std::move(block)] {
    if (alive.lock()) block();
  });
}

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
  window->setGeometry(origin.x, origin.y, window->width(), window->height());
}

void QMWindowManager::attachedShow(uikit::WindowController& controller,
                                   std::optional<uikit::Point> origin) {
  uikit::Window* window = controller.window();
  if (uikit::Window* parent = parentWindow_) {
    const uikit::Rect p = windowFrame(parent);
    parent->addChildWindow(window);
    setWindowOrigin(window, origin.value_or(uikit::Point{
                                p.x + (p.width - window->width()) / 2,
                                p.y + (p.height - window->height()) / 2}));
  }
  controller.showWindow();
}

// ---- Dialogs

void QMWindowManager::showToastDialog(QMToastDialogRequest request) {
  // Always queued, so a dialog asked for from a dialog's closure shows after
  // that closure's dialog has gone.
  auto shared = std::make_shared<QMToastDialogRequest>(std::move(request));
  foundation::Queue::main().async([this, alive = std::weak_ptr<int>(alive_), shared] {
    if (!alive.lock()) return;
    if (!toastDialogWindowController_) {
      toastDialogWindowController_ = std::make_unique<QMToastDialogWindowController>(
          QMToastDialogWindowController::kNibName, parentWindow_, *this);
    }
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
  showToastDialog(QMToastDialogRequest{title, desc, firstButtonText, firstButtonBgColor,
                                       secondButtonText, secondBorderColor, secondButtonBgColor,
                                       secondButtonTextColor, showThirdButton,
                                       std::move(firstBlock), std::move(secondBlock),
                                       std::move(thirdBlock)});
}

void QMWindowManager::closeToastDialog() {
  onMain([this] {
    if (toastDialogWindowController_) toastDialogWindowController_->window()->close();
  });
}

// ---- The phone call-in tip

void QMWindowManager::showToastTipsWindow() {
  onMain([this] {
    if (!toastTipsWindowController_) {
      toastTipsWindowController_ =
          std::make_unique<QMToastTipsWindowController>(QMToastTipsWindowController::kNibName);
    }
    attachedShow(*toastTipsWindowController_);
  });
}

void QMWindowManager::closeToastTipsWindow() {
  onMain([this] {
    if (toastTipsWindowController_) toastTipsWindowController_->window()->close();
  });
}

// ---- The enter-name window

void QMWindowManager::showEnterNameDialogWithCompletionHandler(Block completion) {
  onMain([this, completion = std::move(completion)]() mutable {
    pendingNames_.push_back(std::move(completion));
    if (pendingNames_.size() > 1) return;  // the window is up: the same answer serves
    if (!enterNameWindowController_) {
      enterNameWindowController_ = std::make_unique<QMEnterNameWindowController>();
    }
    enterNameWindowController_->setAnswerHandler(
        [this](const std::optional<std::string>& name) {
          if (name && !store_(*name)) {
            QMLogWarn(qmviews::kModule, "the display name could not be stored");
          }
          std::vector<Block> answered;
          answered.swap(pendingNames_);
          for (const Block& block : answered) {
            if (block) block();
          }
        });
    attachedShow(*enterNameWindowController_);
  });
}

void QMWindowManager::closeEnterNameDialog() {
  onMain([this] {
    if (enterNameWindowController_) enterNameWindowController_->cancelButtonPressed();
  });
}

// ---- The call-room window

namespace {

QMWindowManager::CallRoomFactory& callRoomFactory() {
  static auto* factory = new QMWindowManager::CallRoomFactory();
  return *factory;
}

}  // namespace

void QMWindowManager::registerCallRoomFactory(CallRoomFactory factory) {
  UIKIT_REQUIRE_MAIN_THREAD();
  callRoomFactory() = std::move(factory);
}

void QMWindowManager::showCallRoomDialogWithConferenceManager(const CallRoomManager& manager) {
  onMain([this, manager] {
    if (!callRoomWindowController_) {
      const CallRoomFactory& factory = callRoomFactory();
      if (!factory) {
        QMLogWarn(qmviews::kModule, "showCallRoomDialogWithConferenceManager: no call-room window");
        return;
      }
      callRoomWindowController_ = factory(kCallRoomNibName, manager);
      if (!callRoomWindowController_) return;
      callRoomWindowController_->setupView();
    }
    callRoomWindowController_->showWithConferenceManager(manager);
    attachedShow(*callRoomWindowController_);
  });
}

void QMWindowManager::closeCallRoomWindow() {
  onMain([this] {
    if (callRoomWindowController_ && callRoomWindowController_->isWindowLoaded()) {
      callRoomWindowController_->window()->close();
    }
  });
}
