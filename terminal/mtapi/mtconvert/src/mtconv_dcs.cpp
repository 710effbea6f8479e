// Data-conference and whiteboard records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structdcs.pb.h"

namespace {

bool MtMapDcsTypeOut(s64 llIn, s64* pllOut) {
  *pllOut = static_cast<u32>(llIn) >= 9 ? 9 : llIn;  // emTypeButt
  return true;
}

bool MtMapDcsTypeIn(s64 llIn, s64* pllOut) {
  *pllOut = static_cast<u32>(llIn) >= 9 ? 255 : llIn;
  return true;
}

bool MtMapDcsConfModeOut(s64 llIn, s64* pllOut) {
  *pllOut = llIn == 1 ? 1 : 2;  // emConfModeManage, else emConfModeAuto
  return true;
}

bool MtMapDcsConfModeIn(s64 llIn, s64* pllOut) {
  *pllOut = llIn == 2 ? 2 : 1;
  return true;
}

bool MtMapDcsOneOrZero(s64 llIn, s64* pllOut) {
  *pllOut = llIn == 1 ? 1 : 0;
  return true;
}

bool MtMapWbImageState(s64 llIn, s64* pllOut) {
  *pllOut = static_cast<u32>(llIn) >= 7 ? 4 : llIn;  // emImageStateInit
  return true;
}

bool MtMapDcsConnectErr(s64 llIn, s64* pllOut) {
  *pllOut = (llIn >= 2 && llIn <= 6) ? llIn : 1;  // emConfSuccess
  return true;
}

bool MtMapDcsRejectReason(s64 llIn, s64* pllOut) {
  *pllOut = (llIn >= 0 && llIn <= 5) ? llIn + 1 : 7;  // emRejectJoinConf_end
  return true;
}

}  // namespace

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/dcs.def"

MT_VIEW(TDCSSetUserRole, TDCSMemberInfo_Api, TDCSSetUserRole, S2P)
  MT_TEXT(achConfE164, 65, "confe164")
  MT_CNT32(dwUserNum)
  MT_RECS(atUser, TDCSConfUserInfo_Api, 193, "userlist", dwUserNum)
MT_VIEW_END(TDCSSetUserRole, TDCSMemberInfo_Api)

MT_VIEW(TDCSOperator, TDCSMemberInfo_Api, TDCSOperator, S2P)
  MT_TEXT(achConfE164, 65, "confe164")
  MT_CNT32(dwUserNum)
  MT_RECS(atUser, TDCSConfUserInfo_Api, 193, "operlist", dwUserNum)
MT_VIEW_END(TDCSOperator, TDCSMemberInfo_Api)

MT_VIEW(TDCSUserRole, TDCSMemberInfo_Api, TDCSUserRole, S2P)
  MT_TEXT(achConfE164, 65, "confe164")
  MT_CNT32(dwUserNum)
  MT_RECS(atUser, TDCSConfUserInfo_Api, 193, "userinfolist", dwUserNum)
MT_VIEW_END(TDCSUserRole, TDCSMemberInfo_Api)

MT_VIEW(TDCSWbAddSubPageInfo, TDCSWbTabPageIdInfo_Api, TDCSWbAddSubPageInfo, BOTH)
  MT_TEXT(achTabId, 65, "tabid")
  MT_U32(dwNumber, "subpagecount")
MT_VIEW_END(TDCSWbAddSubPageInfo, TDCSWbTabPageIdInfo_Api)

MT_VIEW(TDCSWbSwitchPageInfo, TDCSWbTabPageIdInfo_Api, TDCSWbSwitchPageInfo, BOTH)
  MT_TEXT(achTabId, 65, "tabid")
  MT_U32(dwNumber, "subpageid")
MT_VIEW_END(TDCSWbSwitchPageInfo, TDCSWbTabPageIdInfo_Api)

MT_VIEW(TDCSWbZoomInfo, TDCSWbTabPageIdInfo_Api, TDCSWbZoomInfo, BOTH)
  MT_TEXT(achTabId, 65, "tabid")
  MT_U32(dwNumber, "zoom")
MT_VIEW_END(TDCSWbZoomInfo, TDCSWbTabPageIdInfo_Api)

#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/dcs.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

BOOL32 CConvertTool::Struct2Proto(const TDCSMemberInfo_Api* ptRec, mt::TDCSSetUserRole* ptMsg) {
  return MtConvS2P(g_tMtDesc_TDCSSetUserRole, ptRec, ptMsg);
}

BOOL32 CConvertTool::Struct2Proto(const TDCSMemberInfo_Api* ptRec, mt::TDCSOperator* ptMsg) {
  return MtConvS2P(g_tMtDesc_TDCSOperator, ptRec, ptMsg);
}

BOOL32 CConvertTool::Struct2Proto(const TDCSMemberInfo_Api* ptRec, mt::TDCSUserRole* ptMsg) {
  return MtConvS2P(g_tMtDesc_TDCSUserRole, ptRec, ptMsg);
}

#define MTCONV_TAB_NUMBER(M)                                                           \
  BOOL32 CConvertTool::Proto2Struct(const mt::M* ptMsg, TDCSWbTabPageIdInfo_Api* ptRec) { \
    return MtConvP2S(g_tMtDesc_##M, ptMsg, ptRec);                                     \
  }                                                                                    \
  BOOL32 CConvertTool::Struct2Proto(const TDCSWbTabPageIdInfo_Api* ptRec, mt::M* ptMsg) { \
    return MtConvS2P(g_tMtDesc_##M, ptRec, ptMsg);                                     \
  }
MTCONV_TAB_NUMBER(TDCSWbAddSubPageInfo)
MTCONV_TAB_NUMBER(TDCSWbSwitchPageInfo)
MTCONV_TAB_NUMBER(TDCSWbZoomInfo)
#undef MTCONV_TAB_NUMBER
