// Small readers shared by the conference handlers: a body of a given type,
// the event a message's row raises, and an id in its API form.
#pragma once

#include "mtconf.h"
#include "mtconvert/mtconverttool.h"
#include "structbase.pb.h"

namespace mtconfbody {

// Body i when it is a T, else null.
template <class T>
const T* BodyAs(const CMtMsg* pcMsg, u32 dwIndex) {
  const google::protobuf::Message* pcBody = pcMsg->GetBody(dwIndex);
  if (pcBody == nullptr || pcBody->GetDescriptor() != T::descriptor()) return nullptr;
  return static_cast<const T*>(pcBody);
}

inline u32 EventOf(const CMtMsg* pcMsg) {
  const TMtConfRow* ptRow = MtConfRowOf(pcMsg->GetMsgId());
  return ptRow != nullptr ? ptRow->dwEvent : 0;
}

inline TMtId_Api IdOf(const mt::TMtId& tId) {
  TMtId_Api t{};
  CConvertTool::Proto2Struct(&tId, &t);
  return t;
}

}  // namespace mtconfbody
