// The process's network reachability monitor.
//
// The status follows Qt's network information once installQt has run:
// Disconnected is kNotReachable; Local, Site and Online are kReachableViaWiFi
// (a usable route, as the system's reachability of the zero address means
// it, so a network inside a company counts); Unknown, or no backend at all,
// is kUnknown. A test reports statuses itself with report().
//
// Observers are called on the main queue (foundation/queue.h), in the order
// the changes came: once with the status as it is when they are added, then
// with every change. Once removeObserver returns, an observer is never
// called again, also not for a delivery already queued.
//
// REQUIRES: installQt and uninstallQt run on the Qt main thread after the
// application object exists. Everything else may be called from any thread.
#ifndef NETREACH_REACHABILITY_H
#define NETREACH_REACHABILITY_H

#include <cstdint>
#include <functional>
#include <memory>

namespace netreach {

enum class Status {
  kUnknown = -1,
  kNotReachable = 0,
  kReachableViaWWAN = 1,
  kReachableViaWiFi = 2
};

// The status for one of QNetworkInformation::Reachability's values, given as
// its integer.
Status statusFromQt(int reachability);

class Monitor {
 public:
  using Observer = std::function<void(Status)>;

  static Monitor& shared();

  // Loads the backend and follows it. False when no backend offers
  // reachability (the status is then kUnknown).
  bool installQt();
  // Stops following the backend; the status becomes kUnknown.
  void uninstallQt();

  Status status() const;
  // False only while the network is known to be unreachable: what a caller
  // that must not refuse work on a machine that cannot tell asks.
  bool mayBeReachable() const { return status() != Status::kNotReachable; }

  // Sets the status; observers hear of a change.
  void report(Status status);

  // Ids are never 0. An empty observer is refused (0).
  uint64_t addObserver(Observer observer);
  void removeObserver(uint64_t id);

  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

 private:
  Monitor();
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace netreach

#endif  // NETREACH_REACHABILITY_H
