// Listen nodes and outgoing node connections.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nexpost/nexpostint.h"

namespace {

bool SetBlocking(int fd, bool blocking) {
  int fl = fcntl(fd, F_GETFL, 0);
  if (fl < 0) return false;
  fl = blocking ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK);
  return fcntl(fd, F_SETFL, fl) == 0;
}

// Wildcard listen addresses become loopback unless switched through.
TNexNetAddr ListenAddrFor(const TNexNetAddr& in) {
  if (NexNodeListenAnyGet() || !NexAddrIsWildcard(in)) return in;
  return NexSockLoopbackOf(in);
}

}  // namespace

int CreateTcpNodeNoRegist(BOOL32 bReuse, int nV6Only, TNexNetAddr tAddr) {
  if (!NexAddrFamilyOk(tAddr)) return -1;
  int fd = NexSockOpen(NexAddrFamily(tAddr));
  if (fd < 0) {
    NexNodeErrLog("[nex][CreateTcpNodeNoRegist]get socket fail", errno);
    return -1;
  }
  if (bReuse) {
    if (!NexSockReuseAddr(fd)) {
      NexNodeLevelLog(1, "[nex][CreateTcpNodeNoRegist]set reuseaddr fail %d!\n", errno);
      close(fd);
      return -1;
    }
  }
  if (NexAddrFamily(tAddr) == AF_INET6 && NexAddrIsWildcard(tAddr)) {
    if (!NexSockV6Only(fd, nV6Only)) {
      NexNodeErrLog("[nex][CreateTcpNodeNoRegist]set v6only fail", errno);
      close(fd);
      return -1;
    }
  }
  if (!NexSockBind(fd, tAddr)) {
    NexNodeErrLog("[nex][CreateTcpNodeNoRegist]bind error", errno);
    close(fd);
    return -1;
  }
  if (!NexSockListen(fd, NEX_LISTEN_BACKLOG)) {
    NexNodeErrLog("[nex][CreateTcpNodeNoRegist]listen error", errno);
    close(fd);
    return -1;
  }
  return fd;
}

int NexCreateTcpNode(BOOL32 bReuse, NexNodeAcceptCB pfAccept, NexNodeAcceptAddrCB pfAcceptAddr,
                     TNexNetAddr tAddr) {
  if (pfAccept != nullptr && pfAcceptAddr != nullptr) return -1;
  if (!NexAddrFamilyOk(tAddr)) {
    NexNodeLevelLog(1, "[nex][NexCreateTcpNode]invalid family");
    return -1;
  }
  TNexNetAddr addr = ListenAddrFor(tAddr);
  char text[NEX_NODE_ADDRSTR_LEN];
  NexAddrToStr(&addr, text, sizeof(text));
  NexNodeLevelLog(1, "[nex][NexCreateTcpNode]creating node %s@%hu, please wait...\n", text,
                  NexAddrPort(addr));
  int fd = CreateTcpNodeNoRegist(bReuse, 0, addr);
  if (fd < 0) {
    NexNodeLevelLog(1, "[nex][NexCreateTcpNode]creating node %s@%hu failed\n", text,
                    NexAddrPort(addr));
    return -1;
  }
  // The daemon accepts after a readiness report; a connection reset in between
  // must not block it in accept.
  SetBlocking(fd, false);
  // Keep the bound address (the port the system chose for port 0).
  TNexNetAddr bound = addr;
  socklen_t len = sizeof(bound.tStorage);
  if (getsockname(fd, &bound.tSa, &len) != 0) bound = addr;
  u32 idx = NexNodePool().RegListenSock(fd, bound, pfAccept, pfAcceptAddr);
  if (idx == 0) {
    close(fd);
    NexNodeLevelLog(1, "[nex][NexCreateTcpNode]regist socket failed, close it.\n");
    return -1;
  }
  NexNodeLevelLog(1, "[nex][NexCreateTcpNode]listen %s@%hu OK, RegIndex=%d, nSockFd=%d!\n", text,
                  NexAddrPort(bound), static_cast<int>(idx), fd);
  NexPostDaemonWake();
  return fd;
}

int NexCreateTcpNodeV4(u32 dwIp, u16 wPort, BOOL32 bReuse, NexNodeAcceptCB pfAccept) {
  return NexCreateTcpNode(bReuse, pfAccept, nullptr, NexAddrMakeV4(dwIp, wPort));
}

int NexCreateTcpNodeEx(BOOL32 bReuse, NexNodeAcceptAddrCB pfAcceptAddr, TNexNetAddr tAddr) {
  return NexCreateTcpNode(bReuse, nullptr, pfAcceptAddr, tAddr);
}

BOOL32 NexCloseTcpNode(u32 dwIndex) { return NexNodePool().UnRegListenIndex(dwIndex); }

