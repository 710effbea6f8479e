// Field tables of the terminal API records.
//
// Every record of mtapirecords.h has one table: a row per member, in memory
// order, naming the member's kind, offset, width and count, and the schema
// field that carries it. The converters walk these tables (one engine per
// direction); code that needs to know a record's layout (the type encodings
// of the UI bridge, the layout tests) reads them too. Rows that no member
// stands behind (hooks, constants) have a null pchMember. A record's table is
// MtRecordDescOf(&record) (mtapirecords.h) or MtFindRecordDesc("TNetAddr_Api").
//
// The tables are constant data built at compile time; reading them is safe
// from any thread.
#ifndef MTCONVERT_MTRECDESC_H
#define MTCONVERT_MTRECDESC_H

#include <cstddef>

#include "nex/nextypes.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

struct TMtRecordDesc;
struct TMtFieldRow;

// What a member is in memory. Count members hold the number of valid leading
// entries of an array row that points at them; their width is dwElemSize.
enum EmMtMemberKind : u8 {
  emMtMemberS32 = 0,
  emMtMemberU32,
  emMtMemberU16,
  emMtMemberU8,
  emMtMemberU64,
  emMtMemberFloat,
  emMtMemberBool,    // BOOL32
  emMtMemberEnum,    // s32 holding a number of the schema enum pchEnum
  emMtMemberText,    // char[dwElemSize], NUL-terminated
  emMtMemberBytes,   // u8[dwElemSize] raw bytes, their length in the count member
  emMtMemberRecord,  // a nested record, ptRecord
  emMtMemberCount,   // u8, u16 or u32 count of an array
  emMtMemberHook,    // no member: a step of the conversion in code
  emMtMemberConst,   // no member: Struct2Proto sets pchField to llConst
};

enum EmMtRowFlag : u16 {
  emMtRowNoP2S = 1u << 0,      // not written by Proto2Struct
  emMtRowNoS2P = 1u << 1,      // not sent by Struct2Proto
  emMtRowGate = 1u << 2,       // a false flag ends the record in both directions
  emMtRowIfPresent = 1u << 3,  // Proto2Struct reads a nested message only when present
  emMtRowUtf8Safe = 1u << 4,   // texts copied by MtUtf8SafeCopy's rule
  emMtRowSendAll = 1u << 5,    // Struct2Proto sends dwSendNum entries whatever the count
  emMtRowInline = 1u << 7,     // a nested record whose fields lie in this message
                               // itself (ptRecord names a table of this message)
  emMtRowRaw = 1u << 6,        // a text member that Proto2Struct fills from a byte
                               // string by its length (zeros included)
  emMtRowSigned = 1u << 8,     // a count member declared s32
  emMtRowCountNotRead = 1u << 9,  // pchCountField is sent, never read
};

// A value map of one direction: false means the field (or member) is not
// written; true with the mapped value in *pllOut.
typedef bool (*TMtValueMap)(s64 llIn, s64* pllOut);
// Code steps. pbyRec is the start of the record the row belongs to. 0 fails
// the whole conversion.
typedef BOOL32 (*TMtHookP2S)(const google::protobuf::Message& tMsg, u8* pbyRec,
                             const TMtFieldRow& tRow);
typedef BOOL32 (*TMtHookS2P)(const u8* pbyRec, google::protobuf::Message* ptMsg,
                             const TMtFieldRow& tRow);

struct TMtFieldRow {
  const char* pchMember;      // member name, null for hooks and constants
  const char* pchField;       // carrying field, a dotted path into nested
                              // messages ("label.mcu_id"); null: none
  const char* pchEnum;        // schema enum of emMtMemberEnum rows
  const TMtRecordDesc* ptRecord;  // nested record of emMtMemberRecord rows
  const char* pchCountField;  // message field counting the entries: it bounds
                              // Proto2Struct and receives the number sent
  TMtValueMap pfMapP2S;
  TMtValueMap pfMapS2P;
  TMtHookP2S pfHookP2S;       // replaces the row's own conversion
  TMtHookS2P pfHookS2P;
  u32 dwOffset;
  u32 dwElemSize;             // bytes of one element
  u32 dwCapacity;             // elements (1 for a single member)
  s32 nCountOffset;           // count member of an array, -1 for none
  u32 dwCountSize;            // its width in bytes
  u32 dwLimit;                // at most this many entries (0: the capacity)
  u32 dwRefuse;               // result 0 above this many entries (0: never)
  u32 dwSendNum;              // emMtRowSendAll: entries sent
  s64 llConst;
  u16 wFlags;
  u8 byKind;                  // EmMtMemberKind
  u8 byArray;                 // 1 for an array member

