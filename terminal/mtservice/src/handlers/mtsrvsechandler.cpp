// Module 15: certificate bridge, strong authentication, security information.
#include "mtsrvsechandler.h"

#include <openssl/rand.h>

#include <cstring>
#include <mutex>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvhandlerutil.h"
#include "mtsrvpeerops.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

// Certificate messages are renamed here between the API and the security service, and strong
// authentication between two terminals is run as a small state machine. An authentication begins
// in StartStrongAutCall for an own outgoing call or in PeerNeedDynPwd_Cmd when the peer asks for
// one. Replies from the security service are passed on to the "Ev_Mtpa_" side, and results come
// back through OnParseSecInfo_Ntf until both sides have succeeded. The state, the call id in
// m_tAuthMsg and two timers are shared by these steps; replies with another call id are dropped,
// and ResetSecAutInfo returns everything to idle.
const char kApiPrefix[] = "Ev_MT_BLL_";  // 10 characters
const char kSrvPrefix[] = "Ev_MT_";      // 6 characters

// These names feed both the registration with ForwardToSecService and the start of the
// subscription list. The ending matters: a "_Req" name is sent on by ForwardReq, a "_Cmd" name by
// ForwardNtf. The array length comes from a constant, so listing fewer names than it says still
// compiles and leaves null pointers at the end.
const char* const kBridgeApi[MT_SRV_SEC_BRIDGE_API_NUM] = {
    "Ev_MT_BLL_ImportCACert_Cmd",
    "Ev_MT_BLL_ExportAllCACert_Req",
    "Ev_MT_BLL_ImportDeviceCert_Cmd",
    "Ev_MT_BLL_ExportDeviceCert_Req",
    "Ev_MT_BLL_CreateDeviceCert_Req",
    "Ev_MT_BLL_QueryCACertInfo_Req",
    "Ev_MT_BLL_QueryDeviceCertInfo_Req",
    "Ev_MT_BLL_GetCACertIDList_Req",
    "Ev_MT_BLL_ExportCACertByID_Req",
    "Ev_MT_BLL_DeleteCACertByID_Req",
    "Ev_MT_BLL_ImportSignCert_Cmd",
    "Ev_MT_BLL_ImportEncPEMCert_Cmd",
    "Ev_MT_BLL_ImportEncCertWithKey_Cmd",
    "Ev_MT_BLL_ExportSignCert_Req",
    "Ev_MT_BLL_ExportEncCert_Req",
    "Ev_MT_BLL_CreateSignCert_Req",
    "Ev_MT_BLL_ResumeVeltCaCert_Cmd",
    "Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd",
    "Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req",
};

// All of these are registered with ForwardToApi, but Init subscribes only the three that are
// repeated in kSubsExtra. A new name that has to be subscribed must therefore be added to both
// lists.
const char* const kBridgeSrv[MT_SRV_SEC_BRIDGE_SRV_NUM] = {
    "Ev_MT_ExportAllCACert_Rsp",
    "Ev_MT_ExportDeviceCert_Rsp",
    "Ev_MT_CreateDeviceCert_Rsp",
    "Ev_MT_QueryCACertInfo_Rsp",
    "Ev_MT_QueryDeviceCertInfo_Rsp",
    "Ev_MT_GetCACertIDList_Rsp",
    "Ev_MT_ExportCACertByID_Rsp",
    "Ev_MT_DeleteCACertByID_Rsp",
    "Ev_MT_ExportSignCert_Rsp",
    "Ev_MT_ExportEncCert_Rsp",
    "Ev_MT_CreateSignCert_Rsp",
    "Ev_MT_GmAndRandomNumSelfTest_Ntf",
    "Ev_MT_GetGmAndRandomNumSelfTest_Rsp",
    "Ev_MT_ImportSecCert_Ntf",
};

// RegisterMsgHandlers picks these by index and ties each to a member, so the order is fixed.
// Inserting a name in the middle would connect the later names to the wrong handlers without any
// compile error.
const char* const kAuthNames[9] = {
    "Ev_MT_PeerNeedAuth_Cmd",        "Ev_MT_BLL_CancelStrongAut_Cmd",
    "Ev_MT_BLL_EnterDynamicPassword_Cmd", "Ev_MT_GetPeerAutXML_Rsp",
    "Ev_MT_GetDynPwdInfo_Rsp",       "Ev_MT_ParseSecInfoResult_Ntf",
    "Ev_MT_GetCancelAuthXml_Rsp",    "Ev_Mtpa_SecInfo_Ntf",
    "Ev_MT_PeerCancelAuth_Ntf",
};

const char* const kSubsExtra[3] = {"Ev_MT_ImportSecCert_Ntf", "Ev_MT_GmAndRandomNumSelfTest_Ntf",
                                   "Ev_MT_GetGmAndRandomNumSelfTest_Rsp"};

