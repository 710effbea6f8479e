// Leaving a meeting and joining it again on real media: the program's test
// build (offscreen, the webrtcbin backend, ICE on 127.0.0.1) against
// cloudsim's platform and demo meeting as `make run` starts them, with the
// meeting's real media peer sending as a member. The program's "steps" drive
// does what a person does and times it on the program's own clock.
//   BM_LeaveAndJoinAgain  the first join's time, from the join panel to the
//                         main view's first decoded frame (first_join_ms),
//                         then, kRounds times, the time from the press of
//                         Leave to the next join's first decoded frame (the
//                         median, again_ms, also the row's time), and
//                         x_first = again_ms / first_join_ms.
//   BM_JoinAgainToFirstFrame  the web panes' engine started first (its own
//                         time, web_engine_ms), the first join's time from
//                         its click to the main view's first decoded frame
//                         (first_join_ms), then, kRounds times, after a
//                         leave, the same for a join again (the median,
//                         again_ms, also the row's time), and x_first =
//                         again_ms / first_join_ms.
//   BM_JoinMainThreadCpu  the demo meeting joined and left once, then,
//                         kRounds times, a join again from its click to the
//                         main view's first decoded frame and kSettleMs on:
//                         the program's main thread's processor time
//                         meanwhile, less the meeting's own over as long
//                         after (the median, main_cpu_ms), the join's time
//                         to its first frame (join_ms), all its threads'
//                         processor time the same way (process_cpu_ms) and
//                         x_join = main_cpu_ms / join_ms. With 200 members
//                         (/members:200) the same, which shows what grows
//                         with them.
//   BM_MemberEventCpu     in the 200 members' meeting: the main thread's
//                         processor time over short holds without events
//                         and with cloudsim pushing a member's mute and
//                         unmute at 20 a second, in turns, each of the
//                         kEventTurns busy ones between two quiet ones;
//                         event_ms, the median over the busy windows of
//                         their time less their quiet neighbours' mean, per
//                         event pushed, and quiet_share and busy_share, the
//                         main thread's median shares without and with them;
//                         /list:0 with the tiles up, /list:1 with the member
//                         list, where the member's row changes; after the
//                         windows the list must hold a mute and an unmute
//                         pushed.
//   BM_MemoryAfterFirstMeeting  resident memory at the main panel after the
//                         sign-in settled (before_mb) and after the first
//                         meeting was left and its media came down
//                         (after_mb), and x_before = after_mb / before_mb;
//                         beside them engine_mb, what starting the web
//                         panes' engine alone adds at the main panel.
// The three run on $DISPLAY when there is one (`make bench` gives it Xvfb).
// The first join also starts what lives for the process (the web panes'
// engine, GStreamer's plugins and clock), so the again rounds have less to
// do; a leave that left the last meeting's media or threads behind, or a
// join that waited for them, shows as a ratio above 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim_control.h"
#include "meeting_driver.h"
#include "program_bench.h"

