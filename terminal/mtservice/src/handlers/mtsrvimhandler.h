// Module 2, CMtServiceImHandler: the instant-messaging road between the API
// ("Ev_MT_BLL_Im" names) and the messaging service "im" ("Ev_MT_Im" names).
// Every row leaves as received (session string and path kept). Beside the
// renaming the module keeps the roster (the contacts seen in member pages
// and add answers) and the self online state that call control reads.
//
// Service task only: the handlers, IsInRoster, SetUserInfo and the state
// getter (call control and the REST bridge call them from their handlers).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVIMHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVIMHANDLER_H

#include <list>
#include <string>

#include "mtsrvfwd.h"
#include "mtsrvhandlerutil.h"
#include "mtsrvpeerops.h"
#include "structim.pb.h"

// A batch-add answer adds at most this many contacts.
#define MT_SRV_IM_BATCH_MAX 64u
#define MT_SRV_IM_USERINFO_OK 1000u

class CMtServiceImHandler : public CMtSrvFwdModule, public IMtSrvImUserInfo {
 public:
  static CMtServiceImHandler* GetInstance();
  // Deletes the module and clears the pointer; nothing when there is none.
  void Destroy() override;

  // 1 when an entry's e164 equals the id exactly (case-sensitive, no trimming).
  BOOL32 IsInRoster(const std::string& strId) const;
  // Fills the empty e164 of roster entries from a user-information reply whose
  // errorid is 1000 (matched by jid); another errorid is logged.
  void SetUserInfo(const CMtMsg& tRsp) override;
  // EmMtOnlineState; em_state_offline after Init.
  u32 GetSelfOnlineState() const { return m_dwSelfState; }
  const std::list<mt::TImFriendInfo>& Roster() const { return m_lstRoster; }

 protected:
  void InitState() override;
  u32 OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) override;

 private:
  friend class CMtSrvSingleton<CMtServiceImHandler>;
  explicit CMtServiceImHandler(CAbstractIns* pcIns);
  ~CMtServiceImHandler() override;

  void AddMember(const mt::TImMemberInfo& tInfo);
  // A member page entry replaces the one it describes again.
  void PutMember(const mt::TImMemberInfo& tInfo);
  void OnMemberAdded(const CMtMsg& tMsg);
  void OnMemberMoved(const CMtMsg& tMsg);
  void OnMemberJoined(const CMtMsg& tMsg);
  void OnMemberDeleted(const CMtMsg& tMsg);
  void OnBatchAdded(const CMtMsg& tMsg);

  std::list<mt::TImFriendInfo> m_lstRoster;
  u32 m_dwSelfState;
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVIMHANDLER_H
