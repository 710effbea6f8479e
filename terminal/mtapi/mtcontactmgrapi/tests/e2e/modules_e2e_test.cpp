// Both modules on the real stack: the API opened as the application opens
// it, "rest" started through system control, the access point and the
// platform played by cloudsim over HTTPS with the test CA. The sign-in road
// through the modules' entry points: the access-point result, the account
// token, the platform login, the account information (given and refused)
// and the token's expiry.
#include <arpa/inet.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "api_test_util.h"
#include "cloudsim/aps_accounts.h"
#include "cloudsim/aps_server.h"
#include "cloudsim/conference_store.h"
#include "cloudsim/forms.h"
#include "cloudsim/platform.h"
#include "cloudsim/test_ca.h"
#include "http_stack/lohttp.h"
#include "modules_stack.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtcontactmgrapi/mtcontactmgrapi.h"
#include "mtmeetingmgrapi/mtmeetingmgrapi.h"
#include "mtsrv_fake_service.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/temp_dir.h"
#include "structcontacts.pb.h"

namespace apitest {
namespace {

const int kWaitMs = 20000;

class ModulesE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    ASSERT_EQ(0, mkdir((tmp_.path() + "/cfg").c_str(), 0700));
    ASSERT_EQ(0, mkdir((tmp_.path() + "/state").c_str(), 0700));
    Observer::Clear();
    Observer::SetHook(nullptr);
    accounts_ = std::make_shared<cloudsim::AccountStore>();
    cloudsim::Account alice{"alice", "Pw-4711-secret", "0512000001", "alice@example.com", "alice.acc", "st-1", "vr-1"};
    alice.mobile = "13800000001";
    accounts_->Add(alice);
    cloudsim::PlatformOptions po;
    po.user = "alice";
    po.password = "Pw-4711-secret";
    po.accounts = accounts_;
    po.conferences = conferences_;
    platform_.reset(new cloudsim::PlatformFake(&ca_, po));
    cloudsim::ApsOptions ao;
    ao.accounts = accounts_;
    ao.plat_api = {"127.0.0.1", "", platform_->port(), platform_->port()};
    ao.sus = {"127.0.0.1", "", platform_->port(), platform_->port()};
    ao.cvs = {"127.0.0.1", "", platform_->port(), platform_->port()};
    aps_.reset(new cloudsim::ApsServer(ca_, ao));
  }
  void TearDown() override {
    if (VtxMt_CMIsCreated()) VtxMt_CMDestoryInstance();
    if (VtxMt_MGIsCreated()) VtxMt_MGDestoryInstance();
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    modstack::StopStack();
    loHttpSetCaFile(nullptr);
    aps_->Stop();
    platform_->Stop();
  }
  // The stack, the API with both modules, "rest" and the access point's
  // configuration.
  void Start() {
    ASSERT_EQ(0, modstack::StartStack(tmp_.path(), clock_));
    loHttpSetCaFile(ca_.ca_file().c_str());
    ASSERT_TRUE(modstack::ConfigureAps(aps_->port()));
    ASSERT_EQ(0u, VtxMt_BSInitalize(0));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    u32 dwId = 0;
    ASSERT_EQ(0u, VtxMt_CreateSession(&dwId, "", MT_API_LOCAL_PORT, "", "", 1));
    ASSERT_EQ(1u, dwId);
    ASSERT_EQ(0u, VtxMt_MGCreateInstance());
    ASSERT_EQ(0u, VtxMt_CMCreateInstance());
    // The session's and the modules' subscriptions are routed.
    ASSERT_TRUE(modstack::Subscribed("Ev_MT_BLL_ApsLoginResult_Ntf"));
    ASSERT_TRUE(modstack::Subscribed("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp"));
    ASSERT_TRUE(modstack::Subscribed("Ev_MT_BLL_RestGetAccountInfo_Rsp"));
    ASSERT_TRUE(modstack::Subscribed("Ev_MT_BLL_RestUserTokenExpired_Ntf"));
    ASSERT_EQ(0u, VtxMt_SrvStartCmd("rest", 1));
    ASSERT_TRUE(Observer::Wait(1171, 1, kWaitMs)) << "rest did not start";
    ASSERT_TRUE(modstack::RestReady());
  }
  // Access point, account token and platform login; the token request goes
  // to the address the access point gave.
  void SignIn() {
    TMtApsLoginParam_Api tAps{};
    snprintf(tAps.achUserName, sizeof tAps.achUserName, "%s", "alice");
    snprintf(tAps.achPassword, sizeof tAps.achPassword, "%s", "Pw-4711-secret");
    snprintf(tAps.achSoftwareVer, sizeof tAps.achSoftwareVer, "%s", "5.0.1");
    snprintf(tAps.achModelName, sizeof tAps.achModelName, "%s", "Nimbo");
    snprintf(tAps.achOemInfo, sizeof tAps.achOemInfo, "%s", "oem");
    ASSERT_EQ(0u, VtxMt_LoginApsSvrCmd(tAps, 1));
    ASSERT_TRUE(Observer::Wait(1375, 1, kWaitMs)) << "no access-point result";
    ASSERT_TRUE(Observer::Last(1375).As1<TMtApsLoginErrcode_Api>().bIsSucess);

    TMtPlatformApiAddr_Api tApi{};
    ASSERT_EQ(0u, VtxMt_GetPlatformApiRt(&tApi, 1));
    char achIp[INET_ADDRSTRLEN] = {};
    in_addr tAddr{};
    tAddr.s_addr = tApi.dwIp;
    ASSERT_NE(nullptr, inet_ntop(AF_INET, &tAddr, achIp, sizeof achIp));
    EXPECT_STREQ("127.0.0.1", achIp);
    ASSERT_EQ(0u, VtxMt_RestGetPlatformAccountTokenReq(achIp, 1));
    ASSERT_TRUE(Observer::Wait(4071, 1, kWaitMs)) << "no account-token answer";
    const Event tok = Observer::Last(4071);
    EXPECT_EQ(1u, tok.session);
    EXPECT_EQ(1000u, tok.As1<TRestErrorInfo_Api>().dwErrorId);
    EXPECT_TRUE(tok.null2);
    // The platform kind the access point gave picks the road of the token
    // request: /api5/accountToken, or /api/v1/system/token on the new kind.
    EXPECT_EQ(1u, platform_->RequestsTo("/api5/accountToken").size() +
                      platform_->RequestsTo("/api/v1/system/token").size());

    TMTMicroBlogLogin_Api tLogin{};
    snprintf(tLogin.achUserName, sizeof tLogin.achUserName, "%s", "alice");
    snprintf(tLogin.achPassword, sizeof tLogin.achPassword, "%s", "Pw-4711-secret");
    ASSERT_EQ(0u, VtxMt_LoginPlatformAPIReq(&tLogin, 1));
    ASSERT_TRUE(Observer::Wait(1402, 1, kWaitMs)) << "no platform login answer";
    EXPECT_EQ(1000u, Observer::Last(1402).As1<TRestErrorInfo_Api>().dwErrorId);
  }
  static u32 AskAccount(const char* pchUser) {
    auto ptAcc = std::make_unique<TMTAccountManagerSystem_Api>();
    snprintf(ptAcc->achUserName, sizeof ptAcc->achUserName, "%s", pchUser);
    return VtxMt_RestGetAccountInfoReq(ptAcc.get(), 1);
  }
  static std::unique_ptr<TMTWbParse_Velt_EntUser_Api> UserOf(const Event& e) {
    auto pt = std::make_unique<TMTWbParse_Velt_EntUser_Api>();
    EXPECT_EQ(sizeof *pt, e.data2.size());
    if (e.data2.size() == sizeof *pt) memcpy(pt.get(), e.data2.data(), sizeof *pt);
    return pt;
  }

