#include "qmparticipants/qmmembernames.h"

#include "qmsdk/qmstringutils.h"

const QMNameCutRow kQMNameCutRows[kQMNameCutRowCount] = {
    {QMNamePlace::kRowNormal, 15, 12, 9, 7},
    {QMNamePlace::kRowHover, 14, 10, 8, 6},
    {QMNamePlace::kRequestText, 9, 6, 7, 5},
    // The hang-up dialogs make no difference between the two.
    {QMNamePlace::kDialog, 9, 8, 9, 8},
};

namespace {

// The byte length of the UTF-8 sequence starting with lead; 1 for a byte
// that starts none, so broken text still moves on.
size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// The byte offset after the first n characters (the size when shorter).
size_t offsetAfter(const std::string& text, size_t n) {
  size_t at = 0;
  for (size_t i = 0; i < n && at < text.size(); ++i) {
    at += sequenceLength(static_cast<unsigned char>(text[at]));
  }
  return at < text.size() ? at : text.size();
}

}  // namespace

size_t QMCharacterCount(const std::string& text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++count) {
    at += sequenceLength(static_cast<unsigned char>(text[at]));
  }
  return count;
}

std::string QMCutCharacters(const std::string& text, size_t n) {
  if (QMCharacterCount(text) <= n) return text;
  return text.substr(0, offsetAfter(text, n)) + "...";
}

std::string QMShortName(const std::optional<std::string>& text, QMNamePlace place) {
  if (!text) return std::string();
  for (const QMNameCutRow& row : kQMNameCutRows) {
    if (row.place != place) continue;
    const bool plain = StringUtils::inputShouldLetterOrNum(*text);
    const size_t count = QMCharacterCount(*text);
    const size_t atLeast = plain ? row.plainAtLeast : row.otherAtLeast;
    const size_t keep = plain ? row.plainKeep : row.otherKeep;
    if (count < atLeast) return *text;
    return text->substr(0, offsetAfter(*text, keep)) + "...";
  }
  return *text;
}
