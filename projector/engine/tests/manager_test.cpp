// The manager with the scripted desktop-capture fake: the start request, the
// box's messages and the meeting reports as events and records, statistics,
// stop, the facade and the engine log.
#include <dirent.h>
#include <glog/logging.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/projector.h"
#include "engine/projector_manager.h"
#include "engine/projector_meeting.h"
#include "engine/projector_p2p.h"
#include "engine_fixture.h"
#include "infoservice/data_ex_service.h"
#include "manager_tables.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "rtcfake/fake_rtc.h"
#include "runtime/task_queue.h"

namespace {

using engine_test::Event;
using engine_test::Records;
using nlohmann::json;
namespace fake = corvid::fake;

// Adds a manager that tests create when they are ready, so they can set the fake's script or their
// own event handler first.
class ManagerTest : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::SetP2pScript({});  // a box that says nothing unless told
  }
  // The manager ends here, while the recorders that its callbacks write to still exist.
  void TearDown() override { manager.reset(); }

  void Make() {
    // The new manager is built before the assignment destroys an old one, so the two would overlap
    // for a moment. Tests that make several call reset() in between.
    manager = std::make_unique<qmp::ProjectorManager>(
        qmp::ProjectorUrlTable{{2, "https://127.0.0.1:1/track?APIVersion=0.6.0"}},
        [this](int code, const std::string& text) { logCalls.Add({code, text}); }, EventSink());
  }
  bool Start(const json& request = engine_test::UsualRequest()) {
    // An existing manager is reused, so a test that built one with its own callbacks keeps them.
    if (!manager) Make();
    return manager->StartProjector(request.dump());
  }
  // Waits until the worker has run everything posted so far.
  void DrainWorker() {
    // Waits on an empty task put behind the others. Work that is posted after this call is not
    // covered.
    qmp::ProjectionTaskQueue::Instance().PostTask([] {}).wait();
  }

  nimbotest::Recorder<Event> logCalls;
  std::unique_ptr<qmp::ProjectorManager> manager;
};

TEST_F(ManagerTest, RequestsThatDoNotReadFailWithoutStartingAnything) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Both helpers begin with a fresh usual request and change one key, so a case fails for that key
  // and for no other reason.
  auto without = [](const char* key) {
    json r = engine_test::UsualRequest();
    r.erase(key);
    return r.dump();
  };
  auto with = [](const char* key, json value) {
    json r = engine_test::UsualRequest();
    r[key] = std::move(value);
    return r.dump();
  };
  // The first text lacks its closing brace, so it cannot be parsed, yet it carries two credentials
  // that the log checks below look for.
  const std::vector<Case> cases = {
      {"not JSON", "{\"projector_id\":\"proj-secret-1\",\"accessToken\":\"tok-secret-1\""},
      {"an array", "[1,2]"},
      {"no projector_id", without("projector_id")},
      {"empty ip_list", with("ip_list", json::array())},
      {"ip_list of numbers", with("ip_list", {1})},
      {"no code_list", without("code_list")},
      {"tmsonic as text", with("tmsonic", "0")},
      {"isInnerNet missing", without("isInnerNet")},
      {"start time fractional", with("startProjectorTimeMs", 1.5)},
      {"forceMode without accessToken", with("forceMode", true)},
      {"has_audio as text", with("has_audio", "yes")},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(manager->StartProjector(c.text));
  }
  // A refused request leaves no trace outside: no capture was created, the application got no
  // event and no record was completed.
  EXPECT_TRUE(fake::Captures().empty());
  EXPECT_EQ(events.Count(), 0u);
  EXPECT_EQ(records.all.Count(), 0u);
  EXPECT_FALSE(manager->HasProjector());
  // A parse error message that quoted its input would put these texts into the engine log.
  EXPECT_FALSE(log.Has("proj-secret-1"));
  EXPECT_FALSE(log.Has("tok-secret-1"));
  // It keeps serving.
  EXPECT_TRUE(Start());
  EXPECT_TRUE(manager->HasProjector());
}

