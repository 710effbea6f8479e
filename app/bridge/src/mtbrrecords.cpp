#include "bridge/mtbrrecords.h"

#include <cstddef>

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "bridge/rec/bridge.def"
#include "bridge/rec/bridgeapi.def"
#undef MTREC_PASS

#define MTREC_PASS MTREC_PASS_LIST
#include "mtconvert/mtrecx.h"
namespace {
const TMtRecordDesc* const kDescs[] = {
#include "bridge/rec/bridge.def"
#include "bridge/rec/bridgeapi.def"
};
}  // namespace
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

u32 MtBrRecordDescNum() { return static_cast<u32>(sizeof kDescs / sizeof kDescs[0]); }

const TMtRecordDesc* MtBrRecordDescAt(u32 dwIndex) {
  return dwIndex < MtBrRecordDescNum() ? kDescs[dwIndex] : nullptr;
}
