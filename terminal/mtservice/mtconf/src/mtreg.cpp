// CMtReg: the object, its message table, the three parameter decisions and
// the register and unregister requests.
#include "mtreg.h"

#include <atomic>
#include <mutex>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtsrvpeerops.h"
#include "structbase.pb.h"
#include "structnet.pb.h"

namespace {

const char* const kNames[MT_REG_NAME_NUM] = {
    "Ev_Mtpa_GetGkRegMtList_Rsp", "Ev_MT_BLL_Conf_GetGkRegMtList_Cmd", "Ev_Mtpa_RegResult_Ntf",
    "Ev_Mtpa_UnRegResult_Ntf",    "Ev_MT_BLL_Conf_RegResult_Req",      "Ev_Mtpa_AuthResult_Ntf",
    "Ev_MT_BLL_Conf_LoginCsv_Cmd", "Ev_MT_BLL_Conf_LogoutCsv_Cmd",    "Ev_MtIsv_LoginRst_Ntf",
};

std::mutex g_cRegLock;
std::atomic<CMtReg*> g_pcReg{nullptr};

const char* const kTag = MT_SRV_CONF_LOG_TAG;

bool ReadBool(const char* pchKey) { return MtSrvReadKey<mt::TBOOL32>(pchKey).value(); }

void WriteBool(const char* pchKey, bool bValue) {
  mt::TBOOL32 tValue;
  tValue.set_value(bValue);
  MtSrvWriteKey(pchKey, tValue);
}

void SetAlias(mt::TMtAlias* ptAlias, mt::EmMtAliasType emType, const std::string& strText) {
  ptAlias->set_type(emType);
  ptAlias->set_alias(strText);
}

bool NameDiffers(const mt::TMtTerminalName& a, const mt::TMtTerminalName& b) {
  return a.e164() != b.e164() || a.alias() != b.alias();
}

// The request's text form without its password.
std::string RequestText(const mt::TMtRegistReq& tReq) {
  mt::TMtRegistReq tCopy(tReq);
  tCopy.clear_password();
  return MtRedactedShortDebugString(tCopy);
}

// Peer operations: the other modules reach the object through these.
void OpGkParamChange(u32 dwParam) {
  if (CMtReg* pc = CMtReg::Instance()) pc->OnGkParamChange(dwParam);
}
void OpSipRegParamChanged(u32 dwParam) {
  if (CMtReg* pc = CMtReg::Instance()) pc->OnSipRegParamChanged(dwParam);
}
void OpRtcRegParamChange(u32 dwParam) {
  if (CMtReg* pc = CMtReg::Instance()) pc->OnRtcRegParamChange(dwParam);
}
void OpRestartRegistrations() {
  if (CMtReg* pc = CMtReg::Instance()) pc->RestartRegistrations();
}

void InstallPeerOps(bool bInstall) {
  TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (bInstall) {
    // Empty entries only: what another installer (a test's fake) put there stays.
    if (tOps.pfOnGkParamChange == nullptr) tOps.pfOnGkParamChange = &OpGkParamChange;
    if (tOps.pfOnSipRegParamChanged == nullptr) tOps.pfOnSipRegParamChanged = &OpSipRegParamChanged;
    if (tOps.pfOnRtcRegParamChange == nullptr) tOps.pfOnRtcRegParamChange = &OpRtcRegParamChange;
    if (tOps.pfRestartRegistrations == nullptr) tOps.pfRestartRegistrations = &OpRestartRegistrations;
  } else {
    // Only our own entries go; another installer's stay.
    if (tOps.pfOnGkParamChange == &OpGkParamChange) tOps.pfOnGkParamChange = nullptr;
    if (tOps.pfOnSipRegParamChanged == &OpSipRegParamChanged) tOps.pfOnSipRegParamChanged = nullptr;
    if (tOps.pfOnRtcRegParamChange == &OpRtcRegParamChange) tOps.pfOnRtcRegParamChange = nullptr;
    if (tOps.pfRestartRegistrations == &OpRestartRegistrations) tOps.pfRestartRegistrations = nullptr;
  }
  MtSrvSetPeerOps(&tOps);
}

}  // namespace

