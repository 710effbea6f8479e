// The rules every converter follows (texts, widths, flags, enums, defaults)
// and the departures of the common, call and configuration records, with
// values written out by hand.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtconvert/mtconverttool.h"
#include "mtconvtestkit.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"
#include "structim.pb.h"
#include "structmp.pb.h"
#include "structrest.pb.h"

using mtconvtest::NewZeroed;

namespace {

// Returns the record by value with each byte zero, padding included. T must be a plain struct that
// memset may overwrite. It suits small records; the ones of megabytes come from NewZeroed, which
// keeps them off the stack.
template <typename T>
T Zero() {
  T t;
  std::memset(&t, 0, sizeof t);
  return t;
}

std::string Repeat(const std::string& str, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += str;
  return out;
}

// ---- Texts ------------------------------------------------------------------------------

struct TextCase {
  const char* name;
  // A std::string rather than a char pointer, so that a case can carry a NUL inside its text.
  std::string in;        // the message's text
  std::string expected;  // what a char[33] receives
};

// TMtTerminalName_Api::achE164 is char[33]: at most 32 bytes fit.
TEST(TextRule, CopiesWhatFitsAndCutsBeforeACharacterThatWouldNot) {
  // 32 bytes is the longest text that leaves room for the terminator in a char[33], so this string
  // marks the border between copying and cutting.
  const std::string str32(32, 'a');
  const std::string strHan = "\xE4\xB8\xAD";        // a three-byte character
  const std::string strEmoji = "\xF0\x9F\x98\x80";  // a four-byte character
  // The cut falls on the last character border at or before 32 bytes. 31 letters and a three-byte
  // character make 34 bytes, so 31 stay; 30 letters and a four-byte one also make 34, so 30 stay.
  // Twenty two-byte characters are 40 bytes, of which 16 whole ones fill the 32 exactly, and 28 +
  // 4 fits as it is. The literal with the stray byte is split because "cd" would otherwise be read
  // as more hex digits, and the NUL case gives its length 5 because a char pointer would stop at
  // the NUL.
  const TextCase aCases[] = {
      {"empty", "", ""},
      {"exactly N-1 bytes", str32, str32},
      {"N bytes are cut after N-1", str32 + "b", str32},
      {"far too long", std::string(500, 'x'), std::string(32, 'x')},
      {"three-byte character straddling the end", std::string(31, 'a') + strHan, std::string(31, 'a')},
      {"four-byte character straddling the end", std::string(30, 'a') + strEmoji, std::string(30, 'a')},
      {"two-byte characters cut whole", Repeat("\xC3\xA9", 20), Repeat("\xC3\xA9", 16)},
      {"fitting multibyte text is byte-exact", std::string(28, 'a') + strEmoji, std::string(28, 'a') + strEmoji},
      {"a stray byte that fits is kept", "ab\xFF" "cd", "ab\xFF" "cd"},
      {"a NUL ends the text", std::string("ab\0cd", 5), "ab"},
  };
  for (const TextCase& tCase : aCases) {
    mt::TMtTerminalName tMsg;
    tMsg.set_e164(tCase.in);
    TMtTerminalName_Api tRec;
    // A nonzero fill shows which bytes the converter writes. On a zeroed record a missing
    // terminator or an untouched tail would pass unnoticed.
    std::memset(&tRec, 0x7E, sizeof tRec);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1) << tCase.name;
    EXPECT_EQ(std::string(tRec.achE164), tCase.expected) << tCase.name;
    // The rest of the array is NULs.
    for (size_t i = tCase.expected.size(); i < sizeof tRec.achE164; ++i) {
      ASSERT_EQ(tRec.achE164[i], '\0') << tCase.name << " byte " << i;
    }
  }
}

