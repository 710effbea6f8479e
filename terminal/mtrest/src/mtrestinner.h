// Private parts of the "rest" application: the request context, the REST
// session state and its lock, the sign-in state, the request rows and their
// one sender, the handlers and the JSON bodies.
#ifndef MTREST_SRC_MTRESTINNER_H
#define MTREST_SRC_MTRESTINNER_H

#include <json/json.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http_stack/lohttpdefs.h"
#include "httplib/wbSdk.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/mtmsg.h"
#include "mtrest/mtrest.h"
#include "nex/nex.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

#define MT_REST_COOKIE_NUM 8u
#define MT_REST_ADDR_MAX 64u
#define MT_REST_TOKEN_MAX 128u
#define MT_REST_PARAM_MAX 8192u
#define MT_REST_BIG_PARAM_MAX 131072u
#define MT_REST_URL_MAX 256u
#define MT_REST_BIG_URL_MAX 8192u
#define MT_REST_EXTRA_MAX 1024u

// ---- Request context -------------------------------------------------------------------

// Made by a handler for every request, freed by the reply side (RestFreeContext).
// Short form: the first four fields. Full form adds the route, which puts the
// answer back on the requester's road.
struct TRestReqContext {
  std::string m_strEventId;      // request name; empty for the heartbeat
  char* m_pExtraData = nullptr;  // array new; what the reply side needs of the request
  u32 m_dwExtraDataLen = 0;
  mt::APIType m_eType = mt::emUnknownAPI;
  // Route: [0] the session string, then every hop popped, newest first.
  std::string* m_pReqPath = nullptr;  // array new of m_wReqPathNum entries
  u16 m_wReqPathNum = 0;
  u32 m_bOwnReqPath = 0;
  u32 m_bFullForm = 0;
  u32 m_bHandedOver = 0;  // counted in RestRequestsInFlight until freed
};
void RestFreeContext(TRestReqContext* ptCtx);
// The context goes to the HTTP client now: counted until it is freed. Any thread.
void RestNoteHandedOver(TRestReqContext* ptCtx);
// For tests: requests handed to the HTTP client whose context is not freed
// yet. The completion callback posts the answer before it frees the
// context, so at 0 every answer of those requests is on its way to
// dispatch. Tests that move the clock wait for it before the next move.
u32 RestRequestsInFlight();
// The sign-in's own requests (account token, platform login) while they are
// in flight: noted before the HTTP client has them, forgotten when their
// context is freed. Any thread.
void RestNoteSignInRequest(TRestReqContext* ptCtx);
// Cancels the noted requests that have no reply yet (their connections
// close with them); each is logged. Not with the HTTP stack's lock held.
void RestCancelSignInRequests();

// The whole route of msg (session string and every hop, all kept whole); the
// hops are popped from msg. count receives the number of entries (at least 1).
std::string* RestSaveReqPath(CMtMsg* pcMsg, u16& wCount);
std::string* RestCopyReqPath(const std::string* pPath, u16 wCount);
// Puts a saved route back: the answer carries the requester's session string
// and the saved hops, oldest first.
void RestRestoreReqPath(CMtMsg* pcMsg, const std::string* pPath, u16 wCount);

// Encodes into a buffer of its own and posts to "dispatch" as rest instance 1.
// A message too large for the envelope is not posted: an error reply under
// its name and route goes instead (errorid 10000, "reply too large") and the
// result is false. Any thread.
bool RestPostToDispatch(const CMtMsg& cMsg);
// Posts that dispatch refused after the post time-out (logged each), and
// posts that went through after waiting for room.
u32 RestPostRefusedCount();
u32 RestPostRetriedCount();
// Test seam: sees every message before it is posted; a hook returning false
// keeps the message off the bus. Empty to remove.
void RestSetPostHook(std::function<bool(const CMtMsg&)> fnHook);

// ---- REST session state ----------------------------------------------------------------

