// The URL splitter and the response parser, including the rule that every
// split of the same bytes gives the same result.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "http_stack/httpstack.h"

using namespace lohttp;

namespace {

std::string Gzip(const std::string& data, int windowBits = 15 + 16) {
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Everything a parse leaves behind, for comparing runs.
struct Outcome {
  bool failed = false;
  uint64_t consumed = 0;  // up to completion or failure
  uint64_t leftover = 0;  // bytes after a complete reply
  int progress = 0;
  uint64_t status = 0;
  THeaderList headers;
  std::string body;
  std::string raw;
  bool operator==(const Outcome& o) const {
    return failed == o.failed && consumed == o.consumed && leftover == o.leftover &&
           progress == o.progress && status == o.status && headers == o.headers &&
           body == o.body && raw == o.raw;
  }
};

Outcome Feed(const std::vector<std::string>& reads, const THttpLimits* limits = nullptr) {
  CHttpResponse r;
  if (limits) r.m_tLimits = *limits;
  ByteBuffer raw;
  Outcome o;
  for (const std::string& chunk : reads) {
    uint64_t off = 0;
    while (!o.failed && off < chunk.size() && r.GetProgressState() != PROGRESS_OK) {
      uint64_t used = 0;
      int ok = ParseReceived(nullptr, chunk.data() + off, chunk.size() - off, &r, &used, &raw);
      off += used;
      o.consumed += used;  // on failure: where the failure was found
      if (!ok || used == 0) {
        o.failed = true;
        break;
      }
    }
    if (o.failed) break;
    if (r.GetProgressState() == PROGRESS_OK) o.leftover += chunk.size() - off;
  }
  o.progress = r.GetProgressState();
  o.status = r.m_qwStatus;
  o.headers = r.m_lstHeaders;
  if (!o.failed && r.GetProgressState() == PROGRESS_OK && !r.Decode()) o.failed = true;
  o.body.assign(r.m_cBody.Data(), r.m_cBody.Size());
  o.raw.assign(raw.Data(), raw.Size());
  return o;
}

Outcome FeedWhole(const std::string& s) { return Feed({s}); }

TEST(ParseUrl, SplitsSchemeHostPortAndPath) {
  struct Row {
    const char* url;
    const char* host;
    uint16_t port;
    const char* path;
    int hasPath;
    int tls;
  };
  const Row rows[] = {
      {"https://10.0.0.5:8443/a/x?y=1", "10.0.0.5", 8443, "/a/x?y=1", 1, 1},
      {"http://10.0.0.5:8080", "10.0.0.5", 8080, "/", 0, 0},
      {"10.0.0.5/a", "10.0.0.5", 80, "/a", 1, 0},
      {"https://host", "host", 443, "/", 0, 1},
      {"http://host?q=1", "host", 80, "/?q=1", 0, 0},
      {"http://host/p#frag", "host", 80, "/p", 1, 0},
      {"http://host: 81/", "host", 81, "/", 1, 0},
      {"HTTP://host/", "HTTP", 80, "//host/", 1, 0},  // the scheme test is exact
      // what follows "#" never splits the rest
      {"http://h#x/y", "h", 80, "/", 0, 0},
      {"http://h:81#frag:99/", "h", 81, "/", 0, 0},
      {"http://h:8080?q#f", "h", 8080, "/?q", 0, 0},
  };
  for (const Row& r : rows) {
    std::string host, path;
    uint16_t port = 0;
    int hasPath = -1, tls = -1;
    ASSERT_EQ(0, ParseUrl(r.url, &host, &port, &path, &hasPath, &tls)) << r.url;
    EXPECT_EQ(r.host, host) << r.url;
    EXPECT_EQ(r.port, port) << r.url;
    EXPECT_EQ(r.path, path) << r.url;
    EXPECT_EQ(r.hasPath, hasPath) << r.url;
    EXPECT_EQ(r.tls, tls) << r.url;
  }
  for (const char* bad : {"http://h:0/", "http://h:65536/", "http://h:8x/", "http://u:p@h/"})
    EXPECT_EQ(-1, ParseUrl(bad, nullptr, nullptr, nullptr, nullptr, nullptr)) << bad;
}

TEST(ResponseParser, ReadsCountedChunkedAndCloseDelimitedBodies) {
  Outcome a = FeedWhole("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  EXPECT_FALSE(a.failed);
  EXPECT_EQ(PROGRESS_OK, a.progress);
  EXPECT_EQ(200u, a.status);
  EXPECT_EQ("", a.body);
  EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", a.raw);

  std::string chunk(26, 'q');
  Outcome b = FeedWhole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1A\r\n" + chunk +
                        "\r\n0\r\n\r\n");
  EXPECT_EQ(PROGRESS_OK, b.progress);
  EXPECT_EQ(chunk, b.body);
  EXPECT_EQ("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", b.raw);

  Outcome c = FeedWhole("http/1.0 404 Not Found\r\nX-A:  spaced value \r\n\r\nrest of body");
  EXPECT_FALSE(c.failed);
  EXPECT_EQ(404u, c.status);
  EXPECT_EQ(PROGRESS_BODY, c.progress);  // ends only when the server closes
  EXPECT_EQ("rest of body", c.body);
  ASSERT_EQ(1u, c.headers.size());
  EXPECT_EQ("x-a", c.headers[0].first);
  EXPECT_EQ("spaced value", c.headers[0].second);
  // blanks around a name go too, so the name is still known
  Outcome named = FeedWhole("HTTP/1.1 200 OK\r\nContent-LENGTH\t : 2\r\n\r\nok");
  EXPECT_EQ(PROGRESS_OK, named.progress);
  EXPECT_EQ("ok", named.body);
  ASSERT_EQ(1u, named.headers.size());
  EXPECT_EQ("content-length", named.headers[0].first);

  Outcome d = FeedWhole("HTTP/1.1 204 No Content\r\nServer: x\r\n\r\n");
  EXPECT_EQ(PROGRESS_OK, d.progress);  // no body after 204
  Outcome e = FeedWhole(
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  EXPECT_EQ(PROGRESS_OK, e.progress);
  EXPECT_EQ(200u, e.status);
  EXPECT_EQ("ok", e.body);
  EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", e.raw);  // the interim head is gone
  Outcome f = FeedWhole("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA");
  EXPECT_EQ(5u, f.leftover);
}

TEST(ResponseParser, RefusesMalformedAndOversizedReplies) {
  THttpLimits small;
  small.maxHeadBytes = 256;
  small.maxHeaderLines = 4;
  small.maxBodyBytes = 100;
  small.maxDecodedBytes = 1000;
  struct Row {
    const char* what;
    std::string bytes;
  };
  const std::string head = "HTTP/1.1 200 OK\r\n";
  const Row rows[] = {
      {"version 2", "HTTP/2 200 OK\r\n\r\n"},
      {"no status", "HTTP/1.1\r\n\r\n"},
      {"status not three digits", "HTTP/1.1 20 OK\r\n\r\n"},
      {"status with letters", "HTTP/1.1 200OK\r\n\r\n"},
      {"garbage", std::string("\x16\x03\x01\x02\x00 binary\r\n", 14)},
      {"garbage with a line end", "\x16\x03\x01\x02 binary\r\n"},
      {"header without colon", head + "NoColon\r\n\r\n"},
      {"LF missing after CR", head + "A: b\rX"},
      {"bare LF in a line", head + "A: b\nC: d\r\n\r\n"},
      {"NUL in a line", head + std::string("A: b\0c\r\n\r\n", 11)},
      {"chunk size not hex", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"chunk size with junk", head + "Transfer-Encoding: chunked\r\n\r\n1A junk\r\n"},
      {"chunk size over the body limit", head + "Transfer-Encoding: chunked\r\n\r\n65\r\n"},
      {"chunk size overflowing", head + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFF\r\n"},
      {"chunk data without CRLF",
       head + "Transfer-Encoding: chunked\r\n\r\n2\r\nabXY"},
      {"content length not a number", head + "Content-Length: 12a\r\n\r\n"},
      {"content length over the limit", head + "Content-Length: 101\r\n\r\n"},
      {"two different lengths", head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n"},
      {"too many header lines", head + "A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n\r\n"},
      {"head too large", head + "A: " + std::string(300, 'x') + "\r\n\r\n"},
      {"body until close over the limit", head + "\r\n" + std::string(101, 'b')},
      {"endless interim replies", std::string() + [] {
         std::string s;
         for (int i = 0; i < 10; ++i) s += "HTTP/1.1 100 Continue\r\n\r\n";
         return s;
       }()},
  };
  for (const Row& r : rows) {
    Outcome whole = Feed({r.bytes}, &small);
    EXPECT_TRUE(whole.failed) << r.what;
    // split byte by byte, the same verdict
    std::vector<std::string> bytes;
    for (char c : r.bytes) bytes.emplace_back(1, c);
    EXPECT_TRUE(Feed(bytes, &small).failed) << r.what;
  }
}

TEST(ResponseParser, InflatesGzipAndDeflateWithinBounds) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Encoding: ";
  auto reply = [&](const char* enc, const std::string& body) {
    return head + enc + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  EXPECT_EQ(text, FeedWhole(reply("gzip", Gzip(text))).body);
  EXPECT_EQ(text, FeedWhole(reply("deflate", Gzip(text, 15))).body);   // zlib stream
  EXPECT_EQ(text, FeedWhole(reply("deflate", Gzip(text, -15))).body);  // raw deflate
  EXPECT_EQ(text + text, FeedWhole(reply("gzip", Gzip(text) + Gzip(text))).body);  // two members
  std::string gz = Gzip(text);
  EXPECT_TRUE(FeedWhole(reply("gzip", gz.substr(0, gz.size() - 9))).failed);  // cut short
  std::string corrupt = gz;
  corrupt[corrupt.size() / 2] ^= 0x55;
  EXPECT_TRUE(FeedWhole(reply("gzip", corrupt)).failed);
  // a small body that inflates past the limit fails instead of eating memory
  THttpLimits limits;
  limits.maxDecodedBytes = 1 << 20;
  std::string bomb = Gzip(std::string(4 << 20, '\0'));
  EXPECT_LT(bomb.size(), 10000u);
  EXPECT_TRUE(Feed({reply("gzip", bomb)}, &limits).failed);
  // other encodings are delivered as received
  EXPECT_EQ("abc", FeedWhole(reply("br", "abc")).body);
}

// Representative replies; every split of each must parse the same.
std::vector<std::string> Representatives() {
  std::string text = "{\"a\":1,\"list\":[1,2,3],\"text\":\"some longer text here\"}";
  std::string gz = Gzip(text);
  std::string chunkedGz;
  for (size_t i = 0; i < gz.size(); i += 7) {
    std::string part = gz.substr(i, 7);
    char size[16];
    snprintf(size, sizeof(size), "%zx", part.size());
    chunkedGz += std::string(size) + "\r\n" + part + "\r\n";
  }
  return {
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nSet-Cookie: a=1; Path=/\r\n"
      "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text,
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
      "5;ext=1\r\nhello\r\n1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nX-Trailer: t\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
          chunkedGz + "0\r\n\r\n",
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 401 Unauthorized\r\n"
      "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\nContent-Length: 3\r\n\r\nnoEXTRA",
      "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1/x\r\n\r\nuntil close",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nXY\r\n",  // bad
  };
}

TEST(ResponseParser, EverySplitGivesTheSameResult) {
  for (const std::string& reply : Representatives()) {
    const Outcome whole = FeedWhole(reply);
    for (size_t cut = 1; cut < reply.size(); ++cut) {
      Outcome two = Feed({reply.substr(0, cut), reply.substr(cut)});
      ASSERT_TRUE(two == whole) << "split at " << cut << " of " << reply.substr(0, 40);
    }
    for (size_t a = 1; a + 1 < reply.size(); a += 5) {
      for (size_t b = a + 1; b < reply.size(); b += 3) {
        Outcome three = Feed({reply.substr(0, a), reply.substr(a, b - a), reply.substr(b)});
        ASSERT_TRUE(three == whole) << "splits at " << a << "," << b;
      }
    }
    std::vector<std::string> bytes;
    for (char c : reply) bytes.emplace_back(1, c);
    EXPECT_TRUE(Feed(bytes) == whole) << "byte by byte: " << reply.substr(0, 40);
  }
}

TEST(ResponseParser, HeaderQueries) {
  CHttpResponse r;
  ByteBuffer raw;
  std::string s =
      "HTTP/1.1 302 Found\r\nLOCATION: /next\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n";
  uint64_t used = 0;
  ASSERT_EQ(1, ParseReceived(nullptr, s.data(), s.size(), &r, &used, &raw));
  std::string loc;
  EXPECT_TRUE(r.HasLocation(&loc));
  EXPECT_EQ("/next", loc);
  EXPECT_TRUE(r.IsConnectionClose());
  EXPECT_TRUE(r.HasContentLength());
  CHttpResponse old;
  std::string s10 = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
  ASSERT_EQ(1, ParseReceived(nullptr, s10.data(), s10.size(), &old, &used, nullptr));
  EXPECT_FALSE(old.IsConnectionClose());
  EXPECT_TRUE(old.ServerWillClose());  // HTTP/1.0 without keep-alive
  EXPECT_EQ(0, ParseReceived(nullptr, "x", 1, &old, &used, nullptr));  // already complete
}

}  // namespace
