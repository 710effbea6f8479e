// CMtDeviceInfo (device checks, loop tests, versions, file checks, the
// address book's export and import), CMtServerInfo (the servers in use) and
// CMtTerminalInfo (identity and run time). Kept values change under the
// object lock; the services that answer are not part of the terminal API.
#include "mtdiagutil.h"

namespace {

using mtdiag::AnyFlag;
using mtdiag::AnyValue;
using mtdiag::BodyRec;
using mtdiag::NewRec;

const TMtModRecType kAudInput = MT_MOD_REC(TMultiAudInputState_Api, TMultiAudInputState);
const TMtModRecType kAudOutput = MT_MOD_REC(TMultiAudOutputState_Api, TMultiAudOutputState);
const TMtModRecType kVidInPortCap = MT_MOD_REC(TMTHDVidInPortCapList_Api, TMTHDVidInPortCapList);
const TMtModRecType kCpuMem = MT_MOD_REC(TMTCpuAndMemState_Api, TMTCpuAndMemState);
const TMtModRecType kVidSrc = MT_MOD_REC(TMtVidSrcInfoList_Api, TMtVidSrcInfoList);
const TMtModRecType kUsb = MT_MOD_REC(TMTUsbStatus_Api, TMTUsbStatus);
const TMtModRecType kPaths = MT_MOD_REC(TMTPathStructureDetail_Api, TMTPathStructureDetail);
const TMtModRecType kVidInRes = MT_MOD_REC(TMtVidInPortResInfoList_Api, TMtVidInPortResInfoList);
const TMtModRecType kSrvInfo = MT_MOD_REC(TMTSrvInfoList_Api, TMTSrvInfoList);
const TMtModRecType kTerInfo = MT_MOD_REC(TTerminalInfo_Api, TTerminalInfo);

#define ROW(name, event) {"Ev_MT_BLL_" name, event, emMtModRpSpecial, nullptr, 0, nullptr}
const TMtModReplyRow kDeviceRows[] = {
    ROW("CodecAudOutPower_Ntf", 7037),
    ROW("CodecAudInPower_Ntf", 7038),
    ROW("CodecRibbonTest_Ntf", 7039),
    ROW("Conf_RemoteLoop_Ntf", 7042),
    ROW("LocalLoop_Ntf", 7041),
    ROW("LocalSingleLoop_Ntf", 7040),
    ROW("MtmpAudioInVolume_Rsp", 7043),
    ROW("MtmpMicVolumeDetect_Rsp", 7044),
    ROW("MtmpAudioInputState_Rsp", 7045),
    ROW("MtmpAudioOutputState_Rsp", 7046),
    ROW("MtmpVideoInPortCap_Ntf", 7047),
    ROW("MtmpVideoInPortCap_Rsp", 7048),
    ROW("MtmpGetSdiInOut_Rsp", 7049),
    ROW("DeviceDetectCpuAndMem_Rsp", 7050),
    ROW("GetLocalLoopState_Rsp", 7051),
    ROW("MtmpVidSrcStatus_Rsp", 7052),
    ROW("MtmpVidSrcStatus_Ntf", 7053),
    ROW("CodecRibbonTestStatus_Rsp", 7054),
    ROW("HD_GetUsbStatusRt_Rsp", 7055),
    ROW("HD_SetUsbStatusRt_Ntf", 7056),
    ROW("InquirePathStructure_Rsp", 7057),
    ROW("MtmpVidInPortRes_Rsp", 7058),
    ROW("MtmpVidInPortRes_Ntf", 7059),
    ROW("PldVersion_Rsp", 7060),
    ROW("FpgaVersion_Rsp", 7061),
    ROW("InquireHDMtStartSucess_Rsp", 7062),
    ROW("HDMtStartSucess_Ntf", 7063),
    ROW("FileExistCheck_Rsp", 7064),
    ROW("AddrBookExport_Rsp", 7065),
    ROW("AddrBookExportProgress_Ntf", 7066),
    ROW("AddrBookImport_Rsp", 7067),
    ROW("AddrBookImportProgress_Ntf", 7068),
};
static_assert(sizeof kDeviceRows / sizeof kDeviceRows[0] == 32, "32 device replies and notifications");
const TMtModReplyRow kServerRows[] = {ROW("DiagnoseGetSrvInfoInfo_Rsp", 7035)};
const TMtModReplyRow kTerminalRows[] = {ROW("DiagnoseGetMTRunTime_Rsp", 7031), ROW("DiagnoseGetTerInfo_Rsp", 7032)};
#undef ROW

mt::TS32 S32(s32 n) {
  mt::TS32 t;
  t.set_value(n);
  return t;
}
mt::TBOOL32 Bool(BOOL32 b) {
  mt::TBOOL32 t;
  t.set_value(b != 0);
  return t;
}

class CMtDeviceInfo : public CMtModMemberObject<CMtDeviceInfo, IMtDeviceInfo> {
 public:
  static const TMtModuleDef& ModuleDef() { return MtDiagDef(); }
  static const CMtModReplyTable& Replies() { return MtDiagDeviceInfoReplies(); }
  static TMtApiGuid InterfaceId() { return MT_IID_DEVICEINFO; }

