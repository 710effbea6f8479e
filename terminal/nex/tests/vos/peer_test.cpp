// The user behind the other end of a loopback connection, as the kernel
// tells it, and the seam that replaces the lookup.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"
#include "nimbotest/loopback.h"

namespace {

// A listener, a connection to it and the accepted end.
struct Conn {
  // Closes what was opened. A test that closes an end early must set its field back to -1, or the
  // same number would be closed twice.
  ~Conn() {
    for (int fd : {listener, client, server})
      if (fd >= 0) close(fd);
  }
  int listener = -1;
  int client = -1;
  int server = -1;
};

// Listens on listenIp (dual stack when v6only is false) and connects from
// fromIp (bound to it when given) to connectIp.
bool Connect(Conn* c, const char* listenIp, const char* connectIp, bool v6only = true, const char* fromIp = nullptr) {
  sockaddr_storage ss;
  socklen_t len;
  if (!nimbotest::SockAddr(listenIp, 0, &ss, &len)) return false;
  // Each descriptor is stored in c as soon as it exists, so a false return further down leaves
  // nothing open: the caller's Conn closes it.
  c->listener = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // With the option off, a listener on :: also takes IPv4 clients, whose addresses then appear in
  // mapped form such as ::ffff:127.0.0.1.
  int v6 = v6only ? 1 : 0;
  if (ss.ss_family == AF_INET6) setsockopt(c->listener, IPPROTO_IPV6, IPV6_V6ONLY, &v6, sizeof(v6));
  if (bind(c->listener, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(c->listener, 4) != 0) return false;
  // The listener was bound to port 0, so the kernel chose a free port, which is read back here for
  // the client to use.
  const uint16_t port = nimbotest::BoundPort(c->listener);
  sockaddr_storage to;
  if (!nimbotest::SockAddr(connectIp, port, &to, &len)) return false;
  c->client = socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fromIp != nullptr) {
    sockaddr_storage from;
    socklen_t flen;
    if (!nimbotest::SockAddr(fromIp, 0, &from, &flen) ||
        bind(c->client, reinterpret_cast<sockaddr*>(&from), flen) != 0)
      return false;
  }
  // The kernel completes the connection in the listener's backlog, so one thread can connect first
  // and accept afterwards. len is by now the length of the target address, rewritten by the second
  // SockAddr.
  if (connect(c->client, reinterpret_cast<sockaddr*>(&to), len) != 0) return false;
  c->server = accept4(c->listener, nullptr, nullptr, SOCK_CLOEXEC);
  return c->server >= 0;
}

TEST(PeerUser, OwnLoopbackConnectionsAreOurUserByBothLookups) {
  const struct {
    const char* what;
    const char* listen;
    const char* connect;
    bool v6only;
    const char* from;
  } rows[] = {
      {"ipv4", "127.0.0.1", "127.0.0.1", true, nullptr},
      {"another loopback source", "127.0.0.1", "127.0.0.1", true, "127.0.0.9"},
      {"ipv6", "::1", "::1", true, nullptr},
      {"ipv4 to a dual-stack listener", "::", "127.0.0.1", false, nullptr},
  };
  const u32 me = static_cast<u32>(geteuid());
  for (const auto& r : rows) {
    Conn c;
    if (!Connect(&c, r.listen, r.connect, r.v6only, r.from)) {
      if (strchr(r.listen, ':') != nullptr) continue;  // a host without IPv6
      ADD_FAILURE() << r.what << ": no connection";
      continue;
    }
    // Both ends belong to this process, so the lookup must name our user from either side.
    for (int fd : {c.server, c.client}) {
      // Starts one above our id, so a lookup that reports success without writing the result is
      // noticed.
      u32 uid = me + 1;
      EXPECT_EQ(NexSockPeerUser(fd, &uid), emNexPeerOwnUser) << r.what;
      EXPECT_EQ(uid, me) << r.what;
      EXPECT_TRUE(NexSockPeerAllowed(fd, nullptr)) << r.what;
      // Both lookups are also called directly: NexSockPeerUser gives one answer and would not show
      // which of them failed or disagreed.
      u32 diag = me + 1, table = me + 1;
      EXPECT_TRUE(NexSockPeerUidByDiag(fd, &diag)) << r.what;
      EXPECT_TRUE(NexSockPeerUidByTable(fd, &table)) << r.what;
      EXPECT_EQ(diag, me) << r.what;
      EXPECT_EQ(table, me) << r.what;
    }
  }
}

TEST(PeerUser, WhatIsNoConnectionHasNoUser) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int tcp = socket(AF_INET, SOCK_STREAM, 0);
  const int udp = socket(AF_INET, SOCK_DGRAM, 0);
  // An invalid descriptor, two unconnected sockets and a connected socket that is not TCP: each
  // must give unknown, and unknown must not be allowed.
  for (int fd : {-1, tcp, udp, pair[0]}) {
    EXPECT_EQ(NexSockPeerUser(fd, nullptr), emNexPeerUnknown) << fd;
    EXPECT_FALSE(NexSockPeerAllowed(fd, nullptr)) << fd;
  }
  // A connection whose peer has gone: the peer socket no longer exists.
  Conn c;
  ASSERT_TRUE(Connect(&c, "127.0.0.1", "127.0.0.1"));
  // Lingering on with a time of 0 makes close reset the connection, so the client's socket
  // vanishes at once instead of passing through the closing states.
  struct linger hard {1, 0};
  setsockopt(c.client, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
  close(c.client);
  // Keeps ~Conn from closing the number again, which may belong to another descriptor by then.
  c.client = -1;
  EXPECT_EQ(NexSockPeerUser(c.server, nullptr), emNexPeerUnknown);
  for (int fd : {tcp, udp, pair[0], pair[1]}) close(fd);
}

TEST(PeerUser, TheSeamDecidesForLoopbackPeersOnly) {
  Conn c;
  ASSERT_TRUE(Connect(&c, "127.0.0.1", "127.0.0.1"));
  // Static, so the lambda below can read it without a capture and still convert to a plain
  // function pointer. Adding 7 makes it differ from our own id.
  static const u32 kOther = static_cast<u32>(geteuid()) + 7;
  NexSockPeerUidLookupSet([](int, u32* uid) -> BOOL32 {
    *uid = kOther;
    return TRUE;
  });
  u32 uid = 0;
  EXPECT_EQ(NexSockPeerUser(c.server, &uid), emNexPeerOtherUser);
  EXPECT_EQ(uid, kOther);
  EXPECT_FALSE(NexSockPeerAllowed(c.server, nullptr));
  // A lookup that fails must lead to unknown, not to own user or other user.
  NexSockPeerUidLookupSet([](int, u32*) -> BOOL32 { return FALSE; });
  EXPECT_EQ(NexSockPeerUser(c.server, nullptr), emNexPeerUnknown);

  // A peer on another address of the machine is not looked up at all.
  ifaddrs* list = nullptr;
  std::string other;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i != nullptr && other.empty(); i = i->ifa_next) {
      // Entries without an address, of another family or on a loopback interface are passed over;
      // the first one left is used. On a machine with none, other stays empty and the next check
      // is left out.
      if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK)) continue;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof(text));
      if (strncmp(text, "127.", 4) != 0) other = text;
    }
    freeifaddrs(list);
  }
  if (!other.empty()) {
    Conn far;
    ASSERT_TRUE(Connect(&far, other.c_str(), other.c_str()));
    // The failing lookup is still installed, so asking it would give unknown. Not loopback shows
    // that the address decided before the lookup.
    EXPECT_EQ(NexSockPeerUser(far.server, nullptr), emNexPeerNotLoopback);
    EXPECT_TRUE(NexSockPeerAllowed(far.server, nullptr));
  }
  // Null brings back the built-in lookup. The setting outlives this test, so it has to be undone
  // for those that follow.
  NexSockPeerUidLookupSet(nullptr);
  EXPECT_EQ(NexSockPeerUser(c.server, nullptr), emNexPeerOwnUser);
}

