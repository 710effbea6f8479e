// Fixture of the access-point tests: the sign-in module on a real bus with
// the real HTTP client, the loopback access-point fake (HTTPS with a test
// CA, the legacy dialect on request), one account in its store, and helpers
// that read the module's state on the service task.
#ifndef MTSERVICE_TESTS_HANDLERS_APS_TEST_UTIL_H
#define MTSERVICE_TESTS_HANDLERS_APS_TEST_UTIL_H

#include <stdlib.h>

#include "cloudsim/aps_server.h"
#include "cloudsim/test_ca.h"
#include "http_stack/lohttp.h"
#include "mtsrvapsstate.h"
#include "signin_test_util.h"

namespace srvtest {

using cloudsim::Response;

inline constexpr char kResultNtf[] = "Ev_MT_BLL_ApsLoginResult_Ntf";
inline constexpr char kStateNtf[] = "Ev_MT_Svr_State_Ntf";
inline constexpr char kLastSuccess[] = "Ev_MT_BLL_SetLastSuccessApsAddrCfg_Cmd";
inline constexpr char kChanged[] = "Ev_MT_BLL_SrvAddrsChanged_Ntf";
inline constexpr char kStatusNtf[] = "Ev_MT_BLL_SetSvrLoginStatusRt_Ntf";
inline constexpr int kWaitMs = 15000;

// SetUp leaves the service stopped, so a test can first store its access points with Configure and
// then call Start, LoginAs and Result. Helpers that go through OnTask, such as Aps and Armed, need
// the running module.
class ApsSigninTest : public SigninTest {
 protected:
  void SetUp() override {
    SigninTest::SetUp();
    unsetenv("NIMBO_APS_LEGACY");
    // The HTTP client gets the CA file of the same ca_ that Fake hands to the server, so both ends
    // of the TLS connection go by one CA.
    loHttpSetCaFile(ca_.ca_file().c_str());
    accounts_ = std::make_shared<cloudsim::AccountStore>();
    accounts_->Add({"alice", "secret", "0512000001", "alice@example.com", "alice", "st1", "vr1"});
  }
  void TearDown() override {
    // The base goes down first, then the switches are put back. They live outside the fixture
    // object, so a value left set would reach the next test in the process, and the CA file name
    // belongs to ca_, which is destroyed with the fixture.
    SigninTest::TearDown();
    MtSrvApsSetTestUseHttp(0);
    loHttpSetCaFile(nullptr);
    unsetenv("NIMBO_APS_LEGACY");
  }

