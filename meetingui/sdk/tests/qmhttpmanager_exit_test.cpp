// The HTTP worker at the end of the process: a request still waiting on a
// server that never answers must not leave the worker running while the
// exit handlers and static destructors run. The check runs in a child (this
// program again, on this one test), whose last exit handler looks for a
// thread that the request started.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "foundation/queue.h"
#include "nimbotest/threads.h"
#include "qmsdk/qmhttpmanager.h"

extern char** environ;

namespace {

constexpr char kChildSetting[] = "NIMBO_TEST_HTTP_EXIT_CHILD";
constexpr int kWorkerAliveAtExit = 3;
constexpr int kNoConnection = 4;

std::set<std::string>* gBefore = nullptr;

// Registered before the worker exists, so it runs after the worker's own
// exit handler and after every static object made later was destroyed.
void FailIfARequestThreadRuns() {
  for (const std::string& id : nimbotest::ThreadIds(getpid())) {
    if (gBefore->count(id) == 0) _exit(kWorkerAliveAtExit);
  }
}

// A request to a listener that takes the connection and never says a word;
// the process ends while it waits.
[[noreturn]] void RunChild() {
  std::atexit(&FailIfARequestThreadRuns);
  // The platform's queue threads serve the whole process; they run before
  // the request does.
  foundation::Queue::global().disarm(
      foundation::Queue::global().armAt(UINT64_MAX, [] {}));
  (void)foundation::Queue::main();
  gBefore = new std::set<std::string>(nimbotest::ThreadIds(getpid()));
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    _exit(kNoConnection);
  const std::string url =
      "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/conference/api/meetingInfo";
  QMHttpManager::manager()->POST(url, {{"meetingId", "1"}}, {}, nullptr, nullptr);
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, 30000) != 1) _exit(kNoConnection);
  const int peer = accept(listener, nullptr, nullptr);
  if (peer < 0) _exit(kNoConnection);
  // The request is on its way; the server stays silent and the program ends.
  std::exit(0);
}

TEST(QMHttpManagerExit, ARequestInFlightLeavesNoWorkerRunningPastTheEndOfTheProgram) {
  if (getenv(kChildSetting) != nullptr) RunChild();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildSetting) + "=1");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter =
      "--gtest_filter=QMHttpManagerExit.ARequestInFlightLeavesNoWorkerRunningPastTheEndOfTheProgram";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
