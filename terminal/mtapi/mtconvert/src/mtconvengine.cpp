// The table walkers. Fields are reached through protobuf's reflection, so one
// plain walker serves every record; the generated classes are used only by the
// hooks of the records that need code of their own.
#include "mtconvengine.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>

#include "mtutils/mttext.h"

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// More rows than any record has (the layout tests check it): the field
// pointers of a list's entry record are looked up once per list.
constexpr u32 kMaxRows = 80;

// Indexed by row number, one pointer per row of an entry record's table. Null means the row's path
// still has to be walked by name. Resolve sets no more than the first dwRowNum pointers and the
// rest stay uninitialised, so a reader must stay below that count as well.
struct TResolved {
  const FieldDescriptor* apFd[kMaxRows];
};

bool IsDotted(const char* pchPath) { return std::strchr(pchPath, '.') != nullptr; }

// Looks up the fields of an entry record's rows in the entry message type;
// dotted paths stay unresolved and are walked per entry.
void Resolve(const TMtRecordDesc& tDesc, const Descriptor* ptType, TResolved* ptOut) {
  // Rows from kMaxRows on get no pointer. RecordP2S and RecordS2P make the same test on the row
  // number and walk such rows by name, so the bounds here and there must change together.
  for (u32 i = 0; i < tDesc.dwRowNum && i < kMaxRows; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    ptOut->apFd[i] = (tRow.pchField != nullptr && !IsDotted(tRow.pchField))
                         ? ptType->FindFieldByName(tRow.pchField)
                         : nullptr;
  }
}

// The message that holds the last part of a dotted path, and that part's
// field; fnStep goes from a message into its nested message (the getter when
// reading, so absent messages read as defaults; the mutable accessor when
// writing, so they are created).
template <typename MsgPtr, typename Step>
MsgPtr WalkPath(MsgPtr ptMsg, const char* pchPath, const FieldDescriptor** ppFd, Step&& fnStep) {
  const char* pch = pchPath;
  // Each turn takes one part of the path. For "a.b" the first turn finds a and steps into its
  // message; the second finds b, sees no further dot and returns that nested message, with b in
  // *ppFd.
  for (;;) {
    const char* pchDot = std::strchr(pch, '.');
    std::string strPart = pchDot ? std::string(pch, pchDot - pch) : std::string(pch);
    const FieldDescriptor* ptFd = ptMsg->GetDescriptor()->FindFieldByName(strPart);
    // An unknown name gives null and leaves *ppFd as it was; RecordP2S and RecordS2P turn that
    // into a failed conversion.
    if (ptFd == nullptr) {
      return nullptr;
    }
    if (pchDot == nullptr) {
      *ppFd = ptFd;
      return ptMsg;
    }
    // A path can only lead through single nested messages: a repeated field would need an index,
    // and a scalar has nothing to step into.
    if (ptFd->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE || ptFd->is_repeated()) {
      return nullptr;
    }
    ptMsg = fnStep(ptMsg, ptFd);
    pch = pchDot + 1;
  }
}

const Message* WalkRead(const Message& tMsg, const char* pchPath, const FieldDescriptor** ppFd) {
  return WalkPath(&tMsg, pchPath, ppFd, [](const Message* ptCur, const FieldDescriptor* ptFd) {
    return &ptCur->GetReflection()->GetMessage(*ptCur, ptFd);
  });
}

// Nested messages on the path come into being during the walk, before a value is set, so they stay
// present even when a map then leaves the last field unset.
Message* WalkWrite(Message* ptMsg, const char* pchPath, const FieldDescriptor** ppFd) {
  return WalkPath(ptMsg, pchPath, ppFd, [](Message* ptCur, const FieldDescriptor* ptFd) {
    return ptCur->GetReflection()->MutableMessage(ptCur, ptFd);
  });
}

// ---- Numbers --------------------------------------------------------------------------

