// The reply side of the "rest" application: the completion callbacks that the
// request handlers hand to loHttpRequest, the per-API descriptor table and
// records of the web SDK road, and the platform login-state flags.
//
// Every callback saves the reply's cookies, reads the reply and posts its
// answers to dispatch (back along the saved route for the full-form
// contexts), and releases the context on every road. A reply that cannot be
// read is answered with its "_Rsp" and errorid 10000; a failed transfer with
// the HTTP status (4000 for the push server, which has its own result).
//
// Threads: the completion callbacks and web SDK callbacks run on the HTTP
// client's network thread with its lock held (or on the thread that calls
// loHttpCloseAll); they take the REST locks, never the other way round.
// InitRestApiTable and RestClearApiParam run on the "rest" task.
#ifndef MTREST_MTRESTREPLY_H
#define MTREST_MTRESTREPLY_H

#include <atomic>
#include <cstdint>
#include <string>

#include "httplib/wbSdkParams.h"
#include "nex/nextypes.h"

// Failure code of a push-server transfer that brought no reply.
#define MT_REST_ERR_TRANSFER 4000u

// ---- Login state ------------------------------------------------------------------------
// Set by the sign-in replies, cleared by the expiry replies; read by the
// console command "restloginstate". 0 at every start.
struct TRestLoginState {
  std::atomic<u32> m_bPlatformSession{0};
  std::atomic<u32> m_bMicroBlogSession{0};  // nothing sets it
  std::atomic<u32> m_bMeetingSession{0};
  std::atomic<u32> m_bAccountToken{0};
};
TRestLoginState& RestLoginState();
// The three lines "platform: ...", "microblog: ...", "meeting: ...".
std::string RestLoginStateText();

// ---- Web SDK descriptor table -------------------------------------------------------------

constexpr int kRestApiDescCount = 100;
typedef void (*TRestHeaderEntry)(int64_t status, const char* headers, uint64_t length, void* userData);
// The three slots of an API id: free (acts on state 4), parse-body, and the
// parse-header entry only the login API (4) has.
struct RestApiDesc {
  TWbSdkStatusCallback pfFree = nullptr;
  TWbSdkBodyCallback pfParseBody = nullptr;
  TRestHeaderEntry pfParseHeader = nullptr;
};
// The entry of an id in 1..99; entry 0 (all empty) for any other.
RestApiDesc RestGetApiDesc(int apiId);
// The log tag of an id with a record ("" for 1 and 41), null for the others.
const char* RestApiTag(int apiId);
// Prepares the static records (once).
void InitRestApiTable();
// Zero-fills the record of apiId (its size in the web SDK) and copies the
// id's slots into its header. true done; false for an id outside 1..99, an
// id without a record or a null record (nothing written).
bool RestClearApiParam(int apiId, void* pParam);
// The static record of an id (the roster handler fills those of 53, 55 and
// 71 in place); null for ids without one or before InitRestApiTable.
void* RestApiParamRecord(int apiId);

// ---- Completion callbacks (loHttpCompletionCallback) ---------------------------------------
// The context is a TRestReqContext (short form for ApiCallBack_, full form for
// the others), owned and freed by the callback; null is logged and ignored.
int ApiCallBack_(int result, int64_t status, const char* body, uint64_t bodyLen,
                 const char* headers, uint64_t headersLen, void* context);
int ApiCallBack_Meeting(int result, int64_t status, const char* body, uint64_t bodyLen,
                        const char* headers, uint64_t headersLen, void* context);
int VConfApiCallBack_(int result, int64_t status, const char* body, uint64_t bodyLen,
                      const char* headers, uint64_t headersLen, void* context);
int PushApiCallBack_(int result, int64_t status, const char* body, uint64_t bodyLen,
                     const char* headers, uint64_t headersLen, void* context);

// Sizes of the two callbacks' tables (tests cross-check them).
unsigned RestApiDispatchCount();
unsigned RestMeetingEventCount();

#endif  // MTREST_MTRESTREPLY_H
