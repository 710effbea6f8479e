// Fixture of the in-conference control's tests: the call fixture with the
// API side subscribed to the control's notifications and helpers that build
// labels, terminals and lists and read the cached state on the service task.
#ifndef MTSERVICE_MTCONF_TESTS_CONFCTRL_TEST_UTIL_H
#define MTSERVICE_MTCONF_TESTS_CONFCTRL_TEST_UTIL_H

#include <string>
#include <vector>

#include "call_test_util.h"
#include "mtchanmgr.h"
#include "mtconfctrl.h"
#include "structmp.pb.h"

namespace confctrltest {

using srvtest::Got;

// Every label in these tests is this pair, so Id(1, 2) gives mcu_id 1 and ter_id 2; the mcu comes
// first here, in Ter() and in Label().
inline mt::TMtId Id(u32 mcu, u32 ter) {
  mt::TMtId t;
  t.set_mcu_id(mcu);
  t.set_ter_id(ter);
  return t;
}
inline mt::TMtInfo Ter(u32 mcu, u32 ter, const std::string& alias, mt::EmMtType type = mt::EmMt_Type_Mt) {
  mt::TMtInfo t;
  *t.mutable_label() = Id(mcu, ter);
  t.set_alias(alias);
  t.set_type(type);
  return t;
}
inline mt::TBOOL32 B(bool v) {
  mt::TBOOL32 t;
  t.set_value(v);
  return t;
}
inline mt::TU32 U(u32 v) {
  mt::TU32 t;
  t.set_value(v);
  return t;
}
// Protobuf has no 16-bit integer, so the value is passed on without narrowing: U16(70000) would
// carry 70000.
inline mt::TU16 U16(u32 v) {
  mt::TU16 t;
  t.set_value(v);
  return t;
}
inline mt::TBytes Bytes(const std::string& v) {
  mt::TBytes t;
  t.set_value(v);
  return t;
}
// Reduces a list to its (mcu, ter) pairs in message order, duplicates included, so that a test can
// compare labels without the aliases. Terminals 1/2 and 1/5 give {{1, 2}, {1, 5}}; an empty list
// gives an empty vector.
inline std::vector<std::pair<u32, u32>> Keys(const mt::TRpMtInfo& t) {
  std::vector<std::pair<u32, u32>> v;
  for (const auto& i : t.mt_info()) v.emplace_back(i.label().mcu_id(), i.label().ter_id());
  return v;
}

class ConfCtrlTest : public calltest::CallTest {
 public:
  void SetUp() override {
    CallTest::SetUp();
    StartCall();
    client().Subscribe(ApiNames());
    Settle();
  }
  // The call state source is set through a static function of the control, so it is cleared here,
  // before the base teardown; one installed by a test would otherwise stay set after the test has
  // ended.
  void TearDown() override {
    CMtConfCtrl::SetCallStateSource(nullptr);
    CallTest::TearDown();
  }

