// The code points of a UTF-8 text one at a time, as ICU reads them: an
// ill-formed sequence counts as one code point, -1. Texts longer than
// INT32_MAX bytes are read up to there.
#ifndef QMSDK_SRC_QMCODEPOINTS_H
#define QMSDK_SRC_QMCODEPOINTS_H

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

// Calls fn(begin, end, cp) for each code point, begin and end its bytes.
template <class Fn>
void forEachCodePoint(std::string_view s, Fn&& fn) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t n = static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX));
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 cp;
    U8_NEXT(bytes, i, n, cp);
    fn(static_cast<size_t>(start), static_cast<size_t>(i), cp);
  }
}

#endif  // QMSDK_SRC_QMCODEPOINTS_H
