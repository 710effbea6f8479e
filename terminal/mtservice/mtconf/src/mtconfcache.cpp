// The in-conference control's cached state, its posting (with the envelope
// check) and the queries it answers from the cache.
#include <google/protobuf/reflection.h>

#include <memory>

#include "mtcall.h"
#include "mtconfctrl.h"
#include "mtconfctrlutil.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"

using namespace mtconfctrl;

namespace {

// While set, this replaces the call object as the source of the call state. It is one pointer for
// the process, not one per control.
CMtConfCtrl::TGetCallState g_pfCallState = nullptr;

// The encoded envelope's size.
size_t EncodedSize(const CMtMsg& tMsg) {
  std::string str;
  tMsg.EncodeToString(str);
  return str.size();
}

// The first repeated message field of the body, or null.
const google::protobuf::FieldDescriptor* ListField(const Message& tBody) {
  const Descriptor* ptDesc = tBody.GetDescriptor();
  for (int i = 0; i < ptDesc->field_count(); i++) {
    const google::protobuf::FieldDescriptor* ptField = ptDesc->field(i);
    if (ptField->is_repeated() && ptField->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE)
      return ptField;
  }
  return nullptr;
}

// Entries go from the end, so the first nKeep stay in their order; a list that is already short
// enough is left alone.
void TruncateList(Message* pcBody, const google::protobuf::FieldDescriptor* ptField, int nKeep) {
  const google::protobuf::Reflection* ptRefl = pcBody->GetReflection();
  while (ptRefl->FieldSize(*pcBody, ptField) > nKeep) ptRefl->RemoveLast(pcBody, ptField);
}

}  // namespace

void CMtConfCtrl::SetCallStateSource(TGetCallState pfGet) { g_pfCallState = pfGet; }

u32 CMtConfCtrl::CallState() const {
  if (g_pfCallState != nullptr) return g_pfCallState();
  return m_pcCall != nullptr ? m_pcCall->GetCallState() : static_cast<u32>(mt::emCallIdle);
}

// The source set by SetCallStateSource has no say here: the protocol comes from the call object
// alone, and is emsip without one.
u32 CMtConfCtrl::CallProtocol() const {
  return m_pcCall != nullptr ? m_pcCall->GetConfProtocol() : static_cast<u32>(mt::emsip);
}

// Compares labels and does not look at m_bChair, the flag that the TerLabel query reports.
BOOL32 CMtConfCtrl::IsChair() const { return Equal(m_tConfInfo.chairman(), m_tLocalLabel) ? 1 : 0; }
BOOL32 CMtConfCtrl::IsSpeaker() const { return Equal(m_tConfInfo.speaker(), m_tLocalLabel) ? 1 : 0; }

// Walks the text one UTF-8 character at a time and returns valid UTF-8 of at most dwMax bytes, not
// characters. A byte that starts no valid character becomes '?'.
std::string CMtConfCtrl::SafeText(const std::string& strText, size_t dwMax) {
  std::string strOut;
  const size_t n = strText.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(strText[i]);
    // Length 0 marks a byte that cannot start a character: a stray continuation byte, C0 or C1,
    // which could only begin overlong forms, or anything above F4.
    size_t dwLen = 0;
    if (c < 0x80) dwLen = 1;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) dwLen = 2;
    else if ((c & 0xF0) == 0xE0) dwLen = 3;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) dwLen = 4;
    // The end of the text is checked first, so the loop below does not read past it when the last
    // character is cut short.
    bool bOk = dwLen != 0 && i + dwLen <= n;
    for (size_t k = 1; bOk && k < dwLen; k++)
      bOk = (static_cast<unsigned char>(strText[i + k]) & 0xC0) == 0x80;
    if (bOk && dwLen == 3) {
      const unsigned char c1 = static_cast<unsigned char>(strText[i + 1]);
      // E0 followed by less than A0 is an overlong form, and ED followed by A0 or more is a
      // surrogate half; neither is valid although the bit patterns fit.
      bOk = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
    } else if (bOk && dwLen == 4) {
      const unsigned char c1 = static_cast<unsigned char>(strText[i + 1]);
      // F0 followed by less than 90 is overlong, and F4 followed by 90 or more lies above
      // U+10FFFF.
      bOk = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
    }
    // Only the first byte of a bad sequence is consumed, so the bytes behind it are judged anew.
    // E2 41 gives "?A": E2 wants three bytes and fails, then 41 stands for itself.
    if (!bOk) dwLen = 1;
    // A character goes in whole or not at all. With dwMax 4, "abc" and then a two-byte character
    // yield "abc", as 3 + 2 exceeds 4.
    if (strOut.size() + (bOk ? dwLen : 1) > dwMax) break;
    if (bOk) strOut.append(strText, i, dwLen);
    else strOut.push_back('?');
    i += dwLen;
  }
  return strOut;
}

