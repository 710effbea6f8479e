// The user settings over a file in a temporary folder and a fake Secret
// Service: the key table, defaults that are written back, markers, encrypted
// texts, the access token's road, and files that are garbage or hold values
// of the wrong type.
#include "qmsdk/userpersistentdata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/plist.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmhash.h"
#include "qmsdktest/sdk_log.h"

namespace {

using foundation::PlistValue;

// Runs UserPersistentData and compares what it returns with what lies on disk and in a store of
// secrets held in memory. A test opens a store, writes or reads through it, then reads the
// property list itself to see what was really saved. Opening a second store on the same path plays
// the next run of the program, since only the file and the secrets carry over. The fake counts its
// calls and can be made unavailable, which shows caching and the fallback to memory. The
// encryption key text and the staff flag are shared by the process and are reset after each test.
class FakeSecrets : public secret::Store {
 public:
  secret::Result store(const std::string& account, const std::string& s,
                       std::string* reason) override {
    return answer(reason, [&] { secrets_[account] = s; });
  }
  // Does its own locking and counting instead of using answer, because it has a third outcome: a
  // missing account gives kNotFound. The text is written only when the result is kOk.
  secret::Result lookup(const std::string& account, std::string* s, std::string* reason) override {
    std::lock_guard<std::mutex> lock(mu_);
    calls_++;
    if (!available_) return refuse(reason);
    auto it = secrets_.find(account);
    if (it == secrets_.end()) return secret::Result::kNotFound;
    *s = it->second;
    return secret::Result::kOk;
  }
  // Erasing an account that is not there also answers kOk, since the map's erase then simply does
  // nothing.
  secret::Result erase(const std::string& account, std::string* reason) override {
    return answer(reason, [&] { secrets_.erase(account); });
  }
  void setAvailable(bool available) {
    std::lock_guard<std::mutex> lock(mu_);
    available_ = available;
  }
  // Returns a copy taken under the lock, so a test can inspect it while other calls go on.
  std::map<std::string, std::string> secrets() {
    std::lock_guard<std::mutex> lock(mu_);
    return secrets_;
  }
  int calls() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }

 private:
  // The reason is optional, so a null pointer is accepted.
  secret::Result refuse(std::string* reason) {
    if (reason != nullptr) *reason = "the keyring is locked";
    return secret::Result::kUnavailable;
  }
  // The shared path of store and erase. A refused call is counted too, but leaves the secrets as
  // they were. The change runs with the mutex held, so it must not call another method of this
  // class that locks, or it would deadlock.
  secret::Result answer(std::string* reason, const std::function<void()>& change) {
    std::lock_guard<std::mutex> lock(mu_);
    calls_++;
    if (!available_) return refuse(reason);
    change();
    return secret::Result::kOk;
  }
  // Guards the three fields below.
  std::mutex mu_;
  bool available_ = true;
  int calls_ = 0;
  std::map<std::string, std::string> secrets_;
};

class Settings : public ::testing::Test {
 protected:
  // The settings path lies inside this folder, so the folder is made before a test writes there.
  void SetUp() override { ASSERT_EQ(mkdir(dir_.Path("config").c_str(), 0700), 0); }
  void TearDown() override {
    UserPersistentData::setEncryptionKeyText("");
    QMClientConfigManager::sharedInstance().setIsStaff(false);
  }
  // Each call builds a new object over the same file and the current secrets_. The "app" text
  // becomes the first part of the secret's account name, as in "app/KEY_ACCESS_TOKEN".
  std::unique_ptr<UserPersistentData> open() {
    return std::make_unique<UserPersistentData>(path_, secrets_, "app");
  }
  // The file as it stands.
  foundation::PlistDict file() const {
    // A missing or unreadable file gives an empty dictionary, so tests can use file().empty() to
    // say that nothing was written.
    foundation::PlistResult r = foundation::readPlistDict(path_);
    return r.ok() ? *r.value.dict() : foundation::PlistDict();
  }
  void writeFile(const foundation::PlistDict& dict) {
    ASSERT_EQ(foundation::writePlistFile(path_, PlistValue(dict)), foundation::PlistStatus::kOk);
  }

