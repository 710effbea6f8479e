/*
 * Fits UTF-8 text into fixed-size C arrays and reads it back without leaving half a character at
 * the end.
 */
#include "shellmodel/utf8text.h"

#include "foundation/value.h"
#include "shellutil/utf8text.h"

namespace utf8text {

size_t PrefixLength(std::string_view text, size_t maxBytes) { return shellutil::utf8PrefixLength(text, maxBytes); }

void Copy(char* dst, size_t cap, std::string_view text, size_t maxBytes) {
  if (cap == 0) return;
  // One byte stays free for the terminator: cap 64 with maxBytes 64 gives 63.
  const size_t limit = maxBytes < cap - 1 ? maxBytes : cap - 1;
  const size_t n = PrefixLength(text, limit);
  memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

std::string FromArray(const char* array, size_t cap) {
  // strnlen stops at cap, so a full array needs no terminator.
  std::string s(array, strnlen(array, cap));
  while (!s.empty() && !foundation::isValidUtf8(s)) s.pop_back();
  return s;
}

}  // namespace utf8text
