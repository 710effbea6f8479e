// Records of the agent module.
#include "mtsrvagentreport.h"

#include "mtconfigservice/mtcfgmedia.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvhandlerutil.h"
#include "structnet.pb.h"

namespace {

// Reads the record under pchKey afresh and gives its ip() as dotted text. T has to be the message
// type kept under that key and must have an ip() field. A record that names its address
// differently, such as aps_login_ip(), needs its own read.
template <class T>
std::string IpOf(const char* pchKey) {
  return MtSrvIpToDotted(MtSrvReadKey<T>(pchKey).ip());
}

// Turns the FALSE of MtSrvGetChanFormat into 0, so a codec entry without a matching channel stays
// in the statistics with format 0 instead of being dropped.
u32 Format(const mt::TMutiChanDsInfo& tChans, u32 dwChanType, u32 dwIndex) {
  u32 dwFormat = 0;
  if (!MtSrvGetChanFormat(tChans, dwChanType, dwIndex, &dwFormat)) return 0;
  return dwFormat;
}

// Any non-zero return of MtSizeToResolution counts as failure and gives 0, so a size it cannot map
// is reported as resolution 0.
u32 Resolution(u32 dwWidth, u32 dwHeight) {
  u32 dwRes = 0;
  if (MtSizeToResolution(dwWidth, dwHeight, &dwRes) != 0) return 0;
  return dwRes;
}

// dwType is the channel type already mapped from the codec component, not the component number
// itself. bEncoder only selects the wording.
void LogWrongChan(u32 dwType, bool bEncoder) {
  if (bEncoder) {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[CMtServiceAgentHandler::OnAgentGetCodecStatisticReq] (emchantype:%d)not right chan "
              "type,should encode video chan \n",
              static_cast<int>(dwType));
  } else {
    MtLogWarn(MT_SRV_LOG_TAG,
              "[CMtServiceAgentHandler::OnAgentGetCodecStatisticReq] (emchantype:%d)not right chan "
              "type,should decode video chan \n",
              static_cast<int>(dwType));
  }
}

void AddVidEnc(const mt::TVidEncStatistic& tIn, u32 dwChanType, const mt::TMutiChanDsInfo& tChans,
               google::protobuf::RepeatedPtrField<mt::TAgentVidEncStatistic>* ptList) {
  // The statistic names a codec component and the caller names a channel type, so the component is
  // mapped first to make the two comparable. The test stands before Add(), because a rejected
  // entry must not leave an empty record in the list.
  const u32 dwMapped = MtCodecComponentToChanType(static_cast<u32>(tIn.type()));
  if (dwMapped != dwChanType) {
    LogWrongChan(dwMapped, true);
    return;
  }
  mt::TAgentVidEncStatistic* ptOut = ptList->Add();
  ptOut->set_index(static_cast<u32>(tIn.vid_enc_id()));
  ptOut->set_framerate(tIn.frame_rate());
  ptOut->set_bitrate(tIn.enc_bitrate());
  // The encoder id serves as the record's index and also as the position in the channel list. Id 1
  // takes its format from one_chan_info(1) of the first list of dwChanType that has at least two
  // entries.
  ptOut->set_format(Format(tChans, dwChanType, static_cast<u32>(tIn.vid_enc_id())));
  ptOut->set_resolution(Resolution(tIn.vid_width(), tIn.vid_height()));
}

// Decoder counterpart of AddVidEnc, with the same type check before the record is added.
// bPhysicalLoss selects which loss ratio is reported.
void AddVidDec(const mt::TVidDecStatistic& tIn, u32 dwChanType, bool bPhysicalLoss,
               const mt::TMutiChanDsInfo& tChans,
               google::protobuf::RepeatedPtrField<mt::TAgentVidDecStatistic>* ptList) {
  const u32 dwMapped = MtCodecComponentToChanType(static_cast<u32>(tIn.type()));
  if (dwMapped != dwChanType) {
    LogWrongChan(dwMapped, false);
    return;
  }
  mt::TAgentVidDecStatistic* ptOut = ptList->Add();
  ptOut->set_index(static_cast<u32>(tIn.vid_dec_id()));
  ptOut->set_framerate(tIn.frame_rate());
  ptOut->set_pkts_lose(tIn.lost_packs());
  // Only the ratio depends on the flag; the lost packet count above is lost_packs() in both cases.
  // The caller passes true for the main list and false for the ass list.
  ptOut->set_pkts_loserate(bPhysicalLoss ? tIn.physical_lost_pack_ratio() : tIn.lost_pack_ratio());
  ptOut->set_bitrate(tIn.dec_bitrate());
  ptOut->set_format(Format(tChans, dwChanType, static_cast<u32>(tIn.vid_dec_id())));
  ptOut->set_resolution(Resolution(tIn.vid_width(), tIn.vid_height()));
}

}  // namespace

