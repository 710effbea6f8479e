// Console printers of the store.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <mutex>
#include <string>

#include "dssinner.h"
#include "dssstore.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtredact.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"

namespace {

// Registers the store's console commands and prints their answers. The value command reaches
// dssshowvalue through an adapter that turns the integer argument back into a string pointer. From
// there the value is copied out of the store, its recorded type name is looked up, a message of
// that type is built and parsed, and the masked text is printed line by line. The commands that
// read the store take its lock first and print nothing when no store exists.
s32 CmdShowValue(uintptr_t pchKey) { return dssshowvalue(reinterpret_cast<const char*>(pchKey)); }

// A message of the generated schema by its full type name, or null.
std::unique_ptr<google::protobuf::Message> NewMessageOf(const std::string& strType) {
  const google::protobuf::Descriptor* d =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(strType);
  // The generated pool knows only message types linked into this program, so a recorded name can
  // still end here as null.
  if (d == nullptr) return nullptr;
  const google::protobuf::Message* proto = google::protobuf::MessageFactory::generated_factory()->GetPrototype(d);
  if (proto == nullptr) return nullptr;
  // The prototype stays with the factory; New() makes a separate object that the caller owns.
  return std::unique_ptr<google::protobuf::Message>(proto->New());
}

// The platform console takes lines of limited length: one call per line.
void PrintLines(const std::string& strText) {
  size_t pos = 0;
  while (pos < strText.size()) {
    size_t eol = strText.find('\n', pos);
    // A last line without a line break ends at the text's end: "a\nb" prints "a", then "b", while
    // "a\n" prints just "a".
    if (eol == std::string::npos) eol = strText.size();
    NexPrintf(1, 0, "%.*s\n", static_cast<int>(eol - pos), strText.c_str() + pos);
    pos = eol + 1;
  }
}

}  // namespace

void MtDssRegCmd() {
  // InitDSS can run again after QuitDSS; the flag keeps the commands from being registered twice.
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] {
    NexRegCommand("mtdsshelp", &mtdsshelp, "", "");
    NexRegCommand("mtdssver", &mtdssver, "", "");
    NexRegCommand("dssshowvalue", &CmdShowValue, "", "s");
    NexRegCommand("dssshownodeset", &dssshownodeset, "", "");
  });
}

s32 mtdsshelp() {
  NexPrintf(1, 0, "mtdssver():print version of mtdss\n");
  NexPrintf(1, 0, "dssshowvalue(KEY strKey):print the value of strKey\n");
  NexPrintf(1, 0, "dssshownodeset():show node set info\n");
  return 0;
}

s32 mtdssver() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTDSS_VERSION, __DATE__, __TIME__);
  return 0;
}

s32 dssshowvalue(const char* pchKey) {
  const std::string key = pchKey != nullptr ? pchKey : "";
  std::string value;
  {
    std::lock_guard<std::mutex> g(DssStoreLock());
    const CDssStore* s = DssStorePtr();
    if (s == nullptr) return 0;
    const TDssNode* n = s->FindNode(key);
    if (n == nullptr) {
      NexPrintf(1, 0, "The input key is not exist!\n");
      return 0;
    }
    // The node belongs to the store, so its bytes are copied while the lock is held; the type
    // lookup, parsing and printing then work without it.
    value.assign(reinterpret_cast<const char*>(n->pbyData), n->dwLen);
  }
  // Values hold passwords and tokens: never the raw bytes, only the message
  // with its secrets masked.
  const std::string type = DssKeyType(key);
  std::unique_ptr<google::protobuf::Message> msg = type.empty() ? nullptr : NewMessageOf(type);
  if (msg == nullptr) {
    NexPrintf(1, 0, "%u bytes, type unknown (not shown)\n", static_cast<u32>(value.size()));
    return 0;
  }
  // The recorded type can be out of date, since a plain SetData replaces the bytes without
  // recording a type.
  if (!msg->ParseFromString(value)) {
    NexPrintf(1, 0, "%u bytes, not a %s (not shown)\n", static_cast<u32>(value.size()), type.c_str());
    return 0;
  }
  NexPrintf(1, 0, "%s, %u bytes:\n", type.c_str(), static_cast<u32>(value.size()));
  PrintLines(MtRedactedDebugString(*msg));
  return 0;
}

s32 dssshownodeset() {
  // One hold of the lock spans the whole loop, printing included.
  std::lock_guard<std::mutex> g(DssStoreLock());
  const CDssStore* s = DssStorePtr();
  if (s == nullptr) return 0;
  for (int i = 0; i < kDssNodeSetNum; i++) {
    const TDssNodeSet& t = s->NodeSet(i);
    NexPrintf(1, 0, "----------------------------------------\n");
    NexPrintf(1, 0, "NodeSetAddress:0x%08X\n", static_cast<u32>(reinterpret_cast<uintptr_t>(&t)));
    NexPrintf(1, 0, "NodeNum       :%d\n", t.wNodeNum);
    NexPrintf(1, 0, "UsedNodeNum   :%d\n", static_cast<int>(CDssStore::CountList(t.ptUsed)));
    NexPrintf(1, 0, "FreeNodeNum   :%d\n", static_cast<int>(CDssStore::CountList(t.ptFree)));
    NexPrintf(1, 0, "DataSize      :%d\n", static_cast<int>(t.dwNodeSize));
    NexPrintf(1, 0, "----------------------------------------\n");
  }
  return 0;
}
