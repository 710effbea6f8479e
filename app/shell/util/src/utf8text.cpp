#include "shellutil/utf8text.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace shellutil {

namespace {

// Walks text by characters; an ill-formed sequence counts as one character
// of the bytes U8_NEXT steps over.
template <class Visit>
void forEachCharacter(std::string_view text, Visit visit) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (!visit(static_cast<size_t>(start), static_cast<size_t>(i), c)) return;
  }
}

}  // namespace

size_t utf8PrefixLength(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  size_t end = 0;
  forEachCharacter(text, [&](size_t, size_t next, UChar32 c) {
    if (next > maxBytes) {
      if (c < 0) end = maxBytes;
      return false;
    }
    end = next;
    return true;
  });
  return end;
}

std::string cutUtf8(std::string_view text, size_t maxBytes) {
  return std::string(text.substr(0, utf8PrefixLength(text, maxBytes)));
}

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  forEachCharacter(text, [&](size_t start, size_t next, UChar32 c) {
    units += c < 0 ? next - start : static_cast<size_t>(U16_LENGTH(c));
    return true;
  });
  return units;
}

std::string cutUtf16Units(std::string_view text, size_t maxUnits) {
  size_t units = 0;
  size_t end = 0;
  forEachCharacter(text, [&](size_t start, size_t next, UChar32 c) {
    const size_t n = c < 0 ? next - start : static_cast<size_t>(U16_LENGTH(c));
    if (units + n > maxUnits) {
      if (c < 0) end = start + (maxUnits - units);
      return false;
    }
    units += n;
    end = next;
    return true;
  });
  return std::string(text.substr(0, end));
}

}  // namespace shellutil
