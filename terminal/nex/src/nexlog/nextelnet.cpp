// The telnet debug console and its daemon "NexTeleDaemon".
//
// The daemon task owns every console socket: only it creates and closes them,
// so a poll never watches a descriptor that another task closed. Other tasks
// change settings under the server lock and wake the daemon through a pipe;
// NexTelSvrStop waits until the daemon has closed the sockets. NexTelnetPrint
// (the log task) sends on the client socket under the client lock, which the
// daemon also takes to close or replace that socket.
#include "nex/nextelnet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nexnode.h"
#include "nex/nexvos.h"
#include "nexlog/nexlog_internal.h"
#include "nexlog/nextelnet_internal.h"
#include "nexvos/nexvos_internal.h"

namespace {

constexpr u8 kDaemonPriority = 70;
constexpr u32 kDaemonStack = 204800;
constexpr u32 kPollMs = 100;
constexpr u32 kOffSleepMs = 160;
constexpr u32 kDefaultPort = 2500;
constexpr u32 kRecvChunk = 256;

constexpr u8 kNegotiation[] = {255, 253, 1, 255, 253, 34, 255, 253, 33, 255, 251, 1, 255, 251, 3};
// "欢迎使用Veltrix Telnet 服务器。" in GBK.
constexpr char kBannerGbk[] =
    "\xbb\xb6\xd3\xad\xca\xb9\xd3\xc3Veltrix Telnet \xb7\xfe\xce\xf1\xc6\xf7\xa1\xa3";

enum EmLogin : u32 { emLoginUser = 1, emLoginPassword = 2, emLoginDone = 3 };

// One connection of the console. The main session receives the log output;
// a candidate is a connection that logs in while the main session is held,
// and takes the console over when it succeeds. A candidate's output goes to
// its own socket directly, never through the log.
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

std::atomic<u32> g_dwGreetMs{1000};
std::atomic<u32> g_dwLoginFailMs{1000};
std::atomic<u32> g_dwByeMs{500};

bool IsAlnum(u8 c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Compares an entry with a stored credential without an early exit.
bool SecretEqual(const char* entry, u32 len, const char (&secret)[NEX_TELNET_CRED_MAX + 1]) {
  u32 diff = 0;
  u32 secretLen = 0;
  for (u32 i = 0; i <= NEX_TELNET_CRED_MAX; i++) {
    u8 a = i < len ? static_cast<u8>(entry[i]) : 0;
    u8 b = static_cast<u8>(secret[i]);
    diff |= static_cast<u32>(a ^ b);
    secretLen += (b != 0) ? 1u : 0u;
  }
  diff |= len ^ secretLen;
  return diff == 0;
}

void TimeText(char* buf, size_t size) {
  time_t now = static_cast<time_t>(nex::WallSeconds());
  char text[32] = {};
  if (ctime_r(&now, text) == nullptr) text[0] = '\0';
  size_t n = strlen(text);
  if (n > 0 && text[n - 1] == '\n') text[n - 1] = '\0';
  snprintf(buf, size, "%s", text);
}

// Queues console output as an always-shown screen record, so that it reaches
// the client in order with the log lines.
// Pasted input produces a record per byte; the daemon waits a little for the
// queue instead of letting the echo be dropped.
void Out(const char* text, u32 len) {
  if (NexLogWaiting() > NEX_LOG_QUEUE_LEN * 3 / 4) NexLogWaitBelow(NEX_LOG_QUEUE_LEN / 2, 200);
  CNexLog::LogQueWrite(NEX_LOG_TYPE_ALWAYS, 1, 0, text, len);
}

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

 private:
  TelnetServerUtil();
  static void* DaemonEntry(void* self);
  void DaemonLoop();
  void Wake();
  void DrainWake();
  void WaitWake(u32 ms);
  // Under m_hLock.
  bool OnDaemon() const { return m_hTask != 0 && m_hTask == NexTaskSelf(); }

  // Daemon (or, once it has ended, any task) only.
  bool CreateListener(const TNexNetAddr& addr, bool scanOnly);
  bool TryPort(const TNexNetAddr& addr, bool loopback, u16 port);
  void CloseClient();
  void CloseSession(TTelnetSession& s);
  void SetMainFd(int fd);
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
  int m_anWake[2] = {-1, -1};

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

TelnetServerUtil::TelnetServerUtil() {
  NexSemBCreate(&m_hLock);
  m_tAddr.tV6.sin6_family = AF_INET6;
  m_tAddr.tV6.sin6_addr = in6addr_any;
  m_tAddr.tV6.sin6_port = htons(kDefaultPort);
  m_bRecreate = true;
  m_dwPaceTicks = NexMsToTick(100);
  m_dwLastPace = NexTickGet();
  if (pipe2(m_anWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    m_anWake[0] = -1;
    m_anWake[1] = -1;
  }
}

void TelnetServerUtil::Wake() {
  if (m_anWake[1] >= 0) {
    u8 b = 1;
    ssize_t n = write(m_anWake[1], &b, 1);
    (void)n;  // a full pipe already wakes the daemon
  }
}

void TelnetServerUtil::DrainWake() {
  if (m_anWake[0] < 0) return;
  u8 buf[64];
  while (read(m_anWake[0], buf, sizeof(buf)) > 0) {
  }
}

void TelnetServerUtil::WaitWake(u32 ms) {
  if (m_anWake[0] < 0) {
    NexDelay(ms);
    return;
  }
  pollfd pfd{m_anWake[0], POLLIN, 0};
  if (poll(&pfd, 1, static_cast<int>(ms)) > 0) DrainWake();
}

BOOL32 TelnetServerUtil::Init() {
  CAutoLock lock(m_hLock);
  if (m_hTask != 0) return TRUE;
  m_bQuit = false;
  TASKHANDLE task = NexTaskCreate(DaemonEntry, "NexTeleDaemon", kDaemonPriority, kDaemonStack, this,
                                  NEX_TASK_JOINABLE, nullptr);
  if (task == 0) {
    NexLevelPrintf(1, "Nex: create task NexTeleDeamon fail\n");
    NexLevelPrintf(1, "Nex: initial fail\n");
    return FALSE;
  }
  m_hTask = task;
  NexTaskListAdd(task, task, "NexTeleDeamon");
  return TRUE;
}

u32 TelnetServerUtil::SetAddr(const TNexNetAddr& addr) {
  CAutoLock lock(m_hLock);
  char text[64] = {};
  NexAddrToStr(&addr, text, sizeof(text));
  printf("[nex][TelnetServerUtil::setAddr]%s@%u\n", text, static_cast<unsigned>(NexAddrPort(addr)));
  if (m_hTask == 0 || m_dwState == 1) {
    printf("Nex telSvr: telnet has start or not init\n");
    return 1;
  }
  if (memcmp(&addr, &m_tAddr, sizeof(TNexNetAddr)) != 0) {
    m_tAddr = addr;
    m_bRecreate = true;
  }
  return 0;
}

u32 TelnetServerUtil::SetTimeout(u32 seconds) {
  CAutoLock lock(m_hLock);
  printf("Nex telSvr: Timeout=%d \n", static_cast<int>(seconds));
  if (m_hTask == 0 || m_dwState == 1) {
    printf("Nex telSvr: telnet has start or not init\n");
    return 1;
  }
  u64 ms = static_cast<u64>(seconds) * 1000u;
  m_dwIdleTicks = NexMsToTick(ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(ms));
  m_dwLastActivity = NexTickGet();
  return 0;
}

u32 TelnetServerUtil::SetCallback(uintptr_t owner, const TNexTelSvrCbType* type,
                                  TNexTelSvrCallback fn) {
  CAutoLock lock(m_hLock);
  printf("Nex telSvr: callback=0x%x, callbacktype=%d \n",
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(fn)),
         type != nullptr ? static_cast<int>(type->dwEventMask) : 0);
  if (m_hTask == 0 || m_dwState == 1) {
    printf("Nex telSvr: telnet has start or not init\n");
    return 1;
  }
  m_cbOwner = owner;
  if (type != nullptr) {
    m_tCbType = *type;
  } else {
    memset(&m_tCbType, 0, sizeof(m_tCbType));
  }
  m_pfCallback = fn;
  return 0;
}

u32 TelnetServerUtil::SetState(u32 state) {
  u32 ack = 0;
  bool waitDaemon = false;
  {
    CAutoLock lock(m_hLock);
    printf("Nex telSvr: CurrentState=%d,State=%d \n", static_cast<int>(m_dwState),
           static_cast<int>(state));
    if (m_hTask == 0) {
      printf("Nex telSvr: telnet not init\n");
      return 1;
    }
    if (state == 1) {
      if (m_dwState == 0) {
        m_dwState = 1;
        m_dwLastActivity = NexTickGet();
        m_bRecreate = true;
      }
    } else if (state == 2) {
      if (m_dwState == 1) {
        m_dwLastActivity = NexTickGet();
        m_dwState = 0;
        if (OnDaemon() || !m_bDaemonRunning.load()) {
          CloseAllLocked();
        } else {
          ack = m_dwCloseAck.load();
          m_bCloseRequest = true;
          waitDaemon = true;
        }
      }
    } else {
      return 1;
    }
  }
  Wake();
  // The sockets are gone when the call returns (the daemon answers within a pass).
  for (u32 i = 0; waitDaemon && i < 3000 && m_bDaemonRunning.load(); i++) {
    if (m_dwCloseAck.load() != ack) break;
    NexDelay(1);
  }
  return 0;
}

void TelnetServerUtil::ShowState() {
  char text[64] = {};
  u16 port = 0;
  int idleMs = 0, mask = 0, state = 0;
  unsigned cb = 0;
  {
    CAutoLock lock(m_hLock);
    NexAddrToStr(&m_tAddr, text, sizeof(text));
    port = NexAddrPort(m_tAddr);
    idleMs = static_cast<int>(m_dwIdleTicks * 10u);
    cb = static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pfCallback));
    mask = static_cast<int>(m_tCbType.dwEventMask);
    state = static_cast<int>(m_dwState);
  }
  NexPrintf(1, 1, "Nex telSvr: SockAddr=%s:%hu \n", text, port);
  NexPrintf(1, 1, "Nex telSvr: Timeout=%d \n", idleMs);
  NexPrintf(1, 1, "Nex telSvr: callback=0x%x, callbacktype=%d \n", cb, mask);
  NexPrintf(1, 1, "Nex telSvr: CurrentState=%d \n", state);
  TNexTelnetStats st{};
  Stats(&st);
  NexPrintf(1, 1,
            "Nex telSvr: conns=%u, refused=%u, loginFailed=%u, badNegotiation=%u, longLines=%u, "
            "unknownCmds=%u, badArgs=%u, takeovers=%u, loginTimeouts=%u \n",
            st.dwConns, st.dwRefusedConns, st.dwLoginFailed, st.dwBadNegotiation, st.dwLongLines,
            st.dwUnknownCmds, st.dwBadArgs, st.dwTakeovers, st.dwLoginTimeouts);
}

