// Character sets, UTF-8 checks and the small text functions.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "mtutils/mtutils.h"

namespace {

constexpr u32 kBufErr = MtUtilsErrCode(MTUTILS_ERR_BUF);
constexpr u32 kSeq = MtUtilsErrCode(MTUTILS_ERR_SEQ);

std::vector<u8> Ucs2(std::initializer_list<u16> units) {
  std::vector<u8> v;
  for (u16 w : units) {
    v.push_back(static_cast<u8>(w & 0xFF));
    v.push_back(static_cast<u8>(w >> 8));
  }
  return v;
}

std::string Utf8ToGbk(const std::string& s, u32* rc = nullptr) {
  char out[2048];
  u32 len = 0;
  const u32 r = MtUtf8ToGbk(s.c_str(), out, sizeof(out), &len);
  if (rc != nullptr) *rc = r;
  return r == 0 ? std::string(out, len) : std::string();
}

std::string GbkToUtf8(const std::string& s, u32* rc = nullptr) {
  std::vector<char> out(s.size() * 3 + 16);
  u32 len = 0;
  const u32 r = MtGbkToUtf8(s.c_str(), out.data(), static_cast<u32>(out.size()), &len);
  if (rc != nullptr) *rc = r;
  return r == 0 ? std::string(out.data(), len) : std::string();
}

TEST(Utf8ToUcs2, CharactersOfOneTwoAndThreeBytes) {
  u8 out[16];
  u32 len = 99;
  ASSERT_EQ(MtUtf8ToUcs2("a", out, sizeof(out), &len), 0u);
  ASSERT_EQ(len, 2u);
  EXPECT_EQ(out[0], 0x61);
  EXPECT_EQ(out[1], 0x00);

  ASSERT_EQ(MtUtf8ToUcs2("a\xC3\xA9\xE4\xBD\xA0", out, sizeof(out), &len), 0u);  // a é 你
  EXPECT_EQ(std::vector<u8>(out, out + len), Ucs2({0x61, 0xE9, 0x4F60}));
}

TEST(Utf8ToUcs2, MalformedSequencesAreRefusedWithLengthZero) {
  const char* bad[] = {
      "\xF0\x9F\x98\x80",  // four-byte sequence
      "ab\x80",            // stray continuation byte
      "\xC3",              // cut short by the end
      "\xE4\xBD",          // cut short by the end
      "\xC3" "A",          // lead byte followed by no continuation byte
      "\xE4\xBD" "A",
  };
  for (const char* s : bad) {
    u8 out[16];
    u32 len = 99;
    EXPECT_EQ(MtUtf8ToUcs2(s, out, sizeof(out), &len), kSeq) << s;
    EXPECT_EQ(len, 0u);
  }
  u32 len = 99;
  EXPECT_EQ(MtUtf8ToUcs2(nullptr, nullptr, 0, &len), 1u);
  EXPECT_EQ(len, 0u);
}

TEST(Utf8ToUcs2, SmallBufferReportsTheNeededLengthAndWritesNothing) {
  u8 out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  u32 len = 0;
  EXPECT_EQ(MtUtf8ToUcs2("abc", out, 4, &len), kBufErr);
  EXPECT_EQ(len, 6u);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(MtUtf8ToUcs2("abc", nullptr, 0, &len), kBufErr);
  EXPECT_EQ(len, 6u);
}

TEST(Ucs2ToUtf8, UnitsUpToTheLengthOrAZeroUnit) {
  const auto in = Ucs2({0x61, 0xE9, 0x4F60, 0, 0x62});
  char out[16];
  u32 len = 0;
  ASSERT_EQ(MtUcs2ToUtf8(in.data(), static_cast<u32>(in.size()), out, sizeof(out), &len), 0u);
  EXPECT_EQ(std::string(out, len), "a\xC3\xA9\xE4\xBD\xA0");
  // An odd byte at the end is no unit.
  ASSERT_EQ(MtUcs2ToUtf8(in.data(), 3, out, sizeof(out), &len), 0u);
  EXPECT_EQ(std::string(out, len), "a");
  EXPECT_EQ(MtUcs2ToUtf8(in.data(), 6, out, 5, &len), kBufErr);
  EXPECT_EQ(len, 6u);
}

TEST(Gbk, KnownCharactersBothWays) {
  struct Row {
    const char* utf8;
    const char* gbk;
  };
  const Row rows[] = {
      {"abc", "abc"},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xC4\xE3\xBA\xC3"},  // 你好 (GB2312 rows)
      {"\xE2\x82\xAC", "\x80"},                          // €, GBK's one single byte
      {"\xE9\x95\x95", "\xE9\x46"},                      // 镕 (GBK extension, trail below 0xA1)
      {"\xE4\xB8\x82", "\x81\x40"},                      // 丂, the first GBK extension code
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Utf8ToGbk(r.utf8), r.gbk) << r.utf8;
    EXPECT_EQ(GbkToUtf8(r.gbk), r.utf8) << r.utf8;
  }
}

