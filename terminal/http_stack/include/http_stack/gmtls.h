// National-cipher TLS code that stands on its own over OpenSSL 3's public
// interface: the suite tables (GM and QKN), the GM random source with its
// poker test, SM2 key generation, and the key-exchange computations of the
// GM version (ServerKeyExchange and ClientKeyExchange, both sides) and of
// QKN, each over an explicit handshake state rather than a library
// connection.
//
// OpenSSL 3 cannot take a new protocol version, suites or handshake steps
// from outside its own source, so nothing here is wired into a TLS session:
// the HTTP client's TLS adapter never offers these suites.
//
// Thread safety: the tables are constant; a GMTLS_KX belongs to one thread.
// Failures: steps return 1 on success and 0 after recording, in the state's
// `err`, the alert to send, the function code and the reason code.
#ifndef HTTP_STACK_GMTLS_H
#define HTTP_STACK_GMTLS_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct evp_pkey_st;
struct x509_st;

namespace gmtls {

constexpr int GMTLS1_1_VERSION = 0x0101;
constexpr char GMTLS_VERSION_NAME[] = "GMTLSv1";     // configuration name
constexpr char GMTLS_VERSION_TEXT[] = "GMTLSv1.1";   // version text of a connection

// Algorithm attributes of a suite.
enum : uint32_t {
  GM_kSM2 = 0x1,    // the client encrypts the premaster to the encryption certificate
  GM_kECDHE = 0x2,  // ephemeral ECDH on the SM2 curve
  GM_kQKN = 0x4,    // premaster handed over by the application
};
enum : uint32_t { GM_aSM2 = 0x1, GM_aRSA = 0x2, GM_aNULL = 0x4 };
enum : uint32_t { GM_SM4 = 0x1, GM_AES256 = 0x2 };
enum : uint32_t { GM_SM3 = 0x1, GM_SHA256 = 0x2 };

struct GMTLS_CIPHER {
  const char* name;
  const char* stdname;
  uint32_t id;  // 0x03000000 | the 2-byte code
  uint32_t kx;
  uint32_t auth;
  uint32_t enc;
  uint32_t mac;  // also the PRF and handshake digest
  int min_version;
  int max_version;
  int strength_bits;
};

// The GM table: "ECDHE-SM4-SM3" (0xE0 0x11), "ECC-SM4-SM3" (0xE0 0x13).
unsigned gmtls_num_ciphers();
// Index counts from the end: 0 is the last row. Null beyond the table.
const GMTLS_CIPHER* gmtls_get_cipher(unsigned index);
// The GM rows, then the two signalling values (renegotiation info 0x00 0xFF,
// fallback 0x56 0x00); null for anything else.
const GMTLS_CIPHER* gmtls_get_cipher_by_id(uint32_t id);
const GMTLS_CIPHER* gmtls_get_cipher_by_char(const unsigned char code[2]);

// The QKN suites 0xFF 0x01 to 0xFF 0x04 (TLS 1.2 only).
unsigned qkn_num_ciphers();
const GMTLS_CIPHER* qkn_get_cipher(unsigned index);
const GMTLS_CIPHER* qkn_get_cipher_by_char(const unsigned char code[2]);

// A new key pair on the SM2 curve (caller frees with EVP_PKEY_free); null on
// any failure.
evp_pkey_st* gmtls_generate_sm2_key();

// Random bytes that pass the poker test of GM/T 0005 (m = 2) at p >= 0.01;
// one redraw when the first draw fails it. Counts below 32 are cut from 32
// tested bytes. 1 on success, 0 (or the generator's failure) otherwise.
int gmtls_rand_bytes(unsigned char* buf, size_t count);
// The poker test's p value of a buffer.
double gmtls_poker_p(const unsigned char* buf, size_t count);

// Error codes of the steps (function codes and the reasons of our own; the
// other reasons are OpenSSL's SSL_R_* values, alerts its SSL_AD_* values).
enum {
  GMTLS_F_GMTLS_CONSTRUCT_CKE_ENC = 639,
  GMTLS_F_GMTLS_CONSTRUCT_CLIENT_KEY_EXCHANGE = 640,
  GMTLS_F_GMTLS_GET_ENC_CERT = 641,
  GMTLS_F_GMTLS_GET_SIGN_CERT = 642,
  GMTLS_F_GMTLS_GET_SIGN_PKEY = 643,
  GMTLS_F_GMTLS_CONSTRUCT_SERVER_KEY_EXCHANGE = 644,
  GMTLS_F_GMTLS_PROCESS_KEY_EXCHANGE = 645,
  GMTLS_F_GMTLS_PROCESS_CKE_ECDH = 646,
  GMTLS_F_GMTLS_PROCESS_CKE_ENC = 647,
  GMTLS_F_GMTLS_PROCESS_CLIENT_KEY_EXCHANGE = 648,
  QKN_F_SSL_CTX_USE_QT_IDENTITY = 649,
  QKN_F_TLS_CONSTRUCT_CKE_QKN = 650,
  QKN_F_TLS_PROCESS_CKE_QKN = 651,
  QKN_F_TLS_PROCESS_SKE_QKN = 652,
};
enum {
  GMTLS_R_BAD_ENCRYPT = 293,
  GMTLS_R_MISSING_SM2_CERTIFICATE = 294,
  QKN_R_QT_NO_CLIENT_CB = 295,
};
// "gmtls_get_sign_pkey", "bad encrypt" ...; null for codes not listed above.
const char* gmtls_func_name(int func);
const char* gmtls_reason_text(int reason);

struct GMTLS_ERROR {
  int alert = -1;  // SSL_AD_*, -1 for none
  int func = 0;
  int reason = 0;
};

constexpr size_t QKN_MAX_IDENTITY = 128;
constexpr size_t QKN_PREMASTER_LEN = 48;

struct GMTLS_KX;
// Client callback: peer hint, identity buffer of QKN_MAX_IDENTITY + 1 bytes
// holding the connection's identity (may be rewritten), its room, premaster
// buffer and its room; returns the premaster length.
typedef unsigned (*QKN_CLIENT_CB)(GMTLS_KX* kx, const char* hint, char* identity,
                                  unsigned identityRoom, unsigned char* psk, unsigned pskRoom);
// Server callback: client identity, premaster buffer, its room; the length.
typedef unsigned (*QKN_SERVER_CB)(GMTLS_KX* kx, const char* identity, unsigned char* psk,
                                  unsigned pskRoom);

// Settings a context would hold: the QKN identity (at most 128 characters)
// and the two callbacks. A GMTLS_KX made from it copies them.
struct QKN_CONFIG {
  QKN_CONFIG() = default;
  ~QKN_CONFIG();
  QKN_CONFIG(const QKN_CONFIG&) = delete;
  QKN_CONFIG& operator=(const QKN_CONFIG&) = delete;
  char* identity = nullptr;
  QKN_CLIENT_CB client_cb = nullptr;
  QKN_SERVER_CB server_cb = nullptr;
};
// Longer than 128: error recorded in *err (when given), 0, the old identity
// kept; otherwise the copy replaces it (null clears) and 1; 0 without memory.
int SSL_CTX_use_qt_identity(QKN_CONFIG* cfg, const char* identity, GMTLS_ERROR* err);

// One side of one handshake: what the steps read and what they leave.
// Pointers marked "not owned" must outlive the state.
struct GMTLS_KX {
  explicit GMTLS_KX(const QKN_CONFIG* qkn = nullptr);
  ~GMTLS_KX();
  GMTLS_KX(const GMTLS_KX&) = delete;
  GMTLS_KX& operator=(const GMTLS_KX&) = delete;

