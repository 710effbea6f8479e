// The module base and the posting operations of the service side.
#include "mtservice/mtsrvmodule.h"

#include <mutex>

#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtroutestr.h"
#include "mtservice/mtservice.h"
#include "mtsrvinner.h"
#include "redact/log_escape.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

const char kMcInfoKey[] = "emMt_Rt_MCInfo";
const size_t kLogNameMax = 128;

void SetMcOrPaUserData(CMtMsg* pcMsg) {
  mt::TInnerMCRunInfo tInfo;
  if (mtDscGetData(kMcInfoKey, &tInfo) != 0) tInfo.Clear();
  std::string strHop;
  if (tInfo.mc_is_inconf()) {
    MtMakeDstModuleStr("mtmc", 1, 0, strHop);
  } else {
    MtMakeDstModuleStr("mtpa", 0, 0, strHop);
  }
  pcMsg->SetUserData(strHop);
}

}  // namespace

std::string MtSrvLogName(const std::string& strName) { return redact::escapeForLog(strName, kLogNameMax); }

BOOL32 MtSrvEncodeAndPost(const CMtMsg& tMsg, u32 dwSrcIID, u32* pdwErr) {
  std::string strBuf;
  tMsg.EncodeToString(strBuf);
  if (strBuf.size() > MT_MSG_MAX_LEN) {
    if (pdwErr != nullptr) *pdwErr = 0xFFFFFFFFu;
    return FALSE;
  }
  u32 dwRet = NexPost(MT_DISPATCH_IID, EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()), 0,
                      dwSrcIID, 0, 2000);
  if (pdwErr != nullptr) *pdwErr = dwRet;
  return dwRet == 0 ? TRUE : FALSE;
}

void MtSrvMakeErrAnswer(const CMtMsg& tReq, const std::string& strRspName, u32 dwErrCode,
                        CMtMsg* pcOut) {
  pcOut->Clear();
  pcOut->SetMsgId(strRspName);
  pcOut->SetSessionId(tReq.GetSessionId());
  pcOut->SetReqPath(tReq.GetReqPath());
  std::string strMark;
  MtMakeDstModuleStr(MT_SRV_ERR_USERDATA_MODULE, dwErrCode, 0, strMark);
  pcOut->SetUserData(strMark);
}

void MtSrvRegLogTags() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    MtLogRegModule(MT_SRV_LOG_TAG, "mtservice", 1);
    MtLogRegModule(MT_SRV_RECORD_TAG, "record", 1);
    MtLogRegModule(MT_SRV_MICROBLOG_TAG, "microblog", 1);
  });
}

std::string MtSrvRspName(const std::string& strReqName) {
  const size_t n = strReqName.size();
  if (n >= 4 && strReqName.compare(n - 4, 4, "_Req") == 0) {
    return strReqName.substr(0, n - 4) + "_Rsp";
  }
  return strReqName + "_Rsp";
}

BOOL32 MtSrvIsErrAnswer(const CMtMsg& tMsg, u32* pdwCode) {
  u32 dwCode = 0;
  u32 dwSecond = 0;
  if (tMsg.GetBodyNum() != 0) return FALSE;
  if (!MtParseDstModuleStr(tMsg.GetUserData(), MT_SRV_ERR_USERDATA_MODULE, dwCode, dwSecond)) {
    return FALSE;
  }
  // The module string parser accepts any text that begins with the module.
  std::string strExpect;
  MtMakeDstModuleStr(MT_SRV_ERR_USERDATA_MODULE, dwCode, dwSecond, strExpect);
  if (strExpect != tMsg.GetUserData()) return FALSE;
  if (pdwCode != nullptr) *pdwCode = dwCode;
  return TRUE;
}

// ---- CMtServiceAbstractHandler -----------------------------------------------------------

CMtServiceAbstractHandler::CMtServiceAbstractHandler(CAbstractIns* pcIns)
    : CAbstractMsgHandler(pcIns) {}

CMtServiceAbstractHandler::~CMtServiceAbstractHandler() = default;

u32 CMtServiceAbstractHandler::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  return CAbstractMsgHandler::HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
}

u32 CMtServiceAbstractHandler::HandleNexEvent(CMessage* pcMsg) {
  return CAbstractMsgHandler::HandleNexMsg(pcMsg);
}

void CMtServiceAbstractHandler::Init() {}

void CMtServiceAbstractHandler::Destroy() {}

