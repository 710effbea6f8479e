// A small scripted SOCKS5 proxy on 127.0.0.1 for the node tests: it answers
// the greeting, the optional user/password step and the request as the
// script says, sends its replies in the chunks asked for, and then relays
// bytes to the requested target.
#ifndef NEX_TESTS_NODE_SOCKS_FAKE_PROXY_H
#define NEX_TESTS_NODE_SOCKS_FAKE_PROXY_H

#include <atomic>

#include "node/node_test_util.h"

namespace nodetest {

struct ProxyScript {
  uint8_t method = 0;            // method chosen in the greeting reply
  std::string user, pass;        // expected credentials for method 2
  uint8_t replyCode = 0;         // code of the request reply
  uint8_t atyp = 1;              // bound address type of the request reply
  std::vector<size_t> chunks;    // reply chunk sizes (empty: one write); the last repeats
  bool silent = false;           // never answers the greeting
  Bytes afterReply;              // sent right behind the request reply, in the same write
  bool relay = true;             // relays to the requested target after the reply
  Bytes udpBound;                // bound address bytes of a UDP reply (as the type says)
};

class FakeSocksProxy {
 public:
  explicit FakeSocksProxy(ProxyScript script) : script_(std::move(script)) {
    lfd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(lfd_, 8);
    socklen_t len = sizeof(a);
    getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeSocksProxy() {
    stop_ = true;
    thread_.join();
    close(lfd_);
  }

  u16 port() const { return port_; }
  int connections() const { return connections_.load(); }
  Bytes greeting() { return Get(greeting_); }
  Bytes auth() { return Get(auth_); }
  Bytes request() { return Get(request_); }

  TNexSock5ProxyIp IpForm(std::vector<uint8_t> methods, const std::string& user = "",
                          const std::string& pass = "") const {
    TNexSock5ProxyIp p;
    memset(&p, 0, sizeof(p));
    p.dwProxyIp = htonl(INADDR_LOOPBACK);
    p.wProxyPort = port_;
    p.byMethodNum = static_cast<u8>(methods.size());
    if (!methods.empty()) memcpy(p.abyMethods, methods.data(), methods.size());
    memcpy(p.achUserName, user.data(), std::min<size_t>(user.size(), sizeof(p.achUserName)));
    memcpy(p.achPassword, pass.data(), std::min<size_t>(pass.size(), sizeof(p.achPassword)));
    return p;
  }

 private:
  Bytes Get(const Bytes& b) {
    std::lock_guard<std::mutex> lk(lock_);
    return b;
  }
  void Set(Bytes& dst, const Bytes& src) {
    std::lock_guard<std::mutex> lk(lock_);
    dst = src;
  }

  // Reads exactly n bytes within 3 s; false when the client gives up.
  bool ReadN(int fd, uint8_t* p, size_t n) {
    size_t got = 0;
    while (got < n) {
      pollfd pf{fd, POLLIN, 0};
      if (stop_ || poll(&pf, 1, 3000) <= 0) return false;
      ssize_t r = recv(fd, p + got, n - got, 0);
      if (r <= 0) return false;
      got += size_t(r);
    }
    return true;
  }

  void SendChunked(int fd, const Bytes& b) {
    size_t off = 0;
    size_t idx = 0;
    while (off < b.size()) {
      size_t n = b.size() - off;
      if (!script_.chunks.empty()) {
        n = std::min(n, script_.chunks[std::min(idx, script_.chunks.size() - 1)]);
        idx++;
      }
      send(fd, b.data() + off, n, MSG_NOSIGNAL);
      off += n;
      if (off < b.size()) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  }

  void Relay(int a, int b) {
    while (!stop_) {
      pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (poll(p, 2, 50) < 0) return;
      for (int i = 0; i < 2; i++) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        uint8_t buf[65536];
        ssize_t r = recv(p[i].fd, buf, sizeof(buf), 0);
        if (r <= 0) return;
        int to = i == 0 ? b : a;
        ssize_t off = 0;
        while (off < r) {
          ssize_t s = send(to, buf + off, size_t(r - off), MSG_NOSIGNAL);
          if (s <= 0) return;
          off += s;
        }
      }
    }
  }

  void Serve(int fd) {
    uint8_t head[2];
    if (!ReadN(fd, head, 2)) return;
    Bytes greet(head, head + 2);
    Bytes methods(head[1]);
    if (!ReadN(fd, methods.data(), methods.size())) return;
    greet.insert(greet.end(), methods.begin(), methods.end());
    Set(greeting_, greet);
    if (script_.silent) {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    SendChunked(fd, {5, script_.method});
    if (script_.method == 0xFF) return;
    if (script_.method == 2) {
      uint8_t v[2];
      if (!ReadN(fd, v, 2)) return;
      Bytes a(v, v + 2);
      Bytes user(v[1]);
      if (!ReadN(fd, user.data(), user.size())) return;
      uint8_t plen;
      if (!ReadN(fd, &plen, 1)) return;
      Bytes pass(plen);
      if (!ReadN(fd, pass.data(), pass.size())) return;
      a.insert(a.end(), user.begin(), user.end());
      a.push_back(plen);
      a.insert(a.end(), pass.begin(), pass.end());
      Set(auth_, a);
      bool ok = std::string(user.begin(), user.end()) == script_.user &&
                std::string(pass.begin(), pass.end()) == script_.pass;
      SendChunked(fd, {1, static_cast<uint8_t>(ok ? 0 : 1)});
      if (!ok) return;
    }
    uint8_t rq[4];
    if (!ReadN(fd, rq, 4)) return;
    Bytes req(rq, rq + 4);
    size_t alen = rq[3] == 1 ? 4 : 16;
    Bytes rest(alen + 2);
    if (!ReadN(fd, rest.data(), rest.size())) return;
    req.insert(req.end(), rest.begin(), rest.end());
    Set(request_, req);

    Bytes reply = {5, script_.replyCode, 0, script_.atyp};
    if (!script_.udpBound.empty()) {
      reply.insert(reply.end(), script_.udpBound.begin(), script_.udpBound.end());
    } else if (script_.atyp == 1) {
      reply.insert(reply.end(), {10, 1, 2, 3});
    } else if (script_.atyp == 4) {
      for (int i = 0; i < 16; i++) reply.push_back(uint8_t(0x20 + i));
    } else if (script_.atyp == 3) {
      const char name[] = "relay.example.test";
      reply.push_back(uint8_t(sizeof(name) - 1));
      reply.insert(reply.end(), name, name + sizeof(name) - 1);
    }
    reply.push_back(0x1F);
    reply.push_back(0x90);
    reply.insert(reply.end(), script_.afterReply.begin(), script_.afterReply.end());
    SendChunked(fd, reply);
    if (script_.replyCode != 0 || !script_.relay || rq[1] != 1) {
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
          uint8_t b[256];
          if (recv(fd, b, sizeof(b), 0) <= 0) return;
        }
      }
      return;
    }
    // Relay to the target the request named.
    int tfd;
    if (rq[3] == 1) {
      sockaddr_in t{};
      t.sin_family = AF_INET;
      memcpy(&t.sin_addr, rest.data(), 4);
      memcpy(&t.sin_port, rest.data() + 4, 2);
      tfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(tfd, reinterpret_cast<sockaddr*>(&t), sizeof(t)) != 0) {
        close(tfd);
        return;
      }
    } else {
      sockaddr_in6 t{};
      t.sin6_family = AF_INET6;
      memcpy(&t.sin6_addr, rest.data(), 16);
      memcpy(&t.sin6_port, rest.data() + 16, 2);
      tfd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(tfd, reinterpret_cast<sockaddr*>(&t), sizeof(t)) != 0) {
        close(tfd);
        return;
      }
    }
    Relay(fd, tfd);
    close(tfd);
  }

  void Run() {
    while (!stop_) {
      pollfd p{lfd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int fd = accept(lfd_, nullptr, nullptr);
      if (fd < 0) continue;
      connections_++;
      Serve(fd);
      close(fd);
    }
  }

  ProxyScript script_;
  int lfd_ = -1;
  u16 port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex lock_;
  Bytes greeting_, auth_, request_;
  std::thread thread_;
};

}  // namespace nodetest

#endif  // NEX_TESTS_NODE_SOCKS_FAKE_PROXY_H
