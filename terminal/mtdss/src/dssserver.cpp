// The store's XML-RPC server: its methods, its connections and its task.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dssinner.h"
#include "dssstore.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "mtutils/mtutils.h"
#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexvos.h"
#include "xmlrpcpp/XmlRpcException.h"
#include "xmlrpcpp/XmlRpcServerMethod.h"
#include "xmlrpcpp/XmlRpcValue.h"

namespace {

using XmlRpc::XmlRpcValue;

// Serves the process-wide key store over XML-RPC on a loopback port. InitDSS creates the store,
// adds the methods to the server and starts one task, which looks for a port, reports through a
// semaphore and then serves until it is told to stop. That task runs the methods, and each of them
// takes the store's lock around its store access and answers with an array whose first element is
// a status. The control block's mutex puts starts and stops in sequence; where both locks are
// needed, it is taken before the store's lock. The store outlives a restart of the task, and
// QuitDSS deletes it.
static_assert(MTDSS_RPC_HEADER_MAX == MTRPC_HEADER_MAX && MTDSS_RPC_BODY_MAX == MTRPC_BODY_MAX &&
                  MTDSS_RPC_REQUEST_TIMEOUT_MS == MTRPC_TIMEOUT_MS,
              "the store documents the limits of its server");

// Counts the first try too: ten ports are tried at most, then the task gives up and the start
// reports failure.
constexpr int kMaxBindAttempts = 10;

// ---- Methods -------------------------------------------------------------------------

// Parameter i, or null when it is missing; another type gets a fault reply.
const XmlRpcValue* Param(XmlRpcValue& params, int i, XmlRpcValue::Type eType, const char* pchMethod) {
  // The size is tested before the access because indexing a non-const XmlRpcValue can grow its
  // array.
  if (params.getType() != XmlRpcValue::TypeArray || params.size() <= i) return nullptr;
  const XmlRpcValue& v = params[i];
  if (!v.valid()) return nullptr;
  if (v.getType() != eType) {
    MtLogWarn(MTDSS_RPC_LOG_TAG, "[%s]parameter %d of a wrong type", pchMethod, i + 1);
    throw XmlRpc::XmlRpcException(std::string(pchMethod) + ": parameter " + std::to_string(i + 1) +
                                  " of a wrong type");
  }
  return &v;
}

// A missing key is read as the empty string, which the store takes as a key like another.
std::string KeyParam(XmlRpcValue& params, const char* pchMethod) {
  const XmlRpcValue* v = Param(params, 0, XmlRpcValue::TypeString, pchMethod);
  return v != nullptr ? static_cast<const std::string&>(*v) : std::string();
}

// Resets the result before writing, so that indexing turns it into a fresh array. Methods with
// more to return add it as element 1 afterwards.
void SetStatus(XmlRpcValue& result, u32 dwStatus) {
  result = XmlRpcValue();
  result[0] = static_cast<int>(dwStatus);
}

// Stores one value. A missing second parameter counts as an empty value, so the key is still
// created or overwritten.
class CSetData : public XmlRpc::XmlRpcServerMethod {
 public:
  CSetData() : XmlRpcServerMethod("SetData", nullptr) {}
  std::string help() override { return "SetData"; }
  void execute(XmlRpcValue& params, XmlRpcValue& result) override {
    const std::string key = KeyParam(params, "SetData");
    const XmlRpcValue* v = Param(params, 1, XmlRpcValue::TypeBase64, "SetData");
    static const XmlRpcValue::BinaryData s_cEmpty;
    // Both branches are const lvalues of one type, so the reference binds to the request's own
    // bytes and a large value is not copied.
    const XmlRpcValue::BinaryData& data = v != nullptr ? static_cast<const XmlRpcValue::BinaryData&>(*v) : s_cEmpty;
    u32 status;
    // Tested on the full size, before the cast to u32 could shorten it, and without taking the
    // lock.
    if (data.size() > MTDSS_VALUE_MAX) {
      status = MTDSS_ERR_TOO_LONG;
    } else {
      std::lock_guard<std::mutex> g(DssStoreLock());
      CDssStore* s = DssStorePtr();
      status = s != nullptr ? s->Set(key, data.data(), static_cast<u32>(data.size())) : MTDSS_ERR_NO_NODE;
    }
    // A refused empty value is not logged, though the client still gets its status.
    if (status != MTDSS_OK && !data.empty())
      MtLogWarn(MTDSS_LOG_TAG, "[SetData]%s: %u bytes refused with %u", MtRpcLogText(key).c_str(),
                static_cast<u32>(data.size()), status);
    SetStatus(result, status);
  }
};

// Returns a value if it fits the capacity the client names. A 6-byte value asked for with capacity
// 5 gives the "buffer small" status and the number 6, so the client can come back with a larger
// buffer; with capacity 6 it gives the bytes.
class CGetData : public XmlRpc::XmlRpcServerMethod {
 public:
  CGetData() : XmlRpcServerMethod("GetData", nullptr), m_pbyBuf(new u8[MTDSS_VALUE_MAX]) {}
  std::string help() override { return "GetData"; }
  void execute(XmlRpcValue& params, XmlRpcValue& result) override {
    const std::string key = KeyParam(params, "GetData");
    const XmlRpcValue* c = Param(params, 1, XmlRpcValue::TypeInt, "GetData");
    const int capacity = c != nullptr ? static_cast<const int&>(*c) : 0;
    // Get reads this as the buffer size and overwrites it with the value's length. Set takes
    // nothing above MTDSS_VALUE_MAX, so the buffer is large enough for any stored value.
    u32 len = MTDSS_VALUE_MAX;
    u32 r;
    {
      std::lock_guard<std::mutex> g(DssStoreLock());
      CDssStore* s = DssStorePtr();
      r = s != nullptr ? s->Get(key, m_pbyBuf.get(), &len) : MTDSS_ERR_NO_KEY;
    }
    if (r != MTDSS_OK) {
      // Only a missing key or a missing store gets here, and the client is not told which of the
      // two it was.
      SetStatus(result, MTDSS_ERR_FAILED);
    } else if (static_cast<s64>(len) > capacity) {
      SetStatus(result, MTDSS_ERR_BUF_SMALL);
      result[1] = static_cast<int>(len);
    } else {
      SetStatus(result, MTDSS_OK);
      // Runs after the lock is released: the bytes are already in this method's buffer, and
      // XmlRpcValue makes its own copy of them.
      result[1] = XmlRpcValue(static_cast<void*>(m_pbyBuf.get()), static_cast<int>(len));
    }
  }

