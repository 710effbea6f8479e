/*
 * Runs a WebEngine page held to one https origin and ties it to the script bridge. loadRequest
 * sets the origin, creates the page on first use and starts the load; each navigation and bridge
 * message is then compared with that origin. Page calls arrive at BridgeObject over the channel
 * and go on to the ScriptBridge, while native calls leave through invokePage as a signal. A load
 * start puts the bridge back to waiting, and the page side's ready call opens it again. The views
 * share one profile, counted by livePages and released after the last page.
 */
#include "webview/webview.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "foundation/log.h"
#include "webview/scriptbridge.h"
#include "webview_internal.h"

namespace webview {

namespace {

using foundation::LogLevel;

// Guards the CA path, which may be set on one thread while a certificate check reads it on
// another.
std::mutex& caMutex() {
  static std::mutex m;
  return m;
}
std::string& caFileSlot() {
  static std::string path;
  return path;
}

// A QPointer, because the application owns the profile and may delete it first; the slot then
// reads as null.
QPointer<QWebEngineProfile>& profileSlot() {
  static QPointer<QWebEngineProfile> profile;
  return profile;
}
// Pages of the shared profile alive; main thread only.
int& livePages() {
  static int pages = 0;
  return pages;
}

// Off the record: the panes' pages leave nothing on disk. Made for the first
// page and let go after the last (a meeting's panes go with its window), so
// its storage and network context do not stay for the program's life.
QWebEngineProfile* sharedProfile() {
  QPointer<QWebEngineProfile>& profile = profileSlot();
  if (profile.isNull()) {
    // A profile made without a storage name is off the record.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    QWebEngineScript script;
    script.setName(QStringLiteral("nimbo-bridge"));
    script.setSourceCode(pageSideScript());
    // Runs before the page's own scripts, so they can use nimboBridge from their first line.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's scripts live in this world, and the channel's transport is set up in the same
    // one; in another world neither would be visible to the other.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    profile->scripts()->insert(script);
  }
  return profile;
}

// WebEngine draws through GL contexts shared with the application's, which
// Qt makes only when asked before the application object exists; Qt offers
// no later way. So the library asks as it loads: a process without web
// views does not pay the GL driver for them.
[[maybe_unused]] const bool kSharesGlContexts = [] {
  if (QCoreApplication::instance() == nullptr) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

void checkEnvironmentOnce() {
  // The static makes the checks run once per process, however many views are made.
  static const bool checked = [] {
    if (sandboxDisabled()) {
      foundation::log(LogLevel::kWarning,
                      "webview: Chromium's sandbox is off (QTWEBENGINE_CHROMIUM_FLAGS "
                      "--no-sandbox or QTWEBENGINE_DISABLE_SANDBOX); pages run unconfined");
    }
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
      foundation::log(LogLevel::kError,
                      "webview: the application was made without shared OpenGL contexts");
    }
    return true;
  }();
  (void)checked;
}

std::string originOfUrl(const QUrl& url) {
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    return std::string();
  }
  return "https://" + url.host().toLower().toStdString() + ":" + std::to_string(url.port(443));
}

}  // namespace

bool sandboxDisabled() {
  const char* off = getenv("QTWEBENGINE_DISABLE_SANDBOX");
  // An empty value or "0" counts as not set.
  if (off != nullptr && *off != '\0' && strcmp(off, "0") != 0) return true;
  const char* flags = getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  return flags != nullptr && strstr(flags, "--no-sandbox") != nullptr;
}

std::optional<std::string> httpsOriginOf(const std::string& address) {
  // Strict mode makes a malformed address invalid instead of letting Qt correct it into another
  // one.
  const std::string origin = originOfUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
  if (origin.empty()) return std::nullopt;
  return origin;
}

// ---- the page ----

WebPage::WebPage(QWebEngineProfile* profile, WebView* view) : QWebEnginePage(profile, view), view_(view) {
  connect(this, &QWebEnginePage::certificateError, this,
          [this](const QWebEngineCertificateError& error) {
            // Accepting and rejecting change the error object, and the signal hands over a const
            // reference, so a copy is used.
            QWebEngineCertificateError e = error;
            const std::string host = e.url().host().toStdString();
            std::string why;
            // Chromium marks some errors as final. For those the CA file is not consulted, and why
            // stays empty in the log line.
            if (e.isOverridable() &&
                chainVerifiesAgainst(e.certificateChain(), WebView::trustedCaFile(), host, &why)) {
              e.acceptCertificate();
              return;
            }
            foundation::logf(LogLevel::kWarning, "webview: certificate of %s refused: %s (%s)",
                             e.url().toString(QUrl::RemoveQuery).toStdString().c_str(),
                             e.description().toStdString().c_str(), why.c_str());
            e.rejectCertificate();
          });
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  if (view_ && view_->originAllowed(url)) return true;
  foundation::logf(LogLevel::kWarning, "webview: %s navigation to %s blocked",
                   isMainFrame ? "main-frame" : "sub-frame",
                   url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toStdString().c_str());
  return false;
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  foundation::log(LogLevel::kWarning, "webview: a page asked for a new window; refused");
  // Null tells the engine that there is no page for the window, so nothing opens.
  return nullptr;
}