  u32 CodecGetAudInPowerCmd(s32 nA, s32 nB, BOOL32 bOn) override {
    return PowerTest("Ev_MT_BLL_CodecGetAudInPower_Cmd", "Ev_MT_BLL_CodecAudCapTest_Cmd", nA, nB, bOn);
  }
  u32 CodecGetAudOutPowerCmd(s32 nA, s32 nB, BOOL32 bOn) override {
    return PowerTest("Ev_MT_BLL_CodecGetAudOutPower_Cmd", "Ev_MT_BLL_CodecAudPlayTest_Cmd", nA, nB, bOn);
  }
  u32 LocalSingleLoopCmd(BOOL32 bOn, s32 nA, s32 nB) override {
    mt::TS32 tB = S32(nB);
    mt::TS32 tA = S32(nA);
    mt::TBOOL32 tOn = Bool(bOn);
    return MtModPost(*this, "Ev_MT_BLL_LocalSingleLoop_Cmd", {&tB, &tA, &tOn});
  }
  u32 LocalLoopCmd(BOOL32 bOn) override { return SendFlag("Ev_MT_BLL_LocalLoop_Cmd", bOn); }
  u32 CodecRibbonTestCmd(u32 dwOn) override {
    {
      CAutoLock cLock(&m_cObjLock);
      m_dwRibbonState = dwOn;
    }
    return SendFlag("Ev_MT_BLL_CodecRibbonTest_Cmd", dwOn != 0 ? 1 : 0);
  }
  u32 GetCodecRibbonTestState() override { return Kept(m_dwRibbonState); }
  u32 ConfRemoteLoopCmd(BOOL32 bOn) override { return SendFlag("Ev_MT_BLL_Conf_RemoteLoop_Cmd", bOn); }
  TAudPower_Api GetAudInPower() override { return Kept(m_tAudInPower); }
  TAudPower_Api GetAudOutPower() override { return Kept(m_tAudOutPower); }
  u32 MtmpAudioInVolumeReq() override { return MtModSendNone(*this, "Ev_MT_BLL_MtmpAudioInVolume_Req"); }
  u8 GetAudioInVolume() override { return Kept(m_byAudioInVolume); }
  u32 MtmpAudioInputStateReq(const TMultiAudInputState_Api* ptState) override {
    return MtModSendRecord<mt::TMultiAudInputState>(*this, "Ev_MT_BLL_MtmpAudioInputState_Req", ptState);
  }
  u32 GetAudioInputState(TMultiAudInputState_Api* ptOut) override { return Copy(m_tAudInput, ptOut); }
  u32 MtmpAudioOutputStateReq(const TMultiAudOutputState_Api* ptState) override {
    return MtModSendRecord<mt::TMultiAudOutputState>(*this, "Ev_MT_BLL_MtmpAudioOutputState_Req", ptState);
  }
  u32 GetAudioOutputState(TMultiAudOutputState_Api* ptOut) override { return Copy(m_tAudOutput, ptOut); }
  u32 MtmpGetSdiInOutReq() override { return MtModSendNone(*this, "Ev_MT_BLL_MtmpGetSdiInOut_Req"); }
  u32 MtmpMicVolumeDetectReq(s32 nValue) override {
    mt::TS32 t = S32(nValue);
    return MtModPost(*this, "Ev_MT_BLL_MtmpMicVolumeDetect_Req", {&t});
  }
  u32 GetSdiInOut() override { return Kept(m_dwSdi); }
  u32 MtmpVideoInPortCapReq() override { return MtModSendNone(*this, "Ev_MT_BLL_MtmpVideoInPortCap_Req"); }
  u32 GetVideoInPortCap(TMTHDVidInPortCapList_Api* ptOut) override { return Copy(m_tVidInPortCap, ptOut); }
  u32 DeviceDetectCpuAndMemReq() override { return MtModSendNone(*this, "Ev_MT_BLL_DeviceDetectCpuAndMem_Req"); }
  u32 GetCpuAndMemState(TMTCpuAndMemState_Api* ptOut) override { return Copy(m_tCpuMem, ptOut); }
  u32 GetLocalLoopStateReq() override { return MtModSendNone(*this, "Ev_MT_BLL_GetLocalLoopState_Req"); }
  u32 MtmpVidSrcStatusReq() override { return MtModSendNone(*this, "Ev_MT_BLL_MtmpVidSrcStatus_Req"); }
  u32 CodecRibbonTestStatusReq() override { return MtModSendNone(*this, "Ev_MT_BLL_CodecRibbonTestStatus_Req"); }
  u32 HDGetUsbStatusRtReq() override { return MtModSendNone(*this, "Ev_MT_BLL_HD_GetUsbStatusRt_Req"); }
  u32 InquirePathStructureReq(const char* pchPath) override {
    return MtModSendText<mt::TString>(*this, "Ev_MT_BLL_InquirePathStructure_Req", pchPath);
  }
  u32 MtmpVidInPortResReq() override { return MtModSendNone(*this, "Ev_MT_BLL_MtmpVidInPortRes_Req"); }
  u32 PldVersionReq() override { return MtModSendNone(*this, "Ev_MT_BLL_PldVersion_Req"); }
  u32 GetPldVersion() override { return Kept(m_dwPld); }
  u32 FpgaVersionReq() override { return MtModSendNone(*this, "Ev_MT_BLL_FpgaVersion_Req"); }
  u32 GetFpga1Version() override { return Kept(m_dwFpga1); }
  u32 GetFpga2Version() override { return Kept(m_dwFpga2); }
  u32 InquireHDMtStartSucessReq() override { return MtModSendNone(*this, "Ev_MT_BLL_InquireHDMtStartSucess_Req"); }
  u32 FileExistCheckReq(const char* pchFirst, const char* pchSecond, const BOOL32* pbFlag) override {
    if (pchFirst == nullptr || pchSecond == nullptr || pbFlag == nullptr) {
      MtModLogRefused(*this, "Ev_MT_BLL_FileExistCheck_Req");
      return 1;
    }
    mt::TString tFirst;
    mt::TString tSecond;
    tFirst.set_value(pchFirst);
    tSecond.set_value(pchSecond);
    mt::TBOOL32 tFlag = Bool(*pbFlag);
    return MtModPost(*this, "Ev_MT_BLL_FileExistCheck_Req", {&tFirst, &tSecond, &tFlag});
  }
  // Paths go to the service as given; nothing here opens them.
  u32 AddrBookExportReq(const char* pchPath) override {
    return MtModSendText<mt::TString>(*this, "Ev_MT_BLL_AddrBookExport_Req", pchPath);
  }
  u32 AddrBookImportReq(const char* pchPath) override {
    return MtModSendText<mt::TString>(*this, "Ev_MT_BLL_AddrBookImport_Req", pchPath);
  }

