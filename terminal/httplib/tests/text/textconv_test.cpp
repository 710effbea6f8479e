/*
 * Checks the conversions between GBK, UTF-8 and wide text, their size estimates, percent encoding
 * and cutting at character boundaries. The same conversions come in several forms: into a string,
 * as a returned string, into allocated memory and into a caller's buffer, and each form has its
 * own way to report size and failure. Most expectations rest on one two-character sample held in
 * three encodings. The last test runs conversions on several threads at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/percent_encoding.h"
#include "httplib/loTextConv.h"

namespace {

// "中文" in the three forms
const std::string kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kGbk = "\xD6\xD0\xCE\xC4";
const std::wstring kWide = L"\u4e2d\u6587";

TEST(TextConv, RoundTripsBetweenAllForms) {
  std::string s;
  std::wstring w;
  ASSERT_EQ(GbkToUtf8(kGbk.data(), kGbk.size(), &s), 0);
  EXPECT_EQ(s, kUtf8);
  // The output string is reused without clearing: a conversion replaces what it held.
  ASSERT_EQ(Gb2312ToUtf8(kGbk.data(), kGbk.size(), &s), 0);
  EXPECT_EQ(s, kUtf8);
  ASSERT_EQ(Utf8ToGbk(kUtf8.data(), kUtf8.size(), &s), 0);
  EXPECT_EQ(s, kGbk);
  ASSERT_EQ(Utf8ToWide(kUtf8.data(), kUtf8.size(), &w), 0);
  EXPECT_EQ(w, kWide);
  ASSERT_EQ(WideToUtf8(kWide.data(), kWide.size(), &s), 0);
  EXPECT_EQ(s, kUtf8);
  ASSERT_EQ(WideToGbk(kWide.data(), kWide.size(), &s), 0);
  EXPECT_EQ(s, kGbk);
  ASSERT_EQ(GbkToWide(kGbk.data(), kGbk.size(), &w), 0);
  EXPECT_EQ(w, kWide);

  EXPECT_EQ(StrGbkToUtf8(("x" + kGbk).c_str()), "x" + kUtf8);
  EXPECT_EQ(StrGbkToWide(kGbk.c_str()), kWide);
  EXPECT_EQ(StrWideToGbk(kWide.c_str()), kGbk);
  EXPECT_EQ(StrWideToUtf8(kWide.c_str()), kUtf8);
  EXPECT_EQ(StrGbkToUtf8(nullptr), "");
}

TEST(TextConv, AllocatingFormsAreTerminatedAndSized) {
  char* out = nullptr;
  // The result counts units without the terminator: 6 UTF-8 bytes, 4 GBK bytes or 2 wide
  // characters. The caller owns the memory and releases it with free.
  ASSERT_EQ(GbkToUtf8Alloc(&out, kGbk.c_str()), 6);
  EXPECT_EQ(std::string(out), kUtf8);
  free(out);
  ASSERT_EQ(Utf8ToGbkAlloc(&out, kUtf8.c_str()), 4);
  EXPECT_EQ(std::string(out), kGbk);
  free(out);
  wchar_t* wout = nullptr;
  ASSERT_EQ(Utf8ToWideAlloc(&wout, kUtf8.c_str()), 2);
  EXPECT_EQ(std::wstring(wout), kWide);
  free(wout);
  ASSERT_EQ(GbkToWideAlloc(&wout, kGbk.c_str()), 2);
  EXPECT_EQ(std::wstring(wout), kWide);
  free(wout);
  ASSERT_EQ(WideToUtf8Alloc(&out, kWide.c_str()), 6);
  free(out);
  ASSERT_EQ(WideToGbkAlloc(&out, kWide.c_str()), 4);
  free(out);
  // The made-up address shows that a refused conversion leaves the pointer as it was. It must not
  // be read or freed.
  out = reinterpret_cast<char*>(0x1);
  EXPECT_EQ(GbkToUtf8Alloc(&out, ""), -1);
  EXPECT_EQ(out, reinterpret_cast<char*>(0x1));

  char* dup = nullptr;
  // The result and the second argument are the same block, so it is freed once.
  char* r = GbkToUtf8Dup(kGbk.c_str(), &dup);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, dup);
  EXPECT_EQ(std::string(r), kUtf8);
  free(r);
  // Unlike the Alloc form, which returns -1 here, the Dup form gives an allocated empty string
  // that still has to be freed.
  r = GbkToUtf8Dup("", nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r, "");
  free(r);
}

TEST(TextConv, AsciiPassesAndEmptyInputIsRefused) {
  std::string s = "kept";
  ASSERT_EQ(GbkToUtf8("plain text", 10, &s), 0);
  EXPECT_EQ(s, "plain text");
  s = "kept";
  EXPECT_EQ(GbkToUtf8("", 0, &s), -1);
  EXPECT_EQ(s, "kept");
}

TEST(TextConv, BadUtf8GetsAQuestionMarkAndGoesOnThreeBytesLater) {
  // the middle character has a bad second byte
  const std::string in = "\xE4\xB8\xAD\xE6\xFF\x87\xE4\xB8\xAD";
  std::string s;
  // The call still returns 0, so a replaced character can be noticed only in the output. E6 FF 87
  // is skipped as one unit and gives a single "?".
  ASSERT_EQ(Utf8ToGbk(in.data(), in.size(), &s), 0);
  EXPECT_EQ(s, "\xD6\xD0?\xD6\xD0");
  std::wstring w;
  ASSERT_EQ(Utf8ToWide(in.data(), in.size(), &w), 0);
  EXPECT_EQ(w, L"\u4e2d?\u4e2d");
  // a bad sequence among the last three bytes ends the conversion
  const std::string tail = "ab\xFF";
  ASSERT_EQ(Utf8ToGbk(tail.data(), tail.size(), &s), 0);
  EXPECT_EQ(s, "ab?");
}

TEST(TextConv, BadGbkStopsAtTheFirstBadSequence) {
  // 0x81 opens a two-byte character, but 0x20 cannot be its second byte. The literal is split
  // because "\x20" would otherwise take in the letters "af" as more hex digits.
  const std::string in = "ok\x81\x20" "after";
  std::string s;
  ASSERT_EQ(GbkToUtf8(in.data(), in.size(), &s), 0);
  EXPECT_EQ(s, "ok");
}

TEST(TextConv, SizeEstimates) {
  EXPECT_EQ(Utf8ToGbkSize("\xE4\xB8", 2), 0u);  // a cut three-byte character
  EXPECT_EQ(Utf8ToGbkSize(kUtf8.data(), kUtf8.size()), 4u);
  EXPECT_EQ(Utf8ToGbkSize("a\xC3\xA9", 3), 3u);
  EXPECT_EQ(Utf8ToWideSize(kUtf8.data(), kUtf8.size()), 2u);
  EXPECT_EQ(GbkToUtf8Size(kGbk.data(), kGbk.size()), 6u);
  EXPECT_EQ(GbkToUtf8Size("a\xD6", 2), 1u);  // a lead byte at the end counts 0
  // This list needs a signed 32-bit wchar_t: 0x10000 does not fit in 16 bits, and -5 would be a
  // narrowing error in an unsigned type.
  const wchar_t wide[] = {L'a', 0x7FF, 0xFFFF, 0x10000, -5};
  EXPECT_EQ(WideToUtf8Size(wide, 5), 1u + 2 + 3 + 0 + 1);
  EXPECT_EQ(WideToGbkSize(wide, 5), 1u + 2 + 2 + 2 + 1);
  // This estimate is in bytes, 3 characters of 4 bytes, whereas Utf8ToWideSize above counts
  // characters.
  EXPECT_EQ(GbkToWideSize("abc", 3), 12u);
  std::string s = "kept";
  const wchar_t astral[] = {0x1F600};
  EXPECT_EQ(WideToUtf8(astral, 1, &s), -1);
  EXPECT_EQ(s, "kept");
}

TEST(TextConv, BufferFormsNeverWritePastTheirRoom) {
  char out[8];
  memset(out, 'Z', sizeof(out));
  // The size goes in as the room including the terminator and comes back as the units written
  // without it. The second character would need two more bytes, hence -1 with the first one kept.
  uint64_t size = 3;  // two bytes of output and the terminator
  EXPECT_EQ(Utf8ToGbkBuf(kUtf8.data(), kUtf8.size(), out, &size), -1);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(std::string(out, 2), "\xD6\xD0");
  EXPECT_EQ(out[2], '\0');
  EXPECT_EQ(out[3], 'Z');

  size = 0;
  EXPECT_EQ(GbkToUtf8Buf(kGbk.data(), kGbk.size(), out, &size), 0);
  // With no room nothing is written, not even a terminator: this byte is left from the call
  // before.
  EXPECT_EQ(out[0], '\xD6');

  wchar_t wout[4];
  wout[2] = L'Z';
  // For wide output the room is in characters: one character and the terminator.
  size = 2;
  EXPECT_EQ(GbkToWideBuf(kGbk.data(), kGbk.size(), wout, &size), -1);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(wout[0], 0x4e2d);
  EXPECT_EQ(wout[1], 0);
  EXPECT_EQ(wout[2], L'Z');
}

TEST(TextConv, UnknownEncodingPairFails) {
  char in[] = "abc";
  char* ip = in;
  size_t inLeft = 3;
  char out[8];
  char* op = out;
  size_t outLeft = sizeof(out);
  EXPECT_EQ(IconvConvert("NO-SUCH-CHARSET", "UTF-8", &ip, &inLeft, &op, &outLeft), -1);
  EXPECT_EQ(inLeft, 3u);
}

TEST(TextConv, PercentEncoding) {
  EXPECT_EQ(foundation::percentEncode("a b&c~", kUrlKeptMarks), "a%20b%26c~");
  EXPECT_EQ(foundation::percentEncode("\xE4", kUrlKeptMarks), "%E4");
  EXPECT_EQ(foundation::percentEncode("!'()*-._~Az09/", kUrlKeptMarks), "!'()*-._~Az09%2F");
  EXPECT_EQ(foundation::percentEncode(std::string("a\0b", 3), kUrlKeptMarks), "a%00b");
  std::string s;
  EXPECT_EQ(UrlDecode(&s, "%41%42", 6), 0);
  EXPECT_EQ(s, "AB");
  // A cut escape at the end fails, yet the text decoded before it is kept.
  EXPECT_EQ(UrlDecode(&s, "ab%4", 4), -1);
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(UrlDecode(&s, "%zz+%e4", 7), 0);  // not an escape: kept
  EXPECT_EQ(s, "%zz+\xE4");
  std::wstring w;
  // The decoded bytes D6 D0 are taken as GBK.
  EXPECT_EQ(UrlDecodeWide(&w, "%D6%D0", 6), 0);
  EXPECT_EQ(w, L"\u4e2d");
  EXPECT_EQ(UrlEncodeWide(&w, "a b", 3), 0);
  EXPECT_EQ(w, L"a%20b");
}

TEST(TextConv, CutsAtCharacterBoundaries) {
  EXPECT_EQ(Utf8CutLength(kUtf8.data(), kUtf8.size(), 6), 6u);
  // Byte 5 lies inside the second character, which covers bytes 3 to 5, so the cut goes back to 3.
  EXPECT_EQ(Utf8CutLength(kUtf8.data(), kUtf8.size(), 5), 3u);
  EXPECT_EQ(Utf8CutLength(kUtf8.data(), kUtf8.size(), 3), 3u);
  EXPECT_EQ(Utf8CutLength(kUtf8.data(), kUtf8.size(), 2), 0u);
  char field[5];
  // Five places leave four for text: "a" and one three-byte character fill them exactly.
  Utf8CopyCut(field, sizeof(field), ("a" + kUtf8).c_str());
  EXPECT_STREQ(field, ("a" + kUtf8.substr(0, 3)).c_str());
}

// Each thread keeps its own converters; run under ThreadSanitizer too.
TEST(TextConv, ConcurrentConversionsAgree) {
  std::vector<std::thread> threads;
  // Each thread counts in its own element and the vector is not resized, so no lock is needed; the
  // counts are read after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        std::string u, g;
        GbkToUtf8(kGbk.data(), kGbk.size(), &u);
        Utf8ToGbk(kUtf8.data(), kUtf8.size(), &g);
        if (u != kUtf8 || g != kGbk) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