// Only fields that are present are rewritten, so an absent alias or number stays absent instead of
// turning into an empty one.
void CMtConfCtrl::CleanTerInfo(mt::TMtInfo* ptInfo) const {
  if (ptInfo->has_alias()) ptInfo->set_alias(SafeText(ptInfo->alias(), MT_CONFCTRL_ALIAS_MAX));
  if (ptInfo->has_e164()) ptInfo->set_e164(SafeText(ptInfo->e164(), MT_CONFCTRL_E164_MAX));
}

// Adds the terminal or, if its key is already held, replaces the whole entry without merging. The
// texts are cleaned on the stored copy, so the caller's message stays as it was.
void CMtConfCtrl::AddTerToList(const mt::TMtInfo* ptInfo) {
  if (ptInfo == nullptr || !IsListable(ptInfo->label())) return;
  mt::TMtInfo& tEntry = m_mapOnLineTer[KeyOf(ptInfo->label())];
  tEntry = *ptInfo;
  CleanTerInfo(&tEntry);
}

// Stores an entry that carries just the label. It also replaces what the key held, so an alias
// stored before is lost.
void CMtConfCtrl::AddTerIdToList(const mt::TMtId& tId) {
  if (!IsListable(tId)) return;
  mt::TMtInfo tInfo;
  *tInfo.mutable_label() = tId;
  m_mapOnLineTer[KeyOf(tId)] = tInfo;
}

void CMtConfCtrl::DeleteTerFromList(const mt::TMtId& tId) {
  if (m_mapOnLineTer.erase(KeyOf(tId)) == 0) MtLogError(kTag, "[CMtConfCtrl::DeleteTerFromList] not find the pos ");
}

// tOut is written only on a hit; after a miss it keeps what the caller put in.
void CMtConfCtrl::GetSpecTerInfo(const mt::TMtId& tId, mt::TMtInfo& tOut) const {
  auto it = m_mapOnLineTer.find(KeyOf(tId));
  if (it == m_mapOnLineTer.end()) {
    MtLogError(kTag, "[CMtConfCtrl::GetSpecTerInfo] Get specific terminal information failed!");
    return;
  }
  tOut = it->second;
}

mt::TRpMtInfo CMtConfCtrl::GetOnLineTerList() const {
  mt::TRpMtInfo tList;
  for (const auto& t : m_mapOnLineTer) *tList.add_mt_info() = t.second;
  return tList;
}

void CMtConfCtrl::SetTerStatus(const mt::TMtEntityStatus& tStatus) {
  // A status without a label goes under the key (0, 0), so there is one such slot and a later
  // unlabelled status overwrites it.
  m_mapTerStatus[tStatus.has_label() ? KeyOf(tStatus.label()) : TMtConfKey(0, 0)] = tStatus;
}

void CMtConfCtrl::DeleteTerStatus(const mt::TMtId& tId) { m_mapTerStatus.erase(KeyOf(tId)); }

mt::TRpMtEntityStatus CMtConfCtrl::GetTerStatusList() const {
  mt::TRpMtEntityStatus tList;
  for (const auto& t : m_mapTerStatus) *tList.add_mt_status() = t.second;
  return tList;
}

mt::TRpMtSeeing CMtConfCtrl::GetSeeingList() const {
  mt::TRpMtSeeing tList;
  for (const auto& t : m_mapSeeing) {
    // Only decoder channels the schema knows leave the object.
    if (!mt::EmCodecComponentIndex_IsValid(static_cast<int>(t.first))) continue;
    mt::TMtSeeing* pt = tList.add_mt_see();
    pt->set_chan_idx(static_cast<mt::EmCodecComponentIndex>(t.first));
    *pt->mutable_mt_id() = t.second;
  }
  return tList;
}

// Updates the terminal's pair or appends one, so the vector holds at most one pair per terminal.
void CMtConfCtrl::SetRecallDialState(const mt::TMtId& tId, s32 nState) {
  for (auto& t : m_vecRecallDial) {
    if (Equal(t.first, tId)) {
      t.second = nState;
      return;
    }
  }
  m_vecRecallDial.emplace_back(tId, nState);
}

