// Test agents of the platform, started only from the console.
#ifndef NEX_NEXAGENT_H
#define NEX_NEXAGENT_H

#include "nex/nextypes.h"

// Creates the listening node and the two agent apps; the port, or 0 on failure.
u32 NexAgentStart(u32 port);
void NexAgentStop();

#endif  // NEX_NEXAGENT_H
