// Whether the desktop portal lets this program capture a monitor: the
// ScreenCast interface's "AvailableSourceTypes" (bit 1: monitors). A
// session without bus or portal answers NO.
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include "qmsdk/qmsdklogging.h"

namespace {
constexpr const char* kPortalLog = "QMConferenceService";
constexpr int kPortalTimeoutMs = 3000;
constexpr unsigned kMonitorSource = 1;
}  // namespace

bool QMScreenCastPortalAllowsMonitors() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    QMLogWarn(kPortalLog, "no session bus for the screen-cast portal");
    return false;
  }
  QDBusMessage ask = QDBusMessage::createMethodCall(
      "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.DBus.Properties", "Get");
  ask << QString("org.freedesktop.portal.ScreenCast") << QString("AvailableSourceTypes");
  const QDBusMessage reply = bus.call(ask, QDBus::Block, kPortalTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    QMLogWarn(kPortalLog, "the screen-cast portal did not answer");
    return false;
  }
  const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
  const unsigned types = value.toUInt();
  QMLogInfo(kPortalLog, "screen-cast portal source types %u", types);
  return (types & kMonitorSource) != 0;
}
