// TCP nodes between platform processes: the node pool, the wire format, the
// post daemon (the only reader of node sockets), the dispatch task (the only
// writer), the node manager "NexNodeMan" and the SOCKS5 client.
//
// Node 0 is this process; remote nodes are 1..max nodes. Every call may be
// made from any task unless said otherwise; node records are changed under
// the pool lock. Results follow the platform's convention: node ids (0 on
// failure), sockets (-1 on failure), 1/0 truth values, or the codes stated.
//
// Listen address policy: a listen node asked for on the wildcard address
// (0.0.0.0 or ::) binds the loopback address of its family (127.0.0.1 or
// ::1). A caller that wants other interfaces either passes an explicit
// interface address, or switches wildcards through with
// NexNodeListenAnySet(1) before creating the listener.
//
// Raw frames ("veltrix" + u32 big-endian length + body) longer than the raw
// frame limit (NexNodeRawFrameMaxSet, default NEX_RAW_FRAME_MAX_DEFAULT) are
// not read: the node that sent one is dropped (receive failure).
#ifndef NEX_NEXNODE_H
#define NEX_NEXNODE_H

#include "nex/nextypes.h"
#include "nex/nexvos.h"  // TNexNetAddr

class CMessage;

#define NEX_MAX_LISTEN_NODE 16
#define NEX_NODE_NUM_DEFAULT 512
#define NEX_NODE_NUM_MAX 10240
#define NEX_DISPATCH_NUM_DEFAULT 1024
#define NEX_DISPATCH_NUM_MAX 10240
#define NEX_NODE_DISC_CB_MAX 32  // slots; 31 usable
#define NEX_NODEMAN_APPID 122
#define NEX_NODE_ACCEPT_HB_PERIOD 10
#define NEX_NODE_ACCEPT_HB_MISS 3

#define NEX_WIRE_HDR_LEN 39
#define NEX_RAW_MAGIC "veltrix"
#define NEX_RAW_MAGIC_LEN 7
#define NEX_RAW_HDR_LEN 11
#define NEX_RAW_FRAME_MAX_DEFAULT (1024u * 1024u)

// Disconnect reasons, counted by the pool.
#define NEX_DISC_BY_HEARTBEAT 1
#define NEX_DISC_BY_SENDFAIL 2
#define NEX_DISC_BY_RECVFAIL 3
#define NEX_DISC_BY_APP 4

// Listen option states (v6only, reuseaddr, exclusive).
#define NEX_SOCKOPT_DISABLE 0
#define NEX_SOCKOPT_ENABLE 1
#define NEX_SOCKOPT_NOTSUPPORT 2

struct TNexListenNode;  // a listen record; opaque to callers

// Accept callbacks, called on the post daemon right after an accepted
// connection was registered as node dwNode. Return 0 to drop the node; an
// app id 1..4095 written to *pwAppId becomes the node's raw-data app.
typedef int (*NexNodeAcceptCB)(u32 dwNode, u16* pwAppId, u32 dwPeerIp /*network order*/,
                               u16 wPeerPort /*host order*/);
typedef int (*NexNodeAcceptAddrCB)(u32 dwNode, u16* pwAppId, TNexListenNode* ptListen,
                                   TNexNetAddr tPeer);

// ---- Listen nodes ---------------------------------------------------------

// Both callbacks given: -1 at once. Returns the listening socket or -1.
int NexCreateTcpNode(BOOL32 bReuse, NexNodeAcceptCB pfAccept, NexNodeAcceptAddrCB pfAcceptAddr,
                     TNexNetAddr tAddr);
int NexCreateTcpNodeV4(u32 dwIp /*network order*/, u16 wPort, BOOL32 bReuse, NexNodeAcceptCB pfAccept);
int NexCreateTcpNodeEx(BOOL32 bReuse, NexNodeAcceptAddrCB pfAcceptAddr, TNexNetAddr tAddr);
// A bound, listening socket (backlog 15) on exactly the address given, or -1;
// nothing registered, no loopback mapping (the caller picks the address).
int CreateTcpNodeNoRegist(BOOL32 bReuse, int nV6Only, TNexNetAddr tAddr);
// Listen index 1..16; 1 when a record was closed.
BOOL32 NexCloseTcpNode(u32 dwIndex);
// Wildcard listen addresses pass through (1) or map to loopback (0, default).
void NexNodeListenAnySet(BOOL32 bAllow);
BOOL32 NexNodeListenAnyGet();

