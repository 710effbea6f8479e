// The reply side of the "rest" application: the completion callbacks that the
// request handlers hand to loHttpRequest, and the per-API records and reply
// callbacks of the web SDK road.
//
// What it does now is the least the request side relies on: every callback
// saves the reply's cookies, releases what it owns (context, extra data,
// route; the web SDK request object on state 4) on every road, stores a
// granted account token, takes up the platform login's digest challenge and
// posts the request's "_Rsp" with a bare mt::TRestErrorInfo (errorid 1000 on
// success, else the HTTP status, or 4000 for a transfer that failed).
//
// Threads: the completion callbacks and web SDK callbacks run on the HTTP
// client's network thread with its lock held (or on the thread that calls
// loHttpCloseAll); InitRestApiTable and RestClearApiParam on the "rest" task.
#ifndef MTREST_MTRESTREPLY_H
#define MTREST_MTRESTREPLY_H

#include <cstdint>

#include "httplib/wbSdkParams.h"

// Failure code of a transfer that brought no reply.
#define MT_REST_ERR_TRANSFER 4000u

// Prepares the per-API templates and the process-wide records (once).
void InitRestApiTable();
// Zero-fills the record of apiId (its size in the web SDK) and writes the
// template's callbacks and reply value into its header. 1 done; 0 for an id
// outside 1..99, an empty slot (73, 74, 75, 87 among 73..99) or a null record.
int RestClearApiParam(int apiId, void* pParam);
// The process-wide record of an API id whose slot has a template (the roster
// handler writes those of 53, 55 and 71 in place); null otherwise.
void* RestApiParamRecord(int apiId);

// loHttpCompletionCallback; the context is a TRestReqContext (short form for
// ApiCallBack_, full form for the others), freed here.
int ApiCallBack_(int result, int64_t status, const char* body, uint64_t bodyLen,
                 const char* headers, uint64_t headersLen, void* context);
int ApiCallBack_Meeting(int result, int64_t status, const char* body, uint64_t bodyLen,
                        const char* headers, uint64_t headersLen, void* context);
int VConfApiCallBack_(int result, int64_t status, const char* body, uint64_t bodyLen,
                      const char* headers, uint64_t headersLen, void* context);
int PushApiCallBack_(int result, int64_t status, const char* body, uint64_t bodyLen,
                     const char* headers, uint64_t headersLen, void* context);

// Web SDK callbacks of the templates. The status callback frees the request
// object on state 4 (user data = the object, or for API 53 the portrait
// record, deleted too); the body callback answers "_Rsp" of the API's request.
void RestWbStatusCallback(int32_t state, int32_t result, void* userData, TWbSdkRequest* request);
void RestWbBodyCallback(int64_t status, const char* body, uint64_t length, void* userData);

#endif  // MTREST_MTRESTREPLY_H
