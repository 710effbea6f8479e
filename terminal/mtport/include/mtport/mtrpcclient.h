// The in-process client of the media-switch and port server (mtswitchrpc.h):
// one XML-RPC client for 127.0.0.1, set up by InitRpcClient with the port
// the server bound.
//
// Results: 0 (MTRPC_OK) success, 1 (MTRPC_FAILED) failure: no client yet,
// a message that cannot be serialized, no connection, no answer within
// MTRPC_CLIENT_TIMEOUT_MS on the platform clock, a fault reply, or a reply
// that says failure or cannot be read. Failures are logged under
// "MDL_RPCCLIENT". The switch functions fail as long as the server has no
// switching engine (always, in this system).
//
// Addresses are TNetAddr, of which ip (IPv4, as stored there) and port are
// sent; local addresses are 32-bit integers.
//
// Thread safety: any task. Calls are serialised by the client's lock; a
// call blocks its caller until the answer came or the time ran out.
#ifndef MTPORT_MTRPCCLIENT_H
#define MTPORT_MTRPCCLIENT_H

#include "nex/nextypes.h"

namespace mt {
class TNetAddr;
class TRpNetAddr;
class TMTPortPairAllocReqInfo;
class TMTPortPairAllocRspInfo;
class TMTPortRangeAllocReqInfo;
class TMTPortRangeAllocRspInfo;
}  // namespace mt

#define MTRPCCLIENT_VERSION "mtrpcclient-1.1.20140317"
#define MTRPC_CLIENT_LOG_TAG "MDL_RPCCLIENT"
#define MTRPC_CLIENT_TIMEOUT_MS 2000u
#define MTRPC_OK 0u
#define MTRPC_FAILED 1u

// The first call creates the client for 127.0.0.1:wPort; a later call with
// another port points it there (the server may have moved on a restart).
// Waits for a call in flight. Registers "mtrpcclientver" once.
void InitRpcClient(u16 wPort);

// ---- Ports -----------------------------------------------------------------------
// "AllocFreePortSection": a run of ports; *ptRsp filled on success.
u32 RPC_AllocFreePortSection(const mt::TMTPortRangeAllocReqInfo& tReq,
                             mt::TMTPortRangeAllocRspInfo* ptRsp);
// "FreeUsedPortSection"; 0 once the server answered.
u32 RPC_FreeUsedPortSection(const mt::TMTPortRangeAllocRspInfo& tRange);
// "AllocFreePort": port_pair_num pairs; *ptRsp filled on success.
u32 RPC_AllocFreePortPair(const mt::TMTPortPairAllocReqInfo& tReq,
                          mt::TMTPortPairAllocRspInfo* ptRsp);
// "FreeUsedPort"; 0 once the server answered.
u32 RPC_FreeUsedPort(const mt::TMTPortPairAllocRspInfo& tPairs);

// ---- Switch rules ----------------------------------------------------------------
u32 RPC_AddSwitch(const mt::TNetAddr& tSrc, u32 dwSrcLocal, const mt::TNetAddr& tDst,
                  u32 dwDstLocal);
u32 RPC_RemoveSwitch(const mt::TNetAddr& tAddr);
// A: the address packets come to; B and C the two ends that are switched.
u32 RPC_AddSrcSwitch(const mt::TNetAddr& tA, u32 dwLocalA, const mt::TNetAddr& tB,
                     const mt::TNetAddr& tC, u32 dwLocalC);
u32 RPC_RemoveSrcSwitch(const mt::TNetAddr& tA, const mt::TNetAddr& tB, const mt::TNetAddr& tC);
u32 RPC_AddDump(const mt::TNetAddr& tAddr, u32 dwLocal);
u32 RPC_RemoveDump(const mt::TNetAddr& tAddr);
// One "AddSwitch" (or "RemoveSwitch") per address, all of them made; 1 when
// any of them failed, 0 when all succeeded (also for an empty list).
u32 RPC_AddMultiSwitch(const mt::TNetAddr& tSrc, u32 dwSrcLocal, const mt::TRpNetAddr& tDsts,
                       u32 dwDstLocal);
u32 RPC_RemoveMultiSwitch(const mt::TRpNetAddr& tAddrs);
// "AddMany2OneSwitch", then with bSpecify and when that succeeded
// "SpecifyFwdSrc" (source, forward source); the result of the last call.
u32 RPC_AddMany2OneSwitch(const mt::TNetAddr& tSrc, u32 dwSrcLocal, const mt::TNetAddr& tDst,
                          u32 dwDstLocal, BOOL32 bSpecify, const mt::TNetAddr& tFwdSrc);
u32 RPC_RemoveMany2OneSwitch(const mt::TNetAddr& tSrc, const mt::TNetAddr& tDst);

// Console command.
s32 mtrpcclientver();

// For tests: passes of the wait for an answer (one per look at the clock).
u64 MtRpcClientWaitPasses();

#endif  // MTPORT_MTRPCCLIENT_H
