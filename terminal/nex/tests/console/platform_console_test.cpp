// The console as the embedding program uses it: the platform start switches
// it on, on loopback, with the credentials of a setting.
#include <gtest/gtest.h>

#include <string>

#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexshow.h"
#include "nex/nexvos.h"
#include "nexlog/nextelnet_internal.h"
#include "nimbotest/text_client.h"

namespace {

using nimbotest::TelnetClient;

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

}  // namespace
