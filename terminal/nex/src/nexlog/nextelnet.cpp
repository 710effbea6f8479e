// The telnet debug console and its daemon "NexTeleDaemon".
//
// The daemon task owns every console socket: only it creates and closes them,
// so a poll never watches a descriptor that another task closed. Other tasks
// change settings under the server lock and wake the daemon through a pipe;
// NexTelSvrStop waits until the daemon has closed the sockets. NexTelnetPrint
// (the log task) sends on the client socket under the client lock, which the
// daemon also takes to close or replace that socket.
#include "nex/nextelnet.h"
#include "nex/nextesting.h"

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
#include "nexlog/nextelnet_server.h"
#include "nexvos/nexvos_internal.h"

namespace nextel {

void TimeText(char* buf, size_t size) {
  time_t now = static_cast<time_t>(nex::WallSeconds());
  char text[32] = {};
  if (ctime_r(&now, text) == nullptr) text[0] = '\0';
  size_t n = strlen(text);
  if (n > 0 && text[n - 1] == '\n') text[n - 1] = '\0';
  snprintf(buf, size, "%s", text);
}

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

// The daemon runs only while the console is on: it is started by the switch
// and ends by itself once the console is off.
BOOL32 TelnetServerUtil::Init() {
  CAutoLock lock(m_hLock);
  if (m_bInited) return TRUE;
  m_bQuit = false;
  m_bInited = true;
  return TRUE;
}

bool TelnetServerUtil::EnsureDaemon() {
  std::lock_guard<std::mutex> starting(m_daemonMu);
  TASKHANDLE ended = 0;
  {
    CAutoLock lock(m_hLock);
    if (!m_bInited || m_dwState == 0 || m_bQuit.load()) return true;
    if (m_hTask != 0 && !m_bDaemonEnding) return true;
    ended = m_hTask;
    m_hTask = 0;
  }
  // One that found the console off is on its way out: it ends without the lock.
  if (ended != 0) {
    if (!NexTaskJoin(ended, 3000)) NexTaskTerminate(ended);
    NexTaskListDel(ended);
  }
  TASKHANDLE task = NexTaskCreate(DaemonEntry, "NexTeleDaemon", kDaemonPriority, kDaemonStack, this,
                                  NEX_TASK_JOINABLE, nullptr);
  if (task == 0) {
    NexLevelPrintf(1, "Nex: create task NexTeleDeamon fail\n");
    CAutoLock lock(m_hLock);
    m_dwState = 0;
    return false;
  }
  NexTaskListAdd(task, task, "NexTeleDeamon");
  CAutoLock lock(m_hLock);
  m_hTask = task;
  m_bDaemonEnding = false;
  return true;
}

u32 TelnetServerUtil::SetAddr(const TNexNetAddr& addr) {
  CAutoLock lock(m_hLock);
  char text[64] = {};
  NexAddrToStr(&addr, text, sizeof(text));
  NexStdoutPrintf("[nex][TelnetServerUtil::setAddr]%s@%u\n", text, static_cast<unsigned>(NexAddrPort(addr)));
  if (!m_bInited || m_dwState == 1) {
    NexStdoutPrintf("Nex telSvr: telnet has start or not init\n");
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
  NexStdoutPrintf("Nex telSvr: Timeout=%d \n", static_cast<int>(seconds));
  if (!m_bInited || m_dwState == 1) {
    NexStdoutPrintf("Nex telSvr: telnet has start or not init\n");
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
  NexStdoutPrintf("Nex telSvr: callback=0x%x, callbacktype=%d \n",
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(fn)),
         type != nullptr ? static_cast<int>(type->dwEventMask) : 0);
  if (!m_bInited || m_dwState == 1) {
    NexStdoutPrintf("Nex telSvr: telnet has start or not init\n");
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
    NexStdoutPrintf("Nex telSvr: CurrentState=%d,State=%d \n", static_cast<int>(m_dwState),
           static_cast<int>(state));
    if (!m_bInited) {
      NexStdoutPrintf("Nex telSvr: telnet not init\n");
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
  if (state == 1 && !EnsureDaemon()) return 1;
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
  // Log lines carry message bodies: nobody sees them before a login.
  if (fd < 0 || !m_bMainLogOpen) return FALSE;
  return SendText(fd, text);
}

void TelnetServerUtil::Shutdown() {
  std::lock_guard<std::mutex> starting(m_daemonMu);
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
    m_bDaemonEnding = false;
    m_bInited = false;
    m_dwState = 0;
    m_bRecreate = true;
    m_bCloseRequest = false;
  }
  m_bQuit = false;
  // A failed login's pause ends with the daemon: it does not hold the
  // greeting of the next start's first connection.
  m_qwLoginNotBefore = 0;
  char now[32];
  TimeText(now, sizeof(now));
  int fd = m_nLastListen.exchange(-1);
  unsigned port = m_dwLastPort.exchange(0);
  NexStdoutPrintf("nex telnet server quit fd:%d port:%u time:%s\n", fd, port, now);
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
    m_bMainLogOpen = false;
    const int fd = m_nClient.exchange(-1);
    if (fd >= 0) close(fd);
  } else if (s.nFd >= 0) {
    close(s.nFd);
  }
  s = TTelnetSession{};
}

void TelnetServerUtil::SetMainFd(int fd) {
  std::lock_guard<std::mutex> g(m_clientMu);
  m_bMainLogOpen = false;
  m_nClient = fd;
  m_tMain.nFd = fd;
}

void TelnetServerUtil::OpenMainLog() {
  {
    std::lock_guard<std::mutex> g(m_clientMu);
    m_bMainLogOpen = m_tMain.nFd >= 0;
  }
  NexScrnLogOn();
}

// The main session ended: a candidate goes on as the main session, in the
// middle of its login or logged in.
void TelnetServerUtil::PromoteCandidate() {
  if (m_tCand.nFd < 0 || m_tMain.nFd >= 0) return;
  const int fd = m_tCand.nFd;
  m_tMain = m_tCand;
  m_tCand = TTelnetSession{};
  SetMainFd(fd);
  if (m_tMain.dwLogin == emLoginDone) OpenMainLog();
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
  NexStdoutPrintf("NexTeleDaemon: the console was taken over by a new login\n");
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
    NexStdoutPrintf("nex telnet server init fail fd:%d port:%u time:%s\n", -1, static_cast<unsigned>(port),
           now);
    NexStdoutPrintf("Nex telSvr: create server fd fail\n");
    return false;
  }
  const int fds[2] = {m_nListenA.load(), m_nListenB.load()};
  NexStdoutPrintf("nex telnet server init success fd:%d port:%u time:%s\n", fds[0],
         static_cast<unsigned>(m_dwPort.load()), now);
  for (int fd : fds) {
    if (fd < 0) continue;
    NexSockSetNonBlock(fd);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
      NexStdoutPrintf("Nex telSvr: fcntl set flags error \n");
      CloseListeners();
      return false;
    }
  }
  return true;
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
    NexStdoutPrintf("TeleDaemon : Telnet Server Accept Error %d %d!!! \r\n", err,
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
      NexStdoutPrintf("NexTeleDaemon: connection of another user (uid %u) refused\n", uid);
    } else {
      NexStdoutPrintf("NexTeleDaemon: connection refused, the user of its peer is unknown\n");
    }
    return;
  }
  NexSockSetNonBlock(fd);
  // Greet counts the connection.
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

