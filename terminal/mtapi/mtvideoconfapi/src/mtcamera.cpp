// CMtCamera: life cycle, the commands, the getters and the handlers.
#include "mtcamera.h"

#include <algorithm>
#include <cstring>

#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"


namespace {

// Each row ties a message name to the event number the observer gets and to the handler.
// RegisterMsgHandlers walks the rows to register, and CameraEventOf walks them again when a
// handler raises its event, so a new message needs just one row here. The array size is fixed by
// MT_CAMERA_ROW_NUM: a tenth row does not compile until that is raised, and raising it without a
// row leaves a null name that would be registered too. Two names share OnCameraTypeCapset but keep
// their own events, 2190 and 2191.
const TMtCameraRow kRows[MT_CAMERA_ROW_NUM] = {
    {"Ev_MT_BLL_DeviceCameraUpgrade_Ntf", 2172, &CMtCamera::OnCameraUpgrade_Ntf},
    {"Ev_MT_BLL_DeviceCameraVersion_Rsp", 2173, &CMtCamera::OnCameraVersion_Rsp},
    {"Ev_MT_BLL_DeviceGetCameraTypeCapset_Rsp", 2190, &CMtCamera::OnCameraTypeCapset},
    {"Ev_MT_BLL_DeviceCameraTypeCapset_Ntf", 2191, &CMtCamera::OnCameraTypeCapset},
    {"Ev_MT_BLL_CodecGetCameraParam_Rsp", 2194, &CMtCamera::OnGetCameraParam_Rsp},
    {"Ev_MT_BLL_CodecGetDefaultCameraParam_Rsp", 2195, &CMtCamera::OnGetDefaultCameraParam_Rsp},
    {"Ev_MT_BLL_DeviceCameraPreset_Rsp", 2196, &CMtCamera::OnCameraPreset_Rsp},
    {"Ev_MT_BLL_DeviceQueryCameraPresetPic_Rsp", 2197, &CMtCamera::OnQueryCameraPresetPic_Rsp},
    {"Ev_MT_BLL_DeviceCameraCtrlSite_Ntf", 2204, &CMtCamera::OnCameraCtrlSite_Ntf},
};

// The event comes from the message name and not from the handler, because one handler may serve
// two rows. The capability response yields 2190 and the notification 2191 from the same code.
u32 CameraEventOf(const CMtMsg* pcMsg) {
  for (const TMtCameraRow& t : kRows) {
    if (pcMsg->GetMsgId() == t.pchName) return t.dwEvent;
  }
  // 0 stands for a name without a row. A message that came in through RegisterMsgHandlers has one,
  // since both use kRows.
  return 0;
}

// Copies at most N-1 bytes and always ends with NUL.
template <size_t N>
void CameraCutText(char (&achDst)[N], const std::string& strSrc) {
  // The whole array is cleared first, because callers hand complete arrays and records to the
  // observer, and bytes behind the text must not carry leftovers.
  std::memset(achDst, 0, N);
  // With N = 257, a 300-byte text gives 256 bytes and the NUL left by the memset. The cut counts
  // bytes, not characters, so a multi-byte character at the edge can be split.
  std::memcpy(achDst, strSrc.data(), std::min(strSrc.size(), N - 1));
}

}  // namespace

// The table has no end marker; a caller has to stop after MT_CAMERA_ROW_NUM rows.
const TMtCameraRow* MtCameraRows() { return kRows; }

// Both records are allocated once and filled again for each reply, so their addresses stay the
// same while the contents change.
CMtCamera::CMtCamera()
    : m_ptTypeOut(new TMTCameraTypeList_Api()), m_ptPicOut(new TMTCameraPresetPicList_Api()) {}

CMtCamera::~CMtCamera() = default;

// The mode argument is ignored. Registration runs before the lock is taken; the lock covers just
// the write of the site.
u32 CMtCamera::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  RegisterMsgHandlers();
  CAutoLock cLock(&m_cObjLock);
  m_dwSite = 0;
  return 0;
}

// Removes the handlers only. The cached type list and site stay, so the getters still answer with
// the last values.
u32 CMtCamera::Uninit() {
  ClearMsgMap();
  return 0;
}

// The object answers for the camera class IID; the session id is not looked at.
u32 CMtCamera::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  return QueryOwn(MtVcIID(emMtVcCls_Camera), tIID, ppOut);
}

