// Module 7, CMtServiceAgentHandler: the stack's side of the network-management
// agent ("agent", outside this system). It renames the API's agent reports
// and requests for the agent and the agent's answers for the API, answers the
// agent's codec-statistics request, and offers direct report operations to
// the other modules and the call objects.
//
// Service task only: the registered members and the direct operations
// (GetInstance also from the console). Every message it logs goes through the
// redacting printer.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVAGENTHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVAGENTHANDLER_H

#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"

#define MT_SRV_AGENT_ROW_NUM 11u
#define MT_SRV_AGENT_SUBS_NUM 9u

class CMtServiceAgentHandler : public CMtServiceAbstractHandler {
 public:
  static CMtServiceAgentHandler* GetInstance();
  // Registers the eleven members, subscribes rows 1-8 and 10 and installs the
  // upgrade module's version report.
  void Init() override;
  // Removes the version report, deletes the module and clears the pointer.
  void Destroy() override;

  // ---- Direct operations (each posts with an empty session string) ----------------
  // "Ev_MT_AgentLogIn_Cmd" with the login record of the server.
  void OnLogInCmd(const mt::TMtNMSAddr& tNms);
  // "Ev_MT_AgentLogOut_Cmd" without payload.
  void OnLogOutCmd();
  // "Ev_MT_Agent_Report_ShouldConSrvs_Cmd" with the stored server types, then
  // the connected servers when the state table lists any.
  void ReportShouldConSrvs();
  // "Ev_MT_Agent_Report_ConSrvs_Cmd" with the list.
  void OnReportConSrvsCmd(const mt::TServerInfos& tInfos);
  // "Ev_MT_Agent_Report_IsRecommandVer_Cmd" with a TBOOL32 (non-zero: true).
  void OnReportIsRecommondVer(BOOL32 bIsRecommond);
  // "Ev_MT_Agent_ConfStatus_Cmd" with the status.
  void OnConfStatusCmd(const mt::TAgentConfStatus& tStatus);
  // "Ev_MT_Agent_Bandwidth_Cmd" with the payload; nothing for null.
  void OnBandwidthCmd(google::protobuf::Message* pcPayload);
  // "Ev_MT_Agent_NetInfo_Cmd" with the address and DNS server as dotted text.
  void OnNetInfoCmd(const mt::TNetUsedInfo& tNet);

  const mt::TServerTypes& GetServerTypes() const { return m_tServerTypes; }
  static const TMtSrvRenameRow* Rows();  // the eleven rows, registration order

 private:
  CMtServiceAgentHandler();
  ~CMtServiceAgentHandler() override;
  void RegisterMsgHandlers();
  void PostNew(const char* pchName, google::protobuf::Message* pcBody);
  u32 OnRenameRow(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnShouldConSrvsCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAgentGetCodecStatisticReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAgentReportExceptionTimeNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAgentSetPackLogInfoCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  mt::TServerTypes m_tServerTypes;
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVAGENTHANDLER_H
