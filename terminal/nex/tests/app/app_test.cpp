// Apps, instances, posts, delivery and aliases on a running platform.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "coretest/nexcoretest.h"
#include "nexvos/nexmempool.h"

using namespace nextest;

namespace {

class AppTest : public ManualPlatform {};

TEST_F(AppTest, CreateAppChecksIdsNamesPriorityAndQueue) {
  TestApp<2> bad;
  EXPECT_EQ(bad.CreateApp("x", 0, 100, 10, 0), 1u);
  EXPECT_EQ(bad.CreateApp("x", 4097, 100, 10, 0), 1u);
  EXPECT_EQ(bad.CreateApp(nullptr, 10, 100, 10, 0), 1u);

  TestApp<2> first;
  ASSERT_EQ(first.CreateApp("first", 11, 50, 40000, 0), 0u);
  EXPECT_EQ(first.GetPriority(), 80);
  EXPECT_EQ(first.GetQueueLen(), NexMaxQueueLenGet());
  u8 prio = 0;
  EXPECT_TRUE(NexGetAppPriority(11, &prio));
  EXPECT_EQ(prio, 80);
  EXPECT_TRUE(first.SetPriority(50));
  EXPECT_EQ(first.GetPriority(), 50);
  EXPECT_FALSE(NexGetAppPriority(12, &prio));
  EXPECT_FALSE(NexSetAppPriority(12, 90));

  TestApp<2> second;
  EXPECT_EQ(second.CreateApp("second", 11, 100, 10, 0), 1u);
  CApp* found = NexAppLookup(11);
  ASSERT_EQ(found, &first);
  EXPECT_STREQ(found->GetAppName(), "first");
  NexAppRelease(found);

  NexPostMsg(MAKEIID(11, 0), NEX_QUIT, nullptr, 0, 0, 0, 0, FALSE, 0);
  EXPECT_TRUE(Eventually([&] { return !NexAppExists(11) && !first.m_bTaskRunning; }));
  // The object may be created again once its task has ended.
  ASSERT_EQ(first.CreateApp("again", 11, 100, 10, 0), 0u);
  NexPostMsg(MAKEIID(11, 0), NEX_QUIT, nullptr, 0, 0, 0, 0, FALSE, 0);
  EXPECT_TRUE(Eventually([&] { return !first.m_bTaskRunning; }));
}

TEST_F(AppTest, PostRefusalsAreCountedAndFreeTheirBlock) {
  App<1> app(20);
  u32 failApp = NexGloFailPostAppGet();
  u32 failNode = NexGloFailPostNodeGet();
  EXPECT_EQ(NexPost(MAKEIID(0, 1), 5), 1u);
  EXPECT_EQ(NexPost(MAKEIID(0, 1), NEX_SYNCACK_EVENT), 1u);
  EXPECT_EQ(NexGloFailPostAppGet(), failApp + 1);
  EXPECT_EQ(NexPost(MAKEIID(21, 1), 5), 1u);
  EXPECT_EQ(NexGloFailPostAppGet(), failApp + 2);
  EXPECT_EQ(NexPost(MAKEIID(20, 1), 5, "abc", 3, 7), 1u);
  EXPECT_EQ(NexGloFailPostNodeGet(), failNode + 1);
  // Never queued: answered by a log line.
  u32 income = app.obj->GetMsgIncomeNum();
  EXPECT_EQ(NexPost(MAKEIID(20, 1), NEX_APPCONN_ACK), 0u);
  EXPECT_EQ(app.obj->GetMsgIncomeNum(), income);

  // Length 0 with a pointer carries no content.
  EXPECT_EQ(NexPost(MAKEIID(20, 1), 30, "zzz", 0), 0u);
  ASSERT_TRUE(app.rec().WaitEvent(30));
  Rec r = app.rec().All().back();
  EXPECT_TRUE(r.contentNull);
  EXPECT_TRUE(r.content.empty());
}

TEST_F(AppTest, QueueLimitDropsTheNewestAndCounts) {
  App<1> app(21, 3);
  Gate gate;
  app.ctx.on = [&](CInstance*, CMessage* m) {
    if (m->event == 40) gate.Wait();
  };
  ASSERT_EQ(NexPost(MAKEIID(21, 1), 40), 0u);
  ASSERT_TRUE(app.rec().WaitEvent(40));
  // The task is held in the first handler: two wait, the third is refused.
  EXPECT_EQ(NexPost(MAKEIID(21, 1), 41), 0u);
  EXPECT_EQ(NexPost(MAKEIID(21, 1), 42), 0u);
  EXPECT_EQ(NexPost(MAKEIID(21, 1), 43), 1u);
  EXPECT_EQ(app.obj->GetMsgDroppedNum(), 1u);
  EXPECT_EQ(app.obj->GetMsgIncomeNum(), 3u);
  gate.Open();
  ASSERT_TRUE(app.rec().WaitCount(3));
  std::vector<Rec> all = app.rec().All();
  EXPECT_EQ(all[1].event, 41);
  EXPECT_EQ(all[2].event, 42);
  EXPECT_EQ(app.rec().CountEvent(43), 0u);
}

TEST_F(AppTest, InstanceZeroRoundRobinAndOverflow) {
  App<3> app(22);
  App<1> sender(23);
  // Event 50 makes the receiving instance busy.
  app.ctx.on = [](CInstance* ins, CMessage* m) {
    if (m->event == 50) ins->NextState(1);
    if (m->event == 51) ins->NextState(0);
  };
  for (int i = 0; i < 4; i++) ASSERT_EQ(NexPost(MAKEIID(22, 0), 60), 0u);
  ASSERT_TRUE(app.rec().WaitCount(4));
  std::vector<Rec> all = app.rec().All();
  EXPECT_EQ(all[0].insId, 1);
  EXPECT_EQ(all[1].insId, 2);
  EXPECT_EQ(all[2].insId, 3);
  EXPECT_EQ(all[3].insId, 1);

  // Instances 2 and 3 busy: from the cursor (1) the order is 2, 3, 1 and the
  // last one tried gets it.
  NexPost(MAKEIID(22, 2), 50);
  NexPost(MAKEIID(22, 3), 50);
  ASSERT_TRUE(app.rec().WaitCount(6));
  sender.Ins(1)->post(MAKEIID(22, 0), 61, "hi", 2);
  ASSERT_TRUE(app.rec().WaitEvent(61));
  EXPECT_EQ(app.rec().All().back().insId, 1);
  EXPECT_EQ(sender.rec().CountEvent(NEX_OVERFLOW), 0u);

  // Everyone busy: the sender gets NEX_OVERFLOW with the same content.
  NexPost(MAKEIID(22, 1), 50);
  ASSERT_TRUE(app.rec().WaitCount(8));
  sender.Ins(1)->post(MAKEIID(22, 0), 62, "full", 4);
  ASSERT_TRUE(sender.rec().WaitEvent(NEX_OVERFLOW));
  Rec ov = sender.rec().All().back();
  EXPECT_EQ(ov.content, Bytes("full"));
  EXPECT_EQ(app.rec().CountEvent(62), 0u);
}

TEST_F(AppTest, BroadcastReachesBusyInstancesThenAcks) {
  App<3> app(24);
  App<1> sender(25);
  app.ctx.on = [](CInstance* ins, CMessage* m) {
    if (m->event == 50) ins->NextState(7);
  };
  NexPost(MAKEIID(24, 1), 50);
  NexPost(MAKEIID(24, 3), 50);
  ASSERT_TRUE(app.rec().WaitCount(2));
  sender.Ins(1)->post(MAKEIID(24, NEX_INS_EACHACK), 70, "b", 1);
  ASSERT_TRUE(sender.rec().WaitEvent(NEX_BROADCASTACK));
  std::vector<Rec> all = app.rec().All();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2].insId, 1);
  EXPECT_EQ(all[3].insId, 3);
  Rec ack = sender.rec().All().back();
  EXPECT_EQ(ack.content, Bytes("b"));
  EXPECT_EQ(ack.srcid, MAKEIID(24, NEX_INS_EACHACK));

  sender.Ins(1)->post(MAKEIID(24, NEX_INS_EACH), 71);
  ASSERT_TRUE(app.rec().WaitCount(6));
  NexPost(MAKEIID(25, 1), 72);
  ASSERT_TRUE(sender.rec().WaitEvent(72));
  EXPECT_EQ(sender.rec().CountEvent(NEX_BROADCASTACK), 1u);
}

