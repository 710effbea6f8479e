// CMtChan: identity, addresses, flow control, bitrate, SRTP hand-over and
// the data-share record common to every media channel.
#include "mtchan.h"

#include "mtcall.h"
#include "mtchanmgr.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtlog/mtlog.h"
#include "mtsrvhandlerutil.h"

namespace {

const char* const kTag = MT_SRV_CONF_LOG_TAG;

template <class E>
const char* EnumName(u32 dwValue, const google::protobuf::EnumDescriptor* (*pfDesc)()) {
  // The returned pointer stays valid after the call, because the name belongs to the descriptor of
  // the generated enum and not to a local string. A number the enum doesn't know gives "unknown".
  const google::protobuf::EnumValueDescriptor* p = pfDesc()->FindValueByNumber(static_cast<int>(dwValue));
  return p != nullptr ? p->name().c_str() : "unknown";
}

// Emptied in every copy that is logged or dumped.
void StripKeys(google::protobuf::Message* pcMsg) {
  const google::protobuf::Descriptor* pcDesc = pcMsg->GetDescriptor();
  const google::protobuf::Reflection* pcRefl = pcMsg->GetReflection();
  for (int i = 0; i < pcDesc->field_count(); i++) {
    const google::protobuf::FieldDescriptor* pcField = pcDesc->field(i);
    const std::string& strName = pcField->name();
    // Selection is by field name: one like "master_key" is cleared, while names containing
    // "keyid_len", "keyframe" or "key_frame" stay readable. The test is case sensitive, so a new
    // secret field needs "key" in lower case in its name to be left out of the log.
    if (strName.find("key") != std::string::npos && strName.find("keyid_len") == std::string::npos &&
        strName.find("keyframe") == std::string::npos && strName.find("key_frame") == std::string::npos) {
      // The field goes as a whole, also when it is repeated or a message, so there is nothing left
      // to descend into.
      pcRefl->ClearField(pcMsg, pcField);
      continue;
    }
    if (pcField->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (pcField->is_repeated()) {
      for (int j = 0; j < pcRefl->FieldSize(*pcMsg, pcField); j++)
        StripKeys(pcRefl->MutableRepeatedMessage(pcMsg, pcField, j));
    } else if (pcRefl->HasField(*pcMsg, pcField)) {
      // Only a submessage that is present is visited. MutableMessage would otherwise create an
      // empty one and change the text that is logged.
      StripKeys(pcRefl->MutableMessage(pcMsg, pcField));
    }
  }
}

void AddBodies(CMtMsg* pcMsg, std::initializer_list<const google::protobuf::Message*> lstBodies) {
  // The cast only meets AddBody's non-const parameter. The order of the list becomes the order of
  // the bodies, which receivers read by position.
  for (const google::protobuf::Message* p : lstBodies) pcMsg->AddBody(const_cast<google::protobuf::Message*>(p));
}

}  // namespace

std::string MtChanSafeText(const google::protobuf::Message& tMsg) {
  // Works on a copy of the same dynamic type, so the original keeps its keys and can still be
  // sent. SendSrtpParam relies on this when it logs the setting it has just passed to the codec.
  std::unique_ptr<google::protobuf::Message> pcCopy(tMsg.New());
  pcCopy->CopyFrom(tMsg);
  StripKeys(pcCopy.get());
  return pcCopy->ShortDebugString();
}

CMtChan::CMtChan(CAbstractIns* pcIns) : CMtServiceAbstractHandler(pcIns) {}

CMtChan::~CMtChan() = default;

// Null as long as the channel has no call, and whatever the call returns after that. Callers have
// to test it before use.
CMtChanMgr* CMtChan::Mgr() const { return m_pcCall != nullptr ? m_pcCall->ChanMgr() : nullptr; }

const char* CMtChan::TypeName() const { return EnumName<int>(m_emChanType, &mt::EmMtChanType_descriptor); }
const char* CMtChan::StateName() const { return EnumName<int>(m_emChanState, &mt::EmMtChanState_descriptor); }
const char* CMtChan::DirName() const { return EnumName<int>(m_emDirType, &mt::EmMtMediaDirection_descriptor); }

void CMtChan::RegisterMsgHandlers() {
  RegChanMsg("Ev_Mtpa_ChanConnected_Ntf", &CMtChan::OnChanConnected);
  RegChanMsg("Ev_Mtpa_ChanDisConnected_Ntf", &CMtChan::OnChanDisConnected);
  RegChanMsg("Ev_Mtpa_FlowControl_Ntf", &CMtChan::OnPeerFlowControl);
  RegChanMsg("Ev_Mtpa_ChanRecvState_Ntf", &CMtChan::OnChanRecvState);
  RegChanMsg("Ev_MT_BLL_Conf_RemoteLoop_Cmd", &CMtChan::OnRemoteLoop_Cmd);
  RegChanMsg("Ev_Mtpa_RemoteLoop_Ntf", &CMtChan::OnRemoteLoop_Ntf);
  // The receive and send address commands share one handler; the channel's own direction decides
  // later what is passed on.
  RegChanMsg("Ev_Mtpa_ConfSetChanRcvAddr_Cmd", &CMtChan::ConfSetChanAddr_Cmd);
  RegChanMsg("Ev_Mtpa_ConfSetChanSndAddr_Cmd", &CMtChan::ConfSetChanAddr_Cmd);
  RegChanMsg("Ev_Mtpa_SetNatTraversal_Cmd", &CMtChan::OnSetNatTraversal);
}

void CMtChan::InitChan(u32 emType, u32 dwIndex, CMtCall* pcCall) {
  RegisterMsgHandlers();
  m_pcCall = pcCall;
  m_emChanType = emType;
  m_dwChanIndex = dwIndex;
  m_dwCodecIdx = dwIndex;
  // Packs the index into the upper and the type into the lower 16 bits: index 2 with type 3 gives
  // 0x00020003. An index above 65535 would lose its upper bits.
  m_tHandle.set_app_chan((dwIndex << 16) | (emType & 0xFFFF));
  // Types beyond the last video channel have no codec component and get the invalid mark.
  m_emCodecType = emType <= mt::emChanRecvAssVideo ? MtChanTypeToCodecComponent(emType) : MTCFG_CODEC_INVALID;
  // Direction follows from parity, even types send and odd ones receive. New channel types up to
  // emChanRecvFecc must keep that pairing; for higher types the direction is not touched here.
  if (emType <= mt::emChanRecvFecc) m_emDirType = emType % 2 == 0 ? mt::emChannelSend : mt::emChannelRecv;
  switch (emType) {
    case mt::emChanSendAudio:
    case mt::emChanRecvAudio:
    case mt::emChanSendAssAudio:
    case mt::emChanRecvAssAudio:
      m_emMediaType = mt::emMediaAudio;
      break;
    case mt::emChanSendVideo:
    case mt::emChanRecvVideo:
    case mt::emChanSendAssVideo:
    case mt::emChanRecvAssVideo:
      m_emMediaType = mt::emMediaVideo;
      break;
    // Other channels keep the media type they had. OnPeerFlowControl ignores a request on a
    // channel that is neither audio nor video.
    default:
      break;
  }
  // These two wrappers head each message sent by PostCodec, so they must be filled before the
  // channel posts anything to a codec.
  m_tCodecType.set_value(static_cast<s32>(m_emCodecType));
  m_tCodecIdx.set_value(static_cast<s32>(m_dwChanIndex));
  mt::TSubsMsgID tList;
  for (const std::string& str : m_setNames) tList.add_msgid(str);
  SubscribeMsg(tList);
}

// ---- Posting -----------------------------------------------------------------------------

void CMtChan::PostCodec(const char* pchName, std::initializer_list<const google::protobuf::Message*> lstBodies) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  // Codec type and index always come first, so the caller's own bodies start at position 2.
  cMsg.AddBody(&m_tCodecType);
  cMsg.AddBody(&m_tCodecIdx);
  AddBodies(&cMsg, lstBodies);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

void CMtChan::PostKeep(const char* pchName, std::initializer_list<const google::protobuf::Message*> lstBodies,
                       const std::string& strSession) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.SetSessionId(strSession);
  AddBodies(&cMsg, lstBodies);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

void CMtChan::PostPeer(const char* pchName, std::initializer_list<const google::protobuf::Message*> lstBodies) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  AddBodies(&cMsg, lstBodies);
  // Messages for the far end are handed to GetMcOrPaDst instead of being posted on the fixed path
  // as in PostCodec and PostKeep.
  GetMcOrPaDst(&cMsg);
}

