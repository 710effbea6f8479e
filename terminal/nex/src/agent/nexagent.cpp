#include "nex/nexagent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nexmsg.h"
#include "nex/nexnode.h"
#include "nex/nexvos.h"
#include "nexlog/nexlog_internal.h"
#include "nexpost/nexwire.h"

namespace {

typedef zTemplate<CNexAgtIns, NEX_AGENT_INST_NUM, CAppNoData, NEX_AGENT_ALIAS_LEN> CNexAgtApp;

struct TAgentAppRow {
  const char* pchName;
  u16 wAppId;
  const char* pchDaemonAlias;
  const char* pchInstAliasFmt;
};

const TAgentAppRow kAgentApps[] = {
    {"NexTestServer", NEX_AGENT_SERVER_APPID, "NexServerDaemon", "svrInst%d"},
    {"NexTestClient", NEX_AGENT_CLIENT_APPID, "NexClientDaemon", "cltInst%d"},
};
constexpr int kAgentAppNum = sizeof(kAgentApps) / sizeof(kAgentApps[0]);

constexpr u8 kAgentPriority = 100;
constexpr u32 kAgentQueueLen = 100;
constexpr u32 kAgentStack = 204800;
constexpr u32 kSendTimeoutMs = 1000;
constexpr u16 kConnectHbPeriod = 10;
constexpr u8 kConnectHbMiss = 3;
constexpr u32 kConnectTimeoutMs = 3000;
constexpr u32 kManyTimersGapMs = 20;
constexpr u32 kStopWaitMs = 2000;
constexpr u32 kLogDrainMs = 500;
// The result the send loop counts as "tried only" (a mode without an operation).
constexpr u32 kNotSent = 0xFFFFFFFFu;

// Never destroyed: the app tasks may still run while static objects go away.
CNexAgtApp* AgentApp(int idx) {
  static CNexAgtApp* apps[kAgentAppNum] = {new CNexAgtApp, new CNexAgtApp};
  return apps[idx];
}

u64 NowMs() { return nex::MonotonicMs(); }

u32 MsSince(u64 startMs) {
  u64 d = NowMs() - startMs;
  return d > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(d);
}

// Reads fields of a received content; every read is bounded by its length
// and a read past the end yields 0 and clears ok.
class CAgtReader {
 public:
  CAgtReader(const u8* data, u32 len) : m_pData(data), m_dwLen(data != nullptr ? len : 0) {}
  u8 U8(u32 off) {
    if (!Has(off, 1)) return 0;
    return m_pData[off];
  }
  u16 Be16(u32 off) { return Has(off, 2) ? nexwire::GetU16(m_pData + off) : 0; }
  u32 Be32(u32 off) { return Has(off, 4) ? nexwire::GetU32(m_pData + off) : 0; }
  u32 Host32(u32 off) {
    if (!Has(off, 4)) return 0;
    u32 v;
    memcpy(&v, m_pData + off, 4);
    return v;
  }
  void Bytes(u32 off, void* out, u32 n) {
    if (!Has(off, n)) {
      memset(out, 0, n);
      return;
    }
    memcpy(out, m_pData + off, n);
  }
  bool ok() const { return m_bOk; }

