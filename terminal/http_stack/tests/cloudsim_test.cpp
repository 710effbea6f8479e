// The client against the loopback fake of the cloud platform: keep-alive,
// bodies, redirects, cookies, digest, TLS, proxies, time-outs and bad peers.
#include <gtest/gtest.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim/cloudsim.h"
#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "http_stack/sslAdapter.h"
#include "nex/nexclock.h"
#include "nimbotest/recorder.h"
#include "test_support.h"

using namespace std::chrono_literals;
using cloudsim::Response;

namespace {

// The defaults are values that no test here expects, so a completion that never came fails the
// checks instead of looking like result 0 with status 0.
struct Reply {
  int result = 99;
  int64_t status = -1;
  std::string body;
  std::string headers;
  int end = -1;  // loHttpEndCause() inside the callback
  std::string endText;
};

// Collects completions; used as the context of requests.
class Sink : public nimbotest::Recorder<Reply> {
 public:
  // Body and headers are copied by length, since a body may hold zero bytes. The end cause and its
  // text are read here because they describe the request only while its callback runs; outside one
  // they read as a plain reply with an empty text. The context must be a Sink that is still alive.
  static int Callback(int result, int64_t status, const char* body, uint64_t len,
                      const char* headers, uint64_t hlen, void* ctx) {
    static_cast<Sink*>(ctx)->Add({result, status, std::string(body, len), std::string(headers, hlen),
                                  loHttpEndCause(), loHttpEndText()});
    return 0;
  }
  // Counts completions of any kind, so failed and cancelled requests count as well as replies. The
  // time limit is real time, even when a test has installed a manual clock.
  bool Wait(size_t n, std::chrono::milliseconds timeout = 10s) {
    return WaitCount(n, static_cast<int>(timeout.count()));
  }
  // Works on a snapshot, so completions may go on arriving meanwhile. An index past the end gives
  // a default Reply, which lets a failed wait show up as failed expectations rather than a crash.
  Reply At(size_t i) {
    const std::vector<Reply> all = Snapshot();
    return i < all.size() ? all[i] : Reply();
  }
  std::vector<Reply> All() { return Snapshot(); }
};

// Proxy, CA file, tolerate setting and limits belong to the process, not to a test, so they are
// put back on both sides of a test. The stack is started in SetUp and ended in TearDown, which
// means no connection is carried over from one test to the next.
class Client : public ::testing::Test {
 protected:
  void SetUp() override {
    loHttpSetProxy(nullptr);
    loHttpSetCaFile(nullptr);
    lmn_base::SslSetTolerate(false);
    loHttpInit();
  }
  void TearDown() override {
    lohttp::HttpStackEnd();  // before the clock goes: the stack's threads read it
    // The scoped clock goes before the manual clock, because it was given a bare pointer to it.
    scoped_.reset();
    clock_.reset();
    loHttpSetProxy(nullptr);
    loHttpSetCaFile(nullptr);
    lmn_base::SslSetTolerate(false);
    // Limits are restored only here; DecompressionBombFails lowers them.
    lohttp::HttpStackSetLimits(lohttp::THttpLimits());
  }

  // A manual clock that lives until the stack has ended.
  nex::ManualClock& UseManualClock() {
    clock_ = std::make_unique<nex::ManualClock>();
    scoped_ = std::make_unique<nex::ScopedClock>(clock_.get());
    return *clock_;
  }

  // One request through loHttpRequest, waited for.
  Reply Call(const std::string& url, const std::string& params = "", int isPost = 0,
             const TLoHttpCookieEntry* cookies = nullptr, uint64_t count = 0,
             const TLoHttpDigest* digest = nullptr) {
    // EXPECT is used because an ASSERT needs a function that returns nothing. After a time-out the
    // test goes on with the default Reply and its result of 99.
    Sink sink;
    EXPECT_EQ(0, loHttpRequest(url.c_str(), params.c_str(), isPost, &Sink::Callback, &sink,
                               cookies, count, digest));
    EXPECT_TRUE(sink.Wait(1)) << url;
    return sink.At(0);
  }

  // One stack request (proxy modes, multipart), waited for.
  Reply Add(const lohttp::CHttpRequest& r) {
    Sink sink;
    // The request is copied so that the callback can be set without touching the caller's object;
    // callers pass requests with no callback of their own.
    lohttp::CHttpRequest copy = r;
    copy.m_pfnCallback = &Sink::Callback;
    lohttp::AddRequest(lohttp::HttpStackGetManager(), copy, &sink);
    EXPECT_TRUE(sink.Wait(1)) << r.m_strUrl;
    return sink.At(0);
  }

  // Waits until the first connection to server has sent n bytes.
  static bool ReceivedAtLeast(const cloudsim::ScriptServer& server, size_t n) {
    return Eventually([&] {
      const auto records = server.Records();
      return !records.empty() && records[0].received.size() >= n;
    });
  }

  // Waits (real time, short polls) for pred.
  static bool Eventually(const std::function<bool()>& pred, std::chrono::milliseconds t = 10s) {
    // Uses the steady clock, so a manual clock that stands still cannot stop the wait. The last
    // call after the loop catches a change made during the final sleep.
    auto end = std::chrono::steady_clock::now() + t;
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return pred();
  }

