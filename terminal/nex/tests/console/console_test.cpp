#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <random>
#include <string>

#include "console/console_fixture.h"
#include "nex/nexlog.h"
#include "nex/nexshow.h"
#include "nex/nextesting.h"
#include "nex/nexvos.h"

namespace {

const std::string kNegotiation("\xff\xfd\x01\xff\xfd\x22\xff\xfd\x21\xff\xfb\x01\xff\xfb\x03", 15);
const std::string kRule = "*" + std::string(63, '=') + "\r\n";

TEST_F(Console, ConnectGivesBannerNegotiationAndTheUserPrompt) {
  TelnetClient c;
  ASSERT_TRUE(c.Connect(port_));
  ASSERT_TRUE(c.WaitFor("Username:"));
  const std::string& all = c.All();
  EXPECT_NE(all.find(kNegotiation), std::string::npos);
  const std::string banner =
      kRule +
      "\xbb\xb6\xd3\xad\xca\xb9\xd3\xc3Veltrix Telnet \xb7\xfe\xce\xf1\xc6\xf7\xa1\xa3\r\n" + kRule;
  EXPECT_NE(all.find(banner), std::string::npos);
  EXPECT_EQ(Stats().dwConns, 1u);
}

TEST_F(Console, LoginThenACommandGetsItsTypedArguments) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  c.Send("tcmd(1, \"a b\", 'x')\r\n");
  ASSERT_TRUE(c.WaitFor("Return value: 7\r\n"));
  {
    std::lock_guard<std::mutex> g(Record().mu);
    EXPECT_EQ(Record().calls, 1);
    EXPECT_EQ(Record().args[0], 1u);
    EXPECT_EQ(Record().text, "a b");
    EXPECT_EQ(Record().args[2], 120u);
    EXPECT_EQ(Record().args[3], 0u);
  }
  c.Send("  tcmd -3 word 0x1f\r\n");
  ASSERT_TRUE(c.WaitFor("Return value: 7\r\n"));
  std::lock_guard<std::mutex> g(Record().mu);
  EXPECT_EQ(static_cast<intptr_t>(Record().args[0]), -3);
  EXPECT_EQ(Record().text, "word");
  EXPECT_EQ(Record().args[2], 0u);
}

TEST_F(Console, PromptIsTheSetTextOrTheWorkingDirectory) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  std::string dir = cwd;
  std::string last = dir == "/" ? "/" : dir.substr(dir.rfind('/') + 1);
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  EXPECT_NE(c.All().find("Password:" + std::string("\r\r\n") + last + "->"), std::string::npos)
      << c.All();
  ASSERT_TRUE(NexConsoleSetPrompt("box"));
  EXPECT_FALSE(NexConsoleSetPrompt(std::string(22, 'p').c_str()));
  EXPECT_FALSE(NexConsoleSetPrompt(nullptr));
  c.Send("\r");
  EXPECT_TRUE(c.WaitFor("box->"));
}

TEST_F(Console, WrongTypesAndBadQuotesCallNothing) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  struct Row {
    const char* line;
    const char* reply;
  };
  const Row rows[] = {
      {"tcmd \"text\"", "argument 1 of 'tcmd' must be a number.\r\n"},
      {"tcmd abc", "argument 1 of 'tcmd' must be a number.\r\n"},
      {"tcmd 1 22", "argument 2 of 'tcmd' must be a text.\r\n"},
      {"tcmd 1 'q'", "argument 2 of 'tcmd' must be a text.\r\n"},
      {"tcmd 1 x y", "argument 3 of 'tcmd' must be a number.\r\n"},
      {"tcmd 'ab'", "input error.\r\n"},
      {"tcmd \"never closed", "input error.\r\n"},
  };
  for (const Row& r : rows) {
    c.Send(std::string(r.line) + "\r");
    EXPECT_TRUE(c.WaitFor(r.reply)) << r.line << "\n" << c.Fresh();
  }
  c.Send("nosuch 1\r");
  EXPECT_TRUE(c.WaitFor("function 'nosuch' doesn't exist!\r\n"));
  EXPECT_EQ(Calls(), 0);
  TNexTelnetStats s = Stats();
  EXPECT_EQ(s.dwBadArgs, 5u);
  EXPECT_EQ(s.dwInputErrors, 2u);
  EXPECT_EQ(s.dwUnknownCmds, 1u);
  c.Send("tcmd 4 \"ok\"\r");
  EXPECT_TRUE(c.WaitFor("Return value: 7"));
  EXPECT_EQ(Calls(), 1);
}

