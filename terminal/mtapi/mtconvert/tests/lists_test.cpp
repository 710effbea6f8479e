// Lists: capacities, count fields that contradict their entries, lists sent
// whatever their count, refused lists, and the counts a record gets back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtconvert/mtconverttool.h"
#include "mtconvtestkit.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structcontacts.pb.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"
#include "structim.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"
#include "structrest.pb.h"

using mtconvtest::NewZeroed;

namespace {

// Shared by three tests below. The first two numbers are set independently so that they can
// contradict each other in both directions. The third is what the record should report once the
// array limit has also been applied.
struct CountCase {
  int entries;      // entries the message holds
  u32 count_field;  // what its count field says
  u32 expected;     // the record's count
};

// Reply lists whose count member comes from a count field: the count never
// exceeds the entries read, nor the array.
TEST(CountFields, ReplyListsCountTheEntriesTheyHold) {
  // The expected count is the smallest of entries, count field and the array size of 50, which
  // these six records share: 60/60 is cut by the array, 10/3 by the field, 4/10 by the entries.
  // 0/5 shows that a field alone creates no entries, and 50/50/50 is the exact fit.
  const CountCase aCases[] = {{60, 60, 50}, {10, 3, 3}, {4, 10, 4}, {0, 5, 0}, {50, 50, 50}};
  for (const CountCase& tCase : aCases) {
    mt::TMTShortMeetings tMeetings;
    mt::TMTRooms tRooms;
    mt::TMTRegions tRegions;
    mt::TMTRoomLockResultItems tLocks;
    mt::TMTTemplates tTemplates;
    mt::TMTPersons tPersons;
    // Entries carry their own position as id, so a kept entry can be matched with the slot it
    // lands in.
    for (int i = 0; i < tCase.entries; ++i) {
      tMeetings.add_items()->set_id(i);
      tRooms.add_items()->set_id(i);
      tRegions.add_items()->set_id(static_cast<u32>(i));
      tLocks.add_items()->set_id(static_cast<u32>(i));
      tTemplates.add_items()->set_id(std::to_string(i));
      tPersons.add_items()->set_stid(std::to_string(i));
    }
    tMeetings.set_count(tCase.count_field);
    tRooms.set_count(tCase.count_field);
    tRegions.set_count(tCase.count_field);
    tLocks.set_count(tCase.count_field);
    tTemplates.set_count(tCase.count_field);
    tPersons.set_count(tCase.count_field);
    auto ptMeetings = NewZeroed<TMTShortMeetings_Api>();
    auto ptRooms = NewZeroed<TMTRooms_Api>();
    auto ptRegions = NewZeroed<TMTRegions_Api>();
    auto ptLocks = NewZeroed<TMTRoomLockResultItems_Api>();
    auto ptTemplates = NewZeroed<TMTTemplates_Api>();
    auto ptPersons = NewZeroed<TMTPersons_Api>();
    ASSERT_EQ(CConvertTool::Proto2Struct(&tMeetings, ptMeetings.get()), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tRooms, ptRooms.get()), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tRegions, ptRegions.get()), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tLocks, ptLocks.get()), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tTemplates, ptTemplates.get()), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tPersons, ptPersons.get()), 1);
    const std::string strCase = std::to_string(tCase.entries) + " entries, count " + std::to_string(tCase.count_field);
    EXPECT_EQ(ptMeetings->dwCount, tCase.expected) << strCase;
    EXPECT_EQ(static_cast<u32>(ptRooms->nCount), tCase.expected) << strCase;
    EXPECT_EQ(ptRegions->dwCount, tCase.expected) << strCase;
    EXPECT_EQ(ptLocks->dwCount, tCase.expected) << strCase;
    EXPECT_EQ(ptTemplates->dwCount, tCase.expected) << strCase;
    EXPECT_EQ(ptPersons->dwCount, tCase.expected) << strCase;
    // An expected count of 0 has no last entry: 0 - 1 on an unsigned value would wrap and index
    // far outside the array. Otherwise the last counted slot must hold its own position, for
    // example atItems[49].nId == 49 for 60 entries, which shows that the front of the list is kept
    // and the tail dropped.
    if (tCase.expected > 0) {
      EXPECT_EQ(ptMeetings->atItems[tCase.expected - 1].nId, static_cast<s32>(tCase.expected - 1));
    }
  }
}

// Four lists of plain or short entries with different array sizes. The first two set a count field
// no smaller than the entries, so only the array can cut them. The last two set a field far below
// the entries to show that it has no effect.
TEST(CountFields, IdentifierListsCountTheirEntries) {
  mt::TMTMeetingIDs tIds;
  for (u32 i = 0; i < 25; ++i) tIds.add_items(i);
  tIds.set_count(25);
  auto tIdsRec = NewZeroed<TMTMeetingIDs_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tIds, tIdsRec.get()), 1);
  EXPECT_EQ(tIdsRec->dwCount, 20u);

  mt::TMTRoomIDs tRoomIds;
  for (u32 i = 0; i < 1003; ++i) tRoomIds.add_items(i);
  // The field claims more than the 1003 entries present, and both exceed the array, so the result
  // is the array size of 1000.
  tRoomIds.set_count(2000);
  auto tRoomIdsRec = NewZeroed<TMTRoomIDs_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tRoomIds, tRoomIdsRec.get()), 1);
  EXPECT_EQ(tRoomIdsRec->nCount, 1000);

  mt::TMTRoomids tRoomids;  // the second message: its count field is not read
  for (u32 i = 0; i < 7; ++i) tRoomids.add_items(i);
  // If this field were honoured the record would report 1. The expected 7 can only come from the
  // entries. Two message types that differ just in the case of their names fill the same record
  // type, and the overload chosen by the message decides which rule applies.
  tRoomids.set_count(1);
  auto tRoomidsRec = NewZeroed<TMTRoomIDs_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tRoomids, tRoomidsRec.get()), 1);
  EXPECT_EQ(tRoomidsRec->nCount, 7);
  EXPECT_EQ(tRoomidsRec->anItems[6], 6);

  mt::TMTShortRooms tShort;
  for (int i = 0; i < 55; ++i) tShort.add_items()->set_id(i);
  // Again a field that must not matter: 55 entries give 50, the array size, not 2.
  tShort.set_count(2);
  auto tShortRec = NewZeroed<TMTShortRooms_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tShort, tShortRec.get()), 1);
  EXPECT_EQ(tShortRec->nCount, 50);
}