void TelnetServerUtil::Stats(TNexTelnetStats* out) const {
  out->dwBadNegotiation = m_adwStats[emStatBadNeg].load();
  out->dwLongLines = m_adwStats[emStatLongLines].load();
  out->dwLongEntries = m_adwStats[emStatLongEntries].load();
  out->dwUnknownCmds = m_adwStats[emStatUnknown].load();
  out->dwInputErrors = m_adwStats[emStatInputErr].load();
  out->dwBadArgs = m_adwStats[emStatBadArgs].load();
  out->dwLoginFailed = m_adwStats[emStatLoginFailed].load();
  out->dwRefusedConns = m_adwStats[emStatRefused].load();
  out->dwConns = m_adwStats[emStatConns].load();
  out->dwTakeovers = m_adwStats[emStatTakeovers].load();
  out->dwLoginTimeouts = m_adwStats[emStatLoginTimeouts].load();
}

// Sends text on fd, every "\n" as "\r\n". A slow reader gets a short grace
// per piece; the caller (the log task, or the daemon) never waits long.
// TRUE when all of it went out.
BOOL32 SendText(int fd, const char* text) {
  auto sendAll = [fd](const char* data, size_t len) -> bool {
    int failures = 0;
    while (len > 0) {
      ssize_t n = send(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        data += n;
        len -= static_cast<size_t>(n);
        failures = 0;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd pfd{fd, POLLOUT, 0};
        poll(&pfd, 1, 100);
      }
      if (++failures >= 3) return false;
    }
    return true;
  };
  bool any = false;
  const char* p = text;
  for (;;) {
    const char* nl = strchr(p, '\n');
    size_t len = nl != nullptr ? static_cast<size_t>(nl - p) : strlen(p);
    if (len > 0) {
      if (!sendAll(p, len)) return FALSE;
      any = true;
    }
    if (nl == nullptr) break;
    if (!sendAll("\r\n", 2)) return FALSE;
    any = true;
    p = nl + 1;
  }
  return any ? TRUE : FALSE;
}

