// CMtConf: the handlers of the call state, the cached single values, the
// start and stop results, the parts of the conference information and the
// plain forwarders. Each checks its bodies, changes the cache under the
// object lock, gives it back and then raises its event with copies.
#include <cstring>
#include <memory>

#include "mtconf.h"
#include "mtconfbody.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using mtconfbody::BodyAs;
using mtconfbody::EventOf;
using mtconfbody::IdOf;

bool Is(const CMtMsg* pcMsg, const char* pchName) { return pcMsg->GetMsgId() == pchName; }

std::string StateName(u32 dwState) {
  return mt::EmMtCallState_IsValid(static_cast<int>(dwState))
             ? mt::EmMtCallState_Name(static_cast<mt::EmMtCallState>(dwState))
             : std::to_string(dwState);
}

std::string ReasonName(u32 dwReason) {
  return mt::EmMtCallDisReason_IsValid(static_cast<int>(dwReason))
             ? mt::EmMtCallDisReason_Name(static_cast<mt::EmMtCallDisReason>(dwReason))
             : std::to_string(dwReason);
}

// ---- Plain forwarders -------------------------------------------------------------------

// What a forwarder reads and raises.
enum class EmFwd : u32 {
  Quiet,     // taken, no event
  None,      // no bodies, no payload
  U32,       // body 0 a 32-bit value
  Bool,      // body 0 a TBOOL32, passed widened
  U16,       // body 0 a TU16, passed as 16 bits
  U32U32,    // bodies 0 and 1 32-bit values
  U32U16,    // body 0 32-bit, body 1 TU16
  U32Bool,   // body 0 32-bit, body 1 TBOOL32
  Text,      // body 0 a text cut to wBound1
  TextText,  // bodies 0 and 1 texts cut to wBound1 and wBound2
  BoolId,    // body 0 TBOOL32, body 1 TMtId
  Id,        // body 0 TMtId
  BoolText,  // body 0 TBOOL32, body 1 a text cut to wBound1
  AddrU32,   // body 0 TMtAddr, body 1 TU32
  Sms,       // body 0 TShortMsg
};

struct TFwdRow {
  const char* pchName;
  EmFwd emKind;
  u16 wBound1;
  u16 wBound2;
  const char* pchLog;  // null: no log line
};

constexpr TFwdRow kFwdRows[] = {
    {"Ev_MT_BLL_Conf_Callid_Ntf", EmFwd::Text, 1024, 0, "[CMtConf::OnCallid_Ntf_Ntf] callid =%s"},
    {"Ev_MT_BLL_Conf_JoinDataConf_Ntf", EmFwd::TextText, 1024, 512, "[CMtConf::OnJoinDataConf_Ntf] conf_e164 =%s"},
    {"Ev_MT_BLL_Conf_NotifyConfType_Ntf", EmFwd::U32U16, 0, 0, "[CMtConf::OnNotifyConfType_Ntf] type=%d, rate=%d"},
    {"Ev_MT_BLL_Conf_StackInitFailedReason_Ntf", EmFwd::U32U32, 0, 0,
     "[CMtConf::OnStackInitFailedReason_Ntf] protocol=%d, emReason=%d"},
    {"Ev_MT_BLL_Conf_PreJoinConfResult_Ntf", EmFwd::U32, 0, 0,
     "[CMtConf::OnPreJoinConfResult_Ntf] emPreJoinConfResult=%d"},
    {"Ev_MT_BLL_Conf_PreCreateConfResult_Ntf", EmFwd::U32, 0, 0,
     "[CMtConf::OnPreCreatConfResult_Ntf] emPreCreateConfResult=%d"},
    {"Ev_MT_BLL_Conf_ErrorCode_Ntf", EmFwd::U32, 0, 0, "[CMtConf::OnConfErrCode_Ntf] dwErrCode=%d "},
    {"Ev_MT_BLL_Conf_OffLineTerList_Ntf", EmFwd::Quiet, 0, 0, nullptr},
    {"Ev_MT_BLL_Conf_OffLineTerList_Rsp", EmFwd::Quiet, 0, 0, nullptr},
    {"Ev_MT_BLL_Conf_McReqPassword_Cmd", EmFwd::None, 0, 0, "[CMtConf::OnMcReqPasswordNtf]..."},
    {"Ev_MT_BLL_Conf_DropTerReject_Ntf", EmFwd::None, 0, 0, "[CMtConf::OnDropTerReject_Ntf]..."},
    {"Ev_MT_BLL_Conf_ProlongResult_Ntf", EmFwd::Bool, 0, 0, "[CMtConf::OnProlongResult_Ntf] bResult=%d"},
    {"Ev_MT_BLL_Conf_ModifyConfResult_Ntf", EmFwd::U32Bool, 0, 0, nullptr},
    {"Ev_MT_BLL_Conf_PrimoVideoOff_Ntf", EmFwd::U16, 0, 0, "[CMtConf::OnPrimoVideoOff_Ntf] wUpBitrate=%d "},
    {"Ev_MT_BLL_Conf_ChairInviteFailed_Ntf", EmFwd::AddrU32, 0, 0, "[CMtConf::OnChairInviteFailed_Ntf] emReason=%d"},
    {"Ev_MT_BLL_Conf_ConfFailed_Ntf", EmFwd::U32, 0, 0, "[CMtConf::OnConfFailed_Ntf] emReason=%d"},
    {"Ev_MT_BLL_Conf_ConfDelay_Ntf", EmFwd::U16, 0, 0, "[CMtConf::OnConfDelay_Ntf] delay_time=%d"},
    {"Ev_MT_BLL_Conf_RestTime_Ntf", EmFwd::U16, 0, 0, "[CMtConf::OnRestTime_Ntf] restTime=%d"},
    {"Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf", EmFwd::Bool, 0, 0, "[CMtConf::OnSetSpeakerResult_Ntf] bResult=%d"},
    {"Ev_MT_BLL_Conf_SendThisTerResult_Ntf", EmFwd::BoolId, 0, 0,
     "[CMtConf::OnSeeSpecTerResult_Ntf] bResult=%d, terid=%d, mcuid=%d"},
    {"Ev_MT_BLL_Conf_SeenByOther_Ntf", EmFwd::None, 0, 0, "[CMtConf::OnSeeByOther_Ntf] ..."},
    {"Ev_MT_BLL_Conf_CancelSeenByOther_Ntf", EmFwd::None, 0, 0, nullptr},
    {"Ev_MT_BLL_Conf_ChimeInFailed_Ntf", EmFwd::None, 0, 0, nullptr},
    {"Ev_MT_BLL_Conf_SMS_Ntf", EmFwd::Sms, 0, 0, "[CMtConf::OnConfRcvSMS_Ntf]..."},
    {"Ev_MT_BLL_Conf_AuthResult_Ntf", EmFwd::Bool, 0, 0, "[CMtConf::OnAuthResult_Ntf] bAuth=%d"},
    {"Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Rsp", EmFwd::Id, 0, 0, "[CMtConf::ChairSpecTerSendAss_Ntf]..."},
    {"Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf", EmFwd::Id, 0, 0, "[CMtConf::ChairSpecTerSendAss_Ntf]..."},
    {"Ev_MT_BLL_FxoCallIncoming_Ntf", EmFwd::Text, 64, 0,
     "[CMtConf::OnFxoCallIncoming_Ntf]: Ev_MtApi_FxoCallIncoming_Ntf "},
    {"Ev_MT_BLL_FxoCallLinkState_Ntf", EmFwd::U32, 0, 0, nullptr},
    {"Ev_MT_BLL_Conf_IsRecallDial_Ntf", EmFwd::Text, 32, 0, "[CMtConf::OnIsRecallDial_Ntf]: DialNumber=%s"},
    {"Ev_MT_BLL_Conf_IsRecallDialResult_Ntf", EmFwd::BoolText, 32, 0,
     "[CMtConf::OnIsRecallDialResult_Ntf]: bRecall=%d, DialNumber=%s"},
    {"Ev_MT_BLL_Conf_GetEncryptType_Rsp", EmFwd::U32, 0, 0, "[CMtConf::OnGetEncryptType_Rsp] emEncryType=%d"},
};

