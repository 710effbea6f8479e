#include "shellmodel/configfilecontroller.h"

#include <sys/stat.h>

#include "foundation/files.h"
#include "foundation/folders.h"
#include "shellmodel/shelllog.h"

namespace {

constexpr char kSystemFolder[] = "System";
constexpr char kSystemSettingFile[] = "SystemSetting.plist";
constexpr char kLoginUserFile[] = "LoginUser.plist";
// Dumps are bounded: a back-trace of every thread stays far below this.
constexpr size_t kDumpMax = 8u << 20;

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> Folder(const std::string& root, const std::string& relative) {
  if (root.empty()) return std::nullopt;
  const std::string path = relative.empty() ? root : root + "/" + relative;
  std::string error;
  if (!foundation::makePrivateFolder(path, &error)) {
    ShellLog("ConfigFileController: %s", error.c_str());
    return std::nullopt;
  }
  return path;
}

// A single path component we make ourselves (a time stamp, a file name).
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

foundation::PlistDict DefaultSettings() {
  foundation::PlistDict d;
  d[kAutoConfigServerAddressKey] = true;
  d[kServerAddressKey] = std::string();
  return d;
}

std::optional<std::string> SaveText(const std::string& folder, const std::string& file, const std::string& text) {
  if (text.size() > kDumpMax) {
    ShellLog("ConfigFileController: %s not written, %zu bytes", file.c_str(), text.size());
    return std::nullopt;
  }
  const std::string path = folder + "/" + file;
  std::string error;
  if (!foundation::writeFileAtomically(path, text, 0600, &error)) {
    ShellLog("ConfigFileController: %s", error.c_str());
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> SaveDump(const std::string& text, const std::string& directory, const char* file) {
  std::string relative = "Thread";
  if (!directory.empty()) {
    if (!PlainName(directory)) {
      ShellLog("ConfigFileController: dump folder name refused");
      return std::nullopt;
    }
    relative += "/" + directory;
  }
  const std::optional<std::string> folder = Folder(ConfigFileController::documentFilePath(), relative);
  if (!folder) return std::nullopt;
  return SaveText(*folder, file, text);
}

}  // namespace

std::string ConfigFileController::configFilePath() { return foundation::configRoot(); }
std::string ConfigFileController::documentFilePath() { return foundation::stateRoot(); }

std::optional<std::string> ConfigFileController::dataFilePath(const std::string& name) {
  if (!PlainName(name)) return std::nullopt;
  const std::optional<std::string> folder = Folder(configFilePath(), "");
  if (!folder) return std::nullopt;
  return *folder + "/" + name;
}

std::optional<std::string> ConfigFileController::dataFilePathInDocument(const std::string& name) {
  if (!PlainName(name)) return std::nullopt;
  const std::optional<std::string> folder = Folder(documentFilePath(), "");
  if (!folder) return std::nullopt;
  return *folder + "/" + name;
}

std::optional<std::string> ConfigFileController::getSystemSettingPath() {
  const std::optional<std::string> folder = Folder(configFilePath(), kSystemFolder);
  if (!folder) return std::nullopt;
  return *folder + "/" + kSystemSettingFile;
}

void ConfigFileController::createSystemSettingConfigFile() {
  const std::optional<std::string> path = getSystemSettingPath();
  if (!path) return;
  if (Exists(*path)) {
    const foundation::PlistResult r = foundation::readPlistDict(*path);
    if (r.ok()) {
      ShellLog("本地系统设置文件已存在");
      return;
    }
    ShellLog("SystemSetting.plist unreadable (%s); written again with the defaults", r.error.c_str());
  }
  std::string error;
  if (foundation::writePlistFile(*path, DefaultSettings(), &error) != foundation::PlistStatus::kOk)
    ShellLog("SystemSetting.plist not written: %s", error.c_str());
}

std::optional<foundation::PlistValue> ConfigFileController::getSystemSettingPathValueWithKey(const std::string& key) {
  const std::optional<std::string> path = getSystemSettingPath();
  if (!path || !Exists(*path)) {
    ShellLog("getSystemSettingPathValueWithKey 本地配置文件不存在");
    return std::nullopt;
  }
  const foundation::PlistResult r = foundation::readPlistDict(*path);
  if (!r.ok()) {
    ShellLog("getSystemSettingPathValueWithKey SystemSetting.plist unreadable: %s", r.error.c_str());
    return std::nullopt;
  }
  const foundation::PlistDict& d = *r.value.dict();
  auto it = d.find(key);
  if (it == d.end()) {
    ShellLog("getSystemSettingPathValueWithKey 这个是新增的KEY");
    return std::nullopt;
  }
  return it->second;
}

void ConfigFileController::modifySystemSettingPathValueOnKey(const std::string& key,
                                                             const foundation::PlistValue& value) {
  const std::optional<std::string> path = getSystemSettingPath();
  if (!path || !Exists(*path)) {
    ShellLog("modifySystemSettingPathValueOnKey 本地配置文件不存在");
    return;
  }
  foundation::PlistResult r = foundation::readPlistDict(*path);
  foundation::PlistDict d;
  if (r.ok()) {
    d = *r.value.dict();
  } else {
    ShellLog("modifySystemSettingPathValueOnKey SystemSetting.plist unreadable (%s); the defaults stand in",
             r.error.c_str());
    d = DefaultSettings();
  }
  d[key] = value;
  std::string error;
  if (foundation::writePlistFile(*path, d, &error) != foundation::PlistStatus::kOk)
    ShellLog("SystemSetting.plist not written: %s", error.c_str());
}

foundation::Queue& ConfigFileController::loginUserQueue() {
  static std::shared_ptr<foundation::Queue>* q =
      new std::shared_ptr<foundation::Queue>(foundation::Queue::makeSerial("LoginUserQueue"));
  return **q;
}

std::optional<std::string> ConfigFileController::getSystemSettingLoginUserFilePath() {
  const std::optional<std::string> folder = Folder(configFilePath(), kSystemFolder);
  if (!folder) return std::nullopt;
  return *folder + "/" + kLoginUserFile;
}

std::optional<foundation::PlistArray> ConfigFileController::getSystemAllLoginUserArray() {
  std::optional<foundation::PlistArray> out;
  loginUserQueue().sync([&] {
    const std::optional<std::string> path = getSystemSettingLoginUserFilePath();
    if (!path || !Exists(*path)) {
      ShellLog("getSystemLoginUserFile 本地配置文件不存在");
      return;
    }
    const foundation::PlistResult r = foundation::readPlistArray(*path);
    if (!r.ok()) {
      ShellLog("getSystemLoginUserFile LoginUser.plist unreadable: %s", r.error.c_str());
      return;
    }
    out = *r.value.array();
  });
  return out;
}

bool ConfigFileController::writeLoginUserArray(const foundation::PlistArray& users) {
  bool ok = false;
  loginUserQueue().sync([&] {
    const std::optional<std::string> path = getSystemSettingLoginUserFilePath();
    if (!path) return;
    std::string error;
    ok = foundation::writePlistFile(*path, users, &error) == foundation::PlistStatus::kOk;
    if (!ok) ShellLog("LoginUser.plist not written: %s", error.c_str());
  });
  return ok;
}

bool ConfigFileController::saveLoginUserInformationToSystemFile(const foundation::PlistDict& entry) {
  auto name = entry.find(kUsernameKey);
  if (name == entry.end() || name->second.string() == nullptr) {
    ShellLog("saveLoginUserInformationToSystemFile: the entry has no Username");
    return false;
  }
  const std::string user = *name->second.string();
  bool ok = false;
  loginUserQueue().sync([&] {
    const std::optional<std::string> path = getSystemSettingLoginUserFilePath();
    if (!path) return;
    foundation::PlistArray users;
    if (Exists(*path)) {
      const foundation::PlistResult r = foundation::readPlistArray(*path);
      if (!r.ok()) {
        ShellLog("saveLoginUserInformationToSystemFile: LoginUser.plist unreadable (%s); left as it is",
                 r.error.c_str());
        return;
      }
      users = *r.value.array();
      for (auto it = users.begin(); it != users.end(); ++it) {
        const foundation::PlistDict* d = it->dict();
        if (d == nullptr) continue;
        auto u = d->find(kUsernameKey);
        if (u != d->end() && u->second.string() != nullptr && *u->second.string() == user) {
          users.erase(it);
          break;
        }
      }
    }
    foundation::PlistArray updated;
    updated.reserve(users.size() + 1);
    updated.emplace_back(entry);
    for (foundation::PlistValue& v : users) updated.push_back(std::move(v));
    users.swap(updated);
    std::string error;
    ok = foundation::writePlistFile(*path, users, &error) == foundation::PlistStatus::kOk;
    if (!ok) ShellLog("LoginUser.plist not written: %s", error.c_str());
  });
  return ok;
}

std::optional<std::string> ConfigFileController::saveMainThreadContent(const std::string& text,
                                                                        const std::string& directory) {
  return SaveDump(text, directory, "MainThreadFile.txt");
}

std::optional<std::string> ConfigFileController::saveThreadContent(const std::string& text,
                                                                    const std::string& directory) {
  return SaveDump(text, directory, "AllThreadFile.txt");
}

std::optional<std::string> ConfigFileController::crashFolderPath() { return Folder(documentFilePath(), "Crash"); }

std::optional<std::string> ConfigFileController::saveCrashContent(const std::string& text) {
  const std::optional<std::string> folder = crashFolderPath();
  if (!folder) return std::nullopt;
  return SaveText(*folder, "CrashFile.txt", text);
}
