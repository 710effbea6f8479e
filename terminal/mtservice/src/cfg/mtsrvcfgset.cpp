// Module 0: the set frame over the set rows and the effects of the settings
// on running services.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <atomic>
#include <unordered_map>

#include "cfg/mtsrvcfghandler.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtmsg/mtroutestr.h"
#include "mtservice/mtservice.h"
#include "mtsrvinner.h"
#include "mtsrvloginhandler.h"
#include "mtsrvpeerops.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace pb = google::protobuf;

namespace {

const char kSetClass[] = "CMtServiceCfgHandler";

const TMtCfgSetRow* FindCfgSetRow(const std::string& strName) {
  static const std::unordered_map<std::string, const TMtCfgSetRow*> s_map = [] {
    std::unordered_map<std::string, const TMtCfgSetRow*> m;
    for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) {
      m.emplace(MtCfgSetReqName(MtCfgSetRows()[i]), &MtCfgSetRows()[i]);
    }
    return m;
  }();
  auto it = s_map.find(strName);
  return it == s_map.end() ? nullptr : it->second;
}

// Rows whose handler also leaves a missing body unhandled.
bool CfgRowChecksBody(const TMtCfgSetRow& tRow) {
  return tRow.emFx == EmMtCfgSetFx::Wizard || tRow.emFx == EmMtCfgSetFx::VidEncQc ||
         tRow.emFx == EmMtCfgSetFx::PostResult;
}

// Each missing peer operation is named once in the log of a module.
enum EmCfgPeerOp : u32 { emOpGk, emOpSip, emOpRtc, emOpAutoCall, emOpStatus, emOpNum };
const char* const kPeerOpNames[emOpNum] = {"OnGkParamChange", "OnSipRegParamChanged",
                                           "OnRtcRegParamChange", "AutoCallParamChanged",
                                           "OnSendStatusToPeer"};
std::atomic<bool> g_abPeerOpLogged[emOpNum];

void CfgPeerOpMissing(EmCfgPeerOp emOp) {
  if (!g_abPeerOpLogged[emOp].exchange(true)) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s] no %s installed: the setting is stored, nothing more\n",
              kSetClass, kPeerOpNames[emOp]);
  }
}

void CfgOnGkParamChange(u32 dwReport) {
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (tOps.pfOnGkParamChange == nullptr) return CfgPeerOpMissing(emOpGk);
  tOps.pfOnGkParamChange(dwReport);
}

void CfgOnSipRegParamChanged(u32 dwReport) {
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (tOps.pfOnSipRegParamChanged == nullptr) return CfgPeerOpMissing(emOpSip);
  tOps.pfOnSipRegParamChanged(dwReport);
}

void CfgOnRtcRegParamChange(u32 dwReport) {
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (tOps.pfOnRtcRegParamChange == nullptr) return CfgPeerOpMissing(emOpRtc);
  tOps.pfOnRtcRegParamChange(dwReport);
}

void CfgAutoCallParamChanged() {
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (tOps.pfAutoCallParamChanged == nullptr) return CfgPeerOpMissing(emOpAutoCall);
  tOps.pfAutoCallParamChanged();
}

void CfgSendStatusToPeer() {
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (tOps.pfSendStatusToPeer == nullptr) return CfgPeerOpMissing(emOpStatus);
  tOps.pfSendStatusToPeer();
}

// A store write beside the row's own key (mirrors, the SIP cycle).
void CfgStoreAside(const char* pchMember, const char* pchKey, const pb::Message& tValue) {
  if (mtDscSetData(pchKey, &tValue) != 0) {
    MtLogError(MT_SRV_LOG_TAG, "[%s::%s] store of %s failed\n", kSetClass, pchMember, pchKey);
  }
}

// Posts a new record under the name with the bodies, session string and
// path empty; PostTo's result.
u32 CfgPostNew(const char* pchName, pb::Message* pcBody0, pb::Message* pcBody1 = nullptr,
               const std::string& strUserData = std::string()) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.AddBody(pcBody0);
  cMsg.AddBody(pcBody1);
  if (!strUserData.empty()) cMsg.SetUserData(strUserData);
  return CMtServiceAbstractHandler::PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

}  // namespace