// The two numbers have different meanings and must not be clipped alike. The total passes through
// unchanged even though it exceeds what the record can hold, while the count describes the entries
// stored: 6 sent into an array of 4 gives a total of 20 and a count of 4.
TEST(CountFields, ConferenceListsKeepTheirTotalAndCountTheirEntries) {
  mt::TMTBookConferenceList tBook;
  mt::TMTInstantConferenceList tInstant;
  for (int i = 0; i < 6; ++i) {
    tBook.add_bookconflist()->set_name("b" + std::to_string(i));
    tInstant.add_instantconflist()->set_name("i" + std::to_string(i));
  }
  tBook.set_total(20);
  tBook.set_count(6);
  tInstant.set_total(20);
  tInstant.set_count(6);
  auto ptBook = NewZeroed<TMTBookConferenceList_Api>();
  auto ptInstant = NewZeroed<TMTInstantConferenceList_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tBook, ptBook.get()), 1);
  ASSERT_EQ(CConvertTool::Proto2Struct(&tInstant, ptInstant.get()), 1);
  EXPECT_EQ(ptBook->dwTotal, 20u);
  EXPECT_EQ(ptBook->dwCount, 4u);
  // Index 3 is the last slot of the array, so the name proves that the first four entries were
  // kept in order.
  EXPECT_STREQ(ptBook->atBookConfList[3].achName, "b3");
  EXPECT_EQ(ptInstant->dwTotal, 20u);
  EXPECT_EQ(ptInstant->dwCount, 4u);
}

// Five lists with differently named count fields follow one rule: the smallest of the entries, the
// field and the array size.
TEST(CountFields, ListsReadThroughACountFieldStopAtTheSmallest) {
  // The expected numbers are worked out for an array of 20. Lists with smaller arrays narrow them
  // further in the checks below.
  const CountCase aCases[] = {{2, 7, 2}, {25, 25, 20}, {5, 3, 3}};
  for (const CountCase& tCase : aCases) {
    mt::TImGroupList tGroups;
    mt::TImUserStateListEx tStates;
    mt::TMTConfInfoRooms tRooms;
    mt::TMTAddressBooks tBooks;
    mt::TMTUserDomains tDomains;
    for (int i = 0; i < tCase.entries; ++i) {
      tGroups.add_array()->set_groupsn(std::to_string(i));
      tStates.add_array()->set_no(std::to_string(i));
      tRooms.add_roominfo()->set_id(static_cast<u32>(i));
      tBooks.add_address()->set_jid(std::to_string(i));
      tDomains.add_user_domain_info()->set_stid(std::to_string(i));
    }
    tGroups.set_arraysize(tCase.count_field);
    tStates.set_arraysize(tCase.count_field);
    tRooms.set_roomcount(tCase.count_field);
    tBooks.set_addressnum(tCase.count_field);
    tDomains.set_count(tCase.count_field);
    auto ptGroups = NewZeroed<TImGroupList_Api>();
    auto ptStates = NewZeroed<TImUserStateListEx_Api>();
    auto ptRooms = NewZeroed<TMTConfInfoRooms_Api>();
    auto ptBooks = NewZeroed<TMTAddressBooks_Api>();
    auto ptDomains = NewZeroed<TMTUserDomains_Api>();
    ASSERT_EQ(CConvertTool::Proto2Struct(&tGroups, ptGroups.get()), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tStates, ptStates.get()), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tRooms, ptRooms.get()), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tBooks, ptBooks.get()), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tDomains, ptDomains.get()), 1);
    // The std::min calls apply each list's own array size. For 25 entries and a field of 25 the
    // case expects 20, which stays 20 for groups, states and address books but becomes 10 for
    // rooms and 16 for domains. The cases 2/7 and 5/3 are below these limits and pass through
    // unchanged.
    EXPECT_EQ(ptGroups->dwArraySize, std::min(tCase.expected, 20u));
    EXPECT_EQ(ptStates->dwArraySize, std::min(tCase.expected, 20u));
    EXPECT_EQ(ptRooms->dwRoomCount, std::min(tCase.expected, 10u));
    EXPECT_EQ(ptBooks->dwAddressNum, std::min(tCase.expected, 20u));
    EXPECT_EQ(ptDomains->dwCount, std::min(tCase.expected, 16u));
  }
  // A count field of 0 reads nothing, whatever the entries.
  mt::TMTUserDomains tEmpty;
  // One entry is present on purpose. With an empty message a count of 0 would prove nothing about
  // the field.
  tEmpty.add_user_domain_info();
  tEmpty.set_count(0);
  auto ptEmpty = NewZeroed<TMTUserDomains_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tEmpty, ptEmpty.get()), 1);
  EXPECT_EQ(ptEmpty->dwCount, 0u);

  // The paged address book keeps addressNum as sent and counts its entries.
  mt::TMTAddressBooks tPage;
  for (int i = 0; i < 4; ++i) tPage.add_address();
  tPage.set_addressnum(300);
  // The same message type as in the loop above, read into another record type, follows another
  // rule. There addressNum is limited to the entries stored. Here 300 survives beside a separate
  // count of 4, so code using this record must bound its loops by dwCount, not by dwAddressNum.
  auto ptPage = NewZeroed<TMTAddressBookPage_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tPage, ptPage.get()), 1);
  EXPECT_EQ(ptPage->dwAddressNum, 300u);
  EXPECT_EQ(ptPage->dwCount, 4u);
}

