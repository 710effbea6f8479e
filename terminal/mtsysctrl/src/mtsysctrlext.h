// Start and stop functions of services that later parts of the stack provide.
//
// The REST application ("rest": RestStart/RestStop), the signalling-
// registration client ("mtisv": MtIsvStart) and the call side's RPC server
// and client (mtport: InitRpcServer, InitRpcClient, RestartRpcServer,
// QuitRpcServer) keep their places in the start order and the service table.
#ifndef MTSYSCTRL_SRC_MTSYSCTRLEXT_H
#define MTSYSCTRL_SRC_MTSYSCTRLEXT_H

#include "mtport/mtrpcclient.h"
#include "mtport/mtswitchrpc.h"
#include "mtrest/mtrest.h"
#include "nex/nextypes.h"
#include "signalling/mtisv.h"

#endif  // MTSYSCTRL_SRC_MTSYSCTRLEXT_H
