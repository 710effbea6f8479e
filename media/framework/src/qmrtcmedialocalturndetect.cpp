/*
 * Asks each STUN or TURN server of an ICE server list for this host's public address over UDP and
 * measures the round trip. A thread takes the servers one after another, sends each a single
 * binding request and waits for the reply until a deadline. Addresses and times gather in two
 * parallel arrays and go to the completion once, on that thread, unless a stop came first. One
 * object runs one detection; its destructor raises the stop flag and waits for the thread, unless
 * it is running on it.
 */
#include "qmrtc/qmrtcmedialocalturndetect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/url.h"
#include "nex/nexclock.h"
#include "qmrtc/qmlogging.h"
#include "stun_message.h"

namespace qmrtc {

using nlohmann::json;

namespace {

// Counted per server: three silent ones delay the completion by about 6 seconds, name lookups not
// included.
constexpr uint64_t kServerWaitMs = 2000;
// Real time between looks at the clock while a reply is awaited.
constexpr int kPollMs = 20;

// The url is kept for log lines; host and port go to getaddrinfo as text.
struct Server {
  std::string url;
  std::string host;
  std::string port;
};

// "stun:host[:port][?transport=udp]", "turn:..." or "[v6]:port"; false for
// what is no UDP server.
bool parseServer(const std::string& url, Server* out) {
  std::string rest;
  // The colon is part of the prefix, so "stuns:" and "turns:" match neither entry and are refused.
  // Upper case schemes are refused as well.
  for (const char* scheme : {"stun:", "turn:"}) {
    if (url.compare(0, strlen(scheme), scheme) == 0) rest = url.substr(strlen(scheme));
  }
  if (rest.empty()) return false;
  const size_t query = rest.find('?');
  if (query != std::string::npos) {
    const std::string q = rest.substr(query + 1);
    if (q.find("transport=tcp") != std::string::npos || q.find("transport=tls") != std::string::npos)
      return false;
    // Cuts the query off, so "turn:host:3479?transport=udp" leaves "host:3479" to parse.
    rest.resize(query);
  }
  const std::optional<foundation::UrlAuthority> authority = foundation::parseAuthority(rest);
  if (!authority || authority->host.empty() || authority->hasUserInfo) return false;
  // The standard STUN and TURN port, used when the url names none.
  std::string port = "3478";
  if (authority->hasPort) {
    const std::optional<uint16_t> number = foundation::urlPortNumber(authority->port);
    // A port that cannot be read drops the server instead of falling back to the default.
    if (!number) return false;
    port = std::to_string(*number);
  }
  *out = Server{url, authority->host, port};
  return true;
}

std::vector<Server> serversOf(const json& iceServices) {
  // Takes either the bare array or an object that holds it under "iceServers".
  const json* list = &iceServices;
  if (iceServices.is_object() && iceServices.contains("iceServers"))
    list = &iceServices["iceServers"];
  std::vector<Server> out;
  if (!list->is_array()) {
    QMLogging(kQMLoggingLevelWarning, "turn detect: no server list");
    return out;
  }
  for (const json& entry : *list) {
    if (!entry.is_object()) continue;
    std::vector<std::string> urls;
    // Both spellings are read, each as a string or an array of strings. An entry with both yields
    // "url" first; repeated urls are not merged and are asked again.
    for (const char* key : {"url", "urls"}) {
      auto it = entry.find(key);
      if (it == entry.end()) continue;
      if (it->is_string()) urls.push_back(it->get<std::string>());
      if (it->is_array())
        for (const json& u : *it)
          if (u.is_string()) urls.push_back(u.get<std::string>());
    }
    for (const std::string& url : urls) {
      Server s;
      if (parseServer(url, &s)) {
        out.push_back(s);
      } else {
        QMLogging(kQMLoggingLevelInfo, "turn detect: %s skipped", url.c_str());
      }
    }
  }
  return out;
}

// An address of any other family gives an empty text.
std::string addressText(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (a.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
  } else if (a.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
  }
  return text;
}

// The error a connected UDP socket holds, read and so cleared: an ICMP
// port unreachable comes back as ECONNREFUSED. 0 when there is none.
int takeSocketError(int fd) {
  int error = 0;
  socklen_t len = sizeof error;
  // If the error cannot even be read, the errno of this call is returned in its place.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  return error;
}

// Whether a socket error means the server cannot answer (nothing listens,
// no route): the wait for it ends. Any other error is dropped.
bool endsTheWait(const Server& server, int error) {
  switch (error) {
    case 0:  // reported without an error to read: nothing more will come
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
      QMLogging(kQMLoggingLevelInfo, "turn detect: %s unreachable: %s", server.url.c_str(),
                error != 0 ? strerror(error) : "socket error");
      return true;
    default:
      QMLogging(kQMLoggingLevelInfo, "turn detect: %s: %s dropped", server.url.c_str(),
                strerror(error));
      return false;
  }
}

}  // namespace

// Shared by the detector and its thread, so it outlives a detector destroyed inside the
// completion. The two counters point into the detector itself and may be touched only while that
// exists, which holds because only ask() uses them and the completion comes after the last ask().
struct QMRTCMediaLocalTurnDetect::Run {
  std::mutex mu;
  bool stop = false;
  std::thread thread;
  std::atomic<uint64_t>* waits = nullptr;
  std::atomic<uint64_t>* passes = nullptr;

