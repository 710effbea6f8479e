/*
 * Exercises the socket, address and address-list calls against real kernel sockets and the
 * interfaces of the machine it runs on. Socket pairs serve as connected peers, and a captured log
 * shows how a result came about where the return value alone can't tell. Signal actions belong to
 * the whole process and injected open faults are used up one by one, so the order of steps matters
 * in the tests that touch them.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "log/log_capture.h"
#include "nex/nexnode.h"
#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

namespace {

// A connected pair of stream sockets that closes what is still open at the end of the scope. An
// end holding -1 is skipped, which covers a failed socketpair and an end the test has closed
// already.
struct Pair {
  int fd[2] = {-1, -1};
  Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~Pair() {
    for (int f : fd) {
      if (f >= 0) close(f);
    }
  }
  void CloseEnd(int i) {
    close(fd[i]);
    // Without this mark the destructor would close the number again, and by then it may belong to
    // another descriptor.
    fd[i] = -1;
  }
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after the last hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
  return n;
}

TEST(Sock, ReceiveCasesGiveTheirResults) {
  LogSession log;
  ASSERT_TRUE(log.ok());
  LogCapture capture;
  char buf[16];
  u32 len = 99;

  Pair idle;
  EXPECT_TRUE(NexSockRecv(idle.fd[0], buf, 0, &len));  // size 0: nothing received
  EXPECT_EQ(len, 0u);
  // The pair is in blocking mode, so the EAGAIN lines show that the receive bounds its own
  // waiting. Running out of attempts is still TRUE with length 0, which is how a caller tells an
  // idle peer from a closed one.
  EXPECT_TRUE(NexSockRecv(idle.fd[0], buf, sizeof(buf), &len));  // idle: four attempts
  EXPECT_EQ(len, 0u);
  std::string text = capture.Text();
  EXPECT_EQ(Count(text, "[Nex]sock receive EAGAIN(total:"), 4u) << text;
  EXPECT_NE(text.find("retry: 0\n"), std::string::npos);

  Pair data;
  ASSERT_EQ(write(data.fd[1], "abc", 3), 3);
  EXPECT_TRUE(NexSockRecv(data.fd[0], buf, sizeof(buf), &len));
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");

  Pair closed;
  closed.CloseEnd(1);
  // Drops the lines logged so far, so the text looked for next must come from this receive.
  capture.Clear();
  EXPECT_FALSE(NexSockRecv(closed.fd[0], buf, sizeof(buf), &len));
  EXPECT_TRUE(capture.Has("peer shutdown send!\n"));

  EXPECT_FALSE(NexSockRecv(-1, buf, sizeof(buf), &len));
  EXPECT_FALSE(NexSockRecv(idle.fd[0], nullptr, 4, &len));
}

TEST(Sock, SendToAClosedPeerFailsWithoutKillingTheProcess) {
  // Even with the default SIGPIPE action a closed peer only fails the send.
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // The default action of SIGPIPE ends the process, so the whole run would stop here if the send
  // let the signal through. No fatal assertion stands before the restore, so the old action comes
  // back even when a check fails.
  sigaction(SIGPIPE, &dfl, &old);
  Pair p;
  p.CloseEnd(1);
  std::vector<char> big(1 << 16, 'x');
  EXPECT_FALSE(NexSockSend(p.fd[0], big.data(), static_cast<u32>(big.size())));
  sigaction(SIGPIPE, &old, nullptr);

  Pair ok;
  EXPECT_TRUE(NexSockSend(ok.fd[0], "hello", 5));
  char buf[8] = {};
  ASSERT_EQ(read(ok.fd[1], buf, sizeof(buf)), 5);
  EXPECT_TRUE(NexSockSend(ok.fd[0], "x", 0));
  EXPECT_FALSE(NexSockSend(-1, "x", 1));
  EXPECT_FALSE(NexSockSend(ok.fd[0], nullptr, 1));
}

TEST(Sock, InitIgnoresSigpipe) {
  ASSERT_TRUE(NexSockInit());
  struct sigaction cur {};
  // With a null new action, sigaction reports the current one and changes nothing.
  sigaction(SIGPIPE, nullptr, &cur);
  EXPECT_EQ(cur.sa_handler, SIG_IGN);
  EXPECT_TRUE(NexSockCleanup());
}

TEST(Sock, CloseAndShutdownRefuseBadArguments) {
  EXPECT_FALSE(NexSockClose(2));
  EXPECT_NE(fcntl(2, F_GETFD), -1);  // standard error stays open
  EXPECT_FALSE(NexSockClose(0));
  EXPECT_FALSE(NexSockClose(-1));
  Pair p;
  // The second argument is a direction as in shutdown(): 0 to 2 are valid and 3 is the first value
  // past them.
  EXPECT_FALSE(NexSockShutdown(p.fd[0], 3));
  EXPECT_FALSE(NexSockShutdown(-1, 2));
  EXPECT_TRUE(NexSockShutdown(p.fd[0], 1));
  // Read while the socket is still blocking: with the direction open and no data, the read would
  // wait instead of giving 0.
  char c;
  EXPECT_EQ(read(p.fd[1], &c, 1), 0);  // the send direction is shut
  EXPECT_TRUE(NexSockSetNonBlock(p.fd[1]));
  EXPECT_NE(fcntl(p.fd[1], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_TRUE(NexSockClose(p.fd[1]));
  p.fd[1] = -1;
}

TEST(Sock, AddressTextConversionsAreForwarded) {
  in6_addr a6{};
  ASSERT_EQ(NexInetPton(AF_INET6, "::1", &a6), 1);
  char text[64];
  ASSERT_NE(NexInetNtop(AF_INET6, &a6, text, sizeof(text)), nullptr);
  EXPECT_STREQ(text, "::1");
  in_addr a4{};
  // inet_pton gives 0 for text that is no address of the family (300 does not fit in a byte) and
  // -1 for an unknown family.
  EXPECT_EQ(NexInetPton(AF_INET, "300.1.1.1", &a4), 0);
}

TEST(Sock, AddressTextPrintsEverySixteenBitGroup) {
  TNexNetAddr a{};
  a.tV6.sin6_family = AF_INET6;
  a.tV6.sin6_addr = in6addr_loopback;
  char text[64];
  // Success is 0 here. The IPv6 text keeps all eight groups, without the "::" shortening that
  // NexInetNtop gives for the same address.
  ASSERT_EQ(NexAddrToStr(&a, text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "0:0:0:0:0:0:0:1");
  TNexNetAddr b{};
  b.tV4.sin_family = AF_INET;
  b.tV4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(NexAddrToStr(&b, text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "127.0.0.1");
}

TEST(AddrList, ArgumentsAndCapacity) {
  TNexAddrInfo recs[64];
  // The count goes in as the capacity of the array and comes out as the number of records, so 0 is
  // refused although the array has room.
  u16 count = 0;
  EXPECT_EQ(NexNetAddrListGet(recs, &count, 1, 1), 8u);
  EXPECT_EQ(NexNetAddrListGet(nullptr, &count, 1, 1), 8u);
  EXPECT_EQ(NexNetAddrListGet(recs, nullptr, 1, 1), 8u);
  count = 1;
  ASSERT_EQ(NexNetAddrListGet(recs, &count, 1, 1), 0u);
  EXPECT_LE(count, 1u);
}

// netIp is in network byte order, like the record. The family is checked first because the address
// of an IPv6 record must not be read through the IPv4 view.
bool HasIpv4(const TNexAddrInfo* recs, u16 n, u32 netIp) {
  for (u16 i = 0; i < n; i++) {
    if (recs[i].tInfo.nFamily == AF_INET && recs[i].tAddr.tV4.sin_addr.s_addr == netIp) return true;
  }
  return false;
}

TEST(AddrList, LoopbackAndLinkLocalFilters) {
  TNexAddrInfo recs[64];
  u16 count = 64;
  // The 1 lets loopback addresses through; the 0 after it keeps link-local IPv6 addresses out.
  ASSERT_EQ(NexNetAddrListGet(recs, &count, 1, 0), 0u);
  EXPECT_TRUE(HasIpv4(recs, count, htonl(INADDR_LOOPBACK)));
  for (u16 i = 0; i < count; i++) {
    const int fam = recs[i].tInfo.nFamily;
    EXPECT_TRUE(fam == AF_INET || fam == AF_INET6);
    EXPECT_EQ(recs[i].tAddr.tSa.sa_family, fam);
    if (fam == AF_INET6) {
      const u8* b = recs[i].tAddr.tV6.sin6_addr.s6_addr;
      // fe80::/10 is 0xfe followed by a byte whose top two bits are 10: 0xbf & 0xc0 gives 0x80 and
      // matches, 0xc0 & 0xc0 gives 0xc0 and does not.
      EXPECT_FALSE(b[0] == 0xfe && (b[1] & 0xc0) == 0x80) << "link-local listed";
    }
  }
  // The previous call overwrote the count, so the capacity has to be set again.
  count = 64;
  ASSERT_EQ(NexNetAddrListGet(recs, &count, 0, 0), 0u);
  EXPECT_FALSE(HasIpv4(recs, count, htonl(INADDR_LOOPBACK)));
  for (u16 i = 0; i < count; i++) {
    if (recs[i].tInfo.nFamily == AF_INET6) {
      EXPECT_NE(memcmp(&recs[i].tAddr.tV6.sin6_addr, &in6addr_loopback, 16), 0);
    }
  }
  count = 64;
  ASSERT_EQ(NexAddrListGet(recs, &count), 0u);
  EXPECT_TRUE(HasIpv4(recs, count, htonl(INADDR_LOOPBACK)));
}

TEST(AddrList, LocalIpv4Addresses) {
  u32 ips[32] = {};
  EXPECT_EQ(NexGetLocalIpList(nullptr, 4), 0u);
  EXPECT_EQ(NexGetLocalIpList(ips, 0), 0u);
  u16 n = NexGetLocalIpList(ips, 32);
  ASSERT_GE(n, 1u);
  bool loop = false;
  for (u16 i = 0; i < n; i++) loop |= ips[i] == htonl(INADDR_LOOPBACK);
  EXPECT_TRUE(loop);
  EXPECT_TRUE(NexIsLocalIpv4(htonl(INADDR_LOOPBACK)));
  in_addr doc{};
  inet_pton(AF_INET, "203.0.113.77", &doc);  // documentation range, never a host address
  EXPECT_FALSE(NexIsLocalIpv4(doc.s_addr));
}

TEST(SockOpen, ListensConnectsAndClosesOnExec) {
  TNexNetAddr any{};
  any.tV4.sin_family = AF_INET;
  any.tV4.sin_addr.s_addr = htonl(INADDR_ANY);
  // The loopback rule keeps family and port and leaves other addresses alone.
  TNexNetAddr at = NexSockLoopbackOf(any);
  EXPECT_EQ(at.tV4.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  TNexNetAddr any6{};
  any6.tV6.sin6_family = AF_INET6;
  any6.tV6.sin6_port = htons(2500);
  TNexNetAddr at6 = NexSockLoopbackOf(any6);
  EXPECT_EQ(memcmp(&at6.tV6.sin6_addr, &in6addr_loopback, sizeof(in6_addr)), 0);
  EXPECT_EQ(NexAddrPort(at6), 2500);

  // The port in at is 0, so the kernel picks a free one, which getsockname then reports.
  const int lfd = NexSockListenOn(at, 4);
  ASSERT_GE(lfd, 0);
  EXPECT_NE(fcntl(lfd, F_GETFD) & FD_CLOEXEC, 0);
  sockaddr_in bound{};
  socklen_t blen = sizeof(bound);
  ASSERT_EQ(getsockname(lfd, reinterpret_cast<sockaddr*>(&bound), &blen), 0);
  const int cfd = NexSockOpen(AF_INET);
  ASSERT_GE(cfd, 0);
  EXPECT_NE(fcntl(cfd, F_GETFD) & FD_CLOEXEC, 0);
  // Succeeds without an accept, since the kernel completes the connection into the listen backlog.
  EXPECT_EQ(NexSockConnect(cfd, NexAddrMakeV4(htonl(INADDR_LOOPBACK), ntohs(bound.sin_port))), 0);
  // A second listener on the same port fails with the reason kept.
  TNexNetAddr same = NexAddrMakeV4(htonl(INADDR_LOOPBACK), ntohs(bound.sin_port));
  EXPECT_EQ(NexSockListenOn(same, 4), -1);
  EXPECT_EQ(errno, EADDRINUSE);
  close(cfd);
  close(lfd);
}

TEST(SockOpen, InjectedFaultsFailTheOpensAndTheNodeListen) {
  LogSession log;
  ASSERT_TRUE(log.ok());
  LogCapture cap;
  // The next two opens fail: the direct open spends one fault, the node creation the other, and
  // the third open works again. If the node layer did not open through here, a fault would be left
  // over and that last open would fail.
  NexSockOpenFailSet(2, EMFILE);
  EXPECT_EQ(NexSockOpen(AF_INET), -1);
  EXPECT_EQ(errno, EMFILE);
  // The node layer opens through the same place and reports the failure.
  EXPECT_EQ(CreateTcpNodeNoRegist(TRUE, 0, NexAddrMakeV4(htonl(INADDR_LOOPBACK), 0)), -1);
  EXPECT_TRUE(cap.Has("[nex][CreateTcpNodeNoRegist]get socket fail | errcode : 24")) << cap.Text();
  const int fd = NexSockOpen(AF_INET);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
}

}  // namespace
