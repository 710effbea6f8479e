// The getters of the data share (one engine over the rows of
// mtdsgetters.def) and the local data share, which reads the store.
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "mtdsconv.h"
#include "mtapiutil.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtconvert/mtconverttool.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"

// ---- Presets -----------------------------------------------------------------------------

void MtDsPresetLostPkt(TPrsParam_Api* ptRec) {
  memset(ptRec, 0, sizeof(*ptRec));
  ptRec->bEnable = FALSE;
  ptRec->dwFirstTimeSpan = 40;
  ptRec->dwSecondTimeSpan = 2000;
  ptRec->dwThirdTimeSpan = 0;
  ptRec->dwRejectTimeSpan = 0;
  ptRec->dwSendBufTimeSpan = 1000;
  ptRec->bUseSmoothSend = FALSE;
}

void MtDsPresetMcResend(TMTMcRSParam_Api* ptRec) {
  memset(ptRec, 0, sizeof(*ptRec));
  ptRec->dwFirstTimeSpan = 40;
  ptRec->dwSecondTimeSpan = 2000;
}

void MtDsPresetLoginIM(TImUserLogin_Api* ptRec) {
  memset(ptRec, 0, sizeof(*ptRec));
  ptRec->bAudioCapability = TRUE;
  ptRec->bVideoCapability = TRUE;
  ptRec->bInstant = TRUE;
}

namespace {

// The preset, then the converted value when the read succeeds.
template <class M, class R>
u32 ReadRecord(u32 dwRead, const M& tMsg, R* ptOut) {
  if (dwRead != 0) return 1;
  MtDsP2S(&tMsg, ptOut);
  return 0;
}

}  // namespace

// ---- The getters of the rows -------------------------------------------------------------

#define MT_DSG_REC(name, key, msg, rec, preset, br)  \
  u32 IMtDataShare::name(rec* ptOut) {               \
    if (ptOut == nullptr) return 1;                  \
    preset(ptOut);                                   \
    mt::msg tMsg;                                    \
    return ReadRecord(ReadValue(key, &tMsg), tMsg, ptOut); \
  }
#define MT_DSG_BOOL(name, key, br)                                   \
  BOOL32 IMtDataShare::name() {                                      \
    mt::TBOOL32 tMsg;                                                \
    return ReadValue(key, &tMsg) == 0 && tMsg.value() ? TRUE : FALSE; \
  }
#define MT_DSG_U32(name, key, fb, br)                        \
  u32 IMtDataShare::name() {                                 \
    mt::TU32 tMsg;                                           \
    return ReadValue(key, &tMsg) == 0 ? tMsg.value() : (fb); \
  }
#define MT_DSG_OWN(name, key, msg, br)
#include "mtbaseapi/mtdsgetters.def"
#undef MT_DSG_REC
#undef MT_DSG_BOOL
#undef MT_DSG_U32
#undef MT_DSG_OWN

// ---- Getters of their own shape ------------------------------------------------------------

BOOL32 IMtDataShare::GetStaticPicCfg() {
  mt::TStaticPicCfg tMsg;
  return ReadValue("emMt_Cfg_StaticPic", &tMsg) == 0 && tMsg.enable_send() ? TRUE : FALSE;
}

u32 IMtDataShare::GetEmailCfg(char* pchBuf, u8 byLen) {
  if (pchBuf == nullptr) return 1;
  mt::TString tMsg;
  if (ReadValue("emMt_Cfg_Email", &tMsg) != 0) return 1;
  // A stored text without value reads as empty. The text and its NUL must
  // fit, or the buffer stays as it was.
  const std::string& strText = tMsg.value();
  if (strText.size() + 1 > byLen) return 1;
  memcpy(pchBuf, strText.data(), strText.size());
  pchBuf[strText.size()] = '\0';
  return 0;
}

u16 IMtDataShare::GetH323CallingPortRt() {
  mt::TU16 tMsg;
  return ReadValue("emMt_Rt_H323CallingPort", &tMsg) == 0 ? static_cast<u16>(tMsg.value() & 0xFFFF) : 0;
}

u32 IMtDataShare::GetDispModeCfg() {
  mt::TMTVideoShowMode tMsg;
  return ReadValue("emHD_Cfg_DispMode", &tMsg) == 0 ? static_cast<u32>(tMsg.emshowmode()) : 1;
}