  // The JSON of a recorded request's "params".
  static nlohmann::json ParamsOf(const cloudsim::RecordedRequest& r) {
    const auto text = cloudsim::FindParam(cloudsim::RequestParams(r), "params");
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  }
  // Whether any file the stack wrote below the test's folder holds the text.
  bool AnyFileHolds(const std::string& text) const {
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp_.path())) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream all;
      all << in.rdbuf();
      if (all.str().find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The clock the stack runs on: the HTTP stack's worker lives for the
  // process and may read it at any time, so it never goes away.
  static nex::ManualClock& StackClock() {
    static nex::ManualClock* s_pcClock = new nex::ManualClock;
    return *s_pcClock;
  }

  nimbotest::TempDir tmp_{"mtmodulese2e"};
  nex::ManualClock& clock_ = StackClock();
  nex::ScopedClock scope_{&clock_};
  cloudsim::TestCa ca_;
  std::shared_ptr<cloudsim::AccountStore> accounts_;
  std::shared_ptr<cloudsim::ConferenceStore> conferences_ = std::make_shared<cloudsim::ConferenceStore>();
  std::unique_ptr<cloudsim::PlatformFake> platform_;
  std::unique_ptr<cloudsim::ApsServer> aps_;
};

TEST_F(ModulesE2ETest, TokenAccountRefusalAndExpiryThroughTheModulesEntryPoints) {
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  // The account as the platform holds it.
  ASSERT_EQ(0u, AskAccount("alice"));
  ASSERT_TRUE(Observer::Wait(6086, 1, kWaitMs)) << "no account answer";
  const Event acc = Observer::Last(6086);
  EXPECT_EQ(1u, acc.session);
  EXPECT_EQ(1000u, acc.As1<TRestErrorInfo_Api>().dwErrorId);
  const cloudsim::Account held = *accounts_->Find("alice");
  auto ptUser = UserOf(acc);
  EXPECT_EQ(held.account, ptUser->achAccount);
  EXPECT_EQ(held.e164, ptUser->achE164);
  EXPECT_EQ(held.email, ptUser->achEntMail);
  EXPECT_EQ(held.user, ptUser->achEntName);
  EXPECT_EQ(held.stid, ptUser->achStid);
  EXPECT_STREQ("13800000001", ptUser->achMobileNum);
  const auto asked = platform_->RequestsTo("/api/v1/esb/account_info");
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("alice", cloudsim::FindParam(cloudsim::RequestParams(asked[0]), "username").value_or(""));

  // A refused account: its error and a zeroed record.
  ASSERT_EQ(0u, AskAccount("mallory"));
  ASSERT_TRUE(Observer::Wait(6086, 2, kWaitMs)) << "no answer for the refused account";
  const Event refused = Observer::Last(6086);
  EXPECT_EQ(20004u, refused.As1<TRestErrorInfo_Api>().dwErrorId);
  EXPECT_EQ(std::string(sizeof(TMTWbParse_Velt_EntUser_Api), '\0'), refused.data2);

  // The platform ends the token: the next request that carries it brings
  // the expiry to the observer, with the platform's code.
  platform_->ExpireToken();
  ASSERT_EQ(0u, VtxMt_RestGetAllMonitorsReq(1));
  ASSERT_TRUE(Observer::Wait(6104, 1, kWaitMs)) << "no token expiry";
  const Event expired = Observer::Last(6104);
  EXPECT_EQ(1u, expired.session);
  EXPECT_EQ(10002u, expired.As1<TRestErrorInfo_Api>().dwErrorId);
  EXPECT_TRUE(expired.null2);
  EXPECT_EQ(1u, platform_->RequestsTo("/api5/monitor/all").size());
}