void WebPage::javaScriptAlert(const QUrl&, const QString& msg) {
  if (view_ && view_->alert_) {
    view_->alert_(msg.toStdString());
  } else {
    foundation::logf(LogLevel::kInfo, "webview alert message: %s", msg.toStdString().c_str());
  }
}

// No panel is shown: the script gets the answer of a cancelled dialog, here and for the prompt
// below.
bool WebPage::javaScriptConfirm(const QUrl&, const QString&) { return false; }

bool WebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
  return false;
}

// ---- the channel's object ----

BridgeObject::BridgeObject(WebView* view) : QObject(view), view_(view) {}

// The page side reads this list before it calls ready. A document outside the allowed origin gets
// an empty list.
QStringList BridgeObject::windowProperties() const {
  QStringList names;
  if (view_ && view_->documentAllowed()) {
    for (const std::string& n : view_->windowProperties()) names << QString::fromStdString(n);
  }
  return names;
}

void BridgeObject::ready() {
  if (view_) view_->pageSideReady();
}

void BridgeObject::receive(const QString& name, const QString& data) {
  // Checked for each call, because the channel stays registered while the main frame moves from
  // one document to another.
  if (!view_ || !view_->documentAllowed()) {
    foundation::log(LogLevel::kWarning, "webview: a page call from outside the allowed origin dropped");
    return;
  }
  if (view_->bridge_ != nullptr) view_->bridge_->received(name.toStdString(), data.toStdString());
}

// The id is a double because script numbers are; whole numbers are exact up to 2^53.
void BridgeObject::reply(double id, const QJsonValue& value) {
  if (!view_ || !view_->documentAllowed() || view_->bridge_ == nullptr) return;
  QJsonObject wrap;
  // QJsonDocument holds only an object or an array at the top, so the value travels wrapped: 5
  // becomes {"v":5} and is read back as 5. Parsing runs without exceptions, and a text that fails
  // to parse gives a null reply.
  wrap.insert(QStringLiteral("v"), value);
  const QByteArray text = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
  nlohmann::json parsed = nlohmann::json::parse(text.constData(), text.constData() + text.size(),
                                                nullptr, false);
  nlohmann::json reply = parsed.is_object() && parsed.contains("v") ? parsed["v"] : nlohmann::json();
  view_->bridge_->replied(static_cast<int64_t>(id), reply);
}

// ---- the view ----

WebView::WebView(QWidget* parent) : uikit::View(parent) {}

void WebView::ensureEngine() {
  // The page is made by the first accepted load, so a view that never loads starts no engine.
  if (page_ != nullptr) return;
  checkEnvironmentOnce();
  page_ = new WebPage(sharedProfile(), this);
  // Paired with the decrement in the destructor, which decides when the profile goes.
  ++livePages();
  bridgeObject_ = new BridgeObject(this);
  auto* channel = new QWebChannel(page_);
  channel->registerObject(QStringLiteral("nimboBridge"), bridgeObject_);
  page_->setWebChannel(channel, QWebEngineScript::MainWorld);
  connect(page_, &QWebEnginePage::loadStarted, this, [this] { loadStarted(); });
  connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { loadFinished(ok); });
  connect(page_, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus, int code) {
            // The document has gone with its process although no new load began. Treating it as a
            // load start makes the bridge queue calls instead of sending them to nobody.
            loadStarted();
            reportFailure({currentAddress(), "the page's process ended (" + std::to_string(code) + ")"});
          });
  // A hidden view loads with a page alone; showEvent adds the widget later.
  if (isVisible()) ensureView();
}

void WebView::ensureView() {
  // Called both from the first load and from showing, in either order. It acts once the page
  // exists and only the first time.
  if (engine_ != nullptr || page_ == nullptr) return;
  engine_ = new QWebEngineView(this);
  engine_->setPage(page_);
  engine_->setGeometry(rect());
  engine_->show();
}

void WebView::showEvent(QShowEvent* event) {
  uikit::View::showEvent(event);
  ensureView();
}