// These lists take their count from the entries, cut at the array. Fields are set both too low and
// too high, so a converter that took either the field or the smaller of the two would fail
// somewhere in this test.
TEST(CountFields, ListsThatIgnoreTheirCountFieldCountTheEntries) {
  mt::TImMemberList tMembers;
  for (int i = 0; i < 6; ++i) tMembers.add_array();
  // With the field honoured this would give 1. Six entries against an array of 5 give 5.
  tMembers.set_arraysize(1);
  auto ptMembers = NewZeroed<TImMemberList_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMembers, ptMembers.get()), 1);
  EXPECT_EQ(ptMembers->dwArraySize, 5u);

  mt::TImCustomCfg tCfg;
  tCfg.add_items()->set_key("a");
  tCfg.add_items()->set_key("b");
  tCfg.set_itemscnt(9);
  auto ptCfg = NewZeroed<TImCustomCfg_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tCfg, ptCfg.get()), 1);
  EXPECT_EQ(ptCfg->dwItemsNum, 2u);
  // On the way out this list is an exception to the counts checked in
  // CountsSentAreTheEntriesAppended: itemscnt stays unset, so a receiver has to go by the number
  // of items itself.
  mt::TImCustomCfg tCfgOut;
  ptCfg->bGet = 1;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptCfg.get(), &tCfgOut), 1);
  EXPECT_FALSE(tCfgOut.has_itemscnt());
  EXPECT_TRUE(tCfgOut.get());
  EXPECT_EQ(tCfgOut.items_size(), 2);

  mt::TImNOList tNos;
  tNos.add_array()->set_no("1");
  tNos.add_array()->set_no("2");
  // The field is ignored when read, yet it is filled in when this same list is sent, as the next
  // test checks. The two directions are not mirror images.
  tNos.set_arraysize(7);
  auto ptNos = NewZeroed<TImNOList_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tNos, ptNos.get()), 1);
  EXPECT_EQ(ptNos->dwArraySize, 2u);

  mt::TMTPersonalTemplatesList tTemplates;
  tTemplates.add_personaltemplatemember();
  tTemplates.add_personaltemplatemember();
  tTemplates.set_dwcount(9);
  auto ptTemplates = NewZeroed<TMTPersonalTemplatesList_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tTemplates, ptTemplates.get()), 1);
  EXPECT_EQ(ptTemplates->dwCount, 2u);

  mt::TMTWbParseVeltDepts tDepts;
  for (int i = 0; i < 3; ++i) tDepts.add_veltdept();
  tDepts.set_deptnum(7);
  auto ptDepts = NewZeroed<TMTWbParseVeltDepts_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tDepts, ptDepts.get()), 1);
  EXPECT_EQ(ptDepts->dwDeptNum, 3u);

  mt::TMTPerInviteMemberList tInvite;
  for (int i = 0; i < 300; ++i) tInvite.add_invitemembers();
  // 10 is ignored and the 300 entries are cut to 256, one more than an 8-bit count could express.
  tInvite.set_count(10);
  auto ptInvite = NewZeroed<TMTPerInviteMemberList_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tInvite, ptInvite.get()), 1);
  EXPECT_EQ(ptInvite->dwInviteMembersNum, 256u);
}

