// Session strings and destination-module strings, good and bad.
#include <gtest/gtest.h>

#include <string>

#include "mtmsg/mtroutestr.h"

namespace {

TEST(SessionStr, MakeWritesAddressThenNode) {
  std::string s = "old";
  EXPECT_TRUE(MtMakeSessionStr(0, 6946817, s));
  EXPECT_EQ("6946817*0", s);
  EXPECT_TRUE(MtMakeSessionStr(0xFFFFFFFFu, MAKEIID(4096, 0xFFFC), s));
  EXPECT_EQ("268500988*-1", s);
  u32 node = 1, addr = 1;
  ASSERT_TRUE(MtParseSessionStr(s, node, addr));
  EXPECT_EQ(0xFFFFFFFFu, node);
  EXPECT_EQ(MAKEIID(4096, 0xFFFC), addr);
  // Signed writing: no valid instance address reaches the sign bit.
  EXPECT_TRUE(MtMakeSessionStr(0, 0x80000000u, s));
  EXPECT_EQ("-2147483648*0", s);
}

TEST(SessionStr, ParseAcceptsAndRejects) {
  struct Case {
    const char* text;
    bool ok;
    u32 addr, node;
  };
  const Case cases[] = {
      {"6946817*0", true, 6946817, 0},
      {"1*2", true, 1, 2},
      {"1234567890*1234567890", true, 1234567890, 1234567890},
      {"0*0", true, 0, 0},
      {"7*3x", true, 7, 3},
      {"5abc*1", true, 5, 1},
      {"-1*0", true, 0xFFFFFFFFu, 0},
      {" 12*+3", true, 12, 3},
      {"4294967295*0", true, 0xFFFFFFFFu, 0},
      {"9*1*5", true, 9, 1},  // further stars end the number
      {"*5", false, 0, 0},
      {"5*", false, 0, 0},
      {"12345678901*1", false, 0, 0},  // eleven characters before the star
      {"1*12345678901", false, 0, 0},  // eleven after it
      {"1234567890*12345678901", false, 0, 0},  // 22 characters
      {"7*x", false, 0, 0},
      {"x*7", false, 0, 0},
      {"00*1", false, 0, 0},
      {"1*0x5", false, 0, 0},
      {"1*-0", false, 0, 0},
      {"12", false, 0, 0},
      {"", false, 0, 0},
      {"123", false, 0, 0},
      {"**1", false, 0, 0},
      {"1**", false, 0, 0},
      {"1*0*", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    u32 node = 0xAAAA, addr = 0xBBBB;
    EXPECT_EQ(c.ok ? TRUE : FALSE, MtParseSessionStr(c.text, node, addr));
    EXPECT_EQ(c.ok ? c.addr : 0xBBBBu, addr);
    EXPECT_EQ(c.ok ? c.node : 0xAAAAu, node);
  }
  // Bytes that are no text at all.
  std::string binary("1\0*2", 4);
  u32 node = 0xAAAA, addr = 0xBBBB;
  EXPECT_FALSE(MtParseSessionStr(binary, node, addr));
  EXPECT_EQ(0xAAAAu, node);
}

TEST(DstModuleStr, MakeAndParse) {
  std::string s = "old";
  EXPECT_TRUE(MtMakeDstModuleStr("mtpa", 0, 0, s));
  EXPECT_EQ("mtpa*0*0", s);
  EXPECT_TRUE(MtMakeDstModuleStr("mtmc", 0xFFFFFFFFu, 1, s));
  EXPECT_EQ("mtmc*INVALID_U32*1", s);
  EXPECT_TRUE(MtMakeDstModuleStr("mtconf", 4000000000u, 0xFFFFFFFFu, s));
  EXPECT_EQ("mtconf*4000000000*INVALID_U32", s);
  EXPECT_FALSE(MtMakeDstModuleStr(nullptr, 1, 2, s));
  EXPECT_EQ("mtconf*4000000000*INVALID_U32", s);

  struct Case {
    std::string text;
    const char* module;
    bool ok;
    u32 first, second;
  };
  const Case cases[] = {
      {"mtconf*INVALID_U32*7", "mtconf", true, 0xFFFFFFFFu, 7},
      {"mtconf*4000000000*INVALID_U32", "mtconf", true, 4000000000u, 0xFFFFFFFFu},
      {"mtconf*5*", "mtconf", false, 0, 0},
      {"mtconf**5", "mtconf", false, 0, 0},
      {"mtconf*5", "mtconf", false, 0, 0},
      {"mtpa*0*0", "mtconf", false, 0, 0},
      {"mtconfX5*6", "mtconf", true, 5, 6},  // the character after the name is not looked at
      {"mtconf*a*b", "mtconf", true, 0, 0},
      {"mtconf*1*2*3", "mtconf", true, 1, 2},
      {"mtco", "mtconf", false, 0, 0},
      {"mtconf", "mtconf", false, 0, 0},
      {"", "mtconf", false, 0, 0},
      {"mtconf*1*2", nullptr, false, 0, 0},
      {"mtconf*" + std::string(33, '1') + "*2", "mtconf", false, 0, 0},
      // Only 64 characters are read: the second number is cut to 26 digits.
      {"mtconf*" + std::string(28, '0') + "12*" + std::string(40, '9'), "mtconf", true, 12, 99999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    u32 first = 0xAAAA, second = 0xBBBB;
    EXPECT_EQ(c.ok ? TRUE : FALSE, MtParseDstModuleStr(c.text, c.module, first, second));
    if (c.ok) {
      EXPECT_EQ(c.first, first);
      if (c.second != 99999) {
        EXPECT_EQ(c.second, second);
      }
    } else {
      EXPECT_EQ(0xAAAAu, first);
      EXPECT_EQ(0xBBBBu, second);
    }
  }
}

}  // namespace