// Guard of the session state (addresses, HTTPS switch). Never held across a
// call into the HTTP client, nor together with the cookie or sign-in lock:
// each is taken alone, for a copy. The HTTP stack's own lock may be held by
// whoever takes one of them (the callbacks run under it), never the reverse.
class CRestLock {
 public:
  CRestLock();
  ~CRestLock();
  CRestLock(const CRestLock&) = delete;
  CRestLock& operator=(const CRestLock&) = delete;
};
void RestLockCreate();

struct TRestSession {
  char m_aachAddr[5][MT_REST_ADDR_MAX + 1];  // by mt::APIType 1..4
  u32 m_dwHttps;
};
// The state itself; touch it only under CRestLock.
TRestSession& RestSession();
// Empties the session, the cookie store and the account token.
void RestSessionClear();

// The cookie store sent with every request (MT_REST_COOKIE_NUM entries) and
// the binary semaphore every reader and writer of it holds.
TLoHttpCookieEntry* RestCookieStore();
SEMHANDLE RestCookieLock();
class CRestCookieGuard {
 public:
  CRestCookieGuard() { NexSemTake(RestCookieLock()); }
  ~CRestCookieGuard() { NexSemGive(RestCookieLock()); }
  CRestCookieGuard(const CRestCookieGuard&) = delete;
  CRestCookieGuard& operator=(const CRestCookieGuard&) = delete;
};
// A copy of the store, on the heap (the entries are large).
std::unique_ptr<TLoHttpCookieEntry[]> RestCopyCookies();
void RestClearCookies();
// "https" when the switch is set, else "http". Caller holds the lock.
const char* RestUrlScheme();
// Address of an API type (1..4), "" for others. Caller holds the lock.
char* RestAddr(int nType);
// Copies src into an address; false (and the address cleared) when longer
// than MT_REST_ADDR_MAX. Caller holds the lock.
bool RestSetAddr(int nType, const std::string& strAddr);
void RestSaveHeaderCookies(int64_t status, const char* headers, uint64_t length, void* userData);
void RestSaveCookiesOf(const char* headers, uint64_t length);

// ---- Settings --------------------------------------------------------------------------

bool RestPlainHttpAllowed();
// The consumer pair for a terminal model (16 is emPlexion).
void RestOauthPair(u32 dwModel, std::string* pstrKey, std::string* pstrSecret);
// The configured push-server port, 0 for none.
u32 RestPushPort();

// ---- Sign-in state ---------------------------------------------------------------------

// Guarded by its own mutex (Lock()), shared by the login handler on the
// "rest" task and the reply side on the network thread. Never held across a
// call into the HTTP client: the digest goes to loHttpRequest as a copy.
struct TRestSignIn {
  std::mutex m_cLock;
  char m_achToken[MT_REST_TOKEN_MAX + 1] = {};  // the account token
  u32 m_bHasCheckApsServerAuth = 0;  // g_bRestHasCheckApsServerAuth
  u32 m_bBussPlatform = 0;           // g_bRestBussPlatform
  TLoHttpDigest m_tDigest{};
  CMtMsg m_cKeptLogin;               // the last login request, re-posted on a challenge
  mt::TMTMicroBlogLogin m_tKeptLogin;
  bool m_bHasKeptLogin = false;
  u32 m_dwLoginCounter = 1;
  u32 m_dwRepostsPending = 0;        // re-posts of the kept login on their way
};
TRestSignIn& RestSignIn();
// Everything of a sign-in back to the start: the session, cookies and token
// (RestSessionClear), the digest, the kept login, the login counter (1) and
// the login-state flags. At the end of the "rest" task: a sign-in never
// outlives the application that made it.
void RestSignInReset();
// The account token under the sign-in lock: stored cut to MT_REST_TOKEN_MAX
// and replaced whole, read as a copy.
void RestStoreAccountToken(const std::string& strToken);
std::string RestStoredAccountToken();
void RestClearAccountToken();
// Reply side: a login answered 401 with a challenge. Parses it; re-posts the
// kept login when this was the request's first attempt (bFirstAttempt), else
// clears the flags. Returns true when it re-posted.
bool RestTakeDigestChallenge(const char* headers, uint64_t length, const char* prefix,
                             bool bFirstAttempt);
