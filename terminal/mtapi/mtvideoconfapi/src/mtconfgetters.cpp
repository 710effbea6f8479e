// CMtConf: the getters of the conference state. Each takes the object lock,
// copies a value, a record or a page of a list into the caller's storage and
// gives the lock back; none posts, raises an event or hands out a pointer
// into the cache. The refresh requests post without a body.
#include <cstring>
#include <iterator>

#include "mtconf.h"
#include "mtlog/mtlog.h"

#define MT_CONF_VALUE(Type, Method, Expr) \
  Type CMtConf::Method() {                \
    CAutoLock cLock(&m_cObjLock);         \
    return (Expr);                        \
  }

#define MT_CONF_RECORD(Type, Method, Expr) \
  void CMtConf::Method(Type* ptOut) {      \
    if (ptOut == nullptr) return;          \
    CAutoLock cLock(&m_cObjLock);          \
    *ptOut = (Expr);                       \
  }

MT_CONF_VALUE(BOOL32, IsInP2PConf, m_bInP2PConf)
MT_CONF_VALUE(BOOL32, IsInMulConf, m_bInMulConf)
MT_CONF_VALUE(BOOL32, IsInConf, (m_bInP2PConf != 0 || m_bInMulConf != 0) ? 1 : 0)
MT_CONF_VALUE(BOOL32, IsCalling, m_bIsCalling)
MT_CONF_RECORD(TMtAssVidStatusList_Api, GetAssSndStreamStatus, m_tAssSndStatus)
MT_CONF_RECORD(TMtAssVidStatusList_Api, GetAssRcvStreamStatus, m_tAssRcvStatus)
MT_CONF_VALUE(BOOL32, GetEncryptState, m_bEncrypt)
MT_CONF_VALUE(u32, GetChimeInState, m_bChimeIn)
MT_CONF_VALUE(BOOL32, GetCustomMixState, m_bCustomMixOn)
MT_CONF_VALUE(BOOL32, GetVMPState, m_bVmpOn)
MT_CONF_VALUE(BOOL32, GetCustomVMPState, m_bCustomVmpOn)
MT_CONF_VALUE(BOOL32, GetVacState, m_bVacOn)
MT_CONF_RECORD(TMtId_Api, GetPollingMt, m_tPollingMt)
MT_CONF_VALUE(u32, GetPollState, m_dwPollState)
MT_CONF_RECORD(TViewTerParam_Api, GetSendThisTerParam, m_tViewTerParam)
MT_CONF_VALUE(u32, GetSendThisTer, m_bSendThisTer)
MT_CONF_VALUE(BOOL32, GetDiscussState, m_bDiscussOn)
MT_CONF_VALUE(u32, GetSelectVmpState, m_bSelectVmp)
MT_CONF_VALUE(u32, GetSeeSpecTerAssState, m_bSeeTerAss)
MT_CONF_VALUE(u32, GetTotalRoomNum, m_dwTotalRoomNum)
MT_CONF_VALUE(u32, GetUsedRoomNum, m_dwUsedRoomNum)
MT_CONF_VALUE(u32, GetConfRemainTime, m_dwConfRemainTime)
MT_CONF_RECORD(TMtMissCallParam_Api, GetCallMissed, m_tMissCall)
MT_CONF_RECORD(TMtId_Api, GetTerLabel, m_tSelfLabel)
MT_CONF_RECORD(TMtConfInfo_Api, GetConfInfo, m_tConfInfo)
MT_CONF_RECORD(TRpMtVideoAlias_Api, GetPeerVideoAlias, m_tPeerVideoAlias)
MT_CONF_RECORD(TMultiVideoInfo_Api, GetPeerVideoSrc, m_tPeerVideoSrc)
MT_CONF_RECORD(TMtCallLinkSate_Api, GetCallLinkState, m_tCallLinkState)
MT_CONF_RECORD(TMtId_Api, GetSpeaker, m_tConfInfo.tSpeaker)
MT_CONF_RECORD(TMtId_Api, GetChairman, m_tConfInfo.tChairman)
MT_CONF_RECORD(TMtId_Api, GetSendThisTerMt, m_tViewTerParam.tMt)
MT_CONF_RECORD(TMtVmpParam_Api, GetVMPParam, m_tConfInfo.tVmpParam)
MT_CONF_RECORD(TMtCustomVmpParam_Api, GetCustomVmpParam, m_tCustomVmpParam)
MT_CONF_RECORD(TMtMixParam_Api, GetMixParam, m_tConfInfo.tMixParam)
MT_CONF_RECORD(TMtPollInfo_Api, GetPollStateInfo, m_tPollInfo)
MT_CONF_RECORD(TMtConfDetailInfo_Api, GetConfDetailInfo, m_tConfDetail)
MT_CONF_VALUE(u32, GetOnLineTerNum, static_cast<u32>(m_mapMember.size()))
MT_CONF_VALUE(u32, GetTerStatusNum, static_cast<u32>(m_mapMemberStatus.size()))
MT_CONF_VALUE(u32, GetApplySpeakerNum, static_cast<u32>(m_vecSpeakerApply.size()))
MT_CONF_VALUE(u32, GetApplyChairNum, static_cast<u32>(m_vecChairApply.size()))
MT_CONF_VALUE(u32, GetApplyChimeInNum, static_cast<u32>(m_vecChimeInApply.size()))
MT_CONF_RECORD(TCloudRecordState_Api, GetSpareCloudRecordState, m_tCloudRecordState)
MT_CONF_RECORD(TMtId_Api, GetDualStreamSender, m_tDualStreamSender)
MT_CONF_VALUE(u16, GetRtcStreamNum, static_cast<u16>(m_mapRtcStream.size() > 0xFFFFu ? 0xFFFFu : m_mapRtcStream.size()))

