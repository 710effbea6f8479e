// The media-switch and port client: one connection to the server on
// 127.0.0.1, one call at a time.
//
// An object of its own (no unity batch), like the server's start: the
// system control refers to InitRpcClient weakly.
#include "mtport/mtrpcclient.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "mtlog/mtlog.h"
#include "mtport/mtswitchrpc.h"
#include "nex/nexclock.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "xmlrpcpp/XmlRpcClient.h"
#include "xmlrpcpp/XmlRpcValue.h"

namespace {

using XmlRpc::XmlRpcValue;

constexpr double kPollSliceSec = 0.02;
std::atomic<u64> g_qwWaitPasses{0};

enum class EmExec { kAnswered, kFailed, kTimedOut };

// The library's execute() waits without limit; this one gives up when the
// platform clock has passed the time-out.
class CMtRpcClient : public XmlRpc::XmlRpcClient {
 public:
  CMtRpcClient(const char* pchHost, int nPort) : XmlRpcClient(pchHost, nPort) {}

  EmExec ExecuteTimed(const char* pchMethod, const XmlRpcValue& params, XmlRpcValue& result,
                      u32 dwTimeoutMs) {
    result.clear();
    DropClosedConnection();
    if (!executeNonBlock(pchMethod, params)) return EmExec::kFailed;
    const u64 qwDeadline = nex::MonotonicMs() + dwTimeoutMs;
    while (_connectionState != IDLE && _connectionState != NO_CONNECTION) {
      const bool bLate = nex::MonotonicMs() >= qwDeadline;
      g_qwWaitPasses.fetch_add(1);
      if (bLate) {
        // The half-done exchange must not answer the next call.
        close();
        return EmExec::kTimedOut;
      }
      _disp.work(kPollSliceSec);
    }
    if (_connectionState == NO_CONNECTION) return EmExec::kFailed;
    return executeCheckDone(result) && result.valid() ? EmExec::kAnswered : EmExec::kFailed;
  }

 private:
  // The server closes idle connections: a request sent into one that is
  // readable (closed, or holding bytes nobody asked for) would be lost.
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

struct TRpcClientSide {
  TRpcClientSide() {
    if (!NexSemBCreate(&hSem)) hSem = nullptr;
  }
  SEMHANDLE hSem = nullptr;  // serialises the calls; null: unserialised
  CMtRpcClient* pcClient = nullptr;
  // Made current for a port call while no handler of ours is; never freed,
  // so the library's pointer never dangles.
  CMTXmlRpcErrorHandler* pcErrHandler = new CMTXmlRpcErrorHandler(FALSE);
};

TRpcClientSide& Side() {
  static TRpcClientSide* s_ptSide = new TRpcClientSide();
  return *s_ptSide;
}

void RegLogTag() {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    MtLogRegModule(MTRPC_CLIENT_LOG_TAG, "mtrpcclient", 0);
    MtLogRegModule(MTRPC_XMLRPC_LOG_TAG, "xmlrpc", 0);
  });
}

// The client lock for one call, and the error handler of a port call.
class CRpcCallScope {
 public:
  explicit CRpcCallScope(bool bPortCall) {
    TRpcClientSide& s = Side();
    if (s.hSem != nullptr) NexSemTake(s.hSem);
    // The library's handler is one plain pointer: while the server's handler
    // is current (its task may read the pointer) it is left alone.
    if (bPortCall && dynamic_cast<CMTXmlRpcErrorHandler*>(
                         XmlRpc::XmlRpcErrorHandler::getErrorHandler()) == nullptr) {
      s.pcErrHandler->Install();
      m_bInstalled = true;
    }
  }
  ~CRpcCallScope() {
    TRpcClientSide& s = Side();
    if (m_bInstalled) s.pcErrHandler->Uninstall();
    if (s.hSem != nullptr) NexSemGive(s.hSem);
  }
  CRpcCallScope(const CRpcCallScope&) = delete;
  CRpcCallScope& operator=(const CRpcCallScope&) = delete;

 private:
  bool m_bInstalled = false;
};

// What a call came to.
enum class EmCall { kAnswered, kNoClient, kExecFailed, kFault };