// The name style's colour is a char[32]: at most 31 characters, whether the
// style comes alone or inside a picture composition.
TEST(TextRule, NameStyleColoursKeep31Characters) {
  // 40 characters are more than the array takes, so both paths below have to cut to 31.
  const std::string strColour(40, 'c');
  mt::TMTVMtNameStyle tStyle;
  tStyle.set_font_color(strColour);
  tStyle.set_font_size(24);
  TMTNameStyle_Api tRec;
  std::memset(&tRec, 0x7E, sizeof tRec);
  ASSERT_EQ(CConvertTool::Proto2Struct(&tStyle, &tRec), 1);
  EXPECT_EQ(std::string(tRec.achFontColor), std::string(31, 'c'));
  EXPECT_EQ(tRec.dwFontSize, 24u);

  // The same style converted as a nested record: the limit has to hold there too, not only when
  // the style is the top-level argument. The way back then sends the 31 characters that were kept,
  // not the original 40.
  mt::TMTConfVMPInfo tVmp;
  tVmp.set_enable(true);
  tVmp.mutable_mtnamestyle()->set_font_color(strColour);
  auto ptVmp = NewZeroed<TMTConfVMPInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tVmp, ptVmp.get()), 1);
  EXPECT_EQ(std::string(ptVmp->tMtNameStyle.achFontColor), std::string(31, 'c'));
  mt::TMTConfVMPInfo tBack;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptVmp.get(), &tBack), 1);
  EXPECT_EQ(tBack.mtnamestyle().font_color(), std::string(31, 'c'));
}

TEST(TextRule, ArraysWithoutANulAreReadNoFurtherThanTheirSize) {
  // Both arrays are full to their last byte, so only their declared sizes can stop the read. The
  // alias matters most: it ends the record, and a read past it would leave the object.
  auto tRec = Zero<TMtTerminalName_Api>();
  std::memset(tRec.achE164, 'e', sizeof tRec.achE164);    // no NUL
  std::memset(tRec.achAlias, 'a', sizeof tRec.achAlias);  // nor here, the record's end
  mt::TMtTerminalName tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tRec, &tMsg), 1);
  // All 33 bytes go out, one more than the 32 that the other direction would store, because a
  // message text needs no room for a terminator. A full array therefore does not survive a round
  // trip unchanged.
  EXPECT_EQ(tMsg.e164(), std::string(33, 'e'));
  EXPECT_EQ(tMsg.alias(), std::string(65, 'a'));
}

TEST(TextRule, UtfSafeFieldsKeepWholeCharactersOfUpToThreeBytes) {
  mt::TVrsPrgBaseInfo tMsg;
  // 200 characters of three bytes are 600 bytes. The expected 510 bytes are 170 whole characters;
  // a 171st would end at 513.
  tMsg.set_prgdesc(Repeat("\xE4\xB8\xAD", 200));  // 600 bytes
  // These fields treat four-byte characters differently from the plain texts above. There such a
  // character is kept when it fits; here it ends the text, so "efg" behind it is lost as well
  // although there is room.
  tMsg.set_prgalias("abcd\xF0\x9F\x98\x80" "efg");
  tMsg.set_streamjsonpath("path");
  auto tRec = Zero<TVodPrgBaseInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1);
  EXPECT_EQ(std::strlen(tRec.achPrgDesc), 510u);
  EXPECT_EQ(std::string(tRec.achPrgDesc), Repeat("\xE4\xB8\xAD", 170));
  EXPECT_EQ(std::string(tRec.achPrgAlias), "abcd");  // a four-byte character ends it
  EXPECT_EQ(std::string(tRec.achStreamJsonPath), "path");
}

// ---- Numbers, flags, enums ---------------------------------------------------------