void RestDigestLoginSucceeded();

// ---- Web SDK request objects -----------------------------------------------------------

// A request object with the session's token, cookies (of the type's path) and
// base URL; registered under a fresh id (*pdwId). Null when it cannot be made.
TWbSdkRequest* RestNewSdkRequest(int nApiType, int nWithCookies, const char* pchAddress,
                                 u32* pdwId = nullptr);
// Frees a registered object once (whoever unregisters it first frees it).
// False when it was not registered.
bool RestReleaseSdkRequest(TWbSdkRequest* ptReq);
bool RestReleaseSdkRequestById(u32 dwId);
u32 RestSdkRequestCount();

// The portrait record, user data of API 53.
// It lives as long as its request: the request's destructor deletes it.
struct TRestPortraitRecord {
  u32 m_dwKind;
  char m_achPortrait[129];
  char m_achFileName[65];
  TWbSdkRequest* m_ptRequest;
  u32 m_dwRequestId;  // the registry id the reply carries
};
// The portrait folder (at most 256 characters).
std::string RestPortraitPath();
void RestSetPortraitPath(const std::string& strPath);

// The account record, extra data of "Ev_MT_RestGetAccountInfo_Req".
struct TRestAccountRecord {
  char m_achUserName[65];
  char m_achPassword[65];
  u32 m_dwBitMask;
  char m_achMobileNum[33];
  char m_achExtNum[65];
  char m_achSeat[65];
  char m_achBrief[257];
  char m_achPosition[65];
  char m_achEmail[129];
  u32 m_bMale;
  char m_achName[64];
  u32 m_bAdding;
  char m_achApiAddr[65];
  u32 m_dwContextId;
};

// ---- Request rows and their sender ------------------------------------------------------

enum EmRestCallback { emRestCbApi, emRestCbMeeting, emRestCbVConf, emRestCbPush };
loHttpCompletionCallback RestCallbackOf(EmRestCallback eCb);

enum EmRestParamKind {
  emParamEnd = 0,
  emParamToken,   // "account_token" = the account token
  emParamConst,   // = src
  emParamText,    // = string field src of payload `body`
  emParamNum,     // = number field src of payload `body`, "%d"
  emParamBuild,   // the row's builder appends it (name and value its own)
};
enum { kIfSet = 1 };

class CRestParamText;
struct TRestSendIn;
// Appends what the builder stands for; returns 0, or an MT_REST_ERR_* code.
typedef u32 (*TRestBuildFn)(const TRestSendIn& tIn, CRestParamText& cText);

struct TRestParam {
  const char* m_pchName;
  EmRestParamKind m_eKind;
  const char* m_pchSrc;
  u8 m_byBody;
  u8 m_byFlags;
  TRestBuildFn m_pfBuild;
};

enum EmRestExtra {
  emExtraNone,
  emExtraPayloadCopy,   // the serialized payload, all its bytes
  emExtraMeetingId,     // `value` printed "%d" into 17 bytes
  emExtraText,          // a copy of text field m_pchExtraField
  emExtraSearchText,    // `str`, at most 1023 characters
  emExtraAccount,       // TRestAccountRecord
  emExtraContextId,     // u32 `contextid`
  emExtraServiceName,   // set by the builder (API version)
};

struct TRestField {
  u8 m_byBody;
  const char* m_pchField;
};

typedef void (*TRestSdkFillFn)(const TRestSendIn& tIn, void* pParam);