// Runs one call under the client lock; the answer in *pResult.
EmCall Call(const char* pchFunc, const char* pchMethod, const XmlRpcValue& params, bool bPortCall,
            XmlRpcValue* pResult) {
  RegLogTag();
  CRpcCallScope scope(bPortCall);
  CMtRpcClient* pc = Side().pcClient;
  if (pc == nullptr) {
    MtLogWarn(MTRPC_CLIENT_LOG_TAG, "[%s]no client, InitRpcClient has not run", pchFunc);
    return EmCall::kNoClient;
  }
  const EmExec e = pc->ExecuteTimed(pchMethod, params, *pResult, MTRPC_CLIENT_TIMEOUT_MS);
  if (e == EmExec::kTimedOut) {
    MtLogWarn(MTRPC_CLIENT_LOG_TAG, "[%s]no answer to %s within %u ms", pchFunc, pchMethod,
              MTRPC_CLIENT_TIMEOUT_MS);
    return EmCall::kExecFailed;
  }
  if (e == EmExec::kFailed) return EmCall::kExecFailed;
  return pc->isFault() ? EmCall::kFault : EmCall::kAnswered;
}

void LogIf(const char* pchLine) {
  if (pchLine != nullptr) MtLogError(MTRPC_CLIENT_LOG_TAG, "%s", pchLine);
}

// The log lines of one port function; null where it has none.
struct TPortLines {
  const char* pchFunc;
  const char* pchWrite;
  const char* pchExec;
  const char* pchFault;
  const char* pchCode;
  const char* pchParse;
};

const TPortLines kAllocSection = {"RPC_AllocFreePortSection",
                                  "[RPC_AllocFreePortSection]FALSE == WritePbDataIntoXmlRpcParam",
                                  "[RPC_AllocFreePortSection]execute failed!",
                                  "[RPC_AllocFreePortSection]cClient.isFault",
                                  "[RPC_AllocFreePortSection]MT_FAILED == int(cRetCode)",
                                  "[RPC_AllocFreePortSection]FALSE == GetPbDataFromXmlRpcParam"};
const TPortLines kFreeSection = {"RPC_FreeUsedPortSection",
                                 "[RPC_FreeUsedPortSection]FALSE == WritePbDataIntoXmlRpcParam",
                                 "[RPC_FreeUsedPortSection]execute failed!",
                                 "[RPC_FreeUsedPortSection]cClient.isFault",
                                 nullptr,
                                 nullptr};
const TPortLines kAllocPair = {"RPC_AllocFreePortPair",
                               "[RPC_AllocFreePortPair]WritePbDataIntoXmlRpcParam",
                               "[RPC_AllocFreePortPair]execute failed!",
                               "[RPC_AllocFreePortPair]cClient.isFault()",
                               "[RPC_AllocFreePortPair]MT_FAILED == int(cRetCode)",
                               "[RPC_AllocFreePortPair]FALSE == GetPbDataFromXmlRpcParam!"};
const TPortLines kFreePair = {"RPC_FreeUsedPort",
                              "[RPC_FreeUsedPort]FALSE == WritePbDataIntoXmlRpcParam!",
                              "[RPC_FreeUsedPort]execute failed!",
                              "[RPC_FreeUsedPort]cClient.isFault!",
                              nullptr,
                              nullptr};

// One base64 parameter holding the message.
bool WriteParam(const google::protobuf::MessageLite& tMsg, XmlRpcValue* pParams) {
  std::string strBytes;
  if (!tMsg.SerializeToString(&strBytes)) return false;
  (*pParams)[0] =
      XmlRpcValue(const_cast<char*>(strBytes.data()), static_cast<int>(strBytes.size()));
  return true;
}

// Sends the message; true with the answer when the server answered.
bool PortCall(const TPortLines& tLines, const char* pchMethod,
              const google::protobuf::MessageLite& tMsg, XmlRpcValue* pResult) {
  XmlRpcValue params;
  if (!WriteParam(tMsg, &params)) {
    RegLogTag();
    LogIf(tLines.pchWrite);
    return false;
  }
  const EmCall e = Call(tLines.pchFunc, pchMethod, params, true, pResult);
  if (e == EmCall::kExecFailed) LogIf(tLines.pchExec);
  if (e == EmCall::kFault) LogIf(tLines.pchFault);
  return e == EmCall::kAnswered;
}

// [0, base64 answer] into *pMsg.
u32 ReadAllocAnswer(const TPortLines& tLines, XmlRpcValue& result,
                    google::protobuf::MessageLite* pMsg) {
  const bool bArray = result.getType() == XmlRpcValue::TypeArray && result.size() >= 1;
  if (bArray && result[0].getType() == XmlRpcValue::TypeInt && static_cast<int>(result[0]) == 1) {
    LogIf(tLines.pchCode);
    return MTRPC_FAILED;
  }
  if (!bArray || result[0].getType() != XmlRpcValue::TypeInt || static_cast<int>(result[0]) != 0 ||
      result.size() < 2 || result[1].getType() != XmlRpcValue::TypeBase64) {
    LogIf(tLines.pchParse);
    return MTRPC_FAILED;
  }
  const XmlRpcValue::BinaryData& data = result[1];
  if (!pMsg->ParseFromArray(data.data(), static_cast<int>(data.size()))) {
    LogIf(tLines.pchParse);
    return MTRPC_FAILED;
  }
  return MTRPC_OK;
}

