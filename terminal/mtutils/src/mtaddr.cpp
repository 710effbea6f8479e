// IPv4 and IPv6 text, masks, E.164 and called-party strings.
#include <cstdio>
#include <cstring>

#include "mtutils/mtutils.h"
#include "nex/nexvos.h"

namespace {

// Converts IPv4 and IPv6 addresses between text and binary, tests masks and address ranges, and
// checks or splits dial strings. The functions keep no state and write results into the caller's
// buffers. Two byte orders are in play: a dwHostIp value has the first address part in its top
// byte, a dwNetIp value has it at the lowest memory address. ParseDotted is the strict IPv4 reader
// behind the validity test and the text-to-u32 functions, while MtInetPton4 is a looser one that
// MtInetPton6 also uses for a dotted tail.
u32 Swap32(u32 v) { return __builtin_bswap32(v); }

// The parts of valid dotted text, first part first.
bool ParseDotted(const char* pchText, u32 parts[4]) {
  if (pchText == nullptr) return false;
  // Looks at most one character past the longest valid text, so overlong input is refused without
  // a scan to its end.
  const size_t len = strnlen(pchText, MTUTILS_IPV4_STR_MAX + 1);
  if (len == 0 || len > MTUTILS_IPV4_STR_MAX) return false;
  u32 part = 0;
  u32 digits = 0;
  bool leadingZero = false;
  u32 n = 0;
  // Runs to i == len so that the closing NUL ends the last part just as a dot ends the others.
  for (size_t i = 0; i <= len; i++) {
    const char c = pchText[i];
    if (c == '.' || c == '\0') {
      // An empty part fails here, as in "1..2.3"; n >= 4 stops a fifth part before it is written
      // past the array.
      if (digits == 0 || n >= 4) return false;
      parts[n++] = part;
      part = 0;
      digits = 0;
      leadingZero = false;
      continue;
    }
    // Digits only: a space, sign or slash inside a part makes the text invalid.
    if (c < '0' || c > '9') return false;
    if (digits == 0 && c == '0') leadingZero = true;
    if (leadingZero && digits >= 1) return false;
    if (++digits > 3) return false;
    part = part * 10 + static_cast<u32>(c - '0');
    if (part > 255) return false;
  }
  return n == 4;
}

u32 HostFromParts(const u32 p[4]) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

bool IsMulticastHost(u32 dwHostIp) { return dwHostIp >= 0xE0000000u && dwHostIp <= 0xEFFFFFFFu; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a character that is no hex digit; MtInetPton6 then treats it as a separator, the end or
// an error.
s32 HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" {

// Works in both directions, since swapping twice restores the value.
u32 MtHtonl(u32 dwValue) { return MtIsLittleEndian() ? Swap32(dwValue) : dwValue; }

u32 MtIpU32ToStr(u32 dwNetIp, char* pchBuf) {
  if (pchBuf == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  u8 b[4];
  // The bytes are printed in memory order, so a network-order address needs no swap here.
  memcpy(b, &dwNetIp, 4);
  snprintf(pchBuf, MTUTILS_IPV4_STR_MAX + 1, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return 0;
}

u32 MtHostIpToStr(u32 dwHostIp, char* pchBuf) {
  if (pchBuf == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  snprintf(pchBuf, MTUTILS_IPV4_STR_MAX + 1, "%d.%d.%d.%d", (dwHostIp >> 24) & 0xFF, (dwHostIp >> 16) & 0xFF,
           (dwHostIp >> 8) & 0xFF, dwHostIp & 0xFF);
  return 0;
}

BOOL32 MtIsValidIpStr(const char* pchText) {
  u32 p[4];
  return ParseDotted(pchText, p) ? TRUE : FALSE;
}

u32 MtIpStrToU32(const char* pchText, u32* pdwHostIp) {
  u32 p[4];
  // Bad text and a null output pointer give the same code, and nothing is written in either case.
  if (!ParseDotted(pchText, p) || pdwHostIp == nullptr) return MtUtilsErrCode(MTUTILS_ERR_IP);
  *pdwHostIp = HostFromParts(p);
  return 0;
}

u32 MtIpStrToNetU32(const char* pchText, u32* pdwNetIp) {
  u32 p[4];
  if (!ParseDotted(pchText, p) || pdwNetIp == nullptr) return MtUtilsErrCode(MTUTILS_ERR_IP);
  const u8 b[4] = {static_cast<u8>(p[0]), static_cast<u8>(p[1]), static_cast<u8>(p[2]), static_cast<u8>(p[3])};
  memcpy(pdwNetIp, b, 4);
  return 0;
}

BOOL32 MtIsValidIpU32(u32 dwHostIp) {
  char text[MTUTILS_IPV4_STR_MAX + 1];
  MtHostIpToStr(dwHostIp, text);
  return MtIsValidIpStr(text);
}

// Has three outcomes: 1 for multicast, 0 for other addresses and an error code for bad text. A
// caller that tests only for non-zero would take bad text for multicast.
u32 MtIsMulticastIpStr(const char* pchText) {
  u32 ip = 0;
  if (MtIpStrToU32(pchText, &ip) != 0) return MtUtilsErrCode(MTUTILS_ERR_IP);
  return IsMulticastHost(ip) ? 1 : 0;
}

BOOL32 MtIsMulticastIp(u32 dwHostIp) { return IsMulticastHost(dwHostIp) ? TRUE : FALSE; }

BOOL32 MtIsBroadcastIpStr(const char* pchIp, const char* pchMask) {
  u32 ip = 0;
  u32 mask = 0;
  if (MtIpStrToU32(pchIp, &ip) != 0 || MtIpStrToU32(pchMask, &mask) != 0) return FALSE;
  return MtIsBroadcastIp(ip, mask);
}

BOOL32 MtIsBroadcastIp(u32 dwHostIp, u32 dwHostMask) {
  return (dwHostIp | dwHostMask) == 0xFFFFFFFFu ? TRUE : FALSE;
}

BOOL32 MtIsValidHostIp(u32 dwHostIp, u32 dwHostMask) {
  bool sawClear = false;
  for (int bit = 31; bit >= 0; bit--) {
    const bool set = (dwHostMask >> bit) & 1u;
    if (set && sawClear) return FALSE;
    if (!set) sawClear = true;
  }
  return ((dwHostIp & dwHostMask) != dwHostIp && (dwHostIp | dwHostMask) != 0xFFFFFFFFu) ? TRUE : FALSE;
}

u32 MtGetDefaultMask(u32 dwHostIp) {
  if ((dwHostIp & 0x80000000u) == 0) return 0xFF000000u;
  if (dwHostIp >= 0xC0000000u) return 0xFFFFFF00u;
  return 0xFFFF0000u;
}

// ---- inet text forms ---------------------------------------------------------------------

BOOL32 MtInetNtop4(const u8* pbyAddr, char* pchBuf, u32 dwSize) {
  if (pbyAddr == nullptr || pchBuf == nullptr) return FALSE;
  char text[16];
  const int n = snprintf(text, sizeof(text), "%u.%u.%u.%u", pbyAddr[0], pbyAddr[1], pbyAddr[2], pbyAddr[3]);
  if (n < 0 || static_cast<u32>(n) >= dwSize) return FALSE;
  memcpy(pchBuf, text, static_cast<size_t>(n) + 1);
  return TRUE;
}

BOOL32 MtInetNtop6(const u8* pbyAddr, char* pchBuf, u32 dwSize) {
  if (pbyAddr == nullptr || pchBuf == nullptr) return FALSE;
  u32 w[8];
  for (int i = 0; i < 8; i++) w[i] = (pbyAddr[2 * i] << 8) | pbyAddr[2 * i + 1];
  // The first longest run of at least two zero groups.
  int bestBase = -1;
  int bestLen = 0;
  for (int i = 0; i < 8;) {
    if (w[i] != 0) {
      i++;
      continue;
    }
    int j = i;
    while (j < 8 && w[j] == 0) j++;
    // A strict comparison keeps the first of two equal runs: 1:0:0:2:0:0:3:4 becomes 1::2:0:0:3:4.
    if (j - i > bestLen) {
      bestBase = i;
      bestLen = j - i;
    }
    i = j;
  }
  if (bestLen < 2) bestBase = -1;
  char text[64];
  char* o = text;
  for (int i = 0; i < 8; i++) {
    if (bestBase >= 0 && i >= bestBase && i < bestBase + bestLen) {
      // Writes one colon for the whole run. The second comes from the next group's separator, or
      // from the line after the loop when the run reaches the end, as in "1::".
      if (i == bestBase) *o++ = ':';
      continue;
    }
    if (i != 0) *o++ = ':';
    // ::a.b.c.d and ::ffff:a.b.c.d.
    if (i == 6 && bestBase == 0 && (bestLen == 6 || (bestLen == 5 && w[5] == 0xFFFF))) {
      o += snprintf(o, 16, "%u.%u.%u.%u", pbyAddr[12], pbyAddr[13], pbyAddr[14], pbyAddr[15]);
      break;
    }
    o += snprintf(o, 8, "%x", w[i]);
  }
  if (bestBase >= 0 && bestBase + bestLen == 8) *o++ = ':';
  *o = '\0';
  const size_t n = static_cast<size_t>(o - text);
  if (n >= dwSize) return FALSE;
  memcpy(pchBuf, text, n + 1);
  return TRUE;
}

BOOL32 MtInetPton4(const char* pchText, u8* pbyAddr) {
  if (pchText == nullptr || pbyAddr == nullptr) return FALSE;
  u8 out[4];
  u32 n = 0;
  u32 value = 0;
  bool digit = false;
  for (const char* p = pchText;; p++) {
    const char c = *p;
    if (IsDigit(c)) {
      value = value * 10 + static_cast<u32>(c - '0');
      if (value > 255) return FALSE;
      digit = true;
    } else if (c == '.' || c == '\0') {
      if (!digit || n >= 4) return FALSE;
      out[n++] = static_cast<u8>(value);
      value = 0;
      digit = false;
      if (c == '\0') break;
    } else {
      return FALSE;
    }
  }
  if (n != 4) return FALSE;
  memcpy(pbyAddr, out, 4);
  return TRUE;
}

BOOL32 MtInetPton6(const char* pchText, u8* pbyAddr) {
  if (pchText == nullptr || pbyAddr == nullptr) return FALSE;
  u8 out[16] = {0};
  int pos = 0;        // next byte to write
  int colonp = -1;    // where "::" stood
  const char* p = pchText;
  // A text may start with two colons but not with one. Skipping the first lets the loop meet the
  // second with no digits before it and record the gap.
  if (*p == ':') {
    if (*++p != ':') return FALSE;
  }
  const char* groupStart = p;
  bool sawDigit = false;
  u32 value = 0;
  for (;; p++) {
    const char c = *p;
    const s32 h = HexValue(c);
    if (h >= 0) {
      value = (value << 4) | static_cast<u32>(h);
      if (value > 0xFFFF) return FALSE;
      sawDigit = true;
      continue;
    }
    if (c == ':') {
      // A colon without digits before it completes a "::". Two gaps would leave their lengths
      // undecided, so the second one fails.
      if (!sawDigit) {
        if (colonp >= 0) return FALSE;
        colonp = pos;
        groupStart = p + 1;
        continue;
      }
      // Refuses a single colon at the end; "1::" passes because another colon follows here.
      if (p[1] == '\0') return FALSE;
      if (pos + 2 > 16) return FALSE;
      out[pos++] = static_cast<u8>(value >> 8);
      out[pos++] = static_cast<u8>(value & 0xFF);
      sawDigit = false;
      value = 0;
      groupStart = p + 1;
      continue;
    }
    if (c == '.' && pos + 4 <= 16) {
      // The part before the dot was already consumed as hex, so the IPv4 reader starts again at
      // groupStart. It reads up to the NUL, so nothing may follow the dotted tail.
      if (!MtInetPton4(groupStart, out + pos)) return FALSE;
      pos += 4;
      sawDigit = false;
      break;
    }
    if (c == '\0') break;
    return FALSE;
  }
  if (sawDigit) {
    if (pos + 2 > 16) return FALSE;
    out[pos++] = static_cast<u8>(value >> 8);
    out[pos++] = static_cast<u8>(value & 0xFF);
  }
  if (colonp >= 0) {
    // Eight full groups leave nothing for "::" to stand for.
    if (pos == 16) return FALSE;
    const int tail = pos - colonp;
    // Moves the groups after the gap to the end. For "1::2", pos is 4, colonp 2 and tail 2: bytes
    // 2 and 3 go to 14 and 15, then bytes 2 to 13 are zeroed. The ranges can overlap, hence
    // memmove.
    memmove(out + 16 - tail, out + colonp, static_cast<size_t>(tail));
    memset(out + colonp, 0, static_cast<size_t>(16 - tail - colonp));
    pos = 16;
  }
  if (pos != 16) return FALSE;
  memcpy(pbyAddr, out, 16);
  return TRUE;
}

BOOL32 MtIsValidIpv6Str(const char* pchText) {
  u8 scratch[16];
  return MtInetPton6(pchText, scratch);
}

// ---- Dial strings ----------------------------------------------------------------------------

BOOL32 MtIsE164Str(const char* pchText) {
  if (pchText == nullptr || pchText[0] == '\0') return FALSE;
  for (const char* p = pchText; *p != '\0'; p++) {
    if (!IsDigit(*p) && *p != '*' && *p != '#') return FALSE;
  }
  return TRUE;
}

u32 MtParseAddrType(const char* pchText, u32 dwLen) {
  if (pchText == nullptr || dwLen == 0) return 2;
  const size_t len = strnlen(pchText, dwLen);
  if (len == 0) return 2;
  u32 specials = 0;
  u32 dots = 0;
  for (size_t i = 0; i < len; i++) {
    const char c = pchText[i];
    if (c == '*' || c == '#') {
      specials++;
    } else if (c == '.') {
      dots++;
    } else if (!IsDigit(c)) {
      return 2;
    }
  }
  if (specials == len) return 2;
  if (dots == 0) return 1;
  if (dots != 3 || pchText[0] == '.' || pchText[0] == '0' || pchText[len - 1] == '.') return 2;
  for (size_t i = 0; i + 1 < len; i++) {
    if (pchText[i] == '.' && pchText[i + 1] == '.') return 2;
  }
  return 0;
}

BOOL32 MtSplitCalledInfo(const char* pchText, char* pchAddr, u32 dwAddrSize, char* pchNum, u32 dwNumSize) {
  if (pchAddr != nullptr) memset(pchAddr, 0, dwAddrSize);
  if (pchNum != nullptr) memset(pchNum, 0, dwNumSize);
  if (pchText == nullptr || pchText[0] == '\0' || pchAddr == nullptr || pchNum == nullptr) return FALSE;
  const char* sep = strpbrk(pchText, "@#");
  if (sep == nullptr) return FALSE;
  const char* after = sep + 1;
  if (*sep == '@') {
    NexStrCopyN(pchNum, pchText, static_cast<size_t>(sep - pchText), dwNumSize);
    NexStrCopyN(pchAddr, after, strlen(after), dwAddrSize);
  } else {
    NexStrCopyN(pchAddr, pchText, static_cast<size_t>(sep - pchText), dwAddrSize);
    NexStrCopyN(pchNum, after, strlen(after), dwNumSize);
  }
  if (dwAddrSize == 0 || !MtIsValidIpStr(pchAddr)) return FALSE;
  // A zero-sized pchNum must not be read, so the digit check is skipped. An empty number passes
  // that check too.
  if (dwNumSize == 0) return TRUE;
  for (const char* p = pchNum; *p != '\0'; p++) {
    if (!IsDigit(*p)) return FALSE;
  }
  return TRUE;
}

}  // extern "C"
