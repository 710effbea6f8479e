// The web chat pane of the member panel: a header and the chat-room page.
// The page loads once, at the first "GetAppointmentDetail"; incoming chat
// ("RecvChatPlainTextMessage") goes to the page as "onReceive", and text the
// page sends goes to the meeting as a "chat" request when the meeting's chat
// privilege allows it (otherwise the privilege dialog shows and nothing is
// sent). On the HTTP meeting API, which has no chat request, the text is
// dropped with a log line.
//
// Thread safety: notifications may come on any thread; the pane's views
// change on the main thread. The controller belongs to the main thread.
#ifndef QMVIEWS_QMWEBCHATVIEWCONTROLLER_H
#define QMVIEWS_QMWEBCHATVIEWCONTROLLER_H

#include <functional>
#include <memory>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpagemessages.h"
#include "qmviews/qmpageview.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/view_controller.h"

class QMConferenceManagerProtocol;

class QMWebChatViewController : public uikit::ViewController {
 public:
  // Told the action id of each send from the page, on the I/O queue; the
  // member panel sets it when the host's delegate answers
  // onInMeetingButtonClicked.
  using ButtonClicked = std::function<void(const std::string& actionId)>;

  QMWebChatViewController(std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
                          std::function<void()> cancelHandler);
  ~QMWebChatViewController() override;

  void setDelegate(ButtonClicked delegate) { delegate_ = std::move(delegate); }
  void setupView();
  void getAppointmentDetail();
  void recvChatPlainTextMessage(const std::optional<nlohmann::json>& userInfo);
  // The page's text: sent, or refused with the privilege dialog.
  void recvChatMessage(const std::string& text);
  void sendMessageInternal(const std::string& text);
  void closeButtonPressed();
  std::string parseWebChatChatUrl(const std::string& address) const;

  bool hasLoadWebView() const { return hasLoadWebView_; }

  QMView* headerView = nullptr;
  QMWebChatView* webChatView = nullptr;
  uikit::Label* meetingWebChatTitle = nullptr;
  NXFancyButton* closeButton = nullptr;

 protected:
  void loadView() override;

 private:
  // The header across the pane's width, its close button at the right end,
  // the page under it.
  void layoutPane();

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::function<void()> cancelHandler_;
  ButtonClicked delegate_;
  QMChatSendPace pace_;  // the page's sends, on the main thread
  bool hasLoadWebView_ = false;
  QMLifetime lifetime_;
};

#endif  // QMVIEWS_QMWEBCHATVIEWCONTROLLER_H
