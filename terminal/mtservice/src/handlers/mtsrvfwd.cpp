// The forwarding engine and the base of the table-driven modules.
#include "mtsrvfwd.h"

#include "mtlog/mtlog.h"
#include "mtmsg/mtroutestr.h"
#include "mtservice/mtservice.h"
#include "mtsrvhandlerutil.h"
#include "mtsrvinner.h"
#include "nex/nexmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

// The primitive's own path work is used where it does the form's; by hand
// otherwise (PostTo mode keep).
u32 PostByForm(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) {
  if (tRow.byPrim == emFwdDispatch) return PostMsgToDispatch(pcMsg, tRow.byMode, 0);
  if (tRow.byMode == MT_SRV_PATH_KEEP) {
    switch (tRow.byForm) {
      case emFwdInPlace:
        pcMsg->SetSessionId("");
        break;
      case emFwdReqInPlace: {
        const std::string strAsker = pcMsg->GetSessionId();
        if (!strAsker.empty()) pcMsg->PushReqPath(strAsker);
        pcMsg->SetSessionId("");
        break;
      }
      case emFwdAnsInPlace:
        pcMsg->SetSessionId(pcMsg->PopReqPath());
        break;
      default:
        break;
    }
  }
  return CMtServiceAbstractHandler::PostTo(pcMsg, tRow.byMode);
}

u32 PostFreshRow(const TMtSrvFwdRow& tRow, const char* pchOut, CMtMsg* pcMsg) {
  CMtMsg cOut;
  cOut.SetMsgId(pchOut);
  for (u32 i = 0; i < 8; i++) {
    if ((tRow.byFresh & (1u << i)) == 0) continue;
    google::protobuf::Message* pcBody = pcMsg->GetBody(i);
    if (pcBody == nullptr) return 0;
    cOut.AddBody(pcBody);
  }
  if (tRow.byForm == emFwdFreshReq) {
    if (!pcMsg->GetSessionId().empty()) cOut.PushReqPath(pcMsg->GetSessionId());
  } else if (tRow.byForm == emFwdFreshAns) {
    std::vector<std::string> vecPath = pcMsg->GetReqPath();
    if (!vecPath.empty()) cOut.SetSessionId(vecPath.back());
  }
  return CMtServiceAbstractHandler::PostTo(&cOut, MT_SRV_PATH_KEEP);
}

}  // namespace

u32 MtSrvFwdPostAs(const TMtSrvFwdTable&, const TMtSrvFwdRow& tRow, const char* pchOut,
                   CMtMsg* pcMsg) {
  if (pcMsg == nullptr || pchOut == nullptr) return 0;
  if (tRow.byForm >= emFwdFresh) return PostFreshRow(tRow, pchOut, pcMsg);
  pcMsg->SetMsgId(pchOut);
  return PostByForm(tRow, pcMsg);
}

BOOL32 MtSrvFwdFreshReady(const TMtSrvFwdTable& tTable, const TMtSrvFwdRow& tRow,
                          const CMtMsg& tMsg) {
  if (tRow.byForm < emFwdFresh) return TRUE;
  for (u32 i = 0; i < 8; i++) {
    if ((tRow.byFresh & (1u << i)) != 0 && tMsg.GetBody(i) == nullptr) {
      MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] %s without payload %u, not passed on\n", tTable.pchClass,
                tRow.pchHandler != nullptr ? tRow.pchHandler : "OnFwdMsg",
                MtSrvLogName(tMsg.GetMsgId()).c_str(), i);
      return FALSE;
    }
  }
  return TRUE;
}

u32 MtSrvFwdPost(const TMtSrvFwdTable& tTable, const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) {
  return MtSrvFwdPostAs(tTable, tRow, tRow.pchOut, pcMsg);
}

u32 MtSrvPostFresh(const std::string& strName,
                   const std::vector<google::protobuf::Message*>& vecBodies) {
  CMtMsg cOut;
  cOut.SetMsgId(strName);
  for (google::protobuf::Message* pcBody : vecBodies) {
    if (pcBody != nullptr) cOut.AddBody(pcBody);
  }
  return CMtServiceAbstractHandler::PostTo(&cOut, MT_SRV_PATH_KEEP);
}

BOOL32 MtSrvFromLocalNode(const CMtMsg& tMsg) {
  u32 dwNode = 0;
  u32 dwIns = 0;
  if (!MtParseSessionStr(tMsg.GetSessionId(), dwNode, dwIns)) return FALSE;
  return dwNode == NEX_LOCAL_NODE ? TRUE : FALSE;
}

// ---- CMtSrvFwdModule ------------------------------------------------------------------------

void CMtSrvFwdModule::RegisterMsgHandlers() {
  for (u32 i = 0; i < m_ptTable->dwNum; i++) {
    RegMsgHandler(m_ptTable->ptRows[i].pchIn, &CMtSrvFwdModule::OnFwdMsg);
  }
}

void CMtSrvFwdModule::Init() {
  MtSrvHandlerRegLogTags();
  MtSrvRegLogTags();
  RegisterMsgHandlers();
  InitState();
  mt::TSubsMsgID tList;
  for (const std::string& strName : SubscriptionNames()) tList.add_msgid(strName);
  SubscribeMsg(tList);
}

BOOL32 CMtSrvFwdModule::DropRemote(const TMtSrvFwdRow& tRow, const CMtMsg& tMsg) const {
  if (MtSrvFromLocalNode(tMsg)) return FALSE;
  MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] %s not from this node (%s), dropped\n", m_ptTable->pchClass,
            tRow.pchHandler != nullptr ? tRow.pchHandler : "OnFwdMsg",
            MtSrvLogName(tMsg.GetMsgId()).c_str(), MtSrvLogName(tMsg.GetSessionId()).c_str());
  return TRUE;
}

u32 CMtSrvFwdModule::OnFwdMsg(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  const TMtSrvFwdRow* ptRow = MtSrvFwdFind(*m_ptTable, pcMsg->GetMsgId());
  if (ptRow == nullptr) return 0;
  if (m_ptTable->bEntryLine && ptRow->pchHandler != nullptr) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::%s]...\n", m_ptTable->pchClass, ptRow->pchHandler);
  }
  if (ptRow->byStep != emStepNone) return OnStep(*ptRow, pcMsg);
  if (!MtSrvFwdFreshReady(*m_ptTable, *ptRow, *pcMsg)) return 0;
  MtSrvFwdPost(*m_ptTable, *ptRow, pcMsg);
  return 1;
}
