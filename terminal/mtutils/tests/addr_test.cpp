// Address and dial-string functions.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtutils/mtutils.h"

namespace {

constexpr u32 kBadIp = MtUtilsErrCode(MTUTILS_ERR_IP);

u32 Host(const char* s) {
  u32 v = 0;
  EXPECT_EQ(MtIpStrToU32(s, &v), 0u) << s;
  return v;
}

TEST(Ipv4Text, Validity) {
  const char* good[] = {"0.0.0.0", "255.255.255.255", "10.1.2.3", "192.168.100.200"};
  for (const char* s : good) EXPECT_TRUE(MtIsValidIpStr(s)) << s;
  const char* bad[] = {
      nullptr, "", "01.2.3.4", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.4 ",
      "1.2.3.4567890123",  // 16 characters
      " 1.2.3.4", "1. 2.3.4", "1.+2.3.4", "1.2/.3.4", "1.2.3.-4", "a.b.c.d", "1.2.3.\xB9", ".1.2.3", "1.2.3.",
  };
  for (const char* s : bad) EXPECT_FALSE(MtIsValidIpStr(s)) << (s ? s : "(null)");
}

TEST(Ipv4Text, ConversionsInBothByteOrders) {
  u32 host = 0;
  u32 net = 0;
  ASSERT_EQ(MtIpStrToU32("192.168.1.2", &host), 0u);
  EXPECT_EQ(host, 0xC0A80102u);
  ASSERT_EQ(MtIpStrToNetU32("192.168.1.2", &net), 0u);
  EXPECT_EQ(net, inet_addr("192.168.1.2"));
  EXPECT_EQ(MtHtonl(host), net);
  char a[16];
  char b[16];
  ASSERT_EQ(MtIpU32ToStr(net, a), 0u);
  ASSERT_EQ(MtHostIpToStr(host, b), 0u);
  EXPECT_STREQ(a, "192.168.1.2");
  EXPECT_STREQ(b, "192.168.1.2");
  EXPECT_EQ(MtIpStrToU32("1.2.3", &host), kBadIp);
  EXPECT_EQ(MtIpStrToNetU32(" 1.2.3.4", &net), kBadIp);
  EXPECT_EQ(MtIpU32ToStr(0, nullptr), MtUtilsErrCode(MTUTILS_ERR_ARG));
  EXPECT_TRUE(MtIsValidIpU32(0xFFFFFFFFu));
  EXPECT_TRUE(MtIsValidIpU32(0));
}

TEST(Ipv4Text, ClassesMasksAndBroadcast) {
  EXPECT_EQ(MtGetDefaultMask(Host("10.0.0.1")), Host("255.0.0.0"));
  EXPECT_EQ(MtGetDefaultMask(Host("172.16.0.1")), Host("255.255.0.0"));
  EXPECT_EQ(MtGetDefaultMask(Host("192.168.0.1")), Host("255.255.255.0"));
  EXPECT_EQ(MtGetDefaultMask(Host("224.0.0.1")), Host("255.255.255.0"));

  EXPECT_EQ(MtIsMulticastIpStr("224.0.0.0"), 1u);
  EXPECT_EQ(MtIsMulticastIpStr("239.255.255.255"), 1u);
  EXPECT_EQ(MtIsMulticastIpStr("240.0.0.0"), 0u);
  EXPECT_EQ(MtIsMulticastIpStr("1.2.3"), kBadIp);
  EXPECT_TRUE(MtIsMulticastIp(0xE0000001u));

  EXPECT_TRUE(MtIsBroadcastIpStr("192.168.1.255", "255.255.255.0"));
  EXPECT_FALSE(MtIsBroadcastIpStr("192.168.1.254", "255.255.255.0"));
  EXPECT_FALSE(MtIsBroadcastIpStr("x", "255.255.255.0"));

  const u32 mask24 = Host("255.255.255.0");
  EXPECT_TRUE(MtIsValidHostIp(Host("192.168.1.7"), mask24));
  EXPECT_FALSE(MtIsValidHostIp(Host("192.168.1.0"), mask24));
  EXPECT_FALSE(MtIsValidHostIp(Host("192.168.1.255"), mask24));
  const u32 holes = Host("255.0.255.0");
  for (u32 ip : {Host("10.1.2.3"), Host("192.168.1.7"), 0u, 0xFFFFFFFFu}) EXPECT_FALSE(MtIsValidHostIp(ip, holes));
}

TEST(InetText, Ipv4Forms) {
  u8 a[4];
  ASSERT_TRUE(MtInetPton4("010.001.2.255", a));
  EXPECT_EQ(a[0], 10);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a[3], 255);
  const char* bad[] = {"256.0.0.1", "1.2.3", "1.2.3.4.5", "1..2.3", "1.2.3.4 ", "", "a.b.c.d"};
  for (const char* s : bad) EXPECT_FALSE(MtInetPton4(s, a)) << s;
  char out[16];
  const u8 ip[4] = {192, 168, 10, 200};
  EXPECT_TRUE(MtInetNtop4(ip, out, 16));
  EXPECT_STREQ(out, "192.168.10.200");
  memset(out, 'Z', sizeof(out));
  EXPECT_FALSE(MtInetNtop4(ip, out, 14));  // 14 characters need 15 bytes
  EXPECT_EQ(out[0], 'Z');
}

