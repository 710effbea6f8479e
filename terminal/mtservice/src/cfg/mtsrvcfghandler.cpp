// Module 0: life cycle, the get frame, the relay, restore defaults and the
// service switches that are not set rows (console, communication enable,
// exception time).
#include "cfg/mtsrvcfghandler.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <mutex>
#include <unordered_map>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtmsg/mtroutestr.h"
#include "mtservice/mtservice.h"
#include "mtsrvinner.h"
#include "mtsrvpeerops.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace pb = google::protobuf;

namespace {

const char kCfgClass[] = "CMtServiceCfgHandler";

// The singleton under a lock of its own: the telnet callback runs on another
// task and must not meet a module that Destroy is deleting.
std::mutex g_cCfgLock;
CMtServiceCfgHandler* g_pcCfgModule = nullptr;

const TMtCfgGetRow* FindCfgGetRow(const std::string& strName) {
  static const std::unordered_map<std::string, const TMtCfgGetRow*> s_map = [] {
    std::unordered_map<std::string, const TMtCfgGetRow*> m;
    for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) {
      m.emplace(MtCfgGetReqName(MtCfgGetRows()[i]), &MtCfgGetRows()[i]);
    }
    return m;
  }();
  auto it = s_map.find(strName);
  return it == s_map.end() ? nullptr : it->second;
}

// The sender's node from a session string the bus wrote; FALSE when the
// text names none.
BOOL32 CfgSessionNode(const std::string& strSession, u32* pdwNode) {
  u32 dwNode = 0;
  u32 dwIns = 0;
  if (!MtParseSessionStr(strSession, dwNode, dwIns)) return FALSE;
  *pdwNode = dwNode;
  return TRUE;
}

bool CfgIsLocalSession(const std::string& strSession) {
  u32 dwNode = 0;
  return CfgSessionNode(strSession, &dwNode) && dwNode == NEX_LOCAL_NODE;
}

// The exception-time operation offered to the agent module.
void CfgSetNewExceptionTimeOp(CMtMsg* pcMsg) {
  std::lock_guard<std::mutex> g(g_cCfgLock);
  if (g_pcCfgModule != nullptr) g_pcCfgModule->OnSetNewExceptionTimeCfgCmd(pcMsg);
}

bool CfgBodyIs(const pb::Message* pcBody, const char* pchType) {
  return pcBody != nullptr && pcBody->GetDescriptor()->full_name() == pchType;
}

void CfgLogWrongBody(const char* pchMember, const pb::Message* pcBody, const char* pchType) {
  MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] body is %s, not %s: not handled\n", kCfgClass, pchMember,
            MtSrvLogName(pcBody->GetDescriptor()->full_name()).c_str(), pchType);
}

}  // namespace

// ---- Helpers -----------------------------------------------------------------------------------

pb::Message* MtCfgNewMessage(const char* pchType) {
  if (pchType == nullptr) return nullptr;
  const pb::Descriptor* pcDesc = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(pchType);
  if (pcDesc == nullptr) return nullptr;
  const pb::Message* pcProto = pb::MessageFactory::generated_factory()->GetPrototype(pcDesc);
  return pcProto != nullptr ? pcProto->New() : nullptr;
}

