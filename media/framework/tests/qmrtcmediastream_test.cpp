// The framework's stream over the fake library: the media dictionary read
// by type, the states its making reports, and the settings it keeps.
#include "qmrtc/qmrtcmediastream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "connection_engine.h"
#include "provider_fixture.h"
#include "rtcfake/fake_rtc.h"
#include "stream_state_log.h"

namespace {

using nlohmann::json;
using namespace qmrtc;

// Drives the framework's stream over a fake media library and checks three things: how the media
// dictionary decides the kind of stream, which states initStream reports, and how mute, beauty and
// background settings are kept and passed on. Effects asked for before a camera exists are held
// and sent once initStream has made one, then sent again when the camera is switched. The tests
// see this through the state log and the fake's record of SetVideoEffects calls.
const std::string kPicture = std::string(QMRTC_TEST_DATA) + "/pictures/background.png";

class MediaStream : public ProviderFixture {
 protected:
  void SetUp() override {
    ProviderFixture::SetUp();
    Connect();
  }
  std::shared_ptr<StreamStateLog> log_ = std::make_shared<StreamStateLog>();
};

TEST_F(MediaStream, ReadsTheDictionaryByTypeAndReportsItsMaking) {
  // Values count only with the right type: "yes" and 1 are not booleans, so that row gives a fake
  // stream just as an empty object or an array does. Screen together with video is the one row
  // whose making reports 1 instead of 0.
  const struct {
    json media;
    bool fake;
    bool screen;
    std::vector<int> states;
  } kRows[] = {
      {{{"audio", true}, {"video", true}}, false, false, {0}},
      {json::object(), true, false, {0}},
      {{{"audio", "yes"}, {"video", 1}}, true, false, {0}},
      {{{"screen", true}}, false, true, {0}},
      {{{"screen", true}, {"video", true}}, false, true, {1}},
      {json::array({1, 2}), true, false, {0}},
  };
  for (const auto& row : kRows) {
    log_->states.clear();
    std::shared_ptr<QMRTCMediaStream> stream = QMRTCMediaStream::initWithMediaDictionary(row.media, log_);
    EXPECT_TRUE(stream->isLocal());
    EXPECT_EQ(stream->isFakeStream(), row.fake) << row.media;
    EXPECT_EQ(stream->hasScreen(), row.screen) << row.media;
    stream->initStream();
    stream->initStream();  // once
    EXPECT_EQ(log_->states, row.states) << row.media;
    stream->close();
    // close() lets go of the inner core, so none is found afterwards.
    EXPECT_EQ(ConnectionStreamCore::innerOf(*stream), nullptr);
    Clear();
    Connect();
  }
}

TEST_F(MediaStream, KeepsItsIdAndTheEffectsAskedFor) {
  std::shared_ptr<QMRTCMediaStream> stream = QMRTCMediaStream::initWithMediaDictionary(
      {{"audio", true}, {"id", "cam-7"}, {"display", "Me"}, {"QMRTCMedia-Video-Beauty", true}},
      log_);
  EXPECT_EQ(stream->getID(), "cam-7");
  EXPECT_EQ(stream->display(), "Me");
  EXPECT_TRUE(stream->beautyFlag());
  stream->initStream();
  EXPECT_EQ(stream->getID(), "cam-7");
  EXPECT_FALSE(stream->audioTrackId().empty());
  // The unknown mode 3 is refused, while the picture mode below is accepted and its path kept as
  // given.
  EXPECT_FALSE(stream->setBackgroundBlur(true, 3, std::nullopt));
  EXPECT_TRUE(stream->setBackgroundBlur(true, kRTCVideoBlurModePicture, std::string("/b/1.jpg")));
  EXPECT_EQ(stream->backgroundBlur().mode, kRTCVideoBlurModePicture);
  EXPECT_EQ(*stream->backgroundBlur().path, "/b/1.jpg");
  stream->setBeautyFlag(false);
  EXPECT_FALSE(stream->beautyFlag());
  // The false is no sign of failure: the next line finds the track muted.
  EXPECT_FALSE(stream->muteAudio(true));
  EXPECT_TRUE(peer_->Muted(Provider()->GetAudioTrack()));
  // Despite its name this changes the stream: passing true unmutes the audio track.
  stream->isEnable(true);
  EXPECT_FALSE(peer_->Muted(Provider()->GetAudioTrack()));
}

TEST_F(MediaStream, HandsTheBackgroundAndBeautifierToTheLibraryAndKeepsThemOverACameraSwitch) {
  std::shared_ptr<QMRTCMediaStream> stream =
      QMRTCMediaStream::initWithMediaDictionary({{"audio", true}, {"video", true}}, log_);
  // Asked before the camera exists: kept, and given once it does.
  ASSERT_TRUE(stream->setBackgroundBlur(true, kRTCVideoBlurModeBlur, std::nullopt));
  EXPECT_EQ(corvid::fake::CallCount("SetVideoEffects"), 0u);
  stream->initStream();
  // Gives the arguments of the latest call: camera, background mode, picture path, beauty. With no
  // call yet it gives an empty list, on which at(0) throws.
  auto last = [] {
    std::vector<corvid::fake::Call> calls = corvid::fake::Calls("SetVideoEffects");
    return calls.empty() ? std::vector<std::string>() : calls.back().args;
  };
  ASSERT_EQ(corvid::fake::CallCount("SetVideoEffects"), 1u);
  const std::string camera = last().at(0);
  EXPECT_NE(camera, "null");
  // The mode sent depends on enabled first: a disabled background goes out as "0" with an empty
  // path, even when a mode or path was given, as in the last row. Beauty is sent independently of
  // it.
  const struct {
    bool enabled;
    int mode;
    std::optional<std::string> path;
    bool beauty;
    std::vector<std::string> args;
  } kRows[] = {
      {false, kRTCVideoBlurModePicture, std::nullopt, false, {camera, "0", "", "0"}},
      {true, kRTCVideoBlurModeBlur, std::nullopt, false, {camera, "1", "", "0"}},
      {true, kRTCVideoBlurModePicture, kPicture, false, {camera, "2", kPicture, "0"}},
      {true, kRTCVideoBlurModePicture, std::nullopt, true, {camera, "2", "", "1"}},
      {false, kRTCVideoBlurModeNone, std::string("/bg/x.jpg"), true, {camera, "0", "", "1"}},
  };
  for (const auto& row : kRows) {
    // Beauty is set first, so the call made by setBackgroundBlur is the last one and carries both
    // of the row's values.
    stream->setBeautyFlag(row.beauty);
    ASSERT_TRUE(stream->setBackgroundBlur(row.enabled, row.mode, row.path));
    EXPECT_EQ(last(), row.args) << row.mode << " " << row.enabled;
  }
  // A picture the library refuses leaves what the stream had, and says so.
  log_->states.clear();
  // This path is a directory, so it cannot be read as a picture.
  EXPECT_FALSE(stream->setBackgroundBlur(true, kRTCVideoBlurModePicture,
                                         std::string(QMRTC_TEST_DATA) + "/stun_reply"));
  // Still the values of the last row above, the latest that were accepted.
  EXPECT_EQ(stream->backgroundBlur().mode, kRTCVideoBlurModeNone);
  EXPECT_FALSE(stream->backgroundBlur().enabled);
  ASSERT_EQ(log_->states, std::vector<int>{kQMRTCStreamEffectsRefused});
  EXPECT_EQ(log_->infos.back()["message"], kQMRTCEffectsBadPicture);
  // A new camera gets what the stream was told last.
  ASSERT_TRUE(stream->setBackgroundBlur(true, kRTCVideoBlurModeBlur, std::nullopt));
  const size_t before = corvid::fake::CallCount("SetVideoEffects");
  ConnectionStreamCore::innerOf(*stream)->SwitchCamera("camera-2");
  ASSERT_EQ(corvid::fake::CallCount("SetVideoEffects"), before + 1);
  const std::vector<std::string> switched = last();
  ASSERT_EQ(switched.size(), 4u);
  EXPECT_NE(switched[0], camera);
  // Everything after the camera must match what was last asked for: blur as "1", no path, and
  // beauty still on from the last row.
  EXPECT_EQ(std::vector<std::string>(switched.begin() + 1, switched.end()),
            (std::vector<std::string>{"1", "", "1"}));
  stream->close();
}

}  // namespace
