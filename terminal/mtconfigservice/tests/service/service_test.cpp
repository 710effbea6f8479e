// "cfgsrv" on the real bus, data-share store and SQLite file: first start,
// restart, set commands, restoring defaults, the start report and the
// keep-alive.
#include "cfgsrv_test_util.h"
#include "mtdss/mtdsstesting.h"
#include "node/node_listen.h"
#include "node/node_wire_client.h"

namespace cfgtest {
namespace {

const char kDefaultedKey[] = "emHD_Cfg_AecDebug";          // mt.TU32, has a default
const char kNoDefaultKey[] = "emMt_Cfg_LastSuccessApsAddr";  // mt.TMtAPSAddrCfgs
const char kBackupKey[] = "emMt_Cfg_BackUpAPSList";   // mt.TMtAPSAddrCfgs, empty default

mt::TMtAPSAddrCfgs ApsList(int n, u32 first = 1) {
  mt::TMtAPSAddrCfgs l;
  for (int i = 0; i < n; i++) l.add_cfg_svr_list()->set_aps_cfg_ip(first + static_cast<u32>(i) * 7919u);
  return l;
}

class CfgSrv : public CfgFixture {};

TEST_F(CfgSrv, FirstStartStoresEveryDefaultInOneTransactionAndFillsTheStoreAtOnce) {
  Watcher w(201);
  ASSERT_TRUE(w.Subscribe({"Ev_MT_SrvStartResult_Ntf"}));
  ASSERT_FALSE(Exists(root_.Db()));
  LogLines logs;
  const u64 exchangesBefore = DssRpcRequestCount();
  ASSERT_TRUE(ConfigServiceStart(nullptr));
  // The 162 keys reach the store in a few batches, not one exchange each.
  EXPECT_LE(DssRpcRequestCount() - exchangesBefore, 10u);
  // Readable as soon as the start returns, without waiting for the task.
  u32 withValue = 0, without = 0;
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const std::string key = MtCfgKeyAt(i)->pchKey;
    const std::string def = DefaultBytes(key);
    EXPECT_EQ(Dss(key), def) << key;
    (def == "<none>" ? without : withValue)++;
  }
  EXPECT_EQ(withValue, MTCFG_DEFAULT_COUNT);
  EXPECT_EQ(without, MTCFG_KEY_COUNT - MTCFG_DEFAULT_COUNT);
  EXPECT_EQ(MtCfgSrvDbState(), MTCFG_DB_STATE_OPEN);

  SideDb db(root_.Db());
  ASSERT_TRUE(db.ok());
  const auto rows = db.Rows();
  EXPECT_EQ(rows.size(), MTCFG_DEFAULT_COUNT);
  for (const auto& r : rows) EXPECT_EQ(r.second, DefaultBytes(r.first)) << r.first;
  // An empty default is a zero-byte blob, not NULL.
  ASSERT_EQ(rows.count(kBackupKey), 1u);
  EXPECT_EQ(rows.at(kBackupKey), "");
  // One durable commit: the table is made inside the defaults' transaction.
  EXPECT_EQ(ChangeCounter(root_.Db()), 1u);
  EXPECT_EQ(MtConfigServiceIns()->DbCommits(), 1u);

  ASSERT_TRUE(w.Wait("Ev_MT_SrvStartResult_Ntf"));
  const Seen s = w.Named("Ev_MT_SrvStartResult_Ntf").at(0);
  EXPECT_EQ(s.bodies, 3u);
  EXPECT_EQ(s.bodyType, "mt.TBOOL32");
  for (u32 i = 0; i < MtCfgKeyCount(); i++)
    EXPECT_TRUE(Eventually([&] { return SubscribedBy(MtCfgKeyAt(i)->pchSetCmd, MTCFG_IID); })) << i;
  EXPECT_TRUE(SubscribedBy(MTCFG_RESTORE_CMD, MTCFG_IID));
  // The restore command and the 162 set commands.
  EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::SubscribeMsg]nSize->4749"));
}

TEST_F(CfgSrv, SetCommandStoresTheValueAndBroadcastsItsNotification) {
  ASSERT_TRUE(StartCfg());
  Watcher w(201);
  ASSERT_TRUE(w.Subscribe({NtfOf(kDefaultedKey)}));
  LogLines logs;
  mt::TU32 v;
  v.set_value(4242);
  ASSERT_TRUE(SetCfg(kDefaultedKey, &v, w.Iid()));
  ASSERT_TRUE(w.Wait(NtfOf(kDefaultedKey)));
  Seen n = w.Named(NtfOf(kDefaultedKey)).at(0);
  EXPECT_EQ(n.bodyType, "mt.TU32");
  EXPECT_EQ(n.body, v.SerializeAsString());
  EXPECT_EQ(n.dss, v.SerializeAsString());
  EXPECT_EQ(SideDb(root_.Db()).Rows().at(kDefaultedKey), v.SerializeAsString());

  // The same value again: no write, still a notification.
  const u32 counter = ChangeCounter(root_.Db());
  ASSERT_TRUE(SetCfg(kDefaultedKey, &v, w.Iid()));
  ASSERT_TRUE(w.Wait(NtfOf(kDefaultedKey), 2));
  EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::OnCfgMsg]the data is same as last! dwLen->3"));
  EXPECT_EQ(ChangeCounter(root_.Db()), counter);
}