const TFwdRow* FwdRowOf(const std::string& strName) {
  for (const TFwdRow& t : kFwdRows)
    if (strName == t.pchName) return &t;
  return nullptr;
}

// A 32-bit body: TU32 or TS32.
bool Read32(const CMtMsg* pcMsg, u32 dwIndex, u32* pdwOut) {
  if (const auto* p = BodyAs<mt::TU32>(pcMsg, dwIndex)) {
    *pdwOut = p->value();
    return true;
  }
  if (const auto* p = BodyAs<mt::TS32>(pcMsg, dwIndex)) {
    *pdwOut = static_cast<u32>(p->value());
    return true;
  }
  return false;
}

// The text cut to wBound bytes in a zero-filled buffer of wBound + 1.
std::vector<char> CutText(const std::string& strText, u16 wBound) {
  std::vector<char> v(static_cast<size_t>(wBound) + 1, '\0');
  NexStrCopyN(v.data(), strText.data(), std::min<size_t>(strText.size(), wBound), static_cast<u32>(v.size()));
  return v;
}

}  // namespace

size_t MtConfForwarderNum() { return sizeof(kFwdRows) / sizeof(kFwdRows[0]); }

u32 CMtConf::OnForward(CMtMsg* pcMsg, u32, u32) {
  const TFwdRow* ptRow = FwdRowOf(pcMsg->GetMsgId());
  if (ptRow == nullptr) return 0;
  const u32 dwEvent = EventOf(pcMsg);
  const std::string strTag = GetModuleTag();
  switch (ptRow->emKind) {
    case EmFwd::Quiet:
      return 1;
    case EmFwd::None:
      PostMsgToObserver(dwEvent, nullptr, nullptr, 0, 0);
      if (ptRow->pchLog != nullptr) MtLogInfo(strTag, "%s", ptRow->pchLog);
      return 1;
    case EmFwd::U32: {
      u32 dw = 0;
      if (!Read32(pcMsg, 0, &dw)) return 0;
      PostMsgToObserver(dwEvent, &dw, nullptr, sizeof dw, 0);
      if (ptRow->pchLog != nullptr) MtLogInfo(strTag, ptRow->pchLog, dw);
      return 1;
    }
    case EmFwd::Bool: {
      const auto* p = BodyAs<mt::TBOOL32>(pcMsg, 0);
      if (p == nullptr) return 0;
      const BOOL32 b = p->value() ? 1 : 0;
      PostMsgToObserver(dwEvent, &b, nullptr, sizeof b, 0);
      if (ptRow->pchLog != nullptr) MtLogInfo(strTag, ptRow->pchLog, b);
      return 1;
    }
    case EmFwd::U16: {
      const auto* p = BodyAs<mt::TU16>(pcMsg, 0);
      if (p == nullptr) return 0;
      const u16 w = static_cast<u16>(p->value());
      PostMsgToObserver(dwEvent, &w, nullptr, sizeof w, 0);
      if (ptRow->pchLog != nullptr) MtLogInfo(strTag, ptRow->pchLog, w);
      return 1;
    }
    case EmFwd::U32U32:
    case EmFwd::U32U16:
    case EmFwd::U32Bool: {
      u32 dw1 = 0;
      if (!Read32(pcMsg, 0, &dw1)) return 0;
      if (ptRow->emKind == EmFwd::U32U16) {
        const auto* p = BodyAs<mt::TU16>(pcMsg, 1);
        if (p == nullptr) return 0;
        const u16 w = static_cast<u16>(p->value());
        PostMsgToObserver(dwEvent, &dw1, &w, sizeof dw1, sizeof w);
        if (ptRow->pchLog != nullptr) MtLogInfo(strTag, ptRow->pchLog, dw1, w);
        return 1;
      }
      u32 dw2 = 0;
      if (ptRow->emKind == EmFwd::U32Bool) {
        const auto* p = BodyAs<mt::TBOOL32>(pcMsg, 1);
        if (p == nullptr) return 0;
        dw2 = p->value() ? 1 : 0;
      } else if (!Read32(pcMsg, 1, &dw2)) {
        return 0;
      }
      PostMsgToObserver(dwEvent, &dw1, &dw2, sizeof dw1, sizeof dw2);
      if (ptRow->pchLog != nullptr) MtLogInfo(strTag, ptRow->pchLog, dw1, dw2);
      return 1;
    }
    case EmFwd::Text:
    case EmFwd::TextText: {
      const auto* p1 = BodyAs<mt::TString>(pcMsg, 0);
      if (p1 == nullptr) return 0;
      std::vector<char> v1 = CutText(p1->value(), ptRow->wBound1);
      if (ptRow->emKind == EmFwd::Text) {
        PostMsgToObserver(dwEvent, v1.data(), nullptr, static_cast<u32>(strlen(v1.data()) + 1), 0);
      } else {
        const auto* p2 = BodyAs<mt::TString>(pcMsg, 1);
        if (p2 == nullptr) return 0;
        std::vector<char> v2 = CutText(p2->value(), ptRow->wBound2);
        PostMsgToObserver(dwEvent, v1.data(), v2.data(), static_cast<u32>(strlen(v1.data()) + 1),
                          static_cast<u32>(strlen(v2.data()) + 1));
      }
      if (ptRow->pchLog != nullptr) MtLogInfo(strTag, ptRow->pchLog, v1.data());
      return 1;
    }
    case EmFwd::BoolId:
    case EmFwd::BoolText: {
      const auto* pb = BodyAs<mt::TBOOL32>(pcMsg, 0);
      if (pb == nullptr) return 0;
      const BOOL32 b = pb->value() ? 1 : 0;
      if (ptRow->emKind == EmFwd::BoolId) {
        const auto* pi = BodyAs<mt::TMtId>(pcMsg, 1);
        if (pi == nullptr) return 0;
        const TMtId_Api tId = IdOf(*pi);
        PostMsgToObserver(dwEvent, &b, &tId, sizeof b, sizeof tId);
        MtLogInfo(strTag, ptRow->pchLog, b, tId.dwTerId, tId.dwMcuId);
      } else {
        const auto* pt = BodyAs<mt::TString>(pcMsg, 1);
        if (pt == nullptr) return 0;
        std::vector<char> v = CutText(pt->value(), ptRow->wBound1);
        PostMsgToObserver(dwEvent, &b, v.data(), sizeof b, static_cast<u32>(strlen(v.data()) + 1));
        MtLogInfo(strTag, ptRow->pchLog, b, v.data());
      }
      return 1;
    }
    case EmFwd::Id: {
      const auto* pi = BodyAs<mt::TMtId>(pcMsg, 0);
      if (pi == nullptr) return 0;
      const TMtId_Api tId = IdOf(*pi);
      PostMsgToObserver(dwEvent, &tId, nullptr, sizeof tId, 0);
      MtLogInfo(strTag, "%s", ptRow->pchLog);
      return 1;
    }
    case EmFwd::AddrU32: {
      const auto* pa = BodyAs<mt::TMtAddr>(pcMsg, 0);
      const auto* pr = BodyAs<mt::TU32>(pcMsg, 1);
      if (pa == nullptr || pr == nullptr) return 0;
      TMtAddr_Api tAddr{};
      CConvertTool::Proto2Struct(pa, &tAddr);
      const u32 dwReason = pr->value();
      PostMsgToObserver(dwEvent, &tAddr, &dwReason, sizeof tAddr, sizeof dwReason);
      MtLogInfo(strTag, ptRow->pchLog, dwReason);
      return 1;
    }
    case EmFwd::Sms: {
      const auto* ps = BodyAs<mt::TShortMsg>(pcMsg, 0);
      if (ps == nullptr) return 0;
      std::unique_ptr<TShortMsg_Api> pt(new TShortMsg_Api());
      CConvertTool::Proto2Struct(ps, pt.get());
      PostMsgToObserver(dwEvent, pt.get(), nullptr, sizeof(TShortMsg_Api), 0);
      MtLogInfo(strTag, "%s", ptRow->pchLog);
      return 1;
    }
  }
  return 0;
}