TEST_F(Console, WrongPasswordGoesBackToTheUserName) {
  TelnetClient c;
  ASSERT_TRUE(c.Connect(port_));
  ASSERT_TRUE(c.WaitFor("Username:"));
  struct Row {
    const char* user;
    const char* pwd;
  };
  const Row rows[] = {{kUser, "wrong"}, {"root", kPassword}, {kUser, ""}, {"", ""}};
  for (const Row& r : rows) {
    c.Send(std::string(r.user) + "\r");
    ASSERT_TRUE(c.WaitFor("Password:"));
    c.Send(std::string(r.pwd) + "\r");
    ASSERT_TRUE(c.WaitFor("Username:")) << r.user << "/" << r.pwd;
  }
  EXPECT_EQ(Stats().dwLoginFailed, 4u);
  c.Send(std::string(kUser) + "\r");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send(std::string(kPassword) + "\r");
  EXPECT_TRUE(c.WaitFor("->"));
}

TEST_F(Console, WithoutCredentialsNobodyLogsIn) {
  ASSERT_TRUE(NexTelnetSetUser(nullptr, nullptr));
  TelnetClient c;
  ASSERT_TRUE(c.Connect(port_));
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("\r");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send("\r");
  EXPECT_TRUE(c.WaitFor("Username:"));
  ASSERT_TRUE(NexTelnetSetUser(kUser, nullptr));  // a user without password is no login either
  c.Send(std::string(kUser) + "\r");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send("\r");
  EXPECT_TRUE(c.WaitFor("Username:"));
  EXPECT_EQ(Stats().dwLoginFailed, 2u);
}

TEST_F(Console, CredentialsAreAtMostNineteenCharacters) {
  EXPECT_FALSE(NexTelnetSetUser(std::string(20, 'u').c_str(), "p"));
  EXPECT_FALSE(NexTelnetSetUser("u", std::string(20, 'p').c_str()));
  // Nothing changed: the old credentials still log in.
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  ASSERT_TRUE(NexTelnetSetUser(std::string(19, 'u').c_str(), std::string(19, 'p').c_str()));
}

TEST_F(Console, LongLoginEntryIsRefusedAndTheStateStays) {
  TelnetClient c;
  ASSERT_TRUE(c.Connect(port_));
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send(std::string(20, 'u') + "\r");
  ASSERT_TRUE(c.WaitFor("Nex:CMD NAME is too long! dwCmdlen=20\r\n"));
  EXPECT_TRUE(c.WaitFor("Username:"));
  EXPECT_EQ(Stats().dwLongEntries, 1u);
}

TEST_F(Console, PasswordIsNotEchoedAndBackspaceEdits) {
  TelnetClient c;
  ASSERT_TRUE(c.Connect(port_));
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("adminx\b\r");
  ASSERT_TRUE(c.WaitFor("adminx\b \b"));
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Skip();
  c.Send("s3cretz\b\r");
  ASSERT_TRUE(c.WaitFor("->"));
  std::string typed = c.All().substr(c.All().rfind("Password:"));
  EXPECT_EQ(typed.find("s3cret"), std::string::npos);
  EXPECT_EQ(typed.find("\b \b"), std::string::npos);
}

