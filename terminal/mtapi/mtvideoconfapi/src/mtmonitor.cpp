// CMtMonitor: life cycle, the commands, the getters and the handlers.
#include "mtmonitor.h"

#include <google/protobuf/text_format.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

// Ties each monitoring message to its event and handler, and is read twice: RegisterMsgHandlers
// takes name and handler from it, and MonitorEventOf takes the event when a handler is ready to
// notify. A handler can therefore serve several messages without knowing their events.
// OnPIPState_Ntf, for example, raises 2178 for the set response, 2179 for the query response and
// 2180 for the notification. A new row needs MT_MONITOR_ROW_NUM raised as well. The first two
// names also appear in the conference table, with the same event numbers.
const TMtMonitorRow kMonitorRows[MT_MONITOR_ROW_NUM] = {
    {"Ev_MT_BLL_Conf_AssSndSream_Status_Ntf", 2039, &CMtMonitor::OnMtAssSndStreamState_Ntf},
    {"Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf", 2041, &CMtMonitor::OnMtAssRcvStreamState_Ntf},
    {"Ev_MT_BLL_CodecMonitorParam_Ntf", 2150, &CMtMonitor::OnMonitorParam_Ntf},
    {"Ev_MT_BLL_CodecLostPack_Ntf", 2151, &CMtMonitor::OnLostPack_Ntf},
    {"Ev_MT_BLL_CodecVidCapDevList_Ntf", 2152, &CMtMonitor::OnVidCapDevList_Ntf},
    {"Ev_MT_BLL_CodecCurVidCapDev_Ntf", 2153, &CMtMonitor::OnCurVidCapDev_Ntf},
    {"Ev_MT_BLL_CodecEvent_Ntf", 2175, &CMtMonitor::OnCodecEvent_Ntf},
    {"Ev_MT_BLL_CodecVidCapDevChange_Ntf", 2177, &CMtMonitor::OnVidCapDevChange_Ntf},
    {"Ev_MT_BLL_CodecSavePic_Ntf", 2181, &CMtMonitor::OnSavePic_Ntf},
    {"Ev_MT_BLL_CodecRecDiskAlarm_Ntf", 2186, &CMtMonitor::OnRecDiskAlarm_Ntf},
    {"Ev_MT_BLL_CodecStartVidCapFailed_Ntf", 2189, &CMtMonitor::OnStartVidCapFailed_Ntf},
    {"Ev_MT_BLL_CodecSelectLocalVideoView_Ntf", 2187, &CMtMonitor::OnLocalVideoView_Ntf},
    {"Ev_MT_BLL_CodecGetLocalVideoView_Rsp", 2188, &CMtMonitor::OnLocalVideoView_Ntf},
    {"Ev_MT_BLL_CodecPIPState_Ntf", 2180, &CMtMonitor::OnPIPState_Ntf},
    {"Ev_MT_BLL_CodecQueryPIP_Rsp", 2179, &CMtMonitor::OnPIPState_Ntf},
    {"Ev_MT_BLL_CodecSetPIP_Rsp", 2178, &CMtMonitor::OnPIPState_Ntf},
    {"Ev_MT_BLL_CodecMonitorPic_Ntf", 2211, &CMtMonitor::OnMonitorPic_Ntf},
    {"Ev_MT_BLL_CodecMonitorPicStatus_Rsp", 2212, &CMtMonitor::OnMonitorPicStatus_Rsp},
};

// Recovers the event from the message name by a linear scan. Handlers are registered from the same
// rows, so a message that arrives through that registration finds its event; 0 comes back only for
// a name outside the table.
u32 MonitorEventOf(const CMtMsg* pcMsg) {
  for (const TMtMonitorRow& t : kMonitorRows) {
    if (pcMsg->GetMsgId() == t.pchName) return t.dwEvent;
  }
  return 0;
}

// Tests the raw type number of the C struct against the values the protobuf enum defines. Callers
// run it before conversion, so an undefined type ends as a range error and is not sent.
bool AddrTypeOk(const TNetAddr_Api& t) { return mt::EmIpAddrType_IsValid(t.emIpType); }

}  // namespace

// Carries no length; the caller counts to MT_MONITOR_ROW_NUM.
const TMtMonitorRow* MtMonitorRows() { return kMonitorRows; }