 private:
  // Declared before scoped_, so that even without TearDown the members are destroyed in the right
  // order: the scoped clock first, then the clock it points to.
  std::unique_ptr<nex::ManualClock> clock_;
  std::unique_ptr<nex::ScopedClock> scoped_;
};

// ---- plain HTTP ---------------------------------------------------------------------

TEST_F(Client, GetAndPostOverOneKeptAliveConnection) {
  // Three requests in a row share one connection. The echo handler returns method, query and body
  // with spaces between them, so a stray question mark or body shows up in the text that is
  // compared.
  cloudsim::HttpServer server;
  server.Route("*", "/echo", [](const cloudsim::RecordedRequest& r) {
    return Response::Text(200, r.method + " " + r.query + " " + r.body);
  });
  Reply a = Call(server.Url("/echo"), "a=1&b=x%26y", 0);
  EXPECT_EQ(0, a.result);
  EXPECT_EQ(200, a.status);
  // The parameters go out as they were given: x%26y is not encoded again. The space at the end is
  // the separator before an empty body.
  EXPECT_EQ("GET a=1&b=x%26y ", a.body);
  EXPECT_NE(std::string::npos, a.headers.find("HTTP/1.1 200"));
  // The buffer starts zeroed because each append extends the string already in it. The values hold
  // a space, an ampersand, an equals sign and bytes beyond ASCII; the form is decoded further down
  // to show that they survive the encoding.
  char params[128] = {0};
  ASSERT_EQ(0, loHttpAppendParam(params, sizeof(params), "name", "a b&c=d"));
  ASSERT_EQ(0, loHttpAppendParam(params, sizeof(params), "zh", "\xE4\xB8\xAD"));
  Reply b = Call(server.Url("/echo"), params, 1);
  EXPECT_EQ(200, b.status);
  Reply c = Call(server.Url("/echo"));  // no parameters: no "?"
  EXPECT_EQ("GET  ", c.body);

  auto reqs = server.Requests();
  ASSERT_EQ(3u, reqs.size());
  EXPECT_EQ(reqs[0].connection_id, reqs[1].connection_id);  // kept alive
  EXPECT_EQ(reqs[0].connection_id, reqs[2].connection_id);
  EXPECT_EQ("/echo", reqs[2].target);
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  for (const auto& r : reqs) {
    EXPECT_EQ(host, r.Header("Host").value_or(""));  // the port is not the default
    EXPECT_EQ("Stellon SDK/1.0", r.Header("User-Agent").value_or(""));
    EXPECT_EQ("*/*", r.Header("Accept").value_or(""));
    EXPECT_EQ("application/x-www-form-urlencoded", r.Header("Content-Type").value_or(""));
    EXPECT_EQ("keep-alive", r.Header("Connection").value_or(""));
    EXPECT_EQ("gzip, deflate", r.Header("Accept-Encoding").value_or(""));
  }
  auto form = cloudsim::RequestParams(reqs[1]);
  EXPECT_EQ("a b&c=d", cloudsim::FindParam(form, "name").value_or(""));
  EXPECT_EQ("\xE4\xB8\xAD", cloudsim::FindParam(form, "zh").value_or(""));
  // Even a GET without a body announces its length.
  EXPECT_EQ("0", reqs[0].Header("Content-Length").value_or(""));
}

// The gate holds back the first reply while the second request is already queued. The loop is
// given time to run before the count is read; without that, a count of 1 could just mean that the
// loop had not yet come round to sending the second request too early.
TEST_F(Client, QueuedRequestsGoOutOneAfterTheOther) {
  cloudsim::HttpServer server;
  auto gate = std::make_shared<cloudsim::Gate>();
  Response held = Response::Text(200, "first");
  held.gate = gate;
  server.Route("GET", "/held", held);
  server.Route("GET", "/next", Response::Text(200, "second"));
  Sink sink;
  ASSERT_EQ(0, loHttpRequest(server.Url("/held").c_str(), "", 0, &Sink::Callback, &sink, nullptr,
                             0, nullptr));
  ASSERT_EQ(0, loHttpRequest(server.Url("/next").c_str(), "", 0, &Sink::Callback, &sink, nullptr,
                             0, nullptr));
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  ASSERT_TRUE(http_test::WaitLoopPasses());
  EXPECT_EQ(1u, server.RequestCount());  // the second waits for the first reply
  gate->Open();
  ASSERT_TRUE(sink.Wait(2));
  EXPECT_EQ("first", sink.At(0).body);
  EXPECT_EQ("second", sink.At(1).body);
  auto reqs = server.Requests();
  EXPECT_EQ(reqs[0].connection_id, reqs[1].connection_id);
}

// Both requests are queued before the first reply arrives, so the second is waiting on a
// connection that the server is about to close. It must move to a new one rather than fail with
// the old.
TEST_F(Client, ConnectionCloseMovesTheNextRequestToANewConnection) {
  cloudsim::HttpServer server;
  Response closing = Response::Text(200, "bye");
  closing.close = true;
  server.Route("GET", "/close", closing);
  server.Route("GET", "/after", Response::Text(200, "after"));
  Sink sink;
  loHttpRequest(server.Url("/close").c_str(), "", 0, &Sink::Callback, &sink, nullptr, 0, nullptr);
  loHttpRequest(server.Url("/after").c_str(), "", 0, &Sink::Callback, &sink, nullptr, 0, nullptr);
  ASSERT_TRUE(sink.Wait(2));
  EXPECT_EQ("bye", sink.At(0).body);
  EXPECT_EQ("after", sink.At(1).body);
  auto reqs = server.Requests();
  ASSERT_EQ(2u, reqs.size());
  EXPECT_NE(reqs[0].connection_id, reqs[1].connection_id);
  // the caller's own "Connection: close" is kept, no keep-alive added
  lohttp::CHttpRequest own(server.Url("/after"), lohttp::HTTP_METHOD_GET, "", 0, nullptr);
  own.SetHeader("Connection", "close");
  EXPECT_EQ(200, Add(own).status);
  auto last = server.Requests().back();
  EXPECT_EQ(1u, last.HeaderCount("Connection"));
  EXPECT_EQ("close", last.Header("Connection").value_or(""));
}

TEST_F(Client, ChunkedCompressedAndCloseDelimitedBodies) {
  cloudsim::HttpServer server;
  // The text is 25890 bytes long: 10 rows of 6, 90 of 7, 900 of 8 and 2000 of 9. That is enough to
  // need many chunks and several reads.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i) + ";";
  Response gz = Response::Text(200, text);
  gz.encoding = cloudsim::Encoding::kGzip;
  gz.framing = cloudsim::Framing::kChunked;
  // Uneven chunks, one of them a single byte, make the chunk borders fall inside the compressed
  // stream, so unpacking has to carry its state across them.
  gz.chunk_sizes = {7, 300, 1};
  server.Route("GET", "/gz", gz);
  Response df = Response::Text(200, text);
  df.encoding = cloudsim::Encoding::kDeflate;
  server.Route("GET", "/deflate", df);
  Response until = Response::Text(200, "until the end");
  // Here the end of the connection is the only end mark, so a close completes the reply with
  // result 0. Where a length or chunks were announced, an early close gives -1 instead, as the
  // bad-server cases show.
  until.framing = cloudsim::Framing::kUntilClose;
  server.Route("GET", "/until", until);
  Response split = Response::Text(200, text);
  split.framing = cloudsim::Framing::kChunked;
  split.chunk_sizes = {100};
  // Pieces of 97 bytes do not line up with chunks of 100, so the cuts wander through the head, the
  // size lines and the data.
  split.split_bytes = 97;
  split.split_pause_ms = 0;
  server.Route("GET", "/split", split);
  // A 204 has no body and no length. The client must finish at the end of the head; waiting for
  // more would run into the time limit of Call.
  Response empty204;
  empty204.status = 204;
  empty204.framing = cloudsim::Framing::kNone;
  server.Route("GET", "/nothing", empty204);

  for (const char* path : {"/gz", "/deflate", "/split"}) {
    Reply r = Call(server.Url(path));
    EXPECT_EQ(0, r.result) << path;
    EXPECT_EQ(text, r.body) << path;
  }
  Reply u = Call(server.Url("/until"));
  EXPECT_EQ(0, u.result);
  EXPECT_EQ("until the end", u.body);
  Reply n = Call(server.Url("/nothing"));
  EXPECT_EQ(0, n.result);
  EXPECT_EQ(204, n.status);
  Reply after = Call(server.Url("/gz"));  // the client carries on
  EXPECT_EQ(text, after.body);
}

TEST_F(Client, MultipartUpload) {
  cloudsim::HttpServer server;
  server.Route("POST", "/up", Response::Text(200, "ok"));
  http_test::TempDir dir;
  std::string file = dir.path() + "/photo.jpg";
  std::string bytes;
  // Because 7 is odd, i * 7 runs through all 256 byte values before it repeats, so the file holds
  // zero bytes and line ends too. A part sent as text, or cut at a zero, would not compare equal.
  for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>(i * 7));
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the upload reads it.
  std::ofstream(file, std::ios::binary) << bytes;
  lohttp::CHttpRequest req(server.Url("/up"), lohttp::HTTP_METHOD_POST, "", 1, nullptr);
  lohttp::TLoHttpFormPart f1;
  f1.name = "text";
  f1.data = "hello";
  lohttp::TLoHttpFormPart f2;
  // For this kind, data is the path of the file to send, not the content; the first part, of the
  // default kind, carries its content in data.
  f2.kind = 1;
  f2.name = "pic";
  f2.data = file;
  f2.fileName = "photo.jpg";
  f2.contentType = "image/jpeg";
  req.m_lstParts = {f1, f2};
  EXPECT_EQ(200, Add(req).status);
  auto parts = cloudsim::ParseMultipart(server.Requests().at(0));
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(2u, parts->size());
  EXPECT_EQ("text", (*parts)[0].name);
  EXPECT_EQ("hello", (*parts)[0].data);
  EXPECT_EQ("photo.jpg", (*parts)[1].filename);
  EXPECT_EQ("image/jpeg", (*parts)[1].content_type);
  EXPECT_EQ(bytes, (*parts)[1].data);
}

// ---- redirects -----------------------------------------------------------------------

TEST_F(Client, RedirectsFollowTheRules) {
  // Both servers listen on the loopback address and differ only in their port, so the tests below
  // also show that another port counts as another server when credentials are dropped.
  cloudsim::HttpServer a, b;
  b.Route("*", "/end", [](const cloudsim::RecordedRequest& r) {
    return Response::Text(200, "end " + r.method + " " + r.body);
  });
  a.Route("*", "/away", Response::Redirect(302, b.Url("/end")));
  a.Route("*", "/here", Response::Redirect(301, "/local"));
  a.Route("*", "/local", Response::Text(200, "local"));
  a.Route("POST", "/keep", Response::Redirect(307, b.Url("/end")));
  a.Route("POST", "/see", Response::Redirect(303, b.Url("/end")));
  a.Route("*", "/loop", Response::Redirect(302, "/loop"));
  Response created = Response::Redirect(201, b.Url("/end"));
  a.Route("*", "/created", created);

  TLoHttpCookieEntry jar[1];
  memset(jar, 0, sizeof(jar));
  strcpy(jar[0].path, "/");
  strcpy(jar[0].cookies[0].name, "sid");
  strcpy(jar[0].cookies[0].value, "secret-cookie");
  // Only the scheme and the user are filled in. No server here checks the digest; it is enough
  // that an Authorization header is sent, so that its presence or absence can be seen after a
  // redirect.
  TLoHttpDigest d;
  memset(&d, 0, sizeof(d));
  strcpy(d.scheme, "Digest");
  strcpy(d.username, "alice");

  // to another server: it answers; credentials stay behind, the Referer has no query
  Reply away = Call(a.Url("/away"), "token=t0k", 0, jar, 1, &d);
  EXPECT_EQ(0, away.result);
  EXPECT_EQ(200, away.status);
  EXPECT_EQ("end GET ", away.body);
  auto atB = b.Requests().at(0);
  EXPECT_FALSE(atB.Header("Authorization").has_value());
  EXPECT_FALSE(atB.Header("Cookie").has_value());
  // The request went out with token=t0k in its query. The other server sees the address without
  // it.
  EXPECT_EQ(a.Url("/away"), atB.Header("Referer").value_or(""));

  // on the same server: a relative Location, credentials kept, full Referer
  Reply here = Call(a.Url("/here"), "q=1", 0, jar, 1, &d);
  EXPECT_EQ("local", here.body);
  auto local = a.Requests().back();
  EXPECT_EQ("/local", local.path);
  EXPECT_TRUE(local.Header("Authorization").has_value());
  EXPECT_EQ("sid=secret-cookie;", local.Header("Cookie").value_or(""));
  EXPECT_EQ(a.Url("/here") + "?q=1", local.Header("Referer").value_or(""));

  // 307 keeps method and body, 303 turns into GET
  EXPECT_EQ("end POST x=1", Call(a.Url("/keep"), "x=1", 1).body);
  EXPECT_EQ("end GET ", Call(a.Url("/see"), "x=1", 1).body);

  // ten hops at most: the eleventh reply is delivered as it is
  size_t before = a.RequestCount();
  Reply loop = Call(a.Url("/loop"));
  EXPECT_EQ(0, loop.result);
  EXPECT_EQ(302, loop.status);
  // One first request and ten followed redirects make eleven. The tenth hop's own 302 is what the
  // caller receives.
  EXPECT_EQ(before + 11, a.RequestCount());

  // a Location on another status is no redirect
  EXPECT_EQ(201, Call(a.Url("/created")).status);
}

