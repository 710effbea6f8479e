// CMtConf: the handlers of the lists, members, registration results and
// cloud-meeting events. Each fetches and type-checks its bodies, updates the
// cache under the object lock, copies the payload (on the heap when it is
// large), gives the lock back and then raises its event.
#include <cstring>
#include <memory>

#include "mtconf.h"
#include "mtconfbody.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using mtconfbody::BodyAs;
using mtconfbody::EventOf;
using mtconfbody::IdOf;

bool SameId(const TMtId_Api& a, const TMtId_Api& b) { return a.dwMcuId == b.dwMcuId && a.dwTerId == b.dwTerId; }

// The buffer form's block. The bridge reads a read position right after the
// length, so the block carries one, at 0.
struct TMtVcPackedBuf {
  TMtApiNotifyBuf tBuf;
  u16 wPos;
};

std::unique_ptr<TMtVcPackedBuf> NewPacked() {
  std::unique_ptr<TMtVcPackedBuf> pt(new TMtVcPackedBuf);
  std::memset(pt.get(), 0, sizeof(TMtVcPackedBuf));
  return pt;
}

void Pack(TMtVcPackedBuf* ptBuf, const void* pData, u32 dwLen) {
  if (ptBuf->tBuf.wLen + dwLen > MT_API_NOTIFY_BUF_LEN) return;
  std::memcpy(ptBuf->tBuf.abyData + ptBuf->tBuf.wLen, pData, dwLen);
  ptBuf->tBuf.wLen = static_cast<u16>(ptBuf->tBuf.wLen + dwLen);
}

template <size_t N>
void CopyText(char (&achDst)[N], const std::string& strSrc) {
  NexStrCopyN(achDst, strSrc.data(), strSrc.size());
}

}  // namespace

// ---- VIP list ----------------------------------------------------------------------------

u32 CMtConf::OnMcInfoTerVip_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptIds = BodyAs<mt::TRpMtId>(pcMsg, 0);
  if (ptIds == nullptr) return 0;
  std::unique_ptr<TMtVipList_Api> ptList(new TMtVipList_Api());
  const u32 dwNum = std::min<u32>(static_cast<u32>(ptIds->mt_id_size()), MT_CONF_MAX_VIP);
  for (u32 i = 0; i < dwNum; i++) ptList->atMtId[i] = IdOf(ptIds->mt_id(static_cast<int>(i)));
  ptList->dwNum = dwNum;
  {
    CAutoLock cLock(&m_cObjLock);
    m_vecVip.assign(ptList->atMtId, ptList->atMtId + dwNum);
  }
  const bool bRsp = pcMsg->GetMsgId() == "Ev_MT_BLL_Conf_VipList_Rsp";
  PostMsgToObserver(EventOf(pcMsg), ptList.get(), nullptr, sizeof(TMtVipList_Api), 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnMcInfoTerVip_Ntf] %s nCount =%u", bRsp ? "viprsp" : "vipntf", dwNum);
  return 1;
}

u32 CMtConf::OnMcRspChairVip_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* ptResult = BodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptResult == nullptr) return 0;
  const BOOL32 bResult = ptResult->value() ? 1 : 0;
  if (!bResult) {
    CAutoLock cLock(&m_cObjLock);
    m_vecVip.clear();
  }
  PostMsgToObserver(EventOf(pcMsg), &bResult, nullptr, sizeof bResult, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnMcRspChairVip_Rsp] bResult=%d", bResult);
  return 1;
}

// ---- Conference lists --------------------------------------------------------------------

u32 CMtConf::OnConfList_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* ptType = BodyAs<mt::TU32>(pcMsg, 0);
  const auto* ptErr = BodyAs<mt::TU32>(pcMsg, 1);
  if (ptType == nullptr || ptErr == nullptr) return 0;
  const u32 emType = ptType->value();
  const u32 emRspErr = ptErr->value();
  const bool bPage = emRspErr == 0 || emRspErr == 1;
  const auto* ptPage = BodyAs<mt::TRpMtConfNameInfo>(pcMsg, 2);
  if (bPage && ptPage == nullptr) return 0;
  std::vector<TMtConfNameInfo_Api> vecPage;
  if (bPage && emType < MT_CONF_LIST_TYPES) {
    vecPage.resize(static_cast<size_t>(ptPage->conf_name_info_size()));
    for (size_t i = 0; i < vecPage.size(); i++) {
      vecPage[i] = TMtConfNameInfo_Api{};
      CConvertTool::Proto2Struct(&ptPage->conf_name_info(static_cast<int>(i)), &vecPage[i]);
    }
  }
  {
    CAutoLock cLock(&m_cObjLock);
    if (emType < MT_CONF_LIST_TYPES) {
      // A page after the last one of a round begins a new round.
      if (m_abConfListFinished[emType]) m_avecConfList[emType].clear();
      if (bPage) {
        m_abConfListFinished[emType] = emRspErr == 0 ? 1 : 0;
        m_avecConfList[emType].insert(m_avecConfList[emType].end(), vecPage.begin(), vecPage.end());
      }
    }
  }
  PostMsgToObserver(EventOf(pcMsg), &emType, &emRspErr, sizeof emType, sizeof emRspErr);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnConfList_Rsp] emType=%u, emRspErr=%u", emType, emRspErr);
  return 1;
}

