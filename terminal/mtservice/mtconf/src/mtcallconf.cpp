// CMtCall: conferences through the gatekeeper (join, create, lists, details,
// rooms, the multipoint start) and the cloud join with its invitations.
#include <algorithm>

#include "mtcall.h"
#include "mtchanmgr.h"
#include "mtconfctrl.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"

namespace {

const char* const kTag = MT_SRV_CONF_LOG_TAG;

// Gives the name of a state for the log, or its decimal number when the enum does not know the
// value. The two helpers below do the same for resolutions and for join or create results.
std::string StateName(u32 dwState) {
  return mt::EmMtCallState_IsValid(static_cast<int>(dwState))
             ? mt::EmMtCallState_Name(static_cast<mt::EmMtCallState>(dwState))
             : std::to_string(dwState);
}

std::string ResName(u32 dwRes) {
  return mt::EmMtResolution_IsValid(static_cast<int>(dwRes))
             ? mt::EmMtResolution_Name(static_cast<mt::EmMtResolution>(dwRes))
             : std::to_string(dwRes);
}

std::string RspName(u32 dwCode) {
  return mt::EmMtJoinCreateConfRsp_IsValid(static_cast<int>(dwCode))
             ? mt::EmMtJoinCreateConfRsp_Name(static_cast<mt::EmMtJoinCreateConfRsp>(dwCode))
             : std::to_string(dwCode);
}

// Posts a message with a single body. The body is taken by non-const pointer, so handlers pass a
// copy of what they received and not the const body of the incoming message.
void PostOne(const char* pchName, google::protobuf::Message* pcBody) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.AddBody(pcBody);
  CMtServiceAbstractHandler::PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

}  // namespace

// ---- Join and create ------------------------------------------------------------------------

u32 CMtCall::OnJoinConf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtCall::OnJoinConf] ...");
  // Tested before anything is written, so a join refused during a call leaves the number, rates
  // and state of that call alone.
  if (m_emCallState != mt::emCallIdle) {
    MtLogError(kTag, "[CMtCall::OnJoinConfReq] wrong, state is not idle ");
    return 1;
  }
  const mt::TMtJoinConfParam* ptIn = MtSrvBodyAs<mt::TMtJoinConfParam>(pcMsg, 0);
  if (ptIn == nullptr) return 1;
  // A copy, because the rate is rewritten below and the received body is const.
  mt::TMtJoinConfParam tParam(*ptIn);
  if (tParam.conf_e164().empty()) {
    MtLogError(kTag, "[CMtCall::OnJoinConfReq] join conf, conf e164 is null, return");
    return 1;
  }
  m_tConfE164.set_value(tParam.conf_e164());
  // Clamped before the cast: 70000 becomes 65535, while a bare cast to 16 bits would wrap it to
  // 4464.
  m_wCallbitrate = static_cast<u16>(std::min<u32>(tParam.call_rate(), 0xFFFFu));
  m_wDownBitrate = m_wCallbitrate;
  AdjustCallBitrate();
  // AdjustCallBitrate works on the members, so its result is written back here. The adapter and
  // the history record then both carry the adjusted rate instead of the requested one.
  tParam.set_call_rate(m_wDownBitrate);
  m_emPeerEndpointType = mt::emEndpointTypeMCU;
  // Read in OnJoinConfRsp, where a join by dial goes back to idle even when the result is 0.
  if (tParam.is_dial()) m_bDialJoin = 1;
  CMtMsg cReq;
  cReq.SetMsgId("Ev_Mtpa_RasJoinConf_Req");
  cReq.AddBody(&tParam);
  GetMcOrPaDst(&cReq);
  // OnJoinConfRsp drops an answer in any other state, so this has to be set before the handler
  // returns to the message loop.
  SetState(mt::emCallRasConfJoining);
  CallLinkStateNotify();
  // Bounds the wait at 20 seconds; after that OnJoinConfTimeout releases the call and tells the
  // adapter to clear the join.
  m_cJoinTimer.Arm(this, MT_CALL_RAS_TIMEOUT_MS);
  PostRecord(RecordJoinConf(tParam));
  return 1;
}

