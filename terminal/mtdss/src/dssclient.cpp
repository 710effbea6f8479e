// The store's clients: one for gets and one for sets, each behind its lock.
#include <google/protobuf/message.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <climits>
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

struct TDssClientSide {
  TDssClientSide() {
    if (!NexSemBCreate(&hGetLock)) hGetLock = nullptr;
    if (!NexSemBCreate(&hSetLock)) hSetLock = nullptr;
  }
  SEMHANDLE hGetLock = nullptr;
  SEMHANDLE hSetLock = nullptr;
  CDssRpcClient* pcGet = nullptr;  // under hGetLock
  CDssRpcClient* pcSet = nullptr;  // under hSetLock
};

// Lives until the process ends: any task may still use a client at exit.
TDssClientSide& Side() {
  static TDssClientSide* s_ptSide = new TDssClientSide;
  return *s_ptSide;
}

std::atomic<int> g_nDisabled{0};

class CSemHold {
 public:
  explicit CSemHold(SEMHANDLE h) : m_h(h) {
    if (m_h != nullptr) NexSemTake(m_h);
  }
  ~CSemHold() {
    if (m_h != nullptr) NexSemGive(m_h);
  }
  CSemHold(const CSemHold&) = delete;
  CSemHold& operator=(const CSemHold&) = delete;

 private:
  SEMHANDLE m_h;
};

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
  // Both locks, always set before get: a client is replaced only while no
  // exchange runs on it.
  CSemHold set(s.hSetLock);
  CSemHold get(s.hGetLock);
  delete s.pcGet;
  delete s.pcSet;
  s.pcGet = new CDssRpcClient("127.0.0.1", wPort);
  s.pcSet = new CDssRpcClient("127.0.0.1", wPort);
}

int SetData(const std::string& strKey, const void* pData, int nLen) {
  if (nLen < 0 || static_cast<u32>(nLen) > MTDSS_VALUE_MAX || (nLen > 0 && pData == nullptr)) {
    MtLogWarn(MTDSS_LOG_TAG, "[SetData]a value of %d bytes is not stored", nLen);
    return 1;
  }
  TDssClientSide& s = Side();
  CSemHold hold(s.hSetLock);
  if (s.pcSet == nullptr || s.pcGet == nullptr) return 1;
  try {
    XmlRpcValue params;
    params[0] = strKey;
    params[1] = XmlRpcValue(const_cast<void*>(pData), nLen);
    XmlRpcValue result;
    if (!s.pcSet->ExecuteTimed("SetData", params, result, MTDSS_CLIENT_TIMEOUT_MS) || s.pcSet->isFault()) return 1;
    return ReplyStatus(result) == static_cast<int>(MTDSS_OK) ? 0 : 1;
  } catch (const XmlRpc::XmlRpcException& e) {
    MtLogWarn(MTDSS_LOG_TAG, "[SetData]bad reply: %s", e.getMessage().c_str());
    return 1;
  }
}

int GetData(const std::string& strKey, void* pBuf, u32* pdwLen) {
  if (pdwLen == nullptr || (pBuf == nullptr && *pdwLen > 0)) return 1;
  TDssClientSide& s = Side();
  CSemHold hold(s.hGetLock);
  if (s.pcGet == nullptr) return 1;
  try {
    XmlRpcValue params;
    params[0] = strKey;
    params[1] = static_cast<int>(*pdwLen > static_cast<u32>(INT_MAX) ? static_cast<u32>(INT_MAX) : *pdwLen);
    XmlRpcValue result;
    if (!s.pcGet->ExecuteTimed("GetData", params, result, MTDSS_CLIENT_TIMEOUT_MS) || s.pcGet->isFault()) return 1;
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
