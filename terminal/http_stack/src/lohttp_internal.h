// Header values built by the request API (private to the library and its tests).
#ifndef HTTP_STACK_SRC_LOHTTP_INTERNAL_H
#define HTTP_STACK_SRC_LOHTTP_INTERNAL_H

#include <cstdint>
#include <string>

#include "hidden.h"

#include "http_stack/lohttpdefs.h"

namespace lohttp {

// The Authorization value of a digest state, whole: username, realm, nonce,
// uri, cnonce and response quoted with '"' and '\\' escaped; algorithm, qop,
// opaque and nc bare, unless a value would not read back as one (a blank,
// a control byte, a comma or a quote in it, or a leading "="): then quoted
// too.
HTTP_STACK_HIDDEN std::string BuildDigestAuthorization(const TLoHttpDigest& digest);
// The Cookie value for url: at most 4 cookies of the entries whose path is the
// URL path's first segment or "/", and whose host is empty or the URL's host.
HTTP_STACK_HIDDEN std::string BuildCookieText(const std::string& url, const TLoHttpCookieEntry* cookies,
                                              uint64_t count);

}  // namespace lohttp

#endif  // HTTP_STACK_SRC_LOHTTP_INTERNAL_H
