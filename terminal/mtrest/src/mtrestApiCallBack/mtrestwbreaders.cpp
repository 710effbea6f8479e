// The web SDK's entries of the descriptor table: the free entries, and one
// parse-body entry per API following one pattern (trace lines, status and
// body checks, XML parse, error test, the member's work), with the members
// as a table; the meeting-list notification sequence and the meeting
// notification messages.
#include <fcntl.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "httplib/wbParser.h"
#include "httplib/wbSdk.h"
#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtrestreaders.h"
#include "nex/nex.h"

namespace pb = google::protobuf;
using namespace wbParserNS;

namespace {

// Switch set by RestSetWbReaderFault. While it is on, NoRecord treats each record as missing, so
// the error path can be taken with a good reply. It is atomic because it may be changed while a
// reply is being read.
std::atomic<bool> g_bReaderFault{false};

// ---- Record tables -------------------------------------------------------------------------

constexpr TRecKey kShortRoomKeys[] = {
    REST_REC_NUM(t_wbParse_m_room, id, "id"),
    REST_REC_TEXT(t_wbParse_m_room, name, "name"),
    REST_REC_TEXT(t_wbParse_m_room, regionName, "regionname"),
};
// Such a table pairs fields of one parsed struct with fields of one message. RestRecRead accepts
// the record as an untyped pointer, so the compiler does not notice a struct that differs from the
// one named in the rows.
constexpr TRecTable kShortRoom = RTable("mt.TMTShortRoom", kShortRoomKeys);
constexpr TRecKey kRoomInfoKeys[] = {
    REST_REC_NUM(t_wbParse_m_room, id, "id"),
    REST_REC_TEXT(t_wbParse_m_room, name, "name"),
    REST_REC_TEXT(t_wbParse_m_room, regionName, "regionname"),
};
// Same struct and keys as kShortRoom, but for a different message type; it is used where rooms are
// embedded in a meeting or a notification.
constexpr TRecTable kRoomInfo = RTable("mt.TMTRoomInfo", kRoomInfoKeys);
constexpr TRecKey kShortMeetingKeys[] = {
    REST_REC_NUM(t_wbParse_m_meeting, id, "id"),
    REST_REC_TEXT(t_wbParse_m_meeting, subject, "subject"),
    REST_REC_TEXT(t_wbParse_m_meeting, startTime, "starttime"),
    REST_REC_TEXT(t_wbParse_m_meeting, endTime, "endtime"),
    REST_REC_TEXT(t_wbParse_m_meeting, organigerStid, "organizerstid"),
    REST_REC_NUM(t_wbParse_m_meeting, status, "status"),
    REST_REC_NUM(t_wbParse_m_meeting, isVideoMeeting, "isvideomeeting"),
    REST_REC_NUM(t_wbParse_m_meeting, regularId, "regularid"),
};
// Feedback status and room ids are left out because they are not plain copies;
// RestPostMeetingListPages converts them after the table has been applied.
constexpr TRecTable kShortMeeting = RTable("mt.TMTShortMeeting", kShortMeetingKeys);
constexpr TRecKey kParticipantKeys[] = {
    REST_REC_TEXT(t_wbParse_m_person, stId, "stid"),
    REST_REC_TEXT(t_wbParse_m_person, entMail, "email"),
    REST_REC_TEXT(t_wbParse_m_person, name, "name"),
    REST_REC_TEXT(t_wbParse_m_person, participateNO, "participantNo"),
    REST_REC_NUM(t_wbParse_m_person, participateType, "participanttype"),
};
// isParticipated has no row: WorkMeetingInfo turns it into a response enum with ResponseOf once
// the rest has been copied.
constexpr TRecTable kParticipant = RTable("mt.TMTParticipantInfo", kParticipantKeys);
constexpr TRecKey kPersonKeys[] = {
    REST_REC_TEXT(t_wbParse_m_person, stId, "stid"),
    REST_REC_TEXT(t_wbParse_m_person, entMail, "email"),
    REST_REC_TEXT(t_wbParse_m_person, name, "name"),
    REST_REC_TEXT(t_wbParse_m_person, participateNO, "participantno"),
    REST_REC_NUM(t_wbParse_m_person, isParticipated, "isparticipant"),
    REST_REC_NUM(t_wbParse_m_person, participateType, "participanttype"),
};
// Reads the same struct as kParticipant, but here isParticipated is copied as its raw number.
constexpr TRecTable kPerson = RTable("mt.TMTPerson", kPersonKeys);
constexpr TRecKey kTemplateKeys[] = {
    REST_REC_TEXT(t_wbParse_m_template, id, "id"),
    REST_REC_TEXT(t_wbParse_m_template, name, "name"),
};
// Template ids are text, unlike the numeric ids of rooms and meetings, hence the text row for id.
constexpr TRecTable kTemplate = RTable("mt.TMTTemplate", kTemplateKeys);
constexpr TRecKey kTemplateInfoKeys[] = {
    REST_REC_TEXT(t_wbParse_m_template_info, id, "id"),
    REST_REC_TEXT(t_wbParse_m_template_info, name, "name"),
    REST_REC_TEXT(t_wbParse_m_template_info, resolution, "resolution"),
    REST_REC_TEXT(t_wbParse_m_template_info, bandwidth, "bandwith"),
};
constexpr TRecTable kTemplateInfo = RTable("mt.TMTTemplateInfo", kTemplateInfoKeys);
constexpr TRecKey kMeetingInfoKeys[] = {
    REST_REC_NUM(t_wbParse_m_meeting_info, id, "id"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, subject, "subject"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, startTime, "starttime"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, endTime, "endtime"),
    REST_REC_NUM(t_wbParse_m_meeting_info, status, "status"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, organigerStId, "organizerstid"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, organiger, "organizer"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, organigerMail, "organizermail"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, phoneNO, "phone"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, mobilePhone, "mobile"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, brief, "brief"),
    REST_REC_NUM(t_wbParse_m_meeting_info, isVideoMeeting, "isvideo"),
};
// Covers the general part of t_wbParse_m_meeting_info. The video part of the same record is read
// by kVideoInfo into a nested message, so one record passes through two tables.
constexpr TRecTable kMeetingInfo = RTable("mt.TMTConfInfoById", kMeetingInfoKeys);
constexpr TRecKey kVideoInfoKeys[] = {
    REST_REC_TEXT(t_wbParse_m_meeting_info, e164, "e164"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, templateId, "templateid"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, templateName, "templatename"),
    REST_REC_TEXT(t_wbParse_m_meeting_info, password, "password"),
    REST_REC_NUM(t_wbParse_m_meeting_info, shortNO, "shortno"),
    REST_REC_NUM(t_wbParse_m_meeting_info, state, "state"),
    REST_REC_NUM(t_wbParse_m_meeting_info, isAutoCall, "isautocall"),
};
// Applied to the same record as kMeetingInfo. The e164 number it fills is later copied onto the
// participant pages, so it has to be read before they are built.
constexpr TRecTable kVideoInfo = RTable("mt.TMTVideoConferenceInfo", kVideoInfoKeys);
constexpr TRecKey kRoomByIdKeys[] = {
    REST_REC_NUM(t_wbParse_m_room_info, id, "id"),
    REST_REC_TEXT(t_wbParse_m_room_info, name, "name"),
    REST_REC_NUM(t_wbParse_m_room_info, peopleAdmit, "peopleadmit"),
    REST_REC_NUM(t_wbParse_m_room_info, area, "area"),
    REST_REC_TEXT(t_wbParse_m_room_info, phoneNO, "phone"),
    REST_REC_NUM(t_wbParse_m_room_info, video, "hasvideo"),
    REST_REC_TEXT(t_wbParse_m_room_info, e164, "e164"),
    REST_REC_TEXT(t_wbParse_m_room_info, deviceAdmin, "deviceadmin"),
    REST_REC_TEXT(t_wbParse_m_room_info, adminPhoneNO, "adminphone"),
    REST_REC_TEXT(t_wbParse_m_room_info, remark, "remark"),
    REST_REC_NUM(t_wbParse_m_room_info, deviceIdMask, "devicemask"),
};
// Built on t_wbParse_m_room_info, the detailed room record, which is a different struct from the
// t_wbParse_m_room used in lists.
constexpr TRecTable kRoomById = RTable("mt.TMTRoomInfoById", kRoomByIdKeys);
constexpr TRecKey kRegularKeys[] = {
    REST_REC_NUM(t_wbParse_m_regular_info, id, "id"),
    REST_REC_TEXT(t_wbParse_m_regular_info, subject, "subject"),
    REST_REC_TEXT(t_wbParse_m_regular_info, startTime, "starttime"),
    REST_REC_TEXT(t_wbParse_m_regular_info, endTime, "endtime"),
    REST_REC_NUM(t_wbParse_m_regular_info, status, "status"),
    REST_REC_TEXT(t_wbParse_m_regular_info, organiger, "organizer"),
    REST_REC_TEXT(t_wbParse_m_regular_info, organigerMail, "organizermail"),
    REST_REC_TEXT(t_wbParse_m_regular_info, phoneNO, "phone"),
    REST_REC_TEXT(t_wbParse_m_regular_info, mobilePhone, "mobile"),
    REST_REC_TEXT(t_wbParse_m_regular_info, brief, "brief"),
    REST_REC_NUM(t_wbParse_m_regular_info, isVideoMeeting, "isvideo"),
    REST_REC_TEXT(t_wbParse_m_regular_info, startDate, "startdate"),
    REST_REC_TEXT(t_wbParse_m_regular_info, endDate, "enddate"),
    REST_REC_NUM(t_wbParse_m_regular_info, repeatType, "repeattype"),
    REST_REC_NUM(t_wbParse_m_regular_info, frequency, "frequency"),
    REST_REC_TEXT(t_wbParse_m_regular_info, weekDays, "weekdays"),
};
// The ids of the single meetings are a list and therefore have no row; WorkRegular adds them by
// hand.
constexpr TRecTable kRegular = RTable("mt.TMTRegularInfo", kRegularKeys);
constexpr TRecKey kDepartmentKeys[] = {
    REST_REC_NUM(t_wbParse_Velt_Department, departmentId, "departmentid"),
    REST_REC_TEXT(t_wbParse_Velt_Department, departmentName, "departmentname"),
    REST_REC_NUM(t_wbParse_Velt_Department, parentId, "parentid"),
    REST_REC_TEXT(t_wbParse_Velt_Department, leaf, "leaf"),
};
constexpr TRecTable kDepartment = RTable("mt.TMTWbParse_Velt_Department", kDepartmentKeys);

// Contents of the meeting notifications.
constexpr TRecKey kNtfCreateKeys[] = {
    REST_REC_NUM(t_wbParse_m_notify_meeting, meetingId, "id"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, subject, "subject"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, startTime, "starttime"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, endTime, "endtime"),
    REST_REC_NUM(t_wbParse_m_notify_meeting, isVideoMeeting, "isvideomeeting"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, phoneNO, "phone"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, mobilePhone, "mobilephone"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, organiger, "organizer"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, organigerStid, "organizerstid"),
};
// This table and the notification tables below are picked by ShapeOf from the message type. Rooms
// are a nested list, so they are filled separately by NotifyRooms.
constexpr TRecTable kNtfCreate = RTable("mt.TMTContentCreateMeeting", kNtfCreateKeys);
constexpr TRecKey kNtfUpdateKeys[] = {
    REST_REC_NUM(t_wbParse_m_notify_meeting, meetingId, "id"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, subject, "subject"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, startTime, "starttime"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, endTime, "endtime"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, organigerStid, "organizerstid"),
    REST_REC_TEXT(t_wbParse_m_notify_meeting, beforeSubject, "beforesubject"),
};
// Reads the same content struct as kNtfCreate, but also carries the subject from before the change
// and leaves out the phone and organizer name.
constexpr TRecTable kNtfUpdate = RTable("mt.TMTContentUpdateMeeting", kNtfUpdateKeys);
constexpr TRecKey kNtfOutKeys[] = {
    REST_REC_NUM(t_wbParse_m_notify_brief, meetingId, "id"),
    REST_REC_TEXT(t_wbParse_m_notify_brief, subject, "subject"),
    REST_REC_TEXT(t_wbParse_m_notify_brief, organigerStid, "organizerstid"),
};
// Shared by the message types 104, 108 and 116.
constexpr TRecTable kNtfOut = RTable("mt.TMTContentOutMeeting", kNtfOutKeys);
constexpr TRecKey kNtfRegularKeys[] = {
    REST_REC_NUM(t_wbParse_m_notify_regular, regularId, "regularid"),
    REST_REC_TEXT(t_wbParse_m_notify_regular, organigerStid, "organizerstid"),
};
// Differs from kNtfRegularId in also carrying the organizer's id; both read the same struct.
constexpr TRecTable kNtfRegular = RTable("mt.TMTContentRegularMeeting", kNtfRegularKeys);
constexpr TRecKey kNtfRegularIdKeys[] = {
    REST_REC_NUM(t_wbParse_m_notify_regular, regularId, "regularid")};
constexpr TRecTable kNtfRegularId = RTable("mt.TMTContentRegularId", kNtfRegularIdKeys);
constexpr TRecKey kNtfMeetingIdKeys[] = {REST_REC_NUM(t_wbParse_m_notify_brief, meetingId, "id")};
// Takes only the id out of the same brief record that kNtfOut and kNtfStart read more of.
constexpr TRecTable kNtfMeetingId = RTable("mt.TMTContentMeetingId", kNtfMeetingIdKeys);
constexpr TRecKey kNtfNotStartKeys[] = {
    REST_REC_NUM(t_wbParse_m_notify_rooms, meetingId, "id"),
    REST_REC_TEXT(t_wbParse_m_notify_rooms, subject, "subject"),
    REST_REC_TEXT(t_wbParse_m_notify_rooms, startTime, "starttime"),
    REST_REC_TEXT(t_wbParse_m_notify_rooms, endTime, "endtime"),
    REST_REC_TEXT(t_wbParse_m_notify_rooms, organigerStid, "organizerstid"),
};
// Carries nearly the same texts as kNtfStart, but from t_wbParse_m_notify_rooms, which also holds
// a room list.
constexpr TRecTable kNtfNotStart = RTable("mt.TMTContentNotStartMeeting", kNtfNotStartKeys);
// The deadline's number travels as its decimal digits.
constexpr TRecKey kNtfDeadlineKeys[] = {
    REST_REC_NUM(t_wbParse_m_notify_headline, headline, "deadline")};
constexpr TRecTable kNtfDeadline = RTable("mt.TMTContentDeadlineChanged", kNtfDeadlineKeys);
constexpr TRecKey kNtfFeedbackKeys[] = {
    REST_REC_NUM(t_wbParse_m_notify_feedback, meetingId, "id"),
    REST_REC_NUM(t_wbParse_m_notify_feedback, participateType, "participatetype"),
    REST_REC_NUM(t_wbParse_m_notify_feedback, reasonId, "reasonid"),
    REST_REC_NUM(t_wbParse_m_notify_feedback, isVideoMeeting, "isvideomeeting"),
};
// isParticipated is missing here on purpose of type: it becomes an enum and is set by
// RestPostMeetingNotify after the table has run.
constexpr TRecTable kNtfFeedback = RTable("mt.TMTContentFeedback", kNtfFeedbackKeys);
constexpr TRecKey kNtfRoomIdKeys[] = {REST_REC_NUM(t_wbParse_m_notify_room, roomId, "id")};
constexpr TRecTable kNtfRoomId = RTable("mt.TMTContentRoomId", kNtfRoomIdKeys);
constexpr TRecKey kNtfStartKeys[] = {
    REST_REC_NUM(t_wbParse_m_notify_brief, meetingId, "id"),
    REST_REC_TEXT(t_wbParse_m_notify_brief, subject, "subject"),
    REST_REC_TEXT(t_wbParse_m_notify_brief, startTime, "starttime"),
    REST_REC_TEXT(t_wbParse_m_notify_brief, endTime, "endtime"),
    REST_REC_TEXT(t_wbParse_m_notify_brief, organigerStid, "organizerstid"),
};
// Reads the brief record like kNtfOut, with the start and end times added.
constexpr TRecTable kNtfStart = RTable("mt.TMTContentStartMeeting", kNtfStartKeys);

// The content table of a notification type, and where its rooms are.
enum EmNtfRooms { emNtfNoRooms, emNtfMeetingRooms, emNtfRoomsRooms };
// eRooms tells which struct the untyped content is, so that its room list can be reached; it has
// to agree with the struct used in the rows of ptTable.
struct TNtfShape {
  const TRecTable* ptTable;
  EmNtfRooms eRooms;
};
// Maps a message type to the table for its content. The content pointer carries no type of its
// own, so each case must name the table whose struct the parser builds for that number. For
// example, 102 and 103 both lead to the meeting struct with rooms.
TNtfShape ShapeOf(int32_t nType) {
  switch (nType) {
    case 102:
      return {&kNtfCreate, emNtfMeetingRooms};
    case 103:
      return {&kNtfUpdate, emNtfMeetingRooms};
    case 104:
    case 108:
    case 116:
      return {&kNtfOut, emNtfNoRooms};
    case 105:
      return {&kNtfRegular, emNtfNoRooms};
    case 106:
    case 107:
      return {&kNtfRegularId, emNtfNoRooms};
    case 109:
      return {&kNtfMeetingId, emNtfNoRooms};
    case 110:
      return {&kNtfNotStart, emNtfRoomsRooms};
    case 111:
      return {&kNtfDeadline, emNtfNoRooms};
    case 112:
      return {&kNtfFeedback, emNtfNoRooms};
    case 113:
    case 114:
      return {&kNtfRoomId, emNtfNoRooms};
    case 115:
    case 117:
    case 118:
    case 119:
      return {&kNtfStart, emNtfNoRooms};
    default:
      // A null table marks an unknown type; RestPostMeetingNotify tests for it and posts nothing.
      return {nullptr, emNtfNoRooms};
  }
}

// ---- Trace lines (each cut to 257 bytes) ----------------------------------------------------

void Line(const char* pchFmt, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf keeps the text within the buffer and ends it with NUL, so a text of 300 characters is
// logged as its first 256.
void Line(const char* pchFmt, ...) {
  char ach[257];
  va_list ap;
  va_start(ap, pchFmt);
  vsnprintf(ach, sizeof(ach), pchFmt, ap);
  va_end(ap);
  // The finished text is passed as an argument and not as the format, so a percent sign that came
  // from a server reply is printed and not interpreted.
  MtLogInfo(MT_REST_LOG_TAG, "%s", ach);
}

void ScreenLine(const char* pchFmt, ...) __attribute__((format(printf, 1, 2)));
// Same cut and the same protection against percent signs as Line, but the text goes to NexPrintf
// and not to the log.
void ScreenLine(const char* pchFmt, ...) {
  char ach[257];
  va_list ap;
  va_start(ap, pchFmt);
  vsnprintf(ach, sizeof(ach), pchFmt, ap);
  va_end(ap);
  NexPrintf(1, 0, "%s", ach);
}

// ---- Members -------------------------------------------------------------------------------

enum EmWbFamily {
  emWbLinesOnly,  // writes its lines, reads nothing
  emWbAccount,    // error test: a non-empty "error" child
  emWbMeeting,    // error test: the root named "errorCode"
};
// Selects the wording BodyLine uses. The variants differ in spacing and number format only, so the
// choice has no effect on how a reply is handled.
enum EmWbBodyLine { emWbLineLu, emWbLineD, emWbLineLu3, emWbLineHex };
// States how ParamOf has to read the user data: as a request whose parameters hold a meeting id,
// or as a pointer to a plain number. A wrong value makes it read the wrong type.
enum EmWbParam { emWbParamNone, emWbParamMeetingId, emWbParamContextId };

struct TWbCall;
// The struct is declared ahead because the call refers to its member row and the row in turn holds
// a function that takes the call.
typedef void (*TWbWork)(const TWbCall& tCall);

// One row describes the whole handling of an API id. Rows of the family emWbLinesOnly have no
// reply name and no work function, which is fine because RunMember returns before using them; rows
// of the other two families need both.
struct TWbMember {
  int nApiId;
  const char* pchTag;
  EmWbFamily eFamily;
  // RunMember does not call this. RestWbFreeEntry hands it out, and it runs on the request's
  // status changes.
  TWbSdkStatusCallback pfFree;
  const char* pchReply;  // also the name of every error reply; null: posts nothing
  const char* pchBegin;  // null: none
  const char* pchEnd;
  const char* pchParseFail;
  EmWbBodyLine eLine;
  EmWbParam eParam;
  // Called with a parsed root that has already passed the error test, so a work function need not
  // check for either.
  TWbWork pfWork;
  // Sends the parse-failure text to NexPrintf and not to the log; only the row of API 71 sets it.
  bool bParseFailToScreen;
};

// Bundle for one reply, built on the stack of RunMember. It owns nothing: body points into the
// local copy and ptRoot into the local XML tree, so work functions must not keep it.
struct TWbCall {
  const TWbMember* ptMember;
  const TiXmlElement* ptRoot;
  const char* body;  // NUL-terminated copy
  uint64_t bodyLen;
  void* userData;
};

// Finds the meeting id in the parameters of the request that is being answered, not in the reply,
// so it is available even when the reply is empty.
int32_t MeetingIdOf(void* userData, int nApiId) {
  const void* pParams = wbResultBody(static_cast<TWbSdkRequest*>(userData));
  if (pParams == nullptr) return 0;
  // API 83 has its own parameter struct; reading it as the common one could take the id from the
  // wrong place.
  if (nApiId == 83) return static_cast<const TWbSdkFeedbackParams*>(pParams)->meetingId;
  return static_cast<const TWbSdkMeetingIdParams*>(pParams)->meetingId;
}

// The number that the member's error replies carry.
bool ParamOf(const TWbCall& c, u32* pdw) {
  // Returns false for a row without a parameter and then leaves *pdw untouched, so callers preset
  // it to 0.
  if (c.ptMember->eParam == emWbParamMeetingId) {
    *pdw = static_cast<u32>(MeetingIdOf(c.userData, c.ptMember->nApiId));
    return true;
  }
  // In this case the user data is no request but points to a number; a null pointer counts as 0.
  if (c.ptMember->eParam == emWbParamContextId) {
    *pdw = c.userData != nullptr ? *static_cast<const u32*>(c.userData) : 0;
    return true;
  }
  return false;
}

// Posts an error that is not based on an error record. For API 77, a 404 on a request for meeting
// 12 carries code 404 and the number 12; a row without a parameter sends the code alone.
void PostPlainError(const TWbCall& c, u32 dwCode) {
  u32 dwParam = 0;
  if (ParamOf(c, &dwParam))
    RestPostErrorReplyParam(dwCode, c.ptMember->pchReply, mt::emPlatformAPI, dwParam);
  else
    RestPostErrorReply(dwCode, c.ptMember->pchReply, mt::emPlatformAPI);
}

// A reader of the web SDK that cannot build its record.
bool NoRecord(const TWbCall& c, const void* pRecord) {
  // True means that the error reply has already been posted, so callers skip their work and only
  // free the parser. The fault switch leads here even when a record exists.
  if (pRecord != nullptr && !g_bReaderFault.load()) return false;
  Line("[%s] no record, the reply is not read", c.ptMember->pchTag);
  RestPostErrorReply(MT_REST_ERR_UNREADABLE, c.ptMember->pchReply, mt::emPlatformAPI);
  return true;
}

// Caps instead of wrapping: a length of 0x100000005 becomes 0xFFFFFFFF, where a plain cast would
// give 5.
uint32_t Len32(uint64_t qw) { return static_cast<uint32_t>(qw > 0xFFFFFFFFu ? 0xFFFFFFFFu : qw); }

const char* TextOf(const TiXmlElement* e, const char* pchKey, uint32_t* pdwLen) {
  *pdwLen = 0;
  // The text must be used together with its length, as the callers do. An empty element gives null
  // like a missing one, so an empty "error" element does not turn a reply into an error.
  const char* pch = XmlGetChildText(pchKey, e, pdwLen);
  return pch != nullptr && *pdwLen != 0 ? pch : nullptr;
}

// The one element a member needs; 65535 without it.
const char* NeedElement(const TWbCall& c, const char* pchKey, uint32_t* pdwLen) {
  // Posts the error itself when the element is missing or empty, so a caller that gets null just
  // returns; a second post would answer the request twice.
  const char* pch = TextOf(c.ptRoot, pchKey, pdwLen);
  if (pch == nullptr) RestPostErrorReply(65535u, c.ptMember->pchReply, mt::emPlatformAPI);
  return pch;
}

// The text is bounded by its length, so it is copied into a string to gain a NUL before
// conversion. The 64-bit result is then narrowed to 32 bits.
s32 SignedOf(const char* pch, uint32_t dwLen) {
  return static_cast<s32>(XmlTextToInt64(std::string(pch, dwLen).c_str()));
}

// ---- Account-service work ----------------------------------------------------------------

void WorkContextNumber(const TWbCall& c) {
  // Returns the number that was stored in the request's context, so the receiver can tell which of
  // its updates succeeded. The reply body contributes nothing to the answer.
  mt::TU32 tId;
  u32 dw = 0;
  // The return value can be ignored because dw starts at 0 and stays so for a row without a
  // parameter.
  ParamOf(c, &dw);
  tId.set_value(dw);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain(c.ptMember->pchReply, {&tOk, &tId});
  Line("Get info successful. ");
}

// For replies whose success needs no data: the ok header is the entire answer. bLineFirst only
// moves the trace line before or after the post.
void WorkPlain(const TWbCall& c, const char* pchLine, bool bLineFirst) {
  const mt::TRestErrorInfo tOk = RestOkHeader();
  if (bLineFirst) Line("%s", pchLine);
  RestPostPlain(c.ptMember->pchReply, {&tOk});
  if (!bLineFirst) Line("%s", pchLine);
}
void WorkInfoOk(const TWbCall& c) { WorkPlain(c, "Get info successful. ", false); }
void WorkSucceededAfter(const TWbCall& c) { WorkPlain(c, "Successed！", false); }
void WorkSucceededBefore(const TWbCall& c) { WorkPlain(c, "Successed！ ", true); }
void WorkAuthMode(const TWbCall& c) { WorkPlain(c, "Successed ", true); }
// Success is traced but not posted. The reply name in this row, Ev_MT_RestApiHeartBeatErr_Ntf, is
// thus used for errors only.
void WorkHeartbeat(const TWbCall&) { Line("Successed！"); }

// Sends the departments in pages of up to 20 and then a closing notification. The pattern of
// building a record, testing it with NoRecord and freeing the parser last recurs in most readers
// below.
void WorkDepartmentCompany(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_Velt_Departments* ptRec = nullptr;
  auto* ptParser = wbParse_Velt_Departments_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) {
    Line("Get info successful！");
    Line("XML Size = %lu    MemMalloc Size = %lu", static_cast<unsigned long>(c.bodyLen),
         static_cast<unsigned long>(qwMem));
    mt::TMTWbParse_Velt_Departments tPage;
    CRestPager cPager(&tPage, &tPage, "department", "departmentnum", 20, c.ptMember->pchReply);
    // A count of zero or below skips the loop. Each item must be completely filled between Add and
    // Filled, since Filled marks it as done.
    for (int32_t i = 0; i < ptRec->count; i++) {
      RestRecRead(&ptRec->items[i], kDepartment, cPager.Add());
      cPager.Filled();
    }
    // Handles the items left over after the last full page, so it has to come before the closing
    // notification.
    cPager.Flush(false);
    // Has no payload and is posted even when there were no departments, which lets the receiver
    // tell an empty result from one still under way.
    RestPostPlain("Ev_MT_RestGetDepartmentCompany_Fin_Ntf", {});
  }
  // Outside the NoRecord test on purpose of release: a parser may exist without a usable record.
  // It comes last because the record is read until the last page is built.
  if (ptParser != nullptr) wbParse_Velt_Departments_free(ptParser);
}

void WorkBatchAccount(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_Velt_EntUsers* ptRec = nullptr;
  auto* ptParser = wbParse_Velt_EntUsers_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (ptRec == nullptr || g_bReaderFault.load()) NexPrintf(1, 0, "pt_EntUsers == NULL, return! \n");
  if (!NoRecord(c, ptRec)) {
    Line("Sucessed！");
    Line("XML Size = %lu    MemMalloc Size = %lu", static_cast<unsigned long>(c.bodyLen),
         static_cast<unsigned long>(qwMem));
    Line("MICROBLOG_struct_bodycallback_init: pt_EntUsers->entUserNum = %d ", ptRec->count);
    RestPostPlain("Ev_MT_RestQueryUserInfo_Fin_Ntf", {});
  }
  if (ptParser != nullptr) wbParse_Velt_EntUsers_free(ptParser);
}

void WorkDepartmentVersion(const TWbCall& c) {
  // Read straight from the parsed tree; a single number needs no reader record and therefore
  // nothing to free.
  const long lVersion = XmlGetChildLong("version", c.ptRoot);
  Line("department version = %ld", lVersion);
  mt::TU64 tVersion;
  tVersion.set_value(static_cast<u64>(lVersion));
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain(c.ptMember->pchReply, {&tOk, &tVersion});
}

// ---- Meeting-service work ------------------------------------------------------------------

void WorkMeetingList(const TWbCall& c) {
  // Serves the APIs 76, 78 and 79, whose replies have the same form. They differ in the trace text
  // and in the reply name, from which RestPostMeetingListPages chooses its notifications.
  uint64_t qwMem = 0;
  t_wbParse_m_meeting_list* ptRec = nullptr;
  auto* ptParser = wbParse_m_meeting_list_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) {
    const int n = c.ptMember->nApiId;
    Line("%s", n == 76 ? "Get MeetingList successful. "
                       : (n == 78 ? "Get BookingInfo successful. "
                                  : "Get meetinglist of person successful. "));
    // The name passed here must be one of those listed in kNames, otherwise no page and no closing
    // notification is sent.
    RestPostMeetingListPages(*ptRec, c.ptMember->pchReply);
  }
  if (ptParser != nullptr) wbParse_m_meeting_list_free(ptParser);
}

