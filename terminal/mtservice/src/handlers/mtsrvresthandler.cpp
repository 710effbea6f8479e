// Module 3: the REST bridge.
#include "mtsrvresthandler.h"

#include <mutex>

#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvinner.h"
#include "mtsrvpeerops.h"
#include "nex/nexlog.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structcommon.pb.h"

namespace {

const char kClass[] = "CMtServiceRestHandler";
const char kCreateConfRsp[] = "Ev_MT_BLL_RestCreateConference_Rsp";

CMtSrvSingleton<CMtServiceRestHandler>& Module() {
  static CMtSrvSingleton<CMtServiceRestHandler> s_cModule;
  return s_cModule;
}

}  // namespace

// ---- The engine ---------------------------------------------------------------------------

void MtSrvRestLogEntry(const TMtSrvRestName& tName) {
  const TMtSrvRestEntry& tEntry = *tName.ptEntry;
  if (tEntry.pchLog != nullptr) {
    MtLogInfo(MT_SRV_LOG_TAG, "%s", tEntry.pchLog);
  } else if ((tEntry.byMarks & MT_SRV_REST_INFO) != 0) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::%s]...\n", kClass, tName.strHandler.c_str());
  }
  if ((tEntry.byMarks & MT_SRV_REST_SCREEN) != 0) {
    NexPrintf(1, 0, "[%s::%s] \n", kClass, tName.strHandler.c_str());
  }
}

void MtSrvRestRename(const TMtSrvRestName& tName, CMtMsg* pcMsg) {
  pcMsg->SetMsgId(tName.strOut);
  if ((tName.ptEntry->byMarks & MT_SRV_REST_CLEARED) != 0) pcMsg->SetSessionId("");
}

u32 MtSrvRestForward(const TMtSrvRestName& tName, CMtMsg* pcMsg) {
  MtSrvRestRename(tName, pcMsg);
  switch (tName.ptEntry->byRoute) {
    case emRestPush:
      return PostMsgToDispatch(pcMsg, MT_SRV_PATH_PUSH, 0);
    case emRestPop:
      return PostMsgToDispatch(pcMsg, MT_SRV_PATH_POP, 0);
    default:
      return CMtServiceAbstractHandler::PostTo(pcMsg, MT_SRV_PATH_KEEP);
  }
}

// ---- The module -----------------------------------------------------------------------------

CMtServiceRestHandler::CMtServiceRestHandler(CAbstractIns* pcIns)
    : CMtServiceAbstractHandler(pcIns), m_cCreateConfTimer(MT_SRV_REST_CREATE_CONF_TIMER) {}

CMtServiceRestHandler::~CMtServiceRestHandler() = default;

CMtServiceRestHandler* CMtServiceRestHandler::GetInstance(CAbstractIns* pcIns) {
  return Module().Get(pcIns);
}

CMtServiceAbstractHandler* MtSrvGetRestModule(CAbstractIns* pcIns) {
  return CMtServiceRestHandler::GetInstance(pcIns);
}

void CMtServiceRestHandler::Destroy() { delete Module().Take(); }

void CMtServiceRestHandler::Init() {
  MtSrvHandlerRegLogTags();
  RegisterMsgHandlers();
  mt::TSubsMsgID tList;
  BuildSubscription(&tList);
  SubscribeMsg(tList);
}

void CMtServiceRestHandler::RegisterMsgHandlers() {
  for (const TMtSrvRestName& tName : MtSrvRestNames()) {
    switch (tName.ptEntry->byStep) {
      case emRestStepTokenReq:
        RegMsgHandler(tName.strIn, &CMtServiceRestHandler::OnRestGetPlatformAccountTokenReq);
        break;
      case emRestStepTokenRsp:
        RegMsgHandler(tName.strIn, &CMtServiceRestHandler::OnRestGetPlatformAccountTokenRsp);
        break;
      case emRestStepUserInfo:
        RegMsgHandler(tName.strIn, &CMtServiceRestHandler::OnRestQueryUserInfoRsp);
        break;
      case emRestStepCreateConfReq:
        RegMsgHandler(tName.strIn, &CMtServiceRestHandler::OnRestCreateConferenceReq);
        break;
      case emRestStepCreateConfRsp:
        RegMsgHandler(tName.strIn, &CMtServiceRestHandler::OnRestCreateConferenceRsp);
        break;
      default:
        RegMsgHandler(tName.strIn, &CMtServiceRestHandler::OnBridgeMsg);
        break;
    }
  }
  RegNexEventHandler(MT_SRV_REST_CREATE_CONF_TIMER, &CMtServiceRestHandler::OnCreateConfOverTime);
}

