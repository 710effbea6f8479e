// Scripted HTTP/1.1 and HTTPS server on 127.0.0.1.
//
// Requests are parsed with Poco's HTTP message reader (a different reading
// from the client under test) and recorded whole; responses are written byte
// for byte as the route's Response says, so framing, chunk sizes, encodings,
// write splits and closes are under the test's control.
//
//   cloudsim::HttpServer server;                       // plain HTTP
//   server.Route("GET", "/a", cloudsim::Response::Text(200, "hi"));
//   ... client GETs server.Url("/a") ...
//   server.WaitForRequests(1, std::chrono::seconds(5));
//   auto reqs = server.Requests();                     // reqs[0].connection_id ...
//
// HTTPS: HttpServer server(ServerOptions::Https(ca)); the client trusts
// ca.ca_file().
//
// Thread safety: every public member may be called from any thread. Route
// handlers run on the connection's thread, one request at a time per
// connection, several connections at once; a handler must be thread-safe
// against other connections and must not call Stop() or the destructor.
// Construction throws std::runtime_error when it cannot bind or set up TLS.
#ifndef CLOUDSIM_HTTP_SERVER_H
#define CLOUDSIM_HTTP_SERVER_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudsim/common.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

// One request as received.
struct RecordedRequest {
  uint64_t sequence = 0;          // server-wide, from 1 in arrival order
  uint64_t connection_id = 0;     // from 1 in accept order; equal ids = same connection
  uint64_t index_on_connection = 0;  // 0 for the first request of a connection
  bool tls = false;
  std::string sni;                // server name of the TLS handshake, "" when none
  std::string method;
  std::string target;             // request target as sent (origin or absolute form)
  std::string path;               // target without "?query" (absolute form: its path)
  std::string query;              // after "?", "" when none
  std::string version;            // "HTTP/1.1"
  Headers headers;                // wire order, duplicates kept
  std::string raw_head;           // request line, headers and blank line as received
  std::string body;               // de-chunked when sent chunked
  bool chunked = false;

  std::optional<std::string> Header(const std::string& name) const {
    return FindHeader(headers, name);
  }
  size_t HeaderCount(const std::string& name) const { return CountHeader(headers, name); }
};

enum class Framing {
  kContentLength,  // Content-Length: <encoded size>
  kChunked,        // Transfer-Encoding: chunked, chunks of Response::chunk_sizes
  kUntilClose,     // no length; the server closes after the body (set
                   // `close` too for a "Connection: close" header)
  kNone,           // no framing header, the connection stays open (for
                   // 1xx, 204 and 304 replies; a body is sent as is)
};

enum class Encoding { kIdentity, kGzip, kDeflate /* zlib stream */ };

// What a route answers. Auto headers (Content-Length or Transfer-Encoding,
// Content-Encoding, "Connection: close") are added after `headers` unless a
// header of that name is already in `headers`. A HEAD request gets the head
// only.
struct Response {
  int status = 200;
  std::string reason;             // "" = the standard phrase of `status`
  std::string version = "HTTP/1.1";
  Headers headers;
  std::string body;               // before encoding
  Encoding encoding = Encoding::kIdentity;
  bool body_is_encoded = false;   // `body` is already gzip/deflate (bad or huge streams)
  Framing framing = Framing::kContentLength;
  // Chunk sizes in order; the last one repeats until the body is used up.
  // Empty (or a 0) = the rest of the body in one chunk. Sizes are written in
  // upper-case hex; the last chunk is "0" and no trailers. Other chunk
  // layouts (extensions, bad sizes) go through `raw`.
  std::vector<size_t> chunk_sizes;
  bool close = false;             // "Connection: close", then close after the response

  // Before writing: wait until `gate` opens (if set), then for `delay_ms` of
  // the server's clock (SafetyOptions::clock_ms). Both end early when the
  // server stops or the idle safety limit passes.
  std::shared_ptr<Gate> gate;
  uint64_t delay_ms = 0;

  // Write the response in sends of this many bytes (0 = one send), pausing
  // `split_pause_ms` real milliseconds between sends (TCP_NODELAY is on).
  size_t split_bytes = 0;
  uint64_t split_pause_ms = 2;

  // Non-zero: write the response one byte at a time, `drip_ms` of the
  // server's clock between bytes (split is then ignored). A client that
  // closes meanwhile is seen between bytes (CloseReason::kPeerClosed).
  uint64_t drip_ms = 0;

