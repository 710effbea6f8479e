// The allocator's XML-RPC methods and its loopback server.
#include "mtport/mtportrpc.h"

#include <atomic>
#include <mutex>

#include "mtlog/mtlog.h"
#include "mtport/mtport.h"
#include "mtport/mtswitchrpc.h"
#include "mtportinner.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "nex/nexvos.h"
#include "port.pb.h"
#include "structcfg.pb.h"

namespace {

// Parameter 0 into a message: true for a missing parameter (empty message)
// or a base64 value that parses; false for anything else.
bool GetPbDataFromXmlRpcParam(const XmlRpc::XmlRpcValue& params, google::protobuf::MessageLite* pMsg) {
  pMsg->Clear();
  if (params.getType() != XmlRpc::XmlRpcValue::TypeArray || params.size() == 0) return true;
  const XmlRpc::XmlRpcValue& v = params[0];
  if (v.getType() == XmlRpc::XmlRpcValue::TypeInvalid) return true;
  if (v.getType() != XmlRpc::XmlRpcValue::TypeBase64) return false;
  const XmlRpc::XmlRpcValue::BinaryData& data = v;
  if (data.size() > MTPORT_RPC_PARAM_MAX) return false;
  return pMsg->ParseFromArray(data.data(), static_cast<int>(data.size()));
}

bool WritePbDataIntoXmlRpcParam(const google::protobuf::MessageLite& tMsg, XmlRpc::XmlRpcValue* pValue) {
  std::string bytes;
  if (!tMsg.SerializeToString(&bytes)) return false;
  *pValue = XmlRpc::XmlRpcValue(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()));
  return true;
}

void SetFailed(XmlRpc::XmlRpcValue& result) {
  result = XmlRpc::XmlRpcValue();
  result[0] = 1;
}

}  // namespace

void CAllocFreePortSectionFunc::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  mt::TMTPortRangeAllocReqInfo req;
  if (!GetPbDataFromXmlRpcParam(params, &req)) {
    MtPortLogError("[CAllocFreePortSectionFunc]FALSE == GetPbDataFromXmlRpcParam!");
    SetFailed(result);
    return;
  }
  mt::TMTPortRangeAllocRspInfo rsp;
  if (!MTPORT::mtAllocFreePortRange(&req, &rsp)) {
    MtPortLogError("[CAllocFreePortSectionFunc]MTPORT::mtAllocFreePortRange failed!");
    SetFailed(result);
    return;
  }
  XmlRpc::XmlRpcValue bytes;
  if (!WritePbDataIntoXmlRpcParam(rsp, &bytes)) {
    MtPortLogError("[CAllocFreePortSectionFunc]FALSE == WritePbDataIntoXmlRpcParam!");
    SetFailed(result);
    return;
  }
  result = XmlRpc::XmlRpcValue();
  result[0] = 0;
  result[1] = bytes;
}

void CFreeUsedPortSectionFunc::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  // An empty text: a value every client can read back.
  result = std::string();
  mt::TMTPortRangeAllocRspInfo rsp;
  if (!GetPbDataFromXmlRpcParam(params, &rsp)) {
    MtPortLogError("[CFreeUsedPortSectionFunc]FALSE == GetPbDataFromXmlRpcParam!");
    return;
  }
  mtPortFreePortRange(&rsp);
}

void CAllocFreePortFunc::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  mt::TMTPortPairAllocReqInfo req;
  if (!GetPbDataFromXmlRpcParam(params, &req)) {
    MtPortLogError("[CAllocFreePortFunc]FALSE == GetPbDataFromXmlRpcParam!");
    SetFailed(result);
    return;
  }
  mt::TMTPortPairAllocRspInfo rsp;
  if (!mtPortAllocPortPair(&req, &rsp)) {
    MtPortLogError("[CAllocFreePortFunc]execute failed!");
    SetFailed(result);
    return;
  }
  XmlRpc::XmlRpcValue bytes;
  if (!WritePbDataIntoXmlRpcParam(rsp, &bytes)) {
    MtPortLogError("[CAllocFreePortFunc]FALSE == WritePbDataIntoXmlRpcParam!");
    SetFailed(result);
    return;
  }
  result = XmlRpc::XmlRpcValue();
  result[0] = 0;
  result[1] = bytes;
}

