/*
 * Builds the 20-byte STUN binding request and reads the reply to it from a plain byte buffer. The
 * reader checks in a fixed order: size, STUN marks, declared length, transaction id, message type
 * and only then the attributes, so each step can rely on the bounds proved before it. The mapped
 * address is decoded with the reply's own header bytes, which by then are known to hold the cookie
 * and the expected transaction id.
 */
#include "stun_message.h"

#include <arpa/inet.h>

#include <cstring>

namespace qmrtc {

namespace {

constexpr uint32_t kCookie = 0x2112A442;
constexpr uint16_t kBindingRequest = 0x0001;
constexpr uint16_t kBindingSuccess = 0x0101;
constexpr uint16_t kBindingError = 0x0111;
constexpr uint16_t kXorMappedAddress = 0x0020;
constexpr size_t kHeader = 20;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t get32(const uint8_t* p) { return static_cast<uint32_t>(get16(p)) << 16 | get16(p + 2); }

struct ResultRow {
  StunReadResult result;
  const char* text;
};
constexpr ResultRow kResultTexts[] = {
    {StunReadResult::kOk, "ok"},
    {StunReadResult::kTooShort, "truncated"},
    {StunReadResult::kNotStun, "not a STUN message"},
    {StunReadResult::kOtherTransaction, "another transaction"},
    {StunReadResult::kErrorResponse, "binding error"},
    {StunReadResult::kNotBindingSuccess, "not a binding success"},
    {StunReadResult::kBadLength, "bad length"},
    {StunReadResult::kNoMappedAddress, "no XOR-MAPPED-ADDRESS"},
};

// The address of one XOR-MAPPED-ADDRESS value; false when it is none.
bool readXorAddress(const uint8_t* v, size_t len, const uint8_t* header, StunMappedAddress* out) {
  if (len < 4) return false;
  const uint8_t family = v[1];
  // The port is XORed with the cookie's upper half, 0x2112: a wire value of 0x112B gives 0x3039,
  // port 12345.
  const uint16_t port = static_cast<uint16_t>(get16(v + 2) ^ (kCookie >> 16));
  char text[INET6_ADDRSTRLEN] = {0};
  if (family == 0x01) {
    if (len != 8) return false;
    uint8_t a[4];
    // header[4] to header[7] are the cookie in network order, so XOR byte by byte works on hosts
    // of either byte order.
    for (int i = 0; i < 4; i++) a[i] = v[4 + i] ^ header[4 + i];
    if (inet_ntop(AF_INET, a, text, sizeof text) == nullptr) return false;
  } else if (family == 0x02) {
    if (len != 20) return false;
    // XORed with the cookie and the transaction id, which follow it.
    uint8_t a[16];
    for (int i = 0; i < 16; i++) a[i] = v[4 + i] ^ header[4 + i];
    if (inet_ntop(AF_INET6, a, text, sizeof text) == nullptr) return false;
  } else {
    return false;
  }
  out->ip = text;
  out->port = port;
  return true;
}

}  // namespace

std::vector<uint8_t> stunBindingRequest(const StunTransactionId& transaction) {
  // The zero fill also sets the length field in bytes 2 and 3: the request carries no attributes.
  std::vector<uint8_t> out(kHeader, 0);
  out[0] = static_cast<uint8_t>(kBindingRequest >> 8);
  out[1] = static_cast<uint8_t>(kBindingRequest & 0xff);
  for (int i = 0; i < 4; i++) out[4 + i] = static_cast<uint8_t>(kCookie >> (24 - 8 * i));
  for (size_t i = 0; i < transaction.size(); i++) out[8 + i] = transaction[i];
  return out;
}

const char* stunReadResultText(StunReadResult result) {
  for (const ResultRow& row : kResultTexts)
    if (row.result == result) return row.text;
  return "?";
}

StunReadResult stunReadBindingReply(const uint8_t* data, size_t size,
                                    const StunTransactionId& transaction, StunMappedAddress* out) {
  if (data == nullptr || size < kHeader) return StunReadResult::kTooShort;
  const uint16_t type = get16(data);
  const uint16_t length = get16(data + 2);
  if ((data[0] & 0xc0) != 0 || get32(data + 4) != kCookie) return StunReadResult::kNotStun;
  if (length % 4 != 0) return StunReadResult::kBadLength;
  // length has 16 bits, so the sum cannot overflow. Bytes after the declared length are accepted
  // and not read.
  if (size < kHeader + length) return StunReadResult::kTooShort;
  if (std::memcmp(data + 8, transaction.data(), transaction.size()) != 0)
    return StunReadResult::kOtherTransaction;
  if (type == kBindingError) return StunReadResult::kErrorResponse;
  if (type != kBindingSuccess) return StunReadResult::kNotBindingSuccess;
  size_t at = kHeader;
  const size_t end = kHeader + length;
  while (at < end) {
    if (end - at < 4) return StunReadResult::kBadLength;
    const uint16_t attribute = get16(data + at);
    const size_t len = get16(data + at + 2);
    // The length field leaves out the padding to 4 bytes: len 5 gives padded 8, and the walk moves
    // on by 12.
    const size_t padded = (len + 3) & ~static_cast<size_t>(3);
    // Compared by subtraction; the check for 4 bytes above keeps end - at - 4 from wrapping below
    // zero.
    if (padded > end - at - 4) return StunReadResult::kBadLength;
    if (attribute == kXorMappedAddress) {
      StunMappedAddress address;
      // A value that does not decode is passed over and the walk goes on; the local address keeps
      // *out untouched until one does.
      if (readXorAddress(data + at + 4, len, data, &address)) {
        *out = address;
        return StunReadResult::kOk;
      }
    }
    at += 4 + padded;
  }
  return StunReadResult::kNoMappedAddress;
}

}  // namespace qmrtc
