// The typed clients, their limits, time-outs and locks, and server restarts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dss_test_util.h"
#include "dssinner.h"
#include "nex/nexclock.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

using dsstest::DssFixture;

// Runs the client calls against a live server from the shared fixture and checks values, return
// codes and limits. Typed calls carry protobuf messages and raw calls carry bytes under the same
// keys, so a test often writes one way and reads the other. The later tests replace the server
// with one that stays silent, run many tasks at once, and restart the server on a free, a taken or
// a refused port. A test that moves the server must point the clients at the new port before it
// reads again.
class DssClient : public DssFixture {};

mt::TMtApsLoginParam Login(const std::string& user) {
  mt::TMtApsLoginParam m;
  m.set_username(user);
  m.set_password("pw-of-" + user);
  m.set_software_ver("5.0");
  return m;
}

std::string Raw(const std::string& key) {
  std::vector<char> buf(MTDSS_VALUE_MAX);
  u32 len = static_cast<u32>(buf.size());
  if (GetData(key, buf.data(), &len) != 0) return "<none>";
  return std::string(buf.data(), len);
}

TEST_F(DssClient, TypedValuesRoundTrip) {
  const mt::TMtApsLoginParam in = Login("alice");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_ApsLogin", &in), 0);
  mt::TMtApsLoginParam out;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_ApsLogin", &out), 0);
  EXPECT_EQ(out.SerializeAsString(), in.SerializeAsString());
  EXPECT_EQ(Raw("emMt_Cfg_ApsLogin"), in.SerializeAsString());

  // An empty message serializes to no bytes: a new key and an existing key
  // both take it, and it reads back as the empty message.
  const mt::TMtApsLoginParam empty;
  EXPECT_EQ(mtDscSetData("emMt_Cfg_New", &empty), 0);
  // Filled beforehand, so the check below shows that a get clears fields the stored message does
  // not have.
  out = in;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_New", &out), 0);
  EXPECT_FALSE(out.has_username());
  EXPECT_EQ(Raw("emMt_Cfg_New"), "");
  EXPECT_EQ(mtDscSetData("emMt_Cfg_ApsLogin", &empty), 0);
  ASSERT_EQ(mtDscGetData("emMt_Cfg_ApsLogin", &out), 0);
  EXPECT_FALSE(out.has_username());

  EXPECT_EQ(mtDscSetData("emMt_Cfg_X", nullptr), 1);
  EXPECT_EQ(mtDscGetData("emMt_Cfg_X", nullptr), 1);
}

// Many keys in a few exchanges: one result per item, a value above the
// limit refused alone.
TEST_F(DssClient, BatchStoresManyKeysInFewExchanges) {
  // Value i has i * 7 bytes: item 0 is empty, and from item 147 on, with 1029 bytes, a value no
  // longer fits the 1024-byte nodes.
  std::vector<TDssSetItem> items;
  for (int i = 0; i < 162; i++)
    items.push_back(TDssSetItem{"emMt_Cfg_K" + std::to_string(i), std::string(static_cast<size_t>(i * 7), 'v'), ""});
  // One byte above the limit, in the middle of the list, so that items on both sides must still be
  // stored.
  items[5].strValue = std::string(MTDSS_VALUE_MAX + 1, 'x');
  const u64 before = DssRpcRequestCount();
  std::vector<int> results;
  // The return is the number of items that failed, here the one oversized value; results has the
  // outcome of each.
  EXPECT_EQ(1u, SetDataBatch(items, &results));
  // About 90 KB of values, 120 KB as base64: three or four bodies, one more
  // where the refused value splits the list.
  EXPECT_LE(DssRpcRequestCount() - before, 6u);
  ASSERT_EQ(items.size(), results.size());
  for (size_t i = 0; i < items.size(); i++) {
    EXPECT_EQ(i == 5 ? 1 : 0, results[i]) << i;
    if (i != 5) {
      EXPECT_EQ(items[i].strValue, Raw(items[i].strKey)) << i;
    }
  }
  EXPECT_EQ("<none>", Raw(items[5].strKey));
  // A type given with an item is kept for the console, as mtDscSetData does.
  const mt::TMtApsLoginParam login = Login("batch");
  std::vector<TDssSetItem> typed{{"emMt_Cfg_Typed", login.SerializeAsString(), login.GetDescriptor()->full_name()}};
  EXPECT_EQ(0u, SetDataBatch(typed, nullptr));
  EXPECT_EQ("mt.TMtApsLoginParam", DssKeyType("emMt_Cfg_Typed"));
}

