#include "qmsdk/userpersistentdata.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "foundation/folders.h"
#include "foundation/plist.h"
#include "foundation/queue.h"
#include "foundation/value.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmhash.h"
#include "qmsdk/qmhostapplication.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmstringutils.h"

namespace {

using foundation::PlistValue;
using Type = PlistValue::Type;

constexpr const char* kSettingsModule = "UserPersistentData";
// Records deeper than this are neither stored nor read back: the copies
// between JSON and property lists recurse.
constexpr int kMaxRecordDepth = 64;

const secret::Schema kSecretSchema = {"org.nimbo.QenMeetingUISDK.Setting", "setting",
                                      "QenMeetingUISDK"};

struct KeyText {
  std::mutex mutex;
  std::string text;
};

KeyText& keyText() {
  static auto* k = new KeyText();
  return *k;
}

// A file name of the host's id: characters a path could misread become '_'.
std::string fileNameOf(const std::string& applicationId) {
  std::string name;
  for (char c : applicationId) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  if (name.empty() || name[0] == '.') name = "_" + name;
  return name + ".plist";
}

std::optional<PlistValue> toPlist(const nlohmann::json& j, int depth) {
  if (depth > kMaxRecordDepth) return std::nullopt;
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      foundation::PlistDict d;
      for (auto it = j.begin(); it != j.end(); ++it) {
        std::optional<PlistValue> v = toPlist(it.value(), depth + 1);
        if (!v) return std::nullopt;
        d.emplace(it.key(), std::move(*v));
      }
      return PlistValue(std::move(d));
    }
    case nlohmann::json::value_t::array: {
      foundation::PlistArray a;
      for (const nlohmann::json& e : j) {
        std::optional<PlistValue> v = toPlist(e, depth + 1);
        if (!v) return std::nullopt;
        a.push_back(std::move(*v));
      }
      return PlistValue(std::move(a));
    }
    case nlohmann::json::value_t::string:
      return PlistValue(j.get<std::string>());
    case nlohmann::json::value_t::boolean:
      return PlistValue(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return PlistValue(j.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
      return PlistValue(static_cast<int64_t>(j.get<uint64_t>()));
    case nlohmann::json::value_t::number_float:
      if (!std::isfinite(j.get<double>())) return std::nullopt;
      return PlistValue(j.get<double>());
    default:  // null, binary, discarded: a property list has none
      return std::nullopt;
  }
}

std::optional<nlohmann::json> toJson(const PlistValue& v, int depth) {
  if (depth > kMaxRecordDepth) return std::nullopt;
  switch (v.type()) {
    case Type::kDict: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [key, value] : *v.dict()) {
        std::optional<nlohmann::json> e = toJson(value, depth + 1);
        if (!e) return std::nullopt;
        o[key] = std::move(*e);
      }
      return o;
    }
    case Type::kArray: {
      nlohmann::json a = nlohmann::json::array();
      for (const PlistValue& value : *v.array()) {
        std::optional<nlohmann::json> e = toJson(value, depth + 1);
        if (!e) return std::nullopt;
        a.push_back(std::move(*e));
      }
      return a;
    }
    case Type::kString:
      return nlohmann::json(*v.string());
    case Type::kBool:
      return nlohmann::json(*v.boolean());
    case Type::kInteger:
      return nlohmann::json(*v.integer());
    case Type::kReal:
      return nlohmann::json(*v.real());
    default:  // data and dates have no JSON form
      return std::nullopt;
  }
}

}  // namespace

struct UserPersistentData::State {
  bool loaded = false;
  foundation::PlistDict dict;
  std::shared_ptr<secret::Store> secrets;
  bool secretsRefused = false;  // asked no more this run once refused
  bool tokenKnown = false;
  std::optional<std::string> token;
  bool tokenMoved = false;
  std::optional<Date> refreshTime;

  // The value under key when it is of type; null when absent, and null with
  // a log line when it is of another type.
  const PlistValue* lookup(const std::string& key, Type type) const {
    auto it = dict.find(key);
    if (it == dict.end()) return nullptr;
    if (it->second.type() != type) {
      QMLogWarn(kSettingsModule, "\"%s\" holds %s, not %s; it reads as its default", key.c_str(),
                PlistValue::typeName(it->second.type()), PlistValue::typeName(type));
      return nullptr;
    }
    return &it->second;
  }
  bool has(const std::string& key) const { return dict.count(key) != 0; }
};

