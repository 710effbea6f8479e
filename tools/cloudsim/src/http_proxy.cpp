/*
 * Runs an HTTP proxy that connects to loopback targets only and keeps a record of what its clients
 * asked for. The listener hands a connection to Impl::Serve, which loops over its requests: it
 * reads head and body, checks credentials, works out the destination, then either tunnels a
 * CONNECT or forwards the request and copies the reply back. Outcomes go through Publish into a
 * list guarded by one mutex, and the condition variable wakes WaitForRecords. The upstream
 * connection lives in Serve's locals, so it is reused between requests of one client and never
 * shared between clients.
 */
#include "cloudsim/http_proxy.h"

#include <condition_variable>
#include <mutex>
#include <sstream>

#include <Poco/Base64Encoder.h>
#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include "net.h"

namespace cloudsim {

using detail::Conn;
using detail::EqualsNoCase;
using detail::Io;

namespace {

constexpr size_t kMaxHead = 64 * 1024;
// Applies to counted bodies and to the raw form of chunked ones, where size lines and line ends
// count too.
constexpr size_t kMaxBody = 64 * 1024 * 1024;

std::string Base64(const std::string& s) {
  std::ostringstream out;
  Poco::Base64Encoder enc(out);
  // Zero turns off line breaks in the output. A break inside long credentials would make the
  // comparison with the client's header in Serve fail.
  enc.rdbuf()->setLineLength(0);
  enc << s;
  // Closing writes the last partial group and its padding: "a:bc" gives "YTpiYw==", and without
  // the close the tail would be missing.
  enc.close();
  return out.str();
}

// The reply announces that the connection closes, so callers follow it with Close(). The 407
// answer keeps the connection and therefore has its own text.
std::string Simple(int status, const char* reason, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra +
         "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// "host:port", "[::1]:port" or "host" (default port).
bool SplitHostPort(const std::string& text, uint16_t default_port, std::string* host,
                   uint16_t* port) {
  std::string h = text, p;
  if (!h.empty() && h[0] == '[') {
    size_t close = h.find(']');
    if (close == std::string::npos) return false;
    // Taken before h is overwritten, because close indexes the bracketed text. "[::1]:8080" has
    // close at 4, so rest is ":8080" and h becomes "::1".
    std::string rest = h.substr(close + 1);
    h = h.substr(1, close - 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      p = rest.substr(1);
    }
  } else {
    size_t colon = h.rfind(':');
    if (colon != std::string::npos) {
      p = h.substr(colon + 1);
      h = h.substr(0, colon);
    }
  }
  if (h.empty()) return false;
  *host = h;
  // "host:" also ends up here and gets the default port. The host is stored before the port is
  // checked, so it may be set even when the result is false.
  if (p.empty()) {
    *port = default_port;
    return true;
  }
  // Five digits keep v at 99999 or less, so the sum cannot overflow; the range check below then
  // refuses values such as 65536.
  if (p.size() > 5) return false;
  unsigned long v = 0;
  for (char c : p) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v == 0 || v > 65535) return false;
  *port = static_cast<uint16_t>(v);
  return true;
}

// Keeps order and repeated names. A line splits at its first colon, so "Host: a:80" gives the
// value "a:80"; lines without a colon are dropped.
Headers HeaderLines(const std::string& head) {
  Headers out;
  std::istringstream in(head);
  std::string line;
  std::getline(in, line);  // request or status line
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    out.push_back({detail::Trim(line.substr(0, colon)), detail::Trim(line.substr(colon + 1))});
  }
  return out;
}

bool IsChunked(const Headers& h) {
  auto te = FindHeader(h, "Transfer-Encoding");
  return te && detail::LowerAscii(*te).find("chunked") != std::string::npos;
}

// Reads a chunked body from `from` as raw bytes (sizes, data, trailers).
bool ReadChunkedRaw(Conn& from, std::string* raw, std::string* decoded) {
  // raw keeps the framing so that it can be passed on unchanged, while decoded, if not null, gets
  // the data alone. "5\r\nhello\r\n0\r\n\r\n" adds 15 bytes to raw and "hello" to decoded. On
  // false both may hold part of a body.
  for (;;) {
    std::string line;
    if (from.ReadUntil("\r\n", 1024, &line) != Io::kOk) return false;
    raw->append(line);
    uint64_t size = 0;
    if (!detail::ParseHexSize(line.substr(0, line.find('\r')), &size)) return false;
    if (size == 0) {
      std::string trailer;
      // Trailer lines may follow the zero chunk. They are read up to the blank line so that the
      // next message starts at the right byte.
      do {
        if (from.ReadUntil("\r\n", kMaxHead, &trailer) != Io::kOk) return false;
        raw->append(trailer);
      } while (trailer != "\r\n");
      return true;
    }
    if (raw->size() + size > kMaxBody) return false;
    std::string data;
    // The two extra bytes are the line end after the data: a chunk of 5 reads 7, and decoded gets
    // 5.
    if (from.ReadExact(static_cast<size_t>(size) + 2, &data) != Io::kOk) return false;
    raw->append(data);
    if (decoded != nullptr) decoded->append(data, 0, data.size() - 2);
  }
}

}  // namespace

