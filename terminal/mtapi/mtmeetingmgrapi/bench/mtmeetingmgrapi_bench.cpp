// The meeting-management module on the real platform and API core, with a
// counting sink standing in for dispatch (app 106):
//   BM_EntryPoints/<threads>   10,000 request entry-point calls spread over 1
//                              or 8 threads; vs_raw is their time over the
//                              same number of the API core's own
//                              PostMsgToDispatch of the same message, the two
//                              in turns (the median of the iterations' ratios).
//   BM_MixedReplies            2,000 replies over the bus, cycling through
//                              every row of the common kinds, each from its
//                              post to the observer's call: p50_us, p99_us.
//   BM_LargestMeetingList      the meeting-list reply at its records' caps
//                              (50 rooms, 50 meetings of 1000 room ids) handed
//                              to the object: conversion into the heap record
//                              and the observer call; vs_convert is its time
//                              over the bare conversion of the same message,
//                              one of each in every iteration, in turns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mod_rows.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbaseapi/mtapimsgins.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtmeetingmgrapi/mtmeetingmgrapi.h"
#include "mtmginner.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"
#include "nimbobench/turns.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kCalls = 10000;
const int kReplies = 2000;

template <class F>
bool WaitFor(F&& f, int nMs = 10000) {
  const auto tEnd = Clock::now() + std::chrono::milliseconds(nMs);
  while (!f()) {
    if (Clock::now() > tEnd) return false;
    std::this_thread::yield();
  }
  return true;
}

// ---- The sink standing in for dispatch ------------------------------------------------------

std::atomic<u64> g_qwSunk{0};

class CSinkIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg*, u32, u32) override {
    g_qwSunk.fetch_add(1, std::memory_order_relaxed);
    return TRUE;
  }
};
typedef zTemplate<CSinkIns, 1, CAppNoData, 0> CSinkApp;

// ---- The observer -------------------------------------------------------------------------

std::atomic<u64> g_qwEvents{0};
std::atomic<s64> g_llLastEventNs{0};

u32 OnEvent(u32, const void*, const void*, u32, u32, u32) {
  g_llLastEventNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
  g_qwEvents.fetch_add(1);
  return 0;
}

// The platform, the sink, the API core with session 1 and the module; made
// once, kept for the process.
bool Ready() {
  static const bool s_bReady = [] {
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = 16;
    if (!NexInitEx(&p)) return false;
    static CSinkApp* s_pcSink = new CSinkApp;
    if (!CreateApp(s_pcSink, "benchsink", 106, 100, 40000, 0, 0)) return false;
    if (VtxMt_BSInitalize(0) != 0 || VtxMt_SetNotifyCallback(&OnEvent) != 0) return false;
    if (!WaitFor([] {
          auto* pc = static_cast<CMtApiMsgIns*>(MtApiApp().GetInstance(1));
          return pc != nullptr && pc->m_emInsState.load() == MT_INS_STATE_RUNNING;
        }))
      return false;
    u32 dwId = 0;
    if (VtxMt_CreateSession(&dwId, "", MT_API_LOCAL_PORT, "", "", 1) != 0 || dwId != 1) return false;
    if (VtxMt_MGCreateInstance() != 0) return false;
    // The two subscriptions (the session's and the module's) have arrived.
    return WaitFor([] { return g_qwSunk.load() >= 2; });
  }();
  return s_bReady;
}

void Drain(u64 qwExpected) { WaitFor([&] { return g_qwSunk.load() >= qwExpected; }, 60000); }

// Runs fn(i) for i in [0, kCalls) over nThreads threads; seconds of wall time.
template <class F>
double Spread(int nThreads, F&& fn) {
  std::atomic<int> nGo{0};
  std::vector<std::thread> vecThreads;
  const int nEach = kCalls / nThreads;
  for (int t = 0; t < nThreads; t++) {
    vecThreads.emplace_back([&, t] {
      while (nGo.load() == 0) std::this_thread::yield();
      for (int i = 0; i < nEach; i++) fn(t * nEach + i);
    });
  }
  const auto t0 = Clock::now();
  nGo.store(1);
  for (std::thread& th : vecThreads) th.join();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_EntryPoints(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the platform or the API did not start");
    return;
  }
  const int nThreads = static_cast<int>(state.range(0));
  // The API core's own post, with the route and message the entry point uses.
  IMtObject cRaw;
  cRaw.SetRouteInfo(0, MAKEIID(MT_API_APPID, 1), 0, MT_API_DISPATCH_IID);
  std::atomic<int> nFailed{0};
  auto Entry = [&] {
    return Spread(nThreads, [&](int i) {
      if (VtxMt_RestGetMeetingInfoReq(static_cast<u32>(i), 1) != 0) nFailed++;
    });
  };
  auto Raw = [&] {
    return Spread(nThreads, [&](int i) {
      mt::TU32 tId;
      tId.set_value(static_cast<u32>(i));
      CMtMsg cMsg;
      cMsg.SetMsgId("Ev_MT_BLL_RestGetMeetingInfo_Req");
      cMsg.AddBody(&tId);
      if (cRaw.PostMsgToDispatch(cMsg) != 0) nFailed++;
    });
  };
  // Each on a drained sink.
  auto Drained = [&](auto& fn) {
    const u64 qwBase = g_qwSunk.load();
    const double d = fn();
    Drain(qwBase + kCalls);
    return d;
  };
  nimbobench::Turns turns;
  for (auto _ : state)
    state.SetIterationTime(turns.Round([&] { return Drained(Entry); }, [&] { return Drained(Raw); }));
  if (nFailed.load() != 0) state.SkipWithError("a post failed");
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.counters["calls_per_s"] = turns.SubjectMedian() > 0 ? kCalls / turns.SubjectMedian() : 0;
  state.counters["vs_raw"] = turns.Ratio();
}
BENCHMARK(BM_EntryPoints)->Arg(1)->Arg(8)->Iterations(12)->Unit(benchmark::kMillisecond)->UseManualTime();

