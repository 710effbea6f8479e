// Outside text for log lines: one printable line whatever it holds.
#include "redact/log_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using redact::escapeForLog;

TEST(EscapeForLog, WritesControlsSeparatorsAndBadBytesAsEscapes) {
  using namespace std::string_literals;
  const struct {
    std::string in;
    std::string out;
  } kRows[] = {
      {"plain text, 1 = 1", "plain text, 1 = 1"},
      {"", ""},
      {"a\nFAKE LOG LINE: password=hunter2", "a\\nFAKE LOG LINE: password=hunter2"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {"nul\0here"s, "nul\\x00here"},
      {"\x1b]0;TITLE\x07\x1b[31m", "\\x1b]0;TITLE\\x07\\x1b[31m"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash \\x1b", "back\\\\slash \\\\x1b"},
      // Valid UTF-8 stays, up to four bytes.
      {"投屏中 é 😀", "投屏中 é 😀"},
      // C1 controls and the Unicode line breaks.
      {"csi\xc2\x9b" "31m nel\xc2\x85", "csi\\u009b31m nel\\u0085"},
      {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029"},
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
      // Not UTF-8: each bad byte alone.
      {"\xff\xfe", "\\xff\\xfe"},
      {"cut \xe6\x8a", "cut \\xe6\\x8a"},
      {"stray \x80", "stray \\x80"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
      {"\xe6\x8a\x95\xe6", "\xe6\x8a\x95\\xe6"},
  };
  for (const auto& r : kRows) EXPECT_EQ(escapeForLog(r.in), r.out) << r.in;
}

TEST(EscapeForLog, NothingPrintedLeavesAControlOrALineBreak) {
  std::string every;
  for (int c = 0; c < 256; c++) every.push_back(static_cast<char>(c));
  every += "\xc2\x85\xe2\x80\xa8";
  const std::string out = escapeForLog(every);
  for (const char ch : out) {
    const unsigned char c = static_cast<unsigned char>(ch);
    EXPECT_FALSE(c < 0x20 || c == 0x7f) << static_cast<int>(c);
  }
  EXPECT_EQ(out.find("\xc2\x85"), std::string::npos);
  EXPECT_EQ(out.find("\xe2\x80\xa8"), std::string::npos);
}

TEST(EscapeForLog, ALongTextIsCutAtACharacterAndTellsItsSize) {
  const struct {
    std::string in;
    size_t max;
    std::string out;
  } kRows[] = {
      {"abcdef", 3, "abc...(6 bytes)"},
      {"abc", 3, "abc"},
      {"abc", 0, "...(3 bytes)"},
      // Not inside a character: 投 is three bytes.
      {"a投b", 2, "a...(5 bytes)"},
      {"a投b", 3, "a...(5 bytes)"},
      {"a投b", 4, "a投...(5 bytes)"},
      {"投b", 1, "...(4 bytes)"},
      // The limit counts the text's bytes, not the escapes.
      {"\n\n\nx", 3, "\\n\\n\\n...(4 bytes)"},
      // A bad byte before the cut is no character to keep whole.
      {"a\x80\x80\x80\x80z", 3, "a\\x80\\x80...(6 bytes)"},
  };
  for (const auto& r : kRows) EXPECT_EQ(escapeForLog(r.in, r.max), r.out) << r.in << " " << r.max;
  EXPECT_EQ(escapeForLog(std::string(1 << 20, 'x'), 16), std::string(16, 'x') + "...(1048576 bytes)");
}

}  // namespace
