// The bridge's requests of the base module on the real API, bus and
// data-share store: every configuration, login and service-control request
// reaches the bus as its entry point posts it (or refuses it), with the
// caller's session or session 1 as the method says; getters fill the
// caller's record from the store; events of the API reach the shell.
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "bridge/mtconfigctrl.h"
#include "bridge/mtdevicectrls.h"
#include "bridge/mtloginctrl.h"
#include "bridge_test_util.h"
#include "mtbaseapi/mtbaseobjs.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtdss/mtdss.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace bridgetest {
namespace {

using apitest::Got;

// No session of that id exists.
constexpr u32 kNoSession = 5;

// Looks at every byte of the object, padding included. A getter that reset only the named fields
// could leave filler in the padding and would not count as having cleared the record.
template <class T>
bool AllZero(const T* pt) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pt);
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// Linear search by the full entry name. Callers add the prefix to the method name, so GetMTUCfg is
// looked up as "VtxMt_GetMTUCfg". An unknown name gives null, which the tests assert against
// before using the row.
const TMtDsEntryRow* DsEntry(const std::string& strEntry) {
  for (u32 i = 0; i < MtDsEntryCount(); ++i) {
    if (strEntry == MtDsEntryAt(i)->pchEntry) return MtDsEntryAt(i);
  }
  return nullptr;
}

// What the push-server fakes saw.
std::vector<u32>* g_pvecPush = nullptr;

// The messages of the families that are code (7, 8) and of the login
// controller, as their entry points post them.
const char* const kOwnMessages[] = {"Ev_MT_BLL_ImportCACert_Cmd",
                                    "Ev_MT_BLL_ExportCACert_Req",
                                    "Ev_MT_BLL_QueryCACertInfo_Req",
                                    "Ev_MT_BLL_GetCACertIDList_Req",
                                    "Ev_MT_BLL_ExportCACertByID_Req",
                                    "Ev_MT_BLL_DeleteCACertByID_Req",
                                    "Ev_MT_BLL_EnterDynamicPassword_Cmd",
                                    "Ev_MT_BLL_CancelStrongAut_Cmd",
                                    "Ev_MT_BLL_ResumeVeltCaCert_Cmd",
                                    "Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd",
                                    "Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req",
                                    "Ev_MT_BLL_Agent_Report_Exception_Log_Cmd",
                                    "Ev_MT_BLL_Agent_SetPackLogInfo_Cmd",
                                    "Ev_MT_BLL_Agent_StartUploadLog_Req",
                                    "Ev_MT_BLL_Agent_PackFileState_Req",
                                    "Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd",
                                    "Ev_MT_BLL_LoginApsSvr_Cmd",
                                    "Ev_MT_BLL_LogoutApsSvr_Cmd",
                                    "Ev_MT_BLL_RestPlatformAPILogin_Req",
                                    "Ev_MT_BLL_RestPlatformAPILogOut_Cmd",
                                    "Ev_MT_BLL_RestUpdatePassword_Req",
                                    "Ev_MT_BLL_AgentLogOut_Cmd",
                                    "Ev_MT_BLL_SrvUnBind_Cmd",
                                    "Ev_MT_BLL_NetInfo_Ntf"};

// Puts a bridge entity, a data-share server with its client and a bus subscription on top of the
// API session test. A test calls a controller through C() or E() and then reads from Posted() what
// arrived on the bus. The push-server requests do not use the bus; they end in vecPush_.
class BridgeApiTest : public apitest::SessionTest {
 protected:
  void SetUp() override {
    apitest::SessionTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // setup would go on with a half-built session.
    if (HasFatalFailure()) return;
    u16 wPort = 0;
    // InitDSS reports the server's port through wPort and the client is started with it, so the
    // server has to come first.
    ASSERT_EQ(1, InitDSS(&wPort));
    InitDSSClient(wPort);
    // OwnGettersReadTheStore switches the store off, so both setup and teardown switch it on again
    // and no test depends on which one ran before.
    MtDssSetDisabled(0);
    // Created before the callback is set, because MtApiNotifyCallback drops events while there is
    // no entity.
    CreateMtEntity();
    // The bridge's observer, behind the API tests' own (whose records Drain
    // waits on).
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(
                      [](u32 id, const void* p1, const void* p2, u32 l1, u32 l2, u32 s) {
                        apitest::Observer::Callback(id, p1, p2, l1, l2, s);
                        return MtApiNotifyCallback(id, p1, p2, l1, l2, s);
                      }));
    // The fakes below are lambdas without captures, as plain function pointers require, so they
    // reach the fixture's vector through this global.
    g_pvecPush = &vecPush_;
    TMtBridgeOps ops{};
    ops.pf_VtxMt_PushSrvLoginReq = [](const TMTPushSrvReq_Api*, u32 s) {
      g_pvecPush->push_back(s);
      return 0u;
    };
    ops.pf_VtxMt_PushSrvLogoutReq = [](const TMTPushSrvReq_Api*, u32 s) {
      // The added 100 lets one vector tell the two requests apart: on session 1 a login records 1
      // and a logout 101.
      g_pvecPush->push_back(100 + s);
      return 0u;
    };
    MtBrSetOps(&ops);
    // Names are gathered from three sources: the list above, the command entries and the request
    // table. The set merges duplicates, so each name is subscribed once.
    std::set<std::string> setNames(std::begin(kOwnMessages), std::end(kOwnMessages));
    for (u32 i = 0; i < MtDsEntryCount(); ++i) {
      if (MtDsEntryAt(i)->emKind == emMtDsCommand) setNames.insert(MtDsEntryAt(i)->pchMsg);
    }
    // The remote requests are subscribed although the tests expect none of them. Without the
    // subscription, a test that sees nothing on the bus would prove nothing.
    for (u32 i = 0; i < MtDsReqCount(); ++i) setNames.insert(MtDsReqAt(i)->pchReq);
    service().Subscribe(std::vector<std::string>(setNames.begin(), setNames.end()));
    service().Clear();
  }
  void TearDown() override {
    MtDssSetDisabled(0);
    QuitDSS();
    apitest::SessionTest::TearDown();
    // The drain runs while the entity still exists. After it the fakes are taken out, and only
    // then does the pointer they write through become null.
    bridgetest::Drain();
    DestroyMtEntity();
    MtBrSetOps(nullptr);
    g_pvecPush = nullptr;
  }
  // E and C dereference the global entity unchecked, so they may be used only between SetUp and
  // TearDown.
  CMtEntityCtrl& E() { return *MtEntityPtr(); }
  CConfigCtrl& C() { return *MtEntityPtr()->GetConfigCtrl(); }
  template <class T>
  void Store(const char* pchKey, const T& tMsg) {
    // A fatal assertion in a helper leaves only the helper. The calling test goes on, and the
    // streamed key tells which value could not be stored.
    ASSERT_EQ(0, mtDscSetData(pchKey, &tMsg)) << pchKey;
  }
  // What reached the service since the last Clear, after everything posted
  // before has been routed.
  std::vector<Got> Posted() {
    service().Settle();
    std::vector<Got> vec;
    for (const Got& g : service().All()) {
      // Settling puts messages of its own on the bus. Comparing the position with 0 drops just the
      // names that start with the marker; a name without it gives npos and is kept.
      if (g.name.find("Ev_MT_ApiTestSettle") != 0) vec.push_back(g);
    }
    return vec;
  }

  // Sessions seen by the push-server fakes, in call order, with 100 added for a logout.
  std::vector<u32> vecPush_;
  ConsoleLines console_;
};

