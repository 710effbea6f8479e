// The log stack in remote mode: every accepted line becomes one datagram to
// a loopback receiver, with the server name in place of the context.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include "logstack/logappender.h"
#include "logstack/logstack.h"
#include "logstack_test_util.h"
#include "nex/nexinit.h"
#include "nimbotest/loopback.h"

namespace {

// A UDP receiver on 127.0.0.1 with a free port.
class Receiver {
 public:
  u16 port() const { return sock_.port(); }
  // The next datagram within the wait, or false.
  bool Next(std::string* out, int waitMs) {
    pollfd p{sock_.fd(), POLLIN, 0};
    if (poll(&p, 1, waitMs) != 1) return false;
    char buf[LOGSTACK_RECORD_MAX + 16];
    ssize_t n = recv(sock_.fd(), buf, sizeof(buf), 0);
    if (n < 0) return false;
    out->assign(buf, static_cast<size_t>(n));
    return true;
  }

 private:
  nimbotest::TestSocket sock_{SOCK_DGRAM, "127.0.0.1", 0};
};

TEST(LogStackRemote, EveryLineIsOneDatagramWithTheServerName) {
  TNexInitParam p;
  NexInitParamSetDefault(&p);
  p.dwMaxNodes = 16;
  ASSERT_TRUE(NexInitEx(&p));
  LogStackRegModule("MDL_REMOTE");
  if (!LogStackIsInited()) {
    // Nothing is shown or sent before the stack is started.
    EXPECT_EQ(0, LogStackWarn("MDL_REMOTE", "too early"));
  }
  // The stack keeps the receiver it was first given for the process: so
  // does the test.
  static Receiver* s_rx = new Receiver;
  Receiver& rx = *s_rx;
  ASSERT_NE(0, rx.port());
  TLogStackInitParam t;
  t.dwRemote = 1;
  t.strRemoteAddr = "127.0.0.1";
  t.wRemotePort = rx.port();
  t.strServerName = "srv-A";
  ASSERT_TRUE(LogStackInit(t));

  std::string d;
  LogStackWarn("MDL_REMOTE", "before output on");
  EXPECT_FALSE(rx.Next(&d, 100));

  LogStackSetFileOutput(1);
  struct Row {
    u32 level;
    const char* text;
  };
  const Row rows[] = {{40000, "remote error"}, {30000, "remote warn"}, {20000, "remote info"}};
  for (const Row& r : rows) LogStackWrite("MDL_REMOTE", r.level, r.text, TRUE);
  for (const Row& r : rows) {
    ASSERT_TRUE(rx.Next(&d, 2000)) << r.text;
    TLogEventRecord rec;
    ASSERT_TRUE(LogStackDecodeRecord(reinterpret_cast<const u8*>(d.data()),
                                     static_cast<u32>(d.size()), &rec));
    EXPECT_EQ("MDL_REMOTE", rec.strLogger);
    EXPECT_EQ(r.level, rec.dwLevel);
    EXPECT_EQ("srv-A", rec.strContext);
    EXPECT_EQ(r.text, rec.strMessage);
    EXPECT_EQ(-1, rec.nLine);
    EXPECT_GT(rec.dwSeconds, 1600000000u);
  }
  LogStackSetFileOutput(0);
  LogStackWarn("MDL_REMOTE", "after output off");
  EXPECT_FALSE(rx.Next(&d, 100));
  NexQuit();
}

}  // namespace
