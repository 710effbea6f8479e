// Free port pairs and runs, searched in windows of 100 above a base.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <list>

#include "mtlog/mtlog.h"
#include "mtport/mtport.h"
#include "mtportinner.h"
#include "nex/nexlog.h"
#include "nex/nexnode.h"
#include "nex/nextelnet.h"
#include "port.pb.h"
#include "structcfg.pb.h"

std::mutex& MtPortLock() {
  static std::mutex* mu = new std::mutex();
  return *mu;
}

void MtPortLogError(const char* szFormat, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, szFormat);
  const int n = vsnprintf(buf, sizeof(buf), szFormat, ap);
  va_end(ap);
  if (n <= 0) return;
  MtLogError("MDL_RPCSERVER", "%s", buf);
}

void MtPortPrintLong(const std::string& strText) {
  // Whole lines per chunk, well below the platform's 5999 characters.
  constexpr size_t kChunk = 4000;
  size_t pos = 0;
  while (pos < strText.size()) {
    size_t end = pos + kChunk;
    if (end >= strText.size()) {
      end = strText.size();
    } else {
      const size_t nl = strText.rfind('\n', end);
      if (nl != std::string::npos && nl > pos) end = nl + 1;
    }
    NexPrintf(1, 0, "%.*s", static_cast<int>(end - pos), strText.data() + pos);
    pos = end;
  }
}

namespace {

constexpr u32 kWindow = MTPORT_SEARCH_AREA_CAP;
constexpr u32 kPortMax = 65535;

// The display copy of the bases last set.
u16 g_wShowTcpBase = 0;
u16 g_wShowUdpBase = 0;

u32 ArgU32(uintptr_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(v); }

s32 mtportshow(MTPORT_CMD_ARGS) {
  CMtPortMgr::GetInstance()->Show();
  return 0;
}

s32 mtallocrangeport(MTPORT_CMD_ARGS) {
  mt::TMTPortRangeAllocReqInfo req;
  req.set_is_tcp_port(false);
  req.set_port_num(ArgU32(a1));
  req.set_is_from_even_bgning(true);
  req.set_describe("test");
  mt::TMTPortRangeAllocRspInfo rsp;
  return CMtPortMgr::GetInstance()->AllocPortRange(req, &rsp);
}

s32 mtfreerangeport(MTPORT_CMD_ARGS) {
  mt::TMTPortRangeAllocRspInfo rsp;
  rsp.set_start_port(ArgU32(a1));
  rsp.set_end_port(ArgU32(a2));
  CMtPortMgr::GetInstance()->FreePortRange(rsp);
  return 0;
}

s32 mtallocpairport(MTPORT_CMD_ARGS) {
  mt::TMTPortPairAllocReqInfo req;
  req.set_is_tcp_port(true);
  req.set_port_pair_num(ArgU32(a1));
  req.set_describe("test");
  mt::TMTPortPairAllocRspInfo rsp;
  return CMtPortMgr::GetInstance()->AllocPortPair(req, &rsp);
}

s32 mtfreepairport(MTPORT_CMD_ARGS) {
  mt::TMTPortPairAllocRspInfo rsp;
  mt::TMTPortPairInfo* pair = rsp.add_port_pair();
  pair->set_port_one(ArgU32(a1));
  pair->set_port_two(ArgU32(a2));
  CMtPortMgr::GetInstance()->FreePortPair(rsp);
  return 0;
}

// The used ports of both protocols, IPv4 and IPv6, read once. Both protocols
// mark a port whichever one is asked for. FALSE (with the log line) when an
// IPv4 table cannot be read.
bool LoadUsedPorts(TMtPortSet* ptUsed) {
  CMtPortSnapshot tcp;
  CMtPortSnapshot udp;
  tcp.Load(MTUTILS_PROTO_TCP);
  udp.Load(MTUTILS_PROTO_UDP);
  const char* tables[2] = {"tcp", "udp"};
  const u32 results[2] = {tcp.TableResult(), udp.TableResult()};
  for (int i = 0; i < 2; i++) {
    if (results[i] == MTUTILS_TABLE_OK) continue;
    char path[256];
    MtPortTablePath(tables[i], path, sizeof(path));
    NexPrintf(1, 0, results[i] == MTUTILS_TABLE_OPEN_FAILED ? "\nError!! Open %s failed!\n" : "\nError!! Read %s failed!\n",
              path);
    return false;
  }
  for (u32 i = 0; i < MTUTILS_PORT_NUM / 64; i++) {
    ptUsed->aqwBits[i] = tcp.Ports().aqwBits[i] | udp.Ports().aqwBits[i];
  }
  // Port 0 is never handed out.
  ptUsed->Set(0);
  return true;
}

}  // namespace

