/*
 * Turns a CMtMsg into envelope bytes and back, and creates payloads from their protobuf type
 * names. Encoding first sizes the header and payloads, which caches sizes inside the protobuf
 * objects, and then writes with those cached sizes. Decoding scans the input into spans that point
 * into the caller's buffer, fills the header, and then either decodes the bodies or keeps their
 * encoded fields until a payload is needed. InitMtMsgLib prepares the descriptors under a lock, so
 * that later type lookups find them built.
 */
#include "mtmsg/mtmsg.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wire_format_lite.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

#include "message.pb.h"
#include "mtpbstruct/mtpbstruct.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"

namespace {

// Written only while g_cMtMsgInitLock is held.
std::atomic<bool> g_bMtMsgLibInit{false};
std::mutex g_cMtMsgInitLock;

// Compares exactly three characters, so pchSuffix must be three long; a shorter id is refused
// first because size() - 3 would wrap.
BOOL32 EndsWith(const std::string& strId, const char* pchSuffix) {
  if (strId.size() < 3) return FALSE;
  return strId.compare(strId.size() - 3, 3, pchSuffix) == 0 ? TRUE : FALSE;
}

namespace pbio = google::protobuf::io;
using google::protobuf::internal::WireFormatLite;

// A tag is the field number shifted left by three, plus wire type 2 for length-delimited: field 1
// gives 0x0A, field 2 gives 0x12.
constexpr u8 kTagHeader = 0x0A;   // TMessage.header, length-delimited
constexpr u8 kTagBody = 0x12;     // TMessage.body
constexpr u8 kTagName = 0x0A;     // TMsgBody.name
constexpr u8 kTagContent = 0x12;  // TMsgBody.content

// A view into bytes owned elsewhere; it is valid only as long as that buffer is.
struct TSpan {
  const u8* p = nullptr;
  int n = 0;
};

// One body of an envelope: the whole field as it came, its name and content.
struct TBodySpan {
  TSpan field;
  TSpan name;
  TSpan content;
};

// base must be the start of the bytes the stream reads, since CurrentPosition() counts from there.
// The span is set before Skip proves that the bytes exist, so out is usable only when this returns
// true.
bool ReadDelimited(pbio::CodedInputStream& in, const u8* base, TSpan* out) {
  u32 len = 0;
  if (!in.ReadVarint32(&len) || len > static_cast<u32>(INT_MAX)) return false;
  out->p = base + in.CurrentPosition();
  out->n = static_cast<int>(len);
  return in.Skip(static_cast<int>(len));
}

// Walks the fields of a message the way the protobuf parser does: the known
// length-delimited fields are taken (the last one of a field wins, as for a
// singular field), other fields and wire types are skipped; false for bytes
// the parser would refuse.
template <class F>
bool WalkFields(TSpan span, F onField) {
  pbio::CodedInputStream in(span.p, span.n);
  for (;;) {
    // Ending exactly between two fields is the one successful exit, so an empty span is a valid
    // message without fields.
    if (in.ExpectAtEnd()) return true;
    // Taken before the tag is read, so that the whole field below includes its tag and length.
    const int start = in.CurrentPosition();
    const u32 tag = in.ReadTag();
    if (tag == 0) return false;
    const WireFormatLite::WireType wt = WireFormatLite::GetTagWireType(tag);
    const int field = WireFormatLite::GetTagFieldNumber(tag);
    if (wt == WireFormatLite::WIRETYPE_LENGTH_DELIMITED && (field == 1 || field == 2)) {
      TSpan inner;
      if (!ReadDelimited(in, span.p, &inner)) return false;
      const TSpan whole{span.p + start, in.CurrentPosition() - start};
      if (!onField(field, inner, whole)) return false;
    } else if (wt == WireFormatLite::WIRETYPE_END_GROUP || !WireFormatLite::SkipField(&in, tag)) {
      return false;
    }
  }
}

// The headers and bodies of an envelope, without copying anything.
bool ScanEnvelope(TSpan env, std::vector<TSpan>* pvecHeaders, std::vector<TBodySpan>* pvecBodies) {
  return WalkFields(env, [&](int field, TSpan inner, TSpan whole) {
    if (field == 1) {
      pvecHeaders->push_back(inner);
      return true;
    }
    TBodySpan b;
    b.field = whole;
    // The inner walk uses the same field numbers 1 and 2, here for name and content. A body
    // lacking one of them keeps an empty span for it, and a malformed body fails the whole scan.
    if (!WalkFields(inner, [&](int f, TSpan v, TSpan) {
          (f == 1 ? b.name : b.content) = v;
          return true;
        }))
      return false;
    pvecBodies->push_back(b);
    return true;
  });
}

// Finds types by full name with the package, such as "mt.TU32". The prototype belongs to the
// factory and must not be deleted; callers use New() on it.
const google::protobuf::Message* PrototypeOf(const std::string& strTypeName) {
  const google::protobuf::Descriptor* ptDesc =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(strTypeName);
  if (ptDesc == nullptr) return nullptr;
  return google::protobuf::MessageFactory::generated_factory()->GetPrototype(ptDesc);
}

std::string SpanText(TSpan s) { return std::string(reinterpret_cast<const char*>(s.p), static_cast<size_t>(s.n)); }

// A payload decoded from its content bytes (copied once, into the payload),
// or null for an unknown type or bytes that do not parse.
google::protobuf::Message* DecodeBody(const TBodySpan& b) {
  // The caller owns the returned payload and must delete it.
  const google::protobuf::Message* pcProto = PrototypeOf(SpanText(b.name));
  if (pcProto == nullptr) return nullptr;
  google::protobuf::Message* pcBody = pcProto->New();
  if (!pcBody->ParseFromArray(b.content.p, b.content.n)) {
    delete pcBody;
    return nullptr;
  }
  return pcBody;
}

// Sets the four single fields even when they are empty or zero, so they have presence and are
// written. An empty record therefore still encodes to a header of 8 bytes plus its tag and length.
void FillHeader(const CMtMsg& cMsg, mt::TMsgHeader* ptHdr) {
  ptHdr->set_msg_id(cMsg.GetMsgId());
  ptHdr->set_session_id(cMsg.GetSessionId());
  ptHdr->set_seq_id(cMsg.GetSeqId());
  ptHdr->set_user_data(cMsg.GetUserData());
  for (const std::string& strHop : cMsg.GetReqPath()) ptHdr->add_req_path(strHop);
}

// Writes the tag and length and returns the position after them; the caller writes the content
// there.
u8* WriteDelimitedHead(u8 byTag, size_t size, u8* target) {
  *target++ = byTag;
  return pbio::CodedOutputStream::WriteVarint32ToArray(static_cast<u32>(size), target);
}

// One tag byte, the varint length and the content: 300 bytes of content need a two-byte length, so
// the result is 1 + 2 + 300 = 303.
size_t DelimitedSize(size_t size) {
  return 1 + pbio::CodedOutputStream::VarintSize32(static_cast<u32>(size)) + size;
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
    // Visits the top-level message types of the file; types nested inside them are not looped over
    // here.
    for (int i = 0; i < ptFile->message_type_count(); i++) {
      const google::protobuf::Message* pcProto = ptFactory->GetPrototype(ptFile->message_type(i));
      if (pcProto != nullptr) pcProto->GetReflection();
    }
  }
}

}  // namespace

