// The record and its envelope codec: wire bytes, limits, ownership and
// damaged input.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "message.pb.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "port.pb.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

using Bytes = std::vector<u8>;

// Starts the library once for the suite, so that the types are built before the first test runs.
class CodecTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitMtMsgLib(); }

  // The buffer has full size whatever the capacity, which is only the limit told to Encode; the
  // result is cut to the length Encode reports.
  static Bytes Encode(const CMtMsg& msg, u16 capacity = 65535) {
    Bytes buf(65535);
    u16 len = capacity;
    EXPECT_TRUE(msg.Encode(buf.data(), len));
    buf.resize(len);
    return buf;
  }
};

TEST_F(CodecTest, HeaderFieldsAreAlwaysWritten) {
  CMtMsg empty;
  // 0A 08 opens a header of 8 bytes; then come the empty message id (0A 00), empty session id (12
  // 00), sequence 0 (18 00) and empty user data (22 00). An empty request path adds nothing.
  EXPECT_EQ((Bytes{0x0A, 0x08, 0x0A, 0x00, 0x12, 0x00, 0x18, 0x00, 0x22, 0x00}), Encode(empty));
  CMtMsg a;
  a.SetMsgId("A");
  // One character in the id lengthens the header from 8 to 9 bytes.
  EXPECT_EQ((Bytes{0x0A, 0x09, 0x0A, 0x01, 0x41, 0x12, 0x00, 0x18, 0x00, 0x22, 0x00}), Encode(a));
  std::string text;
  EXPECT_TRUE(a.EncodeToString(text));
  // The length 11 is given explicitly because the bytes contain zeros, which would end a plain
  // literal early.
  EXPECT_EQ(std::string("\x0A\x09\x0A\x01\x41\x12\x00\x18\x00\x22\x00", 11), text);
}

TEST_F(CodecTest, RoundTripKeepsEveryFieldAndPayloadType) {
  mt::TBOOL32 flag;
  flag.set_value(true);
  mt::port::TPort port;
  mt::TSubsMsgID subs;
  subs.add_msgid("Ev_MT_A_Req");
  subs.add_msgid("Ev_MT_B_Rsp");
  CMtMsg msg;
  msg.SetMsgId("Ev_MT_Test_Req");
  msg.SetSessionId("6946817*0");
  msg.SetSeqId(77);
  msg.SetUserData("mtmc*1*0");
  msg.PushReqPath("1*2");
  msg.PushReqPath("3*4");
  msg.AddBody(&flag);
  // Added with no field set, to prove that a payload without content is still counted and keeps
  // its type.
  msg.AddBody(&port);
  msg.AddBody(&subs);
  Bytes wire = Encode(msg);

  CMtMsg out;
  // ASSERT rather than EXPECT, since the checks below would read payloads that do not exist after
  // a failure.
  ASSERT_TRUE(out.Decode(wire.data(), static_cast<u16>(wire.size())));
  EXPECT_EQ("Ev_MT_Test_Req", out.GetMsgId());
  EXPECT_EQ("6946817*0", out.GetSessionId());
  EXPECT_EQ(77u, out.GetSeqId());
  EXPECT_EQ("mtmc*1*0", out.GetUserData());
  EXPECT_EQ((std::vector<std::string>{"1*2", "3*4"}), out.GetReqPath());
  ASSERT_EQ(3u, out.GetBodyNum());
  EXPECT_EQ("mt.TBOOL32", out.GetBody(0)->GetDescriptor()->full_name());
  EXPECT_TRUE(static_cast<mt::TBOOL32*>(out.GetBody(0))->value());
  // An empty payload travels as an empty body and comes back as its type.
  EXPECT_EQ("mt.port.TPort", out.GetBody(1)->GetDescriptor()->full_name());
  auto* gotSubs = dynamic_cast<mt::TSubsMsgID*>(out.GetBody(2));
  ASSERT_NE(nullptr, gotSubs);
  EXPECT_EQ(2, gotSubs->msgid_size());
  EXPECT_EQ("Ev_MT_B_Rsp", gotSubs->msgid(1));
  // An index equal to the count yields null rather than an error.
  EXPECT_EQ(nullptr, out.GetBody(3));

  // Parses the same bytes with the generated envelope class, so the hand-written encoder is
  // checked against protobuf itself and not just against its own decoder.
  mt::TMessage env;
  ASSERT_TRUE(env.ParseFromArray(wire.data(), static_cast<int>(wire.size())));
  ASSERT_EQ(3, env.body_size());
  // The content field must be present even though it is empty.
  EXPECT_TRUE(env.body(1).has_content());
  EXPECT_EQ("", env.body(1).content());
}

