// Start and stop of the "cfgsrv" application.
#include "mtconfigservice/mtconfigservice.h"

#include <mutex>

#include "mtcfginternal.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtconfigservice/mtcfgshowkey.h"
#include "mtlog/mtlog.h"
#include "nex/nex.h"
#include "service/mtcfgsrvins.h"

namespace {

std::mutex g_cStartLock;
bool g_bStarted = false;

}  // namespace

BOOL32 ConfigServiceStart(const void* pvParam) {
  std::lock_guard<std::mutex> g(g_cStartLock);
  mtcfg::RegLogModule();
  if (!IsNexInitd()) NexInit(0, 0, nullptr, 512, 1024);
  // A platform restarted since has lost the application: start it again.
  if (g_bStarted && NexAppExists(MTCFG_APP_ID)) return TRUE;
  g_bStarted = false;
  MtCfgRegCommands();
  LoadDebugCfgFile();
  // The load runs here, before the application exists: the data-share
  // store is filled when this returns.
  MtConfigServiceIns()->PrepareCfg();
  if (!CreateApp(&MtConfigServiceApp(), "cfgsrv", MTCFG_APP_ID, MTCFG_APP_PRIORITY, MTCFG_APP_QUEUE_LEN,
                 MTCFG_APP_STACK_SIZE, 0)) {
    MtLogError(MTCFG_LOG_TAG, "[ConfigServiceStart]CreateApp failed!\n");
    return FALSE;
  }
  g_bStarted = true;
  MtLogInfo(MTCFG_LOG_TAG, "[ConfigServiceStart]...\n");
  return TRUE;
}

BOOL32 ConfigServiceStop() {
  std::lock_guard<std::mutex> g(g_cStartLock);
  if (g_bStarted && !QuitApp(&MtConfigServiceApp())) {
    MtLogError(MTCFG_LOG_TAG, "[ConfigServiceStop]the application did not end\n");
    return FALSE;
  }
  // The task is gone: the database is free to close.
  MtConfigServiceIns()->CloseDb();
  g_bStarted = false;
  MtLogInfo(MTCFG_LOG_TAG, "[ConfigServiceStop]...\n");
  return TRUE;
}

u32 MtCfgSrvDbState() { return MtConfigServiceIns()->DbState(); }
