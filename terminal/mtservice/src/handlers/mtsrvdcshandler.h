// Module 14, CMtServiceDcsHandler: the data-conference road between the API
// ("Ev_MT_BLL_DCS_" names) and the service "dcs" ("Ev_MT_DCS_"). Every row
// posts through PostMsgToDispatch (push, pop or clear by the row); three rows
// also keep "emMt_Rt_DCSSrvState", of which this module is the only writer
// (server_state is never written here).
//
// Service task only.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVDCSHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVDCSHANDLER_H

#include "mtsrvfwd.h"
#include "mtsrvhandlerutil.h"

#define MT_SRV_DCS_STATE_KEY "emMt_Rt_DCSSrvState"
// Create-conference failures that leave the terminal in the conference.
#define MT_SRV_DCS_ERR_IN_CONF_1 25601u
#define MT_SRV_DCS_ERR_IN_CONF_2 24001u

namespace mt {
class TDCSSrvState;
}  // namespace mt

class CMtServiceDcsHandler : public CMtSrvFwdModule {
 public:
  static CMtServiceDcsHandler* GetInstance();
  void Destroy() override;

 protected:
  u32 OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) override;

 private:
  friend class CMtSrvSingleton<CMtServiceDcsHandler>;
  explicit CMtServiceDcsHandler(CAbstractIns* pcIns);
  ~CMtServiceDcsHandler() override;
};

// Reads the stored record into *ptState: TRUE to go on (a missing key gives
// the defaults); FALSE when the store is off or holds bytes that do not
// parse, which must not be written over (logged).
BOOL32 MtSrvDcsReadState(mt::TDCSSrvState* ptState);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVDCSHANDLER_H
