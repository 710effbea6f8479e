// The socket table and its poll loop. poll() rather than select() so that
// descriptors of any number can be served.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "http_stack/seli.h"
#include "nex/nexvos.h"

namespace {

constexpr uint64_t kMaxPendingOut = 64ull * 1024 * 1024;

struct SeliNode {
  int32_t inUse = 0;
  int32_t polled = 0;
  int32_t eventMask = 0;
  int32_t selectMask = 0;
  liEventCallback callback = nullptr;
  void* user = nullptr;
  int fd = INVALID_SOCKET;
  int32_t state = liStIdle;
  int32_t error = 0;
  uint64_t connStart = 0;
  uint64_t connTimeout = 0;
  uint8_t kind = 0;  // 1 TCP, 2 UDP, +4 when the node owns its user data
  void (*freeUser)(void*) = nullptr;
  std::string out;  // bytes the socket did not take yet
  uint32_t gen = 0;
  uint32_t recvCalls = 0;  // liRecv calls on the node
  int32_t eof = 0;         // a recv found the peer's end
};

std::vector<SeliNode>* g_nodes = nullptr;
std::atomic<void (*)()> g_beforeWait{nullptr};
uint32_t g_gen = 0;
int g_lastPassEvents = 0;

// The loop's one wake-up: an eventfd in every poll set, written only when no
// wake-up is pending already, so that many wakes before the loop looks cost
// one write and one read.
struct Waker {
  int fd = -1;
  std::atomic<bool> pending{false};
};

Waker& W() {
  // Lives for the whole process so that a late wake never hits a closed descriptor.
  static Waker* w = [] {
    auto* p = new Waker;
    p->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return p;
  }();
  return *w;
}

// Takes every wake-up seen so far. The counter is read before the flag
// clears: a wake that comes between the two finds the flag still set and
// writes nothing, and its work, queued before it, is seen by the pass that
// follows this drain. Cleared first, a wake in between would write, the read
// take its write too, and the flag stay set with nothing to read: every
// later wake would be lost.
void DrainWake() {
  if (W().fd >= 0) {
    uint64_t count = 0;
    ssize_t r = read(W().fd, &count, sizeof(count));
    (void)r;  // nothing to read: already taken
  }
  W().pending.store(false);
}

SeliNode* NodeAt(int node) {
  if (g_nodes == nullptr || node < 0 || node >= static_cast<int>(g_nodes->size())) return nullptr;
  SeliNode& n = (*g_nodes)[static_cast<size_t>(node)];
  return n.inUse ? &n : nullptr;
}

int FreeSlot() {
  if (g_nodes == nullptr) return -1;
  for (size_t i = 0; i < g_nodes->size(); ++i)
    if (!(*g_nodes)[i].inUse) return static_cast<int>(i);
  return -1;
}

void ClearNode(SeliNode& n) {
  void* user = n.user;
  void (*freeUser)(void*) = (n.kind & 4) ? n.freeUser : nullptr;
  uint32_t gen = n.gen;
  n = SeliNode();
  n.gen = gen;
  if (freeUser != nullptr && user != nullptr) freeUser(user);
}

int TakeSlot(int fd, uint8_t kind, liEventCallback cb, void* user) {
  int idx = FreeSlot();
  if (idx < 0) return -1;
  SeliNode& n = (*g_nodes)[static_cast<size_t>(idx)];
  n = SeliNode();
  n.inUse = 1;
  n.fd = fd;
  n.kind = kind;
  n.callback = cb;
  n.user = user;
  n.gen = ++g_gen;
  return idx;
}

void Raise(int idx, int event, int error) {
  SeliNode& n = (*g_nodes)[static_cast<size_t>(idx)];
  liEventCallback cb = n.callback;
  void* user = n.user;
  ++g_lastPassEvents;
  if (cb != nullptr) cb(idx, event, error, user);
}

bool Alive(int idx, uint32_t gen) {
  if (g_nodes == nullptr || idx < 0 || idx >= static_cast<int>(g_nodes->size())) return false;
  const SeliNode& n = (*g_nodes)[static_cast<size_t>(idx)];
  return n.inUse && n.gen == gen && n.polled && !n.error;
}

// Writes what is waiting; false when the socket failed.
bool FlushOut(SeliNode& n) {
  while (!n.out.empty()) {
    ssize_t s = send(n.fd, n.out.data(), n.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (s < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    n.out.erase(0, static_cast<size_t>(s));
  }
  return true;
}

// Every read of a node goes through here: the loop learns from the count
// whether a read event was served, and from the mark that the peer ended.
ssize_t NodeRecv(SeliNode& n, void* buf, size_t len) {
  n.recvCalls++;
  const ssize_t r = recv(n.fd, buf, len, MSG_DONTWAIT);
  if (r == 0) n.eof = 1;
  return r;
}

int Pending(int fd) {
  int pending = 0;
  if (ioctl(fd, FIONREAD, &pending) != 0) return -1;
  return pending;
}

void Dispatch(int idx, short revents) {
  SeliNode& n = (*g_nodes)[static_cast<size_t>(idx)];
  uint32_t gen = n.gen;
  if (revents & POLLNVAL) {
    n.error = 1;
    Raise(idx, liEvClose, -1);
    return;
  }
  if (n.state == liStConnecting && (n.eventMask & liEvConnect)) {
    int err = 0;
    socklen_t len = sizeof(err);
    if (getsockopt(n.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err == 0 && (revents & POLLOUT) && !(revents & POLLERR)) {
      n.eventMask = liEvRead | liEvClose;
      n.selectMask = 1;
      n.state = liStConnected;
      Raise(idx, liEvConnect, 0);
    } else if (err != 0 || (revents & (POLLERR | POLLHUP))) {
      // a refusal reads as the peer closing; anything else as an error
      n.error = 1;
      Raise(idx, liEvClose, (err == ECONNREFUSED || err == 0) ? 0 : -1);
    }
    return;
  }
  if ((revents & (POLLOUT | POLLERR | POLLHUP)) && !n.out.empty()) {
    ++g_lastPassEvents;  // progress too: the loop must not sleep after it
    if (!FlushOut(n)) {
      n.error = 1;
      Raise(idx, liEvClose, -1);
      return;
    }
  }
  if ((revents & (POLLIN | POLLHUP | POLLERR)) && (n.selectMask & 1)) {
    if ((n.eventMask & liEvRead) && !(revents & (POLLHUP | POLLERR)) && !n.eof) {
      // Bytes or the peer's end: the reader's own recv tells the two apart,
      // so a reply costs no FIONREAD first. The socket is asked only when
      // the reader took nothing.
      const uint32_t calls = n.recvCalls;
      Raise(idx, liEvRead, 0);
      if (!Alive(idx, gen) || (!n.eof && n.recvCalls != calls)) return;
      if (!n.eof && Pending(n.fd) > 0) return;  // left for the next pass, as before
      if (n.eventMask & liEvClose) {
        // the peer has closed: report it once
        n.selectMask &= ~1;
        Raise(idx, liEvClose, 0);
      }
      return;
    }
    int pending = Pending(n.fd);
    if (pending > 0 && (n.eventMask & liEvRead)) {
      Raise(idx, liEvRead, 0);
    } else if (pending <= 0 && (n.eventMask & liEvClose)) {
      // the peer has closed: report it once
      n.selectMask &= ~1;
      if (revents & POLLERR) {
        n.error = 1;
        Raise(idx, liEvClose, -1);
      } else {
        Raise(idx, liEvClose, 0);
      }
    } else if (n.eventMask & liEvAccept) {
      Raise(idx, liEvAccept, 0);
    }
    return;
  }
  if (!Alive(idx, gen)) return;
  if ((revents & POLLOUT) && (n.selectMask & 2) && (n.eventMask & liEvWrite) && n.out.empty()) {
    Raise(idx, liEvWrite, 0);
    return;
  }
  if (revents & POLLERR) {
    n.error = 1;
    Raise(idx, liEvClose, -1);
  }
}

// ---- SOCKS5 -------------------------------------------------------------------

struct Sock5Ctx {
  liSock5Param p;
  unsigned char buf[300];
  size_t have = 0;
  size_t need = 0;
};

void FreeSock5Ctx(void* p) { delete static_cast<Sock5Ctx*>(p); }

bool SendAll(int node, const void* data, size_t len) {
  int64_t n = static_cast<int64_t>(len);
  return liSend(node, data, &n) == 0;
}

bool SendConnectRequest(int node, const Sock5Ctx* c) {
  unsigned char req[10] = {0x05, 0x01, 0x00, 0x01};
  uint32_t ip = static_cast<uint32_t>(c->p.destIp);
  memcpy(req + 4, &ip, 4);
  req[8] = static_cast<unsigned char>(c->p.destPort >> 8);
  req[9] = static_cast<unsigned char>(c->p.destPort & 0xff);
  return SendAll(node, req, sizeof(req));
}

void Sock5Fail(int node, Sock5Ctx* c) {
  SeliNode* n = NodeAt(node);
  if (n != nullptr) n->error = 1;
  if (c->p.callback != nullptr) c->p.callback(node, liEvClose, 0, c->p.user);
}

void liSock5Handler(int node, int event, int error, void* user) {
  auto* c = static_cast<Sock5Ctx*>(user);
  SeliNode* n = NodeAt(node);
  if (n == nullptr) return;
  if (event == liEvClose) {
    if (c->p.callback != nullptr) c->p.callback(node, liEvClose, 0, c->p.user);
    return;
  }
  if (event == liEvConnect) {
    unsigned char hello[4] = {0x05, 0x01, 0x00, 0x00};
    size_t len = 3;
    if (c->p.useAuth) {
      hello[1] = 0x02;
      hello[3] = 0x02;
      len = 4;
    }
    c->p.step = 0;
    c->have = 0;
    c->need = 2;
    n->state = liStConnecting;  // the connect time-out also bounds the handshake
    if (!SendAll(node, hello, len)) Sock5Fail(node, c);
    return;
  }
  if (event != liEvRead) return;
  if (c->p.step == 3) {
    if (c->p.callback != nullptr) c->p.callback(node, event, error, c->p.user);
    return;
  }
  // Read exactly what the current reply still lacks, so that a split reply is
  // put together and bytes after it stay in the socket for the real user.
  if (c->need > sizeof(c->buf) || c->have >= c->need) {
    Sock5Fail(node, c);
    return;
  }
  ssize_t got = NodeRecv(*n, c->buf + c->have, c->need - c->have);
  if (got <= 0) {
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    Sock5Fail(node, c);
    return;
  }
  c->have += static_cast<size_t>(got);
  if (c->have < c->need) return;
  switch (c->p.step) {
    case 0: {
      if (c->buf[0] != 0x05) break;
      if (c->buf[1] == 0x02 && c->p.useAuth) {
        unsigned char msg[3 + 31 + 31];
        size_t ul = strnlen(c->p.username, 31);
        size_t pl = strnlen(c->p.password, 31);
        size_t k = 0;
        msg[k++] = 0x01;
        msg[k++] = static_cast<unsigned char>(ul);
        memcpy(msg + k, c->p.username, ul);
        k += ul;
        msg[k++] = static_cast<unsigned char>(pl);
        memcpy(msg + k, c->p.password, pl);
        k += pl;
        c->p.step = 2;
        c->have = 0;
        c->need = 2;
        if (!SendAll(node, msg, k)) break;
        return;
      }
      if (c->buf[1] == 0x00) {
        c->p.step = 1;
        c->have = 0;
        c->need = 5;
        if (!SendConnectRequest(node, c)) break;
        return;
      }
      break;
    }
    case 2: {
      if (c->buf[0] != 0x01 || c->buf[1] != 0x00) break;
      c->p.step = 1;
      c->have = 0;
      c->need = 5;
      if (!SendConnectRequest(node, c)) break;
      return;
    }
    case 1: {
      if (c->buf[0] != 0x05 || c->buf[1] != 0x00) break;
      size_t total = 0;
      switch (c->buf[3]) {
        case 0x01: total = 4 + 4 + 2; break;
        case 0x03: total = 4 + 1 + c->buf[4] + 2; break;
        case 0x04: total = 4 + 16 + 2; break;
        default: break;
      }
      if (total == 0) break;
      if (c->have < total) {
        c->need = total;
        return;
      }
      c->p.step = 3;
      n->state = liStConnected;
      if (c->p.callback != nullptr) c->p.callback(node, liEvConnect, 0, c->p.user);
      return;
    }
    default:
      break;
  }
  Sock5Fail(node, c);
}

}  // namespace

// ---- public functions --------------------------------------------------------------

int seliInit(int nodeCount) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  if (nodeCount < 1 || nodeCount > 1024 || g_nodes != nullptr) return -1;
  g_nodes = new std::vector<SeliNode>(static_cast<size_t>(nodeCount));
  (void)W();
  return 0;
}

int seliIsInit() {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  return g_nodes != nullptr ? 1 : 0;
}

void seliEnd() {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  if (g_nodes == nullptr) return;
  for (auto& n : *g_nodes) {
    if (!n.inUse) continue;
    if (n.fd >= 0) close(n.fd);
    n.fd = INVALID_SOCKET;
    ClearNode(n);
  }
  delete g_nodes;
  g_nodes = nullptr;
}

int liOpen(int kind, uint32_t localIp, uint16_t localPort, liEventCallback cb, void* user,
           int keepAlive) {
  if (cb == nullptr || (kind != liKindUdp && kind != liKindTcp)) return -1;
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  if (g_nodes == nullptr) return -1;
  int fd = NexSockOpen(AF_INET, (kind == liKindTcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK);
  if (fd < 0) return -1;
  int one = 1;
  if (kind == liKindTcp) {
    if (keepAlive && setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one)) != 0) {
      close(fd);
      return -1;
    }
    // requests go out in few writes; no reason to wait for acknowledgements
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  if (localPort != 0) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = localIp;
    sa.sin_port = htons(localPort);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
      close(fd);
      return -1;
    }
  }
  int idx = TakeSlot(fd, kind == liKindTcp ? 1 : 2, cb, user);
  if (idx < 0) {
    close(fd);
    return -1;
  }
  SeliNode& n = (*g_nodes)[static_cast<size_t>(idx)];
  if (kind == liKindTcp) {
    n.state = liStIdle;
  } else {
    n.state = liStConnected;
    n.eventMask = liEvRead | liEvWrite;
    n.selectMask = 3;
  }
  return idx;
}

