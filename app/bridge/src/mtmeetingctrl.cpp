/*
 * Registers the meeting events and generates the meeting requests from one .def list. The list is
 * included twice: first to define a forwarding method for each row, then to collect the row names
 * that MtBrMeetingRequestNum counts, so methods and count cannot drift apart. Event 4093 has its
 * own handler, which still posts through the shared event table.
 */
#include "bridge/mtmeetingctrl.h"

#include "bridge/mtbreventtables.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtbridgepost.h"
#include "nex/nexvos.h"

// ---- Meeting management --------------------------------------------------------------------

CMeetingCtrl::CMeetingCtrl() {
  const TMtBrEventTable& tTable = MtBrMeetingEvents();
  RegisterRows(tTable);
  RegisterEvent(4093, &CMeetingCtrl::OnRestGetPublicTemplateList_Rsp);
}

u32 CMeetingCtrl::OnRestGetPublicTemplateList_Rsp(u32 dwEventId, const void* pData1, const void* pData2, u32) {
  // The search runs once, on the first call, and the row pointer is kept. Without a 4093 row it
  // stays null: nothing is posted, yet the handler returns 1.
  static const TMtBrEventRow* s_ptRow = [] {
    const TMtBrEventTable& t = MtBrMeetingEvents();
    for (u32 i = 0; i < t.dwNum; ++i) {
      if (t.ptRows[i].dwEventId == 4093) return &t.ptRows[i];
    }
    // The cast gives both returns one type, as the deduced return type requires.
    return static_cast<const TMtBrEventRow*>(nullptr);
  }();
  NexStdoutPrintf("CMeetingCtrl::OnRestGetPublicTemplateList_Rsp\n");
  if (s_ptRow != nullptr && s_ptRow->dwEventId == dwEventId) MtBrPostRow(*s_ptRow, pData1, pData2);
  NexStdoutPrintf("CMeetingCtrl::OnRestGetPublicTemplateList_Rsp end\n");
  return 1;
}

// ---- Requests ------------------------------------------------------------------------------

#define MTMG_REC(n, T) \
  u32 CMeetingCtrl::n(const T* p) { return mtbrops::VtxMt_##n(p, 1); }
#define MTMG_ID(n) \
  u32 CMeetingCtrl::n(u32 dwId) { return mtbrops::VtxMt_##n(dwId, 1); }
#define MTMG_TEXT(n) \
  u32 CMeetingCtrl::n(const char* p) { return mtbrops::VtxMt_##n(p, 1); }
#define MTMG_TEXT2(n) \
  u32 CMeetingCtrl::n(const char* p1, const char* p2) { return mtbrops::VtxMt_##n(p1, p2, 1); }
#define MTMG_NONE(n) \
  u32 CMeetingCtrl::n() { return mtbrops::VtxMt_##n(1); }
#define MTMG_VAL(n, T) \
  u32 CMeetingCtrl::n(T t) { return mtbrops::VtxMt_##n(t, 1); }
// The operation takes the record by value, so a null pointer is answered with 1 before it would be
// dereferenced.
#define MTMG_VALP(n, T) \
  u32 CMeetingCtrl::n(const T* p) { return p == nullptr ? 1 : mtbrops::VtxMt_##n(*p, 1); }
#include "bridge/rec/mtmgrequests.def"
#include "bridge/mtmgundef.inc"

namespace {
constexpr const char* kMeetingRequests[] = {
#define MTMG_REC(n, T) #n,
#define MTMG_ID(n) #n,
#define MTMG_TEXT(n) #n,
#define MTMG_TEXT2(n) #n,
#define MTMG_NONE(n) #n,
#define MTMG_VAL(n, T) #n,
#define MTMG_VALP(n, T) #n,
#include "bridge/rec/mtmgrequests.def"
#include "bridge/mtmgundef.inc"
};
}  // namespace

u32 MtBrMeetingRequestNum() { return static_cast<u32>(sizeof kMeetingRequests / sizeof kMeetingRequests[0]); }
