// TLS over memory buffers: the library never touches the socket itself, so a
// slow peer never makes us wait (bytes go out through the stack's liSend,
// which queues what the socket does not take).
#include "http_stack/sslAdapter.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "http_stack/lohttpinner.h"
#include "nex/nexclock.h"

namespace lmn_base {
namespace {

// Suites that authenticate nobody or rest on shared secrets are never offered.
constexpr char kCipherList[] = "ALL:!ADH:!LOW:!EXP:!MD5:!aNULL:!eNULL:!PSK:!SRP:@STRENGTH";
// Size of the stack buffers in FlushOut and PullIn. A full TLS record with its header is larger
// than 16 KB and so takes two pulls; the memory buffer joins the parts and the callers loop.
constexpr int kPullBlock = 16 * 1024;

// Process-wide settings under one mutex. gen counts changes of the CA file and ctxGen is the gen
// that ctx was built from. They start at 1 and 0, so the first session builds a context; a later
// SslSetTrustCaFile makes gen 2 against ctxGen 1, which forces a rebuild.
struct TlsSettings {
  std::mutex mutex;
  std::string caFile;
  bool tolerate = false;
  SSL_CTX* ctx = nullptr;
  uint64_t gen = 1;
  uint64_t ctxGen = 0;
};

TlsSettings& S() {
  static TlsSettings* s = new TlsSettings;  // never destroyed: adapters may outlive statics
  return *s;
}

// The CA file is added to the system's trusted certificates and does not replace them. A CA file
// that cannot be loaded fails the whole context, so no session starts with less trust data than
// was configured.
SSL_CTX* CreateContext(const std::string& caFile) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) return nullptr;
  bool ok = SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
            SSL_CTX_set_default_verify_paths(ctx) == 1 &&
            SSL_CTX_set_cipher_list(ctx, kCipherList) == 1;
  if (ok && !caFile.empty()) {
    ok = SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr) == 1;
    if (!ok) SdkLogPrintf("TLS: cannot load the CA file %s\n", caFile.c_str());
  }
  if (!ok) {
    ERR_clear_error();
    SSL_CTX_free(ctx);
    return nullptr;
  }
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_verify_depth(ctx, 4);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  return ctx;
}

// A referenced context for a new session; null when none can be made.
SSL_CTX* AcquireContext() {
  TlsSettings& s = S();
  std::lock_guard<std::mutex> g(s.mutex);
  // Rebuilding is left to the next new session. If it fails, the old context stays cached but is
  // not handed out, and ctxGen stays behind, so the next call tries again. Sessions already
  // running keep the old context through their own reference.
  if (s.ctx == nullptr || s.ctxGen != s.gen) {
    SSL_CTX* c = CreateContext(s.caFile);
    if (c == nullptr) return nullptr;
    if (s.ctx != nullptr) SSL_CTX_free(s.ctx);
    s.ctx = c;
    s.ctxGen = s.gen;
  }
  // The reference is taken under the lock; otherwise another thread could swap and free the
  // context before the caller holds it. Release gives it back.
  SSL_CTX_up_ref(s.ctx);
  return s.ctx;
}

bool IsIpLiteral(const char* host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host, buf) == 1 || inet_pton(AF_INET6, host, buf) == 1;
}

}  // namespace

CSslAdapter::CSslAdapter() = default;
CSslAdapter::~CSslAdapter() { free(m_pszHost); }

COpenSslAdapter::COpenSslAdapter() = default;

COpenSslAdapter::~COpenSslAdapter() { Close(); }

void COpenSslAdapter::Release() {
  m_bReadWantsWrite = false;
  m_bWriteWantsRead = false;
  m_bPeerClosed = false;
  if (m_pSsl != nullptr) SSL_free(m_pSsl);  // frees both memory buffers
  m_pSsl = nullptr;
  m_pReadBio = m_pWriteBio = nullptr;
  if (m_pCtx != nullptr) SSL_CTX_free(m_pCtx);
  m_pCtx = nullptr;
  free(m_pszHost);
  m_pszHost = nullptr;
  m_strPendingOut.clear();
}

