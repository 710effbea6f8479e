// The log, URL decoding, text helpers and the byte buffer.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "http_stack/lohttpinner.h"
#include "http_stack/seli.h"
#include "nex/nexclock.h"
#include "test_support.h"

namespace {

TEST(UrlDecode, DecodesPercentEscapesOnly) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {{"a%20b%2Fc+d", "a b/c+d"},
                      {"%41%6a", "Aj"},
                      {"100%", "100%"},
                      {"%4", "%4"},
                      {"%zz1", "%zz1"},
                      {"", ""}};
  for (const Row& r : rows) {
    char out[64];
    EXPECT_STREQ(r.out, GetStringFromUrl(out, r.in)) << r.in;
  }
  EXPECT_EQ('/', GetCharFromUrl('2', 'f'));
  EXPECT_EQ(-1, loHexDigitValue('g'));
  EXPECT_EQ(15, loHexDigitValue('F'));
}

TEST(TextHelpers, CompareTrimLowerAndDottedQuad) {
  EXPECT_EQ(0, loStrCaseCmp("Content-Length", "content-length"));
  EXPECT_LT(loStrCaseCmp("abc", "abd"), 0);
  EXPECT_GT(loStrCaseCmp("b", "A"), 0);
  EXPECT_EQ(0, loStrNCaseCmp("HTTP/1.1 200", "http/1.0", 6));
  EXPECT_NE(0, loStrNCaseCmp("HTTP/1.1 200", "http/1.0", 8));
  char t[] = " \t\r\nvalue x\r\n ";
  EXPECT_STREQ("value x", loStrTrim(t));
  char low[] = "MiXeD-9";
  EXPECT_STREQ("mixed-9", loStrLower(low));
  char ip[20];
  uint32_t addr = 0;
  unsigned char b[4] = {192, 168, 1, 10};
  memcpy(&addr, b, 4);
  EXPECT_STREQ("192.168.1.10", loIpToStr(ip, sizeof(ip), addr));
}

TEST(TextHelpers, MultiMapKeepsInsertionOrderOfEqualKeys) {
  CStrMultiMap m;
  int a = 1, b = 2, c = 3;
  m.Add("k", &a, 1);
  m.Add("a", &b, 2);
  m.Add("k", &c, 3);
  m.Add(nullptr, &a, 4);
  EXPECT_EQ(2u, m.Count("k"));
  auto r = m.Find("k");
  ASSERT_NE(r.first, r.second);
  EXPECT_EQ(&a, r.first->second.value);
  EXPECT_EQ(&c, std::next(r.first)->second.value);
  EXPECT_EQ(4, m.Items().begin()->second.extra);  // the missing key sorts first
}

TEST(TextHelpers, FileSizeAndThreads) {
  http_test::TempDir dir;
  std::string path = dir.path() + "/f.bin";
  std::ofstream(path) << "12345";
  EXPECT_EQ(5, loFileSize(path.c_str()));
  EXPECT_EQ(-1, loFileSize((dir.path() + "/missing").c_str()));
  int value = 0;
  void* h = loThreadStart(
      [](void* p) -> void* {
        *static_cast<int*>(p) = 7;
        return p;
      },
      &value, 0);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(&value, loThreadJoin(h));
  EXPECT_EQ(7, value);
  // Threads carry a name for top -H and gdb: the one given, cut to 15 bytes,
  // or the default.
  for (const char* name : {static_cast<const char*>(nullptr), "HttpWorkerThreadLong"}) {
    char seen[16] = {};
    h = loThreadStart(
        [](void* p) -> void* {
          pthread_getname_np(pthread_self(), static_cast<char*>(p), 16);
          return p;
        },
        seen, 0, name);
    ASSERT_NE(nullptr, h);
    loThreadJoin(h);
    EXPECT_STREQ(name == nullptr ? "loThread" : "HttpWorkerThrea", seen);
  }
}

std::vector<std::string>* g_lines = nullptr;
void Capture(const char* line) { g_lines->push_back(line); }

TEST(SdkLog, StampsLinesWithTheReplaceableClock) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct tm tmv {};
  tmv.tm_year = 2024 - 1900;
  tmv.tm_mon = 2;
  tmv.tm_mday = 7;
  tmv.tm_hour = 9;
  tmv.tm_min = 5;
  tmv.tm_sec = 3;
  int64_t when = timegm(&tmv);
  nex::ManualClock clock(1000000, when * 1000000000ll);
  nex::ScopedClock scoped(&clock);
  std::vector<std::string> lines;
  g_lines = &lines;
  SetSdkLogHook(nullptr);
  SdkLogPrintf("dropped %d\n", 1);  // no hook: nothing at all
  EXPECT_TRUE(lines.empty());
  loHttpSetLogHook(&Capture);
  SdkLogPrintf("hello %s\n", "x");
  std::string long_text(10000, 'a');
  SdkLogPrintf("%s", long_text.c_str());
  SetSdkLogHook(nullptr);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("[2024-03-07 09:05:03] hello x\n", lines[0]);
  EXPECT_EQ(8191u, lines[1].size());
  g_lines = nullptr;
}

TEST(ByteBufferRules, CapacityGrowsInPowersOfTwoAboveTheSize) {
  ByteBuffer empty;
  EXPECT_EQ(0u, empty.Size());
  EXPECT_STREQ("", empty.Data());
  std::string bytes(64, 'x');
  ByteBuffer b(bytes.data(), 64);
  EXPECT_EQ(128u, b.Capacity());  // strictly greater than 64
  EXPECT_EQ(64u, b.Size());
  EXPECT_EQ(1, b.Append(nullptr, 5));
  EXPECT_EQ(1, b.Append("y", 0));
  EXPECT_EQ(64u, b.Size());
  std::string more(100, 'z');
  EXPECT_EQ(1, b.Append(more.data(), more.size()));
  EXPECT_EQ(256u, b.Capacity());
  EXPECT_EQ('\0', b.Data()[b.Size()]);  // always terminated
  EXPECT_EQ(bytes + more, std::string(b.Data(), b.Size()));
  b.Reset();
  EXPECT_EQ(0u, b.Size());
  EXPECT_EQ(0u, b.Capacity());
  EXPECT_EQ(1, b.Append("ab", 2));
  EXPECT_EQ(64u, b.Capacity());
  EXPECT_EQ("ab", std::string(b.Data(), b.Size()));
}

}  // namespace
