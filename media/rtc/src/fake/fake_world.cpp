#include "fake/fake_world.h"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "fake/fake_sdp.h"

namespace corvid {
namespace fake {

World& World::Get() {
  // Never destroyed: backend threads may still record during exit.
  static auto* world = new World();
  return *world;
}

Options World::GetOptions() {
  std::lock_guard<std::mutex> lock(mu_);
  return options_;
}

namespace {

bool SameDevices(const std::vector<DeviceInfo>& a, const std::vector<DeviceInfo>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].name != b[i].name) return false;
  }
  return true;
}

bool SameLists(const DeviceLists& a, const DeviceLists& b) {
  return SameDevices(a.cameras, b.cameras) && SameDevices(a.microphones, b.microphones) &&
         SameDevices(a.speakers, b.speakers) && a.defaultMicrophone.id == b.defaultMicrophone.id &&
         a.defaultSpeaker.id == b.defaultSpeaker.id;
}

}  // namespace

void World::SetOptions(const Options& options) {
  std::vector<std::shared_ptr<Peer>> peers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A device plugged in or taken out reaches every connection, as the
    // real backend's device monitor tells them.
    if (!SameLists(options_.devices, options.devices)) peers = peers_;
    options_ = options;
  }
  for (const auto& peer : peers) TellDevicesChanged(peer);
}

void World::Reset(const Options& options) {
  std::lock_guard<std::mutex> lock(mu_);
  options_ = options;
  calls_.clear();
  trials_.clear();
  vars_.clear();
  names_.clear();
  ssrcs_ = 0;
  peers_.clear();
  captures_.clear();
  script_.reset();
  playout_ = Playout();
}

DeviceLists World::Devices() {
  DeviceLists out = GetOptions().devices;
  const char* setting = getenv(kTestDevicesSetting);
  const bool none = out.cameras.empty() && out.microphones.empty() && out.speakers.empty();
  if (none && setting != nullptr && std::string(setting) == "1") {
    out.cameras = {{"Test camera", "cam-1"}};
    out.microphones = {{"Test microphone", "mic-1"}};
    out.defaultMicrophone = out.microphones.front();
    out.speakers = {{"Test speaker", "spk-1"}};
    out.defaultSpeaker = out.speakers.front();
  }
  return out;
}

void World::SetPlayout(const Playout& playout) {
  std::lock_guard<std::mutex> lock(mu_);
  playout_ = playout;
}

Playout World::GetPlayout() {
  std::lock_guard<std::mutex> lock(mu_);
  return playout_;
}

bool Listed(const std::vector<DeviceInfo>& devices, const std::string& id) {
  if (id.empty()) return true;
  for (const DeviceInfo& d : devices) {
    if (d.id == id) return true;
  }
  return false;
}

Playout CurrentPlayout() { return World::Get().GetPlayout(); }

void World::Record(const std::string& object, const std::string& name,
                   std::vector<std::string> args) {
  std::lock_guard<std::mutex> lock(mu_);
  Call call;
  call.seq = ++seq_;
  call.object = object;
  call.name = name;
  call.args = std::move(args);
  calls_.push_back(std::move(call));
  cv_.notify_all();
}

std::vector<Call> World::Calls() {
  std::lock_guard<std::mutex> lock(mu_);
  return calls_;
}

bool World::WaitForCalls(const std::string& name, size_t count, int realMs) {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(realMs), [&] {
    size_t n = 0;
    for (const Call& c : calls_) n += c.name == name ? 1 : 0;
    return n >= count;
  });
}

void World::SetFieldTrials(const std::string& trials) {
  std::lock_guard<std::mutex> lock(mu_);
  trials_ = trials;
}

std::string World::FieldTrials() {
  std::lock_guard<std::mutex> lock(mu_);
  return trials_;
}

int World::GetConfigIntVar(int variable) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = vars_.find(variable);
  return it != vars_.end() ? it->second : 0;
}

void World::SetConfigIntVar(int variable, int value) {
  std::lock_guard<std::mutex> lock(mu_);
  vars_[variable] = value;
}

std::string World::NextName(const std::string& prefix) {
  std::lock_guard<std::mutex> lock(mu_);
  return prefix + std::to_string(++names_[prefix]);
}

uint32_t World::NextSsrc() {
  std::lock_guard<std::mutex> lock(mu_);
  // Ten digits each, so that one never stands inside another's text.
  return 3000000000u + 16u * ssrcs_++;
}

void World::AddPeer(std::shared_ptr<Peer> peer) {
  std::lock_guard<std::mutex> lock(mu_);
  peers_.push_back(std::move(peer));
}

std::vector<std::shared_ptr<Peer>> World::Peers() {
  std::lock_guard<std::mutex> lock(mu_);
  return peers_;
}

void World::AddCapture(std::shared_ptr<Capture> capture) {
  std::lock_guard<std::mutex> lock(mu_);
  captures_.push_back(std::move(capture));
}

