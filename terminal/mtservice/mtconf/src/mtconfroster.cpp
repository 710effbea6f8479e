// The in-conference control: conference entry (password, label), the roster,
// chair and speaker, viewing and terminal status, and the chair's operations
// on terminals.
#include "mtcall.h"
#include "mtchanmgr.h"
#include "mtconfctrl.h"
#include "mtconfctrlutil.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtutils/mttext.h"

using namespace mtconfctrl;

// ---- Entry and roster ----------------------------------------------------------------------

u32 CMtConfCtrl::OnGetTerminalInfo_Rsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptList = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  const mt::TU32* ptState = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptList == nullptr || ptState == nullptr) return 1;
  const mt::TRpMtInfo* ptInfo = MtSrvBodyAs<mt::TRpMtInfo>(pcMsg, 2);
  if (ptList->value()) {
    switch (ptState->value()) {
      case mt::emList_Finished:
        if (ptInfo == nullptr) return 1;
        for (const mt::TMtInfo& t : ptInfo->mt_info()) AddTerToList(&t);
        SendTerListToUI(1);
        MtLogInfo(kTag, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] emList_Finished ...");
        break;
      case mt::emList_Not_Finished:
        if (ptInfo != nullptr)
          for (const mt::TMtInfo& t : ptInfo->mt_info()) AddTerToList(&t);
        MtLogInfo(kTag, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] emList_Not_Finished ...");
        break;
      case mt::emList_UnCompleted:
        SendTerListToUI(1);
        MtLogInfo(kTag, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] emList_UnCompleted ...");
        break;
      default:
        MtLogInfo(kTag, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] list state %u, nothing done", ptState->value());
        break;
    }
    return 1;
  }
  if (ptInfo == nullptr) return 1;
  if (ptInfo->mt_info_size() == 0) {
    MtLogError("MDL_MTPA", " alone Mt Num is zero .....\n");
    return 0;
  }
  mt::TMtInfo tOne(ptInfo->mt_info(0));
  CleanTerInfo(&tOne);
  if (IsListable(tOne.label())) {
    AddTerToList(&tOne);
    PostMsg("Ev_MT_BLL_Conf_TerJoin_Ntf", {&tOne});
  }
  if (tOne.type() == mt::EmMt_Type_PHONE) {
    mt::TMtId tId(tOne.label());
    SendToMcOrPa("Ev_Mtpa_TerGetTerStatus_Req", {&tId});
  }
  MtLogInfo(kTag,
            "[CMtConfCtrl::OnGetTerminalInfo_Rsp] One terminal, alias=%s, e164=%s, terid=%d,mcuid=%d, type=%s, "
            "bAud=%d, loc_size=%d",
            tOne.alias().c_str(), tOne.e164().c_str(), tOne.label().ter_id(), tOne.label().mcu_id(),
            mt::EmMtType_Name(tOne.type()).c_str(), tOne.is_only_aud() ? 1 : 0, tOne.mt_loc_size());
  return 1;
}

u32 CMtConfCtrl::OnGetAllNameRsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpMtInfo* ptInfo = MtSrvBodyAs<mt::TRpMtInfo>(pcMsg, 0);
  if (ptInfo == nullptr) return 1;
  mt::TRpMtInfo tList(*ptInfo);
  for (mt::TMtInfo& t : *tList.mutable_mt_info()) {
    CleanTerInfo(&t);
    AddTerToList(&t);
  }
  PostMsg("Ev_MT_BLL_Conf_OnLineTerList_Ntf", {&tList});
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetAllNameRsp] count =%d ", static_cast<int>(m_mapOnLineTer.size()));
  return 1;
}

u32 CMtConfCtrl::OnGetOtherTerNameRsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtInfo* ptInfo = MtSrvBodyAs<mt::TMtInfo>(pcMsg, 0);
  if (ptInfo == nullptr) return 1;
  mt::TMtInfo tInfo(*ptInfo);
  CleanTerInfo(&tInfo);
  AddTerToList(&tInfo);
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetOtherTerNameRsp] <%d,%d> alias=%s", tInfo.label().mcu_id(),
            tInfo.label().ter_id(), tInfo.alias().c_str());
  PostMsg("Ev_MT_BLL_Conf_TerJoin_Ntf", {&tInfo});
  return 1;
}

