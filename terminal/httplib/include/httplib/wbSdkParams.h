// Records of the platform web SDK: the settings block of a request object, the
// common header of every parameter record, the parameter record of each API
// id and the multipart upload form.
//
// Texts are NUL-terminated within their fields; callers cut what they copy in
// (Utf8CopyCut of loTextConv.h cuts at a character boundary). A text left
// empty and a number below 0 are left out of the request (see the URL table).
#ifndef HTTPLIB_WBSDKPARAMS_H
#define HTTPLIB_WBSDKPARAMS_H

#include <cstdint>
#include <string>
#include <vector>

struct TWbSdkRequest;

enum EmWbSdkMode {
  emWbMode_OAuth = 0,    // the URL is signed with OAuth 1.0
  emWbMode_Plain = 2,    // no signing, no cookies
  emWbMode_Cookie = 123  // no signing; a "Cookie" header with the cookie text
};

// Called for every state report of the request's handle: 1 running, 2 handed
// to the HTTP stack, 3 stopped, 4 reply arrived (on the network thread).
typedef void (*TWbSdkStatusCallback)(int32_t state, int32_t result, void* userData,
                                     TWbSdkRequest* request);
// Called once per transfer on the network thread (status 0 when no reply
// came); body is valid only during the call.
typedef void (*TWbSdkBodyCallback)(int64_t status, const char* body, uint64_t length,
                                   void* userData);

// The beginning of every parameter record.
struct TWbSdkParamHeader {
  char key[65];     // OAuth token key; the consumer key for ids 2, 3, 41, 73
  char secret[65];  // OAuth token secret; the consumer secret for those ids
  int32_t headerValue;
  TWbSdkStatusCallback statusCallback;
  TWbSdkBodyCallback bodyCallback;
  uint64_t replyValue;  // the reply side's; carried untouched
};

// The settings block of a request object, filled by wbSetOption.
struct TWbSdkSettings {
  int32_t headerValue;
  int32_t mode;              // EmWbSdkMode
  char consumerKey[256];     // empty: loHttpDefaultConsumerKey()
  char consumerSecret[256];  // empty: loHttpDefaultConsumerSecret()
  char baseUrl[64];          // "scheme://host[:port]"
  char accountToken[256];    // empty: wbDefaultAccountToken()
  char texts[4][512];        // stored, never read
  char cookies[8192];        // "name=value;" items, sent in emWbMode_Cookie
  void* startArg;
};

// ---- parameter records by API id ---------------------------------------------------
// The comment of each record lists the ids that use it.

