// CMtCall: the point-to-point flows (make, accept, reject, hang up, incoming,
// connected, disconnected, missed) and the pre-judgement of a strongly
// authenticated call.
#include <algorithm>

#include "mtcall.h"
#include "mtchanmgr.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtsrvagenthandler.h"
#include "mtsrvpeerops.h"
#include "mtsrvsechandler.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtutils/mtutils.h"
#include "structagent.pb.h"

namespace {

const char* const kTag = MT_SRV_CONF_LOG_TAG;

std::string StateName(u32 dwState) {
  return mt::EmMtCallState_IsValid(static_cast<int>(dwState))
             ? mt::EmMtCallState_Name(static_cast<mt::EmMtCallState>(dwState))
             : std::to_string(dwState);
}

std::string ReasonName(u32 dwReason) {
  return mt::EmMtCallDisReason_IsValid(static_cast<int>(dwReason))
             ? mt::EmMtCallDisReason_Name(static_cast<mt::EmMtCallDisReason>(dwReason))
             : std::to_string(dwReason);
}

template <class T>
bool ReadKey(const char* pchKey, T* ptOut) {
  if (mtDscGetData(pchKey, ptOut) == 0) return true;
  ptOut->Clear();
  return false;
}

// The last alias of the type; empty when there is none.
std::string LastAliasOf(const mt::TRpMtAlias& tList, mt::EmMtAliasType emType) {
  std::string str;
  for (const mt::TMtAlias& t : tList.alias())
    if (t.type() == emType) str = t.alias();
  return str;
}

mt::TMTTime LocalTime() {
  TMtLocalTime tNow{};
  MtGetLocalTime(&tNow);
  mt::TMTTime t;
  t.set_year(static_cast<u32>(tNow.nYear));
  t.set_month(static_cast<u32>(tNow.nMonth));
  t.set_day(static_cast<u32>(tNow.nDay));
  t.set_hour(static_cast<u32>(tNow.nHour));
  t.set_minute(static_cast<u32>(tNow.nMinute));
  t.set_second(static_cast<u32>(tNow.nSecond));
  t.set_microsecond(static_cast<u32>(tNow.nMilliSecond) * 1000u);
  return t;
}

}  // namespace

// ---- Make call ---------------------------------------------------------------------------------

u32 CMtCall::OnMakeCallCmd(CMtMsg* pcMsg, u32, u32) {
  mt::TBOOL32 tStrong;
  if (ReadKey("emMt_Cfg_TEnableStrongAut", &tStrong) && tStrong.value()) {
    CMtServiceSecHandler* pcSec = MtCallSecHandler();
    if (pcSec != nullptr) {
      pcSec->StartStrongAutCall(pcMsg);
    } else {
      MtLogError(kTag, "[CMtCall::OnMakeCall] strong auth on but no security module, no call");
      ReleaseWhenMakeCall(mt::emDisConnect_AuthenticationErr);
    }
    return 1;
  }
  return OnMakeCall(pcMsg);
}

