// The frame of the reply side: reply names, posts along the saved route, the
// login-state flags, the error routines with their expiry and failure-name
// tables, the error readers, the per-API descriptor table of the web SDK
// road and the strict JSON readers.
#include <openssl/crypto.h>

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "http_stack/lohttp.h"
#include "redact/log_escape.h"
#include "httplib/loTextConv.h"
#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtlog/mtredact.h"
#include "mtrestreaders.h"
#include "mtrestreplyinner.h"

// A const at namespace scope has internal linkage unless an extern declaration precedes it; the
// one in mtrestreplyinner.h is what lets other units link to this text. It goes out for expiry
// codes as well, not just for real timeouts.
const char* const kRestTimeoutText = "连接服务器超时！";

namespace {

// ---- Login-state flags -----------------------------------------------------------------

TRestLoginState g_tLoginState;

// Types other than platform and meeting change nothing, so the microblog session flag is not
// cleared by this road.
void ClearSessionFlagOf(mt::APIType eType) {
  if (eType == mt::emPlatformAPI) g_tLoginState.m_bPlatformSession = 0;
  if (eType == mt::emMeetingAPI) g_tLoginState.m_bMeetingSession = 0;
}

// ---- Expiry codes ---------------------------------------------------------------------------

enum EmFlagRule { emFlagNone, emFlagSessionOfType, emFlagToken };

// Two roads share this table and read different columns: RestPostWbErrorReply takes eWbFlag,
// Announce takes bReaderCarries. A change to pchNtf shows on both.
struct TExpiryRow {
  u32 dwCode;
  const char* pchNtf;
  EmFlagRule eWbFlag;     // what RestPostWbErrorReply clears
  bool bReaderCarries;    // the readers' announcement carries the filled info
};
// For example, 10102 with emMeetingAPI in RestPostWbErrorReply clears the meeting session flag,
// while the same code met by Announce is posted and leaves the flags alone.
constexpr TExpiryRow kExpiry[] = {
    {29999, "Ev_MT_RestUserSSOCookieExpired_Ntf", emFlagNone, true},
    {10102, "Ev_MT_RestUserSessionExpired_Ntf", emFlagSessionOfType, true},
    {10002, "Ev_MT_RestUserTokenExpired_Ntf", emFlagToken, false},
};

// The result points into the constant table and needs no release; nullptr means an ordinary error
// code that keeps its own reply name.
const TExpiryRow* FindExpiry(u32 dwCode) {
  for (const TExpiryRow& r : kExpiry)
    if (r.dwCode == dwCode) return &r;
  return nullptr;
}

// eType matters only for emFlagSessionOfType. The token flag is one for all services, so
// emFlagToken ignores the type.
void ClearFlag(EmFlagRule eRule, mt::APIType eType) {
  if (eRule == emFlagToken) g_tLoginState.m_bAccountToken = 0;
  if (eRule == emFlagSessionOfType) ClearSessionFlagOf(eType);
}

// ---- Failure names of RestPostErrorReply and its two forms ----------------------------------

struct TFailNameRow {
  // Matched against the whole event name. Names without a row are posted as given and clear no
  // flag.
  const char* pchGiven;
  const char* pchPlain;  // RestPostErrorReply
  const char* pchForms;  // RestPostErrorReplyText, RestPostErrorReplyParam
  EmFlagRule eFlag;
};
// The first row shows why there are two name columns: a failed token request keeps its _Rsp name
// through RestPostErrorReply but becomes the token expiry notification through the Text and Param
// forms. The token flag is cleared either way.
constexpr TFailNameRow kFailNames[] = {
    {"Ev_MT_RestGetPlatformAccountToken_Rsp", "Ev_MT_RestGetPlatformAccountToken_Rsp",
     "Ev_MT_RestUserTokenExpired_Ntf", emFlagToken},
    {"Ev_MT_RestUserTokenExpired_Ntf", "Ev_MT_RestUserTokenExpired_Ntf", "Ev_MT_RestUserTokenExpired_Ntf",
     emFlagToken},
    {mtmsgname::kRestPlatformApiLoginReq, "Ev_MT_RestUserSessionExpired_Ntf", "Ev_MT_RestUserSessionExpired_Ntf",
     emFlagSessionOfType},
};

// No context is handed on, so these messages go out without a restored request route.
void PostInfo(const std::string& strName, const mt::TRestErrorInfo* ptInfo) {
  RestPostReply(nullptr, false, strName, {ptInfo});
}

// Common body of the three RestPostErrorReply routines. The event name alone picks the posted name
// and the flag; dwCode is only carried, so 10102 under an ordinary name is not turned into an
// expiry notification here.
void PostFailure(u32 dwCode, const std::string& strEventName, mt::APIType eType, const std::string& strText,
                 const u32* pdwParam, bool bForm) {
  mt::TRestErrorInfo tInfo;
  tInfo.set_errorid(dwCode);
  tInfo.set_apitype(eType);
  tInfo.set_errorinfo(strText);
  // A null pointer means no parameter at all, which differs from a parameter whose value is 0:
  // that one is added.
  if (pdwParam != nullptr) tInfo.add_params(*pdwParam);
  std::string strName = strEventName;
  for (const TFailNameRow& r : kFailNames) {
    if (strEventName != r.pchGiven) continue;
    strName = bForm ? r.pchForms : r.pchPlain;
    // The flag falls before the message is posted, so whoever handles the message finds the login
    // state already updated.
    ClearFlag(r.eFlag, eType);
    break;
  }
  PostInfo(strName, &tInfo);
}

// Call this once tInfo is complete, because rows with bReaderCarries send it as it stands. Code
// 10002 goes out with no body, and a code without a row posts nothing.
void Announce(const mt::TRestErrorInfo& tInfo) {
  const TExpiryRow* ptRow = FindExpiry(tInfo.errorid());
  if (ptRow == nullptr) return;
  if (ptRow->bReaderCarries)
    PostInfo(ptRow->pchNtf, &tInfo);
  else
    RestPostReply(nullptr, false, ptRow->pchNtf, {});
}

// Leading blanks, an optional sign, then the leading digits; 0 without digits.
u32 CodeOf(const char* pchText, size_t nMax) {
  // The field may fill its array with no terminating NUL, so the copy is bounded before strtoll
  // sees it. " 10102x" gives 10102, and "-1" wraps to 4294967295 in the cast.
  std::string str(pchText, strnlen(pchText, nMax));
  return static_cast<u32>(strtoll(str.c_str(), nullptr, 10));
}

// ---- Descriptor table ------------------------------------------------------------------------

struct TApiRow {
  // Used as an index into the arrays of TDescTable and g_apStatic with no range check, so a new
  // row must stay below kRestApiDescCount.
  int nApiId;
  const char* pchTag;
  // True gives the id a record of its own, allocated by InitRestApiTable; false leaves it to a
  // block that the caller passes to RestClearApiParam.
  bool bStatic;
};
// Every id with a record; 41 has empty slots, 1 installs none.
constexpr TApiRow kApiRows[] = {
    {1, "", false},
    {2, "VELT_API_P_GET_ACCOUNTTOKEN", true},
    {4, "VELT_API_P_LOGIN", true},
    {41, "", true},
    {42, "VELT_API_AMS_GETACCOUNTINFO", true},
    {43, "VELT_API_AMS_UPDATEACCOUNTINFO", true},
    {44, "VELT_API_AMS_UPDATEPASSWORD", true},
    {45, "VELT_API_GET_DEPARTMENT_ALL", true},
    {46, "VELT_API_GET_DEPARTMENT_COMPANY", true},
    {47, "VELT_API_GET_DEPARTMENT_USER", true},
    {53, "VELT_API_GET_PORTRAIT", true},
    {54, "VELT_API_AMS_BATCHGETACCOUNTINFO", true},
    {55, "VELT_API_CONFIRM_PORTRAIT", true},
    {56, "VELT_API_DEPARTMENT_GET_VERSION", true},
    {61, "VELT_API_P_KEEP_HEARTBEAT", true},
    {66, "VELT_API_AMS_UPDATEBRIEF", true},
    {67, "VELT_API_AMS_LIST_ACCOUNT_BY_STR", true},
    {68, "VELT_API_AMS_PASSWORD_RESET_BY_MAIL", true},
    {70, "VELT_API_AMS_SET_IS_LIKE_QUERY", false},
    {71, "VELT_API_AMS_SET_AUTH_MODE", true},
    {72, "VELT_API_AMS_CONDITION_QUERY", true},
    {76, "VELT_MEETING_MEETING_LIST", false},
    {77, "VELT_MEETING_MEETING_INFO", false},
    {78, "VELT_MEETING_BOOKING_INFO", false},
    {79, "VELT_MEETING_MEETING_LIST_OF_PERSON", false},
    {80, "VELT_MEETING_DELETE_MEETING", false},
    {81, "VELT_MEETING_START_MEETING", false},
    {82, "VELT_MEETING_END_MEETING", false},
    {83, "VELT_MEETING_FEED", false},
    {84, "VELT_MEETING_RECOMMENDED_V_ROOM", false},
    {85, "VELT_MEETING_NORMAL_ROOMS", false},
    {86, "VELT_MEETING_ROOM_INFO", false},
    {88, "VELT_MEETING_ROOM_LIST_BY_NAME", false},
    {89, "VELT_MEETING_QUERY_ROOMS", false},
    {90, "VELT_MEETING_TEMPLATE_LIST", false},
    {91, "VELT_MEETING_TEMPLATE_INFO", false},
    {92, "VELT_MEETING_NOTIFY", false},
    {93, "VELT_MEETING_DEADLINE", false},
    {94, "VELT_MEETING_LOCK_ROOM", false},
    {95, "VELT_MEETING_LIST_NOTIFY_BY_MAX", false},
    {96, "VELT_MEETING_GET_NOTIFY_BY_ID", false},
    {97, "VELT_MEETING_DEL_BOOKED_ROOM", false},
    {98, "VELT_MEETING_IF_EXIST_LOCK_BY_FORMKEY", false},
    {99, "VELT_MEETING_GET_REGULAR", false},
};

// Indexed directly by API id. Ids without a row in kApiRows stay zeroed: no entries, abHasRecord
// false and a null tag.
struct TDescTable {
  RestApiDesc atDesc[kRestApiDescCount];
  bool abHasRecord[kRestApiDescCount];
  const char* apchTag[kRestApiDescCount];
};

const TDescTable& Desc() {
  // Built on the first call; C++ makes the initialisation of a local static thread-safe. The table
  // is not deleted, so references and tag pointers taken from it stay good until the process ends.
  static const TDescTable* s_ptTable = [] {
    auto* pt = new TDescTable{};
    for (const TApiRow& r : kApiRows) {
      pt->abHasRecord[r.nApiId] = true;
      pt->apchTag[r.nApiId] = r.pchTag;
      // These two ids count as having a record, yet their function entries stay null. Code that
      // calls through a descriptor must allow for that.
      if (r.nApiId == 1 || r.nApiId == 41) continue;
      RestApiDesc& d = pt->atDesc[r.nApiId];
      d.pfFree = RestWbFreeEntry(r.nApiId);
      d.pfParseBody = RestWbBodyEntry(r.nApiId);
      d.pfParseHeader = RestWbHeaderEntry(r.nApiId);
    }
    return pt;
  }();
  return *s_ptTable;
}

// A slot is null before InitRestApiTable has run, for an id whose row is not static, and when its
// allocation failed.
void* g_apStatic[kRestApiDescCount];
std::once_flag g_cTableOnce;

// Needs a valid id and a block of at least wbParamsSize(nApiId) bytes that begins with the
// TWbSdkParamHeader.
void Prepare(int nApiId, void* pParam) {
  // The wipe has to come first, since the header written below lies inside the same block.
  memset(pParam, 0, wbParamsSize(nApiId));
  auto* ptHeader = static_cast<TWbSdkParamHeader*>(pParam);
  const RestApiDesc& d = Desc().atDesc[nApiId];
  ptHeader->statusCallback = d.pfFree;
  ptHeader->bodyCallback = d.pfParseBody;
  ptHeader->replyValue = static_cast<uint64_t>(nApiId);
}

}  // namespace