// Allocates the four device lists once, zeroed, for the life of the object, so the handlers need
// neither a large local nor an allocation per message. m_ptDevList is the cache shared with the
// getter, m_ptDevMirror its working copy for the handler, and m_ptOut1 and m_ptOut2 are scratch
// space for OnVidCapDevChange_Ntf.
CMtMonitor::CMtMonitor()
    : m_ptDevList(new TDevInfoList_Api()),
      m_ptDevMirror(new TDevInfoList_Api()),
      m_ptOut1(new TDevInfoList_Api()),
      m_ptOut2(new TDevInfoList_Api()) {}

CMtMonitor::~CMtMonitor() = default;

u32 CMtMonitor::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  RegisterMsgHandlers();
  // The reset takes the lock that the getters and the caching handlers use, so a reader sees the
  // state either before or after it, never half cleared.
  CAutoLock cLock(&m_cObjLock);
  m_dwLostPack = 0;
  m_tAssSnd = TMtAssVidStatusList_Api{};
  m_tAssRcv = TMtAssVidStatusList_Api{};
  std::memset(m_ptDevList.get(), 0, sizeof(TDevInfoList_Api));
  // The mirror has to be cleared along with the cache. OnVidCapDevList_Ntf relies on the two being
  // equal and copies the whole mirror over the cache, so entries left here would come back with
  // the next list.
  std::memset(m_ptDevMirror.get(), 0, sizeof(TDevInfoList_Api));
  m_vecParams.clear();
  return 0;
}

// Only detaches the handlers. The cached values stay readable through the getters until the next
// Init clears them.
u32 CMtMonitor::Uninit() {
  ClearMsgMap();
  return 0;
}

u32 CMtMonitor::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  return QueryOwn(MtVcIID(emMtVcCls_Monitor), tIID, ppOut);
}

// Several names may register the same handler, which is why handlers look their event up by name.
void CMtMonitor::RegisterMsgHandlers() {
  for (const TMtMonitorRow& t : kMonitorRows) RegMsgHandler(t.pchName, t.pfHandler);
}

// ---- Streams, monitoring and recording of a channel --------------------------------------

u32 CMtMonitor::VideoAssStreamCmd(BOOL32 bStart) {
  MtLogInfo(GetModuleTag(), "[CMtMonitor::VideoAssStreamCmd] bStart=%d", bStart);
  mt::TBOOL32 t = mtvcdev::Bool(bStart);
  return PostCmd("Ev_MT_BLL_Conf_VideoAssStream_Cmd", {&t});
}

u32 CMtMonitor::StreamMediaStartCmd(s32 nType, s32 nIndex, const TNetAddr_Api* ptRtp, const TNetAddr_Api* ptRtcp) {
  // Null is refused before the type checks below, which dereference both pointers.
  if (ptRtp == nullptr || ptRtcp == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TNetAddr tRtp;
  mt::TNetAddr tRtcp;
  // The order matters because evaluation stops at the first failure: both type numbers are checked
  // before either address is converted. On failure nothing has been posted yet, so there is no
  // half-made command to undo.
  if (!AddrTypeOk(*ptRtp) || !AddrTypeOk(*ptRtcp) || !CConvertTool::Struct2Proto(ptRtp, &tRtp) ||
      !CConvertTool::Struct2Proto(ptRtcp, &tRtcp))
    return MakeErrCode(MT_VC_ERR_RANGE);
  mt::TS32 t0 = mtvcdev::S32(nType);
  mt::TS32 t1 = mtvcdev::S32(nIndex);
  return PostCmd("Ev_MT_BLL_CodecStreamMediaStart_Cmd", {&t0, &t1, &tRtp, &tRtcp});
}

u32 CMtMonitor::StreamMediaStopCmd(s32 nType, s32 nIndex) {
  mt::TS32 t0 = mtvcdev::S32(nType);
  mt::TS32 t1 = mtvcdev::S32(nIndex);
  return PostCmd("Ev_MT_BLL_CodecStreamMediaStop_Cmd", {&t0, &t1});
}

// Common path of the monitor and record start and stop commands, which differ only in the message
// name. Both addresses travel as one pair in the third body, unlike StreamMediaStartCmd, which
// sends them as two separate bodies. The stop commands go through the same checks, so they need a
// valid address pair too.
u32 CMtMonitor::PostPair(const char* pchName, s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) {
  if (ptAddr == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TRtpRtcpPair tPair;
  if (!AddrTypeOk(ptAddr->tRtpAddr) || !AddrTypeOk(ptAddr->tRtcpAddr) || !CConvertTool::Struct2Proto(ptAddr, &tPair))
    return MakeErrCode(MT_VC_ERR_RANGE);
  mt::TS32 t0 = mtvcdev::S32(nType);
  mt::TS32 t1 = mtvcdev::S32(nIndex);
  return PostCmd(pchName, {&t0, &t1, &tPair});
}

u32 CMtMonitor::MonitorStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) {
  return PostPair("Ev_MT_BLL_CodecMonitorStart_Cmd", nType, nIndex, ptAddr);
}
u32 CMtMonitor::MonitorStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) {
  return PostPair("Ev_MT_BLL_CodecMonitorStop_Cmd", nType, nIndex, ptAddr);
}
u32 CMtMonitor::RecordStartCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) {
  return PostPair("Ev_MT_BLL_CodecRecordStart_Cmd", nType, nIndex, ptAddr);
}
u32 CMtMonitor::RecordStopCmd(s32 nType, s32 nIndex, const TRtpRtcpPair_Api* ptAddr) {
  return PostPair("Ev_MT_BLL_CodecRecordStop_Cmd", nType, nIndex, ptAddr);
}

