// Creating conferences and the template records: the member rule, member
// indexes, mixing, polling and video mix of the create-conference record, and
// the switched sections of the templates.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtconvert/mtconverttool.h"
#include "mtconvtestkit.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"

using mtconvtest::NewZeroed;

namespace {

// Both strings must fit the record's arrays with their ending zero, because strcpy does not check
// the room. Members other than these three keep what they held.
void SetMember(TMTCreateConfMember_Api* ptMember, const char* pchName, const char* pchAccount, s32 nType) {
  std::strcpy(ptMember->achName, pchName);
  std::strcpy(ptMember->achAccount, pchAccount);
  ptMember->emAccountType = nType;
}

// A conference record whose enums hold members of their enums.
std::unique_ptr<TMtCreateConfParam_Api> NewConf() {
  // The rest stays zero, so list counts start at 0 and switches start off. A test then sets just
  // the fields it is about.
  auto ptConf = NewZeroed<TMtCreateConfParam_Api>();
  ptConf->emOpenMode = mt::emMt_OPEN;
  ptConf->emDualMode = mt::MT_DUAL_MODE_EVERYONE;
  ptConf->atVideoFormat[0].emVideoProfile = mt::emBaseline;
  return ptConf;
}

// A failed conversion is recorded by EXPECT_EQ and does not stop the test, so the message is
// returned either way and the caller's own checks still run.
mt::TMtCreateConfParam Send(const TMtCreateConfParam_Api& tConf) {
  mt::TMtCreateConfParam tMsg;
  EXPECT_EQ(CConvertTool::Struct2Proto(&tConf, &tMsg), 1);
  return tMsg;
}

TEST(MemberRule, AccountTypesBecomeAddressesOrAliases) {
  struct {
    const char* name;
    const char* account;
    s32 type;
    bool has_type;
    s32 addr_type;
    u32 ip;
    const char* alias;
  } aCases[] = {
      {"n", "10.1.2.3", mt::emAddrIP, true, mt::emAddrIP, inet_addr("10.1.2.3"), ""},
      {"n", "not-an-address", mt::emAddrIP, true, mt::emAddrIP, 0xFFFFFFFFu, ""},
      {"n", "1001", mt::emAddrE164, true, mt::emAddrE164, 0, "1001"},
      {"n", "room", mt::emAddrAlias, true, mt::emAddrAlias, 0, "room"},
      {"n", "9001", mt::emDialNum, true, mt::emDialNum, 0, "9001"},
      {"172.16.0.9", "stid", mt::emAddrStid, true, mt::emAddrIP, inet_addr("172.16.0.9"), ""},
      {"12345#", "stid", mt::emAddrStid, true, mt::emAddrE164, 0, "12345#"},
      {"ab-12", "stid", mt::emAddrStid, true, mt::emAddrAlias, 0, "ab-12"},
      {"n", "sip:a@b", mt::emSipAddr, false, 0, 0, ""},
      {"n", "x", mt::emNoSysMailbox, false, 0, 0, ""},
  };
  for (const auto& tCase : aCases) {
    TMTCreateConfMember_Api tMember;
    // Clears the record for every row, so nothing is left over from the row before.
    std::memset(&tMember, 0, sizeof tMember);
    SetMember(&tMember, tCase.name, tCase.account, tCase.type);
    mt::TMtAddr tAddr;
    ASSERT_EQ(CConvertTool::Struct2Proto(&tMember, &tAddr), 1) << tCase.account;
    EXPECT_EQ(tAddr.has_type(), tCase.has_type) << tCase.name << "/" << tCase.account;
    // Where has_type is false, the expected 0 is the default that the getter returns for an unset
    // field. The has_type check above is what tells this from a type that was sent.
    EXPECT_EQ(tAddr.type(), tCase.addr_type) << tCase.name;
    EXPECT_EQ(tAddr.ip_addr().ip(), tCase.ip) << tCase.name;
    // The address is sent without its ip_type in every row, also where it was parsed from valid
    // text.
    EXPECT_FALSE(tAddr.ip_addr().has_ip_type());
    EXPECT_EQ(tAddr.alias(), tCase.alias) << tCase.name;
  }
}

// The VIP, call chase, mix and video mix lists do not repeat a member's account. They hold its
// position in atMember, so the order of mt_list has to stay that of the record for the indexes to
// mean anything.
TEST(CreateConference, ListsHoldIndexesOfMatchingMembers) {
  auto ptConf = NewConf();
  ptConf->dwMemberNum = 4;
  SetMember(&ptConf->atMember[0], "a", "1000", mt::emAddrE164);
  SetMember(&ptConf->atMember[1], "b", "stidmember", mt::emAddrStid);
  SetMember(&ptConf->atMember[2], "c", "1002", mt::emAddrE164);
  SetMember(&ptConf->atMember[3], "d", "dialed", mt::emAddrAlias);
  // VIP: by account (the third member), by name, one that matches only the
  // account-type-5 member, and one that matches nobody.
  ptConf->dwVipNum = 4;
  // Traced: "1002" is the account of member 2. The name "dialed" is the account of member 3,
  // although the entry's own account "zzz" fits nobody. "stidmember" fits just member 1, which
  // these lists pass over because of its type, and "nobody" fits none. Four entries therefore
  // become the two indexes 2 and 3.
  SetMember(&ptConf->atVip[0], "x", "1002", mt::emAddrE164);
  SetMember(&ptConf->atVip[1], "dialed", "zzz", mt::emAddrE164);
  SetMember(&ptConf->atVip[2], "y", "stidmember", mt::emAddrStid);
  SetMember(&ptConf->atVip[3], "y", "nobody", mt::emAddrE164);
  ptConf->dwCallChaseNum = 1;
  SetMember(&ptConf->atCallChase[0], "q", "1000", mt::emAddrE164);
  ptConf->tMix.dwMixMemberListNum = 2;
  SetMember(&ptConf->tMix.atMixMemberList[0], "q", "dialed", mt::emAddrAlias);
  SetMember(&ptConf->tMix.atMixMemberList[1], "q", "1002", mt::emAddrE164);
  // The video mix matches type-5 members too.
  ptConf->tVmp.dwMemberListNum = 2;
  // The match is by account here. The follow type and the index of the entry travel with the
  // member found, and the entry "nobody" is dropped, so dwMemberListNum 2 gives one vmp_member.
  std::strcpy(ptConf->tVmp.atMemberList[0].achAccount, "stidmember");
  ptConf->tVmp.atMemberList[0].emFollowType = mt::emVMPMmbSpeaker;
  ptConf->tVmp.atMemberList[0].dwIndex = 5;
  std::strcpy(ptConf->tVmp.atMemberList[1].achAccount, "nobody");

  mt::TMtCreateConfParam tMsg = Send(*ptConf);
  // All four members are sent, the emAddrStid one included. It is skipped when the VIP list is
  // matched, not when the member list is built.
  ASSERT_EQ(tMsg.mt_list().mt_addr_size(), 4);
  // Position 2 in the message is still the member with account "1002", which is what index 2 in
  // the VIP and mix lists refers to.
  EXPECT_EQ(tMsg.mt_list().mt_addr(2).alias(), "1002");
  ASSERT_EQ(tMsg.vip_list_size(), 2);
  EXPECT_EQ(tMsg.vip_list(0), 2u);
  EXPECT_EQ(tMsg.vip_list(1), 3u);
  ASSERT_EQ(tMsg.call_chaselist_size(), 1);
  EXPECT_EQ(tMsg.call_chaselist(0), 0u);
  ASSERT_EQ(tMsg.mix_list_size(), 2);
  // The mix list keeps the order of its own entries, not that of the members: "dialed" comes
  // first, so 3 stands before 2.
  EXPECT_EQ(tMsg.mix_list(0), 3u);
  EXPECT_EQ(tMsg.mix_list(1), 2u);
  ASSERT_EQ(tMsg.vmp_param().vmp_member_size(), 1);
  EXPECT_EQ(tMsg.vmp_param().vmp_member(0).member(), 1u);
  EXPECT_EQ(tMsg.vmp_param().vmp_member(0).member_type(), mt::emVMPMmbSpeaker);
  EXPECT_EQ(tMsg.vmp_param().vmp_member(0).mem_index(), 5u);
  EXPECT_FALSE(tMsg.has_conf_e164());
}

// With bVoiceActivated off the mode goes out as it is. With it on, emMcuWholeMix becomes
// emMcuVacWholeMix and emMcuNoMix becomes emMcuVacMix. emMcuPartMix has no such partner in this
// mapping, so mix_mode is left unset while the conversion still succeeds.
TEST(CreateConference, MixModesTurnVoiceActivatedWithTheFlag) {
  struct {
    bool vac;
    s32 mode;
    bool has_mode;
    s32 sent;
  } aCases[] = {{false, mt::emMcuWholeMix, true, mt::emMcuWholeMix},
                {false, mt::emMcuNoMix, true, mt::emMcuNoMix},
                {true, mt::emMcuWholeMix, true, mt::emMcuVacWholeMix},
                {true, mt::emMcuNoMix, true, mt::emMcuVacMix},
                {true, mt::emMcuPartMix, false, 0}};
  for (const auto& tCase : aCases) {
    auto ptConf = NewConf();
    ptConf->bVoiceActivated = tCase.vac;
    // Set in every row, so that the last check shows the interval being held back when the flag is
    // off, and not merely being zero.
    ptConf->dwMixVacInterval = 9;
    ptConf->tMix.emMode = tCase.mode;
    mt::TMtCreateConfParam tMsg = Send(*ptConf);
    EXPECT_EQ(tMsg.has_mix_mode(), tCase.has_mode) << tCase.vac << "/" << tCase.mode;
    EXPECT_EQ(tMsg.mix_mode(), tCase.sent);
    EXPECT_EQ(tMsg.has_mix_vacinterval(), tCase.vac);
  }
}

// The mode is worked out from the switch and the style together. Enabled with style 0 or 1 gives
// emMt_VMP_MODE_AUTO and the dynamic style; enabled with style 7 gives emMt_VMP_MODE_CTRL and
// keeps the 7; disabled gives emMt_VMP_MODE_NONE and no style, even though the record holds 7.
TEST(CreateConference, VideoMixAndPollingFollowTheirSwitches) {
  struct {
    BOOL32 enable;
    s32 style;
    s32 mode;
    bool has_style;
    s32 sent_style;
  } aCases[] = {{1, 1, mt::emMt_VMP_MODE_AUTO, true, mt::emMt_VMP_STYLE_DYNAMIC},
                {1, 0, mt::emMt_VMP_MODE_AUTO, true, mt::emMt_VMP_STYLE_DYNAMIC},
                {1, 7, mt::emMt_VMP_MODE_CTRL, true, 7},
                {0, 7, mt::emMt_VMP_MODE_NONE, false, 0}};
  for (const auto& tCase : aCases) {
    auto ptConf = NewConf();
    ptConf->tVmp.bEnable = tCase.enable;
    ptConf->tVmp.emStyle = tCase.style;
    ptConf->tVmp.bShowMtName = 1;
    // The poll's own switch stays 0 here. Its interval and number reach vmp_param all the same,
    // also in the row where the video mix is off.
    ptConf->tPoll.dwInterval = 30;
    ptConf->tPoll.dwNum = 4;
    mt::TMtCreateConfParam tMsg = Send(*ptConf);
    EXPECT_EQ(tMsg.vmp_param().vmp_mode(), tCase.mode) << tCase.style;
    EXPECT_EQ(tMsg.vmp_param().has_vmp_style(), tCase.has_style);
    EXPECT_EQ(tMsg.vmp_param().vmp_style(), tCase.sent_style);
    EXPECT_TRUE(tMsg.vmp_param().is_add_mmbalias());
    EXPECT_EQ(tMsg.vmp_param().keep_poll_time(), 30u);
    EXPECT_EQ(tMsg.vmp_param().poll_num(), 4u);
  }

  // The same poll record also feeds poll_info, and there its switch does count: off gives
  // emPOLL_MODE_NONE and no poll_num.
  auto ptConf = NewConf();
  mt::TMtCreateConfParam tOff = Send(*ptConf);
  EXPECT_EQ(tOff.poll_info().media_mode(), mt::emPOLL_MODE_NONE);
  EXPECT_FALSE(tOff.poll_info().has_poll_num());
  ptConf->tPoll.bEnable = 1;
  // With the poll enabled, this flag selects the speaker mode, and the number 3 and interval 15
  // are now sent in poll_info too.
  ptConf->tPoll.bSpeaker = 1;
  ptConf->tPoll.dwNum = 3;
  ptConf->tPoll.dwInterval = 15;
  mt::TMtCreateConfParam tOn = Send(*ptConf);
  EXPECT_EQ(tOn.poll_info().media_mode(), mt::emPOLL_MODE_SPEAKER);
  EXPECT_EQ(tOn.poll_info().poll_num(), 3u);
  EXPECT_EQ(tOn.poll_info().keep_time(), 15u);
}

// The code is not the number of terminals: 1 stands for 4, 2 for 8 and 3 for 192. Code 0, as in a
// record nobody filled in, also gives 192.
TEST(CreateConference, CodesAndFixedFieldsTakeTheirValues) {
  struct {
    s32 code;
    u32 max_joined;
  } aMax[] = {{1, 4}, {2, 8}, {3, 192}, {0, 192}};
  for (const auto& tCase : aMax) {
    auto ptConf = NewConf();
    ptConf->nMaxJoinedMtCode = tCase.code;
    EXPECT_EQ(Send(*ptConf).max_joined_mt(), tCase.max_joined) << tCase.code;
  }
  auto ptConf = NewConf();
  ptConf->emOpenMode = 9;                      // no open mode: sent as emMt_OPEN
  ptConf->atVideoFormat[0].emVideoProfile = 3;  // no profile: sent as baseline
  ptConf->nPortMode = 1;
  // A mode of 2 is sent as false, so this field is not a plain test for non-zero.
  ptConf->nNoDisturbMode = 2;
  std::strcpy(ptConf->tMulticast.achMulticastAddr, "224.1.1.1");
  ptConf->tMulticast.dwPort = 5000;
  ptConf->tSatellite.bEnable = 1;
  ptConf->tRecord.bEnable = 1;
  ptConf->tRecord.bPublish = 1;
  SetMember(&ptConf->tSpeaker, "s", "1009", mt::emAddrE164);
  mt::TMtCreateConfParam tMsg = Send(*ptConf);
  EXPECT_EQ(tMsg.open_mode(), mt::emMt_OPEN);
  EXPECT_EQ(tMsg.h264_profile(), mt::emBaseline);
  EXPECT_TRUE(tMsg.is_port_mode());
  EXPECT_FALSE(tMsg.is_conf_nodisturb());
  // These three come out of a record in which the test set nothing for them; 8 and 56 cannot be
  // copies of zeroed members.
  EXPECT_EQ(tMsg.release_mode(), mt::emCONF_RELEASEMODE_NOMT);
  EXPECT_EQ(tMsg.min_bitrate_for_opus(), 8u);
  EXPECT_EQ(tMsg.max_bitrate_for_opus(), 56u);
  // The text address is sent as the number inet_addr gives, in network byte order, while the port
  // keeps its plain value 5000.
  EXPECT_EQ(tMsg.multicastaddr().ip(), inet_addr("224.1.1.1"));
  EXPECT_EQ(tMsg.multicastaddr().port(), 5000u);
  EXPECT_FALSE(tMsg.multicastaddr().has_ip_type());
  EXPECT_TRUE(tMsg.is_satdcast_mode());
  EXPECT_TRUE(tMsg.autorecord().autorec());
  EXPECT_EQ(tMsg.autorecord().publishmode(), 1u);
  EXPECT_EQ(tMsg.speaker().alias(), "1009");
  // The chairman was left zero and is sent nevertheless, so its presence says nothing about
  // whether one was named.
  EXPECT_TRUE(tMsg.has_chairman());
}

// ---- Templates -------------------------------------------------------------------------

TEST(TemplateSections, ADisabledSectionCarriesOnlyItsSwitch) {
  // The message is switched off but still carries a number and five members. The record starts
  // with bEnable 1, so the 0 found later must have been written, while the number and the member
  // count stay at their zeros.
  mt::TMTTemplatePoll tMsg;
  tMsg.set_enable(false);
  tMsg.set_num(9);
  for (int i = 0; i < 5; ++i) {
    tMsg.add_memberlist()->set_account("m");
  }
  auto tRec = NewZeroed<TMTCreateConfPoll_Api>();
  tRec->bEnable = 1;
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, tRec.get()), 1);
  EXPECT_EQ(tRec->bEnable, 0);
  EXPECT_EQ(tRec->dwNum, 0u);
  EXPECT_EQ(tRec->dwMemberListNum, 0u);

  // The same rule when sending: the 4 and the 2 are held back, and the switch goes out as an
  // explicit false, so the receiver can tell "off" from "not said".
  auto tSend = NewZeroed<TMTCreateConfPoll_Api>();
  tSend->dwNum = 4;
  tSend->dwMemberListNum = 2;
  mt::TMTTemplatePoll tOut;
  ASSERT_EQ(CConvertTool::Struct2Proto(tSend.get(), &tOut), 1);
  EXPECT_TRUE(tOut.has_enable());
  EXPECT_FALSE(tOut.has_num());
  EXPECT_EQ(tOut.memberlist_size(), 0);

  // The counterpart for TMTConfPollInfo: once the switch is on, the number behind it is read.
  mt::TMTConfPollInfo tPoll;
  tPoll.set_enable(true);
  tPoll.set_num(2);
  auto tPollRec = NewZeroed<TMTConfPollInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tPoll, tPollRec.get()), 1);
  EXPECT_EQ(tPollRec->bEnable, 1);
  EXPECT_EQ(tPollRec->dwNum, 2u);
}

