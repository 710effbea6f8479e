/*
 * Checks the helpers that carry text to and from the meeting's web pages, and those that cut and
 * size chat messages. Text going into a page is escaped, a message coming back is read for its
 * text or refused, records are written as JSON, and page addresses get their languages encoded.
 * Each test calls free functions on plain values and shares no state, so no window or run loop is
 * needed and the order of the tests does not matter.
 */
#include "qmviews/qmpagemessages.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

namespace {

// Undoes QMPageEscape; a round trip must give back the text minus its
// carriage returns.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      // Each pair is consumed whole from the left: two backslashes and an n give one backslash and
      // a plain n, not a line break.
      out += n == 'n' ? '\n' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Length in UTF-16 units, as QString counts it: 中 is three bytes but one unit, an emoji four bytes
// but two.
size_t units(const std::string& s) { return static_cast<size_t>(QString::fromStdString(s).size()); }

TEST(PageEscape, BackslashFirstThenQuotesAndLineBreaks) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"zh", "zh"},
      {"a'b\"c\nd\re", "a\\'b\\\"c\\nde"},
      {"\\", "\\\\"},
      {"\\'", "\\\\\\'"},
      {"\\n", "\\\\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out, QMPageEscape(c.in)) << c.in;
    std::string noCr = c.in;
    noCr.erase(std::remove(noCr.begin(), noCr.end(), '\r'), noCr.end());
    EXPECT_EQ(noCr, unescape(QMPageEscape(c.in))) << c.in;
  }
}

TEST(PageMessageReader, TakesTheTextAndNothingWithoutOneOrTooBig) {
  // An empty text counts as none. The last row is refused for its size: the wrapper adds 11 bytes
  // to a text that already fills kQMPageMessageMaxBytes.
  struct Case {
    std::string data;
    std::optional<std::string> text;
  } cases[] = {
      {R"({"text":"hello"})", "hello"},
      {R"({"text":"","other":1})", std::nullopt},
      {"not json", std::nullopt},
      {"[1,2]", std::nullopt},
      {R"("text")", std::nullopt},
      {R"({"nottext":"x"})", std::nullopt},
      {R"({"text":5})", std::nullopt},
      {R"({"text":{"a":"b"}})", std::nullopt},
      {"", std::nullopt},
      {std::string(5000, '[') + std::string(5000, ']'), std::nullopt},
      {R"({"text":")" + std::string(kQMPageMessageMaxBytes, 'a') + "\"}", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, QMPageMessageText(c.data)) << c.data.substr(0, 40);
  // Brackets inside a string are text, not nesting.
  EXPECT_EQ(std::string(200, '['), QMPageMessageText(R"({"text":")" + std::string(200, '[') + "\"}"));
}

TEST(PageRecordWriter, WritesObjectsPrettyAndDropsTheUnwritable) {
  const nlohmann::json record = {{"asrText", "你好\n"}, {"memberType", 3}, {"x", nullptr},
                                 {"nested", {{"a", {1, 2.5, true}}}}};
  const std::optional<std::string> text = QMPageRecordText(record);
  ASSERT_TRUE(text);
  EXPECT_NE(std::string::npos, text->find("\n  \"asrText\": \"你好\\n\""));
  EXPECT_EQ(record, nlohmann::json::parse(*text));
  EXPECT_EQ(std::nullopt, QMPageRecordText(nlohmann::json::array({1})));
  EXPECT_EQ(std::nullopt, QMPageRecordText(nlohmann::json("text")));
  // 0xFF and 0xFE occur in no valid UTF-8, so the record has no JSON form and the answer must be
  // empty.
  EXPECT_EQ(std::nullopt, QMPageRecordText({{"asrText", std::string("\xff\xfe")}}));
  nlohmann::json deep = 1;
  // One array more than the limit, even before the surrounding object adds its own level.
  for (int i = 0; i < kQMPageMessageMaxDepth + 1; ++i) deep = nlohmann::json::array({deep});
  EXPECT_EQ(std::nullopt, QMPageRecordText({{"deep", deep}}));
}

