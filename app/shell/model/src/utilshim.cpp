/*
 * Provides the build date, local time stamps, an IPv4 lookup, Base64 and AES-256-CBC on top of the
 * C library and OpenSSL. The functions share no mutable state; both time stamps go through Format
 * and both AES directions through Cipher. A failed lookup gives 0, a failed encoding an empty
 * string and a failed cipher run no value.
 */
#include "utilshim.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>
#include <ctime>
#include <memory>

namespace shellshim {

std::string CompileDate() {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;
  const char* found = strstr(kMonths, std::string(date, 3).c_str());
  // The position in the list of three-letter names gives the month: "Mar" is found at 6, and 6 / 3
  // + 1 is 3.
  const int month = found != nullptr ? static_cast<int>(found - kMonths) / 3 + 1 : 0;
  // __DATE__ pads a one-digit day with a space: "Jan  5 2025" has a space at index 4, which counts
  // as 0 and gives day 5. The year starts at index 7.
  const int day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
  char out[32];
  snprintf(out, sizeof out, "%.4s%02d%02d", date + 7, month % 100, day % 100);
  return out;
}

namespace {
std::string Format(const char* pattern, bool millis) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm local{};
  localtime_r(&tv.tv_sec, &local);
  char buf[64];
  strftime(buf, sizeof buf, pattern, &local);
  std::string s = buf;
  if (millis) {
    char ms[24];
    // The division truncates and the width pads: 45678 microseconds become ".045".
    snprintf(ms, sizeof ms, ".%03ld", static_cast<long>(tv.tv_usec / 1000));
    s += ms;
  }
  return s;
}
}  // namespace

std::string NowStamp() { return Format("%Y%m%d%H%M%S", false); }
std::string NowPrecise() { return Format("%Y-%m-%d %H:%M:%S", true); }

uint32_t ResolveIpv4(const std::string& name) {
  if (name.empty()) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  // Blocks the calling thread until the resolver answers or gives up.
  if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return 0;
  uint32_t ip = 0;
  for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
    if (p->ai_family == AF_INET) {
      // The address is copied out because the list it sits in is freed below.
      ip = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  freeaddrinfo(res);
  return ip;
}

std::string Base64(const std::string& text) {
  // Every three bytes started give four characters, and EVP_EncodeBlock also writes a terminator.
  // Five bytes need 4 * 2 + 1 = 9; the resize below cuts that to 8.
  std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

namespace {
bool Cipher(const uint8_t* in, size_t len, const std::string& key, bool encrypt, std::vector<uint8_t>* out) {
  unsigned char k[33] = {};
  // A longer key is cut to its first 32 bytes; a shorter one keeps the zeros of the initializer
  // behind it.
  memcpy(k, key.data(), key.size() < 32 ? key.size() : 32);
  unsigned char iv[16] = {};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, iv, encrypt ? 1 : 0) != 1) return false;
  // Padding can add a whole block: 16 bytes of text encrypt to 32.
  out->assign(len + 16, 0);
  int n1 = 0, n2 = 0;
  if (EVP_CipherUpdate(ctx.get(), out->data(), &n1, in, static_cast<int>(len)) != 1) return false;
  // Padding is written here when encrypting and checked when decrypting, so data whose length is
  // no multiple of 16 fails at this step.
  if (EVP_CipherFinal_ex(ctx.get(), out->data() + n1, &n2) != 1) return false;
  out->resize(static_cast<size_t>(n1 + n2));
  return true;
}
}  // namespace

std::optional<std::string> Aes256Decrypt(const std::vector<uint8_t>& data, const std::string& key) {
  std::vector<uint8_t> out;
  if (!Cipher(data.data(), data.size(), key, false, &out)) return std::nullopt;
  return std::string(out.begin(), out.end());
}

std::optional<std::vector<uint8_t>> Aes256Encrypt(const std::string& text, const std::string& key) {
  std::vector<uint8_t> out;
  if (!Cipher(reinterpret_cast<const uint8_t*>(text.data()), text.size(), key, true, &out)) return std::nullopt;
  return out;
}

}  // namespace shellshim
