// The renaming table of the REST bridge and its expansion into names.
#include "mtsrvresttable.h"

#include <iterator>
#include <unordered_map>

namespace {

// Static rows of REST operations are unrolled here into a flat list of message names, plus a hash
// index for looking one up by its incoming name. Expand walks the tables through MtSrvRestTable,
// skips unused entries, and builds for each used one the name taken, the name posted, a handler
// number and a handler name. The entry's kind alone decides the direction, and with it which
// prefix is taken off and which is put on. Expanded keeps the single result, and MtSrvRestNames
// and MtSrvRestFind both read from it. Row and entry order matter, because handler numbers and
// list positions follow them.
constexpr u8 kReq = emRestReq;
constexpr u8 kCmd = emRestCmd;
constexpr u8 kRsp = emRestRsp;
constexpr u8 kFinRsp = emRestFinRsp;
constexpr u8 kNtf = emRestNtf;
constexpr u8 kFinNtf = emRestFinNtf;
// The value is 0, the same as the default route of TMtSrvRestEntry, so an entry written with its
// kind alone would also keep its routing.
constexpr u8 kKeep = emRestKeep;
constexpr u8 kPush = emRestPush;
constexpr u8 kPop = emRestPop;
constexpr u8 kI = MT_SRV_REST_INFO;
constexpr u8 kS = MT_SRV_REST_SCREEN;
constexpr u8 kC = MT_SRV_REST_CLEARED;
// Two bits are combined, 0x01 | 0x08 = 0x09. The by-session mark decides the subscription count: 6
// entries of the first table and 36 of the second carry it, so 299 - 42 = 257 names remain, which
// is MT_SRV_REST_SUBS_NUM. Adding or removing the mark on an entry means changing that constant
// too.
constexpr u8 kIB = MT_SRV_REST_INFO | MT_SRV_REST_BY_SESSION;

// Meeting service, accounts and directory, templates, push server, virtual
// rooms, user domains and groups.
const TMtSrvRestOp kTable1[] = {
    {"RestGetMeetingList", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep, kS}}},
    {"RestGetMeetingInfo", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetBookingInfo", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep, kS}}},
    {"RestGetMeetingListOfPerson", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep, kS}}},
    {"RestAddMeeting", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestModifyMeeting", {{kReq, kKeep}, {kRsp, kKeep, kC}}},
    {"DeleteMeeting", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestStartMeeting", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestEndMeeting", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestMeetingFeed", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestQueryFreeRooms", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetRecommendedVirtualRoom", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetNormalRooms", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetRoomInfo", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetRoomListByName", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestQueryRooms", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetTemplateList", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetTemplateInfo", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestCreateMeetingNotify", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetMeetingDeadLine", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestLockRoom", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestListNotifysByMax", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetNotifyById", {{kReq, kKeep}, {kRsp, kKeep, kC}}},
    {"IfExistLockByFormkey", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"DeleteBookedRoom", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetRegular", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestMeetingUnlock", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestMeetingRegularFeed", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestQueryMeetingRegions", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestLockMeetingRooms", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestStartMeetingNow", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestAppClearNotify", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestAppClearAllMeetingNotify", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestAppGetAllNotify", {{kReq, kKeep}, {kRsp, kKeep, kC}}},
    {"RestDestoryHandler", {{kCmd, kKeep}}},
    {"RestSetPlatformAccountToken", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetPlatformAccountToken",
     {{kReq, kPush, kI, emRestStepTokenReq, "[OnRestGetPlatformAccountTokenReq]"},
      {kRsp, kPop, kI, emRestStepTokenRsp,
       "[CMtServiceRestHandler::OnRestGetPlatformAccountTokenRsp]"}}},
    {"RestGetAccountInfo", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestUpdateAccountInfo", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestUpdatePassword", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestPassWordByMail", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetThirdPartyTerminalSysVer", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetAllThirdPartyTerminals", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetThirdPartyTerminalGroups", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetThirdPartyTerminalsInGroup", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetMonitorGroupVersion", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetAllMonitors", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetMonitorGroups", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetMonitorInGroup", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetDepartmentAll", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetDepartmentCompany", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetDepartmentUser", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetSharedDirectoryVer", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetSharedDirectory", {{kReq, kKeep}, {kRsp, kKeep}, {kFinNtf, kKeep}}},
    {"RestGetUserPortrait", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestMotifyUserPortrait", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestQueryUserInfo",
     {{kReq, kKeep}, {kRsp, kKeep, 0, emRestStepUserInfo}, {kFinNtf, kKeep}}},
    {"RestGetDepartmentVersion", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestUpdateBrief", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestUserListByStr", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestSetIsLikeQuery", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestSetAuthMode", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestConditionQuery", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestGetCompanyEmployeeCount", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestSetPortraitPath", {{kCmd, kKeep}}},
    {"RestGetUserDomainAddressBookForPage", {{kReq, kKeep, kC}, {kRsp, kKeep, kC}}},
    {"RestGetPersonalTemplateList",
     {{kReq, kKeep, kI, emRestStepNone, "[CMtServiceRestHandler::OnRestGetPersonalTemplateListReq]"},
      {kRsp, kKeep},
      {kFinRsp, kKeep}}},
    {"RestGetPersonalTemplateByID", {{kReq, kKeep}, {kRsp, kKeep}}},
    {"RestAddPersonalTemplate", {{kReq, kKeep, kC}, {kRsp, kKeep, kC}, {kNtf, kKeep}}},
    {"RestUpdatePersonalTemplate", {{kReq, kKeep}, {kRsp, kKeep}, {kNtf, kKeep}}},
    {"RestDelPersonalTemplate", {{kReq, kKeep}, {kRsp, kKeep}, {kNtf, kKeep}}},
    {"RestGetPublicTemplateList",
     {{kReq, kKeep, kI, emRestStepNone, "[CMtServiceRestHandler::OnRestGetPublicTemplateListReq]"},
      {kRsp, kKeep},
      {kFinRsp, kKeep}}},
    {"RestGetPublicTemplateByID",
     {{kReq, kKeep, kI, emRestStepNone, "[CMtServiceRestHandler::OnRestGetPublicTemplateByIDReq]"},
      {kRsp, kKeep}}},
    {"RestAddPublicTemplate", {{kReq, kKeep}, {kRsp, kKeep}, {kNtf, kKeep}}},
    {"RestUpdatePublicTemplate", {{kReq, kKeep}, {kRsp, kKeep}, {kNtf, kKeep}}},
    {"RestDelPublicTemplate", {{kReq, kKeep}, {kRsp, kKeep}, {kNtf, kKeep}}},
    {"PushSrvLogin", {{kReq, kKeep}, {kRsp, kKeep, kIB}}},
    {"PushSrvLogout", {{kReq, kKeep}, {kRsp, kKeep, kIB}}},
    {"RestGetVConfDetailInfo", {{kReq, kKeep, kI}, {kRsp, kKeep, kIB}}},
    {"RestGetVConfResource", {{kReq, kKeep, kI}, {kRsp, kKeep, kIB}}},
    {"RestGetVConfList", {{kReq, kKeep, kI}, {kRsp, kKeep, kIB}, {kFinRsp, kKeep, kIB}}},
    {"RestGetUserDomain", {{kReq, kKeep, kI}, {kRsp, kKeep, kI}, {kFinRsp, kKeep, kI}}},
    {"RestGetUserDomainDepartments", {{kReq, kKeep, kI}, {kRsp, kKeep, kI}, {kFinRsp, kKeep, kI}}},
    {"RestGetAllUserDomainUser", {{kReq, kKeep, kI}, {kRsp, kKeep, kI}, {kFinRsp, kKeep, kI}}},
    {"RestGetGroupAllDepartmentUserCount", {{kReq, kKeep, kI}, {kRsp, kKeep, kI}}},
    {"RestGetGroup", {{kReq, kKeep, kI}, {kRsp, kKeep, kI}}},
    {"RestGetPublicGroupVersion", {{kReq, kKeep, kI}, {kRsp, kKeep, kI}}},
    {"RestGetPublicGroup",
     {{kReq, kKeep, kI},
      {kRsp, kKeep, kI, emRestStepPublicGroup,
       "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroup_Rsp]...\n"},
      {kFinRsp, kKeep, kI, emRestStepPublicGroup,
       "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroup_Fin_Rsp]...\n"}}},
    {"RestGetPublicGroupUser",
     {{kReq, kKeep, kI},
      {kRsp, kKeep, kI, emRestStepPublicGroup,
       "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroupUser_Rsp]...\n"},
      {kFinRsp, kKeep, kI, emRestStepPublicGroup,
       "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroupUser_Fin_Rsp]...\n"}}},
};

// Conference management and the API version: the REST application restores
// the request's routing on these answers, so they come back by session
// string and are passed on by pop.
const TMtSrvRestOp kTable2[] = {
    {"RestCreatePersonalTemplate",
     {{kReq, kPush, kI, emRestStepNone,
       "[CMtServiceRestHandler::onRestCreatePersonalTemplateReq]...\n"},
      {kRsp, kPop, kIB},
      {kNtf, kKeep, kI}}},
    {"RestModifyPersonalTemplate", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kNtf, kKeep, kI}}},
    {"RestGetPersonalTemplatesList", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kFinRsp, kPop, kIB}}},
    {"RestGetPerTemplateByID", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestGetCommonTemplateList", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kFinRsp, kPop, kIB}}},
    {"RestCreateCommonTemplate", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kNtf, kKeep, kI}}},
    {"RestGetCommonTemplateByID", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestModifyCommonTemplate", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kNtf, kKeep, kI}}},
    {"RestGetBookConferenceList", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kFinRsp, kPop, kIB}}},
    {"RestGetBookConferenceInfoByID", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestCreateConference",
     {{kReq, kPush, kI, emRestStepCreateConfReq},
      {kRsp, kPop, kIB, emRestStepCreateConfRsp},
      {kNtf, kKeep, kI}}},
    {"RestStopConference", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestGetConferenceList", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kFinRsp, kPop, kIB}}},
    {"RestGetInstantConfInfoByID", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestGetSimplePerTemplateByID", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestGetInviteMembersOfPerTemplate",
     {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kFinRsp, kPop, kIB}}},
    {"RestDeletePersonalTemplate", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kNtf, kKeep, kI}}},
    {"RestDeleteCommonTemplate", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kNtf, kKeep, kI}}},
    {"RestGetMixInfoOfPerTemplate", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestGetVMPInfoOfPerTemplate", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestGetPollInfoOfPerTemplate", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestGetVIPInfoOfPerTemplate", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestStartRecord", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kNtf, kKeep, kI}}},
    {"RestStopRecord", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kNtf, kKeep, kI}}},
    {"RestGetRecordState", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestModifyRecordState", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
    {"RestGetRecordList", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kFinRsp, kPop, kIB}}},
    {"RestGetConfTerminalList", {{kReq, kPush, kI}, {kRsp, kPop, kIB}, {kFinRsp, kPop, kIB}}},
    {"GetAPIVersion", {{kReq, kPush, kI}, {kRsp, kPop, kIB}}},
};

