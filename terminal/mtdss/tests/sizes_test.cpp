// Values of every length class through the real clients and server: base64
// line ends (54 raw bytes make one 72-character line), read chunks, limits.
#include <gtest/gtest.h>
#include <poll.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dss_test_util.h"
#include "structbase.pb.h"

namespace {

using dsstest::DssFixture;

// A sweep that fails gives up after this many bad sizes: each may wait out
// the client time-out.
constexpr int kMaxBadSizes = 3;

// About the length of a value in a message: base64 text in lines of 72.
u32 EncodedLen(u32 n) {
  const u32 text = (n + 2) / 3 * 4;
  return text + text / 72 + 32;
}

// Sizes up to MTDSS_VALUE_MAX: a stepped sweep, every size around a
// base64 line end and in 900..1200, the top sizes and, when dense, every
// size whose request or answer crosses a multiple of 4 KiB, where the
// readers on both sides cut their reads (a message holds 100 to 300 bytes
// besides its value).
std::vector<u32> SweepSizes(u32 step, bool dense) {
  std::set<u32> s;
  for (u32 n = 0; n <= MTDSS_VALUE_MAX; n += step) s.insert(n);
  for (u32 n = 900; n <= 1200; n++) s.insert(n);
  for (u32 n = 54; n <= MTDSS_VALUE_MAX + 1; n += 54)
    for (u32 d = n - 1; d <= n + 1; d++) s.insert(d);
  for (u32 n = MTDSS_VALUE_MAX - 8; n <= MTDSS_VALUE_MAX; n++) s.insert(n);
  if (dense) {
    for (u32 n = 0; n <= MTDSS_VALUE_MAX; n++) {
      const u32 len = EncodedLen(n) % 4096;
      if (len >= 4096 - 320 && len <= 4096 - 90) s.insert(n);
    }
  }
  std::vector<u32> out;
  for (u32 n : s)
    if (n <= MTDSS_VALUE_MAX) out.push_back(n);
  return out;
}

// Every byte value, shifted by the length so neighbouring sizes differ.
std::string Pattern(u32 n) {
  std::string v(n, '\0');
  for (u32 i = 0; i < n; i++) v[i] = static_cast<char>((i * 131u + n) & 0xFFu);
  return v;
}

// A message that serializes to exactly n bytes; false when none of this
// shape does (1 and 130 bytes).
bool BytesOfSize(u32 n, mt::TBytes* m) {
  m->Clear();
  if (n == 0) return true;
  for (u32 head = 2; head <= 3 && head <= n; head++) {
    m->set_value(std::string(n - head, '\0'));
    if (m->ByteSizeLong() == n) {
      m->set_value(Pattern(n - head));
      return true;
    }
  }
  return false;
}

class DssSizes : public DssFixture {};

TEST_F(DssSizes, EveryLengthReadsBackWhole) {
  const std::string key = "emMt_Rt_Sweep";
  std::vector<char> buf(MTDSS_VALUE_MAX + 16);
  int bad = 0;
  for (u32 n : SweepSizes(13, true)) {
    const std::string v = Pattern(n);
    const int set = SetData(key, v.data(), static_cast<int>(n));
    u32 len = n;
    const int got = set == 0 ? GetData(key, buf.data(), &len) : -1;
    const bool ok = set == 0 && got == 0 && len == n && std::string(buf.data(), len) == v;
    EXPECT_TRUE(ok) << n << " bytes: set " << set << ", get " << got << ", length " << len;
    if (!ok && ++bad >= kMaxBadSizes) break;
  }
  // Past the limit nothing is stored and the last value stays.
  const std::string last = Pattern(MTDSS_VALUE_MAX);
  ASSERT_EQ(SetData(key, last.data(), static_cast<int>(last.size())), 0);
  for (u32 n = MTDSS_VALUE_MAX + 1; n <= 20000; n += 401) {
    const std::string v = Pattern(n);
    EXPECT_EQ(SetData(key, v.data(), static_cast<int>(n)), 1) << n;
  }
  u32 len = static_cast<u32>(buf.size());
  ASSERT_EQ(GetData(key, buf.data(), &len), 0);
  EXPECT_EQ(std::string(buf.data(), len), last);
}

TEST_F(DssSizes, EveryMessageSizeReadsBackWhole) {
  const std::string key = "emMt_Cfg_Sweep";
  int bad = 0;
  for (u32 n : SweepSizes(97, false)) {
    mt::TBytes in;
    if (!BytesOfSize(n, &in)) continue;
    mt::TBytes out;
    out.set_value("stale");
    const int set = mtDscSetData(key, &in);
    const int got = set == 0 ? mtDscGetData(key, &out) : -1;
    const bool ok = set == 0 && got == 0 && out.SerializeAsString() == in.SerializeAsString();
    EXPECT_TRUE(ok) << n << " bytes: set " << set << ", get " << got;
    if (!ok && ++bad >= kMaxBadSizes) break;
  }
  mt::TBytes big;
  big.set_value(std::string(MTDSS_VALUE_MAX, 'x'));
  EXPECT_EQ(mtDscSetData(key, &big), 1);
}

// The server's own answer, apart from any client: whole, valid XML text.
TEST_F(DssSizes, AnswersOnFullBase64LinesAreWholeXml) {
  for (u32 n : {54u, 1026u, 1080u, 16362u}) {
    const std::string v = Pattern(n);
    ASSERT_EQ(SetData("emMt_Rt_Line", v.data(), static_cast<int>(n)), 0) << n;
    const std::string body = dsstest::CallXml(
        "GetData", "<param><value><string>emMt_Rt_Line</string></value></param>"
                   "<param><value><i4>16384</i4></value></param>");
    const int fd = dsstest::TcpConnect(port_);
    ASSERT_GE(fd, 0);
    dsstest::SendAll(fd, dsstest::Post(body));
    const std::string got = dsstest::ReadAnswer(fd, 2000);
    close(fd);
    EXPECT_EQ(got.find('\0'), std::string::npos) << n;
    EXPECT_NE(got.find("</base64></value></data></array></value>"), std::string::npos) << n;
    const std::string end = "</methodResponse>\r\n";
    EXPECT_TRUE(got.size() > end.size() && got.compare(got.size() - end.size(), end.size(), end) == 0) << n;
  }
}

// A peer that takes one request, keeps it and answers [0].
class OneShotPeer {
 public:
  OneShotPeer() {
    if (sock_.ok()) thread_ = std::thread([this] { Serve(); });
  }
  ~OneShotPeer() {
    if (thread_.joinable()) thread_.join();
  }
  u16 port() const { return sock_.port(); }
  // The request as sent; waits for the peer to finish.
  std::string Request() {
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void Serve() {
    pollfd p{sock_.fd(), POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    const int c = accept(sock_.fd(), nullptr, nullptr);
    if (c < 0) return;
    request_ = dsstest::ReadAnswer(c, 5000);  // a request frames like an answer
    const std::string body =
        "<?xml version=\"1.0\"?><methodResponse><params><param><value><array><data>"
        "<value><i4>0</i4></value></data></array></value></param></params></methodResponse>";
    dsstest::SendAll(c, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    close(c);
  }
  nimbotest::TestSocket sock_{SOCK_STREAM, "127.0.0.1", 0, true, 1};
  std::thread thread_;
  std::string request_;
};

TEST_F(DssSizes, RequestsOnFullBase64LinesAreWholeXml) {
  OneShotPeer peer;
  ASSERT_NE(peer.port(), 0);
  InitDSSClient(peer.port());
  const std::string v = Pattern(1026);
  EXPECT_EQ(SetData("emMt_Cfg_Line", v.data(), static_cast<int>(v.size())), 0);
  const std::string req = peer.Request();
  InitDSSClient(port_);
  EXPECT_EQ(req.find('\0'), std::string::npos);
  EXPECT_NE(req.find("</base64></value></param></params></methodCall>"), std::string::npos);
}

}  // namespace
