// The data-share store: the terminal stack's shared key/value memory,
// served over XML-RPC on 127.0.0.1 and reached through the clients below,
// also from inside the same process.
//
// Keys are byte strings (case-sensitive); values are byte strings of at most
// MTDSS_VALUE_MAX bytes, in practice serialized schema messages under keys
// emMt_Cfg_*, emHD_Cfg_*, emMt_Rt_* and emHD_Rt_*. The store holds at most
// 1305 values in fixed node sets reserved at start. An empty value (zero
// bytes, e.g. a message with no field set) is stored like any other.
//
// Start: InitDSS starts the server and yields its port; InitDSSClient points
// the clients at it. A restart (StartDSRpcServerTask) keeps the contents;
// when it lands on another port, call InitDSSClient again. While the
// disabled flag is set, mtDscGetData and mtDscSetData fail at once.
//
// Thread safety: every function may be called from any task. The server
// control functions are serialised. Gets and sets each have a small pool of
// connections (MTDSS_CLIENT_POOL): that many exchanges of each kind run
// together, further callers wait for a free one; an exchange that gets no
// answer within MTDSS_CLIENT_TIMEOUT_MS fails.
//
// XML-RPC methods (path "/RPC2"; every result is an array, first an int):
//   "SetData" (string key, base64 value)   -> [status]: 0 stored, 3 no free
//             node of a fitting size, 4 value longer than MTDSS_VALUE_MAX
//             (the store is untouched)
//   "GetData" (string key, int capacity)   -> [0, base64 value], [2, int
//             length] when longer than the capacity, [1] no such key
//   "DelData" (string key)                 -> [0], whether or not it existed
//   "SetDataBatch" (array of [string key, base64 value] pairs, at most
//             MTDSS_BATCH_MAX) -> [0, array of the statuses of "SetData",
//             one per pair in order]; [1] and nothing stored for more pairs
// A missing parameter is an empty value of its type; a parameter of another
// type gets a fault reply. Introspection ("system.listMethods",
// "system.methodHelp") is on; nothing else is served, "system.multicall"
// neither. The server is the bounded one of mtxmlrpc/mtrpcserver.h: only
// processes of the user running the program are served; requests carrying
// an Origin or Referer header (a web page in a browser) or a Host that is not
// loopback are refused with HTTP 403, bodies above MTDSS_RPC_BODY_MAX with
// 413, arrays and structs nested deeper than 8 with a fault; a connection is
// closed when its first request is not answered within
// MTDSS_RPC_REQUEST_TIMEOUT_MS of the accept, or when it stays idle that long
// after an answer (the clients here connect again); at most
// MtDssSetRpcMaxConnections connections (default 64) are open at once.
#ifndef MTDSS_MTDSS_H
#define MTDSS_MTDSS_H

#include <string>
#include <vector>

#include "nex/nextypes.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

#define MTDSS_FIRST_PORT 12581u
// The one value limit: the longest value a set accepts and a get returns.
#define MTDSS_VALUE_MAX 16384u
#define MTDSS_CLIENT_TIMEOUT_MS 5000u
#define MTDSS_RPC_HEADER_MAX 8192u
#define MTDSS_RPC_BODY_MAX 65536u
#define MTDSS_RPC_REQUEST_TIMEOUT_MS 10000u
#define MTDSS_VERSION "mtdss-1.1.20140317"
// "SetDataBatch": the most entries one request carries (more: [1], nothing
// stored), and the values' share of a request body the client aims at.
#define MTDSS_BATCH_MAX 64u
#define MTDSS_BATCH_BYTES 49152u
// Connections each client direction (gets, sets) keeps at most.
#define MTDSS_CLIENT_POOL 4u

// Results of the store and of the "SetData"/"GetData" statuses.
#define MTDSS_OK 0u
#define MTDSS_ERR_FAILED 1u     // client: failure; "GetData": no such key
#define MTDSS_ERR_BUF_SMALL 2u  // the value is longer than the buffer
#define MTDSS_ERR_NO_NODE 3u    // no free node of a fitting size
#define MTDSS_ERR_TOO_LONG 4u   // value longer than MTDSS_VALUE_MAX
#define MTDSS_ERR_NO_KEY 5u     // no such key

