// CMtConf: the commands of calls, the analogue line, the conference
// signalling service, the spare cloud recording, capabilities and tone
// dialling. Each builds its bodies in storage of its own and posts one
// message; none waits for an answer or touches the cache.
#include <cstring>

#include "mtconf.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtutils/mtaddr.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// Parts of a called-party text are cut to 63 characters.
#define MT_CONF_CALLED_PART_LEN 64

// Appends to the alias list and leaves the address type alone, so a call can carry an IP address
// from SetAddress and an alias besides.
void AddAlias(mt::TMtCallParam* ptParam, mt::EmMtAliasType emType, const std::string& strText) {
  mt::TMtAlias* ptAlias = ptParam->mutable_called_alias()->add_alias();
  ptAlias->set_type(emType);
  ptAlias->set_alias(strText);
}

// Makes the call an IP call. The result of the text conversion is not looked at, so callers come
// here only with text that MtSplitCalledInfo or MtIsValidIpStr has accepted.
void SetAddress(mt::TMtCallParam* ptParam, const char* pchIp, int nPort) {
  u32 dwIp = 0;
  MtIpStrToNetU32(pchIp, &dwIp);
  ptParam->set_call_addr_type(mt::emAddrIP);
  ptParam->mutable_called_addr()->set_ip(dwIp);
  // Port 0 means that CallPort knows no port for the protocol. The field then stays unset instead
  // of carrying a zero.
  if (nPort > 0) ptParam->mutable_called_addr()->set_port(static_cast<u32>(nPort));
}

// The whole text as one alias: a dial number or a name.
void SetWholeAlias(mt::TMtCallParam* ptParam, const char* pchText) {
  // One test picks both the address type and the alias kind. Testing once keeps the two in
  // agreement: a dial number is emAddrE164 with emE164, other text is emAddrAlias with emAlias.
  const bool bE164 = MtIsE164Str(pchText) != 0;
  ptParam->set_call_addr_type(bE164 ? mt::emAddrE164 : mt::emAddrAlias);
  AddAlias(ptParam, bE164 ? mt::emE164 : mt::emAlias, pchText);
}

// The standard signalling ports, 5060 for SIP and 1720 for H.323. Another protocol gives 0, which
// SetAddress takes as "set no port".
int CallPort(u32 emProtocol) { return emProtocol == mt::emsip ? 5060 : emProtocol == mt::em323 ? 1720 : 0; }

// The count comes from the caller and is capped before it is used as an index: a dwNum of 300
// reads 256 ids. Each id ends at its terminator or after 65 characters, so an id that fills its
// array is still read within bounds. A count of 0 leaves the list empty.
void FillIds(const TMtUserIdList_Api& tList, mt::TMultiStr* ptOut) {
  const u32 dwNum = tList.dwNum < 256u ? tList.dwNum : 256u;
  for (u32 i = 0; i < dwNum; i++) ptOut->add_str(std::string(tList.achUserId[i], strnlen(tList.achUserId[i], 65)));
}

// Folds a BOOL32 to a real flag: 1, 2 and -1 all go out as true, only 0 as false.
mt::TBOOL32 Bool(BOOL32 b) {
  mt::TBOOL32 t;
  t.set_value(b != 0);
  return t;
}

}  // namespace

// The list holds bare pointers to the callers' local messages, which are gone once the command
// returns. The bodies must therefore be used up before PostCmd comes back. Their order in the list
// is part of the message, since a reader such as BodyAs fetches them by index.
u32 CMtConf::PostCommand(const char* pchName, std::initializer_list<google::protobuf::Message*> lstBodies) {
  return PostCmd(pchName, lstBodies);
}

// ---- Calls -------------------------------------------------------------------------------

