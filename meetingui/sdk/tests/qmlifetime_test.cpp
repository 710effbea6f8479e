// The lifetime guard and the two main-thread hops: what runs while the owner
// lives, what is dropped once it is gone, and what runs at once or queued.
#include "qmsdk/qmlifetime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/queue.h"
#include "foundationtest/run_loop.h"

namespace {

TEST(QMLifetimeGuard, RunsWithItsArgumentsWhileTheOwnerLivesAndNeverAfter) {
  std::vector<std::string> seen;
  std::optional<QMLifetime> owner(std::in_place);
  auto note = owner->guard(
      [&](const std::string& what, int n) { seen.push_back(what + std::to_string(n)); });
  const QMLifetimeHandle handle = *owner;
  note(std::string("a"), 1);
  EXPECT_TRUE(handle.alive());

  owner->end();
  note(std::string("b"), 2);
  EXPECT_FALSE(handle.alive());
  EXPECT_FALSE(owner->alive());
  owner->end();  // twice is harmless

  // A destroyed owner ends its lifetime as well.
  std::optional<QMLifetime> other(std::in_place);
  auto noteOther = other->guard([&] { seen.push_back("other"); });
  other.reset();
  noteOther();
  EXPECT_FALSE(QMLifetimeHandle().alive());
  EXPECT_EQ(std::vector<std::string>{"a1"}, seen);
}

TEST(QMLifetimeGuard, AnEndOnTheOwnersThreadStopsCallsOnAnotherThread) {
  auto owner = std::make_unique<QMLifetime>();
  std::atomic<int> calls{0};
  std::atomic<bool> ended{false};
  std::atomic<int> afterEnd{0};
  auto call = owner->guard([&] { calls++; });
  std::thread caller([&] {
    while (!ended.load()) call();
    // The end was published before `ended`: every later call is dropped.
    const int at = calls.load();
    for (int i = 0; i < 1000; ++i) call();
    afterEnd = calls.load() - at;
  });
  while (calls.load() == 0) std::this_thread::yield();
  owner.reset();
  ended = true;
  caller.join();
  EXPECT_EQ(0, afterEnd.load());
}

// One hop, with the owner kinds it takes.
struct HopCase {
  const char* name;
  bool queuesOnMain;  // queued also when called on the main thread
  void (*withLifetime)(const QMLifetime&, QMBlock);
  void (*withWeak)(std::weak_ptr<int>, QMBlock);
};

void PrintTo(const HopCase& c, std::ostream* os) { *os << c.name; }

const HopCase kHops[] = {
    {"QMOnMain", false, [](const QMLifetime& l, QMBlock b) { QMOnMain(l, std::move(b)); },
     [](std::weak_ptr<int> w, QMBlock b) { QMOnMain(std::move(w), std::move(b)); }},
    {"QMQueueOnMain", true, [](const QMLifetime& l, QMBlock b) { QMQueueOnMain(l, std::move(b)); },
     [](std::weak_ptr<int> w, QMBlock b) { QMQueueOnMain(std::move(w), std::move(b)); }},
};

class QMMainHop : public ::testing::TestWithParam<HopCase> {
 protected:
  foundationtest::TestRunLoop loop_;
};

TEST_P(QMMainHop, OnTheMainThreadRunsAtOnceOrBehindTheQueuedBlocks) {
  const HopCase& hop = GetParam();
  QMLifetime owner;
  std::vector<std::string> order;
  foundation::Queue::main().async([&] { order.push_back("queued before"); });
  hop.withLifetime(owner, [&] { order.push_back("hop"); });
  order.push_back("caller goes on");
  loop_.runUntilIdle();
  const std::vector<std::string> inlineOrder{"hop", "caller goes on", "queued before"};
  const std::vector<std::string> queuedOrder{"caller goes on", "queued before", "hop"};
  EXPECT_EQ(hop.queuesOnMain ? queuedOrder : inlineOrder, order);
}

TEST_P(QMMainHop, FromAnotherThreadRunsOnTheMainThreadOnceItDrains) {
  const HopCase& hop = GetParam();
  QMLifetime owner;
  auto shared = std::make_shared<int>(0);
  std::atomic<int> onMain{0};
  std::atomic<int> ran{0};
  std::thread poster([&] {
    hop.withLifetime(owner, [&] {
      onMain += foundation::isMainThread();
      ran++;
    });
    hop.withWeak(shared, [&] {
      onMain += foundation::isMainThread();
      ran++;
    });
  });
  poster.join();
  EXPECT_EQ(0, ran.load());
  EXPECT_TRUE(loop_.runUntil([&] { return ran.load() == 2; }));
  EXPECT_EQ(2, onMain.load());
}

TEST_P(QMMainHop, AnOwnerGoneBeforeTheBlockRunsDropsItWithItsCaptures) {
  const HopCase& hop = GetParam();
  auto owner = std::make_unique<QMLifetime>();
  auto sharedOwner = std::make_shared<int>(0);
  auto capture = std::make_shared<int>(0);
  const std::weak_ptr<int> captureSeen = capture;
  bool ran = false;
  std::thread poster([&, capture = std::move(capture)] {
    hop.withLifetime(*owner, [&ran, capture] { ran = true; });
    hop.withWeak(sharedOwner, [&ran, capture] { ran = true; });
  });
  poster.join();
  owner.reset();
  sharedOwner.reset();
  loop_.runUntilIdle();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(captureSeen.expired());
}

TEST_P(QMMainHop, AnOwnerHeldByWeakPointerLastsWhileTheBlockRuns) {
  const HopCase& hop = GetParam();
  auto sharedOwner = std::make_shared<int>(7);
  const std::weak_ptr<int> seen = sharedOwner;
  bool livedThrough = false;
  std::thread poster([&] {
    hop.withWeak(seen, [&] {
      sharedOwner.reset();  // the block lets go of the owner's last outside holder
      livedThrough = !seen.expired();
    });
  });
  poster.join();
  EXPECT_TRUE(loop_.runUntil([&] { return sharedOwner == nullptr; }));
  EXPECT_TRUE(livedThrough);
  EXPECT_TRUE(seen.expired());
}

INSTANTIATE_TEST_SUITE_P(Hops, QMMainHop, ::testing::ValuesIn(kHops),
                         [](const ::testing::TestParamInfo<HopCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
