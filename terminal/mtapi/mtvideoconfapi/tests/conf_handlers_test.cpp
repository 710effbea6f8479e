// The handlers of the lists, members, registration results and cloud
// meetings: what each keeps in the cache and what its event carries.
#include <cstring>
#include <thread>

#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace {

// GoogleTest builds a new fixture for each TEST_F, so every test starts with its own conf_ and
// cache. The Observer is reached through static calls and is not part of the fixture, so it has to
// be emptied separately.
class HandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Many tests compare exact event counts, such as one event 2050 after one list, so events
    // recorded by an earlier test must be gone before the body runs.
    Observer::Clear();
    Observer::SetHook(nullptr);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no handler is called on a
    // null object.
    ASSERT_NE(nullptr, conf_.get());
  }
  // Handles a message of the given name and bodies; its result.
  template <class... B>
  u32 On(const char* name, const B&... bodies) {
    // The comma fold adds the bodies from left to right, so the argument order is the body order
    // that the handler sees. With no bodies the fold does nothing and the message carries its name
    // only.
    Msg m(name);
    (m.Add(bodies), ...);
    // The tests read 1 as handled and 0 as refused; a refused message must raise no event and
    // leave the cache as it was.
    return conf_.Handle(m);
  }
  StandaloneConf conf_;
};

mt::TRpMtConfNameInfo Page(std::initializer_list<const char*> names) {
  mt::TRpMtConfNameInfo p;
  for (const char* n : names) p.add_conf_name_info()->set_conf_name(n);
  return p;
}
// Labels run from (1, 1) to (1, n), so the record at index k has terminal number k + 1. With n = 0
// the message is still valid and carries an empty list.
mt::TRpMtInfo Members(u32 n) {
  mt::TRpMtInfo l;
  for (u32 i = 0; i < n; i++) {
    mt::TMtInfo* m = l.add_mt_info();
    *m->mutable_label() = Id(1, i + 1);
    m->set_alias("ter" + std::to_string(i + 1));
  }
  return l;
}
mt::TRtcStreamList Streams(std::initializer_list<std::string> ids) {
  mt::TRtcStreamList l;
  for (const std::string& id : ids) l.add_stream()->set_streamid(id);
  return l;
}
// Reduces the records to their names in stored order, so one comparison checks content, length and
// page order together.
std::vector<std::string> Names(const std::vector<TMtConfNameInfo_Api>& v) {
  std::vector<std::string> out;
  for (const TMtConfNameInfo_Api& c : v) out.push_back(c.achConfName);
  return out;
}

// ---- Conference lists --------------------------------------------------------------------

TEST_F(HandlersTest, ConferenceListPagesAccumulateUntilTheLastAndTheNextPageStartsAgain) {
  // The first body is the list type and the second the result: 1 announces more pages, 0 marks the
  // last page, and other values are errors.
  const char* kName = "Ev_MT_BLL_Conf_ConfList_Rsp";
  LogLines lines;
  EXPECT_EQ(1u, On(kName, U32(1), U32(1), Page({"a", "b"})));
  EXPECT_EQ(1u, On(kName, U32(1), U32(1), Page({"c"})));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Names(conf_.Cache().avecConfList[1]));
  // While the flag is 0 the round is open and the next page is appended.
  EXPECT_EQ(0, conf_.Cache().abConfListFinished[1]);
  EXPECT_EQ(1u, On(kName, U32(1), U32(0), Page({"d"})));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), Names(conf_.Cache().avecConfList[1]));
  // The last page is appended like the others and then closes the round. The flag at 1 does not
  // clear the list yet; it tells the next message of this type to clear it first.
  EXPECT_EQ(1, conf_.Cache().abConfListFinished[1]);
  // The other types are lists of their own.
  EXPECT_EQ(1u, On(kName, U32(0), U32(1), Page({"h"})));
  EXPECT_EQ((std::vector<std::string>{"h"}), Names(conf_.Cache().avecConfList[0]));
  // A new round after the finished one.
  EXPECT_EQ(1u, On(kName, U32(1), U32(1), Page({"e"})));
  // The flag was 1 when "e" arrived, so "a" to "d" were dropped before it was stored.
  EXPECT_EQ((std::vector<std::string>{"e"}), Names(conf_.Cache().avecConfList[1]));
  // Every page raises an event, not just the last one: four pages of type 1 and one of type 0 make
  // five.
  ASSERT_EQ(5u, Observer::Count(2042));
  const Event e = Observer::Last(2042);
  EXPECT_EQ(1u, e.As1<u32>());
  EXPECT_EQ(1u, e.As2<u32>());
  EXPECT_EQ(4u, e.len1);
  EXPECT_EQ(4u, e.len2);
  EXPECT_TRUE(lines.Has("[CMtConf::OnConfList_Rsp] emType=1, emRspErr=1"));
}

