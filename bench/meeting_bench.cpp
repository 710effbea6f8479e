// What a meeting costs: the program's test build in cloudsim's demo meeting
// on real media (meeting_driver.h), the peer sending one 640x360 video at 15
// pictures a second and a tone, the program's own camera and microphone
// switched off, so what it does is receive, decode and show. On $DISPLAY
// when there is one (`make bench` gives it Xvfb), else offscreen.
//
// Its yardstick is a bare webrtcbin receiver (webrtcbin_receiver.cpp) of the
// same media peer (cloudsim's, with the same stream, hosted here), joined as
// the program joins: ICE, DTLS, SRTP, a data channel, decoding. Two of them
// run beside the meeting, one decoding into fakesink, one drawing through
// ximagesink at the main view's size; the three processes' shares of a
// processor are measured in turns, one window of N/2 seconds each, the
// order reversed every other round, for R rounds, and each ratio is the
// median over the rounds of the program's window against the receiver's in
// the same round.
//   BM_MeetingBareReceiver      the fakesink receiver's share, and x_bare,
//                      the program's over it (goal 1.8);
//   BM_MeetingBareReceiverDrawn the drawing receiver's share, and x_bare
//                      (goal 1.2);
//   BM_MeetingDecodeReference  the same stream decoded alone into fakesinks
//                      (media_decode_reference) before the meeting, without
//                      ICE, DTLS or SRTP, its share (information);
//   BM_MeetingVideoTab the program's share (median of its windows) with the
//                      panel's view tab up (the main view and the tiles), and
//                      x_reference, that over the decode-only reference's;
//   BM_MeetingMembersTab the same over N seconds with the member list up,
//                      and x_members, the view tab's share over this one's
//                      (goal 1.2);
//   BM_MeetingJoins    resident memory at the main panel after the first
//                      meeting was left and after the tenth, and x_first,
//                      the second over the first (goal 1.1).
// The program's fps is the pictures a second its main view painted; the
// receivers' and the reference's, those they decoded.
// N is NIMBO_BENCH_MEETING_SECONDS (20), R NIMBO_BENCH_MEETING_ROUNDS (4).
// The meeting runs once; its rows read the one run.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/media_peer.h"
#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "cloudsim/meeting_control.h"
#include "cloudsim/test_ca.h"
#include "meeting_driver.h"
#include "program_bench.h"

namespace {

constexpr const char* kSize = "640x360";
constexpr int kSettleMs = 3000;
// After a leave: the meeting's media comes down (its memory falls for some
// seconds after the window went).
constexpr int kLeftMs = 10000;
constexpr int kJoins = 10;
// The main view of the meeting window, where the program draws the stream.
constexpr const char* kMainViewSize = "1056x594";
constexpr int kReceiverStartMs = 60000;

int Seconds() { return bench::SecondsFromEnv("NIMBO_BENCH_MEETING_SECONDS", 20); }
int Rounds() { return bench::SecondsFromEnv("NIMBO_BENCH_MEETING_ROUNDS", 4); }
int WindowMs() { return std::max(2, Seconds() / 2) * 1000; }

using bench::DisplayEnv;

// The number after "<label> " in a step's line; -1 without one.
double Number(const std::string& line, const std::string& label) {
  const size_t at = line.find(label + " ");
  return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + label.size() + 1, nullptr);
}

// The number after "<key>=" in a line; -1 without one.
double Value(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "=");
  return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + key.size() + 1, nullptr);
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The media peer cloudsim gives the demo meeting, with the same stream, on
// a signalling fake of its own (plain websocket on loopback), and the bare
// receiver joined to it.
class BareReceiver {
 public:
  BareReceiver() : server_(&ca_, Options()), protocol_(&server_), peer_(&protocol_, PeerOptions()) {}
  ~BareReceiver() {
    if (receiver_.Running()) receiver_.Stop(SIGTERM, 10000);
  }

  // sink: "fakesink", or "ximagesink" drawing at the main view's size on
  // $DISPLAY. False (with why) when no picture was decoded in time.
  bool Start(const std::string& sink, std::string* why) {
    std::vector<std::string> args = {server_.Url(), sink};
    std::vector<std::string> env;
    if (sink == "ximagesink") {
      const char* display = getenv("DISPLAY");
      if (display == nullptr || *display == '\0') {
        *why = "no display to draw on";
        return false;
      }
      args.push_back(kMainViewSize);
      env.push_back(std::string("DISPLAY=") + display);
    }
    if (!receiver_.Start(env, BARE_RECEIVER_PATH, args)) {
      *why = "the bare receiver did not start";
      return false;
    }
    if (!receiver_.output.WaitFor("receiver: first frame", kReceiverStartMs)) {
      *why = "the bare receiver (" + sink + ") decoded nothing: " + receiver_.output.All();
      return false;
    }
    // Without its data channel it would leave out the SCTP the program runs.
    if (receiver_.output.All().find("receiver: channel open") == std::string::npos &&
        !receiver_.output.WaitFor("receiver: channel open", kReceiverStartMs)) {
      *why = "the bare receiver's (" + sink + ") data channel did not open: " + receiver_.output.All();
      return false;
    }
    return true;
  }

