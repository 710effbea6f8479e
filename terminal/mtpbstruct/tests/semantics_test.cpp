// proto2 behaviour of the generated classes: defaults while absent, presence,
// unknown enumeration numbers and field numbers, bad input, scalar widths and the
// accessor names protoc gives to unusual field names.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/wire_format_lite.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "message.pb.h"
#include "mtpbstruct/mtpbstruct.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"
#include "structdevice.pb.h"
#include "structim.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"
#include "structrest.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::UnknownField;
using google::protobuf::internal::WireFormatLite;

// Wire bytes written field by field, so that a test can send what a peer with a
// different schema would send.
class Wire {
 public:
  // Appends a tag and a varint, and returns itself so that calls chain in wire order. The tag is
  // number << 3 | 0, so Varint(1, 1) gives 08 01. No schema is consulted: undeclared numbers and
  // unlisted enum values go out as they are.
  Wire& Varint(int number, uint64_t value) {
    Out().WriteTag(WireFormatLite::MakeTag(number, WireFormatLite::WIRETYPE_VARINT));
    Out().WriteVarint64(value);
    return *this;
  }
  // Appends tag, length and raw bytes, the layout shared by strings, byte fields and sub-messages.
  // Bytes(1, "0512") gives 0a 04 30 35 31 32, and an empty value still writes its tag and a zero
  // length.
  Wire& Bytes(int number, const std::string& value) {
    Out().WriteTag(WireFormatLite::MakeTag(number, WireFormatLite::WIRETYPE_LENGTH_DELIMITED));
    Out().WriteVarint32(static_cast<uint32_t>(value.size()));
    Out().WriteString(value);
    return *this;
  }
  // Closes the streams before reading data_. The coded stream writes through a buffer obtained
  // from the string, and its destructor hands back the unused tail; without that, data_ could end
  // in surplus bytes. coded_ must go first because it points at raw_.
  std::string str() {
    coded_.reset();
    raw_.reset();
    return data_;
  }

 private:
  // Opens the streams on first use. After str() has closed them, another write opens a new pair,
  // which appends to data_. With no write at all, str() returns an empty string.
  google::protobuf::io::CodedOutputStream& Out() {
    if (!coded_) {
      raw_ = std::make_unique<google::protobuf::io::StringOutputStream>(&data_);
      coded_ = std::make_unique<google::protobuf::io::CodedOutputStream>(raw_.get());
    }
    return *coded_;
  }
  std::string data_;
  // Declared before coded_ so that implicit destruction, which runs in reverse, also ends the
  // coded stream while the stream beneath it still exists.
  std::unique_ptr<google::protobuf::io::StringOutputStream> raw_;
  std::unique_ptr<google::protobuf::io::CodedOutputStream> coded_;
};

// Creates an empty message of a type known only by its full name, such as "mt.TNetAddr". The
// prototype belongs to the factory; New() makes a separate object that the caller owns. An unknown
// name gives null, so callers assert on the result.
std::unique_ptr<Message> NewByName(const std::string& full_name) {
  const Descriptor* type = DescriptorPool::generated_pool()->FindMessageTypeByName(full_name);
  if (type == nullptr) return nullptr;
  return std::unique_ptr<Message>(MessageFactory::generated_factory()->GetPrototype(type)->New());
}

class MtPbStructSemanticsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MtPbStructInit(); }
};