TEST_F(HandlersTest, AnErrorAfterAFinishedRoundLeavesTheListEmptyAndStillRaises) {
  const char* kName = "Ev_MT_BLL_Conf_ConfList_Rsp";
  EXPECT_EQ(1u, On(kName, U32(2), U32(0), Page({"a"})));
  EXPECT_EQ(1u, On(kName, U32(2), U32(3)));  // an error needs no page
  // The flag was 1, so the error counted as the start of a new round and cleared "a", with no page
  // to put in its place.
  EXPECT_TRUE(conf_.Cache().avecConfList[2].empty());
  EXPECT_EQ(1, conf_.Cache().abConfListFinished[2]);
  EXPECT_EQ(3u, Observer::Last(2042).As2<u32>());
  // An error in the middle of a round keeps what came.
  EXPECT_EQ(1u, On(kName, U32(0), U32(1), Page({"x"})));
  EXPECT_EQ(1u, On(kName, U32(0), U32(5)));
  // Here the flag was still 0, so nothing was cleared. The error does not close the round either:
  // the flag is still 0 at the end of the test.
  EXPECT_EQ((std::vector<std::string>{"x"}), Names(conf_.Cache().avecConfList[0]));
  // A type outside the three is raised, and nothing is kept for it.
  EXPECT_EQ(1u, On(kName, U32(7), U32(0), Page({"y"})));
  EXPECT_EQ(7u, Observer::Last(2042).As1<u32>());
  // A page result without its page is refused, and changes nothing.
  const size_t n = Observer::Count(2042);
  EXPECT_EQ(0u, On(kName, U32(0), U32(0)));
  // A third body of the wrong type is treated like a missing one.
  EXPECT_EQ(0u, On(kName, U32(0), U32(1), Str("no page")));
  EXPECT_EQ(n, Observer::Count(2042));
  EXPECT_EQ((std::vector<std::string>{"x"}), Names(conf_.Cache().avecConfList[0]));
  EXPECT_EQ(0, conf_.Cache().abConfListFinished[0]);
}

// ---- Members -----------------------------------------------------------------------------

TEST_F(HandlersTest, AnOnlineListOf300Gives256RecordsAndReplacesTheMap) {
  LogLines lines;
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_OnLineTerList_Ntf", Members(300)));
  ASSERT_EQ(1u, Observer::Count(2050));
  Event e = Observer::Last(2050);
  // The event gives its length in bytes and its record count separately. Both follow the cap of
  // 256, not the 300 members sent.
  EXPECT_EQ(256u * sizeof(TMTEntityInfo_Api), e.len1);
  EXPECT_EQ(256u, e.As2<u32>());
  TMTEntityInfo_Api last{};
  // The payload is a plain run of records held as bytes, so a record is copied out by its offset.
  // Index 255 is the last one kept and holds terminal 256, which shows that the cut drops the tail
  // of the list.
  std::memcpy(&last, e.data1.data() + 255 * sizeof last, sizeof last);
  EXPECT_EQ(256u, last.dwTerId);
  EXPECT_EQ(256u, conf_.Cache().mapMember.size());
  EXPECT_TRUE(lines.Has("[CMtConf::OnOnLineTerList_Ntf] dwCnt=256..."));
  // The answer form raises its own event and replaces the map.
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_OnLineTerList_Rsp", Members(2)));
  e = Observer::Last(2053);
  EXPECT_EQ(2u, e.As2<u32>());
  EXPECT_EQ(2u, conf_.Cache().mapMember.size());
  // An empty list empties the map.
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_OnLineTerList_Ntf", Members(0)));
  EXPECT_EQ(0u, Observer::Last(2050).As2<u32>());
  // An empty list is still raised, with a count and a length of zero, so a receiver learns that
  // nobody is left.
  EXPECT_EQ(0u, Observer::Last(2050).len1);
  EXPECT_TRUE(conf_.Cache().mapMember.empty());
}

