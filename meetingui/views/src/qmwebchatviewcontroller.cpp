/*
 * Runs the chat pane, a header with a close button above a web page that holds the meeting's chat.
 * Chat notifications become JSON text and are pushed to the page; text typed in the page comes
 * back through a handler, passes a pace check and a privilege check, and goes to the meeting API.
 * loadView builds the widgets, setupView connects the page, and the appointment notification loads
 * its address once.
 */
#include "qmviews/qmwebchatviewcontroller.h"

#include <algorithm>

#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmpagemessages.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

namespace {

constexpr const char* kChatLog = "QMWebChatViewController";
constexpr int kHeaderHeight = 48;

// The notification's entries back as the dictionary the service posted.
nlohmann::json dictionaryOf(const foundation::UserInfo& info) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : info) {
    if (auto t = value.textValue()) {
      out[key] = *t;
    } else if (auto i = value.int64Value()) {
      out[key] = *i;
    } else if (auto b = value.int8Value()) {
      // An 8-bit entry is written as a JSON boolean: 1 becomes true and 0 becomes false.
      out[key] = *b != 0;
    } else if (auto i32 = value.int32Value()) {
      out[key] = *i32;
    } else {
      QMLogWarn(kChatLog, "chat entry %s of a kind the page cannot take dropped", key.c_str());
    }
  }
  return out;
}

}  // namespace

QMWebChatViewController::QMWebChatViewController(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
    std::function<void()> cancelHandler)
    : conferenceManager_(std::move(conferenceManager)), cancelHandler_(std::move(cancelHandler)) {
  // The observers hold their own copy of the handle, so they can pass it to QMOnMain without
  // reading a member of the controller.
  const QMLifetimeHandle life = lifetime_;
  qmnotify::observe<qmnotify::RecvChatPlainTextMessage>(
      this, [this, life](const qmnotify::ChatMessagePayload& p) {
        std::optional<nlohmann::json> info;
        // A notification without a message leaves info empty, and recvChatPlainTextMessage returns
        // on that.
        if (p.message) info = dictionaryOf(*p.message);
        QMOnMain(life, [this, info] { recvChatPlainTextMessage(info); });
      });
  qmnotify::observe<qmnotify::GetAppointmentDetail>(
      this, [this, life] { QMOnMain(life, [this] { getAppointmentDetail(); }); });
}

QMWebChatViewController::~QMWebChatViewController() {
  // The observers go first, so no further notification is taken up once the handle has ended.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  lifetime_.end();
  // Cleared only while the manager still holds this pane's page. If another pane has put its own
  // page there, that one stays.
  if (webChatView != nullptr && QMWebChatManager::sharedInstance().meetingWebChatView() == webChatView) {
    QMWebChatManager::sharedInstance().initWebChatView(nullptr);
  }
}

void QMWebChatViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  setView(root);
  headerView = new QMView(root);
  meetingWebChatTitle = new uikit::Label("", headerView);
  closeButton = new NXFancyButton(headerView);
  closeButton->setObjectName("webChatCloseButton");
  closeButton->setFancyTitleWithText("×", qmviews::hex("#1F3858", 0.6),
                                     QMFontUtils::fontWithName(qmviews::kRegularFont, 16));
  QObject::connect(closeButton, &QPushButton::clicked, root, [this] { closeButtonPressed(); });
  webChatView = new QMWebChatView(root);
  webChatView->hide();
  // The pane fills the member panel, whatever its width.
  root->setResizeHandler([this] { layoutPane(); });
  // All children exist by now, which layoutPane needs: it uses them without null checks, here and
  // from the resize handler.
  root->resize(300, 640);
  layoutPane();
}

void QMWebChatViewController::layoutPane() {
  QWidget* root = view();
  const int w = root->width();
  const int h = root->height();
  headerView->setGeometry(0, 0, w, kHeaderHeight);
  // At width 300 the title is 300 - 16 - 40 = 244 wide and ends at 260, 8 short of the button at
  // 268. Below 56 the width is held at 0 instead of going negative.
  meetingWebChatTitle->setGeometry(16, 12, std::max(0, w - 16 - 40), 24);
  closeButton->setGeometry(w - 32, 12, 24, 24);
  webChatView->setGeometry(0, kHeaderHeight, w, std::max(0, h - kHeaderHeight));
}

