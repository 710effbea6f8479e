// The URL table: every API id as one row of data, and the one builder that
// walks a row.
#include "wbsdk/wb_urltable.h"

#include <oauth.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/percent_encoding.h"
#include "httplib/loHttpUtil.h"
#include "httplib/loTextConv.h"
#include "httplib/wbSdk.h"

namespace wbsdk {
namespace {

#define WB_FIELD(T, f) static_cast<uint16_t>(offsetof(T, f))
#define WB_WIDTH(T, f) static_cast<uint16_t>(sizeof(static_cast<T*>(nullptr)->f))
#define TOKEN {"?account_token", ItemKind::Token, 0, 0, -1, 0, 0}
#define KEY(name) {name, ItemKind::Key, 0, 0, -1, 0, 0}
#define SECRET(name) {name, ItemKind::Secret, 0, 0, -1, 0, 0}
#define ITEM(kind, T, f) {"&" #f, ItemKind::kind, WB_FIELD(T, f), WB_WIDTH(T, f), -1, 0, 0}
#define NAMED(name, kind, T, f) {name, ItemKind::kind, WB_FIELD(T, f), WB_WIDTH(T, f), -1, 0, 0}
#define SINCE_MAX(T) \
  {"&since_id", ItemKind::SinceMax, WB_FIELD(T, since_id), 0, -1, 0, WB_FIELD(T, max_id)}
#define GATED(kind, T, f, bit) \
  {"&" #f, ItemKind::kind, WB_FIELD(T, f), WB_WIDTH(T, f), bit, WB_FIELD(T, fields), 0}
#define MASK(name, T, f, bits) {name, ItemKind::MaskList, WB_FIELD(T, f), bits, -1, 0, 0}
// Runs of items that several APIs share, in their order on the query.
#define TIMELINE(T) \
  SINCE_MAX(T), ITEM(Num32, T, count), ITEM(Num32, T, reply_count), ITEM(Num32, T, reply_style)
#define PAGE(T) ITEM(Pos32, T, current_page), ITEM(Pos32, T, page_size)
#define COUNT_START_ORDER(T) ITEM(Num32, T, count), ITEM(Num32, T, start), ITEM(Num32, T, order)
#define START_COUNT_ORDER(T) ITEM(Num32, T, start), ITEM(Num32, T, count), ITEM(Num32, T, order)
#define TIMES(T) ITEM(Text, T, startTime), ITEM(Text, T, endTime)

const TWbApiItem kTokenOnly[] = {TOKEN};
const TWbApiItem kConsumer[] = {KEY("?oauth_consumer_key"), SECRET("&oauth_consumer_secret")};
const TWbApiItem kLogin[] = {TOKEN, ITEM(Text, TWbSdkLoginParams, username),
                             ITEM(Text, TWbSdkLoginParams, password)};
const TWbApiItem kTimeline[] = {TOKEN, TIMELINE(TWbSdkTimelineParams)};
const TWbApiItem kUserTimeline[] = {TOKEN, ITEM(Text, TWbSdkUserTimelineParams, uid),
                                    TIMELINE(TWbSdkUserTimelineParams)};
const TWbApiItem kComments[] = {TOKEN, ITEM(Num64, TWbSdkCommentsParams, thread_id),
                                SINCE_MAX(TWbSdkCommentsParams),
                                ITEM(Num32, TWbSdkCommentsParams, count),
                                ITEM(Num32, TWbSdkCommentsParams, reply_style)};
const TWbApiItem kUpdate[] = {TOKEN, ITEM(Text, TWbSdkUpdateParams, status),
                              ITEM(Pos64, TWbSdkUpdateParams, group_id)};
const TWbApiItem kReply[] = {TOKEN, ITEM(Num64, TWbSdkReplyParams, thread_id),
                             ITEM(Num64, TWbSdkReplyParams, reply_id),
                             ITEM(Text, TWbSdkReplyParams, comment)};
const TWbApiItem kUid[] = {TOKEN, ITEM(Text, TWbSdkUidParams, uid)};
const TWbApiItem kGroupTimeline[] = {TOKEN, ITEM(Num64, TWbSdkGroupTimelineParams, group_id),
                                     TIMELINE(TWbSdkGroupTimelineParams)};
const TWbApiItem kTopicTimeline[] = {TOKEN, ITEM(Num64, TWbSdkTopicTimelineParams, topic_id),
                                     TIMELINE(TWbSdkTopicTimelineParams)};
const TWbApiItem kPageKey[] = {TOKEN, PAGE(TWbSdkPageKeyParams),
                               ITEM(Text, TWbSdkPageKeyParams, key)};
const TWbApiItem kUidPageKey[] = {TOKEN, ITEM(Text, TWbSdkUidPageKeyParams, uid),
                                  PAGE(TWbSdkUidPageKeyParams),
                                  ITEM(Text, TWbSdkUidPageKeyParams, key)};
const TWbApiItem kThread[] = {TOKEN, ITEM(Num64, TWbSdkThreadParams, thread_id)};
const TWbApiItem kTopicCreate[] = {TOKEN, ITEM(Num64, TWbSdkTopicCreateParams, thread_id),
                                   ITEM(Text, TWbSdkTopicCreateParams, topic_name)};
const TWbApiItem kTopicDestroy[] = {TOKEN, ITEM(Num64, TWbSdkTopicDestroyParams, thread_id),
                                    ITEM(Num64, TWbSdkTopicDestroyParams, topic_id)};
const TWbApiItem kLike[] = {TOKEN, ITEM(Num64, TWbSdkLikeParams, thread_id),
                            ITEM(Num64, TWbSdkLikeParams, feed_id)};
const TWbApiItem kGroupCreate[] = {TOKEN, ITEM(Text, TWbSdkGroupCreateParams, group_name),
                                   ITEM(Text, TWbSdkGroupCreateParams, group_briefly)};
const TWbApiItem kGroupId[] = {TOKEN, ITEM(Text, TWbSdkGroupIdParams, guid)};
const TWbApiItem kPage[] = {TOKEN, PAGE(TWbSdkPageParams)};
const TWbApiItem kPageUid[] = {TOKEN, PAGE(TWbSdkPageUidParams),
                               ITEM(Text, TWbSdkPageUidParams, uid)};
const TWbApiItem kPrivateMessage[] = {TOKEN, ITEM(Text, TWbSdkPrivateMessageParams, uid),
                                      ITEM(Text, TWbSdkPrivateMessageParams, body)};
const TWbApiItem kId[] = {TOKEN, ITEM(Num64, TWbSdkIdParams, id)};
const TWbApiItem kValidate[] = {KEY("?oauth_consumer_key"), SECRET("&oauth_consumer_secret"),
                                ITEM(Text, TWbSdkValidateAccountParams, username),
                                ITEM(Text, TWbSdkValidateAccountParams, password),
                                ITEM(Text, TWbSdkValidateAccountParams, deviceType),
                                ITEM(Text, TWbSdkValidateAccountParams, apiHost)};
const TWbApiItem kUsername[] = {TOKEN, ITEM(Text, TWbSdkUsernameParams, username)};
const TWbApiItem kAccountInfo[] = {TOKEN, ITEM(Text, TWbSdkAccountInfoParams, username),
                                   GATED(Text, TWbSdkAccountInfoParams, mobileNum, 0),
                                   GATED(Text, TWbSdkAccountInfoParams, extNum, 1),
                                   GATED(Text, TWbSdkAccountInfoParams, seat, 2),
                                   GATED(Text, TWbSdkAccountInfoParams, position, 3),
                                   GATED(Text, TWbSdkAccountInfoParams, brief, 4),
                                   GATED(Num32, TWbSdkAccountInfoParams, sex, 5),
                                   GATED(Text, TWbSdkAccountInfoParams, name, 6)};
const TWbApiItem kPassword[] = {TOKEN, ITEM(Text, TWbSdkPasswordParams, username),
                                ITEM(Text, TWbSdkPasswordParams, oldPassword),
                                ITEM(Text, TWbSdkPasswordParams, newPassword)};
const TWbApiItem kDepartmentPos[] = {TOKEN, ITEM(Pos32, TWbSdkDepartmentParams, department_id)};
const TWbApiItem kDepartment[] = {TOKEN, ITEM(Num32, TWbSdkDepartmentParams, department_id)};
const TWbApiItem kDepartmentName[] = {TOKEN,
                                      ITEM(Text, TWbSdkDepartmentNameParams, department_name)};
const TWbApiItem kUserName[] = {TOKEN, ITEM(Text, TWbSdkUserNameParams, user_name)};
const TWbApiItem kUserIds[] = {TOKEN, ITEM(Text, TWbSdkUserIdsParams, user_ids)};
const TWbApiItem kUsernames[] = {TOKEN, ITEM(Text, TWbSdkUsernamesParams, usernames)};
const TWbApiItem kPortrait[] = {TOKEN, ITEM(Num32, TWbSdkPortraitParams, x1),
                                ITEM(Num32, TWbSdkPortraitParams, y1),
                                ITEM(Num32, TWbSdkPortraitParams, width),
                                ITEM(Num32, TWbSdkPortraitParams, height)};
const TWbApiItem kUpload[] = {TOKEN, ITEM(TextPct, TWbSdkUploadParams, status)};
const TWbApiItem kFeed[] = {TOKEN, ITEM(Num64, TWbSdkFeedParams, feed_id)};
const TWbApiItem kEmail[] = {TOKEN, ITEM(Text, TWbSdkEmailParams, email)};
const TWbApiItem kBrief[] = {TOKEN, ITEM(Text, TWbSdkBriefParams, username),
                             ITEM(Text, TWbSdkBriefParams, brief)};
const TWbApiItem kAccountList[] = {TOKEN, ITEM(Text, TWbSdkAccountListParams, username),
                                   ITEM(Text, TWbSdkAccountListParams, name),
                                   ITEM(Num32, TWbSdkAccountListParams, startRow),
                                   ITEM(Num32, TWbSdkAccountListParams, pageSize)};
const TWbApiItem kMail[] = {TOKEN, ITEM(Text, TWbSdkMailParams, mail)};
const TWbApiItem kLikeQuery[] = {TOKEN, ITEM(Text, TWbSdkLikeQueryParams, jid),
                                 ITEM(Num32, TWbSdkLikeQueryParams, isLikeQuery)};
const TWbApiItem kAuthMode[] = {TOKEN, ITEM(Text, TWbSdkAuthModeParams, jid),
                                ITEM(Num32, TWbSdkAuthModeParams, authMode)};
const TWbApiItem kConditionQuery[] = {TOKEN, ITEM(Num32, TWbSdkConditionQueryParams, inEnt),
                                      ITEM(Text, TWbSdkConditionQueryParams, email),
                                      ITEM(Text, TWbSdkConditionQueryParams, e164),
                                      ITEM(Text, TWbSdkConditionQueryParams, name),
                                      ITEM(Text, TWbSdkConditionQueryParams, mobilePhone),
                                      ITEM(Num32, TWbSdkConditionQueryParams, startRow),
                                      ITEM(Num32, TWbSdkConditionQueryParams, pageSize)};
const TWbApiItem kMeetingList[] = {TOKEN, ITEM(Text, TWbSdkMeetingListParams, startDay),
                                   ITEM(Text, TWbSdkMeetingListParams, endDay),
                                   ITEM(Num32, TWbSdkMeetingListParams, isConfirm),
                                   COUNT_START_ORDER(TWbSdkMeetingListParams)};
const TWbApiItem kMeetingId[] = {TOKEN, ITEM(Num32, TWbSdkMeetingIdParams, meetingId)};
const TWbApiItem kRoomMeetingList[] = {TOKEN, TIMES(TWbSdkRoomMeetingListParams),
                                       COUNT_START_ORDER(TWbSdkRoomMeetingListParams),
                                       ITEM(Num32, TWbSdkRoomMeetingListParams, meetingRoomId)};
const TWbApiItem kUserMeetingList[] = {TOKEN, TIMES(TWbSdkUserMeetingListParams),
                                       COUNT_START_ORDER(TWbSdkUserMeetingListParams),
                                       ITEM(Text, TWbSdkUserMeetingListParams, stId)};
const TWbApiItem kFeedback[] = {TOKEN, ITEM(Num32, TWbSdkFeedbackParams, meetingId),
                                ITEM(Num32, TWbSdkFeedbackParams, accept),
                                ITEM(Num32, TWbSdkFeedbackParams, joinType),
                                ITEM(Text, TWbSdkFeedbackParams, participateNO),
                                ITEM(Num32, TWbSdkFeedbackParams, reasonId)};
const TWbApiItem kTimeRange[] = {TOKEN, TIMES(TWbSdkTimeRangeParams)};
const TWbApiItem kRange[] = {TOKEN, START_COUNT_ORDER(TWbSdkRangeParams)};
const TWbApiItem kRoomId[] = {TOKEN, ITEM(Num32, TWbSdkRoomIdParams, meetingRoomId)};
const TWbApiItem kRoomName[] = {TOKEN, START_COUNT_ORDER(TWbSdkRoomNameParams),
                                ITEM(Text, TWbSdkRoomNameParams, meetingRoomName)};
const TWbApiItem kRoomSearch[] = {TOKEN, START_COUNT_ORDER(TWbSdkRoomSearchParams),
                                  ITEM(Num32, TWbSdkRoomSearchParams, peopleAdmit),
                                  MASK("&deviceIds", TWbSdkRoomSearchParams, deviceTypes, 4)};
const TWbApiItem kTemplateId[] = {TOKEN, ITEM(Text, TWbSdkTemplateIdParams, id)};
const TWbApiItem kNotifyAdd[] = {TOKEN, ITEM(Num32, TWbSdkNotifyAddParams, meetingId),
                                 MASK("&noticeTypes", TWbSdkNotifyAddParams, noticeTypes, 2),
                                 ITEM(Pos32, TWbSdkNotifyAddParams, titleType)};
const TWbApiItem kRoomLock[] = {TOKEN, ITEM(Num32, TWbSdkRoomLockParams, meetingRoomId),
                                ITEM(TextAscii, TWbSdkRoomLockParams, startTime),
                                ITEM(TextAscii, TWbSdkRoomLockParams, endTime)};
const TWbApiItem kNotifyList[] = {TOKEN, ITEM(Num32, TWbSdkNotifyListParams, notifyId),
                                  ITEM(Num32, TWbSdkNotifyListParams, messageType)};
const TWbApiItem kNotifyId[] = {TOKEN, ITEM(Num32, TWbSdkNotifyIdParams, notifyId)};
const TWbApiItem kFormKey[] = {TOKEN, ITEM(Text, TWbSdkFormKeyParams, meetingFormKey)};
const TWbApiItem kRegularId[] = {TOKEN, ITEM(Num32, TWbSdkRegularIdParams, id)};

constexpr int G = 0;
constexpr int P = 2;
constexpr int F = 3;
#define ROW(id, path, m, T, items) {id, path, m, sizeof(T), items, sizeof(items) / sizeof(items[0]), ApiSpecial::None}

const TWbApiRow kRows[] = {
    {1, nullptr, G, sizeof(TWbSdkNoParams), nullptr, 0, ApiSpecial::None},
    ROW(2, "/api/accountToken", P, TWbSdkNoParams, kConsumer),
    ROW(3, "/tsoapi/accountToken", P, TWbSdkNoParams, kConsumer),
    ROW(4, "/api/login", P, TWbSdkLoginParams, kLogin),
    ROW(5, "/tsoapi/login", P, TWbSdkLoginParams, kLogin),
    ROW(6, "/tsoapi/messages/friends/t_data", G, TWbSdkTimelineParams, kTimeline),
    ROW(7, "/tsoapi/messages/user/t_data", G, TWbSdkUserTimelineParams, kUserTimeline),
    ROW(8, "/tsoapi/messages/user/all/t_data", G, TWbSdkUserTimelineParams, kUserTimeline),
    ROW(9, "/tsoapi/messages/comments/show", G, TWbSdkCommentsParams, kComments),
    ROW(10, "/tsoapi/messages/update", P, TWbSdkUpdateParams, kUpdate),
    ROW(11, "/tsoapi/messages/reply", P, TWbSdkReplyParams, kReply),
    ROW(12, "/tsoapi/users/show", G, TWbSdkUidParams, kUid),
    ROW(13, "/tsoapi/messages/company/public_t_data", G, TWbSdkTimelineParams, kTimeline),
    ROW(14, "/tsoapi/messages/groups/t_data", G, TWbSdkGroupTimelineParams, kGroupTimeline),
    ROW(15, "/tsoapi/messages/mentions/t_data", G, TWbSdkTimelineParams, kTimeline),
    ROW(16, "/tsoapi/messages/replies/t_data", G, TWbSdkTimelineParams, kTimeline),
    ROW(17, "/tsoapi/messages/likes/t_data", G, TWbSdkUserTimelineParams, kUserTimeline),
    ROW(18, "/tsoapi/messages/favorites/t_data", G, TWbSdkTimelineParams, kTimeline),
    ROW(19, "/tsoapi/messages/topics/t_data", G, TWbSdkTopicTimelineParams, kTopicTimeline),
    ROW(20, "/tsoapi/friendship/company", G, TWbSdkPageKeyParams, kPageKey),
    ROW(21, "/tsoapi/friendship/attention", G, TWbSdkUidPageKeyParams, kUidPageKey),
    ROW(22, "/tsoapi/friendship/followers", G, TWbSdkUidPageKeyParams, kUidPageKey),
    ROW(23, "/tsoapi/friendship/friends", G, TWbSdkUidPageKeyParams, kUidPageKey),
    ROW(24, "/tsoapi/friendship/create", P, TWbSdkUidParams, kUid),
    ROW(25, "/tsoapi/friendship/destroy", P, TWbSdkUidParams, kUid),
    ROW(26, "/tsoapi/favorites/create", P, TWbSdkThreadParams, kThread),
    ROW(27, "/tsoapi/favorites/destroy", P, TWbSdkThreadParams, kThread),
    ROW(28, "/tsoapi/topic/create", P, TWbSdkTopicCreateParams, kTopicCreate),
    ROW(29, "/tsoapi/topic/destroy", P, TWbSdkTopicDestroyParams, kTopicDestroy),
    ROW(30, "/tsoapi/like/create", P, TWbSdkLikeParams, kLike),
    ROW(31, "/tsoapi/like/destroy", P, TWbSdkLikeParams, kLike),
    ROW(32, "/tsoapi/group/user", G, TWbSdkPageKeyParams, kPageKey),
    ROW(33, "/tsoapi/group/all", G, TWbSdkPageKeyParams, kPageKey),
    ROW(34, "/tsoapi/group/create", P, TWbSdkGroupCreateParams, kGroupCreate),
    ROW(35, "/tsoapi/group/join", P, TWbSdkGroupIdParams, kGroupId),
    ROW(36, "/tsoapi/group/quit", P, TWbSdkGroupIdParams, kGroupId),
    ROW(37, "/tsoapi/privateMessage/list", G, TWbSdkPageParams, kPage),
    ROW(38, "/tsoapi/privateMessage/user", G, TWbSdkPageUidParams, kPageUid),
    ROW(39, "/tsoapi/privateMessage/send", P, TWbSdkPrivateMessageParams, kPrivateMessage),
    ROW(40, "/tsoapi/privateMessage/delete", P, TWbSdkIdParams, kId),
    ROW(41, "/api/ams/validateClientAccount", P, TWbSdkValidateAccountParams, kValidate),
    ROW(42, "/api/ams/getAccountInfo", P, TWbSdkUsernameParams, kUsername),
    ROW(43, "/api/ams/updateAccountInfo", P, TWbSdkAccountInfoParams, kAccountInfo),
    ROW(44, "/api/ams/updatePassword", P, TWbSdkPasswordParams, kPassword),
    ROW(45, "/api/department/all", G, TWbSdkNoParams, kTokenOnly),
    ROW(46, "/api/department/company", G, TWbSdkDepartmentParams, kDepartmentPos),
    ROW(47, "/api/department/user", G, TWbSdkDepartmentParams, kDepartment),
    ROW(48, "/api/department/allUser", G, TWbSdkDepartmentParams, kDepartment),
    ROW(49, "/api/department/searchDepartment", G, TWbSdkDepartmentNameParams, kDepartmentName),
    ROW(50, "/api/department/searchUser", G, TWbSdkUserNameParams, kUserName),
    ROW(51, "/api/department/department/userOnline", G, TWbSdkDepartmentParams, kDepartment),
    ROW(52, "/api/department/userOnline", G, TWbSdkUserIdsParams, kUserIds),
    {53, "", G, sizeof(TWbSdkPictureParams), nullptr, 0, ApiSpecial::Picture},
    ROW(54, "/api/ams/batchGetAccountInfo", P, TWbSdkUsernamesParams, kUsernames),
    ROW(55, "/api5/users/confirmPortrait", F, TWbSdkPortraitParams, kPortrait),
    ROW(56, "/api/department/getDepartmentVersion", G, TWbSdkNoParams, kTokenOnly),
    ROW(57, "/tsoapi/messages/upload", F, TWbSdkUploadParams, kUpload),
    ROW(58, "/tsoapi/messages/deleteThread", P, TWbSdkFeedParams, kFeed),
    ROW(59, "/tsoapi/messages/deleteReply", P, TWbSdkFeedParams, kFeed),
    ROW(60, "/tsoapi/notify/getAllNotify", G, TWbSdkNoParams, kTokenOnly),
    ROW(61, "/api/users/keepHeartbeat", P, TWbSdkNoParams, kTokenOnly),
    ROW(62, "/tsoapi/users/keepHeartbeat", P, TWbSdkNoParams, kTokenOnly),
    ROW(63, "/tsoapi/users/getUserByEmail", G, TWbSdkEmailParams, kEmail),
    ROW(64, "/tsoapi/users/getCurrentUser", G, TWbSdkNoParams, kTokenOnly),
    ROW(65, "/tsoapi/messages/getArticleUrl", G, TWbSdkThreadParams, kThread),
    ROW(66, "/api/ams/updateBrief", P, TWbSdkBriefParams, kBrief),
    ROW(67, "/api/ams/listAccountByEntAndSn", P, TWbSdkAccountListParams, kAccountList),
    ROW(68, "/api/ams/password/reset/mail", P, TWbSdkMailParams, kMail),
    ROW(69, "/tsoapi/messages/likesme/t_data", G, TWbSdkPageParams, kPage),
    ROW(70, "/api/ams/setIsLikeQuery", P, TWbSdkLikeQueryParams, kLikeQuery),
    ROW(71, "/api/ams/setAuthMode", P, TWbSdkAuthModeParams, kAuthMode),
    ROW(72, "/api/ams/conditionQueryForPage", P, TWbSdkConditionQueryParams, kConditionQuery),
    ROW(73, "/meetingapi/accountToken", P, TWbSdkNoParams, kConsumer),
    ROW(74, "/meetingapi/login", P, TWbSdkLoginParams, kLogin),
    ROW(75, "/meetingapi/users/keepHeartbeat", P, TWbSdkNoParams, kTokenOnly),
    ROW(76, "/meetingapi/meeting/list", G, TWbSdkMeetingListParams, kMeetingList),
    ROW(77, "/meetingapi/meeting/getById", G, TWbSdkMeetingIdParams, kMeetingId),
    ROW(78, "/meetingapi/meeting/listByRoom", G, TWbSdkRoomMeetingListParams, kRoomMeetingList),
    ROW(79, "/meetingapi/meeting/listByUser", G, TWbSdkUserMeetingListParams, kUserMeetingList),
    ROW(80, "/meetingapi/meeting/delete", P, TWbSdkMeetingIdParams, kMeetingId),
    ROW(81, "/meetingapi/meeting/start", P, TWbSdkMeetingIdParams, kMeetingId),
    ROW(82, "/meetingapi/meeting/end", P, TWbSdkMeetingIdParams, kMeetingId),
    ROW(83, "/meetingapi/meeting/feedback", P, TWbSdkFeedbackParams, kFeedback),
    ROW(84, "/meetingapi/room/getRecommendedVRoom", G, TWbSdkTimeRangeParams, kTimeRange),
    ROW(85, "/meetingapi/room/listNormal", G, TWbSdkRangeParams, kRange),
    ROW(86, "/meetingapi/room/getById", G, TWbSdkRoomIdParams, kRoomId),
    ROW(87, "/meetingapi/room/getStatusById", G, TWbSdkRoomIdParams, kRoomId),
    ROW(88, "/meetingapi/room/searchByName", G, TWbSdkRoomNameParams, kRoomName),
    ROW(89, "/meetingapi/room/advanceSearch", G, TWbSdkRoomSearchParams, kRoomSearch),
    ROW(90, "/meetingapi/template/list", G, TWbSdkRangeParams, kRange),
    ROW(91, "/meetingapi/template/getTemplateById", G, TWbSdkTemplateIdParams, kTemplateId),
    ROW(92, "/meetingapi/notify/add", P, TWbSdkNotifyAddParams, kNotifyAdd),
    ROW(93, "/meetingapi/meeting/getDeadLine", G, TWbSdkNoParams, kTokenOnly),
    ROW(94, "/meetingapi/room/lockForOne", P, TWbSdkRoomLockParams, kRoomLock),
    ROW(95, "/meetingapi/notify/listNotifyByMax", G, TWbSdkNotifyListParams, kNotifyList),
    ROW(96, "/meetingapi/notify/getById", G, TWbSdkNotifyIdParams, kNotifyId),
    ROW(97, "/meetingapi/room/deleteBookedMeetingRoom", P, TWbSdkMeetingIdParams, kMeetingId),
    ROW(98, "/meetingapi/room/isExistLockByFormKey", G, TWbSdkFormKeyParams, kFormKey),
    ROW(99, "/meetingapi/regularMeeting/getById", G, TWbSdkRegularIdParams, kRegularId),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kWbSdkApiCount, "one row per API id 1..99");

// ---- reading a record -----------------------------------------------------------------

int32_t Int32At(const void* record, uint16_t off) {
  int32_t v;
  memcpy(&v, static_cast<const char*>(record) + off, sizeof(v));
  return v;
}

int64_t Int64At(const void* record, uint16_t off) {
  int64_t v;
  memcpy(&v, static_cast<const char*>(record) + off, sizeof(v));
  return v;
}

// A text field up to its NUL, never past its width.
std::string TextAt(const void* record, uint16_t off, uint16_t width) {
  const char* p = static_cast<const char*>(record) + off;
  return std::string(p, strnlen(p, width));
}

std::string HeaderText(const void* record, bool secret) {
  if (record == nullptr) return std::string();
  const auto* h = static_cast<const TWbSdkParamHeader*>(record);
  const char* p = secret ? h->secret : h->key;
  return std::string(p, strnlen(p, sizeof(h->key)));
}

std::string MaskText(int32_t mask, int bits) {
  std::string s;
  for (int b = 0; b < bits; ++b) {
    if ((mask & (1 << b)) == 0) continue;
    if (!s.empty()) s += ",";
    s += std::to_string(b + 1);
  }
  return s;
}

// Every value that reaches the URL is percent-encoded: most come from
// outside, and a raw "&", "=" or "+" would change the request.
constexpr int kEnc = 4;

void AppendItem(std::string* out, const TWbApiItem& item, const void* record,
                const TWbSdkSettings* settings) {
  if (item.kind == ItemKind::Token) {
    wbAppendAccountToken(out, settings);
    return;
  }
  if (item.kind == ItemKind::Key || item.kind == ItemKind::Secret) {
    const std::string v = HeaderText(record, item.kind == ItemKind::Secret);
    wbAppendParam(out, item.name, v.c_str(), kEnc);
    return;
  }
  if (record == nullptr) return;
  if (item.gateBit >= 0 && (Int32At(record, item.gateOff) & (1 << item.gateBit)) == 0) return;
  switch (item.kind) {
    case ItemKind::Text:
      wbAppendParam(out, item.name, TextAt(record, item.off, item.size).c_str(), kEnc);
      break;
    case ItemKind::TextAscii: {
      const std::string v = TextAt(record, item.off, item.size);
      const unsigned char first = v.empty() ? 0 : static_cast<unsigned char>(v[0]);
      if (first >= 1 && first <= 127) wbAppendParam(out, item.name, v.c_str(), kEnc);
      break;
    }
    case ItemKind::TextPct: {
      const std::string v = loHttpReplaceAll(TextAt(record, item.off, item.size), "%", "%25");
      wbAppendParam(out, item.name, v.c_str(), kEnc);
      break;
    }
    case ItemKind::Num32:
      wbAppendParamLong(out, item.name, Int32At(record, item.off));
      break;
    case ItemKind::Pos32: {
      const int32_t v = Int32At(record, item.off);
      if (v > 0) wbAppendParamLong(out, item.name, v);
      break;
    }
    case ItemKind::Num64:
      wbAppendParamLong(out, item.name, Int64At(record, item.off));
      break;
    case ItemKind::Pos64: {
      const int64_t v = Int64At(record, item.off);
      if (v > 0) wbAppendParamLong(out, item.name, v);
      break;
    }
    case ItemKind::SinceMax: {
      const int64_t since = Int64At(record, item.off);
      const int64_t max = Int64At(record, item.off2);
      if (since >= 0)
        wbAppendParamLong(out, "&since_id", since);
      else if (max >= 0)
        wbAppendParamLong(out, "&max_id", max);
      break;
    }
    case ItemKind::MaskList: {
      const int32_t mask = Int32At(record, item.off);
      if (mask > 0) wbAppendParam(out, item.name, MaskText(mask, item.size).c_str(), kEnc);
      break;
    }
    default:
      break;
  }
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

std::string BaseUrl(const TWbSdkSettings* settings) {
  if (settings == nullptr) return std::string();
  return std::string(settings->baseUrl, strnlen(settings->baseUrl, sizeof(settings->baseUrl)));
}

void BuildPicture(std::string* out, const void* record, const TWbSdkSettings* settings) {
  out->clear();
  if (record == nullptr) return;
  const auto* p = static_cast<const TWbSdkPictureParams*>(record);
  for (const auto& field : p->picture) {
    const std::string address(field, strnlen(field, sizeof(field)));
    if (address.empty()) continue;
    // an https address is as absolute as an http one
    if (!StartsWith(address, "http://") && !StartsWith(address, "https://"))
      *out = BaseUrl(settings) + "/";
    *out += address;
    return;
  }
}

struct TSdkSettings {
  std::mutex mutex;
  std::string accountToken = "quorbel";
};

TSdkSettings& SdkSettings() {
  static TSdkSettings* s = new TSdkSettings;
  return *s;
}

}  // namespace

const TWbApiRow* ApiTable(size_t* count) {
  if (count != nullptr) *count = sizeof(kRows) / sizeof(kRows[0]);
  return kRows;
}

}  // namespace wbsdk

using wbsdk::kRows;

std::string wbDefaultAccountToken() {
  std::lock_guard<std::mutex> g(wbsdk::SdkSettings().mutex);
  return wbsdk::SdkSettings().accountToken;
}

void wbSetDefaultAccountToken(const char* token) {
  if (token == nullptr) return;
  std::lock_guard<std::mutex> g(wbsdk::SdkSettings().mutex);
  wbsdk::SdkSettings().accountToken = token;
}

size_t wbParamsSize(int apiId) {
  if (apiId < 1 || apiId > kWbSdkApiCount) return 0;
  return kRows[apiId - 1].recordSize;
}

// ---- appenders ------------------------------------------------------------------------

void wbAppendParam(std::string* buffer, const char* name, const char* value, int flags) {
  if (buffer == nullptr || name == nullptr || *name == '\0' || value == nullptr ||
      *value == '\0')
    return;
  // the first item opens the query, whatever separator its name carries
  if (*name == '?' || *name == '&') ++name;
  std::string n = name;
  std::string v = value;
  if (flags & 8) n = StrGbkToUtf8(n.c_str());
  if (flags & 2) n = foundation::percentEncode(n, kUrlKeptMarks);
  if (flags & 16) v = StrGbkToUtf8(v.c_str());
  if (flags & 4) v = foundation::percentEncode(v, kUrlKeptMarks);
  *buffer += buffer->find('?') == std::string::npos ? '?' : '&';
  *buffer += n;
  *buffer += '=';
  *buffer += v;
}

void wbAppendParamLong(std::string* buffer, const char* name, int64_t number) {
  if (number < 0) return;
  wbAppendParam(buffer, name, std::to_string(number).c_str(), 0);
}

void wbAppendAccountToken(std::string* buffer, const TWbSdkSettings* settings) {
  std::string token;
  if (settings != nullptr)
    token.assign(settings->accountToken,
                 strnlen(settings->accountToken, sizeof(settings->accountToken)));
  if (token.empty()) token = wbDefaultAccountToken();
  wbAppendParam(buffer, "?account_token", token.c_str(), wbsdk::kEnc);
}

void wbAppendText(std::string* buffer, const char* text, int how) {
  if (buffer == nullptr || text == nullptr) return;
  std::string s = text;
  if (how & 1) s = StrGbkToUtf8(text);
  if (how & 2) {
    char* enc = nullptr;
    const int n = loHttpUrlEncode(&enc, s.c_str(), static_cast<int>(s.size()));
    if (n <= 0 || enc == nullptr) return;
    buffer->append(enc, static_cast<size_t>(n));
    free(enc);
    return;
  }
  *buffer += s;
}

// ---- builder, signing -------------------------------------------------------------------

int wbBuildApiUrl(std::string* url, int* method, int apiId, const void* params,
                  const TWbSdkSettings* settings) {
  if (url == nullptr || apiId < 2 || apiId > kWbSdkApiCount) return -1;
  const wbsdk::TWbApiRow& row = kRows[apiId - 1];
  if (row.path == nullptr) return -1;
  std::string out;
  if (row.special == wbsdk::ApiSpecial::Picture) {
    wbsdk::BuildPicture(&out, params, settings);
  } else {
    out = wbsdk::BaseUrl(settings) + row.path;
    for (size_t i = 0; i < row.itemCount; ++i)
      wbsdk::AppendItem(&out, row.items[i], params, settings);
  }
  *url = std::move(out);
  if (method != nullptr) *method = row.method;
  return 0;
}

namespace {

char* Dup(const char* s, size_t n) {
  char* p = static_cast<char*>(malloc(n + 1));
  if (p == nullptr) return nullptr;
  memcpy(p, s, n);
  p[n] = '\0';
  return p;
}

}  // namespace

int wbSignUrl(char** urlOut, char** postOut, const char* urlText, int method, const void* params,
              const TWbSdkSettings* settings) {
  if (urlOut == nullptr || postOut == nullptr || urlText == nullptr) return -1;
  *urlOut = nullptr;
  *postOut = nullptr;
  const int mode = settings != nullptr ? settings->mode : emWbMode_OAuth;
  if (mode == emWbMode_OAuth) {
    std::string key, secret;
    if (settings != nullptr) {
      key.assign(settings->consumerKey, strnlen(settings->consumerKey, sizeof(settings->consumerKey)));
      secret.assign(settings->consumerSecret,
                    strnlen(settings->consumerSecret, sizeof(settings->consumerSecret)));
    }
    if (key.empty()) key = loHttpDefaultConsumerKey();
    if (secret.empty()) secret = loHttpDefaultConsumerSecret();
    const std::string tokenKey = wbsdk::HeaderText(params, false);
    const std::string tokenSecret = wbsdk::HeaderText(params, true);
    const char* tk = tokenKey.empty() ? nullptr : tokenKey.c_str();
    const char* ts = tokenSecret.empty() ? nullptr : tokenSecret.c_str();
    char* post = nullptr;
    char* signedUrl = oauth_sign_url2(urlText, method != 0 ? &post : nullptr, OA_HMAC, nullptr,
                                      key.c_str(), secret.c_str(), tk, ts);
    if (signedUrl == nullptr) {
      free(post);
      return -1;
    }
    *urlOut = signedUrl;
    *postOut = post;
    return 0;
  }
  const size_t len = strlen(urlText);
  const char* q = method != 0 ? strchr(urlText, '?') : nullptr;
  if (q == nullptr) {
    // without a query the whole text is the URL (a POST then has no body)
    *urlOut = Dup(urlText, len);
    return *urlOut != nullptr ? 0 : -1;
  }
  *urlOut = Dup(urlText, static_cast<size_t>(q - urlText));
  *postOut = Dup(q + 1, strlen(q + 1));
  if (*urlOut == nullptr || *postOut == nullptr) {
    free(*urlOut);
    free(*postOut);
    *urlOut = *postOut = nullptr;
    return -1;
  }
  return 0;
}

int wbMakeUrl(TWbSdkUrl* out, int apiId, const void* params, const TWbSdkSettings* settings) {
  if (out == nullptr || apiId < 2 || apiId > kWbSdkApiCount) return -1;
  std::string url;
  int method = 0;
  if (wbBuildApiUrl(&url, &method, apiId, params, settings) != 0) return -1;
  char* u = nullptr;
  char* p = nullptr;
  const int r = wbSignUrl(&u, &p, url.c_str(), method, params, settings);
  if (r == 0) {
    if (u != nullptr) out->url = u;
    if (p != nullptr) out->post = p;
  }
  free(u);
  free(p);
  return r;
}

int wbBuildUrl(TWbSdkUrl* out, int apiId, const void* params, const TWbSdkSettings* settings) {
  return wbMakeUrl(out, apiId, params, settings);
}
