// Small checks the media tests share: the fake's call mark and the form of
// the random identifiers.
#ifndef RTCMEDIA_TESTS_RTCMEDIA_IDS_H
#define RTCMEDIA_TESTS_RTCMEDIA_IDS_H

#include <cstdint>
#include <string>

#include "rtcfake/fake_rtc.h"

namespace rtcmediatest {

// The sequence number of the fake's last recorded call, 0 when none.
inline uint64_t Mark() {
  const auto calls = corvid::fake::Calls();
  return calls.empty() ? 0 : calls.back().seq;
}

// 8-4-4-4-12 lower-case hex digits.
inline bool IsUuid(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = s[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace rtcmediatest

#endif  // RTCMEDIA_TESTS_RTCMEDIA_IDS_H