// Notifications of the REST application without a request of their own.
const TMtSrvRestOp kTable3[] = {
    {"RestGetParticipants", {{kNtf, kKeep}}},
    {"RestGetNormalRoomsIndex", {{kNtf, kKeep}}},
    {"RestMeeting", {{kNtf, kKeep}}},
    {"RestGetMeetingShortRoom", {{kNtf, kKeep, kS}}},
    {"RestGetBookingShortRoom", {{kNtf, kKeep, kS}}},
    {"RestGetPersonShortRoom", {{kNtf, kKeep, kS}}},
    {"RestGetMeetingRoomId", {{kNtf, kKeep, kS}}},
    {"RestGetBookingRoomId", {{kNtf, kKeep, kS}}},
    {"RestGetPersonRoomId", {{kNtf, kKeep, kS}}},
    {"RestGetShortMeeting", {{kNtf, kKeep, kS}}},
    {"RestGetBookingShortMeeting", {{kNtf, kKeep, kS}}},
    {"RestGetPersonShortMeeting", {{kNtf, kKeep, kS}}},
    {"RestUserTokenExpired", {{kNtf, kKeep}}},
    {"RestUserSessionExpired", {{kNtf, kKeep}}},
    {"RestUserSSOCookieExpired", {{kNtf, kKeep, kI}}},
    {"RestApiHeartBeatErr", {{kNtf, kKeep}}},
    {"RestGetCometdMessage", {{kNtf, kKeep, kC}}},
};

