// ApiCallBack_: the completion callback of the platform API requests that
// answer in XML (account token, login, account service, directory, meeting
// and notification services) and of the notification poll.
#include <openssl/crypto.h>

#include <cinttypes>
#include <cstring>
#include <memory>

#include "redact/log_escape.h"
#include "httplib/wbParser.h"
#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtrestreaders.h"
#include "mtrestreplyinner.h"
#include "nex/nex.h"

namespace {

constexpr const char* kCaller = "ApiCallBack_";



std::string ChildText(const TiXmlElement* ptRoot, const char* pchName, bool* pbFound = nullptr) {
  uint32_t dwLen = 0;
  const char* pch = XmlGetChildText(pchName, ptRoot, &dwLen);
  if (pbFound != nullptr) *pbFound = pch != nullptr;
  return pch != nullptr ? std::string(pch, dwLen) : std::string();
}

// The login answered without a user name, a failed status or an unreadable
// body: the login ends here and both digest flags go back to 0.
void EndLogin(const TRestReqContext* ptCtx, u32 dwCode) {
  MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_] Ev_MT_RestPlatformAPILogin_Rsp no");
  RestDigestLoginSucceeded();
  mt::TRestErrorInfo tInfo;
  RestFillXmlErrorInfo(tInfo, dwCode, ptCtx->m_eType, nullptr, nullptr);
  RestPostReply(nullptr, false, mtmsgname::kRestPlatformApiLoginRsp, {&tInfo});
}

// ---- Sign-in rows --------------------------------------------------------------------------

void OnAccountTokenRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  bool bFound = false;
  std::string strToken = ChildText(ptRoot, "accountToken", &bFound);
  if (!bFound || !RestTokenTextOk(strToken)) {
    RestPostErrorReply(MT_REST_ERR_UNREADABLE, "Ev_MT_RestGetPlatformAccountToken_Rsp", mt::emPlatformAPI);
    return;
  }
  RestStoreAccountToken(strToken);
  mt::TRestErrorInfo tInfo;
  tInfo.set_errorid(MT_REST_OK);
  mt::TString tToken;
  tToken.set_value(RestStoredAccountToken());
  RestPostReply(nullptr, false, "Ev_MT_RestGetPlatformAccountToken_Rsp", {&tInfo, &tToken});
  RestLoginState().m_bAccountToken = 1;
  OPENSSL_cleanse(&strToken[0], strToken.size());
}

void OnLoginRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx) {
  bool bFound = false;
  std::string strUser = ChildText(ptRoot, "username", &bFound);
  if (!bFound) {
    EndLogin(ptCtx, MT_REST_ERR_UNREADABLE);
    return;
  }
  if (strUser.size() > 64) strUser.resize(64);
  mt::TRestErrorInfo tInfo;
  tInfo.set_errorid(MT_REST_OK);
  mt::TString tUser;
  tUser.set_value(strUser);
  RestPostReply(nullptr, false, mtmsgname::kRestPlatformApiLoginRsp, {&tInfo, &tUser});
  MtLogInfo(MT_REST_LOG_TAG, "Register platform successful");
  RestDigestLoginSucceeded();
  RestLoginState().m_bPlatformSession = 1;
}