int liClose(int node) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  if (n == nullptr) return -1;
  if (n->fd >= 0 && close(n->fd) != 0 && errno != EINTR) return -1;
  n->fd = INVALID_SOCKET;
  ClearNode(*n);
  // A poll that waits on the descriptor holds the socket open: the peer
  // sees the close once the loop polls again without it.
  seliWake();
  return 0;
}

int liConnect(int node, uint32_t ip, uint16_t port, int64_t timeoutSec) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  if (n == nullptr) return -1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = ip;
  sa.sin_port = htons(port);
  int rc = connect(n->fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  if (rc != 0 && errno != EINPROGRESS) return -1;
  if (timeoutSec < 5) timeoutSec = 5;
  if (timeoutSec > 20) timeoutSec = 20;
  n->eventMask = liEvConnect | liEvClose;
  n->selectMask = 3;
  n->state = liStConnecting;
  n->connStart = HttpStackNowMs();
  n->connTimeout = static_cast<uint64_t>(timeoutSec) * 1000;
  seliWake();
  return 0;
}

int liListen(int node, int backlog) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  if (n == nullptr || listen(n->fd, backlog) != 0) return -1;
  n->eventMask = liEvAccept;
  n->selectMask = 1;
  n->state = liStListening;
  seliWake();
  return 0;
}

