// The one sender of every request row: payload test, context, copies of the
// session state, parameters, URL and the hand-over to the HTTP client or the
// web SDK. A request that is not sent is answered at once with an error.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <atomic>
#include <cstring>

#include "foundation/percent_encoding.h"
#include "http_stack/lohttp.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtrest/mtrestreply.h"
#include "mtrestinner.h"

namespace pb = google::protobuf;

namespace {

std::atomic<u32> g_dwSent{0};

const pb::FieldDescriptor* FieldOf(const pb::Message& tMsg, const char* pchField) {
  if (pchField == nullptr) return nullptr;
  const pb::FieldDescriptor* ptField = tMsg.GetDescriptor()->FindFieldByName(pchField);
  if (ptField == nullptr || ptField->is_repeated()) return nullptr;
  return ptField;
}

// Whether the web SDK record of this id is the process-wide one (written in place).
bool IsProcessWideRecord(int nApiId) { return nApiId == 53 || nApiId == 55 || nApiId == 71; }

}  // namespace

// ---- Fields ----------------------------------------------------------------------------

std::string RestFieldText(const pb::Message& tMsg, const char* pchField) {
  const pb::FieldDescriptor* ptField = FieldOf(tMsg, pchField);
  if (ptField == nullptr) return std::string();
  const pb::Reflection* ptRef = tMsg.GetReflection();
  if (ptField->cpp_type() == pb::FieldDescriptor::CPPTYPE_STRING)
    return ptRef->GetString(tMsg, ptField);
  return std::to_string(static_cast<s32>(RestFieldNum(tMsg, pchField)));
}

s64 RestFieldNum(const pb::Message& tMsg, const char* pchField) {
  const pb::FieldDescriptor* ptField = FieldOf(tMsg, pchField);
  if (ptField == nullptr) return 0;
  const pb::Reflection* ptRef = tMsg.GetReflection();
  switch (ptField->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_UINT32: return ptRef->GetUInt32(tMsg, ptField);
    case pb::FieldDescriptor::CPPTYPE_INT32: return ptRef->GetInt32(tMsg, ptField);
    case pb::FieldDescriptor::CPPTYPE_UINT64: return static_cast<s64>(ptRef->GetUInt64(tMsg, ptField));
    case pb::FieldDescriptor::CPPTYPE_INT64: return ptRef->GetInt64(tMsg, ptField);
    case pb::FieldDescriptor::CPPTYPE_BOOL: return ptRef->GetBool(tMsg, ptField) ? 1 : 0;
    case pb::FieldDescriptor::CPPTYPE_ENUM: return ptRef->GetEnumValue(tMsg, ptField);
    default: return 0;
  }
}

std::string RestPathSegment(const std::string& strText) { return foundation::percentEncode(strText); }

// ---- Parameter text --------------------------------------------------------------------

CRestParamText::CRestParamText(u32 dwMax) : m_vecBuf(static_cast<size_t>(dwMax) + 1, '\0') {}

bool CRestParamText::Append(const char* pchName, const std::string& strValue) {
  if (m_bFailed) return false;
  if (loHttpAppendParam(m_vecBuf.data(), m_vecBuf.size(), pchName, strValue.c_str()) != 0) {
    // The part that fitted stays in the buffer: the whole text is refused.
    m_bFailed = true;
    return false;
  }
  return true;
}

bool CRestParamText::AppendInt(const char* pchName, s32 nValue) {
  return Append(pchName, std::to_string(nValue));
}

// ---- Answers ---------------------------------------------------------------------------

std::string RestRspName(const std::string& strReq) {
  if (strReq.size() < 5 || strReq.compare(strReq.size() - 4, 4, "_Req") != 0) return std::string();
  return strReq.substr(0, strReq.size() - 4) + "_Rsp";
}

void RestAnswerUnsent(const std::string& strEventId, mt::APIType eType, TRestReqContext* ptCtx,
                      u32 dwErr, const std::string& strWhy) {
  MtLogError(MT_REST_LOG_TAG, "[RestSendRow] %s not sent: %s (%u)", strEventId.c_str(),
             strWhy.c_str(), dwErr);
  const std::string strRsp = RestRspName(strEventId);
  if (!strRsp.empty()) {
    CMtMsg cMsg;
    if (ptCtx != nullptr && ptCtx->m_bFullForm != 0)
      RestRestoreReqPath(&cMsg, ptCtx->m_pReqPath, ptCtx->m_wReqPathNum);
    cMsg.SetMsgId(strRsp);
    mt::TRestErrorInfo tErr;
    tErr.set_errorid(dwErr);
    tErr.set_errorinfo(strWhy);
    tErr.set_apitype(eType);
    cMsg.AddBody(&tErr);
    RestPostToDispatch(cMsg);
  }
  RestFreeContext(ptCtx);
}