// ---- Members and their status ------------------------------------------------------------

u32 CMtConf::OnOnLineTerList_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptList = BodyAs<mt::TRpMtInfo>(pcMsg, 0);
  if (ptList == nullptr) return 0;
  MtLogInfo(GetModuleTag(), "[CMtConf::OnOnLineTerList_Ntf] start \n ");
  const u32 dwCnt = std::min<u32>(static_cast<u32>(ptList->mt_info_size()), MT_CONF_MAX_MEMBERS);
  // 256 records are too big for the API task's stack.
  std::unique_ptr<TMTEntityInfo_Api[]> ptArray(new TMTEntityInfo_Api[dwCnt > 0 ? dwCnt : 1]());
  for (u32 i = 0; i < dwCnt; i++) CConvertTool::Proto2Struct(&ptList->mt_info(static_cast<int>(i)), &ptArray[i]);
  // The new map is built, and the old one freed, outside the lock: the
  // getters wait only for the swap.
  std::map<TMtId_Api, TMTEntityInfo_Api, TMtIdLess> mapNew;
  for (u32 i = 0; i < dwCnt; i++) mapNew[TMtId_Api{ptArray[i].dwMcuId, ptArray[i].dwTerId}] = ptArray[i];
  {
    CAutoLock cLock(&m_cObjLock);
    m_mapMember.swap(mapNew);
  }
  PostMsgToObserver(EventOf(pcMsg), ptArray.get(), &dwCnt, dwCnt * sizeof(TMTEntityInfo_Api), sizeof dwCnt);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnOnLineTerList_Ntf] dwCnt=%u...", dwCnt);
  return 1;
}

u32 CMtConf::OnTerJoin_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptInfo = BodyAs<mt::TMtInfo>(pcMsg, 0);
  if (ptInfo == nullptr) return 0;
  MtLogInfo(GetModuleTag(), "[CMtConf::Ev_MtApi_Vc_TerJoin_Ntf] ptMsg =%s ",
            MtRedactedShortDebugString(*ptInfo).c_str());
  std::unique_ptr<TMTEntityInfo_Api> ptRec(new TMTEntityInfo_Api());
  CConvertTool::Proto2Struct(ptInfo, ptRec.get());
  {
    CAutoLock cLock(&m_cObjLock);
    m_mapMember[TMtId_Api{ptRec->dwMcuId, ptRec->dwTerId}] = *ptRec;
  }
  if (ptRec->tAlias.byAliasNum != 0) PostMsgToObserver(EventOf(pcMsg), ptRec.get(), nullptr, sizeof *ptRec, 0);
  return 1;
}

u32 CMtConf::OnTerLeft_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptId = BodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 0;
  const TMtId_Api tId = IdOf(*ptId);
  {
    CAutoLock cLock(&m_cObjLock);
    m_mapMember.erase(tId);
    if (SameId(m_tViewTerParam.tMt, tId)) m_tViewTerParam = TViewTerParam_Api{};
  }
  PostMsgToObserver(EventOf(pcMsg), &tId, nullptr, sizeof tId, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnTerLeft_Ntf] mcuid=%u, terid=%u", tId.dwMcuId, tId.dwTerId);
  return 1;
}

u32 CMtConf::OnGetSpecTerStatus_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptStatus = BodyAs<mt::TMtEntityStatus>(pcMsg, 0);
  if (ptStatus == nullptr) return 0;
  TMtEntityStatus_Api tRec{};
  tRec.dwMcuId = ptStatus->label().mcu_id();
  tRec.dwTerId = ptStatus->label().ter_id();
  CConvertTool::Proto2Struct(&ptStatus->ter_status(), &tRec.tTerStatus);
  {
    CAutoLock cLock(&m_cObjLock);
    m_mapMemberStatus[TMtId_Api{tRec.dwMcuId, tRec.dwTerId}] = tRec;
  }
  PostMsgToObserver(EventOf(pcMsg), &tRec, nullptr, sizeof tRec, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnGetSpecTerStatus_Ntf],mcuid=%u, terid=%u", tRec.dwMcuId, tRec.dwTerId);
  return 1;
}

