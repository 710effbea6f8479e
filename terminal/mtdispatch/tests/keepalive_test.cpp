// The keep-alive towards system control on a manual clock: the start
// result, one keep-alive per 5000 ms, the end result, and failed posts.
#include "coretest/timer_passes.h"
#include "dispatch_test_util.h"
#include "structcfg.pb.h"

namespace disptest {
namespace {

class KeepAliveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    ASSERT_TRUE(NexInitEx(&p));
  }
  void TearDown() override {
    EXPECT_TRUE(MtDispatchStop());
    NexQuit();
    lcprintfoff();
  }
  void StartDispatch() {
    ASSERT_TRUE(disptest::StartDispatch());
  }
  // Moves the clock on and waits until every keep-alive that became due is
  // handled (the timer task ran over the new time, then dispatch took what
  // was queued before a probe) and has reached system control's fake, if any.
  void Advance(u32 ms) {
    clock_.AdvanceMs(ms);
    ASSERT_TRUE(nextest::WaitTimerPasses());
    ASSERT_TRUE(FlushDispatch());
    if (Srv* sysctrl = SrvSlot(MT_SYSCTRL_APPID)) {
      const u32 sent = MtDispatchKeepAlivesRun() - keepAlivesBefore_;
      ASSERT_TRUE(sysctrl->Wait("Ev_MT_SrvKeepAlive_Ntf", sent));
    }
  }

  u32 keepAlivesBefore_ = MtDispatchKeepAlivesRun();

  nex::ManualClock clock_;
  nex::ScopedClock scope_{&clock_};
};

TEST_F(KeepAliveTest, StartResultKeepAlivesAndEndResult) {
  std::mutex mu;
  std::vector<std::string> bodies;
  Service sysctrl(MT_SYSCTRL_APPID);
  sysctrl.srv.onMsg = [&](CSrvIns*, CMtMsg* m) {
    std::string desc = m->GetMsgId() + ":";
    for (u32 i = 0; i < m->GetBodyNum(); i++) {
      google::protobuf::Message* b = m->GetBody(i);
      if (auto* v = dynamic_cast<mt::TBOOL32*>(b)) desc += "bool=" + std::to_string(v->value()) + ";";
      if (auto* v = dynamic_cast<mt::TU32*>(b)) desc += "u32=" + std::to_string(v->value()) + ";";
      if (auto* v = dynamic_cast<mt::TString*>(b)) desc += "str=" + v->value() + ";";
      if (auto* v = dynamic_cast<mt::TSrvKeepLiveInfo*>(b))
        desc += "info=" + v->sysalias() + "," + std::to_string(v->mtaid()) + "," + std::to_string(v->time()) + ";";
    }
    std::lock_guard<std::mutex> g(mu);
    bodies.push_back(desc);
  };
  StartDispatch();
  ASSERT_TRUE(sysctrl.srv.Wait("Ev_MT_SrvStartResult_Ntf"));
  {
    std::lock_guard<std::mutex> g(mu);
    EXPECT_EQ("Ev_MT_SrvStartResult_Ntf:bool=1;info=dispatch,106,10000;str=mtdispatch-1.1.20140411;",
              bodies.at(0));
  }
  Got start = sysctrl.srv.Named("Ev_MT_SrvStartResult_Ntf")[0];
  EXPECT_EQ(MT_DISPATCH_IID, start.srcIid);
  EXPECT_EQ("", start.session);

  Advance(4800);
  EXPECT_EQ(0u, sysctrl.srv.Count("Ev_MT_SrvKeepAlive_Ntf"));
  Advance(400);
  ASSERT_TRUE(sysctrl.srv.Wait("Ev_MT_SrvKeepAlive_Ntf", 1));
  Advance(5200);
  ASSERT_TRUE(sysctrl.srv.Wait("Ev_MT_SrvKeepAlive_Ntf", 2));
  EXPECT_EQ(0u, sysctrl.srv.Named("Ev_MT_SrvKeepAlive_Ntf")[1].bodies);

  ASSERT_TRUE(MtDispatchStop());
  ASSERT_TRUE(sysctrl.srv.Wait("Ev_MT_SrvEndtResult_Ntf"));
  {
    std::lock_guard<std::mutex> g(mu);
    EXPECT_EQ("Ev_MT_SrvEndtResult_Ntf:bool=0;u32=106;", bodies.back());
  }
  Advance(20000);
  EXPECT_EQ(2u, sysctrl.srv.Count("Ev_MT_SrvKeepAlive_Ntf"));
}

TEST_F(KeepAliveTest, KeepAlivesGoOnWhenSystemControlIsMissing) {
  LogLines log;
  lcprintfon();
  StartDispatch();
  ASSERT_TRUE(log.Wait("[CMtDispatchMsgHandler::StartKeepLive]Ev_MT_SrvStartResult_Ntf NexPost failed"));
  Advance(5200);
  ASSERT_TRUE(log.Wait("[CMtDispatchMsgHandler::OnKeepLiveTime]Ev_MT_SrvKeepAlive_Ntf NexPost failed", 1));
  Advance(5200);
  ASSERT_TRUE(log.Wait("[CMtDispatchMsgHandler::OnKeepLiveTime]Ev_MT_SrvKeepAlive_Ntf NexPost failed", 2));
}

}  // namespace
}  // namespace disptest
