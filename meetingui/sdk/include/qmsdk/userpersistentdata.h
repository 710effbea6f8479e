// The meeting library's user settings: one property list per host
// application, "<application id>.plist" in the configuration root (see
// foundation/folders.h; "QenMeetingUISDK.plist" when the host gives no id),
// typed reads and writes, encrypted texts, and one named pair per setting.
//
// One serial queue owns the file: every operation runs there (a caller
// waits for it), the file is read once, on first use, and every write
// replaces it atomically before the write returns; a write answers whether
// that worked (the value stays in memory either way).
//
// Encrypted texts are AES-256 under the key text (setEncryptionKeyText,
// default ""), stored as data. A value written under one key text reads back
// only under the same one.
//
// The access token ("KEY_ACCESS_TOKEN") is kept by the Secret Service, never
// in the file. Without a Secret Service it is kept in memory for the run and
// the log says so. A token found in an older file, encrypted or plain, is
// moved out of it on first use and removed from the file.
//
// Bad input: a file that is no property list, or not a dictionary, reads as
// empty with a log line (the next write replaces it); a value of the wrong
// type reads as the setting's default, with a log line. Nothing throws.
//
// Thread safety: any thread. The Secret Service calls block on the session
// bus; so does every operation waiting behind one.
#ifndef QMSDK_USERPERSISTENTDATA_H
#define QMSDK_USERPERSISTENTDATA_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "secret/secret_store.h"

namespace foundation {
class Queue;
class PlistValue;
}  // namespace foundation

// The settings of the key table, in its order.
enum class QMSetting {
  kWorkId,
  kAccessToken,
  kSysUmid,
  kUserEmpType,
  kPipeName,
  kVornikTrack,
  kMeetingNoteUrl,
  kQenNames,
  kDeviceVideoInput,
  kDeviceAudioOutput,
  kDeviceAudioInput,
  kEnableAecDump,
  kEnableBeautyFlag,
  kEnterAudioEnable,
  kEnterVideoEnable,
  kNewVersionTips,
  kNewMeetingNoteTips,
  kSupportVideoBeauty,
  kMissedCall,
  kUnreadMessage,
  kClientMeetingInfoList,
};

enum class QMSettingType {
  kSecureText,  // encrypted text, stored as data
  kSecret,      // text in the Secret Service
  kText,
  kBool,
  kMarker,  // YES once the key exists, whatever it holds
  kInteger,
  kRecords,  // an array
};

// What a setting reads as while its key is absent.
enum class QMSettingDefault { kNothing, kEmptyText, kNo, kZero, kStaffFlag };

struct QMSettingRow {
  QMSetting setting;
  const char* key;
  QMSettingType type;
  QMSettingDefault absent;
  bool writeBack;  // the default is stored when first read
};

// The key table, one row per setting; the named operations go through it.
const QMSettingRow* QMSettingRows(size_t* count);
const QMSettingRow& QMSettingRowOf(QMSetting setting);

class UserPersistentData {
 public:
  // Camera, speaker and microphone ids.
  enum DeviceType { kVideoInput = 1, kAudioOutput = 2, kAudioInput = 3 };

  // The one store of the process, over the host's file and the Secret
  // Service, made on first use.
  static UserPersistentData& sharedInstance();

  // A store over path (no file when empty: memory only) keeping the access
  // token in secrets (null: memory only); account names the token there.
  UserPersistentData(std::string path, std::shared_ptr<secret::Store> secrets, std::string account);
  ~UserPersistentData();
  UserPersistentData(const UserPersistentData&) = delete;
  UserPersistentData& operator=(const UserPersistentData&) = delete;

  // The key text of encrypted texts, for every store; "" until set.
  static void setEncryptionKeyText(const std::string& keyText);
  static std::string encryptionKeyText();

  // Replaces where the access token is kept (null: memory only). The token
  // read so far is forgotten.
  void setSecretStore(std::shared_ptr<secret::Store> secrets);
  const std::string& path() const { return path_; }