// ---- Login state ---------------------------------------------------------------------------

TRestLoginState& RestLoginState() { return g_tLoginState; }

std::string RestLoginStateText() {
  auto b = [](const std::atomic<u32>& f) { return f.load() != 0 ? "true" : "false"; };
  // Loaded once so that the three lines agree on the token even if another thread changes the flag
  // meanwhile.
  const char* pchToken = b(g_tLoginState.m_bAccountToken);
  // The longest text, with "false" in every place, is 156 characters, so it fits; a longer format
  // would be cut by snprintf, not overrun.
  char ach[256];
  snprintf(ach, sizeof(ach),
           "platform: account token: %s, http session: %s\n"
           "microblog: account token: %s, http session: %s\n"
           "meeting: account token: %s, http session: %s\n",
           pchToken, b(g_tLoginState.m_bPlatformSession), pchToken, b(g_tLoginState.m_bMicroBlogSession),
           pchToken, b(g_tLoginState.m_bMeetingSession));
  return ach;
}

s32 restloginstate() {
  NexPrintf(1, 0, "%s", RestLoginStateText().c_str());
  return 0;
}

// ---- Frame ---------------------------------------------------------------------------------

void TRestXmlRelease::operator()(TiXmlElement* p) const { XmlFreeNode(p); }