// A peer's quit is not the platform's: the service stays, the node manager
// answers the echo test sent after it, and a set command after both is done.
TEST_F(CfgSrv, AQuitFromANodeConnectionLeavesTheServiceRunning) {
  ASSERT_TRUE(StartCfg());
  Watcher w(201);
  ASSERT_TRUE(w.Subscribe({NtfOf(kU32Key)}));
  const u16 port = nodetest::ListenLoopback();
  ASSERT_NE(0, port);
  nodetest::WireClient peer;
  const std::vector<u32> before = nodetest::NodesInUse();
  ASSERT_TRUE(peer.Connect(port));
  ASSERT_NE(0u, nodetest::WaitNewNode(before));
  const nodetest::Bytes quit =
      nodetest::EncodeMsg(MAKEIID(MTCFG_APP_ID, 0), MAKEIID(7, 1), NEX_MSGTYPE_POST, NEX_QUIT);
  ASSERT_EQ(39u, quit.size());
  ASSERT_TRUE(peer.Send(quit));
  constexpr u32 kManIid = MAKEIID(NEX_NODEMAN_APPID, 1);
  ASSERT_TRUE(peer.Send(nodetest::EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_POST, NEX_NETSTATEST)));
  nodetest::WireMsg answer;
  ASSERT_TRUE(peer.Read(&answer));
  EXPECT_EQ(NEX_NETSTATESTACK, answer.event);
  // Had the quit reached the service, this command would wait behind it unread.
  mt::TU32 v;
  v.set_value(77);
  ASSERT_TRUE(SetCfg(kU32Key, &v, w.Iid()));
  ASSERT_TRUE(w.Wait(NtfOf(kU32Key)));
  EXPECT_TRUE(NexAppExists(MTCFG_APP_ID));
}

TEST_F(CfgSrv, ZeroByteValuesLargeValuesAndKeysWithoutDefaultSurviveARestart) {
  ASSERT_TRUE(StartCfg());
  Watcher w(201);
  ASSERT_TRUE(w.Subscribe({NtfOf(kNoDefaultKey), NtfOf(kBackupKey), NtfOf("emMt_Cfg_IPQoS"), NtfOf(kDefaultedKey)}));
  // A key without default has no row: the set command makes one.
  mt::TMtAPSAddrCfgs last = ApsList(2);
  ASSERT_TRUE(SetCfg(kNoDefaultKey, &last, w.Iid()));
  // The backup list, larger than any read buffer the loader once used.
  mt::TMtAPSAddrCfgs backup = ApsList(1800, 100000);
  ASSERT_GT(backup.ByteSizeLong(), 8192u);
  ASSERT_LE(backup.ByteSizeLong(), MTCFG_VALUE_MAX);
  ASSERT_TRUE(SetCfg(kBackupKey, &backup, w.Iid()));
  // A value of zero bytes for a key whose default is not empty.
  std::unique_ptr<google::protobuf::Message> empty = MtCfgNewValue("emMt_Cfg_IPQoS");
  ASSERT_NE(DefaultBytes("emMt_Cfg_IPQoS"), "");
  ASSERT_TRUE(SetCfg("emMt_Cfg_IPQoS", empty.get(), w.Iid()));
  mt::TU32 zero;
  zero.set_value(0);  // a present field: 2 bytes
  ASSERT_TRUE(SetCfg(kDefaultedKey, &zero, w.Iid()));
  for (const char* k : {kNoDefaultKey, kBackupKey, "emMt_Cfg_IPQoS", kDefaultedKey}) ASSERT_TRUE(w.Wait(NtfOf(k))) << k;

  ASSERT_TRUE(RestartCfg());
  EXPECT_EQ(Dss(kNoDefaultKey), last.SerializeAsString());
  EXPECT_EQ(Dss(kBackupKey), backup.SerializeAsString());
  EXPECT_EQ(Dss("emMt_Cfg_IPQoS"), "");
  EXPECT_EQ(Dss(kDefaultedKey), zero.SerializeAsString());
  // Every other key still holds what the first start stored.
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const std::string key = MtCfgKeyAt(i)->pchKey;
    if (key == kNoDefaultKey || key == kBackupKey || key == "emMt_Cfg_IPQoS" || key == kDefaultedKey) continue;
    EXPECT_EQ(Dss(key), DefaultBytes(key)) << key;
  }
  // The restart wrote nothing: every row was there.
  EXPECT_EQ(SideDb(root_.Db()).Rows().size(), MTCFG_DEFAULT_COUNT + 1);
}

