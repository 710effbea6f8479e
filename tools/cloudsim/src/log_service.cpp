/*
 * Runs a TLS HTTP server that plays a log service, checks signed and zlib-compressed log posts
 * strictly, and keeps what arrived for later inspection. A request enters Impl::Serve, which
 * passes a POST to Check or looks at the query of a GET, stores the outcome under one mutex, wakes
 * the waiters and replies. Replies queued through PushReply take the place of the computed ones
 * without changing what is recorded. The handler writes the records while callers read copies of
 * them, so both sides go through that mutex.
 */
#include "cloudsim/log_service.h"

#include <Poco/Base64Encoder.h>
#include <Poco/DateTime.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeParser.h>
#include <Poco/Exception.h>
#include <Poco/HMACEngine.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/MD5Engine.h>
#include <Poco/SHA1Engine.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "fake_util.h"

namespace cloudsim {

namespace {

constexpr char kPostSuffix[] = "/shards/lb";
constexpr char kTrackSuffix[] = "/track";
constexpr char kStorePrefix[] = "/logstores/";
// A package larger than this once inflated is refused, not inflated.
constexpr size_t kMaxRawBytes = 64u << 20;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "<logstore>" of "/logstores/<logstore><suffix>"; "" when path is not so.
std::string StoreOf(const std::string& path, const std::string& suffix) {
  const std::string prefix = kStorePrefix;
  if (path.compare(0, prefix.size(), prefix) != 0 || !EndsWith(path, suffix)) return "";
  // The slash that ends the prefix can also be the one that starts the suffix:
  // "/logstores/shards/lb" passes both tests above with 20 characters against 11 + 10. Without
  // this line the length below would wrap around. An empty store name is turned away here too.
  if (path.size() <= prefix.size() + suffix.size()) return "";
  const std::string store = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  return store.find('/') == std::string::npos ? store : "";
}

std::string Md5UpperHex(const std::string& data) {
  Poco::MD5Engine md5;
  md5.update(data);
  return Upper(Poco::DigestEngine::digestToHex(md5.digest()));
}

std::string HmacSha1Base64(const std::string& key, const std::string& text) {
  Poco::HMACEngine<Poco::SHA1Engine> hmac(key);
  hmac.update(text);
  const Poco::DigestEngine::Digest& d = hmac.digest();
  std::ostringstream out;
  Poco::Base64Encoder encoder(out);
  encoder.rdbuf()->setLineLength(0);
  encoder.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
  // Twenty digest bytes make six groups of three and a rest of two. close() writes that rest with
  // its padding, so it has to come before out.str().
  encoder.close();
  return out.str();
}

bool IsZlibStream(const std::string& body) {
  if (body.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(body[0]);
  const auto b1 = static_cast<unsigned char>(body[1]);
  // The low four bits of the first byte name the method, 8 for deflate, and both bytes read as one
  // big-endian number must divide by 31. 0x78 0x9C passes: 0x789C is 30876, or 31 * 996.
  return (b0 & 0x0F) == 8 && ((b0 << 8) | b1) % 31 == 0;
}

bool IsHttpDate(const std::string& value) {
  // Tested apart from the parse, so that a numeric zone such as "+0000" is refused although it
  // means the same time.
  if (!EndsWith(value, " GMT")) return false;
  Poco::DateTime at;
  int zone = 0;
  return Poco::DateTimeParser::tryParse(Poco::DateTimeFormat::HTTP_FORMAT, value, at, zone) &&
         zone == 0;
}

std::string TextOf(const Poco::Dynamic::Var& v) {
  try {
    return v.convert<std::string>();
  } catch (const Poco::Exception&) {
    // A value that will not convert becomes an empty string, so it does not reject the whole
    // package.
    return "";
  }
}

Response ErrorReply(int status, const std::string& code, const std::string& message) {
  // Building the body through a JSON object escapes the message, which can hold text from the
  // request, such as the Date header.
  Poco::JSON::Object o;
  o.set("errorCode", code);
  o.set("errorMessage", message);
  std::ostringstream s;
  o.stringify(s);
  return Response::Json(status, s.str());
}

}  // namespace

struct LogServiceFake::Impl {
  LogServiceOptions options;
  // Declared before mu, cv and the records and so destroyed after them. It has to be stopped
  // first, because Serve uses them.
  std::unique_ptr<HttpServer> server;
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::deque<Response> replies;
  std::vector<LogServicePost> posts;
  std::vector<LogServiceTrack> tracks;

