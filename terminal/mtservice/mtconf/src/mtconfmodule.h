// Module 1 of the service application, CMtServiceConfHandler ("mtconf"): the
// conference module's frame. It creates the registration object with the
// service instance and offers it every message addressed to "mtconf" (empty
// user data or an "mtconf" hop) and every platform event, its retry timers
// 29474 and 29475 among them. The call objects join it later and are offered
// what the registration object declines.
//
// Service task only, except GetInstance (the module table's getter).
#ifndef MTSERVICE_MTCONF_SRC_MTCONFMODULE_H
#define MTSERVICE_MTCONF_SRC_MTCONFMODULE_H

#include "mtservice/mtsrvmodule.h"

class CMtReg;

#define MT_CONF_MODULE_NAME "mtconf"
#define MT_CONF_LOG_NAME "mtserviceconf"

class CMtServiceConfHandler : public CMtServiceAbstractHandler {
 public:
  // Created on first use, bound to the service instance.
  static CMtServiceConfHandler* GetInstance(CAbstractIns* pcIns);
  // Registers the log tags, creates the registration object and its table.
  void Init() override;
  // 1 when the registration object took the message; 0 before Init, after
  // Destroy and for a message addressed to another module.
  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 HandleNexEvent(CMessage* pcMsg) override;
  // Deletes the registration object and the module; clears the pointer.
  void Destroy() override;

  CMtReg* Reg() const { return m_pcMtReg; }

 private:
  explicit CMtServiceConfHandler(CAbstractIns* pcIns);
  ~CMtServiceConfHandler() override;

  CMtReg* m_pcMtReg = nullptr;
};

#endif  // MTSERVICE_MTCONF_SRC_MTCONFMODULE_H