 private:
  friend class CMtModMemberObject<CMtDeviceInfo, IMtDeviceInfo>;

  template <class T>
  T Kept(const T& tValue) {
    CAutoLock cLock(&m_cObjLock);
    return tValue;
  }
  template <class R>
  u32 Copy(const std::unique_ptr<R>& ptKept, R* ptOut) {
    if (ptOut == nullptr) return 1;
    CAutoLock cLock(&m_cObjLock);
    *ptOut = *ptKept;
    return 0;
  }
  u32 SendFlag(const char* pchMsgId, BOOL32 bOn) {
    mt::TBOOL32 t = Bool(bOn);
    return MtModPost(*this, pchMsgId, {&t});
  }

  u32 PowerTest(const char* pchPower, const char* pchTest, s32 nA, s32 nB, BOOL32 bOn) {
    return MtDiagPowerTest(*this, pchPower, pchTest, nA, nB, bOn);
  }

  template <class R>
  u32 KeepAndRaise(const TMtModRecType& tType, const CMtMsg& cMsg, std::unique_ptr<R>& ptKept, u32 dwEvent) {
    std::unique_ptr<R> pt = BodyRec<R>(*this, cMsg, 0, tType);
    if (!pt) return 0;
    {
      CAutoLock cLock(&m_cObjLock);
      *ptKept = *pt;
    }
    PostMsgToObserver(dwEvent, pt.get(), nullptr, sizeof(R), 0);
    return 1;
  }
  template <class R>
  u32 Raise(const TMtModRecType& tType, const CMtMsg& cMsg, u32 dwEvent) {
    std::unique_ptr<R> pt = BodyRec<R>(*this, cMsg, 0, tType);
    if (!pt) return 0;
    PostMsgToObserver(dwEvent, pt.get(), nullptr, sizeof(R), 0);
    return 1;
  }
  u32 RaiseValue(u32 dwEvent, u32 dwValue) {
    PostMsgToObserver(dwEvent, &dwValue, nullptr, 4, 0);
    return 1;
  }
  template <class M>
  u32 RaiseTyped(const CMtMsg& cMsg, const char* pchType, u32 dwEvent) {
    u32 dw = 0;
    if (!mtdiag::TypedValue<M>(cMsg, 0, pchType, &dw)) return 0;
    return RaiseValue(dwEvent, dw);
  }

