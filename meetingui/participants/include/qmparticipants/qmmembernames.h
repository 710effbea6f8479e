// How the member pane shortens names and request texts. Every count and
// cut is in code points, so a cut never falls inside a character (nor
// between the two halves of one outside the Basic Multilingual Plane).
//
// Thread safety: pure functions.
#ifndef QMPARTICIPANTS_QMMEMBERNAMES_H
#define QMPARTICIPANTS_QMMEMBERNAMES_H

#include <cstddef>
#include <optional>
#include <string>

// The first n characters and "..."; the text itself when it has at most n.
std::string QMCutCharacters(const std::string& text, size_t n);
size_t QMCharacterCount(const std::string& text);

// Where a name or text is shown; each place cuts plain texts (letters,
// digits, blanks and ",().-") and other texts by a rule of its own.
enum class QMNamePlace { kRowNormal, kRowHover, kRequestText, kDialog };
struct QMNameCutRow {
  QMNamePlace place;
  size_t plainAtLeast;  // a plain text this long or longer is cut ...
  size_t plainKeep;     // ... to this many characters
  size_t otherAtLeast;
  size_t otherKeep;
};
inline constexpr size_t kQMNameCutRowCount = 4;
extern const QMNameCutRow kQMNameCutRows[kQMNameCutRowCount];

// The text as that place shows it; nothing shows as the empty text.
std::string QMShortName(const std::optional<std::string>& text, QMNamePlace place);

#endif  // QMPARTICIPANTS_QMMEMBERNAMES_H