WebView::~WebView() {
  // The bridge may outlive the view; without a view it queues its calls.
  if (bridge_ != nullptr) bridge_->view_ = nullptr;
  // The page goes before its view, and both before the profile.
  const bool hadPage = page_ != nullptr;
  delete page_;
  delete engine_;
  if (hadPage && --livePages() == 0 && !profileSlot().isNull()) {
    // Out of the slot first: a page made before the deletion runs gets a
    // profile of its own.
    // Deleted from the queue, not inside whatever engine call let the view go.
    QPointer<QWebEngineProfile> last = profileSlot();
    profileSlot().clear();
    // The captured QPointer turns null if the application deletes the profile before this runs,
    // and deleting null does nothing.
    QTimer::singleShot(0, QCoreApplication::instance(), [last] { delete last.data(); });
  }
}

void WebView::setTrustedCaFile(const std::string& path) {
  std::lock_guard<std::mutex> g(caMutex());
  caFileSlot() = path;
}

std::string WebView::trustedCaFile() {
  std::lock_guard<std::mutex> g(caMutex());
  return caFileSlot();
}

void WebView::loadRequest(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const std::string origin = originOfUrl(url);
  if (origin.empty()) {
    foundation::logf(LogLevel::kWarning, "webview: %s is not an https address; not loaded",
                     url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toStdString().c_str());
    // Reported from the event loop, so the failure handler never runs inside loadRequest. The page
    // already shown and its allowed origin stay as they were.
    QPointer<WebView> self(this);
    QTimer::singleShot(0, this, [self, address] {
      if (self) self->reportFailure({address, "not an https address"});
    });
    return;
  }
  // Set before the load starts, because acceptNavigationRequest compares the new address with it.
  allowedOrigin_ = origin;
  ensureEngine();
  page_->load(url);
}

std::string WebView::currentAddress() const {
  return page_ != nullptr ? page_->url().toString().toStdString() : std::string();
}

void WebView::runJavaScript(const std::string& script, std::function<void(const std::string&)> result) {
  if (page_ == nullptr) return;
  if (!result) {
    page_->runJavaScript(QString::fromStdString(script));
    return;
  }
  page_->runJavaScript(QString::fromStdString(script),
                       [result](const QVariant& v) { result(v.toString().toStdString()); });
}

void WebView::addWindowProperty(const std::string& name) {
  // A name given twice is kept once, at its first place.
  for (const std::string& n : windowProperties_) {
    if (n == name) return;
  }
  windowProperties_.push_back(name);
}

void WebView::resizeEvent(QResizeEvent* event) {
  uikit::View::resizeEvent(event);
  // No layout holds the engine widget, so its size is set by hand here and in ensureView.
  if (engine_ != nullptr) engine_->setGeometry(rect());
}

bool WebView::originAllowed(const QUrl& url) const {
  // Until a load has been accepted nothing matches. Later, a non-https address gives an empty
  // origin, which cannot equal the stored one.
  return allowedOrigin_.has_value() && originOfUrl(url) == *allowedOrigin_;
}

bool WebView::documentAllowed() const { return page_ != nullptr && originAllowed(page_->url()); }

void WebView::pageSideReady() {
  if (!documentAllowed()) {
    foundation::log(LogLevel::kWarning, "webview: a page outside the allowed origin gets no bridge");
    return;
  }
  // The handler runs before the queue is sent. The bridge is still waiting after the load start,
  // so calls made in the handler line up behind those already queued.
  if (windowCleared_) windowCleared_();
  if (bridge_ != nullptr) bridge_->pageReady();
}

void WebView::loadStarted() {
  if (bridge_ != nullptr) bridge_->pageGone();
}

void WebView::loadFinished(bool ok) {
  if (!ok) {
    reportFailure({currentAddress(), "the page did not load"});
    return;
  }
  if (finishLoad_) finishLoad_();
}

void WebView::reportFailure(LoadFailure failure) {
  foundation::logf(LogLevel::kWarning, "webview: load of %s failed: %s",
                   QUrl(QString::fromStdString(failure.address))
                       .toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                       .toStdString()
                       .c_str(),
                   failure.reason.c_str());
  // The handler gets the address in full; only the log line leaves out the query and user info.
  if (loadFailed_) loadFailed_(failure);
}

void WebView::setBridge(ScriptBridge* bridge) {
  // The replaced bridge loses its view, so its destructor cannot clear the pointer to the new one.
  if (bridge_ != nullptr && bridge_ != bridge) bridge_->view_ = nullptr;
  bridge_ = bridge;
}

void WebView::invokePage(const std::string& name, const std::string& json, int64_t id) {
  // The channel object exists only after the first accepted load.
  if (bridgeObject_ == nullptr) return;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json));
  // The page side's deliver receives these three values in this order. callHandler has already
  // made the data an object, so doc.object() loses nothing.
  emit bridgeObject_->invoke(QString::fromStdString(name), doc.object(), static_cast<double>(id));
}

}  // namespace webview
