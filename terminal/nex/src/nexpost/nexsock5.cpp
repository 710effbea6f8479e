// SOCKS5 client for nodes (no authentication, or user name and password).
// Replies are read as whole messages whatever TCP splits them into, and the
// bound address of a reply may be of any type (IPv4, domain name, IPv6).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nexpost/nexpostint.h"

namespace {

constexpr u8 kVer = 5;
constexpr u8 kAuthVer = 1;
constexpr u8 kCmdConnect = 1;
constexpr u8 kCmdUdp = 3;
constexpr u8 kAtypV4 = 1;
constexpr u8 kAtypDomain = 3;
constexpr u8 kAtypV6 = 4;

bool SendAll(int fd, const u8* p, size_t len) {
  while (len > 0) {
    ssize_t r = send(fd, p, len, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += r;
    len -= static_cast<size_t>(r);
  }
  return true;
}

// Request with the address of `addr`: 10 bytes for IPv4, 22 for IPv6.
size_t BuildRequest(u8 cmd, const TNexNetAddr& addr, u8* out) {
  out[0] = kVer;
  out[1] = cmd;
  out[2] = 0;
  size_t n = 3;
  if (NexAddrFamily(addr) == AF_INET) {
    out[n++] = kAtypV4;
    memcpy(out + n, &addr.tV4.sin_addr, 4);
    n += 4;
    memcpy(out + n, &addr.tV4.sin_port, 2);
  } else {
    out[n++] = kAtypV6;
    memcpy(out + n, &addr.tV6.sin6_addr, 16);
    n += 16;
    memcpy(out + n, &addr.tV6.sin6_port, 2);
  }
  return n + 2;
}

enum class ReplyRead { kOk, kTimeout, kError };

struct TBound {
  u8 atyp = 0;
  u8 addr[255] = {};  // 4, 16 or the domain's length
  u8 addrLen = 0;
  u16 portNet = 0;
};

// Reads one whole CONNECT / UDP ASSOCIATE reply: the 4-byte head, then the
// bound address of the type it announces and the port. Bytes after the reply
// stay in the socket (they belong to the tunnel).
ReplyRead ReadReply(int fd, u32 timeoutMs, u8 head[4], TBound* bound, bool* badType) {
  *badType = false;
  bool to = false;
  if (!NexRecvExact(fd, head, 4, timeoutMs, &to)) return to ? ReplyRead::kTimeout : ReplyRead::kError;
  bound->atyp = head[3];
  u32 addrLen = 0;
  if (head[3] == kAtypV4) {
    addrLen = 4;
  } else if (head[3] == kAtypV6) {
    addrLen = 16;
  } else if (head[3] == kAtypDomain) {
    u8 l = 0;
    if (!NexRecvExact(fd, &l, 1, timeoutMs, &to)) return to ? ReplyRead::kTimeout : ReplyRead::kError;
    addrLen = l;
  } else {
    *badType = true;
    return ReplyRead::kError;
  }
  if (addrLen > 0 && !NexRecvExact(fd, bound->addr, addrLen, timeoutMs, &to))
    return to ? ReplyRead::kTimeout : ReplyRead::kError;
  bound->addrLen = static_cast<u8>(addrLen);
  u8 port[2];
  if (!NexRecvExact(fd, port, 2, timeoutMs, &to)) return to ? ReplyRead::kTimeout : ReplyRead::kError;
  memcpy(&bound->portNet, port, 2);
  return ReplyRead::kOk;
}

// Waits for the first byte of a reply the way the time-out asks (0 = no
// limit), so that time-outs and wait errors are told apart from bad replies.
int WaitReply(int fd, u32 timeoutMs) { return NexWaitFd(fd, POLLIN, timeoutMs); }

}  // namespace

int NexConnectToSock5Proxy(const TNexSock5ProxyAddr* ptProxy, u32 dwTimeoutMs) {
  if (ptProxy == nullptr) return -1;
  if (!NexAddrFamilyOk(ptProxy->tProxyAddr)) {
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]not support family %d!\n",
                    NexAddrFamily(ptProxy->tProxyAddr));
    return -1;
  }
  if (ptProxy->byMethodNum == 0) {
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]authenticate method Num incorrect!\n");
    return -1;
  }
  bool offersUserPass = false;
  for (u32 i = 0; i < ptProxy->byMethodNum; i++)
    if (ptProxy->abyMethods[i] == NEX_SOCK5_METHOD_USERPASS) offersUserPass = true;
  const size_t userLen = strnlen(ptProxy->achUserName, sizeof(ptProxy->achUserName));
  const size_t passLen = strnlen(ptProxy->achPassword, sizeof(ptProxy->achPassword));
  if (offersUserPass && (userLen > NEX_SOCK5_NAME_MAX || passLen > NEX_SOCK5_NAME_MAX)) {
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]UserName or Password length incorrect!\n");
    return -1;
  }
  const u32 connectMs = dwTimeoutMs < 1000 ? 1000 : dwTimeoutMs;
  char text[NEX_NODE_ADDRSTR_LEN];
  NexAddrToStr(&ptProxy->tProxyAddr, text, sizeof(text));
  const u16 port = NexAddrPort(ptProxy->tProxyAddr);
  int fd = nex_tcp_connect_to(&ptProxy->tProxyAddr, nullptr, FALSE, connectMs, 0, nullptr);
  if (fd < 0) {
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]connect to %s@%hu failed\n", text, port);
    return -1;
  }
  NexNodeSockOpts(fd, NEX_SOCKOPT_STYLE_SOCKS);
  NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]connect to%s@%d OK!\n", text, port);

  u8 greet[2 + 255];
  greet[0] = kVer;
  greet[1] = ptProxy->byMethodNum;
  memcpy(greet + 2, ptProxy->abyMethods, ptProxy->byMethodNum);
  if (!SendAll(fd, greet, 2u + ptProxy->byMethodNum)) {
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]send authenticate request failed! %d\n", errno);
    close(fd);
    return -1;
  }
  int w = WaitReply(fd, dwTimeoutMs);
  if (w < 0) {
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]select/epoll failed! errno = %d\n", errno);
    close(fd);
    return -1;
  }
  if (w == 0) {
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]recv authenticate reply timeout(%lu)! nRet =%d\n",
                    static_cast<unsigned long>(dwTimeoutMs), w);
    close(fd);
    return -1;
  }
  u8 rep[2];
  bool to = false;
  if (!NexRecvExact(fd, rep, 2, dwTimeoutMs, &to) || rep[0] != kVer) {
    if (to)
      NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]recv authenticate reply timeout(%lu)! nRet =%d\n",
                      static_cast<unsigned long>(dwTimeoutMs), 0);
    else
      NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]authenticate reply message unknown!\n");
    close(fd);
    return -1;
  }
  if (rep[1] == NEX_SOCK5_METHOD_NONE) {
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]authenticate success!\n\n");
    return fd;
  }
  if (rep[1] != NEX_SOCK5_METHOD_USERPASS || !offersUserPass) {
    // Includes 0xFF (no acceptable method) and a method we did not offer.
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]authenticate be denied!\n");
    close(fd);
    return -1;
  }
  if (userLen + passLen >= 251) {
    NexNodePrint(1, 0, "username[%d] or password[%d] too long in nex sock5 connect\n",
                 static_cast<int>(userLen), static_cast<int>(passLen));
    close(fd);
    return -1;
  }
  u8 auth[3 + 2 * NEX_SOCK5_NAME_MAX];
  size_t n = 0;
  auth[n++] = kAuthVer;
  auth[n++] = static_cast<u8>(userLen);
  memcpy(auth + n, ptProxy->achUserName, userLen);
  n += userLen;
  auth[n++] = static_cast<u8>(passLen);
  memcpy(auth + n, ptProxy->achPassword, passLen);
  n += passLen;
  bool sent = SendAll(fd, auth, n);
  memset(auth, 0, sizeof(auth));  // the password does not stay on the stack
  if (!sent) {
    NexNodeLevelLog(1, "Nex: NexConnectToSock5Proxy() send detailed authenticate request failed!\n");
    close(fd);
    return -1;
  }
  w = WaitReply(fd, dwTimeoutMs);
  if (w < 0) {
    NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]select/epoll failed! errno = %d\n", errno);
    close(fd);
    return -1;
  }
  if (w == 0 || !NexRecvExact(fd, rep, 2, dwTimeoutMs, &to)) {
    if (w == 0 || to)
      NexNodeLevelLog(1,
                      "[nex][NexConnectToSock5Proxy]recv detailed authenticate reply timeout,timeout "
                      ":%lu ms, ret=%d\n",
                      static_cast<unsigned long>(dwTimeoutMs), 0);
    else
      NexNodeLevelLog(1,
                      "[nex][NexConnectToSock5Proxy]detailed authenticate UserName or Password "
                      "incorrect!\n");
    close(fd);
    return -1;
  }
  if (rep[0] != kAuthVer || rep[1] != 0) {
    NexNodeLevelLog(1,
                    "[nex][NexConnectToSock5Proxy]detailed authenticate UserName or Password "
                    "incorrect!\n");
    close(fd);
    return -1;
  }
  NexNodeLevelLog(1, "[nex][NexConnectToSock5Proxy]authenticate success!\n\n");
  return fd;
}