// ---- Server control -----------------------------------------------------------------

// Starts the platform when it is not running (console on), registers the
// log tags "MDL_DSSERVER" and "MDL_RPCSERVER" and the console commands,
// creates the store and starts the task "DSRpcServerTask", which binds
// 127.0.0.1 from the port variable (first MTDSS_FIRST_PORT), stepping up by
// MtGetRandom(100) after a failed bind, at most ten attempts.
// 1 listening, with the port in *pwPort; 0 when no port could be bound
// (*pwPort then holds the next port that would be tried) or the start
// handshake could not be set up. While the server runs, a second call
// changes nothing and returns 1 with the port.
int InitDSS(u16* pwPort);
// Restarts the server task: ends it, closes its sockets and binds again from
// the port variable's current value (the port it had, unless that fails).
// The contents survive. 1 listening (port in *pwPort), 0 when no port could
// be bound or InitDSS has not run.
int StartDSRpcServerTask(u16* pwPort);
// Stops the server and frees the store. A later InitDSS starts afresh: an
// empty store, bound from MTDSS_FIRST_PORT again.
void QuitDSS();
// The server's cap on open connections (at least 1); applies to the next
// accept. Any task.
void MtDssSetRpcMaxConnections(u32 dwMax);

// ---- Clients -------------------------------------------------------------------------

// Points both clients at 127.0.0.1:wPort (waits for exchanges in flight).
void InitDSSClient(u16 wPort);
// 0 stored, 1 not stored (refused, no server, no answer, bad reply, or a
// length outside 0..MTDSS_VALUE_MAX). The previous value stays on failure.
int SetData(const std::string& strKey, const void* pData, int nLen);
// One key for SetDataBatch; strType, when given, is the full name of the
// message type the value holds (as mtDscSetData records it for the console).
struct TDssSetItem {
  std::string strKey;
  std::string strValue;
  std::string strType;
};
// Stores many keys in few exchanges ("SetDataBatch", each within
// MTDSS_BATCH_MAX entries and about MTDSS_BATCH_BYTES of values). The
// results (when asked for) hold 0 stored / 1 not stored per item, in order;
// a value above MTDSS_VALUE_MAX is not stored. The number not stored.
u32 SetDataBatch(const std::vector<TDssSetItem>& vecItems, std::vector<int>* pvecResults);
// *pdwLen in: buffer size. 0 copied (*pdwLen = value length); 2 buffer too
// small (*pdwLen = the needed length, nothing copied); 1 failure (no such
// key, no server, no answer, bad reply).
int GetData(const std::string& strKey, void* pBuf, u32* pdwLen);
// Reads the key and parses it into *pMsg: 0 done; 1 disabled, null message,
// no such key, no answer, or bytes that are not a *pMsg (which then keeps
// its old contents).
int mtDscGetData(const std::string& strKey, google::protobuf::Message* pMsg);
// Serializes *pMsg and stores it: 0 stored; 1 disabled, null message,
// serialized size above MTDSS_VALUE_MAX, or not stored.
int mtDscSetData(const std::string& strKey, const google::protobuf::Message* pMsg);
// The disabled flag (0 at start). Returns 0.
int MtDssSetDisabled(int nFlag);
// The disabled flag as last set (readers that look at the store by other
// means than the two above use it to keep off it while it is set).
int MtDssIsDisabled();

// ---- Console -------------------------------------------------------------------------
// Registered once by InitDSS: "mtdsshelp", "mtdssver", "dssshowvalue KEY"
// and "dssshownodeset"; they print to the platform console only.
// dssshowvalue prints a value as its schema message with secrets masked
// when the message type of the key is known (a value stored or read with
// mtDscSetData/mtDscGetData in this process), and only its size otherwise:
// values may hold passwords.
void MtDssRegCmd();
s32 mtdsshelp();
s32 mtdssver();
s32 dssshowvalue(const char* pchKey);
s32 dssshownodeset();

#endif  // MTDSS_MTDSS_H
