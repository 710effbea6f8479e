// Helpers shared by the HTTP stack's tests.
#ifndef HTTP_STACK_TESTS_TEST_SUPPORT_H
#define HTTP_STACK_TESTS_TEST_SUPPORT_H

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

// A resolver for as long as this lives; the one it replaced comes back
// after.
class ScopedResolver {
 public:
  explicit ScopedResolver(lohttp::HttpResolveFn fn) : before_(lohttp::HttpStackSetResolver(fn)) {}
  ~ScopedResolver() { lohttp::HttpStackSetResolver(before_); }
  ScopedResolver(const ScopedResolver&) = delete;
  ScopedResolver& operator=(const ScopedResolver&) = delete;

 private:
  const lohttp::HttpResolveFn before_;
};

// The tests' names resolve at once and without a name server, so no test
// sends a query off the machine nor waits on one: localhost is the loopback
// address, every other name does not resolve.
inline uint64_t ResolveLocally(const std::string& name) {
  return name == "localhost" ? htonl(INADDR_LOOPBACK) : lohttp::kHttpIpUnknown;
}
class LocalNames : public testing::Environment {
 public:
  void SetUp() override { lohttp::HttpStackSetResolver(&ResolveLocally); }
};
// Every test program that includes this.
inline testing::Environment* const kLocalNames = testing::AddGlobalTestEnvironment(new LocalNames);

}  // namespace http_test

#endif  // HTTP_STACK_TESTS_TEST_SUPPORT_H
