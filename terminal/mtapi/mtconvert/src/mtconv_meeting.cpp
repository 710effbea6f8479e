// Platform meeting, room and notification records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structim.pb.h"
#include "structrest.pb.h"

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/meeting.def"

// All identifiers of the message, its count field unread.
MT_VIEW(TMTRoomids, TMTRoomIDs_Api, TMTRoomids, P2S)
  MT_CNTS32(nCount)
  MT_S32S(anItems, 1000, "items", nCount)
MT_VIEW_END(TMTRoomids, TMTRoomIDs_Api)

#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/meeting.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

BOOL32 CConvertTool::Proto2Struct(const mt::TMTRoomids* ptMsg, TMTRoomIDs_Api* ptRec) {
  return MtConvP2S(g_tMtDesc_TMTRoomids, ptMsg, ptRec);
}

BOOL32 CConvertTool::Struct2Proto(const char* pchFormKey, mt::TIfExistLockByFormkey* ptMsg) {
  if (ptMsg == nullptr || pchFormKey == nullptr) {
    return 0;
  }
  ptMsg->set_formkey(pchFormKey);
  return 1;
}

BOOL32 CConvertTool::Struct2Proto(const char* pchMeetingFormKey, mt::TMeetingUnlock* ptMsg) {
  if (ptMsg == nullptr || pchMeetingFormKey == nullptr) {
    return 0;
  }
  ptMsg->set_meetingformkey(pchMeetingFormKey);
  return 1;
}

BOOL32 CConvertTool::Struct2Proto(const char* pchNotifyType, mt::TAppClearNotify* ptMsg) {
  if (ptMsg == nullptr || pchNotifyType == nullptr) {
    return 0;
  }
  ptMsg->set_notifytype(pchNotifyType);
  return 1;
}
