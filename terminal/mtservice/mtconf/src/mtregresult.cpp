// CMtReg: the adapter's results, the unreachable retries, the server state
// report, the state question and the login to the conference signalling
// service.
#include <algorithm>

#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtreg.h"
#include "mtsrvagenthandler.h"
#include "mtsrvloginhandler.h"
#include "structagent.pb.h"
#include "structbase.pb.h"

namespace {

const char* const kTag = MT_SRV_CONF_LOG_TAG;
const char* const kH323Tag = "MDL_MTH323";
// Shared by the adapter results passed on by OnRegistResult and the notifications built in
// PostRegResult, so the API sees one message name for both.
const char* const kRegResultNtf = "Ev_MT_BLL_Conf_RegResult_Ntf";

// A number outside the enum gives an empty string, so the log line just ends without a name; the
// validity check has to come before the cast.
std::string ReasonName(u32 dwReason) {
  return mt::EmRegFailedReason_IsValid(static_cast<int>(dwReason))
             ? mt::EmRegFailedReason_Name(static_cast<mt::EmRegFailedReason>(dwReason))
             : std::string();
}

// Forwards under a new name: session cleared, bodies as received.
void Forward(CMtMsg* pcMsg, const char* pchName) {
  CMtServiceAbstractHandler::ForwardNtf(pcMsg, pchName);
}

// A copy of the received message, so that it may be forwarded while the
// handler goes on reading it.
void ForwardCopy(const CMtMsg& tMsg, const char* pchName) {
  // The session id is not carried over, since Forward clears it anyway.
  CMtMsg cCopy;
  cCopy.SetMsgId(tMsg.GetMsgId());
  cCopy.SetUserData(tMsg.GetUserData());
  cCopy.SetReqPath(tMsg.GetReqPath());
  for (u32 i = 0; i < tMsg.GetBodyNum(); i++) cCopy.AddBody(tMsg.GetBody(i));
  Forward(&cCopy, pchName);
}

}  // namespace

