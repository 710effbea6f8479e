/*
 * Carries the views' button actions to the meeting host and the logs, and opens web addresses.
 * Reporting an action logs it first and then tells the host, whose callback runs on the IO queue.
 * A committed record goes to one process-wide observer, if set, and then to the monitor log.
 */
#include "qmviews/qmviewshost.h"

#include <algorithm>
#include <mutex>

#include "foundation/url_opener.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdklogging.h"
#include "qmviews_internal.h"

namespace {

// Allocated once and not deleted, so calls made during static destruction still find a valid
// mutex.
std::mutex& observerMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}
QMViewsRecordObserver& observer() {
  static auto* o = new QMViewsRecordObserver();
  return *o;
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

void QMViewsTellHost(const QMViewsHost& delegate, const std::string& actionId) {
  if (!delegate || !delegate->answersInMeetingButtonClicked()) return;
  QMSDKDispatcher::asyncRunOnIoQueue(
      [delegate, actionId] { delegate->onInMeetingButtonClicked(actionId); });
}

void QMViewsReportAction(const QMViewsHost& delegate, const std::string& actionId) {
  QMMessageMode::sharedInstance().actionLog(actionId);
  QMViewsTellHost(delegate, actionId);
}

void QMViewsCommitAction(const nlohmann::json& params) {
  QMViewsRecordObserver watch;
  {
    std::lock_guard<std::mutex> lock(observerMutex());
    // Copied under the lock and called after it is released, so an observer may set another
    // observer without deadlock.
    watch = observer();
  }
  if (watch) watch(3, 1, params);
  QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, params);
}

void QMViewsSetRecordObserver(QMViewsRecordObserver o) {
  std::lock_guard<std::mutex> lock(observerMutex());
  observer() = std::move(o);
}

bool QMViewsOpenURL(const std::string& url) {
  if (!(startsWith(url, "https://") || startsWith(url, "http://")) ||
      !foundation::isOpenableUrl(url)) {
    // Only the scheme: an address may carry a token.
    const std::string scheme = url.substr(0, std::min<size_t>(url.find(':'), 32));
    QMLogWarn(qmviews::kModule, "no handler opens %s addresses here; not opened",
              scheme.c_str());
    return false;
  }
  return foundation::openUrl(url);
}