u32 CMtConf::OnGetTerStatusList_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* ptList = BodyAs<mt::TRpMtEntityStatus>(pcMsg, 0);
  if (ptList == nullptr) return 0;
  const u32 dwCount = std::min<u32>(static_cast<u32>(ptList->mt_status_size()), MT_CONF_MAX_MEMBERS);
  std::unique_ptr<TMtEntityStatus_Api[]> ptArray(new TMtEntityStatus_Api[dwCount > 0 ? dwCount : 1]());
  for (u32 i = 0; i < dwCount; i++) {
    const mt::TMtEntityStatus& tStatus = ptList->mt_status(static_cast<int>(i));
    ptArray[i].dwMcuId = tStatus.label().mcu_id();
    ptArray[i].dwTerId = tStatus.label().ter_id();
    CConvertTool::Proto2Struct(&tStatus.ter_status(), &ptArray[i].tTerStatus);
  }
  {
    CAutoLock cLock(&m_cObjLock);
    m_mapMemberStatus.clear();
    for (u32 i = 0; i < dwCount; i++)
      m_mapMemberStatus[TMtId_Api{ptArray[i].dwMcuId, ptArray[i].dwTerId}] = ptArray[i];
  }
  PostMsgToObserver(EventOf(pcMsg), ptArray.get(), &dwCount, dwCount * sizeof(TMtEntityStatus_Api),
                    sizeof dwCount);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnGetTerStatusList_Rsp] dwCount is %u", dwCount);
  return 1;
}

// ---- Seeing and applicants ---------------------------------------------------------------

u32 CMtConf::OnVideoSeeingPos_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptSeeing = BodyAs<mt::TRpMtSeeing>(pcMsg, 0);
  if (ptSeeing == nullptr) return 0;
  TMTChanVidSrcList_Api tList{};
  {
    CAutoLock cLock(&m_cObjLock);
    for (int i = 0; i < ptSeeing->mt_see_size(); i++) {
      const mt::TMtSeeing& tSee = ptSeeing->mt_see(i);
      const u32 dwChan = static_cast<u32>(tSee.chan_idx());
      const TMtId_Api tId = IdOf(tSee.mt_id());
      m_mapSeeing[dwChan] = tId;
      if (tList.byNum < MT_CONF_MAX_SEEING) {
        tList.atSrc[tList.byNum].dwChanIdx = dwChan;
        tList.atSrc[tList.byNum].tMtId = tId;
        tList.byNum++;
      }
    }
  }
  PostMsgToObserver(EventOf(pcMsg), &tList, nullptr, sizeof tList, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnVideoSeeingPos_Ntf] num=%d", ptSeeing->mt_see_size());
  return 1;
}

u32 CMtConf::OnApplicant(CMtMsg* pcMsg, std::vector<TMtId_Api>* pvecList) {
  const auto* ptId = BodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 0;
  const TMtId_Api tId = IdOf(*ptId);
  {
    CAutoLock cLock(&m_cObjLock);
    bool bListed = false;
    for (const TMtId_Api& t : *pvecList) bListed = bListed || SameId(t, tId);
    if (!bListed) {
      if (pvecList->size() < MT_CONF_MAX_APPLICANTS)
        pvecList->push_back(tId);
      else
        (*pvecList)[0] = tId;
    }
  }
  PostMsgToObserver(EventOf(pcMsg), &tId, nullptr, sizeof tId, 0);
  return 1;
}

u32 CMtConf::OnApplySpeak_Ntf(CMtMsg* pcMsg, u32, u32) {
  const u32 dwRet = OnApplicant(pcMsg, &m_vecSpeakerApply);
  if (dwRet != 0) MtLogInfo(GetModuleTag(), "[CMtConf::OnApplySpeak_Ntf] ...");
  return dwRet;
}

u32 CMtConf::OnHasApplyChair_Ntf(CMtMsg* pcMsg, u32, u32) {
  const u32 dwRet = OnApplicant(pcMsg, &m_vecChairApply);
  if (dwRet != 0) MtLogInfo(GetModuleTag(), "[CMtConf::OnHasApplyChair_Ntf] ...");
  return dwRet;
}

u32 CMtConf::OnApplyChimeIn_Ntf(CMtMsg* pcMsg, u32, u32) { return OnApplicant(pcMsg, &m_vecChimeInApply); }

// ---- Registration result -----------------------------------------------------------------

