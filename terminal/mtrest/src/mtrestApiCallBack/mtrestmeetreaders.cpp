// Readers of the meeting service, the notification service and the monitors
// (XML replies of ApiCallBack_), and of the JSON notification poll.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstring>
#include <memory>

#include "httplib/wbParser.h"
#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtrestreaders.h"

namespace {

// ---- Shared meeting-setting elements -------------------------------------------------------

constexpr TXmlKey kMemberKeys[] = {
    XKey("name", "name", emXText),
    XKey("account", "account", emXText),
    XKey("accountType", "accounttype", emXAddrType),
};
// A table binds a message type, given by its full protobuf name, to its keys; a key gives the XML
// element, the message field and the kind of reading. Tables refer to each other by address, so a
// nested one such as this has to be defined above the tables that use it.
constexpr TXmlTable kMember = XTable("mt.TMTTemplateMember", kMemberKeys);

constexpr TXmlKey kSatelliteKeys[] = {
    XKey("enable", "enable", emXOne),
    XKey("multicastAddr", "multicastaddr", emXText),
    XKey("port", "port", emXNum),
    XKey("returnNum", "returnnum", emXNum),
};
constexpr TXmlTable kSatellite = XTable("mt.TMTTemplateSatellite", kSatelliteKeys);

constexpr TXmlKey kMixKeys[] = {
    XKey("enable", "enable", emXNonZero),
    XKey("mixMode", "mode", emXEnum),
    XList("mixMemberList", "member", "mixmemberlist", emXList, &kMember),
};
// The list entry names three things: the wrapping element "mixMemberList", the repeated item
// "member" inside it, and the repeated field that takes the items, each read through kMember. Note
// that the element "mixMode" fills a field called "mode".
constexpr TXmlTable kMix = XTable("mt.TMTGetMixInfo", kMixKeys);

constexpr TXmlKey kRecordKeys[] = {
    XKey("enable", "enable", emXOne),
    XKey("publish", "publish", emXOne),
    XKey("main", "main", emXOne),
    XKey("doubleflow", "doubleflow", emXOne),
};
constexpr TXmlTable kRecord = XTable("mt.TMTTemplateRecord", kRecordKeys);

constexpr TXmlKey kMulticastKeys[] = {
    XKey("multicastAddr", "multicastAddr", emXText),
    XKey("enable", "enable", emXOne),
    XKey("port", "port", emXNum),
};
constexpr TXmlTable kMulticast = XTable("mt.TMTTemplateMultiCast", kMulticastKeys);

constexpr TXmlKey kVmpMemberKeys[] = {
    XKey("name", "name", emXText),
    XKey("account", "account", emXText),
    XKey("accountType", "accounttype", emXAddrType),
    XKey("type", "followtype", emXEnum),
    XKey("index", "index", emXNum),
};
// Differs from kMember by the two extra keys for what is shown and where, so members of a picture
// layout cannot be read through the plain member table without losing them.
constexpr TXmlTable kVmpMember = XTable("mt.TMTTemplateVmpMember", kVmpMemberKeys);

constexpr TXmlKey kVmpKeys[] = {
    XKey("enable", "enable", emXOne),
    XKey("style", "style", emXVmpStyle),
    XKey("voiceHint", "voicehint", emXOne),
    XKey("showMTName", "showmtname", emXOne),
    XList("memberList", "member", "memberlist", emXList, &kVmpMember),
};
constexpr TXmlTable kVmp = XTable("mt.TMTTemplateVmp", kVmpKeys);
// Fills the same message as kVmpKeys, with "vmpBrdst" added for the broadcast flag. The meeting
// information uses this table and the template detail the shorter one. A key common to both has to
// be changed in both.
constexpr TXmlKey kVmpMeetingKeys[] = {
    XKey("enable", "enable", emXOne),
    XKey("style", "style", emXVmpStyle),
    XKey("voiceHint", "voicehint", emXOne),
    XKey("showMTName", "showmtname", emXOne),
    XList("memberList", "member", "memberlist", emXList, &kVmpMember),
    XKey("vmpBrdst", "broadcast", emXOne),
};
constexpr TXmlTable kVmpMeeting = XTable("mt.TMTTemplateVmp", kVmpMeetingKeys);

constexpr TXmlKey kPollKeys[] = {
    XKey("enable", "enable", emXOne),
    XKey("num", "num", emXNum),
    XKey("interval", "interval", emXNum),
    XKey("speaker", "speaker", emXOne),
    XList("memberList", "member", "memberlist", emXList, &kMember),
};
// Its "memberList" uses the plain kMember, unlike the list of the same name in the layout tables,
// whose members carry a type and an index.
constexpr TXmlTable kPoll = XTable("mt.TMTTemplatePoll", kPollKeys);

constexpr TXmlKey kVideoFormatKeys[] = {
    XKey("video", "videoformat", emXVideo),
    XKey("resolution", "resolution", emXResolution),
    XKey("frame", "frame", emXNum),
    XKey("rate", "rate", emXNum),
};
constexpr TXmlTable kVideoFormat = XTable("mt.TMTVideoFormatList", kVideoFormatKeys);

// The "video" element is read here by another kind than in kVideoFormatKeys, although both fill a
// field called "videoformat", and there is no "rate". The two tables are therefore not
// interchangeable.
constexpr TXmlKey kDualFormatKeys[] = {
    XKey("video", "videoformat", emXDualVideo),
    XKey("resolution", "resolution", emXResolution),
    XKey("frame", "frame", emXNum),
};
constexpr TXmlTable kDualFormat = XTable("mt.TMTDualFormatList", kDualFormatKeys);

// ---- Template detail and meeting information ------------------------------------------------

constexpr TXmlKey kPerTemplateKeys[] = {
    XKey("templateId", "templateid", emXNum),
    XKey("name", "name", emXText),
    XKey("duration", "duration", emXNum),
    XKey("bitrate", "bitrate", emXNum),
    XKey("closedMeeting", "closedmeeting", emXEnum),
    XKey("meetingSafe", "meetingsafe", emXOpenMode),
    XKey("password", "password", emXText),
    XKey("encryptedType", "encryptedtype", emXEnum),
    XKey("encryptedKey", "encryptedkey", emXText),
    XKey("meetingType", "meetingtype", emXEnum),
    XKey("preSetedNumber", "presetednumber", emXText),
    XSub("satellite", "satellite", emXMessage, &kSatellite),
    XKey("publicMeeting", "publicmeeting", emXOne),
    XSub("mixInfo", "mixinfo", emXMessageAll, &kMix),
    XSub("speaker", "speaker", emXMessage, &kMember),
    XSub("admin", "admin", emXMessage, &kMember),
    XKey("callTimes", "calltimes", emXNum),
    XKey("callInterval", "callinterval", emXNum),
    XKey("callChase", "callchase", emXOne),
    XKey("initMute", "initmute", emXOne),
    XKey("videoQuality", "videoquality", emXEnum),
    XKey("dualmode", "dualmode", emXEnum),
    XKey("voiceInspireEnable", "voiceinspireenable", emXOne),
    XKey("cascademode", "cascademode", emXEnum),
    XKey("cascadeUpload", "cascadeupload", emXOne),
    XKey("cascadeReturn", "cascadereturn", emXOne),
    XKey("cascadeReturnPara", "cascadereturnpara", emXNum),
    XSub("record", "record", emXMessage, &kRecord),
    XSub("multicast", "multicast", emXMessage, &kMulticast),
    XList("dualFormatList", "dualFormat", "dualformatlist", emXList, &kDualFormat),
    XSub("vmp", "vmp", emXMessage, &kVmp),
    XList("vipList", "member", "viplist", emXList, &kMember),
    XSub("poll", "poll", emXMessage, &kPoll),
    XList("callChaseMemberList", "member", "callchasememberlist", emXList, &kMember),
    XList("videoformatList", "videoFormat", "videoformatlist", emXList, &kVideoFormat),
    XList("audioFormatList", "int", "audioformatlist", emXAudioList),
    XList("members", "member", "members", emXList, &kMember),
};
// Read from the root of a template reply by OnRestGetPersonalTemplateByIDRsp. Lists and nested
// elements are resolved through the shared tables above, so a change to one of those also changes
// what is read here.
constexpr TXmlTable kPerTemplate = XTable("mt.TMTPerTemplateInfo", kPerTemplateKeys);

// Close to kPerTemplateKeys but not a copy. "templateId" is text here and a number there, switches
// such as "publicMeeting" and "callChase" use emXNonZero instead of emXOne, and "vmp" goes through
// the table with the broadcast flag. Merging the two would change how replies are read.
constexpr TXmlKey kVMeetingKeys[] = {
    XKey("e164", "e164", emXText),
    XKey("templateId", "templateid", emXText),
    XKey("templateName", "templatename", emXText),
    XKey("password", "password", emXText),
    XKey("shortNO", "shortno", emXNum),
    XKey("state", "state", emXNum),
    XKey("isAutoCall", "isautocall", emXNum),
    XKey("closedMeeting", "closedmeeting", emXEnum),
    XKey("meetingSafe", "meetingsafe", emXOpenMode),
    XKey("meetingType", "meetingtype", emXEnum),
    XKey("meetingScale", "meetingscale", emXNum),
    XKey("oneReforming", "onereforming", emXNum),
    XKey("publicMeeting", "publicmeeting", emXNonZero),
    XSub("speaker", "speaker", emXMessage, &kMember),
    XSub("admin", "admin", emXMessage, &kMember),
    XSub("mixInfo", "mixinfo", emXMessage, &kMix),
    XKey("callTimes", "calltimes", emXNum),
    XKey("callInterval", "callinterval", emXNum),
    XKey("callChase", "callchase", emXNonZero),
    XKey("initMute", "initmute", emXNonZero),
    XKey("videoQuality", "videoquality", emXEnum),
    XKey("encryptedType", "encryptedtype", emXEnum),
    XKey("encryptedKey", "encryptedkey", emXText),
    XKey("dualmode", "dualmode", emXEnum),
    XKey("voiceInspireEnable", "voiceinspireenable", emXNonZero),
    XKey("voiceInspireTime", "voiceinspiretime", emXNum),
    XKey("cascademode", "cascademode", emXEnum),
    XKey("cascadeUpload", "cascadeupload", emXNonZero),
    XKey("cascadeReturn", "cascadereturn", emXNonZero),
    XKey("cascadeReturnPara", "cascadereturnpara", emXNum),
    XSub("satellite", "satellite", emXMessage, &kSatellite),
    XSub("record", "record", emXMessage, &kRecord),
    XSub("multicast", "multicast", emXMessage, &kMulticast),
    XList("videoformatList", "videoFormat", "videoformatlist", emXList, &kVideoFormat),
    XList("audioFormatList", "int", "audioformatlist", emXAudioList),
    XList("dualFormatList", "dualFormat", "dualformatlist", emXList, &kDualFormat),
    XSub("vmp", "vmp", emXMessage, &kVmpMeeting),
    XList("vipList", "member", "viplist", emXList, &kMember),
    XSub("poll", "poll", emXMessage, &kPoll),
    XList("callChaseMemberList", "member", "callchasememberlist", emXList, &kMember),
};
constexpr TXmlTable kVMeeting = XTable("mt.TMTVideoConferenceInfo", kVMeetingKeys);

constexpr TXmlKey kRoomInfoKeys[] = {
    XKey("id", "id", emXNum),
    XKey("name", "name", emXText),
    XKey("regionName", "regionname", emXText),
};
constexpr TXmlTable kRoomInfo = XTable("mt.TMTRoomInfo", kRoomInfoKeys);
// No wrapping element is named, because the "room" items lie directly in the element the table is
// applied to, which is the "rooms" element of kMeetingKeys.
constexpr TXmlKey kRoomsKeys[] = {XList(nullptr, "room", "roominfo", emXList, &kRoomInfo)};
constexpr TXmlTable kRooms = XTable("mt.TMTConfInfoRooms", kRoomsKeys);

// Element names have to match the service's spelling, "organiger" included; the correctly spelled
// names are those of the message fields. Putting the left column right would leave the organizer
// fields empty.
constexpr TXmlKey kMeetingKeys[] = {
    XKey("id", "id", emXNum),
    XKey("subject", "subject", emXText),
    XKey("startTime", "starttime", emXText),
    XKey("endTime", "endtime", emXText),
    XKey("organigerStId", "organizerstid", emXText),
    XKey("organigerMail", "organizermail", emXText),
    XKey("organiger", "organizer", emXText),
    XKey("phoneNO", "phone", emXText),
    XKey("brief", "brief", emXText),
    XKey("mobilePhone", "mobile", emXText),
    XKey("isVideoMeeting", "isvideo", emXNum),
    XKey("status", "status", emXNum),
    XSub("vMeeting", "videoconfinfo", emXMessage, &kVMeeting),
    XSub("rooms", "confinforooms", emXMessage, &kRooms),
};
// The root of the meeting information: "vMeeting" brings in the whole conference table and "rooms"
// the room list. The participants are not part of it; OnRestGetMeetingInfoRsp reads them
// separately from "persons".
constexpr TXmlTable kMeeting = XTable("mt.TMTConfInfoById", kMeetingKeys);

constexpr TXmlKey kParticipantKeys[] = {
    XKey("stId", "stid", emXText),
    XKey("entMail", "email", emXText),
    XKey("name", "name", emXText),
    XKey("isParticipated", "participantresponse", emXResponse),
    XKey("participateType", "participanttype", emXNum),
    XKey("participateNO", "participantNo", emXText),
};
// Applied to one "person" element at a time, with each result going into a page of participants
// and not into the meeting message.
constexpr TXmlTable kParticipant = XTable("mt.TMTParticipantInfo", kParticipantKeys);

// ---- Meeting notification --------------------------------------------------------------------

constexpr TXmlKey kCommonKeys[] = {
    XKey("id", "id", emXNum),
    XKey("receiverStId", "receiverstid", emXText),
    XKey("messgaeType", "messagetype", emXNum),
    XKey("companyStId", "companystid", emXText),
    XKey("createTime", "createtime", emXText),
};
// The part common to the notifications. "messgaeType" is the element's name as matched; without it
// the type would not be read, and OnRestGetNotifyByIdRsp chooses the content table by that type.
constexpr TXmlTable kCommon = XTable("mt.TMTCommonConfInfo", kCommonKeys);

// Fills the same TMTRoomInfo as kRoomInfoKeys, but from other element names: "roomId" instead of
// "id" and "regoin" instead of "regionName". This is why the notification has room tables of its
// own.
constexpr TXmlKey kNotifyRoomKeys[] = {
    XKey("roomId", "id", emXNum),
    XKey("name", "name", emXText),
    XKey("regoin", "regionname", emXText),
};
constexpr TXmlTable kNotifyRoom = XTable("mt.TMTRoomInfo", kNotifyRoomKeys);
constexpr TXmlKey kNotifyRoomsKeys[] = {XList(nullptr, "room", "roominfo", emXList, &kNotifyRoom)};
constexpr TXmlTable kNotifyRooms = XTable("mt.TMTConfInfoRooms", kNotifyRoomsKeys);

constexpr TXmlKey kCreateMeetingKeys[] = {
    XKey("meetingId", "id", emXNum),
    XKey("subject", "subject", emXText),
    XKey("startTime", "starttime", emXText),
    XKey("endTime", "endtime", emXText),
    XKey("organiger", "organizer", emXText),
    XKey("organigerStid", "organizerstid", emXText),
    XKey("phoneNo", "phone", emXText),
    XKey("mobilePhone", "mobilephone", emXText),
    XKey("isVideoMeeting", "isvideomeeting", emXNonZero),
    XSub("rooms", "room", emXMessageAll, &kNotifyRooms),
};
// In the notification contents the element "meetingId" fills the field "id", whereas the meeting
// information reads an element that is itself called "id".
constexpr TXmlTable kCreateMeeting = XTable("mt.TMTContentCreateMeeting", kCreateMeetingKeys);
constexpr TXmlKey kUpdateMeetingKeys[] = {
    XKey("meetingId", "id", emXNum),
    XKey("subject", "subject", emXText),
    XKey("beforeSubject", "beforesubject", emXText),
    XKey("startTime", "starttime", emXText),
    XKey("endTime", "endtime", emXText),
    XKey("organigerStid", "organizerstid", emXText),
    XKey("brief", "brief", emXText),
    XSub("rooms", "room", emXMessageAll, &kNotifyRooms),
};
// Carries the former subject next to the new one, so a receiver can name the meeting as it was
// known before the change.
constexpr TXmlTable kUpdateMeeting = XTable("mt.TMTContentUpdateMeeting", kUpdateMeetingKeys);
constexpr TXmlKey kOutMeetingKeys[] = {
    XKey("meetingId", "id", emXNum),
    XKey("subject", "subject", emXText),
    XKey("organigerStid", "organizerstid", emXText),
};
// The short content of three notification types; ContentOf returns it for a deleted meeting, a
// person taken off the list and a normal start.
constexpr TXmlTable kOutMeeting = XTable("mt.TMTContentOutMeeting", kOutMeetingKeys);
constexpr TXmlKey kRegularMeetingKeys[] = {
    XKey("regularId", "regularid", emXNum),
    XKey("organigerStid", "organizerstid", emXText),
    XKey("subject", "subject", emXText),
    XKey("organigerMail", "organizermail", emXText),
    XKey("organiger", "organizer", emXText),
    XKey("phoneNo", "phone", emXText),
    XKey("brief", "brief", emXText),
    XKey("status", "status", emXNum),
    XKey("mobilePhone", "mobilephone", emXText),
    XKey("isVideoMeeting", "isvideomeeting", emXNonZero),
    XKey("startTime", "starttime", emXText),
    XKey("endTime", "endtime", emXText),
    XKey("startDate", "startdate", emXText),
    XKey("repeatType", "repeattype", emXNum),
    XKey("frequency", "frequency", emXNum),
    XKey("weekDays", "weekdays", emXText),
    XKey("endDate", "enddate", emXText),
    XList("meetings", "", "meetingid", emXIntList),
};
// Describes a series and not a single meeting: it is keyed by "regularId", and "meetings" supplies
// the ids of its meetings as a list of numbers. Updates and deletions of a series use kRegularId,
// which has the id alone.
constexpr TXmlTable kRegularMeeting = XTable("mt.TMTContentRegularMeeting", kRegularMeetingKeys);
constexpr TXmlKey kRegularIdKeys[] = {XKey("regularId", "regularid", emXNum)};
constexpr TXmlTable kRegularId = XTable("mt.TMTContentRegularId", kRegularIdKeys);
constexpr TXmlKey kMeetingIdKeys[] = {XKey("meetingId", "id", emXNum)};
constexpr TXmlTable kMeetingId = XTable("mt.TMTContentMeetingId", kMeetingIdKeys);
constexpr TXmlKey kNotStartKeys[] = {
    XKey("meetingId", "id", emXNum),
    XKey("subject", "subject", emXText),
    XKey("organigerStid", "organizerstid", emXText),
    XKey("startTime", "starttime", emXText),
    XKey("endTime", "endtime", emXText),
    XSub("rooms", "room", emXMessageAll, &kNotifyRooms),
};
// Has the keys of kStartMeeting plus the rooms. It is chosen for a cancelled room, where the
// receiver needs to know which rooms are meant.
constexpr TXmlTable kNotStart = XTable("mt.TMTContentNotStartMeeting", kNotStartKeys);
constexpr TXmlKey kDeadlineKeys[] = {XKey("deadline", "deadline", emXText)};
constexpr TXmlTable kDeadline = XTable("mt.TMTContentDeadlineChanged", kDeadlineKeys);
constexpr TXmlKey kFeedbackKeys[] = {
    XKey("meetingId", "id", emXNum),
    XKey("stid", "stid", emXText),
    XKey("isParticipated", "isparticipated", emXResponse),
    XKey("participateType", "participatetype", emXNum),
    XKey("reasonId", "reasonid", emXNum),
    XKey("isVideoMeeting", "isvideomeeting", emXNonZero),
};
// "isParticipated" goes through the response kind, as in kParticipantKeys, and not through the
// yes-or-no kind used for "isVideoMeeting" two keys further on.
constexpr TXmlTable kFeedback = XTable("mt.TMTContentFeedback", kFeedbackKeys);
constexpr TXmlKey kRoomIdKeys[] = {XKey("roomId", "id", emXNum)};
constexpr TXmlTable kRoomId = XTable("mt.TMTContentRoomId", kRoomIdKeys);
constexpr TXmlKey kStartMeetingKeys[] = {
    XKey("meetingId", "id", emXNum),
    XKey("subject", "subject", emXText),
    XKey("organigerStid", "organizerstid", emXText),
    XKey("startTime", "starttime", emXText),
    XKey("endTime", "endtime", emXText),
};
// Shared by four reminder and start types, which differ only in the message type of the common
// part. A key added here reaches all four.
constexpr TXmlTable kStartMeeting = XTable("mt.TMTContentStartMeeting", kStartMeetingKeys);
constexpr TXmlKey kLiveUrlKeys[] = {
    XKey("meetingId", "id", emXNum),
    XKey("subject", "subject", emXText),
    XKey("startTime", "starttime", emXText),
    XKey("endTime", "endtime", emXText),
    XKey("organigerStid", "organizerstid", emXText),
    XKey("phoneNo", "phone", emXText),
    XKey("mobilePhone", "mobilephone", emXText),
    XKey("isVideoMeeting", "isvideomeeting", emXNonZero),
    XKey("liveUrl", "short_url", emXText),
    XSub("rooms", "room", emXMessageAll, &kNotifyRooms),
};
// The address of the live stream comes from "liveUrl" and goes into the field "short_url"; apart
// from that and the missing organizer name, the keys are those of a created meeting.
constexpr TXmlTable kLiveUrl = XTable("mt.TMTContentLiveURL", kLiveUrlKeys);

// The content of a notification type (102 to 120).
const TXmlTable* ContentOf(u32 dwType) {
  // Types with the same content share a table: emForbiddenRoom and emDeleteRoom both lead to
  // kRoomId. A new type needs a case here, and a new table must also be entered in
  // RestMeetXmlTables.
  switch (dwType) {
    case mt::emCreateMeeting:
      return &kCreateMeeting;
    case mt::emUpdateMeeting:
      return &kUpdateMeeting;
    case mt::emDeleteMeeting:
    case mt::emUpdateMeetingCancelPerson:
    case mt::emNormalStart:
      return &kOutMeeting;
    case mt::emCreateRegular:
      return &kRegularMeeting;
    case mt::emUpdateRegular:
    case mt::emDeleteRegular:
      return &kRegularId;
    case mt::emAheadOfMeeting:
      return &kMeetingId;
    case mt::emCancelRoom:
      return &kNotStart;
    case mt::emDeadLineChanged:
      return &kDeadline;
    case mt::emUserFeedbacked:
      return &kFeedback;
    case mt::emForbiddenRoom:
    case mt::emDeleteRoom:
      return &kRoomId;
    case mt::emStartTimeAchieve:
    case mt::emStartMeetingRemind:
    case mt::emStartBeforeMeeting:
    case mt::emParticipant_Meeting_Remind:
      return &kStartMeeting;
    case mt::emLive_URL:
      return &kLiveUrl;
    default:
      // Tells OnRestGetNotifyByIdRsp that the type is unknown; it then logs the number and posts
      // nothing.
      return nullptr;
  }
}

// ---- Meeting-service replies: templates, monitors, rooms ---------------------------------------

constexpr TXmlKey kPerSimpleKeys[] = {
    XKey("templateId", "templateid", emXNum),
    XKey("name", "name", emXText),
    XKey("duration", "duration", emXNum),
    XKey("bitrate", "bitrate", emXNum),
    XKey("resolution", "resolution", emXResolution),
};
constexpr TXmlTable kPerSimple = XTable("mt.TMTPerTemplateSimpleInfo", kPerSimpleKeys);
// The first entry names no element, so the simple information is read from the same element that
// holds "members". One "personalTemplate" element thus fills both the nested message and the
// member list.
constexpr TXmlKey kPerDetailKeys[] = {
    XSub(nullptr, "personaltemplate", emXMessageAll, &kPerSimple),
    XList("members", "member", "members", emXList, &kMember),
};
constexpr TXmlTable kPerDetail = XTable("mt.TMTPerTemplateDetail", kPerDetailKeys);

constexpr TXmlKey kPubSimpleKeys[] = {
    XKey("templateKey", "templatekey", emXText),
    XKey("name", "name", emXText),
    XKey("duration", "duration", emXNum),
    XKey("bitrate", "bitrate", emXNum),
    XKey("resolution", "resolution", emXResolution),
};
// Public templates are identified by a textual "templateKey", personal ones by the numeric
// "templateId"; the confirmations further down keep the same difference.
constexpr TXmlTable kPubSimple = XTable("mt.TMTPubTemplateSimpleInfo", kPubSimpleKeys);

constexpr TXmlKey kPubTemplateKeys[] = {
    XKey("templateKey", "templatekey", emXText),
    XKey("name", "name", emXText),
    XKey("duration", "duration", emXNum),
    XKey("bitrate", "bitrate", emXNum),
    XKey("closedMeeting", "closedmeeting", emXEnum),
    XKey("meetingSafe", "meetingsafe", emXOpenMode),
    XKey("password", "password", emXText),
    XKey("encryptedType", "encryptedtype", emXEnum),
    XKey("encryptedKey", "encryptedkey", emXText),
    XKey("meetingType", "meetingtype", emXEnum),
    XSub("satellite", "satellite", emXMessage, &kSatellite),
    XKey("publicMeeting", "publicmeeting", emXOne),
    XKey("mixMode", "mixmode", emXEnum),
    XKey("callTimes", "calltimes", emXNum),
    XKey("callInterval", "callinterval", emXNum),
    XKey("initMute", "initmute", emXOne),
    XKey("videoQuality", "videoquality", emXEnum),
    XKey("dualmode", "dualmode", emXEnum),
    XKey("voiceInspireEnable", "voiceinspireenable", emXOne),
    XKey("cascademode", "cascademode", emXEnum),
    XKey("cascadeUpload", "cascadeupload", emXOne),
    XKey("cascadeReturn", "cascadereturn", emXOne),
    XKey("cascadeReturnPara", "cascadereturnpara", emXNum),
    XSub("record", "record", emXMessage, &kRecord),
    XSub("multicast", "multicast", emXMessage, &kMulticast),
    XList("dualFormatList", "dualFormat", "dualformatlist", emXList, &kDualFormat),
    XList("videoformatList", "videoFormat", "videoformatlist", emXList, &kVideoFormat),
    XList("audioFormatList", "int", "audioformatlist", emXAudioList),
};
// Here "mixMode" is a plain key of the template, while personal templates keep it inside a
// "mixInfo" element. There are also no members, speaker or poll, so kPerTemplate cannot stand in
// for this table.
constexpr TXmlTable kPubTemplate = XTable("mt.TMTPubTemplateInfo", kPubTemplateKeys);

constexpr TXmlKey kMonitorGroupKeys[] = {
    XKey("stid", "id", emXText),
    XKey("groupId", "groupid", emXText),
    XKey("groupName", "groupname", emXText),
    XKey("parentId", "parentid", emXText),
    XKey("leaf", "leaf", emXText),
};
// Each group names its parent by id, so the tree can be rebuilt from a flat sequence of groups.
constexpr TXmlTable kMonitorGroup = XTable("mt.TMTMonitorGroup", kMonitorGroupKeys);
constexpr TXmlKey kMonitorDeviceKeys[] = {
    XKey("stid", "id", emXText),   XKey("deviceGuid", "deviceguid", emXText),
    XKey("name", "name", emXText), XKey("deviceType", "devicetype", emXText),
    XKey("e164", "e164", emXText), XKey("description", "description", emXText),
    XKey("note", "note", emXText),
};
// Has no key for the group, because a device element is found inside its group and the id is taken
// from there. OnRestGetAllMonitorsRsp sets that field itself.
constexpr TXmlTable kMonitorDevice = XTable("mt.TMTMonitorDevice", kMonitorDeviceKeys);

constexpr TXmlKey kRegularAckKeys[] = {
    XKey("regularId", "regularid", emXUnsigned),
    XKey("accept", "accept", emXUnsigned),
    XKey("joinType", "jointype", emXUnsigned),
};
constexpr TXmlTable kRegularAck = XTable("mt.TRegularFeedAck", kRegularAckKeys);

// ---- Web SDK records of the four second readings ---------------------------------------------

using namespace wbParserNS;
// These rows work on C structures filled by the web SDK and not on XML: each names the structure,
// its member and the message field. The structure must be the one later passed to RestRecRead with
// this table, since the members are located within it.
constexpr TRecKey kFreeRoomKeys[] = {
    REST_REC_NUM(t_wbParse_m_room_item, id, "id"),
    REST_REC_TEXT(t_wbParse_m_room_item, name, "name"),
    REST_REC_TEXT(t_wbParse_m_room_item, regionName, "regionname"),
    REST_REC_TEXT(t_wbParse_m_room_item, startTime, "starttime"),
    REST_REC_TEXT(t_wbParse_m_room_item, endTime, "endtime"),
    REST_REC_NUM(t_wbParse_m_room_item, peopleAdmit, "peopleadmit"),
    REST_REC_NUM(t_wbParse_m_room_item, deviceIdMask, "devicemask"),
};
constexpr TRecTable kFreeRoom = RTable("mt.TMTRoom", kFreeRoomKeys);
constexpr TRecKey kRegionKeys[] = {
    REST_REC_NUM(t_wbParse_m_region, id, "id"),
    REST_REC_TEXT(t_wbParse_m_region, name, "name"),
};
constexpr TRecTable kRegion = RTable("mt.TMTRegion", kRegionKeys);
// The names differ on the two sides: the member "lock" becomes the field "result", and "roomId"
// becomes "id".
constexpr TRecKey kLockRowKeys[] = {
    REST_REC_NUM(t_wbParse_m_room_lock_result_row, roomId, "id"),
    REST_REC_TEXT(t_wbParse_m_room_lock_result_row, roomName, "name"),
    REST_REC_NUM(t_wbParse_m_room_lock_result_row, lock, "result"),
};
constexpr TRecTable kLockRow = RTable("mt.TMTRoomLockResultItem", kLockRowKeys);
constexpr TRecKey kLockKeys[] = {
    REST_REC_NUM(t_wbParse_m_room_lock_result_items, success, "success"),
    REST_REC_TEXT(t_wbParse_m_room_lock_result_items, meetingFormKey, "meetingformkey"),
    REST_REC_TEXT(t_wbParse_m_room_lock_result_items, startTime, "starttime"),
    REST_REC_TEXT(t_wbParse_m_room_lock_result_items, endTime, "endtime"),
};
// Covers only the head of a lock result. The rows per room are read one by one through kLockRow in
// OnRestLockMeetingRoomsRsp.
constexpr TRecTable kLock = RTable("mt.TMTRoomLockResultItems", kLockKeys);

struct TNotifyTypeRow {
  const char* pchText;
  mt::EmRestNotifyType eType;
};
// Compared with the text of each notification in OnRestAppGetAllNotifyRsp. A text without a row is
// still passed on, as emUnknownType.
constexpr TNotifyTypeRow kNotifyTypes[] = {
    {"NEW_FAN", mt::emNewFan},
    {"NEW_FEED", mt::emNewFeed},
    {"NEW_REMINDME", mt::emNewRemindMe},
    {"NEW_REPLY", mt::emNewReply},
    {"GROUP_INVITE", mt::emGroupInvite},
    {"NEW_LIKE", mt::emNewLike},
    {"NEW_PRIVATEMSG", mt::emNewPrivateMsg},
};

// Limits a length to what the SDK readers can take. Without the test the cast would keep the low
// 32 bits only, and 4294967296 would become 0; here it becomes 4294967295.
uint32_t Len32(uint64_t qw) { return static_cast<uint32_t>(qw > 0xFFFFFFFFu ? 0xFFFFFFFFu : qw); }

// The body as a NUL-terminated text for the web SDK readers, which stop at
// the first NUL.
std::string BodyText(const char* body, uint64_t bodyLen) {
  // A null body gives an empty string whatever length came with it, so the readers get a valid
  // pointer to a terminator and a length of 0.
  return std::string(body != nullptr ? body : "",
                     body != nullptr ? static_cast<size_t>(bodyLen) : 0);
}

template <class F>
u32 EachChild(const TiXmlElement* list, const char* item, F&& f) {
  // A null list gives no calls and a count of 0, so callers can pass the result of XmlGetChild
  // without testing it. Siblings of another name are skipped by the lookup itself, and the count
  // covers only the elements handed to f.
  u32 n = 0;
  for (const TiXmlElement* c = list != nullptr ? XmlGetChild(item, list) : nullptr; c != nullptr;
       c = XmlNextSibling(item, c), n++)
    f(c);
  return n;
}

std::string StemOf(const std::string& strEvent) {
  // Cuts four characters without looking at them, so the event has to end in "_Req":
  // "Ev_MT_RestStartMeetingNow_Req" gives "Ev_MT_RestStartMeetingNow". The length test keeps the
  // unsigned subtraction from wrapping; a text of four characters or fewer comes back unchanged.
  return strEvent.size() > 4 ? strEvent.substr(0, strEvent.size() - 4) : strEvent;
}

bool SuccessTrue(const TiXmlElement* e) {
  uint32_t dwLen = 0;
  const char* pch = XmlGetChildText("success", e, &dwLen);
  // The length is compared as well, so only exactly "true" counts. A missing element, "1" or
  // "True" is taken as no success.
  return pch != nullptr && dwLen == 4 && memcmp(pch, "true", 4) == 0;
}

void TemplateConfirm(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx,
                     const google::protobuf::Message& tId) {
  // Shared by the personal and public confirmations, which differ only in the message that holds
  // the id. For a request ending in "_Req", the stem gets "_Ntf" and "_Rsp" in turn.
  const std::string strStem = StemOf(ptCtx->m_strEventId);
  mt::TRestErrorInfo tInfo;
  if (SuccessTrue(ptRoot)) {
    tInfo.set_errorid(MT_REST_OK);
    // The notification goes out before the answer and only on success. On a failure the answer
    // still carries the id, so the requester can tell which template was meant.
    RestPostPlain(strStem + "_Ntf", {&tId});
  } else {
    tInfo.set_errorid(MT_REST_ERR_UNREADABLE);
  }
  RestPostPlain(strStem + "_Rsp", {&tInfo, &tId});
}

}  // namespace