u32 CMtMonitor::GetMonitorParamCmd(s32 nType, s32 nIndex) {
  mt::TS32 t0 = mtvcdev::S32(nType);
  mt::TS32 t1 = mtvcdev::S32(nIndex);
  return PostCmd("Ev_MT_BLL_CodecGetMonitorParam_Cmd", {&t0, &t1});
}

u32 CMtMonitor::SendFastUpdateCmd(s32 emCodecType, s32 emCodecIdx) {
  MtLogInfo(GetModuleTag(), "[CMtMonitor::SendFastUpdateCmd]emCodecType=%d, emCodecIdx=%d", emCodecType, emCodecIdx);
  mt::TS32 t0 = mtvcdev::S32(emCodecType);
  mt::TS32 t1 = mtvcdev::S32(emCodecIdx);
  return PostCmd("Ev_MT_BLL_CodecMonitorFastUpdate_Cmd", {&t0, &t1});
}

// ---- Windows, capture and pictures -------------------------------------------------------

u32 CMtMonitor::SetPlayHwndCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd) {
  MtLogInfo(GetModuleTag(), "[CMtMonitor::SetPlayHwndCmd]emCodecType=%d, emCodecIdx=%d, hWnd=%d", emCodecType,
            emCodecIdx, nWnd);
  mt::TS32 t0 = mtvcdev::S32(emCodecType);
  mt::TS32 t1 = mtvcdev::S32(emCodecIdx);
  mt::TS32 t2 = mtvcdev::S32(nWnd);
  return PostCmd("Ev_MT_BLL_CodecSetHWND_Cmd", {&t0, &t1, &t2});
}

u32 CMtMonitor::ClearWindowCmd(s32 emCodecType, s32 emCodecIdx) {
  MtLogInfo(GetModuleTag(), "[CMtMonitor::ClearWindowCmd]emCodecType=%d, emCodecIdx=%d ", emCodecType, emCodecIdx);
  mt::TS32 t0 = mtvcdev::S32(emCodecType);
  mt::TS32 t1 = mtvcdev::S32(emCodecIdx);
  return PostCmd("Ev_MT_BLL_CodecClearWindow_Cmd", {&t0, &t1});
}

u32 CMtMonitor::VidCapCtrlCmd(s32 emCodecType, s32 emCodecIdx, BOOL32 bStartCap) {
  MtLogInfo(GetModuleTag(), "[CMtMonitor::VidCapCtrlCmd]emCodecType=%d, emCodecIdx=%d, bstartCap=%d", emCodecType,
            emCodecIdx, bStartCap);
  mt::TS32 t0 = mtvcdev::S32(emCodecType);
  mt::TS32 t1 = mtvcdev::S32(emCodecIdx);
  mt::TBOOL32 t2 = mtvcdev::Bool(bStartCap);
  return PostCmd("Ev_MT_BLL_CodecVidCapCtrl_Cmd", {&t0, &t1, &t2});
}

