/*
 * Carries out one HTTP exchange with libcurl and blocks the calling thread until it ends. perform
 * sets up a handle, lets onData and onProgress fill and watch an Exchange on its stack, and
 * returns either a response or an error. When one of the two callbacks stops curl, curl's own code
 * does not say why, so the callback leaves a flag that codeOf and describe read first.
 */
#include "qmsdk/qmurltransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "foundation/queue.h"
#include "foundation/url.h"
#include "nex/nexclock.h"
#include "qmsdk/qmsdknetworksettings.h"

namespace {

struct Exchange {
  std::string body;
  size_t maxBytes = 0;
  bool tooLarge = false;
  bool pastDeadline = false;
  uint64_t deadlineMs = 0;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const size_t n = size * count;
  // A body of exactly maxBytes is accepted. Returning less than n makes curl end the transfer:
  // with 8 of 10 bytes filled, 2 more fit and 3 stop it.
  if (x->body.size() + n > x->maxBytes) {
    x->tooLarge = true;
    return 0;
  }
  x->body.append(data, n);
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* x = static_cast<Exchange*>(user);
  // curl calls this about once a second even when no data moves, so a stalled exchange ends too,
  // if a little late. A result other than 0 stops the transfer.
  if (nex::MonotonicMs() < x->deadlineMs) return 0;
  x->pastDeadline = true;
  return 1;
}

// Run at start-up through kCurlReady and again by perform, which may be called from another file's
// static initialiser before this file's have run.
void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl asks to be set up before other threads run: the TLS library it
// starts keeps what its set-up made on the thread that did it, so that is
// the main thread, not a worker parked until the process ends.
const bool kCurlReady = (initCurl(), true);

QMURLErrorCode codeOf(CURLcode rc, const Exchange& x) {
  // The flags go first because rc would be a write or callback error, which falls to kOther below.
  if (x.tooLarge) return QMURLErrorCode::kTooLarge;
  if (x.pastDeadline) return QMURLErrorCode::kTimedOut;
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
      return QMURLErrorCode::kTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return QMURLErrorCode::kCannotResolve;
    case CURLE_COULDNT_CONNECT:
      return QMURLErrorCode::kCannotConnect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return QMURLErrorCode::kTls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return QMURLErrorCode::kBadRequest;
    default:
      return QMURLErrorCode::kOther;
  }
}

std::string describe(CURLcode rc, const Exchange& x, const QMURLRequest& request,
                     const char* curlText) {
  if (x.tooLarge)
    return "the reply is larger than " + std::to_string(request.maxReplyBytes) + " bytes";
  if (x.pastDeadline) return "no reply within " + std::to_string(request.timeout.count()) + " ms";
  // curl may leave the buffer empty; perform zeroes it beforehand, so the first byte tells.
  return curlText[0] != '\0' ? curlText : curl_easy_strerror(rc);
}

// What curl is handed and must outlive the exchange.
struct CurlLists {
  curl_slist* headers = nullptr;
  ~CurlLists() { curl_slist_free_all(headers); }
};

curl_slist* append(curl_slist* list, const std::string& item, bool* ok) {
  curl_slist* next = curl_slist_append(list, item.c_str());
  if (next == nullptr) {
    *ok = false;
    // A failed append leaves the old list intact and still to be freed; returning null here would
    // leak it.
    return list;
  }
  return next;
}

}  // namespace

std::string QMURLTransfer::loggable(const std::string& url) {
  return url.substr(0, url.find_first_of("?#"));
}

std::optional<std::string> QMURLTransfer::hostOf(const std::string& url) {
  const std::optional<foundation::Url> parsed = foundation::parseUrl(url);
  if (!parsed || parsed->scheme.empty() || !parsed->hasAuthority ||
      parsed->authority.host.empty()) {
    return std::nullopt;
  }
  // A Host header names an IP literal in its brackets.
  const std::string& host = parsed->authority.host;
  return parsed->authority.ipLiteral ? "[" + host + "]" : host;
}

QMURLResult QMURLTransfer::perform(const QMURLRequest& request) {
  initCurl();
  Exchange x;
  x.maxBytes = request.maxReplyBytes;
  // A negative timeout counts as 0, which stops the exchange at the first progress call.
  x.deadlineMs = nex::MonotonicMs() + static_cast<uint64_t>(std::max<int64_t>(
                                          0, static_cast<int64_t>(request.timeout.count())));
  QMURLResult result;
  CurlLists lists;
  bool listsOk = true;
  for (const auto& [name, value] : request.headers)
    lists.headers = append(lists.headers, name + ": " + value, &listsOk);
  // curl would wait for a 100 Continue before larger bodies; nothing here asks for one.
  lists.headers = append(lists.headers, "Expect:", &listsOk);
  CURL* curl = curl_easy_init();
  // A request that lost a header is not sent. The destructor of lists frees what was built.
  if (curl == nullptr || !listsOk) {
    if (curl != nullptr) curl_easy_cleanup(curl);
    result.error = QMURLError{QMURLErrorCode::kOther, "libcurl could not set up the exchange"};
    return result;
  }
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without this a 3xx reply is returned as it is. Followed redirects must lead to https, even
  // from an http url, and a fourth one is an error.
  if (request.followRedirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  // Kept until the handle is cleaned up: curl points into it.
  const std::unique_ptr<QMSDKNetworkSettings::CurlSetup> setup =
      QMSDKNetworkSettings::configureCurl(curl);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lists.headers);
  if (request.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    // POSTFIELDS makes the request a POST; CUSTOMREQUEST changes just the method word, so a PUT or
    // DELETE sends its body the same way.
    if (request.method != "POST")
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // The explicit size lets the body hold zero bytes. curl does not copy the body, so
    // request.body must stay unchanged until curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &x);
  // curl leaves onProgress uncalled unless NOPROGRESS is 0, and the deadline hangs on that call.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &x);
  CURLcode rc;
  {
    foundation::BlockingRegion wait;
    rc = curl_easy_perform(curl);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // No option set here turns an HTTP status such as 404 into a curl error, so it reaches the
  // caller as a response.
  if (rc != CURLE_OK) {
    result.error = QMURLError{codeOf(rc, x), describe(rc, x, request, error)};
    return result;
  }
  result.response = QMURLResponse{status, std::move(x.body)};
  return result;
}
