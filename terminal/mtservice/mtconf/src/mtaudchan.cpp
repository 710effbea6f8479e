// CMtAudChan: the audio encoder or decoder of a main or dual-stream audio
// channel, set up from the negotiated parameters and torn down on close.
#include <iterator>

#include "mtchan.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtlog/mtlog.h"
#include "mtsrvhandlerutil.h"

namespace {

const char* const kTag = MT_SRV_CONF_LOG_TAG;

// Payload types of the encrypted forms of the static formats.
struct TEncPayloadRow {
  u32 dwFormat;
  u32 dwPayload;
};
constexpr TEncPayloadRow kEncPayload[] = {{mt::emAG711a, 110}, {mt::emAG711u, 111}, {mt::emAG722, 113},
                                          {mt::emAG7231, 114}, {mt::emAG728, 115},  {mt::emAG729, 116}};

const char* AudName(u32 dwFormat) {
  const auto* p = mt::EmAudFormat_descriptor()->FindValueByNumber(static_cast<int>(dwFormat));
  return p != nullptr ? p->name().c_str() : "unknown";
}

bool IsAac(u32 dwFormat) { return dwFormat == mt::emAMpegAACLC || dwFormat == mt::emAMpegAACLD; }

}  // namespace

u32 CMtAudChan::OnChanConnected(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtAudChan::OnChanConnected]  m_emChanState =%s, chanType=%s, emDirType=%s ", StateName(),
            TypeName(), DirName());
  if (m_emChanState != mt::emChanIdle) return 1;
  const mt::TMtConfHandle* ptHandle = MtSrvBodyAs<mt::TMtConfHandle>(pcMsg, 0);
  const mt::TMtChanAddr* ptAddr = MtSrvBodyAs<mt::TMtChanAddr>(pcMsg, 1);
  const mt::TMtAVChanParam* ptParam = MtSrvBodyAs<mt::TMtAVChanParam>(pcMsg, 2);
  if (ptHandle == nullptr || ptAddr == nullptr || ptParam == nullptr) return 1;
  m_tHandle.set_chan(ptHandle->chan());
  m_tChanAddr = *ptAddr;
  m_tRpAudChanParam = ptParam->aud_chan_param();
  if (m_tRpAudChanParam.aud_param_size() > 0) {
    m_tAudChanParam = m_tRpAudChanParam.aud_param(0);
    m_bNatTraversal = m_tAudChanParam.is_nat_traversal() ? 1 : 0;
  }
  const u32 dwFormat = m_tAudChanParam.audio_format();
  MtLogInfo(kTag, "ChanAddr: local_rtp: %d, local_rtcp: %d, peer_rtp:%d, peer_rtcp:%d", m_tChanAddr.local_rtp().port(),
            m_tChanAddr.local_rtcp().port(), m_tChanAddr.peer_rtp().port(), m_tChanAddr.peer_rtcp().port());
  MtLogInfo(kTag, "m_tAudChanParam: format=%s, payload=%d ", AudName(dwFormat), m_tAudChanParam.payload());

  PostChanAddrToMtmp();
  m_tAudEncDecParam.Clear();
  m_tAudEncDecParam.set_aud_format(m_tAudChanParam.audio_format());
  if (IsAac(dwFormat)) {
    m_tAudEncDecParam.set_aac_channel_num(m_tAudChanParam.aac_chnl_num());
    m_tAudEncDecParam.set_aac_sample_rate(m_tAudChanParam.aac_samp_frq());
    m_tAudEncDecParam.set_aac_rate(m_tAudChanParam.aac_bitrate());
  } else if (dwFormat == mt::emAG7221) {
    m_tAudEncDecParam.set_g7221_rate(m_tAudChanParam.g7221_rate());
    mt::TBOOL32 tReverse;
    tReverse.set_value(m_tAudChanParam.bg7221_reverse());
    PostCodec("Ev_MT_CodecSetReverseG7221_Cmd", {&tReverse});
  }
  if (IsSend()) {
    PostCodec("Ev_MT_CodecSetAudEncParam_Cmd", {&m_tAudEncDecParam});
    MtLogInfo(kTag, "[CMtAudChan::OnChanConnected] Post Ev_MT_CodecSetAudEncParam_Cmd Msg to Mtmp");
  } else {
    PostCodec("Ev_MT_CodecSetAudDecParam_Cmd", {&m_tAudEncDecParam});
    MtLogInfo(kTag, "[CMtAudChan::OnChanConnected] Post Ev_MT_CodecSetAudDecParam_Cmd Msg to Mtmp");
  }
  const mt::TSrtpParamSetting& tSrtp = m_tRpAudChanParam.srtp_param();
  if (!SendSrtpParam(tSrtp)) return 1;

  const bool bClearKey = !tSrtp.is_srtp_enable() && !m_tAudChanParam.encry_key().key().empty();
  if (IsSend()) {
    mt::TDynamicPayload tPt;
    tPt.set_mtkeyrmtactivept(m_tAudChanParam.payload());
    tPt.set_mtkeyrealpt(MtAudFormatToPayload(dwFormat));
    PostCodec("Ev_MT_CodecSetDynamicPayload_Cmd", {&tPt});
  } else {
    mt::TRpDynamicPayload tList;
    for (const mt::TAudChanParam& t : m_tRpAudChanParam.aud_param()) {
      mt::TDynamicPayload* pt = tList.add_payload_list();
      pt->set_mtkeyrmtactivept(t.payload());
      pt->set_mtkeyrealpt(MtAudFormatToPayload(t.audio_format()));
    }
    if (bClearKey) {
      for (const TEncPayloadRow& r : kEncPayload) {
        if (r.dwFormat != dwFormat) continue;
        mt::TDynamicPayload* pt = tList.add_payload_list();
        pt->set_mtkeyrmtactivept(r.dwPayload);
        pt->set_mtkeyrealpt(MtAudFormatToPayload(dwFormat));
        break;
      }
    }
    PostCodec("Ev_MT_CodecSetRecvDynamicPayload_Cmd", {&tList});
    MtLogDebug(kTag, "[CMtAudChan::OnChanConnected] payloadlist=%s", tList.ShortDebugString().c_str());
  }
  if (bClearKey) PostCodec("Ev_MT_CodecSetEncryptKey_Cmd", {&m_tAudChanParam.encry_key()});
  PostCodec("Ev_MT_CodecChanStart_Cmd", {});
  SetChanState(mt::emChanConnected);
  MtLogInfo(kTag, "[CMtAudChan::OnChanConnected] Post Codec Msg to Mtmp");
  return 1;
}

