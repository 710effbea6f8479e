// Device, media-port and recording records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/device.def"
#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/device.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

BOOL32 CConvertTool::Proto2Struct(const mt::TFxoState* ptMsg, s32* pnFxoState) {
  if (ptMsg == nullptr || pnFxoState == nullptr) {
    return 0;
  }
  *pnFxoState = ptMsg->emfxo_state();
  return 1;
}

BOOL32 CConvertTool::Struct2Proto(const s32* pnFxoState, mt::TFxoState* ptMsg) {
  if (ptMsg == nullptr || pnFxoState == nullptr || !mt::EmFxoState_IsValid(*pnFxoState)) {
    return 0;
  }
  ptMsg->set_emfxo_state(static_cast<mt::EmFxoState>(*pnFxoState));
  return 1;
}
