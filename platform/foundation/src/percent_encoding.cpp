/*
 * Writes bytes outside the unreserved set and keep as "%" and two upper-case hex digits, so a
 * space, 0x20, becomes "%20". UTF-8 is encoded byte by byte, and a NUL even when keep holds one.
 */
#include "foundation/percent_encoding.h"

namespace foundation {

std::string percentEncode(std::string_view text, std::string_view keep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' ||
                       (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace foundation
