// Common, conference-state and call records.
#include "enum.pb.h"
#include <cstdint>

#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"
#include "structmp.pb.h"

using google::protobuf::Message;

namespace {

bool MtMapRollSpeed(s64 llIn, s64* pllOut) {
  *pllOut = llIn;
  return mt::EmRollMsgSpeed_IsValid(static_cast<int>(llIn));
}

// Modes 1 (control: the record's style) and 2 (automatic: style 1) carry a
// style; the other modes none.
BOOL32 MtHookVmpStyle(const u8* pbyRec, Message* ptMsg, const TMtFieldRow& tRow) {
  static_assert(offsetof(TMtVmpParam_Api, emVmpMode) == offsetof(TMtCustomVmpParam_Api, emVmpMode),
                "both video mix records keep the mode at the same place");
  s32 nMode;
  s32 nStyle;
  std::memcpy(&nMode, pbyRec + offsetof(TMtVmpParam_Api, emVmpMode), sizeof nMode);
  std::memcpy(&nStyle, pbyRec + tRow.dwOffset, sizeof nStyle);
  auto* ptParam = static_cast<mt::TMtVmpParam*>(ptMsg);
  if (nMode == mt::emMt_VMP_MODE_CTRL) {
    if (!mt::EmMtVmpStyle_IsValid(nStyle)) {
      return 0;
    }
    ptParam->set_vmp_style(static_cast<mt::EmMtVmpStyle>(nStyle));
  } else if (nMode == mt::emMt_VMP_MODE_AUTO) {
    ptParam->set_vmp_style(mt::emMt_VMP_STYLE_DYNAMIC);
  }
  return 1;
}

void AddAlias(TMultMtAlias_Api* ptAlias, s32 nType, const std::string& strText) {
  if (ptAlias->byAliasNum >= 10) {
    return;
  }
  TMtAlias_Api& tEntry = ptAlias->atAlias[ptAlias->byAliasNum];
  tEntry.emType = nType;
  MtTextToArray(strText, tEntry.achAlias);
  ++ptAlias->byAliasNum;
}

// Only the E.164 (1) and plain (2) aliases of the caller, in order, at most 10.
BOOL32 MtHookMissCallAliases(const Message& tMsg, u8* pbyRec, const TMtFieldRow& tRow) {
  const auto& tCall = static_cast<const mt::TMtCallParam&>(tMsg);
  auto* ptAlias = reinterpret_cast<TMultMtAlias_Api*>(pbyRec + tRow.dwOffset);
  for (const mt::TMtAlias& tEntry : tCall.calling_alias().alias()) {
    if (ptAlias->byAliasNum >= 10) {
      break;
    }
    if (tEntry.type() == mt::emE164 || tEntry.type() == mt::emAlias) {
      AddAlias(ptAlias, tEntry.type(), tEntry.alias());
    }
  }
  return 1;
}

// A non-empty e164 as an alias of type 1, then a non-empty alias as type 2,
// each appended after the entries the record holds.
BOOL32 MtHookEntityAliases(const Message& tMsg, u8* pbyRec, const TMtFieldRow& tRow) {
  const auto& tInfo = static_cast<const mt::TMtInfo&>(tMsg);
  auto* ptAlias = reinterpret_cast<TMultMtAlias_Api*>(pbyRec + tRow.dwOffset);
  if (!tInfo.e164().empty()) {
    AddAlias(ptAlias, mt::emE164, tInfo.e164());
  }
  if (!tInfo.alias().empty()) {
    AddAlias(ptAlias, mt::emAlias, tInfo.alias());
  }
  return 1;
}

}  // namespace

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"

MT_VIEW(TNetAddrIpPort, TNetAddr_Api, TNetAddr, NONE)
  MT_U32(dwIp, "ip")
  MT_U32(dwPort, "port")
MT_VIEW_END(TNetAddrIpPort, TNetAddr_Api)

MT_VIEW(TMultiVideoInfoOfTerStatus, TMultiVideoInfo_Api, TTerStatus, NONE)
  MT_RECS(atVideoInfo, TVideoInfo_Api, 8, "videoinfo", dwVideoInfoNum)
  MT_CNT32(dwVideoInfoNum)
MT_VIEW_END(TMultiVideoInfoOfTerStatus, TMultiVideoInfo_Api)

#define MTCONV_FAMILY "mtconvert/rec/base.def"
#include "mtconvtables.inc"

MT_VIEW(TMtAssRcvVidStatus, TMtAssVidStatusList_Api, TMtAssRcvVidStatus, P2S)
  MT_RECS(atAssVidStatus, TAssVidStatus_Api, 3, "ass_vid_rcv", byAssVidStatusNum)
  MT_CNT8(byAssVidStatusNum)
MT_VIEW_END(TMtAssRcvVidStatus, TMtAssVidStatusList_Api)

#include "mtconvoverloads.inc"

BOOL32 CConvertTool::Struct2Proto(u32 dwValue, mt::TU32* ptMsg) {
  return MtConvValueS2P(&dwValue, emMtMemberU32, ptMsg, "value");
}

BOOL32 CConvertTool::Struct2Proto(s32 nValue, mt::TS32* ptMsg) {
  return MtConvValueS2P(&nValue, emMtMemberS32, ptMsg, "value");
}

BOOL32 CConvertTool::Struct2Proto(BOOL32 bValue, mt::TBOOL32* ptMsg) {
  return MtConvValueS2P(&bValue, emMtMemberBool, ptMsg, "value");
}

BOOL32 CConvertTool::Struct2Proto(const char* pchValue, mt::TString* ptMsg) {
  return MtConvTextS2P(pchValue, SIZE_MAX, ptMsg, "value");
}

BOOL32 CConvertTool::Proto2Struct(const mt::TMtAssRcvVidStatus* ptMsg, TMtAssVidStatusList_Api* ptRec) {
  return MtConvP2S(g_tMtDesc_TMtAssRcvVidStatus, ptMsg, ptRec);
}