// Towards the message a count field carries the number of entries appended.
// A record count above the array would otherwise send a count the entries do
// not back, so the peer would read entries that are not there.
TEST(CountFields, CountsSentAreTheEntriesAppended) {
  // Below, at and above the array size of 20. The records stay zeroed apart from the count, so it
  // is the count, not the content, that decides how many entries are appended. Blank entries are
  // sent as well.
  const struct {
    u32 count;
    int sent;
  } aNos[] = {{3, 3}, {20, 20}, {25, 20}};
  for (const auto& tCase : aNos) {
    auto ptNos = NewZeroed<TImNOList_Api>();
    ptNos->dwArraySize = tCase.count;
    mt::TImNOList tNos;
    ASSERT_EQ(CConvertTool::Struct2Proto(ptNos.get(), &tNos), 1);
    // Both sides are checked, since a cut list with an uncut count, 20 entries announced as 25, is
    // exactly the mismatch this test exists to catch.
    EXPECT_EQ(tNos.array_size(), tCase.sent) << tCase.count;
    EXPECT_EQ(tNos.arraysize(), static_cast<u32>(tCase.sent)) << tCase.count;
  }
  // The same three positions around an array of 5.
  const struct {
    u32 count;
    int sent;
  } aDepts[] = {{2, 2}, {5, 5}, {9, 5}};
  for (const auto& tCase : aDepts) {
    auto ptDepts = NewZeroed<TMTWbParseVeltDepts_Api>();
    ptDepts->dwDeptNum = tCase.count;
    mt::TMTWbParseVeltDepts tDepts;
    ASSERT_EQ(CConvertTool::Struct2Proto(ptDepts.get(), &tDepts), 1);
    EXPECT_EQ(tDepts.veltdept_size(), tCase.sent) << tCase.count;
    EXPECT_EQ(tDepts.deptnum(), static_cast<u32>(tCase.sent)) << tCase.count;
  }

  struct {
    u32 count;
    int sent;
  } aCases[] = {{3, 3}, {300, 10}};
  for (const auto& tCase : aCases) {
    auto ptUsers = NewZeroed<TMTWbParse_Velt_departmentUsers_Api>();
    ptUsers->dwUserNum = tCase.count;
    mt::TMTWbParse_Velt_departmentUsers tUsers;
    ASSERT_EQ(CConvertTool::Struct2Proto(ptUsers.get(), &tUsers), 1);
    EXPECT_EQ(tUsers.user_size(), tCase.sent);
    EXPECT_EQ(tUsers.usernum(), static_cast<u32>(tCase.sent));
  }

  // From here on most lists get a single count above their array, and the field sent must show the
  // cut value: 25 becomes 20, then 30 becomes 20, and 9 becomes 5.
  auto ptBooks = NewZeroed<TMTAddressBooks_Api>();
  ptBooks->dwAddressNum = 25;
  mt::TMTAddressBooks tBooks;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptBooks.get(), &tBooks), 1);
  EXPECT_EQ(tBooks.addressnum(), 20u);

  auto ptDepts = NewZeroed<TMTWbParse_Velt_Departments_Api>();
  ptDepts->dwDepartmentNum = 30;
  mt::TMTWbParse_Velt_Departments tDeptsMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptDepts.get(), &tDeptsMsg), 1);
  EXPECT_EQ(tDeptsMsg.departmentnum(), 20u);

  auto ptQuery = NewZeroed<TMTQueryUser_Api>();
  ptQuery->dwUserNum = 9;
  mt::TMTQueryUser tQuery;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptQuery.get(), &tQuery), 1);
  EXPECT_EQ(tQuery.usernum(), 5u);
  EXPECT_EQ(tQuery.userno_size(), 5);

  // The zero count comes first. No room is appended, but the count and both times must still be
  // present in the message, because a receiver should find a field holding zero rather than a
  // missing one.
  auto ptLock = NewZeroed<TMTLockRooms_Api>();
  mt::TMTLockRooms tLockEmpty;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptLock.get(), &tLockEmpty), 1);
  EXPECT_EQ(tLockEmpty.roomids_size(), 0);
  EXPECT_TRUE(tLockEmpty.has_roomidscnt() && tLockEmpty.has_starttime() && tLockEmpty.has_endtime());
  ptLock->dwRoomIdsCnt = 70;
  // A fresh message keeps the second conversion apart from the first, so what is checked here can
  // only come from the count of 70, cut to 50.
  mt::TMTLockRooms tLock;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptLock.get(), &tLock), 1);
  EXPECT_EQ(tLock.roomids_size(), 50);
  EXPECT_EQ(tLock.roomidscnt(), 50u);

  auto ptRooms = NewZeroed<TMTConfInfoRooms_Api>();
  ptRooms->dwRoomCount = 12;
  mt::TMTConfInfoRooms tRooms;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRooms.get(), &tRooms), 1);
  EXPECT_EQ(tRooms.roominfo_size(), 10);
  EXPECT_EQ(tRooms.roomcount(), 10u);

  auto ptScreen = NewZeroed<TImScreenChatroomR_Api>();
  ptScreen->dwCount = 20;
  ptScreen->bScreen = 1;
  mt::TImScreenChatroomR tScreen;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptScreen.get(), &tScreen), 1);
  EXPECT_EQ(tScreen.roomids_size(), 16);
  EXPECT_EQ(tScreen.count(), 16u);
  // The message just produced is turned into a contradictory one: removing 11 of its 16 rooms from
  // index 5 on leaves 5, while the count claims 20. Reading it back must give 5, so this list
  // follows the smallest-value rule when read.
  tScreen.set_count(20);
  tScreen.mutable_roomids()->DeleteSubrange(5, 11);
  auto ptScreenBack = NewZeroed<TImScreenChatroomR_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tScreen, ptScreenBack.get()), 1);
  EXPECT_EQ(ptScreenBack->dwCount, 5u);

  auto ptMeeting = NewZeroed<TMTAddMeeting_Api>();
  // The enum needs a named member in place of the zero that NewZeroed leaves, as sending refuses a
  // record whose enum has no member 0. The conversion has to succeed before its participant count
  // can be checked.
  ptMeeting->tVMeetingParam.emMeetingSafe = mt::emMt_OPEN;
  ptMeeting->dwParticipantsNum = 2;
  mt::TMTAddMeeting tMeeting;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptMeeting.get(), &tMeeting), 1);
  EXPECT_EQ(tMeeting.participantcnt(), 2u);
}

TEST(CountFields, E1UnitsAreCountedByWhatWasRead) {
  // The array holds 4 units. 2/3 stops at the entries, 6/9 at the array and 4/1 at the field, so
  // each of the three limits decides one case.
  const CountCase aCases[] = {{2, 3, 2}, {6, 9, 4}, {4, 1, 1}};
  for (const CountCase& tCase : aCases) {
    mt::TE1Group tMsg;
    for (int i = 0; i < tCase.entries; ++i) tMsg.add_unit_list()->set_e1_id(static_cast<u32>(i));
    tMsg.set_unit_num(tCase.count_field);
    auto tRec = NewZeroed<TE1Group_Api>();
    ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, tRec.get()), 1);
    EXPECT_EQ(tRec->dwUnitNum, tCase.expected) << tCase.entries << "/" << tCase.count_field;
  }
  // Sent: the units appended, as for every count sent.
  const struct {
    u32 count;
    int sent;
  } aSent[] = {{3, 3}, {4, 4}, {9, 4}};
  for (const auto& tCase : aSent) {
    auto tRec = NewZeroed<TE1Group_Api>();
    tRec->dwUnitNum = tCase.count;
    mt::TE1Group tOut;
    ASSERT_EQ(CConvertTool::Struct2Proto(tRec.get(), &tOut), 1);
    EXPECT_EQ(tOut.unit_list_size(), tCase.sent) << tCase.count;
    EXPECT_EQ(tOut.unit_num(), static_cast<u32>(tCase.sent)) << tCase.count;
  }
}

