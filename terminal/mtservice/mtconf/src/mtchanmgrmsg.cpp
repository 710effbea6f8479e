// CMtChanMgr: the handlers of the messages that concern a kind of channel
// as a whole.
#include <cstdio>

#include "mtcall.h"
#include "mtchan.h"
#include "mtchanmgr.h"
#include "mtconfctrl.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtlog/mtlog.h"
#include "mtsrvhandlerutil.h"
#include "mtmsg/mtroutestr.h"

namespace {

const char* const kTag = MT_SRV_CONF_LOG_TAG;

// The encoder the multipoint control's orders name: 1 main, 3 dual stream.
bool OrderEncoder(u32 dwType, s32* pnComp) {
  // *pnComp is written only when the result is true. Both callers stop on false before they build
  // a command, so an order of type 2, for instance, reaches no encoder.
  if (dwType == 1) *pnComp = mt::emVidMainEncoder;
  else if (dwType == 3) *pnComp = mt::emVidAssEncoder;
  else return false;
  return true;
}

// Reuses the received message: its bodies stay as they came, while its name and session are
// overwritten. A caller that still needs the asker's session must read it before this call.
void PostRenamed(CMtMsg* pcMsg, const char* pchName) {
  pcMsg->SetMsgId(pchName);
  pcMsg->SetSessionId("");
  CMtServiceAbstractHandler::PostTo(pcMsg, MT_SRV_PATH_KEEP);
}

}  // namespace

// GetChan does the bounds check, so any type and index may be passed in. A 1 can therefore mean
// that no channel took the message as well as being the channel's own result.
u32 CMtChanMgr::Forward(u32 emType, u32 dwIndex, CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  CMtChan* pc = GetChan(emType, dwIndex);
  return pc != nullptr ? pc->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) : 1;
}

// Sends the whole stored list of one side, so the caller has to update that list before calling;
// the other order would announce the previous state.
void CMtChanMgr::NotifyAssStreamStatus(BOOL32 bSend) {
  CMtMsg cMsg;
  if (bSend) {
    cMsg.SetMsgId("Ev_MT_BLL_Conf_AssSndSream_Status_Ntf");
    cMsg.AddBody(&m_tAssSndVidStatus);
  } else {
    cMsg.SetMsgId("Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf");
    cMsg.AddBody(&m_tAssRcvVidStatus);
  }
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

// Answered from the id that OnDualStreamSender_Ntf stored last; no channel or peer is asked.
u32 CMtChanMgr::OnGetDualStreamSender_Req(CMtMsg* pcMsg, u32, u32) {
  PostAnswer(*pcMsg, "Ev_MT_BLL_Conf_GetDualStreamSender_Rsp", &m_tDualStreamSender);
  return 1;
}

// The list is the one written by SetAssStatus or OnSendAssState_Ntf, whichever ran last, so the
// answer matches the last notice for the send side.
u32 CMtChanMgr::OnAssSndStreamStatus_Req(CMtMsg* pcMsg, u32, u32) {
  PostAnswer(*pcMsg, "Ev_MT_BLL_Conf_AssSndSream_Status_Rsp", &m_tAssSndVidStatus);
  return 1;
}

u32 CMtChanMgr::OnAssRcvStreamStatus_Req(CMtMsg* pcMsg, u32, u32) {
  PostAnswer(*pcMsg, "Ev_MT_BLL_Conf_AssRcvSream_Status_Rsp", &m_tAssRcvVidStatus);
  return 1;
}

u32 CMtChanMgr::OnRemoteLoop_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  const mt::TBOOL32* ptOn = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptOn == nullptr) return 1;
  // A repeat of the current state ends here, and no channel sees it. The stored flag is a BOOL32
  // that SetRemoteLoop may fill with any non-zero number, hence the comparison with 0 before it is
  // matched against a bool.
  if (ptOn->value() == (m_bRemoteLoop != 0)) return 1;
  // Stored before a channel is asked, so IsRemoteLoop already gives the new state while the
  // channel handles the message. The flag also changes when neither channel is connected.
  m_bRemoteLoop = ptOn->value() ? 1 : 0;
  CMtChan* pcVid = GetChan(mt::emChanSendVideo, 0);
  // One channel at most gets the command: send video 0 if it is connected, otherwise send audio 0.
  // With the video connected the audio channel is not told.
  if (pcVid != nullptr && pcVid->IsConnected()) return pcVid->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  MtLogError(kTag, "[CMtChanMgr::OnRemoteLoop_Cmd] sendvideo chan is not connected");
  CMtChan* pcAud = GetChan(mt::emChanSendAudio, 0);
  if (pcAud != nullptr && pcAud->IsConnected()) return pcAud->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  MtLogError(kTag, "[CMtChanMgr::OnRemoteLoop_Cmd] sendaudio chan is not connected");
  return 1;
}