  std::unique_ptr<cloudsim::ApsServer> Fake(cloudsim::ApsDigest d = cloudsim::ApsDigest::kMd5,
                                            bool legacy = false,
                                            const std::string& challengeWord = "Digest") {
    return std::make_unique<cloudsim::ApsServer>(ca_, Options(d, legacy, challengeWord));
  }
  cloudsim::ApsOptions Options(cloudsim::ApsDigest d = cloudsim::ApsDigest::kMd5,
                               bool legacy = false, const std::string& challengeWord = "Digest") {
    cloudsim::ApsOptions o;
    o.accounts = accounts_;
    o.digest = d;
    o.legacy = legacy;
    o.challenge_word = challengeWord;
    // Each server has its own address, name and ports, for example plat_api with 80 and 443 but
    // sus with 81 and 8443, so a value taken from the wrong server shows up in a comparison.
    o.plat_api = {"127.0.0.1", "api.example", 80, 443};
    o.sus = {"127.0.0.2", "sus.example", 81, 8443};
    o.cvs = {"127.0.0.3", "cvs.example", 82, 9443};
    o.keepalive_seconds = 30;
    return o;
  }
  // One configured access point on 127.0.0.1 with this HTTPS port.
  void Configure(u32 httpsPort) {
    mt::TMtAPSSvrList list;
    list.set_is_auto_select(true);
    mt::TMtAPSSvr* svr = list.add_srv_addr_list();
    svr->set_addr_type(mt::emSrvAddrTypeDefault);
    svr->set_aps_login_ip(Ip("127.0.0.1"));
    Store("emMt_Cfg_APSList", list);
    mt::TServerLoginPort ports;
    // Only the HTTPS port comes from the caller. The plain port is fixed at 1, so a test that runs
    // over http needs ConfigureMany, which takes both ports.
    ports.set_http_port(1);
    ports.set_https_port(httpsPort);
    Store("emMt_Cfg_ServerLoginPort", ports);
  }
  // Configured access points in this order (auto selection), all on the
  // same login ports.
  void ConfigureMany(const std::vector<std::string>& ips, u32 httpPort, u32 httpsPort) {
    mt::TMtAPSSvrList list;
    list.set_is_auto_select(true);
    for (const std::string& ip : ips) {
      mt::TMtAPSSvr* svr = list.add_srv_addr_list();
      svr->set_addr_type(mt::emSrvAddrTypeDefault);
      svr->set_aps_login_ip(Ip(ip.c_str()));
    }
    Store("emMt_Cfg_APSList", list);
    mt::TServerLoginPort ports;
    // The ports are stored once for the whole list, so its entries can differ by address only.
    ports.set_http_port(httpPort);
    ports.set_https_port(httpsPort);
    Store("emMt_Cfg_ServerLoginPort", ports);
  }
  // The legacy setting on and the debug switch to plain http: the round
  // runs on the old kind.
  void UseLegacyHttp() {
    setenv("NIMBO_APS_LEGACY", "1", 1);
    u32 taken = 0;
    // The switch is set on the service task and must report 1 as taken. A failed ASSERT here
    // leaves this helper but not the calling test. TearDown undoes both settings.
    OnTask([&] { taken = Login()->TestUseHttp(1); });
    ASSERT_EQ(1u, taken);
  }
  void Start() {
    StartService();
    client().Subscribe({kResultNtf, kStateNtf, kLastSuccess, kChanged, kStatusNtf,
                        "Ev_MT_LoginApsSvr_Rsp", "Ev_MT_BLL_SetSvrLoginStatusRt_Ntf"});
  }
  void LoginAs(const std::string& user, const std::string& pwd) {
    mt::TMtApsLoginParam p;
    p.set_username(user);
    p.set_password(pwd);
    p.set_software_ver("5.0.1");
    p.set_model_name("Nimbo");
    p.set_oem_info("oem");
    auto m = Msg("Ev_MT_BLL_LoginApsSvr_Cmd", &p);
    ASSERT_EQ(0u, client().Post(*m));
  }
  // The n-th result of the run.
  Got Result(size_t n = 1) {
    // Counts from 1, so n = 1 reads all[0]. Settle runs before the list is read, so later messages
    // can arrive too. If the wait fails, an empty Got is returned instead of an element past the
    // end, and the test goes on with a recorded failure.
    EXPECT_TRUE(client().Wait(kResultNtf, n, kWaitMs)) << "no result " << n;
    Settle();
    auto all = client().Named(kResultNtf);
    return all.size() >= n ? all[n - 1] : Got();
  }
  TMtSrvApsState Aps() {
    TMtSrvApsState out;
    // The state is copied on the service task, so the test compares a snapshot and does not read
    // the module's members from its own thread.
    OnTask([&] { out = Login()->ApsState(); });
    return out;
  }
  bool Armed(u32 timer) {
    bool out = false;
    OnTask([&] { out = Login()->ApsTimerArmed(timer); });
    return out;
  }
  std::vector<std::pair<u32, u32>> States() {
    std::vector<std::pair<u32, u32>> out;
    for (const Got& g : client().Named(kStateNtf)) {
      const auto* t = g.Body<mt::TU32>(0);
      const auto* s = g.Body<mt::TU32>(1);
      // Reports of other server types are dropped. The first number of each pair is a constant 0
      // and the second is the state, in order of arrival.
      if (t != nullptr && s != nullptr && t->value() == mt::emAPS) out.push_back({0, s->value()});
    }
    return out;
  }
  static bool Ok(const Got& g) {
    const auto* e = g.Body<mt::TMtApsLoginErrcode>(0);
    return e != nullptr && e->is_sucess();
  }
  static std::vector<cloudsim::RecordedRequest> Paths(cloudsim::ApsServer& f,
                                                      const std::string& path) {
    std::vector<cloudsim::RecordedRequest> out;
    for (const auto& r : f.http().Requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  cloudsim::TestCa ca_;
  std::shared_ptr<cloudsim::AccountStore> accounts_;
};

}  // namespace srvtest

#endif  // MTSERVICE_TESTS_HANDLERS_APS_TEST_UTIL_H
