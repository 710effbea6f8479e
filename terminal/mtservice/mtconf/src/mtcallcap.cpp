// CMtCall: the capability set of a call and its adjustments (preferred
// formats first, video bitrates capped, channel numbers, the SIP bandwidth
// split), the assistant-stream resend and the capability dump.
#include <algorithm>

#include "mtcall.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"

namespace {

const char* const kTag = MT_SRV_CONF_LOG_TAG;
// Upper bound on the entries AdjustMainVidCapPri collects for moving. Matches after the fortieth
// are not moved ahead as hits and simply follow in their old order.
constexpr size_t kMaxMatches = 40;

// True only when mtDscGetData returns 0. On failure the message is cleared, so a caller that goes
// on reads default fields and not a half-filled value.
template <class T>
bool ReadKey(const char* pchKey, T* ptOut) {
  if (mtDscGetData(pchKey, ptOut) == 0) return true;
  ptOut->Clear();
  return false;
}

// Looks the number up with the enum's own validity test first, since protobuf gives an empty name
// for a number it does not know. An unknown value is logged as its decimal number instead of a
// blank.
template <class E>
std::string EnumName(int nValue, bool (*pfValid)(int), const std::string& (*pfName)(E)) {
  return pfValid(nValue) ? pfName(static_cast<E>(nValue)) : std::to_string(nValue);
}

// Moves entry i of the repeated field to the front; the ones before it move
// back by one.
template <class R>
void MoveToFront(R* ptList, int i) {
  // Swapping neighbours keeps the order of the entries that are passed over. With i = 2, [a, b, c,
  // d] becomes [c, a, b, d]; a single swap of c and a would also reverse a and b. For i = 0
  // nothing moves.
  for (int j = i; j > 0; j--) ptList->SwapElements(j, j - 1);
}

}  // namespace

// Rebuilds both current sets from the stored capabilities, so the caps and reorderings of an
// earlier call do not add up. Both sets are filled whatever the protocol is, but only the one in
// use is adjusted. The up and down bitrates have to be set before this runs, because the
// adjustments write them into the video entries.
mt::TRpMtCap CMtCall::BuildCapSets() {
  m_tCurSipCap.Clear();
  m_tCurH323Cap = m_tCapList;
  *m_tCurSipCap.add_mt_cap() = m_tCap;
  if (m_emConfProtocol == mt::emsip) AdjustSipCapList();
  if (m_emConfProtocol == mt::em323) AdjustH323CapList();
  // With emsat neither adjustment above has run, so the set goes back exactly as copied from
  // m_tCapList.
  if (m_emConfProtocol == mt::em323 || m_emConfProtocol == mt::emsat) return m_tCurH323Cap;
  if (m_emConfProtocol == mt::emsip) return m_tCurSipCap;
  // Any other protocol yields a set without entries, so a caller has to cope with an mt_cap_size
  // of 0.
  return mt::TRpMtCap();
}