u32 CMtChanMgr::OnDualStreamSender_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  // Without the id the stored sender stays as it was and nothing is passed on. The result is 0
  // here, while the other handlers below give 1 for a missing body.
  if (ptId == nullptr) return 0;
  // Kept as a copy because later requests are answered from it, long after this message is gone.
  m_tDualStreamSender = *ptId;
  MtLogInfo(kTag, "[CMtChanMgr::OnDualStreamSender_Ntf] mcu_id=%d, ter_id=%d", ptId->mcu_id(), ptId->ter_id());
  PostRenamed(pcMsg, "Ev_MT_BLL_Conf_DualStreamSender_Ntf");
  return 1;
}

u32 CMtChanMgr::OnMcuAdjustRes_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptType = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TU32* ptWidth = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  const mt::TU32* ptHeight = MtSrvBodyAs<mt::TU32>(pcMsg, 2);
  // All three bodies are needed; an incomplete order changes nothing at the encoder.
  if (ptType == nullptr || ptWidth == nullptr || ptHeight == nullptr) return 1;
  MtLogInfo(kTag, "[CMtChanMgr::OnMcuAdjustRes_Ntf] type=%d, width=%d, height=%d", ptType->value(), ptWidth->value(),
            ptHeight->value());
  s32 nComp = 0;
  if (!OrderEncoder(ptType->value(), &nComp)) return 1;
  mt::TS32 tComp;
  tComp.set_value(nComp);
  mt::TS32 tIdx;
  // The order names a kind of encoder but no index, so it is applied to encoder 0 of that kind.
  tIdx.set_value(0);
  mt::TU16 tWidth;
  // The order carries 32-bit numbers and the codec command 16-bit ones, so the low 16 bits are
  // kept: 1280 stays 1280, and 66816 (65536 + 1280) also becomes 1280.
  tWidth.set_value(ptWidth->value() & 0xFFFF);
  mt::TU16 tHeight;
  tHeight.set_value(ptHeight->value() & 0xFFFF);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_CodecSetEncRes_Cmd");
  cMsg.AddBody(&tComp);
  cMsg.AddBody(&tIdx);
  cMsg.AddBody(&tWidth);
  cMsg.AddBody(&tHeight);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  return 1;
}

u32 CMtChanMgr::OnMcuAdjustFps_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptType = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TU32* ptFps = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptType == nullptr || ptFps == nullptr) return 1;
  MtLogInfo(kTag, "[CMtChanMgr::OnMcuAdjustFps_Ntf] fps=%d", ptFps->value());
  s32 nComp = 0;
  if (!OrderEncoder(ptType->value(), &nComp)) return 1;
  mt::TS32 tComp;
  tComp.set_value(nComp);
  mt::TS32 tIdx;
  tIdx.set_value(0);
  mt::TU8 tFps;
  // The frame rate travels in 8 bits: 30 stays 30, and 286 (256 + 30) becomes 30 as well.
  tFps.set_value(ptFps->value() & 0xFF);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_CodecSetEncFps_Cmd");
  cMsg.AddBody(&tComp);
  cMsg.AddBody(&tIdx);
  cMsg.AddBody(&tFps);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  return 1;
}