u32 CMtServiceAbstractHandler::SubscribeMsg(const mt::TSubsMsgID& tList) {
  mt::TSubsMsgID tCopy(tList);
  CMtMsg cMsg;
  cMsg.SetMsgId(MT_SUBSCRIBE_CMD_NAME);
  cMsg.AddBody(&tCopy);
  return PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

u32 CMtServiceAbstractHandler::PostTo(CMtMsg* pcMsg, u32 dwPathMode) {
  if (pcMsg == nullptr) return 0;
  if (dwPathMode == MT_SRV_PATH_PUSH) {
    pcMsg->PushReqPath("");
  } else if (dwPathMode == MT_SRV_PATH_POP) {
    pcMsg->SetSessionId(pcMsg->PopReqPath());
  }
  u32 dwErr = 0;
  if (MtSrvEncodeAndPost(*pcMsg, MT_SRV_IID, &dwErr)) return 1;
  if (dwErr == 0xFFFFFFFFu) {
    MtLogError(MT_SRV_RECORD_TAG, "[CMtServiceAbstractHandler::PostTo] msg encode failed, msg=%s\n",
               MtSrvLogName(pcMsg->GetMsgId()).c_str());
  } else {
    MtLogError(MT_SRV_RECORD_TAG, "[CMtServiceAbstractHandler::PostTo] nexpost failed, msg=%s,res=%d\n",
               MtSrvLogName(pcMsg->GetMsgId()).c_str(), static_cast<int>(dwErr));
  }
  return 0;
}

u32 CMtServiceAbstractHandler::GetMcOrPaDst(CMtMsg* pcMsg) {
  if (pcMsg == nullptr) return 0;
  SetMcOrPaUserData(pcMsg);
  return PostTo(pcMsg, MT_SRV_PATH_KEEP);
}

u32 CMtServiceAbstractHandler::PostAnswer(const CMtMsg& tReq, const std::string& strRspName,
                                          google::protobuf::Message* pcBody) {
  CMtMsg cRsp;
  cRsp.SetMsgId(strRspName);
  cRsp.SetSessionId(tReq.GetSessionId());
  cRsp.SetReqPath(tReq.GetReqPath());
  cRsp.AddBody(pcBody);
  return PostTo(&cRsp, MT_SRV_PATH_KEEP);
}

u32 CMtServiceAbstractHandler::PostErrAnswer(const CMtMsg& tReq, const std::string& strRspName,
                                             u32 dwErrCode) {
  CMtMsg cRsp;
  MtSrvMakeErrAnswer(tReq, strRspName, dwErrCode, &cRsp);
  MtLogWarn(MT_SRV_LOG_TAG, "[CMtServiceAbstractHandler::PostErrAnswer] %s err=%u\n",
            MtSrvLogName(strRspName).c_str(), dwErrCode);
  return PostTo(&cRsp, MT_SRV_PATH_KEEP);
}

u32 CMtServiceAbstractHandler::ForwardReq(CMtMsg* pcMsg, const std::string& strNewName) {
  if (pcMsg == nullptr) return 0;
  // The asker, kept for the error answer should the post fail.
  const std::string strOldName = pcMsg->GetMsgId();
  const std::string strAsker = pcMsg->GetSessionId();
  if (!strAsker.empty()) pcMsg->PushReqPath(strAsker);
  pcMsg->SetSessionId("");
  pcMsg->SetMsgId(strNewName);
  if (PostTo(pcMsg, MT_SRV_PATH_KEEP) == 1) return 1;
  CMtMsg cReq;
  cReq.SetMsgId(strOldName);
  cReq.SetSessionId(strAsker);
  std::vector<std::string> vecPath = pcMsg->GetReqPath();
  if (!strAsker.empty() && !vecPath.empty()) vecPath.pop_back();
  cReq.SetReqPath(vecPath);
  PostErrAnswer(cReq, MtSrvRspName(strOldName), MT_SRV_ERR_POST_FAILED);
  return 0;
}

u32 CMtServiceAbstractHandler::ForwardRsp(CMtMsg* pcMsg, const std::string& strNewName) {
  if (pcMsg == nullptr) return 0;
  pcMsg->SetMsgId(strNewName);
  return PostTo(pcMsg, MT_SRV_PATH_POP);
}

u32 CMtServiceAbstractHandler::ForwardNtf(CMtMsg* pcMsg, const std::string& strNewName) {
  if (pcMsg == nullptr) return 0;
  pcMsg->SetMsgId(strNewName);
  pcMsg->SetSessionId("");
  return PostTo(pcMsg, MT_SRV_PATH_KEEP);
}

// ---- PostMsgToDispatch -------------------------------------------------------------------

u32 PostMsgToDispatch(CMtMsg* pcMsg, u32 dwPathMode, u32 dwDstFlag) {
  if (pcMsg == nullptr) return 0;
  if (dwDstFlag == 1) SetMcOrPaUserData(pcMsg);
  if (dwPathMode == MT_SRV_PATH_POP) {
    pcMsg->SetSessionId(pcMsg->PopReqPath());
  } else if (dwPathMode == MT_SRV_PATH_PUSH) {
    pcMsg->PushReqPath("");
    pcMsg->SetSessionId("");
  } else {
    pcMsg->SetSessionId("");
  }
  u32 dwErr = 0;
  if (MtSrvEncodeAndPost(*pcMsg, MT_SRV_IID, &dwErr)) return 1;
  if (dwErr == 0xFFFFFFFFu) {
    MtLogError(MT_SRV_LOG_TAG, "[::PostMsgToDispatch] msg encode failed, msg=%s\n",
               MtSrvLogName(pcMsg->GetMsgId()).c_str());
  } else {
    MtLogError(MT_SRV_LOG_TAG, "[::PostMsgToDispatch] nexpost failed, msg=%s,res=%d\n",
               MtSrvLogName(pcMsg->GetMsgId()).c_str(), static_cast<int>(dwErr));
  }
  return 0;
}
