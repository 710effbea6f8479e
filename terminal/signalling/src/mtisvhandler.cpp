// The handler of "mtisv": commands into JSON requests, and the registration
// state machine. Everything here runs on the application's task.
#include <json/json.h>

#include <algorithm>
#include <cstring>

#include "mtdispatch/mtdispatch.h"
#include "mtisvinner.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtutils/mtaddr.h"
#include "signalling/mtisv.h"
#include "structbase.pb.h"

namespace {

// Runs the registration with the conference service as a state machine, and turns terminal
// commands into JSON sent over the websocket. A login stores the address and info and calls
// Register, which takes one step: connect, wait for a token, or send the request. The link, token
// and retry handlers call it again with the stored values until the request can leave. The reply,
// the reply timer or a lost link then decides the next state. Replies and link notices count only
// when their stamp equals m_dwAcceptGen. The handlers at the end keep no state and send with the
// current token.
constexpr u32 kAnomalyCode = 30311;
constexpr u32 kStopCode = 30330;
constexpr u32 kUnregCode = 90;
constexpr u32 kServerType = 17;  // emCsv

// A body of another type gives null, and so does a null body. That is why the handlers test each
// pointer before they touch any state, and return 0 when one is missing.
template <class T>
T* Body(CMtMsg* pcMsg, u32 dwIndex) {
  return dynamic_cast<T*>(pcMsg->GetBody(dwIndex));
}

bool SameAddr(const mt::TNetAddr& a, const mt::TNetAddr& b) { return a.ip() == b.ip() && a.port() == b.port(); }

}  // namespace

CMtIsvHandler::CMtIsvHandler(CAbstractIns* pcIns) : CAbstractMsgHandler(pcIns) {
  struct TRow {
    const char* name;
    u32 (CMtIsvHandler::*fn)(CMtMsg*, u32, u32);
  };
  // One table feeds both the handler registration and the subscription, so a new row is enough to
  // receive a new message.
  static const TRow kMap[] = {
      {mtmsgname::kIsvLoginCmd, &CMtIsvHandler::OnIsvRegistCmd},
      {"Ev_MtIsv_Logout_Cmd", &CMtIsvHandler::OnIsvUnRegistCmd},
      {"Ev_InnerMtIsv_LoginRst_Ntf", &CMtIsvHandler::OnIsvRegistNtf},
      {"Ev_InnerMtIsv_LogOutRst_Ntf", &CMtIsvHandler::OnIsvUnRegistNtf},
      {"Ev_MtIsv_JoinConf_Cmd", &CMtIsvHandler::OnJoinConfCmd},
      {"Ev_MtIsv_GetUserDetail_Cmd", &CMtIsvHandler::OnGetUserDetailCmd},
      {"Ev_MtIsv_NotifyCsvConfState_Ntf", &CMtIsvHandler::OnNtfConfState},
      {"Ev_MtIsv_NotifyCsvAudState_Ntf", &CMtIsvHandler::OnNtfAudState},
      {"Ev_MtIsv_NotifyCsvSharedState_Ntf", &CMtIsvHandler::OnNtfSharedState},
      {"Ev_MtIsv_InviteUser_Cmd", &CMtIsvHandler::OnInviteUserCmd},
      {"Ev_MtIsv_WssState_Ntf", &CMtIsvHandler::OnWssState_Ntf},
      {mtmsgname::kIsvTokenNtf, &CMtIsvHandler::OnToken_Ntf},
      {mtmsgname::kIsvUserAnomalyNtf, &CMtIsvHandler::OnTokenExpiredNtf},
      {mtmsgname::kIsvSetKeepAliveTimerCmd, &CMtIsvHandler::OnSetKeepAliveTimerCmd},
  };
  std::vector<std::string> vecNames;
  for (const TRow& r : kMap) {
    RegMsgHandler(r.name, r.fn);
    vecNames.push_back(r.name);
  }
  RegNexEventHandler(EV_MTISV_REG_TIMER, &CMtIsvHandler::OnRegTimeout);
  RegNexEventHandler(EV_MTISV_SENDREG_TIMER, &CMtIsvHandler::OnSendRegTimeout);
  RegNexEventHandler(EV_MTISV_KEEPALIVE_TIMER, &CMtIsvHandler::OnIsvKeepAliveTimeout);

  // The subscription lists the names in sorted order, whatever the order of the rows.
  std::sort(vecNames.begin(), vecNames.end());
  mt::TSubsMsgID tSubs;
  for (const std::string& n : vecNames) tSubs.add_msgid(n);
  CMtMsg cMsg;
  cMsg.SetMsgId(mtmsgname::kSubscribeCmd);
  cMsg.AddBody(&tSubs);
  PostToDispatch(cMsg);

  m_emRegState = emIsvRegIdle;
  m_dwAcceptGen = 0;
  // Starts the first keepalive period; each expiry sets the next one.
  SetTimer(EV_MTISV_KEEPALIVE_TIMER, MT_ISV_KEEPALIVE_MS, 0);
}