TEST_F(ManagerTest, TheTokenComesFromAccessTokenWheneverForceModeIsPresent) {
  json usual = engine_test::UsualRequest();
  json forced = usual;
  // The value is false, yet the token still comes from accessToken: the presence of the key
  // decides, not what it holds.
  forced["forceMode"] = false;
  forced["accessToken"] = "tok-forced";
  forced["has_audio"] = true;
  {
    Make();
    ASSERT_TRUE(Start(usual));
    EXPECT_EQ(manager->Token(), "proj-7a1c");
    EXPECT_FALSE(manager->HasAudio());
    // Without a forceMode key the mode reads as true; the second request's explicit false is what
    // turns it off.
    EXPECT_TRUE(manager->ForceMode());
    manager.reset();
  }
  Make();
  ASSERT_TRUE(Start(forced));
  EXPECT_EQ(manager->Token(), "tok-forced");
  EXPECT_TRUE(manager->HasAudio());
  EXPECT_FALSE(manager->ForceMode());
  // Neither credential reaches the engine log.
  EXPECT_TRUE(log.Has("StartProjector "));
  EXPECT_FALSE(log.Has("tok-forced"));
  EXPECT_FALSE(log.Has("proj-7a1c"));
}

TEST_F(ManagerTest, StartsPeerToPeerWithTheBoxOfTheLastPairBothListsHave) {
  struct Case {
    std::vector<std::string> ips, codes;
    std::string box, boxCode, screenCode;
  };
  const std::vector<Case> cases = {
      {{"10.0.0.1", "10.0.0.2"}, {"AAAA"}, "10.0.0.1", "AAAA", "AAAA"},
      {{"10.0.0.1", "10.0.0.2"}, {"AAAA", "BBBB"}, "10.0.0.2", "BBBB", "AAAA"},
      {{"10.0.0.1"}, {"AAAA", "BBBB"}, "10.0.0.1", "AAAA", "AAAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box + " " + c.boxCode);
    json request = engine_test::UsualRequest();
    request["ip_list"] = c.ips;
    request["code_list"] = c.codes;
    request["isInnerNet"] = true;
    Make();
    ASSERT_TRUE(Start(request));
    EXPECT_EQ(manager->BoxAddress(), c.box);
    EXPECT_EQ(manager->BoxScreenCode(), c.boxCode);
    EXPECT_EQ(manager->ScreenCode(), c.screenCode);
    EXPECT_TRUE(qmp::DataExService::instance()->isInnerNet.load());
    // Read without waiting, so the capture must have been started by the time StartProjector
    // returns.
    const auto starts = fake::LastCapture()->Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].boxAddress, c.box);
    EXPECT_EQ(starts[0].screenCode, c.boxCode);
    EXPECT_EQ(starts[0].startMs, 1700000000123LL);
    EXPECT_EQ(starts[0].projectId, "proj-7a1c");
    manager.reset();
  }
  // Counted after the loop, over all managers: each start must have left one record of either
  // kind.
  EXPECT_EQ(records.Count({{"chainPoint", "find_code_in_cache"}, {"projectMode", "native_p2p"}}),
            cases.size());
  EXPECT_EQ(records.Count({{"chainPoint", "p2p_start"}, {"level", "info"}, {"topic", "action"}}),
            cases.size());
}

TEST_F(ManagerTest, AnOfflineBoxReportsHeartbeatLossBeforeStartReturnsAndStartsNothing) {
  json request = engine_test::UsualRequest();
  request["ip_list"] = {"0.0.0.0"};
  Make();
  // The start still returns true: the offline box is reported through the event, not through the
  // return value. The snapshot below is taken without a wait, so the event must already have
  // arrived.
  ASSERT_TRUE(Start(request));
  EXPECT_EQ(events.Snapshot(), (std::vector<Event>{{-31, "loss_heart_beat"}}));
  EXPECT_TRUE(fake::Captures().empty());
  // The lookup is recorded under native_cm and as a warning here, whereas a start that reaches a
  // box records it under native_p2p.
  EXPECT_EQ(records.Count({{"projectMode", "native_cm"}, {"chainPoint", "find_code_in_cache"},
                           {"level", "warn"}, {"topic", "event"}}),
            1u);
  EXPECT_EQ(records.Count({{"reason", "loss_heart_beat"}, {"value", "projectEnd"}}), 1u);
}

