#include "signin_stack.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "coretest/timer_passes.h"
#include "http_stack/lohttp.h"
#include "isv_passes.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtrest/mtrest.h"
#include "mtsysctrl/mtsysctrl.h"
#include "mtutils/mtaddr.h"
#include "mtutils/mtsysdir.h"
#include "nex/nexapp.h"
#include "signalling/mtisv.h"
#include "stack_fixture.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace signintest {

namespace {

using nimbotest::Eventually;

const u32 kStepMs = 5000;

std::string RandomText() {
  unsigned char raw[12];
  RAND_bytes(raw, sizeof(raw));
  static const char kHex[] = "0123456789abcdef";
  std::string out = "pw-";
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

u32 Loopback() {
  u32 ip = 0;
  MtIpStrToNetU32("127.0.0.1", &ip);
  return ip;
}

std::atomic<int> g_settle{0};

// Expiries the timer task has handed to that application so far.
u32 TimersFired(u16 appId) {
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) return 0;
  const u32 n = app->GetTimerProcessedNum();
  NexAppRelease(app);
  return n;
}

}  // namespace

// ---- The stack's start and stop --------------------------------------------------------------

nex::ManualClock& StackClock() {
  static nex::ManualClock* s_pc = new nex::ManualClock;
  return *s_pc;
}

int StartStack(nex::ManualClock& clock) {
  const s32 result = stacktest::StartStack(clock);
  return result == emMtSysStart_Ok ? 0 : result;
}

void StopStack() {
  if (MtSysIsStarted()) MtSysStop();
}

// ---- The session's names ---------------------------------------------------------------------

void AllLogLevelsOn() {
  lcprintfon();
  for (const char* tag : {"MDL_MTSERVICE", "MDL_MTISV", "MDL_REST", "MDL_MICROBLOG", "MDL_SYSCTRL"})
    lcdbgon(tag);
}