TEST(NumberRule, NarrowMembersKeepTheLowBits) {
  // Values too large for a member are neither refused nor clamped; they are taken modulo the
  // member's range. For 16 bits 70000 - 65536 = 4464, and for 8 bits 263 - 256 = 7.
  mt::TMTTime tTime;
  tTime.set_year(70000);
  tTime.set_month(256 + 7);
  auto tTimeRec = Zero<TMTTime_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tTime, &tTimeRec), 1);
  EXPECT_EQ(tTimeRec.wYear, 4464);
  EXPECT_EQ(tTimeRec.byMonth, 7);

  // One message with both widths: 300 - 256 = 44 in the byte member and 70000 - 65536 = 4464 in
  // the 16-bit one.
  mt::TMTFecInfo tFec;
  tFec.set_fec_type(300);
  tFec.set_pack_len(70000);
  auto tFecRec = Zero<TMTFecInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tFec, &tFecRec), 1);
  EXPECT_EQ(tFecRec.byFecType, 44);
  EXPECT_EQ(tFecRec.wPackLen, 4464);

  mt::TImSelfDefInfo tSelf;
  tSelf.set_pictureindex(70000);
  auto tSelfRec = Zero<TImSelfDefInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tSelf, &tSelfRec), 1);
  EXPECT_EQ(tSelfRec.wPictureIndex, 4464);

  mt::TMtVODSvrCfg tVod;
  tVod.set_port(70000);
  auto tVodRec = Zero<TMtVODSvrCfg_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tVod, &tVodRec), 1);
  EXPECT_EQ(tVodRec.wPort, 4464);

  // Towards the message a narrow member widens unchanged, a u32 keeps its bits.
  auto tSend = Zero<TMTTime_Api>();
  // The largest 16-bit value has its top bit set. Were the member widened as a signed number, the
  // message would hold 4294967295 instead of 65535.
  tSend.wYear = 65535;
  mt::TMTTime tOut;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tSend, &tOut), 1);
  EXPECT_EQ(tOut.year(), 65535u);
  auto tVidDec = Zero<TMTVgaImageAdjustCfg_Api>();
  tVidDec.nVga1ImageOffset = -5;
  mt::TMTVgaImageAdjustCfg tVga;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tVidDec, &tVga), 1);
  EXPECT_EQ(tVga.vga1_image_offset(), -5);
}

TEST(NumberRule, FlagsAreOneOrZero) {
  auto tRec = Zero<TMTNat_Api>();
  // Any nonzero flag counts as set. The 7 turns into true in the message, which has no room for
  // the number itself, and so comes back as 1.
  tRec.bEnable = 7;
  mt::TMTNat tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tRec, &tMsg), 1);
  EXPECT_TRUE(tMsg.enable());
  auto tBack = Zero<TMTNat_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tBack), 1);
  EXPECT_EQ(tBack.bEnable, 1);
}

TEST(EnumRule, MembersOutsideTheirEnumAreRefusedUnlessASubstituteIsNamed) {
  // 99 belongs to no member of the address type's enum. The converter reports this by returning 0
  // for the whole record instead of sending the number or leaving the field out, so callers have
  // to check the result.
  auto tAddr = Zero<TNetAddr_Api>();
  tAddr.emIpType = 99;
  mt::TNetAddr tAddrMsg;
  EXPECT_EQ(CConvertTool::Struct2Proto(&tAddr, &tAddrMsg), 0);

  auto tRecord = Zero<TMTCallRecord_Api>();
  tRecord.emCallType = -1;
  mt::TMTCallRecord tRecordMsg;
  EXPECT_EQ(CConvertTool::Struct2Proto(&tRecord, &tRecordMsg), 0);

  // The open mode has a substitute, emMt_OPEN.
  auto ptTemplate = NewZeroed<TMTPerTemplate_Api>();
  // 42 is outside the enum as well, yet the conversion succeeds, because this member has a
  // substitute value that is sent in its place. The resolution gets a proper enum value so that it
  // cannot cause a refusal of its own.
  ptTemplate->emMeetingSafe = 42;
  ptTemplate->emResolution = mt::emMtCIF;
  mt::TMTPerTemplate tTemplateMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptTemplate.get(), &tTemplateMsg), 1);
  EXPECT_EQ(tTemplateMsg.meetingsafe(), mt::emMt_OPEN);
}