void CMtCamera::RegisterMsgHandlers() {
  for (const TMtCameraRow& t : kRows) RegMsgHandler(t.pchName, t.pfHandler);
}

// ---- Local camera ------------------------------------------------------------------------

u32 CMtCamera::CameraSelectCmd(u32 dwIndex, u8 byValue) {
  // Arguments are wrapped one by one into protobuf messages, and their order in the braces is the
  // order handed to PostCmd. The other local commands work the same way. The return value is that
  // of PostCmd; what the device answers arrives later in a handler.
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  mt::TU8 t1 = mtvcdev::U8(byValue);
  return PostCmd("Ev_MT_BLL_DeviceCameraSelect_Cmd", {&t0, &t1});
}

// The reply is handled by OnCameraPreset_Rsp, which reads the same three body types in the same
// order: u32, bool, u8.
u32 CMtCamera::CameraPresetReq(u32 dwIndex, BOOL32 bSave, u8 byPos) {
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  mt::TBOOL32 t1 = mtvcdev::Bool(bSave);
  mt::TU8 t2 = mtvcdev::U8(byPos);
  return PostCmd("Ev_MT_BLL_DeviceCameraPreset_Req", {&t0, &t1, &t2});
}

u32 CMtCamera::CameraPantiltCmd(u32 dwIndex, s32 nPan, s32 nTilt) {
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  mt::TS32 t1 = mtvcdev::S32(nPan);
  mt::TS32 t2 = mtvcdev::S32(nTilt);
  return PostCmd("Ev_MT_BLL_DeviceCameraPantilt_Cmd", {&t0, &t1, &t2});
}

u32 CMtCamera::CameraFocusCmd(u32 dwIndex, BOOL32 bNear, s32 nAction) {
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  mt::TBOOL32 t1 = mtvcdev::Bool(bNear);
  mt::TS32 t2 = mtvcdev::S32(nAction);
  return PostCmd("Ev_MT_BLL_DeviceCameraFocus_Cmd", {&t0, &t1, &t2});
}

u32 CMtCamera::CameraAutoFocusCmd(u32 dwIndex) {
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  return PostCmd("Ev_MT_BLL_DeviceCameraAutoFocus_Cmd", {&t0});
}

u32 CMtCamera::CameraZoomCmd(u32 dwIndex, BOOL32 bIn, s32 nAction) {
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  mt::TBOOL32 t1 = mtvcdev::Bool(bIn);
  mt::TS32 t2 = mtvcdev::S32(nAction);
  return PostCmd("Ev_MT_BLL_DeviceCameraZoom_Cmd", {&t0, &t1, &t2});
}

u32 CMtCamera::CameraBrightCmd(u32 dwIndex, BOOL32 bUp, s32 nAction) {
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  mt::TBOOL32 t1 = mtvcdev::Bool(bUp);
  mt::TS32 t2 = mtvcdev::S32(nAction);
  return PostCmd("Ev_MT_BLL_DeviceCameraBright_Cmd", {&t0, &t1, &t2});
}

u32 CMtCamera::CameraBackLightCmd(u32 dwIndex, BOOL32 bOn) {
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  mt::TBOOL32 t1 = mtvcdev::Bool(bOn);
  return PostCmd("Ev_MT_BLL_DeviceCameraBackLight_Cmd", {&t0, &t1});
}

