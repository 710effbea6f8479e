// The base module on the real platform and bus: initialisation, sessions,
// hooks, the observer, the lock held by the observer, the application.
#include <algorithm>
#include <atomic>
#include <set>

#include "api_test_util.h"
#include "logstack/logstack.h"

namespace apitest {
namespace {

// What the hooks were called with, in order. It outlives the single test and may be touched only
// with HookMu held.
std::vector<std::string>& HookCalls() {
  static std::vector<std::string> v;
  return v;
}
std::mutex& HookMu() {
  static std::mutex mu;
  return mu;
}
void AddHookCall(const std::string& s) {
  std::lock_guard<std::mutex> g(HookMu());
  HookCalls().push_back(s);
}
// Returns a copy, so a test can go through the calls without holding the mutex.
std::vector<std::string> Hooks() {
  std::lock_guard<std::mutex> g(HookMu());
  return HookCalls();
}
// Two functions with different addresses, since a hook is told apart by its address and not by the
// name it is registered with.
u32 CreateHookA(u32 id) {
  AddHookCall("createA:" + std::to_string(id));
  return 0;
}
u32 CreateHookB(u32 id) {
  AddHookCall("createB:" + std::to_string(id));
  return 0;
}
u32 DestroyHook(u32 id) {
  AddHookCall("destroy:" + std::to_string(id));
  return 0;
}

class ModuleTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    std::lock_guard<std::mutex> g(HookMu());
    // The list outlives the single test, so calls of the test before would otherwise be counted
    // here.
    HookCalls().clear();
  }
  void TearDown() override {
    // The hooks are taken out before the base tears down, so nothing it does can call them.
    // Unregistering one that was never registered just returns 0, so a test needn't have used all
    // three.
    MtApiUnregSessionCreateHook(&CreateHookA);
    MtApiUnregSessionCreateHook(&CreateHookB);
    MtApiUnregSessionDestroyHook(&DestroyHook);
    PlatformTest::TearDown();
  }
};

TEST_F(ModuleTest, BeforeInitialisationEverythingFailsAndNothingIsEntered) {
  // A value no call would give, to show that a failed creation leaves the caller's id alone.
  u32 id = 9;
  EXPECT_EQ(0u, VtxMt_IsBSInited());
  EXPECT_EQ(10100001u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1));
  EXPECT_EQ(9u, id);
  EXPECT_EQ(10100001u, VtxMt_DestroySession(1));
  EXPECT_EQ(10100001u, VtxMt_SetNotifyCallback(&Observer::Callback));
  EXPECT_EQ(10100001u, VtxMt_BSUninitalize());
  EXPECT_EQ(10100001u, MtApiCheckSession(1));
  // The command entry points answer 1 here, not the 10100001 of the calls above.
  EXPECT_EQ(1u, VtxMt_SrvStartCmd("rest", 1));
  EXPECT_EQ(1u, VtxMt_LogoutApsSvrCmd(1));
  EXPECT_EQ(0u, VtxMt_GetSessionCount());
  EXPECT_EQ(0u, VtxMt_GetMaxSessionCount());
  // Before the start there may be no snapshot or an empty one; both count as having no session.
  EXPECT_EQ(nullptr, MtApiSessionSnapshot() ? MtApiSessionSnapshot()->Find(1) : nullptr);
}

