// A fresh fake library under the process-wide media provider: the provider
// is initialised on it and left with no peer connection, stream or track.
#ifndef RTCMEDIA_TESTS_PROVIDER_FIXTURE_H
#define RTCMEDIA_TESTS_PROVIDER_FIXTURE_H

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <memory>

#include "rtcfake/fake_rtc.h"
#include "rtcmedia/media_provider.h"
#include "rtctest/recording_callback.h"

class ProviderFixture : public ::testing::Test {
 protected:
  static QMRTCMediaSdk::QMRTCMediaprovider* Provider() {
    return QMRTCMediaSdk::QMRTCMediaprovider::GetInstance();
  }

  void SetUp() override { Start(corvid::fake::Options()); }
  void TearDown() override { Clear(); }

  void Start(const corvid::fake::Options& options) {
    Clear();
    corvid::fake::Reset(options);
    Provider()->Init();
  }

  // The provider's peer connection, reporting to cb_.
  QMRTCMediaSdk::QMRTCMediaprovider::PeerConnection Connect(
      const nlohmann::json& servers = nlohmann::json::array()) {
    auto pc = Provider()->CreatePeerConnection(servers, &cb_);
    peer_ = corvid::fake::LastPeer();
    return pc;
  }

  static void Clear() {
    auto* p = Provider();
    p->ReleaseAll();
    p->TakePeerConnection();
    // What a test left without a connection goes with a throw-away one.
    if (p->GetLocalStream() || p->GetAudioTrack() || p->GetVideoTrack() || p->GetScreenTrack()) {
      p->Init();
      p->CreatePeerConnection(nlohmann::json(), nullptr);
      p->ReleaseAll();
      p->TakePeerConnection();
    }
    p->SetVideoTrack(nullptr);
    p->SetScreenCaptureFlags(0, false);
  }

  rtctest::RecordingCallback cb_;
  std::shared_ptr<corvid::fake::Peer> peer_;
};

#endif  // RTCMEDIA_TESTS_PROVIDER_FIXTURE_H
