// Remote sessions against the fake remote terminal (tests/support/remoteterm)
// in a second process on loopback: it checks the login (user name and the
// password's MD5), answers it as its mode says, answers every request of the
// remote data share's table, pushes broadcasts on command and reports every
// message it receives.
#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "api_test_util.h"
#include "remote_terminal.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtutils/mttext.h"
#include "nex/nexnode.h"
#include "nimbotest/loopback.h"
#include "nimbotest/peer_process.h"
#include "remoteterm/fake_terminal.h"
#include "structcfg.pb.h"

namespace apitest {
namespace {

using remoteterm::CTerminal;

const char* const kUser = kTermUser;
const char* const kPassword = kTermPassword;

std::string Md5Hex(const std::string& s) {
  char out[33] = {};
  MtMd5String(s.data(), static_cast<u32>(s.size()), out);
  return out;
}

// ---- The tests ---------------------------------------------------------------------------------

std::vector<u32> NodesInUse() {
  std::vector<u32> v;
  for (u32 n = 1; n <= NexNodeMaxGet(); n++)
    if (NexNodeIsUsed(n)) v.push_back(n);
  return v;
}

class RemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(MT_API_REMOTE_ENV, "1", 1);
    unsetenv(MT_API_REMOTE_ANY_ADDR_ENV);
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = APITEST_MAX_NODES;
    ASSERT_TRUE(NexInitEx(&p));
    Observer::Clear();
    Observer::SetHook(nullptr);
  }
  void TearDown() override {
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    StopFake();
    NexQuit();
    unsetenv(MT_API_REMOTE_ENV);
    unsetenv(MT_API_REMOTE_ANY_ADDR_ENV);
  }
  // The fake terminal in this mode.
  void StartFake(const std::string& mode) { ASSERT_TRUE(fake_.Start(mode)); }
  void StopFake() { fake_.Stop(); }
  void Init() {
    ASSERT_EQ(0u, VtxMt_BSInitalize(1));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    ASSERT_EQ(128u, VtxMt_GetMaxSessionCount());
  }
  u32 Open(u32* id, const char* password = kPassword, const char* ip = "127.0.0.1", const char* user = kUser) {
    *id = 0;
    return VtxMt_CreateSession(id, ip, fake_.Port(), user, password, 1);
  }
  // A login answer of this result posted straight to the session's instance:
  // handled after everything posted to the application before it.
  void Answer(u32 session, u32 result) {
    CMtMsg rsp;
    rsp.SetMsgId("Ev_MT_BLL_MTCLogin_Rsp");
    mt::TU32 r;
    r.set_value(result);
    rsp.AddBody(&r);
    std::string buf;
    rsp.EncodeToString(buf);
    ASSERT_EQ(0u, NexPost(MAKEIID(MT_API_APPID, session), EV_MT_MSG, buf.data(), static_cast<u16>(buf.size())));
  }
  // What the fake received of this name for this session next: "types|values".
  std::string Got(const std::string& name, u32 session, int ms = 10000) { return fake_.Got(name, session, ms); }

  CTerminal fake_;
};

TEST_F(RemoteTest, RemoteModeNeedsItsSetting) {
  unsetenv(MT_API_REMOTE_ENV);
  LogLines lines;
  EXPECT_EQ(1u, VtxMt_BSInitalize(1));
  EXPECT_EQ(0u, VtxMt_IsBSInited());
  EXPECT_TRUE(lines.Has("remote mode needs NIMBO_API_REMOTE=1"));
  setenv(MT_API_REMOTE_ENV, "1", 1);
  EXPECT_EQ(1u, VtxMt_BSInitalize(2));
  EXPECT_EQ(0u, VtxMt_IsBSInited());
  ASSERT_EQ(0u, VtxMt_BSInitalize(1));
  EXPECT_TRUE(lines.Has("remote mode: logins travel as unsalted MD5 digests"));
  EXPECT_EQ(128u, VtxMt_GetMaxSessionCount());
  u32 id = 7;
  EXPECT_EQ(10100011u, VtxMt_CreateSession(&id, "", 60001, kUser, kPassword, 1));
  EXPECT_EQ(10100011u, VtxMt_CreateSession(&id, "127.0.0.1", 60001, "", kPassword, 1));
  EXPECT_EQ(0u, VtxMt_GetSessionCount());
}