  // Typed operations. Writing nothing removes the key. Reads give nothing,
  // "", NO, 0 or 0.0 for a missing key or a value of another type.
  bool writeString(const std::optional<std::string>& value, const std::string& key);
  // Nothing also for an empty text.
  std::optional<std::string> readStringWithKey(const std::string& key);
  bool writeSecureString(const std::optional<std::string>& value, const std::string& key);
  // "" also for a value that does not decrypt or is not UTF-8 text.
  std::string readSecureStringWithKey(const std::string& key);
  bool writeBOOL(bool value, const std::string& key);
  bool readBOOLWithKey(const std::string& key);
  bool writeInteger(int64_t value, const std::string& key);
  int64_t readIntegerWithKey(const std::string& key);
  bool writeDouble(double value, const std::string& key);
  double readDoubleWithKey(const std::string& key);
  // Rewrites the plain text under key encrypted; false when there is none.
  bool convertDefaultsWithKey(const std::string& key);

  // Named operations of the key table.
  std::string readWorkId();
  // The work id; one of decimal digits only without its leading zeros, as
  // text of any length ("007" is "7"; "" and "000" are "0").
  std::string readNormalizeWorkId();
  bool writeWorkId(const std::optional<std::string>& workId);
  std::optional<std::string> readAccessToken();
  // True once the Secret Service holds the token (or has dropped it, for
  // nothing); false when it is kept in memory only.
  bool writeAccessToken(const std::optional<std::string>& token);
  std::optional<std::string> readSysUmid();
  bool writeSysUMid(const std::optional<std::string>& value);
  std::optional<std::string> readUserEmpType();
  bool writeUserEmpType(const std::optional<std::string>& value);
  std::optional<std::string> readPipeName();
  bool writePipeName(const std::optional<std::string>& value);
  std::optional<std::string> readVornikTrack();
  bool writeVornikTrack(const std::optional<std::string>& value);
  std::optional<std::string> readMeetingNoteUrl();
  std::optional<std::string> readQenNames();
  bool writeQenNames(const std::optional<std::string>& value);
  // Types 1 to 3; another type reads "" and writes nothing (false).
  std::optional<std::string> readDeviceWithType(int type);
  bool writeDevice(const std::optional<std::string>& device, int type);
  bool readEnableAecDumpFlag();
  // Absent: the user's staff flag, stored then.
  bool readEnableBeautyFlag();
  bool writeBeautyFlag(bool value);
  // Absent: NO, stored then.
  bool readEnterAudioMuteFlag();
  bool writeEnterAudioMuteFlag(bool value);
  bool readEnterVideoMuteFlag();
  bool writeEnterVideoMuteFlag(bool value);
  bool isNewVersionAlreadyShow();
  bool writeNewVersionAlreadyShowFlag();
  bool isNewMeetingNoteAlreadyShow();
  bool writeNewMeetingNoteAlreadyShowFlag();
  bool isAppSupprotVideoBeauty();
  int64_t readMissedCallCount();
  bool writeMissedCallCount(int64_t count);
  int64_t readUnreadMessageCount();
  bool writeUnreadMessageCount(int64_t count);
  // An array (of records), stored as given; nothing for a stored value of
  // another type. A list that a property list cannot hold (a null, a number
  // beyond 64 bits) is not stored (false).
  std::optional<nlohmann::json> readClientMeetingInfo();
  bool writeClientMeetingInfo(const std::optional<nlohmann::json>& list);

  // In memory only.
  using Date = std::chrono::system_clock::time_point;
  std::optional<Date> qenworkTokenRefreshTime() const;
  void setQenworkTokenRefreshTime(std::optional<Date> date);

 private:
  struct State;

  // Runs fn on the owner queue with the loaded state.
  template <class Fn>
  auto own(Fn&& fn);

  // The engine the named operations share; REQUIRES: on the owner queue.
  std::optional<std::string> readText(State& s, QMSetting setting);
  bool writeText(State& s, QMSetting setting, const std::optional<std::string>& value);
  bool readFlag(State& s, QMSetting setting);
  bool writeFlag(State& s, QMSetting setting, bool value);
  int64_t readNumber(State& s, QMSetting setting);
  bool writeNumber(State& s, QMSetting setting, int64_t value);
  // Moves a token an older file holds out of it, once.
  void moveOldToken(State& s);
  std::string tokenAccount() const;

  const std::string path_;
  const std::string account_;
  std::shared_ptr<foundation::Queue> queue_;
  std::unique_ptr<State> state_;
};

#endif  // QMSDK_USERPERSISTENTDATA_H
