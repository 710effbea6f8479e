// The handler-module interface of the service application "mtservice".
//
// The application does no work of its own on a message: it offers every
// terminal message to the sixteen module slots in index order (0..15) and
// stops at the first module whose HandleMsg returns exactly 1; platform
// events (timer expiries among them) go the same way through HandleNexEvent.
// A module that has a handler for the name but returns anything else lets
// the following modules see the message.
//
// Writing a module:
// - derive from CMtServiceAbstractHandler; keep one process singleton of the
//   class, created on first use by its getter (TMtSrvModuleGetter) and
//   deleted by its Destroy, which also clears the singleton pointer;
// - register member handlers in Init (RegMsgHandler / RegNexEventHandler of
//   the base) and subscribe the names there with one SubscribeMsg;
// - answer with the helpers below: a request always gets an answer, an error
//   answer (PostErrAnswer) when the data it needs is missing;
// - only a module bound to the service instance (constructed with it) can
//   arm timers; timer numbers are shared by all modules of the instance, the
//   first module that registered a number takes its expiries.
//
// Threads: modules run on the task of "mtservice", one message at a time, and
// need no lock against each other. PostTo, PostMsgToDispatch and the answer
// helpers may be called from any thread (each encodes into a buffer of its
// own); the message record passed in belongs to the caller's thread.
#ifndef MTSERVICE_MTSRVMODULE_H
#define MTSERVICE_MTSRVMODULE_H

#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/mtmsg.h"
#include "nex/nextypes.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google
namespace mt {
class TSubsMsgID;
}  // namespace mt

#define MT_SRV_MODULE_NUM 16u

// Slot indices of the module table.
enum EmMtSrvModule : u32 {
  emMtSrvModCfg = 0,        // CMtServiceCfgHandler       configuration handlers, bound
  emMtSrvModConf = 1,       // CMtServiceConfHandler      conference control, bound
  emMtSrvModIm = 2,         // CMtServiceImHandler        instant messaging
  emMtSrvModRest = 3,       // CMtServiceRestHandler      REST bridge, bound
  emMtSrvModVod = 4,        // CMtServiceVodHandler       video on demand
  emMtSrvModMp = 5,         // CMtServiceMpHandler        media processing
  emMtSrvModDiagnose = 6,   // CMtServiceDiagnoseHandler
  emMtSrvModAgent = 7,      // CMtServiceAgentHandler
  emMtSrvModLogin = 8,      // CMtServiceLoginHandler     sign-in, bound
  emMtSrvModUpgrade = 9,    // CMtServiceUpgradeHandler
  emMtSrvModRecord = 10,    // CMtServiceRecordHandler    address book, call records
  emMtSrvModSysCtrl = 11,   // CMtServiceSysCtrlHandler
  emMtSrvModMisc = 12,      // CMtServiceMiscHandler
  emMtSrvModAccess = 13,    // CMtServiceAccessHandler
  emMtSrvModDcs = 14,       // CMtServiceDcsHandler       data conference
  emMtSrvModSec = 15,       // CMtServiceSecHandler       bound
};

// Path modes of PostTo and PostMsgToDispatch.
#define MT_SRV_PATH_PUSH 0u  // the session string goes onto the request path
#define MT_SRV_PATH_POP 1u   // the newest hop becomes the session string
#define MT_SRV_PATH_KEEP 2u  // (and any other value) nothing changes

// Error codes of the service side (module 13, submodule 1, level 2) carried by
// error answers.
#define MT_SRV_ERR_NOT_HANDLED 130120001u  // no module took the request
#define MT_SRV_ERR_NO_DATA 130120002u      // the data the answer needs is missing
#define MT_SRV_ERR_BAD_REQ 130120003u      // the request lacks its payload or has the wrong one
#define MT_SRV_ERR_POST_FAILED 130120004u  // the request could not be passed on

// An error answer is an answer without payload whose user data is the module
// string "mtsrverr*<code>*0"; MtSrvIsErrAnswer recognises it.
#define MT_SRV_ERR_USERDATA_MODULE "mtsrverr"

class CMtServiceAbstractHandler : public CAbstractMsgHandler {
 public:
  // pcIns: the service instance for a bound module, null for an unbound one.
  explicit CMtServiceAbstractHandler(CAbstractIns* pcIns);
  ~CMtServiceAbstractHandler() override;

  // The registered member's result unchanged (handlers return 1 when they
  // took the message), 0 at once for an unregistered name.
  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  // The same by the platform message's event number.
  virtual u32 HandleNexEvent(CMessage* pcMsg);
  // Registers the handlers and subscribes the names. Base: nothing.
  virtual void Init();
  // Deletes the module singleton and clears its pointer. Base: nothing.
  virtual void Destroy();
  // Posts "Ev_MT_Subscribe_Cmd" with the list as its only payload (mode
  // keep); PostTo's result.
  virtual u32 SubscribeMsg(const mt::TSubsMsgID& tList);

  // Adjusts the request path by the mode (see MT_SRV_PATH_*), encodes the
  // message and posts it to dispatch from the service instance. 1 posted; 0
  // when it does not encode into 65535 bytes or the platform refuses the post
  // (both logged under "MDL_RECORD"). Modes 0 and 1 change *pcMsg.
  static u32 PostTo(CMtMsg* pcMsg, u32 dwPathMode);
  // Sets the user data to the call-control hop ("mtmc*1*0" while the
  // run-time key "emMt_Rt_MCInfo" says mc_is_inconf, else "mtpa*0*0"; an
  // unreadable key counts as not in a conference) and posts with mode keep.
  static u32 GetMcOrPaDst(CMtMsg* pcMsg);