  bool stopping() {
    std::lock_guard<std::mutex> lock(mu);
    return stop;
  }

  // One server: true with its public address and round trip.
  bool ask(const Server& server, StunMappedAddress* mapped, double* rttMs, std::string* localIp) {
    // The family is left open, so a name may resolve to IPv4 or IPv6; only the first address found
    // is tried.
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    if (getaddrinfo(server.host.c_str(), server.port.c_str(), &hints, &found) != 0 ||
        found == nullptr) {
      QMLogging(kQMLoggingLevelWarning, "turn detect: %s does not resolve", server.url.c_str());
      return false;
    }
    const int fd = socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    // Connecting a UDP socket sends nothing. It limits recv to datagrams from this server, lets
    // ICMP errors show up on the socket, and has the system pick the local address read below.
    bool ok = fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    freeaddrinfo(found);
    if (!ok) {
      QMLogging(kQMLoggingLevelWarning, "turn detect: no socket for %s", server.url.c_str());
      if (fd >= 0) close(fd);
      return false;
    }
    sockaddr_storage local{};
    socklen_t localLen = sizeof local;
    // The first server with a connected socket supplies the local address, even if it never
    // answers.
    if (localIp->empty() && getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) == 0)
      *localIp = addressText(local);

    StunTransactionId transaction;
    std::random_device random;
    // A new random id for each server, against which the reply is checked.
    for (uint8_t& b : transaction) b = static_cast<uint8_t>(random());
    const std::vector<uint8_t> request = stunBindingRequest(transaction);
    const uint64_t sentNs = nex::CurrentClock().MonotonicNs();
    // 2000 ms times 1000000 gives 2000000000 ns after sending. The clock is monotonic, so setting
    // the wall time does not shift the deadline.
    const uint64_t deadlineNs = sentNs + kServerWaitMs * 1000000ull;
    waits->fetch_add(1);
    if (send(fd, request.data(), request.size(), 0) < 0) {
      // Nothing went out, so nothing can come back.
      QMLogging(kQMLoggingLevelWarning, "turn detect: send to %s failed: %s", server.url.c_str(),
                strerror(errno));
      close(fd);
      return false;
    }
    bool answered = false;
    // Each pass checks the stop flag and the clock, and poll waits at most 20 ms, so the
    // destructor need not sit out the full deadline.
    while (!answered && !stopping()) {
      passes->fetch_add(1);
      const uint64_t nowNs = nex::CurrentClock().MonotonicNs();
      if (nowNs >= deadlineNs) break;
      pollfd p{fd, POLLIN, 0};
      const int ready = poll(&p, 1, kPollMs);
      if (ready < 0 && errno != EINTR) {
        QMLogging(kQMLoggingLevelWarning, "turn detect: poll failed: %s", strerror(errno));
        break;
      }
      // Timeout or interrupted by a signal: go round to check flag and deadline again.
      if (ready <= 0) continue;
      // Only for an error without data; when both are reported, the datagram is read first.
      if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0) {
        // A socket error stays reported until it is read; left there, poll
        // would return at once again and again.
        if (endsTheWait(server, takeSocketError(fd))) break;
        continue;
      }
      if ((p.revents & POLLIN) == 0) continue;
      uint8_t buf[1500];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n < 0) {
        // recv hands over a pending error too (and clears it).
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK && endsTheWait(server, errno))
          break;
        continue;
      }
      const StunReadResult r =
          stunReadBindingReply(buf, static_cast<size_t>(n), transaction, mapped);
      // Any other result keeps the loop waiting under the same deadline, so a stray datagram does
      // not end the wait. The request is not sent again. A difference of 12500000 ns is stored as
      // 12.5 ms.
      if (r == StunReadResult::kOk) {
        *rttMs = static_cast<double>(nex::CurrentClock().MonotonicNs() - sentNs) / 1e6;
        answered = true;
      } else {
        QMLogging(kQMLoggingLevelWarning, "turn detect: reply of %s dropped: %s",
                  server.url.c_str(), stunReadResultText(r));
      }
    }
    close(fd);
    if (!answered) QMLogging(kQMLoggingLevelInfo, "turn detect: no answer from %s", server.url.c_str());
    return answered;
  }
};

