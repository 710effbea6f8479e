// Module 12: network information, system hints, bandwidth results.
#include "mtsrvmischandler.h"

#include <mutex>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvagenthandler.h"
#include "mtsrvhandlerutil.h"
#include "mtsrvpeerops.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace {

const char* const kSubs[3] = {"Ev_MT_BLL_NetInfo_Ntf", "Ev_MT_SysHint_Ntf",
                              "Ev_MT_BandwidthTestResult_Ntf"};

std::mutex g_cLock;
CMtServiceMiscHandler* g_pcModule = nullptr;

CMtServiceAgentHandler* AgentModule() {
  return dynamic_cast<CMtServiceAgentHandler*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModAgent));
}

}  // namespace

CMtServiceMiscHandler::CMtServiceMiscHandler() : CMtServiceAbstractHandler(nullptr) {}

CMtServiceMiscHandler::~CMtServiceMiscHandler() = default;

CMtServiceMiscHandler* CMtServiceMiscHandler::GetInstance() {
  std::lock_guard<std::mutex> g(g_cLock);
  if (g_pcModule == nullptr) g_pcModule = new CMtServiceMiscHandler();
  return g_pcModule;
}

CMtServiceAbstractHandler* MtSrvGetMiscModule(CAbstractIns*) {
  return CMtServiceMiscHandler::GetInstance();
}

const char* const* CMtServiceMiscHandler::SubsNames() { return kSubs; }

void CMtServiceMiscHandler::Init() {
  MtSrvHandlerRegLogTags();
  RegisterMsgHandlers();
  mt::TSubsMsgID tList;
  for (const char* pchName : kSubs) tList.add_msgid(pchName);
  SubscribeMsg(tList);
}

void CMtServiceMiscHandler::Destroy() {
  {
    std::lock_guard<std::mutex> g(g_cLock);
    if (g_pcModule != this) return;
    g_pcModule = nullptr;
  }
  delete this;
}

void CMtServiceMiscHandler::RegisterMsgHandlers() {
  RegMsgHandler(kSubs[0], &CMtServiceMiscHandler::OnNetInfoNtf);
  RegMsgHandler(kSubs[1], &CMtServiceMiscHandler::OnSysHintNtf);
  RegMsgHandler(kSubs[2], &CMtServiceMiscHandler::OnBandwidthTestResultNtf);
}

u32 CMtServiceMiscHandler::OnNetInfoNtf(CMtMsg* pcMsg, u32, u32) {
  mt::TNetUsedInfo tOld;
  if (mtDscGetData(MT_SRV_NETINFO_KEY, &tOld) != 0) tOld.Clear();
  const mt::TNetUsedInfo* ptNew = MtSrvBodyAs<mt::TNetUsedInfo>(pcMsg, 0);
  if (ptNew == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceMiscHandler::OnNetInfoNtf] no TNetUsedInfo, dropped\n");
    return 1;
  }
  const u32 dwNew = ptNew->ip();
  const u32 dwOld = tOld.ip();
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceMiscHandler::OnNetInfoNtf] NewIp = %s, oldIP =%s  ",
            MtSrvIpToDotted(dwNew).c_str(), MtSrvIpToDotted(dwOld).c_str());
  // Stored first: the registrations read the terminal's address from the key.
  mtDscSetData(MT_SRV_NETINFO_KEY, ptNew);
  if (dwNew != dwOld) {
    TMtSrvPeerOps tOps = MtSrvGetPeerOps();
    if (tOps.pfRestartRegistrations != nullptr) tOps.pfRestartRegistrations();
  }
  if (CMtServiceAgentHandler* pcAgent = AgentModule()) pcAgent->OnNetInfoCmd(*ptNew);
  return 1;
}

u32 CMtServiceMiscHandler::OnSysHintNtf(CMtMsg* pcMsg, u32, u32) {
  pcMsg->SetMsgId("Ev_MT_BLL_SysHint_Ntf");
  PostTo(pcMsg, MT_SRV_PATH_KEEP);
  return 1;
}

u32 CMtServiceMiscHandler::OnBandwidthTestResultNtf(CMtMsg* pcMsg, u32, u32) {
  google::protobuf::Message* pcBody = pcMsg->GetBody(0);
  if (pcBody == nullptr) {
    MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceMiscHandler::OnBandwidthTestResultNtf] no payload, dropped\n");
    return 1;
  }
  if (CMtServiceAgentHandler* pcAgent = AgentModule()) pcAgent->OnBandwidthCmd(pcBody);
  ForwardNtf(pcMsg, "Ev_MT_BLL_BandwidthTestResult_Ntf");
  return 1;
}
