// The reachability probe of NetworkStatesUtil from Qt's network information
// (QNetworkInformation, NetworkManager's backend on Linux). Kept apart from
// shellutil so that the utilities themselves need no Qt.
//
// The status follows the backend's reachability: Disconnected gives 0; Local,
// Site and Online give 1 (a usable route, as the system's reachability of the
// zero address means it, so a platform inside a company network still counts);
// Unknown, or no backend at all, gives 1 with a log line, since a machine that
// cannot tell must still be able to sign in.
//
// REQUIRES: installQtReachability runs on the Qt main thread after the
// application object exists. The installed probe may then be called from any
// thread: it reads a value the main thread keeps up to date.
#ifndef SHELLUTIL_QTREACHABILITY_H
#define SHELLUTIL_QTREACHABILITY_H

#include <cstdint>

namespace shellutil {

// Loads the backend and installs the probe. False when no backend offers
// reachability (the probe is installed anyway and answers 1).
bool installQtReachability();
// Removes the probe and stops following the backend.
void uninstallQtReachability();

// The status for one of QNetworkInformation::Reachability's values, given
// as its integer.
int32_t reachabilityStatusFromQt(int reachability);

}  // namespace shellutil

#endif  // SHELLUTIL_QTREACHABILITY_H
