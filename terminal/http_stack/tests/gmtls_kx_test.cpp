// GM and QKN key-exchange steps between a client and a server state.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>
#include <string>
#include <vector>

#include "http_stack/gmtls.h"

using namespace gmtls;

namespace {

// Owns both objects and frees them once, so it must not be copied. The OpenSSL free functions
// accept null, which covers a certificate that was only half made.
struct KeyCert {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  ~KeyCert() {
    EVP_PKEY_free(key);
    X509_free(cert);
  }
};

// An SM2 key in a certificate signed by a throwaway P-256 issuer.
void MakeSm2Cert(KeyCert* kc, const char* cn) {
  // A failed ASSERT in a helper returns from the helper only, so the caller runs on with whatever
  // kc holds by then. This is also why the function returns void.
  kc->key = gmtls_generate_sm2_key();
  ASSERT_NE(kc->key, nullptr);
  EVP_PKEY* issuer = EVP_EC_gen("P-256");
  ASSERT_NE(issuer, nullptr);
  X509* x = X509_new();
  // The field counts from zero, so 2 means an X.509 v3 certificate.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
  // Valid from a minute ago until an hour from now, so a small clock step during the run does no
  // harm.
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  // The issuer name repeats the subject although another key signs, so the certificate does not
  // verify under its own public key.
  X509_set_issuer_name(x, name);
  // The certificate takes its own reference to the key, so kc still has to free the one it holds.
  X509_set_pubkey(x, kc->key);
  ASSERT_GT(X509_sign(x, issuer, EVP_sha256()), 0);
  EVP_PKEY_free(issuer);
  kc->cert = x;
}

// Signs tbs with SM2 over SM3. The first EVP_DigestSign call only asks for the largest size; the
// DER signature can come out shorter, so the buffer is cut to the length the second call reports.
std::vector<unsigned char> Sm2Sign(EVP_PKEY* key, const std::vector<unsigned char>& tbs) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t len = 0;
  EXPECT_EQ(EVP_DigestSignInit(ctx, nullptr, EVP_sm3(), nullptr, key), 1);
  EXPECT_EQ(EVP_DigestSign(ctx, nullptr, &len, tbs.data(), tbs.size()), 1);
  std::vector<unsigned char> sig(len);
  EXPECT_EQ(EVP_DigestSign(ctx, sig.data(), &len, tbs.data(), tbs.size()), 1);
  sig.resize(len);
  EVP_MD_CTX_free(ctx);
  return sig;
}

// Builds a client key exchange body by hand: a two-byte big-endian length, then the SM2 ciphertext
// of plain under the certificate's key. Tests use it to send the server premasters that the client
// code would not produce.
std::vector<unsigned char> Sm2Encrypt(X509* cert, const std::vector<unsigned char>& plain) {
  // X509_get0_pubkey lends the key without adding a reference, so only the context is freed below.
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, X509_get0_pubkey(cert), nullptr);
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
  EXPECT_EQ(EVP_PKEY_encrypt(ctx, nullptr, &len, plain.data(), plain.size()), 1);
  std::vector<unsigned char> out(len);
  EXPECT_EQ(EVP_PKEY_encrypt(ctx, out.data(), &len, plain.data(), plain.size()), 1);
  out.resize(len);
  EVP_PKEY_CTX_free(ctx);
  std::vector<unsigned char> msg = {static_cast<unsigned char>(len >> 8),
                                    static_cast<unsigned char>(len)};
  msg.insert(msg.end(), out.begin(), out.end());
  return msg;
}

