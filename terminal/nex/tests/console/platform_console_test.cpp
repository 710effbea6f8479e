// The console as the embedding program uses it: the platform start switches
// it on, on loopback, with the credentials of a setting.
#include <gtest/gtest.h>

#include <string>

#include "log/log_capture.h"
#include "nex/nexapp.h"
#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexshow.h"
#include "nex/nexvos.h"
#include "nexlog/nextelnet_internal.h"
#include "nimbotest/eventually.h"
#include "nimbotest/text_client.h"

namespace {

using nimbotest::TelnetClient;

// An app that does nothing with its messages; its message trace logs them.
class CQuietIns : public CInstance {
 public:
  void InstanceEntry(CMessage*) override {}
};
typedef zTemplate<CQuietIns, 1, CAppNoData, 0> CQuietApp;
constexpr u16 kQuietApp = 40;

TEST(PlatformConsole, StartOpensTheConsoleAndQuitEndsIt) {
  TNexTelnetPauses pauses{0, 0, 50};
  NexTelnetPausesSet(&pauses);
  ASSERT_TRUE(NexTelnetSetUser("op", "pw-from-setting"));
  ASSERT_TRUE(NexInit(0, 0, nullptr, 512, 1024));
  u32 port = NEX_TELNET_NO_PORT;
  for (int i = 0; i < 3000 && port == NEX_TELNET_NO_PORT; i++) {
    port = NexTelnetPortGet();
    NexDelay(1);
  }
  ASSERT_NE(port, NEX_TELNET_NO_PORT);

  TelnetClient c;
  ASSERT_TRUE(c.Connect(port));
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("op\r");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send("pw-from-setting\r");
  ASSERT_TRUE(c.WaitFor("->"));
  const struct {
    const char* line;
    const char* answer;
  } commands[] = {
      {"NexSemShow", "g_dwNexSemTotalCount("},
      {"NexTaskShow", "TaskName : NexTeleDaemon"},
      {"NexLogShow", "maxMsgWaiting=1024"},
      {"nexvc 1", "Generate core file already enabled"},
      {"NexEventDescShow 262", "Event  262: NEX_DISCONNECT"},
  };
  for (const auto& cmd : commands) {
    c.Send(std::string(cmd.line) + "\r");
    EXPECT_TRUE(c.WaitFor(cmd.answer)) << cmd.line;
  }

  NexQuit();
  EXPECT_FALSE(IsNexInitd());
  EXPECT_TRUE(c.WaitClosed());
  EXPECT_EQ(NexTelnetPortGet(), NEX_TELNET_NO_PORT);
  EXPECT_FALSE(CNexLog::IsRunning());
  TNexTaskInfo info{};
  EXPECT_FALSE(NexTaskListFirst(&info)) << info.achName;  // every platform task ended by itself
  NexTelnetPausesSet(nullptr);
}

// Message traces dump bodies: a client sees them only once it has logged in.
TEST(PlatformConsole, ALogLineReachesAClientOnlyAfterItsLogin) {
  TNexTelnetPauses pauses{0, 0, 50};
  NexTelnetPausesSet(&pauses);
  ASSERT_TRUE(NexTelnetSetUser("op", "pw-from-setting"));
  ASSERT_TRUE(NexInit(0, 0, nullptr, 512, 1024));
  u32 port = NEX_TELNET_NO_PORT;
  for (int i = 0; i < 3000 && port == NEX_TELNET_NO_PORT; i++) {
    port = NexTelnetPortGet();
    NexDelay(1);
  }
  ASSERT_NE(port, NEX_TELNET_NO_PORT);
  static CQuietApp* app = new CQuietApp;
  ASSERT_EQ(0u, app->CreateApp("QuietApp", kQuietApp, 100, 16, 0));
  NexSetTrcFlag(kQuietApp, 0, 2);
  LogCapture log;

  TelnetClient c;
  ASSERT_TRUE(c.Connect(port));
  ASSERT_TRUE(c.WaitFor("Username:"));
  static const char kFirst[] = "fbody-secret";  // one line of the dump
  ASSERT_EQ(0u, NexPost(MAKEIID(kQuietApp, 1), 5000, kFirst, sizeof(kFirst) - 1));
  // The log task hands a line to the console before the sink: once the sink
  // has the dump, whatever the console sent of it is ahead of the next prompt.
  ASSERT_TRUE(nimbotest::Eventually([&] { return log.Has("fbody-secret"); }));
  EXPECT_TRUE(log.Has("66 62 6F 64 79 2D 73 65 63"));  // the body's bytes in hex
  c.Send("op\r");
  ASSERT_TRUE(c.WaitFor("Password:"));
  EXPECT_EQ(c.All().find("fbody"), std::string::npos) << c.All();
  EXPECT_EQ(c.All().find("66 62 6F 64"), std::string::npos) << c.All();
  EXPECT_EQ(c.All().find("message recved"), std::string::npos) << c.All();
  c.Send("pw-from-setting\r");
  ASSERT_TRUE(c.WaitFor("->"));
  EXPECT_EQ(c.All().find("fbody"), std::string::npos) << c.All();

  static const char kSecond[] = "second-body";
  ASSERT_EQ(0u, NexPost(MAKEIID(kQuietApp, 1), 5000, kSecond, sizeof(kSecond) - 1));
  EXPECT_TRUE(c.WaitFor("second-body"));
  EXPECT_NE(c.All().find("73 65 63 6F 6E 64"), std::string::npos) << c.All();

  NexQuit();
  EXPECT_TRUE(c.WaitClosed());
  NexTelnetPausesSet(nullptr);
}

}  // namespace