// The redirect itself is handed to the caller as an ordinary 302 reply. The count on the plain
// server is the real proof: no request was sent there, so nothing from the encrypted exchange went
// out in clear text.
TEST_F(Client, NeverRedirectsFromHttpsToHttp) {
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  cloudsim::HttpServer plain;
  plain.Route("*", "/*", Response::Text(200, "plain"));
  cloudsim::HttpServer secure(cloudsim::ServerOptions::Https(ca));
  secure.Route("*", "/down", Response::Redirect(302, plain.Url("/x")));
  Reply r = Call(secure.Url("/down"));
  EXPECT_EQ(0, r.result);
  EXPECT_EQ(302, r.status);
  EXPECT_EQ(0u, plain.RequestCount());
}

// ---- cookies and digest ---------------------------------------------------------------

TEST_F(Client, CookiesSavedFromRepliesGoBack) {
  // Five requests run in order: login, a page under the same path, a page under another path,
  // logout, and the first page again. The indexes into reqs below follow that order.
  cloudsim::HttpServer server;
  server.Route("GET", "/api5/login", [](const cloudsim::RecordedRequest&) {
    Response r = Response::Text(200, "in");
    r.headers.push_back(cloudsim::SetCookie("JSESSIONID", "j1", {"Path=/api5", "HttpOnly"}));
    r.headers.push_back(cloudsim::SetCookie("lang", "en"));
    return r;
  });
  server.Route("GET", "/api5/logout", [](const cloudsim::RecordedRequest&) {
    Response r = Response::Text(200, "out");
    // The deletion names the same path as the cookie that login set; name and path together decide
    // which cookie is meant.
    r.headers.push_back(cloudsim::SetCookie("JSESSIONID", "", {"Path=/api5", "Max-Age=0"}));
    return r;
  });
  server.Route("GET", "/*", Response::Text(200, "any"));
  TLoHttpCookieEntry jar[8];
  memset(jar, 0, sizeof(jar));
  // Replies do not change the jar by themselves. The caller saves their headers, and names the
  // host that the cookies belong to.
  auto saveFrom = [&](const Reply& r) {
    loHttpSaveCookies(jar, 8, r.headers.c_str(), "127.0.0.1");
  };
  saveFrom(Call(server.Url("/api5/login"), "", 0, jar, 8));
  Call(server.Url("/api5/list"), "", 0, jar, 8);
  Call(server.Url("/api/v1/other"), "", 0, jar, 8);
  saveFrom(Call(server.Url("/api5/logout"), "", 0, jar, 8));
  Call(server.Url("/api5/list"), "", 0, jar, 8);
  auto reqs = server.Requests();
  ASSERT_EQ(5u, reqs.size());
  // The fallback "missing" tells a header that was sent empty from one that was not sent at all;
  // with an empty fallback both would pass.
  EXPECT_EQ("", reqs[0].Header("Cookie").value_or("missing"));  // sent, empty
  auto c1 = cloudsim::RequestCookies(reqs[1]);
  EXPECT_EQ("j1", cloudsim::FindParam(c1, "JSESSIONID").value_or(""));
  EXPECT_EQ("en", cloudsim::FindParam(c1, "lang").value_or(""));
  auto c2 = cloudsim::RequestCookies(reqs[2]);
  EXPECT_FALSE(cloudsim::FindParam(c2, "JSESSIONID").has_value());  // another path
  EXPECT_EQ("en", cloudsim::FindParam(c2, "lang").value_or(""));
  auto c4 = cloudsim::RequestCookies(reqs[4]);
  EXPECT_FALSE(cloudsim::FindParam(c4, "JSESSIONID").has_value());  // deleted
  EXPECT_EQ("en", cloudsim::FindParam(c4, "lang").value_or(""));
  // a cookie of this host is not sent to another one
  cloudsim::HttpServer other;
  other.Route("GET", "/*", Response::Text(200, "x"));
  Call(other.Url("/api5/list", "localhost"), "", 0, jar, 8);
  EXPECT_EQ("", other.Requests().at(0).Header("Cookie").value_or("missing"));
}

// One kind of digest. The prefix finds the challenge in the reply's headers, the scheme is the
// word sent back in the answer, and upper selects upper-case digits when the response is computed.
struct DigestCase {
  const char* what;
  cloudsim::DigestOptions options;
  const char* prefix;
  const char* scheme;
  int upper;
};

// Each variant goes through a whole login: an unsigned request gets a 401, its challenge is
// parsed, the response is computed from it, and the same request is sent again with the digest. A
// fresh server and checker per case keep nonces from mixing.
TEST_F(Client, DigestVariantsPassTheServersCheck) {
  const DigestCase cases[] = {
      {"MD5", cloudsim::DigestOptions::Md5("alice", "s3cret"), "WWW-Authenticate: Digest",
       "Digest", 0},
      {"SHA-256 with the opaque as user",
       cloudsim::DigestOptions::Sha256OpaqueUser("alice", "s3cret", "op4que"),
       "WWW-Authenticate: Digest", "Digest", 0},
      {"SM3 upper case", cloudsim::DigestOptions::Sm3Upper("alice", "s3cret"),
       "WWW-Authenticate: Digest_SM3", "Digest_SM3", 1},
  };
  for (const DigestCase& c : cases) {
    cloudsim::HttpServer server;
    cloudsim::DigestChecker checker(c.options);
    server.Route("POST", "/api/v1/system/digest_login",
                 checker.Protect(Response::Text(200, "welcome")));
    const std::string url = server.Url("/api/v1/system/digest_login");
    Reply first = Call(url, "a=1", 1);
    ASSERT_EQ(401, first.status) << c.what;
    EXPECT_EQ(0, first.result);
    TLoHttpDigest d;
    memset(&d, 0, sizeof(d));
    // The length includes the terminating zero of the header text, hence the + 1.
    ASSERT_EQ(1, loHttpParseDigestChallenge(first.headers.c_str(), first.headers.size() + 1,
                                            c.prefix, &d))
        << c.what;
    strcpy(d.username, "alice");
    strcpy(d.uri, "/api/v1/system/digest_login");
    strcpy(d.scheme, c.scheme);
    // The response covers the client nonce, so it must be filled in before GenerateResponse runs.
    ASSERT_EQ(1, RAND_bytes(reinterpret_cast<unsigned char*>(d.cnonce), 16));
    lohttp::CHttpTransfer::GenerateResponse(&d, "s3cret", "POST", 1, c.upper);
    Reply second = Call(url, "a=1", 1, nullptr, 0, &d);
    EXPECT_EQ(200, second.status) << c.what;
    EXPECT_EQ("welcome", second.body) << c.what;
    auto reqs = server.Requests();
    ASSERT_EQ(2u, reqs.size());
    // The checker is asked again directly, because the status alone would not say why an answer
    // was refused or which scheme it saw.
    auto verdict = checker.Check(reqs[1]);
    EXPECT_TRUE(verdict.ok) << c.what << ": " << verdict.reason;
    EXPECT_EQ(c.scheme, verdict.scheme);
    // a wrong password is refused again
    TLoHttpDigest wrong = d;
    memcpy(wrong.cnonce, "0123456789abcdef", 16);
    // The copy keeps the user, the uri and the parsed challenge, so this is a well-formed answer
    // that was computed from another password.
    lohttp::CHttpTransfer::GenerateResponse(&wrong, "guess", "POST", 2, c.upper);
    EXPECT_EQ(401, Call(url, "a=1", 1, nullptr, 0, &wrong).status) << c.what;
  }
}

// ---- TLS --------------------------------------------------------------------------------