CMtIsvHandler::~CMtIsvHandler() = default;

bool CMtIsvHandler::PostToDispatch(const CMtMsg& cMsg) { return MtIsvPost(cMsg, MT_DISPATCH_IID, MT_ISV_IID); }

// Zero means that no link is accepted. Without the first test a message with sequence id 0 would
// match an m_dwAcceptGen of 0 and pass.
bool CMtIsvHandler::Current(const CMtMsg* pcMsg) const {
  return m_dwAcceptGen != 0 && pcMsg->GetSeqId() == m_dwAcceptGen;
}

// Sends the same two bodies, type 17 and then the state, under both names. The states sent from
// this handler are 0 for link down or unregistered, 2 for request sent, 3 for accepted, 4 for
// unregister sent and 6 for refused.
void CMtIsvHandler::NotifyServerState(u32 dwState) {
  mt::TU32 tType, tState;
  tType.set_value(kServerType);
  tState.set_value(dwState);
  // The server-state table follows "Ev_MT_Svr_State_Ntf"; the older name
  // stays for whoever listens to it.
  for (const char* pchName : {mtmsgname::kServerStateNtf, mtmsgname::kSvrStateNtf}) {
    CMtMsg cMsg;
    cMsg.SetMsgId(pchName);
    cMsg.AddBody(&tType);
    cMsg.AddBody(&tState);
    PostToDispatch(cMsg);
  }
}

// Bodies are read by position: success at 0, error at 1, and a seq at 2 only when one is given.
void CMtIsvHandler::PostResult(bool bSuc, u32 dwErr, const mt::TString* ptSeq) {
  mt::TBOOL32 tSuc;
  mt::TU32 tErr;
  tSuc.set_value(bSuc);
  tErr.set_value(dwErr);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MtIsv_LoginRst_Ntf");
  cMsg.AddBody(&tSuc);
  cMsg.AddBody(&tErr);
  // Declared outside the branch so that the pointer handed to AddBody is still valid when the
  // message is posted.
  mt::TString tSeq;
  if (ptSeq != nullptr) {
    tSeq = *ptSeq;
    cMsg.AddBody(&tSeq);
  }
  PostToDispatch(cMsg);
}

void CMtIsvHandler::SendJson(const std::string& strJson) {
  CMtWssCon::GetInstance()->SendData(strJson.data(), strJson.size());
}

void CMtIsvHandler::ArmRetry(u32 dwMs) { m_cRetryTimer.Arm(this, dwMs); }

// The keepalive timer is not stopped here; InsExit kills it on its own.
void CMtIsvHandler::KillTimers() {
  m_cRetryTimer.Cancel(this);
  m_cReplyTimer.Cancel(this);
}

// Takes the next step that link, address, token and state allow, then returns. It never waits: the
// handlers of the link notice, the token and the retry call it again.
void CMtIsvHandler::Register(const mt::TNetAddr& tAddr, const mt::TMtRegistCsvInfo& tInfo) {
  MtLogInfo(MT_ISV_LOG,
            "[CMtIsvHandler::OnIsvRegistCmd] NetIp=%d,port=%d, currentIp=%d, currentPort=%d, "
            "bForceRegister = %d",
            tAddr.ip(), tAddr.port(), m_tSvrAddr.ip(), m_tSvrAddr.port(), tInfo.force_register() ? 1 : 0);
  // Repeat calls pass the stored members themselves, so this assignment and those of m_tSvrAddr
  // may be self-assignments, which protobuf messages allow.
  m_tRegInfo = tInfo;
  CMtWssCon* pcCon = CMtWssCon::GetInstance();
  if (bCon.load() == 0) {
    if (m_emRegState == emIsvRegConnecting) {
      // An attempt is under way: its outcome decides; a new address is taken
      // up once it is known (a disconnect and the retry).
      m_tSvrAddr = tAddr;
      MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvRegistCmd] connecting, waiting");
      return;
    }
    m_tSvrAddr = tAddr;
    m_tLinkAddr = tAddr;
    char achIp[16] = {0};
    MtIpU32ToStr(tAddr.ip(), achIp);
    // The longest result is 48 characters: 6 for the scheme, 15 for the address, 1 for the colon,
    // 11 for any int and 15 for the path.
    char achUrl[128];
    std::snprintf(achUrl, sizeof(achUrl), "wss://%s:%d/cvs/websocket/", achIp, static_cast<int>(tAddr.port()));
    m_emRegState = emIsvRegConnecting;
    pcCon->ConnectWssServer(achUrl);
    // Link notices are handled on this same task, so none can be compared with the stamp before it
    // is stored here.
    m_dwAcceptGen = pcCon->Generation();
    MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvRegistCmd]connect websocket,url=%s", achUrl);
    return;
  }
  if (SameAddr(tAddr, m_tLinkAddr)) {
    m_tSvrAddr = tAddr;
    // With the link up only the token is missing, and OnToken_Ntf resumes from this state. A token
    // that came during the connect is already stored, and this branch is skipped.
    if (m_strToken.empty()) {
      m_emRegState = emIsvRegWaitToken;
      MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvRegistCmd] wait token ");
      return;
    }
    MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvRegistCmd] m_emRegState = %d", m_emRegState.load());
    // An account anomaly leaves the state at registered. m_bRegVoided makes this test fail then,
    // so a new request goes out instead of a success that no longer holds.
    if (m_emRegState == emIsvRegRegistered && !m_bRegVoided) {
      // Already registered here: the answer is the registration there is.
      PostResult(true, 0, nullptr);
      return;
    }
    if (m_emRegState == emIsvRegRegistering && m_bRegOutstanding) return;  // its reply decides
    // The wait runs from before the request leaves, so no reply can beat it.
    m_cReplyTimer.Arm(this, MT_ISV_REPLY_WAIT_MS);
    m_bRegOutstanding = true;
    SendJson(MtIsvRegisterJson(m_strToken, m_tRegInfo));
    m_emRegState = emIsvRegRegistering;
    NotifyServerState(2);
    return;
  }
  // The link goes elsewhere. Say it was connecting to A when a login for B came: m_tSvrAddr is B
  // and m_tLinkAddr still A, so the link-up call ends here. The down notice for this link then
  // arms the retry, and with no link left the retry connects to B.
  MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvRegistCmd] ForceDisconnect");
  m_emRegState = emIsvRegDropLink;
  m_tSvrAddr = tAddr;
  pcCon->Disconnect();
}

// Needs the address at body 0 and the registration info at body 1.
u32 CMtIsvHandler::OnIsvRegistCmd(CMtMsg* pcMsg, u32, u32) {
  auto* ptAddr = Body<mt::TNetAddr>(pcMsg, 0);
  auto* ptInfo = Body<mt::TMtRegistCsvInfo>(pcMsg, 1);
  if (ptAddr == nullptr || ptInfo == nullptr) return 0;
  // A new login starts the refusal backoff over.
  m_dwRetryMs = MT_ISV_RETRY_MS;
  Register(*ptAddr, *ptInfo);
  return 1;
}

