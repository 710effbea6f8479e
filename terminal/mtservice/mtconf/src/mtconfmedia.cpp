// The in-conference control: media control (mixing, picture composition,
// the own audio on the multipoint control's order, the own status) and the
// chair's poll.
#include <mutex>

#include "mtcall.h"
#include "mtconfctrl.h"
#include "mtconfctrlutil.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtlog/mtlog.h"

using namespace mtconfctrl;

namespace {

// Guards g_tCodecOps, which MtConfSetCodecOps replaces as a whole and CodecOps copies as a whole,
// so a reader gets the two pointers of one installation and not a mixture.
std::mutex g_cCodecLock;
TMtConfCodecOps g_tCodecOps = {nullptr, nullptr};

// Hands out a copy so that the caller runs the command after the lock is released. A command that
// itself called MtConfSetCodecOps under the lock would block on this non-recursive mutex.
TMtConfCodecOps CodecOps() {
  std::lock_guard<std::mutex> g(g_cCodecLock);
  return g_tCodecOps;
}

// The two modes in which everybody is mixed, with and without voice activation. OnMixResult_Ntf
// reports these as "discuss" and the part and voice-activated mixes as "custom mix".
bool IsWholeMix(u32 dwMode) { return dwMode == mt::emMcuWholeMix || dwMode == mt::emMcuVacWholeMix; }

}  // namespace

// A null argument uninstalls both commands, after which OnMakeSelfAudio_Ntf goes back to posting
// on the bus.
void MtConfSetCodecOps(const TMtConfCodecOps* ptOps) {
  std::lock_guard<std::mutex> g(g_cCodecLock);
  g_tCodecOps = ptOps != nullptr ? *ptOps : TMtConfCodecOps{nullptr, nullptr};
}

// ---- Commands to the adapter -------------------------------------------------------------------

u32 CMtConfCtrl::OnUIStartDiscuss_Cmd(CMtMsg*, u32, u32) {
  MtLogInfo(kTag, "[CMtConfCtrl::OnUIStartDiscuss_Cmd]");
  mt::TMtMixParam tMix;
  tMix.set_discuss_mode(mt::emMcuWholeMix);
  // Marks mix_item as present while its list stays empty: a whole mix names no terminals, unlike
  // the custom mix below.
  tMix.mutable_mix_item();
  SendToMcOrPa("Ev_Mtpa_StartMix_Req", {&tMix});
  return 1;
}

// The typed list goes on unchanged, an empty one too. The cached mix parameters are not touched
// here; OnDiscussParam_Ntf replaces them when the adapter reports the mix.
u32 CMtConfCtrl::OnUIStartCustomMix_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpMtId* ptList = MtSrvBodyAs<mt::TRpMtId>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnUIStartCustomMix_Cmd] num=%d", ptList->mt_id_size());
  mt::TMtMixParam tMix;
  tMix.set_discuss_mode(mt::emMcuPartMix);
  *tMix.mutable_mix_item() = *ptList;
  SendToMcOrPa("Ev_Mtpa_StartMix_Req", {&tMix});
  return 1;
}

// Serves the conference composition and the custom one, told apart by the message name. The name
// has to be compared before ForwardIn, which renames this same message.
u32 CMtConfCtrl::OnUIStartVMP_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtVmpParam* ptParam = MtSrvBodyAs<mt::TMtVmpParam>(pcMsg, 0);
  if (ptParam == nullptr) return 1;
  pcMsg->SetSessionId("");
  // A composition without a mode is dropped here: the message counts as handled, but nothing
  // reaches the adapter and no result is posted to the API.
  if (ptParam->vmp_mode() == mt::emMt_VMP_MODE_NONE) {
    MtLogInfo(kTag, "[CMtConfCtrl::OnUIStartVMP_Cmd] vmp_mode is none, return, msg=%s", pcMsg->GetMsgId().c_str());
    return 1;
  }
  if (pcMsg->GetMsgId() == "Ev_MT_BLL_Conf_StartVMP_Cmd") {
    // With a composition running, a start becomes a change of its parameters. The flag follows the
    // adapter's answer and not this command, so a second start sent before that answer still goes
    // out as a start.
    if (m_bConfVmp) {
      MtLogInfo(kTag, "[CMtConfCtrl::OnUIStartVMP_Cmd] already startvmp, so send Ev_Mtpa_SetVMPParam_Cmd to mtpa");
      ForwardIn(pcMsg, "Ev_Mtpa_SetVMPParam_Req", 1);
    } else {
      MtLogInfo(kTag, "[CMtConfCtrl::OnUIStartVMP_Cmd]: send Ev_Mtpa_StartVMP_Cmd to mtpa");
      ForwardIn(pcMsg, "Ev_Mtpa_StartVMP_Req", 1);
    }
  } else {
    MtLogInfo(kTag, "[CMtConfCtrl::OnUIStartVMP_Cmd] custom vmp");
    ForwardIn(pcMsg, "Ev_Mtpa_StartCustomVMP_Req", 1);
  }
  return 1;
}

