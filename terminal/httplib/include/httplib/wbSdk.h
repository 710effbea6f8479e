// The platform web SDK: request objects that send one API of the platform's
// older request protocol by API id (2..99) through a handle of the handle API,
// the URL table that builds each API's URL and query, and the signing or
// splitting of the result into URL and form body.
//
// Use: wbNewRequest, wbSetOption (mode, account token, cookies, base URL),
// then WbSdkStartRequest(request, apiId, &params) or wbRequestApi<N>. The
// reply reaches the record's body callback, then its status callback with
// state 4, both on the HTTP client's network thread; the status callback may
// free the object with wbFreeResult.
//
// Threads: a request object has no lock; one thread configures and starts it,
// then only its callbacks touch it. The URL builders and wbSignUrl keep no
// state. Nothing here logs a query, a form body, a token or a secret.
#ifndef HTTPLIB_WBSDK_H
#define HTTPLIB_WBSDK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "http_stack/lohttpdefs.h"
#include "httplib/loHttpHandle.h"
#include "httplib/wbSdkParams.h"

enum EmWbSdkOption {
  emWbOpt_Destructor = 1,   // void (*)(void*): applied to the user data on release
  emWbOpt_Api = 2,          // int apiId, const void* params: copies the record
  emWbOpt_UserData = 3,     // void*
  emWbOpt_None4 = 4,
  emWbOpt_HeaderValue = 5,  // int
  emWbOpt_Mode = 6,         // int, EmWbSdkMode
  emWbOpt_ConsumerKey = 7,  // const char* (cut to 255)
  emWbOpt_ConsumerSecret = 8,
  emWbOpt_AccountToken = 9,
  emWbOpt_Text1 = 10,       // const char* (cut to 511), stored only
  emWbOpt_Text2 = 11,
  emWbOpt_Text3 = 12,
  emWbOpt_Text4 = 13,
  emWbOpt_Cookies = 14,     // const TLoHttpCookieEntry* store, int count, const char* path
  emWbOpt_StartArg = 15,    // void*
  emWbOpt_BaseUrl = 16,     // const char* (cut to 63)
};

typedef void (*TWbSdkDestructor)(void* userData);

struct TWbSdkTransfer {
  TLoHttpHandle* handle;  // made on first start
  uint8_t notify;         // 1: started with loHttpHandlePerformNotify
};

// A request object; zero-filled by wbNewRequest, freed with wbFreeResult.
struct TWbSdkRequest {
  TWbSdkDestructor destructor;
  void* userData;
  void* params;  // the object's own copy of the parameter record
  int32_t apiId;
  TWbSdkTransfer* transfer;
  TWbSdkSettings settings;
};

// URL and post text as wbMakeUrl builds them.
struct TWbSdkUrl {
  std::string url;
  std::string post;
};

// Number of rows of the URL table: API ids 1..99 (id 1 has no builder).
constexpr int kWbSdkApiCount = 99;

// ---- request objects -------------------------------------------------------------------