u32 CMtCall::OnJoinConfRsp(CMtMsg* pcMsg, u32, u32) {
  // An answer that arrives after the state has moved on is dropped here, before it can overwrite
  // m_tConfE164.
  if (m_emCallState != mt::emCallRasConfJoining) {
    MtLogError(kTag, "[CMtCall::OnJoinConfRsp] call_state is not emCallRasConfJoining, call_state=%s",
               StateName(m_emCallState).c_str());
    return 1;
  }
  const mt::TU32* ptErr = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TString* ptE164 = MtSrvBodyAs<mt::TString>(pcMsg, 1);
  if (ptErr == nullptr || ptE164 == nullptr) return 1;
  MtLogInfo(kTag, "[CMtCall::OnJoinConfRsp] errcode=%s, m_tConfE164=%s", RspName(ptErr->value()).c_str(),
            ptE164->value().c_str());
  m_tConfE164 = *ptE164;
  mt::TU32 tErr(*ptErr);
  // The API gets the result before the reset below, for success and failure alike.
  PostOne("Ev_MT_BLL_Conf_PreJoinConfResult_Ntf", &tErr);
  // A failure ends the attempt, and so does any result of a join by dial. After a successful join
  // without dial, this handler leaves the joining state and its timer as they are.
  if (tErr.value() != 0 || m_bDialJoin) {
    SetState(mt::emCallIdle);
    ResetCall();
  }
  return 1;
}

// Fills in what the request left open. A bitrate of 0 becomes 8192, even if a resolution was
// chosen; a chosen resolution is kept. With automatic resolution, 512 gives 720p, 768 or more
// gives 1080p, and 64 or less stays automatic. A request with 0 and automatic therefore ends as
// 8192 with 1080p.
void CMtCall::AdjustCreateConfParam(mt::TMtCreateConfParam* ptParam) {
  if (ptParam->conf_bitrate() == 0) ptParam->set_conf_bitrate(MT_CALL_MAX_RATE);
  const u32 b = ptParam->conf_bitrate();
  if (ptParam->vid_res() != mt::emMtResAuto || b <= 64) return;
  if (b <= 192)
    ptParam->set_vid_res(mt::emMtVWCIF);
  else if (b <= 383)
    ptParam->set_vid_res(mt::emMtVW4CIF);
  else if (b <= 767)
    ptParam->set_vid_res(mt::emMtHD720p1280x720);
  else
    ptParam->set_vid_res(mt::emMtHD1080p1920x1080);
}

u32 CMtCall::OnCreateConfReq(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtCall::OnCreateConfReq] ...");
  // As with a join, only an idle terminal may start a create; the test comes before the first
  // member is written.
  if (m_emCallState != mt::emCallIdle) {
    MtLogError(kTag, "[[CMtCall::OnCreateConfReq]] wrong, state is not idle");
    return 1;
  }
  const mt::TMtCreateConfParam* ptIn = MtSrvBodyAs<mt::TMtCreateConfParam>(pcMsg, 0);
  if (ptIn == nullptr) return 1;
  mt::TMtCreateConfParam tParam(*ptIn);
  m_emPeerEndpointType = mt::emEndpointTypeMCU;
  MtLogInfo(kTag, "[CMtCall::OnCreateConfReq] UI: bitrate=%d, vid_res=%s", tParam.conf_bitrate(),
            ResName(tParam.vid_res()).c_str());
  // Has to run before the request is built and the record is made, since both take the bitrate and
  // resolution from tParam.
  AdjustCreateConfParam(&tParam);
  SetState(mt::emCallRasConfCreating);
  CallLinkStateNotify();
  m_cCreateTimer.Arm(this, MT_CALL_RAS_TIMEOUT_MS);
  CMtMsg cReq;
  cReq.SetMsgId("Ev_Mtpa_RasCreateConf_Req");
  cReq.AddBody(&tParam);
  GetMcOrPaDst(&cReq);
  MtLogInfo(kTag, "[CMtCall::OnCreateConfReq] bitrate=%d, vid_res=%s", tParam.conf_bitrate(),
            ResName(tParam.vid_res()).c_str());
  PostRecord(RecordCreateConf(tParam));
  return 1;
}

