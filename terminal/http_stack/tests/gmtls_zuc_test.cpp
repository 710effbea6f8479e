// ZUC-128 against the published keystream and 128-EEA3 test data.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "http_stack/zuc.h"

namespace {

// Two digits make a byte, and spaces may stand only between bytes: "00 1f" gives {0x00, 0x1f}. A
// single digit left at the end is dropped, and std::stoi throws on text that is not hex.
std::vector<unsigned char> Hex(const std::string& hex) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

TEST(Zuc, KeystreamTestVectors) {
  struct Case {
    const char* key;
    const char* iv;
    uint32_t z1, z2;
  } cases[] = {
      {"00000000000000000000000000000000", "00000000000000000000000000000000", 0x27bede74,
       0x018082da},
      {"ffffffffffffffffffffffffffffffff", "ffffffffffffffffffffffffffffffff", 0x0657cfa0,
       0x7096398b},
      {"3d4c4be96a82fdaeb58f641db17b455b", "84319aa8de6915ca1f6bda6bfbd8c766", 0x14f1c272,
       0x3279c419},
  };
  for (const Case& c : cases) {
    ZUC_KEY z;
    // The vectors from Hex last only until the end of this statement, so ZUC_init must be done
    // with both buffers when it returns.
    ZUC_init(&z, Hex(c.key).data(), Hex(c.iv).data());
    // Each call hands out the next 32-bit word, so the order of these two checks matters.
    EXPECT_EQ(ZUC_keyword(&z), c.z1) << c.key;
    EXPECT_EQ(ZUC_keyword(&z), c.z2) << c.key;
  }
}

TEST(Zuc, Eea3TestSet1) {
  unsigned char iv[16];
  ZUC_eea3_iv(iv, 0x66035492, 0x0f, 0);
  // The count fills the first four bytes big-endian. Bearer 0x0f shifted left by 3, with direction
  // 0, gives 0x78; three zero bytes follow, and the second half repeats the first.
  EXPECT_EQ(std::vector<unsigned char>(iv, iv + 16),
            Hex("66035492780000006603549278000000"));
  std::vector<unsigned char> plain =
      Hex("6cf65340735552ab0c9752fa6f9025fe0bd675d9005875b200000000");
  std::vector<unsigned char> want =
      Hex("a6c85fc66afb8533aafc2518dfe784940ee1e4b030238cc800000000");
  // 193 bits need seven keystream words, which is 28 bytes, the size of plain and out.
  ZUC_KEY z;
  ZUC_init(&z, Hex("173d14ba5003731d7a60049470f00a29").data(), iv);
  std::vector<unsigned char> out(plain.size());
  ZUC_crypt(&z, 193, plain.data(), out.data());
  // 193 bits fill 25 bytes; the last holds one bit, the rest cleared
  EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 25),
            std::vector<unsigned char>(want.begin(), want.begin() + 25));
}

TEST(Zuc, DecryptRestoresAndCallsStartNewWords) {
  const unsigned char key[16] = {1, 2, 3};
  const unsigned char iv[16] = {9, 8, 7};
  // 37 bytes is not a multiple of four, so the last keystream word is used only in part.
  std::vector<unsigned char> data(37);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  std::vector<unsigned char> enc(data.size()), dec(data.size());
  ZUC_KEY z;
  ZUC_init(&z, key, iv);
  ZUC_crypt(&z, data.size() * 8, data.data(), enc.data());
  EXPECT_NE(enc, data);
  // Decryption is the same XOR, so the keystream has to start again from its first word.
  ZUC_init(&z, key, iv);
  ZUC_crypt(&z, data.size() * 8, enc.data(), dec.data());
  EXPECT_EQ(dec, data);

  unsigned char one[8], split[8], four[8];
  ZUC_init(&z, key, iv);
  ZUC_crypt(&z, 64, data.data(), one);
  ZUC_init(&z, key, iv);
  // 24 bits use three bytes of the first word and the fourth is thrown away. The next call starts
  // at the second word, so the result differs from one call from byte 3 on. Data cut into pieces
  // must be cut at multiples of four bytes, as with four.
  ZUC_crypt(&z, 24, data.data(), split);
  ZUC_crypt(&z, 40, data.data() + 3, split + 3);
  ZUC_init(&z, key, iv);
  ZUC_crypt(&z, 32, data.data(), four);
  ZUC_crypt(&z, 32, data.data() + 4, four + 4);
  EXPECT_NE(memcmp(one, split, 8), 0);
  EXPECT_EQ(memcmp(one, four, 8), 0);

  unsigned char bits[2] = {0xff, 0xff};
  ZUC_init(&z, key, iv);
  // Input and output are the same buffer. 11 bits are the first byte and the top three bits of the
  // second, so the mask 0x1f covers the five left over.
  ZUC_crypt(&z, 11, bits, bits);
  EXPECT_EQ(bits[1] & 0x1f, 0);  // unused low bits cleared
}

TEST(Zuc, GenericCipherInterface) {
  const EVP_CIPHER* c = EVP_zuc();
  ASSERT_NE(c, nullptr);
  // The lookup by name must reach the same cipher object that EVP_zuc returns.
  EXPECT_EQ(EVP_get_cipherbyname("ZUC"), c);
  EXPECT_EQ(EVP_CIPHER_get_key_length(c), 16);
  EXPECT_EQ(EVP_CIPHER_get_iv_length(c), 16);
  // Block size 1 marks a stream cipher: 16 bytes in give 16 bytes out at once, with no padding.
  EXPECT_EQ(EVP_CIPHER_get_block_size(c), 1);

  unsigned char iv[16];
  ZUC_eea3_iv(iv, 0x66035492, 0x0f, 0);
  std::vector<unsigned char> key = Hex("173d14ba5003731d7a60049470f00a29");
  // The first 16 bytes of the EEA3 plaintext above with the same key and IV, so the same
  // ciphertext must come out.
  std::vector<unsigned char> plain = Hex("6cf65340735552ab0c9752fa6f9025fe");
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, c, nullptr, key.data(), iv), 1);
  unsigned char out[16];
  int n = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx, out, &n, plain.data(), 16), 1);
  EXPECT_EQ(n, 16);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 16), Hex("a6c85fc66afb8533aafc2518dfe78494"));
  // a key without its IV is refused
  EVP_CIPHER_CTX_reset(ctx);
  // The context was reset first, so no IV from the encryption above can stand in for the missing
  // one.
  EXPECT_NE(EVP_EncryptInit_ex(ctx, c, nullptr, key.data(), nullptr), 1);
  EVP_CIPHER_CTX_free(ctx);
}

}  // namespace