u32 CMtIsvHandler::OnWssState_Ntf(CMtMsg* pcMsg, u32, u32) {
  auto* ptCon = Body<mt::TBOOL32>(pcMsg, 0);
  if (ptCon == nullptr) return 0;
  if (!Current(pcMsg)) {
    MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnWssState_Ntf] notice of an older link dropped");
    return 1;
  }
  MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnWssState_Ntf]state=%d, con=%d", m_emRegState.load(),
            ptCon->value() ? 1 : 0);
  // The decisions below need the state from before this notice, which the down branch overwrites.
  const s32 nState = m_emRegState;
  if (!ptCon->value()) {
    // No reply can come over a lost link, so neither request is waited for any longer.
    m_cReplyTimer.Cancel(this);
    m_bRegOutstanding = false;
    m_bUnregOutstanding = false;
    // This wait is the fixed base value, not the growing m_dwRetryMs, which belongs to refusals.
    // Idle and logged out arm nothing, because no login is wanted then.
    if (nState != emIsvRegIdle && nState != emIsvRegLoggedOut) ArmRetry(MT_ISV_RETRY_MS);
    // A result goes out only if a registration was requested or held, or a logout was pending. A
    // link lost while connecting, for instance, arms the retry and reports state 0, but posts no
    // login result.
    if (nState == emIsvRegRegistering || nState == emIsvRegRegistered || nState == emIsvRegLoggedOut)
      PostResult(false, 0, nullptr);
    m_emRegState = emIsvRegIdle;
    NotifyServerState(0);
    m_dwAcceptGen = 0;  // nothing more of this link
    return 1;
  }
  if (nState == emIsvRegConnecting) {
    // The link is up now, so this call gets past the connect step and on to the address and token
    // checks.
    Register(m_tSvrAddr, m_tRegInfo);
  } else if (nState == emIsvRegLoggedOut) {
    // Logged out while it connected: nothing may stay open for it.
    MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnWssState_Ntf] up after a logout: dropped");
    CMtWssCon::GetInstance()->Disconnect();
  }
  return 1;
}

// The token is stored in every state, but only a login that waits for it goes on at once.
// Otherwise the next call of Register uses it.
u32 CMtIsvHandler::OnToken_Ntf(CMtMsg* pcMsg, u32, u32) {
  auto* ptToken = Body<mt::TString>(pcMsg, 0);
  if (ptToken == nullptr) return 0;
  m_strToken = ptToken->value();
  m_dwRetryMs = MT_ISV_RETRY_MS;
  if (m_emRegState == emIsvRegWaitToken) Register(m_tSvrAddr, m_tRegInfo);
  return 1;
}