// The bodies go in the order protocol, state, reason. OnRegistResult reads the adapter's message
// in the same order and forwards it under this name, so a receiver can parse both alike.
void CMtReg::PostRegResult(u32 dwProtocol, BOOL32 bReg, u32 dwReason) {
  mt::TU32 tPro;
  tPro.set_value(dwProtocol);
  mt::TBOOL32 tReg;
  tReg.set_value(bReg != 0);
  mt::TU32 tReason;
  tReason.set_value(dwReason);
  CMtMsg cMsg;
  cMsg.SetMsgId(kRegResultNtf);
  cMsg.AddBody(&tPro);
  cMsg.AddBody(&tReg);
  cMsg.AddBody(&tReason);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

// ---- Registration results ----------------------------------------------------------------

u32 CMtReg::OnRegistResult(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptPro = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TBOOL32* ptReg = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 1);
  // Only protocol and state are required here. The reason in body 2 is looked up later, and only
  // for a failure.
  if (ptPro == nullptr || ptReg == nullptr) {
    MtLogWarn(kTag, "[CMtReg::OnRegistResult] without protocol or state, dropped");
    return 1;
  }
  const u32 dwPro = ptPro->value();
  const BOOL32 bReg = ptReg->value() ? 1 : 0;
  MtLogInfo(kTag,
            "[CMtReg::OnRegistResult] pro=%u, bReg=%d, m_bGKRegisted=%d, m_bSipRegisted=%d, "
            "m_bRtcRegisted=%d, m_bUIReg=%d",
            dwPro, bReg, m_bGKRegisted, m_bSipRegisted, m_bRtcRegisted, m_bUIReg);
  // This runs before the protocol is looked up, so a success of any protocol clears the count. GK
  // and SIP share it: a SIP success also restarts the count of a GK that is still unreachable.
  if (bReg) m_dwUnreachableRegNum = 0;
  TKind* ptKind = KindOf(dwPro);
  if (ptKind == nullptr) {
    MtLogWarn(kTag, "[CMtReg::OnRegistResult] protocol %u is none of gk, sip, rtc: dropped", dwPro);
    return 1;
  }
  // A success puts the back-off at 3000 ms again, so the next outage starts with short waits. The
  // pointer may be null for a kind without retries.
  if (bReg && ptKind->pdwRetryMs != nullptr) *ptKind->pdwRetryMs = MT_REG_RETRY_MS;

  bool bForwarded = false;
  // Compared before the stored state is overwritten, otherwise a change could never be seen. With
  // m_bUIReg 1 and the state already 0, a failure is still forwarded and clears the flag; the same
  // failure again stays silent unless its reason differs. The flag is shared, so the first result
  // of any kind uses it up.
  if (m_bUIReg || bReg != *ptKind->pbRegisted) {
    ForwardCopy(*pcMsg, kRegResultNtf);
    m_bUIReg = 0;
    bForwarded = true;
  }
  *ptKind->pbRegisted = bReg;
  // The key is written for each result of a known kind, whether or not it was forwarded, so
  // readers of the data share follow the member.
  MtSrvWriteKey(ptKind->pchKey, *ptReg);

  if (!bReg) {
    const mt::TU32* ptReason = MtSrvBodyAs<mt::TU32>(pcMsg, 2);
    // State and key are already updated at this point. Returning here keeps the previous failure
    // reason, arms no retry and sends no server state report.
    if (ptReason == nullptr) {
      MtLogWarn(kTag, "[CMtReg::OnRegistResult] %s failure without reason", ptKind->pchName);
      return 1;
    }
    const u32 dwReason = ptReason->value();
    MtLogInfo(kTag, "[CMtReg::OnRegistResult] %s reg falied failedreason=%s ", ptKind->pchName,
              ReasonName(dwReason).c_str());
    // A new reason reaches the API although the state stayed.
    if (!bForwarded && dwReason != *ptKind->pemFailReason) ForwardCopy(*pcMsg, kRegResultNtf);
    *ptKind->pemFailReason = dwReason;
    // Protocol and reason must belong together: a GK-unreachable reason arriving with the SIP
    // protocol counts as an ordinary failure.
    const bool bUnreachable = (dwPro == mt::em323 && dwReason == mt::emGKUnReachable) ||
                              (dwPro == mt::emsip && dwReason == mt::emSipRegistrarUnReachable);
    // Another GK or SIP failure shows an answer other than unreachable and ends the run, so the
    // count goes back to 0. An RTC failure leaves it alone, as RTC takes no part in these retries.
    if (bUnreachable)
      StartUnreachableRetry(ptKind);
    else if (dwPro != mt::emrtc)
      m_dwUnreachableRegNum = 0;
  }
  // RTC has to be kept out, because ReportServerState treats whatever is not SIP as the
  // gatekeeper.
  if (dwPro == mt::em323 || dwPro == mt::emsip) ReportServerState(dwPro);
  return 1;
}