struct CMtServiceCfgHandler::TSetCtx {
  const TMtCfgSetRow& tRow;
  CMtMsg* pcReq;
  pb::Message* pcBody;
  std::string strKey;
  BOOL32 bStored;
};

// ---- The frame ---------------------------------------------------------------------------------

void CMtServiceCfgHandler::ForgetMissingPeerOps() {
  for (std::atomic<bool>& bLogged : g_abPeerOpLogged) bLogged.store(false);
}

void CMtServiceCfgHandler::LogRow(const TSetCtx& tCtx, EmMtCfgLogAt emAt) {
  const TMtCfgSetRow& tRow = tCtx.tRow;
  if (tRow.pchLogText == nullptr || tRow.emLogAt != emAt) return;
  std::string strValue;
  switch (tRow.emLogArg) {
    case EmMtCfgLogArg::None:
      break;
    case EmMtCfgLogArg::U32:
      strValue = std::to_string(static_cast<mt::TU32*>(tCtx.pcBody)->value());
      break;
    case EmMtCfgLogArg::Bool:
      strValue = static_cast<mt::TBOOL32*>(tCtx.pcBody)->value() ? "1" : "0";
      break;
    case EmMtCfgLogArg::SipEnable:
      strValue = static_cast<mt::TMtSipSvrAddr*>(tCtx.pcBody)->is_enable() ? "1" : "0";
      break;
    case EmMtCfgLogArg::Record:
      // Passwords of the record are masked.
      strValue = MtRedactedDebugString(*tCtx.pcBody);
      break;
  }
  // The quality-of-service line has always begun "[ ".
  const char* pchOpen = tRow.emFx == EmMtCfgSetFx::IPQoS ? "[ " : "[";
  MtLogInfo(MT_SRV_LOG_TAG, "%s%s::%s]%s%s%s", pchOpen, kSetClass, tRow.pchMember, tRow.pchLogText,
            strValue.c_str(), tRow.pchLogEnd);
}

BOOL32 CMtServiceCfgHandler::StoreValue(TSetCtx& tCtx, const pb::Message& tValue) {
  tCtx.bStored = mtDscSetData(tCtx.strKey, &tValue) == 0 ? TRUE : FALSE;
  if (!tCtx.bStored) {
    MtLogError(MT_SRV_LOG_TAG, "[%s::%s] store of %s failed, no configuration command\n",
               kSetClass, tCtx.tRow.pchMember, tCtx.strKey.c_str());
  }
  return tCtx.bStored;
}

u32 CMtServiceCfgHandler::PostCfgCmd(TSetCtx& tCtx, bool bViaDispatch) {
  if (!tCtx.bStored) return 0;
  CMtMsg cCmd;
  cCmd.SetMsgId(MtCfgSetCmdName(tCtx.tRow));
  cCmd.AddBody(tCtx.pcBody);
  return bViaDispatch ? PostMsgToDispatch(&cCmd, MT_SRV_PATH_KEEP, 0)
                      : PostTo(&cCmd, MT_SRV_PATH_KEEP);
}

u32 CMtServiceCfgHandler::PlainSteps(TSetCtx& tCtx, bool bViaDispatch) {
  LogRow(tCtx, EmMtCfgLogAt::BeforeStore);
  StoreValue(tCtx, *tCtx.pcBody);
  LogRow(tCtx, EmMtCfgLogAt::AfterStore);
  const u32 dwPosted = PostCfgCmd(tCtx, bViaDispatch);
  LogRow(tCtx, EmMtCfgLogAt::AfterPost);
  return dwPosted;
}

u32 CMtServiceCfgHandler::OnSetCfgCmd(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  const TMtCfgSetRow* ptRow = FindCfgSetRow(pcMsg->GetMsgId());
  if (ptRow == nullptr) return 0;
  pb::Message* pcBody = pcMsg->GetBody(0);
  if (pcBody == nullptr) return CfgRowChecksBody(*ptRow) ? 0 : 1;
  // A value of another type would sit under the key for every reader of it.
  if (pcBody->GetDescriptor()->full_name() != ptRow->pchType) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] body is %s, not %s: nothing stored\n", kSetClass,
              ptRow->pchMember, MtSrvLogName(pcBody->GetDescriptor()->full_name()).c_str(),
              ptRow->pchType);
    return 0;
  }
  TSetCtx tCtx{*ptRow, pcMsg, pcBody, MtCfgSetKey(*ptRow), FALSE};
  return RunSetRow(tCtx);
}