  u32 OnPower(const CMtMsg& cMsg, TAudPower_Api& tKept, u32 dwEvent) {
    TAudPower_Api t{};
    if (!AnyValue(cMsg, 0, &t.dwValue0) || !AnyValue(cMsg, 1, &t.dwValue1) || !AnyValue(cMsg, 2, &t.dwValue2))
      return 0;
    {
      CAutoLock cLock(&m_cObjLock);
      tKept = t;
    }
    PostMsgToObserver(dwEvent, &t, nullptr, sizeof t, 0);
    return 1;
  }

  u32 OnSpecial(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    const u32 dwEvent = tRow.dwEvent;
    switch (dwEvent) {
      case 7037: return OnPower(cMsg, m_tAudOutPower, dwEvent);
      case 7038: return OnPower(cMsg, m_tAudInPower, dwEvent);
      case 7039: {
        BOOL32 b = 0;
        if (!AnyFlag(cMsg, 0, &b)) return 0;
        {
          CAutoLock cLock(&m_cObjLock);
          m_bRibbonResult = b;
        }
        return RaiseValue(dwEvent, static_cast<u32>(b));
      }
      case 7042: {
        u32 dw = 0;
        BOOL32 b = 0;
        if (!AnyValue(cMsg, 0, &dw) || !AnyFlag(cMsg, 1, &b)) return 0;
        PostMsgToObserver(dwEvent, &dw, &b, 4, 4);
        return 1;
      }
      case 7041:
      case 7051:
      case 7054: {
        BOOL32 b = 0;
        if (!AnyFlag(cMsg, 0, &b)) return 0;
        return RaiseValue(dwEvent, static_cast<u32>(b));
      }
      case 7040: {
        // The flag is body 2, as the loop command sends it.
        u32 adw[3] = {};
        BOOL32 b = 0;
        if (!AnyValue(cMsg, 0, &adw[0]) || !AnyValue(cMsg, 1, &adw[1]) || !AnyFlag(cMsg, 2, &b)) return 0;
        adw[2] = static_cast<u32>(b);
        PostMsgToObserver(dwEvent, adw, nullptr, sizeof adw, 0);
        return 1;
      }
      case 7043: {
        u32 dw = 0;
        if (!AnyValue(cMsg, 0, &dw)) return 0;
        const u8 by = static_cast<u8>(dw & 0xFF);
        {
          CAutoLock cLock(&m_cObjLock);
          m_byAudioInVolume = by;
        }
        PostMsgToObserver(dwEvent, &by, nullptr, 1, 0);
        return 1;
      }
      case 7044: {
        u32 dw0 = 0, dw1 = 0;
        if (!AnyValue(cMsg, 0, &dw0) || !AnyValue(cMsg, 1, &dw1)) return 0;
        const u8 by = static_cast<u8>(dw1 & 0xFF);
        PostMsgToObserver(dwEvent, &dw0, &by, 4, 1);
        return 1;
      }
      case 7045: return KeepAndRaise(kAudInput, cMsg, m_tAudInput, dwEvent);
      case 7046: return KeepAndRaise(kAudOutput, cMsg, m_tAudOutput, dwEvent);
      case 7047:
      case 7048: return KeepAndRaise(kVidInPortCap, cMsg, m_tVidInPortCap, dwEvent);
      case 7049: {
        u32 dw = 0;
        if (!AnyValue(cMsg, 0, &dw)) return 0;
        {
          CAutoLock cLock(&m_cObjLock);
          m_dwSdi = dw;
        }
        return RaiseValue(dwEvent, dw);
      }
      case 7050: return KeepAndRaise(kCpuMem, cMsg, m_tCpuMem, dwEvent);
      case 7052:
      case 7053: return Raise<TMtVidSrcInfoList_Api>(kVidSrc, cMsg, dwEvent);
      case 7055:
      case 7056: return Raise<TMTUsbStatus_Api>(kUsb, cMsg, dwEvent);
      case 7057: return OnPathStructure(cMsg, dwEvent);
      case 7058:
      case 7059: return Raise<TMtVidInPortResInfoList_Api>(kVidInRes, cMsg, dwEvent);
      case 7060: {
        u32 dw = 0;
        if (!mtdiag::TypedValue<mt::TU32>(cMsg, 0, "mt.TU32", &dw)) return 0;
        {
          CAutoLock cLock(&m_cObjLock);
          m_dwPld = dw;
        }
        return RaiseValue(dwEvent, dw);
      }
      case 7061: {
        u32 dw1 = 0, dw2 = 0;
        if (!mtdiag::TypedValue<mt::TU32>(cMsg, 0, "mt.TU32", &dw1) ||
            !mtdiag::TypedValue<mt::TU32>(cMsg, 1, "mt.TU32", &dw2))
          return 0;
        {
          CAutoLock cLock(&m_cObjLock);
          m_dwFpga1 = dw1;
          m_dwFpga2 = dw2;
        }
        PostMsgToObserver(dwEvent, &dw1, &dw2, 4, 4);
        return 1;
      }
      case 7062: {
        u32 dw = 0;
        if (!mtdiag::TypedValue<mt::TBOOL32>(cMsg, 0, "mt.TBOOL32", &dw)) return 0;
        return RaiseValue(dwEvent, dw != 0 ? 1 : 0);
      }
      case 7063: PostMsgToObserver(dwEvent, nullptr, nullptr, 0, 0); return 1;
      case 7064: return OnFileExistCheck(cMsg, dwEvent);
      case 7065:
      case 7067: return RaiseTyped<mt::TS32>(cMsg, "mt.TS32", dwEvent);
      case 7066:
      case 7068: return RaiseTyped<mt::TU32>(cMsg, "mt.TU32", dwEvent);
      default: return 0;
    }
  }

