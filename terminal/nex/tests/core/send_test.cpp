// Synchronous sends: result codes, time-outs, late replies, self-sends.
#include <atomic>

#include "coretest/nexcoretest.h"
#include "coretest/timer_passes.h"
#include "nex/nextesting.h"

using namespace nextest;

namespace {

constexpr u16 kSender = 50;
constexpr u16 kTarget = 51;
constexpr u16 kRun = 100;      // the sender runs its job
constexpr u16 kReply10 = 200;  // the target attaches 10 bytes
constexpr u16 kSlowOld = 201;  // the target waits for the gate, then answers "old"
constexpr u16 kNew = 202;      // the target answers "new"
constexpr u16 kNoReply = 203;  // the target attaches nothing

class SendTest : public ManualPlatform {
 protected:
  void SetUp() override {
    ManualPlatform::SetUp();
    sender_.reset(new App<1>(kSender));
    // Both target instances are served by one task: a message for instance 2 waits while instance
    // 1 is blocked in the gate.
    target_.reset(new App<2>(kTarget));
    sender_->ctx.on = [this](CInstance* ins, CMessage* m) {
      if (m->event == kRun && job_) job_(ins);
    };
    target_->ctx.on = [this](CInstance* ins, CMessage* m) {
      switch (m->event) {
        case kReply10:
          ins->SetSyncAck("0123456789", 10);
          break;
        case kSlowOld:
          gate_.Wait();
          ins->SetSyncAck("old", 3);
          break;
        case kNew:
          ins->SetSyncAck("new", 3);
          break;
        // kNoReply ends up here: the handler returns without attaching an answer.
        default:
          break;
      }
    };
  }
  void TearDown() override {
    // A handler still blocked in the gate would keep the target's task running, and the App
    // destructor waits for that task.
    gate_.Open();
    sender_.reset();
    target_.reset();
    ManualPlatform::TearDown();
  }
  // Runs job on the sender's task and waits until it returned.
  void RunOnSender(std::function<void(CInstance*)> job) {
    std::atomic<bool> done{false};
    // The send has to be made on the sender's own task, so the job travels through job_ and a
    // posted kRun. done is set after the job returns, so results the job wrote by reference can be
    // read once this helper has seen it.
    job_ = [&, job](CInstance* ins) {
      job(ins);
      done = true;
    };
    ASSERT_EQ(NexPost(MAKEIID(kSender, 1), kRun), 0u);
    ASSERT_TRUE(Eventually([&] { return done.load(); }, 5000));
  }
  u32 TargetIncome() {
    CApp* app = NexAppLookup(kTarget);
    // An app that is not found counts as 0 messages. The lookup is paired with a release after the
    // counter was read.
    u32 n = app ? app->GetMsgIncomeNum() : 0;
    NexAppRelease(app);
    return n;
  }

