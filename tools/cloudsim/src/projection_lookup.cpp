#include "cloudsim/projection_lookup.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

#include "cloudsim/forms.h"
#include "fake_util.h"

namespace cloudsim {

namespace {

constexpr char kTokenPath[] = "/api/v1/system/digest_token";
constexpr char kDevicePrefix[] = "/api/v1/esb/devices/screen_codes/";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string DecodeSegment(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

struct ProjectionLookupFake::State {
  explicit State(ProjectionLookupOptions o)
      : options(std::move(o)), challenger(MakeChallenger(options)) {
    if (options.account_token.empty())
      options.account_token = detail::RandomText(32, "0123456789abcdef");
  }

  static DigestOptions MakeChallenger(const ProjectionLookupOptions& o) {
    DigestOptions d = DigestOptions::Md5(o.consumer_key, o.password);
    d.realm = o.realm;
    d.opaque = o.opaque;
    return d;
  }

  std::string ExpectedOpaque() const {
    const std::string& user = options.consumer_key;
    if (options.opaque.size() <= user.size()) return user;
    return user + options.opaque.substr(user.size());
  }

  Response Challenge() {
    Response r = challenger.Challenge();
    std::lock_guard<std::mutex> lock(mu);
    nonces.insert(challenger.LastNonce());
    return r;
  }

  DigestVerdict CheckAnswer(const RecordedRequest& r) {
    DigestOptions d = MakeChallenger(options);
    d.opaque = ExpectedOpaque();
    d.expected_uri = std::string(kTokenPath) + "?oauth_consumer_key=" + options.consumer_key;
    d.require_known_nonce = false;
    DigestVerdict v = DigestChecker(d).Check(r);
    if (v.ok) {
      std::lock_guard<std::mutex> lock(mu);
      if (nonces.count(v.params["nonce"]) == 0) {
        v.ok = false;
        v.reason = "unknown nonce";
      }
    }
    return v;
  }

  Response Token(const RecordedRequest& r) {
    TokenExchange e;
    e.request = r;
    e.answered = r.Header("Authorization").has_value();
    TokenReply script = TokenReply::kUsual;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (!scripted.empty()) {
        script = scripted.front();
        scripted.pop_front();
      }
    }
    Response reply;
    const std::optional<std::string> key = FindParam(RequestParams(r), "oauth_consumer_key");
    if (script == TokenReply::kServerError) {
      reply = Response::Text(500, "internal error");
    } else if (script == TokenReply::kEmptyOk) {
      reply = Response::Json(200, "");
    } else if (!key || *key != options.consumer_key) {
      reply = Response::Json(200, "{\"success\":false,\"error_code\":10001}");
    } else if (!e.answered) {
      reply = Challenge();
    } else {
      e.verdict = CheckAnswer(r);
      if (script == TokenReply::kChallengeAgain || !e.verdict.ok) {
        reply = Challenge();
      } else {
        reply = Response::Json(200, "{\"success\":true,\"account_token\":\"" +
                                        options.account_token + "\"}");
      }
    }
    e.status = reply.status;
    std::lock_guard<std::mutex> lock(mu);
    tokens.push_back(std::move(e));
    return reply;
  }

  Response Device(const RecordedRequest& r) {
    const std::string code = DecodeSegment(r.path.substr(sizeof(kDevicePrefix) - 1));
    const std::optional<std::string> token = FindParam(RequestParams(r), "account_token");
    std::string body;
    {
      std::lock_guard<std::mutex> lock(mu);
      devices.push_back(r);
      auto it = options.devices.find(code);
      if (!token || *token != options.account_token) {
        body = "{\"success\":false,\"error_code\":10002}";
      } else if (it != options.devices.end()) {
        body = it->second;
      } else {
        body = "{\"success\":false,\"error_code\":1003}";
      }
    }
    cv.notify_all();
    return Response::Json(200, body);
  }

  ProjectionLookupOptions options;
  DigestChecker challenger;
  mutable std::mutex mu;
  std::condition_variable cv;
  std::set<std::string> nonces;
  std::deque<TokenReply> scripted;
  std::vector<TokenExchange> tokens;
  std::vector<RecordedRequest> devices;
};

ProjectionLookupFake::ProjectionLookupFake(PlatformFake* platform, ProjectionLookupOptions options)
    : state_(std::make_shared<State>(std::move(options))) {
  std::weak_ptr<State> weak = state_;
  platform->Script("POST", kTokenPath, [weak](const RecordedRequest& r) {
    auto s = weak.lock();
    return s ? s->Token(r) : Response::Text(404, "no route");
  });
  platform->Script("GET", std::string(kDevicePrefix) + "*", [weak](const RecordedRequest& r) {
    auto s = weak.lock();
    return s ? s->Device(r) : Response::Text(404, "no route");
  });
}

ProjectionLookupFake::~ProjectionLookupFake() = default;

const std::string& ProjectionLookupFake::AccountToken() const { return state_->options.account_token; }

std::string ProjectionLookupFake::ExpectedOpaque() const { return state_->ExpectedOpaque(); }

void ProjectionLookupFake::SetDevice(const std::string& code, const std::string& reply_json) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->options.devices[code] = reply_json;
}

void ProjectionLookupFake::ScriptTokenReplies(std::vector<TokenReply> replies) {
  std::lock_guard<std::mutex> lock(state_->mu);
  for (TokenReply r : replies) state_->scripted.push_back(r);
}

std::vector<TokenExchange> ProjectionLookupFake::TokenExchanges() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->tokens;
}

std::vector<RecordedRequest> ProjectionLookupFake::DeviceRequests() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->devices;
}

bool ProjectionLookupFake::WaitForDeviceRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(state_->mu);
  return state_->cv.wait_for(lock, timeout, [&] { return state_->devices.size() >= count; });
}

}  // namespace cloudsim
