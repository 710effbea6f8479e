// The video-conference API under load, in one run of one stack (platform,
// data share, dispatch, the service application with its conference module,
// the registration client "mtisv", the signalling fake over TLS, the base
// API with session 1 and the module):
// - a sign-in to the signalling fake through the client's bus command
//   ("Ev_MtIsv_Login_Cmd" to "Ev_MtIsv_LoginRst_Ntf"), p50 and p99; then the
//   same through the API (VtxMt_LoginCsvCmd to event 2109 with reason 100,
//   through the registration object), p50 and p99, and ratio_vs_bus of the
//   p50s (below 1: the API's road takes that much longer). Each round signs
//   out afterwards, untimed; the fake ends the link on a sign-out, so each
//   sign-in opens a TLS websocket and registers over it.
// - 1,000 member-list notifications of 256 entries from a service on the bus
//   through CMtConf to the observer (event 2050), at most 32 on their way,
//   beside as many messages of the same size to a plain receiver on the bus
//   (ratio_vs_bus of the times), the two in turns of 200.
// - the call-state request (VtxMt_CallLinkStateReq to event 2034, through the
//   call object of the service) from 1 and 4 threads, p50 and p99 of each
//   request, beside a raw round trip on the bus (a request to an echoing
//   application and its answer, both through dispatch) from as many
//   threads, with ratio_vs_bus of the p50s. A request counts as answered
//   once as many answers arrived as requests were issued up to it.
// - the member getter (VtxMt_GetConfMtMember, a page of 256) alone, p50 and
//   p99, then from 4 threads while 1,000 member notifications a second
//   arrive from the bus, p50 and p99 beside the lone call's (ratio_vs_alone
//   of the p99s: below 1, contention costs that much).
// - 1,000 codec monitor-parameter notifications ("Ev_MT_CodecMonitorParam_Ntf",
//   eight bodies) posted as the media application posts them, through the
//   service's media-processing module and CMtMonitor to the observer (event
//   2150), at most 32 on their way, per message beside as many messages of
//   the same bodies to a plain receiver on the bus (ratio_vs_bus), in turns
//   of 200 likewise.
// - the capture-device getter (VtxMt_GetVidCapDevList, 64 devices) alone,
//   p50 and p99, then from 4 threads while 1,000 device-list notifications a
//   second arrive, p99 beside the lone call's (ratio_vs_alone).
// The bus references run in the same iterations as their subjects, one of
// each in turns (ratio_vs_bus is the median of the iterations' ratios); the
// getters' lone rows run before the rows they are compared with.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_bus.h"
#include "cloudsim/signalling.h"
#include "cloudsim/test_ca.h"
#include "http_stack/sslAdapter.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtbaseapi/mtbaseapiif.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtutils/mtaddr.h"
#include "mtvideoconfapi/mtvideoconfapi.h"
#include "nex/nex.h"
#include "nimbobench/turns.h"
#include "signalling/mtisv.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

const u16 kPeerApp = 246;      // the bus-level client and the service's stand-in
const u16 kReceiverApp = 247;  // the plain receiver of the member reference
const char kToken[] = "tok-bench";
const char kRefName[] = "Ev_MT_BenchMembers_Ntf";
const char kMonRefName[] = "Ev_MT_BenchMonitorParam_Ntf";
const char kPingReq[] = "Ev_MT_BenchPing_Req";
const char kPingRsp[] = "Ev_MT_BenchPing_Rsp";
constexpr int kLists = 1000;
// The streams' share of one turn: five turns of each side make a row's 1,000.
constexpr int kTurnLists = 200;
constexpr int kWindow = 32;

std::atomic<u64> g_qwBusOk{0}, g_qwBusOut{0}, g_qwRefGot{0};
std::atomic<u64> g_qwApiOk{0}, g_qwApiOut{0}, g_qwMembers{0};
std::atomic<u64> g_qwPingSent{0}, g_qwPingGot{0}, g_qwStateSent{0}, g_qwStateGot{0};
std::atomic<u64> g_qwMonRefGot{0}, g_qwMonParams{0}, g_qwDevLists{0};