TEST_F(ManagerTest, EachBoxCodeGivesTheEventAndRecordOfItsRow) {
  // A row added to or taken from the table fails here first, as a reminder to look at the
  // hand-written checks below too.
  ASSERT_EQ(qmp::kBoxCodeRowCount, 13u);
  // Hand-written rows, so that the table does not test itself.
  const qmp::BoxCodeRow* stop = qmp::FindBoxCodeRow(31);
  ASSERT_NE(stop, nullptr);
  EXPECT_STREQ(stop->eventText, "stop_projection");
  EXPECT_EQ(stop->eventCode, 31);
  EXPECT_STREQ(qmp::FindBoxCodeRow(-20)->fields[2].value, "on_error_screen_code_error");
  EXPECT_EQ(qmp::FindBoxCodeRow(24)->eventCode, 110);
  // A code without a row gives a null pointer, which callers have to check before they use the
  // result.
  EXPECT_EQ(qmp::FindBoxCodeRow(99), nullptr);

  for (const qmp::BoxCodeRow& row : qmp::kBoxCodeRows) {
    SCOPED_TRACE("code " + std::to_string(row.code));
    events.Clear();
    records.all.Clear();
    Make();
    GlogLines rowLog;  // each manager starts the engine log afresh
    ASSERT_TRUE(Start());
    // The start writes records of its own. They are dropped so that the count below sees just what
    // the box's message caused.
    records.all.Clear();
    // Code 24's text here is no meeting information: the failure task runs.
    manager->OnP2pMessage(0, row.code, "nil", "[\"not an object\"]", "nil");
    // Some rows hand their work to the worker, so its effects are complete only after this.
    DrainWorker();
    std::vector<std::pair<std::string, std::string>> fields;
    for (const qmp::RecordField& f : row.fields) {
      // Rows with fewer fields leave the remaining slots with a null key.
      if (f.key != nullptr) fields.emplace_back(f.key, f.value);
    }
    // Level 0 marks a row that writes no record, so there is nothing to look for.
    if (row.level != 0) {
      fields.emplace_back("level", engine_test::LevelWord(row.level));
      fields.emplace_back("topic", engine_test::TopicWord(row.topic));
      if (row.withTargetIp) fields.emplace_back("targetIp", "10.9.8.7");
      if (row.withContent) fields.emplace_back("content", "[\"not an object\"]");
      EXPECT_EQ(records.Count(fields), 1u) << json(records.all.Snapshot()).dump();
    }
    // Code 24 normally leads to a meeting, but the text sent above is valid JSON of the wrong
    // kind, an array, so it ends in the same failure as the rows with a failure task.
    const bool failure = row.action == qmp::BoxAction::kFailureTask ||
                         row.action == qmp::BoxAction::kMeetingFromBox;
    // Code 20 is checked against a fixed text instead of its row, and code 24 is left out because
    // its event must not appear when the meeting information is unusable.
    if (row.code == 20) {
      EXPECT_EQ(CountEvent({20, "ON_VORLEN_MEETING"}), 1u);
    } else if (row.eventText != nullptr && row.code != 24) {
      EXPECT_EQ(CountEvent({row.eventCode, row.eventText}), 1u);
    }
    if (failure) {
      EXPECT_TRUE(WaitEvent({-31, "loss_heart_beat"}));
      // The failure has also removed the projector, not just reported the loss.
      EXPECT_FALSE(manager->HasProjector());
      EXPECT_EQ(CountEvent({110, "ON_NATIVE_NORMAL_ROOM_MCU"}), 0u);
      // The capture's own stop came outside state 0: no stop event.
      EXPECT_EQ(CountEvent({31, "stop_projection"}), 0u);
      // Removing the projector must not overwrite the state that the row has set.
      EXPECT_EQ(manager->ProjectionState(), row.newState);
    }
    if (row.logLine != nullptr) {
      EXPECT_TRUE(rowLog.Has(row.logLine));
    }
    // The next row needs a manager in its initial state, because this one may have failed or
    // changed state.
    manager.reset();
  }
}