TEST_F(ModuleTest, LocalSessionIsOneAndCallsEachCreateHookOnce) {
  Init();
  EXPECT_EQ(1u, MtApiRegSessionCreateHook(&CreateHookA, "VtxMt_ACreateInstance"));
  EXPECT_EQ(1u, MtApiRegSessionCreateHook(&CreateHookB, "VtxMt_BCreateInstance"));
  // The function is already registered, so it is refused even under a new name.
  EXPECT_EQ(0u, MtApiRegSessionCreateHook(&CreateHookA, "again"));
  EXPECT_EQ(1u, VtxMt_GetMaxSessionCount());
  EXPECT_EQ(1u, MtApiCheckSession(1));
  LogLines lines;
  u32 id = 0;
  // The last text is a password; the log is searched for it below.
  ASSERT_EQ(0u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "SecretPw123", 1));
  EXPECT_EQ(1u, id);
  EXPECT_EQ(1u, VtxMt_GetSessionCount());
  EXPECT_EQ(0u, MtApiCheckSession(1));
  EXPECT_EQ(1u, MtApiCheckSession(2));
  std::vector<std::string> calls = Hooks();
  ASSERT_EQ(2u, calls.size());
  // Each hook is counted by itself, so the test doesn't depend on the order in which they run.
  EXPECT_EQ(1u, std::count(calls.begin(), calls.end(), "createA:1"));
  EXPECT_EQ(1u, std::count(calls.begin(), calls.end(), "createB:1"));
  EXPECT_TRUE(lines.Has("[VtxMt_CreateSession] dwSSID"));
  EXPECT_TRUE(lines.Has("emMtcType:1"));
  EXPECT_FALSE(lines.Has("SecretPw123")) << lines.Text();
  // The session's objects are routed to dispatch with the session's address.
  std::shared_ptr<const CMtApiSessionSnap> snap = MtApiSessionSnapshot();
  ASSERT_TRUE(snap && snap->Find(1) != nullptr);
  // The instance number of the source address is the session id, which is how an answer finds its
  // session.
  EXPECT_EQ(MAKEIID(110, 1), snap->Find(1)->GetSrcIID());
  EXPECT_EQ(MT_API_DISPATCH_IID, snap->Find(1)->GetDstIID());
  EXPECT_EQ(0u, snap->Find(1)->GetDstNode());

  // A second session: the maximum of one is reached, no hook runs.
  u32 id2 = 0;
  EXPECT_EQ(10100003u, VtxMt_CreateSession(&id2, "", MT_API_LOCAL_PORT, "", "", 1));
  EXPECT_EQ(2u, Hooks().size());
  EXPECT_EQ(1u, VtxMt_GetSessionCount());
  // Entry points for a session that does not exist.
  EXPECT_EQ(1u, VtxMt_SrvStartCmd("rest", 2));
  EXPECT_EQ(1u, VtxMt_SrvStartCmd("rest", 0));
  EXPECT_EQ(1u, VtxMt_SrvStartCmd("rest", 129));
  EXPECT_EQ(1u, MtApiSessionSnapshot()->Size());
}

TEST_F(ModuleTest, NullTextsCreateNothing) {
  Init();
  u32 id = 0;
  // One argument at a time is null and the others are valid, so each refusal belongs to that
  // argument.
  EXPECT_EQ(1u, VtxMt_CreateSession(&id, nullptr, MT_API_LOCAL_PORT, "", "", 1));
  EXPECT_EQ(1u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, nullptr, "", 1));
  EXPECT_EQ(1u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", nullptr, 1));
  EXPECT_EQ(1u, VtxMt_CreateSession(nullptr, "", MT_API_LOCAL_PORT, "", "", 1));
  EXPECT_EQ(0u, VtxMt_GetSessionCount());
}

TEST_F(ModuleTest, RemoteModeIsRefusedAndASecondStartKeepsEverything) {
  // Mode 1 is refused only while nothing is running. Once the module is up, the same call returns
  // 0 and changes nothing.
  EXPECT_EQ(1u, VtxMt_BSInitalize(1));
  EXPECT_EQ(0u, VtxMt_IsBSInited());
  Init();
  Open();
  IMtBaseApi* before = nullptr;
  {
    // The guard ends with its block, so the lock is free again before the next entry point is
    // called.
    CMtApiLockGuard lock;
    before = MtApiGetBaseApi();
  }
  EXPECT_EQ(0u, VtxMt_BSInitalize(0));
  EXPECT_EQ(0u, VtxMt_BSInitalize(1));
  {
    CMtApiLockGuard lock;
    // The same pointer shows that the module's object wasn't built anew.
    EXPECT_EQ(before, MtApiGetBaseApi());
  }
  EXPECT_EQ(1u, VtxMt_GetSessionCount());
  EXPECT_EQ(0u, MtApiCheckSession(1));
  EXPECT_EQ(1u, VtxMt_GetMaxSessionCount());
}

TEST_F(ModuleTest, NullObserverKeepsTheOldOne) {
  Init();
  Open();
  EXPECT_EQ(1u, VtxMt_SetNotifyCallback(nullptr));
  auto service = std::make_unique<Peer>(APITEST_SERVICE_APPID);
  Msg m("Ev_MT_BLL_ReInitDss_Ntf");
  ASSERT_EQ(0u, service->Post(m));
  // The event can arrive only if the old callback is still in place.
  ASSERT_TRUE(Observer::Wait(1450));
  EXPECT_EQ(1u, Observer::Last(1450).session);
}

