#include "rtcmedia/websocket_private.h"

#include <arpa/inet.h>
#include <glog/logging.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include "http_stack/sslAdapter.h"
#include "redact/log_escape.h"

namespace QMRTCMediaSdk {

namespace {

// OpenSSL registers its clean-up at exit when it is first started, and a
// thread that ends after that clean-up keeps its OpenSSL state (error queue,
// random generators) for good. Started as the library loads, the clean-up
// runs after every owner of a connection has joined its I/O thread, however
// late that owner was made.
[[maybe_unused]] const bool kOpenSslStartedFirst = OPENSSL_init_ssl(0, nullptr) == 1;

using Client = websocketpp::client<websocketpp::config::asio_tls_client>;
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

}  // namespace

struct WebSocketPrivate::Impl {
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

  // The owner to tell about an event, or null once the events are ignored.
  // REQUIRES: mu held.
  TransportCallback* Listener() const {
    return status == kUserStop ? nullptr : owner;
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
      ctx->set_default_verify_paths();
      const std::string ca_file = lmn_base::SslGetTrustCaFile();
      if (!ca_file.empty()) ctx->load_verify_file(ca_file);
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
      to = Listener();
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
    Client::connection_ptr con = endpoint.get_con_from_hdl(hdl);
    Fail(con->get_response_header("Server"), con->get_ec().message());
  }

  void Fail(const std::string& server_header, const std::string& reason) {
    TransportCallback* to = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      to = Listener();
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
      to = Listener();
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

  void OnWsMessage(ConnectionHdl, Client::message_ptr msg) {
    TransportCallback* to = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      to = Listener();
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

  void OnWsPong() {
    TransportCallback* to = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      to = Listener();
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

  // An owner that throws must not take the connection or the event loop
  // down with it.
  template <typename F>
  static void Deliver(F&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      LOG(ERROR) << "vorlen ws event handler failed: " << e.what();
    }
  }

  void Run() {
    for (;;) {
      try {
        endpoint.run();
        return;
      } catch (const std::exception& e) {
        LOG(ERROR) << "vorlen ws event loop: " << e.what();
      }
    }
  }
};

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
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->owner = nullptr;
    current = impl_->current;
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
  impl_->io_thread.join();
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
  con->set_pong_handler([impl](ConnectionHdl, const std::string&) { impl->OnWsPong(); });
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
