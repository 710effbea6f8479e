// The reachability watch on the manual clock: a change of the probe's
// answer is posted once, on the main queue, with its status.
#include "shellmodel/netstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "foundation/notification.h"
#include "foundationtest/run_loop.h"

namespace {

// The statuses the watch posts, in order, while it lives.
class Posted {
 public:
  Posted() {
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, netstate::kReachabilityChangedNotification, [this](const foundation::Notification& n) {
          const foundation::Value* v = n.value(netstate::kStatusKey);
          statuses.push_back(v != nullptr && v->int32Value() ? *v->int32Value() : -1);
        });
  }
  ~Posted() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }
  Posted(const Posted&) = delete;
  Posted& operator=(const Posted&) = delete;
  std::vector<int> statuses;
};

TEST(NetState, TheWatchPostsEachChangeOnceWithItsStatus) {
  foundationtest::TestRunLoop loop;
  std::atomic<bool> up{true};
  netstate::setReachabilityProbe([&] { return up.load(); });
  Posted seen;
  std::vector<int>& posted = seen.statuses;
  netstate::startWatching(std::chrono::milliseconds(1000));
  loop.advance(std::chrono::seconds(3));
  EXPECT_TRUE(posted.empty()) << "the first answer is not a change";
  up = false;
  loop.advance(std::chrono::milliseconds(999));
  EXPECT_TRUE(posted.empty());
  loop.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(posted, std::vector<int>{0});
  loop.advance(std::chrono::seconds(5));
  EXPECT_EQ(posted, std::vector<int>{0});
  up = true;
  loop.advance(std::chrono::seconds(1));
  EXPECT_EQ(posted, (std::vector<int>{0, 1}));
  netstate::stopWatching();
  up = false;
  loop.advance(std::chrono::seconds(5));
  EXPECT_EQ(posted, (std::vector<int>{0, 1}));
  netstate::setReachabilityProbe(nullptr);
  EXPECT_TRUE(netstate::isEnableNetwork()) << "without a probe the network counts as reachable";
}

// The program's watch asks only when its source tells of a change: the
// clock alone never asks, each word of a change posts what changed once.
TEST(NetState, AWatchWithoutIntervalAsksWhenToldOnly) {
  foundationtest::TestRunLoop loop;
  std::atomic<bool> up{true};
  std::atomic<int> asked{0};
  netstate::setReachabilityProbe([&] {
    asked++;
    return up.load();
  });
  Posted seen;
  std::vector<int>& posted = seen.statuses;
  netstate::startWatching(std::chrono::milliseconds(0));
  const int first = asked.load();
  up = false;
  loop.advance(std::chrono::seconds(10));
  EXPECT_EQ(asked.load(), first) << "asked on the clock";
  EXPECT_TRUE(posted.empty());
  netstate::probeChanged();
  loop.runUntilIdle();
  EXPECT_EQ(posted, std::vector<int>{0});
  netstate::probeChanged();  // no change since
  loop.runUntilIdle();
  EXPECT_EQ(posted, std::vector<int>{0});
  up = true;
  netstate::probeChanged();
  loop.runUntilIdle();
  EXPECT_EQ(posted, (std::vector<int>{0, 1}));
  netstate::stopWatching();
  up = false;
  netstate::probeChanged();
  loop.runUntilIdle();
  EXPECT_EQ(posted, (std::vector<int>{0, 1})) << "told after the watch ended";
  netstate::setReachabilityProbe(nullptr);
}

}  // namespace
