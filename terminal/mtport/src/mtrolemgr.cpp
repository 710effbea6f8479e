// Role ports: a fixed table of roles, fixed offsets or random pools.
#include <cstdio>
#include <map>
#include <mutex>

#include "mtlog/mtredact.h"
#include "mtport/mtport.h"
#include "mtportinner.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "port.pb.h"

namespace {

struct TRoleRow {
  const char* pchKey;
  u16 wTcpCount;
  u16 wUdpCount;
};

// In this order; each role's offsets are the sums of the counts before it.
constexpr TRoleRow kRoles[] = {
    {"PORTS_H323TcpPortRange", 10, 0},
    {"PORTS_H323NonStandCallingPort", 10, 0},
    {"PORTS_RecvAud0", 0, 2},
    {"PORTS_RecvVid0", 0, 2},
    {"PORTS_RecvAssVid", 0, 2},
    {"PORTS_RecvAssAud", 0, 0},
    {"PORTS_RecvFecc", 0, 1},
    {"PORTS_SendFecc", 0, 0},
    {"PORTS_BFCP", 0, 1},
    {"PORTS_SendAud0", 0, 2},
    {"PORTS_SendVid0", 0, 2},
    {"PORTS_SendAssVid", 0, 2},
    {"PORTS_SendAssAud", 0, 0},
    {"PORTS_H323PXY", 0, 40},
    {"PORTS_DisplayToRecvAss", 0, 2},
};

constexpr u32 kPoolLast = 65534;  // the pools hold the ports 0..65534

s32 mtportshowrecord(MTPORT_CMD_ARGS) {
  CPortMgr::GetInstance()->ShowRecord();
  return 0;
}

s32 mtportshowpool(MTPORT_CMD_ARGS) {
  CPortMgr::GetInstance()->ShowPool();
  return 0;
}

s32 mtportver(MTPORT_CMD_ARGS) {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTPORT_VERSION, __DATE__, __TIME__);
  return 0;
}

s32 mtporthelp(MTPORT_CMD_ARGS) {
  NexPrintf(1, 0, "mtportshowrecord():print port used record\n");
  NexPrintf(1, 0, "mtportshowpool():print port pool info\n");
  NexPrintf(1, 0, "mtportver():print version of mtport\n");
  return 0;
}

// "%u  " per port, a line break after every 10.
void AppendPorts(std::string* pText, const TMtPortSet& tSet, u32 dwLast) {
  u32 n = 0;
  char buf[16];
  for (u32 p = 1; p <= dwLast; p++) {
    if (!tSet.Test(static_cast<u16>(p))) continue;
    snprintf(buf, sizeof(buf), "%u  ", p);
    *pText += buf;
    if (++n % 10 == 0) *pText += "\n";
  }
}

// The system section of one protocol: the tables' ports, every port probed
// when the table is missing, nothing when it has no header.
void AppendSystemPorts(std::string* pText, u32 dwProto) {
  CMtPortSnapshot snap;
  snap.Load(dwProto);
  if (snap.TableResult() == MTUTILS_TABLE_NO_HEADER) return;
  if (snap.TableResult() == MTUTILS_TABLE_OK) {
    AppendPorts(pText, snap.Ports(), 65535);
    return;
  }
  std::unique_ptr<TMtPortSet> probed(new TMtPortSet());
  probed->Clear();
  for (u32 p = 1; p <= kPoolLast; p++) {
    if (snap.IsUsed(static_cast<u16>(p))) probed->Set(static_cast<u16>(p));
  }
  AppendPorts(pText, *probed, kPoolLast);
}

}  // namespace

struct CPortMgr::TRecords {
  std::map<std::string, mt::port::TPort> mapRand;
  std::map<std::string, mt::port::TPort> mapFixed;
};

CPortMgr::~CPortMgr() = default;

CPortMgr::CPortMgr()
    : m_bRandum(FALSE),
      m_wTcpStart(0),
      m_wUdpStart(0),
      m_ptUdpPool(new TMtPortSet()),
      m_ptTcpPool(new TMtPortSet()),
      m_ptRecords(new TRecords) {
  m_ptUdpPool->Clear();
  m_ptTcpPool->Clear();
}