struct CMtPortMgr::TRecords {
  std::list<mt::TMTPortPairInfo> lstPairs;
  std::list<mt::TMTPortRangeAllocRspInfo> lstRanges;
};

CMtPortMgr::~CMtPortMgr() = default;

CMtPortMgr::CMtPortMgr()
    : m_wTcpBasePort(MTPORT_TCP_BASE_DEFAULT),
      m_wUdpBasePort(MTPORT_UDP_BASE_DEFAULT),
      m_wUdpCursor(MTPORT_UDP_BASE_DEFAULT),
      m_bUseRandPort(FALSE),
      m_ptRecords(new TRecords) {
  NexModuleRegister("mtportdll.dll");
  NexRegCommand("mtportshow", &mtportshow, "", "");
  NexRegCommand("mtallocrangeport", &mtallocrangeport, "", "n");
  NexRegCommand("mtfreerangeport", &mtfreerangeport, "", "nn");
  NexRegCommand("mtallocpairport", &mtallocpairport, "", "n");
  NexRegCommand("mtfreepairport", &mtfreepairport, "", "nn");
}

CMtPortMgr* CMtPortMgr::GetInstance() {
  static CMtPortMgr* s_mgr = new CMtPortMgr();
  return s_mgr;
}

void CMtPortMgr::SetBasePort(BOOL32 bRandom, u16 wTcpBase, u16 wUdpBase) {
  std::lock_guard<std::mutex> g(MtPortLock());
  m_bUseRandPort = bRandom ? TRUE : FALSE;
  m_wTcpBasePort = bRandom ? MTPORT_TCP_BASE_DEFAULT : wTcpBase;
  m_wUdpBasePort = bRandom ? MTPORT_UDP_BASE_DEFAULT : wUdpBase;
}

u16 CMtPortMgr::GetTcpBasePort() {
  std::lock_guard<std::mutex> g(MtPortLock());
  return m_wTcpBasePort;
}
u16 CMtPortMgr::GetUdpBasePort() {
  std::lock_guard<std::mutex> g(MtPortLock());
  return m_wUdpBasePort;
}
u16 CMtPortMgr::GetUdpCursor() {
  std::lock_guard<std::mutex> g(MtPortLock());
  return m_wUdpCursor;
}
BOOL32 CMtPortMgr::IsRandomMode() {
  std::lock_guard<std::mutex> g(MtPortLock());
  return m_bUseRandPort;
}

bool CMtPortMgr::IsRecordedLocked(u16 wPort) const {
  for (const auto& p : m_ptRecords->lstPairs) {
    if (p.port_one() == wPort || p.port_two() == wPort) return true;
  }
  for (const auto& r : m_ptRecords->lstRanges) {
    if (wPort >= r.start_port() && wPort <= r.end_port()) return true;
  }
  return false;
}

BOOL32 CMtPortMgr::IsRecordedPort(u16 wPort) {
  std::lock_guard<std::mutex> g(MtPortLock());
  return IsRecordedLocked(wPort) ? TRUE : FALSE;
}

