// System service, display and device configuration records.
#include "enum.pb.h"
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"

namespace {

// A record's start mode is 0 (from a library) or 1 (as a process); the
// service numbers them emSysStartMod_By_Dll (1) and emSysStartMod_By_Process
// (2), the user interface's message 0 and 1. Towards the record the family's
// value functions map them; a value they refuse leaves the member as it was.
template <BOOL32 (*pfFunc)(const u32*, u32*)>
bool MtMapThrough(s64 llIn, s64* pllOut) {
  const u32 dwSrc = static_cast<u32>(llIn);
  u32 dwDst = 0;
  if (!pfFunc(&dwSrc, &dwDst)) {
    return false;
  }
  *pllOut = dwDst;
  return true;
}

constexpr TMtValueMap MtMapStartModFromService = MtMapThrough<CConvertTool::StartModeFromService>;
constexpr TMtValueMap MtMapStartModToService = MtMapIfEquals<1, 2, 1>;
constexpr TMtValueMap MtMapStartModFromUI = MtMapThrough<CConvertTool::StartModeFromUI>;
constexpr TMtValueMap MtMapStartModToUI = MtMapIfEquals<1, 1, 0>;

}  // namespace

#define MTCONV_FAMILY "mtconvert/rec/syscfg.def"
#include "mtconvtables.inc"

MT_VIEW(TServiceInfoFromUI, TServiceDefInfo_Api, TServiceInfoFromUI, BOTH)
  MT_U32(dwIndex, "mtaid")
  MT_TEXT(achPath, 257, "path")
  MT_TEXT(achSysAlias, 65, "sysalias")
  MT_S32(nStartMod, "startmod", .MapP2S(MtMapStartModFromUI).MapS2P(MtMapStartModToUI))
  MT_TEXT(achSrtFuncName, 65, "srtfuncname")
  MT_TEXT(achEndFuncName, 65, "endfuncname")
MT_VIEW_END(TServiceInfoFromUI, TServiceDefInfo_Api)

MT_VIEW(TMutiTServiceInfo, TMutiTServiceDefInfo_Api, TMutiTServiceInfo, BOTH)
  MT_RECS(atServiceDefInfo, TServiceDefInfo_Api, 64, "tServiceInfo", wServiceDefInfoNum,
          .Refuse(63).Rec(&g_tMtDesc_TServiceInfoFromUI))
  MT_CNT16(wServiceDefInfoNum)
MT_VIEW_END(TMutiTServiceInfo, TMutiTServiceDefInfo_Api)

#include "mtconvoverloads.inc"

BOOL32 CConvertTool::Proto2Struct(const mt::TServiceInfoFromUI* ptMsg, TServiceDefInfo_Api* ptRec) {
  return MtConvP2S(g_tMtDesc_TServiceInfoFromUI, ptMsg, ptRec);
}

BOOL32 CConvertTool::Struct2Proto(const TServiceDefInfo_Api* ptRec, mt::TServiceInfoFromUI* ptMsg) {
  return MtConvS2P(g_tMtDesc_TServiceInfoFromUI, ptRec, ptMsg);
}

BOOL32 CConvertTool::Proto2Struct(const mt::TMutiTServiceInfo* ptMsg, TMutiTServiceDefInfo_Api* ptRec) {
  return MtConvP2S(g_tMtDesc_TMutiTServiceInfo, ptMsg, ptRec);
}

BOOL32 CConvertTool::Struct2Proto(const TMutiTServiceDefInfo_Api* ptRec, mt::TMutiTServiceInfo* ptMsg) {
  return MtConvS2P(g_tMtDesc_TMutiTServiceInfo, ptRec, ptMsg);
}

BOOL32 CConvertTool::StartModeFromUI(const u32* pdwSrc, u32* pdwDst) {
  if (pdwSrc == nullptr || pdwDst == nullptr ||
      (*pdwSrc != mt::emSysStart_By_Dll && *pdwSrc != mt::emSysStart_By_Process)) {
    return 0;
  }
  *pdwDst = *pdwSrc;
  return 1;
}

BOOL32 CConvertTool::StartModeFromService(const u32* pdwSrc, u32* pdwDst) {
  if (pdwSrc == nullptr || pdwDst == nullptr) {
    return 0;
  }
  if (*pdwSrc == mt::emSysStartMod_By_Dll) {
    *pdwDst = 0;
  } else if (*pdwSrc == mt::emSysStartMod_By_Process) {
    *pdwDst = 1;
  } else {
    return 0;
  }
  return 1;
}
