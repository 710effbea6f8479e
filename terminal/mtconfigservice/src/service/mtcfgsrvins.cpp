// The "cfgsrv" instance: loading the database into the data-share store,
// set commands, restoring defaults, keep-alive.
#include "service/mtcfgsrvins.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "mtcfginternal.h"
#include "mtconfigservice/mtcfgdefault.h"
#include "mtconfigservice/mtcfgkeys.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtconfigservice/mtcfgshowkey.h"
#include "mtconfigservice/mtconfigservice.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdispatch/mtsubstable.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtutils/mtutils.h"
#include "mtmsg/mtsrvreport.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace pb = google::protobuf;

namespace {

// Texts from the bus are cut in log lines.
#define TXT "%.128s"

const char kCameraListKey[] = "emHD_Cfg_CameraList";

bool PathExists(const std::string& strPath) {
  struct stat tSt;
  return lstat(strPath.c_str(), &tSt) == 0 || errno != ENOENT;
}

// Renames without ever replacing an existing file. 0 done, EEXIST when the
// target exists, another errno on failure.
int RenameNoReplace(const std::string& strFrom, const std::string& strTo) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without the flag: test first (a backup appearing in
  // between is the only loss, and nothing else writes these names).
  if (PathExists(strTo)) return EEXIST;
  return MtRenameFile(strFrom.c_str(), strTo.c_str()) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

}  // namespace

CMtConfigServiceIns::CMtConfigServiceIns() : m_cDb(MTCFG_TABLE_NAME) {}

CMtConfigServiceIns::~CMtConfigServiceIns() {
  m_mapSetCmd.clear();
  m_cDb.Close();
}

void CMtConfigServiceIns::AllocBuffers() {
  if (m_vecPostBuf.empty()) m_vecPostBuf.resize(MTCFG_POST_BUF_LEN);
  if (m_vecValue.empty()) m_vecValue.resize(MTCFG_VALUE_MAX);
  if (m_vecStored.empty()) m_vecStored.resize(MTCFG_VALUE_MAX);
}

void CMtConfigServiceIns::PrepareCfg() {
  AllocBuffers();
  RegShowKeyFuncs();
  LoadCfg();
  BuildSetCmdMap();
}

// ---- Loading -----------------------------------------------------------------------------

BOOL32 CMtConfigServiceIns::MoveAside(const std::string& strDb, const std::string& strBase) {
  std::string strTarget;
  int nErr = EEXIST;
  for (u32 n = 0; n <= MTCFG_BACKUP_MAX && nErr == EEXIST; n++) {
    strTarget = n == 0 ? strBase : strBase + "." + std::to_string(n);
    nErr = RenameNoReplace(strDb, strTarget);
  }
  if (nErr != 0) {
    MtLogError(MTCFG_LOG_TAG,
               "[CMtConfigServiceIns::LoadCfg]the damaged database %s can't be moved aside (%s); it is left alone\n",
               strDb.c_str(), nErr == EEXIST ? "every backup name is taken" : strerror(nErr));
    return FALSE;
  }
  // A journal left next to the damaged file must not be played into the
  // new one: it goes along.
  for (const char* pchSuffix : {"-journal", "-wal", "-shm"}) {
    const std::string strSide = strDb + pchSuffix;
    if (!PathExists(strSide)) continue;
    const int nSideErr = RenameNoReplace(strSide, strTarget + pchSuffix);
    if (nSideErr != 0)
      MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::LoadCfg]%s can't be moved aside (%s)\n", strSide.c_str(),
                 strerror(nSideErr));
  }
  MtLogWarn(MTCFG_LOG_TAG, "[CMtConfigServiceIns::LoadCfg]the damaged database was moved to %s\n", strTarget.c_str());
  return TRUE;
}