TEST(PageAddresses, CarryTheirLanguagesEncoded) {
  const std::string base = "https://cdn.example/it-service/qenmeeting-subtitle/0.0.5/index.html";
  // The flag picks the interface's language, false for zh and true for en; a missing or empty
  // speaking language falls back to it.
  EXPECT_EQ(base + "?translateLang=zh&speakLang=en", QMNotesPageAddress(base, false, "en"));
  EXPECT_EQ(base + "?translateLang=en&speakLang=zh", QMNotesPageAddress(base, true, "zh"));
  // Nothing is not "(null)": the interface's language stands in.
  EXPECT_EQ(base + "?translateLang=en&speakLang=en", QMNotesPageAddress(base, true, std::nullopt));
  EXPECT_EQ(base + "?translateLang=zh&speakLang=zh", QMNotesPageAddress(base, false, ""));
  // Encoded, the & and = stay inside the value instead of starting a second parameter.
  EXPECT_EQ(base + "?translateLang=zh&speakLang=e%26n%3Dx%20y", QMNotesPageAddress(base, false, "e&n=x y"));
  EXPECT_EQ("https://c/p?lang=zh", QMChatPageAddress("https://c/p", "中文"));
  EXPECT_EQ("https://c/p?lang=en", QMChatPageAddress("https://c/p", "english"));
  EXPECT_EQ("https://c/p?lang=en", QMChatPageAddress("https://c/p", "日本語"));
}

TEST(ChatPieces, CutAt113UnitsOnCharacterBoundaries) {
  const auto sizes = [](const std::vector<std::string>& pieces) {
    std::vector<size_t> out;
    for (const std::string& p : pieces) out.push_back(units(p));
    return out;
  };
  EXPECT_EQ(std::vector<size_t>{113}, sizes(QMChatPieces(std::string(113, 'a'))));
  EXPECT_EQ((std::vector<size_t>{113, 1}), sizes(QMChatPieces(std::string(114, 'a'))));
  EXPECT_EQ((std::vector<size_t>{113, 113, 74}), sizes(QMChatPieces(std::string(300, 'a'))));
  EXPECT_EQ(std::vector<std::string>{"helloworld"}, QMChatPieces("  hello\r\nworld \n"));
  EXPECT_TRUE(QMChatPieces(" \r\n\t ").empty());
  // 112 letters and an emoji (two units) do not fit one piece: the emoji
  // goes whole into the next one.
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::vector<std::string> cut = QMChatPieces(std::string(112, 'a') + emoji + "b");
  ASSERT_EQ(2u, cut.size());
  EXPECT_EQ(std::string(112, 'a'), cut[0]);
  EXPECT_EQ(emoji + "b", cut[1]);
  // A letter with a combining accent stays together.
  const std::string accented = "e\xCC\x81";
  const std::vector<std::string> marks = QMChatPieces(std::string(112, 'a') + accented);
  ASSERT_EQ(2u, marks.size());
  EXPECT_EQ(accented, marks[1]);
  // Whatever is cut, the pieces join to the text and each is whole UTF-8.
  std::string mixed;
  // 50 emoji of two units and 100 characters of one make 200 units, so at least one cut is needed.
  for (int i = 0; i < 150; ++i) mixed += i % 3 == 0 ? emoji : "中";
  std::string joined;
  for (const std::string& p : QMChatPieces(mixed)) {
    EXPECT_LE(units(p), kQMChatPieceUnits);
    // A broken UTF-8 sequence would come back from QString as replacement characters and differ.
    EXPECT_EQ(p, QString::fromStdString(p).toStdString());
    joined += p;
  }
  EXPECT_EQ(mixed, joined);
}

TEST(ChatBubble, GrowsWithTheMeasuredText) {
  // A height of 34 gives 74 with widths of 100 and 0 alike; a width of 100 gives 176, so 76 is
  // added around the text.
  EXPECT_EQ(74, QMChatBubbleSize(100, 34).height);
  EXPECT_EQ(50, QMChatBubbleSize(100, 16).height);
  EXPECT_EQ(176, QMChatBubbleSize(100, 16).width);
  EXPECT_EQ(34 + 34 + 6, QMChatBubbleSize(0, 34).height);
}

}  // namespace
