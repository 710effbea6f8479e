// Fixture of the handler-module tests: the service application with its real
// modules on a real bus, a data share in a temporary root, a manual clock for
// the timers, a fake in slot 0 so Drain works, and fakes of the call objects.
#ifndef MTSERVICE_TESTS_HANDLERS_HANDLER_TEST_UTIL_H
#define MTSERVICE_TESTS_HANDLERS_HANDLER_TEST_UTIL_H

#include "coretest/kept_clock.h"
#include "coretest/timer_passes.h"
#include "mtsrv_test_util.h"
#include "mtsrvpeerops.h"
#include "nex/nexclock.h"
#include "structconf.pb.h"

namespace srvtest {

// What the fakes of the call objects saw, and what they answer.
struct PeerFake {
  std::mutex mu;
  u32 callState = 0;
  BOOL32 preJudge = TRUE;
  BOOL32 hasRecvAud = FALSE;
  u32 recvAudFormat = 0;
  int restarts = 0;
  std::vector<std::string> madeCalls;  // callid of each call made
  std::vector<std::string> exceptionTimes;
  std::vector<std::string> createJoinIds;  // conference ids handed to the call object
  int gkChanges = 0;
  int sipChanges = 0;
};
inline PeerFake& Peer() {
  static PeerFake f;
  return f;
}

inline void InstallPeerFakes() {
  TMtSrvPeerOps ops{};
  ops.pfGetCallState = [] {
    std::lock_guard<std::mutex> g(Peer().mu);
    return Peer().callState;
  };
  ops.pfPreJudgeStrongAuth = [](const mt::TMtCallParam&) {
    std::lock_guard<std::mutex> g(Peer().mu);
    return Peer().preJudge;
  };
  ops.pfMakeCall = [](CMtMsg* m) {
    auto* p = dynamic_cast<mt::TMtCallParam*>(m->GetBody(0));
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().madeCalls.push_back(p != nullptr ? p->callid() : "<no param>");
  };
  ops.pfGetRecvAudFormat = [](u32* f) {
    std::lock_guard<std::mutex> g(Peer().mu);
    if (!Peer().hasRecvAud) return FALSE;
    *f = Peer().recvAudFormat;
    return TRUE;
  };
  ops.pfRestartRegistrations = [] {
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().restarts++;
  };
  ops.pfSetNewExceptionTime = [](CMtMsg* m) {
    auto* s = dynamic_cast<mt::TString*>(m->GetBody(0));
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().exceptionTimes.push_back(s != nullptr ? s->value() : "<none>");
  };
  ops.pfSetCreateJoinParam = [](const mt::TString& id) {
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().createJoinIds.push_back(id.value());
  };
  ops.pfOnGkParamChange = [](u32) {
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().gkChanges++;
  };
  ops.pfOnSipRegParamChanged = [](u32) {
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().sipChanges++;
  };
  MtSrvSetPeerOps(&ops);
}

class HandlerTest : public SrvBusTest {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> g(Peer().mu);
      Peer().callState = 0;
      Peer().preJudge = TRUE;
      Peer().hasRecvAud = FALSE;
      Peer().recvAudFormat = 0;
      Peer().restarts = 0;
      Peer().madeCalls.clear();
      Peer().exceptionTimes.clear();
      Peer().createJoinIds.clear();
      Peer().gkChanges = 0;
      Peer().sipChanges = 0;
    }
    SrvBusTest::SetUp();
    InstallPeerFakes();
    CMtServiceModulesMgr::SetGetter(0, FakeGetterOf(0));
  }
  void TearDown() override {
    SrvBusTest::TearDown();
    MtSrvSetPeerOps(nullptr);
  }

  // Posts as the client with the service's session string, as an answer to a
  // request the service made would come back.
  void ToServiceMsg(CMtMsg* m) {
    std::string session;
    MtMakeSessionStr(0, MT_SRV_IID, session);
    m->SetSessionId(session);
    ASSERT_EQ(0u, client().Post(*m));
  }
  // Everything posted before has been handled and its results routed.
  void Settle() {
    Drain();
    client().Settle();
  }
  // Moves the clock on, waits until the timer task ran over the new time and
  // the service handled what fell due.
  void Advance(u32 ms) {
    clock_.AdvanceMs(ms);
    ASSERT_TRUE(nextest::WaitTimerPasses());
    Settle();
  }
  template <class T>
  static void Store(const char* key, const T& msg) {
    ASSERT_EQ(0, mtDscSetData(key, &msg)) << key;
  }

  nex::ManualClock& clock_ = nextest::KeptClock();
  nex::ScopedClock scope_{&clock_};
};

}  // namespace srvtest

#endif  // MTSERVICE_TESTS_HANDLERS_HANDLER_TEST_UTIL_H
