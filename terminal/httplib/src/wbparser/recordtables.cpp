// Every record type as a table of its fields: kind, element, capacity.
#include <cstddef>

#include "httplib/wbParseRecords.h"
#include "wbparser/recorddesc.h"

namespace wbParserNS {
namespace detail {
namespace {

#define OFF(T, f) static_cast<uint32_t>(offsetof(T, f))
#define CAP(T, f) static_cast<uint32_t>(sizeof(T::f))
// Meeting family: capacity - 1 bytes kept.
#define TEXT(T, f) {FK::kText, #f, OFF(T, f), CAP(T, f), CAP(T, f) - 1, nullptr, nullptr, 0}
#define TEXT_AT(T, f, path) {FK::kText, path, OFF(T, f), CAP(T, f), CAP(T, f) - 1, nullptr, nullptr, 0}
// Older family: capacity = kept length + 10.
#define OTEXT(T, f) {FK::kText, #f, OFF(T, f), CAP(T, f), CAP(T, f) - 10, nullptr, nullptr, 0}
#define OTEXT_KEEP(T, f, keep) {FK::kText, #f, OFF(T, f), CAP(T, f), keep, nullptr, nullptr, 0}
#define DEC(T, f) {FK::kDecimal, #f, OFF(T, f), CAP(T, f), 0, nullptr, nullptr, 0}
#define INT(T, f) {FK::kInt, #f, OFF(T, f), 4, 0, nullptr, nullptr, 0}
#define INT_AT(T, f, path) {FK::kInt, path, OFF(T, f), 4, 0, nullptr, nullptr, 0}
#define TRUTH(T, f) {FK::kTruth, #f, OFF(T, f), 4, 0, nullptr, nullptr, 0}
#define MASK_CSV(T, f, path) {FK::kMaskCsv, path, OFF(T, f), 4, 0, nullptr, nullptr, 0}
#define MASK_INTS(T, f, path) {FK::kMaskInts, path, OFF(T, f), 4, 0, nullptr, nullptr, 0}
#define CHILD(T, f, sub) {FK::kChild, #f, OFF(T, f), 0, 0, &sub, nullptr, 0}
// Inline list member f: the children named `item` of the element at `path`.
#define INLINE(T, f, path, item, sub) \
  {FK::kInline, path, OFF(T, f.count), 0, 0, &sub, item, OFF(T, f.items)}
// A record that is a list itself (count, items).
#define ITEMS(T, sub) {FK::kItems, "", OFF(T, count), 0, 0, &sub, nullptr, OFF(T, items)}
#define NAMED_ITEMS(T, item, sub) {FK::kInline, "", OFF(T, count), 0, 0, &sub, item, OFF(T, items)}
#define N(a) static_cast<uint32_t>(sizeof(a) / sizeof(a[0]))
#define MEETING(var, T, ...)                  \
  const FieldDesc var##_f[] = {__VA_ARGS__}; \
  const RecordDesc var = {#T, sizeof(T), false, Scalar::kNone, var##_f, N(var##_f)}
#define OLDER(var, T, ...)                    \
  const FieldDesc var##_f[] = {__VA_ARGS__}; \
  const RecordDesc var = {#T, sizeof(T), true, Scalar::kNone, var##_f, N(var##_f)}

const RecordDesc kInt32 = {"int32", sizeof(int32_t), false, Scalar::kInt32, nullptr, 0};
const RecordDesc kInt64 = {"int64", sizeof(int64_t), true, Scalar::kInt64, nullptr, 0};

// ---------------------------------------------------------------- meeting family
using Room = t_wbParse_m_room;
MEETING(kRoom, t_wbParse_m_room, INT(Room, id), TEXT(Room, name), TEXT(Room, regionName));
MEETING(kRoomByRoomId, t_wbParse_m_room, INT_AT(Room, id, "roomId"), TEXT(Room, name),
        TEXT(Room, regionName));
// Lists read by name fill id and name only.
MEETING(kRoomNamedMeetingRoom, t_wbParse_m_room, INT_AT(Room, id, "meetingRoomId"),
        TEXT_AT(Room, name, "meetingRoomName"));
MEETING(kRoomNamedShort, t_wbParse_m_room, INT(Room, id), TEXT(Room, name));

using Meeting = t_wbParse_m_meeting;
MEETING(kMeeting, t_wbParse_m_meeting, INT(Meeting, id), TEXT(Meeting, subject),
        TEXT(Meeting, startTime), TEXT(Meeting, endTime), TEXT(Meeting, organigerStid),
        INT(Meeting, status), INT(Meeting, isVideoMeeting), INT(Meeting, feedbackStatus),
        INT(Meeting, regularId), INLINE(Meeting, rooms, "rooms", "int", kInt32));

using Person = t_wbParse_m_person;
MEETING(kPerson, t_wbParse_m_person, TEXT(Person, stId), TEXT(Person, entMail), TEXT(Person, name),
        TEXT(Person, participateNO), INT(Person, isParticipated), INT(Person, participateType));

using MeetingList = t_wbParse_m_meeting_list;
MEETING(kMeetingList, t_wbParse_m_meeting_list,
        INLINE(MeetingList, relatedRooms, "relatedData/relatedRooms", "room", kRoom),
        INLINE(MeetingList, meetings, "meetings", "meeting", kMeeting));

using MeetingInfo = t_wbParse_m_meeting_info;
MEETING(kMeetingInfo, t_wbParse_m_meeting_info, INT(MeetingInfo, id), TEXT(MeetingInfo, subject),
        TEXT(MeetingInfo, startTime), TEXT(MeetingInfo, endTime), INT(MeetingInfo, status),
        TEXT(MeetingInfo, organigerStId), TEXT(MeetingInfo, organiger),
        TEXT(MeetingInfo, organigerMail), TEXT(MeetingInfo, phoneNO),
        TEXT(MeetingInfo, mobilePhone), TEXT(MeetingInfo, brief), INT(MeetingInfo, isVideoMeeting),
        TEXT_AT(MeetingInfo, e164, "vMeeting/e164"),
        TEXT_AT(MeetingInfo, templateId, "vMeeting/templateId"),
        TEXT_AT(MeetingInfo, templateName, "vMeeting/templateName"),
        TEXT_AT(MeetingInfo, password, "vMeeting/password"),
        INT_AT(MeetingInfo, shortNO, "vMeeting/shortNO"),
        INT_AT(MeetingInfo, state, "vMeeting/state"),
        INT_AT(MeetingInfo, isAutoCall, "vMeeting/isAutoCall"),
        INLINE(MeetingInfo, rooms, "rooms", "room", kRoom),
        INLINE(MeetingInfo, persons, "persons", "person", kPerson));

using Regular = t_wbParse_m_regular_info;
MEETING(kRegularInfo, t_wbParse_m_regular_info, INT(Regular, id), TEXT(Regular, subject),
        TEXT(Regular, startTime), TEXT(Regular, endTime), INT(Regular, status),
        TEXT(Regular, organiger), TEXT(Regular, organigerMail), TEXT(Regular, phoneNO),
        TEXT(Regular, mobilePhone), TEXT(Regular, brief), INT(Regular, isVideoMeeting),
        TEXT(Regular, startDate), TEXT(Regular, endDate), INT(Regular, repeatType),
        INT(Regular, frequency), TEXT(Regular, weekDays),
        INLINE(Regular, meetings, "meetings", "int", kInt32));

using RoomItem = t_wbParse_m_room_item;
MEETING(kRoomItem, t_wbParse_m_room_item, INT(RoomItem, id), TEXT(RoomItem, name),
        TEXT(RoomItem, regionName), TEXT(RoomItem, startTime), TEXT(RoomItem, endTime),
        INT(RoomItem, peopleAdmit), MASK_CSV(RoomItem, deviceIdMask, "deviceIds"),
        INT(RoomItem, regionId));

using RoomList = t_wbParse_m_room_list;
MEETING(kRoomList, t_wbParse_m_room_list, INLINE(RoomList, rooms, "rooms", "room", kRoomItem),
        INT(RoomList, total));

using NormalRooms = t_wbParse_m_normal_room_list;
MEETING(kNormalRoomList, t_wbParse_m_normal_room_list, INT(NormalRooms, start),
        INT(NormalRooms, count),
        INLINE(NormalRooms, data, "data", "meetingRoom", kRoomNamedMeetingRoom));

using ShortRooms = t_wbParse_m_short_rooms;
MEETING(kShortRooms, t_wbParse_m_short_rooms,
        INLINE(ShortRooms, rooms, "rooms", "room", kRoomNamedShort));

using RoomInfo = t_wbParse_m_room_info;
MEETING(kRoomInfo, t_wbParse_m_room_info, INT(RoomInfo, id), TEXT(RoomInfo, name),
        INT(RoomInfo, peopleAdmit), INT(RoomInfo, area), TEXT(RoomInfo, phoneNO),
        INT(RoomInfo, video), TEXT(RoomInfo, e164), TEXT(RoomInfo, deviceAdmin),
        TEXT(RoomInfo, adminPhoneNO), TEXT(RoomInfo, remark),
        MASK_INTS(RoomInfo, deviceIdMask, "deviceIds"));

using RoomStatus = t_wbParse_m_room_status;
MEETING(kRoomStatus, t_wbParse_m_room_status, INT(RoomStatus, meetingRoomID),
        TEXT(RoomStatus, meetingRoomName), INT(RoomStatus, status));

using LockRow = t_wbParse_m_room_lock_result_row;
MEETING(kLockRow, t_wbParse_m_room_lock_result_row, INT(LockRow, roomId), TEXT(LockRow, roomName),
        TRUTH(LockRow, lock));

using LockItems = t_wbParse_m_room_lock_result_items;
MEETING(kLockItems, t_wbParse_m_room_lock_result_items,
        INLINE(LockItems, lockdetail, "lockdetail", "roomLockResultRow", kLockRow),
        TRUTH(LockItems, success), TEXT(LockItems, meetingFormKey), TEXT(LockItems, startTime),
        TEXT(LockItems, endTime));

using Region = t_wbParse_m_region;
MEETING(kRegion, t_wbParse_m_region, INT(Region, id), TEXT(Region, name));
using Regions = t_wbParse_m_regions;
MEETING(kRegions, t_wbParse_m_regions, INLINE(Regions, regions, "regions", "region", kRegion),
        TEXT(Regions, companyStid));

using Template = t_wbParse_m_template;
MEETING(kTemplate, t_wbParse_m_template, TEXT(Template, id), TEXT(Template, name));
using TemplateList = t_wbParse_m_templateList;
MEETING(kTemplateList, t_wbParse_m_templateList,
        INLINE(TemplateList, templates, "templates", "template", kTemplate));
using TemplateInfo = t_wbParse_m_template_info;
MEETING(kTemplateInfo, t_wbParse_m_template_info, TEXT(TemplateInfo, id), TEXT(TemplateInfo, name),
        TEXT(TemplateInfo, resolution), TEXT(TemplateInfo, bandwidth),
        INLINE(TemplateInfo, persons, "persons", "person", kPerson));

using NMeeting = t_wbParse_m_notify_meeting;
MEETING(kNotifyMeeting, t_wbParse_m_notify_meeting, INT(NMeeting, meetingId),
        TEXT(NMeeting, subject), TEXT(NMeeting, startTime), TEXT(NMeeting, endTime),
        INT(NMeeting, isVideoMeeting), TEXT(NMeeting, phoneNO), TEXT(NMeeting, mobilePhone),
        TEXT(NMeeting, organiger), TEXT(NMeeting, organigerStid), TEXT(NMeeting, beforeSubject),
        INLINE(NMeeting, rooms, "rooms", "room", kRoomByRoomId));
using NBrief = t_wbParse_m_notify_brief;
MEETING(kNotifyBrief, t_wbParse_m_notify_brief, INT(NBrief, meetingId), TEXT(NBrief, subject),
        TEXT(NBrief, startTime), TEXT(NBrief, endTime), TEXT(NBrief, organigerStid));
using NRegular = t_wbParse_m_notify_regular;
MEETING(kNotifyRegular, t_wbParse_m_notify_regular, INT(NRegular, regularId),
        TEXT(NRegular, organigerStid));
using NRooms = t_wbParse_m_notify_rooms;
MEETING(kNotifyRooms, t_wbParse_m_notify_rooms, INT(NRooms, meetingId), TEXT(NRooms, subject),
        TEXT(NRooms, startTime), TEXT(NRooms, endTime), TEXT(NRooms, organigerStid),
        INLINE(NRooms, rooms, "rooms", "room", kRoom));
using NHeadline = t_wbParse_m_notify_headline;
MEETING(kNotifyHeadline, t_wbParse_m_notify_headline, INT(NHeadline, headline));
using NFeedback = t_wbParse_m_notify_feedback;
MEETING(kNotifyFeedback, t_wbParse_m_notify_feedback, INT(NFeedback, meetingId),
        TEXT(NFeedback, stId), INT(NFeedback, isParticipated), INT(NFeedback, participateType),
        INT(NFeedback, reasonId), INT(NFeedback, isVideoMeeting));
using NRoom = t_wbParse_m_notify_room;
MEETING(kNotifyRoom, t_wbParse_m_notify_room, INT(NRoom, roomId));

// Content kind by message type, from 102.
const RecordDesc* const kContentByType[] = {
    &kNotifyMeeting,  &kNotifyMeeting,  &kNotifyBrief,    &kNotifyRegular, &kNotifyRegular,
    &kNotifyRegular,  &kNotifyBrief,    &kNotifyBrief,    &kNotifyRooms,   &kNotifyHeadline,
    &kNotifyFeedback, &kNotifyRoom,     &kNotifyRoom,     &kNotifyBrief,   &kNotifyBrief,
    &kNotifyBrief,    &kNotifyBrief,    &kNotifyBrief,
};
constexpr int32_t kFirstContentType = 102;
static_assert(N(kContentByType) == 119 - 102 + 1, "one content kind per type 102..119");

using Notify = t_wbParse_m_notify;
MEETING(kNotify, t_wbParse_m_notify, INT(Notify, id), TEXT(Notify, receiverStId),
        INT_AT(Notify, messageType, "messgaeType"), TEXT(Notify, companyStId),
        TEXT(Notify, createTime),
        {FK::kContent, "content", OFF(Notify, content), 0, 0, nullptr, nullptr,
         OFF(Notify, messageType)});
MEETING(kNotifys, t_wbParse_m_notifys, NAMED_ITEMS(t_wbParse_m_notifys, "notify", kNotify));

using AppNotify = t_wbParse_app_notify;
MEETING(kAppNotify, t_wbParse_app_notify, INT(AppNotify, amount), TEXT(AppNotify, messageType));
MEETING(kAppNotifys, t_wbParse_app_notifys,
        NAMED_ITEMS(t_wbParse_app_notifys, "notify", kAppNotify));

using Device = t_wbParse_monitor_device;
MEETING(kMonitorDevice, t_wbParse_monitor_device, TEXT(Device, id), TEXT(Device, name),
        TEXT(Device, deviceId), TEXT(Device, deviceGUID), TEXT(Device, e164),
        TEXT(Device, deviceType), TEXT(Device, description));
using MGroup = t_wbParse_monitor_group;
MEETING(kMonitorGroup, t_wbParse_monitor_group, TEXT(MGroup, id), TEXT(MGroup, groupId),
        TEXT(MGroup, groupName), TEXT(MGroup, parentId), TEXT(MGroup, newGroup),
        TEXT(MGroup, leaf), INLINE(MGroup, devices, "devices", "device", kMonitorDevice));
MEETING(kMonitorGroups, t_wbParse_monitor_groups,
        NAMED_ITEMS(t_wbParse_monitor_groups, "group", kMonitorGroup));

using Address = t_wbParse_address;
MEETING(kAddress, t_wbParse_address, TEXT(Address, stid), TEXT(Address, name),
        TEXT(Address, email), TEXT(Address, e164), TEXT(Address, mobileNum),
        TEXT(Address, extNum), TEXT(Address, jid));
MEETING(kAddressbook, t_wbParse_addressbook,
        NAMED_ITEMS(t_wbParse_addressbook, "address", kAddress));

// ---------------------------------------------------------------- older family
using Profile = t_wbParse_Velt_UserProfile;
OLDER(kUserProfile, t_wbParse_Velt_UserProfile, OTEXT(Profile, userId), OTEXT(Profile, jobTitle),
      OTEXT(Profile, location), OTEXT(Profile, workPhone), OTEXT(Profile, mobilePhone),
      INT(Profile, birthYear), INT(Profile, birthMonth), INT(Profile, birthDay));
using Online = t_wbParse_Velt_OnlineState;
OLDER(kOnlineState, t_wbParse_Velt_OnlineState, OTEXT(Online, wbOnline), OTEXT(Online, tlOnline),
      OTEXT(Online, tdOnline), OTEXT(Online, tpOnline), OTEXT(Online, tsOnline));
using Dept = t_wbParse_Velt_Dept;
OLDER(kDept, t_wbParse_Velt_Dept, INT(Dept, departmentId), OTEXT(Dept, departmentName),
      OTEXT(Dept, fullPath), OTEXT(Dept, deptPosition));
OLDER(kDepts, t_wbParse_Velt_Depts, ITEMS(t_wbParse_Velt_Depts, kDept));

using User = t_wbParse_Velt_User;
OLDER(kUser, t_wbParse_Velt_User, OTEXT(User, id), OTEXT(User, name), OTEXT(User, email),
      OTEXT(User, mugshot128), OTEXT(User, mugshot64), OTEXT(User, mugshot40),
      OTEXT(User, personalBriefly), INT(User, followersNum), INT(User, fansNum),
      INT(User, friendsNum), INT(User, threadNum), CHILD(User, profile, kUserProfile),
      OTEXT(User, beenFollowed), OTEXT(User, beenFollowBoth), OTEXT(User, enableMicroBlog),
      OTEXT(User, online), OTEXT(User, defaultUid), OTEXT(User, uid), OTEXT(User, e164),
      OTEXT(User, jid), CHILD(User, onlineState, kOnlineState), CHILD(User, depts, kDepts));
OLDER(kUserList, t_wbParse_Velt_UserList, ITEMS(t_wbParse_Velt_UserList, kUser));

using Department = t_wbParse_Velt_Department;
OLDER(kDepartment, t_wbParse_Velt_Department, INT(Department, departmentId),
      OTEXT(Department, departmentName), OTEXT(Department, fullPath), INT(Department, parentId),
      OTEXT(Department, leaf), CHILD(Department, users, kUserList));
OLDER(kDepartments, t_wbParse_Velt_Departments, ITEMS(t_wbParse_Velt_Departments, kDepartment));

using SearchDept = t_wbParse_Velt_searchDepartment;
OLDER(kSearchDepartment, t_wbParse_Velt_searchDepartment, INT(SearchDept, totalNum),
      CHILD(SearchDept, data, kDepartments));
using SearchUser = t_wbParse_Velt_searchUser;
OLDER(kSearchUser, t_wbParse_Velt_searchUser, INT(SearchUser, totalNum),
      CHILD(SearchUser, data, kUserList));

#define PAGE_COUNTERS(T) \
  INT(T, pageSize), INT(T, totalCount), INT(T, currentPage), INT(T, totalPage), INT(T, avaCount)

using Users = t_wbParse_Velt_Users;
OLDER(kUsers, t_wbParse_Velt_Users, PAGE_COUNTERS(Users), CHILD(Users, data, kUserList));

using EntUser = t_wbParse_Velt_EntUser;
OLDER(kEntUser, t_wbParse_Velt_EntUser, OTEXT(EntUser, stid), OTEXT(EntUser, companyStid),
      OTEXT(EntUser, entName), OTEXT(EntUser, entRealName), OTEXT(EntUser, cn), OTEXT(EntUser, sn),
      OTEXT(EntUser, enable), OTEXT(EntUser, privileged), OTEXT(EntUser, entMail),
      OTEXT(EntUser, subMail), OTEXT(EntUser, e164), OTEXT(EntUser, jid),
      OTEXT(EntUser, mobileNum), OTEXT(EntUser, extNum), OTEXT(EntUser, seat),
      OTEXT(EntUser, brief), OTEXT(EntUser, position), OTEXT(EntUser, portrait32),
      OTEXT(EntUser, portrait40), OTEXT(EntUser, portrait64), OTEXT(EntUser, portrait128),
      OTEXT(EntUser, portrait256), OTEXT(EntUser, password), OTEXT(EntUser, enableMicroBlog),
      OTEXT(EntUser, enableMeeting), OTEXT(EntUser, enableHD), OTEXT(EntUser, enableCall),
      OTEXT(EntUser, enableRoam), OTEXT(EntUser, microblogAdmin), OTEXT(EntUser, meetingAdmin),
      OTEXT(EntUser, isLikeQuery), OTEXT(EntUser, authMode), OTEXT(EntUser, sex),
      OTEXT(EntUser, enableSatellite), OTEXT(EntUser, enableSatelliteP2P),
      INT(EntUser, limited), CHILD(EntUser, depts, kDepts));
OLDER(kEntUsers, t_wbParse_Velt_EntUsers, ITEMS(t_wbParse_Velt_EntUsers, kEntUser));

using Page = t_wbParse_Velt_Page;
OLDER(kPage, t_wbParse_Velt_Page, INT(Page, totalCount), CHILD(Page, entUsers, kEntUsers));

using EntConfig = t_wbParse_Velt_EntConfig;
OLDER(kEntConfig, t_wbParse_Velt_EntConfig, OTEXT(EntConfig, xmppDomain), OTEXT(EntConfig, apiUrl),
      OTEXT(EntConfig, microblogUrl), OTEXT(EntConfig, webImUrl), OTEXT(EntConfig, tcpImUrl),
      OTEXT(EntConfig, tcpPort), OTEXT(EntConfig, ulsUrl), OTEXT(EntConfig, ulsPort));
using Result = t_wbParse_Velt_Result;
OLDER(kResult, t_wbParse_Velt_Result, CHILD(Result, entUser, kEntUser),
      CHILD(Result, entConfig, kEntConfig));

using VNotify = t_wbParse_Velt_Notify;
OLDER(kVeltNotify, t_wbParse_Velt_Notify, INT(VNotify, amount), OTEXT(VNotify, messageType));
OLDER(kVeltNotifies, t_wbParse_Velt_Notifies, ITEMS(t_wbParse_Velt_Notifies, kVeltNotify));

// Feeds, groups and private messages.
OLDER(kIdList, t_wbParse_Velt_IdList, ITEMS(t_wbParse_Velt_IdList, kInt64));
using FeedUser = t_wbParse_Velt_FeedUser;
OLDER(kFeedUser, t_wbParse_Velt_FeedUser, OTEXT(FeedUser, id), OTEXT(FeedUser, uid),
      OTEXT(FeedUser, name), OTEXT(FeedUser, email), OTEXT(FeedUser, mugshot64),
      OTEXT(FeedUser, mugshot40), OTEXT(FeedUser, beenFollowed));
using Picture = t_wbParse_Velt_Picture;
OLDER(kPicture, t_wbParse_Velt_Picture, OTEXT(Picture, extensionName),
      OTEXT(Picture, picturePreviewUrl), OTEXT(Picture, pictureTinyUrl),
      OTEXT(Picture, pictureMobileUrl), OTEXT(Picture, pictureName), OTEXT(Picture, pictureUrl),
      OTEXT(Picture, pictureTinyMobileUrl), OTEXT(Picture, pictureLargeMobileUrl));
OLDER(kPictureList, t_wbParse_Velt_PictureList, ITEMS(t_wbParse_Velt_PictureList, kPicture));
using Attachment = t_wbParse_Velt_Attachment;
OLDER(kAttachment, t_wbParse_Velt_Attachment, OTEXT(Attachment, extensionName),
      OTEXT(Attachment, fileName), OTEXT(Attachment, fileUrl));
OLDER(kAttachmentList, t_wbParse_Velt_AttachmentList,
      ITEMS(t_wbParse_Velt_AttachmentList, kAttachment));

#define FEED_LISTS(T)                                                              \
  CHILD(T, referencedUserIds, kIdList), CHILD(T, topicIds, kIdList),               \
      CHILD(T, likeByIds, kIdList), CHILD(T, pictures, kPictureList),              \
      CHILD(T, attachments, kAttachmentList)
#define FEED_FLAGS(T) OTEXT(T, directMessage), OTEXT(T, broadcast), OTEXT(T, systemMessage)
#define FEED_ORIGIN(T) \
  OTEXT(T, feedType), OTEXT(T, createdBy), OTEXT(T, createdAt), OTEXT(T, clientType)

using SubjectFeed = t_wbParse_Velt_SubjectFeed;
OLDER(kSubjectFeed, t_wbParse_Velt_SubjectFeed, DEC(SubjectFeed, id), OTEXT(SubjectFeed, body),
      DEC(SubjectFeed, threadId), FEED_FLAGS(SubjectFeed), FEED_ORIGIN(SubjectFeed),
      FEED_LISTS(SubjectFeed), OTEXT(SubjectFeed, isBookMarked), DEC(SubjectFeed, hot),
      OTEXT(SubjectFeed, title), OTEXT(SubjectFeed, isDelete), DEC(SubjectFeed, replyNum),
      DEC(SubjectFeed, replyNoLoadNum), OTEXT(SubjectFeed, createLikeTime));
using FeedMessage = t_wbParse_Velt_FeedMessage;
OLDER(kFeedMessage, t_wbParse_Velt_FeedMessage, DEC(FeedMessage, id), OTEXT(FeedMessage, body),
      DEC(FeedMessage, threadId), DEC(FeedMessage, repliedToId), OTEXT(FeedMessage, repliedToBody),
      OTEXT(FeedMessage, repliedToUserId), FEED_FLAGS(FeedMessage), FEED_ORIGIN(FeedMessage),
      FEED_LISTS(FeedMessage), OTEXT(FeedMessage, isBookMarked), DEC(FeedMessage, hot),
      OTEXT(FeedMessage, isDelete), OTEXT(FeedMessage, createLikeTime));
using ReplyFeed = t_wbParse_Velt_ReplyFeed;
OLDER(kReplyFeed, t_wbParse_Velt_ReplyFeed, DEC(ReplyFeed, id), OTEXT(ReplyFeed, body),
      DEC(ReplyFeed, threadId), DEC(ReplyFeed, repliedToId), FEED_FLAGS(ReplyFeed),
      FEED_ORIGIN(ReplyFeed), FEED_LISTS(ReplyFeed), OTEXT(ReplyFeed, isBookMarked),
      DEC(ReplyFeed, hot), OTEXT(ReplyFeed, isDelete));
OLDER(kFeedMessageList, t_wbParse_Velt_FeedMessageList,
      ITEMS(t_wbParse_Velt_FeedMessageList, kFeedMessage));

using SubjectThread = t_wbParse_Velt_SubjectThread;
OLDER(kSubjectThread, t_wbParse_Velt_SubjectThread, DEC(SubjectThread, id),
      DEC(SubjectThread, lastFeedId), CHILD(SubjectThread, subject, kSubjectFeed),
      CHILD(SubjectThread, replies, kFeedMessageList));
using ReplyThread = t_wbParse_Velt_ReplyThread;
OLDER(kReplyThread, t_wbParse_Velt_ReplyThread, DEC(ReplyThread, id), DEC(ReplyThread, lastFeedId),
      CHILD(ReplyThread, subject, kSubjectFeed), CHILD(ReplyThread, refReply, kReplyFeed),
      CHILD(ReplyThread, reply, kReplyFeed), OTEXT_KEEP(ReplyThread, createLikeTime, 30));
using ThreadMessage = t_wbParse_Velt_ThreadMessage;
OLDER(kThreadMessage, t_wbParse_Velt_ThreadMessage,
      INLINE(ThreadMessage, subjectStyleThread, "", "subjectStyleThread", kSubjectThread),
      INLINE(ThreadMessage, replyStyleThread, "", "replyStyleThread", kReplyThread));

using Meta = t_wbParse_Velt_Meta;
OLDER(kMeta, t_wbParse_Velt_Meta, DEC(Meta, readFeedId), DEC(Meta, oldestFeedId),
      DEC(Meta, totalCount));
using RelatedUser = t_wbParse_Velt_RelatedUser;
OLDER(kRelatedUser, t_wbParse_Velt_RelatedUser, OTEXT(RelatedUser, userId),
      CHILD(RelatedUser, userData, kFeedUser));
using GroupData = t_wbParse_Velt_GroupData;
OLDER(kGroupData, t_wbParse_Velt_GroupData, DEC(GroupData, id), OTEXT(GroupData, uid),
      OTEXT(GroupData, name), OTEXT(GroupData, mugshot64), OTEXT(GroupData, mugshot40));
using RelatedGroup = t_wbParse_Velt_RelatedGroup;
OLDER(kRelatedGroup, t_wbParse_Velt_RelatedGroup, DEC(RelatedGroup, groupId),
      CHILD(RelatedGroup, groupData, kGroupData));
using TopicData = t_wbParse_Velt_TopicData;
OLDER(kTopicData, t_wbParse_Velt_TopicData, DEC(TopicData, id), OTEXT(TopicData, name));
using RelatedTopic = t_wbParse_Velt_RelatedTopic;
OLDER(kRelatedTopic, t_wbParse_Velt_RelatedTopic, DEC(RelatedTopic, topicId),
      CHILD(RelatedTopic, topicData, kTopicData));
OLDER(kRelatedUserList, t_wbParse_Velt_RelatedUserList,
      ITEMS(t_wbParse_Velt_RelatedUserList, kRelatedUser));
OLDER(kRelatedGroupList, t_wbParse_Velt_RelatedGroupList,
      ITEMS(t_wbParse_Velt_RelatedGroupList, kRelatedGroup));
OLDER(kRelatedTopicList, t_wbParse_Velt_RelatedTopicList,
      ITEMS(t_wbParse_Velt_RelatedTopicList, kRelatedTopic));
using RelatedData = t_wbParse_Velt_RelatedData;
OLDER(kRelatedData, t_wbParse_Velt_RelatedData, CHILD(RelatedData, relatedUsers, kRelatedUserList),
      CHILD(RelatedData, relatedGroups, kRelatedGroupList),
      CHILD(RelatedData, relatedTopics, kRelatedTopicList));
using Messages = t_wbParse_Velt_Messages;
OLDER(kMessages, t_wbParse_Velt_Messages, CHILD(Messages, meta, kMeta),
      CHILD(Messages, threadMessage, kThreadMessage), CHILD(Messages, relatedData, kRelatedData));
using LikePageData = t_wbParse_Velt_LikePageData;
OLDER(kLikePageData, t_wbParse_Velt_LikePageData, CHILD(LikePageData, messages, kMessages));
using LikePage = t_wbParse_Velt_Like_Page;
OLDER(kLikePage, t_wbParse_Velt_Like_Page, PAGE_COUNTERS(LikePage),
      CHILD(LikePage, data, kLikePageData));

using Topic = t_wbParse_Velt_Topic;
OLDER(kTopic, t_wbParse_Velt_Topic, OTEXT(Topic, id), OTEXT(Topic, threadId), OTEXT(Topic, name),
      OTEXT(Topic, createdBy), OTEXT(Topic, createdAt), OTEXT(Topic, feedCount),
      OTEXT(Topic, type));
using Like = t_wbParse_Velt_Like;
OLDER(kLike, t_wbParse_Velt_Like, OTEXT(Like, userName), OTEXT(Like, uid), OTEXT(Like, feedId),
      OTEXT(Like, threadId));
using GroupStat = t_wbParse_Velt_GroupStatistics;
OLDER(kGroupStatistics, t_wbParse_Velt_GroupStatistics, OTEXT(GroupStat, groupId),
      INT(GroupStat, feedNum), INT(GroupStat, memberNum), OTEXT(GroupStat, groupUid),
      INT(GroupStat, topicNum));
using Group = t_wbParse_Velt_Group;
OLDER(kGroup, t_wbParse_Velt_Group, OTEXT(Group, id), OTEXT(Group, uid), OTEXT(Group, name),
      OTEXT(Group, groupBriefly), OTEXT(Group, createdBy), OTEXT(Group, createdAt),
      CHILD(Group, groupStatistics, kGroupStatistics));
OLDER(kGroupList, t_wbParse_Velt_GroupList, ITEMS(t_wbParse_Velt_GroupList, kGroup));
using Groups = t_wbParse_Velt_Groups;
OLDER(kGroups, t_wbParse_Velt_Groups, PAGE_COUNTERS(Groups), CHILD(Groups, data, kGroupList));
using GroupCreate = t_wbParse_Velt_GroupCreate;
OLDER(kGroupCreate, t_wbParse_Velt_GroupCreate, OTEXT(GroupCreate, uid), OTEXT(GroupCreate, name),
      OTEXT(GroupCreate, groupBriefly));
using PrivateFeed = t_wbParse_Velt_PrivateFeed;
OLDER(kPrivateFeed, t_wbParse_Velt_PrivateFeed, OTEXT(PrivateFeed, id), OTEXT(PrivateFeed, content),
      OTEXT(PrivateFeed, createdAt), OTEXT(PrivateFeed, clientType),
      CHILD(PrivateFeed, sender, kFeedUser), CHILD(PrivateFeed, receiver, kFeedUser));
OLDER(kPrivateFeedList, t_wbParse_Velt_PrivateFeedList,
      ITEMS(t_wbParse_Velt_PrivateFeedList, kPrivateFeed));
using PrivateFeeds = t_wbParse_Velt_PrivateFeeds;
OLDER(kPrivateFeeds, t_wbParse_Velt_PrivateFeeds, PAGE_COUNTERS(PrivateFeeds),
      CHILD(PrivateFeeds, data, kPrivateFeedList));
using Contacter = t_wbParse_Velt_PrivateContacter;
OLDER(kPrivateContacter, t_wbParse_Velt_PrivateContacter,
      CHILD(Contacter, privateFeed, kPrivateFeed), INT(Contacter, count));
OLDER(kPrivateContacterList, t_wbParse_Velt_PrivateContacterList,
      ITEMS(t_wbParse_Velt_PrivateContacterList, kPrivateContacter));
using Contacters = t_wbParse_Velt_PrivateContacters;
OLDER(kPrivateContacters, t_wbParse_Velt_PrivateContacters, PAGE_COUNTERS(Contacters),
      CHILD(Contacters, data, kPrivateContacterList));

}  // namespace

const RecordDesc* ContentDesc(int32_t messageType) {
  int64_t i = static_cast<int64_t>(messageType) - kFirstContentType;
  if (i < 0 || i >= static_cast<int64_t>(N(kContentByType))) return nullptr;
  return kContentByType[i];
}

#define BIND(T, var) \
  template <>        \
  const RecordDesc& DescOf<T>() { return var; }
BIND(int32_t, kInt32)
BIND(int64_t, kInt64)
BIND(t_wbParse_m_room, kRoom)
BIND(t_wbParse_m_meeting, kMeeting)
BIND(t_wbParse_m_person, kPerson)
BIND(t_wbParse_m_meeting_list, kMeetingList)
BIND(t_wbParse_m_meeting_info, kMeetingInfo)
BIND(t_wbParse_m_regular_info, kRegularInfo)
BIND(t_wbParse_m_room_item, kRoomItem)
BIND(t_wbParse_m_room_list, kRoomList)
BIND(t_wbParse_m_normal_room_list, kNormalRoomList)
BIND(t_wbParse_m_short_rooms, kShortRooms)
BIND(t_wbParse_m_room_info, kRoomInfo)
BIND(t_wbParse_m_room_status, kRoomStatus)
BIND(t_wbParse_m_room_lock_result_row, kLockRow)
BIND(t_wbParse_m_room_lock_result_items, kLockItems)
BIND(t_wbParse_m_region, kRegion)
BIND(t_wbParse_m_regions, kRegions)
BIND(t_wbParse_m_template, kTemplate)
BIND(t_wbParse_m_templateList, kTemplateList)
BIND(t_wbParse_m_template_info, kTemplateInfo)
BIND(t_wbParse_m_notify_meeting, kNotifyMeeting)
BIND(t_wbParse_m_notify_brief, kNotifyBrief)
BIND(t_wbParse_m_notify_regular, kNotifyRegular)
BIND(t_wbParse_m_notify_rooms, kNotifyRooms)
BIND(t_wbParse_m_notify_headline, kNotifyHeadline)
BIND(t_wbParse_m_notify_feedback, kNotifyFeedback)
BIND(t_wbParse_m_notify_room, kNotifyRoom)
BIND(t_wbParse_m_notify, kNotify)
BIND(t_wbParse_m_notifys, kNotifys)
BIND(t_wbParse_app_notify, kAppNotify)
BIND(t_wbParse_app_notifys, kAppNotifys)
BIND(t_wbParse_monitor_device, kMonitorDevice)
BIND(t_wbParse_monitor_group, kMonitorGroup)
BIND(t_wbParse_monitor_groups, kMonitorGroups)
BIND(t_wbParse_address, kAddress)
BIND(t_wbParse_addressbook, kAddressbook)
BIND(t_wbParse_Velt_UserProfile, kUserProfile)
BIND(t_wbParse_Velt_OnlineState, kOnlineState)
BIND(t_wbParse_Velt_Dept, kDept)
BIND(t_wbParse_Velt_Depts, kDepts)
BIND(t_wbParse_Velt_User, kUser)
BIND(t_wbParse_Velt_UserList, kUserList)
BIND(t_wbParse_Velt_Department, kDepartment)
BIND(t_wbParse_Velt_Departments, kDepartments)
BIND(t_wbParse_Velt_searchDepartment, kSearchDepartment)
BIND(t_wbParse_Velt_searchUser, kSearchUser)
BIND(t_wbParse_Velt_Users, kUsers)
BIND(t_wbParse_Velt_EntUser, kEntUser)
BIND(t_wbParse_Velt_EntUsers, kEntUsers)
BIND(t_wbParse_Velt_Page, kPage)
BIND(t_wbParse_Velt_EntConfig, kEntConfig)
BIND(t_wbParse_Velt_Result, kResult)
BIND(t_wbParse_Velt_Notify, kVeltNotify)
BIND(t_wbParse_Velt_Notifies, kVeltNotifies)
BIND(t_wbParse_Velt_IdList, kIdList)
BIND(t_wbParse_Velt_FeedUser, kFeedUser)
BIND(t_wbParse_Velt_Picture, kPicture)
BIND(t_wbParse_Velt_PictureList, kPictureList)
BIND(t_wbParse_Velt_Attachment, kAttachment)
BIND(t_wbParse_Velt_AttachmentList, kAttachmentList)
BIND(t_wbParse_Velt_SubjectFeed, kSubjectFeed)
BIND(t_wbParse_Velt_FeedMessage, kFeedMessage)
BIND(t_wbParse_Velt_ReplyFeed, kReplyFeed)
BIND(t_wbParse_Velt_FeedMessageList, kFeedMessageList)
BIND(t_wbParse_Velt_SubjectThread, kSubjectThread)
BIND(t_wbParse_Velt_ReplyThread, kReplyThread)
BIND(t_wbParse_Velt_ThreadMessage, kThreadMessage)
BIND(t_wbParse_Velt_Meta, kMeta)
BIND(t_wbParse_Velt_RelatedUser, kRelatedUser)
BIND(t_wbParse_Velt_GroupData, kGroupData)
BIND(t_wbParse_Velt_RelatedGroup, kRelatedGroup)
BIND(t_wbParse_Velt_TopicData, kTopicData)
BIND(t_wbParse_Velt_RelatedTopic, kRelatedTopic)
BIND(t_wbParse_Velt_RelatedUserList, kRelatedUserList)
BIND(t_wbParse_Velt_RelatedGroupList, kRelatedGroupList)
BIND(t_wbParse_Velt_RelatedTopicList, kRelatedTopicList)
BIND(t_wbParse_Velt_RelatedData, kRelatedData)
BIND(t_wbParse_Velt_Messages, kMessages)
BIND(t_wbParse_Velt_LikePageData, kLikePageData)
BIND(t_wbParse_Velt_Like_Page, kLikePage)
BIND(t_wbParse_Velt_Topic, kTopic)
BIND(t_wbParse_Velt_Like, kLike)
BIND(t_wbParse_Velt_GroupStatistics, kGroupStatistics)
BIND(t_wbParse_Velt_Group, kGroup)
BIND(t_wbParse_Velt_GroupList, kGroupList)
BIND(t_wbParse_Velt_Groups, kGroups)
BIND(t_wbParse_Velt_GroupCreate, kGroupCreate)
BIND(t_wbParse_Velt_PrivateFeed, kPrivateFeed)
BIND(t_wbParse_Velt_PrivateFeedList, kPrivateFeedList)
BIND(t_wbParse_Velt_PrivateFeeds, kPrivateFeeds)
BIND(t_wbParse_Velt_PrivateContacter, kPrivateContacter)
BIND(t_wbParse_Velt_PrivateContacterList, kPrivateContacterList)
BIND(t_wbParse_Velt_PrivateContacters, kPrivateContacters)

}  // namespace detail
}  // namespace wbParserNS