  // Chained modifiers of the table macros.
  constexpr TMtFieldRow Flag(u16 w) const { TMtFieldRow t = *this; t.wFlags |= w; return t; }
  constexpr TMtFieldRow NoP2S() const { return Flag(emMtRowNoP2S); }
  constexpr TMtFieldRow NoS2P() const { return Flag(emMtRowNoS2P); }
  constexpr TMtFieldRow Gate() const { return Flag(emMtRowGate); }
  constexpr TMtFieldRow IfPresent() const { return Flag(emMtRowIfPresent); }
  constexpr TMtFieldRow Utf8Safe() const { return Flag(emMtRowUtf8Safe); }
  constexpr TMtFieldRow Raw() const { return Flag(emMtRowRaw); }
  constexpr TMtFieldRow SendAll(u32 dwNum = 0) const {
    TMtFieldRow t = Flag(emMtRowSendAll);
    t.dwSendNum = dwNum == 0 ? dwCapacity : dwNum;
    return t;
  }
  constexpr TMtFieldRow CountField(const char* pch) const { TMtFieldRow t = *this; t.pchCountField = pch; return t; }
  constexpr TMtFieldRow CountSent(const char* pch) const { return CountField(pch).Flag(emMtRowCountNotRead); }
  constexpr TMtFieldRow Limit(u32 dw) const { TMtFieldRow t = *this; t.dwLimit = dw; return t; }
  constexpr TMtFieldRow Refuse(u32 dw) const { TMtFieldRow t = *this; t.dwRefuse = dw; return t; }
  constexpr TMtFieldRow MapP2S(TMtValueMap pf) const { TMtFieldRow t = *this; t.pfMapP2S = pf; return t; }
  constexpr TMtFieldRow MapS2P(TMtValueMap pf) const { TMtFieldRow t = *this; t.pfMapS2P = pf; return t; }
  constexpr TMtFieldRow HookP2S(TMtHookP2S pf) const { TMtFieldRow t = *this; t.pfHookP2S = pf; return t; }
  constexpr TMtFieldRow HookS2P(TMtHookS2P pf) const { TMtFieldRow t = *this; t.pfHookS2P = pf; return t; }
  constexpr TMtFieldRow Rec(const TMtRecordDesc* pt) const { TMtFieldRow t = *this; t.ptRecord = pt; return t; }
  constexpr TMtFieldRow Inline(const TMtRecordDesc* pt) const { return Rec(pt).Flag(emMtRowInline); }
  constexpr TMtFieldRow Count(size_t dwOff, size_t dwSize) const {
    TMtFieldRow t = *this;
    t.nCountOffset = static_cast<s32>(dwOff);
    t.dwCountSize = static_cast<u32>(dwSize);
    return t;
  }
  constexpr TMtFieldRow Const(s64 ll) const { TMtFieldRow t = *this; t.llConst = ll; return t; }
};

// Which overloads a record has.
enum EmMtConvDir : u8 {
  emMtConvNone = 0,
  emMtConvP2S = 1,  // Proto2Struct (message to record)
  emMtConvS2P = 2,  // Struct2Proto (record to message)
  emMtConvBoth = 3,
};

enum EmMtRecordFlag : u16 {
  emMtRecClearFirst = 1u << 0,  // Struct2Proto clears the message before filling it
};

struct TMtRecordDesc {
  const char* pchName;     // "TNetAddr_Api"
  const char* pchMessage;  // schema message without the package, "TNetAddr"
  const char* pchRecord;   // the record type the rows describe (differs from
                           // pchName for a second table of one record)
  const TMtFieldRow* ptRows;
  u32 dwRowNum;
  u32 dwSize;   // sizeof the record
  u32 dwAlign;  // alignof the record
  u8 byDirs;    // EmMtConvDir
  u16 wFlags;   // EmMtRecordFlag
};

// All tables: those of the records, then the second tables of records that
// convert to more than one message (named after the second message).
u32 MtRecordDescNum();
const TMtRecordDesc* MtRecordDescAt(u32 dwIndex);  // null past the end
// By record or second-table name; null when unknown.
const TMtRecordDesc* MtFindRecordDesc(const char* pchName);

// Table helpers of the macros in mtrecx.h.
constexpr TMtFieldRow MtRow(EmMtMemberKind emKind, const char* pchMember, const char* pchField,
                            size_t dwOffset, size_t dwElemSize, size_t dwCapacity,
                            bool bArray) {
  return TMtFieldRow{pchMember, pchField, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, static_cast<u32>(dwOffset),
                     static_cast<u32>(dwElemSize), static_cast<u32>(dwCapacity), -1, 0, 0,
                     0, 0, 0, 0, static_cast<u8>(emKind), static_cast<u8>(bArray ? 1 : 0)};
}
constexpr TMtFieldRow MtEnumRow(const char* pchMember, const char* pchField, const char* pchEnum,
                                size_t dwOffset, size_t dwCapacity, bool bArray) {
  TMtFieldRow t = MtRow(emMtMemberEnum, pchMember, pchField, dwOffset, 4, dwCapacity, bArray);
  t.pchEnum = pchEnum;
  return t;
}

struct TMtRecOpt {
  const char* pchName;
  const char* pchMessage;
  const char* pchRecord;
  u8 byDirs;
  u16 wFlags;
  constexpr TMtRecOpt ClearFirst() const { TMtRecOpt t = *this; t.wFlags |= emMtRecClearFirst; return t; }
};

template <size_t N>
constexpr TMtRecordDesc MtMakeDesc(const TMtRecOpt& tOpt, const TMtFieldRow (&atRows)[N],
                                   size_t dwSize, size_t dwAlign) {
  return TMtRecordDesc{tOpt.pchName, tOpt.pchMessage, tOpt.pchRecord, atRows,
                       static_cast<u32>(N), static_cast<u32>(dwSize),
                       static_cast<u32>(dwAlign), tOpt.byDirs, tOpt.wFlags};
}

#endif  // MTCONVERT_MTRECDESC_H
