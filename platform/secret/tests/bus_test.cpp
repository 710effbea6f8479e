// The store in a process without a session bus, as a bare X session or an
// ssh -X login gives it (run_without_bus.sh): it starts no bus by itself,
// the bus provideSessionBus starts answers and ends with the process, with
// every service it started, and a call waiting on the keyring's dialog ends
// at endCalls or at its time limit. Each case runs in a peer process, the
// test itself, started again, whose children carry a mark of the case.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/peer_process.h"
#include "nimbotest/processes.h"
#include "nimbotest/temp_dir.h"
#include "secret/secret_store.h"

namespace secret {
namespace {

constexpr char kPeerVar[] = "SECRET_BUS_PEER";
constexpr char kMarkVar[] = "SECRET_BUS_MARK";
constexpr char kPrompter[] = "/usr/libexec/gcr-prompter";

const char* g_argv0 = nullptr;

std::string Text(Result r) {
  switch (r) {
    case Result::kOk: return "ok";
    case Result::kNotFound: return "not found";
    case Result::kUnavailable: return "unavailable";
  }
  return "?";
}

std::unique_ptr<Store> TestStore() {
  return makeSecretServiceStore({"org.nimbo.Test.Bus", "account", "Test Bus"});
}

bool PrompterShown(const std::string& mark) {
  for (const std::string& p : nimbotest::MarkedProcesses(mark))
    if (p.find("gcr-prompter") != std::string::npos) return true;
  return false;
}

// A store call that the keyring answers with its "choose a password" dialog
// (the home has no keyring yet); "<result>: <reason>" once it returned.
class DialogCall {
 public:
  explicit DialogCall(const std::string& mark) : mark_(mark) {
    thread_ = std::thread([this] {
      std::string reason;
      const Result r = TestStore()->store("someone", "secret", &reason);
      out_ = Text(r) + ": " + reason;
      done_ = true;
    });
  }
  ~DialogCall() {
    if (thread_.joinable()) thread_.join();
  }
  bool WaitForDialog() const { return nimbotest::Eventually([&] { return PrompterShown(mark_); }, 60000); }
  bool done() const { return done_; }
  // Joins; the result and how long the call took after since.
  std::string Finish(std::chrono::steady_clock::time_point since) {
    thread_.join();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - since).count();
    return out_ + " after " + std::to_string(ms) + " ms";
  }

 private:
  const std::string mark_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::string out_;
};

// What a peer does; its first line is written to the result file.
std::string RunPeer(const std::string& role, const std::string& mark, const std::string& file) {
  std::string reason;
  if (role == "nobus") {
    std::string secret;
    const Result r = TestStore()->lookup("someone", &secret, &reason);
    return Text(r) + ": " + reason;
  }
  const SessionBus bus = provideSessionBus(&reason);
  if (bus != SessionBus::kOwn) return "no bus of its own: " + reason;
  if (role == "killed") {
    // Its keyring running, the peer waits to be killed.
    std::string secret;
    const Result r = TestStore()->lookup("someone", &secret, &reason);
    if (r != Result::kNotFound) return "the keyring did not answer: " + reason;
    const std::string address = getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string prefix = "unix:path=";
    const std::string socket = address.rfind(prefix, 0) == 0 ? address.substr(prefix.size()) : "";
    const std::string ready = "ready " + socket.substr(0, socket.rfind('/')) + "\n";
    if (!nimbotest::WriteFile(file, ready)) return "no result file";
    for (;;) pause();
  }
  if (role == "own") {
    std::string secret;
    return Text(TestStore()->lookup("someone", &secret, &reason)) + ": " + reason;
  }
  if (role == "end") {
    DialogCall call(mark);
    if (!call.WaitForDialog()) return "no dialog";
    if (call.done()) return "the call did not wait on the dialog";
    const auto at = std::chrono::steady_clock::now();
    endCalls();
    const std::string out = call.Finish(at);
    std::string secret;
    const Result later = TestStore()->lookup("someone", &secret, &reason);
    return out + "; later " + Text(later) + ": " + reason;
  }
  if (role == "limit") {
    nex::ManualClock clock;
    nex::ScopedClock use(&clock);
    DialogCall call(mark);
    if (!call.WaitForDialog()) return "no dialog";
    clock.AdvanceMs(static_cast<uint64_t>(kCallLimit.count()) - 1000);
    if (call.done()) return "ended before its time limit";
    const auto at = std::chrono::steady_clock::now();
    clock.AdvanceMs(1000);
    return call.Finish(at);
  }
  return "unknown role " + role;
}

// The peer: "<role> <mark> <result file>" in kPeerVar.
TEST(DISABLED_SecretBusPeer, Run) {
  const char* peer = getenv(kPeerVar);
  ASSERT_NE(peer, nullptr);
  std::istringstream in(peer);
  std::string role, mark, file;
  in >> role >> mark >> file;
  // Every process started from here on carries the mark.
  setenv(kMarkVar, mark.c_str(), 1);
  ASSERT_TRUE(nimbotest::WriteFile(file, RunPeer(role, std::string(kMarkVar) + "=" + mark, file) + "\n"));
}

class SecretBus : public testing::Test {
 protected:
  // The peer's result line; it ended with 0 and left no process behind.
  std::string Peer(const std::string& role) {
    static int s_n = 0;
    const std::string mark = std::to_string(getpid()) + "-" + std::to_string(++s_n) + "-" + role;
    const std::string file = dir_.Path("result");
    const pid_t pid = nimbotest::SpawnSelf(g_argv0, "DISABLED_SecretBusPeer.Run", kPeerVar,
                                           role + " " + mark + " " + file);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(nimbotest::ReapPeer(pid, 120000), 0) << role;
    std::vector<std::string> left;
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          left = nimbotest::MarkedProcesses(std::string(kMarkVar) + "=" + mark);
          return left.empty();
        },
        15000))
        << "still running after the program:\n" << nimbotest::Lines(left);
    for (const std::string& p : left) kill(std::stoi(p), SIGKILL);
    return nimbotest::ReadFile(file);
  }
  static void NeedPrompter() {
    if (access(kPrompter, X_OK) != 0) GTEST_SKIP() << kPrompter << " is not installed";
  }
  nimbotest::TempDir dir_{"secret-bus"};
};