TEST_F(Console, LongLineIsCutAndTheConsoleGoesOn) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  c.Send(std::string(600, 'a') + "\r");
  ASSERT_TRUE(c.WaitFor("function '" + std::string(511, 'a') + "' doesn't exist!"));
  // The byte that found the buffer full is dropped.
  ASSERT_TRUE(c.WaitFor("function '" + std::string(87, 'a') + "' doesn't exist!"));
  EXPECT_EQ(Stats().dwLongLines, 1u);
  c.Send("tcmd 5\r");
  EXPECT_TRUE(c.WaitFor("Return value: 7"));
}

TEST_F(Console, NegotiationAndGarbageAreSwallowed) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  // A client's answers to the negotiation, then commands out of sequence.
  std::string bytes = "\xff\xfb\x01\xff\xfc\x22\xff\xfa\x18\x00\x01\xff\xf0";
  bytes += "\xff\xff";      // second 255
  bytes += "\xff\xf0";      // sub end without sub negotiation
  bytes += "\xff\xf1";      // NOP
  bytes += "\xff\xfd";      // DO ...
  bytes += "\xff\xfd\x01";  // ... and another DO while an option is expected
  c.Send(bytes);
  c.Send("tcmd 8\r");
  ASSERT_TRUE(c.WaitFor("Return value: 7"));
  EXPECT_GE(Stats().dwBadNegotiation, 3u);
  {
    std::lock_guard<std::mutex> g(Record().mu);
    EXPECT_EQ(Record().args[0], 8u);
  }

  // Random bytes from a fixed seed, then a line that ends any negotiation state.
  std::mt19937 rng(12345);
  std::string noise;
  for (int i = 0; i < 4000; i++) noise.push_back(static_cast<char>(rng() & 0xFF));
  c.Send(noise);
  c.Send("\xff\xf0" + std::string(120, 'z') + "\r");
  c.Skip();
  c.Send("tcmd 11\r");
  ASSERT_TRUE(c.WaitFor("Return value: 7", 10000)) << c.Fresh().substr(0, 2000);
  std::lock_guard<std::mutex> g(Record().mu);
  EXPECT_EQ(Record().args[0], 11u);
}

TEST_F(Console, ALoggedInSessionIsTakenOverOnlyByASuccessfulLogin) {
  UseManualClock();  // the pauses are 0: nothing here waits on the clock
  TelnetClient first;
  ASSERT_TRUE(Login(first));
  // A second connection logs in beside the first, which goes on meanwhile
  // and sees nothing of it.
  TelnetClient second;
  ASSERT_TRUE(second.Connect(port_));
  ASSERT_TRUE(second.WaitFor("Username:"));
  EXPECT_NE(second.All().find(kRule), std::string::npos);
  first.Send("tcmd 3\r");
  ASSERT_TRUE(first.WaitFor("Return value: 7"));
  second.Send("admin\r");
  ASSERT_TRUE(second.WaitFor("Password:"));
  second.Send("wrong\r");
  ASSERT_TRUE(second.WaitFor("Username:"));
  first.Send("tcmd 4\r");
  ASSERT_TRUE(first.WaitFor("Return value: 7"));
  EXPECT_EQ(first.Fresh().find("Username:"), std::string::npos);
  EXPECT_EQ(second.All().find("Return value"), std::string::npos) << "a candidate saw the session's output";
  EXPECT_EQ(Stats().dwTakeovers, 0u);

  // The right login takes the console over: the first is told and closed.
  second.Send("admin\r");
  ASSERT_TRUE(second.WaitFor("Password:"));
  second.Send(std::string(kPassword) + "\r");
  ASSERT_TRUE(second.WaitFor("->"));
  EXPECT_TRUE(first.WaitFor("the console was taken over by a new login"));
  EXPECT_TRUE(first.WaitClosed());
  second.Send("tcmd 5\r");
  ASSERT_TRUE(second.WaitFor("Return value: 7"));
  // The log reaches the new session.
  NexPrintf(1, 0, "after the takeover\n");
  EXPECT_TRUE(second.WaitFor("after the takeover"));
  EXPECT_EQ(Stats().dwTakeovers, 1u);
  EXPECT_EQ(Stats().dwLoginFailed, 1u);
}

