// What of the fake backend holds state, as the test kit reaches it:
// backend::FakeBackend() is one. The kit's functions (rtcfake/fake_rtc.h)
// call these, so the fake's state stays in the library that runs it, and
// one process has one fake, whoever links the kit.
//
// Thread safety: as fake_rtc.h's functions.
#ifndef RTCFAKE_FAKE_CONTROL_H
#define RTCFAKE_FAKE_CONTROL_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtc/backend/backend.h"
#include "rtcfake/fake_rtc.h"

namespace corvid {
namespace fake {

class Control : public backend::Backend {
 public:
  virtual void Reset(const Options& options) = 0;
  virtual Options GetOptions() = 0;
  virtual void SetOptions(const Options& options) = 0;
  virtual std::vector<Call> Calls() = 0;
  virtual bool WaitForCalls(const std::string& name, size_t count, int realMs) = 0;
  virtual std::string FieldTrials() = 0;
  virtual std::vector<std::shared_ptr<Peer>> Peers() = 0;
  virtual std::vector<std::shared_ptr<Capture>> Captures() = 0;
  // No value: no script given in code (the setting's file is read).
  virtual void SetP2pScript(std::optional<std::vector<P2pStep>> steps) = 0;
  virtual Playout CurrentPlayout() = 0;
};

// The fake backend as its controls.
inline Control& TheControl() { return static_cast<Control&>(backend::FakeBackend()); }

}  // namespace fake
}  // namespace corvid

#endif  // RTCFAKE_FAKE_CONTROL_H