static void IpFormToAddrForm(const TNexSock5ProxyIp* in, TNexSock5ProxyAddr* out) {
  memset(out, 0, sizeof(*out));
  out->tProxyAddr = NexAddrMakeV4(in->dwProxyIp, in->wProxyPort);
  out->byMethodNum = in->byMethodNum;
  memcpy(out->abyMethods, in->abyMethods, sizeof(out->abyMethods));
  // Copied whole: a text that fills its field unterminated is too long and
  // must be refused by the length check, not cut to 64 and sent.
  memcpy(out->achUserName, in->achUserName, sizeof(out->achUserName));
  memcpy(out->achPassword, in->achPassword, sizeof(out->achPassword));
}

int NexConnectToSock5ProxyIp(const TNexSock5ProxyIp* ptProxy, u32 dwTimeoutMs) {
  if (ptProxy == nullptr) return -1;
  TNexSock5ProxyAddr a;
  IpFormToAddrForm(ptProxy, &a);
  int fd = NexConnectToSock5Proxy(&a, dwTimeoutMs);
  memset(a.achPassword, 0, sizeof(a.achPassword));
  return fd;
}

u32 NexNetConnectTcpNodeThroughSock5Proxy(const TNexSock5ProxyAddr* ptProxy, u16 wHbPeriod,
                                          u8 byHbMiss, u32 dwTimeoutMs, TNexNetAddr tRemote) {
  if (ptProxy == nullptr) return 0;
  if (!NexAddrFamilyOk(tRemote)) {
    NexNodeLevelLog(1, "[nex][NexNetConnectTcpNodeThroughSock5Proxy]not support server family %d!\n",
                    NexAddrFamily(tRemote));
    return 0;
  }
  int fd = NexConnectToSock5Proxy(ptProxy, dwTimeoutMs);
  if (fd < 0) {
    NexNodeLevelLog(1,
                    "[nex][NexNetConnectTcpNodeThroughSock5Proxy]NexConnectToSock5Proxy failed "
                    "return %d!\n",
                    fd);
    return 0;
  }
  char text[NEX_NODE_ADDRSTR_LEN];
  NexAddrToStr(&tRemote, text, sizeof(text));
  NexNodeLevelLog(1,
                  "[nex][NexNetConnectTcpNodeThroughSock5Proxy]connect to server %s@%hu, please "
                  "wait...\n",
                  text, NexAddrPort(tRemote));
  u8 req[22];
  size_t n = BuildRequest(kCmdConnect, tRemote, req);
  if (!SendAll(fd, req, n)) {
    NexNodeLevelLog(1, "[nex][NexNetConnectTcpNodeThroughSock5Proxy]send connect request failed %d!\n",
                    errno);
    close(fd);
    return 0;
  }
  int w = WaitReply(fd, dwTimeoutMs);
  if (w < 0) {
    NexNodeLevelLog(1, "[nex][NexNetConnectTcpNodeThroughSock5Proxy]select/epoll failed! %d\n", errno);
    close(fd);
    return 0;
  }
  if (w == 0) {
    NexNodeLevelLog(1,
                    "[nex][NexNetConnectTcpNodeThroughSock5Proxy]recv connect reply timeout(%d)! "
                    "nRet %d!\n",
                    static_cast<int>(dwTimeoutMs), w);
    close(fd);
    return 0;
  }
  u8 head[4] = {};
  TBound bound;
  bool badType = false;
  ReplyRead rr = ReadReply(fd, dwTimeoutMs, head, &bound, &badType);
  if (rr == ReplyRead::kTimeout) {
    NexNodeLevelLog(1,
                    "[nex][NexNetConnectTcpNodeThroughSock5Proxy]recv connect reply timeout(%d)! "
                    "nRet %d!\n",
                    static_cast<int>(dwTimeoutMs), 0);
    close(fd);
    return 0;
  }
  if (rr != ReplyRead::kOk || head[0] != kVer || head[1] != 0 || head[2] != 0) {
    NexNodeLevelLog(1,
                    "[nex][NexNetConnectTcpNodeThroughSock5Proxy] connect failed!recv first 4 byte "
                    "is [%02hhx%02hhx%02hhx%02hhx]\n",
                    head[0], head[1], head[2], head[3]);
    close(fd);
    return 0;
  }
  u32 node = 0;
  if (!NexNodePool().RegNodeSock(fd, ptProxy->tProxyAddr, wHbPeriod, byHbMiss, 0, &node)) {
    NexNodeLevelLog(1,
                    "[nex][NexNetConnectTcpNodeThroughSock5Proxy]regist socket failed, close it.\n");
    close(fd);
    return 0;
  }
  NexNodeLevelLog(1,
                  "[nex][NexNetConnectTcpNodeThroughSock5Proxy]connect to %s@%d successfully, the "
                  "nodeid = %d!\n",
                  text, NexAddrPort(tRemote), static_cast<int>(node));
  NexPostDaemonWake();
  return node;
}