// The lock covers the creation of the module and the late binding of its instance in GetInstance.
// It does not guard the authentication state, which the handlers change without taking it.
std::mutex g_cLock;
CMtServiceSecHandler* g_pcModule = nullptr;

const char* const* SubsList() {
  // The loops below do not check bounds, so MT_SRV_SEC_SUBS_NUM has to equal the total of the
  // three lists, 19 + 9 + 3 = 31 with the names above. A smaller value would write past the end,
  // and a larger one would leave null entries for Init to pass on.
  static const char* s_apch[MT_SRV_SEC_SUBS_NUM];
  static std::once_flag s_cOnce;
  // call_once lets one thread fill the array while others wait, so no caller sees it half filled.
  // The entries point to string literals and need no cleanup.
  std::call_once(s_cOnce, [] {
    u32 n = 0;
    for (const char* pch : kBridgeApi) s_apch[n++] = pch;
    for (const char* pch : kAuthNames) s_apch[n++] = pch;
    for (const char* pch : kSubsExtra) s_apch[n++] = pch;
  });
  return s_apch;
}

bool EndsWith(const std::string& strName, const char* pchEnd) {
  const size_t n = strlen(pchEnd);
  // The length test must come first: size() is unsigned, and subtracting from a shorter name would
  // wrap to a huge position, on which compare throws.
  return strName.size() >= n && strName.compare(strName.size() - n, n, pchEnd) == 0;
}

// Bodies are added in argument order, and receivers read them by index, so swapping two arguments
// changes the message even though it still compiles. Callers mostly pass local copies, because the
// parameters are non-const pointers.
void PostBodies(const char* pchName, google::protobuf::Message* pcA,
                google::protobuf::Message* pcB = nullptr, google::protobuf::Message* pcC = nullptr) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.AddBody(pcA);
  cMsg.AddBody(pcB);
  cMsg.AddBody(pcC);
  CMtServiceAbstractHandler::PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

std::string OwnE164() {
  mt::TMtTerminalName tName;
  // After a failed read the structure may hold leftovers, so it is cleared. The caller then gets
  // an empty number and still posts its request.
  if (mtDscGetData("emMt_Cfg_TerminalName", &tName) != 0) tName.Clear();
  return tName.e164();
}

void LogMember(const char* pchMember) {
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::%s]...", pchMember);
}

}  // namespace

// The three lists are returned without a length. A caller has to pair each with its own constant:
// MT_SRV_SEC_BRIDGE_API_NUM, MT_SRV_SEC_BRIDGE_SRV_NUM or MT_SRV_SEC_SUBS_NUM.
const char* const* CMtServiceSecHandler::BridgeApiNames() { return kBridgeApi; }
const char* const* CMtServiceSecHandler::BridgeSrvNames() { return kBridgeSrv; }
const char* const* CMtServiceSecHandler::SubsNames() { return SubsList(); }

// The module starts idle with no timer armed. Each timer object is given its own event number, the
// same one under which RegisterMsgHandlers registers the timeout handler.
CMtServiceSecHandler::CMtServiceSecHandler(CAbstractIns* pcIns)
    : CMtServiceAbstractHandler(pcIns),
      m_bIsLocalAutSuc(FALSE),
      m_bIsPeerAutSuc(FALSE),
      m_dwLocalAutFailCount(0),
      m_bIsStrongAutCall(FALSE),
      m_emSecAutState(mt::emSecAutidle),
      m_cAuthTimer(MT_SRV_SEC_AUTH_TIMER),
      m_cCallWaitTimer(MT_SRV_SEC_CALL_WAIT_TIMER) {}

CMtServiceSecHandler::~CMtServiceSecHandler() = default;

// The module is created on first use and lives on, as nothing here deletes it. The first non-null
// instance stays bound; a different one passed later is ignored.
CMtServiceSecHandler* CMtServiceSecHandler::GetInstance(CAbstractIns* pcIns) {
  std::lock_guard<std::mutex> g(g_cLock);
  if (g_pcModule == nullptr) g_pcModule = new CMtServiceSecHandler(pcIns);
  // Reached first by a sibling that had no instance to pass: bind it now, or
  // its timers would never be armed.
  if (g_pcModule->m_pcIns == nullptr && pcIns != nullptr) g_pcModule->m_pcIns = pcIns;
  return g_pcModule;
}

CMtServiceAbstractHandler* MtSrvGetSecModule(CAbstractIns* pcIns) {
  return CMtServiceSecHandler::GetInstance(pcIns);
}

// Handlers are registered before the subscription goes out, so a message that arrives because of
// it finds its handler in place.
void CMtServiceSecHandler::Init() {
  MtSrvHandlerRegLogTags();
  ResetSecAutInfo();
  RegisterMsgHandlers();
  mt::TSubsMsgID tList;
  const char* const* ppchSubs = SubsList();
  for (u32 i = 0; i < MT_SRV_SEC_SUBS_NUM; i++) tList.add_msgid(ppchSubs[i]);
  SubscribeMsg(tList);
}

