// The mailbox of access-point replies, request numbers, the code mapping and
// the program setting for legacy platforms.
#include "mtsrvapsstate.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "http_stack/lohttp.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "nex/nexmsg.h"

namespace {

const u32 kNoBits = 28;
const u32 kNoMask = (1u << kNoBits) - 1;
std::atomic<u32> g_bTestUseHttp{0};

std::mutex& MailLock() {
  static std::mutex s_cLock;
  return s_cLock;
}
std::deque<TMtSrvApsReply>& Mail() {
  static std::deque<TMtSrvApsReply> s_dqMail;
  return s_dqMail;
}

}  // namespace

u32 MtSrvApsNextNo(TMtSrvApsState* ptState) {
  ptState->dwNextNo = (ptState->dwNextNo + 1) & kNoMask;
  if (ptState->dwNextNo == 0) ptState->dwNextNo = 1;
  return ptState->dwNextNo;
}

void* MtSrvApsContext(u32 emReq, u32 dwNo) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>((emReq << kNoBits) | (dwNo & kNoMask)));
}

void MtSrvApsSplitContext(void* pvContext, u32* pemReq, u32* pdwNo) {
  const u32 dwValue = static_cast<u32>(reinterpret_cast<uintptr_t>(pvContext));
  *pemReq = dwValue >> kNoBits;
  *pdwNo = dwValue & kNoMask;
}

int MtSrvApsHttpDone(int nResult, int64_t llStatus, const char* pchBody, uint64_t qwBodyLen,
                     const char* pchHeaders, uint64_t qwHeadersLen, void* pvContext) {
  TMtSrvApsReply tReply;
  MtSrvApsSplitContext(pvContext, &tReply.emReq, &tReply.dwNo);
  tReply.nResult = nResult;
  tReply.llStatus = llStatus;
  tReply.nEnd = loHttpEndCause();
  tReply.strEndText = loHttpEndText();
  if (pchBody != nullptr) tReply.strBody.assign(pchBody, qwBodyLen);
  if (pchHeaders != nullptr) tReply.strHeaders.assign(pchHeaders, qwHeadersLen);
  {
    std::lock_guard<std::mutex> g(MailLock());
    Mail().push_back(std::move(tReply));
  }
  // One wake-up per reply; the task takes whatever is queued.
  const u32 dwRet = NexPost(MT_SRV_IID, MT_SRV_APS_REPLY_EVENT);
  if (dwRet != 0) {
    MtLogError(MT_SRV_LOG_TAG, "[MtSrvApsHttpDone] nexpost failed, res=%u\n", dwRet);
  }
  return 0;
}

std::deque<TMtSrvApsReply> MtSrvApsTakeReplies() {
  std::deque<TMtSrvApsReply> dqOut;
  std::lock_guard<std::mutex> g(MailLock());
  dqOut.swap(Mail());
  return dqOut;
}

void MtSrvApsClearReplies() {
  std::lock_guard<std::mutex> g(MailLock());
  Mail().clear();
}

std::string MtSrvApsUrl(const char* pchScheme, const std::string& strHost, u32 dwPort,
                        const char* pchPath) {
  std::string strUrl = std::string(pchScheme) + "://" + strHost + ":" + std::to_string(dwPort) +
                       pchPath;
  // Refused, never cut: a cut URL would go somewhere else.
  if (strUrl.size() > MT_SRV_APS_URL_MAX) strUrl.clear();
  return strUrl;
}

u32 MapApsErrorCode(u32 dwCode) {
  if (dwCode == 0 || dwCode == 21000 || (dwCode >= 22000 && dwCode <= 22007) || dwCode == 23001 ||
      dwCode == 23002) {
    return dwCode;
  }
  if (dwCode == 23003) return 10000;
  if (dwCode == 23004) return 23005;
  return MT_SRV_APS_ERR_OTHER;
}

u32 MtSrvApsEndCode(int nEnd) {
  switch (nEnd) {
    case kLoHttpEndReply: return 0;
    case kLoHttpEndNoConnection: return MT_SRV_APS_ERR_NO_CONNECTION;
    case kLoHttpEndCertUntrusted: return MT_SRV_APS_ERR_CERT_UNTRUSTED;
    case kLoHttpEndCertWrongHost: return MT_SRV_APS_ERR_CERT_WRONG_HOST;
    case kLoHttpEndTls: return MT_SRV_APS_ERR_TLS;
    default: return MT_SRV_APS_ERR_NO_REPLY;
  }
}

bool MtSrvApsLegacyAllowed(const char* pchUse) {
#ifdef NIMBO_APS_LEGACY_DEFAULT
  bool bOn = true;
#else
  bool bOn = false;
#endif
  const char* pchEnv = getenv("NIMBO_APS_LEGACY");
  if (pchEnv != nullptr) bOn = strcmp(pchEnv, "1") == 0;
  if (bOn) {
    MtLogWarn(MT_SRV_LOG_TAG, "[APS] legacy platform support in use: %s\n",
              pchUse != nullptr ? pchUse : "");
  }
  return bOn;
}

u32 MtSrvApsTestUseHttp() { return g_bTestUseHttp.load(std::memory_order_acquire); }
void MtSrvApsSetTestUseHttp(u32 bUse) {
  g_bTestUseHttp.store(bUse != 0 ? 1u : 0u, std::memory_order_release);
}