u32 CMtMonitor::GrabPicCmd(s32 emCodecType, s32 emCodecIdx, s32 nWnd) {
  MtLogInfo(GetModuleTag(), "[CMtMonitor::GrabPicCmd]emCodecType=%d, emCodecIdx=%d, hWnd=%d", emCodecType,
            emCodecIdx, nWnd);
  mt::TS32 t0 = mtvcdev::S32(emCodecType);
  mt::TS32 t1 = mtvcdev::S32(emCodecIdx);
  mt::TS32 t2 = mtvcdev::S32(nWnd);
  return PostCmd("Ev_MT_BLL_CodecGrabPic_Cmd", {&t0, &t1, &t2});
}

// The picture name goes out as given; this side never opens it.
u32 CMtMonitor::SavePicCmd(s32 nFirst, s32 nSecond, s32 nThird, const char* pchName) {
  // The protobuf setter builds a string from this pointer, which is undefined for null, so the
  // check has to come first.
  if (pchName == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TS32 t0 = mtvcdev::S32(nFirst);
  mt::TS32 t1 = mtvcdev::S32(nSecond);
  mt::TS32 t2 = mtvcdev::S32(nThird);
  mt::TString t3;
  t3.set_value(pchName);
  return PostCmd("Ev_MT_BLL_CodecSavePic_Cmd", {&t0, &t1, &t2, &t3});
}

u32 CMtMonitor::DecOnlyKeyFrameCmd(s32 nType, s32 nIndex, BOOL32 bOnly) {
  mt::TS32 t0 = mtvcdev::S32(nType);
  mt::TS32 t1 = mtvcdev::S32(nIndex);
  mt::TBOOL32 t2 = mtvcdev::Bool(bOnly);
  return PostCmd("Ev_MT_BLL_CodecDecOnlyKeyFrame_Cmd", {&t0, &t1, &t2});
}

// Only posts the request; the return value tells about the posting, not about devices. The list
// that GetVidCapDevList reads is filled in OnVidCapDevList_Ntf, so reading it right after this
// call may still give the earlier one.
u32 CMtMonitor::GetVidCapDevListCmd() { return PostCmd("Ev_MT_BLL_CodecGetVidCapDevList_Cmd"); }

u32 CMtMonitor::GetCurVidCapDevCmd() { return PostCmd("Ev_MT_BLL_CodecGetCurVidCapDev_Cmd"); }

u32 CMtMonitor::SetVidCapDevCmd(const TDevInfo_Api* ptDev) {
  if (ptDev == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TDevInfo tDev;
  CConvertTool::Struct2Proto(ptDev, &tDev);
  return PostCmd("Ev_MT_BLL_CodecSetVidCapDev_Cmd", {&tDev});
}

// ---- Picture in picture and the local view -----------------------------------------------

u32 CMtMonitor::SetPIPReq(s32 emMode) {
  // Must precede the cast below: a static_cast accepts any integer, and the enum setter expects a
  // defined value. A mode outside the enum is logged and answered with the range code, and no
  // message leaves.
  if (!mt::EmPiPMode_IsValid(emMode)) {
    MtLogError(GetModuleTag(), "[CMtMonitor::SetPIPReq] mode %d is no picture-in-picture mode, nothing sent", emMode);
    return MakeErrCode(MT_VC_ERR_RANGE);
  }
  mt::TMtPIPMode tMode;
  tMode.set_pip_mode(static_cast<mt::EmPiPMode>(emMode));
  return PostCmd("Ev_MT_BLL_CodecSetPIP_Req", {&tMode});
}

u32 CMtMonitor::QueryPIPReq() { return PostCmd("Ev_MT_BLL_CodecQueryPIP_Req"); }

u32 CMtMonitor::GetLocalVideoViewReq() { return PostCmd("Ev_MT_BLL_CodecGetLocalVideoView_Req"); }

u32 CMtMonitor::PostEmptyCmd() { return PostCmd(""); }

u32 CMtMonitor::SwitchPIPCmd() { return PostCmd("Ev_MT_BLL_CodecSwitchPIP_Cmd"); }

u32 CMtMonitor::SelectLocalVideoViewCmd(const s32* pnView) {
  // The view number is read through the pointer during the call, and the message carries the
  // value, not the address.
  if (pnView == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TS32 t0 = mtvcdev::S32(*pnView);
  return PostCmd("Ev_MT_BLL_CodecSelectLocalVideoView_Cmd", {&t0});
}

// ---- Local recording and logos -----------------------------------------------------------

// The record path goes out as given.
u32 CMtMonitor::StartRecCmd(const TRecordParam_Api* ptParam) {
  if (ptParam == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TRecordParam tParam;
  CConvertTool::Struct2Proto(ptParam, &tParam);
  return PostCmd("Ev_MT_BLL_CodecStartRec_Cmd", {&tParam});
}

u32 CMtMonitor::StopRecCmd(BOOL32 bValue) {
  mt::TBOOL32 t = mtvcdev::Bool(bValue);
  return PostCmd("Ev_MT_BLL_CodecStopRec_Cmd", {&t});
}

u32 CMtMonitor::PauseRecCmd(BOOL32 bValue) {
  mt::TBOOL32 t = mtvcdev::Bool(bValue);
  return PostCmd("Ev_MT_BLL_CodecPauseRec_Cmd", {&t});
}

u32 CMtMonitor::ResumeRecCmd(BOOL32 bValue) {
  mt::TBOOL32 t = mtvcdev::Bool(bValue);
  return PostCmd("Ev_MT_BLL_CodecResumeRec_Cmd", {&t});
}

u32 CMtMonitor::SetRecAlarmLevelCmd(const TRecordDiskAlarmLevel_Api* ptLevel) {
  if (ptLevel == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TRecordDiskAlarmLevel tLevel;
  CConvertTool::Struct2Proto(ptLevel, &tLevel);
  return PostCmd("Ev_MT_BLL_CodecSetRecAlarmLevel_Cmd", {&tLevel});
}

// The logo picture goes out as given.
u32 CMtMonitor::SetAddLogoIntoEncStreamCmd(BOOL32 bAdd, const TMtFullLogoParam_Api* ptLogo) {
  // The logo is required even when bAdd is false, in contrast to SetMobilAddLogoIntoEncStreamCmd,
  // where switching off needs none.
  if (ptLogo == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TBOOL32 t0 = mtvcdev::Bool(bAdd);
  mt::TMtFullLogoParam tLogo;
  CConvertTool::Struct2Proto(ptLogo, &tLogo);
  return PostCmd("Ev_MT_BLL_CodecSetAddLogoIntoEncStream_Cmd", {&t0, &tLogo});
}

// Sends one of two message shapes. Switching off sends the flag as the only body, and the logo
// array and its count are not looked at. Switching on adds a second body that holds the logos in
// array order; patLogo must then have at least byLogoNum entries, because the count is taken at
// its word.
u32 CMtMonitor::SetMobilAddLogoIntoEncStreamCmd(BOOL32 bAddIntoStream, const TMtFullLogoParam_Api* patLogo,
                                                u8 byLogoNum) {
  MtLogInfo(GetModuleTag(), "[CMtMonitor::SetMobilAddLogoIntoEncStreamCmd] bAddIntoStream =%d ,LogoNumber = %d",
            bAddIntoStream, byLogoNum);
  mt::TBOOL32 t0 = mtvcdev::Bool(bAddIntoStream);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd");
  cMsg.AddBody(&t0);
  if (!bAddIntoStream) {
    MtLogInfo(GetModuleTag(), "bAddIntoStream = NULL\n");
    return PostMsgToDispatch(cMsg);
  }
  // Checked only when switching on. The answer is a plain 1, not a MakeErrCode value, and the
  // message begun above is dropped without being posted.
  if (patLogo == nullptr || byLogoNum == 0) return 1;
  mt::TRpMtFullLogoParam tList;
  // Each logo is converted straight into the element the list has just added, so the list owns it
  // and no temporary is needed. With a count of 3 the list ends up with three elements, in the
  // order of patLogo[0] to patLogo[2].
  for (u8 i = 0; i < byLogoNum; i++) CConvertTool::Struct2Proto(&patLogo[i], tList.add_fulllogoparam());
  cMsg.AddBody(&tList);
  std::string strText;
  google::protobuf::TextFormat::PrintToString(tList, &strText);
  MtLogInfo(GetModuleTag(), "tRpMtFullLogoParam = %s\n", strText.c_str());
  return PostMsgToDispatch(cMsg);
}

u32 CMtMonitor::MonitorPicCmd(s32 nFirst, s32 nSecond, BOOL32 bOn) {
  mt::TS32 t0 = mtvcdev::S32(nFirst);
  mt::TS32 t1 = mtvcdev::S32(nSecond);
  mt::TBOOL32 t2 = mtvcdev::Bool(bOn);
  return PostCmd("Ev_MT_BLL_CodecMonitorPic_Cmd", {&t0, &t1, &t2});
}

u32 CMtMonitor::MonitorPicStatusReq(s32 nFirst, s32 nSecond) {
  mt::TS32 t0 = mtvcdev::S32(nFirst);
  mt::TS32 t1 = mtvcdev::S32(nSecond);
  return PostCmd("Ev_MT_BLL_CodecMonitorPicStatus_Req", {&t0, &t1});
}

// ---- Getters -----------------------------------------------------------------------------

u32 CMtMonitor::GetLostPackState() {
  CAutoLock cLock(&m_cObjLock);
  return m_dwLostPack;
}

// Returns a copy, made while the lock is still held, so the caller can go through it while new
// notifications change the cache. It has one entry per key, in the order in which the keys first
// arrived.
std::vector<TMtMonitorParam_Api> CMtMonitor::GetMonitorParamList() {
  CAutoLock cLock(&m_cObjLock);
  return m_vecParams;
}

// Copies the whole structure, including slots past the current count, which may still hold devices
// from an earlier, longer list. Readers should stop at the count. A null target is ignored.
void CMtMonitor::GetVidCapDevList(TDevInfoList_Api* ptOut) {
  if (ptOut == nullptr) return;
  CAutoLock cLock(&m_cObjLock);
  *ptOut = *m_ptDevList;
}

// ---- Handlers ----------------------------------------------------------------------------

u32 CMtMonitor::OnMtAssSndStreamState_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TMtAssSndVidStatus>(pcMsg, 0);
  if (pt == nullptr) return 0;
  // Converted into a local first, so the lock is needed only for the assignment. The notification
  // goes out from the same local after the lock is released: the observer gets exactly this
  // message's state, and nothing is posted while other threads wait for the cache.
  TMtAssVidStatusList_Api tCopy{};
  CConvertTool::Proto2Struct(pt, &tCopy);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tAssSnd = tCopy;
  }
  PostMsgToObserver(MonitorEventOf(pcMsg), &tCopy, nullptr, sizeof tCopy, 0);
  return 1;
}

// Same sequence as for the sending side, but from the receive status message and into its own
// cache, so the two directions do not overwrite each other.
u32 CMtMonitor::OnMtAssRcvStreamState_Ntf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(GetModuleTag(), "[CMtMonitor::OnMtAssRcvStreamState_Ntf] .......");
  const auto* pt = mtvcdev::BodyAs<mt::TMtAssRcvVidStatus>(pcMsg, 0);
  if (pt == nullptr) return 0;
  TMtAssVidStatusList_Api tCopy{};
  CConvertTool::Proto2Struct(pt, &tCopy);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tAssRcv = tCopy;
  }
  PostMsgToObserver(MonitorEventOf(pcMsg), &tCopy, nullptr, sizeof tCopy, 0);
  return 1;
}

// Keeps one entry per dwKey. With keys 5 and 9 cached, a parameter with key 9 replaces the second
// entry in place, while one with key 7 is appended as the third. Entries are removed only by Init,
// so the list grows with the number of distinct keys and not with the number of messages.
void CMtMonitor::CacheMonitorParam(const TMtMonitorParam_Api& tParam) {
  CAutoLock cLock(&m_cObjLock);
  for (TMtMonitorParam_Api& t : m_vecParams) {
    if (t.dwKey == tParam.dwKey) {
      t = tParam;
      return;
    }
  }
  m_vecParams.push_back(tParam);
}

// Collects eight bodies by position into one record: value, key, two single bytes, a data block, a
// flag and two more values. All must be present and readable; otherwise it returns 0 and neither
// the cache nor the observer sees a partial record. An accepted record is cached before it is
// posted.
u32 CMtMonitor::OnMonitorParam_Ntf(CMtMsg* pcMsg, u32, u32) {
  TMtMonitorParam_Api tParam{};
  u32 dwFlag = 0;
  const std::string* pstrBytes = nullptr;
  // The data block is accepted as either of two body types. The pointer refers to the string
  // inside the message, so it can be used only while the message exists; the bytes are copied out
  // below.
  if (const auto* pt = mtvcdev::BodyAs<mt::TBytes>(pcMsg, 4)) {
    pstrBytes = &pt->value();
  } else if (const auto* ps = mtvcdev::BodyAs<mt::TString>(pcMsg, 4)) {
    pstrBytes = &ps->value();
  }
  if (!mtvcdev::Value32(pcMsg, 0, &tParam.dwValue) || !mtvcdev::Value32(pcMsg, 1, &tParam.dwKey) ||
      !mtvcdev::Value8(pcMsg, 2, &tParam.byFirst) || !mtvcdev::Value8(pcMsg, 3, &tParam.bySecond) ||
      pstrBytes == nullptr || !mtvcdev::Flag(pcMsg, 5, &dwFlag) ||
      !mtvcdev::Value32(pcMsg, 6, &tParam.dwSixth) || !mtvcdev::Value32(pcMsg, 7, &tParam.dwSeventh))
    return 0;
  tParam.bFlag = static_cast<BOOL32>(dwFlag);
  // Cuts the block to the size of the array, since the sender decides how long it is. The length
  // stored below is the cut one, and the rest of the array stays zero from the initialisation of
  // tParam. An empty block is accepted and gives a length of 0.
  const size_t nLen = std::min<size_t>(pstrBytes->size(), MT_MONITOR_PARAM_BYTES);
  std::memcpy(tParam.abyData, pstrBytes->data(), nLen);
  tParam.byLen = static_cast<u8>(nLen);
  CacheMonitorParam(tParam);
  PostMsgToObserver(MonitorEventOf(pcMsg), &tParam, nullptr, sizeof tParam, 0);
  return 1;
}

// Caches the flag for GetLostPackState and then posts the local value, so the observer gets this
// message's value even if the cache has changed since.
u32 CMtMonitor::OnLostPack_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwFlag = 0;
  if (!mtvcdev::Flag(pcMsg, 0, &dwFlag)) return 0;
  {
    CAutoLock cLock(&m_cObjLock);
    m_dwLostPack = dwFlag;
  }
  PostMsgToObserver(MonitorEventOf(pcMsg), &dwFlag, nullptr, sizeof dwFlag, 0);
  return 1;
}

// Replaces the cached capture device list and reports it. After a list of three devices followed
// by a list of one, the second and third slots still hold the old devices in the mirror, in the
// cache and in what the observer receives, so only the count tells which are current. A missing
// body leaves cache and mirror as they were.
u32 CMtMonitor::OnVidCapDevList_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TDevInfoList>(pcMsg, 0);
  if (pt == nullptr) return 0;
  // Only this task writes the list, so its mirror equals the cache: converted
  // there (entries past the new count keep what they held) and copied in, the
  // lock is held for the copy alone.
  CConvertTool::Proto2Struct(pt, m_ptDevMirror.get());
  {
    CAutoLock cLock(&m_cObjLock);
    *m_ptDevList = *m_ptDevMirror;
  }
  // Posts from the mirror because it equals the cache and can be read here without the lock;
  // reading m_ptDevList would need it.
  PostMsgToObserver(MonitorEventOf(pcMsg), m_ptDevMirror.get(), nullptr, sizeof(TDevInfoList_Api), 0);
  return 1;
}

