/*
 * Keeps the process's speakers, microphones and cameras and tells one callback what changed. The
 * first GetInstance fills the lists; after that they change in Refresh alone, which asks the
 * provider anew, merges the answer under mu_ and calls the callback once the lock is released. The
 * getters and Find return copies, so what a caller holds stays as it was while a later Refresh
 * runs.
 */
#include "rtcmedia/media_device_list.h"

#include <utility>

#include "rtc/peer_connection.h"
#include "rtcmedia/media_provider.h"

namespace QMRTCMediaSdk {
namespace {

using Devices = std::vector<MediaDevice>;
using Report = std::pair<int, std::optional<MediaDevice>>;

bool Has(const Devices& list, const std::string& id) {
  for (const MediaDevice& d : list) {
    if (d.id == id) return true;
  }
  return false;
}

// The default one first, the others in the library's order.
Devices Ordered(const std::vector<corvid::DeviceInfo>& found, const corvid::DeviceInfo& def,
                int32_t kind) {
  // When no id equals the default's, the order stays as found. With a, b, c found and c the
  // default, the result is c, a, b.
  Devices out;
  for (const corvid::DeviceInfo& d : found) {
    MediaDevice m{d.name, d.id, kind, d.monitor};
    if (d.id == def.id) {
      out.insert(out.begin(), m);
    } else {
      out.push_back(m);
    }
  }
  return out;
}

std::optional<MediaDevice> First(const Devices& list) {
  if (list.empty()) return std::nullopt;
  return list.front();
}

// Takes over what a longer fresh list has that the stored one lacks (each at
// the front) or drops what a shorter one no longer has; onAdd and onRemove
// see each change. True when the stored list changed.
template <typename OnAdd, typename OnRemove>
bool Merge(Devices* stored, const Devices& fresh, OnAdd onAdd, OnRemove onRemove) {
  bool changed = false;
  if (fresh.size() > stored->size()) {
    for (const MediaDevice& d : fresh) {
      if (Has(*stored, d.id)) continue;
      // Inserting at the front turns the order round: stored a with fresh a, b, c becomes b, a and
      // then c, b, a.
      stored->insert(stored->begin(), d);
      changed = true;
      onAdd(d);
    }
  } else if (fresh.size() < stored->size()) {
    for (size_t i = 0; i < stored->size();) {
      if (Has(fresh, (*stored)[i].id)) {
        ++i;
        continue;
      }
      // The index stays put here, since the erase moves the next device into its place.
      stored->erase(stored->begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
      // Comes after the erase, so that the camera handler in Refresh reports the first of those
      // that are left.
      onRemove();
    }
  }
  return changed;
}

}  // namespace

MediaDeviceList* MediaDeviceList::GetInstance() {
  static auto* list = new MediaDeviceList();
  return list;
}

// Devices found here are not reported to the callback. Without a factory in the provider the lists
// start empty, and a later Refresh fills them.
MediaDeviceList::MediaDeviceList() : lists_(Enumerate()) {}

MediaDeviceList::Lists MediaDeviceList::Enumerate() {
  corvid::DeviceLists found;
  QMRTCMediaprovider::GetInstance()->GetDevices(&found);
  Lists lists;
  lists.speakers = Ordered(found.speakers, found.defaultSpeaker, kMediaDeviceSpeaker);
  lists.microphones = Ordered(found.microphones, found.defaultMicrophone, kMediaDeviceMicrophone);
  for (const corvid::DeviceInfo& d : found.cameras) {
    lists.cameras.push_back({d.name, d.id, kMediaDeviceCamera});
  }
  return lists;
}

void MediaDeviceList::Refresh() {
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ticket = ++asked_;
  }
  // Runs without the lock, so two refreshes can finish out of order. If ticket 2 is applied first,
  // ticket 1 finds applied_ at 2 and its older answer is dropped.
  const Lists fresh = Enumerate();
  std::vector<Report> reports;
  ChangeCallback callback;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (ticket < applied_) return;
    applied_ = ticket;
    auto none = [](const MediaDevice&) {};
    bool audioChanged = Merge(&lists_.speakers, fresh.speakers, none, [] {});
    // Merge stands left of the || so that it also runs when the speakers have already changed.
    audioChanged = Merge(&lists_.microphones, fresh.microphones, none, [] {}) || audioChanged;
    Merge(
        &lists_.cameras, fresh.cameras, [&](const MediaDevice& d) { reports.emplace_back(1, d); },
        [&] { reports.emplace_back(0, First(lists_.cameras)); });
    // One report covers both audio lists: a change of speakers alone also passes the first
    // microphone.
    if (audioChanged) reports.emplace_back(0, First(lists_.microphones));
    callback = callback_;
  }
  if (!callback) return;
  // Called without mu_, so the callback may use the getters. The pointer is into reports and ends
  // with this call; it is null when the list had become empty.
  for (const Report& r : reports) callback(r.first, r.second ? &*r.second : nullptr);
}

void MediaDeviceList::SetCallback(ChangeCallback callback) {
  std::lock_guard<std::mutex> lock(mu_);
  callback_ = std::move(callback);
}

size_t MediaDeviceList::SpeakerCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return lists_.speakers.size();
}

size_t MediaDeviceList::MicrophoneCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return lists_.microphones.size();
}

size_t MediaDeviceList::CameraCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return lists_.cameras.size();
}

std::vector<MediaDevice> MediaDeviceList::Speakers() {
  std::lock_guard<std::mutex> lock(mu_);
  return lists_.speakers;
}

std::vector<MediaDevice> MediaDeviceList::Microphones() {
  std::lock_guard<std::mutex> lock(mu_);
  return lists_.microphones;
}

std::vector<MediaDevice> MediaDeviceList::Cameras() {
  std::lock_guard<std::mutex> lock(mu_);
  return lists_.cameras;
}

std::optional<MediaDevice> MediaDeviceList::Find(int32_t kind, const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  const Devices* list = kind == kMediaDeviceCamera       ? &lists_.cameras
                        : kind == kMediaDeviceMicrophone ? &lists_.microphones
                        : kind == kMediaDeviceSpeaker    ? &lists_.speakers
                                                         : nullptr;
  if (list == nullptr) return std::nullopt;
  for (const MediaDevice& d : *list) {
    if (d.id == id) return d;
  }
  return std::nullopt;
}

}  // namespace QMRTCMediaSdk