TEST_F(RemoteTest, LoginCarriesTheDigestAndItsAnswerReachesTheObserver) {
  StartFake("ok");
  Init();
  LogLines lines;
  u32 good = 0, bad = 0;
  ASSERT_EQ(0u, Open(&good));
  EXPECT_EQ(1u, good);
  EXPECT_EQ("mt.TUserFullInfo|", Got("Ev_MT_BLL_MTCLogin_Req", 1));
  ASSERT_TRUE(fake_.WaitFor("login good"));
  ASSERT_TRUE(Observer::Wait(1025));
  Event e = Observer::Last(1025);
  EXPECT_EQ(1u, e.session);
  EXPECT_EQ(4u, e.len1);
  EXPECT_EQ(1u, e.As1<u32>());
  EXPECT_EQ("mt.TSubsMsgID|", Got("Ev_MT_Subscribe_Cmd", 1));

  ASSERT_EQ(0u, Open(&bad, "wrong"));
  EXPECT_EQ(2u, bad);
  ASSERT_TRUE(fake_.WaitFor("login bad"));
  ASSERT_TRUE(Observer::Wait(1025, 2));
  EXPECT_EQ(2u, Observer::Last(1025).session);
  EXPECT_EQ(0u, Observer::Last(1025).As1<u32>());
  EXPECT_FALSE(lines.Has(kPassword)) << lines.Text();
  EXPECT_FALSE(lines.Has(Md5Hex(kPassword)));

  // The session's function set: its node, its local address, the remote data share.
  std::shared_ptr<const CMtApiSessionSnap> snap = MtApiSessionSnapshot();
  auto* fset = dynamic_cast<IMtBaseFSet*>(snap->Find(1));
  ASSERT_NE(nullptr, fset);
  EXPECT_NE(0u, fset->GetDstNode());
  EXPECT_EQ("127.0.0.1", fset->GetMtIp());
  EXPECT_TRUE(fset->IsConnected());
  EXPECT_FALSE(dynamic_cast<IMtBaseFSet*>(snap->Find(2))->IsConnected());
  EXPECT_EQ(1u, fset->ConnectMt("127.0.0.1", fake_.Port(), kUser, kPassword, 0, 1));
  EXPECT_TRUE(lines.Has("ERR_MTAPI_BS_ALREADY_CONNECTED"));
  IMtDataShare* ds = MtApiQuery<IMtDataShare>(fset, MtIID(emMtCls_LocDataShare));
  ASSERT_NE(nullptr, ds);
  EXPECT_NE(nullptr, dynamic_cast<IMtRmtDataShare*>(ds));
  ds->Release();

  // Requests travel to the terminal: without payload, the image one with three TS32.
  EXPECT_EQ(0u, VtxMt_GetIPQoSCfgReq(1));
  EXPECT_EQ("|", Got("Ev_MT_BLL_GetIPQoSCfg_Req", 1));
  EXPECT_EQ(0u, VtxMt_GetVidImgParamReq(3, -1, 7, 1));
  EXPECT_EQ("mt.TS32,mt.TS32,mt.TS32|3,-1,7", Got("Ev_MT_BLL_GetVidImgParam_Req", 1));
  // Every request row through its own entry point.
  for (u32 i = 0; i < MtDsReqCount(); i++) {
    const TMtDsReqRow* r = MtDsReqAt(i);
    SCOPED_TRACE(r->pchEntry);
    EXPECT_EQ(0u, r->pfCall(2));
    const bool img = std::string(r->pchReq) == "Ev_MT_BLL_GetVidImgParam_Req";
    EXPECT_EQ(img ? "mt.TS32,mt.TS32,mt.TS32|3,-1,7" : "|", Got(r->pchReq, 2));
  }
}

