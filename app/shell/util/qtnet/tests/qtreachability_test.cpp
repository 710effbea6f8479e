/*
 * Checks the mapping from Qt's reachability values to the status, then the installed probe against
 * the backend of the machine the test runs on.
 */
#include "shellutil/qtreachability.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtNetwork/QNetworkInformation>

#include "shellutil/networkstatesutil.h"

namespace shellutil {
namespace {

TEST(QtReachability, OnlyADisconnectedBackendMakesTheNetworkUnreachable) {
  using R = QNetworkInformation::Reachability;
  const struct {
    R reachability;
    int32_t status;
  } kRows[] = {
      {R::Unknown, 1}, {R::Disconnected, 0}, {R::Local, 1}, {R::Site, 1}, {R::Online, 1},
  };
  for (const auto& row : kRows)
    EXPECT_EQ(reachabilityStatusFromQt(static_cast<int>(row.reachability)), row.status)
        << static_cast<int>(row.reachability);
  // No enumerator has this value, so it passes every case and gets the default of 1.
  EXPECT_EQ(reachabilityStatusFromQt(99), 1);
}

// Whatever backend this machine has (often none in a container), the
// installed probe answers what the backend says, and reachable without one.
TEST(QtReachability, TheInstalledProbeAnswersWhatTheBackendSays) {
  int argc = 1;
  char name[] = "qtreachability_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const bool loaded = installQtReachability();
  QNetworkInformation* info = QNetworkInformation::instance();
  ASSERT_EQ(loaded, info != nullptr);
  const bool expected = info == nullptr || reachabilityStatusFromQt(static_cast<int>(info->reachability())) != 0;
  EXPECT_EQ(NetworkStatesUtil::isEnableNetwork(), expected);
  // The mapping yields only 0 or 1, so "not 0" and "equal to 1" agree and one expectation serves
  // both queries.
  EXPECT_EQ(NetworkStatesUtil::isEnableWifi(), expected);
  uninstallQtReachability();
  // The setter returns the probe it replaces; an empty one shows that uninstalling really cleared
  // the slot.
  EXPECT_FALSE(static_cast<bool>(setReachabilityProbe({})));
}

}  // namespace
}  // namespace shellutil