// ---- Object ------------------------------------------------------------------------------

CMtReg::CMtReg(CAbstractIns* pcIns) : CMtServiceAbstractHandler(pcIns) {
  m_atKind[0] = TKind{mt::em323, "gk", "emMt_Rt_IsGkRigisted", &m_bGKRegisted, &m_emGkFailReason,
                      &m_tGkRegParam, &m_cGkTimer, &m_dwGkRetryMs};
  m_atKind[1] = TKind{mt::emsip, "sip", "emMt_Rt_IsSipRigisted", &m_bSipRegisted,
                      &m_emSipFailReason, &m_tSipRegParam, &m_cSipTimer, &m_dwSipRetryMs};
  m_atKind[2] = TKind{mt::emrtc, "rtc", "emMt_Rt_IsRtcRigisted", &m_bRtcRegisted,
                      &m_emRtcFailReason, &m_tRtcRegParam, nullptr, nullptr};
}

CMtReg::~CMtReg() = default;

CMtReg* CMtReg::GetInstance(CAbstractIns* pcIns) {
  std::lock_guard<std::mutex> g(g_cRegLock);
  if (g_pcReg.load() == nullptr) g_pcReg.store(new CMtReg(pcIns));
  return g_pcReg.load();
}

CMtReg* CMtReg::Instance() { return g_pcReg.load(); }

void CMtReg::DestroyInstance() {
  CMtReg* pcReg = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cRegLock);
    pcReg = g_pcReg.exchange(nullptr);
  }
  if (pcReg == nullptr) return;
  InstallPeerOps(false);
  pcReg->m_cGkTimer.Cancel(pcReg);
  pcReg->m_cSipTimer.Cancel(pcReg);
  delete pcReg;
}

const char* const* CMtReg::Names() { return kNames; }

u32 CMtReg::RegisterHandlers() {
  RegMsgHandler(kNames[0], &CMtReg::OnGetGkRegMtList_Rsp);
  RegMsgHandler(kNames[1], &CMtReg::OnGetGKRegMtList_Cmd);
  RegMsgHandler(kNames[2], &CMtReg::OnRegistResult);
  RegMsgHandler(kNames[3], &CMtReg::OnUnRegResult);
  RegMsgHandler(kNames[4], &CMtReg::OnRegResult_Req);
  RegMsgHandler(kNames[5], &CMtReg::OnAuthResult);
  RegMsgHandler(kNames[6], &CMtReg::OnLoginCsv_Cmd);
  RegMsgHandler(kNames[7], &CMtReg::OnLogoutCsv_Cmd);
  RegMsgHandler(kNames[8], &CMtReg::OnLoginRst_Ntf);
  RegNexEventHandler(EV_MTREG_GK_UNREACH_TIMER, &CMtReg::OnGKUnReachbleInd);
  RegNexEventHandler(EV_MTREG_SIP_UNREACH_TIMER, &CMtReg::OnSipUnReachbleInd);
  mt::TSubsMsgID tList;
  for (const char* pchName : kNames) tList.add_msgid(pchName);
  SubscribeMsg(tList);
  InstallPeerOps(true);
  return 1;
}

CMtReg::TKind* CMtReg::KindOf(u32 dwProtocol) {
  for (TKind& t : m_atKind)
    if (t.dwProtocol == dwProtocol) return &t;
  return nullptr;
}

u32 CMtReg::RetryMs(u32 dwProtocol) const {
  return dwProtocol == mt::em323 ? m_dwGkRetryMs : dwProtocol == mt::emsip ? m_dwSipRetryMs : 0;
}