TEST(Defaults, AnEmptyMessageGivesTheSchemaDefaults) {
  // Nothing is set in the message, so each expected number below is the default that the schema
  // declares for its field. The 0x33 fill proves that the converter writes the members even when
  // their fields are absent.
  mt::TPrsParam tMsg;
  TPrsParam_Api tRec;
  std::memset(&tRec, 0x33, sizeof tRec);
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1);
  EXPECT_EQ(tRec.bEnable, 0);
  EXPECT_EQ(tRec.dwFirstTimeSpan, 40u);
  EXPECT_EQ(tRec.dwSecondTimeSpan, 80u);
  EXPECT_EQ(tRec.dwThirdTimeSpan, 160u);
  EXPECT_EQ(tRec.dwRejectTimeSpan, 200u);
  EXPECT_EQ(tRec.dwSendBufTimeSpan, 1000u);
  EXPECT_EQ(tRec.bUseSmoothSend, 0);

  // An absent nested message reads as its defaults: TNetAddr's ip_type is emIpV4.
  mt::TSocks5Cfg tSocks;
  auto tSocksRec = Zero<TSocks5ProxyCfg_Api>();
  // The 77 has to be overwritten. An absent nested message does not mean that the nested record is
  // left alone.
  tSocksRec.tServerIp.emIpType = 77;
  ASSERT_EQ(CConvertTool::Proto2Struct(&tSocks, &tSocksRec), 1);
  EXPECT_EQ(tSocksRec.tServerIp.emIpType, mt::emIpV4);
}

TEST(Defaults, AZeroedRecordSendsEveryFieldWithZeros) {
  // The has_ checks matter here: a field set to zero and a field not set read the same through the
  // getter, but only the first is present in the message. A receiver can thus tell that the zero
  // was sent.
  auto tRec = Zero<TNetAddr_Api>();
  mt::TNetAddr tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tRec, &tMsg), 1);
  EXPECT_TRUE(tMsg.has_ip_type() && tMsg.has_ip() && tMsg.has_ip_v6() && tMsg.has_port());
  EXPECT_EQ(tMsg.ip_type(), 0);
  EXPECT_EQ(tMsg.ip_v6(), "");
}

TEST(Defaults, NullArgumentsGiveZero) {
  // The casts choose the overload, since a bare nullptr would fit many message and record types. A
  // null on either side gives the result 0, the same value as a refused record.
  auto tRec = Zero<TNetAddr_Api>();
  mt::TNetAddr tMsg;
  EXPECT_EQ(CConvertTool::Proto2Struct(static_cast<const mt::TNetAddr*>(nullptr), &tRec), 0);
  EXPECT_EQ(CConvertTool::Struct2Proto(&tRec, static_cast<mt::TNetAddr*>(nullptr)), 0);
  EXPECT_EQ(CConvertTool::Struct2Proto(static_cast<const char*>(nullptr), static_cast<mt::TString*>(nullptr)), 0);
  EXPECT_EQ(CConvertTool::Struct2Proto(1u, static_cast<mt::TU32*>(nullptr)), 0);
}

TEST(SingleValues, GoIntoTheirWrappers) {
  mt::TU32 tU32;
  mt::TS32 tS32;
  mt::TBOOL32 tBool;
  mt::TString tText;
  // This value is above the signed 32-bit range, so a detour through a signed number would show as
  // -2. The overload follows from the types of both arguments, which is why the literals below are
  // cast.
  ASSERT_EQ(CConvertTool::Struct2Proto(0xFFFFFFFEu, &tU32), 1);
  ASSERT_EQ(CConvertTool::Struct2Proto(static_cast<s32>(-3), &tS32), 1);
  ASSERT_EQ(CConvertTool::Struct2Proto(static_cast<BOOL32>(5), &tBool), 1);
  ASSERT_EQ(CConvertTool::Struct2Proto("text", &tText), 1);
  EXPECT_EQ(tU32.value(), 0xFFFFFFFEu);
  EXPECT_EQ(tS32.value(), -3);
  EXPECT_TRUE(tBool.value());
  EXPECT_EQ(tText.value(), "text");
}

// ---- Passwords -------------------------------------------------------------------------

TEST(UserAccount, PasswordsTravelAsTheirMd5Digest) {
  // The digest is expected as 32 lower-case hex digits, so the record's password array must have
  // room for those and a terminator, however short the password is.
  struct {
    const char* password;
    const char* digest;
  } aCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
  };
  for (const auto& tCase : aCases) {
    auto tRec = Zero<TUserFullInfo_Api>();
    std::strcpy(tRec.achPassword, tCase.password);
    std::strcpy(tRec.achUserName, "admin");
    mt::TUserFullInfo tMsg;
    ASSERT_EQ(CConvertTool::Struct2Proto(&tRec, &tMsg), 1);
    EXPECT_EQ(tMsg.password(), tCase.digest);
    EXPECT_EQ(tMsg.user_name(), "admin");
    auto tBack = Zero<TUserFullInfo_Api>();
    // The way back copies the text as it stands. A digest cannot be turned back into a password,
    // so this record, unlike most others, does not return to its original content after a round
    // trip.
    ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tBack), 1);
    EXPECT_STREQ(tBack.achPassword, tCase.digest);
  }
}