// ---- Capacities ------------------------------------------------------------------------

TEST(Capacities, ListsAreCutAtTheirArrays) {
  mt::TMTTemplateVmp tVmp;
  // Enabled, so that the result does not depend on how the list of a disabled one is treated. The
  // same goes for the poll information further down.
  tVmp.set_enable(true);
  // 300 is chosen to tell a proper cut from a narrowed number: reduced to 8 bits it would be 44,
  // which looks plausible and would go unnoticed without an exact check.
  for (int i = 0; i < 300; ++i) tVmp.add_memberlist()->set_index(static_cast<u32>(i));
  auto ptVmp = NewZeroed<TMTCreateConfVmp_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tVmp, ptVmp.get()), 1);
  EXPECT_EQ(ptVmp->dwMemberListNum, 128u);  // not 300 modulo 256
  EXPECT_EQ(ptVmp->atMemberList[127].dwIndex, 127u);

  mt::TMTPerTemplateInfo tInfo;
  // Two lists in one message overflow at once and must be cut independently, 12 to 8 and 140 to
  // 128.
  for (int i = 0; i < 12; ++i) tInfo.add_dualformatlist()->set_frame(static_cast<u32>(i));
  for (int i = 0; i < 140; ++i) tInfo.add_members();
  auto ptInfo = NewZeroed<TMTPerTemplateInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tInfo, ptInfo.get()), 1);
  EXPECT_EQ(ptInfo->dwDualFormatListNum, 8u);
  EXPECT_EQ(ptInfo->dwMembersNum, 128u);

  mt::TMTPubTemplateInfo tPub;
  // Frames hold their position, so checking the last slot of both arrays shows that the lists did
  // not run into each other and that the leading entries were kept.
  for (int i = 0; i < 20; ++i) tPub.add_videoformatlist()->set_frame(static_cast<u32>(i));
  for (int i = 0; i < 10; ++i) tPub.add_dualformatlist()->set_frame(static_cast<u32>(i));
  auto ptPub = NewZeroed<TMTPubTemplateInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tPub, ptPub.get()), 1);
  EXPECT_EQ(ptPub->dwVideoFormatListNum, 16u);
  EXPECT_EQ(ptPub->atVideoFormatList[15].dwFrame, 15u);
  EXPECT_EQ(ptPub->dwDualFormatListNum, 8u);
  EXPECT_EQ(ptPub->atDualFormatList[7].dwFrame, 7u);

  mt::TImUserStateEx tState;
  for (int i = 0; i < 9; ++i) tState.add_mtstate();
  auto ptState = NewZeroed<TImUserStateEx_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tState, ptState.get()), 1);
  EXPECT_EQ(ptState->dwMtStateNum, 7u);

  mt::TMTConfPollInfo tPoll;
  tPoll.set_enable(true);
  for (int i = 0; i < 120; ++i) tPoll.add_memberlist();
  auto ptPoll = NewZeroed<TMTConfPollInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tPoll, ptPoll.get()), 1);
  EXPECT_EQ(ptPoll->dwMemberListNum, 100u);

  mt::TMTVideoConferenceInfo tConf;
  for (int i = 0; i < 200; ++i) tConf.add_viplist();
  auto ptConf = NewZeroed<TMTVideoConferenceInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tConf, ptConf.get()), 1);
  EXPECT_EQ(ptConf->dwVipListNum, 128u);

  mt::TMTConfInfoParticipants tParts;
  // 256 is the smallest number of entries that an 8-bit count would turn into 0, which would make
  // a full list look empty.
  for (int i = 0; i < 256; ++i) tParts.add_participantinfo()->set_name("p");
  auto ptParts = NewZeroed<TMTConfInfoParticipants_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tParts, ptParts.get()), 1);
  EXPECT_EQ(ptParts->byParticipantInfoNum, 255);  // an 8-bit count keeps 255, not none

  mt::TMtLoginTacticsTable tTactics;
  mt::TMtLoginTactic* ptTactic = tTactics.add_tactic_items();
  // An inner list has its own limit: six values go into an array of 5, and the last one kept is
  // the value 4 in slot 4.
  for (int i = 0; i < 6; ++i) ptTactic->add_predecessor_svr_list(static_cast<mt::EmServerType>(i));
  auto ptTable = NewZeroed<TMtLoginTacticsTable_Api>();
  // A marker in a slot for which the message has no entry. Reading overwrites just the slots it
  // has entries for and does not clear the rest, so a caller who reuses a record keeps old data
  // there.
  ptTable->atTacticItems[1].emSvrType = 9;
  ASSERT_EQ(CConvertTool::Proto2Struct(&tTactics, ptTable.get()), 1);
  EXPECT_EQ(ptTable->atTacticItems[0].byPredecessorSvrListNum, 5);
  EXPECT_EQ(ptTable->atTacticItems[0].aemPredecessorSvrList[4], 4);
  EXPECT_EQ(ptTable->atTacticItems[1].emSvrType, 9);  // not in the message: left as it was

  mt::TRouteItemInfoList tRoutes;
  for (int i = 0; i < 20; ++i) tRoutes.add_route_list()->set_priority(static_cast<u32>(i));
  auto ptRoutes = NewZeroed<TRouteItemInfoList_Api>();
  // Slot 20 is the first one after the twenty entries. The marker 99 must survive, which shows
  // that reading stops right behind the last entry.
  ptRoutes->atRouteList[20].dwPriority = 99;
  ASSERT_EQ(CConvertTool::Proto2Struct(&tRoutes, ptRoutes.get()), 1);
  EXPECT_EQ(ptRoutes->dwRouteListNum, 20u);
  EXPECT_EQ(ptRoutes->atRouteList[19].dwPriority, 19u);
  EXPECT_EQ(ptRoutes->atRouteList[20].dwPriority, 99u);
  // The filled record is reused with a count above its array. 64 routes are sent, so the array is
  // larger than the list read above, and that one was not cut.
  ptRoutes->dwRouteListNum = 70;
  mt::TRouteItemInfoList tRoutesOut;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRoutes.get(), &tRoutesOut), 1);
  EXPECT_EQ(tRoutesOut.route_list_size(), 64);

  mt::TGmAndRandomNumTest tGm;
  // Eleven results go into an array of 9. Error codes equal positions, so slot 8 must hold 8.
  for (int i = 0; i < 11; ++i) tGm.add_gmtest_result()->set_errorcode(i);
  auto ptGm = NewZeroed<GmAndRandomNumTest_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tGm, ptGm.get()), 1);
  EXPECT_EQ(ptGm->dwCount, 9u);
  EXPECT_EQ(ptGm->atGmTestResult[8].nErrorCode, 8);

  mt::TMtSvrListFromSDK tSvrs;
  for (int i = 0; i < 3; ++i) tSvrs.add_server_list(mt::emStPlatform);
  auto ptSvrs = NewZeroed<TMtSvrListFromSDK_Api>();
  // The old count must be replaced, not added to: continuing from 7 would end at 10 instead of 3.
  ptSvrs->byServerListNum = 7;  // a record the caller did not zero
  ASSERT_EQ(CConvertTool::Proto2Struct(&tSvrs, ptSvrs.get()), 1);
  EXPECT_EQ(ptSvrs->byServerListNum, 3);
}