TEST_F(ManagerTest, CodesOfStateZeroAreSilentAfterAFailureWhileMeetingModeStillStarts) {
  Make();
  ASSERT_TRUE(Start());
  // Brings the manager to state 3 by way of a box failure, the starting point for the rest of the
  // test.
  manager->OnP2pMessage(0, -31, "nil", "nil", "nil");
  ASSERT_TRUE(WaitEvent({-31, "loss_heart_beat"}));
  EXPECT_EQ(manager->ProjectionState(), 3);
  // Codes 31 and -30 give events in state 0. Comparing the count before and after shows that both
  // are dropped in state 3.
  const size_t before = events.Count();
  manager->OnP2pMessage(0, 31, "nil", "nil", "nil");
  manager->OnP2pMessage(0, -30, "nil", "nil", "nil");
  EXPECT_EQ(events.Count(), before);

  const json info = {{"conferenceInfo",
                      {{"roomid", "r-1"},
                       {"mcuAppointmentId", 12345},
                       {"passWord", "pw-secret-9"},
                       {"token", "mt-secret-9"},
                       {"appointmentId", 777},
                       {"rtcZone", "z1"},
                       {"rtcserverWsUrl", "wss://127.0.0.1:1/media"},
                       {"iceServers", json::array()}}}};
  manager->OnP2pMessage(0, 24, "nil", info.dump(), "nil");
  // 110 comes at once, before meeting mode has started.
  EXPECT_EQ(events.Snapshot().back(), (Event{110, "ON_NATIVE_NORMAL_ROOM_MCU"}));
  // The event came from the call itself, but the change to meeting mode is made on the worker, so
  // state and projector are checked after it has finished.
  DrainWorker();
  EXPECT_EQ(manager->ProjectionState(), 2);
  // The cast succeeds only if the peer-to-peer projector has been replaced by one for meetings.
  EXPECT_NE(dynamic_cast<qmp::ProjectorMeeting*>(manager->CurrentProjectorForTest()), nullptr);
  // The box's text holds the meeting's credentials: never logged or recorded.
  EXPECT_FALSE(log.Has("pw-secret-9"));
  EXPECT_FALSE(log.Has("mt-secret-9"));
  // Whole records are searched as text, so a credential is found in whatever field it may have
  // ended up.
  for (const json& r : records.all.Snapshot()) {
    EXPECT_EQ(r.dump().find("pw-secret-9"), std::string::npos);
    EXPECT_EQ(r.dump().find("mt-secret-9"), std::string::npos);
  }
  EXPECT_EQ(manager->StopProjector(), 0);
}

TEST_F(ManagerTest, EachMeetingReportGivesTheEventAndRecordOfItsRow) {
  ASSERT_EQ(qmp::kMeetingReportRowCount, 9u);
  // Report codes are translated, not passed on: report 31 reaches the application as -30 with the
  // text stop_projection, and report -1 as -41.
  EXPECT_EQ(qmp::FindMeetingReportRow(31)->eventCode, -30);
  EXPECT_STREQ(qmp::FindMeetingReportRow(31)->eventText, "stop_projection");
  EXPECT_EQ(qmp::FindMeetingReportRow(-1)->eventCode, -41);
  Make();
  // One manager serves all rows without a start, so the recorders are cleared each time to keep
  // the rows apart.
  for (const qmp::MeetingReportRow& row : qmp::kMeetingReportRows) {
    SCOPED_TRACE("code " + std::to_string(row.code));
    events.Clear();
    records.all.Clear();
    manager->OnMeetingEvent("report text", row.code);
    // A row without a text of its own passes the report's text on to the application.
    const std::string text = row.eventText != nullptr ? row.eventText : "report text";
    EXPECT_EQ(events.Snapshot(), (std::vector<Event>{{row.eventCode, text}}));
    if (row.level == 0) {
      EXPECT_EQ(records.all.Count(), 0u);
      continue;
    }
    std::vector<std::pair<std::string, std::string>> fields = {
        {"projectMode", "native_meeting"},
        {"level", engine_test::LevelWord(row.level)},
        {"topic", engine_test::TopicWord(row.topic)}};
    for (const qmp::RecordField& f : row.fields) {
      if (f.key != nullptr) fields.emplace_back(f.key, f.value);
    }
    if (row.withContent) fields.emplace_back("content", "report text");
    EXPECT_EQ(records.Count(fields), 1u);
    // A negative value means that the row says nothing about Seized(); 0 and 1 are the expected
    // answers false and true.
    if (row.seized >= 0) {
      EXPECT_EQ(manager->Seized(), row.seized == 1);
    }
  }
  events.Clear();
  // A code without a row gives no event, whatever its text.
  manager->OnMeetingEvent("x", 12345);
  EXPECT_EQ(events.Count(), 0u);
}