TEST_F(HandlersTest, AJoinWithoutAliasUpdatesTheMapAndRaisesNothing) {
  // Only the label is set. With neither an alias nor a number there is nothing to show, so the
  // event is held back, but the member must still enter the map.
  mt::TMtInfo quiet;
  *quiet.mutable_label() = Id(2, 9);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerJoin_Ntf", quiet));
  EXPECT_EQ(0u, Observer::Count(2051));
  EXPECT_EQ(1u, conf_.Cache().mapMember.count(TMtId_Api{2, 9}));
  mt::TMtInfo named = quiet;
  // A number alone is enough to raise the event: it becomes the first and only alias of the
  // record.
  named.set_e164("5550100");
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerJoin_Ntf", named));
  ASSERT_EQ(1u, Observer::Count(2051));
  const TMTEntityInfo_Api r = Observer::Last(2051).As1<TMTEntityInfo_Api>();
  EXPECT_EQ(9u, r.dwTerId);
  EXPECT_EQ(1u, r.tAlias.byAliasNum);
  EXPECT_STREQ("5550100", r.tAlias.atAlias[0].achAlias);
  // The second join has the same label, so it replaces the entry stored without an alias and does
  // not add another.
  EXPECT_EQ(1u, conf_.Cache().mapMember.size());
  EXPECT_EQ(1u, conf_.Cache().mapMember.at(TMtId_Api{2, 9}).tAlias.byAliasNum);
}

TEST_F(HandlersTest, AMemberLeavingIsTakenOutAndRaisedWithItsId) {
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_OnLineTerList_Ntf", Members(3)));
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerLeft_Ntf", Id(1, 2)));
  EXPECT_EQ(2u, conf_.Cache().mapMember.size());
  EXPECT_EQ(0u, conf_.Cache().mapMember.count(TMtId_Api{1, 2}));
  const TMtId_Api id = Observer::Last(2052).As1<TMtId_Api>();
  EXPECT_EQ(1u, id.dwMcuId);
  EXPECT_EQ(2u, id.dwTerId);
  // One that is not listed is still raised.
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerLeft_Ntf", Id(8, 8)));
  // The event does not depend on the map: the unlisted terminal makes the second event although no
  // entry was removed.
  EXPECT_EQ(2u, Observer::Count(2052));
  EXPECT_EQ(0, conf_.Cache().tViewTerParam.tMt.dwTerId);
}

TEST_F(HandlersTest, AStatusIsKeptUnderTheFullLabelAndAListOf300Gives256) {
  mt::TMtEntityStatus s;
  *s.mutable_label() = Id(3, 7);
  s.mutable_ter_status()->set_enc_vol(12);
  s.mutable_ter_status()->set_bmute(true);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerGetTerStatus_Ntf", s));
  const TMtEntityStatus_Api r = Observer::Last(2084).As1<TMtEntityStatus_Api>();
  EXPECT_EQ(3u, r.dwMcuId);
  EXPECT_EQ(7u, r.dwTerId);
  EXPECT_EQ(12, r.tTerStatus.byEncVol);
  EXPECT_EQ(1, r.tTerStatus.bMute);
  EXPECT_EQ(1u, conf_.Cache().mapMemberStatus.count(TMtId_Api{3, 7}));
  // The key needs both parts of the label. If the first part were lost, terminals with number 7
  // under different first parts would share one entry.
  EXPECT_EQ(0u, conf_.Cache().mapMemberStatus.count(TMtId_Api{0, 7}));
  s.mutable_ter_status()->set_enc_vol(20);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerGetTerStatus_Ntf", s));
  // A second status for the same label overwrites the first, so the volume goes from 12 to 20 and
  // the size stays 1.
  EXPECT_EQ(1u, conf_.Cache().mapMemberStatus.size());
  EXPECT_EQ(20, conf_.Cache().mapMemberStatus.at(TMtId_Api{3, 7}).tTerStatus.byEncVol);

  mt::TRpMtEntityStatus list;
  for (u32 i = 0; i < 300; i++) *list.add_mt_status()->mutable_label() = Id(4, i);
  LogLines lines;
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_GetTerStatusList_Rsp", list));
  const Event e = Observer::Last(2085);
  EXPECT_EQ(256u * sizeof(TMtEntityStatus_Api), e.len1);
  EXPECT_EQ(256u, e.As2<u32>());
  EXPECT_EQ(256u, conf_.Cache().mapMemberStatus.size());
  // The list replaces the whole map and is not merged into it, so the single status stored earlier
  // is gone.
  EXPECT_EQ(0u, conf_.Cache().mapMemberStatus.count(TMtId_Api{3, 7}));
  EXPECT_TRUE(lines.Has("[CMtConf::OnGetTerStatusList_Rsp] dwCount is 256"));
}