// ---- Families 1 to 6 ---------------------------------------------------------------------

struct TRowCase {
  // The method's bare name, without the "VtxMt_" prefix under which the entry tables list it.
  const char* pchMethod;
  // Calls the method with s as the session. Rows whose method takes no session ignore s.
  u32 (*pfCall)(CConfigCtrl& c, u32 s);
  // True when the method works on session 1 whatever session is passed. It follows from the row's
  // macro: the kinds with a 1 in their name set it.
  bool bSession1;
};

// Setters with zero records, zero values and empty texts.
const TRowCase kSetters[] = {
#define MTCFG_SET_REC(f, n, T) \
  {#n, [](CConfigCtrl& c, u32 s) { return c.n(std::make_unique<T>().get(), s); }, false},
#define MTCFG_SET_VAL(f, n, T) {#n, [](CConfigCtrl& c, u32 s) { return c.n(T{}, s); }, false},
#define MTCFG_SET1_REC(f, n, T) \
  {#n, [](CConfigCtrl& c, u32 s) { return c.n(std::make_unique<T>().get(), s); }, true},
#define MTCFG_SET1_VAL(f, n, T) {#n, [](CConfigCtrl& c, u32 s) { return c.n(T{}, s); }, true},
#define MTCFG_SET1_TEXT(f, n) {#n, [](CConfigCtrl& c, u32 s) { return c.n("", s); }, true},
#define MTCFG_GET_REC(f, n, T)
#define MTCFG_GET_VAL(f, n, T)
#define MTCFG_GET1_REC(f, n, T)
#define MTCFG_GET1_VAL(f, n, T)
#define MTCFG_REQ(f, n)
#define MTCFG_REQ1(f, n)
#include "bridge/rec/mtcfgrequests.def"
// The rows' macros go again.
#include "bridge/mtcfgundef.inc"
};

// Getters into a record filled with 0x5A first: 0 when the call left it all
// zero, else 1, in the upper bit of the result.
#define MTBRT_GET(n, T, s1)                                 \
  {#n,                                                      \
   [](CConfigCtrl& c, u32 s) {                              \
     auto pt = std::make_unique<T>();                       \
     std::memset(pt.get(), 0x5A, sizeof(T));                \
     const u32 dwRet = c.n(pt.get(), s);                    \
     return dwRet | (AllZero(pt.get()) ? 0u : 0x80000000u); \
   },                                                       \
   s1},
// Macros of the other row kinds expand to nothing, so the shared list yields only getters here.
// Each kind still needs a definition, or its rows would not compile.
const TRowCase kGetters[] = {
#define MTCFG_SET_REC(f, n, T)
#define MTCFG_SET_VAL(f, n, T)
#define MTCFG_SET1_REC(f, n, T)
#define MTCFG_SET1_VAL(f, n, T)
#define MTCFG_SET1_TEXT(f, n)
#define MTCFG_GET_REC(f, n, T) MTBRT_GET(n, T, false)
#define MTCFG_GET_VAL(f, n, T) MTBRT_GET(n, T, false)
#define MTCFG_GET1_REC(f, n, T) MTBRT_GET(n, T, true)
#define MTCFG_GET1_VAL(f, n, T) MTBRT_GET(n, T, true)
#define MTCFG_REQ(f, n)
#define MTCFG_REQ1(f, n)
#include "bridge/rec/mtcfgrequests.def"
// The rows' macros go again.
#include "bridge/mtcfgundef.inc"
};
#undef MTBRT_GET

// The methods of MTCFG_REQ1 rows take no session at all, so their lambdas leave the second
// parameter unnamed.
const TRowCase kRemoteRequests[] = {
#define MTCFG_SET_REC(f, n, T)
#define MTCFG_SET_VAL(f, n, T)
#define MTCFG_SET1_REC(f, n, T)
#define MTCFG_SET1_VAL(f, n, T)
#define MTCFG_SET1_TEXT(f, n)
#define MTCFG_GET_REC(f, n, T)
#define MTCFG_GET_VAL(f, n, T)
#define MTCFG_GET1_REC(f, n, T)
#define MTCFG_GET1_VAL(f, n, T)
#define MTCFG_REQ(f, n) {#n, [](CConfigCtrl& c, u32 s) { return c.n(s); }, false},
#define MTCFG_REQ1(f, n) {#n, [](CConfigCtrl& c, u32) { return c.n(); }, true},
#include "bridge/rec/mtcfgrequests.def"
// The rows' macros go again.
#include "bridge/mtcfgundef.inc"
};

// Runs every setter twice. The pass on a missing session shows which setters ignore the caller's
// session; the pass on session 1 checks that each accepted call puts exactly one message, the
// right one, on the bus.
TEST_F(BridgeApiTest, EverySetterPostsItsEntryPointsCommandOnItsSession) {
  // The sum is 83. A setter row added to or removed from the list fails here, so the expected
  // count has to change with it.
  ASSERT_EQ(45u + 32u + 6u, sizeof kSetters / sizeof kSetters[0]);
  // A session nobody opened: only the session-1 members post.
  std::set<std::string> setSession1;
  for (const TRowCase& t : kSetters) {
    const TMtDsEntryRow* ptRow = DsEntry(std::string("VtxMt_") + t.pchMethod);
    ASSERT_NE(nullptr, ptRow) << t.pchMethod;
    ASSERT_EQ(emMtDsCommand, ptRow->emKind) << t.pchMethod;
    EXPECT_TRUE(ptRow->bBridge) << t.pchMethod;
    const u32 dwRet = t.pfCall(C(), kNoSession);
    if (t.bSession1) {
      // A session-1 setter ignores the missing session, so it either posts and returns 0 or has
      // its record refused. Only the accepted ones are expected on the bus.
      EXPECT_TRUE(dwRet == 0 || dwRet == 10100012u) << t.pchMethod << " " << dwRet;
      if (dwRet == 0) setSession1.insert(ptRow->pchMsg);
    } else {
      // The other setters hand session 5 on and get 1 back; the set comparison below shows that
      // they posted nothing.
      EXPECT_EQ(1u, dwRet) << t.pchMethod;
    }
  }
  std::set<std::string> setGot;
  for (const Got& g : Posted()) setGot.insert(g.name);
  // Keeps the comparison below from passing on two empty sets.
  EXPECT_FALSE(setSession1.empty());
  // Sets ignore order and repetition. That each call posts just once is checked in the second
  // pass.
  EXPECT_EQ(setSession1, setGot);

  size_t dwSent = 0;
  for (const TRowCase& t : kSetters) {
    SCOPED_TRACE(t.pchMethod);
    const TMtDsEntryRow* ptRow = DsEntry(std::string("VtxMt_") + t.pchMethod);
    // Emptied before each call, so whatever Posted returns belongs to this row alone.
    service().Clear();
    const u32 dwRet = t.pfCall(C(), 1);
    // Zeroed records may hold enumeration numbers the schema lacks: refused.
    ASSERT_TRUE(dwRet == 0 || dwRet == 10100012u) << dwRet;
    const std::vector<Got> vec = Posted();
    // A refusal has to come before the post, so a refused call must leave the bus empty.
    if (dwRet != 0) {
      EXPECT_TRUE(vec.empty());
      continue;
    }
    ++dwSent;
    ASSERT_EQ(1u, vec.size());
    EXPECT_EQ(ptRow->pchMsg, vec[0].name);
    EXPECT_EQ(apitest::ApiSession(1), vec[0].session);
  }
  // With 83 setters this allows at most 12 refusals. Without the bound, a change that made nearly
  // every record be refused would slip through the continue above.
  EXPECT_GT(dwSent, 70u);
}

// Each call returns two facts in one number: the getter's result in the lower bits and, in the top
// bit, whether anything but zero was left in the record.
TEST_F(BridgeApiTest, GettersAnswerOnTheirSessionAndClearTheRecordWhenTheyFail) {
  // The sum is 106, counted from the same list as the setters.
  ASSERT_EQ(21u + 85u, sizeof kGetters / sizeof kGetters[0]);
  for (const TRowCase& t : kGetters) {
    SCOPED_TRACE(t.pchMethod);
    const TMtDsEntryRow* ptRow = DsEntry(std::string("VtxMt_") + t.pchMethod);
    ASSERT_NE(nullptr, ptRow);
    EXPECT_EQ(emMtDsGetter, ptRow->emKind);
    EXPECT_TRUE(ptRow->bBridge);
    const u32 dwOther = t.pfCall(C(), kNoSession);
    if (t.bSession1) {
      // Session 1 is read whatever the caller passes.
      EXPECT_EQ(t.pfCall(C(), 1), dwOther);
    } else {
      // Comparing the whole number checks both facts at once: result 1 and a cleared record. Had
      // the 0x5A filler survived, the value would be 0x80000001.
      EXPECT_EQ(1u, dwOther);
    }
    // The local session answers, whether or not the store has the key.
    EXPECT_EQ(0u, t.pfCall(C(), 1) & 0x7FFFFFFFu);
  }
  // Getters read the store directly, so none of these calls may show up on the bus.
  EXPECT_TRUE(Posted().empty());
}

TEST_F(BridgeApiTest, RemoteRequestsOnTheLocalSessionPostNothing) {
  // These 107 rows, the 83 setters and the 106 getters make up the 296 rows of the list.
  ASSERT_EQ(104u + 3u, sizeof kRemoteRequests / sizeof kRemoteRequests[0]);
  for (const TRowCase& t : kRemoteRequests) {
    bool bFound = false;
    // SetUp subscribes to the messages of this same table. A method missing from it could post
    // unseen, and the empty bus at the end would say nothing about it.
    for (u32 i = 0; i < MtDsReqCount(); ++i)
      bFound |= std::string("VtxMt_") + t.pchMethod == MtDsReqAt(i)->pchEntry;
    EXPECT_TRUE(bFound) << t.pchMethod;
    // The session exists but is local, and the request is still turned down with 1, the same
    // result as for a session that does not exist.
    EXPECT_EQ(1u, t.pfCall(C(), 1)) << t.pchMethod;
    EXPECT_EQ(1u, t.pfCall(C(), kNoSession)) << t.pchMethod;
  }
  EXPECT_TRUE(Posted().empty());
}

// Family 5 fills the caller's value from the store; family 4 as well.
TEST_F(BridgeApiTest, GettersFillTheCallersRecordFromTheStore) {
  // Every value stored here differs from what the caller's variable holds before the call, so a
  // getter that wrote nothing could not pass.
  mt::TU32 tMtu;
  tMtu.set_value(1500);
  Store("emMt_Cfg_MTU", tMtu);
  mt::TBOOL32 tOn;
  tOn.set_value(true);
  Store("emMt_Cfg_Ans", tOn);
  mt::TMTIPQoS tQos;
  tQos.set_qos_type(mt::emIPPrecedence);
  tQos.mutable_param_ip_precedence()->set_audio(5);
  Store("emMt_Cfg_IPQoS", tQos);
  mt::TMtPlatformApiAddr tApi;
  tApi.set_ip(0x0A000001);
  tApi.set_port(443);
  Store("emMt_Rt_PlatformApi", tApi);
  // The two ports differ on purpose: the result 5061 shows that the TLS port is the one handed
  // out, not 5060.
  mt::TMtCsvAddr tCsv;
  tCsv.set_ip(0x0A000002);
  tCsv.set_port(5060);
  tCsv.set_tls_port(5061);
  Store("emMt_Rt_Csv", tCsv);

  u32 dwMtu = 0;
  EXPECT_EQ(0u, C().GetMTUCfg(&dwMtu, 1));
  EXPECT_EQ(1500u, dwMtu);
  BOOL32 bAns = FALSE;
  EXPECT_EQ(0u, C().GetAnsCfg(&bAns, 1));
  EXPECT_EQ(TRUE, bAns);
  TMTIPQoS_Api tQosApi;
  // The filler makes untouched fields visible. The stored message sets only the precedence part,
  // so the zero expected in tParamDiffService shows that the getter clears what the message lacks.
  std::memset(&tQosApi, 0x7E, sizeof tQosApi);
  EXPECT_EQ(0u, C().GetIPQoSCfg(&tQosApi, 1));
  EXPECT_EQ(static_cast<s32>(mt::emIPPrecedence), tQosApi.emQosType);
  EXPECT_EQ(5u, tQosApi.tParamIpPrecedence.dwAudio);
  EXPECT_EQ(0u, tQosApi.tParamDiffService.dwAudio);
  TMtPlatformApiAddr_Api tApiAddr{};
  EXPECT_EQ(0u, C().GetPlatformApiRt(&tApiAddr, 1));
  EXPECT_EQ(0x0A000001u, tApiAddr.dwIp);
  EXPECT_EQ(443u, tApiAddr.dwPort);
  // The signalling server on its TLS port, read on session 1 for any caller.
  TNetAddr_Api tAddr{};
  // The same call on session 5 would fail for a getter that honours the caller's session, as the
  // MTU getter does.
  EXPECT_EQ(0u, C().GetCsvRt(&tAddr, kNoSession));
  EXPECT_EQ(0x0A000002u, tAddr.dwIp);
  EXPECT_EQ(5061u, tAddr.dwPort);
  // A stored value that does not parse gives the getter's fallback.
  ASSERT_EQ(0, SetData("emMt_Cfg_MTU", "\x0f\xff\xff\xff", 4));
  // The bad value is not reported through the result: the call still returns 0, and the 1500 read
  // earlier is replaced by 1024.
  EXPECT_EQ(0u, C().GetMTUCfg(&dwMtu, 1));
  EXPECT_EQ(1024u, dwMtu);
}

// ---- Families 7 and 8, the login controller ---------------------------------------------

struct TOwnCase {
  // 7 and 8 are configuration families; 9 stands for the login controller's requests. It is also
  // the index into the test's counters.
  u32 dwFamily;
  const char* pchMethod;
  // Takes the whole entity, since the cases reach two different controllers. Methods without a
  // session parameter leave the second argument unused.
  u32 (*pfCall)(CMtEntityCtrl& e, u32 s);
  const char* pchMsg;  // null: nothing goes on the bus
  // True when the call goes to session 1 whatever is passed. The test reads it only for cases that
  // have a message.
  bool bSession1;
};

TMtSecCerId_Api CertId() {
  TMtSecCerId_Api t;
  std::memset(&t, 0, sizeof t);
  return t;
}

// Families 7 and 8 count 16 methods each; with the 296 rows of families 1
// to 6 they make 328. The three conference-signalling members (LoginCsvCmd,
// LogoutCsvCmd, NotifyCsvConfState, on the video-conference object) make
// the controller's 331.
const TOwnCase kOwn[] = {
    {7, "ImportCACertCmd",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->ImportCACertCmd("/tmp/ca.pem"); },
     "Ev_MT_BLL_ImportCACert_Cmd", true},
    {7, "ExportCACertReq",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->ExportCACertReq("/tmp/out"); },
     "Ev_MT_BLL_ExportCACert_Req", true},
    {7, "QueryCACertInfoReq",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->QueryCACertInfoReq(CertId()); },
     "Ev_MT_BLL_QueryCACertInfo_Req", true},
    {7, "GetCACertIDListReq",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->GetCACertIDListReq(); },
     "Ev_MT_BLL_GetCACertIDList_Req", true},
    {7, "ExportCACertByIDReq",
     [](CMtEntityCtrl& e, u32) {
       return e.GetConfigCtrl()->ExportCACertByIDReq("/tmp/out", CertId());
     },
     "Ev_MT_BLL_ExportCACertByID_Req", true},
    {7, "DeleteCACertByIDReq",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->DeleteCACertByIDReq(CertId()); },
     "Ev_MT_BLL_DeleteCACertByID_Req", true},
    {7, "EnterDynamicPasswordCmd",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->EnterDynamicPasswordCmd("123456"); },
     "Ev_MT_BLL_EnterDynamicPassword_Cmd", true},
    {7, "CancelStrongAuthCmd",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->CancelStrongAuthCmd(); },
     "Ev_MT_BLL_CancelStrongAut_Cmd", true},
    {7, "ResumeVeltCaCertCmd",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->ResumeVeltCaCertCmd(); },
     "Ev_MT_BLL_ResumeVeltCaCert_Cmd", true},
    {7, "GmAndRandomNumSelfTestCmd",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->GmAndRandomNumSelfTestCmd(); },
     "Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd", true},
    {7, "GetGmAndRandomNumSelfTestReq",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->GetGmAndRandomNumSelfTestReq(); },
     "Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req", true},
    {7, "GetGmAndRandomNumTest",
     [](CMtEntityCtrl& e, u32) {
       auto pt = std::make_unique<TGmAndRandomNumTest_Api>();
       return e.GetConfigCtrl()->GetGmAndRandomNumTest(pt.get());
     },
     nullptr, true},
    {7, "ReportExceptionLogCmd",
     [](CMtEntityCtrl& e, u32 s) {
       auto pt = std::make_unique<TExceptionFileReportData_Api>();
       return e.GetConfigCtrl()->ReportExceptionLogCmd(pt.get(), s);
     },
     "Ev_MT_BLL_Agent_Report_Exception_Log_Cmd", false},
    {7, "AgentSetPackLogInfoCmd",
     [](CMtEntityCtrl& e, u32) {
       TMtPackLogInfo_Api t{};
       return e.GetConfigCtrl()->AgentSetPackLogInfoCmd(&t);
     },
     "Ev_MT_BLL_Agent_SetPackLogInfo_Cmd", true},
    {7, "StartUploadLogReq",
     [](CMtEntityCtrl& e, u32) { return e.GetConfigCtrl()->StartUploadLogReq(); },
     "Ev_MT_BLL_Agent_StartUploadLog_Req", true},
    {7, "AgentPackFileErrorReq",
     [](CMtEntityCtrl& e, u32) {
       TMTAgentPackFileState_Api t{};
       t.emPackState = 2;
       return e.GetConfigCtrl()->AgentPackFileErrorReq(&t);
     },
     "Ev_MT_BLL_Agent_PackFileState_Req", true},

    {8, "SetMTUCfgCmd",
     [](CMtEntityCtrl& e, u32 s) { return e.GetConfigCtrl()->SetMTUCfgCmd(1500, s); },
     "Ev_MT_BLL_SetMTUCfg_Cmd", false},
    {8, "SetMCCfgCmd",
     [](CMtEntityCtrl& e, u32 s) { return e.GetConfigCtrl()->SetMCCfgCmd(TRUE, s); },
     "Ev_MT_BLL_SetMCCfg_Cmd", false},
    {8, "SetAnswerModeCfgCmd",
     [](CMtEntityCtrl& e, u32 s) { return e.GetConfigCtrl()->SetAnswerModeCfgCmd(2, s); },
     "Ev_MT_BLL_SetAnswerModeCfg_Cmd", false},
    {8, "SetSmoothSendCfgCmd",
     [](CMtEntityCtrl& e, u32 s) { return e.GetConfigCtrl()->SetSmoothSendCfgCmd(3, s); },
     "Ev_MT_BLL_SetSmoothSendCfg_Cmd", false},
    {8, "SetTRtpSamePortCfgCmd",
     [](CMtEntityCtrl& e, u32 s) { return e.GetConfigCtrl()->SetTRtpSamePortCfgCmd(TRUE, s); },
     "Ev_MT_BLL_SetTRtpSamePortCfg_Cmd", true},
    {8, "SetStaticPicCfgCmd",
     [](CMtEntityCtrl& e, u32 s) {
       return e.GetConfigCtrl()->SetStaticPicCfgCmd(TRUE, "/tmp/pic.bmp", s);
     },
     "Ev_MT_BLL_SetStaticPicCfg_Cmd", false},
    {8, "SetCommEnableCmd",
     [](CMtEntityCtrl& e, u32 s) { return e.GetConfigCtrl()->SetCommEnableCmd(0, TRUE, s); },
     "Ev_MT_BLL_SetCommEnable_Cmd", true},
    {8, "SetNmsClientHWInfoCfgCmd",
     [](CMtEntityCtrl& e, u32 s) {
       TNMSClientHWInfo_Api t{};
       t.dwCpuNum = 8;
       return e.GetConfigCtrl()->SetNmsClientHWInfoCfgCmd(&t, s);
     },
     "Ev_MT_BLL_SetNmsClientHWInfoCfg_Cmd", false},
    {8, "ReportShouldConSrvsCmd",
     [](CMtEntityCtrl& e, u32 s) {
       const u32 adwTypes[] = {1, 3};
       return e.GetConfigCtrl()->ReportShouldConSrvsCmd(adwTypes, 2, s);
     },
     "Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd", false},
    // The diagnosis module's: not installed here.
    {8, "BandwidthTestCmd",
     [](CMtEntityCtrl& e, u32 s) { return e.GetConfigCtrl()->BandwidthTestCmd(1, s); }, nullptr,
     false},
    {8, "GetEnableNexTelnetRt",
     [](CMtEntityCtrl& e, u32 s) {
       u8 by = 0;
       return e.GetConfigCtrl()->GetEnableNexTelnetRt(&by, s);
     },
     nullptr, false},
    {8, "GetUseHTTPCfg",
     [](CMtEntityCtrl& e, u32 s) {
       BOOL32 b = FALSE;
       return e.GetConfigCtrl()->GetUseHTTPCfg(&b, s);
     },
     nullptr, true},
    {8, "GetMCInfoRt",
     [](CMtEntityCtrl& e, u32 s) {
       TInnerMCRunInfo_Api t{};
       return e.GetConfigCtrl()->GetMCInfoRt(&t, s);
     },
     nullptr, false},
    {8, "GetEmailCfg",
     [](CMtEntityCtrl& e, u32 s) {
       // Left uninitialised, because this case only checks that nothing is posted.
       // OwnGettersReadTheStore checks the text itself.
       char ach[MT_BRIDGE_EMAIL_LEN];
       return e.GetConfigCtrl()->GetEmailCfg(ach, sizeof ach, s);
     },
     nullptr, false},
    // Refused: the folders stay as they are.
    {8, "MtSetRootDir",
     [](CMtEntityCtrl& e, u32) {
       return e.GetConfigCtrl()->MtSetRootDir(std::string(200, 'd').c_str(), 0);
     },
     nullptr, true},
    {8, "MtGetDir",
     [](CMtEntityCtrl& e, u32) {
       char ach[256];
       return e.GetConfigCtrl()->MtGetDir(0, ach, sizeof ach, 0);
     },
     nullptr, true},

    {9, "LoginApsSvrCmd",
     [](CMtEntityCtrl& e, u32) { return e.GetLoginCtrl()->LoginApsSvrCmd(TMtApsLoginParam_Api{}); },
     "Ev_MT_BLL_LoginApsSvr_Cmd", true},
    {9, "LogoutApsSvrCmd",
     [](CMtEntityCtrl& e, u32) { return e.GetLoginCtrl()->LogoutApsSvrCmd(); },
     "Ev_MT_BLL_LogoutApsSvr_Cmd", true},
    {9, "LoginPlatformAPIReq",
     [](CMtEntityCtrl& e, u32) {
       TMTMicroBlogLogin_Api t{};
       return e.GetLoginCtrl()->LoginPlatformAPIReq(&t);
     },
     "Ev_MT_BLL_RestPlatformAPILogin_Req", true},
    {9, "RestPlatformAPILogOutCmd",
     [](CMtEntityCtrl& e, u32) { return e.GetLoginCtrl()->RestPlatformAPILogOutCmd(); },
     "Ev_MT_BLL_RestPlatformAPILogOut_Cmd", true},
    {9, "LoginRestUpdatePasswordReq",
     [](CMtEntityCtrl& e, u32) {
       return e.GetLoginCtrl()->LoginRestUpdatePasswordReq(TMtUpdatePwd_Api{});
     },
     "Ev_MT_BLL_RestUpdatePassword_Req", true},
    {9, "SetNMSCfgCmd",
     [](CMtEntityCtrl& e, u32) { return e.GetLoginCtrl()->SetNMSCfgCmd(TMtNMAAddr_Api{}); },
     "Ev_MT_BLL_SetNMSCfg_Cmd", true},
    {9, "AgentLogOutCmd", [](CMtEntityCtrl& e, u32) { return e.GetLoginCtrl()->AgentLogOutCmd(); },
     "Ev_MT_BLL_AgentLogOut_Cmd", true},
    // The meeting-management module's push server: its fakes count.
    {9, "PushSrvLoginReq",
     [](CMtEntityCtrl& e, u32) {
       TMTPushSrvReq_Api t{};
       return e.GetLoginCtrl()->PushSrvLoginReq(&t);
     },
     nullptr, true},
    {9, "PushSrvLogoutReq",
     [](CMtEntityCtrl& e, u32) {
       TMTPushSrvReq_Api t{};
       return e.GetLoginCtrl()->PushSrvLogoutReq(&t);
     },
     nullptr, true},
};