void MtCfgClearSecrets(pb::Message* pcMsg) {
  if (pcMsg == nullptr) return;
  const pb::Reflection* pcRefl = pcMsg->GetReflection();
  pcRefl->MutableUnknownFields(pcMsg)->Clear();
  std::vector<const pb::FieldDescriptor*> vecFields;
  pcRefl->ListFields(*pcMsg, &vecFields);
  for (const pb::FieldDescriptor* f : vecFields) {
    const bool bFlagOrEnum = f->cpp_type() == pb::FieldDescriptor::CPPTYPE_BOOL ||
                             f->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM;
    if (!bFlagOrEnum && MtIsSecretFieldName(f->name().c_str())) {
      pcRefl->ClearField(pcMsg, f);
      continue;
    }
    if (f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (f->is_repeated()) {
      const int n = pcRefl->FieldSize(*pcMsg, f);
      for (int i = 0; i < n; i++) MtCfgClearSecrets(pcRefl->MutableRepeatedMessage(pcMsg, f, i));
    } else {
      MtCfgClearSecrets(pcRefl->MutableMessage(pcMsg, f));
    }
  }
}

CMtServiceAbstractHandler* MtSrvGetCfgModule(CAbstractIns* pcIns) {
  return CMtServiceCfgHandler::GetInstance(pcIns);
}

// ---- Life cycle --------------------------------------------------------------------------------

CMtServiceCfgHandler::CMtServiceCfgHandler(CAbstractIns* pcIns)
    : CMtServiceAbstractHandler(pcIns),
      m_bUseTelnet(FALSE),
      m_bUsePaTel(FALSE),
      m_cSipCycleTimer(MT_CFG_SIP_CYCLE_TIMER) {}

CMtServiceCfgHandler::~CMtServiceCfgHandler() = default;

CMtServiceCfgHandler* CMtServiceCfgHandler::GetInstance(CAbstractIns* pcIns) {
  std::lock_guard<std::mutex> g(g_cCfgLock);
  if (g_pcCfgModule == nullptr) g_pcCfgModule = new CMtServiceCfgHandler(pcIns);
  return g_pcCfgModule;
}

void CMtServiceCfgHandler::Init() {
  MtSrvRegLogTags();
  for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) {
    RegMsgHandler(MtCfgGetReqName(MtCfgGetRows()[i]), &CMtServiceCfgHandler::OnGetCfgReq);
  }
  for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) {
    const TMtCfgSetRow& tRow = MtCfgSetRows()[i];
    if (tRow.emFx == EmMtCfgSetFx::Telnet) {
      RegMsgHandler(MtCfgSetReqName(tRow), &CMtServiceCfgHandler::OnSetUseTelnetCfgCmd);
    } else {
      RegMsgHandler(MtCfgSetReqName(tRow), &CMtServiceCfgHandler::OnSetCfgCmd);
    }
  }
  for (u32 i = 0; i < MT_CFG_RELAY_NUM; i++) {
    RegMsgHandler(MtCfgRelayNames()[i], &CMtServiceCfgHandler::OnSetCfg_Ntf);
  }
  RegMsgHandler(MT_CFG_COMM_ENABLE_CMD, &CMtServiceCfgHandler::OnSetCommEnableCmd);
  RegMsgHandler(MT_CFG_RESTORE_CMD, &CMtServiceCfgHandler::OnRestoreDefaultCfgCmd);
  RegMsgHandler(MT_CFG_PA_TELNET_TIMEOUT_NTF, &CMtServiceCfgHandler::OnSetUseTelnetCfgCmd);
  RegNexEventHandler(MT_CFG_SIP_CYCLE_TIMER, &CMtServiceCfgHandler::OnSipCycleTimeOut);

  mt::TSubsMsgID tList;
  for (const std::string& strName : MtCfgAllNames()) tList.add_msgid(strName);
  if (SubscribeMsg(tList) != 1) {
    MtLogError(MT_SRV_LOG_TAG, "[%s::Init] subscription of %d names not posted\n", kCfgClass,
               tList.msgid_size());
  }

  // Every start leaves the console off; the time-out and the callback are
  // taken only while it is off.
  NexTelSvrStop();
  NexTelSvrSetTimeout(MT_CFG_TELNET_IDLE_S);
  TNexTelSvrCbType tType{};
  tType.dwEventMask = NEX_TELSVR_EVENT_IDLE;
  NexTelSvrSetCallback(reinterpret_cast<uintptr_t>(this), &tType,
                       &CMtServiceCfgHandler::TelSvrEvtCallBack);
  m_bUseTelnet.store(FALSE);
  m_bUsePaTel.store(FALSE);
  mt::TBOOL32 tOff;
  tOff.set_value(false);
  if (mtDscSetData(MT_CFG_TELNET_RT_KEY, &tOff) != 0) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::Init] store of %s failed\n", kCfgClass, MT_CFG_TELNET_RT_KEY);
  }

  TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  tOps.pfSetNewExceptionTime = &CfgSetNewExceptionTimeOp;
  MtSrvSetPeerOps(&tOps);
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::Init] %u names\n", kCfgClass,
            static_cast<u32>(MtCfgAllNames().size()));
}

void CMtServiceCfgHandler::Destroy() {
  TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (tOps.pfSetNewExceptionTime == &CfgSetNewExceptionTimeOp) {
    tOps.pfSetNewExceptionTime = nullptr;
    MtSrvSetPeerOps(&tOps);
  }
  // The server takes a new callback only while the console is off.
  NexTelSvrStop();
  NexTelSvrSetCallback(0, nullptr, nullptr);
  m_cSipCycleTimer.Cancel(this);
  ForgetMissingPeerOps();
  CMtServiceCfgHandler* pcModule = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cCfgLock);
    pcModule = g_pcCfgModule;
    g_pcCfgModule = nullptr;
  }
  delete pcModule;
}

// ---- Get frame ---------------------------------------------------------------------------------

u32 CMtServiceCfgHandler::OnGetCfgReq(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  const TMtCfgGetRow* ptRow = FindCfgGetRow(pcMsg->GetMsgId());
  if (ptRow == nullptr) return 0;
  if (ptRow->emLog == EmMtCfgGetLog::DcsSrvState) {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::GetDCSServerStateRtReq] ...\n", kCfgClass);
  }
  std::unique_ptr<pb::Message> pcValue(MtCfgNewMessage(ptRow->pchType));
  if (!pcValue) {
    MtLogError(MT_SRV_LOG_TAG, "[%s::OnGetCfgReq] no message type %s\n", kCfgClass, ptRow->pchType);
    return 0;
  }
  const std::string strKey = MtCfgGetKey(*ptRow);
  if ((ptRow->dwExtras & MT_CFG_GET_DCS_STATE) != 0) {
    // The first DCS item decides; without one the flag stays unset.
    mt::TMtSvrStateTable tTable;
    if (mtDscGetData(strKey, &tTable) != 0) tTable.Clear();
    mt::TBOOL32* ptFlag = static_cast<mt::TBOOL32*>(pcValue.get());
    for (const mt::TMtSvrState& tItem : tTable.state_items()) {
      if (tItem.svr_type() != mt::emDCS) continue;
      ptFlag->set_value(tItem.svr_state() == mt::emLogin_Succ);
      break;
    }
  } else if (mtDscGetData(strKey, pcValue.get()) != 0) {
    pcValue->Clear();
  }
  switch (ptRow->emLog) {
    case EmMtCfgGetLog::Wizard:
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnGetMtWizardResultCfgReq]bWizardResultCfg->%d\n", kCfgClass,
                static_cast<mt::TBOOL32*>(pcValue.get())->value() ? 1 : 0);
      break;
    case EmMtCfgGetLog::TRtpSamePort:
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::GetTRtpSamePortCfgReq] service ...\n", kCfgClass);
      break;
    case EmMtCfgGetLog::RtcSvr:
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::GetRtcSvrCfgReq] ...\n", kCfgClass);
      break;
    case EmMtCfgGetLog::None:
    case EmMtCfgGetLog::DcsSrvState:
      break;
  }
  // An answer that leaves this process carries no secret.
  if (!CfgIsLocalSession(pcMsg->GetSessionId())) MtCfgClearSecrets(pcValue.get());

  CMtMsg cRsp;
  cRsp.SetMsgId(MtSrvRspName(pcMsg->GetMsgId()));
  cRsp.SetSessionId(pcMsg->GetSessionId());
  if ((ptRow->dwExtras & MT_CFG_GET_PATH_COPY) != 0) cRsp.SetReqPath(pcMsg->GetReqPath());
  cRsp.AddBody(pcValue.get());
  const u32 dwPosted = PostTo(&cRsp, MT_SRV_PATH_KEEP);
  return (ptRow->dwExtras & MT_CFG_GET_POST_RESULT) != 0 ? dwPosted : 1;
}

// ---- Relay -------------------------------------------------------------------------------------

bool CMtServiceCfgHandler::LaterModuleTakes(const std::string& strName) {
  CMtServiceModulesMgr* pcMgr = CMtServiceModulesMgr::GetInstance();
  for (u32 i = emMtSrvModCfg + 1; i < MT_SRV_MODULE_NUM; i++) {
    CMtServiceAbstractHandler* pcModule = pcMgr->GetModule(i);
    if (pcModule != nullptr && pcModule != this && pcModule->IsMsgRegistered(strName)) return true;
  }
  return false;
}

u32 CMtServiceCfgHandler::OnSetCfg_Ntf(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  const std::string strIn = pcMsg->GetMsgId();
  const std::string strSession = pcMsg->GetSessionId();
  MtLogDebug(MT_SRV_LOG_TAG, "[%s::OnSetCfg_Ntf] Msgid=%s", kCfgClass, MtSrvLogName(strIn).c_str());
  std::string strOut;
  if (!MtCfgRelayName(strIn, strOut)) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::OnSetCfg_Ntf] %s is not relayed\n", kCfgClass,
              MtSrvLogName(strIn).c_str());
    return 0;
  }
  pcMsg->SetSessionId("");
  pcMsg->SetMsgId(strOut);
  MtLogDebug(MT_SRV_LOG_TAG, "[%s::OnSetCfg_Ntf]achMsg->%s\n", kCfgClass, strOut.c_str());
  PostTo(pcMsg, MT_SRV_PATH_KEEP);
  // A module further on that follows the same setting (the sign-in module's
  // login tactics) gets the notification as it came.
  if (LaterModuleTakes(strIn)) {
    pcMsg->SetMsgId(strIn);
    pcMsg->SetSessionId(strSession);
    return 0;
  }
  return 1;
}