void CMtServiceRestHandler::BuildSubscription(mt::TSubsMsgID* ptList) {
  ptList->Clear();
  for (const TMtSrvRestName& tName : MtSrvRestNames()) {
    if ((tName.ptEntry->byMarks & MT_SRV_REST_BY_SESSION) == 0) ptList->add_msgid(tName.strIn);
  }
}

u32 CMtServiceRestHandler::OnBridgeMsg(CMtMsg* pcMsg, u32, u32) {
  const TMtSrvRestName* ptName = MtSrvRestFind(pcMsg->GetMsgId());
  if (ptName == nullptr) return 0;
  MtSrvRestLogEntry(*ptName);
  MtSrvRestForward(*ptName, pcMsg);
  return 1;
}

// ---- Account token ----------------------------------------------------------------------------

u32 CMtServiceRestHandler::OnRestGetPlatformAccountTokenReq(CMtMsg* pcMsg, u32, u32) {
  const TMtSrvRestName* ptName = MtSrvRestFind(pcMsg->GetMsgId());
  if (ptName == nullptr) return 0;
  MtSrvRestLogEntry(*ptName);
  const mt::TString* ptAddr = MtSrvBodyAs<mt::TString>(pcMsg, 0);
  MtTracePrintf(">>>>>ptStrIP: %s",
                ptAddr != nullptr ? MtSrvLogName(ptAddr->value()).c_str() : "<no address>");
  MtSrvRestForward(*ptName, pcMsg);
  return 1;
}

u32 CMtServiceRestHandler::OnRestGetPlatformAccountTokenRsp(CMtMsg* pcMsg, u32, u32) {
  const TMtSrvRestName* ptName = MtSrvRestFind(pcMsg->GetMsgId());
  if (ptName == nullptr) return 0;
  MtSrvRestForward(*ptName, pcMsg);
  // The line follows the post; the reply's token is never shown.
  MtSrvRestLogEntry(*ptName);
  return 1;
}

// ---- User information -------------------------------------------------------------------------

u32 CMtServiceRestHandler::OnRestQueryUserInfoRsp(CMtMsg* pcMsg, u32, u32) {
  const TMtSrvRestName* ptName = MtSrvRestFind(pcMsg->GetMsgId());
  if (ptName == nullptr) return 0;
  MtSrvRestLogEntry(*ptName);
  MtSrvRestForward(*ptName, pcMsg);
  IMtSrvImUserInfo* pcIm = dynamic_cast<IMtSrvImUserInfo*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModIm));
  if (pcIm == nullptr) {
    MtLogInfo(MT_SRV_LOG_TAG,
              "[%s::OnRestQueryUserInfoRsp] no instant-messaging module, user information not "
              "passed on\n",
              kClass);
    return 1;
  }
  pcIm->SetUserInfo(*pcMsg);
  return 1;
}

// ---- Create conference ------------------------------------------------------------------------

void CMtServiceRestHandler::PostCreateConfFailure(const CMtMsg& tRouting, u8 byRoute) {
  mt::TRestErrorInfo tErr;
  tErr.set_errorid(MT_SRV_REST_CREATE_CONF_FAILED);
  CMtMsg cRsp;
  cRsp.SetMsgId(kCreateConfRsp);
  cRsp.SetSessionId(tRouting.GetSessionId());
  cRsp.SetReqPath(tRouting.GetReqPath());
  cRsp.SetSeqId(tRouting.GetSeqId());
  cRsp.SetUserData(tRouting.GetUserData());
  cRsp.AddBody(&tErr);
  if (byRoute == emRestPop) {
    PostMsgToDispatch(&cRsp, MT_SRV_PATH_POP, 0);
  } else {
    PostTo(&cRsp, MT_SRV_PATH_KEEP);
  }
}

