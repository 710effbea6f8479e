// CMtRemoteCtrl: life cycle and the key-press handler.
#include "mtremotectrl.h"

#include "mtconvert/mtconverttool.h"
#include "structdevice.pb.h"

CMtRemoteCtrl::CMtRemoteCtrl() = default;
CMtRemoteCtrl::~CMtRemoteCtrl() = default;

u32 CMtRemoteCtrl::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  RegisterMsgHandlers();
  return 0;
}

u32 CMtRemoteCtrl::Uninit() {
  ClearMsgMap();
  return 0;
}

u32 CMtRemoteCtrl::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  return QueryOwn(MtVcIID(emMtVcCls_RemoteCtrl), tIID, ppOut);
}

void CMtRemoteCtrl::RegisterMsgHandlers() {
  RegMsgHandler("Ev_MT_BLL_DeviceKeyCodeNtf", &CMtRemoteCtrl::OnKeyCode_Ntf);
}

u32 CMtRemoteCtrl::OnKeyCode_Ntf(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  const auto* pt = mtvcdev::BodyAs<mt::TMTKeyPressInfo>(pcMsg, 0);
  if (pt == nullptr) return 0;
  TMTKeyPressInfo_Api tKey{};
  CConvertTool::Proto2Struct(pt, &tKey);
  PostMsgToObserver(2174, &tKey, nullptr, sizeof tKey, 0);
  return 1;
}
