// The key printers of the debug console and the console commands that run
// them.
#include "mtconfigservice/mtcfgshowkey.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

#include <google/protobuf/message.h>

#include "mtcfginternal.h"
#include "mtconfigservice/mtcfgkeys.h"
#include "mtdss/mtdss.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"

namespace pb = google::protobuf;

namespace {

// Sorted by key in byte order, the order "mtconfigshowallkey" prints in.
constexpr TMtShowKeyRow kShowKeyRows[] = {
    {"emHD_Cfg_AecDebug", "mt.TU32", "HDCfgShowAecDebug", nullptr},
    {"emHD_Cfg_AssDeformationTensile", "mt.TMTHDImageDeformationTensile",
     "HDCfgShowAssDeformationTensile", nullptr},
    {"emHD_Cfg_AssDisplayRatio", "mt.TMTDisplayRatio", "HDCfgShowAssDisplayRatio", nullptr},
    {"emHD_Cfg_AssGeometricScaling", "mt.TMTHDImageGeometricScaling",
     "HDCfgShowAssGeometricScaling", nullptr},
    {"emHD_Cfg_AssVidInPort", "mt.TMTHDVidInPort", "HDCfgShowAssVidInPort", nullptr},
    {"emHD_Cfg_AudInPortList", "mt.TMTHDAudInPortList", "HDCfgShowAudInPortList", nullptr},
    {"emHD_Cfg_AudOutPortList", "mt.TMTHDAudOutPortList", "HDCfgShowAudOutPortList", nullptr},
    {"emHD_Cfg_AutoPIP", "mt.TBOOL32", "HDCfgShowAutoPIP", nullptr},
    {"emHD_Cfg_AutoSleep", "mt.TMTAutoSleep", "HDCfgShowAutoSleep", nullptr},
    {"emHD_Cfg_CallInRing", "mt.TU32", "HDCfgShowCallInRing", nullptr},
    {"emHD_Cfg_CallOutRing", "mt.TU32", "HDCfgShowCallOutRing", nullptr},
    {"emHD_Cfg_CameraList", "mt.TMTHDCameraList", "HDCfgShowCameraList", nullptr},
    {"emHD_Cfg_DispMode", "mt.TMTVideoShowMode", "HDCfgShowDispMode", nullptr},
    {"emHD_Cfg_E1Cfg", "mt.TE1Cfg", "HDCfgShowE1Cfg", nullptr},
    {"emHD_Cfg_EdgePixel", "mt.TU32", "HDCfgShowEdgePixel", nullptr},
    {"emHD_Cfg_EnablePresetBanner", "mt.TMTEnablePresetBanner",
     "HDCfgShowEnablePresetBanner", nullptr},
    {"emHD_Cfg_EthPPPoECfg", "mt.TEthnetPPPoECfg", "HDCfgShowEthPPPoECfg", nullptr},
    {"emHD_Cfg_EthWorkModeList", "mt.TEthnetWorkModeList", "HDCfgShowEthWorkModeList", nullptr},
    {"emHD_Cfg_EthnetCfg", "mt.TEthnetCfg", "HDCfgShowEthnetCfg", nullptr},
    {"emHD_Cfg_HDResOutput", "mt.TMTVideoOutPortMode", "HDCfgShowResOutput", nullptr},
    {"emHD_Cfg_ImageEnhancement", "mt.TBOOL32", "HDCfgShowImageEnhancement", nullptr},
    {"emHD_Cfg_ImageNoiseLevel", "mt.TMTHDImageNoise", "HDCfgShowImageNoiseLevel", nullptr},
    {"emHD_Cfg_KeyboardRing", "mt.TU32", "HDCfgShowKeyboardRing", nullptr},
    {"emHD_Cfg_LabelInfo", "mt.TMTLabelInfo", "HDCfgShowLabelInfo", nullptr},
    {"emHD_Cfg_LastDisplay", "mt.TMTLastDisplay", "HDCfgShowLastDisplay", nullptr},
    {"emHD_Cfg_MainFstDisplayRatio", "mt.TMTDisplayRatio", "HDCfgShowMainFstDisplayRatio", nullptr},
    {"emHD_Cfg_MainSecDisplayRatio", "mt.TMTDisplayRatio", "HDCfgShowMainSecDisplayRatio", nullptr},
    {"emHD_Cfg_MicGain", "mt.TU32", "HDCfgShowMicGain", nullptr},
    {"emHD_Cfg_MobileDataWorkMode", "mt.TMobileDataWorkMode",
     "HDCfgShowMobileDataWorkMode", nullptr},
    {"emHD_Cfg_MtcBannerInfo", "mt.TMTBannerInfoList", "HDCfgShowMtcBannerInfo", nullptr},
    {"emHD_Cfg_MultiVideo", "mt.TMTHDMultiVideo", "HDCfgShowMultiVideo", nullptr},
    {"emHD_Cfg_OsdBannerInfo", "mt.TMTBannerInfo", "HDCfgShowOsdBannerInfo", nullptr},
    {"emHD_Cfg_PresetNameInfo", "mt.TMTAllPreSetNameInfoCfg", "HDCfgShowPresetNameInfo", nullptr},
    {"emHD_Cfg_Pri1stDeformationTensile", "mt.TMTHDImageDeformationTensile",
     "HDCfgShowPri1stDeformationTensile", nullptr},
    {"emHD_Cfg_Pri1stGeometricScaling", "mt.TMTHDImageGeometricScaling",
     "HDCfgShowPri1stGeometricScaling", nullptr},
    {"emHD_Cfg_Pri1stVidInPort", "mt.TMTHDVidInPort", "HDCfgShowPri1stVidInPort", nullptr},
    {"emHD_Cfg_Pri2ndDeformationTensile", "mt.TMTHDImageDeformationTensile",
     "HDCfgShowPri2ndDeformationTensile", nullptr},
    {"emHD_Cfg_Pri2ndGeometricScaling", "mt.TMTHDImageGeometricScaling",
     "HDCfgShowPri2ndGeometricScaling", nullptr},
    {"emHD_Cfg_Pri2ndVidInPort", "mt.TMTHDVidInPort", "HDCfgShowPri2ndVidInPort", nullptr},
    {"emHD_Cfg_RouteCfgList", "mt.TRouteItemInfoList", "HDCfgShowRouteCfgList", nullptr},
    {"emHD_Cfg_SerialCtrl", "mt.TMTHDSerialCtrl", "HDCfgShowSerialCtrl", nullptr},
    {"emHD_Cfg_ShortMsg", "mt.TMTShortMsgCfg", "HDCfgShowShortMsg", nullptr},
    {"emHD_Cfg_SnapShotFtpCfg", "mt.TMTSnapShotFtpCfg", "HDCfgShowSnapShotFtpCfg", nullptr},
    {"emHD_Cfg_SysTime", "mt.TMTCfgSystemTime", "HDCfgShowSysTime", nullptr},
    {"emHD_Cfg_VGAImageAdjust", "mt.TMTVgaImageAdjustCfg", "HDCfgShowVGAImageAdjust", nullptr},
    {"emHD_Cfg_VgaOutBright", "mt.TU32", "HDCfgShowVgaOutBright", nullptr},
    {"emHD_Cfg_VgaOutContrast", "mt.TU32", "HDCfgShowVgaOutContrast", nullptr},
    {"emHD_Cfg_VgaOutSaturation", "mt.TU32", "HDCfgShowVgaOutSaturation", nullptr},
    {"emHD_Cfg_VidInPortBright", "mt.TMtVideoPortParamList", "HDCfgShowVidInPortBright", nullptr},
    {"emHD_Cfg_VidInPortContrast", "mt.TMtVideoPortParamList",
     "HDCfgShowVidInPortContrast", nullptr},
    {"emHD_Cfg_VidInPortSaturation", "mt.TMtVideoPortParamList",
     "HDCfgShowVidInPortSaturation", nullptr},
    {"emHD_Cfg_VideoMatrixScheme", "mt.TMTAllVideoMatrixScheme",
     "HDCfgShowVideoMatrixScheme", nullptr},
    {"emHD_Cfg_VideoSrcTag", "mt.TMTVideoSrcTagList", "HDCfgShowVideoSrcTag", nullptr},
    {"emHD_Cfg_WifiApCfg", "mt.TWifiApConfiguration", "HDCfgShowWifiApCfg", nullptr},
    {"emHD_Cfg_WifiClientCfg", "mt.TWifiConfiguration", "HDCfgShowWifiClientCfg", nullptr},
    {"emHD_Cfg_WifiWorkMode", "mt.TWifiWorkMode", "HDCfgShowWifiWorkMode", nullptr},
    {"emHD_Rt_VidSrc2FarCtrlId", "mt.TMTVidSrc2FarCtrlIdList", "HDRtVidSrc2FarCtrlId", nullptr},
    {"emHD_Rt_VideoSrcRes", "mt.TMtVidSrcInfoList", "HDRtVideoSrcRes", nullptr},
    {"emMt_Cfg_APSList", "mt.TMtAPSSvrList", "CfgShowAPSList", nullptr},
    {"emMt_Cfg_Aec", "mt.TAdjustAecParamCfg", "CfgShowAec", nullptr},
    {"emMt_Cfg_Agc", "mt.TBOOL32", "CfgShowAgc", nullptr},
    {"emMt_Cfg_Ans", "mt.TBOOL32", "CfgShowAns", nullptr},
    {"emMt_Cfg_AnswerMode", "mt.TU32", "CfgShowAnswerMode", nullptr},
    {"emMt_Cfg_ApsLoginParam", "mt.TMtApsLoginParam", "CfgShowApsLoginParam", nullptr},
    {"emMt_Cfg_AssVidEncParam", "mt.TMTAllVideoEncoderParamCfg", "CfgShowAssVidEncParam", nullptr},
    {"emMt_Cfg_AsymmetricNet", "mt.TMtAsymmetricNetInfo", "CfgShowAsymmetricNet", nullptr},
    {"emMt_Cfg_AudVolIn", "mt.TU32", "CfgShowAudVolIn", nullptr},
    {"emMt_Cfg_AudVolOut", "mt.TU32", "CfgShowAudVolOut", nullptr},
    {"emMt_Cfg_AudioPrecedence", "mt.TBOOL32", "CfgShowAudioPrecedence", nullptr},
    {"emMt_Cfg_AudioPrior", "mt.TMTAudioPriorCfg", "CfgShowAudioPrior", nullptr},
    {"emMt_Cfg_AutoCall", "mt.TMTAutoCall", "CfgShowAutoCall", nullptr},
    {"emMt_Cfg_AutoLogin", "mt.TBOOL32", "CfgShowAutoLogin", nullptr},
    {"emMt_Cfg_AutoSendSharedContent", "mt.TBOOL32", "CfgShowAutoSendSharedContent", nullptr},
    {"emMt_Cfg_BackUpAPSList", "mt.TMtAPSAddrCfgs", "Cfg_LastSuccessApsAddr", nullptr},
    {"emMt_Cfg_BandWidthTest", "mt.TBOOL32", "CfgShowBandWidthTest", nullptr},
    {"emMt_Cfg_CSU", "mt.TMtCSUAddr", "CfgShowCSU", nullptr},
    {"emMt_Cfg_CallBitrate", "mt.TMultiU32", "CfgShowCallBitrate", nullptr},
    {"emMt_Cfg_CallProtocol", "mt.TMTCallerProtocol", "CfgShowCallProtocol", nullptr},
    {"emMt_Cfg_CallRateLv", "mt.TU32", "CfgShowCallRateLv", nullptr},
    {"emMt_Cfg_ChrmanOperate", "mt.TBOOL32", "CfgShowChrmanOperate", nullptr},
    {"emMt_Cfg_ChrmanPollSchemes", "mt.TMTChrmanPollSchemeList",
     "CfgShowChrmanPollSchemes", nullptr},
    {"emMt_Cfg_DCS", "mt.TMtDCSSvrAddr", "CfgShowDCS", nullptr},
    {"emMt_Cfg_DualStramSrcAdj", "mt.TBOOL32", "CfgShowDualStramSrcAdj", nullptr},
    {"emMt_Cfg_Email", "mt.TString", "CfgShowEmail", nullptr},
    {"emMt_Cfg_EnableHTTPS", "mt.TBOOL32", "CfgShowEnableHTTPS", "emMt_Cfg_EnableHTTPS"},
    {"emMt_Cfg_EncryptType", "mt.TMTEncryptType", "CfgShowEncryptType", nullptr},
    {"emMt_Cfg_FEC", "mt.TMTFecInfo", "CfgShowFEC", nullptr},
    {"emMt_Cfg_FECC", "mt.TBOOL32", "CfgShowFECC", nullptr},
    {"emMt_Cfg_GK", "mt.TMtCSUAddr", "CfgShowGk", nullptr},
    {"emMt_Cfg_H264Svc", "mt.TBOOL32", "CfgShowH264Svc", nullptr},
    {"emMt_Cfg_H323", "mt.TMtH323Cfg", "CfgShowH323", nullptr},
    {"emMt_Cfg_H323Pxy", "mt.TMtH323PxyCfg", "CfgShowH323Pxy", nullptr},
    {"emMt_Cfg_H460", "mt.TMtH460PxyCfg", "CfgShowH460", nullptr},
    {"emMt_Cfg_HasWizardConfiged", "mt.TBOOL32",
     "CfgShowHasWizardConfiged", "CfgHasWizardConfiged"},
    {"emMt_Cfg_IPQoS", "mt.TMTIPQoS", "CfgShowIpQos", nullptr},
    {"emMt_Cfg_InnerMcAssVidCfg", "mt.TMTInnerMcAssVidCfg", "CfgShowInnerMcAssVidCfg", nullptr},
    {"emMt_Cfg_KeepAliveItrvl", "mt.TU32", "CfgShowKeepAliveItrvl", nullptr},
    {"emMt_Cfg_LoadAdaptiveVideo", "mt.TBOOL32", "CfgShowLoadAdaptiveVideo", nullptr},
    {"emMt_Cfg_Log", "mt.TBOOL32", "CfgShowLog", nullptr},
    {"emMt_Cfg_LoginIMParam", "mt.TImUserLogin", "CfgShowLoginIMParam", nullptr},
    {"emMt_Cfg_LoginPlatformSrv", "mt.TBOOL32", "CfgShowLoginPlatformSrv", nullptr},
    {"emMt_Cfg_LoginPwd", "mt.TMtLoginPlatformPwdCfg", "CfgShowLoginPwd", nullptr},
    {"emMt_Cfg_LostPktResend", "mt.TPrsParam", "CfgShowLostPktResend", nullptr},
    {"emMt_Cfg_MC", "mt.TInnerMCParam", "CfgShowMC", nullptr},
    {"emMt_Cfg_MCResendParam", "mt.TMTMcRSParam", "CfgShowMCResendParam", nullptr},
    {"emMt_Cfg_MTU", "mt.TU32", "CfgShowMTU", nullptr},
    {"emMt_Cfg_NMS", "mt.TMtNMSAddr", "CfgShowNMS", nullptr},
    {"emMt_Cfg_NTP", "mt.TMtNTPAddr", "CfgShowNTP", nullptr},
    {"emMt_Cfg_NTS", "mt.TMtNTSAddr", "CfgShowNTS", nullptr},
    {"emMt_Cfg_NewExceptionTime", "mt.TString", "CfgShowNewExceptionTime", nullptr},
    {"emMt_Cfg_NmsClientHWInfo", "mt.TNMSClientHWInfo", "CfgShowNmsClientHWInfo", nullptr},
    {"emMt_Cfg_PcAssVidPrior", "mt.TVidPriorParam", "CfgShowPcAssVidPrior", nullptr},
    {"emMt_Cfg_PlayAniSoundInIdle", "mt.TBOOL32", "CfgShowPlayAniSoundInIdle", nullptr},
    {"emMt_Cfg_Port", "mt.TMTPortCfg", "CfgShowPort", nullptr},
    {"emMt_Cfg_PriVidEncParam", "mt.TMTAllVideoEncoderParamCfg", "CfgShowPriVidEncParam", nullptr},
    {"emMt_Cfg_PriVidPrior", "mt.TMTMainVideoPriorCfg", "CfgShowPriVidPrior", nullptr},
    {"emMt_Cfg_RtcEnableTls", "mt.TBOOL32", "Cfg_RtcEnableTls", nullptr},
    {"emMt_Cfg_RtcSvr", "mt.TMtRtcSvrAddr", "CfgShowRtcSvr", nullptr},
    {"emMt_Cfg_SUS", "mt.TMtSUSAddr", "CfgShowSUS", nullptr},
    {"emMt_Cfg_ServerLoginPort", "mt.TServerLoginPort",
     "CfgShowServerLoginPort", "emMt_Cfg_ServerLoginPort"},
    {"emMt_Cfg_ShowAppTips", "mt.TBOOL32", "CfgShowShowAppTips", nullptr},
    {"emMt_Cfg_ShowConfState", "mt.TBOOL32", "CfgShowShowConfState", nullptr},
    {"emMt_Cfg_ShowConfTime", "mt.TBOOL32", "CfgShowShowConfTime", nullptr},
    {"emMt_Cfg_ShowShortMsgInConf", "mt.TBOOL32", "CfgShowShowShortMsgInConf", nullptr},
    {"emMt_Cfg_ShowSystimeTime", "mt.TBOOL32", "CfgShowShowSystimeTime", nullptr},
    {"emMt_Cfg_Sip", "mt.TMtSipCfg", "CfgShowSip", nullptr},
    {"emMt_Cfg_SipSvr", "mt.TMtSipSvrAddr", "CfgShowSipSvr", nullptr},
    {"emMt_Cfg_SipSvrManu", "mt.TMtSipSvrAddr", "CfgShowSipManu", nullptr},
    {"emMt_Cfg_SmoothSend", "mt.TU32", "CfgShowSmoothSend", nullptr},
    {"emMt_Cfg_Socks5Pxy", "mt.TSocks5Cfg", "CfgShowSocks5Pxy", nullptr},
    {"emMt_Cfg_StaticPic", "mt.TStaticPicCfg", "CfgShowStaticPic", nullptr},
    {"emMt_Cfg_StreamMedia", "mt.TMTStreamMedia", "CfgShowStreamMedia", nullptr},
    {"emMt_Cfg_SusLoginParam", "mt.TMTUpgradeClientInfo", "CfgShowSusLoginParam", nullptr},
    {"emMt_Cfg_SvrLoginTactics", "mt.TMtLoginTacticsTable", "CfgShowSvrLoginTactics", nullptr},
    {"emMt_Cfg_SysCtrlDefSrvInfo", "mt.TMutiTServiceDefInfo", "CfgShowSysCtrlDefSrvInfo", nullptr},
    {"emMt_Cfg_SysCtrlDefSrvNum", "mt.TU32", "CfgShowSysCtrlDefSrvNum", nullptr},
    {"emMt_Cfg_TEnableStrongAut", "mt.TBOOL32", "Cfg_TEnableStrongAut", nullptr},
    {"emMt_Cfg_Telephone", "mt.TBOOL32", "CfgShowTelephone", nullptr},
    {"emMt_Cfg_TerminalName", "mt.TMtTerminalName", "CfgShowTerminalName", nullptr},
    {"emMt_Cfg_UseCallFW", "mt.TBOOL32", "CfgShowUseCallFW", nullptr},
    {"emMt_Cfg_UseFtp", "mt.TBOOL32", "CfgShowUseFtp", nullptr},
    {"emMt_Cfg_UseHTTP", "mt.TBOOL32", "CfgShowUseHTTP", nullptr},
    {"emMt_Cfg_UseTelnet", "mt.TBOOL32", "CfgShowUseTelnet", nullptr},
    {"emMt_Cfg_VOD", "mt.TMtVODSvrCfg", "CfgShowVOD", nullptr},
    {"emMt_Cfg_VRS", "mt.TMtVRSSvrCfg", "CfgShowVRS", nullptr},
    {"emMt_Cfg_VidAssVidPrior", "mt.TVidPriorParam", "CfgShowVidAssVidPrior", nullptr},
    {"emMt_Cfg_VidBitRation", "mt.TVidBitRationCfg", "CfgShowVidBitRation", nullptr},
    {"emMt_Cfg_VideoDecParam", "mt.TMTAllVideoDecoderParamCfg", "CfgShowVideoDecParam", nullptr},
    {"emMt_Rt_APS", "mt.TMtAPSAddrFromSrv", "Rt_APS", nullptr},
    {"emMt_Rt_AllSelfTestInfo", "mt.TAllSelfTestResult", "Rt_AllSelfTestInfo", nullptr},
    {"emMt_Rt_ChanInfo", "mt.TMutiChanDsInfo", "Rt_ChanInfo", nullptr},
    {"emMt_Rt_CodecStatistic", "mt.TCodecStatistic", "Rt_CodecStatistic", nullptr},
    {"emMt_Rt_CurAPS", "mt.TMtAPSSvrAddr", "RtShowCurAPSInfo", "ShowCurAPSInfoRt"},
    {"emMt_Rt_DCSSrvState", "mt.TDCSSrvState", "Rt_DCSSrvState", nullptr},
    {"emMt_Rt_H323TcpBasePort", "mt.TU16", "RtH323TcpBasePort", nullptr},
    {"emMt_Rt_H323TcpEndPort", "mt.TU16", "RtH323TcpEndPort", nullptr},
    {"emMt_Rt_IsBusiSecSoftMt", "mt.TBOOL32", "Rt_IsBusiSecSoftMt", nullptr},
    {"emMt_Rt_IsGkRigisted", "mt.TBOOL32", "RtIsGkRigisted", nullptr},
    {"emMt_Rt_IsSipRigisted", "mt.TBOOL32", "RtIsSipRigisted", nullptr},
    {"emMt_Rt_KIS", "mt.TMtKISAddr", "Rt_KIS", nullptr},
    {"emMt_Rt_NS", "mt.TMtNSAddr", "Rt_NS", nullptr},
    {"emMt_Rt_PlatformType", "mt.TPlatformType", "Rt_PlatformType", nullptr},
    {"emMt_Rt_SvrLoginStatus", "mt.TMtSvrStateTable", "RtSvrLoginStatus", nullptr},
    {"emMt_Rt_TConfinfo", "mt.TMtConfInfo", "Rt_TConfinfo", nullptr},
    {"emMt_Rt_WebRtc", "mt.TMtWebRtcAddr", "Rt_WebRtc", nullptr},
    {"emMt_Rt_XNU", "mt.TMtXMPPInfo", "Rt_XNU", nullptr},
    {"emMt_cfg_CodecVideoSrc", "mt.TMTCodecVidSrcInfo", "CfgShowCodecVideoSrc", nullptr},
};
static_assert(std::size(kShowKeyRows) == MTCFG_PRINTER_COUNT, "one row per key printer");

// The show-key table is the constant rows above; registering makes them
// visible to the commands.
std::atomic<bool> s_bShowKeyRegistered{false};

const std::string kLineEq(65, '=');
const std::string kLineDash(65, '-');

bool RowLess(const TMtShowKeyRow& tRow, const char* pchKey) { return strcmp(tRow.pchKey, pchKey) < 0; }

// One console print carries at most MTCFG_PRINT_CHUNK_MAX characters: a
// longer text goes out in pieces cut after a line end where there is one.
void PrintChunked(const std::string& strText) {
  size_t dwPos = 0;
  while (dwPos < strText.size()) {
    size_t dwLen = std::min<size_t>(MTCFG_PRINT_CHUNK_MAX, strText.size() - dwPos);
    if (dwPos + dwLen < strText.size()) {
      const size_t dwEol = strText.rfind('\n', dwPos + dwLen - 1);
      if (dwEol != std::string::npos && dwEol >= dwPos) dwLen = dwEol - dwPos + 1;
    }
    // The value goes in as an argument: a "%" inside it prints as it is.
    NexPrintf(1, 0, "%.*s", static_cast<int>(dwLen), strText.c_str() + dwPos);
    dwPos += dwLen;
  }
}

s32 CmdShowKey(uintptr_t uKey) { return mtconfigshowkey(reinterpret_cast<const char*>(uKey)); }

}  // namespace

u32 MtCfgShowKeyCount() { return static_cast<u32>(std::size(kShowKeyRows)); }

const TMtShowKeyRow* MtCfgShowKeyAt(u32 dwIndex) {
  return dwIndex < std::size(kShowKeyRows) ? &kShowKeyRows[dwIndex] : nullptr;
}

void RegShowKeyFuncs() { s_bShowKeyRegistered.store(true); }

const TMtShowKeyRow* MtCfgFindShowKey(const char* pchKey) {
  if (pchKey == nullptr || !s_bShowKeyRegistered.load()) return nullptr;
  const TMtShowKeyRow* ptEnd = std::end(kShowKeyRows);
  const TMtShowKeyRow* ptRow = std::lower_bound(std::begin(kShowKeyRows), ptEnd, pchKey, RowLess);
  return (ptRow != ptEnd && strcmp(ptRow->pchKey, pchKey) == 0) ? ptRow : nullptr;
}

std::string MtCfgRenderShowKey(const TMtShowKeyRow& tRow) {
  std::unique_ptr<pb::Message> pcMsg = mtcfg::NewMessageOfType(tRow.pchType);
  if (pcMsg == nullptr || mtDscGetData(tRow.pchKey, pcMsg.get()) != 0) {
    const char* pchName = tRow.pchFailName != nullptr ? tRow.pchFailName : tRow.pchPrinter;
    return std::string("[CFuncShowKey::") + pchName + "]mtDscGetData failed!\n";
  }
  return MtCfgRenderValue(*pcMsg);
}

