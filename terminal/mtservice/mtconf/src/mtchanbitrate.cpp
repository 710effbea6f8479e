/*
 * Computes how a call's send total is divided, working only on the slot copies it is handed. The
 * audio part comes off the total first, MtSndVidPart turns the rest into the video part,
 * MtAllocVidRation writes percentages into the slots, and MtShareRate or MtAdjustOneRate turns a
 * percentage into a rate. The order matters because each step uses what the one before produced.
 * MtBweDecide starts from the same percentages and video part; in the slots it changes only the
 * estimate, and it returns the rates for the caller to set.
 */
#include "mtchanbitrate.h"

#include <algorithm>
#include <functional>

namespace {

// The cap comes before the narrowing: 70000 becomes 8192, where a bare cast to 16 bits would wrap
// to 4464.
u16 CapRate(u32 dwRate) { return static_cast<u16>(std::min<u32>(dwRate, MT_CHAN_MAX_BITRATE)); }
u32 CapRation(u32 dwRation) { return std::min<u32>(dwRation, 100); }

u32 Connected(const TMtSndVidSlot* patSlot) {
  u32 n = 0;
  for (u32 i = 0; i < MT_CHAN_MAX_PER_TYPE; i++) n += patSlot[i].bConnected ? 1 : 0;
  return n;
}

void GiveEach(TMtSndVidSlot* patSlot, u32 dwRation) {
  for (u32 i = 0; i < MT_CHAN_MAX_PER_TYPE; i++)
    if (patSlot[i].bConnected) patSlot[i].dwRation = CapRation(dwRation);
}

// P is slot 0 of patPri; the others are every other connected slot of both kinds.
void PrioritySplit(TMtSndVidSlot* patPri, TMtSndVidSlot* patOther, u32 n, u32 dwPct) {
  TMtSndVidSlot& tP = patPri[0];
  // Without P no slot is preferred and dwPct is not used: three connected slots get 100 / 3 = 33
  // each, and the odd percent is not handed out.
  if (!tP.bConnected) {
    tP.dwRation = 0;
    GiveEach(patPri, 100 / n);
    GiveEach(patOther, 100 / n);
    return;
  }
  // The cap on dwPct keeps the subtraction from wrapping below zero, and n == 1 is taken out
  // because n - 1 is the divisor. With n = 3 and 70 percent the others get 30 / 2 = 15 each.
  const u32 dwOther = n == 1 ? 0 : (100 - CapRation(dwPct)) / (n - 1);
  // This call overwrites P as well, so P's own percentage has to be assigned after it.
  GiveEach(patPri, dwOther);
  GiveEach(patOther, dwOther);
  tP.dwRation = n == 1 ? 100 : CapRation(dwPct);
}

void PriorityAlloc(const TRationRule& tRule, bool bMulti, u16 wTotal, TMtSndVidSlot* patPri,
                   TMtSndVidSlot* patOther) {
  const u32 nPri = Connected(patPri);
  const u32 nOther = Connected(patOther);
  const u32 n = nPri + nOther;
  // nOther is at least 1 here, because MtAllocVidRation returns early when no slot is connected.
  if (nPri == 0) {
    GiveEach(patOther, 100 / nOther);
    return;
  }
  if (!bMulti) {
    // At or below the low mark the slots keep the percentages they already have. With the
    // TRationRule defaults a total of 200 gives P 70 percent and a total of 300 gives it 50.
    if (wTotal <= tRule.dwLow) return;
    PrioritySplit(patPri, patOther, n, wTotal <= tRule.dwHigh ? tRule.dwFirstInBand : tRule.dwFirstAbove);
    return;
  }
  if (wTotal <= tRule.dwMultiLow) return;
  if (wTotal <= tRule.dwMultiHigh) {
    PrioritySplit(patPri, patOther, n, tRule.dwMultiFirst);
    return;
  }
  GiveEach(patPri, 100 / n);
  GiveEach(patOther, 100 / n);
}

// An existing channel that is not connected lends its configured percentage to the connected ones
// in equal parts. With main 60 connected and dual stream 40 idle, n is 1 and main gets 60 + 40 =
// 100. A connected slot beyond the end of its configured list keeps its old percentage but still
// counts in n. The 64-bit sums keep large configured values from wrapping before the cap.
void UserDefinedAlloc(const mt::TVidBitRationCfg& tCfg, TMtSndVidSlots* ptSlots, u32 n) {
  struct Kind {
    TMtSndVidSlot* patSlot;
    const google::protobuf::RepeatedField<u32>& lst;
  };
  const Kind akKind[] = {{ptSlots->atMain, tCfg.main_ration()}, {ptSlots->atAss, tCfg.ass_ration()}};
  u64 qwUnused = 0;
  for (const Kind& k : akKind) {
    const u32 dwLen = std::min<u32>(static_cast<u32>(k.lst.size()), MT_CHAN_MAX_PER_TYPE);
    for (u32 i = 0; i < dwLen; i++)
      if (k.patSlot[i].bExists && !k.patSlot[i].bConnected) qwUnused += k.lst.Get(i);
  }
  const u64 qwExtra = qwUnused / n;
  for (const Kind& k : akKind) {
    const u32 dwLen = std::min<u32>(static_cast<u32>(k.lst.size()), MT_CHAN_MAX_PER_TYPE);
    for (u32 i = 0; i < dwLen; i++)
      if (k.patSlot[i].bConnected) k.patSlot[i].dwRation = static_cast<u32>(std::min<u64>(k.lst.Get(i) + qwExtra, 100));
  }
}

}  // namespace