// ---- Call state ---------------------------------------------------------------------------

u32 CMtConf::OnLinkState_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptState = BodyAs<mt::TMtCallLinkSate>(pcMsg, 0);
  if (ptState == nullptr) return 0;
  TMtCallLinkSate_Api tNew{};
  CConvertTool::Proto2Struct(ptState, &tNew);
  u32 dwEvent = 0;
  TMtCallLinkSate_Api tCopy{};
  u32 dwReason = 0;
  {
    CAutoLock cLock(&m_cObjLock);
    const auto emOld = m_tCallLinkState.emCallState;
    m_tCallLinkState = tNew;
    if (tNew.emCallState == emOld) {
      MtLogInfo(GetModuleTag(), "[CMtConf::OnLinkState_Ntf] state is equal, not post to UI, state is %d", static_cast<int>(emOld));
      return 1;
    }
    MtLogInfo(GetModuleTag(),
              "[CMtConf::OnLinkState_Ntf] emCallState=%s, m_bInP2PConf=%d, m_bIsCalling=%d, m_bInMulConf=%d, "
              "callReason=%s",
              StateName(tNew.emCallState).c_str(), m_bInP2PConf, m_bIsCalling, m_bInMulConf,
              ReasonName(tNew.emCallDisReason).c_str());
    switch (tNew.emCallState) {
      case mt::emCallIdle:
        dwReason = tNew.emCallDisReason;
        Reset();
        if (m_bInP2PConf) {
          m_bInP2PConf = 0;
          dwEvent = 2027;
        } else if (m_bIsCalling) {
          m_bIsCalling = 0;
          dwEvent = 2029;
        } else if (m_bInMulConf) {
          m_bInMulConf = 0;
          dwEvent = 2028;
        }
        break;
      case mt::emCallIncoming:
        m_bIsCalling = 1;
        dwEvent = 2031;
        break;
      case mt::emCallHanging:
        break;
      case mt::emCallP2P:
        if (!m_bInP2PConf) {
          m_bInP2PConf = 1;
          m_bInMulConf = 0;
          m_bIsCalling = 0;
          dwEvent = 2032;
        }
        break;
      case mt::emCallMCC:
        if (!m_bInMulConf) {
          m_bInP2PConf = 0;
          m_bInMulConf = 1;
          m_bIsCalling = 0;
          dwEvent = 2033;
        }
        break;
      case mt::emCallRasConfJoining:
      case mt::emCallRasConfCreating:
      case mt::emCallOuting:
      case mt::emCallAccepted:
      case mt::emCallConnected:
        m_bIsCalling = 1;
        dwEvent = 2030;
        break;
      default:
        break;
    }
    tCopy = m_tCallLinkState;
  }
  if (dwEvent == 2027 || dwEvent == 2028 || dwEvent == 2029) {
    PostMsgToObserver(dwEvent, &dwReason, nullptr, sizeof dwReason, 0);
  } else if (dwEvent != 0) {
    PostMsgToObserver(dwEvent, &tCopy, nullptr, sizeof tCopy, 0);
    if (dwEvent == 2033)
      MtLogInfo(GetModuleTag(), "[CMtConf::OnLinkState_Ntf], Ev_MtApi_Vc_MulConf_Started_Ntf ... ");
  }
  return 1;
}