  nimbotest::TempDir dir_;
  // Built from dir_, so dir_ has to be declared before it.
  const std::string path_ = dir_.Path("config/app.plist");
  std::shared_ptr<FakeSecrets> secrets_ = std::make_shared<FakeSecrets>();
  qmsdktest::SdkLog log_;
};

TEST_F(Settings, KeyTableHoldsTwentyOneSettingsInItsOrder) {
  size_t count = 0;
  const QMSettingRow* rows = QMSettingRows(&count);
  ASSERT_EQ(count, 21u);
  // Addresses are compared, not contents: looking a setting up must lead to that very row of the
  // table.
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(&QMSettingRowOf(rows[i].setting), &rows[i]);
  const QMSettingRow& workId = QMSettingRowOf(QMSetting::kWorkId);
  EXPECT_STREQ(workId.key, "KEY_WORK_ID");
  EXPECT_EQ(workId.type, QMSettingType::kSecureText);
  EXPECT_EQ(workId.absent, QMSettingDefault::kEmptyText);
  const QMSettingRow& beauty = QMSettingRowOf(QMSetting::kEnableBeautyFlag);
  EXPECT_STREQ(beauty.key, "KEY_ENABLE_BEAUTY_FLAG_1");
  EXPECT_EQ(beauty.absent, QMSettingDefault::kStaffFlag);
  EXPECT_TRUE(beauty.writeBack);
  // The spelling of the key is what lies in settings files, so correcting it here and in the table
  // would make stored lists unreadable.
  EXPECT_STREQ(QMSettingRowOf(QMSetting::kClientMeetingInfoList).key,
               "KEY_CLIENT_MEETING_INO_LIST");
  EXPECT_STREQ(QMSettingRowOf(QMSetting::kNewMeetingNoteTips).key, "KEY_NEW_MEETING_NOTE_TIPS");
  EXPECT_EQ(QMSettingRowOf(QMSetting::kAccessToken).type, QMSettingType::kSecret);
}

