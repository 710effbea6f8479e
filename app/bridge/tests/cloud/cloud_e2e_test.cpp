// The bridge in front of the real stack with the real "rest" application:
// MtStart on a manual clock, the API opened by InitMtApi, the access point
// and the platform played by cloudsim over HTTPS with the test CA, and the
// answers reaching the shell's observers as notifications.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../bridge_test_util.h"
#include "api_test_util.h"
#include "bridge/mtconfctrl.h"
#include "bridge/mtconfigctrl.h"
#include "bridge/mtcontactctrl.h"
#include "bridge/mtdevicectrls.h"
#include "bridge/mtloginctrl.h"
#include "bridge/mtmeetingctrl.h"
#include "cloudsim/aps_accounts.h"
#include "cloudsim/aps_server.h"
#include "cloudsim/conference_store.h"
#include "cloudsim/forms.h"
#include "cloudsim/platform.h"
#include "cloudsim/test_ca.h"
#include "coretest/kept_clock.h"
#include "http_stack/lohttp.h"
#include "mtdss/mtdss.h"
#include "mtmeetingmgrapi/mtmeetingmgrapi.h"
#include "mtrest/mtrest.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"
#include "stack_e2e_util.h"
#include "structcfg.pb.h"

namespace bridgetest {
namespace {

constexpr int kWaitMs = 20000;
const char kPassword[] = "Pw-4711-secret";

std::atomic<int> g_nVcCreates{0};

bool Within(const std::function<bool()>& fnDone) { return nimbotest::Eventually(fnDone, kWaitMs); }

class BridgeCloudE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    const std::string strCfg = tmp_.path() + "/cfg";
    const std::string strLog = tmp_.path() + "/state";
    ASSERT_EQ(0, mkdir(strCfg.c_str(), 0700));
    ASSERT_EQ(0, mkdir(strLog.c_str(), 0700));
    unsetenv("NIMBO_APS_LEGACY");
    unsetenv(MT_REST_ALLOW_HTTP_ENV);
    CreateMtEntity();
    ASSERT_EQ(0u, E().GetConfigCtrl()->MtSetRootDir(strCfg.c_str(), 0));
    ASSERT_EQ(0u, E().GetConfigCtrl()->MtSetRootDir(strLog.c_str(), 1));
    // The video-conference objects need media this test has none of; every
    // other module is the real one InitMtApi installs.
    g_nVcCreates = 0;
    TMtBridgeOps ops{};
    ops.pf_VtxMt_VCIsCreated = [] { return g_nVcCreates.load() > 0 ? 1u : 0u; };
    ops.pf_VtxMt_VCCreateInstance = [] {
      ++g_nVcCreates;
      return 0u;
    };
    MtBrSetOps(&ops);

    accounts_ = std::make_shared<cloudsim::AccountStore>();
    accounts_->Add({"alice", kPassword, "0512000001", "alice@example.com", "alice.acc", "st-1", "vr-1"});
    cloudsim::PlatformOptions po;
    po.user = "alice";
    po.password = kPassword;
    po.accounts = accounts_;
    po.conferences = conferences_;
    platform_.reset(new cloudsim::PlatformFake(&ca_, po));
    cloudsim::ApsOptions ao;
    ao.accounts = accounts_;
    ao.plat_api = {"127.0.0.1", "", platform_->port(), platform_->port()};
    ao.sus = {"127.0.0.1", "", platform_->port(), platform_->port()};
    ao.cvs = {"127.0.0.1", "", platform_->port(), platform_->port()};
    aps_.reset(new cloudsim::ApsServer(ca_, ao));
    loHttpSetCaFile(ca_.ca_file().c_str());
  }
  void TearDown() override {
    if (VtxMt_IsBSInited()) VtxMt_BSUninitalize();
    E().MtStop();
    Drain();
    DestroyMtEntity();
    MtBrSetOps(nullptr);
    loHttpSetCaFile(nullptr);
    aps_->Stop();
    platform_->Stop();
  }
  CMtEntityCtrl& E() { return *MtEntityPtr(); }