u32 NexConnectTcpNodeThroughSock5Proxy(const TNexSock5ProxyIp* ptProxy, u32 dwRemoteIp,
                                       u16 wRemotePort, u16 wHbPeriod, u8 byHbMiss,
                                       u32 dwTimeoutMs) {
  if (ptProxy == nullptr) return 0;
  TNexSock5ProxyAddr a;
  IpFormToAddrForm(ptProxy, &a);
  u32 node = NexNetConnectTcpNodeThroughSock5Proxy(&a, wHbPeriod, byHbMiss, dwTimeoutMs,
                                                   NexAddrMakeV4(dwRemoteIp, wRemotePort));
  memset(a.achPassword, 0, sizeof(a.achPassword));
  return node;
}

BOOL32 NexNetUdpAssociateThroughSock5Proxy(int nSock, TNexNetAddr* ptRelay, u32 dwTimeoutMs,
                                           TNexNetAddr tLocal) {
  if (!NexAddrFamilyOk(tLocal)) {
    NexNodeLevelLog(1, "[nex][NexUdpAssociateThroughSock5Proxy]localAddr's family %d unknown!\n",
                    NexAddrFamily(tLocal));
    return FALSE;
  }
  if (nSock < 0) return FALSE;
  char text[NEX_NODE_ADDRSTR_LEN];
  NexAddrToStr(&tLocal, text, sizeof(text));
  NexNodeLevelLog(1, "[nex][NexUdpAssociateThroughSock5Proxy]from local %s@%d, please wait...\n", text,
                  NexAddrPort(tLocal));
  u8 req[22];
  size_t n = BuildRequest(kCmdUdp, tLocal, req);
  if (!SendAll(nSock, req, n)) {
    NexNodeLevelLog(1, "[nex][NexUdpAssociateThroughSock5Proxy]send udp associate request failed %d!\n",
                    errno);
    return FALSE;
  }
  int w = WaitReply(nSock, dwTimeoutMs);
  if (w < 0) {
    NexNodeLevelLog(1, "[nex][NexUdpAssociateThroughSock5Proxy]select/epoll failed! %d\n", errno);
    return FALSE;
  }
  if (w == 0) {
    NexNodeLevelLog(1,
                    "[nex][NexUdpAssociateThroughSock5Proxy]recv udp associate reply timeout(%lu)! "
                    "nRet %d!\n",
                    static_cast<unsigned long>(dwTimeoutMs), w);
    return FALSE;
  }
  u8 head[4] = {};
  TBound bound;
  bool badType = false;
  ReplyRead rr = ReadReply(nSock, dwTimeoutMs, head, &bound, &badType);
  if (rr == ReplyRead::kTimeout) {
    NexNodeLevelLog(1,
                    "[nex][NexUdpAssociateThroughSock5Proxy]recv udp associate reply timeout(%lu)! "
                    "nRet %d!\n",
                    static_cast<unsigned long>(dwTimeoutMs), 0);
    return FALSE;
  }
  // A relay named by a domain cannot be used without resolving it: refused.
  if (rr != ReplyRead::kOk || head[0] != kVer || head[1] != 0 || head[2] != 0 ||
      bound.atyp == kAtypDomain) {
    NexNodeLevelLog(1,
                    "[nex][NexUdpAssociateThroughSock5Proxy]udp associate failed!recv first 4 byte "
                    "is [%02hhx%02hhx%02hhx%02hhx]\n",
                    head[0], head[1], head[2], head[3]);
    return FALSE;
  }
  TNexNetAddr relay;
  memset(&relay, 0, sizeof(relay));
  if (bound.atyp == kAtypV4) {
    relay.tV4.sin_family = AF_INET;
    memcpy(&relay.tV4.sin_addr, bound.addr, 4);
    relay.tV4.sin_port = bound.portNet;
  } else {
    relay.tV6.sin6_family = AF_INET6;
    memcpy(&relay.tV6.sin6_addr, bound.addr, 16);
    relay.tV6.sin6_port = bound.portNet;
  }
  NexAddrToStr(&relay, text, sizeof(text));
  NexNodeLevelLog(1, "[nex][NexUdpAssociateThroughSock5Proxy]to %s@%d success!\n", text,
                  NexAddrPort(relay));
  if (ptRelay) *ptRelay = relay;
  return TRUE;
}

BOOL32 NexUdpAssociateThroughSock5ProxyIp(int nSock, u32 dwLocalIp, u16 wLocalPort,
                                          u32* pdwRelayIp, u16* pwRelayPort, u32 dwTimeoutMs) {
  TNexNetAddr relay;
  memset(&relay, 0, sizeof(relay));
  if (!NexNetUdpAssociateThroughSock5Proxy(nSock, &relay, dwTimeoutMs,
                                           NexAddrMakeV4(dwLocalIp, wLocalPort)))
    return FALSE;
  if (NexAddrFamily(relay) == AF_INET) {
    if (pdwRelayIp) *pdwRelayIp = NexAddrV4(relay);
    if (pwRelayPort) *pwRelayPort = NexAddrPort(relay);
  }
  return TRUE;
}

BOOL32 NexSock5ProxyClose(int nSock) {
  if (nSock == -1) return FALSE;
  close(nSock);
  return TRUE;
}

BOOL32 NexSock5UdpProxyClose(int nSock) { return NexSock5ProxyClose(nSock); }
