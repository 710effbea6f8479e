// The join record lives in the module's header, whose other records the
// bridge's headers define too: the test's join goes through this unit.
#include <cstdio>

#include "mtvideoconfapi/mtvideoconfapi.h"

u32 ConfE2eJoin(const char* pchConfE164, u16 wRate, u32 dwSessionId) {
  TMtJoinConfParam_Api tJoin{};
  tJoin.wCallRate = wRate;
  std::snprintf(tJoin.achConfE164, sizeof tJoin.achConfE164, "%s", pchConfE164);
  return VtxMt_JoinConfCmd(&tJoin, dwSessionId);
}