TEST_F(BridgeApiTest, FamiliesOfTheirOwnAndTheLoginRequestsPostOnceEach) {
  // Indexed directly by family number, so ten slots are needed to reach 9; the lower ones stay
  // unused.
  u32 adwFamily[10] = {};
  for (const TOwnCase& t : kOwn) ++adwFamily[t.dwFamily];
  EXPECT_EQ(16u, adwFamily[7]);
  EXPECT_EQ(16u, adwFamily[8]);
  EXPECT_EQ(9u, adwFamily[9]);
  // The 296 list rows plus 16 and 16. The total fails when a method is added to the list or to the
  // cases without the other numbers following.
  EXPECT_EQ(328u, MtBrConfigRequestNum() + adwFamily[7] + adwFamily[8]);

  for (const TOwnCase& t : kOwn) {
    SCOPED_TRACE(t.pchMethod);
    service().Clear();
    if (t.pchMsg == nullptr) {
      // Getters and local calls (their results are tested on their own).
      t.pfCall(E(), 1);
      // The second call matters for the push-server cases as well: each of them leaves two entries
      // in vecPush_, which the last check counts.
      t.pfCall(E(), kNoSession);
      EXPECT_TRUE(Posted().empty());
      continue;
    }
    // The missing session is tried first. A session-1 case posts its message already here, so it
    // needs no second call.
    const u32 dwOther = t.pfCall(E(), kNoSession);
    std::vector<Got> vec = Posted();
    // A case that honours the session must fail with 1 and post nothing. It is then repeated on
    // session 1, so both branches reach the checks below with exactly one message expected.
    if (!t.bSession1) {
      EXPECT_EQ(1u, dwOther);
      EXPECT_TRUE(vec.empty());
      service().Clear();
      EXPECT_EQ(0u, t.pfCall(E(), 1));
      vec = Posted();
    } else {
      EXPECT_EQ(0u, dwOther);
    }
    ASSERT_EQ(1u, vec.size());
    EXPECT_EQ(t.pchMsg, vec[0].name);
    // For session-1 cases this shows that the message went out on session 1 although 5 was passed.
    EXPECT_EQ(apitest::ApiSession(1), vec[0].session);
  }
  // Two logins and then two logouts, each called with sessions 1 and 5. The controller passes 1 in
  // every case; a forwarded 5 would show up as 5 or 105.
  EXPECT_EQ((std::vector<u32>{1, 1, 101, 101}), vecPush_);
}