// ---- Operations --------------------------------------------------------------------------

void CMtChan::Release() {
  // An idle channel has nothing to close, which makes a second call harmless.
  if (m_emChanState == mt::emChanIdle) return;
  MtLogInfo(kTag, "[CMtChan::Release], chanType=%s, chanIndex=%d", TypeName(), m_dwChanIndex);
  // Takes the same path as a disconnect reported from outside, but with a null message, so that
  // handler must not read its arguments.
  OnChanDisConnected(nullptr, 0, 0);
}

void CMtChan::SetChanState(u32 emState) {
  // The new state is stored before the manager and UpdateDsInfo are called, so both find the
  // channel as it is now. The bitrates are adjusted only for main audio, main video and second
  // video senders, the channels named below.
  m_emChanState = emState;
  if ((m_emChanType == mt::emChanSendAudio || m_emChanType == mt::emChanSendVideo ||
       m_emChanType == mt::emChanSendAssVideo) &&
      Mgr() != nullptr)
    Mgr()->VidSndChanBitrateAdjust(1, 0);
  UpdateDsInfo();
}

void CMtChan::SetBitrate(u16 wBitrate) {
  // An unchanged rate is not sent again. m_wCurBitrate is also written by Reset and
  // OnPeerFlowControl, so the comparison is with the last stored value, not merely the last one
  // set here.
  if (wBitrate == m_wCurBitrate) {
    MtLogInfo(kTag, "[CMtChan::SetBitrate]wBitrate is equal to curbitrate %d", wBitrate);
    return;
  }
  m_wCurBitrate = wBitrate;
  mt::TU16 tRate;
  tRate.set_value(wBitrate);
  // A receiver can only ask the far end to change its rate. A sender sets its own source first,
  // the PC stream or the codec, and then tells the far end the new rate.
  if (!IsSend()) {
    PostPeer("Ev_Mtpa_FlowControl_Cmd", {&m_tHandle, &tRate});
  } else {
    if (GetVidLabel() == mt::emPcStreamVidLab) {
      PostKeep("Ev_MT_BLL_Conf_PcAssStream_SetBitrate_Ntf", {&tRate}, GetPcSession());
    } else {
      PostCodec("Ev_MT_CodecSetBitrate_Cmd", {&tRate});
      MtLogInfo(kTag, "[CMtChan::SetBitrate] CodecSetBitrate bitrate=%d", wBitrate);
    }
    PostPeer("Ev_Mtpa_FlowControlIndition_Cmd", {&m_tHandle, &tRate});
  }
  MtLogInfo(kTag, "[CMtChan::SetBitrate] chantype=%s, bitrate=%d", TypeName(), wBitrate);
}

