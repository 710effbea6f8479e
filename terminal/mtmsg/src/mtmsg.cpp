#include "mtmsg/mtmsg.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/message.h>

#include <atomic>
#include <mutex>

#include "message.pb.h"
#include "mtpbstruct/mtpbstruct.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"

namespace {

std::atomic<bool> g_bMtMsgLibInit{false};
std::mutex g_cMtMsgInitLock;

BOOL32 EndsWith(const std::string& strId, const char* pchSuffix) {
  if (strId.size() < 3) return FALSE;
  return strId.compare(strId.size() - 3, 3, pchSuffix) == 0 ? TRUE : FALSE;
}

void BuildEnvelope(const CMtMsg& cMsg, mt::TMessage* ptEnv) {
  mt::TMsgHeader* ptHdr = ptEnv->mutable_header();
  ptHdr->set_msg_id(cMsg.GetMsgId());
  ptHdr->set_session_id(cMsg.GetSessionId());
  ptHdr->set_seq_id(cMsg.GetSeqId());
  ptHdr->set_user_data(cMsg.GetUserData());
  for (const std::string& strHop : cMsg.GetReqPath()) ptHdr->add_req_path(strHop);
  for (u32 i = 0; i < cMsg.GetBodyNum(); i++) {
    const google::protobuf::Message* pcBody = cMsg.GetBody(i);
    mt::TMsgBody* ptBody = ptEnv->add_body();
    ptBody->set_name(pcBody->GetDescriptor()->full_name());
    pcBody->SerializePartialToString(ptBody->mutable_content());
  }
}

// Builds the descriptors and prototypes of every compiled-in file now, on the
// starting thread, instead of lazily inside the first application task that
// decodes: the runtime's own once-guards are invisible to thread checkers.
void BuildAllDescriptors() {
  std::vector<std::string> vecFiles;
  google::protobuf::DescriptorPool::internal_generated_database()->FindAllFileNames(&vecFiles);
  const google::protobuf::DescriptorPool* ptPool = google::protobuf::DescriptorPool::generated_pool();
  google::protobuf::MessageFactory* ptFactory = google::protobuf::MessageFactory::generated_factory();
  for (const std::string& strFile : vecFiles) {
    const google::protobuf::FileDescriptor* ptFile = ptPool->FindFileByName(strFile);
    if (ptFile == nullptr) continue;
    for (int i = 0; i < ptFile->message_type_count(); i++) {
      const google::protobuf::Message* pcProto = ptFactory->GetPrototype(ptFile->message_type(i));
      if (pcProto != nullptr) pcProto->GetReflection();
    }
  }
}

}  // namespace

CMtMsg::CMtMsg() : m_dwSeqId(0) {}

CMtMsg::~CMtMsg() { Clear(); }

void CMtMsg::ClearBodies() {
  for (TMtMsgBody& tBody : m_vecBody) {
    if (tBody.dwOwned != 0) delete tBody.pcBody;
  }
  m_vecBody.clear();
}

void CMtMsg::Clear() {
  m_dwSeqId = 0;
  m_strMsgId.clear();
  m_strSessionId.clear();
  m_strUserData.clear();
  m_vecReqPath.clear();
  ClearBodies();
}

void CMtMsg::PushReqPath(const std::string& strHop) {
  if (!strHop.empty()) {
    m_vecReqPath.push_back(strHop);
  } else if (!m_strSessionId.empty()) {
    m_vecReqPath.push_back(m_strSessionId);
  }
}

std::string CMtMsg::PopReqPath() {
  if (m_vecReqPath.empty()) return std::string();
  std::string strHop = m_vecReqPath.back();
  m_vecReqPath.pop_back();
  return strHop;
}

void CMtMsg::AddBody(google::protobuf::Message* pcBody) {
  if (pcBody != nullptr) m_vecBody.push_back(TMtMsgBody{0, pcBody});
}

BOOL32 CMtMsg::InsertBody(google::protobuf::Message* pcBody, u32 dwIndex) {
  if (pcBody == nullptr || dwIndex >= m_vecBody.size()) return FALSE;
  m_vecBody.insert(m_vecBody.begin() + dwIndex, TMtMsgBody{0, pcBody});
  return TRUE;
}

