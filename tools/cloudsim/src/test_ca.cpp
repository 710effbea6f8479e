/*
 * Creates a throwaway certificate authority in a temporary folder and issues server certificates
 * from it, good ones or ones with a chosen defect. The constructor makes the CA and writes its
 * certificate to ca_file_, and Issue then signs a fresh key's certificate through MakeCert and
 * writes both as PEM files. A second authority, absent from ca_file_, is made on first need for
 * untrusted certificates. Failures are thrown through Fail, and the destructor removes the folder
 * with all issued files.
 */
#include "cloudsim/test_ca.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "fake_util.h"

namespace cloudsim {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("cloudsim: test CA: " + what);
}

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) Fail("key generation");
  return key;
}

// The context carries the subject and issuer certificates, from which values like "hash" and
// "keyid:always" are computed. X509_add_ext stores a copy, so ext is freed here.
void AddExt(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) Fail("extension " + value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

void SetName(X509_NAME* name, const std::string& cn) {
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("cloudsim"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
}

// issuer == nullptr: self-signed (the CA itself).
CertPtr MakeCert(EVP_PKEY* key, const std::string& cn, long serial, long not_before_s,
                 long not_after_s, X509* issuer, EVP_PKEY* issuer_key, bool is_ca,
                 const std::string& san) {
  CertPtr cert(X509_new());
  if (!cert) Fail("X509_new");
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Offsets are seconds from now, as the null time means the current time: -86400 is a day ago.
  X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, not_before_s, nullptr);
  X509_time_adj_ex(X509_getm_notAfter(cert.get()), 0, not_after_s, nullptr);
  // Must precede the extensions, because the subject key identifier is a hash of this public key.
  X509_set_pubkey(cert.get(), key);
  SetName(X509_get_subject_name(cert.get()), cn);
  // A self-signed certificate is its own signer, so its subject has to be set before it is copied
  // as the issuer name.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (is_ca) {
    AddExt(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExt(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    AddExt(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExt(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExt(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExt(cert.get(), signer, NID_subject_key_identifier, "hash");
    // "always" makes this fail if the issuer has no subject key identifier, which is why the CA
    // branch adds one.
    AddExt(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (!san.empty()) AddExt(cert.get(), signer, NID_subject_alt_name, san);
  }
  // Signed last, since the signature covers all the fields set above.
  if (X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) == 0) {
    Fail("signing");
  }
  return cert;
}

void WriteFile(const std::string& path, const std::function<int(BIO*)>& write) {
  BIO* bio = BIO_new_file(path.c_str(), "w");
  if (bio == nullptr) Fail("cannot write " + path);
  int ok = write(bio);
  // Freed before the result is checked, so a failed write does not leave the file open.
  BIO_free(bio);
  if (ok != 1) Fail("cannot write " + path);
}

void WriteCert(const std::string& path, X509* cert) {
  WriteFile(path, [cert](BIO* b) { return PEM_write_bio_X509(b, cert); });
}

void WriteKey(const std::string& path, EVP_PKEY* key) {
  WriteFile(path, [key](BIO* b) {
    // Null cipher and password arguments write the key unencrypted, so it loads without a
    // passphrase.
    return PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
}

}  // namespace

struct TestCa::Authority {
  KeyPtr key;
  CertPtr cert;
};

TestCa::TestCa() {
  try {
    dir_ = detail::MakeTempFolder("cloudsim-ca");
  } catch (const std::runtime_error& e) {
    Fail(e.what());
  }
  try {
    ca_ = new Authority;
    ca_->key = NewKey();
    ca_->cert = MakeCert(ca_->key.get(), "cloudsim test CA", serial_++, -86400, 365L * 86400,
                         nullptr, nullptr, true, "");
    ca_file_ = dir_ + "/ca.pem";
    WriteCert(ca_file_, ca_->cert.get());
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the CA and the folder
    // are cleaned up here.
    delete ca_;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    throw;
  }
}

TestCa::~TestCa() {
  delete ca_;
  delete other_;
  // The error_code form reports failure without throwing, as a destructor needs.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

CertFiles TestCa::Issue(const CertOptions& options) {
  Authority* issuer = ca_;
  if (options.untrusted_issuer) {
    // Made once and kept, so later untrusted certificates share this issuer. Its certificate is
    // not written to any file.
    if (other_ == nullptr) {
      auto* other = new Authority;
      other->key = NewKey();
      other->cert = MakeCert(other->key.get(), "cloudsim untrusted CA", serial_++, -86400,
                             365L * 86400, nullptr, nullptr, true, "");
      other_ = other;
    }
    issuer = other_;
  }
  std::string san;
  for (const auto& d : options.dns_names) san += (san.empty() ? "" : ",") + ("DNS:" + d);
  for (const auto& ip : options.ip_addresses) san += (san.empty() ? "" : ",") + ("IP:" + ip);
  KeyPtr key = NewKey();
  CertPtr cert = MakeCert(key.get(), options.common_name, serial_++, options.not_before_s,
                          options.not_after_s, issuer->cert.get(), issuer->key.get(), false, san);
  // The rising number gives each pair its own files, so an earlier certificate in use is not
  // overwritten.
  const int n = ++file_no_;
  CertFiles files;
  files.cert_file = dir_ + "/server" + std::to_string(n) + ".pem";
  files.key_file = dir_ + "/server" + std::to_string(n) + ".key";
  WriteCert(files.cert_file, cert.get());
  WriteKey(files.key_file, key.get());
  return files;
}

// Starts from the default options and changes only what the kind calls for, so a client's refusal
// points to that one defect.
CertFiles TestCa::Issue(CertKind kind) {
  CertOptions o;
  switch (kind) {
    case CertKind::kValid:
      break;
    case CertKind::kUntrusted:
      o.untrusted_issuer = true;
      break;
    case CertKind::kExpired:
      // Valid from 30 days ago until one day ago, so it has run out by the current clock.
      o.not_before_s = -30L * 86400;
      o.not_after_s = -86400;
      break;
    case CertKind::kWrongName:
      // The issuer stays the trusted one; only the names and the address differ.
      o.common_name = "wrong.invalid";
      o.dns_names = {"wrong.invalid"};
      o.ip_addresses = {"127.0.0.2"};
      break;
  }
  return Issue(o);
}

}  // namespace cloudsim