TEST_F(RemoteTest, LosingTheTerminalEndsTheConnectedSessionsOnly) {
  StartFake("ok");
  Init();
  u32 good = 0, bad = 0;
  ASSERT_EQ(0u, Open(&good));
  ASSERT_TRUE(Observer::Wait(1025));
  ASSERT_EQ(0u, Open(&bad, "wrong"));
  ASSERT_TRUE(Observer::Wait(1025, 2));
  fake_.Stop();
  ASSERT_TRUE(Observer::Wait(1026));
  EXPECT_EQ(1u, Observer::Last(1026).session);
  EXPECT_TRUE(Observer::Last(1026).null1);
  // The refused session asked for no notice: it hears nothing (a notice would
  // have been handled before this answer).
  Answer(2, 1);
  ASSERT_TRUE(Observer::Wait(1025, 3));
  EXPECT_EQ(1u, Observer::Count(1026));
  LogLines lines;
  EXPECT_EQ(1u, VtxMt_GetIPQoSCfgReq(1));
  EXPECT_EQ(1u, VtxMt_SrvStartCmd("rest", 1));
  EXPECT_TRUE(lines.Has("PostMsgToDispatch() Check Failed  DstNode=0, DstIID=0, MsgID=Ev_MT_BLL_GetIPQoSCfg_Req"));
  std::shared_ptr<const CMtApiSessionSnap> snap = MtApiSessionSnapshot();
  EXPECT_FALSE(dynamic_cast<IMtBaseFSet*>(snap->Find(1))->IsConnected());
  EXPECT_EQ("0.0.0.0", dynamic_cast<IMtBaseFSet*>(snap->Find(1))->GetMtIp());
  // The sessions stay until destroyed; destroying reports the end once more.
  EXPECT_EQ(2u, VtxMt_GetSessionCount());
  EXPECT_EQ(0u, VtxMt_DestroySession(1));
  EXPECT_EQ(0u, VtxMt_DestroySession(2));
  EXPECT_TRUE(Observer::Wait(1026, 3));
  EXPECT_EQ(3u, Observer::Count(1026));
}

TEST_F(RemoteTest, SessionIdsAreTheSmallestFreeUpToTheMaximum) {
  StartFake("ok");
  Init();
  u32 id = 0;
  // One at a time: the fake's platform keeps 15 connections waiting at most.
  for (u32 want : {1u, 2u, 3u}) {
    ASSERT_EQ(0u, Open(&id));
    EXPECT_EQ(want, id);
    ASSERT_TRUE(fake_.WaitFor("login good"));
  }
  ASSERT_TRUE(Observer::Wait(1025, 3));
  EXPECT_EQ(0u, VtxMt_DestroySession(2));
  ASSERT_TRUE(Observer::Wait(1026));
  EXPECT_EQ(1u, Observer::Count(1026));
  EXPECT_EQ(2u, Observer::Last(1026).session);
  EXPECT_EQ(1u, MtApiCheckSession(2));
  ASSERT_EQ(0u, Open(&id));
  EXPECT_EQ(2u, id);
  ASSERT_TRUE(fake_.WaitFor("login good"));
  for (u32 want = 4; want <= 128; want++) {
    ASSERT_EQ(0u, Open(&id)) << want;
    ASSERT_EQ(want, id);
    ASSERT_TRUE(fake_.WaitFor("login good")) << want;
  }
  EXPECT_EQ(128u, VtxMt_GetSessionCount());
  const std::vector<u32> nodes = NodesInUse();
  EXPECT_EQ(10100003u, Open(&id));
  EXPECT_EQ(nodes, NodesInUse());
  ASSERT_TRUE(Observer::Wait(1025, 129));
  for (const Event& ev : Observer::Of(1025)) EXPECT_EQ(1u, ev.As1<u32>()) << ev.session;
  EXPECT_EQ(0u, MtApiCheckSession(128));
  // The end of the first session 2's node did not reach the second.
  EXPECT_EQ(1u, Observer::Count(1026));

  // A notice of another node leaves a session alone.
  std::shared_ptr<const CMtApiSessionSnap> snap = MtApiSessionSnapshot();
  auto* fset = dynamic_cast<IMtBaseFSet*>(snap->Find(3));
  ASSERT_NE(nullptr, fset);
  const u32 node = fset->GetDstNode();
  const u32 other = node + 1000;
  LogLines lines;
  ASSERT_EQ(0u, NexPost(MAKEIID(MT_API_APPID, 3), NEX_DISCONNECT, &other, sizeof(other)));
  Answer(3, 0);
  ASSERT_TRUE(Observer::Wait(1025, 130));
  EXPECT_EQ(1u, Observer::Count(1026));
  EXPECT_TRUE(fset->IsConnected());
  EXPECT_EQ(node, fset->GetDstNode());
  EXPECT_TRUE(lines.Has("[CMtBaseFSet::OnNodeLost] node " + std::to_string(other) + " is not the session's node"));
  // Its own node's notice ends it.
  ASSERT_EQ(0u, NexPost(MAKEIID(MT_API_APPID, 3), NEX_DISCONNECT, &node, sizeof(node)));
  ASSERT_TRUE(Observer::Wait(1026, 2));
  EXPECT_EQ(3u, Observer::Last(1026).session);
  EXPECT_FALSE(fset->IsConnected());
}