// Returns false only when SRTP is on but no crypto entry came with it; true covers both plain
// media and a handed-over key. The encryption type is normally announced by the main audio encoder
// alone, so that one call does not report it once per channel.
bool CMtChan::SendSrtpParam(const mt::TSrtpParamSetting& tSetting) {
  MtLogInfo(kTag, "[CMtChan::SendSrtpParam] chanType=%s, codetype=%d, codecIdx=%d", TypeName(), m_emCodecType,
            m_dwCodecIdx);
  const bool bMainAudSend = m_emCodecType == mt::emAudMainEncoder;
  if (!tSetting.is_srtp_enable()) {
    if (bMainAudSend && m_pcCall != nullptr) m_pcCall->NotifyConfEncType(0);
    MtLogInfo(kTag, "[CMtChan::SendSrtpParam] srtp is false! return !");
    return true;
  }
  if (tSetting.srtp_crypto_param_size() == 0) {
    // A negotiation that turned SRTP on without a suite: the media would go
    // out in clear under an encrypted flag, so nothing starts.
    MtLogError(kTag, "[CMtChan::SendSrtpParam] srtp on without crypto, chanType=%s, chanIndex=%d", TypeName(),
               m_dwChanIndex);
    if (m_pcCall != nullptr) m_pcCall->NotifyConfEncType(0);
    return false;
  }
  // Only the first entry is used, even if the setting holds several.
  const mt::TSrtpCrypto& tCrypto = tSetting.srtp_crypto_param(0);
  if (bMainAudSend) {
    if (m_pcCall != nullptr) m_pcCall->NotifyConfEncType(tCrypto.srtp_crypto_type());
    mt::TBOOL32 tOn;
    tOn.set_value(true);
    mt::TBOOL32 tOff;
    tOff.set_value(false);
    PostKeep("Ev_MT_Codec_EnableFec", {&tOn, &tOff});
  }
  // The codec gets the complete entry with its keys; only the text for the log passes through
  // MtChanSafeText.
  PostCodec("Ev_MT_CodecSetSrtpCrypto_Cmd", {&tCrypto});
  MtLogInfo(kTag, "[CMtChan::SendSrtpParam] tMtSrtpParam = %s !", MtChanSafeText(tSetting).c_str());
  return true;
}

