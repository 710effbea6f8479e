// The forwarding modules' cost, in two pairs measured in one run:
// - a data-conference request round trip: an API instance posts
//   "Ev_MT_BLL_DCS_GetUserList_Req", "mtservice" passes it to a stand-in of
//   the data-conference service, whose answer comes back through "mtservice"
//   to the asker; beside the bus's raw round trip between the same two
//   applications (ratio_vs_bus of the rates; below 1: the forwarding road is
//   slower by that factor);
// - the offer of a message through the sixteen module slots up to slot 14's
//   lookup (a name no slot takes: every slot looks it up, as a slot-14
//   message is looked up before its handler runs), beside one hash-map lookup
//   of the same name (ratio_vs_lookup: how many lookups the offer costs),
//   a batch of each timed in turns in every iteration of the offer's row,
//   so both meet the same load.
// The round trip's reference runs before the row it is compared with.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_bus.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtservice/mtservice.h"
#include "mtservice/mtsrvmodule.h"
#include "mtsrvfwd.h"
#include "nex/nex.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

const char kApiReq[] = "Ev_MT_BLL_DCS_GetUserList_Req";
const char kDcsReq[] = "Ev_MT_DCS_GetUserList_Req";
const char kDcsRsp[] = "Ev_MT_DCS_GetUserList_Rsp";
const char kApiRsp[] = "Ev_MT_BLL_DCS_GetUserList_Rsp";
const char kEchoReq[] = "Ev_MT_BenchFwdEcho_Req";
const char kEchoRsp[] = "Ev_MT_BenchFwdEcho_Rsp";
const u16 kAskerApp = 244;
const u16 kStandInApp = 245;

std::atomic<u64> g_qwAnswers{0};

u32 Post(const CMtMsg& tMsg, u32 dwSrc) {
  std::string strBuf;
  tMsg.EncodeToString(strBuf);
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()), 0,
                 dwSrc, 0);
}

class CAskerIns : public CAbstractIns {
 public:
  BOOL32 MessageProc(CMtMsg* pcMsg, u32, u32) override {
    if (pcMsg->GetMsgId() == kApiRsp || pcMsg->GetMsgId() == kEchoRsp) {
      g_qwAnswers.fetch_add(1, std::memory_order_release);
    }
    return TRUE;
  }
};
typedef zTemplate<CAskerIns, 1> CAskerApp;

// The data-conference service: answers keeping the request path, with an
// empty session string (it reaches "mtservice" through its subscription);
// the echo goes back to its sender by the session string.
class CStandInIns : public CAbstractIns {
 public:
  BOOL32 MessageProc(CMtMsg* pcMsg, u32, u32) override {
    if (pcMsg->GetMsgId() == kDcsReq) {
      pcMsg->SetMsgId(kDcsRsp);
      pcMsg->SetSessionId("");
    } else if (pcMsg->GetMsgId() == kEchoReq) {
      pcMsg->SetMsgId(kEchoRsp);
    } else {
      return TRUE;
    }
    Post(*pcMsg, MAKEIID(kStandInApp, 1));
    return TRUE;
  }
};
typedef zTemplate<CStandInIns, 1> CStandInApp;

bool WaitAnswers(u64 qwTarget) {
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (g_qwAnswers.load(std::memory_order_acquire) < qwTarget) {
    if (std::chrono::steady_clock::now() > tEnd) return false;
  }
  return true;
}

bool Probe(const char* pchName) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  const u64 qwBefore = g_qwAnswers.load();
  for (int i = 0; i < 500; i++) {
    Post(cMsg, MAKEIID(kAskerApp, 1));
    usleep(10000);
    if (g_qwAnswers.load() > qwBefore) return true;
  }
  return false;
}

bool Stack() {
  static const bool s_bUp = [] {
    if (!benchbus::Start("fwdbench") || !MtServiceStart(nullptr)) return false;
    static CAskerApp s_cAsker;
    static CStandInApp s_cStandIn;
    if (!CreateApp(&s_cAsker, "benchask", kAskerApp, 80, 1024, 409600, 0)) return false;
    if (!CreateApp(&s_cStandIn, "benchdcs", kStandInApp, 80, 1024, 409600, 0)) return false;
    mt::TSubsMsgID tList;
    tList.add_msgid(kDcsReq);
    tList.add_msgid(kEchoReq);
    CMtMsg cSub;
    cSub.SetMsgId("Ev_MT_Subscribe_Cmd");
    cSub.AddBody(&tList);
    Post(cSub, MAKEIID(kStandInApp, 1));
    return Probe(kEchoReq) && Probe(kApiReq);
  }();
  return s_bUp;
}