  // MtStart and InitMtApi through the bridge, the access point configured
  // and "rest" started by the service controller.
  void Start() {
    TTerminalInfo_Api t{};
    t.emModel = 3;
    std::snprintf(t.achModelName, sizeof t.achModelName, "%s", "Nimbo");
    std::snprintf(t.achSoftwareVer, sizeof t.achSoftwareVer, "%s", "V1.0.0.20250101");
    ASSERT_EQ(0, e2e::RunStart(clock_, [this, t] { return static_cast<int>(E().MtStart(t)); }));
    E().InitMtApi(0);
    ASSERT_TRUE(VtxMt_IsBSInited());
    ASSERT_EQ(1u, mtbrops::VtxMt_MGIsCreated());
    ASSERT_EQ(1u, mtbrops::VtxMt_CMIsCreated());

    mt::TMtAPSSvrList list;
    list.set_is_auto_select(true);
    mt::TMtAPSSvr* svr = list.add_srv_addr_list();
    svr->set_addr_type(mt::emSrvAddrTypeDefault);
    svr->set_aps_login_ip(htonl(INADDR_LOOPBACK));
    ASSERT_EQ(0, mtDscSetData("emMt_Cfg_APSList", &list));
    mt::TServerLoginPort ports;
    ports.set_http_port(1);
    ports.set_https_port(aps_->port());
    ASSERT_EQ(0, mtDscSetData("emMt_Cfg_ServerLoginPort", &ports));

    // Dispatch drops a command nobody has subscribed yet.
    ASSERT_TRUE(Within([] { return !disptest::Subscribers("Ev_MT_BLL_SrvStart_Cmd").empty(); }));
    ASSERT_TRUE(Within([] { return !disptest::Subscribers("Ev_MT_BLL_ApsLoginResult_Ntf").empty(); }));
    EXPECT_EQ(0u, E().GetServiceCfgCtrl()->SrvStartCmd("rest", 1));
    ASSERT_TRUE(Within([] { return MtRestIsRunning() == TRUE; })) << "rest did not start";
    // The last name the last of its handlers subscribes.
    ASSERT_TRUE(Within([] { return !disptest::Subscribers("Ev_MT_RestGetConfTerminalList_Req").empty(); }));
  }

  // The access point, the account token and the platform login through the
  // login and meeting controllers, each answer as its notification.
  void SignIn() {
    Notes notes{1375, 4071, 1402};
    TMtApsLoginParam_Api tAps{};
    snprintf(tAps.achUserName, sizeof tAps.achUserName, "%s", "alice");
    snprintf(tAps.achPassword, sizeof tAps.achPassword, "%s", kPassword);
    snprintf(tAps.achSoftwareVer, sizeof tAps.achSoftwareVer, "%s", "5.0.1");
    snprintf(tAps.achModelName, sizeof tAps.achModelName, "%s", "Nimbo");
    snprintf(tAps.achOemInfo, sizeof tAps.achOemInfo, "%s", "oem");
    ASSERT_EQ(0u, E().GetLoginCtrl()->LoginApsSvrCmd(tAps));
    ASSERT_TRUE(Within([&] { return notes.Size() >= 1; })) << "no access-point result";
    ASSERT_EQ("1375", notes.At(0).name);
    ASSERT_TRUE(Unbox<TMtApsLoginErrcode_Api>(notes.At(0), "TMtApsLoginErrcode_Api").bIsSucess);

    ASSERT_EQ(0u, E().GetMeetingCtrl()->RestGetPlatformAccountTokenReq("127.0.0.1"));
    ASSERT_TRUE(Within([&] { return notes.Size() >= 2; })) << "no account-token answer";
    ASSERT_EQ("4071", notes.At(1).name);
    EXPECT_EQ(1000u, Unbox<TRestErrorInfo_Api>(notes.At(1), "TRestErrorInfo_Api").dwErrorId);

    TMTMicroBlogLogin_Api tLogin{};
    snprintf(tLogin.achUserName, sizeof tLogin.achUserName, "%s", "alice");
    snprintf(tLogin.achPassword, sizeof tLogin.achPassword, "%s", kPassword);
    ASSERT_EQ(0u, E().GetLoginCtrl()->LoginPlatformAPIReq(&tLogin));
    ASSERT_TRUE(Within([&] { return notes.Size() >= 3; })) << "no platform login answer";
    ASSERT_EQ("1402", notes.At(2).name);
    EXPECT_EQ(1000u, Unbox<TRestErrorInfo_Api>(notes.At(2), "TRestErrorInfo_Api").dwErrorId);
  }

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
  // A boxed record too big for the stack.
  template <class T>
  static std::unique_ptr<T> UnboxBig(const foundation::Notification& n, const std::string& strKey) {
    auto pt = std::make_unique<T>();
    const foundation::Value* pv = n.value(strKey);
    EXPECT_NE(nullptr, pv) << strKey;
    if (pv != nullptr) {
      EXPECT_TRUE(pv->getBytes(pt.get(), sizeof *pt)) << strKey;
    }
    return pt;
  }