void CMtChan::PostChanAddrToMtmp() {
  mt::TNetAddr tL1 = m_tChanAddr.local_rtp();
  mt::TNetAddr tL2 = m_tChanAddr.local_rtcp();
  const bool bPxy = MtSrvReadKey<mt::TMtH323PxyCfg>("emMt_Cfg_H323Pxy").is_enable();
  // Both local addresses are copies, so the stored ones keep their ip. With the H.323 proxy on,
  // media runs over loopback, otherwise the ip is 0; the ports are unchanged either way.
  tL1.set_ip(bPxy ? MT_CHAN_LOOPBACK_IP : 0);
  tL2.set_ip(bPxy ? MT_CHAN_LOOPBACK_IP : 0);
  // An empty address holds the place of one that does not apply, so the remaining bodies keep
  // their positions.
  const mt::TNetAddr tE;
  if (!IsSend()) {
    PostCodec("Ev_MT_CodecSetChanRcvAddr_Cmd", {&tL1, &tL2, &tE, &m_tChanAddr.peer_rtcp()});
  } else {
    // Unlike the local copies, this changes the stored address: later messages built from
    // m_tChanAddr see the loopback ip for the peer's RTP until new addresses arrive or Reset
    // clears them.
    if (bPxy) m_tChanAddr.mutable_peer_rtp()->set_ip(MT_CHAN_LOOPBACK_IP);
    PostCodec("Ev_MT_CodecSetChanSndAddr_Cmd", {&tL1, &tL2, &m_tChanAddr.peer_rtp(), &tE});
  }
  mt::TBOOL32 tNat;
  tNat.set_value(m_bNatTraversal != 0);
  // For NAT a receiver passes the RTP pair and a sender the RTCP pair, that is, the port on which
  // each side takes in packets from the far end.
  if (!IsSend()) {
    PostCodec("Ev_MT_CodecIsNatTraversal_Cmd", {&tNat, &tL1, &tE, &m_tChanAddr.peer_rtp(), &tE});
  } else {
    PostCodec("Ev_MT_CodecIsNatTraversal_Cmd", {&tNat, &tE, &tL2, &tE, &m_tChanAddr.peer_rtcp()});
  }
  MtLogInfo(kTag, "[CMtChan::PostChanAddrToMtmp] chantype=%s, compType=%d, compIndx=%d, m_emDirType=%s", TypeName(),
            m_emCodecType, m_dwCodecIdx, DirName());
}

// ---- Handlers ----------------------------------------------------------------------------