namespace {

using Meeting = bench::MeetingDriver;

constexpr int kRounds = 3;

void BM_LeaveAndJoinAgain(benchmark::State& state) {
  for (auto _ : state) {
    Meeting meeting;
    std::string why;
    if (!meeting.Start(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const double first = Meeting::Ms(meeting.Steps({"mark", "join", "first-frame"}));
    if (first < 0) {
      state.SkipWithError(("the first join drew no frame: " + meeting.Output()).c_str());
      return;
    }
    std::vector<double> again;
    for (int round = 0; round < kRounds; ++round) {
      const double ms = Meeting::Ms(meeting.Steps({"mark", "leave", "join", "first-frame"}));
      if (ms < 0) {
        state.SkipWithError(("a join again drew no frame: " + meeting.Output()).c_str());
        return;
      }
      again.push_back(ms);
    }
    std::sort(again.begin(), again.end());
    const double median = again[again.size() / 2];
    state.SetIterationTime(median / 1000.0);
    state.counters["first_join_ms"] = first;
    state.counters["again_ms"] = median;
    state.counters["again_max_ms"] = again.back();
    state.counters["x_first"] = median / first;
  }
}
BENCHMARK(BM_LeaveAndJoinAgain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The milliseconds of a "web-engine" step's line; -1 without them.
double WebEngineMs(const std::string& line) {
  const std::string label = "started in ";
  const size_t at = line.find(label);
  return at == std::string::npos ? -1 : std::stod(line.substr(at + label.size()));
}

void BM_JoinAgainToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    Meeting meeting;
    std::string why;
    if (!meeting.Start(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const double engine = WebEngineMs(meeting.Steps({"web-engine"}));
    if (engine < 0) {
      state.SkipWithError(("the web engine did not start: " + meeting.Output()).c_str());
      return;
    }
    const double first = Meeting::Ms(meeting.Steps({"mark", "join", "first-frame"}));
    if (first < 0) {
      state.SkipWithError(("the first join drew no frame: " + meeting.Output()).c_str());
      return;
    }
    std::vector<double> again;
    for (int round = 0; round < kRounds; ++round) {
      const double ms = meeting.Steps({"leave"}).empty()
                            ? -1
                            : Meeting::Ms(meeting.Steps({"mark", "join", "first-frame"}));
      if (ms < 0) {
        state.SkipWithError(("a join again drew no frame: " + meeting.Output()).c_str());
        return;
      }
      again.push_back(ms);
    }
    std::sort(again.begin(), again.end());
    const double median = again[again.size() / 2];
    state.SetIterationTime(median / 1000.0);
    state.counters["web_engine_ms"] = engine;
    state.counters["first_join_ms"] = first;
    state.counters["again_ms"] = median;
    state.counters["again_max_ms"] = again.back();
    state.counters["x_first"] = median / first;
  }
}
BENCHMARK(BM_JoinAgainToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// The demo meeting with `members` in all (its own six and fillers).
bool StartWithMembers(Meeting& meeting, int members, std::string* why) {
  if (!meeting.Start(why, {}, bench::DisplayEnv())) return false;
  if (members <= 6) return true;
  const std::string answer = shelltest::Control(
      meeting.Banner(), "POST", "/control/cloud-meeting/members?count=" + std::to_string(members - 6));
  if (answer.rfind("200 ", 0) == 0) return true;
  *why = "cloudsim added no members: " + answer;
  return false;
}

// After the first frame a join still fills its panes (the member list, the
// appointment, the pages): the join's processor time runs until kSettleMs
// after it, less what the meeting itself takes over as long again.
constexpr int kSettleMs = 3000;

// A join from its click to the main view's first frame: its milliseconds,
// and the main thread's and all threads' processor time it took. False
// when it drew no frame.
bool TimedJoin(Meeting& meeting, double* joinMs, double* mainMs, double* allMs) {
  const std::string settle = "hold " + std::to_string(kSettleMs);
  const double main0 = meeting.MainThreadCpuSeconds();
  const double all0 = meeting.CpuSeconds();
  *joinMs = Meeting::Ms(meeting.Steps({"mark", "join", "first-frame"}));
  if (*joinMs < 0 || meeting.Steps({settle}).empty()) return false;
  const double main1 = meeting.MainThreadCpuSeconds();
  const double all1 = meeting.CpuSeconds();
  if (meeting.Steps({settle}).empty()) return false;
  const double main2 = meeting.MainThreadCpuSeconds();
  const double all2 = meeting.CpuSeconds();
  *mainMs = ((main1 - main0) - (main2 - main1)) * 1000.0;
  *allMs = ((all1 - all0) - (all2 - all1)) * 1000.0;
  return main0 >= 0 && all0 >= 0;
}

void BM_JoinMainThreadCpu(benchmark::State& state) {
  for (auto _ : state) {
    Meeting meeting;
    std::string why;
    if (!StartWithMembers(meeting, static_cast<int>(state.range(0)), &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    if (Meeting::Ms(meeting.Steps({"join", "first-frame"})) < 0 || meeting.Steps({"leave"}).empty()) {
      state.SkipWithError(("the first meeting failed: " + meeting.Output()).c_str());
      return;
    }
    std::vector<double> joins, mains, alls;
    for (int round = 0; round < kRounds; ++round) {
      double join = 0, main = 0, all = 0;
      if (!TimedJoin(meeting, &join, &main, &all) || meeting.Steps({"leave"}).empty()) {
        state.SkipWithError(("a join again failed: " + meeting.Output()).c_str());
        return;
      }
      joins.push_back(join);
      mains.push_back(main);
      alls.push_back(all);
    }
    const double main = Median(mains);
    const double join = Median(joins);
    state.SetIterationTime(main / 1000.0);
    state.counters["main_cpu_ms"] = main;
    state.counters["main_cpu_max_ms"] = *std::max_element(mains.begin(), mains.end());
    state.counters["join_ms"] = join;
    state.counters["process_cpu_ms"] = Median(alls);
    state.counters["x_join"] = join > 0 ? main / join : 0;
  }
}
BENCHMARK(BM_JoinMainThreadCpu)->ArgName("members")->Arg(6)->Arg(200)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The main thread's own time without events drifts with the machine's load
// by as much as the events cost: a short busy window between two quiet ones
// sees the load they see (their mean cancels a steady drift), and the median
// drops the windows a burst of the machine's or of the program's own fell
// into. A window of whole seconds holds as many of the program's second
// timers quiet or busy.
constexpr int kEventWindowMs = 2000;
constexpr int kEventTurns = 15;
constexpr int kEventsPerSecond = 20;
// A busy window pushes for all but its last kEventSettleMs: the last event's
// work ends in it.
constexpr int kEventSettleMs = 200;

// The main thread's processor seconds over a hold of kEventWindowMs (so
// that the drive's polling for commands falls into no window), cloudsim
// pushing mutes and unmutes of one member until kEventSettleMs before its
// end when push is set (the count pushed in *pushed, even, so that every
// window starts unmuted); -1 when the hold or a push failed.
double EventWindow(Meeting& meeting, bool push, int* pushed) {
  const auto period = std::chrono::milliseconds(1000 / kEventsPerSecond);
  bool failed = false;
  *pushed = 0;
  const auto pushing = [&] {
    if (!push) return;
    const auto t0 = std::chrono::steady_clock::now();
    const auto end = t0 + std::chrono::milliseconds(kEventWindowMs - kEventSettleMs);
    for (auto next = t0; next < end && !failed; next += period) {
      std::this_thread::sleep_until(next);
      const std::string path =
          std::string("/control/cloud-meeting/mute?member=demo-extra-1&muted=") +
          (*pushed % 2 == 0 ? "1" : "0");
      if (shelltest::Control(meeting.Banner(), "POST", path).rfind("200 ", 0) != 0)
        failed = true;
      else
        ++*pushed;
    }
  };
  const double cpu = meeting.HoldReading(
      kEventWindowMs, [&] { return meeting.MainThreadCpuSeconds(); }, pushing);
  return failed ? -1 : cpu;
}

void BM_MemberEventCpu(benchmark::State& state) {
  for (auto _ : state) {
    Meeting meeting;
    std::string why;
    if (!StartWithMembers(meeting, 200, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    if (Meeting::Ms(meeting.Steps({"join", "first-frame"})) < 0 ||
        meeting.Steps({"camera", "microphone"}).empty() || meeting.Hold(3000) < 0) {
      state.SkipWithError(("the join failed: " + meeting.Output()).c_str());
      return;
    }
    // /list:1: the member list up, where the member's row changes with
    // each event; /list:0 the tiles, where nothing shown does.
    if (state.range(0) != 0 && (meeting.Steps({"tab list"}).empty() || meeting.Hold(1000) < 0)) {
      state.SkipWithError(("the member list did not show: " + meeting.Output()).c_str());
      return;
    }
    std::vector<double> quiet, busy, perEvent;
    int events = 0, none = 0;
    quiet.push_back(EventWindow(meeting, false, &none));
    for (int turn = 0; turn < kEventTurns && quiet.back() >= 0; ++turn) {
      const double b = EventWindow(meeting, true, &events);
      if (b < 0 || events == 0) break;
      const double before = quiet.back();
      quiet.push_back(EventWindow(meeting, false, &none));
      busy.push_back(b);
      perEvent.push_back((b - (before + quiet.back()) / 2) * 1000.0 / events);
    }
    if (busy.size() < static_cast<size_t>(kEventTurns) || quiet.back() < 0) {
      state.SkipWithError("cloudsim did not push the events");
      return;
    }
    // The events were applied: the member list holds a mute pushed now, and
    // the unmute after it.
    for (const bool mute : {true, false}) {
      const std::string path =
          std::string("/control/cloud-meeting/mute?member=demo-extra-1&muted=") + (mute ? "1" : "0");
      const std::string want = mute ? "demo-extra-1 muted" : "demo-extra-1 unmuted";
      bool held = shelltest::Control(meeting.Banner(), "POST", path).rfind("200 ", 0) == 0;
      for (int look = 0; held && look < 50; ++look) {
        if (meeting.Steps({"member demo-extra-1"}).find(want) != std::string::npos) break;
        held = look < 49 && meeting.Hold(100) >= 0;
      }
      if (!held) {
        state.SkipWithError(("the meeting never held " + want + ": " + meeting.Output()).c_str());
        return;
      }
    }
    const double event = Median(perEvent);
    const double window = kEventWindowMs / 1000.0;
    state.SetIterationTime(std::max(event, 0.0) / 1000.0);
    state.counters["event_ms"] = event;
    state.counters["events"] = events;
    state.counters["quiet_share"] = Median(quiet) / window;
    state.counters["busy_share"] = Median(busy) / window;
  }
}
BENCHMARK(BM_MemberEventCpu)->ArgName("list")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// After a leave: the meeting's media comes down (its memory falls for some
// seconds after the window went).
constexpr int kLeftMs = 10000;

void BM_MemoryAfterFirstMeeting(benchmark::State& state) {
  for (auto _ : state) {
    Meeting meeting;
    std::string why;
    if (!meeting.Start(&why, {}, bench::DisplayEnv())) {
      state.SkipWithError(why.c_str());
      return;
    }
    if (meeting.Hold(kLeftMs) < 0) {
      state.SkipWithError("no hold at the main panel");
      return;
    }
    const double before = meeting.RssMb();
    if (Meeting::Ms(meeting.Steps({"join", "first-frame"})) < 0 || meeting.Steps({"leave"}).empty() ||
        meeting.Hold(kLeftMs) < 0) {
      state.SkipWithError(("the first meeting failed: " + meeting.Output()).c_str());
      return;
    }
    const double after = meeting.RssMb();
    // What the web panes' engine alone leaves, in a program of its own that
    // starts it at the main panel and meets no meeting.
    Meeting engineOnly;
    double engine = -1;
    if (engineOnly.Start(&why, {}, bench::DisplayEnv()) && engineOnly.Hold(kLeftMs) >= 0) {
      const double bare = engineOnly.RssMb();
      if (WebEngineMs(engineOnly.Steps({"web-engine"})) >= 0 && engineOnly.Hold(kLeftMs) >= 0)
        engine = engineOnly.RssMb() - bare;
    }
    state.SetIterationTime(0.001);
    state.counters["engine_mb"] = engine;
    state.counters["before_mb"] = before;
    state.counters["after_mb"] = after;
    state.counters["x_before"] = before > 0 ? after / before : 0;
  }
}
BENCHMARK(BM_MemoryAfterFirstMeeting)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
