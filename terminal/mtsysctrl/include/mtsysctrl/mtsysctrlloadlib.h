// The table of services whose start and end functions are linked into the
// program (start mode 0 of system control).
//
// Entries are added by the stack's start before system control exists;
// system control binds them into its service table when its instance starts
// and empties this table when its instance stops. Adding takes a lock, so a
// test or a later start may add from any thread; the entries are read on the
// system-control task.
#ifndef MTSYSCTRL_MTSYSCTRLLOADLIB_H
#define MTSYSCTRL_MTSYSCTRLLOADLIB_H

#include <mutex>

#include "nex/nextypes.h"

// A linked start function gets the address of the 8-byte start parameter
// (TMtSysStartParam); the results are not used.
typedef s32 (*TMtSrvStartFunc)(void* pParam);
typedef s32 (*TMtSrvEndFunc)();

#define MTSYSCTRL_LINKED_ALIAS_LEN 40u

class CSysCtrlLoadLib {
 public:
  struct TEntry {
    char achAlias[MTSYSCTRL_LINKED_ALIAS_LEN];
    TMtSrvStartFunc pfStart;
    TMtSrvEndFunc pfEnd;
  };

  // The process-wide table, created empty on first use, never freed.
  static CSysCtrlLoadLib* GetInstance();

  // 1 when the alias is in the table afterwards (added now or before); 0
  // refused (null or empty alias, alias over 32 characters, a null function,
  // 40 entries already), with a line on the platform console.
  u32 OnAdd(const char* pchAlias, TMtSrvStartFunc pfStart, TMtSrvEndFunc pfEnd);
  // The entry of this alias copied into *ptOut; FALSE when absent.
  BOOL32 Find(const char* pchAlias, TEntry* ptOut);
  u32 GetCount();
  // Entry dwIndex (0 .. count-1) copied into *ptOut; FALSE beyond the end.
  BOOL32 GetAt(u32 dwIndex, TEntry* ptOut);
  // Removes every entry.
  void Clear();

 private:
  CSysCtrlLoadLib() = default;

  std::mutex m_cLock;
  u32 m_dwCount = 0;
  TEntry m_atEntry[40] = {};
};

#endif  // MTSYSCTRL_MTSYSCTRLLOADLIB_H
