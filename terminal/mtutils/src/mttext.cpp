// Character-set conversion, UTF-8 checks, GUID text, case changes, MtItoa.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "mtgbk.h"
#include "mtutils/mttext.h"

namespace {

// Lengths of texts handed in from outside can exceed what a u32 count holds;
// such a text counts as too long for any buffer.
constexpr u64 kLenMax = 0xFFFFFFFFull;

void SetLen(u32* pdwLen, u64 qwLen) {
  if (pdwLen != nullptr) *pdwLen = qwLen > kLenMax ? static_cast<u32>(kLenMax) : static_cast<u32>(qwLen);
}

// The shared buffer rule: copy when the whole output fits.
u32 FinishOut(u64 qwNeed, u32 dwOutSize, bool bHaveOut, u32* pdwOutLen) {
  SetLen(pdwOutLen, qwNeed);
  if (!bHaveOut || qwNeed > dwOutSize) return MtUtilsErrCode(MTUTILS_ERR_BUF);
  return 0;
}

bool IsCont(u8 b) { return (b & 0xC0) == 0x80; }

// One character of terminated UTF-8: 1 with the unit, 0 at the end, -1 for a
// malformed or four-byte sequence. Continuation bytes must be 10xxxxxx.
int NextUtf8(const u8*& p, u16* pwUnit) {
  const u8 b0 = p[0];
  if (b0 == 0) return 0;
  if (b0 < 0x80) {
    *pwUnit = b0;
    p += 1;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    if (!IsCont(p[1])) return -1;
    *pwUnit = static_cast<u16>(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
    p += 2;
    return 1;
  }
  if ((b0 & 0xF0) == 0xE0) {
    if (!IsCont(p[1]) || !IsCont(p[2])) return -1;
    *pwUnit = static_cast<u16>(((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    p += 3;
    return 1;
  }
  return -1;
}

u32 Utf8Len(u16 wUnit) { return wUnit < 0x80 ? 1 : (wUnit < 0x800 ? 2 : 3); }

u8* PutUtf8(u8* o, u16 w) {
  if (w < 0x80) {
    *o++ = static_cast<u8>(w);
  } else if (w < 0x800) {
    *o++ = static_cast<u8>(0xC0 | (w >> 6));
    *o++ = static_cast<u8>(0x80 | (w & 0x3F));
  } else {
    *o++ = static_cast<u8>(0xE0 | (w >> 12));
    *o++ = static_cast<u8>(0x80 | ((w >> 6) & 0x3F));
    *o++ = static_cast<u8>(0x80 | (w & 0x3F));
  }
  return o;
}

// GBK bytes of one unit: 1 or 2 (written to out), '?' for what GBK lacks.
u32 GbkOf(u16 wUnit, u8 out[2]) {
  if (wUnit < 0x80) {
    out[0] = static_cast<u8>(wUnit);
    return 1;
  }
  const u16 wCode = MtUcs2CharToGbk(wUnit);
  if (wCode == 0 || wCode <= 0xFF) {
    out[0] = wCode == 0 ? '?' : static_cast<u8>(wCode);
    return 1;
  }
  out[0] = static_cast<u8>(wCode >> 8);
  out[1] = static_cast<u8>(wCode & 0xFF);
  return 2;
}

// One character of terminated GBK: 1 with the unit, 0 at the end (also for a
// lead byte without its trail).
int NextGbk(const u8*& p, u16* pwUnit) {
  const u8 lead = p[0];
  if (lead == 0) return 0;
  if (lead < 0x80) {
    *pwUnit = lead;
    p += 1;
    return 1;
  }
  if (lead == 0x80) {
    *pwUnit = g_wMtGbkByte80 != 0 ? g_wMtGbkByte80 : '?';
    p += 1;
    return 1;
  }
  const u8 trail = p[1];
  if (trail == 0) return 0;
  if (lead == 0xFF || trail < MT_GBK_TRAIL_FIRST || trail == 0xFF) {
    // Not a two-byte code: the trail is read again as a character of its own.
    *pwUnit = '?';
    p += 1;
    return 1;
  }
  const u16 w = g_awMtGbkToUcs2[(lead - MT_GBK_LEAD_FIRST) * MT_GBK_TRAIL_NUM + (trail - MT_GBK_TRAIL_FIRST)];
  *pwUnit = w != 0 ? w : '?';
  p += 2;
  return 1;
}

u16 LoadUcs2(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

void StoreUcs2(u8* p, u16 w) {
  p[0] = static_cast<u8>(w & 0xFF);
  p[1] = static_cast<u8>(w >> 8);
}

}  // namespace

extern "C" {

u32 MtUtf8ToUcs2(const char* pchUtf8, u8* pbyOut, u32 dwOutSize, u32* pdwOutLen) {
  SetLen(pdwOutLen, 0);
  if (pchUtf8 == nullptr) return 1;
  const u8* p = reinterpret_cast<const u8*>(pchUtf8);
  u64 need = 0;
  u16 w = 0;
  int r;
  while ((r = NextUtf8(p, &w)) > 0) need += 2;
  if (r < 0) return MtUtilsErrCode(MTUTILS_ERR_SEQ);
  const u32 rc = FinishOut(need, dwOutSize, pbyOut != nullptr, pdwOutLen);
  if (rc != 0) return rc;
  p = reinterpret_cast<const u8*>(pchUtf8);
  u8* o = pbyOut;
  while (NextUtf8(p, &w) > 0) {
    StoreUcs2(o, w);
    o += 2;
  }
  return 0;
}

u32 MtUcs2ToUtf8(const u8* pbyUcs2, u32 dwInLen, char* pchOut, u32 dwOutSize, u32* pdwOutLen) {
  SetLen(pdwOutLen, 0);
  if (pbyUcs2 == nullptr) return 1;
  const u32 units = dwInLen / 2;
  u64 need = 0;
  u32 n = 0;
  for (; n < units; n++) {
    const u16 w = LoadUcs2(pbyUcs2 + 2 * n);
    if (w == 0) break;
    need += Utf8Len(w);
  }
  const u32 rc = FinishOut(need, dwOutSize, pchOut != nullptr, pdwOutLen);
  if (rc != 0) return rc;
  u8* o = reinterpret_cast<u8*>(pchOut);
  for (u32 i = 0; i < n; i++) o = PutUtf8(o, LoadUcs2(pbyUcs2 + 2 * i));
  return 0;
}

u32 MtUcs2ToGbk(const u8* pbyUcs2, u32 dwInLen, char* pchOut, u32 dwOutSize, u32* pdwOutLen) {
  SetLen(pdwOutLen, 0);
  if (pbyUcs2 == nullptr) return 1;
  const u32 units = dwInLen / 2;
  u32 need = 0;
  u32 n = 0;
  u8 tmp[2];
  for (; n < units; n++) {
    const u16 w = LoadUcs2(pbyUcs2 + 2 * n);
    if (w == 0) break;
    const u32 len = GbkOf(w, tmp);
    if (need + len > MTUTILS_GBK_OUT_MAX) break;
    need += len;
  }
  const u32 rc = FinishOut(need, dwOutSize, pchOut != nullptr, pdwOutLen);
  if (rc != 0) return rc;
  u8* o = reinterpret_cast<u8*>(pchOut);
  for (u32 i = 0; i < n; i++) {
    const u32 len = GbkOf(LoadUcs2(pbyUcs2 + 2 * i), tmp);
    memcpy(o, tmp, len);
    o += len;
  }
  return 0;
}

u32 MtGbkToUcs2(const char* pchGbk, u8* pbyOut, u32 dwOutSize, u32* pdwOutLen) {
  SetLen(pdwOutLen, 0);
  if (pchGbk == nullptr) return 1;
  const u8* p = reinterpret_cast<const u8*>(pchGbk);
  u64 need = 0;
  u16 w = 0;
  while (NextGbk(p, &w) > 0) need += 2;
  const u32 rc = FinishOut(need, dwOutSize, pbyOut != nullptr, pdwOutLen);
  if (rc != 0) return rc;
  p = reinterpret_cast<const u8*>(pchGbk);
  u8* o = pbyOut;
  while (NextGbk(p, &w) > 0) {
    StoreUcs2(o, w);
    o += 2;
  }
  return 0;
}

u32 MtUtf8ToGbk(const char* pchUtf8, char* pchOut, u32 dwOutSize, u32* pdwOutLen) {
  SetLen(pdwOutLen, 0);
  if (pchUtf8 == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  u32 need = 0;
  u32 rc = MtUtf8ToUcs2(pchUtf8, nullptr, 0, &need);
  if (rc != MtUtilsErrCode(MTUTILS_ERR_BUF)) return rc;
  std::unique_ptr<u8[]> work(new (std::nothrow) u8[need + 2]);
  if (!work) return MtUtilsErrCode(MTUTILS_ERR_NOMEM);
  u32 len = 0;
  rc = MtUtf8ToUcs2(pchUtf8, work.get(), need, &len);
  if (rc != 0) return rc;
  return MtUcs2ToGbk(work.get(), len, pchOut, dwOutSize, pdwOutLen);
}

u32 MtGbkToUtf8(const char* pchGbk, char* pchOut, u32 dwOutSize, u32* pdwOutLen) {
  SetLen(pdwOutLen, 0);
  if (pchGbk == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  if (pchGbk[0] == '\0') return 0;
  u32 need = 0;
  u32 rc = MtGbkToUcs2(pchGbk, nullptr, 0, &need);
  if (rc != MtUtilsErrCode(MTUTILS_ERR_BUF)) return rc;
  std::unique_ptr<u8[]> work(new (std::nothrow) u8[need + 2]);
  if (!work) return MtUtilsErrCode(MTUTILS_ERR_NOMEM);
  u32 len = 0;
  rc = MtGbkToUcs2(pchGbk, work.get(), need, &len);
  if (rc != 0) return rc;
  return MtUcs2ToUtf8(work.get(), len, pchOut, dwOutSize, pdwOutLen);
}

u16 MtUcs2CharToGbk(u16 wUcs2) {
  u32 lo = 0;
  u32 hi = g_dwMtUcs2GbkNum;
  while (lo < hi) {
    const u32 mid = lo + (hi - lo) / 2;
    const u16 key = g_atMtUcs2Gbk[mid].wUcs2;
    if (key == wUcs2) return g_atMtUcs2Gbk[mid].wGbk;
    if (key < wUcs2) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return 0;
}

BOOL32 MtIsUtf8Str(const char* pchText) {
  if (pchText == nullptr) return FALSE;
  const u8* p = reinterpret_cast<const u8*>(pchText);
  u16 w = 0;
  int r;
  while ((r = NextUtf8(p, &w)) > 0) {
  }
  return r == 0 ? TRUE : FALSE;
}

u32 MtUtf8SafeCopy(const char* pchSrc, char* pchDst, u32 dwSize) {
  if (pchSrc == nullptr || pchDst == nullptr || dwSize == 0) return 0;
  const u8* s = reinterpret_cast<const u8*>(pchSrc);
  const u32 room = dwSize - 1;
  u32 used = 0;
  for (;;) {
    const u8 b = s[used];
    u32 len;
    if (b == 0) break;
    if (b < 0x80) {
      len = 1;
    } else if ((b & 0xE0) == 0xC0 && s[used + 1] != 0) {
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && s[used + 1] != 0 && s[used + 2] != 0) {
      len = 3;
    } else {
      break;
    }
    if (used + len > room) break;
    used += len;
  }
  memmove(pchDst, pchSrc, used);
  pchDst[used] = '\0';
  return 0;
}

u32 MtGuidToStr(const TMtGuid* ptGuid, u32 dwGuidSize, char* pchOut, u32 dwOutLen) {
  if (ptGuid == nullptr || pchOut == nullptr || dwGuidSize < sizeof(TMtGuid)) return 1;
  char text[40];
  const u8* d = ptGuid->abyData4;
  snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
           static_cast<u32>(ptGuid->qwData1), ptGuid->wData2, ptGuid->wData3, d[0], d[1], d[2], d[3],
           d[4], d[5], d[6], d[7]);
  const u32 n = dwOutLen < 37 ? dwOutLen : 37;
  memcpy(pchOut, text, n);
  return 0;
}

u32 MtStrToLower(char* pchText) {
  if (pchText == nullptr) return 1;
  for (char* p = pchText; *p != '\0'; p++) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  return 0;
}

u32 MtStrToUpper(char* pchText) {
  if (pchText == nullptr) return 1;
  for (char* p = pchText; *p != '\0'; p++) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return 0;
}

u32 MtStrReplaceChar(char* pchText, char chOld, char chNew) {
  if (pchText == nullptr) return 1;
  for (char* p = pchText; *p != '\0'; p++) {
    if (*p == chOld) *p = chNew;
  }
  return 0;
}

char* MtItoa(s32 nValue, char* pchBuf, s32 nBase) {
  if (pchBuf == nullptr) return nullptr;
  pchBuf[0] = '\0';
  if (nBase < 2 || nBase > 36) return pchBuf;
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  u32 mag = static_cast<u32>(nValue);
  char* o = pchBuf;
  if (nBase == 10 && nValue < 0) {
    *o++ = '-';
    mag = 0u - mag;
  }
  char rev[33];
  u32 n = 0;
  do {
    rev[n++] = kDigits[mag % static_cast<u32>(nBase)];
    mag /= static_cast<u32>(nBase);
  } while (mag != 0);
  while (n > 0) *o++ = rev[--n];
  *o = '\0';
  return pchBuf;
}

}  // extern "C"
