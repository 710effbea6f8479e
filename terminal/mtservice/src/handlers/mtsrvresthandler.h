// Module 3, CMtServiceRestHandler: the REST bridge between the terminal API
// ("Ev_MT_BLL_" names) and the REST application ("Ev_MT_" names). Every name
// of the renaming table (mtsrvresttable.h) goes through one forwarding
// engine that swaps the prefix and posts by the entry's route; payloads,
// sequence id and user data travel unread and unchanged, and log lines carry
// names only.
//
// Beyond renaming: the account-token request logs the platform address, the
// user-information reply also reaches the instant-messaging module, and the
// create-conference request is refused unless the call object is idle and is
// guarded by a 20,000 ms timer (event 29490) that answers for a silent
// platform with errorid 1004.
//
// Service task only (GetInstance, Init and Destroy while the instance starts
// and stops, the handlers in between).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVRESTHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVRESTHANDLER_H

#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"
#include "mtsrvresttable.h"

namespace mt {
class TSubsMsgID;
}  // namespace mt

#define MT_SRV_REST_CREATE_CONF_TIMER 29490u
#define MT_SRV_REST_CREATE_CONF_MS 20000u
// errorid of the bridge's own create-conference failure answer.
#define MT_SRV_REST_CREATE_CONF_FAILED 1004u
#define MT_SRV_REST_SUCCESS 1000u

class CMtServiceRestHandler : public CMtServiceAbstractHandler {
 public:
  // The module, created with pcIns on the first call; later calls ignore it.
  static CMtServiceRestHandler* GetInstance(CAbstractIns* pcIns);
  // Registration of the 299 names and event 29490, then the subscription.
  void Init() override;
  // Deletes the module and clears the pointer; nothing when there is none.
  void Destroy() override;

  // The 257 subscribed names, each once: every registered name but the
  // answers that come back by session string.
  static void BuildSubscription(mt::TSubsMsgID* ptList);

  // ---- Message handlers (reached through the message map) -----------------
  // An ordinary entry: its log line, the new name, the route. Always 1.
  u32 OnBridgeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRestGetPlatformAccountTokenReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRestGetPlatformAccountTokenRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRestQueryUserInfoRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRestCreateConferenceReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRestCreateConferenceRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Event 29490. An expiry of an earlier arming (already queued when the
  // timer was killed or armed again) is logged and ignored.
  u32 OnCreateConfOverTime(CMessage* pcMsg);

 private:
  friend class CMtSrvSingleton<CMtServiceRestHandler>;
  explicit CMtServiceRestHandler(CAbstractIns* pcIns);
  ~CMtServiceRestHandler() override;
  void RegisterMsgHandlers();
  // The failure answer "Ev_MT_BLL_RestCreateConference_Rsp" with errorid
  // 1004, addressed as tRouting is, posted by the route.
  static void PostCreateConfFailure(const CMtMsg& tRouting, u8 byRoute);

  // Session string and request path of the last forwarded create-conference
  // request, as they were after its push.
  CMtMsg m_cCreateConfReq;
  CMtSrvStampedTimer m_cCreateConfTimer;
  // The missing call object is reported once per module life.
  bool m_bNoCallStateLogged = false;
};

// The engine. Rename: the new name and, for a cleared entry, an empty
// session string. Forward: Rename, then the post by the route (the post's
// result). LogEntry: the entry's log lines, written before renaming.
void MtSrvRestRename(const TMtSrvRestName& tName, CMtMsg* pcMsg);
u32 MtSrvRestForward(const TMtSrvRestName& tName, CMtMsg* pcMsg);
void MtSrvRestLogEntry(const TMtSrvRestName& tName);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVRESTHANDLER_H
