/*
 * Runs a SOCKS5 proxy that relays to loopback targets, can be told to give forced or unusual
 * replies, and keeps a record of what a client sent. The listener hands a connection to Serve,
 * which runs Handshake through the greeting, the optional password step and the request, after
 * which detail::Tunnel carries the bytes. The connection's code fills its own Socks5Record and
 * copies it into the shared map with Publish, while Records and WaitForRecords read that map under
 * the same mutex.
 */
#include "cloudsim/socks5_proxy.h"

#include <arpa/inet.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>

#include "net.h"

namespace cloudsim {

using detail::Conn;
using detail::Io;

namespace {

constexpr uint8_t kReplyNotAllowed = 0x02;
constexpr uint8_t kReplyRefused = 0x05;
constexpr uint8_t kReplyCommand = 0x07;
constexpr uint8_t kReplyAddressType = 0x08;

}  // namespace

struct Socks5Proxy::Impl {
  Socks5Options options;
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::map<uint64_t, Socks5Record> records;
  std::unique_ptr<detail::Listener> listener;  // last: stops first

  // Stores a copy under the lock, replacing the earlier one for this id, so readers see whole
  // snapshots and never a record in the middle of a change.
  void Publish(const Socks5Record& rec) {
    {
      std::lock_guard<std::mutex> lock(mu);
      records[rec.connection_id] = rec;
    }
    cv.notify_all();
  }

  bool Send(Conn& c, const std::string& bytes) {
    return options.split_replies ? c.WriteSplit(bytes, 1, options.split_pause_ms) : c.Write(bytes);
  }