// ---- Seeing, applicants, VIPs ------------------------------------------------------------

TEST_F(HandlersTest, ASeeingListOfSixUpdatesSixEntriesAndReportsFour) {
  mt::TRpMtSeeing see;
  // Channels 0 to 5 are given terminals 10 to 15, so a terminal number minus 10 tells which
  // channel an entry came from.
  for (int i = 0; i < 6; i++) {
    mt::TMtSeeing* s = see.add_mt_see();
    s->set_chan_idx(static_cast<mt::EmCodecComponentIndex>(i));
    *s->mutable_mt_id() = Id(1, 10 + i);
  }
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_YouAreSeeing_Ntf", see));
  const TMTChanVidSrcList_Api l = Observer::Last(2073).As1<TMTChanVidSrcList_Api>();
  // The event record is cut to the first four entries, while the cache takes all six. A reader
  // that needs channels 4 and 5 has to use the cache.
  EXPECT_EQ(4, l.byNum);
  EXPECT_EQ(3u, l.atSrc[3].dwChanIdx);
  EXPECT_EQ(13u, l.atSrc[3].tMtId.dwTerId);
  EXPECT_EQ(6u, conf_.Cache().mapSeeing.size());
  // Other channels stay; the answer form raises 2074.
  mt::TRpMtSeeing one;
  one.add_mt_see()->set_chan_idx(mt::em2nd);
  *one.mutable_mt_see(0)->mutable_mt_id() = Id(2, 2);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_YouAreSeeing_Rsp", one));
  EXPECT_EQ(1, Observer::Last(2074).As1<TMTChanVidSrcList_Api>().byNum);
  // Seeing entries are merged by channel, unlike the member list. Channel 1 changes from terminal
  // 11 to 2, and channel 5 keeps terminal 15.
  EXPECT_EQ(6u, conf_.Cache().mapSeeing.size());
  EXPECT_EQ(2u, conf_.Cache().mapSeeing.at(1).dwTerId);
  EXPECT_EQ(15u, conf_.Cache().mapSeeing.at(5).dwTerId);
}

TEST_F(HandlersTest, The22ndSpeakerApplicantReplacesTheFirstAndAListedOneChangesNothing) {
  for (u32 i = 1; i <= 22; i++) EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_ApplySpeak_Ntf", Id(1, i)));
  // A copy is kept so that the size can be compared after the repeated applicant below.
  std::vector<TMtId_Api> v = conf_.Cache().vecSpeakerApply;
  ASSERT_EQ(21u, v.size());
  // The list holds 21 applicants. Number 22 is written over slot 0 and the others stay in place,
  // so slot 1 still holds 2 and slot 20 holds 21. The slot order is therefore not the order of
  // arrival once the list has been full.
  EXPECT_EQ(22u, v[0].dwTerId);
  EXPECT_EQ(2u, v[1].dwTerId);
  EXPECT_EQ(21u, v[20].dwTerId);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_ApplySpeak_Ntf", Id(1, 5)));
  EXPECT_EQ(v.size(), conf_.Cache().vecSpeakerApply.size());
  EXPECT_EQ(22u, conf_.Cache().vecSpeakerApply[0].dwTerId);
  // The repeated applicant is raised again although it is not stored again: 22 first applications
  // and one repeat make 23.
  EXPECT_EQ(23u, Observer::Count(2068));
  EXPECT_EQ(5u, Observer::Last(2068).As1<TMtId_Api>().dwTerId);
  // The chair and chime-in applicants are lists of their own.
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_ApplyChairInd_Ntf", Id(1, 3)));
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_ApplyChimeIn_Ntf", Id(1, 4)));
  EXPECT_EQ(1u, conf_.Cache().vecChairApply.size());
  EXPECT_EQ(1u, conf_.Cache().vecChimeInApply.size());
  EXPECT_EQ(3u, Observer::Last(2075).As1<TMtId_Api>().dwTerId);
  EXPECT_EQ(4u, Observer::Last(2081).As1<TMtId_Api>().dwTerId);
}