// Null is refused before any field is read. Nothing is posted unless both the type check and the
// conversion succeed.
u32 CMtCamera::CameraUpgradeCmd(u32 dwIndex, const TMTCameraUpgrade_Api* ptUpgrade) {
  if (ptUpgrade == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TMTCameraUpgrade tUpgrade;
  // The enum test stands first and || stops there, so the conversion is not run for a number the
  // protobuf enum does not know. A failed conversion ends in the same log line and the same range
  // error.
  if (!mt::EmEquipmentUpgrading_IsValid(ptUpgrade->emCameraType) ||
      !CConvertTool::Struct2Proto(ptUpgrade, &tUpgrade)) {
    MtLogError(GetModuleTag(), "[CMtCamera::CameraUpgradeCmd] camera type %d is no camera type, nothing sent",
               ptUpgrade->emCameraType);
    return MakeErrCode(MT_VC_ERR_RANGE);
  }
  // The file name goes out as given; this side never opens it.
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  return PostCmd("Ev_MT_BLL_DeviceCameraUpgrade_Cmd", {&t0, &tUpgrade});
}

// The answer goes through OnCameraVersion_Rsp to the observer and is not cached, so there is no
// getter for it.
u32 CMtCamera::CameraVersionReq(u32 dwIndex) {
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  return PostCmd("Ev_MT_BLL_DeviceCameraVersion_Req", {&t0});
}

// ---- Far-end camera ----------------------------------------------------------------------

u32 CMtCamera::PostFecc(const char* pchName, const mt::TS32& tCom, const TMtId_Api* ptMt,
                        std::initializer_list<google::protobuf::Message*> lstRest) {
  // A null terminal is replaced by an all-zero id instead of being left out. The id is always body
  // 1, and dropping it would move the later bodies one place down.
  const TMtId_Api tZero{};
  // AddBody is given a pointer to a message of our own, since tCom is a const reference and may be
  // a temporary of the caller.
  mt::TS32 tComCopy = tCom;
  mt::TMtId tId;
  CConvertTool::Struct2Proto(ptMt != nullptr ? ptMt : &tZero, &tId);
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.AddBody(&tComCopy);
  cMsg.AddBody(&tId);
  // The command's own arguments follow from position 2, which is why callers name them t2 and t3.
  for (google::protobuf::Message* p : lstRest) cMsg.AddBody(p);
  return PostMsgToDispatch(cMsg);
}

// There is no index argument to send here, so a default TS32 fills body 0 and the terminal id and
// byIndex keep positions 1 and 2.
u32 CMtCamera::FeccCameraSelectCmd(const TMtId_Api* ptMt, u8 byIndex) {
  mt::TU8 t = mtvcdev::U8(byIndex);
  return PostFecc("Ev_MT_BLL_Conf_FeccCameraSelect_Cmd", mt::TS32(), ptMt, {&t});
}

u32 CMtCamera::FeccCameraFocusCmd(s32 emComIndex, const TMtId_Api* ptMt, BOOL32 bNearFocus, u32 emAction) {
  MtLogInfo(GetModuleTag(), "[CMtCamera::FeccCameraFocusCmd] emComIndex=%d   bNearFocus =%d, emAction=%d", emComIndex,
            bNearFocus, emAction);
  mt::TBOOL32 t2 = mtvcdev::Bool(bNearFocus);
  mt::TU32 t3 = mtvcdev::U32(emAction);
  return PostFecc("Ev_MT_BLL_Conf_FeccCameraFocus_Cmd", mtvcdev::S32(emComIndex), ptMt, {&t2, &t3});
}

// The empty list is deliberate: this message ends after the index and the terminal id.
u32 CMtCamera::FeccCameraAutoFocusCmd(s32 emComIndex, const TMtId_Api* ptMt) {
  MtLogInfo(GetModuleTag(), "[CMtCamera::FeccCameraAutoFocusCmd] emComIndex=%d ", emComIndex);
  return PostFecc("Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd", mtvcdev::S32(emComIndex), ptMt, {});
}

u32 CMtCamera::FeccCameraZoomCmd(s32 emComIndex, const TMtId_Api* ptMt, BOOL32 bZoomIn, u32 emAction) {
  MtLogInfo(GetModuleTag(), "[CMtCamera::FeccCameraZoomCmd] emComIndex=%d, bZoomIn=%d, emAction=%d", emComIndex,
            bZoomIn, emAction);
  mt::TBOOL32 t2 = mtvcdev::Bool(bZoomIn);
  mt::TU32 t3 = mtvcdev::U32(emAction);
  return PostFecc("Ev_MT_BLL_Conf_FeccCameraZoom_Cmd", mtvcdev::S32(emComIndex), ptMt, {&t2, &t3});
}

u32 CMtCamera::FeccCameraBrightCmd(s32 emComIndex, const TMtId_Api* ptMt, BOOL32 bLight, u32 emAction) {
  MtLogInfo(GetModuleTag(), "[CMtCamera::FeccCameraBrightCmd] emComIndex=%d, bLight=%d, emAction=%d", emComIndex,
            bLight, emAction);
  mt::TBOOL32 t2 = mtvcdev::Bool(bLight);
  mt::TU32 t3 = mtvcdev::U32(emAction);
  return PostFecc("Ev_MT_BLL_Conf_FeccCameraBright_Cmd", mtvcdev::S32(emComIndex), ptMt, {&t2, &t3});
}

// As in FeccCameraSelectCmd, a default TS32 holds the place of body 0. The save flag becomes body
// 2 and the preset index body 3.
u32 CMtCamera::FeccCameraPresetCmd(const TMtId_Api* ptMt, BOOL32 bSave, u8 byIndex) {
  MtLogInfo(GetModuleTag(), "[CMtCamera::FeccCameraPresetCmd] byIndex=%d", byIndex);
  mt::TBOOL32 t2 = mtvcdev::Bool(bSave);
  mt::TU8 t3 = mtvcdev::U8(byIndex);
  return PostFecc("Ev_MT_BLL_Conf_FeccCameraPreset_Cmd", mt::TS32(), ptMt, {&t2, &t3});
}

// The movement is one direction number plus an action, unlike the local CameraPantiltCmd, which
// sends two signed values.
u32 CMtCamera::FeccCameraPantiltCmd(s32 emComIndex, const TMtId_Api* ptMt, u32 dwDirection, u32 emAction) {
  MtLogInfo(GetModuleTag(), "[CMtCamera::FeccCameraPantiltCmd] emComIdx=%d, dwDirection=%d, emAction=%d", emComIndex,
            dwDirection, emAction);
  mt::TU32 t2 = mtvcdev::U32(dwDirection);
  mt::TU32 t3 = mtvcdev::U32(emAction);
  return PostFecc("Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd", mtvcdev::S32(emComIndex), ptMt, {&t2, &t3});
}

u32 CMtCamera::FeccVideoSourceSelCmd(s32 emComIndex, const TMtId_Api* ptMt, u8 byVideoIndex) {
  MtLogInfo(GetModuleTag(), "[CMtCamera::FeccVideoSourceSelCmd] emComIdx=%d, byVideoIndx=%d", emComIndex,
            byVideoIndex);
  mt::TU8 t2 = mtvcdev::U8(byVideoIndex);
  return PostFecc("Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd", mtvcdev::S32(emComIndex), ptMt, {&t2});
}

// ---- Capabilities, image parameters, presets, site ---------------------------------------

u32 CMtCamera::GetCameraTypeCapsetReq() { return PostCmd("Ev_MT_BLL_DeviceGetCameraTypeCapset_Req"); }

// Reads the cache and sends nothing; GetCameraTypeCapsetReq asks for a fresh list. Before the
// first list arrives the result is all zero. The whole record is copied under one lock, so the
// count and the entries belong to the same state.
void CMtCamera::GetCameraTypeCapset(TMTCameraTypeList_Api* ptOut) {
  if (ptOut == nullptr) return;
  CAutoLock cLock(&m_cObjLock);
  *ptOut = m_tTypeList;
}

// Follows the pattern of CameraUpgradeCmd: null gives one error, an unknown type or a failed
// conversion another, and in both cases nothing is posted.
u32 CMtCamera::CodecSetCameraParamCmd(const TImageParam_Api* ptParam) {
  if (ptParam == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TImageParam tParam;
  if (!mt::EmImgParam_IsValid(ptParam->emImgParamType) || !CConvertTool::Struct2Proto(ptParam, &tParam)) {
    MtLogError(GetModuleTag(), "[CMtCamera::CodecSetCameraParamCmd] parameter type %d is no type, nothing sent",
               ptParam->emImgParamType);
    return MakeErrCode(MT_VC_ERR_RANGE);
  }
  return PostCmd("Ev_MT_BLL_CodecSetCameraParam_Cmd", {&tParam});
}

// The type is sent as given. The value comes back through OnGetCameraParam_Rsp, which passes it on
// without caching it.
u32 CMtCamera::CodecGetCameraParamReq(s32 emType) {
  mt::TS32 t0 = mtvcdev::S32(emType);
  return PostCmd("Ev_MT_BLL_CodecGetCameraParam_Req", {&t0});
}

// The reply carries TDefaultImageParam, a different record from the TImageParam of the
// current-value query, so the two need separate handlers.
u32 CMtCamera::CodecGetDefaultCameraParamReq(s32 emType) {
  mt::TS32 t0 = mtvcdev::S32(emType);
  return PostCmd("Ev_MT_BLL_CodecGetDefaultCameraParam_Req", {&t0});
}

u32 CMtCamera::QueryCameraPresetPicReq(u32 dwIndex) {
  mt::TU32 t0 = mtvcdev::U32(dwIndex);
  return PostCmd("Ev_MT_BLL_DeviceQueryCameraPresetPic_Req", {&t0});
}

// The cache takes the new site before the command is posted, so GetCameraSite returns it at once.
// A later site notification overwrites it with the reported value.
u32 CMtCamera::SetCameraSite(u32 emSite) {
  MtLogInfo(GetModuleTag(), "[CMtCamera::SetCameraSite] emSite=%d", emSite);
  {
    // The inner block ends the lock before PostCmd, so posting never happens with the object lock
    // held.
    CAutoLock cLock(&m_cObjLock);
    m_dwSite = emSite;
  }
  mt::TU32 t0 = mtvcdev::U32(emSite);
  return PostCmd("Ev_MT_BLL_DeviceCameraCtrlSite_Cmd", {&t0});
}

u32 CMtCamera::GetCameraSite() {
  CAutoLock cLock(&m_cObjLock);
  return m_dwSite;
}

// ---- Handlers ----------------------------------------------------------------------------

u32 CMtCamera::OnCameraUpgrade_Ntf(CMtMsg* pcMsg, u32, u32) {
  // A body that BodyAs cannot deliver ends the handler with 0 and no event. The other handlers
  // keep this rule too, so the observer never sees a half-filled payload.
  const auto* pt0 = mtvcdev::BodyAs<mt::TU32>(pcMsg, 0);
  const auto* pt1 = mtvcdev::BodyAs<mt::TU32>(pcMsg, 1);
  const auto* pt2 = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 2);
  if (pt0 == nullptr || pt1 == nullptr || pt2 == nullptr) return 0;
  // The bool is widened to a full word so that the payload is three equal u32 values, 12 bytes.
  // Bodies 1, 40 and true become {1, 40, 1}.
  const u32 adw[3] = {pt0->value(), pt1->value(), pt2->value() ? 1u : 0u};
  // OnCameraPreset_Rsp uses the same buffer, so what an earlier message left has to go first.
  m_cPacked.Clear();
  m_cPacked.Put(adw, sizeof adw);
  PostMsgToObserver(CameraEventOf(pcMsg), m_cPacked.get());
  return 1;
}

u32 CMtCamera::OnCameraVersion_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TU32>(pcMsg, 0);
  const auto* pt1 = mtvcdev::BodyAs<mt::TString>(pcMsg, 1);
  if (pt0 == nullptr || pt1 == nullptr) return 0;
  char achVersion[MT_CAMERA_VERSION_LEN];
  CameraCutText(achVersion, pt1->value());
  const u32 dwValue = pt0->value();
  // The text goes first and the number second, the reverse of their order in the message. The full
  // 257 bytes are passed whatever the text length.
  PostMsgToObserver(CameraEventOf(pcMsg), achVersion, &dwValue, sizeof achVersion, sizeof dwValue);
  return 1;
}