u32 CMtIsvHandler::OnIsvRegistNtf(CMtMsg* pcMsg, u32, u32) {
  auto* ptSuc = Body<mt::TBOOL32>(pcMsg, 0);
  auto* ptErr = Body<mt::TU32>(pcMsg, 1);
  if (ptSuc == nullptr || ptErr == nullptr) return 0;
  // The stamp rules out replies of an older link, the flag those that come after a logout or for a
  // request given up.
  if (!Current(pcMsg) || !m_bRegOutstanding) {
    MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvRegistNtf] reply without its request dropped");
    return 1;
  }
  m_bRegOutstanding = false;
  // A reply whose "success" is missing or no integer leaves the value unset, and that counts as a
  // refusal. A JSON true is such a case, since ReadInt takes integers only.
  const bool bSuc = ptSuc->has_value() && ptSuc->value();
  const u32 dwErr = ptErr->value();
  MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvRegistNtf]ptSuc=%d, ptErr=%u", bSuc ? 1 : 0, dwErr);
  m_cReplyTimer.Cancel(this);
  if (bSuc) {
    m_emRegState = emIsvRegRegistered;
    m_bRegVoided = false;
    NotifyServerState(3);
    m_dwRetryMs = MT_ISV_RETRY_MS;
  } else {
    m_emRegState = emIsvRegFailed;
    NotifyServerState(6);
    if (dwErr == kStopCode) {
      // Wait for a new command.
    } else if (dwErr == kAnomalyCode) {
      // Each one at once: the sign-in module logs in again, and it alone
      // bounds and spaces the re-logins.
      CMtMsg cMsg;
      // This handler subscribes to the same name, and OnTokenExpiredNtf clears the token on it.
      cMsg.SetMsgId(mtmsgname::kIsvUserAnomalyNtf);
      cMsg.AddBody(ptSuc);
      cMsg.AddBody(ptErr);
      PostToDispatch(cMsg);
    } else {
      // Consecutive refusals wait once, twice, then four times MT_ISV_RETRY_MS, and so on up to
      // MT_ISV_RETRY_MAX_MS. A login, a new token or an acceptance starts over; the retry itself
      // does not, as it calls Register directly.
      ArmRetry(m_dwRetryMs);
      m_dwRetryMs = std::min(m_dwRetryMs * 2, MT_ISV_RETRY_MAX_MS);
    }
  }
  // The received message is reused, so its bodies go on unchanged. The link's stamp means nothing
  // to other receivers and is cleared.
  pcMsg->SetMsgId("Ev_MtIsv_LoginRst_Ntf");
  pcMsg->SetSeqId(0);
  PostToDispatch(*pcMsg);
  return 1;
}

u32 CMtIsvHandler::OnIsvUnRegistCmd(CMtMsg*, u32, u32) {
  MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvUnRegistCmd]m_emRegState=%d", m_emRegState.load());
  const s32 nState = m_emRegState;
  // The range depends on the order of the state enum. Logged out is inside it, so a repeated
  // logout sends the request again.
  if (nState >= emIsvRegRegistering && nState <= emIsvRegLoggedOut) {
    SendJson(MtIsvUnregisterJson(m_strToken));
    m_bUnregOutstanding = true;
    NotifyServerState(4);
  }
  // Set in every state, even while connecting: OnWssState_Ntf then drops the link once it is up.
  // m_dwAcceptGen stays, so the reply to the unregister request is still taken.
  m_emRegState = emIsvRegLoggedOut;
  m_bRegOutstanding = false;
  KillTimers();
  return 1;
}

u32 CMtIsvHandler::OnIsvUnRegistNtf(CMtMsg* pcMsg, u32, u32) {
  auto* ptSuc = Body<mt::TBOOL32>(pcMsg, 0);
  auto* ptErr = Body<mt::TU32>(pcMsg, 1);
  if (ptSuc == nullptr || ptErr == nullptr) return 0;
  if (!Current(pcMsg) || !m_bUnregOutstanding) {
    MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvUnRegistNtf] reply without its request dropped");
    return 1;
  }
  m_bUnregOutstanding = false;
  MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnIsvUnRegistNtf]bCon=%d, emReg=%d", bCon.load(), m_emRegState.load());
  // Idle has to be set before the disconnect below. The down notice then finds no login to retry
  // and posts no second result.
  m_emRegState = emIsvRegIdle;
  // Whatever the service answered, listeners get a failed login result with code 90.
  ptSuc->set_value(false);
  ptErr->set_value(kUnregCode);
  pcMsg->SetMsgId("Ev_MtIsv_LoginRst_Ntf");
  pcMsg->SetSeqId(0);
  PostToDispatch(*pcMsg);
  NotifyServerState(0);
  if (bCon.load() != 0) CMtWssCon::GetInstance()->Disconnect();
  return 1;
}

