// Request objects of the web SDK and the handle set-up of an API.
#include <strings.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "http_stack/lohttpinner.h"
#include "httplib/loHttpHandle.h"
#include "httplib/loTextConv.h"
#include "httplib/wbSdk.h"

namespace {

constexpr size_t kMaxFormText = sizeof(static_cast<TWbSdkUploadForm*>(nullptr)->formText) - 1;

void SetText(char* field, size_t size, const char* text) {
  if (text != nullptr) Utf8CopyCut(field, size, text);
}

// At most four cookies of the entries stored for `path` or for "/".
void BuildCookieText(TWbSdkSettings* s, const TLoHttpCookieEntry* store, int count,
                     const char* path) {
  if (store == nullptr || count <= 0 || path == nullptr) return;
  std::string text;
  int written = 0;
  for (int i = 0; i < count && written < 4; ++i) {
    const TLoHttpCookieEntry& e = store[i];
    const std::string entryPath(e.path, strnlen(e.path, sizeof(e.path)));
    if (strcasecmp(entryPath.c_str(), path) != 0 && entryPath != "/") continue;
    for (const auto& c : e.cookies) {
      if (written >= 4) break;
      const std::string name(c.name, strnlen(c.name, sizeof(c.name)));
      if (name.empty()) continue;
      text += name + "=" + std::string(c.value, strnlen(c.value, sizeof(c.value))) + ";";
      ++written;
    }
  }
  if (written == 0) return;
  Utf8CopyCut(s->cookies, sizeof(s->cookies), text.c_str());
}

int32_t DataNoop(const char*, uint64_t, void*) { return 0; }
int32_t ProgressNoop(int64_t, int64_t, void*) { return 0; }

void wbOnStatus(int32_t state, int32_t result, const TLoHttpInfo*, void* user) {
  auto* r = static_cast<TWbSdkRequest*>(user);
  if (r == nullptr || r->params == nullptr) return;
  const auto* h = static_cast<const TWbSdkParamHeader*>(r->params);
  if (h->statusCallback != nullptr) h->statusCallback(state, result, r->userData, r);
}

void HeaderToHook(int64_t status, const char* headers, uint64_t length, void* hook,
                  void* userData, void*) {
  reinterpret_cast<loHttpHeaderHook>(hook)(status, headers, length, userData);
}

void wbOnResponse(TLoHttpResponse* response, void* user) {
  auto* r = static_cast<TWbSdkRequest*>(user);
  if (r == nullptr || r->params == nullptr) return;
  if (loHttpHeaderHook hook = loHttpGetHeaderHook())
    loHttpResponseForHeader(response, HeaderToHook, reinterpret_cast<void*>(hook), r->userData,
                            nullptr);
  // last: the body callback may free the request object
  const auto* h = static_cast<const TWbSdkParamHeader*>(r->params);
  if (h->bodyCallback != nullptr) loHttpResponseForBody(response, h->bodyCallback, r->userData);
}

void wbOnFreed(void* user) {
  auto* r = static_cast<TWbSdkRequest*>(user);
  if (r == nullptr || r->destructor == nullptr) return;
  void* data = r->userData;
  r->userData = nullptr;
  if (data != nullptr) r->destructor(data);
}

int wbStartTransfer(TWbSdkTransfer* t, TWbSdkRequest* r) {
  if (t == nullptr || r == nullptr) return -1;
  if (t->handle == nullptr) {
    t->handle = loHttpHandleCreate();
    if (t->handle == nullptr) return -100;
  }
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_ClearParams);
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_ClearHeaders);
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_ClearBody);
  if (wbCheckParams(r->apiId, r->params) != 0) return -99;
  if (loHttpHandleSetupApi(t->handle, r->apiId, r->params, r) != 0) return -98;
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_DataCb, &DataNoop);
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_ProgressCb, &ProgressNoop);
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_StateCb, &wbOnStatus);
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_ResponseCb, &wbOnResponse);
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_ReleaseCb, &wbOnFreed);
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_UserData, static_cast<void*>(r));
  loHttpHandleSetOpt(t->handle, emLoHttpOpt_Agent, "Stellon SDK/1.0");
  // nothing of r is read after the start: its reply may free it at once
  if (t->notify != 0) return loHttpHandlePerformNotify(t->handle, r->settings.startArg);
  return loHttpHandlePerform(t->handle);
}

}  // namespace

