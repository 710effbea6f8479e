// The log-service client: entries, the package and its compression, the
// headers and the string to sign, and posts against the log service fake
// (accepted with and without a token, replies that are no JSON or not OK,
// a reply that never comes, a service that cannot be reached or trusted).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cloudsim/http_server.h"
#include "nex/nexclock.h"
#include "nimbotest/recorder.h"
#include "qmsdk/qmhash.h"
#include "qmsdk/qmlogclient.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "qmsdk/qmurltransfer.h"
#include "telemetry/telemetry_fixture.h"

namespace {

using namespace telemetrytest;

// 2020-03-02 08:05:09 UTC, a Monday.
constexpr int64_t kMonday = 1583136309;

// Copies of what one completion was given. The posts below expect exactly one of the two to be
// set: a response whatever its status, or an error when no reply came.
struct Outcome {
  std::optional<QMURLResponse> response;
  std::optional<QMURLError> error;
};

// Collects the outcomes of any number of posts. They are numbered by arrival, so with two posts
// under way the first outcome may belong to either.
class Outcomes {
 public:
  LogClient::Completion completion() {
    // The completion holds a pointer to this object, which therefore has to outlive every post it
    // is handed to.
    return [this](const std::optional<QMURLResponse>& r, const std::optional<QMURLError>& e) {
      got_.Add(Outcome{r, e});
    };
  }
  // The n-th outcome (from 1), waiting for it.
  Outcome wait(size_t n) {
    EXPECT_TRUE(got_.WaitFor([&](const std::vector<Outcome>& v) { return v.size() >= n; }, 30000));
    const std::vector<Outcome> all = got_.Snapshot();
    // After a timeout the caller gets an outcome with both sides empty instead of a read past the
    // end, and its own check on response or error then fails.
    return all.size() >= n ? all[n - 1] : Outcome{};
  }

 private:
  nimbotest::Recorder<Outcome> got_;
};

LogGroup groupOf(const std::vector<std::pair<std::string, std::string>>& pairs) {
  LogGroup group(std::string("action"), std::string());
  Log log;
  // PutContent takes the value first and the key second, the reverse of the pairs given here.
  for (const auto& [k, v] : pairs) log.PutContent(v, k);
  group.PutLog(log);
  return group;
}

// rawSize must be at least the unpacked size, as uncompress fills a buffer of fixed size and fails
// if it is too small. On entry size is the room there is, afterwards the bytes written. A failure
// returns a text no package equals, so the comparison in the test fails.
std::string inflate(const std::string& zipped, size_t rawSize) {
  std::string out(rawSize, '\0');
  uLongf size = static_cast<uLongf>(rawSize);
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(zipped.data()),
                 static_cast<uLong>(zipped.size())) != Z_OK) {
    return "<not a zlib stream>";
  }
  out.resize(size);
  return out;
}

