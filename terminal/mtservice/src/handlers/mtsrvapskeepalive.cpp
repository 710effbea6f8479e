// Module 8, access-point side: the keep-alive and the detection of changed
// servers in its reply.
#include <json/value.h>

#include <iterator>

#include "http_stack/lohttp.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtservice/mtservice.h"
#include "mtsrvapsjson.h"
#include "mtsrvapsreply.h"
#include "mtsrvloginhandler.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"

namespace {

const char kClass[] = "CMtServiceLoginHandler";
const char kKeepAlivePath[] = "/v5/aps/keepalive";
// These two are separate bits of m_wSrvChangeFlags, tested with & in AddChangedSrvToList, so their
// values must not overlap.
const u16 kHoldForDataConf = 16;
const u16 kHoldForCall = 1;

// The servers a keep-alive compares, in order.
struct TCompareRow {
  // A pointer to the const getter, so one row reads the same server from both the new and the
  // remembered record.
  const mt::TMTServerAddress& (mt::TMTSrvInfoFromAps::*pfGet)() const;
  const char* pchName;
  u32 dwType;
};
// The row order is also the order of entries in m_tChangedSrvAddrs. microblog, webrtc and csv are
// parsed and remembered but have no row, so a change in them alone reports nothing.
const TCompareRow kCompareRows[] = {
    {&mt::TMTSrvInfoFromAps::nms, "nms", mt::emNMS},
    {&mt::TMTSrvInfoFromAps::nts, "nts", mt::emNTS},
    {&mt::TMTSrvInfoFromAps::sus, "sus", mt::emSUS},
    {&mt::TMTSrvInfoFromAps::plat_api, "plat_api", mt::emStPlatform},
    {&mt::TMTSrvInfoFromAps::meeting, "meeting", mt::emStMeeting},
    {&mt::TMTSrvInfoFromAps::xmpp, "xmpp", mt::emXNU},
    {&mt::TMTSrvInfoFromAps::ntp, "ntp", mt::emNTP},
    {&mt::TMTSrvInfoFromAps::vrs, "vrs", mt::emVRS},
    {&mt::TMTSrvInfoFromAps::dcs, "dcs", mt::emDCS},
    {&mt::TMTSrvInfoFromAps::nonh323, "nonh323", mt::emNonH323},
    {&mt::TMTSrvInfoFromAps::stdh323, "stdh323", mt::emStdH323},
    {&mt::TMTSrvInfoFromAps::sip, "sip", mt::emSIP},
    {&mt::TMTSrvInfoFromAps::ns, "ns", mt::emNS},
    {&mt::TMTSrvInfoFromAps::kis, "kis", mt::emKIS},
};
// A row added or removed on purpose needs this number changed with it.
static_assert(std::size(kCompareRows) == 14, "fourteen servers are compared");

// Only these four fields decide. A server whose sino_tls_port alone differs counts as unchanged.
bool SameAddress(const mt::TMTServerAddress& a, const mt::TMTServerAddress& b) {
  return a.ip() == b.ip() && a.port() == b.port() && a.domain() == b.domain() &&
         a.tls_port() == b.tls_port();
}

bool IsCallServer(u32 dwType) {
  return dwType == mt::emSIP || dwType == mt::emNonH323 || dwType == mt::emStdH323;
}

// A number outside the enum is shown in decimal, so the log line still identifies it.
std::string TypeName(u32 dwType) {
  return mt::EmServerType_IsValid(static_cast<int>(dwType))
             ? mt::EmServerType_Name(static_cast<mt::EmServerType>(dwType))
             : std::to_string(dwType);
}

}  // namespace