// The store's benchmark reads the server task's share of a round trip.
TEST_F(DssClient, TheServerTaskTimeGrowsWithTheRequestsItServes) {
  ASSERT_EQ(SetData("emMt_Rt_Timed", "v", 1), 0);
  const u64 before = DssRpcServerTaskCpuNs();
  // Already above zero, because the task has started and served the set before.
  ASSERT_GT(before, 0u);
  for (int i = 0; i < 20; i++) EXPECT_EQ(Raw("emMt_Rt_Timed"), "v");
  EXPECT_GT(DssRpcServerTaskCpuNs(), before);
}

TEST_F(DssClient, BytesOfAnotherTypeAreAFailure) {
  ASSERT_EQ(SetData("emMt_Rt_Garbage", "\xff\xff\xff\xff", 4), 0);
  mt::TString s;
  s.set_value("before");
  EXPECT_EQ(mtDscGetData("emMt_Rt_Garbage", &s), 1);
  // A failed parse must leave the caller's message as it was.
  EXPECT_EQ(s.value(), "before");
  // A text field that claims more bytes than follow.
  ASSERT_EQ(SetData("emMt_Rt_Wrong", "\x0a\x05" "ab", 4), 0);
  EXPECT_EQ(mtDscGetData("emMt_Rt_Wrong", &s), 1);
  EXPECT_EQ(s.value(), "before");
}

TEST_F(DssClient, OneLimitForSetsAndGets) {
  mt::TString s;
  s.set_value(std::string(MTDSS_VALUE_MAX - 3, 'v'));  // tag + 2-byte length + text = the limit
  ASSERT_EQ(s.ByteSizeLong(), MTDSS_VALUE_MAX);
  ASSERT_EQ(mtDscSetData("emMt_Rt_Big", &s), 0);
  mt::TString back;
  ASSERT_EQ(mtDscGetData("emMt_Rt_Big", &back), 0);
  EXPECT_EQ(back.value(), s.value());
  s.mutable_value()->push_back('w');
  // The extra character makes the message one byte too long. The set is refused and the next get
  // still finds the earlier value.
  EXPECT_EQ(mtDscSetData("emMt_Rt_Big", &s), 1);
  ASSERT_EQ(mtDscGetData("emMt_Rt_Big", &back), 0);
  EXPECT_EQ(back.value().size(), MTDSS_VALUE_MAX - 3);

  const std::string big(MTDSS_VALUE_MAX + 1, 'x');
  EXPECT_EQ(SetData("emMt_Rt_Raw", big.data(), static_cast<int>(big.size())), 1);
  EXPECT_EQ(SetData("emMt_Rt_Raw", big.data(), -1), 1);
  EXPECT_EQ(SetData("emMt_Rt_Raw", nullptr, 3), 1);
  ASSERT_EQ(SetData("emMt_Rt_Raw", "abcdef", 6), 0);
  char buf[8] = {0};
  // The value has 6 bytes and the buffer claims 5: the get returns 2, sets len to 6 and leaves the
  // buffer alone. A retry with exactly 6 succeeds.
  u32 len = 5;
  EXPECT_EQ(GetData("emMt_Rt_Raw", buf, &len), 2);
  EXPECT_EQ(len, 6u);
  EXPECT_EQ(buf[0], 0);
  len = 6;
  EXPECT_EQ(GetData("emMt_Rt_Raw", buf, &len), 0);
  EXPECT_EQ(std::string(buf, len), "abcdef");
  len = sizeof(buf);
  EXPECT_EQ(GetData("emMt_Rt_None", buf, &len), 1);
  EXPECT_EQ(GetData("emMt_Rt_Raw", buf, nullptr), 1);
}

TEST_F(DssClient, DisabledFlagStopsTheTypedCallsOnly) {
  mt::TU32 v;
  v.set_value(7);
  ASSERT_EQ(mtDscSetData("emMt_Rt_V", &v), 0);
  EXPECT_EQ(MtDssIsDisabled(), 0);
  EXPECT_EQ(MtDssSetDisabled(1), 0);
  EXPECT_NE(MtDssIsDisabled(), 0);
  // The refused sets and gets use 8, so reading 7 at the end proves that the disabled set did not
  // reach the store.
  v.set_value(8);
  EXPECT_EQ(mtDscSetData("emMt_Rt_V", &v), 1);
  mt::TU32 out;
  EXPECT_EQ(mtDscGetData("emMt_Rt_V", &out), 1);
  EXPECT_FALSE(out.has_value());
  EXPECT_NE(Raw("emMt_Rt_V"), "<none>");  // the raw calls still work
  MtDssSetDisabled(0);
  EXPECT_EQ(MtDssIsDisabled(), 0);
  ASSERT_EQ(mtDscGetData("emMt_Rt_V", &out), 0);
  EXPECT_EQ(out.value(), 7u);
}

// Accepts connections and reads, never answers.
class SilentServer {
 public:
  SilentServer() { thread_ = std::thread([this] { Run(); }); }
  ~SilentServer() {
    // The flag has to be set before the join, and the join has to end before the members the
    // thread uses are destroyed.
    stop_ = true;
    thread_.join();
  }
  u16 port() const { return sock_.port(); }
  int requests() const { return requests_.load(); }

 private:
  void Run() {
    std::vector<int> conns;
    std::string got;
    while (!stop_) {
      std::vector<pollfd> p{{sock_.fd(), POLLIN, 0}};
      for (int c : conns) p.push_back({c, POLLIN, 0});
      // Wakes at least every 20 ms, which bounds how long the destructor waits for the thread.
      if (poll(p.data(), p.size(), 20) <= 0) continue;
      // Entry 0 is the listener. A connection accepted here is not in p yet and is first polled on
      // the next pass.
      if (p[0].revents & POLLIN) conns.push_back(accept(sock_.fd(), nullptr, nullptr));
      for (size_t i = 1; i < p.size(); i++) {
        if ((p[i].revents & POLLIN) == 0) continue;
        char buf[4096];
        const ssize_t n = recv(p[i].fd, buf, sizeof(buf), 0);
        if (n > 0) {
          got.append(buf, static_cast<size_t>(n));
          // A request can arrive in several pieces, so the text is collected until its closing tag
          // is there.
          if (got.find("</methodCall>") != std::string::npos) {
            requests_++;
            got.clear();
          }
        }
      }
    }
    for (int c : conns) close(c);
  }
  nimbotest::TestSocket sock_{SOCK_STREAM, "127.0.0.1", 0, true, 4};
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

class DssClientTimed : public DssFixture {
 protected:
  // Set in the constructor, which gtest runs before SetUp.
  DssClientTimed() { manual_clock_ = true; }
};

TEST_F(DssClientTimed, ExchangesWithoutAnswerTimeOut) {
  SilentServer silent;
  InitDSSClient(silent.port());
  // -1 stands for "not returned yet" and differs from the results a finished get is expected to
  // give.
  std::atomic<int> result{-1};
  std::thread getter([&] {
    char buf[16];
    u32 len = sizeof(buf);
    result = GetData("emMt_Rt_Any", buf, &len);
  });
  ASSERT_TRUE(dsstest::Eventually([&] { return silent.requests() == 1; }));
  // Two more wait passes after the request arrived show that the client has looked at the clock
  // again and gone on waiting, without a sleep in the test.
  const u64 passes = DssClientWaitPasses();
  ASSERT_TRUE(dsstest::Eventually([&] { return DssClientWaitPasses() >= passes + 2; }));
  EXPECT_EQ(result.load(), -1);  // still waiting: the clock did not move
  // Moves the test's clock by the full time-out, so the get ends without that much real time
  // passing.
  clock_.AdvanceMs(MTDSS_CLIENT_TIMEOUT_MS);
  EXPECT_TRUE(dsstest::Eventually([&] { return result.load() != -1; }, 3000));
  getter.join();
  EXPECT_EQ(result.load(), 1);

  // The get lock was released; the store is reachable again once the
  // clients point back at it.
  InitDSSClient(port_);
  mt::TU32 v;
  v.set_value(3);
  EXPECT_EQ(mtDscSetData("emMt_Rt_After", &v), 0);
  EXPECT_EQ(mtDscGetData("emMt_Rt_After", &v), 0);
}

TEST_F(DssClient, ManyTasksAtOnceWithTheConsoleReading) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 60;
  // One int per thread, so each task writes its own element without a lock; the results are read
  // after the joins.
  std::vector<int> wrong(kThreads, 0);
  std::atomic<bool> done{false};
  std::thread console([&] {
    while (!done) {
      dssshownodeset();
      dssshowvalue("emMt_Rt_T0");
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      const std::string key = "emMt_Rt_T" + std::to_string(t);
      for (int i = 0; i < kRounds; i++) {
        mt::TString v;
        // Text lengths cycle through about 100, 1000 and 1900 bytes. The third round outgrows a
        // 1024-byte node, so the key changes node while the console reads the store.
        v.set_value(std::string(static_cast<size_t>(100 + (i % 3) * 900), static_cast<char>('a' + t)) +
                    std::to_string(i));
        mt::TString back;
        if (mtDscSetData(key, &v) != 0 || mtDscGetData(key, &back) != 0 || back.value() != v.value()) wrong[t]++;
      }
    });
  }
  for (auto& th : threads) th.join();
  // Set only after the writers are joined, so the console reads for as long as they write.
  done = true;
  console.join();
  for (int t = 0; t < kThreads; t++) EXPECT_EQ(wrong[t], 0) << t;
}

