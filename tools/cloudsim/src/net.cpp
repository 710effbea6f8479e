#include "net.h"

#include <charconv>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <openssl/ssl.h>

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SocketAddress.h>

namespace cloudsim::detail {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Poco's own receive time-out while a read is under way: short, so a TLS
// read that waits for the rest of a record comes back to check the stop flag.
constexpr long kSliceUs = 100 * 1000;
constexpr int kPollSliceMs = 50;

int CtxIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

TlsInfoRegistry* RegistryOf(const SSL* ssl) {
  return static_cast<TlsInfoRegistry*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CtxIndex()));
}

// Without a server-name callback the TLS library drops the client's name.
int ServerNameCallback(SSL* ssl, int* /*alert*/, void* /*arg*/) {
  const char* sni = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
  TlsInfoRegistry* registry = RegistryOf(ssl);
  if (registry != nullptr && sni != nullptr) registry->PutSni(SSL_get_fd(ssl), sni);
  return SSL_TLSEXT_ERR_OK;
}

void InfoCallback(const SSL* ssl, int where, int /*ret*/) {
  if ((where & SSL_CB_HANDSHAKE_DONE) == 0) return;
  TlsInfoRegistry* registry = RegistryOf(ssl);
  if (registry != nullptr) registry->PutVersion(SSL_get_fd(ssl), SSL_get_version(ssl));
}

int OpenSslVersion(TlsVersion v) {
  switch (v) {
    case TlsVersion::kTls1_1: return TLS1_1_VERSION;
    case TlsVersion::kTls1_2: return TLS1_2_VERSION;
    case TlsVersion::kTls1_3: return TLS1_3_VERSION;
  }
  return TLS1_2_VERSION;
}

void InitSslOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Poco::Net::initializeSSL(); });
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, kPollSliceMs));
}

}  // namespace

void BlockSigpipeInThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

ClockMs ClockOrDefault(const ClockMs& clock) {
  if (clock) return clock;
  return [] { return SteadyClockMs(); };
}

void TlsInfoRegistry::PutSni(int fd, std::string sni) {
  std::lock_guard<std::mutex> lock(mu_);
  by_fd_[fd].sni = std::move(sni);
}

void TlsInfoRegistry::PutVersion(int fd, std::string version) {
  std::lock_guard<std::mutex> lock(mu_);
  by_fd_[fd].version = std::move(version);
}

TlsInfoRegistry::Info TlsInfoRegistry::Take(int fd) {
  std::lock_guard<std::mutex> lock(mu_);
  Info info;
  auto it = by_fd_.find(fd);
  if (it != by_fd_.end()) {
    info = std::move(it->second);
    by_fd_.erase(it);
  }
  return info;
}

Poco::Net::Context::Ptr MakeServerContext(const CertFiles& cert, TlsVersion min_tls,
                                          TlsVersion max_tls, TlsInfoRegistry* registry) {
  InitSslOnce();
  if (cert.cert_file.empty() || cert.key_file.empty()) {
    throw std::runtime_error("cloudsim: TLS needs a certificate and a key file");
  }
  const bool legacy = min_tls == TlsVersion::kTls1_1;
  Poco::Net::Context::Params params;
  params.privateKeyFile = cert.key_file;
  params.certificateFile = cert.cert_file;
  params.verificationMode = Poco::Net::Context::VERIFY_NONE;
  params.loadDefaultCAs = false;
  // DEFAULT leaves out anonymous suites; TLS 1.1 needs security level 0.
  params.cipherList = legacy ? "DEFAULT:@SECLEVEL=0" : "DEFAULT";
  Poco::Net::Context::Ptr context;
  try {
    context = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, params);
  } catch (const Poco::Exception& e) {
    throw std::runtime_error("cloudsim: TLS context: " + e.displayText());
  }
  SSL_CTX* ctx = context->sslContext();
  if (legacy) SSL_CTX_set_security_level(ctx, 0);
  if (SSL_CTX_set_min_proto_version(ctx, OpenSslVersion(min_tls)) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, OpenSslVersion(max_tls)) != 1) {
    throw std::runtime_error("cloudsim: TLS protocol range refused");
  }
  if (registry != nullptr) {
    SSL_CTX_set_ex_data(ctx, CtxIndex(), registry);
    SSL_CTX_set_info_callback(ctx, InfoCallback);
    SSL_CTX_set_tlsext_servername_callback(ctx, ServerNameCallback);
  }
  return context;
}

