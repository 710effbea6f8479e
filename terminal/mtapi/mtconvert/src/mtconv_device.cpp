// Device, media-port and recording records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"

#define MTCONV_FAMILY "mtconvert/rec/device.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"

BOOL32 CConvertTool::Proto2Struct(const mt::TFxoState* ptMsg, s32* pnFxoState) {
  return MtConvValueP2S(ptMsg, "emFxo_state", emMtMemberEnum, pnFxoState);
}

BOOL32 CConvertTool::Struct2Proto(const s32* pnFxoState, mt::TFxoState* ptMsg) {
  return MtConvValueS2P(pnFxoState, emMtMemberEnum, ptMsg, "emFxo_state");
}
