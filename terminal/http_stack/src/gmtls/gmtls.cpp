// GM suites, the GM random source and the GM key-exchange steps.
#include "http_stack/gmtls.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cmath>
#include <cstring>

#include "gmtls/gmtls_internal.h"

namespace gmtls {
namespace {

constexpr int kNoVersion = 0;
constexpr int kTls12 = 0x0303;

// In table order; lookups by index count from the end.
const GMTLS_CIPHER kGmCiphers[] = {
    {"ECDHE-SM4-SM3", "GMTLS_ECDHE_SM4_SM3", 0x0300E011, GM_kECDHE, GM_aSM2, GM_SM4, GM_SM3,
     GMTLS1_1_VERSION, GMTLS1_1_VERSION, 128},
    {"ECC-SM4-SM3", "GMTLS_ECC_SM4_SM3", 0x0300E013, GM_kSM2, GM_aSM2, GM_SM4, GM_SM3,
     GMTLS1_1_VERSION, GMTLS1_1_VERSION, 128},
};
const GMTLS_CIPHER kSignalling[] = {
    {"TLS_EMPTY_RENEGOTIATION_INFO_SCSV", "TLS_EMPTY_RENEGOTIATION_INFO_SCSV", 0x030000FF, 0, 0,
     0, 0, kNoVersion, kNoVersion, 0},
    {"TLS_FALLBACK_SCSV", "TLS_FALLBACK_SCSV", 0x03005600, 0, 0, 0, 0, kNoVersion, kNoVersion,
     0},
};
const GMTLS_CIPHER kQknCiphers[] = {
    {"QKN-RSA-AES256-SHA256", "TLS_QKN_RSA_WITH_AES_256_CBC_SHA256", 0x0300FF01, GM_kQKN,
     GM_aRSA, GM_AES256, GM_SHA256, kTls12, kTls12, 256},
    {"QKN-SM2-SM4-SM3", "TLS_QKN_SM2_WITH_SM4_CBC_SM3", 0x0300FF02, GM_kQKN, GM_aSM2, GM_SM4,
     GM_SM3, kTls12, kTls12, 256},
    {"AQKN-AES256-SHA256", "TLS_QKN_anon_WITH_AES_256_CBC_SHA256", 0x0300FF03, GM_kQKN,
     GM_aNULL, GM_AES256, GM_SHA256, kTls12, kTls12, 256},
    {"AQKN-SM4-SM3", "TLS_QKN_anon_WITH_SM4_CBC_SM3", 0x0300FF04, GM_kQKN, GM_aNULL, GM_SM4,
     GM_SM3, kTls12, kTls12, 256},
};

template <size_t N>
const GMTLS_CIPHER* FindId(const GMTLS_CIPHER (&table)[N], uint32_t id) {
  for (const GMTLS_CIPHER& c : table)
    if (c.id == id) return &c;
  return nullptr;
}

uint32_t IdOf(const unsigned char code[2]) {
  return 0x03000000u | (static_cast<uint32_t>(code[0]) << 8) | code[1];
}

struct CodeName {
  int code;
  const char* text;
};
const CodeName kFuncNames[] = {
    {GMTLS_F_GMTLS_CONSTRUCT_CKE_ENC, "gmtls_construct_cke_enc"},
    {GMTLS_F_GMTLS_CONSTRUCT_CLIENT_KEY_EXCHANGE, "gmtls_construct_client_key_exchange"},
    {GMTLS_F_GMTLS_GET_ENC_CERT, "gmtls_get_enc_cert"},
    {GMTLS_F_GMTLS_GET_SIGN_CERT, "gmtls_get_sign_cert"},
    {GMTLS_F_GMTLS_GET_SIGN_PKEY, "gmtls_get_sign_pkey"},
    {GMTLS_F_GMTLS_CONSTRUCT_SERVER_KEY_EXCHANGE, "gmtls_construct_server_key_exchange"},
    {GMTLS_F_GMTLS_PROCESS_KEY_EXCHANGE, "gmtls_process_key_exchange"},
    {GMTLS_F_GMTLS_PROCESS_CKE_ECDH, "gmtls_process_cke_ecdh"},
    {GMTLS_F_GMTLS_PROCESS_CKE_ENC, "gmtls_process_cke_enc"},
    {GMTLS_F_GMTLS_PROCESS_CLIENT_KEY_EXCHANGE, "gmtls_process_client_key_exchange"},
    {QKN_F_SSL_CTX_USE_QT_IDENTITY, "SSL_CTX_use_qt_identity"},
    {QKN_F_TLS_CONSTRUCT_CKE_QKN, "tls_construct_cke_qkn"},
    {QKN_F_TLS_PROCESS_CKE_QKN, "tls_process_cke_qkn"},
    {QKN_F_TLS_PROCESS_SKE_QKN, "tls_process_ske_qkn"},
};
const CodeName kReasonTexts[] = {
    {GMTLS_R_BAD_ENCRYPT, "bad encrypt"},
    {GMTLS_R_MISSING_SM2_CERTIFICATE, "missing sm2 certificate"},
    {QKN_R_QT_NO_CLIENT_CB, "qt no client cb"},
};

}  // namespace

// Internal helpers shared with the QKN steps.
int GmFail(GMTLS_KX* s, int alert, int func, int reason) {
  s->err.alert = alert;
  s->err.func = func;
  s->err.reason = reason;
  ERR_clear_error();  // our record replaces whatever the library queued
  return 0;
}
void GmPut16(std::vector<unsigned char>* out, size_t v) {
  out->push_back(static_cast<unsigned char>(v >> 8));
  out->push_back(static_cast<unsigned char>(v));
}
void GmClearPremaster(GMTLS_KX* s) {
  if (!s->premaster.empty()) OPENSSL_cleanse(s->premaster.data(), s->premaster.size());
  s->premaster.clear();
}
bool GmSign(EVP_PKEY* key, const EVP_MD* md, const std::vector<unsigned char>& tbs,
            std::vector<unsigned char>* sig) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t len = 0;
  bool ok = ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, md, nullptr, key) == 1 &&
            EVP_DigestSign(ctx, nullptr, &len, tbs.data(), tbs.size()) == 1;
  if (ok) {
    sig->assign(len, 0);
    ok = EVP_DigestSign(ctx, sig->data(), &len, tbs.data(), tbs.size()) == 1;
    sig->resize(len);
  }
  EVP_MD_CTX_free(ctx);
  return ok;
}
bool GmVerify(EVP_PKEY* key, const EVP_MD* md, const std::vector<unsigned char>& tbs,
              const unsigned char* sig, size_t len) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, key) == 1 &&
            EVP_DigestVerify(ctx, sig, len, tbs.data(), tbs.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return ok;
}
std::vector<unsigned char> GmRandoms(const GMTLS_KX* s) {
  std::vector<unsigned char> tbs(s->client_random, s->client_random + 32);
  tbs.insert(tbs.end(), s->server_random, s->server_random + 32);
  return tbs;
}