u32 CMtChanMgr::OnMcReqTerSendAss_Cmd(CMtMsg*, u32, u32) { return 1; }

u32 CMtChanMgr::ConfSetChanAddr_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  const mt::TS32* ptType = MtSrvBodyAs<mt::TS32>(pcMsg, 0);
  const mt::TS32* ptIdx = MtSrvBodyAs<mt::TS32>(pcMsg, 1);
  if (ptType == nullptr || ptIdx == nullptr) return 1;
  const u32 dwType = static_cast<u32>(ptType->value());
  // The lookup serves the log line alone. It gives null for a number outside the enumeration, and
  // such a type still goes on to Forward, which finds no channel for it.
  const auto* pcName = mt::EmMtChanType_descriptor()->FindValueByNumber(ptType->value());
  MtLogInfo(kTag, "[CMtChanMgr::ConfSetChanAddr_Cmd] chanType=%s, chanidx=%d",
            pcName != nullptr ? pcName->name().c_str() : "unknown", ptIdx->value());
  // A negative type or index turns into a very large unsigned number, -1 into 4294967295, and so
  // falls outside the channel table.
  return Forward(dwType, static_cast<u32>(ptIdx->value()), pcMsg, dwSrcIID, dwSrcNode);
}

u32 CMtChanMgr::OnMainVideoOff_Cmd(CMtMsg* pcMsg, u32, u32) {
  // Set whether or not the RTC side is registered. From here on NotifyUIPrimVidChanOff starts no
  // timer and OnPrimoVideoOffInd sends no notice, since the user asked for the video to go off.
  m_bUIVidOffCmd = 1;
  if (MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsRtcRigisted").value()) {
    // For the RTC side only: the asker's session would bring it back to the API too.
    PostRenamed(pcMsg, "Ev_Rtc_Close_MainVid_Cmd");
  }
  return 1;
}