// ---- Common and call records ---------------------------------------------------------

TEST(CommonRecords, MissedCallsKeepOnlyE164AndPlainAliases) {
  mt::TMtCallParam tMsg;
  tMsg.set_call_rate(1024);
  tMsg.mutable_calling_addr()->set_ip(0x0A000001);
  tMsg.mutable_calling_addr()->set_port(1720);
  // Set only to show that it is dropped: the missed-call record takes the numeric address and the
  // port, and its IPv6 text stays as it was.
  tMsg.mutable_calling_addr()->set_ip_v6("::1");
  // The kept types stand at places 1 and 2 between two that are skipped. They must land in slots 0
  // and 1 in the same order, so the converter needs a write position apart from the one it reads
  // at.
  const std::pair<mt::EmMtAliasType, const char*> aAliases[] = {
      {mt::emEmail, "a@b.c"}, {mt::emE164, "1001"}, {mt::emAlias, "room"}, {mt::emGKID, "gk"}};
  for (const auto& tAlias : aAliases) {
    mt::TMtAlias* ptAlias = tMsg.mutable_calling_alias()->add_alias();
    ptAlias->set_type(tAlias.first);
    ptAlias->set_alias(tAlias.second);
  }
  auto tRec = Zero<TMtMissCallParam_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1);
  EXPECT_EQ(tRec.dwCallRate, 1024u);
  EXPECT_EQ(tRec.tCallingAddr.dwIp, 0x0A000001u);
  EXPECT_EQ(tRec.tCallingAddr.dwPort, 1720u);
  EXPECT_STREQ(tRec.tCallingAddr.achIpV6, "");  // only the address and port
  ASSERT_EQ(tRec.tCallingAlias.byAliasNum, 2);
  EXPECT_EQ(tRec.tCallingAlias.atAlias[0].emType, mt::emE164);
  EXPECT_STREQ(tRec.tCallingAlias.atAlias[0].achAlias, "1001");
  EXPECT_EQ(tRec.tCallingAlias.atAlias[1].emType, mt::emAlias);
  EXPECT_STREQ(tRec.tCallingAlias.atAlias[1].achAlias, "room");

  // The walk ends after ten kept aliases.
  mt::TMtCallParam tMany;
  // All 14 are of a kept type, so only the capacity can end the walk. The first ten stay, numbered
  // 0 to 9, and the other four are dropped without an error.
  for (int i = 0; i < 14; ++i) {
    mt::TMtAlias* ptAlias = tMany.mutable_calling_alias()->add_alias();
    ptAlias->set_type(mt::emE164);
    ptAlias->set_alias(std::to_string(i));
  }
  auto tManyRec = Zero<TMtMissCallParam_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMany, &tManyRec), 1);
  EXPECT_EQ(tManyRec.tCallingAlias.byAliasNum, 10);
  EXPECT_STREQ(tManyRec.tCallingAlias.atAlias[9].achAlias, "9");
}

TEST(CommonRecords, TerminalInfoTurnsE164AndAliasIntoAliases) {
  // The message holds number and name as two plain texts, the record as a list of typed aliases.
  // An empty text adds no entry, so the count equals the number of texts that are not empty, and
  // with both present the number comes first.
  struct {
    const char* e164;
    const char* alias;
    u8 count;
  } aCases[] = {{"1001", "room", 2}, {"", "room", 1}, {"1001", "", 1}, {"", "", 0}};
  for (const auto& tCase : aCases) {
    mt::TMtInfo tMsg;
    tMsg.set_e164(tCase.e164);
    tMsg.set_alias(tCase.alias);
    tMsg.mutable_label()->set_mcu_id(3);
    tMsg.mutable_label()->set_ter_id(4);
    auto tRec = Zero<TMTEntityInfo_Api>();
    ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1);
    EXPECT_EQ(tRec.tAlias.byAliasNum, tCase.count);
    EXPECT_EQ(tRec.dwMcuId, 3u);
    EXPECT_EQ(tRec.dwTerId, 4u);
    if (tCase.count == 2) {
      EXPECT_EQ(tRec.tAlias.atAlias[0].emType, mt::emE164);
      EXPECT_EQ(tRec.tAlias.atAlias[1].emType, mt::emAlias);
      EXPECT_STREQ(tRec.tAlias.atAlias[1].achAlias, "room");
    }
  }
}

