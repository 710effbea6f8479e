/*
 * Checks that each class marked for sharing has one instance, whichever call or thread asks for it
 * first. The test controllers record in two globals how often they are built and whether that was
 * on the main thread. The fixture resets those globals before a test and destroys the shared
 * instances after it, so that no test finds an instance left by another.
 */
#include "uikit/shared.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/queue.h"
#include "uikit/view_controller.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

std::atomic<int> gBuilt{0};
// Constructors only ever set this to false, so a single build on a wrong thread stays visible
// until the next SetUp.
std::atomic<bool> gBuiltOnMain{true};

class BaseController : public ViewController {
 public:
  UIKIT_SHARED_INSTANCE(BaseController)
  BaseController() {
    gBuilt++;
    if (!foundation::isMainThread()) gBuiltOnMain = false;
  }
};

// Uses the macro itself, so shareInstance() here gives a LoginController and not the base's
// instance. Building one also runs the base constructor and so counts in gBuilt.
class LoginController : public BaseController {
 public:
  UIKIT_SHARED_INSTANCE(LoginController)
};

class LoginWindowController : public WindowController {
 public:
  UIKIT_SHARED_INSTANCE(LoginWindowController)
  LoginWindowController() = default;
  // Keeps its argument, so a test can tell which creation made the object.
  explicit LoginWindowController(std::string path) : file(std::move(path)) {}
  std::string file;
};

class SlowToBuild : public ViewController {
 public:
  UIKIT_SHARED_INSTANCE(SlowToBuild)
  SlowToBuild() {
    gBuilt++;
    if (!foundation::isMainThread()) gBuiltOnMain = false;
    view();  // builds widgets: only allowed on the main thread
  }
};

class SharedInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    gBuilt = 0;
    gBuiltOnMain = true;
  }
  void TearDown() override { destroySharedInstances(); }
};

TEST_F(SharedInstances, OneInstancePerConcreteClassASubclassIsNotItsBase) {
  BaseController* base = BaseController::shareInstance();
  LoginController* login = LoginController::shareInstance();
  EXPECT_EQ(BaseController::shareInstance(), base);
  EXPECT_EQ(LoginController::shareInstance(), login);
  EXPECT_NE(static_cast<BaseController*>(login), base);
  // One build for the base and one for the subclass; the repeated calls added none.
  EXPECT_EQ(gBuilt.load(), 2);
}

TEST_F(SharedInstances, WhoeverCreatesTheClassFirstMakesTheInstance) {
  auto* made = createSharedInstance<LoginWindowController>("LoginWindowController");
  EXPECT_EQ(LoginWindowController::shareInstance(), made);
  EXPECT_EQ(made->file, "LoginWindowController");
  // A later creation gets the same object; its arguments are not used.
  EXPECT_EQ(createSharedInstance<LoginWindowController>("other"), made);
  EXPECT_EQ(made->file, "LoginWindowController");
}

TEST_F(SharedInstances, TwoThreadsAskingAtOnceGetOneInstanceBuiltOnTheMainThread) {
  uikittest::KitRunLoop loop;
  std::atomic<SlowToBuild*> a{nullptr}, b{nullptr};
  std::thread t1([&] { a = SlowToBuild::shareInstance(); });
  std::thread t2([&] { b = SlowToBuild::shareInstance(); });
  // The main thread has to keep its loop running here, as the instance is built on it while both
  // workers wait. The joins come after both pointers have arrived.
  EXPECT_TRUE(loop.runUntil([&] { return a.load() && b.load(); }));
  t1.join();
  t2.join();
  EXPECT_EQ(a.load(), b.load());
  EXPECT_EQ(gBuilt.load(), 1);
  EXPECT_TRUE(gBuiltOnMain.load());
}

TEST_F(SharedInstances, AWorkerAskingWhileTheMainThreadWaitsForItDoesNotDeadlock) {
  uikittest::KitRunLoop loop;
  auto worker = foundation::Queue::makeSerial("test.shared");
  // A plain pointer will do, since the main thread reads it after sync has returned.
  SlowToBuild* got = nullptr;
  // The main thread waits for the worker, which needs the main thread.
  worker->sync([&] { got = SlowToBuild::shareInstance(); });
  EXPECT_NE(got, nullptr);
  EXPECT_EQ(got, SlowToBuild::shareInstance());
  EXPECT_TRUE(gBuiltOnMain.load());
}

}  // namespace