std::string CMtReg::ShowRegInfo() const {
  std::string strOut;
  char achLine[512];
  auto add = [&strOut, &achLine]() {
    strOut += achLine;
    strOut += "\n";
  };
  mt::TNetUsedInfo tUsed;
  if (mtDscGetData("emMt_Rt_NetUsedInfo", &tUsed) == 0) {
    snprintf(achLine, sizeof achLine, "Current DS LocalIp = %s ", MtSrvIpToDotted(tUsed.ip()).c_str());
    add();
  }
  mt::TMTNat tNat;
  if (mtDscGetData("emMt_Cfg_NAT", &tNat) == 0 && tNat.enable()) {
    snprintf(achLine, sizeof achLine, "Current DS Local StaticNat Ip = %s ", MtSrvIpToDotted(tNat.ip()).c_str());
    add();
  }
  mt::TMtTerminalName tName;
  if (mtDscGetData("emMt_Cfg_TerminalName", &tName) == 0) {
    snprintf(achLine, sizeof achLine, "Current DS alias = %s, e164=%s", tName.alias().c_str(), tName.e164().c_str());
    add();
  }
  if (m_bGKRegisted) {
    snprintf(achLine, sizeof achLine,
             "H323Regsuc: regLocalIp=%s, regalias=%s, rege164=%s, GKip=%s, Gkport=%u, username=%s, usernametype=%d",
             MtSrvIpToDotted(m_tGkRegParam.local_addr().ip()).c_str(), m_tGkTerName.alias().c_str(),
             m_tGkTerName.e164().c_str(), MtSrvIpToDotted(m_tGkRegParam.gk_addr().ip()).c_str(),
             m_tGkRegParam.gk_addr().port(), m_tGkAlias.alias().c_str(), m_tGkAlias.type());
  } else {
    snprintf(achLine, sizeof achLine, "H323Reg not suc");
  }
  add();
  if (m_bSipRegisted) {
    snprintf(achLine, sizeof achLine,
             "SipRegsuc: regLocalIp=%s, regalias=%s, rege164=%s, SipServerip=%s, SipPort=%u, username=%s",
             MtSrvIpToDotted(m_tSipRegParam.local_addr().ip()).c_str(), m_tSipTerName.alias().c_str(),
             m_tSipTerName.e164().c_str(), MtSrvIpToDotted(m_tSipRegParam.sip_reg_addr().ip()).c_str(),
             m_tSipRegParam.sip_reg_addr().port(), m_strSipUserName.c_str());
  } else {
    snprintf(achLine, sizeof achLine, "SipReg not suc");
  }
  add();
  return strOut;
}

void CMtReg::RestartRegistrations() {
  UnRegGK();
  UnRegSipReg();
  OnGkParamChange(0);
  OnSipRegParamChanged(0);
}

// ---- Requests ----------------------------------------------------------------------------

u32 CMtReg::LocalIp(BOOL32* pbNat, u32* pdwNatIp) {
  u32 dwIp = MtSrvReadKey<mt::TNetUsedInfo>("emMt_Rt_NetUsedInfo").ip();
  mt::TMTNat tNat;
  *pbNat = FALSE;
  if (mtDscGetData("emMt_Cfg_NAT", &tNat) == 0 && tNat.enable()) {
    *pbNat = TRUE;
    *pdwNatIp = tNat.ip();
    dwIp = tNat.ip();
  }
  return dwIp;
}