// Puts the preferred video format first in two passes: the first notes the indexes of the matching
// entries, the second moves them. Noting before moving keeps the scan from meeting entries that
// have changed place.
void CMtCall::AdjustMainVidCapPri(mt::TVidCapList* ptList, const mt::TVidPriorParam& tPri) {
  MtLogInfo(kTag, "[CMtCall::AdjustMainVidCapPri] VidPri: vidformat=%s, emPriRes=%s",
            EnumName<mt::EmVidFormat>(tPri.video_format(), mt::EmVidFormat_IsValid, mt::EmVidFormat_Name).c_str(),
            EnumName<mt::EmMtResolution>(tPri.video_res(), mt::EmMtResolution_IsValid, mt::EmMtResolution_Name).c_str());
  MtLogInfo("MDL_MTSERVICE", "[CMtCall::AdjustVidCapPri]nVidCapNum->%d", ptList->vid_list_size());
  // In these cases a matching format is enough and the resolutions inside the entry keep their
  // order. For another format with a fixed resolution, the entry counts only if it offers that
  // resolution, which then goes first inside the entry as well.
  const bool bAll = tPri.video_res() == mt::emMtResAuto || tPri.video_format() == mt::emVH264 ||
                    tPri.video_format() == mt::emVH265;
  std::vector<int> vecHit;
  for (int i = 0; i < ptList->vid_list_size() && vecHit.size() < kMaxMatches; i++) {
    mt::TVidFormatCap* ptFmt = ptList->mutable_vid_list(i);
    if (ptFmt->format() != tPri.video_format()) continue;
    if (bAll) {
      vecHit.push_back(i);
      continue;
    }
    for (int r = 0; r < ptFmt->item_size(); r++) {
      if (ptFmt->item(r).res() != tPri.video_res()) continue;
      // This reorders the resolutions within the entry, not the entries of the list, so the index
      // noted next stays right. The loop must stop after it, since one hit per entry is enough and
      // a second would record i twice.
      MoveToFront(ptFmt->mutable_item(), r);
      vecHit.push_back(i);
      break;
    }
  }
  MtLogInfo("MDL_MTSERVICE", "[CMtCall::AdjustVidCapPri]nNum->%d", static_cast<int>(vecHit.size()));
  // Recorded entries to the front in their order; each move keeps the rest in theirs.
  for (size_t k = 0; k < vecHit.size(); k++) {
    // The noted indexes are ascending and a move shifts only what stands before the hit, so later
    // indexes stay valid. With hits 1 and 3 in [A, B, C, D], the first move gives [B, A, C, D] and
    // the second, stopping at position 1, gives [B, D, A, C].
    for (int j = vecHit[k]; j > static_cast<int>(k); j--) ptList->mutable_vid_list()->SwapElements(j, j - 1);
  }
}

// Moves each match to the front during the scan. That is possible in one pass because a move
// touches nothing behind i. Several matches end up in reverse order: [X, A1, Y, A2] becomes [A2,
// A1, X, Y].
void CMtCall::AdjustAudCapPri(mt::TAudCapList* ptList, const mt::TMTAudioPriorCfg& tPri) {
  for (int i = 0; i < ptList->aud_list_size(); i++) {
    const mt::TAudDes& t = ptList->aud_list(i);
    if (t.format() != tPri.audio_format()) continue;
    // For the two AAC formats the channel count has to match too, as the list may hold the same
    // format with different counts. The sampling frequency of the preference is not compared.
    const bool bAac = t.format() == mt::emAMpegAACLC || t.format() == mt::emAMpegAACLD;
    if (bAac && t.chnl_num() != tPri.aac_channel_num()) continue;
    MoveToFront(ptList->mutable_aud_list(), i);
  }
}

// Lowers bitrates and never raises them. With wRate 2048 an entry of 4096 becomes 2048 and one of
// 1024 stays. A rate of 0 sets every entry to 0.
void CMtCall::LimitVidCapBitrate(mt::TVidCapList* ptList, u16 wRate) {
  for (mt::TVidFormatCap& tFmt : *ptList->mutable_vid_list())
    for (mt::TVidDes& tDes : *tFmt.mutable_item()) tDes.set_max_bitrate(std::min<u32>(tDes.max_bitrate(), wRate));
}

// Gives each capability list a channel number with its index in the upper 16 bits and its kind in
// the lower 16. The second main video send list, index 1 and kind 2, gets 65536 + 2 = 65538. Even
// kinds are sent, odd ones received.
void CMtCall::SetCapAppChan(mt::TMtCap* ptCap) {
  // A generic lambda, because the audio and the video lists are different message types that share
  // only set_app_chan.
  auto number = [](auto* ptRepeated, u32 dwKind) {
    for (int i = 0; i < ptRepeated->size(); i++) ptRepeated->Mutable(i)->set_app_chan((static_cast<u32>(i) << 16) + dwKind);
  };
  mt::TMtSendCap* ptSend = ptCap->mutable_send_cap();
  mt::TMtRecvCap* ptRecv = ptCap->mutable_recv_cap();
  number(ptSend->mutable_main_aud_send_cap(), 0);
  number(ptRecv->mutable_main_aud_recv_cap(), 1);
  number(ptSend->mutable_main_vid_send_cap(), 2);
  number(ptRecv->mutable_main_vid_recv_cap(), 3);
  number(ptSend->mutable_ass_aud_send_cap(), 4);
  number(ptRecv->mutable_ass_aud_recv_cap(), 5);
  number(ptSend->mutable_ass_vid_send_cap(), 6);
  number(ptRecv->mutable_ass_vid_recv_cap(), 7);
  // Runs after the numbering because it overwrites it: lists with these two labels share number 6
  // whatever their index. The one at index 1 would otherwise carry 65542.
  for (mt::TVidCapList& t : *ptSend->mutable_ass_vid_send_cap())
    if (t.vid_lab() == mt::emPcStreamVidLab || t.vid_lab() == mt::emVideoStreamVidLab) t.set_app_chan(6);
}