// The order matters: close_notify needs the live session, the callbacks and the handle, so it goes
// first, and only from CONNECTED, since a session that is still shaking hands or has failed must
// not be shut down. A handle of -1 means there is nothing to close, which also makes a second
// Close harmless.
int COpenSslAdapter::Close() {
  if (m_pSsl != nullptr && m_nState == SSL_ADAPTER_CONNECTED) {
    SSL_shutdown(m_pSsl);  // close_notify, sent on a best-effort basis
    FlushOut();
  }
  Release();
  if (m_tCallbacks.pfnClose != nullptr) {
    if (m_nHandle != -1) m_tCallbacks.pfnClose(m_nHandle);
  } else if (m_nHandle != -1) {
    close(static_cast<int>(m_nHandle));
  }
  m_nHandle = -1;
  m_nState = SSL_ADAPTER_IDLE;
  m_tCallbacks = TSslAdapterCallbacks{};
  ERR_clear_error();
  return 0;
}

// Starts a session and sends the first handshake bytes; 0 means under way, and DoHandshake carries
// it on. Close comes before the new values are stored, because it closes the previous handle and
// wipes the callbacks. After a failure the session stays until the next Connect or Close, so
// VerifyResult can still be read.
int COpenSslAdapter::Connect(int64_t handle, const char* host, bool tolerate,
                             const TSslAdapterCallbacks* callbacks) {
  if (m_nState == SSL_ADAPTER_HANDSHAKING || m_nState == SSL_ADAPTER_CONNECTED) return -1;
  int fd = m_nSocket;
  Close();
  m_nSocket = fd;
  m_nHandle = handle;
  m_nState = SSL_ADAPTER_HANDSHAKING;
  m_pszHost = host != nullptr ? strdup(host) : nullptr;
  m_bTolerate = tolerate;
  if (callbacks != nullptr) m_tCallbacks = *callbacks;
  if (tolerate)
    SdkLogPrintf("TLS: the tolerate setting is on but ignored; the peer is verified\n");

  // Without a name to check, any trusted certificate would do: refuse.
  bool ok = m_pszHost != nullptr && m_pszHost[0] != '\0';
  if (ok) m_pCtx = AcquireContext();
  ok = ok && m_pCtx != nullptr;
  if (ok) m_pSsl = SSL_new(m_pCtx);
  ok = ok && m_pSsl != nullptr;
  if (ok) {
    m_pReadBio = BIO_new(BIO_s_mem());
    m_pWriteBio = BIO_new(BIO_s_mem());
    if (m_pReadBio == nullptr || m_pWriteBio == nullptr) {
      // Until SSL_set_bio hands the buffers to the session, nothing else frees them, so a
      // half-made pair is freed and cleared here.
      BIO_free(m_pReadBio);
      BIO_free(m_pWriteBio);
      m_pReadBio = m_pWriteBio = nullptr;
      ok = false;
    }
  }
  if (ok) {
    BIO_set_mem_eof_return(m_pReadBio, -1);  // empty means "try again", not end of stream
    SSL_set_bio(m_pSsl, m_pReadBio, m_pWriteBio);
    SSL_set_app_data(m_pSsl, this);
    SSL_set_verify(m_pSsl, SSL_VERIFY_PEER, &COpenSslAdapter::SSLVerifyCallback);
    SSL_set_connect_state(m_pSsl);
    X509_VERIFY_PARAM* param = SSL_get0_param(m_pSsl);
    // certificate validity is judged by the replaceable wall clock
    X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(nex::WallSeconds()));
    if (IsIpLiteral(m_pszHost)) {
      ok = X509_VERIFY_PARAM_set1_ip_asc(param, m_pszHost) == 1;
    } else {
      // Names must match exactly: a certificate for *.example.com does not pass for
      // api.example.com. An address takes the other branch, which compares IP entries and sends no
      // server name.
      SSL_set_hostflags(m_pSsl, X509_CHECK_FLAG_NO_WILDCARDS);
      ok = SSL_set_tlsext_host_name(m_pSsl, m_pszHost) == 1 && SSL_set1_host(m_pSsl, m_pszHost) == 1;
    }
  }
  if (!ok || ContinueSSL() != 0) {
    m_nState = SSL_ADAPTER_FAILED;
    ERR_clear_error();
    return -1;
  }
  return 0;
}

