// What tests and benchmarks of the store's users read of its server; no
// part of the store's interface for services.
#ifndef MTDSS_MTDSSTESTING_H
#define MTDSS_MTDSSTESTING_H

#include "nex/nextypes.h"

// Requests the server has seen since the process started.
u64 DssRpcRequestCount();

#endif  // MTDSS_MTDSSTESTING_H