// ---- The rows ----------------------------------------------------------------------------------

u32 CMtServiceCfgHandler::RunSetRow(TSetCtx& tCtx) {
  const TMtCfgSetRow& tRow = tCtx.tRow;
  pb::Message* pcBody = tCtx.pcBody;
  switch (tRow.emFx) {
    case EmMtCfgSetFx::None:
    case EmMtCfgSetFx::Wizard:
    case EmMtCfgSetFx::Telnet:  // registered to its own handler
      PlainSteps(tCtx, false);
      return 1;

    case EmMtCfgSetFx::ViaDispatch:
      PlainSteps(tCtx, true);
      return 1;

    case EmMtCfgSetFx::PostResult:
      return PlainSteps(tCtx, false);

    case EmMtCfgSetFx::NetService:
      // Stored and sent on to the configuration service, then the same value
      // to the terminal's network service.
      PlainSteps(tCtx, false);
      CfgPostNew(tRow.pchExtra, pcBody);
      return 1;

    case EmMtCfgSetFx::Log:
      // Logging follows the switch before the configuration service stores it.
      LogRow(tCtx, EmMtCfgLogAt::BeforeStore);
      StoreValue(tCtx, *pcBody);
      MtLogSetAllOn(static_cast<mt::TBOOL32*>(pcBody)->value() ? 1 : 0);
      PostCfgCmd(tCtx, false);
      return 1;

    case EmMtCfgSetFx::Volume: {
      PlainSteps(tCtx, false);
      mt::TU32 tVol;
      tVol.set_value(static_cast<mt::TU32*>(pcBody)->value());
      CfgPostNew(tRow.pchExtra, &tVol);
      // The peer's status carries the volume just stored.
      CfgSendStatusToPeer();
      return 1;
    }

    case EmMtCfgSetFx::Codec:
      PlainSteps(tCtx, false);
      CfgPostNew(tRow.pchExtra, pcBody);
      return 1;

    case EmMtCfgSetFx::Aec: {
      PlainSteps(tCtx, false);
      const mt::TAdjustAecParamCfg* ptAec = static_cast<mt::TAdjustAecParamCfg*>(pcBody);
      mt::TBOOL32 tAuto;
      tAuto.set_value(ptAec->baudo());
      mt::TU32 tVal;
      tVal.set_value(ptAec->val());
      CfgPostNew("Ev_MT_CodecAec_Cmd", &tAuto);
      CfgPostNew("Ev_MT_BLL_CodecAECParam_Ntf", &tAuto, &tVal);
      return 1;
    }

    case EmMtCfgSetFx::VidEncQc:
      return PlainSteps(tCtx, true);

    case EmMtCfgSetFx::IPQoS: {
      PlainSteps(tCtx, false);
      // The protocol adapter's copy always goes to "mtpa".
      std::string strHop;
      MtMakeDstModuleStr("mtpa", 0, 0, strHop);
      CfgPostNew("Ev_Mtpa_SetQos_Cmd", pcBody, nullptr, strHop);
      CfgPostNew("Ev_MT_CodecSetQos_Cmd", pcBody);
      return 1;
    }

    case EmMtCfgSetFx::Nat: {
      PlainSteps(tCtx, false);
      CMtMsg cNat;
      cNat.SetMsgId(tRow.pchExtra);
      GetMcOrPaDst(&cNat);
      return 1;
    }

    case EmMtCfgSetFx::Csu: {
      // An address or port left 0 keeps the stored one.
      mt::TMtCSUAddr* ptCsu = static_cast<mt::TMtCSUAddr*>(pcBody);
      const mt::TMtCSUAddr tOld = MtSrvReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU");
      if (ptCsu->port() == 0) ptCsu->set_port(tOld.port());
      if (ptCsu->ip() == 0) ptCsu->set_ip(tOld.ip());
      PlainSteps(tCtx, false);
      CfgOnGkParamChange(1);
      return 1;
    }

    case EmMtCfgSetFx::Gk: {
      PlainSteps(tCtx, false);
      // The registration uses "emMt_Cfg_CSU"; behind the H.323 proxy it stays.
      const mt::TMtH323PxyCfg tPxy = MtSrvReadKey<mt::TMtH323PxyCfg>("emMt_Cfg_H323Pxy");
      if (!tPxy.is_enable()) {
        CfgStoreAside(tRow.pchMember, "emMt_Cfg_CSU", *pcBody);
        CfgOnGkParamChange(1);
      }
      return 1;
    }

    case EmMtCfgSetFx::RtcSvr: {
      LogRow(tCtx, EmMtCfgLogAt::BeforeStore);
      const mt::TMtRtcSvrAddr* ptReq = static_cast<mt::TMtRtcSvrAddr*>(pcBody);
      if (ptReq->rtc_port() != 0) {
        StoreValue(tCtx, *pcBody);
      } else {
        // Port 0: only the switch changes, the stored server stays.
        mt::TMtRtcSvrAddr tStored = MtSrvReadKey<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr");
        tStored.set_is_enable(ptReq->is_enable());
        StoreValue(tCtx, tStored);
      }
      PostCfgCmd(tCtx, true);
      CfgOnRtcRegParamChange(1);
      return 1;
    }

    case EmMtCfgSetFx::Nms: {
      PlainSteps(tCtx, false);
      CMtServiceLoginHandler* pcLogin = dynamic_cast<CMtServiceLoginHandler*>(
          CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModLogin));
      if (pcLogin == nullptr) {
        MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] no sign-in module, no network-management login\n",
                  kSetClass, tRow.pchMember);
        return 1;
      }
      pcLogin->OnLoginNMSCmd(static_cast<mt::TMtNMSAddr*>(pcBody));
      return 1;
    }

    case EmMtCfgSetFx::Vrs: {
      // The address is the one the sign-in stored from the platform's list.
      mt::TMtVRSSvrCfg* ptVrs = static_cast<mt::TMtVRSSvrCfg*>(pcBody);
      const mt::TMtVRSSvrCfg tRt = MtSrvReadKey<mt::TMtVRSSvrCfg>("emMt_Rt_VRS");
      ptVrs->set_domain(tRt.domain());
      ptVrs->set_ip(tRt.ip());
      ptVrs->set_port(tRt.port());
      PlainSteps(tCtx, false);
      if (ptVrs->is_enable()) {
        mt::TVrsLoginInfo tLogin;
        tLogin.set_username(ptVrs->username());
        tLogin.set_password(ptVrs->password());
        CfgPostNew("Ev_MT_BLL_VrsLogin_Cmd", &tLogin);
      } else {
        CfgPostNew("Ev_MT_BLL_VrsLogout_Cmd", nullptr);
      }
      return 1;
    }

    case EmMtCfgSetFx::SipSvr:
      // A new server setting wins over a SIP cycle still waiting.
      CancelSipCycle();
      PlainSteps(tCtx, false);
      CfgOnSipRegParamChanged(1);
      return 1;

    case EmMtCfgSetFx::SipSvrManu: {
      CancelSipCycle();
      PlainSteps(tCtx, false);
      mt::TMtSipSvrAddr tCopy;
      tCopy.CopyFrom(*pcBody);
      CfgStoreAside(tRow.pchMember, "emMt_Cfg_SipSvr", tCopy);
      CfgOnSipRegParamChanged(1);
      return 1;
    }

    case EmMtCfgSetFx::SipConnection: {
      const mt::TU32 tOld = MtSrvReadKey<mt::TU32>("emMt_Cfg_SipConnection");
      const u32 dwNew = static_cast<mt::TU32*>(pcBody)->value();
      StoreValue(tCtx, *pcBody);
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetSipConnectionCfgCmd]..old=%d, new=%d", kSetClass,
                static_cast<int>(tOld.value()), static_cast<int>(dwNew));
      PostCfgCmd(tCtx, true);
      const mt::TMtSipSvrAddr tSip = MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
      if (tOld.value() != dwNew && tSip.is_enable()) SipCycleStart();
      return 1;
    }

    case EmMtCfgSetFx::LastSuccessAps:
      if (mtDscSetData(tCtx.strKey, pcBody) != 0) {
        MtLogError(MT_SRV_LOG_TAG, "mtDscSetData emMt_Cfg_BackUpAPSList error");
        return 1;
      }
      tCtx.bStored = TRUE;
      PostCfgCmd(tCtx, true);
      return 1;

    case EmMtCfgSetFx::AutoCall:
      PlainSteps(tCtx, false);
      CfgAutoCallParamChanged();
      return 1;

    case EmMtCfgSetFx::CallProtocol: {
      const mt::TMTCallerProtocol tOld = MtSrvReadKey<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol");
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetCallProtocolCfgCmd]old:%d,new:%d", kSetClass,
                static_cast<int>(tOld.protocol()),
                static_cast<int>(static_cast<mt::TMTCallerProtocol*>(pcBody)->protocol()));
      PlainSteps(tCtx, false);
      return 1;
    }

    case EmMtCfgSetFx::CallBitrate: {
      const mt::TMultiU32* ptRates = static_cast<mt::TMultiU32*>(pcBody);
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetCallBitrateCfgCmd]wCount->%d\n", kSetClass,
                ptRates->values_size());
      for (int i = 0; i < ptRates->values_size(); i++) {
        MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetCallBitrateCfgCmd]BitRate[%d]->%d\n", kSetClass, i,
                  static_cast<int>(ptRates->values(i)));
      }
      PlainSteps(tCtx, false);
      return 1;
    }

    case EmMtCfgSetFx::TerminalName: {
      mt::TMtTerminalName* ptName = static_cast<mt::TMtTerminalName*>(pcBody);
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetTerminalNameCfgCmd]new terminal alias=%s, e164=%s",
                kSetClass, MtSrvLogName(ptName->alias()).c_str(),
                MtSrvLogName(ptName->e164()).c_str());
      const mt::TBOOL32 tSignIn = MtSrvReadKey<mt::TBOOL32>("emMt_Cfg_LoginPlatformSrv");
      const mt::TMtTerminalName tOld = MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
      if (tSignIn.value()) {
        // The platform gave the number; only the name is the user's.
        ptName->set_e164(tOld.e164());
        MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetTerminalNameCfgCmd]old terminal alias=%s, e164=%s",
                  kSetClass, MtSrvLogName(tOld.alias()).c_str(),
                  MtSrvLogName(tOld.e164()).c_str());
      }
      PlainSteps(tCtx, false);
      const bool bGk = MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsGkRigisted").value();
      const bool bSip = MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsSipRigisted").value();
      if (!bGk && !bSip) {
        MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetTerminalNameCfgCmd]not rigisted, return", kSetClass);
        return 1;
      }
      const mt::TMTCallerProtocol tProto =
          MtSrvReadKey<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol");
      if (tProto.protocol() == mt::emsip) {
        if (MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").is_enable()) {
          CfgOnSipRegParamChanged(1);
        }
      } else if (tProto.protocol() == mt::em323) {
        if (MtSrvReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable()) CfgOnGkParamChange(1);
      }
      return 1;
    }
  }
  return 1;
}

// ---- The SIP connection cycle ------------------------------------------------------------------

void CMtServiceCfgHandler::SipCycleStart() {
  // Down now, up again on the timer: the service task is not held meanwhile.
  mt::TMtSipSvrAddr tSip = MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
  tSip.set_is_enable(false);
  CfgStoreAside("OnSetSipConnectionCfgCmd", "emMt_Cfg_SipSvr", tSip);
  CfgOnSipRegParamChanged(0);
  m_cSipCycleTimer.Arm(this, MT_CFG_SIP_CYCLE_MS);
}

void CMtServiceCfgHandler::CancelSipCycle() {
  if (m_cSipCycleTimer.IsArmed()) m_cSipCycleTimer.Cancel(this);
}

u32 CMtServiceCfgHandler::OnSipCycleTimeOut(CMessage* pcMsg) {
  if (!m_cSipCycleTimer.TakeExpiry(pcMsg)) return 1;
  mt::TMtSipSvrAddr tSip = MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
  tSip.set_is_enable(true);
  CfgStoreAside("OnSetSipConnectionCfgCmd", "emMt_Cfg_SipSvr", tSip);
  CfgOnSipRegParamChanged(0);
  return 1;
}
