// Nimbo_Qen_Mac: starts the platform with its debug console and runs until
// SIGINT or SIGTERM.
//
// The stop signals are blocked before the platform creates its first task,
// so every task inherits the mask and only sigwait here ever sees them.
#include <pthread.h>
#include <signal.h>

#include <cstdio>

#include "nex/nexinit.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "shell/shellsettings.h"

namespace {

constexpr char kProgram[] = "Nimbo_Qen_Mac";
// The console opens its listener on the daemon's next pass.
constexpr u32 kPortWaitMs = 5000;
constexpr u32 kPortPollMs = 10;

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void PrintNotes(const shell::ConsoleSettings& console) {
  for (const std::string& note : console.notes) printf("console: %s\n", note.c_str());
}

// Starts the platform; the console only when the settings allow it.
bool StartPlatform(shell::ConsoleSettings* console) {
  const bool on = console->status == shell::ConsoleStatus::kOn;
  if (on && !NexTelnetSetUser(console->credentials.user.c_str(),
                              console->credentials.password.c_str())) {
    printf("console: the credentials were not accepted; the console stays off\n");
    console->status = shell::ConsoleStatus::kRefused;
  }
  // The console keeps its own copy.
  console->credentials.Clear();
  TNexInitParam param{};
  NexInitParamSetDefault(&param);
  param.dwConsoleOff = console->status == shell::ConsoleStatus::kOn ? 0 : 1;
  param.wConsolePort = console->port;
  param.pchModuleName = kProgram;
  if (!NexInitEx(&param)) {
    fprintf(stderr, "%s: the platform did not start\n", kProgram);
    return false;
  }
  return true;
}

void ReportConsole(const shell::ConsoleSettings& console) {
  if (console.status != shell::ConsoleStatus::kOn) {
    printf("console: off\n");
    return;
  }
  u32 port = NEX_TELNET_NO_PORT;
  for (u32 waited = 0; waited < kPortWaitMs; waited += kPortPollMs) {
    port = NexTelnetPortGet();
    if (port != NEX_TELNET_NO_PORT) break;
    NexDelay(kPortPollMs);
  }
  if (port == NEX_TELNET_NO_PORT) {
    printf("console: no listening port could be opened; the console is off\n");
    return;
  }
  if (console.port != 0 && port != console.port)
    printf("console: port %u is taken; using the first free one\n", console.port);
  printf("console: credentials from %s\n", console.source.c_str());
  printf("console: telnet 127.0.0.1 %u\n", port);
}

int WaitForStop(const sigset_t& signals) {
  for (;;) {
    int sig = 0;
    if (sigwait(&signals, &sig) == 0) return sig;
  }
}

}  // namespace

int main() {
  // Line by line, so a reader of a pipe sees the port as soon as it is known.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const sigset_t stop = StopSignals();
  if (pthread_sigmask(SIG_BLOCK, &stop, nullptr) != 0) {
    fprintf(stderr, "%s: cannot block the stop signals\n", kProgram);
    return 1;
  }

  shell::ConsoleSettings console = shell::LoadConsoleSettings(shell::ProcessEnv());
  PrintNotes(console);
  if (!StartPlatform(&console)) return 1;
  printf("%s: started; stop with Ctrl-C or SIGTERM\n", kProgram);
  ReportConsole(console);

  const int sig = WaitForStop(stop);
  printf("%s: %s, stopping\n", kProgram, sig == SIGINT ? "SIGINT" : "SIGTERM");
  NexQuit();
  printf("%s: stopped\n", kProgram);
  return 0;
}
