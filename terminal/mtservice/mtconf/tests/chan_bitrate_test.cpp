// The send budget's arithmetic as tables: the audio and video parts, the
// sharing strategies, the one-channel adjustment after a flow control and
// the estimation step.
#include <gtest/gtest.h>

#include <string>

#include "mtchanbitrate.h"

namespace chantest {
namespace {

// Slots from a picture: per index 'c' connected, 'i' idle (exists), '-' none.
TMtSndVidSlots Slots(const char* pchMain, const char* pchAss) {
  TMtSndVidSlots t;
  auto fill = [](TMtSndVidSlot* pat, const char* pch) {
    // The end of the string is tested before the index, and slots beyond the string keep their
    // defaults. The picture "ci" gives slot 0 as existing and connected, slot 1 as existing but
    // idle, and the rest as absent.
    for (u32 i = 0; pch[i] != '\0' && i < MT_CHAN_MAX_PER_TYPE; i++) {
      pat[i].bExists = pch[i] != '-';
      pat[i].bConnected = pch[i] == 'c';
    }
  };
  fill(t.atMain, pchMain);
  fill(t.atAss, pchAss);
  return t;
}

// Writes the main shares, a bar and the dual-stream shares as one string, so that a row can
// compare every slot at once, including those that should have stayed at 0. One channel of each
// kind might read "30 0 0 0 0 | 70 0 0 0 0".
std::string Rations(const TMtSndVidSlots& t) {
  std::string s;
  for (const TMtSndVidSlot& x : t.atMain) s += std::to_string(x.dwRation) + " ";
  s += "|";
  for (const TMtSndVidSlot& x : t.atAss) s += " " + std::to_string(x.dwRation);
  return s;
}

TEST(ChanBitrateTest, AudioTakesItsShareAndVideoTheRest) {
  struct Row {
    u16 total;
    u32 aud, assAud;
    u16 prevVid;
    u16 wantAud, wantVid;
  };
  // The audio rate per channel rises with the total: 384 with two channels gives 2 x 64 = 128,
  // 1024 gives 2 x 192 = 384, and a single channel steps from 128 to 192 between 768 and 769. When
  // audio leaves too little, the previous video part decides. With 100 in total and 192 for audio,
  // a previous 500 is kept but a previous 40 becomes 0. A remainder of 36 is not handed out
  // either.
  const Row rows[] = {
      {384, 1, 1, 0, 128, 256},   {1024, 1, 1, 0, 384, 640}, {768, 1, 0, 0, 128, 640},
      {769, 1, 0, 0, 192, 577},   {100, 3, 0, 500, 192, 500}, {100, 3, 0, 40, 192, 0},
      {100, 1, 0, 0, 64, 0},      {0, 2, 1, 300, 0, 300},    {8192, 0, 0, 0, 0, 8192},
  };
  for (const Row& r : rows) {
    const u16 wAud = MtSndAudTotal(r.total, r.aud, r.assAud);
    EXPECT_EQ(r.wantAud, wAud) << r.total;
    EXPECT_EQ(r.wantVid, MtSndVidPart(r.total, wAud, r.prevVid)) << r.total;
  }
}

TEST(ChanBitrateTest, StrategiesShareTheVideoAmongConnectedChannels) {
  struct Row {
    const char* name;
    mt::EmVidRationStrategy strategy;
    bool multi;
    u16 total;
    const char* main;
    const char* ass;
    std::vector<u32> mainRation, assRation;
    const char* want;
  };
  // A total of 200 favours the dual stream 70 to 30, while 300 splits evenly. Even splits round
  // down, so three channels get 33 each and 1 is left over. In the row "user defined" the idle
  // channel's 20 is divided between the two connected ones, turning 60 and 20 into 70 and 30. Two
  // entries of 90 would add up to 180 and stop at 100. A connected channel without an entry gets
  // 0.
  const Row rows[] = {
      {"ass first in band", mt::EmAssVidPri, false, 200, "c", "c", {}, {}, "30 0 0 0 0 | 70 0 0 0 0"},
      {"ass first above band", mt::EmAssVidPri, false, 300, "c", "c", {}, {}, "50 0 0 0 0 | 50 0 0 0 0"},
      {"at the low end nothing", mt::EmAssVidPri, false, 64, "c", "c", {}, {}, "0 0 0 0 0 | 0 0 0 0 0"},
      {"no dual stream", mt::EmAssVidPri, false, 64, "cc", "i", {}, {}, "50 50 0 0 0 | 0 0 0 0 0"},
      {"priority alone", mt::EmAssVidPri, false, 300, "i", "c", {}, {}, "0 0 0 0 0 | 100 0 0 0 0"},
      {"priority idle", mt::EmAssVidPri, false, 300, "c", "ic", {}, {}, "50 0 0 0 0 | 0 50 0 0 0"},
      {"multi in band", mt::EmAssVidPri, true, 500, "cc", "c", {}, {}, "30 30 0 0 0 | 40 0 0 0 0"},
      {"main first multi above", mt::EmMainVidPri, true, 1000, "cc", "c", {}, {}, "33 33 0 0 0 | 33 0 0 0 0"},
      {"main first no main", mt::EmMainVidPri, false, 1000, "i", "cc", {}, {}, "0 0 0 0 0 | 50 50 0 0 0"},
      {"user defined", mt::EmUserDefined, false, 1000, "ci", "c", {60, 20}, {20}, "70 0 0 0 0 | 30 0 0 0 0"},
      {"user defined beyond the list", mt::EmUserDefined, false, 1000, "cc", "c", {60}, {}, "60 0 0 0 0 | 0 0 0 0 0"},
      {"user defined above 100", mt::EmUserDefined, false, 1000, "ci", "", {90, 90}, {}, "100 0 0 0 0 | 0 0 0 0 0"},
      {"unknown strategy", static_cast<mt::EmVidRationStrategy>(7), false, 1000, "c", "c", {}, {},
       "0 0 0 0 0 | 0 0 0 0 0"},
  };
  for (const Row& r : rows) {
    // The slots are built anew for each row because the allocation writes its shares into them.
    TMtSndVidSlots t = Slots(r.main, r.ass);
    mt::TVidBitRationCfg tCfg;
    for (u32 v : r.mainRation) tCfg.add_main_ration(v);
    for (u32 v : r.assRation) tCfg.add_ass_ration(v);
    MtAllocVidRation(r.strategy, TRationRule(), r.multi, r.total, tCfg, &t);
    EXPECT_EQ(r.want, Rations(t)) << r.name;
  }
}

TEST(ChanBitrateTest, SharesAreBoundedByCapPeerAndEstimateWhereSet) {
  struct Row {
    const char* name;
    u32 ration;
    u16 chanMax, peer, medianet, vidPart;
    bool applied;
    u16 share, one;
  };
  // Half of 1000 is 500, which a channel cap of 300 or a peer limit of 200 then lowers. The
  // estimate bounds only the one-channel adjustment, so with 150 the share stays 500 while the
  // adjusted rate is 150. A peer limit of 0 is a stop, unlike a 0 in the cap or the estimate. A
  // ration of 250 still ends at 8192.
  const Row rows[] = {
      {"share", 50, 0, 8192, 8192, 1000, true, 500, 500},
      {"capped by the channel", 50, 300, 8192, 8192, 1000, true, 300, 300},
      {"capped by the peer", 50, 0, 200, 8192, 1000, true, 200, 200},
      {"capped by the estimate", 50, 0, 8192, 150, 1000, true, 500, 150},
      // 0 in the cap or the estimate is no bound; the video keeps running.
      {"no estimate yet", 100, 0, 8192, 0, 640, true, 640, 640},
      {"peer stopped", 100, 0, 0, 8192, 640, false, 0, 0},
      {"ration above 100", 250, 0, 8192, 8192, 8192, true, 8192, 8192},
  };
  for (const Row& r : rows) {
    TMtSndVidSlot t;
    t.bExists = t.bConnected = true;
    t.dwRation = r.ration;
    t.wChanMax = r.chanMax;
    t.wPeer = r.peer;
    t.wMedianet = r.medianet;
    u16 w = 0;
    EXPECT_EQ(r.applied, MtShareRate(t, r.vidPart, &w)) << r.name;
    // When no share applies, the output value is not part of the contract and is left unchecked.
    if (r.applied) {
      EXPECT_EQ(r.share, w) << r.name;
    }
    EXPECT_EQ(r.one, MtAdjustOneRate(t, r.vidPart)) << r.name;
  }
}

mt::TVidBweStatus Bwe(u32 idx, u32 bitrate, u32 qwid = 1, bool enable = true) {
  mt::TVidBweStatus t;
  t.set_vid_enc_id(static_cast<mt::EmCodecComponentIndex>(idx));
  mt::TMtBweReceiver* r = t.add_receiver();
  r->set_is_enable(enable);
  r->set_qwid(qwid);
  r->set_bitrate(bitrate);
  return t;
}

TEST(ChanBitrateTest, EstimationMovesTowardTheReceiverRate) {
  struct Row {
    const char* name;
    std::vector<mt::TVidBweStatus> main, ass;
    u32 ration;
    u16 peer;
    bool rearm;
    std::string want;  // "m0=300 a0=64 ..."
  };
  // Both the current rate and the video part matter: a channel runs at 500 and its full share is
  // 640. A receiver rate of 300 lowers it to 300, 40 stops at the floor of 64, and 900 rises to
  // 640 or to a peer limit of 600. Nothing changes when the encoders report different receivers or
  // pull in opposite directions. Only a receiver that does not adjust ends the polling.
  const Row rows[] = {
      {"down", {Bwe(0, 300)}, {}, 100, 2048, true, "m0=300"},
      {"down to the floor", {Bwe(0, 40)}, {}, 100, 2048, true, "m0=64"},
      {"up to the share", {Bwe(0, 900)}, {}, 100, 2048, true, "m0=640"},
      {"up to the peer", {Bwe(0, 900)}, {}, 100, 600, true, "m0=600"},
      {"equal", {Bwe(0, 500)}, {}, 100, 2048, true, ""},
      {"dual stream first", {Bwe(0, 300)}, {Bwe(0, 200)}, 100, 2048, true, "a0=200 m0=300"},
      {"receivers differ", {Bwe(0, 300, 1), Bwe(1, 300, 2)}, {}, 100, 2048, true, ""},
      {"directions differ", {Bwe(0, 300), Bwe(1, 900)}, {}, 100, 2048, true, ""},
      {"peer does not adjust", {Bwe(0, 300, 1, false)}, {}, 100, 2048, false, ""},
      {"no share", {Bwe(0, 300)}, {}, 0, 2048, true, ""},
      {"encoder outside the table", {Bwe(7, 300)}, {}, 100, 2048, true, ""},
      {"idle channel", {Bwe(2, 300)}, {}, 100, 2048, true, ""},
  };
  for (const Row& r : rows) {
    TMtSndVidSlots t = Slots("cci", "c");
    // Only the connected slots get a rate, a peer limit and a share. Main slot 2 exists but is
    // idle, which is what the row "idle channel" addresses.
    for (TMtSndVidSlot* p : {&t.atMain[0], &t.atMain[1], &t.atAss[0]}) {
      p->wCur = 500;
      p->wPeer = r.peer;
      p->dwRation = r.ration;
    }
    mt::TCodecBweStatus tStatus;
    for (const auto& s : r.main) *tStatus.add_main_vid_enc_status() = s;
    for (const auto& s : r.ass) *tStatus.add_ass_vid_enc_status() = s;
    const TMtBweResult tRes = MtBweDecide(tStatus, 640, &t);
    EXPECT_EQ(r.rearm, tRes.bRearm) << r.name;
    std::string got;
    // The text keeps the order of the result, so "a0=200 m0=300" also requires that the dual
    // stream is set before the main video.
    for (const TMtBweSet& s : tRes.vecSet)
      got += std::string(got.empty() ? "" : " ") + (s.bAss ? "a" : "m") + std::to_string(s.dwIndex) + "=" +
             std::to_string(s.wRate);
    EXPECT_EQ(r.want, got) << r.name;
  }
}

// A reported 100000 does not fit in 16 bits and would wrap to 34464, so the rate has to be limited
// to the maximum before it is recorded as the estimate.
TEST(ChanBitrateTest, EstimationRecordsTheReceiverRate) {
  TMtSndVidSlots t = Slots("c", "");
  t.atMain[0].dwRation = 100;
  mt::TCodecBweStatus tStatus;
  *tStatus.add_main_vid_enc_status() = Bwe(0, 100000);
  MtBweDecide(tStatus, 640, &t);
  EXPECT_EQ(MT_CHAN_MAX_BITRATE, t.atMain[0].wMedianet);
}

}  // namespace
}  // namespace chantest
