// CMtMeetingCtrl: the meeting-management object of a session. Requests are
// the rows of mtmgrequests.def, replies the rows of the table below; a few
// replies assemble their events from several bodies in code of their own.
#include <cstring>

#include <memory>
#include <string>

#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtmginner.h"
#include "nex/nex.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

// The full-width colon of the log lines, in the log files' encoding (GBK).
#define MTMG_COLON "\xA3\xBA"

// ---- Records of the replies -----------------------------------------------------------------

const TMtModRecType kConfInfoById = MT_MOD_REC(TMTConfInfoById_Api, TMTConfInfoById);
// Each pair ties a caller's record to the schema message that fills it. The macro also stores the
// message's full name, here "mt.TMTConfInfoParticipants", and the handlers compare a body's type
// with that name before they convert. The converter casts the body without a check of its own, so
// the record and the message in one entry must belong together.
const TMtModRecType kParticipants = MT_MOD_REC(TMTConfInfoParticipants_Api, TMTConfInfoParticipants);
const TMtModRecType kMeetingLists = MT_MOD_REC(TMTMeetingLists_Api, TMTMeetingLists);
const TMtModRecType kMeetingFeed = MT_MOD_REC(TMTMeetingFeed_Api, TMTMeetingFeed);
const TMtModRecType kRooms = MT_MOD_REC(TMTRooms_Api, TMTRooms);
const TMtModRecType kNormalRoomList = MT_MOD_REC(TMTNormalRoomList_Api, TMTNormalRoomList);
const TMtModRecType kRoomInfoById = MT_MOD_REC(TMTRoomInfoById_Api, TMTRoomInfoById);
const TMtModRecType kShortRooms = MT_MOD_REC(TMTShortRooms_Api, TMTShortRooms);
const TMtModRecType kTemplateList = MT_MOD_REC(TMTTemplateList_Api, TMTTemplateList);
const TMtModRecType kTemplateInfo = MT_MOD_REC(TMTTemplateInfo_Api, TMTTemplateInfo);
const TMtModRecType kRegularInfo = MT_MOD_REC(TMTRegularInfo_Api, TMTRegularInfo);
const TMtModRecType kRegularFeedAck = MT_MOD_REC(TRegularFeedAck_Api, TRegularFeedAck);
const TMtModRecType kRegions = MT_MOD_REC(TMTRegions_Api, TMTRegions);
const TMtModRecType kRoomLockResult = MT_MOD_REC(TMTRoomLockResultItems_Api, TMTRoomLockResultItems);
// Unlike the records that follow an error body, this one follows a plain value: its row is of kind
// VR, so body 0 is a 32-bit number and body 1 fills the record, and both must be there for event
// 4067 to go out.
const TMtModRecType kMeetingNotify = MT_MOD_REC(TMeetingNotify_Api, TMeetingNotify);
const TMtModRecType kAllNotifys = MT_MOD_REC(TAppGetAllNotifysAckList_Api, TAppGetAllNotifysAckList);
const TMtModRecType kRoomIds = MT_MOD_REC(TMTRoomIDs_Api, TMTRoomIDs);
const TMtModRecType kShortMeetings = MT_MOD_REC(TMTShortMeetings_Api, TMTShortMeetings);
const TMtModRecType kPerTemplateList = MT_MOD_REC(TMTPerTemplateList_Api, TMTPerTemplateList);
const TMtModRecType kPerTemplateInfo = MT_MOD_REC(TMTPerTemplateInfo_Api, TMTPerTemplateInfo);
const TMtModRecType kPubTemplateList = MT_MOD_REC(TMTPubTemplateList_Api, TMTPubTemplateList);
const TMtModRecType kPubTemplateInfo = MT_MOD_REC(TMTPubTemplateInfo_Api, TMTPubTemplateInfo);
const TMtModRecType kCometdList = MT_MOD_REC(TMTCometdMessageList_Api, TMTCometdMessageList);
const TMtModRecType kPersonalTemplates = MT_MOD_REC(TMTPersonalTemplatesList_Api, TMTPersonalTemplatesList);
const TMtModRecType kPeronalTemplate = MT_MOD_REC(TMTPeronalTemplate_Api, TMTPeronalTemplate);
const TMtModRecType kCommonTemplates = MT_MOD_REC(TMTCommonTemplatesList_Api, TMTCommonTemplatesList);
const TMtModRecType kCommonTemplate = MT_MOD_REC(TMTCommonTemplate_Api, TMTCommonTemplate);
const TMtModRecType kBookConfList = MT_MOD_REC(TMTBookConferenceList_Api, TMTBookConferenceList);
const TMtModRecType kBookConfInfo = MT_MOD_REC(TMTBookConferenceInfo_Api, TMTBookConferenceInfo);
const TMtModRecType kInstantConfList = MT_MOD_REC(TMTInstantConferenceList_Api, TMTInstantConferenceList);
const TMtModRecType kInstantConfInfo = MT_MOD_REC(TMTInstantConferenceInfo_Api, TMTInstantConferenceInfo);
const TMtModRecType kSimpleTemplate = MT_MOD_REC(TMTSimplePeronalTemplate_Api, TMTSimplePeronalTemplate);
const TMtModRecType kInviteMembers = MT_MOD_REC(TMTPerInviteMemberList_Api, TMTPerInviteMemberList);
const TMtModRecType kMixInfo = MT_MOD_REC(TMTGetPerMixInfo_Api, TMTGetPerMixInfo);
const TMtModRecType kVmpInfo = MT_MOD_REC(TMTGetPerVMPInfo_Api, TMTGetPerVMPInfo);
const TMtModRecType kPollInfo = MT_MOD_REC(TMTGetPerPollInfo_Api, TMTGetPerPollInfo);
const TMtModRecType kVipInfo = MT_MOD_REC(TMTGetPerVIPInfo_Api, TMTGetPerVIPInfo);
const TMtModRecType kRecordState = MT_MOD_REC(TMTRecordStateInfo_Api, TMTRecordStateInfo);
const TMtModRecType kRecordList = MT_MOD_REC(TMTRecordList_Api, TMTRecordList);
const TMtModRecType kTerminalList = MT_MOD_REC(TMTConfTerminalList_Api, TMTConfTerminalList);
const TMtModRecType kPushResult = MT_MOD_REC(TMTPushSrvResult_Api, TMTPushSrvResult);
const TMtModRecType kApiVersion = MT_MOD_REC(TMTAPIVersionInfo_Api, TMTAPIVersionInfo);
const TMtModRecType kVConfResult = MT_MOD_REC(TMTVConfResult_Api, TMTVConfResult);
const TMtModRecType kVConfDetail = MT_MOD_REC(TMTVConfDetailInfo_Api, TMTVConfDetailInfo);
const TMtModRecType kVConfList = MT_MOD_REC(TMTVConfList_Api, TMTVConfList);
const TMtModRecType kVConfResources = MT_MOD_REC(TMTVConfResources_Api, TMTVConfResources);
// The row of event 4056 names this record, but the observer doesn't get it on its own. OnNotice
// converts into the tCommonInfo member of a TGetNotifyById_Api, whose dwMessageType then picks an
// entry of the table below.
const TMtModRecType kCommonConfInfo = MT_MOD_REC(TMTCommonConfInfo_Api, TMTCommonConfInfo);

