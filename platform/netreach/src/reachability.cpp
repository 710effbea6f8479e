#include "netreach/reachability.h"

#include <QtCore/QObject>
#include <QtNetwork/QNetworkInformation>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/log.h"
#include "foundation/queue.h"

namespace netreach {

namespace {

struct Entry {
  // Held while the observer runs, so a removal waits for a running call; a
  // removal from within the call itself does not wait for itself.
  std::recursive_mutex mu;
  bool live = true;
  Monitor::Observer observer;
};

void deliver(const std::shared_ptr<Entry>& entry, Status status) {
  foundation::Queue::main().async([entry, status] {
    std::lock_guard<std::recursive_mutex> lock(entry->mu);
    if (entry->live) entry->observer(status);
  });
}

// Owns the connection to the backend's signal; lives on the main thread.
std::unique_ptr<QObject> gFollower;

}  // namespace

struct Monitor::State {
  mutable std::mutex mu;
  Status status = Status::kUnknown;
  uint64_t lastId = 0;
  std::map<uint64_t, std::shared_ptr<Entry>> entries;
};

Status statusFromQt(int reachability) {
  switch (static_cast<QNetworkInformation::Reachability>(reachability)) {
    case QNetworkInformation::Reachability::Disconnected:
      return Status::kNotReachable;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
      return Status::kReachableViaWiFi;
    case QNetworkInformation::Reachability::Unknown:
      break;
  }
  return Status::kUnknown;
}

Monitor::Monitor() : state_(std::make_shared<State>()) {}

Monitor& Monitor::shared() {
  // Never destroyed: observers may still be queued while the process ends.
  static Monitor* monitor = new Monitor();
  return *monitor;
}

bool Monitor::installQt() {
  gFollower.reset();
  const bool loaded =
      QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
  if (info == nullptr) {
    foundation::log(foundation::LogLevel::kInfo,
                    "reachability: no network information backend; the status is unknown");
    report(Status::kUnknown);
    return false;
  }
  report(statusFromQt(static_cast<int>(info->reachability())));
  gFollower = std::make_unique<QObject>();
  QObject::connect(info, &QNetworkInformation::reachabilityChanged, gFollower.get(),
                   [this](QNetworkInformation::Reachability r) {
                     report(statusFromQt(static_cast<int>(r)));
                     foundation::logf(foundation::LogLevel::kInfo, "reachability: status %d",
                                      static_cast<int>(status()));
                   });
  foundation::logf(foundation::LogLevel::kInfo, "reachability: backend %s, status %d",
                   info->backendName().toUtf8().constData(), static_cast<int>(status()));
  return true;
}

void Monitor::uninstallQt() {
  gFollower.reset();
  report(Status::kUnknown);
}

Status Monitor::status() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->status;
}

void Monitor::report(Status status) {
  std::vector<std::shared_ptr<Entry>> entries;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->status == status) return;
    state_->status = status;
    for (const auto& e : state_->entries) entries.push_back(e.second);
  }
  for (const auto& entry : entries) deliver(entry, status);
}

uint64_t Monitor::addObserver(Observer observer) {
  if (!observer) {
    foundation::log(foundation::LogLevel::kWarning, "reachability: an empty observer is refused");
    return 0;
  }
  auto entry = std::make_shared<Entry>();
  entry->observer = std::move(observer);
  uint64_t id = 0;
  Status now;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    id = ++state_->lastId;
    state_->entries.emplace(id, entry);
    now = state_->status;
  }
  deliver(entry, now);
  return id;
}

void Monitor::removeObserver(uint64_t id) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    auto it = state_->entries.find(id);
    if (it == state_->entries.end()) return;
    entry = std::move(it->second);
    state_->entries.erase(it);
  }
  std::lock_guard<std::recursive_mutex> lock(entry->mu);
  entry->live = false;
}

}  // namespace netreach