// These asserts count rows, not entries. Giving an existing row one more entry passes all three,
// yet it changes the name, handler and perhaps subscription totals in the header, which then need
// updating by hand. Today the tables yield 208 + 74 + 17 = 299 names.
static_assert(std::size(kTable1) == 89, "89 operations in the first table");
static_assert(std::size(kTable2) == 29, "29 operations in the second table");
static_assert(std::size(kTable3) == 17, "17 operations in the third table");

// The REST prefix is also the beginning of the API prefix, so a test for "Ev_MT_" matches names of
// both directions. That is why the direction below comes from the entry's kind and not from the
// text of a name.
const char kApiPrefix[] = "Ev_MT_BLL_";
const char kRestPrefix[] = "Ev_MT_";

// "On" + the name without its prefix and without underscores.
std::string HandlerName(const std::string& strIn, bool bFromApi) {
  // sizeof counts the terminating zero, hence the - 1: 10 characters are skipped for an API name
  // and 6 for a REST name. The caller must pass the flag that matches the name; with the wrong
  // one, "BLL" would stay in the result or the operation would lose its first letters.
  const size_t dwSkip = bFromApi ? sizeof(kApiPrefix) - 1 : sizeof(kRestPrefix) - 1;
  std::string strOut = "On";
  for (size_t i = dwSkip; i < strIn.size(); i++) {
    // Both the underscore before the kind and the one inside it go.
    // "Ev_MT_BLL_RestGetVConfList_Req" gives "OnRestGetVConfListReq", and
    // "Ev_MT_RestGetVConfList_Fin_Rsp" gives "OnRestGetVConfListFinRsp".
    if (strIn[i] != '_') strOut.push_back(strIn[i]);
  }
  return strOut;
}

