#include "qmrtc/qmrtcconnectionengine.h"

#include <cmath>
#include <exception>
#include <mutex>
#include <utility>

#include "connection_engine.h"
#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtcmediadevicemanager.h"
#include "rtcmedia/media_device_list.h"
#include "rtcmedia/media_provider.h"

namespace qmrtc {

namespace sdk = QMRTCMediaSdk;

namespace {

// The framework's device types as the device list's kinds (its microphone
// and speaker numbers are the other way round).
struct KindRow {
  int32_t type;
  int32_t kind;
};
constexpr KindRow kKinds[] = {
    {kQMRTCMediaDeviceCamera, sdk::kMediaDeviceCamera},
    {kQMRTCMediaDeviceAudioOutput, sdk::kMediaDeviceSpeaker},
    {kQMRTCMediaDeviceAudioInput, sdk::kMediaDeviceMicrophone},
};

enum class Reach {
  kHowlingTrial,   // the field trial of howling suppression
  kBweTrial,       // the allocator's trial that leaves the share's bitrate alone
  kConfigVar,      // the library's configuration variable, as a whole number
  kConfigVarMilli, // the same, in thousandths
};

// One row per setting: its name (the setter's without "setDefaultsFor"),
// how it reaches the library, and the configuration variable it takes.
struct SettingRow {
  const char* name;
  Reach reach;
  int variable;
};
constexpr SettingRow kSettings[] = {
    {"VideoMacUseH264HwDecoder", Reach::kConfigVar, 101},
    {"HowlingSuppression", Reach::kHowlingTrial, 0},
    {"ScreenShareBwe", Reach::kBweTrial, 0},
    {"ScreenShareBottomKbps", Reach::kConfigVar, 102},
    {"AudioAec3", Reach::kConfigVar, 103},
    {"OpusPacketLostUp", Reach::kConfigVarMilli, 104},
    {"LoadingBackgroundBlur", Reach::kConfigVar, 105},
    {"NetEqMaxPackets", Reach::kConfigVar, 106},
    {"EnableCloseVideo", Reach::kConfigVar, 107},
    {"HowingDetectionCount", Reach::kConfigVar, 108},
    {"HowingMsgCount", Reach::kConfigVar, 109},
    {"HowingSuppressionCount", Reach::kConfigVar, 110},
    {"MacMicVolume", Reach::kConfigVar, 111},
};

int clampedInt(double v) {
  if (!std::isfinite(v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::lround(v));
}

class ConnectionEngine final : public QMRTCMediaEngine {
 public:
  std::unique_ptr<QMRTCMediaConnectionCore> makeConnection(QMRTCMediaConnection&,
                                                           const nlohmann::json& param, int mode,
                                                           bool, bool useSimulcast,
                                                           ConnectionTell tell) override {
    sdk::QMRTCMediaprovider::GetInstance()->Init();
    try {
      return std::make_unique<ConnectionCore>(param, mode, useSimulcast, std::move(tell));
    } catch (const std::exception& e) {
      QMLogging(kQMLoggingLevelError, "media connection refused its parameters: %s", e.what());
      return nullptr;
    }
  }

  std::unique_ptr<QMRTCMediaStreamCore> makeLocalStream(QMRTCMediaStream& owner,
                                                        const nlohmann::json& media,
                                                        StreamTell tell) override {
    return std::make_unique<ConnectionStreamCore>(owner, media, std::move(tell));
  }

  std::unique_ptr<QMRTCWebSocketCore> makeWebSocket(const std::string& url,
                                                    QMRTCWebSocketReports reports) override {
    return std::make_unique<ConnectionWebSocketCore>(url, std::move(reports));
  }

  std::vector<QMRTCEngineDevice> devices(int32_t type) override {
    sdk::MediaDeviceList* list = sdk::MediaDeviceList::GetInstance();
    std::vector<sdk::MediaDevice> listed;
    for (const KindRow& row : kKinds) {
      if (row.type != type) continue;
      switch (row.kind) {
        case sdk::kMediaDeviceCamera:
          listed = list->Cameras();
          break;
        case sdk::kMediaDeviceSpeaker:
          listed = list->Speakers();
          break;
        default:
          listed = list->Microphones();
          break;
      }
    }
    std::vector<QMRTCEngineDevice> out;
    out.reserve(listed.size());
    for (const sdk::MediaDevice& d : listed) out.push_back({d.id, d.name, d.monitor});
    return out;
  }

  void refreshDevices() override {
    // The list asks the library through the provider's factory, which may
    // not exist yet this early in a meeting; then the list stays empty.
    sdk::QMRTCMediaprovider::GetInstance()->Init();
    sdk::MediaDeviceList::GetInstance()->Refresh();
  }

  void followDevices(std::function<void()> changed) override {
    sdk::MediaDeviceList::GetInstance()->SetCallback(
        [changed = std::move(changed)](int, const sdk::MediaDevice*) {
          if (changed) changed();
        });
  }

  bool startPlayingFile(const std::string& path) override {
    return sdk::QMRTCMediaprovider::GetInstance()->StartPlayout(path);
  }

  void stopPlayingFile() override { sdk::QMRTCMediaprovider::GetInstance()->StopPlayout(); }

  void applySettings(const std::map<std::string, double>& values) override {
    sdk::QMRTCMediaprovider* provider = sdk::QMRTCMediaprovider::GetInstance();
    for (const SettingRow& row : kSettings) {
      auto it = values.find(row.name);
      if (it == values.end()) continue;
      const double v = it->second;
      switch (row.reach) {
        case Reach::kHowlingTrial:
          sdk::RTCOptions::GetInstance().SetHowlingSuppression(v != 0);
          break;
        case Reach::kBweTrial:
          sdk::RTCOptions::GetInstance().SetAllocatorIgnoresBwe(v != 0);
          break;
        case Reach::kConfigVar:
          provider->SetConfigIntVar(row.variable, clampedInt(v));
          break;
        case Reach::kConfigVarMilli:
          provider->SetConfigIntVar(row.variable, clampedInt(v * 1000));
          break;
      }
    }
    // Echo cancellation and the suppression of noise (the howling one's
    // switch) reach the audio tracks; unset, they stay off.
    auto on = [&values](const char* name) {
      auto it = values.find(name);
      return it != values.end() && it->second != 0;
    };
    const bool echo = on("AudioAec3");
    const bool noise = on("HowlingSuppression");
    if (!provider->SetAudioProcessing(echo, noise)) {
      QMLogging(kQMLoggingLevelError,
                "echo cancellation %d and noise suppression %d refused: no audio processing",
                echo, noise);
    }
  }
};

}  // namespace

std::shared_ptr<QMRTCMediaEngine> makeConnectionEngine() {
  return std::make_shared<ConnectionEngine>();
}

void installConnectionEngine() {
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  if (dynamic_cast<ConnectionEngine*>(QMRTCMediaEngine::current().get()) != nullptr) return;
  QMRTCMediaEngine::install(makeConnectionEngine());
}

}  // namespace qmrtc
