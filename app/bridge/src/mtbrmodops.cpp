// The meeting- and contact-management modules in the table of operations.
// Where the bridge's form of an entry differs from the module's, a small
// adapter passes the same argument on.
#include "mtbrmodops.h"

#include <cstring>

#include "bridge/mtbridgeops.h"
#include "mtcontactmgrapi/mtcontactmgrapi.h"
#include "mtmeetingmgrapi/mtmeetingmgrapi.h"

namespace {

template <class P, class F>
void Fill(P& pfSlot, F pfOp) {
  if (pfSlot == nullptr) pfSlot = pfOp;
}

// The push device to log out is the request record's device id.
u32 PushSrvLogout(const TMTPushSrvReq_Api* ptReq, u32 dwSessionId) {
  if (ptReq == nullptr || memchr(ptReq->achQenDeviceId, 0, sizeof ptReq->achQenDeviceId) == nullptr) return 1;
  return VtxMt_PushSrvLogoutReq(ptReq->achQenDeviceId, dwSessionId);
}
// The one-key records are their key text.
u32 IfExistLockByFormkey(const TIfExistLockByFormkey_Api* ptReq, u32 dwSessionId) {
  return VtxMt_IfExistLockByFormkeyReq(reinterpret_cast<const char*>(ptReq), dwSessionId);
}
u32 MeetingUnlock(const TMeetingUnlock_Api* ptReq, u32 dwSessionId) {
  return VtxMt_RestMeetingUnlockReq(reinterpret_cast<const char*>(ptReq), dwSessionId);
}
u32 AppClearNotify(const TAppClearNotify_Api* ptReq, u32 dwSessionId) {
  return ptReq != nullptr ? VtxMt_RestAppClearNotifyReq(*ptReq, dwSessionId) : 1;
}
// The bridge pages the personal templates with the room list's record.
u32 PersonalTemplateList(TMTNormalRooms_Api tPage, u32 dwSessionId) {
  TMTGetPerTemplateList_Api tReq{};
  tReq.dwStart = tPage.dwStart;
  tReq.dwCount = tPage.dwCount;
  tReq.dwOrder = tPage.dwOrder;
  return VtxMt_RestGetPersonalTemplateListReq(tReq, dwSessionId);
}

}  // namespace

void MtBrInstallModuleOps() {
  TMtBridgeOps t = MtBrGetOps();
#define MTBR_FILL(name) Fill(t.pf_##name, &name)
  MTBR_FILL(VtxMt_MGIsCreated);
  MTBR_FILL(VtxMt_MGCreateInstance);
  MTBR_FILL(VtxMt_MGDestoryInstance);
  MTBR_FILL(VtxMt_CMIsCreated);
  MTBR_FILL(VtxMt_CMCreateInstance);
  MTBR_FILL(VtxMt_CMDestoryInstance);
  // Meeting management.
  MTBR_FILL(VtxMt_PushSrvLoginReq);
  Fill(t.pf_VtxMt_PushSrvLogoutReq, &PushSrvLogout);
  MTBR_FILL(VtxMt_RestGetMeetingListReq);
  MTBR_FILL(VtxMt_RestGetMeetingInfoReq);
  MTBR_FILL(VtxMt_RestGetBookingInfoReq);
  MTBR_FILL(VtxMt_RestGetMeetingListOfPersonReq);
  MTBR_FILL(VtxMt_RestAddMeetingReq);
  MTBR_FILL(VtxMt_RestModifyMeetingReq);
  MTBR_FILL(VtxMt_DeleteMeetingReq);
  MTBR_FILL(VtxMt_RestStartMeetingReq);
  MTBR_FILL(VtxMt_RestEndMeetingReq);
  MTBR_FILL(VtxMt_RestMeetingFeedReq);
  MTBR_FILL(VtxMt_RestQueryFreeRoomsReq);
  MTBR_FILL(VtxMt_RestGetRecommendedVirtualRoomReq);
  MTBR_FILL(VtxMt_RestGetNormalRoomsReq);
  MTBR_FILL(VtxMt_RestGetRoomInfoReq);
  MTBR_FILL(VtxMt_RestGetRoomListByNameReq);
  MTBR_FILL(VtxMt_RestQueryRoomsReq);
  MTBR_FILL(VtxMt_RestGetTemplateListReq);
  MTBR_FILL(VtxMt_RestGetTemplateInfoReq);
  MTBR_FILL(VtxMt_RestCreateMeetingNotifyReq);
  MTBR_FILL(VtxMt_RestGetMeetingDeadLineReq);
  MTBR_FILL(VtxMt_RestLockRoomReq);
  MTBR_FILL(VtxMt_RestListNotifysByMaxReq);
  MTBR_FILL(VtxMt_RestGetNotifyByIdReq);
  Fill(t.pf_VtxMt_IfExistLockByFormkeyReq, &IfExistLockByFormkey);
  MTBR_FILL(VtxMt_DeleteBookedRoomReq);
  MTBR_FILL(VtxMt_RestGetRegularReq);
  Fill(t.pf_VtxMt_RestMeetingUnlockReq, &MeetingUnlock);
  MTBR_FILL(VtxMt_RestMeetingRegularFeedReq);
  MTBR_FILL(VtxMt_RestQueryMeetingRegionsReq);
  MTBR_FILL(VtxMt_RestLockMeetingRoomsReq);
  MTBR_FILL(VtxMt_RestStartMeetingNowReq);
  Fill(t.pf_VtxMt_RestAppClearNotifyReq, &AppClearNotify);
  MTBR_FILL(VtxMt_RestAppClearAllMeetingNotifyReq);
  MTBR_FILL(VtxMt_RestAppGetAllNotifyReq);
  MTBR_FILL(VtxMt_RestGetPlatformAccountTokenReq);
  Fill(t.pf_VtxMt_RestGetPersonalTemplateListReq, &PersonalTemplateList);
  MTBR_FILL(VtxMt_RestGetPersonalTemplateByIDReq);
  MTBR_FILL(VtxMt_RestGetVConfDetailInfoReq);
  MTBR_FILL(VtxMt_RestGetVConfResourceReq);
  MTBR_FILL(VtxMt_RestGetVConfListReq);
  // Contact management: the account.
  MTBR_FILL(VtxMt_RestGetAccountInfoReq);
  MTBR_FILL(VtxMt_RestUpdateAccountInfoReq);
  MTBR_FILL(VtxMt_RestUpdatePasswordReq);
  MTBR_FILL(VtxMt_RestPassWordByMailReq);
#undef MTBR_FILL
  MtBrFillModuleOps(t);
  MtBrSetOps(&t);
}
