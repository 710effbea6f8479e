// Records the agent module builds from the data share: the login record for
// the network-management server, the connected-server list and the codec
// statistics in the agent's form.
//
// Every builder reads the data share at the moment of the call; a failed read
// gives the message's defaults (empty texts, zero addresses, empty lists).
// Any task (the data-share client serialises its own calls).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVAGENTREPORT_H
#define MTSERVICE_SRC_HANDLERS_MTSRVAGENTREPORT_H

#include <string>

#include "nex/nextypes.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

// The login record of the network-management server tNms (its port is not copied).
void MtSrvBuildNmsLoginCfg(const mt::TMtNMSAddr& tNms, mt::TNMSLogInCfg* ptOut);

// The address of a server type as dotted text from its key; "" for types
// without an address key (emNMS, 14 to 17 and anything else).
std::string MtSrvGetSvrIpStr(u32 dwSvrType);

// One entry per entry of "emMt_Rt_SvrLoginStatus", in order; the number added.
u32 MtSrvBuildConSrvInfos(mt::TServerInfos* ptOut);

// The format of entry dwIndex of the first channel list of that type that has
// more than dwIndex entries: its audio format for channel types 0, 1, 4, 5,
// its video format for 2, 3, 6, 7. FALSE (nothing written) otherwise.
BOOL32 MtSrvGetChanFormat(const mt::TMutiChanDsInfo& tChans, u32 dwChanType, u32 dwIndex,
                          u32* pdwFormat);

// The agent's codec statistics from six of the twelve lists of tStat.
// Video entries whose component is not of the list's channel type are left
// out and logged.
void MtSrvBuildAgentCodecStatistic(const mt::TCodecStatistic& tStat,
                                   const mt::TMutiChanDsInfo& tChans,
                                   mt::TAgentCodecStatistic* ptOut);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVAGENTREPORT_H