// The caller's values travel; the packing state is the record's one field.
TEST_F(BridgeApiTest, ValuesOfTheirOwnTravelAsGiven) {
  EXPECT_EQ(0u, C().SetMTUCfgCmd(1500, 1));
  EXPECT_EQ(0u, C().SetMCCfgCmd(TRUE, 1));
  TMtXAPSvrList_Api tList{};
  tList.bySrvAddrListNum = 1;
  tList.bIsAutoSelect = TRUE;
  std::snprintf(tList.atSrvAddrList[0].achDomain, sizeof tList.atSrvAddrList[0].achDomain, "%s",
                "aps.example.test");
  EXPECT_EQ(0u, C().SetAPSListCfgCmd(&tList, 1));
  TMTAgentPackFileState_Api tState{};
  tState.emPackState = 2;
  EXPECT_EQ(0u, C().AgentPackFileErrorReq(&tState));
  // Neither ascending nor descending, so the last element being 4 at index 2 fits a list copied in
  // the caller's order.
  const u32 adwTypes[] = {3, 1, 4};
  EXPECT_EQ(0u, C().ReportShouldConSrvsCmd(adwTypes, 3, 1));
  // Read once after all five calls; the indexes below follow the order in which the calls were
  // made.
  const std::vector<Got> vec = Posted();
  ASSERT_EQ(5u, vec.size());
  // Each body is asserted non-null before it is used, so a message of another type ends the test
  // instead of dereferencing null.
  ASSERT_NE(nullptr, vec[0].Body<mt::TU32>());
  EXPECT_EQ(1500u, vec[0].Body<mt::TU32>()->value());
  ASSERT_NE(nullptr, vec[1].Body<mt::TBOOL32>());
  EXPECT_TRUE(vec[1].Body<mt::TBOOL32>()->value());
  ASSERT_NE(nullptr, vec[2].Body<mt::TMtAPSSvrList>());
  ASSERT_EQ(1, vec[2].Body<mt::TMtAPSSvrList>()->srv_addr_list_size());
  EXPECT_EQ("aps.example.test", vec[2].Body<mt::TMtAPSSvrList>()->srv_addr_list(0).domain());
  ASSERT_NE(nullptr, vec[3].Body<mt::TMTAgentPackFileState>());
  EXPECT_EQ(2, static_cast<int>(vec[3].Body<mt::TMTAgentPackFileState>()->empackstate()));
  ASSERT_NE(nullptr, vec[4].Body<mt::TServerTypes>());
  ASSERT_EQ(3, vec[4].Body<mt::TServerTypes>()->svr_type_size());
  EXPECT_EQ(4, static_cast<int>(vec[4].Body<mt::TServerTypes>()->svr_type(2)));
}