TEST_F(CodecTest, EncodeHonoursTheCapacityAndTheSixteenBitLimit) {
  CMtMsg msg;
  msg.SetMsgId("Ev_MT_Size_Ntf");
  Bytes wire = Encode(msg);
  // The filler byte makes any write into a refused buffer visible in the comparison below.
  Bytes buf(wire.size(), 0xEE);
  u16 len = static_cast<u16>(wire.size());
  EXPECT_TRUE(msg.Encode(buf.data(), len));
  EXPECT_EQ(wire.size(), len);
  Bytes small(wire.size(), 0xEE);
  // One byte less than needed: the call must fail and leave both the length and the buffer as they
  // were.
  len = static_cast<u16>(wire.size() - 1);
  EXPECT_FALSE(msg.Encode(small.data(), len));
  EXPECT_EQ(wire.size() - 1, len);
  EXPECT_EQ(Bytes(wire.size(), 0xEE), small);
  len = 100;
  EXPECT_FALSE(msg.Encode(nullptr, len));

  // A payload sized so that the whole envelope is exactly 65535 bytes.
  mt::TBytes blob;
  CMtMsg big;
  big.SetMsgId("Ev_MT_Big_Ntf");
  big.AddBody(&blob);
  std::string text;
  // The framing around the blob stays the same size here, because lengths from 16384 to 2097151
  // take three varint bytes. The first pass measures the total, the correction adds the difference
  // to 65535, and the next pass should land on it.
  long fill = 65000;
  for (int i = 0; i < 5 && text.size() != 65535; i++) {
    blob.set_value(std::string(static_cast<size_t>(fill), 'b'));
    big.EncodeToString(text);
    fill += 65535 - static_cast<long>(text.size());
  }
  ASSERT_EQ(65535u, text.size());
  // Read back from the blob, as this is the size that gave exactly 65535.
  fill = static_cast<long>(blob.value().size());
  Bytes full(65535);
  len = 65535;
  EXPECT_TRUE(big.Encode(full.data(), len));
  EXPECT_EQ(65535u, len);
  CMtMsg back;
  EXPECT_TRUE(back.Decode(full.data(), len));
  EXPECT_EQ(static_cast<size_t>(fill), static_cast<mt::TBytes*>(back.GetBody(0))->value().size());
  // One byte more no longer fits any buffer the platform can carry.
  blob.set_value(std::string(static_cast<size_t>(fill) + 1, 'b'));
  len = 65535;
  EXPECT_FALSE(big.Encode(full.data(), len));
  // The string form has no 16-bit limit, so the same record still encodes, to 65536 bytes.
  EXPECT_TRUE(big.EncodeToString(text));
  EXPECT_EQ(65536u, text.size());
}

TEST_F(CodecTest, DecodeOwnsItsPayloadsAndClearsThemFirst) {
  mt::TU32 value;
  value.set_value(5);
  CMtMsg src;
  src.SetMsgId("Ev_MT_X_Ntf");
  src.AddBody(&value);
  Bytes wire = Encode(src);

  CMtMsg msg;
  ASSERT_TRUE(msg.Decode(wire.data(), static_cast<u16>(wire.size())));
  // Owned by msg, so it must not be used after the second decode.
  google::protobuf::Message* first = msg.GetBody(0);
  ASSERT_NE(nullptr, first);
  // A second decode deletes the first payloads (the sanitizers see a leak or
  // a double free otherwise); a payload added by the caller stays the caller's.
  ASSERT_TRUE(msg.Decode(wire.data(), static_cast<u16>(wire.size())));
  mt::TU32 mine;
  mine.set_value(9);
  msg.AddBody(&mine);
  // Must drop the pointer to the stack object without deleting it; the value is read again below
  // to show that it survived.
  msg.Clear();
  EXPECT_EQ(0u, msg.GetBodyNum());
  EXPECT_EQ(9u, mine.value());

  // Zero bytes from a real buffer are an empty message.
  msg.SetMsgId("left over");
  ASSERT_TRUE(msg.Decode(wire.data(), 0));
  EXPECT_EQ("", msg.GetMsgId());
  EXPECT_EQ(0u, msg.GetBodyNum());
}

