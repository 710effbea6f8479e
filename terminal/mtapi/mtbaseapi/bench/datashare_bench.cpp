// The data share against its store:
//   BM_GetMTU           10,000 calls of VtxMt_GetMTUCfg in all, from 1 and 8
//                       threads; x_dsc is a call's time as a multiple of one
//                       mtDscGetData of the same key on the same thread, the
//                       two timed in turns (the median of the turns' ratios).
//   BM_GetMatrixScheme  the same with 1,000 calls of the largest record's
//                       getter (VtxMt_GetVideoMatrixSchemeCfg, some 200 KiB).
//   BM_RestoreBurst     what a restore of the defaults brings: one
//                       notification of every data-share row posted at once
//                       by a service application through dispatch; latency
//                       of each from its post to the observer (p50_us,
//                       p99_us) and the notifications that raised nothing.
#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtapiutil.h"
#include "mtbaseapi/mtapimsgins.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtmsg/mtmsg.h"
#include "mtmsg/mtroutestr.h"
#include "nex/nex.h"
#include "nimbobench/turns.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr u16 kSenderApp = 243;
using Clock = std::chrono::steady_clock;

double NowNs() {
  return std::chrono::duration<double, std::nano>(Clock::now().time_since_epoch()).count();
}

// ---- The observer ----------------------------------------------------------------------

std::mutex g_cLock;
std::map<u32, std::deque<double>> g_mapPending;  // event -> send times, oldest first
std::vector<double> g_vecLatUs;
std::atomic<u32> g_dwGot{0};

u32 OnEvent(u32 dwEventId, const void*, const void*, u32, u32, u32) {
  const double now = NowNs();
  std::lock_guard<std::mutex> g(g_cLock);
  auto it = g_mapPending.find(dwEventId);
  if (it == g_mapPending.end() || it->second.empty()) return 0;
  g_vecLatUs.push_back((now - it->second.front()) / 1000.0);
  it->second.pop_front();
  g_dwGot.fetch_add(1, std::memory_order_release);
  return 0;
}

// ---- Set-up ------------------------------------------------------------------------------

void StartOnce() {
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] {
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    NexInitEx(&p);
    MtDispatchStart(nullptr);
    u16 port = 0;
    InitDSS(&port);
    InitDSSClient(port);
    VtxMt_BSInitalize(0);
    VtxMt_SetNotifyCallback(&OnEvent);
    while (static_cast<CMtApiMsgIns*>(MtApiApp().GetInstance(1))->m_emInsState.load() != MT_INS_STATE_RUNNING)
      std::this_thread::yield();
    u32 id = 0;
    VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1);
    mt::TU32 mtu;
    mtu.set_value(1500);
    mtDscSetData("emMt_Cfg_MTU", &mtu);
    // Four schemes of the largest record, each with its ports.
    mt::TMTAllVideoMatrixScheme all;
    all.set_schemeid(2);
    for (u32 s = 0; s < 4; s++) {
      mt::TMTVideoMatrixScheme* m = all.add_tmatrixscheme();
      m->set_schemeid(s + 1);
      m->set_schemename("scheme-" + std::to_string(s));
      for (int k = 0; k < 4; k++) {
        m->add_tinportmode();
        m->add_toutportmode();
        m->add_toutport2inport();
      }
    }
    mtDscSetData("emHD_Cfg_VideoMatrixScheme", &all);
  });
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * q)];
}