u32 IMtDataShare::GetMtcBannerInfoCfg(TMTBannerInfoList_Api* ptOut) {
  if (ptOut == nullptr) return 1;
  mt::TMTBannerInfoList tMsg;
  if (ReadValue("emHD_Cfg_MtcBannerInfo", &tMsg) != 0) return 1;
  // Converted aside: a refused list leaves the caller's record as it was.
  std::unique_ptr<TMTBannerInfoList_Api> ptRec(new TMTBannerInfoList_Api());
  if (!CConvertTool::Proto2Struct(&tMsg, ptRec.get())) return 1;
  memcpy(ptOut, ptRec.get(), sizeof(*ptOut));
  return 0;
}

u32 IMtDataShare::GetCsvRt(TNetAddr_Api* ptOut) {
  if (ptOut == nullptr) return 1;
  memset(ptOut, 0, sizeof(*ptOut));
  mt::TMtCsvAddr tMsg;
  if (ReadValue("emMt_Rt_Csv", &tMsg) != 0) return 1;
  // The signalling service is reached on its TLS port.
  ptOut->emIpType = 0;
  ptOut->dwIp = tMsg.ip();
  ptOut->dwPort = tMsg.tls_port();
  return 0;
}

BOOL32 IMtDataShare::GetCommEnableListCfg(s32 nIndex) {
  mt::TMultiBOOL32 tMsg;
  if (ReadValue("emMt_Cfg_CommEnableList", &tMsg) != 0) return FALSE;
  if (nIndex < 0 || nIndex >= tMsg.values_size()) return FALSE;
  return tMsg.values(nIndex) ? TRUE : FALSE;
}

u32 IMtDataShare::GetDCSServerStateRt(TDCSSrvState_Api* ptOut) {
  if (ptOut == nullptr) return 1;
  memset(ptOut, 0, sizeof(*ptOut));
  mt::TDCSSrvState tMsg;
  const u32 dwRet = ReadValue("emMt_Rt_DCSSrvState", &tMsg) == 0 ? 0 : 1;
  MtLogInfo(MT_API_LOG_TAG, "[CMtLocDataShare::GetDCSServerStateRt]dwRet[%d] str[%s]", dwRet,
            MtRedactedDebugString(tMsg).c_str());
  if (dwRet == 0) CConvertTool::Proto2Struct(&tMsg, ptOut);
  return dwRet;
}

// ---- The local data share ---------------------------------------------------------------

namespace {

class CMtLocDataShare : public IMtDataShare {
 public:
  u32 Init(const u32*) override {
    SetErrSubModule(1);
    SetModuleTag(MT_API_LOG_TAG);
    RegisterMsgHandlers();
    return 0;
  }
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return QueryOwn(MtIID(emMtCls_LocDataShare), tIID, ppOut);
  }
  // Two records that no key holds.
  void GetVideoEncoderParamCfg(TMTVideoEncoderParamCfg_Api* ptOut) { memset(ptOut, 0, sizeof(*ptOut)); }
  void GetVideoDecoderParamCfg(TMTVideoDecoderParamCfg_Api* ptOut) { memset(ptOut, 0, sizeof(*ptOut)); }

 protected:
  u32 ReadValue(const char* pchKey, google::protobuf::Message* pcMsg) override {
    if (mtDscGetData(pchKey, pcMsg) == 0) return 0;
    NoteFailedRead(pchKey, *pcMsg);
    return 1;
  }

 private:
  // A key the store holds but that gave nothing (bytes that are not the
  // key's message) is worth one line, not one per call. Each key is looked at
  // once, and not at all while the store is switched off: a missing key or a
  // store that is off costs no second request.
  void NoteFailedRead(const char* pchKey, const google::protobuf::Message& tMsg) {
    if (MtDssIsDisabled() != 0) return;
    {
      std::lock_guard<std::mutex> g(m_cNotedLock);
      if (!m_setNoted.insert(pchKey).second) return;
    }
    u32 dwLen = 0;
    const int nRet = GetData(pchKey, nullptr, &dwLen);
    if (nRet != MTDSS_OK && nRet != MTDSS_ERR_BUF_SMALL) return;
    MtLogError(MT_API_LOG_TAG,
               "[CMtLocDataShare::ReadValue] %s holds %u bytes that are not read as %s: the getter gives "
               "its default\n",
               pchKey, dwLen, tMsg.GetDescriptor()->full_name().c_str());
  }

  std::mutex m_cNotedLock;
  std::set<std::string> m_setNoted;
};

}  // namespace

IMtApiIF* MtNewLocDataShare(const u32*) { return new CMtLocDataShare(); }