// ---- Connecting -----------------------------------------------------------

// Connect time-outs are in ms, 0 = no limit. Node ids, 0 on failure.
u32 _NexConnectTcpNodeEx(u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs, TNexNetAddr* ptLocal,
                         u16 wMinPort, u16 wMaxPort, TNexNetAddr tRemote, u16 wRawAppId,
                         BOOL32 bBindLocal);
u32 NexConnectTcpNodeEx(u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs, TNexNetAddr* ptLocal,
                        u16 wMinPort, u16 wMaxPort, TNexNetAddr tRemote, u16 wRawAppId,
                        BOOL32 bBindLocal);
// *pdwLocalIp (may be null) receives the local IPv4 address, not the id.
u32 NexConnectTcpNode(u32 dwIp, u16 wPort, u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs,
                      u32* pdwLocalIp, u16 wRawAppId);
u32 NexConnectTcpNodeBind(u32 dwIp, u16 wPort, u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs,
                          u32* pdwLocalIp, u16 wMinPort, u16 wMaxPort, u16 wRawAppId,
                          BOOL32 bBindLocal);
u32 NexConnectTcpNodeAddr(u16 wHbPeriod, u8 byHbMiss, u32 dwTimeoutMs, TNexNetAddr* ptLocal,
                          u16 wRawAppId, TNexNetAddr tRemote);
// A connected blocking socket or -1. *pbBindFail (may be null) is 1 when the
// local bind itself failed.
int nex_tcp_connect_to(const TNexNetAddr* ptRemote, const TNexNetAddr* ptLocal, BOOL32 bBind,
                       u32 dwTimeoutMs, int nV6Only, BOOL32* pbBindFail);

// ---- Node control and lookup (bad ids give the failure value) -------------

BOOL32 NexDisconnectTcpNode(u32 dwNode);
BOOL32 NexDisconnectAllTcpNode();
BOOL32 NexSetHBParam(u32 dwNode, u16 wHbPeriod, u8 byHbMiss);
BOOL32 NexNodeCheckOn(u32 dwNode);
BOOL32 NexNodeCheckOff(u32 dwNode);
BOOL32 NexNodeCheckState(u32 dwNode);
// Node 0 sets the process-wide raw app for NexPostRaw to node 0.
BOOL32 NexNodeSetRawApp(u32 dwNode, u16 wAppId);
u16 NexNodeRawAppGet(u32 dwNode);  // node 0: the process-wide raw app
BOOL32 NexIsNodeValid(u32 dwNode);
BOOL32 NexNodeRecvStop(u32 dwNode);
// The node's address text (lives in the node record); "unknown nodeid" for a bad id.
const char* NexGetNodeAddrStr(u32 dwNode);
// 0 on success, 1 on failure.
u32 NexGetNodeAddrInfo(u32 dwNode, TNexNetAddr* ptLocal, BOOL32 bLocal, TNexNetAddr* ptPeer,
                       BOOL32 bPeer);
u32 NexNodePeerIpGet(u32 dwNode);
u32 NexNodeLocalIpGet(u32 dwNode);
u32 NexNodePeerAddrGet(u32 dwNode, TNexNetAddr* ptAddr);
u32 NexNodeLocalAddrGet(u32 dwNode, TNexNetAddr* ptAddr);

struct TNexNodeIpPort {
  u32 dwLocalIp;  // network order
  u32 dwPeerIp;
  u16 wLocalPort;  // host order
  u16 wPeerPort;
};
BOOL32 NexNodeIpPortGet(u32 dwNode, TNexNodeIpPort* ptInfo);

struct TNexNodeAddr {
  TNexNetAddr tLocal;
  TNexNetAddr tPeer;
};
u32 NexNodeAddrGet(u32 dwNode, TNexNodeAddr* ptAddr);