int liAccept(int node, liEventCallback cb, void* user) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  if (n == nullptr || cb == nullptr) return -1;
  int fd = accept4(n->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return -1;
  linger lg{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
  int idx = TakeSlot(fd, 1, cb, user);
  if (idx < 0) {
    close(fd);
    return -1;
  }
  SeliNode& a = (*g_nodes)[static_cast<size_t>(idx)];
  a.eventMask = liEvRead | liEvClose;
  a.selectMask = 1;
  a.state = liStConnected;
  seliWake();
  return idx;
}

int liShutdown(int node) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  if (n == nullptr || shutdown(n->fd, SHUT_WR) != 0) return -1;
  n->selectMask &= ~1;
  n->state = liStShutdown;
  seliWake();  // the loop polls for other events now
  return 0;
}

int liSend(int node, const void* data, int64_t* len) {
  if (len == nullptr || *len < 0 || (data == nullptr && *len != 0)) return -1;
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  if (n == nullptr || n->fd < 0 || n->error) return -1;
  const char* p = static_cast<const char*>(data);
  uint64_t total = static_cast<uint64_t>(*len);
  uint64_t sent = 0;
  if (n->out.empty()) {
    while (sent < total) {
      ssize_t s = send(n->fd, p + sent, total - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (s < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return -1;
      }
      sent += static_cast<uint64_t>(s);
    }
  }
  if (sent < total) {
    // The rest goes out when the socket is writable; never wait here, the
    // whole stack would wait with us.
    if (n->out.size() + (total - sent) > kMaxPendingOut) return -1;
    n->out.append(p + sent, total - sent);
    seliWake();
  }
  *len = static_cast<int64_t>(total);
  return 0;
}

int liRecv(int node, void* buf, int64_t* len) {
  if (len == nullptr || *len <= 0 || buf == nullptr) return -1;
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  if (n == nullptr || n->fd < 0) return -1;
  // One recv, no FIONREAD first: nothing waiting (EAGAIN) and the peer's end
  // (0) both read as 0 bytes; the end is marked on the node, and the loop
  // reports it as the close once the read event is over.
  ssize_t r = NodeRecv(*n, buf, static_cast<size_t>(*len));
  if (r < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      *len = 0;
      return 0;
    }
    *len = -1;
    return -1;
  }
  *len = r;
  return 0;
}