void FillRooms(const wbInlineList<t_wbParse_m_room>& tRooms, mt::TMTConfInfoRooms* ptOut) {
  // A negative count becomes 0 before the cast; without that, -1 would be announced as 4294967295
  // rooms while the loop added none.
  ptOut->set_roomcount(static_cast<u32>(tRooms.count > 0 ? tRooms.count : 0));
  for (int32_t i = 0; i < tRooms.count; i++)
    RestRecRead(&tRooms.items[i], kRoomInfo, ptOut->add_roominfo());
}

// Maps 1 to participation and 0 to refusal; another number, such as 2 or -1, means no feedback
// yet. The feedback status in meeting lists is numbered differently and does not go through here.
mt::EmParticipantResponse ResponseOf(int32_t n) {
  return n == 1 ? mt::emResponseParticipant
                : (n == 0 ? mt::emResponseReject : mt::emResponseNoFeedback);
}

// Answers in two steps: first the meeting with its rooms and video data in one message, then the
// participants in pages of up to 10 under a notification name of their own.
void WorkMeetingInfo(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_m_meeting_info* ptRec = nullptr;
  auto* ptParser = wbParse_m_meeting_info_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) {
    mt::TMTConfInfoById tInfo;
    RestRecRead(ptRec, kMeetingInfo, &tInfo);
    FillRooms(ptRec->rooms, tInfo.mutable_confinforooms());
    // Second pass over the same record, this time into the nested video message.
    RestRecRead(ptRec, kVideoInfo, tInfo.mutable_videoconfinfo());
    Line("Get MeetingInfo successful. ");
    const mt::TRestErrorInfo tOk = RestOkHeader();
    RestPostPlain("Ev_MT_RestGetMeetingInfo_Rsp", {&tOk, &tInfo});
    mt::TMTConfInfoParticipants tPage;
    // Taken from the message filled above, so both tables must have run by now. The two fields tie
    // the participant pages to their meeting.
    tPage.set_confe164(tInfo.videoconfinfo().e164());
    tPage.set_id(tInfo.id());
    CRestPager cPager(&tPage, &tPage, "participantinfo", "participantcount", 10,
                      "Ev_MT_RestGetParticipants_Ntf", false);
    for (int32_t i = 0; i < ptRec->persons.count; i++) {
      const t_wbParse_m_person& p = ptRec->persons.items[i];
      auto* pt = static_cast<mt::TMTParticipantInfo*>(cPager.Add());
      RestRecRead(&p, kParticipant, pt);
      // The response is set between Add and Filled, so that it is part of the item by the time the
      // item counts as done.
      pt->set_participantresponse(ResponseOf(p.isParticipated));
      cPager.Filled();
    }
    cPager.Flush(false);
  }
  if (ptParser != nullptr) wbParse_m_meeting_info_free(ptParser);
}