int COpenSslAdapter::ContinueSSL() {
  if (m_pSsl == nullptr) return -1;
  int r = SSL_do_handshake(m_pSsl);
  // Flushed before the result is looked at: a finished handshake still has its last message in the
  // buffer, and a failed one may have an alert there.
  if (!FlushOut()) return -1;
  if (r == 1) {
    X509* cert = SSL_get1_peer_certificate(m_pSsl);
    if (cert == nullptr) return -1;  // nothing to verify: never accepted
    X509_free(cert);
    if (SSL_get_verify_result(m_pSsl) != X509_V_OK) return -1;
    m_nState = SSL_ADAPTER_CONNECTED;
    return 0;
  }
  int e = SSL_get_error(m_pSsl, r);
  if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return 0;
  ERR_clear_error();
  // The callers take 0 as "carry on", so a handshake that ended with 0 is turned into -1.
  return r != 0 ? r : -1;
}

// X509_V_OK is also the answer when there is no session, so it says nothing about the peer unless
// the state is CONNECTED.
long COpenSslAdapter::VerifyResult() const {
  return m_pSsl != nullptr ? SSL_get_verify_result(m_pSsl) : X509_V_OK;
}

int COpenSslAdapter::SSLVerifyCallback(int preverifyOk, X509_STORE_CTX* ctx) {
  if (preverifyOk) return preverifyOk;
  int err = X509_STORE_CTX_get_error(ctx);
  if (err == X509_V_ERR_HOSTNAME_MISMATCH || err == X509_V_ERR_IP_ADDRESS_MISMATCH)
    SdkLogPrintf("TLS post connection check failed\n");
  else
    SdkLogPrintf("TLS certificate check failed: %s\n", X509_verify_cert_error_string(err));
  return 0;  // the tolerate setting never accepts a failed check
}

// Feeds received bytes to the handshake until it ends or the socket has no more. With 20000 bytes
// waiting, the first pass takes 16384, the second 3616, and a third that pulls 0 leaves the loop.
// In other states it only reports the state.
int COpenSslAdapter::DoHandshake() {
  if (m_nState != SSL_ADAPTER_HANDSHAKING) return m_nState;
  int rc = 0;
  while (true) {
    int64_t got = PullIn();
    if (got < 0) {
      rc = -1;
      break;
    }
    rc = ContinueSSL();
    if (rc != 0 || m_nState != SSL_ADAPTER_HANDSHAKING || got == 0) break;
  }
  if (rc != 0) {
    SdkLogPrintf("ContinueSSL error(%d) \n", rc);
    m_nState = SSL_ADAPTER_FAILED;
    return SSL_ADAPTER_FAILED;
  }
  return m_nState;
}