  u32 OnPathStructure(const CMtMsg& cMsg, u32 dwEvent) {
    const auto* ptText = static_cast<const mt::TString*>(MtModBody(cMsg, 0, "mt.TString"));
    if (ptText == nullptr) return 0;
    std::unique_ptr<TMTPathStructureDetail_Api> pt = BodyRec<TMTPathStructureDetail_Api>(*this, cMsg, 1, kPaths);
    if (!pt) return 0;
    // The text's own characters up to its first zero, and the terminator.
    const std::string strText(ptText->value().c_str());
    PostMsgToObserver(dwEvent, strText.c_str(), pt.get(), static_cast<u32>(strText.size() + 1), sizeof *pt);
    return 1;
  }

  u32 OnFileExistCheck(const CMtMsg& cMsg, u32 dwEvent) {
    const auto* ptExist = static_cast<const mt::TBOOL32*>(MtModBody(cMsg, 0, "mt.TBOOL32"));
    const auto* ptPath = static_cast<const mt::TString*>(MtModBody(cMsg, 1, "mt.TString"));
    const auto* ptValue = static_cast<const mt::TU32*>(MtModBody(cMsg, 2, "mt.TU32"));
    if (ptExist == nullptr || ptPath == nullptr || ptValue == nullptr) return 0;
    TFileExistCheckRsp_Api tRsp{};
    tRsp.bExist = ptExist->value() ? 1 : 0;
    MtModCopyText(tRsp.achPath, sizeof tRsp.achPath, ptPath->value());
    tRsp.dwValue = ptValue->value();
    std::unique_ptr<TMtApiNotifyBuf> ptBuf = NewRec<TMtApiNotifyBuf>();
    memcpy(ptBuf->abyData, &tRsp, sizeof tRsp);
    ptBuf->wLen = static_cast<u16>(sizeof tRsp);
    PostMsgToObserver(dwEvent, ptBuf.get());
    return 1;
  }