  // The notifications the control posts for the API side.
  static std::vector<std::string> ApiNames() {
    // Unless the client is subscribed elsewhere, a notification absent from this list does not
    // reach it: Ntf() then returns nothing, and a test that expects no such message proves
    // nothing. Add a name here before checking it either way.
    return {"Ev_MT_BLL_Conf_OnLineTerList_Ntf", "Ev_MT_BLL_Conf_OffLineTerList_Ntf", "Ev_MT_BLL_Conf_TerJoin_Ntf",
            "Ev_MT_BLL_Conf_TerLeft_Ntf", "Ev_MT_BLL_Conf_TerLabel_Ntf", "Ev_MT_BLL_Conf_IsRecallDial_Ntf",
            "Ev_MT_BLL_Conf_McReqPassword_Cmd", "Ev_MT_BLL_Conf_Chair_Ntf", "Ev_MT_BLL_Conf_SpeakerPos_Ntf",
            "Ev_MT_BLL_Conf_SeenByAll_Ntf", "Ev_MT_BLL_Conf_CancelSeenByAll_Ntf",
            "Ev_MT_BLL_Conf_GetChairToken_Ntf", "Ev_MT_BLL_Conf_ApplySpeak_Ntf", "Ev_MT_BLL_Conf_YouAreSeeing_Ntf",
            "Ev_MT_BLL_Conf_SendThisTer_Ntf", "Ev_MT_BLL_Conf_SendThisTerResult_Ntf",
            "Ev_MT_BLL_Conf_TerGetTerStatus_Ntf", "Ev_MT_BLL_Conf_SetVipResult_Ntf",
            "Ev_MT_BLL_Conf_McInfoTerVip_Ntf", "Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf",
            "Ev_MT_BLL_Conf_StartVMPResult_Ntf", "Ev_MT_BLL_Conf_StopVMPResult_Ntf",
            "Ev_MT_BLL_Conf_StopVACResult_Ntf", "Ev_MT_BLL_Conf_MixParam_Ntf",
            "Ev_MT_BLL_Conf_StartCustomMixResult_Ntf", "Ev_MT_BLL_Conf_StopCustomMixResult_Ntf",
            "Ev_MT_BLL_Conf_StartDiscussResult_Ntf", "Ev_MT_BLL_Conf_StopDiscussResult_Ntf",
            "Ev_MT_BLL_Conf_GetVMPParamResult_Ntf", "Ev_MT_BLL_Conf_PollState_Ntf", "Ev_MT_BLL_Conf_PollingMt_Ntf",
            "Ev_MT_BLL_Conf_SimpleConfInfo_Ntf", "Ev_MT_BLL_Conf_SMS_Ntf", "Ev_MT_BLL_Conf_Pc_EnableFec_Cmd",
            "Ev_MT_BLL_Conf_ConfWillEnd_Ntf", "Ev_MT_BLL_Conf_ModifyConfResult_Ntf",
            "Ev_MT_BLL_Conf_ChairInviteFailed_Ntf", "Ev_MT_BLL_Conf_PeerVideoAlias_Ntf",
            "Ev_MT_BLL_Conf_DropTerReject_Ntf", "Ev_MT_BLL_RtcStream_Ntf", "Ev_Mtpa_TerGetOhterTerName_Req"};
  }

  CMtConfCtrl* Ctrl() { return CMtConfCtrl::Instance(); }
  // Reads from the control on the service task.
  template <class F>
  auto Read(F fn) -> decltype(fn(static_cast<CMtConfCtrl*>(nullptr))) {
    // The null pointer appears only inside decltype, which is not evaluated, so it merely deduces
    // the result type. That type must be default constructible and assignable, and fn has to
    // return a value, not a reference.
    decltype(fn(static_cast<CMtConfCtrl*>(nullptr))) out{};
    // Both fn and out are captured by reference, which relies on OnService() having run the lambda
    // by the time it returns.
    OnService([&] { out = fn(CMtConfCtrl::Instance()); });
    return out;
  }
  // Changes the call object, not the control. Both values are set in one service step, state
  // first.
  void SetCall(u32 state, u32 protocol) {
    OnService([state, protocol] {
      CMtCall::Instance()->SetStateForTest(state);
      CMtCall::Instance()->SetProtocol(protocol);
    });
  }
  void Reset() {
    OnService([] { CMtConfCtrl::Instance()->ResetConfInfo(); });
  }
  // Ntf() looks at what the API client received and ToPa() at what the adapter double received;
  // the same name can appear in both recordings.
  std::vector<Got> Ntf(const std::string& name) { return client().Named(name); }
  std::vector<Got> ToPa(const std::string& name) { return pa_->Named(name); }
  // Empties all three recordings, so that later checks count only what follows. Scripts and the
  // control's state stay as they are.
  void Clear() {
    client().Clear();
    pa_->Clear();
    mp_->Clear();
  }
  // The own label assigned (and the lists the adapter is asked for).
  void Label(u32 mcu, u32 ter) {
    mt::TMtId t = Id(mcu, ter);
    FromPa("Ev_Mtpa_AssignTerId_Ntf", {&t});
  }
  // The chair granted to the own terminal.
  void GrantChair() {
    mt::TBOOL32 t = B(true);
    FromPa("Ev_Mtpa_MakeMeChair_Rsp", {&t});
  }
  // Plays the adapter's answer with the whole list in one message; an empty vector sends a list
  // without entries.
  void Online(const std::vector<mt::TMtInfo>& ters) {
    mt::TRpMtInfo t;
    for (const auto& i : ters) *t.add_mt_info() = i;
    FromPa("Ev_Mtpa_TerGetAllTerName_Rsp", {&t});
  }
  // Reads the stored entry directly instead of asking the control, so a test can compare it with
  // the state obtained through Read().
  static mt::TMtConfInfo ConfInfoKey() {
    mt::TMtConfInfo t;
    mtDscGetData("emMt_Rt_TConfinfo", &t);
    return t;
  }
};

}  // namespace confctrltest

#endif  // MTSERVICE_MTCONF_TESTS_CONFCTRL_TEST_UTIL_H