u32 CMtCamera::OnCameraTypeCapset(CMtMsg* pcMsg, u32, u32) {
  const auto* ptList = mtvcdev::BodyAs<mt::TMTCameraTypeList>(pcMsg, 0);
  if (ptList == nullptr) return 0;
  // Entries beyond the limit are dropped: 70 received types give 64 copied ones and a count of 64,
  // which also fits the u8 count field.
  const u32 dwNum = std::min<u32>(static_cast<u32>(ptList->camera_type_list_size()), MT_CAMERA_MAX_TYPES);
  {
    // Filling the cache and taking the snapshot for the observer share one lock, so a getter on
    // another thread cannot see a new count with old entries.
    CAutoLock cLock(&m_cObjLock);
    m_tTypeList.byCameraTypeListNum = static_cast<u8>(dwNum);
    for (u32 i = 0; i < dwNum; i++) {
      const mt::TMTCameraTypeInfo& tIn = ptList->camera_type_list(static_cast<int>(i));
      TMTCameraTypeInfo_Api& tOut = m_tTypeList.atCameraTypeList[i];
      CameraCutText(tOut.achName, tIn.name());
      tOut.dwMaxAddr = tIn.max_addr();
      tOut.dwMaxSpeedLevel = tIn.max_speed_level();
    }
    *m_ptTypeOut = m_tTypeList;
  }
  // The observer gets the snapshot, not the cache, and is called after the lock has been released.
  PostMsgToObserver(CameraEventOf(pcMsg), m_ptTypeOut.get(), nullptr, sizeof(TMTCameraTypeList_Api), 0);
  return 1;
}