TEST_F(AppTest, EchoDaemonAndBadDeliveriesKeepTheAppRunning) {
  App<2> app(26);
  LogCapture log;
  NexAppEchoTest(26);
  EXPECT_TRUE(log.WaitHas("Nex: AppId 26 received APP_CONNECT_ACK messaeg"));
  NexPost(MAKEIID(26, NEX_INS_DAEMON), 80);
  ASSERT_TRUE(app.rec().WaitEvent(80));
  EXPECT_EQ(app.rec().All().back().insId, NEX_INS_DAEMON);

  u32 bad = NexBadMsgDropGet();
  u32 late = NexLateReplyDropGet();
  // An instance id above N, an unknown alias, a reply nobody waits for.
  NexPost(MAKEIID(26, 3), 81);
  NexPostByAlias("nobody", 6, 26, 82, nullptr, 0, 0, 0, 0);
  NexPostMsg(MAKEIID(26, 1), NEX_SYNCACK_EVENT, "r", 1, 0, 0, 0, TRUE, NEX_MSGTYPE_SYNCACK);
  // Length 0 with a content pointer, built by hand as a peer could.
  auto* msg = static_cast<CMessage*>(NexAllocMem(NEX_MSGHEAD_LEN + 4));
  memset(msg, 0, NEX_MSGHEAD_LEN);
  msg->dstid = MAKEIID(26, 1);
  msg->event = 83;
  msg->content = reinterpret_cast<u8*>(msg) + NEX_MSGHEAD_LEN;
  EXPECT_EQ(NexAppMsgDeliver(26, msg, TRUE), 0u);
  EXPECT_EQ(NexAppMsgDeliver(27, nullptr, TRUE), 1u);
  NexPost(MAKEIID(26, 1), 84);
  ASSERT_TRUE(app.rec().WaitEvent(84));
  EXPECT_EQ(app.rec().CountEvent(81) + app.rec().CountEvent(82) + app.rec().CountEvent(83), 0u);
  EXPECT_EQ(NexBadMsgDropGet(), bad + 3);
  EXPECT_EQ(NexLateReplyDropGet(), late + 1);
  EXPECT_TRUE(log.Has("Nex: CMessage length is zero but content isn't empty.\n"));
}

