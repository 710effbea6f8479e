#include "qmsdk/qmhttpmanager.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "foundation/percent_encoding.h"
#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmhostapplication.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdknetworksettings.h"

namespace {

constexpr const char* kHttpModule = "QMHttpManager";
// A form keeps these besides the unreserved characters.
constexpr const char* kFormKept = "?/";

using Outcome = std::variant<nlohmann::json, QMHttpError>;

QMHttpError makeError(int64_t code, const std::string& url, std::string text) {
  QMHttpError e;
  e.code = code;
  e.localizedDescription = std::move(text);
  e.userInfo["NSErrorFailingURLStringKey"] = url;
  e.userInfo["NSLocalizedDescription"] = e.localizedDescription;
  return e;
}

// How curl's failures read to the callers: one row per result they tell
// apart; every other result is kQMHttpErrorUnknown.
struct CurlRow {
  CURLcode result;
  int64_t code;
  const char* text;
};
constexpr CurlRow kCurlRows[] = {
    {CURLE_OPERATION_TIMEDOUT, kQMHttpErrorTimedOut, "The request timed out."},
    {CURLE_COULDNT_RESOLVE_HOST, kQMHttpErrorCannotConnectToHost,
     "A server with the specified hostname could not be found."},
    {CURLE_COULDNT_RESOLVE_PROXY, kQMHttpErrorCannotConnectToHost,
     "The proxy's hostname could not be found."},
    {CURLE_COULDNT_CONNECT, kQMHttpErrorCannotConnectToHost, "Could not connect to the server."},
    {CURLE_SSL_CONNECT_ERROR, kQMHttpErrorSecureConnectionFailed,
     "An SSL error has occurred and a secure connection to the server cannot be made."},
    {CURLE_PEER_FAILED_VERIFICATION, kQMHttpErrorSecureConnectionFailed,
     "The certificate for this server is invalid."},
    {CURLE_SSL_CERTPROBLEM, kQMHttpErrorSecureConnectionFailed,
     "An SSL error has occurred and a secure connection to the server cannot be made."},
    {CURLE_SSL_CIPHER, kQMHttpErrorSecureConnectionFailed,
     "An SSL error has occurred and a secure connection to the server cannot be made."},
    {CURLE_SSL_CACERT_BADFILE, kQMHttpErrorSecureConnectionFailed,
     "The trusted certificates could not be loaded."},
    {CURLE_SSL_ISSUER_ERROR, kQMHttpErrorSecureConnectionFailed,
     "The certificate for this server is invalid."},
    {CURLE_SSL_INVALIDCERTSTATUS, kQMHttpErrorSecureConnectionFailed,
     "The certificate for this server is invalid."},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, kQMHttpErrorSecureConnectionFailed,
     "The certificate for this server is invalid."},
    {CURLE_SSL_SHUTDOWN_FAILED, kQMHttpErrorSecureConnectionFailed,
     "An SSL error has occurred and a secure connection to the server cannot be made."},
    {CURLE_URL_MALFORMAT, kQMHttpErrorBadURL, "unsupported URL"},
    {CURLE_UNSUPPORTED_PROTOCOL, kQMHttpErrorBadURL, "unsupported URL"},
    {CURLE_GOT_NOTHING, kQMHttpErrorNetworkConnectionLost, "The network connection was lost."},
    {CURLE_SEND_ERROR, kQMHttpErrorNetworkConnectionLost, "The network connection was lost."},
    {CURLE_RECV_ERROR, kQMHttpErrorNetworkConnectionLost, "The network connection was lost."},
    {CURLE_PARTIAL_FILE, kQMHttpErrorNetworkConnectionLost, "The network connection was lost."},
    {CURLE_HTTP2, kQMHttpErrorNetworkConnectionLost, "The network connection was lost."},
    {CURLE_HTTP2_STREAM, kQMHttpErrorNetworkConnectionLost, "The network connection was lost."},
};

