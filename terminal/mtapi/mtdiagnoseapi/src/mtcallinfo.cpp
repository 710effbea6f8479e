// CMtCallInfo (ports and codec statistics) and CMtDetect (network capture,
// log export, bandwidth test): requests posted at once, answers kept under
// the object lock and raised to the observer.
#include "mtdss/mtdss.h"
#include "mtdiagutil.h"

namespace {

using mtdiag::NewRec;

const TMtModRecType kUsedPorts = MT_MOD_REC(TMTTotalUsedPort_Api, TMTTotalUsedPort);
const TMtModRecType kCodecStatistic = MT_MOD_REC(TMtCodecStatistic_Api, TCodecStatistic);
const TMtModRecType kNetStatus = MT_MOD_REC(TMTNetStatus_Api, TMTNetStatus);

#define ROW(name, event) {"Ev_MT_BLL_" name, event, emMtModRpSpecial, nullptr, 0, nullptr}
const TMtModReplyRow kCallInfoRows[] = {
    ROW("DiagnoseGetPortInfo_Rsp", 7033),
    ROW("CodecGetStatistic_Rsp", 7034),
};
const TMtModReplyRow kDetectRows[] = {
    ROW("NetCaptureState_Ntf", 1046),       ROW("ExportNetCapture_Rsp", 1047),
    ROW("ExportLog_Rsp", 1049),             ROW("BandwidthTestResult_Ntf", 1050),
    ROW("ExportLogProgress_Ntf", 1048),
};
#undef ROW

class CMtCallInfo : public CMtModMemberObject<CMtCallInfo, IMtCallInfo> {
 public:
  static const TMtModuleDef& ModuleDef() { return MtDiagDef(); }
  static const CMtModReplyTable& Replies() { return MtDiagCallInfoReplies(); }
  static TMtApiGuid InterfaceId() { return MT_IID_CALLINFO; }

  u32 GetPortInfoReq() override { return MtModSendNone(*this, "Ev_MT_BLL_DiagnoseGetPortInfo_Req"); }
  u32 GetPortInfo(TMTTotalUsedPort_Api* ptOut) override {
    if (ptOut == nullptr) return 1;
    CAutoLock cLock(&m_cObjLock);
    *ptOut = *m_ptPorts;
    return 0;
  }
  u32 GetCodecStatisticInfo() override {
    std::unique_ptr<TMtCodecStatistic_Api> ptCopy = NewRec<TMtCodecStatistic_Api>();
    {
      CAutoLock cLock(&m_cObjLock);
      *ptCopy = *m_ptStatistic;
    }
    // Outside the lock: the observer may call the getters.
    PostMsgToObserver(7034, ptCopy.get(), nullptr, sizeof *ptCopy, 0);
    return 1;
  }
  u32 GetCallStatisticsInfo(TMtCodecStatistic_Api* ptOut) override {
    if (ptOut == nullptr) return 1;
    // The store is asked without the lock held, so the handlers of this
    // object never wait on its answer.
    std::unique_ptr<TMtCodecStatistic_Api> ptRead;
    mt::TCodecStatistic tMsg;
    if (mtDscGetData("emMt_Rt_CodecStatistic", &tMsg) == 0) {
      ptRead = NewRec<TMtCodecStatistic_Api>();
      if (CConvertTool::Proto2Struct(&tMsg, ptRead.get()) != 1) ptRead.reset();
    }
    if (!ptRead) MtLogError(GetModuleTag(), "[CMtCallInfo::GetCallStatisticsInfo] GetData failed... ");
    CAutoLock cLock(&m_cObjLock);
    if (ptRead) *m_ptStatistic = *ptRead;
    *ptOut = *m_ptStatistic;
    return 0;
  }

 private:
  friend class CMtModMemberObject<CMtCallInfo, IMtCallInfo>;
  u32 OnSpecial(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    if (tRow.dwEvent == 7033) {
      std::unique_ptr<TMTTotalUsedPort_Api> pt = mtdiag::BodyRec<TMTTotalUsedPort_Api>(*this, cMsg, 0, kUsedPorts);
      if (!pt) return 0;
      {
        CAutoLock cLock(&m_cObjLock);
        *m_ptPorts = *pt;
      }
      MtLogInfo(GetModuleTag(), "[CMtCallInfo::OnPortInfoRsp] total usedPortList count is %d",
                static_cast<int>(pt->byListNum));
      PostMsgToObserver(7033, pt.get(), nullptr, sizeof *pt, 0);
      return 1;
    }
    std::unique_ptr<TMtCodecStatistic_Api> pt = mtdiag::BodyRec<TMtCodecStatistic_Api>(*this, cMsg, 0, kCodecStatistic);
    if (!pt) return 0;
    {
      CAutoLock cLock(&m_cObjLock);
      *m_ptStatistic = *pt;
    }
    PostMsgToObserver(7034, pt.get(), nullptr, sizeof *pt, 0);
    return 1;
  }