 private:
  bool Has(u32 off, u32 n) {
    if (off > m_dwLen || m_dwLen - off < n) {
      m_bOk = false;
      return false;
    }
    return true;
  }
  const u8* m_pData;
  u32 m_dwLen;
  bool m_bOk = true;
};

u32 ContentLen(const CMessage* msg) { return msg->content != nullptr ? msg->length : 0; }

// The test kind at the start of a content; false when it is too short.
bool KindGet(const CMessage* msg, u32* kind) {
  CAgtReader r(msg->content, ContentLen(msg));
  *kind = r.Be32(0);
  return r.ok();
}

bool CommParamParse(const u8* data, u32 len, TNexAgtCommParam* out) {
  if (len != NEX_AGENT_COMM_PARAM_LEN) return false;
  CAgtReader r(data, len);
  TNexAgtCommParam p{};
  p.dwKind = r.Be32(0);
  p.dwDstIid = r.Be32(4);
  p.byAliasLen = std::min<u8>(r.U8(8), NEX_AGENT_ALIAS_LEN);
  r.Bytes(9, p.abyAlias, NEX_AGENT_ALIAS_LEN);
  p.dwRole = r.Be32(32);
  r.Bytes(36, &p.dwSvrIp, 4);  // big-endian on the wire is network order
  p.wSvrPort = r.Be16(40);
  p.byMode = r.U8(42);
  p.dwBatchNum = r.Be32(44);
  p.wBatchIntvMs = r.Be16(48);
  p.wMsgPerBatch = r.Be16(50);
  p.wMinLen = r.Be16(52);
  p.wMaxLen = r.Be16(54);
  p.dwCheckLen = r.Be32(56);
  p.dwCheckContent = r.Be32(60);
  p.wDataLen = r.Be16(64);
  if (!r.ok()) return false;
  *out = p;
  return true;
}

bool TimerParamParse(const u8* data, u32 len, TNexAgtTimerParam* out) {
  if (len < NEX_AGENT_TIMER_PARAM_LEN) return false;
  CAgtReader r(data, len);
  TNexAgtTimerParam p{};
  p.dwNum = r.Be32(4);
  p.dwMode = r.Host32(8);
  p.dwIntvMs = r.Be32(12);
  for (u32 i = 0; i < 6; i++) p.awDate[i] = r.Be16(16 + 2 * i);
  if (!r.ok()) return false;
  *out = p;
  return true;
}

// The log layout counts from the start of the content; kept holds the
// content after its first 4 bytes.
bool LogParamParse(const u8* kept, u32 keptLen, TNexAgtLogParam* out) {
  if (keptLen + 4 < NEX_AGENT_LOG_PARAM_LEN) return false;
  CAgtReader r(kept, keptLen);
  TNexAgtLogParam p{};
  p.byTarget = r.U8(0);
  p.byMaxSize = r.U8(1);
  p.dwMaxFiles = r.Be32(4);
  p.byScope = r.U8(8);
  p.dwLines = r.Be32(12);
  p.bySetLevel = r.U8(16);
  p.byLineLevel = r.U8(17);
  if (!r.ok()) return false;
  *out = p;
  return true;
}

u32 NextLen(u32 len, const TNexAgtCommParam& p) {
  return len + 1 > p.wMaxLen ? p.wMinLen : len + 1;
}

void ArmTestTimer(CInstance* ins, u32 id, u32 ms) {
  if (ins->SetTimer(id, ms) != 0)
    ins->log(1, "Nex: In CNexAgtIns::NexTimerTest(), SetTimer() failed, timerNo=%d, intVal=%d.\n",
             static_cast<int>(id), static_cast<int>(ms));
}

}  // namespace

// ---- CNexAgtIns ------------------------------------------------------------------

void CNexAgtIns::InstanceEntry(CMessage* msg) {
  if (msg == nullptr) return;
  if (msg->type != NEX_MSGTYPE_TIMEOUT) {
    switch (msg->event) {
      case NEX_AGENT_EV_PREPARE:
        OnPrepare(msg);
        return;
      case NEX_AGENT_EV_RESULT:
        OnResult(msg);
        return;
      case NEX_DISCONNECT:
        OnDisconnect(msg);
        return;
      default:
        break;
    }
  }
  switch (CurState()) {
    case NEX_AGENT_STATE_COMM:
      CommEntry(msg);
      break;
    case NEX_AGENT_STATE_LOG:
      if (msg->type != NEX_MSGTYPE_TIMEOUT && msg->event == NEX_AGENT_EV_PARAM) LogStart(msg);
      break;
    case NEX_AGENT_STATE_TIMER:
      TimerEntry(msg);
      break;
    default:
      break;
  }
}

void CNexAgtIns::InstanceExit() {
  if (m_dwNode != 0 && !NexIsShuttingDown()) {
    NexNodeDiscCBUnReg(m_dwNode, GetAppID(), GetInsId());
    NexDisconnectTcpNode(m_dwNode);
  }
  ResetWork();
}

