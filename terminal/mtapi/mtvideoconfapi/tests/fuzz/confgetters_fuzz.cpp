// The conference object's list getters fed random start indexes and counts
// against a cache seeded from the input: byte 0 the number of members, byte
// 1 of conferences in each list, byte 2 of applicants and streams; then
// records of nine bytes (getter, 32-bit start, 32-bit count). Arrays are
// sized to the count (bounded), as the getters' contract asks of callers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mtconf.h"
#include "mtmsg/mtmsg.h"
#include "mtvideoconfapi/mtvideoconfapi.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

const u32 kMaxCount = 2048;

u32 Read32(const uint8_t* p) {
  u32 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Handle(CMtConf* pcConf, const char* pchName, std::vector<google::protobuf::Message*> vecBodies) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  for (google::protobuf::Message* p : vecBodies) cMsg.AddBody(p);
  pcConf->HandleMsg(&cMsg, 0, 0);
  // The record does not own its payloads.
  for (google::protobuf::Message* p : vecBodies) delete p;
}

CMtConf* Seeded(const uint8_t* data) {
  IMtApiIF* p = nullptr;
  if (MtVcCreateObject(MtVcClsId(emMtVcCls_Conf), &p, 0) != 0 || p == nullptr) return nullptr;
  CMtConf* pcConf = dynamic_cast<CMtConf*>(p);
  auto* ptMembers = new mt::TRpMtInfo;
  for (u32 i = 0; i < data[0] * 4u; i++) {
    mt::TMtInfo* m = ptMembers->add_mt_info();
    m->mutable_label()->set_mcu_id(1 + i % 3);
    m->mutable_label()->set_ter_id(1 + i);
  }
  Handle(pcConf, "Ev_MT_BLL_Conf_OnLineTerList_Ntf", {ptMembers});
  for (u32 t = 0; t < 3; t++) {
    auto* ptType = new mt::TU32;
    ptType->set_value(t);
    auto* ptErr = new mt::TU32;
    auto* ptPage = new mt::TRpMtConfNameInfo;
    for (u32 i = 0; i < data[1]; i++) ptPage->add_conf_name_info()->set_conf_name("c");
    Handle(pcConf, "Ev_MT_BLL_Conf_ConfList_Rsp", {ptType, ptErr, ptPage});
  }
  for (u32 i = 0; i < data[2] % 32u; i++) {
    auto* ptId = new mt::TMtId;
    ptId->set_mcu_id(1);
    ptId->set_ter_id(i + 1);
    Handle(pcConf, "Ev_MT_BLL_Conf_ApplySpeak_Ntf", {ptId});
  }
  auto* ptStreams = new mt::TRtcStreamList;
  for (u32 i = 0; i < data[2]; i++) ptStreams->add_stream()->set_streamid(std::to_string(i));
  Handle(pcConf, "Ev_MT_BLL_RtcStream_Ntf", {ptStreams});
  return pcConf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  CMtConf* pcConf = Seeded(data);
  if (pcConf == nullptr) return 0;
  for (size_t off = 3; off + 9 <= size; off += 9) {
    const u32 dwStart = Read32(data + off + 1);
    u32 dwCount = Read32(data + off + 5) % (kMaxCount + 1);
    const u32 dwCap = dwCount;
    switch (data[off] % 6) {
      case 0: {
        std::unique_ptr<TMTEntityInfo_Api[]> a(new TMTEntityInfo_Api[dwCap + 1]);
        pcConf->GetConfMtMember(dwStart, a.get(), &dwCount);
        break;
      }
      case 1: {
        std::unique_ptr<TMtEntityStatus_Api[]> a(new TMtEntityStatus_Api[dwCap + 1]);
        pcConf->GetConfMtMemberStatus(dwStart, a.get(), &dwCount);
        break;
      }
      case 2: {
        // A count of 0 asks for the whole list: the array holds it all.
        std::unique_ptr<TMtConfNameInfo_Api[]> a(new TMtConfNameInfo_Api[dwCap > 255 ? dwCap : 256]);
        pcConf->GetConfList(dwStart, a.get(), &dwCount, data[off] % 4);
        break;
      }
      case 3: {
        std::unique_ptr<TMtId_Api[]> a(new TMtId_Api[dwCap + 1]);
        pcConf->GetApplySpeakerList(dwStart, a.get(), &dwCount);
        break;
      }
      case 4: {
        std::unique_ptr<TMtId_Api[]> a(new TMtId_Api[dwCap + 1]);
        pcConf->GetVipList(a.get(), &dwCount);
        break;
      }
      default: {
        u16 wCount = static_cast<u16>(dwCount);
        std::unique_ptr<TRtcStream_Api[]> a(new TRtcStream_Api[wCount + 1u]);
        pcConf->GetRtcStreamList(a.get(), &wCount);
        break;
      }
    }
    if (dwCount > (dwCap == 0 ? 256u * 4u : dwCap)) __builtin_trap();  // a count beyond what was asked
  }
  pcConf->Release();
  return 0;
}