u32 CMtConf::MakeCallCmd(const char* pchCalledInfo, u16 wRate, u32 emProtocol) {
  // The two refusals of this command differ: a null text gives a plain 1, a bad protocol the
  // MT_VC_ERR_NULL_ARG code.
  if (pchCalledInfo == nullptr) {
    MtLogError(GetModuleTag(), "CMtConf::MakeCallCmd, pszCalledInfo is null ");
    return 1;
  }
  MtLogInfo(GetModuleTag(), "[CMtConf::MakeCallCmd] pszCalledInfo=%s, wRate=%u, emPro=%u", pchCalledInfo, wRate,
            emProtocol);
  // The protocol arrives as a bare u32 and is cast to the enum further down. The cast checks
  // nothing, so a value outside the enum has to be turned away here.
  if (!mt::EmConfProtocol_IsValid(static_cast<int>(emProtocol))) {
    MtLogError(GetModuleTag(), "[CMtConf::MakeCallCmd] protocol %u is no protocol, nothing sent", emProtocol);
    return MakeErrCode(MT_VC_ERR_NULL_ARG);
  }
  mt::TMtCallParam tParam;
  tParam.set_call_type(mt::emCreate);
  tParam.set_call_rate(wRate);
  tParam.set_conf_protocol(static_cast<mt::EmConfProtocol>(emProtocol));
  char achIp[MT_CONF_CALLED_PART_LEN] = {};
  char achNum[MT_CONF_CALLED_PART_LEN] = {};
  // Three readings are tried in order: an address together with a number, a bare address, and then
  // anything else as one alias. A bare IP text called over SIP thus ends with port 5060 and no
  // alias. The alias branch accepts every text, so it has to come last.
  if (MtSplitCalledInfo(pchCalledInfo, achIp, sizeof achIp, achNum, sizeof achNum)) {
    SetAddress(&tParam, achIp, CallPort(emProtocol));
    // The number half goes in as emE164 without the test that SetWholeAlias makes. The address
    // type stays emAddrIP, as SetAddress left it.
    AddAlias(&tParam, mt::emE164, achNum);
  } else if (MtIsValidIpStr(pchCalledInfo)) {
    SetAddress(&tParam, pchCalledInfo, CallPort(emProtocol));
  } else {
    SetWholeAlias(&tParam, pchCalledInfo);
  }
  MtLogInfo(GetModuleTag(), "[CMtConf::MakeCallCmd] tDialParam_Mt=%s", MtRedactedShortDebugString(tParam).c_str());
  return PostCommand("Ev_MT_BLL_Conf_MakeCall_Cmd", {&tParam});
}

