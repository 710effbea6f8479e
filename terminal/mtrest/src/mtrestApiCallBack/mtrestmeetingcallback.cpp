// ApiCallBack_Meeting: the completion callback of the conference-management
// API ("/api/v1"): templates, conferences, recording, terminals, the account
// information, the API version, and for platform type 3 the account token,
// the digest login and the heartbeat.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <openssl/crypto.h>

#include <cstring>
#include <memory>

#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtrestreaders.h"
#include "mtrestreplyinner.h"
#include "structim.pb.h"

namespace pb = google::protobuf;

namespace {

constexpr const char* kCaller = "ApiCallBack_Meeting";
// The encoded user the account reply carries, with room to spare in a
// message of the bus.
constexpr size_t MT_REST_ACCOUNT_MAX = 16384;


mt::TRestErrorInfo Ok() {
  mt::TRestErrorInfo t;
  t.set_errorid(MT_REST_OK);
  return t;
}

mt::TString Text(const std::string& str) {
  mt::TString t;
  t.set_value(str);
  return t;
}

// Bounds the read by the stored length, so the saved text needs no terminating NUL and may also
// end early: a length of 8 over "4711" and a NUL gives "4711". Without extra data the result is an
// empty string. The delete rows take the template id from here and the version row the API type.
std::string SavedText(const TRestReqContext* ptCtx) {
  if (ptCtx->m_pExtraData == nullptr) return std::string();
  return std::string(ptCtx->m_pExtraData, strnlen(ptCtx->m_pExtraData, ptCtx->m_dwExtraDataLen));
}

// Goes out without a request context. AnswerFailure comes here when the event id is empty, which
// is how a heartbeat is told from a request that waits for an answer.
void PostHeartBeatErr(const mt::TRestErrorInfo& tInfo) {
  RestPostReply(nullptr, false, "Ev_MT_RestApiHeartBeatErr_Ntf", {&tInfo});
}

// ---- Event table -------------------------------------------------------------------------

enum EmRow {
  emRowToken,
  emRowLogin,
  emRowAccount,
  emRowWrite,    // "template_id", "description"; _Rsp and _Ntf
  emRowDelete,   // the request's template id; _Rsp and _Ntf
  emRowReading,  // the templates, conferences, recordings and terminals
  emRowCreateConf,
  emRowPlain,  // the success header alone
  emRowStartRecord,
  emRowStopRecord,
  emRowApiVersion,
};

// Ties a request name to a branch of RunRow. Several events can share a branch, because the names
// of their answers are derived from the event itself.
struct TEventRow {
  const char* pchEvent;
  EmRow eRow;
};

// ReplyRoad takes the first entry whose name equals the event id and hands it to RunRow. An event
// without an entry gets no answer to a successful reply. That is how a good heartbeat ends: its
// event id is empty and matches no row. A new request with a success answer therefore needs its
// line here.
constexpr TEventRow kEvents[] = {
    {"Ev_MT_RestGetPlatformAccountToken_Req", emRowToken},
    {mtmsgname::kRestPlatformApiLoginReq, emRowLogin},
    {"Ev_MT_RestGetAccountInfo_Req", emRowAccount},
    {"Ev_MT_RestCreatePersonalTemplate_Req", emRowWrite},
    {"Ev_MT_RestModifyPersonalTemplate_Req", emRowWrite},
    {"Ev_MT_RestDeletePersonalTemplate_Req", emRowDelete},
    {"Ev_MT_RestGetPersonalTemplatesList_Req", emRowReading},
    {"Ev_MT_RestGetPerTemplateByID_Req", emRowReading},
    {"Ev_MT_RestGetCommonTemplateList_Req", emRowReading},
    {"Ev_MT_RestCreateCommonTemplate_Req", emRowWrite},
    {"Ev_MT_RestGetCommonTemplateByID_Req", emRowReading},
    {"Ev_MT_RestModifyCommonTemplate_Req", emRowWrite},
    {"Ev_MT_RestDeleteCommonTemplate_Req", emRowDelete},
    {"Ev_MT_RestGetBookConferenceList_Req", emRowReading},
    {"Ev_MT_RestGetBookConferenceInfoByID_Req", emRowReading},
    {"Ev_MT_RestCreateConference_Req", emRowCreateConf},
    {"Ev_MT_RestStopConference_Req", emRowPlain},
    {"Ev_MT_RestGetConferenceList_Req", emRowReading},
    {"Ev_MT_RestGetInstantConfInfoByID_Req", emRowReading},
    {"Ev_MT_RestGetSimplePerTemplateByID_Req", emRowReading},
    {"Ev_MT_RestGetInviteMembersOfPerTemplate_Req", emRowReading},
    {"Ev_MT_RestGetMixInfoOfPerTemplate_Req", emRowReading},
    {"Ev_MT_RestGetVMPInfoOfPerTemplate_Req", emRowReading},
    {"Ev_MT_RestGetPollInfoOfPerTemplate_Req", emRowReading},
    {"Ev_MT_RestGetVIPInfoOfPerTemplate_Req", emRowReading},
    {"Ev_MT_RestStartRecord_Req", emRowStartRecord},
    {"Ev_MT_RestStopRecord_Req", emRowStopRecord},
    {"Ev_MT_RestGetRecordState_Req", emRowReading},
    {"Ev_MT_RestModifyRecordState_Req", emRowPlain},
    {"Ev_MT_RestGetRecordList_Req", emRowReading},
    {"Ev_MT_RestGetConfTerminalList_Req", emRowReading},
    {"Ev_MT_GetAPIVersion_Req", emRowApiVersion},
};

// ---- Rows ----------------------------------------------------------------------------------

void AccountInfo(const Json::Value& tRoot, const TRestReqContext* ptCtx) {
  // Pairs a JSON member with the setter that takes its text, so one loop can fill the whole user.
  // The declared pointer type also selects the std::string overload of each generated setter.
  struct TMember {
    const char* pchJson;
    void (mt::TMTWbParse_Velt_EntUser::*pfSet)(const std::string&);
  };
  static const TMember kMembers[] = {
      {"stid", &mt::TMTWbParse_Velt_EntUser::set_stid},
      {"account", &mt::TMTWbParse_Velt_EntUser::set_account},
      {"email", &mt::TMTWbParse_Velt_EntUser::set_entmail},
      {"e164", &mt::TMTWbParse_Velt_EntUser::set_e164},
      {"mobile", &mt::TMTWbParse_Velt_EntUser::set_mobilenum},
      {"name", &mt::TMTWbParse_Velt_EntUser::set_entname},
      {"jid", &mt::TMTWbParse_Velt_EntUser::set_jid},
      {"device_type", &mt::TMTWbParse_Velt_EntUser::set_devicetype},
      {"user_domain_stid", &mt::TMTWbParse_Velt_EntUser::set_userdomainstid},
      {"ext_num", &mt::TMTWbParse_Velt_EntUser::set_extnum},
  };
  mt::TMTWbParse_Velt_EntUser tUser;
  const Json::Value& tData = RestJsonMember(tRoot, "result_data");
  // A "result_data" that is missing or of another type is turned into the null value here, so the
  // one isObject test below covers both levels.
  const Json::Value& tObj = tData.isObject() ? RestJsonMember(tData, "user") : Json::Value::nullSingleton();
  std::string strUnread;
  if (tObj.isObject()) {
    // Three outcomes for a member: text is stored, a missing or null one is passed over in
    // silence, and another type is remembered by name. With "stid" as "7" and "mobile" as the
    // number 123, the stid is set, the mobile number stays empty and strUnread becomes "mobile".
    for (const TMember& m : kMembers) {
      const Json::Value& v = RestJsonMember(tObj, m.pchJson);
      if (v.isString()) {
        (tUser.*m.pfSet)(v.asString());
      } else if (!v.isNull()) {
        strUnread += strUnread.empty() ? m.pchJson : std::string(", ") + m.pchJson;
      }
    }
    // Read apart from the table because it is a truth value; another type leaves the field unset
    // and is not reported.
    const Json::Value& tAdmin = RestJsonMember(tObj, "default_user_domain_admin");
    if (tAdmin.isBool()) tUser.set_defaultuserdomainadmin(tAdmin.asBool());
    // Names only: the values are the account's.
    if (!strUnread.empty())
      MtLogWarn(MT_REST_LOG_TAG, "[%s] account information: %s not text, left empty", kCaller,
                strUnread.c_str());
  } else {
    MtLogWarn(MT_REST_LOG_TAG, "[%s] account information without a user object: nothing of it read",
              kCaller);
  }
  // The account is shown by its name: without it the reply is no account
  // information (whose account it is, the sign-in checks by the stid).
  const bool bWhole = tObj.isObject() && !tUser.entname().empty() && tUser.ByteSizeLong() <= MT_REST_ACCOUNT_MAX;
  mt::TRestErrorInfo tInfo = Ok();
  // Fails on a missing user object, an empty name or an encoded size above 16384 bytes. The size
  // is measured on the filled message, so this has to follow the reading.
  if (!bWhole) {
    MtLogWarn(MT_REST_LOG_TAG, "[%s] account information unreadable: answered as a failure", kCaller);
    tInfo.set_errorid(MT_REST_ERR_UNREADABLE);
    tInfo.set_apitype(mt::emPlatformAPI);
    tInfo.set_errorinfo("the account information could not be read");
    // Drops what was read so far: the failure answer still has both parts, but its user is empty
    // rather than half filled.
    tUser.Clear();
  }
  RestPostReply(ptCtx, false, "Ev_MT_RestGetAccountInfo_Rsp", {&tInfo, &tUser});
}

// Answers a reply that ReplyRoad has found to be a JSON object with "success" set. Exceptions from
// the JSON readers are mostly left to ApiCallBack_Meeting, which turns them into the unreadable
// answer.
void RunRow(const TEventRow& tRow, const Json::Value& tRoot, const TRestReqContext* ptCtx) {
  const std::string strRsp = RestRspName(ptCtx->m_strEventId);
  // Swaps the last four characters, which are expected to be "_Rsp": "Ev_MT_RestStopRecord_Rsp"
  // gives "Ev_MT_RestStopRecord_Ntf". Rows that notify as well as answer use it.
  const std::string strNtf = strRsp.substr(0, strRsp.size() - 4) + "_Ntf";
  mt::TRestErrorInfo tOk = Ok();
  switch (tRow.eRow) {
    case emRowToken: {
      const Json::Value& v = RestJsonMember(tRoot, "account_token");
      // The check comes before the store, so an unusable token does not replace the one already
      // held.
      if (!v.isString() || !RestTokenTextOk(v.asString())) {
        MtLogWarn(MT_REST_LOG_TAG, "[%s] account token %s: answered as a failure", kCaller,
                  v.isString() ? "not a token of at most 128 printable characters" : "missing");
        RestPostErrorReply(MT_REST_ERR_UNREADABLE, "Ev_MT_RestGetPlatformAccountToken_Rsp", mt::emPlatformAPI);
        return;
      }
      RestStoreAccountToken(v.asString());
      mt::TString tToken = Text(RestStoredAccountToken());
      // The answer carries the token as read back from the store, not the text of the reply. The
      // login state is marked only after the store and the answer.
      RestPostReply(ptCtx, false, "Ev_MT_RestGetPlatformAccountToken_Rsp", {&tOk, &tToken});
      RestLoginState().m_bAccountToken = 1;
      // Overwrites the local copy through OpenSSL because a plain memset on an object about to die
      // may be optimised away. It must stay behind the post, which still reads the token.
      OPENSSL_cleanse(&(*tToken.mutable_value())[0], tToken.value().size());
      return;
    }
    case emRowLogin: {
      mt::TString tUser = Text(RestJsonText(RestJsonMember(tRoot, "username")));
      mt::TString tToken = Text(RestJsonText(RestJsonMember(tRoot, "token")));
      // Both limits are tested before anything is posted, so a bad token or an overlong user name
      // leads to one failure answer and no token notification.
      if (!RestTokenTextOk(tToken.value()) || tUser.value().size() > MT_REST_TOKEN_MAX) {
        MtLogWarn(MT_REST_LOG_TAG, "[%s] platform login: no token of at most 128 printable characters, or a "
                  "user name over 128 bytes: answered as a failure", kCaller);
        RestDigestLoginSucceeded();  // the next login starts afresh
        RestPostErrorReply(MT_REST_ERR_UNREADABLE, mtmsgname::kRestPlatformApiLoginRsp, mt::emPlatformAPI);
        return;
      }
      // The answer names the user only. The token travels by itself in the notification that
      // follows, after the login has been closed, and its local copy is overwritten last.
      RestPostReply(ptCtx, false, mtmsgname::kRestPlatformApiLoginRsp, {&tOk, &tUser});
      RestDigestLoginSucceeded();
      RestPostReply(ptCtx, false, mtmsgname::kIsvTokenNtf, {&tToken});
      OPENSSL_cleanse(&(*tToken.mutable_value())[0], tToken.value().size());
      return;
    }
    case emRowAccount: AccountInfo(tRoot, ptCtx); return;
    case emRowWrite: {
      mt::TString tId = Text(RestJsonText(RestJsonMember(tRoot, "template_id")));
      // The service's description rides in the error text of a success header. The notification
      // after the answer carries the id alone, without a header.
      tOk.set_errorinfo(RestJsonText(RestJsonMember(tRoot, "description")));
      RestPostReply(ptCtx, true, strRsp, {&tOk, &tId});
      RestPostReply(ptCtx, false, strNtf, {&tId});
      return;
    }
    case emRowDelete: {
      // The id is the one saved with the request; the reply body is not asked for it. The sender
      // therefore has to store the id in the context.
      mt::TString tId = Text(SavedText(ptCtx));
      RestPostReply(ptCtx, true, strRsp, {&tOk, &tId});
      RestPostReply(ptCtx, false, strNtf, {&tId});
      return;
    }
    case emRowReading:
      RestConfReading(ptCtx->m_strEventId, tRoot, ptCtx);
      return;
    case emRowCreateConf: {
      const Json::Value& tData = RestJsonMember(tRoot, "result_data");
      // A conference without a textual "e164" is still answered as a success, with an empty value
      // in both messages.
      const Json::Value& tE164 = tData.isObject() ? RestJsonMember(tData, "e164") : Json::Value::nullSingleton();
      mt::TString tValue = Text(tE164.isString() ? tE164.asString() : std::string());
      RestPostReply(ptCtx, true, strRsp, {&tOk, &tValue});
      RestPostReply(ptCtx, false, strNtf, {&tValue});
      return;
    }
    case emRowPlain: RestPostReply(ptCtx, true, strRsp, {&tOk}); return;
    case emRowStartRecord: {
      mt::TString tId;
      // Caught here so that an unreadable "rec_id" still gives the success answer and the
      // notification, with an empty id. Left to the outer handler, the request would be answered
      // as unreadable.
      try {
        tId.set_value(RestJsonText(RestJsonMember(tRoot, "rec_id")));
      } catch (const CRestJsonError& e) {
        MtLogError(MT_REST_LOG_TAG, " Json to rec_id [%s]", e.what());
        tId.set_value("");
      }
      RestPostReply(ptCtx, true, strRsp, {&tOk, &tId});
      RestPostReply(ptCtx, false, strNtf, {&tId});
      return;
    }
    case emRowStopRecord:
      RestPostReply(ptCtx, true, strRsp, {&tOk});
      RestPostReply(ptCtx, false, strNtf, {});
      return;
    case emRowApiVersion: {
      mt::TMTAPIVersionInfo tVer;
      tVer.set_apitype(SavedText(ptCtx));
      tVer.set_version(RestJsonText(RestJsonMember(tRoot, "version")));
      const s64 ll = RestJsonInt(RestJsonMember(tRoot, "api_level"));
      // Values that do not fit 32 unsigned bits become 0 instead of wrapping: -1 and 4294967296
      // both give 0, while 4294967295 is kept.
      tVer.set_api_level(ll < 0 || ll > 0xFFFFFFFFll ? 0u : static_cast<u32>(ll));
      RestPostReply(ptCtx, true, strRsp, {&tOk, &tVer});
      return;
    }
  }
}

// ---- Roads ---------------------------------------------------------------------------------

// Everything that ends without a reply the table could read: a failed
// heartbeat notifies the login handler, a login ends, a request gets its "_Rsp".
void AnswerFailure(const TRestReqContext* ptCtx, mt::TRestErrorInfo& tInfo) {
  // The order of the tests matters: the empty event has to be sorted out before a "_Rsp" name is
  // built from it, and an event that yields no such name ends here unanswered.
  const std::string& strEvent = ptCtx->m_strEventId;
  if (strEvent.empty()) {
    PostHeartBeatErr(tInfo);
    return;
  }
  const std::string strRsp = RestRspName(strEvent);
  if (strRsp.empty()) return;
  if (strEvent == mtmsgname::kRestPlatformApiLoginReq) {
    // The login is ended before its failure is posted, so a login started in response to the
    // answer does not meet the old state.
    RestDigestLoginSucceeded();
    RestPostReply(ptCtx, false, strRsp, {&tInfo});
    return;
  }
  if (strEvent == "Ev_MT_RestGetAccountInfo_Req") {
    mt::TMTAccountManagerSystem tAcc;
    // When the account cannot be restored from the context, the failure is logged and the answer
    // still goes out with whatever tAcc holds, so the requester is not left waiting.
    if (!RestAccountFromContext(ptCtx, &tAcc))
      MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting] : Ev_MT_RestGetAccountInfo_Rsp: Reply Error! ");
    RestPostReply(ptCtx, true, strRsp, {&tInfo, &tAcc});
    // Overwrites the local password with zeros of the same length. Done before the post, the
    // answer would carry the zeros.
    tAcc.mutable_password()->assign(tAcc.password().size(), '\0');
    return;
  }
  if (strEvent == "Ev_MT_RestDeletePersonalTemplate_Req" || strEvent == "Ev_MT_RestDeleteCommonTemplate_Req") {
    // A failed deletion names the template too, so both outcomes of a delete request have the same
    // two parts.
    mt::TString tId = Text(SavedText(ptCtx));
    RestPostReply(ptCtx, true, strRsp, {&tInfo, &tId});
    return;
  }
  RestPostReply(ptCtx, true, strRsp, {&tInfo});
}