TEST_F(BridgeApiTest, OwnGettersReadTheStore) {
  mt::TBOOL32 tOn;
  tOn.set_value(true);
  Store("emMt_Rt_EnableNexTelnet", tOn);
  Store("emMt_Cfg_UseHTTP", tOn);
  mt::TString tMail;
  tMail.set_value("someone@example.org");
  Store("emMt_Cfg_Email", tMail);
  mt::TInnerMCRunInfo tMc;
  tMc.set_mc_is_inconf(true);
  tMc.set_mc_mem_maxnum(8);
  Store("emMt_Rt_MCInfo", tMc);

  // Starts at neither 0 nor 1, so the 0 read after the failed call must have been written by the
  // getter.
  u8 byTelnet = 7;
  EXPECT_EQ(1u, C().GetEnableNexTelnetRt(&byTelnet, kNoSession));
  EXPECT_EQ(0u, byTelnet);
  EXPECT_EQ(0u, C().GetEnableNexTelnetRt(&byTelnet, 1));
  EXPECT_EQ(1u, byTelnet);
  BOOL32 bHttp = FALSE;
  // This getter returns the flag itself, not a status. With TRUE stored, session 1 gives 1, while
  // the missing session gives 0 and FALSE, the reverse of the calls around it.
  EXPECT_EQ(1u, C().GetUseHTTPCfg(&bHttp, 1));
  EXPECT_EQ(TRUE, bHttp);
  EXPECT_EQ(0u, C().GetUseHTTPCfg(&bHttp, kNoSession));
  EXPECT_EQ(FALSE, bHttp);
  // Holds seven characters and the terminator, so the stored text is cut to "someone". The call
  // still returns 0, which means that truncation is not reported.
  char achMail[8];
  EXPECT_EQ(0u, C().GetEmailCfg(achMail, sizeof achMail, 1));
  EXPECT_STREQ("someone", achMail);
  char achLong[MT_BRIDGE_EMAIL_LEN];
  EXPECT_EQ(0u, C().GetEmailCfg(achLong, sizeof achLong, 1));
  EXPECT_STREQ("someone@example.org", achLong);
  // The buffer still holds the full text of the previous call, so the empty string shows that a
  // failing call clears it.
  EXPECT_EQ(1u, C().GetEmailCfg(achLong, sizeof achLong, kNoSession));
  EXPECT_STREQ("", achLong);
  TInnerMCRunInfo_Api tMcApi{};
  EXPECT_EQ(0u, C().GetMCInfoRt(&tMcApi, 1));
  EXPECT_EQ(TRUE, tMcApi.bMcIsInConf);
  EXPECT_EQ(8u, tMcApi.dwMcMemMaxNum);
  // The store switched off: the flags read FALSE.
  MtDssSetDisabled(1);
  // The session is still there, so the call succeeds with 0; only the value falls back, from 1 to
  // 0.
  EXPECT_EQ(0u, C().GetEnableNexTelnetRt(&byTelnet, 1));
  EXPECT_EQ(0u, byTelnet);
  // The 0 here is the flag's value, not a success code.
  EXPECT_EQ(0u, C().GetUseHTTPCfg(&bHttp, 1));
}

