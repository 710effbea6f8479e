// The application: start and end results, the keep-alive on the manual
// clock, the subscriptions of the five handlers and the console commands.
#include "rest_test_util.h"

namespace resttest {
namespace {

class RestAppTest : public RestTest {};

// Asks the dispatcher who subscribed to the name and looks for instance 1 of the REST application;
// a subscription by another application to the same name does not count.
bool Subscribed(const std::string& name) {
  for (const auto& s : disptest::Subscribers(name))
    if (s.dwInsAddr == MAKEIID(MT_REST_APPID, 1)) return true;
  return false;
}

TEST_F(RestAppTest, ReportsStartKeepsAliveEveryFiveSecondsAndReportsEnd) {
  UseManualClock();
  // The client subscribes before the start, because the start result is posted while the
  // application comes up and a later subscription could miss it.
  client().Subscribe({"Ev_MT_SrvStartResult_Ntf", "Ev_MT_SrvKeepAlive_Ntf", "Ev_MT_SrvEndtResult_Ntf"});
  StartRest();
  ASSERT_TRUE(client().Wait("Ev_MT_SrvStartResult_Ntf"));
  Got start = client().Last("Ev_MT_SrvStartResult_Ntf");
  // The parts of the start result are read by index: 0 the success flag, 1 the keep-alive record,
  // 2 the version text. Each is checked for null before it is dereferenced.
  ASSERT_NE(nullptr, start.Body<mt::TBOOL32>(0));
  EXPECT_TRUE(start.Body<mt::TBOOL32>(0)->value());
  ASSERT_NE(nullptr, start.Body<mt::TSrvKeepLiveInfo>(1));
  EXPECT_EQ("rest", start.Body<mt::TSrvKeepLiveInfo>(1)->sysalias());
  EXPECT_EQ(121u, start.Body<mt::TSrvKeepLiveInfo>(1)->mtaid());
  EXPECT_EQ(5000u, start.Body<mt::TSrvKeepLiveInfo>(1)->time());
  ASSERT_NE(nullptr, start.Body<mt::TString>(2));
  EXPECT_EQ("mtrest-1.1.20140317", start.Body<mt::TString>(2)->value());

  // Counts only keep-alives whose body carries 121, so a message of the same name with another
  // number or without a readable body adds nothing.
  auto restAlives = [this] {
    size_t n = 0;
    for (const Got& g : client().Named("Ev_MT_SrvKeepAlive_Ntf"))
      n += g.Body<mt::TU32>() != nullptr && g.Body<mt::TU32>()->value() == 121 ? 1 : 0;
    return n;
  };
  // 4900 is 100 short of the announced period of 5000, so no keep-alive may be out yet.
  Advance(4900);
  EXPECT_EQ(0u, restAlives());
  for (size_t n = 1; n <= 3; n++) {
    ASSERT_TRUE(AdvanceUntil([&] { return restAlives() >= n; }, 6000)) << n;
    // The next one comes a whole period later.
    Advance(4800);
    // If the first one came at about 5000, the clock now stands near 9800, still before 10000, so
    // the count must not have moved past n.
    EXPECT_EQ(n, restAlives());
  }
  EXPECT_EQ(1u, client().Count("Ev_MT_SrvStartResult_Ntf"));

  RestStop();
  ASSERT_TRUE(client().Wait("Ev_MT_SrvEndtResult_Ntf"));
  Got end = client().Last("Ev_MT_SrvEndtResult_Ntf");
  // The end result has another layout than the start result: part 0 is a false flag and part 1 the
  // bare application number, not a keep-alive record.
  EXPECT_FALSE(end.Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ(121u, end.Body<mt::TU32>(1)->value());
  EXPECT_FALSE(MtRestIsRunning());
}

TEST_F(RestAppTest, HandlersSubscribeTheirNamesInOrder) {
  const struct {
    int handler;
    size_t count;
    const char* first;
    const char* last;
  } kLists[] = {
      {0, 13, "Ev_MT_RestPlatformAPILogin_Req", "Ev_MT_RestUserSSOCookieExpired_Ntf"},
      {1, 47, "Ev_MT_RestGetMeetingList_Req", "Ev_MT_RestGetVConfList_Req"},
      {2, 24, "Ev_MT_RestGetDepartmentVersion_Req", "Ev_MT_RestSetPortraitPath_Cmd"},
      {3, 6, "Ev_MT_RestGetAccountInfo_Req", "Ev_MT_GetAPIVersion_Req"},
      {4, 28, "Ev_MT_RestGetPersonalTemplatesList_Req", "Ev_MT_RestGetConfTerminalList_Req"},
  };
  StartRest();
  for (const auto& l : kLists) {
    std::vector<std::string> names = RestSubscribeNames(l.handler);
    // An assertion rather than an expectation, since front() and back() below need a list that is
    // not empty.
    ASSERT_EQ(l.count, names.size()) << l.handler;
    EXPECT_EQ(l.first, names.front());
    EXPECT_EQ(l.last, names.back());
    // Checks the names against the running dispatcher, so a list must have been sent at the start
    // and not merely be returned by RestSubscribeNames.
    for (const std::string& n : names) EXPECT_TRUE(Subscribed(n)) << n;
  }
  // Hand-picked places: the conference list's own order, the meeting list's merge.
  EXPECT_EQ("Ev_MT_RestGetPerTemplateByID_Req", RestSubscribeNames(4)[1]);
  EXPECT_EQ("Ev_MT_RestGetMeetingInfo_Req", RestSubscribeNames(1)[1]);
  EXPECT_EQ("Ev_MT_DeleteMeeting_Req", RestSubscribeNames(1)[6]);
}

TEST_F(RestAppTest, ConsoleCommandsBeforeAndAfterTheStart) {
  // No login handler yet: nothing changes.
  EXPECT_EQ(1, restusehttp(1));
  EXPECT_EQ(0, restusehttp(0));
  EXPECT_EQ(1, restlogout());
  // An argument other than 0 and 1 has its own result, 2.
  EXPECT_EQ(2, restusehttp(7));
  EXPECT_EQ(0, mtresthelp());
  EXPECT_EQ(0, mtrestver());
  StartRest();
  mt::TU32 port;
  port.set_value(8080);
  // The port must be stored before the switch to http, because the addresses checked next are
  // expected to end in it.
  ASSERT_EQ(0, mtDscSetData("emMt_Rt_RestHttpPort", &port));
  EXPECT_EQ(1, restusehttp(1));
  {
    // The lock is held while the scheme and addresses are read; the inner block gives it up before
    // the next console command runs.
    CRestLock lock;
    EXPECT_STREQ("http", RestUrlScheme());
    EXPECT_STREQ("127.0.0.1:8080", RestAddr(mt::emPlatformAPI));
    EXPECT_STREQ("127.0.0.1:8080", RestAddr(mt::emAppAPI));
  }
  EXPECT_EQ(1, restusehttp(0));
  {
    CRestLock lock;
    EXPECT_STREQ("https", RestUrlScheme());
    // Back on https the address carries the port of the test's platform server again, no longer
    // 8080.
    EXPECT_EQ("127.0.0.1:" + std::to_string(platform().port()), RestAddr(mt::emMeetingAPI));
  }
  // The logout runs on the "rest" task and reports the platform server idle.
  client().Subscribe({"Ev_MT_ServerState_Ntf"});
  EXPECT_EQ(0, restlogout());
  ASSERT_TRUE(client().Wait("Ev_MT_ServerState_Ntf"));
  Got st = client().Last("Ev_MT_ServerState_Ntf");
  EXPECT_EQ(11u, st.Body<mt::TU32>(0)->value());
  EXPECT_EQ(0u, st.Body<mt::TU32>(1)->value());
}

TEST_F(RestAppTest, SecondStartWhileRunningIsRefused) {
  StartRest();
  u32 flag = 0;
  // The platform refuses a second application 121.
  EXPECT_EQ(0, RestStart(&flag));
  EXPECT_TRUE(MtRestIsRunning());
}

TEST_F(RestAppTest, UnknownTimersAndMessagesAreDropped) {
  StartRest();
  // Read before the post, so that the pass that takes the message cannot be missed by the wait
  // below.
  const u32 before = MtRestPassCount();
  // Through the instance: an event no handler registered.
  ASSERT_EQ(0u, NexPost(MAKEIID(MT_REST_APPID, 1), 29999, nullptr, 0, 0, MAKEIID(kClientApp, 1), 0));
  ASSERT_TRUE(Eventually([&] { return MtRestPassCount() > before; }));
  EXPECT_TRUE(MtRestIsRunning());
}

// A handler whose list is given by the test.
class CListHandler : public CMtRestAbstractHandler {
 public:
  void SubscribeNames(const std::vector<std::string>& v) {
    // The second argument is the text logged when the encoded list does not fit; the test below
    // searches the log for it.
    Subscribe(v, "[CListHandler::SubscribeMsg] buffer size too small!");
  }
};

// Collects log text. The hook is a static function, so the object reaches it through the user
// pointer, and the mutex lets lines arrive from other threads.
struct LoggedLines {
  static void Hook(u32, const char*, const char* pchText, void* p) {
    auto* self = static_cast<LoggedLines*>(p);
    std::lock_guard<std::mutex> g(self->mu);
    self->lines.push_back(pchText);
  }
  bool Has(const std::string& s) {
    std::lock_guard<std::mutex> g(mu);
    for (const auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
  std::mutex mu;
  std::vector<std::string> lines;
};

// The encoded list may take 4096 bytes: one more and nothing is subscribed.
TEST(RestSubscribeTest, ListOverItsLimitIsLoggedAndNotSent) {
  std::vector<std::string> posted;
  std::mutex mu;
  RestSetPostHook([&](const CMtMsg& m) {
    std::lock_guard<std::mutex> g(mu);
    posted.push_back(m.GetMsgId());
    // False keeps the message off the bus; the test only needs its name.
    return false;
  });
  LoggedLines log;
  MtLogHookSet(&LoggedLines::Hook, &log);
  // 32 entries of 126 characters: 128 bytes each encoded.
  std::vector<std::string> names(32, std::string(126, 'n'));
  CListHandler h;
  h.SubscribeNames(names);
  // The last entry now takes 129 bytes, so the list takes 31 * 128 + 129 = 4097, one over the
  // limit.
  names.back().push_back('n');
  h.SubscribeNames(names);
  // Both hooks refer to locals of this test, so they are removed before those go out of scope.
  MtLogHookSet(nullptr, nullptr);
  RestSetPostHook(nullptr);
  // Exactly one command: the list of 4096 bytes was posted, the one of 4097 was not.
  EXPECT_EQ(std::vector<std::string>{"Ev_MT_Subscribe_Cmd"}, posted);
  EXPECT_TRUE(log.Has("[CListHandler::SubscribeMsg] buffer size too small!"));
}

}  // namespace
}  // namespace resttest
