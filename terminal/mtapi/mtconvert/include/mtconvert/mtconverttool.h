// CConvertTool: the converters between the terminal API's records
// (mtapirecords.h) and the schema's messages (package mt).
//
//   Proto2Struct(const message*, record*)  message to record
//   Struct2Proto(const record*, message*)  record to message
//
// One overload per record and direction that the record has; a few take a
// single value (a number, a flag or a text) in place of a record.
//
// Both return 1 when the destination was filled and 0 for a null message, a
// null record, a list the record refuses (above its capacity where the
// record says so) and, towards the message, an enum member that is no member
// of its schema enum (where the record names no substitute: the generated
// setters do not take such numbers). After 0 the destination may be partly
// written; callers drop it.
//
// Proto2Struct writes only what the message carries: callers zero the record
// first. Counts never exceed their arrays; texts are NUL-terminated and cut
// at a UTF-8 character boundary when they do not fit. Struct2Proto appends to
// repeated fields: callers pass a freshly constructed message. Every carried
// field is set, zeros and empty texts included.
//
// The converters keep no state and log nothing (no password, key or token
// leaves through them); they may run on any thread at once. A caller that
// shares a record or message between threads holds its own lock. Large
// records (those with a picture composition are about 2.6 MB) are converted
// in place: keep them on the heap.
#ifndef MTCONVERT_MTCONVERTTOOL_H
#define MTCONVERT_MTCONVERTTOOL_H

#include "mtconvert/mtapirecords.h"

namespace mt {
#define MTREC_PASS MTREC_PASS_FWD
#include "mtconvert/mtrecx.h"
#include "mtconvert/mtrecfiles.h"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"
class TU32;
class TS32;
class TBOOL32;
class TString;
class TMtAssRcvVidStatus;
class TMTRoomids;
class TIfExistLockByFormkey;
class TMeetingUnlock;
class TAppClearNotify;
class TMtAddr;
class TImSn;
class TImNO;
class TRoomId;
class TServiceInfoFromUI;
class TMutiTServiceInfo;
class TFxoState;
class TMobileDataWorkMode;
class TDNSNameToIpInfo;
class TMtSipCfg;
class TMTResizeMode;
class TMtCap;
class TMTRecordMembers;
class TDCSSetUserRole;
class TDCSOperator;
class TDCSUserRole;
class TDCSWbAddSubPageInfo;
class TDCSWbSwitchPageInfo;
class TDCSWbZoomInfo;
}  // namespace mt

class CConvertTool {
 public:
#define MTREC_PASS MTREC_PASS_DECL
#include "mtconvert/mtrecx.h"
#include "mtconvert/mtrecfiles.h"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

  // ---- Overloads of their own form ----------------------------------------------------

  // Single values into the one-value wrappers; the text up to its NUL.
  static BOOL32 Struct2Proto(u32 dwValue, mt::TU32* ptMsg);
  static BOOL32 Struct2Proto(s32 nValue, mt::TS32* ptMsg);
  static BOOL32 Struct2Proto(BOOL32 bValue, mt::TBOOL32* ptMsg);
  static BOOL32 Struct2Proto(const char* pchValue, mt::TString* ptMsg);
  // The second message of the video status list (the same rules).
  static BOOL32 Proto2Struct(const mt::TMtAssRcvVidStatus* ptMsg, TMtAssVidStatusList_Api* ptRec);

  // Meetings: the room identifiers of a TMTRoomids (all of them, up to 1000);
  // the requests made of one text.
  static BOOL32 Proto2Struct(const mt::TMTRoomids* ptMsg, TMTRoomIDs_Api* ptRec);
  static BOOL32 Struct2Proto(const char* pchFormKey, mt::TIfExistLockByFormkey* ptMsg);
  static BOOL32 Struct2Proto(const char* pchMeetingFormKey, mt::TMeetingUnlock* ptMsg);
  static BOOL32 Struct2Proto(const char* pchNotifyType, mt::TAppClearNotify* ptMsg);

  // A conference member as a terminal address: account type 0 an IPv4
  // address (inet_addr of the account, network order), 1 to 3 an alias of
  // that type, 5 classified by its name (an address, an E.164 number or a
  // plain alias); other types leave the message empty (still 1).
  static BOOL32 Struct2Proto(const TMTCreateConfMember_Api* ptRec, mt::TMtAddr* ptMsg);

  // Instant messaging: the identifier texts themselves, up to their NUL and
  // never more than their records' arrays hold (21, 65 and 129 bytes).
  static BOOL32 Struct2Proto(const char* pchSn, mt::TImSn* ptMsg);
  static BOOL32 Struct2Proto(const char* pchNo, mt::TImNO* ptMsg);
  static BOOL32 Struct2Proto(const char* pchRoomId, mt::TRoomId* ptMsg);