unsigned gmtls_num_ciphers() { return 2; }

const GMTLS_CIPHER* gmtls_get_cipher(unsigned index) {
  return index < 2 ? &kGmCiphers[1 - index] : nullptr;
}

const GMTLS_CIPHER* gmtls_get_cipher_by_id(uint32_t id) {
  const GMTLS_CIPHER* c = FindId(kGmCiphers, id);
  return c != nullptr ? c : FindId(kSignalling, id);
}

const GMTLS_CIPHER* gmtls_get_cipher_by_char(const unsigned char code[2]) {
  return code != nullptr ? gmtls_get_cipher_by_id(IdOf(code)) : nullptr;
}

unsigned qkn_num_ciphers() { return 4; }
const GMTLS_CIPHER* qkn_get_cipher(unsigned index) {
  return index < 4 ? &kQknCiphers[index] : nullptr;
}
const GMTLS_CIPHER* qkn_get_cipher_by_char(const unsigned char code[2]) {
  return code != nullptr ? FindId(kQknCiphers, IdOf(code)) : nullptr;
}

const char* gmtls_func_name(int func) {
  for (const CodeName& n : kFuncNames)
    if (n.code == func) return n.text;
  return nullptr;
}
const char* gmtls_reason_text(int reason) {
  for (const CodeName& n : kReasonTexts)
    if (n.code == reason) return n.text;
  return nullptr;
}

EVP_PKEY* gmtls_generate_sm2_key() {
  // The "SM2" key type, not "EC" on the SM2 curve: only it signs and
  // encrypts with the SM2 schemes.
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
  EVP_PKEY* key = nullptr;
  if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) {
    EVP_PKEY_free(key);
    key = nullptr;
  }
  EVP_PKEY_CTX_free(ctx);
  ERR_clear_error();
  return key;
}