TEST(Gbk, PunctuationReadsBackAsWhatWasWritten) {
  // 约翰·史密斯: the middle dot, the em dash and the double bar are GBK's
  // 0xA1A4, 0xA1AA and 0xA1AC and must come back unchanged.
  const std::string name = "\xE7\xBA\xA6\xE7\xBF\xB0\xC2\xB7\xE5\x8F\xB2";
  EXPECT_EQ(Utf8ToGbk(name), "\xD4\xBC\xBA\xB2\xA1\xA4\xCA\xB7");
  EXPECT_EQ(GbkToUtf8(Utf8ToGbk(name)), name);
  EXPECT_EQ(GbkToUtf8("\xA1\xAA"), "\xE2\x80\x94");
  EXPECT_EQ(GbkToUtf8("\xA1\xAC"), "\xE2\x80\x96");
  EXPECT_EQ(GbkToUtf8("\xA1\xA1"), "\xE3\x80\x80");
  // Empty places of the GB2312 rows and the user rows 0xAA-0xAF read as U+3000.
  EXPECT_EQ(GbkToUtf8("\xA2\xA1"), "\xE2\x85\xB0");  // GBK fills this one: ⅰ
  EXPECT_EQ(GbkToUtf8("\xA2\xAB"), "\xE3\x80\x80");
  EXPECT_EQ(GbkToUtf8("\xAA\xA1"), "\xE3\x80\x80");
  EXPECT_EQ(GbkToUtf8("\xAF\xFE"), "\xE3\x80\x80");
}

TEST(Gbk, WhatGbkCannotSayBecomesAQuestionMark) {
  // U+30FB (katakana middle dot) and a private-use character have no GBK code.
  EXPECT_EQ(Utf8ToGbk("a\xE3\x83\xBB" "b"), "a?b");
  EXPECT_EQ(Utf8ToGbk("\xEE\x80\x80"), "?");
  // Characters of U+2643..U+2FFF are no low bytes: U+2660 (spade), U+2E81.
  EXPECT_EQ(Utf8ToGbk("\xE2\x99\xA0"), "?");
  EXPECT_EQ(Utf8ToGbk("\xE2\xBA\x81"), "?");
  // Latin-1 letters below 0xA1 that GBK lacks are no raw bytes either.
  EXPECT_EQ(Utf8ToGbk("\xC2\x80"), "?");
  EXPECT_EQ(MtUcs2CharToGbk(0x30FB), 0u);
  EXPECT_EQ(MtUcs2CharToGbk(0x4F60), 0xC4E3u);
  EXPECT_EQ(MtUcs2CharToGbk(0x00A4), 0xA1E8u);
}

