/*
 * Walks the text once from left to right, copying what may be printed and writing escapes for the
 * rest. escapeForLog first lets cutAt pick the part to print, then takes one ASCII byte, one bad
 * byte or one whole character per step. Both rely on sequence to tell a valid character from loose
 * bytes, so the cut and the escapes agree on where characters lie.
 */
#include "redact/log_escape.h"

#include <cstdint>

namespace redact {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendByte(std::string& out, unsigned char c) {
  out += "\\x";
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

// The length of the valid UTF-8 sequence that starts at s[i] and its code
// point; 0 when none starts there.
size_t sequence(std::string_view s, size_t i, uint32_t* cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t v;
  uint32_t least;
  // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so none of them
  // counts as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, v = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, v = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, v = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (s.size() - i < n) return 0;
  for (size_t k = 1; k < n; k++) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    v = (v << 6) | (t & 0x3F);
  }
  // least catches overlong forms: E0 80 AF decodes to 0x2F, below 0x800.
  if (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

// Where a cut at or before limit leaves whole characters.
size_t cutAt(std::string_view s, size_t limit) {
  // limit must be below s.size(), as s[limit] is read. Three steps back reach the lead of a
  // four-byte character. For "a投b" and limit 3, i stops at 1, and 1 + 3 > 3 moves the cut to 1.
  const size_t floor = limit >= 3 ? limit - 3 : 0;
  size_t i = limit;
  while (i > floor && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) i--;
  uint32_t cp = 0;
  const size_t n = sequence(s, i, &cp);
  return n != 0 && i + n > limit ? i : limit;
}

}  // namespace

std::string escapeForLog(std::string_view text, size_t maxBytes) {
  const bool cut = maxBytes < text.size();
  const std::string_view s = cut ? text.substr(0, cutAt(text, maxBytes)) : text;
  std::string out;
  out.reserve(s.size() + (cut ? 24 : 0));
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\') out.push_back('\\');
      out.push_back(static_cast<char>(c));
      i++;
      continue;
    }
    if (c < 0x80) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        appendByte(out, c);
      }
      i++;
      continue;
    }
    uint32_t cp = 0;
    const size_t n = sequence(s, i, &cp);
    // Only this byte is consumed, so a valid character right after it is still read whole.
    if (n == 0) {
      appendByte(out, c);
      i++;
      continue;
    }
    if (cp <= 0x9F || cp == 0x2028 || cp == 0x2029) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 15]);
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  if (cut) out += "...(" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace redact
