#include "shellmodel/appdelegatemodel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "bridge/mtconfigctrl.h"
#include "bridge/mtentityctrl.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/percent_encoding.h"
#include "foundation/url_opener.h"
#include "nex/nexdiag.h"
#include "nex/nexvos.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/nplogutil.h"
#include "shellmodel/npuncaughtexceptionhandler.h"
#include "shellmodel/shelllog.h"
#include "shellmodel/systemutil.h"
#include "shellmodel/utf8text.h"
#include "shellutil/timeutil.h"

namespace {

std::mutex& StackMu() {
  static std::mutex m;
  return m;
}
ShellStack& CurrentStack() {
  static ShellStack* s = new ShellStack(ShellStack::bridge());
  return *s;
}

constexpr size_t kRootMax = MT_BRIDGE_ROOT_DIR_MAX;
constexpr size_t kCrashFileMax = 1u << 20;

// A root the stack can use: made (0700) and short enough to be kept whole.
bool UsableRoot(const std::string& path, const char* what, std::string* reason) {
  if (path.empty()) {
    *reason = std::string("没有") + what + "（找不到主文件夹，请设置 HOME）";
    return false;
  }
  if (path.size() > kRootMax) {
    *reason = std::string(what) + "路径超过" + std::to_string(kRootMax) + "个字符：" + path;
    return false;
  }
  std::string error;
  if (!foundation::makePrivateFolder(path, &error)) {
    *reason = std::string("无法创建") + what + "：" + error;
    return false;
  }
  return true;
}

}  // namespace

ShellStack ShellStack::bridge() {
  ShellStack s;
  s.createEntity = [] { CreateMtEntity(); };
  s.setRootDir = [](const char* path, u32 kind) { return MtEntityPtr()->GetConfigCtrl()->MtSetRootDir(path, kind); };
  s.start = [](const TTerminalInfo_Api& info) { return MtEntityPtr()->MtStart(info); };
  s.initApi = [](u32 remote) { MtEntityPtr()->InitMtApi(remote); };
  s.startServices = [] { MtEntityPtr()->StartMtServices(); };
  s.setUseTelnet = [](BOOL32 on) { return MtEntityPtr()->GetConfigCtrl()->SetUseTelnetCfgCmd(on, 1); };
  s.setRlimit = [](s32 resource, s32 soft, s32 hard) { return NexSetRlimit(resource, soft, hard); };
  s.stop = [] { return MtEntityPtr()->MtStop(); };
  return s;
}

ShellStack& AppDelegateModel::stack() {
  std::lock_guard<std::mutex> g(StackMu());
  return CurrentStack();
}

void AppDelegateModel::setStack(ShellStack s) {
  std::lock_guard<std::mutex> g(StackMu());
  CurrentStack() = std::move(s);
}

AppDelegateModel::AppDelegateModel() { shellutil::TimeUtil::setCompileTime(); }

std::string AppDelegateModel::terminalTypeName(int32_t platform) {
  if (platform == 0) return kTerminalTypeIos;
  if (platform == 1) return kTerminalTypeMac;
  return std::string();
}

ServiceStartResult AppDelegateModel::startService(int32_t platform, const std::string& version) {
  {
    std::lock_guard<std::mutex> g(startMu_);
    starting_ = true;
  }
  struct StartEnd {
    AppDelegateModel* model;
    ~StartEnd() {
      {
        std::lock_guard<std::mutex> g(model->startMu_);
        model->starting_ = false;
      }
      model->startCv_.notify_all();
    }
  } end{this};
  ServiceStartResult result;
  ShellStack& s = stack();
  ShellLog("startService start");
  s.createEntity();
  TTerminalInfo_Api info{};
  const std::string typeName = terminalTypeName(platform);
  NexStrCopy(info.achModelName, typeName.c_str());
  info.emModel = kTerminalModel;
  const std::string versionString = "V" + version + "." + buildDate();
  NimboQenModel::setMtTerminalTypeName(typeName);
  NimboQenModel::setMtAppVersion(versionString);
  utf8text::Copy(info.achSoftwareVer, versionString, 32);

  // No folder would put the stack's files at "/": the start stops here.
  const std::string config = ConfigFileController::configFilePath();
  const std::string log = ConfigFileController::documentFilePath();
  if (!UsableRoot(config, "配置文件夹", &result.reason) || !UsableRoot(log, "日志文件夹", &result.reason)) {
    ShellLog("startService stopped: %s", result.reason.c_str());
    return result;
  }
  s.setRootDir(config.c_str(), 0);
  s.setRootDir(log.c_str(), 1);
  ShellLog("MtEntityPtr()->MtStart start");
  s.start(info);
  s.initApi(0);
  s.startServices();
  if (s.setupConsole) s.setupConsole();
  s.setUseTelnet(0);
  NimboQenModel::setMtStarted(true);
  if (s.setRlimit(NEX_RLIMIT_NOFILE, 320, 320) != 1) ShellLog("NexSetRlimit false");
  ShellLog("StartMtService");
  result.started = true;
  return result;
}

