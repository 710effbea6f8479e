#include "bridge/mtconfctrl.h"

#include <cstring>

#include "bridge/mtbreventtables.h"
#include "bridge/mtbridgeops.h"
#include "mtbrzero.h"

using namespace mtbrops;

CConfCtrl::CConfCtrl() { RegisterEvents(); }
u32 CConfCtrl::RegisterEvents() { return RegisterRows(MtBrConfEvents()); }

#define MTCF_NONE(n) \
  u32 CConfCtrl::n() { return VtxMt_##n(1); }
#define MTCF_VAL(n, T) \
  u32 CConfCtrl::n(T v) { return VtxMt_##n(v, 1); }
#define MTCF_VAL2(n, A, B) \
  u32 CConfCtrl::n(A a, B b) { return VtxMt_##n(a, b, 1); }
#define MTCF_TEXT(n) \
  u32 CConfCtrl::n(const char* p) { return VtxMt_##n(p, 1); }
#define MTCF_REC(n, T) \
  u32 CConfCtrl::n(const T* p) { return VtxMt_##n(p, 1); }
#define MTCF_VAL_TEXT(n, T) \
  u32 CConfCtrl::n(T v, const char* p) { return VtxMt_##n(v, p, 1); }
#define MTCF_REC_VAL(n, T, V) \
  u32 CConfCtrl::n(const T* p, V v) { return VtxMt_##n(p, v, 1); }
#define MTCF_TEXT_VAL2(n, A, B) \
  u32 CConfCtrl::n(const char* p, A a, B b) { return VtxMt_##n(p, a, b, 1); }
#define MTCF_VAL_REC_VAL(n, A, T, B) \
  u32 CConfCtrl::n(A a, const T* p, B b) { return VtxMt_##n(a, p, b, 1); }
#define MTCF_GETVAL(n)                            \
  u32 CConfCtrl::n() {                            \
    u32 dwValue = 0;                              \
    return VtxMt_##n(&dwValue, 1) == 0 ? dwValue : 0; \
  }
#define MTCF_GETREC(n, T)                    \
  T CConfCtrl::n() {                         \
    T t;                                     \
    std::memset(&t, 0, sizeof t);            \
    if (VtxMt_##n(&t, 1) != 0) std::memset(&t, 0, sizeof t); \
    return t;                                \
  }
#define MTCF_OUTREC(n, T) \
  u32 CConfCtrl::n(T* p) { return MtBrZeroed(p) != 0 ? 1 : VtxMt_##n(p, 1); }
#include "bridge/rec/mtconfrequests.def"
#include "bridge/mtcfundef.inc"

u32 CConfCtrl::StackOnOff(BOOL32 bStart) { return VtxMt_StackOnOff(bStart, 1, 1); }
u32 CConfCtrl::AdjustH264Res(const TMtBrH264ResList* p) {
  if (p == nullptr) return 1;
  return VtxMt_AdjustH264Res(p, p->byNum, 1);
}
u32 CConfCtrl::GetConfList(u32 dwStart, TMtBrConfList* p, u32 dwWanted, u32 dwType) {
  if (p == nullptr) return 1;
  u32 dwNum = dwWanted > MT_BRIDGE_CONF_LIST_MAX ? MT_BRIDGE_CONF_LIST_MAX : dwWanted;
  const u32 dwRet = VtxMt_GetConfList(dwStart, p, &dwNum, dwType, 1);
  p->dwNum = dwNum > MT_BRIDGE_CONF_LIST_MAX ? MT_BRIDGE_CONF_LIST_MAX : dwNum;
  return dwRet;
}
u32 CConfCtrl::VideoAssStreamCmd(BOOL32 b) { return VtxMt_VideoAssStreamCmd(b, 1); }
u32 CConfCtrl::Quiet_Cmd(BOOL32 b) { return VtxMt_Quiet_Cmd(b, 1); }
u32 CConfCtrl::Mute_Cmd(BOOL32 b) { return VtxMt_Mute_Cmd(b, 1); }
u32 CConfCtrl::JoinQenMeeting(const TQenJoinConf_Api* ptJoin) { return VtxMt_JoinQenConfCmd(ptJoin, 1); }
u32 CConfCtrl::CreateQenConfCmd(const TCreateQenConfParam_Api* ptConf) { return VtxMt_CreateQenConfCmd(ptConf, 1); }

namespace {
constexpr const char* kConfRequests[] = {
#define MTCF_NONE(n) #n,
#define MTCF_VAL(n, T) #n,
#define MTCF_VAL2(n, A, B) #n,
#define MTCF_TEXT(n) #n,
#define MTCF_REC(n, T) #n,
#define MTCF_VAL_TEXT(n, T) #n,
#define MTCF_REC_VAL(n, T, V) #n,
#define MTCF_TEXT_VAL2(n, A, B) #n,
#define MTCF_VAL_REC_VAL(n, A, T, B) #n,
#define MTCF_GETVAL(n) #n,
#define MTCF_GETREC(n, T) #n,
#define MTCF_OUTREC(n, T) #n,
#include "bridge/rec/mtconfrequests.def"
#include "bridge/mtcfundef.inc"
};
}  // namespace

u32 MtBrConfRequestNum() { return static_cast<u32>(sizeof kConfRequests / sizeof kConfRequests[0]); }