 private:
  std::unique_ptr<u8[]> m_pbyBuf;  // the server task's get buffer
};

// Many keys in one request, under one take of the store's lock.
class CSetDataBatch : public XmlRpc::XmlRpcServerMethod {
 public:
  CSetDataBatch() : XmlRpcServerMethod("SetDataBatch", nullptr) {}
  std::string help() override { return "SetDataBatch"; }
  void execute(XmlRpcValue& params, XmlRpcValue& result) override {
    const XmlRpcValue* list = Param(params, 0, XmlRpcValue::TypeArray, "SetDataBatch");
    const int n = list != nullptr ? list->size() : 0;
    // The whole request is refused here, with one status and no list of results.
    if (n > static_cast<int>(MTDSS_BATCH_MAX)) {
      MtLogWarn(MTDSS_LOG_TAG, "[SetDataBatch]%d entries refused, at most %u", n, MTDSS_BATCH_MAX);
      SetStatus(result, MTDSS_ERR_FAILED);
      return;
    }
    // Every entry is checked before any is stored.
    std::vector<std::pair<const std::string*, const XmlRpcValue::BinaryData*>> entries;
    // The entries are pointers into the request's parameters, so no key or value is copied. They
    // hold as long as params is left unchanged, which is until this method returns.
    entries.reserve(static_cast<size_t>(n));
    static const std::string s_strEmpty;
    static const XmlRpcValue::BinaryData s_cEmpty;
    for (int i = 0; i < n; i++) {
      // Param takes a non-const value but only reads it, so the cast changes nothing in the
      // request.
      XmlRpcValue& pair = const_cast<XmlRpcValue&>((*list)[i]);
      // A malformed entry ends the request with an exception. As nothing has been stored yet, a
      // fault reply means that no entry took effect.
      if (pair.getType() != XmlRpcValue::TypeArray)
        throw XmlRpc::XmlRpcException("SetDataBatch: entry " + std::to_string(i + 1) + " is no pair");
      const XmlRpcValue* k = Param(pair, 0, XmlRpcValue::TypeString, "SetDataBatch");
      const XmlRpcValue* v = Param(pair, 1, XmlRpcValue::TypeBase64, "SetDataBatch");
      entries.emplace_back(k != nullptr ? &static_cast<const std::string&>(*k) : &s_strEmpty,
                           v != nullptr ? &static_cast<const XmlRpcValue::BinaryData&>(*v) : &s_cEmpty);
    }
    // The preset is what each entry reports when there is no store: three entries then give 3, 3,
    // 3, while the request's own status is still 0.
    std::vector<u32> statuses(static_cast<size_t>(n), MTDSS_ERR_NO_NODE);
    {
      std::lock_guard<std::mutex> g(DssStoreLock());
      CDssStore* s = DssStorePtr();
      for (int i = 0; i < n && s != nullptr; i++) {
        const XmlRpcValue::BinaryData& data = *entries[static_cast<size_t>(i)].second;
        // Entries are stored in request order and independently: a refused one does not undo or
        // stop the others, and of two entries with one key the later wins.
        statuses[static_cast<size_t>(i)] =
            data.size() > MTDSS_VALUE_MAX
                ? MTDSS_ERR_TOO_LONG
                : s->Set(*entries[static_cast<size_t>(i)].first, data.data(), static_cast<u32>(data.size()));
      }
    }
    // Status 0 says that the batch was processed. Whether an entry was stored is told by its own
    // number in element 1.
    SetStatus(result, MTDSS_OK);
    XmlRpcValue out;
    // Makes the value an array even for n = 0, so an empty batch answers with an empty list.
    out.setSize(n);
    for (int i = 0; i < n; i++) {
      const u32 status = statuses[static_cast<size_t>(i)];
      if (status != MTDSS_OK && !entries[static_cast<size_t>(i)].second->empty())
        MtLogWarn(MTDSS_LOG_TAG, "[SetDataBatch]%s: %u bytes refused with %u",
                  MtRpcLogText(*entries[static_cast<size_t>(i)].first).c_str(),
                  static_cast<u32>(entries[static_cast<size_t>(i)].second->size()), status);
      out[i] = static_cast<int>(status);
    }
    result[1] = out;
  }
};

// Answers with success whether or not the key or the store exists, so deleting twice is no error
// for a client.
class CDelData : public XmlRpc::XmlRpcServerMethod {
 public:
  CDelData() : XmlRpcServerMethod("DelData", nullptr) {}
  std::string help() override { return "DelData"; }
  void execute(XmlRpcValue& params, XmlRpcValue& result) override {
    const std::string key = KeyParam(params, "DelData");
    {
      std::lock_guard<std::mutex> g(DssStoreLock());
      if (CDssStore* s = DssStorePtr()) s->Del(key);
    }
    SetStatus(result, MTDSS_OK);
  }
};

}  // namespace

