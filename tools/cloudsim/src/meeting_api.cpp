#include "cloudsim/meeting_api.h"

#include <Poco/Base64Encoder.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "fake_util.h"

namespace cloudsim {

namespace {

std::string Hex(const unsigned char* data, size_t n) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s.push_back(kHex[data[i] >> 4]);
    s.push_back(kHex[data[i] & 15]);
  }
  return s;
}

std::string Md5Hex(const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), out, &len, EVP_md5(), nullptr);
  return Hex(out, len);
}

std::string HmacSha256Base64(const std::string& key, const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  static const unsigned char kNone = 0;
  HMAC(EVP_sha256(), key.empty() ? &kNone : reinterpret_cast<const unsigned char*>(key.data()),
       static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), out, &len);
  std::ostringstream s;
  Poco::Base64Encoder enc(s);
  enc.rdbuf()->setLineLength(0);
  enc.write(reinterpret_cast<const char*>(out), len);
  enc.close();
  return s.str();
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string JsonText(const std::string& s) {
  std::ostringstream out;
  Poco::JSON::Stringifier::formatString(s, out);
  return out.str();
}

bool IsNumberText(const std::string& s) { return std::regex_match(s, std::regex("-?[0-9]+")); }

Response Answer(const MeetingApiReply& r) {
  switch (r.kind) {
    case MeetingApiReply::Kind::kSuccess:
      return Response::Json(200, "{\"success\":true," + JsonText(r.member) + ":" + r.json + "}");
    case MeetingApiReply::Kind::kErrorCode:
      return Response::Json(200, "{\"success\":false,\"errorCode\":" +
                                     (IsNumberText(r.code) ? r.code : JsonText(r.code)) +
                                     ",\"errorMsg\":" + JsonText(r.message) + "}");
    case MeetingApiReply::Kind::kErrorList:
      return Response::Json(200, "{\"success\":false,\"errorList\":[{\"code\":" + JsonText(r.code) +
                                     ",\"message\":" + JsonText(r.message) + "}]}");
    case MeetingApiReply::Kind::kRaw:
      break;
  }
  return r.raw;
}

Response Refusal(const std::string& problem) {
  return Answer(MeetingApiReply::ErrorCode("-401", problem));
}

ServerOptions HttpsOptions(TestCa& ca, const MeetingApiOptions& options) {
  CertOptions cert;
  for (const std::string& name : options.dns_names) cert.dns_names.push_back(name);
  ServerOptions o;
  o.tls = true;
  o.cert = ca.Issue(cert);
  o.safety = options.safety;
  return o;
}

// What both fakes share: the server, the replies scripted per path and the
// calls received.
struct Recorder {
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::map<std::string, std::deque<MeetingApiReply>> scripts;
  std::vector<MeetingApiCall> calls;

  Response Serve(MeetingApiCall call, const std::string& fallback) {
    std::unique_lock<std::mutex> lock(mu);
    Response response;
    if (!call.accepted()) {
      response = Refusal(call.problem);
    } else {
      auto it = scripts.find(call.request.path);
      if (it != scripts.end() && !it->second.empty()) {
        response = Answer(it->second.front());
        it->second.pop_front();
      } else {
        response = Response::Json(200, fallback);
      }
    }
    calls.push_back(std::move(call));
    cv.notify_all();
    return response;
  }

  std::vector<MeetingApiCall> To(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mu);
    std::vector<MeetingApiCall> out;
    for (const auto& c : calls)
      if (path.empty() || c.request.path == path) out.push_back(c);
    return out;
  }

  bool Wait(const std::string& path, size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, timeout, [&] {
      return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) {
               return path.empty() || c.request.path == path;
             })) >= count;
    });
  }
};

// authContent as the client writes it by hand: the time first, no blanks.
bool IsAuthContent(const std::string& text) {
  static const std::regex kForm(R"(\{"timeStamp":"[0-9]+","appVer":"([^"\\]|\\.)*"\})");
  return std::regex_match(text, kForm);
}

std::string CheckAddMemberForm(const Params& form) {
  std::map<std::string, std::string> byName(form.begin(), form.end());
  if (byName.size() != form.size()) return "a parameter appears twice";
  for (const auto& p : byName)
    if (p.first != "data" && p.first != "__appcode" && p.first != "__accesstoken")
      return "addMember carries " + p.first;
  if (!byName.count("data") || !byName.count("__appcode"))
    return "addMember lacks data or __appcode";
  const std::string& data = byName["data"];
  if (data.find('\n') == std::string::npos) return "addMember data is not pretty-printed";
  try {
    Poco::JSON::Parser parser;
    if (parser.parse(data).type() != typeid(Poco::JSON::Object::Ptr))
      return "addMember data is no JSON object";
  } catch (const std::exception&) {
    return "addMember data is no JSON";
  }
  return "";
}

std::string CheckAuth(const Params& form, const MeetingApiKeys& keys) {
  const auto content = FindParam(form, "authContent");
  const auto sign = FindParam(form, "authSign");
  if (FindParam(form, "authAppCode").value_or("") != "vornik_mac") return "authAppCode";
  if (!content || !IsAuthContent(*content)) return "authContent is not in its form";
  if (!sign || *sign != Md5Hex(*content + keys.app_secret)) return "authSign";
  return "";
}

}  // namespace