BOOL32 TelnetServerUtil::Print(const char* text) {
  if (text == nullptr || m_dwPort.load() == 0) return FALSE;
  std::lock_guard<std::mutex> g(m_clientMu);
  const int fd = m_nClient.load();
  if (fd < 0) return FALSE;
  return SendText(fd, text);
}

void TelnetServerUtil::Shutdown() {
  TASKHANDLE task = 0;
  {
    CAutoLock lock(m_hLock);
    task = m_hTask;
  }
  if (task != 0 && task != NexTaskSelf()) {
    m_bQuit = true;
    Wake();
    if (!NexTaskJoin(task, 3000)) {
      // Last resort: the daemon did not end on request.
      NexTaskTerminate(task);
      m_bDaemonRunning = false;
      CloseClient();
      CloseListeners();
    }
    NexTaskListDel(task);
  } else if (task == 0) {
    CloseClient();
    CloseListeners();
  }
  {
    CAutoLock lock(m_hLock);
    m_hTask = 0;
    m_dwState = 0;
    m_bRecreate = true;
    m_bCloseRequest = false;
  }
  m_bQuit = false;
  char now[32];
  TimeText(now, sizeof(now));
  int fd = m_nLastListen.exchange(-1);
  unsigned port = m_dwLastPort.exchange(0);
  printf("nex telnet server quit fd:%d port:%u time:%s\n", fd, port, now);
  NexPrintf(1, 0, "nex telnet server quit fd:%d port:%u time:%s\n", fd, port, now);
}

BOOL32 TelnetServerUtil::SetUser(const char* user, const char* password) {
  size_t ul = user != nullptr ? strnlen(user, NEX_TELNET_CRED_MAX + 1) : 0;
  size_t pl = password != nullptr ? strnlen(password, NEX_TELNET_CRED_MAX + 1) : 0;
  if (ul > NEX_TELNET_CRED_MAX) {
    NexPrintf(1, 0, "Nex: telnet username is too long!\n");
    return FALSE;
  }
  if (pl > NEX_TELNET_CRED_MAX) {
    NexPrintf(1, 0, "Nex: telnet password is too long!\n");
    return FALSE;
  }
  std::lock_guard<std::mutex> g(m_credMu);
  memset(m_achUser, 0, sizeof(m_achUser));
  memset(m_achPassword, 0, sizeof(m_achPassword));
  if (ul > 0) memcpy(m_achUser, user, ul);
  if (pl > 0) memcpy(m_achPassword, password, pl);
  return TRUE;
}

