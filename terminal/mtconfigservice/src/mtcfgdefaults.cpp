// The default values of the configuration keys and the registry that hands
// them out.
//
// A default row gives the fields the default sets as protobuf text, parsed
// into an empty message of the key's value type (so a field written with 0,
// false or "" is present). A row's function sets what a rule makes: element
// loops, IPv4 addresses, the terminal model and the configured password.
#include "mtconfigservice/mtcfgdefault.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include "mtcfginternal.h"
#include "mtconfigservice/mtcfgkeys.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtlog/mtlog.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"

#ifndef MTCFG_APS_DEFAULT_PASSWORD
#error "MTCFG_APS_DEFAULT_PASSWORD comes from the build setting NIMBO_APS_DEFAULT_PASSWORD"
#endif

namespace pb = google::protobuf;

namespace {

struct TMtCfgDefaultRow {
  const char* pchKey;
  const char* pchText;               // the fixed fields, protobuf text
  bool (*pfBuild)(pb::Message& tMsg);  // the ruled fields; false: no default
};

// ---- Helpers of the ruled fields ----------------------------------------------------

// Addresses as inet_addr gives them: the first octet in the lowest byte.
u32 NetOrder(const char* pchDotted) { return inet_addr(pchDotted); }
// The first octet in the most significant byte (224.3.2.1 is 3758293505).
u32 HostOrder(const char* pchDotted) { return ntohl(inet_addr(pchDotted)); }

template <class T>
T* As(pb::Message& tMsg) {
  return pb::DynamicCastToGenerated<T>(&tMsg);
}

bool Merge(const char* pchText, pb::Message* pcMsg) {
  return pb::TextFormat::MergeFromString(pchText, pcMsg);
}

std::string Decimal(int n) {
  char ach[16];
  snprintf(ach, sizeof(ach), "%d", n);
  return ach;
}

// ---- Shared element lists -------------------------------------------------------------

#define MTCFG_BANNER_BODY                                                                   \
  "bEnable: false UseType: 0 bk_color: \"#FF0000\" TextAlign: emAlignLeft RollMode: emStatic " \
  "RollSpeed: emRollSlow RollNum: 0 BannerCoordinate { x: 0 y: 77 } DisplayWidth: 1920 "      \
  "TextLineSpace: 0 TextLineNum: 1 TextDisplayRatio: 100 "                                    \
  "banner_context { facename_type: \"\" text_color: \"#FFFFFF\" text_size: \"88\" "           \
  "text_bold: false text_italic: false text_underline: false text_content: \"\" } "

constexpr const char* kMatrixSchemePorts =
    "tInPortMode { emVideoInPort: emMtVidDVI1 emInPortMode: emVPM_Auto } "
    "tInPortMode { emVideoInPort: emMtVidVGA1 emInPortMode: emVPM_VGA } "
    "tOutPortMode { emVideoOutPort: emVOT_DVI1 emOutPortMode: emVPM_Auto } "
    "tOutPortMode { emVideoOutPort: emVOT_VGA1 emOutPortMode: emVPM_VGA } "
    "tOutPortMode { emVideoOutPort: emVOT_VGA2 emOutPortMode: emVPM_VGA } "
    "tOutPort2InPort { emVideoOutPort: emVOT_DVI1 emVideoOutType: emVS_1stDec } "
    "tOutPort2InPort { emVideoOutPort: emVOT_VGA1 emVideoOutType: emVS_3rdDec } "
    "tOutPort2InPort { emVideoOutPort: emVOT_HDMI1 emVideoOutType: emVS_1stDec } "
    "tOutPort2InPort { emVideoOutPort: emVOT_VGA2 emVideoOutType: emVS_1stDec } "
    "tOutPort2InPort { emVideoOutPort: emVOT_C1 emVideoOutType: emVS_1stDec } "
    "tOutPort2InPort { emVideoOutPort: emVOT_SDI1 emVideoOutType: emVS_MtVidSDI1 }";

constexpr const char* kE1Group =
    "enable: false unit_num: 0 is_bind: 0 ip: 0 auth_type: 0 frag_minpackage_len: 20 "
    "svr_usrname: \"\" svr_usrpwd: \"\" sent_usrname: \"\" sent_usrpwd: \"\"";
constexpr const char* kE1Unit =
    "used_flag: 0 e1_ts_mask: 0 protocol_type: 0 echo_interval: 2 echo_maxretry: 5";

constexpr const char* kCamera =
    "camera_type_name: \"KITE\" address: 0 speed: 1 serial_type: emRS232";
constexpr mt::EmMtVideoPort kCameraPorts[] = {
    mt::emMtVidHDBaseT1, mt::emMtVidHDBaseT2, mt::emMtVidDVI1, mt::emMtVidVGA1,
    mt::emMtVidHDMI1,    mt::emMtVidC1,       mt::emMtVidSDI1, mt::emMtVidSDI2,
};

// Input port order of the video-input parameter lists.
constexpr mt::EmMtVideoPort kInputPortsP8[] = {
    mt::emMtVidHDBaseT1, mt::emMtVidHDBaseT2, mt::emMtVidDVI1, mt::emMtVidC1,
    mt::emMtVidSDI1,     mt::emMtVidSDI2,     mt::emMtVidVGA1, mt::emMtVidHDMI1,
};

void FillCardC(mt::TEthnetCardInfo* ptCard) {
  // 192.169.0.1 (not 192.168.0.1) is the default that stored values carry.
  ptCard->set_enable_ip_dhcp(false);
  ptCard->set_static_ip(NetOrder("192.169.0.1"));
  ptCard->set_static_mask(NetOrder("255.0.0.0"));
  ptCard->set_static_gateway_ip(0);
  ptCard->set_dhcp_ip(0);
  ptCard->set_dhcp_mask(0);
  ptCard->set_dhcp_gateway(0);
  ptCard->set_enable_dns_dhcp(false);
  ptCard->set_static_dns(0);
  ptCard->set_static_dns_backup(0);
  ptCard->set_dhcp_dns(0);
  ptCard->set_dhcp_dns_backup(0);
}

// ---- Builders of the ruled fields ------------------------------------------------------

bool BuildEthnet(pb::Message& tMsg) {
  mt::TEthnetCfg* ptCfg = As<mt::TEthnetCfg>(tMsg);
  if (ptCfg == nullptr) return false;
  FillCardC(ptCfg->mutable_eth1());
  FillCardC(ptCfg->mutable_eth2());
  return true;
}

bool BuildStreamMedia(pb::Message& tMsg) {
  mt::TMTStreamMedia* ptCfg = As<mt::TMTStreamMedia>(tMsg);
  if (ptCfg == nullptr) return false;
  ptCfg->set_mcip(HostOrder("224.3.2.1"));
  return true;
}

bool BuildPollSchemeName(pb::Message& tMsg) {
  mt::TMTChrmanPollSchemeList* ptList = As<mt::TMTChrmanPollSchemeList>(tMsg);
  if (ptList == nullptr || ptList->scheme_list_size() != 1) return false;
  // The name in GBK, stored byte for byte as terminals have it.
  ptList->mutable_scheme_list(0)->set_name(std::string("\xB7\xBD\xB0\xB8" "1"));
  return true;
}

bool BuildPort(pb::Message& tMsg) {
  mt::TMTPortCfg* ptCfg = As<mt::TMTPortCfg>(tMsg);
  if (ptCfg == nullptr) return false;
  ptCfg->set_is_used(!MtCfgModelIsNimbo(MtGetTerminalModel()));
  return true;
}

bool BuildMtcBanners(pb::Message& tMsg) {
  mt::TMTBannerInfoList* ptList = As<mt::TMTBannerInfoList>(tMsg);
  if (ptList == nullptr) return false;
  for (int i = 0; i < 4; i++) {
    mt::TMTBannerInfo* ptBanner = ptList->add_banner_info();
    if (!Merge(MTCFG_BANNER_BODY "TransParent: 0 StayTime: 0 DisplayHeight: 900", ptBanner)) {
      return false;
    }
    ptBanner->set_presetbannername(Decimal(i));
    ptBanner->set_presetbannerindex(static_cast<u32>(i));
  }
  return true;
}

bool BuildMatrixSchemes(pb::Message& tMsg) {
  mt::TMTAllVideoMatrixScheme* ptAll = As<mt::TMTAllVideoMatrixScheme>(tMsg);
  if (ptAll == nullptr) return false;
  for (int i = 0; i < 8; i++) {
    mt::TMTVideoMatrixScheme* ptScheme = ptAll->add_tmatrixscheme();
    ptScheme->set_schemeid(static_cast<u32>(i));
    char achName[32];
    snprintf(achName, sizeof(achName), "----%d----", i);
    ptScheme->set_schemename(achName);
    if (!Merge(kMatrixSchemePorts, ptScheme)) return false;
  }
  return true;
}

bool BuildWifiAp(pb::Message& tMsg) {
  mt::TWifiApConfiguration* ptCfg = As<mt::TWifiApConfiguration>(tMsg);
  if (ptCfg == nullptr) return false;
  ptCfg->set_dhcp_startip(HostOrder("192.168.3.10"));
  ptCfg->set_dhcp_endip(HostOrder("192.168.3.100"));
  ptCfg->set_ip(HostOrder("192.168.3.2"));
  ptCfg->set_mask(HostOrder("255.255.255.0"));
  return true;
}

bool BuildWifiClient(pb::Message& tMsg) {
  mt::TWifiConfiguration* ptCfg = As<mt::TWifiConfiguration>(tMsg);
  if (ptCfg == nullptr) return false;
  ptCfg->set_ip(HostOrder("192.169.0.1"));
  ptCfg->set_mask(HostOrder("255.255.255.0"));
  ptCfg->set_gateway(HostOrder("192.169.0.1"));
  return true;
}

bool BuildE1Groups(pb::Message& tMsg) {
  mt::TE1Cfg* ptCfg = As<mt::TE1Cfg>(tMsg);
  if (ptCfg == nullptr) return false;
  for (u32 g = 0; g < 4; g++) {
    mt::TE1Group* ptGroup = ptCfg->add_group_detail();
    if (!Merge(kE1Group, ptGroup)) return false;
    ptGroup->set_group_id(g);
    ptGroup->set_mask(NetOrder("255.0.0.0"));
    for (u32 u = 0; u < 4; u++) {
      mt::TE1Unit* ptUnit = ptGroup->add_unit_list();
      ptUnit->set_e1_id(u);
      if (!Merge(kE1Unit, ptUnit)) return false;
    }
  }
  return true;
}

bool BuildApsPassword(pb::Message& tMsg) {
  mt::TMtApsLoginParam* ptParam = As<mt::TMtApsLoginParam>(tMsg);
  if (ptParam == nullptr) return false;
  ptParam->set_password(MtCfgApsDefaultPassword());
  return true;
}

bool BuildCameraList(pb::Message& tMsg) {
  mt::TMTHDCameraList* ptList = As<mt::TMTHDCameraList>(tMsg);
  if (ptList == nullptr) return false;
  for (mt::EmMtVideoPort emPort : kCameraPorts) {
    mt::TMTHDCameraCfg* ptCamera = ptList->add_cameralist();
    ptCamera->set_video_index(emPort);
    if (!Merge(kCamera, ptCamera)) return false;
  }
  return true;
}

bool BuildPresetNames(pb::Message& tMsg) {
  mt::TMTAllPreSetNameInfoCfg* ptAll = As<mt::TMTAllPreSetNameInfoCfg>(tMsg);
  if (ptAll == nullptr) return false;
  for (int i = 0; i < 126; i++) {
    mt::TMTPreSetNameInfo* ptInfo = ptAll->add_preset_name_info();
    ptInfo->set_pre_set_index(static_cast<u32>(i));
    ptInfo->set_pre_set_name(Decimal(i + 1));
  }
  return true;
}

bool BuildRoutes(pb::Message& tMsg) {
  mt::TRouteItemInfoList* ptList = As<mt::TRouteItemInfoList>(tMsg);
  if (ptList == nullptr) return false;
  for (int i = 0; i < 16; i++) {
    mt::TRouteItemInfo* ptItem = ptList->add_route_list();
    ptItem->set_interface(0);
    ptItem->set_dest_network(0);
    ptItem->set_dest_netmask(NetOrder("255.0.0.0"));
    ptItem->set_gateway(0);
    ptItem->set_priority(1);
  }
  return true;
}

bool BuildVidInPortParams(pb::Message& tMsg) {
  mt::TMtVideoPortParamList* ptList = As<mt::TMtVideoPortParamList>(tMsg);
  if (ptList == nullptr) return false;
  for (mt::EmMtVideoPort emPort : kInputPortsP8) {
    mt::TMtVideoPortParam* ptParam = ptList->add_param_list();
    ptParam->set_video_port(emPort);
    ptParam->set_video_param(128);
  }
  return true;
}

// ---- The rows, in registration order ----------------------------------------------------

#define MTCFG_TRUE "value: true"
#define MTCFG_FALSE "value: false"
#define MTCFG_FAST_CALL "fast_call { call_rate: 768 call_type: emAddrIP } "

constexpr TMtCfgDefaultRow kDefaultRows[] = {
    {"emMt_Cfg_IPQoS",
     "qos_type: emDiffServ tos_type: emTOSMinDelay "
     "param_diff_service { signalling: 0 data: 0 audio: 0 video: 0 } "
     "param_ip_precedence { signalling: 7 data: 0 audio: 4 video: 3 }",
     nullptr},
    {"emMt_Cfg_MTU", "value: 1468", nullptr},
    {"emHD_Cfg_EthnetCfg", "ethnet_backupmode: emEthInterfaceModeBackup cur_cardid: 0",
     BuildEthnet},
    {"emMt_Cfg_NAT", "enable: false ip: 0", nullptr},
    {"emMt_Cfg_StreamMedia",
     "enable: false ForwardLocalVideo: true Port: 7200 ChannelName: \"terminal\" Password: \"\"",
     BuildStreamMedia},
    {"emMt_Cfg_SipSvrManu", "is_enable: false Expire: 300", nullptr},
    {"emMt_Cfg_SipSvr",
     "is_enable: false Domain: \"\" Ip: 0 Port: 5060 Password: \"\" Expire: 300 "
     "validate_name: \"\" host_port: 5060",
     nullptr},
    {"emMt_Cfg_H323", "EnableH239: true call_priority: 1", nullptr},
    {"emMt_Cfg_Sip", "enable_bfcp: true", nullptr},
    {"emMt_Cfg_MC",
     "vmp_type: 1 mc_mode: emMcSpeech conf_name: \"Inner MC\" conf_rate: 1024 "
     "conf_protocol: em323 "
     "main_vid_cap { format: emVH264 item { res: emMtCIF mpi: 25 max_bitrate: 1896 } "
     "profile: emHigh h264_modes: emModeSBP } "
     "assis_vid_cap { format: emVH264 item { res: emMt4CIF mpi: 25 max_bitrate: 2048 } "
     "profile: emHigh h264_modes: emModeSBP } "
     "aud_cap { format: emAG7221 g7221_rate: 1 } bmc_used: true",
     nullptr},
    {"emMt_Cfg_AudVolIn", "value: 16", nullptr},
    {"emMt_Cfg_AudVolOut", "value: 16", nullptr},
    {"emMt_Cfg_LostPktResend",
     "enable: true first_time_span: 40 second_time_span: 80 third_time_span: 160 "
     "reject_time_span: 200 send_buf_time_span: 1000",
     nullptr},
    {"emMt_Cfg_AudioPrecedence", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_PriVidEncParam",
     "param_array { index: em1st h264_keyframe_interval: 3000 h264_qual_max_value: 40 "
     "h264_qual_min_value: 20 keyframe_interval: 300 qual_max_value: 31 qual_min_value: 2 "
     "h265_keyframe_interval: 3000 h265_qual_max_value: 40 h265_qual_min_value: 20 "
     "frameRate_720p: 60 frameRate_1080p: 60 }",
     nullptr},
    {"emMt_Cfg_AssVidEncParam",
     "param_array { index: em1st h264_keyframe_interval: 3000 h264_qual_max_value: 40 "
     "h264_qual_min_value: 20 keyframe_interval: 300 qual_max_value: 31 qual_min_value: 2 "
     "frameRate_720p: 30 frameRate_1080p: 30 }",
     nullptr},
    {"emMt_Cfg_VideoDecParam", "param_array { index: em1st type: emLPSQualityFirst }", nullptr},
    {"emMt_Cfg_AudioPrior", "audio_format: emAOpus", nullptr},
    {"emMt_Cfg_PriVidPrior", "video_prior_param { video_format: emVH265 video_res: emMtResAuto }",
     nullptr},
    {"emMt_Cfg_PcAssVidPrior", "video_format: emVH264 video_res: emMtResAuto", nullptr},
    {"emMt_Cfg_VidAssVidPrior", "video_format: emVH264 video_res: emMtResAuto", nullptr},
    {"emMt_Cfg_PlayAniSoundInIdle", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_ChrmanPollSchemes",
     "scheme_list { scheme { media_type: emMediaAV action: emStop keep_time: 30 } }",
     BuildPollSchemeName},
    {"emMt_Cfg_ChrmanOperate", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_ShowConfState", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_ShowConfTime", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_ShowSystimeTime", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_ShowShortMsgInConf", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_ShowAppTips", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_StaticPic", "enable_send: false", nullptr},
    {"emMt_Cfg_Telephone", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_AutoCall", "enable: false called_ter_name: \"\" callrate: 768", nullptr},
    {"emMt_Cfg_FECC", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_H323Pxy",
     "is_enable: false srv_ip: 0 srv_port: 0 password: \"\" number: \"\"", nullptr},
    {"emMt_Cfg_AutoLogin", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_AsymmetricNet", "is_enable: false up_link_rate: 256 down_link_rate: 512",
     nullptr},
    {"emMt_Cfg_UseCallFW", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_BandWidthTest", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_MCResendParam",
     "first_time_span: 40 second_time_span: 80 third_time_span: 120 reject_time_span: 1200",
     nullptr},
    {"emMt_Cfg_DualStramSrcAdj", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_CallProtocol", "protocol: em323", nullptr},
    {"emMt_Cfg_EncryptType", "type: emEncryptNone", nullptr},
    {"emMt_Cfg_KeepAliveItrvl", "value: 30", nullptr},
    {"emMt_Cfg_FEC", "is_enable: false", nullptr},
    {"emMt_Cfg_CallRateLv", "value: 512", nullptr},
    {"emMt_Cfg_VidBitRation", "ration_strategy: EmAssVidPri", nullptr},
    {"emMt_Cfg_TerminalName", "e164: \"\" alias: \"Terminal\"", nullptr},
    {"emMt_Cfg_LoginPwd", "password: \"\" is_modify_enable: false", nullptr},
    {"emMt_Cfg_Port", "tcp_base_port: 60010 udp_base_port: 60040", BuildPort},
    {"emMt_Cfg_Log", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_AnswerMode", "value: 0", nullptr},
    {"emMt_Cfg_CallBitrate", "values: [768, 512, 1024, 4096]", nullptr},
    {"emMt_Cfg_AutoSendSharedContent", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_LoginPlatformSrv", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_Ans", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_Agc", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_Aec", "bAudo: true", nullptr},
    {"emMt_Cfg_SmoothSend", "value: 0", nullptr},
    {"emMt_Cfg_UseTelnet", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_UseHTTP", MTCFG_TRUE, nullptr},
    {"emMt_Cfg_UseFtp", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_LoadAdaptiveVideo", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_InnerMcAssVidCfg",
     "ass_video_format: emVH264 ass_video_res: emMtVGA1280x1024 ass_video_framerate: 10",
     nullptr},
    {"emMt_Cfg_H264Svc", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_NMS", "domain: \"\" ip: 0", nullptr},
    {"emHD_Cfg_ShortMsg", "font_size_index: 0 font_color_index: 0", nullptr},
    {"emHD_Cfg_DispMode", "emShowMode: emDualVideoOnSigleScreen", nullptr},
    {"emHD_Cfg_HDResOutput",
     "first_priom_video_res: emVOM_HD_1080p_60fps first_priom_vga_res: emVOM_HD_SXGA_60 "
     "second_priom_video_res: emVOM_HD_1080p_60fps second_priom_vga_res: emVOM_HD_SXGA_60 "
     "ass_video_res: emVOM_HD_ORIGIN",
     nullptr},
    {"emHD_Cfg_AutoPIP", MTCFG_TRUE, nullptr},
    {"emHD_Cfg_CallInRing", "value: 1", nullptr},
    {"emHD_Cfg_CallOutRing", "value: 0", nullptr},
    {"emHD_Cfg_EnablePresetBanner", "BannerIndex: 0 bEnable: false", nullptr},
    {"emHD_Cfg_OsdBannerInfo", MTCFG_BANNER_BODY "TransParent: 255 StayTime: 1 DisplayHeight: 105",
     nullptr},
    {"emHD_Cfg_MtcBannerInfo", "", BuildMtcBanners},
    {"emHD_Cfg_LabelInfo",
     "emLabelType: emLabelAuto tLableCoordinate { x: 0 y: 0 } emLabelPosType: emTopLeft "
     "custom_label_content { facename_type: \"\" text_color: \"#ff0000\" text_size: \"48\" "
     "text_bold: false text_italic: false text_underline: false text_content: \"Terminal\" }",
     nullptr},
    {"emHD_Cfg_AutoSleep", "bEnable: true TimeOut: 5 bAllowCall: true", nullptr},
    {"emHD_Cfg_MicGain", "value: 0", nullptr},
    {"emHD_Cfg_AecDebug", "value: 44", nullptr},
    {"emHD_Cfg_AudOutPortList",
     "emAudOutPortList: [emHDAudOutRCA, emHDAudOutTRS6_5, emHDAudOutTRS3_5, emHDAudOutDHDMI1, "
     "emHDAudOutDHDMI2, emHDAudOutHDMI, emHDAudOutSDI]",
     nullptr},
    {"emHD_Cfg_MultiVideo",
     "emMVType: emHDMultiVideoStop emVMPType: emMVMP_LeftRight_One "
     "emVideoInPortList: [emMtVidDVI1, emMtVidC1]",
     nullptr},
    {"emHD_Cfg_VideoMatrixScheme", "SchemeID: 0", BuildMatrixSchemes},
    {"emHD_Cfg_LastDisplay", "emLastDisplayType: emLD_LastFrame wait_timer: 5", nullptr},
    {"emHD_Cfg_ImageNoiseLevel", "emNoiseLevel: emImageNoise_Disable", nullptr},
    {"emHD_Cfg_ImageEnhancement", MTCFG_TRUE, nullptr},
    {"emHD_Cfg_SerialCtrl",
     "serial_type: emRS232 band_rate: 9600 byte_size: 8 stop_bits: em1HalfStopBit "
     "parity_check: emNoCheck",
     nullptr},
    {"emHD_Cfg_VGAImageAdjust",
     "vga1_filter_state: false vga1_phase_clock: 0 vga1_image_offset: 0 "
     "vga2_filter_state: false vga2_phase_clock: 0 vga2_image_offset: 0",
     nullptr},
    {"emHD_Cfg_VideoSrcTag",
     "video_tag_list { video_port_id: emMtVidHDBaseT1 video_port_tag: \"HDBaseT_1\" } "
     "video_tag_list { video_port_id: emMtVidHDBaseT2 video_port_tag: \"HDBaseT_2\" } "
     "video_tag_list { video_port_id: emMtVidDVI1 video_port_tag: \"DVI/YPbPr/VGA/HDMI_3\" } "
     "video_tag_list { video_port_id: emMtVidC1 video_port_tag: \"CVBS_5\" } "
     "video_tag_list { video_port_id: emMtVidSDI1 video_port_tag: \"SDI1\" } "
     "video_tag_list { video_port_id: emMtVidSDI2 video_port_tag: \"SDI2\" } "
     "video_tag_list { video_port_id: emMtVidVGA1 video_port_tag: \"VGA/YPbPr_4\" } "
     "video_tag_list { video_port_id: emMtVidHDMI1 video_port_tag: \"HDMI_4\" } "
     "video_tag_list { video_port_id: emMtVidMultiView video_port_tag: \"MultiView\" }",
     nullptr},
    {"emHD_Cfg_EthWorkModeList", "card1_workmode: emEthModeAuto card2_workmode: emEthModeAuto",
     nullptr},
    {"emHD_Cfg_EthPPPoECfg", "enable: false username: \"\" password: \"\" autodial: true",
     nullptr},
    {"emHD_Cfg_WifiWorkMode", "wifi_workmode: emWifiWorkModeClose", nullptr},
    {"emHD_Cfg_WifiApCfg", "ssid: \"terminal-ap\" capabilities: emWifiApKeyTypeNone key: \"\"",
     BuildWifiAp},
    {"emHD_Cfg_WifiClientCfg", "enable_autoconn: true enable_autoip: true", BuildWifiClient},
    {"emHD_Cfg_MobileDataWorkMode", "enable: false", nullptr},
    {"emHD_Cfg_SysTime", "bSyncServer: true emTimeZone: emTimeZone_CTT", nullptr},
    {"emHD_Cfg_SnapShotFtpCfg",
     "is_enable: false ip_addr: 0 port: 21 upload_path: \"/\" username: \"\" password: \"\"",
     nullptr},
    {"emHD_Cfg_E1Cfg", "encrypt: false clock_type: 1", BuildE1Groups},
    {"emMt_Cfg_NewExceptionTime", "value: \"\"", nullptr},
    {"emMt_Cfg_ApsLoginParam", "username: \"name\" oem_info: \"veltrix\"", BuildApsPassword},
    {"emHD_Cfg_KeyboardRing", "value: 0", nullptr},
    {"emHD_Cfg_AudInPortList",
     "emMainMicPortList { emAudInPortList: [emHDAudInDMic2] } "
     "emLineInPortList { emAudInPortList: [emHDAudInTRS3_5, emHDAudInHDMI3] }",
     nullptr},
    {"emHD_Cfg_Pri1stVidInPort", "emVideoType: em1stPriomVideo emVideoInPort: emMtVidHDBaseT1",
     nullptr},
    {"emHD_Cfg_Pri2ndVidInPort", "emVideoType: em2ndPriomVideo emVideoInPort: emMtVidHDBaseT2",
     nullptr},
    {"emHD_Cfg_AssVidInPort", "emVideoType: emSecondVideo emVideoInPort: emMtVidVGA1", nullptr},
    {"emHD_Cfg_Pri1stDeformationTensile",
     "CodecType: emVidMainDecoder CodecIndex: em1st left_right_number: 16 up_down_number: 16",
     nullptr},
    {"emHD_Cfg_Pri2ndDeformationTensile",
     "CodecType: emVidMainDecoder CodecIndex: em2nd left_right_number: 16 up_down_number: 16",
     nullptr},
    {"emHD_Cfg_AssDeformationTensile",
     "CodecType: emVidAssDecoder CodecIndex: em1st left_right_number: 16 up_down_number: 16",
     nullptr},
    {"emHD_Cfg_Pri1stGeometricScaling", "CodecType: emVidMainDecoder CodecIndex: em1st number: 20",
     nullptr},
    {"emHD_Cfg_Pri2ndGeometricScaling", "CodecType: emVidMainDecoder CodecIndex: em2nd number: 20",
     nullptr},
    {"emHD_Cfg_AssGeometricScaling", "CodecType: emVidAssDecoder CodecIndex: em1st number: 20",
     nullptr},
    {"emHD_Cfg_EdgePixel", "value: 0", nullptr},
    {"emHD_Cfg_CameraList", "", BuildCameraList},
    {"emHD_Cfg_PresetNameInfo", "", BuildPresetNames},
    {"emHD_Cfg_MainFstDisplayRatio", "emVideoType: em1stPriomVideo emRatio: emDRAuto", nullptr},
    {"emHD_Cfg_MainSecDisplayRatio", "emVideoType: em2ndPriomVideo emRatio: emDRAuto", nullptr},
    {"emHD_Cfg_AssDisplayRatio", "emVideoType: emSecondVideo emRatio: emDRAuto", nullptr},
    {"emHD_Cfg_VgaOutBright", "value: 128", nullptr},
    {"emHD_Cfg_VgaOutContrast", "value: 128", nullptr},
    {"emHD_Cfg_VgaOutSaturation", "value: 128", nullptr},
    {"emHD_Cfg_RouteCfgList", "", BuildRoutes},
    {"emMt_Cfg_APSList", "is_auto_select: false", nullptr},
    {"emMt_Cfg_CSU", "is_enable: false", nullptr},
    {"emMt_Cfg_RtcSvr", "is_enable: false", nullptr},
    {"emMt_Cfg_GK", "is_enable: false", nullptr},
    {"emMt_Cfg_DCS", "use_default_addr: false", nullptr},
    {"emMt_Cfg_Email", "value: \"\"", nullptr},
    {"emMt_Cfg_LoginIMParam", "fileshareenable: false", nullptr},
    {"emMt_Cfg_NTP", "Domain: \"\"", nullptr},
    {"emMt_Cfg_NTS", "Domain: \"\"", nullptr},
    {"emMt_Cfg_SUS", "use_default_addr: false", nullptr},
    {"emMt_Cfg_Socks5Pxy", "user_name: \"\"", nullptr},
    {"emMt_Cfg_SusLoginParam", "server_info { is_proxy_used: false }", nullptr},
    {"emMt_Cfg_SvrLoginTactics", "tactic_items { use_or_not: false }", nullptr},
    {"emMt_Cfg_SysCtrlDefSrvInfo", "tServiceDefInfo { index: 0 }", nullptr},
    {"emMt_Cfg_SysCtrlDefSrvNum", "value: 0", nullptr},
    {"emMt_Cfg_VOD", "is_enable: false", nullptr},
    {"emMt_Cfg_VRS", "is_enable: false", nullptr},
    {"emMt_cfg_CodecVideoSrc", "", nullptr},
    {"emHD_Cfg_VidInPortBright", "", BuildVidInPortParams},
    {"emHD_Cfg_VidInPortContrast", "", BuildVidInPortParams},
    {"emHD_Cfg_VidInPortSaturation", "", BuildVidInPortParams},
    {"emHD_Cfg_ResizeMode", "emResizeMode: emBlackEdge", nullptr},
    {"emHD_Cfg_FastCallList", MTCFG_FAST_CALL MTCFG_FAST_CALL MTCFG_FAST_CALL MTCFG_FAST_CALL,
     nullptr},
    {"emMt_Cfg_HasWizardConfiged", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_ServerLoginPort", "http_port: 60080 https_port: 60090", nullptr},
    {"emMt_Cfg_EnableHTTPS", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_TRtpSamePort", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_SipConnection", "value: 0", nullptr},
    {"emMt_Cfg_TEnableStrongAut", MTCFG_FALSE, nullptr},
    {"emMt_Cfg_BackUpAPSList", "", nullptr},
    {"emMt_Cfg_Epid", "value: \"123\"", nullptr},
    {"emMt_Cfg_CommEnableList", "values: [false, false, false, false, false]", nullptr},
    {"emMt_Cfg_VidEncQcMode", "value: 0", nullptr},
    {"emMt_Cfg_RtcEnableTls", MTCFG_TRUE, nullptr},
};
static_assert(std::size(kDefaultRows) == MTCFG_DEFAULT_COUNT, "one row per default");

const TMtCfgDefaultRow* FindDefaultRow(const char* pchKey) {
  if (pchKey == nullptr) return nullptr;
  for (const TMtCfgDefaultRow& tRow : kDefaultRows) {
    if (strcmp(tRow.pchKey, pchKey) == 0) return &tRow;
  }
  return nullptr;
}

std::unique_ptr<pb::Message> BuildRow(const TMtCfgDefaultRow& tRow) {
  const TMtCfgKeyRow* ptKey = MtCfgFindKey(tRow.pchKey);
  std::unique_ptr<pb::Message> pcMsg =
      ptKey != nullptr ? mtcfg::NewMessageOfType(ptKey->pchType) : nullptr;
  if (pcMsg == nullptr || !pb::TextFormat::ParseFromString(tRow.pchText, pcMsg.get()) ||
      (tRow.pfBuild != nullptr && !tRow.pfBuild(*pcMsg))) {
    mtcfg::RegLogModule();
    MtLogError(MTCFG_LOG_TAG, "[BuildDefault]the default of %s can't be built\n", tRow.pchKey);
    return nullptr;
  }
  return pcMsg;
}

// The registry's builder of one row.
class CCfgRowFunc final : public CDefaultCfgFunc {
 public:
  explicit CCfgRowFunc(const TMtCfgDefaultRow* ptRow) : m_ptRow(ptRow) {}
  void MakeDefault() override {
    std::unique_ptr<pb::Message> pcMsg = BuildRow(*m_ptRow);
    if (pcMsg != nullptr) CDefaultCfgRegistry::GetInstance()->AddDefault(m_ptRow->pchKey, *pcMsg);
  }

 private:
  const TMtCfgDefaultRow* m_ptRow;
};

void RegDefaultCfgFuncs(CDefaultCfgRegistry* pcRegistry) {
  for (const TMtCfgDefaultRow& tRow : kDefaultRows) pcRegistry->RegisterFunc(new CCfgRowFunc(&tRow));
}

}  // namespace

// ---- Defaults by key ------------------------------------------------------------------------

BOOL32 MtCfgKeyHasDefault(const char* pchKey) { return FindDefaultRow(pchKey) != nullptr; }

std::unique_ptr<pb::Message> MtCfgBuildDefault(const char* pchKey) {
  const TMtCfgDefaultRow* ptRow = FindDefaultRow(pchKey);
  return ptRow != nullptr ? BuildRow(*ptRow) : nullptr;
}

std::string MtCfgApsDefaultPassword() {
  const char* pchEnv = getenv(MTCFG_APS_PASSWORD_ENV);
  return pchEnv != nullptr ? std::string(pchEnv) : std::string(MTCFG_APS_DEFAULT_PASSWORD);
}

// ---- The registry -------------------------------------------------------------------------

CDefaultCfgRegistry* CDefaultCfgRegistry::GetInstance() {
  static CDefaultCfgRegistry* s_pcRegistry = [] {
    CDefaultCfgRegistry* pcRegistry = new CDefaultCfgRegistry();
    RegDefaultCfgFuncs(pcRegistry);
    return pcRegistry;
  }();
  return s_pcRegistry;
}

CDefaultCfgFunc* CDefaultCfgRegistry::RegisterFunc(CDefaultCfgFunc* pcFunc) {
  if (pcFunc != nullptr) m_vecFuncs.push_back(pcFunc);
  return pcFunc;
}

void CDefaultCfgRegistry::BuildAllDefaults() {
  if (m_bBuilt) return;
  for (CDefaultCfgFunc* pcFunc : m_vecFuncs) pcFunc->MakeDefault();
  m_bBuilt = true;
}

void CDefaultCfgRegistry::AddDefault(const std::string& strKey, const pb::Message& tMsg) {
  if (m_mapDefaults.count(strKey) != 0) return;
  pb::Message* pcCopy = tMsg.New();
  pcCopy->CopyFrom(tMsg);
  m_mapDefaults.emplace(strKey, pcCopy);
}

s32 CDefaultCfgRegistry::NewDefault(const std::string& strKey, pb::Message** ppcOut) {
  if (ppcOut == nullptr) return 0;
  auto it = m_mapDefaults.find(strKey);
  if (it == m_mapDefaults.end()) return 0;
  pb::Message* pcCopy = it->second->New();
  if (pcCopy == nullptr) {
    *ppcOut = nullptr;
    return 0;
  }
  pcCopy->CopyFrom(*it->second);
  *ppcOut = pcCopy;
  return 1;
}
