// CMtCamera, the camera object of a session: local and far-end camera
// commands, the codec's image parameters, and two cached answers (the
// camera type capability set and the control site).
//
// Handlers run on the session's API task; commands and getters on any
// thread. The cache is read and written under the object lock only; the
// observer gets copies taken under it, after the lock is given back.
#ifndef MTVIDEOCONFAPI_SRC_MTCAMERA_H
#define MTVIDEOCONFAPI_SRC_MTCAMERA_H

#include <memory>

#include "mtvcdevobj.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

#define MT_CAMERA_ROW_NUM 9u
#define MT_CAMERA_MAX_TYPES 64u
#define MT_CAMERA_MAX_PICS 128u
#define MT_CAMERA_VERSION_LEN 257u

class CMtCamera;

struct TMtCameraRow {
  const char* pchName;
  u32 dwEvent;
  u32 (CMtCamera::*pfHandler)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

// The rows in registration order.
const TMtCameraRow* MtCameraRows();

class CMtCamera : public IMtCamera {
 public:
  CMtCamera();
  ~CMtCamera() override;

  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;

  u32 CameraSelectCmd(u32 dwIndex, u8 byValue) override;
  u32 CameraPresetReq(u32 dwIndex, BOOL32 bSave, u8 byPos) override;
  u32 CameraPantiltCmd(u32 dwIndex, s32 nPan, s32 nTilt) override;
  u32 CameraFocusCmd(u32 dwIndex, BOOL32 bNear, s32 nAction) override;
  u32 CameraAutoFocusCmd(u32 dwIndex) override;
  u32 CameraZoomCmd(u32 dwIndex, BOOL32 bIn, s32 nAction) override;
  u32 CameraBrightCmd(u32 dwIndex, BOOL32 bUp, s32 nAction) override;
  u32 CameraBackLightCmd(u32 dwIndex, BOOL32 bOn) override;
  u32 CameraUpgradeCmd(u32 dwIndex, const TMTCameraUpgrade_Api* ptUpgrade) override;
  u32 CameraVersionReq(u32 dwIndex) override;
  u32 FeccCameraSelectCmd(const TMtId_Api* ptMt, u8 byIndex) override;
  u32 FeccCameraFocusCmd(s32 emComIndex, const TMtId_Api* ptMt, BOOL32 bNearFocus, u32 emAction) override;
  u32 FeccCameraAutoFocusCmd(s32 emComIndex, const TMtId_Api* ptMt) override;
  u32 FeccCameraZoomCmd(s32 emComIndex, const TMtId_Api* ptMt, BOOL32 bZoomIn, u32 emAction) override;
  u32 FeccCameraBrightCmd(s32 emComIndex, const TMtId_Api* ptMt, BOOL32 bLight, u32 emAction) override;
  u32 FeccCameraPresetCmd(const TMtId_Api* ptMt, BOOL32 bSave, u8 byIndex) override;
  u32 FeccCameraPantiltCmd(s32 emComIndex, const TMtId_Api* ptMt, u32 dwDirection, u32 emAction) override;
  u32 FeccVideoSourceSelCmd(s32 emComIndex, const TMtId_Api* ptMt, u8 byVideoIndex) override;
  u32 GetCameraTypeCapsetReq() override;
  void GetCameraTypeCapset(TMTCameraTypeList_Api* ptOut) override;
  u32 CodecSetCameraParamCmd(const TImageParam_Api* ptParam) override;
  u32 CodecGetCameraParamReq(s32 emType) override;
  u32 CodecGetDefaultCameraParamReq(s32 emType) override;
  u32 QueryCameraPresetPicReq(u32 dwIndex) override;
  u32 SetCameraSite(u32 emSite) override;
  u32 GetCameraSite() override;

  void RegisterMsgHandlers();

  u32 OnCameraUpgrade_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCameraVersion_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCameraTypeCapset(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetCameraParam_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetDefaultCameraParam_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCameraPreset_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnQueryCameraPresetPic_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCameraCtrlSite_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

 private:
  u32 PostFecc(const char* pchName, const mt::TS32& tCom, const TMtId_Api* ptMt,
               std::initializer_list<google::protobuf::Message*> lstRest);

  // ---- The cache (object lock) ----
  TMTCameraTypeList_Api m_tTypeList{};
  u32 m_dwSite = 0;

  // Payload storage of the handlers (API task only).
  mtvcdev::CPackedBuf m_cPacked;
  std::unique_ptr<TMTCameraTypeList_Api> m_ptTypeOut;
  std::unique_ptr<TMTCameraPresetPicList_Api> m_ptPicOut;
};

#endif  // MTVIDEOCONFAPI_SRC_MTCAMERA_H
