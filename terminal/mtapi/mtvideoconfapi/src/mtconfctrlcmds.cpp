// CMtConf: the commands of the in-conference control (conference
// management, floor control, viewing, polling, picture composition, mix and
// media). Each builds its bodies, posts one message and returns the post's
// result. The few that change the cache do it under the object lock and give
// it back before posting. A null record gives 10200003, a null text 1; a
// record that does not convert (an enum value outside its schema enum) is
// not posted and gives 1.
#include <cstring>
#include <memory>

#include "mtconf.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// Log tag used by SetSubMtList in place of the module tag; a log filtered by the module tag alone
// can miss that line.
#define MT_CONF_TAG_BS "MDL_MTAPI_BS"

// The reverse of mtconfbody::IdOf, done field by field. It cannot fail, so callers need no branch
// for a refused conversion.
mt::TMtId CtrlId(const TMtId_Api& tId) {
  mt::TMtId t;
  t.set_mcu_id(tId.dwMcuId);
  t.set_ter_id(tId.dwTerId);
  return t;
}

// Any nonzero value becomes true, so a caller's 2 or -1 does not reach the message as such.
mt::TBOOL32 CtrlBool(BOOL32 b) {
  mt::TBOOL32 t;
  t.set_value(b != 0);
  return t;
}

mt::TU32 CtrlU32(u32 dw) {
  mt::TU32 t;
  t.set_value(dw);
  return t;
}

mt::TU16 CtrlU16(u16 w) {
  mt::TU16 t;
  t.set_value(w);
  return t;
}

// The text must not be null, since a string cannot be built from a null pointer. Each caller
// checks before it comes here.
mt::TString CtrlStr(const char* pch) {
  mt::TString t;
  t.set_value(pch);
  return t;
}

// For the fixed arrays of API records, which may be full and have no terminator. The caller passes
// the size of the array: a 4-byte field holding "1234" without a null gives those four characters
// and reads no further.
std::string CtrlCut(const char* pch, size_t dwMax) { return std::string(pch, strnlen(pch, dwMax)); }

}  // namespace

