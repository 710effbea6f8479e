// CMtCall: the object, its table, the dispatch, the state report and the
// release.
#include "mtcall.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "mtchanmgr.h"
#include "mtconfcmd.h"
#include "mtconfctrl.h"
#include "mtreg.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtsrvsechandler.h"
#include "mtsrvpeerops.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtutils/mtutils.h"
#include "nex/nex.h"

namespace {

std::mutex g_cCallLock;
std::atomic<CMtCall*> g_pcCall{nullptr};
const char* const kTag = MT_SRV_CONF_LOG_TAG;

// Peer operations: the other modules reach the call through these.
u32 OpGetCallState() {
  CMtCall* pc = CMtCall::Instance();
  return pc != nullptr ? pc->GetCallState() : static_cast<u32>(mt::emCallIdle);
}
BOOL32 OpPreJudgeStrongAuth(const mt::TMtCallParam& tParam) { return CMtCall::PreJudgeStrongAuth(tParam); }
void OpMakeCall(CMtMsg* pcMsg) {
  if (CMtCall* pc = CMtCall::Instance()) pc->OnMakeCall(pcMsg);
}
void OpSetCreateJoinParam(const mt::TString& tConfId) {
  if (CMtCall* pc = CMtCall::Instance()) pc->SetCreateJoinParam(tConfId);
}
void OpAutoCallParamChanged() {
  if (CMtCall* pc = CMtCall::Instance()) pc->AutoCallParamChanged();
}
void OpRefuseMakeCall(u32 dwReason) {
  if (CMtCall* pc = CMtCall::Instance()) pc->RefuseMakeCall(dwReason);
}
void OpSendStatusToPeer() {
  if (CMtConfCtrl* pc = CMtConfCtrl::Instance()) pc->OnSendStatusToPeer();
}

void InstallPeerOps(bool bInstall) {
  TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  auto put = [bInstall](auto*& pfSlot, auto pfOurs) {
    if (bInstall && pfSlot == nullptr) pfSlot = pfOurs;
    if (!bInstall && pfSlot == pfOurs) pfSlot = nullptr;
  };
  put(tOps.pfGetCallState, &OpGetCallState);
  put(tOps.pfPreJudgeStrongAuth, &OpPreJudgeStrongAuth);
  put(tOps.pfMakeCall, &OpMakeCall);
  put(tOps.pfSetCreateJoinParam, &OpSetCreateJoinParam);
  put(tOps.pfAutoCallParamChanged, &OpAutoCallParamChanged);
  put(tOps.pfRefuseMakeCall, &OpRefuseMakeCall);
  put(tOps.pfSendStatusToPeer, &OpSendStatusToPeer);
  MtSrvSetPeerOps(&tOps);
}

}  // namespace

CMtServiceSecHandler* MtCallSecHandler() {
  return dynamic_cast<CMtServiceSecHandler*>(CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModSec));
}

