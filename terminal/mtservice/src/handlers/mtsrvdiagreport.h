// Reports of the diagnose module built from the data share: the ports the
// terminal uses and the servers with their login state.
//
// Every builder reads the data share at the moment of the call and falls
// back as documented for each value; none fails. Any task.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVDIAGREPORT_H
#define MTSERVICE_SRC_HANDLERS_MTSRVDIAGREPORT_H

#include "nex/nextypes.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

#define MT_SRV_SIP_CALLING_PORT 5060u
#define MT_SRV_MTC_PORT 60001u
// Names of the channel ports are formatted into this many bytes.
#define MT_SRV_PORT_NAME_LEN 65u
#define MT_SRV_SRVINFO_NUM 10u

// Appends a copy of the list stored under strKey with its type replaced by
// emType: 0. 1 (logged, nothing appended) when the key cannot be read.
u32 MtSrvGetPortFromCfg(mt::TMTTotalUsedPort* ptReport, const char* pchKey, mt::EmPortType emType);

// The port-usage report, from scratch: the run-time lists of the IM, MC and
// VOD services when stored, then one list per port type in the order 4, 5,
// 6, 7, 8, 9, 12, 11, 0, 10. Each value comes from its run-time key, else
// from "emMt_Cfg_Port" in random port mode, else from the port allocator's
// role table; the media channel list comes from the stored channel
// information during a call.
void MtSrvBuildPortReport(mt::TMTTotalUsedPort* ptReport);

// The `use_or_not` of the first tactic of that server type; FALSE when none.
BOOL32 MtSrvGetSrvUsed(const mt::TMtLoginTacticsTable& tTactics, u32 dwType);
// The state of the first entry of that server type; emLogin_Err when none.
u32 MtSrvGetSrvState(const mt::TMtSvrStateTable& tStates, u32 dwType);

// The ten servers (XAP, XNU, CSU, SUS, NMS, NTS, NTP, VOD, PlatformApi, Sip)
// with their address, state and use. A server not in use, without a state
// entry or in state emLogin_Err is listed with state emLogin_Err and no
// address; one whose address key cannot be read with its state and no
// address (logged).
void MtSrvBuildSrvInfoList(const mt::TMtSvrStateTable& tStates,
                           const mt::TMtLoginTacticsTable& tTactics, mt::TMTSrvInfoList* ptOut);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVDIAGREPORT_H