// Turns the camera commands, told apart by message name, into one common message for the far end.
// Each branch fills just the fields its command needs; a missing body or an unknown name returns
// before anything is sent.
u32 CMtChanMgr::SendFeccCmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptTarget = MtSrvBodyAs<mt::TMtId>(pcMsg, 1);
  // Body 0 must be present, but its value is not used; body 1 names the terminal whose camera is
  // meant.
  if (MtSrvBodyAs<mt::TS32>(pcMsg, 0) == nullptr || ptTarget == nullptr) return 1;
  const std::string& strName = pcMsg->GetMsgId();
  mt::TMtFeccMsg tFecc;
  tFecc.set_timeout(8);
  // The start/stop body of the moving commands: 1 start action, 2 stop.
  auto startStop = [&tFecc](const mt::TU32& t) {
    // Any value other than 1 and 2 leaves the action unset, and the message is still sent.
    if (t.value() == 1) tFecc.set_action(1);
    else if (t.value() == 2) tFecc.set_action(3);
  };
  // Bodies 2 and 3 differ in type from command to command (body 2 is a flag, a source number or a
  // direction), so a null here is no error yet. Each branch tests the ones it uses.
  const mt::TBOOL32* ptFlag = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 2);
  const mt::TU32* ptStartStop = MtSrvBodyAs<mt::TU32>(pcMsg, 3);
  struct TTurn {
    const char* pchName;
    u32 dwOn, dwOff;
  };
  // Two request codes per command, chosen by the flag in body 2. Focus with the flag true and
  // start/stop 1 gives request 3 and action 1; with the flag false and start/stop 2 it gives
  // request 2 and action 3.
  static const TTurn kTurns[] = {{"Ev_MT_BLL_Conf_FeccCameraFocus_Cmd", 3, 2},
                                 {"Ev_MT_BLL_Conf_FeccCameraBright_Cmd", 1, 4},
                                 {"Ev_MT_BLL_Conf_FeccCameraZoom_Cmd", 12, 8}};
  bool bDone = false;
  for (const TTurn& t : kTurns) {
    if (strName != t.pchName) continue;
    if (ptFlag == nullptr || ptStartStop == nullptr) return 1;
    startStop(*ptStartStop);
    tFecc.set_request(ptFlag->value() ? t.dwOn : t.dwOff);
    bDone = true;
  }
  // A command from the table is complete at this point. The empty branch keeps it away from the
  // last else, which would return without sending.
  if (bDone) {
  } else if (strName == "Ev_MT_BLL_Conf_FeccCameraSelect_Cmd" || strName == "Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd") {
    const mt::TU8* ptSrc = MtSrvBodyAs<mt::TU8>(pcMsg, 2);
    if (ptSrc == nullptr) return 1;
    tFecc.set_action(4);
    tFecc.set_sourceno(ptSrc->value());
  } else if (strName == "Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd") {
    const mt::TU32* ptDir = MtSrvBodyAs<mt::TU32>(pcMsg, 2);
    if (ptDir == nullptr || ptStartStop == nullptr) return 1;
    startStop(*ptStartStop);
    // The start/stop body sets the action as for the table commands, but the request comes from
    // the direction, translated to its H.281 code.
    tFecc.set_request(MtFeccDirToH281Code(ptDir->value()));
  } else if (strName == "Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd") {
    tFecc.set_action(17);
  } else if (strName == "Ev_MT_BLL_Conf_FeccCameraPreset_Cmd") {
    // For a preset, body 3 is the preset number and not a start/stop value.
    const mt::TU8* ptNo = MtSrvBodyAs<mt::TU8>(pcMsg, 3);
    if (ptFlag == nullptr || ptNo == nullptr) return 1;
    // The flag picks the action: with preset 5, true gives action 6 and false gives action 7, both
    // with presetno 5.
    tFecc.set_action(ptFlag->value() ? 6 : 7);
    tFecc.set_presetno(ptNo->value());
  } else {
    return 1;
  }
  mt::TMtId tTarget(*ptTarget);
  mt::TMtId tLocal;
  // Without a call or its conference control the label stays at its defaults and the command still
  // goes out.
  if (m_pcCall != nullptr && m_pcCall->ConfCtrl() != nullptr) tLocal = m_pcCall->ConfCtrl()->LocalLabel();
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_Mtpa_FeccMsg_Cmd");
  cMsg.AddBody(&tFecc);
  cMsg.AddBody(&tTarget);
  cMsg.AddBody(&tLocal);
  GetMcOrPaDst(&cMsg);
  MtLogInfo(kTag,
            "[CMtFeccChan::SendFeccCmd] action=%d, timeout=%d, presetno=%d,request=%d, sourceno=%d, mcu_id=%d, "
            "ter_id=%d",
            tFecc.action(), tFecc.timeout(), tFecc.presetno(), tFecc.request(), tFecc.sourceno(), tTarget.mcu_id(),
            tTarget.ter_id());
  return 1;
}

u32 CMtChanMgr::OnFeccMsg_Ntf(CMtMsg*, u32, u32) { return 1; }

u32 CMtChanMgr::OnPrimoVideoOffInd(CMtMsg*, u32, u32) {
  const CMtChan* pcSnd = GetChan(mt::emChanSendVideo, 0);
  const CMtChan* pcRcv = GetChan(mt::emChanRecvVideo, 0);
  // A missing call counts as idle, so the test below returns before m_pcCall is used for the up
  // rate.
  const u32 dwState = m_pcCall != nullptr ? m_pcCall->GetCallState() : static_cast<u32>(mt::emCallIdle);
  // The conditions are tested at the moment of sending: a main video channel that has connected
  // again, a user who turned the video off, or a call that is not point-to-point stops the notice.
  if (m_bUIVidOffCmd || dwState != mt::emCallP2P || pcSnd == nullptr || pcRcv == nullptr || pcSnd->IsConnected() ||
      pcRcv->IsConnected())
    return 1;
  mt::TU16 tUp;
  tUp.set_value(m_pcCall->GetUpBitrate());
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_PrimoVideoOff_Ntf");
  cMsg.AddBody(&tUp);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  MtLogInfo(kTag, "[CMtChanMgr::OnPrimoVideoOffInd]  state =%d", dwState);
  return 1;
}

