// MD5 through OpenSSL's EVP interface, CRCs and string hashes.
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "mtutils/mttext.h"

namespace {

// Computes MD5 digests of memory and files, CRCs of 4, 16 and 32 bits, and two string hashes. MD5
// runs through an OpenSSL context, and the hex text is written only after the final step succeeds.
// The CRCs use tables built at compile time, start from zero and end by feeding zeros, so that the
// last data bits are divided as well. The entries return 0 on success and leave their numeric
// result unwritten on failure. Smart pointers close the file and free the context on each return
// path.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// out needs 2 * n + 1 bytes, which is 33 for an MD5 digest.
void HexDigest(const unsigned char* d, unsigned n, char* out) {
  static const char kHex[] = "0123456789abcdef";
  for (unsigned i = 0; i < n; i++) {
    out[2 * i] = kHex[d[i] >> 4];
    out[2 * i + 1] = kHex[d[i] & 0x0F];
  }
  out[2 * n] = '\0';
}

bool Md5Final(EVP_MD_CTX* ctx, char* pchOut) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  // The length check ensures that HexDigest writes 33 bytes and no more, whatever size d has.
  if (EVP_DigestFinal_ex(ctx, d, &n) != 1 || n != 16) return false;
  HexDigest(d, n, pchOut);
  return true;
}

// ---- CRC tables -------------------------------------------------------------------

constexpr std::array<u16, 256> MakeCrc16Table() {
  std::array<u16, 256> t{};
  for (u32 i = 0; i < 256; i++) {
    u32 c = i << 8;
    // Divides one byte by the polynomial, top bit first. For i = 1, seven shifts reach 0x8000 and
    // the eighth brings in 0x8005, so t[1] is 0x8005. Bits that pass the 16th are dropped by the
    // mask below.
    for (int k = 0; k < 8; k++) c = (c & 0x8000) ? ((c << 1) ^ 0x8005) : (c << 1);
    t[i] = static_cast<u16>(c & 0xFFFF);
  }
  return t;
}

constexpr std::array<u32, 256> MakeCrc32Table() {
  std::array<u32, 256> t{};
  for (u32 i = 0; i < 256; i++) {
    u32 c = i << 24;
    // Here the u32 itself drops the bit shifted out, so no mask is needed; t[1] is 0x04C11DB7.
    for (int k = 0; k < 8; k++) c = (c & 0x80000000u) ? ((c << 1) ^ 0x04C11DB7u) : (c << 1);
    t[i] = c;
  }
  return t;
}

// T[a][n] = (a x^8 + n x^4) mod (x^4 + x + 1).
constexpr std::array<std::array<u8, 16>, 16> MakeCrc4Table() {
  std::array<std::array<u8, 16>, 16> t{};
  for (u32 a = 0; a < 16; a++) {
    for (u32 n = 0; n < 16; n++) {
      u32 v = (a << 8) | (n << 4);
      for (int bit = 11; bit >= 4; bit--) {
        // Clears bits 11 to 4 from the top down, leaving the remainder in the low four. For a = 0
        // and n = 1, 0x10 ^ 0x13 gives 3.
        if (v & (1u << bit)) v ^= 0x13u << (bit - 4);
      }
      t[a][n] = static_cast<u8>(v & 0x0F);
    }
  }
  return t;
}

constexpr auto kCrc16 = MakeCrc16Table();
constexpr auto kCrc32 = MakeCrc32Table();
constexpr auto kCrc4 = MakeCrc4Table();

// Augmented-message steps: the byte enters the low end, the byte shifted out
// indexes the table.
inline u16 Crc16Step(u16 reg, u8 b) {
  return static_cast<u16>(((reg << 8) | b) ^ kCrc16[reg >> 8]);
}
inline u32 Crc32Step(u32 reg, u8 b) { return ((reg << 8) | b) ^ kCrc32[reg >> 24]; }

u32 Crc32Feed(u32 reg, const u8* p, u32 n) {
  for (u32 i = 0; i < n; i++) reg = Crc32Step(reg, p[i]);
  // A byte enters at the low end and indexes the table four steps later, so four zeros bring the
  // last data bytes through. They are fed on each call.
  for (int i = 0; i < 4; i++) reg = Crc32Step(reg, 0);
  return reg;
}

}  // namespace

extern "C" {

// ---- MD5 ----------------------------------------------------------------------------------

u32 MtMd5String(const void* pData, u32 dwLen, char* pchOut) {
  // Null data is allowed with length 0 and gives the digest of the empty message. pchOut must have
  // room for 33 bytes.
  if (pchOut == nullptr || (pData == nullptr && dwLen != 0)) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      (dwLen != 0 && EVP_DigestUpdate(ctx.get(), pData, dwLen) != 1) || !Md5Final(ctx.get(), pchOut)) {
    // Covers each OpenSSL failure, not only a failed allocation.
    return MtUtilsErrCode(MTUTILS_ERR_NOMEM);
  }
  return 0;
}

