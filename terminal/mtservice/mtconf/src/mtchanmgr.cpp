// CMtChanMgr: the channel table, the routing by channel key, the send
// budget and the estimation poll.
#include "mtchanmgr.h"

#include <algorithm>
#include <cstdio>

#include "mtcall.h"
#include "mtchan.h"
#include "mtlog/mtlog.h"
#include "mtsrvhandlerutil.h"

namespace {

CMtChanMgr* g_pcChanMgr = nullptr;
const char* const kTag = MT_SRV_CONF_LOG_TAG;

// Returns null for a type that has no class, which InitChannels uses to end its count. The caller
// owns the new object.
CMtChan* NewChan(CAbstractIns* pcIns, u32 emType) {
  switch (emType) {
    case mt::emChanSendAudio:
    case mt::emChanRecvAudio:
      return new CMtAudChan(pcIns);
    case mt::emChanSendAssAudio:
    case mt::emChanRecvAssAudio:
      return new CMtAssAudChan(pcIns);
    case mt::emChanSendVideo:
    case mt::emChanRecvVideo:
      return new CMtVidChan(pcIns);
    case mt::emChanSendAssVideo:
    case mt::emChanRecvAssVideo:
      return new CMtAssVidChan(pcIns);
    case mt::emChanSendFecc:
    case mt::emChanRecvFecc:
      return new CMtFeccChan(pcIns);
    default:
      return nullptr;
  }
}

}  // namespace

CMtChanMgr::CMtChanMgr(CAbstractIns* pcIns, CMtCall* pcCall) : CMtServiceAbstractHandler(pcIns), m_pcCall(pcCall) {
  Reset();
}

// The table owns its channels and they are deleted here; Release() only releases them and leaves
// the objects in place.
CMtChanMgr::~CMtChanMgr() {
  for (auto& apc : m_apcChan)
    for (CMtChan*& pc : apc) {
      delete pc;
      pc = nullptr;
    }
}

CMtChanMgr* CMtChanMgr::GetInstance(CAbstractIns* pcIns, CMtCall* pcCall) {
  // Only the call that creates the object uses its arguments. Later calls return the same manager
  // whatever pcCall they pass, until DestroyInstance has run.
  if (g_pcChanMgr == nullptr) g_pcChanMgr = new CMtChanMgr(pcIns, pcCall);
  return g_pcChanMgr;
}

void CMtChanMgr::DestroyInstance() {
  delete g_pcChanMgr;
  g_pcChanMgr = nullptr;
}

// Each of the two status records is left with one idle entry rather than empty. Zeroing
// m_wSndVidAllocBit also clears the fallback that MtSndVidPart uses when audio takes the whole
// total. The two band limits and the channels themselves are not touched.
void CMtChanMgr::Reset() {
  m_tAssSndVidStatus.Clear();
  m_tAssSndVidStatus.add_ass_vid_snd()->set_chan_state(mt::emChanIdle);
  m_tAssRcvVidStatus.Clear();
  m_tAssRcvVidStatus.add_ass_vid_rcv()->set_chan_state(mt::emChanIdle);
  m_tDualStreamSender.Clear();
  m_bRemoteLoop = 0;
  m_wSndTotolBit = m_wSndAudAllocBit = m_wSndVidAllocBit = 0;
  m_bUIVidOffCmd = 0;
}