// ---------------------------------------------------------------------------

Conn::Conn(Poco::Net::StreamSocket socket, bool tls, uint64_t id, const std::atomic<bool>* stop,
           milliseconds idle_timeout)
    : socket_(std::move(socket)), tls_(tls), id_(id), stop_(stop), idle_(idle_timeout) {
  fd_ = static_cast<int>(socket_.impl()->sockfd());
  try {
    peer_ = socket_.peerAddress().toString();
  } catch (const Poco::Exception&) {
    peer_ = "?";
  }
  try {
    socket_.setNoDelay(true);
    socket_.setReceiveTimeout(Poco::Timespan(kSliceUs));
    socket_.setSendTimeout(Poco::Timespan(static_cast<long>(idle_.count() / 1000),
                                          static_cast<long>(idle_.count() % 1000) * 1000));
  } catch (const Poco::Exception&) {
    // A socket that is already gone fails on its first read.
  }
  Touch();
}

Conn::~Conn() { CloseNow(); }

bool Conn::is_closed() const {
  std::lock_guard<std::mutex> lock(fd_mu_);
  return !open_;
}

void Conn::Interrupt() {
  std::lock_guard<std::mutex> lock(fd_mu_);
  if (open_) ::shutdown(fd_, SHUT_RDWR);
}

bool Conn::Handshake(TlsInfoRegistry* registry, TlsInfoRegistry::Info* info, std::string* error) {
  const auto deadline = Clock::now() + idle_;
  for (;;) {
    if (stopping()) {
      *error = "stopped before the TLS handshake";
      return false;
    }
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, RemainingMs(deadline));
    if (r > 0) break;
    if (Clock::now() >= deadline) {
      *error = "no TLS handshake within the idle limit";
      return false;
    }
  }
  try {
    Poco::Net::SecureStreamSocket secure(socket_);
    socket_.setReceiveTimeout(Poco::Timespan(static_cast<long>(idle_.count() / 1000),
                                             static_cast<long>(idle_.count() % 1000) * 1000));
    secure.completeHandshake();
    socket_.setReceiveTimeout(Poco::Timespan(kSliceUs));
  } catch (const Poco::Exception& e) {
    *error = e.displayText();
    return false;
  }
  Touch();
  if (registry != nullptr) *info = registry->Take(fd_);
  return true;
}

long Conn::ReadSocket(char* buf, size_t max, Clock::time_point deadline, Io* io) {
  const int len = static_cast<int>(std::min<size_t>(max, INT_MAX));
  for (;;) {
    if (stopping()) {
      *io = Io::kStopped;
      return -1;
    }
    bool ready = false;
    if (tls_) {
      try {
        ready = socket_.available() > 0;
      } catch (const Poco::Exception&) {
        ready = false;
      }
    }
    if (!ready) {
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, RemainingMs(deadline));
      if (r < 0 && errno != EINTR) {
        last_error_ = std::string("poll: ") + std::strerror(errno);
        *io = Io::kError;
        return -1;
      }
      if (r <= 0) {
        if (Clock::now() >= deadline) {
          *io = Io::kTimeout;
          return -1;
        }
        continue;
      }
    }
    try {
      int n = socket_.receiveBytes(buf, len);
      if (n > 0) {
        Touch();
        *io = Io::kOk;
        return n;
      }
      *io = stopping() ? Io::kStopped : Io::kClosed;
      return 0;
    } catch (const Poco::TimeoutException&) {
      if (Clock::now() >= deadline) {
        *io = Io::kTimeout;
        return -1;
      }
    } catch (const Poco::Net::SSLConnectionUnexpectedlyClosedException&) {
      *io = stopping() ? Io::kStopped : Io::kClosed;
      return 0;
    } catch (const Poco::Net::ConnectionResetException&) {
      *io = stopping() ? Io::kStopped : Io::kClosed;
      return 0;
    } catch (const Poco::Exception& e) {
      if (stopping()) {
        *io = Io::kStopped;
        return -1;
      }
      last_error_ = e.displayText();
      *io = Io::kError;
      return -1;
    }
  }
}