  TAudPower_Api m_tAudInPower{};
  TAudPower_Api m_tAudOutPower{};
  BOOL32 m_bRibbonResult = 0;
  u8 m_byAudioInVolume = 0;
  u32 m_dwRibbonState = 0;
  u32 m_dwSdi = 0;
  u32 m_dwPld = 0;
  u32 m_dwFpga1 = 0;
  u32 m_dwFpga2 = 0;
  std::unique_ptr<TMultiAudInputState_Api> m_tAudInput = NewRec<TMultiAudInputState_Api>();
  std::unique_ptr<TMultiAudOutputState_Api> m_tAudOutput = NewRec<TMultiAudOutputState_Api>();
  std::unique_ptr<TMTCpuAndMemState_Api> m_tCpuMem = NewRec<TMTCpuAndMemState_Api>();
  std::unique_ptr<TMTHDVidInPortCapList_Api> m_tVidInPortCap = NewRec<TMTHDVidInPortCapList_Api>();
};

class CMtServerInfo : public CMtModMemberObject<CMtServerInfo, IMtServerInfo> {
 public:
  static const TMtModuleDef& ModuleDef() { return MtDiagDef(); }
  static const CMtModReplyTable& Replies() { return MtDiagServerInfoReplies(); }
  static TMtApiGuid InterfaceId() { return MT_IID_SERVERINFO; }

  u32 DiagnoseGetSrvInfoInfoReq() override { return MtModSendNone(*this, "Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req"); }
  u32 GetSrvInfo(TMTSrvInfoList_Api* ptOut) override {
    if (ptOut == nullptr) return 1;
    CAutoLock cLock(&m_cObjLock);
    *ptOut = *m_ptList;
    return 0;
  }

 private:
  friend class CMtModMemberObject<CMtServerInfo, IMtServerInfo>;
  u32 OnSpecial(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    std::unique_ptr<TMTSrvInfoList_Api> pt = BodyRec<TMTSrvInfoList_Api>(*this, cMsg, 0, kSrvInfo);
    if (!pt) return 0;
    {
      CAutoLock cLock(&m_cObjLock);
      *m_ptList = *pt;
    }
    PostMsgToObserver(tRow.dwEvent, pt.get(), nullptr, sizeof *pt, 0);
    return 1;
  }
  std::unique_ptr<TMTSrvInfoList_Api> m_ptList = NewRec<TMTSrvInfoList_Api>();
};

class CMtTerminalInfo : public CMtModMemberObject<CMtTerminalInfo, IMtTerminalInfo> {
 public:
  static const TMtModuleDef& ModuleDef() { return MtDiagDef(); }
  static const CMtModReplyTable& Replies() { return MtDiagTerminalInfoReplies(); }
  static TMtApiGuid InterfaceId() { return MT_IID_TERMINALINFO; }