void AddAddr(XmlRpcValue* pParams, const mt::TNetAddr& tAddr) {
  const int n = pParams->getType() == XmlRpcValue::TypeArray ? pParams->size() : 0;
  (*pParams)[n] = static_cast<int>(tAddr.ip());
  (*pParams)[n + 1] = static_cast<int>(tAddr.port());
}

void AddLocal(XmlRpcValue* pParams, u32 dwLocal) {
  const int n = pParams->getType() == XmlRpcValue::TypeArray ? pParams->size() : 0;
  (*pParams)[n] = static_cast<int>(dwLocal);
}

// A switch call: 0 only for an integer answer of 0.
u32 SwitchCall(const char* pchFunc, const char* pchMethod, const XmlRpcValue& params,
               const char* pchExecLine) {
  XmlRpcValue result;
  const EmCall e = Call(pchFunc, pchMethod, params, false, &result);
  if (e == EmCall::kExecFailed) LogIf(pchExecLine);
  if (e != EmCall::kAnswered) return MTRPC_FAILED;
  if (result.getType() != XmlRpcValue::TypeInt) {
    MtLogWarn(MTRPC_CLIENT_LOG_TAG, "[%s]the answer of %s is not an integer", pchFunc, pchMethod);
    return MTRPC_FAILED;
  }
  return static_cast<int>(result) == 0 ? MTRPC_OK : MTRPC_FAILED;
}

}  // namespace

s32 mtrpcclientver() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTRPCCLIENT_VERSION, __DATE__, __TIME__);
  return 0;
}

u64 MtRpcClientWaitPasses() { return g_qwWaitPasses.load(); }

void InitRpcClient(u16 wPort) {
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    RegLogTag();
    NexRegCommand("mtrpcclientver", &mtrpcclientver, "", "");
  });
  TRpcClientSide& s = Side();
  if (s.hSem != nullptr) NexSemTake(s.hSem);
  if (s.pcClient == nullptr || s.pcClient->getPort() != wPort) {
    delete s.pcClient;
    s.pcClient = new CMtRpcClient("127.0.0.1", wPort);
  }
  if (s.hSem != nullptr) NexSemGive(s.hSem);
}

u32 RPC_AllocFreePortSection(const mt::TMTPortRangeAllocReqInfo& tReq,
                             mt::TMTPortRangeAllocRspInfo* ptRsp) {
  XmlRpcValue result;
  if (!PortCall(kAllocSection, "AllocFreePortSection", tReq, &result)) return MTRPC_FAILED;
  mt::TMTPortRangeAllocRspInfo tRsp;
  if (ReadAllocAnswer(kAllocSection, result, &tRsp) != MTRPC_OK) return MTRPC_FAILED;
  if (ptRsp != nullptr) ptRsp->Swap(&tRsp);
  return MTRPC_OK;
}

u32 RPC_FreeUsedPortSection(const mt::TMTPortRangeAllocRspInfo& tRange) {
  XmlRpcValue result;
  return PortCall(kFreeSection, "FreeUsedPortSection", tRange, &result) ? MTRPC_OK : MTRPC_FAILED;
}

u32 RPC_AllocFreePortPair(const mt::TMTPortPairAllocReqInfo& tReq,
                          mt::TMTPortPairAllocRspInfo* ptRsp) {
  XmlRpcValue result;
  if (!PortCall(kAllocPair, "AllocFreePort", tReq, &result)) return MTRPC_FAILED;
  mt::TMTPortPairAllocRspInfo tRsp;
  if (ReadAllocAnswer(kAllocPair, result, &tRsp) != MTRPC_OK) return MTRPC_FAILED;
  if (ptRsp != nullptr) ptRsp->Swap(&tRsp);
  return MTRPC_OK;
}

u32 RPC_FreeUsedPort(const mt::TMTPortPairAllocRspInfo& tPairs) {
  XmlRpcValue result;
  return PortCall(kFreePair, "FreeUsedPort", tPairs, &result) ? MTRPC_OK : MTRPC_FAILED;
}

