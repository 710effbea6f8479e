// The meeting library's HTTP client over libcurl: form POSTs and GETs whose
// replies must be JSON, and the shared reachability monitor the meeting APIs
// follow.
//
// One worker thread drives every transfer of the process; results (the
// parsed reply, or an error) are delivered on the main queue. Each request
// has 30 s on the platform's clock (nex::CurrentClock): a timer then aborts
// the transfer with kQMHttpErrorTimedOut. Every connection is HTTPS with the
// peer and host verified (QMSDKNetworkSettings: the system store plus the CA
// file); redirects are not followed. Nothing is cached, on disk or
// elsewhere.
//
// A reply is accepted with a status from 200 to 299, a content type of
// acceptableContentTypes() and a body of at most 16 MiB that holds a JSON
// object; anything else fails with kQMHttpErrorBadServerResponse (a longer
// body is cut off there). Transport errors map to the codes the callers
// tell apart (see the enum).
//
// Thread safety: any thread. Callbacks run on the main queue, each at most
// once; a request's callbacks and what they hold are released after it.
#ifndef QMSDK_QMHTTPMANAGER_H
#define QMSDK_QMHTTPMANAGER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "netreach/reachability.h"

// Error codes of failed requests, as the meeting library's callers read them.
enum : int64_t {
  kQMHttpErrorUnknown = -1,
  kQMHttpErrorBadURL = -1000,
  kQMHttpErrorTimedOut = -1001,
  kQMHttpErrorCannotConnectToHost = -1004,  // refused, or the name did not resolve
  kQMHttpErrorNetworkConnectionLost = -1005,
  kQMHttpErrorNotConnectedToInternet = -1009,
  kQMHttpErrorBadServerResponse = -1011,  // status, content type, JSON or size
  kQMHttpErrorSecureConnectionFailed = -1200,
};

struct QMHttpError {
  int64_t code = kQMHttpErrorUnknown;
  std::string localizedDescription;
  // "NSErrorFailingURLStringKey" (the address), "NSLocalizedDescription" and,
  // for a failure the system reported, "_kCFStreamErrorCodeKey" (its errno)
  // with "_kCFStreamErrorDomainKey" 1.
  nlohmann::json userInfo = nlohmann::json::object();

  // "Error Domain=NSURLErrorDomain Code=<code> \"<text>\" UserInfo=<json>".
  std::string description() const;
};

class QMHttpManager {
 public:
  // Form parameters: an object of texts, numbers and booleans.
  using Parameters = nlohmann::json;
  using Headers = std::vector<std::pair<std::string, std::string>>;
  using SuccessBlock = std::function<void(const nlohmann::json& responseObject)>;
  using FailureBlock = std::function<void(const QMHttpError& error)>;

  static constexpr uint64_t kTimeoutMs = 30000;
  static constexpr size_t kMaxReplyBytes = 16u << 20;

  static std::shared_ptr<QMHttpManager> manager();
  // "application/json", "text/json", "text/javascript", "text/html" and
  // "application/x-www-form-urlencoded".
  static const std::vector<std::string>& acceptableContentTypes();

  // A POST of the parameters as "application/x-www-form-urlencoded"
  // (QMHttpFormBody) with the headers besides the client's own
  // (Accept-Language, User-Agent).
  void POST(const std::string& url, const Parameters& parameters, const Headers& headers,
            SuccessBlock success, FailureBlock failure);
  void GET(const std::string& url, SuccessBlock success, FailureBlock failure);

 private:
  void start(const std::string& method, const std::string& url, std::string body,
             const Headers& headers, SuccessBlock success, FailureBlock failure);
};

// A parameter value as text: a text unchanged, an integer in decimal, a
// boolean as "1" or "0", another number in its shortest form, anything else
// as compact JSON.
std::string QMHttpParameterText(const nlohmann::json& value);
// "k=v&k2=v2": the pairs in ascending key order (compared with case), keys
// and values percent-encoded but for letters, digits, "-._~" and "?/"; a
// null value gives the key alone.
std::string QMHttpFormBody(const QMHttpManager::Parameters& parameters);

// The acceptance of a finished reply (status, Content-Type header, body): the
// JSON object, or the error a request fails with.
std::variant<nlohmann::json, QMHttpError> QMHttpAcceptReply(
    const std::string& url, long status, const std::optional<std::string>& contentType,
    std::string_view body);

// The HTTP client's shared reachability monitor over the platform's
// (netreach): one status handler, which a newer one replaces.
class QMNetworkReachabilityManager {
 public:
  using StatusBlock = std::function<void(netreach::Status)>;
  static QMNetworkReachabilityManager& sharedManager();
  void setReachabilityStatusChangeBlock(StatusBlock block);
  // (Re)starts following the platform's monitor: the handler hears the
  // status as it is, then each change, on the main queue.
  void startMonitoring();
  void stopMonitoring();

 private:
  QMNetworkReachabilityManager() = default;
  struct State;
  std::shared_ptr<State> state_;
};

#endif  // QMSDK_QMHTTPMANAGER_H
