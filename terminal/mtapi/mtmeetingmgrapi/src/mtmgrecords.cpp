#include "mtmeetingmgrapi/mtmgrecords.h"

#include <cstddef>

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtmeetingmgrapi/rec/mgrecords.def"
#undef MTREC_PASS

#define MTREC_PASS MTREC_PASS_LIST
#include "mtconvert/mtrecx.h"
namespace {
const TMtRecordDesc* const kDescs[] = {
#include "mtmeetingmgrapi/rec/mgrecords.def"
};
}  // namespace
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

u32 MtMgRecordDescNum() { return static_cast<u32>(sizeof kDescs / sizeof kDescs[0]); }

const TMtRecordDesc* MtMgRecordDescAt(u32 dwIndex) { return dwIndex < MtMgRecordDescNum() ? kDescs[dwIndex] : nullptr; }