// Any number-like field as a 64-bit pattern (signed fields sign-extended).
s64 GetNumber(const Message& tMsg, const FieldDescriptor* ptFd, int nIndex) {
  const Reflection* ptRefl = tMsg.GetReflection();
  // An index of -1 stands for a single field, 0 and up for an entry of a repeated one. Reflection
  // has separate getters for the two and treats the wrong one as a fatal usage error, so callers
  // check is_repeated() first.
  const bool bRep = nIndex >= 0;
  switch (ptFd->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return bRep ? ptRefl->GetRepeatedInt32(tMsg, ptFd, nIndex) : ptRefl->GetInt32(tMsg, ptFd);
    case FieldDescriptor::CPPTYPE_UINT32:
      return bRep ? ptRefl->GetRepeatedUInt32(tMsg, ptFd, nIndex) : ptRefl->GetUInt32(tMsg, ptFd);
    case FieldDescriptor::CPPTYPE_INT64:
      return bRep ? ptRefl->GetRepeatedInt64(tMsg, ptFd, nIndex) : ptRefl->GetInt64(tMsg, ptFd);
    case FieldDescriptor::CPPTYPE_UINT64:
      // A value above the s64 range turns negative but keeps its bits, so an 8-byte member still
      // receives the same pattern from WriteMember. A map in between sees the negative number.
      return static_cast<s64>(bRep ? ptRefl->GetRepeatedUInt64(tMsg, ptFd, nIndex)
                                   : ptRefl->GetUInt64(tMsg, ptFd));
    case FieldDescriptor::CPPTYPE_BOOL:
      return (bRep ? ptRefl->GetRepeatedBool(tMsg, ptFd, nIndex) : ptRefl->GetBool(tMsg, ptFd)) ? 1
                                                                                                : 0;
    case FieldDescriptor::CPPTYPE_ENUM:
      return bRep ? ptRefl->GetRepeatedEnumValue(tMsg, ptFd, nIndex)
                  : ptRefl->GetEnumValue(tMsg, ptFd);
    case FieldDescriptor::CPPTYPE_FLOAT:
      // The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
      return static_cast<s64>(bRep ? ptRefl->GetRepeatedFloat(tMsg, ptFd, nIndex)
                                   : ptRefl->GetFloat(tMsg, ptFd));
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return static_cast<s64>(bRep ? ptRefl->GetRepeatedDouble(tMsg, ptFd, nIndex)
                                   : ptRefl->GetDouble(tMsg, ptFd));
    default:
      return 0;
  }
}

// Sets or appends (bAdd) a number-like field. False for a number outside the
// field's enum: the generated setters do not take those.
bool SetNumber(Message* ptMsg, const FieldDescriptor* ptFd, s64 llValue, bool bAdd) {
  const Reflection* ptRefl = ptMsg->GetReflection();
  switch (ptFd->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      bAdd ? ptRefl->AddInt32(ptMsg, ptFd, static_cast<s32>(llValue))
           : ptRefl->SetInt32(ptMsg, ptFd, static_cast<s32>(llValue));
      return true;
    case FieldDescriptor::CPPTYPE_UINT32:
      bAdd ? ptRefl->AddUInt32(ptMsg, ptFd, static_cast<u32>(llValue))
           : ptRefl->SetUInt32(ptMsg, ptFd, static_cast<u32>(llValue));
      return true;
    case FieldDescriptor::CPPTYPE_INT64:
      bAdd ? ptRefl->AddInt64(ptMsg, ptFd, llValue) : ptRefl->SetInt64(ptMsg, ptFd, llValue);
      return true;
    case FieldDescriptor::CPPTYPE_UINT64:
      bAdd ? ptRefl->AddUInt64(ptMsg, ptFd, static_cast<u64>(llValue))
           : ptRefl->SetUInt64(ptMsg, ptFd, static_cast<u64>(llValue));
      return true;
    case FieldDescriptor::CPPTYPE_BOOL:
      bAdd ? ptRefl->AddBool(ptMsg, ptFd, llValue != 0) : ptRefl->SetBool(ptMsg, ptFd, llValue != 0);
      return true;
    case FieldDescriptor::CPPTYPE_ENUM:
      if (!MtEnumHasValue(ptFd, llValue)) {
        return false;
      }
      bAdd ? ptRefl->AddEnumValue(ptMsg, ptFd, static_cast<int>(llValue))
           : ptRefl->SetEnumValue(ptMsg, ptFd, static_cast<int>(llValue));
      return true;
    // Float and double fields end here too: GetNumber can read them into a number member, but a
    // number member cannot be written to them, and the false fails the conversion.
    default:
      return false;
  }
}

// The bytes are copied out instead of read through a cast pointer, since pby is a plain byte
// address computed from a table offset. Widths are 1, 2, 4 and 8; any other reads as 0.
u64 ReadUnsigned(const u8* pby, u32 dwSize) {
  switch (dwSize) {
    case 1:
      return *pby;
    case 2: {
      u16 w;
      std::memcpy(&w, pby, 2);
      return w;
    }
    case 4: {
      u32 dw;
      std::memcpy(&dw, pby, 4);
      return dw;
    }
    case 8: {
      u64 qw;
      std::memcpy(&qw, pby, 8);
      return qw;
    }
    default:
      return 0;
  }
}