TEST_F(Client, HttpsVerifiesThePeer) {
  // First the accepted cases, then the refused ones, then the effect of the settings. The
  // certificate must match the host as it stands in the address, so the same server is reached
  // both by address and by name.
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  cloudsim::HttpServer good(cloudsim::ServerOptions::Https(ca));
  good.Route("GET", "/*", Response::Text(200, "secure"));
  Reply ip = Call(good.Url("/a"));  // 127.0.0.1 against the IP SAN
  EXPECT_EQ(0, ip.result);
  EXPECT_EQ("secure", ip.body);
  Reply byName = Call(good.Url("/b", "localhost"));
  EXPECT_EQ("secure", byName.body);
  Call(good.Url("/c", "localhost"));
  auto conns = good.Connections();
  ASSERT_EQ(2u, conns.size());  // one per peer name (keep-alive within each)
  EXPECT_EQ("", conns[0].sni);  // no SNI for an address
  EXPECT_EQ("localhost", conns[1].sni);
  EXPECT_TRUE(conns[1].tls_version == "TLSv1.3" || conns[1].tls_version == "TLSv1.2");
  auto reqs = good.Requests();
  EXPECT_EQ(reqs[1].connection_id, reqs[2].connection_id);

  struct Bad {
    const char* what;
    cloudsim::ServerOptions options;
  };
  cloudsim::ServerOptions old = cloudsim::ServerOptions::Https(ca);
  old.min_tls = old.max_tls = cloudsim::TlsVersion::kTls1_1;
  Bad bad[] = {
      {"wrong name", cloudsim::ServerOptions::Https(ca, cloudsim::CertKind::kWrongName)},
      {"untrusted", cloudsim::ServerOptions::Https(ca, cloudsim::CertKind::kUntrusted)},
      {"expired", cloudsim::ServerOptions::Https(ca, cloudsim::CertKind::kExpired)},
      {"TLS 1.1 only", old},
  };
  for (Bad& b : bad) {
    std::unique_ptr<cloudsim::HttpServer> s;
    // A server may fail to start with the options of a case. That is recorded as a failure of this
    // case and the remaining ones still run.
    try {
      s = std::make_unique<cloudsim::HttpServer>(b.options);
    } catch (const std::exception& e) {
      ADD_FAILURE() << b.what << ": " << e.what();
      continue;
    }
    s->Route("GET", "/*", Response::Text(200, "must not arrive"));
    for (const char* host : {"127.0.0.1", "localhost"}) {
      Reply r = Call(s->Url("/x", host));
      EXPECT_EQ(0, r.status) << b.what << " " << host;
      EXPECT_TRUE(r.result == -1 || r.result == 0) << b.what;
      EXPECT_EQ("", r.body);
    }
    // The client gives up during the handshake, so the request, with whatever it carries, never
    // leaves. An empty reply alone would not show that.
    EXPECT_EQ(0u, s->RequestCount()) << b.what;
  }
  // the tolerate setting only warns
  lmn_base::SslSetTolerate(true);
  cloudsim::HttpServer untrusted(cloudsim::ServerOptions::Https(ca, cloudsim::CertKind::kUntrusted));
  untrusted.Route("GET", "/*", Response::Text(200, "must not arrive"));
  EXPECT_EQ(0, Call(untrusted.Url("/x")).status);
  EXPECT_EQ(0u, untrusted.RequestCount());
  lmn_base::SslSetTolerate(false);
  // without the test CA nothing verifies (settings apply to new connections)
  loHttpSetCaFile(nullptr);
  // The connection used for /b and /c may still be open and was verified with the test CA. Unless
  // it is closed, /d could go out on it with no new handshake and would succeed.
  loHttpCloseAll();
  EXPECT_EQ(0, Call(good.Url("/d", "localhost")).status);
}

// The adapter gives OpenSSL the wall time once, when a session starts. So the clock can be moved
// between two requests, but the new time counts only for a connection opened afterwards.
TEST_F(Client, CertificateDatesFollowTheReplaceableClock) {
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  cloudsim::HttpServer server(cloudsim::ServerOptions::Https(ca));  // valid for 30 days
  server.Route("GET", "/*", Response::Text(200, "ok"));
  nex::ManualClock& clock = UseManualClock();
  EXPECT_EQ(200, Call(server.Url("/a")).status);
  loHttpCloseAll();
  // 40 days are 3,456,000 seconds, or 3,456,000,000,000,000 nanoseconds, which needs 64 bits; the
  // ll suffix makes the product be computed that way. The certificate is then about ten days past
  // its end.
  clock.SetWallNs(clock.WallNs() + 40ll * 86400 * 1000000000ll);  // 40 days later
  EXPECT_EQ(0, Call(server.Url("/b")).status);
}

// Uses the adapter alone, without the stack. The far end of the socket pair never answers, so the
// session stays in its handshake with its cipher list ready to inspect.
TEST_F(Client, OffersNoAnonymousPskOrSrpSuites) {
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  lmn_base::COpenSslAdapter adapter;
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  adapter.SetSocket(sv[0]);
  // The handle of -1 means that Close closes nothing; the bytes go through the socket set above.
  // The result is 0 once the first message has been written.
  ASSERT_EQ(0, adapter.Connect(-1, "localhost", false, nullptr));
  ASSERT_NE(nullptr, adapter.Session());
  STACK_OF(SSL_CIPHER)* ciphers = SSL_get1_supported_ciphers(adapter.Session());
  ASSERT_NE(nullptr, ciphers);
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(ciphers, i);
    int auth = SSL_CIPHER_get_auth_nid(c);
    int kx = SSL_CIPHER_get_kx_nid(c);
    EXPECT_NE(NID_auth_null, auth) << SSL_CIPHER_get_name(c);
    EXPECT_NE(NID_auth_psk, auth) << SSL_CIPHER_get_name(c);
    EXPECT_NE(NID_auth_srp, auth) << SSL_CIPHER_get_name(c);
    EXPECT_NE(NID_kx_psk, kx) << SSL_CIPHER_get_name(c);
    EXPECT_NE(NID_kx_srp, kx) << SSL_CIPHER_get_name(c);
    EXPECT_EQ(nullptr, strstr(SSL_CIPHER_get_name(c), "NULL"));
  }
  // The list belongs to the caller but the ciphers in it do not, so only the list is freed.
  sk_SSL_CIPHER_free(ciphers);
  EXPECT_GE(SSL_get_min_proto_version(adapter.Session()), TLS1_2_VERSION);
  EXPECT_EQ(-1, adapter.Connect(-1, "localhost", false, nullptr));  // busy: left as it is
  EXPECT_EQ(lmn_base::SSL_ADAPTER_HANDSHAKING, adapter.GetState());
  // Nothing may be sent before the peer is verified, so Send refuses in any state but CONNECTED.
  EXPECT_EQ(-1, adapter.Send("x", 1));
  adapter.Close();
  EXPECT_EQ(lmn_base::SSL_ADAPTER_IDLE, adapter.GetState());
  close(sv[1]);
}

// ---- proxies -------------------------------------------------------------------------------

void UseSocks(uint16_t port, const std::string& user = "", const std::string& pass = "") {
  // The proxy set here applies to the whole process and stays until it is replaced or TearDown
  // clears it.
  TLoHttpProxy p;
  memset(&p, 0, sizeof(p));
  p.type = 1;
  strcpy(p.host, "127.0.0.1");
  p.port = port;
  // snprintf cuts a name that is too long and still ends it with a zero. ThroughSocks5 relies on
  // this: it passes 32 characters and the proxy sees 31.
  snprintf(p.username, sizeof(p.username), "%s", user.c_str());
  snprintf(p.password, sizeof(p.password), "%s", pass.c_str());
  loHttpSetProxy(&p);
}

// Each block starts its own proxy on a new port, so a tunnel kept alive in one block cannot serve
// the next. The blocks cover no login, a login with the reply in pieces, an IPv6 reply address,
// and refusals.
TEST_F(Client, ThroughSocks5) {
  cloudsim::HttpServer server;
  server.Route("GET", "/*", Response::Text(200, "via socks"));
  {
    cloudsim::Socks5Proxy proxy;
    UseSocks(proxy.port());
    Reply r = Call(server.Url("/a"));
    EXPECT_EQ(200, r.status);
    EXPECT_EQ("via socks", r.body);
    Call(server.Url("/b"));
    auto recs = proxy.Records();
    ASSERT_EQ(1u, recs.size());  // kept alive through the tunnel
    // Without a user only method 0, no login, is offered. The next block has a user and offers 0
    // and 2, where 2 is user name and password.
    EXPECT_EQ(std::vector<uint8_t>{0x00}, recs[0].greeting);
    EXPECT_EQ(1, recs[0].address_type);
    EXPECT_EQ("127.0.0.1", recs[0].dest_host);
    EXPECT_EQ(server.port(), recs[0].dest_port);
    EXPECT_EQ("keep-alive", server.Requests().at(0).Header("Proxy-Connection").value_or(""));
  }
  {
    cloudsim::Socks5Options o;
    o.user = std::string(31, 'u');  // a 32-character name is cut to 31
    o.password = "pw";
    o.split_replies = true;
    o.split_pause_ms = 5;
    // The address in the proxy's reply varies in length: 4 bytes for IPv4, 16 for IPv6, and a
    // length byte plus that many for a name. Reading a fixed size would leave bytes that would
    // then be taken for the start of the HTTP reply.
    o.reply_address = cloudsim::Socks5ReplyAddress::kDomain;
    cloudsim::Socks5Proxy proxy(o);
    UseSocks(proxy.port(), std::string(32, 'u'), "pw");
    EXPECT_EQ(200, Call(server.Url("/c")).status);
    auto recs = proxy.Records();
    ASSERT_EQ(1u, recs.size());
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x02}), recs[0].greeting);
    EXPECT_EQ(std::string(31, 'u'), recs[0].user);
    EXPECT_TRUE(recs[0].auth_ok);
  }
  {
    cloudsim::Socks5Options o;
    o.reply_address = cloudsim::Socks5ReplyAddress::kIPv6;
    cloudsim::Socks5Proxy proxy(o);
    UseSocks(proxy.port());
    EXPECT_EQ(200, Call(server.Url("/d")).status);
  }
  struct Refusal {
    const char* what;
    cloudsim::Socks5Options options;
    std::string user, pass;
  };
  cloudsim::Socks5Options needsAuth;
  needsAuth.user = "u";
  needsAuth.password = "right";
  cloudsim::Socks5Options refuses;
  refuses.connect_reply = 1;
  cloudsim::Socks5Options noMethod;
  // 255 is the protocol's answer for "none of your methods is acceptable".
  noMethod.force_method = 0xFF;
  Refusal refusals[] = {{"wrong password", needsAuth, "u", "wrong"},
                        {"no credentials", needsAuth, "", ""},
                        {"connect refused", refuses, "", ""},
                        {"no acceptable method", noMethod, "", ""}};
  for (Refusal& r : refusals) {
    cloudsim::Socks5Proxy proxy(r.options);
    UseSocks(proxy.port(), r.user, r.pass);
    Reply rep = Call(server.Url("/x"));
    // A refusal by the proxy counts as "no connection was made": result 0 with status 0, not the
    // -1 of a connection that was lost later.
    EXPECT_EQ(0, rep.result) << r.what;
    EXPECT_EQ(0, rep.status) << r.what;
  }
  loHttpSetProxy(nullptr);
  EXPECT_EQ(200, Call(server.Url("/direct")).status);  // and on it goes
}

