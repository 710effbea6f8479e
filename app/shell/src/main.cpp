// Nimbo_Qen_Mac: the window application. It shows the login window, starts
// the terminal stack on the user's folders on a worker (through the bridge),
// gives the debug console its credentials when it has them (the console
// stays off until the settings window's telnet switch turns it on), points
// the stack at the access point and CA file the environment names
// (NIMBO_APS_HOST, NIMBO_APS_PORT, NIMBO_CA_FILE), and quits on SIGINT or
// SIGTERM as from its menu, stopping the stack. Standard output carries its
// own lines for the person who started it (shellmodel/personout.h);
// everything else the process and its children print goes to the log
// folder's stdout.txt (NIMBO_LOG_STDOUT). Without a session bus but with an X display it
// runs one of its own for the password store, ended when it exits.
// "--version" prints the program's name and version string and starts
// nothing.
//
// Only the thread that waits for the stop signals blocks them. A mask set
// for the whole process would reach every program its threads start (the
// session bus, the keyring and accessibility daemons the libraries start, a
// browser opened from a link), and those would then ignore the end of the
// session; so the other threads keep them open, and a handler hands each
// one on to the waiter.
#include <malloc.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/queue.h"
#include "http_stack/lohttp.h"
#include "mtdss/mtdss.h"
#include "mtport/mtportrpc.h"
#include "mtutils/mtaddr.h"
#include "netreach/reachability.h"
#include "rtc/peer_connection.h"
#include "rtcbackends/backend_choice.h"
#include "secret/secret_store.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "shell/shellsettings.h"
#include "shellmodel/appdelegatemodel.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/netstate.h"
#include "shellmodel/personout.h"
#include "shellmodel/projectionsettings.h"
#include "shellmodel/shelllog.h"
#include "shellui/appdelegate.h"
#include "shellutil/networkstatesutil.h"
#include "stackreport.h"
#ifdef NIMBO_TEST_DRIVE
#include "testdrive.h"
#endif
#include "structcfg.pb.h"
#include "uikit/application.h"

namespace {

constexpr char kProgram[] = "Nimbo_Qen_Mac";
// The desktop entry's name; its icon stands beside the program's data.
constexpr char kDesktopId[] = "org.nimbo.Nimbo_Qen_Mac";
// How long the media of the meetings may take to come down at the end.
constexpr int kMediaEndMs = 2000;

// Real media on GStreamer unless the setting names another backend; the
// test build keeps the deterministic fake its journeys are written for.
void ChooseRtcBackend() {
#ifdef NIMBO_TEST_DRIVE
  const char* fallback = corvid::kFakeBackendName;
#else
  const char* fallback = corvid::kRealMediaBackendName;
#endif
  PersonPrintf("media: RTC backend %s\n", corvid::ChooseBackend(fallback));
}

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Set before the handler is installed, never changed after.
pthread_t g_signalWaiter;

void HandOnStopSignal(int sig) {
  const int saved = errno;
  pthread_kill(g_signalWaiter, sig);
  errno = saved;
}

// SIGINT and SIGTERM quit as the menu does, each time one comes.
void* WaitForStopSignals(void*) {
  pthread_setname_np(pthread_self(), "SignalWait");
  const sigset_t stop = StopSignals();
  bool told = false;
  for (;;) {
    int sig = 0;
    if (sigwait(&stop, &sig) != 0) continue;
    // Ctrl-C under `make run` brings the terminal's SIGINT and the script's
    // SIGTERM: the person reads of the stop once.
    if (!told) PersonPrintf("%s: %s, stopping\n", kProgram, sig == SIGINT ? "SIGINT" : "SIGTERM");
    told = true;
    // A password-store call may hold the main thread (the keyring's dialog
    // waits for the person): it ends now, so the quit below is reached.
    secret::endCalls();
    foundation::Queue::main().async([] {
      if (uikit::Application* a = uikit::Application::shared()) a->terminate();
    });
  }
  return nullptr;
}

// The waiter starts with the stop signals blocked (it alone); then the
// handler sends it every one that reaches another thread.
bool StartSignalWaiter() {
  const sigset_t stop = StopSignals();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setsigmask_np(&attr, &stop) == 0 &&
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
            pthread_create(&g_signalWaiter, &attr, &WaitForStopSignals, nullptr) == 0;
  pthread_attr_destroy(&attr);
  struct sigaction hand {};
  hand.sa_handler = &HandOnStopSignal;
  sigemptyset(&hand.sa_mask);
  hand.sa_flags = SA_RESTART;
  ok = ok && sigaction(SIGINT, &hand, nullptr) == 0 && sigaction(SIGTERM, &hand, nullptr) == 0;
  return ok;
}

void PrintNotes(const char* what, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) PersonPrintf("%s: %s\n", what, note.c_str());
}