// Every iteration times a turn of `turn` calls of the store's client and one
// of the getter on this thread (which goes first alternates), so both sides
// of x_dsc, the median of the turns' ratios, ran under the same load; the
// counters of one thread's share.
template <class Msg, class Getter>
void GetterAgainstStore(benchmark::State& state, const char* key, int turn, Getter get) {
  StartOnce();
  Msg msg;
  std::vector<double> us;
  us.reserve(static_cast<size_t>(state.max_iterations * turn));
  nimbobench::Turns turns(state.thread_index() % 2 == 0);
  auto storeTurn = [&] {
    const auto d0 = Clock::now();
    for (int i = 0; i < turn; i++)
      if (mtDscGetData(key, &msg) != 0) state.SkipWithError("mtDscGetData failed");
    return std::chrono::duration<double, std::nano>(Clock::now() - d0).count();
  };
  auto getterTurn = [&] {
    double ns = 0;
    for (int i = 0; i < turn; i++) {
      const auto t0 = Clock::now();
      if (get() != 0) state.SkipWithError("getter failed");
      const double one = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
      us.push_back(one / 1000.0);
      ns += one;
    }
    return ns;
  };
  for (auto _ : state) turns.Round(getterTurn, storeTurn);
  const double calls = static_cast<double>(state.iterations()) * turn;
  state.counters["dsc_us"] = benchmark::Counter(calls > 0 ? turns.ReferenceTotal() / calls / 1000.0 : 0, benchmark::Counter::kAvgThreads);
  state.counters["x_dsc"] = benchmark::Counter(turns.Ratio(), benchmark::Counter::kAvgThreads);
  state.counters["p50_us"] = benchmark::Counter(Percentile(us, 0.50), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(Percentile(us, 0.99), benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(state.iterations() * turn);
}

// 10,000 getter calls in all, in turns of 25.
void BM_GetMTU(benchmark::State& state) {
  GetterAgainstStore<mt::TU32>(state, "emMt_Cfg_MTU", 25, [] {
    u32 v = 0;
    return VtxMt_GetMTUCfg(&v, 1) == 0 && v == 1500 ? 0 : 1;
  });
}
BENCHMARK(BM_GetMTU)->Threads(1)->Iterations(400)->UseRealTime();
BENCHMARK(BM_GetMTU)->Threads(8)->Iterations(50)->UseRealTime();

// 1,000 calls in all, in turns of 5.
void BM_GetMatrixScheme(benchmark::State& state) {
  auto rec = std::make_unique<TMTAllVideoMatrixScheme_Api>();
  TMTAllVideoMatrixScheme_Api* p = rec.get();
  GetterAgainstStore<mt::TMTAllVideoMatrixScheme>(state, "emHD_Cfg_VideoMatrixScheme", 5,
                                                  [p] { return VtxMt_GetVideoMatrixSchemeCfg(p, 1); });
}
BENCHMARK(BM_GetMatrixScheme)->Threads(1)->Iterations(200)->UseRealTime();
BENCHMARK(BM_GetMatrixScheme)->Threads(8)->Iterations(25)->UseRealTime();

// One encoded notification per row, as the configuration service would send
// them: addressed to session 1 when the session does not subscribe the name.
struct TNtf {
  u32 dwEvent;
  std::string strBuf;
};

std::vector<TNtf> RestoreNotifications() {
  std::vector<TNtf> out;
  std::string session;
  MtMakeSessionStr(0, MAKEIID(MT_API_APPID, 1), session);
  for (u32 i = 0; i < MtDsNtfCount(); i++) {
    const TMtDsNtfRow* r = MtDsNtfAt(i);
    const google::protobuf::Descriptor* d =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(r->pchBody);
    if (d == nullptr) continue;
    const std::string name = r->pchName;
    bool subscribed = false;
    for (const char* s : g_apchMtBaseSubsNames) subscribed = subscribed || name == s;
    CMtMsg m;
    m.SetMsgId(name);
    if (!subscribed) m.SetSessionId(session);
    mt::TS32 s32;
    mt::TU32 u32v;
    mt::TBOOL32 b;
    if (name == "Ev_MT_BLL_SetVidImgParam_Ntf") {
      for (int k = 0; k < 4; k++) m.AddBody(&s32);
    } else if (name == "Ev_MT_BLL_SetCommEnable_Ntf") {
      m.AddBody(&u32v);
      m.AddBody(&b);
    } else {
      m.AddBody(const_cast<google::protobuf::Message*>(
          google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)));
    }
    TNtf n;
    n.dwEvent = r->dwEvent;
    m.EncodeToString(n.strBuf);
    out.push_back(n);
  }
  return out;
}

void BM_RestoreBurst(benchmark::State& state) {
  StartOnce();
  const std::vector<TNtf> ntfs = RestoreNotifications();
  double silent = 0;
  {
    std::lock_guard<std::mutex> g(g_cLock);
    g_vecLatUs.clear();
  }
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> g(g_cLock);
      g_mapPending.clear();
    }
    g_dwGot = 0;
    const auto t0 = Clock::now();
    u32 posted = 0;
    for (const TNtf& n : ntfs) {
      {
        std::lock_guard<std::mutex> g(g_cLock);
        g_mapPending[n.dwEvent].push_back(NowNs());
      }
      if (NexPost(MT_DISPATCH_IID, EV_MT_MSG, n.strBuf.data(), static_cast<u16>(n.strBuf.size()), 0,
                  MAKEIID(kSenderApp, 1), 0) == 0)
        posted++;
    }
    // Every row raises one event.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (g_dwGot.load() < posted && Clock::now() < deadline) std::this_thread::yield();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    silent += static_cast<double>(ntfs.size() - g_dwGot.load());
  }
  std::lock_guard<std::mutex> g(g_cLock);
  state.counters["rows"] = static_cast<double>(ntfs.size());
  state.counters["p50_us"] = Percentile(g_vecLatUs, 0.50);
  state.counters["p99_us"] = Percentile(g_vecLatUs, 0.99);
  state.counters["silent"] = silent / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ntfs.size()));
}
BENCHMARK(BM_RestoreBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
