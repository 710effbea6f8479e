// Helpers the files of the in-conference control share. Service task.
#ifndef MTSERVICE_MTCONF_SRC_MTCONFCTRLUTIL_H
#define MTSERVICE_MTCONF_SRC_MTCONFCTRLUTIL_H

#include <google/protobuf/descriptor.h>

#include "mtconfctrl.h"
#include "mtsrvhandlerutil.h"
#include "structbase.pb.h"

namespace mtconfctrl {

using google::protobuf::Descriptor;
using google::protobuf::Message;

constexpr const char* kTag = MT_SRV_CONF_LOG_TAG;

inline bool Equal(const mt::TMtId& a, const mt::TMtId& b) {
  return a.mcu_id() == b.mcu_id() && a.ter_id() == b.ter_id();
}
inline TMtConfKey KeyOf(const mt::TMtId& t) { return TMtConfKey(t.mcu_id(), t.ter_id()); }
inline bool IsListable(const mt::TMtId& t) { return t.mcu_id() != 0 && t.ter_id() != 0; }

// A one-value body through its type: 0 (false) when absent or of another type.
inline BOOL32 BoolOf(const CMtMsg* pcMsg, u32 i) {
  const mt::TBOOL32* p = MtSrvBodyAs<mt::TBOOL32>(pcMsg, i);
  return p != nullptr && p->value() ? 1 : 0;
}
inline u32 U32Of(const CMtMsg* pcMsg, u32 i) {
  const mt::TU32* p = MtSrvBodyAs<mt::TU32>(pcMsg, i);
  return p != nullptr ? p->value() : 0;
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

}  // namespace mtconfctrl

// How a generic row sends on what it takes.
enum class EmConfRelay : u32 {
  Special,      // its own handler
  NewToPa,      // a new message to the adapter with copies of the checked bodies
  FwdToPa,      // the received message renamed, to the adapter
  NtfToApi,     // a new notification with copies of the checked bodies
  FwdToApi,     // the received message renamed, session emptied, mode keep
  KeepSession,  // renamed, session string and bodies kept, mode keep
};

struct CMtConfCtrl::TMtConfRow {
  const char* pchIn;
  const char* pchHandler;
  TMtConfHandler pfHandler;
  EmConfRelay emRelay;
  const char* pchOut;
  const google::protobuf::Descriptor* ptBody0;
  const google::protobuf::Descriptor* ptBody1;
};


#endif  // MTSERVICE_MTCONF_SRC_MTCONFCTRLUTIL_H