// The content of a meeting notice by its type, 102 to 120.
const TMtModRecType kNoticeContent[] = {
    MT_MOD_REC(TMTContentCreateMeeting_Api, TMTContentCreateMeeting),      // 102
    MT_MOD_REC(TMTContentUpdateMeeting_Api, TMTContentUpdateMeeting),      // 103
    MT_MOD_REC(TMTContentOutMeeting_Api, TMTContentOutMeeting),            // 104
    MT_MOD_REC(TMTContentRegularMeeting_Api, TMTContentRegularMeeting),    // 105
    MT_MOD_REC(TMTContentRegularId_Api, TMTContentRegularId),              // 106
    MT_MOD_REC(TMTContentRegularId_Api, TMTContentRegularId),              // 107
    MT_MOD_REC(TMTContentOutMeeting_Api, TMTContentOutMeeting),            // 108
    MT_MOD_REC(TMTContentMeetingId_Api, TMTContentMeetingId),              // 109
    MT_MOD_REC(TMTContentNotStartMeeting_Api, TMTContentNotStartMeeting),  // 110
    MT_MOD_REC(TMTContentDeadlineChanged_Api, TMTContentDeadlineChanged),  // 111
    MT_MOD_REC(TMTContentFeedback_Api, TMTContentFeedback),                // 112
    MT_MOD_REC(TMTContentRoomId_Api, TMTContentRoomId),                    // 113
    MT_MOD_REC(TMTContentRoomId_Api, TMTContentRoomId),                    // 114
    MT_MOD_REC(TMTContentStartMeeting_Api, TMTContentStartMeeting),        // 115
    MT_MOD_REC(TMTContentOutMeeting_Api, TMTContentOutMeeting),            // 116
    MT_MOD_REC(TMTContentStartMeeting_Api, TMTContentStartMeeting),        // 117
    MT_MOD_REC(TMTContentStartMeeting_Api, TMTContentStartMeeting),        // 118
    MT_MOD_REC(TMTContentStartMeeting_Api, TMTContentStartMeeting),        // 119
    MT_MOD_REC(TMTContentLiveURL_Api, TMTContentLiveURL),                  // 120
};
// The table is indexed by type minus this number, so type 102 is entry 0, type 107 is entry 5
// (TMTContentRegularId) and type 120 is entry 18. A new type goes at the end; an entry put in the
// middle would shift the content of every later type.
constexpr u32 kFirstNotice = 102;
// 120 - 102 + 1 gives 19 entries. The check stops the build when an entry is dropped or added
// without the range being changed, but it can't see two entries that were swapped, so their order
// has to be kept by hand.
static_assert(sizeof kNoticeContent / sizeof kNoticeContent[0] == 120 - kFirstNotice + 1, "notice types 102 to 120");

// ---- Log lines of the replies -----------------------------------------------------------------

#define MTMG_SCREEN(name, blank)                                                           \
  const TMtModReplyLog kLog##name = {nullptr, nullptr, nullptr, nullptr, nullptr,           \
                                     "[CMtMeetingCtrl::On" #name "] Begin" blank "\n",      \
                                     "[CMtMeetingCtrl::On" #name "] End" blank "\n", nullptr, false};
// The first argument is pasted into the variable's name and also into the printed text, so it must
// match the handler name the screen should show. The second is glued between the word and the line
// end: a blank here gives "Begin \n", while the other uses pass an empty text and give "Begin\n".
MTMG_SCREEN(RestGetMeetingShortRoom_Ntf, " ")
MTMG_SCREEN(RestGetBookingShortRoom_Ntf, "")
MTMG_SCREEN(RestGetPersonShortRoom_Ntf, "")
MTMG_SCREEN(RestGetMeetingRoomId_Ntf, "")
MTMG_SCREEN(RestGetBookingRoomId_Ntf, "")
MTMG_SCREEN(RestGetPersonRoomId_Ntf, "")
MTMG_SCREEN(RestGetShortMeeting_Ntf, "")
#undef MTMG_SCREEN

#define MTMG_ENTER(name, text) \
  const TMtModReplyLog kLog##name = {text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false};
MTMG_ENTER(RestStartRecord_Rsp, "[CMtMeetingCtrl::OnRestStartRecord_Rsp] ")
MTMG_ENTER(RestStopRecord_Rsp, "[CMtMeetingCtrl::OnRestStopRecord_Rsp] ")
MTMG_ENTER(RestModifyRecordState_Rsp, "[CMtMeetingCtrl::OnRestModifyRecordState_Rsp] ")
MTMG_ENTER(RestStartRecord_Ntf, "[CMtMeetingCtrl::OnRestStartRecord_Ntf] ")
MTMG_ENTER(RestStopRecord_Ntf, "[CMtMeetingCtrl::OnRestStopRecord_Ntf] ")
#undef MTMG_ENTER

const TMtModReplyLog kLogAccountToken = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         "[CMtMeetingCtrl::OnRestGetPlatformAccountToken_Rsp]", false};
// The slots are filled by position: before the conversion, after it, and after the observer call.
// The first two belong to a successful reply, so a reply with an error is expected to show "send
// over" without the two translate lines before it.
const TMtModReplyLog kLogPersonalTemplateById = {
    nullptr,
    "[CMtMeetingCtrl::OnRestGetPersonalTemplateByID_Rsp] start translate\n",
    "[CMtMeetingCtrl::OnRestGetPersonalTemplateByID_Rsp] end translate\n",
    nullptr,
    "[CMtMeetingCtrl::OnRestGetPersonalTemplateByID_Rsp] send over\n",
    nullptr,
    nullptr,
    nullptr,
    false};
// The %s in the second text and the true at the end belong together: true says that the line
// before the conversion takes body 1's text form. Changing one without the other would leave the
// format and its argument out of step.
const TMtModReplyLog kLogCommonTemplateList = {"[CMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp]  start",
                                               "[CMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp]  Proto2Struct[%s]",
                                               nullptr,
                                               nullptr,
                                               "[CMtMeetingCtrl::OnRestGetCommonTemplateList_Rsp] end",
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               true};
// The word "end" sits in the slot before the observer call, not after it, so it marks the end of
// the conversion and says nothing about whether the observer has returned. "start" is in the slot
// for successful replies.
const TMtModReplyLog kLogCommonTemplateById = {nullptr,
                                               "[CMtMeetingCtrl::OnRestGetCommonTemplateByID_Rsp] start\n",
                                               nullptr,
                                               "[CMtMeetingCtrl::OnRestGetCommonTemplateByID_Rsp] end\n",
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               false};

// ---- The reply rows, in registration order -----------------------------------------------