u32 MtMd5File(const char* pchPath, char* pchOut) {
  if (pchPath == nullptr || pchOut == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  FilePtr f(fopen(pchPath, "rb"));
  if (!f) return MtUtilsErrCode(MTUTILS_ERR_FILE);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
    return MtUtilsErrCode(MTUTILS_ERR_NOMEM);
  }
  unsigned char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f.get())) > 0) {
    if (EVP_DigestUpdate(ctx.get(), buf, n) != 1) return MtUtilsErrCode(MTUTILS_ERR_NOMEM);
  }
  // A directory opens but does not read: that is no file to digest.
  if (ferror(f.get())) return MtUtilsErrCode(MTUTILS_ERR_FILE);
  char text[33];
  if (!Md5Final(ctx.get(), text)) return MtUtilsErrCode(MTUTILS_ERR_NOMEM);
  memcpy(pchOut, text, sizeof(text));
  return 0;
}

// ---- CRCs and hashes ---------------------------------------------------------------------------

u32 MtCalcCrc4(const u8* pbyData, u32 dwLen, u8* pbyCrc) {
  if (pbyData == nullptr || dwLen == 0 || pbyCrc == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  // The first byte needs one lookup for both nibbles, later bytes need two. A single byte 0x01
  // gives kCrc4[0][1] = 3, and the closing lookup kCrc4[3][0] gives 15.
  u8 state = kCrc4[pbyData[0] >> 4][pbyData[0] & 0x0F];
  for (u32 i = 1; i < dwLen; i++) {
    state = kCrc4[kCrc4[state][pbyData[i] >> 4]][pbyData[i] & 0x0F];
  }
  *pbyCrc = kCrc4[state][0];
  return 0;
}

u32 MtCalcCrc16(const u8* pbyData, u32 dwLen, u16* pwCrc) {
  if (pbyData == nullptr || dwLen == 0 || pwCrc == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  u16 reg = 0;
  for (u32 i = 0; i < dwLen; i++) reg = Crc16Step(reg, pbyData[i]);
  // Two zero bytes push out the 16 bits still in the register. For the single byte 0x01 the
  // register goes 0x0001, 0x0100, 0x8005.
  reg = Crc16Step(reg, 0);
  reg = Crc16Step(reg, 0);
  *pwCrc = reg;
  return 0;
}

// Uses no bit reversal and no inversion at the start or end, so the result differs from zlib's
// crc32.
u32 MtCalcCrc32(const u8* pbyData, u32 dwLen, u32* pdwCrc) {
  if (pbyData == nullptr || dwLen == 0 || pdwCrc == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  *pdwCrc = Crc32Feed(0, pbyData, dwLen);
  return 0;
}

u32 MtCalcFileCrc32(const char* pchPath, u32* pdwCrc) {
  if (pchPath == nullptr || pdwCrc == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  FilePtr f(fopen(pchPath, "rb"));
  if (!f) return MtUtilsErrCode(MTUTILS_ERR_FILE);
  u8 buf[256];
  u32 reg = 0;
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f.get())) > 0) reg = Crc32Feed(reg, buf, static_cast<u32>(n));
  if (ferror(f.get())) return MtUtilsErrCode(MTUTILS_ERR_FILE);
  *pdwCrc = reg;
  return 0;
}

u32 MtStrHash(const char* pchText, u32* pdwHash, u32 dwType) {
  if (pchText == nullptr || pdwHash == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  u32 h = 0;
  if (dwType == 1) {
    for (const char* p = pchText; *p != '\0'; p++) {
      // The cast to s8 makes bytes from 0x80 up count as negative on each platform, whatever the
      // sign of char. "ab" gives 97 * 65599 + 98 = 6363201.
      h = h * 65599u + static_cast<u32>(static_cast<s32>(static_cast<s8>(*p)));
    }
  } else if (dwType == 2) {
    for (const char* p = pchText; *p != '\0'; p++) {
      h = (h << 4) + static_cast<u32>(static_cast<s32>(static_cast<s8>(*p)));
      const u32 g = h & 0xF0000000u;
      if (g != 0) {
        // Folds the top four bits into bits 4 to 7 and then clears them, so the next shift by four
        // loses nothing. Short text does not get here: "ab" gives 97 * 16 + 98 = 1650.
        h ^= g >> 24;
        h &= ~g;
      }
    }
    h &= 0x7FFFFFFFu;
  } else {
    return 1;
  }
  *pdwHash = h;
  return 0;
}

}  // extern "C"