void CMtConfigServiceIns::OpenDb(const char* pchPath) {
  // A new file's table waits for the defaults: one commit for both.
  if (m_cDb.OpenDBByPath(pchPath, TRUE)) {
    m_dwDbState = m_cDb.IsReadOnly() ? MTCFG_DB_STATE_READONLY : MTCFG_DB_STATE_OPEN;
    if (m_dwDbState == MTCFG_DB_STATE_READONLY)
      MtLogWarn(MTCFG_LOG_TAG,
                "[CMtConfigServiceIns::LoadCfg]the database %s is read-only: its values are loaded, changes are not "
                "stored\n",
                pchPath);
    return;
  }
  MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::LoadCfg]LoadCfg at path: %s  failed", pchPath);
  m_dwDbState = MTCFG_DB_STATE_MEMORY;
  if (m_cDb.OpenFailure() != MTCFG_DB_OPEN_CORRUPT) {
    MtLogError(MTCFG_LOG_TAG,
               "[CMtConfigServiceIns::LoadCfg]the database %s can't be used (code %d: %s); it is left alone, the "
               "service runs on defaults in memory and changes are not stored\n",
               pchPath, m_cDb.LastCode(), m_cDb.LastErrText());
    return;
  }
  char achBackup[MTCFG_PATH_MAX] = {};
  MtCfgGetFilePath(MTCFG_FILE_DB_BACKUP, achBackup, sizeof(achBackup), 0);
  if (!MoveAside(pchPath, achBackup)) {
    MtLogError(MTCFG_LOG_TAG,
               "[CMtConfigServiceIns::LoadCfg]the service runs on defaults in memory and changes are not stored\n");
    return;
  }
  if (!m_cDb.OpenDBByPath(pchPath, TRUE)) {
    MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::LoadCfg]OpenDBByPath again failed\n");
    MtLogError(MTCFG_LOG_TAG,
               "[CMtConfigServiceIns::LoadCfg]the service runs on defaults in memory and changes are not stored\n");
    return;
  }
  m_dwDbState = m_cDb.IsReadOnly() ? MTCFG_DB_STATE_READONLY : MTCFG_DB_STATE_OPEN;
}

