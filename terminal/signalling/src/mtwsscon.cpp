// The process-wide connection and the receive dispatcher (worker thread).
#include <cstring>
#include <vector>

#include "redact/log_escape.h"
#include "http_stack/sslAdapter.h"
#include "mtdispatch/mtdispatch.h"
#include "mtisvinner.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtaddr.h"
#include "signalling/mtisv.h"
#include "structbase.pb.h"
#include "websocket/wsswrapper.h"

std::atomic<BOOL32> bCon{0};

namespace {

// A worker thread is no instance: the platform's value for such a sender.
constexpr u32 kNoInstance = 0xFFFB;

// The library's lines may quote what the service sent.
void LibraryLogToModule(int, const char* pchLine) {
  std::string_view line(pchLine != nullptr ? pchLine : "");
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  MtLogInfo(MT_ISV_LOG, "%s", redact::escapeForLog(line).c_str());
}

void PostBool(const char* pchName, bool bValue, u32 dwGen) {
  mt::TBOOL32 t;
  t.set_value(bValue);
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.SetSeqId(dwGen);
  cMsg.AddBody(&t);
  MtIsvPost(cMsg, MT_ISV_IID, kNoInstance);
}

}  // namespace

bool MtIsvPost(const CMtMsg& cMsg, u32 dwDstIid, u32 dwSrcIid) {
  std::vector<u8> vecBuf(MT_MSG_MAX_LEN);
  u16 wLen = MT_MSG_MAX_LEN;
  if (!cMsg.Encode(vecBuf.data(), wLen)) {
    MtLogError(MT_ISV_LOG, "[MtIsvPost] encode failed, msg=%s", cMsg.GetMsgId().c_str());
    return false;
  }
  const u32 dwRet = NexPost(dwDstIid, EV_MT_MSG, vecBuf.data(), wLen, 0, dwSrcIid, 0, 2000);
  if (dwRet != 0) {
    MtLogError(MT_ISV_LOG, "[MtIsvPost] nexpost failed, msg=%s,res=%u", cMsg.GetMsgId().c_str(), dwRet);
    return false;
  }
  return true;
}

CMtWssCon* CMtWssCon::GetInstance() {
  static CMtWssCon* s_pcCon = new CMtWssCon;
  return s_pcCon;
}

CMtWssCon::CMtWssCon()
    : m_pcClient(new CWSSClient([this](const char* p, int n) { ReciveData(p, n); },
                                [this] { OnWssClosed(m_dwOpenGen.exchange(0)); })) {}

CMtWssCon::~CMtWssCon() = default;

void CMtWssCon::ConnectWssServer(const std::string& strUrl) {
  const u32 dwGen = m_dwGen.fetch_add(1) + 1;
  TWSSContextParam tParam;
  std::memset(&tParam, 0, sizeof(tParam));
  tParam.m_nPort = 7961;
  tParam.m_nGid = -1;
  tParam.m_nUid = -1;
  tParam.m_bTls = TRUE;
  tParam.m_nTimeoutSec = m_nTimeoutSec;
  tParam.m_dwOptions = 0x20;  // no IPv6
  tParam.m_wPingInterval = 20;
  // The system store plus the CA file the HTTP client trusts.
  const std::string strCa = lmn_base::SslGetTrustCaFile();
  std::snprintf(tParam.m_achCaFile, sizeof(tParam.m_achCaFile), "%s", strCa.c_str());
  WssRouteLibraryLog(&LibraryLogToModule);
  // The trust and the time-out are fixed when a context is made: a changed
  // one needs a new context (no link is up while a connection is being
  // started).
  if (m_pcClient->context() != nullptr &&
      (strCa != m_strCaFile || m_nTimeoutSec != m_nContextTimeoutSec))
    m_pcClient->destroyContext();
  m_strCaFile = strCa;
  m_nContextTimeoutSec = m_nTimeoutSec;
  CWSSContext* pcCtx = m_pcClient->createContext(tParam, 4096, 4096);
  if (pcCtx == nullptr) {
    // Reported like a refused connection, so the handler's retry runs.
    MtLogError(MT_ISV_LOG, "[CMtWssCon::ConnectWssServer] no websocket context");
    m_dwLinkGen.store(dwGen);
    WssConnectRsp(false, dwGen);
    return;
  }
  CWSSClient* pcClient = m_pcClient.get();
  pcCtx->postTask(
      [this, pcClient, pcCtx, strUrl, dwGen](TWSSTaskNode* pNode) {
        m_dwLinkGen.store(dwGen);
        // Each outcome carries its own attempt's generation: one that comes
        // after a newer attempt began is not taken for the newer one's.
        if (!pcClient->connect(pcCtx, strUrl, "", [this, dwGen](bool b) { WssConnectRsp(b, dwGen); }, 1))
          WssConnectRsp(false, dwGen);
        pcCtx->removeTask(pNode);
        return false;
      },
      0);
}

void CMtWssCon::SendData(const char* pchText, size_t nLen) {
  if (nLen > MT_ISV_MAX_TEXT) {
    MtLogError(MT_ISV_LOG, "[CMtWssCon::SendData] text of %zu bytes refused (over %u)", nLen,
               MT_ISV_MAX_TEXT);
    return;
  }
  m_pcClient->writeBinary(pchText, nLen);
}

void CMtWssCon::Disconnect() { m_pcClient->close(); }

void CMtWssCon::WssConnectRsp(bool bConnected, u32 dwGen) {
  // The link's close is told with the generation it opened with.
  if (bConnected) m_dwOpenGen.store(dwGen);
  bCon.store(bConnected ? 1 : 0);
  PostBool("Ev_MtIsv_WssState_Ntf", bConnected, dwGen);
  MtLogInfo(MT_ISV_LOG, "[CMtWssCon::WssConnectRsp] bCon=%d", bConnected ? 1 : 0);
}

void CMtWssCon::OnWssClosed(u32 dwGen) {
  bCon.store(0);
  PostBool("Ev_MtIsv_WssState_Ntf", false, dwGen);
}

void CMtWssCon::ReciveData(const char* pchData, int nLen) {
  if (nLen < 0) return;
  TMtIsvInbound tIn;
  if (!MtIsvReadServiceText(pchData, static_cast<size_t>(nLen), &tIn)) return;
  CMtMsg cMsg;
  cMsg.SetMsgId(tIn.strName);
  cMsg.AddBody(&tIn.tSuc);
  cMsg.AddBody(&tIn.tErr);
  cMsg.AddBody(&tIn.tSeq);
  for (auto& p : tIn.vecExtra) cMsg.AddBody(p.get());
  if (tIn.bToInstance) {
    cMsg.SetSeqId(m_dwLinkGen.load());
    MtIsvPost(cMsg, MT_ISV_IID, kNoInstance);
    MtLogInfo(MT_ISV_LOG, "[CMtWssCon::ReciveData]%s", tIn.strName.c_str());
  } else {
    MtIsvPost(cMsg, MT_DISPATCH_IID, kNoInstance);
    MtLogInfo(MT_ISV_LOG, "[CMtWssCon::ReciveData]ReciveData End");
  }
}