BOOL32 TelnetServerUtil::SetPrompt(const char* prompt) {
  if (prompt == nullptr || strnlen(prompt, NEX_TELNET_PROMPT_MAX + 1) > NEX_TELNET_PROMPT_MAX) {
    return FALSE;
  }
  std::lock_guard<std::mutex> g(m_credMu);
  memset(m_achPrompt, 0, sizeof(m_achPrompt));
  memcpy(m_achPrompt, prompt, strlen(prompt));
  return TRUE;
}

// ---- Daemon ----------------------------------------------------------------------

void* TelnetServerUtil::DaemonEntry(void* self) {
  TelnetServerUtil* server = static_cast<TelnetServerUtil*>(self);
  server->m_bDaemonRunning = true;
  server->DaemonLoop();
  server->m_bDaemonRunning = false;
  return nullptr;
}

// Both sessions.
void TelnetServerUtil::CloseClient() {
  CloseSession(m_tCand);
  CloseSession(m_tMain);
}

void TelnetServerUtil::CloseSession(TTelnetSession& s) {
  if (&s == &m_tMain) {
    std::lock_guard<std::mutex> g(m_clientMu);
    const int fd = m_nClient.exchange(-1);
    if (fd >= 0) close(fd);
  } else if (s.nFd >= 0) {
    close(s.nFd);
  }
  s = TTelnetSession{};
}

void TelnetServerUtil::SetMainFd(int fd) {
  std::lock_guard<std::mutex> g(m_clientMu);
  m_nClient = fd;
  m_tMain.nFd = fd;
}

// The main session ended: a candidate goes on as the main session, in the
// middle of its login.
void TelnetServerUtil::PromoteCandidate() {
  if (m_tCand.nFd < 0 || m_tMain.nFd >= 0) return;
  const int fd = m_tCand.nFd;
  m_tMain = m_tCand;
  m_tCand = TTelnetSession{};
  SetMainFd(fd);
  NexScrnLogOn();
}

// The candidate logged in: the held session is told and closed, and the
// candidate becomes the main session.
void TelnetServerUtil::TakeOver() {
  static const char kNotice[] = "\nNex: the console was taken over by a new login\n";
  {
    std::lock_guard<std::mutex> g(m_clientMu);
    const int old = m_nClient.load();
    if (old >= 0) SendText(old, kNotice);
  }
  CloseSession(m_tMain);
  m_adwStats[emStatTakeovers]++;
  printf("NexTeleDaemon: the console was taken over by a new login\n");
  PromoteCandidate();
}

void TelnetServerUtil::CloseListeners() {
  int a = m_nListenA.exchange(-1);
  int b = m_nListenB.exchange(-1);
  u32 port = m_dwPort.exchange(0);
  if (a >= 0) {
    close(a);
    m_nLastListen = a;
    m_dwLastPort = port;
  }
  if (b >= 0) close(b);
}

void TelnetServerUtil::CloseAllLocked() {
  CloseClient();
  CloseListeners();
  m_dwCloseAck.fetch_add(1);
}

bool TelnetServerUtil::TryPort(const TNexNetAddr& addr, bool loopback, u16 port) {
  if (!loopback) {
    TNexNetAddr a = addr;
    NexAddrSetPort(&a, port);
    int fd = NexSockListenOn(a, 15);
    if (fd < 0) return false;
    m_nListenA = fd;
    m_dwPort = port;
    return true;
  }
  TNexNetAddr v4{};
  v4.tV4.sin_family = AF_INET;
  v4.tV4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v4.tV4.sin_port = htons(port);
  int fd4 = NexSockListenOn(v4, 15);
  if (fd4 < 0) return false;
  TNexNetAddr v6{};
  v6.tV6.sin6_family = AF_INET6;
  v6.tV6.sin6_addr = in6addr_loopback;
  v6.tV6.sin6_port = htons(port);
  int fd6 = NexSockListenOn(v6, 15);
  if (fd6 < 0 && errno == EADDRINUSE) {
    close(fd4);
    return false;
  }
  // Without IPv6 loopback the console listens on 127.0.0.1 alone.
  m_nListenA = fd4;
  m_nListenB = fd6;
  m_dwPort = port;
  return true;
}

bool TelnetServerUtil::CreateListener(const TNexNetAddr& addr, bool scanOnly) {
  CloseClient();
  CloseListeners();
  const int family = addr.tSa.sa_family;
  const bool known = family == AF_INET || family == AF_INET6;
  const bool loopback = !known || NexTelnetAddrIsWildcard(addr);
  const u16 port = known ? NexAddrPort(addr) : 0;
  bool ok = false;
  if (port != 0 && !scanOnly) ok = TryPort(addr, loopback, port);
  for (u32 p = NEX_TELNET_PORT_FIRST; !ok && p <= NEX_TELNET_PORT_LAST; p++) {
    ok = TryPort(addr, loopback, static_cast<u16>(p));
  }
  char now[32];
  TimeText(now, sizeof(now));
  if (!ok) {
    printf("nex telnet server init fail fd:%d port:%u time:%s\n", -1, static_cast<unsigned>(port),
           now);
    printf("Nex telSvr: create server fd fail\n");
    return false;
  }
  const int fds[2] = {m_nListenA.load(), m_nListenB.load()};
  printf("nex telnet server init success fd:%d port:%u time:%s\n", fds[0],
         static_cast<unsigned>(m_dwPort.load()), now);
  for (int fd : fds) {
    if (fd < 0) continue;
    NexSockSetNonBlock(fd);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
      printf("Nex telSvr: fcntl set flags error \n");
      CloseListeners();
      return false;
    }
  }
  return true;
}

