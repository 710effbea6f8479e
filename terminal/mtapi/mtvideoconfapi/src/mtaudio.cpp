// CMtAudio: life cycle, the commands, the getters and the handlers.
#include "mtaudio.h"

#include <algorithm>
#include <cstring>

#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structmp.pb.h"

namespace {

const TMtAudioRow kAudioRows[MT_AUDIO_ROW_NUM] = {
    {"Ev_MT_BLL_CodecMute_Ntf", 2154, &CMtAudio::OnFlag_Ntf},
    {"Ev_MT_BLL_CodecQuiet_Ntf", 2155, &CMtAudio::OnFlag_Ntf},
    {"Ev_MT_BLL_CodecWaveInDevList_Ntf", 2156, &CMtAudio::OnDevList_Ntf},
    {"Ev_MT_BLL_CodecWaveOutDevList_Ntf", 2157, &CMtAudio::OnDevList_Ntf},
    {"Ev_MT_BLL_CodecAudCapDevChange_Ntf", 2176, &CMtAudio::OnAudCapDevChange_Ntf},
    {"Ev_MT_BLL_CodecCurWaveInDev_Ntf", 2158, &CMtAudio::OnCurDev_Ntf},
    {"Ev_MT_BLL_CodecCurWaveOutDev_Ntf", 2159, &CMtAudio::OnCurDev_Ntf},
    {"Ev_MT_BLL_DeviceDMicUpgrade_Ntf", 2182, &CMtAudio::OnMicUpgrade_Ntf},
    {"Ev_MT_BLL_DeviceDMicVersion_Rsp", 2183, &CMtAudio::OnMicVersion_Rsp},
    {"Ev_MT_BLL_DeviceWMicUpgrade_Ntf", 2184, &CMtAudio::OnMicUpgrade_Ntf},
    {"Ev_MT_BLL_DeviceWMicVersion_Rsp", 2185, &CMtAudio::OnMicVersion_Rsp},
    {"Ev_MT_BLL_CodecGetAudOutVol_Rsp", 2160, &CMtAudio::OnGetAudOutVol_Rsp},
    {"Ev_MT_BLL_CodecLocalSoundPlay_Ntf", 2209, &CMtAudio::OnLocalSound},
    {"Ev_MT_BLL_CodecGetLocalSoundPlayState_Rsp", 2210, &CMtAudio::OnLocalSound},
};

u32 AudioEventOf(const CMtMsg* pcMsg) {
  for (const TMtAudioRow& t : kAudioRows) {
    if (pcMsg->GetMsgId() == t.pchName) return t.dwEvent;
  }
  return 0;
}

bool IsName(const CMtMsg* pcMsg, const char* pchName) { return pcMsg->GetMsgId() == pchName; }

}  // namespace

const TMtAudioRow* MtAudioRows() { return kAudioRows; }

CMtAudio::CMtAudio()
    : m_ptWaveIn(new TDevInfoList_Api()),
      m_ptWaveOut(new TDevInfoList_Api()),
      m_ptOut1(new TDevInfoList_Api()),
      m_ptOut2(new TDevInfoList_Api()) {}

CMtAudio::~CMtAudio() = default;

u32 CMtAudio::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  RegisterMsgHandlers();
  CAutoLock cLock(&m_cObjLock);
  m_bMute = 0;
  m_bQuiet = 0;
  std::memset(m_ptWaveIn.get(), 0, sizeof(TDevInfoList_Api));
  std::memset(m_ptWaveOut.get(), 0, sizeof(TDevInfoList_Api));
  return 0;
}

u32 CMtAudio::Uninit() {
  ClearMsgMap();
  return 0;
}

u32 CMtAudio::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  return QueryOwn(MtVcIID(emMtVcCls_Audio), tIID, ppOut);
}

void CMtAudio::RegisterMsgHandlers() {
  for (const TMtAudioRow& t : kAudioRows) RegMsgHandler(t.pchName, t.pfHandler);
}

// ---- Commands ----------------------------------------------------------------------------

u32 CMtAudio::Quiet_Cmd(BOOL32 bQuiet) {
  mt::TBOOL32 t = mtvcdev::Bool(bQuiet);
  return PostCmd("Ev_MT_BLL_CodecQuiet_Cmd", {&t});
}

u32 CMtAudio::AudioEnc_Cmd(BOOL32 bOn) {
  MtLogInfo(GetModuleTag(), "[CMtAudio::AudioEnc_Cmd] bOn: %d ", bOn);
  mt::TBOOL32 t = mtvcdev::Bool(bOn);
  return PostCmd("Ev_MT_BLL_CodecAudioEnc_Cmd", {&t});
}

u32 CMtAudio::Mute_Cmd(BOOL32 bMute) {
  mt::TBOOL32 t = mtvcdev::Bool(bMute);
  return PostCmd("Ev_MT_BLL_CodecMute_Cmd", {&t});
}