double gmtls_poker_p(const unsigned char* buf, size_t count) {
  if (buf == nullptr || count == 0) return 0.0;
  double bins[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < count; ++i)
    for (int shift = 0; shift < 8; shift += 2) bins[(buf[i] >> shift) & 3] += 1;
  double n = 4.0 * static_cast<double>(count);
  double sum = bins[0] * bins[0] + bins[1] * bins[1] + bins[2] * bins[2] + bins[3] * bins[3];
  double v = 4.0 * sum / n - n;
  double x = v / 2;
  if (x <= 0) return 1.0;
  // Q(1.5, x), the regularised upper incomplete gamma function
  return std::erfc(std::sqrt(x)) + 2.0 * std::sqrt(x / M_PI) * std::exp(-x);
}

int gmtls_rand_bytes(unsigned char* buf, size_t count) {
  if (buf == nullptr) return 0;
  if (count < 32) {
    unsigned char full[32];
    int r = gmtls_rand_bytes(full, sizeof(full));
    if (r == 1) memcpy(buf, full, count);
    OPENSSL_cleanse(full, sizeof(full));
    return r;
  }
  if (count > static_cast<size_t>(INT32_MAX)) return 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int r = RAND_bytes(buf, static_cast<int>(count));
    if (r != 1) return r;
    if (gmtls_poker_p(buf, count) >= 0.01) return 1;
  }
  return 0;
}

QKN_CONFIG::~QKN_CONFIG() { OPENSSL_free(identity); }

GMTLS_KX::GMTLS_KX(const QKN_CONFIG* qkn) {
  if (qkn == nullptr) return;
  if (qkn->identity != nullptr) qkn_identity = OPENSSL_strdup(qkn->identity);
  qkn_client_cb = qkn->client_cb;
  qkn_server_cb = qkn->server_cb;
}

GMTLS_KX::~GMTLS_KX() {
  GmClearPremaster(this);
  OPENSSL_cleanse(master_secret, sizeof(master_secret));
  EVP_PKEY_free(tmp_key);
  EVP_PKEY_free(peer_tmp);
  OPENSSL_free(qkn_identity);
  OPENSSL_free(qkn_peer);
}

EVP_PKEY* gmtls_get_sign_pkey(GMTLS_KX* s, const GMTLS_CIPHER* c, const void** md) {
  if (c != nullptr && (c->auth & GM_aSM2) && s->sign_key != nullptr) {
    if (md != nullptr) *md = EVP_sm3();
    return s->sign_key;
  }
  GmFail(s, -1, GMTLS_F_GMTLS_GET_SIGN_PKEY, ERR_R_INTERNAL_ERROR);
  return nullptr;
}

X509* gmtls_get_sign_cert(GMTLS_KX* s, const GMTLS_CIPHER* c) {
  if (c != nullptr && (c->auth & GM_aSM2) && s->sign_cert != nullptr) return s->sign_cert;
  GmFail(s, -1, GMTLS_F_GMTLS_GET_SIGN_CERT, ERR_R_INTERNAL_ERROR);
  return nullptr;
}

X509* gmtls_get_enc_cert(GMTLS_KX* s, const GMTLS_CIPHER* c) {
  if (c != nullptr && (c->kx & GM_kSM2) && s->enc_cert != nullptr) return s->enc_cert;
  GmFail(s, -1, GMTLS_F_GMTLS_GET_ENC_CERT, ERR_R_INTERNAL_ERROR);
  return nullptr;
}

namespace {

// 3-byte length and the DER of a certificate: the signed parameters of the
// SM2-encryption key exchange.
bool EncCertParams(X509* cert, std::vector<unsigned char>* params) {
  int len = i2d_X509(cert, nullptr);
  if (len <= 0 || len > 0xFFFFFF) return false;
  params->assign(3 + static_cast<size_t>(len), 0);
  (*params)[0] = static_cast<unsigned char>(len >> 16);
  (*params)[1] = static_cast<unsigned char>(len >> 8);
  (*params)[2] = static_cast<unsigned char>(len);
  unsigned char* p = params->data() + 3;
  return i2d_X509(cert, &p) == len;
}

EVP_PKEY* PeerKeyOnSm2(const unsigned char* point, size_t len) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
  EVP_PKEY* key = nullptr;
  char group[] = "SM2";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY,
                                        const_cast<unsigned char*>(point), len),
      OSSL_PARAM_construct_end(),
  };
  if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx) != 1 ||
      EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) {
    EVP_PKEY_free(key);
    key = nullptr;
  }
  EVP_PKEY_CTX_free(ctx);
  return key;
}

}  // namespace