QMHttpError curlError(CURLcode result, long osErrno, const std::string& url, const char* detail) {
  int64_t code = kQMHttpErrorUnknown;
  std::string text = "An unknown error occurred.";
  for (const CurlRow& row : kCurlRows) {
    if (row.result != result) continue;
    code = row.code;
    text = row.text;
    break;
  }
  // A connect that the system refused for want of any route: no network.
  if (result == CURLE_COULDNT_CONNECT && (osErrno == ENETUNREACH || osErrno == ENETDOWN)) {
    code = kQMHttpErrorNotConnectedToInternet;
    text = "The Internet connection appears to be offline.";
  }
  if (detail != nullptr && *detail != '\0') text += std::string(" (") + detail + ")";
  QMHttpError e = makeError(code, url, text);
  if (osErrno != 0) {
    e.userInfo["_kCFStreamErrorCodeKey"] = osErrno;
    e.userInfo["_kCFStreamErrorDomainKey"] = 1;
  }
  return e;
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The media type of a Content-Type value: before ';', trimmed, lower case.
std::string mediaType(const std::string& contentType) {
  std::string t = contentType.substr(0, contentType.find(';'));
  const size_t b = t.find_first_not_of(" \t");
  const size_t e = t.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : lowerAscii(t.substr(b, e - b + 1));
}

// "en-US;q=1" from the locale the user chose, "en;q=1" without one.
std::string acceptLanguage() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string tag;
  for (const char* name : names) {
    const char* v = getenv(name);
    if (v != nullptr && *v != '\0') {
      tag = v;
      break;
    }
  }
  tag = tag.substr(0, tag.find_first_of(".@"));
  if (tag.empty() || tag == "C" || tag == "POSIX") tag = "en";
  std::replace(tag.begin(), tag.end(), '_', '-');
  return tag + ";q=1";
}

std::string userAgent() {
  return QMHostApplication::applicationId() + "/" + QMHostUtils::appVersion() + " (" +
         QMHostUtils::osVersion() + ")";
}

struct Transfer {
  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  uint64_t id = 0;
  CURL* easy = nullptr;
  std::string url;
  std::string body;
  curl_slist* headers = nullptr;
  std::unique_ptr<QMSDKNetworkSettings::CurlSetup> setup;
  std::string reply;
  bool tooLarge = false;
  char error[CURL_ERROR_SIZE] = {};
  uint64_t timerId = 0;  // the armed time-out on the global queue
  QMHttpManager::SuccessBlock success;
  QMHttpManager::FailureBlock failure;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->reply.size() + n > QMHttpManager::kMaxReplyBytes) {
    t->tooLarge = true;
    return 0;  // curl ends the transfer
  }
  t->reply.append(data, n);
  return n;
}

void deliver(std::unique_ptr<Transfer> t, Outcome outcome) {
  if (t->timerId != 0) foundation::Queue::global().disarm(t->timerId);
  foundation::Queue::main().async([success = std::move(t->success), failure = std::move(t->failure),
                                   outcome = std::move(outcome)]() mutable {
    if (const auto* reply = std::get_if<nlohmann::json>(&outcome)) {
      if (success) success(*reply);
    } else if (failure) {
      failure(std::get<QMHttpError>(outcome));
    }
    // The callbacks (and what they hold) go here, on the main queue.
    success = nullptr;
    failure = nullptr;
  });
  // The easy handle is cleaned up here, on the worker.
  t.reset();
}

Outcome outcomeOf(Transfer& t, CURLcode result) {
  if (result != CURLE_OK) {
    if (t.tooLarge)
      return makeError(kQMHttpErrorBadServerResponse, t.url,
                       "Request failed: the reply is larger than 16 MiB");
    long osErrno = 0;
    curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &osErrno);
    return curlError(result, osErrno, t.url, t.error);
  }
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  const char* type = nullptr;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type);
  return QMHttpAcceptReply(
      t.url, status, type != nullptr ? std::optional<std::string>(type) : std::nullopt, t.reply);
}

// The one thread that drives every transfer, on a curl multi handle. It is
// stopped and joined by an exit handler, before the static objects it
// reads are destroyed and before OpenSSL's own exit clean-up.
class Worker {
 public:
  static Worker& shared() {
    // Never destroyed: the exit handler ends its thread, what it holds stays.
    static Worker* worker = new Worker();
    return *worker;
  }

