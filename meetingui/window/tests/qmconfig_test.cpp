// The two configuration objects: their tables against the design's counts
// and a few hand-written rows, the reading rules where they surprise, values
// of every wrong type under every key, "lgxInfo" from hostile texts, the
// printer's masking, and sharing across threads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "qmconfigtables.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"

namespace {

using nlohmann::json;
using MeetingRow = QMConfigRow<QMSDKMeetingConfigFields>;
using GuiRow = QMConfigRow<QMUISDKGuiConfigFields>;

// A text unlike anything else in the printed lines, so finding it in one can only mean that the
// token leaked.
constexpr const char* kConfigToken = "tok-7f3a9c21e5";

// Searches by property, not by key, since the two can differ and some rows have no key. Gives
// nullptr when nothing matches. The table is passed by value while the returned pointer is used
// after the call, so this relies on the rows living outside the table object.
template <class Fields>
const QMConfigRow<Fields>* rowOf(QMConfigTable<Fields> table, const std::string& property) {
  for (const auto& row : table)
    if (property == row.property) return &row;
  return nullptr;
}

// Pins the tables' size, order and defaults by hand, so that a row added, dropped or moved by
// mistake fails here and not in a reader. A deliberate change to a table needs the counts and
// indexes below changed with it.
TEST(ConfigTables, HoldEveryPropertyOnceInReadingOrder) {
  const auto meeting = QMSDKMeetingConfigTable();
  const auto gui = QMUISDKGuiConfigTable();
  // Asserted, not just expected: the fixed indexes below, up to 22 and 9, would read past the end
  // of a shorter table.
  ASSERT_EQ(27u, meeting.count);
  ASSERT_EQ(10u, gui.count);
  std::set<std::string> properties;
  std::set<std::string> keys;
  size_t read = 0;
  for (const auto& row : meeting) {
    // insert gives false in second when the text is already in the set, which is how a duplicate
    // row shows up.
    EXPECT_TRUE(properties.insert(row.property).second) << row.property;
    if (row.key != nullptr) {
      EXPECT_TRUE(keys.insert(row.key).second) << row.key;
      read++;
    }
  }
  // Every meeting key constant but "webRTCLogEnabled" is read.
  EXPECT_EQ(21u, read);
  EXPECT_STREQ("clientAppId", meeting.rows[0].key);
  EXPECT_STREQ("lgxInfo", meeting.rows[1].key);
  // Row 8 is read from one name and stored under another, so both are pinned. The same goes for
  // row 9 of the gui table, read from "inviteMember".
  EXPECT_STREQ("qenInternal", meeting.rows[8].key);
  EXPECT_STREQ("isQenInternal", meeting.rows[8].property);
  EXPECT_STREQ("backgroundBlurType", meeting.rows[16].key);
  EXPECT_STREQ("isMeetingHostOpen", meeting.rows[17].property);
  EXPECT_STREQ("language", meeting.rows[21].key);
  EXPECT_STREQ("sdkVersion", meeting.rows[22].property);
  EXPECT_STREQ("appLogo", gui.rows[0].key);
  EXPECT_STREQ("inviteMember", gui.rows[9].key);
  EXPECT_STREQ("meetingInviteMember", gui.rows[9].property);

  // For a flag or an integer, number is what a missing key reads as: 1 for allowNoMic means YES, 0
  // for muteAudio means NO. For a kSet row it is the value given without reading.
  const struct {
    const char* property;
    QMConfigKind kind;
    int64_t number;
  } hand[] = {
      {"allowNoMic", QMConfigKind::kBoolean, 1},
      {"speakerEnabled", QMConfigKind::kBoolean, 1},
      {"muteAudio", QMConfigKind::kBoolean, 0},
      {"showBackgroundBlurModule", QMConfigKind::kBoolean, 1},
      {"mainSpeakingDetectEnabled", QMConfigKind::kBoolean, 1},
      {"usingSDKChatModule", QMConfigKind::kBoolean, 1},
      {"backgroundBlurType", QMConfigKind::kInteger, 1},
      {"isMeetingHostOpen", QMConfigKind::kSet, 1},
      {"lgxInfo", QMConfigKind::kJSONText, 0},
      {"meetingCode", QMConfigKind::kNotRead, 0},
  };
  for (const auto& h : hand) {
    const MeetingRow* row = rowOf(meeting, h.property);
    // Stops the test before the null row would be dereferenced below.
    ASSERT_NE(nullptr, row) << h.property;
    EXPECT_EQ(h.kind, row->kind) << h.property;
    EXPECT_EQ(h.number, row->number) << h.property;
  }
}

// A dictionary may be built with the constants of one family and read with those of the other. If
// their texts differed, the value would count as missing and its default would be used without any
// error.
TEST(ConfigKeys, BothMeetingFamiliesCarryTheSameTexts) {
  const std::pair<const char*, const char*> pairs[] = {
      {QMUISDKMeetingConfigClientAppId, QMSDKMeetingConfigClientAppId},
      {QMUISDKMeetingConfigLgxInfo, QMSDKMeetingConfigLgxInfo},
      {QMUISDKMeetingConfigMeetingToken, QMSDKMeetingConfigMeetingToken},
      {QMUISDKMeetingConfigBackgroundBlurType, QMSDKMeetingConfigBackgroundBlurType},
      {QMUISDKMeetingConfigUsingSDKChatModule, QMSDKMeetingConfigUsingSDKChatModule},
  };
  for (const auto& [ui, sdk] : pairs) EXPECT_STREQ(ui, sdk);
  // Comparing the families with each other would still pass if both changed alike, so some
  // spellings are also held against literals.
  EXPECT_STREQ("meetingToken", QMSDKMeetingConfigMeetingToken);
  EXPECT_STREQ("showBackgroundBlurModule", QMUISDKMeetingConfigShowBackgroundBlurModule);
  EXPECT_STREQ("qenInternal", QMSDKMeetingConfigQenInternal);
  EXPECT_STREQ("webRTCLogEnabled", QMSDKMeetingWebRTCLogEnabled);
  EXPECT_STREQ("inviteMember", QMUISDKGuiConfigInviteMember);
  EXPECT_STREQ("meetingShareInfo", QMUISDKGuiConfigMeetingShareInfo);
  // This constant is separate from the configuration's sdkVersion field, which the tests below
  // expect to be "1.0.0".
  EXPECT_STREQ("1.1.0", QMSDKVersion);
}

// The main surprise is that missing and unreadable differ. A missing key takes the table's
// default, so allowNoMic reads YES; a key that is present with null or a text gives NO, even for
// the text "1".
TEST(MeetingConfig, ReadingRulesWhereTheySurprise) {
  using C = QMSDKMeetingConfigInternal;
  const struct {
    const char* what;
    json dic;
    // Each case carries its own check, as the fields under test have different types; what names
    // the case when it fails.
    std::function<bool(const C&)> holds;
  } cases[] = {
      {"allowNoMic missing reads YES", json::object(), [](const C& c) { return c.allowNoMic(); }},
      {"allowNoMic as the text \"0\" reads NO",
       {{"allowNoMic", "0"}},
       [](const C& c) { return !c.allowNoMic(); }},
      {"allowNoMic as the text \"1\" reads NO too",
       {{"allowNoMic", "1"}},
       [](const C& c) { return !c.allowNoMic(); }},
      {"allowNoMic null reads NO",
       {{"allowNoMic", nullptr}},
       [](const C& c) { return !c.allowNoMic(); }},
      {"allowNoMic 0 reads NO", {{"allowNoMic", 0}}, [](const C& c) { return !c.allowNoMic(); }},
      {"muteAudio 2.5 reads YES", {{"muteAudio", 2.5}}, [](const C& c) { return c.muteAudio(); }},
      {"backgroundBlurType missing reads 1", json::object(),
       [](const C& c) { return c.backgroundBlurType() == 1; }},
      {"backgroundBlurType -1 stays",
       {{"backgroundBlurType", -1}},
       [](const C& c) { return c.backgroundBlurType() == -1; }},
      {"backgroundBlurType as the text \"3\" reads 0",
       {{"backgroundBlurType", "3"}},
       [](const C& c) { return c.backgroundBlurType() == 0; }},
      {"backgroundBlurType 4.9 is cut to 4",
       {{"backgroundBlurType", 4.9}},
       [](const C& c) { return c.backgroundBlurType() == 4; }},
      {"lgxInfo as an object reads nil",
       {{"lgxInfo", {{"a", 1}}}},
       [](const C& c) { return !c.lgxInfo(); }},
      {"qenInternal fills isQenInternal",
       {{"qenInternal", true}},
       [](const C& c) { return c.isQenInternal(); }},
      {"isMeetingHostOpen and sdkVersion are set, not read",
       {{"isMeetingHostOpen", false}, {"sdkVersion", "9.9"}},
       [](const C& c) { return c.isMeetingHostOpen() && c.sdkVersion() == "1.0.0"; }},
      {"meetingCode, appointmentId and webRTCLogEnabled are not read",
       {{"meetingCode", "1"}, {"appointmentId", "2"}, {"webRTCLogEnabled", true}},
       [](const C& c) { return !c.meetingCode() && !c.appointmentId() && !c.webRTCLogEnabled(); }},
      {"an empty text stays a text",
       {{"userId", ""}},
       [](const C& c) { return c.userId() == std::string(); }},
      {"a number where a text belongs reads nil",
       {{"meetingUUID", 42}},
       [](const C& c) { return !c.meetingUUID(); }},
  };
  // The lower-case c is the case and C the configuration type, built anew for each case so that
  // none sees another's values.
  for (const auto& c : cases) EXPECT_TRUE(c.holds(C(c.dic))) << c.what;
  // Only the key "inviteMember" fills the field; the property's own name, used as a key, is
  // ignored.
  EXPECT_TRUE(QMUISDKGuiConfigInternal(json{{"inviteMember", 1}}).meetingInviteMember());
  EXPECT_FALSE(QMUISDKGuiConfigInternal(json{{"meetingInviteMember", 1}}).meetingInviteMember());
}

// A nil dictionary, and any value that is no dictionary, gives every default.
TEST(MeetingConfig, MissingDictionaryGivesEveryDefault) {
  const std::string expected =
      "QMSDKMeetingConfigInternal{clientAppId=nil lgxInfo=nil meetingUUID=nil memberUUID=nil "
      "meetingToken=nil meetingDomain=nil userId=nil userName=nil isQenInternal=NO muteAudio=NO "
      "muteVideo=NO allowNoMic=YES audioOnly=NO speakerEnabled=YES beautyEnabled=NO "
      "backgroundBlurEnabled=NO backgroundBlurType=1 isMeetingHostOpen=YES "
      "showBackgroundBlurModule=YES mainSpeakingDetectEnabled=YES usingSDKChatModule=YES "
      "language=nil sdkVersion=\"1.0.0\" meetingCode=nil appointmentId=nil webRTCLogEnabled=NO "
      "iceDetection=nil}";
  const std::string expectedGui =
      "QMUISDKGuiConfigInternal{appLogo=nil logoBanner=nil meetingTopic=nil meetingTime=nil "
      "meetingCode=nil meetingPassword=nil meetingUrl=nil meetingShareInfo=nil "
      "meetingRateUrl=nil meetingInviteMember=NO}";
  // Null, an empty object, an array, a text and a number: all five must end in the same line,
  // without a throw.
  for (const json& dic : {json(), json::object(), json::array({1, 2}), json("text"), json(7)}) {
    EXPECT_EQ(expected, QMSDKMeetingConfigInternal(dic).description()) << dic.dump();
    EXPECT_EQ(expectedGui, QMUISDKGuiConfigInternal(dic).description()) << dic.dump();
  }
}

// The constructor without a dictionary does not apply the table's defaults. Eight fields differ
// from the line in the test above: allowNoMic, speakerEnabled, backgroundBlurType,
// isMeetingHostOpen, showBackgroundBlurModule, mainSpeakingDetectEnabled, usingSDKChatModule and
// sdkVersion.
TEST(MeetingConfig, InitGivesEveryFieldAtZero) {
  EXPECT_EQ(
      "QMSDKMeetingConfigInternal{clientAppId=nil lgxInfo=nil meetingUUID=nil memberUUID=nil "
      "meetingToken=nil meetingDomain=nil userId=nil userName=nil isQenInternal=NO muteAudio=NO "
      "muteVideo=NO allowNoMic=NO audioOnly=NO speakerEnabled=NO beautyEnabled=NO "
      "backgroundBlurEnabled=NO backgroundBlurType=0 isMeetingHostOpen=NO "
      "showBackgroundBlurModule=NO mainSpeakingDetectEnabled=NO usingSDKChatModule=NO "
      "language=nil sdkVersion=nil meetingCode=nil appointmentId=nil webRTCLogEnabled=NO "
      "iceDetection=nil}",
      QMSDKMeetingConfigInternal().description());
}

// Every flag and the integer get a value other than their default, so a key that is not read shows
// up in the line. Booleans and the numbers 0 and 1 are mixed because a flag accepts both.
TEST(MeetingConfig, ReadsEveryKeyOfAFullDictionary) {
  const json dic = {{"clientAppId", "app"},
                    {"lgxInfo", R"({"tenant":"t1","n":{"a":[1]}})"},
                    {"meetingUUID", "m-1"},
                    {"memberUUID", "u-1"},
                    {"meetingToken", kConfigToken},
                    {"meetingDomain", "meet.example.test"},
                    {"userId", "e-1"},
                    {"userName", "名字"},
                    {"qenInternal", 1},
                    {"muteAudio", true},
                    {"muteVideo", 1},
                    {"allowNoMic", false},
                    {"audioOnly", 1},
                    {"speakerEnabled", 0},
                    {"beautyEnabled", 1},
                    {"backgroundBlurEnabled", 1},
                    {"backgroundBlurType", 6},
                    {"showBackgroundBlurModule", 0},
                    {"mainSpeakingDetectEnabled", 0},
                    {"usingSDKChatModule", 0},
                    {"language", "zh-Hans"}};
  const QMSDKMeetingConfigInternal c(dic);
  // lgxInfo prints only its number of top-level keys, here "tenant" and "n", and the token only
  // that it is there.
  EXPECT_EQ(
      "QMSDKMeetingConfigInternal{clientAppId=\"app\" lgxInfo={2 keys} meetingUUID=\"m-1\" "
      "memberUUID=\"u-1\" meetingToken=<redacted> meetingDomain=\"meet.example.test\" "
      "userId=\"e-1\" userName=\"名字\" isQenInternal=YES muteAudio=YES muteVideo=YES "
      "allowNoMic=NO audioOnly=YES speakerEnabled=NO beautyEnabled=YES "
      "backgroundBlurEnabled=YES backgroundBlurType=6 isMeetingHostOpen=YES "
      "showBackgroundBlurModule=NO mainSpeakingDetectEnabled=NO usingSDKChatModule=NO "
      "language=\"zh-Hans\" sdkVersion=\"1.0.0\" meetingCode=nil appointmentId=nil "
      "webRTCLogEnabled=NO iceDetection=nil}",
      c.description());
  // On failure EXPECT_TRUE prints the expression, where EXPECT_EQ would print both values and with
  // them the token.
  EXPECT_TRUE(c.meetingToken() == std::string(kConfigToken));
  EXPECT_EQ(json({{"a", json::array({1})}}), c.lgxInfo()->at("n"));

  const json guiDic = {{"appLogo", "logo"},         {"logoBanner", "b"},
                       {"meetingTopic", "周会"},    {"meetingTime", "10:00"},
                       {"meetingCode", "123"},      {"meetingPassword", "pw-99"},
                       {"meetingUrl", "https://u"}, {"meetingShareInfo", "s"},
                       {"meetingRateUrl", "r"},     {"inviteMember", true}};
  EXPECT_EQ(
      "QMUISDKGuiConfigInternal{appLogo=\"logo\" logoBanner=\"b\" meetingTopic=\"周会\" "
      "meetingTime=\"10:00\" meetingCode=\"123\" meetingPassword=<redacted> "
      "meetingUrl=\"https://u\" meetingShareInfo=\"s\" meetingRateUrl=\"r\" "
      "meetingInviteMember=YES}",
      QMUISDKGuiConfigInternal(guiDic).description());
}

// Every key of both tables under values of every wrong type: a text key
// reads nil, a flag NO, the integer 0; "lgxInfo" nil.
TEST(ConfigReader, ValuesOfTheWrongTypeUnderEveryKeyReadByTheRules) {
  // The text "1" is here because texts are not converted to numbers. Booleans are left out, as a
  // flag rightly reads them.
  const std::vector<json> notNumbers = {json::array({1, "a"}), json{{"nested", {{"x", 1}}}},
                                        json(nullptr), json("1"), json("")};
  const std::vector<json> notTexts = {json::array({"a"}), json{{"k", "v"}}, json(nullptr), json(5),
                                      json(true),         json(-1.5)};
  for (const MeetingRow& row : QMSDKMeetingConfigTable()) {
    // A row without a key has nothing to be read from, and a null pointer can't become the name of
    // a JSON member.
    if (row.key == nullptr) continue;
    const bool textual = row.kind == QMConfigKind::kString || row.kind == QMConfigKind::kJSONText;
    for (const json& value : textual ? notTexts : notNumbers) {
      // json{{key, value}} makes an object with one member, so every other field keeps its default
      // while this one gets the wrong type.
      const QMSDKMeetingConfigInternal::Fields f =
          QMSDKMeetingConfigInternal(json{{row.key, value}}).snapshot();
      const std::string what = std::string(row.key) + " = " + value.dump();
      // row.field is a variant of member pointers. visit compiles the lambda once for each pointer
      // type, so the checks can be chosen by the field's type.
      std::visit(
          [&](auto member) {
            using T = std::decay_t<decltype(f.*member)>;
            // f is const, so decltype gives a const reference; decay_t strips that, and is_same_v
            // would never match without it.
            if constexpr (std::is_same_v<T, bool>) {
              // allowNoMic defaults to YES, so NO here also proves that a value of the wrong type
              // does not fall back to the default.
              EXPECT_FALSE(f.*member) << what;
            } else if constexpr (std::is_same_v<T, int64_t>) {
              EXPECT_EQ(0, f.*member) << what;
            } else {
              // What remains are the optional fields, texts and the lgxInfo dictionary, for which
              // nil means no value.
              EXPECT_FALSE((f.*member).has_value()) << what;
            }
          },
          row.field);
    }
  }
  for (const GuiRow& row : QMUISDKGuiConfigTable()) {
    const bool textual = row.kind == QMConfigKind::kString;
    for (const json& value : textual ? notTexts : notNumbers) {
      const QMUISDKGuiConfigInternal::Fields f =
          QMUISDKGuiConfigInternal(json{{row.key, value}}).snapshot();
      std::visit(
          [&](auto member) {
            using T = std::decay_t<decltype(f.*member)>;
            if constexpr (std::is_same_v<T, bool>) {
              EXPECT_FALSE(f.*member) << row.key << " = " << value.dump();
            } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
              EXPECT_FALSE((f.*member).has_value()) << row.key << " = " << value.dump();
            }
          },
          row.field);
    }
  }
}