void CMtServiceSecHandler::Destroy() {}

void CMtServiceSecHandler::RegisterMsgHandlers() {
  for (const char* pchName : kBridgeApi) {
    RegMsgHandler(pchName, &CMtServiceSecHandler::ForwardToSecService);
  }
  for (const char* pchName : kBridgeSrv) {
    RegMsgHandler(pchName, &CMtServiceSecHandler::ForwardToApi);
  }
  // Pairs a name with a member function, so that the nine authentication messages can be
  // registered in one loop.
  struct TAuthRow {
    const char* pchName;
    u32 (CMtServiceSecHandler::*pfMember)(CMtMsg*, u32, u32);
  };
  const TAuthRow kAuth[] = {
      {kAuthNames[0], &CMtServiceSecHandler::PeerNeedDynPwd_Cmd},
      {kAuthNames[1], &CMtServiceSecHandler::OnCancelStrongAut_Cmd},
      {kAuthNames[2], &CMtServiceSecHandler::OnEnterDynamicPassword_Cmd},
      {kAuthNames[3], &CMtServiceSecHandler::OnGetPeerAutXML_Rsp},
      {kAuthNames[4], &CMtServiceSecHandler::OnGetDynPwdInfo_Rsp},
      {kAuthNames[5], &CMtServiceSecHandler::OnParseSecInfo_Ntf},
      {kAuthNames[6], &CMtServiceSecHandler::OnGetCancelAuthXml_Rsp},
      {kAuthNames[7], &CMtServiceSecHandler::OnSecInfo_Ntf},
      {kAuthNames[8], &CMtServiceSecHandler::OnPeerCancalAuth_Ntf},
  };
  for (const TAuthRow& tRow : kAuth) RegMsgHandler(tRow.pchName, tRow.pfMember);
  // Both timers lead to the same member, which tells them apart by the event number. One limits
  // the authentication itself, the other the wait for the peer's call after it has succeeded.
  RegNexEventHandler(MT_SRV_SEC_AUTH_TIMER, &CMtServiceSecHandler::OnSecAuthTimeout);
  RegNexEventHandler(MT_SRV_SEC_CALL_WAIT_TIMER, &CMtServiceSecHandler::OnSecAuthTimeout);
}

// ---- Timers ----------------------------------------------------------------------------------

void CMtServiceSecHandler::ArmTimer(u32 dwTimer, u32 dwMs) {
  (dwTimer == MT_SRV_SEC_AUTH_TIMER ? m_cAuthTimer : m_cCallWaitTimer).Arm(this, dwMs);
}

// As in ArmTimer, any number other than MT_SRV_SEC_AUTH_TIMER selects the call-wait timer, so a
// third timer would need its own branch in both.
void CMtServiceSecHandler::CancelTimer(u32 dwTimer) {
  (dwTimer == MT_SRV_SEC_AUTH_TIMER ? m_cAuthTimer : m_cCallWaitTimer).Cancel(this);
}

u32 CMtServiceSecHandler::OnSecAuthTimeout(CMessage* pcMsg) {
  CMtSrvStampedTimer& cTimer =
      pcMsg->event == MT_SRV_SEC_AUTH_TIMER ? m_cAuthTimer : m_cCallWaitTimer;
  // An expiry may already be queued when its timer is cancelled or armed again. Without this check
  // such a leftover event would cancel an authentication that has only just begun.
  if (!cTimer.TakeExpiry(pcMsg)) {
    MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::OnSecAuthTimeout] stale timer %u ignored",
              static_cast<u32>(pcMsg->event));
    return 1;
  }
  // Both cases end alike: the peer gets a cancel document, the API gets a notification with the
  // timeout reason, and the state returns to idle.
  CancelWithReason(MT_SRV_SEC_CANCEL_TIMEOUT);
  LogMember("OnSecAuthTimeout");
  return 1;
}

// ---- State -----------------------------------------------------------------------------------

void CMtServiceSecHandler::ResetSecAutInfo() {
  // Everything belonging to one authentication is cleared here except m_tAuthCmd. That one may
  // keep old names, because PeerNeedDynPwd_Cmd sets both of them before it posts them.
  m_bIsLocalAutSuc = FALSE;
  m_bIsPeerAutSuc = FALSE;
  m_dwLocalAutFailCount = 0;
  m_tCallParam.Clear();
  m_bIsStrongAutCall = FALSE;
  // From here on the call id is gone, so whatever needs it, such as the cancel request in
  // CancelWithReason, must be posted before the reset.
  m_tAuthMsg.Clear();
  m_emSecAutState = mt::emSecAutidle;
  // Both: a wait for the call of a cancelled authentication would later
  // cancel whatever authentication runs then.
  CancelTimer(MT_SRV_SEC_AUTH_TIMER);
  CancelTimer(MT_SRV_SEC_CALL_WAIT_TIMER);
}

