#include "rtcmedia/websocket_private.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <glog/logging.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include "http_stack/sslAdapter.h"
#include "nex/nexclock.h"
#include "redact/log_escape.h"
#include "runtime/signal_event.h"

namespace QMRTCMediaSdk {

namespace {

// OpenSSL registers its clean-up at exit when it is first started, and a
// thread that ends after that clean-up keeps its OpenSSL state (error queue,
// random generators) for good. Started as the library loads, the clean-up
// runs after the reaper's exit handler (below) has joined every I/O thread,
// however late its object was made.
[[maybe_unused]] const bool kOpenSslStartedFirst = OPENSSL_init_ssl(0, nullptr) == 1;

// The system's lookup, or a test's in its place.
std::mutex& LookupMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}
WebSocketPrivate::HostLookup& LookupForTests() {
  static auto* lookup = new WebSocketPrivate::HostLookup();
  return *lookup;
}

std::vector<std::string> SystemLookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> out;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* where = a->ai_family == AF_INET
                            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
    if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) &&
        inet_ntop(a->ai_family, where, text, sizeof text) != nullptr)
      out.emplace_back(text);
  }
  freeaddrinfo(found);
  return out;
}

// One lookup under way: its thread posts the outcome to the event loop
// unless the endpoint went meanwhile. What goes on from the outcome holds
// the connection and its timers, so it never outlives the event loop: the
// endpoint's end drops it.
struct Lookup {
  std::mutex mu;
  asio::io_context* io = nullptr;  // guarded by mu; null once the endpoint goes
  std::function<void(std::vector<std::string>)> done;  // guarded by mu
};

// The library's asio transport, but host names are looked up on a thread
// of their own instead of by asio's resolver, whose one thread the event
// loop's end joins: a name whose resolver never answers would hold the end
// (and the process's exit) for as long. Nothing waits for such a thread.
template <typename cfg>
class LookingUpTransport : public websocketpp::transport::asio::endpoint<cfg> {
  using base = websocketpp::transport::asio::endpoint<cfg>;

 public:
  ~LookingUpTransport() {
    std::vector<std::function<void(std::vector<std::string>)>> dropped;
    std::lock_guard<std::mutex> g(mu_);
    for (const std::weak_ptr<Lookup>& weak : lookups_) {
      if (std::shared_ptr<Lookup> lookup = weak.lock()) {
        std::lock_guard<std::mutex> lg(lookup->mu);
        lookup->io = nullptr;
        dropped.push_back(std::move(lookup->done));
      }
    }
    // Dropped here, while the event loop still exists.
    dropped.clear();
  }

 protected:
  using connect_handler = websocketpp::transport::connect_handler;
  using typename base::timer_ptr;
  using typename base::transport_con_ptr;

  // Hides the library's: called by the client endpoint on the I/O thread.
  void async_connect(transport_con_ptr tcon, websocketpp::uri_ptr u, connect_handler cb) {
    tcon->set_uri(u);
    const std::string host = u->get_host();
    const std::string port = u->get_port_str();
    // Resolved as the library's would be, with its time-out.
    auto done = std::make_shared<std::atomic<bool>>(false);
    timer_ptr dns_timer = tcon->set_timer(
        cfg::timeout_dns_resolve, [done, cb](const websocketpp::lib::error_code& ec) {
          if (ec || done->exchange(true)) return;
          cb(websocketpp::transport::error::make_error_code(websocketpp::transport::error::timeout));
        });
    auto finish = [this, tcon, dns_timer, cb, done, host, port](std::vector<std::string> addresses) {
      if (done->exchange(true)) return;
      std::vector<asio::ip::tcp::endpoint> endpoints;
      const unsigned long number = std::strtoul(port.c_str(), nullptr, 10);
      for (const std::string& a : addresses) {
        asio::error_code bad;
        const asio::ip::address address = asio::ip::make_address(a, bad);
        if (!bad) endpoints.emplace_back(address, static_cast<unsigned short>(number));
      }
      asio::error_code ec;
      if (endpoints.empty()) ec = asio::error::host_not_found;
      this->handle_resolve(
          tcon, dns_timer, cb, ec,
          asio::ip::tcp::resolver::results_type::create(endpoints.begin(), endpoints.end(), host, port));
    };
    auto on_loop = tcon->get_strand()->wrap(std::move(finish));
    asio::error_code literal;
    asio::ip::make_address(host, literal);
    if (!literal) {
      // Connect runs on the caller's thread; the connection goes on on the loop's.
      asio::post(this->get_io_service(), [on_loop, host]() mutable { on_loop(std::vector<std::string>{host}); });
      return;
    }
    HostLookupStart(host, std::move(on_loop));
  }

