// CMtRemoteCtrl, the remote-control object of a session: reports the key
// presses of a remote control. No commands, no cache.
#ifndef MTVIDEOCONFAPI_SRC_MTREMOTECTRL_H
#define MTVIDEOCONFAPI_SRC_MTREMOTECTRL_H

#include "mtvcdevobj.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

class CMtRemoteCtrl : public IMtRemoteCtrl {
 public:
  CMtRemoteCtrl();
  ~CMtRemoteCtrl() override;
  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;
  void RegisterMsgHandlers();
  u32 OnKeyCode_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

#endif  // MTVIDEOCONFAPI_SRC_MTREMOTECTRL_H
