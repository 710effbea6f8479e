// The in-conference control under a roster: 300, 1000 and 3000 terminals
// sent by the adapter double as pages of 250 ("Ev_Mtpa_GetTerminalInfo_Rsp",
// the last one finished) until the final "Ev_MT_BLL_Conf_OnLineTerList_Ntf"
// reaches the API side, beside encoding and decoding the same pages once
// (ratio_vs_codec: below 1, the road costs that much more than the codec),
// one of each in every iteration, in turns.
// The rig is the conference tests' fixture: the service application on a
// real bus with the call in a multipoint conference and the manual clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "confctrl_test_util.h"
#include "nimbobench/turns.h"

namespace {

constexpr u32 kPage = 250;

class Rig : public confctrltest::ConfCtrlTest {
 public:
  void TestBody() override {}
  using confctrltest::ConfCtrlTest::SetUp;
  using confctrltest::ConfCtrlTest::TearDown;
  using confctrltest::ConfCtrlTest::Ntf;
  using confctrltest::ConfCtrlTest::client;
  mtdoubles::FakePa& Pa() { return *pa_; }
  void Mcc() { SetCall(mt::emCallMCC, mt::em323); }
};

Rig* TheRig() {
  static Rig* s_pcRig = [] {
    auto* p = new Rig;
    p->SetUp();
    p->Mcc();
    return p;
  }();
  return s_pcRig;
}

std::vector<mt::TRpMtInfo> Pages(u32 dwTerminals) {
  std::vector<mt::TRpMtInfo> vec;
  for (u32 dwFirst = 0; dwFirst < dwTerminals; dwFirst += kPage) {
    mt::TRpMtInfo tPage;
    for (u32 i = dwFirst; i < dwFirst + kPage && i < dwTerminals; i++)
      *tPage.add_mt_info() = confctrltest::Ter(1 + i / 500, i + 1, "terminal-" + std::to_string(i + 1));
    vec.push_back(tPage);
  }
  return vec;
}

// Microseconds of encoding and decoding every page once.
double CodecUs(const std::vector<mt::TRpMtInfo>& vecPages) {
  return 1e6 * nimbobench::Seconds([&] {
    for (const mt::TRpMtInfo& t : vecPages) {
      std::string str;
      t.SerializeToString(&str);
      mt::TRpMtInfo tBack;
      tBack.ParseFromString(str);
      benchmark::DoNotOptimize(tBack);
    }
  });
}

// The roster through the road and the codec of the same pages, one of each
// in every iteration, in turns; ratio_vs_codec is the median of the
// iterations' codec time over the road's.
void BM_RosterToOnLineList(benchmark::State& state) {
  Rig* pcRig = TheRig();
  const u32 dwTerminals = static_cast<u32>(state.range(0));
  const std::vector<mt::TRpMtInfo> vecPages = Pages(dwTerminals);
  mt::TBOOL32 tList = confctrltest::B(true);
  bool bListed = true;
  auto Road = [&] {
    const size_t nBefore = pcRig->Ntf("Ev_MT_BLL_Conf_OnLineTerList_Ntf").size();
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < vecPages.size(); i++) {
      mt::TU32 tState = confctrltest::U(i + 1 == vecPages.size() ? mt::emList_Finished : mt::emList_Not_Finished);
      mt::TRpMtInfo tPage = vecPages[i];
      pcRig->Pa().PostNew("Ev_Mtpa_GetTerminalInfo_Rsp", {&tList, &tState, &tPage});
    }
    bListed = pcRig->client().Wait("Ev_MT_BLL_Conf_OnLineTerList_Ntf", nBefore + 1, 20000);
    const double dbUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    pcRig->client().Clear();
    return dbUs;
  };
  nimbobench::Turns turns;
  for (auto _ : state) {
    state.SetIterationTime(turns.Round(Road, [&] { return CodecUs(vecPages); }) / 1e6);
    if (!bListed) {
      state.SkipWithError("no on-line list");
      break;
    }
  }
  state.counters["us"] = turns.SubjectMedian();
  state.counters["codec_us"] = turns.ReferenceMedian();
  if (turns.Ratio() > 0) state.counters["ratio_vs_codec"] = turns.InverseRatio();
}

BENCHMARK(BM_RosterToOnLineList)->Arg(300)->Arg(1000)->Arg(3000)->Iterations(60)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