// Adjusts the entry of each vendor in the H.323 set. The format preferences reorder only the first
// send lists; the receive lists keep their order and get just the bitrate cap and the channel
// numbers.
void CMtCall::AdjustH323CapList() {
  mt::TMTMainVideoPriorCfg tVidPri;
  // A stored preference without entries counts as none. Without the size test, the access to
  // element 0 in the loop would run past the end of the list.
  const bool bVidPri = ReadKey("emMt_Cfg_PriVidPrior", &tVidPri) && tVidPri.video_prior_param_size() > 0;
  mt::TMTAudioPriorCfg tAudPri;
  const bool bAudPri = ReadKey("emMt_Cfg_AudioPrior", &tAudPri);
  for (mt::TMtCap& tCap : *m_tCurH323Cap.mutable_mt_cap()) {
    mt::TMtSendCap* ptSend = tCap.mutable_send_cap();
    mt::TMtRecvCap* ptRecv = tCap.mutable_recv_cap();
    if (ptSend->main_vid_send_cap_size() > 0) {
      if (bVidPri) AdjustMainVidCapPri(ptSend->mutable_main_vid_send_cap(0), tVidPri.video_prior_param(0));
    } else {
      MtLogError(kTag, "[CMtCall::AdjustH323CapList] send vid cap size is 0");
    }
    if (bAudPri && ptSend->main_aud_send_cap_size() > 0) {
      MtLogInfo(kTag, "[CMtCall::AdjustH323CapList] AudPri: audformate=%s, chnl_num=%s,freq=%s",
                EnumName<mt::EmAudFormat>(tAudPri.audio_format(), mt::EmAudFormat_IsValid, mt::EmAudFormat_Name).c_str(),
                EnumName<mt::EmAacChnlNum>(tAudPri.aac_channel_num(), mt::EmAacChnlNum_IsValid, mt::EmAacChnlNum_Name)
                    .c_str(),
                EnumName<mt::EmAacSampFreq>(tAudPri.aac_samp_freq(), mt::EmAacSampFreq_IsValid,
                                            mt::EmAacSampFreq_Name)
                    .c_str());
      AdjustAudCapPri(ptSend->mutable_main_aud_send_cap(0), tAudPri);
    }
    // What the terminal sends is capped by the up bitrate, what it receives by the down bitrate.
    // The size tests guard element 0, which must not be touched in an empty list.
    if (ptSend->main_vid_send_cap_size() > 0) LimitVidCapBitrate(ptSend->mutable_main_vid_send_cap(0), m_wUpBitrate);
    if (ptRecv->main_vid_recv_cap_size() > 0)
      LimitVidCapBitrate(ptRecv->mutable_main_vid_recv_cap(0), m_wDownBitrate);
    for (mt::TVidCapList& t : *ptSend->mutable_ass_vid_send_cap()) LimitVidCapBitrate(&t, m_wUpBitrate);
    if (ptRecv->ass_vid_recv_cap_size() > 0) LimitVidCapBitrate(ptRecv->mutable_ass_vid_recv_cap(0), m_wDownBitrate);
    SetCapAppChan(&tCap);
  }
}

