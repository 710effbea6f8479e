#include "qmviews/qmpagemessages.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

#include "foundation/percent_encoding.h"
#include "nex/nexclock.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmstringutils.h"
#include "qmviews_internal.h"

namespace {

constexpr const char* kPageLog = "QMPageMessages";

bool depthWithin(const nlohmann::json& value, int left) {
  if (!value.is_structured()) return true;
  if (left <= 0) return false;
  for (const auto& child : value) {
    if (!depthWithin(child, left - 1)) return false;
  }
  return true;
}

}  // namespace

std::string QMPageEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

bool QMJsonDepthWithin(const std::string& text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<std::string> QMPageMessageText(const std::string& data) {
  if (data.size() > kQMPageMessageMaxBytes) {
    QMLogWarn(kPageLog, "page message of %zu bytes dropped", data.size());
    return std::nullopt;
  }
  if (!QMJsonDepthWithin(data, kQMPageMessageMaxDepth)) {
    QMLogWarn(kPageLog, "page message nested too deep dropped");
    return std::nullopt;
  }
  const nlohmann::json message = nlohmann::json::parse(data, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    QMLogWarn(kPageLog, "page message is no JSON object; nothing sent");
    return std::nullopt;
  }
  auto it = message.find("text");
  if (it == message.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    QMLogWarn(kPageLog, "page message has no text; nothing sent");
    return std::nullopt;
  }
  return it->get<std::string>();
}

bool QMChatSendPace::allow() {
  const uint64_t now = nex::CurrentClock().MonotonicNs();
  if (started_ && now > lastNs_) {
    tokens_ = std::min<double>(kBurst, tokens_ + static_cast<double>(now - lastNs_) / kIntervalNs);
  }
  started_ = true;
  lastNs_ = now;
  if (tokens_ < 1) {
    if (dropped_++ == 0) QMLogWarn(kPageLog, "chat messages come faster than anyone types; dropping");
    return false;
  }
  tokens_ -= 1;
  if (dropped_ > 0) {
    QMLogWarn(kPageLog, "%zu chat messages of a flood dropped", dropped_);
    dropped_ = 0;
  }
  return true;
}

std::optional<std::string> QMPageRecordText(const nlohmann::json& record) {
  if (!record.is_object()) {
    QMLogWarn(kPageLog, "record is no dictionary; dropped");
    return std::nullopt;
  }
  if (!depthWithin(record, kQMPageMessageMaxDepth)) {
    QMLogWarn(kPageLog, "record nested too deep; dropped");
    return std::nullopt;
  }
  try {
    return record.dump(2);
  } catch (const nlohmann::json::exception& e) {
    QMLogWarn(kPageLog, "record cannot be written (%s); dropped", e.what());
    return std::nullopt;
  }
}

std::string QMNotesPageAddress(const std::string& base, bool englishInterface,
                               const std::optional<std::string>& speakLanguage) {
  const std::string interface = englishInterface ? "en" : "zh";
  const std::string speak =
      speakLanguage && !speakLanguage->empty() ? *speakLanguage : interface;
  return base + "?translateLang=" + foundation::percentEncode(interface) +
         "&speakLang=" + foundation::percentEncode(speak);
}

std::string QMChatPageAddress(const std::string& base, const std::string& languageText) {
  return base + "?lang=" + (languageText == "中文" ? "zh" : "en");
}

std::vector<std::string> QMChatPieces(const std::string& text) {
  QString rest = QString::fromStdString(StringUtils::trim(text).value_or(std::string()));
  rest.remove('\n');
  rest.remove('\r');
  std::vector<std::string> pieces;
  if (rest.isEmpty()) return pieces;
  const qsizetype limit = static_cast<qsizetype>(kQMChatPieceUnits);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
  qsizetype start = 0;
  while (start < rest.size()) {
    qsizetype end = start;
    graphemes.setPosition(start);
    // The furthest character boundary within the budget.
    for (qsizetype next = graphemes.toNextBoundary(); next != -1 && next - start <= limit;
         next = graphemes.toNextBoundary()) {
      end = next;
    }
    if (end == start) {
      // One character longer than a piece: cut it between code points.
      end = std::min<qsizetype>(start + limit, rest.size());
      if (end < rest.size() && rest.at(end).isLowSurrogate()) --end;
    }
    pieces.push_back(rest.mid(start, end - start).toStdString());
    start = end;
  }
  return pieces;
}

uikit::Size QMChatBubbleSize(double width, double height) {
  const double h = height + 34 + 3 * std::trunc(height / 17);
  return uikit::Size{static_cast<int>(width + 46 + 30), static_cast<int>(h)};
}