u32 CMtConf::OnRegResult_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptPro = BodyAs<mt::TU32>(pcMsg, 0);
  const auto* ptReg = BodyAs<mt::TBOOL32>(pcMsg, 1);
  if (ptPro == nullptr || ptReg == nullptr) return 0;
  const u32 emProtocol = ptPro->value();
  u32 emReason = 100;
  if (!ptReg->value()) {
    const auto* ptReason = BodyAs<mt::TU32>(pcMsg, 2);
    const bool bRsp = pcMsg->GetMsgId() == "Ev_MT_BLL_Conf_RegResult_Rsp";
    if (ptReason == nullptr && !bRsp) return 0;
    // The state answer carries no reason: "not registered" is still an answer.
    emReason = ptReason != nullptr ? ptReason->value() : 0;
    if (emReason > 30300u) emReason = GetFailReasonFromQenCode(emReason);
  }
  const u32 dwEvent = EventOf(pcMsg);
  PostMsgToObserver(dwEvent, &emProtocol, &emReason, sizeof emProtocol, sizeof emReason);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnRegResult_Ntf] Reg Ntf, eventid=%u, protocol=%u, emReason=%u", dwEvent,
            emProtocol, emReason);
  return 1;
}

// ---- RTC streams -------------------------------------------------------------------------

u32 CMtConf::OnRtcStream(CMtMsg* pcMsg, u32, u32) {
  const auto* ptList = BodyAs<mt::TRtcStreamList>(pcMsg, 0);
  if (ptList == nullptr) return 0;
  const std::string& strName = pcMsg->GetMsgId();
  const bool bWhole = strName == "Ev_MT_BLL_RtcStream_Ntf";
  const bool bLeft = strName == "Ev_MT_BLL_RtcStreamLeft_Ntf";
  const u32 dwCount = std::min<u32>(static_cast<u32>(ptList->stream_size()), MT_CONF_MAX_STREAMS);
  std::unique_ptr<TRtcStream_Api[]> ptArray(new TRtcStream_Api[dwCount > 0 ? dwCount : 1]());
  for (u32 i = 0; i < dwCount; i++) CConvertTool::Proto2Struct(&ptList->stream(static_cast<int>(i)), &ptArray[i]);
  {
    CAutoLock cLock(&m_cObjLock);
    if (bWhole) m_mapRtcStream.clear();
    for (u32 i = 0; i < dwCount; i++) {
      const std::string strId(ptArray[i].achStreamId);
      if (bLeft)
        m_mapRtcStream.erase(strId);
      else
        m_mapRtcStream[strId] = ptArray[i];
    }
  }
  // The count is 16 bits; its cell is 32 bits wide, zero above, for readers
  // of a 32-bit count.
  const u32 dwCountCell = dwCount;
  PostMsgToObserver(EventOf(pcMsg), &dwCountCell, ptArray.get(), sizeof(u16), dwCount * sizeof(TRtcStream_Api));
  MtLogInfo(GetModuleTag(), "[CMtConf::OnRtcStream]msg=%s, dwCount=%u", strName.c_str(), dwCount);
  return 1;
}

// ---- Cloud meetings ----------------------------------------------------------------------

u32 CMtConf::OnJoinQenConfParam_Ntf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(GetModuleTag(), "[CMtConf::OnJoinQenConfParam_Ntf] ... ");
  const auto* ptSuc = BodyAs<mt::TBOOL32>(pcMsg, 0);
  const auto* ptErr = BodyAs<mt::TU32>(pcMsg, 1);
  const auto* ptParam = BodyAs<mt::TJoinQenConfParam>(pcMsg, 2);
  if (ptSuc == nullptr || ptErr == nullptr || ptParam == nullptr) return 0;
  const u32 bSuccess = ptSuc->value() ? 1 : 0;
  const u32 dwErr = ptErr->value();
  TQenJoinConfParam_Api tRec{};
  CConvertTool::Proto2Struct(ptParam, &tRec);
  std::unique_ptr<TMtVcPackedBuf> ptBuf = NewPacked();
  Pack(ptBuf.get(), &bSuccess, sizeof bSuccess);
  Pack(ptBuf.get(), &dwErr, sizeof dwErr);
  Pack(ptBuf.get(), &tRec, sizeof tRec);
  PostMsgToObserver(EventOf(pcMsg), &ptBuf->tBuf);
  mt::TJoinQenConfParam tShown(*ptParam);
  tShown.clear_conf_token();
  MtLogInfo(GetModuleTag(), "[CMtConf::OnJoinQenConfParam_Ntf] bSuccess = %u, dwErrorCode = %u, ptParam = %s",
            bSuccess, dwErr, MtRedactedShortDebugString(tShown).c_str());
  return 1;
}