// Posts to session 1's instance as dispatch delivers.
bool Post(CMtMsg& cMsg) {
  std::string strBuf;
  if (!cMsg.EncodeToString(strBuf)) return false;
  return NexPost(MAKEIID(MT_API_APPID, 1), EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()), 0,
                 MAKEIID(106, 1), 0) == 0;
}

void BM_MixedReplies(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the platform or the API did not start");
    return;
  }
  // One well-formed reply per row of a common kind, cycled through.
  const CMtModReplyTable& t = MtMgReplyTable();
  std::vector<std::unique_ptr<modtest::Reply>> vecReplies;
  for (u32 i = 0; i < t.Num(); i++) {
    if (t.Rows()[i].byKind == emMtModRpSpecial) continue;
    vecReplies.emplace_back(new modtest::Reply(t.Rows()[i].pchMsg));
    modtest::WellFormed(t.Rows()[i], *vecReplies.back());
  }
  std::vector<double> vecUs;
  vecUs.reserve(static_cast<size_t>(kReplies));
  bool bLost = false;
  for (auto _ : state) {
    vecUs.clear();
    for (int n = 0; n < kReplies && !bLost; n++) {
      modtest::Reply& r = *vecReplies[static_cast<size_t>(n) % vecReplies.size()];
      const u64 qwBefore = g_qwEvents.load();
      const auto t0 = Clock::now();
      if (!Post(r.Msg()) || !WaitFor([&] { return g_qwEvents.load() > qwBefore; })) {
        bLost = true;
        break;
      }
      const s64 llT0 = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
      vecUs.push_back(static_cast<double>(g_llLastEventNs.load() - llT0) / 1000.0);
    }
  }
  if (bLost || vecUs.empty()) {
    state.SkipWithError("a reply raised no event");
    return;
  }
  std::sort(vecUs.begin(), vecUs.end());
  state.SetItemsProcessed(state.iterations() * kReplies);
  state.counters["rows"] = static_cast<double>(vecReplies.size());
  state.counters["p50_us"] = vecUs[vecUs.size() / 2];
  state.counters["p99_us"] = vecUs[std::min(vecUs.size() - 1, vecUs.size() * 99 / 100)];
}
BENCHMARK(BM_MixedReplies)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

mt::TMTMeetingLists FullMeetingLists() {
  mt::TMTMeetingLists tLists;
  mt::TMTShortRooms* ptRooms = tLists.mutable_related_rooms();
  for (int i = 0; i < 50; i++) {
    mt::TMTShortRoom* pt = ptRooms->add_items();
    pt->set_id(static_cast<u32>(i));
    pt->set_name("meeting room " + std::to_string(i));
  }
  mt::TMTShortMeetings* ptMeetings = tLists.mutable_meetings();
  ptMeetings->set_count(50);
  for (int m = 0; m < 50; m++) {
    mt::TMTShortMeeting* pt = ptMeetings->add_items();
    pt->set_id(static_cast<u32>(m));
    pt->set_subject(std::string(100, 's'));
    pt->set_starttime("2026-12-17 09:00:00");
    pt->set_endtime("2026-12-17 10:00:00");
    pt->set_organizerstid(std::string(64, 'o'));
    pt->set_feedbackstatus(mt::emResponseParticipant);
    for (u32 r = 0; r < 1000; r++) pt->mutable_room_ids()->add_items(r);
    pt->mutable_room_ids()->set_count(1000);
  }
  return tLists;
}

void BM_LargestMeetingList(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the platform or the API did not start");
    return;
  }
  const mt::TMTMeetingLists tLists = FullMeetingLists();
  modtest::Reply r("Ev_MT_BLL_RestGetMeetingList_Rsp");
  r.Add(modtest::Err(1000)).Add(modtest::U32(7)).Add(tLists);
  // The bare conversion of the same message into a zeroed heap record, in
  // turns with the handler in every iteration.
  std::unique_ptr<TMTMeetingLists_Api> ptRec(new TMTMeetingLists_Api);
  bool bRaised = true;
  auto Handler = [&] {
    const u64 qwBefore = g_qwEvents.load();
    const double d = nimbobench::Seconds([&] {
      CMtApiLockGuard cLock;
      MtMgFrame().Call<IMtMeetingCtrl>(1, MT_IID_MEETINGCTRL, [&](IMtMeetingCtrl* pc) { return pc->HandleMsg(&r.Msg(), 0, 0); });
    });
    bRaised = bRaised && g_qwEvents.load() == qwBefore + 1;
    return d;
  };
  auto Convert = [&] {
    return nimbobench::Seconds([&] {
      memset(ptRec.get(), 0, sizeof *ptRec);
      benchmark::DoNotOptimize(CConvertTool::Proto2Struct(&tLists, ptRec.get()));
    });
  };
  nimbobench::Turns turns;
  for (auto _ : state) {
    state.SetIterationTime(turns.Round(Handler, Convert));
    if (!bRaised) {
      state.SkipWithError("the reply raised no event");
      return;
    }
  }
  state.counters["record_kb"] = sizeof(TMTMeetingLists_Api) / 1024.0;
  state.counters["handler_us"] = turns.SubjectMedian() * 1e6;
  state.counters["convert_us"] = turns.ReferenceMedian() * 1e6;
  state.counters["vs_convert"] = turns.Ratio();
}
BENCHMARK(BM_LargestMeetingList)->Iterations(50)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