CMtMsg::CMtMsg() : m_dwSeqId(0) {}

CMtMsg::~CMtMsg() { Clear(); }

// Deletes the payloads that decoding created (dwOwned 1) and merely forgets those a caller added
// (dwOwned 0). Afterwards the record is in the plain, not encoded, state.
void CMtMsg::ClearBodies() {
  for (TMtMsgBody& tBody : m_vecBody) {
    if (tBody.dwOwned != 0) delete tBody.pcBody;
  }
  m_vecBody.clear();
  m_strRawBodies.clear();
  m_dwRawBodyNum = 0;
  m_bRawBodies = false;
}

void CMtMsg::Clear() {
  m_dwSeqId = 0;
  m_strMsgId.clear();
  m_strSessionId.clear();
  m_strUserData.clear();
  m_vecReqPath.clear();
  ClearBodies();
}

// Moves the record from kept bytes to decoded payloads on first use. It is const but changes the
// record, so even calls that look like reads must not run on two threads at once.
bool CMtMsg::MaterializeBodies() const {
  if (!m_bRawBodies) return true;
  // Dropped before decoding, so a failed attempt is not repeated: the record simply has no bodies
  // from then on.
  m_bRawBodies = false;
  std::vector<TSpan> vecHeaders;
  std::vector<TBodySpan> vecBodies;
  // The kept bytes are whole body fields with their tags, so they scan as an envelope that has no
  // header.
  const TSpan raw{reinterpret_cast<const u8*>(m_strRawBodies.data()), static_cast<int>(m_strRawBodies.size())};
  bool ok = ScanEnvelope(raw, &vecHeaders, &vecBodies);
  for (size_t i = 0; ok && i < vecBodies.size(); i++) {
    google::protobuf::Message* pcBody = DecodeBody(vecBodies[i]);
    if (pcBody == nullptr) ok = false;
    else m_vecBody.push_back(TMtMsgBody{1, pcBody});
  }
  m_strRawBodies.clear();
  m_dwRawBodyNum = 0;
  if (!ok) {
    // Every entry here was decoded by the loop above, because the list is empty while bodies are
    // kept encoded; deleting without looking at dwOwned is therefore correct.
    for (TMtMsgBody& tBody : m_vecBody) delete tBody.pcBody;
    m_vecBody.clear();
  }
  return ok;
}