// One request message. apiId 0: built here and sent with loHttpRequest;
// otherwise sent through the web SDK by that id.
struct TRestRow {
  const char* m_pchMsg;
  const char* m_pchPayload;  // full type name of payload 0 (and 1), null = not read
  u8 m_byPayloads;           // payloads of that type the request needs
  int m_nApiId;
  u8 m_bPost;
  mt::APIType m_eServer;     // whose address the URL takes
  const char* m_pchPath;     // after "%s://%s"; "%s" take m_atPathArgs
  TRestField m_atPathArgs[2];
  TRestParam m_atParams[18];
  mt::APIType m_eCtxType;
  u8 m_bFullForm;
  EmRestExtra m_eExtra;
  const char* m_pchExtraField;
  EmRestCallback m_eCallback;
  u32 m_dwParamMax;          // 0 = MT_REST_PARAM_MAX
  u32 m_dwUrlMax;            // 0 = MT_REST_URL_MAX
  u8 m_bRet0OnBadPayload;    // the member returns 0 when the payload is bad
  TRestSdkFillFn m_pfFill;   // web SDK road
};

struct TRestTable {
  const char* m_pchHandler;
  const TRestRow* m_ptRows;
  u32 m_dwCount;
};
const TRestTable& RestLoginTable();
const TRestTable& RestRosterTable();
const TRestTable& RestOtherTable();
const TRestTable& RestConferenceTable();
const TRestTable& RestMeetingTable();
const TRestRow& RestCometdRow();
const TRestRow* RestFindRow(const TRestTable& tTable, const std::string& strMsg);
// Subscription lists, in the handlers' order.
std::vector<std::string> RestSubscribeNames(int nHandler);  // 0 login .. 4 conference

// The parameter text of one request, bounded.
class CRestParamText {
 public:
  explicit CRestParamText(u32 dwMax);
  // false when the pair does not fit (the text is then refused whole).
  bool Append(const char* pchName, const std::string& strValue);
  bool AppendInt(const char* pchName, s32 nValue);
  const char* Text() const { return m_vecBuf.data(); }
  bool Failed() const { return m_bFailed; }
  // Set by builders that refuse their input.
  u32 m_dwError = 0;
  std::string m_strWhy;

 private:
  std::vector<char> m_vecBuf;
  bool m_bFailed = false;
};

// What one send needs beyond the row.
struct TRestSendIn {
  CMtMsg* m_pcMsg = nullptr;
  const google::protobuf::Message* m_apBody[2] = {nullptr, nullptr};
  // Overrides (login handler).
  const char* m_pchPath = nullptr;
  const char* m_pchAddr = nullptr;     // instead of the row's server address
  int m_nCallback = -1;                // EmRestCallback
  int m_nCtxType = -1;                 // mt::APIType
  const TLoHttpDigest* m_ptDigest = nullptr;
  const std::string* m_pRoute = nullptr;  // route copy instead of saving the message's
  u16 m_wRouteNum = 0;
  bool m_bNoRoute = false;
  std::string m_strEventId;            // instead of the row's name ("" allowed with bNameSet)
  bool m_bNameSet = false;
  int m_nVariant = 0;                  // road of the login and password builders
  std::string m_strExtraText;          // extra data text (emExtraServiceName)
};

// The common steps of every row: payload test, context, session copies,
// parameters, URL, loHttpRequest. Returns the member's result. A request that
// is not sent is answered at once with an error (RestAnswerUnsent).
u32 RestSendRow(const TRestRow& tRow, CMtMsg* pcMsg, TRestSendIn tIn = TRestSendIn());
// Answers a request that was not sent and frees the context (when given).
void RestAnswerUnsent(const std::string& strEventId, mt::APIType eType, TRestReqContext* ptCtx,
                      u32 dwErr, const std::string& strWhy);
// "_Req" -> "_Rsp"; "" when the name does not end "_Req".
std::string RestRspName(const std::string& strReq);
// Number of requests handed to the HTTP client / the web SDK so far.
u32 RestSentCount();

