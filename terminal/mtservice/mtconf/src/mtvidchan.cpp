// CMtVidChan: the video encoder or decoder of a main video channel, and the
// key-frame requests in both directions.
#include <algorithm>

#include "mtcall.h"
#include "mtchan.h"
#include "mtchanmgr.h"
#include "mtconfctrl.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtlog/mtlog.h"
#include "mtsrvhandlerutil.h"

namespace {

const char* const kTag = MT_SRV_CONF_LOG_TAG;

// Payload types of the encrypted forms of the static formats.
struct TEncPayloadRow {
  u32 dwFormat;
  // dwActive is the payload number expected from the peer, dwReal the one the decoder is told it
  // stands for.
  u32 dwActive;
  u32 dwReal;
};
// A format without a row, such as H.264 or H.265, gets no extra payload entry in
// StartSendRecvVideo.
constexpr TEncPayloadRow kEncPayload[] = {{mt::emVH261, 118, 31}, {mt::emVH262, 119, 33}, {mt::emVH263, 120, 34}};

}  // namespace

// For H.264 and H.265 the value is already frames per second; for other formats it is a divisor of
// 30. So 1 gives 30 and 2 gives 15, 0 is taken as 1 and gives 30, and 40 gives 0, which is raised
// to 1.
u32 CMtVidChan::EncFrameRate(u32 emFormat, u32 dwFrameRate, u32 emRes, const mt::TMTVideoEncoderParamCfg& tCfg) {
  const u32 dwF = dwFrameRate & 0xFF;
  u32 dwR = dwF;
  if (emFormat != mt::emVH264 && emFormat != mt::emVH265) dwR = (30 / (dwF == 0 ? 1 : dwF)) & 0xFF;
  dwR = std::max<u32>(dwR, 1);
  // Only the 1080 and 720p sizes have a cap; other sizes keep their rate. H.264 at 60 in 1080p
  // with a configured 30 comes out as 30.
  u32 dwCap = 0;
  if (emRes == mt::emMtHD1080i1920x1080 || emRes == mt::emMtHD1080p1920x1080) dwCap = tCfg.framerate_1080p();
  else if (emRes == mt::emMtHD720p1280x720) dwCap = tCfg.framerate_720p();
  // An unset cap must not stop the encoder.
  if (dwCap != 0) dwR = std::min(dwR, dwCap);
  return dwR;
}

// Looks for the entry with the codec's index; if several carry it, the last one wins. Without a
// match the first entry serves, and an empty list gives a default message whose zero caps
// EncFrameRate ignores. Returning a copy lets the caller pass a temporary.
mt::TMTVideoEncoderParamCfg CMtVidChan::PickEncCfg(const mt::TMTAllVideoEncoderParamCfg& tAll, u32 dwIndex) {
  const mt::TMTVideoEncoderParamCfg* pt = nullptr;
  for (const mt::TMTVideoEncoderParamCfg& t : tAll.param_array())
    if (static_cast<u32>(t.index()) == dwIndex) pt = &t;
  if (pt == nullptr && tAll.param_array_size() > 0) pt = &tAll.param_array(0);
  return pt != nullptr ? *pt : mt::TMTVideoEncoderParamCfg();
}

void CMtVidChan::RegisterMsgHandlers() {
  CMtChan::RegisterMsgHandlers();
  // The two messages run in opposite directions: the first brings the peer's wish to the local
  // encoder, the second carries the local decoder's wish to the peer.
  RegChanMsg("Ev_Mtpa_IFrame_Request_Ntf", &CMtVidChan::OnPeerIFrameRequest);
  RegChanMsg("Ev_MT_CodecNeedKeyFrame_Ntf", &CMtVidChan::OnCodecFastUpdate);
}