void CMtChanMgr::RegisterMsgHandlers() {
  // A name in this table is handled by the manager itself; HandleMsg routes other names to a
  // channel. A new manager message therefore needs a row here, which both registers and subscribes
  // it. Handlers may be shared: the camera commands all go to SendFeccCmd, and both address
  // commands go to ConfSetChanAddr_Cmd.
  const std::pair<const char*, u32 (CMtChanMgr::*)(CMtMsg*, u32, u32)> kRows[] = {
      {"Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd", &CMtChanMgr::OnRePortPCEncStatisCmd},
      {"Ev_MT_BLL_Conf_PcAssStream_Cmd", &CMtChanMgr::OnPcAssStream},
      {"Ev_MT_BLL_Conf_VideoAssStream_Cmd", &CMtChanMgr::OnVideoAssStream},
      {"Ev_MT_BLL_Conf_ChanActive_Cmd", &CMtChanMgr::OnChanActive_Cmd},
      {"Ev_MT_BLL_Conf_GetDualStreamSender_Req", &CMtChanMgr::OnGetDualStreamSender_Req},
      {"Ev_MT_BLL_Conf_AssSndSream_Status_Req", &CMtChanMgr::OnAssSndStreamStatus_Req},
      {"Ev_MT_BLL_Conf_AssRcvSream_Status_Req", &CMtChanMgr::OnAssRcvStreamStatus_Req},
      {"Ev_MT_BLL_Conf_RemoteLoop_Cmd", &CMtChanMgr::OnRemoteLoop_Cmd},
      {"Ev_Mtpa_DualStreamSender_Ntf", &CMtChanMgr::OnDualStreamSender_Ntf},
      {"Ev_Mtpa_McAdjustRes_Ntf", &CMtChanMgr::OnMcuAdjustRes_Ntf},
      {"Ev_Mtpa_McAdjustFps_Ntf", &CMtChanMgr::OnMcuAdjustFps_Ntf},
      {"Ev_Mtpa_McReqTerSendAss_Cmd", &CMtChanMgr::OnMcReqTerSendAss_Cmd},
      {"Ev_Mtpa_ConfSetChanRcvAddr_Cmd", &CMtChanMgr::ConfSetChanAddr_Cmd},
      {"Ev_Mtpa_ConfSetChanSndAddr_Cmd", &CMtChanMgr::ConfSetChanAddr_Cmd},
      {"Ev_MT_BLL_Conf_MainVideoOff_Cmd", &CMtChanMgr::OnMainVideoOff_Cmd},
      {"Ev_MT_CodecBweStatus_Ntf", &CMtChanMgr::OnCodecBweStatus_Ntf},
      {"Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd", &CMtChanMgr::SendFeccCmd},
      {"Ev_MT_BLL_Conf_FeccCameraSelect_Cmd", &CMtChanMgr::SendFeccCmd},
      {"Ev_MT_BLL_Conf_FeccCameraFocus_Cmd", &CMtChanMgr::SendFeccCmd},
      {"Ev_MT_BLL_Conf_FeccCameraZoom_Cmd", &CMtChanMgr::SendFeccCmd},
      {"Ev_MT_BLL_Conf_FeccCameraBright_Cmd", &CMtChanMgr::SendFeccCmd},
      {"Ev_MT_BLL_Conf_FeccCameraPreset_Cmd", &CMtChanMgr::SendFeccCmd},
      {"Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd", &CMtChanMgr::SendFeccCmd},
      {"Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd", &CMtChanMgr::SendFeccCmd},
      {"Ev_Mtpa_FeccMsg_Ntf", &CMtChanMgr::OnFeccMsg_Ntf},
      {"Ev_MT_CodecNeedKeyFrame_Ntf", &CMtChanMgr::OnCodecFastUpdate},
      {"Ev_Mtpa_PrimoVideoOff_Ntf", &CMtChanMgr::OnPrimoVideoOffInd},
      {"Ev_Rtc_SendAssState_Ntf", &CMtChanMgr::OnSendAssState_Ntf},
      {"Ev_Rtc_RecvAssState_Ntf", &CMtChanMgr::OnRecvAssState_Ntf},
  };
  // The map is used only for its keys: the names are subscribed in sorted order and each one once.
  std::map<std::string, int> mapSorted;
  for (const auto& r : kRows) {
    RegMsgHandler(r.first, r.second);
    mapSorted.emplace(r.first, 0);
  }
  // These ten event numbers are accepted and do nothing.
  for (u32 dwEv = 29446; dwEv <= 29455; dwEv++) RegNexEventHandler(dwEv, &CMtChanMgr::OnIgnoredTimer);
  RegNexEventHandler(EV_MTCHAN_PRIMVIDOFF_TIMER, &CMtChanMgr::OnPrimoVideoOffTimerInd);
  RegNexEventHandler(EV_MTCHAN_BWE_TIMER, &CMtChanMgr::OnGetBweStatus_Timer);
  mt::TSubsMsgID tList;
  for (const auto& t : mapSorted) tList.add_msgid(t.first);
  SubscribeMsg(tList);
}