std::string RestFinName(const std::string& strReq) {
  const std::string strRsp = RestRspName(strReq);
  // Drops the four characters of "_Rsp" before adding the new ending: "Ev_MT_X_Req" becomes
  // "Ev_MT_X_Rsp" and then "Ev_MT_X_Fin_Rsp". An empty name is passed through and RestPostReply
  // then posts nothing.
  return strRsp.empty() ? strRsp : strRsp.substr(0, strRsp.size() - 4) + "_Fin_Rsp";
}

void RestReplySaveCookies(const char* headers, uint64_t headersLen) { RestSaveCookiesOf(headers, headersLen); }

void RestPostReply(const TRestReqContext* ptCtx, bool bRoute, const std::string& strName,
                   std::initializer_list<const google::protobuf::Message*> lstBodies) {
  // Callers may hand over the empty result of a name conversion unchecked; no message is sent for
  // it.
  if (strName.empty()) return;
  CMtMsg cMsg;
  // The saved path is read only from a full-form context. Without one the message is still posted,
  // just with no route restored.
  if (bRoute && ptCtx != nullptr && ptCtx->m_bFullForm != 0)
    RestRestoreReqPath(&cMsg, ptCtx->m_pReqPath, ptCtx->m_wReqPathNum);
  cMsg.SetMsgId(strName);
  // Null payloads are skipped, which shifts later ones forward. The const_cast is there because
  // AddBody takes a non-const pointer.
  for (const google::protobuf::Message* p : lstBodies)
    if (p != nullptr) cMsg.AddBody(const_cast<google::protobuf::Message*>(p));
  RestPostToDispatch(cMsg);
}