// Builds envelope bytes by hand, so a test can name any type.
Bytes RawEnvelope(const std::vector<std::pair<std::string, std::string>>& bodies) {
  // Uses the generated classes directly, since AddBody takes the name from a real payload and so
  // cannot produce an unknown or empty type name.
  mt::TMessage env;
  env.mutable_header()->set_msg_id("Ev_MT_Raw_Ntf");
  env.mutable_header()->set_session_id("1*0");
  for (const auto& b : bodies) {
    mt::TMsgBody* body = env.add_body();
    body->set_name(b.first);
    body->set_content(b.second);
  }
  std::string s = env.SerializeAsString();
  return Bytes(s.begin(), s.end());
}

TEST_F(CodecTest, DamagedInputNeverLeavesAPartialMessage) {
  mt::TU32 value;
  value.set_value(300);
  std::string goodU32 = value.SerializeAsString();
  Bytes good = RawEnvelope({{"mt.TU32", goodU32}});
  struct Case {
    const char* what;
    Bytes bytes;
    // Whether the header survives the failure: true where the envelope is well formed and just a
    // body is bad, false where the scan itself fails.
    bool headerKept;
  };
  // Without its last byte, the final body claims more bytes than remain.
  Bytes truncated(good.begin(), good.end() - 1);
  // The first five bytes form the tag 0xFFFFFFFF, whose wire type 7 does not exist.
  Bytes garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x02};
  // The length after the header tag keeps its continuation bit set beyond the ten bytes a varint
  // may have.
  Bytes badVarint = {0x0A, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
  // Announces 127 bytes of header where two follow.
  Bytes overLength = {0x0A, 0x7F, 0x0A, 0x01};
  const std::vector<Case> cases = {
      {"unknown type in the second body", RawEnvelope({{"mt.TU32", goodU32}, {"mt.NoSuchType", ""}}), true},
      {"type name without package", RawEnvelope({{"TU32", goodU32}}), true},
      {"empty type name", RawEnvelope({{"", ""}}), true},
      {"payload bytes that do not parse", RawEnvelope({{"mt.TU32", goodU32}, {"mt.TU32", "\x08"}}), true},
      {"truncated envelope", truncated, false},
      {"garbage", garbage, false},
      {"endless varint", badVarint, false},
      {"length beyond the end", overLength, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMtMsg msg;
    // A stale id must not survive, whichever way the decode fails.
    msg.SetMsgId("stale");
    EXPECT_FALSE(msg.Decode(c.bytes.data(), static_cast<u16>(c.bytes.size())));
    // Checked in all cases: in those with a good first body, that payload must be gone as well.
    EXPECT_EQ(0u, msg.GetBodyNum());
    EXPECT_EQ(c.headerKept ? "Ev_MT_Raw_Ntf" : "", msg.GetMsgId());
  }
  CMtMsg msg;
  EXPECT_FALSE(msg.Decode(nullptr, 10));
  EXPECT_TRUE(msg.Decode(good.data(), static_cast<u16>(good.size())));
  // The undamaged bytes decode, so the failures above come from the damage and not from the way
  // the envelope is built.
  EXPECT_EQ(300u, static_cast<mt::TU32*>(msg.GetBody(0))->value());
}

// Random damage to a valid envelope: every result is either the whole
// message or no payload at all, and nothing crashes.
TEST_F(CodecTest, MutatedEnvelopesDecodeWholeOrNotAtAll) {
  // Two payloads of different types, so that damage can strike one and leave the other good.
  mt::TSubsMsgID subs;
  for (int i = 0; i < 5; i++) subs.add_msgid("Ev_MT_Name" + std::to_string(i) + "_Req");
  mt::TBOOL32 flag;
  flag.set_value(true);
  CMtMsg src;
  src.SetMsgId("Ev_MT_Fuzz_Cmd");
  src.SetSessionId("123*4");
  src.PushReqPath("5*6");
  src.AddBody(&subs);
  src.AddBody(&flag);
  Bytes wire = Encode(src);
  // The fixed seed makes each run produce the same edits, so a failing round can be repeated.
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; round++) {
    Bytes b = wire;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; e++) {
      switch (rng() % 3) {
        case 0: b[rng() % b.size()] = static_cast<u8>(rng()); break;
        // May cut to any length from 0 to the full size.
        case 1: b.resize(rng() % (b.size() + 1)); break;
        default: b.insert(b.begin() + static_cast<long>(rng() % (b.size() + 1)), static_cast<u8>(rng())); break;
      }
      // An emptied buffer ends the edits, because the next one could compute rng() % 0.
      if (b.empty()) break;
    }
    CMtMsg msg;
    // data() of an empty vector may be null, which Decode refuses; a real pointer with length 0
    // tests the empty message instead.
    BOOL32 ok = msg.Decode(b.empty() ? wire.data() : b.data(), static_cast<u16>(b.size()));
    if (!ok) {
      EXPECT_EQ(0u, msg.GetBodyNum());
      // A failed decode may still have filled the header, so nothing more is checked for it.
      continue;
    }
    // A decoded message re-encodes, so whatever parsed is complete.
    std::string again;
    EXPECT_TRUE(msg.EncodeToString(again));
    for (u32 i = 0; i < msg.GetBodyNum(); i++) EXPECT_NE(nullptr, msg.GetBody(i));
  }
}