void QMWebChatViewController::setupView() {
  QMOnMain(lifetime_, [this] {
    // Called for its effect: the widgets used below are made by loadView, and their pointers are
    // not valid before it has run.
    view();
    headerView->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
    meetingWebChatTitle->setTextColor(qmviews::hex("#000000", 1.0));
    meetingWebChatTitle->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 16));
    meetingWebChatTitle->setStringValue(QMViewsText("HUBVIEW_CHAT_TIPS"));
    QMWebChatManager::sharedInstance().initWebChatView(webChatView);
    webChatView->setRecvChatMsgHandler(
        lifetime_.guard([this](const std::string& text) { recvChatMessage(text); }));
    webChatView->show();
  });
}

std::string QMWebChatViewController::parseWebChatChatUrl(const std::string& address) const {
  return QMChatPageAddress(address, QMViewsText("Language"));
}

void QMWebChatViewController::getAppointmentDetail() {
  view();
  if (hasLoadWebView_) {
    webChatView->onScrollBottom();
    return;
  }
  // A meeting without a chat address is treated as having an empty one.
  const std::string address =
      parseWebChatChatUrl(conferenceManager_->meetingWebChatUrl().value_or(std::string()));
  QMLogInfo(kChatLog, "webChatUrl:%s", address.c_str());
  webChatView->loadWebViewWithUrl(address, [] { QMLogInfo(kChatLog, "chat view load finish"); });
  // Set when the load is asked for, not when it finishes, so another notification during the load
  // scrolls the page instead of starting it again.
  hasLoadWebView_ = true;
}

void QMWebChatViewController::recvChatPlainTextMessage(const std::optional<nlohmann::json>& userInfo) {
  if (!userInfo) return;
  view();
  const std::optional<std::string> text = QMHostUtils::convertToJsonData(*userInfo);
  if (!text) {
    QMLogWarn(kChatLog, "chat message cannot be written; dropped");
    return;
  }
  webChatView->pushMessageToH5(*text);
}

void QMWebChatViewController::recvChatMessage(const std::string& text) {
  // A message refused by the pace check ends here: no request, no dialog and no report to the
  // delegate.
  if (!pace_.allow()) return;
  const auto config = conferenceManager_->meetingConfig();
  const auto privilege = conferenceManager_->meetingPrivilege();
  // Chat is free unless the config says host control is on. Then it needs one of three: this user
  // is the master, the master is not in the meeting, or the privilege grants chat. With control
  // on, another master present and no privilege object, the result is false and the dialog shows.
  const bool allowed = !(config && config->isMeetingHostOpen()) || conferenceManager_->isMaster() ||
                       conferenceManager_->isMasterNotInMeeting() || (privilege && privilege->chat);
  if (allowed) {
    sendMessageInternal(text);
  } else {
    QMToastManager::sharedInstance()->showToastDialogWithTitle(
        QMViewsText("MEETING_PRIVILEGE_CHAT_LOCK"), std::nullopt,
        QMViewsText("BETTER_PERFORMANCE_GOT_IT"), std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, false, nullptr, nullptr, nullptr);
  }
  if (delegate_) {
    // A local copy, so the queued closure does not depend on the controller still being there. The
    // click is reported whether or not the message was allowed.
    ButtonClicked delegate = delegate_;
    QMSDKDispatcher::asyncRunOnIoQueue([delegate] { delegate("chat-send-button"); });
  }
}

void QMWebChatViewController::sendMessageInternal(const std::string& text) {
  const auto api = conferenceManager_->meetingApi();
  if (!api) return;
  // The concrete type decides here, since this kind of API cannot carry chat; the message is
  // logged as dropped and no request is made.
  if (dynamic_cast<QMSDKMeetingHTTPApi*>(api.get()) != nullptr) {
    QMLogWarn(kChatLog, "the HTTP meeting API has no chat request; message dropped");
    return;
  }
  const auto config = conferenceManager_->meetingConfig();
  const auto publisher = conferenceManager_->publisher();
  // Config and publisher may both be missing and are then passed as null. The raw pointers come
  // from shared pointers that the locals keep alive until the call returns.
  api->requestPlainTextMessageWithAppointment(config.get(),
                                              publisher ? publisher->participant.get() : nullptr,
                                              text, nullptr, nullptr);
}

void QMWebChatViewController::closeButtonPressed() {
  if (cancelHandler_) cancelHandler_();
}
