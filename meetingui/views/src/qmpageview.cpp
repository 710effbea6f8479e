/*
 * Hosts web pages in Qt widgets and carries messages between them and the application. The base
 * view builds a page bridge, gives it handlers for its load events and lays a failure panel with a
 * retry button over the page. Outgoing calls are moved to the main thread and sent as an action
 * with a parameter; a view made with dropBeforeLoad discards them until a load has finished. The
 * caption and chat views add their own messages on top, and the registry forwards records to the
 * view it holds when the queued block runs.
 */
#include "qmviews/qmpageview.h"

#include <QResizeEvent>

#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmpagemessages.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"
#include "webview/scriptbridge.h"
#include "webview/webview.h"

namespace {

constexpr const char* kWindowProperty = "qenmeetingMac";

// The web view and its script bridge, as the page views use them.
class WebPageBridge : public QMPageBridge {
 public:
  // view_ is a QPointer because the parent widget can also delete the web view; the pointer then
  // turns null and the guarded calls here do nothing.
  explicit WebPageBridge(QWidget* parent) : view_(new webview::WebView(parent)) {
    bridge_ = webview::ScriptBridge::bridgeForWebView(view_);
  }
  ~WebPageBridge() override {
    // The script bridge was obtained from the web view, so it is released while that view still
    // exists. Deleting a null view_ is harmless.
    bridge_.reset();
    delete view_.data();
  }
  QWidget* widget() override { return view_; }
  void setEvents(Events events) override {
    if (!view_) return;
    view_->setFinishLoadHandler(std::move(events.finishLoad));
    view_->setWindowObjectClearedHandler(std::move(events.windowCleared));
    auto failed = std::move(events.loadFailed);
    view_->setLoadFailedHandler([failed](const webview::LoadFailure& f) {
      if (failed) failed(f.reason);
    });
    view_->setAlertHandler(std::move(events.alert));
  }
  void addWindowProperty(const std::string& name) override {
    if (view_) view_->addWindowProperty(name);
  }
  void loadRequest(const std::string& address) override {
    // The CA file setting is read again for each load and has to be in place before the request
    // starts.
    webview::WebView::setTrustedCaFile(QMSDKNetworkSettings::caFile().value_or(std::string()));
    if (view_) view_->loadRequest(address);
  }
  void callHandler(const std::string& name, const nlohmann::json& data, Reply reply) override {
    bridge_->callHandler(name, data, std::move(reply));
  }
  void registerHandler(const std::string& name, Receive receive) override {
    bridge_->registerHandler(name, std::move(receive));
  }

 private:
  QPointer<webview::WebView> view_;
  std::unique_ptr<webview::ScriptBridge> bridge_;
};

QMPageBridge::Factory& factorySlot() {
  static QMPageBridge::Factory factory;
  return factory;
}

}  // namespace

std::unique_ptr<QMPageBridge> QMPageBridge::make(QWidget* parent) {
  // An installed factory replaces the web view for pages built from then on; setting an empty one
  // brings WebPageBridge back.
  if (factorySlot()) return factorySlot()(parent);
  return std::make_unique<WebPageBridge>(parent);
}

void QMPageBridge::setFactory(Factory factory) { factorySlot() = std::move(factory); }

// ---- the base view ----

QMPageView::QMPageView(QWidget* parent, const char* logTag, bool dropBeforeLoad)
    : QMView(parent), logTag_(logTag), dropBeforeLoad_(dropBeforeLoad) {
  setupView();
}

// The web view is also a child of this widget. Deleting it here takes it off the child list, so
// QWidget's destructor doesn't meet it again.
QMPageView::~QMPageView() { bridge_.reset(); }