struct TWbSdkNoParams {  // 2 3 45 56 60 61 62 64 73 75 93
  TWbSdkParamHeader header;
};
struct TWbSdkLoginParams {  // 4 5 74
  TWbSdkParamHeader header;
  char username[65];
  char password[65];
};
struct TWbSdkTimelineParams {  // 6 13 15 16 18
  TWbSdkParamHeader header;
  int64_t since_id;
  int64_t max_id;
  int32_t count;
  int32_t reply_count;
  int32_t reply_style;
};
struct TWbSdkUserTimelineParams {  // 7 8 17
  TWbSdkParamHeader header;
  char uid[65];
  int64_t since_id;
  int64_t max_id;
  int32_t count;
  int32_t reply_count;
  int32_t reply_style;
};
struct TWbSdkCommentsParams {  // 9
  TWbSdkParamHeader header;
  int64_t thread_id;
  int64_t since_id;
  int64_t max_id;
  int32_t count;
  int32_t reply_style;
};
struct TWbSdkUpdateParams {  // 10
  TWbSdkParamHeader header;
  int64_t group_id;
  char status[424];
};
struct TWbSdkReplyParams {  // 11
  TWbSdkParamHeader header;
  int64_t thread_id;
  int64_t reply_id;
  char comment[424];
};
struct TWbSdkUidParams {  // 12 24 25
  TWbSdkParamHeader header;
  char uid[65];
};
struct TWbSdkGroupTimelineParams {  // 14
  TWbSdkParamHeader header;
  int64_t group_id;
  int64_t since_id;
  int64_t max_id;
  int32_t count;
  int32_t reply_count;
  int32_t reply_style;
};
struct TWbSdkTopicTimelineParams {  // 19
  TWbSdkParamHeader header;
  int64_t topic_id;
  int64_t since_id;
  int64_t max_id;
  int32_t count;
  int32_t reply_count;
  int32_t reply_style;
};
struct TWbSdkPageKeyParams {  // 20 32 33
  TWbSdkParamHeader header;
  int32_t current_page;
  int32_t page_size;
  char key[65];
};
struct TWbSdkUidPageKeyParams {  // 21 22 23
  TWbSdkParamHeader header;
  char uid[65];
  int32_t current_page;
  int32_t page_size;
  char key[65];
};
struct TWbSdkThreadParams {  // 26 27 65
  TWbSdkParamHeader header;
  int64_t thread_id;
};
struct TWbSdkTopicCreateParams {  // 28
  TWbSdkParamHeader header;
  int64_t thread_id;
  char topic_name[65];
};
struct TWbSdkTopicDestroyParams {  // 29
  TWbSdkParamHeader header;
  int64_t thread_id;
  int64_t topic_id;
};
struct TWbSdkLikeParams {  // 30 31
  TWbSdkParamHeader header;
  int64_t thread_id;
  int64_t feed_id;
};
struct TWbSdkGroupCreateParams {  // 34
  TWbSdkParamHeader header;
  char group_name[65];
  char group_briefly[65];
};
struct TWbSdkGroupIdParams {  // 35 36
  TWbSdkParamHeader header;
  char guid[65];
};
struct TWbSdkPageParams {  // 37 69
  TWbSdkParamHeader header;
  int32_t current_page;
  int32_t page_size;
};
struct TWbSdkPageUidParams {  // 38
  TWbSdkParamHeader header;
  int32_t current_page;
  int32_t page_size;
  char uid[65];
};
struct TWbSdkPrivateMessageParams {  // 39
  TWbSdkParamHeader header;
  char uid[65];
  char body[903];
};
struct TWbSdkIdParams {  // 40
  TWbSdkParamHeader header;
  int64_t id;
};
struct TWbSdkValidateAccountParams {  // 41
  TWbSdkParamHeader header;
  char username[65];
  char password[65];
  char deviceType[65];
  char apiHost[33];
};
struct TWbSdkUsernameParams {  // 42
  TWbSdkParamHeader header;
  char username[65];
};
// Bits of `fields`: which of the fields after it are sent.
enum {
  emWbAccount_MobileNum = 1 << 0,
  emWbAccount_ExtNum = 1 << 1,
  emWbAccount_Seat = 1 << 2,
  emWbAccount_Position = 1 << 3,
  emWbAccount_Brief = 1 << 4,
  emWbAccount_Sex = 1 << 5,
  emWbAccount_Name = 1 << 6,
};
struct TWbSdkAccountInfoParams {  // 43
  TWbSdkParamHeader header;
  char username[65];
  int32_t fields;
  char mobileNum[65];
  char extNum[65];
  char seat[65];
  char position[65];
  char brief[212];
  int32_t sex;
  char name[65];
};
struct TWbSdkPasswordParams {  // 44
  TWbSdkParamHeader header;
  char username[65];
  char oldPassword[65];
  char newPassword[65];
};
struct TWbSdkDepartmentParams {  // 46 47 48 51
  TWbSdkParamHeader header;
  int32_t department_id;
};
struct TWbSdkDepartmentNameParams {  // 49
  TWbSdkParamHeader header;
  char department_name[65];
};
struct TWbSdkUserNameParams {  // 50
  TWbSdkParamHeader header;
  char user_name[65];
};
struct TWbSdkUserIdsParams {  // 52
  TWbSdkParamHeader header;
  char user_ids[257];
};
struct TWbSdkPictureParams {  // 53: the first non-empty address is fetched
  TWbSdkParamHeader header;
  char picture[5][1025];
};
struct TWbSdkUsernamesParams {  // 54
  TWbSdkParamHeader header;
  char usernames[1025];
};
struct TWbSdkPortraitParams {  // 55: the picture is uploaded
  TWbSdkParamHeader header;
  int32_t x1;
  int32_t y1;
  int32_t width;
  int32_t height;
  char path[513];
};
constexpr int kWbSdkMaxUploadFiles = 10;
struct TWbSdkUploadParams {  // 57: the files are uploaded with the status
  TWbSdkParamHeader header;
  char status[424];
  int32_t fileCount;
  char paths[kWbSdkMaxUploadFiles][513];
};
struct TWbSdkFeedParams {  // 58 59
  TWbSdkParamHeader header;
  int64_t feed_id;
};
struct TWbSdkEmailParams {  // 63
  TWbSdkParamHeader header;
  char email[65];
};
struct TWbSdkBriefParams {  // 66
  TWbSdkParamHeader header;
  char username[65];
  char brief[215];
};
struct TWbSdkAccountListParams {  // 67
  TWbSdkParamHeader header;
  char username[65];
  char name[65];
  int32_t startRow;
  int32_t pageSize;
};
struct TWbSdkMailParams {  // 68
  TWbSdkParamHeader header;
  char mail[65];
};
struct TWbSdkLikeQueryParams {  // 70
  TWbSdkParamHeader header;
  char jid[65];
  int32_t isLikeQuery;
};
struct TWbSdkAuthModeParams {  // 71
  TWbSdkParamHeader header;
  char jid[65];
  int32_t authMode;
};
struct TWbSdkConditionQueryParams {  // 72
  TWbSdkParamHeader header;
  int32_t inEnt;
  char email[65];
  char e164[65];
  char name[65];
  char mobilePhone[65];
  int32_t startRow;
  int32_t pageSize;
};
struct TWbSdkMeetingListParams {  // 76
  TWbSdkParamHeader header;
  char startDay[31];
  char endDay[31];
  int32_t isConfirm;
  int32_t start;
  int32_t count;
  int32_t order;
};
struct TWbSdkMeetingIdParams {  // 77 80 81 82 97
  TWbSdkParamHeader header;
  int32_t meetingId;
};
struct TWbSdkRoomMeetingListParams {  // 78
  TWbSdkParamHeader header;
  int32_t meetingRoomId;
  char startTime[31];
  char endTime[31];
  int32_t start;
  int32_t count;
  int32_t order;
};
struct TWbSdkUserMeetingListParams {  // 79
  TWbSdkParamHeader header;
  char stId[65];
  char startTime[31];
  char endTime[31];
  int32_t start;
  int32_t count;
  int32_t order;
};
struct TWbSdkFeedbackParams {  // 83
  TWbSdkParamHeader header;
  int32_t meetingId;
  int32_t accept;
  int32_t joinType;
  char participateNO[65];
  int32_t reasonId;
};
struct TWbSdkTimeRangeParams {  // 84
  TWbSdkParamHeader header;
  char startTime[31];
  char endTime[31];
};
struct TWbSdkRangeParams {  // 85 90
  TWbSdkParamHeader header;
  int32_t start;
  int32_t count;
  int32_t order;
};
struct TWbSdkRoomIdParams {  // 86 87
  TWbSdkParamHeader header;
  int32_t meetingRoomId;
};
struct TWbSdkRoomNameParams {  // 88
  TWbSdkParamHeader header;
  int32_t start;
  int32_t count;
  int32_t order;
  char meetingRoomName[65];
};
struct TWbSdkRoomSearchParams {  // 89: device type bits 0..3 = ids 1..4
  TWbSdkParamHeader header;
  int32_t start;
  int32_t count;
  int32_t order;
  int32_t peopleAdmit;
  int32_t deviceTypes;
};
struct TWbSdkTemplateIdParams {  // 91
  TWbSdkParamHeader header;
  char id[65];
};
struct TWbSdkNotifyAddParams {  // 92: notice type bits 0..1 = types 1..2
  TWbSdkParamHeader header;
  int32_t meetingId;
  int32_t noticeTypes;
  int32_t titleType;
};
struct TWbSdkRoomLockParams {  // 94
  TWbSdkParamHeader header;
  int32_t meetingRoomId;
  char startTime[31];
  char endTime[31];
};
struct TWbSdkNotifyListParams {  // 95
  TWbSdkParamHeader header;
  int32_t notifyId;
  int32_t messageType;
};
struct TWbSdkNotifyIdParams {  // 96
  TWbSdkParamHeader header;
  int32_t notifyId;
};
struct TWbSdkFormKeyParams {  // 98
  TWbSdkParamHeader header;
  char meetingFormKey[65];
};
struct TWbSdkRegularIdParams {  // 99
  TWbSdkParamHeader header;
  int32_t id;
};

// ---- upload form ------------------------------------------------------------------

// The multipart description of an upload request: text fields from the form
// text, one "file" part per path. Made with wbNewUploadForm, freed with
// wbFreeUploadForm (which frees every file read into it).
struct TWbSdkUploadForm {
  char fieldName[64];
  int32_t fileCount;  // 0..10
  char paths[kWbSdkMaxUploadFiles][513];
  char formText[2049];  // name=value pairs joined by "&", values percent-encoded
  char* contents;       // the last file read by wbBuildUploadForm
  uint64_t length;      // its byte count; 0 when no file was read
  std::vector<char*> allContents;  // every file read, freed with the form
};

#endif  // HTTPLIB_WBSDKPARAMS_H
