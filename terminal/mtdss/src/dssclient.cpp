// The store's clients: one for gets and one for sets, each behind its lock.
#include <google/protobuf/message.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <map>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dssinner.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "nex/nexclock.h"
#include "nex/nexvos.h"
#include "xmlrpcpp/XmlRpcClient.h"
#include "xmlrpcpp/XmlRpcException.h"
#include "xmlrpcpp/XmlRpcValue.h"

namespace {

using XmlRpc::XmlRpcValue;

constexpr double kPollSliceSec = 0.02;

// The library's execute() waits without limit; this one gives up after a
// time-out read from the platform clock.
class CDssRpcClient : public XmlRpc::XmlRpcClient {
 public:
  CDssRpcClient(const char* pchHost, int nPort) : XmlRpcClient(pchHost, nPort) {}

  // true with the reply in result (check isFault()); false when the
  // exchange failed or timed out.
  bool ExecuteTimed(const char* pchMethod, const XmlRpcValue& params, XmlRpcValue& result, u32 dwTimeoutMs) {
    result.clear();
    DropClosedConnection();
    if (!executeNonBlock(pchMethod, params)) return false;
    const u64 deadline = nex::MonotonicMs() + dwTimeoutMs;
    while (_connectionState != IDLE && _connectionState != NO_CONNECTION) {
      if (nex::MonotonicMs() >= deadline) {
        close();
        MtLogWarn(MTDSS_LOG_TAG, "[DSSClient]%s: no answer within %u ms", pchMethod, dwTimeoutMs);
        return false;
      }
      _disp.work(kPollSliceSec);
    }
    if (_connectionState == NO_CONNECTION) return false;
    return executeCheckDone(result) && result.valid();
  }

 private:
  // The server closes connections left idle. An idle connection that is
  // readable was closed (or holds bytes nobody asked for): a request sent
  // into it would be lost, so a new connection is made instead.
  void DropClosedConnection() {
    if (getfd() < 0 || _connectionState != IDLE) return;
    pollfd p{getfd(), POLLIN, 0};
    if (poll(&p, 1, 0) == 1) close();
  }

 protected:
  // The library's base64 writer leaves a NUL in place of the last line break
  // of a value of a multiple of 54 bytes; NUL is never valid XML. Same length.
  bool generateRequest(const char* pchMethod, const XmlRpcValue& params) override {
    if (!XmlRpcClient::generateRequest(pchMethod, params)) return false;
    std::replace(_request.begin(), _request.end(), '\0', '\n');
    return true;
  }
};

// A few connections per direction: exchanges of different tasks overlap
// instead of queueing behind one connection. A task takes an idle client
// (or makes one, up to MTDSS_CLIENT_POOL), runs its exchange and gives it
// back; InitDSSClient retires every client of the old port.
class CDssClientPool {
 public:
  // An idle client of the current port, null when no port was given yet.
  // Waits while all MTDSS_CLIENT_POOL clients are busy.
  CDssRpcClient* Take(u64* pqwGen) {
    std::unique_lock<std::mutex> g(m_mu);
    for (;;) {
      if (m_wPort == 0) return nullptr;
      if (!m_vecIdle.empty()) {
        CDssRpcClient* c = m_vecIdle.back();
        m_vecIdle.pop_back();
        *pqwGen = m_qwGen;
        return c;
      }
      if (m_dwBusy < MTDSS_CLIENT_POOL) {
        m_dwBusy++;
        *pqwGen = m_qwGen;
        return new CDssRpcClient("127.0.0.1", m_wPort);
      }
      m_cv.wait(g);
    }
  }
  void Give(CDssRpcClient* c, u64 qwGen) {
    std::lock_guard<std::mutex> g(m_mu);
    if (qwGen == m_qwGen) {
      m_vecIdle.push_back(c);
    } else {
      delete c;  // of a port given up since
    }
    m_cv.notify_one();
  }
  // Points the pool at a port; clients in use finish their exchange on the
  // old one and are dropped when given back.
  void Point(u16 wPort) {
    std::lock_guard<std::mutex> g(m_mu);
    for (CDssRpcClient* c : m_vecIdle) delete c;
    m_vecIdle.clear();
    m_qwGen++;
    m_dwBusy = 0;  // the old port's clients no longer count
    m_wPort = wPort;
    m_cv.notify_all();
  }
  bool Ready() {
    std::lock_guard<std::mutex> g(m_mu);
    return m_wPort != 0;
  }