// Reflection readers of payload fields (strings, numbers, bools, enums).
std::string RestFieldText(const google::protobuf::Message& tMsg, const char* pchField);
s64 RestFieldNum(const google::protobuf::Message& tMsg, const char* pchField);
// Percent-encodes one path segment.
std::string RestPathSegment(const std::string& strText);

// ---- JSON bodies -----------------------------------------------------------------------

std::string RestJsonWrite(const Json::Value& tValue);
// A copy with every secret-named member blanked, at any depth (for logs).
Json::Value RestJsonRedacted(const Json::Value& tValue);

// Conference bodies.
void ConvertStruct2JSon(const mt::TMTPeronalTemplate& tIn, Json::Value& tOut);
void ConvertStruct2JSon(const mt::TMTCommonTemplate& tIn, Json::Value& tOut);
void ConvertStruct2JSon(mt::TMTInstantConference& tIn, Json::Value& tOut);
void ConvertStruct2JSon(const mt::TMTStartRecord& tIn, Json::Value& tOut);
u32 ConvertConfProtocol2Json(u32 dwProtocol);
// Conversions of the conference bodies (tables of data).
u32 RestConfAccountType(u32 dwIn);
u32 RestConfEncryptType(u32 dwIn);
u32 RestConfLayout(u32 dwStyle);
u32 RestConfResolution(u32 dwIn);
u32 RestConfVideoFormat(u32 dwFormat, u32 dwProfile);
u32 RestConfCreateType(u32 dwIn);
u32 RestConfAudioFormat(u32 dwFormat, u32 dwChannels);

// Meeting bodies.
void ConvertVMeetingParam2Json(const mt::TVMeetingParam& tIn, Json::Value& tOut);
void ConvertPerTemplate2Json(const mt::TMTPerTemplate& tIn, Json::Value& tOut);
void ConvertPubTemplate2Json(const mt::TMTPubTemplate& tIn, Json::Value& tOut);
u32 ConvertResolution2Json(u32 dwIn);
u32 ConvertVideoFormat2Json(u32 dwFormat, u32 dwProfile);
u32 ConvertAudioFormat2Json(u32 dwFormat, u32 dwChannels);
s32 ConvertAccountType2Json(u32 dwIn);
u32 RestMeetDualVideoFormat(u32 dwIn);
u32 RestMeetStyle(u32 dwIn);

// Sizes of the conversion tables (tests cross-check them).
struct TRestTableSizes {
  u32 confResolution, meetResolution, confLayout, meetStyle, confAccount, meetAccount;
  u32 encrypt, protocol, createType, confVideo, meetVideo, audio;
};
TRestTableSizes RestJsonTableSizes();

// ---- Secure password road ----------------------------------------------------------------

// "knonce", "ciphertext" and "hmac" of a password change; 0 or MT_REST_ERR_*.
// Hooks let tests make the random source, cipher or MAC fail.
u32 RestSecurePassword(const std::string& strUser, const std::string& strDigestUser,
                       const std::string& strOld, const std::string& strNew,
                       std::string* pstrNonce, std::string* pstrCipher, std::string* pstrMac);
enum EmRestCryptoFault { emCryptoOk, emCryptoRandom, emCryptoCipher, emCryptoMac };
void RestSetCryptoFault(EmRestCryptoFault eFault);

// ---- Handlers ----------------------------------------------------------------------------

class CMtRestAbstractHandler : public CAbstractMsgHandler {
 public:
  CMtRestAbstractHandler();
  ~CMtRestAbstractHandler() override;
  virtual u32 HandleNexEvent(CMessage* pcMsg) { return HandleNexMsg(pcMsg); }
  virtual void SubscribeMsg() {}

 protected:
  // Posts "Ev_MT_Subscribe_Cmd" with the names; the error line when too long.
  void Subscribe(const std::vector<std::string>& vecNames, const char* pchLine);
  void SetIns(CAbstractIns* pcIns) { m_pcIns = pcIns; }
};