TEST_F(AppTest, HistoryKeepsTheLast99Deliveries) {
  App<1> app(28, 200);
  for (int i = 0; i < 120; i++) NexPost(MAKEIID(28, 1), static_cast<u16>(1000 + i));
  ASSERT_TRUE(app.rec().WaitCount(120));
  ShowCapture show;
  app.obj->ShowHistory();
  std::string text = show.Text();
  EXPECT_EQ(text.find("event recv = 1020 "), std::string::npos);
  EXPECT_NE(text.find("event recv = 1021 "), std::string::npos);
  EXPECT_NE(text.find("event recv = 1119 "), std::string::npos);
}

struct RawGot {
  std::mutex mu;
  std::vector<u8> data;
  u32 node = 99;
  int calls = 0;
};

TEST_F(AppTest, RawPostGoesToTheRawAppsCallback) {
  App<1> app(35);
  RawGot got;
  app.obj->SetRawCallback(
      [](void* ctx, u32 node, const u8* content, u32 len) {
        auto* g = static_cast<RawGot*>(ctx);
        std::lock_guard<std::mutex> lk(g->mu);
        g->data.assign(content, content + len);
        g->node = node;
        g->calls++;
      },
      &got);
  EXPECT_EQ(NexPostRaw(0, nullptr, 3), 1u);
  EXPECT_EQ(NexPostRaw(0x80000000u, "x", 1), 1u);
  ASSERT_TRUE(NexNodeSetRawApp(0, 35));
  // A raw post wakes the task asleep on its empty mailbox as a post does.
  ASSERT_TRUE(Eventually([] { return NexAppBellOf(35).sleeping.load() == 1; }));
  EXPECT_EQ(NexPostRaw(0, "raw", 3), 0u);
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> lk(got.mu);
    return got.calls == 1;
  }));
  std::lock_guard<std::mutex> lk(got.mu);
  EXPECT_EQ(got.data, Bytes("raw"));
  EXPECT_EQ(got.node, 0u);
  EXPECT_EQ(app.rec().All().size(), 0u);
}