long Conn::Read(char* buf, size_t max, milliseconds timeout) {
  if (max == 0) return 0;
  if (!buf_.empty()) {
    size_t n = std::min(max, buf_.size());
    std::memcpy(buf, buf_.data(), n);
    buf_.erase(0, n);
    return static_cast<long>(n);
  }
  auto deadline = std::min(Clock::now() + timeout, last_activity_ + idle_);
  Io io;
  return ReadSocket(buf, max, deadline, &io);
}

Io Conn::Fill() {
  char tmp[16384];
  Io io;
  long n = ReadSocket(tmp, sizeof tmp, last_activity_ + idle_, &io);
  if (n > 0) buf_.append(tmp, static_cast<size_t>(n));
  return io;
}

Io Conn::ReadUntil(const std::string& delim, size_t max, std::string* out) {
  size_t from = 0;
  for (;;) {
    size_t pos = buf_.find(delim, from);
    if (pos != std::string::npos) {
      if (pos + delim.size() > max) return Io::kTooLong;
      *out = buf_.substr(0, pos + delim.size());
      buf_.erase(0, pos + delim.size());
      return Io::kOk;
    }
    if (buf_.size() > max) return Io::kTooLong;
    from = buf_.size() >= delim.size() ? buf_.size() - delim.size() + 1 : 0;
    Io io = Fill();
    if (io != Io::kOk) return io;
  }
}

Io Conn::ReadExact(size_t n, std::string* out) {
  while (buf_.size() < n) {
    Io io = Fill();
    if (io != Io::kOk) return io;
  }
  *out = buf_.substr(0, n);
  buf_.erase(0, n);
  return Io::kOk;
}

bool Conn::Write(const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  size_t off = 0;
  while (off < len) {
    if (stopping()) return false;
    try {
      int n = socket_.sendBytes(p + off, static_cast<int>(std::min<size_t>(len - off, INT_MAX)));
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
      Touch();
    } catch (const Poco::Exception& e) {
      last_error_ = e.displayText();
      return false;
    }
  }
  return true;
}

bool Conn::WriteSplit(const std::string& data, size_t piece, uint64_t pause_ms) {
  if (piece == 0 || piece >= data.size()) return Write(data.data(), data.size());
  for (size_t off = 0; off < data.size(); off += piece) {
    if (off > 0 && pause_ms > 0) std::this_thread::sleep_for(milliseconds(pause_ms));
    if (!Write(data.data() + off, std::min(piece, data.size() - off))) return false;
  }
  return true;
}

bool Conn::WriteDrip(const std::string& data, uint64_t pause_ms, const ClockMs& clock) {
  // Byte n is due n pauses after the first: a clock step taken while a byte
  // was on its way still counts.
  const uint64_t start = clock();
  for (size_t off = 0; off < data.size(); ++off) {
    if (off > 0) {
      const auto deadline = Clock::now() + idle_;
      while (clock() - start < off * pause_ms) {
        if (stopping() || Clock::now() >= deadline) return false;
        if (PeerGone()) {
          last_error_ = "peer closed while the reply dripped";
          return false;
        }
        std::this_thread::sleep_for(milliseconds(2));
      }
    }
    if (!Write(data.data() + off, 1)) return false;
  }
  return true;
}

