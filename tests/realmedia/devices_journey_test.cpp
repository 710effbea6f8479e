// Devices that come and go while a meeting runs, on the whole program (its
// test build on the webrtcbin backend under Xvfb) against cloudsim's real
// media peer and a sound server of the test's own, with the program's
// device manager following every change as in a meeting. Judged outside the
// program: the far side's tone at the monitor of the sink the program plays
// on, listened to back to back for the whole storm; the far side's picture
// drawn on in the main view; what the peer receives of the program's
// microphone; and which source the sound server says the program records.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/pulse_server.h"
#include "realmedia_fixture.h"

namespace {

using namespace realmedia;

// The tone cloudsim's media peer sends (audiotestsrc's sine).
constexpr double kPeerToneHz = 440;
// A block of a recording with the tone at least this loud hears it.
constexpr double kHeardDbfs = -45;
constexpr int kWindowMs = 500;
constexpr int kBlockMs = 50;
// The longest the far side's tone may be missing.
constexpr int64_t kLongestGapMs = 1000;
// A record stream the sound server moved onto a monitor is let go of within
// this, on a busy machine too (the source tells of the move on its next
// read, and the program looks again a second after the change).
constexpr int64_t kMonitorLetGoMs = 5000;

using Clock = std::chrono::steady_clock;

int64_t MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

// Listens to one source of the sound server back to back on a thread of its
// own and keeps the longest stretch without the tone: silent blocks of 50 ms
// in a row, and the moments between two recordings when silence flanks them.
class ToneWatch {
 public:
  ToneWatch(const nimbotest::PulseServer& pulse, std::string source)
      : pulse_(pulse), source_(std::move(source)), thread_([this] { Run(); }) {}
  ~ToneWatch() { Stop(); }

  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  uint64_t windows() const { return windows_.load(); }
  int64_t longestGapMs() const {
    std::lock_guard<std::mutex> lock(mu_);
    return std::max(longest_, silentMs_);
  }
  // Whether the last window heard the tone.
  bool hearing() const { return hearing_.load(); }

 private:
  void Run() {
    Clock::time_point lastEnd{};
    while (!stop_.load()) {
      const Clock::time_point begin = Clock::now();
      const std::vector<int16_t> pcm = pulse_.Record(source_, kWindowMs);
      const Clock::time_point end = Clock::now();
      const size_t block = static_cast<size_t>(48000 * kBlockMs / 1000);
      bool heardAny = false;
      std::lock_guard<std::mutex> lock(mu_);
      // What went unrecorded between two windows counts as silent when the
      // silence runs on across it.
      if (lastEnd != Clock::time_point{} && silentMs_ > 0) silentMs_ += MsBetween(lastEnd, begin);
      // The recording's first samples may be the wait for the server's first
      // buffer, which is no sound of the sink's.
      size_t at = 0;
      while (at < pcm.size() && at < block * 2 && pcm[at] == 0) ++at;
      for (; at + block <= pcm.size(); at += block) {
        const std::vector<int16_t> part(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                                        pcm.begin() + static_cast<std::ptrdiff_t>(at + block));
        if (nimbotest::ToneDbfs(part, 48000, kPeerToneHz) > kHeardDbfs) {
          heardAny = true;
          longest_ = std::max(longest_, silentMs_);
          silentMs_ = 0;
        } else {
          silentMs_ += kBlockMs;
        }
      }
      hearing_.store(heardAny);
      lastEnd = end;
      windows_.fetch_add(1);
    }
  }

  const nimbotest::PulseServer& pulse_;
  const std::string source_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> windows_{0};
  std::atomic<bool> hearing_{false};
  mutable std::mutex mu_;
  int64_t longest_ = 0;
  int64_t silentMs_ = 0;
  std::thread thread_;
};

class RealMediaDevicesJourney : public RealMediaMeetingJourney {
 protected:
  // The test microphone stands for the computer's own; the speakers are the
  // sound server's.
  void StartOnTheSoundServersSpeakers() {
    ASSERT_NO_FATAL_FAILURE(Start("microphone"));
  }