bool TelnetServerUtil::InputAllowed(const TTelnetSession& s) const {
  if (s.nFd < 0 || s.bGreeting) return false;
  // A candidate that logged in waits for the takeover at the next pass:
  // its commands must not run while another session gets the output.
  if (&s == &m_tCand && s.dwLogin == emLoginDone) return false;
  return !(s.bFailPause && nex::MonotonicMs() < s.qwFailDue);
}

void TelnetServerUtil::SendDirect(TTelnetSession& s, const char* text) {
  if (&s == &m_tMain) {
    std::lock_guard<std::mutex> g(m_clientMu);
    const int fd = m_nClient.load();
    if (fd >= 0) SendText(fd, text);
    return;
  }
  if (s.nFd >= 0) SendText(s.nFd, text);
}

void TelnetServerUtil::Emit(TTelnetSession& s, const char* text, u32 len) {
  if (&s == &m_tMain) {
    Out(text, len);
    return;
  }
  const std::string piece(text, len);
  SendDirect(s, piece.c_str());
}

void TelnetServerUtil::Emit(TTelnetSession& s, const char* text) {
  Emit(s, text, static_cast<u32>(strlen(text)));
}

void TelnetServerUtil::Say(TTelnetSession& s, const char* format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof(text), format, ap);
  va_end(ap);
  if (&s == &m_tMain) {
    NexPrintf(1, 0, "%s", text);
  } else {
    SendDirect(s, text);
  }
}

void TelnetServerUtil::Accept(int listenFd) {
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED ||
        err == EPROTO) {
      return;
    }
    TNexNetAddr addr;
    {
      CAutoLock lock(m_hLock);
      addr = m_tAddr;
    }
    bool ok = CreateListener(addr, true);
    printf("TeleDaemon : Telnet Server Accept Error %d %d!!! \r\n", err,
           ok ? static_cast<int>(m_dwPort.load()) : 8000);
    NexDelay(1000);
    return;
  }
  // Any local process reaches a loopback listener; only our own user's are served.
  u32 uid = 0;
  const EmNexPeerUser peer = NexSockPeerUser(fd, &uid);
  if (peer != emNexPeerOwnUser && peer != emNexPeerNotLoopback) {
    m_adwStats[emStatRefused]++;
    close(fd);
    if (peer == emNexPeerOtherUser) {
      printf("NexTeleDaemon: connection of another user (uid %u) refused\n", uid);
    } else {
      printf("NexTeleDaemon: connection refused, the user of its peer is unknown\n");
    }
    return;
  }
  NexSockSetNonBlock(fd);
  m_adwStats[emStatConns]++;
  if (m_tMain.nFd >= 0 && m_tMain.dwLogin == emLoginDone) {
    // A logged-in session is displaced only by a connection that logs in.
    CloseSession(m_tCand);
    m_tCand.nFd = fd;
    Greet(m_tCand);
    return;
  }
  CloseClient();
  SetMainFd(fd);
  Greet(m_tMain);
}

void TelnetServerUtil::Greet(TTelnetSession& s) {
  // The greeting is sent directly, the negotiation too: through the log
  // queue it could arrive after the first banner line.
  char negotiation[sizeof(kNegotiation) + 1];
  memcpy(negotiation, kNegotiation, sizeof(kNegotiation));
  negotiation[sizeof(kNegotiation)] = '\0';
  SendDirect(s, negotiation);
  char line[80];
  line[0] = '*';
  memset(line + 1, '=', 63);
  line[64] = '\n';
  line[65] = '\0';
  SendDirect(s, line);
  char banner[96];
  snprintf(banner, sizeof(banner), "%s\n", kBannerGbk);
  SendDirect(s, banner);
  SendDirect(s, line);
  if (&s == &m_tMain) NexScrnLogOn();
  const u64 now = nex::MonotonicMs();
  s.dwLogin = emLoginUser;
  s.bGreeting = true;
  s.qwGreetDue = now + g_dwGreetMs.load();
  // A pause after a failed login holds a new connection as well.
  if (m_qwLoginNotBefore > s.qwGreetDue) s.qwGreetDue = m_qwLoginNotBefore;
  s.qwLoginDue = now + NEX_TELNET_LOGIN_TIMEOUT_MS;
  HandleDue(s);
}

void TelnetServerUtil::HandleDue(TTelnetSession& s) {
  if (s.nFd < 0) return;
  const u64 now = nex::MonotonicMs();
  if (s.dwLogin != emLoginDone && now >= s.qwLoginDue) {
    m_adwStats[emStatLoginTimeouts]++;
    SendDirect(s, "\nNex: no login in time, connection closed\n");
    printf("NexTeleDaemon: no login within %u s, connection closed\n", NEX_TELNET_LOGIN_TIMEOUT_MS / 1000);
    CloseSession(s);
    return;
  }
  if (s.bGreeting && now >= s.qwGreetDue) {
    s.bGreeting = false;
    SendPrompt(s);
  }
  if (s.bFailPause && now >= s.qwFailDue) {
    s.bFailPause = false;
    SendPrompt(s);
  }
}

