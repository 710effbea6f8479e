// The REST bridge's cost, in two pairs measured in one run:
// - one API request through dispatch, the service application, the bridge
//   and dispatch again to a stand-in for the REST application, beside the
//   same REST request posted straight to the stand-in (the bus alone):
//   messages per second, p99 latency and ratio_vs_bus (below 1: the bridge's
//   road is slower by that factor);
// - the renaming step alone (lookup, new name, cleared session string)
//   beside protobuf's serialize and parse of the same envelope, a batch of
//   each in turns: ratio_vs_codec (below 1: renaming is that fraction of
//   one codec pass).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_bus.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtservice/mtsrvmodule.h"
#include "mtsrvresthandler.h"
#include "nimbobench/turns.h"
#include "mtsrvresttable.h"
#include "nex/nex.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

const char kApiReq[] = "Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Req";
const char kRestReq[] = "Ev_MT_RestGetUserDomainAddressBookForPage_Req";
const u16 kStandInApp = 252;
const u32 kSenderIid = MAKEIID(253, 1);

std::atomic<u64> g_qwArrived{0};

// The stand-in for the REST application: counts what reaches it.
class CStandInIns : public CAbstractIns {
 public:
  BOOL32 MessageProc(CMtMsg* pcMsg, u32, u32) override {
    if (pcMsg->GetMsgId() == kRestReq) g_qwArrived.fetch_add(1, std::memory_order_release);
    return TRUE;
  }
};
typedef zTemplate<CStandInIns, 1> CStandInApp;

u32 Post(const CMtMsg& tMsg, u32 dwSrc) {
  std::string strBuf;
  tMsg.EncodeToString(strBuf);
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()), 0,
                 dwSrc, 0);
}

bool WaitArrived(u64 qwTarget) {
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (g_qwArrived.load(std::memory_order_acquire) < qwTarget) {
    if (std::chrono::steady_clock::now() > tEnd) return false;
  }
  return true;
}

// The stack of one process: platform, data share, dispatch, the service
// application with its modules and the stand-in, started once.
bool Stack() {
  static const bool s_bUp = [] {
    if (!benchbus::Start("restbench") || !MtServiceStart(nullptr)) return false;
    static CStandInApp s_cStandIn;
    if (!CreateApp(&s_cStandIn, "benchrest", kStandInApp, 80, 1024, 409600, 0)) return false;
    for (int i = 0; i < 500; i++) {
      auto* pcIns = static_cast<CMtServiceIns*>(MtServiceApp().GetInstance(1));
      if (pcIns->m_emInsState.load() == MT_INS_STATE_RUNNING) break;
      usleep(10000);
    }
    mt::TSubsMsgID tList;
    tList.add_msgid(kRestReq);
    CMtMsg cSub;
    cSub.SetMsgId("Ev_MT_Subscribe_Cmd");
    cSub.AddBody(&tList);
    Post(cSub, MAKEIID(kStandInApp, 1));
    // The subscription is in once a straight post arrives.
    CMtMsg cProbe;
    cProbe.SetMsgId(kRestReq);
    for (int i = 0; i < 500 && g_qwArrived.load() == 0; i++) {
      Post(cProbe, kSenderIid);
      usleep(10000);
    }
    return g_qwArrived.load() != 0;
  }();
  return s_bUp;
}

std::map<std::string, double>& Rates() {
  static std::map<std::string, double> s_map;
  return s_map;
}

double Percentile(std::vector<double>* pvecUs, double dbP) {
  if (pvecUs->empty()) return 0;
  std::sort(pvecUs->begin(), pvecUs->end());
  size_t i = static_cast<size_t>(dbP / 100.0 * static_cast<double>(pvecUs->size() - 1) + 0.5);
  return (*pvecUs)[std::min(i, pvecUs->size() - 1)];
}

