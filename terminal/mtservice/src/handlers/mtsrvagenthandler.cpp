// Module 7: the network-management agent's side of the stack.
#include "mtsrvagenthandler.h"

#include <mutex>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtservice/mtservice.h"
#include "mtsrvagentreport.h"
#include "mtsrvpeerops.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

// Rows 2, 3, 4 and 7 have members of their own; the others only rename.
// The agent's requests keep the asker on the request path and its answers pop
// it, so an answer finds the API session that asked (with the session string
// kept as it arrived, the request would bounce back to its asker and the
// answer would be sent to the agent).
const TMtSrvRenameRow kRows[MT_SRV_AGENT_ROW_NUM] = {
    {"Ev_MT_BLL_Agent_Report_Exception_Log_Cmd", "OnExceptionLogCmd",
     "Ev_MT_Agent_Report_Exception_Log_Cmd", EmMtSrvRoute::Cleared},
    {"Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd", "OnShouldConSrvsCmd", nullptr,
     EmMtSrvRoute::Unchanged},
    {"Ev_MT_Agent_CodecStatistic_Req", "OnAgentGetCodecStatisticReq",
     "Ev_MT_Agent_CodecStatistic_Rsp", EmMtSrvRoute::Unchanged},
    {"Ev_MT_Agent_Report_Exception_Time_Ntf", "OnAgentReportExceptionTimeNtf", nullptr,
     EmMtSrvRoute::Unchanged},
    {"Ev_MT_BLL_Agent_MTPFMInfo_Ntf", "OnAgentUIMTPFMInfoNtf", "Ev_MT_Agent_MTPFMInfo_Ntf",
     EmMtSrvRoute::Cleared},
    {"Ev_MT_Agent_PackLog_Ntf", "OnAgentPackLogNtf", "Ev_MT_BLL_Agent_PackLog_Ntf",
     EmMtSrvRoute::Unchanged},
    {"Ev_MT_BLL_Agent_SetPackLogInfo_Cmd", "OnAgentSetPackLogInfoCmd",
     "Ev_MT_Agent_SetPackLogInfo_Cmd", EmMtSrvRoute::Unchanged},
    {"Ev_MT_BLL_Agent_StartUploadLog_Req", "OnAgentStartUploadLogReq",
     "Ev_MT_Agent_StartUploadLog_Req", EmMtSrvRoute::Request},
    {"Ev_MT_Agent_StartUploadLog_Rsp", "OnAgentStartUploadLogRsp",
     "Ev_MT_BLL_Agent_StartUploadLog_Rsp", EmMtSrvRoute::Answer},
    {"Ev_MT_BLL_Agent_PackFileState_Req", "OnAgentPackFileStateReq",
     "Ev_MT_Agent_PackFileState_Req", EmMtSrvRoute::Request},
    {"Ev_MT_Agent_PackFileState_Rsp", "OnAgentPackFileStateRsp",
     "Ev_MT_BLL_Agent_PackFileState_Rsp", EmMtSrvRoute::Answer},
};

// Rows 1 to 8 and 10; the two answers come back through their session string.
const u32 kSubsRows[MT_SRV_AGENT_SUBS_NUM] = {0, 1, 2, 3, 4, 5, 6, 7, 9};

std::mutex g_cLock;
CMtServiceAgentHandler* g_pcModule = nullptr;

void ReportRecommendVer(BOOL32 bIsRecommond) {
  CMtServiceAgentHandler* pcAgent = dynamic_cast<CMtServiceAgentHandler*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModAgent));
  if (pcAgent != nullptr) pcAgent->OnReportIsRecommondVer(bIsRecommond);
}

void LogName(const char* pchMember) {
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceAgentHandler::%s]...\n", pchMember);
}

}  // namespace

CMtServiceAgentHandler::CMtServiceAgentHandler() : CMtServiceAbstractHandler(nullptr) {}

CMtServiceAgentHandler::~CMtServiceAgentHandler() = default;

CMtServiceAgentHandler* CMtServiceAgentHandler::GetInstance() {
  std::lock_guard<std::mutex> g(g_cLock);
  if (g_pcModule == nullptr) g_pcModule = new CMtServiceAgentHandler();
  return g_pcModule;
}

