// The handle API of the HTTP client: a handle is configured through numbered
// options, started with a perform call and reports through its callbacks
// (state changes, the response, the release of its user data). Also the
// readers of response objects and of response header blocks.
//
// Every function accepts a null pointer and then does nothing or returns its
// failure value (-1, 0 or null).
//
// Threads: a handle is used by one thread at a time. States 1, 2 and 3 are
// reported on the thread that calls perform or stop, before perform returns;
// the response and state 4 arrive later on the HTTP stack's network thread
// with the stack lock held (never inside perform). A callback may destroy its
// own handle; nothing of the handle is touched after that callback returns.
// Destroying a handle whose request is still with the HTTP stack is safe: the
// reply is dropped when it arrives. Destroying it from another thread while a
// callback of it runs waits for that callback to return.
#ifndef HTTPLIB_LOHTTPHANDLE_H
#define HTTPLIB_LOHTTPHANDLE_H

#include <cstdint>

// What a perform hands on, kept for the state callback.
struct TLoHttpInfo {
  char url[2048];        // the URL without its query (queries carry secrets)
  int64_t startTime;     // seconds since 1970: perform began
  int64_t handedTime;    // seconds since 1970: handed to the HTTP stack
};

// A reply: NUL-terminated copies owned by the object, freed with
// loHttpResponseFree. status is 0 when no reply came.
struct TLoHttpResponse {
  char* headers;
  uint64_t headersLen;
  char* body;
  uint64_t bodyLen;
  int64_t status;
};

// Callback shapes; the user data (option 6) always comes last.
typedef int32_t (*loHttpDataCallback)(const char* data, uint64_t count, void* userData);
typedef int32_t (*loHttpProgressCallback)(int64_t done, int64_t total, void* userData);
// state: 1 transfer being prepared, 2 handed to the HTTP stack (or finished,
// for kinds without transfer), 3 stopped, 4 response delivered (only after
// loHttpHandlePerformNotify).
typedef void (*loHttpStateCallback)(int32_t state, int32_t result, const TLoHttpInfo* info,
                                    void* userData);
// The response stays owned by the handle (see loHttpHandleTakeResponse).
typedef void (*loHttpResponseCallback)(TLoHttpResponse* response, void* userData);
typedef void (*loHttpReleaseCallback)(void* userData);

// Upload descriptor of option 18: the form-building and release functions and
// the descriptor itself (a TWbSdkUploadForm, wbSdk.h). The transfer layer
// reads the descriptor; it never calls build. release(descriptor) runs when
// the descriptor is replaced or the handle is destroyed.
struct TLoHttpUploadDesc {
  void* build;
  void (*release)(void* descriptor);
  void* descriptor;
};

enum EmLoHttpOption {
  emLoHttpOpt_None = 0,          // fails with -1
  emLoHttpOpt_DataCb = 1,        // loHttpDataCallback
  emLoHttpOpt_ProgressCb = 2,    // loHttpProgressCallback
  emLoHttpOpt_StateCb = 3,       // loHttpStateCallback
  emLoHttpOpt_ResponseCb = 4,    // loHttpResponseCallback
  emLoHttpOpt_ReleaseCb = 5,     // loHttpReleaseCallback
  emLoHttpOpt_UserData = 6,      // void*
  emLoHttpOpt_Kind = 7,          // int: 0 GET, 1 no transfer, 2 POST form, 3 POST multipart,
                                 //      4 and 5 no transfer
  emLoHttpOpt_AddParam = 8,      // const char* name, const char* value, int flags
  emLoHttpOpt_ClearParams = 9,
  emLoHttpOpt_AddHeader = 10,    // const char* name, const char* value (null = "")
  emLoHttpOpt_ClearHeaders = 11,
  emLoHttpOpt_AppendBody = 12,   // const void* data, int length
  emLoHttpOpt_ClearBody = 13,
  emLoHttpOpt_UploadTexts = 14,  // const char* text1, const char* text2 (255 each)
  emLoHttpOpt_Proxy = 15,        // int type, const char* host, int port
  emLoHttpOpt_ProxyAuth = 16,    // const char* user, const char* password
  emLoHttpOpt_Agent = 17,        // const char* agent (255)
  emLoHttpOpt_Upload = 18,       // const TLoHttpUploadDesc*
};

// Parameter flags of option 8: percent-encode the name (2) or the value (4);
// convert the name (8) or the value (16) from GBK to UTF-8 before encoding.
enum {
  emLoHttpParam_EncodeName = 2,
  emLoHttpParam_EncodeValue = 4,
  emLoHttpParam_GbkName = 8,
  emLoHttpParam_GbkValue = 16,
};

