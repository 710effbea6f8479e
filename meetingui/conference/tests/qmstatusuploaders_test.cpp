// The two status uploaders: the media status cycle and its records, the
// /proc readers and the hardware cycle, both on the serial work queue from
// a one-second timer on the moved clock, and the service's start and stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/queue.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "nimbotest/temp_dir.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmhardwarestatusservice.h"
#include "qmconference/qmmediastatusservice.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtcfake/fake_engine.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmutility.h"

namespace {

using nlohmann::json;
using std::chrono::seconds;

// Monitor records as an internal staff user's route hands them to the host
// outlet, on the serial work queue.
class Records {
 public:
  // The staff flag and the internal config open the route, and the sink takes the record out of
  // each message: body.log is itself a JSON text and is parsed again. Parsing runs without
  // exceptions, so a text that is no JSON does not throw from the parser.
  Records() {
    qmconferencetest::useTestSettings();
    config_->setIsQenInternal(true);
    QMClientConfigManager::sharedInstance().setIsStaff(true);
    QMLGXLogger::sharedInstance().setMeetingConfig(config_);
    QMMessageMode::setMessageSink([this](const std::string& text) {
      const json message = json::parse(text, nullptr, false);
      const json log =
          message.is_object() ? message.value("body", json::object()).value("log", json()) : json();
      if (log.is_string()) texts_.Add(json::parse(log.get<std::string>(), nullptr, false));
    });
  }
  // The sink captures this object, so it is taken away before the recorder goes. The config and
  // the staff flag belong to shared instances and would otherwise carry over into the next test.
  ~Records() {
    QMMessageMode::setMessageSink(nullptr);
    QMLGXLogger::sharedInstance().setMeetingConfig(nullptr);
    QMClientConfigManager::sharedInstance().setIsStaff(false);
  }
  // Every record queued so far has arrived.
  std::vector<json> settled() {
    // An empty task run with sync returns after the tasks queued before it, so records still on
    // their way are in the snapshot.
    QMUtility::shareInstance().serialQueue().sync([] {});
    return texts_.Snapshot();
  }
  std::vector<json> of(const std::string& value) {
    std::vector<json> out;
    for (const json& r : settled()) {
      if (r.value("value", "") == value) out.push_back(r);
    }
    return out;
  }
  // For waiting on a record whose task may not be queued yet, where settled() would return too
  // early.
  nimbotest::Recorder<json>& all() { return texts_; }

