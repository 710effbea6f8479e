// Shared helpers of the handler modules.
#include "mtsrvhandlerutil.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvpeerops.h"
#include "mtutils/mtaddr.h"
#include "enum.pb.h"

const TMtSrvRenameRow* MtSrvFindRenameRow(const TMtSrvRenameRow* ptRows, u32 dwNum,
                                          const std::string& strName) {
  for (u32 i = 0; i < dwNum; i++) {
    if (strName == ptRows[i].pchIn) return &ptRows[i];
  }
  return nullptr;
}

u32 MtSrvPostRenamed(CMtMsg* pcMsg, const TMtSrvRenameRow& tRow) {
  switch (tRow.emRoute) {
    case EmMtSrvRoute::Request:
      return CMtServiceAbstractHandler::ForwardReq(pcMsg, tRow.pchOut);
    case EmMtSrvRoute::Answer:
      return CMtServiceAbstractHandler::ForwardRsp(pcMsg, tRow.pchOut);
    case EmMtSrvRoute::Cleared:
      return CMtServiceAbstractHandler::ForwardNtf(pcMsg, tRow.pchOut);
    case EmMtSrvRoute::Unchanged:
      pcMsg->SetMsgId(tRow.pchOut);
      return CMtServiceAbstractHandler::PostTo(pcMsg, MT_SRV_PATH_KEEP);
  }
  return 0;
}

void MtSrvWriteKey(const char* pchKey, const google::protobuf::Message& tMsg) {
  if (mtDscSetData(pchKey, &tMsg) != 0) {
    MtLogWarn(MT_SRV_LOG_TAG, "[SRVLOGIN] set %s failed\n", pchKey);
  }
}

std::string MtSrvIpToDotted(u32 dwIp) {
  char achIp[MTUTILS_IPV4_STR_MAX + 1];
  MtIpU32ToStr(dwIp, achIp);
  return achIp;
}

void MtSrvHandlerRegLogTags() {
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] {
    MtLogRegModule(MT_SRV_LOG_TAG, "mtservice", 1);
    MtLogRegModule(MT_SRV_DIAG_LOG_TAG, "diagnose", 1);
    MtLogRegModule(MT_SRV_CONF_LOG_TAG, "mtconf", 1);
  });
}

// ---- Operations of the call objects and module 0 -------------------------------------------

namespace {
std::mutex g_cPeerOpsLock;
TMtSrvPeerOps g_tPeerOps = {};
}  // namespace

void MtSrvSetPeerOps(const TMtSrvPeerOps* ptOps) {
  std::lock_guard<std::mutex> g(g_cPeerOpsLock);
  if (ptOps == nullptr) {
    g_tPeerOps = TMtSrvPeerOps{};
  } else {
    g_tPeerOps = *ptOps;
  }
}

namespace {
void LogMissingOnce(std::atomic<bool>* pbLogged, const char* pchWhat) {
  if (!pbLogged->exchange(true)) MtLogWarn(MT_SRV_CONF_LOG_TAG, "[CMtCall] no %s yet, taken as %s", pchWhat,
                                           pchWhat[0] == 'p' ? "offline" : "unknown");
}
std::atomic<bool> g_bRosterLogged{false};
std::atomic<bool> g_bAddrBookLogged{false};
std::atomic<bool> g_bPresenceLogged{false};
}  // namespace

BOOL32 MtSrvPeerIsInRoster(const TMtSrvPeerOps& tOps, const std::string& strId) {
  if (tOps.pfIsInRoster == nullptr) {
    LogMissingOnce(&g_bRosterLogged, "roster");
    return FALSE;
  }
  return tOps.pfIsInRoster(strId.c_str());
}

BOOL32 MtSrvPeerIsInAddrBook(const TMtSrvPeerOps& tOps, const std::string& strId) {
  if (tOps.pfIsInAddrBook == nullptr) {
    LogMissingOnce(&g_bAddrBookLogged, "address book");
    return FALSE;
  }
  return tOps.pfIsInAddrBook(strId.c_str());
}

u32 MtSrvPeerOnlineState(const TMtSrvPeerOps& tOps) {
  if (tOps.pfGetOnlineState == nullptr) {
    LogMissingOnce(&g_bPresenceLogged, "presence");
    return mt::em_state_offline;
  }
  return tOps.pfGetOnlineState();
}

TMtSrvPeerOps MtSrvGetPeerOps() {
  std::lock_guard<std::mutex> g(g_cPeerOpsLock);
  return g_tPeerOps;
}
