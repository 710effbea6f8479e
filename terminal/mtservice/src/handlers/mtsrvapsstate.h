// State of the sign-in module's access-point side and the road by which the
// HTTP client's completions reach it.
//
// Every field of TMtSrvApsState belongs to the service task: the completion
// callbacks of the HTTP client (network thread, or the thread that closes the
// connections) only copy the reply into the mailbox below and wake the task
// with event MT_SRV_APS_REPLY_EVENT; reading and applying the reply, and
// every change of state and timers that follows, runs on the task.
//
// Each request carries a number in its context; a reply whose number is not
// the outstanding one (an earlier round, a connection closed by
// loHttpCloseAll, a logout) is logged and dropped.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVAPSSTATE_H
#define MTSERVICE_SRC_HANDLERS_MTSRVAPSSTATE_H

#include <cstdint>
#include <deque>
#include <string>

#include "http_stack/lohttpdefs.h"
#include "nex/nextypes.h"
#include "structcfg.pb.h"

// Wakes the service task for the mailbox of access-point replies.
#define MT_SRV_APS_REPLY_EVENT 29499u

// Result codes written into aps_errcode by the module itself.
#define MT_SRV_APS_ERR_OTHER 1u
#define MT_SRV_APS_ERR_PWD 22007u        // refused digest credentials
#define MT_SRV_APS_ERR_CHANGED 23003u    // another access point of the server's list
#define MT_SRV_APS_ERR_NOT_LISTED 23004u  // an access point that is not from the list
#define MT_SRV_APS_ERR_SELFBUILT 60000u  // a self-built platform this terminal may not use
// No reply to read, by what the HTTP client saw (MtSrvApsEndCode), and a
// success reply without the servers the sign-in goes on with.
#define MT_SRV_APS_ERR_NO_CONNECTION 24001u  // refused, unreachable, no such name
#define MT_SRV_APS_ERR_CERT_UNTRUSTED 24002u
#define MT_SRV_APS_ERR_CERT_WRONG_HOST 24003u
#define MT_SRV_APS_ERR_TLS 24004u
#define MT_SRV_APS_ERR_NO_REPLY 24005u       // no complete reply (cut, silent, cancelled)
#define MT_SRV_APS_ERR_INCOMPLETE 24006u

#define MT_SRV_APS_URL_MAX 255u
#define MT_SRV_APS_DIGEST_URI_MAX 1024u
#define MT_SRV_APS_DIGEST_USER_MAX 64u
#define MT_SRV_APS_PARAM_BYTES 6096u
#define MT_SRV_APS_KEEPALIVE_PARAM_MAX 511u
#define MT_SRV_APS_RETRY_MS 3000u

// Which request a reply answers.
enum EmMtSrvApsReq : u32 {
  emApsReqLogin = 1,      // platform information, plain or digest login
  emApsReqKeepAlive = 2,  // "/v5/aps/keepalive"
  emApsReqRegister = 3,   // "/v5/aps/register"
};

// Request state of the login context.
enum EmMtSrvApsReqState : u32 {
  emRequestStart = 0,
  emGM_SERVERS_DIGEST = 1,
};

// One completion as the HTTP client gave it.
struct TMtSrvApsReply {
  u32 emReq = 0;
  u32 dwNo = 0;  // the number the request was sent with
  int nResult = 0;
  int64_t llStatus = 0;
  std::string strBody;
  std::string strHeaders;
  int nEnd = kLoHttpEndReply;  // why the request ended (ELoHttpEnd), and in words
  std::string strEndText;
};

// The module-wide access-point state.
struct TMtSrvApsState {
  u32 bHttpCallBack = 0;  // a login-related request is outstanding
  u32 bApsLoginStopped = 0;
  u32 bHasCheckApsServerAuth = 0;
  u32 bLoginBackUp = 0;
  u32 bApsListFromServer = 0;
  mt::TMtApsLoginErrcode tLastErr;  // g_tApsLoginErrcode
  std::string strToken;
  u32 dwKeepAliveMs = 0;
  std::string strPlatVersion;
  u32 emResourceType = 2;  // emResourceType_None
  // The login password: memory and the digest only.
  std::string strPassword;
  TLoHttpDigest tDigest{};
  u32 dwNonceCount = 0;
  TLoHttpCookieEntry atCookies[1]{};
  // Login context.
  u32 dwReqNo = 0;       // number of the outstanding login request; 0 none
  u32 bIpSvr = 0;
  u32 bChangeApsCtx = 0;
  u32 emReqState = emRequestStart;
  u32 bQenReq = 0;       // the outstanding login is read as a kind-3 reply
  u32 dwStaleSeen = 0;   // stale challenges of the current signed attempt
  u32 dwAnswered = 0;    // number of the reply whose answer is on its way
  u32 dwKeepAliveNo = 0;  // number of the outstanding keep-alive; 0 none
  u32 dwRegisterNo = 0;   // number of the outstanding registration; 0 none
  u32 bRegisterTls = 0;
  u32 dwNextNo = 0;
};

// The next request number (never 0, wraps within 28 bits).
u32 MtSrvApsNextNo(TMtSrvApsState* ptState);
// The HTTP context of a request and its parts.
void* MtSrvApsContext(u32 emReq, u32 dwNo);
void MtSrvApsSplitContext(void* pvContext, u32* pemReq, u32* pdwNo);

// The completion of every access-point request: queues a copy of the reply
// and wakes the service task. Any thread.
int MtSrvApsHttpDone(int nResult, int64_t llStatus, const char* pchBody, uint64_t qwBodyLen,
                     const char* pchHeaders, uint64_t qwHeadersLen, void* pvContext);
// The replies queued so far, oldest first; the mailbox is empty afterwards.
std::deque<TMtSrvApsReply> MtSrvApsTakeReplies();
void MtSrvApsClearReplies();

// "scheme://host:port/path", or empty when that passes MT_SRV_APS_URL_MAX
// characters.
std::string MtSrvApsUrl(const char* pchScheme, const std::string& strHost, u32 dwPort,
                        const char* pchPath);

// The server's code as the module reports it: 0, 21000, 22000..22007, 23001,
// 23002 unchanged, 23003 -> 10000, 23004 -> 23005, anything else 1.
u32 MapApsErrorCode(u32 dwCode);
// The module's code for a request that ended without a reply to read
// (an ELoHttpEnd other than kLoHttpEndReply); 0 for a reply.
u32 MtSrvApsEndCode(int nEnd);

// True when the program setting for legacy platforms is on: the environment
// variable NIMBO_APS_LEGACY set to "1", or the build option
// NIMBO_APS_LEGACY_DEFAULT. Never read from the stored configuration. Each
// call that answers true logs a warning naming pchUse.
bool MtSrvApsLegacyAllowed(const char* pchUse);

// The debug switch of the console command "mtapiusehttp": the round uses the
// old platform kind without TLS. Only while the legacy setting is on. Any
// thread.
u32 MtSrvApsTestUseHttp();
void MtSrvApsSetTestUseHttp(u32 bUse);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVAPSSTATE_H
