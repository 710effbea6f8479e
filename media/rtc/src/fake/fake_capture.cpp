// The scripted desktop capture: records every start and plays the script's
// steps from a thread of its own on the platform clock; without a script a
// start reports a failed connection (-31) at once.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>

#include "fake/fake_world.h"
#include "foundation/log.h"
#include "nex/nexclock.h"
#include "rtc/backend/serial_thread.h"

namespace corvid {
namespace fake {
namespace {

// Stands in for the desktop capture: FakeCapture copies a start's arguments into a CaptureCore,
// which works out what to report and calls the session callback from its own thread. A scripted
// core is also handed to the World, so tests can read its starts and stops after the capture
// object is gone. Each start and each stop takes a new run number, and a report carrying an older
// number is dropped. Destroying the capture stops the thread and then marks the core destroyed.
constexpr int kConnectFailed = -31;
// FindScript reads one byte past this, so a file of exactly 1048576 bytes is accepted and a longer
// one is refused rather than cut short.
constexpr size_t kMaxScriptBytes = 1 << 20;

const char kNil[] = "nil";

// Posted reports hold a shared pointer to the core, so it must be owned by a shared_ptr, as
// CreateFakeCapture makes it.
class CaptureCore final : public Capture, public std::enable_shared_from_this<CaptureCore> {
 public:
  CaptureCore(std::string name, P2PDsClientSessionCb* cb, bool scripted)
      : name_(std::move(name)), cb_(cb), scripted_(scripted), thread_("rtcfake-" + name_) {}

  std::string Name() const override { return name_; }
  std::vector<P2pStartArgs> Starts() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return starts_;
  }
  int Stops() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return stops_;
  }
  uint64_t Reported() const override { return reported_.load(); }
  uint64_t Passes() const override { return thread_.Passes(); }
  bool Destroyed() const override { return destroyed_.load(); }

  void Start(P2pStartArgs args) {
    // Deadlines count from the call, so a test may move the clock as soon as
    // the start has returned.
    const uint64_t now = nex::CurrentClock().MonotonicNs();
    std::optional<std::vector<P2pStep>> script = scripted_ ? FindScript() : std::nullopt;
    std::vector<std::string> recorded;
    if (scripted_) {
      // Has to be built before args is moved into starts_ below.
      recorded = {std::to_string(args.linkNum), args.boxAddress, args.screenCode,
                  args.ciscoRoom ? "1" : "0", args.boxAddressAgain, args.spareText,
                  args.spareFlag ? "1" : "0", std::to_string(args.startMs),
                  args.projectId, args.spare != nullptr ? "pointer" : "null",
                  args.audioEnabled ? "1" : "0", args.forceMode ? "1" : "0"};
    }
    uint64_t run;
    {
      std::lock_guard<std::mutex> lock(mu_);
      starts_.push_back(std::move(args));
      run = ++run_;
    }
    // Recorded once Starts() has it.
    if (scripted_) World::Get().Record(name_, "startDesktopCapture", std::move(recorded));
    auto self = shared_from_this();
    // No script differs from an empty one: an empty list posts nothing and the start stays silent.
    if (!script) {
      thread_.Post([self, run] { self->Report(run, kConnectFailed, kNil); });
      return;
    }
    uint64_t due = now;
    for (const P2pStep& step : *script) {
      // Delays add up: steps of 100 and 50 ms fall due 100 and 150 ms after the start.
      due += static_cast<uint64_t>(step.delayMs) * 1000000ull;
      thread_.PostAt(due, [self, run, step] { self->Report(run, step.code, step.text); });
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++stops_;
      ++run_;  // what the running start had yet to say is dropped
    }
    if (scripted_) World::Get().Record(name_, "stopDesktopCapture", {});
  }

  void Destroy() {
    thread_.Stop();
    // Raised last, so a test that sees Destroyed() knows the thread's Stop has returned.
    destroyed_.store(true);
  }