TEST_F(Settings, EachNamedPairStoresUnderItsKeyWithItsTypeAndReadsBack) {
  auto store = open();
  UserPersistentData& d = *store;
  using Text = std::optional<std::string>;
  // One row for each named pair of methods. Device types 1, 2 and 3 go to the video input, audio
  // output and audio input keys. The unread count is 2 to the power 40, which a 32-bit integer
  // could not hold.
  const struct {
    QMSetting setting;
    std::function<bool()> write;
    std::function<std::string()> read;  // what reads back, as text
    std::string expected;
  } kRows[] = {
      {QMSetting::kWorkId, [&] { return d.writeWorkId(Text("0042")); },
       [&] { return d.readWorkId(); }, "0042"},
      {QMSetting::kSysUmid, [&] { return d.writeSysUMid(Text("umid")); },
       [&] { return *d.readSysUmid(); }, "umid"},
      {QMSetting::kUserEmpType, [&] { return d.writeUserEmpType(Text("A")); },
       [&] { return *d.readUserEmpType(); }, "A"},
      {QMSetting::kPipeName, [&] { return d.writePipeName(Text("p")); },
       [&] { return *d.readPipeName(); }, "p"},
      {QMSetting::kVornikTrack, [&] { return d.writeVornikTrack(Text("t")); },
       [&] { return *d.readVornikTrack(); }, "t"},
      {QMSetting::kQenNames, [&] { return d.writeQenNames(Text("名")); },
       [&] { return *d.readQenNames(); }, "名"},
      {QMSetting::kDeviceVideoInput, [&] { return d.writeDevice(Text("cam"), 1); },
       [&] { return *d.readDeviceWithType(1); }, "cam"},
      {QMSetting::kDeviceAudioOutput, [&] { return d.writeDevice(Text("spk"), 2); },
       [&] { return *d.readDeviceWithType(2); }, "spk"},
      {QMSetting::kDeviceAudioInput, [&] { return d.writeDevice(Text("mic"), 3); },
       [&] { return *d.readDeviceWithType(3); }, "mic"},
      {QMSetting::kEnableBeautyFlag, [&] { return d.writeBeautyFlag(true); },
       [&] { return std::to_string(d.readEnableBeautyFlag()); }, "1"},
      {QMSetting::kEnterAudioEnable, [&] { return d.writeEnterAudioMuteFlag(true); },
       [&] { return std::to_string(d.readEnterAudioMuteFlag()); }, "1"},
      {QMSetting::kEnterVideoEnable, [&] { return d.writeEnterVideoMuteFlag(true); },
       [&] { return std::to_string(d.readEnterVideoMuteFlag()); }, "1"},
      {QMSetting::kNewVersionTips, [&] { return d.writeNewVersionAlreadyShowFlag(); },
       [&] { return std::to_string(d.isNewVersionAlreadyShow()); }, "1"},
      {QMSetting::kNewMeetingNoteTips, [&] { return d.writeNewMeetingNoteAlreadyShowFlag(); },
       [&] { return std::to_string(d.isNewMeetingNoteAlreadyShow()); }, "1"},
      {QMSetting::kMissedCall, [&] { return d.writeMissedCallCount(3); },
       [&] { return std::to_string(d.readMissedCallCount()); }, "3"},
      {QMSetting::kUnreadMessage, [&] { return d.writeUnreadMessageCount(1LL << 40); },
       [&] { return std::to_string(d.readUnreadMessageCount()); }, std::to_string(1LL << 40)},
      {QMSetting::kClientMeetingInfoList,
       [&] {
         return d.writeClientMeetingInfo(nlohmann::json::parse(R"([{"id":1,"name":"周会"}])"));
       },
       [&] { return d.readClientMeetingInfo()->dump(); }, R"([{"id":1,"name":"周会"}])"},
  };
  // Secure texts lie in the file as data because they are encrypted, and markers as booleans. The
  // secret type has no entry, since the access token does not belong in the file, so a row of that
  // type would make at() throw below.
  const std::map<QMSettingType, PlistValue::Type> kStoredAs = {
      {QMSettingType::kSecureText, PlistValue::Type::kData},
      {QMSettingType::kText, PlistValue::Type::kString},
      {QMSettingType::kBool, PlistValue::Type::kBool},
      {QMSettingType::kMarker, PlistValue::Type::kBool},
      {QMSettingType::kInteger, PlistValue::Type::kInteger},
      {QMSettingType::kRecords, PlistValue::Type::kArray},
  };
  for (const auto& r : kRows) {
    const QMSettingRow& row = QMSettingRowOf(r.setting);
    SCOPED_TRACE(row.key);
    ASSERT_TRUE(r.write());
    // The file is read straight after the write with no call to save in between, so each write has
    // to reach the disk by itself.
    const foundation::PlistDict f = file();
    ASSERT_EQ(f.count(row.key), 1u) << "flushed at once";
    EXPECT_EQ(f.at(row.key).type(), kStoredAs.at(row.type));
    EXPECT_EQ(r.read(), r.expected);
    // The work id is the first row, so from then on each pass also proves that later writes keep
    // the earlier keys. Moving that row down would break this check.
    EXPECT_EQ(open()->readWorkId(), "0042") << "another store reads the same file";
  }
  // The seventeen rows use different keys, so an extra entry would mean that some read or write
  // touched another setting.
  EXPECT_EQ(file().size(), std::size(kRows)) << "nothing else was written";
}

TEST_F(Settings, FreshStoreReadsDefaultsAndWritesBackTheFlagsThatSaySo) {
  auto d = open();
  EXPECT_EQ(d->readWorkId(), "");
  EXPECT_EQ(d->readNormalizeWorkId(), "0");
  EXPECT_FALSE(d->readAccessToken());
  EXPECT_FALSE(d->readSysUmid());
  EXPECT_FALSE(d->readMeetingNoteUrl());
  // A missing camera reads as no value, while a type outside 1 to 3 reads as an empty text, so
  // callers can tell the two apart.
  EXPECT_FALSE(d->readDeviceWithType(1));
  EXPECT_EQ(d->readDeviceWithType(4), "");
  EXPECT_FALSE(d->readEnableAecDumpFlag());
  EXPECT_FALSE(d->isAppSupprotVideoBeauty());
  EXPECT_EQ(d->readMissedCallCount(), 0);
  EXPECT_FALSE(d->readClientMeetingInfo());
  EXPECT_TRUE(file().empty()) << "plain reads write nothing";

  // Unlike the reads above, these two store their default: the file holds false for both keys
  // afterwards.
  EXPECT_FALSE(d->readEnterAudioMuteFlag());
  EXPECT_FALSE(d->readEnterVideoMuteFlag());
  // The flag takes the staff state at its first read and saves it. The second read finds the saved
  // true, although the person is no longer marked as staff.
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  EXPECT_TRUE(d->readEnableBeautyFlag());
  QMClientConfigManager::sharedInstance().setIsStaff(false);
  EXPECT_TRUE(d->readEnableBeautyFlag()) << "the staff flag was stored when first read";
  const foundation::PlistDict f = file();
  EXPECT_EQ(f.at("KEY_ENTER_AUDIO_ENABLE"), PlistValue(false));
  EXPECT_EQ(f.at("KEY_ENTER_VIDEO_ENABLE"), PlistValue(false));
  EXPECT_EQ(f.at("KEY_ENABLE_BEAUTY_FLAG_1"), PlistValue(true));
}

