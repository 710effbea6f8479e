// Gates of the level printers, the console printers and SAFE_MEMCPY.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mtlog/mtlog.h"

namespace {

struct Line {
  u32 level;
  std::string tag;
  std::string text;
};

class LogLines {
 public:
  LogLines() { MtLogHookSet(&LogLines::Hook, this); }
  ~LogLines() { MtLogHookSet(nullptr, nullptr); }
  std::vector<Line> All() {
    std::lock_guard<std::mutex> g(mu_);
    return lines_;
  }

 private:
  static void Hook(u32 level, const char* tag, const char* text, void* ctx) {
    auto* self = static_cast<LogLines*>(ctx);
    std::lock_guard<std::mutex> g(self->mu_);
    self->lines_.push_back(Line{level, tag, text});
  }
  std::mutex mu_;
  std::vector<Line> lines_;
};

class MtLogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    lcprintfoff();
    MtLogSetAllOn(1);
  }
};

TEST_F(MtLogTest, LevelGatesFollowTheSwitches) {
  LogLines lines;
  ASSERT_FALSE(MtLogIsPrintfOn());
  MtLogError("MDL_TEST", "error %d", 1);
  MtLogWarn("MDL_TEST", "warn %d", 2);
  MtLogInfo("MDL_TEST", "info %d", 3);
  MtLogDebug("MDL_TEST", "debug %d", 4);
  MtLogSetAllOn(0);
  MtLogInfo("MDL_TEST", "info %d", 5);
  lcprintfon();
  MtLogError("MDL_TEST", "error %d", 6);
  std::vector<Line> all = lines.All();
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ(MT_LOG_LEVEL_WARN, all[0].level);
  EXPECT_EQ("MDL_TEST", all[0].tag);
  EXPECT_EQ("warn 2", all[0].text);
  EXPECT_EQ(MT_LOG_LEVEL_INFO, all[1].level);
  EXPECT_EQ("info 3", all[1].text);
  EXPECT_EQ(MT_LOG_LEVEL_ERROR, all[2].level);
  EXPECT_EQ("error 6", all[2].text);
}

TEST_F(MtLogTest, LongTextsAreCut) {
  LogLines lines;
  std::string big(9000, 'x');
  MtLogWarn("MDL_TEST", "%s", big.c_str());
  lcprintfon();
  MtPrintf("%s", big.c_str());
  std::vector<Line> all = lines.All();
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ(static_cast<size_t>(MT_LOG_TEXT_MAX), all[0].text.size());
  EXPECT_EQ(static_cast<size_t>(MT_PRINTF_TEXT_MAX), all[1].text.size());
}

TEST_F(MtLogTest, ConsolePrintersNeedTheSwitchAndText) {
  LogLines lines;
  MtPrintf("hidden");
  lcprintfon();
  MtPrintf("%s", "");
  MtTracePrintf("shown %d", 7);
  std::vector<Line> all = lines.All();
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(0u, all[0].level);
  EXPECT_EQ("shown 7", all[0].text);
}

TEST_F(MtLogTest, SafeMemcpyCopiesTheSmallerSizeAndReports) {
  LogLines lines;
  lcprintfon();
  char dst[4] = {'.', '.', '.', '.'};
  SAFE_MEMCPY(dst, 4, "abcdef", 6);
  EXPECT_EQ(0, memcmp(dst, "abcd", 4));
  SAFE_MEMCPY(dst, 4, "xy", 2);
  EXPECT_EQ(0, memcmp(dst, "xycd", 4));
  SAFE_MEMCPY(dst, 4, nullptr, 4);
  SAFE_MEMCPY(dst, 0, "zz", 2);
  EXPECT_EQ(0, memcmp(dst, "xycd", 4));
  std::vector<Line> all = lines.All();
  ASSERT_EQ(3u, all.size());
  EXPECT_NE(std::string::npos, all[0].text.find("SAFE_MEMCPY dwDstSize(4) < dwSrcSize(6)"));
  EXPECT_NE(std::string::npos, all[1].text.find("SAFE_MEMCPY Invalid Param("));
  EXPECT_NE(std::string::npos, all[1].text.find("mtlog_test.cpp"));
}

TEST_F(MtLogTest, TimeStampCountsWithinTheSecondAndCopiesBounded) {
  char a[65], b[65];
  MtLogGetTimeStamp(a, sizeof(a));
  MtLogGetTimeStamp(b, sizeof(b));
  std::string sa(a), sb(b);
  ASSERT_NE(std::string::npos, sa.rfind('.'));
  // Within one second the count goes up by one; a new second starts at 01.
  int ca = atoi(sa.substr(sa.rfind('.') + 1).c_str());
  int cb = atoi(sb.substr(sb.rfind('.') + 1).c_str());
  EXPECT_TRUE(cb == ca + 1 || cb == 1) << sa << " " << sb;
  char small[5] = {'#', '#', '#', '#', '#'};
  MtLogGetTimeStamp(small, 4);
  EXPECT_EQ('#', small[4]);
  EXPECT_EQ(0, memcmp(small, b, 2));  // the year's first digits
  MtLogGetTimeStamp(nullptr, 10);
}

}  // namespace