u32 CMtPortMgr::SearchLocked(u16 wStart, u16* pawPort, u32 dwNum, BOOL32 bRun, BOOL32 bEven) {
  if (pawPort == nullptr || dwNum == 0) {
    MtPortLogError("[mtPortAllocFreePort]NULL == pawPort || byNum == 0 !");
    return 0;
  }
  std::unique_ptr<TMtPortSet> used(new TMtPortSet());
  used->Clear();
  if (!LoadUsedPorts(used.get())) return 0;
  auto busy = [&](u32 port) { return used->Test(static_cast<u16>(port)) || IsRecordedLocked(static_cast<u16>(port)); };

  u32 found = 0;
  for (u32 w = wStart; w + kWindow <= kPortMax; w += kWindow) {
    if (bRun) {
      const u32 step = bEven ? 2 : 1;
      u32 f = 0;
      // A run ends at offset 98 at the latest.
      while (f + dwNum <= kWindow - 1) {
        if (used->Test(static_cast<u16>(w + f))) {
          f += step;
          continue;
        }
        u32 bad = kWindow;
        for (u32 k = f; k < f + dwNum; k++) {
          if (busy(w + k)) {
            bad = k;
            break;
          }
        }
        if (bad == kWindow) {
          for (u32 k = 0; k < dwNum; k++) pawPort[k] = static_cast<u16>(w + f + k);
          return dwNum;
        }
        f = bad + 1;
        if (bEven && (f & 1u)) f++;
      }
    } else {
      for (u32 f = 0; f + 1 < kWindow && dwNum - found >= 2; f += 2) {
        if (busy(w + f) || busy(w + f + 1)) continue;
        pawPort[found++] = static_cast<u16>(w + f);
        pawPort[found++] = static_cast<u16>(w + f + 1);
      }
      if (dwNum - found < 2) return found;
    }
  }
  return found;
}

BOOL32 CMtPortMgr::AllocFreePortLocked(u16* pawPort, u32 dwNum, BOOL32 bTcp, BOOL32 bRun, BOOL32 bEven) {
  if (pawPort == nullptr || dwNum == 0) {
    MtPortLogError("[CMtPortMgr::AllocFreePort]NULL == pawPort || byNum == 0!");
    return FALSE;
  }
  if (dwNum > MTPORT_SEARCH_AREA_CAP) {
    MtPortLogError("[CMtPortMgr::AllocFreePort]%u > MTPORT_SEARCH_AREA_CAP!", dwNum);
    return FALSE;
  }
  if (bTcp) {
    const u32 n = SearchLocked(m_wTcpBasePort, pawPort, dwNum, bRun, bEven);
    if (n < dwNum) {
      MtPortLogError("[CMtPortMgr::AllocFreePort]bTcpPort-(mtPortAllocFreePort num)%u < %u(should num) !", n, dwNum);
      return FALSE;
    }
    return TRUE;
  }
  if (!m_bUseRandPort) {
    const u32 n = SearchLocked(m_wUdpBasePort, pawPort, dwNum, bRun, bEven);
    if (n < dwNum) {
      MtPortLogError("[CMtPortMgr::AllocFreePort]udp-not m_bUseRandPort-(mtPortAllocFreePort num)%u < %u(should num) !",
                     n, dwNum);
      return FALSE;
    }
    return TRUE;
  }
  u32 n = SearchLocked(m_wUdpCursor, pawPort, dwNum, bRun, bEven);
  if (n >= dwNum) {
    m_wUdpCursor = static_cast<u16>(pawPort[dwNum - 1] + 1);
    return TRUE;
  }
  MtPortLogError("[CMtPortMgr::AllocFreePort]udp-m_bUseRandPort-(mtPortAllocFreePort num)%u < %u(should num) !", n, dwNum);
  if (n != 0 && pawPort[n - 1] <= kPortMax - kWindow) return FALSE;
  // Nothing above the cursor: start again from the bottom of the UDP range.
  m_wUdpCursor = MTPORT_UDP_BASE_DEFAULT;
  n = SearchLocked(m_wUdpCursor, pawPort, dwNum, bRun, bEven);
  if (n >= dwNum) {
    m_wUdpCursor = static_cast<u16>(pawPort[dwNum - 1] + 1);
    return TRUE;
  }
  MtPortLogError("[CMtPortMgr::AllocFreePort]udp-m_bUseRandPort-(mtPortAllocFreePort num)%u < %u(should num) !", n, dwNum);
  return FALSE;
}

BOOL32 CMtPortMgr::AllocFreePort(u16* pawPort, u32 dwNum, BOOL32 bTcp, BOOL32 bRun, BOOL32 bEven) {
  std::lock_guard<std::mutex> g(MtPortLock());
  return AllocFreePortLocked(pawPort, dwNum, bTcp, bRun, bEven);
}