u32 Post(const CMtMsg& tMsg, u32 dwSrc) {
  std::string strBuf;
  tMsg.EncodeToString(strBuf);
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()), 0, dwSrc, 0);
}
u32 PeerIid() { return MAKEIID(kPeerApp, 1); }

class CPeerIns : public CAbstractIns {
 public:
  BOOL32 MessageProc(CMtMsg* pcMsg, u32, u32) override {
    const std::string& strName = pcMsg->GetMsgId();
    if (strName == "Ev_MtIsv_LoginRst_Ntf") {
      auto* pt = dynamic_cast<mt::TBOOL32*>(pcMsg->GetBody(0));
      (pt != nullptr && pt->value() ? g_qwBusOk : g_qwBusOut).fetch_add(1, std::memory_order_release);
    } else if (strName == kRefName) {
      g_qwRefGot.fetch_add(1, std::memory_order_release);
    } else if (strName == kMonRefName) {
      g_qwMonRefGot.fetch_add(1, std::memory_order_release);
    } else if (strName == kPingReq) {
      CMtMsg cRsp;
      cRsp.SetMsgId(kPingRsp);
      Post(cRsp, MAKEIID(kReceiverApp, 1));
    } else if (strName == kPingRsp) {
      g_qwPingGot.fetch_add(1, std::memory_order_release);
    }
    return TRUE;
  }
};
typedef zTemplate<CPeerIns, 1> CPeerApp;

u32 Observer(u32 dwEvent, const void* p1, const void* p2, u32, u32, u32) {
  if (dwEvent == 2050) {
    g_qwMembers.fetch_add(1, std::memory_order_release);
  } else if (dwEvent == 2034) {
    g_qwStateGot.fetch_add(1, std::memory_order_release);
  } else if (dwEvent == 2150) {
    g_qwMonParams.fetch_add(1, std::memory_order_release);
  } else if (dwEvent == 2152) {
    g_qwDevLists.fetch_add(1, std::memory_order_release);
  } else if (dwEvent == 2109 && p2 != nullptr) {
    u32 dwReason = 0;
    std::memcpy(&dwReason, p2, sizeof dwReason);
    (dwReason == 100 ? g_qwApiOk : g_qwApiOut).fetch_add(1, std::memory_order_release);
  }
  (void)p1;
  return 0;
}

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

struct TStack {
  std::unique_ptr<cloudsim::TestCa> pcCa;
  std::unique_ptr<cloudsim::SignallingServer> pcFake;
  mt::TNetAddr tAddr;
  TNetAddr_Api tApiAddr{};
  TMtRegistCsvInfo_Api tDev{};
  mt::TMtRegistCsvInfo tInfo;
};

void BusLogin(TStack& t) {
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MtIsv_Login_Cmd");
  cMsg.AddBody(&t.tAddr);
  cMsg.AddBody(&t.tInfo);
  Post(cMsg, PeerIid());
}
void BusLogout() {
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MtIsv_Logout_Cmd");
  Post(cMsg, PeerIid());
}