void CMtConf::GetSimpleConfInfo(TMtSimpConfInfo_Api* ptOut) {
  if (ptOut == nullptr) return;
  CAutoLock cLock(&m_cObjLock);
  *ptOut = TMtSimpConfInfo_Api{};
  ptOut->tSpeaker = m_tConfInfo.tSpeaker;
  ptOut->tChairman = m_tConfInfo.tChairman;
  ptOut->emDiscussMode = m_tConfInfo.tMixParam.emDiscussMode;
  ptOut->emVmpMode = m_tConfInfo.tVmpParam.emVmpMode;
}

// A channel never reported gets an all-zero entry, kept until Reset.
void CMtConf::GetYouAreSeeing(TMtId_Api* ptOut, u32 dwChanIdx) {
  if (ptOut == nullptr) return;
  CAutoLock cLock(&m_cObjLock);
  *ptOut = m_mapSeeing[dwChanIdx];
}

u32 CMtConf::GetConfListCount(u32 dwType) {
  CAutoLock cLock(&m_cObjLock);
  return dwType < MT_CONF_LIST_TYPES ? static_cast<u32>(m_avecConfList[dwType].size()) : 0;
}

// ---- Refresh requests ----------------------------------------------------------------------

u32 CMtConf::GetSendThisTerParamReq() { return PostCommand("Ev_MT_BLL_Conf_GetSendThisTerParam_Req"); }
u32 CMtConf::GetPeerVidAliasReq() {
  MtLogInfo(GetModuleTag(), "[CMtConf::GetPeerVidAliasReq] ...");
  return PostCommand("Ev_MT_BLL_Conf_PeerVideoAlias_Req");
}
u32 CMtConf::GetPeerVidSrcReq() {
  MtLogInfo(GetModuleTag(), "[CMtConf::GetPeerVidSrcReq] ...");
  return PostCommand("Ev_MT_BLL_Conf_PeerVideoSrc_Req");
}
u32 CMtConf::GetPollParamReq() {
  MtLogInfo(GetModuleTag(), "[CMtConf::GetPollParamReq] ...");
  return PostCommand("Ev_MT_BLL_Conf_PollState_Req");
}
u32 CMtConf::GetCustomVmpParamReq() {
  MtLogInfo(GetModuleTag(), "[CMtConf::GetCustomVmpParamReq] ...");
  return PostCommand("Ev_MT_BLL_Conf_CustomVmpParam_Req");
}
u32 CMtConf::GetCurPollMtReq() { return PostCommand("Ev_MT_BLL_Conf_GetCurPollMt_Req"); }
u32 CMtConf::GetDualStreamSenderReq() { return PostCommand("Ev_MT_BLL_Conf_GetDualStreamSender_Req"); }