int gmtls_construct_server_key_exchange(GMTLS_KX* s, std::vector<unsigned char>* out) {
  constexpr int F = GMTLS_F_GMTLS_CONSTRUCT_SERVER_KEY_EXCHANGE;
  if (s->cipher == nullptr || out == nullptr)
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  std::vector<unsigned char> params;
  if (s->cipher->kx & GM_kSM2) {
    X509* enc = gmtls_get_enc_cert(s, s->cipher);
    if (enc == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
    if (!EncCertParams(enc, &params)) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_BUF_LIB);
    // signed, never written: the client has the certificate
  } else if (s->cipher->kx & GM_kECDHE) {
    if (s->tmp_key != nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
    s->tmp_key = gmtls_generate_sm2_key();
    if (s->tmp_key == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_EVP_LIB);
    unsigned char* point = nullptr;
    size_t plen = EVP_PKEY_get1_encoded_public_key(s->tmp_key, &point);
    if (plen == 0 || plen > 255) {
      OPENSSL_free(point);
      return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_EC_LIB);
    }
    params = {3, 0x00, 0x00, static_cast<unsigned char>(plen)};
    params.insert(params.end(), point, point + plen);
    OPENSSL_free(point);
    out->insert(out->end(), params.begin(), params.end());
  } else {
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, SSL_R_UNKNOWN_KEY_EXCHANGE_TYPE);
  }
  EVP_PKEY* key = gmtls_get_sign_pkey(s, s->cipher, nullptr);
  if (key == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  std::vector<unsigned char> tbs = GmRandoms(s);
  tbs.insert(tbs.end(), params.begin(), params.end());
  std::vector<unsigned char> sig;
  if (!GmSign(key, EVP_sm3(), tbs, &sig) || sig.size() > static_cast<size_t>(EVP_PKEY_get_size(key)))
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  GmPut16(out, sig.size());
  out->insert(out->end(), sig.begin(), sig.end());
  return 1;
}

int gmtls_process_key_exchange(GMTLS_KX* s, const unsigned char* msg, size_t len) {
  constexpr int F = GMTLS_F_GMTLS_PROCESS_KEY_EXCHANGE;
  EVP_PKEY_free(s->peer_tmp);
  s->peer_tmp = nullptr;
  if (s->cipher == nullptr || (msg == nullptr && len > 0))
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  std::vector<unsigned char> params;
  size_t at = 0;
  if (s->cipher->kx & GM_kSM2) {
    if (s->peer_chain.size() < 2 || s->peer_chain[1] == nullptr)
      return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
    if (!EncCertParams(s->peer_chain[1], &params))
      return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_BUF_LIB);
  } else if (s->cipher->kx & GM_kECDHE) {
    if (len < 3) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_TOO_SHORT);
    if (msg[0] != 3) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_WRONG_CURVE);
    at = 3;  // the named-curve value is not checked: the curve is SM2's
    if (len < at + 1 || len < at + 1 + msg[at])
      return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_MISMATCH);
    size_t plen = msg[at];
    s->peer_tmp = PeerKeyOnSm2(msg + at + 1, plen);
    if (s->peer_tmp == nullptr) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_BAD_ECPOINT);
    at += 1 + plen;
    params.assign(msg, msg + at);
  } else if (s->cipher->kx != 0) {
    return GmFail(s, SSL_AD_UNEXPECTED_MESSAGE, F, SSL_R_UNEXPECTED_MESSAGE);
  }
  EVP_PKEY* pub = s->peer_chain.empty() || s->peer_chain[0] == nullptr
                      ? nullptr
                      : X509_get0_pubkey(s->peer_chain[0]);
  if (pub == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, SSL_R_BAD_SIGNATURE);
  if (len < at + 2) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_MISMATCH);
  size_t slen = (static_cast<size_t>(msg[at]) << 8) | msg[at + 1];
  at += 2;
  if (len - at != slen) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_MISMATCH);
  if (slen > static_cast<size_t>(EVP_PKEY_get_size(pub)))
    return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_WRONG_SIGNATURE_LENGTH);
  std::vector<unsigned char> tbs = GmRandoms(s);
  tbs.insert(tbs.end(), params.begin(), params.end());
  if (!GmVerify(pub, EVP_sm3(), tbs, msg + at, slen))
    return GmFail(s, SSL_AD_DECRYPT_ERROR, F, SSL_R_BAD_SIGNATURE);
  return 1;
}

