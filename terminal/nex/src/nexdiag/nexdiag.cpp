// Process diagnostics of the console: core files, resource limits, the
// descriptor dump and a few switches.
#include "nex/nexdiag.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "nex/nexlog.h"
#include "nex/nexmsg.h"
#include "nex/nexvos.h"
#include "nexlog/nexlog_internal.h"

namespace {

// The platform's resource numbers and the host constants they stand for.
struct TRlimitName {
  s32 nNexResource;
  int nHostResource;
};
constexpr TRlimitName kRlimits[] = {
    {NEX_RLIMIT_CPU, RLIMIT_CPU},         {NEX_RLIMIT_FSIZE, RLIMIT_FSIZE},
    {NEX_RLIMIT_DATA, RLIMIT_DATA},       {NEX_RLIMIT_STACK, RLIMIT_STACK},
    {NEX_RLIMIT_CORE, RLIMIT_CORE},       {NEX_RLIMIT_AS, RLIMIT_AS},
    {NEX_RLIMIT_MEMLOCK, RLIMIT_MEMLOCK}, {NEX_RLIMIT_NPROC, RLIMIT_NPROC},
    {NEX_RLIMIT_NOFILE, RLIMIT_NOFILE},
};

bool HostResource(s32 nex, int* host) {
  for (const TRlimitName& r : kRlimits) {
    if (r.nNexResource == nex) {
      *host = r.nHostResource;
      return true;
    }
  }
  return false;
}

std::mutex g_coreMu;
bool g_bCoreOn = false;
bool g_bSegvSaved = false;
struct sigaction g_tOldSegv;

std::atomic<u32> g_dwMemCreate{0};
std::atomic<void (*)(int)> g_pfQuitHandler{nullptr};
u32 g_adwMailboxSize[NEX_MAX_APP + 1] = {};  // mailbox creation records 0

int Clamp32(rlim_t v) {
  return v == RLIM_INFINITY || v > static_cast<rlim_t>(INT_MAX) ? -1 : static_cast<int>(v);
}

void PrintSockAddr(const char* side, int fd, bool local) {
  sockaddr_storage ss{};
  socklen_t len = sizeof(ss);
  int rc = local ? getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len)
                 : getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  if (rc != 0) {
    int err = errno;
    NexPrintf(1, 0, "\t%s fail:%d(%s)\n", local ? "getsockname" : "getpeername", err,
              strerror(err));
    return;
  }
  if (ss.ss_family == AF_INET) {
    const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(&ss);
    const u8* b = reinterpret_cast<const u8*>(&a->sin_addr);
    NexPrintf(1, 0, "\t%s addr(%d):%hhu.%hhu.%hhu.%hhu@%hu\n", side, AF_INET, b[0], b[1], b[2],
              b[3], ntohs(a->sin_port));
  } else if (ss.ss_family == AF_INET6) {
    const sockaddr_in6* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    const u8* b = a->sin6_addr.s6_addr;
    u16 g[8];
    for (int i = 0; i < 8; i++) g[i] = static_cast<u16>((b[2 * i] << 8) | b[2 * i + 1]);
    // Each 16-bit group in hex, so that the text reads back as the address.
    NexPrintf(1, 0, "\t%s addr(%d):%hx:%hx:%hx:%hx:%hx:%hx:%hx:%hx@%hu\n", side, AF_INET6, g[0],
              g[1], g[2], g[3], g[4], g[5], g[6], g[7], ntohs(a->sin6_port));
  } else if (local) {
    NexPrintf(1, 0, "\tlocal unknow family %d\n", ss.ss_family);
  } else {
    NexStdoutPrintf("\tremote unknow family %d\n", ss.ss_family);
  }
}

}  // namespace

s32 NexSetSignalHandler(void (*pfHandler)(int)) {
  static const int kSignals[] = {SIGINT, SIGTSTP, SIGTERM};
  if (pfHandler == nullptr) {
    for (int sig : kSignals) signal(sig, SIG_DFL);
    g_pfQuitHandler = nullptr;
    return 0;
  }
  g_pfQuitHandler = pfHandler;
  for (int sig : kSignals) {
    if (signal(sig, pfHandler) == SIG_ERR) return 0;
  }
  return 1;
}

