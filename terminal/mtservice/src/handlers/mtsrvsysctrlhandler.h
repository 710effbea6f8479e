// Module 11, CMtServiceSysCtrlHandler: gives the API's service-control
// commands the names system control subscribes to, and the services' start
// and end results the API's names. Only the name changes and the session
// string is emptied; path and payloads pass unchanged.
//
// Service task only (GetInstance also from the console).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVSYSCTRLHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVSYSCTRLHANDLER_H

#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"

#define MT_SRV_SYSCTRL_ROW_NUM 11u

class CMtServiceSysCtrlHandler : public CMtServiceAbstractHandler {
 public:
  static CMtServiceSysCtrlHandler* GetInstance();
  // Registers the eleven rows and subscribes their incoming names.
  void Init() override;
  void Destroy() override;

  static const TMtSrvRenameRow* Rows();

 private:
  CMtServiceSysCtrlHandler();
  ~CMtServiceSysCtrlHandler() override;
  u32 OnRenameRow(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVSYSCTRLHANDLER_H
