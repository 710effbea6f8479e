// The ping test against listeners on 127.0.0.x (all on one free port):
// accepting ones, refusing ones (bound, not listening) and silent ones (a
// full accept queue drops the handshake). Waits run on a ManualClock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "mtsrv_test_util.h"
#include "structcfg.pb.h"

namespace srvtest {
namespace {

enum class Kind { Accept, Refuse, Silent };

u32 Ip(const char* text) { return inet_addr(text); }

// Listeners of the given kinds on one port, closed at the end.
class Peers {
 public:
  explicit Peers(const std::vector<std::pair<const char*, Kind>>& peers) {
    for (int attempt = 0; attempt < 50 && port_ == 0; attempt++) {
      CloseAll();
      u16 port = 0;
      bool ok = true;
      for (const auto& p : peers) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = Ip(p.first);
        a.sin_port = htons(port);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
          if (fd >= 0) close(fd);
          ok = false;
          break;
        }
        fds_.push_back(fd);
        if (port == 0) {
          socklen_t len = sizeof(a);
          getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
          port = ntohs(a.sin_port);
        }
        if (p.second == Kind::Accept) listen(fd, 16);
        if (p.second == Kind::Silent) {
          listen(fd, 0);
          // One connection fills the queue; later handshakes are dropped.
          int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
          if (connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) ok = false;
          fds_.push_back(filler);
        }
      }
      if (ok) port_ = port;
    }
  }
  ~Peers() { CloseAll(); }
  u16 port() const { return port_; }

 private:
  void CloseAll() {
    for (int fd : fds_) close(fd);
    fds_.clear();
  }
  std::vector<int> fds_;
  u16 port_ = 0;
};