  nimbotest::TempDir tmp_{"bridgecloude2e"};
  nex::ManualClock& clock_ = nextest::KeptClock();
  nex::ScopedClock scope_{&clock_};
  ConsoleLines console_;
  cloudsim::TestCa ca_;
  std::shared_ptr<cloudsim::AccountStore> accounts_;
  std::shared_ptr<cloudsim::ConferenceStore> conferences_ = std::make_shared<cloudsim::ConferenceStore>();
  std::unique_ptr<cloudsim::PlatformFake> platform_;
  std::unique_ptr<cloudsim::ApsServer> aps_;
};

// The cloud meeting from the conference controller reaches the platform's
// conference road with its fields and comes back as 4120 with the number
// the platform gave.
TEST_F(BridgeCloudE2ETest, TheCloudMeetingFromTheConferenceControllerBrings4120) {
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  Notes notes{4120};
  TCreateQenConfParam_Api tQen{};
  tQen.nConfType = 5;
  snprintf(tQen.achConfName, sizeof tQen.achConfName, "%s", "Quick sync");
  tQen.dwDuration = 30;
  tQen.bAutoEnd = 2;
  ASSERT_EQ(0u, E().GetConfCtrl()->CreateQenConfCmd(&tQen));
  ASSERT_TRUE(Within([&] { return notes.Size() >= 1; })) << "no creation answer";
  const foundation::Notification n = notes.At(0);
  EXPECT_EQ("4120", n.name);
  EXPECT_EQ(1000u, Unbox<TRestErrorInfo_Api>(n, "TRestErrorInfo_Api").dwErrorId);

  const auto created = platform_->RequestsTo("/api/v1/mc/confs");
  ASSERT_EQ(1u, created.size());
  const nlohmann::json j = ParamsOf(created[0]);
  EXPECT_EQ("Quick sync", j.value("name", "")) << j.dump();
  EXPECT_EQ(30, j.value("duration", 0)) << j.dump();
  ASSERT_EQ(1u, conferences_->Conferences().size());
  const foundation::Value* pvNumber = n.value("StructString");
  ASSERT_NE(nullptr, pvNumber);
  const std::string strNumber(reinterpret_cast<const char*>(pvNumber->bytes()), pvNumber->size());
  EXPECT_STREQ(conferences_->Conferences()[0].e164.c_str(), strNumber.c_str());
}

// An instant conference from the meeting controller takes its password to
// the platform and to no file the stack wrote. (A second creation while the
// first conference's call is under way is refused: one per test.)
TEST_F(BridgeCloudE2ETest, TheInstantConferencesPasswordReachesThePlatformAndNoFile) {
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  const char kMeetingPw[] = "Meet-Pw-84215";
  Notes notes{4120};
  auto ptConf = std::make_unique<TMTInstantConference_Api>();
  snprintf(ptConf->achName, sizeof ptConf->achName, "%s", "Guarded");
  snprintf(ptConf->achPassword, sizeof ptConf->achPassword, "%s", kMeetingPw);
  ptConf->dwDuration = 60;
  ASSERT_EQ(0u, E().GetMeetingCtrl()->RestCreateConferenceReq(ptConf.get()));
  ASSERT_TRUE(Within([&] { return notes.Size() >= 1; })) << "no creation answer";
  EXPECT_EQ(1000u, Unbox<TRestErrorInfo_Api>(notes.At(0), "TRestErrorInfo_Api").dwErrorId);
  const auto guarded = platform_->RequestsTo("/api/v1/mc/confs");
  ASSERT_EQ(1u, guarded.size());
  EXPECT_EQ(kMeetingPw, ParamsOf(guarded[0]).value("password", "")) << ParamsOf(guarded[0]).dump();
  EXPECT_FALSE(AnyFileHolds(kMeetingPw));
}