TEST(PeerUser, AProcessOfAnotherUserIsToldApart) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to run as root to start a process of another user";
  constexpr uid_t kNobody = 65534;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  a.sin_port = htons(nimbotest::BoundPort(listener));
  int hold[2];
  ASSERT_EQ(pipe(hold), 0);
  // Only system calls after the fork; the child keeps its connection until
  // the pipe closes.
  const pid_t pid = fork();
  if (pid == 0) {
    // The child drops its copy of the write end; otherwise its read below would not see the pipe
    // close when the parent closes its own.
    close(hold[1]);
    // The group goes first, because a process that has given up root may no longer change it. Exit
    // codes 2 and 3 tell which step failed.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) _exit(3);
    char b;
    (void)read(hold[0], &b, 1);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  close(hold[0]);
  // Waits for the child's connection, which reached the port because the address was completed
  // before the fork.
  const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(server, 0);
  u32 uid = 0, diag = 0, table = 0;
  EXPECT_EQ(NexSockPeerUser(server, &uid), emNexPeerOtherUser);
  EXPECT_EQ(uid, kNobody);
  EXPECT_FALSE(NexSockPeerAllowed(server, nullptr));
  EXPECT_TRUE(NexSockPeerUidByDiag(server, &diag));
  EXPECT_TRUE(NexSockPeerUidByTable(server, &table));
  EXPECT_EQ(diag, kNobody);
  EXPECT_EQ(table, kNobody);
  // Closed only after the lookups: this ends the child's read, and its exit takes the peer socket
  // away.
  close(hold[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(server);
  close(listener);
}

}  // namespace