u32 CMtVidChan::OnChanConnected(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtVidChan::OnChanConnected]  chanType=%s, m_emChanState =%s, , ChanIndex =%d", TypeName(),
            StateName(), m_dwChanIndex);
  // A repeated connect on a channel that is already up is ignored, so the running codec is not
  // configured and started again.
  if (m_emChanState != mt::emChanIdle) return 1;
  const mt::TMtConfHandle* ptHandle = MtSrvBodyAs<mt::TMtConfHandle>(pcMsg, 0);
  const mt::TMtChanAddr* ptAddr = MtSrvBodyAs<mt::TMtChanAddr>(pcMsg, 1);
  const mt::TMtAVChanParam* ptParam = MtSrvBodyAs<mt::TMtAVChanParam>(pcMsg, 2);
  // Checked before anything is stored, so an incomplete message leaves the channel as it was.
  if (ptHandle == nullptr || ptAddr == nullptr || ptParam == nullptr) return 1;
  // Only the channel part is taken over; the other fields of the stored handle stay.
  m_tHandle.set_chan(ptHandle->chan());
  m_tChanAddr = *ptAddr;
  m_tRpVidChanParam = ptParam->vid_chan_param();
  // The first entry describes the format in use, and the whole list is kept because a receiver
  // maps all its payloads. With an empty list the earlier parameters and NAT flag stay.
  if (m_tRpVidChanParam.vid_param_size() > 0) {
    m_tVidChanParam = m_tRpVidChanParam.vid_param(0);
    m_bNatTraversal = m_tVidChanParam.is_nat_traversal() ? 1 : 0;
  }
  MtLogInfo(kTag, "m_tVidChanParam: format=%d, payload=%d, res=%d, mpi=%d, max_bit=%d, profile=%d",
            m_tVidChanParam.video_format(), m_tVidChanParam.payload(), m_tVidChanParam.video_resolution(),
            m_tVidChanParam.frame_rate(), m_tVidChanParam.chan_max_bitrate(), m_tVidChanParam.h264_profile());
  PostChanAddrToMtmp();
  // On failure the channel stays idle and nobody is notified; being idle, it still accepts a later
  // connect message.
  if (!StartSendRecvVideo()) return 1;
  SetChanState(mt::emChanConnected);
  // After the state change, so that the list holds this channel too.
  if (Mgr() != nullptr) Mgr()->NotifyMcLocAlias();
  // Only a send channel tells the conference control, and only once it counts as connected.
  if (IsSend() && m_pcCall != nullptr && m_pcCall->ConfCtrl() != nullptr) {
    m_pcCall->ConfCtrl()->OnSendStatusToPeer();
    m_pcCall->ConfCtrl()->OnVidChanConnected();
  }
  MtLogInfo(kTag, "[CMtVidChan::OnChanConnected] Post Codec Msg to Mtmp, state change to Connected");
  return 1;
}

