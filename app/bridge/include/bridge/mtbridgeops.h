// The entry points of the API modules that are not linked into the bridge
// (the video-conference objects and the terminal API modules): a table of
// operations, one entry per entry point the bridge calls (mtbridgeops.def),
// which those modules install when they land, and the functions of the same
// names the controllers call. The base module's entry points are called
// directly.
//
// A missing entry behaves one way everywhere: the function returns the
// line's missing result (1 for requests, getters and creates, 0 for the
// is-created tests) and posts nothing; the controllers clear a getter's out
// value before the call, so it stays cleared. The first call of each
// missing entry is logged (once per entry and installed table: every
// MtBrSetOps starts the count again).
//
// Thread safety: MtBrSetOps may be called from any thread; each call through
// the table uses the operations installed when it starts.
#ifndef BRIDGE_MTBRIDGEOPS_H
#define BRIDGE_MTBRIDGEOPS_H

#include <cstddef>

#include "mtconvert/mtapirecords.h"
#include "nex/nextypes.h"

// Records of entry points whose layout the bridge never reads: passed on by
// address only.
struct TIfExistLockByFormkey_Api;
struct TMeetingUnlock_Api;
struct TAppClearNotify_Api;
struct TMtJoinConfParam_Api;
struct TMtSeeSpecTer_Api;

// The send and the receive set of the call capabilities share one layout.
typedef TMtSendCap_Api TMtCapSet_Api;
static_assert(sizeof(TMtSendCap_Api) == sizeof(TMtRecvCap_Api), "one layout for both sets");

// The RTP and RTCP addresses of a monitor or recording start (TRtpRtcpPair).
struct TMtBrRtpRtcpPair {
  TNetAddr_Api tRtpAddr;
  TNetAddr_Api tRtcpAddr;
};

// The resolutions of AdjustH264Res: 32-bit values from byte 0, their count
// at byte 128.
struct TMtBrH264ResList {
  s32 aemRes[32];
  u8 byNum;
};
static_assert(offsetof(TMtBrH264ResList, byNum) == 128, "the count of AdjustH264Res");

// The conference list of GetConfList: 500 entries, then the count delivered.
#define MT_BRIDGE_CONF_LIST_MAX 500
struct TMtBrConfList {
  TMtConfBaseInfo_Api atConf[MT_BRIDGE_CONF_LIST_MAX];
  u32 dwNum;
};

struct TMtBridgeOps {
#define MTBR_OP(name, missing, params, args) u32(*pf_##name) params;
#include "bridge/mtbridgeops.def"
#undef MTBR_OP
};

// Copies the operations; null removes them all.
void MtBrSetOps(const TMtBridgeOps* ptOps);
// A copy of the installed operations (all null when none were installed).
TMtBridgeOps MtBrGetOps();
// Entries in the table, and the entry point of each ("VtxMt_VCIsCreated";
// null past the end).
u32 MtBrOpNum();
const char* MtBrOpName(u32 dwIndex);

namespace mtbrops {
#define MTBR_OP(name, missing, params, args) u32 name params;
#include "bridge/mtbridgeops.def"
#undef MTBR_OP
}  // namespace mtbrops

#endif  // BRIDGE_MTBRIDGEOPS_H
