// Socket helpers and the host's address listing.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

namespace {
std::atomic<u64> g_qwRecvNoData{0};
}

BOOL32 NexSockInit() {
  // A peer that closes while we send must never end the process.
  signal(SIGPIPE, SIG_IGN);
  return TRUE;
}

BOOL32 NexSockCleanup() { return TRUE; }

int NexGetErrno() { return errno; }

BOOL32 NexSockSend(int nSock, const void* pData, u32 dwLen) {
  if (nSock == -1 || pData == nullptr) return FALSE;
  const u8* p = static_cast<const u8*>(pData);
  u32 sent = 0;
  int failures = 0;
  while (sent < dwLen) {
    ssize_t n = send(nSock, p + sent, dwLen - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<u32>(n);
      failures = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (++failures >= 3) return FALSE;
  }
  return TRUE;
}

BOOL32 NexSockRecv(int nSock, void* pBuf, u32 dwBufSize, u32* pdwLen) {
  if (nSock == -1 || pBuf == nullptr) return FALSE;
  if (pdwLen != nullptr) *pdwLen = 0;
  if (dwBufSize == 0) return TRUE;
  int retries = 3;
  for (;;) {
    ssize_t n = recv(nSock, pBuf, dwBufSize, MSG_DONTWAIT);
    if (n > 0) {
      if (pdwLen != nullptr) *pdwLen = static_cast<u32>(n);
      return TRUE;
    }
    if (n == 0) {
      NexVosPrint(1, 1, "[nex] socket %d peer shutdown send!\n", nSock);
      return FALSE;
    }
    int err = errno;
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      u64 total = g_qwRecvNoData.fetch_add(1) + 1;
      NexVosPrint(1, 1, "[Nex]sock receive EAGAIN(total:%llu), fd : %d, errno : %d, retry: %d\n",
                static_cast<unsigned long long>(total), nSock, err, retries);
      if (retries == 0) return TRUE;
      retries--;
      continue;
    }
    NexVosPrint(1, 1, "[Nex]sock receive error, fd : %d, errno %d, retry: %d\n", nSock, err, retries);
    return FALSE;
  }
}

BOOL32 NexSockClose(int nSock) {
  if (nSock == -1 || (nSock >= 0 && nSock <= 2)) return FALSE;
  return close(nSock) == 0;
}

BOOL32 NexSockShutdown(int nSock, u32 dwDirection) {
  if (nSock == -1 || dwDirection > 2) return FALSE;
  static const int kHow[3] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  return shutdown(nSock, kHow[dwDirection]) == 0;
}

BOOL32 NexSockSetNonBlock(int nSock) {
  int on = 1;
  return ioctl(nSock, FIONBIO, &on) == 0;
}

int NexInetPton(int nFamily, const char* pchSrc, void* pDst) {
  return inet_pton(nFamily, pchSrc, pDst);
}

const char* NexInetNtop(int nFamily, const void* pSrc, char* pchDst, u32 dwSize) {
  return inet_ntop(nFamily, pSrc, pchDst, static_cast<socklen_t>(dwSize));
}

u32 NexNetAddrListGet(TNexAddrInfo* ptAddrs, u16* pwCount, u8 byLoopback, u8 byLinkLocal) {
  if (ptAddrs == nullptr || pwCount == nullptr || *pwCount == 0) return 8;
  const u16 capacity = *pwCount;
  memset(static_cast<void*>(ptAddrs), 0, sizeof(TNexAddrInfo) * capacity);
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    NexVosPrint(1, 1, "[NexNetAddrListGet]getifaddrs fail %d\n", errno);
    return 1;
  }
  u16 filled = 0;
  for (ifaddrs* it = list; it != nullptr && filled < capacity; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || (it->ifa_flags & IFF_UP) == 0) continue;
    if ((it->ifa_flags & IFF_LOOPBACK) != 0 && byLoopback != 1) continue;
    int family = it->ifa_addr->sa_family;
    TNexAddrInfo& rec = ptAddrs[filled];
    if (family == AF_INET) {
      rec.tInfo.nFamily = AF_INET;
      memcpy(&rec.tAddr.tV4, it->ifa_addr, sizeof(sockaddr_in));
      filled++;
    } else if (family == AF_INET6) {
      const sockaddr_in6* v6 = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
      const u8* b = v6->sin6_addr.s6_addr;
      if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80 && byLinkLocal == 0) continue;
      rec.tInfo.nFamily = AF_INET6;
      memcpy(&rec.tAddr.tV6, v6, sizeof(sockaddr_in6));
      filled++;
    } else {
      NexVosPrint(1, 1, "[NexNetAddrListGet]unknown faimly :%d\n", family);
    }
  }
  freeifaddrs(list);
  *pwCount = filled;
  return 0;
}