struct CDssRpcMethods::TImpl {
  CSetData cSetData;
  CGetData cGetData;
  CDelData cDelData;
  CSetDataBatch cSetDataBatch;
};

CDssRpcMethods::CDssRpcMethods() : m_ptImpl(new TImpl) {}
CDssRpcMethods::~CDssRpcMethods() = default;

// The server is given pointers to the members of the implementation, so this object has to stay
// alive while the server can dispatch requests.
void CDssRpcMethods::AddTo(CMtRpcServer* pcServer) {
  pcServer->addMethod(&m_ptImpl->cSetData);
  pcServer->addMethod(&m_ptImpl->cGetData);
  pcServer->addMethod(&m_ptImpl->cDelData);
  pcServer->addMethod(&m_ptImpl->cSetDataBatch);
}

namespace {

// ---- Server control ------------------------------------------------------------------

struct TDssServerCtrl {
  std::mutex mu;  // serialises InitDSS, StartDSRpcServerTask and QuitDSS
  CMtRpcServer cServer{"DSRpcServer"};
  CDssRpcMethods cMethods;
  // Stays true after QuitDSS, because the server object and its method table live on; a later
  // InitDSS must not add them again.
  bool bMethodsAdded = false;
  // Given once by each server task and taken once by its starter, so its count is back at 0 before
  // the next start.
  SEMHANDLE hHandshake = nullptr;
  TASKHANDLE hTask = 0;
  std::atomic<bool> bStop{false};
  // False with a nonzero hTask means that the task ran out of ports.
  std::atomic<bool> bBound{false};
};

// Lives until the process ends: the server task may still run at exit.
TDssServerCtrl& Ctrl() {
  static TDssServerCtrl* s_ptCtrl = new TDssServerCtrl;
  return *s_ptCtrl;
}

std::atomic<u16> g_wPortVar{MTDSS_FIRST_PORT};
std::atomic<TDssBindFilter> g_pfBindFilter{nullptr};

// Moves up by a random step of 0 to 99, so the same port can come up again. Past the top it
// returns to the first port: 65530 plus 50 is 65580, above 65535.
u16 NextPort(u16 wPort) {
  const u32 next = static_cast<u32>(wPort) + MtGetRandom(100);
  return next > 0xFFFFu ? static_cast<u16>(MTDSS_FIRST_PORT) : static_cast<u16>(next);
}

// Leaves the port variable at the port that was bound. After ten failures it holds the port after
// the last one tried, since each failure advances it.
void* DssRpcServerTask(void* /*pParam*/) {
  TDssServerCtrl& c = Ctrl();
  u16 port = g_wPortVar.load();
  int fails = 0;
  for (; fails < kMaxBindAttempts; fails++) {
    // Loaded once per attempt, so the null test and the call see the same pointer even if a test
    // changes the filter meanwhile.
    const TDssBindFilter filter = g_pfBindFilter.load();
    if ((filter == nullptr || !filter(port)) && c.cServer.BindLoopback(port)) break;
    port = NextPort(port);
  }
  g_wPortVar.store(port);
  MtLogInfo(MTDSS_RPC_LOG_TAG, "[RpcServerTask] port =%d, times=%d", port, fails);
  const bool bound = fails < kMaxBindAttempts;
  if (!bound) MtLogWarn(MTDSS_RPC_LOG_TAG, "[RpcServerTask]no port could be bound, the store is not served");
  c.bBound.store(bound);
  c.cServer.EnableIntrospection();
  // Given on failure as well, as the starter waits without a time limit. Port and outcome are
  // stored before it, so the starter can read both once it wakes.
  NexSemGive(c.hHandshake);
  // Each pass waits for a request, a connection's time or the stop's wake.
  while (bound && !c.bStop.load()) c.cServer.Serve(-1);
  return nullptr;
}

// REQUIRES: c.mu held.
bool StartTaskLocked(TDssServerCtrl& c) {
  // Cleared before the task exists; a stop flag left from the last stop would end the new task
  // before its first request.
  c.bStop.store(false);
  c.bBound.store(false);
  c.hTask = NexTaskCreate(&DssRpcServerTask, "DSRpcServerTask", 100, 204800, nullptr, NEX_TASK_JOINABLE, nullptr);
  if (c.hTask == 0) {
    MtLogWarn(MTDSS_LOG_TAG, "[InitDSS]cannot create the server task");
    return false;
  }
  NexSemTake(c.hHandshake);
  return c.bBound.load();
}

// REQUIRES: c.mu held.
void StopTaskLocked(TDssServerCtrl& c) {
  if (c.hTask == 0) return;
  // The flag is set before the wake. The other way round, the task could wake, find the flag still
  // false and block in Serve again.
  c.bStop.store(true);
  c.cServer.Wake();
  if (!NexTaskJoin(c.hTask, 5000)) {
    MtLogWarn(MTDSS_LOG_TAG, "[DSS]server task did not end, cancelled");
    NexTaskTerminate(c.hTask);
  }
  c.hTask = 0;
  // Comes after the task was joined or cancelled, because the serving loop uses the same server
  // object.
  c.cServer.shutdown();
}

}  // namespace

