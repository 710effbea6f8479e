// Synchronous sends across a loopback node: the process connects to itself,
// so each message crosses the wire twice (out on one node, back on the other).
#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>

#include "coretest/nexcoretest.h"

using namespace nextest;

namespace {

constexpr u16 kSender = 52;
constexpr u16 kTarget = 53;

class NodeSendTest : public ManualPlatform {
 protected:
  void SetUp() override {
    ManualPlatform::SetUp();
    // Port 0 lets the kernel pick a free port, so getsockname has to read the number back before
    // the connect below can name it.
    int listen = NexCreateTcpNodeV4(htonl(INADDR_LOOPBACK), 0, TRUE, nullptr);
    ASSERT_GE(listen, 0);
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    ASSERT_EQ(getsockname(listen, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    node_ = NexConnectTcpNode(htonl(INADDR_LOOPBACK), ntohs(sa.sin_port), 0, 3, 2000, nullptr, 0);
    ASSERT_NE(node_, 0u);
    sender_.reset(new App<1>(kSender));
    target_.reset(new App<1>(kTarget));
    sender_->ctx.on = [this](CInstance* ins, CMessage* m) {
      // An event 100 that arrives while job_ is empty does nothing, so a test assigns job_ before
      // it posts.
      if (m->event == 100 && job_) job_(ins);
    };
    target_->ctx.on = [this](CInstance* ins, CMessage* m) {
      if (m->event == 201) {
        // Blocks the target's task, so a 202 sent meanwhile stays queued until the gate opens.
        gate_.Wait();
        ins->SetSyncAck("old", 3);
      } else if (m->event == 202) {
        ins->SetSyncAck("new", 3);
      }
    };
  }
  void TearDown() override {
    // Opened first because the target's destructor waits for its task, which may still be blocked
    // in the gate.
    gate_.Open();
    sender_.reset();
    target_.reset();
    ManualPlatform::TearDown();
  }
  u32 node_ = 0;
  std::unique_ptr<App<1>> sender_;
  std::unique_ptr<App<1>> target_;
  std::function<void(CInstance*)> job_;
  Gate gate_;
};

TEST_F(NodeSendTest, InstanceSendOverANodeTakesOnlyItsOwnReply) {
  // 99 stands for "not returned yet"; the results expected here are 3 and 0.
  std::atomic<u32> first{99};
  std::atomic<u32> second{99};
  char buf[8] = {};
  u16 len = 0;
  job_ = [&](CInstance* ins) {
    first = ins->send(MAKEIID(kTarget, 1), 201, "a", 1, node_, buf, sizeof(buf), &len, 100);
    // A time-out of 0 still waits for the reply here: second stays 99 until the gate opens.
    second = ins->send(MAKEIID(kTarget, 1), 202, "b", 1, node_, buf, sizeof(buf), &len, 0);
  };
  NexPost(MAKEIID(kSender, 1), 100);
  ASSERT_TRUE(target_->rec().WaitEvent(201));
  EXPECT_NE(target_->rec().All().back().srcnode, 0u);
  ASSERT_TRUE(Eventually([&] {
    // Time moves only here, and the send may start at any moment, so each look adds 20 ms; five
    // steps cover the 100 ms.
    clock_.AdvanceMs(20);
    return first.load() != 99;
  }));
  EXPECT_EQ(first.load(), 3u);
  ASSERT_TRUE(Eventually([&] {
    CApp* app = NexAppLookup(kTarget);
    u32 n = app ? app->GetMsgIncomeNum() : 0;
    NexAppRelease(app);
    // Two incoming messages mean 202 is queued behind the blocked 201, so "old" is answered while
    // the second send waits.
    return n >= 2;
  }));
  gate_.Open();
  ASSERT_TRUE(Eventually([&] { return second.load() != 99; }));
  EXPECT_EQ(second.load(), 0u);
  EXPECT_EQ(std::string(buf, len), "new");
}

TEST_F(NodeSendTest, GlobalSendOverANodeAndRepliesFromOtherNodesAreRefused) {
  char buf[8] = {};
  u16 len = 0;
  EXPECT_EQ(NexSend(MAKEIID(kTarget, 1), 202, nullptr, 0, node_, 0, 0, buf, sizeof(buf), &len, 3000), 0u);
  EXPECT_EQ(std::string(buf, len), "new");
  // While a send waits on node_, a reply claiming another node is not taken.
  std::atomic<u32> result{99};
  std::thread t([&] {
    result = NexSend(MAKEIID(kTarget, 1), 201, nullptr, 0, node_, 0, 0, buf, sizeof(buf), &len, 3000);
  });
  // Once the target has recorded 201 the send is under way, so the fake reply meets a waiting
  // send.
  ASSERT_TRUE(target_->rec().WaitEvent(201));
  CMessage fake{};
  fake.srcnode = node_ + 1;
  fake.type = NEX_MSGTYPE_GSYNCACK;
  EXPECT_FALSE(NexGlobalReplyRecv(&fake));
  gate_.Open();
  // The thread's send writes buf and len, so they are read only after the join.
  t.join();
  EXPECT_EQ(result.load(), 0u);
  EXPECT_EQ(std::string(buf, len), "old");
}

}  // namespace