// A member as a number: s32-like kinds sign-extended, the others not.
s64 ReadMember(u8 byKind, const u8* pby, u32 dwSize) {
  u64 qw = ReadUnsigned(pby, dwSize);
  // The bytes FF FF FF FF become -1 for a signed kind and 4294967295 for emMtMemberU32. The
  // difference matters to the maps and to the enum check, which compare the full 64-bit number.
  if ((byKind == emMtMemberS32 || byKind == emMtMemberEnum || byKind == emMtMemberBool) &&
      dwSize == 4) {
    return static_cast<s32>(static_cast<u32>(qw));
  }
  return static_cast<s64>(qw);
}

// The low bytes of the number into a member of dwSize bytes.
void WriteMember(u8* pby, u32 dwSize, s64 llValue) {
  // Signed and unsigned members share this path because their low bytes are the same. Higher bits
  // are dropped without notice: 300 into one byte leaves 44, so a row that needs a range check has
  // to get it from its map.
  switch (dwSize) {
    case 1:
      *pby = static_cast<u8>(llValue);
      break;
    case 2: {
      u16 w = static_cast<u16>(llValue);
      std::memcpy(pby, &w, 2);
      break;
    }
    case 4: {
      u32 dw = static_cast<u32>(llValue);
      std::memcpy(pby, &dw, 4);
      break;
    }
    case 8: {
      u64 qw = static_cast<u64>(llValue);
      std::memcpy(pby, &qw, 8);
      break;
    }
    default:
      break;
  }
}

u64 MaxOfWidth(u32 dwSize) {
  // One byte gives 255, two give 65535. Eight bytes need their own case, since shifting a 64-bit
  // value by 64 is undefined.
  return dwSize >= 8 ? ~0ull : (1ull << (8 * dwSize)) - 1;
}

// The kinds that go through GetNumber, SetNumber and the value maps. Text, records and floats are
// dealt with before this test is reached, and byte strings in the array functions.
bool IsNumberKind(u8 byKind) {
  return byKind == emMtMemberS32 || byKind == emMtMemberU32 || byKind == emMtMemberU16 ||
         byKind == emMtMemberU8 || byKind == emMtMemberU64 || byKind == emMtMemberBool ||
         byKind == emMtMemberEnum;
}

// ---- Message to record --------------------------------------------------------------

BOOL32 RecordP2S(const TMtRecordDesc& tDesc, const Message& tMsg, u8* pbyRec,
                 const TResolved* ptPre);

// One element (a single member or entry nIndex of a repeated field) into pbyDst.
// False when the element was not written (a map refused it); a failing nested
// record sets *pbFail.
bool ElementP2S(const TMtFieldRow& tRow, const Message& tOwner, const FieldDescriptor* ptFd,
                int nIndex, u8* pbyDst, const TResolved* ptPre, bool* pbFail) {
  const Reflection* ptRefl = tOwner.GetReflection();
  switch (tRow.byKind) {
    case emMtMemberText: {
      // The reference below may point into strScratch, depending on how the field is stored, so
      // the scratch string has to live as long as str is used.
      std::string strScratch;
      const std::string& str =
          nIndex >= 0 ? ptRefl->GetRepeatedStringReference(tOwner, ptFd, nIndex, &strScratch)
                      : ptRefl->GetStringReference(tOwner, ptFd, &strScratch);
      char* pchDst = reinterpret_cast<char*>(pbyDst);
      if (tRow.wFlags & emMtRowUtf8Safe) {
        MtUtf8SafeCopy(str.c_str(), pchDst, tRow.dwElemSize);
      } else if (tRow.wFlags & emMtRowRaw) {
        // Raw text is cut by byte count alone, without stopping at a NUL inside it or sparing a
        // split character. One byte is held back for the closing NUL: 10 bytes into an array of 8
        // become 7 bytes and a NUL.
        size_t dwLen = std::min<size_t>(str.size(), tRow.dwElemSize - 1);
        std::memcpy(pchDst, str.data(), dwLen);
        std::memset(pchDst + dwLen, 0, tRow.dwElemSize - dwLen);
      } else {
        MtTextToArray(str.data(), str.size(), pchDst, tRow.dwElemSize);
      }
      return true;
    }
    case emMtMemberRecord: {
      const Message& tSub = nIndex >= 0 ? ptRefl->GetRepeatedMessage(tOwner, ptFd, nIndex)
                                        : ptRefl->GetMessage(tOwner, ptFd);
      // *pbFail separates this from a refused map: both return false, but only a failed nested
      // record makes the callers give up the whole conversion.
      if (!RecordP2S(*tRow.ptRecord, tSub, pbyDst, ptPre)) {
        *pbFail = true;
        return false;
      }
      return true;
    }
    case emMtMemberFloat: {
      // A field that is neither float nor double leaves f at 0, and that 0 is written; in the
      // other direction ElementS2P fails on such a field.
      float f = 0;
      if (ptFd->cpp_type() == FieldDescriptor::CPPTYPE_FLOAT) {
        f = nIndex >= 0 ? ptRefl->GetRepeatedFloat(tOwner, ptFd, nIndex) : ptRefl->GetFloat(tOwner, ptFd);
      } else if (ptFd->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE) {
        f = static_cast<float>(nIndex >= 0 ? ptRefl->GetRepeatedDouble(tOwner, ptFd, nIndex)
                                           : ptRefl->GetDouble(tOwner, ptFd));
      }
      std::memcpy(pbyDst, &f, sizeof f);
      return true;
    }
    default:
      break;
  }
  if (!IsNumberKind(tRow.byKind)) {
    return false;
  }
  s64 llValue = GetNumber(tOwner, ptFd, nIndex);
  // The map runs before the number is narrowed to the member's width, so it still sees values that
  // the member could not hold. On a refusal the member keeps its old contents.
  if (tRow.pfMapP2S != nullptr && !tRow.pfMapP2S(llValue, &llValue)) {
    return false;
  }
  if (tRow.byKind == emMtMemberBool) {
    llValue = llValue != 0 ? 1 : 0;
  }
  WriteMember(pbyDst, tRow.dwElemSize, llValue);
  return true;
}

