#include "qmsdk/qmlogclient.h"

#include <zlib.h>

#include <optional>
#include <utility>

#include "datetime/datetime.h"
#include "foundation/queue.h"
#include "foundation/url.h"
#include "nex/nexclock.h"
#include "qmkeptdateformatter.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmhash.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr const char* kLogClientModule = "LogClient";
constexpr char kApiVersion[] = "0.6.0";
constexpr char kSignatureMethod[] = "hmac-sha1";
constexpr char kCompressType[] = "deflate";
constexpr char kTokenHeader[] = "x-vtr-security-token";
constexpr std::chrono::milliseconds kPostDeadline{60000};
// A reply body is shown in a log line up to this many bytes.
constexpr size_t kMaxShownReplyBytes = 4096;

// The signed header lines, in the order the string to sign takes them; a
// header that is absent (the token without one) adds no line.
constexpr const char* kSignedHeaders[] = {
    kTokenHeader,         "x-log-apiversion",      "x-log-bodyrawsize",
    "x-log-compresstype", "x-log-signaturemethod",
};

std::string withoutScheme(std::string endPoint) {
  const std::optional<foundation::Url> url = foundation::parseUrl(endPoint);
  if (url && url->hasAuthority && (url->scheme == "http" || url->scheme == "https"))
    return endPoint.substr(url->scheme.size() + 3);
  return endPoint;
}

// At most max bytes of text, cut before a UTF-8 sequence, not inside one.
std::string cutText(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end--;
  return text.substr(0, end) + "...";
}

// "Mon, 02 Mar 2020 08:05:09 GMT" for now; "" when the calendar cannot say.
std::string httpDate() {
  static auto* formatter = [] {
    datetime::Setting english;
    english.locale = "en_US";
    english.utc = true;
    return new QMKeptDateFormatter("EEE, dd MMM yyyy HH:mm:ss", english);
  }();
  const std::optional<std::string> text = formatter->format(datetime::now());
  return text ? *text + " GMT" : std::string();
}

}  // namespace

Log::Log() : mContent_(nlohmann::json::object()) { mContent_["__time__"] = nex::WallSeconds(); }

void Log::PutContent(QMStringRef value, QMStringRef key) {
  if (!value.present() || !key.present() || value.text().empty() || key.text().empty()) return;
  mContent_[std::string(key.text())] = std::string(value.text());
}

LogGroup::LogGroup(std::optional<std::string> topic, std::optional<std::string> source)
    : mTopic_(std::move(topic)), mSource_(std::move(source)) {}

std::string LogGroup::GetJsonPackage() const {
  nlohmann::json package = nlohmann::json::object();
  if (mTopic_) package["__topic__"] = *mTopic_;
  if (mSource_) package["__source__"] = *mSource_;
  package["__logs__"] = nlohmann::json(mContent_);
  return QM_JSONString(package).value_or(std::string());
}

nlohmann::json LogGroup::GetDictionaryPackage() const {
  nlohmann::json flat = {{"APIVersion", kApiVersion}};
  for (const nlohmann::json& entry : mContent_) {
    for (auto it = entry.begin(); it != entry.end(); ++it) flat[it.key()] = it.value();
  }
  return flat;
}

LogClient::LogClient(std::string endPoint, std::string accessKeyID, std::string accessKeySecret,
                     std::string projectName)
    : mEndPoint_(withoutScheme(std::move(endPoint))),
      mAccessKeyID_(std::move(accessKeyID)),
      mAccessKeySecret_(std::move(accessKeySecret)),
      mProject_(std::move(projectName)) {}

void LogClient::SetToken(QMStringRef token) {
  if (token.present() && !token.text().empty()) mAccessToken_ = std::string(token.text());
}

std::optional<std::string> LogClient::compress(const std::string& body) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::string LogClient::getHostIn(const std::string& url) {
  return QMURLTransfer::hostOf(url).value_or(std::string());
}

std::string LogClient::stringToSign(const Headers& headers, const std::string& logStoreName) const {
  const auto value = [&](const char* name) {
    const auto it = headers.find(name);
    return it != headers.end() ? it->second : std::string();
  };
  std::string text =
      "POST\n" + value("Content-MD5") + "\n" + value("Content-Type") + "\n" + value("Date") + "\n";
  for (const char* name : kSignedHeaders) {
    const auto it = headers.find(name);
    if (it != headers.end()) text += std::string(name) + ":" + it->second + "\n";
  }
  text += "/logstores/" + logStoreName + "/shards/lb";
  return text;
}