u32 CMtCamera::OnGetCameraParam_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* ptParam = mtvcdev::BodyAs<mt::TImageParam>(pcMsg, 0);
  if (ptParam == nullptr) return 0;
  // Starts zeroed, so a field the conversion does not set reaches the observer as 0 and not as
  // stack contents.
  TImageParam_Api tOut{};
  CConvertTool::Proto2Struct(ptParam, &tOut);
  PostMsgToObserver(CameraEventOf(pcMsg), &tOut, nullptr, sizeof tOut, 0);
  return 1;
}

u32 CMtCamera::OnGetDefaultCameraParam_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* ptParam = mtvcdev::BodyAs<mt::TDefaultImageParam>(pcMsg, 0);
  if (ptParam == nullptr) return 0;
  TDefaultImageParam_Api tOut{};
  CConvertTool::Proto2Struct(ptParam, &tOut);
  PostMsgToObserver(CameraEventOf(pcMsg), &tOut, nullptr, sizeof tOut, 0);
  return 1;
}

u32 CMtCamera::OnCameraPreset_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TU32>(pcMsg, 0);
  const auto* pt1 = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 1);
  const auto* pt2 = mtvcdev::BodyAs<mt::TU8>(pcMsg, 2);
  if (pt0 == nullptr || pt1 == nullptr || pt2 == nullptr) return 0;
  const u32 dwValue = pt0->value();
  const u32 dwFlag = pt1->value() ? 1u : 0u;
  // Keeps the low byte, as the protobuf field is wider than u8: 0x105 would become 5.
  const u8 byPos = static_cast<u8>(pt2->value() & 0xFFu);
  m_cPacked.Clear();
  // Fields are put one at a time to give 4 + 4 + 1 = 9 bytes without padding. Copying a struct of
  // the same fields would normally give 12.
  m_cPacked.Put(&dwValue, sizeof dwValue);
  m_cPacked.Put(&dwFlag, sizeof dwFlag);
  m_cPacked.Put(&byPos, sizeof byPos);
  PostMsgToObserver(CameraEventOf(pcMsg), m_cPacked.get());
  return 1;
}

