/*
 * Generates random records and protobuf messages for the conversion tests and checks what a
 * conversion made of them, driven by the row tables that describe each record. A record can be
 * filled, sent and checked against its message by CheckSent, and then compared with the record
 * read back by CompareCarried. In the other direction a message is filled below, at or above the
 * array sizes, and CheckRecord tests the record that results. The public functions are thin
 * wrappers that start recursive helpers at the top record, and the checkers gather one line of
 * text per mismatch, so an empty vector means agreement. The caller's generator is the sole source
 * of randomness, so a given seed and order of calls repeats a run.
 */
#include "mtconvtestkit.h"

#include <algorithm>

#include "mtconvengine.h"

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace mtconvtest {

namespace {

// Largest unsigned value that fits in dwSize bytes, so 2 gives 0xFFFF. Width 8 has its own branch
// because shifting a 64-bit value by 64 is undefined.
u64 MaxOfWidth(u32 dwSize) { return dwSize >= 8 ? ~0ull : (1ull << (8 * dwSize)) - 1; }

// Reads a value of up to eight bytes without needing alignment. The bytes not copied stay zero, so
// narrow values are zero-extended and ReadSigned has to restore the sign.
u64 ReadUnsigned(const u8* pby, u32 dwSize) {
  u64 qw = 0;
  std::memcpy(&qw, pby, std::min<u32>(dwSize, 8));  // little-endian host
  return qw;
}

// Stores the low dwSize bytes and drops the rest, so 0x1FF written to one byte becomes 0xFF.
// Callers bound the value first when it has to survive.
void WriteUnsigned(u8* pby, u32 dwSize, u64 qw) { std::memcpy(pby, &qw, std::min<u32>(dwSize, 8)); }

bool IsNumberKind(u8 byKind) {
  return byKind == emMtMemberS32 || byKind == emMtMemberU32 || byKind == emMtMemberU16 ||
         byKind == emMtMemberU8 || byKind == emMtMemberU64 || byKind == emMtMemberBool ||
         byKind == emMtMemberEnum;
}

// Null when the message type is unknown or the row names no field. The fillers then choose values
// from the member kind alone.
const FieldDescriptor* RowField(const Descriptor* ptType, const TMtFieldRow& tRow) {
  return (ptType != nullptr && tRow.pchField != nullptr) ? FindFieldPath(ptType, tRow.pchField, nullptr)
                                                         : nullptr;
}

// The message type a nested record row's entries are read from.
const Descriptor* NestedType(const Descriptor* ptType, const TMtFieldRow& tRow, const FieldDescriptor* ptFd) {
  // An inline record has no message of its own: its fields sit directly in the enclosing message.
  if (tRow.wFlags & emMtRowInline) {
    return ptType;
  }
  if (ptFd != nullptr && ptFd->message_type() != nullptr) {
    return ptFd->message_type();
  }
  // Without a usable field, fall back on the message that the nested record's own description
  // names.
  return MessageTypeOf(*tRow.ptRecord);
}

// Valid UTF-8 of at most dwMax bytes; characters of one to four bytes, or of
// one to three when bBmp.
std::string RandomText(size_t dwMax, bool bBmp, std::mt19937& rng) {
  std::string str;
  // Kinds 10 and 11 give four-byte characters, so an upper bound of 9 rules them out.
  std::uniform_int_distribution<int> kind(0, bBmp ? 9 : 11);
  for (;;) {
    int k = kind(rng);
    std::string ch;
    if (k < 6) {
      ch = std::string(1, static_cast<char>('a' + rng() % 26));
    } else if (k < 8) {
      u32 cp = 0x80 + rng() % (0x800 - 0x80);
      ch = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (k < 10) {
      // Staying below 0xD000 keeps clear of the surrogates at 0xD800, which are not valid
      // characters. As an example of the split, 0x20AC becomes E2 82 AC.
      u32 cp = 0x800 + rng() % (0xD000 - 0x800);
      ch = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
            static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      u32 cp = 0x10000 + rng() % 0x1000;
      ch = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    // The first character that does not fit ends the text, so a character is never cut, but the
    // result can be up to three bytes shorter than dwMax. No character produced here contains a
    // NUL.
    if (str.size() + ch.size() > dwMax) {
      return str;
    }
    str += ch;
  }
}

// Gives exactly dwLen bytes: the random text may stop short of that, and single-byte letters fill
// the gap. With bInvalid, four random bytes overwrite random positions, which makes broken UTF-8
// likely but not certain.
std::string RandomTextOfLength(size_t dwLen, bool bInvalid, std::mt19937& rng) {
  std::string str = RandomText(dwLen, false, rng);
  while (str.size() < dwLen) {
    str += static_cast<char>('A' + rng() % 26);
  }
  if (bInvalid && !str.empty()) {
    for (int i = 0; i < 4; ++i) {
      str[rng() % str.size()] = static_cast<char>(rng() % 256);  // stray bytes, NULs included
    }
  }
  return str;
}

// The field's type takes precedence over the member's kind: an enum field gets one of its declared
// numbers, and a bool on either side gets 0 or 1. Anything else is a random value cut to the
// member's width, so storing it loses nothing.
s64 RandomNumberFor(const FieldDescriptor* ptFd, u8 byKind, u32 dwSize, std::mt19937& rng) {
  if (ptFd != nullptr && ptFd->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
    const EnumDescriptor* ptEnum = ptFd->enum_type();
    return ptEnum->value(static_cast<int>(rng() % ptEnum->value_count()))->number();
  }
  if (byKind == emMtMemberBool || (ptFd != nullptr && ptFd->cpp_type() == FieldDescriptor::CPPTYPE_BOOL)) {
    return rng() % 2;
  }
  u64 qw = (static_cast<u64>(rng()) << 32) | rng();
  return static_cast<s64>(qw & MaxOfWidth(dwSize));
}

void FillElement(const TMtFieldRow& tRow, const Descriptor* ptType, const FieldDescriptor* ptFd, u8* pbyDst,
                 std::mt19937& rng);

// Fills the members a row describes and leaves other bytes as they were: padding, array entries
// past the count, and kinds FillElement has no branch for.
void FillRecordImpl(const TMtRecordDesc& tDesc, const Descriptor* ptType, u8* pbyRec, std::mt19937& rng) {
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    // Count members are not filled on their own. The array row that owns the count writes it, so
    // that the two agree.
    if (tRow.pchMember == nullptr || tRow.byKind == emMtMemberCount) {
      continue;
    }
    const FieldDescriptor* ptFd = RowField(ptType, tRow);
    u8* pbyBase = pbyRec + tRow.dwOffset;
    if (!tRow.byArray) {
      FillElement(tRow, ptType, ptFd, pbyBase, rng);
      continue;
    }
    u32 dwNum = tRow.dwCapacity;
    // A negative count offset marks an array without a count, and all of its entries are filled.
    // Otherwise the number must stay within EffectiveCapacity, or the count written below could
    // exceed the array or its own width.
    if (tRow.nCountOffset >= 0) {
      u32 dwCap = EffectiveCapacity(tRow);
      if (tRow.byKind == emMtMemberBytes && tRow.dwLimit != 0) {
        dwCap = std::min(dwCap, tRow.dwLimit);
      }
      // Mostly short lists, sometimes full ones.
      dwNum = (rng() % 4 == 0) ? dwCap : static_cast<u32>(rng() % (std::min<u32>(dwCap, 12) + 1));
      // The count's offset is relative to the start of the record, not to the array.
      WriteUnsigned(pbyRec + tRow.nCountOffset, tRow.dwCountSize, dwNum);
    }
    if (tRow.byKind == emMtMemberBytes) {
      for (u32 b = 0; b < dwNum; ++b) {
        pbyBase[b] = static_cast<u8>(rng());
      }
      continue;
    }
    for (u32 e = 0; e < dwNum; ++e) {
      FillElement(tRow, ptType, ptFd, pbyBase + e * tRow.dwElemSize, rng);
    }
  }
}

void FillElement(const TMtFieldRow& tRow, const Descriptor* ptType, const FieldDescriptor* ptFd, u8* pbyDst,
                 std::mt19937& rng) {
  if (tRow.byKind == emMtMemberText) {
    // One byte is held back for the NUL, so a 32-byte member gets at most 31 bytes of text. Rows
    // flagged emMtRowUtf8Safe get no four-byte characters.
    std::string str = RandomText(tRow.dwElemSize - 1, (tRow.wFlags & emMtRowUtf8Safe) != 0, rng);
    // Clearing the whole slot first supplies the terminator and leaves no old bytes behind the
    // text.
    std::memset(pbyDst, 0, tRow.dwElemSize);
    std::memcpy(pbyDst, str.data(), str.size());
  } else if (tRow.byKind == emMtMemberRecord) {
    FillRecordImpl(*tRow.ptRecord, NestedType(ptType, tRow, ptFd), pbyDst, rng);
  } else if (tRow.byKind == emMtMemberFloat) {
    // Multiples of 1/64 below 1563 are exact in a float, so the bytewise comparison in
    // CompareElement is not upset by rounding.
    float f = static_cast<float>(rng() % 100000) / 64.0f;
    std::memcpy(pbyDst, &f, sizeof f);
  } else if (IsNumberKind(tRow.byKind)) {
    WriteUnsigned(pbyDst, tRow.dwElemSize,
                  static_cast<u64>(RandomNumberFor(ptFd, tRow.byKind, tRow.dwElemSize, rng)));
  }
}

// Tells whether a member should come back unchanged from a round trip. Rows with a hook or a value
// mapping, and rows that work in one direction only, may legitimately differ, so CompareImpl
// passes over them.
bool Carried(const TMtFieldRow& tRow) {
  if (tRow.pchMember == nullptr || tRow.byKind == emMtMemberCount || tRow.byKind == emMtMemberHook ||
      tRow.byKind == emMtMemberConst) {
    return false;
  }
  if (tRow.pchField == nullptr && !(tRow.wFlags & emMtRowInline)) {
    return false;
  }
  return tRow.pfHookP2S == nullptr && tRow.pfHookS2P == nullptr && tRow.pfMapP2S == nullptr &&
         tRow.pfMapS2P == nullptr && !(tRow.wFlags & (emMtRowNoP2S | emMtRowNoS2P));
}

void CompareElement(const TMtFieldRow& tRow, const u8* pbyA, const u8* pbyB, const std::string& strPath,
                    std::vector<std::string>* pvecOut);

// Compares two records row by row, with A as the reference. A's counts are used as array bounds
// without a check, so A must hold counts that fit its arrays, as FillRecord produces.
void CompareImpl(const TMtRecordDesc& tDesc, const u8* pbyA, const u8* pbyB, const std::string& strPath,
                 std::vector<std::string>* pvecOut) {
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (!Carried(tRow)) {
      continue;
    }
    const std::string strWhere = strPath + "." + tRow.pchMember;
    const u8* pbyRowA = pbyA + tRow.dwOffset;
    const u8* pbyRowB = pbyB + tRow.dwOffset;
    if (!tRow.byArray) {
      CompareElement(tRow, pbyRowA, pbyRowB, strWhere, pvecOut);
      // A gate of zero ends the comparison of this record's remaining rows. The gate itself has
      // been compared by then, and the break leaves only this level, so enclosing records carry
      // on.
      if ((tRow.wFlags & emMtRowGate) && ReadUnsigned(pbyRowA, tRow.dwElemSize) == 0) {
        break;
      }
      continue;
    }
    u64 qwNum = tRow.dwCapacity;
    if (tRow.nCountOffset >= 0) {
      u64 qwA = ReadUnsigned(pbyA + tRow.nCountOffset, tRow.dwCountSize);
      u64 qwB = ReadUnsigned(pbyB + tRow.nCountOffset, tRow.dwCountSize);
      // Rows flagged emMtRowSendAll may come back with another count. For the rest a difference is
      // reported once and the entries are skipped, as comparing them would only add noise.
      if (!(tRow.wFlags & emMtRowSendAll) && qwA != qwB) {
        pvecOut->push_back(strWhere + " count " + std::to_string(qwA) + " came back " + std::to_string(qwB));
        continue;
      }
      qwNum = qwA;
    }
    if (tRow.wFlags & emMtRowSendAll) {
      // With a count of 3 and dwSendNum 10 three entries are compared; with a count of 20, ten
      // are.
      qwNum = std::min<u64>(qwNum, tRow.dwSendNum);
    }
    if (tRow.byKind == emMtMemberBytes) {
      if (std::memcmp(pbyRowA, pbyRowB, static_cast<size_t>(qwNum)) != 0) {
        pvecOut->push_back(strWhere + " bytes");
      }
      continue;
    }
    for (u64 e = 0; e < qwNum; ++e) {
      CompareElement(tRow, pbyRowA + e * tRow.dwElemSize, pbyRowB + e * tRow.dwElemSize,
                     strWhere + "[" + std::to_string(e) + "]", pvecOut);
    }
  }
}

void CompareElement(const TMtFieldRow& tRow, const u8* pbyA, const u8* pbyB, const std::string& strPath,
                    std::vector<std::string>* pvecOut) {
  if (tRow.byKind == emMtMemberRecord) {
    CompareImpl(*tRow.ptRecord, pbyA, pbyB, strPath, pvecOut);
  } else if (tRow.byKind == emMtMemberText) {
    // Text is compared up to its NUL, so leftover bytes behind the terminator do not count as a
    // difference. The bounded length also copes with a slot that has no NUL.
    size_t dwA = strnlen(reinterpret_cast<const char*>(pbyA), tRow.dwElemSize);
    size_t dwB = strnlen(reinterpret_cast<const char*>(pbyB), tRow.dwElemSize);
    if (dwA != dwB || std::memcmp(pbyA, pbyB, dwA) != 0) {
      pvecOut->push_back(strPath + " text");
    }
  } else if (std::memcmp(pbyA, pbyB, tRow.dwElemSize) != 0) {
    pvecOut->push_back(strPath + " value");
  }
}

// The message that holds the last part of a dotted path, or null when an
// intermediate message is absent.
const Message* OwnerOf(const Message& tMsg, const std::string& strPath, const FieldDescriptor** ppFd) {
  const Message* ptCur = &tMsg;
  size_t dwStart = 0;
  for (;;) {
    size_t dwDot = strPath.find('.', dwStart);
    // For the last part dwDot is npos, and the very large length that results makes substr run to
    // the end of the string.
    const FieldDescriptor* ptFd = ptCur->GetDescriptor()->FindFieldByName(strPath.substr(dwStart, dwDot - dwStart));
    if (ptFd == nullptr) {
      return nullptr;
    }
    if (dwDot == std::string::npos) {
      *ppFd = ptFd;
      return ptCur;
    }
    // GetMessage on an unset field returns a default instance, so without this test an absent
    // message would look like a present, empty one.
    if (!ptCur->GetReflection()->HasField(*ptCur, ptFd)) {
      return nullptr;
    }
    ptCur = &ptCur->GetReflection()->GetMessage(*ptCur, ptFd);
    dwStart = dwDot + 1;
  }
}

// Four-byte signed, enum and bool members are sign-extended: FF FF FF FF reads as -1 for
// emMtMemberS32 but as 4294967295 for emMtMemberU32.
s64 ReadSigned(const TMtFieldRow& tRow, const u8* pby) {
  u64 qw = ReadUnsigned(pby, tRow.dwElemSize);
  if (tRow.dwElemSize == 4 &&
      (tRow.byKind == emMtMemberS32 || tRow.byKind == emMtMemberEnum || tRow.byKind == emMtMemberBool)) {
    return static_cast<s32>(static_cast<u32>(qw));
  }
  return static_cast<s64>(qw);
}

// Checks presence, entry counts and nesting of what was sent, not the values themselves; those are
// covered by CompareCarried after a round trip. Rows with a send hook or flagged emMtRowNoS2P are
// skipped, since the table does not say what they produce.
void CheckSentImpl(const TMtRecordDesc& tDesc, const u8* pbyRec, const Message& tMsg, const std::string& strPath,
                   std::vector<std::string>* pvecOut) {
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (tRow.pfHookS2P != nullptr || (tRow.wFlags & emMtRowNoS2P) || tRow.byKind == emMtMemberCount ||
        tRow.byKind == emMtMemberHook) {
      continue;
    }
    const std::string strWhere = strPath + "." + (tRow.pchMember ? tRow.pchMember : tRow.pchField ? tRow.pchField : "?");
    // The same message is passed down because an inline record's fields belong to it.
    if (tRow.wFlags & emMtRowInline) {
      CheckSentImpl(*tRow.ptRecord, pbyRec + tRow.dwOffset, tMsg, strWhere, pvecOut);
      continue;
    }
    if (tRow.pchField == nullptr) {
      continue;
    }
    const FieldDescriptor* ptFd = nullptr;
    const Message* ptOwner = OwnerOf(tMsg, tRow.pchField, &ptFd);
    if (ptOwner == nullptr) {
      pvecOut->push_back(strWhere + ": the message holding it is absent");
      continue;
    }
    const Reflection* ptRefl = ptOwner->GetReflection();
    if (tRow.byKind == emMtMemberConst) {
      if (!ptRefl->HasField(*ptOwner, ptFd)) {
        pvecOut->push_back(strWhere + ": the fixed value is absent");
      }
      continue;
    }
    const u8* pbyBase = pbyRec + tRow.dwOffset;
    if (!tRow.byArray) {
      bool bExpected = true;
      if (tRow.pfMapS2P != nullptr) {
        s64 llOut = 0;
        s64 llIn = ReadSigned(tRow, pbyBase);
        // A mapping that returns false sends nothing, so absence is then accepted. Bools are
        // reduced to 0 or 1 first, so a stored 4 reaches the mapping as 1.
        bExpected = tRow.pfMapS2P(tRow.byKind == emMtMemberBool ? (llIn != 0) : llIn, &llOut);
      }
      if (bExpected && !ptRefl->HasField(*ptOwner, ptFd)) {
        pvecOut->push_back(strWhere + ": absent");
        continue;
      }
      if (tRow.byKind == emMtMemberRecord && bExpected) {
        CheckSentImpl(*tRow.ptRecord, pbyBase, ptRefl->GetMessage(*ptOwner, ptFd), strWhere, pvecOut);
      }
      // Rows after a zero gate are not expected in the message, so checking them would report
      // false absences.
      if ((tRow.wFlags & emMtRowGate) && ReadUnsigned(pbyBase, tRow.dwElemSize) == 0) {
        break;
      }
      continue;
    }
    const u64 qwNum = MtRowEntriesToSend(tRow, pbyRec);
    // A byte array travels as one string field, so its length is compared; other arrays use the
    // number of repeated entries.
    u64 qwHas = tRow.byKind == emMtMemberBytes
                    ? ptRefl->GetString(*ptOwner, ptFd).size()
                    : static_cast<u64>(ptRefl->FieldSize(*ptOwner, ptFd));
    // Stopping here also keeps the loop below from asking for a repeated message past the end of
    // the list.
    if (qwHas != qwNum) {
      pvecOut->push_back(strWhere + ": " + std::to_string(qwHas) + " entries sent, " + std::to_string(qwNum) +
                         " expected");
      continue;
    }
    if (tRow.pchCountField != nullptr) {
      // The count field is looked up in the message that holds the list, which for a dotted path
      // is the nested one. It must be set explicitly, even when the count is zero.
      const FieldDescriptor* ptCnt = ptOwner->GetDescriptor()->FindFieldByName(tRow.pchCountField);
      if (ptCnt == nullptr || !ptRefl->HasField(*ptOwner, ptCnt) ||
          ptRefl->GetUInt32(*ptOwner, ptCnt) != qwNum) {
        pvecOut->push_back(strWhere + ": count field " + tRow.pchCountField + " is not the number sent");
      }
    }
    if (tRow.byKind == emMtMemberRecord) {
      for (u64 e = 0; e < qwNum; ++e) {
        CheckSentImpl(*tRow.ptRecord, pbyBase + e * tRow.dwElemSize,
                      ptRefl->GetRepeatedMessage(*ptOwner, ptFd, static_cast<int>(e)),
                      strWhere + "[" + std::to_string(e) + "]", pvecOut);
      }
    }
  }
}

// Finds the first row whose whole field path equals the name. Dotted paths therefore never match,
// and a null result means the field is filled from the schema alone.
const TMtFieldRow* RowOfField(const TMtRecordDesc* ptDesc, const std::string& strName) {
  if (ptDesc == nullptr) {
    return nullptr;
  }
  for (u32 i = 0; i < ptDesc->dwRowNum; ++i) {
    const TMtFieldRow& tRow = ptDesc->ptRows[i];
    if (tRow.pchField != nullptr && strName == tRow.pchField) {
      return &tRow;
    }
  }
  return nullptr;
}

// For a capacity of 10, kBelow gives 0 to 9, kAt gives 10 and the remaining case gives 11 to 14.
// Lists without an array row get 0 to 3 entries, or at most one below the second level, so nested
// lists do not multiply.
u32 ListSize(const TMtFieldRow* ptRow, Sizes emSizes, std::mt19937& rng, int nDepth) {
  if (ptRow == nullptr || !ptRow->byArray) {
    return static_cast<u32>(rng() % (nDepth > 2 ? 2 : 4));
  }
  u32 dwCap = ptRow->dwCapacity;
  switch (emSizes) {
    case Sizes::kBelow:
      return dwCap > 1 ? static_cast<u32>(rng() % dwCap) : 0;
    case Sizes::kAt:
      return dwCap;
    default:
      return dwCap + 1 + static_cast<u32>(rng() % 4);
  }
}

// Appends to a repeated field when bAdd is set and otherwise sets a singular one. The row matters
// only for strings, where it supplies the size to aim at.
void SetRandomScalar(Message* ptMsg, const FieldDescriptor* ptFd, bool bAdd, const TMtFieldRow* ptRow,
                     Sizes emSizes, bool bInvalidUtf8, std::mt19937& rng) {
  const Reflection* ptRefl = ptMsg->GetReflection();
  u64 qw = (static_cast<u64>(rng()) << 32) | rng();
  if (rng() % 3 == 0) {
    qw &= 0xFFFF;  // small numbers too
  }
  switch (ptFd->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      bAdd ? ptRefl->AddInt32(ptMsg, ptFd, static_cast<s32>(qw)) : ptRefl->SetInt32(ptMsg, ptFd, static_cast<s32>(qw));
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      bAdd ? ptRefl->AddUInt32(ptMsg, ptFd, static_cast<u32>(qw)) : ptRefl->SetUInt32(ptMsg, ptFd, static_cast<u32>(qw));
      break;
    case FieldDescriptor::CPPTYPE_INT64:
      bAdd ? ptRefl->AddInt64(ptMsg, ptFd, static_cast<s64>(qw)) : ptRefl->SetInt64(ptMsg, ptFd, static_cast<s64>(qw));
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      bAdd ? ptRefl->AddUInt64(ptMsg, ptFd, qw) : ptRefl->SetUInt64(ptMsg, ptFd, qw);
      break;
    case FieldDescriptor::CPPTYPE_BOOL:
      bAdd ? ptRefl->AddBool(ptMsg, ptFd, qw & 1) : ptRefl->SetBool(ptMsg, ptFd, qw & 1);
      break;
    case FieldDescriptor::CPPTYPE_FLOAT:
      bAdd ? ptRefl->AddFloat(ptMsg, ptFd, static_cast<float>(qw % 1000)) : ptRefl->SetFloat(ptMsg, ptFd, static_cast<float>(qw % 1000));
      break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      bAdd ? ptRefl->AddDouble(ptMsg, ptFd, static_cast<double>(qw % 1000)) : ptRefl->SetDouble(ptMsg, ptFd, static_cast<double>(qw % 1000));
      break;
    case FieldDescriptor::CPPTYPE_ENUM: {
      const EnumDescriptor* ptEnum = ptFd->enum_type();
      int nValue = ptEnum->value(static_cast<int>(qw % ptEnum->value_count()))->number();
      bAdd ? ptRefl->AddEnumValue(ptMsg, ptFd, nValue) : ptRefl->SetEnumValue(ptMsg, ptFd, nValue);
      break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
      size_t dwLen = rng() % 24;
      if (ptRow != nullptr && (ptRow->byKind == emMtMemberText || ptRow->byKind == emMtMemberBytes)) {
        size_t dwN = ptRow->byKind == emMtMemberText ? ptRow->dwElemSize : ptRow->dwCapacity;
        // Lengths that straddle the member's size: for 32 bytes they are 0, 30, 31, 32, 33 and 71.
        // The first three leave room for a NUL, so kBelow draws from those alone.
        const size_t adwLens[] = {0, dwN > 1 ? dwN - 2 : 0, dwN - 1, dwN, dwN + 1, 2 * dwN + 7};
        dwLen = emSizes == Sizes::kBelow ? adwLens[rng() % 3] : adwLens[rng() % 6];
      }
      std::string str = RandomTextOfLength(dwLen, bInvalidUtf8, rng);
      bAdd ? ptRefl->AddString(ptMsg, ptFd, str) : ptRefl->SetString(ptMsg, ptFd, str);
      break;
    }
    default:
      break;
  }
}

// Walks the schema rather than the rows, so fields unknown to the record are filled too. ptDesc
// may be null, and everything beneath such a message is then filled without size targets.
void FillMessageImpl(const TMtRecordDesc* ptDesc, Message* ptMsg, Sizes emSizes, bool bInvalidUtf8,
                     std::mt19937& rng, int nDepth) {
  const Descriptor* ptType = ptMsg->GetDescriptor();
  const Reflection* ptRefl = ptMsg->GetReflection();
  for (int f = 0; f < ptType->field_count(); ++f) {
    const FieldDescriptor* ptFd = ptType->field(f);
    const TMtFieldRow* ptRow = RowOfField(ptDesc, ptFd->name());
    const TMtRecordDesc* ptSub = (ptRow != nullptr && ptRow->byKind == emMtMemberRecord) ? ptRow->ptRecord : nullptr;
    if (ptFd->is_repeated()) {
      u32 dwNum = ListSize(ptRow, emSizes, rng, nDepth);
      if (nDepth > 5) {
        // This cap overrides the requested size, so kAt and the oversized case are not reached in
        // lists this deep.
        dwNum = std::min<u32>(dwNum, 1);
      }
      for (u32 e = 0; e < dwNum; ++e) {
        if (ptFd->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
          FillMessageImpl(ptSub, ptRefl->AddMessage(ptMsg, ptFd), emSizes, bInvalidUtf8, rng, nDepth + 1);
        } else {
          SetRandomScalar(ptMsg, ptFd, true, ptRow, emSizes, bInvalidUtf8, rng);
        }
      }
    } else if (ptFd->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      // Some nested messages stay absent; deep ones mostly do.
      if (nDepth < 7 && rng() % 5 != 0) {
        // A row with a dotted path names fields of this nested message.
        FillMessageImpl(ptSub, ptRefl->MutableMessage(ptMsg, ptFd), emSizes, bInvalidUtf8, rng, nDepth + 1);
      }
    } else if (rng() % 8 != 0) {
      // About one scalar in eight stays unset, so the reader also meets absent fields.
      SetRandomScalar(ptMsg, ptFd, false, ptRow, emSizes, bInvalidUtf8, rng);
    }
  }
  // Count fields that agree with their lists or contradict them.
  if (ptDesc != nullptr) {
    // This pass has to follow the loop over the fields: it needs the final list sizes, and it
    // replaces whatever random value that loop gave the count. Dotted paths are left out because
    // their list lives in another message.
    for (u32 i = 0; i < ptDesc->dwRowNum; ++i) {
      const TMtFieldRow& tRow = ptDesc->ptRows[i];
      if (tRow.pchCountField == nullptr || tRow.pchField == nullptr || std::strchr(tRow.pchField, '.')) {
        continue;
      }
      const FieldDescriptor* ptList = ptType->FindFieldByName(tRow.pchField);
      const FieldDescriptor* ptCnt = ptType->FindFieldByName(tRow.pchCountField);
      if (ptList == nullptr || ptCnt == nullptr || ptCnt->cpp_type() != FieldDescriptor::CPPTYPE_UINT32) {
        continue;
      }
      u32 dwEntries = ptList->is_repeated() ? static_cast<u32>(ptRefl->FieldSize(*ptMsg, ptList))
                                            : static_cast<u32>(ptRefl->GetString(*ptMsg, ptList).size());
      // For a list of 5 the choices are 0, 4, 5, 12 and the largest u32. A converter that trusts
      // the count over the list would show up in CheckRecord or in the record guards.
      const u32 adwCounts[] = {0, dwEntries > 0 ? dwEntries - 1 : 0, dwEntries, dwEntries + 7, 0xFFFFFFFFu};
      ptRefl->SetUInt32(ptMsg, ptCnt, adwCounts[rng() % 5]);
    }
  }
}

// Tests what must hold for a record whatever message it was read from: counts within their arrays,
// a NUL inside every text slot and, if bUtf8 is set, well-formed text.
void CheckRecordImpl(const TMtRecordDesc& tDesc, const u8* pbyRec, bool bUtf8, const std::string& strPath,
                     std::vector<std::string>* pvecOut) {
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (tRow.pchMember == nullptr || tRow.byKind == emMtMemberCount) {
      continue;
    }
    const std::string strWhere = strPath + "." + tRow.pchMember;
    const u8* pbyBase = pbyRec + tRow.dwOffset;
    if (tRow.byArray && tRow.nCountOffset >= 0) {
      u64 qwCount = ReadUnsigned(pbyRec + tRow.nCountOffset, tRow.dwCountSize);
      if ((tRow.nCountOffset >= 0 && qwCount > EffectiveCapacity(tRow)) ||
          (tRow.byKind == emMtMemberBytes && tRow.dwLimit != 0 && qwCount > tRow.dwLimit)) {
        pvecOut->push_back(strWhere + ": count " + std::to_string(qwCount) + " above what the array holds");
      }
    }
    // Every entry up to the capacity is examined, not just those within the count, so unused text
    // slots must be terminated as well. A byte array makes a single pass in which neither branch
    // applies.
    const u32 dwNum = tRow.byArray && tRow.byKind != emMtMemberBytes ? tRow.dwCapacity : 1;
    for (u32 e = 0; e < dwNum; ++e) {
      const u8* pbyElem = pbyBase + e * tRow.dwElemSize;
      if (tRow.byKind == emMtMemberRecord) {
        CheckRecordImpl(*tRow.ptRecord, pbyElem, bUtf8, strWhere + "[" + std::to_string(e) + "]", pvecOut);
      } else if (tRow.byKind == emMtMemberText) {
        const char* pch = reinterpret_cast<const char*>(pbyElem);
        const void* pvNul = std::memchr(pch, 0, tRow.dwElemSize);
        if (pvNul == nullptr) {
          pvecOut->push_back(strWhere + ": text without its NUL");
        } else if (bUtf8 && !(tRow.wFlags & emMtRowRaw) &&
                   !IsValidUtf8(pch, static_cast<const char*>(pvNul) - pch)) {
          pvecOut->push_back(strWhere + ": text is not valid UTF-8");
        }
      }
    }
  }
}

}  // namespace