u16 MtSndAudShare(u16 wTotal) {
  if (wTotal == 0) return 0;
  if (wTotal <= 384) return 64;
  if (wTotal <= 768) return 128;
  return 192;
}

u16 MtSndAudTotal(u16 wTotal, u32 dwAudNum, u32 dwAssAudNum) {
  return static_cast<u16>(MtSndAudShare(wTotal) * dwAudNum + MtSndAudShare(wTotal) * dwAssAudNum);
}

u16 MtSndVidPart(u16 wTotal, u16 wAud, u16 wPrev) {
  // A total of 1024 with 192 for audio leaves 832; a total of 100 with 64 leaves 36, which becomes
  // 0.
  const u16 wVid = wAud < wTotal ? static_cast<u16>(wTotal - wAud) : wPrev;
  return wVid < MT_CHAN_MIN_VID_BITRATE ? 0 : CapRate(wVid);
}

void MtAllocVidRation(u32 emStrategy, const TRationRule& tRule, bool bMulti, u16 wTotal,
                      const mt::TVidBitRationCfg& tCfg, TMtSndVidSlots* ptSlots) {
  const u32 n = Connected(ptSlots->atMain) + Connected(ptSlots->atAss);
  // This return also protects the divisions by n in the strategies below.
  if (n == 0) return;
  switch (emStrategy) {
    case mt::EmUserDefined:
      UserDefinedAlloc(tCfg, ptSlots, n);
      break;
    case mt::EmAssVidPri:
      PriorityAlloc(tRule, bMulti, wTotal, ptSlots->atAss, ptSlots->atMain);
      break;
    case mt::EmMainVidPri:
      PriorityAlloc(tRule, bMulti, wTotal, ptSlots->atMain, ptSlots->atAss);
      break;
    default:
      break;
  }
}

namespace {
u16 Share(const TMtSndVidSlot& tSlot, u16 wVidPart) {
  u16 wShare = CapRate(CapRation(tSlot.dwRation) * static_cast<u32>(wVidPart) / 100);
  if (tSlot.wChanMax != 0 && tSlot.wChanMax < wShare) wShare = tSlot.wChanMax;
  return wShare;
}
}  // namespace

bool MtShareRate(const TMtSndVidSlot& tSlot, u16 wVidPart, u16* pwRate) {
  // *pwRate is not written in this case, so the caller must test the result before using it.
  if (tSlot.wPeer == 0) return false;
  *pwRate = std::min(Share(tSlot, wVidPart), tSlot.wPeer);
  return true;
}

