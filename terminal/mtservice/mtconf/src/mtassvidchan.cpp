// CMtAssVidChan: the dual-stream video channels, fed by the local encoder
// or by a PC client through the media switch.
#include "mtcall.h"
#include "mtchan.h"
#include "mtchanmgr.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtlog/mtlog.h"
#include "mtport/mtrpcclient.h"
#include "mtsrvhandlerutil.h"
#include "structnet.pb.h"

namespace {
const char* const kTag = MT_SRV_CONF_LOG_TAG;
}  // namespace

void CMtAssVidChan::RegisterMsgHandlers() {
  CMtVidChan::RegisterMsgHandlers();
  RegChanMsg("Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd", &CMtAssVidChan::OnRePortPCEncStatisCmd);
  RegChanMsg("Ev_MT_BLL_Conf_PcAssStream_Cmd", &CMtAssVidChan::OnPcAssStream);
  RegChanMsg("Ev_MT_BLL_Conf_VideoAssStream_Cmd", &CMtAssVidChan::OnVideoAssStream);
  RegChanMsg("Ev_MT_BLL_Conf_ChanActive_Cmd", &CMtAssVidChan::OnChanActive_Cmd);
}

bool CMtAssVidChan::MayTakePcStream(const std::string& strSession) const {
  return m_strPcSession.empty() || m_strPcSession == strSession;
}

u32 CMtAssVidChan::OnPcAssStream(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptOpen = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptOpen == nullptr) return 1;
  MtLogInfo(kTag, "[CMtAssVidChan::OnPcAssStream] bOpen=%d, chanType=%s, chanstate=%s, chanIdx=%d", ptOpen->value(),
            TypeName(), StateName(), m_dwChanIndex);
  if (!MayTakePcStream(pcMsg->GetSessionId())) {
    MtLogError(kTag, "[CMtAssVidChan::OnPcAssStream] another session holds the stream, refused");
    return 1;
  }
  m_strPcSession = pcMsg->GetSessionId();
  if (ptOpen->value()) {
    const mt::TNetAddr* ptRtcp = MtSrvBodyAs<mt::TNetAddr>(pcMsg, 1);
    if (ptRtcp == nullptr) return 1;
    m_tPcRtcpAddr = *ptRtcp;
    if (m_pcCall != nullptr) m_pcCall->ModifyAssCapAndSendTopa();
    m_emVidLab = mt::emPcStreamVidLab;
    mt::TU32 tLab;
    tLab.set_value(mt::emPcStreamVidLab);
    PostPeer("Ev_Mtpa_OpenAssStream_Cmd", {&tLab});
    return 1;
  }
  if (m_emChanState == mt::emChanIdle) {
    MtLogError(kTag, "[CMtAssVidChan::OnPcAssStream] close while idle");
    m_strPcSession.clear();
    return 1;
  }
  mt::TBOOL32 tTrue;
  tTrue.set_value(true);
  PostPeer("Ev_Mtpa_CloseStream_Cmd", {&m_tHandle, &tTrue});
  return 1;
}

u32 CMtAssVidChan::OnVideoAssStream(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptOpen = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptOpen == nullptr) return 1;
  MtLogInfo(kTag, "[CMtAssVidChan::OnVideoAssStream] bOpen=%d", ptOpen->value());
  if (ptOpen->value()) {
    if (m_emChanState != mt::emChanIdle) {
      MtLogError(kTag, "[CMtSendAssVideoChan::OnVideoAssStream] chan connected already, open failed");
      return 1;
    }
    if (m_pcCall != nullptr) m_pcCall->ModifyAssCapAndSendTopa();
    m_emVidLab = mt::emVideoStreamVidLab;
    mt::TU32 tLab;
    tLab.set_value(mt::emVideoStreamVidLab);
    PostPeer("Ev_Mtpa_OpenAssStream_Cmd", {&tLab});
    return 1;
  }
  if (m_emChanState == mt::emChanIdle) {
    MtLogError(kTag, "[CMtAssVidChan::OnVideoAssStream] close while idle");
    return 1;
  }
  mt::TBOOL32 tTrue;
  tTrue.set_value(true);
  PostPeer("Ev_Mtpa_CloseStream_Cmd", {&m_tHandle, &tTrue});
  return 1;
}