// One round of the keep-alive: the timer expires, a request goes out, and ReadKeepAliveReply later
// decides whether to start the timer again. This method never re-arms it, so two requests are not
// chained without a reply between them.
u32 CMtServiceLoginHandler::OnAPSKeepAlive(CMessage* pcMsg) {
  if (!m_cKeepAliveTimer.TakeExpiry(pcMsg)) return 1;
  m_cKeepAliveTimer.Cancel(this);
  if (m_tAps.strToken.empty()) {
    MtLogError(MT_SRV_LOG_TAG, "[%s::OnAPSKeepAlive] g_strToken empty !", kClass);
    return 1;
  }
  const mt::TMtAPSSvrAddr tCur = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
  const u32 emKind = MtSrvApsPlatform();
  // The scheme follows the login: the TLS kinds send the token over TLS.
  const bool bTls = emKind == mt::emCOMM_PLATFORM || emKind == mt::emQEN_PLATFORM;
  const std::string strUrl = MtSrvApsUrl(bTls ? "https" : "http",
                                         MtSrvIpToDotted(tCur.aps_login_ip()),
                                         tCur.aps_login_port(), kKeepAlivePath);
  // Zero-filled because parameters are appended to the text already in the buffer, which must
  // start as an empty string. The extra byte holds the terminator.
  char achParams[MT_SRV_APS_KEEPALIVE_PARAM_MAX + 1] = {0};
  if (strUrl.empty() ||
      loHttpAppendParam(achParams, sizeof(achParams), "token", m_tAps.strToken.c_str()) != 0) {
    MtLogError(MT_SRV_LOG_TAG, "[%s::OnAPSKeepAlive] request too long, not sent", kClass);
    return 1;
  }
  const u32 dwNo = MtSrvApsNextNo(&m_tAps);
  // The number is noted before sending, so that the reply can be recognised whenever it arrives.
  m_tAps.dwKeepAliveNo = dwNo;
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnAPSKeepAlive] GET %s", kClass, kKeepAlivePath);
  if (!SendApsRequest(strUrl, achParams, false, emApsReqKeepAlive, dwNo, nullptr)) {
    // A refused request is no longer awaited, and 0 stands for that.
    m_tAps.dwKeepAliveNo = 0;
    MtLogError(MT_SRV_LOG_TAG, "[%s::OnAPSKeepAlive] the HTTP client refused the request", kClass);
  }
  return 1;
}

void CMtServiceLoginHandler::SetAPSKeepAliveTimer() {
  // Cancelling first means that repeated calls restart the interval instead of leaving an older
  // one running. Without a duration or a token the timer then stays off.
  m_cKeepAliveTimer.Cancel(this);
  if (m_tAps.dwKeepAliveMs != 0 && !m_tAps.strToken.empty()) {
    m_cKeepAliveTimer.Arm(this, m_tAps.dwKeepAliveMs);
    return;
  }
  MtLogWarn(MT_SRV_LOG_TAG, "[%s::SetAPSKeepAliveTimer] g_strToken is empty or "
            "g_dwKeepAliveDuration <= 0!", kClass);
}

