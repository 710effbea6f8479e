// Cutting UTF-8 texts to a byte budget without splitting a character.
//
// Thread safety: pure functions.
#ifndef SHELLUTIL_UTF8TEXT_H
#define SHELLUTIL_UTF8TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace shellutil {

// The longest prefix of text of at most maxBytes bytes that ends on a
// character boundary. Bytes that are not UTF-8 count as characters of one
// byte each, so any input gives a prefix.
size_t utf8PrefixLength(std::string_view text, size_t maxBytes);
std::string cutUtf8(std::string_view text, size_t maxBytes);

// The number of UTF-16 units of a UTF-8 text (how text fields count
// characters); bytes that are not UTF-8 count one each.
size_t utf16Length(std::string_view text);
// The longest prefix of at most maxUnits UTF-16 units, never splitting a
// character (a supplementary character needs two units).
std::string cutUtf16Units(std::string_view text, size_t maxUnits);

}  // namespace shellutil

#endif  // SHELLUTIL_UTF8TEXT_H