TWbSdkRequest* wbNewRequest();  // null when memory runs out
// -1 for a null request or an option outside 1..16, -1 for emWbOpt_Api with
// an id outside 1..99 (nothing changes), else 0.
int wbSetOption(TWbSdkRequest* request, int option, ...);
// Starts the object's API. 0 when started (with async 1 also when the
// handle's start failed); -97 null request, -95 no memory, -100 no handle,
// -99 parameters refused, -98 URL set-up failed, -1 start refused.
int wbPerform(TWbSdkRequest* request, uint8_t async);
// Header value 1, user data = the request, the API, wbPerform(request, 1).
// -1 for a null request or record, else 0 (also when the start failed: then
// no callback ever runs and the object stays with its creator).
int WbSdkStartRequest(TWbSdkRequest* request, int apiId, const void* params);
// The same with a fixed id and the given user data (wbRequestApi<id>).
int wbRequestApi(TWbSdkRequest* request, void* userData, int apiId, const void* params);
#define WB_SDK_DECLARE_API(n) int wbRequestApi##n(TWbSdkRequest*, void*, const void*);
WB_SDK_DECLARE_API(2) WB_SDK_DECLARE_API(3) WB_SDK_DECLARE_API(4) WB_SDK_DECLARE_API(5)
WB_SDK_DECLARE_API(6) WB_SDK_DECLARE_API(7) WB_SDK_DECLARE_API(8) WB_SDK_DECLARE_API(9)
WB_SDK_DECLARE_API(10) WB_SDK_DECLARE_API(11) WB_SDK_DECLARE_API(12) WB_SDK_DECLARE_API(13)
WB_SDK_DECLARE_API(14) WB_SDK_DECLARE_API(15) WB_SDK_DECLARE_API(16) WB_SDK_DECLARE_API(17)
WB_SDK_DECLARE_API(18) WB_SDK_DECLARE_API(19) WB_SDK_DECLARE_API(20) WB_SDK_DECLARE_API(21)
WB_SDK_DECLARE_API(22) WB_SDK_DECLARE_API(23) WB_SDK_DECLARE_API(24) WB_SDK_DECLARE_API(25)
WB_SDK_DECLARE_API(26) WB_SDK_DECLARE_API(27) WB_SDK_DECLARE_API(28) WB_SDK_DECLARE_API(29)
WB_SDK_DECLARE_API(30) WB_SDK_DECLARE_API(31) WB_SDK_DECLARE_API(32) WB_SDK_DECLARE_API(33)
WB_SDK_DECLARE_API(34) WB_SDK_DECLARE_API(35) WB_SDK_DECLARE_API(36) WB_SDK_DECLARE_API(37)
WB_SDK_DECLARE_API(38) WB_SDK_DECLARE_API(39) WB_SDK_DECLARE_API(40) WB_SDK_DECLARE_API(41)
WB_SDK_DECLARE_API(42) WB_SDK_DECLARE_API(43) WB_SDK_DECLARE_API(44) WB_SDK_DECLARE_API(45)
WB_SDK_DECLARE_API(46) WB_SDK_DECLARE_API(47) WB_SDK_DECLARE_API(48) WB_SDK_DECLARE_API(49)
WB_SDK_DECLARE_API(50) WB_SDK_DECLARE_API(51) WB_SDK_DECLARE_API(52) WB_SDK_DECLARE_API(53)
WB_SDK_DECLARE_API(54) WB_SDK_DECLARE_API(55) WB_SDK_DECLARE_API(56) WB_SDK_DECLARE_API(57)
WB_SDK_DECLARE_API(58) WB_SDK_DECLARE_API(59) WB_SDK_DECLARE_API(60) WB_SDK_DECLARE_API(61)
WB_SDK_DECLARE_API(62) WB_SDK_DECLARE_API(63) WB_SDK_DECLARE_API(64) WB_SDK_DECLARE_API(65)
WB_SDK_DECLARE_API(66) WB_SDK_DECLARE_API(67) WB_SDK_DECLARE_API(68) WB_SDK_DECLARE_API(69)
WB_SDK_DECLARE_API(70) WB_SDK_DECLARE_API(71) WB_SDK_DECLARE_API(72) WB_SDK_DECLARE_API(73)
WB_SDK_DECLARE_API(74) WB_SDK_DECLARE_API(75) WB_SDK_DECLARE_API(76) WB_SDK_DECLARE_API(77)
WB_SDK_DECLARE_API(78)
#undef WB_SDK_DECLARE_API

