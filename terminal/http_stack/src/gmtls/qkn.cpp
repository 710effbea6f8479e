// QKN: a premaster handed over by the application, keyed by the identity
// the client sends and the hint the server sends.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>

#include "gmtls/gmtls_internal.h"
#include "http_stack/gmtls.h"

namespace gmtls {
namespace {

// Builds and reads the server and client key exchange messages, which share one prefix: two
// version bytes, a two-byte length with the high byte first, and the identity text. On a signed
// suite the server message goes on with scheme, signature length and a signature over both randoms
// and that prefix. The identity read from the other side is kept in qkn_peer and given to the
// application's callback, which fills the premaster. The client therefore has to process the
// server's message before it constructs its own.
constexpr unsigned char kQknVersion[2] = {0x01, 0x00};
// TLS 1.2 signature schemes of the signed QKN suites.
constexpr uint16_t kSigSm2Sm3 = 0x0708;
constexpr uint16_t kSigRsaPkcs1Sha256 = 0x0401;

// A null cipher counts as unsigned, so s->cipher may be dereferenced once this has returned true.
bool Signed(const GMTLS_CIPHER* c) { return c != nullptr && (c->auth & (GM_aSM2 | GM_aRSA)); }

// Reads version, 2-byte length and that many bytes into a NUL-terminated
// copy; returns the bytes consumed or 0 after recording the failure.
size_t ReadIdentity(GMTLS_KX* s, int func, const unsigned char* msg, size_t len, char** out) {
  // GmFail's 0 doubles as "nothing consumed". A success is at least 5, since an empty identity is
  // refused, so the two can't be mixed up.
  if (msg == nullptr || len < 2) return GmFail(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_TOO_SHORT);
  if (msg[0] != kQknVersion[0] || msg[1] != kQknVersion[1])
    return GmFail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_WRONG_VERSION_NUMBER);
  if (len < 4) return GmFail(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
  size_t n = (static_cast<size_t>(msg[2]) << 8) | msg[3];
  // len is at least 4 here, so the subtraction can't wrap. For 01 00 00 03 61 62 63, n is 3, len -
  // 4 is 3 and the result is 7. Bytes beyond the identity are left for the caller to judge.
  if (len - 4 < n) return GmFail(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
  // From here on a failure leaves *out null, while the failures above keep the earlier identity.
  OPENSSL_free(*out);
  *out = nullptr;
  if (n > QKN_MAX_IDENTITY || n == 0)
    return GmFail(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_DATA_LENGTH_TOO_LONG);
  // A zero byte inside would make the C string shorter than the n bytes that were received.
  if (memchr(msg + 4, 0, n) != nullptr)  // an identity is text
    return GmFail(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_DATA);
  *out = OPENSSL_strndup(reinterpret_cast<const char*>(msg + 4), n);
  if (*out == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
  return 4 + n;
}

}  // namespace

int SSL_CTX_use_qt_identity(QKN_CONFIG* cfg, const char* identity, GMTLS_ERROR* err) {
  if (cfg == nullptr) return 0;
  // strnlen looks at one byte more than the limit at most, so an overlong text is caught without
  // reading to its end.
  if (identity != nullptr && strnlen(identity, QKN_MAX_IDENTITY + 1) > QKN_MAX_IDENTITY) {
    if (err != nullptr) *err = GMTLS_ERROR{-1, QKN_F_SSL_CTX_USE_QT_IDENTITY, SSL_R_DATA_LENGTH_TOO_LONG};
    return 0;
  }
  char* copy = nullptr;
  // The copy is made before the old identity is freed, so a failed allocation leaves cfg as it
  // was. A null identity clears the setting.
  if (identity != nullptr && (copy = OPENSSL_strdup(identity)) == nullptr) return 0;
  OPENSSL_free(cfg->identity);
  cfg->identity = copy;
  return 1;
}

int qkn_construct_server_key_exchange(GMTLS_KX* s, std::vector<unsigned char>* out) {
  constexpr int F = GMTLS_F_GMTLS_CONSTRUCT_SERVER_KEY_EXCHANGE;
  size_t n = s->qkn_identity != nullptr ? strlen(s->qkn_identity) : 0;
  if (out == nullptr || n == 0 || n > QKN_MAX_IDENTITY)
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  // The parameters are built apart from out because the same bytes are both sent and signed.
  std::vector<unsigned char> params(kQknVersion, kQknVersion + 2);
  GmPut16(&params, n);
  params.insert(params.end(), s->qkn_identity, s->qkn_identity + n);
  // This happens before signing, so out may already hold these bytes when a later step returns 0.
  out->insert(out->end(), params.begin(), params.end());
  if (!Signed(s->cipher)) return 1;
  if (s->sign_key == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  bool sm2 = (s->cipher->auth & GM_aSM2) != 0;
  std::vector<unsigned char> tbs = GmRandoms(s);
  tbs.insert(tbs.end(), params.begin(), params.end());
  std::vector<unsigned char> sig;
  if (!GmSign(s->sign_key, sm2 ? EVP_sm3() : EVP_sha256(), tbs, &sig))
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  GmPut16(out, sm2 ? kSigSm2Sm3 : kSigRsaPkcs1Sha256);
  GmPut16(out, sig.size());
  out->insert(out->end(), sig.begin(), sig.end());
  return 1;
}

int tls_process_ske_qkn(GMTLS_KX* s, const unsigned char* msg, size_t len) {
  constexpr int F = QKN_F_TLS_PROCESS_SKE_QKN;
  size_t at = ReadIdentity(s, F, msg, len, &s->qkn_peer);
  if (at == 0) return 0;
  if (!Signed(s->cipher)) {
    // Without a signature the identity has to be the end of the message.
    if (at != len) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_EXTRA_DATA_IN_MESSAGE);
    return 1;
  }
  // Both signed suites are verified (the RSA one too, so it is usable).
  bool sm2 = (s->cipher->auth & GM_aSM2) != 0;
  if (len - at < 4) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_MISMATCH);
  uint16_t scheme = static_cast<uint16_t>((msg[at] << 8) | msg[at + 1]);
  size_t slen = (static_cast<size_t>(msg[at + 2]) << 8) | msg[at + 3];
  // The signature must fill the rest exactly: with at 7 and len 75, slen has to be 64.
  if (len - at - 4 != slen) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_MISMATCH);
  // The suite decides which scheme is acceptable; the peer's value is only compared with it.
  if (scheme != (sm2 ? kSigSm2Sm3 : kSigRsaPkcs1Sha256))
    return GmFail(s, SSL_AD_ILLEGAL_PARAMETER, F, SSL_R_BAD_SIGNATURE);
  // The key comes from the first certificate of peer_chain, so the chain must be in place before
  // this step. The pointer is borrowed from the certificate and must not be freed here.
  EVP_PKEY* pub = s->peer_chain.empty() || s->peer_chain[0] == nullptr
                      ? nullptr
                      : X509_get0_pubkey(s->peer_chain[0]);
  if (pub == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, SSL_R_BAD_SIGNATURE);
  std::vector<unsigned char> tbs = GmRandoms(s);
  // The prefix is hashed as it was received, after the randoms, in the order in which the server
  // signed it.
  tbs.insert(tbs.end(), msg, msg + at);
  if (!GmVerify(pub, sm2 ? EVP_sm3() : EVP_sha256(), tbs, msg + at + 4, slen))
    return GmFail(s, SSL_AD_DECRYPT_ERROR, F, SSL_R_BAD_SIGNATURE);
  return 1;
}

int tls_construct_cke_qkn(GMTLS_KX* s, std::vector<unsigned char>* out) {
  constexpr int F = QKN_F_TLS_CONSTRUCT_CKE_QKN;
  if (s->qkn_client_cb == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, QKN_R_QT_NO_CLIENT_CB);
  if (s->qkn_identity == nullptr || out == nullptr)
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  char identity[QKN_MAX_IDENTITY + 1] = {};
  // The callback works on a copy it may change, and the changed text is what gets sent. The extra
  // zeroed byte keeps an identity of full length terminated.
  strncpy(identity, s->qkn_identity, QKN_MAX_IDENTITY);
  GmClearPremaster(s);
  s->premaster.assign(QKN_PREMASTER_LEN, 0);
  unsigned got = s->qkn_client_cb(s, s->qkn_peer, identity, QKN_MAX_IDENTITY, s->premaster.data(),
                                  QKN_PREMASTER_LEN);
  identity[QKN_MAX_IDENTITY] = '\0';  // whatever the callback wrote
  size_t n = strlen(identity);
  if (got != QKN_PREMASTER_LEN || n == 0) {
    GmClearPremaster(s);
    OPENSSL_cleanse(identity, sizeof(identity));
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  }
  // out is first touched here, so a missing or failing callback leaves it unchanged.
  out->insert(out->end(), kQknVersion, kQknVersion + 2);
  GmPut16(out, n);
  out->insert(out->end(), identity, identity + n);
  return 1;
}

int tls_process_cke_qkn(GMTLS_KX* s, const unsigned char* msg, size_t len) {
  constexpr int F = QKN_F_TLS_PROCESS_CKE_QKN;
  size_t at = ReadIdentity(s, F, msg, len, &s->qkn_peer);
  if (at == 0) return 0;
  if (at != len) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_MISMATCH);
  if (s->qkn_server_cb == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  GmClearPremaster(s);
  s->premaster.assign(QKN_PREMASTER_LEN, 0);
  unsigned got = s->qkn_server_cb(s, s->qkn_peer, s->premaster.data(), QKN_PREMASTER_LEN);
  // The callback has to report the full length; a shorter premaster is wiped, not used.
  if (got != QKN_PREMASTER_LEN) {
    GmClearPremaster(s);
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  }
  // The server derives the master secret in this same step, whereas the client's step above stops
  // at the premaster.
  if (gmtls_generate_master_secret(s) != 1) {
    GmClearPremaster(s);
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  }
  return 1;
}

}  // namespace gmtls