 private:
  static std::optional<std::vector<P2pStep>> FindScript() {
    // A script given by the test wins over the file named in the environment, even when it has no
    // steps.
    if (auto given = World::Get().Script()) return given;
    const char* path = getenv(kP2pScriptSetting);
    if (path == nullptr || *path == '\0') return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
      text.resize(kMaxScriptBytes + 1);
      in.read(&text[0], static_cast<std::streamsize>(text.size()));
      text.resize(static_cast<size_t>(in.gcount()));
    }
    // Reading a short file to its end sets eof together with fail, which is the normal case; a
    // failed open sets fail alone and ends here.
    if (!in && !in.eof()) {
      foundation::logf(foundation::LogLevel::kWarning, "desktop capture script %s unreadable",
                       path);
      return std::nullopt;
    }
    if (text.size() > kMaxScriptBytes) {
      foundation::logf(foundation::LogLevel::kWarning,
                       "desktop capture script %s longer than %zu bytes", path, kMaxScriptBytes);
      return std::nullopt;
    }
    std::vector<std::string> errors;
    // Errors are logged without giving up the script: the steps the parser did return are still
    // played.
    std::vector<P2pStep> steps = ParseP2pScript(text, &errors);
    for (const std::string& e : errors) {
      foundation::logf(foundation::LogLevel::kWarning, "desktop capture script %s: %s", path,
                       e.c_str());
    }
    return steps;
  }

  void Report(uint64_t run, int code, const std::string& text) {
    {
      // The lock is let go before the callback, so the callback may itself call Start or Stop.
      std::lock_guard<std::mutex> lock(mu_);
      if (run != run_) return;
    }
    reported_.fetch_add(1);
    if (cb_ != nullptr) cb_->OnP2pMessage(0, code, kNil, text, kNil);
  }

  const std::string name_;
  P2PDsClientSessionCb* const cb_;
  const bool scripted_;
  std::atomic<uint64_t> reported_{0};
  std::atomic<bool> destroyed_{false};
  mutable std::mutex mu_;
  std::vector<P2pStartArgs> starts_;
  int stops_ = 0;
  uint64_t run_ = 0;
  backend::SerialThread thread_;
};

class FakeCapture final : public P2pDesktopCapture::Impl {
 public:
  explicit FakeCapture(std::shared_ptr<CaptureCore> core) : core_(std::move(core)) {}
  ~FakeCapture() override { core_->Destroy(); }

  int Start(int linkNum, std::string& boxAddress, std::string& screenCode, bool ciscoRoom,
            std::string& boxAddressAgain, std::string& spareText, bool spareFlag, int64_t startMs,
            std::string& projectId, void* spare, bool audioEnabled, bool forceMode) override {
    P2pStartArgs a;
    a.linkNum = linkNum;
    a.boxAddress = boxAddress;
    a.screenCode = screenCode;
    a.ciscoRoom = ciscoRoom;
    a.boxAddressAgain = boxAddressAgain;
    // Compares addresses, not text: true only when the caller passed one string object for both
    // parameters, which the copies can no longer show.
    a.sameBoxAddressObject = &boxAddress == &boxAddressAgain;
    a.spareText = spareText;
    a.spareFlag = spareFlag;
    a.startMs = startMs;
    a.projectId = projectId;
    a.spare = spare;
    a.audioEnabled = audioEnabled;
    a.forceMode = forceMode;
    core_->Start(std::move(a));
    return 0;
  }

  void Stop() override { core_->Stop(); }

 private:
  std::shared_ptr<CaptureCore> core_;
};

}  // namespace

std::unique_ptr<P2pDesktopCapture::Impl> CreateFakeCapture(P2PDsClientSessionCb* cb,
                                                           bool scripted) {
  World& world = World::Get();
  auto core = std::make_shared<CaptureCore>(scripted ? world.NextName("capture") : "capture",
                                            cb, scripted);
  if (scripted) world.AddCapture(core);
  return std::make_unique<FakeCapture>(core);
}

}  // namespace fake
}  // namespace corvid
