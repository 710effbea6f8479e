// The telnet switch of the settings window: asks the configuration to turn
// the debug console on or off and reports the console's state as event 1184
// gives it.
//
// The console is turned on only when it has a user name and password to ask
// for (AppSettings::consoleCredentialsConfigured); it listens on loopback.
//
// Thread safety: setUseTelnetDebug from any thread; the result block is
// called on the bridge queue.
#ifndef SHELLMODEL_SAFETYSETTINGMODEL_H
#define SHELLMODEL_SAFETYSETTINGMODEL_H

#include <functional>
#include <mutex>

#include "foundation/notification.h"
#include "shellmodel/nimboqenmodel.h"

class SafetySettingModel : public NimboQenModel {
 public:
  SafetySettingModel();
  ~SafetySettingModel() override;

  using TelnetResultBlock = std::function<void(bool on)>;
  void setTelnetResultBlock(TelnetResultBlock block);
  TelnetResultBlock telnetResultBlock() const;

  void setUseTelnetDebug(bool on);
  void setUseTelnetResult(const foundation::Notification& notification);

 private:
  mutable std::mutex mu_;
  TelnetResultBlock telnetResultBlock_;
};

#endif  // SHELLMODEL_SAFETYSETTINGMODEL_H