std::vector<const TXmlTable*> RestMeetXmlTables() {
  // Names of types and fields are plain strings that the compiler cannot check against the
  // messages, and this list lets a caller walk through the tables. It is kept by hand: a table
  // added above is missing from such a walk until it is entered here, nested ones included. The
  // pointers refer to static objects and stay valid.
  return {&kMember,        &kSatellite,     &kMix,           &kRecord,         &kMulticast,
          &kVmpMember,     &kVmp,           &kVmpMeeting,    &kPoll,           &kVideoFormat,
          &kDualFormat,    &kPerTemplate,   &kVMeeting,      &kRoomInfo,       &kRooms,
          &kMeeting,       &kParticipant,   &kCommon,        &kNotifyRoom,     &kNotifyRooms,
          &kCreateMeeting, &kUpdateMeeting, &kOutMeeting,    &kRegularMeeting, &kRegularId,
          &kMeetingId,     &kNotStart,      &kDeadline,      &kFeedback,       &kRoomId,
          &kStartMeeting,  &kLiveUrl,       &kPerSimple,     &kPerDetail,      &kPubSimple,
          &kPubTemplate,   &kMonitorGroup,  &kMonitorDevice, &kRegularAck};
}

std::vector<const TRecTable*> RestMeetRecTables() {
  // The counterpart for the record tables, also kept by hand. The pointers are to static objects,
  // so the caller releases nothing.
  return {&kFreeRoom, &kRegion, &kLockRow, &kLock};
}

