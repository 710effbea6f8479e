// The port allocator of the terminal's calls and media streams.
//
// Two halves, one process-wide object each:
// - CMtPortMgr hands out free ports on request: pairs of neighbouring ports
//   and runs of consecutive ports, searched in windows of 100 above a base,
//   and records what it handed out so later searches skip it.
// - CPortMgr knows the ports of each role of the media and signalling from a
//   fixed table; in random mode it draws them from two in-process pools.
// A port is free when no socket of the machine holds it for TCP or UDP, over
// IPv4 or IPv6 (the system tables are read once per allocation).
//
// Thread safety: every entry and member may be called from any task (the RPC
// server, the service application, the console); both halves share one lock.
#ifndef MTPORT_MTPORT_H
#define MTPORT_MTPORT_H

#include <memory>
#include <string>
#include <vector>

#include "mtutils/mtutils.h"

// The schema messages of the interface; callers include port.pb.h and
// structcfg.pb.h for their definitions.
namespace mt {
class TMTPortPairAllocReqInfo;
class TMTPortPairAllocRspInfo;
class TMTPortRangeAllocReqInfo;
class TMTPortRangeAllocRspInfo;
namespace port {
class TPort;
}  // namespace port
}  // namespace mt

#define MTPORT_VERSION "mtport-1.1.20150916"
// The most ports one allocation may ask for; also the width of a search window.
#define MTPORT_SEARCH_AREA_CAP 100u
#define MTPORT_TCP_BASE_DEFAULT 10000u
#define MTPORT_UDP_BASE_DEFAULT 10100u

// ---- Free port pairs and runs --------------------------------------------------

class CMtPortMgr {
 public:
  // Created on first use (registering the console commands); lives until exit.
  static CMtPortMgr* GetInstance();

  // Random mode: bases 10000 and 10100; otherwise the given bases.
  void SetBasePort(BOOL32 bRandom, u16 wTcpBase, u16 wUdpBase);
  // Writes dwNum (1..100) free ports: a run of consecutive ports (bRun, the
  // first one even with bEven) or neighbouring pairs. 1 when all were
  // written, else 0. Nothing is recorded.
  BOOL32 AllocFreePort(u16* pawPort, u32 dwNum, BOOL32 bTcp, BOOL32 bRun, BOOL32 bEven);
  // port_pair_num pairs (at most 50); the response's pairs are replaced.
  // 1 and is_ok on success, else 0 with is_ok false. Records the pairs.
  BOOL32 AllocPortPair(const mt::TMTPortPairAllocReqInfo& tReq, mt::TMTPortPairAllocRspInfo* ptRsp);
  // A run of port_num ports (at most 99: a run ends at offset 98 of its
  // window). 1 and is_ok on success, else 0 with is_ok false. Records it.
  BOOL32 AllocPortRange(const mt::TMTPortRangeAllocReqInfo& tReq, mt::TMTPortRangeAllocRspInfo* ptRsp);
  // Removes, for each pair, the first record with both ports equal.
  void FreePortPair(const mt::TMTPortPairAllocRspInfo& tRsp);
  // Removes the first range record with equal start and end.
  void FreePortRange(const mt::TMTPortRangeAllocRspInfo& tRsp);
  BOOL32 IsRecordedPort(u16 wPort);
  // The "mtportshow" listing.
  void Show();

  u16 GetTcpBasePort();
  u16 GetUdpBasePort();
  u16 GetUdpCursor();
  BOOL32 IsRandomMode();

 private:
  friend u32 mtPortAllocFreePort(u16 wStart, u16* pawPort, u32 dwNum, BOOL32 bRun, BOOL32 bEven);
  struct TRecords;
  CMtPortMgr();
  ~CMtPortMgr();
  BOOL32 AllocFreePortLocked(u16* pawPort, u32 dwNum, BOOL32 bTcp, BOOL32 bRun, BOOL32 bEven);
  u32 SearchLocked(u16 wStart, u16* pawPort, u32 dwNum, BOOL32 bRun, BOOL32 bEven);
  bool IsRecordedLocked(u16 wPort) const;

