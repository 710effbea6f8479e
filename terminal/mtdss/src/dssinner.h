// Parts of the store shared between its sources, and seams for its tests.
#ifndef MTDSS_DSSINNER_H
#define MTDSS_DSSINNER_H

#include <string>

#include "nex/nextypes.h"

#define MTDSS_LOG_TAG "MDL_DSSERVER"
#define MTDSS_RPC_LOG_TAG "MDL_RPCSERVER"

// The message type last stored or read under a key through mtDscSetData or
// mtDscGetData, so the console can print a value with secrets masked.
// "" when unknown. Any task.
void DssRecordKeyType(const std::string& strKey, const std::string& strType);
std::string DssKeyType(const std::string& strKey);

// Test seams. A bind filter refuses the ports it returns TRUE for, as if
// they were taken. The port variable is where the next bind starts.
typedef BOOL32 (*TDssBindFilter)(u16 wPort);
void DssSetBindFilter(TDssBindFilter pfFilter);
void DssSetPortVar(u16 wPort);
u16 DssGetPortVar();
// Connections the server holds now.
u32 DssRpcConnectionCount();
// Requests the server has seen since the process started.
u64 DssRpcRequestCount();

#endif  // MTDSS_DSSINNER_H
