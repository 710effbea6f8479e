/*
 * Answers STUN binding requests on a loopback UDP port, correctly or with a scripted defect. One
 * thread runs the receive loop and passes a datagram to handle, which records it, takes the next
 * scripted reply and sends the answer. The script, the mapped address and the request list are
 * shared with callers under mu, and the condition variable wakes WaitForRequests. The thread
 * starts last in the constructor and is joined before the socket closes.
 */
#include "cloudsim/stun_server.h"

#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/SocketAddress.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace cloudsim {

namespace {

constexpr uint32_t kCookie = 0x2112A442;
constexpr uint16_t kBindingRequest = 0x0001;
constexpr uint16_t kBindingSuccess = 0x0101;
constexpr uint16_t kBindingError = 0x0111;
constexpr uint16_t kXorMappedAddress = 0x0020;
constexpr uint16_t kErrorCode = 0x0009;

// Shifts write the high byte first, so the result is in network order on any host.
void put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v & 0xff));
}
void put32(std::string* out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v >> 16));
  put16(out, static_cast<uint16_t>(v & 0xffff));
}
uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t get32(const unsigned char* p) {
  return static_cast<uint32_t>(get16(p)) << 16 | get16(p + 2);
}

// Builds the 20-byte header: type, body length, cookie and the 12-byte transaction id. The length
// leaves out the header itself.
std::string header(uint16_t type, uint16_t length, const std::string& transaction, bool cookie) {
  std::string out;
  put16(&out, type);
  put16(&out, length);
  put32(&out, cookie ? kCookie : 0x01020304);
  out += transaction;
  return out;
}

std::string xorMapped(uint32_t ip, uint16_t port) {
  std::string a;
  put16(&a, kXorMappedAddress);
  put16(&a, 8);
  a.push_back(0);
  a.push_back(1);  // IPv4
  put16(&a, static_cast<uint16_t>(port ^ (kCookie >> 16)));
  put32(&a, ip ^ kCookie);
  return a;
}

}  // namespace

struct StunServer::Impl {
  SafetyOptions safety;
  Poco::Net::DatagramSocket socket;
  uint16_t port = 0;
  std::atomic<bool> stop{false};
  std::atomic<bool> stopped{false};
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::deque<StunReply> script;
  std::string mappedIp;
  uint16_t mappedPort = 0;
  std::vector<StunRequestRecord> requests;
  std::thread thread;

  void run() {
    const auto start = std::chrono::steady_clock::now();
    unsigned char buf[2048];
    while (!stop.load()) {
      // A lifetime of zero means no limit.
      if (safety.lifetime.count() > 0 &&
          std::chrono::steady_clock::now() - start > safety.lifetime) {
        break;
      }
      // The 50 ms poll bounds how long the destructor waits for this thread to notice stop.
      if (!socket.poll(Poco::Timespan(0, 50 * 1000), Poco::Net::Socket::SELECT_READ)) continue;
      Poco::Net::SocketAddress from;
      int n;
      try {
        n = socket.receiveFrom(buf, sizeof buf, from);
      } catch (const Poco::Exception&) {
        continue;
      }
      if (n < 0) continue;
      handle(buf, static_cast<size_t>(n), from);
    }
    // Set after a stop request and after a spent lifetime alike, so Stopped can show that the
    // server ended by itself.
    stopped.store(true);
    cv.notify_all();
  }