// Returns null when the generated pool has no message of that name in the mt package.
const Descriptor* MessageTypeOf(const TMtRecordDesc& tDesc) {
  MtPbStructInit();  // every schema file, also those no test names
  return google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(std::string("mt.") +
                                                                                   tDesc.pchMessage);
}

// Returns an empty message owned by the caller, or null when the record's message type is unknown.
std::unique_ptr<Message> NewMessage(const TMtRecordDesc& tDesc) {
  const Descriptor* ptType = MessageTypeOf(tDesc);
  if (ptType == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<Message>(google::protobuf::MessageFactory::generated_factory()->GetPrototype(ptType)->New());
}

// Resolves a dotted path through the types alone, without a message. For "a.b", a must be a
// singular message field, and b is looked up in its type. ppOwner is optional, receives the type
// holding the last field, and is left untouched on failure.
const FieldDescriptor* FindFieldPath(const Descriptor* ptType, const std::string& strPath, const Descriptor** ppOwner) {
  size_t dwStart = 0;
  for (;;) {
    size_t dwDot = strPath.find('.', dwStart);
    const FieldDescriptor* ptFd = ptType->FindFieldByName(strPath.substr(dwStart, dwDot - dwStart));
    if (ptFd == nullptr) {
      return nullptr;
    }
    if (dwDot == std::string::npos) {
      if (ppOwner != nullptr) {
        *ppOwner = ptType;
      }
      return ptFd;
    }
    if (ptFd->message_type() == nullptr || ptFd->is_repeated()) {
      return nullptr;
    }
    ptType = ptFd->message_type();
    dwStart = dwDot + 1;
  }
}

GuardedRecord::GuardedRecord(size_t dwSize, u8 byFill) : m_dwSize(dwSize) {
  // aligned_alloc expects a size that is a multiple of the alignment, so the total is rounded up:
  // 130 bytes become 192. The layout is guard, record, guard, with the second guard directly
  // behind the record's last byte.
  size_t dwAlloc = (dwSize + 2 * kGuard + 63) / 64 * 64;
  m_pbyBuf = static_cast<u8*>(std::aligned_alloc(64, dwAlloc));
  std::memset(m_pbyBuf, kGuardByte, kGuard);
  std::memset(m_pbyBuf + kGuard, byFill, dwSize);
  std::memset(m_pbyBuf + kGuard + dwSize, kGuardByte, kGuard);
}

// Memory from aligned_alloc is released with free, not delete.
GuardedRecord::~GuardedRecord() { std::free(m_pbyBuf); }

// Both guards are scanned in one loop. A stray write goes unnoticed if it lands beyond them or
// happens to store the guard byte.
bool GuardedRecord::GuardsIntact() const {
  for (size_t i = 0; i < kGuard; ++i) {
    if (m_pbyBuf[i] != kGuardByte || m_pbyBuf[kGuard + m_dwSize + i] != kGuardByte) {
      return false;
    }
  }
  return true;
}

// The smallest of the array size, the row's optional limits, where 0 means none, and the largest
// value its count can hold. An array of 300 with a one-byte count therefore yields 255.
u32 EffectiveCapacity(const TMtFieldRow& tRow) {
  u64 qwCap = tRow.dwCapacity;
  if (tRow.dwLimit != 0) {
    qwCap = std::min<u64>(qwCap, tRow.dwLimit);
  }
  if (tRow.nCountOffset >= 0) {
    qwCap = std::min(qwCap, MaxOfWidth(tRow.dwCountSize));
  }
  if (tRow.dwRefuse != 0) {
    qwCap = std::min<u64>(qwCap, tRow.dwRefuse);
  }
  return static_cast<u32>(qwCap);
}

void FillRecord(const TMtRecordDesc& tDesc, u8* pbyRec, std::mt19937& rng) {
  FillRecordImpl(tDesc, MessageTypeOf(tDesc), pbyRec, rng);
}

std::vector<std::string> CompareCarried(const TMtRecordDesc& tDesc, const u8* pbyA, const u8* pbyB) {
  std::vector<std::string> vecOut;
  CompareImpl(tDesc, pbyA, pbyB, tDesc.pchName, &vecOut);
  return vecOut;
}

std::vector<std::string> CheckSent(const TMtRecordDesc& tDesc, const u8* pbyRec, const Message& tMsg) {
  std::vector<std::string> vecOut;
  CheckSentImpl(tDesc, pbyRec, tMsg, tDesc.pchName, &vecOut);
  return vecOut;
}

// Adds to the message without clearing it, so lists that already have entries grow past the sizes
// chosen here.
void FillMessage(const TMtRecordDesc& tDesc, Message* ptMsg, Sizes emSizes, bool bInvalidUtf8, std::mt19937& rng) {
  FillMessageImpl(&tDesc, ptMsg, emSizes, bInvalidUtf8, rng, 0);
}

std::vector<std::string> CheckRecord(const TMtRecordDesc& tDesc, const u8* pbyRec, bool bUtf8) {
  std::vector<std::string> vecOut;
  CheckRecordImpl(tDesc, pbyRec, bUtf8, tDesc.pchName, &vecOut);
  return vecOut;
}

// Checks that each lead byte is followed by the right number of continuation bytes. An empty
// string passes, and a NUL counts as an ordinary one-byte character.
bool IsValidUtf8(const char* pch, size_t dwLen) {
  const u8* pby = reinterpret_cast<const u8*>(pch);
  size_t i = 0;
  while (i < dwLen) {
    const u8 by = pby[i];
    size_t dwMore;
    if (by < 0x80) {
      dwMore = 0;
    } else if ((by & 0xE0) == 0xC0) {
      dwMore = 1;
    } else if ((by & 0xF0) == 0xE0) {
      dwMore = 2;
    } else if ((by & 0xF8) == 0xF0) {
      dwMore = 3;
    } else {
      return false;
    }
    // Comparing with the bytes left avoids reading past the end. For E2 82 two more bytes are
    // wanted but one remains, so the text is rejected.
    if (dwMore > dwLen - i - 1) {
      return false;
    }
    for (size_t k = 1; k <= dwMore; ++k) {
      if ((pby[i + k] & 0xC0) != 0x80) {
        return false;
      }
    }
    i += dwMore + 1;
  }
  return true;
}

}  // namespace mtconvtest
