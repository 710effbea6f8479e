// The pieces behind WebView: the page with the origin rule, the object the
// page side talks to over the channel, the injected page-side script and the
// certificate check. They stay inside the library: WEBVIEW_INTERNAL keeps
// each out of its exports.
#ifndef WEBVIEW_WEBVIEW_INTERNAL_H
#define WEBVIEW_WEBVIEW_INTERNAL_H

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QWebEnginePage>
#include <string>

#include "webview/scriptbridge.h"
#include "webview/webview.h"

// The public classes come first: a class declared before them with hidden
// visibility makes each one that holds a pointer to it a warning.
#define WEBVIEW_INTERNAL __attribute__((visibility("hidden")))

namespace webview {

class WEBVIEW_INTERNAL WebPage : public QWebEnginePage {
  Q_OBJECT

 public:
  WebPage(QWebEngineProfile* profile, WebView* view);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                        const QString& defaultValue, QString* result) override;

 private:
  QPointer<WebView> view_;
};

// Registered on the channel as "nimboBridge"; every call from the page is
// checked against the view's origin rule first.
class WEBVIEW_INTERNAL BridgeObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList windowProperties READ windowProperties CONSTANT)

 public:
  explicit BridgeObject(WebView* view);
  QStringList windowProperties() const;

 public slots:
  void ready();
  void receive(const QString& name, const QString& data);
  void reply(double id, const QJsonValue& value);

 signals:
  void invoke(const QString& name, const QJsonObject& data, double id);

 private:
  QPointer<WebView> view_;
};

// The page-side script: Qt's channel client, then our register/call pair.
WEBVIEW_INTERNAL QString pageSideScript();

// True when chain (leaf first) verifies against the CA file for host,
// names and dates included.
WEBVIEW_INTERNAL bool chainVerifiesAgainst(const QList<QSslCertificate>& chain,
                                           const std::string& caFile, const std::string& host,
                                           std::string* why);

}  // namespace webview

#endif  // WEBVIEW_WEBVIEW_INTERNAL_H