UserPersistentData& UserPersistentData::sharedInstance() {
  static UserPersistentData* shared = [] {
    const std::string id = QMHostApplication::applicationId();
    const std::string root = foundation::configRoot();
    if (root.empty())
      QMLogError(kSettingsModule, "no configuration folder: the settings are kept in memory only");
    return new UserPersistentData(root.empty() ? std::string() : root + "/" + fileNameOf(id),
                                  secret::makeSecretServiceStore(kSecretSchema), id);
  }();
  return *shared;
}

UserPersistentData::UserPersistentData(std::string path, std::shared_ptr<secret::Store> secrets,
                                       std::string account)
    : path_(std::move(path)),
      account_(std::move(account)),
      queue_(foundation::Queue::makeSerial("com.quenta.qenmeeting.settings")),
      state_(std::make_unique<State>()) {
  state_->secrets = std::move(secrets);
}

UserPersistentData::~UserPersistentData() {
  // Waits for an operation still running on the owner queue.
  queue_->sync([] {});
}

void UserPersistentData::setEncryptionKeyText(const std::string& text) {
  KeyText& k = keyText();
  std::lock_guard<std::mutex> lock(k.mutex);
  k.text = text;
}

std::string UserPersistentData::encryptionKeyText() {
  KeyText& k = keyText();
  std::lock_guard<std::mutex> lock(k.mutex);
  return k.text;
}

template <class Fn>
auto UserPersistentData::own(Fn&& fn) {
  decltype(fn(*state_)) result{};
  queue_->sync([&] {
    State& s = *state_;
    if (!s.loaded) {
      s.loaded = true;
      if (!path_.empty()) {
        foundation::PlistResult r = foundation::readPlistDict(path_);
        if (r.ok()) {
          s.dict = std::move(*r.value.dict());
        } else if (r.status != foundation::PlistStatus::kAbsent) {
          QMLogError(kSettingsModule,
                     "settings file %s is unreadable (%s: %s); every setting reads as its default",
                     path_.c_str(), foundation::plistStatusName(r.status), r.error.c_str());
        }
      }
    }
    result = fn(s);
  });
  return result;
}

namespace {

// Writes the whole dictionary over the file; false (and a log line) when it
// cannot. REQUIRES: on the owner queue.
bool flush(const std::string& path, const foundation::PlistDict& dict) {
  if (path.empty()) return false;
  std::string error;
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash != 0 &&
      !foundation::makePrivateFolder(path.substr(0, slash), &error)) {
    QMLogError(kSettingsModule, "settings not saved: %s", error.c_str());
    return false;
  }
  const foundation::PlistStatus status = foundation::writePlistFile(path, PlistValue(dict), &error);
  if (status != foundation::PlistStatus::kOk) {
    QMLogError(kSettingsModule, "settings not saved to %s (%s: %s)", path.c_str(),
               foundation::plistStatusName(status), error.c_str());
    return false;
  }
  return true;
}

bool put(const std::string& path, foundation::PlistDict& dict, const std::string& key,
         std::optional<PlistValue> v) {
  if (v)
    dict[key] = std::move(*v);
  else
    dict.erase(key);
  return flush(path, dict);
}

std::optional<PlistValue> sealed(const std::string& text) {
  std::optional<QMData> data = AES256EncryptWithKey(QMData(text.begin(), text.end()),
                                                    UserPersistentData::encryptionKeyText());
  if (!data) return std::nullopt;
  return PlistValue(foundation::PlistData{std::move(*data)});
}

// The text of a sealed value; nothing when it does not open.
std::optional<std::string> opened(const foundation::PlistData& data, const std::string& key) {
  std::optional<QMData> plain =
      AES256DecryptWithKey(data.bytes, UserPersistentData::encryptionKeyText());
  if (!plain) return std::nullopt;
  std::string text(plain->begin(), plain->end());
  if (!foundation::isValidUtf8(text)) {
    QMLogWarn(kSettingsModule, "\"%s\" does not decrypt to UTF-8 text", key.c_str());
    return std::nullopt;
  }
  return text;
}

}  // namespace

