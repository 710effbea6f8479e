// The device objects end to end: the stack started by the bridge on the
// manual clock, the API opened by the bridge, the media double and the far
// video-on-demand service on the bus. A mute reaches the media application
// and its echo comes back as the audio object's event and cache; the
// capture-device list, a camera parameter, a snapshot and the recording
// server's login go out and come back the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "api_test_util.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtentityctrl.h"
#include "bridge_test_util.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtconf_doubles.h"
#include "mtsrv_fake_service.h"
#include "signin_stack.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"
#include "stack_e2e_util.h"

// The video-conference module's entry points used here (its header's
// records are the bridge's too).
u32 VtxMt_VCSetNotifyCallback(MtNotifyCallback pfCallback);
u32 VtxMt_Mute_Cmd(BOOL32 bMute, u32 dwSessionId);
u32 VtxMt_GetMuteState(BOOL32* pbOut, u32 dwSessionId);
u32 VtxMt_GetVidCapDevListCmd(u32 dwSessionId);
u32 VtxMt_GetVidCapDevList(TDevInfoList_Api* ptOut, u32 dwSessionId);
u32 VtxMt_CodecGetCameraParamReq(s32 emType, u32 dwSessionId);
u32 VtxMt_VrsLoginCmd(const TVrsLoginInfo_Api* ptLogin, u32 dwSessionId);
// devices_snapshot.cpp
u32 DevicesTestSnapshotReq(s32 nFirst, s32 nSecond, u32 dwSessionId);
// 0 snapshot, 1 FTP, 2 file list, 3 delete one, 4 delete all, 5 export one,
// 6 export all; the file is named for 3 and 5.
u32 DevicesTestSnapshotOp(int nOp, const char* pchFile, u32 dwSessionId);

namespace devicestest {
namespace {

using apitest::Observer;
using mtdoubles::Got;
using signintest::kWaitMs;

class DevicesE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    signintest::AllLogLevelsOn();
    log_.reset(new srvtest::LogLines);
    Observer::Clear();
    Observer::SetHook(nullptr);
    CreateMtEntity();
    stack_.SetStart([](nex::ManualClock& clock) {
      TTerminalInfo_Api t{};
      t.emModel = 3;
      std::snprintf(t.achModelName, sizeof t.achModelName, "%s", "Nimbo");
      std::snprintf(t.achSoftwareVer, sizeof t.achSoftwareVer, "%s", "V1.0.0.20250101");
      return e2e::RunStart(clock, [t] { return static_cast<int>(MtEntityPtr()->MtStart(t)); });
    });
    std::string why;
    ASSERT_TRUE(stack_.Start(&why)) << why;
    mp_.reset(new mtdoubles::FakeMp);
    MtEntityPtr()->InitMtApi(0);
    ASSERT_TRUE(VtxMt_IsBSInited());
    ASSERT_EQ(0u, VtxMt_VCSetNotifyCallback([](u32 id, const void* p1, const void* p2, u32 l1, u32 l2, u32 s) {
      Observer::Callback(id, p1, p2, l1, l2, s);
      return MtApiNotifyCallback(id, p1, p2, l1, l2, s);
    }));
    ASSERT_TRUE(nimbotest::Eventually([&] { return !disptest::Subscribers("Ev_MT_BLL_CodecMute_Ntf").empty(); }));
  }
  void TearDown() override {
    mp_.reset();
    if (MtEntityPtr() != nullptr) MtEntityPtr()->UninitMtApi();
    stack_.Stop();
    bridgetest::Drain();
    DestroyMtEntity();
    MtBrSetOps(nullptr);
    if (HasFailure() && getenv("DUMPLOG"))
      for (const std::string& l : log_->Lines()) printf("LOG %s\n", l.c_str());
    log_.reset();
  }

  signintest::SigninStack stack_;
  std::unique_ptr<mtdoubles::FakeMp> mp_;
  std::unique_ptr<srvtest::LogLines> log_;
};

