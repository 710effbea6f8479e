// The telnet console's server (private to the log layer): the daemon and its
// sockets live in nextelnet.cpp, the session state machine (greeting, login,
// line editing, commands) in nextelnetsession.cpp.
#ifndef NEX_NEXLOG_NEXTELNET_SERVER_H
#define NEX_NEXLOG_NEXTELNET_SERVER_H

#include <atomic>
#include <mutex>

#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "nexlog/nextelnet_internal.h"

// The platform's own: none of it is exported.
#pragma GCC visibility push(hidden)

namespace nextel {

inline constexpr u8 kDaemonPriority = 70;
inline constexpr u32 kDaemonStack = 204800;
inline constexpr u32 kPollMs = 100;
inline constexpr u32 kDefaultPort = 2500;
inline constexpr u32 kRecvChunk = 256;

inline constexpr u8 kNegotiation[] = {255, 253, 1, 255, 253, 34, 255, 253, 33, 255, 251, 1, 255, 251, 3};
// "欢迎使用Veltrix Telnet 服务器。" in GBK.
inline constexpr char kBannerGbk[] =
    "\xbb\xb6\xd3\xad\xca\xb9\xd3\xc3Veltrix Telnet \xb7\xfe\xce\xf1\xc6\xf7\xa1\xa3";

enum EmLogin : u32 { emLoginUser = 1, emLoginPassword = 2, emLoginDone = 3 };

// One connection of the console. The main session receives the log output
// once it has logged in; before that, and for a candidate (a connection that
// logs in while the main session is held, and takes the console over when it
// succeeds), the console's own output goes to the socket directly, never
// through the log.
struct TTelnetSession {
  int nFd = -1;
  u32 dwLogin = emLoginUser;
  bool bUserOk = false;
  TNexTelnetInput tIn{};
  u8 abyPending[kRecvChunk] = {};
  u32 dwPendingPos = 0;
  u32 dwPendingLen = 0;
  bool bGreeting = false;
  u64 qwGreetDue = 0;
  bool bFailPause = false;
  u64 qwFailDue = 0;
  u64 qwLoginDue = 0;  // closed when not logged in by then
  bool bSuppressPrompt = false;
};

inline std::atomic<u32> g_dwGreetMs{1000};
inline std::atomic<u32> g_dwLoginFailMs{1000};
inline std::atomic<u32> g_dwByeMs{500};

class TelnetServerUtil {
 public:
  static TelnetServerUtil& Instance() {
    static TelnetServerUtil* server = new TelnetServerUtil();
    return *server;
  }

  BOOL32 Init();
  u32 SetAddr(const TNexNetAddr& addr);
  u32 SetTimeout(u32 seconds);
  u32 SetCallback(uintptr_t owner, const TNexTelSvrCbType* type, TNexTelSvrCallback fn);
  u32 SetState(u32 state);
  void ShowState();
  BOOL32 Print(const char* text);
  void Shutdown();
  BOOL32 SetUser(const char* user, const char* password);
  BOOL32 SetPrompt(const char* prompt);
  u32 Port() const {
    u32 p = m_dwPort.load();
    return p == 0 ? NEX_TELNET_NO_PORT : p;
  }
  int ListenSock() const { return m_nListenA.load(); }
  int ClientSock() const { return m_nClient.load(); }
  void Stats(TNexTelnetStats* out) const;
  // Wakes the daemon for a pass; any thread.
  void Wake();
  bool DaemonRunning() const { return m_bDaemonRunning.load(); }

 private:
  TelnetServerUtil();
  static void* DaemonEntry(void* self);
  void DaemonLoop();
  // Starts the daemon when the console is on and none runs (joining one
  // that ended); false when it could not be started.
  bool EnsureDaemon();
  void DrainWake();
  // Under m_hLock.
  bool OnDaemon() const { return m_hTask != 0 && m_hTask == NexTaskSelf(); }