void TelnetServerUtil::SendPrompt(TTelnetSession& s) {
  char prompt[PATH_MAX + 8];
  switch (s.dwLogin) {
    case emLoginUser:
      Emit(s, "Username:");
      return;
    case emLoginPassword:
      Emit(s, "Password:");
      return;
    case emLoginDone: {
      {
        std::lock_guard<std::mutex> g(m_credMu);
        if (m_achPrompt[0] != '\0') {
          snprintf(prompt, sizeof(prompt), "%s->", m_achPrompt);
          Emit(s, prompt);
          return;
        }
      }
      char cwd[PATH_MAX];
      if (getcwd(cwd, sizeof(cwd)) == nullptr) {
        Emit(s, "\n");
        return;
      }
      const char* last = strrchr(cwd, '/');
      const char* comp = (last != nullptr && last[1] != '\0') ? last + 1 : "/";
      snprintf(prompt, sizeof(prompt), "%s->", comp);
      Emit(s, prompt);
      return;
    }
    default:
      NexLevelPrintf(1, "Nex Telnet Prompt State error!\n");
      return;
  }
}

void TelnetServerUtil::LoginEntry(TTelnetSession& s, const char* text, u32 len) {
  if (len >= NEX_TELNET_CRED_MAX + 1) {
    Say(s, "Nex:CMD NAME is too long! dwCmdlen=%d\n", static_cast<int>(len));
    m_adwStats[emStatLongEntries]++;
    return;
  }
  std::lock_guard<std::mutex> g(m_credMu);
  if (s.dwLogin == emLoginUser) {
    s.bUserOk = SecretEqual(text, len, m_achUser);
    s.dwLogin = emLoginPassword;
    return;
  }
  const bool set = m_achUser[0] != '\0' && m_achPassword[0] != '\0';
  const bool pwdOk = SecretEqual(text, len, m_achPassword);
  if (set && pwdOk && s.bUserOk) {
    s.dwLogin = emLoginDone;
    return;
  }
  s.bUserOk = false;
  s.dwLogin = emLoginUser;
  m_adwStats[emStatLoginFailed]++;
  // Input waits for the pause; the prompt comes when it is over.
  s.bFailPause = true;
  s.qwFailDue = nex::MonotonicMs() + g_dwLoginFailMs.load();
  m_qwLoginNotBefore = s.qwFailDue;
  s.bSuppressPrompt = true;
}

void TelnetServerUtil::ProcessLine(TTelnetSession& s, u32 len) {
  const char* line = s.tIn.achLine;
  u32 i = 0;
  while (i < len && !IsAlnum(static_cast<u8>(line[i]))) i++;
  u32 tlen = len - i;
  if (tlen > NEX_TELNET_LINE_MAX - 1) tlen = NEX_TELNET_LINE_MAX - 1;
  char text[NEX_TELNET_LINE_MAX];
  memcpy(text, line + i, tlen);
  text[tlen] = '\0';
  if (s.dwLogin == emLoginUser || s.dwLogin == emLoginPassword) {
    LoginEntry(s, text, tlen);
    explicit_bzero(text, sizeof(text));
    return;
  }
  // Commands run only for the main session, whose output the log carries.
  if (s.dwLogin != emLoginDone || tlen == 0 || &s != &m_tMain) return;
  switch (NexCmdRun(text, tlen)) {
    case emNexRunBye:
      NexPrintf(1, 0, "\n  bye......\n");
      // The slot is free as soon as the session's output has left.
      NexLogDrain(g_dwByeMs.load());
      CloseSession(s);
      break;
    case emNexRunUnknown:
      m_adwStats[emStatUnknown]++;
      break;
    case emNexRunInputError:
      m_adwStats[emStatInputErr]++;
      break;
    case emNexRunBadArgs:
      m_adwStats[emStatBadArgs]++;
      break;
    case emNexRunDone:
      break;
  }
}

void TelnetServerUtil::LineDone(TTelnetSession& s, u32 len) {
  s.bSuppressPrompt = false;
  ProcessLine(s, len);
  // Closed by "bye" or by a command that switched the console off.
  if (s.nFd < 0) return;
  NexTelnetInputClearLine(&s.tIn);
  if (!s.bSuppressPrompt) SendPrompt(s);
  s.bSuppressPrompt = false;
}

void TelnetServerUtil::InputByte(TTelnetSession& s, u8 b) {
  const bool password = s.dwLogin == emLoginPassword;
  const bool main = &s == &m_tMain;
  const TNexTelnetStep step = NexTelnetInputByte(&s.tIn, b);
  if (step.pchBadNeg != nullptr) {
    printf("%s\n", step.pchBadNeg);
    m_adwStats[emStatBadNeg]++;
  }
  const char c = static_cast<char>(b);
  switch (step.emAct) {
    case emNexActNone:
      return;
    case emNexActEcho:
      if (!password) Emit(s, &c, 1);
      return;
    case emNexActErase:
      if (!password) Emit(s, "\b \b");
      return;
    case emNexActLine:
      Emit(s, "\r\n");
      LineDone(s, step.dwLineLen);
      return;
    case emNexActFull:
      if (!password) Emit(s, &c, 1);
      Say(s, "\n");
      m_adwStats[emStatLongLines]++;
      LineDone(s, step.dwLineLen);
      return;
    case emNexActScreenOn:
      // The log's screen output belongs to the main session.
      if (main) {
        NexScrnLogOn();
        NexPrintf(1, 0, "\nScreen log resumed again.\n");
      }
      SendPrompt(s);
      return;
    case emNexActScreenOff:
      if (main) {
        NexScrnLogOff();
        NexPrintf(1, 0, "\nScreen log disabled temporarily. Use ^R to resume it if necessary.\n\n");
      }
      SendPrompt(s);
      return;
  }
}

