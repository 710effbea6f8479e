// WWW-Authenticate challenges from a server: read them under every scheme
// word the callers ask for, then build the response and the Authorization
// header from whatever was read, faults or not, and read that back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "lohttp_internal.h"

using namespace lohttp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string headers(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  const struct {
    const char* prefix;
    int upperHex;
  } kCallers[] = {
      {"WWW-Authenticate: Digest", 0},
      {"WWW-Authenticate: Digest_MD5", 0},
      {"WWW-Authenticate: Digest_SM3", 1},
  };
  for (const auto& caller : kCallers) {
    TLoHttpDigest d;
    memset(&d, 0, sizeof(d));
    uint32_t faults = 0;
    if (!loHttpParseDigestChallengeEx(headers.c_str(), headers.size() + 1, caller.prefix, &d,
                                      &faults))
      continue;
    (void)loHttpDigestFaultText(faults);
    strcpy(d.username, "user");
    strcpy(d.uri, "/api/v1/system/digest_login");
    strcpy(d.scheme, caller.upperHex != 0 ? "Digest_SM3" : "Digest");
    CHttpTransfer::GenerateResponse(&d, "password", "POST", 7, caller.upperHex);
    // Whatever the server sent, the header reads back to the same values:
    // none closed its quotes or added a parameter.
    const std::string back = "Authorization: " + BuildDigestAuthorization(d) + "\r\n";
    TLoHttpDigest b;
    memset(&b, 0, sizeof(b));
    if (!loHttpParseDigestChallenge(back.c_str(), back.size() + 1, "Authorization: Digest", &b))
      abort();
    if (strcmp(b.realm, d.realm) != 0 || strcmp(b.nonce, d.nonce) != 0 ||
        strcmp(b.opaque, d.opaque) != 0 || strcmp(b.algorithm, d.algorithm) != 0)
      abort();
  }
  return 0;
}