// 0 is also the answer for a terminal without a pair, so a stored 0 and no pair look alike.
s32 CMtConfCtrl::GetRecallDialState(const mt::TMtId& tId) const {
  for (const auto& t : m_vecRecallDial)
    if (Equal(t.first, tId)) return t.second;
  return 0;
}

// Decided by the terminal's type in the on-line roster, not by the recall states above; a terminal
// that is not in the roster gives 0.
BOOL32 CMtConfCtrl::IsRecallDialTer(const mt::TMtId& tId) const {
  auto it = m_mapOnLineTer.find(KeyOf(tId));
  return it != m_mapOnLineTer.end() && it->second.type() == mt::EmMt_Type_PHONE ? 1 : 0;
}

void CMtConfCtrl::SetConfInfoKey() {
  if (mtDscSetData("emMt_Rt_TConfinfo", &m_tConfInfo) != 0)
    MtLogInfo("MDL_MTMC", "[CMtConfCtrl::SetConfInfoKey] mtDscSetData  error");
}

void CMtConfCtrl::SendTerListToUI(BOOL32 bOnline) {
  MtLogInfo(kTag, "[SendTerListToUI] bOnline=%d ", bOnline);
  if (bOnline) {
    mt::TRpMtInfo tList = GetOnLineTerList();
    PostMsg("Ev_MT_BLL_Conf_OnLineTerList_Ntf", {&tList});
  } else {
    // A copy, because PostChecked may cut the list it is given and the cache must keep the full
    // one.
    mt::TRpMtInfo tList(m_tOffLineTerList);
    PostMsg("Ev_MT_BLL_Conf_OffLineTerList_Ntf", {&tList});
  }
}

// ---- Posting ----------------------------------------------------------------------------------

u32 CMtConfCtrl::PostChecked(CMtMsg* pcMsg, BOOL32 bAdapter) {
  // A message within the bound is sent unchanged; a larger one is shortened in place, so its
  // bodies may come back with fewer entries. The result is 0 when nothing was sent for want of a
  // list to cut, otherwise what the chosen sender returns.
  size_t dwSize = EncodedSize(*pcMsg);
  if (dwSize > MT_CONFCTRL_ENVELOPE_MAX) {
    // The longest list is cut so that the rest still reaches its reader;
    // terminal lists first to the API's bound, in key order.
    Message* pcList = nullptr;
    const google::protobuf::FieldDescriptor* ptField = nullptr;
    // Among the bodies that contain a list, the one with the largest encoded size is cut, measured
    // as a whole body and not by its list alone. On a tie the earlier one stays chosen.
    for (u32 i = 0; i < pcMsg->GetBodyNum(); i++) {
      Message* pcBody = pcMsg->GetBody(i);
      const google::protobuf::FieldDescriptor* ptF = pcBody != nullptr ? ListField(*pcBody) : nullptr;
      if (ptF != nullptr && (pcList == nullptr || pcBody->ByteSizeLong() > pcList->ByteSizeLong())) {
        pcList = pcBody;
        ptField = ptF;
      }
    }
    if (pcList == nullptr) {
      MtLogError(kTag, "[CMtConfCtrl::PostChecked] msg=%s is %zu bytes, over the bus's bound, not sent",
                 pcMsg->GetMsgId().c_str(), dwSize);
      return 0;
    }
    const google::protobuf::Reflection* ptRefl = pcList->GetReflection();
    const int nAll = ptRefl->FieldSize(*pcList, ptField);
    if (pcList->GetDescriptor() == mt::TRpMtInfo::descriptor() &&
        nAll > static_cast<int>(MT_CONFCTRL_API_LIST_MAX)) {
      TruncateList(pcList, ptField, MT_CONFCTRL_API_LIST_MAX);
    }
    // The largest count that fits, by halving the range.
    std::unique_ptr<Message> pcFull(pcList->New());
    // Copied after the cut to the API's bound, so the search cannot bring back entries beyond it.
    pcFull->CopyFrom(*pcList);
    const auto fits = [&](int nKeep) {
      // Removing entries is final, and a larger count may be tried after a smaller one, so each
      // try starts from the full copy. It leaves the list at the size it tested.
      pcList->CopyFrom(*pcFull);
      TruncateList(pcList, ptField, nKeep);
      return EncodedSize(*pcMsg) <= MT_CONFCTRL_ENVELOPE_MAX;
    };
    int nLo = 0, nHi = ptRefl->FieldSize(*pcFull, ptField);
    while (nLo < nHi) {
      // Rounded up, or the loop would never end at nLo 4 and nHi 5 when 4 fits. With 10 entries of
      // which 6 fit, the tries are 5 (fits), 8 (no), 6 (fits), 7 (no), and both ends meet at 6.
      const int nMid = (nLo + nHi + 1) / 2;
      if (fits(nMid)) nLo = nMid;
      else nHi = nMid - 1;
    }
    // The last try may have been one that failed, such as the 7 above, so the list is set to the
    // found count once more.
    fits(nLo);
    MtLogError(kTag, "[CMtConfCtrl::PostChecked] msg=%s did not fit one envelope, its list is cut from %d to %d",
               pcMsg->GetMsgId().c_str(), nAll, ptRefl->FieldSize(*pcList, ptField));
  }
  return bAdapter ? GetMcOrPaDst(pcMsg) : PostTo(pcMsg, MT_SRV_PATH_KEEP);
}