// How many of the qwAvailable entries (or bytes) a list row takes from the
// message: no more than its count field says, its array holds and its count
// member can count.
u64 EntriesP2S(const TMtFieldRow& tRow, const Message& tOwner, u64 qwAvailable) {
  // Each step can only lower the number. With 10 entries in the message, a count field of 7, a
  // capacity of 16 and a limit of 5, the result goes 10, 7, 5.
  u64 qwNum = qwAvailable;
  if (tRow.pchCountField != nullptr && !(tRow.wFlags & emMtRowCountNotRead)) {
    const FieldDescriptor* ptCnt = tOwner.GetDescriptor()->FindFieldByName(tRow.pchCountField);
    if (ptCnt != nullptr) {
      // The mask undoes sign extension: a count of -1 in an int32 field becomes 4294967295, which
      // limits nothing, and the entries really present decide.
      qwNum = std::min<u64>(qwNum, static_cast<u64>(GetNumber(tOwner, ptCnt, -1)) & 0xFFFFFFFFull);
    }
  }
  u32 dwCap = tRow.dwLimit != 0 ? std::min(tRow.dwLimit, tRow.dwCapacity) : tRow.dwCapacity;
  qwNum = std::min<u64>(qwNum, dwCap);
  if (tRow.nCountOffset >= 0) {
    // With a one-byte count member and room for 400 entries, 300 entries stop at 255; otherwise
    // WriteMember would store a count of 44.
    qwNum = std::min<u64>(qwNum, MaxOfWidth(tRow.dwCountSize));
  }
  return qwNum;
}

bool ArrayP2S(const TMtFieldRow& tRow, const Message& tOwner, const FieldDescriptor* ptFd,
              u8* pbyRec) {
  u8* pbyBase = pbyRec + tRow.dwOffset;
  if (tRow.byKind == emMtMemberBytes) {
    // A byte string: its length, bounded like a list, goes to the count member.
    std::string strScratch;
    const std::string& str = tOwner.GetReflection()->GetStringReference(tOwner, ptFd, &strScratch);
    const u64 qwLen = EntriesP2S(tRow, tOwner, str.size());
    // No NUL is added, and the bytes after qwLen keep their former contents, so the length is what
    // marks the end of the data.
    std::memcpy(pbyBase, str.data(), static_cast<size_t>(qwLen));
    if (tRow.nCountOffset >= 0) {
      WriteMember(pbyRec + tRow.nCountOffset, tRow.dwCountSize, static_cast<s64>(qwLen));
    }
    return true;
  }
  if (!ptFd->is_repeated()) {
    return false;
  }
  const u64 qwNum =
      EntriesP2S(tRow, tOwner, static_cast<u64>(tOwner.GetReflection()->FieldSize(tOwner, ptFd)));
  TResolved tPre;
  const TResolved* ptPre = nullptr;
  // Looking the fields up once pays off from the second entry on. The pointers fit every entry
  // because the entries of one repeated field share one message type.
  if (tRow.byKind == emMtMemberRecord && qwNum > 1 && ptFd->message_type() != nullptr) {
    Resolve(*tRow.ptRecord, ptFd->message_type(), &tPre);
    ptPre = &tPre;
  }
  bool bFail = false;
  for (u64 i = 0; i < qwNum; ++i) {
    ElementP2S(tRow, tOwner, ptFd, static_cast<int>(i), pbyBase + i * tRow.dwElemSize, ptPre,
               &bFail);
    if (bFail) {
      return false;
    }
  }
  // The count is written after the entries, so a nested record that fails leaves the old count in
  // place. Slots past qwNum are not cleared.
  if (tRow.nCountOffset >= 0) {
    WriteMember(pbyRec + tRow.nCountOffset, tRow.dwCountSize, static_cast<s64>(qwNum));
  }
  return true;
}