 private:
  template <typename Done>
  void HostLookupStart(const std::string& host, Done done) {
    auto lookup = std::make_shared<Lookup>();
    lookup->io = &this->get_io_service();
    lookup->done = std::move(done);
    {
      std::lock_guard<std::mutex> g(mu_);
      lookups_.remove_if([](const std::weak_ptr<Lookup>& w) { return w.expired(); });
      lookups_.push_back(lookup);
    }
    WebSocketPrivate::HostLookup find;
    {
      std::lock_guard<std::mutex> g(LookupMutex());
      find = LookupForTests();
    }
    if (!find) find = SystemLookup;
    std::thread([lookup, host, find = std::move(find)]() mutable {
      std::vector<std::string> addresses = find(host);
      std::lock_guard<std::mutex> g(lookup->mu);
      if (lookup->io == nullptr) return;
      // Unrun, the posted call goes with the loop's queue, before its timers.
      asio::post(*lookup->io, [done = std::move(lookup->done), addresses = std::move(addresses)]() mutable {
        done(std::move(addresses));
      });
    }).detach();
  }

  std::mutex mu_;
  std::list<std::weak_ptr<Lookup>> lookups_;  // guarded by mu_
};

struct TlsClientConfig : websocketpp::config::asio_tls_client {
  typedef TlsClientConfig type;
  typedef LookingUpTransport<websocketpp::config::asio_tls_client::transport_config> transport_type;
};

using Client = websocketpp::client<TlsClientConfig>;
using SslContext = asio::ssl::context;
using ConnectionHdl = websocketpp::connection_hdl;

constexpr char kOpen[] = "Open";
constexpr char kFailed[] = "Failed";
constexpr char kClosed[] = "Closed";
constexpr char kUserStop[] = "UserStop";

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0f];
    out += ' ';
  }
  return out;
}

