// The configuration module under load, in one run of one stack (platform,
// data share, dispatch, the service application):
// - the 179 get requests in one burst from one session and from two: the
//   time until the last answer arrived and the answers lost (the service's
//   mailbox holds 800 messages), beside as many requests answered by an echo
//   stand-in on the bus (ratio_vs_bus of the times; below 1: the module's
//   burst takes that much longer), a burst of each in every iteration;
// - a set command to its relayed notification, one at a time, with a
//   stand-in of the configuration service that answers each command at
//   once: p50 and p99, beside the bus's raw round trip to the echo stand-in
//   (ratio_vs_bus, below 1 likewise), one of each in every iteration.
// A reference and its subject run in turns (ratio_vs_bus is the median of
// the iterations' ratios): a stretch of slow wake-ups falls on both.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "bench_bus.h"
#include "cfg/mtsrvcfgtable.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "nex/nex.h"
#include "nimbobench/turns.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

const u16 kAskerApp[2] = {246, 247};
const u16 kStandInApp = 248;
const char kEchoReq[] = "Ev_MT_BenchEcho_Req";
const char kEchoRsp[] = "Ev_MT_BenchEcho_Rsp";
const char kSetCmd[] = "Ev_MT_BLL_SetMTUCfg_Cmd";
const char kRelayed[] = "Ev_MT_BLL_SetMTUCfg_Ntf";

u32 Post(const CMtMsg& tMsg, u32 dwSrc) {
  std::string strBuf;
  tMsg.EncodeToString(strBuf);
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()), 0,
                 dwSrc, 0);
}

u32 AskerIid(int i) { return MAKEIID(kAskerApp[i], 1); }

// What each asker received: answers (get answers and echoes) and relayed
// notifications.
std::atomic<u64> g_aqwAnswers[2];
std::atomic<u64> g_qwRelayed{0};

class CAskerIns : public CAbstractIns {
 public:
  BOOL32 MessageProc(CMtMsg* pcMsg, u32, u32) override {
    const std::string& strName = pcMsg->GetMsgId();
    const int i = GetAppID() == kAskerApp[0] ? 0 : 1;
    if (strName == kRelayed) {
      g_qwRelayed.fetch_add(1, std::memory_order_release);
    } else if (strName.size() > 4 && strName.compare(strName.size() - 4, 4, "_Rsp") == 0) {
      g_aqwAnswers[i].fetch_add(1, std::memory_order_release);
    }
    return TRUE;
  }
};
typedef zTemplate<CAskerIns, 1> CAskerApp;

// The echo, and the configuration service's answer to a set command: the
// command renamed to its notification, with an empty session string.
class CStandInIns : public CAbstractIns {
 public:
  BOOL32 MessageProc(CMtMsg* pcMsg, u32, u32) override {
    const std::string strName = pcMsg->GetMsgId();
    if (strName == kEchoReq) {
      pcMsg->SetMsgId(kEchoRsp);
    } else if (strName == "Ev_MT_SetMTUCfg_Cmd") {
      pcMsg->SetMsgId("Ev_MT_SetMTUCfg_Ntf");
      pcMsg->SetSessionId("");
    } else {
      return TRUE;
    }
    Post(*pcMsg, MAKEIID(kStandInApp, 1));
    return TRUE;
  }
};
typedef zTemplate<CStandInIns, 1> CStandInApp;

void Subscribe(u32 dwIid, const std::vector<std::string>& vecNames) {
  mt::TSubsMsgID tList;
  for (const std::string& s : vecNames) tList.add_msgid(s);
  CMtMsg cSub;
  cSub.SetMsgId("Ev_MT_Subscribe_Cmd");
  cSub.AddBody(&tList);
  Post(cSub, dwIid);
}

bool WaitAtLeast(const std::atomic<u64>& qw, u64 qwTarget, int nMs) {
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
  while (qw.load(std::memory_order_acquire) < qwTarget) {
    if (std::chrono::steady_clock::now() > tEnd) return false;
  }
  return true;
}

