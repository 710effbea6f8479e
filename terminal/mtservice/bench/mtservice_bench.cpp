// The cost of offering one message to the sixteen module slots: taken by the
// first slot, by the last one, by none, and through the instance's
// MessageProc (which also records the name in the last-event list).
#include <benchmark/benchmark.h>

#include <string>

#include "mtservice/mtservice.h"
#include "mtservice/mtsrvmodule.h"
#include "nimbobench/processors.h"

namespace {

// Each module knows twenty names of its own, as real modules do.
class BenchModule : public CMtServiceAbstractHandler {
 public:
  explicit BenchModule(u32 slot) : CMtServiceAbstractHandler(nullptr) {
    for (int i = 0; i < 20; i++) {
      RegMsgHandler("Ev_MT_Bench" + std::to_string(slot) + "_" + std::to_string(i) + "_Req",
                    &BenchModule::OnMsg);
    }
  }
  void Destroy() override { delete this; }
  u32 OnMsg(CMtMsg*, u32, u32) { return 1; }
};

template <u32 N>
CMtServiceAbstractHandler* BenchGetter(CAbstractIns*) {
  static BenchModule* s_pc = nullptr;
  if (s_pc == nullptr) s_pc = new BenchModule(N);
  return s_pc;
}

void FillTable() {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  const TMtSrvModuleGetter apfGet[MT_SRV_MODULE_NUM] = {
      BenchGetter<0>,  BenchGetter<1>,  BenchGetter<2>,  BenchGetter<3>,
      BenchGetter<4>,  BenchGetter<5>,  BenchGetter<6>,  BenchGetter<7>,
      BenchGetter<8>,  BenchGetter<9>,  BenchGetter<10>, BenchGetter<11>,
      BenchGetter<12>, BenchGetter<13>, BenchGetter<14>, BenchGetter<15>};
  for (u32 i = 0; i < MT_SRV_MODULE_NUM; i++) CMtServiceModulesMgr::SetGetter(i, apfGet[i]);
  CMtServiceMsgHandlerMgr::GetInstance()->Init(nullptr);
}

void Offer(benchmark::State& state, const char* pchName) {
  nimbobench::NextProcessor();
  FillTable();
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  CMtServiceMsgHandlerMgr* pcMgr = CMtServiceMsgHandlerMgr::GetInstance();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pcMgr->HandleMsg(&cMsg, 0, 0));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_OfferTakenByFirstSlot(benchmark::State& state) { Offer(state, "Ev_MT_Bench0_7_Req"); }
void BM_OfferTakenByLastSlot(benchmark::State& state) { Offer(state, "Ev_MT_Bench15_7_Req"); }
void BM_OfferTakenByNone(benchmark::State& state) { Offer(state, "Ev_MT_BenchNobody_Req"); }

void BM_InstanceMessageProcLastSlot(benchmark::State& state) {
  FillTable();
  CMtServiceIns* pcIns = new CMtServiceIns();
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_Bench15_7_Req");
  for (auto _ : state) {
    benchmark::DoNotOptimize(pcIns->MessageProc(&cMsg, 0, 0));
  }
  state.SetItemsProcessed(state.iterations());
  delete pcIns;
}

// Each repetition on the next of the program's processors, which do not run
// alike on a shared machine: the median goes over them.
BENCHMARK(BM_OfferTakenByFirstSlot)->MinTime(0.1)->Repetitions(6);
BENCHMARK(BM_OfferTakenByLastSlot)->MinTime(0.1)->Repetitions(6);
BENCHMARK(BM_OfferTakenByNone)->MinTime(0.1)->Repetitions(6);
BENCHMARK(BM_InstanceMessageProcLastSlot);

}  // namespace

BENCHMARK_MAIN();
