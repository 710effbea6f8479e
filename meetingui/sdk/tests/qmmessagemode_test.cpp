// The host message outlet: every message as composed, with the tracking
// value of the settings, the module flag's path, the work-status line in the
// log, and the sink that stands in for a host channel.
#include "qmsdk/qmmessagemode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/queue.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/recorder.h"

namespace message_mode_test {

using nlohmann::json;

class MessageMode : public ::testing::Test {
 protected:
  void SetUp() override {
    QMMessageMode::setMessageSink([this](const std::string& text) {
      texts_.Add(text);
      onQueue_.Add(mode().workQueue().isCurrent());
    });
    // Whatever made the outlet first, its start-up work is done.
    mode().workQueue().sync([] {});
    texts_.Clear();
    onQueue_.Clear();
  }
  void TearDown() override {
    QMMessageMode::setMessageSink(nullptr);
    QMMessageMode::setSettings({});
    mode().setLogModuleFlag(false);
  }
  static QMMessageMode& mode() { return QMMessageMode::sharedInstance(); }
  json last() { return json::parse(texts_.Snapshot().back()); }

  foundationtest::TestRunLoop loop_;
  foundationtest::LogCapture log_;
  nimbotest::Recorder<std::string> texts_;
  nimbotest::Recorder<bool> onQueue_;
};

TEST_F(MessageMode, ComposesEachMessageAsTabledWithTheStoredTrack) {
  QMMessageMode::setSettings({[] { return std::optional<std::string>("T-42"); }, {}});
  const struct {
    const char* name;
    std::function<void()> send;
    const char* path;
    json body;  // null: no body
    bool multi;
  } kRows[] = {
      {"start", [] { mode().notifyNativeStart(); }, "/qenmeeting/started", nullptr, false},
      {"work",
       [] { mode().notifyWorkStatus(31); },
       "/projector/NotifyWorkStatus",
       {{"status", 31}},
       true},
      {"error",
       [] {
         mode().notifyErrorStatus(-41, {{"errorMsgEn", "x"}, {"errorMsgZh", "y"}});
       },
       "/projector/NotifyWorkStatus",
       {{"status", -41}, {"param", json({{"errorMsgEn", "x"}, {"errorMsgZh", "y"}}).dump(2)}},
       true},
      {"unwritable error",
       [] {
         mode().notifyErrorStatus(100, {{"bad", "\xff"}});
       },
       "/projector/NotifyWorkStatus",
       {{"status", 100}, {"param", ""}},
       true},
      {"lgx projector",
       [] {
         mode().commitLgx({{"value", "v"}});
       },
       "/projector/UploadLogToLGX",
       {{"log", json({{"value", "v"}}).dump(2)}},
       false},
      {"lgx meeting",
       [] {
         mode().setLogModuleFlag(true);
         mode().commitLgx({{"value", "v"}});
       },
       "/qenmeeting/UploadLogToLGX",
       {{"log", json({{"value", "v"}}).dump(2)}},
       false},
      {"rate page", [] { mode().enterMeetingRatePage(); }, "/qenmeeting/evaluating", nullptr,
       false},
      {"re-enter",
       [] { mode().reEnterMeeting("C-1"); },
       "/qenmeeting/ReEnterMeeting",
       {{"bizType", "conference"}, {"uuid", "C-1"}},
       false},
  };
  size_t n = 0;
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    row.send();
    ASSERT_EQ(++n, texts_.Count());
    json expected = {{"path", row.path}, {"track", "T-42"}, {"withResponse", false}};
    if (row.multi) expected["isMulti"] = true;
    if (!row.body.is_null()) expected["body"] = row.body;
    EXPECT_EQ(expected, last());
    // Indented, as the host reads it.
    EXPECT_EQ(expected.dump(2), texts_.Snapshot().back());
  }
  // The two work-status messages, and only they, are written to the log.
  EXPECT_EQ(3u, log_.count("projector send notifyWorkStatus: "));
  EXPECT_EQ(1u,
            log_.count("projector send notifyWorkStatus: {\n  \"body\": {\n    \"status\": 31"));
  for (bool q : onQueue_.Snapshot()) EXPECT_FALSE(q);
}

TEST_F(MessageMode, ActionsAreComposedOnTheQueueAndAMissingTrackIsEmpty) {
  loop_.clock().SetWallNs(1700000000250000000);
  mode().actionLog("btn-mute");
  mode().actionLog(std::nullopt);
  mode().workQueue().sync([] {});
  ASSERT_EQ(2u, texts_.Count());
  const json first = json::parse(texts_.Snapshot()[0]);
  EXPECT_EQ("/qenmeeting/action", first["path"]);
  EXPECT_EQ("", first["track"]);
  EXPECT_EQ("btn-mute", first["body"]["btn"]);
  EXPECT_DOUBLE_EQ(1700000000.25, first["body"]["ts"].get<double>());
  EXPECT_EQ("", last()["body"]["btn"]);
  EXPECT_EQ((std::vector<bool>{true, true}), onQueue_.Snapshot());

  // Without a sink the messages are dropped; the work status is still logged.
  QMMessageMode::setMessageSink(nullptr);
  mode().notifyWorkStatus(0);
  EXPECT_EQ(2u, texts_.Count());
  EXPECT_EQ(1u, log_.count("projector send notifyWorkStatus: "));
  mode().getProjectorStatus();
  initCallBack("host-pipe-7");
  initCallBack(nullptr);
  EXPECT_EQ(1u, log_.count("info: qenmeeting messagemode pipeName host-pipe-7"));
  EXPECT_EQ(1u, log_.count("qenmeeting messagemode pipeName (null)"));
}

}  // namespace message_mode_test