TWbSdkRequest* wbNewRequest() {
  return static_cast<TWbSdkRequest*>(calloc(1, sizeof(TWbSdkRequest)));
}

int wbSetOption(TWbSdkRequest* request, int option, ...) {
  if (request == nullptr || option < emWbOpt_Destructor || option > emWbOpt_BaseUrl) return -1;
  TWbSdkSettings& s = request->settings;
  va_list ap;
  va_start(ap, option);
  int result = 0;
  switch (option) {
    case emWbOpt_Destructor: {
      TWbSdkDestructor fn = va_arg(ap, TWbSdkDestructor);
      if (request->destructor != nullptr && request->userData != nullptr) {
        void* old = request->userData;
        request->userData = nullptr;
        request->destructor(old);
      }
      request->destructor = fn;
      break;
    }
    case emWbOpt_Api: {
      const int id = va_arg(ap, int);
      const void* params = va_arg(ap, const void*);
      if (id < 1 || id > kWbSdkApiCount) {
        result = -1;
        break;
      }
      wbFreeParams(&request->params);
      request->params = wbCopyParams(id, params);
      request->apiId = id;
      if (request->params != nullptr)
        static_cast<TWbSdkParamHeader*>(request->params)->headerValue = s.headerValue;
      break;
    }
    case emWbOpt_UserData: {
      void* data = va_arg(ap, void*);
      if (request->destructor != nullptr && request->userData != nullptr) {
        void* old = request->userData;
        request->userData = nullptr;
        TWbSdkDestructor fn = request->destructor;
        request->destructor = nullptr;
        fn(old);
      }
      request->userData = data;
      break;
    }
    case emWbOpt_None4:
      break;
    case emWbOpt_HeaderValue:
      s.headerValue = va_arg(ap, int);
      if (request->params != nullptr)
        static_cast<TWbSdkParamHeader*>(request->params)->headerValue = s.headerValue;
      break;
    case emWbOpt_Mode:
      s.mode = va_arg(ap, int);
      break;
    case emWbOpt_ConsumerKey:
      SetText(s.consumerKey, sizeof(s.consumerKey), va_arg(ap, const char*));
      break;
    case emWbOpt_ConsumerSecret:
      SetText(s.consumerSecret, sizeof(s.consumerSecret), va_arg(ap, const char*));
      break;
    case emWbOpt_AccountToken:
      SetText(s.accountToken, sizeof(s.accountToken), va_arg(ap, const char*));
      break;
    case emWbOpt_Text1:
    case emWbOpt_Text2:
    case emWbOpt_Text3:
    case emWbOpt_Text4: {
      char* field = s.texts[option - emWbOpt_Text1];
      SetText(field, sizeof(s.texts[0]), va_arg(ap, const char*));
      break;
    }
    case emWbOpt_Cookies: {
      const auto* store = va_arg(ap, const TLoHttpCookieEntry*);
      const int count = va_arg(ap, int);
      const char* path = va_arg(ap, const char*);
      BuildCookieText(&s, store, count, path);
      break;
    }
    case emWbOpt_StartArg:
      s.startArg = va_arg(ap, void*);
      break;
    default:
      SetText(s.baseUrl, sizeof(s.baseUrl), va_arg(ap, const char*));
      break;
  }
  va_end(ap);
  return result;
}

int wbPerform(TWbSdkRequest* request, uint8_t async) {
  if (request == nullptr) return -97;
  if (request->transfer == nullptr) {
    request->transfer = static_cast<TWbSdkTransfer*>(calloc(1, sizeof(TWbSdkTransfer)));
    if (request->transfer == nullptr) return -95;
  }
  request->transfer->notify = async;
  return wbStartTransfer(request->transfer, request);
}

int wbRequestApi(TWbSdkRequest* request, void* userData, int apiId, const void* params) {
  if (request == nullptr || params == nullptr) return -1;
  wbSetOption(request, emWbOpt_HeaderValue, 1);
  wbSetOption(request, emWbOpt_UserData, userData);
  wbSetOption(request, emWbOpt_Api, apiId, params);
  wbPerform(request, 1);
  return 0;
}

int WbSdkStartRequest(TWbSdkRequest* request, int apiId, const void* params) {
  return wbRequestApi(request, request, apiId, params);
}

#define WB_SDK_DEFINE_API(n)                                                       \
  int wbRequestApi##n(TWbSdkRequest* request, void* userData, const void* params) { \
    return wbRequestApi(request, userData, n, params);                              \
  }
