// The terminal stack's XML-RPC server on loopback, bounded: the data-share
// store and the port allocator both serve through it.
//
// Every local process can reach a loopback port, and a web page in a browser
// can send requests to one. So a connection is served only when:
//   - the process at the other end belongs to the user running the program
//     (NexSockPeerUser); others are refused with a log line and closed;
//   - fewer than the connection cap (default MTRPC_CONNS_DEFAULT) are open;
//     beyond it a new connection is closed at once;
// and each request only when:
//   - its header (at most MTRPC_HEADER_MAX bytes) carries no Origin or
//     Referer (HTTP 403), names a loopback address or "localhost" in Host when
//     it has one (403: a page that rebinds a name to 127.0.0.1 sends its own
//     name), and gives one plain Content-Length of 1..MTRPC_BODY_MAX (400,
//     411, 413; header too long 431);
//   - the first request on a connection is complete, and its answer
//     written, within MTRPC_TIMEOUT_MS of the accept; a later one begins
//     within that time of the previous answer and is done within that time
//     of its first byte; an idle or slow connection is closed when its time
//     passes;
//   - its body is well-formed XML of one methodCall without comments, CDATA,
//     processing instructions or a document type, nests arrays and structs at
//     most MTRPC_NESTING_MAX deep (the library's parser recurses per level),
//     and names a method the server has (registered, or the introspection
//     methods of EnableIntrospection); "system.multicall" is never served.
// A refused request gets a fault reply (its connection stays usable) or, at
// the HTTP level, the status above and the connection is closed. Requests on
// one connection are served in order, also when several arrive in one write.
//
// Threads: a server object belongs to the task that serves it (Serve, bind,
// shutdown); Wake, SetMaxConnections and the counters may be used from any
// task.
// Log lines go under "MDL_RPCSERVER" (the caller registers the tag), each
// beginning with the server's name in brackets.
#ifndef MTXMLRPC_MTRPCSERVER_H
#define MTXMLRPC_MTRPCSERVER_H

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "nex/nextypes.h"
#include "xmlrpcpp/XmlRpcServer.h"
#include "xmlrpcpp/XmlRpcServerConnection.h"
#include "xmlrpcpp/XmlRpcServerMethod.h"

#define MTRPC_LOG_TAG "MDL_RPCSERVER"
#define MTRPC_HEADER_MAX 8192u
#define MTRPC_BODY_MAX 65536u
#define MTRPC_TIMEOUT_MS 10000u
#define MTRPC_NESTING_MAX 8u
#define MTRPC_CONNS_DEFAULT 64u
#define MTRPC_BACKLOG 64

class CMtRpcConnection;

class CMtRpcServer : public XmlRpc::XmlRpcServer {
 public:
  // pchName: the bracketed start of its log lines, e.g. "DSRpcServer".
  explicit CMtRpcServer(const char* pchName);
  ~CMtRpcServer() override;
  CMtRpcServer(const CMtRpcServer&) = delete;
  CMtRpcServer& operator=(const CMtRpcServer&) = delete;

  // Listens on 127.0.0.1:wPort (0: the system picks; get_port() tells)
  // with a backlog of MTRPC_BACKLOG. TRUE when listening.
  BOOL32 BindLoopback(u16 wPort);
  // One pass: waits for events, at most dSec (below 0: without that bound)
  // and never past the time of the first connection that runs out, serves
  // what came and closes the connections whose time ran out. A serving
  // loop passes -1 and is ended by Wake: nothing wakes it while idle.
  void Serve(double dSec);
  // Ends the pass under way at once, or the next one; any task.
  void Wake();
  // The introspection methods "system.listMethods" (which lists what is
  // served: the library's own list names "system.multicall" too) and
  // "system.methodHelp".
  void EnableIntrospection();
  // Open connections allowed at once (at least 1); any task.
  void SetMaxConnections(u32 dwMax);
  u32 MaxConnections() const { return m_dwMaxConns.load(); }

  // Serves a connected socket as one of this server's connections, whatever
  // the checks of the accept would say (tests, fuzzing, socket pairs).
  void AdoptConnection(int nFd);
  // Whether a request may name this method.
  bool Serves(const std::string& strMethod) const;
  const std::string& Name() const { return m_strName; }

  // Counters; any task.
  u32 Connections() const { return m_dwConns.load(); }
  u64 Passes() const { return m_qwPasses.load(); }
  u32 RefusedPeers() const { return m_dwRefusedPeers.load(); }
  u32 RefusedOverCap() const { return m_dwRefusedCap.load(); }
  u32 TimedOut() const { return m_dwTimedOut.load(); }
  // Requests whose body reached the method check (served or refused there).
  u64 Requests() const { return m_qwRequests.load(); }
  void RequestSeen() { m_qwRequests++; }

  // Called by a connection as it ends.
  void removeConnection(XmlRpc::XmlRpcServerConnection* pcConn) override;
  // Called by a connection that handled an event: the pass ends after it,
  // so the next one waits for the connection's new time.
  void EndPass() { _disp.exit(); }

 protected:
  unsigned acceptConnection() override;
  XmlRpc::XmlRpcServerConnection* createConnection(int nFd) override;

 private:
  void SweepExpired();
  // The wait of a pass in seconds (below 0: none), bounded by dSec and the
  // first time that runs out.
  double PassWait(double dSec) const;
  void WatchWake();

  // An eventfd in the dispatcher: a write ends the pass.
  class CWake : public XmlRpc::XmlRpcSource {
   public:
    explicit CWake(CMtRpcServer* pcServer);
    ~CWake() override;
    unsigned handleEvent(unsigned eventType) override;
    // Kept open across the server's shutdown, which closes every source.
    void close() override {}
    void Signal();

   private:
    CMtRpcServer* m_pcOwner;
  };

  class CListMethods : public XmlRpc::XmlRpcServerMethod {
   public:
    explicit CListMethods(CMtRpcServer* pcServer);
    void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override;
    std::string help() override;

   private:
    CMtRpcServer* m_pcOwner;
  };

  std::string m_strName;
  CListMethods m_cListMethods{this};
  CWake m_cWake{this};
  uint64_t m_qwClockWatch = 0;
  // Keyed by the base: the key is still valid while the base destructor
  // reports the connection's end.
  std::map<XmlRpc::XmlRpcServerConnection*, CMtRpcConnection*> m_mapConns;
  std::atomic<u32> m_dwMaxConns{MTRPC_CONNS_DEFAULT};
  std::atomic<u32> m_dwConns{0};
  std::atomic<u64> m_qwPasses{0};
  std::atomic<u32> m_dwRefusedPeers{0};
  std::atomic<u32> m_dwRefusedCap{0};
  std::atomic<u32> m_dwTimedOut{0};
  std::atomic<u64> m_qwRequests{0};
  u64 m_qwAcceptPausedUntil = 0;  // out of descriptors: accept again after this
  bool m_bAcceptPaused = false;
};

// Outside bytes (a method name, a key) for a log line: printable ASCII only,
// cut after 64 characters with "...". Any task.
std::string MtRpcLogText(const std::string& strText);

#endif  // MTXMLRPC_MTRPCSERVER_H