u32 CMtConfCtrl::OnMcGetTerNameReq(CMtMsg*, u32, u32) {
  MtLogInfo(kTag, "[CMtConfCtrl::OnMcGetTerNameReq]");
  mt::TMtInfo tInfo;
  mt::TMtTerminalName tName;
  if (mtDscGetData("emMt_Cfg_TerminalName", &tName) == 0) {
    tInfo.set_alias(tName.alias());
    *tInfo.mutable_label() = m_tLocalLabel;
  }
  SendToMcOrPa("Ev_Mtpa_McGetTerName_Rsp", {&tInfo});
  return 1;
}

u32 CMtConfCtrl::OnLabelNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnLabelNtf] mt_id=%d, mcu_id=%d", ptId->ter_id(), ptId->mcu_id());
  if (ptId->ter_id() == 0) {
    MtLogError(kTag, "[CMtConfCtrl::OnLabelNtf] terid is 0 err");
    return 1;
  }
  m_mapSeeing[0] = *ptId;
  m_tLocalLabel = *ptId;
  if (m_bChair) {
    *m_tConfInfo.mutable_chairman() = m_tLocalLabel;
    SetConfInfoKey();
  }
  mt::TMtId tLabel(m_tLocalLabel);
  mt::TBOOL32 tChair = Bool(m_bChair);
  PostMsg("Ev_MT_BLL_Conf_TerLabel_Ntf", {&tLabel, &tChair});
  SendToMcOrPa("Ev_Mtpa_OffLineTerList_Req");
  SendToMcOrPa("Ev_Mtpa_TerGetAllTerName_Req");
  return 1;
}

u32 CMtConfCtrl::OnTerListRsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpMtId* ptList = MtSrvBodyAs<mt::TRpMtId>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnTerListRsp] ... ");
  for (const mt::TMtId& t : ptList->mt_id()) AddTerIdToList(t);
  SendTerListToUI(1);
  SendToMcOrPa("Ev_Mtpa_WhoIsChair_Req");
  return 1;
}

u32 CMtConfCtrl::OnTerJoinNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnTerJoinNtf] << ev_ConfTerJoinedInd<%d,%d>\n", ptId->mcu_id(), ptId->ter_id());
  if (Equal(*ptId, m_tLocalLabel)) return 1;
  mt::TMtId tId(*ptId);
  AddTerIdToList(tId);
  SendToMcOrPa("Ev_Mtpa_TerGetOhterTerName_Req", {&tId});
  mt::TMtInfo tInfo;
  *tInfo.mutable_label() = tId;
  PostMsg("Ev_MT_BLL_Conf_TerJoin_Ntf", {&tInfo});
  MtLogInfo(kTag, "[CMtConfCtrl::OnTerJoinNtf]: >>Ev_Mtpa_TerGetOhterTerName_Req<%d,%d>\n", tId.mcu_id(),
            tId.ter_id());
  return 1;
}

u32 CMtConfCtrl::OnTerLeftNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 1;
  mt::TMtId tId(*ptId);
  MtLogInfo(kTag, "[CMtConfCtrl::OnTerLeftNtf] << ev_ConfTerLeftInd<%d,%d>\n", tId.mcu_id(), tId.ter_id());
  PostMsg("Ev_MT_BLL_Conf_TerLeft_Ntf", {&tId});
  SendToMcOrPa("Ev_Mtpa_OffLineTerList_Req");
  if (m_pcCall != nullptr && m_pcCall->GetRecallDial() && IsRecallDialTer(tId)) {
    const s32 nState = GetRecallDialState(tId);
    bool bOffer = true;
    if (nState == -1 || nState == 1) bOffer = false;
    else if (nState == 0) SetRecallDialState(tId, 1);
    if (bOffer) {
      mt::TMtInfo tInfo;
      GetSpecTerInfo(tId, tInfo);
      mt::TString tAlias;
      tAlias.set_value(tInfo.alias());
      PostMsg("Ev_MT_BLL_Conf_IsRecallDial_Ntf", {&tAlias});
    }
  }
  DeleteTerFromList(tId);
  DeleteTerStatus(tId);
  return 1;
}

u32 CMtConfCtrl::OnOffLineTerListRsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpMtInfo* ptList = MtSrvBodyAs<mt::TRpMtInfo>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  m_tOffLineTerList = *ptList;
  for (mt::TMtInfo& t : *m_tOffLineTerList.mutable_mt_info()) CleanTerInfo(&t);
  SendTerListToUI(0);
  return 1;
}

