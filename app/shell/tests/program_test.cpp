// The built program: started with private configuration and state folders,
// the terminal stack up on them, logged in to through its console over
// loopback, stopped by a signal.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string MakeTempDir() {
  const char* base = getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/shell-program.XXXXXX";
  char* made = mkdtemp(&tmpl[0]);
  return made != nullptr ? std::string(made) : std::string();
}

// Collects bytes from a descriptor with short real waits and searches them.
class Reader {
 public:
  explicit Reader(int fd = -1) : fd_(fd) {}
  void Reset(int fd) {
    fd_ = fd;
    data_.clear();
    mark_ = 0;
    closed_ = false;
  }
  // Waits until `what` arrives after the mark and moves the mark past it.
  bool WaitFor(const std::string& what, int ms = 5000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t pos = data_.find(what, mark_);
      if (pos != std::string::npos) {
        mark_ = pos + what.size();
        return true;
      }
      if (!ReadSome(deadline)) return false;
    }
  }
  // Text from the mark to the next newline (waiting for it), mark moved past.
  std::string RestOfLine(int ms = 5000) {
    size_t from = mark_;
    if (!WaitFor("\n", ms)) return std::string();
    return data_.substr(from, mark_ - 1 - from);
  }
  void ReadUntilClosed(int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (ReadSome(deadline)) {
    }
  }
  const std::string& All() const { return data_; }
  bool closed() const { return closed_; }

 private:
  bool ReadSome(Clock::time_point deadline) {
    if (fd_ < 0 || closed_) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left > 50 ? 50 : left)) <= 0) return true;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof(buf));
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    data_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_;
  std::string data_;
  size_t mark_ = 0;
  bool closed_ = false;
};

