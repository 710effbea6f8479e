// What the web panes exchange with their pages, as plain functions: the
// escaping of page parameters, the reader of the page's "sendMessage" data,
// the serialiser of caption and chat records, the two page addresses, and
// the native chat strip's cutting and bubble size.
//
// Thread safety: any thread; nothing here keeps state but QMChatSendPace.
#ifndef QMVIEWS_QMPAGEMESSAGES_H
#define QMVIEWS_QMPAGEMESSAGES_H

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "uikit/geometry.h"

// The largest page message read, and the deepest nesting of one.
inline constexpr size_t kQMPageMessageMaxBytes = 64 * 1024;
inline constexpr int kQMPageMessageMaxDepth = 64;

// A parameter escaped so it can be unescaped again: every backslash doubled
// first, then "'" and '"' preceded by a backslash, a line feed as backslash
// and "n", carriage returns removed.
std::string QMPageEscape(const std::string& text);

// The "text" of a page's "sendMessage" data; nothing (logged) for data over
// kQMPageMessageMaxBytes or nested deeper than kQMPageMessageMaxDepth, and
// for data that is not JSON, not an object, or has no "text", an empty one
// or one that is no string: there is no message to send.
std::optional<std::string> QMPageMessageText(const std::string& data);

// Chat messages a page may send at the pace of a person typing: a burst of
// kBurst, then one a second (on the platform clock). A flood beyond that is
// cut: allow() says no, and the cut is logged once, with its count when
// sending resumes.
//
// Thread safety: one thread at a time.
class QMChatSendPace {
 public:
  static constexpr int kBurst = 5;
  static constexpr uint64_t kIntervalNs = 1000000000ull;
  bool allow();

 private:
  double tokens_ = kBurst;
  uint64_t lastNs_ = 0;
  bool started_ = false;
  size_t dropped_ = 0;
};

// True when text's brackets (outside strings) nest at most maxDepth deep.
// Used before parsing, whose recursion would otherwise follow any depth.
bool QMJsonDepthWithin(const std::string& text, int maxDepth);

// A caption or chat record as the page's "onReceive" text: pretty-printed
// JSON. Nothing, logged, for a record that is no object, nests deeper than
// kQMPageMessageMaxDepth or holds text that is not UTF-8.
std::optional<std::string> QMPageRecordText(const nlohmann::json& record);

// The caption page: base "?translateLang=" the interface language ("en" or
// "zh") "&speakLang=" the spoken language; a missing or empty spoken
// language is the interface's. Values are encoded.
std::string QMNotesPageAddress(const std::string& base, bool englishInterface,
                               const std::optional<std::string>& speakLanguage);

// The chat page: base "?lang=" and "zh" when the "Language" text is "中文",
// else "en".
std::string QMChatPageAddress(const std::string& base, const std::string& languageText);

// The chat strip's text to send: trimmed, line breaks inside removed, cut at
// character (grapheme cluster) boundaries into pieces of at most 113 UTF-16
// units each. Empty for a text with nothing left.
inline constexpr size_t kQMChatPieceUnits = 113;
std::vector<std::string> QMChatPieces(const std::string& text);

// The bubble for a message text measured w × h: (w + 76, h + 34 + 3 × ⌊h ÷ 17⌋).
uikit::Size QMChatBubbleSize(double width, double height);

#endif  // QMVIEWS_QMPAGEMESSAGES_H