// One message at a time: post, wait until the stand-in has it.
void RoundTrip(benchmark::State& state, const char* pchName, const char* pchKey,
               const char* pchVersus) {
  if (!Stack()) {
    state.SkipWithError("the stack did not start");
    return;
  }
  mt::TString tBody;
  tBody.set_value(std::string(200, 'p'));
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.AddBody(&tBody);
  std::vector<double> vecUs;
  vecUs.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const u64 qwTarget = g_qwArrived.load() + 1;
    const auto t0 = std::chrono::steady_clock::now();
    Post(cMsg, kSenderIid);
    if (!WaitArrived(qwTarget)) {
      state.SkipWithError("a message did not arrive");
      break;
    }
    vecUs.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetItemsProcessed(state.iterations());
  double dbSum = 0;
  for (double d : vecUs) dbSum += d;
  const double dbRate = vecUs.empty() ? 0 : 1e6 * static_cast<double>(vecUs.size()) / dbSum;
  state.counters["msgs_per_s"] = dbRate;
  state.counters["p99_us"] = Percentile(&vecUs, 99);
  Rates()[pchKey] = dbRate;
  if (pchVersus != nullptr && Rates().count(pchVersus) != 0 && Rates()[pchVersus] > 0) {
    state.counters["ratio_vs_bus"] = dbRate / Rates()[pchVersus];
  }
}

void BM_BusAloneToTheStandIn(benchmark::State& state) {
  RoundTrip(state, kRestReq, "bus", nullptr);
}
void BM_ApiRequestThroughTheBridge(benchmark::State& state) {
  RoundTrip(state, kApiReq, "bridge", "bus");
}

CMtMsg& Envelope() {
  static CMtMsg* s_pc = [] {
    static mt::TString s_tBody;
    s_tBody.set_value(std::string(200, 'p'));
    CMtMsg* pc = new CMtMsg;
    pc->SetMsgId(kApiReq);
    pc->SetSessionId("0*16449537");
    pc->SetReqPath({"0*16449538"});
    pc->AddBody(&s_tBody);
    return pc;
  }();
  return *s_pc;
}

void BM_EnvelopeSerializeAndParse(benchmark::State& state) {
  InitMtMsgLib();
  std::string strBuf;
  CMtMsg cBack;
  for (auto _ : state) {
    Envelope().EncodeToString(strBuf);
    cBack.Decode(strBuf.data(), static_cast<u16>(strBuf.size()));
    benchmark::DoNotOptimize(cBack.GetBodyNum());
  }
  state.SetItemsProcessed(state.iterations());
}

// Renames and codec passes a round: each side's batch far above the
// processor clock's own cost.
constexpr int kRenames = 1024;
constexpr int kCodecPasses = 64;

// Every iteration times a batch of renaming steps and a batch of codec
// passes on this thread's processor time, in turns; ratio_vs_codec is the
// median of the iterations' per-step ratios.
void BM_RenamingStep(benchmark::State& state) {
  InitMtMsgLib();
  CMtMsg& cMsg = Envelope();
  const TMtSrvRestName* ptIn = MtSrvRestFind(kApiReq);
  std::string strBuf;
  CMtMsg cBack;
  auto fnRename = [&] {
    // Back and forth, so every pass renames the API name.
    const TMtSrvRestName* ptName = MtSrvRestFind(cMsg.GetMsgId());
    MtSrvRestRename(*ptName, &cMsg);
    cMsg.SetMsgId(ptIn->strIn);
    cMsg.SetSessionId("0*16449537");
    benchmark::ClobberMemory();
  };
  auto fnCodec = [&] {
    Envelope().EncodeToString(strBuf);
    cBack.Decode(strBuf.data(), static_cast<u16>(strBuf.size()));
    benchmark::DoNotOptimize(cBack.GetBodyNum());
  };
  nimbobench::Turns cTurns;
  for (auto _ : state) {
    cTurns.Round([&] { return nimbobench::ThreadCpuSeconds(fnRename, kRenames) / kRenames; },
                 [&] { return nimbobench::ThreadCpuSeconds(fnCodec, kCodecPasses) / kCodecPasses; });
  }
  state.SetItemsProcessed(state.iterations() * kRenames);
  state.counters["ratio_vs_codec"] = cTurns.Ratio();
}

// The pairs below run in five rounds each, a reference and its subject in
// turns: a subject's ratio is to the round of its reference just before it,
// and the summary takes the median of the rounds'.
const bool g_bPairs = [] {
  for (int round = 0; round < 5; ++round) {
    benchmark::RegisterBenchmark("BM_BusAloneToTheStandIn", BM_BusAloneToTheStandIn)
        ->Iterations(750)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ApiRequestThroughTheBridge", BM_ApiRequestThroughTheBridge)
        ->Iterations(750)
        ->UseRealTime();
  }
  return true;
}();
BENCHMARK(BM_EnvelopeSerializeAndParse);
BENCHMARK(BM_RenamingStep)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