TEST_F(CfgSrv, FailedSetCommandsStoreNothingAndBroadcastNothing) {
  ASSERT_TRUE(StartCfg());
  Watcher w(201);
  const char* kOther = "emHD_Cfg_CallInRing";  // mt.TU32
  ASSERT_TRUE(w.Subscribe(
      {NtfOf(kDefaultedKey), NtfOf(kNoDefaultKey), NtfOf(kOther), NtfOf(kBackupKey), "Ev_MT_SetNoSuchKeyCfg_Ntf"}));
  LogLines logs;
  const std::string before = SideDb(root_.Db()).Rows().at(kDefaultedKey);

  // Bytes in the store that are not the key's message.
  ASSERT_EQ(SetData(kDefaultedKey, "\xff\xff\xff", 3), 0);
  ASSERT_EQ(PostMsg(SetCmdOf(kDefaultedKey), nullptr, w.Iid()), 0u);
  // No value in the store (a key without default, never written).
  ASSERT_EQ(PostMsg(SetCmdOf(kNoDefaultKey), nullptr, w.Iid()), 0u);
  // A set command of no key, straight to the service.
  mt::TU32 v;
  v.set_value(1);
  ASSERT_EQ(PostMsg("Ev_MT_SetNoSuchKeyCfg_Cmd", &v, w.Iid(), MTCFG_IID), 0u);
  // A value over the limit: the store refuses it, the command comes anyway.
  mt::TMtAPSAddrCfgs huge = ApsList(4000, 100000);
  ASSERT_GT(huge.ByteSizeLong(), MTCFG_VALUE_MAX);
  ASSERT_NE(mtDscSetData(kBackupKey, &huge), 0);
  ASSERT_EQ(PostMsg(SetCmdOf(kBackupKey), &huge, w.Iid()), 0u);
  // A good one behind them: once its notification is in, theirs would be.
  mt::TU32 good;
  good.set_value(7);
  ASSERT_TRUE(SetCfg(kOther, &good, w.Iid()));
  ASSERT_TRUE(w.Wait(NtfOf(kOther)));

  EXPECT_TRUE(w.Named(NtfOf(kDefaultedKey)).empty());
  EXPECT_TRUE(w.Named(NtfOf(kNoDefaultKey)).empty());
  EXPECT_TRUE(w.Named("Ev_MT_SetNoSuchKeyCfg_Ntf").empty());
  EXPECT_TRUE(w.Named(NtfOf(kBackupKey)).empty());
  EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::OnCfgMsg]Ev_MT_SetBackUpAPSListCfg_Cmd: body 0 is " +
                       std::to_string(huge.ByteSizeLong()) + " bytes, above the limit 16384"))
      << logs.Text();
  EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::OnCfgMsg]key(emHD_Cfg_AecDebug) value of 3 bytes is not a mt.TU32; "
                       "not stored"))
      << logs.Text();
  EXPECT_TRUE(logs.Has("[CMtConfigServiceIns::OnCfgMsg]key(emMt_Cfg_LastSuccessApsAddr) get cfg data failed(ret:1"));
  EXPECT_TRUE(
      logs.Has("[CMtConfigServiceIns::MessageProc]not find the msg related to strMsgId->Ev_MT_SetNoSuchKeyCfg_Cmd"));
  const auto rows = SideDb(root_.Db()).Rows();
  EXPECT_EQ(rows.at(kDefaultedKey), before);
  EXPECT_EQ(rows.count(kNoDefaultKey), 0u);
  EXPECT_EQ(rows.at(kBackupKey), "");
  EXPECT_EQ(Dss(kBackupKey), "");
  EXPECT_EQ(rows.at(kOther), good.SerializeAsString());
}