TEST_F(Console, PeersOfAnotherUserAreRefused) {
  static const u32 kOther = static_cast<u32>(geteuid()) + 1;
  NexSockPeerUidLookupSet([](int, u32* uid) -> BOOL32 {
    *uid = kOther;
    return TRUE;
  });
  TelnetClient c;
  ASSERT_TRUE(c.Connect(port_));
  EXPECT_TRUE(c.WaitClosed());
  EXPECT_EQ(c.All(), "") << "no banner for a stranger";
  EXPECT_EQ(Stats().dwRefusedConns, 1u);
  EXPECT_EQ(Stats().dwConns, 0u);
  NexSockPeerUidLookupSet(nullptr);
  EXPECT_TRUE(Login(c));
}

TEST_F(Console, ANewClientReplacesOneThatHasNotLoggedIn) {
  TelnetClient first;
  ASSERT_TRUE(first.Connect(port_));
  ASSERT_TRUE(first.WaitFor("Username:"));
  TelnetClient second;
  ASSERT_TRUE(second.Connect(port_));
  EXPECT_TRUE(second.WaitFor("Username:"));
  EXPECT_TRUE(first.WaitClosed());
  EXPECT_TRUE(Login(second));
}

TEST_F(Console, ByeEndsTheSession) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  c.Send("bye\r");
  EXPECT_TRUE(c.WaitFor("  bye......\r\n"));
  EXPECT_TRUE(c.WaitClosed());
  TelnetClient again;
  EXPECT_TRUE(Login(again));
}

TEST_F(Console, AfterByeTheConsoleIsFreeAtOnce) {
  UseManualClock();  // never advanced: nothing waits on the clock
  TelnetClient first;
  ASSERT_TRUE(Login(first));
  TelnetClient beside;
  ASSERT_TRUE(beside.Connect(port_));
  ASSERT_TRUE(beside.WaitFor("Username:"));
  first.Send("bye\r");
  EXPECT_TRUE(first.WaitFor("  bye......\r\n"));
  EXPECT_TRUE(first.WaitClosed(2000));
  // The connection that waited goes on with its login as the console's client.
  beside.Send("admin\r");
  ASSERT_TRUE(beside.WaitFor("Password:"));
  beside.Send(std::string(kPassword) + "\r");
  ASSERT_TRUE(beside.WaitFor("->"));
  beside.Send("bye\r");
  EXPECT_TRUE(beside.WaitClosed(2000));
  TelnetClient again;
  EXPECT_TRUE(Login(again));
  EXPECT_EQ(Stats().dwTakeovers, 0u);
}

TEST_F(Console, AConnectionThatDoesNotLogInIsClosedAfterTheLoginTimeOut) {
  nex::ManualClock* clock = UseManualClock();
  TelnetClient idle;
  ASSERT_TRUE(idle.Connect(port_));
  ASSERT_TRUE(idle.WaitFor("Username:"));
  idle.Send("admin\r");  // half a login does not count
  ASSERT_TRUE(idle.WaitFor("Password:"));
  clock->AdvanceMs(NEX_TELNET_LOGIN_TIMEOUT_MS - 1);
  EXPECT_FALSE(idle.WaitClosed(300));
  clock->AdvanceMs(1);
  EXPECT_TRUE(idle.WaitFor("no login in time"));
  EXPECT_TRUE(idle.WaitClosed());
  EXPECT_EQ(Stats().dwLoginTimeouts, 1u);

  // Beside a logged-in session the same holds, and the session stays.
  TelnetClient held;
  ASSERT_TRUE(Login(held));
  TelnetClient candidate;
  ASSERT_TRUE(candidate.Connect(port_));
  ASSERT_TRUE(candidate.WaitFor("Username:"));
  clock->AdvanceMs(NEX_TELNET_LOGIN_TIMEOUT_MS);
  EXPECT_TRUE(candidate.WaitClosed());
  EXPECT_EQ(Stats().dwLoginTimeouts, 2u);
  held.Send("tcmd 1\r");
  EXPECT_TRUE(held.WaitFor("Return value: 7"));
  // A logged-in session has no login time-out.
  clock->AdvanceMs(2 * NEX_TELNET_LOGIN_TIMEOUT_MS);
  held.Send("tcmd 2\r");
  EXPECT_TRUE(held.WaitFor("Return value: 7"));
}