// This list is filtered by value as well as by capacity. Kept entries close up, so an entry's slot
// is not its position in the message: with 1, 2, 200 and 127 the third is dropped and 127 moves
// from position 3 to slot 2. The count is 3, and 127 itself is still accepted.
TEST(Capacities, PresetsAboveIndex127AreSkippedAndNotCounted) {
  mt::TMTAllPreSetNameInfoCfg tMsg;
  const u32 adwIndexes[] = {1, 2, 200, 127};
  for (u32 dw : adwIndexes) {
    mt::TMTPreSetNameInfo* ptPreset = tMsg.add_preset_name_info();
    ptPreset->set_pre_set_index(dw);
    ptPreset->set_pre_set_name("p" + std::to_string(dw));
  }
  auto ptRec = NewZeroed<TMTAllPreSetNameInfoCfg_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, ptRec.get()), 1);
  EXPECT_EQ(ptRec->wPresetNameInfoNum, 3);
  EXPECT_EQ(ptRec->atPresetNameInfo[2].dwPreSetIndex, 127u);
  EXPECT_STREQ(ptRec->atPresetNameInfo[2].achPreSetName, "p127");
}

// The lists sent whole here go out at full array length, with unused slots as blank entries. The
// record's count is therefore lost on the wire, and a record read back reports the full array.
TEST(Capacities, SomeListsAreSentWholeWhateverTheirCount) {
  // A zeroed record has a count of 0 for both lists, yet they differ: 50 rooms are sent and no
  // region ids. The rule belongs to the single list, not to the whole record.
  auto ptFree = NewZeroed<TMTQueryFreeRooms_Api>();
  mt::TMTQueryFreeRooms tFree;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptFree.get(), &tFree), 1);
  EXPECT_EQ(tFree.rooms_size(), 50);
  EXPECT_EQ(tFree.regionids_size(), 0);

  auto ptValues = NewZeroed<TMultiU32_Api>();
  // Two values are declared but 16 are sent, the other 14 as zeros. After the trip back the count
  // is 16, so a count of 2 does not survive.
  ptValues->dwValuesNum = 2;
  ptValues->adwValues[0] = 7;
  ptValues->adwValues[1] = 9;
  mt::TMultiU32 tValues;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptValues.get(), &tValues), 1);
  ASSERT_EQ(tValues.values_size(), 16);
  EXPECT_EQ(tValues.values(1), 9u);
  EXPECT_EQ(tValues.values(15), 0u);
  // Four more make 20 values in the message, so the way back also shows the cut to 16.
  for (int i = 0; i < 4; ++i) tValues.add_values(1);
  auto ptBack = NewZeroed<TMultiU32_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tValues, ptBack.get()), 1);
  EXPECT_EQ(ptBack->dwValuesNum, 16u);

  auto ptTactics = NewZeroed<TMtLoginTacticsTable_Api>();
  mt::TMtLoginTacticsTable tTactics;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptTactics.get(), &tTactics), 1);
  ASSERT_EQ(tTactics.tactic_items_size(), 18);
  // The outer list ignores any count, but the list inside each tactic obeys its own, so the last
  // blank tactic carries no servers. The E1 groups below behave alike: four groups are sent, and
  // the last has no units.
  EXPECT_EQ(tTactics.tactic_items(17).predecessor_svr_list_size(), 0);
  EXPECT_FALSE(tTactics.tactic_items(17).use_or_not());

  auto ptE1 = NewZeroed<TE1Cfg_Api>();
  mt::TE1Cfg tE1;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptE1.get(), &tE1), 1);
  ASSERT_EQ(tE1.group_detail_size(), 4);
  EXPECT_FALSE(tE1.group_detail(3).enable());
  EXPECT_EQ(tE1.group_detail(3).unit_list_size(), 0);

  auto ptGroups = NewZeroed<TAddrBookGroupList_Api>();
  // A count of 3 still sends 32 groups. The name in slot 2 must arrive at position 2, and the
  // unused slot 31 arrives as an empty name.
  ptGroups->byArrayNum = 3;
  std::strcpy(ptGroups->atArray[2].achGroupName, "third");
  mt::TAddrBookGroupList tGroups;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptGroups.get(), &tGroups), 1);
  ASSERT_EQ(tGroups.array_size(), 32);
  EXPECT_EQ(tGroups.array(2).groupname(), "third");
  EXPECT_EQ(tGroups.array(31).groupname(), "");
  // 32 groups received plus 8 give 40, which reading cuts to 32.
  for (int i = 0; i < 8; ++i) tGroups.add_array();
  auto ptGroupsBack = NewZeroed<TAddrBookGroupList_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tGroups, ptGroupsBack.get()), 1);
  EXPECT_EQ(ptGroupsBack->byArrayNum, 32);
}

