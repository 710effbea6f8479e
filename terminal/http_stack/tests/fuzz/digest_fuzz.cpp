// WWW-Authenticate challenges from a server: read them under both schemes, then
// build the response and the Authorization header from whatever was read.
#include <cstdint>
#include <cstring>
#include <string>

#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "lohttp_internal.h"

using namespace lohttp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string headers(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  for (const char* prefix : {"WWW-Authenticate: Digest", "WWW-Authenticate: Digest_SM3"}) {
    TLoHttpDigest d;
    memset(&d, 0, sizeof(d));
    if (!loHttpParseDigestChallenge(headers.c_str(), headers.size() + 1, prefix, &d)) continue;
    strcpy(d.username, "user");
    strcpy(d.uri, "/api/v1/system/digest_login");
    CHttpTransfer::GenerateResponse(&d, "password", "POST", 7, prefix[24] == '_');
    BuildDigestAuthorization(d);
  }
  return 0;
}
