// A PulseAudio server of a test's own, as a desktop has one: started with
// no default modules in a folder of the test, with a few null sinks (each
// one a speaker, its monitor a microphone), reached through its own socket,
// and stopped with the test (or with the thread that started it, should the
// test die). Devices come and go with pactl while media flows, and what a
// sink plays is recorded from its monitor with parec, so a test judges sound
// where it arrives, not by the program's log.
//
// Needs Debian's pulseaudio and pulseaudio-utils; ok() is false (with
// error()) when they are missing or the server does not come up, and a test
// then fails or skips as it chooses.
//
// Thread safety: one owner; the pactl and parec calls may run from any
// thread. Start it from a thread that outlives it (the test's own or a
// global environment's): the server is told to end when that thread does.
#ifndef NIMBOTEST_PULSE_SERVER_H
#define NIMBOTEST_PULSE_SERVER_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"

namespace nimbotest {

// A command's exit status (-1: it did not run or was killed) and its output.
struct CommandResult {
  int status = -1;
  std::string out;
};

// Runs argv with env (whole, as NAME=value) and the output of stdout, for at
// most ms; a command still running then is killed (status -1). stdin is
// /dev/null, stderr goes with stdout.
inline CommandResult RunCommand(const std::vector<std::string>& argv,
                                const std::vector<std::string>& env, int ms = 30000) {
  CommandResult r;
  if (argv.empty()) return r;
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return r;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return r;
  }
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(fds[1]);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buf[4096];
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const int left = MsLeft(end);
    if (left == 0) break;
    if (poll(&p, 1, left) <= 0) continue;
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) {
    if (!Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, MsLeft(end))) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return r;
    }
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// What a recording holds: its loudness (dB of full scale, the RMS of the
// samples; -120 for silence) and its main frequency (from the zero
// crossings; 0 for silence).
struct SoundMeasure {
  double rmsDbfs = -120;
  double frequencyHz = 0;
};

inline double DbfsOf(double rms) { return rms > 0 ? 20 * std::log10(rms / 32768.0) : -120; }

inline SoundMeasure Measure(const std::vector<int16_t>& pcm, int rate) {
  SoundMeasure m;
  if (pcm.empty() || rate <= 0) return m;
  double sum = 0, mean = 0;
  for (int16_t s : pcm) mean += s;
  mean /= static_cast<double>(pcm.size());
  size_t crossings = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double v = pcm[i] - mean;
    sum += v * v;
    if (i > 0 && ((pcm[i - 1] - mean < 0) != (v < 0))) ++crossings;
  }
  const double rms = std::sqrt(sum / static_cast<double>(pcm.size()));
  m.rmsDbfs = DbfsOf(rms);
  if (m.rmsDbfs > -90) m.frequencyHz = crossings / 2.0 * rate / static_cast<double>(pcm.size());
  return m;
}