u32 CMtCall::OnCreateConfRsp(CMtMsg* pcMsg, u32, u32) {
  if (m_emCallState != mt::emCallRasConfCreating) {
    MtLogError(kTag, "[CMtCall::OnCreateConfRsp] call_state is not emCallRasConfCreating, state=%d", m_emCallState);
    return 1;
  }
  const mt::TU32* ptErr = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TString* ptE164 = MtSrvBodyAs<mt::TString>(pcMsg, 1);
  if (ptErr == nullptr || ptE164 == nullptr) return 1;
  MtLogInfo(kTag, "[CMtCall::OnCreateConfRsp] errcode=%s, m_tConfE164=%s", RspName(ptErr->value()).c_str(),
            ptE164->value().c_str());
  m_tConfE164 = *ptE164;
  mt::TU32 tErr(*ptErr);
  PostOne("Ev_MT_BLL_Conf_PreCreateConfResult_Ntf", &tErr);
  // Only a failure resets the call. After a success the creating state and its timer stay as they
  // are in this handler.
  if (tErr.value() != 0) {
    SetState(mt::emCallIdle);
    ResetCall();
  }
  return 1;
}

// Puts the call into the creating state for a create that another module started: no request goes
// out and no link state is reported. The usual create timer is armed, so a create that never
// completes ends in OnCreateConfTimeout. While this state lasts, OnJoinQenConfCmd writes no join
// record.
u32 CMtCall::SetCreateJoinParam(const mt::TString& tConfId) {
  MtLogInfo(kTag, "[CMtCall::SetCreateJoinParam] tMtConfId:%s", tConfId.value().c_str());
  m_tConfE164 = tConfId;
  SetState(mt::emCallRasConfCreating);
  m_cCreateTimer.Arm(this, MT_CALL_RAS_TIMEOUT_MS);
  return 1;
}

u32 CMtCall::OnCreateConfTimeout(CMessage*) {
  // Stored before the release, so that the reason is in place when the release runs.
  m_emDisReason = mt::emDisconnect_Createconftimeout;
  ReleaseCallProcess();
  // The command has no body; it tells the adapter to clear the create that was given up.
  CMtMsg cClear;
  cClear.SetMsgId("Ev_Mtpa_RasClearCreateConf_Cmd");
  GetMcOrPaDst(&cClear);
  MtLogInfo(kTag, "[CMtCall::OnCreateConfTimeout]...");
  return 1;
}

u32 CMtCall::OnJoinConfTimeout(CMessage*) {
  m_emDisReason = mt::emDisconnect_Joinconftimeout;
  ReleaseCallProcess();
  // The adapter forgets the join it was asked for, not a create.
  CMtMsg cClear;
  cClear.SetMsgId("Ev_Mtpa_RasClearJoinConf_Cmd");
  GetMcOrPaDst(&cClear);
  MtLogInfo(kTag, "[CMtCall::OnJoinConfTimeout]...");
  return 1;
}

// ---- Lists, details, rooms ------------------------------------------------------------------

u32 CMtCall::OnConfListReq(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptType = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  if (ptType == nullptr) return 1;
  mt::TU32 tType(*ptType);
  CMtMsg cReq;
  cReq.SetMsgId("Ev_Mtpa_GetConfList_Req");
  // Takes over the asker's path and pushes its session id on top. OnConfListRsp posts with
  // MT_SRV_PATH_POP as the counterpart, so both ends have to change together.
  cReq.SetReqPath(pcMsg->GetReqPath());
  cReq.PushReqPath(pcMsg->GetSessionId());
  cReq.AddBody(&tType);
  GetMcOrPaDst(&cReq);
  MtLogInfo(kTag, "[CMtCall::OnConfListReq] type=%d", tType.value());
  return 1;
}

