#include "mtsysctrl/mtsysctrlloadlib.h"

#include <cstring>

#include "mtsysctrl/mtsysctrl.h"
#include "nex/nexlog.h"

CSysCtrlLoadLib* CSysCtrlLoadLib::GetInstance() {
  static CSysCtrlLoadLib* s_pcTable = new CSysCtrlLoadLib();
  return s_pcTable;
}

u32 CSysCtrlLoadLib::OnAdd(const char* pchAlias, TMtSrvStartFunc pfStart, TMtSrvEndFunc pfEnd) {
  if (pchAlias == nullptr) {
    NexPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: SysAlias = NULL. So Exit. \n");
    return 0;
  }
  const size_t nLen = strnlen(pchAlias, MTSYSCTRL_ALIAS_MAX + 1);
  if (nLen == 0 || nLen > MTSYSCTRL_ALIAS_MAX) {
    NexPrintf(1, 0,
              "[CSysCtrlLoadLib::OnAdd]: strlen(SysAlias) is unavaliable（ =0 or >%d ）. So Exit. \n",
              MTSYSCTRL_ALIAS_MAX);
    return 0;
  }
  if (pfStart == nullptr) {
    NexPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: StartFunc's Pointer = NULL. So Exit. \n");
    return 0;
  }
  if (pfEnd == nullptr) {
    NexPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: EndFunc's Pointer = NULL. So Exit. \n");
    return 0;
  }
  std::lock_guard<std::mutex> g(m_cLock);
  // An alias already there is "in the table afterwards", also when it is full.
  for (u32 i = 0; i < m_dwCount; i++) {
    if (strcmp(m_atEntry[i].achAlias, pchAlias) == 0) return 1;
  }
  if (m_dwCount >= MTSYSCTRL_MAX_SRV) {
    NexPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: The Number of binded Service > %d. So Exit. \n",
              MTSYSCTRL_MAX_SRV);
    return 0;
  }
  TEntry& tEntry = m_atEntry[m_dwCount];
  memset(tEntry.achAlias, 0, sizeof(tEntry.achAlias));
  memcpy(tEntry.achAlias, pchAlias, nLen);
  tEntry.pfStart = pfStart;
  tEntry.pfEnd = pfEnd;
  m_dwCount++;
  NexPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: achAlias = %s. \n", tEntry.achAlias);
  return 1;
}

BOOL32 CSysCtrlLoadLib::Find(const char* pchAlias, TEntry* ptOut) {
  if (pchAlias == nullptr || pchAlias[0] == '\0') return FALSE;
  std::lock_guard<std::mutex> g(m_cLock);
  for (u32 i = 0; i < m_dwCount; i++) {
    if (strcmp(m_atEntry[i].achAlias, pchAlias) == 0) {
      if (ptOut != nullptr) *ptOut = m_atEntry[i];
      return TRUE;
    }
  }
  return FALSE;
}

u32 CSysCtrlLoadLib::GetCount() {
  std::lock_guard<std::mutex> g(m_cLock);
  return m_dwCount;
}

BOOL32 CSysCtrlLoadLib::GetAt(u32 dwIndex, TEntry* ptOut) {
  std::lock_guard<std::mutex> g(m_cLock);
  if (dwIndex >= m_dwCount || ptOut == nullptr) return FALSE;
  *ptOut = m_atEntry[dwIndex];
  return TRUE;
}

void CSysCtrlLoadLib::Clear() {
  std::lock_guard<std::mutex> g(m_cLock);
  memset(m_atEntry, 0, sizeof(m_atEntry));
  m_dwCount = 0;
}