TEST(CommonRecords, ShortMessagesKeepUpTo255DestinationsAndSendOnlyKnownSpeeds) {
  // The values sit around the largest count a u8 can hold. Without the cap, 256 would be stored as
  // 0 and 300 as 44, and the count would no longer match the list.
  for (int nDst : {3, 255, 256, 300}) {
    mt::TShortMsg tMsg;
    for (int i = 0; i < nDst; ++i) {
      tMsg.add_mt_dst()->set_ter_id(static_cast<u32>(i));
    }
    auto ptRec = NewZeroed<TShortMsg_Api>();
    ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, ptRec.get()), 1);
    EXPECT_EQ(ptRec->byMtDstNum, std::min(nDst, 255)) << nDst;
    // Checks the last entry that the count covers. With 300 destinations the count is 255, so slot
    // 254 must hold the id 254: the first ones are kept, not the last.
    EXPECT_EQ(ptRec->atMtDst[ptRec->byMtDstNum - 1].dwTerId, static_cast<u32>(ptRec->byMtDstNum - 1));
  }
  // The other direction, where a zeroed speed is a special case: instead of refusing the record as
  // for other enum members out of range, the converter leaves the field unset and sends the rest.
  auto ptRec = NewZeroed<TShortMsg_Api>();
  ptRec->emSmsType = mt::emSMSSingleLine;
  mt::TShortMsg tNoSpeed;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tNoSpeed), 1);
  EXPECT_FALSE(tNoSpeed.has_roll_speed());  // 0 is no speed of the enum
  EXPECT_TRUE(tNoSpeed.has_text());
  ptRec->emRollSpeed = mt::emROLL_SPEED_3;
  mt::TShortMsg tSpeed;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tSpeed), 1);
  EXPECT_EQ(tSpeed.roll_speed(), mt::emROLL_SPEED_3);
}

TEST(CommonRecords, VideoMixSendsAStyleOnlyForControlledAndAutomaticMixing) {
  // The style is 7 in each row, so the differences come from the mode alone. Without mixing no
  // style is sent, with controlled mixing the record's own style goes out, and with automatic
  // mixing the dynamic style replaces the 7.
  struct {
    s32 mode;
    s32 style;
    bool has_style;
    s32 sent_style;
  } aCases[] = {{mt::emMt_VMP_MODE_NONE, 7, false, 0},
                {mt::emMt_VMP_MODE_CTRL, 7, true, 7},
                {mt::emMt_VMP_MODE_AUTO, 7, true, mt::emMt_VMP_STYLE_DYNAMIC}};
  for (const auto& tCase : aCases) {
    auto tRec = Zero<TMtVmpParam_Api>();
    tRec.emVmpMode = tCase.mode;
    tRec.emVmpStyle = tCase.style;
    mt::TMtVmpParam tMsg;
    ASSERT_EQ(CConvertTool::Struct2Proto(&tRec, &tMsg), 1);
    EXPECT_EQ(tMsg.has_vmp_style(), tCase.has_style) << tCase.mode;
    if (tCase.has_style) {
      EXPECT_EQ(tMsg.vmp_style(), tCase.sent_style);
    }
    // The custom record shares the message type and the rule for styles, but the broadcast field
    // stays unset rather than being sent as false.
    auto tCustom = Zero<TMtCustomVmpParam_Api>();
    tCustom.emVmpMode = tCase.mode;
    tCustom.emVmpStyle = tCase.style;
    mt::TMtVmpParam tCustomMsg;
    ASSERT_EQ(CConvertTool::Struct2Proto(&tCustom, &tCustomMsg), 1);
    EXPECT_EQ(tCustomMsg.has_vmp_style(), tCase.has_style);
    EXPECT_FALSE(tCustomMsg.has_bvmp_broadcast());
  }
}