TEST_F(ManagerTest, PeerToPeerStatisticsBecomeOneRecordAndOddOnesAreDropped) {
  // A start gives the log service its identity.
  ASSERT_TRUE(Start());
  const json message = {{"value", "mediaStatus"},
                        {"module", "p2p"},
                        {"projectId", "proj-7a1c"},
                        {"screencode", "QX4K"},
                        {"content", {{"fps", 25}, {"kbps", 900}}}};
  manager->OnP2pMediaStats(0, message.dump());
  // These cover text that is not JSON, JSON that is no object, a value with another text and a
  // value that is a number. The empty text is not JSON either.
  for (const char* odd : {"not json", "[1]", "{\"value\":\"other\"}", "{\"value\":7}", "null", ""}) {
    manager->OnP2pMediaStats(0, odd);
  }
  const auto got = records.Matching({{"value", "mediaStatus"}});
  ASSERT_EQ(got.size(), 1u);
  // The message's content is placed under sendVideo and stored as text, not as a nested object.
  // The exact comparison works because nlohmann::json writes the keys in sorted order.
  EXPECT_EQ(got[0]["mediaStatus"], R"({"sendVideo":{"fps":25,"kbps":900}})");
  EXPECT_EQ(got[0]["projectMode"], "native_p2p");
  EXPECT_EQ(got[0]["level"], "info");
  EXPECT_EQ(got[0]["topic"], "event");
  EXPECT_EQ(got[0]["module"], "projector");  // the service's identity wins
  EXPECT_TRUE(log.Has("P2P MediaStats: {\"fps\":25,\"kbps\":900}"));
}

TEST_F(ManagerTest, StopWithoutAProjectorOnlyRecordsAndStopWithOneStopsTheCaptureOnce) {
  Make();
  EXPECT_EQ(manager->StopProjector(), 0);
  auto all = records.all.Snapshot();
  // Exactly one record, so the stop is tracked even when there is nothing to stop.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(Records::Has(all[0], {{"chainPoint", "stopProjectorExec"},
                                    {"value", "trackChainForProjector"}}));
  // ProjectorP2p writes this line when it stops a capture, so its absence shows that no projector
  // was reached. The same check turns positive at the end of the test.
  EXPECT_FALSE(log.Has("StopProjector"));

  ASSERT_TRUE(Start());
  events.Clear();
  EXPECT_EQ(manager->StopProjector(), 0);
  // The capture's stop comes back synchronously as a box stop in state 0.
  EXPECT_EQ(events.Snapshot(), (std::vector<Event>{{31, "stop_projection"}}));
  // A repeated stop succeeds as well, but the capture is not stopped again and no second event is
  // sent.
  EXPECT_EQ(manager->StopProjector(), 0);
  EXPECT_EQ(fake::LastCapture()->Stops(), 1);
  EXPECT_EQ(events.Count(), 1u);
  EXPECT_TRUE(log.Has("StopProjector"));
}