// ---- Template detail, notification, meeting information --------------------------------------

void OnRestGetPersonalTemplateByIDRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTPerTemplateInfo tInfo;
  // The template's fields lie directly under the root, so the root itself is read and no child
  // element is looked up first.
  RestXmlRead(ptRoot, kPerTemplate, &tInfo);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetPersonalTemplateByID_Rsp", {&tOk, &tInfo});
}

void OnRestGetNotifyByIdRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTCommonConfInfo tCommon;
  RestXmlRead(ptRoot, kCommon, &tCommon);
  // The common part has to be read first, because its type decides which table and which message
  // the "content" element needs.
  const u32 dwType = tCommon.messagetype();
  const TXmlTable* ptContent = ContentOf(dwType);
  if (ptContent == nullptr) {
    MtLogInfo(MT_REST_LOG_TAG, "Unknown Cometd MsgType = %d", static_cast<int>(dwType));
    return;
  }
  // Turns the table's type name into the compiled message description, so one function can build
  // each kind of content. For emLive_URL the name is "mt.TMTContentLiveURL". The lookup returns
  // null for an unknown name, so the text in XTable must match the proto exactly, package
  // included.
  const google::protobuf::Descriptor* ptDesc =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(ptContent->type);
  // New returns an object the caller owns, hence the unique_ptr; the prototype it is made from
  // belongs to the factory and must not be deleted.
  std::unique_ptr<google::protobuf::Message> ptMsg(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(ptDesc)->New());
  const TiXmlElement* ptBody = XmlGetChild("content", ptRoot);
  // Without a "content" element the message stays empty but is still posted, so the receiver finds
  // three parts in each case.
  if (ptBody != nullptr) RestXmlRead(ptBody, *ptContent, ptMsg.get());
  const mt::TRestErrorInfo tOk = RestOkHeader();
  // The order is header, common part, content. The type in the common part tells the receiver how
  // to decode the third.
  RestPostPlain("Ev_MT_RestGetNotifyById_Rsp", {&tOk, &tCommon, ptMsg.get()});
}

void OnRestGetMeetingInfoRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTConfInfoById tInfo;
  RestXmlRead(ptRoot, kMeeting, &tInfo);
  // The count is derived from the rooms read. Testing for presence first matters, because
  // mutable_confinforooms would create the submessage and a meeting without rooms would then
  // appear to have an empty one.
  if (tInfo.has_confinforooms() && tInfo.confinforooms().roominfo_size() > 0)
    tInfo.mutable_confinforooms()->set_roomcount(
        static_cast<u32>(tInfo.confinforooms().roominfo_size()));
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetMeetingInfo_Rsp", {&tOk, &tInfo});

  mt::TMTConfInfoParticipants tPage;
  // When the meeting has no conference part, protobuf returns the default instance, so the number
  // is an empty text and not an error. Both values are set before the pager is created, so they
  // are in place when the first participant is added.
  tPage.set_confe164(tInfo.videoconfinfo().e164());
  tPage.set_id(tInfo.id());
  // The meeting itself has already been posted at this point; its participants follow as
  // notifications that are matched to it by the id and the conference number.
  CRestPager cPager(&tPage, &tPage, "participantinfo", "participantcount", 10,
                    "Ev_MT_RestGetParticipants_Ntf", false);
  EachChild(XmlGetChild("persons", ptRoot), "person", [&](const TiXmlElement* e) {
    // Add supplies the record to fill and Filled reports it as complete. The reading has to stand
    // between them, since a page may only be handed on once its last record has been written.
    RestXmlRead(e, kParticipant, cPager.Add());
    cPager.Filled();
  });
  cPager.Flush(true);
}