// The cloud meeting's creation reaches the platform's conference road with
// its name and length and brings the number the platform gave.
TEST_F(ModulesE2ETest, TheCloudMeetingsCreationReachesThePlatformAndBringsItsNumber) {
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  TCreateQenConfParam_Api tQen{};
  tQen.nConfType = 5;
  snprintf(tQen.achConfName, sizeof tQen.achConfName, "%s", "Quick sync");
  tQen.dwDuration = 30;
  tQen.bAutoEnd = 2;
  ASSERT_EQ(0u, VtxMt_CreateQenConfCmd(&tQen, 1));
  ASSERT_TRUE(Observer::Wait(4120, 1, kWaitMs)) << "no creation answer";
  EXPECT_EQ(1000u, Observer::Last(4120).As1<TRestErrorInfo_Api>().dwErrorId);
  const auto created = platform_->RequestsTo("/api/v1/mc/confs");
  ASSERT_EQ(1u, created.size());
  const nlohmann::json j = ParamsOf(created[0]);
  EXPECT_EQ("Quick sync", j.value("name", "")) << j.dump();
  EXPECT_EQ(30, j.value("duration", 0)) << j.dump();
  ASSERT_EQ(1u, conferences_->Conferences().size());
  EXPECT_NE(std::string::npos, Observer::Last(4120).data2.find(conferences_->Conferences()[0].e164));
}