void AnswerUnreadable(const TRestReqContext* ptCtx) {
  mt::TRestErrorInfo tInfo;
  tInfo.set_errorid(MT_REST_ERR_UNREADABLE);
  tInfo.set_apitype(ptCtx->m_eType);
  AnswerFailure(ptCtx, tInfo);
}

void XmlErrorRoad(const TRestReqContext* ptCtx, const char* body, uint64_t bodyLen) {
  // The body comes with a length, while the parser takes a C string; the copy supplies the
  // terminating NUL.
  const std::string strBody(body, static_cast<size_t>(bodyLen));
  TRestXmlPtr ptRoot(XmlParseRoot(strBody.c_str(), kCaller));
  if (ptRoot == nullptr) {
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting] error data");
    AnswerUnreadable(ptCtx);
    return;
  }
  const char* pchRoot = XmlNodeValue(ptRoot.get());
  // Only a root element named "errorCode" is read as an error report. Other well-formed XML is
  // answered as unreadable, like a body that does not parse.
  if (pchRoot == nullptr || strcmp(pchRoot, "errorCode") != 0) {
    AnswerUnreadable(ptCtx);
    return;
  }
  mt::TRestErrorInfo tInfo;
  RestFillXmlErrorInfo(tInfo, 0, ptCtx->m_eType, ptRoot.get(), nullptr);
  AnswerFailure(ptCtx, tInfo);
}