TEST_F(MtPbStructSemanticsTest, EmptyMessagesEncodeToNothingAndReadTheirDefaults) {
  mt::TMtConfInfo conf;
  EXPECT_TRUE(conf.SerializeAsString().empty());
  // Empty input is a valid encoding, since the schema has no required fields; it leaves every
  // field absent.
  ASSERT_TRUE(conf.ParseFromString(""));
  EXPECT_FALSE(conf.has_dual_mode());
  EXPECT_EQ(conf.dual_mode(), mt::MT_DUAL_MODE_EVERYONE);  // explicit default, not 0
  EXPECT_EQ(conf.main_video_res(), mt::emMtResAuto);
  EXPECT_FALSE(conf.has_start_time());
  // Reading an absent sub-message neither creates it nor marks it present. The getter returns the
  // shared default instance, which the equal addresses prove.
  EXPECT_EQ(&conf.start_time(), &mt::TMTTime::default_instance());

  mt::TAudDes aud;
  ASSERT_TRUE(aud.ParseFromString(""));
  EXPECT_EQ(aud.aac_rate(), 96u);
  EXPECT_EQ(aud.format(), mt::emAG711a);
  mt::TAudChanParam aud_chan;
  EXPECT_EQ(aud_chan.aac_bitrate(), 96u);
  EXPECT_TRUE(mt::TVidCapList().active());
  EXPECT_TRUE(mt::TAudCapList().active());

  mt::TNetAddr addr;
  ASSERT_TRUE(addr.ParseFromString(""));
  EXPECT_FALSE(addr.has_ip_type());
  EXPECT_EQ(addr.ip_type(), mt::emIpV4);

  const mt::TPrsParam prs;
  EXPECT_FALSE(prs.enable());
  EXPECT_EQ(prs.first_time_span(), 40u);
  EXPECT_EQ(prs.second_time_span(), 80u);
  EXPECT_EQ(prs.third_time_span(), 160u);
  EXPECT_EQ(prs.reject_time_span(), 200u);
  EXPECT_EQ(prs.send_buf_time_span(), 1000u);
  EXPECT_FALSE(prs.busesmoothsend());

  const mt::TMTMcRSParam mcrs;
  EXPECT_EQ(mcrs.first_time_span(), 40u);
  EXPECT_EQ(mcrs.second_time_span(), 2000u);
  EXPECT_EQ(mcrs.third_time_span(), 0u);
  const mt::TMtBandWidthTest bw;
  EXPECT_TRUE(bw.enable());
  EXPECT_EQ(bw.up(), 0u);

  const mt::TInnerMCRunInfo mc;
  EXPECT_FALSE(mc.mc_is_exist());
  EXPECT_EQ(mc.p2p_pa_handle(), 0u);

  EXPECT_FALSE(mt::TBOOL32().value());
  EXPECT_EQ(mt::TU32().value(), 0u);
  EXPECT_EQ(mt::TString().value(), "");
  EXPECT_TRUE(mt::TMultiStr().SerializeAsString().empty());

  // A field set to its default is present and goes on the wire.
  mt::TPrsParam zero;
  // 0 differs from the declared default of 40. If the encoder left zeros out, the reader would see
  // the field as absent and return 40 instead of the 0 that was set.
  zero.set_first_time_span(0);
  mt::TPrsParam back;
  ASSERT_TRUE(back.ParseFromString(zero.SerializeAsString()));
  EXPECT_TRUE(back.has_first_time_span());
  EXPECT_EQ(back.first_time_span(), 0u);
  mt::TNetAddr v4;
  v4.set_ip_type(mt::emIpV4);
  // Tag 08 is field 1 as a varint, followed by the value 0. The length argument is required, as
  // the literal contains a zero byte at which the plain constructor would stop.
  EXPECT_EQ(v4.SerializeAsString(), std::string("\x08\x00", 2));
}

TEST_F(MtPbStructSemanticsTest, SetEmptyStringIsToldApartFromAbsent) {
  mt::TMtRegistReq req;
  // Sets the presence bit although the content is empty, so the encoder writes the tag and a
  // length of 0, and the reader can tell the two states apart.
  req.set_password("");
  mt::TMtRegistReq back;
  ASSERT_TRUE(back.ParseFromString(req.SerializeAsString()));
  EXPECT_TRUE(back.has_password());
  EXPECT_FALSE(mt::TMtRegistReq().has_password());
}

