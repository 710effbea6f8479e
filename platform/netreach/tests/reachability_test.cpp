// The monitor's reading of Qt's network information and what its observers
// hear, on the test's main queue.
#include "netreach/reachability.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtNetwork/QNetworkInformation>
#include <vector>

#include "foundation/queue.h"
#include "foundationtest/run_loop.h"

namespace netreach {
namespace {

TEST(Reachability, OnlyADisconnectedBackendMakesTheNetworkUnreachable) {
  using R = QNetworkInformation::Reachability;
  const struct {
    R reachability;
    Status status;
    bool mayBeReachable;
  } kRows[] = {
      {R::Unknown, Status::kUnknown, true},         {R::Disconnected, Status::kNotReachable, false},
      {R::Local, Status::kReachableViaWiFi, true},  {R::Site, Status::kReachableViaWiFi, true},
      {R::Online, Status::kReachableViaWiFi, true},
  };
  Monitor& monitor = Monitor::shared();
  for (const auto& row : kRows) {
    SCOPED_TRACE(static_cast<int>(row.reachability));
    EXPECT_EQ(statusFromQt(static_cast<int>(row.reachability)), row.status);
    monitor.report(statusFromQt(static_cast<int>(row.reachability)));
    EXPECT_EQ(monitor.mayBeReachable(), row.mayBeReachable);
  }
  EXPECT_EQ(statusFromQt(99), Status::kUnknown);
  monitor.report(Status::kUnknown);
}

// Whatever backend this machine has (often none in a container), the
// monitor answers what the backend says, and unknown without one.
TEST(Reachability, TheInstalledMonitorAnswersWhatTheBackendSays) {
  int argc = 1;
  char name[] = "reachability_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  Monitor& monitor = Monitor::shared();
  const bool loaded = monitor.installQt();
  QNetworkInformation* info = QNetworkInformation::instance();
  ASSERT_EQ(loaded, info != nullptr);
  const Status expected =
      info == nullptr ? Status::kUnknown : statusFromQt(static_cast<int>(info->reachability()));
  EXPECT_EQ(monitor.status(), expected);
  monitor.uninstallQt();
  EXPECT_EQ(monitor.status(), Status::kUnknown);
}

TEST(Reachability, ObserversHearTheStatusOnceAddedAndEachChangeOnTheMainQueue) {
  foundationtest::TestRunLoop loop;
  Monitor& monitor = Monitor::shared();
  monitor.report(Status::kNotReachable);
  std::vector<Status> heard;
  bool offMain = false;
  const uint64_t id = monitor.addObserver([&](Status s) {
    offMain = offMain || !foundation::isMainThread();
    heard.push_back(s);
  });
  ASSERT_NE(id, 0u);
  monitor.report(Status::kReachableViaWiFi);
  monitor.report(Status::kReachableViaWiFi);  // no change, nothing heard
  monitor.report(Status::kUnknown);
  EXPECT_TRUE(heard.empty());  // nothing inline
  loop.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<Status>{Status::kNotReachable, Status::kReachableViaWiFi,
                                        Status::kUnknown}));
  EXPECT_FALSE(offMain);

  // A delivery already queued is dropped once the observer is removed.
  monitor.report(Status::kNotReachable);
  monitor.removeObserver(id);
  loop.runUntilIdle();
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(monitor.addObserver({}), 0u);
  monitor.report(Status::kUnknown);
}

}  // namespace
}  // namespace netreach