void CMtConfigServiceIns::LoadCfg() {
  AllocBuffers();
  char achPath[MTCFG_PATH_MAX] = {};
  MtCfgGetFilePath(MTCFG_FILE_DB, achPath, sizeof(achPath), 0);
  OpenDb(achPath);

  CDefaultCfgRegistry* pcReg = CDefaultCfgRegistry::GetInstance();
  pcReg->BuildAllDefaults();
  const bool bWrite = m_dwDbState == MTCFG_DB_STATE_OPEN;
  // Every default of a first start in one transaction: one file sync.
  const bool bInTxn = bWrite && m_cDb.Begin();
  u32 dwLoaded = 0, dwDefaults = 0, dwStored = 0, dwStoreFailed = 0;
  // Every value goes to the data-share store at the end, in a few batches.
  std::vector<TDssSetItem> vecItems;
  std::set<size_t> setDefaults;  // the items that are defaults
  vecItems.reserve(MtCfgKeyCount());
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const TMtCfgKeyRow* ptRow = MtCfgKeyAt(i);
    const std::string strKey = ptRow->pchKey;
    u32 dwLen = 0;
    const u32 dwRead = m_dwDbState != MTCFG_DB_STATE_MEMORY
                           ? m_cDb.ReadKV(strKey, m_vecValue.data(), MTCFG_VALUE_MAX, &dwLen)
                           : MTCFG_DB_CLOSED;
    if (dwRead == MTCFG_DB_OK) {
      std::unique_ptr<pb::Message> pcValue = MtCfgNewValue(ptRow->pchKey);
      if (pcValue != nullptr && pcValue->ParseFromArray(m_vecValue.data(), static_cast<int>(dwLen))) {
        vecItems.push_back(TDssSetItem{strKey, std::string(reinterpret_cast<const char*>(m_vecValue.data()), dwLen),
                                       std::string()});
        dwLoaded++;
        continue;
      }
      MtLogError(MTCFG_LOG_TAG,
                 "[CMtConfigServiceIns::LoadCfg]the stored value of %s (%u bytes) is not a %s; the row is kept, the "
                 "default is used\n",
                 ptRow->pchKey, dwLen, ptRow->pchType);
    } else if (dwRead == MTCFG_DB_TOO_LONG) {
      MtLogError(MTCFG_LOG_TAG,
                 "[CMtConfigServiceIns::LoadCfg]the stored value of %s is %u bytes, above the limit %u; the row is "
                 "kept, the default is used\n",
                 ptRow->pchKey, dwLen, MTCFG_VALUE_MAX);
    } else if (dwRead == MTCFG_DB_FAILED) {
      MtLogError(MTCFG_LOG_TAG,
                 "[CMtConfigServiceIns::LoadCfg]%s can't be read (code %d: %s); the default is used\n",
                 ptRow->pchKey, m_cDb.LastCode(), m_cDb.LastErrText());
    }
    pb::Message* pcRaw = nullptr;
    if (pcReg->NewDefault(strKey, &pcRaw) != 1 || pcRaw == nullptr) continue;  // no default: no value
    std::unique_ptr<pb::Message> pcDefault(pcRaw);
    dwDefaults++;
    // Only a missing row gets the default: a row that is there stays.
    if (bWrite && dwRead == MTCFG_DB_NOT_FOUND) {
      if (UpdateKVByMsg(strKey, pcDefault.get()) == MTCFG_DB_OK) {
        dwStored++;
      } else {
        dwStoreFailed++;
      }
    }
    std::string strBytes;
    if (pcDefault->ByteSizeLong() <= MTDSS_VALUE_MAX && pcDefault->SerializeToString(&strBytes)) {
      vecItems.push_back(TDssSetItem{strKey, std::move(strBytes), pcDefault->GetDescriptor()->full_name()});
      setDefaults.insert(vecItems.size() - 1);
    } else {
      MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::LoadCfg]the data-share store refused the default of %s\n",
                 ptRow->pchKey);
    }
    if (strKey == kCameraListKey)
      MtLogInfo(MTCFG_LOG_TAG, "[CMtConfigServiceIns::LoadCfg] Default:\n%s",
                MtRedactedDebugString(*pcDefault).c_str());
  }
  if (bInTxn && !m_cDb.Commit()) {
    MtLogError(MTCFG_LOG_TAG,
               "[CMtConfigServiceIns::LoadCfg]the defaults could not be stored (code %d: %s); they are used from "
               "memory\n",
               m_cDb.LastCode(), m_cDb.LastErrText());
    m_cDb.Rollback();
    dwStored = 0;
  }
  // A new table whose defaults were not written still gets its commit.
  if (m_cDb.InTxn() && !m_cDb.Commit()) m_cDb.Rollback();
  std::vector<int> vecResults;
  SetDataBatch(vecItems, &vecResults);
  for (size_t i = 0; i < vecItems.size(); i++) {
    if (vecResults[i] == 0) continue;
    if (setDefaults.count(i) != 0)
      MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::LoadCfg]the data-share store refused the default of %s\n",
                 vecItems[i].strKey.c_str());
    else
      MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::LoadCfg]the data-share store refused %s (%u bytes)\n",
                 vecItems[i].strKey.c_str(), static_cast<u32>(vecItems[i].strValue.size()));
  }
  MtLogInfo(MTCFG_LOG_TAG,
            "[CMtConfigServiceIns::LoadCfg]%u keys loaded, %u defaults used, %u defaults stored, %u not stored\n",
            dwLoaded, dwDefaults, dwStored, dwStoreFailed);
}

void CMtConfigServiceIns::BuildSetCmdMap() {
  m_mapSetCmd.clear();
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const TMtCfgKeyRow* ptRow = MtCfgKeyAt(i);
    if (m_mapSetCmd.count(ptRow->pchSetCmd) != 0) continue;  // the first row keeps it
    TCfgSetCmdInfo tInfo;
    tInfo.strSetCmd = ptRow->pchSetCmd;
    tInfo.strNtf = ptRow->pchNtf;
    tInfo.dwKeyNum = 1;
    tInfo.astrKeys[0] = ptRow->pchKey;
    m_mapSetCmd.emplace(tInfo.strSetCmd, tInfo);
  }
}

