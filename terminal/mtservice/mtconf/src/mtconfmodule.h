// Module 1 of the service application, CMtServiceConfHandler ("mtconf"): the
// conference module's frame. It creates the call and registration objects
// with the service instance and offers every message addressed to "mtconf"
// (empty user data or an "mtconf" hop) and every platform event first to the
// registration object, then to the call (which passes on what it does not
// register to the channel manager and the in-conference control).
//
// Service task only, except GetInstance (the module table's getter).
#ifndef MTSERVICE_MTCONF_SRC_MTCONFMODULE_H
#define MTSERVICE_MTCONF_SRC_MTCONFMODULE_H

#include "mtservice/mtsrvmodule.h"

class CMtCall;
class CMtReg;

#define MT_CONF_MODULE_NAME "mtconf"
#define MT_CONF_LOG_NAME "mtserviceconf"

class CMtServiceConfHandler : public CMtServiceAbstractHandler {
 public:
  // Created on first use, bound to the service instance.
  static CMtServiceConfHandler* GetInstance(CAbstractIns* pcIns);
  // Registers the log tags and the console commands, creates and starts the
  // call and the registration object.
  void Init() override;
  // 1 when the registration object or the call took the message; 0 before
  // Init, after Destroy and for a message addressed to another module.
  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 HandleNexEvent(CMessage* pcMsg) override;
  // Deletes the call, the registration object and the module; clears the pointer.
  void Destroy() override;

  CMtReg* Reg() const { return m_pcMtReg; }
  CMtCall* Call() const { return m_pcMtCall; }

 private:
  explicit CMtServiceConfHandler(CAbstractIns* pcIns);
  ~CMtServiceConfHandler() override;

  CMtReg* m_pcMtReg = nullptr;
  CMtCall* m_pcMtCall = nullptr;
};

#endif  // MTSERVICE_MTCONF_SRC_MTCONFMODULE_H
