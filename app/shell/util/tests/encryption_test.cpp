#include "shellutil/encryption.h"

#include <gtest/gtest.h>

#include <string>

#include "nimbotest/temp_dir.h"

namespace shellutil {
namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes fromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string toHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

class EncryptionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Encryption::setPasswordKey("");
    Encryption::resetSm4Key();
  }
};

TEST_F(EncryptionTest, Base64PadsTextsAndLeavesThePaddingOffData) {
  const struct {
    std::string in;
    const char* text;  // newStringInBase64FromString
    const char* data;  // newStringInBase64FromData
  } kRows[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"中", "5Lit", "5Lit"},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(Encryption::newStringInBase64FromString(row.in), row.text) << row.in;
    EXPECT_EQ(Encryption::newStringInBase64FromData(bytesOf(row.in)), row.data) << row.in;
  }
  // A text ends at its first NUL; data does not.
  const std::string withNul("fo\0bar", 6);
  EXPECT_EQ(Encryption::newStringInBase64FromString(withNul), "Zm8=");
  EXPECT_EQ(Encryption::newStringInBase64FromData(bytesOf(withNul)), "Zm8AYmFy");
}

TEST_F(EncryptionTest, Md5OfTextsDataAndFilesAgreeWithRfc1321) {
  const struct {
    const char* in;
    const char* md5;
  } kRows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
  };
  nimbotest::TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (const auto& row : kRows) {
    EXPECT_EQ(Encryption::getmd5WithString(row.in), row.md5) << row.in;
    EXPECT_EQ(Encryption::getMD5WithData(bytesOf(row.in)), row.md5) << row.in;
    EXPECT_EQ(Encryption::getFileMD5WithPath(dir.Write("f.txt", row.in)), std::optional<std::string>(row.md5));
  }
  const std::string chinese = "会议室";
  EXPECT_EQ(Encryption::getmd5WithString(chinese), Encryption::getMD5WithData(bytesOf(chinese)));
}

TEST_F(EncryptionTest, FileMd5ReadsPastOneChunkAndRefusesWhatIsNoFile) {
  nimbotest::TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string big;
  for (int i = 0; i < 20000; ++i) big += static_cast<char>(i * 7);
  EXPECT_EQ(Encryption::getFileMD5WithPath(dir.Write("big.bin", big)), Encryption::getMD5WithData(bytesOf(big)));
  EXPECT_EQ(Encryption::getFileMD5WithPath(dir.Path("missing")), std::nullopt);
  EXPECT_EQ(Encryption::getFileMD5WithPath(dir.path()), std::nullopt);
  EXPECT_EQ(Encryption::getFileMD5WithPath(""), std::nullopt);
}

// FIPS-197 C.3: with an all-zero vector the first CBC block is the cipher of
// the first plaintext block; the second block is the padding.
TEST_F(EncryptionTest, AesIsAes256CbcWithAZeroVector) {
  const Bytes keyBytes = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::string key(keyBytes.begin(), keyBytes.end());
  const std::optional<Bytes> out =
      Encryption::aes256EncryptData(fromHex("00112233445566778899aabbccddeeff"), key);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 32u);
  EXPECT_EQ(toHex(Bytes(out->begin(), out->begin() + 16)), "8ea2b7ca516745bfeafc49904b496089");
}

TEST_F(EncryptionTest, AesRoundTripsAndPadsToWholeBlocks) {
  EXPECT_EQ(Encryption::passwordKey(), "Grey Lantern Code");
  for (const std::string& text : {std::string(), std::string("a"), std::string(15, 'x'), std::string(16, 'x'),
                                  std::string(17, 'x'), std::string(32, 'y'), std::string("密码 password 123")}) {
    const std::optional<Bytes> sealed = Encryption::aes256Encrypt(text);
    ASSERT_TRUE(sealed) << text;
    EXPECT_EQ(sealed->size(), 16 * (text.size() / 16 + 1)) << text;
    EXPECT_EQ(sealed, Encryption::aes256EncryptData(bytesOf(text), kDefaultPasswordKey));
    EXPECT_EQ(Encryption::aes256Decrypt(*sealed), text);
  }
}

TEST_F(EncryptionTest, AnotherKeyCannotReadWhatTheDefaultKeySealed) {
  const std::optional<Bytes> sealed = Encryption::aes256Encrypt("secret-password");
  ASSERT_TRUE(sealed);
  Encryption::setPasswordKey("Another Key Text");
  EXPECT_EQ(Encryption::passwordKey(), "Another Key Text");
  EXPECT_NE(Encryption::aes256Decrypt(*sealed), std::optional<std::string>("secret-password"));
  Encryption::setPasswordKey("");
  EXPECT_EQ(Encryption::aes256Decrypt(*sealed), std::optional<std::string>("secret-password"));
}