int InitDSS(u16* pwPort) {
  TDssServerCtrl& c = Ctrl();
  std::lock_guard<std::mutex> g(c.mu);
  if (!IsNexInitd()) NexInit(1, 2500, nullptr, 512, 1024);
  // The library writes with write(): a client that left must not end the process.
  NexSockInit();
  MtLogRegModule(MTDSS_LOG_TAG, "mtdss", 0);
  MtLogRegModule(MTDSS_RPC_LOG_TAG, "mtdss", 0);
  MtDssRegCmd();
  // A second call while the server runs only reports the port; task, store and connections stay as
  // they are.
  if (c.hTask != 0 && c.bBound.load()) {
    if (pwPort != nullptr) *pwPort = g_wPortVar.load();
    return 1;
  }
  if (c.hHandshake == nullptr && !NexSemCCreate(&c.hHandshake, 0, 1)) {
    c.hHandshake = nullptr;
    MtLogWarn(MTDSS_LOG_TAG, "[InitDSS]cannot create the handshake semaphore");
    return 0;
  }
  {
    std::lock_guard<std::mutex> s(DssStoreLock());
    // An existing store is kept, so calling this again after a failed port search loses no values.
    if (DssStorePtr() == nullptr) DssStorePtr() = new CDssStore();
  }
  if (!c.bMethodsAdded) {
    c.cMethods.AddTo(&c.cServer);
    c.bMethodsAdded = true;
  }
  // A task whose binds all failed is still joinable.
  StopTaskLocked(c);
  MtLogInfo(MTDSS_LOG_TAG, "[InitDSS]create rpcserver task!\n");
  const bool bound = StartTaskLocked(c);
  // Written on failure too, so the caller must go by the return value and not by the port.
  if (pwPort != nullptr) *pwPort = g_wPortVar.load();
  MtLogInfo(MTDSS_LOG_TAG, "[InitDSS]end...\n");
  return bound ? 1 : 0;
}

