// The log service fake: the checks of a signed post, one refusal per broken
// part, and posts, tracks and scripted replies over the wire.
#include "cloudsim/log_service.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>

#include <sstream>
#include <string>

#include "cloudsim/http_server.h"

namespace {

using namespace std::chrono_literals;

// The fake accepts this host name, signed posts name it in their Host header, and track requests
// set it too, because the connection itself goes to 127.0.0.1.
constexpr char kHost[] = "proj.logs.test";
// The fake is configured with this id and the secret below, and SignedPost signs with the same
// pair, so an unaltered post verifies.
constexpr char kKeyId[] = "key-id-1";
constexpr char kSecret[] = "key-secret-1";
// Must stay an array: SignedPost takes the raw size as sizeof minus one for the closing zero, and
// a pointer would give the pointer's size instead. The accepted post's package is compared with
// this text byte for byte, spaces and newlines included.
constexpr char kPackage[] =
    "{\n  \"__logs__\": [\n    {\n      \"__time__\": 1583136309,\n      \"value\": \"join\"\n    "
    "}\n  ],\n  \"__source__\": \"\",\n  \"__topic__\": \"action\"\n}";

// Gives the 16 digest bytes as 32 hex digits. The case matters, since the same digest in lower
// case is refused.
std::string Md5Upper(const std::string& data) {
  unsigned char d[16];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), d, &n, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < n; i++) {
    // High half first: byte 0xAF gives 'A' and then 'F'.
    out += kHex[d[i] >> 4];
    out += kHex[d[i] & 15];
  }
  return out;
}

// Encodes the raw digest bytes, not their hex form: the 20 bytes of a SHA-1 HMAC become 28
// characters.
std::string HmacSha1Base64(const std::string& key, const std::string& text) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), d, &n);
  // EVP_EncodeBlock also writes a closing zero, so 29 of these bytes are used; the length it
  // returns leaves that zero out.
  unsigned char b64[64];
  const int len = EVP_EncodeBlock(b64, d, static_cast<int>(n));
  return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(len));
}

// A post as the client signs it, with the string to sign written out.
cloudsim::RecordedRequest SignedPost(bool withToken,
                                     const std::string& body = cloudsim::DeflateCompress(kPackage),
                                     const std::string& rawSize = std::to_string(sizeof kPackage -
                                                                                 1)) {
  // The body and raw size are signed just as passed in, so a wrong one still has a valid signature
  // and is refused by its own check. A raw size of "12" for the normal package, for example, gets
  // past the signature and fails as x-log-bodyrawsize.
  cloudsim::RecordedRequest r;
  r.method = "POST";
  r.path = "/logstores/client-log/shards/lb";
  r.body = body;
  // Taken over the compressed bytes, which are what is sent, whereas the raw size counts the
  // package before compression.
  const std::string md5 = Md5Upper(r.body);
  const std::string date = "Mon, 02 Mar 2020 08:05:09 GMT";
  const std::string& raw = rawSize;
  std::string toSign = "POST\n" + md5 + "\napplication/json\n" + date + "\n";
  // Goes with the header pushed at the end under the same condition; if only one of the two were
  // there, the signature would not match.
  if (withToken) toSign += "x-vtr-security-token:tok-1\n";
  // The path closes the string and has no newline after it. One byte more or less anywhere here
  // changes the signature.
  toSign += "x-log-apiversion:0.6.0\nx-log-bodyrawsize:" + raw +
            "\nx-log-compresstype:deflate\nx-log-signaturemethod:hmac-sha1\n"
            "/logstores/client-log/shards/lb";
  // Host and Content-Length are not in the signed string, so a test can change them without
  // spoiling the signature.
  r.headers = {
      {"Host", kHost},
      {"Content-Type", "application/json"},
      {"Content-Length", std::to_string(r.body.size())},
      {"Content-MD5", md5},
      {"Date", date},
      {"x-log-apiversion", "0.6.0"},
      {"x-log-bodyrawsize", raw},
      {"x-log-compresstype", "deflate"},
      {"x-log-signaturemethod", "hmac-sha1"},
      {"Authorization", std::string("LOG ") + kKeyId + ":" + HmacSha1Base64(kSecret, toSign)}};
  if (withToken) r.headers.push_back({"x-vtr-security-token", "tok-1"});
  return r;
}

// Leaves the signature as it was, and a name that is not in the list changes nothing. Names are
// matched by exact case.
void SetHeader(cloudsim::RecordedRequest* r, const std::string& name, const std::string& value) {
  for (cloudsim::Header& h : r->headers) {
    if (h.name == name) h.value = value;
  }
}

class LogServiceTest : public ::testing::Test {
 protected:
  // Runs while the fixture's members are still being initialised, so it may use only the
  // constants, not ca_ or fake_.
  cloudsim::LogServiceOptions Options() {
    cloudsim::LogServiceOptions o;
    o.access_key_id = kKeyId;
    o.access_key_secret = kSecret;
    o.host_names = {kHost};
    return o;
  }
  // Declared before fake_, which is built from it; members are initialised in the order of
  // declaration.
  cloudsim::TestCa ca_;
  cloudsim::LogServiceFake fake_{ca_, Options()};
};

TEST_F(LogServiceTest, ASignedPostIsAcceptedWithItsPackageRead) {
  for (bool withToken : {false, true}) {
    const cloudsim::LogServicePost post = fake_.Check(SignedPost(withToken));
    EXPECT_TRUE(post.accepted) << post.why;
    EXPECT_EQ("client-log", post.logstore);
    EXPECT_EQ(kPackage, post.package);
    EXPECT_EQ("action", post.topic);
    EXPECT_EQ("", post.source);
    // Stops the test here if the count is wrong, since the next line indexes the first log.
    ASSERT_EQ(1u, post.logs.size());
    // The numeric time is expected as text, in the package's order. The outer parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((cloudsim::Params{{"__time__", "1583136309"}, {"value", "join"}}), post.logs[0]);
  }
}

