/*
 * Holds the fake backend's shared state in one object that World::Get makes on first use. One
 * mutex guards the fields, and the getters hand out copies, so callers work on a snapshot without
 * the lock. Record appends a call and wakes WaitForCalls, which then counts the record again.
 * Reset clears the state for a new start, apart from the call sequence number.
 */
#include "fake/fake_world.h"

#include <chrono>
#include <cstdlib>
#include <utility>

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

// Order counts: the same devices listed in another order are taken as a change.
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
  // Filled under the lock and used after it. mu_ is not recursive, so a call back into World while
  // a peer is being told would block if the lock were still held.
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

// seq_ is left out, so call numbers keep rising across a Reset while names and SSRCs start over.
// Peers are let go without being told of a device change.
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
  // All three lists must be empty: options with a single speaker are returned as they are,
  // whatever the setting says.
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

void World::Record(const std::string& object, const std::string& name,
                   std::vector<std::string> args) {
  std::lock_guard<std::mutex> lock(mu_);
  Call call;
  // Number and place are given under one lock, so the record stays sorted by seq.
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
  // Counts by name over all objects, earlier calls included, so a count already reached returns at
  // once. At the timeout the result is that of a last count. A Reset meanwhile takes the number
  // back to zero.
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

// Steps of 16 give 3000000000, then 3000000016, which leaves the number after each free for the
// second of the pair. The sum stays within 32 bits for 80935456 calls after a Reset.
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

// No value and an empty list are kept apart: nullopt clears the script, an empty vector sets one
// without steps. Script leaves it in place, so it can be read again.
void World::SetScript(std::optional<std::vector<P2pStep>> steps) {
  std::lock_guard<std::mutex> lock(mu_);
  script_ = std::move(steps);
}

std::optional<std::vector<P2pStep>> World::Script() {
  std::lock_guard<std::mutex> lock(mu_);
  return script_;
}

}  // namespace fake
}  // namespace corvid
