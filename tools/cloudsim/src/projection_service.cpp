#include "cloudsim/projection_service.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <deque>
#include <mutex>

#include "fake_util.h"

namespace cloudsim {

// Named apart from the other fakes' helpers: the unity build joins the files.
namespace projection_fake {

const char* const kSignedPaths[] = {"/conference/gbc/getIceServerList",
                                    "/conference/api/meetingInfo",
                                    "/conference/api/v2/detailAppointment"};

std::string Answer(const std::string& path) {
  if (path == kSignedPaths[0]) {
    return R"({"code":0,"data":{"iceServers":[{"url":"turn:127.0.0.1:3478","username":"u","credential":"c"}]}})";
  }
  if (path == kSignedPaths[1]) return R"({"code":0,"data":{"meetingId":"m-1"}})";
  if (path == kSignedPaths[2]) return R"({"code":0,"data":{"appointmentId":"a-1"}})";
  return R"({"code":0,"data":{"registered":true}})";
}

}  // namespace projection_fake


Params SplitRawForm(const std::string& body) {
  Params out;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string item = body.substr(start, end - start);
    if (!item.empty()) {
      const size_t eq = item.find('=');
      out.emplace_back(item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1));
    }
    start = end + 1;
  }
  return out;
}

struct ProjectionServiceFake::Impl {
  ProjectionServiceOptions options;
  HttpServer server;
  mutable std::mutex mu;
  std::vector<ProjectionServiceRequest> requests;
  std::deque<Response> scripted;

  Impl(TestCa& ca, ProjectionServiceOptions o)
      : options(std::move(o)), server(ServerOptions::Https(ca)) {}

  bool IsSigned(const std::string& path) const {
    if (path == options.register_path) return true;
    for (const char* p : projection_fake::kSignedPaths) {
      if (path == p) return true;
    }
    return false;
  }

  // The first check a signed POST fails, "" when it passes.
  std::string CheckSigned(const RecordedRequest& r, const Params& params) const {
    auto header = [&](const char* name) { return r.Header(name).value_or(std::string()); };
    if (header("Content-Type") != "application/x-www-form-urlencoded") return "content type";
    if (header("apiKey") != options.api_key) return "apiKey";
    if (header("X-Hmac-Auth-MAC") != "no-mac") return "X-Hmac-Auth-MAC";
    if (header("X-Hmac-Auth-Version") != "1.0") return "X-Hmac-Auth-Version";
    const std::string timestamp = header("X-Hmac-Auth-Timestamp");
    const std::string nonce = header("X-Hmac-Auth-Nonce");
    if (timestamp.empty() || nonce.empty()) return "timestamp or nonce";
    const std::string toSign = "POST\n" + timestamp + "\n" + nonce + "\n" + r.path + "\n" + r.body;
    if (header("X-Hmac-Auth-Signature") != detail::HmacSha256Base64(options.hmac_secret, toSign)) {
      return "signature";
    }
    auto param = [&](const char* name) {
      auto v = FindParam(params, name);
      return v ? *v : std::string("\x01");
    };
    if (param("appcode") != options.appcode || param("__appcode") != options.appcode) return "appcode";
    if (param("clientid") != options.clientid) return "clientid";
    if (param("authAppCode") != "vornik_win") return "authAppCode";
    if (param("authSign") != detail::Md5Hex(param("authContent") + options.auth_app_secret)) return "authSign";
    return "";
  }

  Response Handle(const RecordedRequest& r) {
    ProjectionServiceRequest seen;
    seen.request = r;
    Response reply;
    if (r.method == "POST" && IsSigned(r.path)) {
      seen.signed_post = true;
      seen.params = SplitRawForm(r.body);
      seen.why = CheckSigned(r, seen.params);
      seen.accepted = seen.why.empty();
      reply = seen.accepted ? Response::Json(200, projection_fake::Answer(r.path))
                            : Response::Json(401, "{\"code\":401,\"message\":\"" + seen.why + "\"}");
    } else if (r.method == "GET" && r.path == options.inner_register_path) {
      seen.params = ParseForm(r.query);
      seen.accepted = true;
      reply = Response::Json(200, R"({"code":0})");
    } else if (r.method == "GET" && r.path == options.track_path) {
      seen.params = ParseForm(r.query);
      seen.accepted = true;
      reply = Response::Text(200, "");
    } else {
      seen.why = "no route";
      reply = Response::Text(404, "no route");
    }
    std::lock_guard<std::mutex> lock(mu);
    requests.push_back(std::move(seen));
    if (!scripted.empty()) {
      reply = std::move(scripted.front());
      scripted.pop_front();
    }
    return reply;
  }
};

ProjectionServiceFake::ProjectionServiceFake(TestCa& ca, ProjectionServiceOptions options)
    : impl_(std::make_unique<Impl>(ca, std::move(options))) {
  Impl* impl = impl_.get();
  impl_->server.Route("*", "/*", [impl](const RecordedRequest& r) { return impl->Handle(r); });
}

ProjectionServiceFake::~ProjectionServiceFake() { impl_->server.Stop(); }

std::string ProjectionServiceFake::BaseUrl() const {
  return "https://127.0.0.1:" + std::to_string(impl_->server.port());
}

std::string ProjectionServiceFake::Url(const std::string& path) const { return BaseUrl() + path; }

HttpServer& ProjectionServiceFake::http() { return impl_->server; }

void ProjectionServiceFake::PushReply(Response response) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->scripted.push_back(std::move(response));
}

std::vector<ProjectionServiceRequest> ProjectionServiceFake::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

}  // namespace cloudsim
