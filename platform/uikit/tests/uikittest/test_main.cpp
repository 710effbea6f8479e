// main() of the kit's test programs: the offscreen platform unless one is
// named (CI has no display), the kit's application on this thread, then the
// tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "uikit/application.h"
#include "uikit/shared.h"

namespace {

// The shared instances a test made go with it: managers and windows that
// observe the process's notifications must not answer a later test's.
class DropSharedInstances : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { uikit::destroySharedInstances(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  uikit::Application app(argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new DropSharedInstances);
  return RUN_ALL_TESTS();
}