// 0; when a handle exists, stops its transfer (a request with the HTTP stack
// still completes). -96 for null.
int wbStop(TWbSdkRequest* request);
void wbNoOp(TWbSdkRequest* request);
// The object's parameter copy (null for null).
void* wbResultBody(TWbSdkRequest* request);
// Frees the copy, the handle (a reply still on its way is dropped), applies
// the destructor to the user data, frees the object. -1 for null, else 0.
// May be called from the object's own status or body callback.
int wbFreeResult(TWbSdkRequest* request);
// Copies the proxy record into the HTTP client's settings; -1 for null.
int wbSetProxy(const TLoHttpProxy* proxy);
// A malloc'd copy of the record of the API (null for a null record, an id
// outside 1..99 or no memory); wbFreeParams frees it and clears the pointer.
void* wbCopyParams(int apiId, const void* params);
void wbFreeParams(void** copy);
// Byte size of the record of an API id, 0 outside 1..99.
size_t wbParamsSize(int apiId);
// Copies key, secret and header value; keeps dst's callbacks and reply value.
void wbCopyParamHeader(TWbSdkParamHeader* dst, const TWbSdkParamHeader* src);
// Does nothing; 0.
int wbInit();
// 0 for ids 1..99, -1 otherwise.
int wbCheckParams(int apiId, const void* params);
// Builds the API's URL on the handle (URL, kind, form text, "Cookie" header in
// cookie mode, upload form for 55 and 57); 0 or -1.
int loHttpHandleSetupApi(TLoHttpHandle* handle, int apiId, const void* params,
                         const TWbSdkRequest* request);

// The default account token used when a request carries none: a setting
// whose factory value is "quorbel". Never log it.
std::string wbDefaultAccountToken();
void wbSetDefaultAccountToken(const char* token);

// ---- URL table ------------------------------------------------------------------------

// The table's builder for apiId: writes base URL, path and query into *url
// (replacing it) and the method (0 GET, 2 POST form, 3 POST multipart). -1 for
// ids outside 2..99 (nothing written).
int wbBuildApiUrl(std::string* url, int* method, int apiId, const void* params,
                  const TWbSdkSettings* settings);
// Builder, then wbSignUrl; -1 for a null out, an id outside 2..99 or a failed
// builder or signing.
int wbMakeUrl(TWbSdkUrl* out, int apiId, const void* params, const TWbSdkSettings* settings);
int wbBuildUrl(TWbSdkUrl* out, int apiId, const void* params, const TWbSdkSettings* settings);
// Mode 0: OAuth 1.0 HMAC-SHA1 signing (liboauth); a method other than 0 gives
// the signed parameters as a separate post text. Other modes: a method other
// than 0 splits at the first "?" (URL before, post text after; without "?"
// the whole text is the URL); method 0 keeps the whole text. *urlOut and
// *postOut are malloc'd texts or null, the caller's. 0, or -1 when signing
// fails (both null).
int wbSignUrl(char** urlOut, char** postOut, const char* urlText, int method, const void* params,
              const TWbSdkSettings* settings);

// Appenders of the builders. The separator of a name ("?" or "&") is taken
// from the buffer: "?" for the first item, "&" after it. Flags: 2 encode the
// name, 4 the value, 8 and 16 convert them from GBK to UTF-8 first.
void wbAppendParam(std::string* buffer, const char* name, const char* value, int flags);
void wbAppendParamLong(std::string* buffer, const char* name, int64_t number);
void wbAppendAccountToken(std::string* buffer, const TWbSdkSettings* settings);
// how bit 0: GBK to UTF-8 first; bit 1: percent-encode.
void wbAppendText(std::string* buffer, const char* text, int how);

// ---- upload forms ---------------------------------------------------------------------

TWbSdkUploadForm* wbNewUploadForm();
void wbFreeUploadForm(void* form);  // a TWbSdkUploadForm*; null does nothing
// The form-adding interface of wbBuildUploadForm: items as (code, value)
// pairs ending with code 17 (1 name, 4 contents, 11 buffer file name, 12
// buffer pointer, 13 buffer length as long).
typedef int (*TWbSdkFormAdd)(void* context, void* arg, ...);
enum {
  emWbForm_Name = 1,
  emWbForm_Contents = 4,
  emWbForm_Buffer = 11,
  emWbForm_BufferPtr = 12,
  emWbForm_BufferLength = 13,
  emWbForm_End = 17,
};
// Adds the form's text fields and its readable files through formAdd; a
// missing or unreadable file is left out. Returns the number of parts added.
int wbBuildUploadForm(void* context, void* arg, TWbSdkFormAdd formAdd, TWbSdkUploadForm* form);
void wbAddFormField(void* context, void* arg, TWbSdkFormAdd formAdd, const char* name,
                    const char* value);

#endif  // HTTPLIB_WBSDK_H
