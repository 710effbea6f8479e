// Value maps that records of several families share.
#ifndef MTCONVERT_MTCONVMAPS_H
#define MTCONVERT_MTCONVMAPS_H

#include "enum.pb.h"
#include "nex/nextypes.h"

// An open mode outside EmMtOpenMode is sent as emMt_OPEN.
inline bool MtMapOpenMode(s64 llIn, s64* pllOut) {
  *pllOut = mt::EmMtOpenMode_IsValid(static_cast<int>(llIn)) ? llIn : static_cast<s64>(mt::emMt_OPEN);
  return true;
}

// Resource types 0 and 1 go unchanged; any other is emResourceType_None (2).
inline bool MtMapResourceType(s64 llIn, s64* pllOut) {
  *pllOut = (llIn == 0 || llIn == 1) ? llIn : 2;
  return true;
}

#endif  // MTCONVERT_MTCONVMAPS_H