u32 CMtConf::OnGetQenUserDetail_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptSuc = BodyAs<mt::TBOOL32>(pcMsg, 0);
  const auto* ptErr = BodyAs<mt::TU32>(pcMsg, 1);
  const auto* ptInfo = BodyAs<mt::TRpQenUserDetail>(pcMsg, 2);
  if (ptSuc == nullptr || ptErr == nullptr || ptInfo == nullptr) return 0;
  const u32 bSuccess = ptSuc->value() ? 1 : 0;
  const u32 dwErr = ptErr->value();
  std::unique_ptr<TMtVcPackedBuf> ptBuf = NewPacked();
  Pack(ptBuf.get(), &bSuccess, sizeof bSuccess);
  Pack(ptBuf.get(), &dwErr, sizeof dwErr);
  PostMsgToObserver(EventOf(pcMsg), &ptBuf->tBuf);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnGetQenUserDetail_Ntf] bSuccess = %u, dwErrorCode = %u, ptInfo = %s",
            bSuccess, dwErr, MtRedactedShortDebugString(*ptInfo).c_str());
  return 1;
}

u32 CMtConf::OnNtCsvAddUserRst_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptSuc = BodyAs<mt::TBOOL32>(pcMsg, 0);
  const auto* ptErr = BodyAs<mt::TU32>(pcMsg, 1);
  if (ptSuc == nullptr || ptErr == nullptr) return 0;
  const BOOL32 bSuccess = ptSuc->value() ? 1 : 0;
  const u32 dwErr = ptErr->value();
  PostMsgToObserver(EventOf(pcMsg), &bSuccess, &dwErr, sizeof bSuccess, sizeof dwErr);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnNtCsvAddUserRst_Ntf] bSuccess = %d, dwErrorCode = %u", bSuccess, dwErr);
  return 1;
}

u32 CMtConf::OnRcvInvitedFromCsv_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptFirst = BodyAs<mt::TS32>(pcMsg, 0);
  const auto* ptE164 = BodyAs<mt::TString>(pcMsg, 1);
  const auto* ptSecond = BodyAs<mt::TS32>(pcMsg, 2);
  const auto* ptName = BodyAs<mt::TString>(pcMsg, 3);
  if (ptFirst == nullptr || ptE164 == nullptr || ptSecond == nullptr || ptName == nullptr) return 0;
  TInvitedFromCsvParam_Api tRec{};
  tRec.nParam1 = ptFirst->value();
  CopyText(tRec.achConf164, ptE164->value());
  tRec.nParam2 = ptSecond->value();
  CopyText(tRec.achConfName, ptName->value());
  PostMsgToObserver(EventOf(pcMsg), &tRec, nullptr, sizeof tRec, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnRcvInvitedFromCsv_Ntf] achConf164 = %s, achConfName = %s", tRec.achConf164,
            tRec.achConfName);
  return 1;
}

u32 CMtConf::OnQenConfOut_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptErr = BodyAs<mt::TU32>(pcMsg, 0);
  const auto* ptE164 = BodyAs<mt::TString>(pcMsg, 1);
  if (ptErr == nullptr || ptE164 == nullptr) return 0;
  char achE164[65] = {};
  CopyText(achE164, ptE164->value());
  const u32 dwErr = ptErr->value();
  PostMsgToObserver(EventOf(pcMsg), achE164, &dwErr, static_cast<u32>(std::strlen(achE164) + 1), sizeof dwErr);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnQenConfOut_Ntf] achConfE164 = %s, dwErrorCode = %u", achE164, dwErr);
  return 1;
}

u32 CMtConf::OnQenUserAnomaly_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptCode = BodyAs<mt::TU32>(pcMsg, 0);
  if (ptCode == nullptr) return 0;
  const u32 dwCode = ptCode->value();
  PostMsgToObserver(EventOf(pcMsg), &dwCode, nullptr, sizeof dwCode, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnQenUserAnomaly_Ntf] dwErrCode = %u", dwCode);
  return 1;
}

u32 CMtConf::OnQenConfWillEnd_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptInfo = BodyAs<mt::TQenConfWillEndInfo>(pcMsg, 0);
  if (ptInfo == nullptr) return 0;
  TQenConfWillEndInfo_Api tRec{};
  CConvertTool::Proto2Struct(ptInfo, &tRec);
  PostMsgToObserver(EventOf(pcMsg), &tRec, nullptr, sizeof tRec, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnQenConfWillEnd_Ntf] achConfE164 = %s, dwTimeLimit = %u", tRec.achConfE164,
            tRec.dwTimeLimit);
  return 1;
}