  // Joins; the sink whose monitor hears the far side's tone.
  std::string JoinAndFindTheSpeaker() {
    const Received before = Peer();
    const std::string joined = Step("join");
    EXPECT_NE(joined.find("in the meeting"), std::string::npos) << joined;
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.audio >= before.audio + 50; }))
        << "the peer receives nothing of the program's microphone";
    std::string speaker;
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          for (const char* sink : {"SpeakerA", "SpeakerB"}) {
            const std::vector<int16_t> pcm = pulse_->Record(std::string(sink) + ".monitor", 400);
            if (nimbotest::ToneDbfs(pcm, 48000, kPeerToneHz) > kHeardDbfs) speaker = sink;
          }
          return !speaker.empty();
        },
        kStepMs))
        << "the far side's tone is heard at no speaker";
    return speaker;
  }

  // The far side's picture is drawn on, and the program's microphone
  // reaches the far side, from now on.
  void MediaGoesOnBothWays(const char* what) {
    const Received at = Peer();
    const std::string first = Step("frames");
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.audio >= at.audio + 25; }))
        << what << ": the program's microphone no longer reaches the far side\n"
        << MediaLog();
    EXPECT_TRUE(nimbotest::Eventually(
        [&] { return Number(Step("frames"), "main view") > Number(first, "main view") + 5; }, kStepMs))
        << what << ": the main view no longer draws the far side";
  }

  // Devices plugged in and taken out again at once (one, or three together):
  // null sinks (speakers, each with its monitor) or tone sources
  // (microphones). Each goes within a few tens of milliseconds of coming.
  void PlugAndUnplug(const std::string& stem, bool speakers, int count) {
    std::vector<std::thread> all;
    for (int i = 0; i < count; ++i) {
      all.emplace_back([this, stem, speakers, i] {
        const std::string name = stem + static_cast<char>('a' + i);
        const nimbotest::CommandResult r =
            speakers ? pulse_->Pactl({"load-module", "module-null-sink", "sink_name=" + name})
                     : pulse_->Pactl({"load-module", "module-sine-source", "source_name=" + name,
                                      "frequency=1000"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(pulse_->Unload(std::atoi(r.out.c_str()))) << name;
      });
    }
    for (std::thread& t : all) t.join();
  }

  // The program's log lines about its sound devices and media, for a
  // failure's message: the first and the last ones, each run of the
  // framework's device-change lines told as one.
  std::string MediaLog() {
    std::istringstream log(nimbotest::ReadFile(tmp_.path() + "/state/nimbo/log/stdout.txt"));
    std::vector<std::string> lines;
    int changes = 0;
    auto tellChanges = [&] {
      if (changes > 0) lines.push_back("(" + std::to_string(changes) + " device changes)");
      changes = 0;
    };
    for (std::string line; std::getline(log, line);) {
      if (line.find("now enum device") != std::string::npos) {
        ++changes;
        continue;
      }
      for (const char* word : {"RTC gst", "device", "Device", "speaker", "microphone"}) {
        if (line.find(word) == std::string::npos) continue;
        tellChanges();
        lines.push_back(line);
        break;
      }
    }
    tellChanges();
    constexpr size_t kEachEnd = 60;
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i == kEachEnd && lines.size() > 2 * kEachEnd) {
        out += "...\n";
        i = lines.size() - kEachEnd;
      }
      out += lines[i] + "\n";
    }
    return out;
  }

  // What the sound server says each of the program's record streams
  // records from (the test's own recordings left out).
  std::vector<std::string> RecordedSources() { return ProgramStreams("source"); }

  // Where the sound server plays each of the program's streams, and its
  // default sink, for a failure's message.
  std::string PlayedSinks() {
    std::string out = "the program plays on:";
    for (const std::string& sink : ProgramStreams("sink")) out += " " + sink;
    std::string fallback = pulse_->Pactl({"get-default-sink"}).out;
    while (!fallback.empty() && fallback.back() == '\n') fallback.pop_back();
    return out + "; the default sink: " + fallback;
  }

  // The device of each of the program's streams of a kind ("source": its
  // record streams, "sink": its playback streams), the test's own left out.
  // One listing of the streams with their own properties: a stream of the
  // test that starts between two listings is not taken for the program's.
  std::vector<std::string> ProgramStreams(const std::string& kind) {
    std::map<std::string, std::string> devices;
    std::istringstream listed(pulse_->Pactl({"list", "short", kind + "s"}).out);
    for (std::string line; std::getline(listed, line);) {
      std::istringstream fields(line);
      std::string index, name;
      fields >> index >> name;
      devices[index] = name;
    }
    const std::regex device("\"" + kind + "\":([0-9]+)");
    static const std::regex kBinary("\"application\\.process\\.binary\":\"([^\"]*)\"");
    const std::string all =
        pulse_->Pactl({"-f", "json", "list", kind == "sink" ? "sink-inputs" : "source-outputs"}).out;
    std::vector<std::string> out;
    // Each stream's object begins with its index.
    constexpr char kBegin[] = "{\"index\":";
    for (size_t at = all.find(kBegin); at != std::string::npos;) {
      const size_t next = all.find(kBegin, at + 1);
      const std::string one = all.substr(at, next == std::string::npos ? std::string::npos : next - at);
      at = next;
      std::smatch which, binary;
      if (!std::regex_search(one, which, device)) continue;
      // parec and paplay run as pacat.
      if (std::regex_search(one, binary, kBinary) && (binary[1] == "pacat" || binary[1] == "pactl")) {
        continue;
      }
      out.push_back(devices.count(which[1]) != 0 ? devices[which[1]] : kind + " " + which[1].str());
    }
    return out;
  }
};