u32 CMtCall::OnConfListRsp(CMtMsg* pcMsg, u32, u32) {
  // The adapter's message itself is renamed and passed on, so its bodies reach the API without
  // being read or checked here.
  pcMsg->SetMsgId("Ev_MT_BLL_Conf_ConfList_Rsp");
  pcMsg->SetUserData("");
  PostTo(pcMsg, MT_SRV_PATH_POP);
  MtLogInfo(kTag, "[CMtCall::OnConfListRsp] ..");
  return 1;
}

u32 CMtCall::OnDetailConfReq(CMtMsg* pcMsg, u32, u32) {
  // Forwards the received message under the adapter's name for it, bodies untouched. No session is
  // pushed on the path, unlike in OnConfListReq, and the answer goes out as a notification.
  pcMsg->SetMsgId("Ev_Mtpa_GetConfDetailInfo_Req");
  pcMsg->SetSessionId("");
  GetMcOrPaDst(pcMsg);
  MtLogInfo(kTag, "[CMtCall::OnDetailConfReq] ..");
  return 1;
}

u32 CMtCall::OnDetailConfRsp(CMtMsg* pcMsg, u32, u32) {
  pcMsg->SetMsgId("Ev_MT_BLL_Conf_GetConfDetailInfo_Ntf");
  pcMsg->SetSessionId("");
  pcMsg->SetUserData("");
  // Keeps the path instead of popping it, because OnDetailConfReq pushed nothing.
  PostTo(pcMsg, MT_SRV_PATH_KEEP);
  MtLogInfo(kTag, "[CMtCall::OnDetailConfRsp] ..");
  return 1;
}

u32 CMtCall::OnRoomPoolReq(CMtMsg* pcMsg, u32, u32) {
  // Same scheme as the detail request: rename, forward, and let OnRoomPoolRsp pass the answer on
  // as a notification.
  pcMsg->SetMsgId("Ev_Mtpa_GetRoomNum_Req");
  pcMsg->SetSessionId("");
  GetMcOrPaDst(pcMsg);
  MtLogInfo(kTag, "[CMtCall::OnRoomPoolReq] ..");
  return 1;
}

u32 CMtCall::OnRoomPoolRsp(CMtMsg* pcMsg, u32, u32) {
  pcMsg->SetMsgId("Ev_MT_BLL_Conf_RoomNum_Ntf");
  pcMsg->SetSessionId("");
  pcMsg->SetUserData("");
  PostTo(pcMsg, MT_SRV_PATH_KEEP);
  MtLogInfo(kTag, "[CMtCall::OnRoomPoolRsp] ..");
  return 1;
}

// ---- Multipoint ------------------------------------------------------------------------------

u32 CMtCall::OnMccStart(CMtMsg*, u32, u32) {
  // A repeated start changes nothing, so the API gets no second link state and the adapter no
  // second chair request.
  if (m_emCallState == mt::emCallMCC) {
    MtLogInfo(kTag, "[ CMtCall::OnMccStart ] 2 ...");
    return 1;
  }
  MtLogInfo(kTag, "[ CMtCall::OnMccStart ] ...");
  // Only a connected call turns multipoint; a start in another state would
  // claim a conference the terminal is not in.
  if (m_emCallState != mt::emCallConnected && m_emCallState != mt::emCallP2P) {
    MtLogError(kTag, "[ CMtCall::OnMccStart ] state is wrong, state=%s", StateName(m_emCallState).c_str());
    return 1;
  }
  SetState(mt::emCallMCC);
  CallLinkStateNotify();
  // The conference has begun, so the wait that would fall back to point-to-point is over. Should
  // its event still arrive, OnWaitForMccStartTimeout sees the multipoint state and returns.
  m_cWaitMccTimer.Cancel(this);
  // Only a terminal whose call is marked as creating the conference asks to be its chair.
  if (m_bCreateConf) {
    CMtMsg cChair;
    cChair.SetMsgId("Ev_Mtpa_MakeMeChair_Req");
    GetMcOrPaDst(&cChair);
  }
  // For a peer whose vendor number is not 2, the conference information is put together here from
  // the peer's aliases. If an alias type occurs more than once the last one wins, and if it is
  // missing the field stays unset.
  if (m_dwPeerVendor != 2) {
    mt::TMtConfInfo tInfo;
    for (const mt::TMtAlias& t : m_tPeerAlias.alias()) {
      if (t.type() == mt::emAlias) tInfo.set_conf_name(t.alias());
      if (t.type() == mt::emE164) tInfo.set_conf_e164(t.alias());
    }
    tInfo.set_dual_mode(mt::MT_DUAL_MODE_EVERYONE);
    tInfo.set_bitrate(m_wCallbitrate);
    if (m_pcConfCtrl != nullptr) m_pcConfCtrl->SetConfInfo(tInfo);
    MtLogInfo(kTag, "[CMtCall::OnMccStart] send confinfo to UI ...");
  }
  return 1;
}