  bool HostServed(const RecordedRequest& req) const {
    std::string host = req.Header("Host").value_or("");
    const size_t colon = host.rfind(':');
    // Drops the port, so "Logs.test:8443" is compared as "logs.test". A host with a bracket stays
    // whole, since its colons may belong to an IPv6 address.
    if (colon != std::string::npos && host.find(']') == std::string::npos) host.resize(colon);
    host = Lower(host);
    for (const std::string& name : options.host_names) {
      if (Lower(name) == host) return true;
    }
    return false;
  }

  // The canonical text the signature covers, from the headers as received.
  std::string StringToSign(const RecordedRequest& req, const std::string& store) const {
    // An absent header still gives its empty line, which keeps the other lines in their places.
    // The token line below appears only when its header does.
    std::string text = "POST\n" + req.Header("Content-MD5").value_or("") + "\n" +
                       req.Header("Content-Type").value_or("") + "\n" +
                       req.Header("Date").value_or("") + "\n";
    if (auto token = req.Header("x-vtr-security-token"))
      text += "x-vtr-security-token:" + *token + "\n";
    std::vector<std::pair<std::string, std::string>> logHeaders;
    for (const Header& h : req.headers) {
      const std::string name = Lower(h.name);
      if (name.compare(0, 6, "x-log-") == 0) logHeaders.emplace_back(name, h.value);
    }
    // Sorted by lower-cased name, then value, so the order and letter case the client sent do not
    // change the signature. A repeated header gives one line for each value.
    std::sort(logHeaders.begin(), logHeaders.end());
    for (const auto& [name, value] : logHeaders) text += name + ":" + value + "\n";
    text += kStorePrefix + store + kPostSuffix;
    return text;
  }