// The name is resolved by the client and the proxy gets an address. The name must still reach the
// TLS layer, both for the server name it sends and for the certificate check, or the request would
// fail.
TEST_F(Client, HttpsThroughSocks5ChecksTheDestination) {
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  cloudsim::HttpServer server(cloudsim::ServerOptions::Https(ca));
  server.Route("GET", "/*", Response::Text(200, "tunnelled"));
  cloudsim::Socks5Proxy proxy;
  UseSocks(proxy.port());
  Reply r = Call(server.Url("/a", "localhost"));
  EXPECT_EQ("tunnelled", r.body);
  EXPECT_EQ("localhost", server.Connections().at(0).sni);
  EXPECT_EQ("127.0.0.1", proxy.Records().at(0).dest_host);  // resolved here, sent as an address
}

// These fields belong to one request, unlike UseSocks, which sets the proxy for the whole process.
// The callback is left null because Add fills it in.
lohttp::CHttpRequest ViaHttpProxy(const std::string& url, uint16_t port, const std::string& user,
                                  const std::string& pass) {
  lohttp::CHttpRequest r(url, lohttp::HTTP_METHOD_GET, "", 0, nullptr);
  r.m_nProxyMode = lohttp::HTTP_PROXY_HTTP;
  r.m_strProxyHost = "127.0.0.1";
  r.m_wProxyPort = port;
  r.m_strProxyUser = user;
  r.m_strProxyPassword = pass;
  return r;
}

TEST_F(Client, ThroughAnHttpProxy) {
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  cloudsim::HttpServer plain;
  plain.Route("GET", "/*", Response::Text(200, "plain via proxy"));
  cloudsim::HttpServer secure(cloudsim::ServerOptions::Https(ca));
  secure.Route("GET", "/*", Response::Text(200, "secure via proxy"));
  cloudsim::HttpProxyOptions o;
  o.user = "pu";
  o.password = "pp";
  cloudsim::HttpProxy proxy(o);

  Reply a = Add(ViaHttpProxy(plain.Url("/a?x=1"), proxy.port(), "pu", "pp"));
  EXPECT_EQ("plain via proxy", a.body);
  Reply b = Add(ViaHttpProxy(secure.Url("/b", "localhost"), proxy.port(), "pu", "pp"));
  EXPECT_EQ("secure via proxy", b.body);
  auto recs = proxy.Records();
  ASSERT_EQ(2u, recs.size());
  // A plain request is sent to the proxy with the full address as its target. For https the proxy
  // is only asked to open a tunnel to the host, and the request itself travels inside TLS.
  EXPECT_EQ(cloudsim::ProxyRequestForm::kAbsolute, recs[0].form);
  EXPECT_EQ(plain.Url("/a?x=1"), recs[0].target);
  EXPECT_TRUE(recs[0].auth_ok);
  EXPECT_EQ(cloudsim::ProxyRequestForm::kConnect, recs[1].form);
  EXPECT_EQ("localhost", recs[1].dest_host);
  EXPECT_TRUE(recs[1].auth_ok);
  // proxy credentials never reach the destination
  EXPECT_FALSE(secure.Requests().at(0).Header("Proxy-Authorization").has_value());
  EXPECT_FALSE(plain.Requests().at(0).Header("Proxy-Authorization").has_value());
  EXPECT_EQ("localhost", secure.Connections().at(0).sni);

  Reply refusedPlain = Add(ViaHttpProxy(plain.Url("/c"), proxy.port(), "pu", "bad"));
  EXPECT_EQ(407, refusedPlain.status);  // the proxy's own answer
  Reply refusedTunnel = Add(ViaHttpProxy(secure.Url("/d", "localhost"), proxy.port(), "pu", "bad"));
  // For plain HTTP the proxy's 407 stands in for the server's reply. A refused tunnel leaves no
  // connection to the server at all, so it ends like other failed connections, with 0 and 0.
  EXPECT_EQ(0, refusedTunnel.result);
  EXPECT_EQ(0, refusedTunnel.status);
}

// ---- limits, time-outs, bad peers ------------------------------------------------------------

