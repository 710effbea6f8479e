// The contact-management module's largest replies, handed to their objects
// on the real platform and API core (a counting sink stands in for
// dispatch), from the message to the observer's call:
//   BM_SharedDirectoryPage   a full shared-directory page (20 addresses,
//                            every text at its field's bound);
//   BM_KeyWordPage           the call records' key-word page (the search
//                            record and 32 records: one 10832-byte block).
// Counters: handler_us; vs_convert, the handler's time over converting the
// same message once with CConvertTool::Proto2Struct into a reused, zeroed
// heap record; fresh_vs_reused, that conversion into a freshly allocated
// record per message over the reused one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "mod_rows.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbaseapi/mtapimsgins.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtcminner.h"
#include "mtcontactmgrapi/mtcontactmgrapi.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"
#include "nimbobench/turns.h"
#include "structcontacts.pb.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
bool WaitFor(F&& f, int nMs = 10000) {
  const auto tEnd = Clock::now() + std::chrono::milliseconds(nMs);
  while (!f()) {
    if (Clock::now() > tEnd) return false;
    std::this_thread::yield();
  }
  return true;
}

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

std::atomic<u64> g_qwEvents{0};
u32 OnEvent(u32, const void*, const void*, u32, u32, u32) {
  g_qwEvents.fetch_add(1);
  return 0;
}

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
    return VtxMt_CMCreateInstance() == 0;
  }();
  return s_bReady;
}

// Every iteration runs the handler and the conversion of `tBody` into a
// reused zeroed R in turns, then the conversion into a fresh R; fills the
// counters (medians of the iterations' ratios).
template <class R, class M, class Handle>
void Measure(benchmark::State& state, const M& tBody, Handle&& handle) {
  std::unique_ptr<R> ptReused(new R);
  bool bRaised = true;
  auto Handler = [&] {
    const u64 qwBefore = g_qwEvents.load();
    const double d = nimbobench::Seconds([&] {
      CMtApiLockGuard cLock;
      handle();
    });
    bRaised = bRaised && g_qwEvents.load() == qwBefore + 1;
    return d;
  };
  auto Reused = [&] {
    return nimbobench::Seconds([&] {
      memset(ptReused.get(), 0, sizeof *ptReused);
      benchmark::DoNotOptimize(CConvertTool::Proto2Struct(&tBody, ptReused.get()));
    });
  };
  auto Fresh = [&] {
    return nimbobench::Seconds([&] {
      std::unique_ptr<R> ptFresh(new R());
      benchmark::DoNotOptimize(CConvertTool::Proto2Struct(&tBody, ptFresh.get()));
      benchmark::DoNotOptimize(ptFresh.get());
    });
  };
  nimbobench::Turns turns;
  nimbobench::Turns fresh;
  for (auto _ : state) {
    double dReused = 0;
    state.SetIterationTime(turns.Round(Handler, [&] { return dReused = Reused(); }));
    fresh.Add(Fresh(), dReused);
    if (!bRaised) {
      state.SkipWithError("the reply raised no event");
      return;
    }
  }
  state.counters["record_kb"] = sizeof(R) / 1024.0;
  state.counters["handler_us"] = turns.SubjectMedian() * 1e6;
  state.counters["convert_us"] = turns.ReferenceMedian() * 1e6;
  state.counters["vs_convert"] = turns.Ratio();
  state.counters["fresh_vs_reused"] = fresh.Ratio();
}

void BM_SharedDirectoryPage(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the platform or the API did not start");
    return;
  }
  mt::TMTAddressBooks tBooks;
  tBooks.set_addressnum(20);
  for (int i = 0; i < 20; i++) {
    mt::TMTAddressBook* pt = tBooks.add_address();
    pt->set_jid(std::string(64, 'j'));
    pt->set_account(std::string(128, 'a'));
    pt->set_name(std::string(128, 'n'));
    pt->set_email(std::string(64, 'e'));
    pt->set_e164(std::string(16, '5'));
    pt->set_mobilenum(std::string(32, 'm'));
    pt->set_extnum(std::string(64, 'x'));
  }
  modtest::Reply r("Ev_MT_BLL_RestGetSharedDirectory_Rsp");
  r.Add(modtest::Err(1000)).Add(tBooks);
  Measure<TMTAddressBooks_Api>(state, tBooks, [&] {
    MtCmFrame().Call<IMtOrganazation>(1, MT_IID_ORGANAZATION,
                                       [&](IMtOrganazation* p) { return p->HandleMsg(&r.Msg(), 0, 0); });
  });
}
BENCHMARK(BM_SharedDirectoryPage)->Iterations(500)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_KeyWordPage(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the platform or the API did not start");
    return;
  }
  mt::TMTCallRecordList tList;
  for (int i = 0; i < 32; i++) {
    mt::TMTCallRecord* pt = tList.add_record();
    pt->set_sn(static_cast<u32>(i));
    pt->set_describe(std::string(128, 'd'));
    pt->set_h323id(std::string(64, 'h'));
    pt->set_e164(std::string(32, '5'));
    pt->set_ip("192.168.100.200");
  }
  mt::TMTRecordErrInfo tOk;
  tOk.set_error(mt::emRecord_Ok);
  mt::TMTRecordSearch tEcho;
  tEcho.set_type(mt::emDescribe);
  tEcho.mutable_record()->set_describe(std::string(128, 'k'));
  modtest::Reply r("Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp");
  r.Add(tOk).Add(tEcho).Add(tList);
  // The page is the search record and the list in one block: the list's
  // conversion is the larger part and stands for both here.
  Measure<TMTCallRecordList_Api>(state, tList, [&] {
    MtCmFrame().Call<IMtCallRecord>(1, MT_IID_CALLRECORD,
                                     [&](IMtCallRecord* p) { return p->HandleMsg(&r.Msg(), 0, 0); });
  });
}
BENCHMARK(BM_KeyWordPage)->Iterations(500)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