// Members 80 to 82, 84, 92 and 97: one number.
void WorkNumber(const TWbCall& c) {
  // The reply for API 84 names its number "id"; the other APIs that share this function use
  // "meetingId".
  const char* pchKey = c.ptMember->nApiId == 84 ? "id" : "meetingId";
  uint32_t dwLen = 0;
  const char* pch = NeedElement(c, pchKey, &dwLen);
  // NeedElement has already posted the error at this point.
  if (pch == nullptr) return;
  mt::TU32 tValue;
  if (c.ptMember->nApiId == 97) {
    // "%u": digits only; a sign or another character first gives 0.
    unsigned long ul = 0;
    if (pch[0] >= '0' && pch[0] <= '9') ul = strtoul(std::string(pch, dwLen).c_str(), nullptr, 10);
    tValue.set_value(static_cast<u32>(ul));
  } else {
    // A signed text is accepted here: "-1" is stored as 4294967295 in the unsigned field. API 97
    // gives 0 for the same text.
    tValue.set_value(static_cast<u32>(SignedOf(pch, dwLen)));
  }
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain(c.ptMember->pchReply, {&tOk, &tValue});
  if (c.ptMember->nApiId != 97) Line("Successful");
}

// The meeting id is required, while the answer and the join type are optional.
void WorkFeed(const TWbCall& c) {
  uint32_t dwLen = 0;
  const char* pch = NeedElement(c, "meetingId", &dwLen);
  if (pch == nullptr) return;
  mt::TMTMeetingFeed tFeed;
  tFeed.set_meetingid(static_cast<u32>(SignedOf(pch, dwLen)));
  // Presence is tested first so that a missing element leaves the field unset and is not sent as a
  // value of its own. The join type below is treated the same way.
  if (XmlGetChild("accept", c.ptRoot) != nullptr)
    tFeed.set_accept(static_cast<u32>(XmlGetChildLong("accept", c.ptRoot)));
  if (XmlGetChild("joinType", c.ptRoot) != nullptr)
    tFeed.set_jointype(static_cast<u32>(XmlGetChildLong("joinType", c.ptRoot)));
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain(c.ptMember->pchReply, {&tOk, &tFeed});
  Line("Successful");
}