// Guards the handlers of security service replies. A reply counts only while the state is
// emSecAuting, so late ones are dropped after success as well as after a cancel. dwFrom is handed
// to MtSrvFindBody; OnParseSecInfo_Ntf passes 2 because its first two bodies are flags.
bool CMtServiceSecHandler::IsForRunningAuth(const CMtMsg* pcMsg, u32 dwFrom,
                                            const char* pchMember) const {
  if (m_emSecAutState != mt::emSecAuting) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::%s] no authentication runs, dropped",
              pchMember);
    return false;
  }
  const mt::TMtTerAuthMsg* ptAuth = MtSrvFindBody<mt::TMtTerAuthMsg>(pcMsg, dwFrom);
  // A reply that carries no TMtTerAuthMsg is treated like one with a foreign call id.
  // OnPeerCancalAuth_Ntf is more lenient and accepts a cancel without that body.
  if (ptAuth == nullptr || ptAuth->callid() != m_tAuthMsg.callid()) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::%s] not for the running authentication, dropped",
              pchMember);
    return false;
  }
  return true;
}

// The first body tells the API who ended the authentication: true when it was ended on this side
// through CancelWithReason, false when the peer cancelled it. The second body is the reason.
void CMtServiceSecHandler::PostCancelNtf(bool bLocal, u32 dwReason) {
  mt::TBOOL32 tLocal;
  tLocal.set_value(bLocal);
  mt::TU32 tReason;
  tReason.set_value(dwReason);
  PostBodies("Ev_MT_BLL_CancelAuth_Ntf", &tLocal, &tReason);
}

// Ends an authentication from this side. The request for the cancel document needs the call id, so
// it is posted before the reset clears m_tAuthMsg. Its reply therefore normally finds the state
// idle, which OnGetCancelAuthXml_Rsp accepts.
void CMtServiceSecHandler::CancelWithReason(u32 dwReason) {
  mt::TMtTerAuthMsg tAuth(m_tAuthMsg);
  mt::TU32 tReason;
  tReason.set_value(dwReason);
  PostBodies("Ev_MT_GetCancelAuthXml_Req", &tAuth, &tReason);
  PostCancelNtf(true, dwReason);
  ResetSecAutInfo();
}

// Body order is the running authentication, this terminal's own number, then the password.
// PeerNeedDynPwd_Cmd uses this when the terminal needs no user input, OnEnterDynamicPassword_Cmd
// when the user has typed one.
void CMtServiceSecHandler::PostGetDynPwdInfoReq(mt::TBytes* ptPwd) {
  mt::TMtTerAuthMsg tAuth(m_tAuthMsg);
  mt::TString tE164;
  tE164.set_value(OwnE164());
  PostBodies("Ev_MT_GetDynPwdInfo_Req", &tAuth, &tE164, ptPwd);
}

void CMtServiceSecHandler::PostGetPeerAutXmlReq(const mt::TMtTerAuthCmd& tCmd) {
  mt::TMtTerAuthMsg tAuth(m_tAuthMsg);
  mt::TMtTerAuthCmd tCopy(tCmd);
  PostBodies("Ev_MT_GetPeerAutXML_Req", &tAuth, &tCopy);
}

// ---- Own outgoing call -----------------------------------------------------------------------