u32 CMtConfCtrl::OnMcGetTerPwdReq(CMtMsg* pcMsg, u32, u32) {
  if (m_bNeedEnterPwd) {
    MtLogInfo(kTag, "[CMtConfCtrl::OnMcGetTerPwdReq] m_bNeedEnterPwd = %d return ...", m_bNeedEnterPwd);
    return 1;
  }
  m_bNeedEnterPwd = 1;
  m_bEncPwd = BoolOf(pcMsg, 0) && CallProtocol() == mt::emsip ? 1 : 0;
  MtLogInfo(kTag, "[CMtConfCtrl::OnMcGetTerPwdReq] m_bEncPwd = %d ", m_bEncPwd);
  PostMsg("Ev_MT_BLL_Conf_McReqPassword_Cmd");
  return 1;
}

void CMtConfCtrl::PasswordBody(const mt::TBytes& tTyped, mt::TBytes* ptOut, BOOL32* pbMd5) const {
  *pbMd5 = m_bEncPwd && CallProtocol() == mt::emsip ? 1 : 0;
  if (!*pbMd5) {
    *ptOut = tTyped;
    return;
  }
  char achMd5[64] = {0};
  MtMd5String(tTyped.value().data(), static_cast<u32>(tTyped.value().size()), achMd5);
  std::string strMd5(achMd5);
  for (char& c : strMd5) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  ptOut->set_value(strMd5);
}

u32 CMtConfCtrl::OnUIRspPwdCmd(CMtMsg* pcMsg, u32, u32) {
  if (!m_bNeedEnterPwd) {
    MtLogError(kTag, "[CMtConfCtrl::OnUIRspPwdCmd] not need pwd,so return");
    return 1;
  }
  const mt::TBytes* ptPwd = MtSrvBodyAs<mt::TBytes>(pcMsg, 0);
  if (ptPwd == nullptr) return 1;
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_Mtpa_McGetTerPwd_Rsp");
  mt::TMtId tLabel(m_tLocalLabel);
  mt::TBytes tPwd;
  BOOL32 bMd5 = 0;
  PasswordBody(*ptPwd, &tPwd, &bMd5);
  mt::TBOOL32 tTrue = Bool(1);
  cMsg.AddBody(&tLabel);
  cMsg.AddBody(&tPwd);
  if (bMd5) {
    cMsg.AddBody(&tTrue);
    MtLogInfo(kTag, "[CMtConfCtrl::OnUIRspPwdCmd] m_bEncPwd == TRUE");
  }
  PostChecked(&cMsg, 1);
  m_bNeedEnterPwd = 0;
  MtLogInfo(kTag, "[CMtConfCtrl::OnUIRspPwdCmd] ...");
  SendToMcOrPa("Ev_Mtpa_TerGetAllTerName_Req");
  if (m_pcCall != nullptr && m_pcCall->IsCreateConf()) SendToMcOrPa("Ev_Mtpa_MakeMeChair_Req");
  return 1;
}

// ---- Chair, speaker, broadcast ------------------------------------------------------------------

u32 CMtConfCtrl::OnSeenByAll_Ntf(CMtMsg*, u32, u32) {
  MtLogInfo(kTag, "[CMtConfCtrl::OnSeenByAll_Ntf]");
  *m_tConfInfo.mutable_speaker() = m_tLocalLabel;
  SetConfInfoKey();
  PostMsg("Ev_MT_BLL_Conf_SeenByAll_Ntf");
  return 1;
}

u32 CMtConfCtrl::OnCancelSeenByAll_Ntf(CMtMsg*, u32, u32) {
  MtLogInfo(kTag, "[CMtConfCtrl::OnCancelSeenByAll_Ntf]");
  m_tConfInfo.mutable_speaker()->Clear();
  SetConfInfoKey();
  PostMsg("Ev_MT_BLL_Conf_CancelSeenByAll_Ntf");
  return 1;
}

u32 CMtConfCtrl::OnSpeaker_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnSpeaker_Ntf] <%d,%d>", ptId->mcu_id(), ptId->ter_id());
  *m_tConfInfo.mutable_speaker() = *ptId;
  SetConfInfoKey();
  mt::TMtId tId(*ptId);
  PostMsg("Ev_MT_BLL_Conf_SpeakerPos_Ntf", {&tId});
  return 1;
}

