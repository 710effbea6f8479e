// Port probes over the system port tables, and the keeper of bound sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "mtutils/mtportprobe.h"
#include "nex/nexlog.h"
#include "nex/nexvos.h"

namespace {

// Tells whether a local TCP or UDP port is in use, and holds ports by keeping sockets bound to
// them. A snapshot gathers the ports from the system's IPv4 and IPv6 tables and from CBindPortMgr
// into one set. If the IPv4 table could not be read and the set lacks the port, a test bind
// decides. The answer describes one moment, as another process may take the port right after. The
// table directory and the kept sockets have separate mutexes, which are not held together.
std::mutex g_tableDirMu;
std::string& TableDir() {
  static std::string* dir = new std::string("/proc/net");
  return *dir;
}

// 1 when a test bind of the port fails on the any-address (IPv4, and IPv6 where
// the host has it), 0 when it succeeds; -1 when no socket can be made.
int BindProbe(int nType, u16 wPort) {
  NexSockInit();
  const int fd = NexSockOpen(AF_INET, nType);
  if (fd < 0) return -1;
  int off = 0;
  // With this option on, Linux lets some binds succeed on a port that is still in use, and the
  // port would look free.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof(off));
  const bool v4Busy = !NexSockBind(fd, NexAddrAnyOf(AF_INET, wPort));
  NexSockClose(fd);
  if (v4Busy) return 1;
  const int fd6 = NexSockOpen(AF_INET6, nType);
  // Without IPv6 on the host, the IPv4 result stands.
  if (fd6 < 0) return 0;
  // An IPv6 any-address socket can also cover IPv4; this limits the second test to IPv6.
  NexSockV6Only(fd6, 1);
  setsockopt(fd6, SOL_SOCKET, SO_REUSEADDR, &off, sizeof(off));
  const bool v6Busy = !NexSockBind(fd6, NexAddrAnyOf(AF_INET6, wPort));
  NexSockClose(fd6);
  return v6Busy ? 1 : 0;
}

BOOL32 ProbePort(u32 dwProto, u16 wPort, const char* pchName) {
  CMtPortSnapshot snap;
  snap.Load(dwProto);
  // Once the IPv4 table has been read, the set is the whole answer and no socket is opened.
  if (snap.TableResult() == MTUTILS_TABLE_OK) return snap.Ports().Test(wPort) ? TRUE : FALSE;
  // Even without that table, a hit from the IPv6 table or a kept port is proof enough.
  if (snap.Ports().Test(wPort)) return TRUE;
  const int r = BindProbe(dwProto == MTUTILS_PROTO_TCP ? SOCK_STREAM : SOCK_DGRAM, wPort);
  if (r < 0) {
    NexPrintf(1, 0, "[%s]call socket failed! nError->%d\n", pchName, errno);
    return FALSE;
  }
  return r == 1 ? TRUE : FALSE;
}

}  // namespace

void TMtPortSet::Clear() { memset(aqwBits, 0, sizeof(aqwBits)); }

void MtPortTableDirSet(const char* pchDir) {
  std::lock_guard<std::mutex> g(g_tableDirMu);
  // Null restores the default. The change affects later reads only, as MtPortTablePath copies the
  // path out under the same mutex.
  TableDir() = pchDir != nullptr ? pchDir : "/proc/net";
}

void MtPortTablePath(const char* pchTable, char* pchBuf, u32 dwSize) {
  if (pchBuf == nullptr || dwSize == 0) return;
  std::lock_guard<std::mutex> g(g_tableDirMu);
  snprintf(pchBuf, dwSize, "%s/%s", TableDir().c_str(), pchTable != nullptr ? pchTable : "");
}

