// Pieces the device objects share: type-checked bodies, the buffer form's
// block and a flag from a boolean body.
#ifndef MTVIDEOCONFAPI_SRC_MTVCDEVOBJ_H
#define MTVIDEOCONFAPI_SRC_MTVCDEVOBJ_H

#include <cstring>
#include <memory>

#include "mtconfbody.h"

namespace mtvcdev {

using mtconfbody::BodyAs;

// The buffer form's block. The bridge reads a read position right after the
// length, so the block carries one, at 0.
struct TPackedBuf {
  TMtApiNotifyBuf tBuf;
  u16 wPos;
};

// One block per object, reused: handlers run one at a time on the session's
// API task.
class CPackedBuf {
 public:
  CPackedBuf() : m_pt(new TPackedBuf) { Clear(); }
  void Clear() { std::memset(m_pt.get(), 0, sizeof(TPackedBuf)); }
  void Put(const void* pData, u32 dwLen) {
    TMtApiNotifyBuf& t = m_pt->tBuf;
    if (t.wLen + dwLen > MT_API_NOTIFY_BUF_LEN) return;
    std::memcpy(t.abyData + t.wLen, pData, dwLen);
    t.wLen = static_cast<u16>(t.wLen + dwLen);
  }
  const TMtApiNotifyBuf* get() const { return &m_pt->tBuf; }

 private:
  std::unique_ptr<TPackedBuf> m_pt;
};

// The 32-bit value of body i when it is a TU32 or a TS32; false for a
// missing body or any other type.
inline bool Value32(const CMtMsg* pcMsg, u32 dwIndex, u32* pdwOut) {
  if (const auto* pt = BodyAs<mt::TU32>(pcMsg, dwIndex)) {
    *pdwOut = pt->value();
    return true;
  }
  if (const auto* pt = BodyAs<mt::TS32>(pcMsg, dwIndex)) {
    *pdwOut = static_cast<u32>(pt->value());
    return true;
  }
  return false;
}

// The low 8 bits of body i when it is a TU8, a TU32 or a TS32.
inline bool Value8(const CMtMsg* pcMsg, u32 dwIndex, u8* pbyOut) {
  u32 dwValue = 0;
  if (const auto* pt = BodyAs<mt::TU8>(pcMsg, dwIndex)) {
    dwValue = pt->value();
  } else if (!Value32(pcMsg, dwIndex, &dwValue)) {
    return false;
  }
  *pbyOut = static_cast<u8>(dwValue & 0xFFu);
  return true;
}

// 0 or 1 from body i when it is a TBOOL32.
inline bool Flag(const CMtMsg* pcMsg, u32 dwIndex, u32* pdwOut) {
  const auto* pt = BodyAs<mt::TBOOL32>(pcMsg, dwIndex);
  if (pt == nullptr) return false;
  *pdwOut = pt->value() ? 1u : 0u;
  return true;
}

inline mt::TBOOL32 Bool(BOOL32 b) {
  mt::TBOOL32 t;
  t.set_value(b != 0);
  return t;
}
inline mt::TU32 U32(u32 v) {
  mt::TU32 t;
  t.set_value(v);
  return t;
}
inline mt::TS32 S32(s32 v) {
  mt::TS32 t;
  t.set_value(v);
  return t;
}
inline mt::TU8 U8(u8 v) {
  mt::TU8 t;
  t.set_value(v);
  return t;
}

}  // namespace mtvcdev

#endif  // MTVIDEOCONFAPI_SRC_MTVCDEVOBJ_H