u32 CMtCall::OnWaitForMccStartTimeout(CMessage*) {
  if (m_emCallState == mt::emCallMCC) {
    MtLogInfo(kTag, "[CMtCall::OnWaitForMccStartTimeout] state is mcc, return !");
    return 1;
  }
  // No multipoint start came in time, so the call counts as point-to-point. This is not final:
  // OnMccStart also accepts a start in this state and still turns the call into a conference.
  SetState(mt::emCallP2P);
  CallLinkStateNotify();
  MtLogInfo(kTag, "[CMtCall::OnWaitForMccStartTimeout]...");
  return 1;
}

u32 CMtCall::OnP2pToMultiCall_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtCallParam* ptIn = MtSrvBodyAs<mt::TMtCallParam>(pcMsg, 0);
  if (ptIn == nullptr) return 1;
  mt::TMtCallParam tParam(*ptIn);
  AdjustCallParam(&tParam, TRUE);
  // The parameters are kept in either case. When idle there is no call to end and the handler
  // stops after storing them; otherwise the running call is hung up with a local reason.
  m_tCallParam = tParam;
  if (m_emCallState == mt::emCallIdle) return 1;
  HangupToMtpa(mt::emDisconnect_Local);
  MtLogInfo(kTag, "[CMtCall::OnP2pToMultiCall_Cmd] ...");
  return 1;
}

u32 CMtCall::OnNotifyConfType_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptType = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TU16* ptRate = MtSrvBodyAs<mt::TU16>(pcMsg, 1);
  if (ptType == nullptr || ptRate == nullptr) return 1;
  mt::TU32 tType(*ptType);
  mt::TU16 tRate(*ptRate);
  const u16 wRate = static_cast<u16>(std::min<u32>(tRate.value(), 0xFFFFu));
  // A rate of 0 carries no limit: the stored rates stay and no link state is reported.
  if (wRate != 0) {
    m_wPeerDownBitrate = wRate;
    // The up bitrate can only fall here. From 4096, a peer rate of 2048 lowers it to 2048, and a
    // later 3000 leaves it there. It must be updated before the link state and the channel
    // manager's send limit below.
    m_wUpBitrate = std::min(wRate, m_wUpBitrate);
    CallLinkStateNotify();
    if (m_pcChanMgr != nullptr) m_pcChanMgr->SetSndTotalMaxBitrate();
  }
  // When both directions have 64 or less, the API is told type 1, logged as audio, with rate 64,
  // whatever the adapter sent. Both have to be that low: 64 up with 2048 down keeps the received
  // type.
  if (m_wUpBitrate <= 64 && m_wDownBitrate <= 64) {
    tType.set_value(1);
    tRate.set_value(64);
  }
  CMtMsg cNtf;
  cNtf.SetMsgId("Ev_MT_BLL_Conf_NotifyConfType_Ntf");
  cNtf.AddBody(&tType);
  cNtf.AddBody(&tRate);
  PostTo(&cNtf, MT_SRV_PATH_KEEP);
  MtLogInfo(kTag, "[CMtCall::OnNotifyConfType_Ntf] emConferenceType:%s, wPeerVideoBitrate:%d",
            tType.value() == 1 ? "emConfType_Audio" : "emConfType_Video", tRate.value());
  return 1;
}