// Tests the real size of the list, not its count field. A dwRefuse of 10 lets 10 entries pass and
// refuses 11; 0 switches the test off. A path that cannot be walked is passed over here and fails
// later in RecordP2S.
bool RefusedP2S(const TMtRecordDesc& tDesc, const Message& tMsg) {
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (tRow.dwRefuse == 0 || tRow.pchField == nullptr) {
      continue;
    }
    const FieldDescriptor* ptFd = nullptr;
    const Message* ptOwner = WalkRead(tMsg, tRow.pchField, &ptFd);
    if (ptOwner != nullptr && ptFd->is_repeated() &&
        static_cast<u32>(ptOwner->GetReflection()->FieldSize(*ptOwner, ptFd)) > tRow.dwRefuse) {
      return true;
    }
  }
  return false;
}

BOOL32 RecordP2S(const TMtRecordDesc& tDesc, const Message& tMsg, u8* pbyRec,
                 const TResolved* ptPre) {
  // Comes before any write, so a refusal at this level leaves the record as it was. Lists inside
  // nested or inline records are tested when their own turn comes, after earlier rows have been
  // written.
  if (RefusedP2S(tDesc, tMsg)) {
    return 0;
  }
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (tRow.wFlags & emMtRowNoP2S) {
      continue;
    }
    // A hook takes over its row entirely: the inline flag, the field name, the maps and the gate
    // flag are not looked at for it.
    if (tRow.pfHookP2S != nullptr) {
      if (!tRow.pfHookP2S(tMsg, pbyRec, tRow)) {
        return 0;
      }
      continue;
    }
    if (tRow.wFlags & emMtRowInline) {
      // An inline record reads from the same message as its outer record, only at a shifted
      // offset. It gets no looked-up fields, since ptPre is indexed by the rows of the outer
      // table.
      if (!RecordP2S(*tRow.ptRecord, tMsg, pbyRec + tRow.dwOffset, nullptr)) {
        return 0;
      }
      continue;
    }
    // Count members are filled by ArrayP2S together with their list, and constants go only towards
    // the message.
    if (tRow.pchField == nullptr || tRow.byKind == emMtMemberCount ||
        tRow.byKind == emMtMemberHook || tRow.byKind == emMtMemberConst) {
      continue;
    }
    // A looked-up field belongs to tMsg itself, so the owner needs no walk. Dotted paths have a
    // null pointer here and are walked for each entry.
    const FieldDescriptor* ptFd = (ptPre != nullptr && i < kMaxRows) ? ptPre->apFd[i] : nullptr;
    const Message* ptOwner = &tMsg;
    if (ptFd == nullptr) {
      ptOwner = WalkRead(tMsg, tRow.pchField, &ptFd);
      if (ptOwner == nullptr) {
        return 0;
      }
    }
    if (tRow.byArray) {
      if (!ArrayP2S(tRow, *ptOwner, ptFd, pbyRec)) {
        return 0;
      }
      continue;
    }
    if (ptFd->is_repeated()) {
      return 0;
    }
    // Without the flag an absent message reads as defaults and overwrites the member with them;
    // with it the member keeps what it held.
    if (tRow.byKind == emMtMemberRecord && (tRow.wFlags & emMtRowIfPresent) &&
        !ptOwner->GetReflection()->HasField(*ptOwner, ptFd)) {
      continue;
    }
    bool bFail = false;
    bool bWritten = ElementP2S(tRow, *ptOwner, ptFd, -1, pbyRec + tRow.dwOffset, nullptr, &bFail);
    if (bFail) {
      return 0;
    }
    // A gate that comes out as 0 ends the table here, still as a success, so the rows after it
    // leave their members untouched. Row order therefore matters: a gate rules only what stands
    // below it. A value refused by the map does not close the gate.
    if ((tRow.wFlags & emMtRowGate) && bWritten &&
        ReadUnsigned(pbyRec + tRow.dwOffset, tRow.dwElemSize) == 0) {
      break;
    }
  }
  return 1;
}