  std::unique_ptr<TMTTotalUsedPort_Api> m_ptPorts = NewRec<TMTTotalUsedPort_Api>();
  std::unique_ptr<TMtCodecStatistic_Api> m_ptStatistic = NewRec<TMtCodecStatistic_Api>();
};

class CMtDetect : public CMtModMemberObject<CMtDetect, IMtDetect> {
 public:
  static const TMtModuleDef& ModuleDef() { return MtDiagDef(); }
  static const CMtModReplyTable& Replies() { return MtDiagDetectReplies(); }
  static TMtApiGuid InterfaceId() { return MT_IID_DETECT; }

  u32 Init(const u32* pdwMode) override {
    const u32 dwRet = CMtModMemberObject<CMtDetect, IMtDetect>::Init(pdwMode);
    CAutoLock cLock(&m_cObjLock);
    m_dwCaptureState = 0;
    m_tBandwidth = TMTNetStatus_Api{};
    return dwRet;
  }
  u32 StartNetCaptureCmd() override { return MtModSendNone(*this, "Ev_MT_BLL_StartNetCapture_Cmd"); }
  u32 StopNetCaptureCmd() override { return MtModSendNone(*this, "Ev_MT_BLL_StopNetCapture_Cmd"); }
  u32 ExportNetCaptureReq() override { return MtModSendNone(*this, "Ev_MT_BLL_ExportNetCapture_Req"); }
  // The path goes to the service as given; nothing here opens it.
  u32 ExportLogReq(const char* pchPath) override {
    return MtModSendText<mt::TString>(*this, "Ev_MT_BLL_ExportLog_Req", pchPath);
  }
  u32 BandwidthTestCmd(u32 dwValue) override { return MtModSendU32(*this, "Ev_MT_BLL_BandwidthTest_Cmd", dwValue); }
  u32 GetNetCaptureState(u32* pdwOut) override {
    if (pdwOut == nullptr) return 1;
    CAutoLock cLock(&m_cObjLock);
    *pdwOut = m_dwCaptureState;
    return 0;
  }
  u32 GetBandwidthTestResult(TMTNetStatus_Api* ptOut) override {
    if (ptOut == nullptr) return 1;
    CAutoLock cLock(&m_cObjLock);
    *ptOut = m_tBandwidth;
    return 0;
  }

 private:
  friend class CMtModMemberObject<CMtDetect, IMtDetect>;
  u32 OnSpecial(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    if (tRow.dwEvent == 1050) {
      std::unique_ptr<TMTNetStatus_Api> pt = mtdiag::BodyRec<TMTNetStatus_Api>(*this, cMsg, 0, kNetStatus);
      if (!pt) return 0;
      {
        CAutoLock cLock(&m_cObjLock);
        m_tBandwidth = *pt;
      }
      PostMsgToObserver(1050, pt.get(), nullptr, sizeof *pt, 0);
      return 1;
    }
    u32 dwValue = 0;
    if (!mtdiag::AnyValue(cMsg, 0, &dwValue)) return 0;
    if (tRow.dwEvent == 1046) {
      CAutoLock cLock(&m_cObjLock);
      m_dwCaptureState = dwValue;
    }
    PostMsgToObserver(tRow.dwEvent, &dwValue, nullptr, 4, 0);
    return 1;
  }

  u32 m_dwCaptureState = 0;
  TMTNetStatus_Api m_tBandwidth{};
};

}  // namespace

IMtApiIF* MtDiagNewCallInfo() { return new CMtCallInfo(); }
IMtApiIF* MtDiagNewDetect() { return new CMtDetect(); }

const CMtModReplyTable& MtDiagCallInfoReplies() {
  static const CMtModReplyTable* s_pt = new CMtModReplyTable(kCallInfoRows, 2);
  return *s_pt;
}
const CMtModReplyTable& MtDiagDetectReplies() {
  static const CMtModReplyTable* s_pt = new CMtModReplyTable(kDetectRows, 5);
  return *s_pt;
}