// Unlike the lists that are cut, these fail as a whole once they are too long: the call returns 0
// and the target keeps no part of the list. A caller has to check the result, since a count of 0
// alone looks like an empty list.
TEST(Capacities, RefusedListsWriteNothing) {
  struct {
    int entries;
    BOOL32 result;
  } aServices[] = {{63, 1}, {64, 0}};
  for (const auto& tCase : aServices) {
    mt::TMutiTServiceDefInfo tMsg;
    mt::TMutiTServiceInfo tUi;
    for (int i = 0; i < tCase.entries; ++i) {
      // A start mode other than zero makes the outcome visible in the record: slot 0 reads 1 after
      // success and still 0 after a refusal, which proves that no entry was written before the
      // length was checked. The second message type has its own enum but fills the same record
      // type under the same limit.
      tMsg.add_tservicedefinfo()->set_startmod(mt::emSysStartMod_By_Process);
      tUi.add_tserviceinfo()->set_startmod(mt::emSysStart_By_Process);
    }
    auto ptRec = NewZeroed<TMutiTServiceDefInfo_Api>();
    EXPECT_EQ(CConvertTool::Proto2Struct(&tMsg, ptRec.get()), tCase.result);
    EXPECT_EQ(ptRec->wServiceDefInfoNum, tCase.result ? tCase.entries : 0);
    EXPECT_EQ(ptRec->atServiceDefInfo[0].nStartMod, tCase.result ? 1 : 0);
    auto ptUiRec = NewZeroed<TMutiTServiceDefInfo_Api>();
    EXPECT_EQ(CConvertTool::Proto2Struct(&tUi, ptUiRec.get()), tCase.result);
    auto ptSend = NewZeroed<TMutiTServiceDefInfo_Api>();
    ptSend->wServiceDefInfoNum = static_cast<u16>(tCase.entries);
    mt::TMutiTServiceDefInfo tOut;
    EXPECT_EQ(CConvertTool::Struct2Proto(ptSend.get(), &tOut), tCase.result);
    // A refused send must leave no entries behind in the message, not the first 63.
    EXPECT_EQ(tOut.tservicedefinfo_size(), tCase.result ? tCase.entries : 0);
  }
  // The same boundary test for the output ports, where 32 still fits and 33 is refused. The port
  // value is irrelevant, only the number of entries matters.
  for (int nPorts : {32, 33}) {
    mt::TMTHDAudOutPortList tMsg;
    for (int i = 0; i < nPorts; ++i) tMsg.add_emaudoutportlist(static_cast<mt::EmHDAudPortOut>(0));
    auto ptRec = NewZeroed<TMTHDAudOutPortList_Api>();
    EXPECT_EQ(CConvertTool::Proto2Struct(&tMsg, ptRec.get()), nPorts <= 32 ? 1 : 0);
    EXPECT_EQ(ptRec->byAudOutPortListNum, nPorts <= 32 ? nPorts : 0);
    auto ptSend = NewZeroed<TMTHDAudOutPortList_Api>();
    ptSend->byAudOutPortListNum = static_cast<u8>(nPorts);
    mt::TMTHDAudOutPortList tOut;
    EXPECT_EQ(CConvertTool::Struct2Proto(ptSend.get(), &tOut), nPorts <= 32 ? 1 : 0);
  }
  mt::TMTHDAudInPort tIn;  // the input list is cut, not refused
  for (int i = 0; i < 40; ++i) tIn.add_emaudinportlist(static_cast<mt::EmHDAudPortIn>(0));
  auto ptIn = NewZeroed<TMTHDAudInPort_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tIn, ptIn.get()), 1);
  EXPECT_EQ(ptIn->byAudInPortListNum, 32);
}

// The name picks the branch that builds the message and also labels a failure. The expected value
// is 64 bits wide so that counts of different widths can be compared in one place.
struct CapCase {
  const char* name;
  int entries;
  u64 expected;
};

