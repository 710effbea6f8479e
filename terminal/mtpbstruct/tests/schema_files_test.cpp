// The shape of the fifteen schema files as the runtime sees them, read from the
// generated descriptors.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enum.pb.h"
#include "mtpbstruct/mtpbstruct.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// The expected shape of one schema file. The integer columns count what the file itself declares:
// message types, the sum of field_count() over those messages, and enums. Imported files add
// nothing to them.
struct FileRow {
  const char* file;
  const char* package;
  // Compared as a whole vector against dependency(0), dependency(1) and so on, so the names must
  // stand in the order of the file's import statements; the same names in another order fail.
  std::vector<std::string> imports;
  int messages;
  int fields;
  int enums;
  // A non-empty value also means that the file must carry java_package; an empty one means that
  // neither Java option may be set.
  const char* java_outer_classname;  // "" for the files without options
};

// In the order in which the files' static initialisers run.
const FileRow kFiles[] = {
    {"message.proto", "mt", {}, 3, 9, 0, "MessagePB"},
    {"structmp.proto", "mt", {"enum.proto", "structcommon.proto", "structcfg.proto"}, 44, 165, 0, ""},
    {"structdevice.proto", "mt", {"enum.proto"}, 15, 54, 0, "DevicePB"},
    {"structcommon.proto", "mt", {"enum.proto"}, 37, 136, 0, "StructCommonPB"},
    {"structrest.proto", "mt", {"enum.proto", "structcommon.proto", "structim.proto"}, 188, 1267, 0, ""},
    {"structcontacts.proto", "mt", {"enum.proto", "structcommon.proto"}, 8, 30, 0, ""},
    {"structbase.proto", "mt", {"enum.proto"}, 14, 14, 0, "BasePB"},
    {"structnet.proto", "mt", {"enum.proto", "structcommon.proto"}, 35, 151, 0, "NetManagePB"},
    {"structcfg.proto", "mt",
     {"enum.proto", "structcommon.proto", "structbase.proto", "structconf.proto"}, 167, 643, 0,
     "StructCfgPB"},
    {"enum.proto", "mt", {}, 0, 0, 248, "EnumPB"},
    {"structim.proto", "mt", {"enum.proto"}, 75, 379, 0, ""},
    {"structdcs.proto", "mt", {"enum.proto"}, 57, 219, 0, ""},
    {"port.proto", "mt.port", {}, 1, 4, 0, ""},
    {"structconf.proto", "mt", {"enum.proto", "structcommon.proto"}, 106, 554, 0, "StructConfPB"},
    {"structagent.proto", "mt", {"enum.proto", "structcommon.proto", "structcfg.proto"}, 19, 66, 0,
     ""},
};

// Looks the file up in the pool that holds the descriptors linked into the binary. The pool owns
// the result, so callers must not delete it. A name that is not registered gives null, which is
// why callers assert before using the pointer.
const FileDescriptor* File(const char* name) {
  return DescriptorPool::generated_pool()->FindFileByName(name);
}

class MtPbStructFilesTest : public ::testing::Test {
 protected:
  // gtest calls this once, before the first test of the suite, so the tests do their descriptor
  // lookups after the library's own init call.
  static void SetUpTestSuite() { MtPbStructInit(); }
};

