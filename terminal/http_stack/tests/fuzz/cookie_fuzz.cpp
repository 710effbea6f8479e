// Set-Cookie header blocks from a server: save them into a small store, read the
// sign-in cookies, and build the Cookie text sent back.
#include <cstdint>
#include <cstring>
#include <string>

#include "http_stack/lohttp.h"
#include "lohttp_internal.h"

using namespace lohttp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string headers(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  TLoHttpCookieEntry store[3];
  memset(store, 0, sizeof(store));
  loHttpSaveCookies(store, 3, headers.c_str(), "127.0.0.1");
  loHttpSaveCookies(store, 3, headers.c_str());
  char auth[2][512];
  loHttpGetAuthCookies(headers.c_str(), auth, 2);
  char sue[512], sup[512];
  loHttpFindSsoCookies(headers.c_str(), sue, sup);
  BuildCookieText("https://127.0.0.1/api5/login", store, 3);
  BuildCookieText("http://127.0.0.1/", store, 3);
  return 0;
}