u32 RestSentCount() { return g_dwSent.load(); }

loHttpCompletionCallback RestCallbackOf(EmRestCallback eCb) {
  switch (eCb) {
    case emRestCbMeeting: return &ApiCallBack_Meeting;
    case emRestCbVConf: return &VConfApiCallBack_;
    case emRestCbPush: return &PushApiCallBack_;
    default: return &ApiCallBack_;
  }
}

// ---- The sender ------------------------------------------------------------------------

namespace {

// The cookie entries are large: on the heap, not on the "rest" task's stack.
struct TSessionCopy {
  std::string strToken;
  std::string strScheme;
  std::string strAddr;
  std::unique_ptr<TLoHttpCookieEntry[]> ptCookies;
};

// Each of the three locks alone: the sign-in lock for the token, the cookie
// lock for the store, the session lock for the address.
void CopySession(int nServer, const char* pchAddr, TSessionCopy* ptCopy) {
  ptCopy->strToken = RestStoredAccountToken();
  ptCopy->ptCookies = RestCopyCookies();
  CRestLock cLock;
  ptCopy->strScheme = RestUrlScheme();
  ptCopy->strAddr = pchAddr != nullptr ? pchAddr : RestAddr(nServer);
}

// Fills the context's extra data; false with a reason when it cannot.
bool FillExtra(const TRestRow& tRow, const TRestSendIn& tIn, TRestReqContext* ptCtx) {
  const pb::Message* ptBody = tIn.m_apBody[0];
  auto Put = [ptCtx](const void* pData, size_t nLen, size_t nSize) {
    ptCtx->m_pExtraData = new char[nSize]();
    if (nLen > 0) memcpy(ptCtx->m_pExtraData, pData, nLen);
    ptCtx->m_dwExtraDataLen = static_cast<u32>(nSize);
  };
  switch (tRow.m_eExtra) {
    case emExtraNone: return true;
    case emExtraPayloadCopy: {
      std::string strBytes;
      if (ptBody != nullptr) ptBody->SerializeToString(&strBytes);
      // All the bytes; the reply side reads at least 1024.
      size_t nSize = strBytes.size() > MT_REST_EXTRA_MAX ? strBytes.size() : MT_REST_EXTRA_MAX;
      Put(strBytes.data(), strBytes.size(), nSize);
      ptCtx->m_dwExtraDataLen = static_cast<u32>(strBytes.size());
      return true;
    }
    case emExtraMeetingId: {
      char ach[17] = {};
      snprintf(ach, sizeof(ach), "%d", static_cast<s32>(RestFieldNum(*ptBody, "value")));
      Put(ach, strlen(ach), sizeof(ach));
      return true;
    }
    case emExtraText: {
      std::string str = RestFieldText(*ptBody, tRow.m_pchExtraField);
      Put(str.data(), str.size(), str.size() + 1);
      return true;
    }
    case emExtraSearchText: {
      std::string str = RestFieldText(*ptBody, "str");
      if (str.size() > MT_REST_EXTRA_MAX - 1) str.resize(MT_REST_EXTRA_MAX - 1);
      Put(str.data(), str.size(), str.size() + 1);
      return true;
    }
    case emExtraAccount: {
      const auto* ptAcc = dynamic_cast<const mt::TMTAccountManagerSystem*>(ptBody);
      if (ptAcc == nullptr) return false;
      TRestAccountRecord tRec;
      memset(&tRec, 0, sizeof(tRec));
      auto Cut = [](char* dst, size_t n, const std::string& s) {
        size_t k = s.size() < n - 1 ? s.size() : n - 1;
        memcpy(dst, s.data(), k);
      };
      Cut(tRec.m_achUserName, sizeof(tRec.m_achUserName), ptAcc->username());
      Cut(tRec.m_achPassword, sizeof(tRec.m_achPassword), ptAcc->password());
      tRec.m_dwBitMask = ptAcc->bitmask();
      Cut(tRec.m_achMobileNum, sizeof(tRec.m_achMobileNum), ptAcc->mobilenum());
      Cut(tRec.m_achExtNum, sizeof(tRec.m_achExtNum), ptAcc->extnum());
      Cut(tRec.m_achSeat, sizeof(tRec.m_achSeat), ptAcc->seat());
      Cut(tRec.m_achBrief, sizeof(tRec.m_achBrief), ptAcc->brief());
      Cut(tRec.m_achPosition, sizeof(tRec.m_achPosition), ptAcc->position());
      Cut(tRec.m_achEmail, sizeof(tRec.m_achEmail), ptAcc->email());
      tRec.m_bMale = ptAcc->male() ? 1 : 0;
      Cut(tRec.m_achName, sizeof(tRec.m_achName), ptAcc->name());
      tRec.m_bAdding = ptAcc->isadding() ? 1 : 0;
      Cut(tRec.m_achApiAddr, sizeof(tRec.m_achApiAddr), ptAcc->apiaddr());
      tRec.m_dwContextId = ptAcc->contextid();
      Put(&tRec, sizeof(tRec), sizeof(tRec));
      return true;
    }
    case emExtraContextId: {
      u32 dw = static_cast<u32>(RestFieldNum(*ptBody, "contextid"));
      Put(&dw, sizeof(dw), sizeof(dw));
      return true;
    }
    case emExtraServiceName: {
      const std::string& str = tIn.m_strExtraText;
      Put(str.data(), str.size() < 8 ? str.size() : 8, 9);
      return true;
    }
  }
  return true;
}

u32 Refuse(const TRestRow& tRow, const std::string& strName, mt::APIType eType,
           TRestReqContext* ptCtx, u32 dwErr, const std::string& strWhy) {
  RestAnswerUnsent(strName, eType, ptCtx, dwErr, strWhy);
  return 1;
}

// Scheme check shared by both roads: plain http only while the developer setting allows it.
bool SchemeAllowed(const std::string& strScheme, const std::string& strName) {
  if (strScheme == "https") return true;
  if (!RestPlainHttpAllowed()) return false;
  MtLogWarn(MT_REST_LOG_TAG, "[RestSendRow] %s goes over plain http: token and passwords in the clear",
            strName.c_str());
  return true;
}

void DeletePortraitRecord(void* pRecord) { delete static_cast<TRestPortraitRecord*>(pRecord); }

u32 SendSdkRow(const TRestRow& tRow, const TRestSendIn& tIn) {
  const std::string strName = tRow.m_pchMsg;
  const mt::APIType eType = tRow.m_eServer;
  std::vector<char> vecLocal;
  void* pParam = nullptr;
  if (IsProcessWideRecord(tRow.m_nApiId)) {
    pParam = RestApiParamRecord(tRow.m_nApiId);
  } else {
    vecLocal.assign(wbParamsSize(tRow.m_nApiId), '\0');
    pParam = vecLocal.data();
    if (!RestClearApiParam(tRow.m_nApiId, pParam)) pParam = nullptr;
  }
  if (pParam == nullptr) return Refuse(tRow, strName, eType, nullptr, MT_REST_ERR_REFUSED, "no API record");
  if (tRow.m_pfFill != nullptr) tRow.m_pfFill(tIn, pParam);

  u32 dwId = 0;
  TWbSdkRequest* ptReq = RestNewSdkRequest(tRow.m_eServer, 1, nullptr, &dwId);
  if (ptReq == nullptr) return Refuse(tRow, strName, eType, nullptr, MT_REST_ERR_NO_OBJECT, "no request object");
  std::string strScheme;
  size_t nAddr = 0;
  {
    CRestLock cLock;
    strScheme = RestUrlScheme();
    nAddr = strlen(RestAddr(tRow.m_eServer));
  }
  // The object's base URL holds 63 characters: a longer one would address another host.
  if (strScheme.size() + 3 + nAddr > sizeof(ptReq->settings.baseUrl) - 1) {
    RestReleaseSdkRequest(ptReq);
    return Refuse(tRow, strName, eType, nullptr, MT_REST_ERR_LIMIT, "base URL too long");
  }
  if (!SchemeAllowed(strScheme, strName)) {
    RestReleaseSdkRequest(ptReq);
    return Refuse(tRow, strName, eType, nullptr, MT_REST_ERR_PLAIN_HTTP, "plain http is not allowed");
  }
  void* pUserData = ptReq;
  TRestPortraitRecord* ptPortrait = nullptr;
  if (tRow.m_nApiId == 53) {
    const pb::Message* ptBody = tIn.m_apBody[0];
    ptPortrait = new TRestPortraitRecord();
    ptPortrait->m_dwKind = static_cast<u32>(RestFieldNum(*ptBody, "mtportrait"));
    snprintf(ptPortrait->m_achPortrait, sizeof(ptPortrait->m_achPortrait), "%s",
             RestFieldText(*ptBody, "portraitstr").c_str());
    snprintf(ptPortrait->m_achFileName, sizeof(ptPortrait->m_achFileName), "%s",
             RestFieldText(*ptBody, "filename").c_str());
    ptPortrait->m_ptRequest = ptReq;
    ptPortrait->m_dwRequestId = dwId;
    pUserData = ptPortrait;
    // Whoever frees the request (its end, or the destroy command) frees the record.
    wbSetOption(ptReq, emWbOpt_Destructor, &DeletePortraitRecord);
    MtLogInfo(MT_REST_LOG_TAG, "name = %s", ptPortrait->m_achPortrait);
  }
  wbSetOption(ptReq, emWbOpt_HeaderValue, 1);
  wbSetOption(ptReq, emWbOpt_UserData, pUserData);
  int nRet = wbSetOption(ptReq, emWbOpt_Api, tRow.m_nApiId, static_cast<const void*>(pParam));
  g_dwSent++;
  if (nRet == 0) nRet = wbPerform(ptReq, 1);
  if (nRet != 0) {
    // No callback follows a refused start: the object is still ours.
    g_dwSent--;
    // The destructor has deleted the portrait record with the request.
    RestReleaseSdkRequest(ptReq);
    return Refuse(tRow, strName, eType, nullptr, MT_REST_ERR_REFUSED, "the web SDK refused the start");
  }
  MtLogInfo(MT_REST_LOG_TAG, "[RestSendRow] %s started as API %d (request %u)", strName.c_str(),
            tRow.m_nApiId, dwId);
  return 1;
}

}  // namespace

