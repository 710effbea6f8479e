// Module 4, CMtServiceVodHandler: video on demand and the recording server
// between the API ("Ev_MT_BLL_" names) and the service "vod" ("Ev_MT_").
// Beyond renaming: a play command is refused while a call is being set up,
// held or released; the recording server's login and logout results also
// reach the sign-in module and the agent's connected-servers report; the
// service's three stream commands become codec commands for the media
// service. The module keeps no state.
//
// Service task only.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVVODHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVVODHANDLER_H

#include "mtsrvfwd.h"
#include "mtsrvhandlerutil.h"

// The refusal code of a play command during a call: MtMakeErrCode(20, 0, 18, 0).
#define MT_SRV_VOD_IN_CALL_ERR_MODULE 20u
#define MT_SRV_VOD_IN_CALL_ERR_ID 18u

class CMtServiceVodHandler : public CMtSrvFwdModule {
 public:
  static CMtServiceVodHandler* GetInstance();
  void Destroy() override;
  // Table order, the switch command right after the stream play command and
  // the logout result right after the login result.
  std::vector<std::string> SubscriptionNames() const override;

 protected:
  u32 OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) override;

 private:
  friend class CMtSrvSingleton<CMtServiceVodHandler>;
  explicit CMtServiceVodHandler(CAbstractIns* pcIns);
  ~CMtServiceVodHandler() override;

  u32 OnVODPlayCmd(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg);
  u32 OnVrsResultNtf(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg, bool bLogin);
  u32 OnStreamCmd(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg);
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVVODHANDLER_H