u32 CMtConf::OnLinkState_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* ptState = BodyAs<mt::TMtCallLinkSate>(pcMsg, 0);
  if (ptState == nullptr) return 0;
  TMtCallLinkSate_Api tCopy{};
  CConvertTool::Proto2Struct(ptState, &tCopy);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tCallLinkState = tCopy;
    switch (tCopy.emCallState) {
      case mt::emCallIdle:
        m_bInP2PConf = 0;
        m_bIsCalling = 0;
        m_bInMulConf = 0;
        break;
      case mt::emCallMCC:
        m_bInMulConf = 1;
        break;
      case mt::emCallP2P:
        m_bInP2PConf = 1;
        break;
      default:
        m_bIsCalling = 1;
        break;
    }
  }
  if (tCopy.emCallState == mt::emCallIncoming) PostMsgToObserver(2031, &tCopy, nullptr, sizeof tCopy, 0);
  PostMsgToObserver(2034, &tCopy, nullptr, sizeof tCopy, 0);
  return 1;
}

// ---- Cached values ------------------------------------------------------------------------

u32 CMtConf::OnDualStreamSender_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptId = BodyAs<mt::TMtId>(pcMsg, 0);
  if (ptId == nullptr) return 0;
  const bool bNtf = Is(pcMsg, "Ev_MT_BLL_Conf_DualStreamSender_Ntf");
  const auto* ptSending = BodyAs<mt::TBOOL32>(pcMsg, 1);
  if (bNtf && ptSending == nullptr) return 0;
  TMtId_Api tId = IdOf(*ptId);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tDualStreamSender = tId;
  }
  if (bNtf) {
    const u32 dwSending = ptSending->value() ? 1 : 0;
    PostMsgToObserver(EventOf(pcMsg), &tId, &dwSending, sizeof tId, sizeof dwSending);
  } else {
    PostMsgToObserver(EventOf(pcMsg), &tId, nullptr, sizeof tId, 0);
  }
  MtLogInfo(GetModuleTag(), bNtf ? "[CMtConf::OnDualStreamSender_Ntf] Sender_terid =%d, mcuid=%d"
                                 : "[CMtConf::GetDualStreamSender_Rsp] Sender_terid =%d, mcuid=%d",
            tId.dwTerId, tId.dwMcuId);
  return 1;
}

