// Show commands of the platform and the event-name table. Output goes to the
// screen through NexPrintf.
#ifndef NEX_NEXSHOW_H
#define NEX_NEXSHOW_H

#include "nex/nextypes.h"

void NexAppShow();
void NexInstShow(u16 appId);
void NexInstShowAll();
void NexEventDescShow(u32 event);
// Asks instances to dump themselves: insId 0 every instance, 0xFFFF the busy
// ones, 0xFFFC the daemon, else that instance.
void NexInstDump(u16 appId, u16 insId, u32 param);

// Listings of the OS layer's state.
void NexMemShow();
void NexTaskShow();
void NexSemShow();
void NexCpuShow();
void NexTimebaseShow();
s32 nexfeatureshow();
s32 nexnicdump();  // the adapter query is not available: 1

// Event names (copies kept by the table). Set ignores a null name or 0xFFFF.
void NexEventDescSet(const char* name, u16 event);
// The name, or null for 0xFFFF or an unnamed event. Valid until the name is
// set again or the platform stops.
const char* NexEventDescGet(u16 event);
// Copies the name into buf (empty text when unnamed); returns buf.
const char* NexEventDescCopy(u16 event, char* buf, u32 size);

// Redirects the show output (and nothing else) to fn; null restores NexPrintf.
// For tests and tools that collect the listings.
void NexShowSinkSet(void (*fn)(const char* text, void* context), void* context);

#endif  // NEX_NEXSHOW_H
