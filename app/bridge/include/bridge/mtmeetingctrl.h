// The meeting-management controller: the module's answers as notifications,
// and its requests (rec/mtmgrequests.def), each with session 1 returning the
// entry point's result. Records passed by address must stay valid until the
// method returns; those passed by value are copied before the call.
#ifndef BRIDGE_MTMEETINGCTRL_H
#define BRIDGE_MTMEETINGCTRL_H

#include "bridge/mtapimsghandler.h"
#include "bridge/mtbridgeops.h"

class CMeetingCtrl : public CMtApiMsgHandler {
 public:
  CMeetingCtrl();

#define MTMG_REC(n, T) u32 n(const T* p);
#define MTMG_ID(n) u32 n(u32 dwId);
#define MTMG_TEXT(n) u32 n(const char* p);
#define MTMG_TEXT2(n) u32 n(const char* p1, const char* p2);
#define MTMG_NONE(n) u32 n();
#define MTMG_VAL(n, T) u32 n(T t);
// Takes the caller's record by address and hands a copy on.
#define MTMG_VALP(n, T) u32 n(const T* p);
#include "bridge/rec/mtmgrequests.def"
#include "bridge/mtmgundef.inc"

 private:
  u32 OnRestGetPublicTemplateList_Rsp(u32 dwEventId, const void* pData1, const void* pData2, u32 dwSessionId);
};

// Requests in rec/mtmgrequests.def.
u32 MtBrMeetingRequestNum();

#endif  // BRIDGE_MTMEETINGCTRL_H