// The program as a child process with its standard output and error on a pipe.
class Program {
 public:
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // env: the variables to set on top of the test's own environment, from
  // which the console settings and the configuration folders are removed.
  bool Start(const std::vector<std::string>& env) {
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; e++) {
      std::string v = *e;
      if (v.rfind("NIMBO_CONSOLE_", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
          v.rfind("XDG_STATE_HOME=", 0) == 0 || v.rfind("HOME=", 0) == 0)
        continue;
      vars.push_back(v);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(&v[0]);
    envp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    char path[] = SHELL_PROGRAM_PATH;
    char* argv[] = {path, nullptr};
    int rc = posix_spawn(&pid_, path, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    output.Reset(out_);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // Sends sig and waits (bounded) for the end; the exit status, or -1.
  int Stop(int sig, int ms = 10000) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        output.ReadUntilClosed(2000);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  Reader output;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// A telnet client reduced to what the console needs: it ignores the
// negotiation the server sends and types plain lines.
class Telnet {
 public:
  ~Telnet() {
    if (fd_ >= 0) close(fd_);
  }
  bool Connect(unsigned port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return false;
    in.Reset(fd_);
    return true;
  }
  bool Line(const std::string& text) {
    std::string bytes = text + "\r\n";
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  Reader in;

 private:
  int fd_ = -1;
};

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    conf_ = dir_ + "/cfg/nimbo/console.conf";
    ASSERT_EQ(mkdir((dir_ + "/cfg").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir_ + "/cfg/nimbo").c_str(), 0700), 0);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)!system(cmd.c_str());
  }
  void WriteConf(const std::string& text, mode_t mode) {
    {
      std::ofstream f(conf_, std::ios::trunc);
      f << text;
    }
    ASSERT_EQ(chmod(conf_.c_str(), mode), 0);
  }
  std::vector<std::string> Env() const {
    return {"XDG_CONFIG_HOME=" + dir_ + "/cfg", "XDG_STATE_HOME=" + dir_ + "/state", "HOME=" + dir_};
  }
  std::string dir_;
  std::string conf_;
};

TEST_F(ProgramTest, LogsInThroughTheConsoleWithTheFileCredentialsAndStopsOnSigterm) {
  const std::string password = "Pw4-" + std::to_string(getpid());
  WriteConf("user=tester\npassword=" + password + "\n", 0600);
  Program program;
  ASSERT_TRUE(program.Start(Env()));
  ASSERT_TRUE(program.output.WaitFor("stack: started", 20000)) << program.output.All();
  ASSERT_TRUE(program.output.WaitFor("console: telnet 127.0.0.1 ")) << program.output.All();
  const unsigned port = static_cast<unsigned>(atoi(program.output.RestOfLine().c_str()));
  ASSERT_GE(port, 2500u);
  ASSERT_LE(port, 7999u);

  Telnet t;
  ASSERT_TRUE(t.Connect(port));
  ASSERT_TRUE(t.in.WaitFor("Username:"));
  t.Line("tester");
  ASSERT_TRUE(t.in.WaitFor("Password:"));
  t.Line("wrong-" + password);
  ASSERT_TRUE(t.in.WaitFor("Username:")) << "a wrong password must not log in";
  t.Line("tester");
  ASSERT_TRUE(t.in.WaitFor("Password:"));
  t.Line(password);
  ASSERT_TRUE(t.in.WaitFor("->")) << t.in.All();
  t.Line("NexTaskShow");
  EXPECT_TRUE(t.in.WaitFor("NexTeleDaemon")) << t.in.All();
  // The stack runs: system control shows the services that reported.
  t.Line("mtsysctrlshowservice");
  EXPECT_TRUE(t.in.WaitFor("m_atServiceInfo[1].Alias = dispatch")) << t.in.All();
  struct stat st {};
  EXPECT_EQ(stat((dir_ + "/cfg/nimbo/conf/mtcfg.db").c_str(), &st), 0);
  EXPECT_EQ(stat((dir_ + "/state/nimbo/log").c_str(), &st), 0);

  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.output.All();
  EXPECT_NE(program.output.All().find("SIGTERM, stopping"), std::string::npos);
  EXPECT_NE(program.output.All().find("Nimbo_Qen_Mac: stopped"), std::string::npos);
  EXPECT_EQ(program.output.All().find(password), std::string::npos) << "the password was printed";
  // Services that are not linked in yet are logged as not found.
  std::ifstream logFile(dir_ + "/state/nimbo/log/mtlog.txt");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("rest: RestStart/RestStop not found"), std::string::npos) << log;
  EXPECT_NE(log.find("[StopMtSysCtrl]..."), std::string::npos);
  EXPECT_EQ(log.find(password), std::string::npos);
  t.in.ReadUntilClosed(3000);
  EXPECT_TRUE(t.in.closed());
}

TEST_F(ProgramTest, WithoutUsableCredentialsTheConsoleStaysOffAndSigintStops) {
  const struct {
    const char* conf;  // null: no file
    mode_t mode;
    const char* says;
  } cases[] = {
      {nullptr, 0, "no password is set for the debug console"},
      {"user=tester\npassword=Visible1\n", 0644, "must be 0600 or stricter"},
  };
  for (const auto& c : cases) {
    unlink(conf_.c_str());
    if (c.conf != nullptr) WriteConf(c.conf, c.mode);
    Program program;
    ASSERT_TRUE(program.Start(Env()));
    ASSERT_TRUE(program.output.WaitFor("console: off", 20000)) << program.output.All();
    const std::string& out = program.output.All();
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find("NIMBO_CONSOLE_PASSWORD=<password>"), std::string::npos) << out;
    EXPECT_NE(out.find(conf_), std::string::npos) << out;
    EXPECT_EQ(out.find("telnet 127.0.0.1"), std::string::npos) << out;
    EXPECT_EQ(program.Stop(SIGINT), 0) << program.output.All();
    EXPECT_EQ(program.output.All().find("Visible1"), std::string::npos);
  }
}

}  // namespace