 private:
  std::mutex m_mu;
  std::condition_variable m_cv;
  std::vector<CDssRpcClient*> m_vecIdle;
  u32 m_dwBusy = 0;  // clients of this port in existence (idle or taken)
  u64 m_qwGen = 0;
  u16 m_wPort = 0;
};

struct TDssClientSide {
  CDssClientPool cGet;
  CDssClientPool cSet;
};

// Lives until the process ends: any task may still use a client at exit.
TDssClientSide& Side() {
  static TDssClientSide* s_ptSide = new TDssClientSide;
  return *s_ptSide;
}

// A client of a pool for one exchange.
class CClientHold {
 public:
  explicit CClientHold(CDssClientPool& pool) : m_rPool(pool), m_pcClient(pool.Take(&m_qwGen)) {}
  ~CClientHold() {
    if (m_pcClient != nullptr) m_rPool.Give(m_pcClient, m_qwGen);
  }
  CClientHold(const CClientHold&) = delete;
  CClientHold& operator=(const CClientHold&) = delete;
  CDssRpcClient* get() const { return m_pcClient; }

 private:
  CDssClientPool& m_rPool;
  u64 m_qwGen = 0;
  CDssRpcClient* m_pcClient;
};

std::atomic<int> g_nDisabled{0};

// The first element of a reply: its int status, or -1 for another shape.
int ReplyStatus(const XmlRpcValue& result) {
  if (result.getType() != XmlRpcValue::TypeArray || result.size() < 1) return -1;
  const XmlRpcValue& s = result[0];
  if (s.getType() != XmlRpcValue::TypeInt) return -1;
  return static_cast<const int&>(s);
}

std::mutex& TypeLock() {
  static std::mutex* s_pcLock = new std::mutex;
  return *s_pcLock;
}
std::map<std::string, std::string>& TypeMap() {
  static auto* s_pcMap = new std::map<std::string, std::string>;
  return *s_pcMap;
}
// More keys than the store can hold, so that deleted keys cannot grow it.
constexpr size_t kTypeMapMax = 4096;

}  // namespace

void DssRecordKeyType(const std::string& strKey, const std::string& strType) {
  std::lock_guard<std::mutex> g(TypeLock());
  auto& m = TypeMap();
  auto it = m.find(strKey);
  if (it != m.end()) {
    it->second = strType;
  } else if (m.size() < kTypeMapMax) {
    m.emplace(strKey, strType);
  }
}

std::string DssKeyType(const std::string& strKey) {
  std::lock_guard<std::mutex> g(TypeLock());
  auto it = TypeMap().find(strKey);
  return it != TypeMap().end() ? it->second : std::string();
}

void InitDSSClient(u16 wPort) {
  TDssClientSide& s = Side();
  NexSockInit();
  s.cSet.Point(wPort);
  s.cGet.Point(wPort);
}

namespace {

// One "SetData" exchange on a client: 0 stored, 1 not.
int SetDataOn(CDssRpcClient* c, const std::string& strKey, const void* pData, int nLen) {
  try {
    XmlRpcValue params;
    params[0] = strKey;
    params[1] = XmlRpcValue(const_cast<void*>(pData), nLen);
    XmlRpcValue result;
    if (!c->ExecuteTimed("SetData", params, result, MTDSS_CLIENT_TIMEOUT_MS) || c->isFault()) return 1;
    return ReplyStatus(result) == static_cast<int>(MTDSS_OK) ? 0 : 1;
  } catch (const XmlRpc::XmlRpcException& e) {
    MtLogWarn(MTDSS_LOG_TAG, "[SetData]bad reply: %s", e.getMessage().c_str());
    return 1;
  }
}

}  // namespace

int SetData(const std::string& strKey, const void* pData, int nLen) {
  if (nLen < 0 || static_cast<u32>(nLen) > MTDSS_VALUE_MAX || (nLen > 0 && pData == nullptr)) {
    MtLogWarn(MTDSS_LOG_TAG, "[SetData]a value of %d bytes is not stored", nLen);
    return 1;
  }
  TDssClientSide& s = Side();
  if (!s.cGet.Ready()) return 1;
  CClientHold hold(s.cSet);
  CDssRpcClient* c = hold.get();
  if (c == nullptr) return 1;
  return SetDataOn(c, strKey, pData, nLen);
}