u16 MtAdjustOneRate(const TMtSndVidSlot& tSlot, u16 wVidPart) {
  // A peer rate of 0 gives 0 here, where MtShareRate would leave the channel alone.
  u16 wRate = std::min(Share(tSlot, wVidPart), tSlot.wPeer);
  if (tSlot.wMedianet != 0) wRate = std::min(wRate, tSlot.wMedianet);
  return wRate;
}

TMtBweResult MtBweDecide(const mt::TCodecBweStatus& tStatus, u16 wVidPart, TMtSndVidSlots* ptSlots) {
  TMtBweResult tRes;
  struct Pass {
    bool bAss;
    const google::protobuf::RepeatedPtrField<mt::TVidBweStatus>& lst;
  };
  auto slotOf = [ptSlots](bool bAss, const mt::TVidBweStatus& t) -> TMtSndVidSlot* {
    const u32 dwIdx = static_cast<u32>(t.vid_enc_id());
    if (dwIdx >= MT_CHAN_MAX_PER_TYPE) return nullptr;
    TMtSndVidSlot* pt = bAss ? &ptSlots->atAss[dwIdx] : &ptSlots->atMain[dwIdx];
    return pt->bExists && pt->bConnected ? pt : nullptr;
  };
  // Collect: main statuses first.
  std::vector<u32> vecQwid;
  std::vector<bool> vecUp;
  for (const Pass& p : {Pass{false, tStatus.main_vid_enc_status()}, Pass{true, tStatus.ass_vid_enc_status()}}) {
    for (const mt::TVidBweStatus& t : p.lst) {
      const TMtSndVidSlot* pt = slotOf(p.bAss, t);
      if (pt == nullptr || t.receiver_size() != 1) continue;
      // One refusing receiver ends the whole answer before bRearm is set and before any slot is
      // written.
      if (!t.receiver(0).is_enable()) {
        tRes.bPeerNoAdjust = true;
        tRes.bPeerNoAdjustAss = p.bAss;
        return tRes;
      }
      vecQwid.push_back(t.receiver(0).qwid());
      vecUp.push_back(t.receiver(0).bitrate() >= pt->wCur);
    }
  }
  tRes.bRearm = true;
  // If no two neighbours differ, all entries are equal; a list of none or one is never mixed.
  const bool bQwidMixed = std::adjacent_find(vecQwid.begin(), vecQwid.end(), std::not_equal_to<u32>()) != vecQwid.end();
  const bool bUpMixed = std::adjacent_find(vecUp.begin(), vecUp.end(), std::not_equal_to<bool>()) != vecUp.end();
  if (bQwidMixed || bUpMixed) {
    tRes.bMixed = true;
    return tRes;
  }
  // Adjust: dual streams first.
  for (const Pass& p : {Pass{true, tStatus.ass_vid_enc_status()}, Pass{false, tStatus.main_vid_enc_status()}}) {
    for (const mt::TVidBweStatus& t : p.lst) {
      TMtSndVidSlot* pt = slotOf(p.bAss, t);
      if (pt == nullptr || t.receiver_size() < 1) continue;
      const u16 wRecv = CapRate(t.receiver(0).bitrate());
      pt->wMedianet = wRecv;
      const u16 wLimit = CapRate(CapRation(pt->dwRation) * static_cast<u32>(wVidPart) / 100);
      const u16 wMax = pt->wPeer;
      // The estimate is already stored in the slot at this point, and entries listed earlier stay
      // in vecSet for the caller to apply.
      if (wMax == 0 || wLimit == 0) {
        tRes.bZeroLimit = true;
        return tRes;
      }
      const u32 dwIdx = static_cast<u32>(t.vid_enc_id());
      // A raise is bounded by the share and the peer, a cut by the peer and the 64 floor. With
      // wCur 500, wLimit 582 and wMax 8192, an estimate of 800 sets 582, one of 40 sets 64, and
      // one of 500 lists nothing.
      if (wRecv > pt->wCur) {
        tRes.vecSet.push_back({p.bAss, dwIdx, std::min({wRecv, wLimit, wMax})});
      } else if (wRecv < pt->wCur) {
        tRes.vecSet.push_back(
            {p.bAss, dwIdx, std::max<u16>(MT_CHAN_MIN_VID_BITRATE, std::min(wRecv, wMax))});
      }
    }
  }
  return tRes;
}