u32 CMtConfCtrl::OnUIStopVMP_Cmd(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg->GetMsgId() == "Ev_MT_BLL_Conf_StopVMP_Cmd") {
    MtLogInfo(kTag, "[CMtConfCtrl::OnUIStopVMP_Cmd] stop conf vmp...");
    ForwardIn(pcMsg, "Ev_Mtpa_StopVMP_Req", 1);
  } else {
    MtLogInfo(kTag, "[CMtConfCtrl::OnUIStopVMP_Cmd] stop custom vmp...");
    ForwardIn(pcMsg, "Ev_Mtpa_StopCustomVMP_Req", 1);
  }
  return 1;
}

u32 CMtConfCtrl::OnUISetVMPParam_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtVmpParam* ptParam = MtSrvBodyAs<mt::TMtVmpParam>(pcMsg, 0);
  if (ptParam == nullptr) return 1;
  pcMsg->SetSessionId("");
  if (ptParam->vmp_mode() == mt::emMt_VMP_MODE_NONE) {
    MtLogInfo(kTag, "[CMtConfCtrl::OnUISetVMPParam_Cmd] vmp_mode is none, return, msg=%s", pcMsg->GetMsgId().c_str());
    return 1;
  }
  if (pcMsg->GetMsgId() == "Ev_MT_BLL_Conf_SetVMPParam_Cmd") {
    // Only the conference composition needs to be running for a change; the custom branch below
    // has no such condition.
    if (!m_bConfVmp) {
      MtLogInfo(kTag, "[CMtConfCtrl::OnUISetVMPParam_Cmd]: vmp is not started, return");
      return 1;
    }
    MtLogInfo(kTag, "[CMtConfCtrl::OnUISetVMPParam_Cmd]: OnUISetVMPParam_Cmd");
    ForwardIn(pcMsg, "Ev_Mtpa_SetVMPParam_Req", 1);
  } else {
    // Kept as requested, before the adapter has answered. The copy is taken while ptParam still
    // points into the message that ForwardIn is about to send on.
    m_tCustomVmpParam = *ptParam;
    MtLogInfo(kTag, "[CMtConfCtrl::OnUISetVMPParam_Cmd] custom vmp");
    ForwardIn(pcMsg, "Ev_Mtpa_SetCustomVMPParam_Req", 1);
  }
  return 1;
}

// ---- Answers to the API ------------------------------------------------------------------------

u32 CMtConfCtrl::OnStopVACResult_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptGranted = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptGranted == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnStopVACResult_Ntf] bGranted=%d", ptGranted->value() ? 1 : 0);
  mt::TBOOL32 tGranted(*ptGranted);
  PostMsg("Ev_MT_BLL_Conf_StopVACResult_Ntf", {&tGranted});
  // Stopping voice activation removes only that part of the mix: emMcuVacMix becomes emMcuNoMix,
  // emMcuVacWholeMix becomes emMcuWholeMix, and another mode stays as it is. The API gets the
  // result first and then the mix parameters, but on a refusal just the result.
  if (tGranted.value()) {
    mt::TMtMixParam* ptMix = m_tConfInfo.mutable_mix_param();
    if (ptMix->discuss_mode() == mt::emMcuVacMix) ptMix->set_discuss_mode(mt::emMcuNoMix);
    else if (ptMix->discuss_mode() == mt::emMcuVacWholeMix) ptMix->set_discuss_mode(mt::emMcuWholeMix);
    mt::TMtMixParam tMix(*ptMix);
    PostMsg("Ev_MT_BLL_Conf_MixParam_Ntf", {&tMix});
  }
  SetConfInfoKey();
  return 1;
}