u32 CMtConf::OnMissedCall_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptParam = BodyAs<mt::TMtCallParam>(pcMsg, 0);
  if (ptParam == nullptr) return 0;
  TMtMissCallParam_Api tCopy{};
  CConvertTool::Proto2Struct(ptParam, &tCopy);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tMissCall = tCopy;
  }
  PostMsgToObserver(EventOf(pcMsg), &tCopy, nullptr, sizeof tCopy, 0);
  const u32 dwIp = tCopy.tCallingAddr.dwIp;
  MtLogInfo(GetModuleTag(), "[CMtConf::OnMissedCall_Ntf] wRate=%d, PeerIp=%d.%d.%d.%d ", tCopy.dwCallRate,
            dwIp & 0xFF, (dwIp >> 8) & 0xFF, (dwIp >> 16) & 0xFF, (dwIp >> 24) & 0xFF);
  return 1;
}

u32 CMtConf::OnCachedBool(CMtMsg* pcMsg, u32, u32) {
  const auto* ptValue = BodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptValue == nullptr) return 0;
  const BOOL32 b = ptValue->value() ? 1 : 0;
  {
    CAutoLock cLock(&m_cObjLock);
    if (Is(pcMsg, "Ev_MT_BLL_Conf_CallEncrypt_Ntf")) m_bEncrypt = b;
    if (Is(pcMsg, "Ev_MT_BLL_Conf_ChimeInState_Ntf")) m_bChimeIn = b;
    if (Is(pcMsg, "Ev_MT_BLL_Conf_SelectVmpResult_Ntf")) m_bSelectVmp = b;
    if (Is(pcMsg, "Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf")) m_bRecallDial = b;
  }
  if (Is(pcMsg, "Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf"))
    MtLogInfo(GetModuleTag(), "[CMtConf::OnSetRecallDial_Ntf]: bRecall=%d", b);
  PostMsgToObserver(EventOf(pcMsg), &b, nullptr, sizeof b, 0);
  if (Is(pcMsg, "Ev_MT_BLL_Conf_CallEncrypt_Ntf"))
    MtLogDebug(GetModuleTag(), "[CMtConf::OnEncryptState_Ntf] bEncry=%d ", b);
  if (Is(pcMsg, "Ev_MT_BLL_Conf_SelectVmpResult_Ntf"))
    MtLogInfo(GetModuleTag(), "[CMtConf::OnSelectVmpResult_Ntf] bSelVmp=%d", b);
  return 1;
}

u32 CMtConf::OnAssStreamStatus(CMtMsg* pcMsg, u32, u32) {
  const bool bSnd = pcMsg->GetMsgId().find("AssSnd") != std::string::npos;
  TMtAssVidStatusList_Api tCopy{};
  if (bSnd) {
    const auto* p = BodyAs<mt::TMtAssSndVidStatus>(pcMsg, 0);
    if (p == nullptr) return 0;
    CConvertTool::Proto2Struct(p, &tCopy);
  } else {
    const auto* p = BodyAs<mt::TMtAssRcvVidStatus>(pcMsg, 0);
    if (p == nullptr) return 0;
    MtLogInfo(GetModuleTag(), "[CMtConf::OnAssRcvStreamState_Ntf]TMtAssRcvVidStatus=%s",
              MtRedactedShortDebugString(*p).c_str());
    CConvertTool::Proto2Struct(p, &tCopy);
  }
  {
    CAutoLock cLock(&m_cObjLock);
    (bSnd ? m_tAssSndStatus : m_tAssRcvStatus) = tCopy;
  }
  PostMsgToObserver(EventOf(pcMsg), &tCopy, nullptr, sizeof tCopy, 0);
  return 1;
}

u32 CMtConf::OnPollState_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TMtPollInfo>(pcMsg, 0);
  if (p == nullptr) return 0;
  std::unique_ptr<TMtPollInfo_Api> pt(new TMtPollInfo_Api());
  CConvertTool::Proto2Struct(p, pt.get());
  {
    CAutoLock cLock(&m_cObjLock);
    m_tPollInfo = *pt;
    if (pt->emAction == 1) m_dwPollState = 1;
    if (pt->emAction == 2) m_dwPollState = 0;
  }
  PostMsgToObserver(EventOf(pcMsg), pt.get(), nullptr, sizeof(TMtPollInfo_Api), 0);
  return 1;
}

u32 CMtConf::OnPollingMt_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TMtId>(pcMsg, 0);
  if (p == nullptr) return 0;
  const TMtId_Api tId = IdOf(*p);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tPollingMt = tId;
  }
  PostMsgToObserver(EventOf(pcMsg), &tId, nullptr, sizeof tId, 0);
  return 1;
}

u32 CMtConf::OnGetConfDetailInfo_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwResult = 0;
  if (!Read32(pcMsg, 0, &dwResult)) return 0;
  std::unique_ptr<TMtConfDetailInfo_Api> pt(new TMtConfDetailInfo_Api());
  const auto* p = BodyAs<mt::TMtConfDetailInfo>(pcMsg, 1);
  if (dwResult == 0 && p != nullptr) {
    CConvertTool::Proto2Struct(p, pt.get());
    MtLogInfo(GetModuleTag(), "[CMtConf::OnGetConfDetailInfo_Ntf] TMtConfDetailInfo=%s",
              MtRedactedShortDebugString(*p).c_str());
  }
  {
    CAutoLock cLock(&m_cObjLock);
    m_tConfDetail = *pt;
  }
  PostMsgToObserver(EventOf(pcMsg), &dwResult, pt.get(), sizeof dwResult, sizeof(TMtConfDetailInfo_Api));
  MtLogInfo(GetModuleTag(), "[CMtConf::OnGetConfDetailInfo_Ntf] emRsp=%d, ConfDetail e164=%s, name=%s", dwResult,
            pt->tNewConfBaseInfo.achConfE164, pt->tNewConfBaseInfo.achConfName);
  return 1;
}

