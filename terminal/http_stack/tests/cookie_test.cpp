// The cookie store: saving Set-Cookie lines by host and path, deletions, and
// the Cookie value sent back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "http_stack/lohttp.h"
#include "lohttp_internal.h"
#include "nex/nexclock.h"

namespace {

class CookieStore : public ::testing::Test {
 protected:
  void SetUp() override { memset(store, 0, sizeof(store)); }
  void Save(const std::string& headers, const char* host = nullptr) {
    loHttpSaveCookies(store, 2, headers.c_str(), host);
  }
  const TLoHttpCookie* Find(const char* path, const char* name) {
    for (auto& e : store)
      if (strcmp(e.path, path) == 0)
        for (auto& c : e.cookies)
          if (strcmp(c.name, name) == 0) return &c;
    return nullptr;
  }
  TLoHttpCookieEntry store[2];
};

TEST_F(CookieStore, SavesByPathAndReplacesValues) {
  Save("HTTP/1.1 200 OK\r\nSet-Cookie: JSESSIONID=abc; Path=/api5; HttpOnly\r\n"
       "set-cookie: a=1\r\nSet-Cookie: k=x=y\r\n\r\n");
  ASSERT_NE(nullptr, Find("/api5", "JSESSIONID"));
  EXPECT_STREQ("abc", Find("/api5", "JSESSIONID")->value);
  ASSERT_NE(nullptr, Find("/", "a"));
  EXPECT_STREQ("1", Find("/", "a")->value);
  EXPECT_STREQ("x=y", Find("/", "k")->value);
  Save("Set-Cookie: JSESSIONID=def; Path=/API5\r\n");  // same entry, same slot
  EXPECT_STREQ("def", Find("/api5", "JSESSIONID")->value);
  EXPECT_EQ(nullptr, Find("/API5", "JSESSIONID"));
}

TEST_F(CookieStore, HonoursDeletions) {
  nex::ManualClock clock;  // wall clock of today
  nex::ScopedClock scoped(&clock);
  Save("Set-Cookie: a=1; Path=/\r\nSet-Cookie: b=2; Path=/\r\nSet-Cookie: c=3; Path=/\r\n");
  Save("Set-Cookie: a=; Path=/\r\n");                      // empty value
  Save("Set-Cookie: b=gone; Max-Age=0; Path=/\r\n");       // max-age 0
  Save("Set-Cookie: c=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n");  // in the past
  EXPECT_EQ(nullptr, Find("/", "a"));
  EXPECT_EQ(nullptr, Find("/", "b"));
  EXPECT_EQ(nullptr, Find("/", "c"));
  EXPECT_STREQ("", store[0].path);  // the emptied entry is free again
  Save("Set-Cookie: d=4; Expires=Wed, 01-Jan-2098 00:00:00 GMT\r\n");
  Save("Set-Cookie: e=5; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n");  // max-age wins
  EXPECT_STREQ("4", Find("/", "d")->value);
  EXPECT_STREQ("5", Find("/", "e")->value);
  Save("Set-Cookie: nothere=; Path=/other\r\n");  // deleting what is not there stores nothing
  EXPECT_STREQ("", store[1].path);
}

TEST_F(CookieStore, KeepsHostsApartAndRespectsItsLimits) {
  Save("Set-Cookie: s=one\r\n", "a.example");
  Save("Set-Cookie: s=two\r\n", "b.example");
  EXPECT_STREQ("a.example", store[0].host);
  EXPECT_STREQ("one", store[0].cookies[0].value);
  EXPECT_STREQ("b.example", store[1].host);
  EXPECT_STREQ("two", store[1].cookies[0].value);
  Save("Set-Cookie: s=three\r\n", "c.example");  // every entry holds another host/path
  EXPECT_EQ(std::string::npos, std::string(store[0].cookies[0].value).find("three"));
  EXPECT_STREQ("two", store[1].cookies[0].value);
  for (const char* n : {"p", "q", "r", "t"}) Save(std::string("Set-Cookie: ") + n + "=v\r\n", "a.example");
  EXPECT_STREQ("s", store[0].cookies[0].name);
  int names = 0;
  for (auto& c : store[0].cookies) names += c.name[0] != '\0';
  EXPECT_EQ(4, names);  // the fifth name was dropped
  Save(std::string("Set-Cookie: s=") + std::string(400, 'v') + "\r\n", "a.example");
  EXPECT_EQ(255u, strlen(store[0].cookies[0].value));
  loHttpSaveCookies(store, 0, "Set-Cookie: z=1\r\n");  // count 0 stores nothing
  loHttpSaveCookies(nullptr, 2, "Set-Cookie: z=1\r\n");
}

TEST(CookieText, SendsMatchingCookiesUpToFour) {
  TLoHttpCookieEntry store[3];
  memset(store, 0, sizeof(store));
  strcpy(store[0].path, "/api5");
  strcpy(store[0].cookies[0].name, "JSESSIONID");
  strcpy(store[0].cookies[0].value, "1");
  strcpy(store[1].path, "/");
  strcpy(store[1].cookies[0].name, "X");
  strcpy(store[1].cookies[0].value, "2");
  EXPECT_EQ("JSESSIONID=1;X=2;", lohttp::BuildCookieText("http://h/api5/login", store, 3));
  EXPECT_EQ("X=2;", lohttp::BuildCookieText("http://h/api/v1/system/token", store, 3));
  EXPECT_EQ("JSESSIONID=1;X=2;", lohttp::BuildCookieText("http://h/API5?x=/y", store, 3));
  EXPECT_EQ("", lohttp::BuildCookieText("http://h/api5/login", store, 0));
  // five matching cookies: the first four in entry and slot order
  for (int i = 1; i < 4; ++i) {
    snprintf(store[1].cookies[i].name, 64, "Y%d", i);
    strcpy(store[1].cookies[i].value, "v");
  }
  EXPECT_EQ("JSESSIONID=1;X=2;Y1=v;Y2=v;", lohttp::BuildCookieText("http://h/api5/a", store, 3));
  // an entry that belongs to a host goes only there
  strcpy(store[0].host, "a.example");
  EXPECT_EQ("X=2;Y1=v;Y2=v;Y3=v;", lohttp::BuildCookieText("http://b.example/api5/a", store, 3));
  EXPECT_EQ("JSESSIONID=1;X=2;Y1=v;Y2=v;",
            lohttp::BuildCookieText("https://a.example:8443/api5/a", store, 3));
}

TEST(CookieReaders, AuthAndSsoCookies) {
  const char* h =
      "HTTP/1.1 200 OK\r\nSet-Cookie: other=1; JSESSIONID=js1; Path=/\r\n"
      "Set-Cookie: SSO_COOKIE_KEY=sso; HttpOnly\r\nset-cookie: SUP=pv; Path=/\r\n"
      "Set-Cookie: sue=ev\r\n\r\n";
  char out[2][512];
  EXPECT_EQ(0, loHttpGetAuthCookies(h, out, 2));
  EXPECT_STREQ("JSESSIONID=js1", out[0]);
  EXPECT_STREQ("SSO_COOKIE_KEY=sso", out[1]);
  char three[3][512];
  EXPECT_EQ(-1, loHttpGetAuthCookies(h, three, 3));
  char sue[512] = "", sup[512] = "";
  EXPECT_EQ(0, loHttpFindSsoCookies(h, sue, sup));
  EXPECT_STREQ("ev", sue);
  EXPECT_STREQ("pv", sup);
  EXPECT_EQ(-1, loHttpFindSsoCookies("Set-Cookie: sue=1\r\n", sue, sup));
}

}  // namespace