// One handler for the start and stop results. Body 0 says whether it was granted, body 1 is the
// mix type, which picks the custom-mix or the discuss notification. The cached record is only
// read, never changed, here.
u32 CMtConfCtrl::OnMixResult_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptGranted = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  const mt::TU32* ptType = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptGranted == nullptr || ptType == nullptr) return 1;
  const bool bStart = pcMsg->GetMsgId() == "Ev_Mtpa_StartMixResult_Ntf";
  const char* pchHandler = bStart ? "OnStartMixResult_Ntf" : "OnStopMixResult_Ntf";
  const u32 dwType = ptType->value();
  // The type comes from the adapter as a plain number, so it is checked before it is turned into
  // an enum name; an unknown value is logged as empty text.
  const std::string strType =
      mt::EmMtMixType_IsValid(static_cast<int>(dwType)) ? mt::EmMtMixType_Name(static_cast<mt::EmMtMixType>(dwType)) : "";
  MtLogInfo(kTag, "[CMtConfCtrl::%s] Mix_mode=%s,bGranted=%d", pchHandler, strType.c_str(),
            ptGranted->value() ? 1 : 0);
  mt::TBOOL32 tGranted(*ptGranted);
  const char* pchCustom = bStart ? "Ev_MT_BLL_Conf_StartCustomMixResult_Ntf" : "Ev_MT_BLL_Conf_StopCustomMixResult_Ntf";
  const char* pchDiscuss = bStart ? "Ev_MT_BLL_Conf_StartDiscussResult_Ntf" : "Ev_MT_BLL_Conf_StopDiscussResult_Ntf";
  if (dwType == mt::emMcuPartMix || dwType == mt::emMcuVacMix) {
    MtLogInfo(kTag, bStart ? "[CMtConfCtrl::OnStartMixResult_Ntf] StartCustomMixResult_Ntf "
                           : "[CMtConfCtrl::OnStopMixResult_Ntf] StopCustomMixResult_Ntf ");
    PostMsg(pchCustom, {&tGranted});
  } else if (IsWholeMix(dwType)) {
    MtLogInfo(kTag, bStart ? "[CMtConfCtrl::OnStartMixResult_Ntf] StartDiscussResult_Ntf "
                           : "[CMtConfCtrl::OnStopMixResult_Ntf] StopDiscussResult_Ntf ");
    PostMsg(pchDiscuss, {&tGranted});
  } else if (bStart) {
    MtLogError(kTag, "[CMtConfCtrl::OnStartMixResult_Ntf] mixmode error");
  } else {
    // A stop result may carry a type that names no running mix. The cached mode then decides: with
    // emMcuVacWholeMix in the record the API gets StopDiscussResult, with emMcuPartMix
    // StopCustomMixResult. A start result has no such fallback and is just logged.
    PostMsg(IsWholeMix(m_tConfInfo.mix_param().discuss_mode()) ? pchDiscuss : pchCustom, {&tGranted});
  }
  return 1;
}

u32 CMtConfCtrl::OnStartVMPResult_Rsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptGranted = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptGranted == nullptr) return 1;
  if (pcMsg->GetMsgId() == "Ev_Mtpa_StartVMPResult_Rsp") {
    // A refusal clears the flag as well, so the next start command goes out as a start and not as
    // a parameter change.
    m_bConfVmp = ptGranted->value() ? 1 : 0;
    MtLogInfo(kTag, "[CMtConfCtrl::OnStartVMPResult_Rsp] conf vmp...");
    ForwardIn(pcMsg, "Ev_MT_BLL_Conf_StartVMPResult_Ntf", 0);
  } else {
    MtLogInfo(kTag, "[CMtConfCtrl::OnStartVMPResult_Rsp] custom vmp...");
    ForwardIn(pcMsg, "Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf", 0);
  }
  return 1;
}