google::protobuf::Message* CMtMsg::GetBody(u32 dwIndex) const {
  if (dwIndex >= m_vecBody.size()) return nullptr;
  return m_vecBody[dwIndex].pcBody;
}

BOOL32 CMtMsg::EncodeToString(std::string& strOut) const {
  mt::TMessage tEnv;
  BuildEnvelope(*this, &tEnv);
  strOut.clear();
  tEnv.SerializePartialToString(&strOut);
  return TRUE;
}

BOOL32 CMtMsg::Encode(void* pBuf, u16& wLength) const {
  if (pBuf == nullptr) return FALSE;
  mt::TMessage tEnv;
  BuildEnvelope(*this, &tEnv);
  size_t dwSize = tEnv.ByteSizeLong();
  if (dwSize > wLength) return FALSE;
  if (!tEnv.SerializePartialToArray(pBuf, static_cast<int>(dwSize))) return FALSE;
  wLength = static_cast<u16>(dwSize);
  return TRUE;
}

BOOL32 CMtMsg::Decode(const void* pBuf, u16 wLength) {
  Clear();
  if (pBuf == nullptr) return FALSE;
  mt::TMessage tEnv;
  // Damaged bytes leave nothing behind: a half-read envelope is no message.
  if (!tEnv.ParseFromArray(pBuf, wLength)) return FALSE;
  const mt::TMsgHeader& tHdr = tEnv.header();
  m_strMsgId = tHdr.msg_id();
  m_strSessionId = tHdr.session_id();
  m_dwSeqId = tHdr.seq_id();
  m_strUserData = tHdr.user_data();
  m_vecReqPath.assign(tHdr.req_path().begin(), tHdr.req_path().end());
  for (const mt::TMsgBody& tBody : tEnv.body()) {
    google::protobuf::Message* pcBody = MtMsgCreateByTypeName(tBody.name());
    if (pcBody == nullptr || !pcBody->ParseFromString(tBody.content())) {
      // Some payloads without the others would be a different message.
      delete pcBody;
      ClearBodies();
      return FALSE;
    }
    m_vecBody.push_back(TMtMsgBody{1, pcBody});
  }
  return TRUE;
}

google::protobuf::Message* MtMsgCreateByTypeName(const std::string& strTypeName) {
  const google::protobuf::Descriptor* ptDesc =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(strTypeName);
  if (ptDesc == nullptr) return nullptr;
  const google::protobuf::Message* pcProto =
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(ptDesc);
  if (pcProto == nullptr) return nullptr;
  return pcProto->New();
}

BOOL32 MtMsgIsCmd(const std::string& strMsgId) { return EndsWith(strMsgId, "Cmd"); }
BOOL32 MtMsgIsNtf(const std::string& strMsgId) { return EndsWith(strMsgId, "Ntf"); }
BOOL32 MtMsgIsReq(const std::string& strMsgId) { return EndsWith(strMsgId, "Req"); }
BOOL32 MtMsgIsRsp(const std::string& strMsgId) { return EndsWith(strMsgId, "Rsp"); }

s32 mtmsghelp() {
  NexPrintf(1, 0, "mtmsgver():print version of mtmsglib\n");
  return 0;
}

s32 mtmsgver() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTMSG_VERSION, __DATE__, __TIME__);
  return 0;
}

BOOL32 InitMtMsgLib() {
  std::lock_guard<std::mutex> g(g_cMtMsgInitLock);
  if (g_bMtMsgLibInit.load()) return TRUE;
  g_bMtMsgLibInit = true;
  // The schema library checks the runtime against the code generated for it.
  MtPbStructInit();
  BuildAllDescriptors();
  NexRegCommand("mtmsghelp", &mtmsghelp, "");
  NexRegCommand("mtmsgver", &mtmsgver, "");
  return TRUE;
}

BOOL32 QuitMtMsgLib() {
  std::lock_guard<std::mutex> g(g_cMtMsgInitLock);
  if (g_bMtMsgLibInit.load()) {
    g_bMtMsgLibInit = false;
    MtPbStructShutdown();
  }
  return TRUE;
}