TEST(Capacities, DeviceAndNetworkListsStopAtTheirArrays) {
  // Camera types appear twice: 70 tests a plain overflow, and 300 a number that would become 44 in
  // an 8-bit count. Matrix schemes use 300 for the same reason, with 255 as the most such a count
  // can state.
  const CapCase aCases[] = {{"camera types", 70, 64}, {"camera types", 300, 64}, {"video ports", 25, 20},
                            {"Wi-Fi networks", 40, 32}, {"server addresses", 40, 32}, {"simulcast", 6, 4},
                            {"matrix schemes", 300, 255}, {"banners", 5, 4}, {"decoder params", 7, 5}};
  for (const CapCase& tCase : aCases) {
    std::string strName = tCase.name;
    // Each branch copies its record's count here for the check after the chain. A name that
    // matches no branch leaves 0, which fails because no case expects 0.
    u64 qwGot = 0;
    if (strName == "camera types") {
      mt::TMTCameraTypeList tMsg;
      for (int i = 0; i < tCase.entries; ++i) tMsg.add_camera_type_list()->set_max_addr(1);
      auto pt = NewZeroed<TMTCameraTypeList_Api>();
      ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, pt.get()), 1);
      qwGot = pt->byCameraTypeListNum;
      // Slot 63 is the last one. Its value of 1 differs from the zeroed record, so it shows that
      // the array was really filled to the end.
      EXPECT_EQ(pt->atCameraTypeList[63].dwMaxAddr, 1u);
    } else if (strName == "video ports") {
      mt::TMTHDVidInPortCap tMsg;
      for (int i = 0; i < tCase.entries; ++i) tMsg.add_video_port(static_cast<mt::EmMtVideoPort>(0));
      auto pt = NewZeroed<TMTHDVidInPortCap_Api>();
      ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, pt.get()), 1);
      qwGot = pt->byVideoPortNum;
    } else if (strName == "Wi-Fi networks") {
      mt::TWifiScanResultList tMsg;
      for (int i = 0; i < tCase.entries; ++i) tMsg.add_scan_list();
      auto pt = NewZeroed<TWifiScanResultList_Api>();
      ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, pt.get()), 1);
      qwGot = pt->byScanListNum;
    } else if (strName == "server addresses") {
      mt::TMTServerAddrs tMsg;
      for (int i = 0; i < tCase.entries; ++i) tMsg.add_server_addr();
      auto pt = NewZeroed<TMTServerAddrs_Api>();
      ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, pt.get()), 1);
      qwGot = pt->dwServerAddrNum;
    } else if (strName == "simulcast") {
      mt::TRtcStream tMsg;
      for (int i = 0; i < tCase.entries; ++i) tMsg.add_simcast_res(static_cast<mt::EmMtResolution>(i));
      // The record keeps only the low 8 bits of this index: 260 - 256 = 4. Unlike a list count,
      // the value is narrowed, not limited to 255.
      tMsg.set_media_idx(260);
      auto pt = NewZeroed<TRtcStream_Api>();
      ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, pt.get()), 1);
      qwGot = pt->bySimcastResNum;
      EXPECT_EQ(pt->aemSimcastRes[3], 3);
      EXPECT_EQ(pt->byMediaIdx, 4);
    } else if (strName == "matrix schemes") {
      mt::TMTAllVideoMatrixScheme tMsg;
      for (int i = 0; i < tCase.entries; ++i) tMsg.add_tmatrixscheme();
      auto pt = NewZeroed<TMTAllVideoMatrixScheme_Api>();
      ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, pt.get()), 1);
      qwGot = pt->byMatrixSchemeNum;
    } else if (strName == "banners") {
      mt::TMTBannerInfoList tMsg;
      for (int i = 0; i < tCase.entries; ++i) tMsg.add_banner_info();
      auto pt = NewZeroed<TMTBannerInfoList_Api>();
      ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, pt.get()), 1);
      qwGot = pt->byBannerInfoNum;
    } else if (strName == "decoder params") {
      mt::TMTAllVideoDecoderParamCfg tMsg;
      for (int i = 0; i < tCase.entries; ++i) tMsg.add_param_array();
      auto pt = NewZeroed<TMTAllVideoDecoderParamCfg_Api>();
      ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, pt.get()), 1);
      qwGot = pt->dwParamArrayNum;
      // The count read has already been saved in qwGot, so it can be overwritten here to test
      // sending too. 7 exceeds the array, and 5 entries are sent.
      pt->dwParamArrayNum = 7;
      mt::TMTAllVideoDecoderParamCfg tOut;
      ASSERT_EQ(CConvertTool::Struct2Proto(pt.get(), &tOut), 1);
      EXPECT_EQ(tOut.param_array_size(), 5);
    }
    EXPECT_EQ(qwGot, tCase.expected) << tCase.name << " " << tCase.entries;
  }
}

// ---- Chat bodies ------------------------------------------------------------------------

TEST(ChatBodies, AreCopiedByLengthWithinTheBodyAndTheArray) {
  // The length stored is the smallest of the body's real size, the length the message states and
  // the 3206 bytes of the array: 10/5000 gives 10, 10/4 gives 4, 4000/4000 gives 3206, and an
  // empty body gives 0 whatever length is stated.
  struct {
    size_t body;
    u32 msglen;
    u16 expected;
  } aCases[] = {{10, 5000, 10}, {10, 4, 4}, {4000, 4000, 3206}, {0, 9, 0}};
  for (const auto& tCase : aCases) {
    mt::TImChatBuf tMsg;
    std::string strBody(tCase.body, 'b');
    // With a NUL in front, a copy that treats the body as text would stop at once and yield length
    // 0. The empty body is skipped because it has no first byte to replace.
    if (!strBody.empty()) strBody[0] = '\0';  // bytes, not text
    tMsg.set_mgsbody(strBody);
    tMsg.set_msglen(tCase.msglen);
    auto ptRec = NewZeroed<TImChatBuf_Api>();
    ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, ptRec.get()), 1);
    EXPECT_EQ(ptRec->wMsgLen, tCase.expected) << tCase.body << "/" << tCase.msglen;
    // Only the bytes counted are compared. For the empty body that is none, so the comparison
    // holds trivially and the length check carries that case.
    EXPECT_EQ(std::memcmp(ptRec->abyMgsBody, strBody.data(), tCase.expected), 0);
  }
  auto ptRec = NewZeroed<TImChatBuf_Api>();
  // A record length above the array must be limited before the body is read from it, and the
  // stated length must match the bytes sent: 4000 becomes 3206 for both.
  ptRec->wMsgLen = 4000;
  // Byte 0 stays NUL and byte 1 is set, so finding the 'x' in the message proves that sending also
  // goes by length and does not end at the first NUL.
  ptRec->abyMgsBody[1] = 'x';
  mt::TImChatBuf tOut;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tOut), 1);
  EXPECT_EQ(tOut.msglen(), 3206u);
  EXPECT_EQ(tOut.mgsbody().size(), 3206u);
  EXPECT_EQ(tOut.mgsbody()[1], 'x');
}

}  // namespace
