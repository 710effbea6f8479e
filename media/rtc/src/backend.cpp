/*
 * Keeps a table of RTC backends by name and routes the library's static factory calls and desktop
 * capture to the one in force. Choose and Register fill the process-wide state, and Current
 * resolves a name from the environment setting, then the process's choice, then the first built-in
 * row. The statics ask Current afresh on each call, so a Register or Choose has to come before the
 * first call that depends on it. With no matching backend they fall back to a no-op, 0 or a failed
 * result.
 */
#include "rtc/backend/backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/log.h"

namespace corvid {
namespace backend {
namespace {

struct BackendRow {
  const char* name;
  Backend& (*get)();
};

// One row per backend; an unset or empty setting names the first.
const BackendRow kBackends[] = {
    {"fake", &FakeBackend},
};

// Allocated on first use and never destroyed, so the lock still works for code that runs during
// static initialisation or at process exit.
std::mutex& RegistryMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

// Callers hold RegistryMutex for as long as they use the returned reference, since a push_back may
// move the rows.
std::vector<BackendRow>& Registered() {
  static auto* rows = new std::vector<BackendRow>();
  return *rows;
}

// The process's choice: set once under the registry's lock, never freed,
// so every reader's text stays valid.
std::atomic<const char*> g_chosen{nullptr};

}  // namespace

// The first non-null fallback wins: with no setting, Choose("a") and then Choose("b") both return
// "a". A non-empty setting overrides the result, yet the fallback is still stored.
const char* Choose(const char* fallback) {
  {
    // Makes the null check and the store one step, so two threads cannot both set the choice.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (g_chosen.load() == nullptr && fallback != nullptr) {
      g_chosen.store((new std::string(fallback))->c_str());
    }
  }
  const char* setting = getenv(kBackendSetting);
  if (setting != nullptr && *setting != '\0') return setting;
  const char* chosen = g_chosen.load();
  return chosen != nullptr ? chosen : kBackends[0].name;
}

// A name already present keeps its first getter, and the repeat is ignored. The row stores the
// name pointer itself, so the text must live as long as the process.
void Register(const char* name, Backend& (*get)()) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (const BackendRow& row : kBackends) {
    if (std::string(name) == row.name) return;
  }
  for (const BackendRow& row : Registered()) {
    if (std::string(name) == row.name) return;
  }
  Registered().push_back({name, get});
}

bool IsRegistered(const std::string& name) {
  for (const BackendRow& row : kBackends) {
    if (name == row.name) return true;
  }
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (const BackendRow& row : Registered()) {
    if (name == row.name) return true;
  }
  return false;
}

std::vector<Backend*> All() {
  std::vector<Backend*> all;
  for (const BackendRow& row : kBackends) all.push_back(&row.get());
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // The getter runs with the registry locked, so it must not call back into a function here that
  // takes the same non-recursive mutex.
  for (const BackendRow& row : Registered()) all.push_back(&row.get());
  return all;
}

// Returns nullptr for an unknown name, which callers must check.
Backend* Current() {
  const char* setting = getenv(kBackendSetting);
  const char* chosen = g_chosen.load();
  const std::string name = setting != nullptr && *setting != '\0' ? setting
                           : chosen != nullptr                     ? chosen
                                                                   : kBackends[0].name;
  for (const BackendRow& row : kBackends) {
    if (name == row.name) return &row.get();
  }
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (const BackendRow& row : Registered()) {
    if (name == row.name) return &row.get();
  }
  // Guarded by the registry lock still held here; each unknown name is logged once, however often
  // it is looked up.
  static std::set<std::string> reported;
  if (reported.insert(name).second) {
    foundation::logf(foundation::LogLevel::kError, "RTC backend \"%s\" unknown: nothing is created",
                     name.c_str());
  }
  return nullptr;
}

}  // namespace backend

MediaStreamInterface::~MediaStreamInterface() = default;
AudioTrackInterface::~AudioTrackInterface() = default;
VideoTrackInterface::~VideoTrackInterface() = default;
VideoRenderer::~VideoRenderer() = default;
RTCMediaCallback::~RTCMediaCallback() = default;
PeerConnectionInterface::~PeerConnectionInterface() = default;
PeerConnectionFactoryInterface::~PeerConnectionFactoryInterface() = default;

// The text keeps nine significant digits while real keeps the full number: 1234567.891 gives
// "1234567.89".
StatsValue StatsValue::Real(std::string name, double number) {
  StatsValue v;
  v.name = std::move(name);
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", number);
  v.value = text;
  v.type = kReal;
  v.real = number;
  return v;
}
P2PDsClientSessionCb::~P2PDsClientSessionCb() = default;

void PeerConnectionFactoryInterface::SetFieldTrails(const std::string& trials) {
  if (backend::Backend* b = backend::Current()) b->SetFieldTrials(trials);
}

std::unique_ptr<FactoryCreateResult> PeerConnectionFactoryInterface::Create() {
  if (backend::Backend* b = backend::Current()) {
    // A null result from the backend falls through to the failed one below, which keeps the
    // promise that Create never returns null.
    if (auto result = b->Create()) return result;
  }
  auto failed = std::make_unique<FactoryCreateResult>();
  failed->state = kFactoryCreateFailed;
  return failed;
}

void PeerConnectionFactoryInterface::UpdateFieldTrials(const std::string& name,
                                                       const std::string& value) {
  if (backend::Backend* b = backend::Current()) b->UpdateFieldTrial(name, value);
}

int PeerConnectionFactoryInterface::GetConfigIntVar(int variable) {
  backend::Backend* b = backend::Current();
  return b != nullptr ? b->GetConfigIntVar(variable) : 0;
}

void PeerConnectionFactoryInterface::SetConfigIntVar(int variable, int value) {
  if (backend::Backend* b = backend::Current()) b->SetConfigIntVar(variable, value);
}

P2pDesktopCapture::P2pDesktopCapture(P2PDsClientSessionCb* callback) {
  backend::Backend* b = backend::Current();
  // The backend is picked once, at construction; a later change of setting does not move this
  // capture. Start and stop use impl_ without a null check, so a failing capture fills in when
  // there is no backend.
  impl_ = b != nullptr ? b->CreateCapture(callback) : backend::CreateFailingCapture(callback);
}

P2pDesktopCapture::~P2pDesktopCapture() = default;

int P2pDesktopCapture::startDesktopCapture(int linkNum, std::string& boxAddress,
                                           std::string& screenCode, bool ciscoRoom,
                                           std::string& boxAddressAgain, std::string& spareText,
                                           bool spareFlag, int64_t startMs, std::string& projectId,
                                           void* spare, bool audioEnabled, bool forceMode) {
  return impl_->Start(linkNum, boxAddress, screenCode, ciscoRoom, boxAddressAgain, spareText,
                      spareFlag, startMs, projectId, spare, audioEnabled, forceMode);
}

void P2pDesktopCapture::stopDesktopCapture() { impl_->Stop(); }

}  // namespace corvid
