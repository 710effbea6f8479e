// The subscription table, its strategy and unit, and the record sets, as
// plain objects (no platform, no dispatch task).
#include "dispatch_test_util.h"

namespace disptest {
namespace {

TEST(SubsBitmap, BitsAndBounds) {
  TSubsBitmap b;
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_TRUE(b.SetBit(0));
  EXPECT_TRUE(b.SetBit(9));
  EXPECT_TRUE(b.SetBit(255));
  EXPECT_FALSE(b.SetBit(256));
  EXPECT_EQ(0x01, b.abyBits[0]);
  EXPECT_EQ(0x02, b.abyBits[1]);
  EXPECT_EQ(0x80, b.abyBits[31]);
  EXPECT_TRUE(b.TestBit(9));
  EXPECT_FALSE(b.TestBit(8));
  EXPECT_FALSE(b.TestBit(300));
  EXPECT_FALSE(b.ClearBit(17));  // its whole byte is 0
  EXPECT_TRUE(b.ClearBit(8));    // clear already, byte not 0
  EXPECT_TRUE(b.ClearBit(9));
  EXPECT_FALSE(b.ClearBit(256));
  EXPECT_EQ(1u, TSubsBitmap::ByteIndex(9));
  EXPECT_EQ(0xFFFFFFFFu, TSubsBitmap::ByteIndex(256));
}

TEST(SessionTable, SlotsPerInstanceAndNode) {
  CAppInsNodeSessionTable t;
  const u32 A = MAKEIID(201, 1), B = MAKEIID(202, 1);
  u32 s1 = 99, s2 = 99, s3 = 99;
  EXPECT_FALSE(t.AddSession(TAppInsNode(0, 0), s1));
  EXPECT_FALSE(t.AddSession(TAppInsNode(A, MT_INVALID_NODE), s1));
  ASSERT_TRUE(t.AddSession(TAppInsNode(A, 0), s1));
  ASSERT_TRUE(t.AddSession(TAppInsNode(A, 0), s2));
  EXPECT_EQ(s1, s2);
  ASSERT_TRUE(t.AddSession(TAppInsNode(A, 3), s2));
  ASSERT_TRUE(t.AddSession(TAppInsNode(B, 3), s3));
  EXPECT_EQ((std::vector<u32>{0, 1, 2}), (std::vector<u32>{s1, s2, s3}));
  EXPECT_TRUE(t.IsSessionExist(TAppInsNode(A, 3)));
  EXPECT_FALSE(t.IsSessionExist(TAppInsNode(A, 4)));

  // A lost node releases every one of its slots.
  EXPECT_EQ(2u, t.DelSessionByNode(3));
  EXPECT_EQ(MT_INVALID_NODE, t.GetSlot(1).dwNode);
  EXPECT_EQ(A, t.GetSlot(1).dwInsAddr);
  EXPECT_EQ(MT_INVALID_NODE, t.GetSlot(2).dwNode);
  EXPECT_EQ(0u, t.DelSessionByNode(3));
  TSubsBitmap all;
  for (u32 i = 0; i < 4; i++) all.SetBit(i);
  std::vector<TAppInsNode> v;
  EXPECT_TRUE(t.GetSessions(all, v));
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ(TAppInsNode(A, 0), v[0]);
  v.clear();
  EXPECT_FALSE(t.GetSessions(TSubsBitmap(), v));

  // The same instance from another node gets its released slot back.
  u32 s4 = 99;
  ASSERT_TRUE(t.AddSession(TAppInsNode(B, 5), s4));
  EXPECT_EQ(2u, s4);
  u32 del = 0;
  EXPECT_TRUE(t.DelSession(TAppInsNode(B, 5), del));
  EXPECT_EQ(2u, del);
  EXPECT_TRUE(t.DelSession(TAppInsNode(B, 5), del));
  EXPECT_EQ(MT_SUBS_SLOT_NUM, del);
}

TEST(SessionTable, FullTableRefusesThenRecyclesReleasedSlots) {
  CAppInsNodeSessionTable t;
  u32 slot = 0;
  for (u32 i = 0; i < MT_SUBS_SLOT_NUM; i++)
    ASSERT_TRUE(t.AddSession(TAppInsNode(MAKEIID(1000 + i, 1), i < 10 ? 7 : 0), slot));
  BOOL32 recycled = TRUE;
  EXPECT_FALSE(t.AddSession(TAppInsNode(MAKEIID(2000, 1), 0), slot, &recycled));
  EXPECT_FALSE(recycled);
  EXPECT_EQ(10u, t.DelSessionByNode(7));
  // Full of used and released slots: a new subscriber takes the first released one.
  ASSERT_TRUE(t.AddSession(TAppInsNode(MAKEIID(2000, 1), 0), slot, &recycled));
  EXPECT_EQ(0u, slot);
  EXPECT_TRUE(recycled);
  // The old owner of a released slot still finds its own.
  ASSERT_TRUE(t.AddSession(TAppInsNode(MAKEIID(1005, 1), 8), slot, &recycled));
  EXPECT_EQ(5u, slot);
  EXPECT_FALSE(recycled);
}

TEST(SubsStrategy, MapSemantics) {
  CSTLRBTreeSubsStrategy s;
  TSubsBitmap b;
  EXPECT_FALSE(s.GetSubs("Ev_A", b));
  EXPECT_TRUE(s.DelSubs("Ev_A", 3));  // no entry: nothing to do
  EXPECT_FALSE(s.AddSubs("Ev_A", 256));
  EXPECT_TRUE(s.AddSubs("Ev_A", 3));
  EXPECT_TRUE(s.AddSubs("Ev_B", 3));
  EXPECT_TRUE(s.AddSubs("Ev_B", 4));
  EXPECT_FALSE(s.DelSubs("Ev_A", 256));
  EXPECT_TRUE(s.DelSubs("Ev_A", 3));
  ASSERT_TRUE(s.GetSubs("Ev_A", b));  // the entry stays, empty
  EXPECT_TRUE(b.IsEmpty());
  s.DelSlot(3);
  ASSERT_TRUE(s.GetSubs("Ev_B", b));
  EXPECT_FALSE(b.TestBit(3));
  EXPECT_TRUE(b.TestBit(4));
  TSubsList all;
  s.GetAll(all);
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ("Ev_A", all[0].first);
}

CMtMsg* SubsCmd(CMtMsg* msg, mt::TSubsMsgID* list, const std::vector<std::string>& names,
                const char* cmd = EV_MT_SUBSCRIBE_CMD) {
  list->Clear();
  for (const std::string& n : names) list->add_msgid(n);
  msg->Clear();
  msg->SetMsgId(cmd);
  msg->AddBody(list);
  return msg;
}

class SubsUnitTest : public ::testing::Test {
 protected:
  void TearDown() override { MtDispatchSetRemoteSubsAllowed(FALSE); }
  std::vector<TAppInsNode> Subs(const std::string& name) {
    std::vector<TAppInsNode> v;
    unit_.GetSubsList(name, v);
    return v;
  }
  CSTLRBTreeSubsStrategy strategy_;
  CMsgSubsUnit unit_{&strategy_};
  CMtMsg msg_;
  mt::TSubsMsgID list_;
  const u32 A = MAKEIID(201, 1), B = MAKEIID(202, 1);
};

TEST_F(SubsUnitTest, SubscribeAccumulatesAndUnsubscribeClears) {
  EXPECT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_X", "Ev_Y"}), A, 0));
  EXPECT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Z"}), A, 0));
  EXPECT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_X"}), B, 0));
  EXPECT_EQ((std::vector<TAppInsNode>{TAppInsNode(A, 0), TAppInsNode(B, 0)}), Subs("Ev_X"));
  EXPECT_EQ(1u, Subs("Ev_Z").size());
  std::vector<TAppInsNode> v;
  EXPECT_FALSE(unit_.GetSubsList("Ev_Nobody", v));

  // Wrong command names and missing lists.
  EXPECT_FALSE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Q"}, EV_MT_UNSUBSCRIBE_CMD), A, 0));
  EXPECT_FALSE(unit_.UnSubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_X"}), A, 0));
  LogLines log;
  TMsgSubsStats before{};
  unit_.GetStats(&before);
  CMtMsg bare;
  bare.SetMsgId(EV_MT_SUBSCRIBE_CMD);
  mt::TU32 wrong;
  bare.AddBody(&wrong);
  EXPECT_FALSE(unit_.SubscribeMsg(&bare, A, 0));
  TMsgSubsStats after{};
  unit_.GetStats(&after);
  EXPECT_EQ(before.dwBadCmd + 1, after.dwBadCmd);
  EXPECT_TRUE(log.Has("Ev_MT_Subscribe_Cmd without TSubsMsgID ignored"));
  EXPECT_FALSE(unit_.SubscribeMsg(nullptr, A, 0));

  // An empty list still takes a slot; unsubscribing needs one.
  const u32 C = MAKEIID(203, 1);
  EXPECT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {}), C, 0));
  EXPECT_TRUE(unit_.GetSessionTable()->IsSessionExist(TAppInsNode(C, 0)));
  EXPECT_FALSE(unit_.UnSubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_X"}, EV_MT_UNSUBSCRIBE_CMD),
                                    MAKEIID(204, 1), 0));
  EXPECT_FALSE(unit_.UnSubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_X"}, EV_MT_UNSUBSCRIBE_CMD), 0, 0));
  EXPECT_TRUE(unit_.UnSubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_X", "Ev_Z"}, EV_MT_UNSUBSCRIBE_CMD), A, 0));
  EXPECT_EQ((std::vector<TAppInsNode>{TAppInsNode(B, 0)}), Subs("Ev_X"));
  EXPECT_TRUE(unit_.UnSubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_X"}, EV_MT_UNSUBSCRIBE_CMD), B, 0));
  // Every bit gone: the name is known but nobody gets it.
  EXPECT_FALSE(unit_.GetSubsList("Ev_X", v));
  EXPECT_TRUE(unit_.GetSessionTable()->IsSessionExist(TAppInsNode(A, 0)));
}

TEST_F(SubsUnitTest, RemoteSubscribersNeedTheSetting) {
  LogLines log;
  TMsgSubsStats before{};
  unit_.GetStats(&before);
  EXPECT_FALSE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Secret"}), A, 3));
  EXPECT_TRUE(Subs("Ev_Secret").empty());
  TMsgSubsStats after{};
  unit_.GetStats(&after);
  EXPECT_EQ(before.dwRemoteRefused + 1, after.dwRemoteRefused);
  EXPECT_TRUE(log.Has("on another node refused"));
  MtDispatchSetRemoteSubsAllowed(TRUE);
  EXPECT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Secret"}), A, 3));
  EXPECT_EQ((std::vector<TAppInsNode>{TAppInsNode(A, 3)}), Subs("Ev_Secret"));
}

TEST_F(SubsUnitTest, LostNodeReleasesAllItsSubscribersWhoGetTheirNamesBack) {
  MtDispatchSetRemoteSubsAllowed(TRUE);
  ASSERT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Old"}), A, 3));
  ASSERT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Old"}), B, 3));
  ASSERT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Old"}), A, 0));
  EXPECT_EQ(3u, Subs("Ev_Old").size());
  EXPECT_EQ(2u, unit_.OnNodeDisconnect(3));
  EXPECT_EQ((std::vector<TAppInsNode>{TAppInsNode(A, 0)}), Subs("Ev_Old"));
  // A from node 5 takes its released slot back, with the names it had.
  ASSERT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_New"}), A, 5));
  EXPECT_EQ(TAppInsNode(A, 5), unit_.GetSessionTable()->GetSlot(0));
  EXPECT_EQ((std::vector<TAppInsNode>{TAppInsNode(A, 5), TAppInsNode(A, 0)}), Subs("Ev_Old"));
  EXPECT_EQ((std::vector<TAppInsNode>{TAppInsNode(A, 5)}), Subs("Ev_New"));
}

TEST_F(SubsUnitTest, FullTableIsLoggedAndRecycledSlotsStartEmpty) {
  LogLines log;
  MtDispatchSetRemoteSubsAllowed(TRUE);
  for (u32 i = 0; i < MT_SUBS_SLOT_NUM; i++)
    ASSERT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Mine" + std::to_string(i)}),
                                   MAKEIID(1000 + i, 1), i == 0 ? 9 : 0));
  TMsgSubsStats before{};
  unit_.GetStats(&before);
  const u32 late = MAKEIID(3000, 1);
  EXPECT_FALSE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Late"}), late, 0));
  TMsgSubsStats after{};
  unit_.GetStats(&after);
  EXPECT_EQ(before.dwTableFull + 1, after.dwTableFull);
  EXPECT_TRUE(log.Has("App-inst-Node Session Table is full, subscriber("));
  // Once node 9 is lost, its slot serves the newcomer, without the old names.
  EXPECT_EQ(1u, unit_.OnNodeDisconnect(9));
  ASSERT_TRUE(unit_.SubscribeMsg(SubsCmd(&msg_, &list_, {"Ev_Late"}), late, 0));
  EXPECT_EQ((std::vector<TAppInsNode>{TAppInsNode(late, 0)}), Subs("Ev_Late"));
  std::vector<TAppInsNode> v;
  EXPECT_FALSE(unit_.GetSubsList("Ev_Mine0", v));
  EXPECT_EQ(1u, Subs("Ev_Mine1").size());
}

