// STUN binding requests and the reader of their replies (the binding
// success with XOR-MAPPED-ADDRESS, IPv4 or IPv6). The reader checks every
// length against the bytes received before it reads. Inside the library
// only: its tests link the objects.
#ifndef QMRTC_SRC_STUN_MESSAGE_H
#define QMRTC_SRC_STUN_MESSAGE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qmrtc_internal.h"

namespace qmrtc {

using StunTransactionId = std::array<uint8_t, 12>;

QMRTC_INTERNAL std::vector<uint8_t> stunBindingRequest(const StunTransactionId& transaction);

enum class StunReadResult {
  kOk,
  kTooShort,          // less than a header, or less than the header's length
  kNotStun,           // first two bits set, or no magic cookie
  kOtherTransaction,  // a reply to another request
  kErrorResponse,     // a binding error
  kNotBindingSuccess, // another message type
  kBadLength,         // length not a multiple of 4, or an attribute past the end
  kNoMappedAddress,   // no usable XOR-MAPPED-ADDRESS
};

QMRTC_INTERNAL const char* stunReadResultText(StunReadResult result);

struct StunMappedAddress {
  std::string ip;
  uint16_t port = 0;
};

// Reads a reply to the request with that transaction id. *out is set only
// with kOk.
QMRTC_INTERNAL StunReadResult stunReadBindingReply(const uint8_t* data, size_t size,
                                                   const StunTransactionId& transaction,
                                                   StunMappedAddress* out);

}  // namespace qmrtc

#endif  // QMRTC_SRC_STUN_MESSAGE_H
