// CMtConf: life cycle, the registration table and the cache.
#include "mtconf.h"

#include "mtlog/mtlog.h"

// Members get their values from the initializers in the class; the working defaults and the
// handlers come with Init.
CMtConf::CMtConf() = default;

CMtConf::~CMtConf() = default;

// Sets by hand the values Reset leaves alone, then calls Reset for the rest, so a second Init
// starts from the same state as the first.
u32 CMtConf::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  RegisterMsgHandlers();
  // Held to the end of the function because Reset needs it.
  CAutoLock cLock(&m_cObjLock);
  m_bSeeTerAss = 0;
  // The recall-dial setting starts switched on here, although its member initializer is 0.
  m_bRecallDial = 1;
  m_bInP2PConf = 0;
  m_bInMulConf = 0;
  m_bIsCalling = 0;
  for (BOOL32& b : m_abConfListFinished) b = 0;
  Reset();
  return 0;
}

// Drops the handlers but not the cache; Init or Reset is what clears it.
u32 CMtConf::Uninit() {
  ClearMsgMap();
  return 0;
}

u32 CMtConf::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  return QueryOwn(MtVcIID(emMtVcCls_Conf), tIID, ppOut);
}

// Registers every row up to MT_CONF_ROW_NUM, whatever its bBuilt flag says.
void CMtConf::RegisterMsgHandlers() {
  const TMtConfRow* ptRows = MtConfRows();
  for (u32 i = 0; i < MT_CONF_ROW_NUM; i++) RegMsgHandler(ptRows[i].pchName, ptRows[i].pfHandler);
}

// REQUIRES: the object lock held (Init holds it; the link-state handler will).
void CMtConf::Reset() {
  m_bEncrypt = 0;
  m_bChimeIn = 0;
  m_bVmpOn = 0;
  m_bCustomVmpOn = 0;
  m_bVacOn = 0;
  m_bDiscussOn = 0;
  m_bCustomMixOn = 0;
  m_dwPollState = 0;
  m_bSelectVmp = 0;
  m_dwTotalRoomNum = 0;
  m_dwUsedRoomNum = 0;
  m_dwConfRemainTime = 0;
  m_tCloudRecordState = TCloudRecordState_Api{};
  m_bSendThisTer = 0;
  m_tViewTerParam = TViewTerParam_Api{};
  m_tPeerVideoAlias = TRpMtVideoAlias_Api{};
  m_tPeerVideoSrc = TMultiVideoInfo_Api{};
  m_tMissCall = TMtMissCallParam_Api{};
  m_tCallLinkState = TMtCallLinkSate_Api{};
  m_tAssSndStatus = TMtAssVidStatusList_Api{};
  m_tConfDetail = TMtConfDetailInfo_Api{};
  m_tSelfLabel = TMtId_Api{};
  for (u32& dw : m_adwUnnamed) dw = 0;
  m_tConfInfo = TMtConfInfo_Api{};
  m_tPollingMt = TMtId_Api{};
  m_tDualStreamSender = TMtId_Api{};
  m_tCustomVmpParam = TMtCustomVmpParam_Api{};
  m_tPollInfo = TMtPollInfo_Api{};
  m_mapSeeing.clear();
  m_vecVip.clear();
  for (std::vector<TMtConfNameInfo_Api>& v : m_avecConfList) v.clear();
  m_mapMember.clear();
  m_mapMemberStatus.clear();
  m_vecSpeakerApply.clear();
  m_vecChairApply.clear();
  m_vecChimeInApply.clear();
  m_mapRtcStream.clear();
}

// One lock spans all the copies, so the lists and flags show the same moment. ptOut is not checked
// and must point to a real record.
void CMtConf::CopyCache(TMtConfCacheCopy* ptOut) {
  CAutoLock cLock(&m_cObjLock);
  ptOut->vecVip = m_vecVip;
  ptOut->vecSpeakerApply = m_vecSpeakerApply;
  ptOut->vecChairApply = m_vecChairApply;
  ptOut->vecChimeInApply = m_vecChimeInApply;
  for (u32 i = 0; i < MT_CONF_LIST_TYPES; i++) {
    ptOut->avecConfList[i] = m_avecConfList[i];
    ptOut->abConfListFinished[i] = m_abConfListFinished[i];
  }
  ptOut->mapMember = m_mapMember;
  ptOut->mapMemberStatus = m_mapMemberStatus;
  ptOut->mapSeeing = m_mapSeeing;
  ptOut->mapRtcStream = m_mapRtcStream;
  ptOut->tViewTerParam = m_tViewTerParam;
  ptOut->tAssRcvStatus = m_tAssRcvStatus;
  ptOut->bRecallDial = m_bRecallDial;
  ptOut->bInP2PConf = m_bInP2PConf;
  ptOut->bInMulConf = m_bInMulConf;
  ptOut->bIsCalling = m_bIsCalling;
  ptOut->bSeeTerAss = m_bSeeTerAss;
  ptOut->tCallLinkState = m_tCallLinkState;
  ptOut->tConfInfo = m_tConfInfo;
  ptOut->tSelfLabel = m_tSelfLabel;
  ptOut->bVmpOn = m_bVmpOn;
  ptOut->bCustomVmpOn = m_bCustomVmpOn;
}

// ---- Registration failure reasons --------------------------------------------------------

u32 MtVcFailReasonFromQenCode(u32 dwErrCode) {
  // 30302 .. 30330.
  static const u32 kReasons[29] = {150, 151, 152, 153, 154, 155, 156, 6,   157, 158,
                                   159, 160, 6,   162, 163, 6,   6,   159, 6,   6,
                                   6,   6,   6,   6,   6,   6,   6,   6,   161};
  // Codes below the range are refused before the subtraction, which would wrap round in unsigned
  // arithmetic. Inside it, 30302 gives index 0 and reason 150, 30330 gives index 28 and reason
  // 161, and 30331 falls back to 6, the reason also used for codes in the range without one of
  // their own.
  if (dwErrCode < 30302u || dwErrCode - 30302u > 28u) return 6;
  return kReasons[dwErrCode - 30302u];
}

// Static, so it has no object to ask for a module tag and logs with the constant instead.
u32 CMtConf::GetFailReasonFromQenCode(u32 dwErrCode) {
  MtLogInfo(MT_VC_LOG_TAG, "[CMtConf::GetFailReasonFromQenCode] dwErrCode = %u", dwErrCode);
  return MtVcFailReasonFromQenCode(dwErrCode);
}