// Checks each row against its descriptor, then the sums over all rows. The sums catch a row that
// was dropped from the table, which the loop alone would not notice.
TEST_F(MtPbStructFilesTest, CountsPackagesImportsAndOptionsPerFile) {
  int messages = 0, fields = 0, enums = 0;
  for (const FileRow& row : kFiles) {
    // Adds the file name to any failure reported inside this iteration; the EXPECT lines below
    // would otherwise not say which row they belong to.
    SCOPED_TRACE(row.file);
    const FileDescriptor* file = File(row.file);
    // A fatal failure leaves the whole test, so later rows and the totals are not checked once a
    // file cannot be found.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->package(), row.package);
    // A .proto without a syntax statement is also reported as proto2, so this does not prove that
    // the statement is written out.
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);

    std::vector<std::string> imports;
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    EXPECT_EQ(imports, row.imports);
    EXPECT_EQ(file->public_dependency_count(), 0);
    EXPECT_EQ(file->weak_dependency_count(), 0);

    int file_fields = 0;
    for (int i = 0; i < file->message_type_count(); ++i) {
      const Descriptor* m = file->message_type(i);
      file_fields += m->field_count();
      // With no nested types, the top-level loop sees every message of the file, and the counts
      // below are complete. It also rules out map fields, since protoc turns each of those into a
      // nested entry message.
      EXPECT_EQ(m->nested_type_count(), 0) << m->full_name();
      EXPECT_EQ(m->enum_type_count(), 0) << m->full_name();
      EXPECT_EQ(m->extension_range_count(), 0) << m->full_name();
      EXPECT_EQ(m->oneof_decl_count(), 0) << m->full_name();
    }
    EXPECT_EQ(file->message_type_count(), row.messages);
    EXPECT_EQ(file_fields, row.fields);
    EXPECT_EQ(file->enum_type_count(), row.enums);
    EXPECT_EQ(file->extension_count(), 0);
    EXPECT_EQ(file->service_count(), 0);

    const google::protobuf::FileOptions& options = file->options();
    // Tests the first character: '\0' means an empty string, and the two value checks are skipped.
    // The presence check further down still covers those rows.
    if (*row.java_outer_classname) {
      EXPECT_EQ(options.java_package(), "com.veltrix.mt.netmanage.protobuf");
      EXPECT_EQ(options.java_outer_classname(), row.java_outer_classname);
    }
    // Nothing else: the only options set are the two Java ones.
    google::protobuf::FileOptions others = options;
    // options() is a const reference, so the clearing is done on a copy. What remains must encode
    // to zero bytes, and since the size includes unknown fields, a custom option this binary does
    // not know would show up here too.
    others.clear_java_package();
    others.clear_java_outer_classname();
    EXPECT_EQ(others.ByteSizeLong(), 0u) << others.ShortDebugString();
    // Checks both directions: true is expected for message.proto, which has "MessagePB", and false
    // for structmp.proto, whose column is empty.
    EXPECT_EQ(options.has_java_package(), *row.java_outer_classname != '\0');

    messages += file->message_type_count();
    fields += file_fields;
    enums += file->enum_type_count();
  }
  // These equal the column sums of kFiles, so a change to the schema needs both the row and the
  // total updated. For enums the sum is simply the 248 of enum.proto, as the other rows have 0.
  EXPECT_EQ(messages, 769);
  EXPECT_EQ(fields, 3691);
  EXPECT_EQ(enums, 248);
}

// Walks every field of every file once.
template <typename Fn>
void ForEachField(Fn fn) {
  // The ASSERT below needs a function returning void, and on failure it leaves just this helper:
  // the calling test carries on after the call. A caller that accumulates a result therefore sees
  // a partial one.
  for (const FileRow& row : kFiles) {
    const FileDescriptor* file = File(row.file);
    ASSERT_NE(file, nullptr) << row.file;
    for (int i = 0; i < file->message_type_count(); ++i) {
      const Descriptor* m = file->message_type(i);
      // Visits fields in declaration order, file by file. Nested messages are not descended into;
      // that loses nothing as long as the per-file test finds none.
      for (int j = 0; j < m->field_count(); ++j) fn(m->field(j));
    }
  }
}

// Renders a default as text so that one table can hold numbers, booleans and enum names. Each
// default_value_* accessor is meant for its own cpp type, hence the switch. A type not handled
// here yields "?", which fails the comparison; a new default of, say, string type needs its own
// case.
std::string DefaultText(const FieldDescriptor* f) {
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_UINT32: return std::to_string(f->default_value_uint32());
    case FieldDescriptor::CPPTYPE_BOOL: return f->default_value_bool() ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM: return f->default_value_enum()->name();
    default: return "?";
  }
}