// The rows are private members; the table sits in a friend-free function
// of the class's own file, built once.
const char* const* CMtCall::Names() {
  static const char* const kNames[MT_CALL_NAME_NUM] = {
      "Ev_MT_BLL_Conf_MakeCall_Cmd",
      "Ev_MT_BLL_Conf_AcceptCall_Cmd",
      "Ev_MT_BLL_Conf_HangupCall_Cmd",
      "Ev_MT_BLL_Conf_RejectCall_Cmd",
      "Ev_MT_BLL_Conf_SetCallCap_Cmd",
      "Ev_MT_BLL_Conf_JoinConf_Cmd",
      "Ev_Mtpa_JoinConfResult_Rsp",
      "Ev_MT_BLL_Conf_CreateConf_Cmd",
      "Ev_Mtpa_CreateConfResult_Rsp",
      "Ev_MT_BLL_Conf_GetConfList_Req",
      "Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd",
      "Ev_Mtpa_GetConfDetailInfo_Rsp",
      "Ev_MT_BLL_Conf_GetRoomNum_Cmd",
      "Ev_Mtpa_RoomNum_Rsp",
      "Ev_Mtpa_CallIncoming_Ntf",
      "Ev_Mtpa_CallConnected_Ntf",
      "Ev_Mtpa_CallDisconnected_Ntf",
      "Ev_Mtpa_CallMissed_Ntf",
      "Ev_Mtpa_MccStart_Ntf",
      "Ev_MT_BLL_Conf_P2pToMultiCall_Cmd",
      "Ev_Mtpa_NotifyConfType_Ntf",
      "Ev_Mtpa_UpLoadBitrateLessThan64_Ntf",
      "Ev_Mtpa_StackInitFailedReason_Ntf",
      "Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd",
      "Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd",
      "Ev_MT_BLL_Conf_RecallDial_Cmd",
      "Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd",
      "Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd",
      "Ev_MT_BLL_Conf_GetSpareCloudRecordState_Req",
      "Ev_MT_BLL_Conf_CallLinkState_Req",
      "Ev_MT_BLL_Conf_GetEncryptType_Req",
      "Ev_MT_BLL_Conf_JoinQenConf_Cmd",
      "Ev_MtIsv_JoinConfParam_Ntf",
      "Ev_MtIsv_ConfOut_Ntf",
      "Ev_MtIsv_InvitedFromCsv_Ntf",
      "Ev_Mtpa_ConfList_Rsp",
  };
  return kNames;
}

void CMtCall::RegisterMsgHandlers() {
  typedef u32 (CMtCall::*TFn)(CMtMsg*, u32, u32);
  static const TFn kHandlers[MT_CALL_NAME_NUM] = {
      &CMtCall::OnMakeCallCmd,
      &CMtCall::OnAcceptCallCmd,
      &CMtCall::OnHangupCallCmd,
      &CMtCall::OnRejectCall,
      &CMtCall::OnSetCallCap,
      &CMtCall::OnJoinConf,
      &CMtCall::OnJoinConfRsp,
      &CMtCall::OnCreateConfReq,
      &CMtCall::OnCreateConfRsp,
      &CMtCall::OnConfListReq,
      &CMtCall::OnDetailConfReq,
      &CMtCall::OnDetailConfRsp,
      &CMtCall::OnRoomPoolReq,
      &CMtCall::OnRoomPoolRsp,
      &CMtCall::OnCallincomingInd,
      &CMtCall::OnCallConnectedInd,
      &CMtCall::OnCallDisConnectedInd,
      &CMtCall::OnCallMissed,
      &CMtCall::OnMccStart,
      &CMtCall::OnP2pToMultiCall_Cmd,
      &CMtCall::OnNotifyConfType_Ntf,
      &CMtCall::OnUpLoadBitrateLessThan64_Ntf,
      &CMtCall::OnStackInitFailedReason_Ntf,
      &CMtCall::OnAdjustH264CapRes_Cmd,
      &CMtCall::OnSetRecallDial_Cmd,
      &CMtCall::OnDetermineRecallDial_Rsp,
      &CMtCall::OnStartSpareCloudRecord_Cmd,
      &CMtCall::OnStopSpareCloudRecord_Cmd,
      &CMtCall::OnGetSpareCloudRecordState_Req,
      &CMtCall::OnCallLinkStateReq,
      &CMtCall::OnGetEncryptTypeReq,
      &CMtCall::OnJoinQenConfCmd,
      &CMtCall::OnJoinQenConfParamNtf,
      &CMtCall::OnQenConfOutNtf,
      &CMtCall::OnInvitedFromCsvNtf,
      &CMtCall::OnConfListRsp,
  };
  const char* const* ppchNames = Names();
  for (u32 i = 0; i < MT_CALL_SUBS_NUM; i++) RegMsgHandler(ppchNames[i], kHandlers[i]);
  RegNexEventHandler(EV_MTCALL_AUTOCALL_TIMER, &CMtCall::OnAutoCall);
  RegNexEventHandler(EV_MTCALL_CREATE_TIMER, &CMtCall::OnCreateConfTimeout);
  RegNexEventHandler(EV_MTCALL_JOIN_TIMER, &CMtCall::OnJoinConfTimeout);
  RegNexEventHandler(EV_MTCALL_WAIT_MCC_TIMER, &CMtCall::OnWaitForMccStartTimeout);
  RegNexEventHandler(EV_MTCALL_QEN_JOIN_TIMER, &CMtCall::OnQenJoinTimeout);
  RegNexEventHandler(EV_MTCONF_DEBUG_EVENT, &CMtCall::OnDebugEvent);
  // The subscription lists the names in the map's (byte) order.
  std::map<std::string, int> mapSorted;
  for (u32 i = 0; i < MT_CALL_SUBS_NUM; i++) mapSorted.emplace(ppchNames[i], 0);
  mt::TSubsMsgID tList;
  for (const auto& t : mapSorted) tList.add_msgid(t.first);
  SubscribeMsg(tList);
  // The answer comes back on the session string of the call's own request.
  RegMsgHandler(ppchNames[MT_CALL_NAME_NUM - 1], kHandlers[MT_CALL_NAME_NUM - 1]);
}