u32 CMtConfCtrl::OnStopVMPResult_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptGranted = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptGranted == nullptr) return 1;
  const bool bGranted = ptGranted->value();
  if (pcMsg->GetMsgId() == "Ev_Mtpa_StopVMPResult_Rsp") {
    MtLogInfo(kTag, "[CMtConfCtrl::OnStopVMPResult_Ntf] conf vmp bGranted=%d", bGranted ? 1 : 0);
    // A refused stop leaves the flag and the cached parameters alone, because the composition is
    // still running. A granted one clears both and updates the stored record before the API is
    // told.
    if (bGranted) {
      m_bConfVmp = 0;
      m_tConfInfo.mutable_vmp_param()->Clear();
      SetConfInfoKey();
    }
    ForwardIn(pcMsg, "Ev_MT_BLL_Conf_StopVMPResult_Ntf", 0);
  } else {
    MtLogInfo(kTag, "[CMtConfCtrl::OnStopVMPResult_Ntf] Custom vmp bGranted=%d", bGranted ? 1 : 0);
    ForwardIn(pcMsg, "Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf", 0);
  }
  return 1;
}

u32 CMtConfCtrl::OnSetVMPParamResult_Ntf(CMtMsg* pcMsg, u32, u32) {
  // Decided before ForwardIn renames the message. Unlike its neighbours this handler does not
  // check the payload; whatever body came is passed on, and the cached parameters stay as they
  // were.
  const bool bConf = pcMsg->GetMsgId() == "Ev_Mtpa_SetVMPParamResult_Rsp";
  MtLogInfo(kTag, "[CMtConfCtrl::OnSetVMPParamResult_Ntf] %s", bConf ? "conf vmp" : "custom vmp");
  ForwardIn(pcMsg, bConf ? "Ev_MT_BLL_Conf_SetVMPParamResult_Ntf" : "Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf", 0);
  return 1;
}

u32 CMtConfCtrl::OnGetVMPParamResult_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtVmpParam* ptParam = MtSrvBodyAs<mt::TMtVmpParam>(pcMsg, 0);
  if (ptParam == nullptr) return 1;
  *m_tConfInfo.mutable_vmp_param() = *ptParam;
  SetConfInfoKey();
  mt::TMtVmpParam tParam(*ptParam);
  PostMsg("Ev_MT_BLL_Conf_GetVMPParamResult_Ntf", {&tParam});
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetVMPParamResult_Ntf] %s...", tParam.ShortDebugString().c_str());
  // The reported mode settles whether a composition is running, even when this terminal did not
  // start it. OnUIStartVMP_Cmd then sends a parameter change instead of a start.
  m_bConfVmp = tParam.vmp_mode() != mt::emMt_VMP_MODE_NONE ? 1 : 0;
  return 1;
}

u32 CMtConfCtrl::OnDiscussParam_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtMixParam* ptMix = MtSrvBodyAs<mt::TMtMixParam>(pcMsg, 0);
  if (ptMix == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnDiscussParam_Ntf] mode=%d", ptMix->discuss_mode());
  *m_tConfInfo.mutable_mix_param() = *ptMix;
  SetConfInfoKey();
  mt::TMtMixParam tMix(*ptMix);
  PostMsg("Ev_MT_BLL_Conf_MixParam_Ntf", {&tMix});
  return 1;
}

// ---- The multipoint control's orders for this terminal ----------------------------------------

u32 CMtConfCtrl::OnMakeSelfAudio_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtId* ptId = MtSrvBodyAs<mt::TMtId>(pcMsg, 0);
  const mt::TBOOL32* ptOn = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 1);
  if (ptId == nullptr || ptOn == nullptr) return 1;
  const bool bMute = pcMsg->GetMsgId() == "Ev_Mtpa_MakeTerMute_Ntf";
  // The order counts only when both mcu_id and ter_id match the own label. With the local label at
  // mcu 1, ter 5, an order for mcu 1, ter 6 is logged and ignored.
  if (!Equal(*ptId, m_tLocalLabel)) {
    MtLogError(kTag, bMute ? "[CMtConfCtrl::OnMakeSelfMute_Ntf] failed, ter_id=%d, mcu_id=%d, local: ter_id=%d, "
                             "mcu_id=%d, bMute=%d"
                           : "[CMtConfCtrl::OnMakeSelfQuiet_Ntf] failed, ter_id=%d, mcu_id=%d, local: ter_id=%d, "
                             "mcu_id=%d, bQuiet=%d",
               ptId->ter_id(), ptId->mcu_id(), m_tLocalLabel.ter_id(), m_tLocalLabel.mcu_id(), ptOn->value() ? 1 : 0);
    return 1;
  }
  MtLogInfo(kTag, bMute ? "[CMtConfCtrl::OnMakeSelfMute_Ntf] mute =%d" : "[CMtConfCtrl::OnMakeSelfQuiet_Ntf] bQuiet =%d",
            ptOn->value() ? 1 : 0);
  mt::TBOOL32 tOn(*ptOn);
  CMtMsg cMsg;
  cMsg.SetMsgId(bMute ? "Ev_MT_BLL_CodecMute_Cmd" : "Ev_MT_BLL_CodecQuiet_Cmd");
  cMsg.AddBody(&tOn);
  const TMtConfCodecOps tOps = CodecOps();
  u32 (*pfCmd)(CMtMsg*) = bMute ? tOps.pfCodecMuteCmd : tOps.pfCodecQuietCmd;
  // Each command is tested on its own, so one may be called directly while the other goes over the
  // bus. The return value of the direct call is not used.
  if (pfCmd != nullptr) pfCmd(&cMsg);
  else PostChecked(&cMsg, 0);
  return 1;
}