TEST_F(RemoteTest, UnreachableRefusedAndUnsentLoginsCreateNothing) {
  StartFake("ok");
  Init();
  LogLines lines;
  const std::vector<u32> nodes = NodesInUse();
  u32 id = 9;
  // Nothing listens there.
  const u16 closed = nimbotest::FreePort(SOCK_STREAM);
  EXPECT_EQ(1u, VtxMt_CreateSession(&id, "127.0.0.1", closed, kUser, kPassword, 1));
  EXPECT_EQ(0u, id);
  EXPECT_TRUE(lines.Has("[CMtBaseFSet::ConnectMt]ERR_MTAPI_BS_CONNECT_FAILED"));
  EXPECT_TRUE(lines.Has("ConnectMt failed(1)"));
  // Not loopback, not allowed; nor a name, nor an undefined terminal type.
  EXPECT_EQ(1u, Open(&id, kPassword, "192.0.2.7"));
  EXPECT_TRUE(lines.Has("192.0.2.7 is not on loopback; remote terminals elsewhere need NIMBO_API_REMOTE_ANY_ADDR=1"));
  EXPECT_EQ(1u, Open(&id, kPassword, "localhost"));
  EXPECT_EQ(1u, VtxMt_CreateSession(&id, "127.0.0.1", fake_.Port(), kUser, kPassword, 9));
  // A login that does not encode: its node is closed again.
  const std::string huge(40000, 'u');
  EXPECT_EQ(1u, Open(&id, kPassword, "127.0.0.1", huge.c_str()));
  EXPECT_TRUE(lines.Has("[CMtBaseFSet::ConnectMt]MtLoginReq failed(1)"));
  ASSERT_TRUE(fake_.WaitFor("node "));
  EXPECT_TRUE(Eventually([&] { return NodesInUse() == nodes; }));
  EXPECT_EQ(0u, VtxMt_GetSessionCount());
  // Allowed elsewhere: the connection is tried and said to be unencrypted.
  setenv(MT_API_REMOTE_ANY_ADDR_ENV, "1", 1);
  EXPECT_EQ(1u, Open(&id, kPassword, "192.0.2.7"));
  EXPECT_TRUE(lines.Has("192.0.2.7 is not on loopback: the login digest and every message travel unencrypted"));
  // The API still serves.
  ASSERT_EQ(0u, Open(&id));
  EXPECT_EQ(1u, id);
  ASSERT_TRUE(Observer::Wait(1025));
}

struct BadPeer {
  const char* mode;
  size_t logins;  // 1025 events that come
};

TEST_F(RemoteTest, AMisbehavingTerminalLeavesTheApiServing) {
  for (const BadPeer& b : {BadPeer{"garbage", 1}, BadPeer{"twice", 2}, BadPeer{"drop", 0}}) {
    SCOPED_TRACE(b.mode);
    Observer::Clear();
    StartFake(b.mode);
    Init();
    const u32 badBefore = MtAbstractInsBadMsgGet();
    u32 id = 0;
    ASSERT_EQ(0u, Open(&id));
    ASSERT_TRUE(fake_.WaitFor("login good"));
    if (b.logins > 0) {
      ASSERT_TRUE(Observer::Wait(1025, b.logins));
    }
    EXPECT_FALSE(Observer::Wait(1025, b.logins + 1, 300));
    for (const Event& e : Observer::Of(1025)) EXPECT_EQ(1u, e.As1<u32>());
    if (std::string(b.mode) == "garbage") {
      EXPECT_GT(MtAbstractInsBadMsgGet(), badBefore);
    }
    // The session is there and goes as any other.
    EXPECT_EQ(1u, VtxMt_GetSessionCount());
    EXPECT_EQ(0u, VtxMt_DestroySession(1));
    EXPECT_EQ(0u, VtxMt_GetSessionCount());
    EXPECT_EQ(0u, VtxMt_BSUninitalize());
    StopFake();
  }
}

