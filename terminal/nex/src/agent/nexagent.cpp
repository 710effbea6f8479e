#include "nex/nexagent.h"

// PENDING agents: the test agents come with their own change.
u32 NexAgentStart(u32 port) { (void)port; return 0; }
void NexAgentStop() {}