// ---- Record to message --------------------------------------------------------------

BOOL32 RecordS2P(const TMtRecordDesc& tDesc, const u8* pbyRec, Message* ptMsg,
                 const TResolved* ptPre);

// One element from pbySrc into the field (set, or appended when bAdd). False
// fails the conversion.
bool ElementS2P(const TMtFieldRow& tRow, Message* ptOwner, const FieldDescriptor* ptFd,
                bool bAdd, const u8* pbySrc, const TResolved* ptPre) {
  const Reflection* ptRefl = ptOwner->GetReflection();
  switch (tRow.byKind) {
    case emMtMemberText: {
      std::string str = MtTextOfArray(reinterpret_cast<const char*>(pbySrc), tRow.dwElemSize);
      bAdd ? ptRefl->AddString(ptOwner, ptFd, std::move(str))
           : ptRefl->SetString(ptOwner, ptFd, std::move(str));
      return true;
    }
    case emMtMemberRecord: {
      // The nested message is created even when all members of the record are zero, so the
      // receiver sees it as present.
      Message* ptSub = bAdd ? ptRefl->AddMessage(ptOwner, ptFd) : ptRefl->MutableMessage(ptOwner, ptFd);
      return RecordS2P(*tRow.ptRecord, pbySrc, ptSub, ptPre) != 0;
    }
    case emMtMemberFloat: {
      float f;
      std::memcpy(&f, pbySrc, sizeof f);
      if (ptFd->cpp_type() == FieldDescriptor::CPPTYPE_FLOAT) {
        bAdd ? ptRefl->AddFloat(ptOwner, ptFd, f) : ptRefl->SetFloat(ptOwner, ptFd, f);
      } else if (ptFd->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE) {
        bAdd ? ptRefl->AddDouble(ptOwner, ptFd, f) : ptRefl->SetDouble(ptOwner, ptFd, f);
      } else {
        return false;
      }
      return true;
    }
    default:
      break;
  }
  if (!IsNumberKind(tRow.byKind)) {
    return false;
  }
  s64 llValue = ReadMember(tRow.byKind, pbySrc, tRow.dwElemSize);
  // Done before the map, so that one which compares with 1 also matches a flag stored as another
  // nonzero number.
  if (tRow.byKind == emMtMemberBool) {
    llValue = llValue != 0 ? 1 : 0;
  }
  if (tRow.pfMapS2P != nullptr && !tRow.pfMapS2P(llValue, &llValue)) {
    return true;  // the map leaves the field unset
  }
  return SetNumber(ptOwner, ptFd, llValue, bAdd);
}

bool ArrayS2P(const TMtFieldRow& tRow, Message* ptOwner, const FieldDescriptor* ptFd,
              const u8* pbyRec) {
  const u8* pbyBase = pbyRec + tRow.dwOffset;
  // For a byte string this is a number of bytes, for other kinds a number of entries. It is
  // bounded by the array's capacity, so a count member that is too large does not lead the reads
  // past the array.
  const u64 qwNum = MtRowEntriesToSend(tRow, pbyRec);
  if (tRow.byKind == emMtMemberBytes) {
    ptOwner->GetReflection()->SetString(
        ptOwner, ptFd, std::string(reinterpret_cast<const char*>(pbyBase), static_cast<size_t>(qwNum)));
  } else {
    if (!ptFd->is_repeated()) {
      return false;
    }
    TResolved tPre;
    const TResolved* ptPre = nullptr;
    if (tRow.byKind == emMtMemberRecord && qwNum > 1 && ptFd->message_type() != nullptr) {
      Resolve(*tRow.ptRecord, ptFd->message_type(), &tPre);
      ptPre = &tPre;
    }
    for (u64 i = 0; i < qwNum; ++i) {
      // Entries are appended, so what the list already holds stays in front of them unless the
      // message was cleared first.
      if (!ElementS2P(tRow, ptOwner, ptFd, true, pbyBase + i * tRow.dwElemSize, ptPre)) {
        return false;
      }
    }
  }
  if (tRow.pchCountField != nullptr) {
    const FieldDescriptor* ptCnt = ptOwner->GetDescriptor()->FindFieldByName(tRow.pchCountField);
    // The count field gets the bounded number, not the raw count member, and is set for an empty
    // list too. A name missing from the schema fails here, while EntriesP2S just goes on without
    // it.
    if (ptCnt == nullptr || !SetNumber(ptOwner, ptCnt, static_cast<s64>(qwNum), false)) {
      return false;
    }
  }
  return true;
}