TEST(DispatchRecord, LimitsAndCap) {
  CMsgDispatchRecord r;
  EXPECT_EQ(MT_DISP_RECORD_DEFAULT, r.GetMaxCount());
  for (int i = 0; i < 101; i++)
    r.AddRecord("Ev_" + std::to_string(i), TAppInsNode(1, 0), TAppInsNode(2, 3), MT_DISP_TYPE_SUBS);
  std::vector<CMsgDispatchRecord::TItem> all = r.Snapshot();
  ASSERT_EQ(100u, all.size());
  EXPECT_EQ("Ev_1", all.front().strName);
  EXPECT_EQ("Ev_100", all.back().strName);
  EXPECT_EQ(3u, all.back().tDst.dwNode);
  EXPECT_GE(all.back().tTime->year(), 2000u);
  r.SetMaxCount(3);
  all = r.Snapshot();
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ("Ev_98", all.front().strName);
  // "No limit" empties the set and still keeps it bounded.
  r.SetMaxCount(0);
  EXPECT_EQ(0u, r.GetCount());
  EXPECT_EQ(MT_DISP_RECORD_CAP, r.GetMaxCount());
  for (u32 i = 0; i < MT_DISP_RECORD_CAP + 5; i++) r.AddRecord("Ev_Many", TAppInsNode(), TAppInsNode(), 0);
  EXPECT_EQ(MT_DISP_RECORD_CAP, r.GetCount());
  r.SetMaxCount(MT_DISP_RECORD_CAP * 10);
  EXPECT_EQ(MT_DISP_RECORD_CAP, r.GetMaxCount());
}

TEST(DispatchRecord, ShowPrintsTheRecords) {
  LogLines log;
  lcprintfon();
  CMsgDispatchRecord r;
  r.AddRecord("Ev_Shown_Ntf", TAppInsNode(MAKEIID(201, 1), 0), TAppInsNode(), MT_DISP_TYPE_SUBS);
  r.Show();
  CSTLRBTreeSubsStrategy empty;
  empty.ShowSubs();
  CAppInsNodeSessionTable table;
  u32 slot = 0;
  table.AddSession(TAppInsNode(MAKEIID(201, 2), 0), slot);
  table.Show();
  lcprintfoff();
  EXPECT_TRUE(log.Has("Msg dispatch record num is 1"));
  EXPECT_TRUE(log.Has("msg:Ev_Shown_Ntf,srcid:13172737,srcnode:0,dstid:0,dstnode:-1,dispatchtype:1"));
  EXPECT_TRUE(log.Has("total count:0"));
  EXPECT_TRUE(log.Has("AppID:201,InstId:2,NodeId:0"));
  EXPECT_TRUE(log.Has("App-inst-Node Session Table used count is 1"));
  EXPECT_TRUE(log.Has("App-inst-Node Session Table idel count is 255"));
}

}  // namespace
}  // namespace disptest