int nex_tcp_connect_to(const TNexNetAddr* ptRemote, const TNexNetAddr* ptLocal, BOOL32 bBind,
                       u32 dwTimeoutMs, int nV6Only, BOOL32* pbBindFail) {
  if (pbBindFail) *pbBindFail = FALSE;
  if (ptRemote == nullptr || !NexAddrFamilyOk(*ptRemote)) return -1;
  char text[NEX_NODE_ADDRSTR_LEN];
  NexAddrToStr(ptRemote, text, sizeof(text));
  NexNodeLevelLog(1, "[nex][nex_tcp_connect_to]connect to %s@%hu, please wait...\n", text,
                  NexAddrPort(*ptRemote));
  int fd = NexSockOpen(NexAddrFamily(*ptRemote));
  if (fd < 0) {
    NexNodeErrLog("[nex][nex_tcp_connect_to]create socket fail", errno);
    return -1;
  }
  if (ptLocal != nullptr && bBind) {
    char ltext[NEX_NODE_ADDRSTR_LEN];
    NexAddrToStr(ptLocal, ltext, sizeof(ltext));
    NexNodeLevelLog(1, "[nex][nex_tcp_connect_to]ready to bind socket:%d bind addr(%s:%hu)\n", fd,
                    ltext, NexAddrPort(*ptLocal));
    if (NexAddrFamily(*ptLocal) != NexAddrFamily(*ptRemote)) {
      NexNodeLevelLog(1,
                      "[nex][nex_tcp_connect_to]param error dst family(%d) bindLcl(%lu) lcl "
                      "family(%d)!\n",
                      NexAddrFamily(*ptRemote), static_cast<unsigned long>(bBind),
                      NexAddrFamily(*ptLocal));
      close(fd);
      return -1;
    }
    if (NexAddrFamily(*ptLocal) == AF_INET6) {
      if (!NexSockV6Only(fd, nV6Only)) {
        NexNodeErrLog("[nex][nex_tcp_connect_to]force disable ipv6_v6only fail", errno);
        close(fd);
        return -1;
      }
    }
    if (!NexSockBind(fd, *ptLocal)) {
      NexNodeErrLog("[nex][nex_tcp_connect_to]bind local fail", errno);
      if (pbBindFail) *pbBindFail = TRUE;
      close(fd);
      return -1;
    }
    NexNodeLevelLog(1, "[nex][nex_tcp_connect_to]socket:%d bind addr(%s:%hu) successfully!\n", fd,
                    ltext, NexAddrPort(*ptLocal));
  }
  if (!SetBlocking(fd, false)) {
    NexNodeErrLog("[nex][nex_tcp_connect_to]socket set nonblocking failed", errno);
    close(fd);
    return -1;
  }
  int rc = NexSockConnect(fd, *ptRemote);
  if (rc == 0) {
    if (!SetBlocking(fd, true)) {
      NexNodeErrLog("[nex][nex_tcp_connect_to]retrieve blocking fail", errno);
      close(fd);
      return -1;
    }
    return fd;
  }
  if (errno != EINPROGRESS) {
    NexNodeErrLog("[nex][nex_tcp_connect_to]connecting fail", errno);
    close(fd);
    return -1;
  }
  if (NexWaitFd(fd, POLLOUT, dwTimeoutMs) <= 0) {
    NexNodeErrLog("[nex][nex_tcp_connect_to]event check fail", errno);
    close(fd);
    return -1;
  }
  int soerr = 0;
  socklen_t len = sizeof(soerr);
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len) != 0) {
    NexNodeErrLog("[nex][nex_tcp_connect_to]get SO_ERROR fail", errno);
    close(fd);
    return -1;
  }
  if (soerr != 0) {
    NexNodeLevelLog(1, "[nex][nex_tcp_connect_to]connect asyn error| errcode : %d\n", soerr);
    close(fd);
    return -1;
  }
  if (!SetBlocking(fd, true)) {
    NexNodeErrLog("[nex][nex_tcp_connect_to]retrieve blocking fail", errno);
    close(fd);
    return -1;
  }
  return fd;
}