TEST_F(HandlersTest, AVipListOf40Gives30AndAFailedVipSettingEmptiesIt) {
  mt::TRpMtId ids;
  for (u32 i = 0; i < 40; i++) *ids.add_mt_id() = Id(1, i + 1);
  LogLines lines;
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_McInfoTerVip_Ntf", ids));
  const TMtVipList_Api l = Observer::Last(2114).As1<TMtVipList_Api>();
  EXPECT_EQ(30u, l.dwNum);
  EXPECT_EQ(30u, l.atMtId[29].dwTerId);
  // The array has room beyond the 30 entries used, and the slots after dwNum are zero.
  EXPECT_EQ(0u, l.atMtId[30].dwTerId);
  EXPECT_EQ(30u, conf_.Cache().vecVip.size());
  EXPECT_TRUE(lines.Has("[CMtConf::OnMcInfoTerVip_Ntf] vipntf nCount =30"));
  mt::TRpMtId two;
  *two.add_mt_id() = Id(1, 1);
  *two.add_mt_id() = Id(1, 2);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_VipList_Rsp", two));
  EXPECT_EQ(2u, Observer::Last(2115).As1<TMtVipList_Api>().dwNum);
  EXPECT_EQ(2u, conf_.Cache().vecVip.size());
  // The notice and the answer write the same method name to the log; "vipntf" and "viprsp" tell
  // them apart.
  EXPECT_TRUE(lines.Has("[CMtConf::OnMcInfoTerVip_Ntf] viprsp nCount =2"));
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_SetVipResult_Ntf", Bool(true)));
  EXPECT_EQ(1, Observer::Last(2113).As1<BOOL32>());
  // A successful setting leaves the stored list alone; only the failed one below empties it.
  EXPECT_EQ(2u, conf_.Cache().vecVip.size());
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_SetVipResult_Ntf", Bool(false)));
  EXPECT_EQ(0, Observer::Last(2113).As1<BOOL32>());
  EXPECT_TRUE(conf_.Cache().vecVip.empty());
  EXPECT_TRUE(lines.Has("[CMtConf::OnMcRspChairVip_Rsp] bResult=0"));
}

// ---- Registration results ----------------------------------------------------------------

TEST_F(HandlersTest, RegistrationResultsCarryTheProtocolAndTheMappedReason) {
  struct C {
    bool registered;
    int reason;  // -1: no body
    u32 expected;
  };
  // A registered result gives 100 whatever the reason says. For failures, 30302 and above go
  // through the table, where 30302 becomes 150 and an unlisted 30331 becomes 6. 30301 also gives
  // 6, while 30300, 90 and 0 pass unchanged.
  for (const C& c : {C{true, -1, 100}, C{true, 30302, 100}, C{false, 30302, 150}, C{false, 30309, 6},
                     C{false, 30301, 6}, C{false, 30311, 158}, C{false, 30330, 161}, C{false, 30331, 6},
                     C{false, 90, 90}, C{false, 30300, 30300}, C{false, 0, 0}}) {
    // Each row starts with no events, so the count of exactly one below holds for every row.
    Observer::Clear();
    // A negative reason sends two bodies, which is different from sending a reason of 0.
    u32 ret = c.reason < 0 ? On("Ev_MT_BLL_Conf_RegResult_Ntf", U32(6), Bool(c.registered))
                           : On("Ev_MT_BLL_Conf_RegResult_Ntf", U32(6), Bool(c.registered), U32(c.reason));
    EXPECT_EQ(1u, ret);
    ASSERT_EQ(1u, Observer::Count(2109)) << c.reason;
    const Event e = Observer::Last(2109);
    EXPECT_EQ(6u, e.As1<u32>());
    EXPECT_EQ(c.expected, e.As2<u32>()) << c.reason;
    EXPECT_EQ(4u, e.len1);
    EXPECT_EQ(4u, e.len2);
  }
}

TEST_F(HandlersTest, AFailureWithoutReasonIsRefusedButTheStateAnswerSaysNotRegistered) {
  LogLines lines;
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_RegResult_Ntf", U32(6), Bool(false)));
  EXPECT_EQ(0u, Observer::Count(2109));
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_RegResult_Ntf", U32(6), Bool(false), Str("30302")));
  // The bodies are checked by position and type, so the right two in the wrong order are refused.
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_RegResult_Ntf", Bool(true), U32(6)));
  EXPECT_EQ(0u, Observer::Count(2109));
  // The registration object answers a state question with two bodies.
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_RegResult_Rsp", U32(1), Bool(false)));
  // In the answer form a missing reason is accepted and reported as 0, while the notice form above
  // refuses it.
  EXPECT_EQ(0u, Observer::Last(2110).As2<u32>());
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_RegResult_Rsp", U32(2), Bool(true)));
  EXPECT_EQ(2u, Observer::Last(2110).As1<u32>());
  EXPECT_EQ(100u, Observer::Last(2110).As2<u32>());
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_RegResult_Rsp", U32(6), Bool(false), U32(30303)));
  EXPECT_EQ(151u, Observer::Last(2110).As2<u32>());
  EXPECT_TRUE(lines.Has("[CMtConf::OnRegResult_Ntf] Reg Ntf, eventid=2110, protocol=6, emReason=151"));
  EXPECT_TRUE(lines.Has("[CMtConf::GetFailReasonFromQenCode] dwErrCode = 30303"));
}

