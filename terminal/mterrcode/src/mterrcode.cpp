// Error codes and the description lookup.
#include "mterrcode/mterrcode.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>

#include "mtlog/mtlog.h"

namespace {

// Each weight is the place value of one field in the decimal code, with the id below the smallest:
// 123,426,789 splits into module 12, submodule 34, level 2 and id 6789. Building and splitting
// share these weights.
constexpr u32 kModuleWeight = 10000000u;
constexpr u32 kSubModuleWeight = 100000u;
constexpr u32 kLevelWeight = 10000u;

const char kLogTag[] = "MDL_ERRCODE";
const char kRootName[] = "mterrcodedesc";

void RegLogModule() {
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] { MtLogRegModule(kLogTag, "mterrcode", 0); });
}

// A decimal attribute value of 0..65535, digits only.
bool ParseU16(const char* pchText, u16* pwOut) {
  if (pchText == nullptr || *pchText == '\0') return false;
  u32 v = 0;
  for (const char* p = pchText; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<u32>(*p - '0');
    // Testing after each digit keeps v at 655,359 or less, so the u32 cannot wrap however long the
    // text is. 65536 fails at its last digit; 007 gives 7.
    if (v > 0xFFFFu) return false;
  }
  *pwOut = static_cast<u16>(v);
  return true;
}

std::mutex& DescLock() {
  // Never deleted, so a task still running during static destruction finds a live mutex.
  static std::mutex* s_pcLock = new std::mutex;
  return *s_pcLock;
}

// Lives until the process ends: a task may still look a code up at exit.
CErrCodeXmlHandler& DescHandler() {
  static CErrCodeXmlHandler* s_pcHandler = new CErrCodeXmlHandler;
  return *s_pcHandler;
}

u32 g_dwDescInited = 0;  // under DescLock

}  // namespace

u32 MtMakeErrCode(u8 byModule, u8 bySubModule, u16 wId, u8 byLevel) {
  // A field out of range would spill into its neighbour: id 10000 would read back as level 1, id
  // 0. All-zero input also gives 0, so the result alone does not tell a refusal.
  if (byModule > 99 || bySubModule > 99 || wId > 9999 || byLevel > 4) return 0;
  return byModule * kModuleWeight + bySubModule * kSubModuleWeight + byLevel * kLevelWeight + wId;
}

u32 MtGetErrModule(u32 dwCode, u8* pbyModule) {
  if (pbyModule != nullptr) *pbyModule = static_cast<u8>(dwCode / kModuleWeight);
  return 0;
}

u32 MtGetErrSubModule(u32 dwCode, u8* pbySubModule) {
  if (pbySubModule != nullptr) *pbySubModule = static_cast<u8>((dwCode % kModuleWeight) / kSubModuleWeight);
  return 0;
}

u32 MtGetErrLevel(u32 dwCode, u8* pbyLevel) {
  if (pbyLevel != nullptr) *pbyLevel = static_cast<u8>((dwCode % kSubModuleWeight) / kLevelWeight);
  return 0;
}

u32 MtGetErrId(u32 dwCode, u16* pwId) {
  if (pwId != nullptr) *pwId = static_cast<u16>(dwCode % kLevelWeight);
  return 0;
}

u32 MtSplitErrCode(u32 dwCode, u8* pbyModule, u8* pbySubModule, u16* pwId, u8* pbyLevel) {
  MtGetErrModule(dwCode, pbyModule);
  MtGetErrSubModule(dwCode, pbySubModule);
  MtGetErrLevel(dwCode, pbyLevel);
  MtGetErrId(dwCode, pwId);
  return 0;
}

CErrCodeXmlHandler::CErrCodeXmlHandler() : m_dwLoaded(0) { memset(m_achFilePath, 0, sizeof(m_achFilePath)); }

CErrCodeXmlHandler::~CErrCodeXmlHandler() = default;

u32 CErrCodeXmlHandler::MakeErrCode(u16 wId) { return MtMakeErrCode(1, 9, wId, 0); }