// The console's user name and password and its loopback address; it is
// switched on only from the settings window.
void SetupConsole(shell::ConsoleSettings* console) {
  if (console->status == shell::ConsoleStatus::kOn &&
      !NexTelnetSetUser(console->credentials.user.c_str(), console->credentials.password.c_str())) {
    PersonPrintf("console: the credentials were not accepted; the console stays off\n");
    console->status = shell::ConsoleStatus::kRefused;
  }
  // The console keeps its own copy.
  console->credentials.Clear();
  // The wildcard address makes the console listen on loopback only.
  TNexNetAddr addr{};
  addr.tV4.sin_family = AF_INET;
  addr.tV4.sin_port = htons(console->port);
  addr.tV4.sin_addr.s_addr = htonl(INADDR_ANY);
  NexTelSvrSetAddr(&addr);
  if (console->status == shell::ConsoleStatus::kOn)
    PersonPrintf("console: off; credentials from %s; the settings window's telnet switch turns it on\n",
           console->source.c_str());
  else
    PersonPrintf("console: off\n");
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
    PersonPrintf("platform: the access point could not be stored\n");
    return;
  }
  PersonPrintf("platform: access point %s, login port %u\n", platform.apsHost.c_str(), platform.apsPort);
}

// The stack's traces go to their file before anything of the stack prints.
void RouteTraces(const shell::LogSettings& logs) {
  PrintNotes("log", logs.notes);
  if (logs.traceFile.empty()) return;
  std::string error;
  const std::string folder = logs.traceFile.substr(0, logs.traceFile.rfind('/'));
  if (shell::MakePrivateDirs(folder, &error) && !NexStdoutSetFile(logs.traceFile.c_str()))
    error = strerror(errno);
  // What the libraries, the media layer and the programs started later
  // print goes there too; the person's lines keep the terminal.
  if (error.empty() && !PersonKeepTerminal(logs.traceFile, &error)) NexStdoutSetFile(nullptr);
  if (!error.empty()) {
    PersonPrintf("log: %s cannot be written (%s); the traces stay here\n", logs.traceFile.c_str(), error.c_str());
    return;
  }
  PersonPrintf("%s: traces in %s (%s=1 prints them here)\n", kProgram, logs.traceFile.c_str(), shell::kEnvLogStdout);
}