TEST(FailReasons, FollowTheTableOfTheSignallingServiceCodes) {
  // The index is the code minus 30302, so the 29 entries cover 30302 to 30330. For example 30311
  // is index 9 and gives 158. 6 stands for codes with no reason of their own, and 159 appears
  // twice, for 30312 and 30319.
  const u32 kReasons[] = {150, 151, 152, 153, 154, 155, 156, 6,   157, 158, 159, 160, 6, 162, 163,
                          6,   6,   159, 6,   6,   6,   6,   6,   6,   6,   6,   6,   6, 161};
  for (u32 i = 0; i < 29; i++) EXPECT_EQ(kReasons[i], CMtConf::GetFailReasonFromQenCode(30302 + i)) << 30302 + i;
  // The mapping itself gives 6 for 0 and 30300, yet the registration event carries those two
  // unchanged. Letting them through is therefore the handler's work, and moving it into the
  // mapping would break this test.
  for (u32 code : {0u, 30300u, 30301u, 30331u, 40000u, 0xffffffffu})
    EXPECT_EQ(6u, MtVcFailReasonFromQenCode(code)) << code;
}

// ---- RTC streams -------------------------------------------------------------------------

TEST_F(HandlersTest, RtcStreamsAreReplacedAddedAndTakenOutByTheirIds) {
  LogLines lines;
  EXPECT_EQ(1u, On("Ev_MT_BLL_RtcStream_Ntf", Streams({"s1", "s2", "s3"})));
  Event e = Observer::Last(2215);
  // The first argument is a 16-bit count and the second the run of records, the other way round
  // from the member lists.
  EXPECT_EQ(2u, e.len1);
  EXPECT_EQ(3u, e.As1<u16>());
  EXPECT_EQ(3u * sizeof(TRtcStream_Api), e.len2);
  TRtcStream_Api third{};
  std::memcpy(&third, e.data2.data() + 2 * sizeof third, sizeof third);
  EXPECT_STREQ("s3", third.achStreamId);
  EXPECT_EQ(3u, conf_.Cache().mapRtcStream.size());
  EXPECT_EQ(1u, On("Ev_MT_BLL_RtcStreamAdded_Ntf", Streams({"s4", "s1"})));
  EXPECT_EQ(2u, Observer::Last(2216).As1<u16>());
  // "s1" is already known and only "s4" is new, so the map grows from 3 to 4. The event still
  // counts both entries of the message.
  EXPECT_EQ(4u, conf_.Cache().mapRtcStream.size());
  EXPECT_EQ(1u, On("Ev_MT_BLL_RtcStreamLeft_Ntf", Streams({"s2", "nope"})));
  // The event repeats the message, so it counts "nope" too, although only "s2" is removed from the
  // map.
  EXPECT_EQ(2u, Observer::Last(2217).As1<u16>());
  const TMtConfCacheCopy c = conf_.Cache();
  EXPECT_EQ(3u, c.mapRtcStream.size());
  EXPECT_EQ(0u, c.mapRtcStream.count("s2"));
  EXPECT_TRUE(lines.Has("[CMtConf::OnRtcStream]msg=Ev_MT_BLL_RtcStreamLeft_Ntf, dwCount=2"));
  // The whole list empties the map first.
  EXPECT_EQ(1u, On("Ev_MT_BLL_RtcStream_Ntf", Streams({"t"})));
  EXPECT_EQ(1u, conf_.Cache().mapRtcStream.size());
}

TEST_F(HandlersTest, ARtcListOf300Gives256WithTheCountIn16Bits) {
  mt::TRtcStreamList l;
  // The ids are all different, so a map size of 256 comes from the cap and not from equal keys.
  for (int i = 0; i < 300; i++) l.add_stream()->set_streamid("s" + std::to_string(i));
  EXPECT_EQ(1u, On("Ev_MT_BLL_RtcStream_Ntf", l));
  const Event e = Observer::Last(2215);
  EXPECT_EQ(2u, e.len1);
  // 256 needs the 16-bit field; in a single byte it would become 0.
  EXPECT_EQ(256u, e.As1<u16>());
  EXPECT_EQ(256u * sizeof(TRtcStream_Api), e.len2);
  EXPECT_EQ(256u, conf_.Cache().mapRtcStream.size());
}

