// The REST application end to end on loopback, in one run:
// - a probe posts "Ev_MT_RestGetPersonalTemplatesList_Req", "rest" sends it,
//   the platform fake answers a list of 16 templates (4 pages), the probe
//   receives the pages and the "_Fin_Rsp"; one at a time and 8 in flight;
// - beside it the bare HTTP client: loHttpRequest of the same URL and
//   parameters with a completion that only counts (the reference), a batch
//   of each in every iteration, in turns; ratio_vs_http below 1: the
//   application's road is slower by that factor;
// - the conference callback alone on the same recorded reply, called
//   directly (posts kept off the bus).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "bench_bus.h"
#include "cloudsim/platform.h"
#include "http_stack/lohttp.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtroutestr.h"
#include "mtrest/mtrest.h"
#include "mtrest/mtrestreply.h"
#include "mtrestinner.h"
#include "nex/nex.h"
#include "nimbobench/turns.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

const char kReq[] = "Ev_MT_RestGetPersonalTemplatesList_Req";
const char kFin[] = "Ev_MT_RestGetPersonalTemplatesList_Fin_Rsp";
const u16 kProbeApp = 251;
std::atomic<u64> g_qwFins{0};
std::atomic<u64> g_qwHttp{0};

class CProbeIns : public CAbstractIns {
 public:
  BOOL32 MessageProc(CMtMsg* pcMsg, u32, u32) override {
    if (pcMsg->GetMsgId() == kFin) g_qwFins.fetch_add(1, std::memory_order_release);
    return TRUE;
  }
};
typedef zTemplate<CProbeIns, 1> CProbeApp;

u32 Post(const CMtMsg& tMsg, u32 dwSrc) {
  std::string strBuf;
  tMsg.EncodeToString(strBuf);
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()), 0, dwSrc, 0);
}

bool WaitFor(const std::atomic<u64>& qw, u64 qwTarget) {
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (qw.load(std::memory_order_acquire) < qwTarget) {
    if (std::chrono::steady_clock::now() > tEnd) return false;
    usleep(50);
  }
  return true;
}

std::string Templates() {
  std::string s = "{\"success\":true,\"personal_templates\":[";
  for (int i = 0; i < 16; i++) s += std::string(i ? "," : "") + "{\"id\":\"t" + std::to_string(i) + "\"}";
  return s + "]}";
}

// The list request as the service side sends it, from the probe's session.
void ListRequest(const std::string& strSession, mt::TMTGetPerTemplateList* ptList, CMtMsg* pcReq) {
  ptList->set_count(16);
  pcReq->SetMsgId(kReq);
  pcReq->SetSessionId(strSession);
  pcReq->AddBody(ptList);
}

struct TStack {
  std::unique_ptr<cloudsim::TestCa> ca;
  std::unique_ptr<cloudsim::PlatformFake> platform;
  std::string strUrl;     // of the list request, as "rest" sent it
  std::string strParams;  // its query
  std::string strSession;
};

TStack* Stack() {
  static TStack* s_pt = [] {
    if (!benchbus::Start("restbench")) return static_cast<TStack*>(nullptr);
    auto* pt = new TStack;
    pt->ca.reset(new cloudsim::TestCa);
    pt->platform.reset(new cloudsim::PlatformFake(pt->ca.get()));
    loHttpSetCaFile(pt->ca->ca_file().c_str());
    pt->platform->Script("GET", "/api/v1/mc/personal_templates", cloudsim::Response::Json(200, Templates()));
    mt::TMtPlatformApiAddr tApi;
    tApi.set_ip(htonl(INADDR_LOOPBACK));
    tApi.set_port(pt->platform->port());
    mtDscSetData("emMt_Rt_PlatformApi", &tApi);
    mt::TPlatformType tType;
    tType.set_em_platform(static_cast<mt::EmPlatform>(0));
    tType.set_https(true);
    mtDscSetData("emMt_Rt_PlatformType", &tType);
    static CProbeApp s_cProbe;
    if (!CreateApp(&s_cProbe, "benchprobe", kProbeApp, 80, 1024, 409600, 0)) return static_cast<TStack*>(nullptr);
    u32 dwFlag = 0;
    if (RestStart(&dwFlag) != 1) return static_cast<TStack*>(nullptr);
    for (int i = 0; i < 500 && !MtRestIsRunning(); i++) usleep(10000);
    MtMakeSessionStr(0, MAKEIID(kProbeApp, 1), pt->strSession);
    // The token first, then one list request to learn its URL.
    for (int i = 0; i < 500 && RestLoginState().m_bAccountToken.load() == 0; i++) {
      if (i % 100 == 0) {
        mt::TString tHost;
        tHost.set_value("127.0.0.1");
        CMtMsg cTok;
        cTok.SetMsgId("Ev_MT_RestGetPlatformAccountToken_Req");
        cTok.AddBody(&tHost);
        Post(cTok, MAKEIID(kProbeApp, 1));
      }
      usleep(10000);
    }
    mt::TMTGetPerTemplateList tList;
    CMtMsg cReq;
    ListRequest(pt->strSession, &tList, &cReq);
    for (int i = 0; i < 300 && g_qwFins.load() == 0; i++) {
      if (i % 100 == 0) Post(cReq, MAKEIID(kProbeApp, 1));
      usleep(10000);
    }
    auto vec = pt->platform->RequestsTo("/api/v1/mc/personal_templates");
    if (g_qwFins.load() == 0 || vec.empty()) return static_cast<TStack*>(nullptr);
    pt->strUrl = "https://" + pt->platform->Host() + vec.back().path;
    pt->strParams = vec.back().query;
    return pt;
  }();
  return s_pt;
}