CPortMgr* CPortMgr::GetInstance() {
  static CPortMgr* s_mgr = new CPortMgr();
  return s_mgr;
}

void CPortMgr::Init(BOOL32 bRandom, u16 wTcpStart, u16 wUdpStart) {
  std::lock_guard<std::mutex> g(MtPortLock());
  m_bRandum = bRandom ? TRUE : FALSE;
  m_wTcpStart = wTcpStart;
  m_wUdpStart = wUdpStart;
  m_vecRoles.clear();
  u16 tcpOff = 0;
  u16 udpOff = 0;
  for (const TRoleRow& r : kRoles) {
    m_vecRoles.emplace_back(r.pchKey, TPortRole{tcpOff, r.wTcpCount, udpOff, r.wUdpCount});
    tcpOff = static_cast<u16>(tcpOff + r.wTcpCount);
    udpOff = static_cast<u16>(udpOff + r.wUdpCount);
  }
}

const CPortMgr::TPortRole* CPortMgr::FindRole(const std::string& strRole) const {
  for (const auto& r : m_vecRoles) {
    if (r.first == strRole) return &r.second;
  }
  return nullptr;
}

BOOL32 CPortMgr::AllocPoolPorts(TMtPortSet* ptPool, u32 dwProto, u32 dwCount, u16 wStart, u16* pwFirst) {
  if (dwCount == 0) return TRUE;
  // One reading of the system tables for the whole scan.
  CMtPortSnapshot snap;
  snap.Load(dwProto);
  u32 run = 0;
  for (u32 p = wStart; p <= kPoolLast; p++) {
    if (p == 0 || ptPool->Test(static_cast<u16>(p)) || snap.IsUsed(static_cast<u16>(p))) {
      run = 0;
      continue;
    }
    if (++run == dwCount) {
      const u32 first = p + 1 - dwCount;
      for (u32 q = first; q <= p; q++) ptPool->Set(static_cast<u16>(q));
      *pwFirst = static_cast<u16>(first);
      return TRUE;
    }
  }
  return FALSE;
}

void CPortMgr::FreePoolPorts(TMtPortSet* ptPool, u32 dwStart, u32 dwCount) {
  for (u32 p = dwStart; p < dwStart + dwCount && p <= kPoolLast; p++) ptPool->Reset(static_cast<u16>(p));
}

BOOL32 CPortMgr::GetPort(const char* pchRole, mt::port::TPort* ptPort) {
  if (pchRole == nullptr || ptPort == nullptr) return FALSE;
  std::lock_guard<std::mutex> g(MtPortLock());
  NexPrintf(1, 0, "[CPortMgr::GetPort] begin, m_bRandum = %d \n", m_bRandum);
  const TPortRole* role = FindRole(pchRole);
  if (role == nullptr) return FALSE;
  mt::port::TPort port;
  if (!m_bRandum) {
    if (static_cast<u32>(m_wTcpStart) + role->wTcpOffset + role->wTcpCount > 65535 ||
        static_cast<u32>(m_wUdpStart) + role->wUdpOffset + role->wUdpCount > 65535) {
      return FALSE;
    }
    port.set_tcp_start(m_wTcpStart + role->wTcpOffset);
    port.set_tcp_count(role->wTcpCount);
    port.set_udp_start(m_wUdpStart + role->wUdpOffset);
    port.set_udp_count(role->wUdpCount);
  } else {
    u16 tcpFirst = 0;
    u16 udpFirst = 0;
    if (!AllocPoolPorts(m_ptTcpPool.get(), MTUTILS_PROTO_TCP, role->wTcpCount, m_wTcpStart, &tcpFirst)) {
      return FALSE;
    }
    if (!AllocPoolPorts(m_ptUdpPool.get(), MTUTILS_PROTO_UDP, role->wUdpCount, m_wUdpStart, &udpFirst)) {
      if (role->wTcpCount != 0) FreePoolPorts(m_ptTcpPool.get(), tcpFirst, role->wTcpCount);
      return FALSE;
    }
    if (role->wTcpCount != 0) port.set_tcp_start(tcpFirst);
    port.set_tcp_count(role->wTcpCount);
    if (role->wUdpCount != 0) port.set_udp_start(udpFirst);
    port.set_udp_count(role->wUdpCount);
    auto prev = m_ptRecords->mapRand.find(pchRole);
    if (prev != m_ptRecords->mapRand.end()) {
      const mt::port::TPort& old = prev->second;
      if (old.has_tcp_start()) FreePoolPorts(m_ptTcpPool.get(), old.tcp_start(), old.tcp_count());
      if (old.has_udp_start()) FreePoolPorts(m_ptUdpPool.get(), old.udp_start(), old.udp_count());
    }
  }
  (m_bRandum ? m_ptRecords->mapRand : m_ptRecords->mapFixed)[pchRole] = port;
  *ptPort = port;
  NexPrintf(1, 0, "[CPortMgr::GetPort] get port info: %s \n", MtRedactedDebugString(port).c_str());
  return TRUE;
}