// ---- Cloud meetings ----------------------------------------------------------------------

TEST_F(HandlersTest, JoinParametersComeAsOneBufferOf8PlusTheRecordWithoutTheTokenInTheLog) {
  mt::TJoinQenConfParam p;
  p.set_conf_domain("cloud.example");
  p.set_conf_code("7001234");
  // An easily found value, so that the log can be searched for it below.
  p.set_conf_token("TokenSecret99");
  p.set_conf_name(std::string(200, 'n'));
  LogLines lines;
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_JoinQenConfParam_Ntf", Bool(true), U32(0), p));
  ASSERT_EQ(1u, Observer::Count(2218));
  const Event e = Observer::Last(2218);
  // This must stop the test on a mismatch, because the copies below read at fixed offsets: success
  // at 0, error code at 4 and the record at 8.
  ASSERT_EQ(8u + sizeof(TQenJoinConfParam_Api), e.len1);
  // Pins the size in numbers as well: 8 bytes in front of a 649-byte record. A change of the
  // record's fields or packing shows up here.
  EXPECT_EQ(657u, e.len1);
  EXPECT_TRUE(e.null2);
  // Both start with values other than the expected ones, so a copy that brought nothing could not
  // pass.
  u32 ok = 0, err = 9;
  std::memcpy(&ok, e.data1.data(), 4);
  std::memcpy(&err, e.data1.data() + 4, 4);
  EXPECT_EQ(1u, ok);
  EXPECT_EQ(0u, err);
  TQenJoinConfParam_Api r{};
  std::memcpy(&r, e.data1.data() + 8, sizeof r);
  EXPECT_STREQ("cloud.example", r.achConfDomain);
  EXPECT_STREQ("7001234", r.achConfCode);
  // The name of 200 characters is cut to 128 and still ends with a zero, otherwise the comparison
  // would read past it.
  EXPECT_EQ(std::string(128, 'n'), r.achConfName);
  EXPECT_TRUE(lines.Has("[CMtConf::OnJoinQenConfParam_Ntf] ... "));
  EXPECT_TRUE(lines.Has("[CMtConf::OnJoinQenConfParam_Ntf] bSuccess = 1, dwErrorCode = 0, ptParam = "));
  EXPECT_FALSE(lines.Has("TokenSecret99")) << lines.Text();
  // Every one of the three bodies is needed.
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_JoinQenConfParam_Ntf", Bool(true), U32(0)));
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_JoinQenConfParam_Ntf", Bool(true), Bool(false), p));
  // A number is not accepted in place of a Bool, nor a Bool in place of a number in the line
  // above, even where the values would convert.
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_JoinQenConfParam_Ntf", U32(1), U32(0), p));
  EXPECT_EQ(1u, Observer::Count(2218));
}

TEST_F(HandlersTest, UserDetailsGiveEightBytesAndAddUserResultsTwoValues) {
  mt::TRpQenUserDetail d;
  d.add_detail()->set_user_id("u1");
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_GetQenUserDetail_Ntf", Bool(false), U32(30305), d));
  const Event e = Observer::Last(2219);
  // The detail list must be in the message but is not part of the payload, which holds the success
  // value and the error code only.
  ASSERT_EQ(8u, e.len1);
  u32 ok = 9, err = 0;
  std::memcpy(&ok, e.data1.data(), 4);
  std::memcpy(&err, e.data1.data() + 4, 4);
  EXPECT_EQ(0u, ok);
  EXPECT_EQ(30305u, err);
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_GetQenUserDetail_Ntf", Bool(false), U32(30305)));

  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_NtCsvAddUserRst_Ntf", Bool(true), U32(7)));
  // Here the two values travel as separate arguments, not as one buffer of eight bytes as above.
  EXPECT_EQ(1, Observer::Last(2220).As1<BOOL32>());
  EXPECT_EQ(7u, Observer::Last(2220).As2<u32>());
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_NtCsvAddUserRst_Ntf", Bool(true)));
}