// A router's decode: the header is read, the bodies pass through as the
// bytes that came (also bytes a fresh encode would write differently), and
// are decoded only when asked for.
TEST_F(CodecTest, KeptBodiesPassThroughUntouchedAndDecodeOnUse) {
  mt::TU32 value;
  value.set_value(300);
  // The same value with a redundant field before it: kept as it is.
  const std::string odd = std::string("\x08\x01", 2) + value.SerializeAsString();
  Bytes in = RawEnvelope({{"mt.TU32", odd}, {"mt.TBOOL32", ""}});
  CMtMsg msg;
  ASSERT_TRUE(msg.DecodeKeepBodies(in.data(), static_cast<u16>(in.size())));
  EXPECT_EQ("Ev_MT_Raw_Ntf", msg.GetMsgId());
  // Answered from the stored count; no payload has been decoded at this point.
  EXPECT_EQ(2u, msg.GetBodyNum());
  // Changes just the header, as a router would, before the kept bodies are written out again.
  msg.SetSessionId("6946817*0");
  Bytes out = Encode(msg);
  // The full decode serves as the reference: it drops the redundant field when it encodes again.
  CMtMsg plain;
  ASSERT_TRUE(plain.Decode(in.data(), static_cast<u16>(in.size())));
  plain.SetSessionId("6946817*0");
  // Header rewritten, body bytes as they came: longer than a fresh encode by
  // exactly the redundant field.
  EXPECT_EQ(Encode(plain).size() + 2, out.size());
  // The odd bytes must appear unbroken in the output, which rules out a decode and encode on the
  // way.
  EXPECT_NE(std::string(out.begin(), out.end()).find(odd), std::string::npos);
  CMtMsg back;
  ASSERT_TRUE(back.Decode(out.data(), static_cast<u16>(out.size())));
  EXPECT_EQ("6946817*0", back.GetSessionId());
  EXPECT_EQ(300u, static_cast<mt::TU32*>(back.GetBody(0))->value());
  // Asked for, the kept bodies decode like any others.
  ASSERT_NE(nullptr, msg.GetBody(1));
  // Body 0 was decoded together with body 1 by the call above, because the first access decodes
  // the whole list.
  EXPECT_EQ(300u, static_cast<mt::TU32*>(msg.GetBody(0))->value());
  EXPECT_EQ("mt.TBOOL32", msg.GetBody(1)->GetTypeName());

  // An unknown type is refused at once; damaged payload bytes only on use.
  Bytes unknown = RawEnvelope({{"mt.TU32", value.SerializeAsString()}, {"mt.NoSuchType", ""}});
  EXPECT_FALSE(msg.DecodeKeepBodies(unknown.data(), static_cast<u16>(unknown.size())));
  // The good first body is not kept either.
  EXPECT_EQ(0u, msg.GetBodyNum());
  // A lone tag byte without its value: the envelope and the type name are fine, so the damage
  // stays unseen until the payload is decoded.
  Bytes damaged = RawEnvelope({{"mt.TU32", "\x08"}});
  ASSERT_TRUE(msg.DecodeKeepBodies(damaged.data(), static_cast<u16>(damaged.size())));
  EXPECT_EQ(1u, msg.GetBodyNum());
  EXPECT_EQ(nullptr, msg.GetBody(0));
  // The count fell from 1 to 0, since the failed decode discarded the kept bytes.
  EXPECT_EQ(0u, msg.GetBodyNum());
}

