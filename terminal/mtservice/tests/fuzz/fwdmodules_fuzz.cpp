// The five forwarding modules' handlers fed their registered names with
// payloads built from the input: byte 0 picks the module, bytes 1 and 2 the
// row, byte 3 the sender (none, this node, another node); then each payload
// is a type byte, a length byte and that many bytes of the message. The
// modules run without a bus or data share: posts go nowhere, reads fail.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mtdss/mtdss.h"
#include "mtmsg/mtmsg.h"
#include "mtsrvdcshandler.h"
#include "mtsrvimhandler.h"
#include "mtsrvmphandler.h"
#include "mtsrvrecordhandler.h"
#include "mtsrvvodhandler.h"
#include "nex/nex.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcontacts.pb.h"
#include "structdcs.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

std::unique_ptr<google::protobuf::Message> NewBody(uint8_t byType) {
  switch (byType % 18) {
    case 0: return std::make_unique<mt::TU32>();
    case 1: return std::make_unique<mt::TS32>();
    case 2: return std::make_unique<mt::TBOOL32>();
    case 3: return std::make_unique<mt::TString>();
    case 4: return std::make_unique<mt::TImMemberList>();
    case 5: return std::make_unique<mt::TImMemberFullInfo>();
    case 6: return std::make_unique<mt::TImMoveMember>();
    case 7: return std::make_unique<mt::TImSetUserState>();
    case 8: return std::make_unique<mt::TImMemberInfo>();
    case 9: return std::make_unique<mt::TImSn>();
    case 10: return std::make_unique<mt::TBatchAddContacts>();
    case 11: return std::make_unique<mt::TStreamInfo>();
    case 12: return std::make_unique<mt::TDCSCreateConfResult>();
    case 13: return std::make_unique<mt::TMTDCSResult>();
    case 14: return std::make_unique<mt::TMTRecordErrInfo>();
    case 15: return std::make_unique<mt::TAddrBookRosterInfo>();
    case 16: return std::make_unique<mt::TRestErrorInfo>();
    default: return std::make_unique<mt::TMTWbParse_Velt_EntUsers>();
  }
}

std::vector<CMtSrvFwdModule*>& Modules() {
  static std::vector<CMtSrvFwdModule*> s_vec = [] {
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    NexInitEx(&p);
    InitMtMsgLib();
    MtDssSetDisabled(1);
    std::vector<CMtSrvFwdModule*> v = {
        CMtServiceImHandler::GetInstance(), CMtServiceVodHandler::GetInstance(),
        CMtServiceMpHandler::GetInstance(), CMtServiceRecordHandler::GetInstance(),
        CMtServiceDcsHandler::GetInstance()};
    for (CMtSrvFwdModule* pc : v) pc->Init();
    return v;
  }();
  return s_vec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::vector<CMtSrvFwdModule*>& vecModules = Modules();
  CMtSrvFwdModule* pcModule = vecModules[data[0] % vecModules.size()];
  const TMtSrvFwdTable& tTable = pcModule->Table();
  const TMtSrvFwdRow& tRow = tTable.ptRows[(data[1] << 8 | data[2]) % tTable.dwNum];
  std::vector<std::unique_ptr<google::protobuf::Message>> vecBodies;
  CMtMsg cMsg;
  cMsg.SetMsgId(tRow.pchIn);
  static const char* const kSenders[] = {"", "65537*0", "65537*3", "garbage"};
  cMsg.SetSessionId(kSenders[data[3] % 4]);
  if (data[3] & 0x10) cMsg.SetReqPath({"1*0"});
  size_t i = 4;
  while (i + 2 <= size && vecBodies.size() < 8) {
    std::unique_ptr<google::protobuf::Message> pBody = NewBody(data[i]);
    const size_t n = std::min<size_t>(data[i + 1], size - i - 2);
    pBody->ParseFromArray(data + i + 2, static_cast<int>(n));
    cMsg.AddBody(pBody.get());
    vecBodies.push_back(std::move(pBody));
    i += 2 + n;
  }
  pcModule->HandleMsg(&cMsg, 0, 0);
  // The direct calls of the other modules on what the handlers kept.
  auto* pcIm = static_cast<CMtServiceImHandler*>(vecModules[0]);
  auto* pcRec = static_cast<CMtServiceRecordHandler*>(vecModules[3]);
  auto* pcMp = static_cast<CMtServiceMpHandler*>(vecModules[2]);
  if (data[3] & 0x20) pcIm->SetUserInfo(cMsg);
  if (data[3] & 0x40) pcMp->OnCodecMuteCmd(&cMsg, 0, 0);
  pcIm->IsInRoster(tRow.pchIn);
  pcRec->IsInAddrBook(tRow.pchIn);
  // The roster would grow without bound over a long run.
  if (pcIm->Roster().size() > 4096) vecModules[0]->Init();
  return 0;
}
