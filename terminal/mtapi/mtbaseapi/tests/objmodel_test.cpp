// The object model: ids, the factory, reference counts, the function set's
// table and lookups, posting and the observer call, the module object. A
// stand-in of "dispatch" catches what is posted.
#include <atomic>
#include <thread>

#include "api_test_util.h"
#include "structcfg.pb.h"

namespace apitest {
namespace {

// Instead of dispatch: app 106 catches every post.
class CaughtTest : public PlatformTest {
 protected:
  bool WithDispatch() const override { return false; }
  void SetUp() override {
    PlatformTest::SetUp();
    if (HasFatalFailure()) return;
    dispatch_.reset(new Peer(106));
  }
  void TearDown() override {
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    dispatch_.reset();
    PlatformTest::TearDown();
  }
  Peer& dispatch() { return *dispatch_; }
  std::unique_ptr<Peer> dispatch_;
};

// An object made by the factory, with its one reference.
template <class I>
I* Make(EmMtBaseClass cls, const u32* mode = nullptr) {
  IMtApiIF* obj = nullptr;
  EXPECT_EQ(0u, CreateBaseObject(MtClsId(cls), &obj, mode));
  I* typed = dynamic_cast<I*>(obj);
  EXPECT_NE(nullptr, typed);
  return typed;
}

TEST(ClassIds, TableHasOneRowPerClassAndMatchesBytesWrittenOutByHand) {
  EXPECT_EQ(11, emMtCls_Num);
  const u8 entity[16] = {0xbe, 0xa9, 0xb6, 0x14, 0x20, 0x5b, 0x22, 0x4f,
                         0x90, 0xb9, 0x9b, 0xb9, 0x96, 0x1a, 0xc8, 0xb2};
  const u8 loginIf[16] = {0x36, 0xf3, 0xea, 0x26, 0xdf, 0xa0, 0xcb, 0x41,
                          0x9e, 0xe1, 0x4f, 0xc7, 0x7d, 0x12, 0x2a, 0xd3};
  const u8 srvCtrl[16] = {0x7a, 0x5a, 0xe8, 0x53, 0x8b, 0x7d, 0x5f, 0x4c,
                          0xa2, 0x0b, 0xe5, 0x9d, 0xd1, 0x85, 0x9c, 0xec};
  EXPECT_EQ(0, memcmp(entity, MtClsId(emMtCls_Entity).abyData, 16));
  EXPECT_EQ(0, memcmp(loginIf, MtIID(emMtCls_ServerLogin).abyData, 16));
  EXPECT_EQ(0, memcmp(srvCtrl, MtClsId(emMtCls_ServiceCtrl).abyData, 16));
  EXPECT_STREQ("CMtRmtDataShare", g_atMtBaseClassIds[emMtCls_RmtDataShare].pchClass);
  EXPECT_STREQ("IMtDataShare", g_atMtBaseClassIds[emMtCls_LocDataShare].pchInterface);
  EXPECT_EQ(0x98, MT_IID_GENERIC.abyData[0]);
  EXPECT_EQ(0x32, MT_IID_GENERIC.abyData[15]);
  // Every id differs from every other.
  for (int i = 0; i < emMtCls_Num; i++) {
    for (int j = 0; j < emMtCls_Num; j++) {
      if (i != j) {
        EXPECT_NE(MtClsId(EmMtBaseClass(i)), MtClsId(EmMtBaseClass(j)));
      }
    }
  }
}

TEST(Factory, BuildsItsClassesAndRefusesTheOthers) {
  IMtApiIF* obj = reinterpret_cast<IMtApiIF*>(0x1);
  EXPECT_EQ(1u, CreateBaseObject(mtapiid::FromHex("0123456789abcdef0123456789abcdef"), &obj, nullptr));
  EXPECT_EQ(nullptr, obj);
  // The two classes of the function set's table that other modules own.
  for (const TMtApiGuid& cls : {MT_CLSID_FOREIGN9, MT_CLSID_DETECT}) {
    obj = reinterpret_cast<IMtApiIF*>(0x1);
    EXPECT_EQ(1u, CreateBaseObject(cls, &obj, nullptr));
    EXPECT_EQ(nullptr, obj);
  }
  for (int n = 0; n < emMtCls_Num; n++) {
    const EmMtBaseClass cls = static_cast<EmMtBaseClass>(n);
    IMtApiIF* o = nullptr;
    ASSERT_EQ(0u, CreateBaseObject(MtClsId(cls), &o, nullptr)) << cls;
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(1, o->GetRefCount());
    IMtApiIF* q = nullptr;
    EXPECT_EQ(0u, o->QueryInterface(MtIID(cls), &q, 0));
    EXPECT_EQ(o, q);
    EXPECT_EQ(2, o->GetRefCount());
    if (cls != emMtCls_BaseFSet) {
      // A function set answers the generic id with its first object instead.
      EXPECT_EQ(0u, o->QueryInterface(MT_IID_GENERIC, &q, 0));
      EXPECT_EQ(3, o->GetRefCount());
      EXPECT_EQ(2u, o->Release());
    }
    q = reinterpret_cast<IMtApiIF*>(0x1);
    EXPECT_EQ(1u, o->QueryInterface(MT_IID_DETECT, &q, 0));
    EXPECT_EQ(nullptr, q);
    EXPECT_EQ(1u, o->Release());
    EXPECT_EQ(0u, o->Release());
  }
}

// Counts its own destruction.
std::atomic<int> g_destroyed{0};
class Probe : public IMtApiIF {
 public:
  ~Probe() override { g_destroyed++; }
  u32 Init(const u32*) override { return 0; }
  u32 Uninit() override { return 0; }
  u32 QueryInterface(const TMtApiGuid& id, IMtApiIF** out, u32) override {
    return QueryOwn(MT_IID_DETECT, id, out);
  }
};

TEST(RefCount, LastReleaseDeletesAndAPairLeavesTheObjectAlive) {
  g_destroyed = 0;
  IMtApiIF* p = new Probe;
  EXPECT_EQ(1u, p->AddRef());
  EXPECT_EQ(2u, p->AddRef());
  EXPECT_EQ(1u, p->Release());
  EXPECT_EQ(0, g_destroyed.load());
  EXPECT_EQ(1, p->GetRefCount());
  EXPECT_EQ(0u, p->Release());
  EXPECT_EQ(1, g_destroyed.load());
}

TEST(ErrCode, SubmoduleZeroGivesOneOtherwiseTheComposedCode) {
  Probe* p = new Probe;
  p->AddRef();
  EXPECT_EQ(1u, p->MakeErrCode(9));
  p->SetErrSubModule(1);
  EXPECT_EQ(10100009u, p->MakeErrCode(9));
  p->SetErrSubModule(2);
  EXPECT_EQ(10200009u, p->MakeErrCode(9));
  EXPECT_EQ(10100001u, MtApiMakeErrCode(1));
  p->Release();
}

TEST(FunctionSet, TableHoldsTenRowsInOrderAndFindsByExactIdFirst) {
  IMtBaseFSet* fset = Make<IMtBaseFSet>(emMtCls_BaseFSet);
  ASSERT_NE(nullptr, fset);
  const auto& table = fset->GetObjTable();
  ASSERT_EQ(10u, table.size());
  const TMtApiGuid order[10] = {MtIID(emMtCls_Entity), MtIID(emMtCls_User), MtIID(emMtCls_ServiceCtrl),
                                MtIID(emMtCls_ServerLogin), MtIID(emMtCls_Common), MtIID(emMtCls_Network),
                                MtIID(emMtCls_Agent), MtIID(emMtCls_LocDataShare), MT_IID_FOREIGN9,
                                MT_IID_DETECT};
  for (int i = 0; i < 10; i++) EXPECT_EQ(order[i], table[i].tIID) << i;
  // Every row but the two of other modules.
  for (int i = 0; i < 10; i++) EXPECT_EQ(i < 8, table[i].pcObj != nullptr) << i;
  EXPECT_EQ(table[3].pcObj, fset->FindObjectByIID(MtIID(emMtCls_ServerLogin)));
  // The generic id: the first object, not the function set.
  EXPECT_EQ(table[0].pcObj, fset->FindObjectByIID(MT_IID_GENERIC));
  IMtApiIF* out = nullptr;
  EXPECT_EQ(0u, fset->QueryInterface(MT_IID_GENERIC, &out, 0));
  EXPECT_EQ(table[0].pcObj, out);
  out->Release();
  // An empty entry's id gives null.
  EXPECT_EQ(nullptr, fset->FindObjectByIID(MT_IID_DETECT));
  EXPECT_EQ(0u, fset->QueryInterface(MtIID(emMtCls_BaseFSet), &out, 0));
  EXPECT_EQ(fset, out);
  out->Release();
  EXPECT_EQ(0u, fset->Release());

  const u32 remote = 1;
  fset = Make<IMtBaseFSet>(emMtCls_BaseFSet, &remote);
  EXPECT_EQ(MtIID(emMtCls_RmtDataShare), fset->GetObjTable()[7].tIID);
  EXPECT_EQ(MtClsId(emMtCls_RmtDataShare), fset->GetObjTable()[7].tClsId);
  fset->Release();
}

// A function set of two rows: an empty entry for the detect interface, then
// an object that accepts that interface too.
class TwoRowFSet : public IMtFSet {
 public:
  explicit TwoRowFSet(bool withEmptyRow) {
    probe_ = new Probe;
    probe_->AddRef();
    if (withEmptyRow) m_vecObjTable.push_back({MT_CLSID_DETECT, MT_IID_DETECT, nullptr});
    m_vecObjTable.push_back({MT_CLSID_FOREIGN9, MT_IID_FOREIGN9, probe_});
  }
  ~TwoRowFSet() override { ReleaseAllObjects(); }
  u32 Init(const u32*) override { return 0; }
  u32 Uninit() override { return 0; }
  u32 QueryInterface(const TMtApiGuid& id, IMtApiIF** out, u32) override { return QueryOwn(MT_IID_FOREIGN9, id, out); }
  void BuildSubsMsgList() override {}
  Probe* probe_;
};

TEST(FunctionSet, AnExactIdStopsAtItsEmptyEntryEvenWhenALaterObjectAcceptsIt) {
  g_destroyed = 0;
  TwoRowFSet* with = new TwoRowFSet(true);
  with->AddRef();
  // The later object answers the detect id (its own), yet the empty row wins.
  IMtApiIF* out = nullptr;
  ASSERT_EQ(0u, with->probe_->QueryInterface(MT_IID_DETECT, &out, 0));
  EXPECT_EQ(2, with->probe_->GetRefCount());
  out->Release();
  EXPECT_EQ(nullptr, with->FindObjectByIID(MT_IID_DETECT));
  // Any other id walks past the empty row to the first object that accepts it;
  // the result is borrowed.
  EXPECT_EQ(with->probe_, with->FindObjectByIID(MT_IID_GENERIC));
  EXPECT_EQ(with->probe_, with->FindObjectByIID(MT_IID_FOREIGN9));
  EXPECT_EQ(1, with->probe_->GetRefCount());

  // Without the empty row the same id finds the object.
  TwoRowFSet* without = new TwoRowFSet(false);
  without->AddRef();
  EXPECT_EQ(without->probe_, without->FindObjectByIID(MT_IID_DETECT));
  EXPECT_EQ(1, without->probe_->GetRefCount());
  EXPECT_EQ(0u, with->Release());
  EXPECT_EQ(0u, without->Release());
  EXPECT_EQ(2, g_destroyed.load());
}

TEST_F(CaughtTest, UnroutedObjectRefusesToPostWithoutEncoding) {
  IMtServerLogin* login = Make<IMtServerLogin>(emMtCls_ServerLogin);
  LogLines lines;
  EXPECT_EQ(1u, login->LogoutApsSvrCmd());
  EXPECT_TRUE(lines.Has("PostMsgToDispatch() Check Failed  DstNode=0, DstIID=0, MsgID=Ev_MT_BLL_LogoutApsSvr_Cmd"));
  login->SetRouteInfo(0, MAKEIID(110, 1), 0, NEX_INS_ALIAS);
  EXPECT_EQ(1u, login->LogoutApsSvrCmd());
  login->Release();
  dispatch().Settle();
  EXPECT_EQ(0u, dispatch().Count("Ev_MT_BLL_LogoutApsSvr_Cmd"));
}

TEST_F(CaughtTest, TooLargeMessageAndRefusedPostGiveTheirCodes) {
  IMtserviceCtrl* ctrl = Make<IMtserviceCtrl>(emMtCls_ServiceCtrl);
  ctrl->SetRouteInfo(0, MAKEIID(110, 1), 0, MT_API_DISPATCH_IID);
  LogLines lines;
  const std::string big(70000, 'a');
  EXPECT_EQ(10100009u, ctrl->SrvStartCmd(big.c_str()));
  EXPECT_TRUE(lines.Has("PostMsgToDispatch() Encode msg Failed , MsgID=Ev_MT_BLL_SrvStart_Cmd"));
  // An application that does not exist takes no post.
  ctrl->SetDstIID(MAKEIID(4000, 1));
  EXPECT_EQ(10100010u, ctrl->SrvStartCmd("rest"));
  EXPECT_TRUE(lines.Has("PostMsgToDispatch() Send msg Failed , MsgID=Ev_MT_BLL_SrvStart_Cmd"));
  ctrl->SetDstIID(MT_API_DISPATCH_IID);
  EXPECT_EQ(0u, ctrl->SrvStartCmd("rest"));
  ASSERT_TRUE(dispatch().Wait("Ev_MT_BLL_SrvStart_Cmd"));
  EXPECT_EQ(1u, dispatch().Count("Ev_MT_BLL_SrvStart_Cmd"));
  ctrl->Release();
}

TEST_F(CaughtTest, TwoThreadsPostingThroughOneObjectEachSendIntactEnvelopes) {
  IMtserviceCtrl* ctrl = Make<IMtserviceCtrl>(emMtCls_ServiceCtrl);
  ctrl->SetRouteInfo(0, MAKEIID(110, 1), 0, MT_API_DISPATCH_IID);
  const int n = 200;
  auto run = [&](const std::string& alias) {
    for (int i = 0; i < n; i++) EXPECT_EQ(0u, ctrl->SrvStartCmd((alias + std::to_string(i)).c_str()));
  };
  std::thread a(run, std::string(3000, 'a'));
  std::thread b(run, std::string(5000, 'b'));
  a.join();
  b.join();
  ASSERT_TRUE(dispatch().Wait("Ev_MT_BLL_SrvStart_Cmd", 2 * n));
  int as = 0, bs = 0;
  for (const Got& g : dispatch().Named("Ev_MT_BLL_SrvStart_Cmd")) {
    const auto* t = g.Body<mt::TString>();
    ASSERT_NE(nullptr, t);
    const std::string& v = t->value();
    if (v.compare(0, 3000, std::string(3000, 'a')) == 0 && v.size() <= 3003) as++;
    if (v.compare(0, 5000, std::string(5000, 'b')) == 0 && v.size() <= 5003) bs++;
  }
  EXPECT_EQ(n, as);
  EXPECT_EQ(n, bs);
  ctrl->Release();
}

TEST(Observer, NoCallbackGivesOneAndAnEmptyBufferPassesNullData) {
  IMtEntity* e = Make<IMtEntity>(emMtCls_Entity);
  e->SetSrcIID(MAKEIID(110, 3));
  LogLines lines;
  EXPECT_EQ(1u, e->PostMsgToObserver(1035, nullptr, nullptr, 0, 0));
  EXPECT_TRUE(lines.Has("PostMsgToObserver() Post Failed, m_cbNotify Is NULL, SessionID=3, EventID=1035"));
  Observer::Clear();
  e->SetNotifyCallback(&Observer::Callback);
  std::unique_ptr<TMtApiNotifyBuf> buf(new TMtApiNotifyBuf());
  buf->wLen = 0;
  EXPECT_EQ(7u, e->PostMsgToObserver(1036, buf.get()));
  memcpy(buf->abyData, "hello", 5);
  buf->wLen = 5;
  EXPECT_EQ(7u, e->PostMsgToObserver(1037, buf.get()));
  ASSERT_EQ(2u, Observer::All().size());
  Event empty = Observer::All()[0];
  EXPECT_TRUE(empty.null1);
  EXPECT_TRUE(empty.null2);
  EXPECT_EQ(0u, empty.len1);
  EXPECT_EQ(3u, empty.session);
  Event full = Observer::All()[1];
  EXPECT_EQ("hello", full.data1);
  EXPECT_EQ(5u, full.len1);
  EXPECT_TRUE(full.null2);
  EXPECT_EQ(0u, full.len2);
  e->Release();
}

// ---- The module object ------------------------------------------------------------------

std::map<u32, int>& CallbackSets() {
  static std::map<u32, int> m;
  return m;
}
class CountingFSet : public IMtFSet {
 public:
  explicit CountingFSet(u32 id) : id_(id) {}
  u32 Init(const u32*) override { return 0; }
  u32 Uninit() override { return 0; }
  u32 QueryInterface(const TMtApiGuid& id, IMtApiIF** out, u32) override {
    return QueryOwn(MT_IID_FOREIGN9, id, out);
  }
  void BuildSubsMsgList() override {}
  void SetNotifyCallback(MtNotifyCallback cb) override {
    CallbackSets()[id_]++;
    IMtFSet::SetNotifyCallback(cb);
  }
  u32 HandleMsg(CMtMsg*, u32, u32) override { return 0; }
  u32 id_;
};
class TestModule : public IMtApi {
 public:
  u32 Init(const u32*) override { return 0; }
  u32 Uninit() override { return 0; }
  u32 QueryInterface(const TMtApiGuid& id, IMtApiIF** out, u32) override {
    return QueryOwn(MT_IID_DETECT, id, out);
  }
};

TEST(ModuleObject, SessionsCallbacksAndDuplicates) {
  CallbackSets().clear();
  TestModule* m = new TestModule;
  m->AddRef();
  for (u32 id : {1u, 2u, 3u}) {
    auto* f = new CountingFSet(id);
    f->AddRef();
    EXPECT_TRUE(m->AddFSet(id, f));
  }
  auto* dup = new CountingFSet(2);
  dup->AddRef();
  EXPECT_FALSE(m->AddFSet(2, dup));
  dup->Release();
  EXPECT_TRUE(m->IsFSetExist(2));
  EXPECT_FALSE(m->IsFSetExist(4));
  m->SetNotifyCallback(&Observer::Callback);
  EXPECT_EQ((std::map<u32, int>{{1, 1}, {2, 1}, {3, 1}}), CallbackSets());
  CMtMsg msg;
  msg.SetMsgId("Ev_MT_X_Ntf");
  EXPECT_EQ(1u, m->HandleSessionMsg(&msg, 0, 0, 4));
  EXPECT_EQ(0u, m->HandleSessionMsg(&msg, 0, 0, 2));
  EXPECT_EQ(1u, m->HandleSessionMsg(nullptr, 0, 0, 2));
  EXPECT_TRUE(m->SetSessionRouteInfo(3, 0, MAKEIID(110, 3), 0, MT_API_DISPATCH_IID));
  EXPECT_FALSE(m->SetSessionRouteInfo(5, 0, 0, 0, 0));
  EXPECT_EQ(0u, m->ReleaseAllFSets());
  EXPECT_EQ(1u, m->ReleaseAllFSets());
  m->Release();
}

// ---- The subscription, caught where dispatch would be -----------------------------------

TEST_F(CaughtTest, LocalSessionSubscribesTheDesignedNamesOnceAndSendsNoLogin) {
  Init();
  Open();
  ASSERT_TRUE(dispatch().Wait("Ev_MT_Subscribe_Cmd"));
  dispatch().Settle();
  std::vector<Got> subs = dispatch().Named("Ev_MT_Subscribe_Cmd");
  ASSERT_EQ(1u, subs.size());
  // The first post of the session: from its own address straight to dispatch.
  std::vector<disptest::Got> all = dispatch().Raw();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ("Ev_MT_Subscribe_Cmd", all[0].name);
  EXPECT_EQ(MAKEIID(110, 1), all[0].srcIid);
  EXPECT_EQ(1u, all[0].ins);
  EXPECT_EQ(0u, all[0].srcNode);
  EXPECT_EQ(0u, dispatch().Count("Ev_MT_BLL_MTCLogin_Req"));
  const auto* list = subs[0].Body<mt::TSubsMsgID>();
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(228, list->msgid_size());
  EXPECT_EQ("Ev_MT_BLL_MTCAddUser_Ntf", list->msgid(0));
  EXPECT_EQ("Ev_MT_BLL_SetAgcCfg_Ntf", list->msgid(36));
  EXPECT_EQ("Ev_MT_BLL_SetAgcCfg_Ntf", list->msgid(37));
  EXPECT_EQ("Ev_MT_BLL_SetChanInfoRt_Ntf", list->msgid(52));
  EXPECT_EQ("Ev_MT_BLL_SetChanInfoRt_Ntf", list->msgid(53));
  EXPECT_EQ("Ev_MT_BLL_BandwidthTestResult_Ntf", list->msgid(90));
  EXPECT_EQ("Ev_MT_BLL_BandwidthTestResult_Ntf", list->msgid(190));
  EXPECT_EQ("Ev_MT_BLL_ApsLoginResult_Ntf", list->msgid(172));
  EXPECT_EQ("Ev_MT_BLL_RestPlatformAPILogin_Rsp", list->msgid(174));
  EXPECT_EQ("Ev_MT_BLL_SrvStartResult_Ntf", list->msgid(191));
  EXPECT_EQ("Ev_MT_BLL_SetVidEncQcModeCfg_Ntf", list->msgid(227));
  std::map<std::string, int> counts;
  for (const std::string& n : list->msgid()) counts[n]++;
  EXPECT_EQ(225u, counts.size());
  EXPECT_EQ(0u, Observer::Count(1025));
}

TEST_F(CaughtTest, LocalSessionFunctionSetEdges) {
  Init();
  Open();
  std::shared_ptr<const CMtApiSessionSnap> snap = MtApiSessionSnapshot();
  auto* fset = dynamic_cast<IMtBaseFSet*>(snap->Find(1));
  ASSERT_NE(nullptr, fset);
  EXPECT_EQ("0.0.0.0", fset->GetMtIp());
  EXPECT_TRUE(fset->IsConnected());
  EXPECT_TRUE(fset->IsDisconnected());
  // No connection to check against: refused, nothing reported.
  EXPECT_EQ(1u, fset->DisconnectMt(TRUE));
  EXPECT_EQ(0u, Observer::Count(1026));
  // Remote sessions are not built yet.
  EXPECT_EQ(1u, fset->ConnectMt("127.0.0.1", 60001, "u", "p", 0, 1));
}

}  // namespace
}  // namespace apitest
