// CMtConfCtrl, the in-conference control of the call: for now its frame
// (the conference record the call hands it, the reset of a release) and the
// relay of the terminal's state in a cloud meeting between the API and the
// conference signalling client "mtisv".
//
// Threads: the service task only.
#ifndef MTSERVICE_MTCONF_SRC_MTCONFCTRL_H
#define MTSERVICE_MTCONF_SRC_MTCONFCTRL_H

#include <string>

#include "mtservice/mtsrvmodule.h"
#include "structconf.pb.h"

class CMtCall;

// Names the object registers: five relayed commands, then two notifications.
#define MT_CONFCTRL_NAME_NUM 7u

class CMtConfCtrl : public CMtServiceAbstractHandler {
 public:
  static CMtConfCtrl* GetInstance(CAbstractIns* pcIns, CMtCall* pcCall);
  static void DestroyInstance();

  // Registers and subscribes the names. 1.
  u32 RegisterMsgHandlers();
  static const char* const* Names();
  u32 HandleNexEvent(CMessage* pcMsg) override;

  // Forgets the conference of the ended call.
  void ResetConfInfo();
  // Stores the conference record, writes "emMt_Rt_TConfinfo" and tells the API.
  void SetConfInfo(const mt::TMtConfInfo& tInfo);
  const mt::TMtConfInfo& ConfInfo() const { return m_tConfInfo; }
  // The terminal holds the chair of the conference.
  BOOL32 IsChair() const { return m_bChair; }
  std::string Show() const;

 private:
  CMtConfCtrl(CAbstractIns* pcIns, CMtCall* pcCall);
  ~CMtConfCtrl() override;

  u32 OnRelayToCsv(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetQenUserDetailRstNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnQenConfWillEndNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  CMtCall* m_pcCall;
  mt::TMtConfInfo m_tConfInfo;
  BOOL32 m_bChair = 0;
};

#endif  // MTSERVICE_MTCONF_SRC_MTCONFCTRL_H