QMRTCMediaLocalTurnDetect::QMRTCMediaLocalTurnDetect() = default;

QMRTCMediaLocalTurnDetect::~QMRTCMediaLocalTurnDetect() {
  if (!run_) return;
  {
    std::lock_guard<std::mutex> lock(run_->mu);
    // Set before the join, or the join would last until all servers had been asked. A name lookup
    // in progress is not interrupted, so the join may still wait for it.
    run_->stop = true;
  }
  if (!run_->thread.joinable()) return;
  // From inside the completion the thread ends by itself.
  if (run_->thread.get_id() == std::this_thread::get_id()) {
    // A thread cannot join itself, and destroying a std::thread that is still joinable ends the
    // program. The thread's own shared_ptr keeps Run alive until it returns.
    run_->thread.detach();
  } else {
    run_->thread.join();
  }
}

bool QMRTCMediaLocalTurnDetect::detectLocalTurnServerWithIceServices(const json& iceServices,
                                                                    Completion completionHandler) {
  // run_ is never cleared, so a second call is refused even after the first detection has
  // finished.
  if (run_) {
    QMLogging(kQMLoggingLevelWarning, "turn detect: a detection ran already");
    return false;
  }
  std::vector<Server> servers = serversOf(iceServices);
  run_ = std::make_shared<Run>();
  run_->waits = &waitsStarted_;
  run_->passes = &passes_;
  std::shared_ptr<Run> run = run_;
  // Captures its own reference to Run and not the detector. With no usable server the thread still
  // starts and the completion gets empty arrays.
  run_->thread = std::thread([run, servers = std::move(servers),
                              completion = std::move(completionHandler)] {
    json publicIps = json::array();
    json rtts = json::array();
    std::string localIp;
    for (const Server& server : servers) {
      if (run->stopping()) return;
      StunMappedAddress mapped;
      double rtt = 0;
      if (run->ask(server, &mapped, &rtt, &localIp)) {
        // Added in pairs, so equal indexes mean the same server. Silent servers leave no entry: if
        // the second of three does not answer, index 1 belongs to the third.
        publicIps.push_back({{"ip", mapped.ip}, {"port", mapped.port}});
        rtts.push_back(rtt);
      }
    }
    // Checked once more because a stop during the last ask() only makes that call return false.
    if (run->stopping() || !completion) return;
    completion(publicIps, rtts, localIp);
  });
  return true;
}

}  // namespace qmrtc