// The state stays as it is and nothing is sent; the next login or token moves on from here.
u32 CMtIsvHandler::OnTokenExpiredNtf(CMtMsg*, u32, u32) {
  MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnTokenExpiredNtf]...");
  m_strToken.clear();
  // The service gave up the registration of that token: the next login
  // registers again with the new one, even if it comes before the login.
  m_bRegVoided = true;
  return 1;
}

u32 CMtIsvHandler::OnRegTimeout(CMessage* pcMsg) {
  // An expiry queued before the kill or a new arming is not this retry's;
  // and logged out, nothing registers until a new login.
  if (!m_cRetryTimer.TakeExpiry(pcMsg) || m_emRegState == emIsvRegLoggedOut) {
    MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnRegTimeout] stale expiry dropped, state=%d",
              m_emRegState.load());
    return 1;
  }
  // Only a refused login or a missing link needs the retry. In other states a later login or token
  // has already moved the registration on.
  if (m_emRegState == emIsvRegFailed || bCon.load() == 0) Register(m_tSvrAddr, m_tRegInfo);
  MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnRegTimeout]state=%d ", m_emRegState.load());
  return 1;
}

// No reply came within MT_ISV_REPLY_WAIT_MS, so the link is given up and not just the request.
u32 CMtIsvHandler::OnSendRegTimeout(CMessage* pcMsg) {
  if (!m_cReplyTimer.TakeExpiry(pcMsg)) {
    MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnSendRegTimeout] stale expiry dropped");
    return 1;
  }
  CMtWssCon* pcCon = CMtWssCon::GetInstance();
  pcCon->Disconnect();
  m_bRegOutstanding = false;
  // Down at once for this handler; the link's own close is then an older one.
  pcCon->OnWssClosed(m_dwAcceptGen);
  // In this state a down notice arms the retry but posts no failed login result.
  m_emRegState = emIsvRegDropLink;
  MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnSendRegTimeout]ForceDisconnect");
  return 1;
}

u32 CMtIsvHandler::OnIsvKeepAliveTimeout(CMessage*) {
  MtLogDebug(MT_ISV_LOG, "[CMtIsvHandler::OnIsvKeepAliveTimeout]KeepAliveTimeout");
  // The timer is set anew on each expiry. Nothing is sent to the service here; the expiry is only
  // counted.
  SetTimer(EV_MTISV_KEEPALIVE_TIMER, MT_ISV_KEEPALIVE_MS, 0);
  m_dwKeepAlives.fetch_add(1);
  return 1;
}

u32 CMtIsvHandler::OnSetKeepAliveTimerCmd(CMtMsg*, u32, u32) {
  MtLogInfo(MT_ISV_LOG, "[CMtIsvHandler::OnSetKeepAliveTimerCmd]SetKeepAliveTimer");
  NexPrintf(1, 0, "[CMtIsvHandler::OnSetKeepAliveTimerCmd]SetKeepAliveTimer\n");
  // Killed first, so that a single timer runs and a full period starts now.
  KillTimer(EV_MTISV_KEEPALIVE_TIMER);
  SetTimer(EV_MTISV_KEEPALIVE_TIMER, MT_ISV_KEEPALIVE_MS, 0);
  return 1;
}

// ---- translating handlers ---------------------------------------------------

namespace {

void AddStrings(Json::Value* v, const char* key, const mt::TMultiStr& list) {
  if (list.str_size() == 0) return;  // no key at all when empty
  Json::Value& arr = (*v)[key] = Json::Value(Json::arrayValue);
  for (int i = 0; i < list.str_size(); ++i) arr.append(list.str(i));
}

}  // namespace

// Like the handlers below, it sends without looking at link or registration state. The lambda runs
// before MtIsvJson returns, so its references stay valid. The seq is the same for all of them and
// cannot match a reply to its request.
u32 CMtIsvHandler::OnJoinConfCmd(CMtMsg* pcMsg, u32, u32) {
  auto* pt = Body<mt::TQenJoinConf>(pcMsg, 0);
  if (pt == nullptr) return 0;
  SendJson(MtIsvJson("MT_CVS_CONF_JOIN_REQ", m_strToken, MT_ISV_SEQ_OTHER, [&](Json::Value* v) {
    (*v)["conf_e164"] = pt->conf_e164();
    (*v)["conf_pwd"] = pt->conf_pwd();
  }));
  return 1;
}