WB_SDK_DEFINE_API(2) WB_SDK_DEFINE_API(3) WB_SDK_DEFINE_API(4) WB_SDK_DEFINE_API(5)
WB_SDK_DEFINE_API(6) WB_SDK_DEFINE_API(7) WB_SDK_DEFINE_API(8) WB_SDK_DEFINE_API(9)
WB_SDK_DEFINE_API(10) WB_SDK_DEFINE_API(11) WB_SDK_DEFINE_API(12) WB_SDK_DEFINE_API(13)
WB_SDK_DEFINE_API(14) WB_SDK_DEFINE_API(15) WB_SDK_DEFINE_API(16) WB_SDK_DEFINE_API(17)
WB_SDK_DEFINE_API(18) WB_SDK_DEFINE_API(19) WB_SDK_DEFINE_API(20) WB_SDK_DEFINE_API(21)
WB_SDK_DEFINE_API(22) WB_SDK_DEFINE_API(23) WB_SDK_DEFINE_API(24) WB_SDK_DEFINE_API(25)
WB_SDK_DEFINE_API(26) WB_SDK_DEFINE_API(27) WB_SDK_DEFINE_API(28) WB_SDK_DEFINE_API(29)
WB_SDK_DEFINE_API(30) WB_SDK_DEFINE_API(31) WB_SDK_DEFINE_API(32) WB_SDK_DEFINE_API(33)
WB_SDK_DEFINE_API(34) WB_SDK_DEFINE_API(35) WB_SDK_DEFINE_API(36) WB_SDK_DEFINE_API(37)
WB_SDK_DEFINE_API(38) WB_SDK_DEFINE_API(39) WB_SDK_DEFINE_API(40) WB_SDK_DEFINE_API(41)
WB_SDK_DEFINE_API(42) WB_SDK_DEFINE_API(43) WB_SDK_DEFINE_API(44) WB_SDK_DEFINE_API(45)
WB_SDK_DEFINE_API(46) WB_SDK_DEFINE_API(47) WB_SDK_DEFINE_API(48) WB_SDK_DEFINE_API(49)
WB_SDK_DEFINE_API(50) WB_SDK_DEFINE_API(51) WB_SDK_DEFINE_API(52) WB_SDK_DEFINE_API(53)
WB_SDK_DEFINE_API(54) WB_SDK_DEFINE_API(55) WB_SDK_DEFINE_API(56) WB_SDK_DEFINE_API(57)
WB_SDK_DEFINE_API(58) WB_SDK_DEFINE_API(59) WB_SDK_DEFINE_API(60) WB_SDK_DEFINE_API(61)
WB_SDK_DEFINE_API(62) WB_SDK_DEFINE_API(63) WB_SDK_DEFINE_API(64) WB_SDK_DEFINE_API(65)
WB_SDK_DEFINE_API(66) WB_SDK_DEFINE_API(67) WB_SDK_DEFINE_API(68) WB_SDK_DEFINE_API(69)
WB_SDK_DEFINE_API(70) WB_SDK_DEFINE_API(71) WB_SDK_DEFINE_API(72) WB_SDK_DEFINE_API(73)
WB_SDK_DEFINE_API(74) WB_SDK_DEFINE_API(75) WB_SDK_DEFINE_API(76) WB_SDK_DEFINE_API(77)
WB_SDK_DEFINE_API(78)
#undef WB_SDK_DEFINE_API

int wbStop(TWbSdkRequest* request) {
  if (request == nullptr) return -96;
  if (request->transfer != nullptr && request->transfer->handle != nullptr)
    loHttpHandleStop(request->transfer->handle, 1000);
  return 0;
}

void wbNoOp(TWbSdkRequest* request) {
  if (request != nullptr && request->transfer != nullptr && request->transfer->handle != nullptr)
    loHttpHandleIdle(request->transfer->handle);
}

void* wbResultBody(TWbSdkRequest* request) {
  return request != nullptr ? request->params : nullptr;
}

int wbFreeResult(TWbSdkRequest* request) {
  if (request == nullptr) return -1;
  wbFreeParams(&request->params);
  if (request->transfer != nullptr) {
    loHttpHandleDestroy(request->transfer->handle);  // runs wbOnFreed
    free(request->transfer);
    request->transfer = nullptr;
  }
  if (request->destructor != nullptr && request->userData != nullptr)
    request->destructor(request->userData);
  free(request);
  return 0;
}