// The instant conference's password goes to the platform and to no log.
TEST_F(ModulesE2ETest, TheInstantConferencesPasswordReachesThePlatformAndNoLog) {
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  const char kPassword[] = "Meet-Pw-84215";
  auto ptConf = std::make_unique<TMTInstantConference_Api>();
  snprintf(ptConf->achName, sizeof ptConf->achName, "%s", "Guarded");
  snprintf(ptConf->achPassword, sizeof ptConf->achPassword, "%s", kPassword);
  ptConf->dwDuration = 60;
  ASSERT_EQ(0u, VtxMt_RestCreateConferenceReq(ptConf.get(), 1));
  ASSERT_TRUE(Observer::Wait(4120, 1, kWaitMs)) << "no creation answer";
  EXPECT_EQ(1000u, Observer::Last(4120).As1<TRestErrorInfo_Api>().dwErrorId);
  const auto created = platform_->RequestsTo("/api/v1/mc/confs");
  ASSERT_EQ(1u, created.size());
  EXPECT_EQ(kPassword, ParamsOf(created[0]).value("password", "")) << ParamsOf(created[0]).dump();
  EXPECT_FALSE(AnyFileHolds(kPassword));
}

// A personal template created through the module is listed back from the
// platform's store; deleting "" is refused before anything is sent.
TEST_F(ModulesE2ETest, APersonalTemplateIsListedBackAndAnEmptyDeleteSendsNothing) {
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  auto ptTemplate = std::make_unique<TMTPeronalTemplate_Api>();
  snprintf(ptTemplate->achName, sizeof ptTemplate->achName, "%s", "Weekly board");
  ptTemplate->dwBitrate = 2048;
  ASSERT_EQ(0u, VtxMt_RestCreatePersonalTemplateReq(ptTemplate.get(), 1));
  ASSERT_TRUE(platform_->WaitForPath("/api/v1/mc/personal_templates", 1, std::chrono::milliseconds(kWaitMs)));
  ASSERT_TRUE(nimbotest::Eventually([&] { return conferences_->Templates(false).size() == 1; }, kWaitMs));
  EXPECT_EQ("Weekly board", conferences_->Templates(false)[0].name);

  TMTGetPerTemplateList_Api tPage{};
  tPage.dwCount = 4;
  ASSERT_EQ(0u, VtxMt_RestGetPersonalTemplatesListReq(tPage, 1));
  ASSERT_TRUE(Observer::Wait(4107, 1, kWaitMs)) << "no template list";
  const Event list = Observer::Last(4107);
  EXPECT_EQ(1000u, list.As1<TRestErrorInfo_Api>().dwErrorId);
  auto ptList = std::make_unique<TMTPersonalTemplatesList_Api>();
  ASSERT_EQ(sizeof *ptList, list.data2.size());
  memcpy(ptList.get(), list.data2.data(), sizeof *ptList);
  ASSERT_EQ(1u, ptList->dwCount);
  EXPECT_STREQ("Weekly board", ptList->atPersonalTemplateMember[0].achName);
  EXPECT_EQ(conferences_->Templates(false)[0].id, ptList->atPersonalTemplateMember[0].achTemplateId);

  platform_->ClearRecords();
  // The refusal is raised in the call itself; the observer's result comes back.
  VtxMt_RestDeletePersonalTemplateReq("", 1);
  ASSERT_EQ(1u, Observer::Count(4129)) << "no refusal";
  EXPECT_EQ(1003u, Observer::Last(4129).As1<TRestErrorInfo_Api>().dwErrorId);
  // Something else after it shows the bus is drained: still nothing for the templates.
  ASSERT_EQ(0u, VtxMt_RestGetAllMonitorsReq(1));
  ASSERT_TRUE(platform_->WaitForPath("/api5/monitor/all", 1, std::chrono::milliseconds(kWaitMs)));
  for (const cloudsim::RecordedRequest& r : platform_->Requests())
    EXPECT_EQ(std::string::npos, r.path.find("templates")) << r.path;
  EXPECT_EQ(1u, conferences_->Templates(false).size());
}