void CNexAgtIns::ResetWork() {
  m_dwToolNode = 0;
  m_dwNode = 0;
  m_tComm = TNexAgtCommParam{};
  m_tCommStats = TNexAgtCommStats{};
  std::vector<u8>().swap(m_vData);
  m_dwCurLen = 0;
  m_dwExpectLen = 0;
  m_qwSendStartMs = 0;
  m_qwRecvStartMs = 0;
  m_tTimer = TNexAgtTimerParam{};
  m_dwTimerCount = 0;
  m_dwTimerElapsedMs = 0;
  m_qwTimerStartMs = 0;
  m_tLog = TNexAgtLogParam{};
  m_wLogKeepLen = 0;
  m_dwLogScrnNum = 0;
  m_dwLogFileNum = 0;
}

// Several instances watch one tool node, so each adds itself to the node's
// list instead of replacing it. Once per node: the list refuses a second
// entry with a log line.
void CNexAgtIns::WatchToolNode(u32 node) {
  if (node == m_dwToolNode) return;
  m_dwToolNode = node;
  if (node != 0) NexNodeDiscCBRegQ(node, GetAppID(), GetInsId());
}

void CNexAgtIns::OnPrepare(const CMessage* msg) {
  u8 ident[NEX_AGENT_IDENT_LEN] = {};
  nexwire::PutU32(ident, Iid());
  u8 aliasLen = std::min<u8>(GetAliasLen(), NEX_AGENT_ALIAS_LEN);
  ident[4] = aliasLen;
  memcpy(ident + 5, m_abyAlias, aliasLen);
  SetSyncAck(ident, sizeof(ident));
  WatchToolNode(msg->srcnode);
  u32 kind = 0;
  if (!KindGet(msg, &kind)) return;
  switch (kind) {
    case NEX_AGENT_TEST_TIMER:
      m_dwTimerCount = 0;
      m_dwTimerElapsedMs = 0;
      NextState(NEX_AGENT_STATE_TIMER);
      break;
    case NEX_AGENT_TEST_COMM:
      m_tCommStats = TNexAgtCommStats{};
      // A receiver compares with what this test's sender hands over, never
      // with the data of an earlier test.
      std::vector<u8>().swap(m_vData);
      NextState(NEX_AGENT_STATE_COMM);
      break;
    case NEX_AGENT_TEST_LOG:
      // The baseline is taken again when the parameters come.
      m_dwLogScrnNum = CNexLog::ScrnLogNumGet();
      m_dwLogFileNum = CNexLog::FileLogNumGet();
      NextState(NEX_AGENT_STATE_LOG);
      break;
    default:
      break;
  }
}

void CNexAgtIns::OnResult(const CMessage* msg) {
  u32 kind = 0;
  if (KindGet(msg, &kind)) {
    if (kind == NEX_AGENT_TEST_COMM) {
      const TNexAgtCommStats& s = m_tCommStats;
      const u32 fields[] = {s.dwBatchDone,     s.dwTried,      s.dwAccepted, s.dwTimeout,
                            s.dwBytesAccepted, s.dwSendMs,     s.dwRecv,     s.dwBytesRecv,
                            s.dwLenErr,        s.dwContentErr, s.dwRecvMs};
      static_assert(sizeof(fields) == NEX_AGENT_COMM_RESULT_LEN, "eleven counters");
      u8 out[NEX_AGENT_COMM_RESULT_LEN];
      for (u32 i = 0; i < 11; i++) nexwire::PutU32(out + 4 * i, fields[i]);
      SetSyncAck(out, sizeof(out));
    } else if (kind == NEX_AGENT_TEST_TIMER) {
      u8 out[NEX_AGENT_TIMER_RESULT_LEN];
      nexwire::PutU32(out, m_dwTimerCount);
      nexwire::PutU32(out + 4, m_dwTimerElapsedMs);
      SetSyncAck(out, sizeof(out));
    } else if (kind == NEX_AGENT_TEST_LOG) {
      bool reached =
          CNexLog::ScrnLogNumGet() != m_dwLogScrnNum || CNexLog::FileLogNumGet() != m_dwLogFileNum;
      u8 out[NEX_AGENT_LOG_RESULT_LEN];
      nexwire::PutU32(out, reached ? 1 : 0);
      nexwire::PutU32(out + 4, 1);
      SetSyncAck(out, sizeof(out));
    }
  }
  NextState(NEX_AGENT_STATE_IDLE);
}