MeetingApiKeys MeetingApiKeys::Random() {
  static const char kAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  MeetingApiKeys k;
  k.signing_key = detail::RandomText(32, kAlnum);
  k.api_key = detail::RandomText(32, kAlnum);
  k.app_secret = detail::RandomUuidText();
  k.usage_salt = detail::RandomText(8, kAlnum);
  return k;
}

MeetingApiReply MeetingApiReply::Content(std::string json) {
  MeetingApiReply r;
  r.json = std::move(json);
  return r;
}

MeetingApiReply MeetingApiReply::Data(std::string json) {
  MeetingApiReply r;
  r.member = "data";
  r.json = std::move(json);
  return r;
}

MeetingApiReply MeetingApiReply::ErrorCode(std::string code, std::string message) {
  MeetingApiReply r;
  r.kind = Kind::kErrorCode;
  r.code = std::move(code);
  r.message = std::move(message);
  return r;
}

MeetingApiReply MeetingApiReply::ErrorList(std::string code, std::string message) {
  MeetingApiReply r = ErrorCode(std::move(code), std::move(message));
  r.kind = Kind::kErrorList;
  return r;
}

MeetingApiReply MeetingApiReply::Raw(Response response) {
  MeetingApiReply r;
  r.kind = Kind::kRaw;
  r.raw = std::move(response);
  return r;
}

std::string MeetingApiFake::CheckSigned(const RecordedRequest& request, const Params& form,
                                        const MeetingApiKeys& keys) {
  static const std::regex kTimestamp(
      R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}(Z|[+-][0-9]{2}:[0-9]{2}))");
  static const std::regex kNonce("[0-9]{17,}");
  const std::string ts = request.Header("X-Hmac-Auth-Timestamp").value_or("");
  const std::string nonce = request.Header("X-Hmac-Auth-Nonce").value_or("");
  if (request.method != "POST") return "method " + request.method;
  if (!std::regex_match(ts, kTimestamp)) return "X-Hmac-Auth-Timestamp";
  if (request.Header("X-Hmac-Auth-Version").value_or("") != "1.0") return "X-Hmac-Auth-Version";
  if (!std::regex_match(nonce, kNonce)) return "X-Hmac-Auth-Nonce";
  if (request.Header("apiKey").value_or("") != keys.api_key) return "apiKey";
  for (const char* h : {"empId", "X-Hmac-Auth-MAC", "X-Hmac-Auth-IP"})
    if (!request.Header(h)) return std::string("no ") + h;
  Params sorted = form;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    const std::string la = Lower(a.first), lb = Lower(b.first);
    return la != lb ? la < lb : a.first < b.first;
  });
  std::string pairs;
  for (const auto& p : sorted) {
    if (!pairs.empty()) pairs += "&";
    pairs += p.first + "=" + p.second;
  }
  const std::string toSign = "POST\n" + ts + "\n" + nonce + "\n" + request.path + "\n" + pairs;
  if (request.Header("X-Hmac-Auth-Signature").value_or("") !=
      HmacSha256Base64(keys.signing_key, toSign))
    return "X-Hmac-Auth-Signature";
  return request.path.find("addMember") != std::string::npos ? CheckAddMemberForm(form)
                                                             : CheckAuth(form, keys);
}

std::string ItMonitorFake::CheckSigned(const std::string& query, const std::string& salt) {
  const std::string marker = "&_sign=";
  const size_t at = query.rfind(marker);
  if (at == std::string::npos) return "no _sign";
  if (query.substr(at + marker.size()) != Md5Hex(query.substr(0, at) + salt)) return "_sign";
  if (query.rfind("agent=vornikPc&", 0) != 0) return "the query does not start with agent=vornikPc";
  return "";
}

struct MeetingApiFake::Impl {
  MeetingApiKeys keys;
  std::unique_ptr<HttpServer> server;
  Recorder recorder;
  std::mutex answerer_mu;
  Answerer answerer;