bool IsIpLiteral(const std::string& host) {
  unsigned char buf[sizeof(struct in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Throws std::system_error with `what` when an OpenSSL call did not give 1.
void Check(int result, const char* what) {
  if (result != 1) throw std::system_error(std::make_error_code(std::errc::protocol_error), what);
}

// The trust store every connection verifies against: the system's plus the
// CA file the program trusts, loaded once for that file and shared (each
// caller gets a reference of its own). Reading the system's takes tens of
// milliseconds, too long for each connect of a caller on the main thread.
// Null when it cannot be loaded.
X509_STORE* SharedTrustStore(const std::string& ca_file) {
  static std::mutex* mu = new std::mutex;
  static X509_STORE* store = nullptr;     // guarded by *mu
  static std::string* loaded_for = new std::string;  // guarded by *mu
  std::lock_guard<std::mutex> g(*mu);
  if (store == nullptr || *loaded_for != ca_file) {
    X509_STORE* fresh = X509_STORE_new();
    if (fresh == nullptr || X509_STORE_set_default_paths(fresh) != 1 ||
        (!ca_file.empty() && X509_STORE_load_file(fresh, ca_file.c_str()) != 1)) {
      X509_STORE_free(fresh);
      return nullptr;
    }
    X509_STORE_free(store);
    store = fresh;
    *loaded_for = ca_file;
  }
  X509_STORE_up_ref(store);
  return store;
}

}  // namespace

// The library's own: nothing of it leaves the library.
struct __attribute__((visibility("hidden"))) WebSocketPrivate::Impl {
  explicit Impl(TransportCallback* owner_) : owner(owner_) {}

  mutable std::mutex mu;
  TransportCallback* owner;  // guarded by mu; null once the destructor runs
  Client endpoint;
  std::thread io_thread;
  ConnectionHdl current;     // guarded by mu
  std::mutex connect_mu;     // one Connect at a time
  std::string tls_host;      // guarded by connect_mu: the host Connect is on
  bool tls_failed = false;   // guarded by connect_mu: OnTlsInit gave no context
  std::string status;        // guarded by mu
  std::string server;        // guarded by mu
  std::string error_reason;  // guarded by mu
  uint16_t close_code = websocketpp::close::status::abnormal_close;  // guarded by mu
  int delivering = 0;                 // guarded by mu: events running in the owner
  std::condition_variable delivered;  // with mu: delivering went to 0
  std::atomic<bool> ended{false};     // the I/O thread has left its loop

  // The owner to tell about an event, or null once the events are ignored.
  // REQUIRES: mu held.
  TransportCallback* Listener() const {
    return status == kUserStop ? nullptr : owner;
  }

  // Counts an event under way in the owner, so that the object's end can
  // wait for it. REQUIRES: mu held.
  TransportCallback* EnterLocked() {
    TransportCallback* to = Listener();
    if (to != nullptr) ++delivering;
    return to;
  }

  // An event of a connection that is no longer the current one (one that
  // was cut) is nobody's. REQUIRES: mu held.
  bool IsCurrentLocked(const ConnectionHdl& hdl) const {
    return !hdl.owner_before(current) && !current.owner_before(hdl);
  }

  // The library asks for the context inside get_connection, on the thread in
  // Connect, before the connection has a handle: the host comes from there.
  std::shared_ptr<SslContext> OnTlsInit(const std::string& host) {
    try {
      auto ctx = std::make_shared<SslContext>(SslContext::tls_client);
      ctx->set_options(SslContext::default_workarounds | SslContext::no_sslv2 |
                       SslContext::no_sslv3 | SslContext::no_tlsv1 | SslContext::no_tlsv1_1 |
                       SslContext::no_compression);
      SSL_CTX* native = ctx->native_handle();
      Check(SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION), "minimum TLS version");
      X509_STORE* trust = SharedTrustStore(lmn_base::SslGetTrustCaFile());
      if (trust == nullptr) throw std::system_error(std::make_error_code(std::errc::protocol_error), "trust store");
      // The context takes over this reference.
      SSL_CTX_set_cert_store(native, trust);
      ctx->set_verify_mode(asio::ssl::verify_peer);
      // The library reports any refusal as "TLS handshake failed": say why.
      ctx->set_verify_callback([](bool preverified, asio::ssl::verify_context& vc) {
        if (!preverified) {
          LOG(ERROR) << "vorlen ws certificate refused: "
                     << X509_verify_cert_error_string(X509_STORE_CTX_get_error(vc.native_handle()));
        }
        return preverified;
      });
      if (host.empty()) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "no host");
      // The name is checked as part of the chain: a mismatch fails the handshake.
      X509_VERIFY_PARAM* param = SSL_CTX_get0_param(native);
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      if (IsIpLiteral(host)) {
        Check(X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()), "server address");
      } else {
        Check(X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()), "server name");
      }
      return ctx;
    } catch (const std::exception& e) {
      // No half-set context: the attempt fails (state 5).
      LOG(ERROR) << "vorlen ws TLS set-up failed: " << e.what();
      tls_failed = true;
      return nullptr;
    }
  }

  void OnOpen(ConnectionHdl hdl) {
    Client::connection_ptr con = endpoint.get_con_from_hdl(hdl);
    TransportCallback* to = nullptr;
    bool going_away = false;
    {
      std::lock_guard<std::mutex> g(mu);
      to = IsCurrentLocked(hdl) ? EnterLocked() : nullptr;
      going_away = owner == nullptr;
      if (to != nullptr) {
        status = kOpen;
        server = con->get_response_header("Server");
      }
    }
    if (to == nullptr) {
      // Opened after a disconnect or while the object goes away: nobody
      // would ever close it (and the I/O thread would never end).
      websocketpp::lib::error_code ec;
      con->close(going_away ? websocketpp::close::status::going_away
                            : websocketpp::close::status::normal,
                 "", ec);
      return;
    }
    LOG(INFO) << "vorlen ws connection open...";
    Deliver([&] { to->OnStateChanged(kStateOpen); });
  }

  void OnFail(ConnectionHdl hdl) {
    {
      std::lock_guard<std::mutex> g(mu);
      if (!IsCurrentLocked(hdl)) return;
    }
    Client::connection_ptr con = endpoint.get_con_from_hdl(hdl);
    Fail(con->get_response_header("Server"), con->get_ec().message());
  }

  void Fail(const std::string& server_header, const std::string& reason) {
    TransportCallback* to = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      to = EnterLocked();
      if (to == nullptr) return;
      status = kFailed;
      server = server_header;
      error_reason = reason;
    }
    LOG(ERROR) << "vorlen ws connection failed..., reason:" << redact::escapeForLog(reason);
    Deliver([&] { to->OnStateChanged(kStateFailed); });
  }

  void OnClose(ConnectionHdl hdl) {
    Client::connection_ptr con = endpoint.get_con_from_hdl(hdl);
    std::string reason;
    TransportCallback* to = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      to = IsCurrentLocked(hdl) ? EnterLocked() : nullptr;
      if (to == nullptr) return;
      status = kClosed;
      error_reason = reason = con->get_remote_close_reason();
      close_code = con->get_remote_close_code();
    }
    LOG(INFO) << "vorlen ws connection close..., close code:("
              << websocketpp::close::status::get_string(con->get_remote_close_code())
              << "),close resaon:" << redact::escapeForLog(reason);
    Deliver([&] { to->OnStateChanged(kStateClosed); });
  }

  void OnWsMessage(ConnectionHdl hdl, Client::message_ptr msg) {
    TransportCallback* to = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      to = IsCurrentLocked(hdl) ? EnterLocked() : nullptr;
    }
    if (to == nullptr) return;
    Deliver([&] {
      if (msg->get_opcode() == websocketpp::frame::opcode::text) {
        to->OnMessage(msg->get_payload());
      } else {
        to->OnMessage(Hex(msg->get_payload()));
      }
    });
  }

  void OnWsPong(ConnectionHdl hdl) {
    TransportCallback* to = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      to = IsCurrentLocked(hdl) ? EnterLocked() : nullptr;
    }
    if (to == nullptr) return;
    Deliver([&] { to->OnPong(); });
  }

  // websocketpp writes a connection's state on the I/O thread without the
  // lock that close and send read it under, so those run there too.
  template <typename F>
  void OnIoThread(F&& call) {
    asio::post(endpoint.get_io_service(), std::forward<F>(call));
  }

  // Runs an event that EnterLocked counted. An owner that throws must not
  // take the connection or the event loop down with it.
  template <typename F>
  void Deliver(F&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      LOG(ERROR) << "vorlen ws event handler failed: " << e.what();
    }
    std::lock_guard<std::mutex> g(mu);
    if (--delivering == 0) delivered.notify_all();
  }

  void Run();
};