// ---- Service control ---------------------------------------------------------------------

TEST_F(BridgeApiTest, UnbindWithoutNamesPostsNothing) {
  CServiceCfgCtrl* pc = E().GetServiceCfgCtrl();
  // The count says two names but the pointer is null: the call answers 1 before anything reaches
  // the bus.
  EXPECT_EQ(1u, pc->SrvUnBindCmd(nullptr, 2, 1));
  EXPECT_TRUE(Posted().empty());
  // Names lie in slots of 64 bytes, one behind the other, and the method gets the address of the
  // first. "im" is therefore found 64 bytes after "rest", not right behind its terminator.
  char achNames[2][64] = {"rest", "im"};
  EXPECT_EQ(1u, pc->SrvUnBindCmd(achNames[0], 2, kNoSession));
  EXPECT_EQ(0u, pc->SrvUnBindCmd(achNames[0], 2, 1));
  const std::vector<Got> vec = Posted();
  // Of the three calls only the last one posts, and it carries both names in a single message.
  ASSERT_EQ(1u, vec.size());
  EXPECT_EQ("Ev_MT_BLL_SrvUnBind_Cmd", vec[0].name);
  const mt::TMultiStr* pt = vec[0].Body<mt::TMultiStr>();
  ASSERT_NE(nullptr, pt);
  ASSERT_EQ(2, pt->str_size());
  EXPECT_EQ("rest", pt->str(0));
  EXPECT_EQ("im", pt->str(1));
}

