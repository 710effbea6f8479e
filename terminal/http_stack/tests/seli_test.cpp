// The socket table and its poll loop, driven by hand (no stack threads).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "http_stack/seli.h"
#include "nex/nexclock.h"

namespace {

uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

// A listening socket that the kernel completes connections for; nobody
// accepts or answers unless the test does.
class RawListener {
 public:
  RawListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    listen(fd_, 16);
    socklen_t len = sizeof(sa);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
  }
  ~RawListener() { close(fd_); }
  uint16_t port() const { return port_; }
  int Accept() { return accept(fd_, nullptr, nullptr); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

uint16_t UnusedPort() {
  RawListener l;
  return l.port();  // closed again when l goes
}

struct Event {
  int node;
  int event;
  int error;
};

class SeliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, seliInit(8)); }
  void TearDown() override { seliEnd(); }

  static void Record(int node, int event, int error, void* user) {
    static_cast<SeliTest*>(user)->events.push_back({node, event, error});
  }
  // Runs loop passes until pred holds (real time bounded).
  bool Pump(const std::function<bool()>& pred, int maxMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      int t = 20;
      seliSelect(&t);
    }
    return pred();
  }
  int Count(int event) const {
    int n = 0;
    for (const Event& e : events) n += e.event == event;
    return n;
  }
  std::vector<Event> events;
};

TEST_F(SeliTest, SelectChecksItsTimeOut) {
  int t = 19;
  EXPECT_EQ(-1, seliSelect(&t));
  t = 1001;
  EXPECT_EQ(-1, seliSelect(&t));
  t = 200;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, seliSelect(&t));  // nothing open: back at once
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_GE(t, 150);
  EXPECT_EQ(-1, liClose(3));
  EXPECT_EQ(-1, liClose(99));
  EXPECT_EQ(-1, seliInit(4));  // the table exists
}

// Wakes from many threads while the loop drains them: none is lost, so the
// next one still ends a wait that has no limit but this test's bound (a wake
// lost once would leave every later one lost, the stack's loop asleep for
// good).
TEST_F(SeliTest, NoWakeIsLostWhileTheLoopDrainsOthers) {
  std::atomic<bool> stop{false};
  std::thread loop([&] {
    while (!stop.load()) seliSelectFor(50);
  });
  std::vector<std::thread> wakers;
  for (int t = 0; t < 4; ++t) {
    wakers.emplace_back([] {
      for (int i = 0; i < 20000; ++i) seliWake();
    });
  }
  for (std::thread& w : wakers) w.join();
  stop.store(true);
  loop.join();
  // Whatever the flood left pending is taken first.
  seliSelectFor(0);
  seliWake();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, seliSelectFor(30000));
  EXPECT_GT(seliLastPassEvents(), 0) << "the wake did not arrive; waited "
                                     << std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count()
                                     << " ms";
}

