// Eight threads call entry points while the service's answers arrive and
// the session is destroyed under them (run under ThreadSanitizer too).
#include <atomic>
#include <thread>

#include "api_test_util.h"
#include "structcfg.pb.h"

namespace apitest {
namespace {

class ThreadsTest : public SessionTest {};

TEST_F(ThreadsTest, EntryPointsRaceAnswersAndASessionClose) {
  service().Subscribe({"Ev_MT_BLL_SrvStart_Cmd"});
  // Every start is answered with a start result (an event for the observer).
  service().On("Ev_MT_BLL_SrvStart_Cmd", [](Peer& p, const Got&) {
    Msg m("Ev_MT_BLL_SrvStartResult_Ntf");
    mt::TBOOL32 ok;
    ok.set_value(true);
    mt::TSrvKeepLiveInfo info;
    info.set_sysalias("rest");
    m.Add(ok).Add(info);
    p.Post(m);
  });
  std::atomic<bool> go{false};
  std::atomic<int> sent{0}, refused{0}, odd{0};
  std::atomic<int> running{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      running++;
      TMtApsLoginParam_Api p{};
      snprintf(p.achUserName, sizeof(p.achUserName), "user%d", t);
      for (int i = 0; i < 300; i++) {
        const u32 r = (i % 3 == 0) ? VtxMt_SrvStartCmd("rest", 1)
                                   : (i % 3 == 1) ? VtxMt_LoginApsSvrCmd(p, 1) : VtxMt_LogoutApsSvrCmd(1);
        // 0 sent; 1 the session is gone or its route was cleared; the post
        // refused (dispatch's queue full, or a route half cleared).
        if (r == 0) {
          sent++;
        } else if (r == 1 || r == 10100010u) {
          refused++;
        } else {
          odd++;
        }
        if (MtApiCheckSession(1) > 1) odd++;
      }
    });
  }
  go = true;
  ASSERT_TRUE(Eventually([&] { return running.load() == 8; }));
  ASSERT_TRUE(Observer::Wait(1171, 20));
  EXPECT_EQ(0u, VtxMt_DestroySession(1));
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, odd.load());
  EXPECT_EQ(8 * 300, sent.load() + refused.load());
  EXPECT_GT(sent.load(), 0);
  EXPECT_EQ(0u, VtxMt_GetSessionCount());
  EXPECT_EQ(1u, VtxMt_SrvStartCmd("rest", 1));
  // The session can be opened again while answers of the old one still drift in.
  Open();
  // Dispatch's queue may still be full of the burst: a post goes through once it drains.
  EXPECT_TRUE(Eventually([] { return VtxMt_SrvStartCmd("rest", 1) == 0; }));
}

// The session counts read the base object without the API lock while it is
// released and made again under them.
class CountsTest : public PlatformTest {};

TEST_F(CountsTest, SessionCountsRaceTheUninitialisation) {
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0}, reads{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        const u32 max = VtxMt_GetMaxSessionCount();
        const u32 count = VtxMt_GetSessionCount();
        if (max > 1 || count > 1) odd++;
        reads++;
      }
    });
  }
  for (int round = 0; round < 20; round++) {
    const int before = reads.load();
    Init();
    Open();
    ASSERT_TRUE(Eventually([&] { return reads.load() > before + 8; }));
    ASSERT_EQ(0u, VtxMt_BSUninitalize());
  }
  stop = true;
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, odd.load());
  EXPECT_EQ(0u, VtxMt_GetSessionCount());
  EXPECT_EQ(0u, VtxMt_GetMaxSessionCount());
}

}  // namespace
}  // namespace apitest