TEST_F(Console, ScreenLogSwitchKeys) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  c.Send("\x13");
  ASSERT_TRUE(c.WaitFor("Screen log disabled temporarily. Use ^R to resume it if necessary."));
  EXPECT_EQ(CNexLog::ScrnLogEnableGet(), 0u);
  NexLevelPrintf(1, "hidden level line\n");
  NexPrintf(1, 0, "visible printf line\n");
  EXPECT_TRUE(c.WaitFor("visible printf line"));
  c.Send("\x12");
  ASSERT_TRUE(c.WaitFor("Screen log resumed again."));
  EXPECT_EQ(CNexLog::ScrnLogEnableGet(), 1u);
  EXPECT_EQ(c.All().find("hidden level line"), std::string::npos);
}

TEST_F(Console, LiveLogLinesReachTheClient) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  NexPrintf(1, 0, "two\nlines\n");
  EXPECT_TRUE(c.WaitFor("two\r\nlines\r\n"));
  EXPECT_TRUE(NexTelnetPrint("direct\n"));
  EXPECT_TRUE(c.WaitFor("direct\r\n"));
  EXPECT_FALSE(NexTelnetPrint(nullptr));
}

TEST_F(Console, BeforeItsLoginAClientGetsNoLogAndCannotSwitchIt) {
  NexScrnLogOff();
  TelnetClient c;
  ASSERT_TRUE(c.Connect(port_));
  ASSERT_TRUE(c.WaitFor("Username:"));
  EXPECT_EQ(CNexLog::ScrnLogEnableGet(), 0u);  // accepting does not switch it on
  NexPrintf(1, 0, "a line before the login\n");
  EXPECT_FALSE(NexTelnetPrint("direct before the login\n"));
  c.Send("\x12");  // control-R is the logged-in session's
  ASSERT_TRUE(c.WaitFor("Username:"));  // the prompt again, nothing else
  EXPECT_EQ(CNexLog::ScrnLogEnableGet(), 0u);
  NexLogDrain(3000);
  c.Send("admin\r");
  ASSERT_TRUE(c.WaitFor("Password:"));
  EXPECT_EQ(c.All().find("before the login"), std::string::npos) << c.All();
  c.Send(std::string(kPassword) + "\r");
  ASSERT_TRUE(c.WaitFor("->"));
  EXPECT_EQ(CNexLog::ScrnLogEnableGet(), 1u);  // the login switches it on
  NexPrintf(1, 0, "a line after the login\n");
  EXPECT_TRUE(c.WaitFor("a line after the login\r\n"));
  EXPECT_EQ(c.All().find("before the login"), std::string::npos) << c.All();
}