void CFreeUsedPortFunc::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  result = std::string();
  mt::TMTPortPairAllocRspInfo rsp;
  if (!GetPbDataFromXmlRpcParam(params, &rsp)) {
    MtPortLogError("[CFreeUsedPortFunc]FALSE == GetPbDataFromXmlRpcParam!");
    return;
  }
  mtPortFreePortPair(&rsp);
}

CMtPortRpcMethods::CMtPortRpcMethods(XmlRpc::XmlRpcServer* pcServer)
    : m_pcServer(pcServer),
      m_cAllocSection(pcServer),
      m_cFreeSection(pcServer),
      m_cAllocPair(pcServer),
      m_cFreePair(pcServer) {}

CMtPortRpcMethods::~CMtPortRpcMethods() {
  if (m_pcServer == nullptr) return;
  m_pcServer->removeMethod(&m_cAllocSection);
  m_pcServer->removeMethod(&m_cFreeSection);
  m_pcServer->removeMethod(&m_cAllocPair);
  m_pcServer->removeMethod(&m_cFreePair);
}

namespace {

class CMtPortRpcServer {
 public:
  CMtPortRpcServer() : m_cMethods(&m_cServer), m_cSwitch(&m_cServer) {}
  ~CMtPortRpcServer() { Stop(); }

  BOOL32 Start(u16* pwPort) {
    if (m_hTask != 0) {
      *pwPort = m_wPort;
      return TRUE;
    }
    u32 port = *pwPort;
    bool bound = false;
    for (int attempt = 0; attempt < 10 && port <= 0xFFFF; attempt++) {
      if (m_cServer.BindLoopback(static_cast<u16>(port))) {
        bound = true;
        break;
      }
      if (port == 0) break;
      port += MtGetRandom(100);
    }
    if (!bound) return FALSE;
    m_wPort = static_cast<u16>(m_cServer.get_port());
    m_cServer.EnableIntrospection();
    m_bStop.store(false);
    m_hTask = NexTaskCreate(&CMtPortRpcServer::TaskEntry, "MtPortRpcTask", 100, 204800, this, NEX_TASK_JOINABLE,
                            nullptr);
    if (m_hTask == 0) {
      m_cServer.shutdown();
      return FALSE;
    }
    *pwPort = m_wPort;
    return TRUE;
  }

  CMtRpcServer& Server() { return m_cServer; }

  void Stop() {
    if (m_hTask == 0) return;
    m_bStop.store(true);
    m_cServer.Wake();
    if (!NexTaskJoin(m_hTask, 5000)) NexTaskTerminate(m_hTask);
    m_hTask = 0;
    m_cServer.shutdown();
  }

 private:
  static void* TaskEntry(void* pParam) {
    auto* self = static_cast<CMtPortRpcServer*>(pParam);
    // Short waits so that a stop is seen soon; the dispatcher decides by events.
    while (!self->m_bStop.load()) self->m_cServer.Serve(-1);
    return nullptr;
  }

  CMtRpcServer m_cServer{"RpcServer"};
  CMtPortRpcMethods m_cMethods;
  CMtSwitchRpcMethods m_cSwitch;
  std::atomic<bool> m_bStop{false};
  TASKHANDLE m_hTask = 0;
  u16 m_wPort = 0;
};

std::mutex g_rpcMu;
CMtPortRpcServer* g_pcRpcServer = nullptr;
std::atomic<u32> g_dwMaxConns{MTRPC_CONNS_DEFAULT};

}  // namespace

BOOL32 MtPortRpcServerStart(u16* pwPort) {
  if (pwPort == nullptr) return FALSE;
  MtLogRegModule(MTRPC_LOG_TAG, "mtport", 0);
  std::lock_guard<std::mutex> g(g_rpcMu);
  if (g_pcRpcServer == nullptr) g_pcRpcServer = new CMtPortRpcServer();
  g_pcRpcServer->Server().SetMaxConnections(g_dwMaxConns.load());
  return g_pcRpcServer->Start(pwPort);
}

void MtPortRpcServerSetMaxConnections(u32 dwMax) {
  std::lock_guard<std::mutex> g(g_rpcMu);
  g_dwMaxConns.store(dwMax);
  if (g_pcRpcServer != nullptr) g_pcRpcServer->Server().SetMaxConnections(dwMax);
}

u32 MtPortRpcMaxConnections() { return g_dwMaxConns.load(); }

void MtPortRpcServerStop() {
  std::lock_guard<std::mutex> g(g_rpcMu);
  if (g_pcRpcServer != nullptr) g_pcRpcServer->Stop();
}