u32 CMtChanMgr::InitChannels() {
  RegisterMsgHandlers();
  m_mapChanNum.clear();
  if (m_pcCall != nullptr) {
    for (const auto& t : m_pcCall->GetChanNum()) {
      // The table has five columns and twelve rows; nothing else is kept.
      if (t.first >= MT_CHAN_TYPE_ROWS) continue;
      // A larger count is cut to the width of the table, so the index used below stays inside
      // m_apcChan.
      m_mapChanNum[t.first] = std::min<u32>(t.second, MT_CHAN_MAX_PER_TYPE);
    }
  }
  // All channels are created before the first InitChan runs further down, so the table and its
  // counts are complete by the time a channel is initialised.
  for (u32 dwType = 0; dwType < MT_CHAN_TYPE_OBJS; dwType++) {
    const auto it = m_mapChanNum.find(dwType);
    if (it == m_mapChanNum.end()) continue;
    u32 dwMade = 0;
    for (; dwMade < it->second; dwMade++) {
      CMtChan* pc = NewChan(GetIns(), dwType);
      if (pc == nullptr) break;
      m_apcChan[dwType][dwMade] = pc;
    }
    // The count becomes the number really created, so it is 0 for a type NewChan does not know.
    // GetChan and the loops over GetChanNum rely on this to avoid a null entry.
    it->second = dwMade;
  }
  m_tChanDsInfo.Clear();
  for (u32 dwType = 0; dwType < MT_CHAN_TYPE_OBJS; dwType++) {
    // Every type gets a row, even one without channels, because SetChanDsInfo uses the type as the
    // row number.
    mt::TChanDsInfo* pt = m_tChanDsInfo.add_chan_info();
    pt->set_chan_type(static_cast<mt::EmMtChanType>(dwType));
    for (u32 i = 0; i < GetChanNum(dwType); i++) {
      m_apcChan[dwType][i]->InitChan(dwType, i, m_pcCall);
      // The record is added after InitChan, so a SetChanDsInfo for this channel before this point
      // is dropped by the index check there.
      pt->add_one_chan_info();
    }
  }
  return 1;
}

u32 CMtChanMgr::GetChanNum(u32 emType) const {
  const auto it = m_mapChanNum.find(emType);
  return it != m_mapChanNum.end() ? it->second : 0;
}

// The bounds are tested before the table is read, so callers may pass a type and index taken
// straight from a message. Null means there is no such channel.
CMtChan* CMtChanMgr::GetChan(u32 emType, u32 dwIndex) const {
  if (emType >= MT_CHAN_TYPE_ROWS || dwIndex >= MT_CHAN_MAX_PER_TYPE) return nullptr;
  return dwIndex < GetChanNum(emType) ? m_apcChan[emType][dwIndex] : nullptr;
}