TEST_F(Console, HelpAndInnerCommands) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  c.Send("nexinhelp\r");
  ASSERT_TRUE(c.WaitFor("Nex_Linux Version: NEX.1.8.0.20170925. Compile Time: "));
  ASSERT_TRUE(c.WaitFor("Nex_Linux Inner Help Menu:\r\n\r\n"));
  ASSERT_TRUE(
      c.WaitFor("Command: nexinhelp\r\nUsage:\r\n   - Display this inner help and exit\r\n"));
  ASSERT_TRUE(c.WaitFor("Command: nexnicdump\r\n"));
  c.Send("nexhelp\r");
  ASSERT_TRUE(c.WaitFor("Nex_Linux Whole User Help Menu:"));
  ASSERT_TRUE(c.WaitFor("Command: tcmd\r\nUsage:\r\n   - test command\r\n"));
  c.Send("NexShowRlimitDef\r");
  ASSERT_TRUE(c.WaitFor("[NexShowRlimitDef]RLIMIT_NOFILE:8\r\n"));
  c.Send("nexnicdump\r");
  ASSERT_TRUE(c.WaitFor("[nexnicdump]get net adapter info fail\r\n"));
  EXPECT_TRUE(c.WaitFor("Return value: 1\r\n"));
  c.Send("NexTelSvrShowState\r");
  EXPECT_TRUE(c.WaitFor("Nex telSvr: CurrentState=1 \r\n"));
}

TEST_F(Console, ListensOnLoopbackOnly) {
  TNexNetAddr bound{};
  socklen_t len = sizeof(bound);
  ASSERT_EQ(getsockname(NexTelnetListenSockGet(), &bound.tSa, &len), 0);
  ASSERT_EQ(bound.tSa.sa_family, AF_INET);
  EXPECT_EQ(bound.tV4.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_GE(port_, static_cast<unsigned>(NEX_TELNET_PORT_FIRST));
  EXPECT_LE(port_, static_cast<unsigned>(NEX_TELNET_PORT_LAST));

  // ::1 beside 127.0.0.1 when the host has IPv6 loopback.
  int probe = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 six{};
  six.sin6_family = AF_INET6;
  six.sin6_addr = in6addr_loopback;
  bool v6 = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&six), sizeof(six)) == 0;
  if (probe >= 0) close(probe);
  if (v6) {
    TelnetClient c6;
    ASSERT_TRUE(c6.Connect(port_, "::1"));
    EXPECT_TRUE(c6.WaitFor("Username:"));
  }
  // No other interface of the host answers.
  u32 ips[16];
  u16 n = NexGetLocalIpList(ips, 16);
  for (u16 i = 0; i < n; i++) {
    if ((ntohl(ips[i]) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &ips[i], text, sizeof(text));
    TelnetClient other;
    EXPECT_FALSE(other.Connect(port_, text)) << text;
  }
}

TEST_F(Console, AnExplicitAddressIsUsedAsGiven) {
  Restart([] {
    TNexNetAddr a = V4("127.0.0.2", 0);
    ASSERT_EQ(NexTelSvrSetAddr(&a), 0u);
  });
  ASSERT_NE(port_, 0u);
  TNexNetAddr bound{};
  socklen_t len = sizeof(bound);
  ASSERT_EQ(getsockname(NexTelnetListenSockGet(), &bound.tSa, &len), 0);
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &bound.tV4.sin_addr, text, sizeof(text));
  EXPECT_STREQ(text, "127.0.0.2");
  TelnetClient right;
  ASSERT_TRUE(right.Connect(port_, "127.0.0.2"));
  EXPECT_TRUE(right.WaitFor("Username:"));
}

