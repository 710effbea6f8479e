// The list of every field table, for lookups by name.
#include <cstring>

#include "mtconvert/mtapirecords.h"
#include "mtconvviews.h"

namespace {

// The MTCONV_VIEWS entries come last, so a search from the front meets the entries of the included
// lists before them.
const TMtRecordDesc* const kAllDescs[] = {
#define MTREC_PASS MTREC_PASS_LIST
#include "mtconvert/mtrecx.h"
#include "mtconvert/mtrecfiles.h"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"
#define MTCONV_VIEW_ENTRY(v) &g_tMtDesc_##v,
    MTCONV_VIEWS(MTCONV_VIEW_ENTRY)
#undef MTCONV_VIEW_ENTRY
};

}  // namespace

u32 MtRecordDescNum() { return static_cast<u32>(sizeof(kAllDescs) / sizeof(kAllDescs[0])); }

// Valid indexes run from 0 to MtRecordDescNum() - 1; any other gives nullptr.
const TMtRecordDesc* MtRecordDescAt(u32 dwIndex) {
  return dwIndex < MtRecordDescNum() ? kAllDescs[dwIndex] : nullptr;
}

// Compares whole names, case included, and returns the first match in array order.
const TMtRecordDesc* MtFindRecordDesc(const char* pchName) {
  if (pchName == nullptr) {
    return nullptr;
  }
  for (const TMtRecordDesc* ptDesc : kAllDescs) {
    if (std::strcmp(ptDesc->pchName, pchName) == 0) {
      return ptDesc;
    }
  }
  return nullptr;
}
