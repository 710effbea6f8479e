/*
 * Runs an HTTP or HTTPS server that answers from routes set by the caller and records connections
 * and the requests it has read in full. The listener calls Impl::Serve for a connection, which
 * registers it, does any TLS handshake and repeats ServeOne until that returns false; Finish then
 * stores why it ended. ServeOne reads a request, records it, finds the handler and writes the
 * Response it returns. One mutex guards routes, records and the id sets, and the condition
 * variable wakes the WaitFor calls. Handlers run without that mutex and on several threads, so
 * their own state needs its own lock, as in Sequence.
 */
#include "cloudsim/http_server.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <Poco/DeflatingStream.h>
#include <Poco/Exception.h>
#include <Poco/InflatingStream.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/StreamCopier.h>

#include "net.h"

namespace cloudsim {

using detail::Conn;
using detail::EqualsNoCase;
using detail::Io;

// ---------------------------------------------------------------------------
// Responses

Response Response::Text(int status, std::string body, std::string content_type) {
  Response r;
  r.status = status;
  r.headers.push_back({"Content-Type", std::move(content_type)});
  r.body = std::move(body);
  return r;
}

Response Response::Json(int status, std::string body) {
  return Text(status, std::move(body), "application/json");
}

Response Response::Redirect(int status, std::string location) {
  Response r;
  r.status = status;
  r.headers.push_back({"Location", std::move(location)});
  return r;
}

// ServeOne sends these bytes as they are and skips BuildResponse, so status, headers, framing and
// the HEAD rule have no effect on them.
Response Response::Raw(std::string bytes) {
  Response r;
  r.raw = std::move(bytes);
  return r;
}

Handler Sequence(std::vector<Response> responses) {
  struct State {
    std::mutex mu;
    std::vector<Response> responses;
    size_t next = 0;
  };
  // Shared, because FindHandler returns copies of the handler and all of them must advance the
  // same counter.
  auto state = std::make_shared<State>();
  state->responses = std::move(responses);
  return [state](const RecordedRequest&) {
    std::lock_guard<std::mutex> lock(state->mu);
    if (state->responses.empty()) return Response::Text(500, "empty sequence");
    // The last response repeats: with two responses, calls get index 0, 1, 1 and so on. The empty
    // list is handled first, since size() - 1 would wrap around there.
    size_t i = std::min(state->next, state->responses.size() - 1);
    ++state->next;
    return state->responses[i];
  };
}

namespace {

std::string Compress(const std::string& data, Poco::DeflatingStreamBuf::StreamType type) {
  std::ostringstream out;
  {
    Poco::DeflatingOutputStream deflater(out, type);
    deflater.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing writes the final block and the checksum; without it the result would be cut short.
    deflater.close();
  }
  return out.str();
}

}  // namespace

std::string GzipCompress(const std::string& data) {
  return Compress(data, Poco::DeflatingStreamBuf::STREAM_GZIP);
}

// HTTP's "deflate" coding means the zlib format, not a bare deflate stream, hence the zlib stream
// type.
std::string DeflateCompress(const std::string& data) {
  return Compress(data, Poco::DeflatingStreamBuf::STREAM_ZLIB);
}

std::string Inflate(const std::string& data) {
  // Bad input surfaces as std::runtime_error on both paths, whether Poco throws or just marks the
  // stream as bad.
  try {
    std::istringstream in(data);
    // 15 + 32: zlib or gzip header, detected.
    Poco::InflatingInputStream inflater(in, 15 + 32);
    std::string out;
    Poco::StreamCopier::copyToString(inflater, out);
    // The stream turns the inflater's exceptions into its bad bit.
    if (inflater.bad()) throw std::runtime_error("cloudsim: inflate: bad stream");
    return out;
  } catch (const Poco::Exception& e) {
    throw std::runtime_error("cloudsim: inflate: " + e.displayText());
  }
}

// An unlisted status gives an empty string, which BuildResponse turns into "Unknown".
std::string ReasonPhrase(int status) {
  static const std::map<int, const char*> kPhrases = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {204, "No Content"},
      {206, "Partial Content"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {411, "Length Required"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  auto it = kPhrases.find(status);
  return it == kPhrases.end() ? std::string() : std::string(it->second);
}

ServerOptions ServerOptions::Https(TestCa& ca, CertKind kind) {
  ServerOptions o;
  o.tls = true;
  o.cert = ca.Issue(kind);
  return o;
}

namespace {

bool HasHeader(const Headers& headers, const char* name) {
  return FindHeader(headers, name).has_value();
}

// Turns a Response into wire bytes. Headers set by the handler win: length, encoding, framing and
// connection lines are added only where the name is absent, so a handler can send a Content-Length
// that differs from the body.
std::string BuildResponse(const Response& r, bool head_request) {
  std::string body = r.body;
  // body_is_encoded says that the body is compressed already; it is then left alone, but the
  // Content-Encoding line is still added. Compression comes before the headers because
  // Content-Length must count the compressed bytes.
  if (r.encoding != Encoding::kIdentity && !r.body_is_encoded) {
    body = r.encoding == Encoding::kGzip ? GzipCompress(r.body) : DeflateCompress(r.body);
  }
  std::string reason = r.reason.empty() ? ReasonPhrase(r.status) : r.reason;
  if (reason.empty()) reason = "Unknown";
  std::string out = r.version + " " + std::to_string(r.status) + " " + reason + "\r\n";
  for (const auto& h : r.headers) out += h.name + ": " + h.value + "\r\n";
  if (r.encoding != Encoding::kIdentity && !HasHeader(r.headers, "Content-Encoding")) {
    out += std::string("Content-Encoding: ") +
           (r.encoding == Encoding::kGzip ? "gzip" : "deflate") + "\r\n";
  }
  if (r.framing == Framing::kContentLength && !HasHeader(r.headers, "Content-Length")) {
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  if (r.framing == Framing::kChunked && !HasHeader(r.headers, "Transfer-Encoding")) {
    out += "Transfer-Encoding: chunked\r\n";
  }
  if (r.close && !HasHeader(r.headers, "Connection")) out += "Connection: close\r\n";
  out += "\r\n";
  // A HEAD reply keeps the headers that describe the body, including its length, but leaves the
  // body out.
  if (head_request) return out;
  if (r.framing != Framing::kChunked) return out + body;
  size_t off = 0, i = 0;
  while (off < body.size()) {
    // The last size repeats, and an empty list means one chunk. A body of 10 bytes with sizes {3,
    // 4} goes out as 3, 4 and 3.
    size_t want = r.chunk_sizes.empty() ? body.size()
                                        : r.chunk_sizes[std::min(i, r.chunk_sizes.size() - 1)];
    ++i;
    if (want == 0) want = body.size() - off;  // a 0 would end the body early
    size_t n = std::min(want, body.size() - off);
    char size_line[32];
    // Chunk sizes are hexadecimal, so 26 bytes are announced as "1A".
    std::snprintf(size_line, sizeof size_line, "%zX\r\n", n);
    out += size_line;
    out.append(body, off, n);
    out += "\r\n";
    off += n;
  }
  // An empty body skips the loop and consists of this end mark alone.
  out += "0\r\n\r\n";
  return out;
}

// Header lines in wire order from a head that Poco has already accepted;
// continuation lines join the previous value as Poco's reader does.
Headers HeadersInWireOrder(const std::string& head) {
  Headers out;
  // pos stays on the line feed before the next line, so starting at the first one skips the
  // request line.
  size_t pos = head.find('\n');
  while (pos != std::string::npos && pos + 1 < head.size()) {
    size_t start = pos + 1;
    size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end < head.size() ? end : std::string::npos;
    if (line.empty()) break;
    // "X: a" followed by the line " b" becomes the value "a b".
    if ((line[0] == ' ' || line[0] == '\t') && !out.empty()) {
      out.back().value += " " + detail::Trim(line);
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    out.push_back({detail::Trim(line.substr(0, colon)), detail::Trim(line.substr(colon + 1))});
  }
  return out;
}

void SplitTarget(const std::string& target, std::string* path, std::string* query) {
  std::string rest = target;
  size_t scheme = rest.find("://");
  if (!rest.empty() && rest[0] != '/' && scheme != std::string::npos) {
    size_t slash = rest.find('/', scheme + 3);
    size_t q = rest.find('?', scheme + 3);
    if (slash == std::string::npos || (q != std::string::npos && q < slash)) {
      rest = "/" + (q == std::string::npos ? std::string() : rest.substr(q));
    } else {
      rest = rest.substr(slash);
    }
  }
  size_t q = rest.find('?');
  *path = rest.substr(0, q);
  *query = q == std::string::npos ? std::string() : rest.substr(q + 1);
}

// Used where ServeOne refuses a request and then closes, so the reply announces the close.
std::string SimpleResponse(int status, const std::string& text) {
  Response r = Response::Text(status, text);
  r.close = true;
  return BuildResponse(r, false);
}

bool PatternMatches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*') {
    return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return pattern == path;
}

}  // namespace

// ---------------------------------------------------------------------------
// Server

struct HttpServer::Impl {
  // A method of "*" accepts any method. The position in routes is the priority.
  struct RouteEntry {
    std::string method;
    std::string pattern;
    Handler handler;
  };

  ServerOptions options;
  ClockMs clock;
  // The TLS context gets a pointer to this registry, so it has to exist before the listener and
  // outlive it.
  detail::TlsInfoRegistry tls_registry;

  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::vector<RouteEntry> routes;
  std::vector<RecordedRequest> requests;
  // Keyed by connection id, so Connections() returns its records in order of id.
  std::map<uint64_t, ConnectionRecord> connections;
  // ClearRecords leaves this alone, so sequence numbers are not used twice in a server's life.
  uint64_t next_sequence = 1;
  std::set<uint64_t> waiting;         // connections between requests
  std::set<uint64_t> close_requested; // to close once idle (CloseIdleConnections)
  std::set<uint64_t> hang_up_next;    // Response::hang_up_at_next_request

  // Last, so it stops (and joins every thread that uses the members above)
  // before they are destroyed.
  std::unique_ptr<detail::Listener> listener;

  void Serve(Conn& c);
  void Finish(uint64_t id, CloseReason reason, const std::string& error);
  bool ServeOne(Conn& c, uint64_t index, CloseReason* reason, std::string* error);
  Handler FindHandler(const std::string& method, const std::string& path);
};

// The first reason and the first error text win; a later call cannot overwrite them. Setting
// closed is what WaitForClosed waits for, hence the notify.
void HttpServer::Impl::Finish(uint64_t id, CloseReason reason, const std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mu);
    auto& rec = connections[id];
    if (rec.closed == CloseReason::kOpen) rec.closed = reason;
    if (!error.empty() && rec.error.empty()) rec.error = error;
    waiting.erase(id);
  }
  cv.notify_all();
}

// The first match in the order of registration wins. The handler is returned as a copy, so Route
// and ClearRoutes can change the table while it runs.
Handler HttpServer::Impl::FindHandler(const std::string& method, const std::string& path) {
  std::lock_guard<std::mutex> lock(mu);
  for (const auto& r : routes) {
    if ((r.method == "*" || r.method == method) && PatternMatches(r.pattern, path)) {
      return r.handler;
    }
  }
  return nullptr;
}

void HttpServer::Impl::Serve(Conn& c) {
  {
    // Registered before the handshake, so that a client whose handshake fails still shows up among
    // the connections.
    std::lock_guard<std::mutex> lock(mu);
    ConnectionRecord rec;
    rec.id = c.id();
    rec.tls = c.tls();
    rec.peer = c.peer();
    connections[c.id()] = rec;
  }
  cv.notify_all();
  if (c.tls()) {
    detail::TlsInfoRegistry::Info info;
    std::string error;
    if (!c.Handshake(&tls_registry, &info, &error)) {
      c.CloseNow();
      Finish(c.id(), c.stopping() ? CloseReason::kStopped : CloseReason::kError,
             "TLS handshake: " + error);
      return;
    }
    // Later requests copy the SNI name from this record, since the handshake happens once per
    // connection.
    std::lock_guard<std::mutex> lock(mu);
    auto& rec = connections[c.id()];
    rec.sni = info.sni;
    rec.tls_version = info.version;
  }
  CloseReason reason = CloseReason::kPeerClosed;
  std::string error;
  for (uint64_t index = 0;; ++index) {
    if (!ServeOne(c, index, &reason, &error)) break;
  }
  // Closed before Finish, so a caller woken by WaitForClosed finds the connection already shut on
  // this side.
  c.CloseNow();
  Finish(c.id(), reason, error);
}

// Serves one request; false when the connection is done (reason and error
// say why).
bool HttpServer::Impl::ServeOne(Conn& c, uint64_t index, CloseReason* reason,
                                std::string* error) {
  {
    // The test and the insert share one lock. CloseIdleConnections therefore either finds this id
    // in waiting and interrupts it, or has set its request early enough to be seen here.
    std::lock_guard<std::mutex> lock(mu);
    if (close_requested.count(c.id()) > 0) {
      c.Close();
      *reason = CloseReason::kServerClosed;
      return false;
    }
    waiting.insert(c.id());
  }
  std::string head;
  Io io = Io::kOk;
  if (index == 0 && !c.tls()) {
    // A client that starts TLS on the plain port would otherwise sit until
    // the idle limit waiting for a blank line.
    while (io == Io::kOk && c.buffer().empty()) io = c.Fill();
    if (io == Io::kOk && c.buffer()[0] == '\x16') {
      c.CloseNow();
      *reason = CloseReason::kError;
      *error = "TLS handshake on the plain HTTP port";
      std::lock_guard<std::mutex> lock(mu);
      waiting.erase(c.id());
      return false;
    }
  }
  if (io == Io::kOk) io = c.ReadUntil("\r\n\r\n", options.max_head_bytes, &head);
  bool asked_to_close;
  {
    std::lock_guard<std::mutex> lock(mu);
    waiting.erase(c.id());
    // Tells a read that CloseIdleConnections broke off from one ended by the peer, an error or
    // Stop; the cases below turn it into kServerClosed.
    asked_to_close = close_requested.count(c.id()) > 0;
  }
  if (io != Io::kOk) {
    switch (io) {
      case Io::kTooLong:
        c.Write(SimpleResponse(431, "request head too long"));
        c.Close();
        *reason = CloseReason::kError;
        *error = "request head longer than " + std::to_string(options.max_head_bytes);
        break;
      case Io::kClosed:
        *reason = asked_to_close ? CloseReason::kServerClosed : CloseReason::kPeerClosed;
        // Leftover bytes mean that the peer went away inside a head. An empty buffer is the normal
        // end of a kept connection and is no error.
        if (!c.buffer().empty() && !asked_to_close) *error = "closed in the request head";
        break;
      case Io::kTimeout:
        *reason = CloseReason::kIdleTimeout;
        break;
      case Io::kStopped:
        *reason = asked_to_close ? CloseReason::kServerClosed : CloseReason::kStopped;
        break;
      default:
        *reason = asked_to_close ? CloseReason::kServerClosed : CloseReason::kError;
        if (!asked_to_close) *error = c.last_error();
        break;
    }
    return false;
  }

  RecordedRequest req;
  req.raw_head = head;
  req.tls = c.tls();
  req.connection_id = c.id();
  req.index_on_connection = index;
  Poco::Net::HTTPRequest parsed;
  try {
    std::istringstream in(head);
    parsed.read(in);
  } catch (const Poco::Exception& e) {
    c.Write(SimpleResponse(400, "bad request"));
    c.Close();
    *reason = CloseReason::kError;
    *error = "bad request head: " + e.displayText();
    return false;
  }
  req.method = parsed.getMethod();
  req.target = parsed.getURI();
  req.version = parsed.getVersion();
  req.headers = HeadersInWireOrder(head);
  SplitTarget(req.target, &req.path, &req.query);

  // Body: chunked or counted; requests carry no close-delimited body.
  auto te = FindHeader(req.headers, "Transfer-Encoding");
  auto cl = FindHeader(req.headers, "Content-Length");
  auto expect = FindHeader(req.headers, "Expect");
  // A client that sent this header may hold its body back until it sees the 100, and the read
  // below would then wait in vain. Without an announced body there is nothing to ask for.
  if (expect && EqualsNoCase(*expect, "100-continue") && (te || cl)) {
    c.Write(std::string("HTTP/1.1 100 Continue\r\n\r\n"));
  }
  if (te && detail::LowerAscii(*te).find("chunked") != std::string::npos) {
    req.chunked = true;
    for (;;) {
      std::string line;
      io = c.ReadUntil("\r\n", 1024, &line);
      uint64_t size = 0;
      // The read result is tested first, because only a successful read ensures the two line end
      // bytes that are cut off here. "1a\r\n" is parsed as "1a", a size of 26.
      if (io != Io::kOk || !detail::ParseHexSize(line.substr(0, line.size() - 2), &size)) {
        *reason = CloseReason::kError;
        *error = "bad chunked request body";
        return false;
      }
      if (size == 0) {
        std::string trailer;
        // Trailers are read and dropped, so that the next head starts right after the blank line.
        do {
          io = c.ReadUntil("\r\n", options.max_head_bytes, &trailer);
        } while (io == Io::kOk && trailer != "\r\n");
        if (io != Io::kOk) {
          *reason = CloseReason::kError;
          *error = "request body ended in the trailer";
          return false;
        }
        break;
      }
      // The limit counts decoded data, not chunk framing.
      if (req.body.size() + size > options.max_body_bytes) {
        c.Write(SimpleResponse(413, "request body too long"));
        c.Close();
        *reason = CloseReason::kError;
        *error = "request body too long";
        return false;
      }
      std::string data;
      io = c.ReadExact(static_cast<size_t>(size) + 2, &data);
      // A chunk of 5 reads 7 bytes, and the last two must be the line end; anything else means
      // that size and data do not agree.
      if (io != Io::kOk || data.compare(data.size() - 2, 2, "\r\n") != 0) {
        *reason = CloseReason::kError;
        *error = "bad chunk in the request body";
        return false;
      }
      req.body.append(data, 0, data.size() - 2);
    }
  } else if (cl) {
    uint64_t length = 0;
    if (!detail::ParseDecimal(*cl, &length)) {
      c.Write(SimpleResponse(400, "bad Content-Length"));
      c.Close();
      *reason = CloseReason::kError;
      *error = "bad Content-Length: " + *cl;
      return false;
    }
    if (length > options.max_body_bytes) {
      c.Write(SimpleResponse(413, "request body too long"));
      c.Close();
      *reason = CloseReason::kError;
      *error = "request body too long";
      return false;
    }
    io = c.ReadExact(static_cast<size_t>(length), &req.body);
    if (io != Io::kOk) {
      *reason = io == Io::kStopped ? CloseReason::kStopped : CloseReason::kError;
      *error = "connection ended in the request body";
      return false;
    }
  }

  bool hang_up = false;
  {
    // The request is recorded before its handler runs, so WaitForRequests may return before the
    // response is written.
    std::lock_guard<std::mutex> lock(mu);
    auto& rec = connections[c.id()];
    req.sni = rec.sni;
    req.sequence = next_sequence++;
    ++rec.requests;
    requests.push_back(req);
    // Erasing reports and clears the mark in one step. A marked connection has this request
    // recorded but gets no answer to it.
    hang_up = hang_up_next.erase(c.id()) > 0;
  }
  cv.notify_all();
  if (hang_up) {
    c.Close();
    *reason = CloseReason::kServerClosed;
    return false;
  }

  Handler handler = FindHandler(req.method, req.path);
  Response resp;
  if (!handler) {
    resp = Response::Text(404, "no route");
  } else {
    // A handler's std::exception becomes a 500 with its text, so the connection goes on as after
    // any other response.
    try {
      resp = handler(req);
    } catch (const std::exception& e) {
      resp = Response::Text(500, std::string("handler failed: ") + e.what());
    }
  }

  // If the wait breaks off, the connection ends without a single response byte.
  if (!c.Hold(resp.gate, resp.delay_ms, clock)) {
    *reason = c.stopping() ? CloseReason::kStopped : CloseReason::kIdleTimeout;
    return false;
  }
  std::string bytes = resp.raw.empty() ? BuildResponse(resp, req.method == "HEAD") : resp.raw;
  // A drip setting takes precedence; split_bytes and split_pause_ms count only when drip_ms is not
  // above zero.
  const bool written = resp.drip_ms > 0 ? c.WriteDrip(bytes, resp.drip_ms, clock)
                                         : c.WriteSplit(bytes, resp.split_bytes, resp.split_pause_ms);
  if (!written) {
    *reason = c.stopping() ? CloseReason::kStopped : CloseReason::kPeerClosed;
    *error = c.last_error();
    return false;
  }
  // Runs after the response bytes are out and gets the connection itself. However it ends, the
  // connection is closed afterwards; an exception only adds its text to the record.
  if (resp.take_over) {
    try {
      resp.take_over(c, req);
    } catch (const std::exception& e) {
      *error = std::string("take_over failed: ") + e.what();
    }
    c.Close();
    *reason = CloseReason::kServerClosed;
    return false;
  }
  if (resp.reset_after) {
    c.Reset();
    *reason = CloseReason::kServerClosed;
    return false;
  }
  // Set after this response is written, so it is the following request on the connection that goes
  // unanswered.
  if (resp.hang_up_at_next_request) {
    std::lock_guard<std::mutex> lock(mu);
    hang_up_next.insert(c.id());
  }
  auto conn_hdr = FindHeader(req.headers, "Connection");
  bool client_close = conn_hdr && EqualsNoCase(*conn_hdr, "close");
  // HTTP/1.0 closes by default and needs "keep-alive" to stay open, while HTTP/1.1 stays open
  // unless the client says "close".
  bool http10 = req.version == "HTTP/1.0" && !(conn_hdr && EqualsNoCase(*conn_hdr, "keep-alive"));
  // With kUntilClose the close itself marks the end of the body, so the connection cannot be kept.
  if (resp.close || resp.framing == Framing::kUntilClose || client_close || http10) {
    c.Close();
    *reason = CloseReason::kServerClosed;
    return false;
  }
  return true;
}

HttpServer::HttpServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->clock = detail::ClockOrDefault(impl_->options.safety.clock_ms);
  // Stays null for a plain server, and the listener is given it either way.
  Poco::Net::Context::Ptr context;
  if (impl_->options.tls) {
    context = detail::MakeServerContext(impl_->options.cert, impl_->options.min_tls,
                                        impl_->options.max_tls, &impl_->tls_registry);
  }
  Impl* impl = impl_.get();
  impl_->listener = std::make_unique<detail::Listener>(impl_->options.safety, context,
                                                       [impl](Conn& c) { impl->Serve(c); });
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Stop() { impl_->listener->Stop(); }

uint16_t HttpServer::port() const { return impl_->listener->port(); }

bool HttpServer::tls() const { return impl_->options.tls; }

// The path is appended as it is, so it should begin with a slash.
std::string HttpServer::Url(const std::string& path, const std::string& host) const {
  return std::string(tls() ? "https://" : "http://") + host + ":" + std::to_string(port()) +
         path;
}

void HttpServer::Route(const std::string& method, const std::string& pattern, Handler handler) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  for (auto& r : impl_->routes) {
    if (r.method == method && r.pattern == pattern) {
      r.handler = std::move(handler);
      return;
    }
  }
  impl_->routes.push_back({method, pattern, std::move(handler)});
}

void HttpServer::Route(const std::string& method, const std::string& pattern, Response response) {
  // The lambda owns a copy of the response and returns a fresh copy for each request.
  Route(method, pattern, [response](const RecordedRequest&) { return response; });
}

void HttpServer::ClearRoutes() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->routes.clear();
}

