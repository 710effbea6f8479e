// Joining a cloud meeting and making a point-to-point call end to end: the
// stack started by the bridge on the manual clock and signed in to
// cloudsim's fakes as the sign-in tests do, the API opened by the bridge,
// the protocol adapter and media doubles on the bus, and the shell's side
// as notifications of the bridge.
//
// The join with the demo meeting's password brings the credentials; the
// conference state reaches the signalling fake; pushed invitations and a
// meeting end come back to the observer. The call reaches the adapter double
// and its connection and end come back; the media double sees the release
// and the call is recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtconfctrl.h"
#include "bridge/mtentityctrl.h"
#include "bridge_test_util.h"
#include "cloudsim/cloud_meetings.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtconf_doubles.h"
#include "signin_stack.h"
#include "stack_e2e_util.h"
#include "structcontacts.pb.h"

// The video-conference module's observer (its header's records are the
// bridge's too).
u32 VtxMt_VCSetNotifyCallback(MtNotifyCallback pfCallback);

namespace cloudjointest {
namespace {

using apitest::Observer;
using bridgetest::Notes;
using signintest::kWaitMs;

// The signed-in user's own room (the sign-in stack's account): the demo
// meeting is held in it.
constexpr char kOwnRoom[] = "vr-1";

constexpr u32 kEvJoinParam = 2218;
constexpr u32 kEvInvited = 2221;
constexpr u32 kEvConfOut = 2222;
constexpr u32 kEvCalling = 2030;
constexpr u32 kEvP2PStarted = 2032;
constexpr u32 kEvP2PEnded = 2027;

class CloudJoinE2ETest : public ::testing::Test {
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
    meetings_.reset(new cloudsim::CloudMeetings(&stack_.signalling()));
    meeting_ = cloudsim::MakeCloudMeeting(kOwnRoom, "Demo meeting");
    meetings_->Add(meeting_);
    pa_.reset(new mtdoubles::FakePa);
    mp_.reset(new mtdoubles::FakeMp);
    MtEntityPtr()->InitMtApi(0);
    ASSERT_TRUE(VtxMt_IsBSInited());
    // The API's events reach the bridge and, beside it, the recording observer.
    ASSERT_EQ(0u, VtxMt_VCSetNotifyCallback([](u32 id, const void* p1, const void* p2, u32 l1, u32 l2, u32 s) {
      Observer::Callback(id, p1, p2, l1, l2, s);
      return MtApiNotifyCallback(id, p1, p2, l1, l2, s);
    }));
    for (const char* name : {"Ev_MT_BLL_Conf_JoinQenConfParam_Ntf", "Ev_MT_BLL_Conf_CallLinkState_Ntf",
                             "Ev_MT_BLL_Conf_QenConfOut_Ntf", "Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf"}) {
      ASSERT_TRUE(nimbotest::Eventually([&] { return !disptest::Subscribers(name).empty(); })) << name;
    }
    stack_.session().Subscribe({"Ev_MT_RecordInsert_Req"});
  }
  void TearDown() override {
    meetings_.reset();
    pa_.reset();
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

  // As the sign-in tests: access point, account token, platform login,
  // account, signalling registration.
  void SignIn() {
    srvtest::Client& s = stack_.session();
    stack_.LoginAps();
    ASSERT_TRUE(s.Wait(signintest::kResult, 1, kWaitMs));
    stack_.GetAccountToken();
    ASSERT_TRUE(s.Wait(signintest::kTokenRsp, 1, kWaitMs));
    stack_.PlatformApiLogin();
    ASSERT_TRUE(s.Wait(signintest::kLoginRsp, 1, kWaitMs));
    ASSERT_TRUE(s.Wait(signintest::kIsvToken, 1, kWaitMs));
    stack_.GetAccountInfo();
    ASSERT_TRUE(s.Wait(signintest::kAccountRsp, 1, kWaitMs));
    stack_.RegisterSignalling();
    ASSERT_TRUE(s.Wait(signintest::kIsvResult, 1, kWaitMs));
    ASSERT_EQ(1u, stack_.signalling().Accepted());
  }

  CConfCtrl& Conf() { return *MtEntityPtr()->GetConfCtrl(); }

  signintest::SigninStack stack_;
  std::unique_ptr<srvtest::LogLines> log_;
  std::unique_ptr<cloudsim::CloudMeetings> meetings_;
  cloudsim::CloudMeeting meeting_;
  std::unique_ptr<mtdoubles::FakePa> pa_;
  std::unique_ptr<mtdoubles::FakeMp> mp_;
};

TEST_F(CloudJoinE2ETest, JoinsTheDemoMeetingRelaysItsStateAndTakesInvitationsAndItsEnd) {
  SignIn();
  if (HasFatalFailure()) return;
  cloudsim::SignallingServer& sig = stack_.signalling();
  Notes notes({kEvJoinParam, kEvInvited});

  // ---- The join: the password reaches the service, the credentials come back -------------------
  TQenJoinConf_Api tJoin{};
  std::snprintf(tJoin.achConfE164, sizeof tJoin.achConfE164, "%s", meeting_.number.c_str());
  std::snprintf(tJoin.achConfPwd, sizeof tJoin.achConfPwd, "%s", meeting_.password.c_str());
  ASSERT_EQ(0u, Conf().JoinQenMeeting(&tJoin));
  ASSERT_TRUE(notes.WaitFor(1)) << "no join parameters";
  const foundation::Notification n = notes.At(0);
  EXPECT_EQ("2218", n.name);
  EXPECT_EQ(1, bridgetest::Unbox<s32>(n, "BOOL32"));
  const auto ptParam = std::make_unique<TQenJoinConfParam_Api>(
      bridgetest::Unbox<TQenJoinConfParam_Api>(n, "TQenJoinConfParam_Api"));
  EXPECT_EQ(meeting_.token, ptParam->achConfToken);
  EXPECT_EQ(meeting_.meeting_uuid, ptParam->achConfUuid);
  EXPECT_EQ(meeting_.member_uuid, ptParam->achMemberUuid);
  EXPECT_EQ(meeting_.name, ptParam->achConfName);
  const auto joins = sig.Requests("MT_CVS_CONF_JOIN_REQ");
  ASSERT_EQ(1u, joins.size());
  EXPECT_NE(std::string::npos, joins[0].text.find(meeting_.password));

  // ---- The conference state, in and out -------------------------------------------------------
  ASSERT_EQ(0u, mtbrops::VtxMt_NotifyCsvConfState(meeting_.number.c_str(), TRUE, 1));
  ASSERT_TRUE(sig.WaitForRequests("MT_CVS_CONF_JOIN_NTF", 1, std::chrono::milliseconds(kWaitMs)));
  ASSERT_EQ(0u, mtbrops::VtxMt_NotifyCsvConfState(meeting_.number.c_str(), FALSE, 1));
  ASSERT_TRUE(sig.WaitForRequests("MT_CVS_CONF_QUIT_NTF", 1, std::chrono::milliseconds(kWaitMs)));
  EXPECT_NE(std::string::npos, sig.Requests("MT_CVS_CONF_QUIT_NTF")[0].text.find(meeting_.number));

  // ---- Invitations: one to the own room brings nothing, the next its event ----------------------
  meetings_->PushInvitation(meeting_.number, meeting_.name);
  meetings_->PushInvitation("0512900000777", "Weekly review");
  ASSERT_TRUE(notes.WaitFor(2)) << "no invitation";
  bridgetest::Drain();
  ASSERT_EQ(2u, notes.Size());
  EXPECT_EQ("2221", notes.At(1).name);
  EXPECT_EQ(1u, Observer::Count(kEvInvited));
  EXPECT_STREQ("0512900000777", Observer::Last(kEvInvited).As1<TInvitedFromCsvParam_Api>().achConf164);

  // ---- The meeting ends ----------------------------------------------------------------------
  meetings_->PushMeetingEnd(meeting_.number);
  ASSERT_TRUE(Observer::Wait(kEvConfOut, 1, kWaitMs)) << "no meeting end";

  // ---- Neither the password nor the meeting token in any log line -------------------------------
  const std::vector<std::string> lines = log_->Lines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(std::string::npos, line.find(meeting_.password)) << line;
    EXPECT_EQ(std::string::npos, line.find(meeting_.token)) << line;
  }
}

TEST_F(CloudJoinE2ETest, APointToPointCallIsConnectedHungUpReleasedAndRecorded) {
  Notes notes({kEvCalling, kEvP2PStarted, kEvP2PEnded});
  pa_->ScriptCallOut(0);
  ASSERT_EQ(0u, Conf().MakeCallCmd("10.0.0.2", 1024, 1));
  ASSERT_TRUE(pa_->Wait("Ev_Mtpa_MakeCall_Cmd")) << "no call at the adapter";
  const auto* ptCall = pa_->Named("Ev_Mtpa_MakeCall_Cmd")[0].Body<mt::TMtCallParam>(0);
  ASSERT_NE(nullptr, ptCall);
  EXPECT_EQ(1024u, ptCall->call_rate());
  ASSERT_TRUE(notes.WaitFor(2)) << "no connection";
  EXPECT_EQ((std::vector<std::string>{"2030", "2032"}), notes.Names());

  ASSERT_EQ(0u, Conf().HangupConfCmd(mt::emDisconnect_Local));
  ASSERT_TRUE(pa_->Wait("Ev_Mtpa_Hangup_Cmd"));
  ASSERT_EQ(0u, pa_->PushDisconnected(mt::emDisconnect_Normal));
  ASSERT_TRUE(notes.WaitFor(3)) << "no end of the call";
  EXPECT_EQ("2027", notes.At(2).name);
  EXPECT_EQ(static_cast<s32>(mt::emDisconnect_Local), bridgetest::Unbox<s32>(notes.At(2), "EmMtCallDisReason_Api"));
  ASSERT_TRUE(mp_->Wait("Ev_MT_CodecSetPrsParam_Cmd"));
  ASSERT_TRUE(stack_.session().Wait("Ev_MT_RecordInsert_Req", 1, kWaitMs));
  stack_.session().Settle();
  EXPECT_EQ(1u, stack_.session().Count("Ev_MT_RecordInsert_Req"));
}

}  // namespace
}  // namespace cloudjointest