u32 _NexConnectTcpNodeEx(u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs, TNexNetAddr* ptLocal,
                         u16 wMinPort, u16 wMaxPort, TNexNetAddr tRemote, u16 wRawAppId,
                         BOOL32 bBindLocal) {
  if (!NexAddrFamilyOk(tRemote)) {
    NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]invalid remote family\n");
    return 0;
  }
  if (wMinPort > wMaxPort) {
    NexNodeLevelLog(1,
                    "[nex][_NexConnectTcpNodeEx]argument error:wMinPort(%hu) should not be bigger "
                    "than wMaxPort(%hu)!\n",
                    wMinPort, wMaxPort);
    return 0;
  }
  if (bBindLocal) {
    if (ptLocal == nullptr) {
      NexNodeLevelLog(1,
                      "[nex][_NexConnectTcpNodeEx]argument error:bBindLocalIP(%d), local "
                      "addr(%p)!, port range(%hu, %hu)\n",
                      static_cast<int>(bBindLocal), static_cast<void*>(ptLocal), wMinPort,
                      wMaxPort);
      return 0;
    }
    if (!NexAddrFamilyOk(*ptLocal)) {
      NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]invalid local family\n");
      return 0;
    }
    if (NexAddrFamily(*ptLocal) != NexAddrFamily(tRemote)) {
      NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]local addr family %d, remote addr family %d!\n",
                      NexAddrFamily(*ptLocal), NexAddrFamily(tRemote));
      return 0;
    }
  }
  int fd = -1;
  if (wMinPort == 0 && wMaxPort == 0) {
    fd = nex_tcp_connect_to(&tRemote, nullptr, FALSE, dwTimeoutMs, 0, nullptr);
    if (fd < 0) {
      NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]connect fail socket %d\n", -1);
      return 0;
    }
    NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]connect successfully socket %d\n", fd);
  } else {
    TNexNetAddr bindAddr;
    if (bBindLocal) {
      bindAddr = *ptLocal;
    } else {
      memset(&bindAddr, 0, sizeof(bindAddr));
      bindAddr.tSa.sa_family = static_cast<sa_family_t>(NexAddrFamily(tRemote));
    }
    u32 port = wMinPort == 0 ? 1 : wMinPort;
    for (; port <= wMaxPort; port++) {
      NexAddrSetPort(&bindAddr, static_cast<u16>(port));
      BOOL32 bindFail = FALSE;
      fd = nex_tcp_connect_to(&tRemote, &bindAddr, TRUE, dwTimeoutMs, 0, &bindFail);
      if (fd >= 0) break;
      if (!bindFail) {
        NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]connect with bind fail\n");
        return 0;
      }
    }
    if (fd < 0) {
      NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]bind fail port exceed range\n");
      return 0;
    }
    NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]connect with bind success\n");
  }
  if (ptLocal != nullptr) {
    TNexNetAddr got;
    memset(&got, 0, sizeof(got));
    socklen_t len = sizeof(got.tStorage);
    if (getsockname(fd, &got.tSa, &len) != 0) {
      ptLocal->tSa.sa_family = 0;
      NexNodeErrLog("[nex][_NexConnectTcpNodeEx]get local addr fail", errno);
    } else {
      *ptLocal = got;
    }
  }
  NexNodeSockOpts(fd, NEX_SOCKOPT_STYLE_CONNECT);
  u32 node = 0;
  if (!NexNodePool().RegNodeSock(fd, tRemote, wHbPeriod, byHbMiss, wRawAppId, &node)) {
    close(fd);
    NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]regist socket failed, close it.\n");
    return 0;
  }
  NexNodeLevelLog(1, "[nex][_NexConnectTcpNodeEx]connect ok socket %d, the nodeid = %d!\n", fd,
                  static_cast<int>(node));
  NexPostDaemonWake();
  return node;
}

u32 NexConnectTcpNodeEx(u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs, TNexNetAddr* ptLocal,
                        u16 wMinPort, u16 wMaxPort, TNexNetAddr tRemote, u16 wRawAppId,
                        BOOL32 bBindLocal) {
  return _NexConnectTcpNodeEx(wHbPeriod, byHbMiss, dwTimeoutMs, ptLocal, wMinPort, wMaxPort,
                              tRemote, wRawAppId, bBindLocal);
}

u32 NexConnectTcpNode(u32 dwIp, u16 wPort, u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs,
                      u32* pdwLocalIp, u16 wRawAppId) {
  TNexNetAddr local;
  memset(&local, 0, sizeof(local));
  u32 node = _NexConnectTcpNodeEx(wHbPeriod, byHbMiss, dwTimeoutMs, &local, 0, 0,
                                  NexAddrMakeV4(dwIp, wPort), wRawAppId, FALSE);
  if (node != 0 && pdwLocalIp != nullptr) *pdwLocalIp = NexAddrV4(local);
  return node;
}

u32 NexConnectTcpNodeBind(u32 dwIp, u16 wPort, u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs,
                          u32* pdwLocalIp, u16 wMinPort, u16 wMaxPort, u16 wRawAppId,
                          BOOL32 bBindLocal) {
  if (wMaxPort < wMinPort) return 0;
  if (bBindLocal && pdwLocalIp == nullptr) return 0;
  TNexNetAddr local = NexAddrMakeV4(bBindLocal ? *pdwLocalIp : 0, 0);
  u32 node = _NexConnectTcpNodeEx(wHbPeriod, byHbMiss, dwTimeoutMs, &local, wMinPort, wMaxPort,
                                  NexAddrMakeV4(dwIp, wPort), wRawAppId, bBindLocal);
  if (node != 0 && pdwLocalIp != nullptr) *pdwLocalIp = NexAddrV4(local);
  return node;
}

u32 NexConnectTcpNodeAddr(u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs, TNexNetAddr* ptLocal,
                          u16 wRawAppId, TNexNetAddr tRemote) {
  return _NexConnectTcpNodeEx(wHbPeriod, byHbMiss, dwTimeoutMs, ptLocal, 0, 0, tRemote, wRawAppId,
                              FALSE);
}