TEST(TemplateSections, ACompositionMembersPollIsReadOnlyWhenPresent) {
  mt::TMTTemplateVmpMember tMsg;
  // The poll is never touched on this message, so has_poll() is false; the getter would still hand
  // out a default poll if it were asked for one.
  tMsg.set_account("m");
  auto tRec = NewZeroed<TMTTemplateVmpMember_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, tRec.get()), 1);
  EXPECT_EQ(tRec->tPoll.bEnable, 0);

  // An absent poll whose defaults would differ from zeros: nothing is read.
  tRec->tPoll.dwNum = 77;
  // The 77 survives, so an absent poll leaves the old contents and does not clear them. A caller
  // that reuses a record has to zero it first if it wants zeros.
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, tRec.get()), 1);
  EXPECT_EQ(tRec->tPoll.dwNum, 77u);

  // Calling mutable_poll() creates the section and marks it present. The same record is then read
  // again, and the 77 is replaced by 6.
  tMsg.mutable_poll()->set_enable(true);
  tMsg.mutable_poll()->set_num(6);
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, tRec.get()), 1);
  EXPECT_EQ(tRec->tPoll.bEnable, 1);
  EXPECT_EQ(tRec->tPoll.dwNum, 6u);
}

TEST(TemplateSections, ThePersonalTemplateSendsItsSectionsAndSubstitutesTheOpenMode) {
  // Zero is no open mode, so it is replaced by emMt_OPEN and not passed on. The nested sections
  // are all present even when empty, and the disabled video mix among them follows the switch
  // rule: it has its enable field and no style.
  auto ptRec = NewZeroed<TMTPeronalTemplate_Api>();
  mt::TMTPeronalTemplate tZeroMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tZeroMsg), 1);
  EXPECT_EQ(tZeroMsg.safeconf(), mt::emMt_OPEN);
  EXPECT_TRUE(tZeroMsg.has_vmp());
  EXPECT_TRUE(tZeroMsg.vmp().has_enable());
  EXPECT_FALSE(tZeroMsg.vmp().has_style());
  EXPECT_TRUE(tZeroMsg.has_speaker() && tZeroMsg.has_chairman() && tZeroMsg.has_mix() && tZeroMsg.has_poll() &&
              tZeroMsg.has_recordattr() && tZeroMsg.has_dcsattr());
  EXPECT_EQ(tZeroMsg.viplist_size(), 0);
  EXPECT_EQ(tZeroMsg.invitemembers_size(), 0);

  ptRec->dwVipListNum = 3;
  ptRec->dwKeepCallingMembersNum = 5;
  // The counts in the record decide how many entries are sent, blank ones included, but never more
  // than the array holds: 3 and 5 pass as they are, and 300 is cut to 256.
  ptRec->dwInviteMembersNum = 300;
  mt::TMTPeronalTemplate tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tMsg), 1);
  EXPECT_EQ(tMsg.viplist_size(), 3);
  EXPECT_EQ(tMsg.keepcallingmembers_size(), 5);
  EXPECT_EQ(tMsg.invitemembers_size(), 256);
}