// Passes the current device on without caching it, so no getter here can return it later.
u32 CMtMonitor::OnCurVidCapDev_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TDevInfo>(pcMsg, 0);
  if (pt == nullptr) return 0;
  TDevInfo_Api tDev{};
  CConvertTool::Proto2Struct(pt, &tDev);
  PostMsgToObserver(MonitorEventOf(pcMsg), &tDev, nullptr, sizeof tDev, 0);
  return 1;
}

// Shared body of the handlers whose message carries one 32-bit value. Nothing is cached. The event
// comes from the message name, so the same value 1 is raised as 2187 from the local view
// notification and as 2188 from its response.
u32 CMtMonitor::OnValue32(CMtMsg* pcMsg) {
  u32 dwValue = 0;
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue)) return 0;
  PostMsgToObserver(MonitorEventOf(pcMsg), &dwValue, nullptr, sizeof dwValue, 0);
  return 1;
}

u32 CMtMonitor::OnCodecEvent_Ntf(CMtMsg* pcMsg, u32, u32) { return OnValue32(pcMsg); }
u32 CMtMonitor::OnRecDiskAlarm_Ntf(CMtMsg* pcMsg, u32, u32) { return OnValue32(pcMsg); }
u32 CMtMonitor::OnLocalVideoView_Ntf(CMtMsg* pcMsg, u32, u32) { return OnValue32(pcMsg); }
u32 CMtMonitor::OnPIPState_Ntf(CMtMsg* pcMsg, u32, u32) { return OnValue32(pcMsg); }