// The four readers that read the body again through a web SDK reader.
typedef void (*TRestBodyReader)(const char* body, uint64_t bodyLen, const TRestReqContext* ptCtx);
struct TDispatchRow {
  const char* pchEvent;
  const char* pchReader;  // the reader's name, for the log line
  TRestXmlReader pfReader;
  TRestBodyReader pfBody;
};
constexpr TDispatchRow kDispatch[] = {
    {"Ev_MT_RestGetPlatformAccountToken_Req", "account token", &OnAccountTokenRsp, nullptr},
    {mtmsgname::kRestPlatformApiLoginReq, "platform API login", &OnLoginRsp, nullptr},
    {"Ev_MT_RestGetAccountInfo_Req", "OnRestGetAccountInfoRsp", &OnRestGetAccountInfoRsp, nullptr},
    {"Ev_MT_RestQueryUserInfo_Req", "OnRestQueryUserInfoRsp", &OnRestQueryUserInfoRsp, nullptr},
    {"Ev_MT_RestUserListByStr_Req", "OnRestUserListByStrRsp", &OnRestUserListByStrRsp, nullptr},
    {"Ev_MT_RestConditionQuery_Req", "OnRestConditionQueryRsp", &OnRestConditionQueryRsp, nullptr},
    {"Ev_MT_RestUpdateAccountInfo_Req", "OnRestUpdateAccountInfoRsp", &OnRestUpdateAccountInfoRsp,
     nullptr},
    {"Ev_MT_RestUpdatePassword_Req", "OnRestUpdatePasswordRsp", &OnRestUpdatePasswordRsp, nullptr},
    {"Ev_MT_RestMotifyUserPortrait_Req", "OnRestMotifyUserPortraitRsp",
     &OnRestMotifyUserPortraitRsp, nullptr},
    {"Ev_MT_RestUpdateBrief_Req", "OnRestUpdateBriefRsp", &OnRestUpdateBriefRsp, nullptr},
    {"Ev_MT_RestPassWordByMail_Req", "OnRestPassWordByMailRsp", &OnRestPassWordByMailRsp, nullptr},
    {"Ev_MT_RestGetSharedDirectoryVer_Req", "OnSharedDirectoryVersionRsp",
     &OnSharedDirectoryVersionRsp, nullptr},
    {"Ev_MT_RestGetSharedDirectory_Req", "OnSharedDirectoryRsp", &OnSharedDirectoryRsp, nullptr},
    {"Ev_MT_RestGetDepartmentVersion_Req", "OnRestGetDepartmentVersionRsp",
     &OnRestGetDepartmentVersionRsp, nullptr},
    {"Ev_MT_RestGetDepartmentAll_Req", "OnRestGetDepartmentAllRsp", &OnRestGetDepartmentAllRsp,
     nullptr},
    {"Ev_MT_RestGetDepartmentCompany_Req", "OnRestGetDepartmentCompanyRsp",
     &OnRestGetDepartmentCompanyRsp, nullptr},
    {"Ev_MT_RestGetDepartmentUser_Req", "OnRestGetDepartmentUserRsp", &OnRestGetDepartmentUserRsp,
     nullptr},
    {"Ev_MT_RestGetCompanyEmployeeCount_Req", "OnRestGetCompanyEmployeeCountRsp",
     &OnRestGetCompanyEmployeeCountRsp, nullptr},
    {"Ev_MT_RestGetUserDomainAddressBookForPage_Req", "OnRestGetUserDomainAddressBookForPageRsp",
     &OnRestGetUserDomainAddressBookForPageRsp, nullptr},
    {"Ev_MT_RestGetPersonalTemplateList_Req", "OnRestGetPersonalTemplateListRsp",
     &OnRestGetPersonalTemplateListRsp, nullptr},
    {"Ev_MT_RestGetPersonalTemplateByID_Req", "OnRestGetPersonalTemplateByIDRsp",
     &OnRestGetPersonalTemplateByIDRsp, nullptr},
    {"Ev_MT_RestAddPersonalTemplate_Req", "OnRestAddPersonalTemplateRsp",
     &OnRestPersonalTemplateConfirmRsp, nullptr},
    {"Ev_MT_RestUpdatePersonalTemplate_Req", "OnRestUpdatePersonalTemplateRsp",
     &OnRestPersonalTemplateConfirmRsp, nullptr},
    {"Ev_MT_RestDelPersonalTemplate_Req", "OnRestDelPersonalTemplateRsp",
     &OnRestPersonalTemplateConfirmRsp, nullptr},
    {"Ev_MT_RestGetPublicTemplateList_Req", "OnRestGetPublicTemplateListRsp",
     &OnRestGetPublicTemplateListRsp, nullptr},
    {"Ev_MT_RestGetPublicTemplateByID_Req", "OnRestGetPublicTemplateByIDRsp",
     &OnRestGetPublicTemplateByIDRsp, nullptr},
    {"Ev_MT_RestAddPublicTemplate_Req", "OnRestAddPublicTemplateRsp",
     &OnRestPublicTemplateConfirmRsp, nullptr},
    {"Ev_MT_RestUpdatePublicTemplate_Req", "OnRestUpdatePublicTemplateRsp",
     &OnRestPublicTemplateConfirmRsp, nullptr},
    {"Ev_MT_RestDelPublicTemplate_Req", "OnRestDelPublicTemplateRsp",
     &OnRestPublicTemplateConfirmRsp, nullptr},
    {"Ev_MT_RestGetAllMonitors_Req", "OnRestGetAllMonitorsRsp", &OnRestGetAllMonitorsRsp, nullptr},
    {"Ev_MT_RestAppGetAllNotify_Req", "OnRestAppGetAllNotifyRsp", nullptr,
     &OnRestAppGetAllNotifyRsp},
    {"Ev_MT_RestAppClearNotify_Req", "OnRestAppClearNotifyRsp", &OnRestPlainConfirmRsp, nullptr},
    {"Ev_MT_RestAppClearAllMeetingNotify_Req", "OnRestAppClearAllMeetingNotifyRsp",
     &OnRestPlainConfirmRsp, nullptr},
    {"Ev_MT_RestMeetingUnlock_Req", "OnRestMeetingUnlockRsp", &OnRestPlainConfirmRsp, nullptr},
    {"Ev_MT_RestMeetingRegularFeed_Req", "OnRestMeetingRegularFeedRsp",
     &OnRestMeetingRegularFeedRsp, nullptr},
    {"Ev_MT_RestAddMeeting_Req", "OnRestAddMeetingRsp", &OnRestMeetingIdRsp, nullptr},
    {"Ev_MT_RestModifyMeeting_Req", "OnRestModifyMeetingRsp", &OnRestMeetingIdRsp, nullptr},
    {"Ev_MT_RestQueryFreeRooms_Req", "OnRestQueryFreeRoomsRsp", nullptr, &OnRestQueryFreeRoomsRsp},
    {"Ev_MT_RestQueryMeetingRegions_Req", "OnRestQueryMeetingRegionsRsp", nullptr,
     &OnRestQueryMeetingRegionsRsp},
    {"Ev_MT_RestLockMeetingRooms_Req", "OnRestLockMeetingRoomsRsp", nullptr,
     &OnRestLockMeetingRoomsRsp},
    {"Ev_MT_RestStartMeetingNow_Req", "OnRestStartMeetingNowRsp", &OnRestMeetingIdRsp, nullptr},
    {"Ev_MT_RestGetNotifyById_Req", "OnRestGetNotifyByIdRsp", &OnRestGetNotifyByIdRsp, nullptr},
    {"Ev_MT_RestGetMeetingInfo_Req", "OnRestGetMeetingInfoRsp", &OnRestGetMeetingInfoRsp, nullptr},
    {"Ev_MT_RestGetUserDomain_Req", "OnRestGetUserDomainRsp", &OnRestGetUserDomainRsp, nullptr},
    {"Ev_MT_RestGetUserDomainDepartments_Req", "OnRestGetUserDomainDepartmentsRsp",
     &OnRestGetUserDomainDepartmentsRsp, nullptr},
    {"Ev_MT_RestGetAllUserDomainUser_Req", "OnRestGetAllUserDomainUserRsp",
     &OnRestGetAllUserDomainUserRsp, nullptr},
    {"Ev_MT_RestGetGroupAllDepartmentUserCount_Req", "OnRestGetGroupAllDepartmentUserCountRsp",
     &OnRestGetGroupAllDepartmentUserCountRsp, nullptr},
    {"Ev_MT_RestGetGroup_Req", "OnRestGetGroupRsp", &OnRestGetGroupRsp, nullptr},
    {"Ev_MT_RestGetPublicGroupVersion_Req", "OnRestGetPublicGroupVersionRsp",
     &OnRestGetPublicGroupVersionRsp, nullptr},
    {"Ev_MT_RestGetPublicGroup_Req", "OnRestGetPublicGroupRsp", &OnRestGetPublicGroupRsp, nullptr},
    {"Ev_MT_RestGetPublicGroupUser_Req", "OnRestGetPublicGroupUserRsp",
     &OnRestGetPublicGroupUserRsp, nullptr},
};

