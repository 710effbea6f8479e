// Start and stop functions of services that later parts of the stack provide.
//
// Filled by later services: the REST application ("rest": RestStart/RestStop),
// the signalling-registration client ("mtisv": MtIsvStart) and the call
// side's RPC server (InitRpcServer, InitRpcClient, RestartRpcServer,
// QuitRpcServer) keep their places in the start order and the service table
// here. They are declared weak, so a program without them links and the
// start logs each one that is absent as not found and goes on. The library
// that brings one of them replaces its declaration below by an include of
// its own header and is linked into mtsysctrl: a weak reference alone does
// not pull an object out of a static library.
//
// While the call side's RPC server is absent, the port allocator's own
// XML-RPC server (MtPortRpcServerStart) stands in for it: it offers the same
// methods.
#ifndef MTSYSCTRL_SRC_MTSYSCTRLEXT_H
#define MTSYSCTRL_SRC_MTSYSCTRLEXT_H

#include "mtrest/mtrest.h"
#include "nex/nextypes.h"
#include "signalling/mtisv.h"

// 1 listening, with the port written back; 0 when it cannot be set up.
BOOL32 InitRpcServer(u16* pwPort) __attribute__((weak));
void InitRpcClient(u16 wPort) __attribute__((weak));
BOOL32 RestartRpcServer(u16* pwPort) __attribute__((weak));
void QuitRpcServer() __attribute__((weak));

#endif  // MTSYSCTRL_SRC_MTSYSCTRLEXT_H
