// The forwarding modules' cost, in two pairs measured in one run:
// - a data-conference request round trip: an API instance posts
//   "Ev_MT_BLL_DCS_GetUserList_Req", "mtservice" passes it to a stand-in of
//   the data-conference service, whose answer comes back through "mtservice"
//   to the asker; beside the bus's raw round trip between the same two
//   applications, a batch of each in every iteration, in turns
//   (ratio_vs_bus of the rates, the median of the iterations'; below 1: the
//   forwarding road is slower by that factor);
// - the offer of a message through the sixteen module slots up to slot 14's
//   lookup (a name no slot takes: every slot looks it up, as a slot-14
//   message is looked up before its handler runs), beside one hash-map lookup
//   of the same name (ratio_vs_lookup: how many lookups the offer costs),
//   a batch of each timed in turns in every iteration of the offer's row,
//   so both meet the same load.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "nimbobench/turns.h"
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

// Seconds of nRounds round trips of cMsg from the asker, each waiting for
// its answer; a negative figure when one did not arrive.
double RoundTrips(const CMtMsg& cMsg, int nRounds) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < nRounds; i++) {
    const u64 qwTarget = g_qwAnswers.load() + 1;
    Post(cMsg, MAKEIID(kAskerApp, 1));
    if (!WaitAnswers(qwTarget)) return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A request with a body of 200 bytes (the message reads the body when each
// post encodes it).
struct TRequest {
  mt::TString tBody;
  CMtMsg cMsg;
  explicit TRequest(const char* pchName) {
    tBody.set_value(std::string(200, 'p'));
    cMsg.SetMsgId(pchName);
    cMsg.AddBody(&tBody);
  }
};

// A batch of the forwarding road's round trips and one of the bus's raw
// echo between the same two applications in every iteration, in turns: a
// stretch of slow wake-ups across the processors falls on both.
void BM_DcsRequestThroughTheForwarding(benchmark::State& state) {
  if (!Stack()) {
    state.SkipWithError("the stack did not start");
    return;
  }
  constexpr int kTurn = 5;
  const TRequest tFwd(kApiReq);
  const TRequest tBus(kEchoReq);
  nimbobench::Turns turns;
  bool bLost = false;
  auto timed = [&](const CMtMsg& cMsg) {
    const double dbS = RoundTrips(cMsg, kTurn);
    bLost = bLost || dbS < 0;
    return dbS;
  };
  for (auto _ : state) {
    const double dbMine = turns.Round([&] { return timed(tFwd.cMsg); }, [&] { return timed(tBus.cMsg); });
    if (bLost) {
      state.SkipWithError("an answer did not arrive");
      break;
    }
    state.SetIterationTime(dbMine);
  }
  state.SetItemsProcessed(state.iterations() * kTurn);
  if (turns.SubjectMedian() > 0 && turns.ReferenceMedian() > 0) {
    state.counters["round_trips_per_s"] = kTurn / turns.SubjectMedian();
    state.counters["bus_round_trips_per_s"] = kTurn / turns.ReferenceMedian();
    // Of the rates: the bus's time over the forwarding's.
    state.counters["ratio_vs_bus"] = turns.InverseRatio();
  }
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
  nimbobench::Turns turns;
  for (auto _ : state)
    state.SetIterationTime(turns.Round([&] { return nimbobench::Seconds(offer); },
                                       [&] { return nimbobench::Seconds(lookup); }));
  state.SetItemsProcessed(state.iterations() * kBatch);
  if (turns.Ratio() > 0) state.counters["ratio_vs_lookup"] = turns.Ratio();
}

BENCHMARK(BM_DcsRequestThroughTheForwarding)->Iterations(750)->UseManualTime();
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