TEST(TemplateSections, AVideoMixReadWhileDisabledKeepsTheRestOfTheRecord) {
  // Here the record already holds a style. With the section off, bEnable goes from 1 to 0 and the
  // 7 stays, although the message offers the dynamic style: the rest of the section is neither
  // copied nor cleared.
  mt::TMTConfVMPInfo tMsg;
  tMsg.set_enable(false);
  tMsg.set_style(mt::emMt_VMP_STYLE_DYNAMIC);
  auto tRec = NewZeroed<TMTConfVMPInfo_Api>();
  tRec->bEnable = 1;
  tRec->emStyle = 7;
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, tRec.get()), 1);
  EXPECT_EQ(tRec->bEnable, 0);
  EXPECT_EQ(tRec->emStyle, 7);

  // Switched on, the same message is read in full. Of 30 members 25 fit, so the last one kept has
  // index 24, and the colour of 40 characters is cut to 31 to leave room for the ending zero.
  tMsg.set_enable(true);
  for (int i = 0; i < 30; ++i) {
    tMsg.add_memberlist()->set_index(static_cast<u32>(i));
  }
  tMsg.mutable_mtnamestyle()->set_font_color(std::string(40, 'c'));
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, tRec.get()), 1);
  EXPECT_EQ(tRec->dwMemberListNum, 25u);
  EXPECT_EQ(tRec->atMemberList[24].dwIndex, 24u);
  EXPECT_EQ(std::string(tRec->tMtNameStyle.achFontColor), std::string(31, 'c'));
}

