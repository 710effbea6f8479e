// Costs of the schema on the receive path: creating a payload from its full name
// and parsing it, and the one-time descriptor build of the largest schema file.
#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mtpbstruct/mtpbstruct.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;
using google::protobuf::FileDescriptorProto;
using google::protobuf::Message;
using google::protobuf::MessageFactory;

std::string SmallPayload() {
  mt::TNetAddr addr;
  addr.set_ip_type(mt::emIpV4);
  addr.set_ip(0x7f000001);
  addr.set_port(5000);
  return addr.SerializeAsString();
}

// Sets every scalar and string field, two entries per list, nested records to a
// depth of two: a conference of a few kilobytes.
void Fill(Message* msg, int depth) {
  using google::protobuf::FieldDescriptor;
  const Descriptor* type = msg->GetDescriptor();
  const google::protobuf::Reflection* r = msg->GetReflection();
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* f = type->field(i);
    for (int k = 0; k < (f->is_repeated() ? 2 : 1); ++k) {
      const uint32_t v = 1000u * static_cast<uint32_t>(f->number()) + k;
      switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_UINT32:
          f->is_repeated() ? r->AddUInt32(msg, f, v) : r->SetUInt32(msg, f, v);
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          f->is_repeated() ? r->AddBool(msg, f, true) : r->SetBool(msg, f, true);
          break;
        case FieldDescriptor::CPPTYPE_STRING:
          f->is_repeated() ? r->AddString(msg, f, "terminal-" + std::to_string(v))
                           : r->SetString(msg, f, "terminal-" + std::to_string(v));
          break;
        case FieldDescriptor::CPPTYPE_ENUM:
          f->is_repeated() ? r->AddEnum(msg, f, f->enum_type()->value(0))
                           : r->SetEnum(msg, f, f->enum_type()->value(0));
          break;
        case FieldDescriptor::CPPTYPE_MESSAGE:
          if (depth > 0) {
            Fill(f->is_repeated() ? r->AddMessage(msg, f) : r->MutableMessage(msg, f), depth - 1);
          }
          break;
        default:
          break;
      }
    }
  }
}

std::string LargePayload() {
  mt::TMtCreateConfParam conf;
  Fill(&conf, 2);
  return conf.SerializeAsString();
}

void CreateByNameAndParse(benchmark::State& state, const std::string& name,
                          const std::string& bytes) {
  MtPbStructInit();
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  MessageFactory* factory = MessageFactory::generated_factory();
  for (auto _ : state) {
    const Descriptor* type = pool->FindMessageTypeByName(name);
    std::unique_ptr<Message> msg(factory->GetPrototype(type)->New());
    bool ok = msg->ParseFromString(bytes);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_CreateByNameAndParse_Small(benchmark::State& state) {
  CreateByNameAndParse(state, "mt.TNetAddr", SmallPayload());
}
BENCHMARK(BM_CreateByNameAndParse_Small);

void BM_CreateByNameAndParse_Large(benchmark::State& state) {
  CreateByNameAndParse(state, "mt.TMtCreateConfParam", LargePayload());
}
BENCHMARK(BM_CreateByNameAndParse_Large);

// The generated pool builds a file's descriptors once, on first use, from its
// embedded serialized descriptor. The same work is repeated here in a fresh pool
// per iteration: parse structrest.proto's descriptor and build it over its imports.
void BM_FirstUseBuild_StructRest(benchmark::State& state) {
  MtPbStructInit();
  const FileDescriptor* rest = DescriptorPool::generated_pool()->FindFileByName("structrest.proto");
  std::vector<std::string> imports;
  for (int i = 0; i < rest->dependency_count(); ++i) {
    FileDescriptorProto proto;
    rest->dependency(i)->CopyTo(&proto);
    imports.push_back(proto.SerializeAsString());
  }
  FileDescriptorProto enum_proto;
  DescriptorPool::generated_pool()->FindFileByName("enum.proto")->CopyTo(&enum_proto);
  FileDescriptorProto rest_proto;
  rest->CopyTo(&rest_proto);
  const std::string rest_bytes = rest_proto.SerializeAsString();

  // Imports (and enum.proto below them) sit in a pool of their own, built once.
  DescriptorPool imports_pool;
  imports_pool.BuildFile(enum_proto);
  for (const std::string& bytes : imports) {
    FileDescriptorProto proto;
    proto.ParseFromString(bytes);
    if (proto.name() != "enum.proto") imports_pool.BuildFile(proto);
  }
  for (auto _ : state) {
    DescriptorPool pool(&imports_pool);
    FileDescriptorProto proto;
    proto.ParseFromString(rest_bytes);
    const FileDescriptor* built = pool.BuildFile(proto);
    benchmark::DoNotOptimize(built);
  }
  state.counters["messages"] = rest->message_type_count();
}
BENCHMARK(BM_FirstUseBuild_StructRest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