namespace {

// Bytes an item adds to a "SetDataBatch" body, about: base64 with its line
// breaks, the key and the XML around them.
size_t BatchItemBytes(const TDssSetItem& t) {
  return t.strKey.size() + (t.strValue.size() + 2) / 3 * 4 + t.strValue.size() / 54 + 160;
}

// One "SetDataBatch" exchange for items [first, first + count); fills
// results (0 stored, 1 not). False when the exchange itself failed.
bool SetBatchOnce(CDssRpcClient* c, const std::vector<TDssSetItem>& vecItems, size_t first, size_t count,
                  std::vector<int>* pvecResults) {
  try {
    XmlRpcValue list;
    list.setSize(static_cast<int>(count));
    for (size_t i = 0; i < count; i++) {
      const TDssSetItem& t = vecItems[first + i];
      XmlRpcValue pair;
      pair[0] = t.strKey;
      pair[1] = XmlRpcValue(const_cast<char*>(t.strValue.data()), static_cast<int>(t.strValue.size()));
      list[static_cast<int>(i)] = pair;
    }
    XmlRpcValue params;
    params[0] = list;
    XmlRpcValue result;
    if (!c->ExecuteTimed("SetDataBatch", params, result, MTDSS_CLIENT_TIMEOUT_MS) || c->isFault()) return false;
    if (ReplyStatus(result) != static_cast<int>(MTDSS_OK) || result.size() < 2 ||
        result[1].getType() != XmlRpcValue::TypeArray || result[1].size() != static_cast<int>(count)) {
      MtLogWarn(MTDSS_LOG_TAG, "[SetDataBatch]reply of an unknown shape");
      return false;
    }
    for (size_t i = 0; i < count; i++) {
      const XmlRpcValue& v = result[1][static_cast<int>(i)];
      const bool ok = v.getType() == XmlRpcValue::TypeInt && static_cast<const int&>(v) == static_cast<int>(MTDSS_OK);
      (*pvecResults)[first + i] = ok ? 0 : 1;
    }
    return true;
  } catch (const XmlRpc::XmlRpcException& e) {
    MtLogWarn(MTDSS_LOG_TAG, "[SetDataBatch]bad reply: %s", e.getMessage().c_str());
    return false;
  }
}

}  // namespace

u32 SetDataBatch(const std::vector<TDssSetItem>& vecItems, std::vector<int>* pvecResults) {
  std::vector<int> vecResults(vecItems.size(), 1);
  TDssClientSide& s = Side();
  if (s.cGet.Ready()) {
    CClientHold hold(s.cSet);
    CDssRpcClient* c = hold.get();
    size_t first = 0;
    while (c != nullptr && first < vecItems.size()) {
      // As many items as the bounds of one exchange allow.
      size_t count = 0;
      size_t bytes = 256;
      bool bad = false;
      while (first + count < vecItems.size() && count < MTDSS_BATCH_MAX) {
        const TDssSetItem& t = vecItems[first + count];
        if (t.strValue.size() > MTDSS_VALUE_MAX) {
          bad = true;  // never sent: refused where it stands
          break;
        }
        const size_t add = BatchItemBytes(t);
        if (count > 0 && bytes + add > MTDSS_BATCH_BYTES) break;
        bytes += add;
        count++;
      }
      if (count > 0 && !SetBatchOnce(c, vecItems, first, count, &vecResults)) {
        // A refused or failed exchange: key by key, as SetData would.
        for (size_t i = first; i < first + count; i++)
          vecResults[i] = SetDataOn(c, vecItems[i].strKey, vecItems[i].strValue.data(),
                                    static_cast<int>(vecItems[i].strValue.size()));
      }
      first += count;
      if (bad) {
        MtLogWarn(MTDSS_LOG_TAG, "[SetDataBatch]%s: a value of %u bytes is not stored",
                  vecItems[first].strKey.c_str(), static_cast<u32>(vecItems[first].strValue.size()));
        first++;
      }
    }
  }
  u32 failed = 0;
  for (size_t i = 0; i < vecItems.size(); i++) {
    if (vecResults[i] != 0) {
      failed++;
    } else if (!vecItems[i].strType.empty()) {
      DssRecordKeyType(vecItems[i].strKey, vecItems[i].strType);
    }
  }
  if (pvecResults != nullptr) pvecResults->swap(vecResults);
  return failed;
}