// Body 0 selects the direction, true for output and false for input; body 1 is the volume. It is
// stored under the same keys that OnSendStatusToPeer reads, so the next status reports the new
// value.
u32 CMtConfCtrl::OnMcSetAudioVolume_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptOut = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  const mt::TU32* ptVol = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptOut == nullptr || ptVol == nullptr) return 1;
  mt::TU32 tVol(*ptVol);
  const bool bOut = ptOut->value();
  MtSrvWriteKey(bOut ? "emMt_Cfg_AudVolOut" : "emMt_Cfg_AudVolIn", tVol);
  PostMsg(bOut ? "Ev_MT_CodecSetAudOutVol_Cmd" : "Ev_MT_CodecSetAudInVol_Cmd", {&tVol});
  return 1;
}

u32 CMtConfCtrl::OnSendStatusToPeer() {
  const u32 dwState = CallState();
  // Outside these three states there is no peer to report to, and the call returns without
  // touching the stored status.
  if (dwState != mt::emCallConnected && dwState != mt::emCallP2P && dwState != mt::emCallMCC) return 1;
  // The status is a member that is reused; without the Clear, add_videoinfo would append one more
  // entry at each call and old values would survive a failed read.
  m_tLocalStatus.Clear();
  const u32 dwModel = MtGetTerminalModel();
  if (mt::EmMtModel_IsValid(static_cast<int>(dwModel)))
    m_tLocalStatus.set_mt_model(static_cast<mt::EmMtModel>(dwModel));
  mt::TU32 tVol;
  // A return of 0 means the key was read. On failure the field keeps its default, so the peer
  // still gets a status.
  if (mtDscGetData("emMt_Cfg_AudVolIn", &tVol) == 0) m_tLocalStatus.set_enc_vol(tVol.value());
  if (mtDscGetData("emMt_Cfg_AudVolOut", &tVol) == 0) m_tLocalStatus.set_dec_vol(tVol.value());
  mt::TBOOL32 tFlag;
  if (mtDscGetData("emMt_Rt_IsMute", &tFlag) == 0) m_tLocalStatus.set_bmute(tFlag.value());
  if (mtDscGetData("emMt_Rt_IsQuite", &tFlag) == 0) m_tLocalStatus.set_bquiet(tFlag.value());
  mt::TVideoInfo* ptVideo = m_tLocalStatus.add_videoinfo();
  ptVideo->set_id(0);
  // tFlag still holds the quiet flag; without the Clear a failed read of the FECC key could report
  // that value as camera control.
  tFlag.Clear();
  mtDscGetData("emMt_Cfg_FECC", &tFlag);
  ptVideo->set_bfecc_enable(tFlag.value());
  ptVideo->set_has_video(true);
  ptVideo->set_video_src(0);
  MtLogInfo(kTag, "[CMtConfCtrl::OnSendStatusToPeer] ... ");
  mt::TTerStatus tStatus(m_tLocalStatus);
  SendToMcOrPa("Ev_Mtpa_McGetTerStatus_Rsp", {&tStatus});
  return 1;
}

// ---- Polling -----------------------------------------------------------------------------------------