u32 CMtServiceSecHandler::StartStrongAutCall(CMtMsg* pcMsg) {
  // Every path returns 1, so the return value does not tell whether an authentication was started.
  // Once the parameters are present, a refusal is reported through pfRefuseMakeCall instead.
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::StartStrongAutCall]...");
  const mt::TMtCallParam* ptParam = MtSrvBodyAs<mt::TMtCallParam>(pcMsg, 0);
  if (ptParam == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::StartStrongAutCall] no TMtCallParam");
    return 1;
  }
  // The operations are function pointers that may be null, so each is tested before use. A null
  // pre-judge counts as a refusal, not as consent.
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  // A running authentication is never replaced, whatever the pre-judge says.
  if (m_emSecAutState == mt::emSecAuting || tOps.pfPreJudgeStrongAuth == nullptr ||
      !tOps.pfPreJudgeStrongAuth(*ptParam)) {
    MtLogInfo(MT_SRV_CONF_LOG_TAG, "[CMtCall::OnMakeCallOut]can not support strong auth...");
    // The API learns that the call it asked for is not coming.
    if (tOps.pfRefuseMakeCall != nullptr) tOps.pfRefuseMakeCall(mt::emDisConnect_AuthenticationErr);
    return 1;
  }
  // Checked before anything is changed, because alias(0) is read further down and needs at least
  // one entry.
  if (ptParam->called_alias().alias_size() == 0) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::StartStrongAutCall] no called alias, no call");
    if (tOps.pfRefuseMakeCall != nullptr) tOps.pfRefuseMakeCall(mt::emDisConnect_AuthenticationErr);
    return 1;
  }
  // An earlier authentication's flags must not count for this one.
  ResetSecAutInfo();
  // This has to follow the reset, which clears m_tCallParam. The parameters are kept because the
  // call is made much later, in OnParseSecInfo_Ntf, when both sides have succeeded.
  m_tCallParam = *ptParam;
  m_bIsStrongAutCall = TRUE;
  // Room for 34 characters and the terminating zero.
  char achGuid[35] = {};
  // The call id comes from OpenSSL's generator.
  if (MtGetRandomGuidFrom(achGuid, [](u8* p, size_t n) { return RAND_bytes(p, static_cast<int>(n)); }) != 0) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::StartStrongAutCall] no random call id, no call");
    // The flag is taken back because no authentication runs. Left set, it would make
    // PeerNeedDynPwd_Cmd treat the peer's next demand as part of an own call and reject it for its
    // call id.
    m_bIsStrongAutCall = FALSE;
    if (tOps.pfRefuseMakeCall != nullptr) tOps.pfRefuseMakeCall(mt::emDisConnect_AuthenticationErr);
    return 1;
  }
  achGuid[34] = '\0';
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::StartStrongAutCall]achGuid=%s", achGuid);
  m_tAuthMsg.set_callid(achGuid);
  m_tAuthMsg.set_is_authforcall(1);
  mt::TMtTerAuthCmd tCmd;
  // For an own call the called party is the one to be authenticated, known by its first alias, and
  // this terminal is the authenticator. Further aliases are not used.
  tCmd.set_authee_name(ptParam->called_alias().alias(0).alias());
  mt::TMtTerminalName tName;
  if (mtDscGetData("emMt_Cfg_TerminalName", &tName) != 0) tName.Clear();
  tCmd.set_auther_name(tName.e164());
  PostGetPeerAutXmlReq(tCmd);
  PostBodies("Ev_Mtpa_StartSecStrongAuth_Cmd", &tCmd);
  // One timer covers the whole exchange, password entry included. It is not armed again for a
  // repeated password and stops on success or reset.
  ArmTimer(MT_SRV_SEC_AUTH_TIMER, MT_SRV_SEC_AUTH_TIMER_MS);
  // The state changes only at the end, so each refusal above leaves the module without a running
  // authentication.
  m_emSecAutState = mt::emSecAuting;
  return 1;
}

// ---- Members ---------------------------------------------------------------------------------

u32 CMtServiceSecHandler::ForwardToSecService(CMtMsg* pcMsg, u32, u32) {
  // The prefix is swapped and the rest is kept: "Ev_MT_BLL_ImportCACert_Cmd" becomes
  // "Ev_MT_ImportCACert_Cmd". A name without the API prefix is left alone and answered with 0.
  const std::string strOld = pcMsg->GetMsgId();
  if (strOld.compare(0, sizeof(kApiPrefix) - 1, kApiPrefix) != 0) return 0;
  const std::string strNew = kSrvPrefix + strOld.substr(sizeof(kApiPrefix) - 1);
  MtLogDebug(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::ForwardToSecService] %s -> %s",
             strOld.c_str(), strNew.c_str());
  // Only the ending decides how the message is sent on. In kBridgeApi that separates requests,
  // which get an answer through ForwardToApi, from commands.
  if (EndsWith(strOld, "Req")) {
    ForwardReq(pcMsg, strNew);
  } else {
    ForwardNtf(pcMsg, strNew);
  }
  return 1;
}

u32 CMtServiceSecHandler::ForwardToApi(CMtMsg* pcMsg, u32, u32) {
  const std::string strOld = pcMsg->GetMsgId();
  // This test also passes for a name that already begins with "Ev_MT_BLL_", which would come out
  // with "BLL_" twice. kBridgeSrv must therefore hold service names only.
  if (strOld.compare(0, sizeof(kSrvPrefix) - 1, kSrvPrefix) != 0) return 0;
  const std::string strNew = kApiPrefix + strOld.substr(sizeof(kSrvPrefix) - 1);
  MtLogDebug(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::ForwardToApi] %s -> %s", strOld.c_str(),
             strNew.c_str());
  // "Ev_MT_ExportDeviceCert_Rsp" takes the first branch, while "Ev_MT_ImportSecCert_Ntf" answers
  // no single request and takes the second.
  if (EndsWith(strOld, "Rsp")) {
    ForwardRsp(pcMsg, strNew);
  } else {
    ForwardNtf(pcMsg, strNew);
  }
  return 1;
}