TEST_F(DevicesE2ETest, AMuteReachesTheMediaApplicationAndItsEchoIsCached) {
  ASSERT_EQ(0u, VtxMt_Mute_Cmd(1, 1));
  ASSERT_TRUE(nimbotest::Eventually([&] { return mp_->Count("Ev_MT_CodecMute_Cmd") >= 1; }, kWaitMs));
  const Got g = mp_->Named("Ev_MT_CodecMute_Cmd").back();
  ASSERT_EQ(1u, g.bodies.size());
  ASSERT_TRUE(nimbotest::Eventually([&] { return Observer::Count(2154) >= 1; }, kWaitMs));
  EXPECT_EQ(1, Observer::Last(2154).As1<BOOL32>());
  BOOL32 b = 0;
  EXPECT_EQ(0u, VtxMt_GetMuteState(&b, 1));
  EXPECT_EQ(1, b);
}

TEST_F(DevicesE2ETest, TheCaptureDeviceListComesBackFromTheMediaApplicationCutTo64) {
  mp_->On("Ev_MT_CodecGetVidCapDevList_Cmd", 0, [](const Got&, mtdoubles::Out* out) {
    mt::TDevInfoList t;
    for (int i = 0; i < 70; i++) {
      mt::TDevInfo* d = t.add_dev_list();
      d->set_dev_name("cam" + std::to_string(i));
      d->set_dev_guid("usb-" + std::to_string(i));
    }
    out->name = "Ev_MT_CodecVidCapDevList_Ntf";
    out->Add(t);
  });
  ASSERT_EQ(0u, VtxMt_GetVidCapDevListCmd(1));
  ASSERT_TRUE(nimbotest::Eventually([&] { return Observer::Count(2152) >= 1; }, kWaitMs));
  EXPECT_EQ(1u, mp_->Count("Ev_MT_CodecGetVidCapDevList_Cmd"));
  const auto ev = Observer::Last(2152);
  ASSERT_EQ(sizeof(TDevInfoList_Api), ev.data1.size());
  std::unique_ptr<TDevInfoList_Api> out(new TDevInfoList_Api());
  std::memcpy(out.get(), ev.data1.data(), sizeof *out);
  EXPECT_EQ(64, out->byDevListNum);
  EXPECT_STREQ("cam63", out->atDevList[63].achDevName);
  std::memset(out.get(), 0, sizeof *out);
  EXPECT_EQ(0u, VtxMt_GetVidCapDevList(out.get(), 1));
  EXPECT_EQ(64, out->byDevListNum);
}

TEST_F(DevicesE2ETest, ACameraParameterAnswerFindsItsWayBackAlongTheRequestPath) {
  ASSERT_EQ(0u, VtxMt_CodecGetCameraParamReq(2, 1));
  ASSERT_TRUE(nimbotest::Eventually([&] { return mp_->Count("Ev_MT_CodecGetCameraParam_Req") >= 1; }, kWaitMs));
  const Got req = mp_->Named("Ev_MT_CodecGetCameraParam_Req").back();
  ASSERT_FALSE(req.path.empty());
  mt::TImageParam t;
  t.set_img_param_type(mt::emContrast);
  t.set_val(12);
  t.set_is_auto(true);
  CMtMsg rsp;
  rsp.SetMsgId("Ev_MT_CodecGetCameraParam_Rsp");
  rsp.SetSessionId(req.session);
  rsp.SetReqPath(req.path);
  rsp.AddBody(&t);
  ASSERT_EQ(0u, mp_->Post(rsp));
  ASSERT_TRUE(nimbotest::Eventually([&] { return Observer::Count(2194) >= 1; }, kWaitMs));
  const auto ev = Observer::Last(2194);
  EXPECT_EQ(12u, ev.len1);
  EXPECT_EQ(12u, ev.As1<TImageParam_Api>().dwVal);
}

TEST_F(DevicesE2ETest, ASnapshotAnsweredByTheMediaApplicationRaisesItsEvent) {
  ASSERT_EQ(0u, DevicesTestSnapshotReq(1, 0, 1));
  ASSERT_TRUE(nimbotest::Eventually([&] { return mp_->Count("Ev_MT_BLL_CodecSnapshot_Req") >= 1; }, kWaitMs));
  const Got req = mp_->Named("Ev_MT_BLL_CodecSnapshot_Req").back();
  mt::TU32 result;
  result.set_value(0);
  mt::TSnapshotFileInfo file;
  file.set_file_path("/tmp/none");
  file.set_file_name("snap1.jpg");
  CMtMsg rsp;
  rsp.SetMsgId("Ev_MT_BLL_CodecSnapshot_Rsp");
  rsp.SetSessionId(req.session);
  rsp.SetReqPath(req.path);
  rsp.AddBody(&result);
  rsp.AddBody(&file);
  ASSERT_EQ(0u, mp_->Post(rsp));
  ASSERT_TRUE(nimbotest::Eventually([&] { return Observer::Count(2161) >= 1; }, kWaitMs));
  EXPECT_EQ(1u, Observer::Last(2161).session);
}

TEST_F(DevicesE2ETest, TheMediaDoubleAnswersEverySnapshotRequestWithItsElevenMessages) {
  mp_->AnswerSnapshots();
  const auto Do = [&](int nOp, const char* pchFile, u32 dwEvent, size_t nCount) {
    EXPECT_EQ(0u, DevicesTestSnapshotOp(nOp, pchFile, 1));
    return nimbotest::Eventually([&] { return Observer::Count(dwEvent) >= nCount; }, kWaitMs);
  };
  const auto FileOf = [](const apitest::Event& e, size_t nAt) {
    TSnapshotFileInfo_Api t{};
    if (e.data1.size() >= nAt + sizeof t) std::memcpy(&t, e.data1.data() + nAt, sizeof t);
    return std::string(t.achFileName);
  };
  const auto ListOf = [](const apitest::Event& e) {
    std::unique_ptr<TSnapshotFileList_Api> p(new TSnapshotFileList_Api());
    if (e.data2.size() == sizeof *p) std::memcpy(p.get(), e.data2.data(), sizeof *p);
    return p;
  };

  // Two snapshots, each answered to the asker and announced.
  ASSERT_TRUE(Do(0, nullptr, 2163, 1));
  ASSERT_TRUE(Do(0, nullptr, 2163, 2));
  ASSERT_EQ(2u, Observer::Count(2161));
  EXPECT_EQ(0u, Observer::Last(2161).As1<u32>());
  EXPECT_EQ("snap2.jpg", FileOf(Observer::Last(2161), 4));
  EXPECT_EQ("snap2.jpg", FileOf(Observer::Last(2163), 0));
  EXPECT_EQ(1u, Observer::Last(2161).session);

  ASSERT_TRUE(Do(1, nullptr, 2162, 1));
  const apitest::Event ftp = Observer::Last(2162);
  ASSERT_EQ(12u, ftp.len1);
  s32 an[3] = {};
  std::memcpy(an, ftp.data1.data(), sizeof an);
  EXPECT_EQ(2, an[0]);
  EXPECT_EQ(3, an[1]);
  EXPECT_EQ(1, an[2]);

  ASSERT_TRUE(Do(2, nullptr, 2164, 1));
  EXPECT_EQ(1u, Observer::Last(2164).len1);
  EXPECT_EQ(2, ListOf(Observer::Last(2164))->byFileListNum);
  EXPECT_STREQ("snap1.jpg", ListOf(Observer::Last(2164))->atFileList[0].achFileName);

  // A deletion that takes place is announced; one of a file not held is
  // answered false and not announced.
  ASSERT_TRUE(Do(3, "snap1.jpg", 2166, 1));
  EXPECT_EQ(1u, Observer::Last(2165).As1<u32>());
  EXPECT_EQ("snap1.jpg", FileOf(Observer::Last(2166), 0));
  ASSERT_TRUE(Do(3, "snap9.jpg", 2165, 2));
  EXPECT_EQ(0u, Observer::Last(2165).As1<u32>());
  EXPECT_EQ("snap9.jpg", FileOf(Observer::Last(2165), 4));

  // Exports answer and report their progress.
  ASSERT_TRUE(Do(5, "snap2.jpg", 2171, 1));
  EXPECT_EQ(0u, Observer::Last(2169).As1<u32>());
  EXPECT_EQ("snap2.jpg", FileOf(Observer::Last(2169), 4));
  EXPECT_EQ(100u, Observer::Last(2171).As1<u32>());
  ASSERT_TRUE(Do(6, nullptr, 2171, 2));
  EXPECT_EQ(1u, Observer::Count(2170));
  EXPECT_EQ(0u, Observer::Last(2170).As1<u32>());

  ASSERT_TRUE(Do(4, nullptr, 2168, 1));
  EXPECT_EQ(1u, Observer::Last(2167).As1<u32>());
  EXPECT_EQ(0u, Observer::Last(2168).len1);
  ASSERT_TRUE(Do(2, nullptr, 2164, 2));
  EXPECT_EQ(0, ListOf(Observer::Last(2164))->byFileListNum);

  EXPECT_EQ(1u, Observer::Count(2166));
  EXPECT_TRUE(mp_->SnapshotFiles().empty());
  for (u32 dwEvent = 2161; dwEvent <= 2171; dwEvent++) {
    EXPECT_GE(Observer::Count(dwEvent), 1u) << dwEvent;
  }
  // Every request came from session 1's API instance, which the answers
  // found again.
  for (const Got& g : mp_->All()) {
    if (g.name.find("Snapshot") == std::string::npos && g.name.find("FtpJpeg") == std::string::npos)
      continue;
    EXPECT_EQ(apitest::ApiSession(1), g.session) << g.name;
  }
}

