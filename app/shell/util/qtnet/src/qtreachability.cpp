/*
 * Bridges Qt's network information to the probe that NetworkStatesUtil asks. Installing takes one
 * reading and then follows the backend's change signal; both go through the same mapping to 0 or 1
 * and end in one atomic. The installed probe only loads that atomic, so the calling thread touches
 * no Qt object.
 */
#include "shellutil/qtreachability.h"

#include <QtCore/QObject>
#include <QtNetwork/QNetworkInformation>

#include <atomic>
#include <memory>

#include "foundation/log.h"
#include "shellutil/networkstatesutil.h"

namespace shellutil {

namespace {

// Written on the main thread when the backend reports, read by the probe on
// any thread.
std::atomic<int32_t> gStatus{1};
// Owns the connection to the backend's signal; lives on the main thread.
std::unique_ptr<QObject> gFollower;

}  // namespace

// Unknown leaves the switch by its break, and an integer outside the enumeration, such as 99,
// matches no case; both reach the final return and count as reachable.
int32_t reachabilityStatusFromQt(int reachability) {
  switch (static_cast<QNetworkInformation::Reachability>(reachability)) {
    case QNetworkInformation::Reachability::Disconnected:
      return 0;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
      return 1;
    case QNetworkInformation::Reachability::Unknown:
      break;
  }
  return 1;
}

bool installQtReachability() {
  // Ends the connection of an earlier installation, so a repeated call never leaves two handlers
  // writing the status.
  gFollower.reset();
  const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
  if (info == nullptr) {
    foundation::log(foundation::LogLevel::kInfo,
                    "reachability: no network information backend; the network counts as reachable");
    gStatus = 1;
  } else {
    // The signal reports changes only, so the present state has to be read once here.
    gStatus = reachabilityStatusFromQt(static_cast<int>(info->reachability()));
    gFollower = std::make_unique<QObject>();
    // The follower is the context object of the connection: destroying it disconnects the lambda.
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, gFollower.get(),
                     [](QNetworkInformation::Reachability r) {
                       gStatus = reachabilityStatusFromQt(static_cast<int>(r));
                       foundation::logf(foundation::LogLevel::kInfo, "reachability: status %d",
                                        static_cast<int>(gStatus.load()));
                     });
    foundation::logf(foundation::LogLevel::kInfo, "reachability: backend %s, status %d",
                     info->backendName().toUtf8().constData(), static_cast<int>(gStatus.load()));
  }
  setReachabilityProbe([] { return gStatus.load(); });
  return info != nullptr;
}

void uninstallQtReachability() {
  setReachabilityProbe({});
  gFollower.reset();
  gStatus = 1;
}

}  // namespace shellutil