std::vector<RecordedRequest> HttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

std::vector<ConnectionRecord> HttpServer::Connections() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::vector<ConnectionRecord> out;
  for (const auto& [id, rec] : impl_->connections) out.push_back(rec);
  return out;
}

size_t HttpServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests.size();
}

// Open connections stay, with their count back at zero, because their threads go on updating the
// record under its id. Closed ones are removed.
void HttpServer::ClearRecords() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->requests.clear();
  for (auto it = impl_->connections.begin(); it != impl_->connections.end();) {
    if (it->second.closed != CloseReason::kOpen) {
      it = impl_->connections.erase(it);
    } else {
      it->second.requests = 0;
      ++it;
    }
  }
}

bool HttpServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  // Counts the requests recorded since the last ClearRecords. A count of zero is met at once.
  return impl_->cv.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

bool HttpServer::WaitForConnections(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  // Closed connections and failed handshakes count as well, until ClearRecords removes them.
  return impl_->cv.wait_for(lock, timeout, [&] { return impl_->connections.size() >= count; });
}

bool HttpServer::WaitForClosed(uint64_t connection_id, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->cv.wait_for(lock, timeout, [&] {
    // An id that is not in the map keeps waiting, so one already cleared by ClearRecords runs into
    // the timeout.
    auto it = impl_->connections.find(connection_id);
    return it != impl_->connections.end() && it->second.closed != CloseReason::kOpen;
  });
}

void HttpServer::CloseIdleConnections() {
  std::set<uint64_t> targets;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    // Connections between requests are interrupted below. The mark goes to every open one, so a
    // connection that is busy now finishes its answer and is closed when ServeOne starts again.
    targets = impl_->waiting;
    for (const auto& [id, rec] : impl_->connections) {
      if (rec.closed == CloseReason::kOpen) impl_->close_requested.insert(id);
    }
  }
  impl_->listener->ForEachConn([&](Conn& c) {
    if (targets.count(c.id()) > 0) c.Interrupt();
  });
}

}  // namespace cloudsim