// Adds to ptSet without clearing it, which lets Load merge two tables into one set.
u32 MtReadPortTable(const char* pchTable, TMtPortSet* ptSet) {
  char path[512];
  MtPortTablePath(pchTable, path, sizeof(path));
  FILE* f = fopen(path, "r");
  if (f == nullptr) return MTUTILS_TABLE_OPEN_FAILED;
  char* line = nullptr;
  size_t cap = 0;
  u32 rc = MTUTILS_TABLE_OK;
  // The first line holds column titles and no port, so it is read and dropped; a file without it
  // counts as unreadable.
  if (getline(&line, &cap, f) < 0) {
    rc = MTUTILS_TABLE_NO_HEADER;
  } else {
    while (getline(&line, &cap, f) >= 0) {
      // "slot: local-address:local-port ..."; IPv6 addresses are 32 hex digits.
      int slot = 0;
      char addr[65];
      unsigned port = 0;
      // The port is hexadecimal: "0: 0100007F:1F90" gives 0x1F90, which is 8080. Rows of another
      // shape are skipped. The state column is not read, so a row counts as used in whatever state
      // it is.
      if (sscanf(line, "%d: %64[0-9A-Fa-f]:%x", &slot, addr, &port) == 3 && port <= 0xFFFF &&
          ptSet != nullptr) {
        ptSet->Set(static_cast<u16>(port));
      }
    }
  }
  // getline allocates and grows this buffer, and it must be freed even when the read failed.
  free(line);
  fclose(f);
  return rc;
}

// Starts with a failed table result, so IsUsed goes to the test bind if Load has not run.
CMtPortSnapshot::CMtPortSnapshot()
    : m_ptSet(new TMtPortSet()), m_dwProto(0), m_dwTableResult(MTUTILS_TABLE_OPEN_FAILED) {
  m_ptSet->Clear();
}

CMtPortSnapshot::~CMtPortSnapshot() = default;

BOOL32 CMtPortSnapshot::Load(u32 dwProto) {
  m_ptSet->Clear();
  m_dwProto = dwProto;
  // Any value other than MTUTILS_PROTO_TCP is handled as UDP.
  const bool tcp = dwProto == MTUTILS_PROTO_TCP;
  m_dwTableResult = MtReadPortTable(tcp ? "tcp" : "udp", m_ptSet.get());
  // The IPv6 table is missing where the host has no IPv6; that is no failure.
  MtReadPortTable(tcp ? "tcp6" : "udp6", m_ptSet.get());
  // A kept TCP socket is bound but does not listen, and Linux shows no row for it in the tcp
  // table, so the keeper has to add its ports.
  CBindPortMgr::GetInstance()->MarkKeptPorts(tcp ? SOCK_STREAM : SOCK_DGRAM, m_ptSet.get());
  return m_dwTableResult == MTUTILS_TABLE_OK ? TRUE : FALSE;
}

BOOL32 CMtPortSnapshot::IsUsed(u16 wPort) const {
  if (m_ptSet->Test(wPort)) return TRUE;
  if (m_dwTableResult == MTUTILS_TABLE_OK) return FALSE;
  // When no socket can be made, BindProbe returns -1 and the port is reported as not used.
  return BindProbe(m_dwProto == MTUTILS_PROTO_TCP ? SOCK_STREAM : SOCK_DGRAM, wPort) == 1 ? TRUE : FALSE;
}

extern "C" {

BOOL32 mtIsTcpPortUsed(u16 wPort) { return ProbePort(MTUTILS_PROTO_TCP, wPort, "mtIsTcpPortUsed"); }

BOOL32 mtIsUdpPortUsed(u16 wPort) { return ProbePort(MTUTILS_PROTO_UDP, wPort, "mtIsUdpPortUsed"); }

}  // extern "C"

// ---- Kept sockets ------------------------------------------------------------------------

struct CBindPortMgr::TSlot {
  int nSocket;
  int nType;
  u16 wPort;
  bool bUsed;
};

namespace {
std::mutex g_bindMu;
}

CBindPortMgr::CBindPortMgr() : m_patSocket(new TSlot[MTUTILS_BIND_SLOT_NUM]) {
  for (u32 i = 0; i < MTUTILS_BIND_SLOT_NUM; i++) m_patSocket[i] = TSlot{-1, 0, 0, false};
}