// Configures the codec and starts it as the last step. The order is decoder or encoder settings,
// SRTP, payload mapping, encryption key, start, so the stream does not begin with settings
// missing. Returns false when the SRTP parameters cannot be sent, and then no start command goes
// out.
bool CMtVidChan::StartSendRecvVideo() {
  const u32 emFormat = m_tVidChanParam.video_format();
  if (!IsSend()) {
    const auto tDec = MtSrvReadKey<mt::TMTAllVideoDecoderParamCfg>("emMt_Cfg_VideoDecParam");
    mt::TU32 tStrategy;
    // The strategy comes from the first decoder entry; an empty list gives 0.
    tStrategy.set_value(tDec.param_array_size() > 0 ? tDec.param_array(0).type() : 0);
    mt::TBOOL32 tFb;
    // Feedback is switched on only in a SIP call whose channel offers FIR or PLI; either one is
    // enough.
    tFb.set_value(m_pcCall != nullptr && m_pcCall->GetConfProtocol() == mt::emsip &&
                  (m_tVidChanParam.is_rtcp_fbfir() || m_tVidChanParam.is_rtcp_fbpli()));
    PostCodec("Ev_MT_CodecSetVidDecLostPackStrategy_Cmd", {&tStrategy, &tFb});
    const u32 dwState = m_pcCall != nullptr ? m_pcCall->GetCallState() : static_cast<u32>(mt::emCallIdle);
    // The delay limit is sent only in a point-to-point or multipoint call, with 1200 for the
    // former and 550 for the latter. In other states, or without a call, the codec keeps what it
    // has.
    if (dwState == mt::emCallP2P || dwState == mt::emCallMCC) {
      mt::TU8 tA;
      tA.set_value(4);
      mt::TU32 tB;
      tB.set_value(dwState == mt::emCallP2P ? 1200 : 550);
      mt::TU32 tC;
      tC.set_value(0);
      PostCodec("Ev_MT_CodecSetMaxDelay_Cmd", {&tA, &tB, &tC});
    }
  } else {
    // The assistant video channel has its own encoder configuration; other send channels use the
    // primary one.
    const char* pchKey = m_emChanType == mt::emChanSendAssVideo ? "emMt_Cfg_AssVidEncParam" : "emMt_Cfg_PriVidEncParam";
    const mt::TMTVideoEncoderParamCfg tCfg =
        PickEncCfg(MtSrvReadKey<mt::TMTAllVideoEncoderParamCfg>(pchKey), m_dwCodecIdx);
    m_tVidEncParam.set_vid_format(m_tVidChanParam.video_format());
    m_tVidEncParam.set_bitrate(m_tVidChanParam.chan_max_bitrate());
    m_tVidEncParam.set_h264_profile(m_tVidChanParam.h264_profile());
    u32 dwWidth = 0;
    u32 dwHeight = 0;
    MtResolutionToSize(m_tVidChanParam.video_resolution(), &dwWidth, &dwHeight);
    m_tVidEncParam.set_width(dwWidth);
    m_tVidEncParam.set_height(dwHeight);
    // The negotiated value cannot be passed on as it is, because its meaning depends on the format
    // and the configuration may cap it.
    m_tVidEncParam.set_frame_rate(
        EncFrameRate(emFormat, m_tVidChanParam.frame_rate(), m_tVidChanParam.video_resolution(), tCfg));
    // Key-frame interval and quantiser limits are configured separately for H.265 and H.264; the
    // remaining formats share one general set.
    if (emFormat == mt::emVH265) {
      m_tVidEncParam.set_max_key_frame_interval(tCfg.h265_keyframe_interval());
      m_tVidEncParam.set_max_quant(tCfg.h265_qual_max_value());
      m_tVidEncParam.set_min_quant(tCfg.h265_qual_min_value());
    } else if (emFormat == mt::emVH264) {
      m_tVidEncParam.set_max_key_frame_interval(tCfg.h264_keyframe_interval());
      m_tVidEncParam.set_max_quant(tCfg.h264_qual_max_value());
      m_tVidEncParam.set_min_quant(tCfg.h264_qual_min_value());
    } else {
      m_tVidEncParam.set_max_key_frame_interval(tCfg.keyframe_interval());
      m_tVidEncParam.set_max_quant(tCfg.qual_max_value());
      m_tVidEncParam.set_min_quant(tCfg.qual_min_value());
    }
    PostCodec("Ev_MT_CodecSetVidEncParam_Cmd", {&m_tVidEncParam});
    MtLogInfo(kTag, "[CMtVidChan::StartSendRecvVideo] VidEncParam: %s", m_tVidEncParam.ShortDebugString().c_str());
  }
  const mt::TSrtpParamSetting& tSrtp = m_tRpVidChanParam.srtp_param();
  // Without its SRTP parameters the channel must not run, so this stops before the payload and
  // start commands.
  if (!SendSrtpParam(tSrtp)) return false;
  // The plain channel key is used only when SRTP is off and a key was negotiated, so the two kinds
  // of encryption are never set together here.
  const bool bClearKey = !tSrtp.is_srtp_enable() && !m_tVidChanParam.encry_key().key().empty();
  if (IsSend()) {
    // A sender uses a single format, so one pair is enough: the payload number agreed with the
    // peer and the usual number of the format.
    mt::TDynamicPayload tPt;
    tPt.set_mtkeyrmtactivept(m_tVidChanParam.payload());
    tPt.set_mtkeyrealpt(MtVidFormatToPayload(emFormat));
    PostCodec("Ev_MT_CodecSetDynamicPayload_Cmd", {&tPt});
  } else {
    // A receiver maps each format of the list, not just the first, so that the codec can recognise
    // all the negotiated payload numbers.
    mt::TRpDynamicPayload tList;
    for (const mt::TVidChanParam& t : m_tRpVidChanParam.vid_param()) {
      mt::TDynamicPayload* pt = tList.add_payload_list();
      pt->set_mtkeyrmtactivept(t.payload());
      pt->set_mtkeyrealpt(MtVidFormatToPayload(t.video_format()));
    }
    // With a channel key the static formats arrive under a different number. For H.263 this adds
    // 120 standing for 34, next to the entry already in the list.
    if (bClearKey) {
      for (const TEncPayloadRow& r : kEncPayload) {
        if (r.dwFormat != emFormat) continue;
        mt::TDynamicPayload* pt = tList.add_payload_list();
        pt->set_mtkeyrmtactivept(r.dwActive);
        pt->set_mtkeyrealpt(r.dwReal);
        break;
      }
    }
    PostCodec("Ev_MT_CodecSetRecvDynamicPayload_Cmd", {&tList});
    MtLogInfo(kTag, "[CMtVidChan::StartSendRecvVideo] payloadlist=%s", tList.ShortDebugString().c_str());
  }
  if (bClearKey) PostCodec("Ev_MT_CodecSetEncryptKey_Cmd", {&m_tVidChanParam.encry_key()});
  PostCodec("Ev_MT_CodecChanStart_Cmd", {});
  MtLogInfo(kTag, "[CMtVidChan::StartSendRecvVideo] chanType=%s, vidlab=%d, codetype=%d, codecIdx=%d", TypeName(),
            m_emVidLab, m_emCodecType, m_dwCodecIdx);
  return true;
}