TEST_F(Settings, MarkersAnswerYesWhateverTheKeyHolds) {
  auto d = open();
  EXPECT_FALSE(d->isNewVersionAlreadyShow());
  ASSERT_TRUE(d->writeNewVersionAlreadyShowFlag());
  EXPECT_TRUE(d->isNewVersionAlreadyShow());
  // A stored false still counts as shown, because a marker is judged by the presence of its key.
  // The text stored under the video beauty key makes the same point with another type.
  ASSERT_TRUE(d->writeBOOL(false, "KEY_NEW_VERSION_TIPS"));
  EXPECT_TRUE(d->isNewVersionAlreadyShow());
  ASSERT_TRUE(d->writeString(std::string("x"), "KEY_SUPPORT_VIDEO_BEAUTY"));
  EXPECT_TRUE(d->isAppSupprotVideoBeauty());
}

TEST_F(Settings, NormalizedWorkIdLosesLeadingZerosAsTextOnly) {
  // The twenty-digit ids are too large for a 64-bit integer, so converting through a number would
  // spoil them. At least one digit remains, so "000" and the empty text both give "0". Anything
  // with a letter, sign or space is returned unchanged.
  const struct {
    std::string stored;
    std::string normalized;
  } kRows[] = {
      {"007", "7"},
      {"000", "0"},
      {"", "0"},
      {"120", "120"},
      {"98765432109876543210", "98765432109876543210"},
      {"0098765432109876543210", "98765432109876543210"},
      {"07a", "07a"},
      {"-7", "-7"},
      {" 7", " 7"},
  };
  auto d = open();
  for (const auto& r : kRows) {
    ASSERT_TRUE(d->writeWorkId(r.stored));
    // Normalizing happens on reading; the stored id keeps its zeros.
    EXPECT_EQ(d->readWorkId(), r.stored);
    EXPECT_EQ(d->readNormalizeWorkId(), r.normalized) << r.stored;
  }
}

TEST_F(Settings, DevicesOfAnotherTypeAreNeitherStoredNorRead) {
  auto d = open();
  // Values just outside the valid types 1 to 3, and a negative one.
  for (int type : {0, 4, -1}) {
    EXPECT_FALSE(d->writeDevice(std::string("x"), type)) << type;
    EXPECT_EQ(d->readDeviceWithType(type), "") << type;
  }
  EXPECT_TRUE(file().empty());
}

