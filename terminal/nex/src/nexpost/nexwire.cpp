#include "nexpost/nexwire.h"

#include <cstring>

namespace nexwire {

void EncodeHdr(const CMessage& msg, u8 out[kHdrLen]) {
  memset(out, 0, kHdrLen);
  PutU32(out + kOffSrcNode, msg.srcnode);
  PutU32(out + kOffDstNode, msg.dstnode);
  PutU32(out + kOffDstId, msg.dstid);
  PutU32(out + kOffSrcId, msg.srcid);
  PutU16(out + kOffType, msg.type);
  PutU16(out + kOffEvent, msg.event);
  PutU16(out + kOffLength, msg.length);
  memcpy(out + kOffReserved, &msg.reserved, sizeof(msg.reserved));
  out[kOffAliasLen] = msg.dstaliaslen;
}

void DecodeHdr(const u8 in[kHdrLen], u32 node, CMessage* msg) {
  memset(msg, 0, sizeof(*msg));
  msg->srcnode = node;
  msg->dstnode = NEX_LOCAL_NODE;
  msg->dstid = GetU32(in + kOffDstId);
  msg->srcid = GetU32(in + kOffSrcId);
  msg->type = GetU16(in + kOffType);
  msg->event = GetU16(in + kOffEvent);
  msg->length = GetU16(in + kOffLength);
  msg->outlen = GetU16(in + kOffOutLen);
  memcpy(&msg->reserved, in + kOffReserved, sizeof(msg->reserved));
  msg->dstaliaslen = in[kOffAliasLen];
}

bool HdrTypeAcceptable(u16 type) {
  // Raw messages travel only as frames; a type-6 header would make the
  // receiver treat the source-node slot as a length.
  return type <= NEX_MSGTYPE_TIMEOUT;
}

bool IsRawMagic(const u8* p) { return memcmp(p, NEX_RAW_MAGIC, kMagicLen) == 0; }

void EncodeRawHdr(u32 bodyLen, u8 out[kRawHdrLen]) {
  memcpy(out, NEX_RAW_MAGIC, kMagicLen);
  PutU32(out + kMagicLen, bodyLen);
}

}  // namespace nexwire
