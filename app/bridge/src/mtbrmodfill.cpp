// The diagnosis module, the call records, the organisation directory and the
// meeting module's templates, recordings and conferences in the table of
// operations. Where the bridge's form of an entry differs from the module's,
// a small adapter passes the same argument on.
#include <cstring>

#include "bridge/mtbridgeops.h"
#include "mtbrmodops.h"
#include "mtcontactmgrapi/mtcontactmgrapi.h"
#include "mtdiagnoseapi/mtdiagnoseapi.h"
#include "mtmeetingmgrapi/mtmeetingmgrapi.h"

namespace {

template <class P, class F>
void FillEmpty(P& pfSlot, F pfOp) {
  if (pfSlot == nullptr) pfSlot = pfOp;
}

// The bridge pages every template list with the room list's record; the
// module's records carry the same three fields.
template <class R>
R TemplatePage(const TMTNormalRooms_Api& tPage) {
  R tReq{};
  tReq.dwStart = tPage.dwStart;
  tReq.dwCount = tPage.dwCount;
  tReq.dwOrder = tPage.dwOrder;
  return tReq;
}
u32 PublicTemplateList(TMTNormalRooms_Api tPage, u32 dwSessionId) {
  return VtxMt_RestGetPublicTemplateListReq(TemplatePage<TMTGetPubTemplateList_Api>(tPage), dwSessionId);
}
u32 PersonalTemplatesList(TMTNormalRooms_Api tPage, u32 dwSessionId) {
  return VtxMt_RestGetPersonalTemplatesListReq(TemplatePage<TMTGetPerTemplateList_Api>(tPage), dwSessionId);
}
u32 CommonTemplateList(TMTNormalRooms_Api tPage, u32 dwSessionId) {
  return VtxMt_RestGetCommonTemplateListReq(TemplatePage<TMTGetPubTemplateList_Api>(tPage), dwSessionId);
}
// The list requests by value take the bridge's copy on.
u32 BookConferenceList(TMTConditionOfConfList_Api tReq, u32 dwSessionId) {
  return VtxMt_RestGetBookConferenceListReq(tReq, dwSessionId);
}
u32 ConferenceList(TMTGetIntanceConfList_Api tReq, u32 dwSessionId) {
  return VtxMt_RestGetConferenceListReq(tReq, dwSessionId);
}

}  // namespace

void MtBrFillModuleOps(TMtBridgeOps& t) {
#define MTBR_FILL(name) FillEmpty(t.pf_##name, &name)
  // Diagnosis: the module and its call information.
  MTBR_FILL(VtxMt_DiagnoseIsCreated);
  MTBR_FILL(VtxMt_DiagnoseCreateInstance);
  MTBR_FILL(VtxMt_DiagnoseDestoryInstance);
  MTBR_FILL(VtxMt_GetPortInfoReq);
  MTBR_FILL(VtxMt_GetPortInfo);
  MTBR_FILL(VtxMt_GetCodecStatisticInfo);
  MTBR_FILL(VtxMt_GetCallStatisticsInfo);
  MTBR_FILL(VtxMt_BandwidthTestCmd);
  // Call records.
  MTBR_FILL(VtxMt_RecordGetInfoByIndexReq);
  MTBR_FILL(VtxMt_RecordGetInfoByKeyWordReq);
  MTBR_FILL(VtxMt_RecordSearchReq);
  MTBR_FILL(VtxMt_RecordSetMaxOneCallNumCmd);
  // Organisation directory.
  MTBR_FILL(VtxMt_RestGetDepartmentVersionReq);
  MTBR_FILL(VtxMt_RestGetSharedDirectoryVerReq);
  MTBR_FILL(VtxMt_RestGetSharedDirectoryReq);
  MTBR_FILL(VtxMt_RestGetDepartmentAllReq);
  MTBR_FILL(VtxMt_RestGetDepartmentCompanyReq);
  MTBR_FILL(VtxMt_RestGetDepartmentUserReq);
  MTBR_FILL(VtxMt_RestConditionQueryReq);
  MTBR_FILL(VtxMt_RestQueryUserInfoReq);
  MTBR_FILL(VtxMt_RestSetPortraitPathCmd);
  MTBR_FILL(VtxMt_RestGetUserPortraitReq);
  MTBR_FILL(VtxMt_RestMotifyUserPortraitReq);
  MTBR_FILL(VtxMt_RestUpdateBriefReq);
  MTBR_FILL(VtxMt_RestUserListByStrReq);
  MTBR_FILL(VtxMt_RestSetAuthModeReq);
  MTBR_FILL(VtxMt_RestGetCompanyEmployeeCountReq);
  MTBR_FILL(VtxMt_RestGetUserDomainReq);
  MTBR_FILL(VtxMt_RestGetUserDomainDepartmentsReq);
  MTBR_FILL(VtxMt_RestGetAllUserDomainUserReq);
  MTBR_FILL(VtxMt_RestGetGroupAllDepartmentUserCountReq);
  MTBR_FILL(VtxMt_RestGetGroupReq);
  MTBR_FILL(VtxMt_RestGetPublicGroupVersionReq);
  MTBR_FILL(VtxMt_RestGetPublicGroupReq);
  MTBR_FILL(VtxMt_RestGetPublicGroupUserReq);
  // Meeting management: templates, recordings and conferences.
  MTBR_FILL(VtxMt_CreateQenConfCmd);
  FillEmpty(t.pf_VtxMt_RestGetPublicTemplateListReq, &PublicTemplateList);
  MTBR_FILL(VtxMt_RestGetPublicTemplateByIDReq);
  MTBR_FILL(VtxMt_RestStartRecordReq);
  MTBR_FILL(VtxMt_RestStopRecordReq);
  MTBR_FILL(VtxMt_RestGetRecordStateReq);
  MTBR_FILL(VtxMt_RestModifyRecordStateReq);
  MTBR_FILL(VtxMt_RestGetRecordListReq);
  MTBR_FILL(VtxMt_RestCreateConferenceReq);
  MTBR_FILL(VtxMt_RestStopConferenceReq);
  FillEmpty(t.pf_VtxMt_RestGetPersonalTemplatesListReq, &PersonalTemplatesList);
  MTBR_FILL(VtxMt_RestGetPerTemplateByIDReq);
  FillEmpty(t.pf_VtxMt_RestGetCommonTemplateListReq, &CommonTemplateList);
  MTBR_FILL(VtxMt_RestGetCommonTemplateByIDReq);
  MTBR_FILL(VtxMt_RestGetInstantConfInfoByIDReq);
  FillEmpty(t.pf_VtxMt_RestGetBookConferenceListReq, &BookConferenceList);
  FillEmpty(t.pf_VtxMt_RestGetConferenceListReq, &ConferenceList);
#undef MTBR_FILL
}