// A command with no body.
#define MT_CONF_PLAIN(Method, Name)                              \
  u32 CMtConf::Method() {                                        \
    MtLogInfo(GetModuleTag(), "[CMtConf::" #Method "] ...");   \
    return PostCommand(Name);                                    \
  }

// A command with one terminal.
#define MT_CONF_TER(Method, Name)                                                                   \
  u32 CMtConf::Method(const TMtId_Api* ptMt) {                                                      \
    if (ptMt == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);                                    \
    MtLogInfo(GetModuleTag(), "[CMtConf::" #Method "] ter_id=%u, mcu_id=%u", ptMt->dwTerId,         \
              ptMt->dwMcuId);                                                                       \
    mt::TMtId tId = CtrlId(*ptMt);                                                                      \
    return PostCommand(Name, {&tId});                                                               \
  }

// A command with one flag.
#define MT_CONF_FLAG(Method, Name, Label)                                  \
  u32 CMtConf::Method(BOOL32 bFlag) {                                      \
    MtLogInfo(GetModuleTag(), "[CMtConf::" #Method "] " Label "=%d", bFlag); \
    mt::TBOOL32 tFlag = CtrlBool(bFlag);                                       \
    return PostCommand(Name, {&tFlag});                                    \
  }

// ---- Conference management -----------------------------------------------------------------

u32 CMtConf::GetConfListCmd(u32 dwType) {
  MtLogInfo(GetModuleTag(), "[CMtConf::GetConfListCmd] nType=%u", dwType);
  {
    // The cached list of this type is emptied before the request is posted. Done after the post,
    // the clear could throw away rows of an answer that had already come in. The braces end the
    // lock ahead of the post.
    CAutoLock cLock(&m_cObjLock);
    // The type indexes an array, so a value of MT_CONF_LIST_TYPES or more must not reach it. Such
    // a type has no list to clear, but its request is still posted.
    if (dwType < MT_CONF_LIST_TYPES) m_avecConfList[dwType].clear();
  }
  mt::TU32 tType = CtrlU32(dwType);
  return PostCommand("Ev_MT_BLL_Conf_GetConfList_Req", {&tType});
}

u32 CMtConf::JoinConfCmd(const TMtJoinConfParam_Api* ptParam) {
  if (ptParam == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  // Cut out once and used for both the log and the message. The password is cut straight into the
  // message further down and left out of the log line.
  const std::string strE164 = CtrlCut(ptParam->achConfE164, sizeof ptParam->achConfE164);
  const std::string strDial = CtrlCut(ptParam->achDialNum, sizeof ptParam->achDialNum);
  MtLogInfo(GetModuleTag(), "[CMtConf::JoinConfCmd] confE164=%s, bDial=%d, dialNum=%s, rate=%u", strE164.c_str(),
            ptParam->bIsDial, strDial.c_str(), ptParam->wCallRate);
  mt::TMtJoinConfParam tParam;
  tParam.set_call_rate(ptParam->wCallRate);
  tParam.set_conf_e164(strE164);
  tParam.set_conf_pwd(CtrlCut(ptParam->achConfPwd, sizeof ptParam->achConfPwd));
  tParam.set_is_dial(ptParam->bIsDial != 0);
  tParam.set_dial_num(strDial);
  return PostCommand("Ev_MT_BLL_Conf_JoinConf_Cmd", {&tParam});
}

u32 CMtConf::CreateConfCmd(const TMtCreateConfParam_Api* ptParam) {
  if (ptParam == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::CreateConfCmd] ...");
  // The message lives on the heap, and the pointer owns it until the function returns. PostCommand
  // gets only a borrowed pointer, so ownership must not end before that call does.
  auto ptMsg = std::make_unique<mt::TMtCreateConfParam>();
  if (!CConvertTool::Struct2Proto(ptParam, ptMsg.get())) {
    MtLogError(GetModuleTag(), "[CMtConf::CreateConfCmd] the record does not convert, nothing sent");
    return 1;
  }
  return PostCommand("Ev_MT_BLL_Conf_CreateConf_Cmd", {ptMsg.get()});
}

u32 CMtConf::GetConfDetailCmd(const char* pchConfE164) {
  if (pchConfE164 == nullptr) return 1;
  MtLogInfo(GetModuleTag(), "[CMtConf::GetConfDetailCmd] confE164=%s", pchConfE164);
  mt::TString tE164 = CtrlStr(pchConfE164);
  return PostCommand("Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd", {&tE164});
}

// Each of these lines expands to a whole method that logs its own name and posts a message without
// a body. The message name is a plain string: the compiler does not notice one that matches no
// message. An answer does not come back through the return value.
MT_CONF_PLAIN(GetConfListNumCmd, "Ev_MT_BLL_Conf_GetRoomNum_Cmd")
MT_CONF_PLAIN(GetOnLineTerListReq, "Ev_MT_BLL_Conf_OnLineTerList_Req")
MT_CONF_PLAIN(GetOffLineTerListReq, "Ev_MT_BLL_Conf_OffLineTerList_Req")
MT_CONF_PLAIN(GetConfInfoCmd, "Ev_MT_BLL_Conf_GetConfInfo_Cmd")
MT_CONF_PLAIN(GetConfInfoReq, "Ev_MT_BLL_Conf_ConfInfo_Req")
MT_CONF_PLAIN(GetSelfLabelReq, "Ev_MT_BLL_Conf_TerLabel_Req")
MT_CONF_PLAIN(GetAssSndVidStatusReq, "Ev_MT_BLL_Conf_AssSndSream_Status_Req")
MT_CONF_PLAIN(GetAssRcvVidStatusReq, "Ev_MT_BLL_Conf_AssRcvSream_Status_Req")

u32 CMtConf::SetConfPwdCmd(const char* pchPwd) {
  if (pchPwd == nullptr) return 1;
  // The log records only that an answer was given, not the password. The text travels as TBytes,
  // unlike the TString used for names and numbers, so the receiver has to read that type.
  MtLogInfo(GetModuleTag(), "[CMtConf::SetConfPwdCmd] a password is answered");
  mt::TBytes tPwd;
  tPwd.set_value(pchPwd);
  return PostCommand("Ev_MT_BLL_Conf_MtRspPassword_Cmd", {&tPwd});
}

// Expands to a method that checks the pointer, logs both ids and posts them as one body. The
// pointer check comes first because the log line already reads the record.
MT_CONF_TER(DropConfTerCmd, "Ev_MT_BLL_Conf_DropTer_Cmd")
MT_CONF_PLAIN(EndConfCmd, "Ev_MT_BLL_Conf_EndConf_Cmd")

u32 CMtConf::ProlongConfTimeCmd(u16 wTime) {
  // The time is passed on as given, 0 included; no range is checked here. ModifyConfTimeCmd does
  // the same with another message.
  MtLogInfo(GetModuleTag(), "[CMtConf::ProlongConfTimeCmd] wTime=%u", wTime);
  mt::TU16 tTime = CtrlU16(wTime);
  return PostCommand("Ev_MT_BLL_Conf_ReqProlong_Cmd", {&tTime});
}

u32 CMtConf::InviteTerCmd(const TMtAddr_Api* ptAddr) {
  if (ptAddr == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  // The address is copied out byte by byte in memory order, so the log prints the first stored
  // byte first on any host. Shifting the number instead would make the order depend on the
  // machine.
  u8 abyIp[4];
  memcpy(abyIp, &ptAddr->tIpAddr.dwIp, sizeof abyIp);
  const std::string strAlias = CtrlCut(ptAddr->achAlias, sizeof ptAddr->achAlias);
  MtLogInfo(GetModuleTag(), "[CMtConf::InviteTerCmd] addr_type=%d, Ip=%d.%d.%d.%d, port=%u, alias=%s ",
            static_cast<int>(ptAddr->emType), abyIp[0], abyIp[1], abyIp[2], abyIp[3], ptAddr->tIpAddr.dwPort,
            strAlias.c_str());
  mt::TMtAddr tAddr;
  // The log line above comes before the conversion, so an address that is refused here still
  // leaves its trace.
  if (!CConvertTool::Struct2Proto(ptAddr, &tAddr)) return 1;
  return PostCommand("Ev_MT_BLL_Conf_ChairInviteTer_Cmd", {&tAddr});
}

MT_CONF_TER(CallOffLineTerCmd, "Ev_MT_BLL_Conf_CallOfflineTer_Cmd")
MT_CONF_FLAG(ModifyVmpShowAliasCmd, "Ev_MT_BLL_Conf_ModifyVmpShowAlias_Cmd", "bShow")

u32 CMtConf::ModifyConfNameCmd(const char* pchName) {
  if (pchName == nullptr) return 1;
  MtLogInfo(GetModuleTag(), "[CMtConf::ModifyConfNameCmd] pszConfName=%s", pchName);
  mt::TString tName = CtrlStr(pchName);
  return PostCommand("Ev_MT_BLL_Conf_ModifyConfName_Cmd", {&tName});
}

u32 CMtConf::ModifyConfTimeCmd(u16 wTime) {
  MtLogInfo(GetModuleTag(), "[CMtConf::ModifyConfTimeCmd] wTime=%u", wTime);
  mt::TU16 tTime = CtrlU16(wTime);
  return PostCommand("Ev_MT_BLL_Conf_ModifyConfDuration_Cmd", {&tTime});
}

// The flag macro logs the value as the caller gave it but posts it folded: a 2 is logged as 2 and
// sent as true.
MT_CONF_FLAG(SetConfNoDisturb, "Ev_MT_BLL_Conf_SetConfNoDisturb_Cmd", "bEnable")
MT_CONF_FLAG(SetConfDumb, "Ev_MT_BLL_Conf_SetConfDumb_Cmd", "bDumb")

u32 CMtConf::SetRecallDial(BOOL32 bRecall) {
  MtLogInfo(GetModuleTag(), "[CMtConf::SetRecallDial]: bRecall=%d", bRecall);
  BOOL32 bStored = 0;
  {
    // The chair check and the store share one lock, so the chair cannot change between them. The
    // early return gives the lock back through the destructor of cLock.
    CAutoLock cLock(&m_cObjLock);
    const TMtId_Api& tChair = m_tConfInfo.tChairman;
    // Both halves of the id must match: terminal 5 on MCU 1 is not terminal 5 on MCU 2. A terminal
    // that is not the chair gets 0 back, with nothing stored and nothing posted.
    if (m_tSelfLabel.dwTerId != tChair.dwTerId || m_tSelfLabel.dwMcuId != tChair.dwMcuId) {
      MtLogInfo(GetModuleTag(), "[CMtConf::SetRecallDial]: local is not chair, return");
      return 0;
    }
    m_bRecallDial = bRecall != 0 ? 1 : 0;
    // A copy is taken so that the body can be built after the lock is given back. The cached value
    // stays as set even if the post then fails.
    bStored = m_bRecallDial;
  }
  mt::TBOOL32 tFlag = CtrlBool(bStored);
  return PostCommand("Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd", {&tFlag});
}

// Answers from the cache and posts nothing. The lock is held until the return value has been read.
u32 CMtConf::GetRecallDial() {
  CAutoLock cLock(&m_cObjLock);
  return m_bRecallDial;
}

u32 CMtConf::DetermineRecallDial(u32 dwRecall, const char* pchDialNumber) {
  if (pchDialNumber == nullptr) return 1;
  MtLogInfo(GetModuleTag(), "[CMtConf::DetermineRecallDial]: bRecall=%u, DialNumber=%s", dwRecall, pchDialNumber);
  // Only the value 1 counts as yes: a 2 is sent as false, where CtrlBool on the raw value would
  // have made it true.
  mt::TBOOL32 tFlag = CtrlBool(dwRecall == 1);
  mt::TString tNumber = CtrlStr(pchDialNumber);
  return PostCommand("Ev_MT_BLL_Conf_RecallDial_Cmd", {&tFlag, &tNumber});
}

u32 CMtConf::SetStack(BOOL32 bStand, u32 dwProtocol) {
  MtLogInfo(GetModuleTag(), "[CMtConf::SetStack] bStand=%d, protocol=%u", bStand, dwProtocol);
  // The bodies go in the opposite order to the parameters: the protocol first, then the flag.
  // StackOnOff follows the same order.
  mt::TU32 tProtocol = CtrlU32(dwProtocol);
  mt::TBOOL32 tStand = CtrlBool(bStand);
  return PostCommand("Ev_MT_BLL_Conf_SetStack_Cmd", {&tProtocol, &tStand});
}

u32 CMtConf::StackOnOff(BOOL32 bStart, u32 dwProtocol) {
  MtLogInfo(GetModuleTag(), "[CMtConf::StackOnOff] bStart=%d, protocol=%u", bStart, dwProtocol);
  mt::TU32 tProtocol = CtrlU32(dwProtocol);
  mt::TBOOL32 tStart = CtrlBool(bStart);
  return PostCommand("Ev_MT_BLL_Conf_StackOnOff_Cmd", {&tProtocol, &tStart});
}

u32 CMtConf::AdjustH264Res(const u32* pemRes, u32 dwCount) {
  // A null pointer is accepted when the count is 0; the message then carries an empty list.
  if (pemRes == nullptr && dwCount != 0) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::AdjustH264Res] ...");
  mt::TMtRpRes tRes;
  for (u32 i = 0; i < dwCount; i++) {
    // Each value is checked before its cast. The list is local, so one bad value drops the whole
    // command: with three values and the second invalid, the first is already in tRes but is never
    // sent.
    if (!mt::EmMtResolution_IsValid(static_cast<int>(pemRes[i]))) {
      MtLogError(GetModuleTag(), "[CMtConf::AdjustH264Res] resolution %u is no resolution, nothing sent", pemRes[i]);
      return 1;
    }
    tRes.add_res(static_cast<mt::EmMtResolution>(pemRes[i]));
  }
  return PostCommand("Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd", {&tRes});
}

MT_CONF_PLAIN(MainVideoOff, "Ev_MT_BLL_Conf_MainVideoOff_Cmd")

u32 CMtConf::ModifyConfPwdCmd(BOOL32 bUsed, const char* pchPwd) {
  // A password is required only when it is to be used. With bUsed 0 the pointer is not read at all
  // and may be null.
  if (bUsed != 0 && pchPwd == nullptr) return 1;
  MtLogInfo(GetModuleTag(), "[CMtConf::ModifyConfPwdCmd] bUsedPwd=%d", bUsed);
  mt::TBOOL32 tUsed = CtrlBool(bUsed);
  mt::TBytes tPwd;
  // The second body is posted either way, empty when no password is used, so the message always
  // has two bodies. The log shows the flag alone.
  if (bUsed != 0) tPwd.set_value(pchPwd);
  return PostCommand("Ev_MT_BLL_Conf_ModifyConfPwd_Cmd", {&tUsed, &tPwd});
}

u32 CMtConf::SetAssStreamSendModCmd(u32 dwMode) {
  MtLogInfo(GetModuleTag(), "[CMtConf::SetAssStreamSendModCmd] dwMode=%u", dwMode);
  mt::TU32 tMode = CtrlU32(dwMode);
  return PostCommand("Ev_MT_BLL_Conf_ModifyDualMode_Cmd", {&tMode});
}

u32 CMtConf::DataConfCreatedNtf(const char* pchConfName, const char* pchConfE164) {
  // Both texts are checked together and share one log line, so that line does not tell which of
  // them was null.
  if (pchConfName == nullptr || pchConfE164 == nullptr) {
    MtLogError(GetModuleTag(), "[CMtConf::DataConfCreatedNtf] confname is null ");
    return 1;
  }
  MtLogInfo(GetModuleTag(), "[CMtConf::DataConfCreatedNtf] pszConfName=%s, pszConf_E164=%s", pchConfName,
            pchConfE164);
  mt::TString tName = CtrlStr(pchConfName);
  mt::TString tE164 = CtrlStr(pchConfE164);
  return PostCommand("Ev_MT_BLL_Conf_DataConfCreatedNtf_Cmd", {&tName, &tE164});
}

u32 CMtConf::P2PJoinDataConfCmd(const char* pchConfName, const char* pchText) {
  if (pchConfName == nullptr || pchText == nullptr) {
    MtLogError(GetModuleTag(), "[CMtConf::P2PJoinDataConfCmd] confname is null ");
    return 1;
  }
  MtLogInfo(GetModuleTag(), "[CMtConf::P2PJoinDataConfCmd] pszConfName=%s, pszStr=%s", pchConfName, pchText);
  mt::TString tName = CtrlStr(pchConfName);
  mt::TString tText = CtrlStr(pchText);
  return PostCommand("Ev_MT_BLL_Conf_JoinDataConf_Cmd", {&tName, &tText});
}

// Posts nothing. Its 1 is the same value the other commands give for a refused text or record.
u32 CMtConf::NotSupportedCmd() { return 1; }

MT_CONF_PLAIN(GetGkMtlist, "Ev_MT_BLL_Conf_GetGkRegMtList_Cmd")
MT_CONF_PLAIN(GetEncryptTypeReq, "Ev_MT_BLL_Conf_GetEncryptType_Req")

u32 CMtConf::SetSubMtList(BOOL32 bSub) {
  {
    // The command goes out only if the cached link state says that the peer supports it; otherwise
    // the caller gets 1 and no log line. The lock covers just this read, so the state may change
    // before the post.
    CAutoLock cLock(&m_cObjLock);
    if (m_tCallLinkState.bIsPeerSptSubconflist == 0) return 1;
  }
  MtLogInfo(MT_CONF_TAG_BS, "[CMtConf::SetSubMtList] bsub=%d", bSub);
  mt::TBOOL32 tSub = CtrlBool(bSub);
  return PostCommand("Ev_MT_BLL_Conf_SubMtList_Cmd", {&tSub});
}

// ---- Chair, speaker, chime-in, viewing, polling --------------------------------------------

MT_CONF_PLAIN(ApplySpeakerCmd, "Ev_MT_BLL_Conf_ApplySpeak_Cmd")

u32 CMtConf::AccpetSpeakerCmd(const TMtId_Api* ptMt) {
  if (ptMt == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::AccpetSpeakerCmd] ter_id=%u, mcu_id=%u", ptMt->dwTerId, ptMt->dwMcuId);
  {
    // Accepting one speaker drops all pending applications, not only that of the accepted
    // terminal. The list is cleared before the post and is not restored if the post fails.
    CAutoLock cLock(&m_cObjLock);
    m_vecSpeakerApply.clear();
  }
  mt::TMtId tId = CtrlId(*ptMt);
  return PostCommand("Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd", {&tId});
}

u32 CMtConf::RejectApplySpeakerCmd() {
  MtLogInfo(GetModuleTag(), "[CMtConf::RejectApplySpeakerCmd] ...");
  // Rejecting is local: the pending list is cleared, no message is posted and the return is 1.
  // RejectApplyChairmanCmd and RejectApplyChimeCmd work in the same way on their own lists.
  CAutoLock cLock(&m_cObjLock);
  m_vecSpeakerApply.clear();
  return 1;
}

MT_CONF_TER(ChairSpecSpeakerCmd, "Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd")
MT_CONF_PLAIN(ChairWithDrawSpeakerCmd, "Ev_MT_BLL_Conf_CancelBroadcast_Cmd")
MT_CONF_PLAIN(GetVideoSeeingReq, "Ev_MT_BLL_Conf_YouAreSeeing_Req")
MT_CONF_PLAIN(ApplyChairmanCmd, "Ev_MT_BLL_Conf_ApplyChair_Cmd")

u32 CMtConf::RejectApplyChairmanCmd() {
  MtLogInfo(GetModuleTag(), "[CMtConf::RejectApplyChairmanCmd] ...");
  CAutoLock cLock(&m_cObjLock);
  m_vecChairApply.clear();
  return 1;
}

MT_CONF_PLAIN(WithDrawChairmanCmd, "Ev_MT_BLL_Conf_WithdrawChair_Cmd")
MT_CONF_PLAIN(WhoIsChairCmd, "Ev_MT_BLL_Conf_WhoIsChair_Cmd")

u32 CMtConf::ChairSpecNewChairCmd(const TMtId_Api* ptMt) {
  if (ptMt == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::ChairSpecNewChairCmd] ter_id=%u, mcu_id=%u", ptMt->dwTerId, ptMt->dwMcuId);
  {
    // Once a new chair is named, every pending application for the chair is dropped, whether or
    // not the named terminal was among them.
    CAutoLock cLock(&m_cObjLock);
    m_vecChairApply.clear();
  }
  mt::TMtId tId = CtrlId(*ptMt);
  return PostCommand("Ev_MT_BLL_Conf_ChairTransfer_Cmd", {&tId});
}

u32 CMtConf::ChairSpecVipCmd(const TMtId_Api* ptList, u32 dwNum) {
  // As in AdjustH264Res, a null pointer passes with a count of 0. The cache is then unchanged and
  // an empty list is posted.
  if (ptList == nullptr && dwNum != 0) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::ChairSpecVipCmd] dwNum=%u", dwNum);
  mt::TRpMtId tList;
  {
    // New ids are added to the cached list; older ones stay and duplicates are not filtered. The
    // bound limits the cache, not the message: with one place left and two ids given, the first is
    // cached and both are sent.
    CAutoLock cLock(&m_cObjLock);
    for (u32 i = 0; i < dwNum; i++) {
      // The list the getter hands out holds at most MT_CONF_VIP_BOUND.
      if (m_vecVip.size() < MT_CONF_VIP_BOUND) m_vecVip.push_back(ptList[i]);
      *tList.add_mt_id() = CtrlId(ptList[i]);
    }
  }
  return PostCommand("Ev_MT_BLL_Conf_ChairSpecVip_Cmd", {&tList});
}

MT_CONF_TER(ChairSpecTerSendAssCmd, "Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd")
MT_CONF_PLAIN(ChairSpecTerSendAssParamReq, "Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Req")
MT_CONF_PLAIN(GetVipListReq, "Ev_MT_BLL_Conf_VipList_Req")

u32 CMtConf::SeeSpecTerCmd(const TViewTerParam_Api* ptParam) {
  if (ptParam == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::SeeSpecTerCmd] ter_id=%u, mcu_id=%u, type=%d, bAllChan=%d, emBitIdx=%d",
            ptParam->tMt.dwTerId, ptParam->tMt.dwMcuId, static_cast<int>(ptParam->emType), ptParam->bIsSeeAllChan,
            static_cast<int>(ptParam->emChanIdx));
  mt::TViewTerParam tParam;
  if (!CConvertTool::Struct2Proto(ptParam, &tParam)) {
    MtLogError(GetModuleTag(), "[CMtConf::SeeSpecTerCmd] the record does not convert, nothing sent");
    return 1;
  }
  return PostCommand("Ev_MT_BLL_Conf_SendThisTer_Cmd", {&tParam});
}

u32 CMtConf::SeeSpecTerAss(const TMtId_Api* ptMt) {
  if (ptMt == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::SeeSpecTerAss] ter_d=%u, mcu_id=%u", ptMt->dwTerId, ptMt->dwMcuId);
  {
    // Set ahead of the post, so the flag is in place before any answer can arrive. It stays set if
    // the post fails.
    CAutoLock cLock(&m_cObjLock);
    m_bSeeTerAss = 1;
  }
  mt::TMtId tId = CtrlId(*ptMt);
  return PostCommand("Ev_MT_BLL_Conf_SeeSpecTerAss_Cmd", {&tId});
}

MT_CONF_PLAIN(CancelSeeTerCmd, "Ev_MT_BLL_Conf_CancelSendThisTer_Cmd")
MT_CONF_PLAIN(ApplyChimeCmd, "Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd")

u32 CMtConf::RejectApplyChimeCmd() {
  MtLogInfo(GetModuleTag(), "[CMtConf::RejectApplyChimeCmd] ...");
  CAutoLock cLock(&m_cObjLock);
  m_vecChimeInApply.clear();
  return 1;
}

u32 CMtConf::AcceptChimeCmd(const TMtId_Api* ptMt) {
  if (ptMt == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::AcceptChimeCmd] ter_id=%u, mcu_id=%u", ptMt->dwTerId, ptMt->dwMcuId);
  {
    // All waiting chime-in applications go, not just the accepted one.
    CAutoLock cLock(&m_cObjLock);
    m_vecChimeInApply.clear();
  }
  mt::TMtId tId = CtrlId(*ptMt);
  return PostCommand("Ev_MT_BLL_Conf_ChiemeIn_Cmd", {&tId});
}

// Posts the same message as AcceptChimeCmd but leaves the list of chime-in applications as it is.
MT_CONF_TER(ChairSpecChimeCmd, "Ev_MT_BLL_Conf_ChiemeIn_Cmd")

u32 CMtConf::MtChairPollCmd(const TMtPollInfo_Api* ptPoll) {
  if (ptPoll == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::MtChairPollCmd] ...");
  mt::TMtPollInfo tPoll;
  // The conversion comes before the cache is touched, so a refused record leaves the stored poll
  // and its state unchanged.
  if (!CConvertTool::Struct2Proto(ptPoll, &tPoll)) {
    MtLogError(GetModuleTag(), "[CMtConf::MtChairPollCmd] the record does not convert, nothing sent");
    return 1;
  }
  {
    CAutoLock cLock(&m_cObjLock);
    // The record and the state change under one lock, so a reader that takes the lock sees them
    // match.
    m_tPollInfo = *ptPoll;
    // Only start and stop move the state. After a start it is 1, any other action leaves it at 1,
    // and a stop brings it to 0; the record itself is replaced each time.
    if (ptPoll->emAction == mt::emStart) m_dwPollState = 1;
    if (ptPoll->emAction == mt::emStop) m_dwPollState = 0;
  }
  return PostCommand("Ev_MT_BLL_Conf_Poll_Cmd", {&tPoll});
}

MT_CONF_TER(GetSpecTerStatusCmd, "Ev_MT_BLL_Conf_TerGetTerStatus_Cmd")
MT_CONF_PLAIN(GetTerListStatusReq, "Ev_MT_BLL_Conf_GetTerStatusList_Req")
MT_CONF_PLAIN(StartForceBroadcastCmd, "Ev_MT_BLL_Conf_StartForceBroadcast_Cmd")
MT_CONF_PLAIN(StopForceBroadcastCmd, "Ev_MT_BLL_Conf_StopForceBroadcast_Cmd")

// ---- Picture composition, mix, media -------------------------------------------------------

MT_CONF_PLAIN(StartVacCmd, "Ev_MT_BLL_Conf_StartVAC_Cmd")
MT_CONF_PLAIN(StopVacCmd, "Ev_MT_BLL_Conf_StopVAC_Cmd")
MT_CONF_PLAIN(StartDiscussCmd, "Ev_MT_BLL_Conf_StartDiscuss_Cmd")
MT_CONF_PLAIN(StopDiscussCmd, "Ev_MT_BLL_Conf_StopDiscuss_Cmd")

u32 CMtConf::PostCustomVmp(const char* pchMethod, const char* pchName, const TMtCustomVmpParam_Api* ptParam) {
  // Shared by StartCustomVMPCmd and SetCustomVMPParamCmd, which rely on this null check. The
  // method name passed in is used for the log only.
  if (ptParam == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::%s] ...", pchMethod);
  mt::TMtVmpParam tParam;
  if (!CConvertTool::Struct2Proto(ptParam, &tParam)) {
    MtLogError(GetModuleTag(), "[CMtConf::%s] the record does not convert, nothing sent", pchMethod);
    return 1;
  }
  {
    // The layout is cached after it has converted and before it is posted, so the cache holds the
    // last layout asked for, even if its post failed.
    CAutoLock cLock(&m_cObjLock);
    m_tCustomVmpParam = *ptParam;
  }
  return PostCommand(pchName, {&tParam});
}

// The twin of PostCustomVmp for the conference layout. It builds the same message type from
// another record but keeps no copy in the cache.
u32 CMtConf::PostConfVmp(const char* pchMethod, const char* pchName, const TMtVmpParam_Api* ptParam) {
  if (ptParam == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::%s] ...", pchMethod);
  mt::TMtVmpParam tParam;
  if (!CConvertTool::Struct2Proto(ptParam, &tParam)) {
    MtLogError(GetModuleTag(), "[CMtConf::%s] the record does not convert, nothing sent", pchMethod);
    return 1;
  }
  return PostCommand(pchName, {&tParam});
}

u32 CMtConf::StartCustomVMPCmd(const TMtCustomVmpParam_Api* ptParam) {
  return PostCustomVmp("StartCustomVMPCmd", "Ev_MT_BLL_Conf_StartCustomVMP_Cmd", ptParam);
}
// Stopping leaves the layout cached by PostCustomVmp in place.
MT_CONF_PLAIN(StopCustomVMPCmd, "Ev_MT_BLL_Conf_StopCustomVMP_Cmd")
u32 CMtConf::SetCustomVMPParamCmd(const TMtCustomVmpParam_Api* ptParam) {
  return PostCustomVmp("SetCustomVMPParamCmd", "Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd", ptParam);
}
u32 CMtConf::StartConfVMPCmd(const TMtVmpParam_Api* ptParam) {
  return PostConfVmp("StartConfVMPCmd", "Ev_MT_BLL_Conf_StartVMP_Cmd", ptParam);
}
MT_CONF_PLAIN(StopConfVMPCmd, "Ev_MT_BLL_Conf_StopVMP_Cmd")
u32 CMtConf::SetConfVMPParamCmd(const TMtVmpParam_Api* ptParam) {
  return PostConfVmp("SetConfVMPParamCmd", "Ev_MT_BLL_Conf_SetVMPParam_Cmd", ptParam);
}
u32 CMtConf::GetVMPParamCmd() { return PostCommand("Ev_MT_BLL_Conf_GetVMPParam_Cmd"); }

u32 CMtConf::SetTerMuteCmd(const TMtId_Api* ptMt, BOOL32 bMute) {
  if (ptMt == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::SetTerMuteCmd] terid=%u, mcuid=%u, bMute =%d", ptMt->dwTerId, ptMt->dwMcuId,
            bMute);
  // The terminal is body 0 and the flag body 1. SetTerQuiteCmd builds the same pair, so only the
  // message name separates the two commands.
  mt::TMtId tId = CtrlId(*ptMt);
  mt::TBOOL32 tFlag = CtrlBool(bMute);
  return PostCommand("Ev_MT_BLL_Conf_MakeTerMute_Cmd", {&tId, &tFlag});
}