TEST_F(Settings, SecureTextsReadBackOnlyUnderTheirKeyText) {
  auto d = open();
  const std::string text = "工号 0042 ✓";
  // The store was opened before the key text was set, so the text has to be looked up at each use
  // and not when the store is created.
  UserPersistentData::setEncryptionKeyText("install key");
  ASSERT_TRUE(d->writeSecureString(text, "K"));
  EXPECT_EQ(d->readSecureStringWithKey("K"), text);
  const foundation::PlistDict f = file();
  const foundation::PlistData* stored = f.at("K").data();
  ASSERT_NE(stored, nullptr);
  // AES works on blocks of 16 bytes, so the stored length is a multiple of 16. The search below
  // shows that the digits of the id are not readable in it.
  EXPECT_EQ(stored->bytes.size() % 16, 0u);
  EXPECT_EQ(std::string(stored->bytes.begin(), stored->bytes.end()).find("0042"),
            std::string::npos);

  // A failed decryption gives an empty text, the same answer as for a missing key, so a caller
  // cannot tell the two apart.
  UserPersistentData::setEncryptionKeyText("");
  EXPECT_EQ(d->readSecureStringWithKey("K"), "") << "another key text";
  EXPECT_EQ(d->readSecureStringWithKey("missing"), "");
  ASSERT_TRUE(d->writeString(std::string("plain"), "P"));
  EXPECT_EQ(d->readSecureStringWithKey("P"), "") << "a text where data belongs";

  // Replaces the plain text under the key with its encrypted form in place. Before this the secure
  // read gave nothing, and afterwards it returns "plain".
  ASSERT_TRUE(d->convertDefaultsWithKey("P"));
  EXPECT_NE(file().at("P").data(), nullptr);
  EXPECT_EQ(d->readSecureStringWithKey("P"), "plain");
  EXPECT_FALSE(d->convertDefaultsWithKey("missing"));

  // An AES-256 key has 32 bytes, so 33 is one too many. The write is refused and leaves no entry,
  // instead of cutting the key text short.
  UserPersistentData::setEncryptionKeyText(std::string(33, 'k'));
  EXPECT_FALSE(d->writeSecureString(std::string("x"), "L"));
  EXPECT_EQ(file().count("L"), 0u);
  EXPECT_EQ(d->readSecureStringWithKey("L"), "");
}

TEST_F(Settings, TypedReadsOfMissingOrMistypedValuesGiveNothing) {
  auto d = open();
  // The write succeeds, but an empty text reads back as no value.
  ASSERT_TRUE(d->writeString(std::string(""), "Empty"));
  EXPECT_FALSE(d->readStringWithKey("Empty"));
  ASSERT_TRUE(d->writeInteger(5, "N"));
  // An integer is not turned into text or a flag, though it does read as a double. The other way
  // is closed: 2.5 read as an integer gives 0 and not 2.
  EXPECT_FALSE(d->readStringWithKey("N"));
  EXPECT_FALSE(d->readBOOLWithKey("N"));
  EXPECT_EQ(d->readDoubleWithKey("N"), 5.0);
  ASSERT_TRUE(d->writeDouble(2.5, "R"));
  EXPECT_EQ(d->readDoubleWithKey("R"), 2.5);
  EXPECT_EQ(d->readIntegerWithKey("R"), 0);
  EXPECT_FALSE(d->writeDouble(std::numeric_limits<double>::infinity(), "R"));
  // The key holds an integer here, so removing through the text method works whatever type is
  // stored.
  ASSERT_TRUE(d->writeString(std::nullopt, "N"));
  EXPECT_EQ(file().count("N"), 0u) << "writing nothing removes the key";
}

TEST_F(Settings, GarbageFilesReadAsDefaultsAndTheNextWriteReplacesThem) {
  // An empty file, plain text, a list where a dictionary belongs, a file cut off after the digit
  // 5, and a damaged binary list. The last one gives its length of 12 because it contains a zero
  // byte, where a plain C string would end.
  const std::string kFiles[] = {
      "",
      "not a property list",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>KEY_MISSED_CALL</key><integer>5",
      std::string("bplist00\0\x01\x02\xff", 12),
  };
  for (const std::string& garbage : kFiles) {
    SCOPED_TRACE(garbage);
    nimbotest::WriteFile(path_, garbage);
    auto d = open();
    // For the cut-off file this must be 0: the half-read count of 5 is not used.
    EXPECT_EQ(d->readMissedCallCount(), 0);
    EXPECT_EQ(d->readWorkId(), "");
    // This flag stores its default when it is missing, so a mere read is enough to replace the
    // garbage with a valid file.
    EXPECT_FALSE(d->readEnterAudioMuteFlag());
    EXPECT_EQ(file().at("KEY_ENTER_AUDIO_ENABLE"), PlistValue(false)) << "a valid file replaced it";
  }
}