// Each test gets a new fixture, so changes to the states, such as a flipped random byte or a
// shortened chain, do not reach the next test.
class GmKx : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeSm2Cert(&sign_, "sign");
    MakeSm2Cert(&enc_, "enc");
    // Both sides must hold the same randoms, since signatures cover them. Fixed values do: the
    // client random is 0 to 31 and the server random 100 to 131.
    for (GMTLS_KX* s : {&server_, &client_}) {
      for (int i = 0; i < 32; ++i) {
        s->client_random[i] = static_cast<unsigned char>(i);
        s->server_random[i] = static_cast<unsigned char>(100 + i);
      }
    }
    server_.sign_key = sign_.key;
    server_.sign_cert = sign_.cert;
    server_.enc_key = enc_.key;
    server_.enc_cert = enc_.cert;
    // The order matters: signing certificate first, encryption certificate second.
    // EccSuiteFailures drops the second and the client can no longer encrypt its premaster.
    client_.peer_chain = {sign_.cert, enc_.cert};
  }
  // Selects the suite by its table name for both sides at once. An unknown name fails the
  // assertion before either cipher is set, but ends only this helper, not the test.
  void Use(const char* name) {
    const GMTLS_CIPHER* c = nullptr;
    for (unsigned i = 0; i < gmtls_num_ciphers(); ++i)
      if (strcmp(gmtls_get_cipher(i)->name, name) == 0) c = gmtls_get_cipher(i);
    ASSERT_NE(c, nullptr);
    server_.cipher = client_.cipher = c;
  }
  // Client random then server random, 64 bytes: the start of the data a ServerKeyExchange
  // signature covers, with the key parameters following.
  std::vector<unsigned char> Randoms() const {
    std::vector<unsigned char> t(server_.client_random, server_.client_random + 32);
    t.insert(t.end(), server_.server_random, server_.server_random + 32);
    return t;
  }
  // Declared before the states so that the keys and certificates outlive the states that point to
  // them.
  KeyCert sign_, enc_;
  GMTLS_KX server_, client_;
};

TEST_F(GmKx, EccSuiteAgreesOnTheMasterSecret) {
  Use("ECC-SM4-SM3");
  std::vector<unsigned char> ske, cke;
  ASSERT_EQ(gmtls_construct_server_key_exchange(&server_, &ske), 1);
  ASSERT_EQ(gmtls_process_key_exchange(&client_, ske.data(), ske.size()), 1);
  ASSERT_EQ(gmtls_construct_client_key_exchange(&client_, &cke), 1);
  // The client makes the 48-byte premaster itself: version bytes 0x01 0x01 first, then the rest.
  // The server learns it only by decrypting cke.
  ASSERT_EQ(client_.premaster.size(), 48u);
  EXPECT_EQ(client_.premaster[0], 0x01);
  EXPECT_EQ(client_.premaster[1], 0x01);
  // On the server this one call both recovers the premaster and derives the master secret. The
  // client has to call gmtls_generate_master_secret itself.
  ASSERT_EQ(gmtls_process_client_key_exchange(&server_, cke.data(), cke.size()), 1);
  EXPECT_EQ(server_.premaster, client_.premaster);
  ASSERT_EQ(gmtls_generate_master_secret(&client_), 1);
  EXPECT_TRUE(server_.have_master);
  EXPECT_EQ(memcmp(server_.master_secret, client_.master_secret, 48), 0);

  // a signature over other randoms is refused
  client_.client_random[0] ^= 1;
  // Only the client's copy of the random changed, its first byte going from 0 to 1, so the same
  // signed bytes no longer match.
  EXPECT_EQ(gmtls_process_key_exchange(&client_, ske.data(), ske.size()), 0);
  EXPECT_EQ(client_.err.alert, SSL_AD_DECRYPT_ERROR);
  EXPECT_EQ(client_.err.reason, SSL_R_BAD_SIGNATURE);
}