  // Non-empty: send these bytes instead of building a response (garbage, two
  // responses in one write, a truncated head ...). Split, gate, delay and
  // close still apply; nothing is added.
  std::string raw;
  // After writing, end the connection with a TCP reset instead of a close.
  bool reset_after = false;
  // After writing, keep the connection without a word, then close it when
  // the next request on it has come, unanswered: a server that dropped a
  // kept-alive connection just as the client's next request went out.
  bool hang_up_at_next_request = false;

  // Extension point for upgraded protocols (websocket later): when set, the
  // response (or `raw`) is written first, then the connection is handed to
  // this function on its thread, and closed when it returns.
  std::function<void(RawConnection&, const RecordedRequest&)> take_over;

  static Response Text(int status, std::string body,
                       std::string content_type = "text/plain");
  static Response Json(int status, std::string body);
  // Location header and an empty body.
  static Response Redirect(int status, std::string location);
  static Response Raw(std::string bytes);
};

using Handler = std::function<Response(const RecordedRequest&)>;

// A handler that answers each response in turn and repeats the last.
Handler Sequence(std::vector<Response> responses);

// gzip / zlib helpers (Poco's deflater), e.g. for hand-made bodies.
std::string GzipCompress(const std::string& data);
std::string DeflateCompress(const std::string& data);  // zlib stream
// Inflates gzip or zlib data; throws std::runtime_error on bad input.
std::string Inflate(const std::string& data);

// Standard reason phrase ("OK", "Found", ...), "" for unknown codes.
std::string ReasonPhrase(int status);

enum class TlsVersion { kTls1_1, kTls1_2, kTls1_3 };

// How a connection ended, as far as the server saw it.
enum class CloseReason {
  kOpen,          // still open
  kPeerClosed,    // the client closed (FIN) or reset
  kServerClosed,  // the server closed: Connection: close, kUntilClose,
                  // reset_after, take_over, CloseIdleConnections()
  kIdleTimeout,   // idle safety limit
  kStopped,       // server stopped
  kError,         // bad request, TLS failure, I/O error (see `error`)
};

struct ConnectionRecord {
  uint64_t id = 0;
  bool tls = false;
  std::string peer;          // "127.0.0.1:port" of the client
  std::string sni;           // TLS server name sent by the client
  std::string tls_version;   // "TLSv1.3" ...; "" before or without a handshake
  std::string error;         // TLS handshake failure, parse error ...
  size_t requests = 0;
  CloseReason closed = CloseReason::kOpen;
};

struct ServerOptions {
  bool tls = false;
  CertFiles cert;                          // required with tls
  TlsVersion min_tls = TlsVersion::kTls1_2;
  TlsVersion max_tls = TlsVersion::kTls1_3;
  size_t max_head_bytes = 64 * 1024;       // larger heads get 431 and a close
  size_t max_body_bytes = 32 * 1024 * 1024;  // larger bodies get 413 and a close
  SafetyOptions safety;

  // TLS with a fresh certificate of `kind` from `ca`.
  static ServerOptions Https(TestCa& ca, CertKind kind = CertKind::kValid);
};

class HttpServer {
 public:
  explicit HttpServer(ServerOptions options = ServerOptions());
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Stops accepting, closes every connection and joins all threads.
  // Idempotent; the records stay readable.
  void Stop();

  uint16_t port() const;
  bool tls() const;
  // "http://127.0.0.1:<port><path>" or "https://...". `host` may be
  // "localhost" for name checks.
  std::string Url(const std::string& path = "/", const std::string& host = "127.0.0.1") const;

  // Routes. `pattern` is an exact path (query ignored), or a prefix when it
  // ends in "*"; `method` "*" matches any method. The first matching route in
  // insertion order answers; adding an existing (method, pattern) replaces
  // its handler in place. Unrouted requests get 404 "no route".
  void Route(const std::string& method, const std::string& pattern, Handler handler);
  void Route(const std::string& method, const std::string& pattern, Response response);
  void ClearRoutes();

  // Snapshots of what was received, in order.
  std::vector<RecordedRequest> Requests() const;
  std::vector<ConnectionRecord> Connections() const;
  size_t RequestCount() const;
  void ClearRecords();

  // Real-time waits; true when the condition holds before the time-out.
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForConnections(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForClosed(uint64_t connection_id, std::chrono::milliseconds timeout) const;

  // Closes every open connection once it waits for its next request (as a
  // server's keep-alive time-out would): idle ones at once, busy ones after
  // their current response. Later connections are not affected.
  void CloseIdleConnections();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_HTTP_SERVER_H
