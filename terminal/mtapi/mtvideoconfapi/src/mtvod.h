// CMtVod, the video-on-demand object of a session: the recording server's
// login and lists, and the playing of programmes and their streams. Caches
// the last VOD status and the last answer about the running VODs.
//
// Handlers run on the session's API task; commands and getters on any
// thread. The cache is touched under the object lock only; the observer
// gets copies taken under it, after the lock is given back. The login
// token and password never reach a log.
#ifndef MTVIDEOCONFAPI_SRC_MTVOD_H
#define MTVIDEOCONFAPI_SRC_MTVOD_H

#include <memory>

#include "mtvcdevobj.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

#define MT_VOD_ROW_NUM 24u
#define MT_VOD_URL_LEN 513u

class CMtVod;

struct TMtVodRow {
  const char* pchName;
  u32 dwEvent;
  u32 (CMtVod::*pfHandler)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

const TMtVodRow* MtVodRows();

class CMtVod : public IMtVod {
 public:
  CMtVod();
  ~CMtVod() override;
  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;

  u32 VrsLoginCmd(const TVrsLoginInfo_Api* ptLogin) override;
  u32 VrsGetFolderInfoCmd(s32 nValue) override;
  u32 VrsGetPrgsInfoCmd(const TVodGetPrgsReq_Api* ptReq) override;
  u32 VrsGetRoomListInfoCmd() override;
  u32 VrsGetReserveRoomListInfoCmd() override;
  u32 VODPlayCmd(const char* pchUrl) override;
  u32 GetRunVODInfoReq() override;
  u32 GetVODInfoReq(u32 dwVodId) override;
  u32 VODOverCmd(u32 dwVodId) override;
  u32 VODPauseCmd(u32 dwVodId) override;
  u32 VODResumeCmd(u32 dwVodId) override;
  u32 VODChangeSpeedCmd(u32 dwVodId, s8 chSpeed) override;
  u32 VODChangeProcessCmd(u32 dwVodId, u32 dwPos) override;
  u32 VODStreamPlayCmd(u32 dwVodId, u8 byStream) override;
  u32 GetVODStreamInfoReq(u32 dwVodId, u8 byStream) override;
  u32 VODStreamOverCmd(u32 dwVodId, u8 byStream) override;
  void GetVODStatus(TVodPlayInfo_Api* ptOut) override;
  void GetRunVODInfo(TMultiVodPlayInfo_Api* ptOut) override;

  void RegisterMsgHandlers();

  u32 OnVrsLogin_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVrsLogout_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnFolders_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnFin_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPrgs_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPrgsDetail_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRooms_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnReserveRooms_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVODPlay_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVODStatus_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetRunVODInfo_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetVODInfo_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTwoValues(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnStream(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVODStreamStatus_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetVODStreamInfo_Rsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

 private:
  u32 PostIdCmd(const char* pchName, u32 dwVodId);
  u32 PostStreamCmd(const char* pchName, u32 dwVodId, u8 byStream);

  // ---- The cache (object lock) ----
  std::unique_ptr<TVodPlayInfo_Api> m_ptStatus;
  std::unique_ptr<TMultiVodPlayInfo_Api> m_ptRunInfo;

  // Payload storage of the handlers (API task only).
  mtvcdev::CPackedBuf m_cPacked;
  std::unique_ptr<TVodPlayInfo_Api> m_ptStatusOut;
  std::unique_ptr<TMultiVodPlayInfo_Api> m_ptRunInfoOut;
  std::unique_ptr<TVodFoldersInfo_Api> m_ptFolders;
  std::unique_ptr<TVodPrgsBaseInfo_Api> m_ptPrgs;
  std::unique_ptr<TVodPrgsDetailInfo_Api> m_ptPrgsDetail;
  std::unique_ptr<TVodRoomsState_Api> m_ptRooms;
  std::unique_ptr<TVodRoomsCfg_Api> m_ptReserve;
};

#endif  // MTVIDEOCONFAPI_SRC_MTVOD_H