  const GMTLS_CIPHER* cipher = nullptr;
  int client_version = GMTLS1_1_VERSION;
  unsigned char client_random[32] = {};
  unsigned char server_random[32] = {};

  // Server certificate slots (not owned).
  evp_pkey_st* sign_key = nullptr;
  x509_st* sign_cert = nullptr;
  evp_pkey_st* enc_key = nullptr;
  x509_st* enc_cert = nullptr;
  // The peer's chain as it arrived (not owned): on a client the server's
  // signing then encryption certificate, on a server the client's.
  std::vector<x509_st*> peer_chain;

  evp_pkey_st* tmp_key = nullptr;   // owned: our ephemeral key
  evp_pkey_st* peer_tmp = nullptr;  // owned: the peer's ephemeral key
  std::vector<unsigned char> premaster;  // cleared when freed
  unsigned char master_secret[48] = {};
  bool have_master = false;

  // QKN
  char* qkn_identity = nullptr;  // owned copy of the config's identity
  char* qkn_peer = nullptr;      // owned: the server's hint or the client's identity
  QKN_CLIENT_CB qkn_client_cb = nullptr;
  QKN_SERVER_CB qkn_server_cb = nullptr;

  GMTLS_ERROR err;
};

// Slots, under the suite's authentication / key exchange; else an error is
// recorded and null returned. `md` receives "SM3" as an EVP_MD (not owned).
evp_pkey_st* gmtls_get_sign_pkey(GMTLS_KX* s, const GMTLS_CIPHER* c, const void** md);
x509_st* gmtls_get_sign_cert(GMTLS_KX* s, const GMTLS_CIPHER* c);
x509_st* gmtls_get_enc_cert(GMTLS_KX* s, const GMTLS_CIPHER* c);

// The GM key-exchange steps; out receives the message body.
int gmtls_construct_server_key_exchange(GMTLS_KX* s, std::vector<unsigned char>* out);
int gmtls_process_key_exchange(GMTLS_KX* s, const unsigned char* msg, size_t len);
int gmtls_construct_client_key_exchange(GMTLS_KX* s, std::vector<unsigned char>* out);
int gmtls_construct_cke_enc(GMTLS_KX* s, std::vector<unsigned char>* out);
int gmtls_process_client_key_exchange(GMTLS_KX* s, const unsigned char* msg, size_t len);
int gmtls_process_cke_enc(GMTLS_KX* s, const unsigned char* msg, size_t len);
int gmtls_process_cke_ecdh(GMTLS_KX* s, const unsigned char* msg, size_t len);

// The master secret from the premaster: the TLS 1.2 PRF with the suite's
// digest (SM3 for the GM and SM3 QKN suites, SHA-256 otherwise). 1 or 0.
int gmtls_generate_master_secret(GMTLS_KX* s);

// QKN steps: the server's hint (and, for the RSA and SM2 suites, nothing
// more: the signature belongs to the library's signing step), the client's
// reading of it, and the ClientKeyExchange both ways.
int qkn_construct_server_key_exchange(GMTLS_KX* s, std::vector<unsigned char>* out);
int tls_process_ske_qkn(GMTLS_KX* s, const unsigned char* msg, size_t len);
int tls_construct_cke_qkn(GMTLS_KX* s, std::vector<unsigned char>* out);
int tls_process_cke_qkn(GMTLS_KX* s, const unsigned char* msg, size_t len);

}  // namespace gmtls

#endif  // HTTP_STACK_GMTLS_H