TEST_F(DssClient, RestartOnTheSamePortKeepsEverything) {
  const mt::TMtApsLoginParam in = Login("bob");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_ApsLogin", &in), 0);
  // A second start while running changes nothing.
  u16 again = 0;
  // Returns 1 and the port in use, without starting another task.
  EXPECT_EQ(InitDSS(&again), 1);
  EXPECT_EQ(again, port_);

  MtDssSetDisabled(1);
  u16 port = 0;
  // The search starts from the port of the last bind, which the stop has just released, so the
  // same number comes back.
  ASSERT_EQ(StartDSRpcServerTask(&port), 1);
  EXPECT_EQ(port, port_);
  InitDSSClient(port);
  MtDssSetDisabled(0);
  mt::TMtApsLoginParam out;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_ApsLogin", &out), 0);
  EXPECT_EQ(out.username(), "bob");

  // Clients that were not re-pointed reconnect by themselves.
  ASSERT_EQ(StartDSRpcServerTask(&port), 1);
  EXPECT_EQ(port, port_);
  EXPECT_EQ(mtDscGetData("emMt_Cfg_ApsLogin", &out), 0);
}

TEST_F(DssClient, RestartMovesOnWhenThePortIsTaken) {
  const mt::TMtApsLoginParam in = Login("carol");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_ApsLogin", &in), 0);
  // Another listener takes the port the restart starts from.
  const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname below reads which port it gave.
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t len = sizeof(a);
  getsockname(taken, reinterpret_cast<sockaddr*>(&a), &len);
  const u16 takenPort = ntohs(a.sin_port);
  // Ten raises of at most 99 add up to 990, so below this bound the search cannot wrap and the
  // port comparisons hold.
  if (takenPort > 65535 - 1000) {
    close(taken);
    GTEST_SKIP() << "the system gave a port too close to the top";
  }
  // Makes the restart try the taken port first, which forces at least one failed attempt.
  DssSetPortVar(takenPort);
  dsstest::LogLines log;
  u16 port = 0;
  ASSERT_EQ(StartDSRpcServerTask(&port), 1);
  EXPECT_GT(port, takenPort);
  EXPECT_LT(port, takenPort + 1000);
  EXPECT_TRUE(log.Has("[RpcServerTask] port =" + std::to_string(port) + ", times="));
  InitDSSClient(port);
  mt::TMtApsLoginParam out;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_ApsLogin", &out), 0);
  EXPECT_EQ(out.username(), "carol");
  close(taken);
}

BOOL32 RefuseAll(u16) { return TRUE; }

TEST_F(DssClient, NoPortAfterTenAttemptsIsAFailure) {
  ASSERT_EQ(SetData("emMt_Rt_Kept", "k", 1), 0);
  dsstest::LogLines log;
  // Refuses every port before a bind is tried, so the outcome does not depend on which ports are
  // free.
  DssSetBindFilter(&RefuseAll);
  u16 port = 0;
  EXPECT_EQ(StartDSRpcServerTask(&port), 0);
  EXPECT_GT(port, port_);  // raised ten times, each by 0..99
  EXPECT_LE(port, port_ + 990);
  EXPECT_EQ(port, DssGetPortVar());
  EXPECT_TRUE(log.Has(", times=10"));
  EXPECT_EQ(Raw("emMt_Rt_Kept"), "<none>");  // nothing serves the store

  DssSetBindFilter(nullptr);
  // Starts from the raised port left by the failed search. The store was not touched by it, so the
  // value is still there.
  ASSERT_EQ(StartDSRpcServerTask(&port), 1);
  InitDSSClient(port);
  EXPECT_EQ(Raw("emMt_Rt_Kept"), "k");

  // After a stop the store starts afresh, its port search from the first port.
  QuitDSS();
  EXPECT_EQ(DssGetPortVar(), MTDSS_FIRST_PORT);
  DssSetPortVar(port_);  // this program's own ports, away from other programs'
  // Fails because QuitDSS removed the store: only InitDSS can create a new one, and that one is
  // empty.
  EXPECT_EQ(StartDSRpcServerTask(&port), 0);
  ASSERT_EQ(InitDSS(&port), 1);
  InitDSSClient(port);
  EXPECT_EQ(Raw("emMt_Rt_Kept"), "<none>");
}

}  // namespace