void TelnetServerUtil::ProcessPending(TTelnetSession& s) {
  while (s.nFd >= 0 && s.dwPendingPos < s.dwPendingLen && InputAllowed(s)) {
    InputByte(s, s.abyPending[s.dwPendingPos++]);
  }
  if (s.dwPendingPos >= s.dwPendingLen) s.dwPendingPos = s.dwPendingLen = 0;
}

void TelnetServerUtil::ReadSession(TTelnetSession& s) {
  const int fd = s.nFd;
  if (fd < 0) return;
  ssize_t n = recv(fd, s.abyPending, sizeof(s.abyPending), MSG_DONTWAIT);
  if (n == 0) {
    printf("NexTeleDaemon: peer closed\n");
    CloseSession(s);
    return;
  }
  if (n < 0) {
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) {
      printf("NexTeleDaemon: recv continue error %d\n", err);
      return;
    }
    printf("NexTeleDaemon: recv error %d\n", err);
    CloseSession(s);
    return;
  }
  s.dwPendingPos = 0;
  s.dwPendingLen = static_cast<u32>(n);
  ProcessPending(s);
}

void TelnetServerUtil::IdleCheck() {
  TNexTelSvrCallback fn = nullptr;
  uintptr_t owner = 0;
  u32 mask = 0;
  {
    CAutoLock lock(m_hLock);
    if (m_dwState != 1 || m_dwIdleTicks == 0) return;
    if (static_cast<u32>(NexTickGet() - m_dwLastActivity) <= m_dwIdleTicks) return;
    fn = m_pfCallback;
    owner = m_cbOwner;
    mask = m_tCbType.dwEventMask;
    m_dwLastActivity = NexTickGet();
    m_dwState = 0;
    CloseAllLocked();
  }
  // Called without the lock, so a callback that touches the settings cannot hang the daemon.
  if (fn != nullptr && (mask & 1u) != 0) {
    TNexTelSvrEvent ev{};
    ev.dwType = NEX_TELSVR_EVENT_IDLE;
    fn(owner, &ev);
  }
}