// The level (dBFS, as the RMS of a sine of that amplitude) of one frequency
// in the samples, by Goertzel's filter: a tone's own share of a recording
// that holds other sound too.
inline double ToneDbfs(const std::vector<int16_t>& pcm, int rate, double hz) {
  if (pcm.empty() || rate <= 0) return -120;
  const double w = 2 * M_PI * hz / rate;
  const double coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (int16_t x : pcm) {
    const double s = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  const double amplitude = 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(pcm.size());
  return DbfsOf(amplitude / std::sqrt(2.0));
}

// A tone in a recording: its level (dB of full scale) and its share of the
// sound (its level less the whole's, dB; 0 when it is all there is), the
// medians over blocks of 50 ms, so a tone that skips or drifts a little on
// its way still reads whole.
struct ToneHeard {
  double dbfs = -120;
  double share = -120;
};
inline ToneHeard ToneIn(const std::vector<int16_t>& pcm, int rate, double hz) {
  const size_t block = static_cast<size_t>(rate / 20);
  std::vector<double> levels;
  std::vector<double> shares;
  for (size_t at = 0; at + block <= pcm.size(); at += block) {
    const std::vector<int16_t> part(pcm.begin() + at, pcm.begin() + at + block);
    const double tone = ToneDbfs(part, rate, hz);
    levels.push_back(tone);
    shares.push_back(tone - Measure(part, rate).rmsDbfs);
  }
  ToneHeard heard;
  if (levels.empty()) return heard;
  std::sort(levels.begin(), levels.end());
  std::sort(shares.begin(), shares.end());
  heard.dbfs = levels[levels.size() / 2];
  heard.share = shares[shares.size() / 2];
  return heard;
}

class PulseServer {
 public:
  // Starts the server in dir (made when missing) with one null sink of each
  // name: "<name>" the speaker, "<name>.monitor" the microphone that hears it.
  explicit PulseServer(const std::string& dir,
                       const std::vector<std::string>& sinks = {"SpeakerA", "SpeakerB"})
      : dir_(dir) {
    mkdir(dir_.c_str(), 0700);
    socket_ = dir_ + "/native";
    // A client of ours never starts a server of its own nor reads a user's
    // cookie or configuration.
    WriteFile(dir_ + "/client.conf", "autospawn = no\n");
    env_ = {"PULSE_SERVER=unix:" + socket_, "PULSE_CLIENTCONFIG=" + dir_ + "/client.conf",
            "PULSE_COOKIE=" + dir_ + "/cookie"};
    Start(sinks);
  }
  ~PulseServer() { Stop(); }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool ok() const { return pid_ > 0 && error_.empty(); }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  // The client settings that reach this server (NAME=value): put them in a
  // program's environment, or Export() them into this process's.
  const std::vector<std::string>& Env() const { return env_; }
  void Export() const {
    for (const std::string& e : env_) {
      const size_t eq = e.find('=');
      setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
  }
  // The server's own log, for a failure's message.
  std::string Log() const { return ReadFile(dir_ + "/pulse.log"); }

  // pactl with args against this server.
  CommandResult Pactl(const std::vector<std::string>& args, int ms = 30000) const {
    std::vector<std::string> argv = {"pactl"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, ClientEnv(), ms);
  }

  // A null sink plugged in; its module's index, or -1.
  int LoadNullSink(const std::string& name) const {
    CommandResult r = Pactl({"load-module", "module-null-sink", "sink_name=" + name});
    if (r.status != 0) return -1;
    return std::atoi(r.out.c_str());
  }
  // A module taken out: its sink and monitor go.
  bool Unload(int module) const {
    return module >= 0 && Pactl({"unload-module", std::to_string(module)}).status == 0;
  }

  // Names in `pactl list short <what>` ("sinks", "sources"), in its order.
  std::vector<std::string> Names(const std::string& what) const {
    std::vector<std::string> names;
    CommandResult r = Pactl({"list", "short", what});
    size_t at = 0;
    while (r.status == 0 && at < r.out.size()) {
      const size_t end = r.out.find('\n', at);
      const std::string line = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? r.out.size() : end + 1;
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const size_t tab2 = line.find('\t', tab + 1);
      names.push_back(line.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1));
    }
    return names;
  }
  // Streams recording from the server's sources (microphones open now) and
  // playing to its sinks: `pactl list short source-outputs` / sink-inputs.
  size_t Count(const std::string& what) const {
    CommandResult r = Pactl({"list", "short", what});
    if (r.status != 0) return static_cast<size_t>(-1);
    size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    return lines;
  }

  // ms of what source hears (a sink's monitor "<sink>.monitor"), as 16-bit
  // mono samples at rate; empty when parec fails.
  std::vector<int16_t> Record(const std::string& source, int ms, int rate = 48000) const {
    const size_t want = static_cast<size_t>(rate) * ms / 1000 * 2;
    CommandResult r = RunCommand({"sh", "-c",
                                  "exec parec --raw --format=s16le --channels=1 --rate=" +
                                      std::to_string(rate) + " --latency-msec=20 --device=\"$0\" 2>/dev/null "
                                      "| head -c " + std::to_string(want),
                                  source},
                                 ClientEnv(), ms + 20000);
    std::vector<int16_t> pcm(r.out.size() / 2);
    if (!pcm.empty()) std::memcpy(pcm.data(), r.out.data(), pcm.size() * 2);
    return pcm;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10000)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  // The calling environment with ours over it.
  std::vector<std::string> ClientEnv() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string s = *e;
      if (s.rfind("PULSE_", 0) != 0) env.push_back(s);
    }
    env.insert(env.end(), env_.begin(), env_.end());
    return env;
  }

  void Start(const std::vector<std::string>& sinks) {
    std::vector<std::string> argv = {
        "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
        "--realtime=no", "--high-priority=no", "--disable-shm=yes", "--log-target=stderr",
        "-L", "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"};
    for (const std::string& s : sinks) {
      argv.push_back("-L");
      argv.push_back("module-null-sink sink_name=" + s);
    }
    // The server keeps its state and runtime files in the test's folder.
    std::vector<std::string> env = {"HOME=" + dir_, "XDG_CONFIG_HOME=" + dir_ + "/config",
                                    "XDG_RUNTIME_DIR=" + dir_, "PULSE_RUNTIME_PATH=" + dir_ + "/runtime",
                                    "PULSE_STATE_PATH=" + dir_ + "/state",
                                    "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string log = dir_ + "/pulse.log";
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      error_ = "fork failed";
      return;
    }
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      const int devnull = open("/dev/null", O_RDONLY);
      if (devnull >= 0) dup2(devnull, 0);
      execvpe(args[0], args.data(), envp.data());
      _exit(127);
    }
    pid_ = pid;
    int status = 0;
    const bool up = Eventually(
        [&] {
          if (waitpid(pid_, &status, WNOHANG) == pid_) return true;
          return Pactl({"info"}, 5000).status == 0;
        },
        30000);
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = WIFEXITED(status) && WEXITSTATUS(status) == 127
                   ? "pulseaudio is not installed (Debian packages pulseaudio, pulseaudio-utils)"
                   : "pulseaudio ended at its start: " + Log();
      return;
    }
    if (!up) error_ = "pulseaudio did not answer within 30 s: " + Log();
  }

  std::string dir_;
  std::string socket_;
  std::vector<std::string> env_;
  pid_t pid_ = -1;
  std::string error_;
};

// One server for the whole test program, started at the first call and
// exported into the process's environment (before the process's device
// monitor starts, so it follows this server from its first listing); it
// ends with the program. For programs that run the media in-process.
inline PulseServer& ProcessSoundServer() {
  static TempDir dir("nimbo-pulse");
  static PulseServer server(dir.Path("pulse"));
  static const bool exported = server.ok() && (server.Export(), true);
  (void)exported;
  return server;
}

}  // namespace nimbotest

#endif  // NIMBOTEST_PULSE_SERVER_H
