// Instant-messaging records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structim.pb.h"

#define MTCONV_FAMILY "mtconvert/rec/imbase.def"
#define MTCONV_FAMILY_2 "mtconvert/rec/im.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"

BOOL32 CConvertTool::Struct2Proto(const char* pchSn, mt::TImSn* ptMsg) {
  return MtConvTextS2P(pchSn, sizeof(TImSn_Api::achSn), ptMsg, "sn");
}

BOOL32 CConvertTool::Struct2Proto(const char* pchNo, mt::TImNO* ptMsg) {
  return MtConvTextS2P(pchNo, sizeof(TImNO_Api::achNo), ptMsg, "no");
}

BOOL32 CConvertTool::Struct2Proto(const char* pchRoomId, mt::TRoomId* ptMsg) {
  return MtConvTextS2P(pchRoomId, sizeof(TRoomId_Api::achRoomId), ptMsg, "roomid");
}
