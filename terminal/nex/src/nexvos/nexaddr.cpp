// Address helpers of the platform: the layers above (nodes, console) share them.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

u16 NexAddrPort(const TNexNetAddr& a) {
  if (a.tSa.sa_family == AF_INET) return ntohs(a.tV4.sin_port);
  if (a.tSa.sa_family == AF_INET6) return ntohs(a.tV6.sin6_port);
  return 0;
}

void NexAddrSetPort(TNexNetAddr* a, u16 port) {
  if (a->tSa.sa_family == AF_INET) a->tV4.sin_port = htons(port);
  if (a->tSa.sa_family == AF_INET6) a->tV6.sin6_port = htons(port);
}

socklen_t NexAddrLen(const TNexNetAddr& a) {
  if (a.tSa.sa_family == AF_INET) return sizeof(sockaddr_in);
  if (a.tSa.sa_family == AF_INET6) return sizeof(sockaddr_in6);
  return 0;
}

TNexNetAddr NexAddrMakeV4(u32 ipNet, u16 port) {
  TNexNetAddr a;
  memset(&a, 0, sizeof(a));
  a.tV4.sin_family = AF_INET;
  a.tV4.sin_port = htons(port);
  a.tV4.sin_addr.s_addr = ipNet;
  return a;
}

bool NexAddrIsWildcard(const TNexNetAddr& a) {
  if (a.tSa.sa_family == AF_INET) return a.tV4.sin_addr.s_addr == htonl(INADDR_ANY);
  if (a.tSa.sa_family == AF_INET6) return IN6_IS_ADDR_UNSPECIFIED(&a.tV6.sin6_addr);
  return false;
}

u32 NexAddrV4(const TNexNetAddr& a) {
  return a.tSa.sa_family == AF_INET ? a.tV4.sin_addr.s_addr : 0;
}

u32 NexAddrToStr(const TNexNetAddr* ptAddr, char* pchBuf, int nSize) {
  if (ptAddr == nullptr || pchBuf == nullptr || nSize <= 0) return 1;
  memset(pchBuf, 0, static_cast<size_t>(nSize));
  int n;
  if (NexAddrFamily(*ptAddr) == AF_INET) {
    const u8* b = reinterpret_cast<const u8*>(&ptAddr->tV4.sin_addr.s_addr);
    n = snprintf(pchBuf, static_cast<size_t>(nSize), "%hhu.%hhu.%hhu.%hhu", b[0], b[1], b[2], b[3]);
  } else if (NexAddrFamily(*ptAddr) == AF_INET6) {
    // Each 16-bit group in lower-case hex without leading zeros.
    const u8* b = ptAddr->tV6.sin6_addr.s6_addr;
    unsigned g[8];
    for (int i = 0; i < 8; i++) g[i] = (static_cast<unsigned>(b[2 * i]) << 8) | b[2 * i + 1];
    n = snprintf(pchBuf, static_cast<size_t>(nSize), "%x:%x:%x:%x:%x:%x:%x:%x", g[0], g[1], g[2],
                 g[3], g[4], g[5], g[6], g[7]);
  } else {
    snprintf(pchBuf, static_cast<size_t>(nSize), "UNSPEC");
    return 1;
  }
  return (n < 0 || n >= nSize) ? 1 : 0;
}

BOOL32 NexIsLocalHost(TNexNetAddr tAddr) {
  const u16 kMax = 40;
  std::unique_ptr<TNexAddrInfo[]> list(new (std::nothrow) TNexAddrInfo[kMax]);
  if (!list) {
    NexVosLevelPrint(1, "[nex][NexIsLocalHost]get memory failed\n");
    return FALSE;
  }
  u16 count = kMax;
  if (NexNetAddrListGet(list.get(), &count, 1, 1) != 0) {
    NexVosLevelPrint(1, "[NexIsLocalHost]NexAddrListGet fail %%ret\n");
    return FALSE;
  }
  int fam = NexAddrFamily(tAddr);
  for (u16 i = 0; i < count && i < kMax; i++) {
    const TNexNetAddr& a = list[i].tAddr;
    if (NexAddrFamily(a) != fam) continue;
    if (fam == AF_INET && memcmp(&a.tV4.sin_addr, &tAddr.tV4.sin_addr, 4) == 0) return TRUE;
    if (fam == AF_INET6 && memcmp(&a.tV6.sin6_addr, &tAddr.tV6.sin6_addr, 16) == 0) return TRUE;
  }
  return FALSE;
}

u32 NexNetGetAddrInfo(const char* pchHost, const char* pchService,
                      const TNexAddrInfoHints* ptHints, TNexAddrInfo* ptOut, u32* pdwCount) {
  if (ptOut == nullptr || pdwCount == nullptr || *pdwCount == 0) return 8;
  const u32 cap = *pdwCount;
  memset(ptOut, 0, sizeof(TNexAddrInfo) * cap);
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  if (ptHints) {
    hints.ai_flags = ptHints->nFlags;
    hints.ai_family = ptHints->nFamily;
    hints.ai_socktype = ptHints->nSockType;
    hints.ai_protocol = ptHints->nProtocol;
  }
  addrinfo* res = nullptr;
  int rc = getaddrinfo(pchHost, pchService, ptHints ? &hints : nullptr, &res);
  if (rc != 0) {
    NexVosLevelPrint(1, "%s | errcode : %d\n", "[NexGetAddrInfo]getaddrinfo failed", errno);
    *pdwCount = 0;
    return 1;
  }
  u32 n = 0;
  for (addrinfo* ai = res; ai != nullptr && n < cap; ai = ai->ai_next) {
    ptOut[n].tInfo.nFlags = ai->ai_flags;
    ptOut[n].tInfo.nFamily = ai->ai_family;
    ptOut[n].tInfo.nSockType = ai->ai_socktype;
    ptOut[n].tInfo.nProtocol = ai->ai_protocol;
    socklen_t len = ai->ai_addrlen;
    if (len > sizeof(ptOut[n].tAddr)) len = sizeof(ptOut[n].tAddr);
    if (ai->ai_addr) memcpy(&ptOut[n].tAddr, ai->ai_addr, len);
    n++;
  }
  freeaddrinfo(res);
  *pdwCount = n;
  return 0;
}