std::vector<std::shared_ptr<Capture>> World::Captures() {
  std::lock_guard<std::mutex> lock(mu_);
  return captures_;
}

void World::SetScript(std::optional<std::vector<P2pStep>> steps) {
  std::lock_guard<std::mutex> lock(mu_);
  script_ = std::move(steps);
}

std::optional<std::vector<P2pStep>> World::Script() {
  std::lock_guard<std::mutex> lock(mu_);
  return script_;
}

// The tests' view (rtcfake/fake_rtc.h).

void Reset(const Options& options) { World::Get().Reset(options); }
Options GetOptions() { return World::Get().GetOptions(); }
void SetOptions(const Options& options) { World::Get().SetOptions(options); }
std::vector<Call> Calls() { return World::Get().Calls(); }

std::vector<Call> Calls(const std::string& name) {
  std::vector<Call> out;
  for (Call& c : World::Get().Calls()) {
    if (c.name == name) out.push_back(std::move(c));
  }
  return out;
}

size_t CallCount(const std::string& name) { return Calls(name).size(); }

bool WaitForCalls(const std::string& name, size_t count, int realMs) {
  return World::Get().WaitForCalls(name, count, realMs);
}

std::string FieldTrials() { return World::Get().FieldTrials(); }
std::vector<std::shared_ptr<Peer>> Peers() { return World::Get().Peers(); }

std::shared_ptr<Peer> LastPeer() {
  auto all = Peers();
  return all.empty() ? nullptr : all.back();
}

std::vector<std::shared_ptr<Capture>> Captures() { return World::Get().Captures(); }

std::shared_ptr<Capture> LastCapture() {
  auto all = Captures();
  return all.empty() ? nullptr : all.back();
}

void SetP2pScript(std::vector<P2pStep> steps) { World::Get().SetScript(std::move(steps)); }
void ClearP2pScript() { World::Get().SetScript(std::nullopt); }

namespace {

sdp::Session FarSession(const std::string& setup) {
  sdp::Session s;
  s.sessionId = 4000000000ull;
  s.version = 1;
  s.ufrag = "farU";
  s.pwd = "farPasswordFarPassword00";
  s.setup = setup;
  s.cname = "farcname";
  return s;
}

sdp::Sender FarSender(const RemoteSender& r) {
  sdp::Sender s;
  s.streamId = r.streamId;
  s.trackId = r.trackId;
  s.ssrc = r.ssrc;
  s.rtxSsrc = r.ssrc + 1;
  return s;
}

}  // namespace

std::string RemoteAnswerFor(const std::string& offer, const std::vector<RemoteSender>& senders) {
  std::vector<sdp::Section> sections;
  std::vector<RemoteSender> microphones;
  std::vector<RemoteSender> cameras;
  for (const RemoteSender& s : senders) (s.audio ? microphones : cameras).push_back(s);
  size_t next = 0;
  size_t nextAudio = 0;
  for (const sdp::ParsedSection& p : sdp::Parse(offer)) {
    sdp::Section sec;
    sec.kind = p.kind;
    sec.rejected = p.rejected;
    sec.mid = p.mid;
    const bool audio = p.kind == "audio" && !p.rejected && nextAudio < microphones.size();
    const bool send = audio || (p.kind == "video" && !p.rejected && next < cameras.size());
    sec.direction = sdp::AnswerDirection(p.direction, send);
    if (sdp::Sends(sec.direction) && send) {
      sec.hasSender = true;
      sec.sender = FarSender(audio ? microphones[nextAudio++] : cameras[next++]);
    }
    sections.push_back(sec);
  }
  // More streams than video sections: the rest share the last one that
  // sends, as the media server forwards every subscribed member there.
  for (auto sec = sections.rbegin(); sec != sections.rend() && next < cameras.size(); ++sec) {
    if (sec->kind != "video" || !sec->hasSender) continue;
    while (next < cameras.size() && sec->moreSenders.size() + 1 < sdp::kMaxSenders)
      sec->moreSenders.push_back(FarSender(cameras[next++]));
  }
  return sdp::Write(FarSession("active"), sections);
}

std::string RemoteOffer(const std::vector<RemoteSender>& senders) {
  std::vector<sdp::Section> sections;
  int mid = 0;
  auto add = [&](const std::string& kind, const RemoteSender* sender) {
    sdp::Section sec;
    sec.kind = kind;
    sec.mid = std::to_string(mid++);
    sec.direction = sender != nullptr ? "sendrecv" : "recvonly";
    if (sender != nullptr) {
      sec.hasSender = true;
      sec.sender = FarSender(*sender);
    }
    sections.push_back(sec);
  };
  add("audio", nullptr);
  if (senders.empty()) add("video", nullptr);
  for (const RemoteSender& s : senders) add("video", &s);
  add("application", nullptr);
  return sdp::Write(FarSession("actpass"), sections);
}

}  // namespace fake
}  // namespace corvid