// ---- Running -----------------------------------------------------------------------------

BOOL32 CMtConfigServiceIns::InsInit(u32 dwParam) {
  AllocBuffers();
  SubscribeMsg();
  SendStartResult();
  ArmKeepAlive();
  return TRUE;
}

void CMtConfigServiceIns::SubscribeMsg() {
  mt::TSubsMsgID tList;
  tList.add_msgid(MTCFG_RESTORE_CMD);
  for (const auto& tEntry : m_mapSetCmd) tList.add_msgid(tEntry.first);
  MtLogInfo(MTCFG_LOG_TAG, "[CMtConfigServiceIns::SubscribeMsg]nSize->%d\n", static_cast<int>(tList.ByteSizeLong()));
  CMtMsg cMsg;
  cMsg.SetMsgId(EV_MT_SUBSCRIBE_CMD);
  cMsg.AddBody(&tList);
  PostToDispatch(cMsg);
}

void CMtConfigServiceIns::SendStartResult() {
  CMtSrvReport cReport;
  PostToDispatch(cReport.StartResult(TRUE, "ConfigService", MTCFG_APP_ID, MTCFG_KEEPALIVE_MS,
                                     "ConfigServiceVer:"));
}

void CMtConfigServiceIns::SendKeepAlive() {
  KillTimer(EV_MT_CFG_KEEPALIVE_TIMER);
  CMtSrvReport cReport;
  PostToDispatch(cReport.KeepAlive(TRUE, MTCFG_APP_ID));
  ArmKeepAlive();
}

void CMtConfigServiceIns::ArmKeepAlive() {
  const u32 dwRet = SetTimer(EV_MT_CFG_KEEPALIVE_TIMER, MTCFG_KEEPALIVE_MS);
  if (dwRet != 0)
    MtLogWarn(MTCFG_LOG_TAG, "[CMtConfigServiceIns::SendKeepAlive]the keep-alive timer can't be armed (ret:%u)\n",
              dwRet);
}

void CMtConfigServiceIns::PostToDispatch(const CMtMsg& cMsg) {
  AllocBuffers();
  u16 wLen = static_cast<u16>(m_vecPostBuf.size());
  if (!cMsg.Encode(m_vecPostBuf.data(), wLen)) {
    MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::PostToDispatch]cMsg.Encode failed!\n");
    return;
  }
  const u32 dwRet = NexPost(MT_DISPATCH_IID, EV_MT_MSG, m_vecPostBuf.data(), wLen, 0, MTCFG_IID, 0, 2000);
  if (dwRet != 0)
    MtLogWarn(MTCFG_LOG_TAG, "[CMtConfigServiceIns::PostToDispatch]post of " TXT " refused (ret:%u)\n",
              cMsg.GetMsgId().c_str(), dwRet);
}

BOOL32 CMtConfigServiceIns::MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) {
  if (pcMsg == nullptr) return FALSE;
  const std::string& strId = pcMsg->GetMsgId();
  if (strId == MTCFG_RESTORE_CMD) {
    OnRestoreDefaults(pcMsg);
    return TRUE;
  }
  auto it = m_mapSetCmd.find(strId);
  if (it == m_mapSetCmd.end()) {
    MtLogInfo(MTCFG_LOG_TAG, "[CMtConfigServiceIns::MessageProc]not find the msg related to strMsgId->" TXT "\n",
              strId.c_str());
    return FALSE;
  }
  return OnCfgMsg(it->second, pcMsg);
}

BOOL32 CMtConfigServiceIns::MessageProc(CMessage* pcMsg) {
  if (pcMsg == nullptr) return FALSE;
  if (pcMsg->event == EV_MT_CFG_KEEPALIVE_TIMER) SendKeepAlive();
  return TRUE;
}