TEST(TemplateSections, BookingsCarryTheirParticipantsAndMeetingParameters) {
  auto ptRec = NewZeroed<TMTAddMeeting_Api>();
  // The array holds 256 names. Both the list and participantcnt follow the reduced number, so the
  // count in the message agrees with the names sent and does not repeat the 300. Slot 255 is the
  // last that still travels.
  ptRec->dwParticipantsNum = 300;
  std::strcpy(ptRec->aachParticipants[255], "last");
  ptRec->tVMeetingParam.emMeetingSafe = mt::emMt_OPEN;
  ptRec->tVMeetingParam.dwVipListNum = 2;
  mt::TMTAddMeeting tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tMsg), 1);
  EXPECT_EQ(tMsg.participants_size(), 256);
  EXPECT_EQ(tMsg.participantcnt(), 256u);
  EXPECT_EQ(tMsg.participants(255), "last");
  EXPECT_FALSE(tMsg.has_rooms());
  EXPECT_EQ(tMsg.vmeetingparam().viplist_size(), 2);

  // A changed booking adds its two ids to the same kind of meeting parameters. emMt_Hide is a
  // valid open mode and passes unchanged.
  auto ptModify = NewZeroed<TMTModifyMeeting_Api>();
  ptModify->dwMeetingId = 12;
  ptModify->dwVroomId = 3;
  ptModify->tVMeetingParam.emMeetingSafe = mt::emMt_Hide;
  mt::TMTModifyMeeting tModify;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptModify.get(), &tModify), 1);
  EXPECT_EQ(tModify.meetingid(), 12u);
  EXPECT_EQ(tModify.vroomid(), 3u);
  EXPECT_EQ(tModify.vmeetingparam().meetingsafe(), mt::emMt_Hide);
}

TEST(TemplateSections, TheTemplatePreservesTheAccountsOfItsMembers) {
  // Members 0 and 1 are blank and are sent as well, which keeps "third" at position 2. Leaving
  // blank entries out would shift the ones after them.
  auto ptRec = NewZeroed<TMTPerTemplate_Api>();
  ptRec->emMeetingSafe = mt::emMt_OPEN;
  ptRec->dwMembersNum = 3;
  ptRec->dwVipListNum = 2;
  std::strcpy(ptRec->tAdmin.achAccount, "admin");
  std::strcpy(ptRec->atMembers[2].achAccount, "third");
  mt::TMTPerTemplate tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tMsg), 1);
  EXPECT_EQ(tMsg.members_size(), 3);
  EXPECT_EQ(tMsg.viplist_size(), 2);
  EXPECT_EQ(tMsg.members(2).account(), "third");
  EXPECT_EQ(tMsg.admin().account(), "admin");
}

}  // namespace
