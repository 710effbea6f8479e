// Parts of the store shared between its sources, and seams for its tests.
#ifndef MTDSS_DSSINNER_H
#define MTDSS_DSSINNER_H

#include <memory>
#include <string>

#include "mtdss/mtdsstesting.h"
#include "nex/nextypes.h"

#define MTDSS_LOG_TAG "MDL_DSSERVER"
#define MTDSS_RPC_LOG_TAG "MDL_RPCSERVER"

// The message type last stored or read under a key through mtDscSetData or
// mtDscGetData, so the console can print a value with secrets masked.
// "" when unknown. Any task.
void DssRecordKeyType(const std::string& strKey, const std::string& strType);
std::string DssKeyType(const std::string& strKey);

class CMtRpcServer;

// The store's methods "SetData", "GetData", "DelData" and "SetDataBatch" on the process-wide
// store (DssStorePtr()); the store's server serves one set, a fuzz target
// may feed another. They must outlive the server they are added to.
class CDssRpcMethods {
 public:
  CDssRpcMethods();
  ~CDssRpcMethods();
  CDssRpcMethods(const CDssRpcMethods&) = delete;
  CDssRpcMethods& operator=(const CDssRpcMethods&) = delete;
  void AddTo(CMtRpcServer* pcServer);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> m_ptImpl;
};

// Test seams. A bind filter refuses the ports it returns TRUE for, as if
// they were taken. The port variable is where the next bind starts.
typedef BOOL32 (*TDssBindFilter)(u16 wPort);
void DssSetBindFilter(TDssBindFilter pfFilter);
void DssSetPortVar(u16 wPort);
u16 DssGetPortVar();
// Connections the server holds now.
u32 DssRpcConnectionCount();
// Reads of the clock by the clients waiting for an answer, process-wide.
u64 DssClientWaitPasses();

#endif  // MTDSS_DSSINNER_H
