// ApiCallBack_Meeting: the completion callback of the conference-management
// API ("/api/v1"): templates, conferences, recording, terminals, the account
// information, the API version, and for platform type 3 the account token,
// the digest login and the heartbeat.
#include <cstring>
#include <memory>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <openssl/crypto.h>

#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtrestreplyinner.h"
#include "structim.pb.h"

namespace pb = google::protobuf;

namespace {

constexpr const char* kCaller = "ApiCallBack_Meeting";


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

std::string SavedText(const TRestReqContext* ptCtx) {
  if (ptCtx->m_pExtraData == nullptr) return std::string();
  return std::string(ptCtx->m_pExtraData, strnlen(ptCtx->m_pExtraData, ptCtx->m_dwExtraDataLen));
}

void PostHeartBeatErr(const mt::TRestErrorInfo& tInfo) {
  RestPostReply(nullptr, false, "Ev_MT_RestApiHeartBeatErr_Ntf", {&tInfo});
}

// ---- Event table -------------------------------------------------------------------------

enum EmRow {
  emRowToken,
  emRowLogin,
  emRowAccount,
  emRowWrite,      // "template_id", "description"; _Rsp and _Ntf
  emRowDelete,     // the request's template id; _Rsp and _Ntf
  emRowList,
  emRowSingle,
  emRowCreateConf,
  emRowPlain,      // the success header alone
  emRowStartRecord,
  emRowStopRecord,
  emRowApiVersion,
};

struct TListDef {
  const char* pchArray;
  const char* pchType;     // the list message
  const char* pchRepeated;
  const char* pchCount;    // null: no count field
  const char* pchTotal;    // null: no total field
  u32 dwPage;
  bool bByTotal;           // "total" decides whether elements are read
};

struct TEventRow {
  const char* pchEvent;
  EmRow eRow;
  const TListDef* ptList;
};

constexpr TListDef kPersonalList = {"personal_templates", "mt.TMTPersonalTemplatesList", "personalTemplateMember",
                                    "dwCount", nullptr, 4, false};
constexpr TListDef kCommonList = {"public_templates", "mt.TMTCommonTemplatesList", "commonTemplateMember",
                                  "dwCount", nullptr, 4, false};
constexpr TListDef kBookedList = {"booked_confs", "mt.TMTBookConferenceList", "bookConfList", "count", "total", 4,
                                  true};
constexpr TListDef kRunningList = {"confs", "mt.TMTInstantConferenceList", "instantConfList", "count", "total", 4,
                                   true};
constexpr TListDef kInviteList = {"invite_members", "mt.TMTPerInviteMemberList", "inviteMembers", "count", nullptr,
                                  256, true};
constexpr TListDef kRecordList = {"recorders", "mt.TMTRecordList", "recordlist", nullptr, nullptr, 8, false};
constexpr TListDef kTerminalList = {"mts", "mt.TMTConfTerminalList", "confTerminalList", nullptr, nullptr, 8, false};

constexpr TEventRow kEvents[] = {
    {"Ev_MT_RestGetPlatformAccountToken_Req", emRowToken, nullptr},
    {mtmsgname::kRestPlatformApiLoginReq, emRowLogin, nullptr},
    {"Ev_MT_RestGetAccountInfo_Req", emRowAccount, nullptr},
    {"Ev_MT_RestCreatePersonalTemplate_Req", emRowWrite, nullptr},
    {"Ev_MT_RestModifyPersonalTemplate_Req", emRowWrite, nullptr},
    {"Ev_MT_RestDeletePersonalTemplate_Req", emRowDelete, nullptr},
    {"Ev_MT_RestGetPersonalTemplatesList_Req", emRowList, &kPersonalList},
    {"Ev_MT_RestGetPerTemplateByID_Req", emRowSingle, nullptr},
    {"Ev_MT_RestGetCommonTemplateList_Req", emRowList, &kCommonList},
    {"Ev_MT_RestCreateCommonTemplate_Req", emRowWrite, nullptr},
    {"Ev_MT_RestGetCommonTemplateByID_Req", emRowSingle, nullptr},
    {"Ev_MT_RestModifyCommonTemplate_Req", emRowWrite, nullptr},
    {"Ev_MT_RestDeleteCommonTemplate_Req", emRowDelete, nullptr},
    {"Ev_MT_RestGetBookConferenceList_Req", emRowList, &kBookedList},
    {"Ev_MT_RestGetBookConferenceInfoByID_Req", emRowSingle, nullptr},
    {"Ev_MT_RestCreateConference_Req", emRowCreateConf, nullptr},
    {"Ev_MT_RestStopConference_Req", emRowPlain, nullptr},
    {"Ev_MT_RestGetConferenceList_Req", emRowList, &kRunningList},
    {"Ev_MT_RestGetInstantConfInfoByID_Req", emRowSingle, nullptr},
    {"Ev_MT_RestGetSimplePerTemplateByID_Req", emRowSingle, nullptr},
    {"Ev_MT_RestGetInviteMembersOfPerTemplate_Req", emRowList, &kInviteList},
    {"Ev_MT_RestGetMixInfoOfPerTemplate_Req", emRowSingle, nullptr},
    {"Ev_MT_RestGetVMPInfoOfPerTemplate_Req", emRowSingle, nullptr},
    {"Ev_MT_RestGetPollInfoOfPerTemplate_Req", emRowSingle, nullptr},
    {"Ev_MT_RestGetVIPInfoOfPerTemplate_Req", emRowSingle, nullptr},
    {"Ev_MT_RestStartRecord_Req", emRowStartRecord, nullptr},
    {"Ev_MT_RestStopRecord_Req", emRowStopRecord, nullptr},
    {"Ev_MT_RestGetRecordState_Req", emRowSingle, nullptr},
    {"Ev_MT_RestModifyRecordState_Req", emRowPlain, nullptr},
    {"Ev_MT_RestGetRecordList_Req", emRowList, &kRecordList},
    {"Ev_MT_RestGetConfTerminalList_Req", emRowList, &kTerminalList},
    {"Ev_MT_GetAPIVersion_Req", emRowApiVersion, nullptr},
};

// ---- Paging --------------------------------------------------------------------------------

void SetU32(pb::Message* ptMsg, const char* pchField, u32 dw) {
  if (pchField == nullptr) return;
  const pb::FieldDescriptor* ptField = ptMsg->GetDescriptor()->FindFieldByName(pchField);
  if (ptField != nullptr && ptField->cpp_type() == pb::FieldDescriptor::CPPTYPE_UINT32)
    ptMsg->GetReflection()->SetUInt32(ptMsg, ptField, dw);
}

// Reads one element into the entry just appended. The element readers of the
// templates, conferences, recordings and terminals come with their replies;
// the invite members already have theirs.
void ReadElement(const TListDef& tDef, const Json::Value& tElem, pb::Message* ptEntry) {
  if (&tDef == &kInviteList) Json2TMTInviteMember(tElem, *static_cast<mt::TMTInviteMember*>(ptEntry));
}

void PostPage(const TRestReqContext* ptCtx, const TListDef& tDef, const mt::TRestErrorInfo& tOk,
              pb::Message* ptList, u32 dwCount, const std::string& strRsp) {
  SetU32(ptList, tDef.pchCount, dwCount);
  RestPostReply(ptCtx, true, strRsp, {&tOk, ptList});
  const pb::FieldDescriptor* ptRep = ptList->GetDescriptor()->FindFieldByName(tDef.pchRepeated);
  ptList->GetReflection()->ClearField(ptList, ptRep);
  SetU32(ptList, tDef.pchCount, 0);
}

void PostList(const TRestReqContext* ptCtx, const TListDef& tDef, const Json::Value& tRoot) {
  const std::string strRsp = RestRspName(ptCtx->m_strEventId);
  const pb::Descriptor* ptDesc = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(tDef.pchType);
  if (ptDesc == nullptr) return;
  std::unique_ptr<pb::Message> ptList(pb::MessageFactory::generated_factory()->GetPrototype(ptDesc)->New());
  const pb::FieldDescriptor* ptRep = ptDesc->FindFieldByName(tDef.pchRepeated);
  if (ptRep == nullptr) return;
  if (&tDef == &kInviteList) {
    mt::TMTPerInviteMemberList* ptInvite = static_cast<mt::TMTPerInviteMemberList*>(ptList.get());
    try {
      ptInvite->set_templateid(RestJsonText(RestJsonMember(tRoot, "template_id")));
    } catch (const CRestJsonError& e) {
      MtLogError(MT_REST_LOG_TAG, "[%s] template_id: %s", kCaller, e.what());
    }
  }
  const mt::TRestErrorInfo tOk = Ok();
  s64 llTotal = 0;
  u32 dwElems = 0;
  const Json::Value* ptArray = nullptr;
  try {
    if (tDef.bByTotal) llTotal = RestJsonInt(RestJsonMember(tRoot, "total"));
    const Json::Value& tArray = RestJsonMember(tRoot, tDef.pchArray);
    if (tArray.isArray()) {
      ptArray = &tArray;
      dwElems = tArray.size();
    } else if (!tArray.isNull()) {
      throw CRestJsonError("requires arrayValue");
    }
  } catch (const CRestJsonError& e) {
    MtLogError(MT_REST_LOG_TAG, "[%s] %s json_value[total] convert error! (%s)", kCaller,
               ptCtx->m_strEventId.c_str(), e.what());
    llTotal = 0;
    dwElems = 0;
  }
  // A total out of range counts as none.
  if (llTotal < 0 || llTotal > 0xFFFFFFFFll) llTotal = 0;
  SetU32(ptList.get(), tDef.pchTotal, static_cast<u32>(llTotal));
  const bool bReadElements = !tDef.bByTotal || llTotal != 0;
  u32 dwInPage = 0;
  bool bPosted = false;
  for (u32 i = 0; bReadElements && i < dwElems; i++) {
    pb::Message* ptEntry = ptList->GetReflection()->AddMessage(ptList.get(), ptRep);
    dwInPage++;
    try {
      ReadElement(tDef, (*ptArray)[i], ptEntry);
    } catch (const std::exception& e) {
      MtLogError(MT_REST_LOG_TAG, " Json to %s [%s]", ptRep->message_type()->name().c_str(), e.what());
    }
    if (dwInPage == tDef.dwPage) {
      PostPage(ptCtx, tDef, tOk, ptList.get(), dwInPage, strRsp);
      dwInPage = 0;
      bPosted = true;
    }
  }
  if (dwInPage > 0) {
    PostPage(ptCtx, tDef, tOk, ptList.get(), dwInPage, strRsp);
    bPosted = true;
  }
  // An empty reply still answers with one empty page, except a list whose
  // total says there are some while the array holds none.
  if (!bPosted && (!tDef.bByTotal || llTotal == 0)) PostPage(ptCtx, tDef, tOk, ptList.get(), 0, strRsp);
  RestPostReply(ptCtx, true, RestFinName(ptCtx->m_strEventId), {});
}

// ---- Rows ----------------------------------------------------------------------------------

void AccountInfo(const Json::Value& tRoot, const TRestReqContext* ptCtx) {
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
  const Json::Value& tObj = tData.isObject() ? RestJsonMember(tData, "user") : Json::Value::nullSingleton();
  if (tObj.isObject()) {
    for (const TMember& m : kMembers) {
      const Json::Value& v = RestJsonMember(tObj, m.pchJson);
      if (v.isString()) (tUser.*m.pfSet)(v.asString());
    }
    const Json::Value& tAdmin = RestJsonMember(tObj, "default_user_domain_admin");
    if (tAdmin.isBool()) tUser.set_defaultuserdomainadmin(tAdmin.asBool());
  }
  const mt::TRestErrorInfo tOk = Ok();
  RestPostReply(ptCtx, false, "Ev_MT_RestGetAccountInfo_Rsp", {&tOk, &tUser});
}

void RunRow(const TEventRow& tRow, const Json::Value& tRoot, const TRestReqContext* ptCtx) {
  const std::string strRsp = RestRspName(ptCtx->m_strEventId);
  const std::string strNtf = strRsp.substr(0, strRsp.size() - 4) + "_Ntf";
  mt::TRestErrorInfo tOk = Ok();
  switch (tRow.eRow) {
    case emRowToken: {
      const Json::Value& v = RestJsonMember(tRoot, "account_token");
      if (!v.isString()) {
        RestPostErrorReply(MT_REST_ERR_UNREADABLE, "Ev_MT_RestGetPlatformAccountToken_Rsp", mt::emPlatformAPI);
        return;
      }
      RestStoreAccountToken(v.asString());
      mt::TString tToken = Text(RestStoredAccountToken());
      RestPostReply(ptCtx, false, "Ev_MT_RestGetPlatformAccountToken_Rsp", {&tOk, &tToken});
      RestLoginState().m_bAccountToken = 1;
      OPENSSL_cleanse(&(*tToken.mutable_value())[0], tToken.value().size());
      return;
    }
    case emRowLogin: {
      mt::TString tUser = Text(RestJsonText(RestJsonMember(tRoot, "username")));
      mt::TString tToken = Text(RestJsonText(RestJsonMember(tRoot, "token")));
      RestPostReply(ptCtx, false, mtmsgname::kRestPlatformApiLoginRsp, {&tOk, &tUser});
      RestDigestLoginSucceeded();
      RestPostReply(ptCtx, false, mtmsgname::kIsvTokenNtf, {&tToken});
      OPENSSL_cleanse(&(*tToken.mutable_value())[0], tToken.value().size());
      return;
    }
    case emRowAccount: AccountInfo(tRoot, ptCtx); return;
    case emRowWrite: {
      mt::TString tId = Text(RestJsonText(RestJsonMember(tRoot, "template_id")));
      tOk.set_errorinfo(RestJsonText(RestJsonMember(tRoot, "description")));
      RestPostReply(ptCtx, true, strRsp, {&tOk, &tId});
      RestPostReply(ptCtx, false, strNtf, {&tId});
      return;
    }
    case emRowDelete: {
      mt::TString tId = Text(SavedText(ptCtx));
      RestPostReply(ptCtx, true, strRsp, {&tOk, &tId});
      RestPostReply(ptCtx, false, strNtf, {&tId});
      return;
    }
    case emRowList: PostList(ptCtx, *tRow.ptList, tRoot); return;
    case emRowSingle:
      // The template, conference and recording readers come with their replies.
      RestPostReply(ptCtx, true, strRsp, {&tOk});
      return;
    case emRowCreateConf: {
      const Json::Value& tData = RestJsonMember(tRoot, "result_data");
      const Json::Value& tE164 = tData.isObject() ? RestJsonMember(tData, "e164") : Json::Value::nullSingleton();
      mt::TString tValue = Text(tE164.isString() ? tE164.asString() : std::string());
      RestPostReply(ptCtx, true, strRsp, {&tOk, &tValue});
      RestPostReply(ptCtx, false, strNtf, {&tValue});
      return;
    }
    case emRowPlain: RestPostReply(ptCtx, true, strRsp, {&tOk}); return;
    case emRowStartRecord: {
      mt::TString tId;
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
  const std::string& strEvent = ptCtx->m_strEventId;
  if (strEvent.empty()) {
    PostHeartBeatErr(tInfo);
    return;
  }
  const std::string strRsp = RestRspName(strEvent);
  if (strRsp.empty()) return;
  if (strEvent == mtmsgname::kRestPlatformApiLoginReq) {
    RestDigestLoginSucceeded();
    RestPostReply(ptCtx, false, strRsp, {&tInfo});
    return;
  }
  if (strEvent == "Ev_MT_RestGetAccountInfo_Req") {
    mt::TMTAccountManagerSystem tAcc;
    if (!RestAccountFromContext(ptCtx, &tAcc))
      MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting] : Ev_MT_RestGetAccountInfo_Rsp: Reply Error! ");
    RestPostReply(ptCtx, true, strRsp, {&tInfo, &tAcc});
    tAcc.mutable_password()->assign(tAcc.password().size(), '\0');
    return;
  }
  if (strEvent == "Ev_MT_RestDeletePersonalTemplate_Req" || strEvent == "Ev_MT_RestDeleteCommonTemplate_Req") {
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
  const std::string strBody(body, static_cast<size_t>(bodyLen));
  TRestXmlPtr ptRoot(XmlParseRoot(strBody.c_str(), kCaller));
  if (ptRoot == nullptr) {
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting] error data");
    AnswerUnreadable(ptCtx);
    return;
  }
  const char* pchRoot = XmlNodeValue(ptRoot.get());
  if (pchRoot == nullptr || strcmp(pchRoot, "errorCode") != 0) {
    AnswerUnreadable(ptCtx);
    return;
  }
  mt::TRestErrorInfo tInfo;
  RestFillXmlErrorInfo(tInfo, 0, ptCtx->m_eType, ptRoot.get(), nullptr);
  AnswerFailure(ptCtx, tInfo);
}

void ReplyRoad(const TRestReqContext* ptCtx, const char* body, uint64_t bodyLen) {
  MtLogDebug(MT_REST_LOG_TAG, "[ApiCallBack_Meeting ]strEventId[%s] szData[%s]", ptCtx->m_strEventId.c_str(),
             RestLogBody(body, bodyLen, true).c_str());
  Json::Value tRoot;
  if (!RestJsonParse(body, bodyLen, &tRoot)) {
    XmlErrorRoad(ptCtx, body, bodyLen);
    return;
  }
  if (!tRoot.isObject() || tRoot.empty()) {
    AnswerUnreadable(ptCtx);
    return;
  }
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
  if (strEvent == mtmsgname::kRestPlatformApiLoginReq) {
    RestLoginFailed(ptCtx, status, headers, headersLen, "WWW-Authenticate: Digest", kCaller);
    return;
  }
  const std::string strRsp = RestRspName(strEvent);
  if (!strRsp.empty())
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting ]strEventId[%s] dwCode[%d]", strRsp.c_str(),
               static_cast<int>(status));
  mt::TRestErrorInfo tInfo;
  tInfo.set_errorid(static_cast<u32>(status > 0 ? status : 0));
  AnswerFailure(ptCtx, tInfo);
}

}  // namespace

unsigned RestMeetingEventCount() { return sizeof(kEvents) / sizeof(kEvents[0]); }

bool RestMeetingEventHas(const std::string& strEvent) {
  for (const TEventRow& r : kEvents)
    if (strEvent == r.pchEvent) return true;
  return false;
}

int ApiCallBack_Meeting(int /*result*/, int64_t status, const char* body, uint64_t bodyLen, const char* headers,
                        uint64_t headersLen, void* context) {
  if (status == 200 && headersLen != 0) RestReplySaveCookies(headers, headersLen);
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
    AnswerUnreadable(ptCtx.get());
  }
  return 0;
}