u32 NexAddrListGet(TNexAddrInfo* ptAddrs, u16* pwCount) {
  return NexNetAddrListGet(ptAddrs, pwCount, 1, 0);
}

u16 NexGetLocalIpList(u32* pdwIps, u16 wMax) {
  if (pdwIps == nullptr || wMax == 0) return 0;
  TNexAddrInfo* recs = new (std::nothrow) TNexAddrInfo[wMax];
  if (recs == nullptr) return 0;
  u16 count = wMax;
  u16 written = 0;
  if (NexNetAddrListGet(recs, &count, 1, 0) == 0) {
    for (u16 i = 0; i < count; i++) {
      if (recs[i].tInfo.nFamily == AF_INET) {
        pdwIps[written++] = recs[i].tAddr.tV4.sin_addr.s_addr;
      }
    }
  }
  delete[] recs;
  return written;
}

BOOL32 NexIsLocalIpv4(u32 dwIp) {
  TNexNetAddr addr{};
  addr.tV4.sin_family = AF_INET;
  addr.tV4.sin_port = 0;
  addr.tV4.sin_addr.s_addr = dwIp;
  return NexIsLocalHost(addr);
}

// ---- Opening sockets -----------------------------------------------------------------

namespace {

std::atomic<u32> g_dwOpenFails{0};
std::atomic<int> g_nOpenErrno{0};

}  // namespace

void NexSockOpenFailSet(u32 dwCount, int nErrno) {
  g_nOpenErrno.store(nErrno);
  g_dwOpenFails.store(dwCount);
}

int NexSockOpen(int nFamily, int nType) {
  u32 fails = g_dwOpenFails.load();
  while (fails != 0 && !g_dwOpenFails.compare_exchange_weak(fails, fails - 1)) {
  }
  if (fails != 0) {
    errno = g_nOpenErrno.load();
    return -1;
  }
  return socket(nFamily, nType | SOCK_CLOEXEC, 0);
}

TNexNetAddr NexAddrAnyOf(int nFamily, u16 wPort) {
  TNexNetAddr a{};
  if (nFamily == AF_INET6) {
    a.tV6.sin6_family = AF_INET6;
    a.tV6.sin6_port = htons(wPort);
    a.tV6.sin6_addr = in6addr_any;
  } else {
    a.tV4.sin_family = AF_INET;
    a.tV4.sin_port = htons(wPort);
    a.tV4.sin_addr.s_addr = htonl(INADDR_ANY);
  }
  return a;
}

BOOL32 NexSockReuseAddr(int nSock) {
  int on = 1;
  return setsockopt(nSock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0 ? TRUE : FALSE;
}

BOOL32 NexSockV6Only(int nSock, int nOn) {
  return setsockopt(nSock, IPPROTO_IPV6, IPV6_V6ONLY, &nOn, sizeof(nOn)) == 0 ? TRUE : FALSE;
}

BOOL32 NexSockBind(int nSock, const TNexNetAddr& tAddr) {
  return bind(nSock, &tAddr.tSa, NexAddrLen(tAddr)) == 0 ? TRUE : FALSE;
}

BOOL32 NexSockListen(int nSock, int nBacklog) { return listen(nSock, nBacklog) == 0 ? TRUE : FALSE; }

int NexSockConnect(int nSock, const TNexNetAddr& tAddr) {
  int rc;
  do {
    rc = connect(nSock, &tAddr.tSa, NexAddrLen(tAddr));
  } while (rc != 0 && errno == EINTR);
  return rc;
}

int NexSockListenOn(const TNexNetAddr& tAddr, int nBacklog) {
  const int family = tAddr.tSa.sa_family;
  int fd = NexSockOpen(family);
  if (fd < 0) return -1;
  NexSockReuseAddr(fd);
  if (family == AF_INET6) NexSockV6Only(fd, 1);
  if (!NexSockBind(fd, tAddr) || !NexSockListen(fd, nBacklog)) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

TNexNetAddr NexSockLoopbackOf(const TNexNetAddr& tAddr) {
  TNexNetAddr a = tAddr;
  if (NexAddrFamily(a) == AF_INET) {
    a.tV4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else if (NexAddrFamily(a) == AF_INET6) {
    a.tV6.sin6_addr = in6addr_loopback;
  }
  return a;
}