TEST_F(HandlersTest, AnInvitationIsCutToItsFieldsAndNeedsAllFourBodies) {
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf", S32(-3), Str(std::string(100, '1')), S32(4),
                   Str(std::string(200, 'c'))));
  const TInvitedFromCsvParam_Api r = Observer::Last(2221).As1<TInvitedFromCsvParam_Api>();
  EXPECT_EQ(sizeof r, Observer::Last(2221).len1);
  EXPECT_EQ(-3, r.nParam1);
  // The two texts have different limits: 100 digits are cut to 64, and the name of 200 characters
  // to 128.
  EXPECT_EQ(std::string(64, '1'), r.achConf164);
  EXPECT_EQ(4, r.nParam2);
  EXPECT_EQ(std::string(128, 'c'), r.achConfName);
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf", S32(1), Str("7001"), S32(2)));
  // Signed and unsigned numbers are different body types, so an unsigned first value is refused
  // although it would fit.
  EXPECT_EQ(0u, On("Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf", U32(1), Str("7001"), S32(2), Str("n")));
  EXPECT_EQ(1u, Observer::Count(2221));
}

TEST_F(HandlersTest, ConferenceOutAnomalyAndWillEndCarryTheirValues) {
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_QenConfOut_Ntf", U32(30320), Str(std::string(80, '7'))));
  Event e = Observer::Last(2222);
  // The length includes the closing zero: 80 digits are cut to 64, plus one. The short number
  // "7001" below gives 5 in the same way.
  EXPECT_EQ(65u, e.len1);
  // Going through c_str stops at the zero; the whole payload has 65 bytes and would not equal 64
  // digits.
  EXPECT_EQ(std::string(64, '7'), std::string(e.data1.c_str()));
  // The code comes first in the message but is the second argument of the event.
  EXPECT_EQ(30320u, e.As2<u32>());
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_QenConfOut_Ntf", U32(0), Str("7001")));
  EXPECT_EQ(5u, Observer::Last(2222).len1);

  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_QenUserAnomaly_Ntf", U32(30311)));
  // The code is passed on as it came, whereas a failed registration with the same 30311 would give
  // 158.
  EXPECT_EQ(30311u, Observer::Last(2223).As1<u32>());

  mt::TQenConfWillEndInfo w;
  w.set_conf_e164("7001");
  w.set_time_limit(300);
  LogLines lines;
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_QenConfWillEnd_Ntf", w));
  const TQenConfWillEndInfo_Api r = Observer::Last(2224).As1<TQenConfWillEndInfo_Api>();
  EXPECT_STREQ("7001", r.achConfE164);
  EXPECT_EQ(300u, r.dwTimeLimit);
  EXPECT_TRUE(lines.Has("[CMtConf::OnQenConfWillEnd_Ntf] achConfE164 = 7001, dwTimeLimit = 300"));
}

// ---- State across a reset, and readers beside the handlers ------------------------------

TEST_F(HandlersTest, ResetEmptiesTheConferenceStateAndKeepsTheRoundFlags) {
  // The result 0 closes the round, which sets the flag that has to outlive the reset.
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_ConfList_Rsp", U32(0), U32(0), Page({"a"})));
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_OnLineTerList_Ntf", Members(3)));
  EXPECT_EQ(1u, On("Ev_MT_BLL_RtcStream_Ntf", Streams({"s"})));
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_ApplySpeak_Ntf", Id(1, 1)));
  conf_->Reset();
  const TMtConfCacheCopy c = conf_.Cache();
  EXPECT_TRUE(c.avecConfList[0].empty());
  EXPECT_TRUE(c.mapMember.empty());
  EXPECT_TRUE(c.mapRtcStream.empty());
  EXPECT_TRUE(c.vecSpeakerApply.empty());
  // The flag stays 1 beside the emptied list, so the next page of this type still starts a new
  // round.
  EXPECT_EQ(1, c.abConfListFinished[0]);
  EXPECT_EQ(1, c.bRecallDial);
}

TEST_F(HandlersTest, ReadersOfTheCacheRunBesideTheHandlers) {
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      // The copy is taken while the main thread replaces and changes the map, so this relies on
      // the cache being read and written under common protection.
      const TMtConfCacheCopy c = conf_.Cache();
      // No copy may show more members than the cap, whichever point of a replacement the reader
      // meets.
      EXPECT_LE(c.mapMember.size(), 256u);
    }
  });
  for (int i = 0; i < 50; i++) {
    // The sizes climb in steps of 7 from 0 to 294 and then start again at 1, so the run includes
    // an empty list and, from i = 37 to 42, lists above the cap of 256.
    EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_OnLineTerList_Ntf", Members(static_cast<u32>(i * 7 % 300))));
    EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerLeft_Ntf", Id(1, 1)));
  }
  // Must come before the join, since the reader loops until it sees this value.
  stop = true;
  reader.join();
  EXPECT_EQ(50u, Observer::Count(2050));
}

}  // namespace
}  // namespace vctest
