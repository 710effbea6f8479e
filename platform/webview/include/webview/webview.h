// A web view over Qt WebEngine for pages of one content host, and what the
// process must do for WebEngine before its application object exists.
//
// Origin rule: loadRequest(address) allows exactly the https origin of that
// address (scheme, host, port). Navigation of the main frame or of any
// sub-frame to another origin is blocked (logged), new windows are refused,
// and the script bridge (scriptbridge.h) and the window properties exist
// only for a main-frame document of the allowed origin. A load of an address
// that is not https is refused and reported as a failure.
//
// TLS verifies: Chromium checks the system store; a certificate it rejects is
// accepted only when its chain verifies, names and dates included, against
// the trusted CA file (setTrustedCaFile). Everything else fails the load.
//
// Callbacks, all on the main thread, each replaced by a later set:
//   finished load  after every successful load of the page (Qt reports main
//                  frames only);
//   window reset   after every new document of the allowed origin once its
//                  window object holds the window properties and the bridge's
//                  page side is ready;
//   load failure   a load that failed (network, TLS, refused address) with
//                  its address and a reason;
//   alert          a script's alert(), which shows no panel (default: logged
//                  as "webview alert message: <text>").
//
// Chromium refuses to run as root with its sandbox on; the test runner and
// `make run` turn it off for root only (QTWEBENGINE_CHROMIUM_FLAGS
// "--no-sandbox"). The first view logs a warning when it finds it off.
//
// The window kit's application sets what WebEngine needs before the
// application object exists (shared OpenGL contexts).
//
// REQUIRES: the main thread for everything, with the kit's application.
#ifndef WEBVIEW_WEBVIEW_H
#define WEBVIEW_WEBVIEW_H

#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uikit/view.h"

class QWebEngineView;

namespace webview {

class ScriptBridge;
class WebPage;
class BridgeObject;

// True when the environment turns Chromium's sandbox off
// (QTWEBENGINE_DISABLE_SANDBOX, or "--no-sandbox" in QTWEBENGINE_CHROMIUM_FLAGS).
bool sandboxDisabled();

// "https://host:port" of an https address (port 443 when absent), nothing
// for any other address.
std::optional<std::string> httpsOriginOf(const std::string& address);

struct LoadFailure {
  std::string address;
  std::string reason;
};

class WebView : public uikit::View {
  Q_OBJECT

 public:
  explicit WebView(QWidget* parent = nullptr);
  ~WebView() override;

  // The CA file trusted beside the system store, for every view; empty for
  // none. Any thread.
  static void setTrustedCaFile(const std::string& path);
  static std::string trustedCaFile();

  // Allows address's https origin and loads it in the main frame. A refused
  // address reports a failure (later, on the main queue) and loads nothing.
  void loadRequest(const std::string& address);
  // The allowed origin, nothing before the first accepted load.
  const std::optional<std::string>& allowedOrigin() const { return allowedOrigin_; }
  // The main frame's current address.
  std::string currentAddress() const;

  void setFinishLoadHandler(std::function<void()> handler) { finishLoad_ = std::move(handler); }
  void setWindowObjectClearedHandler(std::function<void()> handler) {
    windowCleared_ = std::move(handler);
  }
  void setLoadFailedHandler(std::function<void(const LoadFailure&)> handler) {
    loadFailed_ = std::move(handler);
  }
  void setAlertHandler(std::function<void(const std::string&)> handler) {
    alert_ = std::move(handler);
  }

  // A window property the page's scripts see as an empty, frozen object
  // (no native methods) after every reset. Takes effect from the next
  // document on.
  void addWindowProperty(const std::string& name);
  const std::vector<std::string>& windowProperties() const { return windowProperties_; }

  // Runs script in the main frame of the page; result, when given, gets
  // its value as text (a string as it is, a number in decimal, empty for
  // nothing). Before the first load there is no page: nothing runs.
  void runJavaScript(const std::string& script,
                     std::function<void(const std::string&)> result = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class ScriptBridge;
  friend class WebPage;
  friend class BridgeObject;

  void ensureEngine();
  void ensureView();
  bool originAllowed(const QUrl& url) const;
  bool documentAllowed() const;
  void pageSideReady();
  void loadStarted();
  void loadFinished(bool ok);
  void reportFailure(LoadFailure failure);
  void setBridge(ScriptBridge* bridge);
  void invokePage(const std::string& name, const std::string& json, int64_t id);

  QWebEngineView* engine_ = nullptr;
  WebPage* page_ = nullptr;
  BridgeObject* bridgeObject_ = nullptr;
  ScriptBridge* bridge_ = nullptr;
  std::optional<std::string> allowedOrigin_;
  std::vector<std::string> windowProperties_;
  std::function<void()> finishLoad_;
  std::function<void()> windowCleared_;
  std::function<void(const LoadFailure&)> loadFailed_;
  std::function<void(const std::string&)> alert_;
};

}  // namespace webview

#endif  // WEBVIEW_WEBVIEW_H
