// Every field table against the schema's descriptors and against its record's
// layout, and a few layouts written out by hand so the tables cannot only
// check themselves.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "mtconvert/mtapirecords.h"
#include "mtconvtestkit.h"

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

namespace {

// Names a row in failure messages. Not every row has a record member, so it falls back to the
// message field, and to "(step)" for a row that has neither.
std::string Where(const TMtRecordDesc& tDesc, const TMtFieldRow& tRow) {
  return std::string(tDesc.pchName) + "." +
         (tRow.pchMember ? tRow.pchMember : (tRow.pchField ? tRow.pchField : "(step)"));
}

// Texts and bytes can start anywhere, a nested record brings the alignment of its own table, and a
// number is taken to be aligned to its size. For 8-byte numbers that last assumption depends on
// the platform's ABI.
u32 AlignOfRow(const TMtFieldRow& tRow) {
  switch (tRow.byKind) {
    case emMtMemberText:
    case emMtMemberBytes:
      return 1;
    case emMtMemberRecord:
      return tRow.ptRecord->dwAlign;
    default:
      return tRow.dwElemSize;
  }
}

// Flags and enums count as numbers here, so a plain integer member may stand on a bool or enum
// field. Floats, strings and messages do not pass.
bool IsNumberType(const FieldDescriptor* ptFd) {
  switch (ptFd->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
    case FieldDescriptor::CPPTYPE_UINT32:
    case FieldDescriptor::CPPTYPE_INT64:
    case FieldDescriptor::CPPTYPE_UINT64:
    case FieldDescriptor::CPPTYPE_BOOL:
    case FieldDescriptor::CPPTYPE_ENUM:
      return true;
    default:
      return false;
  }
}

TEST(RecordTables, EveryTableNamesASchemaMessage) {
  ASSERT_GT(MtRecordDescNum(), 0u);
  // Collects the names to find duplicates: insert reports false in second when the name is already
  // there. Uniqueness matters because the lookup by name can return only one table.
  std::set<std::string> names;
  for (u32 i = 0; i < MtRecordDescNum(); ++i) {
    const TMtRecordDesc& tDesc = *MtRecordDescAt(i);
    EXPECT_TRUE(names.insert(tDesc.pchName).second) << "two tables named " << tDesc.pchName;
    EXPECT_NE(mtconvtest::MessageTypeOf(tDesc), nullptr)
        << tDesc.pchName << " names no message mt." << tDesc.pchMessage;
    // Compares addresses, not contents: the lookup has to return this very table.
    EXPECT_EQ(MtFindRecordDesc(tDesc.pchName), &tDesc);
    EXPECT_GT(tDesc.dwRowNum, 0u);
    EXPECT_LE(tDesc.dwRowNum, 80u) << tDesc.pchName << ": more rows than the walker resolves at once";
  }
  // Unknown names, a null name and the index just past the end all give null, so callers can test
  // the result instead of checking the argument first.
  EXPECT_EQ(MtFindRecordDesc("TNoSuchRecord_Api"), nullptr);
  EXPECT_EQ(MtFindRecordDesc(nullptr), nullptr);
  EXPECT_EQ(MtRecordDescAt(MtRecordDescNum()), nullptr);
}

// Members stand in memory order, without overlap, with no more padding than
// the next member's alignment needs, and fill the record up to its tail pad.
TEST(RecordTables, MembersAndPaddingAccountForEveryRecordsSize) {
  for (u32 i = 0; i < MtRecordDescNum(); ++i) {
    const TMtRecordDesc& tDesc = *MtRecordDescAt(i);
    // A table whose own name differs from its record's name is a further view of the same struct.
    // It may leave members out, which would look like unexplained gaps below.
    if (std::string(tDesc.pchName) != tDesc.pchRecord) {
      continue;  // a second table covers only what its message carries
    }
    // The end of the members seen so far. In TMTTime_Api a u16 and five u8 end at 7; the next u16
    // stands at 8, a gap of 1, which is less than its alignment of 2 and so is plain padding. A
    // gap as large as the alignment would mean a member without a row.
    u32 dwEnd = 0;
    u32 dwMaxAlign = 1;
    for (u32 r = 0; r < tDesc.dwRowNum; ++r) {
      const TMtFieldRow& tRow = tDesc.ptRows[r];
      if (tRow.pchMember == nullptr) {
        continue;
      }
      u32 dwAlign = AlignOfRow(tRow);
      dwMaxAlign = std::max(dwMaxAlign, dwAlign);
      // Has to stop the test on failure: the next line subtracts these unsigned numbers, and an
      // overlap would wrap to a huge gap and hide the real cause.
      ASSERT_GE(tRow.dwOffset, dwEnd) << Where(tDesc, tRow) << " overlaps the member before it";
      EXPECT_LT(tRow.dwOffset - dwEnd, dwAlign) << Where(tDesc, tRow) << ": a gap no alignment explains";
      EXPECT_EQ(tRow.dwOffset % dwAlign, 0u) << Where(tDesc, tRow);
      // Relies on a capacity of 1 for members that are not arrays; a capacity of 0 would make the
      // member vanish from the sum.
      dwEnd = tRow.dwOffset + tRow.dwElemSize * tRow.dwCapacity;
    }
    EXPECT_EQ(dwMaxAlign, tDesc.dwAlign) << tDesc.pchName;
    ASSERT_LE(dwEnd, tDesc.dwSize) << tDesc.pchName;
    // What is left after the last member may only be tail padding, which is shorter than the
    // record's alignment. A larger rest points to a missing last row.
    EXPECT_LT(tDesc.dwSize - dwEnd, tDesc.dwAlign) << tDesc.pchName << ": the rows miss a tail member";
  }
}

// Each named field exists with a type and label that fit its member.
TEST(RecordTables, EveryRowMatchesItsFieldInTheSchema) {
  for (u32 i = 0; i < MtRecordDescNum(); ++i) {
    const TMtRecordDesc& tDesc = *MtRecordDescAt(i);
    const Descriptor* ptType = mtconvtest::MessageTypeOf(tDesc);
    ASSERT_NE(ptType, nullptr) << tDesc.pchName;
    // Two sets of offsets: where count members stand, and which of them the arrays refer to. They
    // are compared after the last row, because a count may come before or after its array.
    std::set<s32> counts;
    std::set<s32> countsUsed;
    for (u32 r = 0; r < tDesc.dwRowNum; ++r) {
      const TMtFieldRow& tRow = tDesc.ptRows[r];
      const std::string strWhere = Where(tDesc, tRow);
      // A count has no message field of its own, since its value follows from the list, so the
      // schema checks below do not apply to it.
      if (tRow.byKind == emMtMemberCount) {
        counts.insert(static_cast<s32>(tRow.dwOffset));
        EXPECT_EQ(tRow.pchField, nullptr) << strWhere;
        continue;
      }
      if (tRow.nCountOffset >= 0) {
        countsUsed.insert(tRow.nCountOffset);
      }
      if (tRow.byKind == emMtMemberRecord) {
        ASSERT_NE(tRow.ptRecord, nullptr) << strWhere;
        EXPECT_EQ(tRow.ptRecord->dwSize, tRow.dwElemSize) << strWhere;
        // An inline record takes its fields from the message around it, not from a nested one, so
        // both tables must name the same message.
        if (tRow.wFlags & emMtRowInline) {
          EXPECT_STREQ(tRow.ptRecord->pchMessage, tDesc.pchMessage) << strWhere;
        }
      }
      if (tRow.byKind == emMtMemberHook) {
        EXPECT_TRUE(tRow.pfHookP2S != nullptr || tRow.pfHookS2P != nullptr) << strWhere;
      }
      if (tRow.byArray) {
        EXPECT_TRUE(tRow.byKind != emMtMemberBytes || tRow.nCountOffset >= 0)
            << strWhere << ": bytes without their length";
      }
      if (tRow.pchField == nullptr) {
        EXPECT_EQ(tRow.pchCountField, nullptr) << strWhere;
        continue;
      }
      // For a dotted path this becomes the message that holds the last field. The count field is
      // looked up there, next to its list, and not in the outermost message.
      const Descriptor* ptOwner = nullptr;
      const FieldDescriptor* ptFd = mtconvtest::FindFieldPath(ptType, tRow.pchField, &ptOwner);
      if (ptFd == nullptr) {
        ADD_FAILURE() << strWhere << ": no field " << tRow.pchField << " in " << ptType->name();
        continue;
      }
      // Bytes are an array in the record but a single string field in the message, so they are
      // excepted from the rule that an array needs a repeated field.
      const bool bRepeatedExpected = tRow.byArray && tRow.byKind != emMtMemberBytes;
      if (tRow.byKind != emMtMemberHook && tRow.byKind != emMtMemberConst) {
        EXPECT_EQ(ptFd->is_repeated(), bRepeatedExpected) << strWhere << ": label";
      }
      switch (tRow.byKind) {
        case emMtMemberText:
        case emMtMemberBytes:
          EXPECT_EQ(ptFd->cpp_type(), FieldDescriptor::CPPTYPE_STRING) << strWhere;
          break;
        case emMtMemberRecord:
          // Checked before the message type is asked for, as a field of another type has none to
          // compare. The break keeps the remaining rows under test.
          if (ptFd->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
            ADD_FAILURE() << strWhere << ": a record on a " << ptFd->cpp_type_name() << " field";
            break;
          }
          EXPECT_EQ(ptFd->message_type()->name(), tRow.ptRecord->pchMessage) << strWhere;
          break;
        case emMtMemberFloat:
          EXPECT_TRUE(ptFd->cpp_type() == FieldDescriptor::CPPTYPE_FLOAT ||
                      ptFd->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE)
              << strWhere;
          break;
        case emMtMemberEnum:
          if (ptFd->cpp_type() != FieldDescriptor::CPPTYPE_ENUM) {
            ADD_FAILURE() << strWhere << ": an enum member on a " << ptFd->cpp_type_name() << " field";
            break;
          }
          EXPECT_EQ(ptFd->enum_type()->name(), tRow.pchEnum) << strWhere;
          break;
        case emMtMemberHook:
          break;
        default:
          EXPECT_TRUE(IsNumberType(ptFd)) << strWhere << ": a number member on a "
                                          << ptFd->cpp_type_name() << " field";
          break;
      }
      if (tRow.pchCountField != nullptr) {
        const FieldDescriptor* ptCnt = ptOwner->FindFieldByName(tRow.pchCountField);
        EXPECT_TRUE(ptCnt != nullptr && IsNumberType(ptCnt) && !ptCnt->is_repeated())
            << strWhere << ": count field " << tRow.pchCountField;
      }
    }
    // Equality catches both mistakes: a count that no array uses, and an array whose count offset
    // points at something other than a count member. Arrays that share one count pass, since a set
    // holds the offset once.
    EXPECT_EQ(counts, countsUsed) << tDesc.pchName << ": a count member no array uses, or the reverse";
  }
}

// The table's description of a member as a type encoding, the form the UI
// bridge derives from these tables.
std::string Encode(const TMtRecordDesc& tDesc);

// Encodes one element without its array bounds, which Encode adds. A text carries its own width
// here, so an array of 256 texts of 65 bytes becomes [256[65c]].
std::string EncodeElement(const TMtFieldRow& tRow) {
  switch (tRow.byKind) {
    case emMtMemberText:
      return "[" + std::to_string(tRow.dwElemSize) + "c]";
    case emMtMemberRecord:
      return Encode(*tRow.ptRecord);
    case emMtMemberU8:
    case emMtMemberBytes:
      return "C";
    case emMtMemberU16:
      return "S";
    case emMtMemberU32:
      return "I";
    case emMtMemberU64:
      return "Q";
    case emMtMemberFloat:
      return "f";
    case emMtMemberCount:
      // Counts come in several widths and may be signed, so their letter is taken from the flag
      // first and then from the size, not from the kind as for the other numbers.
      if (tRow.wFlags & emMtRowSigned) return "i";
      return tRow.dwElemSize == 1 ? "C" : tRow.dwElemSize == 2 ? "S" : "I";
    default:  // s32, BOOL32, enum numbers
      return "i";
  }
}

std::string Encode(const TMtRecordDesc& tDesc) {
  // Uses the record's name and not the table's, so that two tables of one struct carry the same
  // tag. Nested records are encoded in full through EncodeElement, at any depth.
  std::string str = std::string("{tag") + tDesc.pchRecord + "=";
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (tRow.pchMember == nullptr) {
      continue;
    }
    std::string strElem = EncodeElement(tRow);
    str += tRow.byArray ? "[" + std::to_string(tRow.dwCapacity) + strElem + "]" : strElem;
  }
  return str + "}";
}

