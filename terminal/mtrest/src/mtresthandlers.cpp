// The handler manager, the handler base, the table-driven handlers and the
// few members that do more than send their row.
#include <atomic>
#include <cstring>

#include "http_stack/lohttp.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtmsg/mtsrvreport.h"
#include "mtrest/mtrestreply.h"
#include "mtrestinner.h"
#include "mtutils/mtaddr.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

std::atomic<CMtRestMsgHandlerMgr*> g_pcMgr{nullptr};
std::atomic<CMtRestMsgLoginHandler*> g_pcLoginHandler{nullptr};
std::once_flag g_cFirstHandler;

bool EncodeAndPost(const CMtMsg& cMsg, const char* pchWhat) {
  std::vector<u8> vecBuf(MT_MSG_MAX_LEN);
  u16 wLen = static_cast<u16>(MT_MSG_MAX_LEN);
  if (!cMsg.Encode(vecBuf.data(), wLen)) {
    MtLogError(MT_REST_LOG_TAG, "[CMtRestMsgHandlerMgr::%s]%s Encode failed！", pchWhat,
               cMsg.GetMsgId().c_str());
    return false;
  }
  if (NexPost(MAKEIID(106, 1), EV_MT_MSG, vecBuf.data(), wLen, 0, MAKEIID(MT_REST_APPID, 1), 0, 2000) !=
      0) {
    MtLogError(MT_REST_LOG_TAG, "[CMtRestMsgHandlerMgr::%s]%s NexPost failed！", pchWhat,
               cMsg.GetMsgId().c_str());
  }
  return true;
}

}  // namespace

// ---- Handler base -----------------------------------------------------------------------

CMtRestAbstractHandler::CMtRestAbstractHandler() : CAbstractMsgHandler(nullptr) {
  std::call_once(g_cFirstHandler, [] {
    RestLockCreate();
    loHttpSetHeaderHook(&RestSaveHeaderCookies);
  });
}

CMtRestAbstractHandler::~CMtRestAbstractHandler() = default;

void CMtRestAbstractHandler::Subscribe(const std::vector<std::string>& vecNames, const char* pchLine) {
  mt::TSubsMsgID tList;
  for (const std::string& str : vecNames) tList.add_msgid(str);
  if (tList.ByteSizeLong() >= 4097) {
    MtLogError(MT_REST_LOG_TAG, "%s", pchLine);
    return;
  }
  CMtMsg cMsg;
  cMsg.SetMsgId(mtmsgname::kSubscribeCmd);
  cMsg.AddBody(&tList);
  RestPostToDispatch(cMsg);
}

// ---- Table handlers ---------------------------------------------------------------------

CMtRestTableHandler::CMtRestTableHandler(CAbstractIns* pcIns, const TRestTable& tTable, int nSubs,
                                         const char* pchSubsLine)
    : m_tTable(tTable), m_nSubs(nSubs), m_pchSubsLine(pchSubsLine) {
  SetIns(pcIns);
  for (u32 i = 0; i < tTable.m_dwCount; i++)
    RegMsgHandler(tTable.m_ptRows[i].m_pchMsg, &CMtRestTableHandler::OnRow);
}

void CMtRestTableHandler::SubscribeMsg() { Subscribe(RestSubscribeNames(m_nSubs), m_pchSubsLine); }

u32 CMtRestTableHandler::OnRow(CMtMsg* pcMsg, u32, u32) {
  const TRestRow* ptRow = RestFindRow(m_tTable, pcMsg->GetMsgId());
  if (ptRow == nullptr) return 0;
  MtLogDebug(MT_REST_LOG_TAG, "[%s::OnRow] %s", m_tTable.m_pchHandler, ptRow->m_pchMsg);
  return RestSendRow(*ptRow, pcMsg);
}

// ---- Other requests -----------------------------------------------------------------------