// Counts kept bodies without decoding them. The number can fall to 0 after a later GetBody finds
// that one of them does not parse.
u32 CMtMsg::GetBodyNum() const {
  return m_bRawBodies ? m_dwRawBodyNum : static_cast<u32>(m_vecBody.size());
}

// An empty hop stands for the record's own session id; when that is empty too, nothing is pushed.
void CMtMsg::PushReqPath(const std::string& strHop) {
  if (!strHop.empty()) {
    m_vecReqPath.push_back(strHop);
  } else if (!m_strSessionId.empty()) {
    m_vecReqPath.push_back(m_strSessionId);
  }
}

// Takes the hop pushed last, so a path is walked back in reverse; an empty string means no hop was
// left.
std::string CMtMsg::PopReqPath() {
  if (m_vecReqPath.empty()) return std::string();
  std::string strHop = m_vecReqPath.back();
  m_vecReqPath.pop_back();
  return strHop;
}

// Stores the pointer without taking ownership. The payload must stay alive while the record refers
// to it, and changes made to it before encoding do appear in the bytes.
void CMtMsg::AddBody(google::protobuf::Message* pcBody) {
  if (pcBody == nullptr) return;
  // Kept bodies are decoded first, so that the new payload comes after them and the record never
  // holds both forms.
  MaterializeBodies();
  m_vecBody.push_back(TMtMsgBody{0, pcBody});
}

BOOL32 CMtMsg::InsertBody(google::protobuf::Message* pcBody, u32 dwIndex) {
  MaterializeBodies();
  // The index must name an existing payload, which then moves back by one. Inserting at the end,
  // or into an empty list, is refused; AddBody appends.
  if (pcBody == nullptr || dwIndex >= m_vecBody.size()) return FALSE;
  m_vecBody.insert(m_vecBody.begin() + dwIndex, TMtMsgBody{0, pcBody});
  return TRUE;
}

// The record keeps ownership as it was, so the pointer to a decoded payload dies with Clear or the
// next decode.
google::protobuf::Message* CMtMsg::GetBody(u32 dwIndex) const {
  MaterializeBodies();
  if (dwIndex >= m_vecBody.size()) return nullptr;
  return m_vecBody[dwIndex].pcBody;
}