u32 CMtConfCtrl::SendToMcOrPa(const char* pchName, std::initializer_list<Message*> lstBodies) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  for (Message* p : lstBodies) cMsg.AddBody(p);
  return PostChecked(&cMsg, 1);
}

u32 CMtConfCtrl::PostMsg(const char* pchName, std::initializer_list<Message*> lstBodies) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  for (Message* p : lstBodies) cMsg.AddBody(p);
  return PostChecked(&cMsg, 0);
}

u32 CMtConfCtrl::PostAnswerOf(const CMtMsg& tReq, const char* pchName, std::initializer_list<Message*> lstBodies) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  // Carries the request's session id over, which ties the answer to its request; PostMsg sets
  // none.
  cMsg.SetSessionId(tReq.GetSessionId());
  for (Message* p : lstBodies) cMsg.AddBody(p);
  return PostChecked(&cMsg, 0);
}

// Reuses the incoming message, bodies included, so its former name is gone afterwards. The session
// id is cleared on both routes, the user data only when the message does not go to the adapter.
u32 CMtConfCtrl::ForwardIn(CMtMsg* pcMsg, const char* pchName, BOOL32 bAdapter) {
  pcMsg->SetMsgId(pchName);
  pcMsg->SetSessionId("");
  if (!bAdapter) pcMsg->SetUserData("");
  return PostChecked(pcMsg, bAdapter);
}

// Finds the row again by the message's name, because the handler is not told which row led to it.
// The result is 0 if no row has the name and 1 otherwise, even when a wrong body stopped the
// relay.
u32 CMtConfCtrl::OnRelay(CMtMsg* pcMsg, u32, u32) {
  const TMtConfRow* ptRow = nullptr;
  for (const TMtConfRow& t : Rows()) {
    if (pcMsg->GetMsgId() == t.pchIn) {
      ptRow = &t;
      break;
    }
  }
  if (ptRow == nullptr) return 0;
  Message* apcBody[2] = {nullptr, nullptr};
  const Descriptor* aptWant[2] = {ptRow->ptBody0, ptRow->ptBody1};
  for (u32 i = 0; i < 2; i++) {
    // A null descriptor asks for no check, and the body's pointer stays null, so the copying modes
    // leave that body out.
    if (aptWant[i] == nullptr) continue;
    apcBody[i] = pcMsg->GetBody(i);
    // Generated protobuf types have one descriptor each, so comparing the pointers compares the
    // types.
    if (apcBody[i] == nullptr || apcBody[i]->GetDescriptor() != aptWant[i]) {
      MtLogInfo(kTag, "[CMtConfCtrl::%s] body %u missing or of another type", ptRow->pchHandler, i);
      return 1;
    }
  }
  MtLogInfo(kTag, "[CMtConfCtrl::%s] ...", ptRow->pchHandler);
  switch (ptRow->emRelay) {
    case EmConfRelay::NewToPa:
    case EmConfRelay::NtfToApi: {
      CMtMsg cMsg;
      cMsg.SetMsgId(ptRow->pchOut);
      // Holds the copies until the message has been sent. The new message takes neither session id
      // nor user data from the incoming one, and a cut in PostChecked does not reach the incoming
      // bodies.
      std::unique_ptr<Message> apcCopy[2];
      for (u32 i = 0; i < 2; i++) {
        if (apcBody[i] == nullptr) continue;
        apcCopy[i].reset(apcBody[i]->New());
        apcCopy[i]->CopyFrom(*apcBody[i]);
        cMsg.AddBody(apcCopy[i].get());
      }
      PostChecked(&cMsg, ptRow->emRelay == EmConfRelay::NewToPa ? 1 : 0);
      break;
    }
    case EmConfRelay::FwdToPa:
      ForwardIn(pcMsg, ptRow->pchOut, 1);
      break;
    case EmConfRelay::FwdToApi:
      ForwardIn(pcMsg, ptRow->pchOut, 0);
      break;
    case EmConfRelay::KeepSession:
      // Just the name changes: session id, user data and bodies travel on as they came.
      pcMsg->SetMsgId(ptRow->pchOut);
      PostChecked(pcMsg, 0);
      break;
    case EmConfRelay::Special:
      break;
  }
  return 1;
}

