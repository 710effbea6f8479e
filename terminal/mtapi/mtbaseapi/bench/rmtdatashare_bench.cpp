// The remote data share's getters under load:
//   BM_LargestGettersUnderNotifications/N  4 threads call the getter of one
//       of the largest items (0 the video-matrix schemes, 1 the banner list,
//       2 the default service table) while another thread, standing in for
//       the API task, applies 1,000 notifications a second to the three
//       items. p99_us is a call's 99th percentile; x_alone is that as a
//       multiple of the same getter's median called alone just before;
//       cache_bytes is the whole cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "mtbaseapi/mtbaseapiif.h"
#include "mtbaseapi/mtrmtdatashare.h"
#include "mtmsg/mtmsg.h"
#include "structcfg.pb.h"

namespace {

using Clock = std::chrono::steady_clock;

u32 Ignore(u32, const void*, const void*, u32, u32, u32) { return 0; }

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// One call of the three getters, into buffers of the caller.
struct TOut {
  std::unique_ptr<TMTAllVideoMatrixScheme_Api> ptMatrix{new TMTAllVideoMatrixScheme_Api()};
  std::unique_ptr<TMTBannerInfoList_Api> ptBanner{new TMTBannerInfoList_Api()};
  std::unique_ptr<TMutiTServiceDefInfo_Api> ptSrv{new TMutiTServiceDefInfo_Api()};
};
double CallOnce(CMtRmtDataShare* p, TOut* ptOut, int n) {
  const Clock::time_point t0 = Clock::now();
  switch (n % 3) {
    case 0:
      p->GetVideoMatrixSchemeCfg(ptOut->ptMatrix.get());
      break;
    case 1:
      p->GetMtcBannerInfoCfg(ptOut->ptBanner.get());
      break;
    default:
      p->GetSysCtrlDefSrvInfoCfg(ptOut->ptSrv.get());
      break;
  }
  return Micros(Clock::now() - t0);
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * (v.size() - 1))];
}

void BM_LargestGettersUnderNotifications(benchmark::State& state) {
  InitMtMsgLib();
  const u32 dwMode = 1;
  IMtApiIF* pcObj = nullptr;
  CreateBaseObject(MtClsId(emMtCls_RmtDataShare), &pcObj, &dwMode);
  CMtRmtDataShare* p = dynamic_cast<CMtRmtDataShare*>(pcObj);
  p->SetNotifyCallback(&Ignore);
  mt::TMTAllVideoMatrixScheme tMatrix;
  tMatrix.set_schemeid(3);
  for (int i = 0; i < 4; i++) tMatrix.add_tmatrixscheme();
  CMtMsg acMsg[3];
  acMsg[0].SetMsgId("Ev_MT_BLL_HD_SetVideoMatrixSchemeCfg_Ntf");
  acMsg[0].AddBody(&tMatrix);
  mt::TMTBannerInfoList tBanner;
  tBanner.add_banner_info();
  acMsg[1].SetMsgId("Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Ntf");
  acMsg[1].AddBody(&tBanner);
  mt::TMutiTServiceDefInfo tSrv;
  tSrv.add_tservicedefinfo();
  acMsg[2].SetMsgId("Ev_MT_BLL_SetSysCtrlDefSrvInfoCfg_Ntf");
  acMsg[2].AddBody(&tSrv);

  const int nGetter = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Alone first.
    TOut tOut;
    std::vector<double> vecAlone;
    for (int i = 0; i < 300; i++) vecAlone.push_back(CallOnce(p, &tOut, nGetter));
    std::atomic<bool> bStop{false};
    std::thread cTask([&] {
      Clock::time_point tNext = Clock::now();
      for (int n = 0; !bStop.load(); n++) {
        p->HandleMsg(&acMsg[n % 3], 0, 0);
        tNext += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(tNext);
      }
    });
    std::vector<std::vector<double>> vecEach(4);
    std::vector<std::thread> vecReaders;
    for (int t = 0; t < 4; t++) {
      vecReaders.emplace_back([&, t] {
        TOut tMine;
        for (int i = 0; i < 600; i++) vecEach[t].push_back(CallOnce(p, &tMine, nGetter));
      });
    }
    for (auto& c : vecReaders) c.join();
    bStop = true;
    cTask.join();
    std::vector<double> vecAll;
    for (auto& v : vecEach) vecAll.insert(vecAll.end(), v.begin(), v.end());
    const double dP99 = Percentile(vecAll, 0.99);
    const double dAlone = Percentile(vecAlone, 0.5);
    state.counters["p99_us"] = dP99;
    state.counters["alone_us"] = dAlone;
    state.counters["x_alone"] = dAlone > 0 ? dP99 / dAlone : 0;
    state.counters["cache_bytes"] = CMtRmtDataShare::CacheSize();
  }
  p->Release();
}
BENCHMARK(BM_LargestGettersUnderNotifications)->DenseRange(0, 2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