class PingTest : public SrvBusTest {
 protected:
  void SetUp() override {
    SrvBusTest::SetUp();
    StartService();
    client().Subscribe({"Ev_MT_ChangeAps_Ntf"});
  }
  void TearDown() override {
    SrvBusTest::TearDown();
    CMtServicePingHandler::SetPingPort(MT_PING_DEFAULT_PORT);
    CMtServicePingHandler::SetConnectTimeoutMs(MT_PING_DEFAULT_CONNECT_MS);
  }
  void CheckPing(const std::vector<const char*>& ips) {
    mt::TMtAPSAddrFromSrv list;
    for (const char* ip : ips) list.add_srv_list()->set_aps_login_ip(Ip(ip));
    ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_CheckPing_Req", &list)));
  }
  void Next() { ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_GetNextFastIp_Req"))); }
  void Exit() { ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_ExitAllThread_Req"))); }
  // The reported addresses so far.
  std::vector<u32> Reports() {
    std::vector<u32> out;
    for (const Got& g : client().Named("Ev_MT_ChangeAps_Ntf")) {
      const auto* a = g.Body<mt::TMTServerAddress>();
      out.push_back(a != nullptr && a->has_ip() ? a->ip() : 0);
    }
    return out;
  }
  bool WaitReports(size_t n) { return client().Wait("Ev_MT_ChangeAps_Ntf", n); }
  // Error answers of that name with that code.
  size_t Errors(const std::string& name, u32 code) {
    size_t n = 0;
    for (const Got& g : client().Named(name)) {
      u32 c = 0;
      if (g.IsErr(&c) && c == code) n++;
    }
    return n;
  }
  // Lets the ping application handle everything posted before.
  void SettlePing() {
    // An unknown request is answered at once, after everything queued before it.
    static int n = 0;
    std::string name = "Ev_MT_SrvTestPingMark" + std::to_string(++n) + "_Req";
    std::string session;
    MtMakeSessionStr(0, MT_PING_IID, session);
    ASSERT_EQ(0u, client().Post(*Msg(name, nullptr, session)));
    ASSERT_TRUE(client().Wait(MtSrvRspName(name)));
  }
  static CMtServicePingHandler* Handler() { return CMtServicePingHandler::GetInstance(); }
  // Waits until the connect waits and the report's wait have each read the
  // clock twice more: whatever the clock allows by now has happened.
  static void SettlePasses() {
    const u64 c = Handler()->ConnectPasses(), w = Handler()->WaitPasses();
    EXPECT_TRUE(Eventually([&] { return Handler()->ConnectPasses() >= c + 2 && Handler()->WaitPasses() >= w + 2; }));
  }
};

TEST_F(PingTest, OneAddressIsReportedAtOnceWithoutMeasuring) {
  LogLines logs;
  CheckPing({"127.0.0.2"});
  ASSERT_TRUE(WaitReports(1));
  EXPECT_EQ((std::vector<u32>{Ip("127.0.0.2")}), Reports());
  EXPECT_EQ(0u, Handler()->GetTaskCount());
  Next();
  ASSERT_TRUE(client().Wait("Ev_MT_GetNextFastIp_Rsp"));
  EXPECT_EQ(1u, Errors("Ev_MT_GetNextFastIp_Rsp", MT_SRV_ERR_NO_DATA));
  EXPECT_TRUE(logs.Has("[Ping]nCurIpCount is too big..."));
  EXPECT_EQ(1u, Reports().size());
}

TEST_F(PingTest, BadRequestsGetErrorAnswers) {
  LogLines logs;
  CheckPing({});
  ASSERT_TRUE(client().Wait("Ev_MT_CheckPing_Rsp"));
  EXPECT_EQ(1u, Errors("Ev_MT_CheckPing_Rsp", MT_SRV_ERR_NO_DATA));
  EXPECT_TRUE(logs.Has("[Ping]nCurIpCount is too big..."));
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_CheckPing_Req")));
  mt::TString wrong;
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_CheckPing_Req", &wrong)));
  ASSERT_TRUE(client().Wait("Ev_MT_CheckPing_Rsp", 3));
  EXPECT_EQ(2u, Errors("Ev_MT_CheckPing_Rsp", MT_SRV_ERR_BAD_REQ));
  SettlePing();  // an unknown request: logged and answered
  EXPECT_TRUE(logs.Has("[CMtServicePingIns]no handler for Ev_MT_SrvTestPingMark"));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PingTest, ReachableAddressIsReportedBeforeARefusingOne) {
  Peers peers({{"127.0.0.2", Kind::Accept}, {"127.0.0.3", Kind::Refuse}});
  ASSERT_NE(0, peers.port());
  CMtServicePingHandler::SetPingPort(peers.port());
  LogLines logs;
  CheckPing({"127.0.0.3", "127.0.0.2"});
  ASSERT_TRUE(WaitReports(1));
  EXPECT_EQ(Ip("127.0.0.2"), Reports()[0]);
  Next();
  ASSERT_TRUE(WaitReports(2));
  EXPECT_EQ(Ip("127.0.0.3"), Reports()[1]);
  Next();
  ASSERT_TRUE(client().Wait("Ev_MT_GetNextFastIp_Rsp"));
  EXPECT_EQ(1u, Errors("Ev_MT_GetNextFastIp_Rsp", MT_SRV_ERR_NO_DATA));
  std::vector<TPingIpAddr> snap = Handler()->GetPingedSnapshot();
  ASSERT_EQ(2u, snap.size());
  EXPECT_EQ(Ip("127.0.0.2"), snap[0].dwDestIp);
  EXPECT_LT(snap[0].nTime, MT_PING_NO_TIME);
  EXPECT_EQ(MT_PING_NO_TIME, snap[1].nTime);
  EXPECT_TRUE(logs.Has("[Ping]connect error...dwErr:111 127.0.0.3"));
}

TEST_F(PingTest, AllRefusedAreReportedInClaimOrderWithoutWaitingForTheBudget) {
  // The clock stands: any wait for the budget would never end.
  UseManualClock();
  Peers peers({{"127.0.0.3", Kind::Refuse}, {"127.0.0.5", Kind::Refuse}, {"127.0.0.7", Kind::Refuse}});
  ASSERT_NE(0, peers.port());
  CMtServicePingHandler::SetPingPort(peers.port());
  CheckPing({"127.0.0.5", "127.0.0.7", "127.0.0.3"});
  ASSERT_TRUE(WaitReports(1));
  Next();
  Next();
  ASSERT_TRUE(WaitReports(3));
  // Equal times keep the claim order, and every candidate is reported once.
  std::vector<u32> got = Reports();
  std::vector<TPingIpAddr> snap = Handler()->GetPingedSnapshot();
  ASSERT_EQ(3u, snap.size());
  for (size_t i = 0; i < snap.size(); i++) {
    EXPECT_EQ(MT_PING_NO_TIME, snap[i].nTime);
    EXPECT_EQ(snap[i].dwDestIp, got[i]);
  }
  std::sort(got.begin(), got.end());
  std::vector<u32> want = {Ip("127.0.0.3"), Ip("127.0.0.5"), Ip("127.0.0.7")};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, got);
}

TEST_F(PingTest, SilentAddressGivesUpAtItsDeadlineOnTheMonotonicClock) {
  nex::ManualClock& clock = UseManualClock();
  Peers peers({{"127.0.0.2", Kind::Accept}, {"127.0.0.4", Kind::Silent}});
  ASSERT_NE(0, peers.port());
  CMtServicePingHandler::SetPingPort(peers.port());
  CMtServicePingHandler::SetConnectTimeoutMs(1000);
  LogLines logs;
  CheckPing({"127.0.0.4", "127.0.0.2"});
  ASSERT_TRUE(WaitReports(1));
  EXPECT_EQ(Ip("127.0.0.2"), Reports()[0]);
  // A wall-clock jump is no time at all for a measurement.
  clock.SetWallNs(0);
  Next();
  SettlePasses();
  EXPECT_EQ(1u, Reports().size());  // the clock stands: the silent one is still connecting
  ASSERT_TRUE(Eventually([&] {
    clock.AdvanceMs(50);
    return Reports().size() == 2;
  }));
  EXPECT_EQ(Ip("127.0.0.4"), Reports()[1]);
  ASSERT_TRUE(Eventually([&] {
    clock.AdvanceMs(50);
    return logs.Has("[Ping]connect error...dwErr:110 127.0.0.4");
  }));
  std::vector<TPingIpAddr> snap = Handler()->GetPingedSnapshot();
  ASSERT_EQ(2u, snap.size());
  EXPECT_EQ(0, snap[0].nTime);  // measured on the stopped clock
  EXPECT_EQ(MT_PING_NO_TIME, snap[1].nTime);
}

TEST_F(PingTest, WaitBudgetRunsOutOnceForTheTestAndExitStopsTheTasks) {
  nex::ManualClock& clock = UseManualClock();
  Peers peers({{"127.0.0.3", Kind::Refuse}, {"127.0.0.4", Kind::Silent}});
  ASSERT_NE(0, peers.port());
  CMtServicePingHandler::SetPingPort(peers.port());
  CMtServicePingHandler::SetConnectTimeoutMs(600000);
  LogLines logs;
  CheckPing({"127.0.0.4", "127.0.0.3"});
  // No connection succeeds and one never ends: the first report waits for
  // the budget of 2000 ms.
  SettlePasses();
  EXPECT_TRUE(Reports().empty());
  clock.AdvanceMs(1500);
  SettlePasses();
  EXPECT_TRUE(Reports().empty());
  ASSERT_TRUE(Eventually([&] {
    clock.AdvanceMs(100);
    return Reports().size() == 1;
  }));
  // The budget is spent: the next report comes without the clock moving.
  Next();
  ASSERT_TRUE(WaitReports(2));
  std::vector<u32> got = Reports();
  std::sort(got.begin(), got.end());
  std::vector<u32> want = {Ip("127.0.0.3"), Ip("127.0.0.4")};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, got);
  // The silent connection is still running; ending the test stops it.
  EXPECT_EQ(2u, Handler()->GetTaskCount());
  Exit();
  SettlePing();
  EXPECT_EQ(0u, Handler()->GetTaskCount());
  EXPECT_TRUE(Handler()->GetPingedSnapshot().empty());
  Next();
  ASSERT_TRUE(client().Wait("Ev_MT_GetNextFastIp_Rsp"));
  EXPECT_EQ(1u, Errors("Ev_MT_GetNextFastIp_Rsp", MT_SRV_ERR_NO_DATA));
  EXPECT_EQ(2u, Reports().size());
}

