// Port-in-use probes, the system port tables and the keeper of bound sockets.
//
// A port counts as used when a local socket of the protocol holds it: an
// entry of "/proc/net/tcp" or "tcp6" ("udp", "udp6"), or a socket kept by
// CBindPortMgr (a bound stream socket that does not listen appears in no
// table). Where the IPv4 table cannot be read the probes bind a test socket.
//
// Thread safety: every function and CBindPortMgr member may be called from
// any task; CMtPortSet and CMtPortSnapshot objects belong to their caller.
#ifndef MTUTILS_MTPORTPROBE_H
#define MTUTILS_MTPORTPROBE_H

#include <memory>

#include "mtutils/mtutilserr.h"

#define MTUTILS_PORT_NUM 65536u

// Protocol selection of the port tables.
#define MTUTILS_PROTO_TCP 1u
#define MTUTILS_PROTO_UDP 2u

// One bit per port 0..65535 (8 KiB: keep it on the heap or in static storage).
struct TMtPortSet {
  u64 aqwBits[MTUTILS_PORT_NUM / 64];
  void Clear();
  void Set(u16 wPort) { aqwBits[wPort >> 6] |= 1ull << (wPort & 63); }
  void Reset(u16 wPort) { aqwBits[wPort >> 6] &= ~(1ull << (wPort & 63)); }
  bool Test(u16 wPort) const { return (aqwBits[wPort >> 6] >> (wPort & 63)) & 1u; }
};

extern "C" {

// 1 when the port is in use for that protocol, 0 when free or unknown.
BOOL32 mtIsTcpPortUsed(u16 wPort);
BOOL32 mtIsUdpPortUsed(u16 wPort);

}  // extern "C"

// Results of MtReadPortTable.
#define MTUTILS_TABLE_OK 0u
#define MTUTILS_TABLE_OPEN_FAILED 1u  // no such table
#define MTUTILS_TABLE_NO_HEADER 2u    // empty or unreadable table

// Marks the local ports of one table ("tcp", "udp", "tcp6", "udp6") in *ptSet
// (nothing is cleared). Lines that do not parse are skipped.
u32 MtReadPortTable(const char* pchTable, TMtPortSet* ptSet);
// Full path of a table in the current table folder, into a buffer of at least 256 bytes.
void MtPortTablePath(const char* pchTable, char* pchBuf, u32 dwSize);
// The folder of the tables, "/proc/net" by default; null restores it. For
// tests that stand in tables of their own. Call before other tasks probe.
void MtPortTableDirSet(const char* pchDir);

// The used ports of one protocol, read once: the IPv4 and IPv6 tables and the
// kept sockets. Where the IPv4 table cannot be read, IsUsed binds a test
// socket per port instead.
class CMtPortSnapshot {
 public:
  CMtPortSnapshot();
  ~CMtPortSnapshot();
  CMtPortSnapshot(const CMtPortSnapshot&) = delete;
  CMtPortSnapshot& operator=(const CMtPortSnapshot&) = delete;

  // Reads the tables of MTUTILS_PROTO_TCP or MTUTILS_PROTO_UDP. TRUE when the
  // IPv4 table was read; else TableResult() tells why.
  BOOL32 Load(u32 dwProto);
  BOOL32 IsUsed(u16 wPort) const;
  u32 TableResult() const { return m_dwTableResult; }
  // The ports marked by the tables and kept sockets.
  const TMtPortSet& Ports() const { return *m_ptSet; }

 private:
  std::unique_ptr<TMtPortSet> m_ptSet;
  u32 m_dwProto;
  u32 m_dwTableResult;
};

// Sockets bound to ports so that nobody else takes them. Sockets are bound
// on 127.0.0.1 only and never listen; 200 slots.
#define MTUTILS_BIND_SLOT_NUM 200u

class CBindPortMgr {
 public:
  static CBindPortMgr* GetInstance();
  // nType SOCK_STREAM or SOCK_DGRAM. 1 when bound and kept, else 0 (the slot
  // stays free).
  BOOL32 BindSocket(int nType, u16 wPort);
  // Closes the first kept socket of the port and frees its slot; 0.
  u32 UnbindSocket(u16 wPort);
  // Index of the first free slot, 0xFFFFFFFF when all are used.
  u32 GetFreeSlot();
  // Marks the ports of kept sockets of the type.
  void MarkKeptPorts(int nType, TMtPortSet* ptSet);

 private:
  CBindPortMgr();
  ~CBindPortMgr();
  struct TSlot;
  u32 FreeSlotLocked() const;
  TSlot* m_patSocket;
};

extern "C" {

// Keeps a datagram socket on the port: 0 bound, 1 otherwise.
u32 MtBindUdpPort(u16 wPort);
// CBindPortMgr::UnbindSocket; returns 1.
u32 MtUnbindPort(u16 wPort);

}  // extern "C"

#endif  // MTUTILS_MTPORTPROBE_H
