// Test kit of the converters: records on the heap between guard bytes, and
// generators of records and messages driven by the field tables.
#ifndef MTCONVERT_TESTS_MTCONVTESTKIT_H
#define MTCONVERT_TESTS_MTCONVTESTKIT_H

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "mtconvert/mtrecdesc.h"
#include "mtpbstruct/mtpbstruct.h"

namespace mtconvtest {

inline const google::protobuf::Descriptor* MessageTypeOf(const TMtRecordDesc& tDesc) {
  MtPbStructInit();  // every schema file, also those no test names
  return google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
      std::string("mt.") + tDesc.pchMessage);
}

inline std::unique_ptr<google::protobuf::Message> NewMessage(const TMtRecordDesc& tDesc) {
  const google::protobuf::Descriptor* ptType = MessageTypeOf(tDesc);
  if (ptType == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<google::protobuf::Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(ptType)->New());
}

// The last field of a dotted path and the message type that holds it.
inline const google::protobuf::FieldDescriptor* FindFieldPath(
    const google::protobuf::Descriptor* ptType, const std::string& strPath,
    const google::protobuf::Descriptor** ppOwner) {
  size_t dwStart = 0;
  for (;;) {
    size_t dwDot = strPath.find('.', dwStart);
    const google::protobuf::FieldDescriptor* ptFd =
        ptType->FindFieldByName(strPath.substr(dwStart, dwDot - dwStart));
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

// A record of dwSize bytes on the heap with kGuard guard bytes on each side.
class GuardedRecord {
 public:
  static constexpr size_t kGuard = 64;
  static constexpr u8 kGuardByte = 0xA5;
  explicit GuardedRecord(size_t dwSize, u8 byFill = 0) : m_dwSize(dwSize) {
    m_pbyBuf = static_cast<u8*>(std::aligned_alloc(64, Round(dwSize + 2 * kGuard)));
    std::memset(m_pbyBuf, kGuardByte, kGuard);
    std::memset(m_pbyBuf + kGuard, byFill, dwSize);
    std::memset(m_pbyBuf + kGuard + dwSize, kGuardByte, kGuard);
  }
  ~GuardedRecord() { std::free(m_pbyBuf); }
  GuardedRecord(const GuardedRecord&) = delete;
  GuardedRecord& operator=(const GuardedRecord&) = delete;
  u8* Get() { return m_pbyBuf + kGuard; }
  size_t Size() const { return m_dwSize; }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (m_pbyBuf[i] != kGuardByte || m_pbyBuf[kGuard + m_dwSize + i] != kGuardByte) {
        return false;
      }
    }
    return true;
  }

 private:
  static size_t Round(size_t dw) { return (dw + 63) / 64 * 64; }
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

}  // namespace mtconvtest

#endif  // MTCONVERT_TESTS_MTCONVTESTKIT_H
