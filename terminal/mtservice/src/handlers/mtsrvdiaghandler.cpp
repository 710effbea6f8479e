// Module 6: diagnosis requests answered from the data share.
#include "mtsrvdiaghandler.h"

#include <mutex>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtservice/mtservice.h"
#include "mtsrvdiagreport.h"
#include "mtsrvhandlerutil.h"
#include "mtsrvpeerops.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

// Subscription order; the registration order differs (rows 3 and 4 swap).
const char* const kSubs[MT_SRV_DIAG_SUBS_NUM] = {
    "Ev_MT_BLL_DiagnoseGetMTRunTime_Req", "Ev_MT_BLL_DiagnoseGetTerInfo_Req",
    "Ev_MT_BLL_DiagnoseGetPortInfo_Req",  "Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req",
    "Ev_MT_BLL_CodecGetStatistic_Req",    "Ev_MT_BLL_DiagnoseLoopBackTest_Cmd",
    "Ev_MT_BLL_CodecRibbonTest_Cmd",
};

std::mutex g_cLock;
CMtServiceDiagnoseHandler* g_pcModule = nullptr;

}  // namespace

CMtServiceDiagnoseHandler::CMtServiceDiagnoseHandler() : CMtServiceAbstractHandler(nullptr) {}

CMtServiceDiagnoseHandler::~CMtServiceDiagnoseHandler() = default;

CMtServiceDiagnoseHandler* CMtServiceDiagnoseHandler::GetInstance() {
  std::lock_guard<std::mutex> g(g_cLock);
  if (g_pcModule == nullptr) g_pcModule = new CMtServiceDiagnoseHandler();
  return g_pcModule;
}

CMtServiceAbstractHandler* MtSrvGetDiagnoseModule(CAbstractIns*) {
  return CMtServiceDiagnoseHandler::GetInstance();
}

const char* const* CMtServiceDiagnoseHandler::SubsNames() { return kSubs; }

void CMtServiceDiagnoseHandler::Init() {
  MtSrvHandlerRegLogTags();
  RegisterMsgHandlers();
  mt::TSubsMsgID tList;
  for (const char* pchName : kSubs) tList.add_msgid(pchName);
  SubscribeMsg(tList);
}

void CMtServiceDiagnoseHandler::Destroy() {
  {
    std::lock_guard<std::mutex> g(g_cLock);
    if (g_pcModule != this) return;
    g_pcModule = nullptr;
  }
  delete this;
}

void CMtServiceDiagnoseHandler::RegisterMsgHandlers() {
  RegMsgHandler("Ev_MT_BLL_DiagnoseGetMTRunTime_Req", &CMtServiceDiagnoseHandler::GetMTRunTimeReq);
  RegMsgHandler("Ev_MT_BLL_DiagnoseGetTerInfo_Req", &CMtServiceDiagnoseHandler::GetTerInfoReq);
  RegMsgHandler("Ev_MT_BLL_CodecGetStatistic_Req", &CMtServiceDiagnoseHandler::GetCodecStatisReq);
  RegMsgHandler("Ev_MT_BLL_DiagnoseGetPortInfo_Req", &CMtServiceDiagnoseHandler::GetMTPortInfo);
  RegMsgHandler("Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req", &CMtServiceDiagnoseHandler::GetMTSrvInfo);
  RegMsgHandler("Ev_MT_BLL_DiagnoseLoopBackTest_Cmd", &CMtServiceDiagnoseHandler::LoopBackTestCmd);
  RegMsgHandler("Ev_MT_BLL_CodecRibbonTest_Cmd", &CMtServiceDiagnoseHandler::CodecRibbonTestCmd);
}

u32 CMtServiceDiagnoseHandler::GetMTRunTimeReq(CMtMsg* pcMsg, u32, u32) {
  // Present and 0: no uptime is measured.
  mt::TU32 tRunTime;
  tRunTime.set_value(0);
  PostAnswer(*pcMsg, "Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp", &tRunTime);
  return 1;
}

u32 CMtServiceDiagnoseHandler::GetTerInfoReq(CMtMsg* pcMsg, u32, u32) {
  mt::TTerminalInfo tInfo;
  if (mtDscGetData("emMt_Rt_TerlInfo", &tInfo) != 0) tInfo.Clear();
  PostAnswer(*pcMsg, "Ev_MT_BLL_DiagnoseGetTerInfo_Rsp", &tInfo);
  return 1;
}

