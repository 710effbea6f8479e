// Fixture of the "rest" tests: the platform with dispatch and the data share
// in a temporary root, the cloudsim platform fake over HTTPS with a test CA,
// a test client on the bus that posts requests and keeps copies of what
// reaches it, and the "rest" application started with RestStart.
#ifndef MTREST_TESTS_REST_TEST_UTIL_H
#define MTREST_TESTS_REST_TEST_UTIL_H

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <google/protobuf/message.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloudsim/forms.h"
#include "cloudsim/platform.h"
#include "coretest/timer_passes.h"
#include "dispatch_test_util.h"
#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtroutestr.h"
#include "mtrest/mtrest.h"
#include "mtrest/mtrestreply.h"
#include "mtrestinner.h"
#include "nex/nexapp.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "nimbotest/temp_dir.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace resttest {

using nimbotest::Eventually;

constexpr u16 kClientApp = 250;

struct Got {
  std::string name;
  std::string session;
  std::vector<std::string> path;
  std::vector<std::shared_ptr<google::protobuf::Message>> bodies;
  template <class T>
  const T* Body(size_t i = 0) const {
    return i < bodies.size() ? dynamic_cast<const T*>(bodies[i].get()) : nullptr;
  }
  u32 ErrorId() const {
    const auto* e = Body<mt::TRestErrorInfo>();
    return e != nullptr ? e->errorid() : 0;
  }
};

// An application on the bus that keeps copies of every message reaching it.
class Client : public nimbotest::NamedRecorder<Got> {
 public:
  explicit Client(u16 appId = kClientApp) : appId_(appId), svc_(appId) {
    svc_.srv.onMsg = [this](disptest::CSrvIns*, CMtMsg* m) {
      Got g;
      g.name = m->GetMsgId();
      g.session = m->GetSessionId();
      g.path = m->GetReqPath();
      for (u32 i = 0; i < m->GetBodyNum(); i++) {
        std::shared_ptr<google::protobuf::Message> c(m->GetBody(i)->New());
        c->CopyFrom(*m->GetBody(i));
        g.bodies.push_back(c);
      }
      Add(g);
    };
  }
  ~Client() { svc_.Stop(); }
  u32 Iid() const { return MAKEIID(appId_, 1); }
  std::string Session() const {
    std::string s;
    MtMakeSessionStr(0, Iid(), s);
    return s;
  }
  u32 Post(const CMtMsg& msg) {
    std::string buf;
    msg.EncodeToString(buf);
    return NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, Iid(), 0);
  }
  // A request as the service side sends it: with this client's session string.
  u32 Request(const std::string& name, std::vector<const google::protobuf::Message*> bodies = {},
              std::vector<std::string> path = {}) {
    CMtMsg m;
    m.SetMsgId(name);
    m.SetSessionId(Session());
    m.SetReqPath(path);
    for (const auto* b : bodies) m.AddBody(const_cast<google::protobuf::Message*>(b));
    return Post(m);
  }
  void Subscribe(const std::vector<std::string>& names) {
    EXPECT_EQ(0u, disptest::Subscribe(names, Iid()));
    for (const std::string& n : names) EXPECT_TRUE(Eventually([&] {
      for (const auto& s : disptest::Subscribers(n))
        if (s.dwInsAddr == Iid()) return true;
      return false;
    })) << n;
  }
  bool Wait(const std::string& name, size_t n = 1, int ms = 10000) const {
    return nimbotest::NamedRecorder<Got>::Wait(name, n, ms);
  }
  Got Last(const std::string& name) const {
    auto v = Named(name);
    return v.empty() ? Got() : v.back();
  }

 private:
  u16 appId_;
  disptest::Service svc_;
};

inline u32 LoopbackNetIp() { return htonl(INADDR_LOOPBACK); }

class RestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* e : {MT_REST_ALLOW_HTTP_ENV, MT_REST_PUSH_PORT_ENV}) unsetenv(e);
    root_.reset(new nimbotest::TempDir("mtresttest"));
    ASSERT_TRUE(root_->ok());
    MtSetRootDir(root_->path().c_str(), 0);
    MtSetRootDir(root_->path().c_str(), 1);
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = 16;
    ASSERT_TRUE(NexInitEx(&p));
    u16 port = MTDSS_FIRST_PORT;
    ASSERT_EQ(1, InitDSS(&port));
    InitDSSClient(port);
    ASSERT_TRUE(MtDispatchStart(nullptr));
    ASSERT_TRUE(Eventually([] { return NexAppExists(MT_DISPATCH_APPID); }));
    ca_.reset(new cloudsim::TestCa);
    platform_.reset(new cloudsim::PlatformFake(ca_.get(), options_));
    loHttpSetCaFile(ca_->ca_file().c_str());
    SetPlatform(0, true);
    RestSignInReset();
    RestSetCryptoFault(emCryptoOk);
    RestSetPortraitPath("");
    client_.reset(new Client);
  }
  void TearDown() override {
    client_.reset();
    if (NexAppExists(MT_REST_APPID)) RestStop();
    lohttp::HttpStackEnd();
    EXPECT_TRUE(MtDispatchStop());
    QuitDSS();
    NexQuit();
    if (clock_) nex::SetClock(nullptr);
    platform_.reset();
    ca_.reset();
    root_.reset();
  }

  // The data share as the service side leaves it before the token request.
  void SetPlatform(int type, bool https, bool secureSoft = false) {
    mt::TMtPlatformApiAddr api;
    api.set_ip(LoopbackNetIp());
    api.set_port(platform_->port());
    ASSERT_EQ(0, mtDscSetData("emMt_Rt_PlatformApi", &api));
    mt::TPlatformType t;
    t.set_em_platform(static_cast<mt::EmPlatform>(type));
    t.set_https(https);
    ASSERT_EQ(0, mtDscSetData("emMt_Rt_PlatformType", &t));
    mt::TBOOL32 b;
    b.set_value(secureSoft);
    ASSERT_EQ(0, mtDscSetData("emMt_Rt_IsBusiSecSoftMt", &b));
  }

  nex::ManualClock& UseManualClock() {
    if (!clock_) {
      clock_.reset(new nex::ManualClock);
      nex::SetClock(clock_.get());
    }
    return *clock_;
  }
  // Moves the clock on and waits until the "rest" task has handled what the
  // timers delivered.
  // The timer task follows the clock in 50 ms steps; after each step the
  // "rest" task's pass counter says whether a timer it served has fired.
  // Long stretches go in up to 200 steps.
  void Advance(u64 ms) {
    const u64 step = ms / 200 > 50 ? ms / 200 : 50;
    for (u64 done = 0; done < ms; done += step) {
      const u32 before = MtRestPassCount();
      UseManualClock().AdvanceMs(ms - done < step ? ms - done : step);
      Eventually([&] { return MtRestPassCount() > before; }, 3);
    }
  }
  // Moves the clock on in steps until cond holds (false after maxMs of
  // clock). Once a "rest" timer has fired the clock stands until the task
  // has handled it, what it sent has been answered and the answer handled
  // too (Settle): cond sees what the server got at the clock it was sent at,
  // and a timer re-armed by the answer is armed before the clock moves on.
  // What "rest" posted may still be on its way to the client: a condition
  // read there gets a moment more.
  bool AdvanceUntil(const std::function<bool()>& cond, u64 maxMs = 600000) {
    for (u64 done = 0; done <= maxMs; done += 50) {
      if (cond()) return true;
      const u32 timers = RestTimersFired();
      UseManualClock().AdvanceMs(50);
      // Every expiry due by now has been handed to "rest".
      EXPECT_TRUE(nextest::WaitTimerPasses(10000));
      if (RestTimersFired() != timers) {
        Settle();
        if (cond() || Eventually(cond, 200)) return true;
      }
    }
    return cond();
  }
  // Returns once "rest" has handled every message and expiry it had been
  // given, no request it sent with the HTTP client is unanswered, and the
  // answers have been handled as well (a digest answer may send one more).
  void Settle() {
    Drained();
    while (RestRequestsInFlight() != 0) {
      if (!Eventually([] { return RestRequestsInFlight() == 0; }, 10000)) {
        ADD_FAILURE() << RestRequestsInFlight() << " requests still unanswered";
        return;
      }
      Drained();
    }
  }
  // Returns once "rest" has handled every message and expiry queued for it
  // before: the portrait folder command goes through dispatch behind them.
  void Drained() {
    mt::TString folder;
    folder.set_value("/drained/" + std::to_string(++drainRound_) + "/");
    ASSERT_EQ(0u, client().Request("Ev_MT_RestSetPortraitPath_Cmd", {&folder}));
    ASSERT_TRUE(Eventually([&] { return RestPortraitPath() == folder.value(); }, 10000));
  }
  // Expiries the timer task has handed to the "rest" app so far.
  static u32 RestTimersFired() {
    CApp* app = NexAppLookup(MT_REST_APPID);
    if (app == nullptr) return 0;
    const u32 n = app->GetTimerProcessedNum();
    NexAppRelease(app);
    return n;
  }

  void StartRest() {
    u32 flag = 0;
    ASSERT_EQ(1, RestStart(&flag));
    ASSERT_TRUE(Eventually([] { return MtRestIsRunning() == TRUE; }));
    // The last name the last handler subscribes.
    ASSERT_TRUE(Eventually([] { return !disptest::Subscribers("Ev_MT_RestGetConfTerminalList_Req").empty(); }));
  }

  // The account token granted by the fake.
  void GetToken() {
    client().Subscribe({"Ev_MT_RestGetPlatformAccountToken_Rsp"});
    const size_t before = client().Count("Ev_MT_RestGetPlatformAccountToken_Rsp");
    mt::TString host;
    host.set_value("127.0.0.1");
    ASSERT_EQ(0u, client().Request("Ev_MT_RestGetPlatformAccountToken_Req", {&host}));
    ASSERT_TRUE(client().Wait("Ev_MT_RestGetPlatformAccountToken_Rsp", before + 1));
    ASSERT_EQ(1000u, client().Last("Ev_MT_RestGetPlatformAccountToken_Rsp").ErrorId());
  }

  Client& client() { return *client_; }
  cloudsim::PlatformFake& platform() { return *platform_; }

  cloudsim::PlatformOptions options_;
  std::unique_ptr<nimbotest::TempDir> root_;
  std::unique_ptr<cloudsim::TestCa> ca_;
  std::unique_ptr<cloudsim::PlatformFake> platform_;
  std::unique_ptr<Client> client_;
  std::unique_ptr<nex::ManualClock> clock_;
  int drainRound_ = 0;
};

// Form or query parameters of a recorded request, in order.
inline cloudsim::Params ParamsOf(const cloudsim::RecordedRequest& r) { return cloudsim::RequestParams(r); }

inline std::vector<std::string> Names(const cloudsim::Params& p) {
  std::vector<std::string> v;
  for (const auto& kv : p) v.push_back(kv.first);
  return v;
}

}  // namespace resttest

#endif  // MTREST_TESTS_REST_TEST_UTIL_H