bool CMtConfigServiceIns::StoreKeyFromDss(const std::string& strKey) {
  u32 dwLen = MTCFG_VALUE_MAX;
  const int nRet = GetData(strKey, m_vecValue.data(), &dwLen);
  if (nRet != 0) {
    MtLogWarn(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnCfgMsg]key(%s) get cfg data failed(ret:%d, Len:%d)\n",
              strKey.c_str(), nRet, static_cast<int>(dwLen));
    return false;
  }
  const TMtCfgKeyRow* ptRow = MtCfgFindKey(strKey.c_str());
  std::unique_ptr<pb::Message> pcValue = MtCfgNewValue(strKey.c_str());
  if (ptRow == nullptr || pcValue == nullptr || !pcValue->ParseFromArray(m_vecValue.data(), static_cast<int>(dwLen))) {
    MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnCfgMsg]key(%s) value of %u bytes is not a %s; not stored\n",
               strKey.c_str(), dwLen, ptRow != nullptr ? ptRow->pchType : "known type");
    return false;
  }
  if (m_dwDbState == MTCFG_DB_STATE_MEMORY || !m_cDb.IsOpen()) {
    MtLogError(MTCFG_LOG_TAG,
               "[CMtConfigServiceIns::OnCfgMsg]key(%s) not stored: the service runs without its database\n",
               strKey.c_str());
    return false;
  }
  u32 dwStored = 0;
  if (m_cDb.ReadKV(strKey, m_vecStored.data(), MTCFG_VALUE_MAX, &dwStored) == MTCFG_DB_OK && dwStored == dwLen &&
      (dwLen == 0 || memcmp(m_vecStored.data(), m_vecValue.data(), dwLen) == 0)) {
    MtLogInfo(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnCfgMsg]the data is same as last! dwLen->%d\n",
              static_cast<int>(dwLen));
    return true;
  }
  // No row yet (a key without default) is no reason not to store it.
  const u32 dwRet = m_cDb.UpdateKV(strKey, m_vecValue.data(), dwLen);
  if (dwRet != MTCFG_DB_OK) {
    MtLogError(MTCFG_LOG_TAG,
               "[CMtConfigServiceIns::OnCfgMsg]update KV to db failed(key:%s, ret:%u, Len:%u, code:%d: %s)\n",
               strKey.c_str(), dwRet, dwLen, m_cDb.LastCode(), m_cDb.LastErrText());
    return false;
  }
  return true;
}

BOOL32 CMtConfigServiceIns::OnCfgMsg(const TCfgSetCmdInfo& tInfo, CMtMsg* pcMsg) {
  MtLogInfo(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnCfgMsg]strSetCmdMsg->%s\n", tInfo.strSetCmd.c_str());
  // A value above the limit never reached the store, which still holds the
  // old one: a notification carrying it would announce what isn't stored.
  for (u32 i = 0; i < pcMsg->GetBodyNum(); i++) {
    const pb::Message* pcBody = pcMsg->GetBody(i);
    const size_t dwSize = pcBody != nullptr ? pcBody->ByteSizeLong() : 0;
    if (dwSize > MTCFG_VALUE_MAX) {
      MtLogError(MTCFG_LOG_TAG,
                 "[CMtConfigServiceIns::OnCfgMsg]%s: body %u is %zu bytes, above the limit %u; not stored, no "
                 "notification\n",
                 tInfo.strSetCmd.c_str(), i, dwSize, MTCFG_VALUE_MAX);
      return FALSE;
    }
  }
  bool bOk = true;
  const u32 dwKeyNum = tInfo.dwKeyNum < MTCFG_SETCMD_KEYS_MAX ? tInfo.dwKeyNum : MTCFG_SETCMD_KEYS_MAX;
  for (u32 i = 0; i < dwKeyNum; i++) {
    if (!StoreKeyFromDss(tInfo.astrKeys[i])) bOk = false;
  }
  // The notification says "stored": a failure sends none.
  if (!bOk) {
    MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnCfgMsg]%s failed; no notification\n", tInfo.strSetCmd.c_str());
    return FALSE;
  }
  if (tInfo.strNtf.empty()) return TRUE;
  pcMsg->SetSessionId("");
  pcMsg->SetMsgId(tInfo.strNtf);
  PostToDispatch(*pcMsg);
  return TRUE;
}