u32 CMtServiceDiagnoseHandler::GetCodecStatisReq(CMtMsg* pcMsg, u32, u32) {
  static const char kRsp[] = "Ev_MT_BLL_CodecGetStatistic_Rsp";
  mt::TCodecStatistic tStat;
  if (mtDscGetData("emMt_Rt_CodecStatistic", &tStat) != 0) {
    MtLogError(MT_SRV_DIAG_LOG_TAG, "[CMtServiceDiagnoseHandler::GetCodecStatisReq]Get codec info failed!");
    PostErrAnswer(*pcMsg, kRsp, MT_SRV_ERR_NO_DATA);
    return 1;
  }
  TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  u32 dwFormat = 0;
  if (tOps.pfGetRecvAudFormat != nullptr && tOps.pfGetRecvAudFormat(&dwFormat) &&
      tStat.main_aud_dec_static_size() > 0 && mt::EmAudFormat_IsValid(static_cast<int>(dwFormat))) {
    tStat.mutable_main_aud_dec_static(0)->set_audchan_dec_type(static_cast<mt::EmAudFormat>(dwFormat));
  }
  PostAnswer(*pcMsg, kRsp, &tStat);
  return 1;
}

u32 CMtServiceDiagnoseHandler::GetMTPortInfo(CMtMsg* pcMsg, u32, u32) {
  mt::TMTTotalUsedPort tReport;
  MtSrvBuildPortReport(&tReport);
  PostAnswer(*pcMsg, "Ev_MT_BLL_DiagnoseGetPortInfo_Rsp", &tReport);
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceDiagnoseHandler::GetMTPortInfo] mtPortInfo: %s ",
            MtRedactedShortDebugString(tReport).c_str());
  return 1;
}

u32 CMtServiceDiagnoseHandler::GetMTSrvInfo(CMtMsg* pcMsg, u32, u32) {
  static const char kRsp[] = "Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp";
  mt::TMtSvrStateTable tStates;
  if (mtDscGetData("emMt_Rt_SvrLoginStatus", &tStates) != 0) {
    MtLogError(MT_SRV_DIAG_LOG_TAG, "[CMtServiceDiagnoseHandler::GetMTSrvInfo]Get Srv State failed!");
    PostErrAnswer(*pcMsg, kRsp, MT_SRV_ERR_NO_DATA);
    return 1;
  }
  mt::TMtLoginTacticsTable tTactics;
  if (mtDscGetData("emMt_Cfg_SvrLoginTactics", &tTactics) != 0) {
    MtLogError(MT_SRV_DIAG_LOG_TAG, "[CMtServiceDiagnoseHandler::GetMTSrvInfo]Get Srv Tactic failed!");
    PostErrAnswer(*pcMsg, kRsp, MT_SRV_ERR_NO_DATA);
    return 1;
  }
  mt::TMTSrvInfoList tList;
  MtSrvBuildSrvInfoList(tStates, tTactics, &tList);
  PostAnswer(*pcMsg, kRsp, &tList);
  return 1;
}

void CMtServiceDiagnoseHandler::PostTestCmd(const char* pchName) {
  mt::TMtCallLinkSate tCall;
  if (mtDscGetData("emMt_Rt_CallInfo", &tCall) != 0) tCall.Clear();
  mt::TBOOL32 tIdle;
  tIdle.set_value(tCall.call_state() == mt::emCallIdle);
  CMtMsg cCmd;
  cCmd.SetMsgId(pchName);
  cCmd.AddBody(&tIdle);
  PostTo(&cCmd, MT_SRV_PATH_KEEP);
}

u32 CMtServiceDiagnoseHandler::LoopBackTestCmd(CMtMsg*, u32, u32) {
  PostTestCmd("Ev_MT_DiagnoseLoopBackTest_Cmd");
  return 1;
}

u32 CMtServiceDiagnoseHandler::CodecRibbonTestCmd(CMtMsg*, u32, u32) {
  PostTestCmd("Ev_MT_CodecRibbonTest_Cmd");
  return 1;
}