// Only a notice for a node the test still uses ends it: the notice of a node
// an earlier test used may come after the next test has begun.
void CNexAgtIns::OnDisconnect(const CMessage* msg) {
  CAgtReader r(msg->content, ContentLen(msg));
  u32 node = r.Host32(0);
  if (r.ok()) {
    bool mine = false;
    if (node != 0 && node == m_dwNode) {
      m_dwNode = 0;
      mine = true;
    }
    if (node != 0 && node == m_dwToolNode) {
      m_dwToolNode = 0;
      mine = true;
    }
    if (!mine) return;
  }
  NextState(NEX_AGENT_STATE_IDLE);
}

// ---- Communication test -----------------------------------------------------------

void CNexAgtIns::CommEntry(const CMessage* msg) {
  if (msg->type == NEX_MSGTYPE_TIMEOUT) {
    if (msg->event == NEX_AGENT_TIMER_BATCH) CommBatch();
    return;
  }
  switch (msg->event) {
    case NEX_AGENT_EV_PARAM: {
      TNexAgtCommParam p;
      if (!CommParamParse(msg->content, ContentLen(msg), &p)) {
        log(1, "NexAgent: communication parameters of %u bytes ignored.\n", ContentLen(msg));
        return;
      }
      if (p.dwRole == 0) {
        m_tComm = p;
        WatchToolNode(msg->srcnode);
        m_dwExpectLen = p.wMinLen;
      } else {
        CommStart(p);
      }
      break;
    }
    case NEX_AGENT_EV_DATA:
      post(msg->srcid, NEX_AGENT_EV_ECHO, msg->content, static_cast<u16>(ContentLen(msg)),
           msg->srcnode);
      CommCount(msg);
      break;
    case NEX_AGENT_EV_ECHO:
      CommCount(msg);
      break;
    case NEX_AGENT_EV_END:
      if (msg->srcnode != 0) NexDisconnectTcpNode(msg->srcnode);
      NextState(NEX_AGENT_STATE_IDLE);
      break;
    case NEX_AGENT_EV_CHECKBUF:
      m_vData.assign(msg->content, msg->content + ContentLen(msg));
      break;
    default:
      break;
  }
}

void CNexAgtIns::CommStart(const TNexAgtCommParam& param) {
  m_tComm = param;
  if (m_dwNode != 0) {
    // Unwatched first, so its notice cannot end the test that starts now.
    NexNodeDiscCBUnReg(m_dwNode, GetAppID(), GetInsId());
    NexDisconnectTcpNode(m_dwNode);
    m_dwNode = 0;
  }
  if (param.wSvrPort != 0) {
    TNexNetAddr remote{};
    remote.tV4.sin_family = AF_INET;
    remote.tV4.sin_port = htons(param.wSvrPort);
    remote.tV4.sin_addr.s_addr = param.dwSvrIp;
    u32 node = NexConnectTcpNodeAddr(kConnectHbPeriod, kConnectHbMiss, kConnectTimeoutMs, nullptr,
                                     0, remote);
    if (node == 0) {
      // Without the node the destination is unreachable; node 0 would be a
      // local app of the same id.
      log(1, "NexAgent: connect to server failed.\n");
      return;
    }
    m_dwNode = node;
    NexNodeDiscCBRegQ(node, GetAppID(), GetInsId());
  }
  // Long enough for every message length, whatever the data length says.
  u32 size = std::max<u32>({param.wDataLen, param.wMinLen, param.wMaxLen});
  m_vData.assign(size, 0);
  std::minstd_rand gen(static_cast<u32>(nex::CurrentClock().WallNs()) ^ Iid());
  for (u32 i = 0; i < size; i += 2) {
    u16 v = static_cast<u16>(gen());
    m_vData[i] = static_cast<u8>(v >> 8);
    if (i + 1 < size) m_vData[i + 1] = static_cast<u8>(v);
  }
  if (post(param.dwDstIid, NEX_AGENT_EV_CHECKBUF, m_vData.data(), static_cast<u16>(size),
           m_dwNode) != 0)
    return;
  m_qwSendStartMs = NowMs();
  m_dwCurLen = param.wMinLen;
  m_dwExpectLen = param.wMinLen;  // the echoes come back in the same order
  CommBatch();
}

