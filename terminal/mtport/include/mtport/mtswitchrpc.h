// The media-switch and port XML-RPC server of the call side: the four port
// methods of mtportrpc.h and nine media-switch methods, served on 127.0.0.1
// by the task "RpcServerTask" through the bounded server of
// mtxmlrpc/mtrpcserver.h. Its clients live in this process (mtrpcclient.h).
//
// Switch methods (plain integer parameters; an address is two of them, the
// IPv4 address as the unsigned 32-bit number of TNetAddr.ip and the port, a
// local address one):
//   "AddSwitch" 6, "RemoveSwitch" 2, "AddSrcSwitch" 8, "RemoveSrcSwitch" 6,
//   "AddDump" 3, "RemoveDump" 2, "AddMany2OneSwitch" 6,
//   "RemoveMany2OneSwitch" 4, "SpecifyFwdSrc" 4 integers.
// There is no switching engine behind them: each answers 1 (failure) after
// checking that every parameter it takes is an integer (a missing one counts
// as 0). A parameter of another type gets a fault reply and a log line.
// "system.methodHelp" gives a switch method's own name and an empty text for
// the port methods.
//
// InitRpcServer and the client's InitRpcClient are objects of their own in
// the library: the system control's weak references to them do not link
// them, a program gets them by naming them (until then the allocator's own
// server of mtportrpc.h, which serves the same thirteen methods, stands in).
#ifndef MTPORT_MTSWITCHRPC_H
#define MTPORT_MTSWITCHRPC_H

#include <string>

#include "nex/nextypes.h"
#include "xmlrpcpp/XmlRpcServer.h"
#include "xmlrpcpp/XmlRpcServerMethod.h"
#include "xmlrpcpp/XmlRpcUtil.h"
#include "xmlrpcpp/XmlRpcValue.h"

#define MTRPCSERVER_VERSION "MTRPCSERVER-1.1.20140317"
#define MTRPC_SERVER_FIRST_PORT 8000u
// Bind attempts of the server task before it goes on without a socket.
#define MTRPC_SERVER_BIND_TRIES 10u
#define MTRPC_XMLRPC_LOG_TAG "MDL_XMLRPC"

namespace mt {
class TMTPortCfg;
}  // namespace mt

// Sends the library's error reports to the log (error level, "MDL_XMLRPC",
// the text verbatim). Constructed with bInstall it makes itself the
// library's current handler; Uninstall and the destructor put back the one
// that was current before. The library keeps one plain pointer for the
// whole process: install only from a task that no other XML-RPC work races
// with, and keep the object alive while it may be current.
class CMTXmlRpcErrorHandler : public XmlRpc::XmlRpcErrorHandler {
 public:
  explicit CMTXmlRpcErrorHandler(BOOL32 bInstall = TRUE);
  ~CMTXmlRpcErrorHandler() override;
  CMTXmlRpcErrorHandler(const CMTXmlRpcErrorHandler&) = delete;
  CMTXmlRpcErrorHandler& operator=(const CMTXmlRpcErrorHandler&) = delete;

  // Nothing when installed already.
  void Install();
  // Nothing when not installed.
  void Uninstall();
  BOOL32 IsInstalled() const { return m_bInstalled; }
  void error(const char* pchMsg) override;

 private:
  XmlRpc::XmlRpcErrorHandler* m_pcPrevious = nullptr;
  BOOL32 m_bInstalled = FALSE;
};