TStack* Stack() {
  static TStack* s_pt = [] () -> TStack* {
    if (!benchbus::Start("vcbench") || !MtServiceStart(nullptr) || MtIsvStart(nullptr) != 1) return nullptr;
    auto* pt = new TStack;
    pt->pcCa.reset(new cloudsim::TestCa);
    lmn_base::SslSetTrustCaFile(pt->pcCa->ca_file().c_str());
    pt->pcFake.reset(new cloudsim::SignallingServer(pt->pcCa.get()));
    pt->pcFake->AcceptToken(kToken);
    u32 dwIp = 0;
    MtIpStrToNetU32("127.0.0.1", &dwIp);
    pt->tAddr.set_ip(dwIp);
    pt->tAddr.set_port(pt->pcFake->port());
    pt->tApiAddr.dwIp = dwIp;
    pt->tApiAddr.dwPort = pt->pcFake->port();
    NexStrCopyN(pt->tDev.achDeviceType, "NimboBench", 10);
    pt->tInfo.set_device_type("NimboBench");
    static CPeerApp s_cPeer;
    static CPeerApp s_cReceiver;
    if (!CreateApp(&s_cPeer, "vcbpeer", kPeerApp, 80, 4096, 409600, 0)) return nullptr;
    if (!CreateApp(&s_cReceiver, "vcbrecv", kReceiverApp, 80, 4096, 409600, 0)) return nullptr;
    Subscribe(PeerIid(), {"Ev_MtIsv_LoginRst_Ntf", kPingRsp});
    Subscribe(MAKEIID(kReceiverApp, 1), {kRefName, kPingReq, kMonRefName});
    // The API with session 1 and the module.
    if (VtxMt_BSInitalize(0) != 0 || VtxMt_SetNotifyCallback(&Observer) != 0) return nullptr;
    u32 dwId = 0;
    if (VtxMt_CreateSession(&dwId, "", MT_API_LOCAL_PORT, "", "", 1) != 0 || VtxMt_VCCreateInstance() != 0)
      return nullptr;
    // The token, then a first sign-in and out that opens the link; it also
    // shows that every subscription is in.
    mt::TString tTok;
    tTok.set_value(kToken);
    CMtMsg cTok;
    cTok.SetMsgId("Ev_MtIsv_Token_Ntf");
    cTok.AddBody(&tTok);
    bool bUp = false;
    for (int i = 0; i < 200 && !bUp; i++) {
      Post(cTok, PeerIid());
      const u64 qw = g_qwApiOk.load();
      VtxMt_LoginCsvCmd(&pt->tApiAddr, &pt->tDev, 1);
      bUp = WaitAtLeast(g_qwApiOk, qw + 1, 200);
    }
    if (!bUp) return nullptr;
    const u64 qwOut = g_qwApiOut.load();
    VtxMt_LogoutCsvCmd(&pt->tApiAddr, 1);
    if (!WaitAtLeast(g_qwApiOut, qwOut + 1, 5000)) return nullptr;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (bCon.load() != 0 || pt->pcFake->OpenLinks() != 0)
      if (std::chrono::steady_clock::now() > tEnd) return nullptr;
    return pt;
  }();
  return s_pt;
}

std::map<std::string, double>& Refs() {
  static std::map<std::string, double> s_map;
  return s_map;
}

double Percentile(std::vector<double>* pvecUs, double dbP) {
  if (pvecUs->empty()) return 0;
  std::sort(pvecUs->begin(), pvecUs->end());
  const size_t i = static_cast<size_t>(dbP / 100.0 * static_cast<double>(pvecUs->size() - 1) + 0.5);
  return (*pvecUs)[std::min(i, pvecUs->size() - 1)];
}

// Microseconds of one sign-in through the API or the client's bus command,
// signed out afterwards (untimed); negative when either result did not come,
// with *ppchError saying which.
double OneSignIn(TStack* pt, bool bApi, const char** ppchError) {
  std::atomic<u64>& qwOk = bApi ? g_qwApiOk : g_qwBusOk;
  std::atomic<u64>& qwOut = bApi ? g_qwApiOut : g_qwBusOut;
  // Both listeners hear every result: the other one's copy of this result
  // is waited for too, or it would come late and answer the next turn's
  // sign-in before that one's own result.
  std::atomic<u64>& qwOtherOk = bApi ? g_qwBusOk : g_qwApiOk;
  const u64 qwTarget = qwOk.load() + 1;
  const u64 qwOtherTarget = qwOtherOk.load() + 1;
  const auto t0 = std::chrono::steady_clock::now();
  if (bApi)
    VtxMt_LoginCsvCmd(&pt->tApiAddr, &pt->tDev, 1);
  else
    BusLogin(*pt);
  if (!WaitAtLeast(qwOk, qwTarget, 5000)) {
    *ppchError = "no sign-in result";
    return -1;
  }
  const double dbUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  if (!WaitAtLeast(qwOtherOk, qwOtherTarget, 5000)) {
    *ppchError = "a sign-in result reached one listener only";
    return -1;
  }
  const u64 qwOutTarget = qwOut.load() + 1;
  if (bApi)
    VtxMt_LogoutCsvCmd(&pt->tApiAddr, 1);
  else
    BusLogout();
  // The fake ends the link after a sign-out: the next sign-in opens a new
  // one once the client knows the old one is gone.
  bool bOut = WaitAtLeast(qwOut, qwOutTarget, 5000);
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (bOut && (bCon.load() != 0 || pt->pcFake->OpenLinks() != 0)) bOut = std::chrono::steady_clock::now() < tEnd;
  if (!bOut) {
    *ppchError = "no sign-out result";
    return -1;
  }
  return dbUs;
}