void AppDelegateModel::stopService() {
  {
    // A quit during the start would otherwise leave the stack running.
    std::unique_lock<std::mutex> g(startMu_);
    if (starting_) ShellLog("stopService waits for the service start");
    if (!startCv_.wait_for(g, std::chrono::milliseconds(kStartWaitMs), [this] { return !starting_; }))
      ShellLog("startService still running; the stop goes on without it");
  }
  if (!NimboQenModel::getMtStarted()) {
    ShellLog("MtStarted :NO");
    return;
  }
  if (stopped_.exchange(true)) return;
  stack().stop();
}

void AppDelegateModel::initAppDelegateModel() {
  ConfigFileController::createSystemSettingConfigFile();
  offerCrashMail();
  NPUncaughtExceptionHandler::setReportLines(appVersionString(), MacSystemUtil::systemVersion().value_or(""));
  NPUncaughtExceptionHandler::startWork([](const std::string& name, const std::string& reason,
                                           const std::vector<std::string>& callStack, bool sendMail, bool save) {
    AppDelegateModel model;
    model.sendCrashMail(callStack, name, reason, sendMail, save);
  });
  NPLogUtil::startWork();
}

std::string AppDelegateModel::crashReport(const std::vector<std::string>& callStack, const std::string& name,
                                          const std::string& reason) {
  std::string stack;
  for (size_t i = 0; i < callStack.size(); i++) stack += (i == 0 ? "" : "\n") + callStack[i];
  return "\n\n\n=============异常崩溃报告=============\n当前版本:\n" + appVersionString() + "\n崩溃发生的时间:\n " +
         shellutil::TimeUtil::getCurrentPreciseSystemTime() + "\n系统版本:\n" + MacSystemUtil::systemVersion().value_or("") +
         "\n\n崩溃类型:\n" + name + "\n崩溃原因:\n" + reason + "\n\n\n\n堆栈信息:\n" + stack;
}

void AppDelegateModel::sendCrashMail(const std::vector<std::string>& callStack, const std::string& name,
                                     const std::string& reason, bool isSendEmail, bool isSaveCrash) {
  const std::string report = crashReport(callStack, name, reason);
  ShellLogText(report);
  if (reason.rfind("Could not load NIB", 0) == 0) {
    ShellLog("Could not load NIB ,cpfd()");
    NPLogUtil::npFdLog();
  }
  if (isSaveCrash) ConfigFileController::saveCrashContent(report);
  // The mail is offered at the next start: a crashing process opens nothing.
  if (isSendEmail) {
    if (auto folder = ConfigFileController::crashFolderPath())
      foundation::writeFileAtomically(*folder + "/" + kCrashMailMarkName, "", 0600);
  }
}

std::string AppDelegateModel::crashMailUrl(const std::string& recipient, const std::string& report,
                                           const std::string& crashFilePath) {
  std::string body = report.substr(0, utf8text::PrefixLength(report, kCrashMailBodyMax));
  if (body.size() < report.size()) body += "\n…";
  body += "\n\n崩溃文件: " + crashFilePath;
  return "mailto:" + foundation::percentEncode(recipient, "@") + "?cc=&bcc=&subject=" +
         foundation::percentEncode("崩溃日志") + "&body=" + foundation::percentEncode(body);
}

bool AppDelegateModel::offerCrashMail() {
  const std::optional<std::string> folder = ConfigFileController::crashFolderPath();
  if (!folder) return false;
  const std::string mark = *folder + "/" + kCrashMailMarkName;
  struct stat st {};
  if (lstat(mark.c_str(), &st) != 0) return false;
  unlink(mark.c_str());
  const std::string file = *folder + "/" + kCrashFileName;
  std::string report;
  if (foundation::readFileLimited(file, kCrashFileMax, &report) != foundation::FileStatus::kOk) {
    ShellLog("crash mail: the crash file is not readable; no mail");
    return false;
  }
  ShellLog("crash mail: offering the report of the last crash");
  return foundation::openUrl(crashMailUrl(appSettings().crashMailRecipient, report, file));
}
