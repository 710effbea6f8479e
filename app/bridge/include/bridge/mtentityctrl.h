// The bridge singleton: it creates and owns the thirteen controllers, offers
// every event of the terminal API's observer to the controllers that
// registered its id, and starts the stack and the API.
//
// Life: CreateMtEntity runs once, on the service-start thread, before the
// observer is registered (InitMtApi); the controllers' event maps and the
// dispatch list are complete then and are read without a lock afterwards.
// The shell reaches the controllers through MtEntityPtr() once the stack is
// marked started. DestroyMtEntity is for tests: no event may arrive during
// or after it.
#ifndef BRIDGE_MTENTITYCTRL_H
#define BRIDGE_MTENTITYCTRL_H

#include <vector>

#include "bridge/mtapimsghandler.h"
#include "foundation/notification.h"
#include "mtconvert/mtapirecords.h"
#include "nex/nextypes.h"

class CAudioCtrl;
class CCallHistoryCtrl;
class CCallInfoCtrl;
class CConfCtrl;
class CConfigCtrl;
class CLoginCtrl;
class CMeetingCtrl;
class CMonitorCtrl;
class CRmtContactCtrl;
class CServiceCfgCtrl;
class CCommonCtrl;
class CCameraCtrl;
class COrganizationCtrl;

#define MT_BRIDGE_CONTROLLER_NUM 13

class CMtEntityCtrl : public CMtApiMsgHandler {
 public:
  CMtEntityCtrl();
  ~CMtEntityCtrl() override;
  virtual u32 RegisterEvents();

  // Offers the event to every handler of the dispatch list that registered
  // its id, in list order; logs " the eventid = %d is not processed \n" when
  // none had it.
  void DispatchEvent(u32 dwEventId, const void* pData1, const void* pData2, u32 dwSessionId);

  CAudioCtrl* GetAudioCtrl() const { return m_pcAudio; }
  CCallHistoryCtrl* GetCallHistoryCtrl() const { return m_pcCallHistory; }
  CCallInfoCtrl* GetCallInfoCtrl() const { return m_pcCallInfo; }
  CConfCtrl* GetConfCtrl() const { return m_pcConf; }
  CConfigCtrl* GetConfigCtrl() const { return m_pcConfig; }
  CLoginCtrl* GetLoginCtrl() const { return m_pcLogin; }
  CMeetingCtrl* GetMeetingCtrl() const { return m_pcMeeting; }
  CMonitorCtrl* GetMonitorCtrl() const { return m_pcMonitor; }
  CRmtContactCtrl* GetRmtContactCtrl() const { return m_pcRmtContact; }
  CServiceCfgCtrl* GetServiceCfgCtrl() const { return m_pcServiceCfg; }
  CCommonCtrl* GetCommonCtrl() const { return m_pcCommon; }
  CCameraCtrl* GetCameraCtrl() const { return m_pcCamera; }
  COrganizationCtrl* GetOrganizationCtrl() const { return m_pcOrganization; }

  // Not called by the system; they change the list events are offered to.
  void AddMsgHandler(CMtApiMsgHandler* pcHandler);
  void RemoveMsgHandler(CMtApiMsgHandler* pcHandler);
  void ClearMsgHandlers();
  const std::vector<CMtApiMsgHandler*>& MsgHandlers() const { return m_vecHandler; }

  // The stack's start and stop (MtSysStart, MtSysStop); their results. The
  // record is the API's (system control declares its own of the same layout).
  u32 MtStart(TTerminalInfo_Api tInfo);
  u32 MtStop();
  // "agent", "misc", "mtmp", "rest", "im", "mtpa", "vod", "dcs" in this
  // order, each with session 1, whatever the earlier ones gave.
  void StartMtServices();
  // Initialises the API when it is not yet, registers the observer, creates
  // the modules not yet created and, in local mode (0), opens session 1.
  void InitMtApi(u32 dwRemote);
  u32 UninitMtApi();

 private:
  template <class T>
  T* Create();
  template <class T>
  void Delete(T*& pc);

  std::vector<CMtApiMsgHandler*> m_vecHandler;
  CAudioCtrl* m_pcAudio = nullptr;
  CCallHistoryCtrl* m_pcCallHistory = nullptr;
  CCallInfoCtrl* m_pcCallInfo = nullptr;
  CConfCtrl* m_pcConf = nullptr;
  CConfigCtrl* m_pcConfig = nullptr;
  CLoginCtrl* m_pcLogin = nullptr;
  CMeetingCtrl* m_pcMeeting = nullptr;
  CMonitorCtrl* m_pcMonitor = nullptr;
  CRmtContactCtrl* m_pcRmtContact = nullptr;
  CServiceCfgCtrl* m_pcServiceCfg = nullptr;
  CCommonCtrl* m_pcCommon = nullptr;
  CCameraCtrl* m_pcCamera = nullptr;
  COrganizationCtrl* m_pcOrganization = nullptr;
};

// The singleton; null before CreateMtEntity.
CMtEntityCtrl* MtEntityPtr();
// Creates the singleton when there is none; a second call does nothing.
void CreateMtEntity();
void DestroyMtEntity();

// The observer InitMtApi registers: hands the event to DispatchEvent (the
// lengths are not used); 0, also when there is no singleton.
u32 MtApiNotifyCallback(u32 dwEventId, const void* pData1, const void* pData2, u32 dwLen1, u32 dwLen2,
                        u32 dwSessionId);

// The notification of an event id for observer: subscribing again replaces
// the handler (one delivery, to the last one). Handlers run on the bridge
// queue's worker thread.
void MtcSubscribeEvent(u32 dwEventId, const void* pObserver, foundation::NotificationCenter::Handler fnHandler);
void MtcUnsubscribeEvent(u32 dwEventId, const void* pObserver);

#endif  // BRIDGE_MTENTITYCTRL_H