  void Serve(Conn& c);
  void Handshake(Conn& c, Socks5Record& rec);
};

// The first Publish lists a client that never sends a byte. Handshake reports trouble by setting
// rec.error and returning, so the record is marked finished on those paths too.
void Socks5Proxy::Impl::Serve(Conn& c) {
  Socks5Record rec;
  rec.connection_id = c.id();
  Publish(rec);
  Handshake(c, rec);
  rec.finished = true;
  Publish(rec);
}

void Socks5Proxy::Impl::Handshake(Conn& c, Socks5Record& rec) {
  auto read = [&](size_t n, std::string* out, const char* where) {
    if (c.ReadExact(n, out) == Io::kOk) return true;
    rec.error = std::string("connection ended in the ") + where;
    return false;
  };
  std::string head;
  if (!read(2, &head, "greeting")) return;
  if (static_cast<uint8_t>(head[0]) != 5) {
    rec.error = "greeting version " + std::to_string(static_cast<uint8_t>(head[0]));
    return;
  }
  std::string methods;
  if (!read(static_cast<uint8_t>(head[1]), &methods, "greeting")) return;
  rec.greeting.assign(methods.begin(), methods.end());
  uint8_t method = 0xFF;
  if (options.force_method) {
    method = *options.force_method;
  } else {
    // With a user configured only method 2 will do: the greeting 05 01 00 offers just method 0, so
    // method stays 0xFF and the client is told 05 FF.
    const uint8_t want = options.user.empty() ? 0x00 : 0x02;
    for (uint8_t m : rec.greeting) {
      if (m == want) method = want;
    }
  }
  rec.chosen_method = method;
  if (!Send(c, std::string{'\x05', static_cast<char>(method)})) {
    rec.error = "greeting reply not sent";
    return;
  }
  // Checked after the reply, so the client still receives the 0xFF or the odd forced method before
  // the connection ends.
  if (method != 0x00 && method != 0x02) {
    rec.error = "no acceptable method";
    return;
  }
  if (method == 0x02) {
    std::string ver_len, user, plen, password;
    if (!read(2, &ver_len, "authentication")) return;
    if (!read(static_cast<uint8_t>(ver_len[1]), &user, "authentication")) return;
    if (!read(1, &plen, "authentication")) return;
    if (!read(static_cast<uint8_t>(plen[0]), &password, "authentication")) return;
    rec.auth_sent = true;
    rec.user = user;
    rec.password = password;
    // With no user configured any credentials pass, a case reached when force_method is 2.
    rec.auth_ok = static_cast<uint8_t>(ver_len[0]) == 1 &&
                  (options.user.empty() || (user == options.user && password == options.password));
    // Published before the answer goes out, so whoever sees the answer finds the credentials on
    // record.
    Publish(rec);
    // The brace list keeps the zero status byte; a plain string literal would be cut off at it.
    if (!Send(c, std::string{'\x01', rec.auth_ok ? '\x00' : '\x01'})) {
      rec.error = "authentication reply not sent";
      return;
    }
    if (!rec.auth_ok) {
      rec.error = "authentication refused";
      return;
    }
  }

  std::string req;
  if (!read(4, &req, "request")) return;
  rec.command = static_cast<uint8_t>(req[1]);
  rec.address_type = static_cast<uint8_t>(req[3]);
  bool known_type = true;
  std::string addr;
  if (rec.address_type == 1) {
    if (!read(4, &addr, "request")) return;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, addr.data(), text, sizeof text);
    rec.dest_host = text;
  } else if (rec.address_type == 3) {
    std::string len;
    if (!read(1, &len, "request")) return;
    if (!read(static_cast<uint8_t>(len[0]), &rec.dest_host, "request")) return;
  } else if (rec.address_type == 4) {
    if (!read(16, &addr, "request")) return;
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, addr.data(), text, sizeof text);
    rec.dest_host = text;
  } else {
    // The address length follows from its type, so with an unknown type the port cannot be located
    // and is left unread.
    known_type = false;
  }
  if (known_type) {
    std::string port;
    if (!read(2, &port, "request")) return;
    // High byte first: 0x1F 0x90 gives 0x1F90, which is 8080.
    rec.dest_port = static_cast<uint16_t>((static_cast<uint8_t>(port[0]) << 8) |
                                          static_cast<uint8_t>(port[1]));
  }
  if (static_cast<uint8_t>(req[0]) != 5) rec.error = "request version";

  std::unique_ptr<Conn> upstream;
  uint8_t reply = 0;
  // A forced reply wins over every other check and no connection is made for it, whatever the
  // request asked for.
  if (options.connect_reply != 0) {
    reply = options.connect_reply;
  } else if (!known_type) {
    reply = kReplyAddressType;
  } else if (rec.command != 1) {
    reply = kReplyCommand;
  } else if (!IsLoopbackHost(rec.dest_host)) {
    reply = kReplyNotAllowed;
    rec.error = "target outside loopback: " + rec.dest_host;
  } else {
    try {
      upstream = std::make_unique<Conn>(
          detail::ConnectLoopback(rec.dest_host, rec.dest_port, std::chrono::seconds(5)), false,
          0, c.stop_flag(), c.idle_timeout());
    } catch (const std::exception& e) {
      reply = kReplyRefused;
      rec.error = e.what();
    }
  }
  // WaitForRecords counts a record once its reply is no longer 0xFF, so this Publish can release a
  // waiter long before the relay ends.
  rec.reply = reply;
  Publish(rec);

  std::string out{'\x05', static_cast<char>(reply), '\x00'};
  // The bound address can take each SOCKS5 form, so the client has to parse 4 bytes, a length byte
  // and 9 characters, or 16 bytes.
  switch (options.reply_address) {
    case Socks5ReplyAddress::kIPv4:
      out += std::string{'\x01', '\x7f', '\x00', '\x00', '\x01'};
      break;
    case Socks5ReplyAddress::kDomain:
      out += '\x03';
      out += static_cast<char>(9);
      out += "localhost";
      break;
    case Socks5ReplyAddress::kIPv6:
      out += '\x04';
      out += std::string(15, '\0');
      out += '\x01';
      break;
  }
  // BND.PORT: the target's port; clients do not use it.
  const uint16_t bound = reply == 0 ? rec.dest_port : 0;
  out += static_cast<char>(bound >> 8);
  out += static_cast<char>(bound & 0xFF);
  // Past this point reply is 0, which happens only when the connect succeeded, so upstream is not
  // null.
  if (!Send(c, out) || reply != 0) {
    if (reply == 0) rec.error = "connect reply not sent";
    return;
  }
  // Tunnel updates the byte counts in rec alone; they reach the shared map with Serve's last
  // Publish.
  rec.relayed = true;
  Publish(rec);
  detail::Tunnel(c, *upstream, &rec.bytes_to_target, &rec.bytes_from_target);
  upstream->CloseNow();
  c.Close();
}

Socks5Proxy::Socks5Proxy(Socks5Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // The handler holds a plain pointer to the heap-allocated Impl, which owns the listener and so
  // outlives it. Options are stored first because Serve reads them without a lock.
  Impl* impl = impl_.get();
  impl_->listener = std::make_unique<detail::Listener>(impl_->options.safety, nullptr,
                                                       [impl](Conn& c) { impl->Serve(c); });
}

Socks5Proxy::~Socks5Proxy() { Stop(); }

void Socks5Proxy::Stop() { impl_->listener->Stop(); }

uint16_t Socks5Proxy::port() const { return impl_->listener->port(); }

// Copies come out in order of connection id, since the map is sorted by it.
std::vector<Socks5Record> Socks5Proxy::Records() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::vector<Socks5Record> out;
  for (const auto& [id, r] : impl_->records) out.push_back(r);
  return out;
}

bool Socks5Proxy::WaitForRecords(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->cv.wait_for(lock, timeout, [&] {
    size_t done = 0;
    for (const auto& [id, r] : impl_->records) done += (r.finished || r.reply != 0xFF) ? 1 : 0;
    return done >= count;
  });
}

}  // namespace cloudsim