CBindPortMgr::~CBindPortMgr() {
  std::lock_guard<std::mutex> g(g_bindMu);
  for (u32 i = 0; i < MTUTILS_BIND_SLOT_NUM; i++) {
    if (m_patSocket[i].bUsed) NexSockClose(m_patSocket[i].nSocket);
  }
  delete[] m_patSocket;
  // The other methods test for null under the same mutex and do nothing once the array is gone.
  m_patSocket = nullptr;
}

CBindPortMgr* CBindPortMgr::GetInstance() {
  static CBindPortMgr s_mgr;
  return &s_mgr;
}

// The caller must hold g_bindMu. 0xFFFFFFFF means that all slots are taken.
u32 CBindPortMgr::FreeSlotLocked() const {
  for (u32 i = 0; i < MTUTILS_BIND_SLOT_NUM; i++) {
    if (!m_patSocket[i].bUsed) return i;
  }
  return 0xFFFFFFFFu;
}

// Only a hint, since the slot may be taken as soon as the mutex is released; BindSocket does its
// own search under the lock.
u32 CBindPortMgr::GetFreeSlot() {
  std::lock_guard<std::mutex> g(g_bindMu);
  if (m_patSocket == nullptr) return 0xFFFFFFFFu;
  return FreeSlotLocked();
}

BOOL32 CBindPortMgr::BindSocket(int nType, u16 wPort) {
  std::lock_guard<std::mutex> g(g_bindMu);
  if (m_patSocket == nullptr) {
    NexPrintf(1, 0, "CBindPortMgr::BindSocket: m_patSocket is NULL!\n");
    return FALSE;
  }
  if (nType != SOCK_STREAM && nType != SOCK_DGRAM) return FALSE;
  // Searching before the socket is opened means a full table leaves nothing to close. GetFreeSlot
  // would not do here: it locks g_bindMu again, which std::mutex does not allow.
  const u32 slot = FreeSlotLocked();
  if (slot == 0xFFFFFFFFu) return FALSE;
  const int fd = NexSockOpen(AF_INET, nType);
  if (fd < 0) {
    NexPrintf(1, 0, "CBindPortMgr::BindSocket: INVALID_SOCKET\n");
    return FALSE;
  }
  // Loopback and no listen: the port is taken without offering a service.
  if (!NexSockBind(fd, NexSockLoopbackOf(NexAddrAnyOf(AF_INET, wPort)))) {
    NexPrintf(1, 0, "CBindPortMgr::BindSocket: bind %d failed\n", wPort);
    NexSockClose(fd);
    return FALSE;
  }
  // From here the slot owns fd, which UnbindSocket or the destructor closes.
  m_patSocket[slot] = TSlot{fd, nType, wPort, true};
  return TRUE;
}

u32 CBindPortMgr::UnbindSocket(u16 wPort) {
  std::lock_guard<std::mutex> g(g_bindMu);
  if (m_patSocket == nullptr) return 0;
  for (u32 i = 0; i < MTUTILS_BIND_SLOT_NUM; i++) {
    TSlot& s = m_patSocket[i];
    // Matches the port alone, not the socket type, and stops at the first hit. A port held in two
    // slots therefore needs two calls.
    if (s.bUsed && s.wPort == wPort) {
      NexSockClose(s.nSocket);
      s = TSlot{-1, 0, 0, false};
      break;
    }
  }
  return 0;
}

void CBindPortMgr::MarkKeptPorts(int nType, TMtPortSet* ptSet) {
  if (ptSet == nullptr) return;
  std::lock_guard<std::mutex> g(g_bindMu);
  if (m_patSocket == nullptr) return;
  for (u32 i = 0; i < MTUTILS_BIND_SLOT_NUM; i++) {
    const TSlot& s = m_patSocket[i];
    // TCP and UDP ports are separate, so a kept UDP socket must not mark the same TCP port as
    // used.
    if (s.bUsed && s.nType == nType) ptSet->Set(s.wPort);
  }
}

extern "C" {

u32 MtBindUdpPort(u16 wPort) { return CBindPortMgr::GetInstance()->BindSocket(SOCK_DGRAM, wPort) ? 0 : 1; }

u32 MtUnbindPort(u16 wPort) {
  CBindPortMgr::GetInstance()->UnbindSocket(wPort);
  return 1;
}

}  // extern "C"
