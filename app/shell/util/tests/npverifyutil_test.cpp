/*
 * Checks the text rules for passwords, numbers and addresses, the search for local faces, and the
 * removal and detection of emoji. The validators judge the text as a whole, so one wrong character
 * anywhere rejects it. The face and emoji searches are satisfied by a match anywhere in the text.
 * The filter returns the text without the characters it does not keep, and its set is not the
 * opposite of what the detection finds: U+00A9 counts as an emoji yet survives the filter.
 */
#include "shellutil/npverifyutil.h"

#include <gtest/gtest.h>

#include <string>

namespace shellutil {
namespace {

using Validator = bool (*)(const std::string&);

// One case for a validator, which is held as a function pointer so that a single table can serve
// them all; the label tells the validators apart in a failure message.
struct Row {
  const char* what;
  Validator validate;
  std::string text;
  bool accepted;
};

TEST(NPVerifyUtil, ValidatorsMatchTheWholeText) {
  const Row kRows[] = {
      {"password", NPVerifyUtil::isPasswordString, "", true},
      {"password", NPVerifyUtil::isPasswordString, "a", true},
      {"password", NPVerifyUtil::isPasswordString, "Z", true},
      {"password", NPVerifyUtil::isPasswordString, "7", true},
      {"password", NPVerifyUtil::isPasswordString, "_", true},
      {"password", NPVerifyUtil::isPasswordString, ".", true},
      {"password", NPVerifyUtil::isPasswordString, "ab", false},
      {"password", NPVerifyUtil::isPasswordString, "12", false},
      {"password", NPVerifyUtil::isPasswordString, "-", false},
      {"password", NPVerifyUtil::isPasswordString, " ", false},
      {"password", NPVerifyUtil::isPasswordString, "中", false},
      {"h323 user", NPVerifyUtil::isNimboH323UsernameString, "", true},
      {"h323 user", NPVerifyUtil::isNimboH323UsernameString, "12*34#", true},
      {"h323 user", NPVerifyUtil::isNimboH323UsernameString, "12,3", false},
      {"meeting number", NPVerifyUtil::isMeetingPhoneNumberString, "", true},
      {"meeting number", NPVerifyUtil::isMeetingPhoneNumberString, "123 456.789#*", true},
      {"meeting number", NPVerifyUtil::isMeetingPhoneNumberString, "123 45a", false},
      {"meeting number", NPVerifyUtil::isMeetingPhoneNumberString, "123\t45", false},
      {"phone", NPVerifyUtil::isPhoneNumberString, "", true},
      {"phone", NPVerifyUtil::isPhoneNumberString, "+86-10,2;3_4*5#", true},
      {"phone", NPVerifyUtil::isPhoneNumberString, "010 123", false},
      {"phone", NPVerifyUtil::isPhoneNumberString, "(010)", false},
      {"e164", NPVerifyUtil::isE164String, "1234567890123", true},
      {"e164", NPVerifyUtil::isE164String, "123456789012", false},
      {"e164", NPVerifyUtil::isE164String, "12345678901234", false},
      {"e164", NPVerifyUtil::isE164String, "", false},
      {"e164", NPVerifyUtil::isE164String, "123456789012a", false},
      {"query e164", NPVerifyUtil::isQueryE164String, "1", true},
      {"query e164", NPVerifyUtil::isQueryE164String, "123456789012", true},
      {"query e164", NPVerifyUtil::isQueryE164String, "", false},
      {"query e164", NPVerifyUtil::isQueryE164String, "1234567890123", false},
      {"h323 number", NPVerifyUtil::isNimboH323NumberString, "", true},
      {"h323 number", NPVerifyUtil::isNimboH323NumberString, "12,34*#", true},
      {"h323 number", NPVerifyUtil::isNimboH323NumberString, "12.34", false},
      {"h323 address", NPVerifyUtil::isNimboH323IpAddressString, "", true},
      {"h323 address", NPVerifyUtil::isNimboH323IpAddressString, "10.1.2.3", true},
      {"h323 address", NPVerifyUtil::isNimboH323IpAddressString, "999..1", true},
      {"h323 address", NPVerifyUtil::isNimboH323IpAddressString, "10.1.2.x", false},
      {"pure number", NPVerifyUtil::isPureNumberString, "", true},
      {"pure number", NPVerifyUtil::isPureNumberString, "0123456789", true},
      {"pure number", NPVerifyUtil::isPureNumberString, "12 3", false},
      {"pure number", NPVerifyUtil::isPureNumberString, "１２", false},  // full-width digits
      // Not UTF-8, and a line break that "$" would otherwise let through.
      {"pure number", NPVerifyUtil::isPureNumberString, "12\xff", false},
      {"pure number", NPVerifyUtil::isPureNumberString, "12\n", false},
      {"e164", NPVerifyUtil::isE164String, "1234567890123\n", false},
  };
  // The quotes around the text make an empty value or a trailing line break visible in the
  // message.
  for (const Row& row : kRows) EXPECT_EQ(row.validate(row.text), row.accepted) << row.what << " '" << row.text << "'";
}

// The doubled backslash is one character in the text, so the first row is <\12>. One good face is
// enough: "a<\07>b<\123>" passes through <\07>, while <\123> alone fails because a third digit
// stands where the closing sign must be.
TEST(NPVerifyUtil, LocalFacesAreALessThanABackslashOneOrTwoDigitsAndAGreaterThan) {
  const struct {
    const char* text;
    bool face;
  } kRows[] = {
      {"<\\12>", true},   {"hello <\\3> there", true}, {"a<\\07>b<\\123>", true},
      {"<12>", false},    {"<\\123>", false},          {"<\\>", false},
      {"<\\1a>", false},  {"", false},                 {"\\12", false},
  };
  for (const auto& row : kRows) EXPECT_EQ(NPVerifyUtil::isLocalFaceString(row.text), row.face) << row.text;
}

// What is kept is decided by character, not by byte: the four bytes of U+1F600 go together, and
// "smile", the emoji and "!" become "smile!". The heart goes along with its variation selector,
// which would otherwise stay behind unseen. Line breaks stay but a tab does not, and U+00E9 is
// dropped although it is a letter.
TEST(NPVerifyUtil, FilterEmojiKeepsChineseAsciiLineBreaksAndFullWidthForms) {
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {
      {"会议室 Room-1", "会议室 Room-1"},
      {"line1\r\nline2\n", "line1\r\nline2\n"},
      {"ＡＢＣ１２３，", "ＡＢＣ１２３，"},   // full-width forms
      {"a\tb", "ab"},                      // tab
      {"smile\xF0\x9F\x98\x80!", "smile!"},  // U+1F600
      {"\xE2\x9D\xA4\xEF\xB8\x8F love", " love"},  // U+2764 U+FE0F
      {"caf\xC3\xA9", "caf"},               // U+00E9
      {"\xC2\xA9 2024 \xE2\x80\x94 x", "\xC2\xA9 2024 \xE2\x80\x94 x"},  // U+00A9, U+2014 kept
      // The pattern ignores case, so the case partners of kept letters stay
      // too: U+212A KELVIN SIGN of "k", U+017F LONG S of "s".
      {"Kk Ss \xE2\x84\xAA\xC5\xBF", "Kk Ss \xE2\x84\xAA\xC5\xBF"},
      {"", ""},
  };
  for (const auto& row : kRows) EXPECT_EQ(NPVerifyUtil::filterEmoji(row.in), row.out) << row.in;
}

// What follows the first character matters as well. "1" and "#" are plain text in "Meeting 123 #*"
// but form an emoji once U+20E3 follows, with or without the selector between them. The heart
// counts when alone and no longer does with a combining mark after it. Detection covers a limited
// range, so U+1F9E1 is not found.
TEST(NPVerifyUtil, EmojiAreFoundByTheFirstUnitsOfEachCluster) {
  const struct {
    const char* what;
    const char* text;
    bool emoji;
  } kRows[] = {
      {"keycap 1", "1\xEF\xB8\x8F\xE2\x83\xA3", true},          // 1 U+FE0F U+20E3
      {"keycap # without selector", "#\xE2\x83\xA3", true},     // # U+20E3
      {"heavy heart alone", "\xE2\x9D\xA4", true},              // U+2764
      {"grinning face", "ok \xF0\x9F\x98\x80", true},           // U+1F600
      {"copyright", "\xC2\xA9", true},                          // U+00A9
      {"wavy dash", "\xE3\x80\xB0", true},                      // U+3030
      {"star", "\xE2\xAD\x90", true},                           // U+2B50
      {"arrow", "\xE2\xAC\x86", true},                          // U+2B06
      {"beyond the range", "\xF0\x9F\xA7\xA1", false},          // U+1F9E1
      {"ascii", "Meeting 123 #*", false},
      {"chinese", "会议室预约", false},
      {"heart and a combining mark", "\xE2\x9D\xA4\xCC\x81", false},  // U+2764 U+0301
      {"later cluster counts", "abc\xE2\x98\x8E", true},         // U+260E
      {"empty", "", false},
  };
  for (const auto& row : kRows) EXPECT_EQ(NPVerifyUtil::stringContainsEmoji(row.text), row.emoji) << row.what;
}

}  // namespace
}  // namespace shellutil
