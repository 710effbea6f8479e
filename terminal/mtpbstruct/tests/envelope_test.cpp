// Wire form of the envelope (message.proto) and of port.proto.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "message.pb.h"
#include "mtpbstruct/mtpbstruct.h"
#include "port.pb.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

class MtPbStructEnvelopeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MtPbStructInit(); }
};

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

TEST_F(MtPbStructEnvelopeTest, EncodesByteExact) {
  struct Case {
    const char* what;
    mt::TMessage msg;
    const char* hex;
  };
  Case cases[4];

  cases[0].what = "msg_id only, no body";
  cases[0].msg.mutable_header()->set_msg_id("A");
  cases[0].hex = "0A 03 0A 01 41";

  // The message record always sets these four, also when they are empty.
  cases[1].what = "four empty header fields";
  {
    mt::TMsgHeader* h = cases[1].msg.mutable_header();
    h->set_msg_id("");
    h->set_session_id("");
    h->set_seq_id(0);
    h->set_user_data("");
  }
  cases[1].hex = "0A 08 0A 00 12 00 18 00 22 00";

  cases[2].what = "request path of two hops";
  cases[2].msg.mutable_header()->add_req_path("1*0");
  cases[2].msg.mutable_header()->add_req_path("2*3");
  cases[2].hex = "0A 0A 2A 03 31 2A 30 2A 03 32 2A 33";

  cases[3].what = "one body, empty content";
  {
    mt::TMsgBody* body = cases[3].msg.add_body();
    body->set_name("mt.TU32");
    body->set_content("");
  }
  cases[3].hex = "12 0B 0A 07 6D 74 2E 54 55 33 32 12 00";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.msg.SerializeAsString();
    EXPECT_EQ(Hex(bytes), c.hex);
    mt::TMessage back;
    ASSERT_TRUE(back.ParseFromString(bytes));
    EXPECT_EQ(back.SerializeAsString(), bytes);
  }
}

TEST_F(MtPbStructEnvelopeTest, EmptyRequestPathWritesNoFieldAndReadsEmpty) {
  mt::TMessage msg;
  msg.mutable_header()->set_msg_id("Ev_MT_BLL_LoginApsSvr_Cmd");
  msg.mutable_header()->set_session_id("65537*0");
  msg.mutable_header()->set_seq_id(7);
  const std::string bytes = msg.SerializeAsString();
  mt::TMessage back;
  ASSERT_TRUE(back.ParseFromString(bytes));
  EXPECT_EQ(back.header().req_path_size(), 0);
  EXPECT_EQ(back.header().msg_id(), "Ev_MT_BLL_LoginApsSvr_Cmd");
  EXPECT_EQ(back.header().session_id(), "65537*0");
  EXPECT_EQ(back.header().seq_id(), 7u);
  EXPECT_FALSE(back.header().has_user_data());
  google::protobuf::UnknownFieldSet fields;
  ASSERT_TRUE(fields.ParseFromString(back.header().SerializeAsString()));
  for (int i = 0; i < fields.field_count(); ++i) EXPECT_NE(fields.field(i).number(), 5);
}

TEST_F(MtPbStructEnvelopeTest, BodiesKeepTheirNumberAndOrder) {
  mt::TMessage msg;
  msg.mutable_header()->set_msg_id("Ev_MT_SrvStartResult_Ntf");
  const char* values[] = {"first", "second"};
  for (const char* v : values) {
    mt::TString payload;
    payload.set_value(v);
    mt::TMsgBody* body = msg.add_body();
    body->set_name(payload.GetTypeName());
    body->set_content(payload.SerializeAsString());
  }
  mt::TMessage back;
  ASSERT_TRUE(back.ParseFromString(msg.SerializeAsString()));
  ASSERT_EQ(back.body_size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(back.body(i).name(), "mt.TString");
    mt::TString payload;
    ASSERT_TRUE(payload.ParseFromString(back.body(i).content()));
    EXPECT_EQ(payload.value(), values[i]);
  }
}

// The receiver's way: the body's name picks the type, the content fills it.
TEST_F(MtPbStructEnvelopeTest, BodyWithEmptyContentDecodesToDefaults) {
  mt::TMsgBody body;
  body.set_name("mt.TNetAddr");
  body.set_content("");
  const google::protobuf::Descriptor* type =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(body.name());
  ASSERT_NE(type, nullptr);
  std::unique_ptr<google::protobuf::Message> payload(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
  ASSERT_TRUE(payload->ParseFromString(body.content()));
  auto* addr = dynamic_cast<mt::TNetAddr*>(payload.get());
  ASSERT_NE(addr, nullptr);
  EXPECT_EQ(addr->ip_type(), mt::emIpV4);
  EXPECT_EQ(addr->port(), 0u);
  EXPECT_FALSE(addr->has_ip_v6());
}

TEST_F(MtPbStructEnvelopeTest, TypeNamesCarryThePackage) {
  EXPECT_EQ(mt::TMsgHeader().GetTypeName(), "mt.TMsgHeader");
  EXPECT_EQ(mt::TMessage::descriptor()->full_name(), "mt.TMessage");
  EXPECT_EQ(mt::port::TPort().GetTypeName(), "mt.port.TPort");
  EXPECT_EQ(mt::port::TPort::descriptor()->file()->package(), "mt.port");

  mt::port::TPort port;
  port.set_udp_start(60000);
  port.set_udp_count(10);
  port.set_tcp_start(60100);
  port.set_tcp_count(2);
  EXPECT_EQ(Hex(port.SerializeAsString()), "08 E0 D4 03 10 0A 18 C4 D5 03 20 02");
}

}  // namespace
