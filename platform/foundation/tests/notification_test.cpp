/*
 * Exercises the notification center: subscriptions by owner and name, synchronous posts, refusals,
 * and removal from inside a handler or against deliveries on other threads. An owner is just an
 * address used as an identity, which is why local ints serve. The threaded tests at the end build
 * on one promise: once removeObserver returns on another thread, the handler is neither running
 * nor called again. Watcher's destructor depends on it.
 */
#include "foundation/notification.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "foundationtest/log_capture.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"

using foundation::Notification;
using foundation::NotificationCenter;
using foundation::Value;

namespace {

TEST(Notifications, DeliverSynchronouslyOnThePostersThreadWithTheUserInfo) {
  NotificationCenter center;
  int owner = 0;
  std::thread::id deliveredOn;
  std::optional<uint32_t> value;
  const void* object = nullptr;
  // The handler writes to plain locals without a lock, which is sound only because delivery
  // happens inside post() on this same thread.
  center.addObserver(&owner, "1375", [&](const Notification& n) {
    deliveredOn = std::this_thread::get_id();
    object = n.object;
    if (const Value* v = n.value("u32")) value = v->uint32Value();
    EXPECT_EQ(n.value("missing"), nullptr);
  });
  int sender = 0;
  // post() returns how many observers it reached: one here, and none for "1376" below.
  EXPECT_EQ(center.post("1375", &sender, {{"u32", Value::uint32(300)}}), 1u);
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
  EXPECT_EQ(object, &sender);
  EXPECT_EQ(value, 300u);
  EXPECT_EQ(center.post("1376"), 0u);
}

TEST(Notifications, AddingTheSamePairAgainLeavesOneDeliveryToTheLastHandler) {
  NotificationCenter center;
  int owner = 0, other = 0;
  std::vector<std::string> calls;
  center.addObserver(&owner, "1184", [&](const Notification&) { calls.push_back("first"); });
  center.addObserver(&other, "1184", [&](const Notification&) { calls.push_back("other"); });
  center.addObserver(&owner, "1184", [&](const Notification&) { calls.push_back("second"); });
  EXPECT_EQ(center.observerCount("1184"), 2u);
  center.post("1184");
  // Adding the pair again does not keep its old place: owner subscribed first, but its new handler
  // now runs after other's.
  EXPECT_EQ(calls, (std::vector<std::string>{"other", "second"}));
}

TEST(Notifications, RemovalByNameOrOfAllAnOwnersNames) {
  NotificationCenter center;
  int a = 0, b = 0;
  nimbotest::Recorder<std::string> calls;
  for (const char* name : {"x", "y", "z"}) {
    // name is captured by value because the loop variable is gone by the time the handler runs;
    // calls outlives the handlers' use and is taken by reference.
    center.addObserver(&a, name, [&, name](const Notification&) { calls.Add(std::string("a") + name); });
    center.addObserver(&b, name, [&, name](const Notification&) { calls.Add(std::string("b") + name); });
  }
  center.removeObserver(&a, "x");
  center.removeObserver(&a, "nothing");  // no such subscription: nothing happens
  center.post("x");
  center.removeObserver(&b);
  for (const char* name : {"x", "y", "z"}) center.post(name);
  // The first post of "x" finds only b's handler, giving "bx". With b gone altogether, the final
  // round finds nothing for "x" and then gives "ay" and "az".
  EXPECT_EQ(calls.Snapshot(), (std::vector<std::string>{"bx", "ay", "az"}));
  center.removeObserver(&a);
  EXPECT_EQ(center.observerCount("y"), 0u);
}

TEST(Notifications, EmptyNamesNullOwnersAndEmptyHandlersAreRefusedWithALogLine) {
  foundationtest::LogCapture logs;
  NotificationCenter center;
  int owner = 0;
  EXPECT_FALSE(center.addObserver(&owner, "", [](const Notification&) {}));
  EXPECT_FALSE(center.addObserver(nullptr, "n", [](const Notification&) {}));
  EXPECT_FALSE(center.addObserver(&owner, "n", nullptr));
  EXPECT_EQ(center.post(""), 0u);
  // One line for each refused call above: the empty name, the null owner and the empty handler.
  EXPECT_EQ(logs.count("observer refused"), 3u);
  EXPECT_EQ(logs.count("post without a name"), 1u);
}

TEST(Notifications, AHandlerMayRemoveItselfAndOthersWhileItRuns) {
  NotificationCenter center;
  int a = 0, b = 0;
  int aCalls = 0, bCalls = 0;
  // a subscribes first and so is called first, which lets it remove b before the same post gets
  // there. The second post then finds nobody.
  center.addObserver(&a, "n", [&](const Notification&) {
    aCalls++;
    center.removeObserver(&a);  // its own removal does not wait for itself
    center.removeObserver(&b, "n");
  });
  center.addObserver(&b, "n", [&](const Notification&) { bCalls++; });
  center.post("n");
  center.post("n");
  EXPECT_EQ(aCalls, 1);
  EXPECT_EQ(bCalls, 0);  // removed before the post reached it
}

TEST(Notifications, RemovalWaitsForADeliveryRunningOnAnotherThread) {
  NotificationCenter center;
  int owner = 0;
  std::atomic<bool> inHandler{false};
  std::atomic<bool> release{false};
  std::atomic<bool> removed{false};
  std::atomic<bool> removedDuringDelivery{false};
  // The handler stays inside its delivery until release is set, then notes whether removeObserver
  // has already returned. If it had, removal did not wait.
  center.addObserver(&owner, "n", [&](const Notification&) {
    inHandler = true;
    nimbotest::Eventually([&] { return release.load(); });
    removedDuringDelivery = removed.load();
  });
  std::thread poster([&] { center.post("n"); });
  ASSERT_TRUE(nimbotest::Eventually([&] { return inHandler.load(); }));
  std::thread remover([&] {
    center.removeObserver(&owner, "n");
    removed = true;
  });
  // Taken out of the index: the remover now waits for the delivery.
  ASSERT_TRUE(nimbotest::Eventually([&] { return center.observerCount("n") == 0; }));
  release = true;
  poster.join();
  remover.join();
  EXPECT_FALSE(removedDuringDelivery.load());
}

// An observer that removes itself when destroyed; its handler writes to its
// own members, so a delivery after the destructor shows under the sanitizers
// and in `deadCalls`.
struct Watcher {
  Watcher(NotificationCenter& c, const std::string& n, std::atomic<int>* dead)
      : center(c), deadCalls(dead) {
    // Subscribing comes last, in the constructor's body, because a poster on another thread may
    // call the handler at once and all members must be initialised by then.
    center.addObserver(this, n, [this](const Notification&) {
      if (!alive.load()) deadCalls->fetch_add(1);
      calls++;
    });
  }
  ~Watcher() {
    // Removal must come before alive is cleared: it waits out a delivery still running, so a
    // handler that finds alive false was really called after removal.
    center.removeObserver(this);
    alive = false;
  }
  NotificationCenter& center;
  // Owned by the test rather than the watcher, so a late call can still be counted there.
  std::atomic<int>* deadCalls;
  std::atomic<bool> alive{true};
  std::atomic<int> calls{0};
};

TEST(Notifications, ObserversComingAndGoingWhilePostsRunAreNeverCalledAfterRemoval) {
  constexpr int kPosters = 8;
  constexpr int kPerPoster = 12500;  // 100,000 notifications
  const std::vector<std::string> names = {"1375", "1184", "2109", "6086"};
  NotificationCenter center;
  std::atomic<int> deadCalls{0};
  std::atomic<int> postersLeft{kPosters};
  std::vector<std::thread> threads;
  for (int p = 0; p < kPosters; p++) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerPoster; i++)
        center.post(names[static_cast<size_t>(i + p) % names.size()]);
      // The churners stop when this reaches zero, so observers keep changing for as long as any
      // poster is at work.
      postersLeft--;
    });
  }
  // Two churners create and destroy observers until the posters are done.
  for (int c = 0; c < 2; c++) {
    threads.emplace_back([&, c] {
      std::mt19937 rng(static_cast<unsigned>(c));
      // Watchers still held when the thread ends are destroyed with this vector, which is why no
      // observers are left at the final check.
      std::vector<std::unique_ptr<Watcher>> live;
      while (postersLeft.load() > 0) {
        // A set low bit creates a watcher while fewer than 16 live; otherwise a random one is
        // destroyed, if there is one. The seed c gives each churner its own repeatable sequence of
        // choices.
        if (live.size() < 16 && (rng() & 1))
          live.push_back(std::make_unique<Watcher>(center, names[rng() % names.size()], &deadCalls));
        else if (!live.empty())
          live.erase(live.begin() + static_cast<long>(rng() % live.size()));
      }
    });
  }
  // The joins come before the checks, since the churners' last watchers go away only as their
  // threads finish.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(deadCalls.load(), 0);
  for (const std::string& n : names) EXPECT_EQ(center.observerCount(n), 0u);
}

}  // namespace