u32 CMtRestMsgOtherHandler::GetAPIVersionHandler(CMtMsg* pcMsg, u32, u32) {
    const TRestRow& tRow = *RestFindRow(m_tTable, "Ev_MT_GetAPIVersion_Req");
    const auto* ptType = dynamic_cast<const mt::TMTAPIVersionType*>(pcMsg->GetBody(0));
    if (ptType == nullptr) return RestSendRow(tRow, pcMsg);  // answers the bad payload
    static const char* const kNames[] = {"vc", "mc", "eqp", "system", "amc", "vrs"};
    mt::TMtVRSSvrCfg tVrs;
    mtDscGetData("emMt_Cfg_VRS", &tVrs);
    const u32 dwType = static_cast<u32>(ptType->apitype());
    if (dwType > 5) {
      RestAnswerUnsent(tRow.m_pchMsg, tRow.m_eCtxType, nullptr, MT_REST_ERR_BAD_VALUE,
                       "unknown API version type");
      return 0;
    }
    TRestSendIn tIn;
    std::string strAddr;
    if (dwType == 5) {
      char achIp[16] = {};
      MtIpU32ToStr(tVrs.ip(), achIp);
      strAddr = (tVrs.is_custom() ? tVrs.custom_addr() : std::string(achIp)) + ":" +
                std::to_string(tVrs.port());
      if (strAddr.size() > MT_REST_ADDR_MAX) {
        RestAnswerUnsent(tRow.m_pchMsg, tRow.m_eCtxType, nullptr, MT_REST_ERR_LIMIT,
                         "recording service address over 64 characters");
        return 1;
      }
      tIn.m_pchAddr = strAddr.c_str();
    }
    const std::string strPath = std::string("/api/") + kNames[dwType] + "/version";
    tIn.m_pchPath = strPath.c_str();
    tIn.m_strExtraText = kNames[dwType];
    MtLogInfo(MT_REST_LOG_TAG, "[CMtRestMsgOtherHandler::GetAPIVersionHandler]addr： %s", strPath.c_str());
    return RestSendRow(tRow, pcMsg, tIn);
}

u32 CMtRestMsgOtherHandler::UpdatePasswordHandler(CMtMsg* pcMsg, u32, u32) {
    const TRestRow& tRow = *RestFindRow(m_tTable, "Ev_MT_RestUpdatePassword_Req");
    mt::TBOOL32 tSecure;
    mtDscGetData("emMt_Rt_IsBusiSecSoftMt", &tSecure);
    mt::TPlatformType tType;
    mtDscGetData("emMt_Rt_PlatformType", &tType);
    TRestSendIn tIn;
    if (tSecure.value() && tType.em_platform() == mt::emBUSS_PLATFORM) {
      tIn.m_nVariant = 1;
      tIn.m_pchPath = "/api5/ams/supdatePassword";
    }
    return RestSendRow(tRow, pcMsg, tIn);
}

CMtRestMsgOtherHandler::CMtRestMsgOtherHandler(CAbstractIns* pcIns)
    : CMtRestTableHandler(pcIns, RestOtherTable(), 3,
                          "[CMtRestMsgOtherHandler::SubscribeMsg] buffer size too small!") {
  RegMsgHandler("Ev_MT_GetAPIVersion_Req", &CMtRestMsgOtherHandler::GetAPIVersionHandler);
  RegMsgHandler("Ev_MT_RestUpdatePassword_Req", &CMtRestMsgOtherHandler::UpdatePasswordHandler);
}

// ---- Roster -------------------------------------------------------------------------------

CMtRestMsgRosterHandler::CMtRestMsgRosterHandler(CAbstractIns* pcIns)
    : CMtRestTableHandler(pcIns, RestRosterTable(), 2,
                          "[CMtRestMsgRosterHandler::SubscribeMsg] buffer size too small!") {
  RegMsgHandler("Ev_MT_RestSetPortraitPath_Cmd", &CMtRestMsgRosterHandler::SetPortraitPathHandler);
}

u32 CMtRestMsgRosterHandler::SetPortraitPathHandler(CMtMsg* pcMsg, u32, u32) {
  const auto* ptPath = dynamic_cast<const mt::TString*>(pcMsg->GetBody(0));
  if (ptPath == nullptr) {
    MtLogWarn(MT_REST_LOG_TAG, "[CMtRestMsgRosterHandler::SetPortraitPathHandler] no folder given");
    return 1;
  }
  RestSetPortraitPath(ptPath->value());
  return 1;
}

// ---- Conference ---------------------------------------------------------------------------

CMtRestMsgConferenceHandler::CMtRestMsgConferenceHandler(CAbstractIns* pcIns)
    : CMtRestTableHandler(pcIns, RestConferenceTable(), 4,
                          "[CMtRestMsgConferenceHandler::SubscribeMsg] buffer size too small!") {}

// ---- Meeting ------------------------------------------------------------------------------