// Shared by three room queries. The caller gives both names, so pages and closing notification
// belong to the same query.
void ShortRoomPages(const wbInlineList<t_wbParse_m_room>& tRooms, const char* pchRsp,
                    const char* pchFin) {
  mt::TMTShortRooms tPage;
  CRestPager cPager(&tPage, &tPage, "items", "count", 20, pchRsp);
  for (int32_t i = 0; i < tRooms.count; i++) {
    auto* pt = static_cast<mt::TMTShortRoom*>(cPager.Add());
    RestRecRead(&tRooms.items[i], kShortRoom, pt);
    // kShortRoom also copies the region name, which these queries blank out again. Meeting lists
    // use the same table and keep the name, so the row cannot simply be removed.
    pt->set_regionname("");
    cPager.Filled();
  }
  cPager.Flush(false);
  // Comes after the final flush and also when there were no rooms, so it reliably marks the end of
  // this query's pages.
  RestPostPlain(pchFin, {});
}

// Announces the start index and count in a separate notification before the rooms, so the receiver
// knows the position of the pages that follow.
void WorkNormalRooms(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_m_normal_room_list* ptRec = nullptr;
  auto* ptParser = wbParse_m_normal_room_list_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) {
    Line(" Get normal rooms successful. ");
    mt::TU32 tStart;
    tStart.set_value(static_cast<u32>(ptRec->start));
    mt::TU32 tCount;
    // This is the count stated in the record itself; the number of rooms actually paged is the
    // count of ptRec->data.
    tCount.set_value(static_cast<u32>(ptRec->count));
    RestPostPlain("Ev_MT_RestGetNormalRoomsIndex_Ntf", {&tStart, &tCount});
    ShortRoomPages(ptRec->data, "Ev_MT_RestGetNormalRooms_Rsp", "Ev_MT_RestGetNormalRooms_Fin_Ntf");
  }
  if (ptParser != nullptr) wbParse_m_normal_room_list_free(ptParser);
}

// Used for the APIs 88 and 89. The pages take the name from the row, but the closing name is
// chosen here, so a further API sharing this function needs its own case.
void WorkShortRooms(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_m_short_rooms* ptRec = nullptr;
  auto* ptParser = wbParse_m_short_rooms_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) {
    const bool bByName = c.ptMember->nApiId == 88;
    Line("%s", bByName ? " Get room list by name successful. " : " Get room list successful. ");
    ShortRoomPages(
        ptRec->rooms, c.ptMember->pchReply,
        bByName ? "Ev_MT_RestGetRoomListByName_Fin_Ntf" : "Ev_MT_RestQueryRooms_Fin_Ntf");
  }
  if (ptParser != nullptr) wbParse_m_short_rooms_free(ptParser);
}

// A room's details fit in one message, so neither pages nor a closing notification are needed.
void WorkRoomInfo(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_m_room_info* ptRec = nullptr;
  auto* ptParser = wbParse_m_room_info_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) {
    Line(" Get room info successful. ");
    mt::TMTRoomInfoById tInfo;
    RestRecRead(ptRec, kRoomById, &tInfo);
    const mt::TRestErrorInfo tOk = RestOkHeader();
    RestPostPlain(c.ptMember->pchReply, {&tOk, &tInfo});
  }
  if (ptParser != nullptr) wbParse_m_room_info_free(ptParser);
}

// Pages the templates by up to 20. The pager works on the nested list of tPage while tPage as a
// whole is what gets posted.
void WorkTemplateList(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_m_templateList* ptRec = nullptr;
  auto* ptParser = wbParse_m_templateList_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) {
    Line(" Get template list successful. ");
    mt::TMTTemplateList tPage;
    CRestPager cPager(&tPage, tPage.mutable_templates(), "items", "count", 20,
                      c.ptMember->pchReply);
    for (int32_t i = 0; i < ptRec->templates.count; i++) {
      RestRecRead(&ptRec->templates.items[i], kTemplate, cPager.Add());
      cPager.Filled();
    }
    cPager.Flush(false);
    mt::TU32 tTotal;
    // The closing notification carries the number of all templates and not that of the last page:
    // 45 templates give 45. A negative count is sent as 0.
    tTotal.set_value(static_cast<u32>(ptRec->templates.count > 0 ? ptRec->templates.count : 0));
    RestPostPlain("Ev_MT_RestGetTemplateList_Fin_Ntf", {&tTotal});
  }
  if (ptParser != nullptr) wbParse_m_templateList_free(ptParser);
}

// The pages hold the template's persons. As the pager posts tInfo itself, the template's own
// fields must be read into it before the first person is added.
void WorkTemplateInfo(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_m_template_info* ptRec = nullptr;
  auto* ptParser = wbParse_m_template_info_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) {
    Line(" Get template info successful. ");
    mt::TMTTemplateInfo tInfo;
    RestRecRead(ptRec, kTemplateInfo, &tInfo);
    CRestPager cPager(&tInfo, tInfo.mutable_persons(), "items", "count", 20, c.ptMember->pchReply);
    for (int32_t i = 0; i < ptRec->persons.count; i++) {
      RestRecRead(&ptRec->persons.items[i], kPerson, cPager.Add());
      cPager.Filled();
    }
    cPager.Flush(false);
    mt::TU32 tTotal;
    // Total number of persons over the pages, with a negative count sent as 0, as in
    // WorkTemplateList.
    tTotal.set_value(static_cast<u32>(ptRec->persons.count > 0 ? ptRec->persons.count : 0));
    RestPostPlain("Ev_MT_RestGetTemplateInfo_Fin_Ntf", {&tTotal});
  }
  if (ptParser != nullptr) wbParse_m_template_info_free(ptParser);
}

// The deadline is forwarded as the text the server sent, with no conversion to a time.
void WorkDeadline(const TWbCall& c) {
  uint32_t dwLen = 0;
  const char* pch = NeedElement(c, "deadLine", &dwLen);
  if (pch == nullptr) return;
  char achDeadLine[257];
  // The text is bounded by dwLen and the target by its size; the copy then provides the NUL that
  // the trace and set_value rely on.
  NexStrCopyN(achDeadLine, pch, dwLen, sizeof(achDeadLine));
  ScreenLine("[VELT_MEETING_DEADLINE]: achDeadLine = %s \n", achDeadLine);
  mt::TString tValue;
  tValue.set_value(achDeadLine);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain(c.ptMember->pchReply, {&tOk, &tValue});
}

void WorkLockRoom(const TWbCall& c) {
  uint32_t dwLen = 0;
  const char* pch = NeedElement(c, "meetingFormKey", &dwLen);
  if (pch == nullptr) return;
  // As long as the lock-result reader keeps it, so a later unlock by form key matches.
  char achKey[74];
  // The array size bounds the copy: 74 bytes leave room for 73 characters and the NUL.
  NexStrCopyN(achKey, pch, dwLen, sizeof(achKey));
  mt::TString tValue;
  tValue.set_value(achKey);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain(c.ptMember->pchReply, {&tOk, &tValue});
}

// Posts one message per notification under the same reply name. Unknown message types are skipped
// by RestPostMeetingNotify, and an empty list posts nothing at all.
void WorkNotifyList(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_m_notifys* ptRec = nullptr;
  auto* ptParser = wbParse_m_notifys_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec))
    for (int32_t i = 0; i < ptRec->count; i++)
      RestPostMeetingNotify(ptRec->items[i], c.ptMember->pchReply);
  if (ptParser != nullptr) wbParse_m_notifys_free(ptParser);
}

// Single-notification form of WorkNotifyList; both end in the same function, so the messages look
// alike to the receiver.
void WorkNotify(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_m_notify* ptRec = nullptr;
  auto* ptParser = wbParse_m_notify_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) RestPostMeetingNotify(*ptRec, c.ptMember->pchReply);
  if (ptParser != nullptr) wbParse_m_notify_free(ptParser);
}

void WorkIfExistLock(const TWbCall& c) {
  uint32_t dwLen = 0;
  const char* pch = NeedElement(c, "boolean", &dwLen);
  if (pch == nullptr) return;
  mt::TBOOL32 tValue;
  // Exactly the four letters "true" count; "TRUE" or "1" gives false. The length test comes first
  // so that memcmp does not read beyond a shorter text.
  tValue.set_value(dwLen == 4 && memcmp(pch, "true", 4) == 0);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain(c.ptMember->pchReply, {&tOk, &tValue});
}

// Sends a repeated meeting in one message: the table covers the plain fields, and the ids of its
// single meetings are added afterwards.
void WorkRegular(const TWbCall& c) {
  uint64_t qwMem = 0;
  t_wbParse_m_regular_info* ptRec = nullptr;
  auto* ptParser = wbParse_m_regular_info_new(c.body, Len32(c.bodyLen), &qwMem, &ptRec);
  if (!NoRecord(c, ptRec)) {
    mt::TMTRegularInfo tInfo;
    RestRecRead(ptRec, kRegular, &tInfo);
    mt::TMTMeetingIDs* ptIds = tInfo.mutable_meeting_ids();
    // The count is clamped for the same reason as in FillRooms: it has to agree with the number of
    // ids the loop adds.
    ptIds->set_count(static_cast<u32>(ptRec->meetings.count > 0 ? ptRec->meetings.count : 0));
    for (int32_t i = 0; i < ptRec->meetings.count; i++)
      ptIds->add_items(static_cast<u32>(ptRec->meetings.items[i]));
    const mt::TRestErrorInfo tOk = RestOkHeader();
    RestPostPlain(c.ptMember->pchReply, {&tOk, &tInfo});
  }
  if (ptParser != nullptr) wbParse_m_regular_info_free(ptParser);
}

