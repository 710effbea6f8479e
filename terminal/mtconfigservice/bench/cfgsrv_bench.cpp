// The configuration service on its real SQLite file: a first start on an
// empty root (every default written in one transaction), a start on a full
// database, and one set command end to end (the store written, the command
// on the bus, the row written with a full file sync, the notification back
// to the writer), also with an unchanged value (no write). The disk decides
// the figures with a sync: each row shows the measured fdatasync time of a
// 4 KB write in the same folder (fdatasync_ms, a median of 20). The first
// start also shows its durable commits (commits, goal 1) and the exchanges
// with the data-share store (exchanges, goal at most 10 for 162 keys).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtconfigservice/mtcfgkeys.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtconfigservice/mtconfigservice.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdispatch/mtsubstable.h"
#include "dssinner.h"  // the store server's count of exchanges
#include "mtdss/mtdss.h"
#include "nex/nex.h"
#include "service/mtcfgsrvins.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

constexpr u16 kWriterApp = 251;
const char kKey[] = "emHD_Cfg_AecDebug";  // mt.TU32

std::atomic<u64> g_qwNtfs{0};

class CWriterIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg*, u32, u32) override {
    g_qwNtfs.fetch_add(1, std::memory_order_release);
    return TRUE;
  }
};
typedef zTemplate<CWriterIns, 1, CAppNoData, 0> CWriterApp;

u32 PostToBus(const CMtMsg& msg, u32 srcIid) {
  static thread_local std::vector<u8> buf(MT_MSG_MAX_LEN);
  u16 len = MT_MSG_MAX_LEN;
  if (!msg.Encode(buf.data(), len)) return 1;
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), len, 0, srcIid, 0);
}

bool WaitFor(const std::atomic<u64>& counter, u64 target) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (counter.load(std::memory_order_acquire) < target) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

std::string g_strRoot;
bool g_bSetUp = false;

CWriterApp& WriterApp() {
  // Never destroyed: its task may still run while statics go away.
  static CWriterApp* s_pcApp = new CWriterApp();
  return *s_pcApp;
}

void RemoveDb() {
  for (const char* f : {"/conf/mtcfg.db", "/conf/mtcfg.db-journal"}) unlink((g_strRoot + f).c_str());
}

// The platform, the store, dispatch, the path table below a temporary root
// and the writer application, once per process.
void Setup() {
  static bool s_bDone = [] {
    std::string tmpl = "/tmp/cfgsrv_bench_XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr) return false;
    g_strRoot = tmpl;
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    NexInitEx(&p);
    u16 port = 0;
    InitDSS(&port);
    InitDSSClient(port);
    MtDispatchStart(nullptr);
    MtCfgSetRootDir(g_strRoot.c_str(), 0);
    MtCfgSetRootDir(g_strRoot.c_str(), 1);
    MtCfgMakePaths();
    CreateApp(&WriterApp(), "cfgwriter", kWriterApp, 100, 4096, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    mt::TSubsMsgID list;
    list.add_msgid(MtCfgFindKey(kKey)->pchNtf);
    CMtMsg msg;
    msg.SetMsgId(EV_MT_SUBSCRIBE_CMD);
    msg.AddBody(&list);
    PostToBus(msg, MAKEIID(kWriterApp, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_bSetUp = true;
    return true;
  }();
  (void)s_bDone;
}

// Every task of the stack ends before main returns: none may run into the
// destruction of static objects.
void Teardown() {
  if (!g_bSetUp) return;
  ConfigServiceStop();
  QuitApp(&WriterApp());
  MtDispatchStop();
  QuitDSS();
  NexQuit();
  (void)!system(("rm -rf '" + g_strRoot + "'").c_str());
}

// The median time of writing 4 KB and fdatasync in the root, in ms.
double FdatasyncMs() {
  const std::string path = g_strRoot + "/fdatasync.probe";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  std::vector<char> block(4096, 'x');
  std::vector<double> ms;
  for (int i = 0; i < 20; i++) {
    const auto t0 = std::chrono::steady_clock::now();
    if (pwrite(fd, block.data(), block.size(), 0) != static_cast<ssize_t>(block.size()) || fdatasync(fd) != 0) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  close(fd);
  unlink(path.c_str());
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

bool StartAndWait() {
  if (!ConfigServiceStart(nullptr)) return false;
  while (MtConfigServiceIns()->m_emInsState.load() != MT_INS_STATE_RUNNING) std::this_thread::yield();
  return true;
}

void BM_FirstStartOnEmptyRoot(benchmark::State& state) {
  Setup();
  u64 exchanges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ConfigServiceStop();
    RemoveDb();
    const u64 before = DssRpcRequestCount();
    state.ResumeTiming();
    if (!StartAndWait()) state.SkipWithError("start failed");
    exchanges = DssRpcRequestCount() - before;
  }
  state.counters["keys"] = MTCFG_KEY_COUNT;
  // Data-share exchanges of the last first start (the store filled in batches).
  state.counters["exchanges"] = static_cast<double>(exchanges);
  state.counters["commits"] = MtConfigServiceIns()->DbCommits();
  state.counters["fdatasync_ms"] = FdatasyncMs();
}
BENCHMARK(BM_FirstStartOnEmptyRoot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartOnFullDatabase(benchmark::State& state) {
  Setup();
  ConfigServiceStop();
  RemoveDb();
  StartAndWait();  // fills the file
  for (auto _ : state) {
    state.PauseTiming();
    ConfigServiceStop();
    state.ResumeTiming();
    if (!StartAndWait()) state.SkipWithError("start failed");
  }
}
BENCHMARK(BM_StartOnFullDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): 1 a new value each time (a row written), 0 the same value.
void BM_SetCommandEndToEnd(benchmark::State& state) {
  Setup();
  ConfigServiceStop();
  StartAndWait();
  const bool bChange = state.range(0) != 0;
  const u32 dwWriter = MAKEIID(kWriterApp, 1);
  const char* pchCmd = MtCfgFindKey(kKey)->pchSetCmd;
  mt::TU32 v;
  u32 n = 1;
  for (auto _ : state) {
    v.set_value(bChange ? ++n : n);
    const u64 target = g_qwNtfs.load() + 1;
    if (mtDscSetData(kKey, &v) != 0) state.SkipWithError("store refused");
    CMtMsg cmd;
    cmd.SetMsgId(pchCmd);
    cmd.AddBody(&v);
    PostToBus(cmd, dwWriter);
    if (!WaitFor(g_qwNtfs, target)) {
      state.SkipWithError("no notification");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["fdatasync_ms"] = FdatasyncMs();
}
BENCHMARK(BM_SetCommandEndToEnd)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Teardown();
  return 0;
}
