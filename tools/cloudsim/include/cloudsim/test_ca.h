// A certificate authority made at run time for TLS tests.
//
// The CA key and certificate, and every certificate it issues, are PEM files
// in a fresh temporary directory that the destructor removes. Keys are
// EC P-256 and signatures SHA-256. Validity uses the real wall clock, since
// the TLS library of the code under test checks dates against it too.
//
// Thread safety: one TestCa may be used from one thread at a time; the file
// names it returns stay valid until it is destroyed.
// Failures (OpenSSL, file system) throw std::runtime_error.
#ifndef CLOUDSIM_TEST_CA_H
#define CLOUDSIM_TEST_CA_H

#include <string>
#include <vector>

namespace cloudsim {

// A certificate and its private key, both PEM files.
struct CertFiles {
  std::string cert_file;
  std::string key_file;
};

struct CertOptions {
  std::string common_name = "localhost";
  std::vector<std::string> dns_names = {"localhost"};
  std::vector<std::string> ip_addresses = {"127.0.0.1"};
  // Validity relative to now, in seconds.
  long not_before_s = -3600;
  long not_after_s = 30L * 86400;
  // Issue from a second CA that no client trusts instead of this one.
  bool untrusted_issuer = false;
};

// Ready-made certificates for negative tests.
enum class CertKind {
  kValid,      // this CA, localhost + 127.0.0.1, valid now
  kUntrusted,  // same names, issued by a CA that ca_file() does not hold
  kExpired,    // this CA, same names, expired a day ago
  kWrongName,  // this CA, valid, names "wrong.invalid" and 127.0.0.2 only
};

class TestCa {
 public:
  // Makes the CA in a new directory under $TMPDIR (or /tmp).
  TestCa();
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // PEM file with the CA certificate: what a client trusts.
  const std::string& ca_file() const { return ca_file_; }
  const std::string& dir() const { return dir_; }

  // Issues a server certificate (serverAuth, SANs as given).
  CertFiles Issue(const CertOptions& options = CertOptions());
  CertFiles Issue(CertKind kind);

 private:
  struct Authority;
  std::string dir_;
  std::string ca_file_;
  Authority* ca_ = nullptr;
  Authority* other_ = nullptr;  // made on first use by untrusted_issuer
  int serial_ = 1;
  int file_no_ = 0;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_TEST_CA_H