// Serves two situations. For an own call the authentication already runs, and the peer now wants
// the password. Otherwise the peer is starting one, and the state, call id, names and timer are
// set up here first. Both then continue with the choice between an automatic and a typed password.
u32 CMtServiceSecHandler::PeerNeedDynPwd_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtTerAuthMsg* ptAuth = MtSrvBodyAs<mt::TMtTerAuthMsg>(pcMsg, 0);
  const mt::TMtTerAuthCmd* ptCmd = MtSrvBodyAs<mt::TMtTerAuthCmd>(pcMsg, 1);
  if (ptAuth == nullptr || ptCmd == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[CMtServiceSecHandler::PeerNeedDynPwd_Cmd] needs TMtTerAuthMsg and TMtTerAuthCmd");
    return 0;
  }
  const bool bOwnCall = m_bIsStrongAutCall != 0;
  if (bOwnCall) {
    // The demand belongs to another authentication. It counts as handled, and the running one goes
    // on unchanged.
    if (ptAuth->callid() != m_tAuthMsg.callid()) {
      MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::PeerNeedDynPwd_Cmd]callid error");
      return 1;
    }
  } else {
    // An authentication started by a peer is already running, so a second demand is turned away
    // with 0 before anything is overwritten.
    if (m_emSecAutState == mt::emSecAuting) return 0;
    const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
    // Without a call module the state counts as idle, and neither call timer is touched.
    const u32 dwCallState = tOps.pfGetCallState != nullptr ? tOps.pfGetCallState() : static_cast<u32>(mt::emCallIdle);
    // The call waits for the authentication: give it the same time.
    if (dwCallState == mt::emCallRasConfJoining) {
      // Killing and setting the timer again replaces the time left with the full authentication
      // time. Otherwise the join could time out while the user is still typing the password.
      KillTimer(MT_SRV_CALL_JOIN_TIMER);
      SetTimer(MT_SRV_CALL_JOIN_TIMER, MT_SRV_SEC_AUTH_TIMER_MS, 0);
    } else if (dwCallState == mt::emCallRasConfCreating) {
      KillTimer(MT_SRV_CALL_CREATE_TIMER);
      SetTimer(MT_SRV_CALL_CREATE_TIMER, MT_SRV_SEC_AUTH_TIMER_MS, 0);
    }
    // An earlier authentication's flags must not count for this one.
    ResetSecAutInfo();
    m_emSecAutState = mt::emSecAuting;
    // Later replies are matched against this call id, so it has to be stored after the reset,
    // which clears it.
    m_tAuthMsg = *ptAuth;
    // The roles are swapped, since each side authenticates the other. If the peer sends auther
    // 1001 and authee 1002, this terminal stores auther 1002 and authee 1001.
    m_tAuthCmd.set_auther_name(ptCmd->authee_name());
    m_tAuthCmd.set_authee_name(ptCmd->auther_name());
    ArmTimer(MT_SRV_SEC_AUTH_TIMER, MT_SRV_SEC_AUTH_TIMER_MS);
    mt::TMtTerAuthCmd tCmd(m_tAuthCmd);
    PostBodies("Ev_Mtpa_StartSecStrongAuth_Cmd", &tCmd);
    MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::PeerNeedDynPwd_Cmd]SetSecAutState...");
  }

  mt::TBOOL32 tBusiSec;
  // When the setting can't be read it counts as false, which leads to the path where the user is
  // asked.
  if (mtDscGetData("emMt_Rt_IsBusiSecMt", &tBusiSec) != 0) tBusiSec.Clear();
  if (tBusiSec.value()) {
    // The terminal gets the password itself: the user is not asked.
    mt::TBytes tNoPwd;
    tNoPwd.set_value("");
    PostGetDynPwdInfoReq(&tNoPwd);
    // For an own call StartStrongAutCall has already posted this request, and a second one would
    // fetch the document twice.
    if (!bOwnCall) PostGetPeerAutXmlReq(m_tAuthCmd);
  } else {
    mt::TU32 tConn;
    if (mtDscGetData("emMt_Cfg_SipConnection", &tConn) != 0) tConn.Clear();
    // A typed password is accepted only over this connection type. In the peer's case the state,
    // the timer and the start command are already in place by now, so the full cancel is needed
    // and not a plain return.
    if (tConn.value() != mt::emSipGMTlsConnect) {
      CancelWithReason(MT_SRV_SEC_CANCEL_NOT_GMTLS);
      MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::PeerNeedDynPwd_Cmd] the connect type is not right");
      return 1;
    }
    // Asks the API for the password. The answer comes back as "Ev_MT_BLL_EnterDynamicPassword_Cmd"
    // and continues in OnEnterDynamicPassword_Cmd.
    PostBodies("Ev_MT_BLL_PeerNeedDynPwd_Cmd", nullptr);
    if (!bOwnCall) {
      PostGetPeerAutXmlReq(m_tAuthCmd);
      MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::PeerNeedDynPwd_Cmd].Ev_MT_GetPeerAutXML_Req");
    }
  }
  LogMember("PeerNeedDynPwd_Cmd");
  return 1;
}