TEST_F(SecretBus, WithoutABusACallStartsNoneAndAnswersAtOnce) {
  EXPECT_EQ(Peer("nobus"), "unavailable: no session bus\n");
}

TEST_F(SecretBus, ABusOfItsOwnAnswersAndEndsWithTheProgramAndWhatItStarted) {
  EXPECT_EQ(Peer("own"), "not found: \n");
}

std::vector<std::string> Entries(const char* folder) {
  std::vector<std::string> out;
  if (folder == nullptr) return out;
  if (DIR* d = opendir(folder)) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Killed or aborted, a program leaves neither its bus nor its keyring nor
// their folders behind, within moments.
TEST_F(SecretBus, ABusOfItsOwnEndsWithAProgramKilledOrAborted) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  for (const int sig : {SIGKILL, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string mark =
        std::string(kMarkVar) + "=" + std::to_string(getpid()) + "-killed-" + std::to_string(sig);
    const std::string file = dir_.Path("killed-" + std::to_string(sig));
    const std::vector<std::string> before = Entries(runtime);
    const pid_t pid = nimbotest::SpawnSelf(g_argv0, "DISABLED_SecretBusPeer.Run", kPeerVar,
                                           "killed " + mark.substr(strlen(kMarkVar) + 1) + " " + file);
    ASSERT_GT(pid, 0);
    std::string ready;
    const bool up = nimbotest::Eventually(
        [&] {
          ready = nimbotest::ReadFile(file);
          return !ready.empty() || waitpid(pid, nullptr, WNOHANG) == pid;
        },
        60000);
    const std::string head = "ready /";
    if (!up || ready.rfind(head, 0) != 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "the peer did not get ready: " << ready;
    }
    const std::string folder = ready.substr(6, ready.size() - 7);
    bool keyring = false;
    for (const std::string& p : nimbotest::MarkedProcesses(mark))
      keyring = keyring || p.find("gnome-keyring-daemon") != std::string::npos;
    EXPECT_TRUE(keyring) << nimbotest::Lines(nimbotest::MarkedProcesses(mark));
    EXPECT_TRUE(nimbotest::Exists(folder + "/bus")) << folder;

    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    std::vector<std::string> left;
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          left = nimbotest::MarkedProcesses(mark);
          return left.empty() && !nimbotest::Exists(folder) && Entries(runtime) == before;
        },
        2000))
        << "left after the program:\n" << nimbotest::Lines(left) << "folder " << folder
        << (nimbotest::Exists(folder) ? " still there" : " gone");
    for (const std::string& p : left) kill(std::stoi(p), SIGKILL);
  }
}

TEST_F(SecretBus, ACallWaitingOnTheKeyringsDialogEndsAtOnceWithEndCalls) {
  NeedPrompter();
  const std::string out = Peer("end");
  const std::string head = "unavailable: the program is ending after ";
  ASSERT_EQ(out.rfind(head, 0), 0u) << out;
  EXPECT_LT(std::stoi(out.substr(head.size())), 3000) << out;
  EXPECT_NE(out.find("; later unavailable: the program is ending\n"), std::string::npos) << out;
}

TEST_F(SecretBus, ACallWaitingOnTheKeyringsDialogEndsAtItsTimeLimit) {
  NeedPrompter();
  const std::string out = Peer("limit");
  const std::string head = "unavailable: no answer within the call's time limit after ";
  ASSERT_EQ(out.rfind(head, 0), 0u) << out;
  EXPECT_LT(std::stoi(out.substr(head.size())), 3000) << out;
}

}  // namespace
}  // namespace secret

int main(int argc, char** argv) {
  secret::g_argv0 = argv[0];
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
