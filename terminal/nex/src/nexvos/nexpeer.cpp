// The user behind the other end of a loopback TCP connection.
//
// The kernel knows the owner of every socket. For a loopback connection the
// peer's socket is the one whose source is our peer address and whose
// destination is our local address; inet_diag looks it up by exactly those
// four values. Kernels without the TCP diagnostics module still list the
// socket with its uid in /proc/net/tcp{,6}.
#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

namespace {

constexpr int kDiagWaitMs = 1000;

std::atomic<TNexPeerUidLookup> g_pfLookup{nullptr};

// One end of a connection: family, address as four 32-bit words in network
// layout (IPv4 in word 0), port in host order.
struct TEnd {
  int nFamily = 0;
  u32 adwAddr[4] = {};
  u16 wPort = 0;
};

bool ToEnd(const sockaddr_storage& ss, TEnd* out) {
  *out = TEnd{};
  if (ss.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    out->nFamily = AF_INET;
    memcpy(&out->adwAddr[0], &a->sin_addr, 4);
    out->wPort = ntohs(a->sin_port);
    return true;
  }
  if (ss.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    out->wPort = ntohs(a->sin6_port);
    // An IPv4 client of a dual-stack listener owns an IPv4 socket.
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
      out->nFamily = AF_INET;
      memcpy(&out->adwAddr[0], a->sin6_addr.s6_addr + 12, 4);
      return true;
    }
    out->nFamily = AF_INET6;
    memcpy(out->adwAddr, &a->sin6_addr, 16);
    return true;
  }
  return false;
}

bool IsLoopback(const TEnd& e) {
  const u8* b = reinterpret_cast<const u8*>(e.adwAddr);
  if (e.nFamily == AF_INET) return b[0] == 127;
  static const u8 kLoop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return memcmp(b, kLoop6, 16) == 0;
}

// The uid of the socket going from `src` to `dst`, asked of inet_diag.
bool DiagUid(const TEnd& src, const TEnd& dst, u32* pdwUid) {
  const int nl = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (nl < 0) return false;
  struct {
    nlmsghdr tHdr;
    inet_diag_req_v2 tReq;
  } req{};
  req.tHdr.nlmsg_len = sizeof(req);
  req.tHdr.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  req.tHdr.nlmsg_flags = NLM_F_REQUEST;
  req.tHdr.nlmsg_seq = 1;
  req.tReq.sdiag_family = static_cast<u8>(src.nFamily);
  req.tReq.sdiag_protocol = IPPROTO_TCP;
  req.tReq.idiag_states = ~0u;
  req.tReq.id.idiag_sport = htons(src.wPort);
  req.tReq.id.idiag_dport = htons(dst.wPort);
  memcpy(req.tReq.id.idiag_src, src.adwAddr, sizeof(src.adwAddr));
  memcpy(req.tReq.id.idiag_dst, dst.adwAddr, sizeof(dst.adwAddr));
  req.tReq.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  req.tReq.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  bool found = false;
  if (sendto(nl, &req, sizeof(req), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) ==
      static_cast<ssize_t>(sizeof(req))) {
    pollfd p{nl, POLLIN, 0};
    alignas(nlmsghdr) char buf[8192];
    if (poll(&p, 1, kDiagWaitMs) == 1) {
      const ssize_t n = recv(nl, buf, sizeof(buf), 0);
      int left = n > 0 ? static_cast<int>(n) : 0;
      for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
          continue;
        }
        const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        if (m->id.idiag_sport != req.tReq.id.idiag_sport || m->id.idiag_dport != req.tReq.id.idiag_dport)
          continue;
        *pdwUid = m->idiag_uid;
        found = true;
        break;
      }
    }
  }
  close(nl);
  return found;
}

// Hex words of a /proc/net/tcp{,6} address as the kernel prints them: each
// 32-bit word as it lies in memory, read as a host integer.
bool ParseProcAddr(const char* pchHex, int nWords, u32* pdwOut) {
  if (strlen(pchHex) != static_cast<size_t>(nWords) * 8) return false;
  for (int i = 0; i < nWords; i++) {
    char word[9];
    memcpy(word, pchHex + i * 8, 8);
    word[8] = '\0';
    char* end = nullptr;
    pdwOut[i] = static_cast<u32>(strtoul(word, &end, 16));
    if (end != word + 8) return false;
  }
  return true;
}

