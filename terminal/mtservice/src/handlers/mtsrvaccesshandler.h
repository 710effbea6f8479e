// Module 13, CMtServiceAccessHandler: the MTC user operations between the
// terminal API and the internal bus (login, add, modify, delete and search
// users, logout). It changes only names and routing; payloads pass unread.
//
// Service task only (GetInstance also from the console).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVACCESSHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVACCESSHANDLER_H

#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"

#define MT_SRV_ACCESS_ROW_NUM 15u
#define MT_SRV_ACCESS_SUBS_NUM 9u

class CMtServiceAccessHandler : public CMtServiceAbstractHandler {
 public:
  // The single module, created unbound on first use.
  static CMtServiceAccessHandler* GetInstance();
  // Registers the fifteen rows, then subscribes the nine names.
  void Init() override;
  // Deletes the module and clears the pointer; nothing for a stale object.
  void Destroy() override;

  // The rename table in registration order, and the subscription list.
  static const TMtSrvRenameRow* Rows();
  static const char* const* SubsNames();

 private:
  CMtServiceAccessHandler();
  ~CMtServiceAccessHandler() override;
  void RegisterMsgHandlers();
  u32 OnRenameRow(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVACCESSHANDLER_H