// ---- Restore defaults --------------------------------------------------------------------------

u32 CMtServiceCfgHandler::OnRestoreDefaultCfgCmd(CMtMsg* pcMsg, u32, u32) {
  pb::Message* pcBody = pcMsg != nullptr ? pcMsg->GetBody(0) : nullptr;
  if (pcBody == nullptr) return 1;
  if (!CfgBodyIs(pcBody, "mt.TMTRestoreDefaultCfgInfo")) {
    CfgLogWrongBody("OnRestoreDefaultCfgCmd", pcBody, "mt.TMTRestoreDefaultCfgInfo");
    return 0;
  }
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnRestoreDefaultCfgCmd]...\n", kCfgClass);
  CMtMsg cCmd;
  cCmd.SetMsgId("Ev_MT_RestoreDefaultCfg_Cmd");
  cCmd.AddBody(pcBody);
  PostTo(&cCmd, MT_SRV_PATH_KEEP);
  return 1;
}

// ---- Telnet console ----------------------------------------------------------------------------

void CMtServiceCfgHandler::NotifyTelnet(BOOL32 bUse) {
  mt::TBOOL32 tUse;
  tUse.set_value(bUse != FALSE);
  if (mtDscSetData(MT_CFG_TELNET_RT_KEY, &tUse) != 0) {
    MtLogError(MT_SRV_LOG_TAG, "[%s] store of %s failed\n", kCfgClass, MT_CFG_TELNET_RT_KEY);
  }
  CMtMsg cNtf;
  cNtf.SetMsgId(MT_CFG_TELNET_NTF);
  cNtf.AddBody(&tUse);
  PostMsgToDispatch(&cNtf, MT_SRV_PATH_KEEP, 0);
}

u32 CMtServiceCfgHandler::OnSetUseTelnetCfgCmd(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  if (pcMsg->GetMsgId() != "Ev_MT_BLL_SetUseTelnetCfg_Cmd") {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetUseTelnetCfgCmd]recv Ev_Mtpa_PaTelnetTimeOut_Ntf",
              kCfgClass);
    m_bUsePaTel.store(FALSE);
    if (!m_bUseTelnet.load()) NotifyTelnet(FALSE);
    return 1;
  }
  pb::Message* pcBody = pcMsg->GetBody(0);
  if (pcBody == nullptr) return 1;
  if (!CfgBodyIs(pcBody, "mt.TBOOL32")) {
    CfgLogWrongBody("OnSetUseTelnetCfgCmd", pcBody, "mt.TBOOL32");
    return 0;
  }
  const bool bUse = static_cast<mt::TBOOL32*>(pcBody)->value();
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetUseTelnetCfgCmd]bUse->%d\n", kCfgClass, bUse ? 1 : 0);
  if (bUse && !CfgIsLocalSession(pcMsg->GetSessionId())) {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[%s::OnSetUseTelnetCfgCmd] refused: the console is switched on only from this "
              "process, not for session %s\n",
              kCfgClass, MtSrvLogName(pcMsg->GetSessionId()).c_str());
    return 1;
  }
  if (bUse) {
    NexTelSvrStart();
  } else {
    NexTelSvrStop();
  }
  m_bUseTelnet.store(bUse ? TRUE : FALSE);
  if (mtDscSetData(MT_CFG_TELNET_RT_KEY, pcBody) != 0) {
    MtLogError(MT_SRV_LOG_TAG, "[%s::OnSetUseTelnetCfgCmd] store of %s failed\n", kCfgClass,
               MT_CFG_TELNET_RT_KEY);
  }
  CMtMsg cNtf;
  cNtf.SetMsgId(MT_CFG_TELNET_NTF);
  cNtf.AddBody(pcBody);
  PostMsgToDispatch(&cNtf, MT_SRV_PATH_KEEP, 0);
  // The protocol adapter (or the inner multipoint control) switches its own.
  cNtf.SetMsgId("Ev_Mtpa_SetUsePaTelnet_Cmd");
  GetMcOrPaDst(&cNtf);
  return 1;
}

