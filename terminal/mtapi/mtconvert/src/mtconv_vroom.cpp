// Virtual meeting room, enterprise directory and push-service records.
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structrest.pb.h"

namespace {

bool MtMapVConfAccountTypeIn(s64 llIn, s64* pllOut) {
  *pllOut = (llIn >= 1 && llIn <= 6) ? llIn : 0;
  return true;
}

bool MtMapVConfAccountTypeOut(s64 llIn, s64* pllOut) {
  *pllOut = (llIn >= 0 && llIn <= 6) ? llIn : 1;  // emAddrE164
  return true;
}

bool MtMapVConfProtocol(s64 llIn, s64* pllOut) {
  *pllOut = (llIn >= 1 && llIn <= 4) ? llIn : 0;
  return true;
}

bool MtMapVConfBusy(s64 llIn, s64* pllOut) {
  *pllOut = llIn == 1 ? 1 : 0;  // emVConf_Busy
  return true;
}

bool MtMapVConfMaxJoinMt(s64 llIn, s64* pllOut) {
  *pllOut = (llIn >= 1 && llIn <= 3) ? llIn : 0;
  return true;
}

}  // namespace

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/vroom.def"
#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/vroom.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"
