#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "httplib/loHttpUtil.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"

namespace {

std::string Take(char* p, int n) {
  std::string s = n > 0 && p != nullptr ? std::string(p, static_cast<size_t>(n)) : "";
  free(p);
  return s;
}

TEST(WbUtil, UrlEncodeAndDecode) {
  char* out = nullptr;
  int n = loHttpUrlEncode(&out, "a b~c/d", 0);
  EXPECT_EQ(Take(out, n), "a%20b~c%2Fd");
  out = nullptr;
  n = loHttpUrlEncode(&out, "abcdef", 3);  // a given length
  EXPECT_EQ(Take(out, n), "abc");
  out = nullptr;
  n = loHttpUrlDecode(&out, "a%2Fb+c", -1);
  EXPECT_EQ(Take(out, n), "a/b+c");
  out = nullptr;
  EXPECT_EQ(loHttpUrlDecode(&out, "ab%4", 0), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(loHttpUrlEncode(&out, "", 0), 0);
  EXPECT_EQ(loHttpUrlEncode(&out, nullptr, 0), 0);
  EXPECT_EQ(out, nullptr);
  wchar_t* w = nullptr;
  n = loHttpUrlDecodeWide(&w, "%D6%D0x", 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::wstring(w), L"\u4e2dx");
  free(w);
}

TEST(WbUtil, ReplaceAllNeverSearchesWhatItInserted) {
  EXPECT_EQ(loHttpReplaceAll("50%/100%", "%", "%25"), "50%25/100%25");
  EXPECT_EQ(loHttpReplaceAll("aa", "a", "aa"), "aaaa");
  EXPECT_EQ(loHttpReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(loHttpReplaceAll("", "a", "b"), "");
}

TEST(WbUtil, TokenReplyFillsEachBufferOnce) {
  char token[16] = {0}, secret[16] = {0}, user[16] = {0};
  EXPECT_EQ(loHttpParseTokenReply("oauth_token=tok&oauth_token_secret=sec&user_id=42", token,
                                  secret, user, sizeof(token)),
            1);
  EXPECT_STREQ(token, "tok");
  EXPECT_STREQ(secret, "sec");
  EXPECT_STREQ(user, "42");
  // values longer than the buffers are cut, keys compare without case
  char small[4] = {0};
  EXPECT_EQ(loHttpParseTokenReply("OAUTH_TOKEN=abcdefgh", small, nullptr, nullptr, sizeof(small)),
            1);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(loHttpParseTokenReply("user_id=1", token, secret, user, sizeof(token)), 0);
  EXPECT_EQ(loHttpParseTokenReply("no items here", token, secret, user, sizeof(token)), 0);
}

TEST(WbUtil, ErrorReplyReadsItsThreeKeys) {
  char request[32] = {0}, error[32] = {0}, code[32] = {0};
  EXPECT_EQ(loHttpParseErrorReply("request=/api/x&error_code=400&error=bad", request, error,
                                  code, sizeof(request)),
            -1);
  EXPECT_STREQ(request, "/api/x");
  EXPECT_STREQ(code, "400");
  EXPECT_STREQ(error, "bad");
}

TEST(WbUtil, NextItemWalksItems) {
  const char* cursor = "  a=1;b=2";
  const char *item, *eq, *sep;
  ASSERT_EQ(loHttpNextItem(&cursor, &item, &eq, &sep, ';'), 0);
  EXPECT_EQ(std::string(item, eq), "a");
  char value[8] = {0};
  EXPECT_EQ(loHttpCopyItemValue(value, sizeof(value), eq + 1, sep), 0);
  EXPECT_STREQ(value, "1");
  ASSERT_EQ(loHttpNextItem(&cursor, &item, &eq, &sep, ';'), 0);
  EXPECT_EQ(sep, nullptr);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(loHttpNextItem(&cursor, &item, &eq, &sep, ';'), -1);
  EXPECT_EQ(loHttpCopyItemValue(value, sizeof(value), "", nullptr), -1);
  const char* v = "xyz";
  EXPECT_EQ(loHttpCopyItemValue(value, sizeof(value), v + 2, v + 1), -1);
}

TEST(WbUtil, ShortLinkNeedsItsPrefixSetting) {
  const char text[] = "see http://t.example/Ab9 now";
  const char* end = text + strlen(text);
  const char *start, *linkEnd, *code;
  loHttpSetShortLinkPrefix(nullptr);
  EXPECT_EQ(loHttpFindShortLink(text, end, &start, &linkEnd, &code), -1);
  loHttpSetShortLinkPrefix("http://t.example/");
  ASSERT_EQ(loHttpFindShortLink(text, end, &start, &linkEnd, &code), 0);
  EXPECT_EQ(start, text + 4);
  EXPECT_EQ(std::string(code, linkEnd), "Ab9");
  EXPECT_EQ(loHttpFindShortLink(end, end, &start, &linkEnd, &code), -1);
}

TEST(WbUtil, DefaultConsumerCredentialsAreSettings) {
  loHttpSetDefaultConsumer("1234567890", "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(loHttpDefaultConsumerKey(), "1234567890");
  loHttpSetDefaultConsumer(nullptr, "x");
  EXPECT_EQ(loHttpDefaultConsumerKey(), "1234567890");
  EXPECT_EQ(loHttpDefaultConsumerSecret(), "x");
}

TEST(WbUtil, EventWaitTimesOutByTheClock) {
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  auto* ev = static_cast<TLoEvent*>(malloc(sizeof(TLoEvent)));
  loEventInit(ev);
  std::atomic<int> result{99};
  std::thread waiter([&] { result = loEventWait(ev, 1500); });
  // Two more reads of the clock by the waiter: what it allows has happened.
  const auto settle = [ev] {
    const uint64_t before = ev->passes.load();
    EXPECT_TRUE(nimbotest::Eventually([&] { return ev->passes.load() >= before + 2; }));
  };
  settle();
  clock.AdvanceMs(1499);
  settle();
  EXPECT_EQ(result.load(), 99);  // still waiting
  clock.AdvanceMs(1);
  waiter.join();
  EXPECT_EQ(result.load(), -1);

  result = 99;
  std::thread signalled([&] { result = loEventWait(ev, -1); });
  // a signal before the wait began would not count: signal once it waits
  settle();
  EXPECT_EQ(loEventSignal(ev), 1);
  signalled.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(loEventDestroy(ev), 1);
  EXPECT_EQ(loEventDestroy(nullptr), 0);
  EXPECT_EQ(loEventWait(nullptr, 5), 0);
}

TEST(WbUtil, RecursiveCriticalSectionAndRealloc) {
  pthread_mutex_t m;
  initialize_critical_section(&m);
  ASSERT_EQ(pthread_mutex_lock(&m), 0);
  EXPECT_EQ(pthread_mutex_lock(&m), 0);  // recursive
  pthread_mutex_unlock(&m);
  pthread_mutex_unlock(&m);
  pthread_mutex_destroy(&m);
  void* p = loRealloc(nullptr, 8);
  ASSERT_NE(p, nullptr);
  p = loRealloc(p, 64);
  ASSERT_NE(p, nullptr);
  free(p);
}

TEST(WbUtil, XmlSelfTestReadsTheEscapedText) { EXPECT_EQ(loHttpXmlSelfTest(), 0); }

}  // namespace