int gmtls_construct_cke_enc(GMTLS_KX* s, std::vector<unsigned char>* out) {
  constexpr int F = GMTLS_F_GMTLS_CONSTRUCT_CKE_ENC;
  if (s->peer_chain.size() < 2 || s->peer_chain[1] == nullptr || out == nullptr)
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  EVP_PKEY* pub = X509_get0_pubkey(s->peer_chain[1]);
  GmClearPremaster(s);
  s->premaster.assign(48, 0);
  s->premaster[0] = static_cast<unsigned char>(s->client_version >> 8);
  s->premaster[1] = static_cast<unsigned char>(s->client_version);
  if (gmtls_rand_bytes(s->premaster.data() + 2, 46) != 1) {
    GmClearPremaster(s);
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_MALLOC_FAILURE);
  }
  EVP_PKEY_CTX* ctx = pub != nullptr ? EVP_PKEY_CTX_new_from_pkey(nullptr, pub, nullptr) : nullptr;
  size_t clen = 0;
  if (ctx == nullptr || EVP_PKEY_encrypt_init(ctx) != 1 ||
      EVP_PKEY_encrypt(ctx, nullptr, &clen, s->premaster.data(), s->premaster.size()) != 1) {
    EVP_PKEY_CTX_free(ctx);
    GmClearPremaster(s);
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_EVP_LIB);
  }
  std::vector<unsigned char> enc(clen);
  bool ok = EVP_PKEY_encrypt(ctx, enc.data(), &clen, s->premaster.data(), s->premaster.size()) == 1 &&
            clen <= 0xFFFF;
  EVP_PKEY_CTX_free(ctx);
  if (!ok) {
    GmClearPremaster(s);
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, GMTLS_R_BAD_ENCRYPT);
  }
  GmPut16(out, clen);
  out->insert(out->end(), enc.begin(), enc.begin() + static_cast<long>(clen));
  return 1;
}

int gmtls_construct_client_key_exchange(GMTLS_KX* s, std::vector<unsigned char>* out) {
  if (s->cipher != nullptr && (s->cipher->kx & GM_kSM2)) return gmtls_construct_cke_enc(s, out);
  // The SM2 key agreement of GM/T 0024 is not done: the suite stays unusable.
  if (s->cipher != nullptr && (s->cipher->kx & GM_kECDHE)) return 1;
  return GmFail(s, SSL_AD_INTERNAL_ERROR, GMTLS_F_GMTLS_CONSTRUCT_CLIENT_KEY_EXCHANGE,
                ERR_R_INTERNAL_ERROR);
}

int gmtls_generate_master_secret(GMTLS_KX* s) {
  if (s->premaster.empty()) return 0;
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "TLS1-PRF", nullptr);
  EVP_KDF_CTX* kctx = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
  EVP_KDF_free(kdf);
  if (kctx == nullptr) return 0;
  static const char kLabel[] = "master secret";
  std::vector<unsigned char> seed(kLabel, kLabel + sizeof(kLabel) - 1);
  seed.insert(seed.end(), s->client_random, s->client_random + 32);
  seed.insert(seed.end(), s->server_random, s->server_random + 32);
  char digest[16];
  snprintf(digest, sizeof(digest), "%s", s->cipher != nullptr && s->cipher->mac == GM_SHA256 ? "SHA256" : "SM3");
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET, s->premaster.data(),
                                        s->premaster.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SEED, seed.data(), seed.size()),
      OSSL_PARAM_construct_end(),
  };
  int ok = EVP_KDF_derive(kctx, s->master_secret, sizeof(s->master_secret), params) == 1;
  EVP_KDF_CTX_free(kctx);
  s->have_master = ok;
  return ok ? 1 : 0;
}

