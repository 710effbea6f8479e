// The console commands' work: standard output and error into "NPLog.txt"
// and back, back-traces of threads taken by a signal to each, the descriptor
// listing.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <mutex>
#include <thread>

#include "nimbotest/files.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/nplogutil.h"
#include "shelltest/model_test.h"

namespace {

// Exercises NPLogUtil on the test process itself: its own output streams are moved, its own
// threads traced and its own descriptors listed. The outcome is read back from files under the
// state root of home_ or from the shell lines caught in log_. The streams belong to the whole
// process, so a test that calls npLogStart also calls npLogStop, or the output of later tests
// would land in the file. Waiters supplies named threads that stay alive while they are traced.
class NPLog : public testing::Test {
 protected:
  std::string LogFile() const { return home_.StateRoot() + "/NPLog.txt"; }
  shelltest::ShellHome home_;
  shelltest::ShellLogLines log_;
};

TEST_F(NPLog, StartMovesBothStreamsOnceAndStopBringsThemBack) {
  ASSERT_EQ(NPLogUtil::npLogStart(0), 0);
  printf("to the file by stdout\n");
  fprintf(stderr, "to the file by stderr\n");
  fflush(stdout);
  // Started already: the file is not deleted again.
  EXPECT_EQ(NPLogUtil::npLogStart(0), 0);
  // Not flushed here, yet the text is expected in the file: anything still buffered when the
  // stream is switched back would come out on the console.
  printf("after the second start\n");
  EXPECT_EQ(NPLogUtil::npLogStop(0), 0);
  printf("back on the console\n");
  fflush(stdout);
  // A stop with nothing started returns 0 as well.
  EXPECT_EQ(NPLogUtil::npLogStop(0), 0);
  const std::string text = nimbotest::ReadFile(LogFile());
  EXPECT_NE(text.find("to the file by stdout"), std::string::npos) << text;
  EXPECT_NE(text.find("to the file by stderr"), std::string::npos);
  EXPECT_NE(text.find("after the second start"), std::string::npos);
  EXPECT_EQ(text.find("back on the console"), std::string::npos);
}

TEST_F(NPLog, FlagOneMovesOnlyStandardErrorAndEachStartBeginsAnewFile) {
  ASSERT_TRUE(ConfigFileController::dataFilePathInDocument("NPLog.txt"));
  ASSERT_TRUE(nimbotest::WriteFile(LogFile(), "of an earlier run\n"));
  ASSERT_EQ(NPLogUtil::npLogStart(1), 0);
  printf("stays on the console\n");
  // Flushed while the move is in force; a line written out only after the stop would say nothing
  // about flag 1.
  fflush(stdout);
  ShellLog("a shell line");
  EXPECT_EQ(NPLogUtil::npLogStop(1), 0);
  const std::string text = nimbotest::ReadFile(LogFile());
  EXPECT_EQ(text.find("of an earlier run"), std::string::npos);
  EXPECT_EQ(text.find("stays on the console"), std::string::npos);
  EXPECT_NE(text.find("a shell line"), std::string::npos);
}

// Threads that wait, one of them with the back-trace signal blocked.
class Waiters {
 public:
  // Returns only when all n threads have set their name and signal mask, so a trace taken
  // afterwards finds them ready. The last thread is the one that blocks the signal: waiter2 for n
  // = 3.
  explicit Waiters(int n) {
    for (int i = 0; i < n; i++) {
      threads_.emplace_back([this, i, n] {
        pthread_setname_np(pthread_self(), ("waiter" + std::to_string(i)).c_str());
        if (i == n - 1) {
          sigset_t set;
          sigemptyset(&set);
          // Has to be the signal the back-traces are taken with, or this thread would answer like
          // the others.
          sigaddset(&set, SIGRTMIN + 4);
          pthread_sigmask(SIG_BLOCK, &set, nullptr);
        }
        std::unique_lock<std::mutex> l(mu_);
        ready_++;
        // The constructor and the waiting threads share cv_. Waking just one could pick a thread
        // that waits for done_ and leave the constructor asleep.
        cv_.notify_all();
        cv_.wait(l, [this] { return done_; });
      });
    }
    std::unique_lock<std::mutex> l(mu_);
    cv_.wait(l, [this, n] { return ready_ == n; });
  }
  // done_ is set under the lock so that no thread misses it between its check and its sleep. The
  // lock is released before join, because each thread needs mu_ to leave its wait.
  ~Waiters() {
    {
      std::lock_guard<std::mutex> l(mu_);
      done_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int ready_ = 0;
  bool done_ = false;
  std::vector<std::thread> threads_;
};

// The search resumes one character further on, so overlapping matches count: "aa" is found twice
// in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST_F(NPLog, EveryThreadGivesItsBackTraceOrIsListedWithoutOne) {
  NPLogUtil::startWork();
  Waiters waiters(3);
  const std::string text = NPLogUtil::allThreadBacktrace();
  // The listing uses the kernel's thread id, which is not the value of pthread_self.
  const std::string self = "Thread " + std::to_string(syscall(SYS_gettid)) + " (";
  EXPECT_NE(text.find(self), std::string::npos) << text;
  EXPECT_NE(text.find(" main:\n"), std::string::npos);
  for (const char* name : {"(waiter0)", "(waiter1)", "(waiter2)"}) EXPECT_NE(text.find(name), std::string::npos);
  // The thread that blocks the signal is listed without a back-trace; the
  // others answer within the limit.
  EXPECT_EQ(Occurrences(text, "(no answer)"), 0u) << text;
  EXPECT_NE(text.find("(waiter2):\n  (signal blocked)"), std::string::npos) << text;
  EXPECT_NE(text.find("(waiter0):\n  "), std::string::npos);

  EXPECT_EQ(NPLogUtil::npAllThread(), 0);
  EXPECT_EQ(NPLogUtil::npMainThread(), 0);
  // Each in Thread/<yyyyMMddHHmmss>/.
  std::vector<std::string> found;
  DIR* d = opendir((home_.StateRoot() + "/Thread").c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') found.push_back(e->d_name);
  closedir(d);
  ASSERT_FALSE(found.empty());
  for (const std::string& stamp : found) EXPECT_EQ(stamp.size(), 14u) << stamp;
  // The two dumps may fall in the same second and share a directory, or in two different ones, so
  // each file is looked for under every stamp.
  bool all = false, main = false;
  for (const std::string& stamp : found) {
    const std::string dir = home_.StateRoot() + "/Thread/" + stamp;
    all = all || nimbotest::ReadFile(dir + "/AllThreadFile.txt").find("(waiter1)") != std::string::npos;
    main = main || nimbotest::ReadFile(dir + "/MainThreadFile.txt").find(self) != std::string::npos;
  }
  EXPECT_TRUE(all);
  EXPECT_TRUE(main);
}

TEST_F(NPLog, TheListingCountsTheOpenDescriptorsAndDescribesSockets) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int tcp = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(tcp, 0);
  const int file = open(home_.path().c_str(), O_RDONLY | O_DIRECTORY);
  int open = 0;
  // Counted after the last descriptor is opened and just before the listing, over the same range,
  // so that both see the same set.
  for (int fd = 0; fd < NPLogUtil::kFdLimit; fd++) open += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
  NPLogUtil::npFdLog();
  EXPECT_EQ(log_.Count("[nexdumpfd]AF_INET:2, AF_INET6:10"), 1u);
  EXPECT_EQ(log_.Count("[nexdumpfd][summary]total valid fd nums:" + std::to_string(open)), 1u) << log_.Joined();
  // One such line for each number below the limit, whether it is open or not.
  EXPECT_EQ(log_.Count("[nexdumpfd][debug]fstat("), static_cast<size_t>(NPLogUtil::kFdLimit));
  char line[32];
  // The number is padded to four digits: descriptor 7 is listed as "(0007)socket".
  snprintf(line, sizeof line, "(%04d)socket", tcp);
  EXPECT_EQ(log_.Count(line), 1u);
  snprintf(line, sizeof line, "(%04d)directory", file);
  EXPECT_EQ(log_.Count(line), 1u);
  // Both ends of the pair and the TCP socket make three; the process may hold more.
  EXPECT_GE(log_.Count("type : SOCK_STREAM"), 3u);
  // The TCP socket is neither bound nor connected, so its local address is all zeros with port 0
  // and asking for its peer fails.
  EXPECT_GE(log_.Count("local addr(2):0.0.0.0@0"), 1u);
  EXPECT_GE(log_.Count("getpeername fail:"), 1u);
  close(pair[0]);
  close(pair[1]);
  close(tcp);
  close(file);
}

}  // namespace