CMtServiceAbstractHandler* MtSrvGetAgentModule(CAbstractIns*) {
  return CMtServiceAgentHandler::GetInstance();
}

const TMtSrvRenameRow* CMtServiceAgentHandler::Rows() { return kRows; }

void CMtServiceAgentHandler::Init() {
  MtSrvHandlerRegLogTags();
  RegisterMsgHandlers();
  mt::TSubsMsgID tList;
  for (u32 dwRow : kSubsRows) tList.add_msgid(kRows[dwRow].pchIn);
  SubscribeMsg(tList);
  MtSrvSetRecommendVerReport(&ReportRecommendVer);
}

void CMtServiceAgentHandler::Destroy() {
  {
    std::lock_guard<std::mutex> g(g_cLock);
    if (g_pcModule != this) return;
    g_pcModule = nullptr;
  }
  if (MtSrvGetRecommendVerReport() == &ReportRecommendVer) MtSrvSetRecommendVerReport(nullptr);
  delete this;
}

void CMtServiceAgentHandler::RegisterMsgHandlers() {
  for (u32 i = 0; i < MT_SRV_AGENT_ROW_NUM; i++) {
    switch (i) {
      case 1:
        RegMsgHandler(kRows[i].pchIn, &CMtServiceAgentHandler::OnShouldConSrvsCmd);
        break;
      case 2:
        RegMsgHandler(kRows[i].pchIn, &CMtServiceAgentHandler::OnAgentGetCodecStatisticReq);
        break;
      case 3:
        RegMsgHandler(kRows[i].pchIn, &CMtServiceAgentHandler::OnAgentReportExceptionTimeNtf);
        break;
      case 6:
        RegMsgHandler(kRows[i].pchIn, &CMtServiceAgentHandler::OnAgentSetPackLogInfoCmd);
        break;
      default:
        RegMsgHandler(kRows[i].pchIn, &CMtServiceAgentHandler::OnRenameRow);
        break;
    }
  }
}

void CMtServiceAgentHandler::PostNew(const char* pchName, google::protobuf::Message* pcBody) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.AddBody(pcBody);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

u32 CMtServiceAgentHandler::OnRenameRow(CMtMsg* pcMsg, u32, u32) {
  const TMtSrvRenameRow* ptRow = MtSrvFindRenameRow(kRows, MT_SRV_AGENT_ROW_NUM, pcMsg->GetMsgId());
  if (ptRow == nullptr || ptRow->pchOut == nullptr) return 0;
  LogName(ptRow->pchMember);
  MtSrvPostRenamed(pcMsg, *ptRow);
  return 1;
}

u32 CMtServiceAgentHandler::OnShouldConSrvsCmd(CMtMsg* pcMsg, u32, u32) {
  LogName("OnShouldConSrvsCmd");
  const mt::TServerTypes* ptTypes = MtSrvBodyAs<mt::TServerTypes>(pcMsg, 0);
  if (ptTypes == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[CMtServiceAgentHandler::OnShouldConSrvsCmd] no TServerTypes, list kept\n");
    return 1;
  }
  m_tServerTypes = *ptTypes;
  return 1;
}

u32 CMtServiceAgentHandler::OnAgentGetCodecStatisticReq(CMtMsg* pcMsg, u32, u32) {
  LogName("OnAgentGetCodecStatisticReq");
  mt::TCodecStatistic tStat;
  if (mtDscGetData("emMt_Rt_CodecStatistic", &tStat) != 0) tStat.Clear();
  mt::TMutiChanDsInfo tChans;
  if (mtDscGetData("emMt_Rt_ChanInfo", &tChans) != 0) tChans.Clear();
  mt::TAgentCodecStatistic tOut;
  MtSrvBuildAgentCodecStatistic(tStat, tChans, &tOut);
  MtLogDebugMsg(MT_SRV_LOG_TAG, tOut, "[CMtServiceAgentHandler::OnAgentGetCodecStatisticReq]");
  PostAnswer(*pcMsg, "Ev_MT_Agent_CodecStatistic_Rsp", &tOut);
  return 1;
}