u32 CErrCodeXmlHandler::LoadFile(const char* pchPath) {
  // Cleared first, so after a failure lookups answer "not loaded" even if an earlier file had
  // loaded.
  m_dwLoaded = 0;
  if (pchPath == nullptr || pchPath[0] == '\0') return MakeErrCode(1);
  memset(m_achFilePath, 0, sizeof(m_achFilePath));
  // The stored copy is cut at 255 characters, the zeroed last byte being its terminator; the load
  // below uses the full path.
  strncpy(m_achFilePath, pchPath, sizeof(m_achFilePath) - 1);
  if (!m_cDoc.LoadFile(pchPath, TIXML_ENCODING_LEGACY)) {
    RegLogModule();
    MtLogWarn(kLogTag, "[CErrCodeXmlHandler::LoadFile]cannot load %.200s: %s", pchPath,
              m_cDoc.Error() ? m_cDoc.ErrorDesc() : "missing, unreadable, too large or nested too deep");
    return MakeErrCode(5);
  }
  m_dwLoaded = 1;
  return 0;
}

// The search restarts at the first sibling, so element order in the file does not matter. Without
// a match the cursor is left on the last sibling; GetErrDesc copes because it begins at the root
// each time. The first match is final: a second module with the same id is not tried.
BOOL32 CErrCodeXmlHandler::FindElement(const char* pchName, const char* pchAttr, u16 wValue, BOOL32 bStepIn) {
  if (m_cDoc.CurrentElement() == nullptr) return FALSE;
  m_cDoc.GoFirstSibling();
  do {
    const char* pchAt = m_cDoc.GetName();
    u16 wGot = 0;
    if (pchAt != nullptr && strcasecmp(pchAt, pchName) == 0 && ParseU16(m_cDoc.GetAttribute(pchAttr), &wGot) &&
        wGot == wValue) {
      // Stepping into a childless element leaves no cursor, and the next FindElement then returns
      // FALSE.
      if (bStepIn) m_cDoc.GoInto();
      return TRUE;
    }
  } while (m_cDoc.GoNextSibling());
  return FALSE;
}

u32 CErrCodeXmlHandler::GetErrDesc(u32 dwCode, char* pchBuf, u16* pwSize) {
  if (m_dwLoaded == 0) return MakeErrCode(7);
  if (pchBuf == nullptr || pwSize == nullptr) return MakeErrCode(6);
  u8 byModule = 0, bySubModule = 0, byLevel = 0;
  u16 wId = 0;
  MtSplitErrCode(dwCode, &byModule, &bySubModule, &wId, &byLevel);

  if (!m_cDoc.GoRoot()) return MakeErrCode(10);
  const char* pchRoot = m_cDoc.GetName();
  if (pchRoot == nullptr || strcasecmp(pchRoot, kRootName) != 0) return MakeErrCode(10);
  m_cDoc.GoInto();
  // Code 10,900,010 walks module 1, submodule 9, level 0, then error 10. The last step does not
  // step in, so the cursor stays on the element whose text is read.
  if (!FindElement("module", "id", byModule, TRUE) || !FindElement("submodule", "id", bySubModule, TRUE) ||
      !FindElement("levelgrp", "level", byLevel, TRUE) || !FindElement("error", "id", wId, FALSE))
    return MakeErrCode(10);

  const char* pchText = m_cDoc.GetText();
  if (pchText == nullptr) pchText = "";
  const size_t n = strlen(pchText);
  // The terminator needs room too: 4 characters need a size of 5. As n is below a u16 value, n + 1
  // fits the cast.
  if (n >= *pwSize) return MakeErrCode(6);
  memcpy(pchBuf, pchText, n + 1);
  *pwSize = static_cast<u16>(n + 1);
  return 0;
}

u32 MtErrDescInit(const char* pchPath) {
  std::lock_guard<std::mutex> g(DescLock());
  if (g_dwDescInited != 0) return 0;
  g_dwDescInited = 1;
  if (pchPath == nullptr || pchPath[0] == '\0') return 0;
  return DescHandler().LoadFile(pchPath);
}

u32 MtErrDescIsInited() {
  std::lock_guard<std::mutex> g(DescLock());
  return g_dwDescInited;
}

u32 MtErrDescReset() {
  std::lock_guard<std::mutex> g(DescLock());
  g_dwDescInited = 0;
  return 0;
}

u32 MtGetErrDesc(u32 dwCode, char* pchBuf, u16* pwSize) {
  std::lock_guard<std::mutex> g(DescLock());
  // A lookup moves the shared handler's cursor, so even reading needs the lock.
  return DescHandler().GetErrDesc(dwCode, pchBuf, pwSize);
}