u32 CMtCall::OnMakeCall(CMtMsg* pcMsg) {
  MtLogInfo(kTag, "[CMtCall::OnMakeCall]: m_emCallState=%s", StateName(m_emCallState).c_str());
  if (m_emCallState != mt::emCallIdle) return 1;
  mt::TMTSatelliteFlag tSate;
  if (ReadKey("emMt_Rt_IsSatelliteMT", &tSate) && tSate.is_sate() && !tSate.p2p_enable()) {
    MtLogError(kTag, "[CMtCall::OnMakeCall] local Sate do not has p2p right, not be allowed to makecall, return");
    return 1;
  }
  const mt::TMtCallParam* ptIn = MtSrvBodyAs<mt::TMtCallParam>(pcMsg, 0);
  if (ptIn == nullptr) {
    MtLogWarn(kTag, "[CMtCall::OnMakeCall] no TMtCallParam, dropped");
    return 1;
  }
  mt::TMtCallParam tParam(*ptIn);
  m_emConfProtocol = tParam.conf_protocol();
  AdjustCallParam(&tParam, TRUE);
  m_tCallParam = tParam;
  m_tPeerAddr = tParam.called_addr();
  m_tPeerAlias = tParam.called_alias();
  m_wCallbitrate = static_cast<u16>(std::min<u32>(tParam.call_rate(), 0xFFFFu));
  AdjustCallBitrate();
  tParam.set_call_rate(m_wDownBitrate);
  m_tCallParam.set_call_rate(m_wDownBitrate);
  m_bCaller = 1;
  m_bCreateConf = tParam.bcreate_conf() ? 1 : 0;
  if (m_bCreateConf) {
    m_tCreateConfMtList = tParam.mt_list();
    PostRecord(RecordCreateCall(tParam));
  } else {
    PostRecord(RecordP2PCall(tParam));
  }
  u32 dwReason = mt::emDisconnect_End;
  if (tParam.conf_protocol() == mt::emrtc) {
    mt::TBOOL32 tRtc;
    if (!ReadKey("emMt_Rt_IsRtcRigisted", &tRtc) || !tRtc.value()) {
      dwReason = mt::emDisConnect_NotRegedToCallFailed;
      MtLogError(kTag, "[CMtCall::OnMakeCall] Rtc Rigist Failed, Call E164&Alias not be allowed , return");
    }
  }
  if (dwReason != mt::emDisconnect_End) {
    MtLogInfo(kTag, "[CMtCall::MakeCall] PreJudgeMakeCall is FALSE, emReason=%d ", dwReason);
    ReleaseWhenMakeCall(dwReason);
    return 1;
  }
  mt::TRpMtCap tCap = BuildCapSets();
  CMtMsg cCmd;
  cCmd.SetMsgId("Ev_Mtpa_MakeCall_Cmd");
  cCmd.AddBody(&tParam);
  cCmd.AddBody(&tCap);
  GetMcOrPaDst(&cCmd);
  SetState(mt::emCallOuting);
  ShowCallParam(tParam);
  CallLinkStateNotify();
  return 1;
}

BOOL32 CMtCall::PreJudgeStrongAuth(const mt::TMtCallParam& tParam) {
  if (tParam.conf_protocol() == mt::emsip) {
    mt::TBOOL32 tSip;
    if (!ReadKey("emMt_Rt_IsSipRigisted", &tSip) || !tSip.value()) {
      MtLogInfo(kTag, "[CMtCall::PreJudgeStrongAuth] Sip Rigist Failed, return");
      return FALSE;
    }
  }
  if (tParam.conf_protocol() == mt::em323) {
    MtLogInfo(kTag, "[CMtCall::PreJudgeStrongAuth] H323 is not support strong auth, return");
    return FALSE;
  }
  if (tParam.call_addr_type() != mt::emAddrE164) {
    MtLogInfo(kTag, "[CMtCall::PreJudgeStrongAuth] Not E164 is not support strong auth, return");
    return FALSE;
  }
  CMtServiceSecHandler* pcSec = MtCallSecHandler();
  if (pcSec != nullptr && pcSec->GetSecAutState() == mt::emSecAuting) {
    MtLogInfo(kTag, "[CMtCall::PreJudgeStrongAuth]MT is strongAuthing, return");
    return FALSE;
  }
  return TRUE;
}

// ---- Accept, reject, hang up --------------------------------------------------------------------

u32 CMtCall::OnAcceptCallCmd(CMtMsg*, u32, u32) { return OnAcceptCall(); }

