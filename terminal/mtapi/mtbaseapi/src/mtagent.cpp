// The agent object: performance figures, exception logs, the servers the
// terminal should reach and the log package, and the agent's answers.
#include <cstring>
#include <string>

#include "mtapipb.h"
#include "mtapiutil.h"
#include "mtbaseapi/mtbaseobjs.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"

namespace {

// Turns the agent's flat calls into protobuf messages and its incoming messages into numbered
// observer events. An entry point goes through Agent() to the session's IMtAgent, whose method
// fills a message from the caller's record and hands it to PostCmd. In the other direction, the
// handlers that Init registers answer with PostMsgToObserver. The class has no fields of its own,
// so a command leaves nothing behind here that a later command or handler depends on.
#define MT_API_AGENT_SRVTYPES_MAX 64

// The text of a fixed cell, bounded by the cell even without its NUL.
template <size_t N>
std::string Cell(const char (&ach)[N]) {
  return std::string(ach, strnlen(ach, N));
}

class CMtAgent : public IMtAgent {
 public:
  u32 Init(const u32*) override {
    SetErrSubModule(1);
    SetModuleTag(MT_API_LOG_TAG);
    RegisterMsgHandlers();
    return 0;
  }
  // Takes back the registrations made by Init; another Init registers them again.
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  // The id must be the one that Agent() asks for, or the entry points could not find this object.
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return QueryOwn(MtIID(emMtCls_Agent), tIID, ppOut);
  }

  u32 AgentMTPFMInfoNtf(const TMtPfmInfo_Api* ptInfo) override {
    if (ptInfo == nullptr) return 1;
    mt::TMtPfmInfo tMsg;
    tMsg.set_cpu_userate(ptInfo->dwCpuUseRate);
    tMsg.set_disk_userate(ptInfo->dwDiskUseRate);
    tMsg.set_mem_userate(ptInfo->dwMemUseRate);
    return PostCmd("Ev_MT_BLL_Agent_MTPFMInfo_Ntf", {&tMsg});
  }
  u32 AgentReportExceptionLogCmd(const TExceptionFileReportData_Api* ptData) override {
    if (ptData == nullptr) return 1;
    mt::TExceptionFileReportData tMsg;
    tMsg.set_exception_log(Cell(ptData->achExceptionLog));
    tMsg.set_exception_ver(Cell(ptData->achSoftwareVer));
    tMsg.set_exception_time(Cell(ptData->achExceptionTime));
    return PostCmd("Ev_MT_BLL_Agent_Report_Exception_Log_Cmd", {&tMsg});
  }
  u32 AgentReportShouldConSrvsCmd(const u32* pdwTypes, u16 wCount) override {
    // A null array is accepted together with a count of 0, and the message then goes out with an
    // empty list.
    if (pdwTypes == nullptr && wCount != 0) return 1;
    mt::TServerTypes tMsg;
    // The cut comes before the check of each type, so dropped types still use up places: of 70
    // types with 3 unknown ones among the first 64, 61 are sent and the last 6 are never looked
    // at.
    const u16 wNum = wCount > MT_API_AGENT_SRVTYPES_MAX ? MT_API_AGENT_SRVTYPES_MAX : wCount;
    for (u16 i = 0; i < wNum; i++) {
      // The generated setter would abort on a number the enum lacks.
      if (!mt::EmServerType_IsValid(static_cast<int>(pdwTypes[i]))) {
        MtLogError(MT_API_LOG_TAG, "[CMtAgent::AgentReportShouldConSrvsCmd] server type %u dropped\n",
                   pdwTypes[i]);
        continue;
      }
      tMsg.add_svr_type(static_cast<mt::EmServerType>(pdwTypes[i]));
    }
    return PostCmd("Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd", {&tMsg});
  }
  u32 AgentSetPackLogInfoCmd(const TMtPackLogInfo_Api* ptInfo) override {
    if (ptInfo == nullptr) return 1;
    const std::string strName = Cell(ptInfo->achPackName);
    const std::string strPath = Cell(ptInfo->achPackPath);
    MtLogInfo(MT_API_LOG_TAG, "[CMtAgent::AgentSetPackLogInfoCmd] name[%s]path[%s]", strName.c_str(),
              strPath.c_str());
    // Both bodies are mt.TString, so only their position tells them apart: the name is body 0 and
    // the path body 1.
    mt::TString tName;
    tName.set_value(strName);
    mt::TString tPath;
    tPath.set_value(strPath);
    return PostCmd("Ev_MT_BLL_Agent_SetPackLogInfo_Cmd", {&tName, &tPath});
  }
  u32 AgentStartUploadLogReq() override { return PostCmd("Ev_MT_BLL_Agent_StartUploadLog_Req"); }
  // The state passes through the record so that Struct2Proto can refuse an undefined one. State 0
  // is valid and is sent, whereas a null pointer returns 1; state 3 ends in the error code.
  u32 AgentPackFileErrorReq(const u32* pdwState) override {
    if (pdwState == nullptr) return 1;
    MtLogInfo(MT_API_LOG_TAG, "[CMtAgent::AgentPackFileErrorReq] ");
    TMTAgentPackFileState_Api tRec;
    tRec.emPackState = static_cast<s32>(*pdwState);
    mt::TMTAgentPackFileState tMsg;
    if (!CConvertTool::Struct2Proto(&tRec, &tMsg)) {
      MtLogError(MT_API_LOG_TAG, "[CMtAgent::AgentPackFileErrorReq] state %u is undefined, nothing sent\n",
                 *pdwState);
      return MakeErrCode(MT_API_ERR_BAD_ARG);
    }
    return PostCmd("Ev_MT_BLL_Agent_PackFileState_Req", {&tMsg});
  }

