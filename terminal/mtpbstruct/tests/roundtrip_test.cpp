// Every message, with every field set, comes out of encoding and decoding
// unchanged.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "mtpbstruct/mtpbstruct.h"
#include "structconf.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::Reflection;

// Sets every field to a value that differs from its default and from its
// neighbours; lists get two entries, nested messages are filled to a fixed depth
// (below that they are set but empty).
void Fill(Message* msg, int depth) {
  const Descriptor* type = msg->GetDescriptor();
  const Reflection* r = msg->GetReflection();
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* f = type->field(i);
    const int n = f->number();
    const int count = f->is_repeated() ? 2 : 1;
    for (int k = 0; k < count; ++k) {
      const int v = n * 7 + k + 1;
      switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
          f->is_repeated() ? r->AddInt32(msg, f, -v) : r->SetInt32(msg, f, -v);
          break;
        case FieldDescriptor::CPPTYPE_INT64:
          f->is_repeated() ? r->AddInt64(msg, f, -(int64_t{v} << 33))
                           : r->SetInt64(msg, f, -(int64_t{v} << 33));
          break;
        case FieldDescriptor::CPPTYPE_UINT32:
          f->is_repeated() ? r->AddUInt32(msg, f, 0x80000000u + v) : r->SetUInt32(msg, f, 0x80000000u + v);
          break;
        case FieldDescriptor::CPPTYPE_UINT64:
          f->is_repeated() ? r->AddUInt64(msg, f, (uint64_t{1} << 63) + v)
                           : r->SetUInt64(msg, f, (uint64_t{1} << 63) + v);
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          f->is_repeated() ? r->AddBool(msg, f, k == 0) : r->SetBool(msg, f, !f->default_value_bool());
          break;
        case FieldDescriptor::CPPTYPE_FLOAT:
          f->is_repeated() ? r->AddFloat(msg, f, v + 0.5f) : r->SetFloat(msg, f, v + 0.5f);
          break;
        case FieldDescriptor::CPPTYPE_STRING: {
          std::string s = f->name() + std::to_string(v);
          if (f->type() == FieldDescriptor::TYPE_BYTES) s += std::string("\0\xff", 2);
          f->is_repeated() ? r->AddString(msg, f, s) : r->SetString(msg, f, s);
          break;
        }
        case FieldDescriptor::CPPTYPE_ENUM: {
          const auto* e = f->enum_type();
          const auto* value = e->value((e->value_count() - 1 - k + e->value_count()) % e->value_count());
          f->is_repeated() ? r->AddEnum(msg, f, value) : r->SetEnum(msg, f, value);
          break;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE: {
          Message* sub = f->is_repeated() ? r->AddMessage(msg, f) : r->MutableMessage(msg, f);
          if (depth > 0) Fill(sub, depth - 1);
          break;
        }
        default:
          ADD_FAILURE() << "type not in the schema: " << f->full_name();
      }
    }
  }
}

void ExpectRoundTrip(const Message& original) {
  const std::string bytes = original.SerializeAsString();
  std::unique_ptr<Message> back(original.New());
  ASSERT_TRUE(back->ParseFromString(bytes)) << original.GetTypeName();
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(original, *back))
      << original.GetTypeName();
  EXPECT_EQ(back->GetReflection()->GetUnknownFields(*back).field_count(), 0)
      << original.GetTypeName();
  EXPECT_EQ(back->SerializeAsString(), bytes) << original.GetTypeName();
}

class MtPbStructRoundTripTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MtPbStructInit(); }
};

TEST_F(MtPbStructRoundTripTest, EveryMessageWithEveryFieldSet) {
  for (const char* file_name :
       {"message.proto", "structmp.proto", "structdevice.proto", "structcommon.proto",
        "structrest.proto", "structcontacts.proto", "structbase.proto", "structnet.proto",
        "structcfg.proto", "structim.proto", "structdcs.proto", "port.proto", "structconf.proto",
        "structagent.proto"}) {
    const FileDescriptor* file = DescriptorPool::generated_pool()->FindFileByName(file_name);
    ASSERT_NE(file, nullptr) << file_name;
    for (int i = 0; i < file->message_type_count(); ++i) {
      const Descriptor* type = file->message_type(i);
      std::unique_ptr<Message> msg(MessageFactory::generated_factory()->GetPrototype(type)->New());
      Fill(msg.get(), 1);
      std::vector<const FieldDescriptor*> set;
      msg->GetReflection()->ListFields(*msg, &set);
      EXPECT_EQ(static_cast<int>(set.size()), type->field_count()) << type->full_name();
      ExpectRoundTrip(*msg);
    }
  }
}

TEST_F(MtPbStructRoundTripTest, FullConferenceToCreate) {
  mt::TMtCreateConfParam conf;
  ASSERT_EQ(conf.GetDescriptor()->field_count(), 49);
  Fill(&conf, 3);
  std::vector<const FieldDescriptor*> set;
  conf.GetReflection()->ListFields(conf, &set);
  EXPECT_EQ(set.size(), 49u);
  ExpectRoundTrip(conf);

  // The repeated uint32 lists are unpacked: one tag per element.
  for (int i = 0; i < conf.GetDescriptor()->field_count(); ++i) {
    const FieldDescriptor* f = conf.GetDescriptor()->field(i);
    if (f->is_repeated() && f->cpp_type() == FieldDescriptor::CPPTYPE_UINT32) {
      mt::TMtCreateConfParam one;
      one.GetReflection()->AddUInt32(&one, f, 1);
      one.GetReflection()->AddUInt32(&one, f, 2);
      std::string tag;  // varint of (number << 3), wire type 0
      for (uint32_t t = static_cast<uint32_t>(f->number()) << 3; ; t >>= 7) {
        if (t < 0x80) { tag += static_cast<char>(t); break; }
        tag += static_cast<char>((t & 0x7f) | 0x80);
      }
      EXPECT_EQ(one.SerializeAsString(), tag + '\x01' + tag + '\x02') << f->name();
    }
  }
}

// Gaps in the numbering stay on the wire exactly as declared.
TEST_F(MtPbStructRoundTripTest, FieldNumbersWithGapsTravelAsDeclared) {
  mt::TOneChanDSInfo ds;
  mt::TVidChanParam vid;
  mt::TMtCallParam call;
  mt::TMtMiniVmpParam vmp;
  for (Message* m : std::initializer_list<Message*>{&ds, &vid, &call, &vmp}) {
    Fill(m, 0);
    google::protobuf::UnknownFieldSet seen;
    ASSERT_TRUE(seen.ParseFromString(m->SerializeAsString()));
    for (int i = 0; i < seen.field_count(); ++i) {
      EXPECT_NE(m->GetDescriptor()->FindFieldByNumber(seen.field(i).number()), nullptr)
          << m->GetTypeName() << " #" << seen.field(i).number();
    }
  }
  EXPECT_EQ(ds.GetDescriptor()->FindFieldByNumber(16), nullptr);
  EXPECT_NE(ds.GetDescriptor()->FindFieldByNumber(20), nullptr);
  EXPECT_NE(vid.GetDescriptor()->FindFieldByNumber(20), nullptr);
  EXPECT_NE(call.GetDescriptor()->FindFieldByNumber(24), nullptr);
  EXPECT_EQ(vmp.GetDescriptor()->field(0)->number(), 2);
}

}  // namespace