// ---- Queries --------------------------------------------------------------------------------

u32 CMtConfCtrl::OnCacheQuery(CMtMsg* pcMsg, u32, u32) {
  const std::string strReq = pcMsg->GetMsgId();
  const std::string strRsp = MtSrvRspName(strReq);
  const char* pchRsp = strRsp.c_str();
  // The prefix has 15 characters, so "Ev_MT_BLL_Conf_PollState_Req" leaves "PollState_Req". substr
  // throws on a name shorter than that, so this handler must be registered for prefixed names
  // only.
  const std::string strShort = strReq.substr(15);  // after "Ev_MT_BLL_Conf_"
  MtLogInfo(kTag, "[CMtConfCtrl::OnCacheQuery] %s", strReq.c_str());
  if (strShort == "PollState_Req") {
    // The answer is built from a copy, as in the branches below, so that a list cut in PostChecked
    // leaves the cache whole.
    mt::TMtPollInfo t(m_tPollInfo);
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "MixParam_Req") {
    // The record reports an empty mixing from now on.
    mt::TMtMixParam t(*m_tConfInfo.mutable_mix_param());
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "CustomVmpParam_Req") {
    mt::TMtVmpParam t(m_tCustomVmpParam);
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "ConfInfo_Req") {
    mt::TMtConfInfo t(m_tConfInfo);
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "OnLineTerList_Req") {
    mt::TRpMtInfo t = GetOnLineTerList();
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "GetTerStatusList_Req") {
    mt::TRpMtEntityStatus t = GetTerStatusList();
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "OffLineTerList_Req") {
    mt::TRpMtInfo t(m_tOffLineTerList);
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "TerLabel_Req") {
    mt::TMtId t(m_tLocalLabel);
    mt::TBOOL32 b = Bool(m_bChair);
    PostAnswerOf(*pcMsg, pchRsp, {&t, &b});
  } else if (strShort == "YouAreSeeing_Req") {
    mt::TRpMtSeeing t = GetSeeingList();
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "PeerVideoSrc_Req") {
    mt::TRpVideoInfo t(m_tPeerVideoSrc);
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "PeerVideoAlias_Req") {
    mt::TRpMtVideoAlias t(m_tPeerVideoAlias);
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "IsEnterPassword_Req") {
    MtLogInfo(kTag, "[CMtConfCtrl::IsEnterPasswordReq] m_bNeedEnterPwd=%d", m_bNeedEnterPwd);
    mt::TBOOL32 b = Bool(m_bNeedEnterPwd);
    PostAnswerOf(*pcMsg, pchRsp, {&b});
  } else if (strShort == "VipList_Req") {
    mt::TRpMtId t(m_tVipList);
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "ChairSpecTerSendAssParam_Req") {
    mt::TMtId t(m_tChairSpecAssSender);
    PostAnswerOf(*pcMsg, pchRsp, {&t});
  } else if (strShort == "GetSendThisTerParam_Req") {
    mt::TBOOL32 b = Bool(m_bSendThisTer);
    mt::TViewTerParam t(m_tViewTerParam);
    PostAnswerOf(*pcMsg, pchRsp, {&b, &t});
  } else {
    return 0;
  }
  return 1;
}

u32 CMtConfCtrl::OnGetCurPollMt_Req(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetCurPollMt_Req]");
  mt::TMtId t(m_tPollingMt);
  PostAnswerOf(*pcMsg, "Ev_MT_BLL_Conf_GetCurPollMt_Rsp", {&t});
  return 1;
}

u32 CMtConfCtrl::OnUIGetConfInfo_Cmd(CMtMsg*, u32, u32) {
  MtLogInfo(kTag, "[CMtConfCtrl::OnUIGetConfInfo_Cmd]");
  SendToMcOrPa("Ev_Mtpa_GetConfInfo_Req");
  return 1;
}

std::string CMtConfCtrl::Show() const {
  std::string str;
  for (const std::string& strLine : DumpLines()) str += strLine + "\n";
  return str;
}