  void RegisterMsgHandlers() override {
    RegMsgHandler("Ev_MT_BLL_Agent_PackLog_Ntf", &CMtAgent::OnAgentPackLogNtf);
    RegMsgHandler("Ev_MT_BLL_Agent_SetPackLogInfo_Ntf", &CMtAgent::OnAgentSetPackLogInfoNtf);
    RegMsgHandler("Ev_MT_BLL_Agent_StartUploadLog_Rsp", &CMtAgent::OnAgentStartUploadLogRsp);
    RegMsgHandler("Ev_MT_BLL_Agent_PackFileState_Rsp", &CMtAgent::OnAgentPackFileStateRsp);
  }

 private:
  // Reads no body, so event 1476 goes out whatever the message carries.
  u32 OnAgentPackLogNtf(CMtMsg*, u32, u32) {
    MtLogInfo(MT_API_LOG_TAG, "[CMtAgent::OnAgentPackLogNtf]");
    PostMsgToObserver(1476, nullptr, nullptr, 0, 0);
    return 1;
  }
  u32 OnAgentSetPackLogInfoNtf(CMtMsg* pcMsg, u32, u32) { return PostValue(pcMsg, 1474); }
  u32 OnAgentStartUploadLogRsp(CMtMsg* pcMsg, u32, u32) { return PostValue(pcMsg, 1475); }
  // Tells the observer only that the answer came; nothing of its content is passed on.
  u32 OnAgentPackFileStateRsp(CMtMsg*, u32, u32) {
    PostMsgToObserver(1477, nullptr, nullptr, 0, 0);
    return 1;
  }
  // Shared by the two handlers whose answer is a single mt.TU32. The test is on the body and not
  // on its number, so a value of 0 is still posted, as 4 bytes; a missing body returns 0 without
  // an event.
  u32 PostValue(CMtMsg* pcMsg, u32 dwEvent) {
    const auto* ptValue = MtApiBody<mt::TU32>(pcMsg, 0);
    if (ptValue == nullptr) return 0;
    const u32 dwValue = ptValue->value();
    PostMsgToObserver(dwEvent, &dwValue, nullptr, sizeof(dwValue), 0);
    return 1;
  }
};

// Common path of the entry points below. Their lambdas capture the arguments by reference, so fn
// has to run before the entry point returns and must not be kept for later.
template <class F>
u32 Agent(u32 dwSessionId, F&& fn) {
  return MtApiCallInterface<IMtAgent>(dwSessionId, MtIID(emMtCls_Agent), fn);
}

}  // namespace

// The caller owns the new object and has to call Init on it, since construction registers no
// handlers.
IMtApiIF* MtNewAgent(const u32*) { return new CMtAgent(); }

u32 VtxMt_AgentMTPFMInfoNtf(const TMtPfmInfo_Api* ptInfo, u32 dwSessionId) {
  return Agent(dwSessionId, [&](IMtAgent* p) { return p->AgentMTPFMInfoNtf(ptInfo); });
}
u32 VtxMt_AgentReportExceptionLogCmd(const TExceptionFileReportData_Api* ptData, u32 dwSessionId) {
  return Agent(dwSessionId, [&](IMtAgent* p) { return p->AgentReportExceptionLogCmd(ptData); });
}
u32 VtxMt_AgentReportShouldConSrvsCmd(const u32* pdwTypes, u16 wCount, u32 dwSessionId) {
  return Agent(dwSessionId, [&](IMtAgent* p) { return p->AgentReportShouldConSrvsCmd(pdwTypes, wCount); });
}
u32 VtxMt_AgentSetPackLogInfoCmd(const TMtPackLogInfo_Api* ptInfo, u32 dwSessionId) {
  return Agent(dwSessionId, [&](IMtAgent* p) { return p->AgentSetPackLogInfoCmd(ptInfo); });
}
u32 VtxMt_AgentStartUploadLogReq(u32 dwSessionId) {
  return Agent(dwSessionId, [&](IMtAgent* p) { return p->AgentStartUploadLogReq(); });
}
u32 VtxMt_AgentPackFileErrorReq(const u32* pdwState, u32 dwSessionId) {
  return Agent(dwSessionId, [&](IMtAgent* p) { return p->AgentPackFileErrorReq(pdwState); });
}