TEST(LogClient, TheEndpointLosesItsSchemeWhateverItsCase) {
  const struct {
    const char* given;
    const char* kept;
  } kRows[] = {
      {"https://logs.example", "logs.example"},
      {"HTTPS://logs.example", "logs.example"},
      {"Http://logs.example:80", "logs.example:80"},
      {"logs.example", "logs.example"},
      {"ftp://logs.example", "ftp://logs.example"},
      {"https:/logs.example", "https:/logs.example"},
      {"", ""},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(r.kept, LogClient(r.given, "id", "secret", "p").GetEndPoint()) << r.given;
}

// The Host header's name: the host alone, as written; nothing for a text
// that is no absolute URL with a host.
TEST(LogClient, TheHostOfAUrlIsItsHostWithoutUserPortOrPath) {
  // An IPv6 address keeps its brackets, and one left open makes the whole URL count as having no
  // host.
  const struct {
    const char* url;
    const char* host;  // nullptr: none
  } kRows[] = {
      {"https://proj.logs.test/logstores/x?a=b#f", "proj.logs.test"},
      {"https://proj.logs.test:8443/x", "proj.logs.test"},
      {"https://user:pw@proj.logs.test/x", "proj.logs.test"},
      {"https://[::1]:8443/x", "[::1]"},
      {"https://[::1/x", nullptr},
      {"https:///x", nullptr},
      {"proj.logs.test/x", nullptr},
      {"/logstores/x", nullptr},
      {"", nullptr},
  };
  for (const auto& r : kRows) {
    const std::optional<std::string> host = QMURLTransfer::hostOf(r.url);
    // Rows without a host need their own branch, as a null pointer cannot be compared with a
    // string.
    if (r.host == nullptr) {
      EXPECT_FALSE(host.has_value()) << r.url << " gave " << host.value_or("");
    } else {
      EXPECT_EQ(host.value_or("<none>"), r.host) << r.url;
    }
  }
}

TEST(LogClient, EntriesKeepPresentPairsBesideTheirWholeSecond) {
  // The clock stands at 1583136309.7 seconds. The entry must show 1583136309, so the fraction is
  // cut off; rounding would give 1583136310.
  nex::ManualClock clock(0, kMonday * 1000000000LL + 700000000LL);
  nex::ScopedClock scoped(&clock);
  // The entry takes its time when it is made, so the clock has to be in place before this line.
  Log log;
  EXPECT_EQ(nlohmann::json(kMonday), log.GetContent()["__time__"]);
  log.PutContent("", "k");
  log.PutContent("v", "");
  log.PutContent(std::nullopt, "k");
  log.PutContent("v", std::nullopt);
  // The four calls before each lacked a key or a value, as empty or as nothing, and added no pair.
  // The one entry is the time.
  EXPECT_EQ(1u, log.GetContentCount());
  log.PutContent("v", "k");
  EXPECT_EQ(2u, log.GetContentCount());

  // A topic and a source of nothing are left out of the dictionary altogether.
  LogGroup group(std::nullopt, std::nullopt);
  group.PutLog(log);
  Log later;
  later.PutContent("w", "k");
  later.PutContent("x", "other");
  group.PutLog(later);
  // All entries are merged into one flat object in which the later one wins: "k" was "v" in the
  // first and ends as "w".
  EXPECT_EQ(
      (nlohmann::json{{"APIVersion", "0.6.0"}, {"__time__", kMonday}, {"k", "w"}, {"other", "x"}}),
      group.GetDictionaryPackage());
}

TEST(LogClient, ThePackageIsIndentedJsonCompressedAsZlibAtTheDefaultLevel) {
  LogGroup group = groupOf({{"value", "join"}, {"name", "会议"}});
  const std::string package = group.GetJsonPackage();
  EXPECT_NE(std::string::npos, package.find("\n  \"__logs__\"")) << package;
  const nlohmann::json parsed = nlohmann::json::parse(package);
  EXPECT_EQ("action", parsed["__topic__"]);
  EXPECT_EQ("", parsed["__source__"]);
  ASSERT_EQ(1u, parsed["__logs__"].size());
  EXPECT_EQ("会议", parsed["__logs__"][0]["name"]);

  const std::optional<std::string> zipped = LogClient::compress(package);
  ASSERT_TRUE(zipped.has_value());
  // A zlib header (deflate, 32 KiB window) whose level bits say "default".
  ASSERT_GE(zipped->size(), 2u);
  EXPECT_EQ(0x78, static_cast<unsigned char>((*zipped)[0]));
  // The top two bits of 0x9C are binary 10, the default level. The two header bytes read as one
  // number must be a multiple of 31: 0x789C is 30876, or 31 times 996.
  EXPECT_EQ(0x9C, static_cast<unsigned char>((*zipped)[1]));
  EXPECT_EQ(package, inflate(*zipped, package.size()));

  group.PutTopic(std::nullopt);
  // Setting the topic to nothing removes the key; it does not leave an empty or null value behind.
  EXPECT_FALSE(nlohmann::json::parse(group.GetJsonPackage()).contains("__topic__"));
  // A text that is not UTF-8 cannot be written: the package is empty.
  qmsdktest::SdkLog log;
  // The capture is made before this call, since its constructor throws away whatever was logged
  // earlier. The bytes 0xFF and 0xFE never occur in UTF-8.
  EXPECT_EQ("", groupOf({{"bad", "\xff\xfe"}}).GetJsonPackage());
  EXPECT_EQ(1u, log.settledCount("invalid UTF-8"));
}

TEST(LogClient, TheHeadersAndTheStringToSignWithAndWithoutAToken) {
  nex::ManualClock clock(0, kMonday * 1000000000LL);
  nex::ScopedClock scoped(&clock);
  LogClient client("https://logs.test", kKeyId, kSecret, kProject);
  const std::string url = "https://proj.logs.test/logstores/client-log/shards/lb";
  const std::string body = groupOf({{"value", "join"}}).GetJsonPackage();
  const std::string zipped = *LogClient::compress(body);
  LogClient::Headers h = client.GetHttpHeadersFrom("client-log", url, body, zipped);

  // The checksum covers the compressed bytes, the ones that are sent, and is written in capitals.
  std::string md5 = ql_MD5(zipped);
  std::transform(md5.begin(), md5.end(), md5.begin(), [](char c) { return std::toupper(c); });
  EXPECT_EQ(md5, h["Content-MD5"]);
  EXPECT_EQ("Mon, 02 Mar 2020 08:05:09 GMT", h["Date"]);
  EXPECT_EQ(std::to_string(zipped.size()), h["Content-Length"]);
  EXPECT_EQ(std::to_string(body.size()), h["x-log-bodyrawsize"]);
  // The two sizes must differ for this body, or the checks above could not tell if they were
  // swapped.
  EXPECT_NE(h["Content-Length"], h["x-log-bodyrawsize"]);
  EXPECT_EQ("proj.logs.test", h["Host"]);
  EXPECT_EQ("application/json", h["Content-Type"]);
  // Asked with count and not with [], which would insert the missing header and make the total
  // below eleven.
  EXPECT_EQ(0u, h.count("x-vtr-security-token"));
  EXPECT_EQ(10u, h.size());
  // Method, checksum, type and date come first, one to a line, then the x-log headers sorted by
  // name, then the path without a line break after it.
  EXPECT_EQ("POST\n" + md5 + "\napplication/json\nMon, 02 Mar 2020 08:05:09 GMT\n" +
                "x-log-apiversion:0.6.0\nx-log-bodyrawsize:" + std::to_string(body.size()) +
                "\nx-log-compresstype:deflate\nx-log-signaturemethod:hmac-sha1\n"
                "/logstores/client-log/shards/lb",
            client.stringToSign(h, "client-log"));
  // An HMAC-SHA1 is 20 bytes, which Base64 writes as 27 characters and one "=".
  EXPECT_TRUE(std::regex_match(h["Authorization"],
                               std::regex(std::string("LOG ") + kKeyId + ":[A-Za-z0-9+/]{27}=")))
      << h["Authorization"];

  // Setting an empty token is the same as having none.
  client.SetToken("");
  EXPECT_FALSE(client.GetToken().has_value());
  client.SetToken("sts-token-1");
  const LogClient::Headers withToken = client.GetHttpHeadersFrom("client-log", url, body, zipped);
  EXPECT_EQ("sts-token-1", withToken.at("x-vtr-security-token"));
  const std::string signedText = client.stringToSign(withToken, "client-log");
  // Eight line breaks without a token and one more with it.
  EXPECT_EQ(9, std::count(signedText.begin(), signedText.end(), '\n'));
  // The token's line goes in front of the x-log lines, outside the alphabetical order.
  EXPECT_NE(std::string::npos,
            signedText.find("GMT\nx-vtr-security-token:sts-token-1\nx-log-apiversion:0.6.0\n"));
  // The token is part of the signed text, so the signature has to change with it.
  EXPECT_NE(h.at("Authorization"), withToken.at("Authorization"));
}

class LogClientPost : public LogServiceFixture {};

TEST_F(LogClientPost, PostsReachTheServiceSignedWithAndWithoutAToken) {
  Outcomes outcomes;
  LogClient plain(endPoint(), kKeyId, kSecret, kProject);
  plain.PostLog(groupOf({{"value", "join"}}), "client-log", outcomes.completion());
  // Given with its scheme this time, while the other client has the bare host; both must reach the
  // same service.
  LogClient withToken("https://" + endPoint(), kKeyId, kSecret, kProject);
  withToken.SetToken("sts-token-1");
  withToken.PostLog(groupOf({{"value", "leave"}}), "store-2", outcomes.completion());
  for (size_t n : {1u, 2u}) {
    const Outcome o = outcomes.wait(n);
    ASSERT_TRUE(o.response.has_value());
    EXPECT_EQ(200, o.response->statusCode);
    EXPECT_FALSE(o.error.has_value());
  }
  ASSERT_TRUE(fake_.WaitForPosts(2, 10s));
  std::vector<cloudsim::LogServicePost> posts = fake_.Posts();
  // Both posts are under way at once and may arrive in either order, so they are sorted by store
  // before being told apart.
  std::sort(posts.begin(), posts.end(),
            [](const auto& a, const auto& b) { return a.logstore < b.logstore; });
  EXPECT_EQ("client-log", posts[0].logstore);
  EXPECT_EQ("store-2", posts[1].logstore);
  for (const cloudsim::LogServicePost& p : posts) {
    EXPECT_TRUE(p.accepted) << p.why;
    EXPECT_EQ("action", p.topic);
    ASSERT_EQ(1u, p.logs.size());
    // The pair given to groupOf and the time that each entry carries.
    EXPECT_EQ(2u, p.logs[0].size());
  }
  EXPECT_EQ(0u, posts[0].request.HeaderCount("x-vtr-security-token"));
  EXPECT_EQ(std::optional<std::string>("sts-token-1"),
            posts[1].request.Header("x-vtr-security-token"));
  // A count of zero proves nothing while lines are still queued, so everything logged so far is
  // written first.
  ASSERT_TRUE(log_.settle());
  EXPECT_EQ(0u, log_.count("sts-token-1"));
  expectNoSecretLogged();
}

TEST_F(LogClientPost, RepliesThatAreNoJsonOrNotOkGiveTheirStatusAndALogLine) {
  // A reply counts as JSON only if it is an object or an array: the bare text parses, but its 13
  // bytes, quotes included, are reported as neither. The redirect is not followed; its own status
  // 302 is what comes back.
  const struct {
    cloudsim::Response reply;
    long status;
    const char* line;
  } kRows[] = {
      {cloudsim::Response::Text(500, "Internal Server Error"), 500,
       "the reply of status 500 (21 bytes) is no JSON object or array"},
      {cloudsim::Response::Redirect(302, "https://elsewhere.test/"), 302,
       "the reply of status 302 (0 bytes) is no JSON object or array"},
      {cloudsim::Response::Json(503, R"({"errorCode":"ServiceBusy","errorMessage":"later"})"), 503,
       R"(Result: {"errorCode":"ServiceBusy","errorMessage":"later"})"},
      {cloudsim::Response::Json(400, R"("a bare text")"), 400,
       "the reply of status 400 (13 bytes) is no JSON object or array"},
  };
  LogClient client(endPoint(), kKeyId, kSecret, kProject);
  Outcomes outcomes;
  size_t n = 0;
  for (const auto& r : kRows) {
    fake_.PushReply(r.reply);
    client.PostLog(groupOf({{"value", "join"}}), "client-log", outcomes.completion());
    // Waiting here before the next row keeps each pushed reply with its own post.
    const Outcome o = outcomes.wait(++n);
    ASSERT_TRUE(o.response.has_value()) << r.line;
    EXPECT_EQ(r.status, o.response->statusCode);
    EXPECT_FALSE(o.error.has_value());
    EXPECT_EQ(1u, log_.settledCount(r.line)) << r.line;
  }
  // The service's own refusal of a wrong key reads as JSON.
  LogClient wrongKey(endPoint(), kKeyId, "another-secret", kProject);
  // No reply is pushed for this post, so the service checks the signature itself and refuses it.
  wrongKey.PostLog(groupOf({{"value", "join"}}), "client-log", outcomes.completion());
  EXPECT_EQ(401, outcomes.wait(++n).response->statusCode);
  EXPECT_EQ(1u, log_.settledCount("Result: {\"errorCode\":\"SignatureNotMatch\""));
  expectNoSecretLogged();
}

TEST_F(LogClientPost, APostWithNoReplyEndsAfterSixtySecondsOfThePlatformClock) {
  // The timeout runs on this clock, so sixty seconds pass without the test waiting for them.
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  cloudsim::Response held = cloudsim::Response::Text(200, "");
  // Holds the reply back until the gate is opened, so the service has the post but stays silent.
  held.gate = std::make_shared<cloudsim::Gate>();
  fake_.PushReply(held);
  Outcomes outcomes;
  // The client is a temporary and gone after this statement; the post must still run to its
  // completion.
  LogClient(endPoint(), kKeyId, kSecret, kProject)
      .PostLog(groupOf({{"value", "join"}}), "client-log", outcomes.completion());
  // The clock may move only once the post has arrived. Moved sooner, it could jump before the
  // transfer had begun to count its time.
  ASSERT_TRUE(fake_.WaitForPosts(1, 10s));
  clock.AdvanceMs(60000);
  const Outcome o = outcomes.wait(1);
  // Opened only after the outcome is in, so the reply cannot win over the timeout.
  held.gate->Open();
  EXPECT_FALSE(o.response.has_value());
  ASSERT_TRUE(o.error.has_value());
  EXPECT_EQ(QMURLErrorCode::kTimedOut, o.error->code);
  EXPECT_EQ(1u,
            log_.settledCount("Invalid address: " + serviceURL("/logstores/client-log/shards/lb")));
  EXPECT_EQ(1u, log_.count("no reply within 60000 ms"));
}

TEST_F(LogClientPost, AServiceThatCannotBeReachedOrTrustedFailsWithItsErrorLogged) {
  // Started only to be given a port and then stopped, which leaves a port where nothing listens
  // and a connection is refused.
  cloudsim::HttpServer closed;
  const std::string closedPort = std::to_string(closed.port());
  closed.Stop();
  // Entries read host, port, address. The name "other.logs.test" has to resolve too, so that its
  // row fails on the certificate and not on the lookup.
  QMSDKNetworkSettings::setResolveList({std::string(kHost) + ":" + port() + ":127.0.0.1",
                                        std::string(kHost) + ":" + closedPort + ":127.0.0.1",
                                        "other.logs.test:" + port() + ":127.0.0.1"});
  // Each row breaks one thing: the port, the trust in the test's authority, or the host name,
  // which is built from the project and so becomes one the certificate does not cover.
  const struct {
    const char* what;
    std::string endPoint;
    const char* project;
    bool trustTestCa;
    QMURLErrorCode code;
  } kRows[] = {
      {"refused", std::string(kEndpointHost) + ":" + closedPort, kProject, true,
       QMURLErrorCode::kCannotConnect},
      {"untrusted", endPoint(), kProject, false, QMURLErrorCode::kTls},
      {"name not on the certificate", endPoint(), "other", true, QMURLErrorCode::kTls},
  };
  Outcomes outcomes;
  size_t n = 0;
  for (const auto& r : kRows) {
    QMSDKNetworkSettings::setCaFile(r.trustTestCa ? std::optional<std::string>(ca_.ca_file())
                                                  : std::nullopt);
    LogClient(r.endPoint, kKeyId, kSecret, r.project)
        .PostLog(groupOf({{"value", "join"}}), "client-log", outcomes.completion());
    const Outcome o = outcomes.wait(++n);
    EXPECT_FALSE(o.response.has_value()) << r.what;
    ASSERT_TRUE(o.error.has_value()) << r.what;
    EXPECT_EQ(r.code, o.error->code) << r.what << ": " << o.error->description;
    EXPECT_EQ(1u, log_.settledCount("Invalid address: https://" + std::string(r.project) + "." +
                                    r.endPoint + "/logstores/client-log/shards/lb"))
        << r.what;
  }
  // The two TLS rows do reach the service's port, but the connection ends in the handshake, before
  // any post is sent.
  EXPECT_TRUE(fake_.Posts().empty());
  expectNoSecretLogged();
}

}  // namespace