namespace {
// A label and a state from the RTC server, or false when either is not a
// value of its enumeration (the status record cannot hold it).
bool AssState(const CMtMsg* pcMsg, mt::TAssVidStatus* ptOut) {
  const mt::TU32* ptLab = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TU32* ptState = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptLab == nullptr || ptState == nullptr) return false;
  const int nLab = static_cast<int>(ptLab->value());
  const int nState = static_cast<int>(ptState->value());
  // The numbers arrive unsigned while the enumerations are signed. Anything above 0x7FFFFFFF is
  // refused on its unsigned value, because the cast would turn 4294967295 into -1, for example.
  if (ptLab->value() > 0x7FFFFFFF || ptState->value() > 0x7FFFFFFF || !mt::EmMtVidLabel_IsValid(nLab) ||
      !mt::EmMtChanState_IsValid(nState)) {
    MtLogError(kTag, "[CMtChanMgr::AssState] label %u or state %u out of range", ptLab->value(), ptState->value());
    return false;
  }
  // Written after both numbers have passed, so *ptOut is untouched when the result is false.
  ptOut->set_vid_lab(static_cast<mt::EmMtVidLabel>(nLab));
  ptOut->set_chan_state(static_cast<mt::EmMtChanState>(nState));
  return true;
}
}  // namespace

u32 CMtChanMgr::OnSendAssState_Ntf(CMtMsg* pcMsg, u32, u32) {
  mt::TAssVidStatus t;
  // A bad pair leaves the previous list in force and sends no notice.
  if (!AssState(pcMsg, &t)) return 1;
  // Clearing first keeps the list at one entry; without it each notification would add another.
  m_tAssSndVidStatus.Clear();
  *m_tAssSndVidStatus.add_ass_vid_snd() = t;
  NotifyAssStreamStatus(1);
  MtLogInfo(kTag, "[CMtAssVidChan::OnSendAssState_Ntf] chan_state is %d", t.chan_state());
  return 1;
}

u32 CMtChanMgr::OnRecvAssState_Ntf(CMtMsg* pcMsg, u32, u32) {
  mt::TAssVidStatus t;
  if (!AssState(pcMsg, &t)) return 1;
  // The same replacement for the receive side; it must come before the notice, which reads this
  // list.
  m_tAssRcvVidStatus.Clear();
  *m_tAssRcvVidStatus.add_ass_vid_rcv() = t;
  NotifyAssStreamStatus(0);
  MtLogInfo(kTag, "[CMtAssVidChan::OnRecvAssState_Ntf] chan_state is %d", t.chan_state());
  return 1;
}

u32 CMtChanMgr::OnCodecFastUpdate(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  const mt::TS32* ptComp = MtSrvBodyAs<mt::TS32>(pcMsg, 0);
  const mt::TS32* ptIdx = MtSrvBodyAs<mt::TS32>(pcMsg, 1);
  // The index has to be present but is only logged; the channel is picked by the decoder type
  // alone, always with index 0.
  if (ptComp == nullptr || ptIdx == nullptr) return 1;
  MtLogDebug(kTag, "[CMtChanMgr::OnCodecFastUpdate] componet type=%d, index =%d", ptComp->value(), ptIdx->value());
  CMtChan* pc = nullptr;
  // The request names a decoder, so it belongs to the receive channel that feeds it. Any other
  // component leaves pc null and is logged below.
  if (ptComp->value() == mt::emVidAssDecoder) pc = GetChan(mt::emChanRecvAssVideo, 0);
  else if (ptComp->value() == mt::emVidMainDecoder) pc = GetChan(mt::emChanRecvVideo, 0);
  if (pc == nullptr) {
    MtLogError(kTag, "[CMtChanMgr::OnCodecFastUpdate] failed find the right chan");
    return 1;
  }
  return pc->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
}

