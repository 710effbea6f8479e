// Nimbo_Qen_Mac: starts the terminal stack on the user's folders, switches
// the debug console on when it has credentials, points the stack at the
// access point and CA file the environment names (NIMBO_APS_HOST,
// NIMBO_APS_PORT, NIMBO_CA_FILE), and runs until SIGINT or SIGTERM, which
// stop the stack again.
//
// The stop signals are blocked before the stack creates its first task, so
// every task inherits the mask and only sigwait here ever sees them.
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "http_stack/lohttp.h"
#include "mtdss/mtdss.h"
#include "mtport/mtportrpc.h"
#include "mtsysctrl/mtsysctrl.h"
#include "mtutils/mtaddr.h"
#include "mtutils/mtsysdir.h"
#include "nex/nexinit.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "shell/shellsettings.h"
#include "structcfg.pb.h"

#ifndef NIMBO_APP_VERSION
#define NIMBO_APP_VERSION "0.0.0"
#endif

namespace {

constexpr char kProgram[] = "Nimbo_Qen_Mac";
constexpr char kDisplayName[] = "Nimbo";
// The terminal model of this program (EmMtModel).
constexpr s32 kModel = 3;
// The console opens its listener on the daemon's next pass.
constexpr u32 kPortWaitMs = 5000;
constexpr u32 kPortPollMs = 10;
// The console's idle time-out, which the configuration handler gives it once
// that module exists.
constexpr u32 kConsoleIdleSec = 1800;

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

// "YYYYMMDDhhmmss" of the build, from __DATE__ ("Mmm dd yyyy") and __TIME__.
std::string BuildTime() {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;
  const char* time = __TIME__;
  const char* found = strstr(kMonths, std::string(date, 3).c_str());
  const int month = found != nullptr ? static_cast<int>(found - kMonths) / 3 + 1 : 0;
  const int day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
  char out[32];
  snprintf(out, sizeof(out), "%.4s%02d%02d%.2s%.2s%.2s", date + 7, month, day, time, time + 3, time + 6);
  return out;
}

// The record the stack stores as the terminal's identity.
TTerminalInfo_Api TerminalRecord() {
  TTerminalInfo_Api record{};
  record.nModel = kModel;
  snprintf(record.achModelName, sizeof(record.achModelName), "%s", kDisplayName);
  snprintf(record.achSoftwareVer, sizeof(record.achSoftwareVer), "V%s.%s", NIMBO_APP_VERSION,
           BuildTime().c_str());
  return record;
}

// The stack's roots; false (with the reason printed) when they can't be used.
bool PrepareRoots(const shell::StackRoots& roots) {
  const struct {
    const std::string& dir;
    const char* what;
    const char* variable;
  } kinds[] = {{roots.config, "configuration", "XDG_CONFIG_HOME"}, {roots.log, "log", "XDG_STATE_HOME"}};
  for (const auto& k : kinds) {
    if (k.dir.empty()) {
      fprintf(stderr, "%s: no home folder for the %s folder; set HOME or %s\n", kProgram, k.what, k.variable);
      return false;
    }
    // The stack keeps this many characters of a root; a cut one would be
    // another folder.
    if (k.dir.size() > MTUTILS_ROOT_DIR_MAX) {
      fprintf(stderr, "%s: the %s folder %s is longer than %u characters\n", kProgram, k.what, k.dir.c_str(),
              MTUTILS_ROOT_DIR_MAX);
      return false;
    }
    std::string error;
    if (!shell::MakePrivateDirs(k.dir, &error)) {
      fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return false;
    }
  }
  MtSysCtrlSetRootDir(roots.config.c_str(), 0);
  MtSysCtrlSetRootDir(roots.log.c_str(), 1);
  return true;
}

// Runs on the console's task when it switched itself off.
void ConsoleWentIdle(uintptr_t /*owner*/, const TNexTelSvrEvent* ptEvent) {
  if (ptEvent != nullptr && ptEvent->dwType == NEX_TELSVR_EVENT_IDLE)
    printf("console: switched off after %u s without traffic\n", kConsoleIdleSec);
}

// The stack starts with the console off; it is switched on here only when
// the settings give it credentials.
void StartConsole(shell::ConsoleSettings* console) {
  if (console->status == shell::ConsoleStatus::kOn &&
      !NexTelnetSetUser(console->credentials.user.c_str(), console->credentials.password.c_str())) {
    printf("console: the credentials were not accepted; the console stays off\n");
    console->status = shell::ConsoleStatus::kRefused;
  }
  // The console keeps its own copy.
  console->credentials.Clear();
  if (console->status != shell::ConsoleStatus::kOn) return;
  // The wildcard address makes the console listen on loopback only.
  TNexNetAddr addr{};
  addr.tV4.sin_family = AF_INET;
  addr.tV4.sin_port = htons(console->port);
  addr.tV4.sin_addr.s_addr = htonl(INADDR_ANY);
  TNexTelSvrCbType idle{};
  idle.dwEventMask = 1u;  // bit 0: the idle time-out
  if (NexTelSvrSetAddr(&addr) != 0 || NexTelSvrSetTimeout(kConsoleIdleSec) != 0 ||
      NexTelSvrSetCallback(0, &idle, &ConsoleWentIdle) != 0 || NexTelSvrStart() != 0) {
    printf("console: could not be switched on\n");
    console->status = shell::ConsoleStatus::kRefused;
  }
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

// The access point of the settings as the only configured one, with its
// HTTPS login port; the stored configuration is left as it was otherwise.
void ApplyAccessPoint(const shell::PlatformSettings& platform) {
  if (platform.apsHost.empty()) return;
  u32 ip = 0;
  if (MtIpStrToNetU32(platform.apsHost.c_str(), &ip) != 0) return;
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  mt::TMtAPSSvr* svr = list.add_srv_addr_list();
  svr->set_addr_type(mt::emSrvAddrTypeDefault);
  svr->set_aps_login_ip(ip);
  mt::TServerLoginPort ports;
  mtDscGetData("emMt_Cfg_ServerLoginPort", &ports);
  ports.set_https_port(platform.apsPort);
  if (mtDscSetData("emMt_Cfg_APSList", &list) != 0 || mtDscSetData("emMt_Cfg_ServerLoginPort", &ports) != 0) {
    printf("platform: the access point could not be stored\n");
    return;
  }
  printf("platform: access point %s, login port %u\n", platform.apsHost.c_str(), platform.apsPort);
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

  const shell::EnvLookup env = shell::ProcessEnv();
  shell::ConsoleSettings console = shell::LoadConsoleSettings(env);
  PrintNotes(console);
  const shell::RpcSettings rpc = shell::LoadRpcSettings(env);
  for (const std::string& note : rpc.notes) printf("stack: %s\n", note.c_str());
  if (rpc.maxConnections != 0) {
    MtDssSetRpcMaxConnections(rpc.maxConnections);
    MtPortRpcServerSetMaxConnections(rpc.maxConnections);
  }
  const shell::PlatformSettings platform = shell::LoadPlatformSettings(env);
  for (const std::string& note : platform.notes) printf("platform: %s\n", note.c_str());
  if (!platform.caFile.empty()) {
    loHttpSetCaFile(platform.caFile.c_str());
    printf("platform: trusting %s besides the system store\n", platform.caFile.c_str());
  }
  const shell::StackRoots roots = shell::GetStackRoots(env);
  if (!PrepareRoots(roots)) {
    console.credentials.Clear();
    return 1;
  }
  printf("stack: configuration in %s, log in %s\n", roots.config.c_str(), roots.log.c_str());

  const s32 result = MtSysStart(TerminalRecord());
  if (!MtSysIsStarted()) {
    console.credentials.Clear();
    fprintf(stderr, "%s: the stack did not start (step %d)\n", kProgram, result);
    return 1;
  }
  if (result != emMtSysStart_Ok)
    printf("stack: start step %d failed; see %s/log/mtlog.txt\n", result, roots.log.c_str());
  else
    printf("stack: started\n");
  printf("stack: data-share store on 127.0.0.1:%u, port allocator on 127.0.0.1:%u\n", MtSysCtrlDssPort(),
         MtSysCtrlRpcPort());
  ApplyAccessPoint(platform);
  StartConsole(&console);
  printf("%s: started; stop with Ctrl-C or SIGTERM\n", kProgram);
  ReportConsole(console);

  const int sig = WaitForStop(stop);
  printf("%s: %s, stopping\n", kProgram, sig == SIGINT ? "SIGINT" : "SIGTERM");
  if (MtSysStop() != 0) {
    printf("%s: stopped, but a service did not end in time (see the log)\n", kProgram);
    return 1;
  }
  printf("%s: stopped\n", kProgram);
  return 0;
}