// Twenty rounds of devices plugged in and out within 50 ms (a speaker, three
// speakers, a microphone, three microphones in turn), in each of two
// meetings of one run: the far side's tone plays on at the same speaker with
// no gap longer than a second, its picture is drawn on, and the program's
// microphone reaches the far side after every round.
TEST_F(RealMediaDevicesJourney, DevicesPluggedAndUnpluggedWithinFiftyMillisecondsKeepTheMedia) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheSoundServersSpeakers());
  for (int meeting = 1; meeting <= 2; ++meeting) {
    SCOPED_TRACE("meeting " + std::to_string(meeting));
    const std::string speaker = JoinAndFindTheSpeaker();
    ASSERT_FALSE(speaker.empty());
    ToneWatch watch(*pulse_, speaker + ".monitor");
    ASSERT_TRUE(nimbotest::Eventually([&] { return watch.windows() >= 2 && watch.hearing(); }, kStepMs))
        << "the watch hears no tone at " << speaker;
    const int64_t before = watch.longestGapMs();
    for (int round = 0; round < 20; ++round) {
      const bool speakers = round % 2 == 0;
      const int count = (round / 2) % 2 == 0 ? 1 : 3;
      const std::string what = "round " + std::to_string(round) + ": " + std::to_string(count) +
                               (speakers ? " speaker(s)" : " microphone(s)");
      SCOPED_TRACE(what);
      PlugAndUnplug("NimboStorm" + std::to_string(meeting) + "r" + std::to_string(round), speakers,
                    count);
      MediaGoesOnBothWays(what.c_str());
      if (HasFailure()) break;
    }
    // The tone after the last round too, a few windows long.
    const uint64_t last = watch.windows();
    EXPECT_TRUE(nimbotest::Eventually([&] { return watch.windows() >= last + 3 && watch.hearing(); },
                                      kStepMs))
        << "the far side's tone no longer plays at " << speaker << "; " << PlayedSinks();
    watch.Stop();
    EXPECT_LE(watch.longestGapMs(), kLongestGapMs)
        << "the far side's tone was missing at " << speaker << " (" << before
        << " ms before the storm); " << PlayedSinks() << "; the program's media log:\n"
        << MediaLog();
    const std::string left = Step("leave");
    ASSERT_NE(left.find("main panel is back"), std::string::npos) << left;
  }
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