TEST_F(Settings, ValuesOfTheWrongTypeReadAsDefaultsAndStayAsTheyWere) {
  foundation::PlistDict wrong;
  size_t count = 0;
  const QMSettingRow* rows = QMSettingRows(&count);
  for (size_t i = 0; i < count; ++i) {
    // A type that no row reads: a date; records get a dictionary.
    wrong[rows[i].key] = rows[i].type == QMSettingType::kRecords
                             ? PlistValue(foundation::PlistDict{{"a", 1}})
                             : PlistValue(foundation::PlistDate{86400});
  }
  // A text is not interpreted as a flag, so "YES" still reads as false below.
  wrong["KEY_ENTER_VIDEO_ENABLE"] = PlistValue("YES");
  writeFile(wrong);
  // Being staff makes the beauty default true, so a default can be told from a plain false.
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  auto d = open();
  EXPECT_EQ(d->readWorkId(), "");
  EXPECT_EQ(d->readNormalizeWorkId(), "0");
  EXPECT_FALSE(d->readSysUmid());
  EXPECT_FALSE(d->readDeviceWithType(2));
  EXPECT_FALSE(d->readEnableAecDumpFlag());
  EXPECT_TRUE(d->readEnableBeautyFlag()) << "the staff default";
  EXPECT_FALSE(d->readEnterVideoMuteFlag());
  EXPECT_TRUE(d->isNewVersionAlreadyShow()) << "a marker only asks whether the key is there";
  EXPECT_EQ(d->readUnreadMessageCount(), 0);
  EXPECT_FALSE(d->readClientMeetingInfo());
  EXPECT_FALSE(d->readAccessToken()) << "dropped: it is neither text nor data";
  // The token is the one exception to leaving values alone: reading it takes the entry out of the
  // file, so it is also taken out of the expected dictionary before the two are compared.
  wrong.erase("KEY_ACCESS_TOKEN");
  EXPECT_EQ(file(), wrong) << "defaults are not written over values of the wrong type";
}

TEST_F(Settings, RecordsAreStoredOnlyWhenAPropertyListCanHoldThem) {
  auto d = open();
  // A property list has no null. The number further down is 2 to the power 64 minus 1, beyond a
  // signed 64-bit integer.
  EXPECT_FALSE(d->writeClientMeetingInfo(nlohmann::json::parse(R"([{"a":null}])")));
  EXPECT_FALSE(d->writeClientMeetingInfo(nlohmann::json::parse(R"({"a":1})"))) << "not an array";
  EXPECT_FALSE(d->writeClientMeetingInfo(nlohmann::json::parse("[18446744073709551615]")));
  nlohmann::json deep = nlohmann::json::array();
  // Wraps the empty list a hundred times, giving 101 levels, which is deeper than the store
  // accepts.
  for (int i = 0; i < 100; ++i) deep = nlohmann::json::array({deep});
  EXPECT_FALSE(d->writeClientMeetingInfo(deep));
  EXPECT_TRUE(file().empty());
  const nlohmann::json list = nlohmann::json::parse(R"([{"id":7,"t":1.5,"on":true,"tags":["x"]}])");
  ASSERT_TRUE(d->writeClientMeetingInfo(list));
  // Read through a new store, so the integer, the fraction, the flag and the inner list come from
  // the file with their types intact.
  EXPECT_EQ(open()->readClientMeetingInfo(), list);
  ASSERT_TRUE(d->writeClientMeetingInfo(std::nullopt));
  EXPECT_FALSE(d->readClientMeetingInfo());
}

TEST_F(Settings, AccessTokenLivesInTheSecretServiceAndNeverInTheFile) {
  const std::string token = "tok-秘密-123";
  ASSERT_TRUE(open()->writeAccessToken(token));
  EXPECT_EQ(secrets_->secrets().at("app/KEY_ACCESS_TOKEN"), token);
  EXPECT_EQ(file().count("KEY_ACCESS_TOKEN"), 0u);
  auto later = open();
  EXPECT_EQ(later->readAccessToken(), token);
  // The number of calls after the first read is noted so that the second read can be shown to come
  // from memory.
  const int calls = secrets_->calls();
  EXPECT_EQ(later->readAccessToken(), token);
  EXPECT_EQ(secrets_->calls(), calls) << "read once a run";
  // Writing no value erases the account from the service, and a new store then finds nothing
  // either.
  ASSERT_TRUE(later->writeAccessToken(std::nullopt));
  EXPECT_TRUE(secrets_->secrets().empty());
  EXPECT_FALSE(open()->readAccessToken());
  EXPECT_EQ(log_.settledCount(token), 0u) << "never logged";
}

