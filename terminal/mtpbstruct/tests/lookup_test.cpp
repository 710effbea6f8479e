// Creation by full name, as the envelope codec does it. This file includes no
// generated header on purpose: the schema files must be there through
// MtPbStructInit alone.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mtpbstruct/mtpbstruct.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;

constexpr const char* kSchemaFiles[] = {
    "message.proto",  "structmp.proto",  "structdevice.proto", "structcommon.proto",
    "structrest.proto", "structcontacts.proto", "structbase.proto", "structnet.proto",
    "structcfg.proto", "enum.proto",      "structim.proto",    "structdcs.proto",
    "port.proto",     "structconf.proto", "structagent.proto",
};

std::vector<std::string> ReadNames() {
  std::vector<std::string> names;
  std::ifstream in(MTPB_MESSAGE_NAMES_FILE);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

class MtPbStructLookupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MtPbStructInit(); }
};

TEST_F(MtPbStructLookupTest, EveryFullNameCreatesAnEmptyMessageOfThatType) {
  const std::vector<std::string> names = ReadNames();
  ASSERT_EQ(names.size(), 769u) << "cannot read " << MTPB_MESSAGE_NAMES_FILE;
  ASSERT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

  const DescriptorPool* pool = DescriptorPool::generated_pool();
  MessageFactory* factory = MessageFactory::generated_factory();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Descriptor* type = pool->FindMessageTypeByName(name);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->full_name(), name);
    const Message* prototype = factory->GetPrototype(type);
    ASSERT_NE(prototype, nullptr);
    std::unique_ptr<Message> msg(prototype->New());
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->GetDescriptor(), type);
    EXPECT_EQ(msg->GetTypeName(), name);
    EXPECT_EQ(msg->ByteSizeLong(), 0u);
    EXPECT_TRUE(msg->SerializeAsString().empty());
  }
}

// The list and the schema agree both ways: no file declares a message the list
// lacks.
TEST_F(MtPbStructLookupTest, SchemaFilesDeclareExactlyTheListedMessages) {
  const std::vector<std::string> listed = ReadNames();
  std::set<std::string> declared;
  for (const char* file_name : kSchemaFiles) {
    const FileDescriptor* file = DescriptorPool::generated_pool()->FindFileByName(file_name);
    ASSERT_NE(file, nullptr) << file_name;
    for (int i = 0; i < file->message_type_count(); ++i) {
      declared.insert(file->message_type(i)->full_name());
    }
  }
  EXPECT_EQ(declared, std::set<std::string>(listed.begin(), listed.end()));
}

TEST_F(MtPbStructLookupTest, NamesOutsideTheSchemaFindNothing) {
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  const struct {
    const char* name;
    bool found;
  } cases[] = {
      {"mt.port.TPort", true},
      {"mt.TPort", false},        // TPort lives only in mt.port
      {"TMsgHeader", false},      // the package is part of the name
      {"mt.TMsgHeader", true},
      {"mt.tmsgheader", false},   // names are case-sensitive
      {"mt.EmMtCallState", false},  // an enumeration, not a message
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pool->FindMessageTypeByName(c.name) != nullptr, c.found) << '"' << c.name << '"';
  }
}

// Names that differ only in case are distinct types.
TEST_F(MtPbStructLookupTest, NamesDifferingInCaseAreDistinctTypes) {
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  const std::pair<const char*, const char*> pairs[] = {
      {"mt.TMeetingnotify", "mt.TMeetingNotify"},
      {"mt.TMTRoomIDs", "mt.TMTRoomids"},
  };
  for (const auto& [a, b] : pairs) {
    const Descriptor* da = pool->FindMessageTypeByName(a);
    const Descriptor* db = pool->FindMessageTypeByName(b);
    ASSERT_NE(da, nullptr) << a;
    ASSERT_NE(db, nullptr) << b;
    EXPECT_NE(da, db);
    std::unique_ptr<Message> ma(MessageFactory::generated_factory()->GetPrototype(da)->New());
    EXPECT_EQ(ma->GetTypeName(), a);
  }
}

// In a child process, since shutdown ends protobuf for the whole process.
TEST(MtPbStructShutdownTest, InitAndShutdownMayBeRepeated) {
  EXPECT_EXIT(
      {
        MtPbStructInit();
        MtPbStructInit();
        const Descriptor* type = DescriptorPool::generated_pool()->FindMessageTypeByName("mt.TMessage");
        if (type == nullptr) std::exit(1);
        std::unique_ptr<Message> msg(MessageFactory::generated_factory()->GetPrototype(type)->New());
        if (!msg->ParseFromString(std::string("\x0a\x03\x0a\x01\x41", 5))) std::exit(2);
        msg.reset();
        MtPbStructShutdown();
        MtPbStructShutdown();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
