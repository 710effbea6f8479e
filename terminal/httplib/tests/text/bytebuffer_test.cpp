/*
 * Pins how the byte buffer lays out, grows and drops its bytes. The tests build a fresh buffer,
 * fill it through the constructor or the append calls, move the read position with the read calls,
 * then compare positions, capacity and unread bytes. Unread copies out what is left without moving
 * the read position, so a test can check between steps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "httplib/loByteBuffer.h"

namespace {

// The cast wraps past 255, so the pattern repeats every 256 bytes. A shift by a multiple of 256
// would go unseen in a comparison; the 1000 read in a later test is not one.
std::vector<uint8_t> Bytes(size_t n, uint8_t start = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(start + i);
  return v;
}

std::string Unread(const LoByteBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.Unread()), b.Size());
}

TEST(LoByteBuffer, GrowthFollowsOneAndAHalfOrTheNeed) {
  struct Case {
    size_t first;   // appended first
    size_t second;  // then this many
    uint64_t capacity;
  } cases[] = {
      {0, 2049, 3072},  // one and a half times 2048 covers the need
      {0, 5000, 5000},  // it does not: exactly the need
      {2048, 1, 3072},  // a full buffer and one byte more
      {100, 1948, 2048},  // fits exactly: no growth
  };
  for (const auto& c : cases) {
    LoByteBuffer b;
    EXPECT_EQ(b.Capacity(), 2048u);
    auto one = Bytes(c.first);
    // Starting at 7 sets the second run apart from the first, which starts at 0.
    auto two = Bytes(c.second, 7);
    ASSERT_TRUE(b.Append(one.data(), one.size()));
    ASSERT_TRUE(b.Append(two.data(), two.size()));
    EXPECT_EQ(b.Capacity(), c.capacity) << c.first << "+" << c.second;
    EXPECT_EQ(b.Size(), c.first + c.second);
    EXPECT_EQ(0, memcmp(b.Unread() + c.first, two.data(), two.size()));
  }
}

TEST(LoByteBuffer, GrowthAfterReadingMovesOnlyTheUnreadBytes) {
  LoByteBuffer b;
  auto all = Bytes(2048);
  ASSERT_TRUE(b.Append(all.data(), all.size()));
  std::vector<uint8_t> sink(1000);
  ASSERT_TRUE(b.ReadBytes(sink.data(), 1000));
  auto more = Bytes(1500, 99);
  ASSERT_TRUE(b.Append(more.data(), more.size()));
  EXPECT_EQ(b.ReadPos(), 0u);
  // 1048 unread bytes plus 1500 make 2548, more than 2048 but covered by 3072. The read position
  // returns to 0 because the 1000 read bytes are not carried over.
  EXPECT_EQ(b.End(), 2548u);
  EXPECT_EQ(b.Capacity(), 3072u);
  EXPECT_EQ(0, memcmp(b.Data(), all.data() + 1000, 1048));
  EXPECT_EQ(0, memcmp(b.Data() + 1048, more.data(), 1500));
}

TEST(LoByteBuffer, ManyReadBytesCanShrinkTheArray) {
  LoByteBuffer b;
  auto all = Bytes(2048);
  ASSERT_TRUE(b.Append(all.data(), all.size()));
  std::vector<uint8_t> sink(2000);
  ASSERT_TRUE(b.ReadBytes(sink.data(), sink.size()));
  auto more = Bytes(100);
  ASSERT_TRUE(b.Append(more.data(), more.size()));
  // 48 unread bytes and 100 new ones need 148 places, and here the new array is exactly that, not
  // 3072.
  EXPECT_EQ(b.Capacity(), 148u);
  EXPECT_EQ(b.Size(), 148u);
}

TEST(LoByteBuffer, ValuesAreLittleEndianAndReadsStopAtTheEnd) {
  LoByteBuffer b;
  ASSERT_TRUE(b.AppendByte(0xAB));
  ASSERT_TRUE(b.AppendU16(0x1234));
  ASSERT_TRUE(b.AppendU32(0xDEADBEEF));
  ASSERT_TRUE(b.AppendString("xyz"));
  // The length 10 is 1 + 2 + 4 + 3 bytes; 0x1234 is stored as 34 12.
  EXPECT_EQ(Unread(b), std::string("\xAB\x34\x12\xEF\xBE\xAD\xDE" "xyz", 10));
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  ASSERT_TRUE(b.ReadByte(&u8));
  ASSERT_TRUE(b.ReadU16(&u16));
  ASSERT_TRUE(b.ReadU32(&u32));
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0xDEADBEEFu);
  // three bytes left: a 32-bit read fails and leaves the position
  const uint64_t pos = b.ReadPos();
  EXPECT_FALSE(b.ReadU32(&u32));
  EXPECT_EQ(b.ReadPos(), pos);
  std::string s = "<";
  // ReadString adds to the string it is given, so the "<" stays in front.
  ASSERT_TRUE(b.ReadString(&s, 3));
  EXPECT_EQ(s, "<xyz");
  EXPECT_FALSE(b.ReadByte(&u8));
}

TEST(LoByteBuffer, ConsumeDropsReadBytesAndMore) {
  LoByteBuffer b("0123456789abcdefghij");
  EXPECT_EQ(b.Capacity(), 20u);
  char skip[10];
  ASSERT_TRUE(b.ReadBytes(skip, 10));
  b.Consume(0);  // drops only what was read
  EXPECT_EQ(b.ReadPos(), 0u);
  EXPECT_EQ(Unread(b), "abcdefghij");
  b.Consume(4);
  EXPECT_EQ(Unread(b), "efghij");
  b.Consume(7);  // fewer unread bytes: nothing changes
  EXPECT_EQ(Unread(b), "efghij");
  b.Clear();
  EXPECT_EQ(b.Size(), 0u);
}

TEST(LoByteBuffer, WriteAtOverwritesExtendsAndKeepsOffsets) {
  LoByteBuffer b("hello world");
  char skip[6];
  ASSERT_TRUE(b.ReadBytes(skip, 6));
  // Offsets count from the start of the data, not from the read position, which stays at 6.
  ASSERT_TRUE(b.WriteAt(0, "J", 1));  // in place, before the read position
  ASSERT_TRUE(b.WriteAt(6, "WORLD!!", 7));  // passes the end: grows in place
  EXPECT_EQ(b.End(), 13u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), b.End()), "Jello WORLD!!");
  EXPECT_EQ(Unread(b), "WORLD!!");
  ASSERT_TRUE(b.WriteAt(100, "?", 1));  // past the end: an append
  EXPECT_EQ(Unread(b), "WORLD!!?");
}

TEST(LoByteBuffer, RefusesSizesThatWouldOverflow) {
  LoByteBuffer b("abc");
  const char x = 'x';
  // 3 + UINT64_MAX wraps to 2, so a plain sum would seem to fit.
  EXPECT_FALSE(b.Append(&x, UINT64_MAX));
  EXPECT_FALSE(b.WriteAt(1, &x, UINT64_MAX));
  EXPECT_EQ(Unread(b), "abc");
  EXPECT_FALSE(b.Append(nullptr, 3));
  EXPECT_TRUE(b.Append(nullptr, 0));
}

}  // namespace