void UserPersistentData::setSecretStore(std::shared_ptr<secret::Store> secrets) {
  own([&](State& s) {
    s.secrets = std::move(secrets);
    s.secretsRefused = false;
    s.tokenKnown = false;
    return true;
  });
}

bool UserPersistentData::writeString(const std::optional<std::string>& value,
                                     const std::string& key) {
  return own([&](State& s) {
    return put(path_, s.dict, key, value ? std::optional<PlistValue>(*value) : std::nullopt);
  });
}

std::optional<std::string> UserPersistentData::readStringWithKey(const std::string& key) {
  return own([&](State& s) -> std::optional<std::string> {
    const PlistValue* v = s.lookup(key, Type::kString);
    if (v == nullptr || v->string()->empty()) return std::nullopt;
    return *v->string();
  });
}

bool UserPersistentData::writeSecureString(const std::optional<std::string>& value,
                                           const std::string& key) {
  return own([&](State& s) {
    if (!value) return put(path_, s.dict, key, std::nullopt);
    std::optional<PlistValue> v = sealed(*value);
    if (!v) {
      QMLogError(kSettingsModule, "\"%s\" not stored: it could not be encrypted", key.c_str());
      return false;
    }
    return put(path_, s.dict, key, std::move(v));
  });
}

std::string UserPersistentData::readSecureStringWithKey(const std::string& key) {
  return own([&](State& s) {
    const PlistValue* v = s.lookup(key, Type::kData);
    if (v == nullptr) return std::string();
    return opened(*v->data(), key).value_or(std::string());
  });
}

bool UserPersistentData::writeBOOL(bool value, const std::string& key) {
  return own([&](State& s) { return put(path_, s.dict, key, PlistValue(value)); });
}

bool UserPersistentData::readBOOLWithKey(const std::string& key) {
  return own([&](State& s) {
    const PlistValue* v = s.lookup(key, Type::kBool);
    return v != nullptr && *v->boolean();
  });
}

bool UserPersistentData::writeInteger(int64_t value, const std::string& key) {
  return own([&](State& s) { return put(path_, s.dict, key, PlistValue(value)); });
}

int64_t UserPersistentData::readIntegerWithKey(const std::string& key) {
  return own([&](State& s) -> int64_t {
    const PlistValue* v = s.lookup(key, Type::kInteger);
    return v != nullptr ? *v->integer() : 0;
  });
}

bool UserPersistentData::writeDouble(double value, const std::string& key) {
  return own([&](State& s) {
    if (!std::isfinite(value)) {
      QMLogWarn(kSettingsModule, "\"%s\" not stored: a property list holds no infinity or NaN",
                key.c_str());
      return false;
    }
    return put(path_, s.dict, key, PlistValue(value));
  });
}

double UserPersistentData::readDoubleWithKey(const std::string& key) {
  return own([&](State& s) {
    auto it = s.dict.find(key);
    if (it != s.dict.end() && it->second.type() == Type::kInteger)
      return static_cast<double>(*it->second.integer());
    const PlistValue* v = s.lookup(key, Type::kReal);
    return v != nullptr ? *v->real() : 0.0;
  });
}

bool UserPersistentData::convertDefaultsWithKey(const std::string& key) {
  return own([&](State& s) {
    const PlistValue* v = s.lookup(key, Type::kString);
    if (v == nullptr) return false;
    std::optional<PlistValue> c = sealed(*v->string());
    return c && put(path_, s.dict, key, std::move(c));
  });
}

// The engine of the named operations, by the key table.

std::optional<std::string> UserPersistentData::readText(State& s, QMSetting setting) {
  const QMSettingRow& row = QMSettingRowOf(setting);
  if (row.type == QMSettingType::kSecureText) {
    const PlistValue* v = s.lookup(row.key, Type::kData);
    if (v == nullptr)
      return row.absent == QMSettingDefault::kEmptyText ? std::optional<std::string>("")
                                                        : std::nullopt;
    return opened(*v->data(), row.key).value_or(std::string());
  }
  const PlistValue* v = s.lookup(row.key, Type::kString);
  if (v == nullptr || v->string()->empty()) return std::nullopt;
  return *v->string();
}