void CMtChanMgr::NotifyMcLocAlias() {
  if (m_pcCall == nullptr || m_pcCall->GetPeerVendor() != 2 || m_pcCall->GetCallState() != mt::emCallMCC) return;
  mt::TRpMtLoc tList;
  for (u32 i = 0; i < GetChanNum(mt::emChanSendVideo); i++) {
    const CMtChan* pc = GetChan(mt::emChanSendVideo, i);
    // An idle channel is skipped without renumbering the rest: with channels 0 and 2 connected,
    // the list holds stream 0 as "Chan0" and stream 2 as "Chan2".
    if (pc == nullptr || !pc->IsConnected()) continue;
    mt::TMtLoc* pt = tList.add_mt_loc();
    pt->set_direct(mt::emChannelSend);
    pt->set_mediatype(mt::emMediaVideo);
    pt->set_stream_id(static_cast<mt::EmCodecComponentIndex>(i));
    // Large enough for any index: "Chan", up to ten digits and the terminator take 15 characters.
    char achAlias[33];
    snprintf(achAlias, sizeof achAlias, "Chan%u", i);
    pt->set_stream_alias(achAlias);
  }
  // With no send video connected there is nothing to announce, so no empty list goes to the peer.
  if (tList.mt_loc_size() == 0) return;
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_Mtpa_NotifyPeerLocAlias_Cmd");
  cMsg.AddBody(&tList);
  GetMcOrPaDst(&cMsg);
  MtLogInfo(kTag, "[CMtChanMgr::NotifyMcLocAlias] streams=%d", tList.mt_loc_size());
}

void CMtChanMgr::NotifyUIPrimVidChanOff() {
  MtLogInfo(kTag, "[CMtChanMgr::NotifyUIPrimVidChanOff]  m_bUIVidOffCmd = %d\n", m_bUIVidOffCmd);
  const CMtChan* pcSnd = GetChan(mt::emChanSendVideo, 0);
  const CMtChan* pcRcv = GetChan(mt::emChanRecvVideo, 0);
  // The states are read here and now, so a channel that reports its disconnection must already
  // count as disconnected; otherwise the timer would not start.
  if (m_bUIVidOffCmd || pcSnd == nullptr || pcRcv == nullptr || pcSnd->IsConnected() || pcRcv->IsConnected()) return;
  // The delay of 2000 ms leaves time for a channel to reconnect before the video is reported as
  // off.
  SetTimer(EV_MTCHAN_PRIMVIDOFF_TIMER, MT_CHAN_PRIMVIDOFF_MS, 0);
  MtLogInfo(kTag, "[CMtChanMgr::NotifyUIPrimVidChanOff] ... ");
}

// tStatus must not refer to an entry of the list being replaced, because that list is cleared
// before the status is copied into it.
void CMtChanMgr::SetAssStatus(BOOL32 bSend, const mt::TAssVidStatus& tStatus) {
  if (bSend) {
    m_tAssSndVidStatus.Clear();
    *m_tAssSndVidStatus.add_ass_vid_snd() = tStatus;
  } else {
    m_tAssRcvVidStatus.Clear();
    *m_tAssRcvVidStatus.add_ass_vid_rcv() = tStatus;
  }
  NotifyAssStreamStatus(bSend);
}

BOOL32 CMtChanMgr::IsDualStreamAllowed() const {
  // Without a call or conference control no speaker rule can be looked up, and sending is allowed.
  if (m_pcCall == nullptr || m_pcCall->ConfCtrl() == nullptr) return 1;
  // All four conditions must hold for a refusal. A non-speaker in a speaker-only conference of
  // vendor 2 gets 0; the same terminal in a point-to-point call, or once it is the speaker, gets
  // 1.
  const bool bRefused = m_pcCall->GetCallState() == mt::emCallMCC && m_pcCall->GetPeerVendor() == 2 &&
                        m_pcCall->ConfCtrl()->ConfInfo().dual_mode() == mt::MT_DUAL_MODE_SPEAKER &&
                        !m_pcCall->ConfCtrl()->IsSpeaker();
  return bRefused ? 0 : 1;
}

