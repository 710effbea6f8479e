// The stack's start and stop for the entity controller. System control
// declares a start record of its own under the API record's name, so only
// this file's source sees system control's header.
#ifndef BRIDGE_SRC_MTBRSYSSTART_H
#define BRIDGE_SRC_MTBRSYSSTART_H

#include "nex/nextypes.h"

#define MT_BRIDGE_TERMINAL_INFO_LEN 300

// pRecord: the 300-byte start record. MtSysStart's result.
u32 MtBrSysStart(const void* pRecord);
u32 MtBrSysStop();

#endif  // BRIDGE_SRC_MTBRSYSSTART_H