// Disconnect notices: NEX_DISCONNECT (262, content the 4-byte node id) posted
// to each registered instance when the node goes away.
// 0 added; 1 list full or pair present; 7 node gone or notifying (the notice
// is posted at once); 8 bad node or app id.
u32 NexNodeDiscCBRegQ(u32 dwNode, u16 wAppId, u16 wInsId);
u32 NexNodeDiscCBReg(u32 dwNode, u16 wAppId, u16 wInsId);
u32 NexNodeDiscCBUnReg(u32 dwNode, u16 wAppId, u16 wInsId);

void* NexModuleRegister(const char* pchLibName);

// ---- Limits and statistics ------------------------------------------------

u32 NexNodeMaxGet();
// Upper bound for a received raw frame's body length; 0 restores the default.
void NexNodeRawFrameMaxSet(u32 dwBytes);
u32 NexNodeRawFrameMaxGet();
u32 NexGloFailDispNodeGet();
// Frames and messages dropped because they were malformed, oversize or
// carried one of the platform's own events.
u32 NexNodeBadFrameCountGet();

// ---- Node manager ---------------------------------------------------------

void NexStatusDumpSet(u32 dwValue);
void NexNodeEchoTest(u32 dwNode);

// ---- SOCKS5 client --------------------------------------------------------

#define NEX_SOCK5_METHOD_NONE 0
#define NEX_SOCK5_METHOD_USERPASS 2
#define NEX_SOCK5_NAME_MAX 64

struct TNexSock5ProxyAddr {
  TNexNetAddr tProxyAddr;
  u8 byMethodNum;  // 1..255
  u8 abyMethods[255];
  char achUserName[NEX_SOCK5_NAME_MAX + 1];
  char achPassword[NEX_SOCK5_NAME_MAX + 1];  // never logged
};

struct TNexSock5ProxyIp {
  u32 dwProxyIp;     // network order
  u16 wProxyPort;    // host order
  u8 byMethodNum;
  u8 abyMethods[255];
  char achUserName[NEX_SOCK5_NAME_MAX + 1];
  char achPassword[NEX_SOCK5_NAME_MAX + 1];
};

// An authenticated socket to the proxy, or -1. Time-outs in ms; the connect
// waits at least 1000 ms, the replies without limit for 0.
int NexConnectToSock5Proxy(const TNexSock5ProxyAddr* ptProxy, u32 dwTimeoutMs);
int NexConnectToSock5ProxyIp(const TNexSock5ProxyIp* ptProxy, u32 dwTimeoutMs);
// The new node id (its peer address is the proxy's), 0 on failure.
u32 NexNetConnectTcpNodeThroughSock5Proxy(const TNexSock5ProxyAddr* ptProxy, u16 wHbPeriod,
                                          u8 byHbMiss, u32 dwTimeoutMs, TNexNetAddr tRemote);
u32 NexConnectTcpNodeThroughSock5Proxy(const TNexSock5ProxyIp* ptProxy, u32 dwRemoteIp,
                                       u16 wRemotePort, u16 wHbPeriod, u8 byHbMiss,
                                       u32 dwTimeoutMs);
// 1 with the relay address, 0 on failure. The caller keeps the control socket.
BOOL32 NexNetUdpAssociateThroughSock5Proxy(int nSock, TNexNetAddr* ptRelay, u32 dwTimeoutMs,
                                           TNexNetAddr tLocal);
BOOL32 NexUdpAssociateThroughSock5ProxyIp(int nSock, u32 dwLocalIp, u16 wLocalPort,
                                          u32* pdwRelayIp, u16* pwRelayPort, u32 dwTimeoutMs);
BOOL32 NexSock5ProxyClose(int nSock);
BOOL32 NexSock5UdpProxyClose(int nSock);

// ---- Wire helpers ---------------------------------------------------------

// The 39-byte wire header of a message, preceded by its length (39).
struct TNexWireHdr {
  u32 dwLen;
  u8 abyHdr[NEX_WIRE_HDR_LEN];
};
BOOL32 NexMsgWireHdrBuild(const CMessage* pMsg, TNexWireHdr* ptHdr);
// In-place byte-order converters of a message header (the 32-bit fields,
// type, event, length, reply length and the reserved field after it).
void NexMsgHdrHton(CMessage* pMsg);
void NexMsgHdrNtoh(CMessage* pMsg);

