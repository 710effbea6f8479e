// The two web pages' views: the caption page of the meeting notes
// (QMMeetingCaptionView) and the chat-room page (QMWebChatView), over one
// base that holds the page, its bridge and the load-failed face.
//
// Native to page is one "msgInvoke" call with {"action": name, "param":
// text}; the views offer the window property "qenmeetingMac" (an empty
// object) to every new document of the page. A load that fails shows a
// face with a retry that loads the same address again.
//
// QMPageBridge is the seam to the web view and its script bridge
// (platform/webview); tests give a factory of their own.
//
// Thread safety: the page calls (pushMessageToH5, the page messages,
// loadWebViewWithUrl) may be made from any thread and do their work on the
// main thread while the view lives; everything else belongs to the main
// thread.
#ifndef QMVIEWS_QMPAGEVIEW_H
#define QMVIEWS_QMPAGEVIEW_H

#include <QPointer>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"

class QMPageBridge {
 public:
  struct Events {
    std::function<void()> finishLoad;
    std::function<void()> windowCleared;
    std::function<void(const std::string& reason)> loadFailed;
    std::function<void(const std::string& message)> alert;
  };
  using Reply = std::function<void(const nlohmann::json& reply)>;
  using Receive = std::function<void(const std::string& data)>;
  using Factory = std::function<std::unique_ptr<QMPageBridge>(QWidget* parent)>;

  virtual ~QMPageBridge() = default;
  // The page's widget inside parent; null for a bridge without one.
  virtual QWidget* widget() = 0;
  virtual void setEvents(Events events) = 0;
  virtual void addWindowProperty(const std::string& name) = 0;
  virtual void loadRequest(const std::string& address) = 0;
  virtual void callHandler(const std::string& name, const nlohmann::json& data, Reply reply) = 0;
  virtual void registerHandler(const std::string& name, Receive receive) = 0;

  // The web view's bridge, or what the factory makes.
  static std::unique_ptr<QMPageBridge> make(QWidget* parent);
  // Replaces the maker (tests); an empty factory restores the web view's.
  static void setFactory(Factory factory);
};

class QMPageView : public QMView {
 public:
  ~QMPageView() override;

  // Keeps completion (replacing the previous one) and loads address in the
  // main frame.
  void loadWebViewWithUrl(const std::string& address, std::function<void()> completion);
  // "onReceive" with text unchanged.
  void pushMessageToH5(const std::string& text);
  void onScrollBottom();
  void callH5Function(const std::string& name, const std::string& param);
  static std::string parseStr(const std::string& text);

  bool webviewIsLoad() const { return webviewIsLoad_; }
  QMPageBridge* bridge() const { return bridge_.get(); }
  // The load-failed face and its retry button.
  QMView* failedView() const { return failedView_; }
  NXFancyButton* retryButton() const { return retryButton_; }
  const std::string& lastAddress() const { return lastAddress_; }

 protected:
  // dropBeforeLoad: page calls before the first finished load are dropped
  // (the caption page) rather than left to the bridge's queue (the chat).
  QMPageView(QWidget* parent, const char* logTag, bool dropBeforeLoad);
  void setupView();
  void resizeEvent(QResizeEvent* event) override;
  const char* logTag() const { return logTag_; }

 private:
  void webViewDidFinishLoad();
  void webViewDidClearWindowObject();
  void webViewDidFailLoad(const std::string& reason);
  void retry();
  void layoutPage();

  const char* logTag_;
  bool dropBeforeLoad_;
  std::unique_ptr<QMPageBridge> bridge_;
  bool webviewIsLoad_ = false;
  std::function<void()> completionHandler_;
  std::string lastAddress_;
  QMView* failedView_ = nullptr;
  uikit::Label* failedLabel_ = nullptr;
  NXFancyButton* retryButton_ = nullptr;
};

class QMMeetingCaptionView : public QMPageView {
 public:
  explicit QMMeetingCaptionView(QWidget* parent = nullptr);

  void changeTranslageLanguage(const std::string& language);
  void changeSpeakerLanguage(const std::string& language);
  void closeTranslate();
  void onlyOnePersonInMeeting();
};

class QMWebChatView : public QMPageView {
 public:
  explicit QMWebChatView(QWidget* parent = nullptr);
  // Gets the "text" of every page message sent under "sendMessage".
  void setRecvChatMsgHandler(std::function<void(const std::string& text)> handler) {
    recvChatMsgHandler_ = std::move(handler);
  }

 private:
  std::function<void(const std::string&)> recvChatMsgHandler_;
};

// The process's registered page view, which receives the service's
// records: registered on the main thread, read there only, so a record from
// any thread reaches the view that is registered when it arrives there, and
// a view that has gone receives nothing.
class QMPageViewRegistry {
 public:
  // Any thread: the record as pretty JSON to "onReceive"; a record that
  // cannot be written is dropped (logged).
  void pushRecord(const nlohmann::json& record);

 protected:
  void registerView(QMPageView* view) { view_ = view; }
  QMPageView* registeredView() const { return view_; }

 private:
  QPointer<QMPageView> view_;
};

class QMMeetingNoteManager : public QMPageViewRegistry {
 public:
  static QMMeetingNoteManager& sharedInstance();
  void initMeetingCaptionView(QMMeetingCaptionView* view) { registerView(view); }
  void pushSubTitle(const nlohmann::json& record) { pushRecord(record); }
  QMMeetingCaptionView* meetingCaptionView() const {
    return static_cast<QMMeetingCaptionView*>(registeredView());
  }
};

class QMWebChatManager : public QMPageViewRegistry {
 public:
  static QMWebChatManager& sharedInstance();
  void initWebChatView(QMWebChatView* view) { registerView(view); }
  void pushSubTitle(const nlohmann::json& record) { pushRecord(record); }
  QMWebChatView* meetingWebChatView() const { return static_cast<QMWebChatView*>(registeredView()); }
};

#endif  // QMVIEWS_QMPAGEVIEW_H