TEST_F(MtPbStructSemanticsTest, AbsentEnumFieldsReadTheFirstListedValue) {
  EXPECT_EQ(mt::TDeclineInfo().reason(), mt::im_decline_reason_unknown);
  // Shows that absent does not mean 0 here: this enumeration starts at 1, so code that compares
  // against 0 would miss the unset case.
  EXPECT_EQ(mt::TDeclineInfo().reason(), 1);
  EXPECT_EQ(mt::TDCSConnectResult().errorcode(), mt::emConfSuccess);
  EXPECT_EQ(mt::TDCSConnectResult().errorcode(), 1);

  // No message of the schema holds these enumerations; a field of each, declared
  // on top of the generated enum.proto, shows what such a field reads.
  google::protobuf::FileDescriptorProto probe;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(R"pb(
    name: "enum_probe.proto"
    package: "probe"
    dependency: "enum.proto"
    syntax: "proto2"
    message_type {
      name: "Probe"
      field { name: "stack" number: 1 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".mt.EmStackInitFailReason" }
      field { name: "chnl" number: 2 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".mt.EmMtLogChnnlType" }
      field { name: "ntf" number: 3 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".mt.EmMtMcu2MtNtfMsgType" }
    })pb", &probe));
  // The generated pool serves as an underlay: "enum.proto" and its types are found there, while
  // the probe file is added to this local pool alone and does not leak into other tests.
  DescriptorPool pool(DescriptorPool::generated_pool());
  const google::protobuf::FileDescriptor* file = pool.BuildFile(probe);
  // BuildFile returns null when the definition does not resolve, for instance if one of the three
  // enumerations were renamed.
  ASSERT_NE(file, nullptr);
  // The order of declaration matters: the message uses the factory's prototype, and the factory
  // uses the pool's descriptors. Locals are destroyed in reverse, so message, factory and pool go
  // in that order.
  google::protobuf::DynamicMessageFactory factory(&pool);
  const Descriptor* type = file->FindMessageTypeByName("Probe");
  std::unique_ptr<Message> msg(factory.GetPrototype(type)->New());
  const google::protobuf::Reflection* r = msg->GetReflection();

  const FieldDescriptor* stack = type->FindFieldByName("stack");
  EXPECT_FALSE(r->HasField(*msg, stack));
  EXPECT_EQ(r->GetEnum(*msg, stack)->name(), "emH323InitSuccess");
  EXPECT_EQ(r->GetEnumValue(*msg, stack), 1);
  EXPECT_EQ(r->GetEnumValue(*msg, type->FindFieldByName("chnl")), 1);  // emMt_LOGCHL_VIDEO

  // 3 is not a value of EmMtMcu2MtNtfMsgType: the field stays unset.
  ASSERT_TRUE(msg->ParseFromString(Wire().Varint(3, 3).str()));
  // proto2 parsing accepts the input but moves the number to the unknown fields under field number
  // 3, so a caller checking presence sees nothing, and the value can still be recovered.
  EXPECT_FALSE(r->HasField(*msg, type->FindFieldByName("ntf")));
  ASSERT_EQ(r->GetUnknownFields(*msg).field_count(), 1);
  EXPECT_EQ(r->GetUnknownFields(*msg).field(0).varint(), 3u);
}