u32 CMtAssVidChan::OnChanActive_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptActive = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptActive == nullptr) return 1;
  PostPeer("Ev_Mtpa_ChanActive_Cmd", {&m_tHandle, ptActive});
  return 1;
}

u32 CMtAssVidChan::OnRePortPCEncStatisCmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TVidEncStatistic* ptStat = MtSrvBodyAs<mt::TVidEncStatistic>(pcMsg, 0);
  if (ptStat == nullptr) return 1;
  mt::TVidEncStatistic tStat(*ptStat);
  tStat.set_type(mt::emVidAssEncoder);
  tStat.set_vid_enc_id(mt::em1st);
  mt::TCodecStatistic tAll = MtSrvReadKey<mt::TCodecStatistic>("emMt_Rt_CodecStatistic");
  if (tAll.ass_vid_enc_static_size() == 0) tAll.add_ass_vid_enc_static();
  *tAll.mutable_ass_vid_enc_static(0) = tStat;
  MtSrvWriteKey("emMt_Rt_CodecStatistic", tAll);
  return 1;
}

u32 CMtAssVidChan::OnChanConnected(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtAssVidChan::OnChanConnected],  m_emChanState =%s, chanType=%s, chanIndex=%d, emVidLab=%d",
            StateName(), TypeName(), m_dwChanIndex, m_emVidLab);
  if (m_emChanState != mt::emChanIdle) return 1;
  const mt::TMtConfHandle* ptHandle = MtSrvBodyAs<mt::TMtConfHandle>(pcMsg, 0);
  const mt::TMtChanAddr* ptAddr = MtSrvBodyAs<mt::TMtChanAddr>(pcMsg, 1);
  const mt::TMtAVChanParam* ptParam = MtSrvBodyAs<mt::TMtAVChanParam>(pcMsg, 2);
  if (ptHandle == nullptr || ptAddr == nullptr || ptParam == nullptr) return 1;
  m_tHandle.set_chan(ptHandle->chan());
  m_tChanAddr = *ptAddr;
  m_tRpVidChanParam = ptParam->vid_chan_param();
  if (m_tRpVidChanParam.vid_param_size() > 0) {
    m_tVidChanParam = m_tRpVidChanParam.vid_param(0);
    m_bNatTraversal = m_tVidChanParam.is_nat_traversal() ? 1 : 0;
  }
  if (IsSend()) {
    if (m_emVidLab == mt::emVideoStreamVidLab) {
      PostChanAddrToMtmp();
      if (!StartSendRecvVideo()) return 1;
      NotifyToMtmpAssVidState(mt::emChanConnected);
    } else if (m_emVidLab == mt::emPcStreamVidLab) {
      StartSwitchData();
      SendPcAssChanParam();
    }
    SetChanState(mt::emChanConnected);
  } else {
    const bool bH323 = m_pcCall != nullptr && m_pcCall->GetConfProtocol() == mt::em323;
    if (bH323 && !bActive) {
      // The peer grants the stream later; nothing decodes until then.
      m_emChanState = mt::emChanConnected;
      UpdateDsInfo();
      SetAssVidState();
      return 1;
    }
    if (!bH323) bActive = 1;
    PostChanAddrToMtmp();
    if (!StartSendRecvVideo()) return 1;
    SetChanState(mt::emChanConnected);
  }
  SetAssVidState();
  return 1;
}

u32 CMtAssVidChan::OnChanRecvState(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptActive = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 1);
  if (ptActive == nullptr) return 1;
  MtLogInfo(kTag, "[CMtAssVidChan::OnChanRecvState] bActive is %d, ptActive->value() is %d", bActive,
            ptActive->value());
  if (IsSend() || !IsConnected()) {
    MtLogError(kTag, "[CMtAssVidChan::OnChanRecvState] error");
    return 1;
  }
  if (!ptActive->value()) {
    MtLogError(kTag, "[CMtAssVidChan::OnChanRecvState] recv inactive msg, not handle this msg");
  } else if (!bActive) {
    bActive = 1;
    PostChanAddrToMtmp();
    if (StartSendRecvVideo()) SetChanState(mt::emChanConnected);
  }
  SetAssVidState();
  return 1;
}

