#include "mtbrsysstart.h"

#include <cstring>

#include "mtsysctrl/mtsysctrl.h"

static_assert(sizeof(TTerminalInfo_Api) == MT_BRIDGE_TERMINAL_INFO_LEN, "the start record's layout");

u32 MtBrSysStart(const void* pRecord) {
  TTerminalInfo_Api tInfo;
  std::memcpy(&tInfo, pRecord, sizeof tInfo);
  return static_cast<u32>(MtSysStart(tInfo));
}

u32 MtBrSysStop() { return static_cast<u32>(MtSysStop()); }