u32 RPC_AddSwitch(const mt::TNetAddr& tSrc, u32 dwSrcLocal, const mt::TNetAddr& tDst,
                  u32 dwDstLocal) {
  XmlRpcValue params;
  AddAddr(&params, tSrc);
  AddLocal(&params, dwSrcLocal);
  AddAddr(&params, tDst);
  AddLocal(&params, dwDstLocal);
  return SwitchCall("RPC_AddSwitch", "AddSwitch", params, "[RPC_AddSwitch]rpc call failed\n");
}

u32 RPC_RemoveSwitch(const mt::TNetAddr& tAddr) {
  XmlRpcValue params;
  AddAddr(&params, tAddr);
  return SwitchCall("RPC_RemoveSwitch", "RemoveSwitch", params, nullptr);
}

u32 RPC_AddSrcSwitch(const mt::TNetAddr& tA, u32 dwLocalA, const mt::TNetAddr& tB,
                     const mt::TNetAddr& tC, u32 dwLocalC) {
  XmlRpcValue params;
  AddAddr(&params, tA);
  AddLocal(&params, dwLocalA);
  AddAddr(&params, tB);
  AddAddr(&params, tC);
  AddLocal(&params, dwLocalC);
  return SwitchCall("RPC_AddSrcSwitch", "AddSrcSwitch", params,
                    "[RPC_AddSwitch]RPC_AddSrcSwitch call failed\n");
}

u32 RPC_RemoveSrcSwitch(const mt::TNetAddr& tA, const mt::TNetAddr& tB, const mt::TNetAddr& tC) {
  XmlRpcValue params;
  AddAddr(&params, tA);
  AddAddr(&params, tB);
  AddAddr(&params, tC);
  return SwitchCall("RPC_RemoveSrcSwitch", "RemoveSrcSwitch", params,
                    "[RPC_AddSwitch]RPC_RemoveSrcSwitch call failed\n");
}

u32 RPC_AddDump(const mt::TNetAddr& tAddr, u32 dwLocal) {
  XmlRpcValue params;
  AddAddr(&params, tAddr);
  AddLocal(&params, dwLocal);
  return SwitchCall("RPC_AddDump", "AddDump", params, nullptr);
}

u32 RPC_RemoveDump(const mt::TNetAddr& tAddr) {
  XmlRpcValue params;
  AddAddr(&params, tAddr);
  return SwitchCall("RPC_RemoveDump", "RemoveDump", params, nullptr);
}

u32 RPC_AddMultiSwitch(const mt::TNetAddr& tSrc, u32 dwSrcLocal, const mt::TRpNetAddr& tDsts,
                       u32 dwDstLocal) {
  u32 dwRet = MTRPC_OK;
  for (const mt::TNetAddr& tDst : tDsts.net_addr()) {
    if (RPC_AddSwitch(tSrc, dwSrcLocal, tDst, dwDstLocal) != MTRPC_OK) dwRet = MTRPC_FAILED;
  }
  return dwRet;
}

u32 RPC_RemoveMultiSwitch(const mt::TRpNetAddr& tAddrs) {
  u32 dwRet = MTRPC_OK;
  for (const mt::TNetAddr& tAddr : tAddrs.net_addr()) {
    if (RPC_RemoveSwitch(tAddr) != MTRPC_OK) dwRet = MTRPC_FAILED;
  }
  return dwRet;
}

u32 RPC_AddMany2OneSwitch(const mt::TNetAddr& tSrc, u32 dwSrcLocal, const mt::TNetAddr& tDst,
                          u32 dwDstLocal, BOOL32 bSpecify, const mt::TNetAddr& tFwdSrc) {
  XmlRpcValue params;
  AddAddr(&params, tSrc);
  AddLocal(&params, dwSrcLocal);
  AddAddr(&params, tDst);
  AddLocal(&params, dwDstLocal);
  const u32 dwRet = SwitchCall("RPC_AddMany2OneSwitch", "AddMany2OneSwitch", params, nullptr);
  if (!bSpecify || dwRet != MTRPC_OK) return dwRet;
  XmlRpcValue fwd;
  AddAddr(&fwd, tSrc);
  AddAddr(&fwd, tFwdSrc);
  return SwitchCall("RPC_AddMany2OneSwitch", "SpecifyFwdSrc", fwd, nullptr);
}

u32 RPC_RemoveMany2OneSwitch(const mt::TNetAddr& tSrc, const mt::TNetAddr& tDst) {
  XmlRpcValue params;
  AddAddr(&params, tSrc);
  AddAddr(&params, tDst);
  return SwitchCall("RPC_RemoveMany2OneSwitch", "RemoveMany2OneSwitch", params, nullptr);
}