u32 CMtCall::OnAcceptCall() {
  MtLogInfo(kTag, "[CMtCall::OnAcceptCall]:m_emCallState =%s", StateName(m_emCallState).c_str());
  if (m_emCallState != mt::emCallRasConfJoining && m_emCallState != mt::emCallRasConfCreating &&
      m_emCallState != mt::emCallIncoming)
    return 1;
  if (m_emCallState == mt::emCallIncoming) PostRecord(RecordRecvOrMissed(m_tCallParam, FALSE));
  mt::TMtCallParam tAnswer;
  AdjustCallParam(&tAnswer, FALSE);
  if (m_emPeerEndpointType != mt::emEndpointTypeMCU || m_bPeerStack5p0) {
    AdjustCallBitrate();
    tAnswer.set_call_rate(m_wDownBitrate);
  } else {
    m_wUpBitrate = m_wCallbitrate;
    m_wDownBitrate = m_wCallbitrate;
    tAnswer.set_call_rate(m_wCallbitrate);
  }
  mt::TRpMtCap tCap = BuildCapSets();
  CMtMsg cCmd;
  cCmd.SetMsgId("Ev_Mtpa_AcceptCall_Cmd");
  cCmd.AddBody(&tAnswer);
  cCmd.AddBody(&tCap);
  GetMcOrPaDst(&cCmd);
  SetState(mt::emCallAccepted);
  CallLinkStateNotify();
  ShowCallParam(tAnswer);
  return 1;
}

u32 CMtCall::OnRejectCall(CMtMsg*, u32, u32) {
  MtLogInfo(kTag, "[CMtCall::OnRejectCall]: call state is %s", StateName(m_emCallState).c_str());
  if (m_emCallState != mt::emCallIncoming) return 1;
  SetState(mt::emCallHanging);
  HangupToMtpa(mt::emDisconnect_Rejected);
  CallLinkStateNotify();
  PostRecord(RecordRecvOrMissed(m_tCallParam, FALSE));
  return 1;
}

u32 CMtCall::OnHangupCallCmd(CMtMsg* pcMsg, u32, u32) {
  CMtServiceSecHandler* pcSec = MtCallSecHandler();
  if (pcSec != nullptr && pcSec->GetSecAutState() == mt::emSecAuting) {
    mt::TU32 tOne;
    tOne.set_value(1);
    CMtMsg cCancel;
    cCancel.SetMsgId("Ev_MT_BLL_CancelStrongAut_Cmd");
    cCancel.AddBody(&tOne);
    PostTo(&cCancel, MT_SRV_PATH_KEEP);
    MtLogInfo(kTag, "[CMtCall::OnHangupCall]: SecAuting...");
    return 1;
  }
  return OnHangupCall(pcMsg);
}

u32 CMtCall::OnHangupCall(CMtMsg* pcMsg) {
  MtLogInfo(kTag, "[CMtCall::OnHangupCall]: callsate=%s", StateName(m_emCallState).c_str());
  if (m_emCallState == mt::emCallIdle || m_emCallState == mt::emCallHanging) return 1;
  const mt::TU32* ptReason = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  if (ptReason == nullptr) return 1;
  m_emDisReason = ptReason->value();
  MtLogInfo(kTag, "[CMtCall::OnHangupCall] hangup_reason=%s", ReasonName(m_emDisReason).c_str());
  if (m_emCallState == mt::emCallRasConfJoining || m_emCallState == mt::emCallRasConfCreating) {
    const bool bJoining = m_emCallState == mt::emCallRasConfJoining;
    SetState(mt::emCallIdle);
    CMtMsg cClear;
    cClear.SetMsgId(bJoining ? "Ev_Mtpa_RasClearJoinConf_Cmd" : "Ev_Mtpa_RasClearCreateConf_Cmd");
    GetMcOrPaDst(&cClear);
    CallLinkStateNotify();
    ResetCall();
    return 1;
  }
  SetState(mt::emCallHanging);
  CallLinkStateNotify();
  m_bAutoRetry = 0;
  HangupToMtpa(m_emDisReason);
  return 1;
}

// ---- Indications --------------------------------------------------------------------------------

bool CMtCall::IsKnownPeer(const std::string& strAlias) {
  if (strAlias.empty()) return false;
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (MtSrvPeerIsInRoster(tOps, strAlias)) return true;
  return MtSrvPeerIsInAddrBook(tOps, strAlias);
}