// ---- Saved request data --------------------------------------------------------------------

u32 SavedRegularId(const TRestReqContext* ptCtx) {
  mt::TRegularFeed tFeed;
  if (ptCtx->m_pExtraData == nullptr ||
      !tFeed.ParseFromArray(ptCtx->m_pExtraData, static_cast<int>(ptCtx->m_dwExtraDataLen)))
    // Whether each pointer is set, never where it points.
    MtPrintf("SAFE_MEMCPY Invalid Param(pDst:%s,dwDstSize:%d,pSrc:%s,dwSrcSize:%d)(%s:(%d))!", "set",
             1024, ptCtx->m_pExtraData != nullptr ? "set" : "null", 1024, "mtrestApiCallBack",
             __LINE__);
  return tFeed.regularid();
}

u32 SavedMeetingId(const TRestReqContext* ptCtx) {
  if (ptCtx->m_pExtraData == nullptr) {
    MtPrintf("SAFE_MEMCPY Invalid Param(pDst:%s,dwDstSize:%d,pSrc:%s,dwSrcSize:%d)(%s:(%d))!", "set",
             16, "null", 16, "mtrestApiCallBack", __LINE__);
    return 0;
  }
  std::string str(ptCtx->m_pExtraData, strnlen(ptCtx->m_pExtraData, ptCtx->m_dwExtraDataLen));
  return static_cast<u32>(strtoul(str.c_str(), nullptr, 10));
}