namespace {

// Ends what the destroyed objects leave: each one's close runs on its I/O
// thread, which this joins once the close is done, or stops at the close's
// deadline (its sockets then close with the event loop, unanswered). So no
// object's end waits for a peer, on the main thread or any other.
//
// At exit the objects still closing are cut at once and joined, before the
// static objects their threads read and OpenSSL's clean-up go.
class Reaper {
 public:
  static Reaper& Shared() {
    // Never destroyed: its thread may still wait when the statics go.
    static Reaper* reaper = new Reaper();
    return *reaper;
  }

  void Add(std::unique_ptr<WebSocketPrivate::Impl> impl, uint64_t deadline_ns) {
    {
      std::lock_guard<std::mutex> g(mu_);
      if (!exiting_) {
        jobs_.push_back(Job{std::move(impl), deadline_ns});
        ++pending_;
      }
    }
    if (impl) {
      // Not taken: the process is ending, nothing waits any more.
      impl->endpoint.stop();
      End(std::move(impl), false, false);
      return;
    }
    wake_.Set();
  }

  // An I/O thread left its loop.
  void Wake() { wake_.Set(); }

 private:
  struct Job {
    std::unique_ptr<WebSocketPrivate::Impl> impl;
    uint64_t deadline_ns = 0;
  };