// Twenty user domains in the store: the first page holds sixteen.
TEST_F(ModulesE2ETest, TwentyUserDomainsBringAPageOfSixteen) {
  std::vector<cloudsim::UserDomain> domains;
  for (int i = 0; i < 20; ++i) domains.push_back({"ud-" + std::to_string(i), "Domain " + std::to_string(i), "g", "", i});
  conferences_->SetUserDomains(domains);
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  ASSERT_EQ(0u, VtxMt_RestGetUserDomainReq(1));
  ASSERT_TRUE(Observer::Wait(6108, 1, kWaitMs)) << "no user-domain page";
  const Event page = Observer::Of(6108)[0];
  EXPECT_EQ(1000u, page.As1<TRestErrorInfo_Api>().dwErrorId);
  auto ptPage = std::make_unique<TMTUserDomains_Api>();
  ASSERT_EQ(sizeof *ptPage, page.data2.size());
  memcpy(ptPage.get(), page.data2.data(), sizeof *ptPage);
  EXPECT_EQ(16u, ptPage->dwCount);
  EXPECT_STREQ("ud-0", ptPage->atUserDomainInfo[0].achStid);
  EXPECT_EQ(1u, platform_->RequestsTo("/api5/department/getUserDomain").size());
}

// One user domain's departments and users from the platform's directory:
// the departments in one page, the twelve users in pages of ten and two;
// then the directory's two versions.
TEST_F(ModulesE2ETest, AUserDomainsDepartmentsAndUsersComeFromThePlatformsDirectory) {
  std::vector<cloudsim::DomainUser> users;
  for (int i = 0; i < 12; ++i) {
    cloudsim::DomainUser u;
    u.account = "u" + std::to_string(i);
    u.name = "User " + std::to_string(i);
    u.department_id = 7;
    u.portrait40 = "portrait/u" + std::to_string(i) + "_40.png";
    users.push_back(u);
  }
  conferences_->SetDomainDirectory("ud-a", {{"ud-a", "R&D", 7, 0, false}, {"ud-a", "Desk", 8, 7, true}}, users);
  conferences_->SetDomainDirectory("ud-b", {{"ud-b", "Sales", 9, 0, true}}, {});
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  ASSERT_EQ(0u, VtxMt_RestGetUserDomainDepartmentsReq("ud-a", 1));
  ASSERT_TRUE(Observer::Wait(6111, 1, kWaitMs)) << "no end of the departments";
  ASSERT_EQ(1u, Observer::Count(6110));
  const Event depts = Observer::Of(6110)[0];
  EXPECT_EQ(1000u, depts.As1<TRestErrorInfo_Api>().dwErrorId);
  auto ptDepts = std::make_unique<TMTUserDomainDepartments_Api>();
  ASSERT_EQ(sizeof *ptDepts, depts.data2.size());
  memcpy(ptDepts.get(), depts.data2.data(), sizeof *ptDepts);
  ASSERT_EQ(2u, ptDepts->dwCount);
  EXPECT_STREQ("R&D", ptDepts->atUserDomainDeptInfo[0].achDepartmentName);
  EXPECT_EQ(8u, ptDepts->atUserDomainDeptInfo[1].dwDepartmentId);
  EXPECT_EQ(7u, ptDepts->atUserDomainDeptInfo[1].dwParentId);
  EXPECT_TRUE(ptDepts->atUserDomainDeptInfo[1].bLeaf);
  const auto asked = platform_->RequestsTo("/api5/department/getUserDomainDepartments");
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("ud-a", cloudsim::FindParam(cloudsim::RequestParams(asked[0]), "user_domain_stid").value_or(""));

  ASSERT_EQ(0u, VtxMt_RestGetAllUserDomainUserReq("ud-a", 1));
  ASSERT_TRUE(Observer::Wait(6113, 1, kWaitMs)) << "no end of the users";
  const auto pages = Observer::Of(6112);
  ASSERT_EQ(2u, pages.size());
  auto ptUsers = std::make_unique<TMTWbParse_Velt_departmentUsers_Api>();
  ASSERT_EQ(sizeof *ptUsers, pages[0].data2.size());
  memcpy(ptUsers.get(), pages[0].data2.data(), sizeof *ptUsers);
  EXPECT_EQ(10u, ptUsers->dwUserNum);
  EXPECT_STREQ("ud-a", ptUsers->atUser[0].achStid);
  EXPECT_STREQ("User 0", ptUsers->atUser[0].achName);
  EXPECT_STREQ("portrait/u0_40.png", ptUsers->atUser[0].achPortrait40);
  EXPECT_EQ(7u, ptUsers->atUser[0].dwDepartmentId);
  memcpy(ptUsers.get(), pages[1].data2.data(), sizeof *ptUsers);
  EXPECT_EQ(2u, ptUsers->dwUserNum);
  EXPECT_STREQ("User 11", ptUsers->atUser[1].achName);

  // The versions the terminal compares before reading the directory again.
  conferences_->SetDirectoryVersions(42, "dir-7");
  ASSERT_EQ(0u, VtxMt_RestGetDepartmentVersionReq(1));
  ASSERT_TRUE(Observer::Wait(6067, 1, kWaitMs)) << "no department version";
  const Event dept = Observer::Last(6067);
  EXPECT_EQ(1000u, dept.As1<TRestErrorInfo_Api>().dwErrorId);
  u64 qwVersion = 0;
  ASSERT_EQ(sizeof qwVersion, dept.data2.size());
  memcpy(&qwVersion, dept.data2.data(), sizeof qwVersion);
  EXPECT_EQ(42u, qwVersion);
  ASSERT_EQ(0u, VtxMt_RestGetSharedDirectoryVerReq(0, 1));
  ASSERT_TRUE(Observer::Wait(6068, 1, kWaitMs)) << "no shared-directory version";
  EXPECT_EQ(1000u, Observer::Last(6068).As1<TRestErrorInfo_Api>().dwErrorId);
  EXPECT_STREQ("dir-7", Observer::Last(6068).data2.c_str());
}