TEST_F(BridgeApiTest, NetworkInformationGoesOnTheCallersSession) {
  TNetUsedInfo_Api tInfo{};
  // Unlike the login requests this method honours the caller's session, so 5 is refused with 1 and
  // just the second call is seen on the bus.
  EXPECT_EQ(1u, E().GetCommonCtrl()->NetInfoNtf(&tInfo, kNoSession));
  EXPECT_EQ(0u, E().GetCommonCtrl()->NetInfoNtf(&tInfo, 1));
  const std::vector<Got> vec = Posted();
  ASSERT_EQ(1u, vec.size());
  EXPECT_EQ("Ev_MT_BLL_NetInfo_Ntf", vec[0].name);
}

// ---- Events of the API ---------------------------------------------------------------------

// The self-test result reaches the shell as 1472 under the API's record
// name, and the getter copies the same record.
TEST_F(BridgeApiTest, SelfTestResultAsNotificationAndFromTheGetter) {
  // Two ids are watched, so the test also sees that a plain number and a record each arrive under
  // their own id and key.
  Notes notes{1472, 1059};
  apitest::Msg m("Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf");
  mt::TGmAndRandomNumTest tTest;
  // Gives the codes 10, 11 and 12. Distinct values make a swapped or repeated element visible when
  // index 2 is read back as 12.
  for (int i = 0; i < 3; ++i) {
    mt::TGmTestResult* pt = tTest.add_gmtest_result();
    pt->set_errorcode(10 + i);
  }
  tTest.set_randomnumtestresult(7);
  m.Add(tTest);
  Notify(m);
  mt::TU32 tMtu;
  tMtu.set_value(1400);
  apitest::Msg m2("Ev_MT_BLL_SetMTUCfg_Ntf");
  m2.Add(tMtu);
  Notify(m2);
  // Waits for both notifications before looking at either; they are expected in the order in which
  // they were sent.
  ASSERT_TRUE(notes.WaitFor(2));
  EXPECT_EQ("1472", notes.At(0).name);
  const auto tNote = Unbox<TGmAndRandomNumTest_Api>(notes.At(0), "TGmAndRandomNumTest_Api");
  EXPECT_EQ(3u, tNote.dwCount);
  EXPECT_EQ(12, tNote.atResult[2].nErrorCode);
  EXPECT_EQ(7, tNote.nRandomNumTestResult);
  // The encoding describes the type, with its fixed array of nine results, although only three are
  // filled. dwCount tells a reader how many of them count.
  EXPECT_EQ("{tagGmAndRandomNumTest_Api=I[9{tagGmTestResult_Api=ii}]i}",
            notes.At(0).value("TGmAndRandomNumTest_Api")->encoding());
  TGmAndRandomNumTest_Api tGot;
  // The filler differs from zero, so the comparison below passes only when the getter writes the
  // whole record, unused array slots included. The test stores nothing itself: the getter must
  // answer with what the notification brought.
  std::memset(&tGot, 0x11, sizeof tGot);
  EXPECT_EQ(0u, C().GetGmAndRandomNumTest(&tGot));
  EXPECT_EQ(0, std::memcmp(&tNote, &tGot, sizeof tGot));
  EXPECT_EQ("1059", notes.At(1).name);
  // A single number travels boxed under the key "u32", not as a record.
  EXPECT_EQ(1400u, notes.At(1).value("u32")->uint32Value().value());
}