// Moves encrypted bytes from the session to the peer. Without a send callback, what the socket
// refuses waits in m_strPendingOut, and that goes out first because TLS records must keep their
// order. If the socket takes 600 of 1000 bytes, 400 are kept and later blocks are appended behind
// them. A callback must take the whole block; a smaller count is a failure.
bool COpenSslAdapter::FlushOut() {
  if (m_pWriteBio == nullptr) return false;
  char tmp[kPullBlock];
  if (m_tCallbacks.pfnSend == nullptr && !m_strPendingOut.empty()) {
    ssize_t s = send(m_nSocket, m_strPendingOut.data(), m_strPendingOut.size(),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    if (s < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (s > 0) m_strPendingOut.erase(0, static_cast<size_t>(s));
  }
  int n;
  while ((n = BIO_read(m_pWriteBio, tmp, sizeof(tmp))) > 0) {
    if (m_tCallbacks.pfnSend != nullptr) {
      int wouldBlock = 0;
      if (m_tCallbacks.pfnSend(m_nHandle, tmp, n, &wouldBlock) != n) return false;
    } else {
      if (!m_strPendingOut.empty()) {
        m_strPendingOut.append(tmp, static_cast<size_t>(n));
        continue;
      }
      ssize_t s = send(m_nSocket, tmp, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (s < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        s = 0;
      }
      if (s < n) m_strPendingOut.append(tmp + s, static_cast<size_t>(n - s));
    }
  }
  return true;
}

int64_t COpenSslAdapter::PullIn() {
  if (m_pReadBio == nullptr) return -1;
  char tmp[kPullBlock];
  int64_t got;
  if (m_tCallbacks.pfnRecv != nullptr) {
    int wouldBlock = 0;
    got = m_tCallbacks.pfnRecv(m_nHandle, tmp, sizeof(tmp), &wouldBlock);
    if (got < 0) return wouldBlock ? 0 : -1;
  } else {
    ssize_t r = recv(m_nSocket, tmp, sizeof(tmp), MSG_DONTWAIT);
    if (r < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    got = r;
  }
  if (got == 0) return 0;
  if (BIO_write(m_pReadBio, tmp, static_cast<int>(got)) != got) return -1;
  return got;
}

// Fills buf as far as the data at hand allows and never waits; 0 means nothing yet. For len 100, a
// read of 60 followed by an empty pull returns 60. When the peer ends the session, the bytes read
// so far are returned with m_bPeerClosed set, and the next call gives -1.
int64_t COpenSslAdapter::Recv(void* buf, int64_t len) {
  if (m_nState != SSL_ADAPTER_CONNECTED || m_pSsl == nullptr || len < 0) return -1;
  if (len == 0) return 0;
  m_bReadWantsWrite = false;
  char* p = static_cast<char*>(buf);
  int64_t got = 0;
  while (got < len) {
    int want = static_cast<int>(len - got > INT_MAX ? INT_MAX : len - got);
    int r = SSL_read(m_pSsl, p + got, want);
    if (r > 0) {
      got += r;
      continue;
    }
    int e = SSL_get_error(m_pSsl, r);
    if (e == SSL_ERROR_WANT_READ) {
      if (!FlushOut()) {
        m_nState = SSL_ADAPTER_FAILED;
        return -1;
      }
      int64_t pulled = PullIn();
      if (pulled < 0) {
        m_nState = SSL_ADAPTER_FAILED;
        return -1;
      }
      if (pulled == 0) break;
      continue;
    }
    ERR_clear_error();
    if (e == SSL_ERROR_ZERO_RETURN) {
      m_bPeerClosed = true;
      m_nState = SSL_ADAPTER_FAILED;  // the peer closed the session
      return got;
    }
    if (e == SSL_ERROR_WANT_WRITE) m_bReadWantsWrite = true;
    m_nState = SSL_ADAPTER_FAILED;
    return -1;
  }
  if (!FlushOut()) {
    m_nState = SSL_ADAPTER_FAILED;
    return -1;
  }
  return got;
}

int64_t COpenSslAdapter::Send(const void* data, int64_t len) {
  if (m_nState != SSL_ADAPTER_CONNECTED || m_pSsl == nullptr || len < 0) return -1;
  if (len == 0) return 0;
  m_bWriteWantsRead = false;
  const char* p = static_cast<const char*>(data);
  int64_t done = 0;
  // With partial writes on, SSL_write returns after one record: 40000 bytes take three rounds of
  // 16384, 16384 and 7232. The records pile up in the memory buffer until FlushOut, so a full
  // count means accepted, not delivered.
  while (done < len) {
    int chunk = static_cast<int>(len - done > (1 << 30) ? (1 << 30) : len - done);
    int r = SSL_write(m_pSsl, p + done, chunk);
    if (r > 0) {
      done += r;
      continue;
    }
    if (SSL_get_error(m_pSsl, r) == SSL_ERROR_WANT_READ) m_bWriteWantsRead = true;
    ERR_clear_error();
    m_nState = SSL_ADAPTER_FAILED;
    return -1;
  }
  if (!FlushOut()) {
    m_nState = SSL_ADAPTER_FAILED;
    return -1;
  }
  return done;
}

// Bytes already pulled from the socket no longer make it readable, so a caller that polls must ask
// here too. Decrypted bytes and raw bytes not yet decrypted both count.
bool COpenSslAdapter::HasBuffered() const {
  if (m_pSsl == nullptr) return false;
  return SSL_pending(m_pSsl) > 0 || (m_pReadBio != nullptr && BIO_ctrl_pending(m_pReadBio) > 0);
}

void SslSetTrustCaFile(const char* path) {
  TlsSettings& s = S();
  std::lock_guard<std::mutex> g(s.mutex);
  s.caFile = path != nullptr ? path : "";
  // Counted up even for an unchanged path, so setting the same file again makes the next session
  // read it afresh.
  ++s.gen;
}

std::string SslGetTrustCaFile() {
  TlsSettings& s = S();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.caFile;
}

void SslSetTolerate(bool on) {
  TlsSettings& s = S();
  std::lock_guard<std::mutex> g(s.mutex);
  s.tolerate = on;
}

bool SslGetTolerate() {
  TlsSettings& s = S();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.tolerate;
}

}  // namespace lmn_base
