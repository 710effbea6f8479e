// main() of the kit's test programs: the offscreen platform unless one is
// named (CI has no display), the kit's application on this thread, then the
// tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "uikit/application.h"

int main(int argc, char** argv) {
  if (getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  uikit::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