 private:
  std::shared_ptr<QMSDKMeetingConfigInternal> config_ =
      std::make_shared<QMSDKMeetingConfigInternal>();
  nimbotest::Recorder<json> texts_;
};

// ---- media status --------------------------------------------------------

QMMediaStatusView::Feed feed(const std::string& uuid, const std::string& name,
                             const std::string& audio, const std::string& video) {
  QMMediaStatusView::Feed f;
  f.uuid = uuid;
  f.display = name;
  f.audioTrackId = audio;
  f.videoTrackId = video;
  f.videoEnabled = true;
  return f;
}

json ownAudio(int level, int64_t packets) {
  return {{"ssrc", "100"}, {"sendAudio", true}, {"iLevel", level}, {"pktsSent", packets}};
}
json remoteAudio(int i) {
  json e = {{"ssrc", "200"},
            {"sendAudio", false},
            {"trackId", "a-ann"},
            {"accRate", i},
            {"codec", "opus 48000/2"}};
  // The second sample lacks a field: its arrays take "".
  if (i != 1) e["jitBufMs"] = 10 + i;
  return e;
}
// The ssrc is a number here and a text in the other helpers, so both forms are tried.
json ownVideo(int i) { return {{"ssrc", 300}, {"sendVideo", true}, {"fps", i}}; }
json remoteVideo(int i) {
  return {{"ssrc", "400"}, {"trackId", "v-ann"}, {"recvFR", 20 + i}, {"nacksSent", i}};
}

json sample(int i, json audio, json video) {
  return {
      {"videoBwe", {{"bwe", 1000 + i}}}, {"audio", std::move(audio)}, {"video", std::move(video)}};
}

// Samples and view are handed straight to uploadMediaStatus, so no conference manager is needed
// and its weak pointer stays empty. Ann is the main feed and also one of the remotes.
class MediaStatus : public ::testing::Test {
 protected:
  Records records;
  std::shared_ptr<QMMediaStatusService> uploader =
      std::make_shared<QMMediaStatusService>(std::weak_ptr<QMConferenceManagerProtocol>());
  QMMediaStatusView view = [] {
    QMMediaStatusView v;
    v.main = feed("ann", "Ann", "a-ann", "v-ann");
    v.remotes = {feed("bob", "", "a-bob", "v-bob"), *v.main};
    return v;
  }();
};

TEST_F(MediaStatus, ATenSampleCycleSendsTheOwnAndTheFollowedStreamsRecords) {
  for (int i = 0; i < 10; i++) {
    const auto level = uploader->uploadMediaStatus(
        sample(i, {ownAudio(i, 50 * i), remoteAudio(i)}, {ownVideo(i), remoteVideo(i)}), view);
    // The publisher's level and packets come with every sample.
    ASSERT_TRUE(level);
    EXPECT_EQ(level->iLevel, i);
    EXPECT_EQ(level->packetsSent, 50 * i);
    // The count climbs to 9 without a record; the tenth sample sends the cycle and sets the count
    // back to 0.
    if (i < 9) {
      EXPECT_EQ(uploader->mediaCount(), i + 1);
      EXPECT_TRUE(records.of("mediaStatus").empty());
    }
  }
  EXPECT_EQ(uploader->mediaCount(), 0);
  EXPECT_TRUE(uploader->mediaObjectList().empty());

  const std::vector<json> sent = records.of("mediaStatus");
  ASSERT_EQ(sent.size(), 3u);
  std::map<std::string, json> byKind;
  for (const json& r : sent) {
    const std::string status = r["mediaStatus"];
    // The audio and the video record of the followed feed share the mtype listener, so a letter
    // taken from the contents keeps the two map keys apart.
    byKind[r["mtype"].get<std::string>() + (status.find("recvAudio") != std::string::npos   ? "A"
                                            : status.find("recvVideo") != std::string::npos ? "V"
                                                                                            : "")] =
        r;
    // Compact, but a text keeps its blanks.
    EXPECT_EQ(status.find(": "), std::string::npos) << status;
    EXPECT_EQ(status.find(", "), std::string::npos) << status;
  }
  ASSERT_EQ(byKind.count("main"), 1u);
  const json own = json::parse(byKind["main"]["mediaStatus"].get<std::string>());
  // Own streams hold the tenth sample only, the bandwidth the first.
  EXPECT_EQ(own["sendAudio"], ownAudio(9, 450));
  EXPECT_EQ(own["sendVideo"], ownVideo(9));
  EXPECT_EQ(own["sendVideoBwe"], json({{"bwe", 1000}}));

  ASSERT_EQ(byKind.count("listenerA"), 1u);
  EXPECT_EQ(byKind["listenerA"]["memberUserName"], "Ann");
  const json audio =
      json::parse(byKind["listenerA"]["mediaStatus"].get<std::string>())["recvAudio"]["200"];
  EXPECT_EQ(audio["accRate"], json({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The second value is missing and filled with an empty text, so the later ones keep their place
  // beside accRate.
  EXPECT_EQ(audio["jitBufMs"], json({10, "", 12, 13, 14, 15, 16, 17, 18, 19}));
  // Fields outside the audio list keep only the first sample's value.
  EXPECT_EQ(audio["trackId"], json({"a-ann"}));
  EXPECT_EQ(audio["codec"], json({"opus 48000/2"}));

  ASSERT_EQ(byKind.count("listenerV"), 1u);
  const json video =
      json::parse(byKind["listenerV"]["mediaStatus"].get<std::string>())["recvVideo"]["400"];
  // The first received entry only remembers the main feed.
  EXPECT_EQ(video["recvFR"], json({21, 22, 23, 24, 25, 26, 27, 28, 29}));
  EXPECT_EQ(video["nacksSent"].size(), 9u);
}

TEST_F(MediaStatus, WhatEachKindOfCycleSends) {
  struct Row {
    const char* name;
    int64_t mode;
    bool mainChangesEverySample;
    bool share;
    bool ownVideo;
    std::vector<std::string> kinds;  // mtype and memberUserName of each record
  };
  // A main view that changes with every sample is never followed, so the listener records are
  // missing. In mode 1 the user's video goes out as screen and no main record is sent; without
  // video the listener record is all that is left.
  const Row kRows[] = {
      {"main view changing", 0, true, false, true, {"main"}},
      {"screen shared", 0, false, true, true, {"listener:Ann", "main", "screen"}},
      {"projection with video", 1, false, false, true, {"listener:Ann", "screen"}},
      {"projection without video", 1, false, false, false, {"listener:Ann"}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // A Records object for each row takes the sink over from the fixture's, so a row sees its own
    // records and none of the rows before it.
    Records rowRecords;
    auto fresh =
        std::make_shared<QMMediaStatusService>(std::weak_ptr<QMConferenceManagerProtocol>());
    QMMediaStatusView v = view;
    v.conferenceMode = row.mode;
    for (int i = 0; i < 10; i++) {
      // Ann in the even samples and Bob in the odd ones, so no two samples in a row have the same
      // main feed.
      if (row.mainChangesEverySample) v.main = i % 2 ? view.remotes[0] : *view.main;
      json video = json::array({remoteVideo(i)});
      if (row.ownVideo) video.push_back(ownVideo(i));
      if (row.share) video.push_back({{"ssrc", "500"}, {"sendScreen", true}});
      // Bob's audio has no feed with its track: not followed.
      fresh->uploadMediaStatus(sample(i, {{{"ssrc", "201"}, {"trackId", "a-nobody"}}}, video), v);
    }
    std::vector<std::string> kinds;
    for (const json& r : rowRecords.of("mediaStatus")) {
      std::string kind = r["mtype"];
      if (r.contains("memberUserName")) kind += ":" + r["memberUserName"].get<std::string>();
      kinds.push_back(kind);
    }
    // Sorted, because the order in which the records go out is not part of the check.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, row.kinds);
  }
}

TEST_F(MediaStatus, SamplesOfTheWrongShapeAreSkippedAndTheCycleGoesOn) {
  const json kBad[] = {
      json::array(),
      {{"audio", "x"}, {"video", 5}},
      {{"audio", {1, "a", nullptr, json::array()}}, {"video", {{{"ssrc", json::object()}}}}},
      // Repeated ssrcs, an own stream without one and a share naming the
      // bandwidth series' empty ssrc.
      {{"audio", {ownAudio(1, 2), ownAudio(3, 4), {{"sendAudio", true}, {"iLevel", "loud"}}}},
       {"video", {remoteVideo(1), remoteVideo(1), {{"ssrc", ""}, {"sendScreen", true}}}}},
      {{"audio", {{{"ssrc", "9"}, {"sendAudio", 1}, {"iLevel", 1e300}, {"pktsSent", -1e300}}}}},
  };
  int counted = 0;
  // The bare array is not counted. The other four are objects and count as samples even when
  // nothing in them can be used.
  for (const json& s : kBad) {
    uploader->uploadMediaStatus(s, view);
    if (s.is_object()) counted++;
    EXPECT_EQ(uploader->mediaCount(), counted) << s;
  }
  // With 4 counted, six more samples of the fourth shape fill the cycle to ten and send it.
  for (int i = counted; i < 10; i++) uploader->uploadMediaStatus(kBad[3], view);
  EXPECT_EQ(uploader->mediaCount(), 0);
  // The own record, and Ann's video, followed from its second entry of a
  // sample; the share without an ssrc sends nothing.
  std::vector<std::string> kinds;
  for (const json& r : records.of("mediaStatus")) kinds.push_back(r["mtype"]);
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, std::vector<std::string>({"listener", "main"}));
  // A level that does not fit is clamped, not undefined.
  QMMediaStatusService clamp{std::weak_ptr<QMConferenceManagerProtocol>()};
  // sendAudio is 1 here, not true, and still marks the own stream. 1e300 ends at the largest
  // 32-bit value and -1e300 at the smallest 64-bit one.
  const auto level = clamp.uploadMediaStatus(kBad[4], view);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->iLevel, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(level->packetsSent, std::numeric_limits<int64_t>::min());
}

TEST_F(MediaStatus, StoppingDropsThePartialCycleAndTheNextStartsAfresh) {
  for (int i = 0; i < 9; i++) uploader->uploadMediaStatus(sample(i, {ownAudio(1, 1)}, {}), view);
  uploader->stopTimer();
  // Waiting for the serial queue lets a drop that runs there finish before the count is read.
  QMUtility::shareInstance().serialQueue().sync([] {});
  EXPECT_EQ(uploader->mediaCount(), 0);
  EXPECT_TRUE(uploader->mediaObjectList().empty());
  uploader->uploadMediaStatus(sample(7, {}, {}), view);
  ASSERT_EQ(uploader->mediaObjectList().size(), 1u);
  EXPECT_EQ(uploader->mediaObjectList()[0].type, "videoBwe");
  // The one series holds the bandwidth of the new sample, 1000 + 7; nothing of the nine before it
  // is left.
  EXPECT_EQ(uploader->mediaObjectList()[0].mediaStatus[0], json({{"bwe", 1007}}));
  EXPECT_TRUE(records.of("mediaStatus").empty());
}

// ---- hardware status -----------------------------------------------------

TEST(ProcReaders, ReadTheProcessorTimeAndTheResidentPages) {
  // The result is the sum of the two numbers that follow the first ten after the state letter: 120
  // + 30 = 150. The name ends at the last closing parenthesis, so "(a) b (c)" still gives 11 + 12
  // = 23. A negative or missing number, a name without proper parentheses and a sum beyond 64 bits
  // give no value.
  const struct {
    const char* text;
    std::optional<uint64_t> ticks;
  } kStat[] = {
      {"4242 (nimbo) S 1 2 3 4 5 6 7 8 9 10 120 30 0 0 20 0 9 0 100 2000 300\n", 150},
      // The command name may hold blanks and parentheses.
      {"7 (a) b (c) R 1 2 3 4 5 6 7 8 9 10 11 12 13\n", 23},
      {"7 (x) R 1 2 3 4 5 6 7 8 9 10 -1 2\n", std::nullopt},
      {"7 (x) R 1 2 3 4 5 6 7 8 9 10 11\n", std::nullopt},
      {"7 x R 1 2 3 4 5 6 7 8 9 10 11 12\n", std::nullopt},
      {") 7 (x R 1 2 3 4 5 6 7 8 9 10 11 12\n", std::nullopt},
      {"7 (x) R 1 2 3 4 5 6 7 8 9 10 18446744073709551615 1\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : kStat) {
    EXPECT_EQ(QMHardwareStatusService::parseProcStat(row.text), row.ticks) << row.text;
  }
  // The second number is the result, 1200 in the first row. 12x00 is refused as a whole, not read
  // as 12, and a bad first number spoils the line although the second is fine.
  const struct {
    const char* text;
    std::optional<uint64_t> pages;
  } kStatm[] = {
      {"5000 1200 300 10 0 900 0\n", 1200},
      {"5000 12x00 300\n", std::nullopt},
      {"5000\n", std::nullopt},
      {"", std::nullopt},
      {"-1 5 3\n", std::nullopt},
  };
  for (const auto& row : kStatm) {
    EXPECT_EQ(QMHardwareStatusService::parseProcStatm(row.text), row.pages) << row.text;
  }
  // This process's own files parse.
  QMHardwareStatusService own;
  // The first processor reading has no earlier one to compare with, so 0 is a valid result here.
  EXPECT_GE(own.getCpuUsage(), 0);
  EXPECT_GT(own.getMemoryUsage(), 0);
}

class HardwareStatus : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir.path() + "/" + name) << text;
  }
  void writeTicks(uint64_t ticks) {
    write("stat", "1 (t) S 1 2 3 4 5 6 7 8 9 10 " + std::to_string(ticks) + " 0 0\n");
  }
  // Ticks the timer until n have run.
  void advanceTicks(uint64_t n) {
    // The target is counted from the ticks already run, so the helper also works after a stop and
    // a restart. The ticks run on the serial queue, not inside advance(), hence the wait.
    const uint64_t target = hardware->ticksRun() + n;
    for (uint64_t i = 0; i < n; i++) loop.advance(seconds(1));
    ASSERT_TRUE(nimbotest::Eventually([&] { return hardware->ticksRun() >= target; }, 20000));
  }
  // hardwareStatus is a JSON text, and so is each array inside it, which takes two rounds of
  // parsing.
  static std::vector<int> arrayOf(const json& record, const char* key) {
    const json status = json::parse(record["hardwareStatus"].get<std::string>());
    return json::parse(status[key].get<std::string>()).get<std::vector<int>>();
  }

  // Members are destroyed in reverse order: the uploader goes first, while the files' directory,
  // the recorder and the clock are still there.
  foundationtest::TestRunLoop loop;
  Records records;
  nimbotest::TempDir dir;
  std::shared_ptr<QMHardwareStatusService> hardware =
      std::make_shared<QMHardwareStatusService>(dir.path() + "/stat", dir.path() + "/statm");
};

TEST_F(HardwareStatus, TenTicksSendOneRecordOfProcessorAndMemoryUse) {
  const long hz = sysconf(_SC_CLK_TCK);
  const long page = sysconf(_SC_PAGESIZE);
  // Three MiB in pages plus one page: with 4096 bytes a page that is 768 + 1 = 769, a little over
  // 3 MiB, which comes out as 3.
  write("statm", "9000 " + std::to_string(3 * 1048576 / page + 1) + " 0 0 0 0 0\n");
  for (int i = 0; i < 10; i++) {
    // Half a core's time per second, then one and a half cores' from the
    // sixth tick.
    writeTicks(static_cast<uint64_t>(i < 5 ? i * hz / 2 : 2 * hz + (i - 4) * hz * 3 / 2));
    if (i == 9) write("statm", "garbage\n");
    // tick() is called by hand with exactly one second between calls, so the percentages come out
    // even.
    loop.clock().AdvanceMs(1000);
    hardware->tick();
  }
  const std::vector<json> sent = records.of("hardwareStatus");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["mtype"], "listener");
  // With 100 ticks a second the file reads 0, 50, 100, 150, 200, then 350, 500 and so on. A step
  // of 50 gives 50 percent, one of 150 gives 150, as use is not capped at one core. The first tick
  // has no earlier reading and gives 0.
  EXPECT_EQ(arrayOf(sent[0], "cpuUsage"),
            std::vector<int>({0, 50, 50, 50, 50, 150, 150, 150, 150, 150}));
  // Whole MiB; a file that does not parse gives -1.
  EXPECT_EQ(arrayOf(sent[0], "memoryUsage"), std::vector<int>({3, 3, 3, 3, 3, 3, 3, 3, 3, -1}));
  EXPECT_EQ(hardware->count(), 0u);
  EXPECT_TRUE(hardware->cpuUsageArray().empty());
  EXPECT_TRUE(hardware->memoryUsageArray().empty());
}

TEST_F(HardwareStatus, TheTimerTicksOnTheSerialQueueAndAStopKeepsTheCycle) {
  // No files: every measurement fails.
  hardware->startTimer();
  advanceTicks(4);
  hardware->stopTimer();
  loop.advance(seconds(5));
  QMUtility::shareInstance().serialQueue().sync([] {});
  EXPECT_EQ(hardware->ticksRun(), 4u);
  // The stop leaves the four measurements in place, unlike the media uploader, which drops its
  // partial cycle.
  EXPECT_EQ(hardware->count(), 4u);
  EXPECT_TRUE(records.of("hardwareStatus").empty());

  hardware->startTimer();
  // 4 + 5 = 9, one short of a record; the next tick completes the ten.
  advanceTicks(5);
  EXPECT_TRUE(records.of("hardwareStatus").empty());
  advanceTicks(1);
  const std::vector<json> sent = records.of("hardwareStatus");
  ASSERT_EQ(sent.size(), 1u);
  // A failed measurement is stored as -1 and still counts, so the record goes out.
  EXPECT_EQ(arrayOf(sent[0], "cpuUsage"), std::vector<int>(10, -1));
  EXPECT_EQ(arrayOf(sent[0], "memoryUsage"), std::vector<int>(10, -1));
  hardware->stopTimer();
}

// ---- the service ---------------------------------------------------------

TEST(StatusUploaders, TheServiceStartsAndStopsBoth) {
  foundationtest::TestRunLoop loop;
  Records records;
  auto config = std::make_shared<QMSDKMeetingConfigInternal>();
  config->setMeetingUUID(std::string("meeting-1"));
  config->setIsQenInternal(true);
  auto service =
      std::make_shared<QMConferenceService>(config, std::make_shared<QMSDKMeetingEventDelegate>());
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  QMLGXLogger::sharedInstance().setMeetingConfig(config);
  service->startStatusUploaders();
  ASSERT_TRUE(service->mediaStatus());
  ASSERT_TRUE(service->hardWareStatus());
  for (int i = 0; i < 10; i++) loop.advance(seconds(1));
  ASSERT_TRUE(
      nimbotest::Eventually([&] { return service->hardWareStatus()->ticksRun() >= 10; }, 20000));
  // ticksRun() reaching 10 does not mean that the record has arrived, so the recorder is waited
  // for.
  ASSERT_TRUE(records.all().WaitFor(
      [](const std::vector<json>& v) {
        for (const json& r : v) {
          if (r.value("value", "") == "hardwareStatus") return true;
        }
        return false;
      },
      20000));
  // Without a media connection nothing is asked for.
  loop.runUntilIdle();
  EXPECT_EQ(service->mediaStatus()->requestsMade(), 0u);

  service->stopStatusUploaders();
  const uint64_t ticks = service->hardWareStatus()->ticksRun();
  for (int i = 0; i < 30; i++) loop.advance(seconds(1));
  QMUtility::shareInstance().serialQueue().sync([] {});
  EXPECT_EQ(service->hardWareStatus()->ticksRun(), ticks);
  // Starting twice restarts, with one timer each.
  service->startStatusUploaders();
  // The second start has to replace the first one's timer: one second later there is one more
  // tick, where two timers would give two.
  service->startStatusUploaders();
  loop.advance(seconds(1));
  ASSERT_TRUE(nimbotest::Eventually(
      [&] { return service->hardWareStatus()->ticksRun() >= ticks + 1; }, 20000));
  // Any further tick still in the queue is run before the exact comparison.
  QMUtility::shareInstance().serialQueue().sync([] {});
  EXPECT_EQ(service->hardWareStatus()->ticksRun(), ticks + 1);
  // The service goes away with its uploaders started, and the clock then moves on past further
  // ticks.
  service.reset();
  for (int i = 0; i < 5; i++) loop.advance(seconds(1));
}

// The samples' own path is covered above; here the ticks reach a media
// connection through the main queue. The connection never answers.
TEST(StatusUploaders, EachSecondAsksTheServicesMediaConnectionUntilStopped) {
  // The engine is created outside the inner block so that the service and the loop are gone before
  // it.
  qmrtcfake::ScopedFakeEngine engine;
  {
    foundationtest::TestRunLoop loop;
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setMeetingUUID(std::string("meeting-2"));
    auto service = std::make_shared<QMConferenceService>(
        config, std::make_shared<QMSDKMeetingEventDelegate>());
    service->setMediaConnection(qmrtc::QMRTCMediaConnection::initWithConnectionParam(
        {{"rtcWsRegInfo",
          {{"shouldRegisterBack", true},
           {"signalingServer", "wss://127.0.0.1:1/none"},
           {"regInfo", {{"token", "tok-u"}, {"memberUuid", "SELF"}}}}},
         {"bizInfo",
          {{"traceId", "trace-u"},
           {"mediaSid", "sid-u"},
           {"room", "room-u"},
           {"timestamp_start", 1700000000000LL}}},
         {"iceServices", json::array()}},
        1, 0, false, false, {}));
    ASSERT_TRUE(service->mediaConnection());
    const std::shared_ptr<qmrtcfake::FakeConnection> media = engine->lastConnection();
    ASSERT_NE(media, nullptr);
    service->startStatusUploaders();
    auto uploader = service->mediaStatus();
    for (uint64_t i = 1; i <= 3; i++) {
      loop.advance(seconds(1));
      // The request travels through the main queue, so each second is waited for before the next
      // is added.
      ASSERT_TRUE(loop.runUntil([&] { return uploader->requestsMade() >= i; }, 20000)) << i;
    }
    service->stopStatusUploaders();
    for (int i = 0; i < 5; i++) loop.advance(seconds(1));
    QMUtility::shareInstance().serialQueue().sync([] {});
    loop.runUntilIdle();
    EXPECT_EQ(uploader->requestsMade(), 3u);
    EXPECT_EQ(media->calls("getStatusForMedia").size(), 3u);
    EXPECT_EQ(uploader->samplesTaken(), 0u);
    service.reset();
    // Work that the service's end leaves on the loop is run while the loop still exists.
    loop.runUntilIdle();
  }
}

}  // namespace