// The subject and its reference, one of each in every iteration, in turns;
// a negative measure of either stops the row with *ppchError. The subject's
// measures go to *pvecUs, its seconds are the iteration's time.
template <class Subject, class Reference>
nimbobench::Turns Pair(benchmark::State& state, Subject fnSubject, Reference fnReference,
                       std::vector<double>* pvecUs, const char** ppchError) {
  nimbobench::Turns turns(state.thread_index() % 2 == 1);
  bool bFailed = false;
  auto fnChecked = [&bFailed](auto& fn) {
    const double db = fn();
    bFailed = bFailed || db < 0;
    return db;
  };
  for (auto _ : state) {
    const double dbUs = turns.Round([&] { return fnChecked(fnSubject); }, [&] { return fnChecked(fnReference); });
    if (bFailed) {
      state.SkipWithError(*ppchError);
      break;
    }
    pvecUs->push_back(dbUs);
    state.SetIterationTime(dbUs / 1e6);
  }
  return turns;
}

// ratio_vs_bus of the times, the median of the iterations' (below 1: the
// subject takes that much longer).
void SetRatioVsBus(benchmark::State& state, nimbobench::Turns& turns) {
  if (turns.Ratio() > 0)
    state.counters["ratio_vs_bus"] = benchmark::Counter(turns.InverseRatio(), benchmark::Counter::kAvgThreads);
}

void BM_ApiSignInTo2109(benchmark::State& state) {
  TStack* pt = Stack();
  if (pt == nullptr) {
    state.SkipWithError("the stack did not start");
    return;
  }
  const size_t nLinksBefore = pt->pcFake->Accepted();
  const char* pchError = "";
  std::vector<double> vecUs;
  nimbobench::Turns turns = Pair(
      state, [&] { return OneSignIn(pt, true, &pchError); }, [&] { return OneSignIn(pt, false, &pchError); },
      &vecUs, &pchError);
  state.SetItemsProcessed(state.iterations());
  state.counters["links"] = static_cast<double>(pt->pcFake->Accepted() - nLinksBefore);
  state.counters["p50_us"] = turns.SubjectMedian();
  state.counters["bus_p50_us"] = turns.ReferenceMedian();
  state.counters["p99_us"] = Percentile(&vecUs, 99);
  SetRatioVsBus(state, turns);
}

// The member list: 256 entries, each with its label and alias.
const mt::TRpMtInfo& Members() {
  static const mt::TRpMtInfo s_t = [] {
    mt::TRpMtInfo t;
    for (u32 i = 0; i < 256; i++) {
      mt::TMtInfo* pt = t.add_mt_info();
      pt->mutable_label()->set_mcu_id(1);
      pt->mutable_label()->set_ter_id(i + 1);
      pt->set_alias("terminal-" + std::to_string(i + 1));
      pt->set_e164(std::to_string(5550000 + i));
    }
    return t;
  }();
  return s_t;
}