// ---- Object ------------------------------------------------------------------------------

namespace {
std::map<u32, u32>& ChanNumSeed() {
  static std::map<u32, u32> s_mapSeed;
  return s_mapSeed;
}
}  // namespace

void CMtCall::SeedChanNumForTest(const std::map<u32, u32>& mapNum) {
  std::lock_guard<std::mutex> g(g_cCallLock);
  ChanNumSeed() = mapNum;
}

CMtCall::CMtCall(CAbstractIns* pcIns) : CMtServiceAbstractHandler(pcIns) {
  m_mapChanNum = ChanNumSeed();
  ResetCallInfo();
}

CMtCall::~CMtCall() {
  CMtChanMgr::DestroyInstance();
  CMtConfCtrl::DestroyInstance();
  m_pcChanMgr = nullptr;
  m_pcConfCtrl = nullptr;
}

CMtCall* CMtCall::GetInstance(CAbstractIns* pcIns) {
  std::lock_guard<std::mutex> g(g_cCallLock);
  if (g_pcCall.load() == nullptr) g_pcCall.store(new CMtCall(pcIns));
  return g_pcCall.load();
}

CMtCall* CMtCall::Instance() { return g_pcCall.load(); }

void CMtCall::DestroyInstance() {
  CMtCall* pcCall = nullptr;
  {
    std::lock_guard<std::mutex> g(g_cCallLock);
    pcCall = g_pcCall.exchange(nullptr);
  }
  if (pcCall == nullptr) return;
  InstallPeerOps(false);
  for (CMtSrvStampedTimer* pc : {&pcCall->m_cAutoCallTimer, &pcCall->m_cCreateTimer, &pcCall->m_cJoinTimer,
                                 &pcCall->m_cWaitMccTimer, &pcCall->m_cQenJoinTimer})
    pc->Cancel(pcCall);
  delete pcCall;
}

u32 CMtCall::InitCall() {
  RegisterMsgHandlers();
  m_pcChanMgr = CMtChanMgr::GetInstance(GetIns(), this);
  m_pcConfCtrl = CMtConfCtrl::GetInstance(GetIns(), this);
  m_pcChanMgr->InitChannels();
  m_pcConfCtrl->RegisterMsgHandlers();
  ArmAutoCallIfEnabled(FALSE);
  InstallPeerOps(true);
  return 1;
}

CMtSrvStampedTimer* CMtCall::TimerOf(u32 dwEvent) {
  switch (dwEvent) {
    case EV_MTCALL_AUTOCALL_TIMER:
      return &m_cAutoCallTimer;
    case EV_MTCALL_CREATE_TIMER:
      return &m_cCreateTimer;
    case EV_MTCALL_JOIN_TIMER:
      return &m_cJoinTimer;
    case EV_MTCALL_WAIT_MCC_TIMER:
      return &m_cWaitMccTimer;
    case EV_MTCALL_QEN_JOIN_TIMER:
      return &m_cQenJoinTimer;
    default:
      return nullptr;
  }
}