// Failure and non-XML roads share their first rows: the regular feed and the
// meeting information carry the request's number.
bool PostNumberedError(const TRestReqContext* ptCtx, u32 dwCode) {
  const std::string& strEvent = ptCtx->m_strEventId;
  if (strEvent == "Ev_MT_RestMeetingRegularFeed_Req") {
    RestPostErrorReplyParam(dwCode, "Ev_MT_RestMeetingRegularFeed_Rsp", ptCtx->m_eType, SavedRegularId(ptCtx));
    return true;
  }
  if (strEvent == "Ev_MT_RestGetMeetingInfo_Req") {
    RestPostErrorReplyParam(dwCode, "Ev_MT_RestGetMeetingInfo_Rsp", ptCtx->m_eType, SavedMeetingId(ptCtx));
    return true;
  }
  return false;
}

// "Ev_MT_ImQueryAccountInfo_Rsp" with the account, then the account reply.
void PostAccountFailure(const TRestReqContext* ptCtx, const mt::TRestErrorInfo& tInfo,
                        const wbParserNS::t_wbParse_ErrorReply* ptRec) {
  mt::TMTAccountManagerSystem tAcc;
  if (!RestAccountFromContext(ptCtx, &tAcc)) {
    NexPrintf(1, 0, "[ApiCallBack_] : Ev_MT_RestGetAccountInfo_Rsp: Error! return!\n");
    return;
  }
  RestPostReply(nullptr, false, "Ev_MT_ImQueryAccountInfo_Rsp", {&tInfo, &tAcc});
  if (ptRec != nullptr)
    RestPostWbErrorReply("Ev_MT_RestGetAccountInfo_Rsp", *ptRec, mt::emPlatformAPI);
  else
    RestPostReply(nullptr, false, "Ev_MT_RestGetAccountInfo_Rsp", {&tInfo});
  tAcc.mutable_password()->assign(tAcc.password().size(), '\0');
}