// A user's portrait: fetched from the platform at the path of the user's
// portrait field, written into the portrait folder, the query handed back.
TEST_F(ModulesE2ETest, APortraitIsFetchedFromThePlatformAndWrittenToThePortraitFolder) {
  const std::string strPicture("\x89PNG\r\n\x1a\nportrait-bytes", 22);
  conferences_->SetPortrait("portrait/u0_40.png", strPicture);
  const std::string strFolder = tmp_.path() + "/portraits/";
  ASSERT_EQ(0, mkdir(strFolder.c_str(), 0700));
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  ASSERT_EQ(0u, VtxMt_RestSetPortraitPathCmd(strFolder.c_str(), 1));
  auto ptQuery = std::make_unique<TMTQueryPortrait_Api>();
  ptQuery->emMtPortrait = static_cast<decltype(ptQuery->emMtPortrait)>(1);
  snprintf(ptQuery->achPortraitStr, sizeof ptQuery->achPortraitStr, "%s", "portrait/u0_40.png");
  snprintf(ptQuery->achFileName, sizeof ptQuery->achFileName, "%s", "u0_40");
  ASSERT_EQ(0u, VtxMt_RestGetUserPortraitReq(ptQuery.get(), 1));
  ASSERT_TRUE(Observer::Wait(6080, 1, kWaitMs)) << "no portrait answer";
  const Event got = Observer::Last(6080);
  EXPECT_EQ(1000u, got.As1<TRestErrorInfo_Api>().dwErrorId);
  auto ptBack = std::make_unique<TMTQueryPortrait_Api>();
  ASSERT_EQ(sizeof *ptBack, got.data2.size());
  memcpy(ptBack.get(), got.data2.data(), sizeof *ptBack);
  EXPECT_STREQ("u0_40", ptBack->achFileName);
  EXPECT_STREQ("portrait/u0_40.png", ptBack->achPortraitStr);
  ASSERT_EQ(1u, platform_->RequestsTo("/portrait/u0_40.png").size());
  std::ifstream in(strFolder + "u0_40.jpg", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(strPicture, all.str());
}

// The call records through the service application: its record module
// hands the requests on to the record service, played by the far-side fake,
// which answers the search with fifty records and the page by index with ten.
TEST_F(ModulesE2ETest, CallRecordPagesFromTheRecordServiceBehindTheServiceApplication) {
  Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(modstack::Subscribed("Ev_MT_BLL_RecordSearch_Req"));
  ASSERT_TRUE(modstack::Subscribed("Ev_MT_BLL_RecordGetInfoByIndex_Req"));
  srvtest::FakeFarService keeper(srvtest::FakeFarService::kRecordApp);
  keeper.Answer("Ev_MT_RecordSearch_Req", "Ev_MT_RecordSearch_Rsp", [](const srvtest::Got&) {
    mt::TString tText;
    tText.set_value(std::string(200, 't'));
    mt::TMTCallRecordList tList;
    for (int i = 0; i < 50; i++) tList.add_record()->set_sn(static_cast<u32>(i));
    return srvtest::Bodies{srvtest::Body(tText), srvtest::Body(tList)};
  });
  keeper.Answer("Ev_MT_RecordGetInfoByIndex_Req", "Ev_MT_RecordGetInfoByIndex_Rsp", [](const srvtest::Got&) {
    mt::TMTRecordErrInfo tOk;
    tOk.set_error(mt::emRecord_Ok);
    mt::TMTCallRecordList tList;
    for (int i = 0; i < 10; i++) tList.add_record()->set_sn(static_cast<u32>(100 + i));
    return srvtest::Bodies{srvtest::Body(tOk), srvtest::Body(tList)};
  });
  keeper.Serve({"Ev_MT_RecordSearch_Req", "Ev_MT_RecordGetInfoByIndex_Req"});

  ASSERT_EQ(0u, VtxMt_RecordSearchReq("desk", 50, 1));
  ASSERT_TRUE(Observer::Wait(6061, 1, kWaitMs)) << "no search page";
  const Event search = Observer::Last(6061);
  EXPECT_EQ(1u, search.session);
  EXPECT_EQ(129u, search.data1.size());
  EXPECT_EQ(std::string(128, 't'), search.data1.c_str());
  ASSERT_EQ(sizeof(TMTCallRecordList_Api), search.data2.size());
  auto ptList = std::make_unique<TMTCallRecordList_Api>();
  memcpy(ptList.get(), search.data2.data(), sizeof *ptList);
  EXPECT_EQ(32u, ptList->byRecordNum);
  EXPECT_EQ(0u, ptList->atRecord[0].dwSn);
  EXPECT_EQ(31u, ptList->atRecord[31].dwSn);
  // The request came by the service application: under the record
  // service's name, with the asker's hop on its path.
  const auto asked = keeper.Named("Ev_MT_RecordSearch_Req");
  ASSERT_EQ(1u, asked.size());
  EXPECT_FALSE(asked[0].path.empty());
  ASSERT_NE(nullptr, asked[0].Body<mt::TString>(0));
  EXPECT_EQ("desk", asked[0].Body<mt::TString>(0)->value());

  ASSERT_EQ(0u, VtxMt_RecordGetInfoByIndexReq(0, 10, 1));
  ASSERT_TRUE(Observer::Wait(6032, 1, kWaitMs)) << "no page by index";
  const Event page = Observer::Last(6032);
  ASSERT_EQ(sizeof(TMTCallRecordList_Api), page.data2.size());
  memcpy(ptList.get(), page.data2.data(), sizeof *ptList);
  EXPECT_EQ(10u, ptList->byRecordNum);
  EXPECT_EQ(100u, ptList->atRecord[0].dwSn);
  EXPECT_EQ(109u, ptList->atRecord[9].dwSn);
  EXPECT_EQ(1u, keeper.Count("Ev_MT_RecordGetInfoByIndex_Req"));
}

}  // namespace
}  // namespace apitest