// ---- Cloud join ------------------------------------------------------------------------------

u32 CMtCall::OnJoinQenConfCmd(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtCall::OnJoinQenConfCmd] ...");
  const mt::TQenJoinConf* ptJoin = MtSrvBodyAs<mt::TQenJoinConf>(pcMsg, 0);
  if (ptJoin == nullptr) return 1;
  if (ptJoin->conf_e164().empty()) {
    MtLogError(kTag, "[CMtCall::OnJoinQenConfCmd] join conf, conf e164 is null, return");
    return 1;
  }
  // Kept in its own member so that a call in progress does not lose m_tConfE164.
  // OnInvitedFromCsvNtf compares invitations with it.
  m_tQenConfE164.set_value(ptJoin->conf_e164());
  MtLogInfo(kTag, "[CMtCall::OnJoinQenConfCmd] m_tConfE164 = %s", m_tQenConfE164.value().c_str());
  mt::TQenJoinConf tJoin(*ptJoin);
  CMtMsg cCmd;
  cCmd.SetMsgId("Ev_MtIsv_JoinConf_Cmd");
  cCmd.AddBody(&tJoin);
  PostTo(&cCmd, MT_SRV_PATH_KEEP);
  // A timer of its own, so a join or create of the call can be waiting at the same time.
  // OnJoinQenConfParamNtf cancels it.
  m_cQenJoinTimer.Arm(this, MT_CALL_RAS_TIMEOUT_MS);
  // No join record while a conference is being created, the state that SetCreateJoinParam also
  // sets. Otherwise one conference could appear in the history both as created and as joined.
  if (m_emCallState != mt::emCallRasConfCreating) {
    mt::TMtJoinConfParam tRecord;
    tRecord.set_conf_e164(ptJoin->conf_e164());
    tRecord.set_is_dial(false);
    PostRecord(RecordJoinConf(tRecord));
  }
  return 1;
}

u32 CMtCall::OnQenJoinTimeout(CMessage*) {
  // With a call up, a link state carrying a disconnect reason would read as the end of that call,
  // so then the time-out is only logged.
  if (m_emCallState == mt::emCallIdle) {
    // Nothing of the call is up: the API hears that the join ended.
    mt::TMtCallLinkSate tState = GetCallLinkState();
    // The reason goes into the local copy and not into m_emDisReason, which belongs to the call.
    tState.set_call_dis_reason(mt::emDisconnect_Joinconftimeout);
    CMtMsg cMsg;
    cMsg.SetMsgId("Ev_MT_BLL_Conf_CallLinkState_Ntf");
    cMsg.AddBody(&tState);
    PostTo(&cMsg, MT_SRV_PATH_KEEP);
  }
  MtLogInfo(kTag, "[CMtCall::OnJoinConfTimeout] cloud join, no parameters in time, state=%s",
            StateName(m_emCallState).c_str());
  return 1;
}

u32 CMtCall::OnJoinQenConfParamNtf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtCall::OnJoinQenConfParamNtf]...");
  const mt::TBOOL32* ptSuc = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  const mt::TU32* ptErr = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  const mt::TString* ptSeq = MtSrvBodyAs<mt::TString>(pcMsg, 2);
  const mt::TJoinQenConfParam* ptParam = MtSrvBodyAs<mt::TJoinQenConfParam>(pcMsg, 3);
  // All four bodies are required. If one is missing the handler returns 0 instead of 1 and the
  // join timer keeps running, since it is cancelled only below.
  if (ptSuc == nullptr || ptErr == nullptr || ptSeq == nullptr || ptParam == nullptr) return 0;
  m_cQenJoinTimer.Cancel(this);
  mt::TBOOL32 tSuc(*ptSuc);
  mt::TU32 tErr(*ptErr);
  mt::TJoinQenConfParam tParam(*ptParam);
  // The log gets a copy without the conference token; the API receives tParam, which still holds
  // it.
  mt::TJoinQenConfParam tShown(tParam);
  tShown.clear_conf_token();
  MtLogInfo(kTag, "[CMtCall::OnJoinQenConfParamNtf]ptSuc= %d, ptErr = %d, ptParam = %s", tSuc.value() ? 1 : 0,
            tErr.value(), MtRedactedShortDebugString(tShown).c_str());
  CMtMsg cNtf;
  cNtf.SetMsgId("Ev_MT_BLL_Conf_JoinQenConfParam_Ntf");
  cNtf.AddBody(&tSuc);
  cNtf.AddBody(&tErr);
  cNtf.AddBody(&tParam);
  PostTo(&cNtf, MT_SRV_PATH_KEEP);
  return 1;
}