TEST_F(LogServiceTest, EachBrokenPartIsRefusedByName) {
  using cloudsim::RecordedRequest;
  // Changes one header after signing, so the old signature stays in place.
  const auto changed = [](const std::string& name, const std::string& value) {
    RecordedRequest r = SignedPost(false);
    SetHeader(&r, name, value);
    return r;
  };
  std::string lowerMd5 = Md5Upper(cloudsim::DeflateCompress(kPackage));
  for (char& c : lowerMd5) c = static_cast<char>(tolower(c));
  // The expected reasons also fix the order of the checks. A changed MD5, date or compress type is
  // reported under its own name although each is signed, so those checks come before the
  // signature. A changed raw size is reported as "signature", so its own check comes after.
  const struct {
    const char* broken;
    RecordedRequest request;
    const char* why;
  } kCases[] = {
      {"lower-case MD5", changed("Content-MD5", lowerMd5), "Content-MD5"},
      {"Base64 MD5", changed("Content-MD5", "AAAA"), "Content-MD5"},
      {"other secret",
       changed("Authorization", std::string("LOG ") + kKeyId + ":" + HmacSha1Base64("other", "x")),
       "signature"},
      {"other key id", changed("Authorization", "LOG other:abc"), "Authorization key id"},
      {"a signed header changed", changed("x-log-bodyrawsize", "1"), "signature"},
      {"no date", changed("Date", "yesterday"), "Date yesterday"},
      {"other host", changed("Host", "other.logs.test"), "Host other.logs.test"},
      {"short length", changed("Content-Length", "3"), "Content-Length"},
      {"gzip named", changed("x-log-compresstype", "gzip"), "x-log-compresstype"},
      {"gzip body", SignedPost(false, cloudsim::GzipCompress(kPackage)), "not a zlib stream"},
      {"raw size off", SignedPost(false, cloudsim::DeflateCompress(kPackage), "12"),
       "x-log-bodyrawsize"},
      {"no logs", SignedPost(false, cloudsim::DeflateCompress("{}"), "2"), "no __logs__ array"},
  };
  for (const auto& c : kCases) {
    const cloudsim::LogServicePost post = fake_.Check(c.request);
    EXPECT_FALSE(post.accepted) << c.broken;
    EXPECT_EQ(c.why, post.why) << c.broken;
  }
}

// Over the wire: the reply codes, the records and a scripted reply.
TEST_F(LogServiceTest, PostsAndTracksAreKeptAndAnswered) {
  // Trusts the certificate authority that the fake was built with, so the client can verify the
  // fake's certificate.
  Poco::Net::Context::Ptr context =
      new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", ca_.ca_file(),
                             Poco::Net::Context::VERIFY_RELAXED);
  // Opens a new connection for each call and returns only the status; a null post sends a request
  // with no body.
  const auto send = [&](const std::string& method, const std::string& target,
                        const cloudsim::RecordedRequest* post) {
    Poco::Net::HTTPSClientSession session("127.0.0.1", fake_.port(), context);
    Poco::Net::HTTPRequest req(method, target, Poco::Net::HTTPMessage::HTTP_1_1);
    std::string body;
    if (post != nullptr) {
      // Copies the signed headers as they are, Content-Length included, so the fake sees exactly
      // what was signed.
      for (const cloudsim::Header& h : post->headers) req.set(h.name, h.value);
      body = post->body;
    } else {
      req.setHost(kHost);
    }
    std::ostream& out = session.sendRequest(req);
    out << body;
    Poco::Net::HTTPResponse resp;
    std::istream& in = session.receiveResponse(resp);
    std::string text;
    Poco::StreamCopier::copyToString(in, text);
    return static_cast<int>(resp.getStatus());
  };
  const cloudsim::RecordedRequest good = SignedPost(false);
  EXPECT_EQ(200, send("POST", good.path, &good));
  cloudsim::RecordedRequest bad = SignedPost(false);
  SetHeader(&bad, "Authorization", "LOG other:abc");
  EXPECT_EQ(401, send("POST", bad.path, &bad));
  EXPECT_EQ(200, send("GET", "/logstores/store-1/track?APIVersion=0.6.0&value=join&a%5Bb%5D=c%20d",
                      nullptr));
  // The same track without APIVersion is refused, yet it is still recorded: two tracks are
  // expected below.
  EXPECT_EQ(400, send("GET", "/logstores/store-1/track?value=join", nullptr));
  // Replaces the reply to the next post only in what the client sees; the post is still checked,
  // and recorded as accepted.
  fake_.PushReply(cloudsim::Response::Text(503, "busy"));
  EXPECT_EQ(503, send("POST", good.path, &good));
  EXPECT_EQ(404, send("GET", "/elsewhere", nullptr));

  // Stops the test if three posts have not arrived, as the lines below index up to the third.
  ASSERT_TRUE(fake_.WaitForPosts(3, 5s));
  const auto posts = fake_.Posts();
  EXPECT_TRUE(posts[0].accepted);
  EXPECT_FALSE(posts[1].accepted);
  EXPECT_TRUE(posts[2].accepted);
  const auto tracks = fake_.Tracks();
  ASSERT_EQ(2u, tracks.size());
  EXPECT_EQ("store-1", tracks[0].logstore);
  // Names and values are both unescaped: a%5Bb%5D=c%20d becomes "a[b]" with "c d".
  EXPECT_EQ((cloudsim::Params{{"APIVersion", "0.6.0"}, {"value", "join"}, {"a[b]", "c d"}}),
            tracks[0].query);
}

}  // namespace