// The stop is posted before the key is emptied, so the stream is not left running without its
// encryption. Empty key and crypto messages clear what StartSendRecvVideo set, so a later channel
// on the same codec does not inherit it.
void CMtVidChan::StopSendRecvVideo() {
  PostCodec("Ev_MT_CodecChanStop_Cmd", {});
  const mt::TEncryptKey tEmpty;
  PostCodec("Ev_MT_CodecSetEncryptKey_Cmd", {&tEmpty});
  // SRTP is cleared only if this channel had it enabled.
  if (m_tRpVidChanParam.srtp_param().is_srtp_enable()) {
    const mt::TSrtpCrypto tNone;
    PostCodec("Ev_MT_CodecSetSrtpCrypto_Cmd", {&tNone});
    MtLogInfo(kTag, "[CMtVidChan::StopSendRecvVideo] set srtp false! ");
  }
}

u32 CMtVidChan::OnChanDisConnected(CMtMsg*, u32, u32) {
  MtLogInfo(kTag, "[CMtVidChan::OnChanDisConnected], chantype=%s, chanid=%d, chanstate=%s", TypeName(), m_dwChanIndex,
            StateName());
  // An idle channel has nothing to stop, so a second disconnect does not send the stop commands or
  // notifications again.
  if (m_emChanState == mt::emChanIdle) return 1;
  StopSendRecvVideo();
  SetChanState(mt::emChanIdle);
  // The notifications follow the change to idle, so that they describe the channel as off, and
  // precede Reset, which clears its parameters.
  if (Mgr() != nullptr) {
    Mgr()->NotifyUIPrimVidChanOff();
    Mgr()->NotifyMcLocAlias();
  }
  Reset();
  return 1;
}