// Microseconds until all kTurnLists posts of cMsg from the peer were
// counted by qw, at most kWindow on their way; negative when some were lost.
double Stream(const CMtMsg& cMsg, const std::atomic<u64>& qw) {
  const u64 qwBase = qw.load();
  const auto t0 = std::chrono::steady_clock::now();
  bool bOk = true;
  for (int i = 0; i < kTurnLists && bOk; i++) {
    if (i >= kWindow) bOk = WaitAtLeast(qw, qwBase + static_cast<u64>(i - kWindow + 1), 5000);
    Post(cMsg, PeerIid());
  }
  bOk = bOk && WaitAtLeast(qw, qwBase + kTurnLists, 10000);
  if (!bOk) return -1;
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MemberListsToObserver(benchmark::State& state) {
  if (Stack() == nullptr) {
    state.SkipWithError("the stack did not start");
    return;
  }
  mt::TRpMtInfo tList = Members();
  CMtMsg cApi;
  cApi.SetMsgId("Ev_MT_BLL_Conf_OnLineTerList_Ntf");
  cApi.AddBody(&tList);
  CMtMsg cBus;
  cBus.SetMsgId(kRefName);
  cBus.AddBody(&tList);
  const char* pchError = "lists were lost";
  std::vector<double> vecUs;
  nimbobench::Turns turns = Pair(
      state, [&] { return Stream(cApi, g_qwMembers); }, [&] { return Stream(cBus, g_qwRefGot); }, &vecUs, &pchError);
  state.SetItemsProcessed(state.iterations() * kTurnLists);
  state.counters["all_lists_us"] = turns.SubjectMedian() * kLists / kTurnLists;
  state.counters["per_list_us"] = turns.SubjectMedian() / kTurnLists;
  state.counters["bus_per_list_us"] = turns.ReferenceMedian() / kTurnLists;
  SetRatioVsBus(state, turns);
}

// Microseconds of one request of this thread; its time runs until the
// answers reach the count of requests issued up to it. Negative without an
// answer within 5 s.
double OneRequest(bool bApi, const CMtMsg& cPing) {
  std::atomic<u64>& qwSent = bApi ? g_qwStateSent : g_qwPingSent;
  std::atomic<u64>& qwGot = bApi ? g_qwStateGot : g_qwPingGot;
  const auto t0 = std::chrono::steady_clock::now();
  const u64 qwMine = qwSent.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (bApi)
    VtxMt_CallLinkStateReq(1);
  else
    Post(cPing, PeerIid());
  if (!WaitAtLeast(qwGot, qwMine, 5000)) return -1;
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// One request at a time per thread, a call-state request and a bus round
// trip in turns (the threads start on alternate sides).
void BM_CallLinkStateTo2034(benchmark::State& state) {
  if (Stack() == nullptr) {
    state.SkipWithError("the stack did not start");
    return;
  }
  CMtMsg cPing;
  cPing.SetMsgId(kPingReq);
  const char* pchError = "no answer";
  std::vector<double> vecUs;
  nimbobench::Turns turns =
      Pair(state, [&] { return OneRequest(true, cPing); }, [&] { return OneRequest(false, cPing); }, &vecUs, &pchError);
  state.SetItemsProcessed(state.iterations());
  state.counters["p50_us"] = benchmark::Counter(turns.SubjectMedian(), benchmark::Counter::kAvgThreads);
  state.counters["bus_p50_us"] = benchmark::Counter(turns.ReferenceMedian(), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(Percentile(&vecUs, 99), benchmark::Counter::kAvgThreads);
  SetRatioVsBus(state, turns);
}

// The codec's monitor parameters of one channel, as the media application
// sends them: eight bodies, a 64-byte string among them.
struct TMonitorBodies {
  mt::TU32 t0, t1, t6, t7;
  mt::TU8 t2, t3;
  mt::TBytes t4;
  mt::TBOOL32 t5;
  TMonitorBodies() {
    t0.set_value(1);
    t1.set_value(5);
    t2.set_value(2);
    t3.set_value(3);
    t4.set_value(std::string(64, 'm'));
    t5.set_value(true);
    t6.set_value(6);
    t7.set_value(7);
  }
  void AddTo(CMtMsg* pcMsg) {
    for (google::protobuf::Message* p :
         std::initializer_list<google::protobuf::Message*>{&t0, &t1, &t2, &t3, &t4, &t5, &t6, &t7})
      pcMsg->AddBody(p);
  }
};

void BM_MonitorParamsToObserver(benchmark::State& state) {
  if (Stack() == nullptr) {
    state.SkipWithError("the stack did not start");
    return;
  }
  TMonitorBodies tBodies;
  CMtMsg cApi;
  cApi.SetMsgId("Ev_MT_CodecMonitorParam_Ntf");
  tBodies.AddTo(&cApi);
  CMtMsg cBus;
  cBus.SetMsgId(kMonRefName);
  tBodies.AddTo(&cBus);
  const char* pchError = "notifications were lost";
  std::vector<double> vecUs;
  nimbobench::Turns turns = Pair(
      state, [&] { return Stream(cApi, g_qwMonParams); }, [&] { return Stream(cBus, g_qwMonRefGot); }, &vecUs,
      &pchError);
  state.SetItemsProcessed(state.iterations() * kTurnLists);
  state.counters["per_msg_us"] = turns.SubjectMedian() / kTurnLists;
  state.counters["bus_per_msg_us"] = turns.ReferenceMedian() / kTurnLists;
  SetRatioVsBus(state, turns);
}

// 64 capture devices.
const mt::TDevInfoList& Devices() {
  static const mt::TDevInfoList s_t = [] {
    mt::TDevInfoList t;
    for (u32 i = 0; i < 64; i++) {
      mt::TDevInfo* pt = t.add_dev_list();
      pt->set_dev_name("camera-" + std::to_string(i));
      pt->set_dev_guid("usb-0000:00:14.0-" + std::to_string(i));
    }
    return t;
  }();
  return s_t;
}

// What a getter row reads and what its feeder posts.
struct TGetterRoad {
  const char* pchFeedName;
  std::function<void(CMtMsg*)> fnAddBody;
  std::atomic<u64>* pqwSeen;
  std::function<std::function<u32()>()> fnMakeCall;  // one call per thread
};

// A getter, timed call by call; with bFed a feeder posts 1,000
// notifications a second while the threads read.
void GetterUnderFeed(benchmark::State& state, const TGetterRoad& tRoad, bool bFed, const char* pchKey,
                     const char* pchVersus) {
  if (Stack() == nullptr) {
    state.SkipWithError("the stack did not start");
    return;
  }
  static std::atomic<bool> s_bStop{false};
  static std::thread s_cFeeder;
  static std::atomic<int> s_nDone{0};
  if (state.thread_index() == 0) {
    // The cache is filled before anything is timed.
    CMtMsg cMsg;
    cMsg.SetMsgId(tRoad.pchFeedName);
    tRoad.fnAddBody(&cMsg);
    const u64 qwBase = tRoad.pqwSeen->load();
    Post(cMsg, PeerIid());
    if (!WaitAtLeast(*tRoad.pqwSeen, qwBase + 1, 5000)) state.SkipWithError("no first notification");
    s_nDone.store(0);
    s_bStop.store(false);
    if (bFed) {
      s_cFeeder = std::thread([&tRoad] {
        CMtMsg cFeed;
        cFeed.SetMsgId(tRoad.pchFeedName);
        tRoad.fnAddBody(&cFeed);
        auto tNext = std::chrono::steady_clock::now();
        while (!s_bStop.load()) {
          Post(cFeed, PeerIid());
          tNext += std::chrono::milliseconds(1);
          std::this_thread::sleep_until(tNext);
        }
      });
    }
  }
  const std::function<u32()> fnCall = tRoad.fnMakeCall();
  std::vector<double> vecUs;
  vecUs.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const u32 dwRet = fnCall();
    vecUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (dwRet != 0) {
      state.SkipWithError("the getter failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  const double dbP99 = Percentile(&vecUs, 99);
  state.counters["p50_us"] = benchmark::Counter(Percentile(&vecUs, 50), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(dbP99, benchmark::Counter::kAvgThreads);
  {
    static std::mutex s_mu;
    std::lock_guard<std::mutex> g(s_mu);
    Refs()[pchKey] = std::max(Refs()[pchKey], dbP99);
    if (pchVersus != nullptr && Refs().count(pchVersus) != 0 && dbP99 > 0)
      state.counters["ratio_vs_alone"] =
          benchmark::Counter(Refs()[pchVersus] / dbP99, benchmark::Counter::kAvgThreads);
  }
  s_nDone.fetch_add(1);
  if (state.thread_index() == 0 && bFed) {
    while (s_nDone.load() < state.threads()) std::this_thread::yield();
    s_bStop.store(true);
    s_cFeeder.join();
  }
}

const TGetterRoad& MemberRoad() {
  static const TGetterRoad s_t{"Ev_MT_BLL_Conf_OnLineTerList_Ntf",
                               [](CMtMsg* pcMsg) {
                                 static mt::TRpMtInfo s_tList = Members();
                                 pcMsg->AddBody(&s_tList);
                               },
                               &g_qwMembers, [] {
                                 std::shared_ptr<TMTEntityInfo_Api> ptPage(new TMTEntityInfo_Api[256],
                                                                           std::default_delete<TMTEntityInfo_Api[]>());
                                 return std::function<u32()>([ptPage] {
                                   u32 dwCount = 256;
                                   const u32 dwRet = VtxMt_GetConfMtMember(ptPage.get(), &dwCount, 0, 1);
                                   benchmark::DoNotOptimize(dwCount);
                                   return dwRet;
                                 });
                               }};
  return s_t;
}

const TGetterRoad& DeviceRoad() {
  static const TGetterRoad s_t{"Ev_MT_BLL_CodecVidCapDevList_Ntf",
                               [](CMtMsg* pcMsg) {
                                 static mt::TDevInfoList s_tList = Devices();
                                 pcMsg->AddBody(&s_tList);
                               },
                               &g_qwDevLists, [] {
                                 std::shared_ptr<TDevInfoList_Api> ptOut(new TDevInfoList_Api());
                                 return std::function<u32()>([ptOut] {
                                   const u32 dwRet = VtxMt_GetVidCapDevList(ptOut.get(), 1);
                                   benchmark::DoNotOptimize(ptOut->byDevListNum);
                                   return dwRet;
                                 });
                               }};
  return s_t;
}

void BM_MemberGetterAlone(benchmark::State& state) {
  GetterUnderFeed(state, MemberRoad(), false, "getter_alone", nullptr);
}
void BM_MemberGetterUnderNotifications(benchmark::State& state) {
  GetterUnderFeed(state, MemberRoad(), true, "getter_fed", "getter_alone");
}

void BM_VidCapDevGetterAlone(benchmark::State& state) {
  GetterUnderFeed(state, DeviceRoad(), false, "devices_alone", nullptr);
}
void BM_VidCapDevGetterUnderNotifications(benchmark::State& state) {
  GetterUnderFeed(state, DeviceRoad(), true, "devices_fed", "devices_alone");
}

// Each pair's reference runs in the same iteration as its subject; the
// sign-ins 250, the streams 75 turns (15,000 messages) and the requests
// 2,500 per thread of each.
BENCHMARK(BM_ApiSignInTo2109)->Iterations(250)->UseManualTime();
BENCHMARK(BM_MemberListsToObserver)->Iterations(75)->UseManualTime();
BENCHMARK(BM_CallLinkStateTo2034)->Iterations(2500)->Threads(1)->UseManualTime();
BENCHMARK(BM_CallLinkStateTo2034)->Iterations(2500)->Threads(4)->UseManualTime();
BENCHMARK(BM_MemberGetterAlone)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_MemberGetterUnderNotifications)->Iterations(20000)->Threads(4)->UseRealTime();
BENCHMARK(BM_MonitorParamsToObserver)->Iterations(75)->UseManualTime();
BENCHMARK(BM_VidCapDevGetterAlone)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_VidCapDevGetterUnderNotifications)->Iterations(20000)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