// Either arms the kind's timer for one more attempt or, with platform sign-in and enough failed
// attempts, asks the sign-in module for another access point. It needs a kind that has a timer and
// a back-off value; OnRegistResult calls it for GK and SIP only.
void CMtReg::StartUnreachableRetry(TKind* ptKind) {
  mt::TBOOL32 tPlatform;
  // A failed read of the key counts as no platform sign-in.
  const bool bPlatform = mtDscGetData("emMt_Cfg_LoginPlatformSrv", &tPlatform) == 0 && tPlatform.value();
  if (!bPlatform) {
    MtLogInfo(kH323Tag, "[CMtRas::OnRegReq] emMt_Cfg_LoginPlatformSrv: tbParam = %d", 0);
    // Keeping the count at 0 makes the test below pass each time, so without platform sign-in the
    // retries go on for as long as the server stays unreachable.
    m_dwUnreachableRegNum = 0;
  }
  MtLogInfo(kTag, "[CMtReg::OnRegistResult] UnreachableRegNum=%u", m_dwUnreachableRegNum);
  // With platform sign-in and one kind failing: the first failure finds 0 and arms, the expiry
  // makes it 1, the second failure arms again, the expiry makes it 2, and the third failure goes
  // on to the sign-in module.
  if (m_dwUnreachableRegNum <= 1) {
    // Platform sign-in uses this fixed wait and leaves the back-off value alone. Otherwise the
    // waits run 3000, 6000, 12000, 24000, 48000 and then 60000 ms, where doubling 48000 is cut to
    // the maximum.
    u32 dwWait = MT_REG_RETRY_MS;
    if (!bPlatform) {
      // Without a new access point to turn to, the retries slow down.
      dwWait = *ptKind->pdwRetryMs;
      *ptKind->pdwRetryMs = std::min(dwWait * 2, MT_REG_RETRY_MAX_MS);
    }
    ptKind->pcTimer->Arm(this, dwWait);
    return;
  }
  // Cleared before the module lookup, so a new round of attempts starts from 0 whatever the lookup
  // gives. No timer is armed on this path.
  m_dwUnreachableRegNum = 0;
  auto* pcLogin = dynamic_cast<CMtServiceLoginHandler*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModLogin));
  if (pcLogin == nullptr) {
    MtLogWarn(kTag, "[CMtReg::OnRegistResult] no sign-in module, no new access point");
    return;
  }
  pcLogin->LoginApsWhenRegUnreachable(0);
}

u32 CMtReg::OnUnreachableTimer(TKind* ptKind, CMessage* pcMsg) {
  // An expiry queued before the timer was killed or armed again is stale.
  if (!ptKind->pcTimer->TakeExpiry(pcMsg)) return 1;
  // The configuration is read afresh at the expiry, because the server may have been disabled
  // while the timer was running; then nothing is sent and the count stays.
  bool bEnabled = false;
  if (ptKind->dwProtocol == mt::em323)
    bEnabled = MtSrvReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable();
  else
    bEnabled = MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").is_enable();
  if (!bEnabled) return 1;
  // Only attempts that are really sent are counted; StartUnreachableRetry tests this number when
  // the next unreachable result arrives.
  m_dwUnreachableRegNum++;
  // Sends the request kept for this kind again, not one rebuilt from the configuration.
  SendRegistReq(ptKind->dwProtocol, *ptKind->ptRegParam, TRUE);
  MtLogInfo(kTag, "[CMtReg::On%sUnReachbleInd] resend, UnreachableRegNum=%u",
            ptKind->dwProtocol == mt::em323 ? "GK" : "Sip", m_dwUnreachableRegNum);
  return 1;
}

// Entry 0 is the gatekeeper and entry 1 is SIP; the log text tables in OnUnKindRegistResult depend
// on the same order.
u32 CMtReg::OnGKUnReachbleInd(CMessage* pcMsg) { return OnUnreachableTimer(&m_atKind[0], pcMsg); }

u32 CMtReg::OnSipUnReachbleInd(CMessage* pcMsg) { return OnUnreachableTimer(&m_atKind[1], pcMsg); }

// Reports one server twice over: as a type and state message, and as a one-entry list handed
// directly to the agent module. It reads the registered members, so the caller must have updated
// them first.
void CMtReg::ReportServerState(u32 dwProtocol) {
  mt::TServerInfos tInfos;
  mt::TServerInfo* ptInfo = tInfos.add_svr_infos();
  u32 dwType = 0;
  BOOL32 bReg = 0;
  if (dwProtocol == mt::emsip) {
    bReg = m_bSipRegisted;
    dwType = mt::emSIP;
    ptInfo->set_svr_ip(MtSrvIpToDotted(MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip()));
  } else {
    bReg = m_bGKRegisted;
    // The gatekeeper is reported as a standard or non-standard H.323 server, depending on the
    // run-time key of the stack.
    const bool bStand = MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsH323StackStand").value();
    dwType = bStand ? mt::emStdH323 : mt::emNonH323;
    ptInfo->set_svr_ip(MtSrvIpToDotted(MtSrvReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").ip()));
  }
  ptInfo->set_svr_type(static_cast<mt::EmServerType>(dwType));
  ptInfo->set_is_svr_con(bReg == 1);
  mt::TU32 tType;
  tType.set_value(dwType);
  mt::TU32 tState;
  tState.set_value(bReg ? mt::emLogin_Succ : mt::emLogin_Err);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_Svr_State_Ntf");
  cMsg.AddBody(&tType);
  cMsg.AddBody(&tState);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  auto* pcAgent = dynamic_cast<CMtServiceAgentHandler*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModAgent));
  // Without an agent module only the direct report is dropped; the message above has already been
  // posted.
  if (pcAgent != nullptr) pcAgent->OnReportConSrvsCmd(tInfos);
}