// Only the server address comes from tNms. The rest is gathered by separate reads of the data
// share, so a key that changes between two reads can put old and new values side by side in one
// record.
void MtSrvBuildNmsLoginCfg(const mt::TMtNMSAddr& tNms, mt::TNMSLogInCfg* ptOut) {
  ptOut->Clear();
  mt::TNetAddr* ptAddr = ptOut->mutable_server_addr();
  ptAddr->set_ip_type(mt::emIpV4);
  // This address is copied as the number it is stored as, whereas the terminal's own addresses in
  // net_info are converted to dotted text.
  ptAddr->set_ip(tNms.ip());
  const mt::TTerminalInfo tTer = MtSrvReadKey<mt::TTerminalInfo>("emMt_Rt_TerlInfo");
  ptOut->set_model(tTer.model());
  ptOut->set_dev_id(MtSrvReadKey<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps").stid());
  const mt::TNetUsedInfo tNet = MtSrvReadKey<mt::TNetUsedInfo>("emMt_Rt_NetUsedInfo");
  ptOut->mutable_net_info()->set_ip(MtSrvIpToDotted(tNet.ip()));
  ptOut->mutable_net_info()->set_dns(MtSrvIpToDotted(tNet.dns()));
  ptOut->set_dev_ver(tTer.software_ver());
  ptOut->set_dev_name(MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName").alias());
  ptOut->set_oem(tTer.oem_info());
  *ptOut->mutable_hw_info() = MtSrvReadKey<mt::TNMSClientHWInfo>("emMt_Cfg_NmsClientHWInfo");
  *ptOut->mutable_aps_addr() = MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS");
}

// Each case knows which key and message type hold the address of that server. A new server type
// needs a case here, or it falls to the default and is reported with an empty address.
std::string MtSrvGetSvrIpStr(u32 dwSvrType) {
  switch (dwSvrType) {
    case mt::emAPS:
      // This record keeps the address in aps_login_ip(), so IpOf cannot be used for it.
      return MtSrvIpToDotted(MtSrvReadKey<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_ip());
    case mt::emXNU:
      return IpOf<mt::TMtXMPPInfo>("emMt_Rt_XNU");
    case mt::emSUS:
      return IpOf<mt::TMtSUSAddr>("emMt_Cfg_SUS");
    case mt::emNTS:
      return IpOf<mt::TMtNTSAddr>("emMt_Cfg_NTS");
    case mt::emSIP:
      return MtSrvIpToDotted(MtSrvReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip());
    // Both H.323 kinds share one key, so they always report the same address.
    case mt::emNonH323:
    case mt::emStdH323:
      return IpOf<mt::TMtCSUAddr>("emMt_Cfg_CSU");
    case mt::emNTP:
      return IpOf<mt::TMtNTPAddr>("emMt_Cfg_NTP");
    case mt::emVOD:
      return IpOf<mt::TMtVODSvrCfg>("emMt_Cfg_VOD");
    case mt::emStMeeting:
      return IpOf<mt::TMtMeetingSvrAddr>("emMt_Rt_MeetingCtrl");
    case mt::emStPlatform:
      return IpOf<mt::TMtPlatformApiAddr>("emMt_Rt_PlatformApi");
    case mt::emVRS:
      return IpOf<mt::TMtVRSSvrCfg>("emMt_Cfg_VRS");
    case mt::emDCS:
      return IpOf<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS");
    default:
      return std::string();
  }
}

// The list is cleared first, which makes the final size equal to the number of entries added by
// this call.
u32 MtSrvBuildConSrvInfos(mt::TServerInfos* ptOut) {
  ptOut->Clear();
  const mt::TMtSvrStateTable tStates = MtSrvReadKey<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus");
  for (const mt::TMtSvrState& tState : tStates.state_items()) {
    mt::TServerInfo* ptInfo = ptOut->add_svr_infos();
    ptInfo->set_svr_type(tState.svr_type());
    // The state table holds no address, so it is looked up by type for each entry. A type without
    // an address key is still listed, with empty text.
    ptInfo->set_svr_ip(MtSrvGetSvrIpStr(static_cast<u32>(tState.svr_type())));
    // Only emLogin_Succ counts as connected; every other state, a login in progress included,
    // gives false.
    ptInfo->set_is_svr_con(tState.svr_state() == mt::emLogin_Succ);
  }
  return static_cast<u32>(ptOut->svr_infos_size());
}

BOOL32 MtSrvGetChanFormat(const mt::TMutiChanDsInfo& tChans, u32 dwChanType, u32 dwIndex,
                          u32* pdwFormat) {
  const bool bAudio = dwChanType == mt::emChanSendAudio || dwChanType == mt::emChanRecvAudio ||
                      dwChanType == mt::emChanSendAssAudio || dwChanType == mt::emChanRecvAssAudio;
  const bool bVideo = dwChanType == mt::emChanSendVideo || dwChanType == mt::emChanRecvVideo ||
                      dwChanType == mt::emChanSendAssVideo || dwChanType == mt::emChanRecvAssVideo;
  // Other channel types end here, before the scan, and *pdwFormat keeps the caller's value.
  if (!bAudio && !bVideo) return FALSE;
  for (const mt::TChanDsInfo& tChan : tChans.chan_info()) {
    if (static_cast<u32>(tChan.chan_type()) != dwChanType) continue;
    // Too short a list is skipped rather than ending the search: with dwIndex 1, a first list of
    // one entry is passed over and a later list of the same type can still answer. The test also
    // keeps the access below in range.
    if (static_cast<u32>(tChan.one_chan_info_size()) <= dwIndex) continue;
    const mt::TOneChanDSInfo& tOne = tChan.one_chan_info(static_cast<int>(dwIndex));
    *pdwFormat = bAudio ? static_cast<u32>(tOne.aud_format()) : static_cast<u32>(tOne.vid_format());
    return TRUE;
  }
  return FALSE;
}

// Four channel directions are filled from matching codec lists, and tChans supplies only the
// formats. Output order follows the input lists, but a video list can come out shorter than its
// source, so records must be matched by index and not by position.
void MtSrvBuildAgentCodecStatistic(const mt::TCodecStatistic& tStat,
                                   const mt::TMutiChanDsInfo& tChans,
                                   mt::TAgentCodecStatistic* ptOut) {
  ptOut->Clear();
  // Audio entries are copied without the component check that AddVidEnc and AddVidDec make, so
  // each input entry gives one output record.
  for (const mt::TAudEncStatistic& tIn : tStat.main_aud_enc_static()) {
    mt::TAgentAudEncStatistic* p = ptOut->add_audenc_statics();
    p->set_index(static_cast<u32>(tIn.aud_enc_id()));
    p->set_bitrate(tIn.enc_bitrate());
    p->set_format(Format(tChans, mt::emChanSendAudio, static_cast<u32>(tIn.aud_enc_id())));
  }
  for (const mt::TAudDecStatistic& tIn : tStat.main_aud_dec_static()) {
    mt::TAgentAudDecStatistic* p = ptOut->add_auddec_statics();
    p->set_index(static_cast<u32>(tIn.aud_dec_id()));
    p->set_pkts_lose(tIn.lost_packs());
    // Audio always reports lost_pack_ratio(); the physical ratio is used only for the main video
    // decoders.
    p->set_pkts_loserate(tIn.lost_pack_ratio());
    p->set_bitrate(tIn.dec_bitrate());
    p->set_format(Format(tChans, mt::emChanRecvAudio, static_cast<u32>(tIn.aud_dec_id())));
  }
  for (const mt::TVidEncStatistic& tIn : tStat.main_vid_enc_static()) {
    AddVidEnc(tIn, mt::emChanSendVideo, tChans, ptOut->mutable_pri_videnc_statics());
  }
  for (const mt::TVidEncStatistic& tIn : tStat.ass_vid_enc_static()) {
    AddVidEnc(tIn, mt::emChanSendAssVideo, tChans, ptOut->mutable_ass_videnc_statics());
  }
  for (const mt::TVidDecStatistic& tIn : tStat.main_vid_dec_static()) {
    AddVidDec(tIn, mt::emChanRecvVideo, true, tChans, ptOut->mutable_pri_viddec_statics());
  }
  // Passing false selects lost_pack_ratio() for these decoders, unlike the main list above.
  for (const mt::TVidDecStatistic& tIn : tStat.ass_vid_dec_static()) {
    AddVidDec(tIn, mt::emChanRecvAssVideo, false, tChans, ptOut->mutable_ass_viddec_statics());
  }
}