// ---- Lists ---------------------------------------------------------------------------------

u32 CMtConf::GetConfList(u32 dwStartIdx, TMtConfNameInfo_Api* ptList, u32* pdwCount, u32 dwType) {
  MtLogInfo(GetModuleTag(), "[CMtConf::GetConfList] dwStartIdx=%u, dwCnt=%u, type=%u", dwStartIdx,
            pdwCount != nullptr ? *pdwCount : 0u, dwType);
  if (ptList == nullptr || pdwCount == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  CAutoLock cLock(&m_cObjLock);
  if (dwType >= MT_CONF_LIST_TYPES || m_avecConfList[dwType].empty()) {
    *pdwCount = 0;
    return 0;
  }
  const std::vector<TMtConfNameInfo_Api>& vecList = m_avecConfList[dwType];
  const u32 dwTotal = static_cast<u32>(vecList.size());
  if (dwStartIdx >= dwTotal) return MakeErrCode(MT_VC_ERR_RANGE);
  if (*pdwCount == 0) *pdwCount = dwTotal;
  // Entries keep their list positions: the caller's array holds *pdwCount.
  const u32 dwEnd = *pdwCount < dwTotal ? *pdwCount : dwTotal;
  *pdwCount = 0;
  for (u32 i = dwStartIdx; i < dwEnd; i++) {
    ptList[i] = vecList[i];
    (*pdwCount)++;
  }
  return 0;
}

template <class T>
u32 CMtConf::PageApplicants(const std::vector<T>& vecList, u32 dwStartIdx, T* ptList, u32* pdwCount) {
  if (ptList == nullptr || pdwCount == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  CAutoLock cLock(&m_cObjLock);
  const u32 dwTotal = static_cast<u32>(vecList.size());
  if (dwTotal == 0) {
    *pdwCount = 0;
    return 0;
  }
  if (dwStartIdx >= dwTotal) return MakeErrCode(MT_VC_ERR_RANGE);
  const u32 dwEnd = *pdwCount < dwTotal ? *pdwCount : dwTotal;
  *pdwCount = 0;
  for (u32 i = dwStartIdx; i < dwEnd; i++) {
    ptList[i] = vecList[i];
    (*pdwCount)++;
  }
  return 0;
}

u32 CMtConf::GetApplySpeakerList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) {
  return PageApplicants(m_vecSpeakerApply, dwStartIdx, ptList, pdwCount);
}
u32 CMtConf::GetApplyChairList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) {
  return PageApplicants(m_vecChairApply, dwStartIdx, ptList, pdwCount);
}
u32 CMtConf::GetApplyChimeInList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) {
  return PageApplicants(m_vecChimeInApply, dwStartIdx, ptList, pdwCount);
}