  Reaper() {
    // What the thread reads exists before the exit handler is registered,
    // so it is destroyed after the handler ran: the clock, and the error
    // categories the I/O threads name their errors by.
    (void)nex::CurrentClock();
    (void)websocketpp::error::get_category();
    (void)websocketpp::transport::error::get_category();
    (void)websocketpp::transport::asio::error::get_category();
    (void)websocketpp::transport::asio::socket::get_socket_category();
    (void)websocketpp::processor::error::get_processor_category();
    (void)asio::error::get_netdb_category();
    (void)asio::error::get_addrinfo_category();
    (void)asio::error::get_misc_category();
    (void)asio::error::get_ssl_category();
    (void)asio::ssl::error::get_stream_category();
    (void)std::system_category();
    thread_ = std::thread([this] { Run(); });
    thread_.detach();
    std::atexit(&Reaper::CutAtExit);
  }

  static void CutAtExit() { Shared().CutAll(); }

  void CutAll() {
    std::unique_lock<std::mutex> g(mu_);
    exiting_ = true;
    for (Job& job : jobs_) {
      job.deadline_ns = 0;
      job.impl->endpoint.stop();
    }
    wake_.Set();
    done_.wait(g, [this] { return pending_ == 0; });
  }

  // tell: the log may still be written (not at exit).
  static void End(std::unique_ptr<WebSocketPrivate::Impl> impl, bool cut, bool tell) {
    if (cut) {
      if (tell) {
        LOG(WARNING) << "vorlen ws close not done within " << WebSocketPrivate::kCloseDeadlineMs
                     << " ms: connection cut";
      }
      impl->endpoint.stop();
    }
    if (impl->io_thread.joinable()) impl->io_thread.join();
    // The endpoint's sockets close with it.
    impl.reset();
  }

  void Run() {
    pthread_setname_np(pthread_self(), "vorlen-ws-reap");
    for (;;) {
      std::vector<Job> due;
      uint64_t next = qmp::SignalEvent::kNoDeadline;
      bool tell = true;
      {
        std::unique_lock<std::mutex> g(mu_);
        // Done at exit: parked for good, before the clock and the log go.
        if (exiting_ && jobs_.empty()) parked_.wait(g, [] { return false; });
        tell = !exiting_;
        const uint64_t now = nex::CurrentClock().MonotonicNs();
        for (auto it = jobs_.begin(); it != jobs_.end();) {
          if (it->impl->ended.load() || it->deadline_ns <= now) {
            due.push_back(std::move(*it));
            it = jobs_.erase(it);
          } else {
            next = std::min(next, it->deadline_ns);
            ++it;
          }
        }
      }
      for (Job& job : due) {
        const bool cut = !job.impl->ended.load();
        End(std::move(job.impl), cut, tell);
        std::lock_guard<std::mutex> g(mu_);
        if (--pending_ == 0) done_.notify_all();
      }
      if (due.empty()) wake_.WaitUntil(next);
    }
  }

  std::mutex mu_;
  std::condition_variable done_;  // with mu_: pending_ went to 0
  std::condition_variable parked_;
  std::list<Job> jobs_;           // guarded by mu_
  size_t pending_ = 0;            // guarded by mu_: jobs not yet ended
  bool exiting_ = false;          // guarded by mu_
  qmp::SignalEvent wake_{false, false};
  std::thread thread_;
};

}  // namespace