// nested(3) is "[[[]]]": well-formed JSON at any depth above 0.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The field must come as a text, and that text must parse to an object. Anything else leaves it
// nil, and neither great size nor great depth may bring the reader down.
TEST(MeetingConfig, LgxInfoIsADictionaryOnlyFromATextHoldingOne) {
  std::string large = "{";
  for (int i = 0; i < 60000; i++) {
    if (i > 0) large += ',';
    large += "\"k" + std::to_string(i) + "\":\"" + std::string(40, 'v') + "\"";
  }
  large += '}';
  // The 60000 members come to about 3.1 million bytes; this keeps the case above 2097152 if the
  // loop is ever changed.
  ASSERT_GT(large.size(), 2u << 20);
  const struct {
    const char* what;
    json value;
    // Nil and empty are different results: "{}" gives a dictionary with 0 keys, "[1,2]" gives none
    // at all. The text with 5000 nested arrays is valid JSON, so it is refused for its depth, not
    // its syntax.
    std::optional<size_t> keys;  // nothing: nil
  } cases[] = {
      {"an object's text", R"({"a":1,"b":{"c":[true]}})", 2},
      {"an empty object's text", "{}", 0},
      {"several megabytes", large, 60000},
      {"an array's text", "[1,2]", std::nullopt},
      {"a bare number's text", "5", std::nullopt},
      {"no JSON", "{\"a\":", std::nullopt},
      {"nested thousands deep", "{\"a\":" + nested(5000) + "}", std::nullopt},
      {"objects nested thousands deep", std::string(4000, '{') + std::string(4000, '}'),
       std::nullopt},
      {"invalid UTF-8 inside", std::string("{\"a\":\"\xff\xfe\"}"), std::nullopt},
      {"a number", 12, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto lgx = QMSDKMeetingConfigInternal(json{{"lgxInfo", c.value}}).lgxInfo();
    // Must stay an assertion: once both sides agree, a present lgx means that c.keys holds a
    // number and may be dereferenced.
    ASSERT_EQ(c.keys.has_value(), lgx.has_value()) << c.what;
    if (lgx) {
      EXPECT_TRUE(lgx->is_object()) << c.what;
      EXPECT_EQ(*c.keys, lgx->size()) << c.what;
    }
  }
  // The parsed dictionary belongs to the object: changing it changes the field.
  QMSDKMeetingConfigInternal c(json{{"lgxInfo", R"({"a":1})"}});
  auto lgx = c.lgxInfo();
  (*lgx)["b"] = 2;
  // lgx is a local value, so the new member reaches the configuration only through the setter.
  c.setLgxInfo(lgx);
  EXPECT_EQ(json({{"a", 1}, {"b", 2}}), *c.lgxInfo());
}

// Starts from an object with every field at zero, so what the line shows comes from the setters
// called here.
TEST(ConfigPrinter, MasksSecretsAndKeepsTheLineShortAndUtf8) {
  QMSDKMeetingConfigInternal c;
  EXPECT_NE(std::string::npos, c.description().find("meetingToken=nil "));
  c.setMeetingToken(std::string(kConfigToken));
  // The 5000 characters must be cut to keep the line under 1500, and the lone byte 0xff is not
  // valid UTF-8.
  c.setUserName(std::string(5000, 'x') + "\xff");
  c.setMeetingUUID(std::string("a\"b\n\xc3"));
  // The token is hidden inside another field too; it stays out of the line because a dictionary
  // prints as a count of its keys.
  c.setIceDetection(json{{"token", kConfigToken}});
  const std::string line = c.description();
  EXPECT_TRUE(line.find(kConfigToken) == std::string::npos);
  EXPECT_NE(std::string::npos, line.find("meetingToken=<redacted> "));
  EXPECT_NE(std::string::npos, line.find("iceDetection={1 keys}"));
  EXPECT_LT(line.size(), 1500u);
  // The quote and the line break come out escaped, and the unfinished byte 0xc3 becomes U+FFFD,
  // the three bytes EF BF BD.
  EXPECT_NE(std::string::npos, line.find("meetingUUID=\"a\\\"b\\n\xEF\xBF\xBD\""));
  // An empty token is still a token.
  c.setMeetingToken(std::string());
  EXPECT_NE(std::string::npos, c.description().find("meetingToken=<redacted> "));
  // dump throws on a string that is not valid UTF-8, so this checks the encoding of the whole
  // line.
  EXPECT_NO_THROW(json(line).dump());
}

// The objects are shared: what one holder sets, every other sees, and
// readers on other threads get whole values while a field changes.
TEST(MeetingConfig, SharedByReferenceAcrossThreads) {
  auto config = std::make_shared<QMSDKMeetingConfigInternal>(json{{"memberUUID", "first"}});
  const std::shared_ptr<QMSDKMeetingConfigInternal> other = config;
  // The lambda copies the shared pointer, so the thread holds the object alive by itself.
  std::thread writer([config] {
    for (int i = 0; i < 2000; i++) {
      // The two texts differ much in length, so a read that mixed an old and a new value would
      // match none of the four allowed below.
      config->setMemberUUID(std::string(i % 2 == 0 ? "a-long-member-uuid-value" : "b"));
      config->setBackgroundBlurType(i);
    }
    config->setMemberUUID(std::string("last"));
  });
  for (int i = 0; i < 2000; i++) {
    const auto uuid = other->memberUUID();
    ASSERT_TRUE(uuid == "first" || uuid == "a-long-member-uuid-value" || uuid == "b" ||
                uuid == "last");
    // The result is not checked; the call makes the printer read all the fields while the writer
    // changes two of them.
    other->description();
  }
  // Only after the join are the last writes certain to be done: "last", set after the loop, and
  // 1999, from its final round.
  writer.join();
  EXPECT_EQ("last", other->memberUUID());
  EXPECT_EQ(1999, other->backgroundBlurType());
}

}  // namespace