// Works on the first entry alone, since BuildCapSets puts exactly one into the SIP set. Unlike the
// H.323 adjustment, it applies the audio and video preferences to the receive side too.
void CMtCall::AdjustSipCapList() {
  if (m_tCurSipCap.mt_cap_size() == 0) {
    MtLogError(kTag, "[CMtCall::AdjustSipCapList]sip cap size is 0, return");
    return;
  }
  mt::TMtCap* ptCap = m_tCurSipCap.mutable_mt_cap(0);
  mt::TMtSendCap* ptSend = ptCap->mutable_send_cap();
  mt::TMtRecvCap* ptRecv = ptCap->mutable_recv_cap();
  mt::TMTAudioPriorCfg tAudPri;
  if (ReadKey("emMt_Cfg_AudioPrior", &tAudPri)) {
    if (ptSend->main_aud_send_cap_size() > 0) AdjustAudCapPri(ptSend->mutable_main_aud_send_cap(0), tAudPri);
    if (ptRecv->main_aud_recv_cap_size() > 0) AdjustAudCapPri(ptRecv->mutable_main_aud_recv_cap(0), tAudPri);
  }
  mt::TMTMainVideoPriorCfg tVidPri;
  if (ReadKey("emMt_Cfg_PriVidPrior", &tVidPri) && tVidPri.video_prior_param_size() > 0) {
    // Pairs list i with preference i and stops at the shorter of the two. With two video lists and
    // one stored preference, the second list keeps its order.
    for (int i = 0; i < ptSend->main_vid_send_cap_size() && i < tVidPri.video_prior_param_size(); i++)
      AdjustMainVidCapPri(ptSend->mutable_main_vid_send_cap(i), tVidPri.video_prior_param(i));
    for (int i = 0; i < ptRecv->main_vid_recv_cap_size() && i < tVidPri.video_prior_param_size(); i++)
      AdjustMainVidCapPri(ptRecv->mutable_main_vid_recv_cap(i), tVidPri.video_prior_param(i));
  }
  for (mt::TVidCapList& t : *ptSend->mutable_main_vid_send_cap()) LimitVidCapBitrate(&t, m_wUpBitrate);
  for (mt::TVidCapList& t : *ptRecv->mutable_main_vid_recv_cap()) LimitVidCapBitrate(&t, m_wDownBitrate);
  for (mt::TVidCapList& t : *ptSend->mutable_ass_vid_send_cap()) LimitVidCapBitrate(&t, m_wUpBitrate);
  if (ptRecv->ass_vid_recv_cap_size() > 0) LimitVidCapBitrate(ptRecv->mutable_ass_vid_recv_cap(0), m_wDownBitrate);
  SetCapAppChan(ptCap);
  // Divides the bandwidth between the main video lists as percentages that add up to 100: 30 and
  // 70 for two lists, 100 for a single one. With no list or more than two, the percentages stay as
  // they were.
  auto split = [](google::protobuf::RepeatedPtrField<mt::TVidCapList>* ptLists) {
    if (ptLists->size() == 2) {
      ptLists->Mutable(0)->set_percent(30);
      ptLists->Mutable(1)->set_percent(70);
    } else if (ptLists->size() == 1) {
      ptLists->Mutable(0)->set_percent(100);
    }
  };
  split(ptSend->mutable_main_vid_send_cap());
  split(ptRecv->mutable_main_vid_recv_cap());
}

void CMtCall::AdjustAssCapPri(mt::TMtSendCap* ptSend) {
  for (const mt::TVidCapList& t : ptSend->ass_vid_send_cap()) {
    const char* pchKey = t.vid_lab() == mt::emPcStreamVidLab      ? "emMt_Cfg_PcAssVidPrior"
                         : t.vid_lab() == mt::emVideoStreamVidLab ? "emMt_Cfg_VidAssVidPrior"
                                                                  : nullptr;
    mt::TVidPriorParam tPri;
    // The null test has to come first, because ReadKey hands the pointer straight to mtDscGetData.
    // A list with another label, or one whose key cannot be read, is passed over.
    if (pchKey == nullptr || !ReadKey(pchKey, &tPri)) continue;
    MtLogInfo(kTag, "[CMtCall::AdjustAssVidCapPri] VidPri: vidformat=%s, emPriRes=%s",
              EnumName<mt::EmVidFormat>(tPri.video_format(), mt::EmVidFormat_IsValid, mt::EmVidFormat_Name).c_str(),
              EnumName<mt::EmMtResolution>(tPri.video_res(), mt::EmMtResolution_IsValid, mt::EmMtResolution_Name)
                  .c_str());
  }
}

