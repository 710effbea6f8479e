// The fake backend's process-wide state: options, the call record, counters
// and the objects it made.
#ifndef RTC_SRC_FAKE_FAKE_WORLD_H
#define RTC_SRC_FAKE_FAKE_WORLD_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtc/backend/backend.h"
#include "rtc/desktop_capture.h"
#include "rtc/peer_connection.h"

// Nothing of the fake leaves the library (tests reach its state through
// Control, the backend FakeBackend returns): every header above is in
// before the fake's, so only the fake's names are hidden.
#pragma GCC visibility push(hidden)
#include "rtcfake/fake_control.h"

namespace corvid {
namespace fake {

class World {
 public:
  static World& Get();

  Options GetOptions();
  void SetOptions(const Options& options);
  void Reset(const Options& options);

  void Record(const std::string& object, const std::string& name, std::vector<std::string> args);
  std::vector<Call> Calls();
  bool WaitForCalls(const std::string& name, size_t count, int realMs);

  void SetFieldTrials(const std::string& trials);
  std::string FieldTrials();
  int GetConfigIntVar(int variable);
  void SetConfigIntVar(int variable, int value);

  // "<prefix><n>", n counting from 1 since the last Reset per prefix.
  std::string NextName(const std::string& prefix);
  // A fresh SSRC pair's first number (the second is one more).
  uint32_t NextSsrc();

  void AddPeer(std::shared_ptr<Peer> peer);
  std::vector<std::shared_ptr<Peer>> Peers();
  void AddCapture(std::shared_ptr<Capture> capture);
  std::vector<std::shared_ptr<Capture>> Captures();

  void SetScript(std::optional<std::vector<P2pStep>> steps);
  std::optional<std::vector<P2pStep>> Script();

  // What GetDevices reports: the options' devices, or the test devices
  // that the setting asks for when the options list none.
  DeviceLists Devices();
  void SetPlayout(const Playout& playout);
  Playout GetPlayout();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  Options options_;
  std::vector<Call> calls_;
  uint64_t seq_ = 0;
  std::string trials_;
  std::map<int, int> vars_;
  std::map<std::string, int> names_;
  uint32_t ssrcs_ = 0;
  std::vector<std::shared_ptr<Peer>> peers_;
  std::vector<std::shared_ptr<Capture>> captures_;
  std::optional<std::vector<P2pStep>> script_;
  Playout playout_;
};

// Whether id names a device of the list; empty stands for the default.
bool Listed(const std::vector<DeviceInfo>& devices, const std::string& id);

// The listed devices changed: the connection's chosen devices no longer
// listed give way to the default, and (automatic mode) it is told
// OnDeviceChange on its thread. Nothing for a released one.
void TellDevicesChanged(const std::shared_ptr<Peer>& peer);

// Made by the fake factory.
std::unique_ptr<PeerConnectionInterface> CreateFakePeerConnection(
    const std::vector<IceServer>& servers, RTCMediaCallback* callback);
// scripted: plays the scripts and records; otherwise only reports -31.
std::unique_ptr<P2pDesktopCapture::Impl> CreateFakeCapture(P2PDsClientSessionCb* cb, bool scripted);

}  // namespace fake
}  // namespace corvid
#pragma GCC visibility pop

#endif  // RTC_SRC_FAKE_FAKE_WORLD_H