TEST_F(Settings, WithoutASecretServiceTheTokenIsKeptInMemoryForTheRun) {
  secrets_->setAvailable(false);
  const std::string token = "tok-memory";
  // The same expectations hold for a service that refuses its calls and for having no store object
  // at all.
  for (std::shared_ptr<secret::Store> store :
       {std::shared_ptr<secret::Store>(secrets_), std::shared_ptr<secret::Store>()}) {
    auto d = open();
    d->setSecretStore(store);
    // False tells the caller that the token was not saved, yet it can be read from this object
    // until the run ends.
    EXPECT_FALSE(d->writeAccessToken(token));
    EXPECT_EQ(d->readAccessToken(), token);
    EXPECT_EQ(file().count("KEY_ACCESS_TOKEN"), 0u);
    EXPECT_TRUE(secrets_->secrets().empty());
    EXPECT_EQ(log_.settledCount(token), 0u) << "never logged";
    EXPECT_FALSE(open()->readAccessToken()) << "the next run has none";
  }
}

TEST_F(Settings, ATokenInAnOlderFileMovesToTheSecretServiceOnceAndLeavesTheFile) {
  UserPersistentData::setEncryptionKeyText("old key");
  // Encrypted with the same key text that is set above, so the second row can be decrypted. The
  // sixteen equal bytes of the third row have a valid block length but do not decrypt under it.
  const std::optional<QMData> sealed = AES256EncryptWithKey(QMData{'e', 'n', 'c'}, "old key");
  ASSERT_TRUE(sealed);
  const struct {
    PlistValue stored;
    bool available;
    std::optional<std::string> token;
    const char* what;
  } kRows[] = {
      {PlistValue("plain"), true, "plain", "moved from the settings file to the Secret Service"},
      {PlistValue(foundation::PlistData{*sealed}), true, "enc",
       "moved from the settings file to the Secret Service"},
      {PlistValue(foundation::PlistData{QMData(16, 1)}), true, std::nullopt,
       "does not decrypt; it is dropped"},
      {PlistValue("plain"), false, "plain", "kept in memory only for this run"},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.what);
    // A new fake for each row, so a token moved by an earlier row cannot pass for this one's.
    // open() picks up the replaced pointer.
    secrets_ = std::make_shared<FakeSecrets>();
    secrets_->setAvailable(r.available);
    // The second key shows that only the token leaves the file when it is rewritten.
    writeFile({{"KEY_ACCESS_TOKEN", r.stored}, {"KEY_SYS_UMID", PlistValue("kept")}});
    auto d = open();
    EXPECT_EQ(d->readAccessToken(), r.token);
    // By now the entry is gone from the file, so the second read must answer from what the first
    // one kept or moved.
    EXPECT_EQ(d->readAccessToken(), r.token);
    const foundation::PlistDict f = file();
    EXPECT_EQ(f.count("KEY_ACCESS_TOKEN"), 0u);
    EXPECT_EQ(f.at("KEY_SYS_UMID"), PlistValue("kept"));
    if (r.available && r.token) {
      EXPECT_EQ(secrets_->secrets().at("app/KEY_ACCESS_TOKEN"), *r.token);
    } else {
      EXPECT_TRUE(secrets_->secrets().empty());
    }
    // The next run finds it only where it was moved to.
    EXPECT_EQ(open()->readAccessToken(), r.available ? r.token : std::nullopt);
  }
}

TEST_F(Settings, WritesFromManyThreadsAllReachTheFile) {
  auto d = open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The loop variable is captured by value because it changes while the threads are running.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        // Each thread writes its own key and reads its neighbour's, so reads and writes of the
        // shared dictionary overlap.
        d->writeInteger(i, "T" + std::to_string(t));
        d->readIntegerWithKey("T" + std::to_string((t + 1) % 4));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const foundation::PlistDict f = file();
  // A key has a single writer counting from 0 to 24, so 24 must be left however the threads
  // interleave. A write that saved an outdated copy of the dictionary could show as a smaller
  // number or a missing key.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(f.at("T" + std::to_string(t)), PlistValue(24));
}

}  // namespace
