// Without an engine installed the framework's classes refuse what needs
// one and keep what does not, and nothing crashes.
#include "qmrtc/qmrtcmediaengine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qmrtc/qmrtcmediadevicemanager.h"
#include "qmrtc/qmrtcmediasettingstore.h"

namespace {

using namespace qmrtc;
using nlohmann::json;

// Puts the framework's media classes to work with no engine installed and checks what each still
// answers. The fixture takes out the current engine before the test and puts it back afterwards,
// so later tests in the same program find the one they had. The small delegate collects the state
// numbers a stream reports, which is how the test sees that making it failed.
class States : public QMRTCMediaStreamDelegate {
 public:
  void rtcStream(QMRTCMediaStream&, int state, const json&) override { states.push_back(state); }
  std::vector<int> states;
};

class NoEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the nullptr goes in; in the other order TearDown would put back nullptr.
    before_ = QMRTCMediaEngine::current();
    QMRTCMediaEngine::install(nullptr);
  }
  void TearDown() override { QMRTCMediaEngine::install(before_); }

  std::shared_ptr<QMRTCMediaEngine> before_;
};

TEST_F(NoEngine, ConnectionsAndWebsocketsAreRefusedAndStreamsHaveNoMedia) {
  EXPECT_EQ(QMRTCMediaConnection::initWithConnectionParam(
                {{"bizInfo", {{"traceId", "t-1"}, {"mediaSid", "m-1"}}}}, 0, 0, true, false, {}),
            nullptr);

  std::shared_ptr<QMRTCWebSocket> ws = QMRTCWebSocket::initWithURL("wss://127.0.0.1:1/ws");
  EXPECT_FALSE(ws->open());
  EXPECT_EQ(ws->readyState(), QMRTCWebSocket::ReadyState::kClosed);
  EXPECT_FALSE(ws->send("hello"));
  EXPECT_FALSE(ws->ping());
  ws->close(1000, "");

  auto states = std::make_shared<States>();
  std::shared_ptr<QMRTCMediaStream> stream = QMRTCMediaStream::initWithMediaDictionary(
      {{"audio", true}, {"video", true}, {"id", "cam-1"}, {"display", "Me"}}, states);
  EXPECT_EQ(stream->core(), nullptr);
  stream->initStream();
  // With no core to start, initStream still reports: the delegate hears exactly one state, 1.
  EXPECT_EQ(states->states, std::vector<int>{1});
  // What the dictionary says stays; what needs media answers as without it.
  EXPECT_EQ(stream->getID(), "cam-1");
  EXPECT_EQ(stream->display(), "Me");
  EXPECT_FALSE(stream->hasRTCMedia());
  EXPECT_TRUE(stream->audioTrackId().empty());
  EXPECT_FALSE(stream->muteAudio(true));
  // The beauty flag is a kept setting, so it is accepted without media, where muteAudio just above
  // answers false.
  EXPECT_TRUE(stream->setBeautyFlag(true));
  EXPECT_TRUE(stream->beautyFlag());
  stream->playWithView(nullptr);
  stream->close();

  QMRTCMediaSettingStore::sharedInstance().applyToNextConnection();
  EXPECT_FALSE(QMRTCMediaDeviceManager::sharedInstance().startPlayingFile("/dev/null"));
}

}  // namespace
