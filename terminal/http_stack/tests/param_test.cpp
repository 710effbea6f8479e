// Parameter texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "http_stack/lohttp.h"

namespace {

TEST(Params, EncodesNamesAndValues) {
  char buf[64] = {0};
  ASSERT_EQ(0, loHttpAppendParam(buf, sizeof(buf), "a b", "x&y=z"));
  EXPECT_STREQ("a%20b=x%26y=z", buf);
  ASSERT_EQ(0, loHttpAppendParam(buf, sizeof(buf), "n&m", "\xE4\xB8\xAD/+"));
  EXPECT_STREQ("a%20b=x%26y=z&n&m=%E4%B8%AD%2F%2B", buf);
  ASSERT_EQ(0, loHttpAppendParamInt(buf, sizeof(buf), "i", -42));
  EXPECT_STREQ("a%20b=x%26y=z&n&m=%E4%B8%AD%2F%2B&i=-42", buf);
  char keep[64] = {0};
  ASSERT_EQ(0, loHttpAppendParam(keep, sizeof(keep), "k", "!'()*-.?_~09azAZ"));
  EXPECT_STREQ("k=!'()*-.?_~09azAZ", keep);
}

TEST(Params, RoomRules) {
  // "a=1" needs 3 bytes and the NUL: capacity 4 fits, 3 does not
  char four[4] = {0};
  EXPECT_EQ(0, loHttpAppendParam(four, 4, "a", "1"));
  EXPECT_STREQ("a=1", four);
  char three[3] = {0};
  EXPECT_EQ(-1, loHttpAppendParam(three, 3, "a", "1"));
  char enc[6] = {0};  // "a=%20" needs 5 + NUL
  EXPECT_EQ(0, loHttpAppendParam(enc, 6, "a", " "));
  char tight[5] = {0};
  EXPECT_EQ(-1, loHttpAppendParam(tight, 5, "a", " "));
  EXPECT_EQ('a', tight[0]);  // the part that fitted stays
  char unterminated[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(-1, loHttpAppendParam(unterminated, 4, "a", "1"));
  char buf[8] = {0};
  EXPECT_EQ(-1, loHttpAppendParam(nullptr, 8, "a", "1"));
  EXPECT_EQ(-1, loHttpAppendParam(buf, 0, "a", "1"));
  EXPECT_EQ(-1, loHttpAppendParam(buf, 8, nullptr, "1"));
  EXPECT_EQ(-1, loHttpAppendParam(buf, 8, "a", nullptr));
}

TEST(Params, RequestArgumentsAreChecked) {
  auto cb = [](int, int64_t, const char*, uint64_t, const char*, uint64_t, void*) { return 0; };
  EXPECT_EQ(-1, loHttpRequest(nullptr, "", 0, cb, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(-1, loHttpRequest("http://127.0.0.1:1/", "", 2, cb, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(-1, loHttpRequest("http://127.0.0.1:1/", "", 0, nullptr, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(-1, loHttpRequest("http://127.0.0.1:1/a b", "", 0, cb, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(-1,
            loHttpRequest("http://127.0.0.1:1/a\r\nX: y", "", 0, cb, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(-1, loHttpRequest("http://127.0.0.1:1/", "a=\r\n", 0, cb, nullptr, nullptr, 0, nullptr));
  EXPECT_STREQ("1.0.0.2", loHttpGetVersion());
  EXPECT_NE(nullptr, strchr(loHttpGetBuildTime(), ':'));
}

}  // namespace
