// Fixture of the registration client's tests: the platform with dispatch,
// "mtisv" started as the stack starts it, the signalling fake with a test
// CA trusted through the HTTP client's setting, a recording client on the
// bus and a ManualClock for the handler's timers.
#ifndef SIGNALLING_TESTS_ISV_TEST_UTIL_H
#define SIGNALLING_TESTS_ISV_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloudsim/signalling.h"
#include "cloudsim/test_ca.h"
#include "coretest/timer_passes.h"
#include "dispatch_test_util.h"
#include "http_stack/sslAdapter.h"
#include "mtutils/mtaddr.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "mtisvinner.h"
#include "signalling/mtisv.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace isvtest {

using nimbotest::Eventually;
using std::chrono::milliseconds;

// A message as the recording client saw it, payloads copied.
struct Got {
  std::string name;
  std::vector<std::shared_ptr<google::protobuf::Message>> bodies;
  template <class T>
  const T* Body(size_t i) const {
    return i < bodies.size() ? dynamic_cast<const T*>(bodies[i].get()) : nullptr;
  }
  bool Bool(size_t i) const { return Body<mt::TBOOL32>(i) != nullptr && Body<mt::TBOOL32>(i)->value(); }
  u32 U32(size_t i) const { return Body<mt::TU32>(i) != nullptr ? Body<mt::TU32>(i)->value() : 0xFFFFFFFFu; }
  std::string Str(size_t i) const { return Body<mt::TString>(i) != nullptr ? Body<mt::TString>(i)->value() : "<none>"; }
};

constexpr u16 kClientApp = 251;
// The recorder's marker through dispatch (Settle).
constexpr char kSettleNtf[] = "Ev_Test_IsvSettle_Ntf";
// A wait that only looks: what Settle let happen is there or not.
constexpr std::chrono::milliseconds kNow{0};

class Recorder : public nimbotest::NamedRecorder<Got> {
 public:
  Recorder() : svc_(kClientApp) {
    svc_.srv.onMsg = [this](disptest::CSrvIns*, CMtMsg* m) {
      Got g;
      g.name = m->GetMsgId();
      for (u32 i = 0; i < m->GetBodyNum(); ++i) {
        std::shared_ptr<google::protobuf::Message> c(m->GetBody(i)->New());
        c->CopyFrom(*m->GetBody(i));
        g.bodies.push_back(c);
      }
      Add(g);
    };
  }
  u32 Iid() const { return MAKEIID(kClientApp, 1); }
  void Post(const CMtMsg& m) { ASSERT_EQ(0u, disptest::PostToDispatch(m, Iid())); }
  void Subscribe(const std::vector<std::string>& names) {
    ASSERT_EQ(0u, disptest::Subscribe(names, Iid()));
    // Only this client takes the first name (others share the later ones).
    ASSERT_TRUE(disptest::WaitSubscribers(names.front(), 1));
  }
  bool Wait(const std::string& name, size_t n = 1, int ms = 10000) const {
    return nimbotest::NamedRecorder<Got>::Wait(name, n, ms);
  }
  // The server states of type 17 in order, from "Ev_MT_Svr_State_Ntf".
  std::vector<u32> CsvStates() const {
    std::vector<u32> out;
    for (const Got& g : Named("Ev_MT_Svr_State_Ntf"))
      if (g.U32(0) == 17) out.push_back(g.U32(1));
    return out;
  }

 private:
  // The service's task adds to the list: the recorder (the base) outlives it.
  disptest::Service svc_;
};

class IsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    ASSERT_TRUE(NexInitEx(&p));
    ASSERT_TRUE(MtDispatchStart(nullptr));
    ASSERT_TRUE(Eventually([] {
      auto* ins = static_cast<CMtDispatchIns*>(MtDispatchApp().GetInstance(1));
      return ins->m_emInsState.load() == MT_INS_STATE_RUNNING;
    }));
    lmn_base::SslSetTrustCaFile(ca_.ca_file().c_str());
    fake_.reset(new cloudsim::SignallingServer(&ca_));
    fake_->AcceptToken("tok-1");
    rec_.reset(new Recorder);
    rec_->Subscribe({"Ev_MtIsv_LoginRst_Ntf", "Ev_MT_Svr_State_Ntf", "Ev_MT_ServerState_Ntf",
                     "Ev_MtIsv_JoinConfParam_Ntf", "Ev_MtIsv_GetUserDetailRst_Ntf",
                     "Ev_MtIsv_InvitedFromCsv_Ntf", "Ev_MtIsv_ConfOut_Ntf", "Ev_MtIsv_ConfWillEnd_Ntf",
                     "Ev_MT_BLL_Conf_QenUserAnomaly_Ntf", "Ev_MtIsv_UserAnomaly_Ntf", kSettleNtf});
    ASSERT_EQ(1, MtIsvStart(nullptr));
    ASSERT_TRUE(Eventually([] { return Ins()->m_emInsState.load() == MT_INS_STATE_RUNNING; }));
    ASSERT_TRUE(disptest::WaitSubscribers("Ev_MtIsv_Login_Cmd", 1));
  }
  void TearDown() override {
    CMtWssCon::GetInstance()->Disconnect();
    EXPECT_TRUE(Eventually([] { return bCon.load() == 0; }));
    MtIsvStop();
    if (fake_) fake_->Stop();
    rec_.reset();
    EXPECT_TRUE(MtDispatchStop());
    NexQuit();
    lmn_base::SslSetTrustCaFile(nullptr);
  }

  static CMtIsvIns* Ins() { return static_cast<CMtIsvIns*>(MtIsvApp().GetInstance(1)); }
  static s32 State() { return Ins()->Handler() != nullptr ? Ins()->Handler()->m_emRegState.load() : -1; }
  static bool WaitState(s32 s) { return Eventually([&] { return State() == s; }); }

  static mt::TNetAddr Addr(u16 port) {
    mt::TNetAddr a;
    u32 ip = 0;
    MtIpStrToNetU32("127.0.0.1", &ip);
    a.set_ip(ip);
    a.set_port(port);
    return a;
  }
  void Login(u16 port, bool force = false) {
    mt::TNetAddr a = Addr(port);
    mt::TMtRegistCsvInfo info;
    info.set_device_type("NimboMac");
    info.set_version("1.0.0");
    info.set_force_register(force);
    CMtMsg m;
    m.SetMsgId("Ev_MtIsv_Login_Cmd");
    m.AddBody(&a);
    m.AddBody(&info);
    rec_->Post(m);
  }
  void Token(const std::string& t) {
    mt::TString s;
    s.set_value(t);
    CMtMsg m;
    m.SetMsgId("Ev_MtIsv_Token_Ntf");
    m.AddBody(&s);
    rec_->Post(m);
  }
  void Logout() {
    CMtMsg m;
    m.SetMsgId("Ev_MtIsv_Logout_Cmd");
    rec_->Post(m);
  }
  // Moves the clock. The platform's timers fire up to about 120 ms after
  // their time: Fire adds that much, Advance nothing (for "not yet").
  void Advance(u32 ms) { clock_.AdvanceMs(ms); }
  void Fire(u32 ms) { clock_.AdvanceMs(ms + 150); }
  // Whatever the clock allows by now has happened: the timer task passed
  // twice (every due timer is posted to "mtisv"), "mtisv" handled a marker
  // posted after them (its last-message list shows it), and a marker posted
  // through dispatch after that reached the recorder, and with it everything
  // "mtisv" sent before. Checks of what did not happen follow it.
  void Settle() {
    ASSERT_TRUE(nextest::WaitTimerPasses());
    static int s_nMark = 0;
    const std::string mark = "Ev_Test_IsvMark" + std::to_string(++s_nMark) + "_Ntf";
    CMtMsg m;
    m.SetMsgId(mark);
    std::string buf;
    m.EncodeToString(buf);
    ASSERT_EQ(0u, NexPost(MT_ISV_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, rec_->Iid(), 0));
    ASSERT_TRUE(Eventually([&] {
      const std::vector<std::string> v = Ins()->GetLastMsgList();
      return std::find(v.begin(), v.end(), mark) != v.end();
    }));
    const size_t before = rec_->Count(kSettleNtf);
    CMtMsg d;
    d.SetMsgId(kSettleNtf);
    rec_->Post(d);
    ASSERT_TRUE(rec_->Wait(kSettleNtf, before + 1));
  }
  // Token, login, the service accepts: registered.
  void Register() {
    Token("tok-1");
    Login(fake_->port());
    ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
    ASSERT_TRUE(WaitState(emIsvRegRegistered));
  }

  // The connection's worker lives for the process and reads the clock at
  // any time: the clock it may still hold must never go away.
  static nex::ManualClock& TheClock() {
    static auto* s_pc = new nex::ManualClock;
    return *s_pc;
  }
  nex::ManualClock& clock_ = TheClock();
  nex::ScopedClock scope_{&clock_};
  cloudsim::TestCa ca_;
  std::unique_ptr<cloudsim::SignallingServer> fake_;
  std::unique_ptr<Recorder> rec_;
};

}  // namespace isvtest

#endif  // SIGNALLING_TESTS_ISV_TEST_UTIL_H
