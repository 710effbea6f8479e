/*
 * Switches the debug console on or off through the configuration controller and tells a registered
 * block the outcome. The request and its answer are separate: setUseTelnetDebug sends a command,
 * and event 1184 later brings the value that setUseTelnetResult passes to the block. The block is
 * shared state guarded by mu_.
 */
#include "shellmodel/safetysettingmodel.h"

#include "bridge/mtconfigctrl.h"
#include "bridge/mtentityctrl.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/personout.h"
#include "shellmodel/shelllog.h"

SafetySettingModel::SafetySettingModel() {
  MtcSubscribeEvent(1184, this, [this](const foundation::Notification& n) { setUseTelnetResult(n); });
}

SafetySettingModel::~SafetySettingModel() { MtcUnsubscribeEvent(1184, this); }

void SafetySettingModel::setTelnetResultBlock(TelnetResultBlock block) {
  std::lock_guard<std::mutex> g(mu_);
  telnetResultBlock_ = std::move(block);
}

SafetySettingModel::TelnetResultBlock SafetySettingModel::telnetResultBlock() const {
  // Hands out a copy, so the block runs with mu_ released and may itself replace the block without
  // a deadlock.
  std::lock_guard<std::mutex> g(mu_);
  return telnetResultBlock_;
}

void SafetySettingModel::setUseTelnetDebug(bool on) {
  if (!NimboQenModel::getMtStarted() || MtEntityPtr() == nullptr) {
    ShellLog("MtStarted :NO");
    return;
  }
  // Only switching on needs credentials; switching off goes through without them.
  if (on && !appSettings().consoleCredentialsConfigured) {
    // The log keeps it with the shell's lines; the person reads why the
    // console stays off.
    ShellLog("telnet: no user name and password are configured for the debug console; it stays off");
    PersonPrintf("console: no user name and password are configured for the debug console; it stays off");
    // No command is sent on this path, so the block is told "off" directly instead of through
    // event 1184.
    if (TelnetResultBlock block = telnetResultBlock()) block(false);
    return;
  }
  MtEntityPtr()->GetConfigCtrl()->SetUseTelnetCfgCmd(on ? 1 : 0, 1);
}

void SafetySettingModel::setUseTelnetResult(const foundation::Notification& notification) {
  ShellLog("setUseTelnetResult");
  const foundation::Value* v = notification.value("BOOL32");
  const std::optional<int32_t> on = v != nullptr ? v->int32Value() : std::nullopt;
  // A missing or unusable value is not read as "off": the block is not called at all.
  if (!on) {
    ShellLog("setUseTelnetResult: no usable BOOL32; ignored");
    return;
  }
  if (TelnetResultBlock block = telnetResultBlock()) block(*on != 0);
}