void QMPageView::setupView() {
  bridge_ = QMPageBridge::make(this);
  // The handlers hold a QPointer, not a bare this, so an event arriving after the view is gone
  // does nothing.
  QPointer<QMPageView> self(this);
  QMPageBridge::Events events;
  events.finishLoad = [self] {
    if (self) self->webViewDidFinishLoad();
  };
  events.windowCleared = [self] {
    if (self) self->webViewDidClearWindowObject();
  };
  events.loadFailed = [self](const std::string& reason) {
    if (self) self->webViewDidFailLoad(reason);
  };
  // Captured by itself, so an alert is logged without touching the view. The string must outlive
  // the handler, as the literals passed by the views below do.
  const char* tag = logTag_;
  events.alert = [tag](const std::string& message) {
    QMLogInfo(tag, "webview alert message: %s", message.c_str());
  };
  bridge_->setEvents(std::move(events));
  bridge_->addWindowProperty(kWindowProperty);
  webviewIsLoad_ = false;

  failedView_ = new QMView(this);
  failedView_->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  failedLabel_ = new uikit::Label(QMViewsText("PAGE_LOAD_FAILED"), failedView_);
  failedLabel_->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 14));
  failedLabel_->setTextColor(qmviews::hex("#1F3858", 0.6));
  failedLabel_->setTextAlignment(uikit::TextAlignment::kCenter);
  retryButton_ = new NXFancyButton(failedView_);
  retryButton_->setBackgroundColor(qmviews::hex("#0079F2", 1.0), 4);
  retryButton_->setFancyTitleWithText(QMViewsText("PAGE_LOAD_RETRY"), qmviews::hex("#FFFFFF", 1.0),
                                      QMFontUtils::fontWithName(qmviews::kRegularFont, 14));
  QObject::connect(retryButton_, &QPushButton::clicked, this, [self] {
    if (self) self->retry();
  });
  failedView_->hide();
  layoutPage();
}

void QMPageView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  layoutPage();
}

void QMPageView::layoutPage() {
  if (QWidget* page = bridge_ ? bridge_->widget() : nullptr) page->setGeometry(rect());
  failedView_->setGeometry(rect());
  const int w = width();
  // In a view 400 wide and 300 high, mid is 150: the label spans y 110 to 134 and the button
  // starts at x 152, y 150, a gap of 16.
  const int mid = height() / 2;
  failedLabel_->setGeometry(0, mid - 40, w, 24);
  retryButton_->setGeometry((w - 96) / 2, mid, 96, 32);
}

void QMPageView::loadWebViewWithUrl(const std::string& address, std::function<void()> completion) {
  QPointer<QMPageView> self(this);
  // The shared pointer lets the block, whose captures are const, still move the completion out.
  auto done = std::make_shared<std::function<void()>>(std::move(completion));
  const char* tag = logTag_;
  QMLogInfo(tag, "load webview with url: %s", address.c_str());
  QMPerformBlockOnMainThread([self, address, done] {
    if (!self) return;
    // Replaces the completion of an earlier load, even by an empty one. The address is kept for
    // retry.
    self->completionHandler_ = std::move(*done);
    self->lastAddress_ = address;
    self->failedView_->hide();
    self->bridge_->loadRequest(address);
  });
}

void QMPageView::pushMessageToH5(const std::string& text) { callH5Function("onReceive", text); }

void QMPageView::onScrollBottom() { callH5Function("onScrollBottom", parseStr("zh")); }

std::string QMPageView::parseStr(const std::string& text) { return QMPageEscape(text); }

