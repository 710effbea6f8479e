// The remote data share's handlers fed by a remote terminal: the first two
// bytes pick one of the handlers' names, the third how many bodies and
// whether they are of the row's type; the rest is parsed as each body. The
// observer reads every byte it is told, so a length past the data shows.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mtbaseapi/mtbaseapiif.h"
#include "mtbaseapi/mtrmtdatashare.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"

namespace {

u32 Observe(u32, const void* p1, const void* p2, u32 l1, u32 l2, u32) {
  volatile u8 bySum = 0;
  for (u32 i = 0; p1 != nullptr && i < l1; i++) bySum = bySum + static_cast<const u8*>(p1)[i];
  for (u32 i = 0; p2 != nullptr && i < l2; i++) bySum = bySum + static_cast<const u8*>(p2)[i];
  return 0;
}

struct TName {
  const char* pchName;
  const char* pchBody;
};

const std::vector<TName>& Names() {
  static const std::vector<TName>* s_pvec = [] {
    auto* pvec = new std::vector<TName>;
    for (u32 i = 0; i < MtRmtDsMsgCount(); i++) {
      const TMtRmtDsMsgRow* r = MtRmtDsMsgAt(i);
      for (u32 n = 0; n < r->dwNameNum; n++) pvec->push_back({r->apchName[n], r->pchBody});
    }
    return pvec;
  }();
  return *s_pvec;
}

CMtRmtDataShare* Share() {
  static CMtRmtDataShare* s_p = [] {
    InitMtMsgLib();
    auto* p = new CMtRmtDataShare();
    p->Init(nullptr);
    p->SetNotifyCallback(&Observe);
    return p;
  }();
  return s_p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  CMtRmtDataShare* pcShare = Share();
  const TName& tName = Names()[(static_cast<size_t>(data[0]) << 8 | data[1]) % Names().size()];
  const u8 byFlags = data[2];
  const char* pchType = (byFlags & 1) != 0 ? "mt.TU32" : tName.pchBody;
  const google::protobuf::Descriptor* pcDesc =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(pchType);
  if (pcDesc == nullptr) return 0;
  const google::protobuf::Message* pcProto = google::protobuf::MessageFactory::generated_factory()->GetPrototype(pcDesc);
  CMtMsg cMsg;
  cMsg.SetMsgId(tName.pchName);
  std::vector<std::unique_ptr<google::protobuf::Message>> vecBodies;
  const u32 dwBodies = (byFlags >> 1) % 6;
  for (u32 i = 0; i < dwBodies; i++) {
    std::unique_ptr<google::protobuf::Message> pcBody(pcProto->New());
    if (!pcBody->ParseFromArray(data + 3, static_cast<int>(size - 3))) return 0;
    cMsg.AddBody(pcBody.get());
    vecBodies.push_back(std::move(pcBody));
  }
  pcShare->HandleMsg(&cMsg, 0, 0);
  return 0;
}