  // Pictures decoded so far; -1 when it did not say.
  double Frames() {
    if (!receiver_.Running() || kill(receiver_.pid(), SIGUSR1) != 0) return -1;
    if (!receiver_.output.WaitFor("receiver: frames ", 10000)) return -1;
    return std::strtod(receiver_.output.RestOfLine().c_str(), nullptr);
  }

  pid_t pid() const { return receiver_.pid(); }
  // What it printed, and whether it still runs.
  std::string Output() {
    return std::string(receiver_.Running() ? "running" : "ended") + ": " + receiver_.output.All();
  }

 private:
  static cloudsim::MediaSignallingOptions Options() {
    cloudsim::MediaSignallingOptions o;
    o.tls = false;
    o.safety.lifetime = std::chrono::milliseconds(0);
    o.safety.idle_timeout = std::chrono::hours(10);
    return o;
  }
  static cloudsim::MediaPeerOptions PeerOptions() {
    cloudsim::MediaPeerOptions o;
    o.published_stream = cloudsim::kDemoCameraMembers[0].uuid;
    std::sscanf(kSize, "%dx%d", &o.video_width, &o.video_height);
    return o;
  }

  cloudsim::TestCa ca_;
  cloudsim::MediaSignallingServer server_;
  cloudsim::MediaProtocol protocol_;
  cloudsim::MediaPeer peer_;
  shelltest::Program receiver_;
};

struct Figures {
  std::string error;  // empty when every figure was measured
  double reference = -1;
  double referenceFps = -1;
  double video = -1;
  double videoFps = -1;
  // The bare receivers, into fakesink and drawing; why the drawing one did
  // not run, if it did not.
  double bare = -1;
  double bareFps = -1;
  double xBare = -1;
  double drawn = -1;
  double drawnFps = -1;
  double xDrawn = -1;
  std::string drawnError;
  double members = -1;
  double rssFirst = -1;
  double rssLast = -1;
};

Figures Reference() {
  Figures f;
  shelltest::Program ref;
  if (!ref.Start({}, SHELL_DECODE_REFERENCE_PATH, {kSize, std::to_string(Seconds())})) {
    f.error = "the reference did not start";
    return f;
  }
  if (!ref.output.WaitFor("cpu_s=", (Seconds() + 120) * 1000)) {
    f.error = "the reference did not end: " + ref.output.All();
    return f;
  }
  const std::string line = "cpu_s=" + ref.output.RestOfLine();
  ref.Wait(10000);
  const double cpu = Value(line, "cpu_s");
  const double wall = Value(line, "wall_s");
  if (cpu < 0 || wall <= 0) {
    f.error = "the reference said: " + line;
    return f;
  }
  f.referenceFps = Value(line, "frames") / wall;
  f.reference = cpu / wall;
  return f;
}

// Its share of a processor over one hold with the given tab up, and the
// main view's pictures a second meanwhile.
bool TabShare(bench::MeetingDriver& m, const char* tab, double* share, double* fps, std::string* error) {
  if (m.Steps({std::string("tab ") + tab}).empty() || m.Hold(kSettleMs) < 0) {
    *error = std::string("the ") + tab + " tab did not come up: " + m.Output();
    return false;
  }
  const double before = Number(m.Steps({"frames"}), "main drawn");
  const auto t0 = std::chrono::steady_clock::now();
  *share = m.Hold(Seconds() * 1000);
  const double after = Number(m.Steps({"frames"}), "main drawn");
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *fps = (after - before) / wall;
  if (*share < 0) *error = std::string("no hold on the ") + tab + " tab";
  return *share >= 0;
}

// One window of the program: its share and the main view's pictures a
// second.
bool ProgramWindow(bench::MeetingDriver& m, double* share, double* fps) {
  const double before = Number(m.Steps({"frames"}), "main drawn");
  const auto t0 = std::chrono::steady_clock::now();
  *share = m.Hold(WindowMs());
  const double after = Number(m.Steps({"frames"}), "main drawn");
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *fps = (after - before) / wall;
  return *share >= 0 && before >= 0 && after >= 0;
}

// One window of a bare receiver, the program holding meanwhile.
bool ReceiverWindow(bench::MeetingDriver& m, BareReceiver& r, double* share, double* fps) {
  const double before = r.Frames();
  const auto t0 = std::chrono::steady_clock::now();
  *share = m.HoldMeasuring(WindowMs(), r.pid());
  const double after = r.Frames();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *fps = (after - before) / wall;
  return *share >= 0 && before >= 0 && after >= 0;
}

