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

namespace {

// Events the platform posts to its apps from inside the process; a peer
// that sent one would stop an app or start and stop instances from outside.
// Timer expiries are recognised by their type (any event).
constexpr u16 kPlatformOnlyEvents[] = {
    NEX_POWERON,      // the node manager's start
    NEX_DISCONNECT,   // the node pool's notice of a lost node
    NEX_QUIT,         // the end of an app's task
    NEX_APPCONN_ACK,  // an app's answer to its own echo test
    29303,            // the message framework's start of an instance
    29304,            // and its stop
};

}  // namespace

bool IsPlatformOnly(u16 type, u16 event) {
  if (type == NEX_MSGTYPE_TIMEOUT) return true;
  for (u16 e : kPlatformOnlyEvents) {
    if (e == event) return true;
  }
  return false;
}

bool IsRawMagic(const u8* p) { return memcmp(p, NEX_RAW_MAGIC, kMagicLen) == 0; }

void EncodeRawHdr(u32 bodyLen, u8 out[kRawHdrLen]) {
  memcpy(out, NEX_RAW_MAGIC, kMagicLen);
  PutU32(out + kMagicLen, bodyLen);
}

}  // namespace nexwire