#define ROW(name, event, kind, rec, flags, log) \
  {"Ev_MT_BLL_" name, event, emMtModRp##kind, rec, static_cast<u16>(flags), log}
// Marks rows whose record must have its open mode at 1 instead of the zero that fresh storage
// holds. The five rows that carry it are those of a single template or conference: events 4109,
// 4114, 4119, 4125 and 4126.
constexpr u16 kOpen = emMtModFlagOpenMode;
// Says that the value body is a TBOOL32. Bodies are matched by their type name, so without this
// flag the row of event 4057 would look for a body of another type, find none and deliver nothing.
constexpr u16 kBool = emMtModFlagValBool;

// Rows are found by message name, so the order, in which the event numbers jump (4129 and 4130
// follow 4109), doesn't affect the lookup. A row of kind Special also needs a case for its event
// in OnSpecial, or its reply ends there with 0. The handlers behind OnSpecial don't read the row's
// flags: the rule that error 0 is success for 4028 is coded again in OnMeetingLists, so both
// places must change together.
const TMtModReplyRow kRows[] = {
    ROW("RestGetMeetingList_Rsp", 4028, Special, &kMeetingLists, emMtModFlagZeroOk, nullptr),
    ROW("RestGetMeetingInfo_Rsp", 4029, ER, &kConfInfoById, 0, nullptr),
    ROW("RestGetParticipants_Ntf", 4030, R, &kParticipants, 0, nullptr),
    ROW("RestGetBookingInfo_Rsp", 4031, Special, &kMeetingLists, 0, nullptr),
    ROW("RestGetMeetingListOfPerson_Rsp", 4032, Special, &kMeetingLists, 0, nullptr),
    ROW("RestAddMeeting_Rsp", 4033, PK, nullptr, 0, nullptr),
    ROW("RestModifyMeeting_Rsp", 4034, PK, nullptr, emMtModFlagKeyParam, nullptr),
    ROW("DeleteMeeting_Rsp", 4035, PK, nullptr, 0, nullptr),
    ROW("RestStartMeeting_Rsp", 4036, PK, nullptr, 0, nullptr),
    ROW("RestEndMeeting_Rsp", 4037, PK, nullptr, 0, nullptr),
    ROW("RestMeetingFeed_Rsp", 4038, ER, &kMeetingFeed, 0, nullptr),
    ROW("RestQueryFreeRooms_Rsp", 4039, PR, &kRooms, 0, nullptr),
    ROW("RestQueryFreeRooms_Fin_Ntf", 4040, End, nullptr, 0, nullptr),
    ROW("RestGetRecommendedVirtualRoom_Rsp", 4041, PK, nullptr, 0, nullptr),
    ROW("RestGetNormalRooms_Rsp", 4042, PR, &kNormalRoomList, 0, nullptr),
    ROW("RestGetNormalRoomsIndex_Ntf", 4043, VV, nullptr, 0, nullptr),
    ROW("RestGetNormalRooms_Fin_Ntf", 4044, VV, nullptr, 0, nullptr),
    ROW("RestGetRoomInfo_Rsp", 4045, PR, &kRoomInfoById, 0, nullptr),
    ROW("RestGetRoomListByName_Rsp", 4046, PR, &kShortRooms, 0, nullptr),
    ROW("RestGetRoomListByName_Fin_Ntf", 4047, End, nullptr, 0, nullptr),
    ROW("RestQueryRooms_Rsp", 4048, PR, &kShortRooms, 0, nullptr),
    ROW("RestGetTemplateList_Rsp", 4049, PR, &kTemplateList, 0, nullptr),
    ROW("RestGetTemplateInfo_Rsp", 4050, PR, &kTemplateInfo, 0, nullptr),
    ROW("RestGetTemplateInfo_Fin_Ntf", 4051, V, nullptr, 0, nullptr),
    ROW("RestCreateMeetingNotify_Rsp", 4052, PK, nullptr, 0, nullptr),
    ROW("RestGetMeetingDeadLine_Rsp", 4053, ET, nullptr, 0, nullptr),
    ROW("RestLockRoom_Rsp", 4054, ET, nullptr, 0, nullptr),
    ROW("RestListNotifysByMax_Rsp", 4055, E, nullptr, 0, nullptr),
    ROW("RestGetNotifyById_Rsp", 4056, Special, &kCommonConfInfo, 0, nullptr),
    ROW("IfExistLockByFormkey_Rsp", 4057, EV, nullptr, kBool, nullptr),
    ROW("DeleteBookedRoom_Rsp", 4058, E, nullptr, 0, nullptr),
    ROW("RestGetRegular_Rsp", 4059, PR, &kRegularInfo, 0, nullptr),
    ROW("RestMeetingUnlock_Rsp", 4060, E, nullptr, 0, nullptr),
    ROW("RestMeetingRegularFeed_Rsp", 4061, ERAll, &kRegularFeedAck, 0, nullptr),
    ROW("RestQueryMeetingRegions_Rsp", 4062, PRAll, &kRegions, 0, nullptr),
    ROW("RestQueryMeetingRegions_Fin_Ntf", 4063, End, nullptr, 0, nullptr),
    ROW("RestLockMeetingRooms_Rsp", 4064, PRAll, &kRoomLockResult, 0, nullptr),
    ROW("RestLockMeetingRooms_Fin_Ntf", 4065, End, nullptr, 0, nullptr),
    ROW("RestStartMeetingNow_Rsp", 4066, E, nullptr, 0, nullptr),
    ROW("RestMeeting_Ntf", 4067, VR, &kMeetingNotify, 0, nullptr),
    ROW("RestAppClearNotify_Rsp", 4068, P, nullptr, 0, nullptr),
    ROW("RestAppClearAllMeetingNotify_Rsp", 4069, E, nullptr, 0, nullptr),
    ROW("RestAppGetAllNotify_Rsp", 4070, ER, &kAllNotifys, 0, nullptr),
    ROW("RestGetPlatformAccountToken_Rsp", 4071, E, nullptr, 0, &kLogAccountToken),
    ROW("RestGetMeetingShortRoom_Ntf", 4072, R, &kShortRooms, 0, &kLogRestGetMeetingShortRoom_Ntf),
    ROW("RestGetBookingShortRoom_Ntf", 4073, R, &kShortRooms, 0, &kLogRestGetBookingShortRoom_Ntf),
    ROW("RestGetPersonShortRoom_Ntf", 4074, R, &kShortRooms, 0, &kLogRestGetPersonShortRoom_Ntf),
    ROW("RestGetMeetingRoomId_Ntf", 4075, R, &kRoomIds, 0, &kLogRestGetMeetingRoomId_Ntf),
    ROW("RestGetBookingRoomId_Ntf", 4076, R, &kShortRooms, 0, &kLogRestGetBookingRoomId_Ntf),
    ROW("RestGetPersonRoomId_Ntf", 4077, R, &kShortRooms, 0, &kLogRestGetPersonRoomId_Ntf),
    ROW("RestGetShortMeeting_Ntf", 4078, R, &kShortMeetings, 0, &kLogRestGetShortMeeting_Ntf),
    ROW("RestGetBookingShortMeeting_Ntf", 4079, R, &kShortMeetings, 0, nullptr),
    ROW("RestGetPersonShortMeeting_Ntf", 4080, R, &kShortMeetings, 0, nullptr),
    ROW("RestGetMeetingList_Fin_Ntf", 4081, End, nullptr, 0, nullptr),
    ROW("RestGetBookingInfo_Fin_Ntf", 4082, End, nullptr, 0, nullptr),
    ROW("RestGetMeetingListOfPerson_Fin_Ntf", 4083, End, nullptr, 0, nullptr),
    ROW("RestGetPersonalTemplateList_Rsp", 4084, ER, &kPerTemplateList, 0, nullptr),
    ROW("RestGetPersonalTemplateList_Fin_Rsp", 4085, End, nullptr, 0, nullptr),
    ROW("RestGetPersonalTemplateByID_Rsp", 4086, ER, &kPerTemplateInfo, 0, &kLogPersonalTemplateById),
    ROW("RestAddPersonalTemplate_Rsp", 4087, EV, nullptr, 0, nullptr),
    ROW("RestAddPersonalTemplate_Ntf", 4088, V, nullptr, 0, nullptr),
    ROW("RestUpdatePersonalTemplate_Rsp", 4089, EV, nullptr, 0, nullptr),
    ROW("RestUpdatePersonalTemplate_Ntf", 4090, V, nullptr, 0, nullptr),
    ROW("RestDelPersonalTemplate_Rsp", 4091, EV, nullptr, 0, nullptr),
    ROW("RestDelPersonalTemplate_Ntf", 4092, V, nullptr, 0, nullptr),
    ROW("RestGetPublicTemplateList_Rsp", 4093, ER, &kPubTemplateList, 0, nullptr),
    ROW("RestGetPublicTemplateList_Fin_Rsp", 4094, End, nullptr, 0, nullptr),
    ROW("RestGetPublicTemplateByID_Rsp", 4095, ER, &kPubTemplateInfo, 0, nullptr),
    ROW("RestAddPublicTemplate_Rsp", 4096, ET, nullptr, 0, nullptr),
    ROW("RestAddPublicTemplate_Ntf", 4097, T, nullptr, 0, nullptr),
    ROW("RestUpdatePublicTemplate_Rsp", 4098, ET, nullptr, 0, nullptr),
    ROW("RestUpdatePublicTemplate_Ntf", 4099, T, nullptr, 0, nullptr),
    ROW("RestDelPublicTemplate_Rsp", 4100, ET, nullptr, 0, nullptr),
    ROW("RestDelPublicTemplate_Ntf", 4101, T, nullptr, 0, nullptr),
    ROW("RestGetCometdMessage_Ntf", 4102, R, &kCometdList, 0, nullptr),
    ROW("RestCreatePersonalTemplate_Rsp", 4103, ET, nullptr, 0, nullptr),
    ROW("RestCreatePersonalTemplate_Ntf", 4104, T, nullptr, 0, nullptr),
    ROW("RestModifyPersonalTemplate_Rsp", 4105, ET, nullptr, 0, nullptr),
    ROW("RestModifyPersonalTemplate_Ntf", 4106, T, nullptr, 0, nullptr),
    ROW("RestGetPersonalTemplatesList_Rsp", 4107, ER, &kPersonalTemplates, 0, nullptr),
    ROW("RestGetPersonalTemplatesList_Fin_Rsp", 4108, End, nullptr, 0, nullptr),
    ROW("RestGetPerTemplateByID_Rsp", 4109, ER, &kPeronalTemplate, kOpen, nullptr),
    ROW("RestDeletePersonalTemplate_Rsp", 4129, ET, nullptr, 0, nullptr),
    ROW("RestDeletePersonalTemplate_Ntf", 4130, T, nullptr, 0, nullptr),
    ROW("RestGetCommonTemplateList_Rsp", 4110, ER, &kCommonTemplates, 0, &kLogCommonTemplateList),
    ROW("RestGetCommonTemplateList_Fin_Rsp", 4111, End, nullptr, 0, nullptr),
    ROW("RestCreateCommonTemplate_Rsp", 4112, ET, nullptr, 0, nullptr),
    ROW("RestCreateCommonTemplate_Ntf", 4113, T, nullptr, 0, nullptr),
    ROW("RestGetCommonTemplateByID_Rsp", 4114, ER, &kCommonTemplate, kOpen, &kLogCommonTemplateById),
    ROW("RestModifyCommonTemplate_Rsp", 4115, ET, nullptr, 0, nullptr),
    ROW("RestModifyCommonTemplate_Ntf", 4116, T, nullptr, 0, nullptr),
    ROW("RestDeleteCommonTemplate_Rsp", 4131, ET, nullptr, 0, nullptr),
    ROW("RestDeleteCommonTemplate_Ntf", 4132, T, nullptr, 0, nullptr),
    ROW("RestGetBookConferenceList_Rsp", 4117, ER, &kBookConfList, 0, nullptr),
    ROW("RestGetBookConferenceList_Fin_Rsp", 4118, End, nullptr, 0, nullptr),
    ROW("RestGetBookConferenceInfoByID_Rsp", 4119, ER, &kBookConfInfo, kOpen, nullptr),
    ROW("RestCreateConference_Rsp", 4120, ET, nullptr, 0, nullptr),
    ROW("RestCreateConference_Ntf", 4121, T, nullptr, 0, nullptr),
    ROW("RestStopConference_Rsp", 4122, E, nullptr, 0, nullptr),
    ROW("RestGetConferenceList_Rsp", 4123, ER, &kInstantConfList, 0, nullptr),
    ROW("RestGetConferenceList_Fin_Rsp", 4124, End, nullptr, emMtModFlagObsResult, nullptr),
    ROW("RestGetInstantConfInfoByID_Rsp", 4125, ER, &kInstantConfInfo, kOpen, nullptr),
    ROW("RestGetSimplePerTemplateByID_Rsp", 4126, ER, &kSimpleTemplate, kOpen, nullptr),
    ROW("RestGetInviteMembersOfPerTemplate_Rsp", 4127, ER, &kInviteMembers, 0, nullptr),
    ROW("RestGetInviteMembersOfPerTemplate_Fin_Rsp", 4128, End, nullptr, emMtModFlagObsResult, nullptr),
    ROW("RestGetMixInfoOfPerTemplate_Rsp", 4133, ER, &kMixInfo, 0, nullptr),
    ROW("RestGetVMPInfoOfPerTemplate_Rsp", 4134, ER, &kVmpInfo, 0, nullptr),
    ROW("RestGetPollInfoOfPerTemplate_Rsp", 4135, ER, &kPollInfo, 0, nullptr),
    ROW("RestGetVIPInfoOfPerTemplate_Rsp", 4136, ER, &kVipInfo, 0, nullptr),
    ROW("RestStartRecord_Rsp", 4137, ET32, nullptr, 0, &kLogRestStartRecord_Rsp),
    ROW("RestStopRecord_Rsp", 4139, E, nullptr, 0, &kLogRestStopRecord_Rsp),
    ROW("RestGetRecordState_Rsp", 4141, ER, &kRecordState, 0, nullptr),
    ROW("RestModifyRecordState_Rsp", 4142, E, nullptr, 0, &kLogRestModifyRecordState_Rsp),
    ROW("RestGetRecordList_Rsp", 4143, ER, &kRecordList, 0, nullptr),
    ROW("RestGetRecordList_Fin_Rsp", 4144, End, nullptr, 0, nullptr),
    ROW("RestGetConfTerminalList_Rsp", 4145, ER, &kTerminalList, 0, nullptr),
    ROW("RestGetConfTerminalList_Fin_Rsp", 4146, End, nullptr, 0, nullptr),
    ROW("PushSrvLogin_Rsp", 4147, R, &kPushResult, 0, nullptr),
    ROW("PushSrvLogout_Rsp", 4148, R, &kPushResult, 0, nullptr),
    ROW("GetAPIVersion_Rsp", 4153, Special, &kApiVersion, 0, nullptr),
    ROW("RestGetVConfDetailInfo_Rsp", 4149, Special, &kVConfDetail, 0, nullptr),
    ROW("RestGetVConfList_Rsp", 4150, Special, &kVConfList, 0, nullptr),
    ROW("RestGetVConfList_Fin_Rsp", 4151, End, nullptr, 0, nullptr),
    ROW("RestGetVConfResource_Rsp", 4152, Special, &kVConfResources, 0, nullptr),
    ROW("RestCreateQenConfRst_Ntf", 4154, Special, nullptr, 0, nullptr),
    ROW("RestEndQenConfRst_Ntf", 4155, Special, nullptr, 0, nullptr),
    ROW("RestStartRecord_Ntf", 4138, T32, nullptr, 0, &kLogRestStartRecord_Ntf),
    ROW("RestStopRecord_Ntf", 4140, End, nullptr, 0, &kLogRestStopRecord_Ntf),
};
#undef ROW
// Guards the count alone. A row lost or pasted twice in an edit changes the 128 and stops the
// build, but a wrong event number, kind or record passes unnoticed. Adding a reply means raising
// this number too.
static_assert(sizeof kRows / sizeof kRows[0] == 128, "128 replies and notifications");

// ---- The object -----------------------------------------------------------------------------

class CMtMeetingCtrl : public CMtModMemberObject<CMtMeetingCtrl, IMtMeetingCtrl> {
 public:
  // These three statics are what the base template asks of its derived class. The base calls them
  // through its type parameter at compile time, not as virtual functions, so a changed name or
  // signature shows up as a build error inside the template.
  static const TMtModuleDef& ModuleDef() { return MtMgDef(); }
  static const CMtModReplyTable& Replies() { return MtMgReplyTable(); }
  static TMtApiGuid InterfaceId() { return MT_IID_MEETINGCTRL; }

// The macros below turn each line of the request list into one overriding method, and the list is
// included inside the class so that they expand to members. They are undefined right after it. A
// method logs first and sends second, so its log line also appears for a request that is then
// refused.
#define MTMG_LOG(log) MtModLogLine(*this, log)
// The pointer goes on unchecked because MtModSendRecord does the refusing: a null record, an
// unterminated text or a failed conversion gives 1 and nothing is posted. Otherwise the method's
// result is that of the post.
#define MTMG_REC(op, R, M, name, log) \
  u32 op(const R* ptReq) override {   \
    MTMG_LOG(log);                    \
    return MtModSendRecord<mt::M>(*this, name, ptReq); \
  }
// The same request for a method that takes its record by reference. The address is passed on, so
// the null test has nothing to catch here, but the tests on text terminators and on the conversion
// still apply.
#define MTMG_VAL(op, R, M, name, log) \
  u32 op(const R& tReq) override {    \
    MTMG_LOG(log);                    \
    return MtModSendRecord<mt::M>(*this, name, &tReq); \
  }
// The variant with flags. The method's own name is turned into text and passed along as the label
// of the extra log lines, so renaming a method in the list also renames it in the log.
#define MTMG_RECX(op, R, M, name, log, flags) \
  u32 op(const R* ptReq) override {           \
    MTMG_LOG(log);                            \
    return SendRecordX<mt::M>(#op, name, ptReq, flags); \
  }
#define MTMG_VALX(op, R, M, name, log, flags) \
  u32 op(const R& tReq) override {            \
    MTMG_LOG(log);                            \
    return SendRecordX<mt::M>(#op, name, &tReq, flags); \
  }
#define MTMG_TEXTX(op, M, name, log, flags)      \
  u32 op(const char* pchText) override {         \
    MTMG_LOG(log);                               \
    return SendTextX<mt::M>(#op, name, pchText, flags); \
  }
// Unlike its neighbours, this macro doesn't log by itself. Its log text is a format for the
// caller's string, so it may be written only after SendChecked has found that the string is
// neither null nor empty.
#define MTMG_CHECKED(op, name, log, event, refusal, errline) \
  u32 op(const char* pchText) override { return SendChecked(name, log, pchText, event, refusal, errline); }
#define MTMG_TEXT2(op, name, log)                                   \
  u32 op(const char* pchFirst, const char* pchSecond) override {    \
    MTMG_LOG(log);                                                  \
    return SendTexts(name, pchFirst, pchSecond);                    \
  }
#define MTMG_ID(op, name, log)   \
  u32 op(u32 dwId) override {    \
    MTMG_LOG(log);               \
    return MtModSendU32(*this, name, dwId); \
  }
#define MTMG_TEXT(op, M, name, log)       \
  u32 op(const char* pchText) override {  \
    MTMG_LOG(log);                        \
    return MtModSendText<mt::M>(*this, name, pchText); \
  }
#define MTMG_NONE(op, name, log) \
  u32 op() override {            \
    MTMG_LOG(log);               \
    return MtModSendNone(*this, name); \
  }
// The log argument isn't passed on: SendApiVersion writes its own line, since it has to check the
// pointer before it can print the value behind it.
#define MTMG_ENUM(op, name, log) \
  u32 op(const u32* pemType) override { return SendApiVersion(name, pemType); }
#include "mtmeetingmgrapi/mtmgrequests.def"
#undef MTMG_REC
#undef MTMG_RECX
#undef MTMG_VAL
#undef MTMG_VALX
#undef MTMG_ID
#undef MTMG_TEXT
#undef MTMG_TEXTX
#undef MTMG_CHECKED
#undef MTMG_TEXT2
#undef MTMG_NONE
#undef MTMG_ENUM
#undef MTMG_LOG

 private:
  // A record's request with the extras its flags ask for. The message is on
  // the heap: the schema messages of templates reach hundreds of kilobytes.
  template <class M, class R>
  u32 SendRecordX(const char* pchOp, const char* pchMsgId, const R* ptRec, u32 dwFlags) {
    // With this flag a missing record counts as nothing to do: the caller gets 0, nothing is
    // posted and no event follows. The test must stand before the next one, which would log an
    // error and give 1 for the same null.
    if (ptRec == nullptr && (dwFlags & MTMG_FNULL0) != 0) return 0;
    // Null is tested first because the text check reads the record. A text that fills its array
    // has no end for code that reads it as a C string, and both the conversion and the %s in
    // LogFields below read such texts, so this check has to come before them.
    if (ptRec == nullptr || !MtModTextsBounded(MtRecordDescOf(ptRec), ptRec)) {
      MtModLogRefused(*this, pchMsgId);
      return 1;
    }
    std::unique_ptr<M> ptMsg(new M);
    // The converter's success value is exactly 1, and anything else counts as a refusal. The
    // half-built message is freed with its pointer on return, so a record that can't be expressed
    // in the schema is not sent in part.
    if (CConvertTool::Struct2Proto(ptRec, ptMsg.get()) != 1) {
      MtModLogRefused(*this, pchMsgId);
      return 1;
    }
    // Overload resolution picks the method by the record's type: a TMTPerTemplate_Api gets the
    // field lines, any other record the empty template. Setting the flag on a request with another
    // record therefore builds but logs nothing until an overload for that record is added.
    if ((dwFlags & MTMG_FFIELDS) != 0) LogFields(pchOp, *ptRec);
    // The whole payload, passwords masked.
    if ((dwFlags & MTMG_FDUMP) != 0) {
      // The dump must come before the post, because MtModPost overwrites and clears the
      // secret-looking fields once the message is sent. It goes through the redacting form, so a
      // plain debug string must not take its place: that would put the passwords into the log.
      MtLogDebug(GetModuleTag(), "[CMtMeetingCtrl::%s] [%s]", pchOp, MtRedactedDebugString(*ptMsg).c_str());
    }
    // The post doesn't take ownership of the bodies. The message stays with ptMsg, which lives
    // until this call has returned and then frees it, so nothing may keep the raw pointer beyond
    // the call.
    return MtModPost(*this, pchMsgId, {ptMsg.get()});
  }

  // The fallback that lets SendRecordX compile for every record type. A plain function wins over a
  // template when both match equally well, so the overload below is taken for its own record
  // without any test at run time.
  template <class R>
  void LogFields(const char*, const R&) {}
  // The values are cast to int to fit %d, as a variable argument list does no conversion to the
  // format's type. An unsigned value above 2147483647 would therefore show as a negative number in
  // the log, though the request itself carries it unchanged.
  void LogFields(const char* pchOp, const TMTPerTemplate_Api& t) {
    const std::string strTag = GetModuleTag();
    const char* pch = pchOp;
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  emMeetingsafe = %d", pch, static_cast<int>(t.emMeetingSafe));
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  emClosedMeeting = %d", pch, static_cast<int>(t.emClosedMeeting));
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  emEncryptedtype = %d", pch, static_cast<int>(t.emEncryptedType));
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  tMTPerTemplate.tSatellite.bEnable = %d", pch,
              static_cast<int>(t.tSatellite.bEnable));
    // This prints up to the terminator, and nothing here limits the length. It relies on
    // SendRecordX having run MtModTextsBounded on the same record first, so a call from anywhere
    // else would need that check as well.
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  tMTPerTemplate.tSatellite.achMulticastAddr = %s", pch,
              t.tSatellite.achMulticastAddr);
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  tMTPerTemplate.tSatellite.dwPort = %d", pch,
              static_cast<int>(t.tSatellite.dwPort));
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  tMTPerTemplate.tSatellite.dwReturnNum = %d", pch,
              static_cast<int>(t.tSatellite.dwReturnNum));
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  tMTPerTemplate.tMixInfo.bEnable = %d", pch,
              static_cast<int>(t.tMixInfo.bEnable));
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  tMTPerTemplate.tMixInfo.emMode = %d", pch,
              static_cast<int>(t.tMixInfo.emMode));
    // The label and the field differ: the log says dwMixMemberCount, but the number comes from
    // dwMixMemberListNum. Anyone searching the log or the code for one should also look for the
    // other.
    MtLogInfo(strTag, "[CMtMeetingCtrl::%s]:  tMTPerTemplate.tMixInfo.dwMixMemberCount = %d", pch,
              static_cast<int>(t.tMixInfo.dwMixMemberListNum));
  }

  template <class M>
  u32 SendTextX(const char* pchOp, const char* pchMsgId, const char* pchText, u32 dwFlags) {
    // The result is kept so that the extra line below appears only for a request that was really
    // posted. A null text gives 1 here, has already been logged as refused, and skips that line.
    const u32 dwRet = MtModSendText<M>(*this, pchMsgId, pchText);
    // Nothing answers it: a caller waiting for a reply waits in vain.
    if ((dwFlags & MTMG_FUNHEARD) != 0 && dwRet == 0) {
      MtLogInfo(GetModuleTag(), "[CMtMeetingCtrl::%s]: %s posted, no service takes it", pchOp, pchMsgId);
    }
    return dwRet;
  }

  // A refused text is answered locally as the platform would answer it.
  u32 SendChecked(const char* pchMsgId, const char* pchLog, const char* pchText, u32 dwEvent,
                  const char* pchRefusal, const char* pchErrLine) {
    // Null is tested before the first character is read. The empty text is turned away too, which
    // sets this method apart from MtModSendText: that one refuses null alone and would send an
    // empty string on.
    if (pchText == nullptr || pchText[0] == '\0') {
      MtLogError(GetModuleTag(), "%s", pchErrLine);
      // The record starts zeroed and is then given the refusal text, cut to the array if it is too
      // long, and an error id other than the 1000 of success. An observer that handles the event's
      // error record thus needs no second path for texts refused here.
      TRestErrorInfo_Api tErr{};
      MtModCopyText(tErr.achErrorInfo, sizeof tErr.achErrorInfo, pchRefusal);
      tErr.dwErrorId = 1003;
      // The caller gets the result of the delivery, not the 1 that other refused requests give.
      // The refusal itself is to be learnt from the event, which carries the error record as its
      // first data and no second.
      return PostMsgToObserver(dwEvent, &tErr, nullptr, sizeof tErr, 0);
    }
    // The log text from the request list is the format and the caller's string its argument.
    // Handing the string over as the format would make any percent sign in it act as a conversion.
    if (pchLog != nullptr) MtLogInfo(GetModuleTag(), pchLog, pchText);
    return MtModSendText<mt::TString>(*this, pchMsgId, pchText);
  }

  // Two texts as two TString bodies, in argument order.
  u32 SendTexts(const char* pchMsgId, const char* pchFirst, const char* pchSecond) {
    // Both texts must be there, since a request with one body would shift the meaning of the
    // other. Empty strings pass, unlike in SendChecked.
    if (pchFirst == nullptr || pchSecond == nullptr) {
      MtModLogRefused(*this, pchMsgId);
      return 1;
    }
    // These two messages hold one string each, so they can live on the stack, in contrast to the
    // large ones of SendRecordX. MtModPost doesn't own its bodies, and both outlive the call.
    mt::TString tFirst;
    mt::TString tSecond;
    tFirst.set_value(pchFirst);
    tSecond.set_value(pchSecond);
    // The position in this list is the body's index: the first text becomes body 0 and the second
    // body 1. Both have the same type, so a swap would not be caught by any type check.
    return MtModPost(*this, pchMsgId, {&tFirst, &tSecond});
  }

  u32 SendApiVersion(const char* pchMsgId, const u32* pemType) {
    // The value arrives as a plain number, so it is held against the schema's enum before it is
    // cast to that type below. The null test must come first, as the second test reads through the
    // pointer.
    if (pemType == nullptr || !mt::EmAPIVersionType_IsValid(static_cast<int>(*pemType))) {
      // A null pointer is printed as type 0, because the value can't be read. The line alone
      // therefore doesn't tell a missing argument from a type that was really 0.
      MtLogError(GetModuleTag(), "[CMtMeetingCtrl::GetAPIVersionReq]type" MTMG_COLON " %u is no API type\n",
                 pemType != nullptr ? *pemType : 0u);
      // A bad argument gets a full error code built from 12 (MT_MOD_ERR_BAD_ARG), where the other
      // refused requests of this class give a bare 1. Callers should test for not 0 instead of
      // comparing with 1.
      return MakeErrCode(MT_MOD_ERR_BAD_ARG);
    }
    MtLogInfo(GetModuleTag(), "[CMtMeetingCtrl::GetAPIVersionReq]type" MTMG_COLON " %d", static_cast<int>(*pemType));
    mt::TMTAPIVersionType tType;
    tType.set_apitype(static_cast<mt::EmAPIVersionType>(*pemType));
    return MtModPost(*this, pchMsgId, {&tType});
  }

  // The base template calls OnSpecial through a cast to this class, and the method is private
  // here. Without the friendship that call wouldn't compile.
  friend class CMtModMemberObject<CMtMeetingCtrl, IMtMeetingCtrl>;
  // This hides the base's method of the same name and doesn't override it: nothing is virtual, and
  // the base reaches it through its cast to the derived type. The choice is made by event number,
  // so a number changed in the reply rows must be changed here as well. A handler gives 1 once the
  // event is posted and 0 when nothing was.
  u32 OnSpecial(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    switch (tRow.dwEvent) {
      case 4028:
      case 4031:
      case 4032: return OnMeetingLists(tRow, cMsg);
      case 4056: return OnNotice(tRow, cMsg);
      case 4149:
      case 4150:
      case 4152: return OnVConf(tRow, cMsg);
      case 4153: return OnApiVersion(tRow, cMsg);
      case 4154: return OnQenConfCreated(tRow, cMsg);
      case 4155: return OnQenConfEnded(tRow, cMsg);
      default: return 0;
    }
  }

  // A record its converter refused is never handed on half filled.
  bool Conv(const TMtModRecType& tType, const google::protobuf::Message& tBody, void* pvRec) {
    // The converter casts the body to its message type unchecked, so callers must have got the
    // body from MtModBody with the name in this same entry. The handlers below return 0 when this
    // fails, so the observer then gets no event for the reply.
    if (tType.pfConv(tBody, pvRec) == 1) return true;
    MtLogError(GetModuleTag(), "[CMtMeetingCtrl] %s not converted into %s\n", tType.pchMessage, tType.pchRecord);
    return false;
  }

  // 4028: the pair and the lists, filled on success (0 or 1000); 4031 and
  // 4032: all three bodies required, whatever the error.
  u32 OnMeetingLists(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    // The pair starts zeroed, so a reply whose other bodies aren't read goes out with key 0.
    TMgErrKeyPair_Api tPair{};
    if (!MtModError(cMsg, &tPair.tErrorInfo)) return 0;
    const u32 dwErr = tPair.tErrorInfo.dwErrorId;
    // Take error 1003 as an example. For 4028 this is false: bodies 1 and 2 aren't looked at, and
    // the observer gets the error, key 0 and empty lists. For 4031 it is true: the same reply is
    // delivered only if both bodies are present and the lists convert, otherwise no event goes
    // out.
    const bool bFill = tRow.dwEvent != 4028 || dwErr == 0 || dwErr == 1000;
    // The storage is taken whether or not it will be filled, because the post below passes it with
    // its full size in either case. An observer can thus read the list record after an error too
    // and finds zeroes.
    TMtModRecBuf ptLists = MtModNewRec(tRow.ptRec->dwSize);
    if (!ptLists) return 0;
    if (bFill) {
      // The cast is valid because MtModBody gives null unless the body's full type name matches.
      // Casting a null is harmless, and the test below deals with it before either pointer is
      // used.
      const auto* ptKey = static_cast<const mt::TU32*>(MtModBody(cMsg, 1, "mt.TU32"));
      const google::protobuf::Message* ptBody = MtModBody(cMsg, 2, tRow.ptRec->pchMessage);
      if (ptKey == nullptr || ptBody == nullptr) return 0;
      tPair.dwKey = ptKey->value();
      if (!Conv(*tRow.ptRec, *ptBody, ptLists.get())) return 0;
    }
    PostMsgToObserver(tRow.dwEvent, &tPair, ptLists.get(), sizeof tPair, tRow.ptRec->dwSize);
    return 1;
  }

  // 4056: the header alone on failure or for an unknown type, else the
  // header and the content that the type selects.
  u32 OnNotice(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    TMtModRecBuf ptBuf = MtModNewRec(sizeof(TGetNotifyById_Api));
    if (!ptBuf) return 0;
    auto* ptNote = reinterpret_cast<TGetNotifyById_Api*>(ptBuf.get());
    // The error goes straight into the record that is delivered, so the early exits below can post
    // the buffer as it is, with everything after the error still zero.
    if (!MtModError(cMsg, &ptNote->tErrorInfo)) return 0;
    // Success here is 1000 alone. An error id of 0 takes the failure path and delivers just the
    // header record, unlike event 4028, where 0 counts as success.
    if (ptNote->tErrorInfo.dwErrorId != 1000) {
      PostMsgToObserver(tRow.dwEvent, ptNote, nullptr, sizeof *ptNote, 0);
      return 1;
    }
    const google::protobuf::Message* ptHeader = MtModBody(cMsg, 1, kCommonConfInfo.pchMessage);
    if (ptHeader == nullptr) return 0;
    if (!Conv(kCommonConfInfo, *ptHeader, &ptNote->tCommonInfo)) return 0;
    // The type is read from the converted header, not from the message, so the header must be
    // converted before a content entry can be chosen.
    const u32 dwType = ptNote->tCommonInfo.dwMessageType;
    // The upper limit is 102 + 19 = 121 and is excluded, so 101 and 121 both leave here with the
    // header alone. The lower test also protects the subtraction below: the values are unsigned,
    // and a type under 102 would wrap round to a huge index.
    if (dwType < kFirstNotice || dwType >= kFirstNotice + sizeof kNoticeContent / sizeof kNoticeContent[0]) {
      PostMsgToObserver(tRow.dwEvent, ptNote, nullptr, sizeof *ptNote, 0);
      return 1;
    }
    // A type of 109 gives entry 7, TMTContentMeetingId. From here on the body, the size of the
    // storage and the conversion all come from this one entry, so they can't disagree with each
    // other.
    const TMtModRecType& tContent = kNoticeContent[dwType - kFirstNotice];
    const google::protobuf::Message* ptBody = MtModBody(cMsg, 2, tContent.pchMessage);
    // Once the header has named a known type, its content is required. A missing body, or one of
    // another type than the header promised, ends the reply without an event instead of falling
    // back to the header alone.
    if (ptBody == nullptr) return 0;
    TMtModRecBuf ptContent = MtModNewRec(tContent.dwSize);
    if (!ptContent) return 0;
    if (!Conv(tContent, *ptBody, ptContent.get())) return 0;
    // The second data has no type of its own and its size changes with the notice. The observer
    // has to read dwMessageType in the first data to know which record it was given.
    PostMsgToObserver(tRow.dwEvent, ptNote, ptContent.get(), sizeof *ptNote, tContent.dwSize);
    return 1;
  }

  // 4149, 4150, 4152: the result, and the record when it says success.
  u32 OnVConf(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    const google::protobuf::Message* ptBody0 = MtModBody(cMsg, 0, kVConfResult.pchMessage);
    if (ptBody0 == nullptr) return 0;
    TMTVConfResult_Api tResult{};
    if (!Conv(kVConfResult, *ptBody0, &tResult)) return 0;
    // Taken before the result is looked at, so that a reply reporting failure still delivers a
    // full-sized record, filled with zeroes. Body 1 is needed only when the result says success.
    TMtModRecBuf ptRec = MtModNewRec(tRow.ptRec->dwSize);
    if (!ptRec) return 0;
    if (tResult.bSuccess != 0) {
      const google::protobuf::Message* ptBody1 = MtModBody(cMsg, 1, tRow.ptRec->pchMessage);
      if (ptBody1 == nullptr) return 0;
      if (!Conv(*tRow.ptRec, *ptBody1, ptRec.get())) return 0;
      // Log output only, and nothing here changes what is delivered. For each conference the first
      // line shows how many extra users the message held and the second how many the record has
      // after conversion, under identical wording, so a difference between the two numbers points
      // to users that were not carried over.
      if (tRow.dwEvent == 4150) {
        // The row of event 4150 names kVConfList, and body 1 was matched against that entry's
        // message name above. That makes both this cast and the one on the record buffer below
        // valid, and it is why they stay inside the test for the event.
        const auto& tList = static_cast<const mt::TMTVConfList&>(*ptBody1);
        const auto* ptList = reinterpret_cast<const TMTVConfList_Api*>(ptRec.get());
        // The index has to stay below both counts. The record's own count keeps it within the
        // converted entries and the message's count within the repeated field, so neither access
        // runs over if the two lengths differ.
        for (u32 i = 0; i < ptList->dwConfInfoNum && static_cast<int>(i) < tList.confinfo_size(); i++) {
          MtLogInfo(GetModuleTag(),
                    "[CConvertTool::Proto2Struct] TMTVConfList_Api, dwIndex = %d, tTMTVConfList_Api.dwExUsrNum = %d",
                    static_cast<int>(i), tList.confinfo(static_cast<int>(i)).exuser_size());
          MtLogInfo(GetModuleTag(),
                    "[CConvertTool::Proto2Struct] TMTVConfList_Api, dwIndex = %d, tTMTVConfList_Api.dwExUsrNum = %d",
                    static_cast<int>(i), static_cast<int>(ptList->atConfInfo[i].dwExUsrNum));
        }
      }
    }
    PostMsgToObserver(tRow.dwEvent, &tResult, ptRec.get(), sizeof tResult, tRow.ptRec->dwSize);
    return 1;
  }

  // 4153: E+R with the error id and, on success, the version logged.
  u32 OnApiVersion(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    TRestErrorInfo_Api tErr{};
    if (!MtModError(cMsg, &tErr)) return 0;
    MtLogInfo(GetModuleTag(), "[CMtMeetingCtrl::OnGetAPIVersion_Rsp]errorid" MTMG_COLON " %d",
              static_cast<int>(tErr.dwErrorId));
    // Zeroed up front, because the post at the end passes it with its full size whatever the error
    // was. A failed reply thus hands over empty texts and level 0.
    TMTAPIVersionInfo_Api tVer{};
    if (tErr.dwErrorId == 1000) {
      const google::protobuf::Message* ptBody = MtModBody(cMsg, 1, tRow.ptRec->pchMessage);
      if (ptBody == nullptr) return 0;
      if (!Conv(*tRow.ptRec, *ptBody, &tVer)) return 0;
      MtLogInfo(GetModuleTag(),
                "[CMtMeetingCtrl::OnGetAPIVersion_Rsp]type" MTMG_COLON " %s, version" MTMG_COLON
                " %s, level" MTMG_COLON " %d",
                tVer.achApiType, tVer.achVersion, static_cast<int>(tVer.dwApiLevel));
    }
    PostMsgToObserver(tRow.dwEvent, &tErr, &tVer, sizeof tErr, sizeof tVer);
    return 1;
  }

  // 4154: the four bodies into one result record.
  u32 OnQenConfCreated(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    MtLogInfo(GetModuleTag(), "[CMtMeetingCtrl::OnRestCreateQenConfRst_Ntf]... ");
    // The bodies are told apart by position as well as by type. Bodies 1 and 2 are both TU32, so
    // if their order changed, the error code and the value would be exchanged without any check
    // noticing.
    const auto* ptOk = static_cast<const mt::TBOOL32*>(MtModBody(cMsg, 0, "mt.TBOOL32"));
    const auto* ptCode = static_cast<const mt::TU32*>(MtModBody(cMsg, 1, "mt.TU32"));
    const auto* ptValue = static_cast<const mt::TU32*>(MtModBody(cMsg, 2, "mt.TU32"));
    const auto* ptE164 = static_cast<const mt::TString*>(MtModBody(cMsg, 3, "mt.TString"));
    // One missing or wrongly typed body drops the whole notification: the result record has no way
    // to say that a part of it is unknown, and a zero would look like a real value.
    if (ptOk == nullptr || ptCode == nullptr || ptValue == nullptr || ptE164 == nullptr) return 0;
    TQenConfCreateResult_Api tResult{};
    tResult.bSuccess = ptOk->value() ? 1 : 0;
    tResult.errorcode = ptCode->value();
    tResult.dwValue = ptValue->value();
    // The number is cut to the array's size less one and then terminated, so an overlong text from
    // the message can't run into other memory, and the %s in the log line below finds its end.
    MtModCopyText(tResult.achConfE164, sizeof tResult.achConfE164, ptE164->value());
    MtLogInfo(GetModuleTag(), "[CMtMeetingCtrl::OnRestCreateQenConfRst_Ntf]bSuccess:%d, errorcode:%d, achConfE164:%s",
              static_cast<int>(tResult.bSuccess), static_cast<int>(tResult.errorcode), tResult.achConfE164);
    PostMsgToObserver(tRow.dwEvent, &tResult, nullptr, sizeof tResult, 0);
    return 1;
  }

  // 4155: the flag and the error code.
  u32 OnQenConfEnded(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    MtLogInfo(GetModuleTag(), "[CMtMeetingCtrl::OnRestEndQenConfRst_Ntf]... ");
    const auto* ptOk = static_cast<const mt::TBOOL32*>(MtModBody(cMsg, 0, "mt.TBOOL32"));
    const auto* ptCode = static_cast<const mt::TU32*>(MtModBody(cMsg, 1, "mt.TU32"));
    if (ptOk == nullptr || ptCode == nullptr) return 0;
    // The flag is brought to exactly 1 or 0 in a 32-bit variable, since the observer receives the
    // address of four bytes and not a C++ bool.
    const u32 dwOk = ptOk->value() ? 1 : 0;
    const u32 dwCode = ptCode->value();
    MtLogInfo(GetModuleTag(), "[CMtMeetingCtrl::OnRestEndQenConfRst_Ntf]bSuccess:%d, errorcode:%d",
              static_cast<int>(dwOk), static_cast<int>(dwCode));
    // No record is built for this event: the flag and the code are two separate data of four bytes
    // each, in that order. An observer must not expect the single record that event 4154 delivers.
    PostMsgToObserver(tRow.dwEvent, &dwOk, &dwCode, 4, 4);
    return 1;
  }
};

}  // namespace

// The object is handed out with reference count 0 and without Init having run, so its reply
// handlers aren't registered yet. Both steps are left to the class factory, which reaches this
// function through the member table's pfNew.
IMtApiIF* MtMgNewMeetingCtrl() { return new CMtMeetingCtrl(); }

const CMtModReplyTable& MtMgReplyTable() {
  // The table is built on the first call, and the language makes that happen once even if several
  // threads arrive together. It isn't deleted, so a reply handled while the process is shutting
  // down still finds it. It may keep plain pointers to the rows because kRows exists for the whole
  // run.
  static const CMtModReplyTable* s_ptTable = new CMtModReplyTable(kRows, sizeof kRows / sizeof kRows[0]);
  return *s_ptTable;
}