TEST(InetText, Ipv6WritingAgreesWithTheRules) {
  struct Row {
    const char* text;  // read with the system's parser
    const char* want;
  };
  const Row rows[] = {
      {"::", "::"},
      {"::1", "::1"},
      {"::ffff:1.2.3.4", "::ffff:1.2.3.4"},
      {"::1.2.3.4", "::1.2.3.4"},
      {"2001:db8::1", "2001:db8::1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},  // the first of equal runs
      {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},        // the longest run
      {"1:0:2:0:3:0:4:0", "1:0:2:0:3:0:4:0"},         // single zero groups stay
      {"fe80::", "fe80::"},
      {"ABCD:EF01:2345:6789:ABCD:EF01:2345:6789", "abcd:ef01:2345:6789:abcd:ef01:2345:6789"},
  };
  for (const Row& r : rows) {
    u8 addr[16];
    ASSERT_EQ(inet_pton(AF_INET6, r.text, addr), 1) << r.text;
    char out[64];
    ASSERT_TRUE(MtInetNtop6(addr, out, sizeof(out))) << r.text;
    EXPECT_STREQ(out, r.want);
    u8 back[16];
    ASSERT_TRUE(MtInetPton6(out, back)) << out;
    EXPECT_EQ(memcmp(addr, back, 16), 0) << out;
  }
  u8 zero[16] = {};
  char small[3];
  EXPECT_TRUE(MtInetNtop6(zero, small, 3));
  EXPECT_FALSE(MtInetNtop6(zero, small, 2));
}

TEST(InetText, Ipv6Reading) {
  u8 a[16];
  ASSERT_TRUE(MtInetPton6("0000000000001::", a));  // long group, value fits
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 1);
  ASSERT_TRUE(MtInetPton6("::ffff:010.1.2.3", a));
  EXPECT_EQ(a[12], 10);
  const char* bad[] = {
      "", ":", ":1::", "1:::2", "1::2::3", "10000::", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7", "::1.2.3",
      "::1.2.3.4:5", "1:2:3:4:5:6:7:8::", "g::", "1:", "::ffff:256.1.1.1",
  };
  for (const char* s : bad) EXPECT_FALSE(MtIsValidIpv6Str(s)) << s;
  EXPECT_TRUE(MtIsValidIpv6Str("1:2:3:4:5:6:7:8"));
  EXPECT_TRUE(MtIsValidIpv6Str("1:2:3:4:5:6:1.2.3.4"));
  EXPECT_FALSE(MtInetPton6(nullptr, a));
}

TEST(DialStrings, E164AndAddressTypes) {
  EXPECT_TRUE(MtIsE164Str("12345*#"));
  EXPECT_FALSE(MtIsE164Str(""));
  EXPECT_FALSE(MtIsE164Str(nullptr));
  EXPECT_FALSE(MtIsE164Str("12a"));

  struct Row {
    const char* text;
    u32 want;
  };
  const Row rows[] = {{"12345", 1}, {"*#", 2},      {"10.1.2.3", 0}, {"10.1.2", 2}, {"0.1.2.3", 2},
                      {"1.2.3.", 2}, {"1#2.3.4.5", 0}, {"abc", 2},      {".1.2.3", 2}, {"1..2.3", 2}};
  for (const Row& r : rows) {
    EXPECT_EQ(MtParseAddrType(r.text, static_cast<u32>(strlen(r.text))), r.want) << r.text;
  }
  EXPECT_EQ(MtParseAddrType("12345", 0), 2u);
  EXPECT_EQ(MtParseAddrType(nullptr, 5), 2u);
  EXPECT_EQ(MtParseAddrType("12", 1000), 1u);  // the length never reads past the terminator
}

TEST(DialStrings, SplitCalledInfo) {
  struct Row {
    const char* text;
    BOOL32 want;
    const char* addr;
    const char* num;
  };
  const Row rows[] = {
      {"1234@10.0.0.1", TRUE, "10.0.0.1", "1234"},
      {"10.0.0.1#1234", TRUE, "10.0.0.1", "1234"},
      {"@10.0.0.1", TRUE, "10.0.0.1", ""},
      {"10.0.0.1#12*4", FALSE, "10.0.0.1", "12*4"},
      {"10.0.0.1", FALSE, "", ""},
      {"1234@10.0.0", FALSE, "10.0.0", "1234"},
      {"", FALSE, "", ""},
  };
  for (const Row& r : rows) {
    char addr[16];
    char num[16];
    memset(addr, 'Z', sizeof(addr));
    memset(num, 'Z', sizeof(num));
    EXPECT_EQ(MtSplitCalledInfo(r.text, addr, sizeof(addr), num, sizeof(num)), r.want) << r.text;
    EXPECT_STREQ(addr, r.addr) << r.text;
    EXPECT_STREQ(num, r.num) << r.text;
  }
  // Parts are cut to their buffers.
  char addr[8];
  char num[4];
  EXPECT_FALSE(MtSplitCalledInfo("123456@192.168.100.100", addr, sizeof(addr), num, sizeof(num)));
  EXPECT_STREQ(num, "123");
  EXPECT_STREQ(addr, "192.168");
  EXPECT_FALSE(MtSplitCalledInfo(nullptr, addr, sizeof(addr), num, sizeof(num)));
}

}  // namespace
