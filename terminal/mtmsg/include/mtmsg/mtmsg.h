// The terminal message record and its codec to and from the TMessage
// envelope (package mt, message.proto).
//
// A record belongs to one thread at a time and takes no lock. Payloads are
// schema messages held through the protobuf message base; create them by
// full type name (MtMsgCreateByTypeName) or use the generated classes.
#ifndef MTMSG_MTMSG_H
#define MTMSG_MTMSG_H

#include <string>
#include <vector>

#include "nex/nextypes.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

#define MTMSG_VERSION "mtmsg-1.1.20140317"
// An encoded terminal message never exceeds this (the platform's 16-bit length).
#define MT_MSG_MAX_LEN 65535u

struct TMtMsgBody {
  u32 dwOwned;  // 1: created by Decode, deleted by the record
  google::protobuf::Message* pcBody;
};

class CMtMsg {
 public:
  CMtMsg();
  ~CMtMsg();
  // Owned payloads cannot be shared between records.
  CMtMsg(const CMtMsg&) = delete;
  CMtMsg& operator=(const CMtMsg&) = delete;

  // Sequence id 0, texts and path emptied, owned payloads deleted, no bodies.
  void Clear();

  void SetMsgId(const std::string& strId) { m_strMsgId = strId; }
  std::string& GetMsgId() { return m_strMsgId; }
  const std::string& GetMsgId() const { return m_strMsgId; }
  void SetSessionId(const std::string& strId) { m_strSessionId = strId; }
  std::string& GetSessionId() { return m_strSessionId; }
  const std::string& GetSessionId() const { return m_strSessionId; }
  void SetSeqId(u32 dwSeq) { m_dwSeqId = dwSeq; }
  u32 GetSeqId() const { return m_dwSeqId; }
  void SetUserData(const std::string& strData) { m_strUserData = strData; }
  std::string& GetUserData() { return m_strUserData; }
  const std::string& GetUserData() const { return m_strUserData; }

  // Request path: hops in order, the newest last.
  std::vector<std::string>& GetReqPath() { return m_vecReqPath; }
  const std::vector<std::string>& GetReqPath() const { return m_vecReqPath; }
  void SetReqPath(const std::vector<std::string>& vecPath) { m_vecReqPath = vecPath; }
  // Appends the hop; an empty hop appends the session id instead; nothing
  // when both are empty.
  void PushReqPath(const std::string& strHop);
  // Removes and returns the newest hop; an empty path gives an empty text.
  std::string PopReqPath();

  // Appends a payload the record does not own: it must stay alive until the
  // record is encoded, and the caller frees it. A null payload is ignored.
  void AddBody(google::protobuf::Message* pcBody);
  // Inserts a payload (not owned) before body dwIndex. 0 and nothing changed
  // unless dwIndex < the number of bodies (it cannot append) and the payload
  // is not null.
  BOOL32 InsertBody(google::protobuf::Message* pcBody, u32 dwIndex);
  // Payload dwIndex, or null beyond the end. Bodies kept encoded by
  // DecodeKeepBodies are decoded here on first use (all of them, or none
  // when one does not parse).
  google::protobuf::Message* GetBody(u32 dwIndex) const;
  u32 GetBodyNum() const;

  // The envelope serialized into strOut (replacing it); always 1. The text
  // may exceed MT_MSG_MAX_LEN; such a message cannot be posted.
  BOOL32 EncodeToString(std::string& strOut) const;
  // wLength holds the buffer's capacity on entry. 1 with the encoded size in
  // wLength; 0 when it does not fit (buffer and wLength untouched) or the
  // buffer is null.
  BOOL32 Encode(void* pBuf, u16& wLength) const;
  // Replaces the record by the decoded envelope. 1 when the envelope and every
  // payload parsed (zero bytes from a non-null buffer give an empty record).
  // 0 for a null buffer, damaged bytes, a payload of unknown type or a payload
  // that does not parse: the record then holds no payload at all, only the
  // header fields when the envelope itself parsed (for a log line); never
  // hand it on as a message.
  BOOL32 Decode(const void* pBuf, u16 wLength);
  // As Decode, but the bodies stay as the bytes that came, once their type
  // names are known: an Encode of the record writes them back untouched
  // (a router that rewrites the header needs no payload). GetBody decodes
  // them when asked; damaged payload bytes show only then.
  BOOL32 DecodeKeepBodies(const void* pBuf, u16 wLength);

 private:
  void ClearBodies();
  BOOL32 DecodeImpl(const void* pBuf, u16 wLength, bool bKeepBodies);
  // Decodes bodies kept encoded; false (no bodies) when one does not parse.
  bool MaterializeBodies() const;

  std::string m_strMsgId;
  std::string m_strSessionId;
  u32 m_dwSeqId;
  std::string m_strUserData;
  std::vector<std::string> m_vecReqPath;
  mutable std::vector<TMtMsgBody> m_vecBody;
  // Bodies kept encoded: the envelope's body fields as they came, and their count.
  mutable std::string m_strRawBodies;
  mutable u32 m_dwRawBodyNum = 0;
  mutable bool m_bRawBodies = false;
};

// A new, empty message of that full type name (e.g. "mt.TBOOL32",
// "mt.port.TPort"), owned by the caller; null for an unknown name. Any thread.
google::protobuf::Message* MtMsgCreateByTypeName(const std::string& strTypeName);

// 1 when the id ends with "Cmd", "Ntf", "Req" or "Rsp" (case counts; only the
// last three characters are looked at).
BOOL32 MtMsgIsCmd(const std::string& strMsgId);
BOOL32 MtMsgIsNtf(const std::string& strMsgId);
BOOL32 MtMsgIsReq(const std::string& strMsgId);
BOOL32 MtMsgIsRsp(const std::string& strMsgId);

// Once per process, before the applications run: the schema's runtime check
// and the console commands "mtmsghelp" and "mtmsgver". Later calls do
// nothing. Always 1.
BOOL32 InitMtMsgLib();
// When initialised: clears the flag and shuts the protobuf library down; no
// message may be used afterwards. Always 1.
BOOL32 QuitMtMsgLib();

// Console commands.
s32 mtmsghelp();
s32 mtmsgver();

#endif  // MTMSG_MTMSG_H