TEST_F(CfgSrv, RestoreDefaultsWritesRowAndStoreBeforeEachNotification) {
  ASSERT_TRUE(StartCfg());
  Watcher w(201);
  ASSERT_TRUE(w.Subscribe({NtfOf(kDefaultedKey), NtfOf(kNoDefaultKey), MTCFG_RESTORE_NTF}));
  mt::TU32 v;
  v.set_value(99);
  ASSERT_TRUE(SetCfg(kDefaultedKey, &v, w.Iid()));
  ASSERT_TRUE(w.Wait(NtfOf(kDefaultedKey)));

  mt::TMTRestoreDefaultCfgInfo req;
  req.add_key_list(kDefaultedKey);
  req.add_key_list(kNoDefaultKey);  // no default: skipped
  req.add_key_list("emMt_Cfg_NoSuchKey");
  ASSERT_EQ(PostMsg(MTCFG_RESTORE_CMD, &req, w.Iid()), 0u);
  ASSERT_TRUE(w.Wait(MTCFG_RESTORE_NTF));
  ASSERT_EQ(w.Named(NtfOf(kDefaultedKey)).size(), 2u);
  const Seen n = w.Named(NtfOf(kDefaultedKey)).at(1);
  EXPECT_EQ(n.body, DefaultBytes(kDefaultedKey));
  EXPECT_EQ(n.dss, DefaultBytes(kDefaultedKey));  // the store held it when the notification came
  EXPECT_EQ(SideDb(root_.Db()).Rows().at(kDefaultedKey), DefaultBytes(kDefaultedKey));
  EXPECT_TRUE(w.Named(NtfOf(kNoDefaultKey)).empty());
  EXPECT_EQ(w.Named(MTCFG_RESTORE_NTF).at(0).bodies, 0u);

  // An empty list, and a request without its list: only the first answers.
  mt::TMTRestoreDefaultCfgInfo none;
  ASSERT_EQ(PostMsg(MTCFG_RESTORE_CMD, &none, w.Iid()), 0u);
  ASSERT_TRUE(w.Wait(MTCFG_RESTORE_NTF, 2));
  ASSERT_EQ(PostMsg(MTCFG_RESTORE_CMD, nullptr, w.Iid()), 0u);
  ASSERT_EQ(PostMsg(MTCFG_RESTORE_CMD, &none, w.Iid()), 0u);
  ASSERT_TRUE(w.Wait(MTCFG_RESTORE_NTF, 3));
  EXPECT_EQ(w.Named(MTCFG_RESTORE_NTF).size(), 3u);
  EXPECT_EQ(w.Named(NtfOf(kDefaultedKey)).size(), 2u);
}

TEST_F(CfgSrv, StoppedServiceIgnoresSetCommandsAndStartsAgain) {
  ASSERT_TRUE(StartCfg());
  EXPECT_TRUE(ConfigServiceStart(nullptr));  // running: nothing happens
  ASSERT_TRUE(ConfigServiceStop());
  EXPECT_EQ(MtCfgSrvDbState(), MTCFG_DB_STATE_NONE);
  EXPECT_FALSE(NexAppExists(MTCFG_APP_ID));
  EXPECT_TRUE(ConfigServiceStop());
  ASSERT_TRUE(StartCfg());
  EXPECT_EQ(MtCfgSrvDbState(), MTCFG_DB_STATE_OPEN);
}

class CfgSrvClock : public CfgFixture {
 protected:
  CfgSrvClock() { manual_clock_ = true; }
};

TEST_F(CfgSrvClock, KeepAliveEvery15Seconds) {
  Watcher w(201);
  ASSERT_TRUE(w.Subscribe({"Ev_MT_SrvKeepAlive_Ntf", "Ev_MT_SrvStartResult_Ntf", MTCFG_RESTORE_NTF}));
  ASSERT_TRUE(StartCfg());
  ASSERT_TRUE(w.Wait("Ev_MT_SrvStartResult_Ntf"));
  // An empty restore request through the service's queue: what it did
  // before (arming its timer) is done when the answer is in.
  size_t settled = 0;
  auto settle = [&] {
    mt::TMTRestoreDefaultCfgInfo none;
    ASSERT_EQ(PostMsg(MTCFG_RESTORE_CMD, &none, w.Iid()), 0u);
    ASSERT_TRUE(w.Wait(MTCFG_RESTORE_NTF, ++settled));
  };
  clock_.AdvanceMs(14900);
  settle();
  EXPECT_TRUE(w.Named("Ev_MT_SrvKeepAlive_Ntf").empty());
  clock_.AdvanceMs(400);
  ASSERT_TRUE(w.Wait("Ev_MT_SrvKeepAlive_Ntf"));
  mt::TU32 id;
  ASSERT_TRUE(id.ParseFromString(w.Named("Ev_MT_SrvKeepAlive_Ntf").at(0).body));
  EXPECT_EQ(id.value(), 126u);
  settle();
  // A little more than the period: the wheel rounds expiries up.
  clock_.AdvanceMs(15300);
  ASSERT_TRUE(w.Wait("Ev_MT_SrvKeepAlive_Ntf", 2));
}

}  // namespace
}  // namespace cfgtest