// ---- Unregistration results --------------------------------------------------------------

u32 CMtReg::OnUnRegResult(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptPro = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  if (ptPro == nullptr) return 1;
  TKind* ptKind = KindOf(ptPro->value());
  if (ptKind == nullptr) return 1;
  const mt::TBOOL32* ptOk = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 1);
  if (ptOk == nullptr) return 1;
  OnUnKindRegistResult(ptKind, ptOk->value() ? 1 : 0);
  return 1;
}

// Both outcomes end in the unregistered state, in the member as well as in the key; only the
// reason differs. m_bUIReg is not consulted, so the API hears of each unregistration result.
void CMtReg::OnUnKindRegistResult(TKind* ptKind, BOOL32 bSucceeded) {
  static const char* const kSuc[] = {"[CMtReg::OnUnGKRegistResult] unreg suc\n",
                                     "[CMtReg::OnUnSipRegistResult] unreg suc",
                                     "[CMtReg::OnUnRtcRegistResult] unreg suc"};
  static const char* const kFail[] = {"[CMtReg::OnUnGKRegistResult] unreg failed\n",
                                      "[CMtReg::OnUSipRegistResult] unreg failed",
                                      "[CMtReg::OnUnRtcRegistResult] unreg failed"};
  // The position in m_atKind picks the log text, so ptKind must point into that array and both
  // tables must keep its order: GK, SIP, RTC.
  const size_t i = static_cast<size_t>(ptKind - m_atKind);
  MtLogInfo(kTag, "%s", bSucceeded ? kSuc[i] : kFail[i]);
  *ptKind->pbRegisted = 0;
  // A refused unregistration is not reported as the success it is not.
  PostRegResult(ptKind->dwProtocol, 0, bSucceeded ? MT_REG_REASON_UNREG_SUC : MT_REG_REASON_UNREG_FAILED);
  mt::TBOOL32 tFalse;
  tFalse.set_value(false);
  MtSrvWriteKey(ptKind->pchKey, tFalse);
}

// ---- Questions and pass-throughs ---------------------------------------------------------

u32 CMtReg::OnRegResult_Req(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptPro = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  if (ptPro == nullptr) {
    MtLogWarn(kTag, "[CMtReg::OnRegResult_Req] without protocol, not answered");
    return 1;
  }
  const TKind* ptKind = KindOf(ptPro->value());
  mt::TU32 tPro(*ptPro);
  mt::TBOOL32 tReg;
  // An unknown protocol is still answered, with its own number and "not registered", so the asker
  // is not left waiting.
  tReg.set_value(ptKind != nullptr && *ptKind->pbRegisted != 0);
  CMtMsg cRsp;
  cRsp.SetMsgId("Ev_MT_BLL_Conf_RegResult_Rsp");
  // Unlike the forwarded notifications, the answer keeps the session and request path of the
  // question, so that it can be matched to the asker.
  cRsp.SetSessionId(pcMsg->GetSessionId());
  cRsp.SetReqPath(pcMsg->GetReqPath());
  cRsp.AddBody(&tPro);
  cRsp.AddBody(&tReg);
  PostTo(&cRsp, MT_SRV_PATH_KEEP);
  MtLogInfo(kTag, "[CMtReg::OnRegResult_Req] protocol=%u, bReg=%d", tPro.value(), tReg.value() ? 1 : 0);
  return 1;
}

