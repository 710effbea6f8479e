// Texts between the shell's strings and the terminal's fixed character
// arrays: cut at character boundaries, never inside a UTF-8 sequence.
#ifndef SHELLMODEL_UTF8TEXT_H
#define SHELLMODEL_UTF8TEXT_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace utf8text {

// The length of the longest prefix of text that has at most maxBytes bytes
// and ends at a character boundary.
size_t PrefixLength(std::string_view text, size_t maxBytes);

// Copies at most maxBytes bytes of text, cut at a boundary, into dst of cap
// bytes (at most cap - 1 of them) and terminates it.
void Copy(char* dst, size_t cap, std::string_view text, size_t maxBytes);
template <size_t N>
void Copy(char (&dst)[N], std::string_view text, size_t maxBytes) {
  Copy(dst, N, text, maxBytes);
}

// The text of a character array of a record: up to its first NUL or its
// end, cut back to the longest prefix that is valid UTF-8.
std::string FromArray(const char* array, size_t cap);
template <size_t N>
std::string FromArray(const char (&array)[N]) {
  return FromArray(array, N);
}

}  // namespace utf8text

#endif  // SHELLMODEL_UTF8TEXT_H