u32 CMtServiceAgentHandler::OnAgentReportExceptionTimeNtf(CMtMsg* pcMsg, u32, u32) {
  LogName("OnAgentReportExceptionTimeNtf");
  TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (tOps.pfSetNewExceptionTime != nullptr) tOps.pfSetNewExceptionTime(pcMsg);
  return 1;
}

u32 CMtServiceAgentHandler::OnAgentSetPackLogInfoCmd(CMtMsg* pcMsg, u32, u32) {
  LogName("OnAgentSetPackLogInfoCmd");
  MtSrvPostRenamed(pcMsg, kRows[6]);
  // Acknowledged at once, whether or not an agent runs.
  mt::TU32 tAck;
  tAck.set_value(0);
  PostNew("Ev_MT_BLL_Agent_SetPackLogInfo_Ntf", &tAck);
  return 1;
}

// ---- Direct operations ----------------------------------------------------------------------

void CMtServiceAgentHandler::OnLogInCmd(const mt::TMtNMSAddr& tNms) {
  LogName("OnLogInCmd");
  mt::TNMSLogInCfg tCfg;
  MtSrvBuildNmsLoginCfg(tNms, &tCfg);
  MtLogDebugMsg(MT_SRV_LOG_TAG, tCfg, "[CMtServiceAgentHandler::OnLogInCmd]");
  PostNew("Ev_MT_AgentLogIn_Cmd", &tCfg);
}

void CMtServiceAgentHandler::OnLogOutCmd() {
  LogName("OnLogOutCmd");
  PostNew("Ev_MT_AgentLogOut_Cmd", nullptr);
}

void CMtServiceAgentHandler::ReportShouldConSrvs() {
  PostNew("Ev_MT_Agent_Report_ShouldConSrvs_Cmd", &m_tServerTypes);
  mt::TServerInfos tInfos;
  if (MtSrvBuildConSrvInfos(&tInfos) == 0) {
    MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceAgentHandler::OnLogInCmd]connect svr num is 0.\n");
    return;
  }
  OnReportConSrvsCmd(tInfos);
}

void CMtServiceAgentHandler::OnReportConSrvsCmd(const mt::TServerInfos& tInfos) {
  LogName("OnReportConSrvsCmd");
  mt::TServerInfos tCopy(tInfos);
  MtLogDebugMsg(MT_SRV_LOG_TAG, tCopy, "[CMtServiceAgentHandler::OnReportConSrvsCmd]");
  PostNew("Ev_MT_Agent_Report_ConSrvs_Cmd", &tCopy);
}

void CMtServiceAgentHandler::OnReportIsRecommondVer(BOOL32 bIsRecommond) {
  LogName("OnReportIsRecommondVer");
  mt::TBOOL32 tValue;
  tValue.set_value(bIsRecommond != 0);
  PostNew("Ev_MT_Agent_Report_IsRecommandVer_Cmd", &tValue);
}

void CMtServiceAgentHandler::OnConfStatusCmd(const mt::TAgentConfStatus& tStatus) {
  LogName("OnConfStatusCmd");
  mt::TAgentConfStatus tCopy(tStatus);
  PostNew("Ev_MT_Agent_ConfStatus_Cmd", &tCopy);
}

void CMtServiceAgentHandler::OnBandwidthCmd(google::protobuf::Message* pcPayload) {
  LogName("OnBandwidthCmd");
  if (pcPayload == nullptr) return;
  PostNew("Ev_MT_Agent_Bandwidth_Cmd", pcPayload);
}

void CMtServiceAgentHandler::OnNetInfoCmd(const mt::TNetUsedInfo& tNet) {
  LogName("OnNetInfoCmd");
  mt::TNMSNetInfo tInfo;
  tInfo.set_ip(MtSrvIpToDotted(tNet.ip()));
  tInfo.set_dns(MtSrvIpToDotted(tNet.dns()));
  PostNew("Ev_MT_Agent_NetInfo_Cmd", &tInfo);
}
