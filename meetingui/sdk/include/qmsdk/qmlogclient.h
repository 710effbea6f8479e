// A small client of the log service's write interface: log entries (Log) in
// a log group (LogGroup) are packed as pretty-printed JSON, compressed as a
// zlib stream at zlib's default level and posted, signed with the access
// key, to one logstore at "https://<project>.<endpoint>/logstores/<logstore>/shards/lb"
// (LogClient). Nothing is queued, batched, stored or retried.
//
// The endpoint, key id, key secret and project are configuration (empty by
// default). The secret is never sent or logged, only the signature made
// with it; neither the token nor the Authorization header reaches a log.
//
// Failures are reported to the completion and logged; nothing throws.
//
// Thread safety: Log and LogGroup are values for one thread at a time. A
// LogClient's fields are set at creation (the token by SetToken, before it
// is shared) and only read afterwards; PostLog may be called from any
// thread.
#ifndef QMSDK_QMLOGCLIENT_H
#define QMSDK_QMLOGCLIENT_H

#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmstringref.h"
#include "qmsdk/qmurltransfer.h"

// One log entry: "__time__" (whole seconds since 1970 on the platform's
// clock, a number) and the pairs put into it.
class Log {
 public:
  Log();

  // Stores the pair only when value and key are both present and not empty.
  void PutContent(QMStringRef value, QMStringRef key);
  const nlohmann::json& GetContent() const { return mContent_; }
  // The pairs, "__time__" included.
  size_t GetContentCount() const { return mContent_.size(); }

 private:
  nlohmann::json mContent_;
};

class LogGroup {
 public:
  // An absent topic or source is left out of the package.
  LogGroup(std::optional<std::string> topic, std::optional<std::string> source);

  void PutTopic(std::optional<std::string> topic) { mTopic_ = std::move(topic); }
  void PutSource(std::optional<std::string> source) { mSource_ = std::move(source); }
  void PutLog(const Log& log) { mContent_.push_back(log.GetContent()); }

  const std::optional<std::string>& topic() const { return mTopic_; }
  const std::optional<std::string>& source() const { return mSource_; }
  const std::vector<nlohmann::json>& logs() const { return mContent_; }

  // {"__topic__", "__source__", "__logs__": [entries]} indented; "" (with a
  // log line) when it cannot be written (a text that is not UTF-8).
  std::string GetJsonPackage() const;
  // "APIVersion": "0.6.0", then every entry's pairs in order (a later entry
  // overwrites equal keys).
  nlohmann::json GetDictionaryPackage() const;

 private:
  std::optional<std::string> mTopic_;
  std::optional<std::string> mSource_;
  std::vector<nlohmann::json> mContent_;
};

class LogClient {
 public:
  using Headers = std::map<std::string, std::string>;
  // (reply, error): a whole reply of any status and no error, or an error
  // and no reply. Runs on the pool thread that posted.
  using Completion =
      std::function<void(const std::optional<QMURLResponse>&, const std::optional<QMURLError>&)>;

  // An endpoint that starts with "http://" or "https://" (any case) is kept
  // without it.
  LogClient(std::string endPoint, std::string accessKeyID, std::string accessKeySecret,
            std::string projectName);

  // Keeps the token only when it is present and not empty.
  void SetToken(QMStringRef token);
  const std::optional<std::string>& GetToken() const { return mAccessToken_; }
  const std::string& GetEndPoint() const { return mEndPoint_; }
  const std::string& GetKeyID() const { return mAccessKeyID_; }
  const std::string& GetKeySecret() const { return mAccessKeySecret_; }
  const std::string& GetProject() const { return mProject_; }

  // Returns at once; one job on the global queue builds the URL, packs,
  // compresses, signs and posts (a 60 s deadline), then calls call (when
  // given) there. A failure is logged and reported to call.
  void PostLog(LogGroup logGroup, std::string logStoreName, Completion call) const;

  // The request's headers with the signature, for that logstore and the
  // raw and compressed bodies.
  Headers GetHttpHeadersFrom(const std::string& logStoreName, const std::string& url,
                             const std::string& body, const std::string& bodyZipped) const;
  // The text the signature is made over (for those headers' values).
  std::string stringToSign(const Headers& headers, const std::string& logStoreName) const;
  // Blocks until the reply or failure, logs it, then calls callback.
  static void HttpPostRequest(const std::string& url, const Headers& headers, std::string body,
                              const Completion& callback);
  // The URL's host part; "" when there is none.
  static std::string getHostIn(const std::string& url);

  // The body as a zlib stream at the default level; nothing when zlib fails.
  static std::optional<std::string> compress(const std::string& body);

 private:
  std::string mEndPoint_;
  std::string mAccessKeyID_;
  std::string mAccessKeySecret_;
  std::string mProject_;
  std::optional<std::string> mAccessToken_;
};

// The diagnostic line every telemetry exchange leaves: no reply "Invalid
// address: <url without query>" (and the error); status 200 the error's
// description when there is one; another status the body as JSON
// ("Result: ...") or why it is none. errorPrefix stands before an error's
// text ("" or "Error: "). Returns the lines written, for tests.
std::vector<std::string> QMLogServiceReplyLines(const std::string& url,
                                                const std::optional<QMURLResponse>& response,
                                                const std::optional<QMURLError>& error,
                                                const char* errorPrefix);
void QMLogServiceLogReply(const char* tag, const std::string& url,
                          const std::optional<QMURLResponse>& response,
                          const std::optional<QMURLError>& error, const char* errorPrefix);

#endif  // QMSDK_QMLOGCLIENT_H
