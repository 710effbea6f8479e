// The URL table row by row: the expected texts are typed from the protocol's
// table, not derived from the code's table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "httplib/wbSdk.h"
#include "wbsdk/wb_urltable.h"

namespace {

template <size_t N>
void Set(char (&field)[N], const char* text) {
  strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

// One zeroed record big enough for any API, aligned for its numbers.
struct Record {
  alignas(8) char bytes[8192];
  Record() { memset(bytes, 0, sizeof(bytes)); }
  template <typename T>
  T& As() {
    static_assert(sizeof(T) <= sizeof(bytes), "record too large");
    return *reinterpret_cast<T*>(bytes);
  }
};

TWbSdkSettings Settings(const char* token = "T") {
  TWbSdkSettings s;
  memset(&s, 0, sizeof(s));
  s.mode = emWbMode_Plain;
  Set(s.baseUrl, "http://h");
  Set(s.accountToken, token);
  return s;
}

// Field groups that several parameter records share, with the values the
// expected URLs below carry.
template <typename P>
void SetTimeline(P& p) {
  p.since_id = 11;
  p.max_id = 12;
  p.count = 13;
  p.reply_count = 14;
  p.reply_style = 15;
}
template <typename P>
void SetPage(P& p) {
  p.current_page = 2;
  p.page_size = 20;
}
template <typename P>
void SetRange(P& p) {
  p.start = 0;
  p.count = 20;
  p.order = 1;
}
template <typename P>
void SetTimes(P& p) {
  Set(p.startTime, "09:00");
  Set(p.endTime, "10:00");
}

using Fill = void (*)(Record&);

void FillNone(Record&) {}
void FillConsumer(Record& r) {
  auto& p = r.As<TWbSdkNoParams>();
  Set(p.header.key, "ck");
  Set(p.header.secret, "cs");
}
void FillLogin(Record& r) {
  auto& p = r.As<TWbSdkLoginParams>();
  Set(p.username, "alice");
  Set(p.password, "pw");
}
void FillTimeline(Record& r) { SetTimeline(r.As<TWbSdkTimelineParams>()); }
void FillUserTimeline(Record& r) {
  auto& p = r.As<TWbSdkUserTimelineParams>();
  Set(p.uid, "u7");
  SetTimeline(p);
}
void FillComments(Record& r) {
  auto& p = r.As<TWbSdkCommentsParams>();
  p.thread_id = 21;
  p.since_id = 11;
  p.max_id = 12;
  p.count = 13;
  p.reply_style = 15;
}
void FillUpdate(Record& r) {
  auto& p = r.As<TWbSdkUpdateParams>();
  p.group_id = 31;
  Set(p.status, "hello");
}
void FillReply(Record& r) {
  auto& p = r.As<TWbSdkReplyParams>();
  p.thread_id = 21;
  p.reply_id = 22;
  Set(p.comment, "nice");
}
void FillUid(Record& r) { Set(r.As<TWbSdkUidParams>().uid, "u7"); }
void FillGroupTimeline(Record& r) {
  auto& p = r.As<TWbSdkGroupTimelineParams>();
  p.group_id = 31;
  SetTimeline(p);
}
void FillTopicTimeline(Record& r) {
  auto& p = r.As<TWbSdkTopicTimelineParams>();
  p.topic_id = 41;
  SetTimeline(p);
}
void FillPageKey(Record& r) {
  auto& p = r.As<TWbSdkPageKeyParams>();
  SetPage(p);
  Set(p.key, "k");
}
void FillUidPageKey(Record& r) {
  auto& p = r.As<TWbSdkUidPageKeyParams>();
  Set(p.uid, "u7");
  SetPage(p);
  Set(p.key, "k");
}
void FillThread(Record& r) { r.As<TWbSdkThreadParams>().thread_id = 21; }
void FillTopicCreate(Record& r) {
  auto& p = r.As<TWbSdkTopicCreateParams>();
  p.thread_id = 21;
  Set(p.topic_name, "news");
}
void FillTopicDestroy(Record& r) {
  auto& p = r.As<TWbSdkTopicDestroyParams>();
  p.thread_id = 21;
  p.topic_id = 41;
}
void FillLike(Record& r) {
  auto& p = r.As<TWbSdkLikeParams>();
  p.thread_id = 21;
  p.feed_id = 51;
}
void FillGroupCreate(Record& r) {
  auto& p = r.As<TWbSdkGroupCreateParams>();
  Set(p.group_name, "team");
  Set(p.group_briefly, "brief");
}
void FillGroupId(Record& r) { Set(r.As<TWbSdkGroupIdParams>().guid, "g1"); }
void FillPage(Record& r) { SetPage(r.As<TWbSdkPageParams>()); }
void FillPageUid(Record& r) {
  auto& p = r.As<TWbSdkPageUidParams>();
  SetPage(p);
  Set(p.uid, "u7");
}
void FillPrivateMessage(Record& r) {
  auto& p = r.As<TWbSdkPrivateMessageParams>();
  Set(p.uid, "u7");
  Set(p.body, "hi");
}
void FillId(Record& r) { r.As<TWbSdkIdParams>().id = 61; }
void FillValidate(Record& r) {
  auto& p = r.As<TWbSdkValidateAccountParams>();
  Set(p.header.key, "ck");
  Set(p.header.secret, "cs");
  Set(p.username, "alice");
  Set(p.password, "pw");
  Set(p.deviceType, "mac");
  Set(p.apiHost, "api.h");
}
void FillUsername(Record& r) { Set(r.As<TWbSdkUsernameParams>().username, "alice"); }
void FillAccountInfo(Record& r) {
  auto& p = r.As<TWbSdkAccountInfoParams>();
  Set(p.username, "alice");
  p.fields = 0x7F;
  Set(p.mobileNum, "m");
  Set(p.extNum, "e");
  Set(p.seat, "s");
  Set(p.position, "p");
  Set(p.brief, "b");
  p.sex = 1;
  Set(p.name, "n");
}
void FillPassword(Record& r) {
  auto& p = r.As<TWbSdkPasswordParams>();
  Set(p.username, "alice");
  Set(p.oldPassword, "old");
  Set(p.newPassword, "new");
}
void FillDepartment(Record& r) { r.As<TWbSdkDepartmentParams>().department_id = 71; }
void FillDepartmentName(Record& r) {
  Set(r.As<TWbSdkDepartmentNameParams>().department_name, "dev");
}
void FillUserName(Record& r) { Set(r.As<TWbSdkUserNameParams>().user_name, "bob"); }
void FillUserIds(Record& r) { Set(r.As<TWbSdkUserIdsParams>().user_ids, "1,2"); }
void FillPicture(Record& r) { Set(r.As<TWbSdkPictureParams>().picture[0], "pic/a.png"); }
void FillUsernames(Record& r) { Set(r.As<TWbSdkUsernamesParams>().usernames, "alice"); }
void FillPortrait(Record& r) {
  auto& p = r.As<TWbSdkPortraitParams>();
  p.x1 = 1;
  p.y1 = 2;
  p.width = 3;
  p.height = 4;
  Set(p.path, "/tmp/me.jpg");
}
void FillUpload(Record& r) {
  auto& p = r.As<TWbSdkUploadParams>();
  Set(p.status, "50%");
  p.fileCount = 1;
  Set(p.paths[0], "/tmp/a.png");
}
void FillFeed(Record& r) { r.As<TWbSdkFeedParams>().feed_id = 51; }
void FillEmail(Record& r) { Set(r.As<TWbSdkEmailParams>().email, "bob"); }
void FillBrief(Record& r) {
  auto& p = r.As<TWbSdkBriefParams>();
  Set(p.username, "alice");
  Set(p.brief, "b");
}
void FillAccountList(Record& r) {
  auto& p = r.As<TWbSdkAccountListParams>();
  Set(p.username, "alice");
  Set(p.name, "n");
  p.startRow = 0;
  p.pageSize = 10;
}
void FillMail(Record& r) { Set(r.As<TWbSdkMailParams>().mail, "m"); }
void FillLikeQuery(Record& r) {
  auto& p = r.As<TWbSdkLikeQueryParams>();
  Set(p.jid, "j");
  p.isLikeQuery = 1;
}
void FillAuthMode(Record& r) {
  auto& p = r.As<TWbSdkAuthModeParams>();
  Set(p.jid, "j");
  p.authMode = 2;
}
void FillConditionQuery(Record& r) {
  auto& p = r.As<TWbSdkConditionQueryParams>();
  p.inEnt = 1;
  Set(p.email, "e");
  Set(p.e164, "8");
  Set(p.name, "n");
  Set(p.mobilePhone, "p");
  p.startRow = 0;
  p.pageSize = 10;
}
void FillMeetingList(Record& r) {
  auto& p = r.As<TWbSdkMeetingListParams>();
  Set(p.startDay, "2020-01-01");
  Set(p.endDay, "2020-01-31");
  p.isConfirm = 1;
  SetRange(p);
}
void FillMeetingId(Record& r) { r.As<TWbSdkMeetingIdParams>().meetingId = 7; }
void FillRoomMeetingList(Record& r) {
  auto& p = r.As<TWbSdkRoomMeetingListParams>();
  p.meetingRoomId = 5;
  SetTimes(p);
  SetRange(p);
}
void FillUserMeetingList(Record& r) {
  auto& p = r.As<TWbSdkUserMeetingListParams>();
  Set(p.stId, "st1");
  SetTimes(p);
  SetRange(p);
}
void FillFeedback(Record& r) {
  auto& p = r.As<TWbSdkFeedbackParams>();
  p.meetingId = 7;
  p.accept = 1;
  p.joinType = 2;
  Set(p.participateNO, "p1");
  p.reasonId = 3;
}
void FillTimeRange(Record& r) { SetTimes(r.As<TWbSdkTimeRangeParams>()); }
void FillRange(Record& r) { SetRange(r.As<TWbSdkRangeParams>()); }
void FillRoomId(Record& r) { r.As<TWbSdkRoomIdParams>().meetingRoomId = 5; }
void FillRoomName(Record& r) {
  auto& p = r.As<TWbSdkRoomNameParams>();
  SetRange(p);
  Set(p.meetingRoomName, "r1");
}
void FillRoomSearch(Record& r) {
  auto& p = r.As<TWbSdkRoomSearchParams>();
  SetRange(p);
  p.peopleAdmit = 8;
  p.deviceTypes = 5;
}
void FillTemplateId(Record& r) { Set(r.As<TWbSdkTemplateIdParams>().id, "t1"); }
void FillNotifyAdd(Record& r) {
  auto& p = r.As<TWbSdkNotifyAddParams>();
  p.meetingId = 7;
  p.noticeTypes = 3;
  p.titleType = 1;
}
void FillRoomLock(Record& r) {
  auto& p = r.As<TWbSdkRoomLockParams>();
  p.meetingRoomId = 5;
  SetTimes(p);
}
void FillNotifyList(Record& r) {
  auto& p = r.As<TWbSdkNotifyListParams>();
  p.notifyId = 9;
  p.messageType = 1;
}
void FillNotifyId(Record& r) { r.As<TWbSdkNotifyIdParams>().notifyId = 9; }
void FillFormKey(Record& r) { Set(r.As<TWbSdkFormKeyParams>().meetingFormKey, "fk"); }
void FillRegularId(Record& r) { r.As<TWbSdkRegularIdParams>().id = 3; }

constexpr int G = 0, P = 2, F = 3;

struct Row {
  int id;
  int method;
  Fill fill;
  const char* expected;
};

#define TL "&since_id=11&count=13&reply_count=14&reply_style=15"

const Row kExpected[] = {
    {2, P, FillConsumer, "http://h/api/accountToken?oauth_consumer_key=ck&oauth_consumer_secret=cs"},
    {3, P, FillConsumer, "http://h/tsoapi/accountToken?oauth_consumer_key=ck&oauth_consumer_secret=cs"},
    {4, P, FillLogin, "http://h/api/login?account_token=T&username=alice&password=pw"},
    {5, P, FillLogin, "http://h/tsoapi/login?account_token=T&username=alice&password=pw"},
    {6, G, FillTimeline, "http://h/tsoapi/messages/friends/t_data?account_token=T" TL},
    {7, G, FillUserTimeline, "http://h/tsoapi/messages/user/t_data?account_token=T&uid=u7" TL},
    {8, G, FillUserTimeline, "http://h/tsoapi/messages/user/all/t_data?account_token=T&uid=u7" TL},
    {9, G, FillComments,
     "http://h/tsoapi/messages/comments/show?account_token=T&thread_id=21&since_id=11&count=13"
     "&reply_style=15"},
    {10, P, FillUpdate, "http://h/tsoapi/messages/update?account_token=T&status=hello&group_id=31"},
    {11, P, FillReply,
     "http://h/tsoapi/messages/reply?account_token=T&thread_id=21&reply_id=22&comment=nice"},
    {12, G, FillUid, "http://h/tsoapi/users/show?account_token=T&uid=u7"},
    {13, G, FillTimeline, "http://h/tsoapi/messages/company/public_t_data?account_token=T" TL},
    {14, G, FillGroupTimeline,
     "http://h/tsoapi/messages/groups/t_data?account_token=T&group_id=31" TL},
    {15, G, FillTimeline, "http://h/tsoapi/messages/mentions/t_data?account_token=T" TL},
    {16, G, FillTimeline, "http://h/tsoapi/messages/replies/t_data?account_token=T" TL},
    {17, G, FillUserTimeline, "http://h/tsoapi/messages/likes/t_data?account_token=T&uid=u7" TL},
    {18, G, FillTimeline, "http://h/tsoapi/messages/favorites/t_data?account_token=T" TL},
    {19, G, FillTopicTimeline,
     "http://h/tsoapi/messages/topics/t_data?account_token=T&topic_id=41" TL},
    {20, G, FillPageKey,
     "http://h/tsoapi/friendship/company?account_token=T&current_page=2&page_size=20&key=k"},
    {21, G, FillUidPageKey,
     "http://h/tsoapi/friendship/attention?account_token=T&uid=u7&current_page=2&page_size=20"
     "&key=k"},
    {22, G, FillUidPageKey,
     "http://h/tsoapi/friendship/followers?account_token=T&uid=u7&current_page=2&page_size=20"
     "&key=k"},
    {23, G, FillUidPageKey,
     "http://h/tsoapi/friendship/friends?account_token=T&uid=u7&current_page=2&page_size=20"
     "&key=k"},
    {24, P, FillUid, "http://h/tsoapi/friendship/create?account_token=T&uid=u7"},
    {25, P, FillUid, "http://h/tsoapi/friendship/destroy?account_token=T&uid=u7"},
    {26, P, FillThread, "http://h/tsoapi/favorites/create?account_token=T&thread_id=21"},
    {27, P, FillThread, "http://h/tsoapi/favorites/destroy?account_token=T&thread_id=21"},
    {28, P, FillTopicCreate,
     "http://h/tsoapi/topic/create?account_token=T&thread_id=21&topic_name=news"},
    {29, P, FillTopicDestroy,
     "http://h/tsoapi/topic/destroy?account_token=T&thread_id=21&topic_id=41"},
    {30, P, FillLike, "http://h/tsoapi/like/create?account_token=T&thread_id=21&feed_id=51"},
    {31, P, FillLike, "http://h/tsoapi/like/destroy?account_token=T&thread_id=21&feed_id=51"},
    {32, G, FillPageKey,
     "http://h/tsoapi/group/user?account_token=T&current_page=2&page_size=20&key=k"},
    {33, G, FillPageKey,
     "http://h/tsoapi/group/all?account_token=T&current_page=2&page_size=20&key=k"},
    {34, P, FillGroupCreate,
     "http://h/tsoapi/group/create?account_token=T&group_name=team&group_briefly=brief"},
    {35, P, FillGroupId, "http://h/tsoapi/group/join?account_token=T&guid=g1"},
    {36, P, FillGroupId, "http://h/tsoapi/group/quit?account_token=T&guid=g1"},
    {37, G, FillPage,
     "http://h/tsoapi/privateMessage/list?account_token=T&current_page=2&page_size=20"},
    {38, G, FillPageUid,
     "http://h/tsoapi/privateMessage/user?account_token=T&current_page=2&page_size=20&uid=u7"},
    {39, P, FillPrivateMessage,
     "http://h/tsoapi/privateMessage/send?account_token=T&uid=u7&body=hi"},
    {40, P, FillId, "http://h/tsoapi/privateMessage/delete?account_token=T&id=61"},
    {41, P, FillValidate,
     "http://h/api/ams/validateClientAccount?oauth_consumer_key=ck&oauth_consumer_secret=cs"
     "&username=alice&password=pw&deviceType=mac&apiHost=api.h"},
    {42, P, FillUsername, "http://h/api/ams/getAccountInfo?account_token=T&username=alice"},
    {43, P, FillAccountInfo,
     "http://h/api/ams/updateAccountInfo?account_token=T&username=alice&mobileNum=m&extNum=e"
     "&seat=s&position=p&brief=b&sex=1&name=n"},
    {44, P, FillPassword,
     "http://h/api/ams/updatePassword?account_token=T&username=alice&oldPassword=old"
     "&newPassword=new"},
    {45, G, FillNone, "http://h/api/department/all?account_token=T"},
    {46, G, FillDepartment, "http://h/api/department/company?account_token=T&department_id=71"},
    {47, G, FillDepartment, "http://h/api/department/user?account_token=T&department_id=71"},
    {48, G, FillDepartment, "http://h/api/department/allUser?account_token=T&department_id=71"},
    {49, G, FillDepartmentName,
     "http://h/api/department/searchDepartment?account_token=T&department_name=dev"},
    {50, G, FillUserName, "http://h/api/department/searchUser?account_token=T&user_name=bob"},
    {51, G, FillDepartment,
     "http://h/api/department/department/userOnline?account_token=T&department_id=71"},
    {52, G, FillUserIds, "http://h/api/department/userOnline?account_token=T&user_ids=1%2C2"},
    {53, G, FillPicture, "http://h/pic/a.png"},
    {54, P, FillUsernames, "http://h/api/ams/batchGetAccountInfo?account_token=T&usernames=alice"},
    {55, F, FillPortrait,
     "http://h/api5/users/confirmPortrait?account_token=T&x1=1&y1=2&width=3&height=4"},
    {56, G, FillNone, "http://h/api/department/getDepartmentVersion?account_token=T"},
    {57, F, FillUpload, "http://h/tsoapi/messages/upload?account_token=T&status=50%2525"},
    {58, P, FillFeed, "http://h/tsoapi/messages/deleteThread?account_token=T&feed_id=51"},
    {59, P, FillFeed, "http://h/tsoapi/messages/deleteReply?account_token=T&feed_id=51"},
    {60, G, FillNone, "http://h/tsoapi/notify/getAllNotify?account_token=T"},
    {61, P, FillNone, "http://h/api/users/keepHeartbeat?account_token=T"},
    {62, P, FillNone, "http://h/tsoapi/users/keepHeartbeat?account_token=T"},
    {63, G, FillEmail, "http://h/tsoapi/users/getUserByEmail?account_token=T&email=bob"},
    {64, G, FillNone, "http://h/tsoapi/users/getCurrentUser?account_token=T"},
    {65, G, FillThread, "http://h/tsoapi/messages/getArticleUrl?account_token=T&thread_id=21"},
    {66, P, FillBrief, "http://h/api/ams/updateBrief?account_token=T&username=alice&brief=b"},
    {67, P, FillAccountList,
     "http://h/api/ams/listAccountByEntAndSn?account_token=T&username=alice&name=n&startRow=0"
     "&pageSize=10"},
    {68, P, FillMail, "http://h/api/ams/password/reset/mail?account_token=T&mail=m"},
    {69, G, FillPage,
     "http://h/tsoapi/messages/likesme/t_data?account_token=T&current_page=2&page_size=20"},
    {70, P, FillLikeQuery, "http://h/api/ams/setIsLikeQuery?account_token=T&jid=j&isLikeQuery=1"},
    {71, P, FillAuthMode, "http://h/api/ams/setAuthMode?account_token=T&jid=j&authMode=2"},
    {72, P, FillConditionQuery,
     "http://h/api/ams/conditionQueryForPage?account_token=T&inEnt=1&email=e&e164=8&name=n"
     "&mobilePhone=p&startRow=0&pageSize=10"},
    {73, P, FillConsumer,
     "http://h/meetingapi/accountToken?oauth_consumer_key=ck&oauth_consumer_secret=cs"},
    {74, P, FillLogin, "http://h/meetingapi/login?account_token=T&username=alice&password=pw"},
    {75, P, FillNone, "http://h/meetingapi/users/keepHeartbeat?account_token=T"},
    {76, G, FillMeetingList,
     "http://h/meetingapi/meeting/list?account_token=T&startDay=2020-01-01&endDay=2020-01-31"
     "&isConfirm=1&count=20&start=0&order=1"},
    {77, G, FillMeetingId, "http://h/meetingapi/meeting/getById?account_token=T&meetingId=7"},
    {78, G, FillRoomMeetingList,
     "http://h/meetingapi/meeting/listByRoom?account_token=T&startTime=09%3A00&endTime=10%3A00"
     "&count=20&start=0&order=1&meetingRoomId=5"},
    {79, G, FillUserMeetingList,
     "http://h/meetingapi/meeting/listByUser?account_token=T&startTime=09%3A00&endTime=10%3A00"
     "&count=20&start=0&order=1&stId=st1"},
    {80, P, FillMeetingId, "http://h/meetingapi/meeting/delete?account_token=T&meetingId=7"},
    {81, P, FillMeetingId, "http://h/meetingapi/meeting/start?account_token=T&meetingId=7"},
    {82, P, FillMeetingId, "http://h/meetingapi/meeting/end?account_token=T&meetingId=7"},
    {83, P, FillFeedback,
     "http://h/meetingapi/meeting/feedback?account_token=T&meetingId=7&accept=1&joinType=2"
     "&participateNO=p1&reasonId=3"},
    {84, G, FillTimeRange,
     "http://h/meetingapi/room/getRecommendedVRoom?account_token=T&startTime=09%3A00"
     "&endTime=10%3A00"},
    {85, G, FillRange, "http://h/meetingapi/room/listNormal?account_token=T&start=0&count=20&order=1"},
    {86, G, FillRoomId, "http://h/meetingapi/room/getById?account_token=T&meetingRoomId=5"},
    {87, G, FillRoomId, "http://h/meetingapi/room/getStatusById?account_token=T&meetingRoomId=5"},
    {88, G, FillRoomName,
     "http://h/meetingapi/room/searchByName?account_token=T&start=0&count=20&order=1"
     "&meetingRoomName=r1"},
    {89, G, FillRoomSearch,
     "http://h/meetingapi/room/advanceSearch?account_token=T&start=0&count=20&order=1"
     "&peopleAdmit=8&deviceIds=1%2C3"},
    {90, G, FillRange, "http://h/meetingapi/template/list?account_token=T&start=0&count=20&order=1"},
    {91, G, FillTemplateId, "http://h/meetingapi/template/getTemplateById?account_token=T&id=t1"},
    {92, P, FillNotifyAdd,
     "http://h/meetingapi/notify/add?account_token=T&meetingId=7&noticeTypes=1%2C2&titleType=1"},
    {93, G, FillNone, "http://h/meetingapi/meeting/getDeadLine?account_token=T"},
    {94, P, FillRoomLock,
     "http://h/meetingapi/room/lockForOne?account_token=T&meetingRoomId=5&startTime=09%3A00"
     "&endTime=10%3A00"},
    {95, G, FillNotifyList,
     "http://h/meetingapi/notify/listNotifyByMax?account_token=T&notifyId=9&messageType=1"},
    {96, G, FillNotifyId, "http://h/meetingapi/notify/getById?account_token=T&notifyId=9"},
    {97, P, FillMeetingId,
     "http://h/meetingapi/room/deleteBookedMeetingRoom?account_token=T&meetingId=7"},
    {98, G, FillFormKey,
     "http://h/meetingapi/room/isExistLockByFormKey?account_token=T&meetingFormKey=fk"},
    {99, G, FillRegularId, "http://h/meetingapi/regularMeeting/getById?account_token=T&id=3"},
};

std::string Build(int id, Record& record, const TWbSdkSettings& settings, int* method = nullptr) {
  std::string url = "untouched";
  int m = -1;
  EXPECT_EQ(wbBuildApiUrl(&url, &m, id, record.bytes, &settings), 0) << "id " << id;
  if (method != nullptr) *method = m;
  return url;
}

TEST(WbUrlTable, HasOneRowPerApiIdInOrder) {
  size_t count = 0;
  const wbsdk::TWbApiRow* rows = wbsdk::ApiTable(&count);
  ASSERT_EQ(count, 99u);
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(rows[i].id, static_cast<int>(i) + 1);
  // every id with a builder has its typed row below
  std::vector<int> seen(100, 0);
  for (const Row& row : kExpected) ++seen[static_cast<size_t>(row.id)];
  for (int id = 2; id <= 99; ++id) EXPECT_EQ(seen[static_cast<size_t>(id)], 1) << "id " << id;
}

TEST(WbUrlTable, EveryApiBuildsTheQueryOfTheProtocol) {
  const TWbSdkSettings settings = Settings();
  for (const Row& row : kExpected) {
    Record record;
    row.fill(record);
    int method = -1;
    EXPECT_EQ(Build(row.id, record, settings, &method), row.expected) << "id " << row.id;
    EXPECT_EQ(method, row.method) << "id " << row.id;
  }
}

TEST(WbUrlTable, IdsWithoutBuilderLeaveTheOutputAlone) {
  const TWbSdkSettings settings = Settings();
  Record record;
  for (int id : {-1, 0, 1, 100}) {
    std::string url = "untouched";
    int method = 9;
    EXPECT_EQ(wbBuildApiUrl(&url, &method, id, record.bytes, &settings), -1) << id;
    EXPECT_EQ(url, "untouched");
    EXPECT_EQ(method, 9);
    TWbSdkUrl out;
    EXPECT_EQ(wbMakeUrl(&out, id, record.bytes, &settings), -1);
  }
}

TEST(WbUrlTable, EmptyTokenSendsTheDefaultToken) {
  const TWbSdkSettings settings = Settings("");
  Record record;
  EXPECT_EQ(Build(93, record, settings), "http://h/meetingapi/meeting/getDeadLine?account_token=quorbel");
  wbSetDefaultAccountToken("other");
  EXPECT_EQ(Build(93, record, settings), "http://h/meetingapi/meeting/getDeadLine?account_token=other");
  wbSetDefaultAccountToken("quorbel");
}

TEST(WbUrlTable, NumberRules) {
  const TWbSdkSettings settings = Settings();
  struct Case {
    int64_t since, max;
    int32_t count;
    const char* tail;
  } cases[] = {
      {-1, 5, 13, "&max_id=5&count=13"},
      {0, 5, 13, "&since_id=0&count=13"},
      {-1, -1, 0, "&count=0"},
      {-2, -3, -1, ""},
  };
  for (const auto& c : cases) {
    Record record;
    auto& p = record.As<TWbSdkTimelineParams>();
    p.since_id = c.since;
    p.max_id = c.max;
    p.count = c.count;
    p.reply_count = -1;
    p.reply_style = -1;
    EXPECT_EQ(Build(6, record, settings),
              std::string("http://h/tsoapi/messages/friends/t_data?account_token=T") + c.tail);
  }
  Record record;  // (>0) items: zero pages are left out
  EXPECT_EQ(Build(20, record, settings), "http://h/tsoapi/friendship/company?account_token=T");
  EXPECT_EQ(Build(46, record, settings), "http://h/api/department/company?account_token=T");
  EXPECT_EQ(Build(47, record, settings),
            "http://h/api/department/user?account_token=T&department_id=0");
}

TEST(WbUrlTable, AccountFieldsFollowTheMask) {
  const TWbSdkSettings settings = Settings();
  Record record;
  FillAccountInfo(record);
  auto& p = record.As<TWbSdkAccountInfoParams>();
  p.fields = 0;
  EXPECT_EQ(Build(43, record, settings),
            "http://h/api/ams/updateAccountInfo?account_token=T&username=alice");
  p.fields = emWbAccount_Sex | emWbAccount_Seat;
  p.sex = -1;
  EXPECT_EQ(Build(43, record, settings),
            "http://h/api/ams/updateAccountInfo?account_token=T&username=alice&seat=s");
}

TEST(WbUrlTable, PictureAddress) {
  const TWbSdkSettings settings = Settings();
  Record record;
  auto& p = record.As<TWbSdkPictureParams>();
  int method = -1;
  EXPECT_EQ(Build(53, record, settings, &method), "");  // all five empty
  EXPECT_EQ(method, G);
  Set(p.picture[2], "third.png");
  Set(p.picture[4], "fifth.png");
  EXPECT_EQ(Build(53, record, settings), "http://h/third.png");
  Set(p.picture[2], "http://cdn/x.png");
  EXPECT_EQ(Build(53, record, settings), "http://cdn/x.png");
  Set(p.picture[2], "https://cdn/x.png");  // as absolute as http
  EXPECT_EQ(Build(53, record, settings), "https://cdn/x.png");
}

TEST(WbUrlTable, ValuesArePercentEncoded) {
  const TWbSdkSettings settings = Settings("t+k/=");
  Record record;
  auto& login = record.As<TWbSdkLoginParams>();
  Set(login.username, "a b&c");
  Set(login.password, "p=w");
  EXPECT_EQ(Build(4, record, settings),
            "http://h/api/login?account_token=t%2Bk%2F%3D&username=a%20b%26c&password=p%3Dw");
  Record email;  // raw fields of the protocol are encoded too: "&" would split them
  Set(email.As<TWbSdkEmailParams>().email, "a@b&c=d");
  EXPECT_EQ(Build(63, email, Settings()),
            "http://h/tsoapi/users/getUserByEmail?account_token=T&email=a%40b%26c%3Dd");
}

TEST(WbUrlTable, RoomLockTimesNeedAnAsciiFirstByte) {
  const TWbSdkSettings settings = Settings();
  Record record;
  FillRoomLock(record);
  Set(record.As<TWbSdkRoomLockParams>().endTime, "\xE4\xB8\xAD");
  EXPECT_EQ(Build(94, record, settings),
            "http://h/meetingapi/room/lockForOne?account_token=T&meetingRoomId=5"
            "&startTime=09%3A00");
}

TEST(WbUrlTable, MissingFirstItemStillOpensTheQuery) {
  const TWbSdkSettings settings = Settings();
  Record record;
  FillValidate(record);
  record.As<TWbSdkValidateAccountParams>().header.key[0] = '\0';
  EXPECT_EQ(Build(41, record, settings),
            "http://h/api/ams/validateClientAccount?oauth_consumer_secret=cs&username=alice"
            "&password=pw&deviceType=mac&apiHost=api.h");
}

TEST(WbUrlTable, UnterminatedTextStopsAtItsField) {
  const TWbSdkSettings settings = Settings();
  Record record;
  auto& p = record.As<TWbSdkTemplateIdParams>();
  memset(p.id, 'x', sizeof(p.id));  // no NUL inside the field
  EXPECT_EQ(Build(91, record, settings),
            "http://h/meetingapi/template/getTemplateById?account_token=T&id=" +
                std::string(sizeof(p.id), 'x'));
}

TEST(WbUrlTable, WithoutRecordOnlyTheTokenIsSent) {
  const TWbSdkSettings settings = Settings();
  std::string url;
  ASSERT_EQ(wbBuildApiUrl(&url, nullptr, 82, nullptr, &settings), 0);
  EXPECT_EQ(url, "http://h/meetingapi/meeting/end?account_token=T");
}

TEST(WbUrlTable, ParamsSizeIsTheRecordOfTheId) {
  EXPECT_EQ(wbParamsSize(0), 0u);
  EXPECT_EQ(wbParamsSize(100), 0u);
  EXPECT_EQ(wbParamsSize(1), sizeof(TWbSdkParamHeader));
  EXPECT_EQ(wbParamsSize(76), sizeof(TWbSdkMeetingListParams));
  EXPECT_EQ(wbParamsSize(57), sizeof(TWbSdkUploadParams));
  EXPECT_EQ(wbParamsSize(99), sizeof(TWbSdkRegularIdParams));
}

}  // namespace