// Looks at the count member as stored, before MtRowEntriesToSend bounds it; afterwards an
// excessive count could no longer be told from a full list. Rows without a count member are not
// tested.
bool RefusedS2P(const TMtRecordDesc& tDesc, const u8* pbyRec) {
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (tRow.dwRefuse != 0 && tRow.nCountOffset >= 0 &&
        ReadUnsigned(pbyRec + tRow.nCountOffset, tRow.dwCountSize) > tRow.dwRefuse) {
      return true;
    }
  }
  return false;
}

BOOL32 RecordS2P(const TMtRecordDesc& tDesc, const u8* pbyRec, Message* ptMsg,
                 const TResolved* ptPre) {
  // Stands before the clearing, so a record refused at this level leaves the message as the caller
  // passed it.
  if (RefusedS2P(tDesc, pbyRec)) {
    return 0;
  }
  // Without this flag, fields that no row sets keep their values and lists grow. An inline record
  // works on the message of its outer record, so the flag on an inline table would also wipe what
  // earlier outer rows have set.
  if (tDesc.wFlags & emMtRecClearFirst) {
    ptMsg->Clear();
  }
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (tRow.wFlags & emMtRowNoS2P) {
      continue;
    }
    if (tRow.pfHookS2P != nullptr) {
      if (!tRow.pfHookS2P(pbyRec, ptMsg, tRow)) {
        return 0;
      }
      continue;
    }
    if (tRow.wFlags & emMtRowInline) {
      if (!RecordS2P(*tRow.ptRecord, pbyRec + tRow.dwOffset, ptMsg, nullptr)) {
        return 0;
      }
      continue;
    }
    // Unlike in RecordP2S, constants are not skipped: they have a field to fill, and the branch
    // below sends them without reading the record.
    if (tRow.pchField == nullptr || tRow.byKind == emMtMemberCount || tRow.byKind == emMtMemberHook) {
      continue;
    }
    const FieldDescriptor* ptFd = (ptPre != nullptr && i < kMaxRows) ? ptPre->apFd[i] : nullptr;
    Message* ptOwner = ptMsg;
    if (ptFd == nullptr) {
      ptOwner = WalkWrite(ptMsg, tRow.pchField, &ptFd);
      if (ptOwner == nullptr) {
        return 0;
      }
    }
    if (tRow.byKind == emMtMemberConst) {
      if (!SetNumber(ptOwner, ptFd, tRow.llConst, false)) {
        return 0;
      }
      continue;
    }
    if (tRow.byArray) {
      if (!ArrayS2P(tRow, ptOwner, ptFd, pbyRec)) {
        return 0;
      }
      continue;
    }
    if (ptFd->is_repeated()) {
      return 0;
    }
    if (!ElementS2P(tRow, ptOwner, ptFd, false, pbyRec + tRow.dwOffset, nullptr)) {
      return 0;
    }
    // The gate's own field has been set by now, so a closed gate is still sent as 0 and only the
    // rows after it are left out. The test reads the member itself, not the mapped value.
    if ((tRow.wFlags & emMtRowGate) && ReadUnsigned(pbyRec + tRow.dwOffset, tRow.dwElemSize) == 0) {
      break;
    }
  }
  return 1;
}

}  // namespace

u32 MtRowEntriesToSend(const TMtFieldRow& tRow, const void* pvRec) {
  const u32 dwCap = tRow.dwLimit != 0 ? std::min(tRow.dwLimit, tRow.dwCapacity) : tRow.dwCapacity;
  if (tRow.wFlags & emMtRowSendAll) {
    // Sends a fixed number of entries whatever the count member says; dwLimit does not apply
    // either, only the capacity does.
    return std::min(tRow.dwSendNum, tRow.dwCapacity);
  }
  if (tRow.nCountOffset >= 0) {
    // A count of 200 in an array of 64 without a limit gives 64. Taking the minimum in 64 bits
    // first keeps a wide count member from being cut to a small number by the cast.
    return static_cast<u32>(
        std::min<u64>(ReadUnsigned(static_cast<const u8*>(pvRec) + tRow.nCountOffset, tRow.dwCountSize), dwCap));
  }
  return dwCap;
}

namespace {

// A table of one member at offset 0 carried by pchField.
TMtRecordDesc OneValueDesc(const TMtFieldRow* ptRow, const Message* ptMsg, u32 dwSize) {
  // The result only points at the row and the descriptor's name, so the callers keep the row in a
  // local variable until the conversion is done.
  return TMtRecordDesc{"", ptMsg->GetDescriptor()->name().c_str(), "", ptRow, 1, dwSize, 1, emMtConvBoth, 0};
}

}  // namespace

