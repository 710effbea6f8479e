// Conference channel, poll scheme and codec statistics records.
#include "enum.pb.h"
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

using google::protobuf::Message;

namespace {

constexpr u32 kChanEntryMax = 20;

// The channels flattened: every entry whose state is not 0, with its
// channel's type and its index within the channel, until 20 are written.
BOOL32 MtHookChannelsP2S(const Message& tMsg, u8* pbyRec, const TMtFieldRow&) {
  const auto& tList = static_cast<const mt::TMutiChanDsInfo&>(tMsg);
  auto* ptRec = reinterpret_cast<TMutiChanDsInfo_Api*>(pbyRec);
  u32 dwNum = 0;
  const int nChans = std::min<int>(tList.chan_info_size(), kChanEntryMax);
  for (int c = 0; c < nChans && dwNum < kChanEntryMax; ++c) {
    const mt::TChanDsInfo& tChan = tList.chan_info(c);
    for (int e = 0; e < tChan.one_chan_info_size() && dwNum < kChanEntryMax; ++e) {
      const mt::TOneChanDSInfo& tEntry = tChan.one_chan_info(e);
      if (tEntry.chan_state() == 0) {
        continue;
      }
      TMTOneChanDSInfo_Api& tOut = ptRec->atChanInfo[dwNum];
      if (!MtConvP2S(g_tMtDesc_TMTOneChanDSInfo_Api, &tEntry, &tOut)) {
        return 0;
      }
      tOut.emChanType = tChan.chan_type();
      tOut.nChanIndex = e;
      ++dwNum;
    }
  }
  ptRec->byChanInfoNum = static_cast<u8>(dwNum);
  return 1;
}

// Each entry as a channel of its own.
BOOL32 MtHookChannelsS2P(const u8* pbyRec, Message* ptMsg, const TMtFieldRow&) {
  const auto* ptRec = reinterpret_cast<const TMutiChanDsInfo_Api*>(pbyRec);
  auto* ptList = static_cast<mt::TMutiChanDsInfo*>(ptMsg);
  const u32 dwNum = std::min<u32>(ptRec->byChanInfoNum, kChanEntryMax);
  for (u32 i = 0; i < dwNum; ++i) {
    const TMTOneChanDSInfo_Api& tIn = ptRec->atChanInfo[i];
    if (!mt::EmMtChanType_IsValid(tIn.emChanType)) {
      return 0;
    }
    mt::TChanDsInfo* ptChan = ptList->add_chan_info();
    ptChan->set_chan_type(static_cast<mt::EmMtChanType>(tIn.emChanType));
    if (!MtConvS2P(g_tMtDesc_TMTOneChanDSInfo_Api, &tIn, ptChan->add_one_chan_info())) {
      return 0;
    }
  }
  return 1;
}

}  // namespace

#define MTCONV_FAMILY "mtconvert/rec/channel.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"
