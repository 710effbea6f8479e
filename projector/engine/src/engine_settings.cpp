/*
 * Keeps one process-wide settings value behind a mutex; a reader gets a copy and a write replaces
 * the whole value, so nobody sees half an update.
 */
#include "engine/engine_settings.h"

#include <mutex>

namespace qmp {

namespace {
std::mutex& SettingsMutex() {
  static std::mutex mu;
  return mu;
}
EngineSettings& Settings() {
  static EngineSettings settings;
  return settings;
}
}  // namespace

EngineSettings GetEngineSettings() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Settings();
}

void SetEngineSettings(const EngineSettings& settings) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  Settings() = settings;
}

}  // namespace qmp