u32 CMtConf::OnConfRoomNum_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwTotal = 0;
  u32 dwUsed = 0;
  if (!Read32(pcMsg, 0, &dwTotal) || !Read32(pcMsg, 1, &dwUsed)) return 0;
  {
    CAutoLock cLock(&m_cObjLock);
    m_dwTotalRoomNum = dwTotal;
    m_dwUsedRoomNum = dwUsed;
  }
  PostMsgToObserver(EventOf(pcMsg), &dwTotal, &dwUsed, sizeof dwTotal, sizeof dwUsed);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnConfRoomNum_Ntf] TotalRoomNum=%d, UsedRoomNum=%d", dwTotal, dwUsed);
  return 1;
}

u32 CMtConf::OnConfInfo_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TMtConfInfo>(pcMsg, 0);
  if (p == nullptr) return 0;
  std::unique_ptr<TMtConfInfo_Api> pt(new TMtConfInfo_Api());
  CConvertTool::Proto2Struct(p, pt.get());
  {
    CAutoLock cLock(&m_cObjLock);
    m_tConfInfo = *pt;
  }
  PostMsgToObserver(EventOf(pcMsg), pt.get(), nullptr, sizeof(TMtConfInfo_Api), 0);
  return 1;
}

u32 CMtConf::OnConfWillEnd_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dw = 0;
  if (!Read32(pcMsg, 0, &dw)) return 0;
  {
    CAutoLock cLock(&m_cObjLock);
    m_dwConfRemainTime = dw;
  }
  PostMsgToObserver(EventOf(pcMsg), &dw, nullptr, sizeof dw, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnConfWillEnd_Ntf] dwConfRemainTime=%d", dw);
  return 1;
}

u32 CMtConf::OnPeerVideoSrc_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TRpVideoInfo>(pcMsg, 0);
  if (p == nullptr) return 0;
  TMultiVideoInfo_Api tCopy{};
  CConvertTool::Proto2Struct(p, &tCopy);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tPeerVideoSrc = tCopy;
  }
  PostMsgToObserver(EventOf(pcMsg), &tCopy, nullptr, sizeof tCopy, 0);
  for (u32 i = 0; i < tCopy.dwVideoInfoNum && i < 8; i++)
    MtLogInfo(GetModuleTag(), "[CMtConf::OnPeerVideoSrc_Ntf] chanIdx=%d, vidsrc=%d, bfeccenable=%d, bHasVideo=%d",
              tCopy.atVideoInfo[i].nId, tCopy.atVideoInfo[i].dwVideoSrc, tCopy.atVideoInfo[i].bFeccEnable,
              tCopy.atVideoInfo[i].bHasVideo);
  return 1;
}

u32 CMtConf::OnCustomVmpParam_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TMtVmpParam>(pcMsg, 0);
  if (p == nullptr) return 0;
  std::unique_ptr<TMtCustomVmpParam_Api> pt(new TMtCustomVmpParam_Api());
  CConvertTool::Proto2Struct(p, pt.get());
  {
    CAutoLock cLock(&m_cObjLock);
    m_tCustomVmpParam = *pt;
  }
  PostMsgToObserver(EventOf(pcMsg), pt.get(), nullptr, sizeof(TMtCustomVmpParam_Api), 0);
  return 1;
}

u32 CMtConf::OnPeerVideoAlias_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TRpMtVideoAlias>(pcMsg, 0);
  if (p == nullptr) return 0;
  std::unique_ptr<TRpMtVideoAlias_Api> pt(new TRpMtVideoAlias_Api());
  CConvertTool::Proto2Struct(p, pt.get());
  {
    CAutoLock cLock(&m_cObjLock);
    m_tPeerVideoAlias = *pt;
  }
  PostMsgToObserver(EventOf(pcMsg), pt.get(), nullptr, sizeof(TRpMtVideoAlias_Api), 0);
  return 1;
}

u32 CMtConf::OnSendThisTer_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pb = BodyAs<mt::TBOOL32>(pcMsg, 0);
  const auto* pv = BodyAs<mt::TViewTerParam>(pcMsg, 1);
  if (pb == nullptr || pv == nullptr) return 0;
  const BOOL32 b = pb->value() ? 1 : 0;
  TViewTerParam_Api tView{};
  CConvertTool::Proto2Struct(pv, &tView);
  {
    CAutoLock cLock(&m_cObjLock);
    m_bSendThisTer = b;
    m_tViewTerParam = tView;
  }
  PostMsgToObserver(EventOf(pcMsg), &b, &tView, sizeof b, sizeof tView);
  return 1;
}

u32 CMtConf::OnSpareCloudRecordState_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TCloudRecordState>(pcMsg, 0);
  if (p == nullptr) return 0;
  MtLogInfo(GetModuleTag(), "[CMtConf::OnSpareCloudRecordState_Ntf] IsRecording=%d", p->is_cloud_record() ? 1 : 0);
  TCloudRecordState_Api tCopy{};
  tCopy.bRecording = p->is_cloud_record() ? 1 : 0;
  CConvertTool::Proto2Struct(&p->cloud_record_time(), &tCopy.tTime);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tCloudRecordState = tCopy;
  }
  PostMsgToObserver(EventOf(pcMsg), &tCopy, nullptr, sizeof tCopy, 0);
  return 1;
}