  void add(std::unique_ptr<Transfer> t) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopped_) return;  // the process is ending: nobody waits for it
      adds_.push_back(std::move(t));
    }
    curl_multi_wakeup(multi_);
  }

  void timeOut(uint64_t id) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      timeouts_.push_back(id);
    }
    curl_multi_wakeup(multi_);
  }

 private:
  Worker() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    // What the thread reads exists before the exit handler is registered,
    // so it is destroyed after the handler ran.
    (void)QMHttpManager::acceptableContentTypes();
    (void)nex::CurrentClock();
    (void)foundation::Queue::main();
    (void)foundation::Queue::global();
    thread_ = std::thread([this] { run(); });
    std::atexit(&Worker::stopAtExit);
  }

  static void stopAtExit() { shared().stop(); }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopped_) return;
      stopped_ = true;
    }
    curl_multi_wakeup(multi_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    // The transfers still under way end here, unanswered.
    for (auto& entry : running_) curl_multi_remove_handle(multi_, entry.first);
    running_.clear();
    std::lock_guard<std::mutex> lock(mu_);
    adds_.clear();
  }

  bool stopping() {
    std::lock_guard<std::mutex> lock(mu_);
    return stopped_;
  }

  void run() {
    pthread_setname_np(pthread_self(), "qmhttp");
    while (!stopping()) {
      std::vector<std::unique_ptr<Transfer>> adds;
      std::vector<uint64_t> timeouts;
      {
        std::lock_guard<std::mutex> lock(mu_);
        adds.swap(adds_);
        timeouts.swap(timeouts_);
      }
      for (auto& t : adds) {
        if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
          const std::string url = t->url;
          deliver(std::move(t), makeError(kQMHttpErrorUnknown, url, "the transfer did not start"));
          continue;
        }
        CURL* easy = t->easy;
        running_.emplace(easy, std::move(t));
      }
      for (uint64_t id : timeouts) {
        auto it = std::find_if(running_.begin(), running_.end(),
                               [id](const auto& e) { return e.second->id == id; });
        if (it == running_.end()) continue;  // finished meanwhile
        std::unique_ptr<Transfer> t = std::move(it->second);
        running_.erase(it);
        curl_multi_remove_handle(multi_, t->easy);
        t->timerId = 0;
        const std::string url = t->url;
        deliver(std::move(t), makeError(kQMHttpErrorTimedOut, url, "The request timed out."));
      }
      int active = 0;
      curl_multi_perform(multi_, &active);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        CURL* easy = m->easy_handle;
        const CURLcode result = m->data.result;
        curl_multi_remove_handle(multi_, easy);
        auto it = running_.find(easy);
        if (it == running_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        running_.erase(it);
        Outcome outcome = outcomeOf(*t, result);
        deliver(std::move(t), std::move(outcome));
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  std::mutex mu_;
  bool stopped_ = false;
  std::vector<std::unique_ptr<Transfer>> adds_;
  std::vector<uint64_t> timeouts_;
  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::map<CURL*, std::unique_ptr<Transfer>> running_;  // the worker's own
};

std::atomic<uint64_t> gLastTransferId{0};

}  // namespace