u32 CMtCall::OnCallincomingInd(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtCall::OnCallincomingInd]: m_emCallState=%s", StateName(m_emCallState).c_str());
  if (m_emCallState != mt::emCallIdle && m_emCallState != mt::emCallRasConfJoining &&
      m_emCallState != mt::emCallRasConfCreating)
    return 1;
  const mt::TMtCallParam* ptParam = MtSrvBodyAs<mt::TMtCallParam>(pcMsg, 0);
  if (ptParam == nullptr) return 1;
  const mt::TMtCallParam tParam(*ptParam);
  m_tCallParam = tParam;
  KillTimer(EV_MTCALL_SEC_WAIT_TIMER);
  const std::string strPeerE164 = LastAliasOf(tParam.calling_alias(), mt::emE164);
  m_bCaller = 0;
  m_emConfProtocol = tParam.conf_protocol();
  m_tPeerAddr = tParam.calling_addr();
  m_tPeerAlias = tParam.calling_alias();
  m_strPeerProductId = tParam.peer_product_id();
  m_strPeerVersionId = tParam.peer_version_id();
  m_emPeerEndpointType = tParam.endpoint_type();
  m_bPeerSupportSubConfList = tParam.is_peer_support_confsub() ? 1 : 0;
  m_bPeerStack5p0 = tParam.is_peerstack_5p0() ? 1 : 0;
  m_wCallbitrate = static_cast<u16>(std::min<u32>(tParam.call_rate(), 0xFFFFu));
  if (m_wCallbitrate == 0) m_bRateFromConnect = 1;

  if (m_emCallState == mt::emCallRasConfCreating) {
    if (m_tConfE164.value().empty()) {
      MtLogError(kTag, "[CMtCall::OnCallincomingInd] create conf, conf e164 is null, return");
    } else if (strPeerE164 == m_tConfE164.value()) {
      m_cCreateTimer.Cancel(this);
      MtLogInfo(kTag, "[CMtCall::OnCallincomingInd], create conf is incoming");
      OnAcceptCall();
    } else {
      HangupToMtpa(mt::emDisconnect_PeerInConf);
      MtLogWarn(kTag, "[CMtCall::OnCallincomingInd] createconf, peere164=%s is not createconf e164=%s, return",
                strPeerE164.c_str(), m_tConfE164.value().c_str());
    }
    return 1;
  }
  if (m_emCallState == mt::emCallRasConfJoining) {
    if (strPeerE164 == m_tConfE164.value()) {
      m_cJoinTimer.Cancel(this);
      MtLogInfo(kTag, "[CMtCall::OnCallincomingInd], join conf is incoming");
      OnAcceptCall();
    } else {
      HangupToMtpa(mt::emDisconnect_PeerInConf);
      PostRecord(RecordRecvOrMissed(tParam, TRUE));
      PostCallMissed(tParam);
      MtLogWarn(kTag, "[CMtCall::OnCallincomingInd] joinconf, peere164=%s is not joinconf e164=%s, return",
                strPeerE164.c_str(), m_tConfE164.value().c_str());
    }
    return 1;
  }
  if (m_emPeerEndpointType == mt::emEndpointTypeMCU) m_tConfE164.set_value(strPeerE164);
  mt::TU32 tMode;
  // An unreadable mode must not take a call by itself.
  if (!ReadKey("emMt_Cfg_AnswerMode", &tMode)) tMode.set_value(mt::emAnswerModeManu);
  const u32 dwMode = tMode.value();
  MtLogInfo(kTag, "[CMtCall::OnCallincomingInd], AnswerMode=%s",
            mt::EmAnswerMode_IsValid(static_cast<int>(dwMode))
                ? mt::EmAnswerMode_Name(static_cast<mt::EmAnswerMode>(dwMode)).c_str()
                : std::to_string(dwMode).c_str());
  if (dwMode == mt::emAnswerModeNegative) {
    SetState(mt::emCallHanging);
    HangupToMtpa(mt::emDisconnect_PeerNoDisturb);
    CallLinkStateNotify();
    MtLogWarn(kTag, "[CMtCall::OnCallincomingInd] Call incoming. But No Disturb. So hangup. ");
    PostRecord(RecordRecvOrMissed(tParam, TRUE));
    PostCallMissed(tParam);
    return 1;
  }
  if (m_emPeerEndpointType == mt::emEndpointTypeMT) {
    mt::TBOOL32 tFw;
    if (ReadKey("emMt_Cfg_UseCallFW", &tFw) && tFw.value()) {
      bool bKnown = false;
      for (const mt::TMtAlias& t : m_tPeerAlias.alias()) {
        if (IsKnownPeer(t.alias())) {
          bKnown = true;
          break;
        }
      }
      if (!bKnown) {
        SetState(mt::emCallHanging);
        HangupToMtpa(mt::emDisconnect_NotInPeerContact);
        CallLinkStateNotify();
        MtLogWarn(kTag, "[CMtCall::OnCallincomingInd] Call incoming. NotInPeerContact. So hangup. ");
        PostRecord(RecordRecvOrMissed(tParam, TRUE));
        PostCallMissed(tParam);
        return 1;
      }
    }
  }
  const u32 dwOnline = MtSrvPeerOnlineState(MtSrvGetPeerOps());
  MtLogInfo(kTag, "[CMtCall::OnCallincomingInd] emOnlineState=%s",
            mt::EmMtOnlineState_IsValid(static_cast<int>(dwOnline))
                ? mt::EmMtOnlineState_Name(static_cast<mt::EmMtOnlineState>(dwOnline)).c_str()
                : std::to_string(dwOnline).c_str());
  SetState(mt::emCallIncoming);
  if (dwOnline == mt::em_state_leave || dwMode != mt::emAnswerModeAuto) {
    CallLinkStateNotify();
    return 1;
  }
  OnAcceptCall();
  return 1;
}