// Messages the manager registered are handled here; others go to the channel named by the handle
// in their first body. 0 is returned when there is no message or no such handle, 1 when the handle
// leads to no usable channel, and otherwise the channel's own result.
u32 CMtChanMgr::HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) return 0;
  const std::string& strName = pcMsg->GetMsgId();
  if (IsMsgRegistered(strName)) return CMtServiceAbstractHandler::HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
  const mt::TMtConfHandle* ptHandle = MtSrvBodyAs<mt::TMtConfHandle>(pcMsg, 0);
  if (ptHandle == nullptr) return 0;
  if (!ptHandle->has_app_chan()) {
    MtLogError(kTag, "[CMtChanMgr::HandleMsg] !ptHandler->has_app_chan(), msgStr=%s\n", strName.c_str());
    return 1;
  }
  // The low 16 bits are the type and the high 16 bits the index: 0x00010002 is channel 1 of type
  // 2.
  const u32 dwType = ptHandle->app_chan() & 0xFFFF;
  const u32 dwIndex = ptHandle->app_chan() >> 16;
  MtLogDebug(kTag, "[CMtChanMgr::HandleMsg] wChanType=%d, wIndex=%d, msg=%s", dwType, dwIndex, strName.c_str());
  CMtChan* pcChan = GetChan(dwType, dwIndex);
  if (pcChan == nullptr) return 1;
  // A connected channel takes only messages carrying the chan value it holds, so one meant for an
  // earlier connection of the same slot does not reach it. The connected notification is exempt
  // and may bring a different value. A channel that is not connected skips the test.
  if (pcChan->IsConnected() && strName != "Ev_Mtpa_ChanConnected_Ntf" &&
      pcChan->GetConfHandler().chan() != ptHandle->chan()) {
    MtLogError(kTag,
               "[CMtChanMgr::HandleMsg] error,pChan->GetConfHandler()->chan()=%d, ptHandler->chan()=%d, hAppChan=%d, "
               "str=%s ",
               pcChan->GetConfHandler().chan(), ptHandle->chan(), ptHandle->app_chan(), strName.c_str());
    return 1;
  }
  return pcChan->HandleMsg(pcMsg, dwSrcIID, dwSrcNode);
}

u32 CMtChanMgr::HandleNexEvent(CMessage* pcMsg) { return CMtServiceAbstractHandler::HandleNexEvent(pcMsg); }

// Ends the use of the channels for a call without deleting them. The manager's own state is
// cleared first, then the channels are released, and the timers are stopped last.
void CMtChanMgr::Release() {
  Reset();
  MtLogInfo(kTag, "[CMtChanMgr::Release]...");
  for (u32 dwType = 0; dwType < MT_CHAN_TYPE_OBJS; dwType++)
    for (u32 i = 0; i < GetChanNum(dwType); i++) m_apcChan[dwType][i]->Release();
  KillTimer(EV_MTCHAN_PRIMVIDOFF_TIMER);
  // A poll of an ended call would only reach a released encoder.
  KillTimer(EV_MTCHAN_BWE_TIMER);
}

void CMtChanMgr::SetChanDsInfo(u32 emType, u32 dwIndex, const mt::TOneChanDSInfo& tInfo) {
  // A type or index without a record is ignored, and nothing is published.
  if (emType >= static_cast<u32>(m_tChanDsInfo.chan_info_size())) return;
  mt::TChanDsInfo* pt = m_tChanDsInfo.mutable_chan_info(static_cast<int>(emType));
  if (dwIndex >= static_cast<u32>(pt->one_chan_info_size())) return;
  mt::TOneChanDSInfo* ptOne = pt->mutable_one_chan_info(static_cast<int>(dwIndex));
  *ptOne = tInfo;
  // Whoever reads the data share reads no media key.
  ptOne->clear_encry_key();
  // The whole table is written each time, not just the changed record.
  MtSrvWriteKey("emMt_Rt_ChanInfo", m_tChanDsInfo);
}

// ---- Send budget ---------------------------------------------------------------------------

void CMtChanMgr::SetSndTotalMaxBitrate() {
  // An up bitrate of 0, or no call at all, sets no limit of its own. With 0, a local band of 8192
  // and a peer band of 2048 the total is 2048. The result goes only to the data share; channel
  // rates follow when VidSndChanBitrateAdjust next reads it back.
  const u16 wUp = m_pcCall != nullptr ? m_pcCall->GetUpBitrate() : 0;
  const u16 wTotal = std::min({wUp == 0 ? static_cast<u16>(MT_CHAN_MAX_BITRATE) : wUp, m_wLocalPhyBand, m_wPeerPhyBand});
  mt::TU16 tTotal;
  tTotal.set_value(wTotal);
  if (mtDscSetData("emMt_Rt_TotalSndBitrate", &tTotal) != 0)
    MtLogError(kTag, "SetSndTotalMaxBitrate  emMt_Rt_TotalSndBitrate error");
}