void ReplyRoad(const TRestReqContext* ptCtx, const char* body, uint64_t bodyLen) {
  // The blanked copy costs a second parse: only when the line is written.
  if (!LogStackIsDebugShielded(MT_REST_LOG_TAG))
    MtLogDebug(MT_REST_LOG_TAG, "[ApiCallBack_Meeting ]strEventId[%s] szData[%s]",
               ptCtx->m_strEventId.c_str(), RestLogBody(body, bodyLen, true).c_str());
  Json::Value tRoot;
  // XML is tried only after JSON has failed, so an error report in either format is understood
  // although the status was 200.
  if (!RestJsonParse(body, bodyLen, &tRoot)) {
    XmlErrorRoad(ptCtx, body, bodyLen);
    return;
  }
  if (!tRoot.isObject() || tRoot.empty()) {
    AnswerUnreadable(ptCtx);
    return;
  }
  // The status alone does not decide: a body that denies "success" becomes a failure answer with
  // the error read from that body.
  if (!RestJsonBool(RestJsonMember(tRoot, "success"))) {
    mt::TRestErrorInfo tInfo;
    RestFillJsonErrorInfo(tInfo, 0, ptCtx->m_eType, tRoot);
    AnswerFailure(ptCtx, tInfo);
    return;
  }
  for (const TEventRow& r : kEvents) {
    if (ptCtx->m_strEventId != r.pchEvent) continue;
    RunRow(r, tRoot, ptCtx);
    return;
  }
}