u32 CMtCall::OnCallConnectedInd(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtCall::OnCallConnectedInd] bCaller=%d, callstate=%s", m_bCaller,
            StateName(m_emCallState).c_str());
  if (m_emCallState != mt::emCallOuting && m_emCallState != mt::emCallAccepted && m_emCallState != mt::emCallMCC) {
    MtLogInfo(kTag, "[CMtCall::OnCallConnectedInd]  callstate is wrong ...... ");
    return 1;
  }
  const mt::TMtCallParam* ptParam = MtSrvBodyAs<mt::TMtCallParam>(pcMsg, 0);
  if (ptParam == nullptr) return 1;
  const mt::TMtCallParam tParam(*ptParam);
  MtLogInfo(kTag, "[CMtCall::OnCallConnectedInd]m_wUpBitrate = %d", m_wUpBitrate);
  MtLogInfo(kTag, "[CMtCall::OnCallConnectedInd]CallParam:%s", MtRedactedShortDebugString(tParam).c_str());
  const u16 wRate = static_cast<u16>(std::min<u32>(tParam.call_rate(), 0xFFFFu));
  if (wRate != 0) {
    if (m_bRateFromConnect) {
      m_wCallbitrate = wRate;
      m_wUpBitrate = std::min(wRate, m_wUpBitrate);
      m_wDownBitrate = std::min(wRate, m_wDownBitrate);
    } else {
      m_wUpBitrate = std::min(wRate, m_wUpBitrate);
    }
    if (m_pcChanMgr != nullptr) m_pcChanMgr->SetSndTotalMaxBitrate();
  }
  if (m_bCaller) {
    m_tPeerAddr = tParam.called_addr();
    m_tPeerAlias = tParam.called_alias();
    m_strPeerProductId = tParam.peer_product_id();
    m_strPeerVersionId = tParam.peer_version_id();
    m_emPeerEndpointType = tParam.endpoint_type();
    m_bPeerSupportSubConfList = tParam.is_peer_support_confsub() ? 1 : 0;
    m_bPeerStack5p0 = tParam.is_peerstack_5p0() ? 1 : 0;
  }
  m_bEncrypt = tParam.bencrypt() ? 1 : 0;
  m_dwPeerVendor = tParam.peer_vender_id();
  m_tConfEstablishedTime = LocalTime();
  MtLogInfo("MDL_MTH323",
            "[CMtCall::OnCallConnectedInd] year=%d, day=%d, month=%d, hour=%d, minute=%d, second=%d, micrsec=%d",
            m_tConfEstablishedTime.year(), m_tConfEstablishedTime.day(), m_tConfEstablishedTime.month(),
            m_tConfEstablishedTime.hour(), m_tConfEstablishedTime.minute(), m_tConfEstablishedTime.second(),
            m_tConfEstablishedTime.microsecond());
  const bool bMcu = m_emPeerEndpointType == mt::emEndpointTypeMCU;
  if (m_emCallState != mt::emCallMCC) {
    if (bMcu) {
      SetState(mt::emCallConnected);
      m_cWaitMccTimer.Arm(this, MT_CALL_WAIT_MCC_MS);
    } else {
      SetState(mt::emCallP2P);
    }
  }
  CallLinkStateNotify();

  mt::TString tCallId;
  tCallId.set_value(tParam.callid());
  CMtMsg cId;
  cId.SetMsgId("Ev_MT_BLL_Conf_Callid_Ntf");
  cId.AddBody(&tCallId);
  PostTo(&cId, MT_SRV_PATH_KEEP);
  mt::TBOOL32 tEnc;
  tEnc.set_value(m_bEncrypt != 0);
  CMtMsg cEnc;
  cEnc.SetMsgId("Ev_MT_BLL_Conf_CallEncrypt_Ntf");
  cEnc.AddBody(&tEnc);
  PostTo(&cEnc, MT_SRV_PATH_KEEP);

  // Media settings for the media processing module.
  mt::TU8 tLevel;
  mt::TPrsParam tPrs;
  bool bAud = true;
  bool bPrs = true;
  if (m_dwPeerVendor == 2) {
    mt::TBOOL32 tPrec;
    if (!ReadKey("emMt_Cfg_AudioPrecedence", &tPrec)) {
      MtLogInfo("MDL_MTSERVICE", "[CMtCall::OnCallConnectedInd]get key emMt_Cfg_AudioPrecedence failed!");
      bAud = false;
    } else {
      tLevel.set_value(tPrec.value() ? 1 : 0);
      MtLogInfo("MDL_MTSERVICE", "[CMtCall::OnCallConnectedInd]tLevel.value->%d", tLevel.value());
    }
    if (!ReadKey("emMt_Cfg_LostPktResend", &tPrs)) {
      MtLogInfo("MDL_MTSERVICE", "[CMtCall::OnCallConnectedInd]get key emMt_Cfg_LostPktResend failed!");
      bPrs = false;
    }
  }
  if (bAud) {
    CMtMsg cAud;
    cAud.SetMsgId("Ev_MT_CodecSetAudPrecedence_Cmd");
    cAud.AddBody(&tLevel);
    PostTo(&cAud, MT_SRV_PATH_KEEP);
  }
  if (bPrs) {
    CMtMsg cPrs;
    cPrs.SetMsgId("Ev_MT_CodecSetPrsParam_Cmd");
    cPrs.AddBody(&tPrs);
    PostTo(&cPrs, MT_SRV_PATH_KEEP);
  }
  mt::TMTFecInfo tFec;
  ReadKey("emMt_Cfg_FEC", &tFec);
  auto postFec = [](bool a, bool b) {
    mt::TBOOL32 t1;
    t1.set_value(a);
    mt::TBOOL32 t2;
    t2.set_value(b);
    CMtMsg cFec;
    cFec.SetMsgId("Ev_MT_Codec_EnableFec");
    cFec.AddBody(&t1);
    cFec.AddBody(&t2);
    PostTo(&cFec, MT_SRV_PATH_KEEP);
  };
  if (!bMcu && tFec.is_enable()) postFec(true, true);
  postFec(false, true);

  // Agent status.
  const mt::TMtTerminalName tName = MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
  if (bMcu) {
    MtLogInfo(kTag, "m_tConfE164.value() = %s", m_tConfE164.value().c_str());
    PostAgentStatus(mt::emCallMCC, m_tConfE164.value());
  } else if (m_bCaller) {
    MtLogInfo(kTag, "tName.e164() = %s", tName.e164().c_str());
    PostAgentStatus(mt::emCallP2P, tName.e164());
  } else {
    MtLogInfo(kTag, "tRpAlias.alias_size() = %d", tParam.called_alias().alias_size());
    std::string strOwn;
    int nIdx = 0;
    for (const mt::TMtAlias& t : tParam.called_alias().alias()) {
      MtLogInfo(kTag, "tAlias.type() = %d, tAlias.alias() = %s, nIdx = %d", t.type(), t.alias().c_str(), nIdx++);
      if (t.type() == mt::emE164) strOwn = t.alias();
    }
    PostAgentStatus(mt::emCallP2P, strOwn);
  }

  // Black border, except towards phones.
  const u32 dwModel = MtModelByProductId(m_strPeerProductId.c_str());
  const bool bPhone = dwModel == 3 || dwModel == 8 || dwModel == 18 || dwModel == 19 ||
                      (dwModel == 0 && m_strPeerProductId.find("phone") != std::string::npos);
  if (!bPhone) {
    mt::TBOOL32 tOn;
    tOn.set_value(true);
    CMtMsg cBorder;
    cBorder.SetMsgId("Ev_MT_CodecVidEncAddBlackBorder_Cmd");
    cBorder.AddBody(&tOn);
    PostTo(&cBorder, MT_SRV_PATH_KEEP);
    MtLogInfo(kTag, "[CMtCall::OnCallConnectedInd] post Ev_MT_CodecVidEncAddBlackBorder_Cmd ...");
  }
  if (!bMcu) SetTimer(EV_MTCALL_BANDWIDTH_TIMER, MT_CALL_BANDWIDTH_MS, 0);
  return 1;
}

