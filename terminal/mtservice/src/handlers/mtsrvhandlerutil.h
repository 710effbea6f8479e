// Shared helpers of the handler modules: the rename-table engine, typed
// payload access, dotted IPv4 text and the log tags of the modules.
//
// Everything here runs on the service task (the engine posts through the
// module base, which may be called from any task).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVHANDLERUTIL_H
#define MTSERVICE_SRC_HANDLERS_MTSRVHANDLERUTIL_H

#include <mutex>
#include <string>

#include <google/protobuf/message.h>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdss/mtdss.h"
#include "mtmsg/mtmsg.h"
#include "mtservice/mtsrvmodule.h"
#include "nex/nextypes.h"

#define MT_SRV_DIAG_LOG_TAG "MDL_DIAGNOSE"
#define MT_SRV_CONF_LOG_TAG "MDL_MTCONF"

// How a renamed message travels on.
enum class EmMtSrvRoute : u32 {
  Request,    // the asker's session string goes onto the path, the session is emptied
  Answer,     // the newest hop becomes the session string again
  Cleared,    // the session string is emptied (commands, notifications)
  Unchanged,  // session string and path stay as received
};

// One row of a module's rename table: the message taken, the member name its
// log line shows, the name it leaves with and its route.
struct TMtSrvRenameRow {
  const char* pchIn;
  const char* pchMember;
  const char* pchOut;
  EmMtSrvRoute emRoute;
};

// The row whose pchIn equals the name; null when none does.
const TMtSrvRenameRow* MtSrvFindRenameRow(const TMtSrvRenameRow* ptRows, u32 dwNum,
                                          const std::string& strName);
// Renames *pcMsg by the row and posts it by the row's route (mode keep, pop
// for answers). 1 when posted. A request whose post fails gets an error
// answer (the module base does that).
u32 MtSrvPostRenamed(CMtMsg* pcMsg, const TMtSrvRenameRow& tRow);

// Payload dwIndex when it is a T, else null (absent or of another type).
template <class T>
T* MtSrvBodyAs(const CMtMsg* pcMsg, u32 dwIndex) {
  if (pcMsg == nullptr) return nullptr;
  google::protobuf::Message* pcBody = pcMsg->GetBody(dwIndex);
  if (pcBody == nullptr || pcBody->GetDescriptor() != T::descriptor()) return nullptr;
  return static_cast<T*>(pcBody);
}

// The first payload that is a T, from dwFrom on; null when there is none.
template <class T>
T* MtSrvFindBody(const CMtMsg* pcMsg, u32 dwFrom) {
  if (pcMsg == nullptr) return nullptr;
  for (u32 i = dwFrom; i < pcMsg->GetBodyNum(); i++) {
    if (T* p = MtSrvBodyAs<T>(pcMsg, i)) return p;
  }
  return nullptr;
}

// A module's process-wide pointer: Get creates the module on first use with
// the instance (later calls ignore it), Take clears the pointer and returns
// what it held, for Destroy to delete outside the lock.
template <class T>
class CMtSrvSingleton {
 public:
  T* Get(CAbstractIns* pcIns) {
    std::lock_guard<std::mutex> g(m_cLock);
    if (m_pcModule == nullptr) m_pcModule = new T(pcIns);
    return m_pcModule;
  }
  T* Take() {
    std::lock_guard<std::mutex> g(m_cLock);
    T* pcModule = m_pcModule;
    m_pcModule = nullptr;
    return pcModule;
  }

 private:
  std::mutex m_cLock;
  T* m_pcModule = nullptr;
};

// The message stored under a data-share key; the empty message when the read
// fails. Any task.
template <class T>
T MtSrvReadKey(const char* pchKey) {
  T tMsg;
  if (mtDscGetData(pchKey, &tMsg) != 0) tMsg.Clear();
  return tMsg;
}

// Stores the message under the key; a failure is logged (the callers go on:
// the next write stores again). Any task.
void MtSrvWriteKey(const char* pchKey, const google::protobuf::Message& tMsg);

// The module's stamped timers (an expiry queued before a kill or re-arm is
// stale): the instance base's.
using CMtSrvStampedTimer = CMtStampedTimer;

// "%d.%d.%d.%d" of dwIp, which holds the address in network byte order (its
// lowest-addressed byte first).
std::string MtSrvIpToDotted(u32 dwIp);

// Registers "MDL_MTSERVICE", "MDL_DIAGNOSE" and "MDL_MTCONF" once.
void MtSrvHandlerRegLogTags();

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVHANDLERUTIL_H