int liGetState(int node) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  return n == nullptr ? -1 : n->state;
}

int liGetFd(int node) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  return n == nullptr ? -1 : n->fd;
}

int liSetConnecting(int node, int on) {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  SeliNode* n = NodeAt(node);
  if (n == nullptr) return -1;
  n->state = on ? liStConnecting : liStConnected;
  seliWake();  // a connect time-out starts or ends
  return 0;
}

int liConnectSock5(const liSock5Param* param) {
  if (param == nullptr) return -1;
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  if (g_nodes == nullptr) return -1;
  if (!param->useSock5) {
    if (param->callback == nullptr) return -1;
    int node = liOpen(liKindTcp, 0, 0, param->callback, param->user, 0);
    if (node < 0) return -1;
    if (liConnect(node, static_cast<uint32_t>(param->destIp), param->destPort,
                  param->timeoutSec) != 0) {
      liClose(node);
      return -1;
    }
    return node;
  }
  if (static_cast<uint32_t>(param->proxyIp) == 0 || param->proxyPort == 0 ||
      param->callback == nullptr)
    return -1;
  auto* c = new Sock5Ctx;
  c->p = *param;
  c->p.username[sizeof(c->p.username) - 1] = '\0';
  c->p.password[sizeof(c->p.password) - 1] = '\0';
  if (c->p.useAuth && c->p.username[0] == '\0') {
    delete c;
    return -1;
  }
  int node = liOpen(liKindTcp, 0, 0, liSock5Handler, c, 0);
  if (node < 0) {
    delete c;
    return -1;
  }
  SeliNode& n = (*g_nodes)[static_cast<size_t>(node)];
  n.kind |= 4;
  n.freeUser = FreeSock5Ctx;
  if (liConnect(node, static_cast<uint32_t>(c->p.proxyIp), c->p.proxyPort, c->p.timeoutSec) !=
      0) {
    liClose(node);  // releases the copy
    return -1;
  }
  return node;
}