TEST(RecordTables, DescribeKindWidthAndCountOfEveryMember) {
  // The encodings show kinds, widths and order but no offsets. The key record, for instance, is
  // one byte for the length and then 65 bytes. They change whenever a member is added, moved or
  // resized, and then have to be rewritten by hand.
  struct {
    const char* record;
    const char* encoding;
  } aCases[] = {
      {"TRestErrorInfo_Api", "{tagTRestErrorInfo_Api=[257c]iIII[4I]}"},
      {"TMTTime_Api", "{tagTMTTime_Api=SCCCCCS}"},
      {"TMtAddr_Api", "{tagTMtAddr_Api=i{tagTNetAddr_Api=iI[129c]I}[65c]}"},
      {"TMultMtAlias_Api", "{tagTMultMtAlias_Api=[10{tagTMtAlias_Api=i[129c]}]C}"},
      {"TEncryptKey_Api", "{tagTEncryptKey_Api=C[65C]}"},
      {"TMTShortRooms_Api", "{tagTMTShortRooms_Api=i[50{tagTMTShortRoom_Api=i[129c][51c]}]}"},
      {"TMTRestoreDefaultCfgInfo_Api", "{tagTMTRestoreDefaultCfgInfo_Api=[256[65c]]I}"},
      {"TMTQueryPortrait_Api", "{tagTMTQueryPortrait_Api=i[129c][65c]Q}"},
  };
  for (const auto& tCase : aCases) {
    const TMtRecordDesc* ptDesc = MtFindRecordDesc(tCase.record);
    ASSERT_NE(ptDesc, nullptr) << tCase.record;
    EXPECT_EQ(Encode(*ptDesc), tCase.encoding);
  }
}

