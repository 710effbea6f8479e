#include "shellmodel/utf8text.h"

#include "foundation/value.h"

namespace utf8text {

size_t PrefixLength(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  size_t n = maxBytes;
  // Back over continuation bytes to the start of the character cut into.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  return n;
}

void Copy(char* dst, size_t cap, std::string_view text, size_t maxBytes) {
  if (cap == 0) return;
  const size_t limit = maxBytes < cap - 1 ? maxBytes : cap - 1;
  const size_t n = PrefixLength(text, limit);
  memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

std::string FromArray(const char* array, size_t cap) {
  std::string s(array, strnlen(array, cap));
  while (!s.empty() && !foundation::isValidUtf8(s)) s.pop_back();
  return s;
}

}  // namespace utf8text
