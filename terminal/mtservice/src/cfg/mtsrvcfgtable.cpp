// The configuration module's name table.
#include "cfg/mtsrvcfgtable.h"

#include <algorithm>
#include <cstring>

namespace {

using K = EmMtCfgKind;
using L = EmMtCfgGetLog;
constexpr u32 kPath = MT_CFG_GET_PATH_COPY;
constexpr u32 kPost = MT_CFG_GET_POST_RESULT;
constexpr u32 kDcs = MT_CFG_GET_DCS_STATE;

// Rows in registration order.
const TMtCfgGetRow kGetRows[MT_CFG_GET_ROW_NUM] = {
    {"IPQoS", K::MtCfg, "mt.TMTIPQoS", 0, L::None, nullptr, nullptr},
    {"MTU", K::MtCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"NAT", K::MtCfg, "mt.TMTNat", 0, L::None, nullptr, nullptr},
    {"APSList", K::MtCfg, "mt.TMtAPSSvrList", 0, L::None, nullptr, nullptr},
    {"CurAPS", K::MtRt, "mt.TMtAPSSvrAddr", 0, L::None, nullptr, nullptr},
    {"XNU", K::MtRt, "mt.TMtXMPPInfo", 0, L::None, nullptr, nullptr},
    {"NS", K::MtRt, "mt.TMtNSAddr", kPath, L::None, nullptr, nullptr},
    {"KIS", K::MtRt, "mt.TMtKISAddr", kPath, L::None, nullptr, nullptr},
    {"CSU", K::MtCfg, "mt.TMtCSUAddr", 0, L::None, nullptr, nullptr},
    {"GK", K::MtCfg, "mt.TMtCSUAddr", 0, L::None, nullptr, nullptr},
    {"SUS", K::MtCfg, "mt.TMtSUSAddr", 0, L::None, nullptr, nullptr},
    // The manual servers answer their own keys, so what was set reads back.
    {"SusManu", K::MtCfg, "mt.TMtSUSAddr", 0, L::None, nullptr, nullptr},
    {"NMS", K::MtCfg, "mt.TMtNMSAddr", 0, L::None, nullptr, nullptr},
    {"NmsManu", K::MtCfg, "mt.TMtNMSAddr", 0, L::None, nullptr, nullptr},
    {"NTS", K::MtCfg, "mt.TMtNTSAddr", 0, L::None, nullptr, nullptr},
    {"NtsManu", K::MtCfg, "mt.TMtNTSAddr", 0, L::None, nullptr, nullptr},
    {"NTP", K::MtCfg, "mt.TMtNTPAddr", 0, L::None, nullptr, nullptr},
    {"NtpManu", K::MtCfg, "mt.TMtNTPAddr", 0, L::None, nullptr, nullptr},
    {"VOD", K::MtCfg, "mt.TMtVODSvrCfg", 0, L::None, nullptr, nullptr},
    {"VRS", K::MtCfg, "mt.TMtVRSSvrCfg", 0, L::None, nullptr, nullptr},
    {"DCS", K::MtCfg, "mt.TMtDCSSvrAddr", 0, L::None, nullptr, nullptr},
    {"StreamMedia", K::MtCfg, "mt.TMTStreamMedia", 0, L::None, nullptr, nullptr},
    {"PlatformApi", K::MtRt, "mt.TMtPlatformApiAddr", 0, L::None, nullptr, nullptr},
    {"MicroBlog", K::MtRt, "mt.TMtPlatformMicroBlogAddr", 0, L::None, nullptr, nullptr},
    {"SipSvr", K::MtCfg, "mt.TMtSipSvrAddr", 0, L::None, nullptr, nullptr},
    {"SipSvrManu", K::MtCfg, "mt.TMtSipSvrAddr", 0, L::None, nullptr, nullptr},
    {"Socks5Pxy", K::MtCfg, "mt.TSocks5Cfg", 0, L::None, nullptr, nullptr},
    {"SvrLoginTactics", K::MtCfg, "mt.TMtLoginTacticsTable", 0, L::None, nullptr, nullptr},
    {"SvrLoginStatus", K::MtRt, "mt.TMtSvrStateTable", 0, L::None, nullptr, nullptr},
    {"UserPrevilege", K::MtRt, "mt.TMTUserPrevilege", 0, L::None, nullptr, nullptr},
    {"UserInfoFromAps", K::MtRt, "mt.TMTUserInfoFromAps", 0, L::None, nullptr, nullptr},
    {"H323", K::MtCfg, "mt.TMtH323Cfg", 0, L::None, nullptr, nullptr},
    {"Sip", K::MtCfg, "mt.TMtSipCfg", 0, L::None, nullptr, nullptr},
    // Stored as a TInnerMCParam; its first field reads as the flag.
    {"MC", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"AudVolIn", K::MtCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"AudVolOut", K::MtCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"Ans", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"Agc", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"Aec", K::MtCfg, "mt.TAdjustAecParamCfg", 0, L::None, nullptr, nullptr},
    {"LostPktResend", K::MtCfg, "mt.TPrsParam", 0, L::None, nullptr, nullptr},
    {"AudioPrecedence", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"PriVidEncParam", K::MtCfg, "mt.TMTAllVideoEncoderParamCfg", 0, L::None, nullptr, nullptr},
    {"AssVidEncParam", K::MtCfg, "mt.TMTAllVideoEncoderParamCfg", 0, L::None, nullptr, nullptr},
    {"VideoDecParam", K::MtCfg, "mt.TMTAllVideoDecoderParamCfg", 0, L::None, nullptr, nullptr},
    {"AudioPrior", K::MtCfg, "mt.TMTAudioPriorCfg", 0, L::None, nullptr, nullptr},
    {"PriVidPrior", K::MtCfg, "mt.TMTMainVideoPriorCfg", 0, L::None, nullptr, nullptr},
    {"PcAssVidPrior", K::MtCfg, "mt.TVidPriorParam", 0, L::None, nullptr, nullptr},
    {"VidAssVidPrior", K::MtCfg, "mt.TVidPriorParam", 0, L::None, nullptr, nullptr},
    {"PlayAniSoundInIdle", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"CodecVideoSrc", K::MtCfg, "mt.TMTCodecVidSrcInfo", 0, L::None, nullptr,
     "emMt_cfg_CodecVideoSrc"},
    {"MCInfo", K::MtRt, "mt.TInnerMCRunInfo", 0, L::None, nullptr, nullptr},
    {"CallInfo", K::MtRt, "mt.TMtCallLinkSate", 0, L::None, nullptr, nullptr},
    {"ChanInfo", K::MtRt, "mt.TMutiChanDsInfo", 0, L::None, nullptr, nullptr},
    {"IsSatelliteMT", K::MtRt, "mt.TMTSatelliteFlag", 0, L::None, nullptr, nullptr},
    {"ChrmanPollSchemes", K::MtCfg, "mt.TMTChrmanPollSchemeList", 0, L::None, nullptr, nullptr},
    {"ChrmanOperate", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"ShowConfState", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"ShowConfTime", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"ShowSystimeTime", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"ShowShortMsgInConf", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"ShowAppTips", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"StaticPic", K::MtCfg, "mt.TStaticPicCfg", 0, L::None, nullptr, nullptr},
    {"Telephone", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"AutoCall", K::MtCfg, "mt.TMTAutoCall", 0, L::None, nullptr, nullptr},
    {"FECC", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"AutoLogin", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"AsymmetricNet", K::MtCfg, "mt.TMtAsymmetricNetInfo", 0, L::None, nullptr, nullptr},
    {"UseCallFW", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"BandWidthTest", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"MCResendParam", K::MtCfg, "mt.TMTMcRSParam", 0, L::None, nullptr, nullptr},
    {"DualStramSrcAdj", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"CallProtocol", K::MtCfg, "mt.TMTCallerProtocol", 0, L::None, nullptr, nullptr},
    {"EncryptType", K::MtCfg, "mt.TMTEncryptType", 0, L::None, nullptr, nullptr},
    {"KeepAliveItrvl", K::MtCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"FEC", K::MtCfg, "mt.TMTFecInfo", 0, L::None, nullptr, nullptr},
    {"CallRateLv", K::MtCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"VidBitRation", K::MtCfg, "mt.TVidBitRationCfg", 0, L::None, nullptr, nullptr},
    {"TerlInfo", K::MtRt, "mt.TTerminalInfo", 0, L::None, nullptr, nullptr},
    {"TerminalName", K::MtCfg, "mt.TMtTerminalName", 0, L::None, nullptr, nullptr},
    {"LoginPwd", K::MtCfg, "mt.TMtLoginPlatformPwdCfg", 0, L::None, nullptr, nullptr},
    {"Email", K::MtCfg, "mt.TString", 0, L::None, nullptr, nullptr},
    {"Port", K::MtCfg, "mt.TMTPortCfg", 0, L::None, nullptr, nullptr},
    {"Log", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"ConfUsedPorts", K::MtRt, "mt.TMTUsedPortList", 0, L::None, nullptr, nullptr},
    {"McUsedPorts", K::MtRt, "mt.TMTUsedPortList", 0, L::None, nullptr, nullptr},
    {"VodUsedPorts", K::MtRt, "mt.TMTUsedPortList", 0, L::None, nullptr, nullptr},
    {"ImUsedPorts", K::MtRt, "mt.TMTUsedPortList", 0, L::None, nullptr, nullptr},
    {"LoginIMParam", K::MtCfg, "mt.TImUserLogin", 0, L::None, nullptr, nullptr},
    {"BandWidth", K::MtRt, "mt.TMTNetStatus", 0, L::None, nullptr, nullptr},
    {"SysCtrlSrvInfo", K::MtRt, "mt.TMutiTServiceInfoRtData", 0, L::None, nullptr, nullptr},
    {"SysCtrlSrvNum", K::MtRt, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"SysCtrlDefSrvInfo", K::MtCfg, "mt.TMutiTServiceDefInfo", 0, L::None, nullptr, nullptr},
    {"SysCtrlDefSrvNum", K::MtCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"AnswerMode", K::MtCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"CallBitrate", K::MtCfg, "mt.TMultiU32", 0, L::None, nullptr, nullptr},
    {"AutoSendSharedContent", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"LoginPlatformSrv", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"SmoothSend", K::MtCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"H323Pxy", K::MtCfg, "mt.TMtH323PxyCfg", 0, L::None, nullptr, nullptr},
    {"UseTelnet", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"UseHTTP", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"UseFtp", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"IsH323StackStand", K::MtRt, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"H323CallingPort", K::MtRt, "mt.TU16", 0, L::None, nullptr, nullptr},
    {"ApsLoginParam", K::MtCfg, "mt.TMtApsLoginParam", 0, L::None, nullptr, nullptr},
    {"H264Svc", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"LoadAdaptiveVideo", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"InnerMcAssVidCfg", K::MtCfg, "mt.TMTInnerMcAssVidCfg", 0, L::None, nullptr, nullptr},
    {"ShortMsg", K::HdCfg, "mt.TMTShortMsgCfg", 0, L::None, nullptr, nullptr},
    {"DispMode", K::HdCfg, "mt.TMTVideoShowMode", 0, L::None, nullptr, nullptr},
    {"HDResOutput", K::HdCfg, "mt.TMTVideoOutPortMode", 0, L::None, nullptr, nullptr},
    {"AutoPIP", K::HdCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"CallInRing", K::HdCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"CallOutRing", K::HdCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"CallInRing", K::HdRt, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"CallOutRing", K::HdRt, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"KeyboardRing", K::HdCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"EnablePresetBanner", K::HdCfg, "mt.TMTEnablePresetBanner", 0, L::None, nullptr, nullptr},
    {"MtcBannerInfo", K::HdCfg, "mt.TMTBannerInfoList", 0, L::None, nullptr, nullptr},
    {"OsdBannerInfo", K::HdCfg, "mt.TMTBannerInfo", 0, L::None, nullptr, nullptr},
    {"LabelInfo", K::HdCfg, "mt.TMTLabelInfo", 0, L::None, nullptr, nullptr},
    {"MainFstDisplayRatio", K::HdCfg, "mt.TMTDisplayRatio", 0, L::None, nullptr, nullptr},
    {"MainSecDisplayRatio", K::HdCfg, "mt.TMTDisplayRatio", 0, L::None, nullptr, nullptr},
    {"AssDisplayRatio", K::HdCfg, "mt.TMTDisplayRatio", 0, L::None, nullptr, nullptr},
    {"ResizeMode", K::HdCfg, "mt.TMTResizeMode", 0, L::None, nullptr, nullptr},
    {"FastCallList", K::HdCfg, "mt.TFastCallList", 0, L::None, nullptr, nullptr},
    {"AutoSleep", K::HdCfg, "mt.TMTAutoSleep", 0, L::None, nullptr, nullptr},
    {"SysTime", K::HdCfg, "mt.TMTCfgSystemTime", 0, L::None, nullptr, nullptr},
    {"MicGain", K::HdCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"AecDebug", K::HdCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"AudInPortList", K::HdCfg, "mt.TMTHDAudInPortList", 0, L::None, nullptr, nullptr},
    {"AudOutPortList", K::HdCfg, "mt.TMTHDAudOutPortList", 0, L::None, nullptr, nullptr},
    {"Pri1stVidInPort", K::HdCfg, "mt.TMTHDVidInPort", 0, L::None, nullptr, nullptr},
    {"Pri2ndVidInPort", K::HdCfg, "mt.TMTHDVidInPort", 0, L::None, nullptr, nullptr},
    {"AssVidInPort", K::HdCfg, "mt.TMTHDVidInPort", 0, L::None, nullptr, nullptr},
    {"MultiVideo", K::HdCfg, "mt.TMTHDMultiVideo", 0, L::None, nullptr, nullptr},
    {"VideoMatrixScheme", K::HdCfg, "mt.TMTAllVideoMatrixScheme", 0, L::None, nullptr, nullptr},
    {"LastDisplay", K::HdCfg, "mt.TMTLastDisplay", 0, L::None, nullptr, nullptr},
    {"ImageNoiseLevel", K::HdCfg, "mt.TMTHDImageNoise", 0, L::None, nullptr, nullptr},
    {"ImageEnhancement", K::HdCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"Pri1stDeformationTensile", K::HdCfg, "mt.TMTHDImageDeformationTensile", 0, L::None, nullptr,
     nullptr},
    {"Pri2ndDeformationTensile", K::HdCfg, "mt.TMTHDImageDeformationTensile", 0, L::None, nullptr,
     nullptr},
    {"AssDeformationTensile", K::HdCfg, "mt.TMTHDImageDeformationTensile", 0, L::None, nullptr,
     nullptr},
    {"Pri1stGeometricScaling", K::HdCfg, "mt.TMTHDImageGeometricScaling", 0, L::None, nullptr,
     nullptr},
    {"Pri2ndGeometricScaling", K::HdCfg, "mt.TMTHDImageGeometricScaling", 0, L::None, nullptr,
     nullptr},
    {"AssGeometricScaling", K::HdCfg, "mt.TMTHDImageGeometricScaling", 0, L::None, nullptr,
     nullptr},
    {"EdgePixel", K::HdCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"SerialCtrl", K::HdCfg, "mt.TMTHDSerialCtrl", 0, L::None, nullptr, nullptr},
    {"VGAImageAdjust", K::HdCfg, "mt.TMTVgaImageAdjustCfg", 0, L::None, nullptr, nullptr},
    {"VideoSrcTag", K::HdCfg, "mt.TMTVideoSrcTagList", 0, L::None, nullptr, nullptr},
    {"SnapShotFtpCfg", K::HdCfg, "mt.TMTSnapShotFtpCfg", 0, L::None, nullptr, nullptr},
    {"PresetNameInfo", K::HdCfg, "mt.TMTAllPreSetNameInfoCfg", 0, L::None, nullptr, nullptr},
    {"H460", K::MtCfg, "mt.TMtH460PxyCfg", 0, L::None, nullptr, nullptr},
    {"VgaOutBright", K::HdCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"VgaOutContrast", K::HdCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"VgaOutSaturation", K::HdCfg, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"EthWorkModeList", K::HdCfg, "mt.TEthnetWorkModeList", 0, L::None, nullptr, nullptr},
    {"EthPPPoECfg", K::HdCfg, "mt.TEthnetPPPoECfg", 0, L::None, nullptr, nullptr},
    {"WifiWorkMode", K::HdCfg, "mt.TWifiWorkMode", 0, L::None, nullptr, nullptr},
    {"WifiApCfg", K::HdCfg, "mt.TWifiApConfiguration", 0, L::None, nullptr, nullptr},
    {"WifiClientCfg", K::HdCfg, "mt.TWifiConfiguration", 0, L::None, nullptr, nullptr},
    {"WifiCurConnectedInfo", K::HdRt, "mt.TWifiCurDetailInfo", 0, L::None, nullptr, nullptr},
    // There is no device key for the USB status.
    {"UsbStatus", K::HdRt, "mt.TMTUsbStatus", 0, L::None, nullptr, "emMt_Rt_UsbStatus"},
    {"MobileDataWorkMode", K::HdCfg, "mt.TMobileDataWorkMode", 0, L::None, nullptr, nullptr},
    {"MobileDataConnectedInfo", K::HdRt, "mt.TMobileDataCurDetailInfo", 0, L::None, nullptr,
     nullptr},
    {"NetUsedInfo", K::MtRt, "mt.TNetUsedInfo", 0, L::None, nullptr, nullptr},
    {"HasWizardConfiged", K::MtCfg, "mt.TBOOL32", 0, L::Wizard, nullptr, nullptr},
    {"IsSipRigisted", K::MtRt, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"IsGkRigisted", K::MtRt, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"IsDcsRigisted", K::MtRt, "mt.TBOOL32", kPath | kDcs, L::None, nullptr,
     "emMt_Rt_SvrLoginStatus"},
    {"IMHandle", K::MtRt, "mt.TU32", 0, L::None, nullptr, nullptr},
    {"ServerLoginPort", K::MtCfg, "mt.TServerLoginPort", kPost, L::None, nullptr, nullptr},
    {"EnableHTTPS", K::MtCfg, "mt.TBOOL32", 0, L::None, nullptr, nullptr},
    {"SipConnection", K::MtCfg, "mt.TU32", kPost, L::None, nullptr, nullptr},
    {"TEnableStrongAut", K::MtCfg, "mt.TBOOL32", kPost, L::None, nullptr, nullptr},
    {"TRtpSamePort", K::MtCfg, "mt.TBOOL32", kPost, L::TRtpSamePort, nullptr, nullptr},
    {"DCSSrvState", K::MtRt, "mt.TDCSSrvState", kPost, L::DcsSrvState, nullptr, nullptr},
    {"WebRtcAddrInfo", K::Other, "mt.TMtWebRtcAddr", kPath, L::None,
     "Ev_MT_BLL_GetWebRtcAddrInfo_Req", "emMt_Rt_WebRtc"},
    {"RtcSvr", K::MtCfg, "mt.TMtRtcSvrAddr", kPost, L::RtcSvr, nullptr, nullptr},
};

using Fx = EmMtCfgSetFx;
using At = EmMtCfgLogAt;
using A = EmMtCfgLogArg;
constexpr At B = At::BeforeStore;

// Rows in registration order: service switches, media and device, network
// and server, call and conference settings.
const TMtCfgSetRow kSetRows[MT_CFG_SET_ROW_NUM] = {
    // ---- Service switches ----
    {"UseTelnet", false, "mt.TBOOL32", "OnSetUseTelnetCfgCmd", "bUse->", A::Bool, "\n", B,
     Fx::Telnet, "Ev_Mtpa_SetUsePaTelnet_Cmd", "emMt_Rt_EnableNexTelnet", nullptr},
    {"UseHTTP", false, "mt.TBOOL32", "OnSetUseHTTPCfgCmd", "bUse->", A::Bool, "\n", B,
     Fx::NetService, "Ev_MT_Net_HttpService_Cmd", nullptr, nullptr},
    {"UseFtp", false, "mt.TBOOL32", "OnSetUseFtpCfgCmd", "bUse->", A::Bool, "\n", B,
     Fx::NetService, "Ev_MT_Net_FtpService_Cmd", nullptr, nullptr},
    {"Log", false, "mt.TBOOL32", "OnSetLogCfgCmd", "bUse->", A::Bool, "\n", B, Fx::Log, nullptr,
     nullptr, nullptr},
    {"HasWizardConfiged", false, "mt.TBOOL32", "OnSetMtWizardResultCfgCmd", "bWizardResultCfg->",
     A::Bool, "\n", B, Fx::Wizard, nullptr, nullptr, nullptr},
    {"TEnableStrongAut", false, "mt.TBOOL32", "OnSetEnableStrongAutCmd", "...", A::None, "\n", B,
     Fx::ViaDispatch, nullptr, nullptr, nullptr},
    // ---- Media and device ----
    {"AudVolIn", false, "mt.TU32", "OnSetAudVolInCfgCmd", "dwAudInVol->", A::U32, "\n", B,
     Fx::Volume, "Ev_MT_CodecSetAudInVol_Cmd", nullptr, nullptr},
    {"AudVolOut", false, "mt.TU32", "OnSetAudVolOutCfgCmd", "dwAudOutVol->", A::U32, "\n", B,
     Fx::Volume, "Ev_MT_CodecSetAudOutVol_Cmd", nullptr, nullptr},
    {"Agc", false, "mt.TBOOL32", "OnSetAgcCfgCmd", "bEnableAgc->", A::Bool, "\n", B, Fx::Codec,
     "Ev_MT_CodecAgc_Cmd", nullptr, nullptr},
    {"StaticPic", false, "mt.TStaticPicCfg", "OnSetStaticPicCfgCmd", "ptStaticPicCfg->",
     A::Record, "\n", B, Fx::Codec, "Ev_MT_CodecSndStaticPic_Cmd", nullptr, nullptr},
    {"Ans", false, "mt.TBOOL32", "OnSetAnsCfgCmd", nullptr, A::None, "", B, Fx::Codec,
     "Ev_MT_CodecANS_Cmd", nullptr, nullptr},
    {"Aec", false, "mt.TAdjustAecParamCfg", "OnSetAecCfgCmd", nullptr, A::None, "", B, Fx::Aec,
     nullptr, nullptr, nullptr},
    {"LostPktResend", false, "mt.TPrsParam", "OnSetLostPktResendCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"AudioPrecedence", false, "mt.TBOOL32", "OnSetAudioPrecedenceCfgCmd", nullptr, A::None, "",
     B, Fx::None, nullptr, nullptr, nullptr},
    {"PriVidEncParam", false, "mt.TMTAllVideoEncoderParamCfg", "OnSetPriVidEncParamCfgCmd", "...",
     A::None, "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"AssVidEncParam", false, "mt.TMTAllVideoEncoderParamCfg", "OnSetAssVidEncParamCfgCmd", "...",
     A::None, "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"VideoDecParam", false, "mt.TMTAllVideoDecoderParamCfg", "OnSetVideoDecParamCfgCmd", "...",
     A::None, "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"AudioPrior", false, "mt.TMTAudioPriorCfg", "OnSetAudioPriorCfgCmd", "...", A::None, "\n", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"PriVidPrior", false, "mt.TMTMainVideoPriorCfg", "OnSetPriVidPriorCfgCmd", "...", A::None,
     "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"PcAssVidPrior", false, "mt.TVidPriorParam", "OnSetPcAssVidPriorCfgCmd", "...", A::None,
     "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"VidAssVidPrior", false, "mt.TVidPriorParam", "OnSetVidAssVidPriorCfgCmd", "...", A::None,
     "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"PlayAniSoundInIdle", false, "mt.TBOOL32", "OnSetPlayAniSoundInIdleCfgCmd", "...", A::None,
     "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"CodecVideoSrc", false, "mt.TMTCodecVidSrcInfo", "OnSetCodecVideoSrcCfgCmd", "...", A::None,
     "\n", B, Fx::None, nullptr, "emMt_cfg_CodecVideoSrc", nullptr},
    {"H264Svc", false, "mt.TBOOL32", "OnSetH264SvcCfgCmd", "bUse->", A::Bool, "\n", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"LoadAdaptiveVideo", false, "mt.TBOOL32", "OnSetLoadAdaptiveVideoCfgCmd", nullptr, A::None,
     "", B, Fx::None, nullptr, nullptr, nullptr},
    {"InnerMcAssVidCfg", false, "mt.TMTInnerMcAssVidCfg", "OnSetInnerMcAssVidCfgCfgCmd", nullptr,
     A::None, "", B, Fx::None, nullptr, nullptr, nullptr},
    {"ShortMsg", true, "mt.TMTShortMsgCfg", "OnHDSetShortMsgCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"DispMode", true, "mt.TMTVideoShowMode", "OnHDSetDispModeCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"AutoPIP", true, "mt.TBOOL32", "OnHDSetAutoPIPCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"CallInRing", true, "mt.TU32", "OnHDSetCallInRingCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"CallOutRing", true, "mt.TU32", "OnHDSetCallOutRingCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"AutoSleep", true, "mt.TMTAutoSleep", "OnHDSetAutoSleepCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"SysTime", true, "mt.TMTCfgSystemTime", "OnHDSetSysTimeCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"MicGain", true, "mt.TU32", "OnHDSetMicGainCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"AecDebug", true, "mt.TU32", "OnHDSetAecDebugCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"LastDisplay", true, "mt.TMTLastDisplay", "OnHDSetLastDisplayCfgCmd", nullptr, A::None, "",
     B, Fx::None, nullptr, nullptr, nullptr},
    {"ImageNoiseLevel", true, "mt.TMTHDImageNoise", "OnHDSetImageNoiseLevelCfgCmd", nullptr,
     A::None, "", B, Fx::None, nullptr, nullptr, nullptr},
    {"ImageEnhancement", true, "mt.TBOOL32", "OnHDSetImageEnhancementCfgCmd", nullptr, A::None,
     "", B, Fx::None, nullptr, nullptr, nullptr},
    {"EdgePixel", true, "mt.TU32", "OnHDSetEdgePixelCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"SerialCtrl", true, "mt.TMTHDSerialCtrl", "OnHDSetSerialCtrlCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"NmsClientHWInfo", false, "mt.TNMSClientHWInfo", "OnSetNmsClientHWInfoCfgCmd", nullptr,
     A::None, "", B, Fx::None, nullptr, nullptr, nullptr},
    {"FastCallList", true, "mt.TFastCallList", "OnHDSetFastCallListCfgCmd", nullptr, A::None, "",
     B, Fx::None, nullptr, nullptr, nullptr},
    {"KeyboardRing", true, "mt.TU32", "OnHDSetKeyboardRingCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"VidEncQcMode", false, "mt.TU32", "OnSetVidEncQcModeCfgCmd", " ... ", A::None, "",
     At::AfterStore, Fx::VidEncQc, nullptr, nullptr, nullptr},
    // ---- Network and server ----
    {"IPQoS", false, "mt.TMTIPQoS", "OnSetIPQoSCfgCmd", "ptIPQos->", A::Record, "\n",
     At::AfterStore, Fx::IPQoS, nullptr, nullptr, nullptr},
    {"MTU", false, "mt.TU32", "OnSetMTUCfgCmd", nullptr, A::None, "", B, Fx::None, nullptr,
     nullptr, nullptr},
    {"NAT", false, "mt.TMTNat", "OnSetNATCfgCmd", nullptr, A::None, "", B, Fx::Nat,
     "Ev_Mtpa_SetStaticNet_Cmd", nullptr, nullptr},
    {"APSList", false, "mt.TMtAPSSvrList", "OnSetAPSListCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"CSU", false, "mt.TMtCSUAddr", "OnSetCSUCfgCmd", " tCsuCfg: ", A::Record, " ",
     At::AfterPost, Fx::Csu, nullptr, nullptr, nullptr},
    {"RtcSvr", false, "mt.TMtRtcSvrAddr", "OnSetRtcSvrCfgCmd", " .....", A::None, "", B,
     Fx::RtcSvr, nullptr, nullptr, nullptr},
    {"GK", false, "mt.TMtCSUAddr", "OnSetGKCfgCmd", nullptr, A::None, "", B, Fx::Gk, nullptr,
     nullptr, nullptr},
    {"SUS", false, "mt.TMtSUSAddr", "OnSetSUSCfgCmd", nullptr, A::None, "", B, Fx::None, nullptr,
     nullptr, nullptr},
    {"SusManu", false, "mt.TMtSUSAddr", "OnSetSusManuCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"NMS", false, "mt.TMtNMSAddr", "OnSetNMSCfgCmd", nullptr, A::None, "", B, Fx::Nms, nullptr,
     nullptr, nullptr},
    {"NmsManu", false, "mt.TMtNMSAddr", "OnSetNmsManuCfgCmd", nullptr, A::None, "", B, Fx::Nms,
     nullptr, nullptr, nullptr},
    {"NTS", false, "mt.TMtNTSAddr", "OnSetNTSCfgCmd", nullptr, A::None, "", B, Fx::None, nullptr,
     nullptr, nullptr},
    {"NtsManu", false, "mt.TMtNTSAddr", "OnSetNtsManuCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"NTP", false, "mt.TMtNTPAddr", "OnSetNTPCfgCmd", nullptr, A::None, "", B, Fx::None, nullptr,
     nullptr, nullptr},
    {"NtpManu", false, "mt.TMtNTPAddr", "OnSetNtpManuCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"VOD", false, "mt.TMtVODSvrCfg", "OnSetVODCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"VRS", false, "mt.TMtVRSSvrCfg", "OnSetVRSCfgCmd", nullptr, A::None, "", B, Fx::Vrs, nullptr,
     nullptr, nullptr},
    {"DCS", false, "mt.TMtDCSSvrAddr", "OnSetDCSCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"StreamMedia", false, "mt.TMTStreamMedia", "OnSetStreamMediaCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"SipSvr", false, "mt.TMtSipSvrAddr", "OnSetSipSvrCfgCmd", "benable:", A::SipEnable, "", B,
     Fx::SipSvr, nullptr, nullptr, nullptr},
    {"SipSvrManu", false, "mt.TMtSipSvrAddr", "OnSetSipSvrManuCfgCmd", nullptr, A::None, "", B,
     Fx::SipSvrManu, nullptr, nullptr, nullptr},
    {"Socks5Pxy", false, "mt.TSocks5Cfg", "OnSetSocks5PxyCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"SvrLoginTactics", false, "mt.TMtLoginTacticsTable", "OnSetSvrLoginTacticsCfgCmd", nullptr,
     A::None, "", B, Fx::None, nullptr, nullptr, nullptr},
    {"H323", false, "mt.TMtH323Cfg", "OnSetH323CfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"Sip", false, "mt.TMtSipCfg", "OnSetSipCfgCmd", nullptr, A::None, "", B, Fx::None, nullptr,
     nullptr, nullptr},
    {"MC", false, "mt.TInnerMCParam", "OnSetMCCfgCmd", nullptr, A::None, "", B, Fx::None, nullptr,
     nullptr, nullptr},
    {"H323Pxy", false, "mt.TMtH323PxyCfg", "OnSetH323PxyCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"LoginIMParam", false, "mt.TImUserLogin", "OnSetLoginIMParamCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"ApsLoginParam", false, "mt.TMtApsLoginParam", "OnSetApsLoginParamCfgCmd", nullptr, A::None,
     "", B, Fx::None, nullptr, nullptr, nullptr},
    {"ServerLoginPort", false, "mt.TServerLoginPort", "OnSetServerLoginPortCfgCmd", nullptr,
     A::None, "", B, Fx::PostResult, nullptr, nullptr, nullptr},
    {"EnableHTTPS", false, "mt.TBOOL32", "OnSetEnableHTTPSCfgCmd", nullptr, A::None, "", B,
     Fx::PostResult, nullptr, nullptr, nullptr},
    {"SipConnection", false, "mt.TU32", "OnSetSipConnectionCfgCmd", nullptr, A::None, "",
     At::AfterStore, Fx::SipConnection, nullptr, nullptr, nullptr},
    {"TRtpSamePort", false, "mt.TBOOL32", "SetTRtpSamePortCfgCmd", " service ...", A::None, "\n",
     At::AfterStore, Fx::PostResult, nullptr, nullptr, nullptr},
    {"LastSuccessApsAddr", false, "mt.TMtAPSAddrCfgs", "OnSetLastSuccessApsAddrCfgCmd", nullptr,
     A::None, "", B, Fx::LastSuccessAps, nullptr, "emMt_Cfg_BackUpAPSList",
     "Ev_MT_SetBackUpAPSListCfg_Cmd"},
    // ---- Call and conference ----
    {"ChrmanPollSchemes", false, "mt.TMTChrmanPollSchemeList", "OnSetChrmanPollSchemesCfgCmd",
     "...", A::None, "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"ChrmanOperate", false, "mt.TBOOL32", "OnSetChrmanOperateCfgCmd", "...", A::None, "\n", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"ShowConfState", false, "mt.TBOOL32", "OnSetShowConfStateCfgCmd", "...", A::None, "\n", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"ShowConfTime", false, "mt.TBOOL32", "OnSetShowConfTimeCfgCmd", "...", A::None, "\n", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"ShowSystimeTime", false, "mt.TBOOL32", "OnSetShowSystimeTimeCfgCmd", nullptr, A::None, "",
     B, Fx::None, nullptr, nullptr, nullptr},
    {"ShowShortMsgInConf", false, "mt.TBOOL32", "OnSetShowShortMsgInConfCfgCmd", nullptr, A::None,
     "", B, Fx::None, nullptr, nullptr, nullptr},
    {"ShowAppTips", false, "mt.TBOOL32", "OnSetShowAppTipsCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"Telephone", false, "mt.TBOOL32", "OnSetTelephoneCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"AutoCall", false, "mt.TMTAutoCall", "OnSetAutoCallCfgCmd", nullptr, A::None, "", B,
     Fx::AutoCall, nullptr, nullptr, nullptr},
    {"FECC", false, "mt.TBOOL32", "OnSetFECCCfgCmd", nullptr, A::None, "", B, Fx::None, nullptr,
     nullptr, nullptr},
    {"AutoLogin", false, "mt.TBOOL32", "OnSetAutoLoginCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"AsymmetricNet", false, "mt.TMtAsymmetricNetInfo", "OnSetAsymmetricNetCfgCmd", " tCfg: ",
     A::Record, " ", B, Fx::None, nullptr, nullptr, nullptr},
    {"UseCallFW", false, "mt.TBOOL32", "OnSetUseCallFWCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"BandWidthTest", false, "mt.TBOOL32", "OnSetBandWidthTestCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"MCResendParam", false, "mt.TMTMcRSParam", "OnSetMCResendParamCfgCmd", nullptr, A::None, "",
     B, Fx::None, nullptr, nullptr, nullptr},
    {"DualStramSrcAdj", false, "mt.TBOOL32", "OnSetDualStramSrcAdjCfgCmd", nullptr, A::None, "",
     B, Fx::None, nullptr, nullptr, nullptr},
    {"CallProtocol", false, "mt.TMTCallerProtocol", "OnSetCallProtocolCfgCmd", nullptr, A::None,
     "", B, Fx::CallProtocol, nullptr, nullptr, nullptr},
    {"EncryptType", false, "mt.TMTEncryptType", "OnSetEncryptTypeCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"KeepAliveItrvl", false, "mt.TU32", "OnSetKeepAliveItrvlCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"FEC", false, "mt.TMTFecInfo", "OnSetFECCfgCmd", nullptr, A::None, "", B, Fx::None, nullptr,
     nullptr, nullptr},
    {"CallRateLv", false, "mt.TU32", "OnSetCallRateLvCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"VidBitRation", false, "mt.TVidBitRationCfg", "OnSetVidBitRationCfgCmd", nullptr, A::None,
     "", B, Fx::None, nullptr, nullptr, nullptr},
    {"TerminalName", false, "mt.TMtTerminalName", "OnSetTerminalNameCfgCmd", nullptr, A::None, "",
     B, Fx::TerminalName, nullptr, nullptr, nullptr},
    {"LoginPwd", false, "mt.TMtLoginPlatformPwdCfg", "OnSetLoginPwdCfgCmd", nullptr, A::None, "",
     B, Fx::None, nullptr, nullptr, nullptr},
    {"Email", false, "mt.TString", "OnSetEmailCfgCmd", nullptr, A::None, "", B, Fx::None, nullptr,
     nullptr, nullptr},
    {"Port", false, "mt.TMTPortCfg", "OnSetPortCfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
    {"SysCtrlDefSrvInfo", false, "mt.TMutiTServiceDefInfo", "OnSetSysCtrlDefSrvInfoCfgCmd",
     nullptr, A::None, "", B, Fx::None, nullptr, nullptr, nullptr},
    {"SysCtrlDefSrvNum", false, "mt.TU32", "OnSetSysCtrlDefSrvNumCfgCmd", nullptr, A::None, "", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"AnswerMode", false, "mt.TU32", "OnSetAnswerModeCfgCmd", "dwAnswerMode->", A::U32, "\n", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"CallBitrate", false, "mt.TMultiU32", "OnSetCallBitrateCfgCmd", nullptr, A::None, "", B,
     Fx::CallBitrate, nullptr, nullptr, nullptr},
    {"AutoSendSharedContent", false, "mt.TBOOL32", "OnSetAutoSendSharedContentCfgCmd", "bUse->",
     A::Bool, "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"LoginPlatformSrv", false, "mt.TBOOL32", "OnSetLoginPlatformSrvCfgCmd", "bUse->", A::Bool,
     "\n", B, Fx::None, nullptr, nullptr, nullptr},
    {"SmoothSend", false, "mt.TU32", "OnSetSmoothSendLevelCfgCmd", "dwLevel->", A::U32, "\n", B,
     Fx::None, nullptr, nullptr, nullptr},
    {"H460", false, "mt.TMtH460PxyCfg", "OnSetH460CfgCmd", nullptr, A::None, "", B, Fx::None,
     nullptr, nullptr, nullptr},
};

const char* const kRelayNames[MT_CFG_RELAY_NUM] = {
    "Ev_MT_SetAudVolInCfg_Ntf", "Ev_MT_SetAudVolOutCfg_Ntf", "Ev_MT_SetAgcCfg_Ntf",
    "Ev_MT_SetStaticPicCfg_Ntf", "Ev_MT_SetIPQoSCfg_Ntf", "Ev_MT_SetMTUCfg_Ntf",
    "Ev_MT_SetNATCfg_Ntf", "Ev_MT_SetAPSListCfg_Ntf", "Ev_MT_SetCSUCfg_Ntf",
    "Ev_MT_SetRtcSvrCfg_Ntf", "Ev_MT_SetGKCfg_Ntf", "Ev_MT_SetSUSCfg_Ntf",
    "Ev_MT_SetSusManuCfg_Ntf", "Ev_MT_SetNMSCfg_Ntf", "Ev_MT_SetNmsManuCfg_Ntf",
    "Ev_MT_SetNTSCfg_Ntf", "Ev_MT_SetNtsManuCfg_Ntf", "Ev_MT_SetNTPCfg_Ntf",
    "Ev_MT_SetNtpManuCfg_Ntf", "Ev_MT_SetVODCfg_Ntf", "Ev_MT_SetVRSCfg_Ntf",
    "Ev_MT_SetDCSCfg_Ntf", "Ev_MT_SetStreamMediaCfg_Ntf", "Ev_MT_SetSipSvrCfg_Ntf",
    "Ev_MT_SetSocks5PxyCfg_Ntf", "Ev_MT_SetSvrLoginTacticsCfg_Ntf", "Ev_MT_SetH323Cfg_Ntf",
    "Ev_MT_SetSipCfg_Ntf", "Ev_MT_SetSipSvrManuCfg_Ntf", "Ev_MT_SetMCCfg_Ntf",
    "Ev_MT_SetAnsCfg_Ntf", "Ev_MT_SetAecCfg_Ntf", "Ev_MT_SetLostPktResendCfg_Ntf",
    "Ev_MT_SetAudioPrecedenceCfg_Ntf", "Ev_MT_SetPriVidEncParamCfg_Ntf",
    "Ev_MT_SetAssVidEncParamCfg_Ntf", "Ev_MT_SetVideoDecParamCfg_Ntf",
    "Ev_MT_SetAudioPriorCfg_Ntf", "Ev_MT_SetPriVidPriorCfg_Ntf", "Ev_MT_SetPcAssVidPriorCfg_Ntf",
    "Ev_MT_SetVidAssVidPriorCfg_Ntf", "Ev_MT_SetPlayAniSoundInIdleCfg_Ntf",
    "Ev_MT_SetCodecVideoSrcCfg_Ntf", "Ev_MT_SetChrmanPollSchemesCfg_Ntf",
    "Ev_MT_SetChrmanOperateCfg_Ntf", "Ev_MT_SetShowConfStateCfg_Ntf",
    "Ev_MT_SetShowConfTimeCfg_Ntf", "Ev_MT_SetShowSystimeTimeCfg_Ntf",
    "Ev_MT_SetShowShortMsgInConfCfg_Ntf", "Ev_MT_SetShowAppTipsCfg_Ntf",
    "Ev_MT_SetTelephoneCfg_Ntf", "Ev_MT_SetAutoCallCfg_Ntf", "Ev_MT_SetFECCCfg_Ntf",
    "Ev_MT_SetAutoLoginCfg_Ntf", "Ev_MT_SetAsymmetricNetCfg_Ntf", "Ev_MT_SetUseCallFWCfg_Ntf",
    "Ev_MT_SetBandWidthTestCfg_Ntf", "Ev_MT_SetMCResendParamCfg_Ntf",
    "Ev_MT_SetDualStramSrcAdjCfg_Ntf", "Ev_MT_SetCallProtocolCfg_Ntf",
    "Ev_MT_SetEncryptTypeCfg_Ntf", "Ev_MT_SetKeepAliveItrvlCfg_Ntf", "Ev_MT_SetFECCfg_Ntf",
    "Ev_MT_SetCallRateLvCfg_Ntf", "Ev_MT_SetVidBitRationCfg_Ntf", "Ev_MT_SetTerminalNameCfg_Ntf",
    "Ev_MT_SetLoginPwdCfg_Ntf", "Ev_MT_SetEmailCfg_Ntf", "Ev_MT_SetPortCfg_Ntf",
    "Ev_MT_SetLogCfg_Ntf", "Ev_MT_SetSysCtrlDefSrvInfoCfg_Ntf", "Ev_MT_SetSysCtrlDefSrvNumCfg_Ntf",
    "Ev_MT_SetAnswerModeCfg_Ntf", "Ev_MT_SetCallBitrateCfg_Ntf",
    "Ev_MT_SetAutoSendSharedContentCfg_Ntf", "Ev_MT_SetLoginPlatformSrvCfg_Ntf",
    "Ev_MT_SetSmoothSendCfg_Ntf", "Ev_MT_SetUseTelnetCfg_Ntf", "Ev_MT_SetUseHTTPCfg_Ntf",
    "Ev_MT_SetUseFtpCfg_Ntf", "Ev_MT_SetH264SvcCfg_Ntf", "Ev_MT_SetLoadAdaptiveVideoCfg_Ntf",
    "Ev_MT_SetInnerMcAssVidCfgCfg_Ntf", "Ev_MT_SetApsLoginParamCfg_Ntf", "Ev_MT_SetH460Cfg_Ntf",
    "Ev_MT_SetH323PxyCfg_Ntf", "Ev_MT_SetLoginIMParamCfg_Ntf",
    "Ev_MT_SetHasWizardConfigedCfg_Ntf", "Ev_MT_SetEnableHTTPSCfg_Ntf",
    "Ev_MT_SetSipConnectionCfg_Ntf", "Ev_MT_SetTEnableStrongAutCfg_Ntf",
    "Ev_MT_SetTRtpSamePortCfg_Ntf", "Ev_MT_SetVidEncQcModeCfg_Ntf",
    // Device settings.
    "Ev_HD_SetShortMsgCfg_Ntf", "Ev_HD_SetDispModeCfg_Ntf", "Ev_HD_SetHDResOutputCfg_Ntf",
    "Ev_HD_SetAutoPIPCfg_Ntf", "Ev_HD_SetCallInRingCfg_Ntf", "Ev_HD_SetCallOutRingCfg_Ntf",
    "Ev_HD_SetEnablePresetBannerCfg_Ntf", "Ev_HD_SetMtcBannerInfoCfg_Ntf",
    "Ev_HD_SetOsdBannerInfoCfg_Ntf", "Ev_HD_SetLabelInfoCfg_Ntf", "Ev_HD_SetAutoSleepCfg_Ntf",
    "Ev_HD_SetSysTimeCfg_Ntf", "Ev_HD_SetMicGainCfg_Ntf", "Ev_HD_SetAecDebugCfg_Ntf",
    "Ev_HD_SetAudInPortListCfg_Ntf", "Ev_HD_SetAudOutPortListCfg_Ntf",
    "Ev_HD_SetPri1stVidInPortCfg_Ntf", "Ev_HD_SetPri2ndVidInPortCfg_Ntf",
    "Ev_HD_SetAssVidInPortCfg_Ntf", "Ev_HD_SetMultiVideoCfg_Ntf",
    "Ev_HD_SetVideoMatrixSchemeCfg_Ntf", "Ev_HD_SetLastDisplayCfg_Ntf",
    "Ev_HD_SetImageNoiseLevelCfg_Ntf", "Ev_HD_SetImageEnhancementCfg_Ntf",
    "Ev_HD_SetPri1stDeformationTensileCfg_Ntf", "Ev_HD_SetPri2ndDeformationTensileCfg_Ntf",
    "Ev_HD_SetAssDeformationTensileCfg_Ntf", "Ev_HD_SetPri1stGeometricScalingCfg_Ntf",
    "Ev_HD_SetPri2ndGeometricScalingCfg_Ntf", "Ev_HD_SetAssGeometricScalingCfg_Ntf",
    "Ev_HD_SetResizeModeCfg_Ntf", "Ev_HD_SetFastCallListCfg_Ntf", "Ev_HD_SetEdgePixelCfg_Ntf",
    "Ev_HD_SetSerialCtrlCfg_Ntf", "Ev_HD_SetEthWorkModeListCfg_Ntf", "Ev_HD_SetEthnetCfgCfg_Ntf",
    "Ev_HD_SetEthPPPoECfgCfg_Ntf", "Ev_HD_SetWifiWorkModeCfg_Ntf", "Ev_HD_SetWifiApCfgCfg_Ntf",
    "Ev_HD_SetWifiClientCfgCfg_Ntf", "Ev_HD_SetMobileDataWorkModeCfg_Ntf",
    "Ev_HD_SetKeyboardRingCfg_Ntf", "Ev_HD_SetMainFstDisplayRatioCfg_Ntf",
    "Ev_HD_SetMainSecDisplayRatioCfg_Ntf", "Ev_HD_SetAssDisplayRatioCfg_Ntf",
    "Ev_HD_SetVGAImageAdjustCfg_Ntf", "Ev_HD_SetVideoSrcTagCfg_Ntf",
    "Ev_HD_SetSnapShotFtpCfgCfg_Ntf", "Ev_HD_SetPresetNameInfoCfg_Ntf",
    "Ev_HD_SetVgaOutBrightCfg_Ntf", "Ev_HD_SetVgaOutContrastCfg_Ntf",
    "Ev_HD_SetVgaOutSaturationCfg_Ntf",
};

const char* const kOtherNames[MT_CFG_OTHER_NUM] = {
    MT_CFG_COMM_ENABLE_CMD,
    MT_CFG_RESTORE_CMD,
    MT_CFG_PA_TELNET_TIMEOUT_NTF,
};

const size_t kRelayNameMax = 64;

bool StartsWith(const std::string& s, const char* p) {
  return s.compare(0, strlen(p), p) == 0;
}

}  // namespace

const TMtCfgGetRow* MtCfgGetRows() { return kGetRows; }
const TMtCfgSetRow* MtCfgSetRows() { return kSetRows; }
const char* const* MtCfgRelayNames() { return kRelayNames; }
const char* const* MtCfgOtherNames() { return kOtherNames; }

std::string MtCfgGetReqName(const TMtCfgGetRow& tRow) {
  if (tRow.pchReq != nullptr) return tRow.pchReq;
  switch (tRow.emKind) {
    case EmMtCfgKind::MtCfg:
      return std::string("Ev_MT_BLL_Get") + tRow.pchWord + "Cfg_Req";
    case EmMtCfgKind::MtRt:
      return std::string("Ev_MT_BLL_Get") + tRow.pchWord + "Rt_Req";
    case EmMtCfgKind::HdCfg:
      return std::string("Ev_MT_BLL_HD_Get") + tRow.pchWord + "Cfg_Req";
    case EmMtCfgKind::HdRt:
      return std::string("Ev_MT_BLL_HD_Get") + tRow.pchWord + "Rt_Req";
    case EmMtCfgKind::Other:
      break;
  }
  return std::string();
}

std::string MtCfgGetKey(const TMtCfgGetRow& tRow) {
  if (tRow.pchKey != nullptr) return tRow.pchKey;
  switch (tRow.emKind) {
    case EmMtCfgKind::MtCfg:
      return std::string("emMt_Cfg_") + tRow.pchWord;
    case EmMtCfgKind::MtRt:
      return std::string("emMt_Rt_") + tRow.pchWord;
    case EmMtCfgKind::HdCfg:
      return std::string("emHD_Cfg_") + tRow.pchWord;
    case EmMtCfgKind::HdRt:
      return std::string("emHD_Rt_") + tRow.pchWord;
    case EmMtCfgKind::Other:
      break;
  }
  return std::string();
}

std::string MtCfgSetReqName(const TMtCfgSetRow& tRow) {
  return std::string(tRow.bHd ? "Ev_MT_BLL_HD_Set" : "Ev_MT_BLL_Set") + tRow.pchWord + "Cfg_Cmd";
}

std::string MtCfgSetKey(const TMtCfgSetRow& tRow) {
  if (tRow.pchKey != nullptr) return tRow.pchKey;
  return std::string(tRow.bHd ? "emHD_Cfg_" : "emMt_Cfg_") + tRow.pchWord;
}

std::string MtCfgSetCmdName(const TMtCfgSetRow& tRow) {
  if (tRow.pchCmd != nullptr) return tRow.pchCmd;
  return std::string(tRow.bHd ? "Ev_HD_Set" : "Ev_MT_Set") + tRow.pchWord + "Cfg_Cmd";
}

BOOL32 MtCfgRelayName(const std::string& strIn, std::string& strOut) {
  // Both source prefixes are six characters long.
  const size_t kPrefix = 6;
  if (strIn.size() <= kPrefix) return FALSE;
  std::string strNew;
  if (StartsWith(strIn, "Ev_HD_")) {
    strNew = "Ev_MT_BLL_HD_" + strIn.substr(kPrefix);
  } else if (StartsWith(strIn, "Ev_MT_")) {
    strNew = "Ev_MT_BLL_" + strIn.substr(kPrefix);
  } else {
    return FALSE;
  }
  if (strNew.size() > kRelayNameMax) return FALSE;
  strOut = strNew;
  return TRUE;
}

const std::vector<std::string>& MtCfgAllNames() {
  static const std::vector<std::string> s_vecNames = [] {
    std::vector<std::string> v;
    v.reserve(MT_CFG_NAME_NUM);
    for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) v.push_back(MtCfgGetReqName(kGetRows[i]));
    for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) v.push_back(MtCfgSetReqName(kSetRows[i]));
    for (const char* p : kRelayNames) v.push_back(p);
    for (const char* p : kOtherNames) v.push_back(p);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }();
  return s_vecNames;
}