// The view tab's rounds: the program and each receiver in turns.
bool Turns(bench::MeetingDriver& m, BareReceiver& bare, BareReceiver* drawn, Figures* f) {
  std::vector<double> program, programFps, bareShare, bareFps, drawnShare, drawnFps, xBare, xDrawn;
  for (int round = 0; round < Rounds(); ++round) {
    double p = -1, pf = -1, b = -1, bf = -1, d = -1, df = -1;
    // Program, fakesink, drawing; the next round the other way round.
    for (int turn = 0; turn < 3; ++turn) {
      const int which = round % 2 == 0 ? turn : 2 - turn;
      bool ok = true;
      if (which == 0) ok = ProgramWindow(m, &p, &pf);
      if (which == 1) ok = ReceiverWindow(m, bare, &b, &bf);
      if (which == 2 && drawn != nullptr) ok = ReceiverWindow(m, *drawn, &d, &df);
      if (!ok) {
        // Whose window it was, and what the receiver of that window said.
        static const char* const kWhose[] = {"the program's window", "the fakesink receiver's window",
                                             "the drawing receiver's window"};
        f->error = "round " + std::to_string(round + 1) + " failed in " + kWhose[which] + ": ";
        if (which == 1) f->error += "receiver " + bare.Output() + "; ";
        if (which == 2) f->error += "receiver " + drawn->Output() + "; ";
        f->error += "program: " + m.Output();
        return false;
      }
    }
    program.push_back(p);
    programFps.push_back(pf);
    bareShare.push_back(b);
    bareFps.push_back(bf);
    if (b > 0) xBare.push_back(p / b);
    if (drawn != nullptr) {
      drawnShare.push_back(d);
      drawnFps.push_back(df);
      if (d > 0) xDrawn.push_back(p / d);
    }
  }
  f->video = Median(program);
  f->videoFps = Median(programFps);
  f->bare = Median(bareShare);
  f->bareFps = Median(bareFps);
  f->xBare = Median(xBare);
  f->drawn = Median(drawnShare);
  f->drawnFps = Median(drawnFps);
  f->xDrawn = Median(xDrawn);
  return true;
}

Figures Measure() {
  Figures f = Reference();
  if (!f.error.empty()) return f;
  bench::MeetingDriver m;
  if (!m.Start(&f.error, {"--video-size", kSize}, DisplayEnv())) return f;
  if (bench::MeetingDriver::Ms(m.Steps({"join", "first-frame"})) < 0 ||
      m.Steps({"camera", "microphone"}).empty()) {
    f.error = "the first join failed: " + m.Output();
    return f;
  }
  {
    // The receivers run beside the meeting for both tabs, so each window
    // meets the same load.
    BareReceiver bare;
    std::unique_ptr<BareReceiver> drawn(new BareReceiver);
    if (!bare.Start("fakesink", &f.error)) return f;
    if (!drawn->Start("ximagesink", &f.drawnError)) drawn.reset();
    if (m.Steps({"tab view"}).empty() || m.Hold(kSettleMs) < 0) {
      f.error = "the view tab did not come up: " + m.Output();
      return f;
    }
    if (!Turns(m, bare, drawn.get(), &f)) return f;
    double membersFps = 0;
    if (!TabShare(m, "list", &f.members, &membersFps, &f.error)) return f;
  }
  for (int join = 1; join <= kJoins; ++join) {
    if (join > 1 && bench::MeetingDriver::Ms(m.Steps({"join", "first-frame"})) < 0) {
      f.error = "join " + std::to_string(join) + " failed: " + m.Output();
      return f;
    }
    if (m.Steps({"leave"}).empty() || m.Hold(kLeftMs) < 0) {
      f.error = "leave " + std::to_string(join) + " failed: " + m.Output();
      return f;
    }
    if (join == 1) f.rssFirst = m.RssMb();
    if (join == kJoins) f.rssLast = m.RssMb();
  }
  return f;
}

const Figures& Run() {
  static const Figures* figures = new Figures(Measure());
  return *figures;
}

bool Failed(benchmark::State& state) {
  if (Run().error.empty()) return false;
  state.SkipWithError(Run().error.c_str());
  return true;
}

void BM_MeetingDecodeReference(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    state.counters["cpu_share"] = Run().reference;
    state.counters["fps"] = Run().referenceFps;
  }
}

void BM_MeetingBareReceiver(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    state.counters["cpu_share"] = Run().bare;
    state.counters["fps"] = Run().bareFps;
    state.counters["x_bare"] = Run().xBare;
  }
}

void BM_MeetingBareReceiverDrawn(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    if (!Run().drawnError.empty()) {
      state.SkipWithError(Run().drawnError.c_str());
      return;
    }
    state.counters["cpu_share"] = Run().drawn;
    state.counters["fps"] = Run().drawnFps;
    state.counters["x_bare"] = Run().xDrawn;
  }
}

void BM_MeetingVideoTab(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    state.counters["cpu_share"] = Run().video;
    state.counters["fps"] = Run().videoFps;
    state.counters["x_reference"] = Run().video / Run().reference;
  }
}

void BM_MeetingMembersTab(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    state.counters["cpu_share"] = Run().members;
    state.counters["x_members"] = Run().video / Run().members;
  }
}

void BM_MeetingJoins(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    state.counters["rss_first_mb"] = Run().rssFirst;
    state.counters["rss_last_mb"] = Run().rssLast;
    state.counters["x_first"] = Run().rssLast / Run().rssFirst;
  }
}

BENCHMARK(BM_MeetingBareReceiver)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MeetingBareReceiverDrawn)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MeetingDecodeReference)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MeetingVideoTab)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MeetingMembersTab)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MeetingJoins)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