TEST_F(Client, BadServersEndTheRequestAndTheClientCarriesOn) {
  using cloudsim::ScriptStep;
  // Each case is followed by a request to this server, which shows that a bad peer leaves the rest
  // of the stack usable.
  cloudsim::HttpServer good;
  good.Route("GET", "/*", Response::Text(200, "fine"));
  struct Case {
    const char* what;
    std::string bytes;
    bool close;
    int result;
  };
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  // The expected results fall into groups: 1 for a reply that cannot be accepted, 2 for bytes
  // beyond a complete reply, -1 for one that is cut off, and 0 with status 0 when no byte came.
  // The large chunk size is 2 to the 40th minus 1, about a terabyte, and must be refused from its
  // size line, before any data.
  const Case cases[] = {
      {"garbage", "\x16\x03\x01 not http at all\r\n\r\n", true, 1},
      {"other version", "HTTP/2 200 OK\r\nContent-Length: 0\r\n\r\n", true, 1},
      {"two replies in one write", ok + ok, false, 2},
      {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n", true, 1},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", true, 1},
      {"huge chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\n", true, 1},
      {"closed mid-head", "HTTP/1.1 200 OK\r\nContent-Le", true, -1},
      {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345", true, -1},
      {"closed mid-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc", true, -1},
      {"closed without a word", "", true, 0},
  };
  for (const Case& c : cases) {
    std::vector<ScriptStep> steps = {ScriptStep::ReadUntil("\r\n\r\n")};
    if (!c.bytes.empty()) steps.push_back(ScriptStep::Send(c.bytes));
    // The case that does not close keeps the connection open for a second, so its result comes
    // from the surplus bytes and not from the close.
    steps.push_back(c.close ? ScriptStep::Close() : ScriptStep::Pause(1000));
    cloudsim::ScriptServer server({steps});
    Reply r = Call(server.Url("/x"));
    EXPECT_EQ(c.result, r.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(0, r.status) << c.what;
    }
    EXPECT_EQ("fine", Call(good.Url("/y")).body) << c.what;
  }
  // a server that talks something else before it is asked
  cloudsim::ScriptServer early({{ScriptStep::Send("SSH-2.0-OpenSSH_9.2\r\n"), ScriptStep::Pause(500),
                                 ScriptStep::Close()}});
  EXPECT_EQ(1, Call(early.Url("/x")).result);
  EXPECT_EQ("fine", Call(good.Url("/z")).body);
}

// Stands in for name resolution, so that a lookup fails at once and without asking a real name
// server.
uint64_t NeverResolves(const std::string&) { return lohttp::kHttpIpUnknown; }

// A request that gets no reply says why, in a cause and in words; a reply
// says so too.
TEST_F(Client, EachEndOfARequestNamesItsCause) {
  using cloudsim::ScriptStep;
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  cloudsim::HttpServer good;
  good.Route("GET", "/*", Response::Text(200, "fine"));
  cloudsim::ServerOptions old = cloudsim::ServerOptions::Https(ca);
  old.min_tls = old.max_tls = cloudsim::TlsVersion::kTls1_1;
  // The order of the options below fixes the indexes used in the table: 0 untrusted, 1 expired, 2
  // wrong name, 3 TLS 1.1 only.
  std::vector<std::unique_ptr<cloudsim::HttpServer>> tls;
  for (const cloudsim::ServerOptions& o :
       {cloudsim::ServerOptions::Https(ca, cloudsim::CertKind::kUntrusted),
        cloudsim::ServerOptions::Https(ca, cloudsim::CertKind::kExpired),
        cloudsim::ServerOptions::Https(ca, cloudsim::CertKind::kWrongName), old}) {
    tls.push_back(std::make_unique<cloudsim::HttpServer>(o));
  }
  cloudsim::ScriptServer cut({{ScriptStep::ReadUntil("\r\n\r\n"),
                               ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"),
                               ScriptStep::Close()}});
  cloudsim::ScriptServer mute({{ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Close()}});
  cloudsim::ScriptServer garbage({{ScriptStep::ReadUntil("\r\n\r\n"),
                                   ScriptStep::Send("not http\r\n\r\n"), ScriptStep::Close()}});
  // A server is started only to learn a free port and is gone at the end of the block, so the
  // address is valid but nobody listens there.
  uint16_t closedPort = 0;
  {
    cloudsim::HttpServer gone;
    closedPort = gone.port();
  }
  const struct {
    const char* what;
    std::string url;
    int end;
    const char* words;  // in the text
  } cases[] = {
      {"a reply", good.Url("/a"), kLoHttpEndReply, "a reply came"},
      {"nobody listens", "http://127.0.0.1:" + std::to_string(closedPort) + "/", kLoHttpEndNoConnection,
       "no connection"},
      {"an unknown name", "http://nowhere.invalid/", kLoHttpEndNoConnection, "did not resolve"},
      {"an untrusted certificate", tls[0]->Url("/x"), kLoHttpEndCertUntrusted, "issuer"},
      {"an expired certificate", tls[1]->Url("/x"), kLoHttpEndCertUntrusted, "expired"},
      {"a certificate for another host", tls[2]->Url("/x"), kLoHttpEndCertWrongHost, "another host"},
      {"TLS 1.1 only", tls[3]->Url("/x"), kLoHttpEndTls, "secure connection"},
      {"cut off in the body", cut.Url("/x"), kLoHttpEndClosed, "before the reply was complete"},
      {"closed without a word", mute.Url("/x"), kLoHttpEndClosed, "before the reply was complete"},
      {"no HTTP", garbage.Url("/x"), kLoHttpEndBadReply, "could not be read"},
  };
  http_test::ScopedResolver never(&NeverResolves);
  for (const auto& c : cases) {
    Reply r = Call(c.url);
    EXPECT_EQ(c.end, r.end) << c.what << ": " << r.endText;
    EXPECT_NE(std::string::npos, r.endText.find(c.words)) << c.what << ": " << r.endText;
  }
  // Outside a callback no request is being reported, so the values of the last failed case must
  // not linger here.
  EXPECT_EQ(kLoHttpEndReply, loHttpEndCause());
  EXPECT_STREQ("", loHttpEndText());
}

// A server that closes its kept-alive connection right after a 401
// challenge, without saying so, meets the signed request there: the
// request goes out once more on a new connection, and only once.
TEST_F(Client, ARequestOnAKeptConnectionTheServerClosedGoesOnceMoreOnANewOne) {
  using cloudsim::ScriptStep;
  const std::string challenge =
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n"
      "Content-Length: 0\r\n\r\n";
  const struct {
    const char* what;
    int isPost;
    const char* params;
    bool secondAnswers;  // the new connection replies
  } kCases[] = {
      {"a GET, closed", 0, "", true},
      // Its body unread, the server's close is a reset.
      {"a POST, reset", 1, "user=alice&x=1", true},
      {"a GET, closed twice", 0, "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // One script per connection. The first answers with the challenge, reads the head of the next
    // request and closes; the second answers or closes. The third only catches a connection that
    // should not be made: a further attempt would leave three records where two are expected.
    std::vector<cloudsim::Script> scripts = {
        {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send(challenge),
         ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Close()},
        c.secondAnswers
            ? cloudsim::Script{ScriptStep::ReadUntil("\r\n\r\n"),
                               ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsigned"),
                               ScriptStep::Close()}
            : cloudsim::Script{ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Close()},
        {ScriptStep::Close()}};
    cloudsim::ScriptServer server(scripts);
    const Reply first = Call(server.Url("/login"), c.params, c.isPost);
    EXPECT_EQ(401, first.status);
    const Reply signed_ = Call(server.Url("/login"), c.params, c.isPost);
    if (c.secondAnswers) {
      EXPECT_EQ(0, signed_.result);
      EXPECT_EQ(200, signed_.status);
      EXPECT_EQ("signed", signed_.body);
    } else {
      // When the new connection is closed as well, the request ends with that cause instead of
      // being sent a third time.
      EXPECT_EQ(kLoHttpEndClosed, signed_.end) << signed_.endText;
    }
    const auto records = server.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_NE(std::string::npos, records[1].received.find(c.isPost ? "POST /login" : "GET /login"))
        << records[1].received;
  }
}

// Nothing of the client writes to standard error: certificate refusals,
// failed handshakes and a full queue go to its log.
TEST_F(Client, NothingReachesStandardErrorItAllGoesToTheLog) {
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  std::vector<std::unique_ptr<cloudsim::HttpServer>> tls;
  for (cloudsim::CertKind kind :
       {cloudsim::CertKind::kUntrusted, cloudsim::CertKind::kExpired, cloudsim::CertKind::kWrongName})
    tls.push_back(std::make_unique<cloudsim::HttpServer>(cloudsim::ServerOptions::Https(ca, kind)));
  cloudsim::HttpServer slow;
  Response drip = Response::Text(200, "slow reply");
  drip.drip_ms = 600000;
  slow.Route("GET", "/drip", drip);

  // The hook is a plain function pointer, so the lambda can capture nothing and reaches the log
  // through statics. They outlive a run of the test, hence the clearing.
  static std::mutex s_mutex;
  static std::vector<std::string> s_log;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_log.clear();
  }
  loHttpSetLogHook([](const char* line) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_log.push_back(line);
  });
  char path[] = "/tmp/http-stderr-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  // The open descriptor keeps the file usable while its name is gone, so nothing is left behind
  // even if the test stops early.
  unlink(path);
  // Text buffered earlier must go to the real standard error; after the switch it would land in
  // the file and be blamed on the client.
  fflush(stderr);
  const int saved = dup(2);
  ASSERT_EQ(2, dup2(file, 2));
  for (const auto& server : tls) Call(server->Url("/x"));
  std::vector<std::unique_ptr<Sink>> sinks;
  // The loop makes kHttpMaxQueued + 2 requests. The first reply takes ten minutes, so nothing
  // leaves the queue meanwhile and the limit is passed.
  for (int i = 0; i <= lohttp::kHttpMaxQueued + 1; i++) {
    sinks.push_back(std::make_unique<Sink>());
    loHttpRequest(slow.Url("/drip").c_str(), "", 0, &Sink::Callback, sinks.back().get(), nullptr, 0,
                  nullptr);
  }
  const bool dropped = Eventually([&] {
    std::lock_guard<std::mutex> lock(s_mutex);
    for (const std::string& l : s_log)
      if (l.find("too many request, drop!") != std::string::npos) return true;
    return false;
  });
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // Ends the waiting requests while their sinks still exist. The hook is removed only afterwards,
  // so that lines written while the stack ends do not go elsewhere.
  lohttp::HttpStackEnd();
  loHttpSetLogHook(nullptr);
  EXPECT_TRUE(dropped);
  const off_t size = lseek(file, 0, SEEK_END);
  std::string written(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    EXPECT_EQ(pread(file, &written[0], written.size(), 0), size);
  }
  close(file);
  EXPECT_EQ("", written);
  std::lock_guard<std::mutex> lock(s_mutex);
  std::string all;
  for (const std::string& l : s_log) all += l;
  // Both lines come from the adapter's verify callback: the first for the untrusted and the
  // expired certificate, the second for the one with the wrong name.
  EXPECT_NE(all.find("TLS certificate check failed"), std::string::npos) << all;
  EXPECT_NE(all.find("TLS post connection check failed"), std::string::npos) << all;
}

// Cancelling ends the requests of one context only: one still queued leaves
// its connection alone, the one in flight closes its connection (the server
// sees it go), and what waited behind goes out on a new one.
TEST_F(Client, CancelEndsOneContextsRequestsAndClosesTheConnectionInFlight) {
  cloudsim::HttpServer server;
  Response drip = Response::Text(200, "slow reply");
  drip.drip_ms = 600000;  // the first byte, then nothing for ten minutes
  server.Route("GET", "/drip", drip);
  server.Route("GET", "/quick", Response::Text(200, "quick"));
  Sink inFlight, queued, behind;
  ASSERT_EQ(0, loHttpRequest(server.Url("/drip").c_str(), "", 0, &Sink::Callback, &inFlight, nullptr, 0,
                             nullptr));
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  // Both wait on the connection that the first request occupies. One will be cancelled there; the
  // other must survive the loss of that connection.
  for (Sink* s : {&queued, &behind})
    ASSERT_EQ(0, loHttpRequest(server.Url("/quick").c_str(), "", 0, &Sink::Callback, s, nullptr, 0,
                               nullptr));
  const uint64_t first = server.Connections().at(0).id;

  // The return value is the number of requests ended. Their callbacks have run by the time it
  // returns, which is why the count is checked next without a wait.
  EXPECT_EQ(1, loHttpCancel(&queued));
  ASSERT_EQ(1u, queued.Count());
  EXPECT_EQ(-1, queued.At(0).result);
  EXPECT_EQ(kLoHttpEndCancelled, queued.At(0).end);
  // A wait of 0 ms only looks at the present state: cancelling a request that was never sent must
  // not disturb the one in flight.
  EXPECT_FALSE(server.WaitForClosed(first, 0ms));

  EXPECT_EQ(1, loHttpCancel(&inFlight));
  ASSERT_EQ(1u, inFlight.Count());
  EXPECT_EQ(-1, inFlight.At(0).result);
  EXPECT_EQ(kLoHttpEndCancelled, inFlight.At(0).end);
  ASSERT_TRUE(server.WaitForClosed(first, 10s));
  EXPECT_EQ(cloudsim::CloseReason::kPeerClosed, server.Connections().at(0).closed);
  ASSERT_TRUE(behind.Wait(1));
  EXPECT_EQ("quick", behind.At(0).body);
  // The close that follows a cancellation must not report the same request a second time.
  // Cancelling again finds nothing, and neither does cancelling a request that has completed.
  EXPECT_EQ(1u, inFlight.Count());
  EXPECT_EQ(0, loHttpCancel(&inFlight));
  EXPECT_EQ(0, loHttpCancel(&behind));
}