u32 CNexAgtIns::CommSendOne(u16 len) {
  const TNexAgtCommParam& p = m_tComm;
  const u8* data = m_vData.data();
  const u16 app = GETAPP(p.dwDstIid);
  const u16 ev = NEX_AGENT_EV_DATA;
  switch (p.byMode) {
    case 0:
      return NexPost(p.dwDstIid, ev, data, len, m_dwNode, Iid(), 0);
    case 1:
      return NexPostByAlias(p.abyAlias, p.byAliasLen, app, ev, data, len, m_dwNode, Iid(), 0);
    case 2:
      return NexSend(p.dwDstIid, ev, data, len, m_dwNode, Iid(), 0, nullptr, 0, nullptr,
                     kSendTimeoutMs);
    case 3:
      return NexSendByAlias(p.abyAlias, p.byAliasLen, app, ev, data, len, m_dwNode, Iid(), 0,
                            nullptr, 0, nullptr, kSendTimeoutMs);
    case 4:
      return post(p.dwDstIid, ev, data, len, m_dwNode);
    case 5:
      return post(p.abyAlias, p.byAliasLen, app, ev, data, len, m_dwNode);
    case 6:
      return send(p.dwDstIid, ev, data, len, m_dwNode, nullptr, 0, nullptr, kSendTimeoutMs);
    case 7:
      return send(p.abyAlias, p.byAliasLen, app, ev, data, len, m_dwNode, nullptr, 0, nullptr,
                  kSendTimeoutMs);
    default:
      return kNotSent;
  }
}

void CNexAgtIns::CommBatch() {
  const TNexAgtCommParam& p = m_tComm;
  TNexAgtCommStats& s = m_tCommStats;
  u64 batchStart = NowMs();
  for (u32 i = 0; i < p.wMsgPerBatch; i++) {
    // The buffer covers every length from CommStart; the bound guards a
    // change of parameters by a later message.
    u16 len = static_cast<u16>(std::min<size_t>(m_dwCurLen, m_vData.size()));
    u32 rc = CommSendOne(len);
    s.dwTried++;
    if (rc == 3) s.dwTimeout++;
    if (rc == 0) {
      s.dwAccepted++;
      s.dwBytesAccepted += len;
      m_dwCurLen = NextLen(len, p);
    }
  }
  s.dwSendMs = MsSince(m_qwSendStartMs);
  s.dwBatchDone++;
  if (s.dwBatchDone < p.dwBatchNum) {
    u32 took = MsSince(batchStart);
    u32 wait = took >= p.wBatchIntvMs ? 10 : p.wBatchIntvMs - took;
    SetTimer(NEX_AGENT_TIMER_BATCH, wait);
  } else {
    post(p.dwDstIid, NEX_AGENT_EV_END, nullptr, 0, m_dwNode);
    NextState(NEX_AGENT_STATE_IDLE);
  }
}

void CNexAgtIns::CommCount(const CMessage* msg) {
  const TNexAgtCommParam& p = m_tComm;
  TNexAgtCommStats& s = m_tCommStats;
  u32 len = ContentLen(msg);
  if (s.dwRecv == 0) m_qwRecvStartMs = NowMs();
  s.dwRecv++;
  s.dwBytesRecv += len;
  if (p.dwCheckLen != 0 && len != m_dwExpectLen) {
    log(1, "Length error in NexRxTest(), exptLen=%d, actLen=%d\n", static_cast<int>(m_dwExpectLen),
        static_cast<int>(len));
    s.dwLenErr++;
  }
  if (p.dwCheckContent != 0) {
    u32 n = std::min(m_dwExpectLen, len);
    // Bytes beyond the stored data cannot match it.
    if (n > m_vData.size() || (n != 0 && memcmp(msg->content, m_vData.data(), n) != 0))
      s.dwContentErr++;
  }
  m_dwExpectLen = NextLen(len, p);
  s.dwRecvMs = MsSince(m_qwRecvStartMs);
}

// ---- Log test -------------------------------------------------------------------