TEST_F(GmKx, EccSuiteFailures) {
  Use("ECC-SM4-SM3");
  std::vector<unsigned char> out;
  // With the encryption certificate gone there is no key to encrypt to; the call must fail and
  // write nothing.
  client_.peer_chain = {sign_.cert};
  EXPECT_EQ(gmtls_construct_client_key_exchange(&client_, &out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(client_.err.func, GMTLS_F_GMTLS_CONSTRUCT_CKE_ENC);
  EXPECT_STREQ(gmtls_func_name(client_.err.func), "gmtls_construct_cke_enc");
  EXPECT_EQ(gmtls_process_key_exchange(&client_, nullptr, 0), 0);

  // trailing bytes after the signature
  client_.peer_chain = {sign_.cert, enc_.cert};
  ASSERT_EQ(gmtls_construct_server_key_exchange(&server_, &out), 1);
  // The message is now one byte longer than its length field says. That is reported as a decode
  // error with its own reason, not as a bad signature.
  out.push_back(0);
  EXPECT_EQ(gmtls_process_key_exchange(&client_, out.data(), out.size()), 0);
  EXPECT_EQ(client_.err.alert, SSL_AD_DECODE_ERROR);
  EXPECT_EQ(client_.err.reason, SSL_R_LENGTH_MISMATCH);

  // no encryption certificate on the server
  GMTLS_KX bare;
  bare.cipher = server_.cipher;
  bare.sign_key = sign_.key;
  out.clear();
  EXPECT_EQ(gmtls_construct_server_key_exchange(&bare, &out), 0);
  EXPECT_EQ(bare.err.alert, SSL_AD_INTERNAL_ERROR);
  // The message is null too, yet the reason names the certificate, so that check comes before the
  // message is read.
  EXPECT_EQ(gmtls_process_client_key_exchange(&bare, nullptr, 0), 0);
  EXPECT_EQ(bare.err.reason, GMTLS_R_MISSING_SM2_CERTIFICATE);
  EXPECT_STREQ(gmtls_reason_text(bare.err.reason), "missing sm2 certificate");

  // Both cases decrypt to something other than 48 bytes and share one reason; the alert tells how
  // far the server got. The 16-byte one falls at the size query, the 60-byte one only after
  // decryption.
  struct Case {
    std::vector<unsigned char> plain;
    int alert;
  } cases[] = {
      {std::vector<unsigned char>(16, 1), SSL_AD_DECRYPT_ERROR},   // reported size < 48
      {std::vector<unsigned char>(60, 1), SSL_AD_INTERNAL_ERROR},  // decrypts to 60
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> msg = Sm2Encrypt(enc_.cert, c.plain);
    EXPECT_EQ(gmtls_process_client_key_exchange(&server_, msg.data(), msg.size()), 0);
    EXPECT_EQ(server_.err.alert, c.alert) << c.plain.size();
    EXPECT_EQ(server_.err.reason, SSL_R_DECRYPTION_FAILED);
  }
  // The length field 3 agrees with the three bytes that follow, so this fails as ciphertext and
  // not as framing.
  std::vector<unsigned char> junk = {0, 3, 1, 2, 3};
  EXPECT_EQ(gmtls_process_client_key_exchange(&server_, junk.data(), junk.size()), 0);
  // Announces nine bytes and carries one, which is a framing fault.
  junk = {0, 9, 1};
  EXPECT_EQ(gmtls_process_client_key_exchange(&server_, junk.data(), junk.size()), 0);
  EXPECT_EQ(server_.err.reason, SSL_R_LENGTH_MISMATCH);

  // another version in the premaster is accepted
  std::vector<unsigned char> pms(48, 7);
  // The client would write 0x01 0x01 here. The server does not compare the version and keeps all
  // 48 bytes as received.
  pms[0] = 0x03;
  pms[1] = 0x03;
  std::vector<unsigned char> msg = Sm2Encrypt(enc_.cert, pms);
  EXPECT_EQ(gmtls_process_client_key_exchange(&server_, msg.data(), msg.size()), 1);
  EXPECT_EQ(server_.premaster, pms);
}

TEST_F(GmKx, EcdheServerKeyExchange) {
  Use("ECDHE-SM4-SM3");
  std::vector<unsigned char> ske;
  ASSERT_EQ(gmtls_construct_server_key_exchange(&server_, &ske), 1);
  ASSERT_GT(ske.size(), 4u);
  // Layout: curve type 3 (named curve), a two-byte curve value sent as 0, a point length byte, the
  // point, then the signature with its own two-byte length.
  EXPECT_EQ(ske[0], 3);
  EXPECT_EQ(ske[1], 0);
  EXPECT_EQ(ske[2], 0);
  ASSERT_EQ(gmtls_process_key_exchange(&client_, ske.data(), ske.size()), 1);
  EXPECT_NE(client_.peer_tmp, nullptr);
  // a second ServerKeyExchange from the same state is refused
  std::vector<unsigned char> again;
  EXPECT_EQ(gmtls_construct_server_key_exchange(&server_, &again), 0);

  // The curve value is skipped: 0x0017 signed by the server is accepted;
  // curve type 1 is not.
  std::vector<unsigned char> params(ske.begin(), ske.begin() + 4 + ske[3]);
  // Changes the low byte of the curve value. The old signature covered it, so the message has to
  // be signed again below.
  params[2] = 0x17;
  std::vector<unsigned char> tbs = Randoms();
  tbs.insert(tbs.end(), params.begin(), params.end());
  std::vector<unsigned char> sig = Sm2Sign(sign_.key, tbs);
  std::vector<unsigned char> msg = params;
  // The signature length goes in big-endian: 71 bytes would be written as 0x00 0x47.
  msg.push_back(static_cast<unsigned char>(sig.size() >> 8));
  msg.push_back(static_cast<unsigned char>(sig.size()));
  msg.insert(msg.end(), sig.begin(), sig.end());
  EXPECT_EQ(gmtls_process_key_exchange(&client_, msg.data(), msg.size()), 1);
  // This spoils the signature as well, but the reason is the curve, so the curve type is checked
  // first.
  msg[0] = 1;
  EXPECT_EQ(gmtls_process_key_exchange(&client_, msg.data(), msg.size()), 0);
  EXPECT_EQ(client_.err.reason, SSL_R_WRONG_CURVE);
  EXPECT_EQ(client_.err.alert, SSL_AD_DECODE_ERROR);
  // a point that is not on the curve
  msg[0] = 3;
  // Index 4 is the point's format byte and 5 the first byte of x, so the point keeps its shape but
  // leaves the curve. It too is refused before the signature is looked at.
  msg[5] ^= 0x55;
  EXPECT_EQ(gmtls_process_key_exchange(&client_, msg.data(), msg.size()), 0);
  EXPECT_EQ(client_.err.reason, SSL_R_BAD_ECPOINT);
  // Two bytes end inside the curve value, before the point length.
  std::vector<unsigned char> shorter = {3, 0};
  EXPECT_EQ(gmtls_process_key_exchange(&client_, shorter.data(), shorter.size()), 0);
  EXPECT_EQ(client_.err.reason, SSL_R_LENGTH_TOO_SHORT);

  // The key agreement is not done: the client writes nothing, the server ends
  // with an internal error after its checks.
  std::vector<unsigned char> cke;
  EXPECT_EQ(gmtls_construct_client_key_exchange(&client_, &cke), 1);
  EXPECT_TRUE(cke.empty());
  EXPECT_EQ(gmtls_process_client_key_exchange(&server_, nullptr, 0), 0);
  EXPECT_EQ(server_.err.reason, SSL_R_MISSING_TMP_ECDH_KEY);
  // The client's message has the same layout as the server's parameters, so the server's own part
  // without the signature serves as a well-formed one.
  std::vector<unsigned char> point(ske.begin(), ske.begin() + 4 + ske[3]);
  // Stands for a client certificate; the chain on the server side was empty until here.
  server_.peer_chain = {sign_.cert};
  EXPECT_EQ(gmtls_process_client_key_exchange(&server_, point.data(), point.size()), 0);
  EXPECT_EQ(server_.err.alert, SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(server_.err.reason, ERR_R_INTERNAL_ERROR);
  // The server answers a wrong curve type with a handshake failure, whereas the client above uses
  // a decode error.
  point[0] = 2;
  EXPECT_EQ(gmtls_process_client_key_exchange(&server_, point.data(), point.size()), 0);
  EXPECT_EQ(server_.err.alert, SSL_AD_HANDSHAKE_FAILURE);
}

TEST(GmTables, LookupsAndSlots) {
  EXPECT_EQ(gmtls_num_ciphers(), 2u);
  EXPECT_STREQ(gmtls_get_cipher(0)->name, "ECC-SM4-SM3");
  EXPECT_STREQ(gmtls_get_cipher(1)->name, "ECDHE-SM4-SM3");
  // An index equal to the count gives null, so loops may run up to gmtls_num_ciphers and no
  // further.
  EXPECT_EQ(gmtls_get_cipher(2), nullptr);
  const unsigned char ecdhe[2] = {0xE0, 0x11}, ecc[2] = {0xE0, 0x13}, scsv[2] = {0x56, 0x00},
                      other[2] = {0x00, 0x2F};
  EXPECT_STREQ(gmtls_get_cipher_by_char(ecdhe)->stdname, "GMTLS_ECDHE_SM4_SM3");
  EXPECT_STREQ(gmtls_get_cipher_by_char(ecc)->stdname, "GMTLS_ECC_SM4_SM3");
  // The two signalling values are found by code or id but are not among the two entries that
  // gmtls_num_ciphers counts.
  EXPECT_STREQ(gmtls_get_cipher_by_char(scsv)->name, "TLS_FALLBACK_SCSV");
  // An id is 0x03000000 plus the two-byte code, so code 0x00FF becomes 0x030000FF.
  EXPECT_STREQ(gmtls_get_cipher_by_id(0x030000FF)->name, "TLS_EMPTY_RENEGOTIATION_INFO_SCSV");
  EXPECT_EQ(gmtls_get_cipher_by_char(other), nullptr);
  // Code 0xE012 lies between the two known suites and has no entry.
  EXPECT_EQ(gmtls_get_cipher_by_id(0x0300E012), nullptr);
  EXPECT_EQ(qkn_num_ciphers(), 4u);
  const unsigned char q2[2] = {0xFF, 0x02};
  EXPECT_STREQ(qkn_get_cipher_by_char(q2)->name, "QKN-SM2-SM4-SM3");
  // The last QKN entry has no authentication; the anonymous tests below pick it by this index.
  EXPECT_EQ(qkn_get_cipher(3)->auth, static_cast<uint32_t>(GM_aNULL));

  // A fresh state holds no keys or certificates, so each getter returns null, and err.func names
  // the getter that failed.
  GMTLS_KX s;
  EXPECT_EQ(gmtls_get_sign_pkey(&s, gmtls_get_cipher(0), nullptr), nullptr);
  EXPECT_EQ(s.err.func, GMTLS_F_GMTLS_GET_SIGN_PKEY);
  EXPECT_EQ(gmtls_get_sign_cert(&s, gmtls_get_cipher(0)), nullptr);
  EXPECT_EQ(gmtls_get_enc_cert(&s, gmtls_get_cipher(1)), nullptr);
  EXPECT_EQ(s.err.func, GMTLS_F_GMTLS_GET_ENC_CERT);
}

TEST(GmRandom, PokerTestAndShortCounts) {
  // 0x1B is 00 01 10 11 in binary, so 64 bytes hold 256 groups, 64 of each value: a perfectly even
  // spread.
  std::vector<unsigned char> even(64, 0x1B);  // every 2-bit value equally often
  EXPECT_GE(gmtls_poker_p(even.data(), even.size()), 0.99);
  // Here all 256 groups have the value 0, the most uneven spread there is.
  std::vector<unsigned char> zeros(64, 0);
  EXPECT_LT(gmtls_poker_p(zeros.data(), zeros.size()), 0.01);
  unsigned char small[5] = {};
  EXPECT_EQ(gmtls_rand_bytes(small, sizeof(small)), 1);
  std::vector<unsigned char> big(4096);
  EXPECT_EQ(gmtls_rand_bytes(big.data(), big.size()), 1);
  EXPECT_EQ(gmtls_rand_bytes(nullptr, 4), 0);
}

// ---------------------------------------------------------------- QKN

unsigned g_clientResult = 48;
// ClientCb takes no user argument, so it is steered through these globals. They keep their values
// between tests, so a test has to set both before it uses the callback.
bool g_clientEmptiesIdentity = false;
// The identity buffer arrives already holding the configured client identity; the callback may
// change it. The return value is the key length in bytes.
unsigned ClientCb(GMTLS_KX*, const char* hint, char* identity, unsigned room, unsigned char* psk,
                  unsigned pskRoom) {
  EXPECT_STREQ(hint, "server-hint");
  // Matches the longest identity the setter accepts, 128 characters.
  EXPECT_EQ(room, 128u);
  if (g_clientEmptiesIdentity) identity[0] = '\0';
  // Fills all the room whatever length is returned. The byte must be the one ServerCb writes, or
  // the two master secrets differ.
  memset(psk, 0x42, pskRoom);
  return g_clientResult;
}
unsigned ServerCb(GMTLS_KX*, const char* identity, unsigned char* psk, unsigned pskRoom) {
  EXPECT_STREQ(identity, "client-id");
  memset(psk, 0x42, pskRoom);
  return 48;
}

TEST(Qkn, IdentitySetting) {
  QKN_CONFIG cfg;
  GMTLS_ERROR err;
  EXPECT_EQ(SSL_CTX_use_qt_identity(&cfg, "first", &err), 1);
  std::string id129(129, 'i');
  // One character over the limit is refused, and the earlier identity stays in place.
  EXPECT_EQ(SSL_CTX_use_qt_identity(&cfg, id129.c_str(), &err), 0);
  EXPECT_EQ(err.func, QKN_F_SSL_CTX_USE_QT_IDENTITY);
  EXPECT_EQ(err.reason, SSL_R_DATA_LENGTH_TOO_LONG);
  EXPECT_STREQ(cfg.identity, "first");
  std::string id128(128, 'i');
  EXPECT_EQ(SSL_CTX_use_qt_identity(&cfg, id128.c_str(), nullptr), 1);
  // Compares text, since one side is a std::string; the copy check below compares two pointers and
  // so proves that the state has its own buffer.
  EXPECT_EQ(cfg.identity, id128);
  GMTLS_KX copy(&cfg);
  EXPECT_EQ(copy.qkn_identity, id128);
  EXPECT_NE(copy.qkn_identity, cfg.identity);
  // Null clears the identity and counts as success.
  EXPECT_EQ(SSL_CTX_use_qt_identity(&cfg, nullptr, nullptr), 1);
  EXPECT_EQ(cfg.identity, nullptr);
}

TEST(Qkn, AnonymousSuiteAgreesOnTheMasterSecret) {
  QKN_CONFIG scfg, ccfg;
  // The same setting plays two parts: the server sends its identity as the hint, the client sends
  // its own to be looked up.
  SSL_CTX_use_qt_identity(&scfg, "server-hint", nullptr);
  SSL_CTX_use_qt_identity(&ccfg, "client-id", nullptr);
  scfg.server_cb = ServerCb;
  ccfg.client_cb = ClientCb;
  GMTLS_KX server(&scfg), client(&ccfg);
  // No certificate or key is set on either side, since this suite signs nothing; the shared key
  // comes from the two callbacks.
  server.cipher = client.cipher = qkn_get_cipher(3);
  std::vector<unsigned char> ske, cke;
  ASSERT_EQ(qkn_construct_server_key_exchange(&server, &ske), 1);
  // The message opens with the version bytes 0x01 0x00, then a two-byte hint length and the hint.
  EXPECT_EQ(ske[0], 0x01);
  EXPECT_EQ(ske[1], 0x00);
  ASSERT_EQ(tls_process_ske_qkn(&client, ske.data(), ske.size()), 1);
  EXPECT_STREQ(client.qkn_peer, "server-hint");
  // Set here so that the result does not depend on which tests ran before.
  g_clientResult = 48;
  g_clientEmptiesIdentity = false;
  ASSERT_EQ(tls_construct_cke_qkn(&client, &cke), 1);
  ASSERT_EQ(tls_process_cke_qkn(&server, cke.data(), cke.size()), 1);
  EXPECT_STREQ(server.qkn_peer, "client-id");
  ASSERT_EQ(gmtls_generate_master_secret(&client), 1);
  EXPECT_EQ(memcmp(server.master_secret, client.master_secret, 48), 0);

  // extra data after an anonymous hint
  ske.push_back(9);
  EXPECT_EQ(tls_process_ske_qkn(&client, ske.data(), ske.size()), 0);
  EXPECT_EQ(client.err.reason, SSL_R_EXTRA_DATA_IN_MESSAGE);
}

TEST(Qkn, MessageAndCallbackFailures) {
  QKN_CONFIG ccfg;
  SSL_CTX_use_qt_identity(&ccfg, "client-id", nullptr);
  GMTLS_KX client(&ccfg);
  client.cipher = qkn_get_cipher(3);
  // The rows are: a message cut inside the version, version 0x0101, a hint length of 5 with one
  // byte present, and an empty hint. The last shares its reason with hints that are too long.
  struct Case {
    std::vector<unsigned char> msg;
    int alert;
    int reason;
  } cases[] = {
      {{0x01}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT},
      {{0x01, 0x01, 0x00, 0x01, 'h'}, SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_VERSION_NUMBER},
      {{0x01, 0x00, 0x00, 0x05, 'h'}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {{0x01, 0x00, 0x00, 0x00}, SSL_AD_HANDSHAKE_FAILURE, SSL_R_DATA_LENGTH_TOO_LONG},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tls_process_ske_qkn(&client, c.msg.data(), c.msg.size()), 0);
    EXPECT_EQ(client.err.alert, c.alert);
    EXPECT_EQ(client.err.reason, c.reason);
    // A refused message must not leave a hint behind.
    EXPECT_EQ(client.qkn_peer, nullptr);
  }
  std::vector<unsigned char> longHint = {0x01, 0x00, 0x00, 129};
  // Keeps the four header bytes and appends 129 letters, so the length field is right and only the
  // 128 limit is broken.
  longHint.resize(4 + 129, 'h');
  EXPECT_EQ(tls_process_ske_qkn(&client, longHint.data(), longHint.size()), 0);
  EXPECT_EQ(client.err.reason, SSL_R_DATA_LENGTH_TOO_LONG);

  std::vector<unsigned char> out;
  // The configuration has no client callback. No hint has been accepted yet either, but the reason
  // names the callback.
  EXPECT_EQ(tls_construct_cke_qkn(&client, &out), 0);
  EXPECT_EQ(client.err.reason, QKN_R_QT_NO_CLIENT_CB);
  EXPECT_STREQ(gmtls_reason_text(client.err.reason), "qt no client cb");
  // 11 is the length of "server-hint", the text ClientCb expects. The state still accepts a good
  // message after the failures above.
  std::vector<unsigned char> hint = {0x01, 0x00, 0x00, 11};
  hint.insert(hint.end(), {'s', 'e', 'r', 'v', 'e', 'r', '-', 'h', 'i', 'n', 't'});
  ASSERT_EQ(tls_process_ske_qkn(&client, hint.data(), hint.size()), 1);
  client.qkn_client_cb = ClientCb;
  // The key must be exactly 48 bytes; 32 is refused and no premaster is kept.
  g_clientResult = 32;
  g_clientEmptiesIdentity = false;
  EXPECT_EQ(tls_construct_cke_qkn(&client, &out), 0);
  EXPECT_EQ(client.err.alert, SSL_AD_INTERNAL_ERROR);
  EXPECT_TRUE(client.premaster.empty());
  // The key length is right again, so only the emptied identity can cause this failure.
  g_clientResult = 48;
  g_clientEmptiesIdentity = true;
  EXPECT_EQ(tls_construct_cke_qkn(&client, &out), 0);
  EXPECT_TRUE(out.empty());
  g_clientEmptiesIdentity = false;

  // Made without a configuration, so it has neither an identity to send as hint nor a server
  // callback.
  GMTLS_KX noId;
  noId.cipher = qkn_get_cipher(3);
  EXPECT_EQ(qkn_construct_server_key_exchange(&noId, &out), 0);
  EXPECT_EQ(noId.err.alert, SSL_AD_INTERNAL_ERROR);
  // Well formed: version, length 2, then "id". The failure therefore comes from the missing
  // callback and not from parsing.
  std::vector<unsigned char> cke = {0x01, 0x00, 0x00, 0x02, 'i', 'd'};
  EXPECT_EQ(tls_process_cke_qkn(&noId, cke.data(), cke.size()), 0);  // no server callback
}

TEST(Qkn, SignedSuitesVerifyTheHint) {
  KeyCert sign;
  MakeSm2Cert(&sign, "qkn");
  QKN_CONFIG scfg;
  SSL_CTX_use_qt_identity(&scfg, "server-hint", nullptr);
  GMTLS_KX server(&scfg), client;
  server.cipher = client.cipher = qkn_get_cipher(1);  // SM2-authenticated
  server.sign_key = sign.key;
  // The client takes the key that checks the signature from the first certificate of the chain.
  client.peer_chain = {sign.cert};
  std::vector<unsigned char> ske;
  ASSERT_EQ(qkn_construct_server_key_exchange(&server, &ske), 1);
  ASSERT_EQ(tls_process_ske_qkn(&client, ske.data(), ske.size()), 1);
  // Index 4 is the first hint byte, so this turns the 'e' of "server" into 'd'. The lengths still
  // fit, and only the signature can reveal the change.
  ske[5] ^= 1;  // the hint changed under the signature
  EXPECT_EQ(tls_process_ske_qkn(&client, ske.data(), ske.size()), 0);
  EXPECT_EQ(client.err.reason, SSL_R_BAD_SIGNATURE);
}

}  // namespace