u32 CMtServiceSecHandler::OnEnterDynamicPassword_Cmd(CMtMsg* pcMsg, u32, u32) {
  mt::TBytes* ptPwd = MtSrvBodyAs<mt::TBytes>(pcMsg, 0);
  if (ptPwd == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::OnEnterDynamicPassword_Cmd] no TBytes");
    return 1;
  }
  // A password typed after the authentication ended belongs to none: it is
  // not sent anywhere.
  if (m_emSecAutState != mt::emSecAuting) {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[CMtServiceSecHandler::OnEnterDynamicPassword_Cmd] no authentication runs, dropped");
    return 1;
  }
  // The password itself never reaches a log line.
  PostGetDynPwdInfoReq(ptPwd);
  LogMember("OnEnterDynamicPassword_Cmd");
  return 1;
}

u32 CMtServiceSecHandler::OnGetPeerAutXML_Rsp(CMtMsg* pcMsg, u32, u32) {
  // A document for an earlier authentication must not reach the peer under the current one, so the
  // call id is checked before it is passed on.
  if (!IsForRunningAuth(pcMsg, 0, "OnGetPeerAutXML_Rsp")) return 1;
  ForwardNtf(pcMsg, "Ev_Mtpa_PeerStrongAut_Cmd");
  LogMember("OnGetPeerAutXML_Rsp");
  return 1;
}

u32 CMtServiceSecHandler::OnGetDynPwdInfo_Rsp(CMtMsg* pcMsg, u32, u32) {
  // The reply to PostGetDynPwdInfoReq is checked in the same way, since it may arrive after the
  // authentication has timed out or been cancelled.
  if (!IsForRunningAuth(pcMsg, 0, "OnGetDynPwdInfo_Rsp")) return 1;
  ForwardNtf(pcMsg, "Ev_Mtpa_VerifyDynPwd_Cmd");
  LogMember("OnGetDynPwdInfo_Rsp");
  return 1;
}

// Collects the outcome of both directions. Body 0 tells whether the result concerns this terminal,
// body 1 whether it succeeded. The two results may come in either order, and the one that makes
// both flags true completes the authentication.
u32 CMtServiceSecHandler::OnParseSecInfo_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptLocal = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  const mt::TBOOL32* ptResult = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 1);
  if (ptLocal == nullptr || ptResult == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::OnParseSecInfo_Ntf] needs two TBOOL32");
    return 1;
  }
  if (!IsForRunningAuth(pcMsg, 2, "OnParseSecInfo_Ntf")) return 1;
  const bool bLocal = ptLocal->value();
  const bool bResult = ptResult->value();
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::OnParseSecInfo_Ntf]ptLocal->%d,ptResult->%d",
            bLocal ? 1 : 0, bResult ? 1 : 0);
  {
    mt::TBOOL32 tLocal(*ptLocal);
    mt::TBOOL32 tResult(*ptResult);
    // The API is told of each accepted result, for both directions, before the flags are updated.
    PostBodies("Ev_MT_BLL_VerifyDynamicPwdRes_Ntf", &tLocal, &tResult);
  }
  if (bLocal) {
    if (bResult) {
      m_bIsLocalAutSuc = TRUE;
    } else {
      // Only local failures are counted; a peer failure just clears its flag. The count lasts
      // until the next reset, and the failure that reaches MT_SRV_SEC_LOCAL_FAIL_MAX cancels at
      // once instead of asking again.
      m_dwLocalAutFailCount++;
      if (m_dwLocalAutFailCount >= MT_SRV_SEC_LOCAL_FAIL_MAX) {
        CancelWithReason(MT_SRV_SEC_CANCEL_PWD_FAILED);
        // The cancel has already reset all flags and the state, so the completion check below must
        // not run.
        return 1;
      }
      PostBodies("Ev_MT_BLL_PeerNeedDynPwd_Cmd", nullptr);
      m_bIsLocalAutSuc = FALSE;
    }
  } else {
    mt::TString* ptPeerRes = MtSrvBodyAs<mt::TString>(pcMsg, 2);
    // The peer's result string is required. Without it the peer flag keeps its value, although the
    // API has already been notified.
    if (ptPeerRes == nullptr) return 1;
    PostBodies("Ev_Mtpa_PeerAutResult_Ntf", ptPeerRes);
    m_bIsPeerAutSuc = bResult ? TRUE : FALSE;
  }
  MtLogInfo(MT_SRV_LOG_TAG,
            "[CMtServiceSecHandler::OnParseSecInfo_Ntf]m_bIsLocalAutSuc->%d,m_bIsPeerAutSuc->%d",
            m_bIsLocalAutSuc, m_bIsPeerAutSuc);
  if (m_bIsLocalAutSuc && m_bIsPeerAutSuc) {
    // Left running, this timer would later cancel an authentication that has already succeeded.
    CancelTimer(MT_SRV_SEC_AUTH_TIMER);
    m_emSecAutState = mt::emSecAutsuc;
    if (m_bIsStrongAutCall) {
      // The call is placed under the call id that was authenticated, which ties the two together.
      m_tCallParam.set_callid(m_tAuthMsg.callid());
      mt::TMtCallParam tParam(m_tCallParam);
      CMtMsg cCall;
      cCall.AddBody(&tParam);
      const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
      if (tOps.pfMakeCall != nullptr) {
        tOps.pfMakeCall(&cCall);
      } else {
        // Filled by the call module; until one is installed the call cannot be made.
        MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::OnParseSecInfo_Ntf] no call module, no call");
      }
    } else {
      // The peer began this authentication, so it is the peer that has to call now. If the timer
      // is not cancelled in time, OnSecAuthTimeout withdraws the success.
      ArmTimer(MT_SRV_SEC_CALL_WAIT_TIMER, MT_SRV_SEC_CALL_WAIT_TIMER_MS);
    }
  }
  return 1;
}

