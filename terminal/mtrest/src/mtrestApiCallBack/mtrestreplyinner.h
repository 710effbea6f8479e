// Private parts of the reply side: the frame every completion callback stands
// on (release, reply names, posts along the saved route, error replies and
// readers), the strict JSON readers and the conference JSON converters.
//
// Threads: everything here runs on the HTTP client's network thread (or the
// thread that closes the HTTP stack), beside the "rest" task. The sign-in
// state is touched only under its lock; the login-state flags are atomics.
#ifndef MTREST_SRC_MTRESTAPICALLBACK_MTRESTREPLYINNER_H
#define MTREST_SRC_MTRESTAPICALLBACK_MTRESTREPLYINNER_H

#include <json/json.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

#include "httplib/wbParseRecords.h"
#include "mtrest/mtrestreply.h"
#include "mtrestinner.h"
#include "structrest.pb.h"

class TiXmlElement;

#define MT_REST_OK 1000u
#define MT_REST_ERR_UNREADABLE 10000u
// Longest reply body written to a log line.
#define MT_REST_LOG_BODY_MAX 2048u

// ---- Frame ---------------------------------------------------------------------------

// A context owned by its callback from the first line on: released on every road.
struct TRestCtxRelease {
  void operator()(TRestReqContext* p) const { RestFreeContext(p); }
};
typedef std::unique_ptr<TRestReqContext, TRestCtxRelease> TRestCtxPtr;
// A parsed XML reply, freed with its tree.
struct TRestXmlRelease {
  void operator()(TiXmlElement* p) const;
};
typedef std::unique_ptr<TiXmlElement, TRestXmlRelease> TRestXmlPtr;

// The status a completion callback acts on: the reply's, or 0 (no reply)
// when the request ended without a whole, readable reply (cut off in its
// body, not decodable, cancelled), whatever status its head gave. The
// fault is logged under pchCaller. In the callback only (the end cause is
// its own).
int64_t RestReplyStatus(int result, int64_t status, const char* pchCaller);

// An account token as the platform issues it: 1 to MT_REST_TOKEN_MAX bytes,
// each printable ASCII and no blank. Anything else (a cut or binary text)
// would be sent on as a wrong token.
bool RestTokenTextOk(const std::string& strToken);

// "_Req" -> "_Fin_Rsp"; "" when the name does not end "_Req".
std::string RestFinName(const std::string& strReq);
// Saves the cookies of a header block (any length, not NUL-terminated).
void RestReplySaveCookies(const char* headers, uint64_t headersLen);

// One reply message: built fresh, routed back along the context's saved route
// when bRoute (full form only), posted with the payloads in the order given.
void RestPostReply(const TRestReqContext* ptCtx, bool bRoute, const std::string& strName,
                   std::initializer_list<const google::protobuf::Message*> lstBodies);

// A body for a log line: JSON with every secret-named member blanked at any
// depth, anything else only by its length; cut to MT_REST_LOG_BODY_MAX.
std::string RestLogBody(const char* body, uint64_t bodyLen, bool bJson);

// The saved account record of a context as the schema message; false (and
// the message untouched) without one.
bool RestAccountFromContext(const TRestReqContext* ptCtx, mt::TMTAccountManagerSystem* ptOut);

// Sign-in steps of both platform callbacks (under the sign-in lock).
// A login's 401 or other failure: takes up the challenge of the first
// attempt (re-posting the kept login once), or ends the login with
// "Ev_MT_RestPlatformAPILogin_Rsp" errorid = status and both flags cleared.
void RestLoginFailed(const TRestReqContext* ptCtx, int64_t status, const char* headers,
                     uint64_t headersLen, const char* pchPrefix, const char* pchCaller);

// ---- Error replies (every message carries the mt::TRestErrorInfo alone) ------------------

void RestPostWbErrorReply(const std::string& strReplyName, const wbParserNS::t_wbParse_ErrorReply& tRec,
                          mt::APIType eType);
void RestPostErrorReply(u32 dwCode, const std::string& strEventName, mt::APIType eType);
void RestPostErrorReplyText(u32 dwCode, const std::string& strEventName, mt::APIType eType,
                            const std::string& strText);
void RestPostErrorReplyParam(u32 dwCode, const std::string& strEventName, mt::APIType eType,
                             u32 dwParam);
// Readers of error bodies; they announce the expiry codes and clear no flag.
void RestFillXmlErrorInfo(mt::TRestErrorInfo& tInfo, u32 dwFallback, mt::APIType eType,
                          const TiXmlElement* ptRoot, const char* pchParamElement);
void RestFillJsonErrorInfo(mt::TRestErrorInfo& tInfo, s32 nReserved, mt::APIType eType,
                           const Json::Value& tRoot);
// The fixed error text of the error routines.
extern const char* const kRestTimeoutText;