u16 CMtChanMgr::GetSndTotalMaxBitrate() const {
  mt::TU16 tTotal;
  // A failed read counts as a total of 0. Audio then gets 0 as well, and MtSndVidPart falls back
  // to the previous video part.
  if (mtDscGetData("emMt_Rt_TotalSndBitrate", &tTotal) != 0) {
    MtLogError(kTag, "GetSndTotalMaxBitrate  emMt_Rt_TotalSndBitrate error");
    return 0;
  }
  return static_cast<u16>(std::min<u32>(tTotal.value(), MT_CHAN_MAX_BITRATE));
}

u32 CMtChanMgr::ConnectedNum(u32 emType) const {
  u32 n = 0;
  for (u32 i = 0; i < GetChanNum(emType); i++) n += m_apcChan[emType][i]->IsConnected() ? 1 : 0;
  return n;
}

// Only *pwSnd is computed. *pwRcv is read for the log line and never written, so the caller must
// set it beforehand.
void CMtChanMgr::GetAudTotalBitrate(u16* pwSnd, u16* pwRcv) const {
  *pwSnd = MtSndAudTotal(GetSndTotalMaxBitrate(), ConnectedNum(mt::emChanSendAudio), ConnectedNum(mt::emChanSendAssAudio));
  MtLogInfo(kTag, "[CMtChanMgr::GetAudTotalBitrate] wTotalAudSnd=%d,  wTotalAudRcv =%d", *pwSnd, *pwRcv);
}

// Copies the send video and send dual-stream video channels into slots. It is a snapshot: a change
// to a slot reaches the channel only when the caller writes it back. A slot without a channel
// keeps bExists false.
TMtSndVidSlots CMtChanMgr::Slots() const {
  TMtSndVidSlots tSlots;
  const std::pair<u32, TMtSndVidSlot*> kKinds[] = {{mt::emChanSendVideo, tSlots.atMain},
                                                   {mt::emChanSendAssVideo, tSlots.atAss}};
  for (const auto& k : kKinds) {
    for (u32 i = 0; i < MT_CHAN_MAX_PER_TYPE; i++) {
      const CMtChan* pc = GetChan(k.first, i);
      if (pc == nullptr) continue;
      TMtSndVidSlot& t = k.second[i];
      t.bExists = true;
      t.bConnected = pc->IsConnected();
      t.dwRation = pc->GetVidRation();
      t.wChanMax = pc->GetChanMaxBitrate();
      t.wCur = pc->GetCurBitrate();
      t.wPeer = pc->GetPeerBitrate();
      t.wMedianet = pc->GetMedianetBitrate();
    }
  }
  return tSlots;
}

// Sets the rate of each connected channel of one send video kind from its percentage. It takes a
// fresh snapshot, so new percentages and m_wSndVidAllocBit must be stored before the call. A
// channel whose peer rate is 0 keeps its bitrate.
void CMtChanMgr::ApplyToKind(u32 emType) {
  const TMtSndVidSlots tSlots = Slots();
  const TMtSndVidSlot* pat = emType == mt::emChanSendVideo ? tSlots.atMain : tSlots.atAss;
  for (u32 i = 0; i < MT_CHAN_MAX_PER_TYPE; i++) {
    u16 wRate = 0;
    if (pat[i].bConnected && MtShareRate(pat[i], m_wSndVidAllocBit, &wRate)) GetChan(emType, i)->SetBitrate(wRate);
  }
}

void CMtChanMgr::AdjustOne(u32 emType, u32 dwIndex) {
  CMtChan* pc = GetChan(emType, dwIndex);
  // This test also covers an index outside the table, so it has to come before the slot arrays are
  // indexed.
  if (pc == nullptr) return;
  const TMtSndVidSlots tSlots = Slots();
  const TMtSndVidSlot& t = emType == mt::emChanSendVideo ? tSlots.atMain[dwIndex] : tSlots.atAss[dwIndex];
  pc->SetBitrate(MtAdjustOneRate(t, m_wSndVidAllocBit));
}