void FailureRoad(const TRestReqContext* ptCtx, int64_t status, const char* headers, uint64_t headersLen) {
  const std::string& strEvent = ptCtx->m_strEventId;
  MtLogInfo(MT_REST_LOG_TAG, "[ApiCallBack_Meeting] error code[%d] strEventId[%s]", static_cast<int>(status),
            strEvent.c_str());
  // A refused login is handed over whole, with the response headers, because the digest challenge
  // is found there. No failure is posted from this function in that case.
  if (strEvent == mtmsgname::kRestPlatformApiLoginReq) {
    RestLoginFailed(ptCtx, status, headers, headersLen, "WWW-Authenticate: Digest", kCaller);
    return;
  }
  const std::string strRsp = RestRspName(strEvent);
  if (!strRsp.empty())
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting ]strEventId[%s] dwCode[%d]", strRsp.c_str(),
               static_cast<int>(status));
  mt::TRestErrorInfo tInfo;
  // The HTTP status itself becomes the error id, so 404 arrives as 404. A negative status is
  // replaced by 0, since the cast would turn -1 into 4294967295.
  tInfo.set_errorid(static_cast<u32>(status > 0 ? status : 0));
  AnswerFailure(ptCtx, tInfo);
}

}  // namespace

// Counts the same table that ReplyRoad searches, so the number follows each line added or removed.
unsigned RestMeetingEventCount() { return sizeof(kEvents) / sizeof(kEvents[0]); }