bool RestTokenTextOk(const std::string& strToken) {
  if (strToken.empty() || strToken.size() > MT_REST_TOKEN_MAX) return false;
  // Bytes of 0x80 and above fail on either kind of char: signed they are negative and below 0x21,
  // unsigned they are above 0x7e.
  for (const char c : strToken)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

int64_t RestReplyStatus(int result, int64_t status, const char* pchCaller) {
  const ELoHttpEnd eEnd = loHttpEndCause();
  // Both signs of a complete reply must agree. A head with status 200 whose body was cut off
  // therefore returns 0, and the caller treats it as no reply.
  if (result == 0 && eEnd == kLoHttpEndReply) return status;
  MtLogError(MT_REST_LOG_TAG, "[%s] status %d but no whole reply (result %d): %s%s%s", pchCaller,
             static_cast<int>(status), result, loHttpEndName(eEnd), loHttpEndText()[0] != '\0' ? ", " : "",
             redact::escapeForLog(loHttpEndText(), 256).c_str());
  return 0;
}

std::string RestLogBody(const char* body, uint64_t bodyLen, bool bJson) {
  if (body == nullptr || bodyLen == 0) return std::string();
  std::string strOut;
  Json::Value tRoot;
  // Blanking works on the parsed tree, so the length limit is applied afterwards; cutting the raw
  // body first would leave text that no longer parses.
  if (bJson && RestJsonParse(body, bodyLen, &tRoot)) {
    Json::StreamWriterBuilder cWriter;
    cWriter["indentation"] = "";
    strOut = Json::writeString(cWriter, RestJsonRedacted(tRoot));
  } else {
    // Not JSON: the blanking rule cannot be applied, so only its size is shown.
    strOut = "<" + std::to_string(bodyLen) + " bytes>";
  }
  // The dots and the escaping come after the cut, so the result can exceed the limit: 3000 plain
  // ASCII characters become 2048 plus 3 before escaping.
  if (strOut.size() > MT_REST_LOG_BODY_MAX)
    strOut = strOut.substr(0, Utf8CutLength(strOut.data(), strOut.size(), MT_REST_LOG_BODY_MAX)) + "...";
  return redact::escapeForLog(strOut);
}

bool RestAccountFromContext(const TRestReqContext* ptCtx, mt::TMTAccountManagerSystem* ptOut) {
  // The length is checked before the copy below, so a short block is never read past its end and
  // ptOut stays untouched.
  if (ptCtx == nullptr || ptCtx->m_pExtraData == nullptr ||
      ptCtx->m_dwExtraDataLen < sizeof(TRestAccountRecord))
    return false;
  TRestAccountRecord tRec;
  // Copied into a local record, so the saved bytes need no particular alignment.
  memcpy(&tRec, ptCtx->m_pExtraData, sizeof(tRec));
  // Stops at the first NUL or at the end of the array, whichever comes first, so a completely
  // filled field is read correctly.
  auto txt = [](const char* pch, size_t n) { return std::string(pch, strnlen(pch, n)); };
  ptOut->set_username(txt(tRec.m_achUserName, sizeof(tRec.m_achUserName)));
  ptOut->set_password(txt(tRec.m_achPassword, sizeof(tRec.m_achPassword)));
  ptOut->set_bitmask(tRec.m_dwBitMask);
  ptOut->set_mobilenum(txt(tRec.m_achMobileNum, sizeof(tRec.m_achMobileNum)));
  ptOut->set_extnum(txt(tRec.m_achExtNum, sizeof(tRec.m_achExtNum)));
  ptOut->set_seat(txt(tRec.m_achSeat, sizeof(tRec.m_achSeat)));
  ptOut->set_brief(txt(tRec.m_achBrief, sizeof(tRec.m_achBrief)));
  ptOut->set_position(txt(tRec.m_achPosition, sizeof(tRec.m_achPosition)));
  ptOut->set_email(txt(tRec.m_achEmail, sizeof(tRec.m_achEmail)));
  ptOut->set_male(tRec.m_bMale != 0);
  ptOut->set_name(txt(tRec.m_achName, sizeof(tRec.m_achName)));
  ptOut->set_isadding(tRec.m_bAdding != 0);
  ptOut->set_apiaddr(txt(tRec.m_achApiAddr, sizeof(tRec.m_achApiAddr)));
  ptOut->set_contextid(tRec.m_dwContextId);
  // Wipes the local copy with its password. A plain memset just before the return could be
  // optimised away. The password lives on in ptOut, which belongs to the caller.
  OPENSSL_cleanse(&tRec, sizeof(tRec));
  return true;
}

void RestLoginFailed(const TRestReqContext* ptCtx, int64_t status, const char* headers, uint64_t headersLen,
                     const char* pchPrefix, const char* pchCaller) {
  // ptCtx must not be null here. Its type tells the first, unanswered attempt from the repeated
  // one.
  const bool bFirst = ptCtx->m_eType == mt::emPlatformAPI;
  if (status == 401 && headersLen == 0) MtLogError(MT_REST_LOG_TAG, "[%s] dwHeaderLen[%d] ", pchCaller, 0);
  // Only the unanswered attempt's challenge is taken up; the kept login is re-posted once.
  if (status == 401 && headersLen != 0 && bFirst && RestTakeDigestChallenge(headers, headersLen, pchPrefix, true))
    return;
  MtLogError(MT_REST_LOG_TAG, "[%s] Ev_MT_RestPlatformAPILogin_Rsp no (status %" PRId64 ")", pchCaller, status);
  RestDigestLoginSucceeded();  // clears both flags: the next login starts afresh
  mt::TRestErrorInfo tInfo;
  // Status 0, as RestReplyStatus gives for an incomplete reply, becomes MT_REST_ERR_TRANSFER; a
  // real status such as 401 is passed on as the error id.
  tInfo.set_errorid(status > 0 ? static_cast<u32>(status) : MT_REST_ERR_TRANSFER);
  tInfo.set_apitype(mt::emPlatformAPI);
  PostInfo(mtmsgname::kRestPlatformApiLoginRsp, &tInfo);
}

// ---- Error routines -------------------------------------------------------------------------

void RestPostWbErrorReply(const std::string& strReplyName, const wbParserNS::t_wbParse_ErrorReply& tRec,
                          mt::APIType eType) {
  mt::TRestErrorInfo tInfo;
  tInfo.set_errorid(CodeOf(tRec.codeText, sizeof(tRec.codeText)));
  tInfo.set_apitype(eType);
  tInfo.set_errorinfo(std::string(tRec.error, strnlen(tRec.error, sizeof(tRec.error))));
  // Each element is copied, zeros included, so receivers can rely on position.
  for (u32 dw : tRec.params) tInfo.add_params(dw);
  std::string strName = strReplyName;
  // An expiry code overrides both the caller's reply name and the server's text. With 10102 and
  // emPlatformAPI the caller's name is not posted at all: the session expiry notification goes out
  // instead, with the fixed text.
  if (const TExpiryRow* ptRow = FindExpiry(tInfo.errorid())) {
    strName = ptRow->pchNtf;
    tInfo.set_errorinfo(kRestTimeoutText);
    ClearFlag(ptRow->eWbFlag, eType);
  }
  PostInfo(strName, &tInfo);
}

void RestPostErrorReply(u32 dwCode, const std::string& strEventName, mt::APIType eType) {
  PostFailure(dwCode, strEventName, eType, kRestTimeoutText, nullptr, false);
}

void RestPostErrorReplyText(u32 dwCode, const std::string& strEventName, mt::APIType eType,
                            const std::string& strText) {
  // The true selects the pchForms column, so a failed token request is reported as token expiry
  // here.
  PostFailure(dwCode, strEventName, eType, strText, nullptr, true);
}

void RestPostErrorReplyParam(u32 dwCode, const std::string& strEventName, mt::APIType eType, u32 dwParam) {
  PostFailure(dwCode, strEventName, eType, kRestTimeoutText, &dwParam, true);
}

void RestFillXmlErrorInfo(mt::TRestErrorInfo& tInfo, u32 dwFallback, mt::APIType eType,
                          const TiXmlElement* ptRoot, const char* pchParamElement) {
  tInfo.set_apitype(eType);
  // dwFallback counts only when there is no tree; once a root exists, the code comes from its
  // "code" element.
  if (ptRoot == nullptr) {
    tInfo.set_errorid(dwFallback);
  } else {
    tInfo.set_errorid(static_cast<u32>(XmlGetChildLong("code", ptRoot)));
    // add_params appends, so a tInfo that already holds parameters keeps them in front.
    if (pchParamElement != nullptr)
      tInfo.add_params(static_cast<u32>(XmlGetChildLong(pchParamElement, ptRoot)));
    uint32_t dwLen = 0;
    const char* pch = XmlGetChildText("error", ptRoot, &dwLen);
    if (pch != nullptr && dwLen != 0) tInfo.set_errorinfo(std::string(pch, dwLen));
  }
  // Kept last, because the notification may carry the info filled above. The caller still has its
  // own reply to post.
  Announce(tInfo);
}

void RestFillJsonErrorInfo(mt::TRestErrorInfo& tInfo, s32 /*nReserved*/, mt::APIType eType,
                           const Json::Value& tRoot) {
  tInfo.set_apitype(eType);
  // This lookup stands outside the try block: tRoot must be an object or null, and for an array or
  // scalar the CRestJsonError reaches the caller.
  const Json::Value& tCode = RestJsonMember(tRoot, "error_code");
  // A code that is not a number reads as 0; the reply is still answered.
  s64 llCode = 0;
  try {
    llCode = RestJsonInt(tCode);
  } catch (const CRestJsonError& e) {
    MtLogError(MT_REST_LOG_TAG, "[RestFillJsonErrorInfo] error_code: %s", e.what());
  }
  // Out-of-range codes become 0 instead of wrapping: -5 and 4294967296 both give 0, which matches
  // no expiry row.
  tInfo.set_errorid(llCode < 0 || llCode > 0xFFFFFFFFll ? 0u : static_cast<u32>(llCode));
  const Json::Value& tDesc = RestJsonMember(tRoot, "description");
  // Checked by type and not read through RestJsonText, so a description that is a number or object
  // yields no text instead of an exception.
  tInfo.set_errorinfo(tDesc.isString() ? tDesc.asString() : std::string());
  Announce(tInfo);
}

TRestReplyTableSizes RestReplyTableSizes() {
  TRestReplyTableSizes t{};
  t.expiry = sizeof(kExpiry) / sizeof(kExpiry[0]);
  t.failNames = sizeof(kFailNames) / sizeof(kFailNames[0]);
  t.apiIds = sizeof(kApiRows) / sizeof(kApiRows[0]);
  for (const TApiRow& r : kApiRows) t.staticRecords += r.bStatic ? 1 : 0;
  t.apiDispatch = RestApiDispatchCount();
  t.meetingEvents = RestMeetingEventCount();
  return t;
}

// ---- Descriptor table ----------------------------------------------------------------------

RestApiDesc RestGetApiDesc(int apiId) {
  // Slot 0 has no row and stays zeroed, so a bad id gets a descriptor with null entries, the same
  // as an id in range without a row.
  if (apiId < 1 || apiId >= kRestApiDescCount) return Desc().atDesc[0];
  return Desc().atDesc[apiId];
}

const char* RestApiTag(int apiId) {
  // nullptr tells an id without a record from one whose record merely has no tag text.
  if (apiId < 1 || apiId >= kRestApiDescCount || !Desc().abHasRecord[apiId]) return nullptr;
  return Desc().apchTag[apiId];
}

void InitRestApiTable() {
  // Repeated calls do nothing, and a thread arriving during the first run waits until it has
  // finished, so it does not see half-filled records.
  std::call_once(g_cTableOnce, [] {
    for (const TApiRow& r : kApiRows) {
      if (!r.bStatic) continue;
      g_apStatic[r.nApiId] = calloc(1, wbParamsSize(r.nApiId));
      if (g_apStatic[r.nApiId] != nullptr) Prepare(r.nApiId, g_apStatic[r.nApiId]);
    }
  });
}

// pParam must hold wbParamsSize(apiId) bytes. Its old content is overwritten, not released, so
// anything its members own has to be freed beforehand.
bool RestClearApiParam(int apiId, void* pParam) {
  if (apiId < 1 || apiId >= kRestApiDescCount || pParam == nullptr || !Desc().abHasRecord[apiId]) return false;
  Prepare(apiId, pParam);
  return true;
}

// Hands out the one shared record of the id, not a copy; the caller must not free it.
void* RestApiParamRecord(int apiId) {
  if (apiId < 1 || apiId >= kRestApiDescCount) return nullptr;
  return g_apStatic[apiId];
}

// ---- Strict JSON reading -------------------------------------------------------------------

bool RestJsonParse(const char* body, uint64_t bodyLen, Json::Value* ptRoot) {
  if (body == nullptr || bodyLen == 0) return false;
  Json::CharReaderBuilder cBuilder;
  cBuilder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> pcReader(cBuilder.newCharReader());
  std::string strErr;
  try {
    // The reader's default settings also accept a bare scalar or an array as root, so success does
    // not promise an object; RestJsonMember makes that check.
    return pcReader->parse(body, body + bodyLen, ptRoot, &strErr);
  } catch (const std::exception&) {
    return false;  // nesting beyond the reader's limit
  }
}

// The result refers into v or to the static null value, so it is valid only as long as v is.
// Looking a member up in a null result gives null again, which lets lookups be chained through
// missing objects.
const Json::Value& RestJsonMember(const Json::Value& v, const char* pchKey) {
  static const Json::Value s_tNull;
  if (v.isNull()) return s_tNull;
  if (!v.isObject()) throw CRestJsonError("in Json::Value::operator[](char const*)const: requires objectValue");
  const Json::Value* pt = v.find(pchKey, pchKey + strlen(pchKey));
  return pt != nullptr ? *pt : s_tNull;
}

std::string RestJsonText(const Json::Value& v) {
  if (v.isNull()) return std::string();
  // Numbers are not turned into text: "5" is returned, while a bare 5 throws.
  if (!v.isString()) throw CRestJsonError("Type is not convertible to string");
  return v.asString();
}

s64 RestJsonInt(const Json::Value& v) {
  if (v.isNull()) return 0;
  if (v.isBool()) return v.asBool() ? 1 : 0;
  if (v.isInt64()) return v.asInt64();
  // Values above the signed range are held at the maximum: 9223372036854775808 gives
  // 9223372036854775807 instead of turning negative.
  if (v.isUInt64()) return static_cast<s64>(v.asUInt64() > 0x7FFFFFFFFFFFFFFFull ? 0x7FFFFFFFFFFFFFFFull : v.asUInt64());
  if (v.isDouble()) {
    const double d = v.asDouble();
    // The bounds lie just inside 2^63, about 9.223e18, because casting a double outside the target
    // range is undefined. Truncation is toward zero: 2.7 gives 2 and -2.7 gives -2.
    if (std::isfinite(d) && d > -9.2e18 && d < 9.2e18) return static_cast<s64>(d);
  }
  throw CRestJsonError("Type is not convertible to int");
}

bool RestJsonBool(const Json::Value& v) {
  if (v.isNull()) return false;
  if (v.isBool()) return v.asBool();
  if (v.isNumeric()) return v.asDouble() != 0.0;
  // Only the length counts, so the texts "0" and "false" both read as true.
  if (v.isString()) return !v.asString().empty();
  throw CRestJsonError("Type is not convertible to bool");
}

u32 RestJsonU32(const Json::Value& v) {
  // Text, arrays and objects still throw here; only numbers out of range turn into 0. A real such
  // as 7.9 gives 7.
  const s64 ll = RestJsonInt(v);
  return ll < 0 || ll > 0xFFFFFFFFll ? 0u : static_cast<u32>(ll);
}

const Json::Value& RestJsonArray(const Json::Value& v, const char* pchKey) {
  const Json::Value& a = RestJsonMember(v, pchKey);
  // A missing array comes back as null, which has size 0 in jsoncpp, so callers can loop over the
  // result without a check of their own.
  if (!a.isNull() && !a.isArray()) throw CRestJsonError("requires arrayValue");
  return a;
}