  u32 DiagnoseGetMTRunTimeReq() override { return MtModSendNone(*this, "Ev_MT_BLL_DiagnoseGetMTRunTime_Req"); }
  u32 DiagnoseGetTerInfoReq() override { return MtModSendNone(*this, "Ev_MT_BLL_DiagnoseGetTerInfo_Req"); }
  u32 GetMTRunTime() override {
    CAutoLock cLock(&m_cObjLock);
    return m_dwRunTime;
  }
  u32 GetTerInfo(TTerminalInfo_Api* ptOut) override {
    if (ptOut == nullptr) return 1;
    CAutoLock cLock(&m_cObjLock);
    *ptOut = *m_ptInfo;
    return 0;
  }

 private:
  friend class CMtModMemberObject<CMtTerminalInfo, IMtTerminalInfo>;
  u32 OnSpecial(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    if (tRow.dwEvent == 7031) {
      u32 dw = 0;
      if (!AnyValue(cMsg, 0, &dw)) return 0;
      {
        CAutoLock cLock(&m_cObjLock);
        m_dwRunTime = dw;
      }
      PostMsgToObserver(7031, &dw, nullptr, 4, 0);
      return 1;
    }
    std::unique_ptr<TTerminalInfo_Api> pt = BodyRec<TTerminalInfo_Api>(*this, cMsg, 0, kTerInfo);
    if (!pt) return 0;
    {
      CAutoLock cLock(&m_cObjLock);
      *m_ptInfo = *pt;
    }
    PostMsgToObserver(7032, pt.get(), nullptr, sizeof *pt, 0);
    return 1;
  }
  u32 m_dwRunTime = 0;
  std::unique_ptr<TTerminalInfo_Api> m_ptInfo = NewRec<TTerminalInfo_Api>();
};

}  // namespace

u32 MtDiagPowerTest(IMtObject& tObj, const char* pchPower, const char* pchTest, s32 nA, s32 nB, BOOL32 bOn) {
  mt::TS32 tA = S32(nA);
  mt::TS32 tB = S32(nB);
  mt::TBOOL32 tOn = Bool(bOn);
  const u32 dwFirst = MtModPost(tObj, pchPower, {&tA, &tB, &tOn});
  if (dwFirst != 0) return dwFirst;
  const u32 dwSecond = MtModPost(tObj, pchTest, {&tA, &tB, &tOn});
  if (dwSecond == 0) return 0;
  tOn.set_value(bOn == 0);
  const u32 dwBack = MtModPost(tObj, pchPower, {&tA, &tB, &tOn});
  MtLogError(tObj.GetModuleTag(), "[CMtDeviceInfo] %s not posted (%u); %s sent reversed (%u)\n", pchTest, dwSecond,
             pchPower, dwBack);
  return dwSecond;
}

IMtApiIF* MtDiagNewDeviceInfo() { return new CMtDeviceInfo(); }
IMtApiIF* MtDiagNewServerInfo() { return new CMtServerInfo(); }
IMtApiIF* MtDiagNewTerminalInfo() { return new CMtTerminalInfo(); }

const CMtModReplyTable& MtDiagDeviceInfoReplies() {
  static const CMtModReplyTable* s_pt = new CMtModReplyTable(kDeviceRows, 32);
  return *s_pt;
}
const CMtModReplyTable& MtDiagServerInfoReplies() {
  static const CMtModReplyTable* s_pt = new CMtModReplyTable(kServerRows, 1);
  return *s_pt;
}
const CMtModReplyTable& MtDiagTerminalInfoReplies() {
  static const CMtModReplyTable* s_pt = new CMtModReplyTable(kTerminalRows, 2);
  return *s_pt;
}