// ---- Notification poll ----------------------------------------------------------------------

void OnRestGetCometdMessageRsp(const char* body, uint64_t bodyLen) {
  Json::Value tRoot;
  // The three tests run from left to right, so the array test sees a parsed value. A poll that
  // returns something else than an array, or an empty one, is an ordinary case: it is logged as
  // information and nothing is posted.
  if (!RestJsonParse(body, bodyLen, &tRoot) || !tRoot.isArray() || tRoot.empty()) {
    MtLogInfo(MT_REST_LOG_TAG, "[OnRestGetCometdMessageRsp] no notification (%u bytes)",
              static_cast<unsigned>(bodyLen));
    return;
  }
  mt::TMTCometdMessageList tList;
  // The count travels in 8 bits.
  const Json::ArrayIndex n = tRoot.size() > 255 ? 255 : tRoot.size();
  // Entries beyond the limit are left out: of 300 notifications the first 255 are passed on.
  for (Json::ArrayIndex i = 0; i < n; i++) {
    mt::TMTCometdMessage* pt = tList.add_cometdmessagelist();
    // Each entry has its own handler, so one bad entry does not cost the others. The entry was
    // already added to the list and keeps what was set before the error: with an unreadable
    // "notifyId" it has its type, but neither id nor number.
    try {
      const Json::Value& e = tRoot[i];
      pt->set_messagetype(RestCometdTypeFromString(RestJsonText(RestJsonMember(e, "messageType"))));
      pt->set_notifyid(RestJsonU32(RestJsonMember(e, "notifyId")));
      pt->set_num(RestJsonU32(RestJsonMember(e, "num")));
    } catch (const std::exception& ex) {
      MtLogError(MT_REST_LOG_TAG, " Json to TMTCometdMessage [%s]", ex.what());
    }
  }
  RestPostPlain("Ev_MT_RestGetCometdMessage_Ntf", {&tList});
}

