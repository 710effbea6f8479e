// Byte layout of the node protocol: the 39-byte big-endian message header and
// the raw frame header (7-byte magic + u32 big-endian body length).
// Pure functions, no locks, callable from any task.
#ifndef NEX_NEXPOST_NEXWIRE_H
#define NEX_NEXPOST_NEXWIRE_H

#include "nex/nexmsg.h"
#include "nex/nexnode.h"
#include "nex/nextypes.h"

// The platform's own: none of it is exported.
#pragma GCC visibility push(hidden)

namespace nexwire {

constexpr u32 kHdrLen = NEX_WIRE_HDR_LEN;
constexpr u32 kRawHdrLen = NEX_RAW_HDR_LEN;
constexpr u32 kMagicLen = NEX_RAW_MAGIC_LEN;

// Offsets inside the 39-byte header.
constexpr u32 kOffSrcNode = 0;
constexpr u32 kOffDstNode = 4;
constexpr u32 kOffDstId = 8;
constexpr u32 kOffSrcId = 12;
constexpr u32 kOffType = 16;
constexpr u32 kOffEvent = 18;
constexpr u32 kOffLength = 20;
constexpr u32 kOffOutLen = 30;
constexpr u32 kOffReserved = 32;
constexpr u32 kOffAliasLen = 38;

inline void PutU16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
inline void PutU32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
inline u16 GetU16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
inline u32 GetU32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) |
         (static_cast<u32>(p[2]) << 8) | static_cast<u32>(p[3]);
}

// Writes the wire header of a platform message (type 0..5). The reply length
// goes out as 0; the reserved field (send tag) is copied byte for byte so that
// a peer echoing it back returns the same bytes whatever its byte order.
void EncodeHdr(const CMessage& msg, u8 out[kHdrLen]);

// Fills the header fields of msg from a received wire header: the source node
// becomes `node`, the destination node 0, the pointers are cleared.
void DecodeHdr(const u8 in[kHdrLen], u32 node, CMessage* msg);

// A header that may be delivered: a type the receiver knows in this form.
bool HdrTypeAcceptable(u16 type);

// A message only this process's own platform may post (an app's end, a
// timer, the start of the node manager or of instances, node notices): from
// a connection it is never delivered.
bool IsPlatformOnly(u16 type, u16 event);

// First 11 bytes of a stream unit: raw frame when the magic matches.
bool IsRawMagic(const u8* p);
void EncodeRawHdr(u32 bodyLen, u8 out[kRawHdrLen]);
inline u32 RawBodyLen(const u8* p) { return GetU32(p + kMagicLen); }

}  // namespace nexwire

#pragma GCC visibility pop

#endif  // NEX_NEXPOST_NEXWIRE_H
