// Typed texts through every validator and filter: no crash, and the filter's
// output is UTF-8 that the filter leaves as it is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "foundation/value.h"
#include "shellutil/npverifyutil.h"

using shellutil::NPVerifyUtil;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool pure = NPVerifyUtil::isPureNumberString(text);
  NPVerifyUtil::isPasswordString(text);
  NPVerifyUtil::isNimboH323UsernameString(text);
  const bool meeting = NPVerifyUtil::isMeetingPhoneNumberString(text);
  NPVerifyUtil::isPhoneNumberString(text);
  const bool e164 = NPVerifyUtil::isE164String(text);
  NPVerifyUtil::isQueryE164String(text);
  NPVerifyUtil::isNimboH323NumberString(text);
  NPVerifyUtil::isNimboH323IpAddressString(text);
  NPVerifyUtil::isLocalFaceString(text);
  NPVerifyUtil::stringContainsEmoji(text);
  // Digits only are also a meeting number; 13 digits are digits only.
  if ((pure && !meeting) || (e164 && !pure)) abort();
  const std::string kept = NPVerifyUtil::filterEmoji(text);
  if (!foundation::isValidUtf8(kept) || NPVerifyUtil::filterEmoji(kept) != kept) abort();
  return 0;
}
