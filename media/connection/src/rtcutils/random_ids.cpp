#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "rtcmedia/sdpmodify.h"

namespace QMRTCMediaSdk {
namespace {

void RandomBytes(void* out, size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    const ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
}

}  // namespace

std::string RandomHex(size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::vector<unsigned char> bytes((n + 1) / 2);
  if (!bytes.empty()) RandomBytes(bytes.data(), bytes.size());
  std::string hex(n, '0');
  for (size_t i = 0; i < n; i++) {
    const unsigned char b = bytes[i / 2];
    hex[i] = kDigits[i % 2 ? b & 15 : b >> 4];
  }
  return hex;
}

std::string RandomUuid() {
  std::string hex = RandomHex(32);
  for (size_t at : {8, 13, 18, 23}) hex.insert(at, 1, '-');
  return hex;
}

std::string RandomSsrc() {
  uint32_t value = 0;
  RandomBytes(&value, sizeof(value));
  return std::to_string(value);
}

}  // namespace QMRTCMediaSdk