TEST_F(Client, DecompressionBombFails) {
  lohttp::THttpLimits limits;
  // The limit is 4 MB and the body unpacks to 16 MB of zeros, which compress to a small fraction
  // of that. Only a check on the unpacked size can stop it.
  limits.maxDecodedBytes = 4 << 20;
  lohttp::HttpStackSetLimits(limits);
  cloudsim::HttpServer server;
  Response bomb;
  bomb.body = cloudsim::GzipCompress(std::string(16 << 20, '\0'));
  bomb.body_is_encoded = true;
  bomb.encoding = cloudsim::Encoding::kGzip;
  server.Route("GET", "/bomb", bomb);
  Response broken;
  broken.body = "definitely not gzip";
  broken.body_is_encoded = true;
  broken.encoding = cloudsim::Encoding::kGzip;
  server.Route("GET", "/broken", broken);
  server.Route("GET", "/fine", Response::Text(200, "fine"));
  EXPECT_EQ(3, Call(server.Url("/bomb")).result);
  EXPECT_EQ(3, Call(server.Url("/broken")).result);
  Reply f = Call(server.Url("/fine"));
  EXPECT_EQ("fine", f.body);
  // Both bad bodies were framed correctly, so the client reads them to their end and can use the
  // connection for the next request.
  EXPECT_EQ(1u, server.Connections().size());  // the connection stayed in step
}

TEST_F(Client, IdleTimeOutsRunOnTheReplaceableClock) {
  nex::ManualClock& clock = UseManualClock();
  cloudsim::HttpServer server;
  auto never = std::make_shared<cloudsim::Gate>();
  Response silent = Response::Text(200, "late");
  silent.gate = never;
  server.Route("GET", "/silent", silent);
  server.Route("GET", "/quick", Response::Text(200, "quick"));

  // a kept-alive connection with nothing to do is closed after 60 s
  EXPECT_EQ(200, Call(server.Url("/quick")).status);
  uint64_t conn = server.Requests().at(0).connection_id;
  // 59 s is short of the limit and the next step makes 60.5 s. Waiting for the loop in between
  // gives it the chance to close too early, which the check after it would notice.
  clock.AdvanceMs(59000);
  ASSERT_TRUE(http_test::WaitLoopPasses());
  EXPECT_FALSE(server.WaitForClosed(conn, 10ms));
  clock.AdvanceMs(1500);
  EXPECT_TRUE(server.WaitForClosed(conn, 5s));

  // a request that waits 60 s for its reply ends with -1, its followers too;
  // requests queued behind it do not keep the silent connection alive
  Sink sink;
  loHttpRequest(server.Url("/silent").c_str(), "", 0, &Sink::Callback, &sink, nullptr, 0, nullptr);
  ASSERT_TRUE(server.WaitForRequests(2, 5s));
  // Five steps of 10 s bring the silent request to 50 s, and the 11 s after the loop to 61. If a
  // newly queued request restarted the count, only 11 s would have passed since the last one and
  // nothing would end.
  for (int i = 0; i < 5; ++i) {
    loHttpRequest(server.Url("/quick").c_str(), "", 0, &Sink::Callback, &sink, nullptr, 0, nullptr);
    clock.AdvanceMs(10000);
    ASSERT_TRUE(http_test::WaitLoopPasses());
  }
  EXPECT_EQ(0u, sink.Count());
  clock.AdvanceMs(11000);
  // Six completions: the silent request and the five queued behind it.
  ASSERT_TRUE(sink.Wait(6, 5s));
  for (const Reply& r : sink.All()) {
    EXPECT_EQ(-1, r.result);
    EXPECT_EQ(kLoHttpEndIdle, r.end) << r.endText;
  }
  never->Open();
  EXPECT_EQ("quick", Call(server.Url("/quick")).body);
}

// The proxy takes the first 3 bytes, which are the whole greeting when no login is offered:
// version, number of methods, one method. It then says nothing, so the time limit for making a
// connection has to end the request.
TEST_F(Client, ConnectTimeOutThroughASilentProxy) {
  nex::ManualClock& clock = UseManualClock();
  cloudsim::ScriptServer silent({{cloudsim::ScriptStep::ReadBytes(3),
                                  cloudsim::ScriptStep::Pause(60000)}});
  UseSocks(silent.port());
  Sink sink;
  loHttpRequest("http://127.0.0.1:9/x", "", 0, &Sink::Callback, &sink, nullptr, 0, nullptr);
  // The clock is moved only once the greeting has arrived. Moved earlier, the step could fall
  // before the connection attempt began and would not count towards its limit.
  ASSERT_TRUE(ReceivedAtLeast(silent, 3));  // the greeting is out: the exchange is under way
  clock.AdvanceMs(5500);
  ASSERT_TRUE(http_test::WaitLoopPasses());
  EXPECT_EQ(0u, sink.Count());
  clock.AdvanceMs(1000);  // past 6 s
  ASSERT_TRUE(sink.Wait(1, 5s));
  // Since no connection to the server came about, the result is 0 with status 0; the idle limit on
  // an open connection gives -1 instead.
  EXPECT_EQ(0, sink.At(0).result);
  EXPECT_EQ(0, sink.At(0).status);
}

// The request in flight counts towards the limit of 1000, as the gate keeps it open while the
// others are added. The refused one has a sink of its own, so its completion cannot be confused
// with the rest.
TEST_F(Client, QueueLimitAndCloseAll) {
  cloudsim::HttpServer server;
  auto gate = std::make_shared<cloudsim::Gate>();
  Response held = Response::Text(200, "r");
  held.gate = gate;
  server.Route("GET", "/q", held);
  Sink sink;
  Sink dropped;
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(0, loHttpRequest(server.Url("/q").c_str(), "", 0, &Sink::Callback, &sink, nullptr,
                               0, nullptr));
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  // the 1001st on one connection is dropped, and its caller hears of it at once
  ASSERT_EQ(0, loHttpRequest(server.Url("/q").c_str(), "", 0, &Sink::Callback, &dropped, nullptr,
                             0, nullptr));
  // Checked without a wait: the callback has run before loHttpRequest returned, although the call
  // itself returned 0.
  ASSERT_EQ(1u, dropped.Count());
  EXPECT_EQ(-1, dropped.At(0).result);
  EXPECT_EQ(0u, sink.Count());
  gate->Open();
  ASSERT_TRUE(sink.Wait(1000, 60s));
  for (const Reply& r : sink.All()) ASSERT_EQ(200, r.status);
  auto conns = server.Connections();
  EXPECT_EQ(1u, conns.size());

  // closing everything ends what is queued, before the call returns
  auto gate2 = std::make_shared<cloudsim::Gate>();
  held.gate = gate2;
  server.Route("GET", "/q", held);
  Sink closing;
  loHttpRequest(server.Url("/q").c_str(), "", 0, &Sink::Callback, &closing, nullptr, 0, nullptr);
  loHttpRequest(server.Url("/q").c_str(), "", 0, &Sink::Callback, &closing, nullptr, 0, nullptr);
  // 1000 requests from the first part plus the first of these two. Its reply is held, so one
  // request is in flight and one is queued when everything is closed.
  ASSERT_TRUE(server.WaitForRequests(1001, 5s));
  loHttpCloseAll();
  ASSERT_EQ(2u, closing.Count());
  EXPECT_EQ(-1, closing.At(0).result);
  EXPECT_EQ(-1, closing.At(1).result);
  EXPECT_EQ(kLoHttpEndCancelled, closing.At(1).end);
  gate2->Open();
}

TEST_F(Client, EightConnectionsAtATime) {
  std::vector<std::unique_ptr<cloudsim::HttpServer>> servers;
  auto gate = std::make_shared<cloudsim::Gate>();
  for (int i = 0; i < 9; ++i) {
    servers.push_back(std::make_unique<cloudsim::HttpServer>());
    Response held = Response::Text(200, "s" + std::to_string(i));
    // Only the first eight servers hold their replies back. The ninth would answer at once, so its
    // empty result can only mean that it was never asked.
    if (i < 8) held.gate = gate;
    servers.back()->Route("GET", "/*", held);
  }
  Sink busy;
  for (int i = 0; i < 8; ++i)
    loHttpRequest(servers[i]->Url("/").c_str(), "", 0, &Sink::Callback, &busy, nullptr, 0, nullptr);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(servers[i]->WaitForRequests(1, 5s));
  // every slot holds a request in flight: the ninth server gets none
  Reply ninth = Call(servers[8]->Url("/"));
  // With all slots busy the request is not queued for later; it ends like a failed connection,
  // with 0 and 0.
  EXPECT_EQ(0, ninth.result);
  EXPECT_EQ(0, ninth.status);
  gate->Open();
  ASSERT_TRUE(busy.Wait(8));
  // now the eight are idle kept-alive connections: the oldest makes room
  EXPECT_EQ("s8", Call(servers[8]->Url("/")).body);
  // Works whether or not this server's connection was the one closed to make room, as a new one
  // can be opened in its place.
  EXPECT_EQ("s0", Call(servers[0]->Url("/")).body);
}

// The stack does not answer a challenge by itself. It reports the 401 as a completed request with
// its headers, from which the caller computes the digest.
TEST_F(Client, A401ArrivesAsAReply) {
  cloudsim::HttpServer server;
  cloudsim::DigestChecker checker(cloudsim::DigestOptions::Md5("u", "p"));
  server.Route("GET", "/*", checker.Protect(Response::Text(200, "no")));
  Reply r = Call(server.Url("/p"));
  EXPECT_EQ(0, r.result);
  EXPECT_EQ(401, r.status);
  EXPECT_NE(std::string::npos, r.headers.find("WWW-Authenticate: Digest"));
}

std::mutex g_logMu;
std::vector<std::string> g_logLines;
// The hook has no context argument, so the lines go to a global list. The mutex is needed because
// both the caller's thread and the network thread write log lines.
void KeepLog(const char* line) {
  std::lock_guard<std::mutex> g(g_logMu);
  g_logLines.emplace_back(line);
}