u32 CMtChan::OnChanDisConnected(CMtMsg*, u32, u32) {
  SetChanState(mt::emChanIdle);
  return 1;
}

u32 CMtChan::ConfSetChanAddr_Cmd(CMtMsg* pcMsg, u32, u32) {
  mt::TNetAddr* aptAddr[4];
  // The first two bodies are only checked for presence. The four addresses follow at positions 2
  // to 5, in the order local RTP, local RTCP, peer RTP, peer RTCP.
  if (MtSrvBodyAs<mt::TS32>(pcMsg, 0) == nullptr || MtSrvBodyAs<mt::TS32>(pcMsg, 1) == nullptr) return 1;
  for (u32 i = 0; i < 4; i++) {
    aptAddr[i] = MtSrvBodyAs<mt::TNetAddr>(pcMsg, 2 + i);
    // All four are checked before the first is stored, so an incomplete message leaves the old set
    // whole.
    if (aptAddr[i] == nullptr) return 1;
  }
  *m_tChanAddr.mutable_local_rtp() = *aptAddr[0];
  *m_tChanAddr.mutable_local_rtcp() = *aptAddr[1];
  *m_tChanAddr.mutable_peer_rtp() = *aptAddr[2];
  *m_tChanAddr.mutable_peer_rtcp() = *aptAddr[3];
  PostChanAddrToMtmp();
  MtLogInfo(kTag, "[CMtChan::ConfSetChanAddr_Cmd] chantype=%s, chanidx=%d", TypeName(), m_dwChanIndex);
  return 1;
}

u32 CMtChan::OnSetNatTraversal(CMtMsg*, u32, u32) {
  // The flag outlasts this message: each later PostChanAddrToMtmp repeats it to the codec until
  // Reset clears it.
  m_bNatTraversal = 1;
  mt::TBOOL32 tNat;
  tNat.set_value(true);
  const mt::TNetAddr tE;
  PostCodec("Ev_MT_CodecIsNatTraversal_Cmd", {&tNat, &tE, &m_tChanAddr.local_rtcp(), &tE, &m_tChanAddr.peer_rtcp()});
  MtLogInfo(kTag, "[CMtChan::OnSetNatTraversal] chantype=%s", TypeName());
  return 1;
}

u32 CMtChan::OnPeerFlowControl(CMtMsg* pcMsg, u32, u32) {
  const mt::TU16* ptRate = MtSrvBodyAs<mt::TU16>(pcMsg, 1);
  if (MtSrvBodyAs<mt::TMtConfHandle>(pcMsg, 0) == nullptr || ptRate == nullptr) return 1;
  // Limits the 32-bit value before narrowing it. A request of 70000 becomes 65535, where a plain
  // cast would give 4464.
  const u16 wReq = static_cast<u16>(std::min<u32>(ptRate->value(), 0xFFFF));
  MtLogInfo(kTag, "[CMtChan::OnPeerFlowControl] chantype =%s, bitrate=%d", TypeName(), wReq);
  if (!IsSend() || m_emChanState != mt::emChanConnected) {
    MtLogError(kTag, "[CMtChan::OnFlowControl] error");
    return 1;
  }
  // The request is stored before anything is decided, so it is already in place when the manager
  // recalculates the video rates.
  m_wPeerBitrate = wReq;
  u16 wRate = wReq;
  if (m_emMediaType == mt::emMediaVideo) {
    // A non-zero video request is left to the manager, which weighs it with the other channels;
    // the first argument tells main video from the second stream. A request of 0 skips this and
    // goes to the codec and the peer directly.
    if (wReq != 0) {
      if (Mgr() != nullptr) Mgr()->VidSndChanBitrateAdjust(m_emChanType == mt::emChanSendVideo ? 4 : 5, m_dwChanIndex);
      return 1;
    }
  } else if (m_emMediaType == mt::emMediaAudio) {
    // For audio the number asked for is not used as such: a non-zero request leads to the rate
    // that belongs to the current audio format, while 0 passes through as 0.
    if (wReq != 0) {
      u32 dwFormat = mt::emAudEnd;
      GetAudFormat(&dwFormat);
      MtAudFormatToBitrate(dwFormat, &wRate);
    }
  } else {
    return 1;
  }
  m_wCurBitrate = wRate;
  mt::TU16 tRate;
  tRate.set_value(wRate);
  PostCodec("Ev_MT_CodecSetBitrate_Cmd", {&tRate});
  PostPeer("Ev_Mtpa_FlowControlIndition_Cmd", {&m_tHandle, &tRate});
  return 1;
}