u32 CMtReg::OnAuthResult(CMtMsg* pcMsg, u32, u32) {
  mt::TBOOL32 tPlatform;
  const bool bPlatform = mtDscGetData("emMt_Cfg_LoginPlatformSrv", &tPlatform) == 0 && tPlatform.value();
  MtLogInfo(kTag, "[CMtReg::OnAuthResult] bLoginPlatform=%d%s", bPlatform ? 1 : 0,
            bPlatform ? ", dropped" : "");
  // A failed key read counts as no platform sign-in, so the result is forwarded then too.
  if (!bPlatform) Forward(pcMsg, "Ev_MT_BLL_Conf_AuthResult_Ntf");
  return 1;
}

u32 CMtReg::OnGetGKRegMtList_Cmd(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtReg::OnGetGKRegMtList_Cmd] ... ");
  // The received message is renamed and sent on with its bodies as they came. The session is
  // dropped here, and the list later reaches the API through OnGetGkRegMtList_Rsp as a
  // notification.
  pcMsg->SetMsgId("Ev_Mtpa_GetGkRegMtList_Req");
  pcMsg->SetSessionId("");
  GetMcOrPaDst(pcMsg);
  return 1;
}

u32 CMtReg::OnGetGkRegMtList_Rsp(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtReg::OnGetGkRegMtList_Rsp] ... ");
  Forward(pcMsg, "Ev_MT_BLL_Conf_GetGkRegMtList_Ntf");
  return 1;
}

// ---- Conference signalling service -------------------------------------------------------

u32 CMtReg::OnLoginCsv_Cmd(CMtMsg* pcMsg, u32, u32) {
  const auto* ptAddr = MtSrvBodyAs<mt::TNetAddr>(pcMsg, 0);
  MtLogInfo(kTag, "[CMtReg::OnLoginCsv_Cmd] ... %s",
            ptAddr != nullptr ? MtRedactedShortDebugString(*ptAddr).c_str() : "");
  // m_bCVSRegisted takes the requested state before the service has answered. A successful login
  // then finds 1 equal to 1 in OnLoginRst_Ntf, and it is this flag that still gets it reported.
  m_bUIReg = 1;
  m_bCVSRegisted = 1;
  Forward(pcMsg, "Ev_MtIsv_Login_Cmd");
  return 1;
}

u32 CMtReg::OnLogoutCsv_Cmd(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtReg::OnLogoutCsv_Cmd] ... ");
  m_bUIReg = 1;
  // Set ahead of the answer, as for the login; the flag above lets the result through although the
  // state no longer changes.
  m_bCVSRegisted = 0;
  Forward(pcMsg, "Ev_MtIsv_Logout_Cmd");
  return 1;
}

u32 CMtReg::OnLoginRst_Ntf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtReg::OnLoginRst_Ntf] ... ");
  const mt::TBOOL32* ptSuc = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  const mt::TU32* ptCode = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptSuc == nullptr || ptCode == nullptr) {
    MtLogWarn(kTag, "[CMtReg::OnLoginRst_Ntf] without state or code, dropped");
    return 1;
  }
  const BOOL32 bReg = ptSuc->value() ? 1 : 0;
  MtLogInfo(kTag, "[CMtReg::OnLoginRst_Ntf]  bReg=%d, m_bCVSRegisted=%d, m_bUIReg=%d", bReg,
            m_bCVSRegisted, m_bUIReg);
  // Worked out before either member is overwritten, since both feed the decision. With flag 0 and
  // state 1, a result of 0 is reported as a lost login, while a repeated 1 is not.
  const bool bNotify = m_bUIReg || m_bCVSRegisted != bReg;
  if (bNotify) m_bUIReg = 0;
  m_bCVSRegisted = bReg;
  if (bNotify) PostRegResult(mt::emqencloud, bReg, ptCode->value());
  MtLogInfo(kTag, "[CMtReg::OnLoginRst_Ntf] ptSuc = %d ", bReg);
  return 1;
}
