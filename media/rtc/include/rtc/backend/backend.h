// The seam between the library surface and the backends that implement it.
// The surface's statics and the desktop capture forward here; a backend is
// one row of the table in backend.cpp, and a backend in a library of its own
// (one that links what this library must not) adds itself with Register,
// built on the kit of this folder.
#ifndef RTC_BACKEND_BACKEND_H
#define RTC_BACKEND_BACKEND_H

#include <memory>
#include <string>
#include <vector>

#include "rtc/desktop_capture.h"
#include "rtc/peer_connection.h"

namespace corvid {

class P2pDesktopCapture::Impl {
 public:
  virtual ~Impl() = default;
  virtual int Start(int linkNum, std::string& boxAddress, std::string& screenCode, bool ciscoRoom,
                    std::string& boxAddressAgain, std::string& spareText, bool spareFlag,
                    int64_t startMs, std::string& projectId, void* spare, bool audioEnabled,
                    bool forceMode) = 0;
  virtual void Stop() = 0;
};

namespace backend {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void SetFieldTrials(const std::string& trials) = 0;
  virtual void UpdateFieldTrial(const std::string& name, const std::string& value) = 0;
  virtual int GetConfigIntVar(int variable) = 0;
  virtual void SetConfigIntVar(int variable, int value) = 0;
  virtual std::unique_ptr<FactoryCreateResult> Create() = 0;
  virtual std::unique_ptr<P2pDesktopCapture::Impl> CreateCapture(P2PDsClientSessionCb* cb) = 0;
  // Releases what is left of the backend's connections and waits up to ms
  // for them to be down; false when some still run. A backend whose
  // connections end with their release has nothing to wait for.
  virtual bool EndConnectionsForExit(int /*ms*/) { return true; }
};

// The backend the setting names, else the one the process chose (Choose),
// else the fake; null for a name no backend has (logged once per name).
Backend* Current();

// The process's choice, kept in the process (never in its environment: the
// host's other threads may read that meanwhile): the first fallback given
// stays for the process. Returns the backend's name Current uses: the
// setting's when it names one, else the choice. The text stays valid for the
// process while the setting does not change.
const char* Choose(const char* fallback);

// Adds a backend that lives in a target of its own (it links what this
// library must not); a name already known is left as it is.
void Register(const char* name, Backend& (*get)());

// Whether a backend of that name is in the table.
bool IsRegistered(const std::string& name);
// Every backend in the table, the fake first.
std::vector<Backend*> All();

// The bitrate (kbit/s) a new track's encoder takes: the configured one when
// it is sensible (1 to 100000), else fallback.
inline int EncoderKbps(int configured, int fallback) {
  return configured > 0 && configured <= 100000 ? configured : fallback;
}

// The fake (src/fake/), the table's first row.
Backend& FakeBackend();
// A capture that only reports a failed connection (-31), for a setting that
// names no backend.
std::unique_ptr<P2pDesktopCapture::Impl> CreateFailingCapture(P2PDsClientSessionCb* cb);

}  // namespace backend
}  // namespace corvid

#endif  // RTC_BACKEND_BACKEND_H