TEST_F(EncryptionTest, AesRefusesBadCiphertextAndBytesThatAreNoText) {
  EXPECT_EQ(Encryption::aes256DecryptData(Bytes(15, 1), kDefaultPasswordKey), std::nullopt);
  EXPECT_EQ(Encryption::aes256DecryptData(Bytes(), kDefaultPasswordKey), std::nullopt);
  std::optional<Bytes> sealed = Encryption::aes256Encrypt("abc");
  ASSERT_TRUE(sealed);
  sealed->back() ^= 0x5a;
  EXPECT_EQ(Encryption::aes256Decrypt(*sealed), std::nullopt);
  const std::optional<Bytes> notText = Encryption::aes256EncryptData(Bytes{0xff, 0xfe, 0x41}, kDefaultPasswordKey);
  ASSERT_TRUE(notText);
  EXPECT_EQ(Encryption::aes256DecryptData(*notText, kDefaultPasswordKey), (Bytes{0xff, 0xfe, 0x41}));
  EXPECT_EQ(Encryption::aes256Decrypt(*notText), std::nullopt);
}

// Keys take 32 bytes; a longer key text is cut before a character that would
// not fit whole.
TEST_F(EncryptionTest, LongKeyTextsAreCutAtACharacterWithin32Bytes) {
  const Bytes plain = bytesOf("text");
  const std::string ascii31(31, 'k');
  EXPECT_EQ(Encryption::aes256EncryptData(plain, ascii31 + "中"), Encryption::aes256EncryptData(plain, ascii31));
  EXPECT_EQ(Encryption::aes256EncryptData(plain, std::string(40, 'k')),
            Encryption::aes256EncryptData(plain, std::string(32, 'k')));
  // A shorter key is padded with zero bytes.
  EXPECT_EQ(Encryption::aes256EncryptData(plain, "short"),
            Encryption::aes256EncryptData(plain, std::string("short") + std::string(27, '\0')));
}

// GB/T 32907 example 1; the zero vector makes the first CBC block the block
// cipher's own output.
TEST_F(EncryptionTest, Sm4IsSm4Cbc) {
  const Bytes key = fromHex("0123456789abcdeffedcba9876543210");
  ASSERT_TRUE(Encryption::setSm4Key(key, Bytes(16, 0)));
  const Bytes block = key;
  const std::optional<Bytes> out = Encryption::sm4Encrypt(std::string(block.begin(), block.end()));
  ASSERT_TRUE(out);
  EXPECT_EQ(toHex(Bytes(out->begin(), out->begin() + 16)), "681edf34d206965e86b3e94f536e4246");
  EXPECT_FALSE(Encryption::setSm4Key(Bytes(15, 0), Bytes(16, 0)));
  EXPECT_FALSE(Encryption::setSm4Key(Bytes(16, 0), Bytes(17, 0)));
}

TEST_F(EncryptionTest, Sm4TakesAtMost64Bytes) {
  const struct {
    std::string text;
    std::optional<size_t> sealedSize;
  } kRows[] = {
      {"", 16}, {"a", 16}, {std::string(16, 'a'), 32}, {std::string(63, 'a'), 64},
      {std::string(64, 'a'), 80}, {std::string(65, 'a'), std::nullopt},
      {"会议" + std::string(58, 'a'), 80},  // 64 bytes
      {"会议" + std::string(59, 'a'), std::nullopt},
  };
  for (const auto& row : kRows) {
    const std::optional<Bytes> sealed = Encryption::sm4Encrypt(row.text);
    ASSERT_EQ(sealed.has_value(), row.sealedSize.has_value()) << row.text.size();
    if (!sealed) continue;
    EXPECT_EQ(sealed->size(), *row.sealedSize);
    EXPECT_EQ(Encryption::sm4Decrypt(*sealed), row.text);
  }
  // Decryption takes back the 80 bytes of a 64-byte text, and no more.
  EXPECT_EQ(Encryption::sm4Decrypt(Bytes(96, 0)), std::nullopt);
}

TEST_F(EncryptionTest, Sm4RefusesDamagedDataAndAnotherKey) {
  std::optional<Bytes> sealed = Encryption::sm4Encrypt("projection-code");
  ASSERT_TRUE(sealed);
  Bytes damaged = *sealed;
  damaged.back() ^= 0x33;
  EXPECT_EQ(Encryption::sm4Decrypt(damaged), std::nullopt);
  EXPECT_EQ(Encryption::sm4Decrypt(Bytes(sealed->begin(), sealed->end() - 1)), std::nullopt);
  ASSERT_TRUE(Encryption::setSm4Key(Bytes(16, 7), Bytes(16, 9)));
  EXPECT_NE(Encryption::sm4Decrypt(*sealed), std::optional<std::string>("projection-code"));
  Encryption::resetSm4Key();
  EXPECT_EQ(Encryption::sm4Decrypt(*sealed), std::optional<std::string>("projection-code"));
}

}  // namespace
}  // namespace shellutil