u32 CMtAudio::GetWaveInDevList_Cmd() { return PostCmd("Ev_MT_BLL_CodecGetWaveInDevList_Cmd"); }
u32 CMtAudio::GetCurWaveInDev_Cmd() { return PostCmd("Ev_MT_BLL_CodecGetCurWaveInDev_Cmd"); }
u32 CMtAudio::GetWaveOutDevList_Cmd() { return PostCmd("Ev_MT_BLL_CodecGetWaveOutDevList_Cmd"); }
u32 CMtAudio::GetCurWaveOutDev_Cmd() { return PostCmd("Ev_MT_BLL_CodecGetCurWaveOutDev_Cmd"); }

u32 CMtAudio::PostDev(const char* pchName, const TDevInfo_Api* ptDev) {
  if (ptDev == nullptr) return 1;
  mt::TDevInfo tDev;
  CConvertTool::Struct2Proto(ptDev, &tDev);
  return PostCmd(pchName, {&tDev});
}

u32 CMtAudio::SetWaveInDev_Cmd(const TDevInfo_Api* ptDev) { return PostDev("Ev_MT_BLL_CodecSetWaveInDev_Cmd", ptDev); }
u32 CMtAudio::SetWaveOutDev_Cmd(const TDevInfo_Api* ptDev) {
  return PostDev("Ev_MT_BLL_CodecSetWaveOutDev_Cmd", ptDev);
}

u32 CMtAudio::GetAudOutVol_Req(s32 nFirst, s32 nSecond) {
  mt::TS32 t0 = mtvcdev::S32(nFirst);
  mt::TS32 t1 = mtvcdev::S32(nSecond);
  return PostCmd("Ev_MT_BLL_CodecGetAudOutVol_Req", {&t0, &t1});
}

u32 CMtAudio::LocalSoundPlay_Cmd(s32 nFirst, s32 nSecond, BOOL32 bPlay) {
  mt::TS32 t0 = mtvcdev::S32(nFirst);
  mt::TS32 t1 = mtvcdev::S32(nSecond);
  mt::TBOOL32 t2 = mtvcdev::Bool(bPlay);
  return PostCmd("Ev_MT_BLL_CodecLocalSoundPlay_Cmd", {&t0, &t1, &t2});
}

u32 CMtAudio::GetLocalSoundPlayState_Req(s32 nFirst, s32 nSecond) {
  mt::TS32 t0 = mtvcdev::S32(nFirst);
  mt::TS32 t1 = mtvcdev::S32(nSecond);
  return PostCmd("Ev_MT_BLL_CodecGetLocalSoundPlayState_Req", {&t0, &t1});
}

// The file goes out as given; this side never opens it.
u32 CMtAudio::PostMic(const char* pchName, s32 nValue, const char* pchFile) {
  if (pchFile == nullptr) return 1;
  mt::TS32 t0 = mtvcdev::S32(nValue);
  mt::TString t1;
  t1.set_value(pchFile);
  return PostCmd(pchName, {&t0, &t1});
}

u32 CMtAudio::DeviceDMicUpgrade_Cmd(s32 nValue, const char* pchFile) {
  return PostMic("Ev_MT_BLL_DeviceDMicUpgrade_Cmd", nValue, pchFile);
}

u32 CMtAudio::DeviceDMicVersion_Req(s32 nValue) {
  mt::TS32 t0 = mtvcdev::S32(nValue);
  return PostCmd("Ev_MT_BLL_DeviceDMicVersion_Req", {&t0});
}

u32 CMtAudio::DeviceWMicUpgrade_Cmd(s32 nValue, const char* pchFile) {
  return PostMic("Ev_MT_BLL_DeviceWMicUpgrade_Cmd", nValue, pchFile);
}

u32 CMtAudio::DeviceWMicVersion_Req(s32 nValue) {
  mt::TS32 t0 = mtvcdev::S32(nValue);
  return PostCmd("Ev_MT_BLL_DeviceWMicVersion_Req", {&t0});
}

// ---- Getters -----------------------------------------------------------------------------

BOOL32 CMtAudio::GetMuteState() {
  CAutoLock cLock(&m_cObjLock);
  return m_bMute;
}

BOOL32 CMtAudio::GetQuietState() {
  CAutoLock cLock(&m_cObjLock);
  return m_bQuiet;
}

void CMtAudio::GetWaveInDevList(TDevInfoList_Api* ptOut) {
  if (ptOut == nullptr) return;
  CAutoLock cLock(&m_cObjLock);
  *ptOut = *m_ptWaveIn;
}

void CMtAudio::GetWaveOutDevList(TDevInfoList_Api* ptOut) {
  if (ptOut == nullptr) return;
  CAutoLock cLock(&m_cObjLock);
  *ptOut = *m_ptWaveOut;
}

// ---- Handlers ----------------------------------------------------------------------------

