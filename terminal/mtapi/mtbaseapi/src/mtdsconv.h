// The converters as the data share calls them: CConvertTool's, and for the
// four records that carry one value the converter of that value.
#ifndef MTBASEAPI_SRC_MTDSCONV_H
#define MTBASEAPI_SRC_MTDSCONV_H

#include "mtapipb.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtconvert/mtconverttool.h"

// Gives the data share one pair of names for turning a message into its record and back, with the
// source first and the target second. The templates hand both pointers to CConvertTool unchanged.
// For records that wrap a single value, plain overloads pass the address of that member; overload
// resolution prefers them to an equally good template, so callers need no special case.
template <class M, class R>
inline BOOL32 MtDsP2S(const M* ptMsg, R* ptRec) {
  return CConvertTool::Proto2Struct(ptMsg, ptRec);
}
template <class R, class M>
inline BOOL32 MtDsS2P(const R* ptRec, M* ptMsg) {
  return CConvertTool::Struct2Proto(ptRec, ptMsg);
}
// CConvertTool converts this message to the bare value, so the record is opened here.
inline BOOL32 MtDsP2S(const mt::TMtSipCfg* ptMsg, TMtSipCfg_Api* ptRec) {
  return CConvertTool::Proto2Struct(ptMsg, &ptRec->bEnableBfcp);
}
inline BOOL32 MtDsS2P(const TMtSipCfg_Api* ptRec, mt::TMtSipCfg* ptMsg) {
  return CConvertTool::Struct2Proto(&ptRec->bEnableBfcp, ptMsg);
}
inline BOOL32 MtDsP2S(const mt::TMTResizeMode* ptMsg, TMTResizeMode_Api* ptRec) {
  return CConvertTool::Proto2Struct(ptMsg, &ptRec->emResizeMode);
}
inline BOOL32 MtDsS2P(const TMTResizeMode_Api* ptRec, mt::TMTResizeMode* ptMsg) {
  return CConvertTool::Struct2Proto(&ptRec->emResizeMode, ptMsg);
}
inline BOOL32 MtDsP2S(const mt::TMobileDataWorkMode* ptMsg, TMobileDataWorkMode_Api* ptRec) {
  return CConvertTool::Proto2Struct(ptMsg, &ptRec->bEnable);
}
inline BOOL32 MtDsS2P(const TMobileDataWorkMode_Api* ptRec, mt::TMobileDataWorkMode* ptMsg) {
  return CConvertTool::Struct2Proto(&ptRec->bEnable, ptMsg);
}

#endif  // MTBASEAPI_SRC_MTDSCONV_H