// Serves the rows of one table: every name goes to OnRow.
class CMtRestTableHandler : public CMtRestAbstractHandler {
 public:
  CMtRestTableHandler(CAbstractIns* pcIns, const TRestTable& tTable, int nSubs,
                      const char* pchSubsLine);
  void SubscribeMsg() override;
  u32 OnRow(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

 protected:
  const TRestTable& m_tTable;
  int m_nSubs;
  const char* m_pchSubsLine;
};

class CMtRestMsgOtherHandler : public CMtRestTableHandler {
 public:
  explicit CMtRestMsgOtherHandler(CAbstractIns* pcIns);
  u32 GetAPIVersionHandler(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 UpdatePasswordHandler(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};
class CMtRestMsgRosterHandler : public CMtRestTableHandler {
 public:
  explicit CMtRestMsgRosterHandler(CAbstractIns* pcIns);
  u32 SetPortraitPathHandler(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};
class CMtRestMsgConferenceHandler : public CMtRestTableHandler {
 public:
  explicit CMtRestMsgConferenceHandler(CAbstractIns* pcIns);
};
class CMtRestMsgMeetingHandler : public CMtRestTableHandler {
 public:
  explicit CMtRestMsgMeetingHandler(CAbstractIns* pcIns);
  ~CMtRestMsgMeetingHandler() override;
  u32 GetCometdMessageHandler(CMessage* pcMsg);
};

class CMtRestMsgLoginHandler : public CMtRestAbstractHandler {
 public:
  explicit CMtRestMsgLoginHandler(CAbstractIns* pcIns);
  ~CMtRestMsgLoginHandler() override;
  void SubscribeMsg() override;

  u32 PlatformLoginMsgHandler(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 PlatformLogOutMsgHandler(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 GetPlatformAccountTokenMsgHandler(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetPlatformAccountTokenRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 PushSrvLoginMsgHandler(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 PushSrvLogoutMsgHandler(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 DestoryHandlerMsgHandler(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPlatformLoginResultNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSetRetryGetTokenTimer(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnKeepPlatformSrvAliveTimer(CMessage* pcMsg);
  u32 KeepAlive(CMessage* pcMsg);
  u32 OnRetryPlatformLoginTimer(CMessage* pcMsg);
  u32 OnRetryGetTokenTimer(CMessage* pcMsg);

  // Rebuilds the addresses for "restusehttp" (any task).
  static s32 UseHttp(u32 dwFlag);

 private:
  void Login(CMtMsg* pcMsg, bool bFromBus);
  static u32 NextDelay(u32* pdwDelay);
  // No platform address: logged out (or never signed in).
  static bool SignedOut();

  mt::TMTMicroBlogLogin m_tLoginInfo;
  std::string* m_pReqPath = nullptr;
  u16 m_wReqPathNum = 0;
  char m_achPushSrvAddr[129] = {};
  u32 m_dwLoginDelay = MT_REST_RETRY_FIRST_MS;
  u32 m_dwTokenDelay = MT_REST_RETRY_FIRST_MS;
  u32 m_dwLoginFailures = 0;
  bool m_bLoginGaveUp = false;
};

class CMtRestMsgHandlerMgr : public CAbstractMsgHandler {
 public:
  explicit CMtRestMsgHandlerMgr(CAbstractIns* pcIns);
  ~CMtRestMsgHandlerMgr() override;
  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 HandleNexEvent(CMessage* pcMsg);
  void SubscribeAll();

  static void Init(CAbstractIns* pcIns);
  static void StopKeepLive();
  static CMtRestMsgHandlerMgr* Get();
  static CMtRestMsgLoginHandler* LoginHandler();

 private:
  CMtRestMsgOtherHandler m_cOther;
  CMtRestMsgRosterHandler m_cRoster;
  CMtRestAbstractHandler* m_apHandlers[5];
};

#endif  // MTREST_SRC_MTRESTINNER_H