// Recomputes the send budget, then applies it according to dwReason. 1 and 3 work out the
// percentages anew and apply them to both kinds, 2 applies the existing percentages, and 4 and 5
// adjust the single channel dwIndex of main or dual-stream video. Another value only refreshes the
// budget. With a total of 1024 and one audio channel, audio takes 192 and 832 is left for video.
void CMtChanMgr::VidSndChanBitrateAdjust(u32 dwReason, u32 dwIndex) {
  m_wSndTotolBit = GetSndTotalMaxBitrate();
  u16 wRcv = 0;
  GetAudTotalBitrate(&m_wSndAudAllocBit, &wRcv);
  // The last argument is the value from the previous run, so the total and the audio part must be
  // updated first and this member must not be cleared before the call.
  m_wSndVidAllocBit = MtSndVidPart(m_wSndTotolBit, m_wSndAudAllocBit, m_wSndVidAllocBit);
  MtLogInfo(kTag, "[CMtChanMgr::VidSndChanBitrateAdjust] reason=%d, index=%d, vid=%d, total=%d, aud=%d", dwReason,
            dwIndex, m_wSndVidAllocBit, m_wSndTotolBit, m_wSndAudAllocBit);
  switch (dwReason) {
    case 1:
    case 3: {
      const mt::TVidBitRationCfg tCfg = MtSrvReadKey<mt::TVidBitRationCfg>("emMt_Cfg_VidBitRation");
      const bool bMulti = MtSrvReadKey<mt::TMTHDMultiVideo>("emHD_Cfg_MultiVideo").emmvtype() == mt::emHDMultiStream;
      const u32 emStrategy = tCfg.ration_strategy();
      TMtSndVidSlots tSlots = Slots();
      // The rule matters only to the two priority strategies; the user-defined one takes its
      // figures from tCfg.
      MtAllocVidRation(emStrategy, emStrategy == mt::EmMainVidPri ? m_tMainVidPriRule : m_tAssVidPriRule, bMulti,
                       m_wSndTotolBit, tCfg, &tSlots);
      for (u32 i = 0; i < MT_CHAN_MAX_PER_TYPE; i++) {
        // The percentages must be back in the channels before ApplyToKind, which reads them from
        // there. Slots the strategy left alone get their old value again.
        if (CMtChan* pc = GetChan(mt::emChanSendVideo, i)) pc->SetVidRation(tSlots.atMain[i].dwRation);
        if (CMtChan* pc = GetChan(mt::emChanSendAssVideo, i)) pc->SetVidRation(tSlots.atAss[i].dwRation);
      }
      ApplyToKind(mt::emChanSendVideo);
      ApplyToKind(mt::emChanSendAssVideo);
      break;
    }
    case 2:
      ApplyToKind(mt::emChanSendVideo);
      ApplyToKind(mt::emChanSendAssVideo);
      break;
    case 4:
      AdjustOne(mt::emChanSendVideo, dwIndex);
      break;
    case 5:
      AdjustOne(mt::emChanSendAssVideo, dwIndex);
      break;
    default:
      break;
  }
}

// ---- Estimation ----------------------------------------------------------------------------

u32 CMtChanMgr::OnGetBweStatus_Timer(CMessage*) {
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_CodecGetBweStatus_Cmd");
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  MtLogDebug(kTag, "[CMtChanMgr::OnGetBweStatus_Timer] ...");
  return 1;
}