// ---- Start and stop results ---------------------------------------------------------------

u32 CMtConf::OnStartStopResult(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TBOOL32>(pcMsg, 0);
  if (p == nullptr) return 0;
  const u32 dwResult = p->value() ? 1 : 0;
  const std::string& strName = pcMsg->GetMsgId();
  struct TFlagRow {
    const char* pchName;
    BOOL32 CMtConf::*pbFlag;
    BOOL32 bStart;
  };
  static const TFlagRow kFlags[] = {
      {"Ev_MT_BLL_Conf_StartVACResult_Ntf", &CMtConf::m_bVacOn, 1},
      {"Ev_MT_BLL_Conf_StopVACResult_Ntf", &CMtConf::m_bVacOn, 0},
      {"Ev_MT_BLL_Conf_StartDiscussResult_Ntf", &CMtConf::m_bDiscussOn, 1},
      {"Ev_MT_BLL_Conf_StopDiscussResult_Ntf", &CMtConf::m_bDiscussOn, 0},
      {"Ev_MT_BLL_Conf_StartCustomMixResult_Ntf", &CMtConf::m_bCustomMixOn, 1},
      {"Ev_MT_BLL_Conf_StopCustomMixResult_Ntf", &CMtConf::m_bCustomMixOn, 0},
      {"Ev_MT_BLL_Conf_StartVMPResult_Ntf", &CMtConf::m_bVmpOn, 1},
      {"Ev_MT_BLL_Conf_StopVMPResult_Ntf", &CMtConf::m_bVmpOn, 0},
      {"Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf", &CMtConf::m_bCustomVmpOn, 1},
      {"Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf", &CMtConf::m_bCustomVmpOn, 0},
  };
  const TFlagRow* ptFlag = nullptr;
  for (const TFlagRow& t : kFlags)
    if (strName == t.pchName) ptFlag = &t;
  const bool bMix = ptFlag != nullptr && strName.find("VMP") == std::string::npos;
  u32 dwFlag = 0;
  {
    CAutoLock cLock(&m_cObjLock);
    if (ptFlag != nullptr && dwResult) this->*(ptFlag->pbFlag) = ptFlag->bStart;
    if (ptFlag != nullptr) dwFlag = this->*(ptFlag->pbFlag);
  }
  if (bMix) {
    PostMsgToObserver(EventOf(pcMsg), &dwResult, &dwFlag, sizeof dwResult, sizeof dwFlag);
    return 1;
  }
  PostMsgToObserver(EventOf(pcMsg), &dwResult, nullptr, sizeof dwResult, 0);
  static const struct {
    const char* pchName;
    const char* pchLog;
  } kLogs[] = {
      {"Ev_MT_BLL_Conf_StartVMPResult_Ntf",
       "[CMtConf::OnStartVMPResult_Ntf] post Ev_MtApi_Vc_StartVMPPreResult_Ntf to UI, bRsp=%d"},
      {"Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf",
       "[CMtConf::OnStartVMPResult_Ntf] post Ev_MtApi_Vc_StartCustomVMPPreResult_Ntf to UI, bRsp=%d"},
      {"Ev_MT_BLL_Conf_StopVMPResult_Ntf",
       "[CMtConf::OnStopVMPResult_Ntf] post Ev_MtApi_Vc_StopVMPResult_Ntf to UI, bRsp=%d"},
      {"Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf",
       "[CMtConf::OnStopVMPResult_Ntf] post Ev_MtApi_Vc_StopCustomVMPResult_Ntf to UI, bRsp=%d"},
      {"Ev_MT_BLL_Conf_SetVMPParamResult_Ntf",
       "[CMtConf::OnSetVMPParamResult_Ntf] post Ev_MtApi_Vc_SetVMPPreResult_Ntf to UI, bRsp=%d"},
      {"Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf",
       "[CMtConf::OnSetVMPParamResult_Ntf] post Ev_MtApi_Vc_StartCustomVMPPreResult_Ntf to UI, bRsp=%d"},
  };
  for (const auto& t : kLogs)
    if (strName == t.pchName) MtLogInfo(GetModuleTag(), t.pchLog, dwResult);
  return 1;
}

// ---- Parts of the conference information --------------------------------------------------

u32 CMtConf::OnTerLabel_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pi = BodyAs<mt::TMtId>(pcMsg, 0);
  if (pi == nullptr) return 0;
  const auto* pb = BodyAs<mt::TBOOL32>(pcMsg, 1);
  TMtId_Api tLabel = IdOf(*pi);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tSelfLabel = tLabel;
    if (pb != nullptr && pb->value()) m_tConfInfo.tChairman = m_tSelfLabel;
  }
  PostMsgToObserver(EventOf(pcMsg), &tLabel, nullptr, sizeof tLabel, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnTerLabel_Ntf] ter_id=%d, mcu_id=%d ", tLabel.dwTerId, tLabel.dwMcuId);
  return 1;
}

u32 CMtConf::OnSimpleConfInfo_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TMtSimpConfInfo>(pcMsg, 0);
  if (p == nullptr) return 0;
  TMtSimpConfInfo_Api tSimp{};
  CConvertTool::Proto2Struct(p, &tSimp);
  {
    CAutoLock cLock(&m_cObjLock);
    m_tConfInfo.tChairman = tSimp.tChairman;
    m_tConfInfo.tSpeaker = tSimp.tSpeaker;
    m_tConfInfo.tVmpParam.emVmpMode = tSimp.emVmpMode;
    m_tConfInfo.tMixParam.emDiscussMode = tSimp.emDiscussMode;
  }
  PostMsgToObserver(EventOf(pcMsg), &tSimp, nullptr, sizeof tSimp, 0);
  return 1;
}