CMtRestMsgMeetingHandler::CMtRestMsgMeetingHandler(CAbstractIns* pcIns)
    : CMtRestTableHandler(pcIns, RestMeetingTable(), 1,
                          "[CMtRestMsgMeetingHandler::SubscribeMsg] buffer size too small!") {
  RegNexEventHandler(EV_REST_TIMER_GET_COMETD, &CMtRestMsgMeetingHandler::GetCometdMessageHandler);
}

CMtRestMsgMeetingHandler::~CMtRestMsgMeetingHandler() { KillTimer(EV_REST_TIMER_GET_COMETD); }

u32 CMtRestMsgMeetingHandler::GetCometdMessageHandler(CMessage*) {
  mt::TMTUserInfoFromAps tUser;
  mtDscGetData("emMt_Rt_UserInfoFromAps", &tUser);
  const bool bToken = !RestStoredAccountToken().empty();
  // Fetched only for a signed-in user: without a token or an object id the
  // platform has nothing to give.
  if (bToken && !tUser.stid().empty()) RestSendRow(RestCometdRow(), nullptr);
  SetTimer(EV_REST_TIMER_GET_COMETD, MT_REST_COMETD_MS, 0);
  return 1;
}

// ---- Manager ------------------------------------------------------------------------------

CMtRestMsgHandlerMgr::CMtRestMsgHandlerMgr(CAbstractIns* pcIns)
    : CAbstractMsgHandler(pcIns), m_cOther(pcIns), m_cRoster(pcIns), m_apHandlers{} {
  m_apHandlers[0] = new CMtRestMsgLoginHandler(pcIns);
  m_apHandlers[1] = new CMtRestMsgMeetingHandler(pcIns);
  m_apHandlers[2] = &m_cRoster;
  m_apHandlers[3] = &m_cOther;
  m_apHandlers[4] = new CMtRestMsgConferenceHandler(pcIns);
  g_pcLoginHandler.store(static_cast<CMtRestMsgLoginHandler*>(m_apHandlers[0]));
  InitRestApiTable();
}

CMtRestMsgHandlerMgr::~CMtRestMsgHandlerMgr() {
  g_pcLoginHandler.store(nullptr);
  delete m_apHandlers[0];
  delete m_apHandlers[1];
  delete m_apHandlers[4];
}

u32 CMtRestMsgHandlerMgr::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  for (CMtRestAbstractHandler* pcHandler : m_apHandlers)
    if (pcHandler->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) == 1) break;
  return 1;
}

u32 CMtRestMsgHandlerMgr::HandleNexEvent(CMessage* pcMsg) {
  for (CMtRestAbstractHandler* pcHandler : m_apHandlers)
    if (pcHandler->HandleNexEvent(pcMsg) == 1) break;
  return 1;
}

void CMtRestMsgHandlerMgr::SubscribeAll() {
  for (CMtRestAbstractHandler* pcHandler : m_apHandlers) pcHandler->SubscribeMsg();
}

void CMtRestMsgHandlerMgr::Init(CAbstractIns* pcIns) {
  // Ready before system control hears of the start: whoever it tells may
  // look for the application at once.
  CMtRestMsgHandlerMgr* pcMgr = new CMtRestMsgHandlerMgr(pcIns);
  g_pcMgr.store(pcMgr);
  CMtSrvReport cReport;
  if (!EncodeAndPost(cReport.StartResult(TRUE, "rest", MT_REST_APPID, MT_REST_KEEP_ALIVE_MS, MTREST_VERSION),
                     "Init")) {
    delete g_pcMgr.exchange(nullptr);
    return;
  }
  pcMgr->SetTimer(EV_REST_TIMER_SRV_KEEP_ALIVE, MT_REST_KEEP_ALIVE_MS, 0);
  pcMgr->SetTimer(EV_REST_TIMER_GET_COMETD, MT_REST_COMETD_MS, 0);
}

void CMtRestMsgHandlerMgr::StopKeepLive() {
  CMtSrvReport cReport;
  EncodeAndPost(cReport.EndResult(FALSE, MT_REST_APPID), "StopKeepLive");
  CMtRestMsgHandlerMgr* pcMgr = g_pcMgr.exchange(nullptr);
  if (pcMgr != nullptr) {
    pcMgr->KillTimer(EV_REST_TIMER_SRV_KEEP_ALIVE);
    delete pcMgr;
  }
}

CMtRestMsgHandlerMgr* CMtRestMsgHandlerMgr::Get() { return g_pcMgr.load(); }
CMtRestMsgLoginHandler* CMtRestMsgHandlerMgr::LoginHandler() { return g_pcLoginHandler.load(); }