u32 CMtChanMgr::OnCodecBweStatus_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TCodecBweStatus* ptStatus = MtSrvBodyAs<mt::TCodecBweStatus>(pcMsg, 0);
  if (ptStatus == nullptr) return 1;
  TMtSndVidSlots tSlots = Slots();
  const TMtBweResult tRes = MtBweDecide(*ptStatus, m_wSndVidAllocBit, &tSlots);
  for (u32 i = 0; i < MT_CHAN_MAX_PER_TYPE; i++) {
    // The estimates are written back before the result is examined, so they are kept even if the
    // pass stopped at a zero limit. AdjustOne uses them later as a bound.
    if (CMtChan* pc = GetChan(mt::emChanSendVideo, i)) pc->SetMedianetBitrate(tSlots.atMain[i].wMedianet);
    if (CMtChan* pc = GetChan(mt::emChanSendAssVideo, i)) pc->SetMedianetBitrate(tSlots.atAss[i].wMedianet);
  }
  // This return comes before the timer is set, so a peer that takes no adjustment is not polled
  // again from here.
  if (tRes.bPeerNoAdjust) {
    MtLogInfo(kTag, tRes.bPeerNoAdjustAss
                        ? "[CMtChanMgr::OnCodecBweStatus_Ntf] peer ass_stream not support bitrate adjust"
                        : "[CMtChanMgr::OnCodecBweStatus_Ntf] peer mainstream not support bitrate adjust");
    return 1;
  }
  // Arming comes before the mixed test: an answer that cannot be used now still leads to another
  // poll.
  if (tRes.bRearm) SetTimer(EV_MTCHAN_BWE_TIMER, MT_CHAN_BWE_MS, 0);
  if (tRes.bMixed) {
    MtLogError(kTag, "[CMtChanMgr::OnCodecBweStatus_Ntf] the reciever qwid or direction is not same in these Codec stream");
    MtLogError(kTag, "[CMtChanMgr::OnCodecBweStatus_Ntf] not adjust");
    return 1;
  }
  // GetChan needs no null test here, because MtBweDecide lists only slots that exist and are
  // connected.
  for (const TMtBweSet& t : tRes.vecSet)
    GetChan(t.bAss ? mt::emChanSendAssVideo : mt::emChanSendVideo, t.dwIndex)->SetBitrate(t.wRate);
  if (tRes.bZeroLimit)
    MtLogInfo(kTag, "[CMtChanMgr::OnCodecBweStatus_Ntf] not adjust ass Chan, peerBitrate or maxBitrate is 0");
  return 1;
}

// ---- Timers --------------------------------------------------------------------------------

u32 CMtChanMgr::OnIgnoredTimer(CMessage*) { return 1; }

u32 CMtChanMgr::OnPrimoVideoOffTimerInd(CMessage*) {
  // Without a call the state counts as idle, and the notification is posted only while the call is
  // point to point. A timer that fires after the call has left that state has no effect.
  const u32 dwState = m_pcCall != nullptr ? m_pcCall->GetCallState() : static_cast<u32>(mt::emCallIdle);
  MtLogInfo(kTag, "[CMtChanMgr::OnPrimoVideoOffTimerInd]  state =%d", dwState);
  if (dwState != mt::emCallP2P) return 1;
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_PrimoVideoOff_Ntf");
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  return 1;
}

// ---- Dumps ---------------------------------------------------------------------------------

std::string CMtChanMgr::Show() const {
  char achLine[192];
  // snprintf bounds the write, so a longer line would be cut to 191 characters plus the
  // terminator.
  snprintf(achLine, sizeof achLine,
           "m_wLocalPhyBand=%d, m_wPeerPhyBand=%d, m_wSndTotolBit=%d,m_wSndAudAllocBit=%d, m_wSndVidAllocBit=%d,  "
           "m_bUIVidOffCmd=%d",
           m_wLocalPhyBand, m_wPeerPhyBand, m_wSndTotolBit, m_wSndAudAllocBit, m_wSndVidAllocBit, m_bUIVidOffCmd);
  return achLine;
}

// Prints the manager's own figures first, then lets each created channel print itself in order of
// type and index.
void CMtChanMgr::Dump() {
  MtTracePrintf("%s\n", Show().c_str());
  for (u32 dwType = 0; dwType < MT_CHAN_TYPE_OBJS; dwType++)
    for (u32 i = 0; i < GetChanNum(dwType); i++) m_apcChan[dwType][i]->Dump();
}