bool Conn::PeerGone() const {
  std::lock_guard<std::mutex> lock(fd_mu_);
  if (!open_ || fd_ < 0) return true;
  pollfd p{fd_, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool Conn::Hold(const std::shared_ptr<Gate>& gate, uint64_t delay_ms, const ClockMs& clock) {
  const auto deadline = Clock::now() + idle_;
  if (gate) {
    while (!gate->WaitOpen(milliseconds(20))) {
      if (stopping() || Clock::now() >= deadline) return false;
    }
  }
  if (delay_ms > 0) {
    const uint64_t start = clock();
    while (clock() - start < delay_ms) {
      if (stopping() || Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(milliseconds(2));
    }
  }
  return !stopping();
}

void Conn::Close() {
  std::lock_guard<std::mutex> lock(fd_mu_);
  if (!open_) return;
  if (tls_) {
    try {
      Poco::Net::SecureStreamSocket(socket_).shutdown();
    } catch (const Poco::Exception&) {
    }
  }
  ::shutdown(fd_, SHUT_WR);
  // Drain until the peer closes too, so unread input does not turn the close
  // into a reset that could destroy the response in flight.
  const auto deadline = Clock::now() + milliseconds(1000);
  char tmp[4096];
  while (!stopping() && Clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, RemainingMs(deadline));
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) break;
  }
  DropLocked();
}

void Conn::Reset() {
  std::lock_guard<std::mutex> lock(fd_mu_);
  if (!open_) return;
  try {
    socket_.setLinger(true, 0);
  } catch (const Poco::Exception&) {
  }
  DropLocked();
}

void Conn::CloseNow() {
  std::lock_guard<std::mutex> lock(fd_mu_);
  if (!open_) return;
  DropLocked();
}

void Conn::DropLocked() {
  try {
    if (tls_) {
      Poco::Net::SecureStreamSocket(socket_).abort();
    } else {
      socket_.close();
    }
  } catch (const Poco::Exception&) {
  }
  open_ = false;
}

// ---------------------------------------------------------------------------

Listener::Listener(const SafetyOptions& safety, Poco::Net::Context::Ptr context, Serve serve)
    : safety_(safety), context_(std::move(context)), serve_(std::move(serve)) {
  started_ = Clock::now();
  try {
    Poco::Net::SocketAddress address("127.0.0.1", 0);
    if (context_) {
      server_ = Poco::Net::SecureServerSocket(address, 64, context_);
    } else {
      server_ = Poco::Net::ServerSocket(address, 64);
    }
    port_ = server_.address().port();
  } catch (const Poco::Exception& e) {
    throw std::runtime_error("cloudsim: cannot listen on 127.0.0.1: " + e.displayText());
  }
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

Listener::~Listener() { Stop(); }

void Listener::AcceptLoop() {
  BlockSigpipeInThisThread();
  const int fd = static_cast<int>(server_.impl()->sockfd());
  while (!stop_.load()) {
    if (safety_.lifetime.count() > 0 && Clock::now() - started_ > safety_.lifetime) {
      stop_.store(true);
      ForEachConn([](Conn& c) { c.Interrupt(); });
      // Refuse new connections at once rather than leave them in the backlog.
      try {
        server_.close();
      } catch (const Poco::Exception&) {
      }
      break;
    }
    Reap(false);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollSliceMs) <= 0) continue;
    Poco::Net::StreamSocket socket;
    try {
      socket = server_.acceptConnection();
    } catch (const Poco::Exception&) {
      continue;
    }
    std::lock_guard<std::mutex> lock(mu_);
    if (slots_.size() >= safety_.max_connections) {
      try {
        socket.close();
      } catch (const Poco::Exception&) {
      }
      continue;
    }
    auto slot = std::make_unique<Slot>();
    try {
      slot->conn = std::make_shared<Conn>(socket, static_cast<bool>(context_), next_id_,
                                          &stop_, safety_.idle_timeout);
    } catch (const std::exception&) {
      continue;
    }
    ++next_id_;
    Slot* raw = slot.get();
    slot->thread = std::thread([this, raw] {
      BlockSigpipeInThisThread();
      try {
        serve_(*raw->conn);
      } catch (...) {
        // A failing connection must not take the fake down.
      }
      raw->conn->CloseNow();
      raw->done.store(true);
    });
    slots_.push_back(std::move(slot));
  }
}