TEST_F(ModuleTest, HookMapsAreSeparate) {
  Init();
  EXPECT_EQ(1u, MtApiRegSessionCreateHook(&CreateHookA, "a"));
  EXPECT_EQ(1u, MtApiRegSessionDestroyHook(&DestroyHook, "d"));
  // This function is registered as a destroy hook only, so the create side doesn't know it.
  EXPECT_EQ(0u, MtApiUnregSessionCreateHook(&DestroyHook));
  EXPECT_EQ(1u, MtApiUnregSessionDestroyHook(&DestroyHook));
  EXPECT_EQ(0u, MtApiUnregSessionDestroyHook(&DestroyHook));
  Open();
  ASSERT_EQ(0u, VtxMt_DestroySession(1));
  // The destroy hook was taken out before the session closed, so only the creation is recorded.
  EXPECT_EQ((std::vector<std::string>{"createA:1"}), Hooks());
  EXPECT_EQ(1u, VtxMt_DestroySession(1));
}

TEST_F(ModuleTest, UninitialisingClosesTheSessionThroughItsHooks) {
  Init();
  EXPECT_EQ(1u, MtApiRegSessionDestroyHook(&DestroyHook, "VtxMt_VCDestoryInstance"));
  Open();
  // A weak pointer, because a shared one would itself keep the old snapshot alive and spoil the
  // check below.
  std::weak_ptr<const CMtApiSessionSnap> old = MtApiSessionSnapshot();
  EXPECT_EQ(0u, VtxMt_BSUninitalize());
  EXPECT_EQ((std::vector<std::string>{"destroy:1"}), Hooks());
  EXPECT_EQ(0u, VtxMt_IsBSInited());
  EXPECT_EQ(1u, VtxMt_SrvStartCmd("rest", 1));
  EXPECT_EQ(0u, MtApiSessionSnapshot()->Size());
  // Nobody holds the old snapshot any more once the uninitialisation has returned.
  EXPECT_TRUE(old.expired());
  // The observer heard the end of the session, under its id.
  ASSERT_EQ(1u, Observer::Count(1026));
  EXPECT_EQ(1u, Observer::Last(1026).session);
  EXPECT_TRUE(Observer::Last(1026).null1);
  // And it can start again.
  Init();
  Open();
  EXPECT_EQ(0u, MtApiCheckSession(1));
}

// The observer runs under the API lock: what would take it again is refused.
TEST_F(ModuleTest, ObserverCallingLockTakersGetsAFailureInsteadOfADeadlock) {
  Init();
  Open();
  // Raised as the hook's last step. The test reads results only after seeing it, so all five are
  // written by then.
  std::atomic<int> done{0};
  std::vector<u32> results(5, 0);
  Observer::SetHook([&](const Event& e) {
    // The observer hears other events too; the calls are to be made once, for this one.
    if (e.id != 1450) return;
    u32 id = 0;
    results[0] = VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1);
    results[1] = VtxMt_DestroySession(1);
    results[2] = VtxMt_SetNotifyCallback(&Observer::Callback);
    results[3] = VtxMt_BSUninitalize();
    // Entry points take no lock and still serve.
    results[4] = VtxMt_SrvStartCmd("rest", 1);
    CMtApiLockGuard again;
    // The guard must come back without the lock instead of waiting for it. If it did own it, done
    // would stay 0 and the test would fail.
    if (!again.Owns()) done++;
  });
  auto service = std::make_unique<Peer>(APITEST_SERVICE_APPID);
  Msg m("Ev_MT_BLL_ReInitDss_Ntf");
  ASSERT_EQ(0u, service->Post(m));
  ASSERT_TRUE(Eventually([&] { return done.load() == 1; }));
  EXPECT_EQ(10100015u, results[0]);
  EXPECT_EQ(10100015u, results[1]);
  EXPECT_EQ(10100015u, results[2]);
  EXPECT_EQ(10100015u, results[3]);
  EXPECT_EQ(0u, results[4]);
  // The refused calls had no effect: the session and the module are still there.
  EXPECT_EQ(1u, VtxMt_GetSessionCount());
  EXPECT_EQ(1u, VtxMt_IsBSInited());
}

// ---- The application ------------------------------------------------------------------

std::atomic<int> g_moduleCalls{0};
std::atomic<u32> g_moduleLastSession{0};
// Guards the two lists below; the atomics around them do without it.
std::mutex g_moduleMu;
std::vector<std::string> g_moduleNames;
std::vector<u32> g_moduleSessions;
std::vector<u32> ModuleSessions() {
  std::lock_guard<std::mutex> g(g_moduleMu);
  return g_moduleSessions;
}
u32 ModuleFunc(CMtMsg* m, u32, u32, u32 session) {
  g_moduleLastSession = session;
  {
    std::lock_guard<std::mutex> g(g_moduleMu);
    g_moduleNames.push_back(m->GetMsgId());
    g_moduleSessions.push_back(session);
  }
  // Counted last, because the tests wait for this number and then read the lists, which must be
  // filled by then.
  g_moduleCalls++;
  return 1;
}
constexpr TMtApiGuid kModuleId = mtapiid::FromHex("00112233445566778899aabbccddeeff");

