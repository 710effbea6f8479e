// MD5 through OpenSSL's EVP interface, the two base64 codecs, CRCs and string hashes.
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "mtutils/mttext.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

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
  if (EVP_DigestFinal_ex(ctx, d, &n) != 1 || n != 16) return false;
  HexDigest(d, n, pchOut);
  return true;
}

// ---- CRC tables -------------------------------------------------------------------

constexpr std::array<u16, 256> MakeCrc16Table() {
  std::array<u16, 256> t{};
  for (u32 i = 0; i < 256; i++) {
    u32 c = i << 8;
    for (int k = 0; k < 8; k++) c = (c & 0x8000) ? ((c << 1) ^ 0x8005) : (c << 1);
    t[i] = static_cast<u16>(c & 0xFFFF);
  }
  return t;
}

constexpr std::array<u32, 256> MakeCrc32Table() {
  std::array<u32, 256> t{};
  for (u32 i = 0; i < 256; i++) {
    u32 c = i << 24;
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
  for (int i = 0; i < 4; i++) reg = Crc32Step(reg, 0);
  return reg;
}

}  // namespace

extern "C" {

// ---- MD5 ----------------------------------------------------------------------------------

u32 MtMd5String(const void* pData, u32 dwLen, char* pchOut) {
  if (pchOut == nullptr || (pData == nullptr && dwLen != 0)) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      (dwLen != 0 && EVP_DigestUpdate(ctx.get(), pData, dwLen) != 1) || !Md5Final(ctx.get(), pchOut)) {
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

// ---- One-shot base64 ----------------------------------------------------------------------

u32 MtBase64Encode(const char* pchText, char* pchOut, u32 dwOutSize, u32* pdwOutLen) {
  if (pdwOutLen != nullptr) *pdwOutLen = 0;
  if (pchText == nullptr || pchText[0] == '\0' || pchOut == nullptr) {
    return MtUtilsErrCode(MTUTILS_ERR_ARG);
  }
  const size_t len = strlen(pchText);
  const u64 need = 4ull * ((len + 2) / 3);
  if (pdwOutLen != nullptr) *pdwOutLen = need > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(need);
  if (need > dwOutSize) return MtUtilsErrCode(MTUTILS_ERR_BUF);
  const u8* s = reinterpret_cast<const u8*>(pchText);
  char* o = pchOut;
  size_t i = 0;
  for (; i + 3 <= len; i += 3) {
    const u32 v = (s[i] << 16) | (s[i + 1] << 8) | s[i + 2];
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (len - i == 1) {
    const u32 v = s[i] << 16;
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = '=';
    *o++ = '=';
  } else if (len - i == 2) {
    const u32 v = (s[i] << 16) | (s[i + 1] << 8);
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = '=';
  }
  return 0;
}

u32 MtBase64Decode(const char* pchText, u8* pbyOut, u32 dwOutSize, u32* pdwOutLen) {
  if (pdwOutLen != nullptr) *pdwOutLen = 0;
  if (pchText == nullptr || pchText[0] == '\0' || pbyOut == nullptr) {
    return MtUtilsErrCode(MTUTILS_ERR_ARG);
  }
  const size_t n = strlen(pchText);
  u64 need = (static_cast<u64>(n) * 3) / 4;
  size_t pad = 0;
  if (pchText[n - 1] == '=') pad = (n >= 2 && pchText[n - 2] == '=') ? 2 : 1;
  // "=" or "==" alone would leave less than nothing.
  need = need > pad ? need - pad : 0;
  if (pdwOutLen != nullptr) *pdwOutLen = need > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(need);
  if (need > dwOutSize) return MtUtilsErrCode(MTUTILS_ERR_BUF);
  u32 acc = 0;
  int bits = 0;
  u64 out = 0;
  for (size_t i = 0; i < n && out < need; i++) {
    s32 v = MtBase64DecodeValue(pchText[i]);
    if (v < 0) v = 0;
    acc = (acc << 6) | static_cast<u32>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      pbyOut[out++] = static_cast<u8>((acc >> bits) & 0xFF);
    }
  }
  return 0;
}

// ---- Stream base64 ---------------------------------------------------------------------------

void MtBase64InitEncodeState(TMtBase64EncodeState* ptState) {
  if (ptState != nullptr) *ptState = TMtBase64EncodeState{0, 0, 0};
}

void MtBase64InitDecodeState(TMtBase64DecodeState* ptState) {
  if (ptState != nullptr) *ptState = TMtBase64DecodeState{0, 0};
}

char MtBase64EncodeValue(u8 byValue) { return byValue > 63 ? '=' : kAlphabet[byValue]; }

s32 MtBase64DecodeValue(char chValue) {
  const unsigned char c = static_cast<unsigned char>(chValue);
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

u32 MtBase64EncodeBlock(const u8* pbyIn, u32 dwLen, char* pchOut, TMtBase64EncodeState* ptState) {
  if (pbyIn == nullptr || pchOut == nullptr || ptState == nullptr) return 0;
  char* o = pchOut;
  u8 result = ptState->byResult;
  for (u32 i = 0; i < dwLen; i++) {
    const u8 b = pbyIn[i];
    switch (ptState->nStep) {
      case 0:
        *o++ = MtBase64EncodeValue(b >> 2);
        result = static_cast<u8>((b & 0x03) << 4);
        ptState->nStep = 1;
        break;
      case 1:
        *o++ = MtBase64EncodeValue(static_cast<u8>(result | (b >> 4)));
        result = static_cast<u8>((b & 0x0F) << 2);
        ptState->nStep = 2;
        break;
      default:
        *o++ = MtBase64EncodeValue(static_cast<u8>(result | (b >> 6)));
        *o++ = MtBase64EncodeValue(b & 0x3F);
        result = 0;
        ptState->nStep = 0;
        ptState->nStepCount++;
        break;
    }
  }
  ptState->byResult = result;
  return static_cast<u32>(o - pchOut);
}

u32 MtBase64EncodeBlockEnd(char* pchOut, TMtBase64EncodeState* ptState) {
  if (pchOut == nullptr || ptState == nullptr) return 0;
  char* o = pchOut;
  if (ptState->nStep == 1) {
    *o++ = MtBase64EncodeValue(ptState->byResult);
    *o++ = '=';
    *o++ = '=';
  } else if (ptState->nStep == 2) {
    *o++ = MtBase64EncodeValue(ptState->byResult);
    *o++ = '=';
  }
  MtBase64InitEncodeState(ptState);
  return static_cast<u32>(o - pchOut);
}

u32 MtBase64DecodeBlock(const char* pchIn, u32 dwLen, u8* pbyOut, TMtBase64DecodeState* ptState) {
  if (pchIn == nullptr || pbyOut == nullptr || ptState == nullptr) return 0;
  u8* o = pbyOut;
  for (u32 i = 0; i < dwLen; i++) {
    const s32 v = MtBase64DecodeValue(pchIn[i]);
    if (v < 0) continue;
    const u8 f = static_cast<u8>(v);
    switch (ptState->nStep) {
      case 0:
        ptState->byPlainChar = static_cast<u8>(f << 2);
        ptState->nStep = 1;
        break;
      case 1:
        *o++ = static_cast<u8>(ptState->byPlainChar | (f >> 4));
        ptState->byPlainChar = static_cast<u8>((f & 0x0F) << 4);
        ptState->nStep = 2;
        break;
      case 2:
        *o++ = static_cast<u8>(ptState->byPlainChar | (f >> 2));
        ptState->byPlainChar = static_cast<u8>((f & 0x03) << 6);
        ptState->nStep = 3;
        break;
      default:
        *o++ = static_cast<u8>(ptState->byPlainChar | f);
        ptState->nStep = 0;
        break;
    }
  }
  return static_cast<u32>(o - pbyOut);
}

u32 MtBase64StreamEncode(const u8* pbyIn, u32 dwLen, char* pchOut) {
  if (pbyIn == nullptr || pchOut == nullptr) return 0;
  TMtBase64EncodeState st;
  MtBase64InitEncodeState(&st);
  const u32 n = MtBase64EncodeBlock(pbyIn, dwLen, pchOut, &st);
  return n + MtBase64EncodeBlockEnd(pchOut + n, &st);
}

u32 MtBase64StreamDecode(const char* pchIn, u32 dwLen, u8* pbyOut) {
  TMtBase64DecodeState st;
  MtBase64InitDecodeState(&st);
  return MtBase64DecodeBlock(pchIn, dwLen, pbyOut, &st);
}

// ---- CRCs and hashes ---------------------------------------------------------------------------

u32 MtCalcCrc4(const u8* pbyData, u32 dwLen, u8* pbyCrc) {
  if (pbyData == nullptr || dwLen == 0 || pbyCrc == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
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
  reg = Crc16Step(reg, 0);
  reg = Crc16Step(reg, 0);
  *pwCrc = reg;
  return 0;
}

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
      h = h * 65599u + static_cast<u32>(static_cast<s32>(static_cast<s8>(*p)));
    }
  } else if (dwType == 2) {
    for (const char* p = pchText; *p != '\0'; p++) {
      h = (h << 4) + static_cast<u32>(static_cast<s32>(static_cast<s8>(*p)));
      const u32 g = h & 0xF0000000u;
      if (g != 0) {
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