// ---- Aliases ----------------------------------------------------------------

TEST_F(AppTest, TenAliasesInATableOfTenAreAllFoundAndSurviveADelete) {
  App<10, 20> app(30);
  char names[10][20];  // room for any int: the compiler cannot tell i stays below 10
  for (int i = 0; i < 10; i++) {
    snprintf(names[i], sizeof(names[i]), "agent%d", i);
    ASSERT_EQ(app.Ins(static_cast<u16>(i + 1))->SetAlias(names[i], static_cast<u8>(strlen(names[i]))), 0u) << i;
  }
  int inBuckets = 0;
  for (int b = 0; b < 10; b++)
    if (app.obj->BucketEntry(b).wInsId != 0xFFFF) inBuckets++;
  EXPECT_LE(inBuckets, 4);
  EXPECT_EQ(app.obj->OverflowCount(), static_cast<u32>(10 - inBuckets));
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(app.obj->FindInstByAlias(names[i], static_cast<u8>(strlen(names[i]))), app.Ins(static_cast<u16>(i + 1)));
  for (int gone = 0; gone < 10; gone += 3) {
    app.Ins(static_cast<u16>(gone + 1))->DelAlias();
    EXPECT_EQ(app.obj->FindInstByAlias(names[gone], static_cast<u8>(strlen(names[gone]))), nullptr);
    for (int i = 0; i < 10; i++) {
      if (i % 3 == 0 && i <= gone) continue;
      EXPECT_EQ(app.obj->FindInstByAlias(names[i], static_cast<u8>(strlen(names[i]))), app.Ins(static_cast<u16>(i + 1)))
          << "after deleting " << gone << " lost " << i;
    }
  }
}

TEST_F(AppTest, AliasRulesAndPostByAlias) {
  App<4, 8> app(31);
  CInstance* a = app.Ins(2);
  EXPECT_EQ(a->SetAlias("way-too-long", 12), 1u);
  EXPECT_EQ(a->SetAlias(nullptr, 3), 1u);
  EXPECT_EQ(a->SetAlias("x", 0), 1u);
  char buf[8];
  u8 len = 0;
  EXPECT_FALSE(a->GetAlias(buf, sizeof(buf), &len));
  ASSERT_EQ(a->SetAlias("alpha", 5), 0u);
  EXPECT_EQ(a->SetAlias("alpha", 5), 5u);
  EXPECT_EQ(app.Ins(3)->SetAlias("alpha", 5), 5u);
  EXPECT_TRUE(a->GetAlias(buf, sizeof(buf), &len));
  EXPECT_EQ(len, 5);
  EXPECT_TRUE(a->GetAlias(buf, 5, &len));
  EXPECT_FALSE(a->GetAlias(buf, 4, &len));
  EXPECT_EQ(app.obj->FindInstByAlias("alpha-and-more", 14), nullptr);

  // A new alias replaces the old one in the table.
  ASSERT_EQ(a->SetAlias("beta", 4), 0u);
  EXPECT_EQ(app.obj->FindInstByAlias("alpha", 5), nullptr);
  EXPECT_EQ(NexPostByAlias("beta", 4, 31, 90, "p", 1, 0, 0, 0), 0u);
  ASSERT_TRUE(app.rec().WaitEvent(90));
  Rec r = app.rec().All().back();
  EXPECT_EQ(r.insId, 2);
  EXPECT_EQ(r.dstid, MAKEIID(31, 2));
  EXPECT_EQ(NexPostByAlias(nullptr, 4, 31, 90, nullptr, 0, 0, 0, 0), 1u);
}