TEST_F(ModuleTest, MessageForASessionlessInstanceStillReachesTheModules) {
  Init();
  Open();
  {
    CMtApiLockGuard lock;
    ASSERT_TRUE(lock.Owns());
    EXPECT_EQ(1u, MtApiGetBaseApi()->RegisterModule(kModuleId, &ModuleFunc));
    // An id can be registered once; the second attempt returns 0.
    EXPECT_EQ(0u, MtApiGetBaseApi()->RegisterModule(kModuleId, &ModuleFunc));
  }
  g_moduleCalls = 0;
  {
    std::lock_guard<std::mutex> g(g_moduleMu);
    g_moduleSessions.clear();
  }
  auto service = std::make_unique<Peer>(APITEST_SERVICE_APPID);
  const u32 handledBefore = MtApiAppHandledCount();
  // To instance 5 by its session string: no session 5, nothing handles it.
  Msg m("Ev_MT_BLL_ReInitDss_Ntf", ApiSession(5));
  ASSERT_EQ(0u, service->Post(m));
  // Subscribed by session 1 too: both instances get it.
  ASSERT_TRUE(Eventually([&] { return g_moduleCalls.load() >= 2; }));
  ASSERT_TRUE(Observer::Wait(1450));
  EXPECT_EQ(1u, Observer::Count(1450));
  EXPECT_EQ(1u, Observer::Last(1450).session);
  EXPECT_GE(MtApiAppHandledCount(), handledBefore + 2);
  std::vector<u32> sessions = ModuleSessions();
  // Which instance comes first isn't fixed, so the ids are sorted before they are compared.
  std::sort(sessions.begin(), sessions.end());
  EXPECT_EQ((std::vector<u32>{1, 5}), sessions);

  // The instance's own answer: 0 for session 5, the modules reached all the
  // same; a null message is 1 and reaches nobody.
  CMtApiMsgIns* ins5 = static_cast<CMtApiMsgIns*>(MtApiApp().GetInstance(5));
  ASSERT_NE(nullptr, ins5);
  Msg login("Ev_MT_BLL_MTCLogin_Rsp");
  mt::TU32 result;
  result.set_value(0);
  login.Add(result);
  const int calls = g_moduleCalls.load();
  // Called directly, without the bus. The module function returns 1, yet the answer is 0, so what
  // a module returns doesn't make the message handled.
  EXPECT_EQ(0, ins5->MessageProc(login.get(), service->Iid(), 0));
  EXPECT_EQ(calls + 1, g_moduleCalls.load());
  EXPECT_EQ(5u, g_moduleLastSession.load());
  EXPECT_EQ(1, ins5->MessageProc(static_cast<CMtMsg*>(nullptr), 0, 0));
  EXPECT_EQ(calls + 1, g_moduleCalls.load());
  // Session 1's function set handles the same answer itself.
  CMtApiMsgIns* ins1 = static_cast<CMtApiMsgIns*>(MtApiApp().GetInstance(1));
  EXPECT_EQ(1, ins1->MessageProc(login.get(), service->Iid(), 0));
  EXPECT_EQ(1u, g_moduleLastSession.load());
  // A login result of 0 doesn't end the session.
  EXPECT_EQ(0u, Observer::Count(1026));
  {
    CMtApiLockGuard lock;
    EXPECT_EQ(1u, MtApiGetBaseApi()->UnregisterModule(kModuleId));
    EXPECT_EQ(0u, MtApiGetBaseApi()->UnregisterModule(kModuleId));
  }
}

TEST_F(ModuleTest, AfterTheApplicationStopsNothingReachesAnObject) {
  Init();
  Open();
  {
    CMtApiLockGuard lock;
    // A module is registered as well, so both ways out of the application are watched: the
    // session's objects and the modules.
    MtApiGetBaseApi()->RegisterModule(kModuleId, &ModuleFunc);
    MtApiAppStop();
  }
  g_moduleCalls = 0;
  auto service = std::make_unique<Peer>(APITEST_SERVICE_APPID);
  const u32 handledBefore = MtApiAppHandledCount();
  Msg m("Ev_MT_BLL_ReInitDss_Ntf");
  ASSERT_EQ(0u, service->Post(m));
  // The count shows that the application did take the message. The zeros below therefore mean that
  // it was dropped, not that it is still on its way.
  ASSERT_TRUE(Eventually([&] { return MtApiAppHandledCount() > handledBefore; }));
  EXPECT_EQ(0u, Observer::Count(1450));
  EXPECT_EQ(0, g_moduleCalls.load());
}