bool ProcTableUid(const TEnd& src, const TEnd& dst, u32* pdwUid) {
  const bool v4 = src.nFamily == AF_INET;
  FILE* f = fopen(v4 ? "/proc/net/tcp" : "/proc/net/tcp6", "re");
  if (f == nullptr) return false;
  const int words = v4 ? 1 : 4;
  char line[512];
  bool found = false;
  if (fgets(line, sizeof(line), f) != nullptr) {  // the header
    while (!found && fgets(line, sizeof(line), f) != nullptr) {
      char local[40] = {}, remote[40] = {};
      unsigned lport = 0, rport = 0, uid = 0;
      if (sscanf(line, " %*u: %39[0-9A-Fa-f]:%x %39[0-9A-Fa-f]:%x %*x %*x:%*x %*x:%*x %*x %u", local, &lport,
                 remote, &rport, &uid) != 5) {
        continue;
      }
      u32 la[4] = {}, ra[4] = {};
      if (!ParseProcAddr(local, words, la) || !ParseProcAddr(remote, words, ra)) continue;
      if (lport != src.wPort || rport != dst.wPort) continue;
      if (memcmp(la, src.adwAddr, words * 4u) != 0 || memcmp(ra, dst.adwAddr, words * 4u) != 0) continue;
      *pdwUid = uid;
      found = true;
    }
  }
  fclose(f);
  return found;
}

// The IPv4 end as an IPv6 socket of a dual-stack listener holds it.
TEnd Mapped(const TEnd& e) {
  TEnd m = e;
  m.nFamily = AF_INET6;
  u8* b = reinterpret_cast<u8*>(m.adwAddr);
  memset(b, 0, 16);
  b[10] = 0xff;
  b[11] = 0xff;
  memcpy(b + 12, &e.adwAddr[0], 4);
  return m;
}

bool ProcUid(const TEnd& src, const TEnd& dst, u32* pdwUid) {
  if (ProcTableUid(src, dst, pdwUid)) return true;
  return src.nFamily == AF_INET && ProcTableUid(Mapped(src), Mapped(dst), pdwUid);
}

// Both ends of a connected IPv4 or IPv6 socket.
bool Ends(int nSock, TEnd* ptLocal, TEnd* ptPeer) {
  sockaddr_storage localSs{}, peerSs{};
  socklen_t ll = sizeof(localSs), pl = sizeof(peerSs);
  if (nSock < 0 || getsockname(nSock, reinterpret_cast<sockaddr*>(&localSs), &ll) != 0 ||
      getpeername(nSock, reinterpret_cast<sockaddr*>(&peerSs), &pl) != 0) {
    return false;
  }
  return ToEnd(localSs, ptLocal) && ToEnd(peerSs, ptPeer) && ptLocal->nFamily == ptPeer->nFamily;
}

}  // namespace

BOOL32 NexSockPeerUidByDiag(int nSock, u32* pdwUid) {
  TEnd local, peer;
  return Ends(nSock, &local, &peer) && DiagUid(peer, local, pdwUid) ? TRUE : FALSE;
}

BOOL32 NexSockPeerUidByTable(int nSock, u32* pdwUid) {
  TEnd local, peer;
  return Ends(nSock, &local, &peer) && ProcUid(peer, local, pdwUid) ? TRUE : FALSE;
}

EmNexPeerUser NexSockPeerUser(int nSock, u32* pdwUid) {
  TEnd local, peer;
  if (!Ends(nSock, &local, &peer)) return emNexPeerUnknown;
  if (!IsLoopback(peer)) return emNexPeerNotLoopback;
  u32 uid = 0;
  bool found;
  const TNexPeerUidLookup hook = g_pfLookup.load();
  if (hook != nullptr) {
    found = hook(nSock, &uid) != FALSE;
  } else {
    found = DiagUid(peer, local, &uid) || ProcUid(peer, local, &uid);
  }
  if (!found) return emNexPeerUnknown;
  if (pdwUid != nullptr) *pdwUid = uid;
  return uid == static_cast<u32>(geteuid()) ? emNexPeerOwnUser : emNexPeerOtherUser;
}

BOOL32 NexSockPeerAllowed(int nSock, u32* pdwUid) {
  const EmNexPeerUser e = NexSockPeerUser(nSock, pdwUid);
  return e == emNexPeerOwnUser || e == emNexPeerNotLoopback ? TRUE : FALSE;
}

void NexSockPeerUidLookupSet(TNexPeerUidLookup pfLookup) { g_pfLookup.store(pfLookup); }