u32 CMtChanMgr::OnRePortPCEncStatisCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  CMtChan* pc = GetChan(mt::emChanSendAssVideo, 0);
  if (pc == nullptr) {
    MtLogError(kTag, "[ CMtChanMgr::OnRePortPCEncStatisCmd], open pc stream GetChan==NULL\n");
    return 1;
  }
  // The statistics concern the PC stream, so they are passed on only while send channel 0 carries
  // that stream and is connected. In other cases they are logged and dropped.
  if (pc->GetVidLabel() == mt::emPcStreamVidLab && pc->IsConnected()) return pc->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  MtLogError(kTag, "[CMtChanMgr::OnRePortPCEncStatisCmd] error, VidLab=%d, chanState=%d", pc->GetVidLabel(),
             pc->GetChanState());
  return 1;
}

namespace {
// The PC stream is for the API clients of this node only.
bool IsLocalSession(const std::string& strSession) {
  u32 dwNode = 0;
  u32 dwIns = 0;
  // The result of the parse has to be tested before dwNode: it starts at 0, which is also the
  // local node, so an unreadable session would otherwise pass as local.
  return !strSession.empty() && MtParseSessionStr(strSession, dwNode, dwIns) && dwNode == 0;
}
}  // namespace

u32 CMtChanMgr::OnPcAssStream(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  const mt::TBOOL32* ptOpen = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptOpen == nullptr) return 1;
  MtLogInfo(kTag, "[CMtChanMgr::OnPcAssStream] bOpen=%d", ptOpen->value());
  // The cast gives null for a missing channel and for one of another class, so a single test
  // covers both.
  auto* pcChan = dynamic_cast<CMtAssVidChan*>(GetChan(mt::emChanSendAssVideo, 0));
  if (pcChan == nullptr) {
    MtLogError(kTag, "[CMtChanMgr::OnPcAssStream] chan is null, return error");
    return 1;
  }
  if (!IsLocalSession(pcMsg->GetSessionId())) {
    MtLogError(kTag, "[CMtChanMgr::OnPcAssStream] not a local session, refused");
    return 1;
  }
  // Asked for closing as well as opening, so one session cannot stop a stream that another one
  // holds.
  if (!pcChan->MayTakePcStream(pcMsg->GetSessionId())) {
    MtLogError(kTag, "[CMtChanMgr::OnPcAssStream] another session holds the stream, refused");
    return 1;
  }
  // Closing a channel that is not connected has nothing to undo and counts as done.
  if (!ptOpen->value()) return pcChan->IsConnected() ? pcChan->HandleMsg(pcMsg, dwSrcIID, dwSrcNode) : 1;
  if (pcChan->IsConnected()) {
    MtLogError(kTag, "[CMtChanMgr::OnPcAssStream]AssChan0 is connected, return");
    return 1;
  }
  CMtChan* pcRcv = GetChan(mt::emChanRecvAssVideo, 0);
  // A dual stream being received is asked to close before the own one opens. The code does not
  // wait for that channel to go idle; the open request follows at once.
  if (pcRcv != nullptr && pcRcv->IsConnected()) {
    mt::TMtConfHandle tHandle(pcRcv->GetConfHandler());
    CMtMsg cClose;
    cClose.SetMsgId("Ev_Mtpa_CloseStream_Cmd");
    cClose.AddBody(&tHandle);
    GetMcOrPaDst(&cClose);
  }
  return pcChan->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
}

