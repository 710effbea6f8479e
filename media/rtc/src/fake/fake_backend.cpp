// The fake as a backend: the statics and the factory record what they are
// given and hand out fake peer connections and captures; the backend is also
// the tests' control of the fake's state.
#include <cstdlib>
#include <string>

#include "fake/fake_world.h"
#include "rtc/backend/wav_header.h"

namespace corvid {
namespace fake {
namespace {

// Puts the scripted fake behind the backend interface: the statics, the factory and the playout
// are answered from one shared World, which also holds the record of calls that tests read. Fake
// is both the backend and the tests' Control, so what a test sets through one is what callers of
// the other meet. Create hands out a FakeFactory unless the options say creation failed, and that
// factory makes the peer connections. Captures come straight from CreateFakeCapture.
class FakeFactory final : public PeerConnectionFactoryInterface {
 public:
  explicit FakeFactory(std::string name) : name_(std::move(name)) {}
  ~FakeFactory() override { World::Get().Record(name_, "Destroy", {}); }

  std::unique_ptr<PeerConnectionInterface> CreatePeerConnection(
      const std::vector<IceServer>& servers, RTCMediaCallback* callback, int options) override {
    std::vector<std::string> args;
    std::string urls;
    // Joins the URLs with single spaces: servers a and b are recorded as "a b".
    for (const IceServer& s : servers) urls += (urls.empty() ? "" : " ") + s.url;
    // Recorded once the connection is among the peers.
    std::unique_ptr<PeerConnectionInterface> pc;
    // On a scripted failure pc stays null, yet the call is still recorded, so a test can tell a
    // refused connection from one never asked for.
    if (!World::Get().GetOptions().peerConnectionFails) {
      pc = CreateFakePeerConnection(servers, callback);
    }
    World::Get().Record(name_, "CreatePeerConnection",
                        {urls, std::to_string(servers.size()), callback != nullptr ? "callback" : "null",
                         std::to_string(options)});
    return pc;
  }

  void GetDevices(DeviceLists* out) override {
    World::Get().Record(name_, "GetDevices", {});
    if (out != nullptr) *out = World::Get().Devices();
  }

  int StartPlayout(const std::string& path, const std::string& speakerId) override {
    World::Get().Record(name_, "StartPlayout", {path, speakerId});
    WavFormat format;
    // An unreadable file or an unlisted speaker returns -1 before the playout is touched, so one
    // already running keeps its path and state.
    if (!ReadWavFile(path, &format) || !Listed(World::Get().Devices().speakers, speakerId)) {
      return -1;
    }
    // Changes a copy and writes it back whole. The started count is not reset by StopPlayout, so
    // two good starts with a stop between raise it by 2.
    Playout p = World::Get().GetPlayout();
    p.path = path;
    p.speakerId = speakerId;
    p.playing = true;
    ++p.started;
    World::Get().SetPlayout(p);
    return 0;
  }

  void StopPlayout() override {
    World::Get().Record(name_, "StopPlayout", {});
    Playout p = World::Get().GetPlayout();
    // Path, speaker and count stay readable after the stop.
    p.playing = false;
    World::Get().SetPlayout(p);
  }

 private:
  const std::string name_;
};

class Fake final : public Control {
 public:
  void Reset(const Options& options) override { World::Get().Reset(options); }
  Options GetOptions() override { return World::Get().GetOptions(); }
  void SetOptions(const Options& options) override { World::Get().SetOptions(options); }
  std::vector<Call> Calls() override { return World::Get().Calls(); }
  bool WaitForCalls(const std::string& name, size_t count, int realMs) override {
    return World::Get().WaitForCalls(name, count, realMs);
  }
  std::string FieldTrials() override { return World::Get().FieldTrials(); }
  std::vector<std::shared_ptr<Peer>> Peers() override { return World::Get().Peers(); }
  std::vector<std::shared_ptr<Capture>> Captures() override { return World::Get().Captures(); }
  void SetP2pScript(std::optional<std::vector<P2pStep>> steps) override {
    World::Get().SetScript(std::move(steps));
  }
  Playout CurrentPlayout() override { return World::Get().GetPlayout(); }

  void SetFieldTrials(const std::string& trials) override {
    World::Get().Record("statics", "SetFieldTrails", {trials});
    World::Get().SetFieldTrials(trials);
  }
  void UpdateFieldTrial(const std::string& name, const std::string& value) override {
    World::Get().Record("statics", "UpdateFieldTrials", {name, value});
  }
  int GetConfigIntVar(int variable) override {
    World::Get().Record("statics", "GetConfigIntVar", {std::to_string(variable)});
    return World::Get().GetConfigIntVar(variable);
  }
  void SetConfigIntVar(int variable, int value) override {
    World::Get().Record("statics", "SetConfigIntVar",
                        {std::to_string(variable), std::to_string(value)});
    World::Get().SetConfigIntVar(variable, value);
  }
  std::unique_ptr<FactoryCreateResult> Create() override {
    World::Get().Record("statics", "Create", {});
    auto result = std::make_unique<FactoryCreateResult>();
    result->state = World::Get().GetOptions().createState;
    // Only the failed state leaves the factory null; every other scripted state is handed on
    // together with a working factory.
    if (result->state != kFactoryCreateFailed) {
      result->factory = std::make_unique<FakeFactory>(World::Get().NextName("factory"));
    }
    return result;
  }
  std::unique_ptr<P2pDesktopCapture::Impl> CreateCapture(P2PDsClientSessionCb* cb) override {
    // With true the capture is scripted: named by the World, recorded and listed among the
    // captures.
    return CreateFakeCapture(cb, true);
  }
};

}  // namespace
}  // namespace fake

namespace backend {

Backend& FakeBackend() {
  // Made on first use and never deleted, so the reference stays valid even while other statics are
  // being destroyed.
  static auto* fake = new fake::Fake();
  return *fake;
}

std::unique_ptr<P2pDesktopCapture::Impl> CreateFailingCapture(P2PDsClientSessionCb* cb) {
  // With false no script is looked up, a start posts the failed-connection code, and nothing
  // enters the record.
  return fake::CreateFakeCapture(cb, false);
}

}  // namespace backend
}  // namespace corvid