std::map<std::string, double>& Rates() {
  static std::map<std::string, double> s_map;
  return s_map;
}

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
  u64 qwDone = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const u64 qwTarget = g_qwAnswers.load() + 1;
    Post(cMsg, MAKEIID(kAskerApp, 1));
    if (!WaitAnswers(qwTarget)) {
      state.SkipWithError("an answer did not arrive");
      break;
    }
    qwDone++;
  }
  const double dbS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.SetItemsProcessed(state.iterations());
  const double dbRate = dbS > 0 ? static_cast<double>(qwDone) / dbS : 0;
  state.counters["round_trips_per_s"] = dbRate;
  Rates()[pchKey] = dbRate;
  if (pchVersus != nullptr && Rates().count(pchVersus) != 0 && Rates()[pchVersus] > 0) {
    state.counters["ratio_vs_bus"] = dbRate / Rates()[pchVersus];
  }
}

void BM_BusRawRoundTrip(benchmark::State& state) { RoundTrip(state, kEchoReq, "bus", nullptr); }
void BM_DcsRequestThroughTheForwarding(benchmark::State& state) {
  RoundTrip(state, kApiReq, "fwd", "bus");
}

void BM_OneMapLookup(benchmark::State& state) {
  std::unordered_map<std::string, const TMtSrvFwdRow*> mapRows;
  const TMtSrvFwdTable* ptTable = MtSrvFwdTable(emMtSrvModDcs);
  for (u32 i = 0; i < ptTable->dwNum; i++)
    mapRows.emplace(ptTable->ptRows[i].pchIn, &ptTable->ptRows[i]);
  const std::string strName = "Ev_MT_BenchFwdNobody_Ntf";
  for (auto _ : state) benchmark::DoNotOptimize(mapRows.find(strName));
  state.SetItemsProcessed(state.iterations());
}

void BM_OfferThroughSixteenModules(benchmark::State& state) {
  if (!Stack()) {
    state.SkipWithError("the stack did not start");
    return;
  }
  std::unordered_map<std::string, const TMtSrvFwdRow*> mapRows;
  const TMtSrvFwdTable* ptTable = MtSrvFwdTable(emMtSrvModDcs);
  for (u32 i = 0; i < ptTable->dwNum; i++)
    mapRows.emplace(ptTable->ptRows[i].pchIn, &ptTable->ptRows[i]);
  const std::string strName = "Ev_MT_BenchFwdNobody_Ntf";
  // The modules' maps do not change after their Init; the offer of a name
  // no slot takes only reads them.
  CMtMsg cMsg;
  cMsg.SetMsgId(strName);
  constexpr int kBatch = 1000;
  auto offer = [&] {
    for (int i = 0; i < kBatch; i++)
      benchmark::DoNotOptimize(CMtServiceMsgHandlerMgr::GetInstance()->HandleMsg(&cMsg, 0, 0));
  };
  auto lookup = [&] {
    for (int i = 0; i < kBatch; i++) benchmark::DoNotOptimize(mapRows.find(strName));
  };
  auto timed = [](auto& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double dbOffer = 0;
  double dbLookup = 0;
  bool bLookupFirst = false;
  for (auto _ : state) {
    double dbMine = 0;
    if (bLookupFirst) {
      dbLookup += timed(lookup);
      dbMine = timed(offer);
    } else {
      dbMine = timed(offer);
      dbLookup += timed(lookup);
    }
    bLookupFirst = !bLookupFirst;
    dbOffer += dbMine;
    state.SetIterationTime(dbMine);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  if (dbLookup > 0) state.counters["ratio_vs_lookup"] = dbOffer / dbLookup;
}

// The pairs below run in five rounds each, a reference and its subject in
// turns: a subject's ratio is to the round of its reference just before it,
// and the summary takes the median of the rounds'.
const bool g_bPairs = [] {
  for (int round = 0; round < 5; ++round) {
    benchmark::RegisterBenchmark("BM_BusRawRoundTrip", BM_BusRawRoundTrip)
        ->Iterations(750)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_DcsRequestThroughTheForwarding",
                                 BM_DcsRequestThroughTheForwarding)
        ->Iterations(750)
        ->UseRealTime();
  }
  return true;
}();
BENCHMARK(BM_OneMapLookup);
BENCHMARK(BM_OfferThroughSixteenModules)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
