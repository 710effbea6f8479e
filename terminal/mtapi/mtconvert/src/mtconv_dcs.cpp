// Data-conference and whiteboard records.
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structdcs.pb.h"

namespace {

// Terminal types 9 and above (as unsigned) are sent as emTypeButt and read as 255.
constexpr TMtValueMap MtMapDcsTypeOut = MtMapInRange<0, 8, 9>;

constexpr TMtValueMap MtMapDcsTypeIn = MtMapInRange<0, 8, 255>;

// emConfModeManage stays, any other mode is sent as emConfModeAuto and read as manage.
constexpr TMtValueMap MtMapDcsConfModeOut = MtMapIfEquals<1, 1, 2>;

constexpr TMtValueMap MtMapDcsConfModeIn = MtMapIfEquals<2, 2, 1>;

constexpr TMtValueMap MtMapDcsOneOrZero = MtMapIfEquals<1, 1, 0>;

// Image states 7 and above become emImageStateInit.
constexpr TMtValueMap MtMapWbImageState = MtMapInRange<0, 6, 4>;

// Connect errors 2 to 6 stay, any other is emConfSuccess.
constexpr TMtValueMap MtMapDcsConnectErr = MtMapInRange<2, 6, 1>;

bool MtMapDcsRejectReason(s64 llIn, s64* pllOut) {
  *pllOut = (llIn >= 0 && llIn <= 5) ? llIn + 1 : 7;  // emRejectJoinConf_end
  return true;
}

}  // namespace

#define MTCONV_FAMILY "mtconvert/rec/dcs.def"
#include "mtconvtables.inc"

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

#include "mtconvoverloads.inc"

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