// The only microphone (a source of the sound server, the person's choice)
// unplugged while the server moves the program's record stream onto its
// default source, the monitor of the speaker the far side plays on, as a
// desktop's server does: the program lets go of that monitor soon after and
// never records it again, and the far side's tone and picture go on. In
// each of two meetings of one run, the microphone plugged in again before
// the second.
TEST_F(RealMediaDevicesJourney, TheOnlyMicrophoneUnpluggedIsNeverReplacedByASpeakersMonitor) {
  ASSERT_NO_FATAL_FAILURE(UseTheSoundServersMicrophone());
  ASSERT_NO_FATAL_FAILURE(Start(""));
  for (int meeting = 1; meeting <= 2; ++meeting) {
    SCOPED_TRACE("meeting " + std::to_string(meeting));
    if (meeting > 1) {
      const nimbotest::CommandResult again = pulse_->Pactl(
          {"load-module", "module-sine-source", std::string("source_name=") + kServerMicrophone});
      ASSERT_EQ(again.status, 0) << again.out;
    }
    const std::string speaker = JoinAndFindTheSpeaker();
    ASSERT_FALSE(speaker.empty());
    std::vector<std::string> recorded;
    ASSERT_TRUE(nimbotest::Eventually(
        [&] {
          recorded = RecordedSources();
          return recorded == std::vector<std::string>{kServerMicrophone};
        },
        kStepMs))
        << "the program does not record the sound server's microphone";
    // Where the server moves the stream of a source that goes.
    ASSERT_EQ(pulse_->Pactl({"set-default-source", speaker + ".monitor"}).status, 0);
    ToneWatch watch(*pulse_, speaker + ".monitor");
    ASSERT_TRUE(nimbotest::Eventually([&] { return watch.windows() >= 2 && watch.hearing(); }, kStepMs));
    // Its module out: the source goes.
    std::istringstream modules(pulse_->Pactl({"list", "short", "modules"}).out);
    int module = -1;
    for (std::string line; std::getline(modules, line);) {
      if (line.find(std::string("source_name=") + kServerMicrophone) != std::string::npos) {
        module = std::atoi(line.c_str());
      }
    }
    ASSERT_GE(module, 0);
    const Clock::time_point unplugged = Clock::now();
    ASSERT_TRUE(pulse_->Unload(module));
    auto recordsAMonitor = [&] {
      for (const std::string& source : RecordedSources()) {
        if (source.find(".monitor") != std::string::npos) return true;
      }
      return false;
    };
    // The server moves the stream as the source goes; the program lets go
    // of it soon after and never records a monitor again, looked at over
    // the next seconds of the far side's picture.
    Clock::time_point lastSeen = unplugged;
    const std::string first = Step("frames");
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          if (recordsAMonitor()) lastSeen = Clock::now();
          return Number(Step("frames"), "main view") > Number(first, "main view") + 120;
        },
        kStepMs))
        << "the main view no longer draws the far side";
    EXPECT_FALSE(recordsAMonitor()) << "the program records a speaker's monitor; its media log:\n"
                                    << MediaLog();
    EXPECT_LE(MsBetween(unplugged, lastSeen), kMonitorLetGoMs)
        << "the program recorded a speaker's monitor that long after the unplug; its media log:\n"
        << MediaLog();
    const uint64_t last = watch.windows();
    EXPECT_TRUE(nimbotest::Eventually([&] { return watch.windows() >= last + 3 && watch.hearing(); },
                                      kStepMs));
    watch.Stop();
    EXPECT_LE(watch.longestGapMs(), kLongestGapMs) << "the far side's tone was missing at " << speaker;
    const std::string left = Step("leave");
    ASSERT_NE(left.find("main panel is back"), std::string::npos) << left;
  }
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

}  // namespace