u32 CMtAssVidChan::OnChanDisConnected(CMtMsg*, u32, u32) {
  if (m_emChanState == mt::emChanIdle) {
    MtLogDebug(kTag, "[CMtAssVidChan::OnChanDisConnected] m_emChanState is idle");
    SetAssVidState();
    return 1;
  }
  MtLogInfo(kTag, "[CMtAssVidChan::OnChanDisConnected] chanType=%s, emVidLab=%d", TypeName(), m_emVidLab);
  if (IsSend()) {
    if (m_emVidLab == mt::emVideoStreamVidLab) {
      StopSendRecvVideo();
      NotifyToMtmpAssVidState(mt::emChanIdle);
    } else if (m_emVidLab == mt::emPcStreamVidLab) {
      StopSwitchData();
      PostKeep("Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf", {}, m_strPcSession);
    }
  } else {
    StopSendRecvVideo();
    bActive = 0;
  }
  SetChanState(mt::emChanIdle);
  SetAssVidState();
  Reset();
  return 1;
}

u32 CMtAssVidChan::OnPeerIFrameRequest(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  MtLogInfo(kTag, "[CMtSendAssVideoChan::OnPeerIFrameRequest], chantype=%s, chanstate=%s", TypeName(), StateName());
  if (!IsSend() || m_emChanState == mt::emChanIdle) {
    MtLogInfo(kTag, "[CMtSendAssVideoChan::OnPeerIFrameRequest] error");
    return 1;
  }
  if (m_emVidLab == mt::emVideoStreamVidLab) return CMtVidChan::OnPeerIFrameRequest(pcMsg, dwSrcIID, dwSrcNode);
  if (m_emVidLab == mt::emPcStreamVidLab)
    PostKeep("Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf", {}, m_strPcSession);
  return 1;
}

void CMtAssVidChan::NotifyToMtmpAssVidState(u32 emState) {
  mt::TS32 tState;
  tState.set_value(static_cast<s32>(emState));
  PostKeep("Ev_MT_Codec_AssSndSream_Status_Ntf", {&tState});
  MtLogInfo(kTag, "[CMtAssVidChan::NotifyToMtmpAssVidState], emChanState =%d", emState);
}

void CMtAssVidChan::StartSwitchData() {
  const u32 dwIp = MtSrvReadKey<mt::TNetUsedInfo>("emMt_Rt_NetUsedInfo").ip();
  const bool bPxy = MtSrvReadKey<mt::TMtH323PxyCfg>("emMt_Cfg_H323Pxy").is_enable();
  RPC_AddSwitch(m_tChanAddr.local_rtp(), dwIp, m_tChanAddr.peer_rtp(), dwIp);
  if (bPxy) {
    RPC_AddSwitch(m_tChanAddr.local_rtcp(), dwIp, m_tPcRtcpAddr, dwIp);
    MtLogInfo(kTag, "[CMtAssVidChan::StartSwitchData] 1... ");
  } else {
    RPC_AddSrcSwitch(m_tChanAddr.local_rtcp(), dwIp, m_tChanAddr.peer_rtcp(), m_tPcRtcpAddr, dwIp);
    RPC_AddSrcSwitch(m_tChanAddr.local_rtcp(), dwIp, m_tPcRtcpAddr, m_tChanAddr.peer_rtcp(), dwIp);
    MtLogInfo(kTag, "[CMtAssVidChan::StartSwitchData] 2... ");
  }
}

void CMtAssVidChan::StopSwitchData() {
  const bool bPxy = MtSrvReadKey<mt::TMtH323PxyCfg>("emMt_Cfg_H323Pxy").is_enable();
  RPC_RemoveSwitch(m_tChanAddr.peer_rtp());
  if (bPxy) {
    RPC_RemoveSwitch(m_tPcRtcpAddr);
    MtLogInfo(kTag, "[CMtAssVidChan::StopSwitchData] 1... ");
  } else {
    RPC_RemoveSrcSwitch(m_tChanAddr.local_rtcp(), m_tChanAddr.peer_rtcp(), m_tPcRtcpAddr);
    RPC_RemoveSrcSwitch(m_tChanAddr.local_rtcp(), m_tPcRtcpAddr, m_tChanAddr.peer_rtcp());
    MtLogInfo(kTag, "[CMtAssVidChan::StopSwitchData] 2... ");
  }
}

