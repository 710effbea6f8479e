// Platform meeting, room and notification records.
#include <cstdint>

#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structim.pb.h"
#include "structrest.pb.h"

#define MTCONV_FAMILY "mtconvert/rec/meeting.def"
#include "mtconvtables.inc"

// All identifiers of the message, its count field unread.
MT_VIEW(TMTRoomids, TMTRoomIDs_Api, TMTRoomids, P2S)
  MT_CNTS32(nCount)
  MT_S32S(anItems, 1000, "items", nCount)
MT_VIEW_END(TMTRoomids, TMTRoomIDs_Api)

#include "mtconvoverloads.inc"

BOOL32 CConvertTool::Proto2Struct(const mt::TMTRoomids* ptMsg, TMTRoomIDs_Api* ptRec) {
  return MtConvP2S(g_tMtDesc_TMTRoomids, ptMsg, ptRec);
}

BOOL32 CConvertTool::Struct2Proto(const char* pchFormKey, mt::TIfExistLockByFormkey* ptMsg) {
  return MtConvTextS2P(pchFormKey, SIZE_MAX, ptMsg, "formkey");
}

BOOL32 CConvertTool::Struct2Proto(const char* pchMeetingFormKey, mt::TMeetingUnlock* ptMsg) {
  return MtConvTextS2P(pchMeetingFormKey, SIZE_MAX, ptMsg, "meetingformkey");
}

BOOL32 CConvertTool::Struct2Proto(const char* pchNotifyType, mt::TAppClearNotify* ptMsg) {
  return MtConvTextS2P(pchNotifyType, SIZE_MAX, ptMsg, "notifytype");
}