bool RestMeetingEventHas(const std::string& strEvent) {
  for (const TEventRow& r : kEvents)
    if (strEvent == r.pchEvent) return true;
  return false;
}

// Runs once for a finished request. A status of 200 with a body goes to ReplyRoad, everything else
// to FailureRoad. The return value is 0 on each path, so the outcome is visible only in the posted
// messages.
int ApiCallBack_Meeting(int result, int64_t replyStatus, const char* body, uint64_t bodyLen, const char* headers,
                        uint64_t headersLen, void* context) {
  const int64_t status = RestReplyStatus(result, replyStatus, "ApiCallBack_Meeting");
  // Comes before the context is looked at, so the cookies of a good reply are kept even when there
  // is no request to answer.
  if (status == 200 && headersLen != 0) RestReplySaveCookies(headers, headersLen);
  // Takes over the context, which is released on every way out, exceptions included. The caller
  // must not use it afterwards.
  TRestCtxPtr ptCtx(static_cast<TRestReqContext*>(context));
  if (ptCtx == nullptr) {
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting] : pParam = NULL: Error! return!");
    return 0;
  }
  try {
    if (status == 200 && body != nullptr && bodyLen != 0)
      ReplyRoad(ptCtx.get(), body, bodyLen);
    else
      FailureRoad(ptCtx.get(), status, headers, headersLen);
  } catch (const std::exception& e) {
    // A member of another type than its reading expects.
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting] strEventId[%s] reading failed: %s",
               ptCtx->m_strEventId.c_str(), e.what());
    // The owner is declared outside the try block, so the context is still alive here and the
    // requester gets an answer even though the reading broke off.
    AnswerUnreadable(ptCtx.get());
  }
  return 0;
}