u32 CMtConf::OnConfRole_Ntf(CMtMsg* pcMsg, u32, u32) {
  const std::string& strName = pcMsg->GetMsgId();
  const bool bSpeaker = strName == "Ev_MT_BLL_Conf_SpeakerPos_Ntf";
  const bool bChair = strName == "Ev_MT_BLL_Conf_Chair_Ntf";
  TMtId_Api tId{};
  if (bSpeaker || bChair) {
    const auto* p = BodyAs<mt::TMtId>(pcMsg, 0);
    if (p == nullptr) return 0;
    tId = IdOf(*p);
  }
  {
    CAutoLock cLock(&m_cObjLock);
    if (bSpeaker) m_tConfInfo.tSpeaker = tId;
    if (bChair) m_tConfInfo.tChairman = tId;
    if (strName == "Ev_MT_BLL_Conf_SeenByAll_Ntf") m_tConfInfo.tSpeaker = m_tSelfLabel;
    if (strName == "Ev_MT_BLL_Conf_CancelSeenByAll_Ntf") m_tConfInfo.tSpeaker = TMtId_Api{};
  }
  if (bSpeaker || bChair) {
    PostMsgToObserver(EventOf(pcMsg), &tId, nullptr, sizeof tId, 0);
    MtLogInfo(GetModuleTag(), bSpeaker ? "[CMtConf::OnSpeakerPos_Ntf] terid=%d, mcuid=%d"
                                       : "[CMtConf::OnChairPos_Ntf] terid=%d,mcuid=%d",
              tId.dwTerId, tId.dwMcuId);
    return 1;
  }
  PostMsgToObserver(EventOf(pcMsg), nullptr, nullptr, 0, 0);
  MtLogInfo(GetModuleTag(), strName == "Ev_MT_BLL_Conf_SeenByAll_Ntf"
                                ? "[CMtConf::OnSelfSpeaker_Ntf] post Ev_MtApi_Vc_SeenByAll_Ntf to UI..."
                                : "[CMtConf::OnCancelSelfSpeaker_Ntf] post Ev_MtApi_Vc_CancelSeenByAll_Ntf to UI...");
  return 1;
}

u32 CMtConf::OnSelfChairOrNot_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TBOOL32>(pcMsg, 0);
  if (p == nullptr) return 0;
  const BOOL32 b = p->value() ? 1 : 0;
  if (b) {
    CAutoLock cLock(&m_cObjLock);
    m_tConfInfo.tChairman = m_tSelfLabel;
  }
  PostMsgToObserver(EventOf(pcMsg), &b, nullptr, sizeof b, 0);
  MtLogInfo(GetModuleTag(), "[CMtConf::OnSelfChairOrNot_Ntf] bGet=%d", b);
  return 1;
}

u32 CMtConf::OnGetVMPParamResult_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TMtVmpParam>(pcMsg, 0);
  if (p == nullptr) return 0;
  std::unique_ptr<TMtVmpParam_Api> pt(new TMtVmpParam_Api());
  CConvertTool::Proto2Struct(p, pt.get());
  {
    CAutoLock cLock(&m_cObjLock);
    m_tConfInfo.tVmpParam = *pt;
  }
  PostMsgToObserver(EventOf(pcMsg), pt.get(), nullptr, sizeof(TMtVmpParam_Api), 0);
  return 1;
}

u32 CMtConf::OnMixParam_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* p = BodyAs<mt::TMtMixParam>(pcMsg, 0);
  if (p == nullptr) return 0;
  std::unique_ptr<TMtMixParam_Api> pt(new TMtMixParam_Api());
  CConvertTool::Proto2Struct(p, pt.get());
  {
    CAutoLock cLock(&m_cObjLock);
    m_tConfInfo.tMixParam = *pt;
  }
  PostMsgToObserver(EventOf(pcMsg), pt.get(), nullptr, sizeof(TMtMixParam_Api), 0);
  return 1;
}

u32 CMtConf::OnGkRegMtList_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pl = BodyAs<mt::TRpMtInfo>(pcMsg, 0);
  const auto* pf = BodyAs<mt::TBOOL32>(pcMsg, 1);
  if (pl == nullptr || pf == nullptr) return 0;
  std::unique_ptr<TMtGkRegMtList_Api> pt(new TMtGkRegMtList_Api());
  const u32 dwNum = std::min<u32>(static_cast<u32>(pl->mt_info_size()), 512);
  for (u32 i = 0; i < dwNum; i++) {
    const mt::TMtInfo& tInfo = pl->mt_info(static_cast<int>(i));
    NexStrCopyN(pt->atItem[i].achAlias, tInfo.alias().data(), std::min<size_t>(tInfo.alias().size(), 64));
    NexStrCopyN(pt->atItem[i].achE164, tInfo.e164().data(), std::min<size_t>(tInfo.e164().size(), 64));
  }
  pt->dwNum = dwNum;
  const BOOL32 bFinished = pf->value() ? 1 : 0;
  PostMsgToObserver(EventOf(pcMsg), pt.get(), &bFinished, sizeof(TMtGkRegMtList_Api), sizeof bFinished);
  MtLogInfo(GetModuleTag(), "[CMtConf::GetGkRegMtList_Ntf] list_num=%d, bFinished=%d", dwNum, bFinished);
  return 1;
}