BOOL32 CMtPortMgr::AllocPortPair(const mt::TMTPortPairAllocReqInfo& tReq, mt::TMTPortPairAllocRspInfo* ptRsp) {
  if (ptRsp == nullptr) return FALSE;
  ptRsp->set_is_ok(false);
  ptRsp->clear_port_pair();
  // Counted wide: a pair number from outside must not wrap into a small one.
  const u64 ports = 2ull * tReq.port_pair_num();
  const u32 dwNum = ports > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(ports);
  u16 awPort[MTPORT_SEARCH_AREA_CAP];
  std::lock_guard<std::mutex> g(MtPortLock());
  if (!AllocFreePortLocked(awPort, dwNum, tReq.is_tcp_port(), FALSE, FALSE)) {
    MtPortLogError("[CMtPortMgr::AllocFreePort-TMTPortPairAllocReqInfo]AllocFreePort failed!");
    return FALSE;
  }
  for (u32 i = 0; i < dwNum / 2; i++) {
    mt::TMTPortPairInfo* pair = ptRsp->add_port_pair();
    pair->set_port_one(awPort[2 * i]);
    pair->set_port_two(awPort[2 * i + 1]);
    if (tReq.has_describe()) pair->set_describe(tReq.describe());
    m_ptRecords->lstPairs.push_back(*pair);
  }
  ptRsp->set_is_ok(true);
  return TRUE;
}

BOOL32 CMtPortMgr::AllocPortRange(const mt::TMTPortRangeAllocReqInfo& tReq, mt::TMTPortRangeAllocRspInfo* ptRsp) {
  if (ptRsp == nullptr) return FALSE;
  ptRsp->set_is_ok(false);
  const u32 dwNum = tReq.port_num();
  const BOOL32 bEven = tReq.has_is_from_even_bgning() && tReq.is_from_even_bgning();
  u16 awPort[MTPORT_SEARCH_AREA_CAP];
  std::lock_guard<std::mutex> g(MtPortLock());
  if (!AllocFreePortLocked(awPort, dwNum, tReq.is_tcp_port(), TRUE, bEven)) return FALSE;
  ptRsp->set_is_ok(true);
  ptRsp->set_start_port(awPort[0]);
  ptRsp->set_end_port(awPort[dwNum - 1]);
  mt::TMTPortRangeAllocRspInfo record;
  record.set_start_port(awPort[0]);
  record.set_end_port(awPort[dwNum - 1]);
  if (tReq.has_describe()) record.set_describe(tReq.describe());
  m_ptRecords->lstRanges.push_back(record);
  return TRUE;
}

void CMtPortMgr::FreePortPair(const mt::TMTPortPairAllocRspInfo& tRsp) {
  std::lock_guard<std::mutex> g(MtPortLock());
  for (const auto& pair : tRsp.port_pair()) {
    for (auto it = m_ptRecords->lstPairs.begin(); it != m_ptRecords->lstPairs.end(); ++it) {
      if (it->port_one() == pair.port_one() && it->port_two() == pair.port_two()) {
        m_ptRecords->lstPairs.erase(it);
        break;
      }
    }
  }
}

void CMtPortMgr::FreePortRange(const mt::TMTPortRangeAllocRspInfo& tRsp) {
  std::lock_guard<std::mutex> g(MtPortLock());
  for (auto it = m_ptRecords->lstRanges.begin(); it != m_ptRecords->lstRanges.end(); ++it) {
    if (it->start_port() == tRsp.start_port() && it->end_port() == tRsp.end_port()) {
      m_ptRecords->lstRanges.erase(it);
      break;
    }
  }
}

void CMtPortMgr::Show() {
  std::string text;
  char line[512];
  std::lock_guard<std::mutex> g(MtPortLock());
  snprintf(line, sizeof(line), "m_wTcpBasePort:%d\nm_wUdpBasePort:%d\nm_bUseRandPort:%d\n", m_wTcpBasePort,
           m_wUdpBasePort, m_bUseRandPort);
  text += line;
  for (const auto& p : m_ptRecords->lstPairs) {
    snprintf(line, sizeof(line), "port_one:%u, port_two:%u, describe:%.300s\n", p.port_one(), p.port_two(),
             p.describe().c_str());
    text += line;
  }
  text += "Now show range-port Info:\n";
  for (const auto& r : m_ptRecords->lstRanges) {
    snprintf(line, sizeof(line), "start_port:%u, end_port:%u, describe:%.300s\n", r.start_port(), r.end_port(),
             r.describe().c_str());
    text += line;
  }
  MtPortPrintLong(text);
}

