// Helpers of the store's tests: the platform with the store running, raw
// HTTP exchanges, log capture and short polling waits. The tests of the
// libraries above include it by its path for the store fixture (they link
// mtlog_testsupport).
#ifndef MTDSS_TESTS_DSS_TEST_UTIL_H
#define MTDSS_TESTS_DSS_TEST_UTIL_H

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../src/dssinner.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog_lines.h"
#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexvos.h"
#include "nimbotest/eventually.h"
#include "nimbotest/loopback.h"

namespace dsstest {

using nimbotest::Eventually;
// Every module log line while it lives.
using mtlogtest::LogLines;

// TcpConnect(port): a TCP connection to 127.0.0.1:port; -1 when refused.
using nimbotest::SendAll;
using nimbotest::TcpConnect;

// Reads until the peer closes, the text holds a whole HTTP answer, or ms pass.
inline std::string ReadAnswer(int fd, int ms = 5000) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const size_t h = got.find("\r\n\r\n");
    if (h != std::string::npos) {
      const size_t cl = got.find("Content-length: ");
      const size_t cl2 = got.find("Content-Length: ");
      const size_t at = cl != std::string::npos ? cl + 16 : (cl2 != std::string::npos ? cl2 + 16 : std::string::npos);
      if (at != std::string::npos && got.size() >= h + 4 + std::stoul(got.substr(at))) return got;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return got;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) return got;
    got.append(buf, static_cast<size_t>(n));
  }
}

// True when the peer closed the connection within ms.
inline bool ClosedWithin(int fd, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[256];
    const ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) return true;
  }
  return false;
}

// One POST of an XML body to /RPC2 with extra header lines.
inline std::string Post(const std::string& body, const std::string& extra = "") {
  return "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string CallXml(const std::string& method, const std::string& params) {
  return "<?xml version=\"1.0\"?><methodCall><methodName>" + method + "</methodName><params>" + params +
         "</params></methodCall>";
}

// Starts the store (the platform must run) on ports of this test process's
// own, apart from other test processes, which all start from the same port,
// and points the clients at it. False when it did not start; *port is the
// port it listens on.
inline bool StartStore(u16* port) {
  DssSetPortVar(static_cast<u16>(30000 + (getpid() % 300) * 100));
  if (InitDSS(port) != 1) return false;
  InitDSSClient(*port);
  return true;
}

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
    DssSetBindFilter(nullptr);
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