namespace {

// The encoded size of a record, sizing its header and payloads on the way
// (the writes below use the sizes cached here).
size_t EnvelopeSize(const CMtMsg& cMsg, const mt::TMsgHeader& tHdr, bool bRaw, const std::string& strRaw,
                    const std::vector<TMtMsgBody>& vecBody, std::vector<size_t>* pvecBodySize) {
  // ByteSizeLong also stores the size inside the message, and EnvelopeWrite relies on that value;
  // header and payloads must not change between the two calls.
  size_t total = DelimitedSize(tHdr.ByteSizeLong());
  if (bRaw) return total + strRaw.size();
  pvecBodySize->clear();
  for (const TMtMsgBody& b : vecBody) {
    const size_t nName = b.pcBody->GetDescriptor()->full_name().size();
    // A 7-character name and 3 bytes of content give 9 + 5 = 14 for the body, and 16 once its own
    // tag and length are added.
    const size_t nBody = DelimitedSize(nName) + DelimitedSize(b.pcBody->ByteSizeLong());
    pvecBodySize->push_back(nBody);
    total += DelimitedSize(nBody);
  }
  return total;
}

// Writes the envelope: the header, then each payload serialized straight
// into its body, or the bodies kept encoded as they came.
void EnvelopeWrite(const mt::TMsgHeader& tHdr, bool bRaw, const std::string& strRaw,
                   const std::vector<TMtMsgBody>& vecBody, const std::vector<size_t>& vecBodySize, u8* target) {
  // target must have room for the full EnvelopeSize result, since nothing below checks a limit.
  target = WriteDelimitedHead(kTagHeader, tHdr.GetCachedSize(), target);
  target = tHdr.SerializeWithCachedSizesToArray(target);
  if (bRaw) {
    if (!strRaw.empty()) memcpy(target, strRaw.data(), strRaw.size());
    return;
  }
  for (size_t i = 0; i < vecBody.size(); i++) {
    const google::protobuf::Message* pcBody = vecBody[i].pcBody;
    const std::string& strName = pcBody->GetDescriptor()->full_name();
    target = WriteDelimitedHead(kTagBody, vecBodySize[i], target);
    target = WriteDelimitedHead(kTagName, strName.size(), target);
    memcpy(target, strName.data(), strName.size());
    target += strName.size();
    target = WriteDelimitedHead(kTagContent, pcBody->GetCachedSize(), target);
    target = pcBody->SerializeWithCachedSizesToArray(target);
  }
}

}  // namespace

BOOL32 CMtMsg::EncodeToString(std::string& strOut) const {
  mt::TMsgHeader tHdr;
  FillHeader(*this, &tHdr);
  std::vector<size_t> vecBodySize;
  const size_t size = EnvelopeSize(*this, tHdr, m_bRawBodies, m_strRawBodies, m_vecBody, &vecBodySize);
  // Sized exactly before writing; no 16-bit limit applies here, unlike in Encode.
  strOut.resize(size);
  EnvelopeWrite(tHdr, m_bRawBodies, m_strRawBodies, m_vecBody, vecBodySize, reinterpret_cast<u8*>(&strOut[0]));
  return TRUE;
}

// wLength carries the capacity in and the encoded length out. On failure neither it nor the buffer
// is touched.
BOOL32 CMtMsg::Encode(void* pBuf, u16& wLength) const {
  if (pBuf == nullptr) return FALSE;
  mt::TMsgHeader tHdr;
  FillHeader(*this, &tHdr);
  std::vector<size_t> vecBodySize;
  const size_t size = EnvelopeSize(*this, tHdr, m_bRawBodies, m_strRawBodies, m_vecBody, &vecBodySize);
  // Compared as size_t before the narrowing below, so an envelope of 65536 bytes is refused rather
  // than wrapping to 0.
  if (size > wLength) return FALSE;
  EnvelopeWrite(tHdr, m_bRawBodies, m_strRawBodies, m_vecBody, vecBodySize, static_cast<u8*>(pBuf));
  wLength = static_cast<u16>(size);
  return TRUE;
}

BOOL32 CMtMsg::Decode(const void* pBuf, u16 wLength) { return DecodeImpl(pBuf, wLength, false); }