  LogServicePost Check(const RecordedRequest& req) const {
    LogServicePost post;
    post.request = req;
    post.logstore = StoreOf(req.path, kPostSuffix);
    // Returns post as filled so far. A package refused at its third log still carries the first
    // two, so look at accepted before using logs.
    auto fail = [&](const std::string& why) {
      post.why = why;
      return post;
    };
    if (req.method != "POST" || post.logstore.empty()) return fail("not a post to a logstore");
    const auto header = [&](const char* name) { return req.Header(name).value_or(""); };
    if (header("x-log-apiversion") != "0.6.0") return fail("x-log-apiversion");
    if (header("x-log-signaturemethod") != "hmac-sha1") return fail("x-log-signaturemethod");
    if (header("x-log-compresstype") != "deflate") return fail("x-log-compresstype");
    if (header("Content-Type") != "application/json") return fail("Content-Type");
    if (!IsHttpDate(header("Date"))) return fail("Date " + header("Date"));
    // Length and digest cover the body as received, still compressed; x-log-bodyrawsize further
    // down is about the inflated package.
    if (header("Content-Length") != std::to_string(req.body.size())) return fail("Content-Length");
    if (header("Content-MD5") != Md5UpperHex(req.body)) return fail("Content-MD5");
    if (!HostServed(req)) return fail("Host " + header("Host"));
    const std::string auth = header("Authorization");
    const std::string want_prefix = "LOG " + options.access_key_id + ":";
    if (auth.compare(0, want_prefix.size(), want_prefix) != 0) return fail("Authorization key id");
    const std::string signature = auth.substr(want_prefix.size());
    if (signature != HmacSha1Base64(options.access_key_secret, StringToSign(req, post.logstore)))
      return fail("signature");
    if (!IsZlibStream(req.body)) return fail("not a zlib stream");
    // Nine digits give at most 999999999, which fits a 32-bit unsigned long, so std::stoul cannot
    // throw once the empty and non-digit cases are out.
    const std::string raw_size = header("x-log-bodyrawsize");
    if (raw_size.empty() || raw_size.size() > 9 ||
        !std::all_of(raw_size.begin(), raw_size.end(),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoul(raw_size) > kMaxRawBytes) {
      return fail("x-log-bodyrawsize");
    }
    try {
      post.package = Inflate(req.body);
    } catch (const std::exception& e) {
      return fail(e.what());
    }
    // Compared as text, so "0042" is refused for a package of 42 bytes.
    if (std::to_string(post.package.size()) != raw_size) return fail("x-log-bodyrawsize");
    try {
      Poco::JSON::Parser parser;
      const Poco::Dynamic::Var root = parser.parse(post.package);
      // A root that is not an object throws here, and the catch below turns that into the reason.
      const Poco::JSON::Object::Ptr object = root.extract<Poco::JSON::Object::Ptr>();
      post.topic = detail::JsonStringMember(object, "__topic__");
      post.source = detail::JsonStringMember(object, "__source__");
      const Poco::JSON::Array::Ptr logs = object->getArray("__logs__");
      if (logs.isNull()) return fail("no __logs__ array");
      for (size_t i = 0; i < logs->size(); i++) {
        const Poco::JSON::Object::Ptr entry = logs->getObject(static_cast<unsigned>(i));
        if (entry.isNull()) return fail("a log that is no object");
        Params pairs;
        for (const auto& [name, value] : *entry) pairs.emplace_back(name, TextOf(value));
        post.logs.push_back(std::move(pairs));
      }
    } catch (const Poco::Exception& e) {
      return fail("package: " + e.displayText());
    }
    post.accepted = true;
    return post;
  }

  Response Serve(const RecordedRequest& req) {
    Response reply = Response::Text(404, "no route");
    bool recorded = false;
    if (req.method == "POST") {
      // Done before the lock is taken, so inflating and parsing do not hold up readers of the
      // records.
      LogServicePost post = Check(req);
      if (!post.logstore.empty()) {
        recorded = true;
        if (post.accepted) {
          reply = Response::Text(200, "");
        } else {
          // The status hangs on the wording in Check: "Authorization key id" (its first 13
          // characters) and "signature" give 401, other reasons 400. Change those texts in both
          // places.
          const bool key = post.why.compare(0, 13, "Authorization") == 0 || post.why == "signature";
          reply =
              ErrorReply(key ? 401 : 400, key ? "SignatureNotMatch" : "PostBodyInvalid", post.why);
        }
        std::lock_guard<std::mutex> g(mu);
        // The move comes last because the reply above still reads post.why.
        posts.push_back(std::move(post));
      }
    } else if (req.method == "GET") {
      LogServiceTrack track;
      track.request = req;
      track.logstore = StoreOf(req.path, kTrackSuffix);
      if (!track.logstore.empty()) {
        recorded = true;
        track.query = ParseForm(req.query);
        // The position counts: "APIVersion=0.6.0&a=1" passes, "a=1&APIVersion=0.6.0" gets 400. The
        // track is recorded either way.
        const bool versioned = !track.query.empty() && track.query[0].first == "APIVersion" &&
                               track.query[0].second == "0.6.0";
        reply = versioned ? Response::Text(200, "")
                          : ErrorReply(400, "ParameterInvalid", "APIVersion 0.6.0 first");
        std::lock_guard<std::mutex> g(mu);
        tracks.push_back(std::move(track));
      }
    }
    if (recorded) cv.notify_all();
    Response scripted;
    // A queued reply goes to whichever request comes next, even one that would have got the 404.
    // The guards above have ended with their blocks, so mu is free here.
    if (detail::TakeFront(mu, &replies, &scripted)) return scripted;
    return reply;
  }
};

LogServiceFake::LogServiceFake(TestCa& ca, LogServiceOptions options) : impl_(new Impl) {
  // The certificate below takes its common name from front(), which needs at least one name.
  if (options.host_names.empty()) throw std::runtime_error("cloudsim: log service: no host names");
  impl_->options = std::move(options);
  ServerOptions server = impl_->options.server;
  server.tls = true;
  CertOptions cert;
  cert.common_name = impl_->options.host_names.front();
  cert.dns_names = impl_->options.host_names;
  server.cert = ca.Issue(cert);
  impl_->server = std::make_unique<HttpServer>(server);
  // The handler keeps a plain pointer, which holds because the destructor stops the server while
  // impl_ is still whole.
  Impl* impl = impl_.get();
  impl_->server->Route("*", "/*", [impl](const RecordedRequest& req) { return impl->Serve(req); });
}

LogServiceFake::~LogServiceFake() { Stop(); }

uint16_t LogServiceFake::port() const { return impl_->server->port(); }
HttpServer& LogServiceFake::http() { return *impl_->server; }
void LogServiceFake::Stop() { impl_->server->Stop(); }

void LogServiceFake::PushReply(Response response) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->replies.push_back(std::move(response));
}

std::vector<LogServicePost> LogServiceFake::Posts() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->posts;
}

std::vector<LogServiceTrack> LogServiceFake::Tracks() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->tracks;
}

// Counts the posts held since the last ClearRecords, refused ones included, not those that arrive
// during the call. With one already there, a count of 2 waits for one more.
bool LogServiceFake::WaitForPosts(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> g(impl_->mu);
  return impl_->cv.wait_for(g, timeout, [&] { return impl_->posts.size() >= count; });
}

bool LogServiceFake::WaitForTracks(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> g(impl_->mu);
  return impl_->cv.wait_for(g, timeout, [&] { return impl_->tracks.size() >= count; });
}

// Queued replies stay; only the records go.
void LogServiceFake::ClearRecords() {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->posts.clear();
  impl_->tracks.clear();
}

// Runs the checks alone: nothing is recorded and no queued reply is used up.
LogServicePost LogServiceFake::Check(const RecordedRequest& request) const {
  return impl_->Check(request);
}

}  // namespace cloudsim