struct HttpProxy::Impl {
  // Set before the listener is created and not changed afterwards, so Serve reads it without the
  // lock.
  HttpProxyOptions options;
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::vector<HttpProxyRecord> records;
  std::unique_ptr<detail::Listener> listener;  // last: stops first

  // Stores a copy, so Serve must fill in status and error before the call; later changes to its
  // own record are not seen.
  void Publish(const HttpProxyRecord& rec) {
    {
      std::lock_guard<std::mutex> lock(mu);
      records.push_back(rec);
    }
    cv.notify_all();
  }
  void Serve(Conn& c);
};

void HttpProxy::Impl::Serve(Conn& c) {
  std::unique_ptr<Conn> upstream;
  std::string up_host;
  uint16_t up_port = 0;
  // Waits for the first byte without consuming it, since the head is read from the same buffer
  // afterwards.
  while (c.buffer().empty()) {
    if (c.Fill() != Io::kOk) return;
  }
  // 0x16 is the record type that opens a TLS handshake, and no HTTP method starts with it.
  if (c.buffer()[0] == '\x16') {
    // TLS straight to the proxy instead of CONNECT: record and end quickly.
    HttpProxyRecord rec;
    rec.connection_id = c.id();
    rec.status = 400;
    rec.error = "TLS handshake sent to the proxy instead of CONNECT";
    Publish(rec);
    c.CloseNow();
    return;
  }
  for (;;) {
    std::string head;
    // A connection that ends here, between requests or inside a head, leaves no record.
    if (c.ReadUntil("\r\n\r\n", kMaxHead, &head) != Io::kOk) return;
    HttpProxyRecord rec;
    rec.connection_id = c.id();
    Poco::Net::HTTPRequest parsed;
    try {
      std::istringstream in(head);
      parsed.read(in);
    } catch (const Poco::Exception& e) {
      rec.status = 400;
      rec.error = "bad request head: " + e.displayText();
      Publish(rec);
      c.Write(Simple(400, "Bad Request"));
      c.Close();
      return;
    }
    rec.method = parsed.getMethod();
    rec.target = parsed.getURI();
    // Taken from the raw head, so order and repeated names reach the record and the upstream as
    // the client sent them.
    rec.headers = HeaderLines(head);

    // The request body comes first, whatever the answer, so the connection
    // stays usable.
    std::string body;
    bool body_ok = true;
    // Chunked framing wins over Content-Length. Only the decoded body is kept, because the request
    // is forwarded with a plain length.
    if (IsChunked(rec.headers)) {
      std::string raw;
      body_ok = ReadChunkedRaw(c, &raw, &body);
    } else if (auto cl = FindHeader(rec.headers, "Content-Length")) {
      uint64_t n = 0;
      // The order matters: the length is parsed and held against the limit before ReadExact uses
      // it.
      body_ok = detail::ParseDecimal(*cl, &n) && n <= kMaxBody && c.ReadExact(n, &body) == Io::kOk;
    }
    if (!body_ok) {
      rec.status = 400;
      rec.error = "bad request body";
      Publish(rec);
      c.Write(Simple(400, "Bad Request"));
      c.Close();
      return;
    }

    // An empty user turns the credential check off.
    if (!options.user.empty()) {
      auto pa = FindHeader(rec.headers, "Proxy-Authorization");
      std::string want = "Basic " + Base64(options.user + ":" + options.password);
      if (!pa || *pa != want) {
        rec.auth_ok = false;
        rec.status = 407;
        Publish(rec);
        if (!c.Write(std::string("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 "Proxy-Authenticate: Basic realm=\"cloudsim\"\r\n"
                                 "Content-Length: 0\r\n\r\n"))) {
          return;
        }
        // The body has been read, so the client can repeat the request with credentials on this
        // same connection.
        continue;
      }
    }

    std::string path;
    // The form of the target decides where the destination comes from: the CONNECT target, the
    // absolute URL or the Host header. A bad CONNECT target is answered at once; the other forms
    // set a status and share the refusal below.
    if (rec.method == "CONNECT") {
      rec.form = ProxyRequestForm::kConnect;
      if (!SplitHostPort(rec.target, 443, &rec.dest_host, &rec.dest_port)) {
        rec.status = 400;
        rec.error = "bad CONNECT target";
        Publish(rec);
        c.Write(Simple(400, "Bad Request"));
        c.Close();
        return;
      }
    } else if (rec.target.compare(0, 7, "http://") == 0) {
      rec.form = ProxyRequestForm::kAbsolute;
      size_t slash = rec.target.find('/', 7);
      std::string authority = rec.target.substr(7, slash == std::string::npos ? std::string::npos
                                                                              : slash - 7);
      path = slash == std::string::npos ? "/" : rec.target.substr(slash);
      if (!SplitHostPort(authority, 80, &rec.dest_host, &rec.dest_port)) {
        rec.status = 400;
        rec.error = "bad target " + rec.target;
      }
    } else if (!rec.target.empty() && rec.target[0] == '/') {
      rec.form = ProxyRequestForm::kOrigin;
      path = rec.target;
      auto host = FindHeader(rec.headers, "Host");
      if (!host || !SplitHostPort(*host, 80, &rec.dest_host, &rec.dest_port)) {
        rec.status = 400;
        rec.error = "origin-form request without a usable Host";
      }
    } else {
      rec.status = 400;
      rec.error = "unsupported target " + rec.target;
    }
    // A status of zero means that dest_host was parsed. All three forms pass this check before a
    // connection is opened.
    if (rec.status == 0 && !IsLoopbackHost(rec.dest_host)) {
      rec.status = 403;
      rec.error = "target outside loopback: " + rec.dest_host;
    }
    if (rec.status != 0) {
      Publish(rec);
      c.Write(Simple(rec.status, rec.status == 403 ? "Forbidden" : "Bad Request"));
      c.Close();
      return;
    }

    // A client may name a new destination with each request, so the upstream is kept only while
    // host and port both match.
    if (!upstream || upstream->is_closed() || up_host != rec.dest_host || up_port != rec.dest_port) {
      upstream.reset();
      try {
        upstream = std::make_unique<Conn>(
            detail::ConnectLoopback(rec.dest_host, rec.dest_port, std::chrono::seconds(5)), false,
            0, c.stop_flag(), c.idle_timeout());
        up_host = rec.dest_host;
        up_port = rec.dest_port;
      } catch (const std::exception& e) {
        rec.status = 502;
        rec.error = e.what();
        Publish(rec);
        c.Write(Simple(502, "Bad Gateway"));
        c.Close();
        return;
      }
    }

    if (rec.form == ProxyRequestForm::kConnect) {
      // Published before the 200 goes out, so a client that has seen the answer finds its record
      // in place.
      Publish(rec);
      if (!c.Write(std::string("HTTP/1.1 200 Connection established\r\n\r\n"))) return;
      uint64_t up = 0, down = 0;
      detail::Tunnel(c, *upstream, &up, &down);
      upstream->CloseNow();
      c.Close();
      return;
    }

    // Forward in origin form without the hop-by-hop proxy headers.
    std::string out = rec.method + " " + path + " " + parsed.getVersion() + "\r\n";
    bool client_close = false;
    for (const auto& h : rec.headers) {
      if (EqualsNoCase(h.name, "Proxy-Connection") || EqualsNoCase(h.name, "Proxy-Authorization")) {
        if (EqualsNoCase(h.name, "Proxy-Connection") && EqualsNoCase(h.value, "close")) {
          client_close = true;
        }
        continue;
      }
      // The header is still forwarded; the flag takes effect once the reply has been copied.
      if (EqualsNoCase(h.name, "Connection") && EqualsNoCase(h.value, "close")) client_close = true;
      // The body is no longer chunked, so this header is replaced by a length: one chunk "hello"
      // goes out with Content-Length 5.
      if (IsChunked(rec.headers) && EqualsNoCase(h.name, "Transfer-Encoding")) continue;
      out += h.name + ": " + h.value + "\r\n";
    }
    if (IsChunked(rec.headers)) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n";
    out += body;
    if (!upstream->Write(out)) {
      rec.status = 502;
      rec.error = "upstream write failed";
      Publish(rec);
      c.Write(Simple(502, "Bad Gateway"));
      c.Close();
      return;
    }

    std::string rhead;
    if (upstream->ReadUntil("\r\n\r\n", kMaxHead, &rhead) != Io::kOk) {
      rec.status = 502;
      rec.error = "upstream sent no reply head";
      Publish(rec);
      c.Write(Simple(502, "Bad Gateway"));
      c.Close();
      return;
    }
    Poco::Net::HTTPResponse reply;
    try {
      std::istringstream in(rhead);
      reply.read(in);
    } catch (const Poco::Exception& e) {
      rec.status = 502;
      rec.error = "bad upstream reply head: " + e.displayText();
      Publish(rec);
      c.Write(Simple(502, "Bad Gateway"));
      c.Close();
      return;
    }
    rec.upstream_status = static_cast<int>(reply.getStatus());
    Headers rheaders = HeaderLines(rhead);
    // These replies have no body even if they carry a Content-Length; trying to read one would
    // wait for bytes that never come.
    const bool no_body = rec.method == "HEAD" || rec.upstream_status / 100 == 1 ||
                         rec.upstream_status == 204 || rec.upstream_status == 304;
    std::string rbody;
    bool until_close = false;
    bool ok = true;
    if (!no_body) {
      if (IsChunked(rheaders)) {
        // The reply head is passed on unchanged, so the body must keep its chunk framing too.
        ok = ReadChunkedRaw(*upstream, &rbody, nullptr);
      } else if (auto cl = FindHeader(rheaders, "Content-Length")) {
        uint64_t n = 0;
        ok = detail::ParseDecimal(*cl, &n) && n <= kMaxBody && upstream->ReadExact(n, &rbody) == Io::kOk;
      } else {
        until_close = true;
      }
    }
    Publish(rec);
    // If the body could not be read in full, nothing is written, and the client sees a closed
    // connection instead of a cut reply.
    if (!ok || !c.Write(rhead) || !c.Write(rbody)) {
      c.Close();
      return;
    }
    if (until_close) {
      std::vector<char> buf(16384);
      // Body bytes that came in with the reply head are already buffered and must go out before
      // newer ones.
      rbody = upstream->buffer();
      upstream->buffer().clear();
      if (!rbody.empty() && !c.Write(rbody)) return;
      for (;;) {
        long n = upstream->Read(buf.data(), buf.size(), c.idle_timeout());
        if (n <= 0) break;
        if (!c.Write(buf.data(), static_cast<size_t>(n))) break;
      }
      // The client learns where this body ends only from the close.
      c.Close();
      return;
    }
    auto rconn = FindHeader(rheaders, "Connection");
    if (rconn && EqualsNoCase(*rconn, "close")) {
      upstream.reset();
      c.Close();
      return;
    }
    if (client_close) {
      c.Close();
      return;
    }
  }
}

HttpProxy::HttpProxy(HttpProxyOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // The lambda keeps a plain pointer. Impl owns the listener and stays at one heap address, and
  // its options are in place before Serve can run.
  Impl* impl = impl_.get();
  impl_->listener = std::make_unique<detail::Listener>(impl_->options.safety, nullptr,
                                                       [impl](Conn& c) { impl->Serve(c); });
}

HttpProxy::~HttpProxy() { Stop(); }

void HttpProxy::Stop() { impl_->listener->Stop(); }

uint16_t HttpProxy::port() const { return impl_->listener->port(); }

std::vector<HttpProxyRecord> HttpProxy::Records() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->records;
}

bool HttpProxy::WaitForRecords(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  // Counts all records since construction, not new ones. Records are never removed, so a count
  // once reached stays reached; the result is false on timeout.
  return impl_->cv.wait_for(lock, timeout, [&] { return impl_->records.size() >= count; });
}

}  // namespace cloudsim