LogClient::Headers LogClient::GetHttpHeadersFrom(const std::string& logStoreName,
                                                 const std::string& url, const std::string& body,
                                                 const std::string& bodyZipped) const {
  Headers headers;
  headers["x-log-apiversion"] = kApiVersion;
  headers["x-log-signaturemethod"] = kSignatureMethod;
  headers["Content-Type"] = "application/json";
  headers["Date"] = httpDate();
  headers["Content-MD5"] = MD5HexDigest(QMData(bodyZipped.begin(), bodyZipped.end()));
  headers["Content-Length"] = std::to_string(bodyZipped.size());
  headers["x-log-bodyrawsize"] = std::to_string(body.size());
  headers["x-log-compresstype"] = kCompressType;
  headers["Host"] = getHostIn(url);
  if (mAccessToken_) headers[kTokenHeader] = *mAccessToken_;
  headers["Authorization"] = "LOG " + mAccessKeyID_ + ":" +
                             SHA1WithSecret(stringToSign(headers, logStoreName), mAccessKeySecret_);
  return headers;
}

void LogClient::PostLog(LogGroup logGroup, std::string logStoreName, Completion call) const {
  foundation::Queue::global().async([client = *this, group = std::move(logGroup),
                                     store = std::move(logStoreName), call = std::move(call)] {
    const std::string url = "https://" + client.mProject_ + "." + client.mEndPoint_ +
                            "/logstores/" + store + "/shards/lb";
    const std::string body = group.GetJsonPackage();
    std::optional<std::string> zipped = compress(body);
    if (!zipped) {
      const QMURLError error{QMURLErrorCode::kBadRequest, "the package could not be compressed"};
      QMLogError(kLogClientModule, "%s", error.description.c_str());
      if (call) call(std::nullopt, error);
      return;
    }
    const Headers headers = client.GetHttpHeadersFrom(store, url, body, *zipped);
    HttpPostRequest(url, headers, std::move(*zipped), call);
  });
}

void LogClient::HttpPostRequest(const std::string& url, const Headers& headers, std::string body,
                                const Completion& callback) {
  QMURLRequest request;
  request.method = "POST";
  request.url = url;
  request.headers.assign(headers.begin(), headers.end());
  request.body = std::move(body);
  request.timeout = kPostDeadline;
  const QMURLResult result = QMURLTransfer::perform(request);
  QMLogServiceLogReply(kLogClientModule, url, result.response, result.error, "");
  if (callback) callback(result.response, result.error);
}

std::vector<std::string> QMLogServiceReplyLines(const std::string& url,
                                                const std::optional<QMURLResponse>& response,
                                                const std::optional<QMURLError>& error,
                                                const char* errorPrefix) {
  std::vector<std::string> lines;
  if (!response) {
    lines.push_back("Invalid address: " + QMURLTransfer::loggable(url));
    if (error) lines.push_back(errorPrefix + error->description);
    return lines;
  }
  if (response->statusCode == 200) {
    if (error) lines.push_back(errorPrefix + error->description);
    return lines;
  }
  const std::optional<nlohmann::json> parsed = QM_JSONObject(response->body);
  const std::optional<std::string> shown =
      parsed ? QM_compressedJSONString(*parsed) : std::optional<std::string>();
  if (shown) {
    lines.push_back("Result: " + cutText(*shown, kMaxShownReplyBytes));
  } else {
    lines.push_back(std::string(errorPrefix) + "the reply of status " +
                    std::to_string(response->statusCode) + " (" +
                    std::to_string(response->body.size()) + " bytes) is no JSON object or array");
  }
  return lines;
}

void QMLogServiceLogReply(const char* tag, const std::string& url,
                          const std::optional<QMURLResponse>& response,
                          const std::optional<QMURLError>& error, const char* errorPrefix) {
  for (const std::string& line : QMLogServiceReplyLines(url, response, error, errorPrefix))
    QMLogWarn(tag, "%s", line.c_str());
}