bool UserPersistentData::writeText(State& s, QMSetting setting,
                                   const std::optional<std::string>& value) {
  const QMSettingRow& row = QMSettingRowOf(setting);
  if (!value) return put(path_, s.dict, row.key, std::nullopt);
  if (row.type != QMSettingType::kSecureText)
    return put(path_, s.dict, row.key, PlistValue(*value));
  std::optional<PlistValue> v = sealed(*value);
  if (!v) {
    QMLogError(kSettingsModule, "\"%s\" not stored: it could not be encrypted", row.key);
    return false;
  }
  return put(path_, s.dict, row.key, std::move(v));
}

bool UserPersistentData::readFlag(State& s, QMSetting setting) {
  const QMSettingRow& row = QMSettingRowOf(setting);
  if (row.type == QMSettingType::kMarker) return s.has(row.key);
  const bool absentValue = row.absent == QMSettingDefault::kStaffFlag &&
                           QMClientConfigManager::sharedInstance().isStaff();
  if (!s.has(row.key)) {
    if (row.writeBack) put(path_, s.dict, row.key, PlistValue(absentValue));
    return absentValue;
  }
  const PlistValue* v = s.lookup(row.key, Type::kBool);
  return v != nullptr ? *v->boolean() : absentValue;
}

bool UserPersistentData::writeFlag(State& s, QMSetting setting, bool value) {
  return put(path_, s.dict, QMSettingRowOf(setting).key, PlistValue(value));
}

int64_t UserPersistentData::readNumber(State& s, QMSetting setting) {
  const PlistValue* v = s.lookup(QMSettingRowOf(setting).key, Type::kInteger);
  return v != nullptr ? *v->integer() : 0;
}

bool UserPersistentData::writeNumber(State& s, QMSetting setting, int64_t value) {
  return put(path_, s.dict, QMSettingRowOf(setting).key, PlistValue(value));
}

#define QMSDK_TEXT_PAIR(read, write, setting)                               \
  std::optional<std::string> UserPersistentData::read() {                   \
    return own([&](State& s) { return readText(s, setting); });             \
  }                                                                         \
  bool UserPersistentData::write(const std::optional<std::string>& value) { \
    return own([&](State& s) { return writeText(s, setting, value); });     \
  }

QMSDK_TEXT_PAIR(readSysUmid, writeSysUMid, QMSetting::kSysUmid)
QMSDK_TEXT_PAIR(readUserEmpType, writeUserEmpType, QMSetting::kUserEmpType)
QMSDK_TEXT_PAIR(readPipeName, writePipeName, QMSetting::kPipeName)
QMSDK_TEXT_PAIR(readVornikTrack, writeVornikTrack, QMSetting::kVornikTrack)
QMSDK_TEXT_PAIR(readQenNames, writeQenNames, QMSetting::kQenNames)
#undef QMSDK_TEXT_PAIR

std::string UserPersistentData::readWorkId() {
  return own([&](State& s) { return readText(s, QMSetting::kWorkId).value_or(std::string()); });
}

std::string UserPersistentData::readNormalizeWorkId() {
  return StringUtils::normalizedDecimalText(readWorkId());
}

bool UserPersistentData::writeWorkId(const std::optional<std::string>& workId) {
  return own([&](State& s) { return writeText(s, QMSetting::kWorkId, workId); });
}

std::optional<std::string> UserPersistentData::readMeetingNoteUrl() {
  return own([&](State& s) { return readText(s, QMSetting::kMeetingNoteUrl); });
}

namespace {

struct DeviceRow {
  int type;
  QMSetting setting;
};
constexpr DeviceRow kDeviceRows[] = {
    {UserPersistentData::kVideoInput, QMSetting::kDeviceVideoInput},
    {UserPersistentData::kAudioOutput, QMSetting::kDeviceAudioOutput},
    {UserPersistentData::kAudioInput, QMSetting::kDeviceAudioInput},
};

const DeviceRow* deviceRow(int type) {
  for (const DeviceRow& r : kDeviceRows)
    if (r.type == type) return &r;
  return nullptr;
}

}  // namespace

