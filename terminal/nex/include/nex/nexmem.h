// Block memory: fixed-size pools, blocks reused through free lists and given
// back to the system only at shutdown. Any task.
#ifndef NEX_NEXMEM_H
#define NEX_NEXMEM_H

#include "nex/nextypes.h"

#define NEX_MEM_MAX_ALLOC 33554432u

// A block of the smallest size class that holds len; null above 32 MB or
// without memory. A reused block keeps its old contents.
void* NexAllocMem(u32 len);
// Gives a block back; null is ignored, a second give-back has no effect, a
// block of no size class is logged and left alone.
void NexFreeMem(void* p);
// Copies a text into a new block; null for a null text.
char* NexStrDup(const char* text);

#endif  // NEX_NEXMEM_H
