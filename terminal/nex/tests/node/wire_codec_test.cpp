// The platform's header codec against the independent encoder of the tests.
#include "node/node_test_util.h"
#include "nexpost/nexwire.h"

namespace nodetest {
namespace {

TEST(NodeWireCodec, HeaderBytesMatchTheIndependentEncoder) {
  CMessage m{};
  m.srcnode = 0x01020304;
  m.dstnode = 0x0A0B0C0D;
  m.dstid = MAKEIID(0x1234, 0x5678);
  m.srcid = MAKEIID(7, 0xFFFB);
  m.type = NEX_MSGTYPE_GSYNC;
  m.event = 0xBEEF;
  m.length = 300;
  m.outlen = 77;  // never sent
  m.reserved = 0x1122;
  m.dstaliaslen = 20;
  u8 hdr[NEX_WIRE_HDR_LEN];
  nexwire::EncodeHdr(m, hdr);
  Bytes ref = EncodeMsg(m.dstid, m.srcid, m.type, m.event, Bytes(300), Bytes(20), m.srcnode, m.dstnode);
  uint8_t tag[2];
  memcpy(tag, &m.reserved, 2);
  ref[32] = tag[0];
  ref[33] = tag[1];
  EXPECT_EQ(Bytes(ref.begin(), ref.begin() + 39), Bytes(hdr, hdr + 39));

  // Received: the node it came on, destination local, reply length kept.
  hdr[30] = 0x01;
  hdr[31] = 0x02;
  CMessage d;
  nexwire::DecodeHdr(hdr, 5, &d);
  EXPECT_EQ(5u, d.srcnode);
  EXPECT_EQ(0u, d.dstnode);
  EXPECT_EQ(m.dstid, d.dstid);
  EXPECT_EQ(m.srcid, d.srcid);
  EXPECT_EQ(m.type, d.type);
  EXPECT_EQ(m.event, d.event);
  EXPECT_EQ(300, d.length);
  EXPECT_EQ(0x0102, d.outlen);
  EXPECT_EQ(m.reserved, d.reserved);  // the tag comes back as it went
  EXPECT_EQ(20, d.dstaliaslen);
  EXPECT_EQ(nullptr, d.content);
}

TEST(NodeWireCodec, RawHeaderAndTypes) {
  u8 raw[NEX_RAW_HDR_LEN];
  nexwire::EncodeRawHdr(0x00ABCDEF, raw);
  EXPECT_EQ(0, memcmp(raw, "veltrix", 7));
  EXPECT_EQ(0x00ABCDEFu, nexwire::RawBodyLen(raw));
  EXPECT_TRUE(nexwire::IsRawMagic(raw));
  raw[6] = 'X';
  EXPECT_FALSE(nexwire::IsRawMagic(raw));
  for (u16 t = 0; t <= 5; t++) EXPECT_TRUE(nexwire::HdrTypeAcceptable(t));
  EXPECT_FALSE(nexwire::HdrTypeAcceptable(NEX_MSGTYPE_RAW));
  EXPECT_FALSE(nexwire::HdrTypeAcceptable(0xFFFF));
}

TEST(NodeWireCodec, ByteBufferAndHeaderRecord) {
  TNexByteBuf b{};
  u8 chunk[40] = {1, 2, 3};
  EXPECT_TRUE(NexByteBufAppend(&b, chunk, 40));
  EXPECT_FALSE(NexByteBufAppend(&b, chunk, 25));  // 65 > 64: nothing written
  EXPECT_EQ(40u, b.dwPos);
  EXPECT_TRUE(NexByteBufAppend(&b, chunk, 24));
  b.dwPos = 0;
  u8 out[3];
  EXPECT_TRUE(NexByteBufRead(&b, out, 3));
  EXPECT_EQ(0, memcmp(out, chunk, 3));
  b.dwPos = 62;
  EXPECT_FALSE(NexByteBufRead(&b, out, 3));

  CMessage m{};
  m.event = 0x0102;
  TNexWireHdr h;
  ASSERT_TRUE(NexMsgWireHdrBuild(&m, &h));
  EXPECT_EQ(39u, h.dwLen);
  EXPECT_EQ(0x01, h.abyHdr[18]);
  EXPECT_EQ(0x02, h.abyHdr[19]);
  EXPECT_FALSE(NexMsgWireHdrBuild(nullptr, &h));
  CMessage c = m;
  NexMsgHdrHton(&c);
  NexMsgHdrNtoh(&c);
  EXPECT_EQ(0, memcmp(&c, &m, sizeof(m)));
}

}  // namespace
}  // namespace nodetest