TEST(AliasTable, ClearingKeepsChainsAndCounts) {
  // Table of 4 instances: hashes mask with 3, so "a" (97) and "e" (101) share bucket 1.
  zTemplate<TestIns, 4, CAppNoData, 4> t;
  t.InitAliasArray();
  for (u16 i = 1; i <= 4; i++) t.GetInstance(i)->InitBase(40, i, 4);
  ASSERT_TRUE(t.SetInstAlias(1, "b", 1));  // bucket 2, alone
  EXPECT_EQ(t.OverflowCount(), 0u);
  EXPECT_TRUE(t.ClearInstAlias(1, "b", 1));
  EXPECT_EQ(t.OverflowCount(), 0u);
  EXPECT_EQ(t.BucketEntry(2).wInsId, 0xFFFF);

  ASSERT_TRUE(t.SetInstAlias(1, "a", 1));
  ASSERT_TRUE(t.SetInstAlias(2, "e", 1));
  ASSERT_TRUE(t.SetInstAlias(3, "i", 1));
  EXPECT_EQ(t.OverflowCount(), 2u);
  EXPECT_TRUE(t.ClearInstAlias(2, "e", 1));  // the middle of the chain
  t.GetInstance(2)->m_byAliasLen = 0;
  EXPECT_EQ(t.OverflowCount(), 1u);
  EXPECT_EQ(t.FindInstByAlias("a", 1), t.GetInstance(1));
  EXPECT_EQ(t.FindInstByAlias("i", 1), t.GetInstance(3));
  EXPECT_TRUE(t.ClearInstAlias(1, "a", 1));  // the head, with a chain behind
  t.GetInstance(1)->m_byAliasLen = 0;
  EXPECT_EQ(t.FindInstByAlias("i", 1), t.GetInstance(3));
  EXPECT_FALSE(t.ClearInstAlias(4, "i", 1));
  EXPECT_FALSE(t.ClearInstAlias(NEX_INS_DAEMON, "i", 1));
  EXPECT_EQ(t.FindInstByAlias("toolong", 7), nullptr);
}

// ---- Show commands and the event-name table -----------------------------------