u32 CMtConf::SetupCreateConf(const TMtCallParam_Api* ptParam) {
  if (ptParam == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  // These copies serve the log line only; the message is built from the record itself. The
  // record's arrays may be full and lack a terminator, so strnlen bounds the read by the size of
  // the field before %s prints it.
  char achName[sizeof ptParam->tConfBaseInfo.achConfName];
  char achNumber[sizeof ptParam->tConfBaseInfo.achConfNumber];
  NexStrCopyN(achName, ptParam->tConfBaseInfo.achConfName,
              strnlen(ptParam->tConfBaseInfo.achConfName, sizeof achName));
  NexStrCopyN(achNumber, ptParam->tConfBaseInfo.achConfNumber,
              strnlen(ptParam->tConfBaseInfo.achConfNumber, sizeof achNumber));
  MtLogInfo(GetModuleTag(), "[CMtConf::SetupCreateConf] confName=%s, confNumber=%s", achName, achNumber);
  mt::TMtCallParam tParam;
  // A record that does not convert gives the same code as a null one, so only the log tells the
  // two apart.
  if (!CConvertTool::Struct2Proto(ptParam, &tParam)) {
    MtLogError(GetModuleTag(), "[CMtConf::SetupCreateConf] the record does not convert, nothing sent");
    return MakeErrCode(MT_VC_ERR_NULL_ARG);
  }
  // Must follow the conversion: it replaces whatever protocol the record brought. Set earlier, it
  // could be overwritten by the record's own value.
  tParam.set_conf_protocol(mt::em323);
  return PostCommand("Ev_MT_BLL_Conf_MakeCall_Cmd", {&tParam});
}

// Has no body, so the message does not say which call is meant.
u32 CMtConf::AcceptCmd() {
  MtLogInfo(GetModuleTag(), "[CMtConf::AcceptCmd] ...");
  return PostCommand("Ev_MT_BLL_Conf_AcceptCall_Cmd");
}

u32 CMtConf::RejectConfCmd() {
  MtLogInfo(GetModuleTag(), "[CMtConf::RejectConfCmd] ...");
  return PostCommand("Ev_MT_BLL_Conf_RejectCall_Cmd");
}

// The reason is passed on as given. Unlike the protocol in MakeCallCmd it is not checked against
// an enum.
u32 CMtConf::HangupConfCmd(u32 emReason) {
  MtLogInfo(GetModuleTag(), "[CMtConf::HangupConfCmd] emReason=%u", emReason);
  mt::TU32 tReason;
  tReason.set_value(emReason);
  return PostCommand("Ev_MT_BLL_Conf_HangupCall_Cmd", {&tReason});
}

u32 CMtConf::CallLinkStateReq() { return PostCommand("Ev_MT_BLL_Conf_CallLinkState_Req"); }

// ---- Analogue line -----------------------------------------------------------------------

u32 CMtConf::FxoMakeCallCmd(const char* pchNumber) {
  // The number is sent as typed, with none of the address and alias parsing that MakeCallCmd does.
  if (pchNumber == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TString tNumber;
  tNumber.set_value(pchNumber);
  return PostCommand("Ev_MT_BLL_FxoMakeCall_Cmd", {&tNumber});
}

u32 CMtConf::FxoAcceptCmd() { return PostCommand("Ev_MT_BLL_FxoAccept_Cmd"); }

u32 CMtConf::FxoRejectCmd() { return PostCommand("Ev_MT_BLL_FxoReject_Cmd"); }

u32 CMtConf::FxoHangupCmd() { return PostCommand("Ev_MT_BLL_FxoHangup_Cmd"); }

// ---- Conference signalling service -------------------------------------------------------

u32 CMtConf::LoginCsvCmd(const TNetAddr_Api* ptAddr, const TMtRegistCsvInfo_Api* ptInfo) {
  if (ptAddr == nullptr || ptInfo == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TNetAddr tAddr;
  mt::TMtRegistCsvInfo tInfo;
  // Both records have to convert before anything is posted; there is no login with only one of the
  // two bodies.
  if (!CConvertTool::Struct2Proto(ptAddr, &tAddr) || !CConvertTool::Struct2Proto(ptInfo, &tInfo))
    return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::LoginCsvCmd] tNetAddr=%s,tMtDevInfo=%s", MtRedactedShortDebugString(tAddr).c_str(),
            MtRedactedShortDebugString(tInfo).c_str());
  // The address is body 0 and the registration info body 1. LogoutCsvCmd sends the address alone.
  return PostCommand("Ev_MT_BLL_Conf_LoginCsv_Cmd", {&tAddr, &tInfo});
}

u32 CMtConf::LogoutCsvCmd(const TNetAddr_Api* ptAddr) {
  if (ptAddr == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TNetAddr tAddr;
  if (!CConvertTool::Struct2Proto(ptAddr, &tAddr)) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::LogoutCsvCmd] tNetAddr=%s", MtRedactedShortDebugString(tAddr).c_str());
  return PostCommand("Ev_MT_BLL_Conf_LogoutCsv_Cmd", {&tAddr});
}

u32 CMtConf::JoinQenConfCmd(const TQenJoinConf_Api* ptJoin) {
  if (ptJoin == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TQenJoinConf tJoin;
  // Comes before the log line because that line prints the number from the converted message, not
  // from the caller's record.
  if (!CConvertTool::Struct2Proto(ptJoin, &tJoin)) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  // The conference number only: the password never reaches a log.
  MtLogInfo(GetModuleTag(), "[CMtConf::JoinQenConfCmd] achConfE164=%s", tJoin.conf_e164().c_str());
  return PostCommand("Ev_MT_BLL_Conf_JoinQenConf_Cmd", {&tJoin});
}

u32 CMtConf::GetQenTerDetailCmd(const TMtUserIdList_Api* ptList) {
  if (ptList == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TMultiStr tIds;
  // An empty list is not refused: the message then goes out with an empty body.
  FillIds(*ptList, &tIds);
  MtLogInfo(GetModuleTag(), "[CMtConf::GetQenTerDetailCmd] tMtUserIdList=%s", MtRedactedShortDebugString(tIds).c_str());
  return PostCommand("Ev_MT_BLL_Conf_GetQenTerDetail_Cmd", {&tIds});
}

u32 CMtConf::NotifyCsvConfState(const char* pchConfE164, BOOL32 bConnected) {
  if (pchConfE164 == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TString tE164;
  tE164.set_value(pchConfE164);
  // Folded to a flag before logging, so the log shows the 0 or 1 that is really sent, not the
  // caller's raw value.
  mt::TBOOL32 tConnected = Bool(bConnected);
  MtLogInfo(GetModuleTag(), "[CMtConf::NotifyCsvConfState] tStrConfE164=%s, bConnected = %d", pchConfE164,
            tConnected.value() ? 1 : 0);
  return PostCommand("Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd", {&tE164, &tConnected});
}

u32 CMtConf::NotifyCsvVoiceState(const char* pchConfE164, BOOL32 bMute, BOOL32 bSilence) {
  if (pchConfE164 == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TString tE164;
  tE164.set_value(pchConfE164);
  // Mute is body 1 and silence body 2. Both have the same type, so neither the compiler nor a type
  // check on the receiving side would notice a swap.
  mt::TBOOL32 tMute = Bool(bMute);
  mt::TBOOL32 tSilence = Bool(bSilence);
  MtLogInfo(GetModuleTag(), "[CMtConf::NotifyCsvVoiceState] tStrConfE164=%s, bMute = %d, bSilence = %d", pchConfE164,
            tMute.value() ? 1 : 0, tSilence.value() ? 1 : 0);
  return PostCommand("Ev_MT_BLL_Conf_NotifyCsvVoiceState_Cmd", {&tE164, &tMute, &tSilence});
}

u32 CMtConf::NotifyCsvShareState(const char* pchConfE164, BOOL32 bShared) {
  if (pchConfE164 == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TString tE164;
  tE164.set_value(pchConfE164);
  mt::TBOOL32 tShared = Bool(bShared);
  MtLogInfo(GetModuleTag(), "[CMtConf::NotifyCsvShareState] tStrConfE164=%s, bShared = %d", pchConfE164,
            tShared.value() ? 1 : 0);
  return PostCommand("Ev_MT_BLL_Conf_NotifyCsvShareState_Cmd", {&tE164, &tShared});
}

u32 CMtConf::NotifyCsvAddUsers(const char* pchConfE164, const TMtUserIdList_Api* ptList) {
  if (pchConfE164 == nullptr || ptList == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TString tE164;
  tE164.set_value(pchConfE164);
  mt::TMultiStr tIds;
  // As in GetQenTerDetailCmd, ids past the 256th are dropped and an empty list is still posted.
  FillIds(*ptList, &tIds);
  MtLogInfo(GetModuleTag(), "[CMtConf::NotifyCsvAddUsers] tStrConfE164=%s, tMtUserIdList = %s", pchConfE164,
            MtRedactedShortDebugString(tIds).c_str());
  return PostCommand("Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd", {&tE164, &tIds});
}

// ---- Spare cloud recording, capabilities, tone dialling ----------------------------------

u32 CMtConf::StartSpareCloudRecordCmd(const char* pchRecordInfo, u16 wRate, u32 emProtocol) {
  if (pchRecordInfo == nullptr) {
    MtLogError(GetModuleTag(), "[CMtConf::StartSpareCloudRecordCmd] pszRecordInfo is null ");
    return 1;
  }
  MtLogInfo(GetModuleTag(), "[CMtConf::StartSpareCloudRecordCmd] pszRecordInfo=%s, wRate=%u, emPro=%u",
            pchRecordInfo, wRate, emProtocol);
  if (!mt::EmConfProtocol_IsValid(static_cast<int>(emProtocol))) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TMtCallParam tParam;
  tParam.set_call_type(mt::emCreate);
  tParam.set_call_rate(wRate);
  tParam.set_conf_protocol(static_cast<mt::EmConfProtocol>(emProtocol));
  // Only two readings here: there is no split into address and number as in MakeCallCmd, so a text
  // holding both goes out as one alias. An address gets port 1720 without a look at the protocol.
  if (MtIsValidIpStr(pchRecordInfo))
    SetAddress(&tParam, pchRecordInfo, 1720);
  else
    SetWholeAlias(&tParam, pchRecordInfo);
  return PostCommand("Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd", {&tParam});
}

u32 CMtConf::StopSpareCloudRecordCmd(u32 emReason) {
  MtLogInfo(GetModuleTag(), "[CMtConf::StopSpareCloudRecordCmd] emReason=%u", emReason);
  mt::TU32 tReason;
  tReason.set_value(emReason);
  return PostCommand("Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd", {&tReason});
}

u32 CMtConf::GetSpareCloudRecordStateReq() { return PostCommand("Ev_MT_BLL_Conf_GetSpareCloudRecordState_Req"); }

u32 CMtConf::SetCallCap(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv, u32 dwValue) {
  if (ptSend == nullptr || ptRecv == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::SetCallCap] ...");
  mt::TMtCap tCap;
  // This overload merges both records into a single capability body, so send and receive limits
  // travel together. The extra value follows as a body of its own.
  if (!CConvertTool::Struct2Proto(ptSend, ptRecv, &tCap)) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TU32 tValue;
  tValue.set_value(dwValue);
  return PostCommand("Ev_MT_BLL_Conf_SetCallCap_Cmd", {&tCap, &tValue});
}

u32 CMtConf::PasswordDtmfCmd(const char* pchDigits) {
  // A null text posts nothing and gives 0, where the other commands here give 1 or an error code.
  // The digits are not written to the log.
  if (pchDigits == nullptr) return 0;
  mt::TString tDigits;
  tDigits.set_value(pchDigits);
  return PostCommand("Ev_MT_BLL_Conf_PasswordDtmf_Cmd", {&tDigits});
}