std::optional<std::string> UserPersistentData::readDeviceWithType(int type) {
  const DeviceRow* row = deviceRow(type);
  if (row == nullptr) return std::string();
  return own([&](State& s) { return readText(s, row->setting); });
}

bool UserPersistentData::writeDevice(const std::optional<std::string>& device, int type) {
  const DeviceRow* row = deviceRow(type);
  if (row == nullptr) {
    QMLogWarn(kSettingsModule, "device type %d is none of 1, 2 and 3; nothing stored", type);
    return false;
  }
  return own([&](State& s) { return writeText(s, row->setting, device); });
}

#define QMSDK_FLAG_READ(read, setting)                          \
  bool UserPersistentData::read() {                             \
    return own([&](State& s) { return readFlag(s, setting); }); \
  }
#define QMSDK_FLAG_WRITE(write, setting)                                \
  bool UserPersistentData::write(bool value) {                          \
    return own([&](State& s) { return writeFlag(s, setting, value); }); \
  }
#define QMSDK_MARKER_WRITE(write, setting)                             \
  bool UserPersistentData::write() {                                   \
    return own([&](State& s) { return writeFlag(s, setting, true); }); \
  }

QMSDK_FLAG_READ(readEnableAecDumpFlag, QMSetting::kEnableAecDump)
QMSDK_FLAG_READ(readEnableBeautyFlag, QMSetting::kEnableBeautyFlag)
QMSDK_FLAG_WRITE(writeBeautyFlag, QMSetting::kEnableBeautyFlag)
QMSDK_FLAG_READ(readEnterAudioMuteFlag, QMSetting::kEnterAudioEnable)
QMSDK_FLAG_WRITE(writeEnterAudioMuteFlag, QMSetting::kEnterAudioEnable)
QMSDK_FLAG_READ(readEnterVideoMuteFlag, QMSetting::kEnterVideoEnable)
QMSDK_FLAG_WRITE(writeEnterVideoMuteFlag, QMSetting::kEnterVideoEnable)
QMSDK_FLAG_READ(isNewVersionAlreadyShow, QMSetting::kNewVersionTips)
QMSDK_MARKER_WRITE(writeNewVersionAlreadyShowFlag, QMSetting::kNewVersionTips)
QMSDK_FLAG_READ(isNewMeetingNoteAlreadyShow, QMSetting::kNewMeetingNoteTips)
QMSDK_MARKER_WRITE(writeNewMeetingNoteAlreadyShowFlag, QMSetting::kNewMeetingNoteTips)
QMSDK_FLAG_READ(isAppSupprotVideoBeauty, QMSetting::kSupportVideoBeauty)
#undef QMSDK_FLAG_READ
#undef QMSDK_FLAG_WRITE
#undef QMSDK_MARKER_WRITE

int64_t UserPersistentData::readMissedCallCount() {
  return own([&](State& s) { return readNumber(s, QMSetting::kMissedCall); });
}
bool UserPersistentData::writeMissedCallCount(int64_t count) {
  return own([&](State& s) { return writeNumber(s, QMSetting::kMissedCall, count); });
}
int64_t UserPersistentData::readUnreadMessageCount() {
  return own([&](State& s) { return readNumber(s, QMSetting::kUnreadMessage); });
}
bool UserPersistentData::writeUnreadMessageCount(int64_t count) {
  return own([&](State& s) { return writeNumber(s, QMSetting::kUnreadMessage, count); });
}

std::optional<nlohmann::json> UserPersistentData::readClientMeetingInfo() {
  const char* key = QMSettingRowOf(QMSetting::kClientMeetingInfoList).key;
  return own([&](State& s) -> std::optional<nlohmann::json> {
    const PlistValue* v = s.lookup(key, Type::kArray);
    if (v == nullptr) return std::nullopt;
    std::optional<nlohmann::json> list = toJson(*v, 0);
    if (!list)
      QMLogWarn(kSettingsModule, "\"%s\" holds values that are no records; it reads as nothing",
                key);
    return list;
  });
}