// Sends the current H.323 set to the adapter again during a call. It works on the set that
// BuildCapSets left in m_tCurH323Cap, so it does nothing while that is empty, and nothing for
// other protocols.
void CMtCall::ModifyAssCapAndSendTopa() {
  MtLogInfo(kTag, "[CMtCall::ModifyAssCapAndSendTopa] send changecap to mtpa");
  if (m_emConfProtocol == mt::emsip) {
    MtLogInfo(kTag, "[CMtCall::ModifyAssCapAndSendTopa]sip now not modify ass cap .....");
    return;
  }
  if (m_emConfProtocol != mt::em323) return;
  if (m_tCurH323Cap.mt_cap_size() == 0) {
    MtLogInfo(kTag, "[CMtCall::ModifyAssCapAndSendTopa]m_tCurH323Cap size is 0");
    return;
  }
  // Index 0 is the fallback: when no entry carries the peer's vendor number, the first one is
  // taken. The size test above guarantees that it exists.
  int nPick = 0;
  for (int i = 0; i < m_tCurH323Cap.mt_cap_size(); i++) {
    if (m_tCurH323Cap.mt_cap(i).vendor() == m_dwPeerVendor) {
      nPick = i;
      break;
    }
  }
  mt::TMtCap* ptCap = m_tCurH323Cap.mutable_mt_cap(nPick);
  // Called for its side effect: a protobuf mutable accessor creates the submessage, so the entry
  // carries a receive part even if none was set.
  ptCap->mutable_recv_cap();
  AdjustAssCapPri(ptCap->mutable_send_cap());
  // The command carries the complete set with the entries of all vendors, not just the one picked
  // above.
  mt::TRpMtCap tCopy(m_tCurH323Cap);
  CMtMsg cCmd;
  cCmd.SetMsgId("Ev_Mtpa_ChangeCap_Cmd");
  cCmd.AddBody(&tCopy);
  GetMcOrPaDst(&cCmd);
}

// ---- Dump ---------------------------------------------------------------------------------------

namespace {

void ShowAudCapList(const mt::TAudCapList& t) {
  MtLogInfo(kTag, "aud_lab=%d, app_chan=%d", t.aud_lab(), t.app_chan());
  for (int i = 0; i < t.aud_list_size(); i++) {
    const mt::TAudDes& d = t.aud_list(i);
    MtLogInfo(kTag, "    TAudDes Item=%d, format=%s, chnl_num=%s, samp_freq=%s, packtime=%d", i,
              EnumName<mt::EmAudFormat>(d.format(), mt::EmAudFormat_IsValid, mt::EmAudFormat_Name).c_str(),
              EnumName<mt::EmAacChnlNum>(d.chnl_num(), mt::EmAacChnlNum_IsValid, mt::EmAacChnlNum_Name).c_str(),
              EnumName<mt::EmAacSampFreq>(d.samp_freq(), mt::EmAacSampFreq_IsValid, mt::EmAacSampFreq_Name).c_str(),
              d.pack_time());
  }
}

void ShowVidCapList(const mt::TVidCapList& t) {
  MtLogInfo(kTag, "vid_lab=%d, app_chan=%d ", t.vid_lab(), t.app_chan());
  for (int i = 0; i < t.vid_list_size(); i++) {
    const mt::TVidFormatCap& f = t.vid_list(i);
    MtLogInfo(kTag, "  TVidFormatCap Item=%d, format=%s, profile=%d, 264modes=%d", i,
              EnumName<mt::EmVidFormat>(f.format(), mt::EmVidFormat_IsValid, mt::EmVidFormat_Name).c_str(),
              f.profile(), f.h264_modes());
    for (int r = 0; r < f.item_size(); r++)
      MtLogInfo(kTag, "        TVidDes Item=%d,res=%s, mpi=%d, max_bitrate=%d ", r,
                EnumName<mt::EmMtResolution>(f.item(r).res(), mt::EmMtResolution_IsValid, mt::EmMtResolution_Name)
                    .c_str(),
                f.item(r).mpi(), f.item(r).max_bitrate());
  }
}

// Shows list i under its header, or prints nothing at all when the index is past the end. ShowCap
// can therefore ask for both assistant send lists without testing how many there are.
template <class R, class F>
void ShowAt(const char* pchHeader, const R& tLists, int i, F fnShow) {
  if (i >= tLists.size()) return;
  MtDumpLogInfo(kTag, "%s", pchHeader);
  fnShow(tLists.Get(i));
}

}  // namespace