u32 CMtChanMgr::OnVideoAssStream(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  const mt::TBOOL32* ptOpen = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptOpen == nullptr) return 1;
  MtLogInfo(kTag, "[CMtChanMgr::OnVideoAssStream] bOpen=%d", ptOpen->value());
  CMtChan* pcChan = GetChan(mt::emChanSendAssVideo, 0);
  if (pcChan == nullptr) {
    MtLogError(kTag, "[CMtChanMgr::OnVideoAssStream] send dual-stream channel 0 is missing");
    return 1;
  }
  // In an RTC call the open or close goes out as a command without a body, and the channel object
  // is not involved. None of the checks further down apply to it.
  if (m_pcCall != nullptr && m_pcCall->GetConfProtocol() == mt::emrtc) {
    CMtMsg cMsg;
    cMsg.SetMsgId(ptOpen->value() ? "Ev_Mtpa_OpenAssStream_Cmd" : "Ev_Mtpa_CloseStream_Cmd");
    PostTo(&cMsg, MT_SRV_PATH_KEEP);
    return 1;
  }
  if (!ptOpen->value()) {
    // Closing is handled ahead of the speaker check, so a terminal that is no longer the speaker
    // can still stop its stream.
    if (pcChan->IsConnected()) pcChan->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
    return 1;
  }
  if (pcChan->IsConnected()) {
    MtLogError(kTag, "[CMtChanMgr::OnVideoAssStream] AssChan0 is connected, return");
    return 1;
  }
  // Read for the log only; a source without a valid size or frame rate does not hold up the
  // opening.
  const auto tSrc = MtSrvReadKey<mt::TMtVidSrcInfoList>("emHD_Rt_VideoSrcRes");
  for (const auto& t : tSrc.video_src_status())
    if (t.codec_type() == mt::emVidAssEncoder && t.codec_id() == 0 && t.video_width() != 0 && t.video_height() != 0 &&
        t.frame_rate() != 0)
      MtLogInfo(kTag, "[CMtChanMgr::OnVideoAssStream] video_height=%d,video_width=%d, frame_rate=%d ", t.video_height(),
                t.video_width(), t.frame_rate());
  // A refusal reaches the user as a hint, since the return value is 1 here too.
  if (!IsDualStreamAllowed()) {
    mt::TSysHint tHint;
    tHint.set_hint_code(mt::emHintNoOpenDSChnnlNonSpeaker);
    CMtMsg cMsg;
    cMsg.SetMsgId("Ev_MT_BLL_SysHint_Ntf");
    cMsg.AddBody(&tHint);
    PostTo(&cMsg, MT_SRV_PATH_KEEP);
    MtLogError(kTag, "[CMtChanMgr::OnVideoAssStream] can not send dual ,beacuse dualmode is Only speaker can send");
    return 1;
  }
  CMtChan* pcRcv = GetChan(mt::emChanRecvAssVideo, 0);
  // Only a SIP call closes the received dual stream first; under other protocols the open request
  // goes straight to the channel. OnPcAssStream makes no such distinction.
  if (m_pcCall != nullptr && m_pcCall->GetConfProtocol() == mt::emsip && pcRcv != nullptr && pcRcv->IsConnected()) {
    mt::TMtConfHandle tHandle(pcRcv->GetConfHandler());
    CMtMsg cClose;
    cClose.SetMsgId("Ev_Mtpa_CloseStream_Cmd");
    cClose.AddBody(&tHandle);
    GetMcOrPaDst(&cClose);
  }
  return pcChan->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
}

u32 CMtChanMgr::OnChanActive_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  const mt::TBOOL32* ptActive = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptActive == nullptr) return 1;
  MtLogInfo(kTag, "[CMtChanMgr::OnChanActive_Cmd] bActive=%d", ptActive->value());
  CMtChan* pc = GetChan(mt::emChanSendAssVideo, 0);
  // The label decides, not the connection: a PC stream channel gets the command even while it is
  // not connected, and for any other source the command is dropped.
  if (pc != nullptr && pc->GetVidLabel() == mt::emPcStreamVidLab) return pc->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  return 1;
}