TEST_F(MtPbStructSemanticsTest, UnknownEnumNumbersLandInTheUnknownFields) {
  const struct {
    const char* message;
    int number;      // field number of the enumeration field
    uint64_t value;  // not listed by its enumeration
  } kCases[] = {
      {"mt.TSysHint", 1, 18},          // EmHintCode
      {"mt.TNMSLogInResult", 2, 4},    // EmNmsLoginResult
      {"mt.TMeetingNotify", 1, 1},     // EmRestMeetingNotifyType
      {"mt.TMeetingnotify", 1, 1},
      {"mt.TDeclineInfo", 4, 0},       // EImDeclineReason starts at 1
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    std::unique_ptr<Message> msg = NewByName(c.message);
    ASSERT_NE(msg, nullptr);
    const std::string bytes = Wire().Varint(c.number, c.value).str();
    ASSERT_TRUE(msg->ParseFromString(bytes));
    const FieldDescriptor* field = msg->GetDescriptor()->FindFieldByNumber(c.number);
    ASSERT_NE(field, nullptr);
    // Guards the table itself: if the field became a plain integer, the value would be stored
    // normally and the checks below would fail for a misleading reason.
    ASSERT_EQ(field->type(), FieldDescriptor::TYPE_ENUM);
    const google::protobuf::Reflection* r = msg->GetReflection();
    EXPECT_FALSE(r->HasField(*msg, field));
    const google::protobuf::UnknownFieldSet& unknown = r->GetUnknownFields(*msg);
    ASSERT_EQ(unknown.field_count(), 1);
    EXPECT_EQ(unknown.field(0).number(), c.number);
    EXPECT_EQ(unknown.field(0).varint(), c.value);
    // The number goes back out under its old tag, so a peer with a newer enumeration loses nothing
    // when the message passes through here.
    EXPECT_EQ(msg->SerializeAsString(), bytes);
  }

  // Repeated: the listed entries stay in the list, in order; the other one is kept
  // aside and written out again.
  mt::TMtSvrListFromSDK list;
  ASSERT_TRUE(list.ParseFromString(
      Wire().Varint(1, mt::emXNU).Varint(1, 999).Varint(1, mt::emAPS).str()));
  // The size counts recognised entries, so it can be smaller than the number of elements sent:
  // three went in, two are listed.
  ASSERT_EQ(list.server_list_size(), 2);
  EXPECT_EQ(list.server_list(0), mt::emXNU);
  EXPECT_EQ(list.server_list(1), mt::emAPS);
  ASSERT_EQ(list.unknown_fields().field_count(), 1);
  EXPECT_EQ(list.unknown_fields().field(0).varint(), 999u);
  // Bytes are kept but not their order. The unknown 999 arrived between the two known entries and
  // leaves after them, because known fields are written first.
  EXPECT_EQ(list.SerializeAsString(),
            Wire().Varint(1, mt::emXNU).Varint(1, mt::emAPS).Varint(1, 999).str());
}

TEST_F(MtPbStructSemanticsTest, UndeclaredFieldNumbersAreKeptAndWrittenOutAgain) {
  const struct {
    const char* message;
    int number;  // a gap in the message's numbering
  } kGaps[] = {
      {"mt.TDCSInviteUsr", 2},         {"mt.TNMSLogInCfg", 5},
      {"mt.TH323Cfg", 6},              {"mt.TVrsRoomState", 9},
      {"mt.TVrsRoomState", 10},        {"mt.TMTCommonTemplate", 3},
      {"mt.TMTAllVideoDecoderParamCfg", 1}, {"mt.TAddrBookRosterList", 1},
      {"mt.TBatchAddContacts", 2},     {"mt.TBatchMoveContacts", 2},
      {"mt.TMtFullLogoParam", 2},      {"mt.TMtMiniVmpParam", 1},
      {"mt.TMtMiniVmpParam", 4},       {"mt.TOneChanDSInfo", 16},
      {"mt.TVidChanParam", 15},        {"mt.TMtCallParam", 22},
      {"mt.TMtCallParam", 23},
  };
  for (const auto& g : kGaps) {
    SCOPED_TRACE(std::string(g.message) + " #" + std::to_string(g.number));
    std::unique_ptr<Message> msg = NewByName(g.message);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->GetDescriptor()->FindFieldByNumber(g.number), nullptr);
    // Tries both a varint and a length-delimited value, as a peer might use either for the missing
    // number. The same message object is reused: ParseFromString clears it first, so the unknown
    // field of the first round does not add to the second.
    for (const std::string& bytes :
         {Wire().Varint(g.number, 7).str(), Wire().Bytes(g.number, "xyz").str()}) {
      ASSERT_TRUE(msg->ParseFromString(bytes));
      // The computed size has to include unknown fields, since serialising relies on it for its
      // buffer and for the lengths of enclosing messages.
      EXPECT_EQ(msg->ByteSizeLong(), bytes.size());
      const google::protobuf::UnknownFieldSet& unknown =
          msg->GetReflection()->GetUnknownFields(*msg);
      ASSERT_EQ(unknown.field_count(), 1);
      EXPECT_EQ(unknown.field(0).number(), g.number);
      EXPECT_EQ(msg->SerializeAsString(), bytes);
    }
  }

  // Beside known fields, and through a copy.
  const std::string bytes = Wire().Bytes(1, "0512").Varint(2, 1).Bytes(3, "").str();
  mt::TDCSInviteUsr usr;
  ASSERT_TRUE(usr.ParseFromString(bytes));
  EXPECT_EQ(usr.confe164(), "0512");
  // Field 3 came with length 0 and still counts as present, even though it follows an undeclared
  // field.
  EXPECT_TRUE(usr.has_confaddr());
  mt::TDCSInviteUsr copy = usr;
  // The copy carries the unknown field along. Input order was 1, 2, 3; output is 1, 3, 2, with the
  // undeclared number behind the known ones, so a byte comparison with the input would fail.
  EXPECT_EQ(copy.SerializeAsString(), Wire().Bytes(1, "0512").Bytes(3, "").Varint(2, 1).str());
}