// A personal template stored on the platform is listed back through the
// meeting controller as 4107, and an empty delete sends nothing; the
// directory's user domains come through the organisation controller as
// 6108, sixteen of twenty.
TEST_F(BridgeCloudE2ETest, TemplatesAndUserDomainsComeBackThroughTheControllers) {
  std::vector<cloudsim::UserDomain> domains;
  for (int i = 0; i < 20; ++i) domains.push_back({"ud-" + std::to_string(i), "Domain " + std::to_string(i), "g", "", i});
  conferences_->SetUserDomains(domains);
  Start();
  if (HasFatalFailure()) return;
  SignIn();
  if (HasFatalFailure()) return;

  // The bridge offers no template creation: the module's entry point stores it.
  auto ptTemplate = std::make_unique<TMTPeronalTemplate_Api>();
  snprintf(ptTemplate->achName, sizeof ptTemplate->achName, "%s", "Weekly board");
  ptTemplate->dwBitrate = 2048;
  ASSERT_EQ(0u, VtxMt_RestCreatePersonalTemplateReq(ptTemplate.get(), 1));
  ASSERT_TRUE(Within([&] { return conferences_->Templates(false).size() == 1; }));

  Notes notes{4107, 6108};
  TMTNormalRooms_Api tPage{};
  tPage.dwCount = 4;
  ASSERT_EQ(0u, E().GetMeetingCtrl()->RestGetPersonalTemplatesListReq(tPage));
  ASSERT_TRUE(Within([&] { return notes.Size() >= 1; })) << "no template list";
  const foundation::Notification list = notes.At(0);
  ASSERT_EQ("4107", list.name);
  EXPECT_EQ(1000u, Unbox<TRestErrorInfo_Api>(list, "TRestErrorInfo_Api").dwErrorId);
  auto ptList = UnboxBig<TMTPersonalTemplatesList_Api>(list, "TMTPersonalTemplatesList_Api");
  ASSERT_EQ(1u, ptList->dwCount);
  EXPECT_STREQ("Weekly board", ptList->atPersonalTemplateMember[0].achName);
  EXPECT_EQ(conferences_->Templates(false)[0].id, ptList->atPersonalTemplateMember[0].achTemplateId);

  // Deleting "" is refused in the module's call (4129 has no controller, so
  // no notification); the user-domain request after it shows nothing of
  // the templates went out.
  platform_->ClearRecords();
  VtxMt_RestDeletePersonalTemplateReq("", 1);
  ASSERT_EQ(0u, E().GetOrganizationCtrl()->RestGetUserDomainReq());
  ASSERT_TRUE(Within([&] { return notes.Size() >= 2; })) << "no user-domain page";
  const foundation::Notification page = notes.At(1);
  ASSERT_EQ("6108", page.name);
  EXPECT_EQ(1000u, Unbox<TRestErrorInfo_Api>(page, "TRestErrorInfo_Api").dwErrorId);
  auto ptDomains = UnboxBig<TMTUserDomains_Api>(page, "TMTUserDomains_Api");
  EXPECT_EQ(16u, ptDomains->dwCount);
  EXPECT_STREQ("ud-0", ptDomains->atUserDomainInfo[0].achStid);
  EXPECT_STREQ("ud-15", ptDomains->atUserDomainInfo[15].achStid);
  for (const cloudsim::RecordedRequest& r : platform_->Requests())
    EXPECT_EQ(std::string::npos, r.path.find("templates")) << r.path;
  EXPECT_EQ(1u, platform_->RequestsTo("/api5/department/getUserDomain").size());
  EXPECT_EQ(1u, conferences_->Templates(false).size());
}

}  // namespace
}  // namespace bridgetest