  void handle(const unsigned char* p, size_t n, const Poco::Net::SocketAddress& from) {
    StunRequestRecord record;
    record.from = from.toString();
    record.size = n;
    // The size test comes first and keeps the header reads inside the datagram. A bare request of
    // 20 bytes must carry length 0.
    record.binding = n >= 20 && get16(p) == kBindingRequest && get16(p + 2) == n - 20 &&
                     get32(p + 4) == kCookie;
    StunReply reply = StunReply::kAnswer;
    std::string ip;
    uint16_t shownPort;
    {
      std::lock_guard<std::mutex> lock(mu);
      requests.push_back(record);
      if (!script.empty()) {
        // A datagram that is no binding request uses up a script entry as well. With the script
        // empty the reply is kAnswer.
        reply = script.front();
        script.pop_front();
      }
      ip = mappedIp;
      shownPort = mappedPort;
    }
    cv.notify_all();
    if (!record.binding || reply == StunReply::kSilent) return;
    std::string transaction(reinterpret_cast<const char*>(p + 8), 12);
    // Without a set address the sender sees its own address and port, and mappedPort is ignored.
    if (ip.empty()) {
      ip = from.host().toString();
      shownPort = from.port();
    }
    uint32_t address = 0;
    Poco::Net::IPAddress parsed;
    if (Poco::Net::IPAddress::tryParse(ip, parsed) && parsed.family() == Poco::Net::IPAddress::IPv4) {
      std::memcpy(&address, parsed.addr(), 4);
      // put32 expects host order, while addr() gives the bytes in network order.
      address = ntohl(address);
    }
    std::string attribute = xorMapped(address, shownPort);
    std::string out;
    switch (reply) {
      case StunReply::kWrongTransaction:
        // XOR with a nonzero value always changes the byte, so the id cannot match the request's.
        transaction[0] = static_cast<char>(transaction[0] ^ 0x5a);
        out = header(kBindingSuccess, 12, transaction, true) + attribute;
        break;
      // The header promises 12 bytes of body but 7 follow, 27 bytes in all instead of 32.
      case StunReply::kTruncated:
        out = header(kBindingSuccess, 12, transaction, true) + attribute.substr(0, 7);
        break;
      case StunReply::kBadAttributeLength:
        // Index 3 is the low byte of the attribute length, which now claims 40 bytes where 8
        // remain.
        attribute[3] = 40;
        out = header(kBindingSuccess, 12, transaction, true) + attribute;
        break;
      case StunReply::kErrorResponse: {
        std::string error;
        put16(&error, kErrorCode);
        put16(&error, 8);
        put16(&error, 0);
        // Class 4 and number 0 make error 400. The 4-byte reason fills the 8-byte value without
        // padding.
        error.push_back(4);
        error.push_back(0);
        error += "Bad ";
        out = header(kBindingError, 12, transaction, true) + error;
        break;
      }
      case StunReply::kNoCookie:
        out = header(kBindingSuccess, 12, transaction, false) + attribute;
        break;
      default:
        out = header(kBindingSuccess, 12, transaction, true) + attribute;
        break;
    }
    // A failed send is dropped like a lost datagram and the loop goes on.
    try {
      socket.sendTo(out.data(), static_cast<int>(out.size()), from);
    } catch (const Poco::Exception&) {
    }
  }
};

StunServer::StunServer(SafetyOptions safety) : impl_(std::make_unique<Impl>()) {
  impl_->safety = safety;
  // Port 0 lets the system choose a free port, which is read back before the thread starts.
  impl_->socket.bind(Poco::Net::SocketAddress("127.0.0.1", 0), true);
  impl_->port = impl_->socket.address().port();
  impl_->thread = std::thread([this] { impl_->run(); });
}

StunServer::~StunServer() {
  impl_->stop.store(true);
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->socket.close();
}

uint16_t StunServer::Port() const { return impl_->port; }

std::string StunServer::Url() const { return "stun:127.0.0.1:" + std::to_string(impl_->port); }

// Replaces whatever is left of an earlier script.
void StunServer::ScriptReplies(std::vector<StunReply> replies) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->script.assign(replies.begin(), replies.end());
}

void StunServer::SetMappedAddress(const std::string& ip, uint16_t port) {
  // Address and port change under one lock, so a reply never mixes an old one with a new one.
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->mappedIp = ip;
  impl_->mappedPort = port;
}

std::vector<StunRequestRecord> StunServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

bool StunServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->cv.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

bool StunServer::Stopped() const { return impl_->stopped.load(); }

}  // namespace cloudsim