void TelnetServerUtil::DaemonLoop() {
  bool failed = false;
  for (;;) {
    if (NexIsShuttingDown() || m_bQuit.load()) break;
    u32 now = NexTickGet();
    if (static_cast<u32>(now - m_dwLastPace) >= m_dwPaceTicks) {
      NexDelay(5);
      m_dwLastPace = NexTickGet();
    }
    u32 idleTicks = 0;
    bool off = false;
    {
      CAutoLock lock(m_hLock);
      if (m_bCloseRequest) {
        m_bCloseRequest = false;
        CloseAllLocked();
      }
      if (m_dwState == 0) {
        off = true;
      } else if (m_bRecreate) {
        if (!CreateListener(m_tAddr, false)) {
          m_bRecreate = false;
          m_dwState = 0;
          failed = true;
        } else {
          m_bRecreate = false;
          m_dwLastActivity = NexTickGet();
        }
      }
      idleTicks = m_dwIdleTicks;
    }
    if (failed) break;
    if (off) {
      WaitWake(kOffSleepMs);
      continue;
    }

    // Session changes happen between passes, never in the middle of a
    // session's input.
    if (m_tCand.nFd >= 0 && m_tCand.dwLogin == emLoginDone) TakeOver();
    if (m_tMain.nFd < 0) PromoteCandidate();
    TTelnetSession* const sessions[2] = {&m_tMain, &m_tCand};

    pollfd fds[5];
    nfds_t n = 0;
    int wakeIdx = -1, aIdx = -1, bIdx = -1;
    int sIdx[2] = {-1, -1};
    if (m_anWake[0] >= 0) {
      wakeIdx = static_cast<int>(n);
      fds[n++] = pollfd{m_anWake[0], POLLIN, 0};
    }
    if (m_nListenA.load() >= 0) {
      aIdx = static_cast<int>(n);
      fds[n++] = pollfd{m_nListenA.load(), POLLIN, 0};
    }
    if (m_nListenB.load() >= 0) {
      bIdx = static_cast<int>(n);
      fds[n++] = pollfd{m_nListenB.load(), POLLIN, 0};
    }
    int timeout = static_cast<int>(kPollMs);
    const u64 nowMs = nex::MonotonicMs();
    auto shorten = [&](bool on, u64 due) {
      if (!on) return;
      u64 left = due > nowMs ? due - nowMs : 0;
      if (left < static_cast<u64>(timeout)) timeout = static_cast<int>(left);
    };
    bool pendingReady = false;
    for (int i = 0; i < 2; i++) {
      TTelnetSession& s = *sessions[i];
      if (s.nFd < 0) continue;
      const bool input = InputAllowed(s);
      if (input && s.dwPendingLen == 0) {
        sIdx[i] = static_cast<int>(n);
        fds[n++] = pollfd{s.nFd, POLLIN, 0};
      }
      if (input && s.dwPendingLen != 0) pendingReady = true;
      shorten(s.bGreeting, s.qwGreetDue);
      shorten(s.bFailPause, s.qwFailDue);
      shorten(s.dwLogin != emLoginDone, s.qwLoginDue);
    }
    if (pendingReady) timeout = 0;
    // With a replaced clock the due times move only when it is advanced.
    if (timeout < 5 && &nex::CurrentClock() != &nex::SystemClock() && !pendingReady) timeout = 5;

    int rc = poll(fds, n, timeout);
    if (rc < 0) {
      if (errno != EINTR) NexDelay(500);
      continue;
    }
    if (wakeIdx >= 0 && (fds[wakeIdx].revents & POLLIN) != 0) DrainWake();
    for (TTelnetSession* s : sessions) HandleDue(*s);
    bool activity = false;
    for (int idx : {aIdx, bIdx, sIdx[0], sIdx[1]}) {
      if (idx >= 0 && fds[idx].revents != 0) activity = true;
    }
    const bool pending = m_tMain.dwPendingLen != 0 || m_tCand.dwPendingLen != 0;
    if (!activity && !pending) {
      IdleCheck();
      continue;
    }
    if (idleTicks != 0) {
      CAutoLock lock(m_hLock);
      m_dwLastActivity = NexTickGet();
    }
    for (int i = 0; i < 2; i++) {
      TTelnetSession& s = *sessions[i];
      if (sIdx[i] >= 0 && fds[sIdx[i]].revents != 0 && fds[sIdx[i]].fd == s.nFd) {
        ReadSession(s);
      } else if (s.dwPendingLen != 0) {
        ProcessPending(s);
      }
    }
    // Accepting last: it may replace the sessions polled above.
    if (aIdx >= 0 && fds[aIdx].revents != 0) Accept(fds[aIdx].fd);
    if (bIdx >= 0 && fds[bIdx].revents != 0 && m_nListenB.load() == fds[bIdx].fd) Accept(fds[bIdx].fd);
  }
  // Ending: by shutdown, or because no listener could be created.
  CloseClient();
  CloseListeners();
  m_dwCloseAck.fetch_add(1);
  (void)failed;
}

}  // namespace

BOOL32 NexTelnetAddrIsWildcard(const TNexNetAddr& tAddr) { return NexAddrIsWildcard(tAddr) ? TRUE : FALSE; }

void NexTelnetPausesSet(const TNexTelnetPauses* ptPauses) {
  g_dwGreetMs = ptPauses != nullptr ? ptPauses->dwGreetMs : 1000;
  g_dwLoginFailMs = ptPauses != nullptr ? ptPauses->dwLoginFailMs : 1000;
  g_dwByeMs = ptPauses != nullptr ? ptPauses->dwByeMs : 500;
}

BOOL32 NexTelnetInit() { return TelnetServerUtil::Instance().Init(); }
u32 NexTelSvrSetAddr(const TNexNetAddr* ptAddr) {
  if (ptAddr == nullptr) return 1;
  return TelnetServerUtil::Instance().SetAddr(*ptAddr);
}
u32 NexTelSvrSetTimeout(u32 dwSeconds) {
  return TelnetServerUtil::Instance().SetTimeout(dwSeconds);
}
u32 NexTelSvrSetCallback(uintptr_t owner, const TNexTelSvrCbType* ptType,
                         TNexTelSvrCallback pfCallback) {
  return TelnetServerUtil::Instance().SetCallback(owner, ptType, pfCallback);
}
u32 NexTelSvrStart() { return TelnetServerUtil::Instance().SetState(1); }
u32 NexTelSvrStop() { return TelnetServerUtil::Instance().SetState(2); }
void NexTelSvrShowState() { TelnetServerUtil::Instance().ShowState(); }
BOOL32 NexTelnetPrint(const char* pchText) { return TelnetServerUtil::Instance().Print(pchText); }
u32 NexTelnetPortGet() { return TelnetServerUtil::Instance().Port(); }
int NexTelnetListenSockGet() { return TelnetServerUtil::Instance().ListenSock(); }
int NexTelnetClientSockGet() { return TelnetServerUtil::Instance().ClientSock(); }
void NexTelnetShutdown() { TelnetServerUtil::Instance().Shutdown(); }
void NexTelnetStartHook() {}
void NexTelnetStopHook() {}
BOOL32 NexTelnetSetUser(const char* szUser, const char* szPassword) {
  return TelnetServerUtil::Instance().SetUser(szUser, szPassword);
}
BOOL32 NexConsoleSetPrompt(const char* szPrompt) {
  return TelnetServerUtil::Instance().SetPrompt(szPrompt);
}
void NexTelnetStatsGet(TNexTelnetStats* ptStats) {
  if (ptStats != nullptr) TelnetServerUtil::Instance().Stats(ptStats);
}