// Works in two directions: the table proves that the listed defaults exist with the right value,
// and the count at the end proves that there are no others.
TEST_F(MtPbStructFilesTest, ExactlyTheTwentyTwoExplicitDefaults) {
  const struct {
    const char* message;
    const char* field;
    const char* value;
  } kDefaults[] = {
      {"mt.TAudDes", "aac_rate", "96"},
      {"mt.TVidCapList", "active", "true"},
      {"mt.TAudCapList", "active", "true"},
      {"mt.TAudChanParam", "aac_bitrate", "96"},
      {"mt.TMtConfInfo", "dual_mode", "MT_DUAL_MODE_EVERYONE"},
      {"mt.TInnerMCRunInfo", "mc_is_exist", "false"},
      {"mt.TInnerMCRunInfo", "mc_is_active", "false"},
      {"mt.TInnerMCRunInfo", "mc_is_inconf", "false"},
      {"mt.TInnerMCRunInfo", "p2p_pa_handle", "0"},
      {"mt.TNetAddr", "ip_type", "emIpV4"},
      {"mt.TPrsParam", "first_time_span", "40"},
      {"mt.TPrsParam", "second_time_span", "80"},
      {"mt.TPrsParam", "third_time_span", "160"},
      {"mt.TPrsParam", "reject_time_span", "200"},
      {"mt.TPrsParam", "send_buf_time_span", "1000"},
      {"mt.TMtBandWidthTest", "enable", "true"},
      {"mt.TMtBandWidthTest", "up", "0"},
      {"mt.TMtBandWidthTest", "down", "0"},
      {"mt.TMTMcRSParam", "first_time_span", "40"},
      {"mt.TMTMcRSParam", "second_time_span", "2000"},
      {"mt.TMTMcRSParam", "third_time_span", "0"},
      {"mt.TMTMcRSParam", "reject_time_span", "0"},
  };
  for (const auto& d : kDefaults) {
    const Descriptor* m = DescriptorPool::generated_pool()->FindMessageTypeByName(d.message);
    ASSERT_NE(m, nullptr) << d.message;
    const FieldDescriptor* f = m->FindFieldByName(d.field);
    ASSERT_NE(f, nullptr) << d.message << "." << d.field;
    // Needed beside the value check: an explicit default of 0 or false reads the same as no
    // default at all. For p2p_pa_handle the text "0" would match even if the schema had lost its
    // default clause.
    EXPECT_TRUE(f->has_default_value()) << d.message << "." << d.field;
    EXPECT_EQ(DefaultText(f), d.value) << d.message << "." << d.field;
  }
  int explicit_defaults = 0;
  // The bool adds 1 or 0 to the counter captured by reference.
  ForEachField([&](const FieldDescriptor* f) { explicit_defaults += f->has_default_value(); });
  // Must equal the number of rows in kDefaults. A default added to the schema alone makes this 23
  // while the loop above still passes.
  EXPECT_EQ(explicit_defaults, 22);
}

// proto2 semantics: optional and repeated only, unpacked lists, and an enumeration
// field without an explicit default reads as the first value listed.
TEST_F(MtPbStructFilesTest, LabelsPackingAndEnumDefaultsFollowProto2) {
  ForEachField([](const FieldDescriptor* f) {
    SCOPED_TRACE(f->full_name());
    EXPECT_FALSE(f->is_required());
    // Packing would change the bytes sent for a repeated scalar, from one tag per element to a
    // single length-delimited block.
    EXPECT_FALSE(f->is_packed());
    // Zero bytes of options means that no field option is set, so a field marked deprecated would
    // fail here as well.
    EXPECT_EQ(f->options().ByteSizeLong(), 0u);
    // Leaves the lambda for this field, not the walk. Repeated fields have no presence and no
    // default, so the checks below do not apply to them.
    if (f->is_repeated()) return;
    EXPECT_TRUE(f->has_presence());
    // Fields with an explicit default are left out because theirs may be another value:
    // TMtConfInfo.dual_mode defaults to MT_DUAL_MODE_EVERYONE, which stands at index 1 of its
    // enumeration.
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM && !f->has_default_value()) {
      // value(0) is the first in declaration order, not the one with the lowest number. Comparing
      // pointers is enough, since a pool holds one descriptor per enum value.
      EXPECT_EQ(f->default_value_enum(), f->enum_type()->value(0));
    }
  });
}