void WebSocketPrivate::Impl::Run() {
  for (;;) {
    try {
      endpoint.run();
      break;
    } catch (const std::exception& e) {
      LOG(ERROR) << "vorlen ws event loop: " << e.what();
    }
  }
  ended.store(true);
  Reaper::Shared().Wake();
}

WebSocketPrivate::WebSocketPrivate(TransportCallback* owner) : impl_(new Impl(owner)) {
  Client& ep = impl_->endpoint;
  ep.clear_access_channels(websocketpp::log::alevel::all);
  ep.clear_error_channels(websocketpp::log::elevel::all);
  ep.init_asio();
  ep.set_max_message_size(kMaxMessageBytes);
  Impl* impl = impl_.get();
  // Runs within Connect, which holds connect_mu.
  ep.set_tls_init_handler([impl](ConnectionHdl) { return impl->OnTlsInit(impl->tls_host); });
  ep.start_perpetual();
  impl_->io_thread = std::thread([impl] { impl->Run(); });
}

WebSocketPrivate::~WebSocketPrivate() {
  ConnectionHdl current;
  {
    std::unique_lock<std::mutex> g(impl_->mu);
    impl_->owner = nullptr;
    current = impl_->current;
    // An event under way finishes first (never one of the I/O thread
    // itself, where this would wait for its own caller).
    if (std::this_thread::get_id() != impl_->io_thread.get_id())
      impl_->delivered.wait(g, [&] { return impl_->delivering == 0; });
  }
  // Queued before the loop may end, so it runs before the join returns.
  Impl* impl = impl_.get();
  impl->OnIoThread([impl, current] {
    websocketpp::lib::error_code ec;
    impl->endpoint.close(current, websocketpp::close::status::going_away, "", ec);
    if (!ec) return;
    // No connection, or one the peer or an earlier close already ended, is
    // the normal case: nothing went wrong.
    const bool ended = ec == websocketpp::error::make_error_code(websocketpp::error::invalid_state) ||
                       ec == websocketpp::error::make_error_code(websocketpp::error::bad_connection);
    if (ended)
      LOG(INFO) << "> Error closing ws connection" << ":" << ec.message();
    else
      LOG(ERROR) << "> Error closing ws connection" << ":" << ec.message();
  });
  impl_->endpoint.stop_perpetual();
  // The close and the thread's end are waited for off this thread.
  const uint64_t deadline =
      nex::CurrentClock().MonotonicNs() + static_cast<uint64_t>(kCloseDeadlineMs) * 1000000u;
  Reaper::Shared().Add(std::move(impl_), deadline);
}

int WebSocketPrivate::Connect(const std::string& uri) {
  websocketpp::lib::error_code ec;
  Client::connection_ptr con;
  bool tls_failed = false;
  {
    std::lock_guard<std::mutex> g(impl_->connect_mu);
    auto location = std::make_shared<websocketpp::uri>(uri);
    // Only wss: the transport is TLS whatever the scheme says.
    if (!location->get_valid() || !location->get_secure() || location->get_scheme() != "wss") {
      ec = websocketpp::error::make_error_code(websocketpp::error::invalid_uri);
    } else {
      impl_->tls_host = location->get_host();
      impl_->tls_failed = false;
      con = impl_->endpoint.get_connection(location, ec);
      tls_failed = impl_->tls_failed;
    }
  }
  if (tls_failed) {
    // An attempt that failed, reported from the I/O thread like any other.
    Impl* impl = impl_.get();
    const std::string reason = ec.message();
    asio::post(impl_->endpoint.get_io_service(), [impl, reason] { impl->Fail("", reason); });
    return 0;
  }
  if (ec) {
    LOG(ERROR) << "> Connect initialziation error:" << ec.message();
    return -1;
  }
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->current = con->get_handle();
  }
  Impl* impl = impl_.get();
  con->set_open_handler([impl](ConnectionHdl h) { impl->OnOpen(h); });
  con->set_fail_handler([impl](ConnectionHdl h) { impl->OnFail(h); });
  con->set_close_handler([impl](ConnectionHdl h) { impl->OnClose(h); });
  con->set_message_handler(
      [impl](ConnectionHdl h, Client::message_ptr m) { impl->OnWsMessage(h, m); });
  con->set_pong_handler([impl](ConnectionHdl h, const std::string&) { impl->OnWsPong(h); });
  impl_->endpoint.connect(con);
  return 0;
}

