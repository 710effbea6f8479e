// The fake's functions for tests (rtcfake/fake_rtc.h) over its controls:
// the state stays with the backend inside the library. What needs no state
// (the test pattern, the scripts, the far side's descriptions) comes with
// the fake's own objects (rtc_fake_common).
#include <utility>

#include "rtcfake/fake_control.h"
#include "rtcfake/fake_rtc.h"

namespace corvid {
namespace fake {

void Reset(const Options& options) { TheControl().Reset(options); }
Options GetOptions() { return TheControl().GetOptions(); }
void SetOptions(const Options& options) { TheControl().SetOptions(options); }
std::vector<Call> Calls() { return TheControl().Calls(); }

std::vector<Call> Calls(const std::string& name) {
  std::vector<Call> out;
  for (Call& c : TheControl().Calls()) {
    if (c.name == name) out.push_back(std::move(c));
  }
  return out;
}

size_t CallCount(const std::string& name) { return Calls(name).size(); }

bool WaitForCalls(const std::string& name, size_t count, int realMs) {
  return TheControl().WaitForCalls(name, count, realMs);
}

std::string FieldTrials() { return TheControl().FieldTrials(); }
std::vector<std::shared_ptr<Peer>> Peers() { return TheControl().Peers(); }

std::shared_ptr<Peer> LastPeer() {
  auto all = Peers();
  return all.empty() ? nullptr : all.back();
}

std::vector<std::shared_ptr<Capture>> Captures() { return TheControl().Captures(); }

std::shared_ptr<Capture> LastCapture() {
  auto all = Captures();
  return all.empty() ? nullptr : all.back();
}

void SetP2pScript(std::vector<P2pStep> steps) { TheControl().SetP2pScript(std::move(steps)); }
void ClearP2pScript() { TheControl().SetP2pScript(std::nullopt); }
Playout CurrentPlayout() { return TheControl().CurrentPlayout(); }

}  // namespace fake
}  // namespace corvid