bool UserPersistentData::writeClientMeetingInfo(const std::optional<nlohmann::json>& list) {
  const char* key = QMSettingRowOf(QMSetting::kClientMeetingInfoList).key;
  std::optional<PlistValue> v;
  if (list) {
    if (list->is_array()) v = toPlist(*list, 0);
    if (!v) {
      QMLogWarn(kSettingsModule, "\"%s\" not stored: not an array a property list can hold", key);
      return false;
    }
  }
  return own([&](State& s) { return put(path_, s.dict, key, std::move(v)); });
}

namespace {

// Keeps the token where it belongs: the Secret Service, else memory. True
// when the Secret Service took it. REQUIRES: on the owner queue.
bool keepToken(std::shared_ptr<secret::Store>& secrets, bool& refused, const std::string& account,
               const std::optional<std::string>& token) {
  if (secrets && !refused) {
    std::string reason;
    secret::Result r;
    {
      foundation::BlockingRegion wait;
      r = token ? secrets->store(account, *token, &reason) : secrets->erase(account, &reason);
    }
    if (r == secret::Result::kOk) return true;
    refused = true;
    QMLogError(
        kSettingsModule,
        "the Secret Service refused the access token (%s): it is kept in memory only for this run",
        reason.c_str());
    return false;
  }
  QMLogWarn(kSettingsModule,
            "no Secret Service: the access token is kept in memory only for this run");
  return false;
}

}  // namespace

void UserPersistentData::moveOldToken(State& s) {
  if (s.tokenMoved) return;
  s.tokenMoved = true;
  const char* key = QMSettingRowOf(QMSetting::kAccessToken).key;
  auto it = s.dict.find(key);
  if (it == s.dict.end()) return;
  std::optional<std::string> token;
  if (const foundation::PlistData* data = it->second.data()) {
    token = opened(*data, key);
    if (!token)
      QMLogWarn(kSettingsModule,
                "the settings file's old access token does not decrypt; it is dropped");
  } else if (const std::string* text = it->second.string()) {
    token = *text;
  } else {
    QMLogWarn(kSettingsModule,
              "the settings file's old access token is %s, not a text; it is dropped",
              PlistValue::typeName(it->second.type()));
  }
  s.dict.erase(it);
  if (token) {
    s.token = token;
    s.tokenKnown = true;
    if (keepToken(s.secrets, s.secretsRefused, tokenAccount(), token))
      QMLogInfo(kSettingsModule,
                "the access token moved from the settings file to the Secret Service");
  }
  flush(path_, s.dict);
}

std::string UserPersistentData::tokenAccount() const {
  return account_ + "/" + QMSettingRowOf(QMSetting::kAccessToken).key;
}

std::optional<std::string> UserPersistentData::readAccessToken() {
  return own([&](State& s) {
    moveOldToken(s);
    if (s.tokenKnown || !s.secrets || s.secretsRefused) return s.token;
    std::string found;
    std::string reason;
    secret::Result r;
    {
      foundation::BlockingRegion wait;
      r = s.secrets->lookup(tokenAccount(), &found, &reason);
    }
    if (r == secret::Result::kUnavailable) {
      s.secretsRefused = true;
      QMLogError(
          kSettingsModule,
          "no access token from the Secret Service (%s): it is kept in memory only for this run",
          reason.c_str());
      return s.token;
    }
    s.tokenKnown = true;
    s.token =
        r == secret::Result::kOk ? std::optional<std::string>(std::move(found)) : std::nullopt;
    return s.token;
  });
}

bool UserPersistentData::writeAccessToken(const std::optional<std::string>& token) {
  return own([&](State& s) {
    moveOldToken(s);
    s.token = token;
    s.tokenKnown = true;
    return keepToken(s.secrets, s.secretsRefused, tokenAccount(), token);
  });
}

std::optional<UserPersistentData::Date> UserPersistentData::qenworkTokenRefreshTime() const {
  std::optional<Date> date;
  queue_->sync([&] { date = state_->refreshTime; });
  return date;
}

void UserPersistentData::setQenworkTokenRefreshTime(std::optional<Date> date) {
  queue_->sync([&] { state_->refreshTime = date; });
}
