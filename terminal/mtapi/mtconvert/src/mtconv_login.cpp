// Sign-in, management, recording server, call-control and capability records.
#include "enum.pb.h"
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

using google::protobuf::Message;

namespace {

constexpr u32 kPresetMax = 128;
constexpr u32 kPresetIndexMax = 127;

// Presets with an index above 127 are not kept; the count says how many were.
BOOL32 MtHookPresetsP2S(const Message& tMsg, u8* pbyRec, const TMtFieldRow&) {
  const auto& tCfg = static_cast<const mt::TMTAllPreSetNameInfoCfg&>(tMsg);
  auto* ptRec = reinterpret_cast<TMTAllPreSetNameInfoCfg_Api*>(pbyRec);
  u32 dwNum = 0;
  for (const mt::TMTPreSetNameInfo& tPreset : tCfg.preset_name_info()) {
    if (dwNum >= kPresetMax) {
      break;
    }
    if (tPreset.pre_set_index() > kPresetIndexMax) {
      continue;
    }
    if (!MtConvP2S(g_tMtDesc_TMTPreSetNameInfo_Api, &tPreset, &ptRec->atPresetNameInfo[dwNum])) {
      return 0;
    }
    ++dwNum;
  }
  ptRec->wPresetNameInfoNum = static_cast<u16>(dwNum);
  return 1;
}

void AddDecodeIndexes(google::protobuf::RepeatedField<u32>* ptList, u32 dwNum) {
  for (u32 i = 0; i < dwNum; ++i) {
    ptList->Add(i);
  }
}

}  // namespace

#define MTCONV_FAMILY "mtconvert/rec/login.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"

BOOL32 CConvertTool::Proto2Struct(const mt::TMtSipCfg* ptMsg, BOOL32* pbEnableBfcp) {
  return MtConvValueP2S(ptMsg, "enable_bfcp", emMtMemberBool, pbEnableBfcp);
}

BOOL32 CConvertTool::Struct2Proto(const BOOL32* pbEnableBfcp, mt::TMtSipCfg* ptMsg) {
  return MtConvValueS2P(pbEnableBfcp, emMtMemberBool, ptMsg, "enable_bfcp");
}

BOOL32 CConvertTool::Proto2Struct(const mt::TMTResizeMode* ptMsg, s32* pnResizeMode) {
  return MtConvValueP2S(ptMsg, "emResizeMode", emMtMemberEnum, pnResizeMode);
}

BOOL32 CConvertTool::Struct2Proto(const s32* pnResizeMode, mt::TMTResizeMode* ptMsg) {
  return MtConvValueS2P(pnResizeMode, emMtMemberEnum, ptMsg, "emResizeMode");
}

// Vendor 2, both capability sets, and one decode combination that indexes
// the receive set's first main audio, main video and second video lists.
BOOL32 CConvertTool::Struct2Proto(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv,
                                  mt::TMtCap* ptMsg) {
  if (ptMsg == nullptr || ptSend == nullptr || ptRecv == nullptr) {
    return 0;
  }
  ptMsg->set_vendor(2);
  if (!MtConvS2P(g_tMtDesc_TMtSendCap_Api, ptSend, ptMsg->mutable_send_cap()) ||
      !MtConvS2P(g_tMtDesc_TMtRecvCap_Api, ptRecv, ptMsg->mutable_recv_cap())) {
    return 0;
  }
  const u32 dwAud = ptRecv->dwMainAudNum > 0 ? std::min<u32>(ptRecv->atMainAud[0].dwAudListNum, 16) : 0;
  const u32 dwVid = ptRecv->dwMainVidNum > 0 ? std::min<u32>(ptRecv->atMainVid[0].dwVidListNum, 16) : 0;
  const u32 dwAss = ptRecv->dwAssVidNum > 0 ? std::min<u32>(ptRecv->atAssVid[0].dwVidListNum, 16) : 0;
  mt::TDecSimuCap* ptSimu = ptMsg->mutable_recv_cap()->mutable_h323_dec_cap()->add_dec_simu_cap();
  AddDecodeIndexes(ptSimu->mutable_aud_list(), dwAud);
  AddDecodeIndexes(ptSimu->mutable_main_vid_list(), dwVid);
  AddDecodeIndexes(ptSimu->mutable_ass_vid_list(), dwAss);
  return 1;
}