BOOL32 CPortMgr::IsPoolPort(BOOL32 bTcp, u16 wPort) {
  std::lock_guard<std::mutex> g(MtPortLock());
  return (bTcp ? m_ptTcpPool : m_ptUdpPool)->Test(wPort) ? TRUE : FALSE;
}

void CPortMgr::ShowRecord() {
  std::string text;
  char line[128];
  std::lock_guard<std::mutex> g(MtPortLock());
  snprintf(line, sizeof(line), "randum:%u\ntcp start port:%u\nudp start port:%u\n", m_bRandum, m_wTcpStart,
           m_wUdpStart);
  text += line;
  const auto& records = m_bRandum ? m_ptRecords->mapRand : m_ptRecords->mapFixed;
  if (!m_bRandum) text += "======================begin dump fixed port=======================\n";
  for (const auto& role : m_vecRoles) {
    const auto it = records.find(role.first);
    const std::string port = it != records.end() ? "port:\n" + MtRedactedDebugString(it->second) + "\n" : "port:null\n";
    if (m_bRandum) {
      text += "=============================================\n";
      text += "key:" + role.first + "\n" + port;
      text += "---------------------------------------------\n";
    } else {
      text += "---------------------------------------------\n";
      text += "key:" + role.first + "\n" + port + "\n";
    }
  }
  if (!m_bRandum) text += "======================end dump fixed port=======================\n";
  MtPortPrintLong(text);
}

void CPortMgr::ShowPool() {
  std::string text = "tcp pool allocated:\n";
  {
    std::lock_guard<std::mutex> g(MtPortLock());
    AppendPorts(&text, *m_ptTcpPool, kPoolLast);
    text += "\nsystem tcp port used:\n";
    AppendSystemPorts(&text, MTUTILS_PROTO_TCP);
    text += "\n\nudp pool allocated:\n";
    AppendPorts(&text, *m_ptUdpPool, kPoolLast);
    text += "\nsystem udp port used:\n";
    AppendSystemPorts(&text, MTUTILS_PROTO_UDP);
    text += "\n";
  }
  MtPortPrintLong(text);
}

BOOL32 mtPortGetPort(BOOL32 bRandom, u16 wTcpStart, u16 wUdpStart) {
  // Registered once: the start-up may run more than once, the console table is finite.
  static std::once_flag s_cmds;
  std::call_once(s_cmds, [] {
    NexRegCommand("mtportshowrecord", &mtportshowrecord, "", "");
    NexRegCommand("mtportshowpool", &mtportshowpool, "", "");
    NexRegCommand("mtportver", &mtportver, "", "");
    NexRegCommand("mtporthelp", &mtporthelp, "", "");
  });
  CPortMgr::GetInstance()->Init(bRandom, wTcpStart, wUdpStart);
  return TRUE;
}

BOOL32 mtPortGetRolePort(const char* pchRole, mt::port::TPort* ptPort) {
  return CPortMgr::GetInstance()->GetPort(pchRole, ptPort);
}