TEST(Gbk, BadGbkInputGivesDefinedText) {
  // A lead byte at the end ends the text.
  EXPECT_EQ(GbkToUtf8("ab\xC4"), "ab");
  // A lead byte before a byte that is no trail (below 0x40): that byte survives.
  EXPECT_EQ(GbkToUtf8("\xC4" "0"), "?0");
  EXPECT_EQ(GbkToUtf8("\xC4" "A"), "\xE8\x85\x81");  // 0xC441 is a GBK code
  // 0xFF is no lead byte; 0x80 is the euro sign on its own.
  EXPECT_EQ(GbkToUtf8("\x80" "A\xFF" "B"), "\xE2\x82\xAC" "A?B");
  // A two-byte code GBK leaves empty (0xA2A0 region) gives "?".
  EXPECT_EQ(GbkToUtf8("\xA2\x40"), "?");
  u32 len = 5;
  char out[4];
  EXPECT_EQ(MtGbkToUtf8("", out, sizeof(out), &len), 0u);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(MtGbkToUtf8(nullptr, out, sizeof(out), &len), MtUtilsErrCode(MTUTILS_ERR_ARG));
  EXPECT_EQ(MtUtf8ToGbk(nullptr, out, sizeof(out), &len), MtUtilsErrCode(MTUTILS_ERR_ARG));
  EXPECT_EQ(MtUtf8ToGbk("\xF0\x9F\x98\x80", out, sizeof(out), &len), kSeq);
  EXPECT_EQ(MtGbkToUtf8("\xC4\xE3\xBA\xC3", out, 3, &len), kBufErr);
  EXPECT_EQ(len, 6u);
}

TEST(Gbk, OutputStopsAt1024BytesWithoutSplittingACharacter) {
  std::string s;
  s.push_back('x');
  for (int i = 0; i < 600; i++) s += "\xE4\xBD\xA0";  // 你: two GBK bytes each
  char out[2048];
  u32 len = 0;
  ASSERT_EQ(MtUtf8ToGbk(s.c_str(), out, sizeof(out), &len), 0u);
  EXPECT_EQ(len, 1023u);  // 1 + 511 * 2; the 512th character would end at 1025
}

// Every code the encoder writes reads back as a character that encodes to the
// same code, so names survive a round trip; glibc's GBK is the reference.
TEST(Gbk, EncoderAgreesWithIconvAndRoundTrips) {
  iconv_t cd = iconv_open("GBK", "UCS-2LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int checked = 0;
  for (u32 u = 0x80; u <= 0xFFFF; u++) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    char ref[8];
    char* ip = in;
    char* op = ref;
    size_t il = 2;
    size_t ol = sizeof(ref);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t n = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) ? sizeof(ref) - ol : 0;
    const u16 code = MtUcs2CharToGbk(static_cast<u16>(u));
    if (n == 0) {
      ASSERT_EQ(code, 0u) << std::hex << u;
      continue;
    }
    const u16 want = n == 2 ? (static_cast<u8>(ref[0]) << 8 | static_cast<u8>(ref[1])) : static_cast<u8>(ref[0]);
    ASSERT_EQ(code, want) << std::hex << u;
    const char gbk[3] = {ref[0], n == 2 ? ref[1] : '\0', 0};
    u8 back[4];
    u32 len = 0;
    ASSERT_EQ(MtGbkToUcs2(gbk, back, sizeof(back), &len), 0u);
    ASSERT_EQ(len, 2u);
    ASSERT_EQ(MtUcs2CharToGbk(static_cast<u16>(back[0] | back[1] << 8)), code) << std::hex << u;
    checked++;
  }
  iconv_close(cd);
  EXPECT_GT(checked, 21000);
}

