// The four record operations of every type, the named list readers and the
// element-name table.
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

#include "httplib/wbParseRecords.h"
#include "httplib/xmlhelper.h"
#include "nex/nexvos.h"
#include "wbparser/recorddesc.h"

namespace wbParserNS {

using detail::DescOf;
using detail::FieldDesc;
using detail::FK;
using detail::RecordDesc;
using detail::Scalar;

template <class T>
T* wbRecordAlloc(int32_t count) {
  return static_cast<T*>(detail::AllocRecords(DescOf<T>(), count));
}

template <class T>
void wbRecordFree(T* array, int32_t count) {
  detail::FreeRecords(DescOf<T>(), array, count);
}

template <class T>
void wbRecordRead(const TiXmlElement* e, T* record, uint64_t* memSize) {
  detail::ReadCtx ctx = detail::MakeCtx(memSize);
  detail::ReadRecord(ctx, DescOf<T>(), e, record);
}

template <class T>
T* wbRecordCreate(const TiXmlElement* e, uint64_t* memSize) {
  if (e == nullptr) return nullptr;
  if (memSize != nullptr) *memSize += sizeof(T);
  T* record = wbRecordAlloc<T>(1);
  wbRecordRead(e, record, memSize);
  return record;
}

// The error reply: three texts and the code read from the stored error text.
namespace {
void CopyIfText(const TiXmlElement* e, const char* name, char* field, size_t keep) {
  const char* t = XmlNodeText(XmlGetChild(name, e));
  if (t == nullptr || t[0] == '\0') return;
  size_t len = strnlen(t, keep + 4);
  NexStrCopyN(field, t, detail::Utf8Cut(t, len, keep), static_cast<u32>(keep + 1));
}
}  // namespace

template <>
t_wbParse_ErrorReply* wbRecordAlloc<t_wbParse_ErrorReply>(int32_t count) {
  if (count < 1) return nullptr;
  return static_cast<t_wbParse_ErrorReply*>(calloc(static_cast<size_t>(count),
                                                   sizeof(t_wbParse_ErrorReply)));
}
template <>
void wbRecordFree<t_wbParse_ErrorReply>(t_wbParse_ErrorReply* array, int32_t /*count*/) {
  free(array);
}
template <>
void wbRecordRead<t_wbParse_ErrorReply>(const TiXmlElement* e, t_wbParse_ErrorReply* r,
                                        uint64_t* /*memSize*/) {
  if (e == nullptr || r == nullptr) return;
  CopyIfText(e, "request", r->request, 255);
  CopyIfText(e, "error_code", r->codeText, 16);
  const char* t = XmlNodeText(XmlGetChild("error", e));
  if (t != nullptr && t[0] != '\0') {
    CopyIfText(e, "error", r->error, 32);
    r->code = static_cast<int32_t>(static_cast<uint32_t>(XmlTextToInt64(r->error)));
  }
}
template t_wbParse_ErrorReply* wbRecordCreate<t_wbParse_ErrorReply>(const TiXmlElement*,
                                                                    uint64_t*);

#define WB_OPS(T)                                                       \
  template T* wbRecordAlloc<T>(int32_t);                                \
  template void wbRecordFree<T>(T*, int32_t);                           \
  template void wbRecordRead<T>(const TiXmlElement*, T*, uint64_t*);
#define WB_OPS_CREATE(T) \
  WB_OPS(T)              \
  template T* wbRecordCreate<T>(const TiXmlElement*, uint64_t*);

WB_OPS(int32_t)
WB_OPS(t_wbParse_m_room)
WB_OPS(t_wbParse_m_meeting)
WB_OPS(t_wbParse_m_person)
WB_OPS(t_wbParse_m_meeting_list)
WB_OPS(t_wbParse_m_meeting_info)
WB_OPS(t_wbParse_m_regular_info)
WB_OPS(t_wbParse_m_room_item)
WB_OPS(t_wbParse_m_room_list)
WB_OPS(t_wbParse_m_normal_room_list)
WB_OPS(t_wbParse_m_short_rooms)
WB_OPS(t_wbParse_m_room_info)
WB_OPS(t_wbParse_m_room_status)
WB_OPS(t_wbParse_m_room_lock_result_row)
WB_OPS(t_wbParse_m_room_lock_result_items)
WB_OPS(t_wbParse_m_region)
WB_OPS(t_wbParse_m_regions)
WB_OPS(t_wbParse_m_template)
WB_OPS(t_wbParse_m_templateList)
WB_OPS(t_wbParse_m_template_info)
WB_OPS(t_wbParse_m_notify_meeting)
WB_OPS(t_wbParse_m_notify_brief)
WB_OPS(t_wbParse_m_notify_regular)
WB_OPS(t_wbParse_m_notify_rooms)
WB_OPS(t_wbParse_m_notify_headline)
WB_OPS(t_wbParse_m_notify_feedback)
WB_OPS(t_wbParse_m_notify_room)
WB_OPS(t_wbParse_m_notify)
WB_OPS(t_wbParse_m_notifys)
WB_OPS(t_wbParse_app_notify)
WB_OPS(t_wbParse_app_notifys)
WB_OPS(t_wbParse_monitor_device)
WB_OPS(t_wbParse_monitor_group)
WB_OPS(t_wbParse_monitor_groups)
WB_OPS(t_wbParse_address)
WB_OPS(t_wbParse_addressbook)
WB_OPS_CREATE(int64_t)
WB_OPS_CREATE(t_wbParse_Velt_UserProfile)
WB_OPS_CREATE(t_wbParse_Velt_OnlineState)
WB_OPS_CREATE(t_wbParse_Velt_Dept)
WB_OPS_CREATE(t_wbParse_Velt_Depts)
WB_OPS_CREATE(t_wbParse_Velt_User)
WB_OPS_CREATE(t_wbParse_Velt_UserList)
WB_OPS_CREATE(t_wbParse_Velt_Department)
WB_OPS_CREATE(t_wbParse_Velt_Departments)
WB_OPS_CREATE(t_wbParse_Velt_searchDepartment)
WB_OPS_CREATE(t_wbParse_Velt_searchUser)
WB_OPS_CREATE(t_wbParse_Velt_Users)
WB_OPS_CREATE(t_wbParse_Velt_EntUser)
WB_OPS_CREATE(t_wbParse_Velt_EntUsers)
WB_OPS_CREATE(t_wbParse_Velt_Page)
WB_OPS_CREATE(t_wbParse_Velt_EntConfig)
WB_OPS_CREATE(t_wbParse_Velt_Result)
WB_OPS_CREATE(t_wbParse_Velt_Notify)
WB_OPS_CREATE(t_wbParse_Velt_Notifies)
WB_OPS_CREATE(t_wbParse_Velt_IdList)
WB_OPS_CREATE(t_wbParse_Velt_FeedUser)
WB_OPS_CREATE(t_wbParse_Velt_Picture)
WB_OPS_CREATE(t_wbParse_Velt_PictureList)
WB_OPS_CREATE(t_wbParse_Velt_Attachment)
WB_OPS_CREATE(t_wbParse_Velt_AttachmentList)
WB_OPS_CREATE(t_wbParse_Velt_SubjectFeed)
WB_OPS_CREATE(t_wbParse_Velt_FeedMessage)
WB_OPS_CREATE(t_wbParse_Velt_ReplyFeed)
WB_OPS_CREATE(t_wbParse_Velt_FeedMessageList)
WB_OPS_CREATE(t_wbParse_Velt_SubjectThread)
WB_OPS_CREATE(t_wbParse_Velt_ReplyThread)
WB_OPS_CREATE(t_wbParse_Velt_ThreadMessage)
WB_OPS_CREATE(t_wbParse_Velt_Meta)
WB_OPS_CREATE(t_wbParse_Velt_RelatedUser)
WB_OPS_CREATE(t_wbParse_Velt_GroupData)
WB_OPS_CREATE(t_wbParse_Velt_RelatedGroup)
WB_OPS_CREATE(t_wbParse_Velt_TopicData)
WB_OPS_CREATE(t_wbParse_Velt_RelatedTopic)
WB_OPS_CREATE(t_wbParse_Velt_RelatedUserList)
WB_OPS_CREATE(t_wbParse_Velt_RelatedGroupList)
WB_OPS_CREATE(t_wbParse_Velt_RelatedTopicList)
WB_OPS_CREATE(t_wbParse_Velt_RelatedData)
WB_OPS_CREATE(t_wbParse_Velt_Messages)
WB_OPS_CREATE(t_wbParse_Velt_LikePageData)
WB_OPS_CREATE(t_wbParse_Velt_Like_Page)
WB_OPS_CREATE(t_wbParse_Velt_Topic)
WB_OPS_CREATE(t_wbParse_Velt_Like)
WB_OPS_CREATE(t_wbParse_Velt_GroupStatistics)
WB_OPS_CREATE(t_wbParse_Velt_Group)
WB_OPS_CREATE(t_wbParse_Velt_GroupList)
WB_OPS_CREATE(t_wbParse_Velt_Groups)
WB_OPS_CREATE(t_wbParse_Velt_GroupCreate)
WB_OPS_CREATE(t_wbParse_Velt_PrivateFeed)
WB_OPS_CREATE(t_wbParse_Velt_PrivateFeedList)
WB_OPS_CREATE(t_wbParse_Velt_PrivateFeeds)
WB_OPS_CREATE(t_wbParse_Velt_PrivateContacter)
WB_OPS_CREATE(t_wbParse_Velt_PrivateContacterList)
WB_OPS_CREATE(t_wbParse_Velt_PrivateContacters)

// ---------------------------------------------------------------- named readers

namespace {
constexpr uint32_t kRoomNameCap = sizeof(t_wbParse_m_room::name);
constexpr uint32_t kRegionNameCap = sizeof(t_wbParse_m_room::regionName);

void ReadRooms(const TiXmlElement* list, wbInlineList<t_wbParse_m_room>* out, const char* item,
               const FieldDesc* fields, uint32_t n) {
  const RecordDesc d = {"t_wbParse_m_room", sizeof(t_wbParse_m_room), false, Scalar::kNone,
                        fields, n};
  detail::ReadCtx ctx = detail::MakeCtx(nullptr);
  void* items = nullptr;
  detail::ReadList(ctx, false, list, item, d, &out->count, &items);
  out->items = static_cast<t_wbParse_m_room*>(items);
}
}  // namespace

void wbReadRoomList(const TiXmlElement* list, wbInlineList<t_wbParse_m_room>* out,
                    const char* idName) {
  if (list == nullptr || out == nullptr) return;
  const FieldDesc fields[] = {
      {FK::kInt, idName != nullptr ? idName : "id", offsetof(t_wbParse_m_room, id), 4, 0,
       nullptr, nullptr, 0},
      {FK::kText, "name", offsetof(t_wbParse_m_room, name), kRoomNameCap, kRoomNameCap - 1,
       nullptr, nullptr, 0},
      {FK::kText, "regionName", offsetof(t_wbParse_m_room, regionName), kRegionNameCap,
       kRegionNameCap - 1, nullptr, nullptr, 0},
  };
  ReadRooms(list, out, "room", fields, 3);
}

void wbReadNamedRoomList(const TiXmlElement* list, wbInlineList<t_wbParse_m_room>* out,
                         const char* itemName, const TWbFieldMap* map) {
  if (list == nullptr || out == nullptr || itemName == nullptr || map == nullptr ||
      map->count <= 0)
    return;
  bool twoNames = map->count == 2 && map->names[0] != nullptr && map->names[1] != nullptr;
  const FieldDesc fields[] = {
      {FK::kInt, twoNames ? map->names[0] : "", offsetof(t_wbParse_m_room, id), 4, 0, nullptr,
       nullptr, 0},
      {FK::kText, twoNames ? map->names[1] : "", offsetof(t_wbParse_m_room, name), kRoomNameCap,
       kRoomNameCap - 1, nullptr, nullptr, 0},
  };
  // Another number of names: the entries are made and stay empty.
  ReadRooms(list, out, itemName, fields, twoNames ? 2 : 0);
}

void wbReadPersonList(const TiXmlElement* list, wbInlineList<t_wbParse_m_person>* out) {
  if (list == nullptr || out == nullptr) return;
  detail::ReadCtx ctx = detail::MakeCtx(nullptr);
  void* items = nullptr;
  detail::ReadList(ctx, false, list, "person", DescOf<t_wbParse_m_person>(), &out->count, &items);
  out->items = static_cast<t_wbParse_m_person*>(items);
}

void wbReadIntList(const TiXmlElement* list, wbInlineList<int32_t>* out) {
  if (list == nullptr || out == nullptr) return;
  detail::ReadCtx ctx = detail::MakeCtx(nullptr);
  void* items = nullptr;
  detail::ReadList(ctx, false, list, "int", DescOf<int32_t>(), &out->count, &items);
  out->items = static_cast<int32_t*>(items);
}

void wbReadNotifyContent(const TiXmlElement* content, void* record, int32_t messageType) {
  const RecordDesc* d = detail::ContentDesc(messageType);
  if (content == nullptr || record == nullptr || d == nullptr) return;
  detail::ReadCtx ctx = detail::MakeCtx(nullptr);
  detail::ReadRecord(ctx, *d, content, record);
}

// ---------------------------------------------------------------- element names

namespace {
const char* const kElementNames[] = {
    // 0
    "notify", "amount", "messageType", "totalNum", "data", "department", "departmentId",
    "departmentName", "fullPath", "parentId", "leaf", "users", "user", "name", "email",
    "mugshot128", "mugshot64", "mugshot40", "personalBriefly", "followersNum",
    // 20
    "fansNum", "friendsNum", "threadNum", "beenFollowed", "beenFollowBoth", "enableMicroBlog",
    "online", "defaultUid", "uid", "e164", "jid", "profile", "userId", "jobTitle", "location",
    "workPhone", "mobilePhone", "birthYear", "birthMonth", "birthDay",
    // 40
    "onlineState", "wbOnline", "tlOnline", "tdOnline", "tpOnline", "tsOnline", "depts", "dept",
    "deptPosition", "totalCount", "entUsers", "entUser", "entName", "entRealName", "cn", "sn",
    "enable", "privileged", "entMail", "subMail",
    // 60
    "jid", "e164", "mobileNum", "extNum", "seat", "brief", "position", "portrait32",
    "portrait40", "portrait64", "portrait128", "portrait256", "password", "enableMicroBlog",
    "enableMeeting", "enableHD", "enableCall", "enableRoam", "microblogAdmin", "meetingAdmin",
    // 80
    "isLikeQuery", "authMode", "sex", "depts", "entConfig", "xmppDomain", "apiUrl",
    "microblogUrl", "webImUrl", "tcpImUrl", "tcpPort", "ulsUrl", "ulsPort", "pageSize",
    "totalCount", "currentPage", "totalPage", "avaCount", "data", "messages",
    // 100
    "pageSize", "totalCount", "currentPage", "totalPage", "avaCount", "data", "privateContacter",
    "count", "privateFeed", "id", "content", "createdAt", "clientType", "sender", "receiver",
    "uid", "name", "email", "mugshot64", "mugshot40",
    // 120
    "beenFollowed", "id", "threadId", "name", "createdBy", "createdAt", "feedCount", "type",
    "userName", "uid", "feedId", "threadId", "pageSize", "totalCount", "currentPage",
    "totalPage", "avaCount", "data", "group", "id",
    // 140
    "uid", "name", "groupBriefly", "createdBy", "createdAt", "groupStatistics", "groupId",
    "feedNum", "memberNum", "groupUid", "topicNum", "pageSize", "totalCount", "currentPage",
    "totalPage", "avaCount", "data", "user", "id", "name",
    // 160
    "email", "mugshot128", "mugshot64", "mugshot40", "personalBriefly", "followersNum",
    "fansNum", "friendsNum", "threadNum", "profile", "userId", "jobTitle", "location",
    "workPhone", "mobilePhone", "birthYear", "birthMonth", "birthDay", "onlineState", "wbOnline",
    // 180
    "tlOnline", "tdOnline", "tpOnline", "tsOnline", "depts", "dept", "departmentId",
    "departmentName", "fullPath", "deptPosition", "beenFollowed", "beenFollowBoth",
    "enableMicroBlog", "online", "defaultUid", "uid", "e164", "jid", "meta", "readFeedId",
    // 200
    "oldestFeedId", "totalCount", "threadMessage", "subjectStyleThread", "replyStyleThread",
    "id", "lastFeedId", "subject", "body", "threadId", "directMessage", "broadcast",
    "systemMessage", "feedType", "createdBy", "createdAt", "clientType", "referencedUserIds",
    "int", "topicIds",
    // 220
    "likeByIds", "attachments", "attachment", "extensionName", "fileName", "fileUrl",
    "pictures", "picture", "picturePreviewUrl", "pictureTinyUrl", "pictureMobileUrl",
    "pictureName", "pictureUrl", "isBookMarked", "hot", "title", "isDelete", "replyNum",
    "replyNoLoadNum", "createLikeTime",
    // 240
    "refReply", "reply", "replies", "feedMessage", "repliedToId", "repliedToBody",
    "repliedToUserId", "relatedData", "relatedUsers", "user", "userId", "userData", "uid",
    "name", "email", "mugshot64", "mugshot40", "beenFollowed", "relatedGroups", "group",
    // 260
    "groupId", "groupData", "relatedTopics", "topic", "topicId", "topicData", "total",
    "relatedData", "relatedRooms", "room", "id", "name", "meetings", "meeting", "subject",
    "startTime", "endTime", "status", "rooms", "int",
};
static_assert(sizeof(kElementNames) / sizeof(kElementNames[0]) == 280, "280 element names");
}  // namespace

const char* wbElementName(int number) {
  unsigned n = static_cast<unsigned>(number);
  return n < 280u ? kElementNames[n] : nullptr;
}

}  // namespace wbParserNS