// The remote data share: answers and broadcasts of the terminal fill its
// cache, and every request of the table is answered.
TEST_F(RemoteTest, AnswersFillTheCacheAndBroadcastsKeepItCurrent) {
  StartFake("ok");
  Init();
  u32 id = 0;
  ASSERT_EQ(0u, Open(&id));
  ASSERT_TRUE(Observer::Wait(1025, 1, 15000));
  ASSERT_EQ(1u, Observer::Last(1025).As1<u32>());
  // A request, its answer, its event, the getter.
  EXPECT_EQ(0u, VtxMt_GetIPQoSCfgReq(1));
  EXPECT_EQ("|", fake_.Got("Ev_MT_BLL_GetIPQoSCfg_Req", 1));
  ASSERT_TRUE(Observer::Wait(1058, 1, 15000));
  TMTIPQoS_Api rec;
  memset(&rec, 0x5a, sizeof(rec));
  EXPECT_EQ(0u, VtxMt_GetIPQoSCfg(&rec, 1));
  EXPECT_EQ(Observer::Last(1058).data1, std::string(reinterpret_cast<char*>(&rec), sizeof(rec)));
  EXPECT_EQ(sizeof(rec), Observer::Last(1058).len1);
  EXPECT_EQ(1u, static_cast<u32>(rec.emQosType));

  // A broadcast.
  mt::TU32 mtu;
  mtu.set_value(1500);
  fake_.Push("Ev_MT_BLL_SetMTUCfg_Ntf", "mt.TU32", mtu.SerializeAsString());
  ASSERT_TRUE(Observer::Wait(1059, 1, 15000));
  EXPECT_EQ(1500u, Observer::Last(1059).As1<u32>());
  u32 got = 0;
  EXPECT_EQ(0u, VtxMt_GetMTUCfg(&got, 1));
  EXPECT_EQ(1500u, got);

  // A broadcast of the wrong type changes nothing: the MTU one after it has
  // come through the same road, so the other would have been handled first.
  fake_.PushWrongType("Ev_MT_BLL_SetIPQoSCfg_Ntf");
  mtu.set_value(1400);
  fake_.Push("Ev_MT_BLL_SetMTUCfg_Ntf", "mt.TU32", mtu.SerializeAsString());
  ASSERT_TRUE(Observer::Wait(1059, 2, 15000));
  EXPECT_EQ(0u, Observer::Count(1057));
  TMTIPQoS_Api after;
  EXPECT_EQ(0u, VtxMt_GetIPQoSCfg(&after, 1));
  EXPECT_EQ(0, memcmp(&rec, &after, sizeof(rec)));

  // The terminal goes away: the session hears its end, a request finds no
  // route, and the getters serve the last values.
  fake_.Stop();
  ASSERT_TRUE(Observer::Wait(1026, 1, 15000));
  EXPECT_EQ(1u, VtxMt_GetIPQoSCfgReq(1));
  got = 0;
  EXPECT_EQ(0u, VtxMt_GetMTUCfg(&got, 1));
  EXPECT_EQ(1400u, got);
  memset(&after, 0, sizeof(after));
  EXPECT_EQ(0u, VtxMt_GetIPQoSCfg(&after, 1));
  EXPECT_EQ(0, memcmp(&rec, &after, sizeof(rec)));
}

TEST_F(RemoteTest, EveryRequestOfTheTableIsAnsweredAndAnnounced) {
  StartFake("ok");
  Init();
  u32 id = 0;
  ASSERT_EQ(0u, Open(&id));
  ASSERT_TRUE(Observer::Wait(1025, 1, 15000));
  ASSERT_EQ(1u, Observer::Last(1025).As1<u32>());
  for (u32 i = 0; i < MtDsReqCount(); i++) {
    const TMtDsReqRow* r = MtDsReqAt(i);
    SCOPED_TRACE(r->pchEntry);
    const size_t before = Observer::Count(r->dwEvent);
    EXPECT_EQ(0u, r->pfCall(1));
    ASSERT_TRUE(Observer::Wait(r->dwEvent, before + 1, 15000));
  }
  const Event img = Observer::Last(1371);
  ASSERT_EQ(16u, img.len1);
  const s32 want[4] = {-5, -5, -5, -5};
  EXPECT_EQ(0, memcmp(want, img.data1.data(), sizeof(want)));
}

}  // namespace

NIMBO_FAKE_TERMINAL_TEST(&ConfigureRmtTerminal)

}  // namespace apitest