// Ends in one of three ways: the timer is set again, a new login is requested, or a change of
// access point is announced. The last two return without setting the timer.
void CMtServiceLoginHandler::ReadKeepAliveReply(const TMtSrvApsReply& tReply) {
  // Zero is tested separately because dwKeepAliveNo is also 0 when nothing is awaited, and the two
  // would compare equal. The second test drops a late reply to an earlier request.
  if (tReply.dwNo == 0 || tReply.dwNo != m_tAps.dwKeepAliveNo) {
    MtLogInfo(MT_SRV_LOG_TAG, "[APSKeepAliveCallBack] reply %u no longer awaited, dropped",
              tReply.dwNo);
    return;
  }
  // Cleared at once, so the same reply delivered twice is handled only once.
  m_tAps.dwKeepAliveNo = 0;
  mt::TMtApsLoginErrcode tErr;
  tErr.set_is_sucess(false);
  // The status is kept only when the transfer succeeded and the value lies in 1 to 999: 503 is
  // recorded as 503, a failed transfer as 0.
  tErr.set_http_errcode(tReply.nResult == 0 && tReply.llStatus > 0 && tReply.llStatus < 1000
                            ? static_cast<u32>(tReply.llStatus)
                            : 0);
  // An empty body counts as a failure even with status 200.
  if (tReply.nResult != 0 || tReply.llStatus != 200 || tReply.strBody.empty()) {
    m_tAps.tLastErr = tErr;
    MtLogWarn(MT_SRV_LOG_TAG,
              "[APSKeepAliveCallBack]recieve nError[%d] http dwCode[%d] , try another ip\n",
              tReply.nResult, static_cast<int>(tReply.llStatus));
    mt::TMtAPSSvrAddr tCur = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
    // Marks the current access point as not recovered in the stored record, before the new login
    // is requested.
    tCur.set_is_recover(false);
    MtSrvWriteKey("emMt_Rt_CurAPS", tCur);
    m_bRecoverAps = 0;
    // Without a server list the new login goes to the configured servers.
    if (MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size() == 0) {
      FillApsQueueFromCfg();
    }
    PostApsMsg("Ev_MT_GotoLoginAps", nullptr, nullptr, 0);
    return;
  }
  Json::Value tRoot;
  u32 dwCode = 0;
  // An unreadable reply does not end the login: the token stays in use and the next keep-alive is
  // tried after the usual interval.
  if (!MtSrvApsParseRoot(tReply.strBody, &tRoot) || !MtSrvApsErrorId(tRoot, &dwCode)) {
    MtLogError(MT_SRV_LOG_TAG, "[APSKeepAliveCallBack] json parse error[%s]", "reply refused");
    SetAPSKeepAliveTimer();
    return;
  }
  tErr.set_aps_errcode(MapApsErrorCode(dwCode));
  // A refusal by the server also leads to a new login, but unlike a failed transfer it leaves the
  // recover mark of the current access point alone.
  if (dwCode != 0) {
    m_tAps.tLastErr = tErr;
    MtLogWarn(MT_SRV_LOG_TAG, "[APSKeepAliveCallBack] aps dwError = %u", dwCode);
    if (MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size() == 0) {
      FillApsQueueFromCfg();
    }
    PostApsMsg("Ev_MT_GotoLoginAps", nullptr, nullptr, 0);
    return;
  }
  const Json::Value* ptChange = MtSrvJsonMember(tRoot, "m_bServerChange");
  // A missing member, one that is no bool, and false all mean no change. The type test must come
  // before asBool.
  if (ptChange == nullptr || !ptChange->isBool() || !ptChange->asBool()) {
    MtLogInfo(MT_SRV_LOG_TAG, "[APSKeepAliveCallBack] Nothing has changed!");
    SetAPSKeepAliveTimer();
    return;
  }
  if (MtSrvJsonNotObject(tRoot, "m_tSrvInfo")) {
    MtLogError(MT_SRV_LOG_TAG, "[APSKeepAliveCallBack] m_tSrvInfo is error");
    MtLogInfo(MT_SRV_LOG_TAG, "[APSKeepAliveCallBack] Nothing has changed! end");
    SetAPSKeepAliveTimer();
    return;
  }
  // Stands in when "m_tSrvInfo" is absent. It has to be a named object, because tSrvObj refers to
  // it until the end of the method.
  const Json::Value tNull;
  const Json::Value* ptSrv = MtSrvJsonMember(tRoot, "m_tSrvInfo");
  const Json::Value& tSrvObj = ptSrv != nullptr ? *ptSrv : tNull;
  // The stored list is emptied before the backup list is read, so a reply without a usable one
  // leaves no old entries. ParseAPSAddrs fills it again, which must happen before
  // IsCurApsInNewApsList reads it.
  MtSrvWriteKey("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
  mt::TMTSrvInfoFromAps tNew;
  const Json::Value* ptBackup = MtSrvJsonMember(tSrvObj, "m_tApsBackupList");
  if (ptBackup == nullptr) {
    MtLogInfo(MT_SRV_LOG_TAG, "[APSKeepAliveCallBack] m_tApsBackupList is null");
  } else if (ParseAPSAddrs(*ptBackup, &tNew) && tNew.aps_list_size() > 0) {
    const mt::TMtAPSSvrAddr tCur = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
    if (!IsCurApsInNewApsList(tCur)) {
      // The list is sorted, so entry 0 has the lowest priority number. Returning here skips the
      // server comparison and leaves m_tSrvInfoFromAps as it was.
      mt::TMTServerAddress tFirst = tNew.aps_list(0);
      PostApsMsg("Ev_MT_ChangeAps_Ntf", &tFirst, nullptr, 0);
      return;
    }
  }
  ParseSvrInfoFromAps(tSrvObj, &tNew);
  // The comparison must run before the assignment below; afterwards old and new would be the same
  // and no change could be found.
  const BOOL32 bChanged = CheckTMTSrvInfoFromApsChanges(tNew);
  m_tSrvInfoFromAps = tNew;
  if (bChanged) {
    MtLogInfo(MT_SRV_LOG_TAG, "[APSKeepAliveCallBack] Ev_MT_BLL_SrvAddrsChanged_Ntf [%s] ",
              MtRedactedShortDebugString(m_tChangedSrvAddrs).c_str());
    CMtMsg cMsg;
    cMsg.SetMsgId("Ev_MT_BLL_SrvAddrsChanged_Ntf");
    cMsg.AddBody(&m_tChangedSrvAddrs);
    PostMsgToDispatch(&cMsg, MT_SRV_PATH_KEEP, 0);
  } else {
    MtLogInfo(MT_SRV_LOG_TAG, "[APSKeepAliveCallBack] Nothing has changed! end");
  }
  SetAPSKeepAliveTimer();
}

BOOL32 CMtServiceLoginHandler::CheckTMTSrvInfoFromApsChanges(const mt::TMTSrvInfoFromAps& tNew) {
  // The list describes only the current comparison, so entries of the previous one are removed
  // first.
  m_tChangedSrvAddrs.Clear();
  m_wSrvChangeFlags = 0;
  // A data conference takes precedence: the call state is read only when there is none, so at most
  // one hold bit is set.
  if (MtSrvReadKey<mt::TDCSSrvState>("emMt_Rt_DCSSrvState").in_conf()) {
    m_wSrvChangeFlags = kHoldForDataConf;
    MtLogInfo(MT_SRV_LOG_TAG, "[CheckTMTSrvInfoFromApsChanges] there is a dcs_conf now!");
  } else {
    const u32 dwCall = static_cast<u32>(
        MtSrvReadKey<mt::TMtCallLinkSate>("emMt_Rt_CallInfo").call_state());
    if (dwCall != 0) {
      m_wSrvChangeFlags = kHoldForCall;
      MtLogInfo(MT_SRV_LOG_TAG, "[CheckTMTSrvInfoFromApsChanges]Can't changeGK, callstate[%d]",
                static_cast<int>(dwCall));
    }
  }
  for (const TCompareRow& tRow : kCompareRows) {
    const mt::TMTServerAddress& tNewAddr = (tNew.*tRow.pfGet)();
    const mt::TMTServerAddress& tOldAddr = (m_tSrvInfoFromAps.*tRow.pfGet)();
    if (SameAddress(tNewAddr, tOldAddr)) continue;
    AddChangedSrvToList(tNewAddr, tRow.dwType);
    MtLogInfo(MT_SRV_LOG_TAG, "[CheckTMTSrvInfoFromApsChanges] %s is changed", tRow.pchName);
  }
  // The hold bits apply only while the rows above are handled and are cleared so that they do not
  // outlast this check.
  m_wSrvChangeFlags = 0;
  // The map is tested, not the rows of this call, so addresses still held from an earlier check
  // also arm the timer.
  if (!m_mapDelayedSrvAddrs.empty()) m_cDelayLogoutTimer.Arm(this, MT_SRV_LOGIN_DELAY_LOGOUT_MS);
  // Held servers do not count. If only the SIP address changed during a call, the result is FALSE
  // and no notification is sent, but the delay timer is armed.
  return m_tChangedSrvAddrs.server_addr_size() > 0 ? TRUE : FALSE;
}

// Either holds a changed address back or applies and lists it at once. During a data conference
// SIP, both H.323 kinds and DCS are held; during a plain call only SIP and H.323 are, so a DCS
// change goes through immediately.
u32 CMtServiceLoginHandler::AddChangedSrvToList(const mt::TMTServerAddress& tAddr, u32 dwType) {
  const bool bHold = ((m_wSrvChangeFlags & kHoldForDataConf) != 0 &&
                      (IsCallServer(dwType) || dwType == mt::emDCS)) ||
                     ((m_wSrvChangeFlags & kHoldForCall) != 0 &&
                      (m_wSrvChangeFlags & kHoldForDataConf) == 0 && IsCallServer(dwType));
  if (bHold) {
    MtLogInfo(MT_SRV_LOG_TAG, "[AddChangedSrvToList] delay EmServerType_Name[%s]",
              TypeName(dwType).c_str());
    // Keyed by type, so a second change of the same server while held replaces the first and only
    // the newest address is kept.
    m_mapDelayedSrvAddrs[dwType] = tAddr;
    return 1;
  }
  mt::TMTServerAddr* ptOut = m_tChangedSrvAddrs.add_server_addr();
  ptOut->set_emtype(static_cast<mt::EmServerType>(dwType));
  ptOut->set_domain(tAddr.domain());
  ptOut->set_ipv4(tAddr.ip());
  ptOut->set_port(tAddr.port());
  // Listing the server only feeds the notification; this call hands over the full address,
  // including the TLS port that the list entry lacks, together with the login password.
  SetServerAddress(dwType, tAddr, &m_tAps.strPassword);
  return 1;
}

// Compares tCur with the stored list and not with a parsed message, so the new list has to be
// stored before the call.
BOOL32 CMtServiceLoginHandler::IsCurApsInNewApsList(const mt::TMtAPSSvrAddr& tCur) {
  const mt::TMtAPSAddrFromSrv tList = MtSrvReadKey<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  for (const mt::TMtAPSSvrAddr& tAddr : tList.srv_list()) {
    // Priority is part of the match: the same address and port under another priority counts as
    // not found, and the caller then announces a change of access point.
    if (tAddr.aps_login_ip() == tCur.aps_login_ip() &&
        tAddr.aps_login_port() == tCur.aps_login_port() && tAddr.priority() == tCur.priority()) {
      MtLogInfo(MT_SRV_LOG_TAG, "[IsCurApsInNewApsList] find the same aps_addr CurAPS.recover[%d]",
                tCur.is_recover() ? 1 : 0);
      return TRUE;
    }
  }
  MtLogInfo(MT_SRV_LOG_TAG, "[IsCurApsInNewApsList] something has changed CurAPS[%s]",
            MtRedactedShortDebugString(tCur).c_str());
  return FALSE;
}
