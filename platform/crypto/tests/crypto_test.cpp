// The digest, HMAC, Base64 and cipher cores against published vectors, and
// their answers to bad input.
#include "crypto/crypto.h"

#include <gtest/gtest.h>

#include <string>

#include "nimbotest/temp_dir.h"

namespace crypto {
namespace {

// The iterator range keeps a zero byte inside the data, so a decoded result compares with its row
// at full length.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(Crypto, DigestsAndHmacsMatchThePublishedVectors) {
  const struct {
    Digest digest;
    // A std::string rather than a C string, because the last row holds a zero byte: its explicit
    // length of 3 keeps "a\0b" whole, where a plain literal would shrink to "a".
    std::string in;
    const char* hex;
  } kRows[] = {
      {Digest::kMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {Digest::kMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {Digest::kSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {Digest::kSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {Digest::kMd5, std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(hex(digest(r.digest, r.in.data(), r.in.size())), r.hex) << r.hex;

  // RFC 2202 case 2 and RFC 4231 case 2.
  EXPECT_EQ(hex(hmac(Digest::kSha1, "Jefe", "what do ya want for nothing?")),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  EXPECT_EQ(hex(hmac(Digest::kSha256, "Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // An empty key and an empty message still give a full tag: 20 bytes, the output size of SHA-1.
  // Only the length is checked here.
  EXPECT_EQ(hmac(Digest::kSha1, "", "").size(), 20u);

  // 0x00 has to come out as two digits rather than one or none, and 0xab and 0xff have letters in
  // which the two cases differ.
  const uint8_t bytes[] = {0x00, 0xab, 0xff};
  EXPECT_EQ(hex(bytes, 3), "00abff");
  EXPECT_EQ(hex(bytes, 3, HexCase::kUpper), "00ABFF");
}

TEST(Crypto, FileDigestReadsRegularFilesOnly) {
  nimbotest::TempDir dir;
  // 100000 bytes are 1562 MD5 blocks of 64 bytes and 32 bytes more, so the digest has to finish on
  // a partial block.
  const std::string big(100000, 'x');
  const std::string path = dir.Write("big", big);
  const std::optional<Bytes> d = fileDigest(Digest::kMd5, path);
  // An ASSERT, since the next line dereferences the optional.
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, digest(Digest::kMd5, big.data(), big.size()));
  EXPECT_FALSE(fileDigest(Digest::kMd5, dir.path()));
  EXPECT_FALSE(fileDigest(Digest::kMd5, dir.Path("missing")));
  EXPECT_FALSE(fileDigest(Digest::kMd5, ""));
  // The string names the existing file up to its zero byte. Handed on as a C string it would open
  // "big" and give a digest, so the zero byte itself has to make the call refuse.
  EXPECT_FALSE(fileDigest(Digest::kMd5, path + std::string("\0x", 2)));
}

TEST(Crypto, Base64EncodesWithPaddingAndBreaksLinesBetweenLinesOnly) {
  // The rows from "f" to "foobar" go through each remainder of the length by three, and so through
  // two, one and no pad characters. The last two rows reach the alphabet's end: FB FF splits into
  // 62, 63 and 60, which are '+', '/' and '8'.
  const struct {
    const char* in;
    const char* out;
  } kRows[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\xFD", "//79"}, {"\xFB\xFF", "+/8="}};
  for (const auto& r : kRows) {
    EXPECT_EQ(base64Encode(r.in), r.out) << r.in;
    EXPECT_EQ(text(base64Decode(r.out)), r.in) << r.out;
  }

  const std::string sixty(60, 'a');  // 80 characters of Base64
  const std::string lines =
      base64EncodeLines(reinterpret_cast<const uint8_t*>(sixty.data()), sixty.size(), 64, "\r\n");
  // 64 characters, a break of two and the remaining 16 make 82.
  ASSERT_EQ(lines.size(), 82u);
  // The first and the last break are found at the same place, so there is exactly one, and none
  // follows the short second line.
  EXPECT_EQ(lines.find("\r\n"), 64u);
  EXPECT_EQ(lines.rfind("\r\n"), 64u);
  const std::string fortyEight(48, 'a');  // exactly 64 characters: one line, no break
  EXPECT_EQ(
      base64EncodeLines(reinterpret_cast<const uint8_t*>(fortyEight.data()), 48, 64, "\r\n").size(),
      64u);
}

TEST(Crypto, Base64DecodeSkipsWhatIsOutsideTheAlphabetAndStopsAtPadding) {
  const struct {
    const char* in;
    const char* out;
    // Counts bytes outside the alphabet, but not line breaks: "Zm 9v*Ym\tFy" has 3 (blank, star,
    // tab), while the "\r\n" in the row above it adds nothing.
    size_t skipped;
  } kRows[] = {
      {"Zm9vYmFy", "foobar", 0},
      {"Zm9v\r\nYmFy", "foobar", 0},
      {"Zm 9v*Ym\tFy", "foobar", 3},
      {"VGhl IHF1\r\naWNr IGJy\nb3du", "The quick brown", 2},
      {"Zm8=", "fo", 0},
      {"Zm8=Zm9v", "fo", 0},  // the first pad ends the data
      {"Zg", "f", 0},         // padding may be missing
      {"Zm9vY", "foo", 0},    // a lone last character carries no byte
      {"中文", "", 6},        // six bytes outside the alphabet
      {"", "", 0},
  };
  for (const auto& r : kRows) {
    // A start value no row expects, so a decoder that leaves the count unwritten when nothing was
    // skipped fails the comparison.
    size_t skipped = 99;
    EXPECT_EQ(text(base64Decode(r.in, &skipped)), r.out) << r.in;
    EXPECT_EQ(skipped, r.skipped) << r.in;
  }
}

TEST(Crypto, AesWithAZeroVectorPadsKeysAndRefusesLongOnesAndBadCiphertexts) {
  const Bytes zeros(16, 0);
  // AES-256 of a zero block under the zero key (FIPS-197 style known answer),
  // then a whole block of padding.
  const std::optional<Bytes> sealed = aes256CbcZeroIv("", Direction::kEncrypt, zeros);
  ASSERT_TRUE(sealed);
  // Padding adds 1 to 16 bytes, so 16 bytes of input grow by a whole block instead of staying at
  // 16.
  ASSERT_EQ(sealed->size(), 32u);
  EXPECT_EQ(hex(sealed->data(), 16), "dc95c078a2408989ad48a21492842087");
  // A key shorter than 32 bytes is padded with zeros: "" and "\0" agree.
  EXPECT_EQ(aes256CbcZeroIv(std::string_view("\0", 1), Direction::kEncrypt, zeros), sealed);
  EXPECT_EQ(aes256CbcZeroIv("", Direction::kDecrypt, *sealed), zeros);

  // Exactly the longest key accepted. With one more byte the call has to refuse, both ways, rather
  // than use the first 32.
  const std::string key32(32, 'k');
  // Two characters of three UTF-8 bytes each and five of ASCII make 11 bytes, which pad to one
  // block of 16.
  const std::string msg = "秘密 text";
  const Bytes plain(msg.begin(), msg.end());
  const std::optional<Bytes> c32 = aes256CbcZeroIv(key32, Direction::kEncrypt, plain);
  ASSERT_TRUE(c32);
  EXPECT_EQ(c32->size() % 16, 0u);
  EXPECT_EQ(aes256CbcZeroIv(key32, Direction::kDecrypt, *c32), plain);
  EXPECT_FALSE(aes256CbcZeroIv(key32 + "k", Direction::kEncrypt, plain)) << "33 bytes of key";
  EXPECT_FALSE(aes256CbcZeroIv(key32 + "k", Direction::kDecrypt, *c32));

  // Wrong lengths never decrypt; a wrong key gives nothing or other bytes.
  Bytes cut(c32->begin(), c32->end() - 1);
  // 15 bytes are left, which is no whole number of blocks.
  EXPECT_FALSE(aes256CbcZeroIv(key32, Direction::kDecrypt, cut));
  // Zero is a multiple of 16, so a check of the remainder alone would let this through; a padded
  // ciphertext has at least one block.
  EXPECT_FALSE(aes256CbcZeroIv(key32, Direction::kDecrypt, Bytes()));
  // Under a wrong key the last block can still end in bytes that look like valid padding, so a
  // result is no failure in itself. It only must not equal the plaintext.
  const std::optional<Bytes> wrong = aes256CbcZeroIv("other", Direction::kDecrypt, *c32);
  if (wrong) {
    EXPECT_NE(*wrong, plain);
  }
  // The null second argument alone has to give no result: the other pointers and the length of 16
  // are usable.
  EXPECT_FALSE(
      cipher(Cipher::kAes256Cbc, nullptr, zeros.data(), Direction::kEncrypt, zeros.data(), 16));
}

}  // namespace
}  // namespace crypto
