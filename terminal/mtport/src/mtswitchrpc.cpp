// The media-switch methods and the library's error handler.
#include "mtport/mtswitchrpc.h"

#include "mtlog/mtlog.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "xmlrpcpp/XmlRpcException.h"

// Sends the XML-RPC library's error messages to the module log and answers the media-switch calls
// with no switch engine behind them. The error handler takes the library's one current-handler
// slot and remembers the previous handler to put back later. The method group ties its methods to
// one server and removes them when destroyed. Calls share one execute, which checks the parameters
// and then answers from the fixed switch handle.
CMTXmlRpcErrorHandler::CMTXmlRpcErrorHandler(BOOL32 bInstall) {
  if (bInstall) Install();
}

CMTXmlRpcErrorHandler::~CMTXmlRpcErrorHandler() { Uninstall(); }

void CMTXmlRpcErrorHandler::Install() {
  // A second pass would save this handler as its own predecessor, and the real one would be lost.
  if (m_bInstalled) return;
  m_pcPrevious = XmlRpc::XmlRpcErrorHandler::getErrorHandler();
  XmlRpc::XmlRpcErrorHandler::setErrorHandler(this);
  m_bInstalled = TRUE;
}

void CMTXmlRpcErrorHandler::Uninstall() {
  if (!m_bInstalled) return;
  // Another handler made current after this one stays.
  if (XmlRpc::XmlRpcErrorHandler::getErrorHandler() == this)
    XmlRpc::XmlRpcErrorHandler::setErrorHandler(m_pcPrevious);
  m_pcPrevious = nullptr;
  m_bInstalled = FALSE;
}

void CMTXmlRpcErrorHandler::error(const char* pchMsg) {
  MtLogError(MTRPC_XMLRPC_LOG_TAG, "%s", pchMsg != nullptr ? pchMsg : "");
}

s32 MtRpcSwitchHandle() { return -1; }

// Parameters that are not an array count as none given, and those past m_dwParams are ignored.
void CMtSwitchRpcMethod::execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  const bool bList = params.getType() == XmlRpc::XmlRpcValue::TypeArray;
  const u32 dwGiven = bList ? static_cast<u32>(params.size()) : 0;
  for (u32 i = 0; i < m_dwParams && i < dwGiven; i++) {
    const XmlRpc::XmlRpcValue& v = params[static_cast<int>(i)];
    // A value without a type passes like an integer; a string, for example, throws.
    if (v.getType() == XmlRpc::XmlRpcValue::TypeInt ||
        v.getType() == XmlRpc::XmlRpcValue::TypeInvalid)
      continue;
    MtLogWarn(MTRPC_LOG_TAG, "[%s]parameter %u is not an integer", name().c_str(), i);
    throw XmlRpc::XmlRpcException(name() + ": parameter " + std::to_string(i) +
                                  " is not an integer");
  }
  // The handle is -1, so the answer is 1.
  result = MtRpcSwitchHandle() == -1 ? 1 : 0;
}

CMtSwitchRpcMethods::CMtSwitchRpcMethods(XmlRpc::XmlRpcServer* pcServer)
    : m_pcServer(pcServer),
      m_cAddSwitch(pcServer),
      m_cRemoveSwitch(pcServer),
      m_cAddSrcSwitch(pcServer),
      m_cRemoveSrcSwitch(pcServer),
      m_cAddDump(pcServer),
      m_cRemoveDump(pcServer),
      m_cAddMany2One(pcServer),
      m_cRemoveMany2One(pcServer),
      m_cSpecifyFwdSrc(pcServer) {}

CMtSwitchRpcMethods::~CMtSwitchRpcMethods() {
  if (m_pcServer == nullptr) return;
  CMtSwitchRpcMethod* const apcAll[] = {&m_cAddSwitch,       &m_cRemoveSwitch,   &m_cAddSrcSwitch,
                                        &m_cRemoveSrcSwitch, &m_cAddDump,        &m_cRemoveDump,
                                        &m_cAddMany2One,     &m_cRemoveMany2One, &m_cSpecifyFwdSrc};
  for (CMtSwitchRpcMethod* m : apcAll) m_pcServer->removeMethod(m);
}