TEST_F(MtPbStructSemanticsTest, TruncatedOrGarbageInputFailsToParse) {
  // Inputs that are malformed whatever the schema says, so they can be fed to any message type.
  // Explicit lengths keep the zero bytes that several of them contain.
  const std::string kBad[] = {
      std::string("\x0a\x05\x0a\x01", 4),                 // length beyond the end
      std::string("\x0a", 1),                             // tag without a value
      std::string("\x18", 1),                             // varint field without a value
      std::string("\x18\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12),  // varint too long
      std::string("\x00", 1),                             // field number 0
      std::string("\x0e\x00", 2),                         // wire type 6
      std::string("\x0f\x00", 2),                         // wire type 7
      std::string("\x0c", 1),                             // end of a group never started
      std::string("\x2b\x08\x01", 3),                     // group never ended
      std::string("\x0d\x00\x00", 3),                     // fixed32 cut short
      std::string("\xff\xff\xff\xff\x7f", 5),             // tag beyond the largest number
  };
  // The types differ in what field 1 is: a sub-message in TMessage, a varint enum in TNetAddr. The
  // same bytes therefore go through a declared field in one type and through the handling of
  // unknown fields in another, and both must refuse them.
  for (const char* name : {"mt.TMessage", "mt.TMtCreateConfParam", "mt.TNetAddr", "mt.TU32"}) {
    std::unique_ptr<Message> msg = NewByName(name);
    ASSERT_NE(msg, nullptr);
    // A failed parse may leave part of the input in the message; reusing it is fine because the
    // next ParseFromString starts by clearing.
    for (const std::string& bytes : kBad) {
      EXPECT_FALSE(msg->ParseFromString(bytes))
          << name << " accepted " << testing::PrintToString(bytes);
    }
  }
  // A header whose length runs past the end of the envelope's own field.
  mt::TMessage envelope;
  // The outer field holds 3 bytes, 0a 05 41. Inside, a length of 5 is announced with one byte
  // left, so the outer length is correct and it is the nested parse that has to fail.
  EXPECT_FALSE(envelope.ParseFromString(std::string("\x0a\x03\x0a\x05\x41", 5)));
  // A whole header, then a body cut off after its tag.
  EXPECT_FALSE(envelope.ParseFromString(std::string("\x0a\x03\x0a\x01\x41\x12", 6)));
}

TEST_F(MtPbStructSemanticsTest, ScalarWidthsSurviveTheWire) {
  mt::TU8 u8;
  u8.set_value(300);  // no narrowing to 8 bits
  mt::TU8 u8_back;
  ASSERT_TRUE(u8_back.ParseFromString(u8.SerializeAsString()));
  EXPECT_EQ(u8_back.value(), 300u);

  mt::TS32 s32;
  s32.set_value(-1);
  const std::string s32_bytes = s32.SerializeAsString();
  // A negative 32-bit value is sign-extended to 64 bits before encoding, and 64 bits at 7 per byte
  // take ten bytes. Small negative numbers are thus the longest to send.
  EXPECT_EQ(s32_bytes.size(), 11u);  // tag and a ten-byte varint
  mt::TS32 s32_back;
  ASSERT_TRUE(s32_back.ParseFromString(s32_bytes));
  EXPECT_EQ(s32_back.value(), -1);

  mt::TStackHandle handles;
  // Bit 40 lies outside 32 bits, so a handle cut to 32 bits anywhere on the way would come back as
  // 0. The braces make the shift a 64-bit one.
  handles.set_call(int64_t{1} << 40);
  handles.set_app_ras(std::numeric_limits<int64_t>::min());
  mt::TStackHandle handles_back;
  ASSERT_TRUE(handles_back.ParseFromString(handles.SerializeAsString()));
  EXPECT_EQ(handles_back.call(), int64_t{1} << 40);
  EXPECT_EQ(handles_back.app_ras(), std::numeric_limits<int64_t>::min());

  mt::TMTQueryPortrait portrait;
  // The top bit is set, so the value exceeds the signed 64-bit maximum and would come back changed
  // from a field that held less than the full unsigned range.
  portrait.set_requestpointer(0xFEDCBA9876543210ull);
  mt::TMTQueryPortrait portrait_back;
  ASSERT_TRUE(portrait_back.ParseFromString(portrait.SerializeAsString()));
  EXPECT_EQ(portrait_back.requestpointer(), 0xFEDCBA9876543210ull);

  mt::TMtAddLogoParam logo;
  logo.set_xposrate(0.25f);
  // 0d is field 1 with wire type 5. 0.25f has the bit pattern 0x3E800000, sent with the lowest
  // byte first as 00 00 80 3e.
  EXPECT_EQ(logo.SerializeAsString(), std::string("\x0d\x00\x00\x80\x3e", 5));  // fixed32

  mt::TDCSWbPoint point;
  point.set_posx(-5);
  point.set_posy(-7);
  mt::TDCSWbPoint point_back;
  ASSERT_TRUE(point_back.ParseFromString(point.SerializeAsString()));
  EXPECT_EQ(point_back.posx(), -5);
  EXPECT_EQ(point_back.posy(), -7);

  mt::TNetAddr addr;
  // Starts with a zero byte to show that the content is carried by length and not ended by a
  // terminator.
  addr.set_ip_v6(std::string("\x00\x01\x00\x00", 4));
  mt::TNetAddr addr_back;
  ASSERT_TRUE(addr_back.ParseFromString(addr.SerializeAsString()));
  EXPECT_EQ(addr_back.ip_v6(), std::string("\x00\x01\x00\x00", 4));

  // Repeated scalars are unpacked: one tag per element.
  mt::TMultiU32 values;
  values.add_values(1);
  values.add_values(2);
  // The packed form of the same list would be 0a 02 01 02, a single tag with a length.
  EXPECT_EQ(values.SerializeAsString(), std::string("\x08\x01\x08\x02", 4));
}

TEST_F(MtPbStructSemanticsTest, DeclarationOrderIsNotEncodingOrder) {
  mt::TMTUsedPort used;
  used.set_name("a");
  used.set_port(5);
  // port is field 1 and gives 08 05; name is field 2 and gives 12 01 61. The encoder goes by field
  // number, whatever the order of the setters or of the declaration.
  EXPECT_EQ(used.SerializeAsString(), std::string("\x08\x05\x12\x01\x61", 5));
  EXPECT_EQ(used.GetDescriptor()->field(0)->name(), "name");
}

// Accessors are protoc's usual ones: lower case, and a trailing underscore for a
// C++ keyword; reflection and debug output keep the names as the schema spells them.
TEST_F(MtPbStructSemanticsTest, UnusualFieldNamesKeepTheirSpellingInReflection) {
  // "auto" is a keyword, so the generated setter and getter are set_auto_ and auto_, while the
  // descriptor and the printed text keep the plain name.
  mt::TDNSParam dns;
  dns.set_auto_(true);
  dns.add_dnslist(0x7f000001);
  EXPECT_TRUE(dns.auto_());
  EXPECT_NE(dns.GetDescriptor()->FindFieldByName("auto"), nullptr);
  // 0x7f000001 prints in decimal as 2130706433. Fields print by field number, not in the order
  // they were set: auto was set first here and comes last.
  EXPECT_EQ(dns.ShortDebugString(), "dnsList: 2130706433 auto: true");

  mt::TMTVideoInOutPortModeList ports;
  // add_ returns a pointer to the new element, which stays owned by the list, so it can be filled
  // in the same expression.
  ports.add_tinportmode()->set_emvideoinport(mt::emMtVidHDMI1);
  EXPECT_EQ(ports.ShortDebugString(), "tInPortMode { emVideoInPort: emMtVidHDMI1 }");

  mt::TMTBrdInfo brd;
  brd.set_brd_id(1);
  brd.set_cpunum(2);
  brd.set_layer(-1);
  EXPECT_EQ(brd.ShortDebugString(), "brd_id: 1 layer: -1 CpuNum: 2");

  mt::TMTAPIVersionType api;
  // _MIN merely supplies a number that the enumeration lists; the test is about the field's name,
  // not its value.
  api.set_apitype(mt::EmAPIVersionType_MIN);
  EXPECT_NE(api.GetDescriptor()->FindFieldByName("APIType"), nullptr);
  // Descriptor lookups are case-sensitive: the lower-case form exists as a C++ accessor but is not
  // a name that reflection knows.
  EXPECT_EQ(api.GetDescriptor()->FindFieldByName("apitype"), nullptr);

  // Names in mixed case or with irregular underscores. Code that finds fields by name, or reads
  // text output, depends on the exact spelling, while the C++ accessors would look the same after
  // a change of case.
  const std::pair<const char*, const char*> kSpelled[] = {
      {"mt.TPrsParam", "bUseSmoothSend"},
      {"mt.TAudEncStatistic", "Audio_Enc_Start"},
      {"mt.TMultiVMPMemParam", "vmp_memParams"},
      {"mt.TAudInputState", "emAudInputType"},
      {"mt.TMTServerAddress", "Domain"},
      {"mt.TMtH323Cfg", "EnableH239"},
      {"mt.TMTRecordStateInfo", "CurrentProgress"},
      {"mt.TCacheP2PMsg", "contextId"},
      {"mt.TPPPoEState", "mDnsServer1"},
      {"mt.TMTBannerInfo", "TextAlign"},
  };
  for (const auto& [message, field] : kSpelled) {
    const Descriptor* type = DescriptorPool::generated_pool()->FindMessageTypeByName(message);
    ASSERT_NE(type, nullptr) << message;
    EXPECT_NE(type->FindFieldByName(field), nullptr) << message << "." << field;
  }
  mt::TMtH323Cfg h323;
  h323.set_enableh239(true);
  // The setter is all lower case, yet the text shows EnableH239, so the printed name comes from
  // the descriptor and not from the accessor.
  EXPECT_EQ(h323.ShortDebugString(), "EnableH239: true");
}

}  // namespace