bool CMtCall::IsTimerArmed(u32 dwTimer) const {
  return const_cast<CMtCall*>(this)->TimerOf(dwTimer) != nullptr &&
         const_cast<CMtCall*>(this)->TimerOf(dwTimer)->IsArmed();
}

// ---- Dispatch ----------------------------------------------------------------------------

u32 CMtCall::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) return 0;
  MtLogDebug(kTag, "[CMtCall::HandleMsg] recieve msg: %s", pcMsg->GetMsgId().c_str());
  if (IsMsgRegistered(pcMsg->GetMsgId())) return CMtServiceAbstractHandler::HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  if (m_pcChanMgr == nullptr || m_pcConfCtrl == nullptr) return 0;
  if (m_pcChanMgr->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) != 0) return 1;
  return m_pcConfCtrl->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) != 0 ? 1 : 0;
}

u32 CMtCall::HandleNexEvent(CMessage* pcMsg) {
  if (pcMsg == nullptr || m_pcChanMgr == nullptr || m_pcConfCtrl == nullptr) return 0;
  if (CMtSrvStampedTimer* pcTimer = TimerOf(pcMsg->event)) {
    // A stale expiry of a killed or re-armed timer is ours and ignored.
    if (!pcTimer->TakeExpiry(pcMsg)) return 1;
    return CMtServiceAbstractHandler::HandleNexEvent(pcMsg);
  }
  if (IsNexEventRegistered(pcMsg->event)) return CMtServiceAbstractHandler::HandleNexEvent(pcMsg);
  if (m_pcChanMgr->HandleNexEvent(pcMsg) != 0) return 1;
  return m_pcConfCtrl->HandleNexEvent(pcMsg) != 0 ? 1 : 0;
}

// ---- State report and release ----------------------------------------------------------------

mt::TMtCallLinkSate CMtCall::GetCallLinkState() const {
  mt::TMtCallLinkSate t;
  t.set_call_state(static_cast<mt::EmMtCallState>(m_emCallState));
  *t.mutable_peer_addr() = m_tPeerAddr;
  if (mt::EmConfProtocol_IsValid(static_cast<int>(m_emConfProtocol)))
    t.set_conf_protocol(static_cast<mt::EmConfProtocol>(m_emConfProtocol));
  *t.mutable_peer_alias() = m_tPeerAlias;
  t.set_is_caller(m_bCaller != 0);
  t.set_call_rate(m_wCallbitrate);
  t.set_call_avial_up_rate(m_wUpBitrate);
  t.set_call_avail_down_rate(m_wDownBitrate);
  t.set_peer_productid(m_strPeerProductId);
  const u32 dwModel = MtModelByProductId(m_strPeerProductId.c_str());
  if (mt::EmMtModel_IsValid(static_cast<int>(dwModel))) t.set_peer_model(static_cast<mt::EmMtModel>(dwModel));
  if (mt::EmMtCallDisReason_IsValid(static_cast<int>(m_emDisReason)))
    t.set_call_dis_reason(static_cast<mt::EmMtCallDisReason>(m_emDisReason));
  if (mt::EmEndpointType_IsValid(static_cast<int>(m_emPeerEndpointType)))
    t.set_peer_endpoint_type(static_cast<mt::EmEndpointType>(m_emPeerEndpointType));
  *t.mutable_conf_established_time() = m_tConfEstablishedTime;
  t.set_is_peer_spt_subconflist(m_bPeerSupportSubConfList != 0);
  t.set_peer_vendor(m_dwPeerVendor);
  t.set_is_peerstackafter5p0(m_bPeerStack5p0 != 0);
  return t;
}