void CMtServiceCfgHandler::TelSvrEvtCallBack(uintptr_t, const TNexTelSvrEvent* ptEvent) {
  std::lock_guard<std::mutex> g(g_cCfgLock);
  if (g_pcCfgModule != nullptr) g_pcCfgModule->OnTelSvrEvt(ptEvent);
}

void CMtServiceCfgHandler::OnTelSvrEvt(const TNexTelSvrEvent* ptEvent) {
  if (ptEvent == nullptr) return;
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnTelSvrEvt]type = %d, m_bUsePaTel = %d", kCfgClass,
            static_cast<int>(ptEvent->dwType), static_cast<int>(m_bUsePaTel.load()));
  if (ptEvent->dwType != NEX_TELSVR_EVENT_IDLE) return;
  m_bUseTelnet.store(FALSE);
  NotifyTelnet(FALSE);
}

// ---- Communication enable and exception time ---------------------------------------------------

u32 CMtServiceCfgHandler::OnSetCommEnableCmd(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  pb::Message* pcEvt = pcMsg->GetBody(0);
  pb::Message* pcFlag = pcMsg->GetBody(1);
  if (pcEvt == nullptr || pcFlag == nullptr) return 1;
  if (!CfgBodyIs(pcEvt, "mt.TU32")) {
    CfgLogWrongBody("OnSetCommEnableCmd", pcEvt, "mt.TU32");
    return 0;
  }
  if (!CfgBodyIs(pcFlag, "mt.TBOOL32")) {
    CfgLogWrongBody("OnSetCommEnableCmd", pcFlag, "mt.TBOOL32");
    return 0;
  }
  const u32 dwEvt = static_cast<mt::TU32*>(pcEvt)->value();
  const bool bEnable = static_cast<mt::TBOOL32*>(pcFlag)->value();
  if (dwEvt >= MT_CFG_COMM_ENABLE_NUM) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::OnSetCommEnableCmd] event %u outside 0..%u, nothing stored\n",
              kCfgClass, dwEvt, MT_CFG_COMM_ENABLE_NUM - 1);
    return 1;
  }
  mt::TMultiBOOL32 tList = MtSrvReadKey<mt::TMultiBOOL32>("emMt_Cfg_CommEnableList");
  while (static_cast<u32>(tList.values_size()) < MT_CFG_COMM_ENABLE_NUM) tList.add_values(false);
  tList.set_values(static_cast<int>(dwEvt), bEnable);
  if (mtDscSetData("emMt_Cfg_CommEnableList", &tList) != 0) {
    MtLogError(MT_SRV_LOG_TAG,
               "[%s::OnSetCommEnableCmd] store of emMt_Cfg_CommEnableList failed, nothing sent\n",
               kCfgClass);
    return 1;
  }
  // The sender and the subscribers learn of it from the command itself.
  pcMsg->SetMsgId(MT_CFG_COMM_ENABLE_NTF);
  PostTo(pcMsg, MT_SRV_PATH_KEEP);
  CMtMsg cCmd;
  cCmd.SetMsgId("Ev_MT_SetCommEnableListCfg_Cmd");
  cCmd.AddBody(&tList);
  PostTo(&cCmd, MT_SRV_PATH_KEEP);
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnSetCommEnableCmd] set enable cmd, evt=%d, enable=%d",
            kCfgClass, static_cast<int>(dwEvt), bEnable ? 1 : 0);
  return 1;
}

u32 CMtServiceCfgHandler::OnSetNewExceptionTimeCfgCmd(CMtMsg* pcMsg) {
  pb::Message* pcBody = pcMsg != nullptr ? pcMsg->GetBody(0) : nullptr;
  if (pcBody == nullptr) return 1;
  if (!CfgBodyIs(pcBody, "mt.TString")) {
    CfgLogWrongBody("OnSetNewExceptionTimeCfgCmd", pcBody, "mt.TString");
    return 0;
  }
  if (mtDscSetData("emMt_Cfg_NewExceptionTime", pcBody) != 0) {
    MtLogError(MT_SRV_LOG_TAG,
               "[%s::OnSetNewExceptionTimeCfgCmd] store of emMt_Cfg_NewExceptionTime failed, no "
               "configuration command\n",
               kCfgClass);
    return 1;
  }
  CMtMsg cCmd;
  cCmd.SetMsgId("Ev_MT_SetNewExceptionTimeCfg_Cmd");
  cCmd.AddBody(pcBody);
  PostTo(&cCmd, MT_SRV_PATH_KEEP);
  return 1;
}