TEST_F(Console, ConfiguredPortOrTheFirstFreeOneFromTheRange) {
  // A free port configured is taken.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  TNexNetAddr a = V4("127.0.0.1", 0);
  ASSERT_EQ(bind(s, &a.tSa, sizeof(sockaddr_in)), 0);
  socklen_t len = sizeof(a);
  getsockname(s, &a.tSa, &len);
  unsigned freePort = ntohs(a.tV4.sin_port);
  close(s);
  Restart([freePort] {
    TNexNetAddr any = AnyV4(freePort);
    ASSERT_EQ(NexTelSvrSetAddr(&any), 0u);
  });
  EXPECT_EQ(port_, freePort);

  // A busy one makes the console fall back to 2500..7999.
  int busy = socket(AF_INET, SOCK_STREAM, 0);
  TNexNetAddr b = V4("127.0.0.1", 0);
  ASSERT_EQ(bind(busy, &b.tSa, sizeof(sockaddr_in)), 0);
  ASSERT_EQ(listen(busy, 1), 0);
  len = sizeof(b);
  getsockname(busy, &b.tSa, &len);
  unsigned busyPort = ntohs(b.tV4.sin_port);
  Restart([busyPort] {
    TNexNetAddr any = AnyV4(busyPort);
    ASSERT_EQ(NexTelSvrSetAddr(&any), 0u);
  });
  close(busy);
  EXPECT_NE(port_, busyPort);
  EXPECT_GE(port_, static_cast<unsigned>(NEX_TELNET_PORT_FIRST));
  EXPECT_LE(port_, static_cast<unsigned>(NEX_TELNET_PORT_LAST));
  TelnetClient c;
  EXPECT_TRUE(Login(c));
}

TEST_F(Console, StopClosesTheSocketsBeforeItReturns) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  ASSERT_EQ(NexTelSvrStop(), 0u);
  EXPECT_EQ(NexTelnetPortGet(), NEX_TELNET_NO_PORT);
  EXPECT_EQ(NexTelnetListenSockGet(), -1);
  EXPECT_EQ(NexTelnetClientSockGet(), -1);
  EXPECT_TRUE(c.WaitClosed());
  EXPECT_FALSE(NexTelnetPrint("nobody\n"));
  // Off, the console has no thread.
  EXPECT_TRUE(nimbotest::Eventually([] { return !NexTelnetDaemonRunning(); }));
  ASSERT_EQ(NexTelSvrStop(), 0u);  // already off
  ASSERT_EQ(NexTelSvrStart(), 0u);
  port_ = WaitPort();
  TelnetClient again;
  EXPECT_TRUE(Login(again));
}

TEST_F(Console, TheConsoleCanSwitchItselfOff) {
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  c.Send("tstop\r");
  EXPECT_TRUE(c.WaitClosed());
  for (int i = 0; i < 2000 && NexTelnetPortGet() != NEX_TELNET_NO_PORT; i++) NexDelay(1);
  EXPECT_EQ(NexTelnetPortGet(), NEX_TELNET_NO_PORT);
  EXPECT_TRUE(nimbotest::Eventually([] { return !NexTelnetDaemonRunning(); }));
  ASSERT_EQ(NexTelSvrStart(), 0u);
  port_ = WaitPort();
  EXPECT_TRUE(NexTelnetDaemonRunning());
  TelnetClient again;
  EXPECT_TRUE(Login(again));
}

TEST_F(Console, SettersAreRefusedWhileOnOrBeforeInit) {
  TNexNetAddr a = AnyV4(0);
  EXPECT_EQ(NexTelSvrSetAddr(&a), 1u);
  EXPECT_EQ(NexTelSvrSetTimeout(5), 1u);
  EXPECT_EQ(NexTelSvrSetCallback(0, nullptr, nullptr), 1u);
  EXPECT_EQ(NexTelSvrSetAddr(nullptr), 1u);
  testing::internal::CaptureStdout();
  NexTelnetShutdown();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("nex telnet server quit fd:"), std::string::npos);
  EXPECT_NE(out.find(" port:" + std::to_string(port_) + " time:"), std::string::npos);
  EXPECT_EQ(NexTelnetPortGet(), NEX_TELNET_NO_PORT);
  EXPECT_EQ(NexTelSvrStart(), 1u);
  EXPECT_EQ(NexTelSvrStop(), 1u);
  EXPECT_EQ(NexTelSvrSetAddr(&a), 1u);
  // Init creates the daemon again after a shutdown.
  ASSERT_TRUE(NexTelnetInit());
  ASSERT_TRUE(NexTelnetInit());
  ASSERT_EQ(NexTelSvrStart(), 0u);
  port_ = WaitPort();
  TelnetClient c;
  EXPECT_TRUE(Login(c));
}