// Dumps the sets as BuildCapSets last left them. A protocol other than H.323 and SIP prints
// nothing. For H.323 the first main video list of each vendor is shown; for SIP all of them are,
// as its adjustment handles several lists.
void CMtCall::ShowCap(u32 dwProtocol) {
  if (dwProtocol == mt::em323) {
    MtDumpLogInfo(kTag, "\n H323Cap: ");
    for (const mt::TMtCap& c : m_tCurH323Cap.mt_cap()) {
      MtLogInfo(kTag, " mtCap Vendor =%d ", c.vendor());
      const mt::TMtSendCap& s = c.send_cap();
      const mt::TMtRecvCap& r = c.recv_cap();
      ShowAt(" Send Audio Cap: ", s.main_aud_send_cap(), 0, ShowAudCapList);
      ShowAt(" Send Video Cap: ", s.main_vid_send_cap(), 0, ShowVidCapList);
      ShowAt(" Send Pc Ass Cap: ", s.ass_vid_send_cap(), 0, ShowVidCapList);
      ShowAt(" Send Video Ass Cap: ", s.ass_vid_send_cap(), 1, ShowVidCapList);
      ShowAt(" \nRecv Audio Cap: ", r.main_aud_recv_cap(), 0, ShowAudCapList);
      ShowAt(" Recv Video Cap: ", r.main_vid_recv_cap(), 0, ShowVidCapList);
      ShowAt(" Recv Ass Cap: ", r.ass_vid_recv_cap(), 0, ShowVidCapList);
      // The decoder groups list plain numbers for audio, main video and assistant video; they are
      // printed as stored and not resolved to formats.
      for (int i = 0; i < r.h323_dec_cap().dec_simu_cap_size(); i++) {
        const mt::TDecSimuCap& d = r.h323_dec_cap().dec_simu_cap(i);
        MtLogInfo(kTag, "Dec group index: %d: ", i);
        MtLogInfo(kTag, "  Dec Aud list : ");
        for (int k = 0; k < d.aud_list_size(); k++) MtLogInfo(kTag, "    AudItem%d: AudDes%d", k, d.aud_list(k));
        MtLogInfo(kTag, "  Dec Vid list : ");
        for (int k = 0; k < d.main_vid_list_size(); k++)
          MtLogInfo(kTag, "    VidItem%d: TVidFormatCap%d", k, d.main_vid_list(k));
        MtLogInfo(kTag, "  Dec AssVid list : ");
        for (int k = 0; k < d.ass_vid_list_size(); k++)
          MtLogInfo(kTag, "    AssVidItem%d: TVidFormatCap%d", k, d.ass_vid_list(k));
      }
    }
  } else if (dwProtocol == mt::emsip) {
    // Both references below take element 0, so an empty set has to leave here.
    if (m_tCurSipCap.mt_cap_size() == 0) return;
    const mt::TMtSendCap& s = m_tCurSipCap.mt_cap(0).send_cap();
    const mt::TMtRecvCap& r = m_tCurSipCap.mt_cap(0).recv_cap();
    ShowAt(" Send Audio Cap: ", s.main_aud_send_cap(), 0, ShowAudCapList);
    for (int i = 0; i < s.main_vid_send_cap_size(); i++) {
      MtDumpLogInfo(kTag, " Send Video Cap %d: ", i);
      ShowVidCapList(s.main_vid_send_cap(i));
    }
    ShowAt(" Send Pc Ass Cap: ", s.ass_vid_send_cap(), 0, ShowVidCapList);
    ShowAt(" Send Video Ass Cap: ", s.ass_vid_send_cap(), 1, ShowVidCapList);
    ShowAt(" \nRecv Audio Cap: ", r.main_aud_recv_cap(), 0, ShowAudCapList);
    for (int i = 0; i < r.main_vid_recv_cap_size(); i++) {
      MtDumpLogInfo(kTag, " Recv Video Cap %d: ", i);
      ShowVidCapList(r.main_vid_recv_cap(i));
    }
    ShowAt(" Recv Ass Cap: ", r.ass_vid_recv_cap(), 0, ShowVidCapList);
  }
}