u32 CMtConfigServiceIns::UpdateKVByMsg(const std::string& strKey, const pb::Message* pcMsg) {
  if (pcMsg == nullptr) return MTCFG_DB_CLOSED;
  AllocBuffers();
  const size_t dwSize = pcMsg->ByteSizeLong();
  u32 dwRet = MTCFG_DB_TOO_LONG;
  if (dwSize <= MTCFG_VALUE_MAX) {
    dwRet = pcMsg->SerializeToArray(m_vecStored.data(), static_cast<int>(dwSize))
                ? m_cDb.UpdateKV(strKey, m_vecStored.data(), static_cast<u32>(dwSize))
                : MTCFG_DB_FAILED;
  }
  if (dwRet != MTCFG_DB_OK)
    MtLogError(MTCFG_LOG_TAG, "update KV failed (key:%s, ret:%u, Len:%u)\n", strKey.c_str(), dwRet,
               static_cast<u32>(dwSize));
  return dwRet;
}

void CMtConfigServiceIns::OnRestoreDefaults(CMtMsg* pcMsg) {
  if (pcMsg == nullptr || pcMsg->GetBody(0) == nullptr) return;
  const auto* ptList = dynamic_cast<const mt::TMTRestoreDefaultCfgInfo*>(pcMsg->GetBody(0));
  if (ptList == nullptr) {
    MtLogWarn(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnRestoreDefaults]body 0 is a " TXT ", not a key list\n",
              pcMsg->GetBody(0)->GetTypeName().c_str());
    return;
  }
  const int nCount = ptList->key_list_size();
  MtLogInfo(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnRestoreDefaults]nCount->%d\n", nCount);
  CDefaultCfgRegistry* pcReg = CDefaultCfgRegistry::GetInstance();
  for (int i = 0; i < nCount; i++) {
    const std::string& strKey = ptList->key_list(i);
    MtLogInfo(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnRestoreDefaults]i->%d, strKey->" TXT "\n", i, strKey.c_str());
    pb::Message* pcRaw = nullptr;
    const TMtCfgKeyRow* ptRow = MtCfgFindKey(strKey.c_str());
    if (ptRow == nullptr || pcReg->NewDefault(strKey, &pcRaw) != 1 || pcRaw == nullptr) {
      MtLogInfo(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnRestoreDefaults]" TXT " has no default; skipped\n",
                strKey.c_str());
      continue;
    }
    std::unique_ptr<pb::Message> pcDefault(pcRaw);
    if (UpdateKVByMsg(strKey, pcDefault.get()) != MTCFG_DB_OK) {
      MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnRestoreDefaults]%s: the default was not stored; no "
                 "notification\n", ptRow->pchKey);
      continue;
    }
    // Readers of the notification read the store: it holds the default first.
    if (mtDscSetData(strKey, pcDefault.get()) != 0) {
      MtLogError(MTCFG_LOG_TAG, "[CMtConfigServiceIns::OnRestoreDefaults]%s: the data-share store refused the "
                 "default; no notification\n", ptRow->pchKey);
      continue;
    }
    if (ptRow->pchNtf == nullptr || ptRow->pchNtf[0] == '\0') continue;
    CMtMsg cNtf;
    cNtf.SetMsgId(ptRow->pchNtf);
    cNtf.AddBody(pcDefault.get());
    PostToDispatch(cNtf);
  }
  CMtMsg cDone;
  cDone.SetMsgId(MTCFG_RESTORE_NTF);
  PostToDispatch(cDone);
}

CMtConfigServiceApp& MtConfigServiceApp() {
  // Never destroyed: the process may end while the task still runs.
  static CMtConfigServiceApp* s_pcApp = new CMtConfigServiceApp();
  return *s_pcApp;
}

CMtConfigServiceIns* MtConfigServiceIns() {
  return static_cast<CMtConfigServiceIns*>(MtConfigServiceApp().GetInstance(1));
}