TEST_F(Console, IdleTimeOutSwitchesTheConsoleOffOnce) {
  nex::ManualClock* clock = UseManualClock();
  static std::atomic<int> calls{0};
  static std::atomic<u32> type{0};
  static std::atomic<uintptr_t> owner{0};
  calls = 0;
  Restart([] {
    ASSERT_EQ(NexTelSvrSetTimeout(2), 0u);
    TNexTelSvrCbType t{1, {0, 0, 0}};
    ASSERT_EQ(NexTelSvrSetCallback(42, &t,
                                   [](uintptr_t o, const TNexTelSvrEvent* ev) {
                                     calls++;
                                     type = ev->dwType;
                                     owner = o;
                                   }),
              0u);
  });
  ASSERT_NE(port_, 0u);
  NexDelay(150);  // real time alone does not count
  EXPECT_NE(NexTelnetPortGet(), NEX_TELNET_NO_PORT);
  clock->AdvanceMs(2100);
  for (int i = 0; i < 3000 && NexTelnetPortGet() != NEX_TELNET_NO_PORT; i++) NexDelay(1);
  EXPECT_EQ(NexTelnetPortGet(), NEX_TELNET_NO_PORT);
  for (int i = 0; i < 1000 && calls.load() == 0; i++) NexDelay(1);
  NexDelay(200);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(type.load(), NEX_TELSVR_EVENT_IDLE);
  EXPECT_EQ(owner.load(), 42u);
  EXPECT_EQ(NexTelnetListenSockGet(), -1);
}

TEST_F(Console, TrafficKeepsTheIdleTimeOutAway) {
  nex::ManualClock* clock = UseManualClock();
  Restart([] { ASSERT_EQ(NexTelSvrSetTimeout(2), 0u); });
  TelnetClient c;
  ASSERT_TRUE(Login(c));
  for (int i = 0; i < 4; i++) {
    clock->AdvanceMs(1500);
    c.Send("tcmd 1\r");
    ASSERT_TRUE(c.WaitFor("Return value: 7"));
  }
  EXPECT_NE(NexTelnetPortGet(), NEX_TELNET_NO_PORT);
}

TEST_F(Console, AFailedLoginPausesInputByTheClock) {
  nex::ManualClock* clock = UseManualClock();
  TNexTelnetPauses pauses{0, 1000, 100};
  NexTelnetPausesSet(&pauses);
  TelnetClient c;
  ASSERT_TRUE(c.Connect(port_));
  ASSERT_TRUE(c.WaitFor("Username:"));
  c.Send("admin\r");
  ASSERT_TRUE(c.WaitFor("Password:"));
  c.Send("bad\r");
  c.Send("admin\r");
  c.Drain(300);
  EXPECT_EQ(c.Fresh().find("Username:"), std::string::npos);  // nothing read during the pause
  EXPECT_EQ(c.Fresh().find("admin"), std::string::npos);
  clock->AdvanceMs(1000);
  ASSERT_TRUE(c.WaitFor("Username:"));
  ASSERT_TRUE(c.WaitFor("admin"));
  ASSERT_TRUE(c.WaitFor("Password:"));
  // A new connection during a pause waits as well.
  c.Send("bad\r");
  c.Drain(100);
  TelnetClient d;
  ASSERT_TRUE(d.Connect(port_));
  d.Drain(300);
  EXPECT_EQ(d.Fresh().find("Username:"), std::string::npos);
  clock->AdvanceMs(1000);
  EXPECT_TRUE(d.WaitFor("Username:"));
}

TEST_F(Console, DisconnectedPeerLeavesTheDaemonServing) {
  for (int i = 0; i < 5; i++) {
    TelnetClient c;
    ASSERT_TRUE(c.Connect(port_));
    c.Send("adm");  // drops the connection in the middle of an entry
  }
  TelnetClient c;
  EXPECT_TRUE(Login(c));
}

}  // namespace