void CFuncShowKey::Show(const TMtShowKeyRow& tRow) { PrintChunked(MtCfgRenderShowKey(tRow)); }

void CFuncShowKey::ShowKey(const char* pchKey) {
  std::string strOut = kLineEq + "\n";
  const TMtShowKeyRow* ptRow = MtCfgFindShowKey(pchKey);
  strOut += ptRow != nullptr ? MtCfgRenderShowKey(*ptRow)
                             : std::string("[CFuncShowKey::ShowKey]not find the showfunc!\n");
  strOut += kLineEq + "\n";
  PrintChunked(strOut);
}

void CFuncShowKey::ShowAllKey() {
  if (!s_bShowKeyRegistered.load()) return;
  for (const TMtShowKeyRow& tRow : kShowKeyRows) {
    // One print per key where it fits: the console's queue is not endless.
    PrintChunked("key = " + std::string(tRow.pchKey) + "\n" + kLineDash + "\n" +
                 MtCfgRenderShowKey(tRow) + kLineEq + "\n\n");
  }
}

// ---- Console commands -------------------------------------------------------------------

void MtCfgRegCommands() {
  static std::once_flag s_tOnce;
  std::call_once(s_tOnce, [] {
    NexRegCommand("mtconfighelp", &mtconfighelp, "", "");
    NexRegCommand("mtconfigver", &mtconfigver, "", "");
    NexRegCommand("mtconfigshowkey", &CmdShowKey, "", "s");
    NexRegCommand("mtconfigshowallkey", &mtconfigshowallkey, "", "");
  });
}

s32 mtconfighelp() {
  NexPrintf(1, 0, "mtconfigver():print version of mtconfig\n");
  NexPrintf(1, 0, "mtconfigshowkey(s8* pszKey):print the value of key\n");
  NexPrintf(1, 0, "mtconfigshowallkey():print the value of all key\n");
  return 0;
}

s32 mtconfigver() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTCFG_VERSION, __DATE__, __TIME__);
  return 0;
}

s32 mtconfigshowkey(const char* pchKey) {
  if (pchKey == nullptr) {
    NexPrintf(1, 0, "[mtconfigshowkey]key is null\n");
    return 0;
  }
  CFuncShowKey::ShowKey(pchKey);
  return 0;
}

s32 mtconfigshowallkey() {
  CFuncShowKey::ShowAllKey();
  return 0;
}