u32 CMtVidChan::OnPeerIFrameRequest(CMtMsg*, u32, u32) {
  MtLogDebug(kTag, "[CMtVidChan::OnPeerIFrameRequest], chantype=%s, chanid=%d, chanstate=%s", TypeName(),
             m_dwChanIndex, StateName());
  // Only a connected send channel has an encoder that can produce the key frame. On a receive or
  // idle channel the request is logged as an error and otherwise ignored.
  if (IsSend() && IsConnected()) {
    PostCodec("Ev_MT_CodecFastUpdate_Cmd", {});
  } else {
    MtLogError(kTag, "[CMtChan::OnPeerIFrameRequest] error ");
  }
  return 1;
}

u32 CMtVidChan::OnCodecFastUpdate(CMtMsg*, u32, u32) {
  MtLogDebug(kTag, "[CMtVidChan::OnCodecFastUpdate], chantype=%s, chanid=%d, chanstate=%s", TypeName(), m_dwChanIndex,
             StateName());
  // The mirror case: only a connected receive channel may ask the peer, and the handle tells which
  // channel is meant.
  if (!IsSend() && IsConnected()) {
    PostPeer("Ev_Mtpa_IFrame_Request_Cmd", {&m_tHandle});
  } else {
    MtLogError(kTag, "[CMtChan::OnCodecFastUpdate] error ");
  }
  return 1;
}

u32 CMtVidChan::OnSetNatTraversal(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  CMtChan::OnSetNatTraversal(pcMsg, dwSrcIID, dwSrcNode);
  // Keeps the video parameters in step with the base handling; on connecting, the NAT flag is
  // taken from these same parameters.
  m_tVidChanParam.set_is_nat_traversal(true);
  MtLogInfo(kTag, "[CMtVidChan::OnSetNatTraversal] chanType=%s", TypeName());
  return 1;
}

void CMtVidChan::Reset() {
  // Cleared before the base Reset, so whatever that runs finds the video parameters already empty.
  m_tVidChanParam.Clear();
  m_tVidEncParam.Clear();
  CMtChan::Reset();
}

void CMtVidChan::UpdateDsInfo() {
  // The common fields are filled first, the video fields added next, and the record published
  // last. A channel that is not connected publishes the common part without setting any video
  // values.
  FillDsInfo();
  if (m_emChanState == mt::emChanConnected) {
    // A label number outside the enum is left out rather than cast to a value the message type
    // does not know.
    if (mt::EmMtVidLabel_IsValid(static_cast<int>(m_emVidLab)))
      m_tDsInfo.set_vid_label(static_cast<mt::EmMtVidLabel>(m_emVidLab));
    m_tDsInfo.set_vid_format(m_tVidChanParam.video_format());
    m_tDsInfo.set_vid_resolution(m_tVidChanParam.video_resolution());
    m_tDsInfo.set_frame_rate(m_tVidChanParam.frame_rate());
    m_tDsInfo.set_h264_profile(m_tVidChanParam.h264_profile());
  }
  PublishDsInfo();
}

void CMtVidChan::Dump() {
  CMtChan::Dump();
  if (m_emChanState != mt::emChanConnected) return;
  // A sender has one format, so its chosen parameters and SRTP settings are printed; a receiver
  // prints the whole negotiated list.
  if (IsSend()) {
    MtLogInfo(kTag, "VidChanparam:%s", MtChanSafeText(m_tVidChanParam).c_str());
    MtLogInfo(kTag, "Srtp:%s", MtChanSafeText(m_tRpVidChanParam.srtp_param()).c_str());
  } else {
    MtLogInfo(kTag, "VidChanparam:%s", MtChanSafeText(m_tRpVidChanParam).c_str());
  }
  MtLogInfo(kTag, "m_dwVidRation=%d, m_wCurBitrate=%d, m_wPeerBitrate=%d, m_wMedianetBitRate=%d", m_dwVidRation,
            m_wCurBitrate, m_wPeerBitrate, m_wMedianetBitRate);
}