void CMtCall::CallLinkStateNotify() {
  mt::TMtCallLinkSate tState = GetCallLinkState();
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_CallLinkState_Ntf");
  cMsg.AddBody(&tState);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  MtLogInfo(kTag, "[CMtCall::CallLinkStateNotify]: m_emCallState=%s",
            mt::EmMtCallState_Name(static_cast<mt::EmMtCallState>(m_emCallState)).c_str());
  MtSrvWriteKey("emMt_Rt_CallInfo", tState);
}

void CMtCall::HangupToMtpa(u32 dwReason) {
  m_emDisReason = dwReason;
  mt::TU32 tReason;
  tReason.set_value(dwReason);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_Mtpa_Hangup_Cmd");
  cMsg.AddBody(&tReason);
  GetMcOrPaDst(&cMsg);
  const std::string strName = mt::EmMtCallDisReason_IsValid(static_cast<int>(dwReason))
                                  ? mt::EmMtCallDisReason_Name(static_cast<mt::EmMtCallDisReason>(dwReason))
                                  : std::to_string(dwReason);
  MtLogInfo(kTag, "[CMtCall::HangupToMtpa] hangup reason =%s", strName.c_str());
}

void CMtCall::PostCodecRelease() {
  mt::TU8 tPrecedence;
  mt::TPrsParam tPrs;
  mt::TBOOL32 tOne;
  tOne.set_value(true);
  mt::TBOOL32 tZero;
  tZero.set_value(false);
  CMtMsg cAud;
  cAud.SetMsgId("Ev_MT_CodecSetAudPrecedence_Cmd");
  cAud.AddBody(&tPrecedence);
  PostTo(&cAud, MT_SRV_PATH_KEEP);
  CMtMsg cPrs;
  cPrs.SetMsgId("Ev_MT_CodecSetPrsParam_Cmd");
  cPrs.AddBody(&tPrs);
  PostTo(&cPrs, MT_SRV_PATH_KEEP);
  CMtMsg cFec;
  cFec.SetMsgId("Ev_MT_Codec_EnableFec");
  cFec.AddBody(&tOne);
  cFec.AddBody(&tZero);
  PostTo(&cFec, MT_SRV_PATH_KEEP);
}

void CMtCall::ReleaseCallProcess() {
  PostCodecRelease();
  SetState(mt::emCallIdle);
  CallLinkStateNotify();
  ResetCall();
}

void CMtCall::ResetCall() {
  m_cCreateTimer.Cancel(this);
  m_cJoinTimer.Cancel(this);
  m_cWaitMccTimer.Cancel(this);
  ResetCallInfo();
  if (m_pcChanMgr != nullptr) m_pcChanMgr->Release();
  if (m_pcConfCtrl != nullptr) m_pcConfCtrl->ResetConfInfo();
  CMtServiceSecHandler* pcSec = MtCallSecHandler();
  if (pcSec != nullptr && pcSec->GetSecAutState() == mt::emSecAutsuc) pcSec->ResetSecAutInfo();
}

void CMtCall::ResetCallInfo() {
  m_emCallState = mt::emCallIdle;
  m_bCaller = 1;
  m_emDisReason = mt::emDisconnect_End;
  m_emConfProtocol = mt::emsip;
  m_bEncrypt = 0;
  m_tPeerAddr.Clear();
  m_tPeerAlias.Clear();
  m_emPeerEndpointType = mt::emEndpointTypeMT;
  m_tConfEstablishedTime.Clear();
  m_bPeerStack5p0 = 0;
  m_bCreateConf = 0;
  m_tCreateConfMtList.Clear();
  m_tConfE164.Clear();
  m_tCloudRecordState.Clear();
  m_wCallbitrate = 0;
  m_wUpBitrate = 0;
  m_wDownBitrate = 0;
  m_wPeerDownBitrate = 0;
  m_bRateFromConnect = 0;
  m_bAudioOnly = 0;
  m_bAutoRetry = 1;
  m_dwAutoCallInterval = MT_CALL_AUTOCALL_MS;
  m_bRecallDial = 1;
  m_dwPeerVendor = 0;
  m_emEncryptType = 0;
  m_bPeerSupportSubConfList = 0;
  m_bDialJoin = 0;
}