// The password, the token, the cookie and the proxy password all contain the word "secret", so one
// search per line covers them. The login, the redirect and the state dump each take a path on
// which one of them could be printed.
TEST_F(Client, NoSecretInAnyLogLine) {
  {
    std::lock_guard<std::mutex> g(g_logMu);
    g_logLines.clear();
  }
  loHttpSetLogHook(&KeepLog);
  cloudsim::HttpServer server;
  cloudsim::DigestChecker checker(cloudsim::DigestOptions::Md5("alice", "Pa55-secret"));
  server.Route("POST", "/login", checker.Protect(Response::Text(200, "in")));
  // The target carries the token as well, since the address of a redirect can be logged apart from
  // the original request.
  server.Route("GET", "/go", Response::Redirect(302, "/login2?account_token=T0KEN-secret"));
  server.Route("GET", "/login2", Response::Text(200, "ok"));
  TLoHttpCookieEntry jar[1];
  memset(jar, 0, sizeof(jar));
  strcpy(jar[0].path, "/");
  strcpy(jar[0].cookies[0].name, "sid");
  strcpy(jar[0].cookies[0].value, "C00KIE-secret");
  Reply first = Call(server.Url("/login"), "account_token=T0KEN-secret", 1, jar, 1);
  TLoHttpDigest d;
  memset(&d, 0, sizeof(d));
  loHttpParseDigestChallenge(first.headers.c_str(), first.headers.size() + 1,
                             "WWW-Authenticate: Digest", &d);
  strcpy(d.username, "alice");
  strcpy(d.uri, "/login");
  strcpy(d.scheme, "Digest");
  RAND_bytes(reinterpret_cast<unsigned char*>(d.cnonce), 16);
  lohttp::CHttpTransfer::GenerateResponse(&d, "Pa55-secret", "POST", 1, 0);
  EXPECT_EQ(200, Call(server.Url("/login"), "account_token=T0KEN-secret", 1, jar, 1, &d).status);
  EXPECT_EQ(200, Call(server.Url("/go"), "account_token=T0KEN-secret", 0, jar, 1).status);
  TLoHttpProxy direct;
  memset(&direct, 0, sizeof(direct));
  strcpy(direct.host, "127.0.0.1");
  strcpy(direct.username, "proxyuser");
  strcpy(direct.password, "PR0XY-secret");
  loHttpSetProxy(&direct);  // type 0: only shown, never used
  loHttpDumpState();
  loHttpSetLogHook(nullptr);
  std::lock_guard<std::mutex> g(g_logMu);
  // An empty log would pass the search below without proving anything. The same goes for a log
  // without request lines, hence sawRequest.
  ASSERT_FALSE(g_logLines.empty());
  bool sawRequest = false;
  for (const std::string& line : g_logLines) {
    EXPECT_EQ(std::string::npos, line.find("secret")) << line;
    if (line.find("Send request") != std::string::npos) sawRequest = true;
  }
  EXPECT_TRUE(sawRequest);
}

// The server reads 5 bytes of the client's hello and never answers. The connection itself exists,
// so the idle limit applies and not the shorter one for connecting: 30 s are not enough, 61 s are,
// and the result is -1.
TEST_F(Client, TlsHandshakeThatNeverEndsClosesOnTheIdleClock) {
  nex::ManualClock& clock = UseManualClock();
  cloudsim::ScriptServer mute({{cloudsim::ScriptStep::ReadBytes(5),
                                cloudsim::ScriptStep::Pause(600000)}});
  Sink sink;
  std::string url = "https://127.0.0.1:" + std::to_string(mute.port()) + "/";
  loHttpRequest(url.c_str(), "", 0, &Sink::Callback, &sink, nullptr, 0, nullptr);
  ASSERT_TRUE(ReceivedAtLeast(mute, 5));  // the hello has begun: the handshake is under way
  clock.AdvanceMs(30000);
  ASSERT_TRUE(http_test::WaitLoopPasses());
  EXPECT_EQ(0u, sink.Count());
  clock.AdvanceMs(31000);
  ASSERT_TRUE(sink.Wait(1, 5s));
  EXPECT_EQ(-1, sink.At(0).result);
}

// Here the callback is given to the constructor, because the request does not pass through Add,
// which would set it.
TEST_F(Client, RequestsHandedToTheNetworkThread) {
  cloudsim::HttpServer server;
  server.Route("GET", "/*", Response::Text(200, "queued"));
  Sink sink;
  lohttp::CHttpRequest r(server.Url("/a"), lohttp::HTTP_METHOD_GET, "", 0, &Sink::Callback);
  lohttp::HttpStackQueueRequest(r, &sink);
  ASSERT_TRUE(sink.Wait(1));
  EXPECT_EQ("queued", sink.At(0).body);
}

// A completion callback runs without the stack lock: another thread can use
// the stack meanwhile, and the callback itself may ask for the next request.
TEST_F(Client, CallbacksRunOutsideTheStackLock) {
  cloudsim::HttpServer server;
  server.Route("GET", "/*", Response::Text(200, "ok"));
  struct TState {
    std::string url;
    std::atomic<int> calls{0};
    // Both flags start with the value that fails the test, so a callback that never stored its
    // findings cannot pass.
    std::atomic<bool> heldInside{true};
    std::atomic<bool> otherThreadGotIt{false};
    Sink second;
  } st;
  st.url = server.Url("/second");
  auto cb = [](int, int64_t, const char*, uint64_t, const char*, uint64_t, void* ctx) -> int {
    auto* s = static_cast<TState*>(ctx);
    s->heldInside = HttpStackLock().HeldByThisThread();
    // The attempt is made from a second thread because one on the callback's own thread could
    // succeed even with the lock held, if the lock may be taken twice by its owner. The join keeps
    // s valid for the thread.
    std::thread other([s] {
      if (HttpStackLock().try_lock()) {
        s->otherThreadGotIt = true;
        HttpStackLock().unlock();
      }
    });
    other.join();
    // Allowed now: the ended transaction is off the queue already.
    loHttpRequest(s->url.c_str(), "", 0, &Sink::Callback, &s->second, nullptr, 0, nullptr);
    s->calls++;
    return 0;
  };
  ASSERT_EQ(0, loHttpRequest(server.Url("/first").c_str(), "", 0, cb, &st, nullptr, 0, nullptr));
  ASSERT_TRUE(st.second.Wait(1));
  EXPECT_EQ(1, st.calls.load());
  EXPECT_FALSE(st.heldInside.load());
  EXPECT_TRUE(st.otherThreadGotIt.load());
  EXPECT_EQ(0, st.second.At(0).result);
  EXPECT_EQ("ok", st.second.At(0).body);
}

// A request that a callback makes and the stack refuses at once ends while
// the callbacks are being delivered: it is delivered in the same round, not
// left for the loop's next pass (a minute away on an idle connection).
TEST_F(Client, ARequestRefusedInsideACallbackEndsInTheSameDelivery) {
  cloudsim::HttpServer server;
  server.Route("GET", "/*", Response::Text(200, "ok"));
  // Without an idle connection the loop might soon make another pass for other reasons and hide a
  // late delivery.
  ASSERT_EQ(200, Call(server.Url("/warm")).status);  // the connection stays, idle
  struct TState {
    Sink refused;
    std::atomic<int> calls{0};
  } st;
  auto cb = [](int, int64_t, const char*, uint64_t, const char*, uint64_t, void* ctx) -> int {
    auto* s = static_cast<TState*>(ctx);
    // Port 99999 is above 65535, so the address is refused before any lookup or connection.
    loHttpRequest("http://h.test:99999/x", "", 0, &Sink::Callback, &s->refused, nullptr, 0,
                  nullptr);
    s->calls++;
    return 0;
  };
  ASSERT_EQ(0, loHttpRequest(server.Url("/first").c_str(), "", 0, cb, &st, nullptr, 0, nullptr));
  ASSERT_TRUE(st.refused.Wait(1));
  EXPECT_EQ(1, st.calls.load());
  EXPECT_EQ(-1, st.refused.At(0).result);
  EXPECT_EQ(kLoHttpEndRefused, st.refused.At(0).end);
}

// Sequential GETs over a kept-alive connection: the caller's thread writes
// each request, and the network thread wakes once per reply (its loop makes
// one pass per GET, plus the passes its 200 ms wait runs out on).
TEST_F(Client, KeptAliveGetsWakeTheLoopOncePerReply) {
  cloudsim::HttpServer server;
  server.Route("GET", "/*", Response::Text(200, "small reply"));
  // Opens the connection in advance, so that the passes needed for connecting are not counted.
  ASSERT_EQ(200, Call(server.Url("/warm")).status);
  constexpr int kGets = 100;
  const uint64_t passes0 = lohttp::HttpStackLoopPasses();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kGets; ++i) ASSERT_EQ(200, Call(server.Url("/get")).status);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - t0)
                      .count();
  const uint64_t passes = lohttp::HttpStackLoopPasses() - passes0;
  // The bound allows one pass per reply, one for each 200 ms of waiting, and 2 to spare. If the
  // 100 requests take 400 ms, at most 104 passes are accepted; a loop that woke twice per reply
  // would need about 200.
  EXPECT_LE(passes, static_cast<uint64_t>(kGets + ms / 200 + 2)) << ms << " ms";
  EXPECT_EQ(kGets + 1u, server.Requests().size());
  EXPECT_EQ(server.Requests().front().connection_id, server.Requests().back().connection_id);
}

}  // namespace