// A node closed by another thread while the loop sleeps on it: the peer
// sees the end at once, not when the loop happens to pass again (its poll
// held the socket open).
TEST_F(SeliTest, ACloseFromAnotherThreadReachesThePeerWhileTheLoopSleeps) {
  RawListener listener;
  int node = liOpen(liKindTcp, 0, 0, &Record, this, 0);
  ASSERT_GE(node, 0);
  ASSERT_EQ(0, liConnect(node, Loopback(), listener.port(), 6));
  std::atomic<bool> stop{false};
  std::thread loop([&] {
    while (!stop.load()) seliSelectFor(-1);
  });
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (liGetState(node) != liStConnected && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_EQ(liStConnected, liGetState(node));
  ASSERT_EQ(0, liClose(node));
  pollfd p{peer, POLLIN, 0};
  if (poll(&p, 1, 30000) == 1) {
    char c = 0;
    EXPECT_EQ(0, read(peer, &c, 1));
  } else {
    ADD_FAILURE() << "the peer saw no end";
  }
  close(peer);
  stop.store(true);
  seliWake();
  loop.join();
}

TEST_F(SeliTest, RefusedConnectEndsInClose) {
  int node = liOpen(liKindTcp, 0, 0, &Record, this, 0);
  ASSERT_GE(node, 0);
  ASSERT_EQ(0, liConnect(node, Loopback(), UnusedPort(), 6));
  EXPECT_EQ(liStConnecting, liGetState(node));
  ASSERT_TRUE(Pump([&] { return Count(liEvClose) > 0; }));
  EXPECT_EQ(0, Count(liEvConnect));
  EXPECT_EQ(0, liClose(node));
  EXPECT_EQ(-1, liGetState(node));
}

TEST_F(SeliTest, ConnectSendReceiveAndOneCloseFromThePeer) {
  RawListener server;
  int node = liOpen(liKindTcp, 0, 0, &Record, this, 1);
  ASSERT_GE(node, 0);
  ASSERT_EQ(0, liConnect(node, Loopback(), server.port(), 6));
  ASSERT_TRUE(Pump([&] { return Count(liEvConnect) > 0; }));
  EXPECT_EQ(liStConnected, liGetState(node));
  int peer = server.Accept();
  ASSERT_GE(peer, 0);
  int64_t len = 5;
  ASSERT_EQ(0, liSend(node, "hello", &len));
  EXPECT_EQ(5, len);
  char buf[16];
  ASSERT_EQ(5, recv(peer, buf, sizeof(buf), 0));
  ASSERT_EQ(3, send(peer, "abc", 3, 0));
  ASSERT_TRUE(Pump([&] { return Count(liEvRead) > 0; }));
  int64_t cap = sizeof(buf);
  ASSERT_EQ(0, liRecv(node, buf, &cap));
  EXPECT_EQ("abc", std::string(buf, static_cast<size_t>(cap)));
  cap = sizeof(buf);
  ASSERT_EQ(0, liRecv(node, buf, &cap));
  EXPECT_EQ(0, cap);  // nothing pending
  close(peer);
  ASSERT_TRUE(Pump([&] { return Count(liEvClose) > 0; }));
  for (int i = 0; i < 5; ++i) {
    int t = 20;
    seliSelect(&t);
  }
  EXPECT_EQ(1, Count(liEvClose));  // reported once, not every pass
  EXPECT_EQ(0, liClose(node));
}

// What a read handler takes of each read event, and what the loop makes of
// the peer's reply and end after it.
struct Reader {
  enum Mode { kAll, kFourBytes, kNothingFirst } mode = kAll;
  std::string got;
  int reads = 0;
  int closes = 0;
  static void On(int node, int event, int, void* user) {
    auto* r = static_cast<Reader*>(user);
    if (event == liEvClose) {
      r->closes++;
      return;
    }
    if (event != liEvRead) return;
    if (r->mode == kNothingFirst && r->reads++ == 0) return;  // leaves the bytes for later
    char buf[64];
    for (;;) {
      int64_t cap = r->mode == kFourBytes ? 4 : static_cast<int64_t>(sizeof(buf));
      if (liRecv(node, buf, &cap) != 0 || cap <= 0) return;
      r->got.append(buf, static_cast<size_t>(cap));
      if (r->mode == kFourBytes) return;
    }
  }
};

TEST_F(SeliTest, APeersReplyAndItsEndAreReadThenClosedOnceWhateverTheReaderTakes) {
  for (Reader::Mode mode : {Reader::kAll, Reader::kFourBytes, Reader::kNothingFirst}) {
    SCOPED_TRACE(mode);
    RawListener server;
    Reader reader;
    reader.mode = mode;
    int node = liOpen(liKindTcp, 0, 0, &Reader::On, &reader, 0);
    ASSERT_GE(node, 0);
    ASSERT_EQ(0, liConnect(node, Loopback(), server.port(), 6));
    int peer = server.Accept();
    ASSERT_GE(peer, 0);
    // The reply and the end arrive together.
    ASSERT_EQ(10, send(peer, "0123456789", 10, 0));
    close(peer);
    ASSERT_TRUE(Pump([&] { return reader.closes > 0; }));
    for (int i = 0; i < 3; ++i) {
      int t = 20;
      seliSelect(&t);
    }
    EXPECT_EQ("0123456789", reader.got);  // every byte read before the close
    EXPECT_EQ(1, reader.closes);
    EXPECT_EQ(0, liClose(node));
  }
}

TEST_F(SeliTest, NinthSocketIsRefused) {
  std::vector<int> nodes;
  for (int i = 0; i < 8; ++i) {
    int n = liOpen(liKindTcp, 0, 0, &Record, this, 0);
    ASSERT_GE(n, 0);
    nodes.push_back(n);
  }
  EXPECT_EQ(-1, liOpen(liKindTcp, 0, 0, &Record, this, 0));
  EXPECT_EQ(-1, liOpen(liKindTcp, 0, 0, nullptr, this, 0));
  for (int n : nodes) EXPECT_EQ(0, liClose(n));
}

TEST_F(SeliTest, ListenAndAcceptWithinTheLoop) {
  int listener = liOpen(liKindTcp, Loopback(), 0, &Record, this, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in sa{};
  socklen_t len = sizeof(sa);
  // an ephemeral port: liOpen binds only when given a port
  int fd = liGetFd(listener);
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = Loopback();
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)));
  ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len));
  ASSERT_EQ(0, liListen(listener, 4));
  int client = liOpen(liKindTcp, 0, 0, &Record, this, 0);
  ASSERT_EQ(0, liConnect(client, Loopback(), ntohs(sa.sin_port), 6));
  ASSERT_TRUE(Pump([&] { return Count(liEvAccept) > 0 && Count(liEvConnect) > 0; }));
  int accepted = liAccept(listener, &Record, this);
  ASSERT_GE(accepted, 0);
  EXPECT_EQ(liStConnected, liGetState(accepted));
  ASSERT_EQ(0, liShutdown(client));
  EXPECT_EQ(liStShutdown, liGetState(client));
  ASSERT_TRUE(Pump([&] {
    for (const Event& e : events)
      if (e.node == accepted && e.event == liEvClose) return true;
    return false;
  }));
  liClose(accepted);
  liClose(client);
  liClose(listener);
}

