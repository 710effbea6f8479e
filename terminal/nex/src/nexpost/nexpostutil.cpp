// Output and descriptor helpers of the node layer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "nex/nexclock.h"
#include "nex/nexlog.h"
#include "nex/nexvos.h"
#include "nexpost/nexpostint.h"

namespace {

// Held across a call of the hook: once the hook is replaced, the old one is
// not running on any thread, and a hook never sees another hook's context.
std::mutex g_logHookLock;
void (*g_logHook)(const char*, void*) = nullptr;
void* g_logHookCtx = nullptr;

void Hook(const char* line) {
  std::lock_guard<std::mutex> guard(g_logHookLock);
  if (g_logHook != nullptr) g_logHook(line, g_logHookCtx);
}

}  // namespace

void NexNodeLogHookSet(void (*fn)(const char* line, void* context), void* context) {
  std::lock_guard<std::mutex> guard(g_logHookLock);
  g_logHook = fn;
  g_logHookCtx = context;
}

void NexNodeLevelLog(u8 level, const char* format, ...) {
  char buf[NEX_LOG_BUF_LEN];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  Hook(buf);
  NexLevelPrintf(level, "%s", buf);
}

void NexNodePrint(u32 scrn, u32 file, const char* format, ...) {
  char buf[NEX_LOG_BUF_LEN];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  Hook(buf);
  NexPrintf(scrn, file, "%s", buf);
}

void NexNodeStdout(const char* format, ...) {
  char buf[NEX_LOG_BUF_LEN];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  Hook(buf);
  NexStdoutPrintf("%s", buf);
}

void NexNodeErrLog(const char* text, int err) { NexNodeLevelLog(1, "%s | errcode : %d\n", text, err); }

void NexStatMax(std::atomic<u32>& slot, u32 value) {
  u32 cur = slot.load(std::memory_order_relaxed);
  while (value > cur && !slot.compare_exchange_weak(cur, value, std::memory_order_relaxed)) {
  }
}

int NexWaitFd(int fd, short events, u32 timeoutMs, short* revents) {
  // Sliced so that the deadline follows the platform clock.
  const u64 start = nex::MonotonicMs();
  for (;;) {
    int slice = -1;
    if (timeoutMs != 0) {
      u64 elapsed = nex::MonotonicMs() - start;
      if (elapsed >= timeoutMs) return 0;
      u64 left = timeoutMs - elapsed;
      slice = static_cast<int>(left < 50 ? left : 50);
    }
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, slice);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r > 0) {
      if (revents) *revents = p.revents;
      return 1;
    }
  }
}

bool NexRecvExact(int fd, void* buf, u32 len, u32 timeoutMs, bool* timedOut) {
  *timedOut = false;
  u8* p = static_cast<u8*>(buf);
  u32 got = 0;
  const u64 start = nex::MonotonicMs();
  while (got < len) {
    u32 left = 0;
    if (timeoutMs != 0) {
      u64 elapsed = nex::MonotonicMs() - start;
      if (elapsed >= timeoutMs) {
        *timedOut = true;
        return false;
      }
      left = static_cast<u32>(timeoutMs - elapsed);
    }
    int w = NexWaitFd(fd, POLLIN, left);
    if (w == 0) {
      *timedOut = true;
      return false;
    }
    if (w < 0) return false;
    ssize_t r = recv(fd, p + got, len - got, MSG_DONTWAIT);
    if (r == 0) return false;
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    got += static_cast<u32>(r);
  }
  return true;
}

void NexNodeSockOpts(int fd, int style) {
  struct TOpt {
    int level;
    int name;
    const char* connectText;  // "%s | errcode : %d\n" form
    const char* socksText;    // "... %d\n" form
  };
  static const TOpt kOpts[] = {
      {IPPROTO_TCP, TCP_NODELAY, "[nex][_NexConnectTcpNodeEx]set sock option TCP_NODELAY fail",
       "[nex][NexConnectToSock5Proxy]set nodelay failed %d\n"},
      {SOL_SOCKET, SO_SNDBUF, "[nex][_NexConnectTcpNodeEx]set sock option SO_SNDBUF fai",
       "[nex][NexConnectToSock5Proxy]set send buf failed %d\n"},
      {SOL_SOCKET, SO_RCVBUF, "[nex][_NexConnectTcpNodeEx]set sock option SO_RCVBUF fail",
       "[nex][NexConnectToSock5Proxy]set recv buf failed %d\n"},
      {SOL_SOCKET, SO_KEEPALIVE, "[nex][_NexConnectTcpNodeEx]set sock option SO_KEEPALIVE fail",
       "[nex][NexConnectToSock5Proxy]set keep alive failed %d\n"},
  };
  for (const TOpt& o : kOpts) {
    int v = (o.name == SO_SNDBUF || o.name == SO_RCVBUF) ? NEX_NODE_SOCKBUF : 1;
    if (setsockopt(fd, o.level, o.name, &v, sizeof(v)) == 0) continue;
    int err = errno;
    if (style == NEX_SOCKOPT_STYLE_CONNECT) {
      NexNodeErrLog(o.connectText, err);
    } else if (style == NEX_SOCKOPT_STYLE_SOCKS) {
      NexNodeLevelLog(1, o.socksText, err);
    } else {
      NexNodeLevelLog(1, "\nNex: ConnectTcp: set sock option fail  %d\n", err);
    }
  }
  // Every node socket gets the send time-out, so a peer that stops reading
  // holds the dispatch task for a bounded time only.
  timeval tv{NEX_NODE_SNDTIMEO_MS / 1000, 0};
  if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) != 0) {
    if (style == NEX_SOCKOPT_STYLE_CONNECT)
      NexNodeErrLog("[nex][_NexConnectTcpNodeEx]set sock option fail", errno);
    else
      NexNodeLevelLog(1, "\nNex: ConnectTcp: set sock option fail  %d\n", errno);
  }
}
