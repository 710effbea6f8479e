// The application model: starts the terminal stack through the bridge on a
// worker thread and stops it when the application quits, installs the crash
// handler and the console commands, and writes crash reports.
//
// Service start, in order: the bridge singleton; the start record (model 3,
// the terminal type name, the version "V6.1.0.3.0.<yyyyMMdd>"); the
// configuration root and the log root; MtStart; InitMtApi(0);
// StartMtServices; the console's credentials and loopback address; the
// telnet console off; MtStarted; the open-file limit. Without a usable
// configuration or log folder the start stops before the stack and says
// why.
//
// Thread safety: startService on one worker; the rest on the main thread.
#ifndef SHELLMODEL_APPDELEGATEMODEL_H
#define SHELLMODEL_APPDELEGATEMODEL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mtconvert/mtapirecords.h"
#include "shellmodel/nimboqenmodel.h"

// What the service start and stop call of the stack. bridge() gives the
// bridge's calls; tests record instead.
struct ShellStack {
  std::function<void()> createEntity;
  std::function<u32(const char* path, u32 kind)> setRootDir;
  std::function<u32(const TTerminalInfo_Api& info)> start;
  std::function<void(u32 remote)> initApi;
  std::function<void()> startServices;
  // Gives the console what it needs before it can be switched on; may be
  // empty.
  std::function<void()> setupConsole;
  std::function<u32(BOOL32 on)> setUseTelnet;
  std::function<BOOL32(s32 resource, s32 soft, s32 hard)> setRlimit;
  std::function<u32()> stop;

  static ShellStack bridge();
};

struct ServiceStartResult {
  bool started = false;
  std::string reason;  // why not, for the login window
};

class AppDelegateModel : public NimboQenModel {
 public:
  // Terminal type names by platform.
  static constexpr char kTerminalTypeIos[] = "Stellon Meetings for iOS";
  static constexpr char kTerminalTypeMac[] = "Stellon Meetings for MacOS";
  static constexpr s32 kTerminalModel = 3;

  AppDelegateModel();

  // The stack in use (the bridge's unless replaced).
  static ShellStack& stack();
  static void setStack(ShellStack stack);

  static std::string terminalTypeName(int32_t platform);

  ServiceStartResult startService(int32_t platform, const std::string& version);
  // Stops the stack once, and only when it was started; a start under way
  // is waited for first (up to kStartWaitMs).
  void stopService();
  static constexpr int kStartWaitMs = 60000;
  void initAppDelegateModel();

  void sendCrashMail(const std::vector<std::string>& callStack, const std::string& name, const std::string& reason,
                     bool isSendEmail, bool isSaveCrash);
  // The crash report's text.
  static std::string crashReport(const std::vector<std::string>& callStack, const std::string& name,
                                 const std::string& reason);
  // A mail draft address of the report: each part escaped, the body cut to
  // kCrashMailBodyMax bytes at a character boundary, the crash file named.
  static constexpr size_t kCrashMailBodyMax = 1500;
  static std::string crashMailUrl(const std::string& recipient, const std::string& report,
                                  const std::string& crashFilePath);
  // Opens the mail draft a crash of an earlier run asked for, once.
  static bool offerCrashMail();

 private:
  std::atomic<bool> stopped_{false};
  std::mutex startMu_;
  std::condition_variable startCv_;
  bool starting_ = false;
};

#endif  // SHELLMODEL_APPDELEGATEMODEL_H
