// The ZUC-128 stream cipher (the keystream of 128-EEA3), our own code, and
// its descriptor for OpenSSL's generic cipher interface.
//
// A state belongs to one caller at a time; nothing is shared between states.
// Each ZUC_crypt call starts a new keystream word: the unused bytes of a
// call's last word are dropped, so data split into calls whose lengths are
// not multiples of 4 bytes is not encrypted as one continuous stream.
#ifndef HTTP_STACK_ZUC_H
#define HTTP_STACK_ZUC_H

#include <cstddef>
#include <cstdint>

struct evp_cipher_st;

struct ZUC_KEY {
  uint32_t s[16];  // LFSR cells, each below 2^31
  uint32_t r1;
  uint32_t r2;
  uint32_t x[4];   // bit reorganisation
};

// Loads the 16-byte key and IV and runs the 32 initialisation rounds and the
// first, dropped, work round.
void ZUC_init(ZUC_KEY* key, const unsigned char k[16], const unsigned char iv[16]);
// out = in XOR keystream for `bits` bits (in and out may be the same buffer);
// when bits is not a multiple of 8 the unused low bits of the last output
// byte are cleared.
void ZUC_crypt(ZUC_KEY* key, size_t bits, const unsigned char* in, unsigned char* out);
// The next keystream word.
uint32_t ZUC_keyword(ZUC_KEY* key);
// The 16-byte IV of 128-EEA3: COUNT (big-endian), BEARER << 3 | DIRECTION << 2,
// three zero bytes, then the same 8 bytes again.
void ZUC_eea3_iv(unsigned char iv[16], uint32_t count, uint32_t bearer, uint32_t direction);

// "ZUC" / "zuc": key 16 bytes, IV 16 bytes, block size 1, stream mode.
// Registered by name on first call (EVP_get_cipherbyname("ZUC") finds it
// afterwards). Initialising with a key but no IV fails. Null when OpenSSL
// cannot make the descriptor. Thread-safe; the descriptor lives until exit.
const evp_cipher_st* EVP_zuc();

#endif  // HTTP_STACK_ZUC_H
