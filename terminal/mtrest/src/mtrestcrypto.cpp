// The secure password update: SM3 key derivation, SM4-ECB and HMAC-SM3,
// all through OpenSSL. Keys live only for the call and are wiped.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstring>

#include "mtlog/mtlog.h"
#include "mtrestinner.h"

namespace {

std::atomic<int> g_nFault{emCryptoOk};

std::string Hex(const unsigned char* p, size_t n) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s.push_back(kDigits[p[i] >> 4]);
    s.push_back(kDigits[p[i] & 15]);
  }
  return s;
}

bool Sm3(const std::string& strIn, unsigned char (&out)[32]) {
  unsigned int n = 0;
  return EVP_Digest(strIn.data(), strIn.size(), out, &n, EVP_sm3(), nullptr) == 1 && n == 32;
}

bool Sm4Ecb(const unsigned char* key, const unsigned char* in, unsigned char* out) {
  if (g_nFault.load() == emCryptoCipher) return false;
  EVP_CIPHER_CTX* ptCtx = EVP_CIPHER_CTX_new();
  if (ptCtx == nullptr) return false;
  int n1 = 0, n2 = 0;
  bool bOk = EVP_EncryptInit_ex(ptCtx, EVP_sm4_ecb(), nullptr, key, nullptr) == 1 &&
             EVP_CIPHER_CTX_set_padding(ptCtx, 0) == 1 &&
             EVP_EncryptUpdate(ptCtx, out, &n1, in, 16) == 1 &&
             EVP_EncryptFinal_ex(ptCtx, out + n1, &n2) == 1 && n1 + n2 == 16;
  EVP_CIPHER_CTX_free(ptCtx);
  return bOk;
}

void Wipe(std::string* s) {
  if (!s->empty()) OPENSSL_cleanse(&(*s)[0], s->size());
  s->clear();
}

}  // namespace

void RestSetCryptoFault(EmRestCryptoFault eFault) { g_nFault.store(eFault); }

u32 RestSecurePassword(const std::string& strUser, const std::string& strDigestUser,
                       const std::string& strOld, const std::string& strNew,
                       std::string* pstrNonce, std::string* pstrCipher, std::string* pstrMac) {
  // One SM4 block: a longer password would be sent cut.
  if (strNew.size() > 16) return MT_REST_ERR_LIMIT;
  unsigned char abyNonce[16];
  if (g_nFault.load() == emCryptoRandom || RAND_bytes(abyNonce, sizeof(abyNonce)) != 1) {
    MtPrintf("[ CipherMessage Error] \n");
    return MT_REST_ERR_CRYPTO;
  }
  const std::string strNonce = Hex(abyNonce, sizeof(abyNonce));
  unsigned char abyHa1[32], abyK[32], abyM[32];
  std::string strA1 = strUser + ":" + strDigestUser + ":" + strOld;
  bool bOk = Sm3(strA1, abyHa1);
  Wipe(&strA1);
  std::string strHa1 = Hex(abyHa1, sizeof(abyHa1));
  std::string strKIn = strHa1 + ":" + strNonce;
  bOk = bOk && Sm3(strKIn, abyK);
  std::string strKHex = Hex(abyK, sizeof(abyK));
  std::string strMIn = strKHex + ":" + strNonce;
  bOk = bOk && Sm3(strMIn, abyM);
  Wipe(&strHa1);
  Wipe(&strKIn);
  Wipe(&strKHex);
  Wipe(&strMIn);

  unsigned char abyPlain[16] = {};
  memcpy(abyPlain, strNew.data(), strNew.size());
  unsigned char abyCipher[16] = {};
  unsigned char abyMac[EVP_MAX_MD_SIZE] = {};
  unsigned int dwMac = 0;
  if (bOk && !Sm4Ecb(abyK, abyPlain, abyCipher)) {
    MtPrintf("[ CipherMessage Error] \n");
    bOk = false;
  }
  if (bOk && (g_nFault.load() == emCryptoMac ||
              HMAC(EVP_sm3(), abyM, sizeof(abyM), abyCipher, sizeof(abyCipher), abyMac, &dwMac) ==
                  nullptr ||
              dwMac != 32)) {
    bOk = false;
  }
  OPENSSL_cleanse(abyHa1, sizeof(abyHa1));
  OPENSSL_cleanse(abyK, sizeof(abyK));
  OPENSSL_cleanse(abyM, sizeof(abyM));
  OPENSSL_cleanse(abyPlain, sizeof(abyPlain));
  if (!bOk) return MT_REST_ERR_CRYPTO;
  *pstrNonce = strNonce;
  *pstrCipher = Hex(abyCipher, sizeof(abyCipher));
  *pstrMac = Hex(abyMac, 32);
  return 0;
}
