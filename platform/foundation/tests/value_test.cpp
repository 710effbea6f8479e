#include "foundation/value.h"

#include <gtest/gtest.h>

#include "foundationtest/log_capture.h"

using foundation::Value;

namespace {

struct LoginResult {  // three 32-bit fields, as "{tagTMtApsLoginErrcode_Api=iII}"
  int32_t result;
  uint32_t code;
  uint32_t reason;
};

TEST(Value, ScalarsCarryTheirEncodingAndReadBackAtFullWidth) {
  struct Case {
    Value box;
    const char* encoding;
    size_t size;
  };
  const Case cases[] = {
      {Value::int32(-7), "i", 4},           {Value::uint32(70000), "I", 4},
      {Value::int64(-5000000000), "q", 8},  {Value::uint64(5000000000ull), "Q", 8},
      {Value::int8(-3), "c", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    EXPECT_EQ(c.box.encoding(), c.encoding);
    EXPECT_EQ(c.box.size(), c.size);
  }
  EXPECT_EQ(cases[0].box.int32Value(), -7);
  EXPECT_EQ(cases[1].box.uint32Value(), 70000u);
  EXPECT_EQ(cases[2].box.int64Value(), -5000000000);
  EXPECT_EQ(cases[3].box.uint64Value(), 5000000000ull);
  EXPECT_EQ(cases[4].box.int8Value(), -3);
}

TEST(Value, ReadingAnotherKindOrSizeYieldsNothingAndALogLine) {
  foundationtest::LogCapture logs;
  const Value u32 = Value::uint32(300);
  EXPECT_EQ(u32.int32Value(), std::nullopt);  // same width, other kind
  EXPECT_EQ(u32.uint64Value(), std::nullopt);
  EXPECT_EQ(u32.textValue(), std::nullopt);
  EXPECT_EQ(u32.as<uint64_t>(), std::nullopt);
  EXPECT_EQ(u32.as<uint32_t>(), 300u);  // a bytewise read of the right size works
  const Value rec = Value::record("TMtApsLoginErrcode_Api", "{tagTMtApsLoginErrcode_Api=iII}",
                                  LoginResult{1, 2, 3});
  EXPECT_EQ(rec.as<uint64_t>(), std::nullopt);
  char big[64];
  EXPECT_FALSE(rec.getBytes(big, sizeof big));
  EXPECT_EQ(logs.count("refused"), 6u);
}

TEST(Value, RecordsAreByValueCopiesWithTheirTypeNameAndEncoding) {
  LoginResult original{100, 22002, 7};
  const Value box = Value::record("TMtApsLoginErrcode_Api", "{tagTMtApsLoginErrcode_Api=iII}",
                                  original);
  original.code = 0;  // the box holds its own copy
  const std::optional<LoginResult> back = box.as<LoginResult>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->result, 100);
  EXPECT_EQ(back->code, 22002u);
  EXPECT_EQ(back->reason, 7u);
  EXPECT_EQ(box.typeName(), "TMtApsLoginErrcode_Api");
  EXPECT_EQ(box.encoding(), "{tagTMtApsLoginErrcode_Api=iII}");
  const Value copy = box;  // copies share the bytes and compare equal
  EXPECT_EQ(copy, box);
  EXPECT_EQ(copy.bytes(), box.bytes());
  // A large record goes straight into the box.
  std::vector<uint8_t> meetings(300 * 1024, 0xAB);
  const Value large = Value::record("TMeetingList_Api", "{x}", meetings.data(), meetings.size());
  EXPECT_EQ(large.size(), meetings.size());
  EXPECT_EQ(memcmp(large.bytes(), meetings.data(), meetings.size()), 0);
}

TEST(Value, CharArraysAreZeroFilledAndAlwaysEndWithANul) {
  struct Case {
    const char* name;
    size_t capacity;
    std::string text;
    std::string kept;
    const char* encoding;
  };
  const std::string long65(65, 'x');
  const Case cases[] = {
      {"StructString", 65, "abc", "abc", "{StructString=[65c]}"},
      {"StructString", 65, long65, long65.substr(0, 64), "{StructString=[65c]}"},
      {"DeadLine", 256, std::string(300, 'd'), std::string(255, 'd'), "{DeadLine=[256c]}"},
      {"RecordId", 33, std::string(32, 'r'), std::string(32, 'r'), "{RecordId=[33c]}"},
      {"RecordId", 33, "", "", "{RecordId=[33c]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.text.size()));
    const Value box = Value::charArray(c.name, c.capacity, c.text);
    EXPECT_EQ(box.encoding(), c.encoding);
    EXPECT_EQ(box.size(), c.capacity);
    EXPECT_EQ(box.textValue(), c.kept);
    const auto* bytes = static_cast<const char*>(box.bytes());
    for (size_t i = c.kept.size(); i < c.capacity; i++) ASSERT_EQ(bytes[i], '\0') << i;
  }
}

TEST(Value, TextsMustBeUtf8) {
  EXPECT_EQ(Value::text("会议室 room")->textValue(), "会议室 room");
  EXPECT_EQ(Value::text("")->size(), 0u);
  foundationtest::LogCapture logs;
  EXPECT_FALSE(Value::text("\xC3"));
  EXPECT_EQ(logs.count("not UTF-8"), 1u);
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xE4\xBC\x9A", true},          // 会
      {"\xF0\x9F\x98\x80", true},      // an emoji, four bytes
      {"\xC0\xAF", false},             // overlong '/'
      {"\xE0\x80\xAF", false},         // overlong, three bytes
      {"\xED\xA0\x80", false},         // a surrogate
      {"\xF4\x90\x80\x80", false},     // past U+10FFFF
      {"\xE4\xBC", false},             // cut short
      {"\x80", false},                 // a lone continuation byte
      {"\xFF", false},
      {std::string("a\0b", 3), true},  // NUL is a character
  };
  for (const Case& c : cases) EXPECT_EQ(foundation::isValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
