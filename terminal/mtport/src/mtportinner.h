// Shared helpers of the two port managers.
#ifndef MTPORT_SRC_MTPORTINNER_H
#define MTPORT_SRC_MTPORTINNER_H

#include <cstdint>
#include <mutex>
#include <string>

#include "nex/nextypes.h"

// The one lock of both managers: the RPC task, the service task and the
// console all reach them.
std::mutex& MtPortLock();

// Error lines of the allocator, under the module tag "MDL_RPCSERVER".
void MtPortLogError(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// The cap of MtPortRpcServerSetMaxConnections, which the call side's server
// takes too.
u32 MtPortRpcMaxConnections();

// Queues a long text to the console in chunks the platform log accepts.
void MtPortPrintLong(const std::string& strText);

// Console commands have the console's full shape.
#define MTPORT_CMD_ARGS uintptr_t a1, uintptr_t a2, uintptr_t, uintptr_t, uintptr_t, uintptr_t, \
                        uintptr_t, uintptr_t, uintptr_t, uintptr_t

#endif  // MTPORT_SRC_MTPORTINNER_H