// Reports two device lists in one event and needs both bodies; with only one present it returns 0.
// The device cache is not touched, so GetVidCapDevList does not change through this message.
u32 CMtMonitor::OnVidCapDevChange_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TDevInfoList>(pcMsg, 0);
  const auto* pt1 = mtvcdev::BodyAs<mt::TDevInfoList>(pcMsg, 1);
  if (pt0 == nullptr || pt1 == nullptr) return 0;
  // The buffers are reused from message to message, and conversion leaves slots past the new count
  // as they were. Clearing them first keeps devices of an earlier change out of this one.
  std::memset(m_ptOut1.get(), 0, sizeof(TDevInfoList_Api));
  std::memset(m_ptOut2.get(), 0, sizeof(TDevInfoList_Api));
  CConvertTool::Proto2Struct(pt0, m_ptOut1.get());
  CConvertTool::Proto2Struct(pt1, m_ptOut2.get());
  PostMsgToObserver(MonitorEventOf(pcMsg), m_ptOut1.get(), m_ptOut2.get(), sizeof(TDevInfoList_Api),
                    sizeof(TDevInfoList_Api));
  return 1;
}

// Packs three 32-bit values followed by the text into one notification buffer. The values take 12
// bytes, so a text of 20 bytes gives 32 in all. The text begins at offset 12, and neither its
// length nor a terminating NUL is written with it.
u32 CMtMonitor::OnSavePic_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 adwValue[3] = {};
  const auto* ptText = mtvcdev::BodyAs<mt::TString>(pcMsg, 3);
  if (!mtvcdev::Value32(pcMsg, 0, &adwValue[0]) || !mtvcdev::Value32(pcMsg, 1, &adwValue[1]) ||
      !mtvcdev::Value32(pcMsg, 2, &adwValue[2]) || ptText == nullptr)
    return 0;
  // m_cPacked is shared with OnMonitorPicture and Put adds behind what is there, so it has to be
  // emptied before each new record.
  m_cPacked.Clear();
  m_cPacked.Put(adwValue, sizeof adwValue);
  // A text that does not fit behind the values is left out whole.
  const std::string& strText = ptText->value();
  // The limit is inclusive: a text of exactly MT_API_NOTIFY_BUF_LEN - 12 bytes still goes in. One
  // byte more and the observer receives the three values alone, with the event still raised.
  if (sizeof adwValue + strText.size() <= MT_API_NOTIFY_BUF_LEN)
    m_cPacked.Put(strText.data(), static_cast<u32>(strText.size()));
  PostMsgToObserver(MonitorEventOf(pcMsg), m_cPacked.get());
  return 1;
}