size_t Where(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

const std::vector<std::string>& SessionNames() {
  static const std::vector<std::string> s_names = {
      "Ev_MT_Svr_State_Ntf",
      "Ev_MT_BLL_ApsLoginResult_Ntf",
      "Ev_MT_BLL_RestGetPlatformAccountToken_Rsp",
      "Ev_MT_BLL_RestPlatformAPILogin_Rsp",
      "Ev_MtIsv_Token_Ntf",
      "Ev_MT_BLL_RestGetAccountInfo_Rsp",
      "Ev_MtIsv_LoginRst_Ntf",
      "Ev_MT_BLL_SrvAddrsChanged_Ntf",
      "Ev_MT_BLL_SetSvrLoginStatusRt_Ntf",
      "Ev_MT_BLL_Conf_QenUserAnomaly_Ntf",
  };
  return s_names;
}

// ---- SigninStack -----------------------------------------------------------------------------

SigninStack::SigninStack() { account_.password = RandomText(); }

SigninStack::~SigninStack() { Stop(); }

bool SigninStack::Start(std::string* why) {
  auto fail = [why](const std::string& w) {
    if (why != nullptr) *why = w;
    return false;
  };
  root_.reset(new nimbotest::TempDir("signinstack"));
  if (!root_->ok()) return fail("no temporary folder");
  const std::string cfg = root_->Path("cfg"), state = root_->Path("state");
  if (mkdir(cfg.c_str(), 0700) != 0 || mkdir(state.c_str(), 0700) != 0) return fail("no roots");
  MtSysCtrlSetRootDir(cfg.c_str(), 0);
  MtSysCtrlSetRootDir(state.c_str(), 1);

  // The fakes, one account store for the three.
  ca_.reset(new cloudsim::TestCa);
  accounts_ = std::make_shared<cloudsim::AccountStore>();
  accounts_->Add({account_.user, account_.password, account_.e164, account_.email,
                  account_.user, "st-1", "vr-1"});
  cloudsim::PlatformOptions po;
  po.accounts = accounts_;
  po.user = account_.user;
  po.password = account_.password;
  po.hang_up_after_challenge = platform_hangs_up_;
  platform_.reset(new cloudsim::PlatformFake(ca_.get(), po));
  cloudsim::SignallingOptions so;
  so.accounts = accounts_;
  signalling_.reset(new cloudsim::SignallingServer(ca_.get(), so));
  cloudsim::ApsOptions ao;
  ao.accounts = accounts_;
  ao.plat_api = {"127.0.0.1", "", platform_->port(), platform_->port()};
  ao.sus = {"127.0.0.1", "", platform_->port(), platform_->port()};
  ao.cvs = {"127.0.0.1", "", signalling_->port(), signalling_->port()};
  ao.keepalive_seconds = 30;
  ao.challenge_word = aps_challenge_word_;
  ao.digest = aps_digest_;
  // A dripped reply goes at the stack's pace.
  ao.server.safety.clock_ms = [] { return StackClock().MonotonicNs() / 1000000; };
  aps_options_ = ao;
  aps_.reset(new cloudsim::ApsServer(*ca_, ao));

  scope_ = new nex::ScopedClock(&StackClock());
  if ((start_ ? start_(StackClock()) : StartStack(StackClock())) != 0) return fail("MtSysStart failed");
  started_ = true;
  // Trust: the system store and the test CA, for HTTPS and the websocket.
  loHttpSetCaFile(ca_->ca_file().c_str());

  // Configured for the fakes: one access point on loopback, its login ports.
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  mt::TMtAPSSvr* svr = list.add_srv_addr_list();
  svr->set_addr_type(mt::emSrvAddrTypeDefault);
  svr->set_aps_login_ip(Loopback());
  if (mtDscSetData("emMt_Cfg_APSList", &list) != 0 || !SetApsLoginPort(aps_->port())) {
    return fail("configuration not stored");
  }

  // "rest" as system control starts any service.
  mt::TString alias;
  alias.set_value("rest");
  CMtMsg cmd;
  cmd.SetMsgId(mtmsgname::kSrvStartCmd);
  cmd.AddBody(&alias);
  session_.reset(new srvtest::Client());
  if (session_->Post(cmd) != 0) return fail("start command not posted");
  if (!Eventually([] { return MtRestIsRunning() == TRUE; })) return fail("rest did not start");
  // The last name the last handler subscribes.
  if (!Eventually([] { return !disptest::Subscribers("Ev_MT_RestGetConfTerminalList_Req").empty(); }))
    return fail("rest did not subscribe");
  if (!Eventually([] { return isvtest::InsExists() && !disptest::Subscribers("Ev_MtIsv_Login_Cmd").empty(); }))
    return fail("mtisv did not subscribe");
  session_->Subscribe(SessionNames());
  return true;
}

std::unique_ptr<cloudsim::ApsServer> SigninStack::MakeAps(cloudsim::CertKind cert) const {
  cloudsim::ApsOptions o = aps_options_;
  o.cert = cert;
  return std::make_unique<cloudsim::ApsServer>(*ca_, o);
}

bool SigninStack::SetApsLoginPort(u16 port) {
  mt::TServerLoginPort ports;
  ports.set_http_port(1);
  ports.set_https_port(port);
  return mtDscSetData("emMt_Cfg_ServerLoginPort", &ports) == 0;
}

void SigninStack::Stop() {
  if (session_) session_.reset();
  if (started_) {
    CMtWssCon::GetInstance()->Disconnect();
    Eventually([] { return bCon.load() == 0; });
    StopStack();
    started_ = false;
  }
  loHttpSetCaFile(nullptr);
  if (aps_) aps_->Stop();
  if (signalling_) signalling_->Stop();
  if (platform_) platform_->Stop();
  delete scope_;
  scope_ = nullptr;
}

// ---- The session's requests ------------------------------------------------------------------

void SigninStack::Post(const std::string& name, std::vector<google::protobuf::Message*> bodies) {
  CMtMsg m;
  m.SetMsgId(name);
  m.SetSessionId(session_->MySession());
  for (google::protobuf::Message* b : bodies) m.AddBody(b);
  EXPECT_EQ(0u, session_->Post(m)) << name;
}

void SigninStack::LoginAps() {
  mt::TMtApsLoginParam p;
  p.set_username(account_.user);
  p.set_password(account_.password);
  p.set_software_ver("5.0.1");
  p.set_model_name("Nimbo");
  p.set_oem_info("oem");
  Post("Ev_MT_BLL_LoginApsSvr_Cmd", {&p});
}

void SigninStack::GetAccountToken() {
  mt::TString host;
  host.set_value("127.0.0.1");
  Post("Ev_MT_BLL_RestGetPlatformAccountToken_Req", {&host});
}

void SigninStack::PlatformApiLogin() {
  mt::TMTMicroBlogLogin login;
  login.set_username(account_.user);
  login.set_password(account_.password);
  Post("Ev_MT_BLL_RestPlatformAPILogin_Req", {&login});
}

void SigninStack::GetAccountInfo() {
  mt::TMTAccountManagerSystem acc;
  acc.set_username(account_.user);
  Post("Ev_MT_BLL_RestGetAccountInfo_Req", {&acc});
}

void SigninStack::RegisterSignalling() {
  mt::TMtCsvAddr csv;
  mtDscGetData("emMt_Rt_Csv", &csv);
  mt::TNetAddr addr;
  addr.set_ip(csv.ip());
  addr.set_port(csv.tls_port());
  mt::TMtRegistCsvInfo info;
  info.set_device_type("NimboMac");
  info.set_version("5.0.1");
  Post("Ev_MtIsv_Login_Cmd", {&addr, &info});
}

// ---- Waits -----------------------------------------------------------------------------------

bool SigninStack::SettleService() {
  const std::string req = "Ev_MT_SigninSettle" + std::to_string(++g_settle) + "_Req";
  const std::string rsp = req.substr(0, req.size() - 4) + "_Rsp";
  std::string srv;
  MtMakeSessionStr(0, MAKEIID(131, 1), srv);
  CMtMsg m;
  m.SetMsgId(req);
  m.SetSessionId(srv);
  if (session_->Post(m) != 0) return false;
  return session_->Wait(rsp, 1, 10000);
}

void SigninStack::Advance(u32 ms) {
  for (u32 done = 0; done < ms;) {
    const u32 step = ms - done < kStepMs ? ms - done : kStepMs;
    EXPECT_TRUE(SettleService());
    const u32 rest = MtRestPassCount();
    const u32 isv = isvtest::Handled();
    const u32 restFired = TimersFired(MT_REST_APPID);
    const u32 isvFired = TimersFired(MT_ISV_APPID);
    StackClock().AdvanceMs(step);
    done += step;
    EXPECT_TRUE(nextest::WaitTimerPasses());
    EXPECT_TRUE(SettleService());
    // Each expiry "rest" or "mtisv" was given is one pass of its instance.
    const u32 toRest = TimersFired(MT_REST_APPID) - restFired;
    const u32 toIsv = TimersFired(MT_ISV_APPID) - isvFired;
    EXPECT_TRUE(Eventually([&] { return MtRestPassCount() - rest >= toRest; }, kWaitMs));
    EXPECT_TRUE(Eventually(
        [&] { return !isvtest::InsExists() || isvtest::Handled() - isv >= toIsv; }, kWaitMs));
  }
}

bool SigninStack::AdvanceWhen(const std::function<bool()>& armed, u32 ms) {
  if (!Eventually(armed, kWaitMs)) return false;
  Advance(ms);
  return true;
}

std::vector<std::string> SigninStack::Names() const {
  std::vector<std::string> out;
  for (const Got& g : session_->All()) out.push_back(g.name);
  return out;
}

}  // namespace signintest