int gmtls_process_cke_enc(GMTLS_KX* s, const unsigned char* msg, size_t len) {
  constexpr int F = GMTLS_F_GMTLS_PROCESS_CKE_ENC;
  if (s->enc_key == nullptr)
    return GmFail(s, SSL_AD_HANDSHAKE_FAILURE, F, GMTLS_R_MISSING_SM2_CERTIFICATE);
  if (msg == nullptr || len < 2) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_MISMATCH);
  size_t clen = (static_cast<size_t>(msg[0]) << 8) | msg[1];
  if (len - 2 != clen) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_MISMATCH);
  unsigned char scratch[48];
  if (RAND_bytes(scratch, sizeof(scratch)) != 1) {
    s->err.func = F;  // fails without an alert of its own
    return 0;
  }
  OPENSSL_cleanse(scratch, sizeof(scratch));
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, s->enc_key, nullptr);
  size_t plen = 0;
  if (ctx == nullptr || EVP_PKEY_decrypt_init(ctx) != 1 ||
      EVP_PKEY_decrypt(ctx, nullptr, &plen, msg + 2, clen) != 1 || plen < 48) {
    EVP_PKEY_CTX_free(ctx);
    return GmFail(s, SSL_AD_DECRYPT_ERROR, F, SSL_R_DECRYPTION_FAILED);
  }
  std::vector<unsigned char> pms(plen);
  bool ok = EVP_PKEY_decrypt(ctx, pms.data(), &plen, msg + 2, clen) == 1 && plen == 48;
  EVP_PKEY_CTX_free(ctx);
  if (!ok) {
    OPENSSL_cleanse(pms.data(), pms.size());
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, SSL_R_DECRYPTION_FAILED);
  }
  // The version bytes are not compared with the client's: peers differ there.
  GmClearPremaster(s);
  s->premaster.assign(pms.begin(), pms.begin() + 48);
  OPENSSL_cleanse(pms.data(), pms.size());
  if (gmtls_generate_master_secret(s) != 1) {
    GmClearPremaster(s);
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
  }
  return 1;
}

int gmtls_process_cke_ecdh(GMTLS_KX* s, const unsigned char* msg, size_t len) {
  constexpr int F = GMTLS_F_GMTLS_PROCESS_CKE_ECDH;
  if (msg == nullptr || len == 0)
    return GmFail(s, SSL_AD_HANDSHAKE_FAILURE, F, SSL_R_MISSING_TMP_ECDH_KEY);
  if (len <= 2) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_TOO_SHORT);
  if (msg[0] != 3) return GmFail(s, SSL_AD_HANDSHAKE_FAILURE, F, SSL_R_LENGTH_TOO_SHORT);
  if (len < 4 || len - 4 != msg[3]) return GmFail(s, SSL_AD_DECODE_ERROR, F, SSL_R_LENGTH_MISMATCH);
  if (s->tmp_key == nullptr) return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_EVP_LIB);
  EVP_PKEY* peer = PeerKeyOnSm2(msg + 4, msg[3]);
  if (peer == nullptr) return GmFail(s, SSL_AD_HANDSHAKE_FAILURE, F, ERR_R_EC_LIB);
  EVP_PKEY_free(s->peer_tmp);
  s->peer_tmp = peer;
  if (s->peer_chain.empty() || s->peer_chain[0] == nullptr ||
      X509_get0_pubkey(s->peer_chain[0]) == nullptr)
    return GmFail(s, SSL_AD_INTERNAL_ERROR, F, GMTLS_R_MISSING_SM2_CERTIFICATE);
  // The SM2 key agreement is not done: this suite cannot complete.
  return GmFail(s, SSL_AD_INTERNAL_ERROR, F, ERR_R_INTERNAL_ERROR);
}

int gmtls_process_client_key_exchange(GMTLS_KX* s, const unsigned char* msg, size_t len) {
  if (s->cipher != nullptr && (s->cipher->kx & GM_kSM2)) return gmtls_process_cke_enc(s, msg, len);
  if (s->cipher != nullptr && (s->cipher->kx & GM_kECDHE))
    return gmtls_process_cke_ecdh(s, msg, len);
  return GmFail(s, SSL_AD_INTERNAL_ERROR, GMTLS_F_GMTLS_PROCESS_CLIENT_KEY_EXCHANGE,
                SSL_R_UNKNOWN_CIPHER_TYPE);
}

}  // namespace gmtls