  // ---- Answer helpers ----------------------------------------------------------
  // A new answer named strRspName to the asker of tReq: the request's session
  // string and request path, the payload (null: none), mode keep. 1 posted.
  static u32 PostAnswer(const CMtMsg& tReq, const std::string& strRspName,
                        google::protobuf::Message* pcBody);
  // The same without payload, marked as an error answer with dwErrCode.
  static u32 PostErrAnswer(const CMtMsg& tReq, const std::string& strRspName, u32 dwErrCode);
  // Passes a request on under strNewName: the asker's session string goes
  // onto the request path (nothing when it is empty), the session string is
  // emptied, mode keep. When the post fails the asker gets an error answer
  // MT_SRV_ERR_POST_FAILED named after the incoming request (MtSrvRspName).
  // 1 passed on.
  static u32 ForwardReq(CMtMsg* pcMsg, const std::string& strNewName);
  // Passes an answer back under strNewName: the newest hop becomes the
  // session string (mode pop), so it reaches the asker of the request.
  static u32 ForwardRsp(CMtMsg* pcMsg, const std::string& strNewName);
  // Passes a command or notification on under strNewName with an empty
  // session string, mode keep (the bus hands it to the subscribers).
  static u32 ForwardNtf(CMtMsg* pcMsg, const std::string& strNewName);

  CAbstractIns* GetIns() const { return m_pcIns; }
};

// Posting for service code outside the modules: with dwDstFlag 1 the user
// data is set as GetMcOrPaDst does; mode 1 pops, mode 0 pushes the session
// string and empties it, any other mode empties it. 1 posted, 0 not (logged
// under "MDL_MTSERVICE"). Any thread.
u32 PostMsgToDispatch(CMtMsg* pcMsg, u32 dwPathMode, u32 dwDstFlag);

// "..._Req" -> "..._Rsp"; any other name gets "_Rsp" appended.
std::string MtSrvRspName(const std::string& strReqName);
// True for an error answer; *pdwCode (may be null) receives its code.
BOOL32 MtSrvIsErrAnswer(const CMtMsg& tMsg, u32* pdwCode);

// ---- The module table ------------------------------------------------------------

// Returns the module singleton, creating it on first use; a bound module is
// created with pcIns (the service instance), an unbound one ignores it.
typedef CMtServiceAbstractHandler* (*TMtSrvModuleGetter)(CAbstractIns* pcIns);

struct TMtSrvModuleRow {
  u32 dwIndex;
  const char* pchClass;
  BOOL32 bBound;              // created with the service instance
  TMtSrvModuleGetter pfGet;   // null: the slot stays empty
};
// The sixteen rows in index order.
const TMtSrvModuleRow* MtSrvModuleTable();
// The order in which CreateModules calls the getters (16 indices).
const u32* MtSrvModuleCreateOrder();

// Getters of the modules of this library, one per slot that it fills. Each
// is defined beside its module (src/ and src/handlers/).
CMtServiceAbstractHandler* MtSrvGetCfgModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetDiagnoseModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetAgentModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetUpgradeModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetSysCtrlModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetMiscModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetAccessModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetSecModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetRestModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetLoginModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetConfModule(CAbstractIns* pcIns);  // mtconf/
// The forwarding modules (unbound): instant messaging, video on demand, media
// processing, address book and call records, data conference.
CMtServiceAbstractHandler* MtSrvGetImModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetVodModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetMpModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetRecordModule(CAbstractIns* pcIns);
CMtServiceAbstractHandler* MtSrvGetDcsModule(CAbstractIns* pcIns);

// Holds the module table. Service task, except GetModule (any task; a module
// goes away when the instance stops).
class CMtServiceModulesMgr {
 public:
  static CMtServiceModulesMgr* GetInstance();
  virtual ~CMtServiceModulesMgr();

  // Fills the table by calling the getters in MtSrvModuleCreateOrder (bound
  // ones with pcIns), then Init of every module in index order 0..15.
  void CreateModules(CAbstractIns* pcIns);
  // The module of slot dwIndex, null when the slot is empty or dwIndex > 15.
  CMtServiceAbstractHandler* GetModule(u32 dwIndex);
  // Destroy of every module in index order, entries cleared.
  void DestroyModules();

  // Replaces the getter of one slot (null empties it) for instances started
  // afterwards; for tests and embedding. 0 for an index above 15, else 1.
  static BOOL32 SetGetter(u32 dwIndex, TMtSrvModuleGetter pfGet);
  // Back to the compiled-in table.
  static void ResetGetters();

 private:
  CMtServiceModulesMgr();
  friend class CMtServiceMsgHandlerMgr;
  static void DeleteInstance();
};

// Offers messages and platform events to the table. Bound to no instance;
// its own maps stay empty. Service task.
class CMtServiceMsgHandlerMgr : public CAbstractMsgHandler {
 public:
  static CMtServiceMsgHandlerMgr* GetInstance();
  // Creates the modules (CMtServiceModulesMgr::CreateModules).
  void Init(CAbstractIns* pcIns);
  // 1 when a module took it (first result of exactly 1, index order), else 0.
  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 HandleNexMsg(CMessage* pcMsg) override;
  // Empties the table and deletes both managers.
  static void DestroyInstance();

 private:
  CMtServiceMsgHandlerMgr();
  ~CMtServiceMsgHandlerMgr() override;
};

// The agent module's "is the running version the recommended one" report,
// called by the upgrade module. The agent module installs it at its Init and
// removes it (null) at its Destroy; without one the report is dropped.
typedef void (*TMtSrvRecommendVerReport)(BOOL32 bIsRecommond);
void MtSrvSetRecommendVerReport(TMtSrvRecommendVerReport pfReport);
TMtSrvRecommendVerReport MtSrvGetRecommendVerReport();

#endif  // MTSERVICE_MTSRVMODULE_H
