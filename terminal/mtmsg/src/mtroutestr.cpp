/*
 * Writes and reads the two star-separated strings that carry routing data in a message header. The
 * parsers check the shape of the text, read both numbers into locals and assign the outputs only
 * when both are good. ReadNumber serves both formats; each adds its own rule, an exact "0" for
 * sessions and the INVALID_U32 word for modules.
 */
#include "mtmsg/mtroutestr.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Reads a number the way atoi does (leading blanks, a sign, digits up to the
// first other character) but without its overflow: the value wraps modulo
// 2^32, as the platform's 32-bit ids do.
u32 ReadNumber(const std::string& strText) {
  size_t i = 0;
  while (i < strText.size() && isspace(static_cast<unsigned char>(strText[i]))) i++;
  bool bNeg = false;
  if (i < strText.size() && (strText[i] == '+' || strText[i] == '-')) {
    bNeg = strText[i] == '-';
    i++;
  }
  u32 dwValue = 0;
  // Unsigned arithmetic makes the overflow defined: "4294967297" reads as 1.
  for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; i++)
    dwValue = dwValue * 10u + static_cast<u32>(strText[i] - '0');
  // "-1" becomes 0xFFFFFFFF, which is how ids written with %d come back.
  return bNeg ? 0u - dwValue : dwValue;
}

// A session part: reads as a number; one that reads 0 must be exactly "0".
bool ReadSessionPart(const std::string& strPart, u32* pdwOut) {
  u32 dwValue = ReadNumber(strPart);
  // ReadNumber also gives 0 for text without digits, so this check tells a real zero from "abc";
  // "00" is refused as well.
  if (dwValue == 0 && strPart != "0") return false;
  *pdwOut = dwValue;
  return true;
}

void FormatModuleNumber(u32 dwValue, char* pchBuf, size_t dwSize) {
  if (dwValue == 0xFFFFFFFFu)
    snprintf(pchBuf, dwSize, "%s", MT_INVALID_U32_TEXT);
  else
    snprintf(pchBuf, dwSize, "%u", dwValue);
}

// Limits the length of a number text when parsing and sizes the buffers when writing.
constexpr size_t kModuleNumberMax = 32;
constexpr size_t kModuleLookMax = 64;

// The special word is compared first, as ReadNumber would turn it into 0. Other text without
// digits does read as 0 here, unlike in a session part.
bool ReadModuleNumber(const std::string& strPart, u32* pdwOut) {
  if (strPart.size() > kModuleNumberMax) return false;
  if (strPart == MT_INVALID_U32_TEXT) {
    *pdwOut = 0xFFFFFFFFu;
    return true;
  }
  *pdwOut = ReadNumber(strPart);
  return true;
}

}  // namespace

BOOL32 MtMakeSessionStr(u32 dwNode, u32 dwInsAddr, std::string& strOut) {
  char achBuf[MT_SESSION_STR_MAX + 2];
  // Printed as signed numbers, so node 0xFFFFFFFF is written as -1.
  snprintf(achBuf, sizeof(achBuf), "%d*%d", static_cast<s32>(dwInsAddr), static_cast<s32>(dwNode));
  strOut = achBuf;
  return TRUE;
}

BOOL32 MtParseSessionStr(const std::string& strText, u32& dwNode, u32& dwInsAddr) {
  if (strText.size() < 3 || strText.size() > MT_SESSION_STR_MAX) return FALSE;
  // An embedded zero byte would otherwise hide inside a part, since std::string searches past it.
  if (strText.find('\0') != std::string::npos) return FALSE;
  size_t dwStar = strText.find('*');
  if (dwStar == std::string::npos || dwStar < 1 || dwStar > 10) return FALSE;
  // For "6946817*0" the star is at index 7, giving address 6946817 and node 0.
  std::string strAddr = strText.substr(0, dwStar);
  std::string strNode = strText.substr(dwStar + 1);
  if (strNode.empty() || strNode.size() > 10) return FALSE;
  u32 dwAddr = 0;
  u32 dwNodeValue = 0;
  if (!ReadSessionPart(strAddr, &dwAddr) || !ReadSessionPart(strNode, &dwNodeValue)) return FALSE;
  dwInsAddr = dwAddr;
  dwNode = dwNodeValue;
  return TRUE;
}

BOOL32 MtMakeDstModuleStr(const char* pchModule, u32 dwFirst, u32 dwSecond, std::string& strOut) {
  if (pchModule == nullptr) return FALSE;
  char achFirst[kModuleNumberMax + 1];
  char achSecond[kModuleNumberMax + 1];
  FormatModuleNumber(dwFirst, achFirst, sizeof(achFirst));
  FormatModuleNumber(dwSecond, achSecond, sizeof(achSecond));
  char achBuf[MT_DST_MODULE_STR_MAX + 1];
  snprintf(achBuf, sizeof(achBuf), "%s*%s*%s", pchModule, achFirst, achSecond);
  strOut = achBuf;
  return TRUE;
}

BOOL32 MtParseDstModuleStr(const std::string& strText, const char* pchModule, u32& dwFirst,
                           u32& dwSecond) {
  if (strText.empty() || pchModule == nullptr) return FALSE;
  if (strText.find('\0') != std::string::npos) return FALSE;
  size_t dwModLen = strlen(pchModule);
  // Only the beginning is compared; whether a longer module name follows is not noticed here.
  if (strText.compare(0, dwModLen, pchModule) != 0) return FALSE;
  std::string strLook = strText.substr(0, kModuleLookMax);
  // The character after the module name is skipped unseen.
  if (strLook.size() <= dwModLen + 1) return FALSE;
  // For "mtmc*1*0" and module "mtmc" this starts at index 5 and leaves "1*0", which gives 1 and 0.
  std::string strRest = strLook.substr(dwModLen + 1);
  size_t dwStar = strRest.find('*');
  // Both numbers need at least one character, so "*0" and "1*" are refused.
  if (dwStar == std::string::npos || dwStar < 1 || dwStar + 1 >= strRest.size()) return FALSE;
  u32 dwA = 0;
  u32 dwB = 0;
  if (!ReadModuleNumber(strRest.substr(0, dwStar), &dwA) ||
      !ReadModuleNumber(strRest.substr(dwStar + 1), &dwB))
    return FALSE;
  dwFirst = dwA;
  dwSecond = dwB;
  return TRUE;
}