u32 CMtConfCtrl::KeepMs() const {
  // A keep time of 0 would re-arm at once and spin the poll.
  const u32 dwKeep = m_tPollInfo.keep_time() == 0 ? 1 : m_tPollInfo.keep_time();
  // Seconds to milliseconds, capped so the product fits 32 bits: 5 gives 5000, 0 counts as 1 and
  // gives 1000, and 5000000 is cut to 4294967 seconds, which gives 4294967000.
  return dwKeep > 0xFFFFFFFFu / 1000 ? 0xFFFFFFFFu / 1000 * 1000 : dwKeep * 1000;
}

void CMtConfCtrl::ArmPollTimer() { m_cPollTimer.Arm(this, KeepMs()); }

void CMtConfCtrl::PollCmd(const mt::TMtPollInfo* ptNew) {
  if (ptNew == nullptr) return;
  MtLogInfo(kTag, "[CMtConfCtrl::PollCmd] ptPollInfo->action()=%s, m_tPollInfo.action() =%s",
            mt::EmAction_Name(ptNew->action()).c_str(), mt::EmAction_Name(m_tPollInfo.action()).c_str());
  // The state before the command; the cases below test it because they may overwrite m_tPollInfo.
  const u32 dwCur = m_tPollInfo.action();
  switch (ptNew->action()) {
    case mt::emStart:
      // A start needs an idle poll, a non-empty list and the chair. A paused poll is refused too:
      // it has to be resumed or stopped first.
      if ((dwCur == mt::emActionBegin || dwCur == mt::emStop) && ptNew->mtlist_size() > 0 && IsChair()) {
        m_tPollInfo = *ptNew;
        m_dwPollIdx = 0;
        OnPollReq();
      } else {
        MtLogError(kTag, "[CMtConfCtrl::PollCmd] param is error, current poll state=%s, bChair=%d, pollmtnum=%d",
                   mt::EmAction_Name(m_tPollInfo.action()).c_str(), IsChair(), ptNew->mtlist_size());
      }
      break;
    case mt::emStop:
      if (dwCur != mt::emStop) {
        m_cPollTimer.Cancel(this);
        m_tPollInfo.Clear();
        m_tPollInfo.set_action(mt::emStop);
        m_dwPollIdx = 0;
        m_bPollingReq = 0;
        m_bPollWaitAnswer = 0;
        SendToMcOrPa("Ev_Mtpa_CancelSendThisTer_Cmd");
      }
      break;
    case mt::emPause:
      // The index is kept, so a resume goes on where the poll stood. An answer that arrives during
      // the pause is dropped by PollStep, and the resume asks for the status again.
      if (dwCur == mt::emStart) {
        m_tPollInfo.set_action(mt::emPause);
        m_cPollTimer.Cancel(this);
        m_bPollWaitAnswer = 0;
      }
      break;
    case mt::emResume:
      if (dwCur == mt::emPause) {
        m_tPollInfo.set_action(mt::emStart);
        OnPollReq();
      }
      break;
    default:
      MtLogError(kTag, "[[CMtConfCtrl::PollCmd] param is error");
      break;
  }
  // Posted after a refused command as well, so the API always learns the state that really holds.
  mt::TMtPollInfo tState(m_tPollInfo);
  PostMsg("Ev_MT_BLL_Conf_PollState_Ntf", {&tState});
}

// Each turn has two steps: ask the terminal at the index for its status, then view it from
// PollStep if it has video. With a keep time of 10, the answer may take 20000 ms and the picture
// then stays for 10000 ms.
void CMtConfCtrl::OnPollReq() {
  if (m_dwPollIdx < static_cast<u32>(m_tPollInfo.mtlist_size())) {
    m_bPollingReq = 1;
    mt::TMtId tId(m_tPollInfo.mtlist(static_cast<int>(m_dwPollIdx)));
    SendToMcOrPa("Ev_Mtpa_TerGetTerStatus_Req", {&tId});
    MtLogInfo(kTag, "[CMtConfCtrl::OnPollReq],byTerNo->%d, byMcuNo->%d, poll_index=%d", tId.ter_id(), tId.mcu_id(),
              m_dwPollIdx);
    // An answer that never comes must not freeze the poll: after two keep
    // times the next terminal is tried.
    m_bPollWaitAnswer = 1;
    m_cPollTimer.Arm(this, KeepMs() * 2);
    return;
  }
  MtLogInfo(kTag, "[CMtConfCtrl::OnPollReq] poll operation is over, poll from the first again");
  m_dwPollIdx = 0;
  m_bPollWaitAnswer = 0;
  // The pause of one keep time between rounds also stops a list in which no terminal has video
  // from being asked round and round without a break.
  ArmPollTimer();
}