u32 CMtAudio::OnFlag_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 0);
  if (pt == nullptr) return 0;
  const BOOL32 bValue = pt->value() ? 1 : 0;
  {
    CAutoLock cLock(&m_cObjLock);
    (IsName(pcMsg, "Ev_MT_BLL_CodecMute_Ntf") ? m_bMute : m_bQuiet) = bValue;
  }
  PostMsgToObserver(AudioEventOf(pcMsg), &bValue, nullptr, sizeof bValue, 0);
  return 1;
}

u32 CMtAudio::OnDevList_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TDevInfoList>(pcMsg, 0);
  if (pt == nullptr) return 0;
  const bool bIn = IsName(pcMsg, "Ev_MT_BLL_CodecWaveInDevList_Ntf");
  // Converted aside (the converter keeps the first 64), then copied in.
  std::memset(m_ptOut1.get(), 0, sizeof(TDevInfoList_Api));
  CConvertTool::Proto2Struct(pt, m_ptOut1.get());
  {
    CAutoLock cLock(&m_cObjLock);
    *(bIn ? m_ptWaveIn : m_ptWaveOut) = *m_ptOut1;
  }
  PostMsgToObserver(AudioEventOf(pcMsg), m_ptOut1.get(), nullptr, sizeof(TDevInfoList_Api), 0);
  return 1;
}

u32 CMtAudio::OnAudCapDevChange_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TDevInfoList>(pcMsg, 0);
  const auto* pt1 = mtvcdev::BodyAs<mt::TDevInfoList>(pcMsg, 1);
  if (pt0 == nullptr || pt1 == nullptr) return 0;
  std::memset(m_ptOut1.get(), 0, sizeof(TDevInfoList_Api));
  std::memset(m_ptOut2.get(), 0, sizeof(TDevInfoList_Api));
  CConvertTool::Proto2Struct(pt0, m_ptOut1.get());
  CConvertTool::Proto2Struct(pt1, m_ptOut2.get());
  PostMsgToObserver(AudioEventOf(pcMsg), m_ptOut1.get(), m_ptOut2.get(), sizeof(TDevInfoList_Api),
                    sizeof(TDevInfoList_Api));
  return 1;
}

u32 CMtAudio::OnCurDev_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TDevInfo>(pcMsg, 0);
  if (pt == nullptr) return 0;
  TDevInfo_Api tDev{};
  CConvertTool::Proto2Struct(pt, &tDev);
  PostMsgToObserver(AudioEventOf(pcMsg), &tDev, nullptr, sizeof tDev, 0);
  return 1;
}

u32 CMtAudio::OnMicUpgrade_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwValue = 0;
  const auto* pt1 = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 1);
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue) || pt1 == nullptr) return 0;
  const BOOL32 bFlag = pt1->value() ? 1 : 0;
  PostMsgToObserver(AudioEventOf(pcMsg), &dwValue, &bFlag, sizeof dwValue, sizeof bFlag);
  return 1;
}

u32 CMtAudio::OnMicVersion_Rsp(CMtMsg* pcMsg, u32, u32) {
  u32 dwValue = 0;
  const auto* pt1 = mtvcdev::BodyAs<mt::TString>(pcMsg, 1);
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue) || pt1 == nullptr) return 0;
  char achVersion[MT_AUDIO_MIC_VERSION_LEN] = {};
  const size_t nLen = std::min<size_t>(pt1->value().size(), MT_AUDIO_MIC_VERSION_LEN - 1);
  std::memcpy(achVersion, pt1->value().data(), nLen);
  PostMsgToObserver(AudioEventOf(pcMsg), &dwValue, achVersion, sizeof dwValue,
                    static_cast<u32>(strnlen(achVersion, sizeof achVersion)));
  return 1;
}

u32 CMtAudio::OnGetAudOutVol_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TS32>(pcMsg, 0);
  const auto* pt1 = mtvcdev::BodyAs<mt::TS32>(pcMsg, 1);
  const auto* pt2 = mtvcdev::BodyAs<mt::TU32>(pcMsg, 2);
  if (pt0 == nullptr || pt1 == nullptr || pt2 == nullptr) return 0;
  struct {
    s32 nFirst;
    s32 nSecond;
    u32 dwThird;
  } tRec = {pt0->value(), pt1->value(), pt2->value()};
  PostMsgToObserver(AudioEventOf(pcMsg), &tRec, nullptr, sizeof tRec, 0);
  return 1;
}

u32 CMtAudio::OnLocalSound(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  const auto* pt0 = mtvcdev::BodyAs<mt::TS32>(pcMsg, 0);
  const auto* pt1 = mtvcdev::BodyAs<mt::TS32>(pcMsg, 1);
  const auto* pt2 = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 2);
  if (pt0 == nullptr || pt1 == nullptr || pt2 == nullptr) return 0;
  const s32 anRec[3] = {pt0->value(), pt1->value(), pt2->value() ? 1 : 0};
  m_cPacked.Clear();
  m_cPacked.Put(anRec, sizeof anRec);
  PostMsgToObserver(AudioEventOf(pcMsg), m_cPacked.get());
  return 1;
}