// Table sizes for the tests.
struct TRestReplyTableSizes {
  u32 expiry, failNames, apiDispatch, meetingEvents, apiIds, staticRecords;
};
TRestReplyTableSizes RestReplyTableSizes();
// Whether the event table of ApiCallBack_ / ApiCallBack_Meeting has a row.
bool RestApiDispatchHas(const std::string& strEvent);
bool RestMeetingEventHas(const std::string& strEvent);

// ---- Strict JSON reading -----------------------------------------------------------------

// A reading failure, with the reader's text.
class CRestJsonError : public std::runtime_error {
 public:
  explicit CRestJsonError(const char* pchWhat) : std::runtime_error(pchWhat) {}
};
// Parses a whole body; false when it is not JSON.
bool RestJsonParse(const char* body, uint64_t bodyLen, Json::Value* ptRoot);
// Member of an object; null for a null value or a missing member. Throws
// CRestJsonError for an array or a scalar.
const Json::Value& RestJsonMember(const Json::Value& v, const char* pchKey);
// null -> "", text; anything else throws.
std::string RestJsonText(const Json::Value& v);
// null -> 0, bool -> 0/1, numbers (reals truncated); anything else throws.
s64 RestJsonInt(const Json::Value& v);
// null -> false; bool; number not 0; text not empty; arrays and objects throw.
bool RestJsonBool(const Json::Value& v);
// RestJsonInt kept to 32 bits: 0 for a negative or larger number.
u32 RestJsonU32(const Json::Value& v);
// An array member; null when missing; throws for another type.
const Json::Value& RestJsonArray(const Json::Value& v, const char* pchKey);

// A value map as data: the row's number gives nOut, any other nOther.
struct TRestMapRow {
  s64 llIn;
  int nOut;
};
inline int RestMapOf(const TRestMapRow* ptRows, size_t dwNum, s64 llIn, int nOther) {
  for (size_t i = 0; i < dwNum; i++)
    if (ptRows[i].llIn == llIn) return ptRows[i].nOut;
  return nOther;
}
template <size_t N>
int RestMapOf(const TRestMapRow (&atRows)[N], s64 llIn, int nOther) {
  return RestMapOf(atRows, N, llIn, nOther);
}

// The picture layouts: the conference replies know all of them, the
// platform's template replies the first kRestXmlVmpStyleNum.
constexpr size_t kRestVmpStyleNum = 30;
constexpr size_t kRestXmlVmpStyleNum = 27;
extern const TRestMapRow g_atRestVmpStyles[kRestVmpStyleNum];

// ---- Conference JSON converters ----------------------------------------------------------
// Each fills what it reads (appends to repeated fields) and logs a reading
// failure with its own line; none throws or posts.

mt::EmMtResolution Json2EmMtResolution(const Json::Value& v);
mt::EmMtAddrType Json2EmMtAddrType(const Json::Value& v);
mt::EmConfProtocol Json2EmConfProtocol(const Json::Value& v);
mt::EmCallMode Json2EmCallMode(const Json::Value& v);
mt::EmMtDcsConfMode Json2EmMtDcsConfMode(const Json::Value& v);
mt::EmVidFormat RestConfVidFormat(s64 n);
mt::EmMtMixType RestConfMixMode(s64 n);
mt::EmMtVmpStyle RestConfVmpStyle(s64 n);
void Json2TMTTemplateMember(const Json::Value& v, mt::TMTTemplateMember& tOut);
void Json2TMTInviteMember(const Json::Value& v, mt::TMTInviteMember& tOut);
void Json2TMTConfInitiator(const Json::Value& v, mt::TMTConfInitiator& tOut);
void Json2TMTRecordMembers(const Json::Value& v, mt::TMTRecordMembers& tOut);
void Json2TMTVideoFormatList(const Json::Value& v, mt::TMTVideoFormatList& tOut);
void Json2TMTConfMixInfo(const Json::Value& v, mt::TMTConfMixInfo& tOut);
void Json2TMTConfPollInfo(const Json::Value& v, mt::TMTConfPollInfo& tOut);
void Json2TMTConfVMPInfo(const Json::Value& v, mt::TMTConfVMPInfo& tOut);
void Json2TMTDCSAttribute(const Json::Value& v, mt::TMTDCSAttribute& tOut);
struct TRestConvSizes {
  u32 resolution, videoFormat, accountType, layout, protocol, callMode, dcsMode, mix;
};
TRestConvSizes RestConvTableSizes();

// ---- Reader stand-ins ----------------------------------------------------------------------
// The readers of the directory, meeting-service, template and conference
// replies: each posts its reply name with a bare success header for now.
typedef void (*TRestXmlReader)(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
typedef void (*TRestJsonReader)(const Json::Value& tRoot, const TRestReqContext* ptCtx);
void OnRestGetCometdMessageRsp(const char* body, uint64_t bodyLen);

#endif  // MTREST_SRC_MTRESTAPICALLBACK_MTRESTREPLYINNER_H