u32 CMtServiceRestHandler::OnRestCreateConferenceReq(CMtMsg* pcMsg, u32, u32) {
  const TMtSrvRestName* ptName = MtSrvRestFind(pcMsg->GetMsgId());
  if (ptName == nullptr) return 0;
  MtSrvRestLogEntry(*ptName);
  const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  u32 dwState = 0;
  if (tOps.pfGetCallState != nullptr) {
    dwState = tOps.pfGetCallState();
  } else if (!m_bNoCallStateLogged) {
    m_bNoCallStateLogged = true;
    MtLogWarn(MT_SRV_LOG_TAG,
              "[%s::OnRestCreateConferenceReq] no call object, the call state is taken as idle\n",
              kClass);
  }
  if (dwState != 0) {
    MtLogInfo(MT_SRV_LOG_TAG,
              "[%s::OnRestCreateConferenceReq] current call state is not idle, return \n", kClass);
    // The asker hears of it at once, as it would from a platform that refused.
    PostCreateConfFailure(*pcMsg, emRestKeep);
    return 1;
  }
  MtSrvRestForward(*ptName, pcMsg);
  m_cCreateConfReq.Clear();
  m_cCreateConfReq.SetReqPath(pcMsg->GetReqPath());
  m_cCreateConfReq.SetSessionId(pcMsg->GetSessionId());
  m_cCreateConfTimer.Arm(this, MT_SRV_REST_CREATE_CONF_MS);
  return 1;
}

u32 CMtServiceRestHandler::OnRestCreateConferenceRsp(CMtMsg* pcMsg, u32, u32) {
  const TMtSrvRestName* ptName = MtSrvRestFind(pcMsg->GetMsgId());
  if (ptName == nullptr) return 0;
  MtSrvRestLogEntry(*ptName);
  m_cCreateConfTimer.Cancel(this);
  const mt::TRestErrorInfo* ptErr = MtSrvBodyAs<mt::TRestErrorInfo>(pcMsg, 0);
  const mt::TString* ptConfId = MtSrvBodyAs<mt::TString>(pcMsg, 1);
  const bool bSuccess = ptErr != nullptr && ptErr->errorid() == MT_SRV_REST_SUCCESS;
  if (ptErr == nullptr || (bSuccess && ptConfId == nullptr)) {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[%s::OnRestCreateConferenceRsp] reply without its result%s, answered as failed\n",
              kClass, ptErr == nullptr ? "" : " or conference id");
    PostCreateConfFailure(*pcMsg, emRestPop);
    return 1;
  }
  if (bSuccess) {
    const TMtSrvPeerOps tOps = MtSrvGetPeerOps();
    if (tOps.pfSetCreateJoinParam != nullptr) {
      tOps.pfSetCreateJoinParam(mt::TString(*ptConfId));
    } else {
      MtLogWarn(MT_SRV_LOG_TAG,
                "[%s::OnRestCreateConferenceRsp] no call object, conference id not handed over\n",
                kClass);
    }
  }
  MtSrvRestForward(*ptName, pcMsg);
  return 1;
}

u32 CMtServiceRestHandler::OnCreateConfOverTime(CMessage* pcMsg) {
  if (!m_cCreateConfTimer.TakeExpiry(pcMsg)) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnCreateConfOverTime] stale expiry ignored\n", kClass);
    return 1;
  }
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnCreateConfOverTime]...\n", kClass);
  KillTimer(MT_SRV_REST_CREATE_CONF_TIMER);
  // A copy is popped: the saved request keeps its hop until the next one.
  PostCreateConfFailure(m_cCreateConfReq, emRestPop);
  return 1;
}
