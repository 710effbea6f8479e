// The conference controller: the events of the video-conference objects and
// their requests (rec/mtconfrequests.def and the few below). Every request
// uses session 1 and returns its entry point's result (1 while those objects
// are not installed, see mtbridgeops.h); records by address must stay valid
// until the method returns.
#ifndef BRIDGE_MTCONFCTRL_H
#define BRIDGE_MTCONFCTRL_H

#include "bridge/mtapimsghandler.h"
#include "bridge/mtbridgeops.h"
#include "mtconvert/mtapirecords.h"

class CConfCtrl : public CMtApiMsgHandler {
 public:
  CConfCtrl();
  virtual u32 RegisterEvents();

#define MTCF_NONE(n) u32 n();
#define MTCF_VAL(n, T) u32 n(T v);
#define MTCF_VAL2(n, A, B) u32 n(A a, B b);
#define MTCF_TEXT(n) u32 n(const char* p);
#define MTCF_REC(n, T) u32 n(const T* p);
#define MTCF_VAL_TEXT(n, T) u32 n(T v, const char* p);
#define MTCF_REC_VAL(n, T, V) u32 n(const T* p, V v);
#define MTCF_TEXT_VAL2(n, A, B) u32 n(const char* p, A a, B b);
#define MTCF_VAL_REC_VAL(n, A, T, B) u32 n(A a, const T* p, B b);
#define MTCF_GETVAL(n) u32 n();
#define MTCF_GETREC(n, T) T n();
#define MTCF_OUTREC(n, T) u32 n(T* p);
#include "bridge/rec/mtconfrequests.def"
#include "bridge/mtcfundef.inc"

  // The protocol is H.323 (1): the entry point gets (flag, 1, 1).
  u32 StackOnOff(BOOL32 bStart);
  // Passes the record and its count byte, widened.
  u32 AdjustH264Res(const TMtBrH264ResList* ptRes);
  // Copies up to dwWanted cached conferences from dwStart; the number
  // delivered goes into the record's count.
  u32 GetConfList(u32 dwStart, TMtBrConfList* ptList, u32 dwWanted, u32 dwType);
  u32 VideoAssStreamCmd(BOOL32 bStart);
  u32 Quiet_Cmd(BOOL32 bQuiet);
  u32 Mute_Cmd(BOOL32 bMute);
  // VtxMt_JoinQenConfCmd: the join parameters come back as event 2218.
  u32 JoinQenMeeting(const TQenJoinConf_Api* ptJoin);
  // The answer comes back as event 4120.
  u32 CreateQenConfCmd(const TCreateQenConfParam_Api* ptConf);
};

// Requests in rec/mtconfrequests.def.
u32 MtBrConfRequestNum();

#endif  // BRIDGE_MTCONFCTRL_H
