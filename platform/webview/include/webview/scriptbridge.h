// The script bridge of a web view: native code calls page handlers by name,
// and the page sends text to native handlers by name. Carried over
// QWebChannel; the page side is a script of ours that the view injects into
// every main-frame document of its allowed origin (webview.h):
//
//   // in the page
//   nimboBridge.registerHandler('msgInvoke', function (data, respond) {
//     // data: the object native code passed, as a JavaScript object
//     respond({ok: true});             // optional; reaches the reply callback
//   });
//   nimboBridge.callHandler('sendMessage', JSON.stringify({text: 'hi'}));
//
//   // native
//   auto bridge = webview::ScriptBridge::bridgeForWebView(view);
//   bridge->registerHandler("sendMessage", [](const std::string& data) { ... });
//   view->loadRequest("https://content.example/page.html");
//   bridge->callHandler("msgInvoke", {{"action", "onReceive"}, {"param", "..."}},
//                       [](const nlohmann::json& reply) { ... });
//
// Data reaches the page as a JSON object through the channel, never as
// script text. Calls made before the page side of the current document is
// ready wait in order and go when it is; a new document starts waiting
// again (the old document's unanswered replies are dropped). A page call
// for a name without a native handler is dropped with a log line; the page
// side passes anything but a string as its JSON text.
//
// REQUIRES: the main thread for everything. The bridge and the view may go
// in either order; a bridge whose view has gone queues calls forever.
#ifndef WEBVIEW_SCRIPTBRIDGE_H
#define WEBVIEW_SCRIPTBRIDGE_H

#include <QPointer>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "webview/webview.h"

namespace webview {

class ScriptBridge {
 public:
  // The page's answer (null when it answered nothing).
  using ResponseCallback = std::function<void(const nlohmann::json& reply)>;
  // The text the page sent.
  using ReceiveHandler = std::function<void(const std::string& data)>;

  // A bridge attached to view, replacing any earlier bridge of that view.
  static std::unique_ptr<ScriptBridge> bridgeForWebView(WebView* view);
  ~ScriptBridge();
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // Calls the page handler name with data (an object; anything else goes as
  // {"value": data}); response, when given, gets the page's answer.
  void callHandler(const std::string& name, const nlohmann::json& data,
                   ResponseCallback response = ResponseCallback());
  // The native handler for page calls under name (one per name; an empty
  // handler removes it).
  void registerHandler(const std::string& name, ReceiveHandler handler);

  bool isPageReady() const { return ready_; }
  size_t queuedCalls() const { return queue_.size(); }

 private:
  friend class WebView;
  friend class BridgeObject;
  explicit ScriptBridge(WebView* view);

  struct Call {
    std::string name;
    std::string json;
    ResponseCallback response;
  };
  void send(Call call);
  void pageReady();
  void pageGone();
  void received(const std::string& name, const std::string& data);
  void replied(int64_t id, const nlohmann::json& reply);

  QPointer<WebView> view_;
  bool ready_ = false;
  std::deque<Call> queue_;
  std::map<std::string, ReceiveHandler> handlers_;
  std::map<int64_t, ResponseCallback> replies_;
  int64_t nextId_ = 1;
};

}  // namespace webview

#endif  // WEBVIEW_SCRIPTBRIDGE_H