TEST_F(SeliTest, LargeSendNeverWaitsForTheReader) {
  RawListener server;
  int node = liOpen(liKindTcp, 0, 0, &Record, this, 0);
  ASSERT_EQ(0, liConnect(node, Loopback(), server.port(), 6));
  ASSERT_TRUE(Pump([&] { return Count(liEvConnect) > 0; }));
  int peer = server.Accept();
  std::string big(16 << 20, 'x');
  big[big.size() - 1] = 'z';
  int64_t len = static_cast<int64_t>(big.size());
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, liSend(node, big.data(), &len));  // the peer reads nothing yet
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(static_cast<int64_t>(big.size()), len);
  // beyond the bound of waiting bytes a send fails instead of growing
  std::string more((64u << 20) + 1, 'h');
  int64_t moreLen = static_cast<int64_t>(more.size());
  EXPECT_EQ(-1, liSend(node, more.data(), &moreLen));
  // the rest goes out from the loop as the peer reads
  size_t got = 0;
  char last = 0;
  std::vector<char> buf(1 << 16);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got < big.size() && std::chrono::steady_clock::now() < end) {
    int t = 20;
    seliSelect(&t);
    ssize_t r;
    while ((r = recv(peer, buf.data(), buf.size(), MSG_DONTWAIT)) > 0) {
      got += static_cast<size_t>(r);
      last = buf[static_cast<size_t>(r) - 1];
    }
  }
  EXPECT_EQ(big.size(), got);
  EXPECT_EQ('z', last);
  close(peer);
  liClose(node);
}

// SOCKS5 through a proxy that accepts and never answers: the connect time-out
// (clamped to 5..20 s, counted from the connect) bounds the handshake.
TEST_F(SeliTest, ConnectTimeOutIsClampedAndRunsOnTheClock) {
  struct Row {
    int64_t asked;
    uint64_t effectiveMs;
  };
  for (Row r : {Row{2, 5000}, Row{6, 6000}, Row{60, 20000}}) {
    RawListener silent;
    nex::ManualClock clock;
    nex::ScopedClock scoped(&clock);
    events.clear();
    liSock5Param p{};
    p.useSock5 = 1;
    p.destIp = Loopback();
    p.destPort = 80;
    p.proxyIp = Loopback();
    p.proxyPort = silent.port();
    p.timeoutSec = r.asked;
    p.callback = &Record;
    p.user = this;
    int node = liConnectSock5(&p);
    ASSERT_GE(node, 0);
    // the TCP connect to the proxy succeeds; the greeting is never answered
    for (int i = 0; i < 10; ++i) {
      int t = 20;
      seliSelect(&t);
    }
    clock.AdvanceMs(r.effectiveMs - 100);
    for (int i = 0; i < 5; ++i) {
      int t = 20;
      seliSelect(&t);
    }
    EXPECT_EQ(0, Count(liEvClose)) << r.asked;
    clock.AdvanceMs(200);
    ASSERT_TRUE(Pump([&] { return Count(liEvClose) > 0; }, 2000)) << r.asked;
    EXPECT_EQ(0, Count(liEvConnect));
    EXPECT_EQ(0, liClose(node));
  }
}

TEST_F(SeliTest, Sock5RecordIsChecked) {
  liSock5Param p{};
  p.useSock5 = 1;
  p.callback = &Record;
  EXPECT_EQ(-1, liConnectSock5(&p));  // no proxy address
  p.proxyIp = Loopback();
  p.proxyPort = 1080;
  p.useAuth = 1;
  EXPECT_EQ(-1, liConnectSock5(&p));  // authentication without a user name
  EXPECT_EQ(-1, liConnectSock5(nullptr));
}

}  // namespace
