// The application's folders and files.
//
// - configuration folder: the configuration root ($XDG_CONFIG_HOME/nimbo),
//   holding "System/SystemSetting.plist" and "System/LoginUser.plist"; the
//   stack keeps its configuration below it too;
// - document folder: the state root ($XDG_STATE_HOME/nimbo), holding
//   "NPLog.txt", the back-trace dumps under "Thread/<stamp>/" and
//   "Crash/CrashFile.txt"; the stack keeps its logs below it.
//
// Folders are made (0700, with their parents) when an operation needs them;
// a folder that cannot be made gives no path, and what would have been
// written there is not. Property lists are XML and replaced atomically, so a
// reader sees the old or the new file whole; missing or unreadable files and
// keys are logged and read as absent.
//
// Thread safety: any thread. The login-user list is read and written only on
// loginUserQueue(), which every operation on it uses (a call made on that
// queue runs inline); the settings file is written from the main thread.
#ifndef SHELLMODEL_CONFIGFILECONTROLLER_H
#define SHELLMODEL_CONFIGFILECONTROLLER_H

#include <optional>
#include <string>

#include "foundation/plist.h"
#include "foundation/queue.h"

inline constexpr char kAutoConfigServerAddressKey[] = "AutoConfigServerAddress";
inline constexpr char kServerAddressKey[] = "ServerAddress";
inline constexpr char kUsernameKey[] = "Username";
inline constexpr char kSavePasswordKey[] = "SavePassword";
inline constexpr char kAutoLoginKey[] = "AutoLogin";

class ConfigFileController {
 public:
  // Empty when there is no home folder to put it in. Not created.
  static std::string configFilePath();
  static std::string documentFilePath();

  // name inside the folder, the folder made when missing; nothing when that
  // fails.
  static std::optional<std::string> dataFilePath(const std::string& name);
  static std::optional<std::string> dataFilePathInDocument(const std::string& name);

  // "SystemSetting.plist": made with "AutoConfigServerAddress" YES and
  // "ServerAddress" empty when missing, or when it is not a readable
  // dictionary (logged); left alone otherwise.
  static void createSystemSettingConfigFile();
  static std::optional<std::string> getSystemSettingPath();
  static std::optional<foundation::PlistValue> getSystemSettingPathValueWithKey(const std::string& key);
  // Sets key in the file. A missing file is not written (it is made at
  // every start); an unreadable one is made again with the defaults first.
  static void modifySystemSettingPathValueOnKey(const std::string& key, const foundation::PlistValue& value);

  // "LoginUser.plist": the accounts that signed in, the most recent first,
  // one entry per "Username".
  static std::optional<std::string> getSystemSettingLoginUserFilePath();
  // Puts entry first, dropping an older entry of the same "Username". False
  // when the file exists but is not an array (it stays as it is), when the
  // entry has no text "Username", or when the write fails.
  static bool saveLoginUserInformationToSystemFile(const foundation::PlistDict& entry);
  // The whole list; nothing when the file is absent or not an array.
  static std::optional<foundation::PlistArray> getSystemAllLoginUserArray();
  // Replaces the whole list.
  static bool writeLoginUserArray(const foundation::PlistArray& users);
  static foundation::Queue& loginUserQueue();

  // Thread/<directory>/MainThreadFile.txt and .../AllThreadFile.txt (an
  // empty directory writes into Thread), Crash/CrashFile.txt. The path
  // written, or nothing.
  static std::optional<std::string> saveMainThreadContent(const std::string& text, const std::string& directory);
  static std::optional<std::string> saveThreadContent(const std::string& text, const std::string& directory);
  static std::optional<std::string> saveCrashContent(const std::string& text);
  // The crash folder, made when missing.
  static std::optional<std::string> crashFolderPath();
};

#endif  // SHELLMODEL_CONFIGFILECONTROLLER_H
