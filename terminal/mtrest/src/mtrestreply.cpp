// The least reply side: cookies, the account token, the login's digest
// challenge, a bare "_Rsp" per request and the release of everything a
// request owns, on every road.
#include "mtrest/mtrestreply.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <openssl/crypto.h>

#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtrestinner.h"

namespace {

enum EmKind { kApi, kMeeting, kVConf, kPush };

struct TTemplate {
  bool bUsed = false;
  void* pRecord = nullptr;  // the process-wide record of the id
};
TTemplate g_atTemplates[kWbSdkApiCount + 1];
std::once_flag g_cTableOnce;

bool EmptySlot(int nApiId) {
  return nApiId < 2 || nApiId > kWbSdkApiCount || nApiId == 73 || nApiId == 74 || nApiId == 75 ||
         nApiId == 87;
}

void PortraitStatusCallback(int32_t state, int32_t result, void* userData, TWbSdkRequest* request);
void PortraitBodyCallback(int64_t status, const char* body, uint64_t length, void* userData);

void FillHeader(int nApiId, void* pParam) {
  auto* ptHeader = static_cast<TWbSdkParamHeader*>(pParam);
  ptHeader->statusCallback = nApiId == 53 ? &PortraitStatusCallback : &RestWbStatusCallback;
  ptHeader->bodyCallback = nApiId == 53 ? &PortraitBodyCallback : &RestWbBodyCallback;
  ptHeader->replyValue = static_cast<uint64_t>(nApiId);
}

bool IsOk(int result, int64_t status, uint64_t bodyLen) { return result == 0 && status == 200 && bodyLen > 0; }

u32 ErrorId(int result, int64_t status) {
  if (result != 0 || status == 0) return MT_REST_ERR_TRANSFER;
  return status == 200 ? 1000u : static_cast<u32>(status);
}

void Post(const std::string& strName, u32 dwErr, mt::APIType eType, const TRestReqContext* ptCtx,
          bool bRoute) {
  if (strName.empty()) return;
  CMtMsg cMsg;
  if (bRoute && ptCtx != nullptr && ptCtx->m_bFullForm != 0)
    RestRestoreReqPath(&cMsg, ptCtx->m_pReqPath, ptCtx->m_wReqPathNum);
  cMsg.SetMsgId(strName);
  mt::TRestErrorInfo tErr;
  tErr.set_errorid(dwErr);
  if (dwErr != 1000) tErr.set_apitype(eType);
  cMsg.AddBody(&tErr);
  RestPostToDispatch(cMsg);
}

// A member of the reply: XML child text for the platform API, JSON member for /api/v1.
bool ReplyMember(EmKind eKind, const char* body, uint64_t len, const char* pchXml, const char* pchJson,
                 std::string* pstrOut) {
  std::string strBody(body, static_cast<size_t>(len));
  if (eKind == kApi) {
    TiXmlElement* ptRoot = XmlParseRoot(strBody.c_str(), "rest");
    if (ptRoot == nullptr) return false;
    uint32_t dwLen = 0;
    const char* pch = XmlGetChildText(pchXml, ptRoot, &dwLen);
    bool bFound = pch != nullptr;
    if (bFound) pstrOut->assign(pch, dwLen);
    XmlFreeNode(ptRoot);
    return bFound;
  }
  Json::CharReaderBuilder cBuilder;
  Json::Value tRoot;
  std::string strErr;
  std::unique_ptr<Json::CharReader> pcReader(cBuilder.newCharReader());
  if (!pcReader->parse(strBody.data(), strBody.data() + strBody.size(), &tRoot, &strErr) ||
      !tRoot.isObject() || !tRoot.get("success", false).asBool())
    return false;
  if (pchJson == nullptr) return true;
  const Json::Value& tValue = tRoot[pchJson];
  if (!tValue.isString()) return false;
  *pstrOut = tValue.asString();
  return true;
}

int Reply(EmKind eKind, int result, int64_t status, const char* body, uint64_t bodyLen,
          const char* headers, uint64_t headersLen, void* context) {
  if ((status == 200 || eKind == kPush) && headersLen != 0) RestSaveCookiesOf(headers, headersLen);
  auto* ptCtx = static_cast<TRestReqContext*>(context);
  if (ptCtx == nullptr) {
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_] : pParam = NULL: Error! return!");
    return 0;
  }
  const std::string& strEvent = ptCtx->m_strEventId;
  const bool bRoute = eKind != kApi;
  if (strEvent == "Ev_MT_RestGetPlatformAccountToken_Req") {
    std::string strToken;
    if (IsOk(result, status, bodyLen) &&
        ReplyMember(eKind, body, bodyLen, "accountToken", "account_token", &strToken)) {
      {
        CRestLock cLock;
        char* pch = RestSession().m_achToken;
        memset(pch, 0, MT_REST_TOKEN_MAX + 1);
        memcpy(pch, strToken.data(), strToken.size() < MT_REST_TOKEN_MAX ? strToken.size() : MT_REST_TOKEN_MAX);
      }
      OPENSSL_cleanse(&strToken[0], strToken.size());
      Post("Ev_MT_RestGetPlatformAccountToken_Rsp", 1000, ptCtx->m_eType, ptCtx, false);
    } else {
      Post("Ev_MT_RestGetPlatformAccountToken_Rsp", IsOk(result, status, bodyLen) ? 10000u : ErrorId(result, status),
           ptCtx->m_eType, ptCtx, false);
    }
  } else if (strEvent == "Ev_MT_RestPlatformAPILogin_Req") {
    std::string strUser;
    if (result == 0 && status == 401 && headersLen != 0) {
      const char* pchPrefix = eKind == kMeeting ? "WWW-Authenticate: Digest" : "WWW-Authenticate: Digest_SM3";
      const bool bFirst = ptCtx->m_eType == mt::emPlatformAPI;
      // A re-posted login answers; a refused answer ends the attempt as refused credentials.
      if (!RestTakeDigestChallenge(headers, headersLen, pchPrefix, bFirst))
        Post("Ev_MT_RestPlatformAPILogin_Rsp", 401, mt::emPlatformAPI, ptCtx, false);
    } else if (IsOk(result, status, bodyLen) &&
               ReplyMember(eKind, body, bodyLen, "username", nullptr, &strUser)) {
      RestDigestLoginSucceeded();
      Post("Ev_MT_RestPlatformAPILogin_Rsp", 1000, mt::emPlatformAPI, ptCtx, false);
    } else {
      Post("Ev_MT_RestPlatformAPILogin_Rsp", IsOk(result, status, bodyLen) ? 10000u : ErrorId(result, status),
           mt::emPlatformAPI, ptCtx, false);
    }
  } else if (strEvent.empty()) {
    // The heartbeat names no request; its failure reaches the login handler.
    if (!IsOk(result, status, bodyLen))
      Post("Ev_MT_RestApiHeartBeatErr_Ntf", ErrorId(result, status), ptCtx->m_eType, ptCtx, false);
  } else {
    Post(RestRspName(strEvent), ErrorId(result, status), ptCtx->m_eType, ptCtx, bRoute);
  }
  RestFreeContext(ptCtx);
  return 0;
}