// The map stores positions in vecNames instead of pointers, because the vector reallocates while
// it grows and would leave pointers dangling. Positions hold as long as names are only appended.
struct TExpanded {
  std::vector<TMtSrvRestName> vecNames;
  std::unordered_map<std::string, u32> mapIndex;
};

// One pass over tables, rows and entries, in that order. The first row, RestGetMeetingList, fills
// positions 0 to 2: its request is taken as "Ev_MT_BLL_RestGetMeetingList_Req" and posted as
// "Ev_MT_RestGetMeetingList_Req", while its "_Rsp" and "_Fin_Ntf" names go the other way.
TExpanded Expand() {
  TExpanded tOut;
  // The counter runs on across all three tables, so handler numbers are dense from 0. It falls
  // behind the name position by one at each shared pair; two pairs exist, so 299 names end with
  // 297 handlers, numbered 0 to 296.
  u32 dwHandler = 0;
  for (u32 dwTable = 0; dwTable < MT_SRV_REST_TABLE_NUM; dwTable++) {
    u32 dwNum = 0;
    const TMtSrvRestOp* ptRows = MtSrvRestTable(dwTable, &dwNum);
    for (u32 dwRow = 0; dwRow < dwNum; dwRow++) {
      const TMtSrvRestOp& tOp = ptRows[dwRow];
      // All bits set means that no handler of this row is waiting to be shared. Since the variable
      // starts afresh for each row, the RestGetPublicGroup pair and the RestGetPublicGroupUser
      // pair get separate handlers.
      u32 dwShared = 0xFFFFFFFFu;
      for (const TMtSrvRestEntry& tEntry : tOp.atEntry) {
        // Rows with one or two entries leave the rest of atEntry at its defaults. The default kind
        // is 0xFF and not 0, because 0 is a real kind, emRestReq, and unused entries would
        // otherwise turn into extra request names.
        if (tEntry.byKind == emRestNoKind) continue;
        const bool bFromApi = tEntry.byKind == emRestReq || tEntry.byKind == emRestCmd;
        const std::string strTail = std::string(tOp.pchOp) + "_" + MtSrvRestKindText(tEntry.byKind);
        TMtSrvRestName tName;
        tName.strIn = (bFromApi ? kApiPrefix : kRestPrefix) + strTail;
        tName.strOut = (bFromApi ? kRestPrefix : kApiPrefix) + strTail;
        tName.dwTable = dwTable;
        // tEntry is a reference into a table with static storage, so this address stays valid for
        // the life of the program. Looping over copies of the entries would leave a dangling
        // pointer here.
        tName.ptEntry = &tEntry;
        tName.bFromApi = bFromApi ? TRUE : FALSE;
        // Only the second public-group entry of a row gets here. The first still finds the marker
        // value, takes a number of its own in the other branch and records it. The request entry
        // of the same row has no step and is numbered as usual.
        if (tEntry.byStep == emRestStepPublicGroup && dwShared != 0xFFFFFFFFu) {
          // The "_Fin_Rsp" name goes to the handler of the "_Rsp" name.
          tName.dwHandler = dwShared;
          // The text is taken from the name added just before, so the two sharing entries must
          // stand next to each other in the row. The list can't be empty here, because dwShared is
          // set only in a pass that also appended a name.
          tName.strHandler = tOut.vecNames[tOut.vecNames.size() - 1].strHandler;
        } else {
          // Each entry that does not share uses up one number, so inserting a row or an entry
          // shifts the numbers of all handlers after it.
          tName.dwHandler = dwHandler++;
          tName.strHandler = HandlerName(tName.strIn, bFromApi);
          if (tEntry.byStep == emRestStepPublicGroup) dwShared = tName.dwHandler;
        }
        // This must come before the push_back, as the current size is the position the name is
        // about to get. emplace keeps the first of two equal names: a duplicate would still be
        // listed in vecNames, but a lookup would not reach it.
        tOut.mapIndex.emplace(tName.strIn, static_cast<u32>(tOut.vecNames.size()));
        tOut.vecNames.push_back(tName);
      }
    }
  }
  return tOut;
}