s32 NexCoreFileSet(u32 dwOn) {
  std::lock_guard<std::mutex> g(g_coreMu);
  if (dwOn != 0 && g_bCoreOn) {
    NexPrintf(1, 0, "Generate core file already enabled\n");
    return 0;
  }
  if (dwOn == 0 && !g_bCoreOn) {
    NexPrintf(1, 0, "Generate core file already disabled\n");
    return 0;
  }
  if (dwOn != 0) {
    // The core-size limit stays as the system has it; only the default
    // SIGSEGV action is made sure of, so that the system's settings apply.
    rlimit lim{};
    if (getrlimit(RLIMIT_CORE, &lim) != 0) {
      NexPrintf(1, 0, "getrlimit failed %s\n", strerror(errno));
      return 0;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    if (sigaction(SIGSEGV, &dfl, &g_tOldSegv) != 0) {
      NexPrintf(1, 0, "sigaction failed %s\n", strerror(errno));
      return 0;
    }
    g_bSegvSaved = true;
    g_bCoreOn = true;
    NexPrintf(1, 0, "Generate core file enabled\n");
    return 0;
  }
  if (g_bSegvSaved) {
    if (sigaction(SIGSEGV, &g_tOldSegv, nullptr) != 0) {
      NexPrintf(1, 0, "sigaction failed %s\n", strerror(errno));
    }
    g_bSegvSaved = false;
  }
  g_bCoreOn = false;
  NexPrintf(1, 0, "Generate core file disabled\n");
  return 0;
}

BOOL32 NexCoreFileIsOn() {
  std::lock_guard<std::mutex> g(g_coreMu);
  return g_bCoreOn;
}

BOOL32 NexSetRlimit(s32 nResource, s32 dwCur, s32 dwMax) {
  int host = 0;
  if (!HostResource(nResource, &host)) {
    NexPrintf(1, 1, "[NexSetRlimit](res:%d, cur:%d, max:%d) failed :%d\n", nResource, dwCur, dwMax,
              EINVAL);
    return FALSE;
  }
  rlimit lim{};
  if (getrlimit(host, &lim) != 0) {
    NexPrintf(1, 1, "[NexSetRlimit](res:%d, cur:%d, max:%d) failed :%d\n", nResource, dwCur, dwMax,
              errno);
    return FALSE;
  }
  // Raise only, up to the hard limit, which is left alone.
  rlim_t want = dwCur < 0 ? RLIM_INFINITY : static_cast<rlim_t>(dwCur);
  if (lim.rlim_max != RLIM_INFINITY && (want == RLIM_INFINITY || want > lim.rlim_max)) {
    want = lim.rlim_max;
  }
  bool raise = lim.rlim_cur != RLIM_INFINITY && (want == RLIM_INFINITY || want > lim.rlim_cur);
  if (raise) {
    rlimit next = lim;
    next.rlim_cur = want;
    if (setrlimit(host, &next) != 0) {
      NexPrintf(1, 1, "[NexSetRlimit](res:%d, cur:%d, max:%d) failed :%d\n", nResource, dwCur,
                dwMax, errno);
      return FALSE;
    }
    lim = next;
  }
  NexPrintf(1, 1, "[NexSetRlimit](res:%d, cur:%d, max:%d) success\n", nResource,
            Clamp32(lim.rlim_cur), Clamp32(lim.rlim_max));
  return TRUE;
}

BOOL32 NexGetRlimit(s32 nResource, u32* pdwCur, u32* pdwMax) {
  int host = 0;
  rlimit lim{};
  if (pdwCur == nullptr || pdwMax == nullptr || !HostResource(nResource, &host) ||
      getrlimit(host, &lim) != 0) {
    int err = errno;
    NexPrintf(1, 1, "[NexGetRlimit](res:%d, cur:%p, max:%p) failed :%d\n", nResource,
              static_cast<void*>(pdwCur), static_cast<void*>(pdwMax), err);
    return FALSE;
  }
  *pdwCur = static_cast<u32>(lim.rlim_cur);
  *pdwMax = static_cast<u32>(lim.rlim_max);
  NexPrintf(1, 1, "{NexGetRlimit](res:%d, cur:%lld, max:%lld) success\n", nResource,
            static_cast<long long>(Clamp32(lim.rlim_cur)),
            static_cast<long long>(Clamp32(lim.rlim_max)));
  return TRUE;
}

BOOL32 NexShowRlimit(s32 nResource) {
  int host = 0;
  rlimit lim{};
  if (!HostResource(nResource, &host)) {
    NexPrintf(1, 0, "[NexShowRlimit]get(%d) failed :%d\n", nResource, EINVAL);
    return FALSE;
  }
  if (getrlimit(host, &lim) != 0) {
    NexPrintf(1, 0, "[NexShowRlimit]get(%d) failed :%d\n", nResource, errno);
    return FALSE;
  }
  NexPrintf(1, 0, "[NexShowRlimit]get(%d) --> cur:%d, max:%d\n", nResource, Clamp32(lim.rlim_cur),
            Clamp32(lim.rlim_max));
  return TRUE;
}

void NexShowRlimitDef() {
  NexPrintf(1, 0, "[NexShowRlimitDef]RLIMIT_NOFILE:%d\n", NEX_RLIMIT_NOFILE);
  NexPrintf(1, 0, "[NexShowRlimitDef]RLIMIT_CORE:%d\n", NEX_RLIMIT_CORE);
}

void NexDumpFd(s32 nCount) {
  NexPrintf(1, 0, "[nexdumpfd]FD_SETSIZE:%d\n", FD_SETSIZE);
  NexPrintf(1, 0, "[nexdumpfd]AF_INET:%d, AF_INET6:%d\n", AF_INET, AF_INET6);
  if (nCount < 1) {
    NexPrintf(1, 0, "[nexdumpfd]invalid maxnum :%d\n", nCount);
    return;
  }
  int valid = 0;
  for (int fd = 0; fd < nCount; fd++) {
    NexLogWaitBelow(NEX_LOG_QUEUE_LEN / 2, 500);  // long listings must not overflow the queue
    NexPrintf(1, 0, "[nexdumpfd][debug]fstat(%d)\n", fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      int err = errno;
      NexPrintf(1, 0, "[nexdumpfd]fstat(%d) fail:%d(%s)\n", fd, err, strerror(err));
      continue;
    }
    NexPrintf(1, 0, "[nexdumpfd]fstat(%d) successfully\n", fd);
    valid++;
    if (S_ISFIFO(st.st_mode)) {
      int unread = 0;
      int rc = ioctl(fd, FIONREAD, &unread);
      NexPrintf(1, 0, "\t(%04d)FIFO/pipe(result:%d, unreadnum:%d)\n", fd, rc, unread);
    } else if (S_ISCHR(st.st_mode)) {
      NexPrintf(1, 0, "\t(%04d)character device\n", fd);
    } else if (S_ISDIR(st.st_mode)) {
      NexPrintf(1, 0, "\t(%04d)directory\n", fd);
    } else if (S_ISBLK(st.st_mode)) {
      NexPrintf(1, 0, "\t(%04d)block device\n", fd);
    } else if (S_ISLNK(st.st_mode)) {
      NexPrintf(1, 0, "(%04d)symlink\n", fd);
    } else if (S_ISREG(st.st_mode)) {
      NexPrintf(1, 0, "\t(%04d)regular file\n", fd);
      char link[64];
      char path[PATH_MAX];
      snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
      ssize_t n = readlink(link, path, sizeof(path) - 1);
      if (n >= 0) {
        path[n] = '\0';
        NexPrintf(1, 0, "\tfilename:%s\n", path);
      } else {
        int err = errno;
        NexPrintf(1, 0, "\tget filename failed:%d(%s)\n", err, strerror(err));
      }
    } else if (S_ISSOCK(st.st_mode)) {
      int unread = 0;
      int rc = ioctl(fd, FIONREAD, &unread);
      NexPrintf(1, 0, "\t(%04d)socket(result:%d, errno:%d, unread:%d)\n", fd, rc,
                rc != 0 ? errno : 0, unread);
      int type = 0;
      socklen_t len = sizeof(type);
      if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) {
        int err = errno;
        NexPrintf(1, 0, "\tget sock type fail:%d(%s)\n", err, strerror(err));
      } else if (type == SOCK_STREAM) {
        NexPrintf(1, 0, "\ttype : SOCK_STREAM\n");
      } else if (type == SOCK_DGRAM) {
        NexPrintf(1, 0, "\ttype : SOCK_DGRAM\n");
      } else if (type == SOCK_RAW) {
        NexPrintf(1, 0, "\ttype : SOCK_RAW\n");
      } else {
        NexPrintf(1, 0, "\ttype : %d\n", type);
      }
      PrintSockAddr("local", fd, true);
      PrintSockAddr("remote", fd, false);
    } else {
      NexPrintf(1, 0, "(%04d)unknown?\n", fd);
    }
  }
  NexPrintf(1, 0, "[nexdumpfd][summary]total valid fd nums:%d\n", valid);
}

void NexMailBoxShow() {
  for (u32 app = 1; app <= NEX_MAX_APP; app++) {
    if (g_adwMailboxSize[app] != 0) {
      NexPrintf(1, 0, "Nex:appid:%d, size:%d\n", static_cast<int>(app),
                static_cast<int>(g_adwMailboxSize[app]));
    }
  }
}

void NexMemCreate(u32 dwValue) { g_dwMemCreate = dwValue; }
u32 NexMemCreateGet() { return g_dwMemCreate.load(); }