  u16 m_wTcpBasePort;
  u16 m_wUdpBasePort;
  u16 m_wUdpCursor;
  BOOL32 m_bUseRandPort;
  std::unique_ptr<TRecords> m_ptRecords;  // what was handed out: pairs and ranges
};

// C entries over the single CMtPortMgr.

// Sets the mode and the bases (and the display copy of the bases); 0.
u32 mtPortSetBasePort(BOOL32 bRandom, u16 wTcpBase, u16 wUdpBase);
// 1 on success, 0 on failure (also for a null argument).
BOOL32 mtPortAllocPortPair(const mt::TMTPortPairAllocReqInfo* ptReq, mt::TMTPortPairAllocRspInfo* ptRsp);
void mtPortFreePortPair(const mt::TMTPortPairAllocRspInfo* ptRsp);
namespace MTPORT {
BOOL32 mtAllocFreePortRange(const mt::TMTPortRangeAllocReqInfo* ptReq, mt::TMTPortRangeAllocRspInfo* ptRsp);
}  // namespace MTPORT
void mtPortFreePortRange(const mt::TMTPortRangeAllocRspInfo* ptRsp);
// dwNum ports as UDP pairs, nothing recorded; 1 or 0.
BOOL32 mtPortAllocUdpPairs(u16* pawPort, u32 dwNum);
// IsLinuxPortFree.
BOOL32 mtPortIsPortFree(u16 wPort);
// The search alone from wStart (recorded ports skipped); the number written.
u32 mtPortAllocFreePort(u16 wStart, u16* pawPort, u32 dwNum, BOOL32 bRun, BOOL32 bEven);
// 1 when no socket holds the port for TCP or UDP; 0 when one does or the
// system tables cannot be read.
BOOL32 IsLinuxPortFree(u16 wPort);
// The display copy of the bases: set, and print ("TCP Base Port:%d\nUDP BasePort:%d\n").
void mtPortSetDisplayBasePort(u16 wTcpBase, u16 wUdpBase);
void mtPortShowBasePort();

// ---- Role ports ----------------------------------------------------------------------

class CPortMgr {
 public:
  static CPortMgr* GetInstance();

  // Stores the mode and start ports and enters the roles again (records and
  // pools are kept).
  void Init(BOOL32 bRandom, u16 wTcpStart, u16 wUdpStart);
  // Fixed mode: start + the role's offset. Random mode: fresh ports from the
  // pools, the role's previous random ports given back. 1 with the message
  // filled, 0 for a role not in the table or when no ports are found.
  BOOL32 GetPort(const char* pchRole, mt::port::TPort* ptPort);
  void ShowRecord();
  void ShowPool();
  // 1 when the port is handed out from the TCP or UDP pool.
  BOOL32 IsPoolPort(BOOL32 bTcp, u16 wPort);

 private:
  struct TPortRole {
    u16 wTcpOffset;
    u16 wTcpCount;
    u16 wUdpOffset;
    u16 wUdpCount;
  };
  struct TRecords;
  CPortMgr();
  ~CPortMgr();
  BOOL32 AllocPoolPorts(TMtPortSet* ptPool, u32 dwProto, u32 dwCount, u16 wStart, u16* pwFirst);
  void FreePoolPorts(TMtPortSet* ptPool, u32 dwStart, u32 dwCount);
  const TPortRole* FindRole(const std::string& strRole) const;

  BOOL32 m_bRandum;
  u16 m_wTcpStart;
  u16 m_wUdpStart;
  std::vector<std::pair<std::string, TPortRole>> m_vecRoles;
  std::unique_ptr<TMtPortSet> m_ptUdpPool;
  std::unique_ptr<TMtPortSet> m_ptTcpPool;
  std::unique_ptr<TRecords> m_ptRecords;  // each role's ports, random and fixed
};

// Registers the role console commands (once) and runs CPortMgr::Init; 1.
BOOL32 mtPortGetPort(BOOL32 bRandom, u16 wTcpStart, u16 wUdpStart);
// CPortMgr::GetPort; 0 also for a null argument.
BOOL32 mtPortGetRolePort(const char* pchRole, mt::port::TPort* ptPort);

#endif  // MTPORT_MTPORT_H
