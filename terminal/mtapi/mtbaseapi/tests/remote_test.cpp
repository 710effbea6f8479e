// Remote sessions against a fake terminal in a second process on loopback:
// a platform that listens for nodes and runs a stand-in "dispatch" (app 106)
// which checks the login (user name and the password's MD5), answers it as
// its mode says and reports every message it receives on a pipe.
#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "api_test_util.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtutils/mttext.h"
#include "nex/nexnode.h"
#include "nimbotest/loopback.h"
#include "nimbotest/peer_process.h"
#include "nimbotest/text_client.h"
#include "structcfg.pb.h"

namespace apitest {
namespace {

const char kFakeEnv[] = "MTAPI_FAKE_TERMINAL";
constexpr int kReportFd = 3;
const char kUser[] = "alice";
const char kPassword[] = "secret-Pw-9";

// ---- The fake terminal (runs in the peer process) --------------------------------------------

std::string Md5Hex(const std::string& s) {
  char out[33] = {};
  MtMd5String(s.data(), static_cast<u32>(s.size()), out);
  return out;
}

bool IsLowerHex32(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void Report(const std::string& line) {
  const std::string l = line + "\n";
  if (write(kReportFd, l.data(), l.size()) < 0) _exit(3);
}

std::string& Mode() {
  static std::string m;
  return m;
}

void PostTo(u32 iid, u32 node, const CMtMsg& msg) {
  std::string buf;
  msg.EncodeToString(buf);
  NexPost(iid, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), node, MAKEIID(106, 1), 0);
}

class CFakeDispatchIns : public CAbstractIns {
 public:
  BOOL32 MessageProc(CMtMsg* m, u32 srcIid, u32 srcNode) override {
    std::string types, values;
    for (u32 i = 0; i < m->GetBodyNum(); i++) {
      google::protobuf::Message* b = m->GetBody(i);
      types += std::string(i ? "," : "") + b->GetDescriptor()->full_name();
      if (auto* s = dynamic_cast<mt::TS32*>(b)) values += std::string(values.empty() ? "" : ",") + std::to_string(s->value());
    }
    Report("got " + m->GetMsgId() + "|" + std::to_string(GETINS(srcIid)) + "|" + types + "|" + values);
    if (m->GetMsgId() != "Ev_MT_BLL_MTCLogin_Req") return TRUE;
    auto* user = dynamic_cast<mt::TUserFullInfo*>(m->GetBody(0));
    const bool good = user != nullptr && user->user_name() == kUser && IsLowerHex32(user->password()) &&
                      user->password() == Md5Hex(kPassword) && user->mtc_type() == mt::emMtcT;
    Report(std::string("login ") + (good ? "good" : "bad"));
    if (Mode() == "drop") {
      NexDisconnectTcpNode(srcNode);
      return TRUE;
    }
    if (Mode() == "garbage") {
      const char junk[] = "\xff\xfe not an envelope";
      NexPost(srcIid, EV_MT_MSG, junk, sizeof(junk), srcNode, MAKEIID(106, 1), 0);
    }
    CMtMsg rsp;
    rsp.SetMsgId("Ev_MT_BLL_MTCLogin_Rsp");
    mt::TU32 result;
    result.set_value(good ? 0 : 1);
    rsp.AddBody(&result);
    PostTo(srcIid, srcNode, rsp);
    if (Mode() == "twice") PostTo(srcIid, srcNode, rsp);
    return TRUE;
  }
};
typedef zTemplate<CFakeDispatchIns, 1, CAppNoData> CFakeDispatchApp;

int OnAccept(u32 node, u16*, u32, u16) {
  Report("node " + std::to_string(node));
  return 1;
}

TEST(FakeTerminal, DISABLED_Run) {
  const char* mode = getenv(kFakeEnv);
  if (mode == nullptr) GTEST_SKIP();
  Mode() = mode;
  InitMtMsgLib();
  TNexInitParam p;
  NexInitParamSetDefault(&p);
  p.dwMaxNodes = APITEST_MAX_NODES;
  ASSERT_TRUE(NexInitEx(&p));
  static CFakeDispatchApp* app = new CFakeDispatchApp;
  ASSERT_TRUE(CreateApp(app, "dispatch", 106, 80, 2048, 204800, 0));
  const int fd = NexCreateTcpNodeV4(htonl(INADDR_LOOPBACK), 0, TRUE, &OnAccept);
  ASSERT_GE(fd, 0);
  Report("port " + std::to_string(nimbotest::BoundPort(fd)));
  // Until the parent kills it or ends; at most a minute.
  const pid_t parent = getppid();
  nimbotest::Eventually([&] { return getppid() != parent; }, 60000);
  _exit(0);
}

// ---- The tests (parent process) ---------------------------------------------------------------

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
  // The fake terminal in this mode; its port.
  void StartFake(const std::string& mode) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_ = nimbotest::SpawnSelf("mtapi_fake_terminal", "FakeTerminal.DISABLED_Run", kFakeEnv, mode, fds[1],
                                kReportFd);
    close(fds[1]);
    ASSERT_GT(pid_, 0);
    pipe_ = fds[0];
    fake_.Reset(pipe_);
    ASSERT_TRUE(fake_.WaitFor("port ", 15000));
    port_ = static_cast<u16>(std::stoi(fake_.RestOfLine()));
    ASSERT_NE(0, port_);
  }
  void StopFake() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      nimbotest::ReapPeer(pid_, 5000);
      pid_ = -1;
    }
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
  }
  void Init() {
    ASSERT_EQ(0u, VtxMt_BSInitalize(1));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    ASSERT_EQ(128u, VtxMt_GetMaxSessionCount());
  }
  u32 Open(u32* id, const char* password = kPassword, const char* ip = "127.0.0.1", const char* user = kUser) {
    *id = 0;
    return VtxMt_CreateSession(id, ip, port_, user, password, 1);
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
  std::string Got(const std::string& name, u32 session, int ms = 10000) {
    const std::string head = "got " + name + "|" + std::to_string(session) + "|";
    if (!fake_.WaitFor(head, ms)) return "<nothing>";
    return fake_.RestOfLine();
  }

  pid_t pid_ = -1;
  int pipe_ = -1;
  u16 port_ = 0;
  nimbotest::TextReader fake_;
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
  EXPECT_EQ(1u, fset->ConnectMt("127.0.0.1", port_, kUser, kPassword, 0, 1));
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
  kill(pid_, SIGKILL);
  nimbotest::ReapPeer(pid_, 5000);
  pid_ = -1;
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
  EXPECT_EQ(1u, VtxMt_CreateSession(&id, "127.0.0.1", port_, kUser, kPassword, 9));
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

}  // namespace
}  // namespace apitest