BOOL32 CMtMsg::DecodeKeepBodies(const void* pBuf, u16 wLength) { return DecodeImpl(pBuf, wLength, true); }

BOOL32 CMtMsg::DecodeImpl(const void* pBuf, u16 wLength, bool bKeepBodies) {
  // Comes before the null check, so a refused call also drops the former content and invalidates
  // pointers from GetBody.
  Clear();
  if (pBuf == nullptr) return FALSE;
  std::vector<TSpan> vecHeaders;
  std::vector<TBodySpan> vecBodies;
  // Damaged bytes leave nothing behind: a half-read envelope is no message.
  if (!ScanEnvelope(TSpan{static_cast<const u8*>(pBuf), wLength}, &vecHeaders, &vecBodies)) return FALSE;
  mt::TMsgHeader tHdr;
  for (size_t i = 0; i < vecHeaders.size(); i++) {
    // A header given twice merges, as embedded messages do.
    mt::TMsgHeader tPart;
    // The first header is parsed in place. From each further one, the single fields that are
    // present replace earlier values and the req_path hops are appended.
    if (!(i == 0 ? tHdr : tPart).ParseFromArray(vecHeaders[i].p, vecHeaders[i].n)) return FALSE;
    if (i > 0) tHdr.MergeFrom(tPart);
  }
  // The header is stored before the bodies are judged, so a body failure returns FALSE with the
  // header readable and no payloads.
  m_strMsgId = std::move(*tHdr.mutable_msg_id());
  m_strSessionId = std::move(*tHdr.mutable_session_id());
  m_dwSeqId = tHdr.seq_id();
  m_strUserData = std::move(*tHdr.mutable_user_data());
  m_vecReqPath.reserve(static_cast<size_t>(tHdr.req_path_size()));
  for (std::string& strHop : *tHdr.mutable_req_path()) m_vecReqPath.push_back(std::move(strHop));
  // Types are checked now but payload bytes are not; MaterializeBodies finds damage there later.
  // Copying the fields also frees the record from the caller's buffer.
  if (bKeepBodies) {
    // Some payloads without the others would be a different message.
    for (const TBodySpan& b : vecBodies)
      if (PrototypeOf(SpanText(b.name)) == nullptr) return FALSE;
    for (const TBodySpan& b : vecBodies)
      m_strRawBodies.append(reinterpret_cast<const char*>(b.field.p), static_cast<size_t>(b.field.n));
    m_dwRawBodyNum = static_cast<u32>(vecBodies.size());
    // With no bodies the record stays in the plain state, as there is nothing to decode later.
    m_bRawBodies = !vecBodies.empty();
    return TRUE;
  }
  m_vecBody.reserve(vecBodies.size());
  for (const TBodySpan& b : vecBodies) {
    google::protobuf::Message* pcBody = DecodeBody(b);
    if (pcBody == nullptr) {
      // Deletes the payloads decoded before the bad one, so a caller sees the whole list or none
      // of it.
      ClearBodies();
      return FALSE;
    }
    m_vecBody.push_back(TMtMsgBody{1, pcBody});
  }
  return TRUE;
}

// Returns a new, empty message that the caller must delete, or null when no compiled-in message
// type has this full name.
google::protobuf::Message* MtMsgCreateByTypeName(const std::string& strTypeName) {
  const google::protobuf::Descriptor* ptDesc =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(strTypeName);
  if (ptDesc == nullptr) return nullptr;
  const google::protobuf::Message* pcProto =
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(ptDesc);
  if (pcProto == nullptr) return nullptr;
  return pcProto->New();
}

// The match is case-sensitive and needs no underscore: "Ev_MT_GetDataShareSrvCmd" is a command,
// while "Ev_MT_X_req" is no request.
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
  // Held through the whole setup, so a second caller waits and returns only when the descriptors
  // are built.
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
  // Shuts the schema library down once per successful start; without a start this does nothing.
  if (g_bMtMsgLibInit.load()) {
    g_bMtMsgLibInit = false;
    MtPbStructShutdown();
  }
  return TRUE;
}