void WebSocketPrivate::Disconnect() { Disconnect(websocketpp::close::status::normal, ""); }

void WebSocketPrivate::Disconnect(uint16_t code, const std::string& reason) {
  LOG(INFO) << "this:" << static_cast<const void*>(this) << ",websocketprivate disconnect";
  ConnectionHdl current;
  bool open;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    open = impl_->status == kOpen;
    impl_->status = kUserStop;
    current = impl_->current;
  }
  if (!open) return;
  Impl* impl = impl_.get();
  impl->OnIoThread([impl, current, code, reason] {
    websocketpp::lib::error_code ec;
    impl->endpoint.close(current, code, reason, ec);
    if (ec) LOG(ERROR) << "> Error initiating close:" << ec.message();
  });
}

void WebSocketPrivate::Cut() {
  ConnectionHdl cut;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    if (impl_->status != kOpen) return;
    cut = impl_->current;
    // From here on the cut connection's events are nobody's.
    impl_->current.reset();
    impl_->status = kClosed;
    impl_->error_reason = "cut";
    impl_->close_code = websocketpp::close::status::abnormal_close;
  }
  LOG(WARNING) << "vorlen ws connection cut";
  Impl* impl = impl_.get();
  impl->OnIoThread([impl, cut] {
    websocketpp::lib::error_code ec;
    Client::connection_ptr con = impl->endpoint.get_con_from_hdl(cut, ec);
    // No close handshake: a silent peer would hold it for its whole time-out.
    if (!ec) con->terminate(websocketpp::error::make_error_code(websocketpp::error::general));
    TransportCallback* to = nullptr;
    {
      std::lock_guard<std::mutex> g(impl->mu);
      to = impl->EnterLocked();
    }
    if (to != nullptr) impl->Deliver([&] { to->OnStateChanged(kStateClosed); });
  });
}

void WebSocketPrivate::Send(const std::string& text) {
  ConnectionHdl current;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    current = impl_->current;
  }
  if (current.expired()) {
    // No connection to touch: said at once.
    LOG(ERROR) << "Error sending message:"
               << websocketpp::error::make_error_code(websocketpp::error::bad_connection).message();
    return;
  }
  Impl* impl = impl_.get();
  impl->OnIoThread([impl, current, text] {
    websocketpp::lib::error_code ec;
    impl->endpoint.send(current, text, websocketpp::frame::opcode::text, ec);
    if (ec) LOG(ERROR) << "Error sending message:" << ec.message();
  });
}

void WebSocketPrivate::Ping() {
  ConnectionHdl current;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    current = impl_->current;
  }
  if (current.expired()) return;
  Impl* impl = impl_.get();
  impl->OnIoThread([impl, current] {
    websocketpp::lib::error_code ec;
    impl->endpoint.ping(current, "", ec);
    if (ec) LOG(ERROR) << "Error sending ping:" << ec.message();
  });
}

void WebSocketPrivate::SetHostLookupForTests(HostLookup lookup) {
  std::lock_guard<std::mutex> g(LookupMutex());
  LookupForTests() = std::move(lookup);
}

std::string WebSocketPrivate::status() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->status;
}

std::string WebSocketPrivate::server() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->server;
}

std::string WebSocketPrivate::error_reason() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->error_reason;
}

uint16_t WebSocketPrivate::close_code() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->close_code;
}

}  // namespace QMRTCMediaSdk
