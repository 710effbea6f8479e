// The HTTPS client of the projection side: single requests, no connection
// kept, on Poco. Every exchange verifies the server's chain and host name
// against the system's trusted roots plus the program's CA file, TLS 1.2 at
// least. Nothing logs a body or a query: lines carry status and length.
//
// Results: every HTTP status (4xx and 5xx too) is a reply; an error before a
// status was read gives status -1 and the error's text, and an error line.
//
// Thread safety: every member may be called from any thread; requests share
// nothing. The synchronous calls block for the whole exchange. The background
// variants run on a thread of their own each; dropping their future waits for
// the request (as futures of launched tasks do).
#ifndef INFOSERVICE_DATA_EX_SERVICE_H
#define INFOSERVICE_DATA_EX_SERVICE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "infoservice/request_signing.h"

namespace qmp {

struct HttpReply {
  int32_t status = 0;
  std::string body;
};

using ReplyCallback = std::function<void(int32_t status, const std::string& body)>;

class DataExService {
 public:
  // Made on first use, never destroyed.
  static DataExService* instance();

  // Whether the info service registers through the inner-network URL; true
  // until a projection start sets it.
  std::atomic<bool> isInnerNet{true};

  // POST over HTTP/1.0: Content-Type, then headers in their order, then
  // Content-Length; the body as given.
  HttpReply HTTPSPostRequest(const std::string& uri, const std::string& body,
                             const HeaderSet& headers, const std::string& contentType);
  HttpReply HTTPSGetRequest(const std::string& uri);
  // Auth parameters and HMAC headers over params, POSTed form-encoded to
  // serviceBaseUrl + path; callback(status, body) runs before it returns.
  // An empty callback throws std::bad_function_call.
  void HTTPSPostRequestWithSign(const std::string& path, RequestParams params,
                                const ReplyCallback& callback);

  std::future<void> HTTPSPostRequestAsyn(const std::string& uri, const std::string& body,
                                         const HeaderSet& headers,
                                         const std::string& contentType);
  std::future<void> HTTPSPostRequestWithCallBackAsyn(const std::string& uri,
                                                     const std::string& body,
                                                     const HeaderSet& headers,
                                                     const std::string& contentType,
                                                     ReplyCallback callback);
  // Its request error is not caught: a wait on the future raises it.
  std::future<void> HTTPSGetRequestAsyn(const std::string& uri);
  std::future<void> HTTPSGetRequestWithCallBackAsyn(const std::string& uri,
                                                    ReplyCallback callback);

 private:
  DataExService() = default;
  HttpReply Exchange(const std::string& method, const std::string& uri, const std::string* body,
                     const HeaderSet* headers, const std::string* contentType, bool rethrow);
};

// The form content type of the signed POST.
extern const char kFormContentType[];

}  // namespace qmp

#endif  // INFOSERVICE_DATA_EX_SERVICE_H