TEST_F(DevicesE2ETest, TheRecordingServerLoginReachesTheFarServiceAndItsTokenComesBackCut) {
  srvtest::FakeFarService vod(srvtest::FakeFarService::kVodApp);
  vod.Answer("Ev_MT_VrsLogin_Cmd", "Ev_MT_VrsLogin_Ntf", [](const Got&) {
    mt::TU32 result;
    result.set_value(0);
    mt::TMtVrsUserInfo user;
    user.set_rightmask(3);
    user.set_token(std::string(70, 't'));
    user.set_userdomainstid("dom");
    user.set_userstid("u1");
    return srvtest::Bodies{srvtest::Body(result), srvtest::Body(user)};
  });
  vod.Serve({"Ev_MT_VrsLogin_Cmd"});
  TVrsLoginInfo_Api login{};
  login.dwIp = 0x0100007F;
  std::snprintf(login.achUserName, sizeof login.achUserName, "%s", "viewer");
  std::snprintf(login.achPassword, sizeof login.achPassword, "%s", "VrsPw-4417");
  ASSERT_EQ(0u, VtxMt_VrsLoginCmd(&login, 1));
  ASSERT_TRUE(nimbotest::Eventually([&] { return Observer::Count(2213) >= 1; }, kWaitMs));
  const std::vector<Got> req = vod.Named("Ev_MT_VrsLogin_Cmd");
  ASSERT_EQ(1u, req.size());
  ASSERT_FALSE(req[0].path.empty());
  EXPECT_EQ(apitest::ApiSession(1), req[0].path.back());
  const auto* body = req[0].Body<mt::TVrsLoginInfo>(0);
  ASSERT_NE(nullptr, body);
  EXPECT_EQ("viewer", body->username());
  EXPECT_EQ(1u, Observer::Count(2125));
  EXPECT_EQ(0u, Observer::Last(2125).As1<u32>());
  EXPECT_EQ(3, Observer::Last(2126).As1<s32>());
  const std::string info = Observer::Last(2213).data1;
  ASSERT_GE(info.size(), 65u);
  EXPECT_EQ(std::string(64, 't'), std::string(info.c_str()));
  EXPECT_EQ('\0', info[64]);
  for (const std::string& l : log_->Lines()) EXPECT_EQ(std::string::npos, l.find("VrsPw-4417")) << l;
}

}  // namespace
}  // namespace devicestest
