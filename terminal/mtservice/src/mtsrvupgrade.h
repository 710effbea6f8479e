// The upgrade module (slot 9): renames the API side's upgrade commands and
// requests for the upgrade service and its answers and notifications back.
// It only renames: it never opens, loads or runs an upgrade file, so nothing
// downloaded runs from here; checking a package before installing it is the
// upgrade service's job. Payloads pass through unread (except the version
// check's TU32) and are never logged.
#ifndef MTSERVICE_SRC_MTSRVUPGRADE_H
#define MTSERVICE_SRC_MTSRVUPGRADE_H

#include "mtservice/mtsrvmodule.h"

enum EmMtSrvUpgradeKind : u32 {
  emMtSrvUpgradeCmd = 0,  // commands and notifications: empty session, keep
  emMtSrvUpgradeReq = 1,  // the asker goes onto the request path
  emMtSrvUpgradeRsp = 2,  // the newest hop becomes the session string
};

struct TMtSrvUpgradeRow {
  const char* pchFrom;
  const char* pchTo;
  EmMtSrvUpgradeKind emKind;
};

#define MT_SRV_UPGRADE_ROW_NUM 16u
// The rename rows in the order of registration and subscription.
const TMtSrvUpgradeRow* MtSrvUpgradeRows();

#define MT_SRV_CHECK_UPGRADE_RESULT_NTF "Ev_MT_CheckUpgradeResult_Ntf"

class CMtServiceUpgradeHandler : public CMtServiceAbstractHandler {
 public:
  static CMtServiceUpgradeHandler* GetInstance();
  void Init() override;
  void Destroy() override;

  // Every row but the version-check result.
  u32 OnRenameMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Forwards, then reports to the agent; 0 when the payload is not a TU32.
  u32 OnCheckUpgradeResultNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

 private:
  CMtServiceUpgradeHandler();
  ~CMtServiceUpgradeHandler() override;
};

#endif  // MTSERVICE_SRC_MTSRVUPGRADE_H