TEST_F(ManagerTest, CallbacksFromInsideStartAndStopNeitherDeadlockNorGetLost) {
  // The box fails while the start task still runs, and the application's
  // event handler feeds the capture's messages back in while a stop runs.
  fake::SetP2pScript({{0, 10, ""}, {0, -31, ""}});
  manager = std::make_unique<qmp::ProjectorManager>(
      qmp::ProjectorUrlTable{}, nullptr, [this](int code, const std::string& text) {
        events.Add({code, text});
        if (code == 31) manager->OnP2pMessage(0, -20, "nil", "nil", "nil");
      });
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitEvent({-31, "loss_heart_beat"}));
  // The success message that came just before the failure must still have its record.
  EXPECT_EQ(records.Count({{"chainPoint", "p2p_recvSuccess"}}), 1u);

  // Without this the next start would play the same failure again, and the stop below would not
  // find a projection in state 0.
  fake::SetP2pScript({});
  manager.reset();
  manager = std::make_unique<qmp::ProjectorManager>(
      qmp::ProjectorUrlTable{}, nullptr, [this](int code, const std::string& text) {
        events.Add({code, text});
        // This runs while StopProjector is still on the stack, so a lock that the manager held
        // across the event would block here for good.
        if (code == 31) manager->OnP2pMessage(0, -20, "nil", "nil", "nil");
      });
  events.Clear();
  ASSERT_TRUE(Start());
  EXPECT_EQ(manager->StopProjector(), 0);
  EXPECT_EQ(CountEvent({31, "stop_projection"}), 1u);
  // The nested -20 was handled inside the stop, so state 3 is already set when StopProjector
  // returns. The loss event may come later from the worker and is therefore waited for.
  EXPECT_EQ(manager->ProjectionState(), 3);
  ASSERT_TRUE(WaitEvent({-31, "loss_heart_beat"}));
}

TEST_F(ManagerTest, TheApplicationMayCallTheManagerFromInsideAnEvent) {
  // The stop's report comes from inside the stop, on the same thread: the
  // handler asks and stops again on the spot.
  std::vector<bool> hadProjector;
  manager = std::make_unique<qmp::ProjectorManager>(
      qmp::ProjectorUrlTable{}, nullptr, [&](int code, const std::string& text) {
        events.Add({code, text});
        if (code != 31) return;
        // The manager still holds its projector while the stop's event is being delivered, so the
        // recorded answer is true.
        hadProjector.push_back(manager->HasProjector());
        // The nested stop finds the projector already marked as stopped: it returns 0 without
        // another event, which also keeps this handler from calling itself endlessly.
        EXPECT_EQ(manager->StopProjector(), 0);
      });
  ASSERT_TRUE(Start());
  EXPECT_EQ(manager->StopProjector(), 0);
  EXPECT_EQ(events.Snapshot(), (std::vector<Event>{{31, "stop_projection"}}));
  EXPECT_EQ(hadProjector, std::vector<bool>{true});
  EXPECT_EQ(fake::LastCapture()->Stops(), 1);
  // Both the outer and the nested call are recorded, although the capture was stopped once.
  EXPECT_EQ(records.Count({{"chainPoint", "stopProjectorExec"}}), 2u);
}

TEST_F(ManagerTest, UnknownCodesAndHugeTextsChangeNothing) {
  Make();
  ASSERT_TRUE(Start());
  records.all.Clear();
  // 4 << 20 is 4,194,304 characters, all of them opening braces, so the text is both very long and
  // not valid JSON.
  const std::string huge(4 << 20, '{');
  manager->OnP2pMessage(0, 99, "nil", huge, "nil");
  // Code 24 with unreadable information ends as a failure: the loss event comes, and the meeting
  // event 110 does not.
  manager->OnP2pMessage(0, 24, "nil", huge, "nil");
  ASSERT_TRUE(WaitEvent({-31, "loss_heart_beat"}));
  EXPECT_EQ(CountEvent({110, "ON_NATIVE_NORMAL_ROOM_MCU"}), 0u);
  // The record's content is cut before it is masked.
  for (const json& r : records.all.Snapshot()) {
    // The limit is 65,536 bytes, a small part of the 4 MiB text, so a record that carried the
    // whole text would fail.
    EXPECT_LT(r.dump().size(), 64u * 1024u);
  }
  EXPECT_EQ(manager->StopProjector(), 0);
}

TEST_F(ManagerTest, TheLogCallbackGetsCodeZero) {
  Make();
  // Arrives in logCalls through the second callback that Make() passes, apart from the
  // application's events.
  manager->OnLogMessage("hello");
  EXPECT_EQ(logCalls.Snapshot(), (std::vector<Event>{{0, "hello"}}));
}

