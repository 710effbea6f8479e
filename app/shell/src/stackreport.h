// What the program prints about the stack's start. Apart from main.cpp, as
// the system controller's header and the bridge's records each declare the
// start record.
#pragma once

#include <cstdint>

// Prints whether the stack started, and the loopback ports of its data-share
// store and port allocator.
void PrintStackStart(uint32_t result);