// One switch method: checks its integer parameters and answers 1 while
// there is no switching engine (the handle is -1), else 0.
class CMtSwitchRpcMethod : public XmlRpc::XmlRpcServerMethod {
 public:
  CMtSwitchRpcMethod(const char* pchName, u32 dwParams, XmlRpc::XmlRpcServer* pcServer)
      : XmlRpc::XmlRpcServerMethod(pchName, pcServer), m_dwParams(dwParams) {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
  std::string help() override { return name(); }
  u32 ParamCount() const { return m_dwParams; }

 private:
  u32 m_dwParams;
};

#define MTRPC_SWITCH_METHOD(cls, text, params)                                                   \
  class cls : public CMtSwitchRpcMethod {                                                        \
   public:                                                                                       \
    explicit cls(XmlRpc::XmlRpcServer* pcServer) : CMtSwitchRpcMethod(text, params, pcServer) {} \
  }
MTRPC_SWITCH_METHOD(CAddSwitch, "AddSwitch", 6);
MTRPC_SWITCH_METHOD(CRemoveSwitch, "RemoveSwitch", 2);
MTRPC_SWITCH_METHOD(CAddSrcSwitch, "AddSrcSwitch", 8);
MTRPC_SWITCH_METHOD(CRemoveSrcSwitch, "RemoveSrcSwitch", 6);
MTRPC_SWITCH_METHOD(CAddDump, "AddDump", 3);
MTRPC_SWITCH_METHOD(CRemoveDump, "RemoveDump", 2);
MTRPC_SWITCH_METHOD(CAddMany2OneSwitch, "AddMany2OneSwitch", 6);
MTRPC_SWITCH_METHOD(CRemoveMany2OneSwitch, "RemoveMany2OneSwitch", 4);
MTRPC_SWITCH_METHOD(CSpecifyFwdSrc, "SpecifyFwdSrc", 4);
#undef MTRPC_SWITCH_METHOD

// The nine switch method objects of one server; they add themselves to it
// on construction and leave it when destroyed (destroy before the server).
class CMtSwitchRpcMethods {
 public:
  explicit CMtSwitchRpcMethods(XmlRpc::XmlRpcServer* pcServer);
  ~CMtSwitchRpcMethods();
  CMtSwitchRpcMethods(const CMtSwitchRpcMethods&) = delete;
  CMtSwitchRpcMethods& operator=(const CMtSwitchRpcMethods&) = delete;

 private:
  XmlRpc::XmlRpcServer* m_pcServer;
  CAddSwitch m_cAddSwitch;
  CRemoveSwitch m_cRemoveSwitch;
  CAddSrcSwitch m_cAddSrcSwitch;
  CRemoveSrcSwitch m_cRemoveSrcSwitch;
  CAddDump m_cAddDump;
  CRemoveDump m_cRemoveDump;
  CAddMany2OneSwitch m_cAddMany2One;
  CRemoveMany2OneSwitch m_cRemoveMany2One;
  CSpecifyFwdSrc m_cSpecifyFwdSrc;
};

// The handle of the switching engine: -1, there is none.
s32 MtRpcSwitchHandle();

// ---- The server ------------------------------------------------------------------

// Reads "emMt_Cfg_Port" for InitRpcServer: 0 read, else failed. The
// data-share store stands above this library, so the system control hands
// its reader in before the start; without one the start fails.
typedef int (*TMtRpcPortCfgReader)(mt::TMTPortCfg* ptCfg);
void InitRpcServerSetPortCfgReader(TMtRpcPortCfgReader pfRead);

// Registers "mtrpcserverhelp" and "mtrpcserverver", creates g_semRpc,
// installs the server's error handler, reads the port configuration into
// the allocator (mtPortSetBasePort, mtPortGetPort) and starts
// "RpcServerTask", which binds from the server port (first 8000), stepping
// up by MtGetRandom(100) after each failed bind, at most
// MTRPC_SERVER_BIND_TRIES attempts, and logs "[RpcServerTask] port =%d,
// times=%d". Returns when the binding is over: 1 listening, with the port in
// *pwPort; 0 when nothing could be bound (*pwPort then holds the port after
// the last attempt and the task serves nothing), when the semaphore, the
// configuration or the task failed. While the server runs a second call
// gives the same answer again. Any task; Init, Restart and Quit are
// serialised.
BOOL32 InitRpcServer(u16* pwPort);
// Ends the serving loop, closes the sockets and starts the task again from
// the port it had. 1 listening (port in *pwPort), 0 when nothing could be
// bound or the server was not started.
BOOL32 RestartRpcServer(u16* pwPort);
// Ends the serving loop and waits for the task, closes the sockets, puts
// back the previous error handler and deletes g_semRpc. Nothing when not
// started.
void QuitRpcServer();

// Console commands (registered by InitRpcServer).
s32 mtrpcserverhelp();
s32 mtrpcserverver();

// Seams for tests and benches: the first port a start binds (default
// MTRPC_SERVER_FIRST_PORT; also resets the server port), the step after a
// failed bind (default MtGetRandom; null puts it back), and the serving
// loop's pass counter.
void MtRpcServerSetFirstPort(u16 wPort);
void MtRpcServerSetPortStep(u32 (*pfStep)(u32 dwRange));
u64 MtRpcServerPasses();

#endif  // MTPORT_MTSWITCHRPC_H