void CMtCall::ReleaseWhenMakeCall(u32 dwReason) {
  MtLogInfo(kTag, "[CMtCall::ReleaseWhenMakeCall]");
  mt::TMtCallLinkSate tState;
  tState.set_call_state(mt::emCallIdle);
  if (mt::EmMtCallDisReason_IsValid(static_cast<int>(dwReason)))
    tState.set_call_dis_reason(static_cast<mt::EmMtCallDisReason>(dwReason));
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_CallLinkState_Ntf");
  cMsg.AddBody(&tState);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  ResetCallInfo();
}

void CMtCall::PostRecord(const mt::TMTCallRecord& tRecord) {
  mt::TMTCallRecord tBody(tRecord);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_RecordInsert_Req");
  cMsg.AddBody(&tBody);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

void CMtCall::PostCallMissed(const mt::TMtCallParam& tParam) {
  mt::TMtCallParam tBody(tParam);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_CallMissed_Ntf");
  cMsg.AddBody(&tBody);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  MtLogInfo(kTag, "[CMtCall::OnCallMissed] ...");
}

// ---- Questions ------------------------------------------------------------------------------

u32 CMtCall::OnCallLinkStateReq(CMtMsg* pcMsg, u32, u32) {
  mt::TMtCallLinkSate tState = GetCallLinkState();
  CMtMsg cRsp;
  cRsp.SetMsgId("Ev_MT_BLL_Conf_CallLinkState_Rsp");
  cRsp.SetSessionId(pcMsg->GetSessionId());
  cRsp.SetReqPath(pcMsg->GetReqPath());
  cRsp.AddBody(&tState);
  PostTo(&cRsp, MT_SRV_PATH_KEEP);
  MtLogInfo(kTag, "[CMtCall::OnCallLinkStateReq] ..");
  return 1;
}

// ---- Dumps ----------------------------------------------------------------------------------

void CMtCall::ShowCallState() {
  if (m_emCallState == mt::emCallIdle) {
    MtLogInfo(kTag, "call state is idle ");
    return;
  }
  const std::string strProto = mt::EmConfProtocol_IsValid(static_cast<int>(m_emConfProtocol))
                                   ? mt::EmConfProtocol_Name(static_cast<mt::EmConfProtocol>(m_emConfProtocol))
                                   : std::to_string(m_emConfProtocol);
  MtLogInfo(kTag, "call_state=%s, call_protocol=%s, bcaller=%d, bEncry=%d",
            mt::EmMtCallState_Name(static_cast<mt::EmMtCallState>(m_emCallState)).c_str(), strProto.c_str(),
            m_bCaller, m_bEncrypt);
  MtLogInfo(kTag, "call_rate=%d, upbitrate=%d, downbitrate=%d, peerdownbitrate=%d", m_wCallbitrate, m_wUpBitrate,
            m_wDownBitrate, m_wPeerDownBitrate);
  const mt::TMtAsymmetricNetInfo tNet = MtSrvReadKey<mt::TMtAsymmetricNetInfo>("emMt_Cfg_AsymmetricNet");
  const mt::TU32 tRateLv = MtSrvReadKey<mt::TU32>("emMt_Cfg_CallRateLv");
  MtLogInfo(kTag, "bNonNetInfo enable=%d, NonNet up=%d, down=%d,  TL default Rate=%d", tNet.is_enable() ? 1 : 0,
            tNet.up_link_rate(), tNet.down_link_rate(), tRateLv.value());
  const mt::TBOOL32 tBand = MtSrvReadKey<mt::TBOOL32>("emMt_Cfg_BandWidthTest");
  const mt::TMTNetStatus tStatus = MtSrvReadKey<mt::TMTNetStatus>("emMt_Rt_BandWidth");
  MtLogInfo(kTag, "tBandTest enable=%d, up=%d, down=%d", tBand.value() ? 1 : 0,
            tStatus.up_bandwidth_info().band_width(), tStatus.down_bandwidth_info().band_width());
  MtLogInfo(kTag, "peerProductid=%s, peerVerid=%s,peerVendor=%d", m_strPeerProductId.c_str(),
            m_strPeerVersionId.c_str(), m_dwPeerVendor);
  MtLogInfo(kTag, "peer_addr %s, Peer ", MtSrvIpToDotted(m_tPeerAddr.ip()).c_str());
  for (const mt::TMtAlias& t : m_tPeerAlias.alias()) {
    if (t.type() == mt::emE164) MtLogInfo(kTag, "E164 = %s ", t.alias().c_str());
    if (t.type() == mt::emAlias) MtLogInfo(kTag, "Alias = %s", t.alias().c_str());
  }
}

void CMtCall::ShowCallParam(const mt::TMtCallParam& tParam) {
  MtLogInfo(kTag, "[CMtCall::ShowCallParam], call_type=%d,call_protocol=%d,call_rate=%d", tParam.call_type(),
            tParam.conf_protocol(), tParam.call_rate());
  MtLogInfo(kTag, "[CMtCall::ShowCallParam], call_addr_type=%d", tParam.call_addr_type());
  const bool bCaller = m_bCaller != 0;
  MtLogInfo(kTag, bCaller ? "called_addr %s, Peer" : "calling_addr %s, Peer ",
            MtSrvIpToDotted(bCaller ? m_tPeerAddr.ip() : tParam.calling_addr().ip()).c_str());
  for (const mt::TMtAlias& t : (bCaller ? tParam.called_alias() : tParam.calling_alias()).alias()) {
    if (t.type() == mt::emE164) MtLogInfo(kTag, "E164 = %s ", t.alias().c_str());
    if (t.type() == mt::emAlias) MtLogInfo(kTag, "Alias = %s", t.alias().c_str());
  }
}

void CMtCall::ShowChanMgr() {
  if (m_pcChanMgr != nullptr) m_pcChanMgr->Dump();
}

void CMtCall::ShowConfCtrl() {
  if (m_pcConfCtrl != nullptr) MtLogInfo(kTag, "%s", m_pcConfCtrl->Show().c_str());
}

void CMtCall::RefuseMakeCall(u32 dwReason) {
  if (m_emCallState != mt::emCallIdle) return;
  ReleaseWhenMakeCall(dwReason);
}

// ---- Console requests, on the service task ----------------------------------------------------

u32 CMtCall::OnDebugEvent(CMessage* pcMsg) {
  u32 dwParam = 0xFFFFFFFFu;
  if (pcMsg->content != nullptr && pcMsg->length == sizeof dwParam) memcpy(&dwParam, pcMsg->content, sizeof dwParam);
  switch (dwParam) {
    case MT_CONF_DEBUG_CALL:
      ShowCallState();
      ShowChanMgr();
      NexPrintf(1, 0, "call state=%s\n",
                mt::EmMtCallState_Name(static_cast<mt::EmMtCallState>(m_emCallState)).c_str());
      break;
    case MT_CONF_DEBUG_REG: {
      CMtReg* pcReg = CMtReg::Instance();
      if (pcReg != nullptr) NexPrintf(1, 0, "%s", pcReg->ShowRegInfo().c_str());
      break;
    }
    case MT_CONF_DEBUG_CAP: {
      mt::TMTCallerProtocol tPro = MtSrvReadKey<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol");
      ShowCap(tPro.protocol());
      break;
    }
    case MT_CONF_DEBUG_CTRL:
      ShowConfCtrl();
      break;
    case MT_CONF_DEBUG_RELEASE:
      ResetCall();
      NexPrintf(1, 0, "call released\n");
      break;
    default:
      MtLogWarn(kTag, "[CMtCall::OnDebugEvent] unknown request %u", dwParam);
      break;
  }
  return 1;
}