// Restarts the task over the existing store. The search begins at the last stored port, so the
// server comes back on the same one if it is free. Before InitDSS or after QuitDSS it returns 0.
int StartDSRpcServerTask(u16* pwPort) {
  TDssServerCtrl& c = Ctrl();
  std::lock_guard<std::mutex> g(c.mu);
  bool ready;
  {
    std::lock_guard<std::mutex> s(DssStoreLock());
    ready = DssStorePtr() != nullptr && c.hHandshake != nullptr;
  }
  if (!ready) {
    MtLogWarn(MTDSS_LOG_TAG, "[StartDSRpcServerTask]the store was not started");
    return 0;
  }
  StopTaskLocked(c);
  const bool bound = StartTaskLocked(c);
  if (pwPort != nullptr) *pwPort = g_wPortVar.load();
  return bound ? 1 : 0;
}

void QuitDSS() {
  TDssServerCtrl& c = Ctrl();
  std::lock_guard<std::mutex> g(c.mu);
  MtLogInfo(MTDSS_LOG_TAG, "[QuitDSS]...\n");
  // The task goes first, as its methods use the store deleted next and it gives the semaphore
  // deleted after that.
  StopTaskLocked(c);
  {
    std::lock_guard<std::mutex> s(DssStoreLock());
    delete DssStorePtr();
    DssStorePtr() = nullptr;
  }
  if (c.hHandshake != nullptr) {
    NexSemDelete(c.hHandshake);
    c.hHandshake = nullptr;
  }
  // The next start searches from the first port again, as the first start did.
  g_wPortVar.store(MTDSS_FIRST_PORT);
}

void MtDssSetRpcMaxConnections(u32 dwMax) { Ctrl().cServer.SetMaxConnections(dwMax); }

void DssSetBindFilter(TDssBindFilter pfFilter) { g_pfBindFilter.store(pfFilter); }
void DssSetPortVar(u16 wPort) { g_wPortVar.store(wPort); }
u16 DssGetPortVar() { return g_wPortVar.load(); }
u32 DssRpcConnectionCount() { return Ctrl().cServer.Connections(); }
u64 DssRpcRequestCount() { return Ctrl().cServer.Requests(); }

// Waits while a start or a stop is in progress, since both hold the same mutex.
u64 DssRpcServerTaskCpuNs() {
  TDssServerCtrl& c = Ctrl();
  // The lock keeps the task from being joined while its clock is read.
  std::lock_guard<std::mutex> g(c.mu);
  return NexTaskCpuNs(c.hTask);
}
