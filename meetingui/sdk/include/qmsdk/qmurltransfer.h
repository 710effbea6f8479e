// One HTTP or HTTPS exchange over libcurl, as the meeting library's
// downloads and uploads make them: TLS always verified (peer and name)
// against the system's store and the CA file, host names looked up in the
// resolve list before the resolver (both QMSDKNetworkSettings, read at the
// start of each exchange), http and https only, no cookies, no cache on disk
// or in memory, nothing kept from one exchange to the next; a deadline on
// the platform's clock and a bound on the reply's size.
//
// Thread safety: any thread. perform blocks its caller (on a pool worker it
// declares the wait, so the pool is not starved); never call it on the main
// thread.
#ifndef QMSDK_QMURLTRANSFER_H
#define QMSDK_QMURLTRANSFER_H

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct QMURLRequest {
  std::string method = "GET";  // GET and POST send their own way; others as given
  std::string url;
  // Sent as given, in order. A header curl would add itself (Host,
  // Content-Length) given here replaces curl's.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // From the start of the exchange, on the platform's clock.
  std::chrono::milliseconds timeout{60000};
  // A reply body larger than this ends the exchange as failed.
  size_t maxReplyBytes = 16u << 20;
  // Off: a 3xx is the reply. On: up to 3 redirects, to https only.
  bool followRedirects = false;
};

struct QMURLResponse {
  long statusCode = 0;
  std::string body;
};

enum class QMURLErrorCode {
  kTimedOut,       // no whole reply before the deadline
  kTooLarge,       // the reply body passed maxReplyBytes
  kCannotResolve,  // the host name is unknown
  kCannotConnect,  // refused, unreachable
  kTls,            // handshake or certificate check failed
  kBadRequest,     // the URL or the request could not be used
  kOther,          // anything else on the way (a cut reply, a reset)
};

struct QMURLError {
  QMURLErrorCode code = QMURLErrorCode::kOther;
  std::string description;  // names no header or body content
};

// A whole reply (any status) and no error, or an error and no reply.
struct QMURLResult {
  std::optional<QMURLResponse> response;
  std::optional<QMURLError> error;
};

class QMURLTransfer {
 public:
  static QMURLResult perform(const QMURLRequest& request);

  // url without its query and fragment, as log lines show addresses (a
  // query may carry identities).
  static std::string loggable(const std::string& url);
  // The host part of url, without its port; nothing when url is no
  // absolute URL with a host.
  static std::optional<std::string> hostOf(const std::string& url);

  QMURLTransfer() = delete;
};

#endif  // QMSDK_QMURLTRANSFER_H