void CMtReg::SendRegistReq(u32 dwProtocol, const mt::TMtRegistReq& tReq, BOOL32 bHop) {
  mt::TU32 tPro;
  tPro.set_value(dwProtocol);
  mt::TMtRegistReq tBody(tReq);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_Mtpa_RegistReq_Cmd");
  cMsg.AddBody(&tPro);
  cMsg.AddBody(&tBody);
  if (bHop)
    GetMcOrPaDst(&cMsg);
  else
    PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

void CMtReg::SendUnRegistReq(u32 dwProtocol) {
  mt::TU32 tPro;
  tPro.set_value(dwProtocol);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_Mtpa_UnRegistReq_Cmd");
  cMsg.AddBody(&tPro);
  GetMcOrPaDst(&cMsg);
}

void CMtReg::RegGK() {
  BOOL32 bNat = FALSE;
  u32 dwNatIp = 0;
  const u32 dwLocalIp = LocalIp(&bNat, &dwNatIp);
  if (bNat) {
    const std::string strNat = MtSrvIpToDotted(dwNatIp);
    MtLogInfo(kTag, "[CMtReg::RegGK] use static Nat ip, ip=%s ", strNat.c_str());
  }
  const u32 dwCallingPort = MtSrvReadKey<mt::TU16>("emMt_Rt_H323CallingPort").value();
  m_tGkRegParam.Clear();
  if (!m_tGkTerName.alias().empty())
    SetAlias(m_tGkRegParam.mutable_alias()->add_alias(), mt::emAlias, m_tGkTerName.alias());
  if (!m_tGkTerName.e164().empty())
    SetAlias(m_tGkRegParam.mutable_alias()->add_alias(), mt::emE164, m_tGkTerName.e164());
  m_tGkRegParam.mutable_local_addr()->set_ip(dwLocalIp);
  m_tGkRegParam.mutable_local_addr()->set_port(dwCallingPort);
  m_tGkRegParam.mutable_gk_addr()->set_ip(m_tGkAddr.ip());
  mt::TBOOL32 tStand;
  const bool bStand = mtDscGetData("emMt_Rt_IsH323StackStand", &tStand) != 0 || tStand.value();
  m_tGkRegParam.mutable_gk_addr()->set_port(bStand ? MT_REG_GK_RAS_PORT : m_tGkAddr.port());
  m_tGkRegParam.set_time_live(MT_REG_GK_TTL);
  if (!m_strGkPassword.empty() && !m_tGkAlias.alias().empty()) {
    *m_tGkRegParam.mutable_username() = m_tGkAlias;
    m_tGkRegParam.set_password(m_strGkPassword);
  }
  m_tGkRegParam.set_domain(m_tGkAddr.domain());
  SendRegistReq(mt::em323, m_tGkRegParam, TRUE);
  MtLogInfo(kTag, "[CMtReg::RegGK] reg gk, RegAlias=%s, RegE164=%s, GKip=%s,  gkport =%u, localIp=%s ",
            m_tGkTerName.alias().c_str(), m_tGkTerName.e164().c_str(),
            MtSrvIpToDotted(m_tGkRegParam.gk_addr().ip()).c_str(), m_tGkRegParam.gk_addr().port(),
            MtSrvIpToDotted(dwLocalIp).c_str());
  MtLogDebug(kTag, "[CMtReg::RegGK] %s", RequestText(m_tGkRegParam).c_str());
  m_bGKRegisted = 0;
  WriteBool("emMt_Rt_IsGkRigisted", false);
  m_cGkTimer.Cancel(this);
  m_dwUnreachableRegNum = 0;
  m_dwGkRetryMs = MT_REG_RETRY_MS;
}

void CMtReg::RegSipReg() {
  BOOL32 bNat = FALSE;
  u32 dwNatIp = 0;
  const u32 dwLocalIp = LocalIp(&bNat, &dwNatIp);
  m_tSipRegParam.Clear();
  if (!m_tSipTerName.e164().empty())
    SetAlias(m_tSipRegParam.mutable_alias()->add_alias(), mt::emE164, m_tSipTerName.e164());
  else if (!m_tSipTerName.alias().empty())
    SetAlias(m_tSipRegParam.mutable_alias()->add_alias(), mt::emAlias, m_tSipTerName.alias());
  m_tSipRegParam.mutable_local_addr()->set_ip(dwLocalIp);
  m_tSipRegParam.mutable_local_addr()->set_port(MT_REG_SIP_PORT);
  m_tSipRegParam.mutable_sip_reg_addr()->set_ip(m_tSipSvrAddr.ip());
  m_tSipRegParam.mutable_sip_reg_addr()->set_port(m_tSipSvrAddr.port() != 0 ? m_tSipSvrAddr.port()
                                                                              : MT_REG_SIP_PORT);
  m_tSipRegParam.set_time_live(m_tSipSvrAddr.expire() != 0 ? m_tSipSvrAddr.expire() : MT_REG_SIP_EXPIRE);
  if (!m_strSipUserName.empty() && !m_strSipPassword.empty()) {
    m_tSipRegParam.mutable_username()->set_alias(m_strSipUserName);
    m_tSipRegParam.set_password(m_strSipPassword);
  }
  m_tSipRegParam.set_sip_domain(m_tSipSvrAddr.domain());
  SendRegistReq(mt::emsip, m_tSipRegParam, TRUE);
  MtLogInfo(kTag, "[CMtReg::RegSipReg] reg sip, RegUsername=%s, RegServerIP=%s, RegServerPort=%u",
            m_strSipUserName.c_str(), MtSrvIpToDotted(m_tSipRegParam.sip_reg_addr().ip()).c_str(),
            m_tSipRegParam.sip_reg_addr().port());
  MtLogDebug(kTag, "[CMtReg::RegSipReg] %s", RequestText(m_tSipRegParam).c_str());
  m_bSipRegisted = 0;
  WriteBool("emMt_Rt_IsSipRigisted", false);
  m_cSipTimer.Cancel(this);
  m_dwUnreachableRegNum = 0;
  m_dwSipRetryMs = MT_REG_RETRY_MS;
}

void CMtReg::RegRtc() {
  BOOL32 bNat = FALSE;
  u32 dwNatIp = 0;
  const u32 dwLocalIp = LocalIp(&bNat, &dwNatIp);
  m_tRtcRegParam.Clear();
  m_tRtcRegParam.set_time_live(m_tRtcSvrAddr.timetolive() != 0 ? m_tRtcSvrAddr.timetolive()
                                                                : MT_REG_RTC_TTL);
  if (!m_tRtcTerName.alias().empty())
    SetAlias(m_tRtcRegParam.mutable_alias()->add_alias(), mt::emAlias, m_tRtcTerName.alias());
  if (!m_tRtcTerName.e164().empty())
    SetAlias(m_tRtcRegParam.mutable_alias()->add_alias(), mt::emE164, m_tRtcTerName.e164());
  mt::TNetAddr* ptRtc = m_tRtcRegParam.mutable_rtc_addr();
  if (m_tRtcSvrAddr.has_rtc_ip() && m_tRtcSvrAddr.rtc_ip() != 0) {
    ptRtc->set_ip_type(mt::emIpV4);
    ptRtc->set_ip(m_tRtcSvrAddr.rtc_ip());
  }
  // The configured port wins; the server's usual one otherwise.
  ptRtc->set_port(m_tRtcSvrAddr.rtc_port() != 0 ? m_tRtcSvrAddr.rtc_port() : MT_REG_RTC_PORT);
  m_tRtcRegParam.mutable_local_addr()->set_ip_type(mt::emIpV4);
  m_tRtcRegParam.mutable_local_addr()->set_ip(dwLocalIp);
  m_tRtcRegParam.mutable_local_addr()->set_port(MT_REG_RTC_LOCAL_PORT);
  if (!m_strRtcPassword.empty() && !m_tRtcAlias.alias().empty()) {
    *m_tRtcRegParam.mutable_username() = m_tRtcAlias;
    m_tRtcRegParam.set_password(m_strRtcPassword);
  }
  // Through the adapter's hop like the other two: a bare post would reach
  // every subscriber of the name.
  SendRegistReq(mt::emrtc, m_tRtcRegParam, TRUE);
  MtLogInfo(kTag, "[CMtReg::RegRtc] reg rtc, RtcIp=%s, RtcPort=%u", MtSrvIpToDotted(ptRtc->ip()).c_str(),
            ptRtc->port());
  MtLogDebug(kTag, "[CMtReg::RegRtc] %s", RequestText(m_tRtcRegParam).c_str());
  m_bRtcRegisted = 0;
  WriteBool("emMt_Rt_IsRtcRigisted", false);
}

void CMtReg::UnRegGK() {
  SendUnRegistReq(mt::em323);
  m_bGKRegisted = 0;
  m_emGkFailReason = 0;
  MtLogInfo(kTag, "[CMtReg::UnRegGK] unreg gk");
  WriteBool("emMt_Rt_IsGkRigisted", false);
  m_cGkTimer.Cancel(this);
  m_dwUnreachableRegNum = 0;
  m_dwGkRetryMs = MT_REG_RETRY_MS;
}

void CMtReg::UnRegSipReg() {
  SendUnRegistReq(mt::emsip);
  m_bSipRegisted = 0;
  m_emSipFailReason = 0;
  MtLogInfo(kTag, "[CMtReg::UnRegSipReg] unreg sip\n");
  WriteBool("emMt_Rt_IsSipRigisted", false);
  m_cSipTimer.Cancel(this);
  m_dwUnreachableRegNum = 0;
  m_dwSipRetryMs = MT_REG_RETRY_MS;
}

void CMtReg::UnRegRtc() {
  SendUnRegistReq(mt::emrtc);
  m_bRtcRegisted = 0;
  m_emRtcFailReason = 0;
  WriteBool("emMt_Rt_IsRtcRigisted", false);
  MtLogInfo(kTag, "[CMtReg::UnRegRtc] unreg rtc ");
}

// ---- Decisions ---------------------------------------------------------------------------

void CMtReg::OnGkParamChange(u32 bUIReg) {
  MtLogInfo(kTag, "[CMtReg::OnGkParamChange] judge gk param change");
  m_bUIReg = bUIReg;
  m_dwGkRetryMs = MT_REG_RETRY_MS;
  mt::TMtTerminalName tName = MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
  const mt::TMtCSUAddr tNew = MtSrvReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU");
  const mt::TMtH323PxyCfg tPxy = MtSrvReadKey<mt::TMtH323PxyCfg>("emMt_Cfg_H323Pxy");
  const bool bPlatform = ReadBool("emMt_Cfg_LoginPlatformSrv");

  if (tPxy.is_enable()) {
    if (!tNew.number().empty()) tName.set_e164(tNew.number());
    const bool bNameChanged = NameDiffers(tName, m_tGkTerName);
    m_tGkAddr = tNew;
    m_tGkTerName = tName;
    if (!tNew.is_enable()) {
      UnRegGK();
    } else if (!bNameChanged && m_bGKRegisted) {
      MtLogInfo(kTag, "[CMtReg::OnGkParamChange] pxy no change, so not reg ");
    } else {
      RegGK();
    }
    return;
  }

  mt::TMtAlias tAlias;
  std::string strPwd;
  if (bPlatform) {
    const mt::TMTUserInfoFromAps tUser = MtSrvReadKey<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
    if (tUser.regmode() == 2)
      SetAlias(&tAlias, mt::emAlias, tUser.stid());
    else if (!tName.e164().empty())
      SetAlias(&tAlias, mt::emE164, tName.e164());
    else
      SetAlias(&tAlias, mt::emAlias, tName.alias());
    strPwd = MtSrvReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").password();
  } else {
    if (!tNew.number().empty()) tName.set_e164(tNew.number());
    if (!tName.e164().empty())
      SetAlias(&tAlias, mt::emE164, tName.e164());
    else
      SetAlias(&tAlias, mt::emAlias, tName.alias());
    strPwd = tNew.password();
  }

  const bool bIpChanged = tNew.ip() != m_tGkAddr.ip();
  const bool bPwdChanged = strPwd != m_strGkPassword;
  const bool bAliasChanged = tAlias.alias() != m_tGkAlias.alias();
  const bool bDomainChanged = tNew.domain() != m_tGkAddr.domain();
  const bool bNameChanged = NameDiffers(tName, m_tGkTerName);
  m_tGkAddr = tNew;
  m_strGkPassword = strPwd;
  m_tGkAlias = tAlias;
  m_tGkTerName = tName;
  MtLogInfo(kTag,
            "[CMtReg::OnGkParamChange] bEnable=%d, bRegisted=%d, bGkipCHanged=%d, bGKPwdChange=%d, "
            "bAliasChanged=%d ",
            tNew.is_enable() ? 1 : 0, m_bGKRegisted, bIpChanged ? 1 : 0, bPwdChanged ? 1 : 0,
            bNameChanged ? 1 : 0);
  if (!tNew.is_enable()) {
    UnRegGK();
  } else if (!m_bGKRegisted) {
    RegGK();
  } else if (bIpChanged || bPwdChanged || bAliasChanged || bDomainChanged) {
    UnRegGK();
    RegGK();
  } else if (bNameChanged) {
    RegGK();
  } else {
    MtLogInfo(kTag, "[CMtReg::OnGkParamChange] no change, so not reg ");
  }
}

void CMtReg::OnSipRegParamChanged(u32 bUIReg) {
  MtLogInfo(kTag, "[CMtReg::OnSipRegParamChanged] ...");
  m_bUIReg = bUIReg;
  m_dwSipRetryMs = MT_REG_RETRY_MS;
  mt::TMtTerminalName tName = MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
  const mt::TMtSipSvrAddr tNew = MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
  const bool bPlatform = ReadBool("emMt_Cfg_LoginPlatformSrv");

  std::string strUser;
  std::string strPwd;
  if (bPlatform) {
    const mt::TMTUserInfoFromAps tUser = MtSrvReadKey<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
    if (tUser.regmode() == 2)
      strUser = tUser.stid();
    else
      strUser = !tName.e164().empty() ? tName.e164() : tName.alias();
    strPwd = MtSrvReadKey<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").password();
  } else {
    strUser = !tNew.auth_name().empty()       ? tNew.auth_name()
              : !tNew.validate_name().empty() ? tNew.validate_name()
                                              : tName.e164();
    if (!tNew.validate_name().empty()) tName.set_e164(tNew.validate_name());
    strPwd = tNew.password();
  }

  const bool bIpChanged = tNew.ip() != m_tSipSvrAddr.ip();
  const bool bPwdChanged = strPwd != m_strSipPassword;
  const bool bUserChanged = strUser != m_strSipUserName;
  const bool bPortChanged = tNew.port() != m_tSipSvrAddr.port();
  const bool bExpireChanged = tNew.expire() != m_tSipSvrAddr.expire();
  const bool bNameChanged = NameDiffers(tName, m_tSipTerName);
  m_tSipSvrAddr = tNew;
  m_strSipPassword = strPwd;
  m_strSipUserName = strUser;
  m_tSipTerName = tName;
  MtLogInfo(kTag,
            "[CMtReg::OnSipRegParamChanged] bEnable=%d, bRegisted=%d, bSipServerIpCHanged=%d, "
            "bSipServerPwdChange=%d, bSipNameChanged=%d",
            tNew.is_enable() ? 1 : 0, m_bSipRegisted, bIpChanged ? 1 : 0, bPwdChanged ? 1 : 0,
            bUserChanged ? 1 : 0);
  if (!tNew.is_enable()) {
    UnRegSipReg();
  } else if (!m_bSipRegisted) {
    RegSipReg();
  } else if (bIpChanged || bPwdChanged || bUserChanged || bPortChanged) {
    UnRegSipReg();
    RegSipReg();
  } else if (bNameChanged || bExpireChanged) {
    RegSipReg();
  } else {
    MtLogInfo(kTag, "[CMtReg::OnSipRegParamChanged] no change, so not reg ");
  }
}

void CMtReg::OnRtcRegParamChange(u32 bUIReg) {
  MtLogInfo(kTag, "[CMtReg::OnRtcRegParamChange] judge rtc param change ");
  m_bUIReg = bUIReg;
  mt::TMtTerminalName tName = MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
  const mt::TMtRtcSvrAddr tNew = MtSrvReadKey<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr");
  if (!tNew.number().empty()) tName.set_e164(tNew.number());
  mt::TMtAlias tAlias;
  if (!tName.e164().empty())
    SetAlias(&tAlias, mt::emE164, tName.e164());
  else
    SetAlias(&tAlias, mt::emAlias, tName.alias());
  const std::string strPwd = tNew.password();

  const bool bIpChanged = tNew.rtc_ip() != m_tRtcSvrAddr.rtc_ip();
  const bool bPwdChanged = strPwd != m_strRtcPassword;
  const bool bAliasChanged = tAlias.alias() != m_tRtcAlias.alias();
  const bool bNameChanged = NameDiffers(tName, m_tRtcTerName);
  m_tRtcSvrAddr = tNew;
  m_strRtcPassword = strPwd;
  m_tRtcAlias = tAlias;
  m_tRtcTerName = tName;
  if (!tNew.is_enable()) {
    UnRegRtc();
  } else if (!m_bRtcRegisted) {
    RegRtc();
  } else if (bIpChanged || bPwdChanged || bAliasChanged) {
    UnRegRtc();
    RegRtc();
  } else if (bNameChanged) {
    RegRtc();
  } else {
    MtLogInfo(kTag, "[CMtReg::OnRtcRegParamChange] no change, so not reg ");
  }
}

void CMtReg::OnUnRegParamWithManu() {
  if (ReadBool("emMt_Cfg_LoginPlatformSrv")) return;
  MtLogInfo(kTag, "[CMtReg::OnUnRegParamWithManu] ...");
  mt::TMtSipSvrAddr tSip;
  tSip.set_is_enable(false);
  MtSrvWriteKey("emMt_Cfg_SipSvr", tSip);
  mt::TMtCSUAddr tCsu;
  tCsu.set_is_enable(false);
  MtSrvWriteKey("emMt_Cfg_CSU", tCsu);
  OnSipRegParamChanged(0);
  OnGkParamChange(0);
}

void CMtReg::OnRegParamWithManu() {
  if (ReadBool("emMt_Cfg_LoginPlatformSrv")) return;
  MtLogInfo(kTag, "[CMtReg::OnRegParamWithManu] ...");
  const mt::TMtSipSvrAddr tManu = MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvrManu");
  if (tManu.is_enable()) {
    MtSrvWriteKey("emMt_Cfg_SipSvr", tManu);
    OnSipRegParamChanged(0);
  }
  const mt::TMtH323PxyCfg tPxy = MtSrvReadKey<mt::TMtH323PxyCfg>("emMt_Cfg_H323Pxy");
  if (tPxy.is_enable()) {
    mt::TMtCSUAddr tCsu;
    tCsu.set_is_enable(true);
    tCsu.set_number(tPxy.number());
    MtSrvWriteKey("emMt_Cfg_CSU", tCsu);
    OnGkParamChange(0);
    return;
  }
  const mt::TMtCSUAddr tGk = MtSrvReadKey<mt::TMtCSUAddr>("emMt_Cfg_GK");
  if (tGk.is_enable()) {
    MtSrvWriteKey("emMt_Cfg_CSU", tGk);
    OnGkParamChange(0);
  }
}