TEST_F(PingTest, NewTestStopsTheRunningOneWithoutATrace) {
  UseManualClock();
  Peers peers({{"127.0.0.2", Kind::Accept},
               {"127.0.0.3", Kind::Refuse},
               {"127.0.0.4", Kind::Silent},
               {"127.0.0.6", Kind::Accept}});
  ASSERT_NE(0, peers.port());
  CMtServicePingHandler::SetPingPort(peers.port());
  CMtServicePingHandler::SetConnectTimeoutMs(600000);
  CheckPing({"127.0.0.4", "127.0.0.2"});
  ASSERT_TRUE(WaitReports(1));
  EXPECT_EQ(Ip("127.0.0.2"), Reports()[0]);
  CheckPing({"127.0.0.3", "127.0.0.6"});
  ASSERT_TRUE(WaitReports(2));
  EXPECT_EQ(Ip("127.0.0.6"), Reports()[1]);
  Next();
  ASSERT_TRUE(WaitReports(3));
  EXPECT_EQ(Ip("127.0.0.3"), Reports()[2]);
  std::vector<TPingIpAddr> snap = Handler()->GetPingedSnapshot();
  ASSERT_EQ(2u, snap.size());
  for (const TPingIpAddr& a : snap) EXPECT_NE(Ip("127.0.0.4"), a.dwDestIp);
}

TEST_F(PingTest, CandidatesAreClamped) {
  Peers peers({{"127.0.0.2", Kind::Accept}});
  ASSERT_NE(0, peers.port());
  CMtServicePingHandler::SetPingPort(peers.port());
  LogLines logs;
  std::vector<std::string> ips;
  for (u32 i = 0; i < MT_PING_MAX_CANDIDATES + 8; i++) ips.push_back("127.0.0.2");
  mt::TMtAPSAddrFromSrv list;
  for (const std::string& ip : ips) list.add_srv_list()->set_aps_login_ip(Ip(ip.c_str()));
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_CheckPing_Req", &list)));
  ASSERT_TRUE(WaitReports(1));
  EXPECT_TRUE(logs.Wait("the first 32 are tested"));
  ASSERT_TRUE(Eventually([&] { return Handler()->GetPingedSnapshot().size() == MT_PING_MAX_CANDIDATES; }));
}

}  // namespace
}  // namespace srvtest
