// Test kit of the converters: records on the heap between guard bytes, and
// generators and checkers of records and messages driven by the field tables.
#ifndef MTCONVERT_TESTS_MTCONVTESTKIT_H
#define MTCONVERT_TESTS_MTCONVTESTKIT_H

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mtconvert/mtrecdesc.h"
#include "mtpbstruct/mtpbstruct.h"

namespace mtconvtest {

const google::protobuf::Descriptor* MessageTypeOf(const TMtRecordDesc& tDesc);
std::unique_ptr<google::protobuf::Message> NewMessage(const TMtRecordDesc& tDesc);

// The last field of a dotted path and the message type that holds it.
const google::protobuf::FieldDescriptor* FindFieldPath(const google::protobuf::Descriptor* ptType,
                                                       const std::string& strPath,
                                                       const google::protobuf::Descriptor** ppOwner);

// A record of dwSize bytes on the heap with kGuard guard bytes on each side.
class GuardedRecord {
 public:
  static constexpr size_t kGuard = 64;
  static constexpr u8 kGuardByte = 0xA5;
  explicit GuardedRecord(size_t dwSize, u8 byFill = 0);
  ~GuardedRecord();
  GuardedRecord(const GuardedRecord&) = delete;
  GuardedRecord& operator=(const GuardedRecord&) = delete;
  u8* Get() { return m_pbyBuf + kGuard; }
  bool GuardsIntact() const;

 private:
  u8* m_pbyBuf;
  size_t m_dwSize;
};

// A zeroed record of type T on the heap, for the large ones.
template <typename T>
std::unique_ptr<T> NewZeroed() {
  std::unique_ptr<T> pt(new T);
  std::memset(pt.get(), 0, sizeof(T));
  return pt;
}

// The entries an array row may hold: its capacity, its limit and what its
// count member can count, and what a refusing row accepts.
u32 EffectiveCapacity(const TMtFieldRow& tRow);

// A record filled within its widths: enum members from their schema enum,
// flags 0 or 1, valid UTF-8 texts of at most N-1 bytes, counts up to what the
// array may hold.
void FillRecord(const TMtRecordDesc& tDesc, u8* pbyRec, std::mt19937& rng);

// The rows that both directions carry unchanged agree; the paths of those
// that differ.
std::vector<std::string> CompareCarried(const TMtRecordDesc& tDesc, const u8* pbyA, const u8* pbyB);

// After Struct2Proto of a record: every field the table sends is present and
// every list holds the number of entries the record's count gives.
std::vector<std::string> CheckSent(const TMtRecordDesc& tDesc, const u8* pbyRec,
                                   const google::protobuf::Message& tMsg);

enum class Sizes { kBelow, kAt, kAbove };
// A message for the record's table with lists below, at or above the
// record's capacities, count fields that contradict their lists and texts
// longer than the record's arrays (valid UTF-8 of one- to four-byte
// characters unless bInvalidUtf8); fields that no row names get small values.
void FillMessage(const TMtRecordDesc& tDesc, google::protobuf::Message* ptMsg, Sizes emSizes,
                 bool bInvalidUtf8, std::mt19937& rng);

// After Proto2Struct: counts within their arrays, texts NUL-terminated and
// (bUtf8) valid UTF-8; the paths that break a rule.
std::vector<std::string> CheckRecord(const TMtRecordDesc& tDesc, const u8* pbyRec, bool bUtf8);

bool IsValidUtf8(const char* pch, size_t dwLen);

}  // namespace mtconvtest

#endif  // MTCONVERT_TESTS_MTCONVTESTKIT_H
