// Settings of the projection engine: values a deployment may change, with
// their built-in defaults. Never logged.
//
// Thread safety: any thread; each read takes a copy under a lock.
#ifndef ENGINE_ENGINE_SETTINGS_H
#define ENGINE_ENGINE_SETTINGS_H

#include <string>

namespace qmp {

struct EngineSettings {
  // "client_identifiers" of a meeting projection's join information.
  std::string clientIdentifiers = "Hm7Q2xw9Lr4Tk8Nv3Pz6Bc1Jd5Fg0Ys2W";
  // "turnIp" of both joins: a private-network address.
  std::string turnIp = "10.20.30.40";
};

EngineSettings GetEngineSettings();
void SetEngineSettings(const EngineSettings& settings);

}  // namespace qmp

#endif  // ENGINE_ENGINE_SETTINGS_H