  // Daemon (or, once it has ended, any task) only.
  bool CreateListener(const TNexNetAddr& addr, bool scanOnly);
  bool TryPort(const TNexNetAddr& addr, bool loopback, u16 port);
  void CloseClient();
  void CloseSession(TTelnetSession& s);
  void SetMainFd(int fd);
  // The main session logged in: the log's output reaches it from now on.
  void OpenMainLog();
  // Whether the session's output goes through the log (in order with it).
  bool ViaLog(const TTelnetSession& s) const { return &s == &m_tMain && s.dwLogin == emLoginDone; }
  void PromoteCandidate();
  void TakeOver();
  void CloseListeners();
  void CloseAllLocked();
  void Accept(int listenFd);
  void Greet(TTelnetSession& s);
  void ReadSession(TTelnetSession& s);
  void ProcessPending(TTelnetSession& s);
  void HandleDue(TTelnetSession& s);
  bool InputAllowed(const TTelnetSession& s) const;
  void InputByte(TTelnetSession& s, u8 b);
  void ProcessLine(TTelnetSession& s, u32 len);
  void LoginEntry(TTelnetSession& s, const char* text, u32 len);
  void LineDone(TTelnetSession& s, u32 len);
  void SendDirect(TTelnetSession& s, const char* text);
  void SendPrompt(TTelnetSession& s);
  void Emit(TTelnetSession& s, const char* text);
  void Emit(TTelnetSession& s, const char* text, u32 len);
  void Say(TTelnetSession& s, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void IdleCheck();

  // Settings, under m_hLock.
  SEMHANDLE m_hLock = nullptr;
  TNexNetAddr m_tAddr{};
  bool m_bRecreate = true;
  bool m_bCloseRequest = false;
  uintptr_t m_cbOwner = 0;
  TNexTelSvrCbType m_tCbType{};
  TNexTelSvrCallback m_pfCallback = nullptr;
  u32 m_dwIdleTicks = 0;
  u32 m_dwLastActivity = 0;
  u32 m_dwState = 0;
  TASKHANDLE m_hTask = 0;
  bool m_bInited = false;
  bool m_bDaemonEnding = false;  // the daemon found the console off and ends
  u32 m_dwPaceTicks = 0;
  u32 m_dwLastPace = 0;

  // Published by the daemon.
  std::atomic<int> m_nListenA{-1};  // 127.0.0.1, or the explicit address
  std::atomic<int> m_nListenB{-1};  // ::1 beside 127.0.0.1
  std::atomic<u32> m_dwPort{0};
  std::atomic<int> m_nClient{-1};
  std::atomic<u32> m_dwCloseAck{0};
  std::atomic<bool> m_bQuit{false};
  std::atomic<bool> m_bDaemonRunning{false};
  std::atomic<int> m_nLastListen{-1};
  std::atomic<u32> m_dwLastPort{0};
  std::mutex m_clientMu;
  bool m_bMainLogOpen = false;  // under m_clientMu: the log may write to m_nClient
  int m_anWake[2] = {-1, -1};
  std::mutex m_daemonMu;  // starts and joins of the daemon, before m_hLock

  std::mutex m_credMu;
  char m_achUser[NEX_TELNET_CRED_MAX + 1] = {};
  char m_achPassword[NEX_TELNET_CRED_MAX + 1] = {};
  char m_achPrompt[NEX_TELNET_PROMPT_MAX + 1] = {};

  // Sessions, daemon only. m_tMain.nFd is m_nClient.
  TTelnetSession m_tMain;
  TTelnetSession m_tCand;
  // After a failed login, a new connection gets its first prompt no earlier.
  u64 m_qwLoginNotBefore = 0;

  std::atomic<u32> m_adwStats[11] = {};
};

enum EmStat {
  emStatBadNeg,
  emStatLongLines,
  emStatLongEntries,
  emStatUnknown,
  emStatInputErr,
  emStatBadArgs,
  emStatLoginFailed,
  emStatRefused,
  emStatConns,
  emStatTakeovers,
  emStatLoginTimeouts,
};

// Current local time as ctime prints it, without the line end.
void TimeText(char* buf, size_t size);
// Sends a text, line ends as CR LF; TRUE when anything was sent.
BOOL32 SendText(int fd, const char* text);

}  // namespace nextel

#pragma GCC visibility pop

#endif  // NEX_NEXLOG_NEXTELNET_SERVER_H