namespace {

// One pass of the loop: waits up to timeout ms (-1: no limit) for socket
// events or a wake-up and runs the callbacks; *left gets what is left of the
// time-out (-1 without one). Without open sockets it returns at once unless
// idle is set, when it waits on the wake-up alone.
int SelectPass(int timeout, bool idle, int* left) {
  // What is left of the wait is real time: it only tells the caller how long
  // to sleep. Time-outs below read the stack clock.
  const auto start = std::chrono::steady_clock::now();
  auto leftover = [&]() {
    if (timeout < 0) {
      *left = -1;
      return;
    }
    auto el = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    int64_t rest = timeout - static_cast<int64_t>(el);
    *left = rest > 0 ? static_cast<int>(rest) : 0;
  };
  // Kept between passes (one loop thread): no allocation per pass.
  thread_local std::vector<pollfd> fds;
  thread_local std::vector<std::pair<int, uint32_t>> who;  // node and generation of each entry
  fds.clear();
  who.clear();
  bool nothingToPoll = false;
  {
    std::lock_guard<HttpStackMutex> g(HttpStackLock());
    if (g_nodes == nullptr) return -1;
    g_lastPassEvents = 0;
    for (size_t i = 0; i < g_nodes->size(); ++i) {
      SeliNode& n = (*g_nodes)[i];
      if (!n.inUse || n.error) continue;
      n.polled = 1;
      short ev = 0;
      if (n.selectMask & 1) ev |= POLLIN;
      if ((n.selectMask & 2) || !n.out.empty()) ev |= POLLOUT;
      if (ev == 0) continue;
      fds.push_back(pollfd{n.fd, ev, 0});
      who.emplace_back(static_cast<int>(i), n.gen);
    }
    if (fds.empty() && (!idle || W().fd < 0)) {
      for (auto& n : *g_nodes) n.polled = 0;
      nothingToPoll = true;
    } else if (W().fd >= 0) {
      fds.push_back(pollfd{W().fd, POLLIN, 0});
    }
  }
  void (*before)() = g_beforeWait.load(std::memory_order_acquire);
  if (nothingToPoll) {
    if (idle) {
      // no wake descriptor either: a bounded sleep
      if (before != nullptr) before();
      seliWait(timeout);
    }
    leftover();
    return 0;
  }
  if (before != nullptr) before();
  int rc = poll(fds.data(), fds.size(), timeout);
  int result = (rc < 0 && errno != EINTR) ? -1 : 0;
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  if (g_nodes == nullptr) return result;
  if (rc > 0) {
    if (W().fd >= 0 && fds.back().fd == W().fd && fds.back().revents) {
      // someone has work for the loop: no sleeping after this pass
      DrainWake();
      ++g_lastPassEvents;
    }
    for (size_t k = 0; k < who.size(); ++k) {
      if (fds[k].revents == 0) continue;
      if (!Alive(who[k].first, who[k].second)) continue;
      Dispatch(who[k].first, fds[k].revents);
    }
  }
  // connect time-outs (also the handshakes run over a node put back to connecting)
  uint64_t now = HttpStackNowMs();
  for (size_t i = 0; g_nodes != nullptr && i < g_nodes->size(); ++i) {
    SeliNode& n = (*g_nodes)[i];
    if (!n.inUse || !n.polled) continue;
    n.polled = 0;
    if (!n.error && n.state == liStConnecting && now >= n.connStart &&
        now - n.connStart > n.connTimeout) {
      n.error = 1;
      Raise(static_cast<int>(i), liEvClose, 0);
    }
  }
  leftover();
  return result;
}

}  // namespace