TEST_F(AppTest, ShowCommands) {
  App<3> app(33, 100, "ShowMe");
  app.ctx.on = [](CInstance* ins, CMessage* m) {
    if (m->event == 50) ins->NextState(4);
  };
  NexPost(MAKEIID(33, 2), 50);
  ASSERT_TRUE(Eventually([&] { return app.Ins(2)->CurState() == 4; }));
  ShowCapture show;
  NexInstShow(5000);
  EXPECT_EQ(show.Text(), "");
  NexInstShow(7);
  EXPECT_EQ(show.Text(), "this application is not exist!\n");
  show.Clear();
  NexInstShow(33);
  EXPECT_EQ(show.Text(),
            "application: ShowMe\nInstance num in this application is : 3\n"
            "App is: 33, instance: 2, instance state: 4\n");
  show.Clear();
  NexEventDescShow(262);
  EXPECT_EQ(show.Text(), "Event  262: NEX_DISCONNECT\n");
  show.Clear();
  NexEventDescShow(0xFFFF);
  EXPECT_EQ(show.Text(), "Event 65535 not exist\n");
  show.Clear();
  NexEventDescShow(12345);
  EXPECT_EQ(show.Text(), "Event 12345: \n");
  show.Clear();
  NexAppShow();
  EXPECT_NE(show.Text().find("app 33 : \"ShowMe\""), std::string::npos);
  EXPECT_NE(show.Text().find("dwGloFailDispNode: "), std::string::npos);
  EXPECT_NE(show.Text().find("\twhole msgQueneCount = "), std::string::npos);
  EXPECT_STREQ(NexEventDescGet(NEX_QUIT), "NEX_QUIT");
  EXPECT_EQ(NexEventDescGet(0xFFFF), nullptr);
  NexEventDescSet("MY_EVENT", 4000);
  NexEventDescSet("MY_EVENT_2", 4000);
  EXPECT_STREQ(NexEventDescGet(4000), "MY_EVENT_2");
  NexEventDescSet(nullptr, 4000);
  EXPECT_STREQ(NexEventDescGet(4000), "MY_EVENT_2");
}

struct DumpIns : CInstance {
  void InstanceEntry(CMessage*) override {}
  void InstanceDump(u32 p) override { dumped += p; }
  void DaemonInstanceDump(u32 p) override { dumped += p * 100; }
  u32 dumped = 0;
};

TEST_F(AppTest, InstDumpChoosesInstancesByState) {
  zTemplate<DumpIns, 3> app;
  ASSERT_EQ(app.CreateApp("dump", 34, 100, 10, 0), 0u);
  app.GetInstance(2)->m_dwCurState = 1;
  NexInstDump(34, 0, 1);
  NexInstDump(34, 0xFFFF, 10);
  NexInstDump(34, NEX_INS_DAEMON, 1);
  NexInstDump(34, 3, 1000);
  EXPECT_EQ(static_cast<DumpIns*>(app.GetInstance(1))->dumped, 1u);
  EXPECT_EQ(static_cast<DumpIns*>(app.GetInstance(2))->dumped, 11u);
  EXPECT_EQ(static_cast<DumpIns*>(app.GetInstance(3))->dumped, 1001u);
  EXPECT_EQ(static_cast<DumpIns*>(app.GetInstance(NEX_INS_DAEMON))->dumped, 100u);
  NexPostMsg(MAKEIID(34, 0), NEX_QUIT, nullptr, 0, 0, 0, 0, FALSE, 0);
  EXPECT_TRUE(Eventually([&] { return !app.m_bTaskRunning; }));
}

// ---- Posts from many threads at once ---------------------------------------

struct SeqBody {
  u32 thread;
  u32 seq;
};

// Blocks of the class that holds a message of this much content, handed
// out and not yet given back (a class no platform task uses on its own).
u32 BlocksOut(u32 content) {
  for (int i = 0; i < NEX_MEM_CLASS_NUM; i++) {
    CNexStack& pool = NexMemClass(i);
    if (pool.BlockSize() >= NEX_MSGHEAD_LEN + content) return pool.TotalNum() - pool.FreeNum();
  }
  return 0;
}