void CMtCall::PostAgentStatus(u32 dwState, const std::string& strConfE164) {
  mt::TAgentConfStatus tStatus;
  tStatus.set_conf_status(static_cast<mt::EmMtCallState>(dwState));
  tStatus.set_mt_e164(MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName").e164());
  tStatus.set_conf_e164(strConfE164);
  tStatus.set_bitrate(m_wUpBitrate);
  CMtServiceAgentHandler* pcAgent =
      dynamic_cast<CMtServiceAgentHandler*>(CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModAgent));
  if (pcAgent != nullptr) pcAgent->OnConfStatusCmd(tStatus);
}

u32 CMtCall::OnCallDisConnectedInd(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptReason = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  if (ptReason == nullptr) return 1;
  if (m_emDisReason == mt::emDisconnect_End) m_emDisReason = ptReason->value();
  MtLogInfo(kTag, "[CMtCall::OnCallDisConnectedInd]: m_emCallState=%s, emReason=%s", StateName(m_emCallState).c_str(),
            ReasonName(ptReason->value()).c_str());
  if (m_emCallState == mt::emCallRasConfJoining || m_emCallState == mt::emCallRasConfCreating) {
    MtLogInfo(kTag, "[CMtCall::OnCallDisConnectedInd]: the not waiting call is hangup");
    return 1;
  }
  if (m_emCallState == mt::emCallIdle) return 1;
  if (m_emCallState == mt::emCallIncoming) PostRecord(RecordRecvOrMissed(m_tCallParam, TRUE));
  std::string strConfE164 = m_tConfE164.value();
  if (m_emCallState == mt::emCallP2P) {
    strConfE164 = m_bCaller ? MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName").e164()
                            : LastAliasOf(m_tPeerAlias, mt::emE164);
  }
  PostAgentStatus(mt::emCallIdle, strConfE164);
  SetState(mt::emCallIdle);
  ArmAutoCallIfEnabled(TRUE);
  MtLogInfo(kTag, "[CMtCall::OnCallDisConnectedInd] ReleaseCallProcess");
  ReleaseCallProcess();
  mt::TU32 tEnc;
  tEnc.set_value(m_emEncryptType);
  MtSrvWriteKey("emMt_Rt_EncryptType", tEnc);
  return 1;
}

u32 CMtCall::OnCallMissed(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtCallParam* ptParam = MtSrvBodyAs<mt::TMtCallParam>(pcMsg, 0);
  if (ptParam == nullptr) return 1;
  PostRecord(RecordRecvOrMissed(*ptParam, TRUE));
  PostCallMissed(*ptParam);
  return 1;
}
