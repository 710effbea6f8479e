// The instance of "cfgsrv" and its set-command map; for the service's
// sources and its tests.
#ifndef MTCONFIGSERVICE_SERVICE_MTCFGSRVINS_H
#define MTCONFIGSERVICE_SERVICE_MTCFGSRVINS_H

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "db/mtcfgsrvdb.h"
#include "mtabstractinstance/mtabstractinstance.h"

#define MTCFG_SETCMD_KEYS_MAX 4u
// Names tried for the backup of a damaged database: the plain name, then
// ".1" to ".<MTCFG_BACKUP_MAX>" after it.
#define MTCFG_BACKUP_MAX 99u

struct TCfgSetCmdInfo {
  std::string strSetCmd;
  std::string strNtf;  // empty: no notification
  u32 dwKeyNum = 0;    // valid entries of astrKeys
  std::string astrKeys[MTCFG_SETCMD_KEYS_MAX];
};

class CMtConfigServiceIns : public CAbstractIns {
 public:
  CMtConfigServiceIns();
  ~CMtConfigServiceIns() override;

  // Builds the tables and loads the database into the data-share store;
  // on the starting thread, before the application exists.
  void PrepareCfg();
  void LoadCfg();
  void BuildSetCmdMap();
  void CloseDb() {
    m_cDb.Close();
    m_dwDbState = 0;
  }
  u32 DbState() const { return m_dwDbState; }
  // Transactions the open database committed since it was opened.
  u32 DbCommits() const { return m_cDb.Commits(); }
  const std::map<std::string, TCfgSetCmdInfo>& SetCmdMap() const { return m_mapSetCmd; }

  BOOL32 InsInit(u32 dwParam) override;
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  BOOL32 MessageProc(CMessage* pcMsg) override;

 private:
  void AllocBuffers();
  // Opens the file; a damaged one is moved aside and replaced. Sets
  // m_dwDbState.
  void OpenDb(const char* pchPath);
  BOOL32 MoveAside(const std::string& strDb, const std::string& strBase);
  void SubscribeMsg();
  void SendStartResult();
  void SendKeepAlive();
  void ArmKeepAlive();
  BOOL32 OnCfgMsg(const TCfgSetCmdInfo& tInfo, CMtMsg* pcMsg);
  // Stores one key's value from the data-share store; false on failure.
  bool StoreKeyFromDss(const std::string& strKey);
  void OnRestoreDefaults(CMtMsg* pcMsg);
  // The message's bytes as the key's row: MTCFG_DB_* result.
  u32 UpdateKVByMsg(const std::string& strKey, const google::protobuf::Message* pcMsg);
  void PostToDispatch(const CMtMsg& cMsg);

  CMtCfgSrvSqliteDB m_cDb;
  std::atomic<u32> m_dwDbState{0};  // read by MtCfgSrvDbState on any task
  std::map<std::string, TCfgSetCmdInfo> m_mapSetCmd;
  // Heap buffers, made for the working instance only (the daemon's object
  // never loads): the encode buffer of posts, the data-share value and the
  // stored row.
  std::vector<u8> m_vecPostBuf;
  std::vector<u8> m_vecValue;
  std::vector<u8> m_vecStored;
};

typedef zTemplate<CMtConfigServiceIns, 1, CAppNoData, 0> CMtConfigServiceApp;
CMtConfigServiceApp& MtConfigServiceApp();
// Instance 1, the one that works.
CMtConfigServiceIns* MtConfigServiceIns();

#endif  // MTCONFIGSERVICE_SERVICE_MTCFGSRVINS_H