// Raises the event without any payload. The message serves only to find the event by name, its
// bodies are not read, and so this handler has no failing case.
u32 CMtMonitor::OnStartVidCapFailed_Ntf(CMtMsg* pcMsg, u32, u32) {
  PostMsgToObserver(MonitorEventOf(pcMsg), nullptr, nullptr, 0, 0);
  return 1;
}

// Builds a fixed record of three 32-bit integers, 12 bytes, for both the picture notification and
// the status response. The boolean is widened to 1 or 0 so that all fields have the same size:
// bodies 2, 0 and true become {2, 0, 1}. All three bodies are checked before the shared buffer is
// touched.
u32 CMtMonitor::OnMonitorPicture(CMtMsg* pcMsg) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TS32>(pcMsg, 0);
  const auto* pt1 = mtvcdev::BodyAs<mt::TS32>(pcMsg, 1);
  const auto* pt2 = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 2);
  if (pt0 == nullptr || pt1 == nullptr || pt2 == nullptr) return 0;
  const s32 anRec[3] = {pt0->value(), pt1->value(), pt2->value() ? 1 : 0};
  m_cPacked.Clear();
  m_cPacked.Put(anRec, sizeof anRec);
  PostMsgToObserver(MonitorEventOf(pcMsg), m_cPacked.get());
  return 1;
}

// The two messages share their layout and differ only in the event found by name: 2211 here, 2212
// for the status response.
u32 CMtMonitor::OnMonitorPic_Ntf(CMtMsg* pcMsg, u32, u32) { return OnMonitorPicture(pcMsg); }
u32 CMtMonitor::OnMonitorPicStatus_Rsp(CMtMsg* pcMsg, u32, u32) { return OnMonitorPicture(pcMsg); }