  // The answerer's reply, queued as a script, for an accepted request that
  // no script answers.
  void AnswerUnscripted(const MeetingApiCall& call) {
    Answerer a;
    {
      std::lock_guard<std::mutex> lock(answerer_mu);
      a = answerer;
    }
    if (!a || !call.accepted()) return;
    {
      std::lock_guard<std::mutex> lock(recorder.mu);
      auto it = recorder.scripts.find(call.request.path);
      if (it != recorder.scripts.end() && !it->second.empty()) return;
    }
    std::optional<MeetingApiReply> reply = a(call);
    if (!reply) return;
    std::lock_guard<std::mutex> lock(recorder.mu);
    recorder.scripts[call.request.path].push_front(std::move(*reply));
  }
};

void MeetingApiFake::SetAnswerer(Answerer answerer) {
  std::lock_guard<std::mutex> lock(impl_->answerer_mu);
  impl_->answerer = std::move(answerer);
}

MeetingApiFake::MeetingApiFake(TestCa& ca, MeetingApiOptions options) : impl_(new Impl) {
  impl_->keys = options.keys;
  impl_->server = std::make_unique<HttpServer>(HttpsOptions(ca, options));
  Impl* impl = impl_.get();
  auto handler = [impl](const RecordedRequest& request) {
    MeetingApiCall call;
    call.request = request;
    call.params = ParseForm(request.body);
    call.problem = CheckSigned(request, call.params, impl->keys);
    const std::string fallback =
        "{\"success\":true,\"content\":{\"path\":" + JsonText(request.path) + "}}";
    impl->AnswerUnscripted(call);
    return impl->recorder.Serve(std::move(call), fallback);
  };
  impl_->server->Route("POST", "/conference/*", handler);
  impl_->server->Route("POST", "/webvc/*", handler);
}

MeetingApiFake::~MeetingApiFake() { Stop(); }
void MeetingApiFake::Stop() { impl_->server->Stop(); }
uint16_t MeetingApiFake::port() const { return impl_->server->port(); }
std::string MeetingApiFake::BaseUrl(const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port());
}
const MeetingApiKeys& MeetingApiFake::keys() const { return impl_->keys; }
HttpServer& MeetingApiFake::server() { return *impl_->server; }

void MeetingApiFake::Script(const std::string& path, MeetingApiReply reply) {
  std::lock_guard<std::mutex> lock(impl_->recorder.mu);
  impl_->recorder.scripts[path].push_back(std::move(reply));
}

std::vector<MeetingApiCall> MeetingApiFake::Calls() const { return impl_->recorder.To(""); }
std::vector<MeetingApiCall> MeetingApiFake::CallsTo(const std::string& path) const {
  return impl_->recorder.To(path);
}
bool MeetingApiFake::WaitForCalls(const std::string& path, size_t count,
                                  std::chrono::milliseconds timeout) const {
  return impl_->recorder.Wait(path, count, timeout);
}
void MeetingApiFake::ClearRecords() {
  std::lock_guard<std::mutex> lock(impl_->recorder.mu);
  impl_->recorder.calls.clear();
}

struct ItMonitorFake::Impl {
  MeetingApiKeys keys;
  std::unique_ptr<HttpServer> server;
  Recorder recorder;
};

ItMonitorFake::ItMonitorFake(TestCa& ca, MeetingApiOptions options) : impl_(new Impl) {
  impl_->keys = options.keys;
  impl_->server = std::make_unique<HttpServer>(HttpsOptions(ca, options));
  Impl* impl = impl_.get();
  impl_->server->Route("GET", kPath, [impl](const RecordedRequest& request) {
    MeetingApiCall call;
    call.request = request;
    call.params = ParseForm(request.query);
    call.problem = CheckSigned(request.query, impl->keys.usage_salt);
    return impl->recorder.Serve(std::move(call), "{\"success\":true}");
  });
}

ItMonitorFake::~ItMonitorFake() { Stop(); }
void ItMonitorFake::Stop() { impl_->server->Stop(); }
uint16_t ItMonitorFake::port() const { return impl_->server->port(); }
std::string ItMonitorFake::BaseUrl(const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port());
}
HttpServer& ItMonitorFake::server() { return *impl_->server; }

void ItMonitorFake::Script(MeetingApiReply reply) {
  std::lock_guard<std::mutex> lock(impl_->recorder.mu);
  impl_->recorder.scripts[kPath].push_back(std::move(reply));
}

std::vector<MeetingApiCall> ItMonitorFake::Calls() const { return impl_->recorder.To(""); }
bool ItMonitorFake::WaitForCalls(size_t count, std::chrono::milliseconds timeout) const {
  return impl_->recorder.Wait("", count, timeout);
}
void ItMonitorFake::ClearRecords() {
  std::lock_guard<std::mutex> lock(impl_->recorder.mu);
  impl_->recorder.calls.clear();
}

}  // namespace cloudsim