void CMtConfCtrl::OnPolling() {
  const u32 dwNum = static_cast<u32>(m_tPollInfo.mtlist_size());
  if (m_dwPollIdx < dwNum) {
    mt::TMtId tId(m_tPollInfo.mtlist(static_cast<int>(m_dwPollIdx)));
    // The terminal may have left since the list was made. It is passed over, but its keep time
    // still runs before the next one is asked.
    if (m_mapOnLineTer.find(KeyOf(tId)) == m_mapOnLineTer.end()) {
      m_dwPollIdx++;
    } else {
      m_tPollingMt = tId;
      *m_tViewTerParam.mutable_mt() = tId;
      mt::TU32 tType = U32(m_tPollInfo.media_type());
      SendToMcOrPa("Ev_Mtpa_SendThisTer_Cmd", {&tId, &tType});
      PostMsg("Ev_MT_BLL_Conf_PollingMt_Ntf", {&tId});
      m_dwPollIdx++;
    }
  }
  // Wraps after the last entry: in a list of three, viewing index 2 moves the index to 3 and then
  // back to 0, which the timer will ask next.
  if (m_dwPollIdx >= dwNum) {
    MtLogInfo(kTag, "[CMtConfCtrl::OnPolling] poll operation is over, poll from the first again");
    m_dwPollIdx = 0;
  }
  m_bPollWaitAnswer = 0;
  ArmPollTimer();
}

void CMtConfCtrl::PollStep(const mt::TMtId& tId, const mt::TTerStatus& tStatus) {
  if (m_tPollInfo.action() != mt::emStart) return;
  const u32 dwNum = static_cast<u32>(m_tPollInfo.mtlist_size());
  if (m_dwPollIdx < dwNum && Equal(tId, m_tPollInfo.mtlist(static_cast<int>(m_dwPollIdx))) &&
      tStatus.videoinfo_size() > 0) {
    MtLogInfo(kTag, "[CMtConfCtrl::OnTerGetTerStatus_Rsp]: ter has_video %d", tStatus.videoinfo(0).has_video() ? 1 : 0);
    // The first video entry decides whether the terminal is worth viewing. The answer timer is
    // cancelled before OnPolling arms the same timer for the viewing time.
    if (tStatus.videoinfo(0).has_video() && m_bPollingReq) {
      m_cPollTimer.Cancel(this);
      OnPolling();
      m_bPollingReq = 0;
      return;
    }
  }
  // A terminal without video gets no viewing time; the next one is asked at once.
  m_cPollTimer.Cancel(this);
  m_dwPollIdx++;
  OnPollReq();
}

void CMtConfCtrl::OnChairChanged(BOOL32 bChair) {
  // The poll belongs to the chair, so losing the chair stops it through the normal stop command,
  // which also informs the API.
  if (!bChair) {
    mt::TMtPollInfo tStop;
    tStop.set_action(mt::emStop);
    PollCmd(&tStop);
    return;
  }
  if (m_pcCall == nullptr || !m_pcCall->IsCreateConf()) return;
  mt::TRpMtAddr tList(m_pcCall->CreateConfMtList());
  for (const mt::TMtAddr& t : tList.mt_addr()) {
    mt::TMtAddr tAddr(t);
    SendToMcOrPa("Ev_Mtpa_ChairInviteTer_Req", {&tAddr});
  }
  // Forgotten once the invitations are sent, so gaining the chair again does not invite the same
  // terminals a second time.
  m_pcCall->ClearCreateConf();
}

u32 CMtConfCtrl::OnPollTimer(CMessage*) {
  // An expiry already queued when the poll was paused or stopped must not restart it.
  if (m_tPollInfo.action() != mt::emStart) return 1;
  // The one timer has two meanings. With the flag set, the status answer is overdue and the index
  // moves on; otherwise the viewing time is over and OnPolling has already advanced the index.
  if (m_bPollWaitAnswer) {
    // The status answer of the terminal at the index never came.
    MtLogError(kTag, "[CMtConfCtrl::OnPollTimer] no status of poll index %d, the next one is asked", m_dwPollIdx);
    m_bPollWaitAnswer = 0;
    m_bPollingReq = 0;
    m_dwPollIdx++;
  }
  OnPollReq();
  return 1;
}