void Listener::Reap(bool all) {
  std::list<std::unique_ptr<Slot>> finished;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = slots_.begin(); it != slots_.end();) {
      if (all || (*it)->done.load()) {
        finished.push_back(std::move(*it));
        it = slots_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& s : finished) {
    if (s->thread.joinable()) s->thread.join();
  }
}

void Listener::ForEachConn(const std::function<void(Conn&)>& fn) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& s : slots_) {
    if (!s->done.load()) fn(*s->conn);
  }
}

void Listener::Stop() {
  if (stopped_.exchange(true)) return;
  stop_.store(true);
  if (accept_thread_.joinable()) accept_thread_.join();
  ForEachConn([](Conn& c) { c.Interrupt(); });
  Reap(true);
  try {
    server_.close();
  } catch (const Poco::Exception&) {
  }
}

// ---------------------------------------------------------------------------

Poco::Net::StreamSocket ConnectLoopback(const std::string& host, uint16_t port,
                                        milliseconds timeout) {
  if (!IsLoopbackHost(host)) {
    throw std::runtime_error("cloudsim: refusing a target outside loopback: " + host);
  }
  std::string h = host;
  if (EqualsNoCase(h, "localhost")) h = "127.0.0.1";
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  try {
    Poco::Net::SocketAddress address(h, port);
    Poco::Net::StreamSocket socket;
    socket.connect(address, Poco::Timespan(static_cast<long>(timeout.count() / 1000),
                                           static_cast<long>(timeout.count() % 1000) * 1000));
    socket.setNoDelay(true);
    return socket;
  } catch (const Poco::Exception& e) {
    throw std::runtime_error("cloudsim: connect to " + host + ": " + e.displayText());
  }
}

void Tunnel(Conn& a, Conn& b, uint64_t* a_to_b, uint64_t* b_to_a) {
  auto flush = [](Conn& from, Conn& to, uint64_t* count) {
    if (from.buffer().empty()) return true;
    bool ok = to.Write(from.buffer());
    *count += from.buffer().size();
    from.buffer().clear();
    return ok;
  };
  if (!flush(a, b, a_to_b) || !flush(b, a, b_to_a)) return;
  std::vector<char> buf(16384);
  auto idle_since = Clock::now();
  while (!a.stopping()) {
    pollfd p[2] = {{a.fd(), POLLIN, 0}, {b.fd(), POLLIN, 0}};
    int r = ::poll(p, 2, kPollSliceMs);
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) {
      if (Clock::now() - idle_since > a.idle_timeout()) return;
      continue;
    }
    idle_since = Clock::now();
    if (p[0].revents != 0) {
      long n = a.Read(buf.data(), buf.size(), milliseconds(0));
      if (n == 0) return;
      if (n > 0) {
        if (!b.Write(buf.data(), static_cast<size_t>(n))) return;
        *a_to_b += static_cast<uint64_t>(n);
      }
    }
    if (p[1].revents != 0) {
      long n = b.Read(buf.data(), buf.size(), milliseconds(0));
      if (n == 0) return;
      if (n > 0) {
        if (!a.Write(buf.data(), static_cast<size_t>(n))) return;
        *b_to_a += static_cast<uint64_t>(n);
      }
    }
    if ((p[0].revents | p[1].revents) & (POLLERR | POLLNVAL)) return;
  }
}

std::string LowerAscii(std::string s) {
  for (auto& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

bool ParseDecimal(const std::string& s, uint64_t* out) {
  // Digits only: from_chars takes no sign or space for an unsigned type.
  uint64_t v = 0;
  const char* end = s.data() + s.size();
  const std::from_chars_result r = std::from_chars(s.data(), end, v, 10);
  if (s.empty() || r.ec != std::errc() || r.ptr != end) return false;
  *out = v;
  return true;
}

bool ParseHexSize(const std::string& line, uint64_t* out) {
  const std::string s = Trim(line.substr(0, line.find(';')));
  if (s.empty() || s.size() > 15) return false;
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + static_cast<uint64_t>(d);
  }
  *out = v;
  return true;
}

}  // namespace cloudsim::detail