TEST_F(CodecTest, RequestPathAndBodyListEdges) {
  CMtMsg msg;
  // With neither a hop nor a session id there is nothing to push.
  msg.PushReqPath("");
  EXPECT_TRUE(msg.GetReqPath().empty());
  msg.SetSessionId("6946817*0");
  // Now the empty hop is replaced by the session id set above.
  msg.PushReqPath("");
  msg.PushReqPath("1*1");
  EXPECT_EQ((std::vector<std::string>{"6946817*0", "1*1"}), msg.GetReqPath());
  EXPECT_EQ("1*1", msg.PopReqPath());
  EXPECT_EQ("6946817*0", msg.PopReqPath());
  // Popping an empty path gives an empty string and leaves the path usable.
  EXPECT_EQ("", msg.PopReqPath());
  EXPECT_TRUE(msg.GetReqPath().empty());
  // A path set as a whole is popped from its end too.
  msg.SetReqPath({"a", "b"});
  EXPECT_EQ("b", msg.PopReqPath());

  mt::TU32 a, b;
  // An empty list has no valid index, not even 0.
  EXPECT_FALSE(msg.InsertBody(&a, 0));
  msg.AddBody(&a);
  // Index 1 equals the count, and inserting there would be appending, which InsertBody refuses.
  EXPECT_FALSE(msg.InsertBody(&b, 1));
  // The new payload takes index 0 and pushes the former one to 1.
  EXPECT_TRUE(msg.InsertBody(&b, 0));
  EXPECT_EQ(&b, msg.GetBody(0));
  EXPECT_EQ(&a, msg.GetBody(1));
  EXPECT_EQ(nullptr, msg.GetBody(2));
  // A null payload is ignored, so the count below stays at 2.
  msg.AddBody(nullptr);
  EXPECT_FALSE(msg.InsertBody(nullptr, 0));
  EXPECT_EQ(2u, msg.GetBodyNum());
}

TEST_F(CodecTest, CreateByTypeName) {
  // The caller owns what is created, hence the unique_ptr; the calls expected to return null need
  // none.
  std::unique_ptr<google::protobuf::Message> a(MtMsgCreateByTypeName("mt.TSubsMsgID"));
  ASSERT_NE(nullptr, a);
  EXPECT_NE(nullptr, dynamic_cast<mt::TSubsMsgID*>(a.get()));
  std::unique_ptr<google::protobuf::Message> p(MtMsgCreateByTypeName("mt.port.TPort"));
  ASSERT_NE(nullptr, p);
  EXPECT_EQ("mt.port.TPort", p->GetDescriptor()->full_name());
  EXPECT_EQ(nullptr, MtMsgCreateByTypeName("mt.NoSuchType"));
  // The lookup needs the package: the bare name of an existing type finds nothing.
  EXPECT_EQ(nullptr, MtMsgCreateByTypeName("TSubsMsgID"));
  EXPECT_EQ(nullptr, MtMsgCreateByTypeName(""));
  // Enumerations are not messages.
  EXPECT_EQ(nullptr, MtMsgCreateByTypeName("mt.EmMtModel"));
}

// Covers an id that is nothing but the suffix, ids too short to have one, a suffix in lower case
// and one without an underscore before it.
TEST(MsgKind, LastThreeCharactersDecide) {
  struct Case {
    const char* id;
    BOOL32 cmd, ntf, req, rsp;
  };
  const Case cases[] = {
      {"Cmd", 1, 0, 0, 0},
      {"md", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
      {"Ev_MT_X_Fin_Rsp", 0, 0, 0, 1},
      {"Ev_MT_X_req", 0, 0, 0, 0},
      {"Ev_MT_GetDataShareSrvCmd", 1, 0, 0, 0},
      {"Ev_MT_BLL_ApsLoginResult_Ntf", 0, 1, 0, 0},
      {"Ev_MT_BLL_LoginApsSvr_Req", 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The ids are checked against all four functions, so a match for a second kind would show as
    // well.
    EXPECT_EQ(c.cmd, MtMsgIsCmd(c.id));
    EXPECT_EQ(c.ntf, MtMsgIsNtf(c.id));
    EXPECT_EQ(c.req, MtMsgIsReq(c.id));
    EXPECT_EQ(c.rsp, MtMsgIsRsp(c.id));
  }
}

TEST(MtMsgLib, InitIsIdempotent) {
  EXPECT_TRUE(InitMtMsgLib());
  // The second call finds the flag set and returns success without registering the commands again.
  EXPECT_TRUE(InitMtMsgLib());
}

}  // namespace