void FailureRoad(const TRestReqContext* ptCtx, int64_t status, const char* headers, uint64_t headersLen) {
  const std::string& strEvent = ptCtx->m_strEventId;
  MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_] error code[%d] strEventId[%s]", static_cast<int>(status),
             strEvent.c_str());
  const u32 dwCode = static_cast<u32>(status > 0 ? status : 0);
  if (strEvent == "Ev_MT_RestGetCometdMessage_Cmd") return;
  if (strEvent.empty()) {
    // The heartbeat: the login handler arms its retry on this notification.
    mt::TRestErrorInfo tInfo;
    tInfo.set_errorid(dwCode);
    tInfo.set_apitype(ptCtx->m_eType);
    RestPostReply(nullptr, false, "Ev_MT_RestApiHeartBeatErr_Ntf", {&tInfo});
    return;
  }
  if (PostNumberedError(ptCtx, dwCode)) return;
  if (strEvent == "Ev_MT_RestGetAccountInfo_Req") {
    mt::TRestErrorInfo tInfo;
    tInfo.set_errorid(dwCode);
    PostAccountFailure(ptCtx, tInfo, nullptr);
    return;
  }
  if (strEvent == mtmsgname::kRestPlatformApiLoginReq) {
    RestLoginFailed(ptCtx, status, headers, headersLen, "WWW-Authenticate: Digest_SM3", kCaller);
    return;
  }
  const std::string strRsp = RestRspName(strEvent);
  if (!strRsp.empty()) RestPostErrorReply(dwCode, strRsp, ptCtx->m_eType);
}

void NonXmlRoad(const TRestReqContext* ptCtx) {
  if (PostNumberedError(ptCtx, MT_REST_ERR_UNREADABLE)) return;
  if (ptCtx->m_strEventId == mtmsgname::kRestPlatformApiLoginReq) {
    EndLogin(ptCtx, MT_REST_ERR_UNREADABLE);
    return;
  }
  const std::string strRsp = RestRspName(ptCtx->m_strEventId);
  if (!strRsp.empty()) RestPostErrorReply(MT_REST_ERR_UNREADABLE, strRsp, ptCtx->m_eType);
}

void XmlErrorRoad(const TRestReqContext* ptCtx, const TiXmlElement* ptRoot, const char* body, uint64_t bodyLen) {
  const std::string& strEvent = ptCtx->m_strEventId;
  MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_] xml error code[%d] strEventId[%s]", 200, strEvent.c_str());
  wbParserNS::t_wbParse_ErrorReply tRec;
  memset(&tRec, 0, sizeof(tRec));
  const std::string strRequest = ChildText(ptRoot, "request"), strCode = ChildText(ptRoot, "code");
  NexStrCopyN(tRec.request, strRequest.data(), strRequest.size());
  NexStrCopyN(tRec.codeText, strCode.data(), strCode.size());
  struct TNumbered {
    const char* pchEvent;
    const char* pchChild;
    const char* pchRsp;
  };
  static constexpr TNumbered kNumbered[] = {
      {"Ev_MT_RestMeetingRegularFeed_Req", "regularId", "Ev_MT_RestMeetingRegularFeed_Rsp"},
      {"Ev_MT_RestGetMeetingInfo_Req", "meetingId", "Ev_MT_RestGetMeetingInfo_Rsp"},
      {"Ev_MT_RestModifyMeeting_Req", "meetingId", "Ev_MT_RestModifyMeeting_Rsp"},
  };
  for (const TNumbered& r : kNumbered) {
    if (strEvent != r.pchEvent) continue;
    const u64 qw = static_cast<u64>(strtoull(ChildText(ptRoot, r.pchChild).c_str(), nullptr, 10));
    tRec.params[0] = static_cast<u32>(qw & 0xFFFFFFFFu);
    tRec.params[1] = static_cast<u32>(qw >> 32);
    RestPostWbErrorReply(r.pchRsp, tRec, mt::emPlatformAPI);
    return;
  }
  if (strEvent == "Ev_MT_RestGetAccountInfo_Req") {
    wbParserNS::t_wbParse_ErrorReply* ptParsed =
        wbParseErrorReply(body, static_cast<uint32_t>(bodyLen > 0xFFFFFFFFu ? 0xFFFFFFFFu : bodyLen), nullptr, nullptr);
    if (ptParsed == nullptr) return;
    mt::TRestErrorInfo tInfo;
    tInfo.set_errorinfo(std::string(ptParsed->error, strnlen(ptParsed->error, sizeof(ptParsed->error))));
    tInfo.set_errorid(static_cast<u32>(strtoll(ptParsed->codeText, nullptr, 10)));
    PostAccountFailure(ptCtx, tInfo, ptParsed);
    wbFreeErrorReply(ptParsed);
    return;
  }
  const std::string strRsp = RestRspName(strEvent);
  if (strRsp.empty()) return;
  const std::string strError = ChildText(ptRoot, "error");
  NexStrCopyN(tRec.error, strError.data(), strError.size());
  MtLogInfo(MT_REST_LOG_TAG, "Get <code> = %s",
            redact::escapeForLog(std::string_view(tRec.codeText, strnlen(tRec.codeText, sizeof tRec.codeText)))
                .c_str());
  if (strEvent == mtmsgname::kRestPlatformApiLoginReq) RestDigestLoginSucceeded();
  RestPostWbErrorReply(strRsp, tRec, ptCtx->m_eType);
}