u32 CMtConfCtrl::OnChairRsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnChairRsp] chaird <%d,%d>\n", ptId->mcu_id(), ptId->ter_id());
  *m_tConfInfo.mutable_chairman() = *ptId;
  SetConfInfoKey();
  mt::TMtId tId(*ptId);
  PostMsg("Ev_MT_BLL_Conf_Chair_Ntf", {&tId});
  return 1;
}

u32 CMtConfCtrl::OnMakeMeChair_Rsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptGranted = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptGranted == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnMakeMeChair_Rsp] bGranted=%d", ptGranted->value() ? 1 : 0);
  mt::TBOOL32 tGranted(*ptGranted);
  PostMsg("Ev_MT_BLL_Conf_GetChairToken_Ntf", {&tGranted});
  if (tGranted.value()) {
    m_bChair = 1;
    *m_tConfInfo.mutable_chairman() = m_tLocalLabel;
    SetConfInfoKey();
    OnChairChanged(1);
  } else if (Equal(m_tConfInfo.chairman(), m_tLocalLabel)) {
    OnChairChanged(0);
  }
  return 1;
}

u32 CMtConfCtrl::OnWithdrawChair_Ntf(CMtMsg*, u32, u32) {
  MtLogInfo(kTag, "[CMtConfCtrl::OnWithdrawChair_Ntf]");
  if (Equal(m_tConfInfo.chairman(), m_tLocalLabel)) OnChairChanged(0);
  mt::TMtId tNone;
  tNone.set_mcu_id(0);
  tNone.set_ter_id(0);
  *m_tConfInfo.mutable_chairman() = tNone;
  SetConfInfoKey();
  PostMsg("Ev_MT_BLL_Conf_Chair_Ntf", {&tNone});
  return 1;
}

// ---- Viewing, chime-in, terminal status --------------------------------------------------------

u32 CMtConfCtrl::OnYouAreSeeing_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  const mt::TU32* ptChan = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptId == nullptr || ptChan == nullptr) return 1;
  const u32 dwChan = ptChan->value();
  MtLogInfo(kTag, "[CMtConfCtrl::OnYouAreSeeing_Ntf] <%d,%d>, local <%d,%d>, chanid=%d", ptId->mcu_id(),
            ptId->ter_id(), m_tLocalLabel.mcu_id(), m_tLocalLabel.ter_id(), dwChan);
  if (!mt::EmCodecComponentIndex_IsValid(static_cast<int>(dwChan))) {
    // Only the decoders the schema names exist; another index is dropped.
    MtLogError(kTag, "[CMtConfCtrl::OnYouAreSeeing_Ntf] chanid=%u is no decoder, dropped", dwChan);
    return 1;
  }
  m_mapSeeing[dwChan] = *ptId;
  mt::TRpMtSeeing tSeeing = GetSeeingList();
  PostMsg("Ev_MT_BLL_Conf_YouAreSeeing_Ntf", {&tSeeing});
  mt::TMtId tId(*ptId);
  const bool bSelf = Equal(tId, m_tLocalLabel);
  if (m_mapOnLineTer.find(KeyOf(tId)) == m_mapOnLineTer.end() && !bSelf)
    PostMsg("Ev_Mtpa_TerGetOhterTerName_Req", {&tId});
  const bool bLoop = m_pcCall != nullptr && m_pcCall->ChanMgr() != nullptr && m_pcCall->ChanMgr()->IsRemoteLoop();
  mt::TU32 tChan = U32(dwChan);
  if (!bSelf || bLoop) {
    MtLogInfo(kTag, "[CMtConfCtrl::OnYouAreSeeing_Ntf] >> ev_CodecViewOtherCmd");
    PostMsg("Ev_MT_CodecViewOther_Cmd", {&tChan});
  } else {
    MtLogInfo(kTag, "[CMtConfCtrl::OnYouAreSeeing_Ntf] >> ev_CodecViewLocalCmd");
    PostMsg("Ev_MT_CodecViewLocal_Cmd", {&tChan});
  }
  return 1;
}

