// MD5, CRCs and string hashes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "mtutils/mtutils.h"
#include "test_util.h"

namespace {

// Digests, CRCs and string hashes are checked against fixed values, with file results set beside
// those of the same bytes in memory. The error cases also check which outputs stay untouched,
// since a caller could mistake a leftover or empty-input value for a result.
constexpr u32 kArg = MtUtilsErrCode(MTUTILS_ERR_ARG);
constexpr u32 kFile = MtUtilsErrCode(MTUTILS_ERR_FILE);

const u8* Bytes(const char* s) { return reinterpret_cast<const u8*>(s); }

TEST(Md5, StringVectors) {
  char out[33];
  ASSERT_EQ(MtMd5String("", 0, out), 0u);
  EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
  // A null pointer is accepted as empty input only with length 0; with length 3 it is an argument
  // error.
  ASSERT_EQ(MtMd5String(nullptr, 0, out), 0u);
  EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
  ASSERT_EQ(MtMd5String("abc", 3, out), 0u);
  EXPECT_STREQ(out, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MtMd5String(nullptr, 3, out), kArg);
  EXPECT_EQ(MtMd5String("abc", 3, nullptr), kArg);
}

TEST(Md5, FileDigestAndUnreadableFileIsAnError) {
  TempDir dir;
  const std::string path = dir.Write("f.bin", "abc");
  char out[33];
  ASSERT_EQ(MtMd5File(path.c_str(), out), 0u);
  EXPECT_STREQ(out, "900150983cd24fb0d6963f7d28e17f72");

  memset(out, 'Z', sizeof(out));
  EXPECT_EQ(MtMd5File(dir.Path("missing").c_str(), out), kFile);
  EXPECT_EQ(out[0], 'Z');  // no digest of empty input handed out
  EXPECT_EQ(MtMd5File(dir.path().c_str(), out), kFile);  // a directory reads nothing
  EXPECT_EQ(MtMd5File(nullptr, out), kArg);
}

TEST(Crc, Vectors) {
  u8 c4 = 0;
  u16 c16 = 0;
  u32 c32 = 0;
  ASSERT_EQ(MtCalcCrc4(Bytes("abc"), 3, &c4), 0u);
  EXPECT_EQ(c4, 0xE);
  ASSERT_EQ(MtCalcCrc16(Bytes("abc"), 3, &c16), 0u);
  EXPECT_EQ(c16, 0xCADB);
  ASSERT_EQ(MtCalcCrc16(Bytes("123456789"), 9, &c16), 0u);
  EXPECT_EQ(c16, 0xFEE8);  // the CRC-16/UMTS check value
  ASSERT_EQ(MtCalcCrc32(Bytes("abc"), 3, &c32), 0u);
  EXPECT_EQ(c32, 0x2C17398Cu);
  ASSERT_EQ(MtCalcCrc32(Bytes("123456789"), 9, &c32), 0u);
  // The common CRC-32 gives 0xCBF43926 for this text, so these values can't be compared with those
  // of ordinary tools.
  EXPECT_EQ(c32, 0x89A1897Fu);

  EXPECT_EQ(MtCalcCrc4(nullptr, 3, &c4), kArg);
  // Unlike MD5, the CRC functions refuse empty input.
  EXPECT_EQ(MtCalcCrc16(Bytes("a"), 0, &c16), kArg);
  EXPECT_EQ(MtCalcCrc32(Bytes("a"), 1, nullptr), kArg);
}

TEST(Crc, FileCrcFlushesEveryBlock) {
  TempDir dir;
  std::string small(256, '\0');
  for (int i = 0; i < 256; i++) small[i] = static_cast<char>(i);
  u32 file = 0;
  u32 mem = 0;
  ASSERT_EQ(MtCalcFileCrc32(dir.Write("small", small).c_str(), &file), 0u);
  ASSERT_EQ(MtCalcCrc32(Bytes(small.data()), 256, &mem), 0u);
  // 256 bytes are a single block, so file and memory agree. Three bytes more start a second block,
  // and the results part.
  EXPECT_EQ(file, mem);

  const std::string big = small + "xyz";
  ASSERT_EQ(MtCalcFileCrc32(dir.Write("big", big).c_str(), &file), 0u);
  ASSERT_EQ(MtCalcCrc32(Bytes(big.data()), static_cast<u32>(big.size()), &mem), 0u);
  EXPECT_NE(file, mem);
  EXPECT_EQ(file, 0x711C0DCDu);  // CRC of block 1, four zero bytes, block 2

  EXPECT_EQ(MtCalcFileCrc32(dir.Path("missing").c_str(), &file), kFile);
}

TEST(StrHash, Types) {
  u32 h = 0;
  ASSERT_EQ(MtStrHash("abc", &h, 1), 0u);
  // Agrees with h = h * 65599 + character, kept to 32 bits: 97, then 6363201, then 807794786.
  EXPECT_EQ(h, 807794786u);
  ASSERT_EQ(MtStrHash("abc", &h, 2), 0u);
  // Each step shifts by four bits and adds the character: 97, then 97 * 16 + 98 = 1650, then 1650
  // * 16 + 99 = 26499.
  EXPECT_EQ(h, 26499u);
  h = 12345;
  EXPECT_EQ(MtStrHash("abc", &h, 3), 1u);
  // An unknown type leaves the caller's value alone.
  EXPECT_EQ(h, 12345u);
  EXPECT_EQ(MtStrHash(nullptr, &h, 1), kArg);
  // Bytes above 0x7F count as negative characters.
  ASSERT_EQ(MtStrHash("\xFF", &h, 1), 0u);
  EXPECT_EQ(h, 0xFFFFFFFFu);
  // The ELF hash keeps long texts below 2^31.
  ASSERT_EQ(MtStrHash("a long enough text to fill the top nibble", &h, 2), 0u);
  EXPECT_LT(h, 0x80000000u);
}

}  // namespace
