// Module 5, CMtServiceMpHandler: the codec road between the API
// ("Ev_MT_BLL_Codec" names) and the media-processing service "mtmp"
// ("Ev_MT_Codec"). Mute and quiet are also announced to the API, stored
// ("emMt_Rt_IsMute", "emMt_Rt_IsQuite") and reported to the far end of a
// connected call; the window commands go by component. Payloads a row takes
// by position are checked for presence and type first (0 and a log line
// otherwise).
//
// Service task only. Conference control hands the chair's mute and quiet to
// OnCodecMuteCmd and OnCodecQuietCmd directly (the module of slot 5), with a
// record whose only payload is the TBOOL32.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVMPHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVMPHANDLER_H

#include "mtsrvfwd.h"
#include "mtsrvhandlerutil.h"

#define MT_SRV_MP_MUTE_KEY "emMt_Rt_IsMute"
#define MT_SRV_MP_QUIET_KEY "emMt_Rt_IsQuite"

class CMtServiceMpHandler : public CMtSrvFwdModule {
 public:
  static CMtServiceMpHandler* GetInstance();
  void Destroy() override;

  // Codec command, API notification, store, status to the peer. 1; 0 (and
  // nothing done) when payload 0 is not a TBOOL32.
  u32 OnCodecMuteCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCodecQuietCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

 protected:
  u32 OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) override;

 private:
  friend class CMtSrvSingleton<CMtServiceMpHandler>;
  explicit CMtServiceMpHandler(CAbstractIns* pcIns);
  ~CMtServiceMpHandler() override;

  u32 OnSwitchCmd(CMtMsg* pcMsg, bool bMute);
  u32 OnSetHWNDCmd(CMtMsg* pcMsg);
  u32 OnClearWindowCmd(CMtMsg* pcMsg);

  // The missing status operation is reported once per module life.
  bool m_bNoStatusLogged = false;
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVMPHANDLER_H