// The language runs the initialiser of a local static once, even when several threads arrive
// together, and the others wait for it. Afterwards the object is const, so readers need no lock,
// and references and pointers into it stay valid while the program runs.
const TExpanded& Expanded() {
  static const TExpanded s_tExpanded = Expand();
  return s_tExpanded;
}

}  // namespace

// The tables differ in length, so the row count has to travel with the pointer. A further table
// needs a case here as well as a higher MT_SRV_REST_TABLE_NUM, since Expand loops up to that
// constant.
const TMtSrvRestOp* MtSrvRestTable(u32 dwTable, u32* pdwNum) {
  const TMtSrvRestOp* ptRows = nullptr;
  u32 dwNum = 0;
  switch (dwTable) {
    case 0:
      ptRows = kTable1;
      dwNum = static_cast<u32>(std::size(kTable1));
      break;
    case 1:
      ptRows = kTable2;
      dwNum = static_cast<u32>(std::size(kTable2));
      break;
    case 2:
      ptRows = kTable3;
      dwNum = static_cast<u32>(std::size(kTable3));
      break;
    default:
      break;
  }
  // The count is written for an unknown index too, as 0, so a caller looping over the rows does
  // nothing instead of touching the null pointer. A caller that doesn't need the count may pass
  // null.
  if (pdwNum != nullptr) *pdwNum = dwNum;
  return ptRows;
}

// These texts become part of the message names, not just of log lines, so changing one renames
// every message of that kind. The results are string literals and need no freeing.
const char* MtSrvRestKindText(u8 byKind) {
  switch (byKind) {
    case emRestReq:
      return "Req";
    case emRestCmd:
      return "Cmd";
    case emRestRsp:
      return "Rsp";
    case emRestFinRsp:
      return "Fin_Rsp";
    case emRestNtf:
      return "Ntf";
    case emRestFinNtf:
      return "Fin_Ntf";
    default:
      return "";
  }
}

const std::vector<TMtSrvRestName>& MtSrvRestNames() { return Expanded().vecNames; }

// The whole incoming name is the key, prefix included, so an outgoing name is not found unless it
// is also taken. The result points into the shared list and must not be freed; it stays valid
// because the list no longer grows once it is built.
const TMtSrvRestName* MtSrvRestFind(const std::string& strName) {
  const TExpanded& tAll = Expanded();
  auto it = tAll.mapIndex.find(strName);
  return it == tAll.mapIndex.end() ? nullptr : &tAll.vecNames[it->second];
}
