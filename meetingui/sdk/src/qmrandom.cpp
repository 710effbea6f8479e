#include "qmsdk/qmrandom.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

#include "qmsdk/qmsdklogging.h"

void QMRandomBytes(unsigned char* out, size_t n) {
  while (n > 0) {
    const ssize_t got = getrandom(out, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      QMLogError("QMRandom", "getrandom failed (errno %d): the C++ library's random device instead",
                 errno);
      std::random_device device;
      for (; n > 0; n--) *out++ = static_cast<unsigned char>(device());
      return;
    }
    out += got;
    n -= static_cast<size_t>(got);
  }
}

uint32_t QMRandomNumber() {
  unsigned char b[4];
  QMRandomBytes(b, sizeof b);
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
         static_cast<uint32_t>(b[2]) << 8 | b[3];
}

std::string QMCreateUUIDString() {
  unsigned char b[16];
  QMRandomBytes(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; i++) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[b[i] >> 4];
    text += kDigits[b[i] & 0x0f];
  }
  return text;
}
