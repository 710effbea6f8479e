// STUN replies as a server, or anyone on the path, sends them: read against
// a fixed transaction id and against the one the input carries, so that
// both the early checks and the attribute walk are reached.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stun_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmrtc::StunTransactionId fixed{};
  qmrtc::StunMappedAddress out;
  qmrtc::stunReadBindingReply(data, size, fixed, &out);
  if (size >= 20) {
    qmrtc::StunTransactionId own;
    std::memcpy(own.data(), data + 8, own.size());
    if (qmrtc::stunReadBindingReply(data, size, own, &out) == qmrtc::StunReadResult::kOk &&
        out.ip.empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
