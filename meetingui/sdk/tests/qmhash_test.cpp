// Digests, Base64 and AES of the meeting library: the output forms, and the
// answers and log lines for bad input.
#include "qmsdk/qmhash.h"

#include <gtest/gtest.h>

#include <string>

#include "qmsdktest/sdk_log.h"

namespace {

QMData bytesOf(const std::string& s) { return QMData(s.begin(), s.end()); }

TEST(QMHash, TextDigestsAreLowerCaseAndTheDataDigestUpperCase) {
  const struct {
    std::string text;
    const char* md5;
  } kRows[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"abc", "900150983cd24fb0d6963f7d28e17f72"},
               {"会议", "ebcb811c5535c24b208d31ecefb33310"}};
  for (const auto& r : kRows) {
    EXPECT_EQ(ql_MD5(r.text), r.md5);
    std::string upper = r.md5;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(MD5HexDigest(bytesOf(r.text)), upper);
    EXPECT_EQ(MD5Digest(bytesOf(r.text)).size(), 16u);
  }
  EXPECT_EQ(ql_SHA1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(ql_SHA256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(UTF8Length("会议a"), 7u);

  uint8_t buffer[] = {0xde, 0xad, 0x01};
  EXPECT_EQ(toHexString(buffer, 3), "dead01");
  EXPECT_EQ(buffer[0] | buffer[1] | buffer[2], 0) << "read bytes are wiped";
  EXPECT_EQ(toHexString(nullptr, 3), "");
}

TEST(QMHash, HmacIsBase64AndStopsEachTextAtItsFirstNul) {
  EXPECT_EQ(SHA1WithSecret("what do ya want for nothing?", "Jefe"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
  EXPECT_EQ(SHA1WithSecret(std::string("what\0 else", 10), std::string("Je\0fe", 5)),
            "nYthELSHjoqgBm7A5k4yqf2T/NM=");
}

TEST(QMHash, Base64BreaksLinesEvery64AndDecodesPastWhatItCannotRead) {
  const std::string sixty(60, 'x');
  const std::string encoded = ql_stringByBase64Encoding(sixty);
  EXPECT_EQ(encoded.size(), 82u);
  EXPECT_EQ(encoded.substr(64, 2), "\r\n");
  EXPECT_EQ(ql_stringByBase64Decoding(encoded), sixty);
  EXPECT_EQ(ql_stringByBase64Encoding("会议"), "5Lya6K6u");

  const struct {
    std::string in;
    std::optional<std::string> out;
  } kRows[] = {
      {"5Lya6K6u", "会议"},
      {"5Lya\r\n6K6u", "会议"},
      {"5L*ya 6K6u", "会议"},  // characters outside the alphabet are skipped
      {"/w==", std::nullopt},   // not UTF-8 text
      {"", ""},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(ql_stringByBase64Decoding(r.in), r.out) << r.in;
  }
}

TEST(QMHash, AesSealsWholeBlocksAndRefusesLongKeysAndBadCiphertexts) {
  qmsdktest::SdkLog log;
  const QMData sixteen(16, 7);
  const std::optional<QMData> sealed = AES256EncryptWithKey(sixteen, "");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->size(), 32u);
  EXPECT_EQ(AES256DecryptWithKey(*sealed, ""), sixteen);

  const std::string key32 = "会议会议会议会议会议ab";  // 32 bytes
  ASSERT_EQ(key32.size(), 32u);
  const std::optional<QMData> withKey = AES256EncryptWithKey(bytesOf("会议 text"), key32);
  ASSERT_TRUE(withKey);
  EXPECT_EQ(AES256DecryptWithKey(*withKey, key32), bytesOf("会议 text"));
  const std::optional<QMData> other = AES256DecryptWithKey(*withKey, "other key");
  if (other) {
    EXPECT_NE(*other, bytesOf("会议 text"));
  }

  const std::string key33 = key32 + "c";
  EXPECT_FALSE(AES256EncryptWithKey(sixteen, key33));
  EXPECT_FALSE(AES256DecryptWithKey(*withKey, key33));
  EXPECT_EQ(log.settledCount(key33), 0u) << "the key never reaches the log";

  EXPECT_FALSE(AES256DecryptWithKey(QMData(sealed->begin(), sealed->end() - 1), ""));
  EXPECT_FALSE(AES256DecryptWithKey(QMData(), ""));
}

}  // namespace