TEST_F(AppTest, PostsFromManyThreadsAllArriveInEachSendersOrder) {
  constexpr u32 kThreads = 8;
  constexpr u32 kEach = 2000;
  App<1> app(30, NexMaxQueueLenGet());
  std::vector<std::thread> senders;
  for (u32 t = 0; t < kThreads; t++) {
    senders.emplace_back([t] {
      for (u32 n = 0; n < kEach;) {
        SeqBody body{t, n};
        // A full queue refuses the post: it is sent again, in its turn.
        if (NexPost(MAKEIID(30, 1), 50, &body, sizeof(body)) == 0) n++;
        else std::this_thread::yield();
      }
    });
  }
  for (std::thread& th : senders) th.join();
  ASSERT_TRUE(app.rec().WaitCount(kThreads * kEach, 20000));
  std::vector<u32> next(kThreads, 0);
  for (const Rec& r : app.rec().All()) {
    ASSERT_EQ(r.content.size(), sizeof(SeqBody));
    SeqBody body;
    memcpy(&body, r.content.data(), sizeof(body));
    ASSERT_LT(body.thread, kThreads);
    ASSERT_EQ(body.seq, next[body.thread]) << "sender " << body.thread;
    next[body.thread]++;
  }
  // Refused posts were never counted in.
  EXPECT_EQ(app.obj->GetMsgIncomeNum(), kThreads * kEach);
  EXPECT_EQ(app.obj->GetMsgProcessedNum(), kThreads * kEach);
}

TEST_F(AppTest, ConcurrentPostsIntoAFullQueueTakeExactlyItsRoom) {
  constexpr u32 kQueue = 50;
  constexpr u32 kThreads = 8;
  constexpr u32 kEach = 20;
  App<1> app(31, kQueue);
  Gate gate;
  app.ctx.on = [&](CInstance*, CMessage* m) {
    if (m->event == 40) gate.Wait();
  };
  // Big enough for a block class of its own.
  const std::vector<u8> body(20000, 7);
  const u32 blocks = BlocksOut(20000);
  ASSERT_EQ(NexPost(MAKEIID(31, 1), 40), 0u);
  ASSERT_TRUE(app.rec().WaitEvent(40));
  std::atomic<u32> queued{0};
  std::atomic<u32> refused{0};
  std::vector<std::thread> senders;
  for (u32 t = 0; t < kThreads; t++) {
    senders.emplace_back([&] {
      for (u32 n = 0; n < kEach; n++)
        (NexPost(MAKEIID(31, 1), 41, body.data(), static_cast<u16>(body.size())) == 0 ? queued : refused)++;
    });
  }
  for (std::thread& th : senders) th.join();
  // One taken by the held handler, the rest of the queue filled, no more.
  EXPECT_EQ(queued.load(), kQueue - 1);
  EXPECT_EQ(refused.load(), kThreads * kEach - (kQueue - 1));
  EXPECT_EQ(app.obj->GetMsgDroppedNum(), refused.load());
  EXPECT_EQ(app.obj->GetMsgIncomeNum(), kQueue);
  gate.Open();
  ASSERT_TRUE(app.rec().WaitCount(kQueue));
  EXPECT_EQ(app.rec().CountEvent(41), kQueue - 1);
  // Refused posts gave their blocks back.
  EXPECT_TRUE(Eventually([&] { return BlocksOut(20000) == blocks; }));
}

TEST_F(AppTest, APostWakesATaskAsleepOnItsEmptyMailbox) {
  App<1> app(32);
  for (u16 round = 0; round < 3; round++) {
    // The task sleeps once its short watch is over, whatever the platform clock says.
    ASSERT_TRUE(Eventually([] { return NexAppBellOf(32).sleeping.load() == 1; }));
    ASSERT_EQ(NexPost(MAKEIID(32, 1), static_cast<u16>(60 + round)), 0u);
    ASSERT_TRUE(app.rec().WaitEvent(static_cast<u16>(60 + round)));
  }
}