void CMtAssVidChan::SendPcAssChanParam() {
  const u32 emFormat = m_tVidChanParam.video_format();
  m_tVidEncParam.set_vid_format(m_tVidChanParam.video_format());
  m_tVidEncParam.set_bitrate(m_tVidChanParam.chan_max_bitrate());
  m_tVidEncParam.set_h264_profile(m_tVidChanParam.h264_profile());
  u32 dwWidth = 0;
  u32 dwHeight = 0;
  MtResolutionToSize(m_tVidChanParam.video_resolution(), &dwWidth, &dwHeight);
  m_tVidEncParam.set_width(dwWidth);
  m_tVidEncParam.set_height(dwHeight);
  m_tVidEncParam.set_frame_rate(m_tVidChanParam.frame_rate());
  const auto tAll = MtSrvReadKey<mt::TMTAllVideoEncoderParamCfg>("emMt_Cfg_AssVidEncParam");
  const mt::TMTVideoEncoderParamCfg tCfg = tAll.param_array_size() > 0 ? tAll.param_array(0) : mt::TMTVideoEncoderParamCfg();
  if (emFormat == mt::emVH265) {
    m_tVidEncParam.set_max_key_frame_interval(tCfg.h265_keyframe_interval());
    m_tVidEncParam.set_max_quant(tCfg.h265_qual_max_value());
    m_tVidEncParam.set_min_quant(tCfg.h265_qual_min_value());
  } else if (emFormat == mt::emVH264) {
    m_tVidEncParam.set_max_key_frame_interval(tCfg.h264_keyframe_interval());
    m_tVidEncParam.set_max_quant(tCfg.h264_qual_max_value());
    m_tVidEncParam.set_min_quant(tCfg.h264_qual_min_value());
  }
  mt::TU32 tPayload;
  tPayload.set_value(m_tVidChanParam.payload());
  // The key goes to the session that owns the stream, nowhere else.
  PostKeep("Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf",
           {&m_tChanAddr.local_rtp(), &m_tChanAddr.local_rtcp(), &m_tVidEncParam, &tPayload,
            &m_tVidChanParam.encry_key()},
           m_strPcSession);
  PostKeep("Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf", {}, m_strPcSession);
}

void CMtAssVidChan::SetAssVidState() {
  mt::TAssVidStatus t;
  t.set_chan_state(static_cast<mt::EmMtChanState>(m_emChanState));
  if (mt::EmMtVidLabel_IsValid(static_cast<int>(m_emVidLab))) t.set_vid_lab(static_cast<mt::EmMtVidLabel>(m_emVidLab));
  if (!IsSend()) t.set_bactive(bActive != 0);
  if (Mgr() != nullptr) Mgr()->SetAssStatus(IsSend(), t);
  MtLogInfo(kTag, "[CMtAssVidChan::SetAssVidState] bActive is %d", bActive);
}

void CMtAssVidChan::UpdateDsInfo() {
  FillDsInfo();
  if (m_emChanState == mt::emChanConnected) {
    if (mt::EmMtVidLabel_IsValid(static_cast<int>(m_emVidLab)))
      m_tDsInfo.set_vid_label(static_cast<mt::EmMtVidLabel>(m_emVidLab));
    m_tDsInfo.set_vid_format(m_tVidChanParam.video_format());
    m_tDsInfo.set_vid_resolution(m_tVidChanParam.video_resolution());
    m_tDsInfo.set_frame_rate(m_tVidChanParam.frame_rate());
    m_tDsInfo.set_h264_profile(m_tVidChanParam.h264_profile());
    if (m_emChanType == mt::emChanSendAssVideo) {
      *m_tDsInfo.mutable_forward_rtp() = m_tChanAddr.local_rtp();
      *m_tDsInfo.mutable_forward_rtcp() = m_tChanAddr.local_rtcp();
      *m_tDsInfo.mutable_pc_rtcp() = m_tPcRtcpAddr;
    }
  }
  PublishDsInfo();
}

void CMtAssVidChan::Dump() {
  CMtVidChan::Dump();
  if (!IsSend() || m_emVidLab != mt::emPcStreamVidLab) return;
  const u32 dwIp = m_tPcRtcpAddr.ip();
  MtLogInfo(kTag, "PcRtcp: ip =%d.%d.%d.%d ,port:%d", dwIp & 0xFF, (dwIp >> 8) & 0xFF, (dwIp >> 16) & 0xFF,
            (dwIp >> 24) & 0xFF, m_tPcRtcpAddr.port());
}

void CMtAssVidChan::Reset() {
  m_tPcRtcpAddr.Clear();
  m_strPcSession.clear();
  CMtVidChan::Reset();
}
