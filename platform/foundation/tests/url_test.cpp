/*
 * Checks how a URL's text is split into its parts, how an authority is split further into user
 * info, host and port, and which port texts count as numbers. Flags beside the values tell a
 * missing part from an empty one. Parsing keeps the port as plain text, so "1:2" passes there, and
 * urlPortNumber decides separately whether a text is a usable port.
 */
#include "foundation/url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "-" where a part is absent.
struct Row {
  const char* text;
  // An absent scheme is an empty string, not "-", since no flag is checked for it; the path works
  // the same way.
  const char* scheme;
  const char* userInfo;
  const char* host;
  const char* port;
  const char* path;
  const char* query;
  const char* fragment;
};

// Keeps absent and empty apart: "/p?#" has a query and a fragment that are both empty, so each
// gives "" rather than "-".
std::string part(bool present, const std::string& value) { return present ? value : "-"; }

TEST(Url, SplitsEveryPartAsWritten) {
  // The scheme comes back in lower case, but the host keeps its case and %20 stays undecoded.
  // Without "//" there is no authority, so in the stun row "h.example:3478" is all path, with no
  // host or port.
  const Row rows[] = {
      {"https://10.0.0.5:8443/a/x?y=1#f", "https", "-", "10.0.0.5", "8443", "/a/x", "y=1", "f"},
      {"HTTP://Host", "http", "-", "Host", "-", "", "-", "-"},
      {"http://host?q=1&r=%20", "http", "-", "host", "-", "", "q=1&r=%20", "-"},
      {"http://host:/p", "http", "-", "host", "", "/p", "-", "-"},
      {"http://u:p@h/x@y", "http", "u:p", "h", "-", "/x@y", "-", "-"},
      {"http://a@b@c/", "http", "a@b", "c", "-", "/", "-", "-"},  // the last "@" ends it
      {"http://h:1:2/", "http", "-", "h", "1:2", "/", "-", "-"},  // the first ":" ends the host
      {"wss://[fe80::1]:443/ws", "wss", "-", "fe80::1", "443", "/ws", "-", "-"},
      {"//[::1]", "", "-", "::1", "-", "", "-", "-"},
      {"file:///etc/hosts", "file", "-", "", "-", "/etc/hosts", "-", "-"},
      {"stun:h.example:3478?transport=udp", "stun", "-", "-", "-", "h.example:3478", "transport=udp", "-"},
      {"mailto:a@b", "mailto", "-", "-", "-", "a@b", "-", "-"},
      {"10.0.0.5/a", "", "-", "-", "-", "10.0.0.5/a", "-", "-"},  // a scheme begins with a letter
      {"a b://h", "", "-", "-", "-", "a b://h", "-", "-"},
      {"/p?#", "", "-", "-", "-", "/p", "", ""},
      {"", "", "-", "-", "-", "", "-", "-"},
  };
  for (const Row& r : rows) {
    const std::optional<foundation::Url> u = foundation::parseUrl(r.text);
    ASSERT_TRUE(u) << r.text;
    const foundation::UrlAuthority& a = u->authority;
    EXPECT_EQ(u->scheme, r.scheme) << r.text;
    EXPECT_EQ(part(a.hasUserInfo, a.userInfo), r.userInfo) << r.text;
    EXPECT_EQ(part(u->hasAuthority, a.host), r.host) << r.text;
    EXPECT_EQ(part(a.hasPort, a.port), r.port) << r.text;
    EXPECT_EQ(u->path, r.path) << r.text;
    EXPECT_EQ(part(u->hasQuery, u->query), r.query) << r.text;
    EXPECT_EQ(part(u->hasFragment, u->fragment), r.fragment) << r.text;
  }
}

TEST(Url, RefusesAnIpLiteralThatIsNotClosedOrHasMoreAfterIt) {
  // In turn: no closing bracket, text after it, a second bracket, and an unclosed one behind user
  // info.
  for (const char* bad : {"http://[::1/", "http://[::1]x/", "http://[::1]]:80/", "//u@["})
    EXPECT_FALSE(foundation::parseUrl(bad)) << bad;
  // After the closing bracket, a port needs its ":" first.
  EXPECT_FALSE(foundation::parseAuthority("[::1]8080"));
  const std::optional<foundation::UrlAuthority> a = foundation::parseAuthority("[::1]:3478");
  ASSERT_TRUE(a);
  // The host comes back without its brackets, so this flag is what records that they were there.
  EXPECT_TRUE(a->ipLiteral);
  EXPECT_EQ(a->host, "::1");
  EXPECT_EQ(a->port, "3478");
  const std::optional<foundation::UrlAuthority> plain = foundation::parseAuthority("h");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->ipLiteral || plain->hasPort || plain->hasUserInfo);
}

TEST(Url, PortNumbersAreDigitsOfOneTo65535) {
  // The value counts, not the length: "000080" is 80. The range has to be checked before narrowing
  // to 16 bits, where 65536 would wrap to 0 and 99999 to 34463.
  const struct {
    const char* text;
    int number;  // 0: none
  } rows[] = {{"1", 1},  {"080", 80}, {"65535", 65535}, {"65536", 0}, {"0", 0},       {"00000", 0},
              {"", 0},   {" 81", 0},  {"8x", 0},        {"-1", 0},    {"000080", 80}, {"99999", 0}};
  for (const auto& r : rows) {
    const std::optional<uint16_t> n = foundation::urlPortNumber(r.text);
    // Zero can stand for no number in the table because port 0 is itself refused.
    EXPECT_EQ(n ? *n : 0, r.number) << r.text;
  }
}

}  // namespace