  std::unique_ptr<App<1>> sender_;
  std::unique_ptr<App<2>> target_;
  std::function<void(CInstance*)> job_;
  Gate gate_;
};

TEST_F(SendTest, InstanceSendResultCodes) {
  struct Case {
    u16 event;
    u16 bufLen;
    bool withBuf;
    u32 result;
    u16 replyLen;
  };
  // The 10 byte reply fits 16 bytes (0), but neither 8 bytes nor a missing buffer (4). With no
  // reply, a caller that offered room gets 9, and one that offered none gets 0; a buffer pointer
  // with length 0 counts as no room.
  const Case cases[] = {
      {kReply10, 16, true, 0, 10}, {kReply10, 8, true, 4, 0},  {kReply10, 0, false, 4, 0},
      {kNoReply, 16, true, 9, 0},  {kNoReply, 0, false, 0, 0}, {kNoReply, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    u32 result = 99;
    // Preset to a value no case expects, so a length of 0 shows that the send wrote it.
    u16 len = 0xEEEE;
    char buf[16] = {};
    RunOnSender([&](CInstance* ins) {
      result = ins->send(MAKEIID(kTarget, 1), c.event, "q", 1, 0, c.withBuf ? buf : nullptr,
                         c.bufLen, &len, 1000);
    });
    EXPECT_EQ(result, c.result) << c.event << "/" << c.bufLen;
    if (c.result == 0) {
      EXPECT_EQ(len, c.replyLen);
      if (c.replyLen == 10) {
        EXPECT_EQ(std::string(buf, 10), "0123456789");
      }
    }
  }
  // The type 1 message reached the target as a send, the reply carried event 60001.
  std::vector<Rec> got = target_->rec().All();
  ASSERT_FALSE(got.empty());
  // Record 0 belongs to the first case, as the target records messages in the order it handles
  // them.
  EXPECT_EQ(got[0].type, NEX_MSGTYPE_SYNC);
  EXPECT_EQ(got[0].srcid, MAKEIID(kSender, 1));
}

TEST_F(SendTest, TimeOutThenTheLateReplyIsNotTakenByTheNextSend) {
  std::atomic<u32> first{99};
  std::atomic<u32> second{99};
  char buf[8] = {};
  u16 len = 0;
  // The counter may already hold drops from earlier tests, so only the difference is compared.
  u32 late = NexLateReplyDropGet();
  job_ = [&](CInstance* ins) {
    first = ins->send(MAKEIID(kTarget, 1), kSlowOld, nullptr, 0, 0, buf, sizeof(buf), &len, 100);
    // The target's other instance gets this one, but the same task serves it. With a time-out of 0
    // the instance send keeps waiting, unlike NexSend, which gives up at once.
    second = ins->send(MAKEIID(kTarget, 2), kNew, nullptr, 0, 0, buf, sizeof(buf), &len, 0);
  };
  ASSERT_EQ(NexPost(MAKEIID(kSender, 1), kRun), 0u);
  ASSERT_TRUE(target_->rec().WaitEvent(kSlowOld));
  // Posts to the waiting app are kept for later, in their order.
  NexPost(MAKEIID(kSender, 1), 300);
  NexPost(MAKEIID(kSender, 1), 301);
  // The send's time-out is a timer: once the timer task passed twice it
  // would have been posted.
  ASSERT_TRUE(nextest::WaitTimerPasses());
  // The clock has not moved since the send began, so a result here would mean the time-out ignored
  // the clock.
  EXPECT_EQ(first.load(), 99u) << "timed out before its time";
  // One step well past the 100 ms, so the first send expires however the timer rounds its time.
  clock_.AdvanceMs(250);
  ASSERT_TRUE(Eventually([&] { return first.load() != 99; }));
  EXPECT_EQ(first.load(), 3u);
  // The second send is queued behind the blocked first; the late "old" comes first.
  ASSERT_TRUE(Eventually([&] { return TargetIncome() >= 2; }));
  gate_.Open();
  ASSERT_TRUE(Eventually([&] { return second.load() != 99; }));
  EXPECT_EQ(second.load(), 0u);
  EXPECT_EQ(std::string(buf, len), "new");
  // Exactly one reply was dropped: the late "old", which reached the sender during the second
  // send.
  EXPECT_EQ(NexLateReplyDropGet(), late + 1);
  ASSERT_TRUE(sender_->rec().WaitCount(3));
  std::vector<Rec> seen = sender_->rec().All();
  // A message is recorded before its handler runs, so kRun comes first although its job returned
  // last; 300 and 301 were handled only after both sends were over.
  EXPECT_EQ(seen[0].event, kRun);
  EXPECT_EQ(seen[1].event, 300);
  EXPECT_EQ(seen[2].event, 301);
}

TEST_F(SendTest, SelfSendsAndForeignThreadsAreRefused) {
  u32 own = 99;
  u32 global = 99;
  RunOnSender([&](CInstance* ins) {
    // Both ways of sending to oneself must fail with 1 before any waiting: the task that would
    // answer is the one that would wait.
    own = ins->send(MAKEIID(kSender, 1), 1, nullptr, 0, 0, nullptr, 0, nullptr, 0);
    global = NexSend(MAKEIID(kSender, 1), 1, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr, 100);
  });
  EXPECT_EQ(own, 1u);
  EXPECT_EQ(global, 1u);
  // From a thread that is not the app's task.
  EXPECT_EQ(sender_->Ins(1)->send(MAKEIID(kTarget, 1), kReply10, nullptr, 0, 0, nullptr, 0, nullptr, 100), 1u);
  // By alias to a missing instance: the post works, the target drops it, the send times out.
  std::atomic<u32> byAlias{99};
  job_ = [&](CInstance* ins) {
    // The result is 3 and not 1, because the app exists and takes the post; only the alias leads
    // to no instance, so no reply comes.
    byAlias = ins->send("ghost", 5, kTarget, kReply10, nullptr, 0, 0, nullptr, 0, nullptr, 100);
  };
  NexPost(MAKEIID(kSender, 1), kRun);
  ASSERT_TRUE(Eventually([&] {
    // The send may begin at any moment after the post, so the clock is stepped until its 100 ms
    // have run out.
    clock_.AdvanceMs(20);
    return byAlias.load() != 99;
  }));
  EXPECT_EQ(byAlias.load(), 3u);
}

TEST_F(SendTest, InstanceSendByAlias) {
  // The alias goes to instance 2, so a send that fell back to instance 1 would show in the
  // recorded instance number below.
  ASSERT_EQ(target_->Ins(2)->SetAlias("tgt", 3), 0u);
  u32 result = 99;
  char buf[16];
  u16 len = 0;
  RunOnSender([&](CInstance* ins) {
    result = ins->send("tgt", 3, kTarget, kReply10, nullptr, 0, 0, buf, sizeof(buf), &len, 1000);
  });
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(target_->rec().All().back().insId, 2);
}

TEST_F(SendTest, GlobalSendResultCodes) {
  char buf[16];
  u16 len = 0;
  EXPECT_EQ(NexSend(MAKEIID(kTarget, 1), kReply10, nullptr, 0, 0, 0, 0, buf, 16, &len, 1000), 0u);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(NexSend(MAKEIID(kTarget, 1), kReply10, nullptr, 0, 0, 0, 0, buf, 8, &len, 1000), 4u);
  EXPECT_EQ(NexSend(MAKEIID(kTarget, 1), kReply10, nullptr, 0, 0, 0, 0, nullptr, 0, &len, 1000), 4u);
  EXPECT_EQ(NexSend(MAKEIID(kTarget, 1), kNoReply, nullptr, 0, 0, 0, 0, buf, 16, &len, 1000), 9u);
  // Preset to 7 to prove that a send without a reply sets the length to 0.
  len = 7;
  EXPECT_EQ(NexSend(MAKEIID(kTarget, 1), kNoReply, nullptr, 0, 0, 0, 0, nullptr, 0, &len, 1000), 0u);
  EXPECT_EQ(len, 0);
  // App 61 was never created, so the post itself fails and the result is 1 at once, without a
  // time-out.
  EXPECT_EQ(NexSend(MAKEIID(kTarget + 10, 1), kReply10, nullptr, 0, 0, 0, 0, buf, 16, &len, 1000), 1u);
  ASSERT_EQ(target_->Ins(1)->SetAlias("g", 1), 0u);
  EXPECT_EQ(NexSendByAlias("g", 1, kTarget, kReply10, nullptr, 0, 0, 0, 0, buf, 16, &len, 1000), 0u);
  // A null alias is refused with 1 even though the length beside it is valid.
  EXPECT_EQ(NexSendByAlias(nullptr, 1, kTarget, kReply10, nullptr, 0, 0, 0, 0, buf, 16, &len, 1000), 1u);
}

TEST_F(SendTest, GlobalSendTimeOutAndForeignRepliesAreRefused) {
  char buf[8] = {};
  u16 len = 0;
  u32 late = NexLateReplyDropGet();
  std::atomic<u32> first{99};
  std::thread t([&] {
    first = NexSend(MAKEIID(kTarget, 1), kSlowOld, nullptr, 0, 0, 0, 0, buf, sizeof(buf), &len, 100);
  });
  // The target is now held in the gate, so the thread's send is still waiting when the false
  // replies arrive.
  ASSERT_TRUE(target_->rec().WaitEvent(kSlowOld));
  // A reply from another node, or without node and tag, is not this send's.
  CMessage fake{};
  fake.srcnode = 5;
  fake.reserved = 1;
  EXPECT_FALSE(NexGlobalReplyRecv(&fake));
  EXPECT_FALSE(NexGlobalReplyFill("x", 1));
  const u64 passes = NexGlobalSendWaitPasses();
  // The second pass counted from here began after the reading, so the waiting send has looked at
  // the unmoved clock and gone on waiting.
  ASSERT_TRUE(Eventually([&] { return NexGlobalSendWaitPasses() >= passes + 2; }));
  EXPECT_EQ(first.load(), 99u);
  clock_.AdvanceMs(150);
  t.join();
  EXPECT_EQ(first.load(), 3u);
  // The next send waits while the late "old" arrives; it takes only its own.
  std::atomic<u32> second{99};
  std::thread t2([&] {
    second = NexSend(MAKEIID(kTarget, 2), kNew, nullptr, 0, 0, 0, 0, buf, sizeof(buf), &len, 5000);
  });
  // The second message must be in the target's queue before the gate opens, otherwise "old" could
  // arrive with no send waiting.
  ASSERT_TRUE(Eventually([&] { return TargetIncome() >= 2; }));
  gate_.Open();
  t2.join();
  EXPECT_EQ(second.load(), 0u);
  EXPECT_EQ(std::string(buf, len), "new");
  // Three drops at least: the two replies refused above and the late "old".
  EXPECT_GE(NexLateReplyDropGet(), late + 3);
}

TEST_F(SendTest, GlobalSendWithZeroTimeOutGivesUpAtOnce) {
  // Nothing has to move the clock here: with 0 the global send returns 3 without waiting for the
  // reply.
  EXPECT_EQ(NexSend(MAKEIID(kTarget, 1), kSlowOld, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr, 0), 3u);
  gate_.Open();
  // Giving up does not take the message back; the target still receives it.
  ASSERT_TRUE(target_->rec().WaitEvent(kSlowOld));
}

class RealSendTest : public RealPlatform {};

TEST_F(RealSendTest, InstanceSendTimesOutInRealTime) {
  App<1> sender(kSender);
  App<1> target(kTarget);
  Gate gate;
  // Blocks on whatever message arrives, so event 1 gets no answer before the send's time is up.
  target.ctx.on = [&](CInstance*, CMessage*) { gate.Wait(); };
  std::atomic<u32> result{99};
  std::atomic<long long> tookMs{0};
  sender.ctx.on = [&](CInstance* ins, CMessage* m) {
    // Other messages to the sender must not start the timed send.
    if (m->event != kRun) return;
    auto t0 = std::chrono::steady_clock::now();
    result = ins->send(MAKEIID(kTarget, 1), 1, nullptr, 0, 0, nullptr, 0, nullptr, 100);
    tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  };
  NexPost(MAKEIID(kSender, 1), kRun);
  ASSERT_TRUE(Eventually([&] { return result.load() != 99; }, 5000));
  gate.Open();
  EXPECT_EQ(result.load(), 3u);
  EXPECT_GE(tookMs.load(), 100);
  EXPECT_LT(tookMs.load(), 3000);
}

}  // namespace
