// Sign-in end to end through the terminal API: the same stack and fakes as
// the bus-level test, with the API opened as the application opens it and
// every step taken through the entry points of the API core and its modules.
// The observer gets the access-point result, the account token, the
// platform login, the account and the registration results of the
// signalling service; the bus (the test session) and the fakes are checked
// beside it. Then, on the manual clock: a lost and returning link, an
// account anomaly whose re-logins the service refuses, and the logout.
//
// Kept apart from the bus-level test: system control's terminal record and
// the API's records share a name, and this file sees the API's.
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "cloudsim/forms.h"
#include "logstack/logstack.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtcontactmgrapi/mtcontactmgrapi.h"
#include "mtmeetingmgrapi/mtmeetingmgrapi.h"
#include "mtvideoconfapi/mtvideoconfapi.h"
#include "signalling/mtisv.h"
#include "signin_stack.h"
#include "structcfg.pb.h"
#include "structrest.pb.h"
#include "tagged_log_lines.h"

namespace signintest {
namespace {

using apitest::Event;
using apitest::Observer;
using std::chrono::milliseconds;

const char kRegist[] = "MT_CVS_USER_REGIST_REQ";

// Observer events of the API.
const u32 kEvApsResult = 1375;
const u32 kEvPlatformLogin = 1402;
const u32 kEvAccountToken = 4071;
const u32 kEvAccount = 6086;
const u32 kEvRegResult = 2109;
const u32 kEvAnomaly = 2223;

// The registration results as "protocol,reason".
std::vector<std::string> RegResults() {
  std::vector<std::string> out;
  for (const Event& e : Observer::Of(kEvRegResult))
    out.push_back(std::to_string(e.As1<u32>()) + "," + std::to_string(e.As2<u32>()));
  return out;
}

// Digest logins at the platform that carried the answer to the challenge.
size_t DigestLogins(cloudsim::PlatformFake& platform) {
  size_t n = 0;
  for (const cloudsim::RecordedRequest& r : platform.RequestsTo("/api/v1/system/digest_login"))
    if (r.Header("Authorization").has_value()) ++n;
  return n;
}

class SigninApiAcceptanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AllLogLevelsOn();
    log_.reset(new srvtest::LogLines);
    Observer::Clear();
    Observer::SetHook(nullptr);
    std::string why;
    ASSERT_TRUE(stack_.Start(&why)) << why;
    OpenApi();
  }
  void TearDown() override {
    if (VtxMt_VCIsCreated()) {
      EXPECT_EQ(0u, VtxMt_VCDestoryInstance());
    }
    if (VtxMt_CMIsCreated()) VtxMt_CMDestoryInstance();
    if (VtxMt_MGIsCreated()) VtxMt_MGDestoryInstance();
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    stack_.Stop();
    if (HasFailure() && getenv("DUMPLOG")) for (const std::string& l : log_->Lines()) printf("LOG %s\n", l.c_str());
    log_.reset();
  }

  // The API as the application opens it, with the three modules of the
  // road; everyone's subscriptions are at dispatch before the first call.
  void OpenApi() {
    ASSERT_EQ(0u, VtxMt_BSInitalize(0));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    u32 id = 0;
    ASSERT_EQ(0u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1));
    ASSERT_EQ(1u, id);
    ASSERT_EQ(0u, VtxMt_MGCreateInstance());
    ASSERT_EQ(0u, VtxMt_CMCreateInstance());
    ASSERT_EQ(0u, VtxMt_VCCreateInstance());
    // The session takes some of these too: the API is one more.
    const std::vector<std::pair<const char*, size_t>> kSubscribed = {
        {kResult, 2}, {kTokenRsp, 2}, {kLoginRsp, 2}, {kAccountRsp, 2}, {"Ev_MT_BLL_Conf_QenUserAnomaly_Ntf", 2},
        {"Ev_MT_BLL_Conf_RegResult_Ntf", 1}, {"Ev_MT_BLL_Conf_LoginCsv_Cmd", 1}};
    for (const auto& [name, n] : kSubscribed) {
      ASSERT_TRUE(nimbotest::Eventually([&] { return disptest::Subscribers(name).size() >= n; })) << name;
    }
  }

  srvtest::Client& session() { return stack_.session(); }

  SigninStack stack_;
  std::unique_ptr<srvtest::LogLines> log_;
};