// Offsets and sizes written out by hand, so that the tables are not only
// checked against themselves.
TEST(RecordTables, HandWrittenLayoutsAgreeWithTheTables) {
  // Most of these members follow a spot where padding or a long array could shift them. In
  // TNetAddr_Api the text starts at 8 and takes 129 bytes, ending at 137, so the port moves up to
  // 140, the next multiple of 4.
  struct {
    const char* record;
    const char* member;
    u32 offset;
  } aMembers[] = {
      {"TNetAddr_Api", "emIpType", 0},         {"TNetAddr_Api", "dwIp", 4},
      {"TNetAddr_Api", "achIpV6", 8},          {"TNetAddr_Api", "dwPort", 140},
      {"TMTTime_Api", "bySecond", 6},          {"TMTTime_Api", "wMicrosecond", 8},
      {"TRestErrorInfo_Api", "emApiType", 260}, {"TRestErrorInfo_Api", "dwParamsNum", 272},
      {"TRestErrorInfo_Api", "adwParams", 276}, {"TMTCommonConfInfo_Api", "dwMessageType", 72},
      {"TMTVideoMatrixScheme_Api", "byInPortModeNum", 69},
      {"TMTTemplateVmpMember_Api", "tPoll", 208},
      {"TMTCreateConfVmp_Api", "atMemberList", 24},
  };
  for (const auto& tCase : aMembers) {
    const TMtRecordDesc* ptDesc = MtFindRecordDesc(tCase.record);
    ASSERT_NE(ptDesc, nullptr) << tCase.record;
    const TMtFieldRow* ptRow = nullptr;
    for (u32 i = 0; i < ptDesc->dwRowNum; ++i) {
      if (ptDesc->ptRows[i].pchMember != nullptr && std::string(ptDesc->ptRows[i].pchMember) == tCase.member) {
        ptRow = &ptDesc->ptRows[i];
      }
    }
    ASSERT_NE(ptRow, nullptr) << tCase.record << "." << tCase.member;
    EXPECT_EQ(ptRow->dwOffset, tCase.offset) << tCase.record << "." << tCase.member;
  }
  // The sizes tie in with the offsets above: the port at 140 plus 4 bytes gives 144, and tPoll at
  // 208 plus 20020 gives 20228. The odd size 649 is possible only for a record with an alignment
  // of 1.
  struct {
    const char* record;
    u32 size;
  } aSizes[] = {{"TNetAddr_Api", 144},           {"TMTTemplateVmpMember_Api", 20228},
                {"TMTCreateConfMember_Api", 200}, {"TMTConfPollInfo_Api", 20020},
                {"TMTCreateConfVmp_Api", 2589208}, {"TMTNTPInfo_Api", 144},
                {"TQenJoinConfParam_Api", 649},    {"TMTAddressBookPage_Api", 503 * 20 + 8}};
  for (const auto& tCase : aSizes) {
    const TMtRecordDesc* ptDesc = MtFindRecordDesc(tCase.record);
    ASSERT_NE(ptDesc, nullptr) << tCase.record;
    EXPECT_EQ(ptDesc->dwSize, tCase.size) << tCase.record;
  }
}

TEST(RecordTables, LargeRecordsAreTheOnesThatHoldACompositionOrLongMemberLists) {
  // Each of these is above 2.5 million bytes, too much for many thread stacks, so code that
  // handles them should allocate them on the heap. The bounds are floors, not exact sizes, and
  // leave room for small changes of the layout.
  const char* const apchLarge[] = {"TMTConfInfoById_Api",   "TMTPerTemplateInfo_Api", "TMTVideoConferenceInfo_Api",
                                   "TMtCreateConfParam_Api", "TMTAddMeeting_Api",      "TMTModifyMeeting_Api"};
  for (const char* pch : apchLarge) {
    const TMtRecordDesc* ptDesc = MtFindRecordDesc(pch);
    ASSERT_NE(ptDesc, nullptr) << pch;
    EXPECT_GT(ptDesc->dwSize, 2500000u) << pch;
  }
  for (const char* pch : {"TMTPeronalTemplate_Api", "TMTInstantConference_Api"}) {
    EXPECT_GT(MtFindRecordDesc(pch)->dwSize, 500000u) << pch;
  }
}

}  // namespace