u32 CMtConfCtrl::OnUISendThisTer_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TViewTerParam* ptParam = MtSrvBodyAs<mt::TViewTerParam>(pcMsg, 0);
  if (ptParam == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnUISendThisTer_Cmd] terid=%d, mcuid=%d, type=%d, bAll=%d, chanidx=%d",
            ptParam->mt().ter_id(), ptParam->mt().mcu_id(), ptParam->type(), ptParam->is_see_all_chan() ? 1 : 0,
            ptParam->chan_idx());
  m_tViewTerParam = *ptParam;
  m_bSendThisTer = 1;
  mt::TMtId tMt(m_tViewTerParam.mt());
  mt::TU32 tType = U32(m_tViewTerParam.type());
  if (m_tViewTerParam.is_see_all_chan()) {
    SendToMcOrPa("Ev_Mtpa_SendThisTer_Cmd", {&tMt, &tType});
    MtLogInfo(kTag, "[CMtConfCtrl::OnUISendThisTer_Cmd] view ter ...");
  } else {
    mt::TU32 tIdx = U32(m_tViewTerParam.chan_idx());
    SendToMcOrPa("Ev_Mtpa_SelectViewChan_Cmd", {&tMt, &tType, &tIdx});
    MtLogInfo(kTag, "[CMtConfCtrl::OnUISendThisTer_Cmd] view chan...");
  }
  mt::TBOOL32 tOn = Bool(m_bSendThisTer);
  mt::TViewTerParam tParam(m_tViewTerParam);
  PostMsg("Ev_MT_BLL_Conf_SendThisTer_Ntf", {&tOn, &tParam});
  return 1;
}

u32 CMtConfCtrl::OnUICancelSendThisTer_Cmd(CMtMsg*, u32, u32) {
  m_bSendThisTer = 0;
  if (m_tViewTerParam.is_see_all_chan()) {
    SendToMcOrPa("Ev_Mtpa_CancelSendThisTer_Cmd");
    MtLogInfo(kTag, "[CMtConfCtrl::Ev_Mtpa_CancelSendThisTer_Cmd] ...");
  } else {
    mt::TU32 tType = U32(m_tViewTerParam.type());
    mt::TU32 tZero = U32(0);
    SendToMcOrPa("Ev_Mtpa_CacelSelecttViewChan_Cmd", {&tType, &tZero});
    MtLogInfo(kTag, "[CMtConfCtrl::Ev_Mtpa_CacelSelecttViewChan_Cmd] ...");
  }
  m_tViewTerParam.Clear();
  mt::TBOOL32 tOff = Bool(0);
  mt::TViewTerParam tParam;
  PostMsg("Ev_MT_BLL_Conf_SendThisTer_Ntf", {&tOff, &tParam});
  return 1;
}

u32 CMtConfCtrl::OnSendThisTer_Rsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptRes = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptRes == nullptr) return 1;
  mt::TBOOL32 tRes(*ptRes);
  mt::TMtId tMt(m_tViewTerParam.mt());
  PostMsg("Ev_MT_BLL_Conf_SendThisTerResult_Ntf", {&tRes, &tMt});
  MtLogInfo(kTag, "[CMtConfCtrl::OnSendThisTer_Rsp]  bResult=%d", tRes.value() ? 1 : 0);
  return 1;
}

u32 CMtConfCtrl::OnMcGetTerStatusReq(CMtMsg*, u32, u32) {
  MtLogInfo(kTag, "[CMtConfCtrl::OnMcGetTerStatusReq]");
  OnSendStatusToPeer();
  return 1;
}

u32 CMtConfCtrl::OnTerGetTerStatus_Rsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  const mt::TTerStatus* ptStatus = MtSrvBodyAs<mt::TTerStatus>(pcMsg, 1);
  if (ptId == nullptr || ptStatus == nullptr) return 1;
  mt::TMtEntityStatus tEntity;
  *tEntity.mutable_label() = *ptId;
  *tEntity.mutable_ter_status() = *ptStatus;
  PostMsg("Ev_MT_BLL_Conf_TerGetTerStatus_Ntf", {&tEntity});
  MtLogInfo(kTag, "[CMtConfCtrl::OnTerGetTerStatus_Rsp] ter_id=%d, mcu_id=%d", ptId->ter_id(), ptId->mcu_id());
  SetTerStatus(tEntity);
  PollStep(tEntity.label(), tEntity.ter_status());
  return 1;
}