// Posts the probe until its answer counter moves: the subscriptions it
// depends on are in.
bool Probe(const CMtMsg& cMsg, u32 dwSrc, const std::atomic<u64>& qw) {
  const u64 qwBefore = qw.load();
  for (int i = 0; i < 500; i++) {
    Post(cMsg, dwSrc);
    if (WaitAtLeast(qw, qwBefore + 1, 10)) return true;
  }
  return false;
}

bool Stack() {
  static const bool s_bUp = [] {
    if (!benchbus::Start("cfgbench") || !MtServiceStart(nullptr)) return false;
    static CAskerApp s_acAsker[2];
    static CStandInApp s_cStandIn;
    for (int i = 0; i < 2; i++) {
      if (!CreateApp(&s_acAsker[i], "benchask", kAskerApp[i], 80, 4096, 409600, 0)) return false;
    }
    if (!CreateApp(&s_cStandIn, "benchcfg", kStandInApp, 80, 4096, 409600, 0)) return false;
    Subscribe(MAKEIID(kStandInApp, 1), {kEchoReq, "Ev_MT_SetMTUCfg_Cmd"});
    Subscribe(AskerIid(0), {kRelayed});
    CMtMsg cEcho;
    cEcho.SetMsgId(kEchoReq);
    CMtMsg cGet;
    cGet.SetMsgId("Ev_MT_BLL_GetMTUCfg_Req");
    mt::TU32 tMtu;
    tMtu.set_value(1400);
    CMtMsg cSet;
    cSet.SetMsgId(kSetCmd);
    cSet.AddBody(&tMtu);
    return Probe(cEcho, AskerIid(0), g_aqwAnswers[0]) &&
           Probe(cEcho, AskerIid(1), g_aqwAnswers[1]) &&
           Probe(cGet, AskerIid(0), g_aqwAnswers[0]) && Probe(cSet, AskerIid(0), g_qwRelayed);
  }();
  return s_bUp;
}

double Percentile(std::vector<double>* pvecUs, double dbP) {
  if (pvecUs->empty()) return 0;
  std::sort(pvecUs->begin(), pvecUs->end());
  const size_t i = static_cast<size_t>(dbP / 100.0 * static_cast<double>(pvecUs->size() - 1) + 0.5);
  return (*pvecUs)[std::min(i, pvecUs->size() - 1)];
}

// The 179 requests of module 0's get rows, or as many echo requests.
std::vector<CMtMsg*>& Burst(bool bEcho) {
  static std::vector<CMtMsg*> s_avec[2];
  std::vector<CMtMsg*>& vec = s_avec[bEcho ? 1 : 0];
  if (vec.empty()) {
    for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) {
      CMtMsg* pc = new CMtMsg;
      pc->SetMsgId(bEcho ? std::string(kEchoReq) : MtCfgGetReqName(MtCfgGetRows()[i]));
      vec.push_back(pc);
    }
  }
  return vec;
}

// Microseconds until the burst's last answer arrived from every session;
// what did not arrive within 3 s is added to *pqwLost.
double OneBurst(bool bEcho, int nSessions, u64* pqwLost) {
  const std::vector<CMtMsg*>& vecMsgs = Burst(bEcho);
  u64 aqwTarget[2] = {};
  for (int s = 0; s < nSessions; s++) aqwTarget[s] = g_aqwAnswers[s].load() + vecMsgs.size();
  const auto t0 = std::chrono::steady_clock::now();
  for (CMtMsg* pc : vecMsgs) {
    for (int s = 0; s < nSessions; s++) Post(*pc, AskerIid(s));
  }
  bool bAll = true;
  for (int s = 0; s < nSessions; s++)
    bAll = WaitAtLeast(g_aqwAnswers[s], aqwTarget[s], 3000) && bAll;
  const double dbUs =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  if (!bAll) {
    for (int s = 0; s < nSessions; s++) {
      const u64 qwGot = g_aqwAnswers[s].load();
      if (qwGot < aqwTarget[s]) *pqwLost += aqwTarget[s] - qwGot;
      // What arrives late counts for no later round.
      g_aqwAnswers[s].store(aqwTarget[s]);
    }
  }
  return dbUs;
}