TEST_F(ManagerTest, TheFacadeIsOneProcessWideProjector) {
  qmp::QMProjector* first = qmp::CreateProjector({}, nullptr, EventSink());
  // The arguments of a second call have no effect while a projector exists: the stop event below
  // still reaches the sink given first.
  qmp::QMProjector* second = qmp::CreateProjector({{2, "x"}}, nullptr, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(first->StartProjector(engine_test::UsualRequest().dump()));
  EXPECT_EQ(first->StopProjector(), 0);
  EXPECT_EQ(CountEvent({31, "stop_projection"}), 1u);
  qmp::DestroyProjector();
  // Destroying twice must do no harm, and a new projector can be created afterwards.
  qmp::DestroyProjector();
  qmp::QMProjector* third = qmp::CreateProjector({}, nullptr, nullptr);
  EXPECT_NE(third, nullptr);
  qmp::DestroyProjector();
}

// Gives the names that do not start with a dot, in the order readdir returns them, which is not
// sorted. A folder that cannot be opened gives an empty list.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    }
    closedir(d);
  }
  return out;
}

TEST_F(ManagerTest, TheEngineLogGoesToTheProgramsLogFolderAndOutlivesEveryManager) {
  // Set up by an earlier test's manager, in its own folder: this test's
  // first manager sets it up here.
  qmp::EngineLog().Shutdown();
  const std::string folder = qmp::EngineLogFolder();
  // rfind with position 0 tests for a prefix: the log folder must lie inside the temporary home,
  // or the test would write to the real one.
  ASSERT_EQ(folder.rfind(home.path(), 0), 0u) << folder;
  for (int round = 0; round < 2; ++round) {
    Make();
    EXPECT_TRUE(google::IsGoogleLoggingInitialized());
    LOG(INFO) << "engine log round " << round;
    manager.reset();
    // The media layer's threads log on after a projection.
    EXPECT_TRUE(google::IsGoogleLoggingInitialized());
  }
  // Joined at once, so the line has been logged before the flush below.
  std::thread([] { LOG(INFO) << "a line after the last manager"; }).join();
  // glog may hold lines back in memory, so they are flushed before the files are read.
  google::FlushLogFiles(google::GLOG_INFO);
  const auto files = Files(folder);
  ASSERT_FALSE(files.empty());
  std::string all;
  // glog adds its link to the newest file.
  for (const std::string& f : files) {
    EXPECT_TRUE(f.rfind("qenprojector-", 0) == 0 || f == "qenprojector.INFO") << f;
    // The link leads to a file that is already in the list, so only the files themselves are read.
    if (f.rfind("qenprojector-", 0) == 0) all += nimbotest::ReadFile(folder + "/" + f);
  }
  for (const char* line : {"engine log round 0", "engine log round 1", "a line after the last manager"})
    EXPECT_NE(all.find(line), std::string::npos) << line;
  // glog must be down before the cases below: a LogSetup that finds it running does not take it
  // over, as the guest case shows.
  qmp::EngineLog().Shutdown();
  EXPECT_FALSE(google::IsGoogleLoggingInitialized());

  qmp::LogSetup never;
  // Shutting down a setup that was never set up changes nothing.
  never.Shutdown();
  EXPECT_FALSE(google::IsGoogleLoggingInitialized());
  qmp::LogSetup twice;
  twice.SetLogPath(home.Path("other"));
  EXPECT_TRUE(twice.IsSetUp());
  twice.Shutdown();
  twice.Shutdown();
  EXPECT_FALSE(twice.IsSetUp());
  // A glog someone else started stays theirs.
  qmp::LogSetup owner, guest;
  owner.SetLogPath("");
  guest.SetLogPath(home.Path("guest"));
  // The guest found glog already running, so it does not count as set up, and its Shutdown leaves
  // the owner's log alone.
  EXPECT_FALSE(guest.IsSetUp());
  guest.Shutdown();
  EXPECT_TRUE(google::IsGoogleLoggingInitialized());
}

}  // namespace