// ---- Templates of the meeting service -------------------------------------------------------

void OnRestGetPersonalTemplateListRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTPerTemplateList tPage;
  CRestPager cPager(&tPage, &tPage, "templatedetail", nullptr, 8,
                    "Ev_MT_RestGetPersonalTemplateList_Rsp");
  // A reply without a "list" element needs no special case: EachChild makes no calls for a null
  // list.
  EachChild(XmlGetChild("list", ptRoot), "personalTemplate", [&](const TiXmlElement* e) {
    RestXmlRead(e, kPerDetail, cPager.Add());
    cPager.Filled();
  });
  // The flush has to come before the closing message, which tells the receiver that no more
  // templates follow. That message is also sent when the list was empty, so the receiver does not
  // wait in vain.
  cPager.Flush(false);
  RestPostPlain("Ev_MT_RestGetPersonalTemplateList_Fin_Rsp", {});
}

void OnRestPersonalTemplateConfirmRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx) {
  mt::TU32 tId;
  // The id is read whether or not the service reports success, because TemplateConfirm puts it
  // into the answer in both cases.
  tId.set_value(static_cast<u32>(XmlGetChildLong("templateId", ptRoot)));
  TemplateConfirm(ptRoot, ptCtx, tId);
}

void OnRestGetPublicTemplateListRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTPubTemplateList tPage;
  CRestPager cPager(&tPage, &tPage, "pubtemplatesimpleinfo", nullptr, 10,
                    "Ev_MT_RestGetPublicTemplateList_Rsp");
  // Runs like the personal list, but each "publicTemplate" element holds only the simple
  // information, so the table is applied without a nested part.
  EachChild(XmlGetChild("list", ptRoot), "publicTemplate", [&](const TiXmlElement* e) {
    RestXmlRead(e, kPubSimple, cPager.Add());
    cPager.Filled();
  });
  // Sends what the last page still holds; the closing message must stay behind it, or the receiver
  // would take the list as ended too early.
  cPager.Flush(false);
  RestPostPlain("Ev_MT_RestGetPublicTemplateList_Fin_Rsp", {});
}

void OnRestGetPublicTemplateByIDRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTPubTemplateInfo tInfo;
  // As with personal templates, the root element is the template, and the answer is one message
  // behind the success header.
  RestXmlRead(ptRoot, kPubTemplate, &tInfo);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetPublicTemplateByID_Rsp", {&tOk, &tInfo});
}

void OnRestPublicTemplateConfirmRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx) {
  mt::TString tKey;
  uint32_t dwLen = 0;
  const char* pch = XmlGetChildText("templateKey", ptRoot, &dwLen);
  // The key is copied by its length. Without a "templateKey" element the message stays empty and
  // is still posted by TemplateConfirm.
  if (pch != nullptr && dwLen != 0) tKey.set_value(std::string(pch, dwLen));
  TemplateConfirm(ptRoot, ptCtx, tKey);
}

// ---- Monitors, notifications, meetings -------------------------------------------------------

void OnRestGetAllMonitorsRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  // The tree is walked twice, first for the groups and then for the devices. The receiver thus has
  // each group, and the message that closes them, before a device refers to one.
  mt::TMTMonitorGroups tGroups;
  CRestPager cGroups(&tGroups, &tGroups, "monitorgroup", nullptr, 20,
                     "Ev_MT_RestGetMonitorGroups_Rsp");
  EachChild(ptRoot, "group", [&](const TiXmlElement* e) {
    RestXmlRead(e, kMonitorGroup, cGroups.Add());
    cGroups.Filled();
  });
  // The group pages are completed here, before the second walk begins, so group and device
  // messages do not mix.
  cGroups.Flush(false);
  RestPostPlain("Ev_MT_RestGetMonitorGroups_Fin_Ntf", {});

  // Every device once, in document order, with the "groupId" of its group.
  mt::TMTMonitorDevices tDevices;
  CRestPager cDevices(&tDevices, &tDevices, "m_atMonitorDevice", nullptr, 10,
                      "Ev_MT_RestGetMonitorInGroup_Rsp");
  EachChild(ptRoot, "group", [&](const TiXmlElement* g) {
    uint32_t dwLen = 0;
    // Looked up once per group and used for each of its devices. The pointer is used only inside
    // this callback, while the document is still there.
    const char* pchGroup = XmlGetChildText("groupId", g, &dwLen);
    EachChild(g, "device", [&](const TiXmlElement* d) {
      // The pager hands out a general message; the cast relies on "m_atMonitorDevice" being a list
      // of TMTMonitorDevice. Change the field name or the page type only together with it.
      auto* ptDevice = static_cast<mt::TMTMonitorDevice*>(cDevices.Add());
      // The device table has no entry for the group, so this is the one place where the field gets
      // a value. It stays unset when the group has no id.
      if (pchGroup != nullptr && dwLen != 0) ptDevice->set_groupid(std::string(pchGroup, dwLen));
      RestXmlRead(d, kMonitorDevice, ptDevice);
      cDevices.Filled();
    });
  });
  cDevices.Flush(true);
  RestPostPlain("Ev_MT_RestGetMonitorInGroup_Fin_Ntf", {});
}

void OnRestPlainConfirmRsp(const TiXmlElement*, const TRestReqContext* ptCtx) {
  const mt::TRestErrorInfo tOk = RestOkHeader();
  // The content of the reply is not looked at: reaching this reader already stands for success.
  // The answer's name comes from the request, so several requests can share the function.
  RestPostPlain(RestRspName(ptCtx->m_strEventId), {&tOk});
}

void OnRestMeetingRegularFeedRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TRegularFeedAck tAck;
  // The acknowledgement repeats the id of the series, whether it was accepted and how the person
  // joins, so the receiver needs nothing from the request.
  RestXmlRead(ptRoot, kRegularAck, &tAck);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestMeetingRegularFeed_Rsp", {&tOk, &tAck});
}

void OnRestMeetingIdRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx) {
  const std::string strRsp = RestRspName(ptCtx->m_strEventId);
  uint32_t dwLen = 0;
  const char* pch = XmlGetChildText("meetingId", ptRoot, &dwLen);
  // The text is tested before the number is read, so that a missing or empty id is answered as a
  // failure and is not mistaken for a meeting with the id 0.
  if (pch == nullptr || dwLen == 0) {
    RestPostErrorReply(65535u, strRsp, mt::emPlatformAPI);
    return;
  }
  mt::TU32 tId;
  // Read a second time, now as a number. The value is narrowed to 32 bits because the message
  // holds no more.
  tId.set_value(static_cast<u32>(XmlGetChildLong("meetingId", ptRoot)));
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain(strRsp, {&tOk, &tId});
  MtLogInfo(MT_REST_LOG_TAG, "%s",
            ptCtx->m_strEventId == "Ev_MT_RestStartMeetingNow_Req" ? "Successed" : "Successful");
}

