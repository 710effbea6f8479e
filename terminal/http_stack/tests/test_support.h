// Helpers shared by the HTTP stack's tests.
#ifndef HTTP_STACK_TESTS_TEST_SUPPORT_H
#define HTTP_STACK_TESTS_TEST_SUPPORT_H

#include <cstdint>

#include "http_stack/httpstack.h"
#include "nimbotest/eventually.h"
#include "nimbotest/temp_dir.h"

namespace http_test {

// A fresh directory under $TMPDIR, removed with its contents.
using nimbotest::TempDir;

// Wakes the network thread and waits (bounded, real) until it made two more
// passes: the second began after the call, so it saw the clock as it is now
// and handed out what it had to write. True at once when the stack never
// started (no thread could act); false when a started one did not pass.
inline bool WaitLoopPasses(int ms = 5000) {
  if (!lohttp::HttpStackIsInit()) return true;
  const uint64_t before = lohttp::HttpStackLoopPasses();
  return nimbotest::Eventually(
      [&] {
        lohttp::HttpStackWakeLoop();
        return lohttp::HttpStackLoopPasses() - before >= 2;
      },
      ms);
}

}  // namespace http_test

#endif  // HTTP_STACK_TESTS_TEST_SUPPORT_H