void CNexAgtIns::LogStart(const CMessage* msg) {
  u32 len = ContentLen(msg);
  TNexAgtLogParam p;
  u32 keep = len > 4 ? std::min<u32>(len - 4, NEX_AGENT_LOG_KEEP_MAX) : 0;
  if (!LogParamParse(keep != 0 ? msg->content + 4 : nullptr, keep, &p)) {
    log(1, "NexAgent: log parameters of %u bytes ignored.\n", len);
    return;
  }
  const u16 app = GetAppID();
  NexSetLogLevel(0, 0, 0);
  NexSetTrcFlag(0, 0, 0);
  NexSetLogLevel(app, 0, 0);
  NexSetTrcFlag(app, 0, 0);
  WatchToolNode(msg->srcnode);
  memcpy(m_abyLogKeep, msg->content + 4, keep);
  m_wLogKeepLen = static_cast<u16>(keep);
  m_tLog = p;
  bool run = p.byScope == 0 || p.byScope == 1;
  if (run) {
    u16 levelApp = p.byScope == 1 ? app : 0;
    if (p.byTarget != 0)
      NexSetScrnLogLevel(levelApp, p.bySetLevel);
    else
      NexSetFileLogLevel(levelApp, p.bySetLevel);
    if (p.byTarget == 0) NexLogFileOpen("NexAgent.log", p.byMaxSize, p.dwMaxFiles);
  }
  // Lines queued before the test would otherwise be counted as its own.
  NexLogDrain(kLogDrainMs);
  m_dwLogScrnNum = CNexLog::ScrnLogNumGet();
  m_dwLogFileNum = CNexLog::FileLogNumGet();
  if (!run) return;
  u32 lines = std::min(p.dwLines, NEX_AGENT_LOG_LINES_MAX);
  for (u32 i = 0; i < lines; i++) {
    if (p.byScope == 1)
      log(p.byLineLevel, "Hello, world\n");
    else
      NexLevelPrintf(p.byLineLevel, "Hello, world\n");
  }
}

// ---- Timer test -----------------------------------------------------------------

void CNexAgtIns::TimerEntry(const CMessage* msg) {
  if (msg->type != NEX_MSGTYPE_TIMEOUT) {
    if (msg->event == NEX_AGENT_EV_PARAM) TimerStart(msg);
    return;
  }
  if (msg->event == NEX_AGENT_TIMER_TEST) {
    TimerExpired();
    return;
  }
  if (m_tTimer.dwMode == 3 && msg->event > NEX_AGENT_TIMER_MANY_BASE &&
      msg->event <= NEX_AGENT_TIMER_MANY_BASE + m_tTimer.dwNum) {
    m_dwTimerCount++;
    if (m_dwTimerCount == m_tTimer.dwNum) m_dwTimerElapsedMs = MsSince(m_qwTimerStartMs);
  }
}

void CNexAgtIns::TimerStart(const CMessage* msg) {
  TNexAgtTimerParam p;
  if (!TimerParamParse(msg->content, ContentLen(msg), &p)) {
    log(1, "NexAgent: timer parameters of %u bytes ignored.\n", ContentLen(msg));
    return;
  }
  if (p.dwMode == 2 || p.dwMode == 3) p.dwNum = std::min(p.dwNum, NEX_AGENT_TIMER_NUM_MAX);
  m_tTimer = p;
  NexSetTrcFlag(GetAppID(), 0, NEX_TRC_TIMER);
  m_qwTimerStartMs = NowMs();
  switch (p.dwMode) {
    case 1:
      ArmTestTimer(this, NEX_AGENT_TIMER_TEST, p.dwIntvMs);
      break;
    case 2:
      for (u32 i = 0; i < p.dwNum; i++) {
        ArmTestTimer(this, NEX_AGENT_TIMER_TEST, p.dwIntvMs);
        NexDelay(p.dwIntvMs / 2);
        if (KillTimer(NEX_AGENT_TIMER_TEST) != 0)
          log(1, "Nex: In CNexAgtIns::NexTimerTest(), KillTimer() failed, timerNo=%d, intVal=%d.\n",
              NEX_AGENT_TIMER_TEST, static_cast<int>(p.dwIntvMs));
      }
      break;
    case 3:
      for (u32 i = 0; i < p.dwNum; i++) {
        u32 id = NEX_AGENT_TIMER_MANY_BASE + p.dwNum - i;
        u64 wanted = static_cast<u64>(p.dwNum) * 10 + p.dwIntvMs - static_cast<u64>(i) * 10;
        u32 ms = wanted > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(wanted);
        ArmTestTimer(this, id, ms);
        if (i + 1 < p.dwNum) NexDelay(kManyTimersGapMs);
      }
      break;
    case 0: {
      const u16* d = p.awDate;
      bool fits = d[1] <= 255 && d[2] <= 255 && d[3] <= 255 && d[4] <= 255 && d[5] <= 255;
      if (!fits ||
          SetAbsTimer(NEX_AGENT_TIMER_TEST, d[0], static_cast<u8>(d[1]), static_cast<u8>(d[2]),
                      static_cast<u8>(d[3]), static_cast<u8>(d[4]), static_cast<u8>(d[5])) != 0)
        log(1,
            "Nex: In CNexAgtIns::NexTimerTest(), SetAbsTimer() failed, timerNo=%d, %u-%u-%u "
            "%u:%u:%u.\n",
            NEX_AGENT_TIMER_TEST, d[0], d[1], d[2], d[3], d[4], d[5]);
      break;
    }
    default:
      break;
  }
}