struct TLoHttpHandle;

// A new handle (starts the HTTP stack on first use); null when memory runs out.
TLoHttpHandle* loHttpHandleCreate();
// -1 for a null handle or an option outside 1..18; options 1..7: 0; options
// 8..18: 0, or -1 without request object.
int loHttpHandleSetOpt(TLoHttpHandle* handle, int option, ...);
// Copies the URL; a URL longer than 2047 characters is refused (the handle
// then has no URL and perform fails). 0 or -1.
int loHttpHandleSetUrl(TLoHttpHandle* handle, const char* url);
// Starts the request with the handle's kind. 0 when started, -1 otherwise (no
// URL, a kind outside 0..5, a GET URL with its parameters above 2047
// characters or header lines above 4095, multipart without upload
// descriptor). The reply arrives through the response callback only.
int loHttpHandlePerform(TLoHttpHandle* handle);
// As perform, and the reply is also reported as state 4. 0 whenever the
// handle exists, whatever the start gave. `ignored` is not used.
int loHttpHandlePerformNotify(TLoHttpHandle* handle, void* ignored);
void loHttpHandleIdle(TLoHttpHandle* handle);
// Stops a transfer that is being prepared (state 3); a request already with
// the HTTP stack still completes. 0.
int loHttpHandleStop(TLoHttpHandle* handle, int timeoutMs);
// Stops, releases the upload descriptor, calls the release callback, frees
// everything. A reply still on its way is dropped.
void loHttpHandleDestroy(TLoHttpHandle* handle);
// The last response, still owned by the handle (valid until the next perform,
// take or destroy).
TLoHttpResponse* loHttpHandleResponse(TLoHttpHandle* handle);
// The last response, handed to the caller (free it with loHttpResponseFree).
TLoHttpResponse* loHttpHandleTakeResponse(TLoHttpHandle* handle);

// ---- responses -----------------------------------------------------------------------

typedef void (*loHttpHeaderVisitor)(int64_t status, const char* headers, uint64_t length,
                                    void* a, void* b, void* c);
typedef void (*loHttpBodyVisitor)(int64_t status, const char* body, uint64_t length, void* a);

int64_t loHttpResponseStatus(const TLoHttpResponse* response);
// 1 and *length when there is a non-empty header block (body), else 0.
int loHttpResponseHeaderLength(const TLoHttpResponse* response, uint64_t* length);
int loHttpResponseBodyLength(const TLoHttpResponse* response, uint64_t* length);
// Calls fn with the status and the block; 1, or 0 for a null fn or response.
int loHttpResponseForHeader(const TLoHttpResponse* response, loHttpHeaderVisitor fn, void* a,
                            void* b, void* c);
int loHttpResponseForBody(const TLoHttpResponse* response, loHttpBodyVisitor fn, void* a);
// Copy the next at most n bytes from *position (advanced) into out; the count,
// 0 at the end.
uint64_t loHttpResponseReadHeader(const TLoHttpResponse* response, uint64_t* position, char* out,
                                  uint64_t n);
uint64_t loHttpResponseReadBody(const TLoHttpResponse* response, uint64_t* position, char* out,
                                uint64_t n);
// An empty response (status 0, empty texts); null when memory runs out.
TLoHttpResponse* loHttpResponseAlloc();
void loHttpResponseFree(TLoHttpResponse* response);

// ---- header blocks ---------------------------------------------------------------------

// Reader of a response header block: status line and a multimap of headers.
// Names are compared byte for byte (case-sensitive). Not thread safe.
struct TLoHttpHeaders;

TLoHttpHeaders* loHttpHeadersCreate();
// Empties the reader, then reads the block: lines end at "\r\n" (a last line
// without it is not read); the first is the status line (trimmed, cut to 63
// characters); later lines with ":" give (name, value), spaces trimmed.
void loHttpHeadersParse(TLoHttpHeaders* headers, const char* block, uint64_t length);
// 1 and the value of the first "Content-Length" through *value, else 0.
int loHttpHeadersContentLength(const TLoHttpHeaders* headers, uint64_t* value);
// Values stored under name; with a null name the number of headers.
uint64_t loHttpHeadersCount(const TLoHttpHeaders* headers, const char* name);
// The index-th value under name (from 0), or null. Valid until the next parse.
const char* loHttpHeadersValue(const TLoHttpHeaders* headers, const char* name, uint64_t index);
const char* loHttpHeadersStatusLine(const TLoHttpHeaders* headers);
void loHttpHeadersFree(TLoHttpHeaders* headers);

#endif  // HTTPLIB_LOHTTPHANDLE_H