// Without a display the window system cannot be reached; the program then
// draws offscreen rather than not start at all.
void ChooseWindowSystem() {
  if (getenv("QT_QPA_PLATFORM") != nullptr) return;
  const char* x = getenv("DISPLAY");
  const char* w = getenv("WAYLAND_DISPLAY");
  if ((x == nullptr || x[0] == '\0') && (w == nullptr || w[0] == '\0')) {
    PersonPrintf("%s: no display; the windows are drawn offscreen (run under Xvfb to see them)\n", kProgram);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A meeting starts some forty media threads and ends them again. Each new
  // thread got an allocator arena of its own, and what one meeting's threads
  // had freed stayed in arenas the next meeting's threads did not take:
  // memory grew by some 35 MB a meeting. Two arenas are taken again meeting
  // after meeting. Set before any thread starts; the environment's setting
  // wins.
  if (getenv("MALLOC_ARENA_MAX") == nullptr) mallopt(M_ARENA_MAX, 2);
  // The threads' arena gives the free top of its heap back only above the
  // trim threshold, and malloc_trim never touches that top. Left to itself
  // the threshold follows the largest mapped block freed, up to 64 MB: one
  // run in two kept some 40 MB free there after ten meetings. Fixed, the
  // top goes back past 4 MB; blocks up to 32 MB, where the mapping
  // threshold would have climbed, still come from the heaps rather than a
  // mapping each.
  if (getenv("MALLOC_TRIM_THRESHOLD_") == nullptr) mallopt(M_TRIM_THRESHOLD, 4 << 20);
  if (getenv("MALLOC_MMAP_THRESHOLD_") == nullptr) mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // Line by line, so a reader of a pipe sees each line as it is printed.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    PersonPrintf("%s %s\n", kProgram, appVersionString().c_str());
    return 0;
  }
  // Before anything prints or starts a program that inherits the
  // descriptors.
  {
    const shell::EnvLookup env = shell::ProcessEnv();
    RouteTraces(shell::LoadLogSettings(env, shell::GetStackRoots(env)));
  }
  // While no thread runs: it may set the environment.
  std::string busReason;
  switch (secret::provideSessionBus(&busReason)) {
    case secret::SessionBus::kOwn:
      PersonPrintf("password store: no session bus; one of the program's own runs until it ends\n");
      break;
    case secret::SessionBus::kFailed:
      PersonPrintf("password store: no session bus, and none could be started (%s); no password is remembered\n",
             busReason.c_str());
      break;
    case secret::SessionBus::kTheSessions:
    case secret::SessionBus::kNone:
      break;
  }

  const shell::EnvLookup env = shell::ProcessEnv();
  const shell::StackRoots roots = shell::GetStackRoots(env);
  shell::ConsoleSettings console = shell::LoadConsoleSettings(env);
  PrintNotes("console", console.notes);
  const shell::RpcSettings rpc = shell::LoadRpcSettings(env);
  PrintNotes("stack", rpc.notes);
  if (rpc.maxConnections != 0) {
    MtDssSetRpcMaxConnections(rpc.maxConnections);
    MtPortRpcServerSetMaxConnections(rpc.maxConnections);
  }
  const shell::PlatformSettings platform = shell::LoadPlatformSettings(env);
  PrintNotes("platform", platform.notes);
  if (!platform.caFile.empty()) {
    loHttpSetCaFile(platform.caFile.c_str());
    PersonPrintf("platform: trusting %s besides the system store\n", platform.caFile.c_str());
  }
  AppSettings settings = LoadAppSettings(foundation::processEnv());
  PrintNotes("settings", settings.notes);
  // The access point given for this run is the platform host, unless one is
  // named on its own.
  const char* host = getenv("NIMBO_PLATFORM_HOST");
  if ((host == nullptr || host[0] == '\0') && !platform.apsHost.empty()) settings.platformHost = platform.apsHost;
  settings.consoleCredentialsConfigured = console.status == shell::ConsoleStatus::kOn;
  setAppSettings(settings);
  const ProjectionSettings projection = LoadProjectionSettings(foundation::processEnv());
  PrintNotes("projection", projection.notes);
  setProjectionSettings(projection);
  PersonPrintf("stack: configuration in %s, log in %s\n", roots.config.c_str(), roots.log.c_str());

  ChooseWindowSystem();
  ChooseRtcBackend();
  uikit::Application app(argc, argv);
  {
    std::vector<std::string> icons;
    for (const char* size : {"48x48", "128x128", "256x256"})
      icons.push_back(foundation::programDataPath(std::string("app/shell/resources/hicolor/") + size +
                                                  "/apps/" + kDesktopId + ".png"));
    if (!app.setDesktopIdentity(kDesktopId, icons))
      PersonPrintf("%s: no window icon among the program's data\n", kProgram);
  }

  // Reachability from Qt's network information; the shell refuses work only
  // while the network is known to be down.
  if (!netreach::Monitor::shared().installQt())
    PersonPrintf("network: no reachability backend; the network counts as reachable\n");
  shellutil::setReachabilityProbe([] { return netreach::Monitor::shared().mayBeReachable() ? 1 : 0; });
  const uint64_t reachabilityWord =
      netreach::Monitor::shared().addObserver([](netreach::Status) { netstate::probeChanged(); });

  ShellStack stack = ShellStack::bridge();
  const ShellStack bridge = ShellStack::bridge();
  stack.start = [bridge](const TTerminalInfo_Api& info) {
    const u32 result = bridge.start(info);
    PrintStackStart(result);
    return result;
  };
  stack.setupConsole = [&console, platform] {
    SetupConsole(&console);
    ApplyAccessPoint(platform);
  };
  std::atomic<int> stopResult{0};
  stack.stop = [bridge, &stopResult] {
    const u32 result = bridge.stop();
    stopResult = static_cast<int>(result);
    return result;
  };
  AppDelegateModel::setStack(stack);

  AppDelegate delegate;
  app.setDelegate(&delegate);

  if (!StartSignalWaiter()) {
    PersonPrintf("%s: cannot wait for the stop signals", kProgram);
    return 1;
  }

#ifdef NIMBO_TEST_DRIVE
  StartTestDrive(&delegate);
#endif
  PersonPrintf("%s: started; stop with Ctrl-C or SIGTERM\n", kProgram);
  const int rc = app.run();
  // The meetings and projections ended with the windows; what they left of
  // their media comes down before the exit handlers run.
  if (!corvid::EndConnectionsForExit(kMediaEndMs))
    PersonPrintf("%s: the media did not end in time\n", kProgram);
  netreach::Monitor::shared().removeObserver(reachabilityWord);
  shellutil::setReachabilityProbe({});
  netreach::Monitor::shared().uninstallQt();
  if (stopResult.load() != 0) {
    PersonPrintf("%s: stopped, but a service did not end in time (see the log)\n", kProgram);
    return 1;
  }
  PersonPrintf("%s: stopped\n", kProgram);
  return rc;
}