u32 CMtServiceSecHandler::OnCancelStrongAut_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptReason = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  if (ptReason == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::OnCancelStrongAut_Cmd] no TU32 reason");
    return 1;
  }
  // Only idle is refused. After success the state is emSecAutsuc, so the API can still cancel
  // while the call is awaited.
  if (m_emSecAutState == mt::emSecAutidle) {
    MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::OnCancelStrongAut_Cmd]emSecAutidle return!");
    return 1;
  }
  // The user's reason goes both into the request for the cancel document and into the notification
  // to the API.
  CancelWithReason(ptReason->value());
  LogMember("OnCancelStrongAut_Cmd");
  return 1;
}

u32 CMtServiceSecHandler::OnPeerCancalAuth_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptReason = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  if (ptReason == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::OnPeerCancalAuth_Ntf] no TU32 reason");
    return 1;
  }
  // Nothing to cancel, or the cancel of another authentication (when the
  // peer names its call id): the running one stays, the API hears nothing.
  if (m_emSecAutState == mt::emSecAutidle) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceSecHandler::OnPeerCancalAuth_Ntf] no authentication, dropped");
    return 1;
  }
  const mt::TMtTerAuthMsg* ptAuth = MtSrvFindBody<mt::TMtTerAuthMsg>(pcMsg, 1);
  // A cancel that carries no authentication body is taken to mean the current one; a foreign call
  // id is dropped.
  if (ptAuth != nullptr && ptAuth->callid() != m_tAuthMsg.callid()) {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[CMtServiceSecHandler::OnPeerCancalAuth_Ntf] not for the running authentication, dropped");
    return 1;
  }
  const u32 dwReason = ptReason->value();
  // Unlike CancelWithReason, this requests no cancel document, because the peer already knows.
  // Only the API is informed.
  ResetSecAutInfo();
  PostCancelNtf(false, dwReason);
  LogMember("OnPeerCancalAuth_Ntf");
  return 1;
}

u32 CMtServiceSecHandler::OnGetCancelAuthXml_Rsp(CMtMsg* pcMsg, u32, u32) {
  // A late cancel document must not end an authentication started since.
  const mt::TMtTerAuthMsg* ptAuth = MtSrvFindBody<mt::TMtTerAuthMsg>(pcMsg, 0);
  // Idle is the usual case after an own cancel, and the reset then changes nothing that matters.
  // With a matching call id the authentication is ended here.
  if (m_emSecAutState == mt::emSecAutidle ||
      (ptAuth != nullptr && ptAuth->callid() == m_tAuthMsg.callid())) {
    ResetSecAutInfo();
  } else {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[CMtServiceSecHandler::OnGetCancelAuthXml_Rsp] not for the running authentication, "
              "state kept");
  }
  // The document is passed on even when the state was kept, so the cancelled authentication is
  // still closed towards the other side.
  ForwardNtf(pcMsg, "Ev_Mtpa_CancelAuthXML_Cmd");
  LogMember("OnGetCancelAuthXml_Rsp");
  return 1;
}

u32 CMtServiceSecHandler::OnSecInfo_Ntf(CMtMsg* pcMsg, u32, u32) {
  // No call id is checked at this point. The parsed result returns as
  // "Ev_MT_ParseSecInfoResult_Ntf", and OnParseSecInfo_Ntf does the check there.
  ForwardNtf(pcMsg, "Ev_MT_ParseSecInfo_Cmd");
  LogMember("OnSecInfo_Ntf");
  return 1;
}