// ---- C entries -------------------------------------------------------------------------

u32 mtPortSetBasePort(BOOL32 bRandom, u16 wTcpBase, u16 wUdpBase) {
  CMtPortMgr::GetInstance()->SetBasePort(bRandom, wTcpBase, wUdpBase);
  mtPortSetDisplayBasePort(wTcpBase, wUdpBase);
  return 0;
}

BOOL32 mtPortAllocPortPair(const mt::TMTPortPairAllocReqInfo* ptReq, mt::TMTPortPairAllocRspInfo* ptRsp) {
  if (ptReq == nullptr || ptRsp == nullptr) return FALSE;
  return CMtPortMgr::GetInstance()->AllocPortPair(*ptReq, ptRsp);
}

void mtPortFreePortPair(const mt::TMTPortPairAllocRspInfo* ptRsp) {
  if (ptRsp != nullptr) CMtPortMgr::GetInstance()->FreePortPair(*ptRsp);
}

namespace MTPORT {
BOOL32 mtAllocFreePortRange(const mt::TMTPortRangeAllocReqInfo* ptReq, mt::TMTPortRangeAllocRspInfo* ptRsp) {
  if (ptReq == nullptr || ptRsp == nullptr) return FALSE;
  return CMtPortMgr::GetInstance()->AllocPortRange(*ptReq, ptRsp);
}
}  // namespace MTPORT

void mtPortFreePortRange(const mt::TMTPortRangeAllocRspInfo* ptRsp) {
  if (ptRsp != nullptr) CMtPortMgr::GetInstance()->FreePortRange(*ptRsp);
}

BOOL32 mtPortAllocUdpPairs(u16* pawPort, u32 dwNum) {
  return CMtPortMgr::GetInstance()->AllocFreePort(pawPort, dwNum, FALSE, FALSE, FALSE);
}

BOOL32 mtPortIsPortFree(u16 wPort) { return IsLinuxPortFree(wPort); }

u32 mtPortAllocFreePort(u16 wStart, u16* pawPort, u32 dwNum, BOOL32 bRun, BOOL32 bEven) {
  CMtPortMgr* mgr = CMtPortMgr::GetInstance();
  std::lock_guard<std::mutex> g(MtPortLock());
  return mgr->SearchLocked(wStart, pawPort, dwNum, bRun, bEven);
}

BOOL32 IsLinuxPortFree(u16 wPort) {
  const char* tables[2] = {"tcp", "udp"};
  const u32 protos[2] = {MTUTILS_PROTO_TCP, MTUTILS_PROTO_UDP};
  const char* found[2] = {"[IsLinuxPortFree] find port in tcp map\n", "[IsLinuxPortFree] (udp)port find in udp map!\n"};
  const char* noOpen[2] = {"[IsLinuxPortFree] (tcp)Open %s failed!\n", "[IsLinuxPortFree] (udp)Open %s failed!\n"};
  const char* noRead[2] = {"[IsLinuxPortFree] (tcp)Read %s failed!\n", "[IsLinuxPortFree] (udp)Read %s failed!\n"};
  for (int i = 0; i < 2; i++) {
    CMtPortSnapshot snap;
    snap.Load(protos[i]);
    if (snap.TableResult() != MTUTILS_TABLE_OK) {
      char path[256];
      MtPortTablePath(tables[i], path, sizeof(path));
      MtPortLogError(snap.TableResult() == MTUTILS_TABLE_OPEN_FAILED ? noOpen[i] : noRead[i], path);
      return FALSE;
    }
    if (snap.Ports().Test(wPort)) {
      MtPortLogError("%s", found[i]);
      return FALSE;
    }
  }
  return TRUE;
}

void mtPortSetDisplayBasePort(u16 wTcpBase, u16 wUdpBase) {
  std::lock_guard<std::mutex> g(MtPortLock());
  g_wShowTcpBase = wTcpBase;
  g_wShowUdpBase = wUdpBase;
}

void mtPortShowBasePort() {
  u16 tcp;
  u16 udp;
  {
    std::lock_guard<std::mutex> g(MtPortLock());
    tcp = g_wShowTcpBase;
    udp = g_wShowUdpBase;
  }
  NexPrintf(1, 0, "TCP Base Port:%d\nUDP BasePort:%d\nsingle ports list:\n", tcp, udp);
}