u32 CMtCamera::OnQueryCameraPresetPic_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TU32>(pcMsg, 0);
  const auto* ptList = mtvcdev::BodyAs<mt::TMTCameraPresetPicList>(pcMsg, 1);
  if (pt0 == nullptr || ptList == nullptr) return 0;
  TMTCameraPresetPicList_Api& tOut = *m_ptPicOut;
  // The record is reused, so without this a short list would still show names of a longer one
  // before it. No lock is needed, as this is handler storage and not the cache.
  std::memset(&tOut, 0, sizeof tOut);
  // With 200 names received, the first 128 are copied and dwPicNameNum says 128.
  const u32 dwNum = std::min<u32>(static_cast<u32>(ptList->pic_name_size()), MT_CAMERA_MAX_PICS);
  for (u32 i = 0; i < dwNum; i++) CameraCutText(tOut.aachPicName[i], ptList->pic_name(static_cast<int>(i)));
  tOut.dwPicNameNum = dwNum;
  const u32 dwValue = pt0->value();
  PostMsgToObserver(CameraEventOf(pcMsg), &tOut, &dwValue, sizeof tOut, sizeof dwValue);
  return 1;
}

u32 CMtCamera::OnCameraCtrlSite_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TU32>(pcMsg, 0);
  if (pt0 == nullptr) return 0;
  const u32 dwSite = pt0->value();
  {
    // The reported site replaces whatever SetCameraSite stored. The event then uses the local
    // copy, so the lock need not be held while the observer runs.
    CAutoLock cLock(&m_cObjLock);
    m_dwSite = dwSite;
  }
  PostMsgToObserver(CameraEventOf(pcMsg), &dwSite, nullptr, sizeof dwSite, 0);
  return 1;
}