u32 CMtConf::GetConfMtMember(u32 dwStartIdx, TMTEntityInfo_Api* ptList, u32* pdwCount) {
  const u32 dwAsked = pdwCount != nullptr ? *pdwCount : 0u;
  u32 dwTotal = 0;
  u32 dwRet = 0;
  {
    // Only the copy is under the lock; the log lines wait for no reader.
    CAutoLock cLock(&m_cObjLock);
    dwTotal = static_cast<u32>(m_mapMember.size());
    if (ptList == nullptr || pdwCount == nullptr) {
      dwRet = MakeErrCode(MT_VC_ERR_NULL_ARG);
    } else if (dwTotal == 0 || *pdwCount == 0) {
      *pdwCount = dwTotal;
    } else if (dwStartIdx >= dwTotal) {
      dwRet = MakeErrCode(MT_VC_ERR_RANGE);
    } else {
      const u32 dwCap = *pdwCount;
      *pdwCount = 0;
      auto it = m_mapMember.begin();
      std::advance(it, dwStartIdx);
      for (; it != m_mapMember.end() && *pdwCount < dwCap; ++it) ptList[(*pdwCount)++] = it->second;
    }
  }
  MtLogInfo(GetModuleTag(), "[CMtConf::GetConfMtMember]dwCnt =%u,dwStartIdx = %u,  dwIntemCnt=%u", dwAsked,
            dwStartIdx, dwTotal);
  if (dwRet == 0 && pdwCount != nullptr && ptList != nullptr && dwTotal != 0 && dwAsked != 0) {
    for (u32 i = 0; i < *pdwCount; i++)
      MtLogDebug(GetModuleTag(), "[CMtConf::GetConfMtMember]terid = %u\n", ptList[i].dwTerId);
    MtLogInfo(GetModuleTag(), "[CMtConf::GetConfMtMember]dwMemcpyNum = %u \n ", *pdwCount);
  }
  return dwRet;
}

u32 CMtConf::GetConfMtMemberStatus(u32 dwStartIdx, TMtEntityStatus_Api* ptList, u32* pdwCount) {
  CAutoLock cLock(&m_cObjLock);
  const u32 dwTotal = static_cast<u32>(m_mapMemberStatus.size());
  MtLogInfo(GetModuleTag(), "[CMtConf::GetConfMtMemberStatus]dwstartidx=%u, dwcnt=%u, dwItemCnt=%u", dwStartIdx,
            pdwCount != nullptr ? *pdwCount : 0u, dwTotal);
  if (ptList == nullptr || pdwCount == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  if (dwTotal == 0 || *pdwCount == 0) {
    *pdwCount = dwTotal;
    return 0;
  }
  if (dwStartIdx >= dwTotal) return MakeErrCode(MT_VC_ERR_RANGE);
  const u32 dwCap = *pdwCount;
  *pdwCount = 0;
  u32 i = 0;
  for (auto it = m_mapMemberStatus.begin(); it != m_mapMemberStatus.end() && *pdwCount < dwCap; ++it, ++i) {
    if (i < dwStartIdx) continue;
    ptList[i - dwStartIdx] = it->second;
    (*pdwCount)++;
    MtLogDebug(GetModuleTag(), "[CMtConf::GetConfMtMemberStatus]terid = %u\n", it->first.dwTerId);
  }
  return 0;
}

void CMtConf::GetEntityInfo(TMTEntityInfo_Api* ptOut, const TMtId_Api* ptMt) {
  if (ptOut == nullptr) return;
  *ptOut = TMTEntityInfo_Api{};
  if (ptMt == nullptr) return;
  MtLogInfo(GetModuleTag(), "[CMtConf::GetEntityInfo]tMtid: McuId=%u, TerId=%u", ptMt->dwMcuId, ptMt->dwTerId);
  CAutoLock cLock(&m_cObjLock);
  auto it = m_mapMember.find(*ptMt);
  if (it != m_mapMember.end()) *ptOut = it->second;
}

// The count is the array's capacity on the way in and the number copied on
// the way out.
u32 CMtConf::GetVipList(TMtId_Api* ptList, u32* pdwCount) {
  if (ptList == nullptr || pdwCount == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  CAutoLock cLock(&m_cObjLock);
  const u32 dwNum = static_cast<u32>(m_vecVip.size()) < *pdwCount ? static_cast<u32>(m_vecVip.size()) : *pdwCount;
  for (u32 i = 0; i < dwNum; i++) ptList[i] = m_vecVip[i];
  *pdwCount = dwNum;
  return 0;
}

u32 CMtConf::GetRtcStreamList(TRtcStream_Api* ptList, u16* pwCount) {
  if (ptList == nullptr || pwCount == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  CAutoLock cLock(&m_cObjLock);
  u16 wNum = 0;
  for (auto it = m_mapRtcStream.begin(); it != m_mapRtcStream.end() && wNum < *pwCount; ++it) ptList[wNum++] = it->second;
  *pwCount = wNum;
  return 0;
}