u32 CMtConf::SetTerQuiteCmd(const TMtId_Api* ptMt, BOOL32 bQuiet) {
  if (ptMt == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  MtLogInfo(GetModuleTag(), "[CMtConf::SetTerQuiteCmd] terid=%u, mcuid=%u, bQuite=%d", ptMt->dwTerId, ptMt->dwMcuId,
            bQuiet);
  mt::TMtId tId = CtrlId(*ptMt);
  mt::TBOOL32 tFlag = CtrlBool(bQuiet);
  return PostCommand("Ev_MT_BLL_Conf_MakeTerQuiet_Cmd", {&tId, &tFlag});
}

MT_CONF_FLAG(SwitchBroadCastStyleCmd, "Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd", "bSingle")

u32 CMtConf::SelectVmpCmd(BOOL32 bStart) {
  MtLogInfo(GetModuleTag(), "[CMtConf::SelectVmpCmd] bStart=%d", bStart);
  mt::TBOOL32 tFlag = CtrlBool(bStart);
  // Only a stop touches the cache; a start leaves m_bSelectVmp as it was. The lock belongs to this
  // block and is released before the post.
  if (bStart == 0) {
    CAutoLock cLock(&m_cObjLock);
    m_bSelectVmp = 0;
  }
  return PostCommand("Ev_MT_BLL_Conf_mtSelectVmp_Cmd", {&tFlag});
}

// The log line comes before the check, so a refused call can still be traced. A null list gives 1
// here, not the code a null record gives elsewhere, and so does a count of 0. The u8 count allows
// at most 255 ids per call.
u32 CMtConf::PostMix(const char* pchMethod, const char* pchName, const TMtId_Api* ptList, u8 byCount) {
  MtLogInfo(GetModuleTag(), "[CMtConf::%s] byCount=%u", pchMethod, byCount);
  if (ptList == nullptr || byCount == 0) return 1;
  mt::TRpMtId tList;
  for (u32 i = 0; i < byCount; i++) *tList.add_mt_id() = CtrlId(ptList[i]);
  return PostCommand(pchName, {&tList});
}

u32 CMtConf::StartCustomMixCmd(const TMtId_Api* ptList, u8 byCount) {
  return PostMix("StartCustomMixCmd", "Ev_MT_BLL_Conf_StartCustomMix_Cmd", ptList, byCount);
}
u32 CMtConf::StopCustomMixCmd() {
  MtLogInfo(GetModuleTag(), "[CMtConf::StopCustomMixCmd] ");
  return PostCommand("Ev_MT_BLL_Conf_StopCustomMix_Cmd");
}
// Adding and removing members go out under chime-in message names, not mix names, which matters
// when following the message to its handler.
u32 CMtConf::AddMixMemberCmd(const TMtId_Api* ptList, u8 byCount) {
  return PostMix("AddMixMemberCmd", "Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd", ptList, byCount);
}
u32 CMtConf::RemoveMixMemberCmd(const TMtId_Api* ptList, u8 byCount) {
  return PostMix("RemoveMixMemberCmd", "Ev_MT_BLL_Conf_RemoveTerChimeIn_Cmd", ptList, byCount);
}
u32 CMtConf::MixParamReq() { return PostCommand("Ev_MT_BLL_Conf_MixParam_Req"); }

u32 CMtConf::SendConfSmsCmd(const TShortMsg_Api* ptSms) {
  if (ptSms == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  // The text is what a user typed: debug level only.
  MtLogInfo(GetModuleTag(), "[CMtConf::SendConfSmsCmd] emType=%d, emSpeed=%d, byTimes=%u",
            static_cast<int>(ptSms->emSmsType), static_cast<int>(ptSms->emRollSpeed), ptSms->byRollTimes);
  MtLogDebug(GetModuleTag(), "[CMtConf::SendConfSmsCmd] achTxt=%s", CtrlCut(ptSms->achText, sizeof ptSms->achText).c_str());
  auto ptMsg = std::make_unique<mt::TShortMsg>();
  // Has to come before the source is filled in below, so that the record cannot overwrite it.
  if (!CConvertTool::Struct2Proto(ptSms, ptMsg.get())) {
    MtLogError(GetModuleTag(), "[CMtConf::SendConfSmsCmd] the record does not convert, nothing sent");
    return 1;
  }
  {
    // The sender is this terminal's own label, whatever source the record named. The label is
    // shared state, so it is read under the lock, which is given back before the post.
    CAutoLock cLock(&m_cObjLock);
    *ptMsg->mutable_mt_src() = CtrlId(m_tSelfLabel);
  }
  return PostCommand("Ev_MT_BLL_Conf_SMS_Cmd", {ptMsg.get()});
}

u32 CMtConf::RtcPlayCmd(const TRtcPlayParam_Api* ptParam) {
  if (ptParam == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  auto ptMsg = std::make_unique<mt::TRtcPlayParam>();
  // A record that does not convert gives 1 without a log line, unlike the other heap-built
  // messages here.
  if (!CConvertTool::Struct2Proto(ptParam, ptMsg.get())) return 1;
  return PostCommand("Ev_MT_BLL_RtcPlay_Cmd", {ptMsg.get()});
}
