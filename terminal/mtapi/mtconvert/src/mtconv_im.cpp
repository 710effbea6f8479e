// Instant-messaging records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structim.pb.h"

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/imbase.def"
#include "mtconvert/rec/im.def"
#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/imbase.def"
#include "mtconvert/rec/im.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

BOOL32 CConvertTool::Struct2Proto(const char* pchSn, mt::TImSn* ptMsg) {
  if (ptMsg == nullptr || pchSn == nullptr) {
    return 0;
  }
  ptMsg->set_sn(MtTextOfArray(pchSn, sizeof(TImSn_Api::achSn)));
  return 1;
}

BOOL32 CConvertTool::Struct2Proto(const char* pchNo, mt::TImNO* ptMsg) {
  if (ptMsg == nullptr || pchNo == nullptr) {
    return 0;
  }
  ptMsg->set_no(MtTextOfArray(pchNo, sizeof(TImNO_Api::achNo)));
  return 1;
}

BOOL32 CConvertTool::Struct2Proto(const char* pchRoomId, mt::TRoomId* ptMsg) {
  if (ptMsg == nullptr || pchRoomId == nullptr) {
    return 0;
  }
  ptMsg->set_roomid(MtTextOfArray(pchRoomId, sizeof(TRoomId_Api::achRoomId)));
  return 1;
}
