/*
 * Builds the text injected into pages: Qt's channel client followed by the page half of the
 * bridge. The page half puts up nimboBridge at once and holds page calls in early until the
 * channel opens. Then it defines the window properties, connects deliver to the native invoke
 * signal, sends the early calls and calls ready last. That order matters, because native code
 * starts sending its queue on ready, and an invoke sent before the connection would reach nobody.
 */
#include <QFile>

#include "foundation/log.h"
#include "webview_internal.h"

namespace webview {

namespace {

// Runs at document creation in the main frame. Calls for handlers the page
// has not registered yet wait for them; page calls wait for the channel.
constexpr const char kBridgePageSide[] = R"js(
(function () {
  'use strict';
  if (window.nimboBridge || typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var handlers = {};
  var waiting = {};
  var early = [];
  var native = null;
  function deliver(name, data, id) {
    var handler = handlers[name];
    if (!handler) {
      (waiting[name] = waiting[name] || []).push([data, id]);
      return;
    }
    var answered = false;
    try {
      handler(data, function (value) {
        if (answered || id <= 0 || !native) return;
        answered = true;
        native.reply(id, value === undefined ? null : value);
      });
    } catch (e) {
      console.error('bridge handler ' + name + ' failed: ' + e);
    }
  }
  var api = {
    registerHandler: function (name, handler) {
      if (typeof handler !== 'function') return;
      handlers[name] = handler;
      var queued = waiting[name] || [];
      delete waiting[name];
      queued.forEach(function (call) { deliver(name, call[0], call[1]); });
    },
    callHandler: function (name, data) {
      var text = typeof data === 'string' ? data : JSON.stringify(data === undefined ? null : data);
      if (native) native.receive(String(name), String(text));
      else early.push([String(name), String(text)]);
    }
  };
  Object.defineProperty(window, 'nimboBridge', {value: Object.freeze(api)});
  new QWebChannel(qt.webChannelTransport, function (channel) {
    native = channel.objects.nimboBridge;
    if (!native) return;
    (native.windowProperties || []).forEach(function (name) {
      if (!(name in window)) {
        Object.defineProperty(window, name, {value: Object.freeze({}), enumerable: true});
      }
    });
    native.invoke.connect(deliver);
    early.forEach(function (call) { native.receive(call[0], call[1]); });
    early = [];
    native.ready();
  });
})();
)js";

}  // namespace

// Built on the first call and kept, so the resource is read once and a failed read is neither
// retried nor logged again.
QString pageSideScript() {
  static const QString script = [] {
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString text;
    if (client.open(QIODevice::ReadOnly)) {
      text = QString::fromUtf8(client.readAll());
    } else {
      foundation::log(foundation::LogLevel::kError,
                      "webview: Qt's channel client script is missing; pages get no bridge");
    }
    // The client comes first because it defines QWebChannel, which the page half constructs as it
    // runs. The line break keeps the two apart even if the client ends in a line comment.
    return text + QStringLiteral("\n") + QString::fromUtf8(kBridgePageSide);
  }();
  return script;
}

}  // namespace webview