// ---- Second readings through the web SDK's readers
// -----------------------------------------------

void OnRestAppGetAllNotifyRsp(const char* body, uint64_t bodyLen, const TRestReqContext*) {
  // The SDK reader is given a raw pointer, so the copy is held in a named string that lives until
  // the parser has been freed.
  const std::string strBody = BodyText(body, bodyLen);
  uint64_t qwMem = 0;
  t_wbParse_app_notifys* ptRec = nullptr;
  auto* ptParser = wbParse_app_notifys_new(strBody.c_str(), Len32(strBody.size()), &qwMem, &ptRec);
  // Whether there is a record decides on the answer, not whether there is a parser. The two
  // pointers are tested separately, and the parser is freed at the end on both ways.
  if (ptRec == nullptr) {
    RestPostErrorReply(MT_REST_ERR_UNREADABLE, "Ev_MT_RestAppGetAllNotify_Rsp", mt::emAppAPI);
  } else {
    mt::TAppGetAllNotifysAckList tList;
    for (int32_t i = 0; i < ptRec->count; i++) {
      const t_wbParse_app_notify& r = ptRec->items[i];
      mt::TAppGetAllNotifysAck* pt = tList.add_notify_list();
      pt->set_notify_cnt(static_cast<u32>(r.amount));
      // Starts as unknown and is replaced only by a matching row, so a new kind of notification is
      // still listed with its count.
      mt::EmRestNotifyType eType = mt::emUnknownType;
      for (const TNotifyTypeRow& t : kNotifyTypes)
        if (strncmp(r.messageType, t.pchText, sizeof(r.messageType)) == 0) eType = t.eType;
      pt->set_notify_type(eType);
    }
    const mt::TRestErrorInfo tOk = RestOkHeader();
    RestPostPlain("Ev_MT_RestAppGetAllNotify_Rsp", {&tOk, &tList});
  }
  // Comes after the post, because the loop above reads the items out of the record that the parser
  // call delivered.
  if (ptParser != nullptr) wbParse_app_notifys_free(ptParser);
}

void OnRestQueryFreeRoomsRsp(const char* body, uint64_t bodyLen, const TRestReqContext*) {
  const std::string strBody = BodyText(body, bodyLen);
  uint64_t qwMem = 0;
  t_wbParse_m_room_list* ptRec = nullptr;
  auto* ptParser = wbParse_m_room_list_new(strBody.c_str(), Len32(strBody.size()), &qwMem, &ptRec);
  MtLogInfo(MT_REST_LOG_TAG, " query free rooms successful. ");
  mt::TMTRooms tPage;
  CRestPager cPager(&tPage, &tPage, "items", "count", 20, "Ev_MT_RestQueryFreeRooms_Rsp");
  // The null test stands in the loop condition, before the count is read, so a body without a
  // record gives no rooms. The flush and the closing message follow all the same.
  for (int32_t i = 0; ptRec != nullptr && i < ptRec->rooms.count; i++) {
    // Copies the members listed in kFreeRoom out of the C structure into the record the pager
    // supplies. The item must be a t_wbParse_m_room_item, as the table expects.
    RestRecRead(&ptRec->rooms.items[i], kFreeRoom, cPager.Add());
    cPager.Filled();
  }
  cPager.Flush(false);
  RestPostPlain("Ev_MT_RestQueryFreeRooms_Fin_Ntf", {});
  // The items belong to the parsed record, so the parser may only be freed after the loop has
  // copied them.
  if (ptParser != nullptr) wbParse_m_room_list_free(ptParser);
}

void OnRestQueryMeetingRegionsRsp(const char* body, uint64_t bodyLen, const TRestReqContext*) {
  const std::string strBody = BodyText(body, bodyLen);
  uint64_t qwMem = 0;
  t_wbParse_m_regions* ptRec = nullptr;
  auto* ptParser = wbParse_m_regions_new(strBody.c_str(), Len32(strBody.size()), &qwMem, &ptRec);
  MtLogInfo(MT_REST_LOG_TAG, " query meeting regions successful. ");
  mt::TMTRegions tPage;
  // The company id sits in an array of fixed size that may be full to the last byte, so its length
  // is limited by the size of the array. It is set before the first region is added, as it belongs
  // to the page and not to a region.
  if (ptRec != nullptr)
    tPage.set_companyid(
        std::string(ptRec->companyStid, strnlen(ptRec->companyStid, sizeof(ptRec->companyStid))));
  CRestPager cPager(&tPage, &tPage, "items", "count", 20, "Ev_MT_RestQueryMeetingRegions_Rsp");
  for (int32_t i = 0; ptRec != nullptr && i < ptRec->regions.count; i++) {
    RestRecRead(&ptRec->regions.items[i], kRegion, cPager.Add());
    cPager.Filled();
  }
  cPager.Flush(false);
  // Marks the end of the regions. It is sent for an empty result too, and must stay behind the
  // flush.
  RestPostPlain("Ev_MT_RestQueryMeetingRegions_Fin_Ntf", {});
  if (ptParser != nullptr) wbParse_m_regions_free(ptParser);
}

void OnRestLockMeetingRoomsRsp(const char* body, uint64_t bodyLen, const TRestReqContext*) {
  const std::string strBody = BodyText(body, bodyLen);
  uint64_t qwMem = 0;
  t_wbParse_m_room_lock_result_items* ptRec = nullptr;
  auto* ptParser =
      wbParse_m_room_lock_result_items_new(strBody.c_str(), Len32(strBody.size()), &qwMem, &ptRec);
  MtLogInfo(MT_REST_LOG_TAG, "batch lock rooms successfully.");
  mt::TMTRoomLockResultItems tPage;
  // Reads the head of the result, such as the form key and the times, into the page before rows
  // are added to it. The rows of "lockdetail" follow through a table of their own.
  if (ptRec != nullptr) RestRecRead(ptRec, kLock, &tPage);
  CRestPager cPager(&tPage, &tPage, "items", "count", 20, "Ev_MT_RestLockMeetingRooms_Rsp");
  // Each room has its own row with its own result, so a batch in which some rooms could not be
  // locked is still reported room by room.
  for (int32_t i = 0; ptRec != nullptr && i < ptRec->lockdetail.count; i++) {
    RestRecRead(&ptRec->lockdetail.items[i], kLockRow, cPager.Add());
    cPager.Filled();
  }
  cPager.Flush(false);
  RestPostPlain("Ev_MT_RestLockMeetingRooms_Fin_Ntf", {});
  // The last use of the record lies in the loop above; from here on ptRec must not be read.
  if (ptParser != nullptr) wbParse_m_room_lock_result_items_free(ptParser);
}