// A few values by hand, where the numbering is irregular.
TEST_F(MtPbStructFilesTest, EnumerationValuesKeepTheirNumbersAndOrder) {
  const struct {
    const char* enumeration;
    // Position in the declaration, counted from 0, as opposed to the number sent on the wire. In
    // EmHintCode index 18 has number 30; in EmFeccPTFZRequest index 10 has number 4, lower than
    // the 128 at index 1.
    int index;
    const char* value;
    int number;
  } kValues[] = {
      {"EmHintCode", 0, "emHintBegin", 0},
      {"EmHintCode", 18, "emBePolledNext", 30},
      {"EmStackInitFailReason", 0, "emH323InitSuccess", 1},
      {"EmStackInitFailReason", 12, "emH323PxyClient_Running", 50},
      {"EmH264AdditionalModes", 1, "emModeRCD0", 64},
      {"EmH264AdditionalModes", 3, "emModeSHP", 16},
      {"EmFeccPTFZRequest", 1, "emFeccPanLeft", 128},
      {"EmFeccPTFZRequest", 2, "emFeccPanRight", 192},
      {"EmFeccPTFZRequest", 10, "emFeccBrightnessDown", 4},
      {"EmMtResolution", 59, "emMtVResEnd", 100},
      {"EmMtVidLabel", 1, "emPcStreamVidLab", 20},
      {"EmMtAudLabel", 0, "emAudLabBegin", 0},
      {"EmMtModel", 4, "emNimboAndroidPad", 7},
      {"EmMtClarity", 0, "EmMt_HD_MODE", 1},
      {"EmMtDualMode", 1, "MT_DUAL_MODE_EVERYONE", 1},
  };
  const FileDescriptor* file = File("enum.proto");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->enum_type(0)->name(), "EmHintCode");
  for (const auto& v : kValues) {
    // A lookup through the file takes the bare name, without the "mt." prefix that the pool
    // lookups in the other tests need.
    const EnumDescriptor* e = file->FindEnumTypeByName(v.enumeration);
    ASSERT_NE(e, nullptr) << v.enumeration;
    // Keeps value(index) within range; a shortened enumeration then fails here instead of reading
    // past its values.
    ASSERT_LT(v.index, e->value_count()) << v.enumeration;
    EXPECT_EQ(e->value(v.index)->name(), v.value) << v.enumeration;
    EXPECT_EQ(e->value(v.index)->number(), v.number) << v.enumeration;
  }
  // The generated _MAX is the value with the largest number, not the last one listed:
  // emFeccPanRight is 192 at index 2, although the enumeration goes on to at least index 10.
  EXPECT_EQ(mt::EmMtResolution_MAX, mt::emMtVResEnd);
  EXPECT_EQ(mt::EmFeccPTFZRequest_MAX, mt::emFeccPanRight);
  EXPECT_TRUE(mt::EmHintCode_IsValid(30));
  // 18 is the index of emBePolledNext, not its number. Numbers in the gap are not valid even
  // though they lie between the smallest and the largest.
  EXPECT_FALSE(mt::EmHintCode_IsValid(18));
}

// The first-use build resolves every field type across files.
TEST_F(MtPbStructFilesTest, FieldsDeclaredOutOfOrderAndAcrossFilesResolve) {
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  const struct {
    const char* message;
    // When this is empty, any field of the message may carry the type; otherwise the named field
    // must.
    const char* field;
    const char* type;
  } kRefs[] = {
      {"mt.TMTChrmanPollScheme", "scheme", "mt.TMtPollInfo"},             // structconf
      {"mt.TMTUpgradeNetParam", "proxy_info", "mt.TMTNexSock5Proxy"},     // declared later
      {"mt.TMTAllPreSetNameInfoCfg", "", "mt.TMTPreSetNameInfo"},         // declared later
      {"mt.TWifiWorkMode", "", "mt.TWifiApConfiguration"},                // declared later
      {"mt.TMTVideoInOutPortModeList", "tInPortMode", "mt.TMTVidInPortMode"},  // structcfg
      {"mt.TMTRecordSearch", "record", "mt.TMTCallRecord"},
      {"mt.TMTConfVMPInfo", "", "mt.TMTVMtNameStyle"},
  };
  for (const auto& r : kRefs) {
    SCOPED_TRACE(r.message);
    const Descriptor* m = pool->FindMessageTypeByName(r.message);
    ASSERT_NE(m, nullptr);
    bool found = false;
    for (int i = 0; i < m->field_count(); ++i) {
      const FieldDescriptor* f = m->field(i);
      // The first operand is false for an empty name, so no field is skipped in that case.
      if (*r.field && f->name() != r.field) continue;
      // message_type() is null for scalar and enum fields, so the null test has to come first. For
      // message fields it returns the resolved descriptor, whose full name shows which type the
      // reference ended up at.
      if (f->message_type() && f->message_type()->full_name() == r.type) found = true;
    }
    EXPECT_TRUE(found) << r.type;
  }
  // Declaration order is not number order.
  const Descriptor* used_port = pool->FindMessageTypeByName("mt.TMTUsedPort");
  ASSERT_NE(used_port, nullptr);
  EXPECT_EQ(used_port->field(0)->name(), "name");
  EXPECT_EQ(used_port->field(0)->number(), 2);
  EXPECT_EQ(used_port->field(1)->name(), "port");
}

}  // namespace
