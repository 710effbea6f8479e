// The flat entry points of the conference object: each reaches exactly one
// method of the session's object with its arguments in the method's order
// (a recording fake stands in the function set), leaves the reference count
// as it found it, and gives 1 before the module exists and for a session
// that is not open.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vc_test_util.h"

namespace vctest {
namespace {

const u32 kFake = 4242;

// A distinct value per argument position; pointers are never followed.
template <class T>
T A(int k) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(0x100000 + k * 0x100));
  } else {
    return static_cast<T>(100 + k);
  }
}

template <class T>
std::string Arg(T v) {
  if constexpr (std::is_pointer_v<T>) {
    return std::to_string(reinterpret_cast<uintptr_t>(v));
  } else {
    return std::to_string(static_cast<unsigned long long>(v));
  }
}

// Records the method called and its arguments; never reads a pointer.
class FakeConf : public IMtConf {
 public:
  u32 Init(const u32*) override { return 0; }
  u32 Uninit() override { return 0; }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return QueryOwn(MtVcIID(emMtVcCls_Conf), tIID, ppOut);
  }
  std::vector<std::string> calls;

  u32 MakeCallCmd(const char* pchCalledInfo, u16 wRate, u32 emProtocol) override { return Note("MakeCallCmd", {Arg(pchCalledInfo), Arg(wRate), Arg(emProtocol)}); }
  u32 SetupCreateConf(const TMtCallParam_Api* ptParam) override { return Note("SetupCreateConf", {Arg(ptParam)}); }
  u32 AcceptCmd() override { return Note("AcceptCmd", {}); }
  u32 RejectConfCmd() override { return Note("RejectConfCmd", {}); }
  u32 HangupConfCmd(u32 emReason) override { return Note("HangupConfCmd", {Arg(emReason)}); }
  u32 CallLinkStateReq() override { return Note("CallLinkStateReq", {}); }
  u32 FxoMakeCallCmd(const char* pchNumber) override { return Note("FxoMakeCallCmd", {Arg(pchNumber)}); }
  u32 FxoAcceptCmd() override { return Note("FxoAcceptCmd", {}); }
  u32 FxoRejectCmd() override { return Note("FxoRejectCmd", {}); }
  u32 FxoHangupCmd() override { return Note("FxoHangupCmd", {}); }
  u32 LoginCsvCmd(const TNetAddr_Api* ptAddr, const TMtRegistCsvInfo_Api* ptInfo) override { return Note("LoginCsvCmd", {Arg(ptAddr), Arg(ptInfo)}); }
  u32 LogoutCsvCmd(const TNetAddr_Api* ptAddr) override { return Note("LogoutCsvCmd", {Arg(ptAddr)}); }
  u32 JoinQenConfCmd(const TQenJoinConf_Api* ptJoin) override { return Note("JoinQenConfCmd", {Arg(ptJoin)}); }
  u32 GetQenTerDetailCmd(const TMtUserIdList_Api* ptList) override { return Note("GetQenTerDetailCmd", {Arg(ptList)}); }
  u32 NotifyCsvConfState(const char* pchConfE164, BOOL32 bConnected) override { return Note("NotifyCsvConfState", {Arg(pchConfE164), Arg(bConnected)}); }
  u32 NotifyCsvVoiceState(const char* pchConfE164, BOOL32 bMute, BOOL32 bSilence) override { return Note("NotifyCsvVoiceState", {Arg(pchConfE164), Arg(bMute), Arg(bSilence)}); }
  u32 NotifyCsvShareState(const char* pchConfE164, BOOL32 bShared) override { return Note("NotifyCsvShareState", {Arg(pchConfE164), Arg(bShared)}); }
  u32 NotifyCsvAddUsers(const char* pchConfE164, const TMtUserIdList_Api* ptList) override { return Note("NotifyCsvAddUsers", {Arg(pchConfE164), Arg(ptList)}); }
  u32 StartSpareCloudRecordCmd(const char* pchRecordInfo, u16 wRate, u32 emProtocol) override { return Note("StartSpareCloudRecordCmd", {Arg(pchRecordInfo), Arg(wRate), Arg(emProtocol)}); }
  u32 StopSpareCloudRecordCmd(u32 emReason) override { return Note("StopSpareCloudRecordCmd", {Arg(emReason)}); }
  u32 GetSpareCloudRecordStateReq() override { return Note("GetSpareCloudRecordStateReq", {}); }
  u32 SetCallCap(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv, u32 dwValue) override { return Note("SetCallCap", {Arg(ptSend), Arg(ptRecv), Arg(dwValue)}); }
  u32 PasswordDtmfCmd(const char* pchDigits) override { return Note("PasswordDtmfCmd", {Arg(pchDigits)}); }
  u32 NotSupportedCmd() override { return Note("NotSupportedCmd", {}); }
  u32 GetConfListCmd(u32 dwType) override { return Note("GetConfListCmd", {Arg(dwType)}); }
  u32 JoinConfCmd(const TMtJoinConfParam_Api* ptParam) override { return Note("JoinConfCmd", {Arg(ptParam)}); }
  u32 CreateConfCmd(const TMtCreateConfParam_Api* ptParam) override { return Note("CreateConfCmd", {Arg(ptParam)}); }
  u32 GetConfDetailCmd(const char* pchConfE164) override { return Note("GetConfDetailCmd", {Arg(pchConfE164)}); }
  u32 GetConfListNumCmd() override { return Note("GetConfListNumCmd", {}); }
  u32 GetOnLineTerListReq() override { return Note("GetOnLineTerListReq", {}); }
  u32 GetOffLineTerListReq() override { return Note("GetOffLineTerListReq", {}); }
  u32 GetConfInfoCmd() override { return Note("GetConfInfoCmd", {}); }
  u32 GetConfInfoReq() override { return Note("GetConfInfoReq", {}); }
  u32 GetSelfLabelReq() override { return Note("GetSelfLabelReq", {}); }
  u32 SetConfPwdCmd(const char* pchPwd) override { return Note("SetConfPwdCmd", {Arg(pchPwd)}); }
  u32 DropConfTerCmd(const TMtId_Api* ptMt) override { return Note("DropConfTerCmd", {Arg(ptMt)}); }
  u32 EndConfCmd() override { return Note("EndConfCmd", {}); }
  u32 ProlongConfTimeCmd(u16 wTime) override { return Note("ProlongConfTimeCmd", {Arg(wTime)}); }
  u32 InviteTerCmd(const TMtAddr_Api* ptAddr) override { return Note("InviteTerCmd", {Arg(ptAddr)}); }
  u32 CallOffLineTerCmd(const TMtId_Api* ptMt) override { return Note("CallOffLineTerCmd", {Arg(ptMt)}); }
  u32 ModifyVmpShowAliasCmd(BOOL32 bShow) override { return Note("ModifyVmpShowAliasCmd", {Arg(bShow)}); }
  u32 ModifyConfNameCmd(const char* pchName) override { return Note("ModifyConfNameCmd", {Arg(pchName)}); }
  u32 ModifyConfTimeCmd(u16 wTime) override { return Note("ModifyConfTimeCmd", {Arg(wTime)}); }
  u32 SetConfNoDisturb(BOOL32 bEnable) override { return Note("SetConfNoDisturb", {Arg(bEnable)}); }
  u32 SetConfDumb(BOOL32 bDumb) override { return Note("SetConfDumb", {Arg(bDumb)}); }
  u32 SetRecallDial(BOOL32 bRecall) override { return Note("SetRecallDial", {Arg(bRecall)}); }
  u32 GetRecallDial() override { return Note("GetRecallDial", {}); }
  u32 DetermineRecallDial(u32 dwRecall, const char* pchDialNumber) override { return Note("DetermineRecallDial", {Arg(dwRecall), Arg(pchDialNumber)}); }
  u32 SetStack(BOOL32 bStand, u32 dwProtocol) override { return Note("SetStack", {Arg(bStand), Arg(dwProtocol)}); }
  u32 StackOnOff(BOOL32 bStart, u32 dwProtocol) override { return Note("StackOnOff", {Arg(bStart), Arg(dwProtocol)}); }
  u32 AdjustH264Res(const u32* pemRes, u32 dwCount) override { return Note("AdjustH264Res", {Arg(pemRes), Arg(dwCount)}); }
  u32 MainVideoOff() override { return Note("MainVideoOff", {}); }
  u32 ModifyConfPwdCmd(BOOL32 bUsed, const char* pchPwd) override { return Note("ModifyConfPwdCmd", {Arg(bUsed), Arg(pchPwd)}); }
  u32 SetAssStreamSendModCmd(u32 dwMode) override { return Note("SetAssStreamSendModCmd", {Arg(dwMode)}); }
  u32 ApplySpeakerCmd() override { return Note("ApplySpeakerCmd", {}); }
  u32 RejectApplySpeakerCmd() override { return Note("RejectApplySpeakerCmd", {}); }
  u32 AccpetSpeakerCmd(const TMtId_Api* ptMt) override { return Note("AccpetSpeakerCmd", {Arg(ptMt)}); }
  u32 ChairSpecSpeakerCmd(const TMtId_Api* ptMt) override { return Note("ChairSpecSpeakerCmd", {Arg(ptMt)}); }
  u32 ChairWithDrawSpeakerCmd() override { return Note("ChairWithDrawSpeakerCmd", {}); }
  u32 GetVideoSeeingReq() override { return Note("GetVideoSeeingReq", {}); }
  u32 ApplyChairmanCmd() override { return Note("ApplyChairmanCmd", {}); }
  u32 RejectApplyChairmanCmd() override { return Note("RejectApplyChairmanCmd", {}); }
  u32 WithDrawChairmanCmd() override { return Note("WithDrawChairmanCmd", {}); }
  u32 WhoIsChairCmd() override { return Note("WhoIsChairCmd", {}); }
  u32 ChairSpecNewChairCmd(const TMtId_Api* ptMt) override { return Note("ChairSpecNewChairCmd", {Arg(ptMt)}); }
  u32 GetVipList(TMtId_Api* ptList, u32* pdwCount) override { return Note("GetVipList", {Arg(ptList), Arg(pdwCount)}); }
  u32 ChairSpecTerSendAssParamReq() override { return Note("ChairSpecTerSendAssParamReq", {}); }
  u32 ChairSpecTerSendAssCmd(const TMtId_Api* ptMt) override { return Note("ChairSpecTerSendAssCmd", {Arg(ptMt)}); }
  u32 ChairSpecVipCmd(const TMtId_Api* ptList, u32 dwNum) override { return Note("ChairSpecVipCmd", {Arg(ptList), Arg(dwNum)}); }
  u32 GetGkMtlist() override { return Note("GetGkMtlist", {}); }
  u32 GetVipListReq() override { return Note("GetVipListReq", {}); }
  u32 SeeSpecTerCmd(const TViewTerParam_Api* ptParam) override { return Note("SeeSpecTerCmd", {Arg(ptParam)}); }
  u32 SeeSpecTerAss(const TMtId_Api* ptMt) override { return Note("SeeSpecTerAss", {Arg(ptMt)}); }
  u32 CancelSeeTerCmd() override { return Note("CancelSeeTerCmd", {}); }
  u32 ApplyChimeCmd() override { return Note("ApplyChimeCmd", {}); }
  u32 RejectApplyChimeCmd() override { return Note("RejectApplyChimeCmd", {}); }
  u32 AcceptChimeCmd(const TMtId_Api* ptMt) override { return Note("AcceptChimeCmd", {Arg(ptMt)}); }
  u32 ChairSpecChimeCmd(const TMtId_Api* ptMt) override { return Note("ChairSpecChimeCmd", {Arg(ptMt)}); }
  u32 MtChairPollCmd(const TMtPollInfo_Api* ptPoll) override { return Note("MtChairPollCmd", {Arg(ptPoll)}); }
  u32 GetTerListStatusReq() override { return Note("GetTerListStatusReq", {}); }
  u32 GetSpecTerStatusCmd(const TMtId_Api* ptMt) override { return Note("GetSpecTerStatusCmd", {Arg(ptMt)}); }
  u32 StartForceBroadcastCmd() override { return Note("StartForceBroadcastCmd", {}); }
  u32 StopForceBroadcastCmd() override { return Note("StopForceBroadcastCmd", {}); }
  u32 StartVacCmd() override { return Note("StartVacCmd", {}); }
  u32 StopVacCmd() override { return Note("StopVacCmd", {}); }
  u32 StartDiscussCmd() override { return Note("StartDiscussCmd", {}); }
  u32 StopDiscussCmd() override { return Note("StopDiscussCmd", {}); }
  u32 StartCustomVMPCmd(const TMtCustomVmpParam_Api* ptParam) override { return Note("StartCustomVMPCmd", {Arg(ptParam)}); }
  u32 StopCustomVMPCmd() override { return Note("StopCustomVMPCmd", {}); }
  u32 SetCustomVMPParamCmd(const TMtCustomVmpParam_Api* ptParam) override { return Note("SetCustomVMPParamCmd", {Arg(ptParam)}); }
  u32 StartConfVMPCmd(const TMtVmpParam_Api* ptParam) override { return Note("StartConfVMPCmd", {Arg(ptParam)}); }
  u32 StopConfVMPCmd() override { return Note("StopConfVMPCmd", {}); }
  u32 SetConfVMPParamCmd(const TMtVmpParam_Api* ptParam) override { return Note("SetConfVMPParamCmd", {Arg(ptParam)}); }
  u32 GetVMPParamCmd() override { return Note("GetVMPParamCmd", {}); }
  u32 SetTerMuteCmd(const TMtId_Api* ptMt, BOOL32 bMute) override { return Note("SetTerMuteCmd", {Arg(ptMt), Arg(bMute)}); }
  u32 SetTerQuiteCmd(const TMtId_Api* ptMt, BOOL32 bQuiet) override { return Note("SetTerQuiteCmd", {Arg(ptMt), Arg(bQuiet)}); }
  u32 SwitchBroadCastStyleCmd(BOOL32 bSingle) override { return Note("SwitchBroadCastStyleCmd", {Arg(bSingle)}); }
  u32 SelectVmpCmd(BOOL32 bStart) override { return Note("SelectVmpCmd", {Arg(bStart)}); }
  u32 StartCustomMixCmd(const TMtId_Api* ptList, u8 byCount) override { return Note("StartCustomMixCmd", {Arg(ptList), Arg(byCount)}); }
  u32 StopCustomMixCmd() override { return Note("StopCustomMixCmd", {}); }
  u32 AddMixMemberCmd(const TMtId_Api* ptList, u8 byCount) override { return Note("AddMixMemberCmd", {Arg(ptList), Arg(byCount)}); }
  u32 RemoveMixMemberCmd(const TMtId_Api* ptList, u8 byCount) override { return Note("RemoveMixMemberCmd", {Arg(ptList), Arg(byCount)}); }
  u32 MixParamReq() override { return Note("MixParamReq", {}); }
  u32 SendConfSmsCmd(const TShortMsg_Api* ptSms) override { return Note("SendConfSmsCmd", {Arg(ptSms)}); }
  BOOL32 IsInP2PConf() override { Note("IsInP2PConf", {}); return static_cast<BOOL32>(kFake); }
  BOOL32 IsInMulConf() override { Note("IsInMulConf", {}); return static_cast<BOOL32>(kFake); }
  BOOL32 IsInConf() override { Note("IsInConf", {}); return static_cast<BOOL32>(kFake); }
  BOOL32 IsCalling() override { Note("IsCalling", {}); return static_cast<BOOL32>(kFake); }
  void GetAssSndStreamStatus(TMtAssVidStatusList_Api* ptOut) override { Note("GetAssSndStreamStatus", {Arg(ptOut)}); }
  void GetAssRcvStreamStatus(TMtAssVidStatusList_Api* ptOut) override { Note("GetAssRcvStreamStatus", {Arg(ptOut)}); }
  BOOL32 GetEncryptState() override { Note("GetEncryptState", {}); return static_cast<BOOL32>(kFake); }
  u32 GetChimeInState() override { return Note("GetChimeInState", {}); }
  BOOL32 GetCustomMixState() override { Note("GetCustomMixState", {}); return static_cast<BOOL32>(kFake); }
  BOOL32 GetVMPState() override { Note("GetVMPState", {}); return static_cast<BOOL32>(kFake); }
  BOOL32 GetCustomVMPState() override { Note("GetCustomVMPState", {}); return static_cast<BOOL32>(kFake); }
  BOOL32 GetVacState() override { Note("GetVacState", {}); return static_cast<BOOL32>(kFake); }
  void GetPollingMt(TMtId_Api* ptOut) override { Note("GetPollingMt", {Arg(ptOut)}); }
  u32 GetPollState() override { return Note("GetPollState", {}); }
  u32 GetSendThisTerParamReq() override { return Note("GetSendThisTerParamReq", {}); }
  void GetSendThisTerParam(TViewTerParam_Api* ptOut) override { Note("GetSendThisTerParam", {Arg(ptOut)}); }
  u32 GetSendThisTer() override { return Note("GetSendThisTer", {}); }
  BOOL32 GetDiscussState() override { Note("GetDiscussState", {}); return static_cast<BOOL32>(kFake); }
  u32 GetSelectVmpState() override { return Note("GetSelectVmpState", {}); }
  u32 GetSeeSpecTerAssState() override { return Note("GetSeeSpecTerAssState", {}); }
  u32 GetTotalRoomNum() override { return Note("GetTotalRoomNum", {}); }
  u32 GetUsedRoomNum() override { return Note("GetUsedRoomNum", {}); }
  u32 GetConfRemainTime() override { return Note("GetConfRemainTime", {}); }
  void GetCallMissed(TMtMissCallParam_Api* ptOut) override { Note("GetCallMissed", {Arg(ptOut)}); }
  void GetTerLabel(TMtId_Api* ptOut) override { Note("GetTerLabel", {Arg(ptOut)}); }
  void GetConfInfo(TMtConfInfo_Api* ptOut) override { Note("GetConfInfo", {Arg(ptOut)}); }
  void GetPeerVideoAlias(TRpMtVideoAlias_Api* ptOut) override { Note("GetPeerVideoAlias", {Arg(ptOut)}); }
  u32 GetPeerVidAliasReq() override { return Note("GetPeerVidAliasReq", {}); }
  void GetPeerVideoSrc(TMultiVideoInfo_Api* ptOut) override { Note("GetPeerVideoSrc", {Arg(ptOut)}); }
  u32 GetPeerVidSrcReq() override { return Note("GetPeerVidSrcReq", {}); }
  void GetCallLinkState(TMtCallLinkSate_Api* ptOut) override { Note("GetCallLinkState", {Arg(ptOut)}); }
  u32 GetAssSndVidStatusReq() override { return Note("GetAssSndVidStatusReq", {}); }
  u32 GetAssRcvVidStatusReq() override { return Note("GetAssRcvVidStatusReq", {}); }
  void GetSimpleConfInfo(TMtSimpConfInfo_Api* ptOut) override { Note("GetSimpleConfInfo", {Arg(ptOut)}); }
  void GetSpeaker(TMtId_Api* ptOut) override { Note("GetSpeaker", {Arg(ptOut)}); }
  void GetChairman(TMtId_Api* ptOut) override { Note("GetChairman", {Arg(ptOut)}); }
  void GetSendThisTerMt(TMtId_Api* ptOut) override { Note("GetSendThisTerMt", {Arg(ptOut)}); }
  void GetYouAreSeeing(TMtId_Api* ptOut, u32 dwChanIdx) override { Note("GetYouAreSeeing", {Arg(ptOut), Arg(dwChanIdx)}); }
  void GetVMPParam(TMtVmpParam_Api* ptOut) override { Note("GetVMPParam", {Arg(ptOut)}); }
  void GetCustomVmpParam(TMtCustomVmpParam_Api* ptOut) override { Note("GetCustomVmpParam", {Arg(ptOut)}); }
  u32 GetCustomVmpParamReq() override { return Note("GetCustomVmpParamReq", {}); }
  void GetMixParam(TMtMixParam_Api* ptOut) override { Note("GetMixParam", {Arg(ptOut)}); }
  u32 GetConfListCount(u32 dwType) override { return Note("GetConfListCount", {Arg(dwType)}); }
  u32 GetConfList(u32 dwStartIdx, TMtConfNameInfo_Api* ptList, u32* pdwCount, u32 dwType) override { return Note("GetConfList", {Arg(dwStartIdx), Arg(ptList), Arg(pdwCount), Arg(dwType)}); }
  void GetPollStateInfo(TMtPollInfo_Api* ptOut) override { Note("GetPollStateInfo", {Arg(ptOut)}); }
  void GetConfDetailInfo(TMtConfDetailInfo_Api* ptOut) override { Note("GetConfDetailInfo", {Arg(ptOut)}); }
  u32 GetPollParamReq() override { return Note("GetPollParamReq", {}); }
  u32 GetOnLineTerNum() override { return Note("GetOnLineTerNum", {}); }
  u32 GetConfMtMember(u32 dwStartIdx, TMTEntityInfo_Api* ptList, u32* pdwCount) override { return Note("GetConfMtMember", {Arg(dwStartIdx), Arg(ptList), Arg(pdwCount)}); }
  void GetEntityInfo(TMTEntityInfo_Api* ptOut, const TMtId_Api* ptMt) override { Note("GetEntityInfo", {Arg(ptOut), Arg(ptMt)}); }
  u32 GetTerStatusNum() override { return Note("GetTerStatusNum", {}); }
  u32 GetConfMtMemberStatus(u32 dwStartIdx, TMtEntityStatus_Api* ptList, u32* pdwCount) override { return Note("GetConfMtMemberStatus", {Arg(dwStartIdx), Arg(ptList), Arg(pdwCount)}); }
  u32 GetApplySpeakerNum() override { return Note("GetApplySpeakerNum", {}); }
  u32 GetApplyChairNum() override { return Note("GetApplyChairNum", {}); }
  u32 GetApplyChimeInNum() override { return Note("GetApplyChimeInNum", {}); }
  u32 GetApplySpeakerList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) override { return Note("GetApplySpeakerList", {Arg(dwStartIdx), Arg(ptList), Arg(pdwCount)}); }
  u32 GetApplyChairList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) override { return Note("GetApplyChairList", {Arg(dwStartIdx), Arg(ptList), Arg(pdwCount)}); }
  u32 GetApplyChimeInList(u32 dwStartIdx, TMtId_Api* ptList, u32* pdwCount) override { return Note("GetApplyChimeInList", {Arg(dwStartIdx), Arg(ptList), Arg(pdwCount)}); }
  u32 DataConfCreatedNtf(const char* pchConfName, const char* pchConfE164) override { return Note("DataConfCreatedNtf", {Arg(pchConfName), Arg(pchConfE164)}); }
  u32 P2PJoinDataConfCmd(const char* pchConfName, const char* pchText) override { return Note("P2PJoinDataConfCmd", {Arg(pchConfName), Arg(pchText)}); }
  void GetSpareCloudRecordState(TCloudRecordState_Api* ptOut) override { Note("GetSpareCloudRecordState", {Arg(ptOut)}); }
  u32 GetCurPollMtReq() override { return Note("GetCurPollMtReq", {}); }
  u32 GetDualStreamSenderReq() override { return Note("GetDualStreamSenderReq", {}); }
  void GetDualStreamSender(TMtId_Api* ptOut) override { Note("GetDualStreamSender", {Arg(ptOut)}); }
  u32 GetEncryptTypeReq() override { return Note("GetEncryptTypeReq", {}); }
  u32 SetSubMtList(BOOL32 bSub) override { return Note("SetSubMtList", {Arg(bSub)}); }
  u32 RtcPlayCmd(const TRtcPlayParam_Api* ptParam) override { return Note("RtcPlayCmd", {Arg(ptParam)}); }
  u16 GetRtcStreamNum() override { Note("GetRtcStreamNum", {}); return static_cast<u16>(kFake); }
  u32 GetRtcStreamList(TRtcStream_Api* ptList, u16* pwCount) override { return Note("GetRtcStreamList", {Arg(ptList), Arg(pwCount)}); }

 private:
  u32 Note(const char* name, std::vector<std::string> args) {
    std::string s = name;
    for (const std::string& a : args) s += " " + a;
    calls.push_back(s);
    return kFake;
  }
};