u32 CMtCall::OnQenConfOutNtf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtCall::OnQenConfOutNtf]...");
  const mt::TU32* ptErr = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  const mt::TString* ptE164 = MtSrvBodyAs<mt::TString>(pcMsg, 3);
  // The first and third bodies must be present and of the right type, though their values are not
  // used. The API gets just the error and the meeting number.
  if (MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0) == nullptr || ptErr == nullptr ||
      MtSrvBodyAs<mt::TString>(pcMsg, 2) == nullptr || ptE164 == nullptr)
    return 0;
  MtLogInfo(kTag, "[CMtCall::OnQenConfOutNtf]ptConfE164 = %s", ptE164->value().c_str());
  mt::TU32 tErr(*ptErr);
  mt::TString tE164(*ptE164);
  CMtMsg cNtf;
  cNtf.SetMsgId("Ev_MT_BLL_Conf_QenConfOut_Ntf");
  cNtf.AddBody(&tErr);
  cNtf.AddBody(&tE164);
  PostTo(&cNtf, MT_SRV_PATH_KEEP);
  return 1;
}

u32 CMtCall::OnInvitedFromCsvNtf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtCall::OnInvitedFromCsvNtf] ...");
  const mt::TString* ptE164 = MtSrvBodyAs<mt::TString>(pcMsg, 3);
  const mt::TString* ptName = MtSrvBodyAs<mt::TString>(pcMsg, 4);
  if (MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0) == nullptr || MtSrvBodyAs<mt::TU32>(pcMsg, 1) == nullptr ||
      MtSrvBodyAs<mt::TString>(pcMsg, 2) == nullptr || ptE164 == nullptr || ptName == nullptr)
    return 0;
  MtLogInfo(kTag, "[CMtCall::OnInvitedFromCsvNtf] ptConfName = %s, ptConfE164 = %s", ptName->value().c_str(),
            ptE164->value().c_str());
  const mt::TMTUserInfoFromAps tUser = MtSrvReadKey<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
  // Both comparisons must hold: the invitation names the user's own virtual room, and the last
  // cloud join was for that same number. An invitation that meets only one of them is passed on.
  if (tUser.virtual_roomid() == ptE164->value() && m_tQenConfE164.value() == ptE164->value()) {
    MtLogInfo(kTag, "[CMtCall::OnInvitedFromCsvNtf]Conf164 same of self,so return ");
    return 1;
  }
  mt::TS32 tE164Len;
  // The length is in bytes, not characters: a name of three characters with three UTF-8 bytes each
  // gives 9. The clamp keeps a huge size from turning negative in the signed field.
  tE164Len.set_value(static_cast<s32>(std::min<size_t>(ptE164->value().size(), 0x7FFFFFFF)));
  mt::TString tE164(*ptE164);
  mt::TS32 tNameLen;
  tNameLen.set_value(static_cast<s32>(std::min<size_t>(ptName->value().size(), 0x7FFFFFFF)));
  mt::TString tName(*ptName);
  CMtMsg cNtf;
  cNtf.SetMsgId("Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf");
  // Each length goes directly before its text, number first and name second. The receiver finds
  // bodies by position, so this order is part of the message.
  cNtf.AddBody(&tE164Len);
  cNtf.AddBody(&tE164);
  cNtf.AddBody(&tNameLen);
  cNtf.AddBody(&tName);
  PostTo(&cNtf, MT_SRV_PATH_KEEP);
  return 1;
}
