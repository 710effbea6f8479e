// The send bitrate budget of a call as plain arithmetic: the audio part, the
// video part, the sharing of the video part among the send video and send
// dual-stream video channels by strategy, and the bandwidth-estimation
// step. The channel manager copies its channels into slots, runs these and
// applies the results with the channels' SetBitrate; nothing here posts or
// logs, so each rule can be checked on its own.
//
// Bitrates are kbit/s, never above MT_CHAN_MAX_BITRATE; rations are percent,
// never above 100.
//
// Threads: any; no state.
#ifndef MTSERVICE_MTCONF_SRC_MTCHANBITRATE_H
#define MTSERVICE_MTCONF_SRC_MTCHANBITRATE_H

#include <vector>

#include "mtservice/mtsrvmodule.h"
#include "structcfg.pb.h"
#include "structmp.pb.h"

#define MT_CHAN_MAX_BITRATE 8192u
// Channels per type.
#define MT_CHAN_MAX_PER_TYPE 5u
// Below this a video part is no part at all.
#define MT_CHAN_MIN_VID_BITRATE 64u

// Thresholds and percentages of a priority strategy.
struct TRationRule {
  u32 dwLow = 64;
  u32 dwHigh = 256;
  u32 dwFirstInBand = 70;
  u32 dwFirstAbove = 50;
  u32 dwMultiLow = 64;
  u32 dwMultiHigh = 768;
  u32 dwMultiFirst = 40;
};

// One send video or send dual-stream video channel as the budget sees it.
struct TMtSndVidSlot {
  bool bExists = false;
  bool bConnected = false;
  u32 dwRation = 0;
  u16 wChanMax = 0;  // chan_max_bitrate of the negotiated parameters; 0: no cap
  u16 wCur = MT_CHAN_MAX_BITRATE;
  u16 wPeer = MT_CHAN_MAX_BITRATE;
  u16 wMedianet = MT_CHAN_MAX_BITRATE;
};

// The channels of the two kinds, index 0 to MT_CHAN_MAX_PER_TYPE - 1.
struct TMtSndVidSlots {
  TMtSndVidSlot atMain[MT_CHAN_MAX_PER_TYPE];
  TMtSndVidSlot atAss[MT_CHAN_MAX_PER_TYPE];
};

// The share of one connected audio channel for a send total.
u16 MtSndAudShare(u16 wTotal);
// The audio part: the share per connected send audio and send dual-stream
// audio channel.
u16 MtSndAudTotal(u16 wTotal, u32 dwAudNum, u32 dwAssAudNum);
// The video part: the total less the audio part; the previous part when the
// audio takes it all; 0 below MT_CHAN_MIN_VID_BITRATE.
u16 MtSndVidPart(u16 wTotal, u16 wAud, u16 wPrev);

// Shares the video among the connected slots by strategy (EmVidRationStrategy):
// writes dwRation of the slots it gives a percentage; the others keep theirs.
// bMulti: several video streams are sent (the multi thresholds apply).
void MtAllocVidRation(u32 emStrategy, const TRationRule& tRule, bool bMulti, u16 wTotal,
                      const mt::TVidBitRationCfg& tCfg, TMtSndVidSlots* ptSlots);

// The bitrate a connected slot gets from its ration: false when the peer's
// flow control is 0 and the channel is left alone.
bool MtShareRate(const TMtSndVidSlot& tSlot, u16 wVidPart, u16* pwRate);
// The bitrate of one slot after a flow control: the share bounded by the
// channel's cap, the peer's rate and the estimated rate, where 0 in the
// cap or the estimate means no bound.
u16 MtAdjustOneRate(const TMtSndVidSlot& tSlot, u16 wVidPart);

// What an estimation answer asks of one slot.
struct TMtBweSet {
  bool bAss;
  u32 dwIndex;
  u16 wRate;
};
struct TMtBweResult {
  bool bRearm = false;        // arm the estimation poll again
  bool bMixed = false;        // receivers or directions differ: nothing adjusted
  bool bPeerNoAdjust = false; // a receiver does not take adjustment
  bool bPeerNoAdjustAss = false;  // ... and it is a dual stream's
  bool bZeroLimit = false;    // a channel with no share or no peer rate ended the pass
  std::vector<TMtBweSet> vecSet;
};
// One estimation answer: writes wMedianet of the slots it reads and lists
// the bitrates to set, dual streams first. Statuses of encoders outside the
// slots are skipped.
TMtBweResult MtBweDecide(const mt::TCodecBweStatus& tStatus, u16 wVidPart, TMtSndVidSlots* ptSlots);

#endif  // MTSERVICE_MTCONF_SRC_MTCHANBITRATE_H