// The call bit rates travel under their own record name.
TEST_F(BridgeApiTest, CallBitRatesAsTheirRecord) {
  Notes notes{1176};
  mt::TMultiU32 tRates;
  for (u32 v : {384u, 768u, 1024u}) tRates.add_values(v);
  apitest::Msg m("Ev_MT_BLL_SetCallBitrateCfg_Ntf");
  m.Add(tRates);
  Notify(m);
  ASSERT_TRUE(notes.WaitFor(1));
  // The comparison covers the complete key list, so the rates must not appear under a second name
  // as well.
  EXPECT_EQ(std::vector<std::string>{"TMTCallBitRate_Api"}, Keys(notes.At(0)));
  const auto t = Unbox<TMTCallBitRate_Api>(notes.At(0), "TMTCallBitRate_Api");
  EXPECT_EQ(3u, t.dwValuesNum);
  EXPECT_EQ(1024u, t.adwValues[2]);
  // The array has sixteen slots whatever the number of rates; here three are used and dwValuesNum
  // says so.
  EXPECT_EQ("{tagTMTCallBitRate_Api=I[16I]}", notes.At(0).value("TMTCallBitRate_Api")->encoding());
  // The same message goes into the store, so that the notification and the getter convert
  // identical input.
  Store("emMt_Cfg_CallBitrate", tRates);
  TMTCallBitRate_Api tGot{};
  EXPECT_EQ(0u, C().GetCallBitrateCfg(&tGot, 1));
  // Compares all bytes, so the thirteen unused slots have to agree too, not just the three rates.
  EXPECT_EQ(0, std::memcmp(&t, &tGot, sizeof t));
}

}  // namespace
}  // namespace bridgetest
