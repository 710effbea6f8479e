// Digest computation shared by the response generator and its tests.
#ifndef HTTP_STACK_SRC_DIGEST_INTERNAL_H
#define HTTP_STACK_SRC_DIGEST_INTERNAL_H

#include <string>

#include "hidden.h"

namespace lohttp {

enum class DigestAlgo { kNone, kMd5, kSha256, kSm3 };

// By the start of the challenge's algorithm text (case-sensitive).
HTTP_STACK_HIDDEN DigestAlgo DigestAlgoOf(const char* algorithm);
// Hexadecimal digest of data; empty for kNone.
HTTP_STACK_HIDDEN std::string DigestHex(DigestAlgo algo, const std::string& data, bool upperHex);
// HA1 = H(user:realm:password), HA2 = H(method:uri),
// response = H(HA1:nonce:nc:cnonce:qop:HA2), all hexadecimal.
HTTP_STACK_HIDDEN std::string DigestResponse(DigestAlgo algo, const std::string& user,
                                             const std::string& realm, const std::string& password,
                                             const std::string& method, const std::string& uri,
                                             const std::string& nonce, const std::string& nc,
                                             const std::string& cnonce, const std::string& qop,
                                             bool upperHex);

}  // namespace lohttp

#endif  // HTTP_STACK_SRC_DIGEST_INTERNAL_H
