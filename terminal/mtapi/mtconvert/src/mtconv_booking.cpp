// Conference booking, template query and recording records.
#include "enum.pb.h"
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structrest.pb.h"

namespace {

// Creation types 1 to 4 go unchanged; any other is emCreateNormalConf (0).
bool MtMapVConfCreateType(s64 llIn, s64* pllOut) {
  *pllOut = (llIn >= 1 && llIn <= 4) ? llIn : 0;
  return true;
}

}  // namespace

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/booking.def"
#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/booking.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

BOOL32 CConvertTool::Struct2Proto(const char* pchMtId, mt::TMTRecordMembers* ptMsg) {
  if (ptMsg == nullptr || pchMtId == nullptr) {
    return 0;
  }
  ptMsg->set_mtid(MtTextOfArray(pchMtId, sizeof(TMTRecordMembers_Api::achMtId)));
  return 1;
}