TEST(CommonRecords, KeysAreByteStringsOfAtMost64Bytes) {
  mt::TEncryptKey tMsg;
  // The length is given because the second byte of the key is zero. A copy that stopped at a NUL
  // would keep one byte, so the converter has to go by the length, and the check uses memcmp for
  // the same reason.
  tMsg.set_key(std::string("\x01\x00\x02", 3));
  auto tRec = Zero<TEncryptKey_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1);
  EXPECT_EQ(tRec.byLen, 3);
  EXPECT_EQ(std::memcmp(tRec.abyKey, "\x01\x00\x02", 3), 0);
  // A key that is too long is cut, not refused: of 70 bytes 64 are stored, and the length says 64.
  // The byte after them must still be zero.
  tMsg.set_key(std::string(70, 'k'));
  auto tLong = Zero<TEncryptKey_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tLong), 1);
  EXPECT_EQ(tLong.byLen, 64);
  EXPECT_EQ(tLong.abyKey[64], 0);
}

TEST(CommonRecords, CallsCreateAConferenceWithTheirMembers) {
  auto ptRec = NewZeroed<TMtCallParam_Api>();
  ptRec->wCallRate = 2048;
  // The count in the record is not to be trusted as a loop bound. The converter has to stop at the
  // 256 slots, or it would read the following members as list entries.
  ptRec->wMtListNum = 300;  // above the 256 slots
  ptRec->atMtList[1].emType = mt::emAddrE164;
  std::strcpy(ptRec->atMtList[1].achAlias, "1002");
  std::strcpy(ptRec->tConfBaseInfo.achConfName, "weekly");
  mt::TMtCallParam tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tMsg), 1);
  // The test stores nothing that would give these two values; the converter sets them itself,
  // because this record stands for a call that creates a conference.
  EXPECT_EQ(tMsg.call_type(), 1);
  EXPECT_TRUE(tMsg.bcreate_conf());
  EXPECT_EQ(tMsg.call_rate(), 2048u);
  ASSERT_EQ(tMsg.mt_list().mt_addr_size(), 256);
  EXPECT_EQ(tMsg.mt_list().mt_addr(1).alias(), "1002");
  EXPECT_EQ(tMsg.conf_base_info().conf_name(), "weekly");
  EXPECT_FALSE(tMsg.has_calling_addr());  // left to the caller
}

// ---- Configuration records -----------------------------------------------------------

TEST(ConfigRecords, EncoderProfileFollowsTheH264ProfileAndEncodeMode) {
  // Two message fields decide one record member. High gives 3 in this table, baseline gives 0 or 1
  // depending on the encode mode, and for main the converter writes nothing.
  struct {
    u32 profile;
    mt::EmEncodeMode mode;
    s32 expected;
  } aCases[] = {{mt::emHigh, mt::EmEncodeMode(0), 3},
                {mt::emBaseline, mt::EmEncodeMode(0), 0},
                {mt::emBaseline, mt::EmEncodeMode(1), 1},
                {mt::emMain, mt::EmEncodeMode(1), 77}};  // left as it was
  for (const auto& tCase : aCases) {
    mt::TVidEncParam tMsg;
    tMsg.set_h264_profile(tCase.profile);
    tMsg.set_enc_mode(tCase.mode);
    auto tRec = Zero<TVidEncParam_Api>();
    // A value that none of the rules produces, so that "not written" can be told from "written as
    // 0". Callers have to put a sensible profile into the record beforehand, as it may come out
    // unchanged.
    tRec.nProfile = 77;
    ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1);
    EXPECT_EQ(tRec.nProfile, tCase.expected) << tCase.profile << "/" << tCase.mode;
  }
}

