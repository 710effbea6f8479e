// The event forms that depart from one value per datum: packed buffers,
// fixed texts, records chosen by kind, lists, texts, and missing data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bridge_test_util.h"

namespace bridgetest {
namespace {

// A packed buffer with values written from byte wPos.
struct Packer {
  // Zeroing the whole buffer also sets wPos to 0, so reading starts at the first value that was
  // put.
  Packer() : pt(std::make_unique<TMtBrPackedBuf>()) { std::memset(pt.get(), 0, sizeof *pt); }
  template <class T>
  void Put(const T& t) {
    // Values are laid end to end without padding, so they may be unaligned and are copied
    // bytewise. T must be trivially copyable, and the sum of all values must stay within abyData.
    std::memcpy(pt->abyData + dwAt, &t, sizeof t);
    dwAt += sizeof t;
    pt->wLen = static_cast<u16>(dwAt);
  }
  std::unique_ptr<TMtBrPackedBuf> pt;
  u32 dwAt = 0;
};

TEST_F(BridgeTest, JoinParametersAreReadInTurnFromThePackedBuffer) {
  Notes notes{2218};
  auto ptJoin = std::make_unique<TQenJoinConfParam_Api>();
  // The fill is neither zero nor a likely default, so a record that was left out or read from the
  // wrong offset fails the comparison.
  std::memset(ptJoin.get(), 0x5A, sizeof *ptJoin);
  Packer ok;
  ok.Put(BOOL32{1});
  ok.Put(u32{0});
  ok.Put(*ptJoin);
  // Four bytes of BOOL32, four of u32 and 649 of the record make 657. Padding in the record or a
  // changed field would show here before the event is raised.
  EXPECT_EQ(657u, ok.dwAt);
  Raise(2218, ok.pt.get());
  Packer failed;
  failed.Put(BOOL32{0});
  failed.Put(u32{5});
  // A failed join packs just the result and the error code, eight bytes in all. Both must still
  // arrive when no record follows them.
  Raise(2218, failed.pt.get());
  ASSERT_TRUE(notes.WaitFor(2));
  EXPECT_EQ(1, notes.At(0).value("BOOL32")->int32Value().value());
  EXPECT_EQ(0u, notes.At(0).value("u32")->uint32Value().value());
  auto t = Unbox<TQenJoinConfParam_Api>(notes.At(0), "TQenJoinConfParam_Api");
  EXPECT_EQ(0, std::memcmp(&t, ptJoin.get(), sizeof t));
  EXPECT_EQ(0, notes.At(1).value("BOOL32")->int32Value().value());
  EXPECT_EQ(5u, notes.At(1).value("u32")->uint32Value().value());
}

TEST_F(BridgeTest, APackedValueThatDoesNotFitStaysZeroAndSoDoTheRest) {
  Notes notes{2218, 2131};
  auto pt = std::make_unique<TMtBrPackedBuf>();
  // The fill serves two ends. A record read despite not fitting would show 0x11 bytes instead of
  // zeros. It also leaves wLen at a value below wPos, and the first two values must be read all
  // the same, so wLen does not limit the reading.
  std::memset(pt.get(), 0x11, sizeof *pt);
  // The flag takes bytes 24000 to 24003 and the number 24004 to 24007. The 649-byte record would
  // then run up to 24657, which is past the end of the buffer, so it has to stay zero.
  pt->wPos = 24000;
  const BOOL32 b = 1;
  const u32 dw = 77;
  std::memcpy(pt->abyData + 24000, &b, 4);
  std::memcpy(pt->abyData + 24004, &dw, 4);
  Raise(2218, pt.get());
  // 16804 bytes from 8000 do not fit: the count is read, both records stay zero.
  pt->wPos = 8000;
  // The count takes bytes 8000 to 8003. The detail record of 16644 bytes would start at 8004 and
  // end at 24648, which is too far, so reading stops before it.
  std::memcpy(pt->abyData + 8000, &dw, 4);
  Raise(2131, pt.get());
  ASSERT_TRUE(notes.WaitFor(2));
  EXPECT_EQ(1, notes.At(0).value("BOOL32")->int32Value().value());
  EXPECT_EQ(77u, notes.At(0).value("u32")->uint32Value().value());
  const foundation::Value* pv = notes.At(0).value("TQenJoinConfParam_Api");
  // A value that could not be read is still boxed at its full size, so an observer can unbox it
  // without checking for a missing key.
  ASSERT_EQ(649u, pv->size());
  const std::string strZero(649, '\0');
  EXPECT_EQ(0, std::memcmp(pv->bytes(), strZero.data(), 649));
  EXPECT_EQ(77u, notes.At(1).value("u32")->uint32Value().value());
  const foundation::Value* pvInfo = notes.At(1).value("TVodPrgsDetailInfo_Api");
  ASSERT_EQ(16644u, pvInfo->size());
  EXPECT_EQ(std::string(16644, '\0'), std::string(static_cast<const char*>(pvInfo->bytes()), 16644));
  EXPECT_EQ(156u, notes.At(1).value("TVodGetPrgsReq_Api")->size());
}

TEST_F(BridgeTest, ProgrammesFromAPackedBufferCarryAllThreeValues) {
  Notes notes{2130};
  auto ptBase = std::make_unique<TVodPrgsBaseInfo_Api>();
  std::memset(ptBase.get(), 0x21, sizeof *ptBase);
  TVodGetPrgsReq_Api tReq;
  std::memset(&tReq, 0x42, sizeof tReq);
  Packer p;
  p.Put(u32{3});
  p.Put(*ptBase);
  p.Put(tReq);
  // Four bytes of count, 9324 of the programme record and 156 of the request make 9484. The two
  // records have different fills, so a swapped or shifted read cannot pass.
  EXPECT_EQ(9484u, p.dwAt);
  Raise(2130, p.pt.get());
  ASSERT_TRUE(notes.WaitFor(1));
  EXPECT_EQ(3u, notes.At(0).value("u32")->uint32Value().value());
  EXPECT_EQ(0, std::memcmp(notes.At(0).value("TVodPrgsBaseInfo_Api")->bytes(), ptBase.get(), sizeof *ptBase));
  auto t = Unbox<TVodGetPrgsReq_Api>(notes.At(0), "TVodGetPrgsReq_Api");
  EXPECT_EQ(0, std::memcmp(&t, &tReq, sizeof t));
}

// dwCap is the size of the target array with its terminator, so at most dwCap - 1 characters
// arrive. dwTextLen is the length of the text that is raised.
struct FixedCase {
  u32 dwEvent;
  const char* pchKey;
  size_t dwCap;
  size_t dwTextLen;
};

TEST_F(BridgeTest, FixedTextsAreCutToTheirArrayAndAlwaysTerminated) {
  // The lengths lie on both sides of the limit: 32 characters just fit into 33 bytes, 40 are cut
  // to 32, 100 are cut to 64 and 300 to 255. The length 0 must give an empty text and not a
  // missing key.
  const FixedCase at[] = {
      {4120, "StructString", 65, 7},  {4120, "StructString", 65, 100}, {4120, "StructString", 65, 0},
      {4053, "DeadLine", 256, 300},   {4053, "DeadLine", 256, 0},      {4137, "RecordId", 33, 32},
      {4137, "RecordId", 33, 40},
  };
  for (const FixedCase& c : at) {
    // Ids repeat in the table, so each case gets a fresh Notes and finds its own notification at
    // index 0.
    Notes notes{c.dwEvent};
    TRestErrorInfo_Api tErr{};
    tErr.dwErrorId = 1000;
    const std::string strText(c.dwTextLen, '7');
    Raise(c.dwEvent, &tErr, strText.c_str());
    ASSERT_TRUE(notes.WaitFor(1));
    const foundation::Value* pv = notes.At(0).value(c.pchKey);
    ASSERT_NE(nullptr, pv) << c.pchKey;
    // The value is typed as a structure around a character array, for example
    // {StructString=[65c]}.
    EXPECT_EQ("{" + std::string(c.pchKey) + "=[" + std::to_string(c.dwCap) + "c]}", pv->encoding());
    ASSERT_EQ(c.dwCap, pv->size());
    const std::string strWant = strText.substr(0, c.dwCap - 1);
    EXPECT_EQ(strWant, pv->textValue().value()) << c.pchKey << " " << c.dwTextLen;
    const std::string strBytes(static_cast<const char*>(pv->bytes()), c.dwCap);
    // Everything behind the text must be zero, not only the terminator: a text of 7 in an array of
    // 65 leaves 58 zero bytes. This keeps stale memory out of the notification.
    EXPECT_EQ(std::string(c.dwCap - strWant.size(), '\0'), strBytes.substr(strWant.size()));
    EXPECT_EQ(1000u, Unbox<TRestErrorInfo_Api>(notes.At(0), "TRestErrorInfo_Api").dwErrorId);
  }
}

// A short text at the very end of readable memory: only its bytes are read.
TEST_F(BridgeTest, AFixedTextAtTheEndOfItsStorageIsNotReadPast) {
  Notes notes{4137};
  TRestErrorInfo_Api tErr{};
  // The block holds exactly "ab" and its terminator. Copying all 33 bytes of the target array from
  // here would read 30 bytes past the block, which a memory checker such as AddressSanitizer
  // reports.
  auto pch = std::make_unique<char[]>(3);
  std::memcpy(pch.get(), "ab", 3);
  Raise(4137, &tErr, pch.get());
  ASSERT_TRUE(notes.WaitFor(1));
  EXPECT_EQ("ab", notes.At(0).value("RecordId")->textValue().value());
}

TEST_F(BridgeTest, AMeetingNotificationBoxesTheContentItsMessageTypeNames) {
  Notes notes{4056};
  auto ptNote = std::make_unique<TGetNotifyById_Api>();
  std::memset(ptNote.get(), 0, sizeof *ptNote);
  // As large as the largest content record, which every type may name.
  std::vector<u8> vecContent(1 << 16);
  auto* ptContent = reinterpret_cast<TMTContentDeadlineChanged_Api*>(vecContent.data());
  std::memset(ptContent, 0x33, sizeof *ptContent);
  // The same storage is raised below under several message types, and the type decides how many
  // bytes are copied. This loop makes sure that no type from 102 to 119 can ask for more than the
  // storage holds.
  for (u32 dwType = 102; dwType <= 119; ++dwType) {
    ASSERT_LE(MtBrFindRecType(MtBrNotifyContentType(dwType))->dwSize, vecContent.size()) << dwType;
  }
  // 111 and 102 name a content record. 120 lies just past the range, and 0 and 999 lie well
  // outside it.
  const u32 adwType[] = {111, 120, 0, 999, 102};
  for (u32 dwType : adwType) {
    // The message type is read from byte 364 of the notification record, so it is written there
    // directly.
    std::memcpy(reinterpret_cast<u8*>(ptNote.get()) + 364, &dwType, 4);
    Raise(4056, ptNote.get(), ptContent);
  }
  ASSERT_TRUE(notes.WaitFor(5));
  EXPECT_EQ((std::vector<std::string>{"TGetNotifyById_Api", "TMTContentDeadlineChanged_Api"}), Keys(notes.At(0)));
  EXPECT_EQ(0, std::memcmp(notes.At(0).value("TMTContentDeadlineChanged_Api")->bytes(), ptContent,
                           sizeof *ptContent));
  for (size_t i = 1; i <= 3; ++i) {
    // An unknown type does not suppress the notification: the outer record is still posted, just
    // without content.
    EXPECT_EQ(std::vector<std::string>{"TGetNotifyById_Api"}, Keys(notes.At(i))) << i;
  }
  // The pointer is the same as for 111, so the choice of key comes from the message type alone.
  EXPECT_EQ((std::vector<std::string>{"TGetNotifyById_Api", "TMTContentCreateMeeting_Api"}), Keys(notes.At(4)));
}

// The terminal's array is gone once the observer returns: the entries travel
// in the notification.
TEST_F(BridgeTest, ListsCarryCopiesOfTheirEntries) {
  Notes notes{2050, 2216};
  auto ptEntries = std::make_unique<TMTEntityInfo_Api[]>(300);
  std::memset(ptEntries.get(), 0x44, sizeof(TMTEntityInfo_Api) * 300);
  u32 dwCount = 3;
  // The order of the data differs between the two list events: 2050 has the array first and the
  // count second, 2216 has them the other way round.
  Raise(2050, ptEntries.get(), &dwCount);
  auto ptStreams = std::make_unique<TRtcStream_Api[]>(2);
  std::memset(ptStreams.get(), 0x55, sizeof(TRtcStream_Api) * 2);
  u32 dwStreams = 2;
  Raise(2216, &dwStreams, ptStreams.get());
  // The sources are cleared before the notifications are examined, so entries that were merely
  // pointed to would now read as zero instead of 0x44.
  std::memset(ptEntries.get(), 0, sizeof(TMTEntityInfo_Api) * 300);
  std::memset(ptStreams.get(), 0, sizeof(TRtcStream_Api) * 2);
  ASSERT_TRUE(notes.WaitFor(2));
  EXPECT_EQ(3u, notes.At(0).value("uint32_t")->uint32Value().value());
  const foundation::Value* pv = notes.At(0).value("uint64_t");
  // Only the counted entries are copied, 3 out of the 300 in the array. Despite its name, the key
  // "uint64_t" holds the entries themselves and no address.
  ASSERT_EQ(3 * sizeof(TMTEntityInfo_Api), pv->size());
  EXPECT_EQ(0x44, static_cast<const u8*>(pv->bytes())[0]);
  // The search from position 0 is a test for the beginning of the text: the encoding must open as
  // an array of three records.
  EXPECT_EQ(0, pv->encoding().rfind("[3{tagTMTEntityInfo_Api=", 0));
  EXPECT_EQ(2u, notes.At(1).value("u32")->uint32Value().value());
  EXPECT_EQ(2 * sizeof(TRtcStream_Api), notes.At(1).value("u64")->size());
  // A count above 256 is clamped; a missing array gives none.
  dwCount = 1000;
  // The count of 1000 exceeds even the 300 entries that exist. The clamp to 256 keeps the copy
  // inside the array, and the reported count is the clamped one.
  Raise(2050, ptEntries.get(), &dwCount);
  Raise(2050, nullptr, &dwCount);
  ASSERT_TRUE(notes.WaitFor(4));
  EXPECT_EQ(256u, notes.At(2).value("uint32_t")->uint32Value().value());
  // Without an array the count is reported as 0 although 1000 was passed, so that count and
  // entries agree. The entries key is still there, with a size of 0.
  EXPECT_EQ(0u, notes.At(3).value("uint32_t")->uint32Value().value());
  EXPECT_EQ(0u, notes.At(3).value("uint64_t")->size());
}

TEST_F(BridgeTest, TwoValuesOfOneTypeGoUnderTwoKeys) {
  Notes notes{2046, 2093, 2142, 4043, 2137};
  const u32 dwA = 10, dwB = 4;
  const BOOL32 bRes = 1, bState = 0;
  Raise(2046, &dwA, &dwB);
  Raise(2093, &bRes, &bState);
  Raise(2142, &dwA, &dwB);
  Raise(4043, &dwA, &dwB);
  const std::string strText = "movie.mp4";
  Raise(2137, &dwA, strText.c_str());
  ASSERT_TRUE(notes.WaitFor(5));
  EXPECT_EQ(10u, notes.At(0).value("u32")->uint32Value().value());
  // The second value of a type gets the suffix _2, since a dictionary can hold only one value
  // under each key.
  EXPECT_EQ(4u, notes.At(0).value("u32_2")->uint32Value().value());
  EXPECT_EQ(1, notes.At(1).value("BOOL32")->int32Value().value());
  EXPECT_EQ(0, notes.At(1).value("BOOL32_2")->int32Value().value());
  // 2141 to 2145 put the second datum first.
  EXPECT_EQ(4u, notes.At(2).value("u32")->uint32Value().value());
  EXPECT_EQ(10u, notes.At(2).value("u32_2")->uint32Value().value());
  EXPECT_EQ(10u, notes.At(3).value("uint32_t")->uint32Value().value());
  EXPECT_EQ(4u, notes.At(3).value("uint32_t_2")->uint32Value().value());
  // The text of 2137 is boxed twice: its first character under "s8" and the whole of it under
  // "NSString".
  EXPECT_EQ('m', notes.At(4).value("s8")->int8Value().value());
  EXPECT_EQ("c", notes.At(4).value("s8")->encoding());
  EXPECT_EQ(strText, notes.At(4).value("NSString")->textValue().value());
}

TEST_F(BridgeTest, TextsBecomeTextObjectsOnlyWhenTheyAreUtf8) {
  Notes notes{6115, 1342};
  TRestErrorInfo_Api tErr{};
  Raise(6115, &tErr, "Gruppe \xC3\xBC");
  // The byte 0xC3 opens a two-byte sequence and needs a byte from 0x80 to 0xBF after it; 0x28 is
  // none. The text is then left out, while the notification still goes out with its error record.
  Raise(6115, &tErr, "bad \xC3\x28 text");
  Raise(1342, "");
  Raise(1342, "me@example.org");
  ASSERT_TRUE(notes.WaitFor(4));
  EXPECT_EQ("Gruppe \xC3\xBC", notes.At(0).value("NSString")->textValue().value());
  EXPECT_EQ(std::vector<std::string>{"TRestErrorInfo_Api"}, Keys(notes.At(1)));
  // An empty text is valid UTF-8 and gives an empty text object, so observers can tell it from a
  // missing one.
  EXPECT_EQ("", notes.At(2).value("achEmail")->textValue().value());
  EXPECT_EQ("me@example.org", notes.At(3).value("achEmail")->textValue().value());
}

TEST_F(BridgeTest, MissingDataLeaveTheirValuesOutOrZeroed) {
  Notes notes{1375, 6086, 2070, 2079, 4068, 2213, 1450};
  TRestErrorInfo_Api tErr{};
  Raise(1375, nullptr);
  Raise(6086, &tErr, nullptr);
  Raise(2070);
  Raise(2079);
  TMgErrKeyPair_Api tKey{};
  Raise(4068, &tKey, nullptr);
  auto ptUser = std::make_unique<TMTVrsUserInfo_Api>();
  std::memset(ptUser.get(), 0x61, sizeof *ptUser);
  Raise(2213, ptUser.get());
  Raise(1450);
  ASSERT_TRUE(notes.WaitFor(7));
  // Missing data take different forms. 1375 expects a datum, so without one it posts an empty
  // dictionary, whereas 1450 has no data by design and posts none at all. Observers have to cope
  // with both.
  EXPECT_TRUE(Keys(notes.At(0)).empty());
  EXPECT_NE(nullptr, notes.At(0).userInfo);
  EXPECT_EQ(std::vector<std::string>{"TRestErrorInfo_Api"}, Keys(notes.At(1)));
  for (size_t i : {2u, 3u}) {
    // For 2070 and 2079 the record is boxed even without a datum, with each byte zero, unlike 6086
    // and 4068, where the key is left out.
    const foundation::Value* pv = notes.At(i).value("TMTEntityInfo_Api");
    ASSERT_NE(nullptr, pv);
    EXPECT_EQ(std::string(pv->size(), '\0'), std::string(static_cast<const char*>(pv->bytes()), pv->size()));
  }
  EXPECT_EQ(std::vector<std::string>{"TMgErrKeyPair_Api"}, Keys(notes.At(4)));
  // The missing second datum becomes a count of 0, and the user record in front of it is still
  // delivered.
  EXPECT_EQ(0u, notes.At(5).value("u32")->uint32Value().value());
  EXPECT_EQ(0x61, static_cast<const u8*>(notes.At(5).value("TMTVrsUserInfo_Api")->bytes())[0]);
  EXPECT_EQ("1450", notes.At(6).name);
  EXPECT_EQ(nullptr, notes.At(6).userInfo);
}

TEST_F(BridgeTest, ThePriorityListGivesItsFirstEntryAndBothPlatformAddressIdsTheRecord) {
  Notes notes{1123, 1098, 1190, 1457, 1461, 1471, 1470};
  TVidPriorParam_Api atList[3];
  std::memset(atList, 0, sizeof atList);
  // Only the first of the three entries is filled. The boxed value must have the size of a single
  // entry and the bytes of this one.
  std::memset(&atList[0], 0x12, sizeof atList[0]);
  Raise(1123, atList);
  TMtPlatformApiAddr_Api tAddr;
  std::memset(&tAddr, 0x23, sizeof tAddr);
  Raise(1098, &tAddr);
  Raise(1190, &tAddr);
  const u32 dwSip = 2;
  Raise(1457, &dwSip);
  Raise(1461, &dwSip);
  const s32 nType = 2, nResult = 0;
  Raise(1471, &nType, &nResult);
  Raise(1470, &nType, &nResult);
  ASSERT_TRUE(notes.WaitFor(7));
  EXPECT_EQ(sizeof(TVidPriorParam_Api), notes.At(0).value("TVidPriorParam_Api")->size());
  EXPECT_EQ(0, std::memcmp(notes.At(0).value("TVidPriorParam_Api")->bytes(), &atList[0], sizeof atList[0]));
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(0, std::memcmp(notes.At(i).value("TMtPlatformApiAddr_Api")->bytes(), &tAddr, sizeof tAddr));
  }
  EXPECT_EQ(2u, notes.At(3).value("u32")->uint32Value().value());
  // The datum is the same number as for 1457, but 1461 puts it under a record's name. It is still
  // four bytes wide and unboxes as a u32.
  EXPECT_EQ(2u, Unbox<u32>(notes.At(4), "TMTSipConnection_Api"));
  EXPECT_EQ(2, notes.At(5).value("EmSecCertType_Api")->int32Value().value());
  EXPECT_EQ(0, notes.At(5).value("EmSecErrorCode_Api")->int32Value().value());
  // 1470 was raised after 1471, so it is at index 6. Both got the same pair of numbers, but here
  // the second one, 0, goes under "EmMtCancelAuth_Api".
  EXPECT_EQ(0, notes.At(6).value("EmMtCancelAuth_Api")->int32Value().value());
}

// The terminal delivers the rooms part, the room's detail record and the list
// of notification counts: exactly those are boxed, under their own names.
TEST_F(BridgeTest, MeetingAnswersBoxTheLayoutTheTerminalDelivers) {
  Notes notes{4039, 4045, 4070};
  TMgErrKeyPair_Api tKey{};
  TRestErrorInfo_Api tErr{};
  auto ptRooms = std::make_unique<TMTRooms_Api>();
  std::memset(ptRooms.get(), 0x19, sizeof *ptRooms);
  auto ptRoom = std::make_unique<TMTRoomInfoById_Api>();
  std::memset(ptRoom.get(), 0x29, sizeof *ptRoom);
  TAppGetAllNotifysAckList_Api tList;
  std::memset(&tList, 0x39, sizeof tList);
  // The bridge sees only untyped pointers, so the id alone decides how many bytes are copied. A
  // larger layout chosen for one of these ids would read beyond the record that is passed.
  Raise(4039, &tKey, ptRooms.get());
  Raise(4045, &tKey, ptRoom.get());
  Raise(4070, &tErr, &tList);
  ASSERT_TRUE(notes.WaitFor(3));
  EXPECT_EQ(sizeof(TMTRooms_Api), notes.At(0).value("TMTRooms_Api")->size());
  EXPECT_EQ(sizeof(TMTRoomInfoById_Api), notes.At(1).value("TMTRoomInfoById_Api")->size());
  EXPECT_EQ(0, std::memcmp(notes.At(2).value("TAppGetAllNotifysAckList_Api")->bytes(), &tList, sizeof tList));
  // The key of the related list type must be absent, so observers of 4039 have to look for
  // "TMTRooms_Api".
  EXPECT_EQ(nullptr, notes.At(0).value("TMTRoomList_Api"));
}

}  // namespace
}  // namespace bridgetest