void TelnetServerUtil::ReadSession(TTelnetSession& s) {
  const int fd = s.nFd;
  if (fd < 0) return;
  ssize_t n = recv(fd, s.abyPending, sizeof(s.abyPending), MSG_DONTWAIT);
  if (n == 0) {
    NexStdoutPrintf("NexTeleDaemon: peer closed\n");
    CloseSession(s);
    return;
  }
  if (n < 0) {
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) {
      NexStdoutPrintf("NexTeleDaemon: recv continue error %d\n", err);
      return;
    }
    NexStdoutPrintf("NexTeleDaemon: recv error %d\n", err);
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

namespace {
std::atomic<u64> g_qwDaemonPasses{0};
}  // namespace

void TelnetServerUtil::DaemonLoop() {
  bool failed = false;
  for (;;) {
    g_qwDaemonPasses.fetch_add(1);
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
        m_bDaemonEnding = true;
      } else if (m_bRecreate) {
        if (!CreateListener(m_tAddr, false)) {
          m_bRecreate = false;
          m_dwState = 0;
          failed = true;
          m_bDaemonEnding = true;
        } else {
          m_bRecreate = false;
          m_dwLastActivity = NexTickGet();
        }
      }
      idleTicks = m_dwIdleTicks;
    }
    // Off: the daemon ends; the switch starts another.
    if (failed || off) break;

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
    if (timeout < 5 && !nex::UsingSystemClock() && !pendingReady) timeout = 5;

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
  // Ending: by shutdown, the console turned off, or no listener created.
  CloseClient();
  CloseListeners();
  m_dwCloseAck.fetch_add(1);
  (void)failed;
}

}  // namespace nextel

u64 NexTelnetDaemonPasses() { return nextel::g_qwDaemonPasses.load(); }

BOOL32 NexTelnetDaemonRunning() { return nextel::TelnetServerUtil::Instance().DaemonRunning() ? TRUE : FALSE; }

using namespace nextel;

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