int seliSelect(int* timeoutMs) {
  if (timeoutMs == nullptr || *timeoutMs < 20 || *timeoutMs > 1000) return -1;
  return SelectPass(*timeoutMs, false, timeoutMs);
}

int seliSelectFor(int timeoutMs) {
  int left = 0;
  return SelectPass(timeoutMs < 0 ? -1 : timeoutMs, true, &left);
}

uint64_t seliNextDueMs() {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  uint64_t due = UINT64_MAX;
  if (g_nodes == nullptr) return due;
  for (const SeliNode& n : *g_nodes) {
    // the pass closes a connect once more than its time-out went by
    if (n.inUse && !n.error && n.state == liStConnecting)
      due = std::min(due, n.connStart + n.connTimeout + 1);
  }
  return due;
}

void seliWake() {
  Waker& w = W();
  if (w.fd < 0 || w.pending.exchange(true)) return;  // one is on its way
  const uint64_t one = 1;
  ssize_t r = write(w.fd, &one, sizeof(one));
  (void)r;  // a full counter is already a wake-up
}

void seliWait(int ms) {
  if (ms == 0) return;
  if (ms < 0) ms = -1;
  Waker& w = W();
  pollfd p{w.fd, POLLIN, 0};
  if (w.fd < 0) {
    // no wake descriptor: a bounded sleep, the caller looks again
    poll(nullptr, 0, ms < 0 ? 200 : ms);
    return;
  }
  if (poll(&p, 1, ms) > 0) DrainWake();
}

void seliSetBeforeWait(void (*fn)()) { g_beforeWait.store(fn, std::memory_order_release); }

int seliLastPassEvents() {
  std::lock_guard<HttpStackMutex> g(HttpStackLock());
  return g_lastPassEvents;
}