BOOL32 MtConvValueP2S(const Message* ptMsg, const char* pchField, EmMtMemberKind emKind, void* pvValue) {
  if (ptMsg == nullptr || pvValue == nullptr) {
    return 0;
  }
  // The width is fixed at 4, so pvValue must point to four writable bytes whatever emKind says.
  const TMtFieldRow tRow = MtRow(emKind, "value", pchField, 0, 4, 1, false);
  return MtConvP2S(OneValueDesc(&tRow, ptMsg, 4), ptMsg, pvValue);
}

BOOL32 MtConvValueS2P(const void* pvValue, EmMtMemberKind emKind, Message* ptMsg, const char* pchField) {
  if (ptMsg == nullptr || pvValue == nullptr) {
    return 0;
  }
  const TMtFieldRow tRow = MtRow(emKind, "value", pchField, 0, 4, 1, false);
  return MtConvS2P(OneValueDesc(&tRow, ptMsg, 4), pvValue, ptMsg);
}

BOOL32 MtConvTextS2P(const char* pchText, size_t dwMax, Message* ptMsg, const char* pchField) {
  if (ptMsg == nullptr || pchText == nullptr) {
    return 0;
  }
  // The row is as wide as the text, so nothing past it is read.
  const size_t dwLen = strnlen(pchText, dwMax);
  const TMtFieldRow tRow = MtRow(emMtMemberText, "value", pchField, 0, dwLen, 1, false);
  return MtConvS2P(OneValueDesc(&tRow, ptMsg, static_cast<u32>(dwLen)), pchText, ptMsg);
}

BOOL32 MtConvP2S(const TMtRecordDesc& tDesc, const Message* ptMsg, void* pvRec) {
  if (ptMsg == nullptr || pvRec == nullptr) {
    return 0;
  }
  // The outermost record has no looked-up fields, hence the null; its rows are found by name.
  return RecordP2S(tDesc, *ptMsg, static_cast<u8*>(pvRec), nullptr);
}

BOOL32 MtConvS2P(const TMtRecordDesc& tDesc, const void* pvRec, Message* ptMsg) {
  if (ptMsg == nullptr || pvRec == nullptr) {
    return 0;
  }
  return RecordS2P(tDesc, static_cast<const u8*>(pvRec), ptMsg, nullptr);
}

void MtTextToArray(const char* pchSrc, size_t dwLen, char* pchDst, u32 dwSize) {
  if (dwSize == 0) {
    return;
  }
  // Shortening the text to its first NUL comes before the size test, so bytes behind a NUL never
  // count as a cut.
  const void* pvNul = std::memchr(pchSrc, 0, dwLen);
  if (pvNul != nullptr) {
    dwLen = static_cast<const char*>(pvNul) - pchSrc;
  }
  size_t dwCopy = std::min<size_t>(dwLen, dwSize - 1);
  if (dwCopy < dwLen) {
    // Cut before the character that byte dwCopy belongs to, when it started
    // earlier (at most three continuation bytes back).
    auto IsCont = [](char ch) { return (static_cast<u8>(ch) & 0xC0) == 0x80; };
    size_t dwLead = dwCopy;
    // Take "ab" and a three-byte character, E2 82 AC, into an array of 5: dwCopy is 4 and points
    // at AC. The loop steps back over AC and 82 to E2 at index 2, so only "ab" is copied and three
    // NULs follow.
    while (dwLead > 0 && dwCopy - dwLead < 3 && IsCont(pchSrc[dwLead])) {
      --dwLead;
    }
    // If no lead byte turns up, the text is not valid UTF-8 at this point and the plain byte cut
    // stays. If dwLead has not moved, the cut already falls between characters.
    if (dwLead < dwCopy && static_cast<u8>(pchSrc[dwLead]) >= 0xC0) {
      dwCopy = dwLead;
    }
  }
  std::memcpy(pchDst, pchSrc, dwCopy);
  std::memset(pchDst + dwCopy, 0, dwSize - dwCopy);
}

bool MtEnumHasValue(const FieldDescriptor* ptField, s64 llValue) {
  const EnumDescriptor* ptEnum = ptField != nullptr ? ptField->enum_type() : nullptr;
  // The range test has to precede the cast: 4294967296 would otherwise shrink to 0 and could pass
  // as a valid member. A field that is not an enum has no enum type and gives false.
  if (ptEnum == nullptr || llValue < INT32_MIN || llValue > INT32_MAX) {
    return false;
  }
  return ptEnum->FindValueByNumber(static_cast<int>(llValue)) != nullptr;
}