u32 CMtAudChan::OnChanDisConnected(CMtMsg*, u32, u32) {
  if (m_emChanState == mt::emChanIdle) {
    MtLogInfo(kTag, "[CMtAudChan::OnChanDisConnected] chanType=%s is idle", TypeName());
    return 1;
  }
  MtLogInfo(kTag, "[CMtAudChan::OnChanDisConnected] chanType=%s, chanIndex=%d", TypeName(), m_dwChanIndex);
  PostCodec("Ev_MT_CodecChanStop_Cmd", {});
  const bool bSrtp = m_tRpAudChanParam.srtp_param().is_srtp_enable();
  if (!bSrtp && !m_tAudChanParam.encry_key().key().empty()) {
    const mt::TEncryptKey tEmpty;
    PostCodec("Ev_MT_CodecSetEncryptKey_Cmd", {&tEmpty});
  }
  if (bSrtp) {
    const mt::TSrtpCrypto tEmpty;
    PostCodec("Ev_MT_CodecSetSrtpCrypto_Cmd", {&tEmpty});
    MtLogInfo(kTag, "[CMtAudChan::OnChanDisConnected] set srtp false! ");
  }
  if (IsSend()) {
    // Whatever the channel's own key: the main decoder stops with it.
    mt::TS32 tComp;
    tComp.set_value(mt::emAudMainDecoder);
    mt::TS32 tIdx;
    tIdx.set_value(0);
    PostKeep("Ev_MT_CodecStopAudDec_Cmd", {&tComp, &tIdx});
  }
  SetChanState(mt::emChanIdle);
  Reset();
  return 1;
}

u32 CMtAudChan::OnSetNatTraversal(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  CMtChan::OnSetNatTraversal(pcMsg, dwSrcIID, dwSrcNode);
  m_tAudChanParam.set_is_nat_traversal(true);
  MtLogInfo(kTag, "[CMtAudChan::OnSetNatTraversal] chanType=%s", TypeName());
  return 1;
}

void CMtAudChan::Reset() {
  m_tAudEncDecParam.Clear();
  m_tAudChanParam.Clear();
  CMtChan::Reset();
}

void CMtAudChan::UpdateDsInfo() {
  FillDsInfo();
  if (m_emChanState != mt::emChanIdle) {
    m_tDsInfo.set_aud_label(mt::emAudLabBegin);
    m_tDsInfo.set_aud_format(m_tAudChanParam.audio_format());
    m_tDsInfo.set_aac_chnl_num(m_tAudChanParam.aac_chnl_num());
    m_tDsInfo.set_bg7221_reverse(m_tAudChanParam.bg7221_reverse());
  }
  PublishDsInfo();
}

void CMtAudChan::Dump() {
  CMtChan::Dump();
  if (m_emChanState != mt::emChanConnected) return;
  if (IsSend()) {
    MtLogInfo(kTag, "AudChanParam:%s", MtChanSafeText(m_tAudChanParam).c_str());
    MtLogInfo(kTag, "Srtp:%s", MtChanSafeText(m_tRpAudChanParam.srtp_param()).c_str());
  } else {
    MtLogInfo(kTag, "AudChanParam:%s", MtChanSafeText(m_tRpAudChanParam).c_str());
  }
}