struct Row {
  const char* method;
  std::function<u32(u32)> call;
  u32 expected;
  std::vector<std::string> args;  // in the method's order
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> s_rows = {
    {"MakeCallCmd", [](u32 s) -> u32 { return VtxMt_MakeCallCmd(A<const char*>(1), A<u16>(2), A<u32>(3), s); }, kFake, {Arg(A<const char*>(1)), Arg(A<u16>(2)), Arg(A<u32>(3))}},
    {"SetupCreateConf", [](u32 s) -> u32 { return VtxMt_SetupCreateConf(A<const TMtCallParam_Api*>(1), s); }, kFake, {Arg(A<const TMtCallParam_Api*>(1))}},
    {"AcceptCmd", [](u32 s) -> u32 { return VtxMt_AcceptCmd(s); }, kFake, {}},
    {"RejectConfCmd", [](u32 s) -> u32 { return VtxMt_RejectConfCmd(s); }, kFake, {}},
    {"HangupConfCmd", [](u32 s) -> u32 { return VtxMt_HangupConfCmd(A<u32>(1), s); }, kFake, {Arg(A<u32>(1))}},
    {"CallLinkStateReq", [](u32 s) -> u32 { return VtxMt_CallLinkStateReq(s); }, kFake, {}},
    {"FxoMakeCallCmd", [](u32 s) -> u32 { return VtxMt_FxoMakeCallCmd(A<const char*>(1), s); }, kFake, {Arg(A<const char*>(1))}},
    {"FxoAcceptCmd", [](u32 s) -> u32 { return VtxMt_FxoAcceptCmd(s); }, kFake, {}},
    {"FxoRejectCmd", [](u32 s) -> u32 { return VtxMt_FxoRejectCmd(s); }, kFake, {}},
    {"FxoHangupCmd", [](u32 s) -> u32 { return VtxMt_FxoHangupCmd(s); }, kFake, {}},
    {"LoginCsvCmd", [](u32 s) -> u32 { return VtxMt_LoginCsvCmd(A<const TNetAddr_Api*>(1), A<const TMtRegistCsvInfo_Api*>(2), s); }, kFake, {Arg(A<const TNetAddr_Api*>(1)), Arg(A<const TMtRegistCsvInfo_Api*>(2))}},
    {"LogoutCsvCmd", [](u32 s) -> u32 { return VtxMt_LogoutCsvCmd(A<const TNetAddr_Api*>(1), s); }, kFake, {Arg(A<const TNetAddr_Api*>(1))}},
    {"JoinQenConfCmd", [](u32 s) -> u32 { return VtxMt_JoinQenConfCmd(A<const TQenJoinConf_Api*>(1), s); }, kFake, {Arg(A<const TQenJoinConf_Api*>(1))}},
    {"GetQenTerDetailCmd", [](u32 s) -> u32 { return VtxMt_GetQenTerDetailCmd(A<const TMtUserIdList_Api*>(1), s); }, kFake, {Arg(A<const TMtUserIdList_Api*>(1))}},
    {"NotifyCsvConfState", [](u32 s) -> u32 { return VtxMt_NotifyCsvConfState(A<const char*>(1), A<BOOL32>(2), s); }, kFake, {Arg(A<const char*>(1)), Arg(A<BOOL32>(2))}},
    {"NotifyCsvVoiceState", [](u32 s) -> u32 { return VtxMt_NotifyCsvVoiceState(A<const char*>(1), A<BOOL32>(2), A<BOOL32>(3), s); }, kFake, {Arg(A<const char*>(1)), Arg(A<BOOL32>(2)), Arg(A<BOOL32>(3))}},
    {"NotifyCsvShareState", [](u32 s) -> u32 { return VtxMt_NotifyCsvShareState(A<const char*>(1), A<BOOL32>(2), s); }, kFake, {Arg(A<const char*>(1)), Arg(A<BOOL32>(2))}},
    {"NotifyCsvAddUsers", [](u32 s) -> u32 { return VtxMt_NotifyCsvAddUsers(A<const char*>(1), A<const TMtUserIdList_Api*>(2), s); }, kFake, {Arg(A<const char*>(1)), Arg(A<const TMtUserIdList_Api*>(2))}},
    {"StartSpareCloudRecordCmd", [](u32 s) -> u32 { return VtxMt_StartSpareCloudRecordCmd(A<const char*>(1), A<u16>(2), A<u32>(3), s); }, kFake, {Arg(A<const char*>(1)), Arg(A<u16>(2)), Arg(A<u32>(3))}},
    {"StopSpareCloudRecordCmd", [](u32 s) -> u32 { return VtxMt_StopSpareCloudRecordCmd(s); }, kFake, {Arg(1u)}},
    {"GetSpareCloudRecordStateReq", [](u32 s) -> u32 { return VtxMt_GetSpareCloudRecordStateReq(s); }, kFake, {}},
    {"SetCallCap", [](u32 s) -> u32 { return VtxMt_SetCallCap(A<const TMtSendCap_Api*>(1), A<const TMtRecvCap_Api*>(2), A<u32>(3), s); }, kFake, {Arg(A<const TMtSendCap_Api*>(1)), Arg(A<const TMtRecvCap_Api*>(2)), Arg(A<u32>(3))}},
    {"PasswordDtmfCmd", [](u32 s) -> u32 { return VtxMt_PasswordDtmfCmd(A<const char*>(1), s); }, kFake, {Arg(A<const char*>(1))}},
    {"GetConfListCmd", [](u32 s) -> u32 { return VtxMt_GetConfListCmd(A<u32>(1), s); }, kFake, {Arg(A<u32>(1))}},
    {"JoinConfCmd", [](u32 s) -> u32 { return VtxMt_JoinConfCmd(A<const TMtJoinConfParam_Api*>(1), s); }, kFake, {Arg(A<const TMtJoinConfParam_Api*>(1))}},
    {"CreateConfCmd", [](u32 s) -> u32 { return VtxMt_CreateConfCmd(A<const TMtCreateConfParam_Api*>(1), s); }, kFake, {Arg(A<const TMtCreateConfParam_Api*>(1))}},
    {"GetConfDetailCmd", [](u32 s) -> u32 { return VtxMt_GetConfDetailCmd(A<const char*>(1), s); }, kFake, {Arg(A<const char*>(1))}},
    {"GetConfListNumCmd", [](u32 s) -> u32 { return VtxMt_GetConfListNumCmd(s); }, kFake, {}},
    {"GetOnLineTerListReq", [](u32 s) -> u32 { return VtxMt_GetOnLineTerListReq(s); }, kFake, {}},
    {"GetOffLineTerListReq", [](u32 s) -> u32 { return VtxMt_GetOffLineTerListReq(s); }, kFake, {}},
    {"GetConfInfoCmd", [](u32 s) -> u32 { return VtxMt_GetConfInfoCmd(s); }, kFake, {}},
    {"GetConfInfoReq", [](u32 s) -> u32 { return VtxMt_GetConfInfoReq(s); }, kFake, {}},
    {"GetSelfLabelReq", [](u32 s) -> u32 { return VtxMt_GetSelfLabelReq(s); }, kFake, {}},
    {"SetConfPwdCmd", [](u32 s) -> u32 { return VtxMt_SetConfPwdCmd(A<const char*>(1), s); }, kFake, {Arg(A<const char*>(1))}},
    {"DropConfTerCmd", [](u32 s) -> u32 { return VtxMt_DropConfTerCmd(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"EndConfCmd", [](u32 s) -> u32 { return VtxMt_EndConfCmd(s); }, kFake, {}},
    {"ProlongConfTimeCmd", [](u32 s) -> u32 { return VtxMt_ProlongConfTimeCmd(A<u16>(1), s); }, kFake, {Arg(A<u16>(1))}},
    {"InviteTerCmd", [](u32 s) -> u32 { return VtxMt_InviteTerCmd(A<const TMtAddr_Api*>(1), s); }, kFake, {Arg(A<const TMtAddr_Api*>(1))}},
    {"CallOffLineTerCmd", [](u32 s) -> u32 { return VtxMt_CallOffLineTerCmd(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"ModifyVmpShowAliasCmd", [](u32 s) -> u32 { return VtxMt_ModifyVmpShowAliasCmd(A<BOOL32>(1), s); }, kFake, {Arg(A<BOOL32>(1))}},
    {"ModifyConfNameCmd", [](u32 s) -> u32 { return VtxMt_ModifyConfNameCmd(A<const char*>(1), s); }, kFake, {Arg(A<const char*>(1))}},
    {"ModifyConfTimeCmd", [](u32 s) -> u32 { return VtxMt_ModifyConfTimeCmd(A<u16>(1), s); }, kFake, {Arg(A<u16>(1))}},
    {"SetConfNoDisturb", [](u32 s) -> u32 { return VtxMt_SetConfNoDisturb(A<BOOL32>(1), s); }, kFake, {Arg(A<BOOL32>(1))}},
    {"SetConfDumb", [](u32 s) -> u32 { return VtxMt_SetConfDumb(A<BOOL32>(1), s); }, kFake, {Arg(A<BOOL32>(1))}},
    {"SetRecallDial", [](u32 s) -> u32 { return VtxMt_SetRecallDial(A<BOOL32>(1), s); }, kFake, {Arg(A<BOOL32>(1))}},
    {"GetRecallDial", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetRecallDial(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"DetermineRecallDial", [](u32 s) -> u32 { return VtxMt_DetermineRecallDial(A<u32>(1), A<const char*>(2), s); }, kFake, {Arg(A<u32>(1)), Arg(A<const char*>(2))}},
    {"SetStack", [](u32 s) -> u32 { return VtxMt_SetStack(A<BOOL32>(1), A<u32>(2), s); }, kFake, {Arg(A<BOOL32>(1)), Arg(A<u32>(2))}},
    {"StackOnOff", [](u32 s) -> u32 { return VtxMt_StackOnOff(A<BOOL32>(1), A<u32>(2), s); }, kFake, {Arg(A<BOOL32>(1)), Arg(A<u32>(2))}},
    {"AdjustH264Res", [](u32 s) -> u32 { return VtxMt_AdjustH264Res(A<const u32*>(1), A<u32>(2), s); }, kFake, {Arg(A<const u32*>(1)), Arg(A<u32>(2))}},
    {"MainVideoOff", [](u32 s) -> u32 { return VtxMt_MainVideoOff(s); }, kFake, {}},
    {"ModifyConfPwdCmd", [](u32 s) -> u32 { return VtxMt_ModifyConfPwdCmd(A<BOOL32>(1), A<const char*>(2), s); }, kFake, {Arg(A<BOOL32>(1)), Arg(A<const char*>(2))}},
    {"SetAssStreamSendModCmd", [](u32 s) -> u32 { return VtxMt_SetAssStreamSendModCmd(A<u32>(1), s); }, kFake, {Arg(A<u32>(1))}},
    {"ApplySpeakerCmd", [](u32 s) -> u32 { return VtxMt_ApplySpeakerCmd(s); }, kFake, {}},
    {"RejectApplySpeakerCmd", [](u32 s) -> u32 { return VtxMt_RejectApplySpeakerCmd(s); }, kFake, {}},
    {"AccpetSpeakerCmd", [](u32 s) -> u32 { return VtxMt_AccpetSpeakerCmd(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"ChairSpecSpeakerCmd", [](u32 s) -> u32 { return VtxMt_ChairSpecSpeakerCmd(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"ChairWithDrawSpeakerCmd", [](u32 s) -> u32 { return VtxMt_ChairWithDrawSpeakerCmd(s); }, kFake, {}},
    {"GetVideoSeeingReq", [](u32 s) -> u32 { return VtxMt_GetVideoSeeingReq(s); }, kFake, {}},
    {"ApplyChairmanCmd", [](u32 s) -> u32 { return VtxMt_ApplyChairmanCmd(s); }, kFake, {}},
    {"RejectApplyChairmanCmd", [](u32 s) -> u32 { return VtxMt_RejectApplyChairmanCmd(s); }, kFake, {}},
    {"WithDrawChairmanCmd", [](u32 s) -> u32 { return VtxMt_WithDrawChairmanCmd(s); }, kFake, {}},
    {"WhoIsChairCmd", [](u32 s) -> u32 { return VtxMt_WhoIsChairCmd(s); }, kFake, {}},
    {"ChairSpecNewChairCmd", [](u32 s) -> u32 { return VtxMt_ChairSpecNewChairCmd(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"GetVipList", [](u32 s) -> u32 { return VtxMt_GetVipList(A<TMtId_Api*>(1), A<u32*>(2), s); }, kFake, {Arg(A<TMtId_Api*>(1)), Arg(A<u32*>(2))}},
    {"ChairSpecTerSendAssParamReq", [](u32 s) -> u32 { return VtxMt_ChairSpecTerSendAssParamReq(s); }, kFake, {}},
    {"ChairSpecTerSendAssCmd", [](u32 s) -> u32 { return VtxMt_ChairSpecTerSendAssCmd(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"ChairSpecVipCmd", [](u32 s) -> u32 { return VtxMt_ChairSpecVipCmd(A<const TMtId_Api*>(1), A<u32>(2), s); }, kFake, {Arg(A<const TMtId_Api*>(1)), Arg(A<u32>(2))}},
    {"GetGkMtlist", [](u32 s) -> u32 { return VtxMt_GetGkMtlist(s); }, kFake, {}},
    {"GetVipListReq", [](u32 s) -> u32 { return VtxMt_GetVipListReq(s); }, kFake, {}},
    {"SeeSpecTerCmd", [](u32 s) -> u32 { return VtxMt_SeeSpecTerCmd(A<const TViewTerParam_Api*>(1), s); }, kFake, {Arg(A<const TViewTerParam_Api*>(1))}},
    {"SeeSpecTerAss", [](u32 s) -> u32 { return VtxMt_SeeSpecTerAss(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"CancelSeeTerCmd", [](u32 s) -> u32 { return VtxMt_CancelSeeTerCmd(s); }, kFake, {}},
    {"ApplyChimeCmd", [](u32 s) -> u32 { return VtxMt_ApplyChimeCmd(s); }, kFake, {}},
    {"RejectApplyChimeCmd", [](u32 s) -> u32 { return VtxMt_RejectApplyChimeCmd(s); }, kFake, {}},
    {"AcceptChimeCmd", [](u32 s) -> u32 { return VtxMt_AcceptChimeCmd(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"ChairSpecChimeCmd", [](u32 s) -> u32 { return VtxMt_ChairSpecChimeCmd(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"MtChairPollCmd", [](u32 s) -> u32 { return VtxMt_MtChairPollCmd(A<const TMtPollInfo_Api*>(1), s); }, kFake, {Arg(A<const TMtPollInfo_Api*>(1))}},
    {"GetTerListStatusReq", [](u32 s) -> u32 { return VtxMt_GetTerListStatusReq(s); }, kFake, {}},
    {"GetSpecTerStatusCmd", [](u32 s) -> u32 { return VtxMt_GetSpecTerStatusCmd(A<const TMtId_Api*>(1), s); }, kFake, {Arg(A<const TMtId_Api*>(1))}},
    {"StartForceBroadcastCmd", [](u32 s) -> u32 { return VtxMt_StartForceBroadcastCmd(s); }, kFake, {}},
    {"StopForceBroadcastCmd", [](u32 s) -> u32 { return VtxMt_StopForceBroadcastCmd(s); }, kFake, {}},
    {"StartVacCmd", [](u32 s) -> u32 { return VtxMt_StartVacCmd(s); }, kFake, {}},
    {"StopVacCmd", [](u32 s) -> u32 { return VtxMt_StopVacCmd(s); }, kFake, {}},
    {"StartDiscussCmd", [](u32 s) -> u32 { return VtxMt_StartDiscussCmd(s); }, kFake, {}},
    {"StopDiscussCmd", [](u32 s) -> u32 { return VtxMt_StopDiscussCmd(s); }, kFake, {}},
    {"StartCustomVMPCmd", [](u32 s) -> u32 { return VtxMt_StartCustomVMPCmd(A<const TMtCustomVmpParam_Api*>(1), s); }, kFake, {Arg(A<const TMtCustomVmpParam_Api*>(1))}},
    {"StopCustomVMPCmd", [](u32 s) -> u32 { return VtxMt_StopCustomVMPCmd(s); }, kFake, {}},
    {"SetCustomVMPParamCmd", [](u32 s) -> u32 { return VtxMt_SetCustomVMPParamCmd(A<const TMtCustomVmpParam_Api*>(1), s); }, kFake, {Arg(A<const TMtCustomVmpParam_Api*>(1))}},
    {"StartConfVMPCmd", [](u32 s) -> u32 { return VtxMt_StartConfVMPCmd(A<const TMtVmpParam_Api*>(1), s); }, kFake, {Arg(A<const TMtVmpParam_Api*>(1))}},
    {"StopConfVMPCmd", [](u32 s) -> u32 { return VtxMt_StopConfVMPCmd(s); }, kFake, {}},
    {"SetConfVMPParamCmd", [](u32 s) -> u32 { return VtxMt_SetConfVMPParamCmd(A<const TMtVmpParam_Api*>(1), s); }, kFake, {Arg(A<const TMtVmpParam_Api*>(1))}},
    {"GetVMPParamCmd", [](u32 s) -> u32 { return VtxMt_GetVMPParamCmd(s); }, kFake, {}},
    {"SetTerMuteCmd", [](u32 s) -> u32 { return VtxMt_SetTerMuteCmd(A<const TMtId_Api*>(1), A<BOOL32>(2), s); }, kFake, {Arg(A<const TMtId_Api*>(1)), Arg(A<BOOL32>(2))}},
    {"SetTerQuiteCmd", [](u32 s) -> u32 { return VtxMt_SetTerQuiteCmd(A<const TMtId_Api*>(1), A<BOOL32>(2), s); }, kFake, {Arg(A<const TMtId_Api*>(1)), Arg(A<BOOL32>(2))}},
    {"SwitchBroadCastStyleCmd", [](u32 s) -> u32 { return VtxMt_SwitchBroadCastStyleCmd(A<BOOL32>(1), s); }, kFake, {Arg(A<BOOL32>(1))}},
    {"SelectVmpCmd", [](u32 s) -> u32 { return VtxMt_SelectVmpCmd(A<BOOL32>(1), s); }, kFake, {Arg(A<BOOL32>(1))}},
    {"StartCustomMixCmd", [](u32 s) -> u32 { return VtxMt_StartCustomMixCmd(A<const TMtId_Api*>(1), A<u8>(2), s); }, kFake, {Arg(A<const TMtId_Api*>(1)), Arg(A<u8>(2))}},
    {"StopCustomMixCmd", [](u32 s) -> u32 { return VtxMt_StopCustomMixCmd(s); }, kFake, {}},
    {"AddMixMemberCmd", [](u32 s) -> u32 { return VtxMt_AddMixMemberCmd(A<const TMtId_Api*>(1), A<u8>(2), s); }, kFake, {Arg(A<const TMtId_Api*>(1)), Arg(A<u8>(2))}},
    {"RemoveMixMemberCmd", [](u32 s) -> u32 { return VtxMt_RemoveMixMemberCmd(A<const TMtId_Api*>(1), A<u8>(2), s); }, kFake, {Arg(A<const TMtId_Api*>(1)), Arg(A<u8>(2))}},
    {"MixParamReq", [](u32 s) -> u32 { return VtxMt_MixParamReq(s); }, kFake, {}},
    {"SendConfSmsCmd", [](u32 s) -> u32 { return VtxMt_SendConfSmsCmd(A<const TShortMsg_Api*>(1), s); }, kFake, {Arg(A<const TShortMsg_Api*>(1))}},
    {"IsInP2PConf", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_IsInP2PConf(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"IsInMulConf", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_IsInMulConf(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"IsInConf", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_IsInConf(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"IsCalling", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_IsCalling(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetAssSndStreamStatus", [](u32 s) -> u32 { return VtxMt_GetAssSndStreamStatus(A<TMtAssVidStatusList_Api*>(1), s); }, 0u, {Arg(A<TMtAssVidStatusList_Api*>(1))}},
    {"GetAssRcvStreamStatus", [](u32 s) -> u32 { return VtxMt_GetAssRcvStreamStatus(A<TMtAssVidStatusList_Api*>(1), s); }, 0u, {Arg(A<TMtAssVidStatusList_Api*>(1))}},
    {"GetEncryptState", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_GetEncryptState(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetChimeInState", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetChimeInState(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetCustomMixState", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_GetCustomMixState(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetVMPState", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_GetVMPState(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetCustomVMPState", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_GetCustomVMPState(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetVacState", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_GetVacState(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetPollingMt", [](u32 s) -> u32 { return VtxMt_GetPollingMt(A<TMtId_Api*>(1), s); }, 0u, {Arg(A<TMtId_Api*>(1))}},
    {"GetPollState", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetPollState(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetSendThisTerParamReq", [](u32 s) -> u32 { return VtxMt_GetSendThisTerParamReq(s); }, kFake, {}},
    {"GetSendThisTerParam", [](u32 s) -> u32 { return VtxMt_GetSendThisTerParam(A<TViewTerParam_Api*>(1), s); }, 0u, {Arg(A<TViewTerParam_Api*>(1))}},
    {"GetSendThisTer", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetSendThisTer(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetDiscussState", [](u32 s) -> u32 { BOOL32 cell{}; const u32 r = VtxMt_GetDiscussState(&cell, s); return r != 0 ? r : cell == static_cast<BOOL32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetSelectVmpState", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetSelectVmpState(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetSeeSpecTerAssState", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetSeeSpecTerAssState(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetTotalRoomNum", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetTotalRoomNum(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetUsedRoomNum", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetUsedRoomNum(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetConfRemainTime", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetConfRemainTime(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetCallMissed", [](u32 s) -> u32 { return VtxMt_GetCallMissed(A<TMtMissCallParam_Api*>(1), s); }, 0u, {Arg(A<TMtMissCallParam_Api*>(1))}},
    {"GetTerLabel", [](u32 s) -> u32 { return VtxMt_GetTerLabel(A<TMtId_Api*>(1), s); }, 0u, {Arg(A<TMtId_Api*>(1))}},
    {"GetConfInfo", [](u32 s) -> u32 { return VtxMt_GetConfInfo(A<TMtConfInfo_Api*>(1), s); }, 0u, {Arg(A<TMtConfInfo_Api*>(1))}},
    {"GetPeerVideoAlias", [](u32 s) -> u32 { return VtxMt_GetPeerVideoAlias(A<TRpMtVideoAlias_Api*>(1), s); }, 0u, {Arg(A<TRpMtVideoAlias_Api*>(1))}},
    {"GetPeerVidAliasReq", [](u32 s) -> u32 { return VtxMt_GetPeerVidAliasReq(s); }, kFake, {}},
    {"GetPeerVideoSrc", [](u32 s) -> u32 { return VtxMt_GetPeerVideoSrc(A<TMultiVideoInfo_Api*>(1), s); }, 0u, {Arg(A<TMultiVideoInfo_Api*>(1))}},
    {"GetPeerVidSrcReq", [](u32 s) -> u32 { return VtxMt_GetPeerVidSrcReq(s); }, kFake, {}},
    {"GetCallLinkState", [](u32 s) -> u32 { return VtxMt_GetCallLinkState(A<TMtCallLinkSate_Api*>(1), s); }, 0u, {Arg(A<TMtCallLinkSate_Api*>(1))}},
    {"GetAssSndVidStatusReq", [](u32 s) -> u32 { return VtxMt_GetAssSndVidStatusReq(s); }, kFake, {}},
    {"GetAssRcvVidStatusReq", [](u32 s) -> u32 { return VtxMt_GetAssRcvVidStatusReq(s); }, kFake, {}},
    {"GetSimpleConfInfo", [](u32 s) -> u32 { return VtxMt_GetSimpleConfInfo(A<TMtSimpConfInfo_Api*>(1), s); }, 0u, {Arg(A<TMtSimpConfInfo_Api*>(1))}},
    {"GetSpeaker", [](u32 s) -> u32 { return VtxMt_GetSpeaker(A<TMtId_Api*>(1), s); }, 0u, {Arg(A<TMtId_Api*>(1))}},
    {"GetChairman", [](u32 s) -> u32 { return VtxMt_GetChairman(A<TMtId_Api*>(1), s); }, 0u, {Arg(A<TMtId_Api*>(1))}},
    {"GetSendThisTerMt", [](u32 s) -> u32 { return VtxMt_GetSendThisTerMt(A<TMtId_Api*>(1), s); }, 0u, {Arg(A<TMtId_Api*>(1))}},
    {"GetYouAreSeeing", [](u32 s) -> u32 { return VtxMt_GetYouAreSeeing(A<TMtId_Api*>(1), A<u32>(2), s); }, 0u, {Arg(A<TMtId_Api*>(1)), Arg(A<u32>(2))}},
    {"GetVMPParam", [](u32 s) -> u32 { return VtxMt_GetVMPParam(A<TMtVmpParam_Api*>(1), s); }, 0u, {Arg(A<TMtVmpParam_Api*>(1))}},
    {"GetCustomVmpParam", [](u32 s) -> u32 { return VtxMt_GetCustomVmpParam(A<TMtCustomVmpParam_Api*>(1), s); }, 0u, {Arg(A<TMtCustomVmpParam_Api*>(1))}},
    {"GetCustomVmpParamReq", [](u32 s) -> u32 { return VtxMt_GetCustomVmpParamReq(s); }, kFake, {}},
    {"GetMixParam", [](u32 s) -> u32 { return VtxMt_GetMixParam(A<TMtMixParam_Api*>(1), s); }, 0u, {Arg(A<TMtMixParam_Api*>(1))}},
    {"GetConfListCount", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetConfListCount(&cell, A<u32>(1), s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {Arg(A<u32>(1))}},
    {"GetConfList", [](u32 s) -> u32 { return VtxMt_GetConfList(A<u32>(1), A<TMtConfNameInfo_Api*>(2), A<u32*>(3), A<u32>(4), s); }, kFake, {Arg(A<u32>(1)), Arg(A<TMtConfNameInfo_Api*>(2)), Arg(A<u32*>(3)), Arg(A<u32>(4))}},
    {"GetPollStateInfo", [](u32 s) -> u32 { return VtxMt_GetPollStateInfo(A<TMtPollInfo_Api*>(1), s); }, 0u, {Arg(A<TMtPollInfo_Api*>(1))}},
    {"GetConfDetailInfo", [](u32 s) -> u32 { return VtxMt_GetConfDetailInfo(A<TMtConfDetailInfo_Api*>(1), s); }, 0u, {Arg(A<TMtConfDetailInfo_Api*>(1))}},
    {"GetPollParamReq", [](u32 s) -> u32 { return VtxMt_GetPollParamReq(s); }, kFake, {}},
    {"GetOnLineTerNum", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetOnLineTerNum(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetConfMtMember", [](u32 s) -> u32 { return VtxMt_GetConfMtMember(A<TMTEntityInfo_Api*>(1), A<u32*>(2), A<u32>(3), s); }, kFake, {Arg(A<u32>(3)), Arg(A<TMTEntityInfo_Api*>(1)), Arg(A<u32*>(2))}},
    {"GetEntityInfo", [](u32 s) -> u32 { return VtxMt_GetEntityInfo(A<TMTEntityInfo_Api*>(1), A<const TMtId_Api*>(2), s); }, 0u, {Arg(A<TMTEntityInfo_Api*>(1)), Arg(A<const TMtId_Api*>(2))}},
    {"GetTerStatusNum", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetTerStatusNum(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetConfMtMemberStatus", [](u32 s) -> u32 { return VtxMt_GetConfMtMemberStatus(A<u32>(1), A<TMtEntityStatus_Api*>(2), A<u32*>(3), s); }, kFake, {Arg(A<u32>(1)), Arg(A<TMtEntityStatus_Api*>(2)), Arg(A<u32*>(3))}},
    {"GetApplySpeakerNum", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetApplySpeakerNum(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetApplyChairNum", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetApplyChairNum(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetApplyChimeInNum", [](u32 s) -> u32 { u32 cell{}; const u32 r = VtxMt_GetApplyChimeInNum(&cell, s); return r != 0 ? r : cell == static_cast<u32>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetApplySpeakerList", [](u32 s) -> u32 { return VtxMt_GetApplySpeakerList(A<u32>(1), A<TMtId_Api*>(2), A<u32*>(3), s); }, kFake, {Arg(A<u32>(1)), Arg(A<TMtId_Api*>(2)), Arg(A<u32*>(3))}},
    {"GetApplyChairList", [](u32 s) -> u32 { return VtxMt_GetApplyChairList(A<u32>(1), A<TMtId_Api*>(2), A<u32*>(3), s); }, kFake, {Arg(A<u32>(1)), Arg(A<TMtId_Api*>(2)), Arg(A<u32*>(3))}},
    {"GetApplyChimeInList", [](u32 s) -> u32 { return VtxMt_GetApplyChimeInList(A<u32>(1), A<TMtId_Api*>(2), A<u32*>(3), s); }, kFake, {Arg(A<u32>(1)), Arg(A<TMtId_Api*>(2)), Arg(A<u32*>(3))}},
    {"DataConfCreatedNtf", [](u32 s) -> u32 { return VtxMt_DataConfCreatedNtf(A<const char*>(1), A<const char*>(2), s); }, kFake, {Arg(A<const char*>(1)), Arg(A<const char*>(2))}},
    {"P2PJoinDataConfCmd", [](u32 s) -> u32 { return VtxMt_P2PJoinDataConfCmd(A<const char*>(1), A<const char*>(2), s); }, kFake, {Arg(A<const char*>(1)), Arg(A<const char*>(2))}},
    {"GetSpareCloudRecordState", [](u32 s) -> u32 { return VtxMt_GetSpareCloudRecordState(A<TCloudRecordState_Api*>(1), s); }, 0u, {Arg(A<TCloudRecordState_Api*>(1))}},
    {"GetCurPollMtReq", [](u32 s) -> u32 { return VtxMt_GetCurPollMtReq(s); }, kFake, {}},
    {"GetDualStreamSenderReq", [](u32 s) -> u32 { return VtxMt_GetDualStreamSenderReq(s); }, kFake, {}},
    {"GetDualStreamSender", [](u32 s) -> u32 { return VtxMt_GetDualStreamSender(A<TMtId_Api*>(1), s); }, 0u, {Arg(A<TMtId_Api*>(1))}},
    {"GetEncryptTypeReq", [](u32 s) -> u32 { return VtxMt_GetEncryptTypeReq(s); }, kFake, {}},
    {"SetSubMtList", [](u32 s) -> u32 { return VtxMt_SetSubMtList(A<BOOL32>(1), s); }, kFake, {Arg(A<BOOL32>(1))}},
    {"RtcPlayCmd", [](u32 s) -> u32 { return VtxMt_RtcPlayCmd(A<const TRtcPlayParam_Api*>(1), s); }, kFake, {Arg(A<const TRtcPlayParam_Api*>(1))}},
    {"GetRtcStreamNum", [](u32 s) -> u32 { u16 cell{}; const u32 r = VtxMt_GetRtcStreamNum(&cell, s); return r != 0 ? r : cell == static_cast<u16>(kFake) ? 0u : 99u; }, 0u, {}},
    {"GetRtcStreamList", [](u32 s) -> u32 { return VtxMt_GetRtcStreamList(A<TRtcStream_Api*>(1), A<u16*>(2), s); }, kFake, {Arg(A<TRtcStream_Api*>(1)), Arg(A<u16*>(2))}},
  };
  return s_rows;
}

std::string Expected(const Row& r) {
  std::string s = r.method;
  for (const std::string& a : r.args) s += " " + a;
  return s;
}

// Session 1 open with the fake in its function set's conference entry.
class EntriesTest : public VcSessionTest {
 protected:
  void SetUp() override {
    VcSessionTest::SetUp();
    if (HasFatalFailure()) return;
    fset_ = MtVcTakeSessionFSet(1);
    ASSERT_NE(nullptr, fset_);
    fake_ = new FakeConf;
    fake_->AddRef();
    for (auto& e : const_cast<std::vector<IMtFSet::TMtObjEntry>&>(fset_->GetObjTable())) {
      if (e.tIID == MtVcIID(emMtVcCls_Conf)) {
        entry_ = &e;
        real_ = e.pcObj;
        e.pcObj = fake_;
      }
    }
    ASSERT_NE(nullptr, entry_);
  }
  void TearDown() override {
    if (entry_ != nullptr) entry_->pcObj = real_;
    if (fake_ != nullptr) fake_->Release();
    if (fset_ != nullptr) fset_->Release();
    VcSessionTest::TearDown();
  }
  IMtFSet* fset_ = nullptr;
  IMtFSet::TMtObjEntry* entry_ = nullptr;
  IMtApiIF* real_ = nullptr;
  FakeConf* fake_ = nullptr;
};

TEST_F(EntriesTest, EachEntryPointCallsItsOneMethodInTheMethodsOrder) {
  EXPECT_EQ(172u, Rows().size());
  std::set<std::string> methods;
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.method);
    EXPECT_TRUE(methods.insert(r.method).second);
    fake_->calls.clear();
    const s32 nRefs = fake_->GetRefCount();
    EXPECT_EQ(r.expected, r.call(1));
    EXPECT_EQ(nRefs, fake_->GetRefCount());
    ASSERT_EQ(1u, fake_->calls.size());
    EXPECT_EQ(Expected(r), fake_->calls[0]);
  }
}

TEST_F(EntriesTest, ASessionThatIsNotOpenGivesOneAndCallsNothing) {
  fake_->calls.clear();
  for (const Row& r : Rows()) EXPECT_EQ(1u, r.call(2)) << r.method;
  EXPECT_TRUE(fake_->calls.empty());
}

TEST_F(EntriesTest, ANullOutCellGives10200003AndCallsNothing) {
  fake_->calls.clear();
  EXPECT_EQ(10200003u, VtxMt_GetRecallDial(nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_GetConfInfo(nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_GetRtcStreamNum(nullptr, 1));
  EXPECT_TRUE(fake_->calls.empty());
}

// The base API and session 1 only: the module is not created.
class EntriesBeforeCreateTest : public apitest::SessionTest {};

TEST_F(EntriesBeforeCreateTest, EveryEntryPointGivesOne) {
  ASSERT_FALSE(VtxMt_VCIsCreated());
  for (const Row& r : Rows()) EXPECT_EQ(1u, r.call(1)) << r.method;
}

}  // namespace
}  // namespace vctest