int CountingCallback(int, int64_t, const char*, uint64_t, const char*, uint64_t, void*) {
  g_qwHttp.fetch_add(1, std::memory_order_release);
  return 0;
}

// Seconds until nRequests requests through "rest" (or the bare client) were
// answered, nInFlight on their way, each answered one replaced by a new one;
// negative on a refusal or an answer that did not come, with *ppchError.
double Batch(TStack* pt, const CMtMsg& cReq, bool bRest, int nInFlight, int nRequests, const char** ppchError) {
  std::atomic<u64>& qwDone = bRest ? g_qwFins : g_qwHttp;
  auto Send = [&] {
    if (bRest) return Post(cReq, MAKEIID(kProbeApp, 1)) == 0;
    return loHttpRequest(pt->strUrl.c_str(), pt->strParams.c_str(), 0, &CountingCallback, nullptr, nullptr, 0,
                         nullptr) == 0;
  };
  const u64 qwStart = qwDone.load();
  const u64 qwAll = static_cast<u64>(nRequests);
  u64 qwSent = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (qwSent < qwAll) {
    if (qwSent - (qwDone.load() - qwStart) < static_cast<u64>(nInFlight)) {
      if (!Send()) {
        *ppchError = "a request was refused";
        return -1;
      }
      qwSent++;
    } else if (!WaitFor(qwDone, qwStart + qwSent - static_cast<u64>(nInFlight) + 1)) {
      *ppchError = "an answer did not come";
      return -1;
    }
  }
  if (!WaitFor(qwDone, qwStart + qwAll)) {
    *ppchError = "an answer did not come";
    return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A batch through "rest" and one through the bare client in every
// iteration, in turns; the row's time is the batch through "rest".
void Run(benchmark::State& state, int nInFlight, int nBatch) {
  TStack* pt = Stack();
  if (pt == nullptr) {
    state.SkipWithError("the stack did not start");
    return;
  }
  mt::TMTGetPerTemplateList tList;
  CMtMsg cReq;
  ListRequest(pt->strSession, &tList, &cReq);
  const char* pchError = nullptr;
  auto Timed = [&](bool bRest) { return pchError != nullptr ? -1 : Batch(pt, cReq, bRest, nInFlight, nBatch, &pchError); };
  nimbobench::Turns turns;
  for (auto _ : state) {
    const double dbS = turns.Round([&] { return Timed(true); }, [&] { return Timed(false); });
    if (pchError != nullptr) {
      state.SkipWithError(pchError);
      return;
    }
    state.SetIterationTime(dbS);
  }
  state.SetItemsProcessed(state.iterations() * nBatch);
  if (turns.SubjectMedian() > 0 && turns.ReferenceMedian() > 0) {
    state.counters["requests_per_s"] = nBatch / turns.SubjectMedian();
    state.counters["http_requests_per_s"] = nBatch / turns.ReferenceMedian();
    // Of the rates: the bare client's time over the road's.
    state.counters["ratio_vs_http"] = turns.InverseRatio();
  }
}

void BM_RestOneAtATime(benchmark::State& s) { Run(s, 1, 10); }
void BM_RestEightInFlight(benchmark::State& s) { Run(s, 8, 20); }

// The callback on the recorded reply: reading, four pages and the closing
// message built and handed to a post hook that drops them.
void BM_MeetingCallbackAlone(benchmark::State& state) {
  const std::string strBody = Templates();
  RestSetPostHook([](const CMtMsg&) { return false; });
  for (auto _ : state) {
    auto* ptCtx = new TRestReqContext;
    ptCtx->m_strEventId = kReq;
    ptCtx->m_eType = mt::emMeetingAPI;
    ptCtx->m_bFullForm = 1;
    ptCtx->m_bOwnReqPath = 1;
    ptCtx->m_wReqPathNum = 1;
    ptCtx->m_pReqPath = new std::string[1]{"7*1"};
    ApiCallBack_Meeting(0, 200, strBody.data(), strBody.size(), nullptr, 0, ptCtx);
  }
  RestSetPostHook(nullptr);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RestOneAtATime)->UseManualTime()->Iterations(20);
BENCHMARK(BM_RestEightInFlight)->UseManualTime()->Iterations(20);
BENCHMARK(BM_MeetingCallbackAlone);

}  // namespace

BENCHMARK_MAIN();