void QMPageView::callH5Function(const std::string& name, const std::string& param) {
  QPointer<QMPageView> self(this);
  nlohmann::json message = {{"action", name}, {"param", param}};
  const char* tag = logTag_;
  QMPerformBlockOnMainThread([self, message, tag] {
    if (!self) return;
    // Tested here: the load's end is marked on this thread too.
    if (self->dropBeforeLoad_ && !self->webviewIsLoad_) {
      QMLogDebug(tag, "page not loaded; %s dropped",
                 message["action"].get_ref<const std::string&>().c_str());
      return;
    }
    // The replace handler substitutes invalid UTF-8; by default dump would throw, and a mere log
    // line would stop the send.
    const std::string shown = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    QMLogInfo(tag, "send Request to H5 : %s", shown.c_str());
    self->bridge_->callHandler("msgInvoke", message, [tag](const nlohmann::json& reply) {
      if (!reply.is_null()) {
        QMLogInfo(tag, "response:%s",
                  reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
      }
    });
  });
}

void QMPageView::webViewDidFinishLoad() {
  QMLogInfo(logTag_, "WebView is load finish");
  webviewIsLoad_ = true;
  failedView_->hide();
  // The handler stays stored after it runs, so a load that succeeds on retry still reaches it, as
  // does a later finish until another loadWebViewWithUrl replaces it.
  if (completionHandler_) {
    // A copy: the completion may start another load.
    std::function<void()> completion = completionHandler_;
    completion();
  }
}

void QMPageView::webViewDidClearWindowObject() {
  QMLogInfo(logTag_, "webview:didClearWindowObject");
}

void QMPageView::webViewDidFailLoad(const std::string& reason) {
  QMLogWarn(logTag_, "webview load failed: %s", reason.c_str());
  failedView_->show();
  failedView_->raise();
}

void QMPageView::retry() {
  // No address means nothing has been requested yet. The repeat goes straight to the bridge, which
  // leaves completionHandler_ as it was.
  if (lastAddress_.empty()) return;
  QMLogInfo(logTag_, "load webview again: %s", lastAddress_.c_str());
  failedView_->hide();
  bridge_->loadRequest(lastAddress_);
}

// ---- the caption page ----

QMMeetingCaptionView::QMMeetingCaptionView(QWidget* parent)
    : QMPageView(parent, "QMMeetingCaptionView", true) {}

void QMMeetingCaptionView::changeTranslageLanguage(const std::string& language) {
  QMLogInfo(logTag(), "translate language change %s", language.c_str());
  callH5Function("onTranslateChange", parseStr(language));
}

void QMMeetingCaptionView::changeSpeakerLanguage(const std::string& language) {
  callH5Function("onSpeakChange", parseStr(language));
}

void QMMeetingCaptionView::closeTranslate() { callH5Function("onTranslateClose", parseStr("zh")); }

void QMMeetingCaptionView::onlyOnePersonInMeeting() {
  callH5Function("onOnlySelfInMeeting", parseStr("zh"));
}

// ---- the chat page ----

QMWebChatView::QMWebChatView(QWidget* parent) : QMPageView(parent, "QMWebChatView", false) {
  // The base constructor has already made the bridge, so the handler can be registered here.
  // Messages that yield no text are ignored, as are those arriving while no receiver is set.
  QPointer<QMWebChatView> self(this);
  bridge()->registerHandler("sendMessage", [self](const std::string& message) {
    if (!self) return;
    const std::optional<std::string> text = QMPageMessageText(message);
    if (!text) return;
    if (self->recvChatMsgHandler_) self->recvChatMsgHandler_(*text);
  });
}

namespace qmviews {

void setRadioOn(uikit::RadioButton* on, uikit::RadioButton* off) {
  on->setState(uikit::ControlState::kOn);
  off->setState(uikit::ControlState::kOff);
}

}  // namespace qmviews

// ---- the managers ----

void QMPageViewRegistry::pushRecord(const nlohmann::json& record) {
  const std::optional<std::string> text = QMPageRecordText(record);
  if (!text) return;
  // The block holds a bare this, so the registry has to outlive it. view_ is read when the block
  // runs; with no view at that moment the record is dropped.
  QMPerformBlockOnMainThread([this, t = *text] {
    if (view_) view_->pushMessageToH5(t);
  });
}

// Created on first use and kept for the process, as the registries are read
// from blocks still queued at exit.
QMMeetingNoteManager& QMMeetingNoteManager::sharedInstance() {
  static QMMeetingNoteManager* manager = new QMMeetingNoteManager();
  return *manager;
}

QMWebChatManager& QMWebChatManager::sharedInstance() {
  static QMWebChatManager* manager = new QMWebChatManager();
  return *manager;
}
