// Offers as a media server may send them, through the webrtcbin backend's
// whole path: one it takes is applied by webrtcbin and answered, and the
// same offer with its m-lines reversed then comes as a renegotiation. The
// element's assertions end the process, so whatever it cannot take must be
// refused before it sees it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"

namespace {

using namespace corvid;

constexpr auto kBound = std::chrono::seconds(20);

class Side final : public RTCMediaCallback {
 public:
  void OnGetLocalDescriptionSuccess(const std::string& sdp, const std::string&) override {
    Note([&] { answers.push_back(sdp); });
  }
  void onGetLocalDescriptionFailed() override { Note([&] { ++failures; }); }
  void onSetRemoteSdpResult(bool ok) override { Note([&] { results.push_back(ok); }); }

  template <typename Pred>
  bool WaitFor(Pred pred) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kBound, pred);
  }

  std::vector<std::string> answers;
  std::vector<bool> results;
  int failures = 0;

 private:
  template <typename F>
  void Note(F f) {
    std::lock_guard<std::mutex> lock(mu_);
    f();
    cv_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable cv_;
};

PeerConnectionFactoryInterface* Factory() {
  static FactoryCreateResult* created = [] {
    setenv(kBackendSetting, gst::kGstBackendName, 1);
    setenv(gst::kLocalAddressesSetting, "127.0.0.1", 1);
    setenv(gst::kTestDevicesSetting, "1", 1);
    gst::InstallGstBackend();
    return PeerConnectionFactoryInterface::Create().release();
  }();
  if (created->factory == nullptr) abort();
  return created->factory.get();
}

// The m-sections in reverse order behind the session part.
std::string Reversed(const std::string& sdp) {
  std::vector<std::string> sections;
  size_t at = sdp.find("\nm=");
  if (at == std::string::npos) return sdp;
  std::string out = sdp.substr(0, at + 1);
  while (at != std::string::npos) {
    const size_t next = sdp.find("\nm=", at + 1);
    sections.push_back(sdp.substr(at + 1, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) out += *it;
  return out;
}

// Applies an offer; when it is taken, answers it. False when it was refused
// at once or not applied.
bool Answer(PeerConnectionInterface* pc, Side* side, const std::string& offer) {
  const size_t results = side->results.size();
  if ((pc->SetRemoteDescription(offer, false) & 0xff) == 0) return false;
  if (!side->WaitFor([&] { return side->results.size() > results; })) abort();
  if (!side->results.back()) return false;
  const size_t answers = side->answers.size();
  const int failures = side->failures;
  if (pc->CreateAnswer(OfferAnswerOptions()) != 0) return false;
  if (!side->WaitFor([&] { return side->answers.size() > answers || side->failures > failures; }))
    abort();
  if (side->answers.size() == answers) return false;
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  pc->SetLocalDescription(side->answers.back(), 0, [&](bool) {
    std::lock_guard<std::mutex> lock(mu);
    done = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(mu);
  if (!cv.wait_for(lock, kBound, [&] { return done; })) abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string offer(reinterpret_cast<const char*>(data), size);
  Side side;
  {
    std::unique_ptr<PeerConnectionInterface> pc = Factory()->CreatePeerConnection({}, &side, 0);
    if (pc == nullptr) abort();
    if (Answer(pc.get(), &side, offer)) Answer(pc.get(), &side, Reversed(offer));
  }
  if (!gst::WaitForReleasedConnections(30000)) abort();
  return 0;
}