// Sends with the node send rules (up to three failed attempts, EINTR not
// counted, MSG_NOSIGNAL). 1 when every byte went out.
struct TNexIoVec {
  const void* pBuf;
  u32 dwLen;
};
BOOL32 NexSockSendMsg(int nSock, const TNexIoVec* ptVec, u32 dwVecNum, u32 dwTotal, u32 dwStartTick,
                      u32 dwNode);
BOOL32 NexSockSendBuf(int nSock, const void* pBuf, u32 dwLen, u32 dwStartTick, u32 dwNode);
// 1 with *pdwRcvLen bytes (0 when nothing was ready); 0 on error or peer close.
BOOL32 NexSockRecvBuf(int nSock, void* pBuf, u32 dwSize, u32* pdwRcvLen);

// A byte buffer with its fill count (while writing) or read cursor (while
// reading) in front. Not thread-safe.
#define NEX_BYTEBUF_SIZE 64
struct TNexByteBuf {
  u32 dwPos;
  u8 abyData[NEX_BYTEBUF_SIZE];
};
// Appends dwLen bytes at the fill count; FALSE (nothing written) when they do not fit.
BOOL32 NexByteBufAppend(TNexByteBuf* ptBuf, const void* pData, u32 dwLen);
// Copies dwLen bytes from the cursor and moves it; FALSE past the end.
BOOL32 NexByteBufRead(TNexByteBuf* ptBuf, void* pOut, u32 dwLen);

// The read end of an app's main mailbox, -1 when the app does not exist.
int NexAppMailRcvHandleGet(u16 wAppId);

// Dispatch pool counters, each read under the pool's lock.
u32 NexDispatchMsgIncomeGet();
u32 NexDispatchMsgProcessedGet();
u32 NexDispatchMsgWaitingTopGet();
void NexDispatchMsgProcessedInc();

// ---- Platform start and stop (called by the platform's init/quit) --------

// Allocates and resets the node table; 0 for counts outside 1..10240. A
// call while the platform runs changes nothing and reports success (1); a
// restarted platform takes the counts it is given.
BOOL32 NexNodePoolCreate(u32 dwMaxNodes, u32 dwMaxDispatch);
// Dispatch lock, mailbox "NexDispatchMailBox" and task "NexDispatchTask". 1/0.
BOOL32 NexDispatchSysInit();
// Posts NEX_QUIT to the dispatch task and waits for it to end (messages
// still queued are freed unsent).
void NexDispatchSysQuit();
// The loopback wake-up pair of the post daemon (listener 20010..20199,
// client bound to 20210..20399). 1/0.
BOOL32 NexWakeupPairCreate();
// Creates the task "NexPostDaemon"; the wake-up pair must exist. 1/0.
BOOL32 NexPostDaemonStart();
// Wakes the post daemon and waits until it has closed every listen and node
// socket and ended; closes the wake-up pair. Call after the platform's
// shutting-down flag is set. Safe to call when the daemon never started.
void NexPostDaemonStop();
// Makes the post daemon rebuild its socket set; never waits for it.
void NexPostDaemonWake();
// Creates "NexNodeMan" (app 122) and posts NEX_POWERON to it. 1/0.
BOOL32 NexNodeManStart();

// Lookups for the core's post operations.
BOOL32 NexNodeIsUsed(u32 dwNode);
// Copies the node's address text ("unknown nodeid" for a bad id); returns buf.
const char* NexNodeAddrText(u32 dwNode, char* pchBuf, u32 dwSize);
// Hands a built message block (type 0..6, dst node 1..max) to the dispatch
// task, which sends and frees it. Takes ownership in every case; 0 success,
// 1 failure (the block is freed).
u32 NexNodeMsgPost(CMessage* pMsg);

// Show commands of the console.
void NexNodeShow();
void NexDispatchShow();

#endif  // NEX_NEXNODE_H
