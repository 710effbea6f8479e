/*
 * Queues native calls until the view reports the page side ready, then sends them oldest first,
 * and matches answers to callbacks by number. A call goes through send to the view's invokePage,
 * and its answer comes back through replied. The view drives the state with pageReady and
 * pageGone.
 */
#include "webview/scriptbridge.h"

#include "foundation/log.h"

namespace webview {

using foundation::LogLevel;

std::unique_ptr<ScriptBridge> ScriptBridge::bridgeForWebView(WebView* view) {
  std::unique_ptr<ScriptBridge> bridge(new ScriptBridge(view));
  if (view != nullptr) view->setBridge(bridge.get());
  return bridge;
}

ScriptBridge::ScriptBridge(WebView* view) : view_(view) {}

ScriptBridge::~ScriptBridge() {
  // The view keeps a plain pointer to its bridge, so it has to be cleared here.
  if (view_ && view_->bridge_ == this) view_->bridge_ = nullptr;
}

void ScriptBridge::callHandler(const std::string& name, const nlohmann::json& data,
                               ResponseCallback response) {
  // A bare 5 goes as {"value":5}.
  const nlohmann::json object = data.is_object() ? data : nlohmann::json{{"value", data}};
  // Text that is not UTF-8 goes replaced rather than failing the call.
  Call call{name, object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
            std::move(response)};
  if (!ready_) {
    queue_.push_back(std::move(call));
    return;
  }
  send(std::move(call));
}

void ScriptBridge::registerHandler(const std::string& name, ReceiveHandler handler) {
  if (handler) {
    handlers_[name] = std::move(handler);
  } else {
    handlers_.erase(name);
  }
}

void ScriptBridge::send(Call call) {
  if (!view_) {
    queue_.push_back(std::move(call));
    return;
  }
  // Id 0 tells the page side that no answer is wanted. Numbers run on across documents, so a late
  // answer cannot match a newer call.
  int64_t id = 0;
  if (call.response) {
    id = nextId_++;
    replies_[id] = std::move(call.response);
  }
  view_->invokePage(call.name, call.json, id);
}

void ScriptBridge::pageReady() {
  ready_ = true;
  while (ready_ && !queue_.empty()) {
    Call call = std::move(queue_.front());
    queue_.pop_front();
    send(std::move(call));
  }
}

void ScriptBridge::pageGone() {
  ready_ = false;
  // Only awaited answers go; queued calls stay for the next document.
  replies_.clear();
}

void ScriptBridge::received(const std::string& name, const std::string& data) {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) {
    foundation::logf(LogLevel::kWarning, "webview: page call to unknown handler %s dropped",
                     name.substr(0, 64).c_str());
    return;
  }
  // A copy: the handler may replace itself.
  ReceiveHandler handler = it->second;
  handler(data);
}

void ScriptBridge::replied(int64_t id, const nlohmann::json& reply) {
  auto it = replies_.find(id);
  if (it == replies_.end()) return;
  ResponseCallback callback = std::move(it->second);
  // Erased before the call, so a callback runs at most once.
  replies_.erase(it);
  callback(reply);
}

}  // namespace webview