TEST(CoreMailbox, ABatchTheFullPipeCannotTakeWritesItsFirstRecordsOnly) {
  int rd = -1;
  int wr = -1;
  ASSERT_TRUE(NexCoreMailboxCreate("test", 10, &rd, &wr));
  ASSERT_TRUE(NexCoreMailboxNoWait(rd));
  ASSERT_GT(fcntl(wr, F_SETPIPE_SZ, 4096), 0);
  const int room = fcntl(wr, F_GETPIPE_SZ) / static_cast<int>(sizeof(void*));
  std::vector<uintptr_t> sent;
  for (int i = 0; i < room - 2; i++) {
    void* rec = reinterpret_cast<void*>(static_cast<uintptr_t>(1000 + i));
    ASSERT_TRUE(NexCoreMailboxSend(wr, &rec));
    sent.push_back(1000 + i);
  }
  void* batch[5];
  for (int i = 0; i < 5; i++) batch[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(1 + i));
  EXPECT_EQ(NexCoreMailboxSendBatch(wr, batch, 5), 2u);
  sent.push_back(1);
  sent.push_back(2);
  EXPECT_EQ(NexCoreMailboxSendBatch(wr, batch, 5), 0u);

  std::vector<uintptr_t> got;
  void* buf[NEX_APP_RECV_BATCH];
  bool empty = false;
  for (u32 n; (n = NexCoreMailboxTakeBatch(rd, buf, NEX_APP_RECV_BATCH, &empty)) != 0;)
    for (u32 i = 0; i < n; i++) got.push_back(reinterpret_cast<uintptr_t>(buf[i]));
  EXPECT_TRUE(empty);
  EXPECT_EQ(got, sent);

  // More than one whole write's worth goes out in order.
  std::vector<void*> many(700);
  for (size_t i = 0; i < many.size(); i++) many[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(5000 + i));
  ASSERT_GE(fcntl(wr, F_SETPIPE_SZ, 65536), 65536);
  EXPECT_EQ(NexCoreMailboxSendBatch(wr, many.data(), 700), 700u);
  got.clear();
  for (u32 n; (n = NexCoreMailboxTakeBatch(rd, buf, NEX_APP_RECV_BATCH, &empty)) != 0;)
    for (u32 i = 0; i < n; i++) got.push_back(reinterpret_cast<uintptr_t>(buf[i]));
  ASSERT_EQ(got.size(), 700u);
  for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], 5000 + i);
  NexCoreMailboxClose(rd, wr);
}

TEST(MsgDump, TwentyBytesGiveAFullAndAPaddedLine) {
  u8 block[NEX_MSGHEAD_LEN + 20];
  auto* msg = reinterpret_cast<CMessage*>(block);
  memset(msg, 0, NEX_MSGHEAD_LEN);
  msg->dstid = MAKEIID(5, 6);
  msg->srcid = MAKEIID(7, 8);
  msg->event = 300;
  msg->length = 20;
  msg->content = block + NEX_MSGHEAD_LEN;
  for (int i = 0; i < 20; i++) msg->content[i] = static_cast<u8>('A' + i);
  msg->content[1] = 0x07;
  char buf[2000];
  int n = MsgDump2Buf(buf, sizeof(buf), msg);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n, static_cast<int>(strlen(buf)));
  std::string text(buf);
  EXPECT_NE(text.find("dst: Node=0 App=5 Ins=6\n"), std::string::npos);
  EXPECT_NE(text.find("event:  eventid=300 length=20\nsource: Node=0 App=7 Ins=8\n"), std::string::npos);
  EXPECT_NE(text.find("   0h: 41 07 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ;   A.CDEFGHIJKLMNOP\n"),
            std::string::npos);
  EXPECT_NE(text.find("  10h: 51 52 53 54 " + std::string(36, ' ') + ";   QRST\n\n\n"), std::string::npos);
  EXPECT_EQ(MsgDump2Buf(buf, 0, msg), 0);
  EXPECT_EQ(MsgDump2Buf(buf, 6001, msg), 0);
  // A small buffer is filled and terminated, never overrun.
  char small[40];
  n = MsgDump2Buf(small, sizeof(small), msg);
  EXPECT_LT(n, 40);
  EXPECT_EQ(strlen(small), static_cast<size_t>(n));
}

}  // namespace