// A burst of gets and one of echoes in every iteration, in turns.
void RunBurst(benchmark::State& state, int nSessions) {
  if (!Stack()) {
    state.SkipWithError("the stack did not start");
    return;
  }
  std::vector<double> vecUs;
  u64 qwLost = 0;
  u64 qwEchoLost = 0;
  nimbobench::Turns turns;
  for (auto _ : state) {
    vecUs.push_back(turns.Round([&] { return OneBurst(false, nSessions, &qwLost); },
                                [&] { return OneBurst(true, nSessions, &qwEchoLost); }));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Burst(false).size() * nSessions));
  state.counters["last_answer_us"] = turns.SubjectMedian();
  state.counters["bus_us"] = turns.ReferenceMedian();
  state.counters["p99_us"] = Percentile(&vecUs, 99);
  state.counters["lost"] = static_cast<double>(qwLost);
  if (turns.Ratio() > 0) state.counters["ratio_vs_bus"] = turns.InverseRatio();
}

// Microseconds of one round trip of cMsg until qw moves; negative when it
// did not within 3 s.
double OneRoundTrip(const CMtMsg& cMsg, const std::atomic<u64>& qw) {
  const u64 qwTarget = qw.load() + 1;
  const auto t0 = std::chrono::steady_clock::now();
  Post(cMsg, AskerIid(0));
  if (!WaitAtLeast(qw, qwTarget, 3000)) return -1;
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// A set to its relayed notification and a bus round trip to the echo
// stand-in in every iteration, in turns.
void BM_SetToRelayedNotification(benchmark::State& state) {
  if (!Stack()) {
    state.SkipWithError("the stack did not start");
    return;
  }
  mt::TU32 tMtu;
  CMtMsg cSet;
  cSet.SetMsgId(kSetCmd);
  // Read when each post encodes it.
  cSet.AddBody(&tMtu);
  CMtMsg cEcho;
  cEcho.SetMsgId(kEchoReq);
  cEcho.AddBody(&tMtu);
  std::vector<double> vecUs;
  vecUs.reserve(static_cast<size_t>(state.max_iterations));
  u32 dwValue = 1000;
  bool bLost = false;
  auto timed = [&](const CMtMsg& cMsg, const std::atomic<u64>& qw) {
    const double dbUs = OneRoundTrip(cMsg, qw);
    bLost = bLost || dbUs < 0;
    return dbUs;
  };
  nimbobench::Turns turns;
  for (auto _ : state) {
    tMtu.set_value(++dwValue);
    const double dbUs = turns.Round([&] { return timed(cSet, g_qwRelayed); },
                                    [&] { return timed(cEcho, g_aqwAnswers[0]); });
    if (bLost) {
      state.SkipWithError("an answer did not arrive");
      break;
    }
    vecUs.push_back(dbUs);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["p50_us"] = turns.SubjectMedian();
  state.counters["bus_p50_us"] = turns.ReferenceMedian();
  state.counters["p99_us"] = Percentile(&vecUs, 99);
  if (turns.Ratio() > 0) state.counters["ratio_vs_bus"] = turns.InverseRatio();
}
BENCHMARK(BM_SetToRelayedNotification)->Iterations(2500)->UseRealTime();

void BM_GetBurstOneSession(benchmark::State& state) { RunBurst(state, 1); }
BENCHMARK(BM_GetBurstOneSession)->Iterations(125)->UseRealTime();
void BM_GetBurstTwoSessions(benchmark::State& state) { RunBurst(state, 2); }
BENCHMARK(BM_GetBurstTwoSessions)->Iterations(125)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
