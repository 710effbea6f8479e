// The port allocator over XML-RPC (XmlRpc++), on the loopback interface only,
// through the bounded server of mtxmlrpc/mtrpcserver.h (same-user peers, the
// request limits, at most MtPortRpcServerSetMaxConnections connections).
//
// Methods (one parameter, a base64 value holding a serialized schema message):
//   "AllocFreePort"        TMTPortPairAllocReqInfo  -> [0, base64 TMTPortPairAllocRspInfo] or [1]
//   "FreeUsedPort"         TMTPortPairAllocRspInfo  -> "" (empty string)
//   "AllocFreePortSection" TMTPortRangeAllocReqInfo -> [0, base64 TMTPortRangeAllocRspInfo] or [1]
//   "FreeUsedPortSection"  TMTPortRangeAllocRspInfo -> "" (empty string)
// A missing parameter is an empty message; a parameter that is no base64
// value, longer than 65535 bytes or no message of the type gives [1] (the
// free methods then free nothing). The server also serves the media-switch
// methods of mtswitchrpc.h.
#ifndef MTPORT_MTPORTRPC_H
#define MTPORT_MTPORTRPC_H

#include <memory>
#include <string>

#include "nex/nextypes.h"
#include "xmlrpcpp/XmlRpcServer.h"
#include "xmlrpcpp/XmlRpcServerMethod.h"
#include "xmlrpcpp/XmlRpcValue.h"

#define MTPORT_RPC_FIRST_PORT 8000u
#define MTPORT_RPC_PARAM_MAX 65535u

class CAllocFreePortSectionFunc : public XmlRpc::XmlRpcServerMethod {
 public:
  explicit CAllocFreePortSectionFunc(XmlRpc::XmlRpcServer* pcServer)
      : XmlRpc::XmlRpcServerMethod("AllocFreePortSection", pcServer) {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return std::string(); }
};

class CFreeUsedPortSectionFunc : public XmlRpc::XmlRpcServerMethod {
 public:
  explicit CFreeUsedPortSectionFunc(XmlRpc::XmlRpcServer* pcServer)
      : XmlRpc::XmlRpcServerMethod("FreeUsedPortSection", pcServer) {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return std::string(); }
};

class CAllocFreePortFunc : public XmlRpc::XmlRpcServerMethod {
 public:
  explicit CAllocFreePortFunc(XmlRpc::XmlRpcServer* pcServer) : XmlRpc::XmlRpcServerMethod("AllocFreePort", pcServer) {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return std::string(); }
};

class CFreeUsedPortFunc : public XmlRpc::XmlRpcServerMethod {
 public:
  explicit CFreeUsedPortFunc(XmlRpc::XmlRpcServer* pcServer) : XmlRpc::XmlRpcServerMethod("FreeUsedPort", pcServer) {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return std::string(); }
};

// The four method objects of one server; they add themselves to it on
// construction and leave it when destroyed (destroy before the server).
class CMtPortRpcMethods {
 public:
  explicit CMtPortRpcMethods(XmlRpc::XmlRpcServer* pcServer);
  ~CMtPortRpcMethods();
  CMtPortRpcMethods(const CMtPortRpcMethods&) = delete;
  CMtPortRpcMethods& operator=(const CMtPortRpcMethods&) = delete;

 private:
  XmlRpc::XmlRpcServer* m_pcServer;
  CAllocFreePortSectionFunc m_cAllocSection;
  CFreeUsedPortSectionFunc m_cFreeSection;
  CAllocFreePortFunc m_cAllocPair;
  CFreeUsedPortFunc m_cFreePair;
};

// The allocator's own server and its task "MtPortRpcTask". Start tries the
// given port (0: 8000) and on failure steps up by a random number below 100,
// at most 10 attempts; TRUE with the bound port in *pwPort. A second Start
// while running gives its port. Stop ends the task and closes the sockets.
// Any task; Start and Stop are serialised.
BOOL32 MtPortRpcServerStart(u16* pwPort);
void MtPortRpcServerStop();
// The server's cap on open connections (default 64, at least 1), also of
// InitRpcServer's; applies to the next accept, also of a server started
// later. Any task.
void MtPortRpcServerSetMaxConnections(u32 dwMax);

#endif  // MTPORT_MTPORTRPC_H