u32 RestSendRow(const TRestRow& tRow, CMtMsg* pcMsg, TRestSendIn tIn) {
  tIn.m_pcMsg = pcMsg;
  const std::string strName = tIn.m_bNameSet ? tIn.m_strEventId : std::string(tRow.m_pchMsg);
  const mt::APIType eType =
      tIn.m_nCtxType >= 0 ? static_cast<mt::APIType>(tIn.m_nCtxType) : tRow.m_eCtxType;

  // 1. payloads
  if (tRow.m_pchPayload != nullptr) {
    for (u32 i = 0; i < tRow.m_byPayloads && i < 2; i++) {
      const pb::Message* ptBody = pcMsg != nullptr ? pcMsg->GetBody(i) : nullptr;
      if (ptBody == nullptr || ptBody->GetDescriptor()->full_name() != tRow.m_pchPayload) {
        RestAnswerUnsent(strName, eType, nullptr, MT_REST_ERR_PAYLOAD,
                         std::string("payload ") + std::to_string(i) + " is not " + tRow.m_pchPayload);
        return tRow.m_bRet0OnBadPayload ? 0 : 1;
      }
      tIn.m_apBody[i] = ptBody;
    }
  }
  if (tRow.m_nApiId != 0) return SendSdkRow(tRow, tIn);

  // 2. context
  TRestReqContext* ptCtx = new TRestReqContext;
  ptCtx->m_strEventId = strName;
  ptCtx->m_eType = eType;
  if (tRow.m_bFullForm) {
    ptCtx->m_bFullForm = 1;
    if (tIn.m_pRoute != nullptr) {
      ptCtx->m_pReqPath = RestCopyReqPath(tIn.m_pRoute, tIn.m_wRouteNum);
      ptCtx->m_wReqPathNum = ptCtx->m_pReqPath != nullptr ? tIn.m_wRouteNum : 0;
    } else if (!tIn.m_bNoRoute && pcMsg != nullptr) {
      ptCtx->m_pReqPath = RestSaveReqPath(pcMsg, ptCtx->m_wReqPathNum);
    }
    ptCtx->m_bOwnReqPath = ptCtx->m_pReqPath != nullptr ? 1 : 0;
  }

  // 3. parameters (builders may fill the extra text first)
  CRestParamText cText(tRow.m_dwParamMax != 0 ? tRow.m_dwParamMax : MT_REST_PARAM_MAX);
  TSessionCopy tCopy;
  CopySession(tRow.m_eServer, tIn.m_pchAddr, &tCopy);
  for (const TRestParam& tParam : tRow.m_atParams) {
    if (tParam.m_eKind == emParamEnd) break;
    const pb::Message* ptSrc = tParam.m_byBody < 2 ? tIn.m_apBody[tParam.m_byBody] : nullptr;
    switch (tParam.m_eKind) {
      case emParamToken: cText.Append("account_token", tCopy.strToken); break;
      case emParamConst: cText.Append(tParam.m_pchName, tParam.m_pchSrc); break;
      case emParamText: {
        std::string str = ptSrc != nullptr ? RestFieldText(*ptSrc, tParam.m_pchSrc) : std::string();
        if ((tParam.m_byFlags & kIfSet) == 0 || !str.empty()) cText.Append(tParam.m_pchName, str);
        break;
      }
      case emParamNum: {
        s64 n = ptSrc != nullptr ? RestFieldNum(*ptSrc, tParam.m_pchSrc) : 0;
        if ((tParam.m_byFlags & kIfSet) == 0 || n != 0)
          cText.AppendInt(tParam.m_pchName, static_cast<s32>(n));
        break;
      }
      case emParamBuild: {
        u32 dwErr = tParam.m_pfBuild != nullptr ? tParam.m_pfBuild(tIn, cText) : 0;
        if (dwErr != 0 && cText.m_dwError == 0) cText.m_dwError = dwErr;
        break;
      }
      case emParamEnd: break;
    }
    if (cText.m_dwError != 0) break;
  }
  if (cText.m_dwError != 0)
    return Refuse(tRow, strName, eType, ptCtx, cText.m_dwError, cText.m_strWhy);
  if (cText.Failed())
    return Refuse(tRow, strName, eType, ptCtx, MT_REST_ERR_LIMIT, "parameters over their limit");
  if (!FillExtra(tRow, tIn, ptCtx))
    return Refuse(tRow, strName, eType, ptCtx, MT_REST_ERR_PAYLOAD, "no extra data");

  // 4. URL
  if (tCopy.strAddr.empty())
    return Refuse(tRow, strName, eType, ptCtx, MT_REST_ERR_BAD_VALUE, "no server address");
  std::string strUrl = tCopy.strScheme + "://" + tCopy.strAddr;
  const char* pchPath = tIn.m_pchPath != nullptr ? tIn.m_pchPath : tRow.m_pchPath;
  u32 dwArg = 0;
  for (const char* p = pchPath; *p != '\0'; p++) {
    if (p[0] == '%' && p[1] == 's') {
      const TRestField& tArg = tRow.m_atPathArgs[dwArg < 2 ? dwArg : 1];
      dwArg++;
      const pb::Message* ptSrc = tArg.m_byBody < 2 ? tIn.m_apBody[tArg.m_byBody] : nullptr;
      std::string strSeg = ptSrc != nullptr ? RestFieldText(*ptSrc, tArg.m_pchField) : std::string();
      // An empty id would address the collection itself (a delete of all).
      if (strSeg.empty())
        return Refuse(tRow, strName, eType, ptCtx, MT_REST_ERR_BAD_VALUE, "empty id in the path");
      strUrl += RestPathSegment(strSeg);
      p++;
    } else {
      strUrl.push_back(*p);
    }
  }
  const u32 dwUrlMax = tRow.m_dwUrlMax != 0 ? tRow.m_dwUrlMax : MT_REST_URL_MAX;
  if (strUrl.size() > dwUrlMax)
    return Refuse(tRow, strName, eType, ptCtx, MT_REST_ERR_LIMIT, "URL over its limit");
  if (!SchemeAllowed(tCopy.strScheme, strName))
    return Refuse(tRow, strName, eType, ptCtx, MT_REST_ERR_PLAIN_HTTP, "plain http is not allowed");

  // 5. hand-over: from here on the context is the request's
  const int nCb = tIn.m_nCallback >= 0 ? tIn.m_nCallback : tRow.m_eCallback;
  MtLogInfo(MT_REST_LOG_TAG, "[RestSendRow] %s %s %s", strName.c_str(), tRow.m_bPost ? "POST" : "GET",
            strUrl.c_str());
  g_dwSent++;
  if (strName == "Ev_MT_RestGetPlatformAccountToken_Req" || strName == mtmsgname::kRestPlatformApiLoginReq)
    RestNoteSignInRequest(ptCtx);
  // Before the call: the callback may run and free the context before it returns.
  RestNoteHandedOver(ptCtx);
  if (loHttpRequest(strUrl.c_str(), cText.Text(), tRow.m_bPost ? 1 : 0,
                    RestCallbackOf(static_cast<EmRestCallback>(nCb)), ptCtx, tCopy.ptCookies.get(),
                    MT_REST_COOKIE_NUM, tIn.m_ptDigest) != 0) {
    g_dwSent--;
    return Refuse(tRow, strName, eType, ptCtx, MT_REST_ERR_REFUSED, "the HTTP client refused it");
  }
  return 1;
}