void CNexAgtIns::TimerExpired() {
  log(1, "Nex: NEX_TIMER_TEST_TIMER timeout.\n");
  m_dwTimerCount++;
  if (m_dwTimerCount < m_tTimer.dwNum) {
    ArmTestTimer(this, NEX_AGENT_TIMER_TEST, m_tTimer.dwIntvMs);
  } else {
    m_dwTimerElapsedMs = MsSince(m_qwTimerStartMs);
  }
}

// ---- Start and stop ---------------------------------------------------------------

u32 NexAgentAppsStart(u32 port) {
  NexStdoutPrintf("\nnexagentstart port:%u\n", port);
  u32 result = 0;
  if (port <= 0xFFFF) {
    int fd = NexCreateTcpNodeV4(htonl(INADDR_ANY), static_cast<u16>(port), TRUE, nullptr);
    if (fd >= 0) {
      result = port;
      sockaddr_in bound{};
      socklen_t len = sizeof(bound);
      if (port == 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0)
        result = ntohs(bound.sin_port);
    }
  }
  for (int i = 0; i < kAgentAppNum; i++) {
    const TAgentAppRow& row = kAgentApps[i];
    CNexAgtApp* app = AgentApp(i);
    // A failed create logs why and leaves whatever app holds the id alone.
    if (app->CreateApp(row.pchName, row.wAppId, kAgentPriority, kAgentQueueLen, kAgentStack) != 0)
      continue;
    CInstance* daemon = app->GetInstance(NEX_INS_DAEMON);
    daemon->SetAlias(row.pchDaemonAlias, static_cast<u8>(strlen(row.pchDaemonAlias) + 1));
    for (u16 ins = 1; ins <= NEX_AGENT_INST_NUM; ins++) {
      char alias[NEX_AGENT_ALIAS_LEN];
      int n = snprintf(alias, sizeof(alias), row.pchInstAliasFmt, ins);
      if (n > 0 && n < static_cast<int>(sizeof(alias)))
        app->GetInstance(ins)->SetAlias(alias, static_cast<u8>(n + 1));
    }
    NexSetLogLevel(row.wAppId, 0, 0);
    NexSetTrcFlag(row.wAppId, 0, 0);
  }
  return result;
}

void NexAgentStop() {
  bool ours[kAgentAppNum] = {};
  for (int i = 0; i < kAgentAppNum; i++) {
    CApp* app = NexAppLookup(kAgentApps[i].wAppId);
    ours[i] = app != nullptr && app == AgentApp(i);
    NexAppRelease(app);
    if (ours[i]) NexPost(MAKEIID(kAgentApps[i].wAppId, 0), NEX_QUIT);
  }
  for (u32 waited = 0; waited < kStopWaitMs; waited += 10) {
    bool running = false;
    for (int i = 0; i < kAgentAppNum; i++)
      running = running || (ours[i] && AgentApp(i)->m_bTaskRunning.load());
    if (!running) return;
    NexDelay(10);
  }
}
