// Getters clear the caller's record before asking, so a failed call leaves
// it cleared.
#ifndef BRIDGE_SRC_MTBRZERO_H
#define BRIDGE_SRC_MTBRZERO_H

#include <cstring>

#include "nex/nextypes.h"

// 1 for a null record (the getter then returns 1); 0 once it is zeroed.
template <class T>
u32 MtBrZeroed(T* p) {
  if (p == nullptr) return 1;
  std::memset(p, 0, sizeof *p);
  return 0;
}

#endif  // BRIDGE_SRC_MTBRZERO_H