// The request name of a web SDK API id, from the handlers' tables.
std::string ApiRequestName(int nApiId) {
  for (const TRestTable* ptTable : {&RestRosterTable(), &RestMeetingTable()})
    for (u32 i = 0; i < ptTable->m_dwCount; i++)
      if (ptTable->m_ptRows[i].m_nApiId == nApiId) return ptTable->m_ptRows[i].m_pchMsg;
  return std::string();
}

void PostSdkAnswer(int nApiId, int64_t status) {
  const bool bRoster = nApiId == 53 || nApiId == 55 || nApiId == 71;
  Post(RestRspName(ApiRequestName(nApiId)),
       status == 0 ? MT_REST_ERR_TRANSFER : (status == 200 ? 1000u : static_cast<u32>(status)),
       bRoster ? mt::emPlatformAPI : mt::emMeetingAPI, nullptr, false);
}

// API 53's user data is the portrait record, which carries the request object.
void PortraitStatusCallback(int32_t state, int32_t /*result*/, void* userData, TWbSdkRequest* request) {
  if (state != 4 || userData == nullptr) return;
  auto* ptRec = static_cast<TRestPortraitRecord*>(userData);
  RestReleaseSdkRequest(ptRec->m_ptRequest != nullptr ? ptRec->m_ptRequest : request);
  delete ptRec;
}

void PortraitBodyCallback(int64_t status, const char* /*body*/, uint64_t /*length*/, void* userData) {
  if (userData == nullptr) return;
  PostSdkAnswer(53, status);
}

}  // namespace

void InitRestApiTable() {
  std::call_once(g_cTableOnce, [] {
    for (int n = 1; n <= kWbSdkApiCount; n++) {
      if (EmptySlot(n)) continue;
      g_atTemplates[n].bUsed = true;
      g_atTemplates[n].pRecord = calloc(1, wbParamsSize(n));
      if (g_atTemplates[n].pRecord != nullptr) FillHeader(n, g_atTemplates[n].pRecord);
    }
  });
}

int RestClearApiParam(int apiId, void* pParam) {
  if (apiId < 1 || apiId > kWbSdkApiCount || pParam == nullptr || !g_atTemplates[apiId].bUsed) return 0;
  memset(pParam, 0, wbParamsSize(apiId));
  FillHeader(apiId, pParam);
  return 1;
}

void* RestApiParamRecord(int apiId) {
  if (apiId < 1 || apiId > kWbSdkApiCount || !g_atTemplates[apiId].bUsed) return nullptr;
  return g_atTemplates[apiId].pRecord;
}

int ApiCallBack_(int result, int64_t status, const char* body, uint64_t bodyLen, const char* headers,
                 uint64_t headersLen, void* context) {
  return Reply(kApi, result, status, body, bodyLen, headers, headersLen, context);
}
int ApiCallBack_Meeting(int result, int64_t status, const char* body, uint64_t bodyLen,
                        const char* headers, uint64_t headersLen, void* context) {
  return Reply(kMeeting, result, status, body, bodyLen, headers, headersLen, context);
}
int VConfApiCallBack_(int result, int64_t status, const char* body, uint64_t bodyLen,
                      const char* headers, uint64_t headersLen, void* context) {
  return Reply(kVConf, result, status, body, bodyLen, headers, headersLen, context);
}
int PushApiCallBack_(int result, int64_t status, const char* body, uint64_t bodyLen,
                     const char* headers, uint64_t headersLen, void* context) {
  return Reply(kPush, result, status, body, bodyLen, headers, headersLen, context);
}

void RestWbStatusCallback(int32_t state, int32_t /*result*/, void* userData, TWbSdkRequest* request) {
  if (state != 4 || userData == nullptr) return;
  RestReleaseSdkRequest(request);
}

void RestWbBodyCallback(int64_t status, const char* /*body*/, uint64_t /*length*/, void* userData) {
  if (userData == nullptr) return;
  const auto* ptReq = static_cast<const TWbSdkRequest*>(userData);
  PostSdkAnswer(ptReq->apiId, status);
}
