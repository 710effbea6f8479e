/*
 * Gives a certificate chain a second check with OpenSSL against one CA file. The chain is turned
 * from Qt's form into OpenSSL's, then verified for server use and for the host name. It returns
 * true only when all of that holds; each false return leaves a reason in why, which must not be
 * null.
 */
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <memory>

#include "webview_internal.h"

namespace webview {

namespace {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct CtxFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
// Frees the stack together with the certificates in it.
struct StackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

// The caller owns the result, which is null when the bytes do not parse.
X509* fromDer(const QSslCertificate& cert) {
  const QByteArray der = cert.toDer();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
  return d2i_X509(nullptr, &p, der.size());
}

}  // namespace

bool chainVerifiesAgainst(const QList<QSslCertificate>& chain, const std::string& caFile,
                          const std::string& host, std::string* why) {
  if (caFile.empty()) {
    *why = "no CA file is trusted";
    return false;
  }
  if (chain.isEmpty()) {
    *why = "no certificate";
    return false;
  }
  std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  if (!store || X509_STORE_load_locations(store.get(), caFile.c_str(), nullptr) != 1) {
    *why = "the CA file cannot be read";
    return false;
  }
  std::unique_ptr<X509, X509Free> leaf(fromDer(chain.first()));
  std::unique_ptr<STACK_OF(X509), StackFree> rest(sk_X509_new_null());
  if (!leaf || !rest) {
    *why = "the certificate cannot be read";
    return false;
  }
  // The certificates after the first only help to build a path; trust comes from the store. One
  // that does not parse is left out. A successful push hands c to the stack, a failed one leaves
  // it to be freed here.
  for (qsizetype i = 1; i < chain.size(); ++i) {
    X509* c = fromDer(chain[i]);
    if (c != nullptr && sk_X509_push(rest.get(), c) == 0) X509_free(c);
  }
  // The context borrows store, leaf and rest, so it is declared after them and destroyed before
  // them.
  std::unique_ptr<X509_STORE_CTX, CtxFree> ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), rest.get()) != 1) {
    *why = "no verification context";
    return false;
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  // An IP literal is checked against the IP names, anything else as a host.
  if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1 &&
      X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) {
    *why = "the host name cannot be checked";
    return false;
  }
  if (X509_verify_cert(ctx.get()) != 1) {
    *why = X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
    return false;
  }
  return true;
}

}  // namespace webview