u32 CMtChan::OnChanRecvState(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptActive = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 1);
  if (ptActive == nullptr) return 1;
  // Only the second body counts. The flag reaches the shared record when FillDsInfo next runs on a
  // connected channel.
  bActive = ptActive->value() ? 1 : 0;
  MtLogInfo(kTag, "[CMtChan::OnChanRecvState] bActive is %d, chantype=%s", bActive, TypeName());
  return 1;
}

u32 CMtChan::OnRemoteLoop_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptOn = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptOn == nullptr) return 1;
  PostPeer("Ev_Mtpa_RemoteLoop_Cmd", {&m_tHandle, ptOn});
  MtLogInfo(kTag, "[CMtChan::OnRemoteLoop_Cmd] chantype=%s, on=%d", TypeName(), ptOn->value());
  return 1;
}

u32 CMtChan::OnRemoteLoop_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptRes = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 1);
  if (ptRes == nullptr) return 1;
  mt::TU32 tType;
  tType.set_value(m_emChanType);
  PostKeep("Ev_MT_BLL_Conf_RemoteLoop_Ntf", {&tType, ptRes});
  MtLogInfo(kTag, "[CMtChan::OnRemoteLoop_Ntf] chantype=%s, result=%d", TypeName(), ptRes->value());
  return 1;
}

// ---- State ---------------------------------------------------------------------------------

void CMtChan::Reset() {
  bActive = 0;
  m_emChanState = mt::emChanIdle;
  m_tChanAddr.Clear();
  // Clears just this one field of the handle, so the app_chan value set by InitChan survives and
  // the channel can be used again.
  m_tHandle.clear_chan();
  // All three rates start from 8192. A SetBitrate(8192) right after a reset therefore counts as
  // unchanged and sends nothing.
  m_wCurBitrate = m_wPeerBitrate = m_wMedianetBitRate = 8192;
  m_bNatTraversal = 0;
}

void CMtChan::FillDsInfo() {
  m_tDsInfo.Clear();
  // Anything short of connected is published as idle, without address or rate. Clearing the record
  // first keeps values of an earlier connection from showing through.
  if (m_emChanState == mt::emChanConnected) {
    m_tDsInfo.set_chan_state(mt::emChanConnected);
    m_tDsInfo.set_bactive(bActive != 0);
    *m_tDsInfo.mutable_chan_addr() = m_tChanAddr;
    m_tDsInfo.set_chanbitrate(m_wCurBitrate);
  } else {
    m_tDsInfo.set_chan_state(mt::emChanIdle);
  }
}

void CMtChan::PublishDsInfo() {
  if (Mgr() != nullptr) Mgr()->SetChanDsInfo(m_emChanType, m_dwChanIndex, m_tDsInfo);
}

void CMtChan::Dump() {
  if (m_emChanState != mt::emChanConnected) return;
  MtLogInfo(kTag, "%s", std::string(58, '*').c_str());
  MtLogInfo(kTag, "chanType=%s, index=%d, chanstate=%s, bActive=%d", TypeName(), m_dwChanIndex, StateName(), bActive);
  // Prints the ports only; the ip addresses are left out.
  MtLogInfo(kTag, "ChanAddr: local_rtp: %d, local_rtcp: %d, peer_rtp:%d, peer_rtcp:%d", m_tChanAddr.local_rtp().port(),
            m_tChanAddr.local_rtcp().port(), m_tChanAddr.peer_rtp().port(), m_tChanAddr.peer_rtcp().port());
}
