// What the diagnosis members share: reading single values and records out
// of a message's bodies, and kept records on the heap.
#ifndef MTDIAGNOSEAPI_SRC_MTDIAGUTIL_H
#define MTDIAGNOSEAPI_SRC_MTDIAGUTIL_H

#include <cstring>
#include <memory>

#include "mtdiaginner.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"

namespace mtdiag {

// Body i's 32-bit value when it is a TU32, a TS32 or a TBOOL32.
inline bool AnyValue(const CMtMsg& cMsg, u32 dwIndex, u32* pdwOut) {
  if (const auto* pt = static_cast<const mt::TU32*>(MtModBody(cMsg, dwIndex, "mt.TU32"))) {
    *pdwOut = pt->value();
    return true;
  }
  if (const auto* pt = static_cast<const mt::TS32*>(MtModBody(cMsg, dwIndex, "mt.TS32"))) {
    *pdwOut = static_cast<u32>(pt->value());
    return true;
  }
  if (const auto* pt = static_cast<const mt::TBOOL32*>(MtModBody(cMsg, dwIndex, "mt.TBOOL32"))) {
    *pdwOut = pt->value() ? 1 : 0;
    return true;
  }
  return false;
}
// The same value as a flag (0 or 1).
inline bool AnyFlag(const CMtMsg& cMsg, u32 dwIndex, BOOL32* pbOut) {
  u32 dw = 0;
  if (!AnyValue(cMsg, dwIndex, &dw)) return false;
  *pbOut = dw != 0 ? 1 : 0;
  return true;
}
// Body i of exactly the type name given, as a 32-bit value.
template <class M>
bool TypedValue(const CMtMsg& cMsg, u32 dwIndex, const char* pchType, u32* pdwOut) {
  const auto* pt = static_cast<const M*>(MtModBody(cMsg, dwIndex, pchType));
  if (pt == nullptr) return false;
  *pdwOut = static_cast<u32>(pt->value());
  return true;
}

// A zeroed record on the heap (records reach tens of kilobytes).
template <class R>
std::unique_ptr<R> NewRec() {
  std::unique_ptr<R> pt(new R);
  memset(pt.get(), 0, sizeof(R));
  return pt;
}

// Body i converted into a zeroed record: null when the body is missing, of
// another type, or refused by its converter (logged).
template <class R>
std::unique_ptr<R> BodyRec(IMtObject& tObj, const CMtMsg& cMsg, u32 dwIndex, const TMtModRecType& tType) {
  const google::protobuf::Message* ptBody = MtModBody(cMsg, dwIndex, tType.pchMessage);
  if (ptBody == nullptr) return nullptr;
  std::unique_ptr<R> ptRec = NewRec<R>();
  if (tType.pfConv(*ptBody, ptRec.get()) != 1) {
    MtLogError(tObj.GetModuleTag(), "[%s] body %u not converted into %s\n", cMsg.GetMsgId().c_str(), dwIndex,
               tType.pchRecord);
    return nullptr;
  }
  return ptRec;
}

}  // namespace mtdiag

#endif  // MTDIAGNOSEAPI_SRC_MTDIAGUTIL_H