void SuccessRoad(const TRestReqContext* ptCtx, const char* body, uint64_t bodyLen) {
  const std::string& strEvent = ptCtx->m_strEventId;
  if (strEvent == "Ev_MT_RestGetCometdMessage_Cmd") {
    OnRestGetCometdMessageRsp(body, bodyLen);
    return;
  }
  const std::string strBody(body, static_cast<size_t>(bodyLen));
  TRestXmlPtr ptRoot(XmlParseRoot(strBody.c_str(), kCaller));
  if (ptRoot == nullptr) {
    NonXmlRoad(ptCtx);
    return;
  }
  const char* pchRoot = XmlNodeValue(ptRoot.get());
  if (pchRoot != nullptr && strcmp(pchRoot, "errorCode") == 0) {
    XmlErrorRoad(ptCtx, ptRoot.get(), strBody.c_str(), strBody.size());
    return;
  }
  for (const TDispatchRow& r : kDispatch) {
    if (strEvent != r.pchEvent) continue;
    MtLogDebug(MT_REST_LOG_TAG, "[ApiCallBack_] %s reads %s", strEvent.c_str(), r.pchReader);
    if (r.pfBody != nullptr)
      r.pfBody(strBody.c_str(), strBody.size(), ptCtx);
    else
      r.pfReader(ptRoot.get(), ptCtx);
    return;
  }
}

}  // namespace

unsigned RestApiDispatchCount() { return sizeof(kDispatch) / sizeof(kDispatch[0]); }

bool RestApiDispatchHas(const std::string& strEvent) {
  for (const TDispatchRow& r : kDispatch)
    if (strEvent == r.pchEvent) return true;
  return false;
}

int ApiCallBack_(int result, int64_t replyStatus, const char* body, uint64_t bodyLen, const char* headers,
                 uint64_t headersLen, void* context) {
  const int64_t status = RestReplyStatus(result, replyStatus, "ApiCallBack_");
  if (status == 200 && headersLen != 0) RestReplySaveCookies(headers, headersLen);
  TRestCtxPtr ptCtx(static_cast<TRestReqContext*>(context));
  if (ptCtx == nullptr) {
    NexPrintf(1, 0, "[ApiCallBack_] : pParam = NULL: Error! return!\n");
    return 0;
  }
  MtLogDebug(MT_REST_LOG_TAG, "[ApiCallBack_ ]strEventId[%s] dwCode[%d]", ptCtx->m_strEventId.c_str(),
             static_cast<int>(status));
  try {
    if (status == 200 && body != nullptr && bodyLen != 0)
      SuccessRoad(ptCtx.get(), body, bodyLen);
    else
      FailureRoad(ptCtx.get(), status, headers, headersLen);
  } catch (const std::exception& e) {
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_] strEventId[%s] reading failed: %s", ptCtx->m_strEventId.c_str(),
               e.what());
    const std::string strRsp = RestRspName(ptCtx->m_strEventId);
    if (!strRsp.empty()) RestPostErrorReply(MT_REST_ERR_UNREADABLE, strRsp, ptCtx->m_eType);
  }
  return 0;
}
