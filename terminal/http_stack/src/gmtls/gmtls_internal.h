// Steps of the GM key exchange that the QKN suites share.
#ifndef HTTP_STACK_SRC_GMTLS_GMTLS_INTERNAL_H
#define HTTP_STACK_SRC_GMTLS_GMTLS_INTERNAL_H

#include <openssl/evp.h>

#include <cstddef>
#include <vector>

#include "hidden.h"
#include "http_stack/gmtls.h"

namespace gmtls {

// Records the alert and reason in s; returns 0, the steps' failure.
HTTP_STACK_HIDDEN int GmFail(GMTLS_KX* s, int alert, int func, int reason);
// Appends v as two bytes, high first.
HTTP_STACK_HIDDEN void GmPut16(std::vector<unsigned char>* out, size_t v);
HTTP_STACK_HIDDEN void GmClearPremaster(GMTLS_KX* s);
HTTP_STACK_HIDDEN bool GmSign(EVP_PKEY* key, const EVP_MD* md, const std::vector<unsigned char>& tbs,
                              std::vector<unsigned char>* sig);
HTTP_STACK_HIDDEN bool GmVerify(EVP_PKEY* key, const EVP_MD* md, const std::vector<unsigned char>& tbs,
                                const unsigned char* sig, size_t len);
// client_random then server_random, the start of what a server key exchange signs.
HTTP_STACK_HIDDEN std::vector<unsigned char> GmRandoms(const GMTLS_KX* s);

}  // namespace gmtls

#endif  // HTTP_STACK_SRC_GMTLS_GMTLS_INTERNAL_H