TEST(Utf8Check, WellFormedTextsOnly) {
  EXPECT_TRUE(MtIsUtf8Str(""));
  EXPECT_TRUE(MtIsUtf8Str("plain"));
  EXPECT_TRUE(MtIsUtf8Str("\xC3\xA9\xE4\xBD\xA0"));
  EXPECT_FALSE(MtIsUtf8Str(nullptr));
  EXPECT_FALSE(MtIsUtf8Str("\x80"));
  EXPECT_FALSE(MtIsUtf8Str("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(MtIsUtf8Str("\xC4\xE3"));  // GBK 你 is not UTF-8
  EXPECT_FALSE(MtIsUtf8Str("\xE4\xBD"));
}

TEST(Utf8SafeCopy, WholeCharactersThatFit) {
  struct Row {
    const char* src;
    u32 size;
    const char* want;
  };
  const Row rows[] = {
      {"abc", 1, ""},
      {"abc", 3, "ab"},
      {"a\xE4\xBD\xA0", 5, "a\xE4\xBD\xA0"},  // ends at byte size - 1 exactly
      {"a\xE4\xBD\xA0", 4, "a"},              // would end past it
      {"ab\xF0\x9F\x98\x80" "c", 32, "ab"},   // stops before a four-byte sequence
      {"\xC3\xA9x", 32, "\xC3\xA9x"},
      {"a\x80z", 32, "a"},
  };
  for (const Row& r : rows) {
    char dst[32];
    memset(dst, 'Z', sizeof(dst));
    EXPECT_EQ(MtUtf8SafeCopy(r.src, dst, r.size), 0u);
    EXPECT_STREQ(dst, r.want) << r.src << " size " << r.size;
  }
  char dst[4] = {'Z', 'Z', 'Z', 'Z'};
  EXPECT_EQ(MtUtf8SafeCopy("abc", dst, 0), 0u);
  EXPECT_EQ(dst[0], 'Z');
  EXPECT_EQ(MtUtf8SafeCopy(nullptr, dst, 4), 0u);
}

TEST(GuidText, FormatAndCopyLimit) {
  TMtGuid g{0x1234ABCDu, 0x0102, 0xBEEF, {0, 1, 2, 3, 4, 5, 6, 0xFF}};
  char out[40];
  memset(out, 'Z', sizeof(out));
  ASSERT_EQ(MtGuidToStr(&g, sizeof(g), out, sizeof(out)), 0u);
  EXPECT_STREQ(out, "1234abcd-0102-beef-0001-0203040506ff");
  memset(out, 'Z', sizeof(out));
  ASSERT_EQ(MtGuidToStr(&g, sizeof(g), out, 36), 0u);
  EXPECT_EQ(std::string(out, 37), std::string("1234abcd-0102-beef-0001-0203040506ff") + "Z");
  EXPECT_EQ(MtGuidToStr(&g, sizeof(g) - 1, out, sizeof(out)), 1u);
  EXPECT_EQ(MtGuidToStr(&g, sizeof(g), nullptr, sizeof(out)), 1u);
}

TEST(SmallText, CaseReplaceAndItoa) {
  char s[] = "Hello, World-9";
  EXPECT_EQ(MtStrToLower(s), 0u);
  EXPECT_STREQ(s, "hello, world-9");
  EXPECT_EQ(MtStrToUpper(s), 0u);
  EXPECT_STREQ(s, "HELLO, WORLD-9");
  EXPECT_EQ(MtStrReplaceChar(s, 'L', '_'), 0u);
  EXPECT_STREQ(s, "HE__O, WOR_D-9");
  EXPECT_EQ(MtStrToLower(nullptr), 1u);
  EXPECT_EQ(MtStrToUpper(nullptr), 1u);
  EXPECT_EQ(MtStrReplaceChar(nullptr, 'a', 'b'), 1u);

  struct Row {
    s32 value;
    s32 base;
    const char* want;
  };
  const Row rows[] = {
      {-15, 10, "-15"}, {255, 16, "FF"}, {-1, 16, "FFFFFFFF"}, {0, 10, "0"},
      {35, 36, "Z"},    {5, 2, "101"},   {-2147483647 - 1, 10, "-2147483648"},
      {-1, 2, "11111111111111111111111111111111"}, {7, 1, ""}, {7, 37, ""},
  };
  for (const Row& r : rows) {
    char buf[40];
    EXPECT_STREQ(MtItoa(r.value, buf, r.base), r.want) << r.value << " base " << r.base;
  }
}

}  // namespace