int wbSetProxy(const TLoHttpProxy* proxy) {
  if (proxy == nullptr) return -1;
  loHttpSetProxy(proxy);
  return 0;
}

void* wbCopyParams(int apiId, const void* params) {
  if (params == nullptr) return nullptr;
  const size_t size = wbParamsSize(apiId);
  if (size == 0) return nullptr;
  void* copy = malloc(size);
  if (copy != nullptr) memcpy(copy, params, size);
  return copy;
}

void wbFreeParams(void** copy) {
  if (copy == nullptr) return;
  free(*copy);
  *copy = nullptr;
}

void wbCopyParamHeader(TWbSdkParamHeader* dst, const TWbSdkParamHeader* src) {
  if (dst == nullptr || src == nullptr) return;
  memcpy(dst->key, src->key, sizeof(dst->key));
  memcpy(dst->secret, src->secret, sizeof(dst->secret));
  dst->headerValue = src->headerValue;
}

int wbInit() { return 0; }

// Every API's parameters are accepted; the builders leave out what is empty.
int wbCheckParams(int apiId, const void* params) {
  return apiId >= 1 && apiId <= kWbSdkApiCount ? 0 : -1;
}

int loHttpHandleSetupApi(TLoHttpHandle* handle, int apiId, const void* params,
                         const TWbSdkRequest* request) {
  if (handle == nullptr || request == nullptr || apiId < 2 || apiId > kWbSdkApiCount) return -1;
  std::string url;
  int method = 0;
  if (wbBuildApiUrl(&url, &method, apiId, params, &request->settings) != 0) return -1;
  char* u = nullptr;
  char* post = nullptr;
  if (wbSignUrl(&u, &post, url.c_str(), method, params, &request->settings) != 0) return -1;
  const size_t postLen = post != nullptr ? strlen(post) : 0;
  // query and post text carry tokens, user names and passwords
  SdkLogPrintf("HTTP URL(Set): %s post length %zu \n",
               lohttp::HttpUrlForLog(u != nullptr ? u : "").c_str(), postLen);
  int result = 0;
  if (apiId == 55 || apiId == 57) {
    TWbSdkUploadForm* form = nullptr;
    if (postLen > kMaxFormText) {
      SdkLogPrintf("upload refused: form text of %zu bytes \n", postLen);  // a cut form loses fields
      result = -1;
    } else if ((form = wbNewUploadForm()) == nullptr) {
      result = -1;
    } else {
      Utf8CopyCut(form->fieldName, sizeof(form->fieldName), "file");
      if (post != nullptr) memcpy(form->formText, post, postLen + 1);
      if (params != nullptr && apiId == 55) {
        const auto* p = static_cast<const TWbSdkPortraitParams*>(params);
        form->fileCount = 1;
        memcpy(form->paths[0], p->path, sizeof(p->path));
        form->paths[0][sizeof(form->paths[0]) - 1] = '\0';
      } else if (params != nullptr) {
        const auto* p = static_cast<const TWbSdkUploadParams*>(params);
        int count = p->fileCount;
        if (count < 0) count = 0;
        if (count > kWbSdkMaxUploadFiles) count = kWbSdkMaxUploadFiles;
        form->fileCount = count;
        for (int i = 0; i < count; ++i) {
          memcpy(form->paths[i], p->paths[i], sizeof(p->paths[i]));
          form->paths[i][sizeof(form->paths[i]) - 1] = '\0';
        }
      }
      const TLoHttpUploadDesc desc{reinterpret_cast<void*>(&wbBuildUploadForm), &wbFreeUploadForm,
                                   form};
      loHttpHandleSetOpt(handle, emLoHttpOpt_Upload, &desc);
      if (loHttpHandleSetUrl(handle, u) != 0) result = -1;
    }
  } else {
    if (loHttpHandleSetUrl(handle, u) != 0) result = -1;
    if (post != nullptr && *post != '\0')
      loHttpHandleSetOpt(handle, emLoHttpOpt_AddParam, post, static_cast<const char*>(nullptr), 0);
  }
  if (result == 0 && request->settings.mode == emWbMode_Cookie)
    loHttpHandleSetOpt(handle, emLoHttpOpt_AddHeader, "Cookie", request->settings.cookies);
  if (result == 0) loHttpHandleSetOpt(handle, emLoHttpOpt_Kind, method);
  free(u);
  free(post);
  return result;
}
