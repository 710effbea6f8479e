#include "console/console_fixture.h"

#include <cstring>

#include "nex/nexinit.h"
#include "nex/nexvos.h"

CmdRecord& Record() {
  static CmdRecord record;
  return record;
}

namespace {

s32 TestCmd(uintptr_t a0, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
            uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9) {
  CmdRecord& r = Record();
  std::lock_guard<std::mutex> g(r.mu);
  r.calls++;
  const uintptr_t v[NEX_CMD_ARG_MAX] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9};
  memcpy(r.args, v, sizeof(v));
  r.text = a1 != 0 ? reinterpret_cast<const char*>(a1) : "";
  return 7;
}

s32 StopCmd() { return static_cast<s32>(NexTelSvrStop()); }

class Commands : public testing::Environment {
 public:
  void SetUp() override {
    NexRegCommand("tcmd", &TestCmd, " - test command", "nsn");
    NexRegCommand("tstop", &StopCmd, " - switch the console off");
    NexRegInnerCommands();
  }
};

testing::Environment* const g_commands = testing::AddGlobalTestEnvironment(new Commands);

}  // namespace

TNexNetAddr AnyV4(unsigned port) {
  TNexNetAddr a{};
  a.tV4.sin_family = AF_INET;
  a.tV4.sin_addr.s_addr = htonl(INADDR_ANY);
  a.tV4.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

TNexNetAddr V4(const char* ip, unsigned port) {
  TNexNetAddr a{};
  a.tV4.sin_family = AF_INET;
  inet_pton(AF_INET, ip, &a.tV4.sin_addr);
  a.tV4.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

void Console::SetUp() {
  log_ = std::make_unique<LogSession>();
  ASSERT_TRUE(log_->ok());
  TNexTelnetPauses pauses{0, 0, 100};
  NexTelnetPausesSet(&pauses);
  ASSERT_TRUE(NexTelnetInit());
  ASSERT_TRUE(NexTelnetSetUser(kUser, kPassword));
  NexConsoleSetPrompt("");
  TNexNetAddr any = AnyV4(0);  // as the platform start gives it: loopback, first free port
  ASSERT_EQ(NexTelSvrSetAddr(&any), 0u);
  ASSERT_EQ(NexTelSvrSetTimeout(0), 0u);
  ASSERT_EQ(NexTelSvrSetCallback(0, nullptr, nullptr), 0u);
  ASSERT_EQ(NexTelSvrStart(), 0u);
  port_ = WaitPort();
  ASSERT_NE(port_, 0u);
  NexTelnetStatsGet(&base_);
  std::lock_guard<std::mutex> g(Record().mu);
  Record().calls = 0;
}

TNexTelnetStats Console::Stats() {
  TNexTelnetStats now{};
  NexTelnetStatsGet(&now);
  return TNexTelnetStats{now.dwBadNegotiation - base_.dwBadNegotiation,
                         now.dwLongLines - base_.dwLongLines,
                         now.dwLongEntries - base_.dwLongEntries,
                         now.dwUnknownCmds - base_.dwUnknownCmds,
                         now.dwInputErrors - base_.dwInputErrors,
                         now.dwBadArgs - base_.dwBadArgs,
                         now.dwLoginFailed - base_.dwLoginFailed,
                         now.dwRefusedConns - base_.dwRefusedConns,
                         now.dwConns - base_.dwConns,
                         now.dwTakeovers - base_.dwTakeovers,
                         now.dwLoginTimeouts - base_.dwLoginTimeouts};
}

void Console::TearDown() {
  NexTelnetShutdown();
  NexSockPeerUidLookupSet(nullptr);
  NexTelnetPausesSet(nullptr);
  NexScrnLogOn();
  log_.reset();
}

nex::ManualClock* Console::UseManualClock() {
  manual_ = std::make_unique<nex::ManualClock>();
  scope_ = std::make_unique<nex::ScopedClock>(manual_.get());
  return manual_.get();
}

void Console::Restart(const std::function<void()>& fn) {
  ASSERT_EQ(NexTelSvrStop(), 0u);
  EXPECT_EQ(NexTelnetPortGet(), NEX_TELNET_NO_PORT);
  fn();
  ASSERT_EQ(NexTelSvrStart(), 0u);
  port_ = WaitPort();
}

unsigned Console::WaitPort() {
  for (int i = 0; i < 3000; i++) {
    u32 p = NexTelnetPortGet();
    if (p != NEX_TELNET_NO_PORT) return p;
    NexDelay(1);
  }
  return 0;
}

bool Console::Login(TelnetClient& c, const char* user, const char* pwd) {
  if (!c.Connect(port_)) return false;
  if (!c.WaitFor("Username:")) return false;
  c.Send(std::string(user) + "\r\n");
  if (!c.WaitFor("Password:")) return false;
  c.Send(std::string(pwd) + "\r\n");
  return c.WaitFor("->");
}

int Console::Calls() {
  std::lock_guard<std::mutex> g(Record().mu);
  return Record().calls;
}
