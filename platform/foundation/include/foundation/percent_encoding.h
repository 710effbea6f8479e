// Percent-encoding of a text for one part of a URL (a path segment, a query
// value, the user or password of an authority): every byte but the
// unreserved letters, digits and "-._~" becomes %XX, upper-case hex, so the
// part can hold any bytes without changing how the URL splits. The bytes of
// keep stay as they are too (the "@" of a mailto address), a NUL never.
//
// Thread safety: reentrant.
#ifndef FOUNDATION_PERCENT_ENCODING_H
#define FOUNDATION_PERCENT_ENCODING_H

#include <string>
#include <string_view>

namespace foundation {

std::string percentEncode(std::string_view text, std::string_view keep = {});

}  // namespace foundation

#endif  // FOUNDATION_PERCENT_ENCODING_H