// ---- The platform the API starts itself ---------------------------------------------------

std::atomic<u32> g_lastPost{99};
// Messages handled up to the moment the hook posts its own; the test wants a higher number
// afterwards.
std::atomic<u32> g_handledAtHook{0};
// Only borrowed from the test, so it must be null again before the test's recorder is destroyed.
const LogLines* g_pLines = nullptr;  // the test's (one recorder at a time)

// Posts a message to the session's instance while the uninitialisation holds
// the lock, and returns once the API's task has it in hand (its debug line
// comes just before it waits for the lock).
u32 PostWhileClosing(u32 dwSessionId) {
  CMtMsg m;
  m.SetMsgId("Ev_MT_BLL_ReInitDss_Ntf");
  std::string buf;
  m.EncodeToString(buf);
  // Read before the post, so the hook's own message can't be in it yet.
  g_handledAtHook = MtApiAppHandledCount();
  g_lastPost = NexPost(MAKEIID(MT_API_APPID, static_cast<u16>(dwSessionId)), EV_MT_MSG, buf.data(),
                       static_cast<u16>(buf.size()));
  // Waits only if the post succeeded, as there would be no line to wait for otherwise. The text
  // names session 1, so the hook fits that session only.
  if (g_lastPost.load() == 0 && g_pLines != nullptr) {
    EXPECT_TRUE(g_pLines->Wait("[CMtApiMsgIns::MessageProc] session 1 receives Ev_MT_BLL_ReInitDss_Ntf"));
  }
  return 0;
}

// Uses no fixture, because a fixture would bring up the platform first and the API would then have
// nothing to start.
TEST(OwnPlatform, TheApiQuitsThePlatformItStartedAfterItsLastMessage) {
  ASSERT_FALSE(IsNexInitd());
  // The API's debug lines pass the log stack's module filter (the stack
  // without its file writer; its output stays off).
  if (!LogStackIsInited()) {
    TLogStackInitParam init;
    init.dwRemote = 1;
    ASSERT_TRUE(LogStackInit(init));
  }
  LogLines lines;
  g_pLines = &lines;
  // Declared after the recorder, so it is destroyed before it. Its destructor also runs when an
  // ASSERT leaves the test early.
  struct Reset {
    ~Reset() {
      g_pLines = nullptr;
      lcdbgoff(MT_API_LOG_TAG);
    }
  } reset;
  ASSERT_EQ(0u, VtxMt_BSInitalize(0));
  ASSERT_TRUE(IsNexInitd());
  lcdbgon(MT_API_LOG_TAG);  // once the tag is registered
  // Session 1's instance must be running before it is given work.
  ASSERT_TRUE(Eventually([] {
    return static_cast<CMtApiMsgIns*>(MtApiApp().GetInstance(1))->m_emInsState.load() == MT_INS_STATE_RUNNING;
  }));
  u32 id = 0;
  ASSERT_EQ(0u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1));
  ASSERT_EQ(1u, MtApiRegSessionDestroyHook(&PostWhileClosing, "closing"));
  ASSERT_EQ(0u, VtxMt_BSUninitalize());
  MtApiUnregSessionDestroyHook(&PostWhileClosing);
  // The message went in before the quit and was handled before the task ended.
  EXPECT_EQ(0u, g_lastPost.load());
  // The count rose past the value taken in the hook, so the message was handled although the
  // module was closing.
  EXPECT_GT(MtApiAppHandledCount(), g_handledAtHook.load());
  EXPECT_FALSE(IsNexInitd());
  EXPECT_EQ(1u, lines.Count("[mtbaseapi] MtApiAppStop Call NexQuit"));
  // Started again, the API starts the platform again.
  ASSERT_EQ(0u, VtxMt_BSInitalize(0));
  EXPECT_TRUE(IsNexInitd());
  ASSERT_EQ(0u, VtxMt_BSUninitalize());
  EXPECT_FALSE(IsNexInitd());
  // The recorder has seen both rounds, so the total is 2: one quit for each time the API started
  // the platform.
  EXPECT_EQ(2u, lines.Count("[mtbaseapi] MtApiAppStop Call NexQuit"));
}

}  // namespace
}  // namespace apitest
