// Client-side TLS for the HTTP stack.
//
// The peer is always verified: the system trust store plus the CA file set
// with SslSetTrustCaFile; host names are matched against DNS names (no
// wildcards), IP-literal hosts against IP addresses of the certificate. TLS 1.2
// is the minimum; no anonymous, PSK or SRP suites are offered.
//
// Thread safety: an adapter belongs to one transfer and is used under the stack
// lock. The settings functions may be called from any thread; they apply to
// connections started afterwards.
#ifndef HTTP_STACK_SSLADAPTER_H
#define HTTP_STACK_SSLADAPTER_H

#include <cstdint>
#include <string>

struct ssl_st;
struct ssl_ctx_st;
struct bio_st;
struct x509_store_ctx_st;

namespace lmn_base {

// Socket access of an adapter. recv/send return the bytes moved or -1 and set
// *wouldBlock when nothing could be moved now; send must accept all bytes or
// fail (the stack's liSend does).
struct TSslAdapterCallbacks {
  int64_t (*pfnRecv)(int64_t handle, void* buf, int64_t len, int* wouldBlock);
  int64_t (*pfnSend)(int64_t handle, const void* data, int64_t len, int* wouldBlock);
  void (*pfnClose)(int64_t handle);
};

enum {
  SSL_ADAPTER_IDLE = 0,
  SSL_ADAPTER_HANDSHAKING = 1,
  SSL_ADAPTER_CONNECTED = 2,
  SSL_ADAPTER_FAILED = 3,
};

class CSslAdapter {
 public:
  CSslAdapter();
  virtual ~CSslAdapter();
  CSslAdapter(const CSslAdapter&) = delete;
  CSslAdapter& operator=(const CSslAdapter&) = delete;

  // Starts the handshake: 0 when it started, -1 when the adapter is busy
  // (handshaking or connected; left untouched) or the session could not be
  // set up. Without callbacks the descriptor of SetSocket is used directly.
  // `tolerate` keeps its place for old configurations but never turns
  // verification off; when set, each connection writes a warning.
  virtual int Connect(int64_t handle, const char* host, bool tolerate,
                      const TSslAdapterCallbacks* callbacks) = 0;
  // Ends the session and closes the socket through the close callback; 0.
  virtual int Close() = 0;
  // Bytes read (0 when nothing is pending), -1 on error (state becomes failed).
  virtual int64_t Recv(void* buf, int64_t len) = 0;
  // Bytes written (all of them), -1 on error.
  virtual int64_t Send(const void* data, int64_t len) = 0;
  // One more handshake step; returns the state afterwards.
  virtual int DoHandshake() = 0;

  int GetState() const { return m_nState; }
  void SetSocket(int fd) { m_nSocket = fd; }

 protected:
  int64_t m_nHandle = -1;
  int m_nSocket = -1;
  int m_nState = SSL_ADAPTER_IDLE;
  char* m_pszHost = nullptr;
  bool m_bTolerate = false;
  TSslAdapterCallbacks m_tCallbacks{};
};

class COpenSslAdapter : public CSslAdapter {
 public:
  COpenSslAdapter();
  ~COpenSslAdapter() override;

  int Connect(int64_t handle, const char* host, bool tolerate,
              const TSslAdapterCallbacks* callbacks) override;
  int Close() override;
  int64_t Recv(void* buf, int64_t len) override;
  int64_t Send(const void* data, int64_t len) override;
  int DoHandshake() override;

  // Decrypted or received bytes that wait in the adapter (no socket event
  // will announce them).
  bool HasBuffered() const;
  // True once the peer ended the session with a close alert.
  bool PeerClosed() const { return m_bPeerClosed; }
  // The certificate check's verdict in the session (an X509_V_ code;
  // X509_V_OK when it passed, did not run yet or there is no session).
  long VerifyResult() const;
  // The session, for inspection (null when none).
  ssl_st* Session() const { return m_pSsl; }

 private:
  void Release();
  int ContinueSSL();
  // Moves what the library wrote into the socket; false when the socket failed.
  bool FlushOut();
  // Moves what the socket has into the library; bytes moved, -1 on error.
  int64_t PullIn();
  static int SSLVerifyCallback(int preverifyOk, ::x509_store_ctx_st* ctx);

  ssl_ctx_st* m_pCtx = nullptr;
  ssl_st* m_pSsl = nullptr;
  bio_st* m_pReadBio = nullptr;   // owned by the session
  bio_st* m_pWriteBio = nullptr;  // owned by the session
  bool m_bReadWantsWrite = false;
  bool m_bWriteWantsRead = false;
  bool m_bPeerClosed = false;
  std::string m_strPendingOut;  // used only without callbacks
};

// Extra trust anchors in PEM form (a file of one or more certificates), added
// to the system trust store; null or "" removes it.
void SslSetTrustCaFile(const char* path);
std::string SslGetTrustCaFile();
// The tolerate setting keeps its shape only: it is never read from stored
// configuration and never disables verification; while on, every connection
// writes a warning to standard error.
void SslSetTolerate(bool on);
bool SslGetTolerate();

}  // namespace lmn_base

#endif  // HTTP_STACK_SSLADAPTER_H