TEST_F(SigninApiAcceptanceTest, SignsInThroughTheApiThenReconnectsMeetsAnAnomalyAndLogsOut) {
  const TestAccount& acc = stack_.account();
  cloudsim::PlatformFake& platform = stack_.platform();
  cloudsim::SignallingServer& sig = stack_.signalling();

  // ---- Access point ---------------------------------------------------------------------------
  TMtApsLoginParam_Api tAps{};
  snprintf(tAps.achUserName, sizeof tAps.achUserName, "%s", acc.user.c_str());
  snprintf(tAps.achPassword, sizeof tAps.achPassword, "%s", acc.password.c_str());
  snprintf(tAps.achSoftwareVer, sizeof tAps.achSoftwareVer, "%s", "5.0.1");
  snprintf(tAps.achModelName, sizeof tAps.achModelName, "%s", "Nimbo");
  snprintf(tAps.achOemInfo, sizeof tAps.achOemInfo, "%s", "oem");
  ASSERT_EQ(0u, VtxMt_LoginApsSvrCmd(tAps, 1));
  ASSERT_TRUE(Observer::Wait(kEvApsResult, 1, kWaitMs)) << "no access-point result";
  EXPECT_TRUE(Observer::Last(kEvApsResult).As1<TMtApsLoginErrcode_Api>().bIsSucess);
  EXPECT_EQ(1u, Observer::Last(kEvApsResult).session);

  // ---- Account token, to the platform address the access point gave ---------------------------
  TMtPlatformApiAddr_Api tApi{};
  ASSERT_EQ(0u, VtxMt_GetPlatformApiRt(&tApi, 1));
  char achIp[INET_ADDRSTRLEN] = {};
  in_addr tIn{};
  tIn.s_addr = tApi.dwIp;
  ASSERT_NE(nullptr, inet_ntop(AF_INET, &tIn, achIp, sizeof achIp));
  EXPECT_STREQ("127.0.0.1", achIp);
  ASSERT_EQ(0u, VtxMt_RestGetPlatformAccountTokenReq(achIp, 1));
  ASSERT_TRUE(Observer::Wait(kEvAccountToken, 1, kWaitMs)) << "no account-token answer";
  EXPECT_EQ(1000u, Observer::Last(kEvAccountToken).As1<TRestErrorInfo_Api>().dwErrorId);
  ASSERT_EQ(1u, platform.RequestsTo("/api/v1/system/token").size());

  // ---- Platform login: its token reaches the registration client -------------------------------
  TMTMicroBlogLogin_Api tLogin{};
  snprintf(tLogin.achUserName, sizeof tLogin.achUserName, "%s", acc.user.c_str());
  snprintf(tLogin.achPassword, sizeof tLogin.achPassword, "%s", acc.password.c_str());
  ASSERT_EQ(0u, VtxMt_LoginPlatformAPIReq(&tLogin, 1));
  ASSERT_TRUE(Observer::Wait(kEvPlatformLogin, 1, kWaitMs)) << "no platform login answer";
  EXPECT_EQ(1000u, Observer::Last(kEvPlatformLogin).As1<TRestErrorInfo_Api>().dwErrorId);
  ASSERT_TRUE(session().Wait(kIsvToken, 1, kWaitMs));
  const std::string isvToken = session().Named(kIsvToken)[0].Body<mt::TString>(0)->value();
  EXPECT_EQ(std::optional<std::string>(acc.user), stack_.accounts().UserOfToken(isvToken));

  // ---- Account: the user record as the platform holds it --------------------------------------
  {
    auto ptAcc = std::make_unique<TMTAccountManagerSystem_Api>();
    snprintf(ptAcc->achUserName, sizeof ptAcc->achUserName, "%s", acc.user.c_str());
    ASSERT_EQ(0u, VtxMt_RestGetAccountInfoReq(ptAcc.get(), 1));
  }
  ASSERT_TRUE(Observer::Wait(kEvAccount, 1, kWaitMs)) << "no account answer";
  const Event account = Observer::Last(kEvAccount);
  EXPECT_EQ(1000u, account.As1<TRestErrorInfo_Api>().dwErrorId);
  auto ptUser = std::make_unique<TMTWbParse_Velt_EntUser_Api>();
  ASSERT_EQ(sizeof *ptUser, account.data2.size());
  memcpy(ptUser.get(), account.data2.data(), sizeof *ptUser);
  EXPECT_EQ(acc.e164, ptUser->achE164);
  EXPECT_EQ(acc.email, ptUser->achEntMail);
  EXPECT_EQ(acc.user, ptUser->achAccount);
  EXPECT_STREQ("st-1", ptUser->achStid);
  const auto accountReqs = platform.RequestsTo("/api/v1/esb/account_info");
  ASSERT_EQ(1u, accountReqs.size());
  EXPECT_EQ(std::optional<std::string>(acc.user),
            cloudsim::FindParam(cloudsim::RequestParams(accountReqs[0]), "username"));

  // ---- Signalling, through the registration object ----------------------------------------------
  TNetAddr_Api tCsv{};
  ASSERT_EQ(0u, VtxMt_GetCsvRt(&tCsv, 1));
  EXPECT_EQ(sig.port(), tCsv.dwPort);
  TMtRegistCsvInfo_Api tDev{};
  snprintf(tDev.achDeviceType, sizeof tDev.achDeviceType, "%s", "NimboMac");
  snprintf(tDev.achVersion, sizeof tDev.achVersion, "%s", "5.0.1");
  ASSERT_EQ(0u, VtxMt_LoginCsvCmd(&tCsv, &tDev, 1));
  ASSERT_TRUE(Observer::Wait(kEvRegResult, 1, kWaitMs)) << "no registration result";
  EXPECT_EQ((std::vector<std::string>{"6,100"}), RegResults());
  EXPECT_EQ(1u, Observer::Last(kEvRegResult).session);
  ASSERT_EQ(1u, sig.Requests(kRegist).size());
  EXPECT_EQ(isvToken, sig.Requests(kRegist)[0].token);
  EXPECT_EQ(1u, sig.Accepted());

  // The bus carried the road in order, and the service's own answer.
  ASSERT_TRUE(session().Wait(kIsvResult, 1, kWaitMs));
  const std::vector<std::string> names = stack_.Names();
  EXPECT_LT(Where(names, kState), Where(names, kResult));
  EXPECT_LT(Where(names, kResult), Where(names, kTokenRsp));
  EXPECT_LT(Where(names, kTokenRsp), Where(names, kLoginRsp));
  EXPECT_LT(Where(names, kLoginRsp), Where(names, kAccountRsp));
  EXPECT_LT(Where(names, kAccountRsp), Where(names, kIsvResult));
  const Got reg = session().Named(kIsvResult)[0];
  ASSERT_NE(nullptr, reg.Body<mt::TString>(2));
  EXPECT_TRUE(reg.Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ("2454", reg.Body<mt::TString>(2)->value());

  // ---- The link drops; the client's retry on the clock signs in again --------------------------
  sig.DropLinks(false);
  ASSERT_TRUE(Observer::Wait(kEvRegResult, 2, kWaitMs)) << "no drop result";
  EXPECT_EQ("6,0", RegResults().back());
  // Its result is out once the retry is armed.
  ASSERT_TRUE(session().Wait(kIsvResult, 2, kWaitMs));
  stack_.Advance(MT_ISV_RETRY_MS + 150);
  ASSERT_TRUE(Observer::Wait(kEvRegResult, 3, kWaitMs)) << "no sign-in after the drop";
  EXPECT_EQ("6,100", RegResults().back());
  EXPECT_EQ(2u, sig.Accepted());
  EXPECT_EQ(2u, sig.Requests(kRegist).size());
  // The sign-in's result reaches the session after the observer's; the
  // counts below start from it.
  ASSERT_TRUE(session().Wait(kIsvResult, 3, kWaitMs)) << "no result of the sign-in after the drop";

  // ---- An account anomaly: the sign-in module logs in to the platform again, and the
  // ---- client signs in with each fresh token, which the service refuses -----------------------
  const size_t results = session().Count(kIsvResult);
  const size_t logins = DigestLogins(platform);
  const size_t tokens = session().Count(kIsvToken);
  sig.ScriptRegistrations(std::vector<cloudsim::RegistrationStep>(
      3, cloudsim::RegistrationStep{cloudsim::RegistrationStep::kRefuse, 30311}));
  sig.PushText("{\"error_code\":30311,\"msg_type\":\"CVS_MT_USER_ANOMALY_NTF\",\"success\":0}");
  ASSERT_TRUE(Observer::Wait(kEvRegResult, 4, kWaitMs)) << "no refusal";
  EXPECT_EQ("6,158", RegResults().back());
  ASSERT_TRUE(session().Wait(kIsvResult, results + 1, kWaitMs));
  EXPECT_EQ(3u, sig.Requests(kRegist).size());
  // The re-logins: the first at once, the next after 3 s and 6 s. Each wait
  // is armed once the sign-in module has taken the anomaly, which the client
  // posts before the refusal's result.
  ASSERT_TRUE(stack_.SettleService());
  stack_.Advance(MT_ISV_RETRY_MS + 150);
  ASSERT_TRUE(session().Wait(kIsvResult, results + 2, kWaitMs));
  EXPECT_EQ(4u, sig.Requests(kRegist).size());
  EXPECT_EQ(0u, Observer::Count(kEvAnomaly));
  ASSERT_TRUE(stack_.SettleService());
  stack_.Advance(2 * MT_ISV_RETRY_MS + 150);
  ASSERT_TRUE(Observer::Wait(kEvAnomaly, 1, kWaitMs)) << "no account anomaly after three re-logins";
  EXPECT_EQ(30311u, Observer::Last(kEvAnomaly).As1<u32>());
  EXPECT_EQ(1u, Observer::Last(kEvAnomaly).session);
  // Then nothing more is tried.
  stack_.Advance(4 * MT_ISV_RETRY_MS);
  const auto regs = sig.Requests(kRegist);
  ASSERT_EQ(5u, regs.size());
  EXPECT_EQ(1u, Observer::Count(kEvAnomaly));
  // Three platform logins, each token new and the platform's own.
  EXPECT_EQ(logins + 3, DigestLogins(platform));
  ASSERT_TRUE(session().Wait(kIsvToken, tokens + 3, kWaitMs));
  std::set<std::string> fresh;
  for (size_t i = 2; i < regs.size(); ++i) {
    EXPECT_EQ(std::optional<std::string>(acc.user), stack_.accounts().UserOfToken(regs[i].token)) << i;
    fresh.insert(regs[i].token);
  }
  EXPECT_EQ(3u, fresh.size());
  EXPECT_EQ(0u, fresh.count(isvToken));
  // The refusals after the first change nothing the user interface sees.
  EXPECT_EQ(4u, RegResults().size());

  // ---- Logout: the service confirms, the client closes the link --------------------------------
  ASSERT_EQ(0u, VtxMt_LogoutCsvCmd(&tCsv, 1));
  ASSERT_TRUE(Observer::Wait(kEvRegResult, 5, kWaitMs)) << "no sign-out result";
  EXPECT_EQ((std::vector<std::string>{"6,100", "6,0", "6,100", "6,158", "6,90"}), RegResults());
  EXPECT_EQ(1u, sig.Requests("MT_CVS_USER_UNREG_REQ").size());
  EXPECT_TRUE(sig.WaitForOpenLinks(0, milliseconds(kWaitMs)));
  ASSERT_EQ(0u, VtxMt_LogoutApsSvrCmd(1));
  ASSERT_TRUE(stack_.SettleService());
  mt::TMtAPSSvrAddr cur;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_CurAPS", &cur));
  EXPECT_EQ(0u, cur.aps_login_ip());

  // ---- No secret of the run in any log line ---------------------------------------------------
  std::vector<std::string> secrets = stack_.accounts().Tokens(acc.user);
  secrets.push_back(acc.password);
  secrets.push_back(platform.Token());
  const std::vector<std::string> lines = log_->Lines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    for (const std::string& s : secrets) EXPECT_EQ(std::string::npos, line.find(s)) << line;
  }
}

}  // namespace
}  // namespace signintest
