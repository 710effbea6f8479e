// Helpers of the store's tests: the platform with the store running, raw
// HTTP exchanges (those of the server's library), log capture and short
// polling waits. The tests of the libraries above compose the store fixture
// through the target mtdss_testsupport.
#ifndef MTDSS_TESTS_DSS_TEST_UTIL_H
#define MTDSS_TESTS_DSS_TEST_UTIL_H

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog_lines.h"
#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexvos.h"
#include "nimbotest/eventually.h"
#include "nimbotest/loopback.h"
#include "rpc_test_util.h"

namespace dsstest {

using nimbotest::Eventually;
// Every module log line while it lives.
using mtlogtest::LogLines;

// TcpConnect(port): a TCP connection to 127.0.0.1:port; -1 when refused.
using nimbotest::SendAll;
using nimbotest::TcpConnect;

// Raw exchanges with the server.
using rpctest::CallXml;
using rpctest::ClosedWithin;
using rpctest::Post;
using rpctest::ReadAnswer;

// Starts the store (the platform must run) on ports of this test process's
// own, apart from other test processes, which all start from the same port,
// and points the clients at it. False when it did not start; *port is the
// port it listens on.
bool StartStore(u16* port);
// Puts the store's test seams back (no bind filter).
void ResetStoreSeams();

// The platform (console off) with the store started and the clients on it.
// With manual_clock_ set (in a derived constructor) the platform runs on
// clock_ from start to stop: its tasks read the clock all the time.
class DssFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (manual_clock_) scoped_.reset(new nex::ScopedClock(&clock_));
    TNexInitParam p{};
    NexInitParamSetDefault(&p);
    ASSERT_TRUE(NexInitEx(&p));
    ASSERT_TRUE(StartStore(&port_));
  }
  void TearDown() override {
    MtDssSetDisabled(0);
    ResetStoreSeams();
    QuitDSS();
    NexQuit();
    scoped_.reset();
  }
  u16 port_ = 0;
  bool manual_clock_ = false;
  nex::ManualClock clock_;
  std::unique_ptr<nex::ScopedClock> scoped_;
};

}  // namespace dsstest

#endif  // MTDSS_TESTS_DSS_TEST_UTIL_H
