// Value maps of the record tables that records of several families share.
// A map returns false when the field (or member) is not to be written.
#ifndef MTCONVERT_MTCONVMAPS_H
#define MTCONVERT_MTCONVMAPS_H

#include "enum.pb.h"
#include "nex/nextypes.h"

// Numbers from Lo to Hi go unchanged; any other becomes Else.
template <s64 Lo, s64 Hi, s64 Else>
bool MtMapInRange(s64 llIn, s64* pllOut) {
  *pllOut = (llIn >= Lo && llIn <= Hi) ? llIn : Else;
  return true;
}

// Value becomes Then, any other number Else.
template <s64 Value, s64 Then, s64 Else>
bool MtMapIfEquals(s64 llIn, s64* pllOut) {
  *pllOut = llIn == Value ? Then : Else;
  return true;
}

// An open mode outside EmMtOpenMode is sent as emMt_OPEN.
inline bool MtMapOpenMode(s64 llIn, s64* pllOut) {
  *pllOut = mt::EmMtOpenMode_IsValid(static_cast<int>(llIn)) ? llIn : static_cast<s64>(mt::emMt_OPEN);
  return true;
}

// Resource types 0 and 1 go unchanged; any other is emResourceType_None (2).
constexpr TMtValueMap MtMapResourceType = MtMapInRange<0, 1, 2>;

#endif  // MTCONVERT_MTCONVMAPS_H