std::string QMHttpError::description() const {
  return "Error Domain=NSURLErrorDomain Code=" + std::to_string(code) + " \"" +
         localizedDescription +
         "\" UserInfo=" + userInfo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::shared_ptr<QMHttpManager> QMHttpManager::manager() {
  return std::make_shared<QMHttpManager>();
}

const std::vector<std::string>& QMHttpManager::acceptableContentTypes() {
  static const std::vector<std::string> kTypes = {"application/json", "text/json",
                                                  "text/javascript", "text/html",
                                                  "application/x-www-form-urlencoded"};
  return kTypes;
}

void QMHttpManager::POST(const std::string& url, const Parameters& parameters,
                         const Headers& headers, SuccessBlock success, FailureBlock failure) {
  Headers all = headers;
  all.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  start("POST", url, QMHttpFormBody(parameters), all, std::move(success), std::move(failure));
}

void QMHttpManager::GET(const std::string& url, SuccessBlock success, FailureBlock failure) {
  start("GET", url, std::string(), {}, std::move(success), std::move(failure));
}

void QMHttpManager::start(const std::string& method, const std::string& url, std::string body,
                          const Headers& headers, SuccessBlock success, FailureBlock failure) {
  Worker& worker = Worker::shared();  // initialises curl before the first easy handle
  auto t = std::make_unique<Transfer>();
  t->id = ++gLastTransferId;
  t->url = url;
  t->body = std::move(body);
  t->success = std::move(success);
  t->failure = std::move(failure);
  t->easy = curl_easy_init();
  if (t->easy == nullptr) {
    QMLogError(kHttpModule, "no curl handle for %s %s", method.c_str(), url.c_str());
    deliver(std::move(t), makeError(kQMHttpErrorUnknown, url, "the transfer did not start"));
    return;
  }
  CURL* c = t->easy;
  curl_easy_setopt(c, CURLOPT_URL, t->url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t->error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, t.get());
  t->setup = QMSDKNetworkSettings::configureCurl(c);
  if (method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, t->body.c_str());
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  Headers all = headers;
  all.emplace_back("Accept-Language", acceptLanguage());
  all.emplace_back("User-Agent", userAgent());
  all.emplace_back("Expect", "");
  for (const auto& h : all) {
    // A header line must not carry a line break into the request.
    if (h.first.find_first_of("\r\n:") != std::string::npos ||
        h.second.find_first_of("\r\n") != std::string::npos) {
      QMLogWarn(kHttpModule, "header %s left out: a line break or colon in it", h.first.c_str());
      continue;
    }
    const std::string line = h.second.empty() ? h.first + ";" : h.first + ": " + h.second;
    t->headers = curl_slist_append(t->headers, line.c_str());
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, t->headers);
  const uint64_t id = t->id;
  t->timerId =
      foundation::Queue::global().armAt(nex::CurrentClock().MonotonicNs() + kTimeoutMs * 1000000ull,
                                        [id] { Worker::shared().timeOut(id); });
  worker.add(std::move(t));
}

std::string QMHttpParameterText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_number_integer()) return value.dump();
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string QMHttpFormBody(const QMHttpManager::Parameters& parameters) {
  std::string out;
  if (!parameters.is_object()) return out;
  // nlohmann's objects keep their keys in ascending byte order.
  for (const auto& item : parameters.items()) {
    if (!out.empty()) out.push_back('&');
    out += foundation::percentEncode(item.key(), kFormKept);
    if (item.value().is_null()) continue;
    out.push_back('=');
    out += foundation::percentEncode(QMHttpParameterText(item.value()), kFormKept);
  }
  return out;
}

std::variant<nlohmann::json, QMHttpError> QMHttpAcceptReply(
    const std::string& url, long status, const std::optional<std::string>& contentType,
    std::string_view body) {
  if (status < 200 || status > 299)
    return makeError(kQMHttpErrorBadServerResponse, url,
                     "Request failed: HTTP status " + std::to_string(status));
  const std::string type = contentType ? mediaType(*contentType) : std::string();
  const auto& accepted = QMHttpManager::acceptableContentTypes();
  if (std::find(accepted.begin(), accepted.end(), type) == accepted.end())
    return makeError(kQMHttpErrorBadServerResponse, url,
                     "Request failed: unacceptable content-type: " +
                         (contentType ? type : std::string("(none)")));
  if (body.size() > QMHttpManager::kMaxReplyBytes)
    return makeError(kQMHttpErrorBadServerResponse, url,
                     "Request failed: the reply is larger than 16 MiB");
  std::optional<nlohmann::json> reply = QM_JSONObject(body);
  if (!reply || !reply->is_object())
    return makeError(kQMHttpErrorBadServerResponse, url,
                     "Request failed: the reply is no JSON object");
  return std::move(*reply);
}

struct QMNetworkReachabilityManager::State {
  std::mutex mu;
  StatusBlock block;
  uint64_t observer = 0;
};

QMNetworkReachabilityManager& QMNetworkReachabilityManager::sharedManager() {
  static auto* manager = [] {
    auto* m = new QMNetworkReachabilityManager();
    m->state_ = std::make_shared<State>();
    return m;
  }();
  return *manager;
}

void QMNetworkReachabilityManager::setReachabilityStatusChangeBlock(StatusBlock block) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->block = std::move(block);
}

void QMNetworkReachabilityManager::startMonitoring() {
  stopMonitoring();
  std::weak_ptr<State> weak = state_;
  const uint64_t id = netreach::Monitor::shared().addObserver([weak](netreach::Status status) {
    std::shared_ptr<State> s = weak.lock();
    if (!s) return;
    StatusBlock block;
    {
      std::lock_guard<std::mutex> lock(s->mu);
      block = s->block;
    }
    if (block) block(status);
  });
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->observer = id;
}

void QMNetworkReachabilityManager::stopMonitoring() {
  uint64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    id = state_->observer;
    state_->observer = 0;
  }
  if (id != 0) netreach::Monitor::shared().removeObserver(id);
}