u32 CMtIsvHandler::OnGetUserDetailCmd(CMtMsg* pcMsg, u32, u32) {
  auto* pt = Body<mt::TMultiStr>(pcMsg, 0);
  if (pt == nullptr) return 0;
  // An empty list still sends the request, just without "user_ids".
  SendJson(MtIsvJson("MT_CVS_GET_USER_REQ", m_strToken, MT_ISV_SEQ_OTHER,
                     [&](Json::Value* v) { AddStrings(v, "user_ids", *pt); }));
  return 1;
}

u32 CMtIsvHandler::OnNtfConfState(CMtMsg* pcMsg, u32, u32) {
  auto* ptE164 = Body<mt::TString>(pcMsg, 0);
  auto* ptIn = Body<mt::TBOOL32>(pcMsg, 1);
  if (ptE164 == nullptr || ptIn == nullptr) return 0;
  // The flag selects the message type; the content is the conference number either way.
  SendJson(MtIsvJson(ptIn->value() ? "MT_CVS_CONF_JOIN_NTF" : "MT_CVS_CONF_QUIT_NTF", m_strToken,
                     MT_ISV_SEQ_OTHER, [&](Json::Value* v) { (*v)["conf_e164"] = ptE164->value(); }));
  return 1;
}

u32 CMtIsvHandler::OnNtfAudState(CMtMsg* pcMsg, u32, u32) {
  auto* ptE164 = Body<mt::TString>(pcMsg, 0);
  auto* ptMute = Body<mt::TBOOL32>(pcMsg, 1);
  auto* ptSilence = Body<mt::TBOOL32>(pcMsg, 2);
  if (ptE164 == nullptr || ptMute == nullptr || ptSilence == nullptr) return 0;
  // The states go out as the numbers 1 and 0, not as JSON booleans.
  SendJson(MtIsvJson("MT_CVS_VOICE_STATE_NTF", m_strToken, MT_ISV_SEQ_OTHER, [&](Json::Value* v) {
    (*v)["conf_e164"] = ptE164->value();
    (*v)["mute_state"] = ptMute->value() ? 1 : 0;
    (*v)["silence_state"] = ptSilence->value() ? 1 : 0;
  }));
  return 1;
}

u32 CMtIsvHandler::OnNtfSharedState(CMtMsg* pcMsg, u32, u32) {
  auto* ptE164 = Body<mt::TString>(pcMsg, 0);
  auto* ptShare = Body<mt::TBOOL32>(pcMsg, 1);
  if (ptE164 == nullptr || ptShare == nullptr) return 0;
  SendJson(MtIsvJson("MT_CVS_SHARE_STATE_NTF", m_strToken, MT_ISV_SEQ_OTHER, [&](Json::Value* v) {
    (*v)["conf_e164"] = ptE164->value();
    (*v)["share_state"] = ptShare->value() ? 1 : 0;
  }));
  return 1;
}

// Both bodies must be present, but the user list may be empty; "user_e164s" is then left out.
u32 CMtIsvHandler::OnInviteUserCmd(CMtMsg* pcMsg, u32, u32) {
  auto* ptE164 = Body<mt::TString>(pcMsg, 0);
  auto* ptUsers = Body<mt::TMultiStr>(pcMsg, 1);
  if (ptE164 == nullptr || ptUsers == nullptr) return 0;
  SendJson(MtIsvJson("MT_CVS_USER_ADD_REQ", m_strToken, MT_ISV_SEQ_OTHER, [&](Json::Value* v) {
    (*v)["conf_e164"] = ptE164->value();
    AddStrings(v, "user_e164s", *ptUsers);
  }));
  return 1;
}