TEST(ConfigRecords, VideoPriorityListsAboveTwentyAreRefusedBothWays) {
  // The last allowed length and the first refused one. Unlike the lists that are cut to their
  // capacity, this one fails as a whole: 21 entries do not become 20.
  for (int nNum : {20, 21}) {
    mt::TMTMainVideoPriorCfg tMsg;
    for (int i = 0; i < nNum; ++i) {
      tMsg.add_video_prior_param()->set_video_format(mt::emVH264);
    }
    auto tRec = Zero<TMTMainVideoPriorCfg_Api>();
    EXPECT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), nNum <= 20 ? 1 : 0);
    // A refusal must leave the count at zero, so that a caller who reads the record regardless
    // finds an empty list and not a partly filled one. The message side below follows the same
    // rule.
    EXPECT_EQ(tRec.byVideoPriorParamNum, nNum <= 20 ? nNum : 0);

    auto tSend = Zero<TMTMainVideoPriorCfg_Api>();
    tSend.byVideoPriorParamNum = static_cast<u8>(nNum);
    mt::TMTMainVideoPriorCfg tOut;
    EXPECT_EQ(CConvertTool::Struct2Proto(&tSend, &tOut), nNum <= 20 ? 1 : 0);
    EXPECT_EQ(tOut.video_prior_param_size(), nNum <= 20 ? nNum : 0);
  }
}

TEST(ConfigRecords, PlayListsKeepAllTenEntries) {
  mt::TMultiVodPlayInfo tMsg;
  // Twelve entries for ten slots. The entry in slot 9 must be the tenth one sent, which shows that
  // the last slot is used and that the surplus is dropped from the end.
  for (int i = 0; i < 12; ++i) {
    tMsg.add_vod_info()->set_vod_id(static_cast<u32>(i));
  }
  auto tRec = NewZeroed<TMultiVodPlayInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, tRec.get()), 1);
  EXPECT_EQ(tRec->byVodInfoNum, 10);
  EXPECT_EQ(tRec->atVodInfo[9].dwVodId, 9u);
}

TEST(ConfigRecords, AccessPointServersCarryNoPort) {
  auto tRec = Zero<TMtXAPSvr_Api>();
  // A nonzero value, so that a port taken from this member by mistake would appear in the message.
  tRec.nReserved = 443;
  std::strcpy(tRec.achDomain, "aps.example");
  mt::TMtAPSSvr tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tRec, &tMsg), 1);
  EXPECT_FALSE(tMsg.has_port());
  tMsg.set_port(8443);
  // Converts into the same record on purpose. The 443 from above must survive although the message
  // now carries a port, while the domain is written again from the message.
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1);
  EXPECT_EQ(tRec.nReserved, 443);
  EXPECT_STREQ(tRec.achDomain, "aps.example");
}

TEST(ConfigRecords, DownloadProgressKeepsTheCurrentFilesPercentage) {
  mt::TMTUpgradeDownloadInfo tMsg;
  // Two different values, so that swapping the percentages or filling both members from one field
  // would be noticed.
  tMsg.set_total_percent(40);
  tMsg.set_cur_percent(90);
  auto tRec = Zero<TMTUpgradeDownloadInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1);
  EXPECT_EQ(tRec.dwTotalPercent, 40u);
  EXPECT_EQ(tRec.dwCurPercent, 90u);
}

TEST(ConfigRecords, UpgradeClientReadsTheServerAddressAndDeviceButNotThePortMember) {
  mt::TMTUpgradeClientInfo tMsg;
  tMsg.mutable_server_info()->set_server_ip(0x01020304);
  tMsg.mutable_server_info()->set_is_proxy_used(true);
  tMsg.mutable_server_info()->mutable_proxy_info()->set_user_name("proxy");
  tMsg.mutable_dev_info()->set_e164("1234");
  auto tRec = Zero<TMTUpgradeClientInfo_Api>();
  // Preset to show that the conversion leaves this nested member alone while it fills its
  // neighbours, including the proxy one level further down.
  tRec.tServerInfo.dwReserved = 80;
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, &tRec), 1);
  EXPECT_EQ(tRec.tServerInfo.dwServerIp, 0x01020304u);
  EXPECT_EQ(tRec.tServerInfo.dwReserved, 80u);
  EXPECT_EQ(tRec.tServerInfo.bIsProxyUsed, 1);
  EXPECT_STREQ(tRec.tServerInfo.tProxyInfo.achUserName, "proxy");
  EXPECT_STREQ(tRec.tDevInfo.achE164, "1234");
}

}  // namespace
