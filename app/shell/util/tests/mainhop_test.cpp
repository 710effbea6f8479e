// The shell's hop to the main thread: synchronous there, queued in order
// from elsewhere, and never for an owner that is gone.
#include "shellutil/mainhop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundationtest/run_loop.h"

namespace shellutil {
namespace {

class MainHop : public ::testing::Test {
 protected:
  foundationtest::TestRunLoop loop_;
  std::shared_ptr<bool> owner_ = std::make_shared<bool>(true);
  std::vector<std::string> ran_;
};

TEST_F(MainHop, OnTheMainThreadTheBlockHasRunWhenTheCallReturns) {
  RunOnMain(owner_, [this] { ran_.push_back("now"); });
  EXPECT_EQ(ran_, std::vector<std::string>{"now"});
  EXPECT_EQ(loop_.runUntilIdle(), 0u);
  EXPECT_EQ(ran_, std::vector<std::string>{"now"});
}

TEST_F(MainHop, FromAnotherThreadBlocksWaitForTheMainQueueAndKeepTheirOrder) {
  std::thread([this] {
    for (const char* name : {"first", "second", "third"})
      RunOnMain(owner_, [this, name] { ran_.push_back(name); });
  }).join();
  EXPECT_TRUE(ran_.empty());
  // A block of the main thread's own comes at once, ahead of the queued ones.
  RunOnMain(owner_, [this] { ran_.push_back("main"); });
  loop_.runUntilIdle();
  EXPECT_EQ(ran_, (std::vector<std::string>{"main", "first", "second", "third"}));
}

TEST_F(MainHop, ABlockWhoseOwnerIsGoneIsDroppedWithItsCaptures) {
  auto capture = std::make_shared<int>(1);
  std::weak_ptr<int> captured = capture;
  std::thread([&] { RunOnMain(owner_, [this, capture] { ran_.push_back("late"); }); }).join();
  capture.reset();
  owner_.reset();
  loop_.runUntilIdle();
  EXPECT_TRUE(ran_.empty());
  EXPECT_TRUE(captured.expired());
  // On the main thread too.
  RunOnMain(owner_, [this] { ran_.push_back("gone"); });
  EXPECT_TRUE(ran_.empty());
  // An empty block is nothing to run.
  RunOnMain(std::make_shared<bool>(true), {});
  EXPECT_EQ(loop_.runUntilIdle(), 0u);
}

}  // namespace
}  // namespace shellutil