int GetData(const std::string& strKey, void* pBuf, u32* pdwLen) {
  if (pdwLen == nullptr || (pBuf == nullptr && *pdwLen > 0)) return 1;
  CClientHold hold(Side().cGet);
  CDssRpcClient* c = hold.get();
  if (c == nullptr) return 1;
  try {
    XmlRpcValue params;
    params[0] = strKey;
    params[1] = static_cast<int>(*pdwLen > static_cast<u32>(INT_MAX) ? static_cast<u32>(INT_MAX) : *pdwLen);
    XmlRpcValue result;
    if (!c->ExecuteTimed("GetData", params, result, MTDSS_CLIENT_TIMEOUT_MS) || c->isFault()) return 1;
    const int status = ReplyStatus(result);
    if (status == static_cast<int>(MTDSS_ERR_FAILED)) return 1;
    if (status == static_cast<int>(MTDSS_ERR_BUF_SMALL)) {
      if (result.size() < 2 || result[1].getType() != XmlRpcValue::TypeInt || static_cast<const int&>(result[1]) < 0)
        return 1;
      *pdwLen = static_cast<u32>(static_cast<const int&>(result[1]));
      return 2;
    }
    if (status != static_cast<int>(MTDSS_OK) || result.size() < 2 ||
        result[1].getType() != XmlRpcValue::TypeBase64) {
      MtLogWarn(MTDSS_LOG_TAG, "[GetData]reply of an unknown shape");
      return 1;
    }
    const XmlRpcValue::BinaryData& data = result[1];
    // The reply is another party's bytes: never more than the buffer holds.
    if (data.size() > *pdwLen) {
      MtLogWarn(MTDSS_LOG_TAG, "[GetData]reply of %u bytes for a %u-byte buffer", static_cast<u32>(data.size()),
                *pdwLen);
      return 1;
    }
    if (!data.empty()) memcpy(pBuf, data.data(), data.size());
    *pdwLen = static_cast<u32>(data.size());
    return 0;
  } catch (const XmlRpc::XmlRpcException& e) {
    MtLogWarn(MTDSS_LOG_TAG, "[GetData]bad reply: %s", e.getMessage().c_str());
    return 1;
  }
}

int mtDscGetData(const std::string& strKey, google::protobuf::Message* pMsg) {
  if (pMsg == nullptr || g_nDisabled.load() != 0) return 1;
  std::vector<u8> buf(MTDSS_VALUE_MAX, 0);
  u32 len = MTDSS_VALUE_MAX;
  if (GetData(strKey, buf.data(), &len) != 0) return 1;
  // Parsed aside, so that bytes of another type leave the caller's message alone.
  std::unique_ptr<google::protobuf::Message> parsed(pMsg->New());
  if (!parsed->ParseFromArray(buf.data(), static_cast<int>(len))) {
    MtLogWarn(MTDSS_LOG_TAG, "[mtDscGetData]the value of %s is no %s", strKey.c_str(),
              pMsg->GetDescriptor()->full_name().c_str());
    return 1;
  }
  pMsg->GetReflection()->Swap(pMsg, parsed.get());
  DssRecordKeyType(strKey, pMsg->GetDescriptor()->full_name());
  return 0;
}

int mtDscSetData(const std::string& strKey, const google::protobuf::Message* pMsg) {
  if (pMsg == nullptr || g_nDisabled.load() != 0) return 1;
  const size_t size = pMsg->ByteSizeLong();
  if (size > MTDSS_VALUE_MAX) {
    MtLogWarn(MTDSS_LOG_TAG, "[mtDscSetData]%s: %s of %u bytes is too long", strKey.c_str(),
              pMsg->GetDescriptor()->full_name().c_str(), static_cast<u32>(size));
    return 1;
  }
  std::vector<u8> buf(size, 0);
  if (size > 0 && !pMsg->SerializeToArray(buf.data(), static_cast<int>(size))) return 1;
  if (SetData(strKey, buf.data(), static_cast<int>(size)) != 0) return 1;
  DssRecordKeyType(strKey, pMsg->GetDescriptor()->full_name());
  return 0;
}

int MtDssSetDisabled(int nFlag) {
  g_nDisabled.store(nFlag);
  return 0;
}

int MtDssIsDisabled() { return g_nDisabled.load(); }
