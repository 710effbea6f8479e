// Records of the platform's XML replies: fixed layouts with fixed-capacity,
// always NUL-terminated texts, read in one pass from a reply's root element.
//
// Two families:
//  - older (t_wbParse_Velt_*): text capacity = kept length + 10; child
//    records and list records are separate allocations held by pointer, and
//    reading adds the bytes of every record array it requests to *memSize;
//  - meeting (t_wbParse_m_*, t_wbParse_app_*, t_wbParse_monitor_*,
//    t_wbParse_address*): at most capacity - 1 bytes kept; lists are inline
//    (wbInlineList) and reading adds nothing to *memSize.
// Texts are cut at the last whole UTF-8 character that fits.
//
// Ownership: a record owns everything it points to (children, list records,
// item arrays, a notification's content); wbRecordFree releases it all.
// Bounds: one read allocates at most wbGetRecordBudget() bytes in total;
// lists beyond that stay empty (count 0, items null), as on memory exhaustion.
// Thread safety: no shared state besides the budget setting; a record tree
// is built, read and freed by one thread at a time.
#ifndef HTTPLIB_WBPARSERECORDS_H
#define HTTPLIB_WBPARSERECORDS_H

#include <cstdint>

class TiXmlElement;

namespace wbParserNS {

// A list embedded in its record: count items, null when count is 0.
template <class T>
struct wbInlineList {
  int32_t count;
  T* items;
};

// ---------------------------------------------------------------- meeting family

struct t_wbParse_m_room {
  int32_t id;
  char name[266];
  char regionName[60];
};

struct t_wbParse_m_meeting {
  int32_t id;
  char subject[110];
  char startTime[30];
  char endTime[30];
  char organigerStid[74];
  int32_t status;
  int32_t isVideoMeeting;
  int32_t feedbackStatus;
  int32_t regularId;
  wbInlineList<int32_t> rooms;
};

struct t_wbParse_m_person {
  char stId[74];
  char entMail[60];
  char name[266];
  char participateNO[30];
  int32_t isParticipated;
  int32_t participateType;
};

struct t_wbParse_m_meeting_list {
  wbInlineList<t_wbParse_m_room> relatedRooms;
  wbInlineList<t_wbParse_m_meeting> meetings;
};

struct t_wbParse_m_meeting_info {
  int32_t id;
  char subject[110];
  char startTime[30];
  char endTime[30];
  int32_t status;
  char organigerStId[74];
  char organiger[40];
  char organigerMail[60];
  char phoneNO[40];
  char mobilePhone[30];
  char brief[1510];
  int32_t isVideoMeeting;
  char e164[26];            // from "vMeeting"
  char templateId[30];      // from "vMeeting"
  char templateName[74];    // from "vMeeting"
  char password[74];        // from "vMeeting": a secret, never log it
  int32_t shortNO;          // from "vMeeting"
  int32_t state;            // from "vMeeting"
  int32_t isAutoCall;       // from "vMeeting"
  wbInlineList<t_wbParse_m_room> rooms;
  wbInlineList<t_wbParse_m_person> persons;
};

struct t_wbParse_m_regular_info {
  int32_t id;
  char subject[110];
  char startTime[30];
  char endTime[30];
  int32_t status;
  char organiger[40];
  char organigerMail[60];
  char phoneNO[40];
  char mobilePhone[30];
  char brief[1510];
  int32_t isVideoMeeting;
  char startDate[30];
  char endDate[30];
  int32_t repeatType;
  int32_t frequency;
  char weekDays[74];
  wbInlineList<int32_t> meetings;
};

struct t_wbParse_m_room_item {
  int32_t id;
  char name[266];
  char regionName[60];
  char startTime[30];
  char endTime[30];
  int32_t peopleAdmit;
  uint32_t deviceIdMask;  // bit n-1 for device number n (1..32) of "deviceIds"
  int32_t regionId;
};

struct t_wbParse_m_room_list {
  wbInlineList<t_wbParse_m_room_item> rooms;
  int32_t total;
};

struct t_wbParse_m_normal_room_list {
  int32_t start;
  int32_t count;
  wbInlineList<t_wbParse_m_room> data;  // id and name only
};

struct t_wbParse_m_short_rooms {
  wbInlineList<t_wbParse_m_room> rooms;  // id and name only
};

struct t_wbParse_m_room_info {
  int32_t id;
  char name[266];
  int32_t peopleAdmit;
  int32_t area;
  char phoneNO[40];
  int32_t video;
  char e164[26];
  char deviceAdmin[266];
  char adminPhoneNO[40];
  char remark[110];
  uint32_t deviceIdMask;  // 1, 2, 4, 8 for devices 1 to 4
};

struct t_wbParse_m_room_status {
  int32_t meetingRoomID;
  char meetingRoomName[266];
  int32_t status;
};

struct t_wbParse_m_room_lock_result_row {
  int32_t roomId;
  char roomName[266];
  int32_t lock;
};

struct t_wbParse_m_room_lock_result_items {
  wbInlineList<t_wbParse_m_room_lock_result_row> lockdetail;
  int32_t success;
  char meetingFormKey[74];
  char startTime[30];
  char endTime[30];
};

struct t_wbParse_m_region {
  int32_t id;
  char name[266];
};

struct t_wbParse_m_regions {
  wbInlineList<t_wbParse_m_region> regions;
  char companyStid[74];
};

struct t_wbParse_m_template {
  char id[74];
  char name[266];
};

struct t_wbParse_m_templateList {
  wbInlineList<t_wbParse_m_template> templates;
};

struct t_wbParse_m_template_info {
  char id[74];
  char name[266];
  char resolution[74];
  char bandwidth[74];
  wbInlineList<t_wbParse_m_person> persons;
};

// Contents of a notification, by its message type.
struct t_wbParse_m_notify_meeting {  // 102, 103
  int32_t meetingId;
  char subject[110];
  char startTime[30];
  char endTime[30];
  int32_t isVideoMeeting;
  char phoneNO[40];
  char mobilePhone[30];
  char organiger[40];
  char organigerStid[74];
  char beforeSubject[110];
  wbInlineList<t_wbParse_m_room> rooms;  // ids from "roomId"
};

struct t_wbParse_m_notify_brief {  // 104, 108, 109, 115 to 119
  int32_t meetingId;
  char subject[110];
  char startTime[30];
  char endTime[30];
  char organigerStid[74];
};

struct t_wbParse_m_notify_regular {  // 105, 106, 107
  int32_t regularId;
  char organigerStid[74];
};

struct t_wbParse_m_notify_rooms {  // 110
  int32_t meetingId;
  char subject[110];
  char startTime[30];
  char endTime[30];
  char organigerStid[74];
  wbInlineList<t_wbParse_m_room> rooms;  // ids from "id"
};

struct t_wbParse_m_notify_headline {  // 111
  int32_t headline;
};

struct t_wbParse_m_notify_feedback {  // 112
  int32_t meetingId;
  char stId[74];
  int32_t isParticipated;
  int32_t participateType;
  int32_t reasonId;
  int32_t isVideoMeeting;
};

struct t_wbParse_m_notify_room {  // 113, 114
  int32_t roomId;
};

struct t_wbParse_m_notify {
  int32_t id;
  char receiverStId[74];
  int32_t messageType;  // from "messgaeType", as the platform spells it
  char companyStId[74];
  char createTime[30];
  // The content record of the kind messageType selects (102 to 119), else null.
  void* content;
};

struct t_wbParse_m_notifys {
  int32_t count;
  t_wbParse_m_notify* items;
};

struct t_wbParse_app_notify {
  int32_t amount;
  char messageType[74];
};

struct t_wbParse_app_notifys {
  int32_t count;
  t_wbParse_app_notify* items;
};

struct t_wbParse_monitor_device {
  char id[74];
  char name[266];
  char deviceId[74];
  char deviceGUID[74];
  char e164[26];
  char deviceType[74];
  char description[110];
};

struct t_wbParse_monitor_group {
  char id[74];
  char groupId[74];
  char groupName[266];
  char parentId[74];
  char newGroup[74];
  char leaf[74];
  wbInlineList<t_wbParse_monitor_device> devices;
};

struct t_wbParse_monitor_groups {
  int32_t count;
  t_wbParse_monitor_group* items;
};

struct t_wbParse_address {
  char stid[74];
  char name[266];
  char email[60];
  char e164[26];
  char mobileNum[74];
  char extNum[74];
  char jid[74];
};

struct t_wbParse_addressbook {
  int32_t count;
  t_wbParse_address* items;
};

// ---------------------------------------------------------------- older family
// Capacities are the kept lengths plus 10.

struct t_wbParse_Velt_UserProfile {
  char userId[74];
  char jobTitle[70];
  char location[30];
  char workPhone[40];
  char mobilePhone[30];
  int32_t birthYear;
  int32_t birthMonth;
  int32_t birthDay;
};

struct t_wbParse_Velt_OnlineState {
  char wbOnline[20];
  char tlOnline[20];
  char tdOnline[20];
  char tpOnline[20];
  char tsOnline[20];
};

struct t_wbParse_Velt_Dept {
  int32_t departmentId;
  char departmentName[210];
  char fullPath[1010];
  char deptPosition[110];
};

struct t_wbParse_Velt_Depts {
  int32_t count;
  t_wbParse_Velt_Dept* items;
};

struct t_wbParse_Velt_User {
  char id[74];
  char name[266];
  char email[60];
  char mugshot128[266];
  char mugshot64[266];
  char mugshot40[266];
  char personalBriefly[220];
  int32_t followersNum;
  int32_t fansNum;
  int32_t friendsNum;
  int32_t threadNum;
  t_wbParse_Velt_UserProfile* profile;
  char beenFollowed[15];
  char beenFollowBoth[15];
  char enableMicroBlog[15];
  char online[15];
  char defaultUid[40];
  char uid[40];
  char e164[26];
  char jid[74];
  t_wbParse_Velt_OnlineState* onlineState;
  t_wbParse_Velt_Depts* depts;
};

struct t_wbParse_Velt_UserList {
  int32_t count;
  t_wbParse_Velt_User* items;
};

struct t_wbParse_Velt_Department {
  int32_t departmentId;
  char departmentName[210];
  char fullPath[1010];
  int32_t parentId;
  char leaf[15];
  t_wbParse_Velt_UserList* users;
};

struct t_wbParse_Velt_Departments {
  int32_t count;
  t_wbParse_Velt_Department* items;
};

struct t_wbParse_Velt_searchDepartment {
  int32_t totalNum;
  t_wbParse_Velt_Departments* data;
};

struct t_wbParse_Velt_searchUser {
  int32_t totalNum;
  t_wbParse_Velt_UserList* data;
};

struct t_wbParse_Velt_Users {
  int32_t pageSize;
  int32_t totalCount;
  int32_t currentPage;
  int32_t totalPage;
  int32_t avaCount;
  t_wbParse_Velt_UserList* data;
};

struct t_wbParse_Velt_EntUser {
  char stid[74];
  char companyStid[74];
  char entName[110];
  char entRealName[110];
  char cn[70];
  char sn[70];
  char enable[15];
  char privileged[15];
  char entMail[110];
  char subMail[110];
  char e164[26];
  char jid[74];
  char mobileNum[40];
  char extNum[40];
  char seat[40];
  char brief[230];
  char position[40];
  char portrait32[266];
  char portrait40[266];
  char portrait64[266];
  char portrait128[266];
  char portrait256[266];
  char password[50];  // a secret, never log it
  char enableMicroBlog[15];
  char enableMeeting[15];
  char enableHD[15];
  char enableCall[15];
  char enableRoam[15];
  char microblogAdmin[15];
  char meetingAdmin[15];
  char isLikeQuery[15];
  char authMode[15];
  char sex[15];
  char enableSatellite[15];
  char enableSatelliteP2P[15];
  int32_t limited;
  t_wbParse_Velt_Depts* depts;
};

struct t_wbParse_Velt_EntUsers {
  int32_t count;
  t_wbParse_Velt_EntUser* items;
};

struct t_wbParse_Velt_Page {
  int32_t totalCount;
  t_wbParse_Velt_EntUsers* entUsers;
};

struct t_wbParse_Velt_EntConfig {
  char xmppDomain[40];
  char apiUrl[110];
  char microblogUrl[110];
  char webImUrl[110];
  char tcpImUrl[110];
  char tcpPort[20];
  char ulsUrl[110];
  char ulsPort[20];
};

struct t_wbParse_Velt_Result {
  t_wbParse_Velt_EntUser* entUser;
  t_wbParse_Velt_EntConfig* entConfig;
};

struct t_wbParse_Velt_Notify {
  int32_t amount;
  char messageType[40];
};

struct t_wbParse_Velt_Notifies {
  int32_t count;
  t_wbParse_Velt_Notify* items;
};

// Feed, group and private-message records. Decimal fields hold a 64-bit
// number written in decimal.

struct t_wbParse_Velt_IdList {
  int32_t count;
  int64_t* items;
};

struct t_wbParse_Velt_FeedUser {
  char id[74];
  char uid[40];
  char name[266];
  char email[60];
  char mugshot64[266];
  char mugshot40[266];
  char beenFollowed[15];
};

struct t_wbParse_Velt_Picture {
  char extensionName[20];
  char picturePreviewUrl[266];
  char pictureTinyUrl[266];
  char pictureMobileUrl[266];
  char pictureName[266];
  char pictureUrl[266];
  char pictureTinyMobileUrl[266];
  char pictureLargeMobileUrl[266];
};

struct t_wbParse_Velt_PictureList {
  int32_t count;
  t_wbParse_Velt_Picture* items;
};

struct t_wbParse_Velt_Attachment {
  char extensionName[20];
  char fileName[266];
  char fileUrl[266];
};

struct t_wbParse_Velt_AttachmentList {
  int32_t count;
  t_wbParse_Velt_Attachment* items;
};

struct t_wbParse_Velt_SubjectFeed {
  char id[74];  // decimal
  char body[1510];
  char threadId[20];  // decimal
  char directMessage[15];
  char broadcast[15];
  char systemMessage[15];
  char feedType[20];
  char createdBy[74];
  char createdAt[30];
  char clientType[40];
  t_wbParse_Velt_IdList* referencedUserIds;
  t_wbParse_Velt_IdList* topicIds;
  t_wbParse_Velt_IdList* likeByIds;
  t_wbParse_Velt_PictureList* pictures;
  t_wbParse_Velt_AttachmentList* attachments;
  char isBookMarked[15];
  char hot[20];  // decimal
  char title[160];
  char isDelete[15];
  char replyNum[15];        // decimal
  char replyNoLoadNum[15];  // decimal
  char createLikeTime[42];
};

struct t_wbParse_Velt_FeedMessage {
  char id[74];  // decimal
  char body[1510];
  char threadId[20];     // decimal
  char repliedToId[20];  // decimal
  char repliedToBody[1510];
  char repliedToUserId[74];
  char directMessage[15];
  char broadcast[15];
  char systemMessage[15];
  char feedType[20];
  char createdBy[74];
  char createdAt[30];
  char clientType[40];
  t_wbParse_Velt_IdList* referencedUserIds;
  t_wbParse_Velt_IdList* topicIds;
  t_wbParse_Velt_IdList* likeByIds;
  t_wbParse_Velt_PictureList* pictures;
  t_wbParse_Velt_AttachmentList* attachments;
  char isBookMarked[15];
  char hot[20];  // decimal
  char isDelete[15];
  char createLikeTime[42];
};

struct t_wbParse_Velt_ReplyFeed {
  char id[74];  // decimal
  char body[1510];
  char threadId[20];     // decimal
  char repliedToId[20];  // decimal
  char directMessage[15];
  char broadcast[15];
  char systemMessage[15];
  char feedType[20];
  char createdBy[74];
  char createdAt[30];
  char clientType[40];
  t_wbParse_Velt_IdList* referencedUserIds;
  t_wbParse_Velt_IdList* topicIds;
  t_wbParse_Velt_IdList* likeByIds;
  t_wbParse_Velt_PictureList* pictures;
  t_wbParse_Velt_AttachmentList* attachments;
  char isBookMarked[15];
  char hot[20];  // decimal
  char isDelete[15];
};

struct t_wbParse_Velt_FeedMessageList {
  int32_t count;
  t_wbParse_Velt_FeedMessage* items;
};

struct t_wbParse_Velt_SubjectThread {
  char id[74];          // decimal
  char lastFeedId[20];  // decimal
  t_wbParse_Velt_SubjectFeed* subject;
  t_wbParse_Velt_FeedMessageList* replies;
};

struct t_wbParse_Velt_ReplyThread {
  char id[74];          // decimal
  char lastFeedId[20];  // decimal
  t_wbParse_Velt_SubjectFeed* subject;
  t_wbParse_Velt_ReplyFeed* refReply;
  t_wbParse_Velt_ReplyFeed* reply;
  char createLikeTime[32];  // kept 30
};

struct t_wbParse_Velt_ThreadMessage {
  wbInlineList<t_wbParse_Velt_SubjectThread> subjectStyleThread;
  wbInlineList<t_wbParse_Velt_ReplyThread> replyStyleThread;
};

struct t_wbParse_Velt_Meta {
  char readFeedId[20];    // decimal
  char oldestFeedId[20];  // decimal
  char totalCount[20];    // decimal
};

struct t_wbParse_Velt_RelatedUser {
  char userId[74];
  t_wbParse_Velt_FeedUser* userData;
};

struct t_wbParse_Velt_GroupData {
  char id[74];  // decimal
  char uid[40];
  char name[266];
  char mugshot64[266];
  char mugshot40[266];
};

struct t_wbParse_Velt_RelatedGroup {
  char groupId[24];  // decimal
  t_wbParse_Velt_GroupData* groupData;
};

struct t_wbParse_Velt_TopicData {
  char id[74];  // decimal
  char name[266];
};

struct t_wbParse_Velt_RelatedTopic {
  char topicId[24];  // decimal
  t_wbParse_Velt_TopicData* topicData;
};

struct t_wbParse_Velt_RelatedUserList {
  int32_t count;
  t_wbParse_Velt_RelatedUser* items;
};

struct t_wbParse_Velt_RelatedGroupList {
  int32_t count;
  t_wbParse_Velt_RelatedGroup* items;
};

struct t_wbParse_Velt_RelatedTopicList {
  int32_t count;
  t_wbParse_Velt_RelatedTopic* items;
};

struct t_wbParse_Velt_RelatedData {
  t_wbParse_Velt_RelatedUserList* relatedUsers;
  t_wbParse_Velt_RelatedGroupList* relatedGroups;
  t_wbParse_Velt_RelatedTopicList* relatedTopics;
};

struct t_wbParse_Velt_Messages {
  t_wbParse_Velt_Meta* meta;
  t_wbParse_Velt_ThreadMessage* threadMessage;
  t_wbParse_Velt_RelatedData* relatedData;
};

struct t_wbParse_Velt_LikePageData {
  t_wbParse_Velt_Messages* messages;
};

struct t_wbParse_Velt_Like_Page {
  int32_t pageSize;
  int32_t totalCount;
  int32_t currentPage;
  int32_t totalPage;
  int32_t avaCount;
  t_wbParse_Velt_LikePageData* data;
};

struct t_wbParse_Velt_Topic {
  char id[74];
  char threadId[20];
  char name[266];
  char createdBy[74];
  char createdAt[30];
  char feedCount[20];
  char type[30];
};

struct t_wbParse_Velt_Like {
  char userName[70];
  char uid[40];
  char feedId[20];
  char threadId[20];
};

struct t_wbParse_Velt_GroupStatistics {
  char groupId[20];
  int32_t feedNum;
  int32_t memberNum;
  char groupUid[30];
  int32_t topicNum;
};

struct t_wbParse_Velt_Group {
  char id[74];
  char uid[40];
  char name[266];
  char groupBriefly[210];
  char createdBy[74];
  char createdAt[30];
  t_wbParse_Velt_GroupStatistics* groupStatistics;
};

struct t_wbParse_Velt_GroupList {
  int32_t count;
  t_wbParse_Velt_Group* items;
};

struct t_wbParse_Velt_Groups {
  int32_t pageSize;
  int32_t totalCount;
  int32_t currentPage;
  int32_t totalPage;
  int32_t avaCount;
  t_wbParse_Velt_GroupList* data;
};

struct t_wbParse_Velt_GroupCreate {
  char uid[40];
  char name[266];
  char groupBriefly[210];
};

struct t_wbParse_Velt_PrivateFeed {
  char id[74];
  char content[910];
  char createdAt[30];
  char clientType[40];
  t_wbParse_Velt_FeedUser* sender;
  t_wbParse_Velt_FeedUser* receiver;
};

struct t_wbParse_Velt_PrivateFeedList {
  int32_t count;
  t_wbParse_Velt_PrivateFeed* items;
};

struct t_wbParse_Velt_PrivateFeeds {
  int32_t pageSize;
  int32_t totalCount;
  int32_t currentPage;
  int32_t totalPage;
  int32_t avaCount;
  t_wbParse_Velt_PrivateFeedList* data;
};

struct t_wbParse_Velt_PrivateContacter {
  t_wbParse_Velt_PrivateFeed* privateFeed;
  int32_t count;
};

struct t_wbParse_Velt_PrivateContacterList {
  int32_t count;
  t_wbParse_Velt_PrivateContacter* items;
};

struct t_wbParse_Velt_PrivateContacters {
  int32_t pageSize;
  int32_t totalCount;
  int32_t currentPage;
  int32_t totalPage;
  int32_t avaCount;
  t_wbParse_Velt_PrivateContacterList* data;
};

// The platform's XML error reply (malloc'ed).
struct t_wbParse_ErrorReply {
  char request[265];
  char error[42];
  char codeText[26];
  int32_t code;
  uint32_t params[4];  // 0 from the parser
};

// ---------------------------------------------------------------- operations
// For every record type T above (and int32_t / int64_t list items):
//  wbRecordAlloc<T>(count): count zeroed records (calloc), null when count < 1
//    or memory is exhausted; release with wbRecordFree.
//  wbRecordFree(array, count): frees what each record owns, then the array;
//    null does nothing.
//  wbRecordRead(element, record, memSize): fills the record from the element;
//    null element or record does nothing; memSize may be null.
//  wbRecordCreate<T>(element, memSize): older family and the error reply
//    only: one record read from the element, its size added to *memSize;
//    null for a null element or when it cannot be allocated.
template <class T>
T* wbRecordAlloc(int32_t count);
template <class T>
void wbRecordFree(T* array, int32_t count);
template <class T>
void wbRecordRead(const TiXmlElement* e, T* record, uint64_t* memSize = nullptr);
template <class T>
T* wbRecordCreate(const TiXmlElement* e, uint64_t* memSize);

// The error reply owns nothing: its free releases the array alone.
template <>
t_wbParse_ErrorReply* wbRecordAlloc<t_wbParse_ErrorReply>(int32_t count);
template <>
void wbRecordFree<t_wbParse_ErrorReply>(t_wbParse_ErrorReply* array, int32_t count);
template <>
void wbRecordRead<t_wbParse_ErrorReply>(const TiXmlElement* e, t_wbParse_ErrorReply* record,
                                        uint64_t* memSize);

// Element names by number (0 to 279); null outside.
const char* wbElementName(int number);

// The "room" children of a list element as rooms, ids from idName (null
// means "id").
void wbReadRoomList(const TiXmlElement* list, wbInlineList<t_wbParse_m_room>* out,
                    const char* idName);
void wbReadPersonList(const TiXmlElement* list, wbInlineList<t_wbParse_m_person>* out);
// The "int" children of a list element, each one's own text as a number.
void wbReadIntList(const TiXmlElement* list, wbInlineList<int32_t>* out);

// Element names for the rooms of wbReadNamedRoomList: exactly two names (the
// id's, then the name's) fill the entries; another count leaves them empty.
struct TWbFieldMap {
  const char* names[16];
  int32_t count;
};
void wbReadNamedRoomList(const TiXmlElement* list, wbInlineList<t_wbParse_m_room>* out,
                         const char* itemName, const TWbFieldMap* map);

// Fills a content record of the kind for messageType (102 to 119) from the
// children of the content element; other types, null element or record: nothing.
void wbReadNotifyContent(const TiXmlElement* content, void* record, int32_t messageType);

// Upper bound of the bytes one read may allocate (default 256 MiB): a small
// reply cannot make us allocate gigabytes of fixed-size records.
void wbSetRecordBudget(uint64_t bytes);
uint64_t wbGetRecordBudget();

}  // namespace wbParserNS

#endif  // HTTPLIB_WBPARSERECORDS_H