  // The service table as the user interface sends it: index travels as
  // mtaid and the start mode keeps the record's numbering (0 library,
  // 1 process).
  static BOOL32 Proto2Struct(const mt::TServiceInfoFromUI* ptMsg, TServiceDefInfo_Api* ptRec);
  static BOOL32 Struct2Proto(const TServiceDefInfo_Api* ptRec, mt::TServiceInfoFromUI* ptMsg);
  static BOOL32 Proto2Struct(const mt::TMutiTServiceInfo* ptMsg, TMutiTServiceDefInfo_Api* ptRec);
  static BOOL32 Struct2Proto(const TMutiTServiceDefInfo_Api* ptRec, mt::TMutiTServiceInfo* ptMsg);
  // Start modes into the record's numbering. From the user interface's
  // numbering: 0 and 1 are copied. From the service's: 1 gives 0, 2 gives 1.
  // 1 when *pdwDst was written; 0 (nothing written) for any other value.
  static BOOL32 StartModeFromUI(const u32* pdwSrc, u32* pdwDst);
  static BOOL32 StartModeFromService(const u32* pdwSrc, u32* pdwDst);

  // Single 32-bit values of the device and network APIs; the name to look up.
  static BOOL32 Proto2Struct(const mt::TFxoState* ptMsg, s32* pnFxoState);
  static BOOL32 Struct2Proto(const s32* pnFxoState, mt::TFxoState* ptMsg);
  static BOOL32 Proto2Struct(const mt::TMobileDataWorkMode* ptMsg, BOOL32* pbEnable);
  static BOOL32 Struct2Proto(const BOOL32* pbEnable, mt::TMobileDataWorkMode* ptMsg);
  static BOOL32 Struct2Proto(const char* pchDnsName, mt::TDNSNameToIpInfo* ptMsg);
  static BOOL32 Proto2Struct(const mt::TMtSipCfg* ptMsg, BOOL32* pbEnableBfcp);
  static BOOL32 Struct2Proto(const BOOL32* pbEnableBfcp, mt::TMtSipCfg* ptMsg);
  static BOOL32 Proto2Struct(const mt::TMTResizeMode* ptMsg, s32* pnResizeMode);
  static BOOL32 Struct2Proto(const s32* pnResizeMode, mt::TMTResizeMode* ptMsg);

  // The call capabilities: vendor 2, the send and the receive set, and one
  // decode combination with the indexes 0..n-1 of the receive set's first
  // main audio, main video and second video lists. The only overload with
  // two records.
  static BOOL32 Struct2Proto(const TMtSendCap_Api* ptSend, const TMtRecvCap_Api* ptRecv,
                             mt::TMtCap* ptMsg);

  // A recording member from its text (at most the 65 bytes of its record).
  static BOOL32 Struct2Proto(const char* pchMtId, mt::TMTRecordMembers* ptMsg);

  // Data conference: the other messages of the member-list and of the
  // tab-and-number forms (subpagecount, subpageid and zoom carry the number).
  static BOOL32 Struct2Proto(const TDCSMemberInfo_Api* ptRec, mt::TDCSSetUserRole* ptMsg);
  static BOOL32 Struct2Proto(const TDCSMemberInfo_Api* ptRec, mt::TDCSOperator* ptMsg);
  static BOOL32 Struct2Proto(const TDCSMemberInfo_Api* ptRec, mt::TDCSUserRole* ptMsg);
  static BOOL32 Proto2Struct(const mt::TDCSWbAddSubPageInfo* ptMsg, TDCSWbTabPageIdInfo_Api* ptRec);
  static BOOL32 Struct2Proto(const TDCSWbTabPageIdInfo_Api* ptRec, mt::TDCSWbAddSubPageInfo* ptMsg);
  static BOOL32 Proto2Struct(const mt::TDCSWbSwitchPageInfo* ptMsg, TDCSWbTabPageIdInfo_Api* ptRec);
  static BOOL32 Struct2Proto(const TDCSWbTabPageIdInfo_Api* ptRec, mt::TDCSWbSwitchPageInfo* ptMsg);
  static BOOL32 Proto2Struct(const mt::TDCSWbZoomInfo* ptMsg, TDCSWbTabPageIdInfo_Api* ptRec);
  static BOOL32 Struct2Proto(const TDCSWbTabPageIdInfo_Api* ptRec, mt::TDCSWbZoomInfo* ptMsg);

  CConvertTool() = delete;
};

#endif  // MTCONVERT_MTCONVERTTOOL_H