// ---- The table -----------------------------------------------------------------------------

#define MEMBER_LINES(tag) "[" tag "] -- BEGIN", "[" tag "] -- END"
// These macros expand to two strings separated by a comma and so fill pchBegin and pchEnd of a row
// together. This one leaves the brackets off the first line.
#define MEMBER_LINES_BARE(tag) tag " -- BEGIN", "[" tag "] -- END"
// Repeats the tag where the other macros write BEGIN and END.
#define MEMBER_LINES_TWICE(tag) tag " -- " tag, "[" tag "] -- " tag

// Searched by id, so the order of rows does not matter but an id must not occur twice, as the
// first match wins. An id added here must also go into TAllEntries, or RestWbBodyEntry returns
// null for it.
constexpr TWbMember kMembers[] = {
    // Account service.
    {2, "VELT_API_P_GET_ACCOUNTTOKEN", emWbLinesOnly, &WbFreeRequestOnEnd, nullptr,
     "VELT_API_P_GET_ACCOUNTTOKEN -- Get Oauth accountToken.", nullptr, nullptr, emWbLineLu,
     emWbParamNone, nullptr, false},
    {4, "VELT_API_P_LOGIN", emWbLinesOnly, &WbFreeRequestOnEnd, nullptr,
     "[VELT_API_P_LOGIN] -- User Login with Oauth -- parser body.", nullptr, nullptr, emWbLineLu,
     emWbParamNone, nullptr, false},
    {42, "VELT_API_AMS_GETACCOUNTINFO", emWbLinesOnly, &WbFreeReplyHolder, nullptr,
     MEMBER_LINES("VELT_API_AMS_GETACCOUNTINFO"), nullptr, emWbLineLu, emWbParamNone, nullptr,
     false},
    {43, "VELT_API_AMS_UPDATEACCOUNTINFO", emWbAccount, &WbFreeNone,
     "Ev_MT_RestUpdateAccountInfo_Rsp", MEMBER_LINES("VELT_API_AMS_UPDATEACCOUNTINFO"),
     "[VELT_API_AMS_UPDATEACCOUNTINFO]  Parse_data_XML failed！", emWbLineLu, emWbParamContextId,
     &WorkContextNumber, false},
    {44, "VELT_API_AMS_UPDATEPASSWORD", emWbAccount, &WbFreeRequestOnEnd,
     "Ev_MT_RestUpdatePassword_Rsp", MEMBER_LINES("VELT_API_AMS_UPDATEPASSWORD"),
     "[VELT_API_AMS_UPDATEPASSWORD]  Parse_data_XML failed！", emWbLineLu, emWbParamNone,
     &WorkInfoOk, false},
    {45, "VELT_API_GET_DEPARTMENT_ALL", emWbLinesOnly, &WbFreeRequestOnEnd, nullptr,
     "[VELT_API_GET_DEPARTMENT_ALL] -- BEGIN ", "[VELT_API_GET_DEPARTMENT_ALL] -- END ", nullptr,
     emWbLineLu, emWbParamNone, nullptr, false},
    {46, "VELT_API_GET_DEPARTMENT_COMPANY", emWbAccount, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetDepartmentCompany_Rsp", "[VELT_API_GET_DEPARTMENT_COMPANY] -- BEGIN ", nullptr,
     "[VELT_API_GET_DEPARTMENT_COMPANY]  Parse_data_XML Failed！", emWbLineLu, emWbParamNone,
     &WorkDepartmentCompany, false},
    {47, "VELT_API_GET_DEPARTMENT_USER", emWbLinesOnly, &WbFreeRequestOnEnd, nullptr,
     "[VELT_API_GET_DEPARTMENT_USER] -- BEGIN", nullptr, nullptr, emWbLineLu, emWbParamNone,
     nullptr, false},
    {54, "VELT_API_AMS_BATCHGETACCOUNTINFO", emWbAccount, &WbFreeRequestOnEnd,
     "Ev_MT_RestQueryUserInfo_Rsp", "[VELT_API_AMS_BATCHGETACCOUNTINFO]-- BEGIN",
     "[VELT_API_AMS_BATCHGETACCOUNTINFO]-- END",
     "[VELT_API_AMS_BATCHGETACCOUNTINFO] Parse_data_XML Failed！", emWbLineLu, emWbParamNone,
     &WorkBatchAccount, false},
    {55, "VELT_API_CONFIRM_PORTRAIT", emWbAccount, &WbFreeRequestOnEnd,
     "Ev_MT_RestMotifyUserPortrait_Rsp", "[VELT_API_CONFIRM_PORTRAIT]-- BEGIN",
     "[VELT_API_CONFIRM_PORTRAIT]-- END", "[VELT_API_CONFIRM_PORTRAIT] Parse_data_XML Failed！",
     emWbLineLu, emWbParamNone, &WorkSucceededAfter, false},
    {56, "VELT_API_DEPARTMENT_GET_VERSION", emWbAccount, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetDepartmentVersion_Rsp", " VELT_API_DEPARTMENT_GET_VERSION-- BEGIN", nullptr,
     "[VELT_API_DEPARTMENT_GET_VERSION] Parse_data_XML Failed！", emWbLineLu, emWbParamNone,
     &WorkDepartmentVersion, false},
    {61, "VELT_API_P_KEEP_HEARTBEAT", emWbAccount, &WbFreeRequestOnEnd,
     "Ev_MT_RestApiHeartBeatErr_Ntf", MEMBER_LINES("VELT_API_P_KEEP_HEARTBEAT"),
     "[VELT_API_P_KEEP_HEARTBEAT]  Parse_data_XML Failed！", emWbLineLu, emWbParamNone,
     &WorkHeartbeat, false},
    {66, "VELT_API_AMS_UPDATEBRIEF", emWbAccount, &WbFreeRequestOnEnd, "Ev_MT_RestUpdateBrief_Rsp",
     "[VELT_API_AMS_UPDATEBRIEF]-- BEGIN", "[VELT_API_AMS_UPDATEBRIEF]-- END",
     "[VELT_API_AMS_UPDATEBRIEF] Parse_data_XML Failed！", emWbLineD, emWbParamNone,
     &WorkSucceededBefore, false},
    {67, "VELT_API_AMS_LIST_ACCOUNT_BY_STR", emWbLinesOnly, &WbFreeReplyHolder, nullptr,
     "[VELT_API_AMS_LIST_ACCOUNT_BY_STR]-- BEGIN", "[VELT_API_AMS_LIST_ACCOUNT_BY_STR]-- END",
     nullptr, emWbLineLu, emWbParamNone, nullptr, false},
    {68, "VELT_API_AMS_PASSWORD_RESET_BY_MAIL", emWbAccount, &WbFreeRequestOnEnd,
     "Ev_MT_RestPassWordByMail_Rsp", "[VELT_API_AMS_PASSWORD_RESET_BY_MAIL]-- BEGIN",
     "[VELT_API_AMS_PASSWORD_RESET_BY_MAIL]-- END",
     "[VELT_API_AMS_PASSWORD_RESET_BY_MAIL] Parse_data_XML Failed！", emWbLineD, emWbParamNone,
     &WorkSucceededBefore, false},
    {70, "VELT_API_AMS_SET_IS_LIKE_QUERY", emWbAccount, &WbFreeRequestOnEnd,
     "Ev_MT_RestSetIsLikeQuery_Rsp", "[VELT_API_AMS_SET_IS_LIKE_QUERY]-- BEGIN",
     "[VELT_API_AMS_SET_IS_LIKE_QUERY]-- END",
     "[VELT_API_AMS_SET_IS_LIKE_QUERY] Parse_data_XML Failed！", emWbLineD, emWbParamNone,
     &WorkSucceededBefore, false},
    {71, "VELT_API_AMS_SET_AUTH_MODE", emWbAccount, &WbFreeRequestOnEnd,
     "Ev_MT_RestSetAuthMode_Rsp", "[VELT_API_AMS_SET_AUTH_MODE]-- BEGIN",
     "[VELT_API_AMS_SET_AUTH_MODE]-- END", "[VELT_API_AMS_SET_AUTH_MODE] Parse_data_XML Failed！",
     emWbLineD, emWbParamNone, &WorkAuthMode, true},
    {72, "VELT_API_AMS_CONDITION_QUERY", emWbLinesOnly, &WbFreeRequestOnEnd, nullptr,
     "[VELT_API_AMS_CONDITION_QUERY]-- BEGIN", "[VELT_API_AMS_CONDITION_QUERY]-- END", nullptr,
     emWbLineLu, emWbParamNone, nullptr, false},
    // Meeting service.
    {76, "VELT_MEETING_MEETING_LIST", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetMeetingList_Rsp", MEMBER_LINES("VELT_MEETING_MEETING_LIST"),
     "[VELT_MEETING_MEETING_LIST]  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkMeetingList, false},
    {77, "VELT_MEETING_MEETING_INFO", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetMeetingInfo_Rsp", MEMBER_LINES("VELT_MEETING_MEETING_INFO"),
     "[VELT_MEETING_MEETING_INFO]  Parse_data_XML failed！", emWbLineD, emWbParamMeetingId,
     &WorkMeetingInfo, false},
    {78, "VELT_MEETING_BOOKING_INFO", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetBookingInfo_Rsp", MEMBER_LINES("VELT_MEETING_BOOKING_INFO"),
     "[VELT_MEETING_BOOKING_INFO]  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkMeetingList, false},
    {79, "VELT_MEETING_MEETING_LIST_OF_PERSON", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetMeetingListOfPerson_Rsp",
     MEMBER_LINES_BARE("VELT_MEETING_MEETING_LIST_OF_PERSON"),
     "VELT_MEETING_MEETING_LIST_OF_PERSON  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkMeetingList, false},
    {80, "VELT_MEETING_DELETE_MEETING", emWbMeeting, &WbFreeRequestOnEnd, "Ev_MT_DeleteMeeting_Rsp",
     MEMBER_LINES_BARE("VELT_MEETING_DELETE_MEETING"),
     "[VELT_MEETING_DELETE_MEETING]  Parse_data_XML Failed.", emWbLineLu3, emWbParamNone,
     &WorkNumber, false},
    {81, "VELT_MEETING_START_MEETING", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestStartMeeting_Rsp", MEMBER_LINES_BARE("VELT_MEETING_START_MEETING"),
     "[VELT_MEETING_START_MEETING]  Parse_data_XML Failed.", emWbLineLu3, emWbParamNone,
     &WorkNumber, false},
    {82, "VELT_MEETING_END_MEETING", emWbMeeting, &WbFreeRequestOnEnd, "Ev_MT_RestEndMeeting_Rsp",
     "VELT_MEETING_END_MEETING -- BEGIN", "[VELT_MEETING_END_MEETING]-- END",
     "[VELT_MEETING_END_MEETING]  Parse_data_XML Failed.", emWbLineLu3, emWbParamNone, &WorkNumber,
     false},
    {83, "VELT_MEETING_FEED", emWbMeeting, &WbFreeRequestOnEnd, "Ev_MT_RestMeetingFeed_Rsp",
     "VELT_MEETING_FEED -- BEGIN", "[VELT_MEETING_FEED]-- END",
     "[VELT_MEETING_FEED]  Parse_data_XML Failed.", emWbLineLu3, emWbParamMeetingId, &WorkFeed,
     false},
    {84, "VELT_MEETING_RECOMMENDED_V_ROOM", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetRecommendedVirtualRoom_Rsp",
     MEMBER_LINES_BARE("VELT_MEETING_RECOMMENDED_V_ROOM"),
     "VELT_MEETING_RECOMMENDED_V_ROOM  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkNumber, false},
    {85, "VELT_MEETING_NORMAL_ROOMS", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetNormalRooms_Rsp", MEMBER_LINES_BARE("VELT_MEETING_NORMAL_ROOMS"),
     "VELT_MEETING_NORMAL_ROOMS  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkNormalRooms, false},
    {86, "VELT_MEETING_ROOM_INFO", emWbMeeting, &WbFreeRequestOnEnd, "Ev_MT_RestGetRoomInfo_Rsp",
     MEMBER_LINES_BARE("VELT_MEETING_ROOM_INFO"), "VELT_MEETING_ROOM_INFO  Parse_data_XML failed！",
     emWbLineD, emWbParamNone, &WorkRoomInfo, false},
    {88, "VELT_MEETING_ROOM_LIST_BY_NAME", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetRoomListByName_Rsp", MEMBER_LINES_BARE("VELT_MEETING_ROOM_LIST_BY_NAME"),
     "VELT_MEETING_ROOM_LIST_BY_NAME  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkShortRooms, false},
    {89, "VELT_MEETING_QUERY_ROOMS", emWbMeeting, &WbFreeRequestOnEnd, "Ev_MT_RestQueryRooms_Rsp",
     MEMBER_LINES_BARE("VELT_MEETING_QUERY_ROOMS"),
     "VELT_MEETING_QUERY_ROOMS  Parse_data_XML failed！", emWbLineD, emWbParamNone, &WorkShortRooms,
     false},
    {90, "VELT_MEETING_TEMPLATE_LIST", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetTemplateList_Rsp", MEMBER_LINES_BARE("VELT_MEETING_TEMPLATE_LIST"),
     "VELT_MEETING_TEMPLATE_LIST  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkTemplateList, false},
    {91, "VELT_MEETING_TEMPLATE_INFO", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetTemplateInfo_Rsp", MEMBER_LINES_BARE("VELT_MEETING_TEMPLATE_INFO"),
     "VELT_MEETING_TEMPLATE_INFO  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkTemplateInfo, false},
    {92, "VELT_MEETING_NOTIFY", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestCreateMeetingNotify_Rsp", MEMBER_LINES_BARE("VELT_MEETING_NOTIFY"),
     "VELT_MEETING_NOTIFY  Parse_data_XML failed！", emWbLineD, emWbParamNone, &WorkNumber, false},
    {93, "VELT_MEETING_DEADLINE", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetMeetingDeadLine_Rsp", MEMBER_LINES_TWICE("VELT_MEETING_DEADLINE"),
     "VELT_MEETING_DEADLINE  Parse_data_XML failed！", emWbLineHex, emWbParamNone, &WorkDeadline,
     false},
    {94, "VELT_MEETING_LOCK_ROOM", emWbMeeting, &WbFreeRequestOnEnd, "Ev_MT_RestLockRoom_Rsp",
     MEMBER_LINES_TWICE("VELT_MEETING_LOCK_ROOM"),
     "VELT_MEETING_LOCK_ROOM  Parse_data_XML failed！", emWbLineHex, emWbParamNone, &WorkLockRoom,
     false},
    {95, "VELT_MEETING_LIST_NOTIFY_BY_MAX", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestListNotifysByMax_Rsp", "VELT_MEETING_LIST_NOTIFY_BY_MAX -- GET_LIST_NOTIFY_BY_MAX",
     "[VELT_MEETING_LIST_NOTIFY_BY_MAX] -- GET_LIST_NOTIFY_BY_MAX",
     "VELT_MEETING_LIST_NOTIFY_BY_MAX  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkNotifyList, false},
    {96, "VELT_MEETING_GET_NOTIFY_BY_ID", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_RestGetNotifyById_Rsp", MEMBER_LINES_TWICE("VELT_MEETING_GET_NOTIFY_BY_ID"),
     "VELT_MEETING_GET_NOTIFY_BY_ID  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkNotify, false},
    {97, "VELT_MEETING_DEL_BOOKED_ROOM", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_DeleteBookedRoom_Rsp", MEMBER_LINES_TWICE("VELT_MEETING_DEL_BOOKED_ROOM"),
     "VELT_MEETING_DEL_BOOKED_ROOM  Parse_data_XML failed！", emWbLineD, emWbParamNone, &WorkNumber,
     false},
    {98, "VELT_MEETING_IF_EXIST_LOCK_BY_FORMKEY", emWbMeeting, &WbFreeRequestOnEnd,
     "Ev_MT_IfExistLockByFormkey_Rsp", MEMBER_LINES_TWICE("VELT_MEETING_IF_EXIST_LOCK_BY_FORMKEY"),
     "VELT_MEETING_IF_EXIST_LOCK_BY_FORMKEY  Parse_data_XML failed！", emWbLineD, emWbParamNone,
     &WorkIfExistLock, false},
    {99, "VELT_MEETING_GET_REGULAR", emWbMeeting, &WbFreeRequestOnEnd, "Ev_MT_RestGetRegular_Rsp",
     MEMBER_LINES_TWICE("VELT_MEETING_GET_REGULAR"),
     "VELT_MEETING_GET_REGULAR  Parse_data_XML failed！", emWbLineD, emWbParamNone, &WorkRegular,
     false},
};

// Null for an id without a row, which includes 1 and 53; the public entry functions handle those
// two before asking here.
const TWbMember* MemberOf(int nApiId) {
  for (const TWbMember& m : kMembers)
    if (m.nApiId == nApiId) return &m;
  return nullptr;
}

// Traces where the body is, its size and the status, but not its content.
void BodyLine(const TWbMember& m, const char* body, uint64_t len, int64_t status) {
  switch (m.eLine) {
    case emWbLineLu:
      Line(" body = %p    len = %lu    httpCode = %lu", static_cast<const void*>(body),
           static_cast<unsigned long>(len), static_cast<unsigned long>(status));
      return;
    case emWbLineLu3:
      Line(" body = %p   len = %lu    httpCode = %lu", static_cast<const void*>(body),
           static_cast<unsigned long>(len), static_cast<unsigned long>(status));
      return;
    case emWbLineD:
      Line(" body = %p    len = %d    httpCode = %d", static_cast<const void*>(body),
           static_cast<int>(len), static_cast<int>(status));
      return;
    case emWbLineHex:
      // Prints the low 32 bits of the address, so 0x7f1234567890 appears as 0x34567890.
      Line(" body = 0x%x    len = %d    httpCode = %d",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(body) & 0xFFFFFFFFu),
           static_cast<int>(len), static_cast<int>(status));
      return;
  }
}

// A null source becomes an empty string, which lets MeetingError pass on the result of TextOf
// without a test of its own.
void CopyCut(char* pchDst, size_t nSize, const char* pch, uint32_t dwLen) {
  NexStrCopyN(pchDst, pch != nullptr ? pch : "", pch != nullptr ? dwLen : 0,
              static_cast<u32>(nSize));
}

// Lets the SDK's reader turn the body into an error record, which is then posted and freed here.
// Without a record the answer is a plain unreadable error.
void AccountError(const TWbCall& c) {
  t_wbParse_ErrorReply* ptRec = wbParseErrorReply(c.body, Len32(c.bodyLen), nullptr, nullptr);
  if (ptRec == nullptr) {
    PostPlainError(c, MT_REST_ERR_UNREADABLE);
    return;
  }
  Line("Get <code> = %d   <error> = %s   <request> = %s", ptRec->code, ptRec->error,
       ptRec->request);
  u32 dwParam = 0;
  // Only rows with a context number put it into the record, so that the receiver can match the
  // error to its request.
  if (c.ptMember->eParam == emWbParamContextId && ParamOf(c, &dwParam)) ptRec->params[0] = dwParam;
  RestPostWbErrorReply(c.ptMember->pchReply, *ptRec, mt::emPlatformAPI);
  // Must follow the post, which still reads the record.
  wbFreeErrorReply(ptRec);
}

// Builds the error record by hand from the children of the root. It lives on the stack, so unlike
// in AccountError there is nothing to free.
void MeetingError(const TWbCall& c) {
  t_wbParse_ErrorReply tRec;
  // Clears the record first because only some of its fields are filled below; the rest must read
  // as empty or zero.
  memset(&tRec, 0, sizeof(tRec));
  uint32_t dwLen = 0;
  const char* pch = TextOf(c.ptRoot, "code", &dwLen);
  CopyCut(tRec.codeText, sizeof(tRec.codeText), pch, dwLen);
  pch = TextOf(c.ptRoot, "request", &dwLen);
  CopyCut(tRec.request, sizeof(tRec.request), pch, dwLen);
  // Rows with a meeting id send that id in place of the error text, and it is taken from the reply
  // and not from the request.
  if (c.ptMember->eParam == emWbParamMeetingId) {
    pch = TextOf(c.ptRoot, "meetingId", &dwLen);
    unsigned long long ull = 0;
    // If the element is missing or holds no number, ull stays 0.
    if (pch != nullptr) sscanf(std::string(pch, dwLen).c_str(), " %llu", &ull);
    // The 64-bit id is split over two 32-bit parameters, low half first. The id 4294967298 gives 2
    // here and 1 in the next one.
    tRec.params[0] = static_cast<u32>(ull & 0xFFFFFFFFu);
    tRec.params[1] = static_cast<u32>(ull >> 32);
  } else {
    pch = TextOf(c.ptRoot, "error", &dwLen);
    CopyCut(tRec.error, sizeof(tRec.error), pch, dwLen);
    Line("Get <code> = %s", tRec.codeText);
  }
  RestPostWbErrorReply(c.ptMember->pchReply, tRec, mt::emPlatformAPI);
}

// The two services report errors differently. The meeting service renames the root element, while
// the account service adds an "error" child, which counts only if it has text.
bool IsErrorReply(const TWbCall& c) {
  if (c.ptMember->eFamily == emWbMeeting) {
    const char* pch = XmlNodeValue(c.ptRoot);
    return pch != nullptr && strcmp(pch, "errorCode") == 0;
  }
  uint32_t dwLen = 0;
  return TextOf(c.ptRoot, "error", &dwLen) != nullptr;
}

// Common path of the table's members: trace, check status and body, parse, test for an error
// reply, then run the member's work. Each failing step posts its own error, so at most one of the
// branches answers.
void RunMember(const TWbMember& m, int64_t status, const char* body, uint64_t length,
               void* userData) {
  if (m.pchBegin != nullptr) Line("%s", m.pchBegin);
  // These members stop before the body is copied or examined, so their null reply name and work
  // function are never used.
  if (m.eFamily == emWbLinesOnly) {
    if (m.pchEnd != nullptr) Line("%s", m.pchEnd);
    return;
  }
  BodyLine(m, body, length, status);
  // A copy that ends in NUL: the readers stop at the first NUL.
  const std::string strBody(body != nullptr ? body : "",
                            body != nullptr ? static_cast<size_t>(length) : 0);
  // The root is still null here and is filled in after parsing; PostPlainError can be called
  // before that because it does not use it.
  TWbCall c{&m, nullptr, strBody.c_str(), strBody.size(), userData};
  // The status doubles as the error code: 404 is posted as 404, and a negative status as 0. A 200
  // without a body also ends here and carries 200.
  if (status != 200 || body == nullptr || length == 0) {
    PostPlainError(c, static_cast<u32>(status > 0 ? status : 0));
  } else {
    // Owns the tree until the end of this branch, which keeps ptRoot valid while the error
    // functions and the work function run.
    TRestXmlPtr ptRoot(XmlParseRoot(strBody.c_str(), m.pchTag));
    if (ptRoot == nullptr) {
      PostPlainError(c, MT_REST_ERR_UNREADABLE);
      if (m.bParseFailToScreen)
        NexPrintf(1, 0, "%s\n", m.pchParseFail);
      else
        Line("%s", m.pchParseFail);
    } else {
      c.ptRoot = ptRoot.get();
      // Has to precede the work function, which would otherwise look for its data in an error
      // document and report a missing element in place of the server's error.
      if (IsErrorReply(c)) {
        if (m.eFamily == emWbMeeting)
          MeetingError(c);
        else
          AccountError(c);
      } else {
        m.pfWork(c);
      }
    }
  }
  // Reached after errors too, so the closing line shows that handling ended, not that it
  // succeeded. An exception skips it.
  if (m.pchEnd != nullptr) Line("%s", m.pchEnd);
}

// One parse-body entry per API id, each reaching its row.
template <int N>
void WbParseBody(int64_t status, const char* body, uint64_t length, void* userData) {
  // The SDK's callback has no argument for the API id, so the id is compiled into the function as
  // N and the row is looked up from it.
  const TWbMember* ptMember = MemberOf(N);
  if (ptMember == nullptr) return;
  // Keeps exceptions from passing through the SDK that called this function, and turns them into
  // an unreadable error.
  try {
    RunMember(*ptMember, status, body, length, userData);
  } catch (const std::exception& e) {
    Line("[%s] reading failed: %s", ptMember->pchTag, e.what());
    // Rows that only write lines have no reply name, so there is nothing to post for them.
    if (ptMember->pchReply != nullptr)
      RestPostErrorReply(MT_REST_ERR_UNREADABLE, ptMember->pchReply, mt::emPlatformAPI);
  }
}

// API 53: the body is the picture.
void WbParseBody_GET_PORTRAIT(int64_t status, const char* body, uint64_t length, void* userData) {
  // Stores the picture as a file and posts its description; the picture itself is not part of the
  // message. The record in the user data supplies kind, name and request id.
  Line("[VELT_API_GET_PORTRAIT]-- BEGIN");
  Line(" body = %p    len = %lu    httpCode = %lu", static_cast<const void*>(body),
       static_cast<unsigned long>(length), static_cast<unsigned long>(status));
  TRestPortraitRecord tRec{};
  // Works on a copy, so that the terminators written below do not change the caller's record.
  // Without user data the record stays zeroed.
  if (userData != nullptr) tRec = *static_cast<const TRestPortraitRecord*>(userData);
  // Forces an end on both texts, because a completely filled array would otherwise be read past
  // its last byte.
  tRec.m_achPortrait[sizeof(tRec.m_achPortrait) - 1] = '\0';
  tRec.m_achFileName[sizeof(tRec.m_achFileName) - 1] = '\0';
  const char* pchReply = "Ev_MT_RestGetUserPortrait_Rsp";
  if (status != 200 || body == nullptr || length == 0) {
    RestPostErrorReply(static_cast<u32>(status > 0 ? status : 0), pchReply, mt::emPlatformAPI);
    return;
  }
  mt::TMTQueryPortrait tQuery;
  // Kinds from 5 upward become mtportrait64; the cast therefore only sees 0 to 4.
  tQuery.set_mtportrait(tRec.m_dwKind >= 5 ? mt::mtportrait64
                                           : static_cast<mt::EmMtPortrait>(tRec.m_dwKind));
  tQuery.set_portraitstr(tRec.m_achPortrait);
  tQuery.set_filename(tRec.m_achFileName);
  // Handed back so that the receiver can match the picture to the query it made.
  tQuery.set_requestpointer(tRec.m_dwRequestId);
  const std::string strPath = RestPortraitFilePath(RestPortraitPath(), tRec.m_achFileName);
  int nFd = -1;
  // The open is attempted only for an accepted name. An existing picture is replaced, a symbolic
  // link as the last path component is refused, and a new file is accessible to its owner only.
  if (!strPath.empty())
    nFd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
               S_IRUSR | S_IWUSR);
  // Covers both a refused name and a failed open, since nFd is still -1 in the first case. The
  // trace line tells them apart; the receiver gets 3001 for either.
  if (nFd < 0) {
    Line("[VELT_API_GET_PORTRAIT] portrait file refused or not opened (%s)",
         strPath.empty() ? "name" : "open");
    RestPostErrorReplyText(3001, pchReply, mt::emPlatformAPI, "failed to open file");
    return;
  }
  uint64_t qwDone = 0;
  bool bOk = true;
  // write may accept fewer bytes than offered, so the loop continues from what was taken. With
  // 10000 bytes and a first write of 4096, the second starts at offset 4096 with 5904 left.
  while (qwDone < length) {
    const ssize_t n = write(nFd, body + qwDone, static_cast<size_t>(length - qwDone));
    if (n <= 0) {
      bOk = false;
      break;
    }
    qwDone += static_cast<uint64_t>(n);
  }
  // The result of close is checked as well, because some file systems report a failed write only
  // then.
  if (close(nFd) != 0) bOk = false;
  if (!bOk) Line("[VELT_API_GET_PORTRAIT] portrait file written short");
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain(pchReply, {&tOk, &tQuery});
}

// Body entry for API 1. It posts no reply, so a receiver gets no message from this path.
void WbParseBody_BASE(int64_t status, const char* body, uint64_t length, void*) {
  // The body is not logged: only its size.
  Line(" BASE : \n    %lu bytes (status %ld)", static_cast<unsigned long>(length),
       static_cast<long>(status));
  (void)body;
}

// Writes its line and ignores its arguments; RestWbHeaderEntry returns it for API 4 alone.
void WbParseHeader_P_LOGIN(int64_t, const char*, uint64_t, void*) {
  Line("VELT_API_P_LOGIN -- User Login with Oauth -- parser header");
}

// Turns an id known only at run time into the matching instance of WbParseBody. Naming the ids as
// template arguments is what makes the compiler generate those instances.
template <int... N>
struct TBodyEntries {
  static TWbSdkBodyCallback Of(int nApiId) {
    // Stays null if no N equals the id. The list below is expanded once per N, and a match assigns
    // pf as a side effect while each element itself is 0.
    TWbSdkBodyCallback pf = nullptr;
    (void)std::initializer_list<int>{(nApiId == N ? (pf = &WbParseBody<N>, 0) : 0)...};
    return pf;
  }
};
using TAllEntries =
    TBodyEntries<2, 4, 42, 43, 44, 45, 46, 47, 54, 55, 56, 61, 66, 67, 68, 70, 71, 72, 76, 77, 78,
                 79, 80, 81, 82, 83, 84, 85, 86, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99>;

// ---- Notification messages -------------------------------------------------------------------

void NotifyRooms(const wbInlineList<t_wbParse_m_room>& tRooms, mt::TMTConfInfoRooms* ptOut) {
  // Clamped as in FillRooms, so the announced count is never a negative number turned into a huge
  // unsigned one.
  ptOut->set_roomcount(static_cast<u32>(tRooms.count > 0 ? tRooms.count : 0));
  for (int32_t i = 0; i < tRooms.count; i++)
    RestRecRead(&tRooms.items[i], kRoomInfo, ptOut->add_roominfo());
}

// The largest content record: a notification without content reads as all zero.
union TNtfZero {
  // Each struct that a table chosen by ShapeOf can read needs a member here. Otherwise the zero
  // record could be smaller than the struct it stands in for, and reading it would run past its
  // end.
  t_wbParse_m_notify_meeting m;
  t_wbParse_m_notify_brief b;
  t_wbParse_m_notify_regular r;
  t_wbParse_m_notify_rooms o;
  t_wbParse_m_notify_headline h;
  t_wbParse_m_notify_feedback f;
  t_wbParse_m_notify_room i;
};

}  // namespace

// ---- Free entries ------------------------------------------------------------------------------

void WbFreeRequestOnEnd(int32_t state, int32_t, void* userData, TWbSdkRequest*) {
  // Acts on state 4 only; in the other states the request stays alive because it is still in use.
  if (state != 4 || userData == nullptr) return;
  // Through the registry: a request the destroy command freed is not freed twice.
  RestReleaseSdkRequest(static_cast<TWbSdkRequest*>(userData));
}

// For requests whose user data is a holder object around the request, so two things have to be
// released here.
void WbFreeReplyHolder(int32_t state, int32_t, void* userData, TWbSdkRequest*) {
  if (state != 4 || userData == nullptr) return;
  auto* ptHolder = static_cast<TRestReplyHolder*>(userData);
  // The request pointer lives in the holder, so it must be used before the holder is deleted.
  if (ptHolder->m_ptRequest != nullptr) RestReleaseSdkRequest(ptHolder->m_ptRequest);
  delete ptHolder;
}

// The user data is the portrait record, which leads to its request. WbParseBody_GET_PORTRAIT reads
// the same record, so it must still exist while the body is handled.
void WbFreePortraitQuery(int32_t state, int32_t, void* userData, TWbSdkRequest*) {
  if (state != 4 || userData == nullptr) return;
  // The request's destructor deletes the record with the request.
  auto* ptRec = static_cast<TRestPortraitRecord*>(userData);
  // The record must not be touched after this call, nor deleted here, because it goes away
  // together with its request.
  if (ptRec->m_ptRequest != nullptr) RestReleaseSdkRequest(ptRec->m_ptRequest);
}

// Used for API 1 and for the row of API 43, whose user data is read as a plain number by ParamOf
// and so must not be released as a request.
void WbFreeNone(int32_t, int32_t, void*, TWbSdkRequest*) {}

// The ids 1 and 53 have no row in kMembers and are settled first. An unknown id gives null, which
// the caller has to expect.
TWbSdkStatusCallback RestWbFreeEntry(int nApiId) {
  if (nApiId == 1) return &WbFreeNone;
  if (nApiId == 53) return &WbFreePortraitQuery;
  const TWbMember* pt = MemberOf(nApiId);
  return pt != nullptr ? pt->pfFree : nullptr;
}

TWbSdkBodyCallback RestWbBodyEntry(int nApiId) {
  if (nApiId == 1) return &WbParseBody_BASE;
  if (nApiId == 53) return &WbParseBody_GET_PORTRAIT;
  // Null for an id outside the list in TAllEntries, even if kMembers had a row for it.
  return TAllEntries::Of(nApiId);
}

// Null for the other ids means that they have no header entry.
TRestHeaderEntry RestWbHeaderEntry(int nApiId) {
  return nApiId == 4 ? &WbParseHeader_P_LOGIN : nullptr;
}

// The switch stays as set until the next call and applies to all record-based readers, not just to
// the next reply.
void RestSetWbReaderFault(bool bFail) { g_bReaderFault = bFail; }

// ---- Portrait file
// -------------------------------------------------------------------------------

std::string RestPortraitFilePath(const std::string& strFolder, const std::string& strName) {
  // The name must be a single path component so that the file cannot land outside the folder.
  // Searching for ".." anywhere also refuses harmless names such as "a..b". An empty result means
  // refused.
  if (strName.empty() || strName == "." || strName == ".." ||
      strName.find('/') != std::string::npos || strName.find("..") != std::string::npos)
    return std::string();
  // Taking the bytes as unsigned keeps UTF-8 names acceptable; as signed values, bytes from 0x80
  // up would be negative and fail the test for control characters.
  for (unsigned char c : strName)
    if (c < 0x20 || c == 0x7F) return std::string();
  if (strFolder.empty()) return std::string();
  // No separator is inserted, so the folder must already end in a slash: "/p/" and "a" give
  // "/p/a.jpg".
  std::string strPath = strFolder + strName + ".jpg";
  // The limit applies to the whole path with its ending. With a folder of 20 characters, the name
  // may have 296, since 20 + 296 + 4 is 320.
  if (strPath.size() > 320) return std::string();
  return strPath;
}

// ---- Meeting lists and notifications
// -------------------------------------------------------------

void RestPostMeetingListPages(const t_wbParse_m_meeting_list& tList, const std::string& strRsp) {
  // The names one kind of list posts under. pchRsp serves only as the search key; the other four
  // are listed in the order in which they are sent.
  struct TNames {
    const char* pchRsp;
    const char* pchRooms;
    const char* pchRoomIds;
    const char* pchMeetings;
    const char* pchFin;
  };
  static constexpr TNames kNames[] = {
      {"Ev_MT_RestGetMeetingList_Rsp", "Ev_MT_RestGetMeetingShortRoom_Ntf",
       "Ev_MT_RestGetMeetingRoomId_Ntf", "Ev_MT_RestGetShortMeeting_Ntf",
       "Ev_MT_RestGetMeetingList_Fin_Ntf"},
      {"Ev_MT_RestGetBookingInfo_Rsp", "Ev_MT_RestGetBookingShortRoom_Ntf",
       "Ev_MT_RestGetBookingRoomId_Ntf", "Ev_MT_RestGetBookingShortMeeting_Ntf",
       "Ev_MT_RestGetBookingInfo_Fin_Ntf"},
      {"Ev_MT_RestGetMeetingListOfPerson_Rsp", "Ev_MT_RestGetPersonShortRoom_Ntf",
       "Ev_MT_RestGetPersonRoomId_Ntf", "Ev_MT_RestGetPersonShortMeeting_Ntf",
       "Ev_MT_RestGetMeetingListOfPerson_Fin_Ntf"},
  };
  // Stays null if the reply name is not in the table. The comparison is exact, so the names must
  // match those in kMembers.
  const TNames* ptNames = nullptr;
  for (const TNames& n : kNames)
    if (strRsp == n.pchRsp) ptNames = &n;
  // Nothing is posted in this case, not even a closing notification.
  if (ptNames == nullptr) {
    Line("[RestPostMeetingListPages] no notifications for %s", strRsp.c_str());
    return;
  }
  // The sequence starts here: related rooms, the room ids of the first meeting, the meetings
  // themselves, and last the closing notification.
  ScreenLine(" pMeetingList->relatedRooms.count = %d \n", tList.relatedRooms.count);
  mt::TMTShortRooms tRooms;
  CRestPager cRooms(&tRooms, &tRooms, "items", "count", 20, ptNames->pchRooms, false);
  for (int32_t i = 0; i < tList.relatedRooms.count; i++) {
    // Unlike ShortRoomPages, this keeps the region name that the table copies.
    RestRecRead(&tList.relatedRooms.items[i], kShortRoom, cRooms.Add());
    cRooms.Filled();
  }
  cRooms.Flush(true);

  // Used for the first meeting's separate id message and again for each meeting's own ids, so both
  // get the same clamped count.
  auto fillIds = [](const wbInlineList<int32_t>& tIds, mt::TMTRoomIDs* ptOut) {
    ptOut->set_count(static_cast<u32>(tIds.count > 0 ? tIds.count : 0));
    for (int32_t i = 0; i < tIds.count; i++) ptOut->add_items(static_cast<u32>(tIds.items[i]));
  };
  // Guards the access to items[0]. A list without meetings sends no room id notification, so a
  // receiver cannot count on one arriving.
  if (tList.meetings.count > 0) {
    mt::TMTRoomIDs tIds;
    fillIds(tList.meetings.items[0].rooms, &tIds);
    ScreenLine(" pMeetingList->meetings.items[0].rooms.count = %d \n",
               tList.meetings.items[0].rooms.count);
    RestPostPlain(ptNames->pchRoomIds, {&tIds});
  }
  ScreenLine(" pMeetingList->meetings.count = %d \n", tList.meetings.count);
  mt::TMTShortMeetings tMeetings;
  CRestPager cMeetings(&tMeetings, &tMeetings, "items", "count", 20, ptNames->pchMeetings, false);
  for (int32_t i = 0; i < tList.meetings.count; i++) {
    const t_wbParse_m_meeting& m = tList.meetings.items[i];
    auto* pt = static_cast<mt::TMTShortMeeting*>(cMeetings.Add());
    RestRecRead(&m, kShortMeeting, pt);
    // The enum is one higher than the server's number, so 0, 1 and 2 become 1, 2 and 3. The range
    // test keeps another number, such as -1 or 3, from being cast and gives emResponseNoFeedback.
    pt->set_feedbackstatus(m.feedbackStatus >= 0 && m.feedbackStatus < 3
                               ? static_cast<mt::EmParticipantResponse>(m.feedbackStatus + 1)
                               : mt::emResponseNoFeedback);
    // Every meeting carries its own room ids, in addition to the separate message for the first
    // one.
    fillIds(m.rooms, pt->mutable_room_ids());
    cMeetings.Filled();
  }
  cMeetings.Flush(true);
  // Must stay last, as it tells the receiver that the pages of this list are finished.
  RestPostPlain(ptNames->pchFin, {});
}

// Posts one notification as ok header, common part and content. The content's message type is
// chosen at run time from the table, so the same code serves all notification types.
void RestPostMeetingNotify(const t_wbParse_m_notify& tNotify, const std::string& strRsp) {
  mt::TMTCommonConfInfo tCommon;
  tCommon.set_id(static_cast<u32>(tNotify.id));
  // The text fields are fixed arrays. strnlen stops at the end of the array if there is no NUL in
  // it, which a plain conversion from char pointer would not.
  tCommon.set_receiverstid(std::string(
      tNotify.receiverStId, strnlen(tNotify.receiverStId, sizeof(tNotify.receiverStId))));
  tCommon.set_messagetype(static_cast<u32>(tNotify.messageType));
  tCommon.set_companystid(
      std::string(tNotify.companyStId, strnlen(tNotify.companyStId, sizeof(tNotify.companyStId))));
  tCommon.set_createtime(
      std::string(tNotify.createTime, strnlen(tNotify.createTime, sizeof(tNotify.createTime))));
  const TNtfShape tShape = ShapeOf(tNotify.messageType);
  // A type without a table is dropped here, before anything has been posted.
  if (tShape.ptTable == nullptr) return;
  static const TNtfZero s_tZero{};
  // Missing content is replaced by an all-zero record, so the message still goes out, with zero
  // numbers and empty texts, and the code below needs no null tests.
  const void* pContent = tNotify.content != nullptr ? tNotify.content : &s_tZero;
  // The lookup goes by the type name stored in the table, so that name has to match a generated
  // message exactly; d is used below without a test.
  const pb::Descriptor* d =
      pb::DescriptorPool::generated_pool()->FindMessageTypeByName(tShape.ptTable->type);
  // New returns an object the caller owns; the smart pointer deletes it after the post, or if
  // reading throws.
  std::unique_ptr<pb::Message> ptMsg(
      pb::MessageFactory::generated_factory()->GetPrototype(d)->New());
  RestRecRead(pContent, *tShape.ptTable, ptMsg.get());
  // The casts inside hold only as long as emUserFeedbacked is the type for which ShapeOf returns
  // kNtfFeedback; both the content struct and the message depend on it.
  if (tNotify.messageType == mt::emUserFeedbacked) {
    const auto* ptFeed = static_cast<const t_wbParse_m_notify_feedback*>(pContent);
    static_cast<mt::TMTContentFeedback*>(ptMsg.get())
        ->set_isparticipated(ResponseOf(ptFeed->isParticipated));
  }
  // Found by name because the message type is not known at compile time; the result is null for a
  // message without such a field.
  const pb::FieldDescriptor* ptRoom = d->FindFieldByName("room");
  // The content is cast to the struct that eRooms stands for, and the two structs keep their rooms
  // in different places. The field "room" must have the type TMTConfInfoRooms for the inner cast
  // to be right.
  if (tShape.eRooms == emNtfMeetingRooms && ptRoom != nullptr)
    NotifyRooms(static_cast<const t_wbParse_m_notify_meeting*>(pContent)->rooms,
                static_cast<mt::TMTConfInfoRooms*>(
                    ptMsg->GetReflection()->MutableMessage(ptMsg.get(), ptRoom)));
  if (tShape.eRooms == emNtfRoomsRooms && ptRoom != nullptr)
    NotifyRooms(static_cast<const t_wbParse_m_notify_rooms*>(pContent)->rooms,
                static_cast<mt::TMTConfInfoRooms*>(
                    ptMsg->GetReflection()->MutableMessage(ptMsg.get(), ptRoom)));
  const mt::TRestErrorInfo tOk = RestOkHeader();
  // The order of the three parts is the layout the receiver has to read them in.
  RestPostPlain(strRsp, {&tOk, &tCommon, ptMsg.get()});
}

// Collects the tables of this translation unit by hand and appends those of RestMeetRecTables. A
// new table is not found through this function until it is added here. The pointers refer to
// constants with static lifetime, so they stay valid.
std::vector<const TRecTable*> RestRecTables() {
  std::vector<const TRecTable*> vec = {
      &kShortRoom,    &kRoomInfo,    &kShortMeeting, &kParticipant, &kPerson,       &kTemplate,
      &kTemplateInfo, &kMeetingInfo, &kVideoInfo,    &kRoomById,    &kRegular,      &kDepartment,
      &kNtfCreate,    &kNtfUpdate,   &kNtfOut,       &kNtfRegular,  &kNtfRegularId, &kNtfMeetingId,
      &kNtfNotStart,  &kNtfDeadline, &kNtfFeedback,  &kNtfRoomId,   &kNtfStart};
  for (const TRecTable* pt : RestMeetRecTables()) vec.push_back(pt);
  return vec;
}