u32 CMtConfCtrl::OnPeerVideoSrcInd(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpVideoInfo* ptList = MtSrvBodyAs<mt::TRpVideoInfo>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnPeerVideoSrcInd]");
  m_tPeerVideoSrc = *ptList;
  mt::TRpVideoInfo tList(m_tPeerVideoSrc);
  PostMsg("Ev_MT_BLL_Conf_PeerVideoSrc_Ntf", {&tList});
  return 1;
}

// ---- Chair operations on terminals -------------------------------------------------------------

u32 CMtConfCtrl::OnUIPoll_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtPollInfo* ptPoll = MtSrvBodyAs<mt::TMtPollInfo>(pcMsg, 0);
  if (ptPoll == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnUIPoll_Cmd] poll_action=%s", mt::EmAction_Name(ptPoll->action()).c_str());
  PollCmd(ptPoll);
  return 1;
}

u32 CMtConfCtrl::OnUIDropTerCmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 1;
  SetRecallDialState(*ptId, -1);
  MtLogInfo(kTag, "[CMtConfCtrl::OnUIDropTerCmd] ...");
  ForwardIn(pcMsg, "Ev_Mtpa_DropTer_Cmd", 1);
  return 1;
}

u32 CMtConfCtrl::OnUIChairSpecVip_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpMtId* ptList = MtSrvBodyAs<mt::TRpMtId>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  if (ptList->mt_id_size() > static_cast<int>(MT_CONFCTRL_API_LIST_MAX)) {
    MtLogError(kTag, "[CMtConfCtrl::OnUIChairSpecVip_Cmd] %d VIP terminals, over %u, refused", ptList->mt_id_size(),
               MT_CONFCTRL_API_LIST_MAX);
    return 1;
  }
  // The multipoint control may refuse it; the list held before comes back then.
  m_tVipListBefore = m_tVipList;
  m_tVipList = *ptList;
  MtLogInfo(kTag, "[CMtConfCtrl::OnUIChairSpecVip_Cmd] num=%d", ptList->mt_id_size());
  ForwardIn(pcMsg, "Ev_Mtpa_ChairSpecVip_Req", 1);
  return 1;
}

u32 CMtConfCtrl::OnMcRspChairVip_Rsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptRes = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptRes == nullptr) return 1;
  if (!ptRes->value()) m_tVipList = m_tVipListBefore;
  m_tVipListBefore = m_tVipList;
  MtLogInfo(kTag, "[CMtConfCtrl::OnMcRspChairVip_Rsp] bResult =%d", ptRes->value() ? 1 : 0);
  ForwardIn(pcMsg, "Ev_MT_BLL_Conf_SetVipResult_Ntf", 0);
  return 1;
}

u32 CMtConfCtrl::OnMcInfoTerVip_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpMtId* ptList = MtSrvBodyAs<mt::TRpMtId>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  m_tVipList = *ptList;
  if (m_tVipList.mt_id_size() > static_cast<int>(MT_CONFCTRL_API_LIST_MAX)) {
    MtLogError(kTag, "[CMtConfCtrl::OnMcInfoTerVip_Ntf] %d VIP terminals, the first %u kept", m_tVipList.mt_id_size(),
               MT_CONFCTRL_API_LIST_MAX);
    while (m_tVipList.mt_id_size() > static_cast<int>(MT_CONFCTRL_API_LIST_MAX)) m_tVipList.mutable_mt_id()->RemoveLast();
    *MtSrvBodyAs<mt::TRpMtId>(pcMsg, 0) = m_tVipList;
  }
  m_tVipListBefore = m_tVipList;
  MtLogInfo(kTag, "[CMtConfCtrl::OnMcInfoTerVip_Ntf] m_tVipList = %s ", m_tVipList.ShortDebugString().c_str());
  ForwardIn(pcMsg, "Ev_MT_BLL_Conf_McInfoTerVip_Ntf", 0);
  return 1;
}

u32 CMtConfCtrl::OnUIChairSpecTerSendAss_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 1;
  m_tChairSpecAssSender = *ptId;
  MtLogInfo(kTag, "[CMtConfCtrl::OnUIChairSpecTerSendAss_Cmd] ...");
  ForwardIn(pcMsg, "Ev_Mtpa_ChairSpecTerSendAss_Cmd", 1);
  pcMsg->SetUserData("");
  ForwardIn(pcMsg, "Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf", 0);
  return 1;
}
