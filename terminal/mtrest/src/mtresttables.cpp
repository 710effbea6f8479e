// Every request row of the five handlers as data, with the builders of the
// parameters that are more than a field, and the subscription lists.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <cstring>

#include "httplib/loTextConv.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtrestinner.h"
#include "structbase.pb.h"

namespace pb = google::protobuf;

namespace {

// ---- Row notation ------------------------------------------------------------------------

#define TOKEN {"account_token", emParamToken, nullptr, 0, 0, nullptr}
#define TXT(n, f) {n, emParamText, f, 0, 0, nullptr}
#define TXTIF(n, f) {n, emParamText, f, 0, kIfSet, nullptr}
#define NUM(n, f) {n, emParamNum, f, 0, 0, nullptr}
#define NUMIF(n, f) {n, emParamNum, f, 0, kIfSet, nullptr}
#define NUM1(n, f) {n, emParamNum, f, 1, 0, nullptr}
#define CONSTP(n, v) {n, emParamConst, v, 0, 0, nullptr}
#define BUILD(n, fn) {n, emParamBuild, nullptr, 0, 0, fn}
// Path arguments go through macro arguments: a call keeps its comma inside parentheses.
constexpr TRestField PathArg(u8 byBody, const char* pchField) { return TRestField{byBody, pchField}; }
#define ARG(b, f) PathArg(b, f)
#define NOARG PathArg(0, nullptr)

// A row of the loHttpRequest road with every column.
#define HTTPX(msg, payload, npay, post, server, path, a1, a2, ctx, full, extra, exf, cb, pmax, umax, \
              ret0, ...)                                                                         \
  {msg, payload, npay, 0, post, server, path, {a1, a2}, {__VA_ARGS__}, ctx, full, extra, exf, cb,  \
   pmax, umax, ret0, nullptr}
// The common case: one payload (or none), default limits.
#define HTTP(msg, payload, post, server, path, a1, ctx, full, extra, cb, ...)                     \
  HTTPX(msg, payload, NPay(payload), post, server, path, a1, NOARG, ctx, full,     \
        extra, nullptr, cb, 0, 0, 0, __VA_ARGS__)
// A row of the web SDK road.
#define SDK(msg, payload, api, server, fill)                                                      \
  {msg, payload, NPay(payload), api, 0, server, nullptr, {NOARG, NOARG}, {},      \
   mt::emMeetingAPI, 0, emExtraNone, nullptr, emRestCbApi, 0, 0, 0, fill}

constexpr u8 NPay(const char* pch) { return pch != nullptr ? 1 : 0; }
constexpr u8 G = 0;  // GET
constexpr u8 P = 1;  // POST
constexpr mt::APIType kPlat = mt::emPlatformAPI;
constexpr mt::APIType kMeet = mt::emMeetingAPI;
constexpr mt::APIType kApp = mt::emAppAPI;

u32 Refuse(CRestParamText& cText, u32 dwErr, const std::string& strWhy) {
  cText.m_dwError = dwErr;
  cText.m_strWhy = strWhy;
  return dwErr;
}

const pb::Message& Body(const TRestSendIn& tIn) { return *tIn.m_apBody[0]; }

template <class T>
const T* BodyAs(const TRestSendIn& tIn, u32 i = 0) {
  return dynamic_cast<const T*>(tIn.m_apBody[i]);
}

// A JSON body as "params", logged with its secrets blanked.
u32 AppendJson(const char* pchTag, const char* pchName, const Json::Value& tJson,
               CRestParamText& cText) {
  std::string strJson = RestJsonWrite(tJson);
  MtLogDebug(MT_REST_LOG_TAG, "[%s] strJson size[ %d ]", pchTag, static_cast<int>(strJson.size()));
  MtLogDebug(MT_REST_LOG_TAG, "[%s] strJson[%s]", pchTag, RestJsonWrite(RestJsonRedacted(tJson)).c_str());
  cText.Append(pchName, strJson);
  return 0;
}

// ---- Builders: roster and other -------------------------------------------------------------

u32 BuildUserList(const TRestSendIn& tIn, CRestParamText& cText) {
  const auto* ptQ = BodyAs<mt::TMTQueryUser>(tIn);
  if (ptQ->usernum() == 0) return Refuse(cText, MT_REST_ERR_BAD_VALUE, "usernum is 0");
  const int n = static_cast<int>(ptQ->usernum()) < ptQ->userno_size() ? static_cast<int>(ptQ->usernum())
                                                                      : ptQ->userno_size();
  std::string strList;
  for (int i = 0; i < n; i++) {
    const std::string& s = ptQ->userno(i);
    if (i < n - 1) {
      if (!s.empty()) strList += s + ";";
    } else {
      strList += s;
    }
  }
  if (strList.size() > 324) return Refuse(cText, MT_REST_ERR_LIMIT, "user list over 324 characters");
  cText.Append("usernames", strList);
  return 0;
}

void FillPortrait(const TRestSendIn& tIn, void* pParam) {
  auto* ptRec = static_cast<TWbSdkPictureParams*>(pParam);
  const auto* ptQ = BodyAs<mt::TMTQueryPortrait>(tIn);
  // The URL builder takes the first non-empty address: an old one would win.
  for (auto& ach : ptRec->picture) ach[0] = '\0';
  int nSlot = 3;
  if (ptQ->mtportrait() == 0) nSlot = 0;
  if (ptQ->mtportrait() == 2) nSlot = 2;
  if (ptQ->mtportrait() == 4) nSlot = 4;
  Utf8CopyCut(ptRec->picture[nSlot], sizeof(ptRec->picture[nSlot]), ptQ->portraitstr().c_str());
}

void FillModifyPortrait(const TRestSendIn& tIn, void* pParam) {
  auto* ptRec = static_cast<TWbSdkPortraitParams*>(pParam);
  const auto* ptQ = BodyAs<mt::TMTModifyPortrait>(tIn);
  MtLogInfo(MT_REST_LOG_TAG, " path is = %s", ptQ->path().c_str());
  ptRec->x1 = static_cast<int32_t>(ptQ->x1());
  ptRec->y1 = static_cast<int32_t>(ptQ->y1());
  ptRec->width = static_cast<int32_t>(ptQ->width());
  ptRec->height = static_cast<int32_t>(ptQ->heith());
  Utf8CopyCut(ptRec->path, sizeof(ptRec->path), ptQ->path().c_str());
}

void FillAuthMode(const TRestSendIn& tIn, void* pParam) {
  auto* ptRec = static_cast<TWbSdkAuthModeParams*>(pParam);
  const auto* ptQ = BodyAs<mt::TMTSetAuthMode>(tIn);
  Utf8CopyCut(ptRec->jid, sizeof(ptRec->jid), ptQ->jid().c_str());
  ptRec->authMode = static_cast<int32_t>(ptQ->authmode());
}

u32 BuildPassword(const TRestSendIn& tIn, CRestParamText& cText) {
  const auto* ptQ = BodyAs<mt::TModifyPwd>(tIn);
  if (tIn.m_nVariant == 0) {
    cText.Append("oldPassword", ptQ->oldpwd());
    cText.Append("newPassword", ptQ->newpwd());
    return 0;
  }
  std::string strDigestUser;
  {
    TRestSignIn& tSign = RestSignIn();
    std::lock_guard<std::mutex> g(tSign.m_cLock);
    strDigestUser = tSign.m_tDigest.username;
  }
  std::string strNonce, strCipher, strMac;
  u32 dwErr = RestSecurePassword(ptQ->username(), strDigestUser, ptQ->oldpwd(), ptQ->newpwd(),
                                 &strNonce, &strCipher, &strMac);
  if (dwErr != 0) return Refuse(cText, dwErr, "secure password update failed");
  cText.Append("knonce", strNonce);
  cText.Append("ciphertext", strCipher);
  cText.Append("hmac", strMac);
  return 0;
}

// ---- Builders: login ----------------------------------------------------------------------

u32 BuildOauth(const TRestSendIn& /*tIn*/, CRestParamText& cText) {
  mt::TTerminalInfo tInfo;
  mtDscGetData("emMt_Rt_TerlInfo", &tInfo);
  std::string strKey, strSecret;
  RestOauthPair(static_cast<u32>(tInfo.model()), &strKey, &strSecret);
  cText.Append("oauth_consumer_key", strKey);
  cText.Append("oauth_consumer_secret", strSecret);
  return 0;
}

// Variant 0 plain (user name and password), 1 "username" alone, 2 nothing.
u32 BuildLogin(const TRestSendIn& tIn, CRestParamText& cText) {
  const auto* ptQ = BodyAs<mt::TMTMicroBlogLogin>(tIn);
  if (tIn.m_nVariant == 0 || tIn.m_nVariant == 1) cText.Append("username", ptQ->username());
  if (tIn.m_nVariant == 0) cText.Append("password", ptQ->password());
  return 0;
}

u32 BuildPushLogin(const TRestSendIn& tIn, CRestParamText& cText) {
  static const char* const kKeys[] = {"username", "password", "version",  "userstid",
                                      "e164",     "mttype",   "qendeviceid", "qenappkey",
                                      "mtsystype", "mtsyslan", "deviceid", "jid"};
  Json::Value tJson(Json::objectValue);
  for (const char* pchKey : kKeys) tJson[pchKey] = RestFieldText(Body(tIn), pchKey);
  cText.Append("params", RestJsonWrite(tJson));
  return 0;
}

u32 BuildPushLogout(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  tJson["qendeviceid"] = RestFieldText(Body(tIn), "value");
  cText.Append("params", RestJsonWrite(tJson));
  return 0;
}

// ---- Builders: conference -----------------------------------------------------------------

u32 BuildPersonalTemplate(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  ConvertStruct2JSon(*BodyAs<mt::TMTPeronalTemplate>(tIn), tJson);
  return AppendJson("CMtRestMsgConferenceHandler::PersonalTemplate", "params", tJson, cText);
}

u32 BuildCommonTemplate(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  ConvertStruct2JSon(*BodyAs<mt::TMTCommonTemplate>(tIn), tJson);
  return AppendJson("CMtRestMsgConferenceHandler::CommonTemplate", "params", tJson, cText);
}

u32 BuildInstantConference(const TRestSendIn& tIn, CRestParamText& cText) {
  // The vendor form adds a member to its input: never the received message.
  mt::TMTInstantConference tCopy(*BodyAs<mt::TMTInstantConference>(tIn));
  Json::Value tJson(Json::objectValue);
  ConvertStruct2JSon(tCopy, tJson);
  return AppendJson("CMtRestMsgConferenceHandler::CreateConferenceHandler", "params", tJson, cText);
}

u32 BuildStartRecord(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  ConvertStruct2JSon(*BodyAs<mt::TMTStartRecord>(tIn), tJson);
  return AppendJson("CMtRestMsgConferenceHandler::StartRecordHandler", "params", tJson, cText);
}

u32 BuildStopRecord(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  tJson["recorder_mode"] = static_cast<Json::Int>(BodyAs<mt::TMTStopRecord>(tIn)->emrecordmode());
  return AppendJson("CMtRestMsgConferenceHandler::StopRecordHandler", "params", tJson, cText);
}

u32 BuildRecordState(const TRestSendIn& tIn, CRestParamText& cText) {
  const auto* ptQ = BodyAs<mt::TMTModifyRecordState>(tIn);
  Json::Value tJson(Json::objectValue);
  tJson["value"] = static_cast<Json::Int>(ptQ->emrecordcmd());
  tJson["recorder_mode"] = static_cast<Json::Int>(ptQ->emrecordmode());
  MtLogDebug(MT_REST_LOG_TAG, "[CMtRestMsgConferenceHandler::ModifyRecordStateHandler]value[%d] recorder_mode[%d]",
             static_cast<int>(ptQ->emrecordcmd()), static_cast<int>(ptQ->emrecordmode()));
  return AppendJson("CMtRestMsgConferenceHandler::ModifyRecordStateHandler", "params", tJson, cText);
}

// ---- Builders: meeting --------------------------------------------------------------------

u32 BuildParticipants(const TRestSendIn& tIn, CRestParamText& cText) {
  const pb::Message& tMsg = Body(tIn);
  const u32 dwCnt = static_cast<u32>(RestFieldNum(tMsg, "participantcnt"));
  if (dwCnt == 0) return 0;
  const pb::FieldDescriptor* ptField = tMsg.GetDescriptor()->FindFieldByName("participants");
  const int nHave = ptField != nullptr ? tMsg.GetReflection()->FieldSize(tMsg, ptField) : 0;
  const int n = static_cast<int>(dwCnt) < nHave ? static_cast<int>(dwCnt) : nHave;
  std::string strList;
  for (int i = 0; i < n; i++) {
    if (i > 0) strList += ",";
    strList += tMsg.GetReflection()->GetRepeatedString(tMsg, ptField, i);
  }
  if (strList.size() > MT_REST_PARAM_MAX)
    return Refuse(cText, MT_REST_ERR_LIMIT, "participant list does not fit");
  cText.Append("personAttendings", strList);
  return 0;
}

u32 BuildVMeeting(const TRestSendIn& tIn, CRestParamText& cText) {
  const pb::Message& tMsg = Body(tIn);
  if (RestFieldNum(tMsg, "isvideomeeting") == 0) return 0;
  const pb::FieldDescriptor* ptField = tMsg.GetDescriptor()->FindFieldByName("vmeetingparam");
  if (ptField == nullptr) ptField = tMsg.GetDescriptor()->FindFieldByName("vMeetingParam");
  mt::TVMeetingParam tParam;
  if (ptField != nullptr && tMsg.GetReflection()->HasField(tMsg, ptField))
    tParam.CopyFrom(tMsg.GetReflection()->GetMessage(tMsg, ptField));
  Json::Value tJson(Json::objectValue);
  ConvertVMeetingParam2Json(tParam, tJson);
  cText.Append("vMeeting", RestJsonWrite(tJson));
  return 0;
}

u32 BuildIdList(const TRestSendIn& tIn, CRestParamText& cText, const char* pchField,
                const char* pchName) {
  const auto* ptQ = BodyAs<mt::TMTQueryFreeRooms>(tIn);
  const auto& vecIds = std::string(pchField) == "rooms" ? ptQ->rooms() : ptQ->regionids();
  if (vecIds.size() > 20) return Refuse(cText, MT_REST_ERR_LIMIT, std::string("more than 20 ") + pchField);
  std::string strList;
  for (u32 dwId : vecIds) {
    if (dwId == 0) continue;
    if (!strList.empty()) strList += ",";
    strList += std::to_string(dwId);
  }
  if (!strList.empty()) cText.Append(pchName, strList);
  return 0;
}
u32 BuildRoomIds(const TRestSendIn& tIn, CRestParamText& cText) {
  return BuildIdList(tIn, cText, "rooms", "meetingRoomIds");
}
u32 BuildRegionIds(const TRestSendIn& tIn, CRestParamText& cText) {
  return BuildIdList(tIn, cText, "regionids", "regionIds");
}

u32 BuildDeviceIds(const TRestSendIn& tIn, CRestParamText& cText) {
  const u32 dwMask = BodyAs<mt::TMTQueryFreeRooms>(tIn)->deviceidmask();
  if (dwMask == 0) return 0;
  std::string strList;
  for (u32 b = 0; b < 4; b++) {
    if ((dwMask & (1u << b)) == 0) continue;
    if (!strList.empty()) strList += ",";
    strList += std::to_string(b + 1);
  }
  cText.Append("deviceIds", strList);
  return 0;
}

bool SafeLockTime(const std::string& str) {
  for (unsigned char c : str)
    if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

u32 BuildLockText(const TRestSendIn& tIn, CRestParamText& cText) {
  const auto* ptQ = BodyAs<mt::TMTLockRooms>(tIn);
  // The text is formatted, not written by a JSON writer: a quote would end the value.
  if (!SafeLockTime(ptQ->starttime()) || !SafeLockTime(ptQ->endtime()))
    return Refuse(cText, MT_REST_ERR_BAD_VALUE, "lock time with a quote, backslash or control byte");
  std::string strIds;
  if (ptQ->roomidscnt() != 0) {
    for (int i = 0; i < ptQ->roomids_size() && static_cast<u32>(i) < ptQ->roomidscnt(); i++) {
      if (i > 0) strIds += ",";
      strIds += std::to_string(static_cast<s32>(ptQ->roomids(i)));
    }
  }
  std::string strText = "{startTime:\"" + ptQ->starttime() + "\",endTime:\"" + ptQ->endtime() +
                        "\",roomIds:[" + strIds + "]}";
  if (strText.size() > MT_REST_PARAM_MAX) return Refuse(cText, MT_REST_ERR_LIMIT, "lock text does not fit");
  cText.Append("params", strText);
  return 0;
}

u32 BuildPageObject(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  for (const char* pchKey : {"count", "start", "order"})
    tJson[pchKey] = static_cast<Json::UInt>(RestFieldNum(Body(tIn), pchKey));
  cText.Append("params", RestJsonWrite(tJson));
  return 0;
}
u32 BuildTemplateIdNum(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  tJson["templateId"] = static_cast<Json::UInt>(RestFieldNum(Body(tIn), "value"));
  cText.Append("params", RestJsonWrite(tJson));
  return 0;
}
u32 BuildTemplateKeyText(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  tJson["templateKey"] = RestFieldText(Body(tIn), "value");
  cText.Append("params", RestJsonWrite(tJson));
  return 0;
}
u32 BuildTemplateIdText(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  tJson["templateId"] = RestFieldText(Body(tIn), "value");
  cText.Append("params", RestJsonWrite(tJson));
  return 0;
}
u32 BuildPerTemplate(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  ConvertPerTemplate2Json(*BodyAs<mt::TMTPerTemplate>(tIn), tJson);
  return AppendJson("CMtRestMsgMeetingHandler::PersonalTemplate", "params", tJson, cText);
}
u32 BuildPubTemplate(const TRestSendIn& tIn, CRestParamText& cText) {
  Json::Value tJson(Json::objectValue);
  ConvertPubTemplate2Json(*BodyAs<mt::TMTPubTemplate>(tIn), tJson);
  return AppendJson("CMtRestMsgMeetingHandler::PublicTemplate", "params", tJson, cText);
}

u32 BuildCometd(const TRestSendIn& /*tIn*/, CRestParamText& cText) {
  mt::TMTUserInfoFromAps tUser;
  mtDscGetData("emMt_Rt_UserInfoFromAps", &tUser);
  mt::TTerminalInfo tInfo;
  mtDscGetData("emMt_Rt_TerlInfo", &tInfo);
  std::string strModel = tInfo.model_name().substr(0, 40);
  std::string strClean;
  for (char c : strModel)
    if (c != ' ') strClean.push_back(c);
  std::string strKey = (tUser.stid() + strClean).substr(0, 98);
  cText.Append("stid", tUser.stid());
  cText.Append("rankey", strKey);
  return 0;
}

// ---- Web SDK fillers: meeting ---------------------------------------------------------------

template <size_t N>
void Cut(char (&dst)[N], const std::string& src) {
  Utf8CopyCut(dst, N, src.c_str());
}
s32 N32(const TRestSendIn& tIn, const char* pchField) {
  return static_cast<s32>(RestFieldNum(Body(tIn), pchField));
}
std::string T(const TRestSendIn& tIn, const char* pchField) { return RestFieldText(Body(tIn), pchField); }

void FillMeetingList(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkMeetingListParams*>(p);
  Cut(r->startDay, T(tIn, "startday"));
  Cut(r->endDay, T(tIn, "endday"));
  r->isConfirm = N32(tIn, "isconfirm");
  r->count = N32(tIn, "count");
  r->start = N32(tIn, "start");
  r->order = N32(tIn, "order");
}
void FillBookingInfo(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkRoomMeetingListParams*>(p);
  Cut(r->startTime, T(tIn, "startday"));
  Cut(r->endTime, T(tIn, "endday"));
  r->count = N32(tIn, "count");
  r->start = N32(tIn, "start");
  r->order = N32(tIn, "order");
  r->meetingRoomId = N32(tIn, "meetingroomid");
}
void FillListOfPerson(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkUserMeetingListParams*>(p);
  Cut(r->startTime, T(tIn, "startday"));
  Cut(r->endTime, T(tIn, "endday"));
  r->count = N32(tIn, "count");
  r->start = N32(tIn, "start");
  r->order = N32(tIn, "order");
  Cut(r->stId, T(tIn, "stid"));
}
void FillMeetingId(const TRestSendIn& tIn, void* p) {
  static_cast<TWbSdkMeetingIdParams*>(p)->meetingId = N32(tIn, "value");
}
void FillFeed(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkFeedbackParams*>(p);
  r->meetingId = N32(tIn, "meetingid");
  r->accept = N32(tIn, "accept");
  r->joinType = N32(tIn, "jointype");
  Cut(r->participateNO, T(tIn, "participateno"));
  r->reasonId = N32(tIn, "reasonid");
}
void FillTimeRange(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkTimeRangeParams*>(p);
  Cut(r->startTime, T(tIn, "starttime"));
  Cut(r->endTime, T(tIn, "endtime"));
}
void FillRange(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkRangeParams*>(p);
  r->start = N32(tIn, "start");
  r->count = N32(tIn, "count");
  r->order = N32(tIn, "order");
}
void FillRoomId(const TRestSendIn& tIn, void* p) {
  static_cast<TWbSdkRoomIdParams*>(p)->meetingRoomId = N32(tIn, "value");
}
void FillRoomName(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkRoomNameParams*>(p);
  r->start = N32(tIn, "start");
  r->count = N32(tIn, "count");
  r->order = N32(tIn, "order");
  Cut(r->meetingRoomName, T(tIn, "name"));
}
void FillRoomSearch(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkRoomSearchParams*>(p);
  r->start = N32(tIn, "start");
  r->count = N32(tIn, "count");
  r->order = N32(tIn, "order");
  r->peopleAdmit = N32(tIn, "peopleadmit");
  r->deviceTypes = N32(tIn, "deviceidmask");
}
void FillTemplateId(const TRestSendIn& tIn, void* p) {
  Cut(static_cast<TWbSdkTemplateIdParams*>(p)->id, T(tIn, "value"));
}
void FillNotifyAdd(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkNotifyAddParams*>(p);
  r->meetingId = N32(tIn, "id");
  r->noticeTypes = N32(tIn, "notifymask");
  r->titleType = N32(tIn, "titletype");
}
void FillRoomLock(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkRoomLockParams*>(p);
  r->meetingRoomId = N32(tIn, "roomid");
  Cut(r->startTime, T(tIn, "starttime"));
  Cut(r->endTime, T(tIn, "endtime"));
}
void FillNotifyList(const TRestSendIn& tIn, void* p) {
  auto* r = static_cast<TWbSdkNotifyListParams*>(p);
  r->notifyId = N32(tIn, "id");
  r->messageType = N32(tIn, "messagetype");
}
void FillFormKey(const TRestSendIn& tIn, void* p) {
  Cut(static_cast<TWbSdkFormKeyParams*>(p)->meetingFormKey, T(tIn, "formkey"));
}
void FillRegular(const TRestSendIn& tIn, void* p) {
  static_cast<TWbSdkRegularIdParams*>(p)->id = N32(tIn, "value");
}

// ---- Tables -------------------------------------------------------------------------------

// Login handler: the account token, the login, the heartbeat and the push
// server. The handler picks the path, callback and road of the first two.
const TRestRow kLoginRows[] = {
    HTTP("Ev_MT_RestGetPlatformAccountToken_Req", "mt.TString", P, kPlat, "/api5/accountToken",
         NOARG, kPlat, 1, emExtraNone, emRestCbApi, BUILD("oauth", BuildOauth)),
    HTTP("Ev_MT_RestPlatformAPILogin_Req", "mt.TMTMicroBlogLogin", P, kPlat, "/api5/login", NOARG,
         kPlat, 1, emExtraNone, emRestCbApi, TOKEN, BUILD("login", BuildLogin)),
    HTTP("heartbeat", nullptr, P, kPlat, "/api/v1/system/heartbeat", NOARG, kPlat, 1, emExtraNone,
         emRestCbMeeting, TOKEN),
    HTTP("Ev_MT_PushSrvLogin_Req", "mt.TMTPushSrvReq", P, kMeet, "/ns/mt/login", NOARG, kMeet, 1,
         emExtraNone, emRestCbPush, BUILD("params", BuildPushLogin)),
    HTTP("Ev_MT_PushSrvLogout_Req", "mt.TString", P, kMeet, "/ns/mt/logout", NOARG, kMeet, 1,
         emExtraNone, emRestCbPush, BUILD("params", BuildPushLogout)),
};

const TRestRow kRosterRows[] = {
    HTTP("Ev_MT_RestGetDepartmentVersion_Req", nullptr, G, kApp, "/api5/department/getDepartmentVersion",
         NOARG, kApp, 0, emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetSharedDirectoryVer_Req", nullptr, G, kApp, "/api5/ams/getAddressBookVersion",
         NOARG, kApp, 0, emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetSharedDirectory_Req", nullptr, P, kApp, "/api5/ams/getUserDomainAddressBook",
         NOARG, kApp, 0, emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetDepartmentAll_Req", nullptr, G, kPlat, "/api5/department/all", NOARG, kPlat, 0,
         emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetDepartmentCompany_Req", nullptr, G, kPlat, "/api5/department/userDomain", NOARG,
         kPlat, 0, emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetDepartmentUser_Req", "mt.TU32", G, kPlat, "/api5/department/user", NOARG, kPlat,
         0, emExtraNone, emRestCbApi, TOKEN, NUM("department_id", "value")),
    HTTP("Ev_MT_RestConditionQuery_Req", "mt.TMTConditionQuery", P, kPlat,
         "/api5/ams/conditionQueryForPage", NOARG, kPlat, 0, emExtraNone, emRestCbApi, TOKEN,
         NUM("inUserDomain", "inent"), TXT("account", "account"), TXT("email", "email"),
         TXT("e164", "e164"), TXT("name", "name"), TXT("mobile", "mobilephone"),
         NUM("startRow", "startrow"), NUM("pageSize", "pagesize")),
    HTTP("Ev_MT_RestQueryUserInfo_Req", "mt.TMTQueryUser", P, kPlat, "/api5/ams/batchGetAccountInfo",
         NOARG, kPlat, 0, emExtraNone, emRestCbApi, TOKEN, BUILD("usernames", BuildUserList)),
    HTTP("Ev_MT_RestUpdateBrief_Req", "mt.TMTModifyBrief", P, kPlat, "/api5/ams/updateBrief", NOARG,
         kPlat, 0, emExtraNone, emRestCbApi, TOKEN, TXT("username", "username"), TXT("brief", "brief")),
    HTTP("Ev_MT_RestUserListByStr_Req", "mt.TMTUserListByStr", P, kPlat,
         "/api5/ams/listAccountByUserDomainAndName", NOARG, kPlat, 0, emExtraSearchText, emRestCbApi,
         TOKEN, TXT("username", "username"), TXT("name", "str"), NUM("startRow", "startrow"),
         NUM("pageSize", "pagesize")),
    HTTPX("Ev_MT_RestGetCompanyEmployeeCount_Req", "mt.TString", 1, G, kApp, "/api5/department/allCount",
          NOARG, NOARG, kApp, 0, emExtraNone, nullptr, emRestCbApi, 0, 0, 1, TOKEN,
          TXT("user_domain_stid", "value")),
    HTTPX("Ev_MT_RestGetUserDomainAddressBookForPage_Req", "mt.TU32", 2, P, kApp,
          "/api5/ams/getUserDomainAddressBookForPage", NOARG, NOARG, kApp, 0, emExtraNone, nullptr,
          emRestCbApi, 0, 0, 1, TOKEN, NUM("startRow", "value"), NUM1("pageSize", "value")),
    HTTP("Ev_MT_RestGetUserDomain_Req", nullptr, G, kApp, "/api5/department/getUserDomain", NOARG, kApp,
         0, emExtraNone, emRestCbApi, TOKEN),
    HTTPX("Ev_MT_RestGetUserDomainDepartments_Req", "mt.TString", 1, G, kApp,
          "/api5/department/getUserDomainDepartments", NOARG, NOARG, kApp, 0, emExtraNone, nullptr,
          emRestCbApi, 0, 0, 1, TOKEN, TXT("user_domain_stid", "value")),
    HTTPX("Ev_MT_RestGetAllUserDomainUser_Req", "mt.TString", 1, G, kApp,
          "/api5/department/getAllUserDomainUser", NOARG, NOARG, kApp, 0, emExtraNone, nullptr,
          emRestCbApi, 0, 0, 1, TOKEN, TXT("user_domain_stid", "value")),
    HTTP("Ev_MT_RestGetGroupAllDepartmentUserCount_Req", nullptr, G, kApp,
         "/api5/department/groupAllCount", NOARG, kApp, 0, emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetGroup_Req", nullptr, G, kApp, "/api5/department/getGroup", NOARG, kApp, 0,
         emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetPublicGroupVersion_Req", nullptr, G, kApp, "/api5/department/getPublicGroupVersion",
         NOARG, kApp, 0, emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetPublicGroup_Req", nullptr, G, kApp, "/api5/department/getPublicGroup", NOARG, kApp,
         0, emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetPublicGroupUser_Req", nullptr, G, kApp, "/api5/department/getPublicGroupUser",
         NOARG, kApp, 0, emExtraNone, emRestCbApi, TOKEN),
    SDK("Ev_MT_RestGetUserPortrait_Req", "mt.TMTQueryPortrait", 53, kPlat, FillPortrait),
    SDK("Ev_MT_RestMotifyUserPortrait_Req", "mt.TMTModifyPortrait", 55, kPlat, FillModifyPortrait),
    SDK("Ev_MT_RestSetAuthMode_Req", "mt.TMTSetAuthMode", 71, kPlat, FillAuthMode),
};

const TRestRow kOtherRows[] = {
    HTTPX("Ev_MT_RestGetAccountInfo_Req", "mt.TMTAccountManagerSystem", 1, G, kPlat,
          "/api/v1/esb/account_info", NOARG, NOARG, kPlat, 1, emExtraAccount, nullptr, emRestCbMeeting,
          0, 0, 0, TOKEN, TXT("username", "username")),
    HTTP("Ev_MT_RestUpdateAccountInfo_Req", "mt.TMTAccountManagerSystem", P, kPlat,
         "/api5/ams/updateAccountInfo", NOARG, kPlat, 0, emExtraContextId, emRestCbApi, TOKEN,
         TXT("username", "username"), TXT("mobile", "mobilenum"), TXT("extNum", "extnum"),
         TXT("seat", "seat"), TXT("brief", "brief"), TXT("name", "name"), TXT("email", "email")),
    HTTP("Ev_MT_RestUpdatePassword_Req", "mt.TModifyPwd", P, kPlat, "/api5/ams/updatePassword", NOARG,
         kPlat, 0, emExtraNone, emRestCbApi, TOKEN, TXT("username", "username"),
         BUILD("password", BuildPassword)),
    HTTP("Ev_MT_RestPassWordByMail_Req", "mt.TString", P, kPlat, "/api5/ams/password/reset/mail", NOARG,
         kPlat, 0, emExtraNone, emRestCbApi, TOKEN, TXT("mail", "value")),
    HTTP("Ev_MT_RestGetAllMonitors_Req", nullptr, G, kPlat, "/api5/monitor/all", NOARG, kPlat, 0,
         emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_GetAPIVersion_Req", "mt.TMTAPIVersionType", G, kPlat, "/api/%s/version", NOARG, kPlat,
         1, emExtraServiceName, emRestCbMeeting, TOKEN),
};

#define CONF(msg, payload, post, path, a1, a2, extra, ...)                                     \
  HTTPX(msg, payload, 1, post, kPlat, path, a1, a2, kMeet, 1, extra, "value", emRestCbMeeting, 0, 0, \
        0, __VA_ARGS__)
#define PAGE3 NUM("count", "count"), NUM("order", "order"), NUM("start", "start")

const TRestRow kConferenceRows[] = {
    CONF("Ev_MT_RestGetPersonalTemplatesList_Req", "mt.TMTGetPerTemplateList", G,
         "/api/v1/mc/personal_templates", NOARG, NOARG, emExtraNone, TOKEN, PAGE3),
    HTTPX("Ev_MT_RestCreatePersonalTemplate_Req", "mt.TMTPeronalTemplate", 1, P, kPlat,
          "/api/v1/mc/personal_templates", NOARG, NOARG, kMeet, 1, emExtraNone, nullptr, emRestCbMeeting,
          MT_REST_BIG_PARAM_MAX, 0, 0, TOKEN, BUILD("params", BuildPersonalTemplate)),
    HTTPX("Ev_MT_RestModifyPersonalTemplate_Req", "mt.TMTPeronalTemplate", 1, P, kPlat,
          "/api/v1/mc/personal_templates/%s", ARG(0, "templateID"), NOARG, kMeet, 1, emExtraNone, nullptr,
          emRestCbMeeting, MT_REST_BIG_PARAM_MAX, MT_REST_BIG_URL_MAX, 0, TOKEN,
          BUILD("params", BuildPersonalTemplate)),
    CONF("Ev_MT_RestGetPerTemplateByID_Req", "mt.TString", G, "/api/v1/mc/personal_templates/%s",
         ARG(0, "value"), NOARG, emExtraNone, TOKEN),
    CONF("Ev_MT_RestGetCommonTemplateList_Req", "mt.TMTGetPubTemplateList", G,
         "/api/v1/mc/public_templates", NOARG, NOARG, emExtraNone, TOKEN, PAGE3),
    CONF("Ev_MT_RestCreateCommonTemplate_Req", "mt.TMTCommonTemplate", P, "/api/v1/mc/public_templates",
         NOARG, NOARG, emExtraNone, TOKEN, BUILD("params", BuildCommonTemplate)),
    CONF("Ev_MT_RestGetCommonTemplateByID_Req", "mt.TString", G, "/api/v1/mc/public_templates/%s",
         ARG(0, "value"), NOARG, emExtraNone, TOKEN),
    CONF("Ev_MT_RestModifyCommonTemplate_Req", "mt.TMTCommonTemplate", P,
         "/api/v1/mc/public_templates/%s", ARG(0, "templateID"), NOARG, emExtraNone, TOKEN,
         BUILD("params", BuildCommonTemplate)),
    CONF("Ev_MT_RestGetBookConferenceList_Req", "mt.TMTConditionOfConfList", G, "/api/v1/mc/booked_confs",
         NOARG, NOARG, emExtraNone, TOKEN, NUM("start", "start"), NUM("count", "count"),
         NUM("order", "order"), TXT("start_time", "starTime"), TXT("end_time", "endTime")),
    CONF("Ev_MT_RestGetBookConferenceInfoByID_Req", "mt.TString", G, "/api/v1/mc/booked_confs/%s",
         ARG(0, "value"), NOARG, emExtraNone, TOKEN),
    HTTPX("Ev_MT_RestCreateConference_Req", "mt.TMTInstantConference", 1, P, kPlat, "/api/v1/mc/confs",
          NOARG, NOARG, kMeet, 1, emExtraNone, nullptr, emRestCbMeeting, MT_REST_BIG_PARAM_MAX, 0, 0,
          TOKEN, BUILD("params", BuildInstantConference)),
    CONF("Ev_MT_RestStopConference_Req", "mt.TString", P, "/api/v1/mc/confs/%s", ARG(0, "value"), NOARG,
         emExtraNone, CONSTP("_method", "DELETE"), TOKEN),
    CONF("Ev_MT_RestGetConferenceList_Req", "mt.TMTGetIntanceConfList", G, "/api/v1/vc/confs", NOARG,
         NOARG, emExtraNone, TOKEN, NUM("start", "start"), NUM("count", "count")),
    CONF("Ev_MT_RestGetInstantConfInfoByID_Req", "mt.TString", G, "/api/v1/vc/confs/%s", ARG(0, "value"),
         NOARG, emExtraNone, TOKEN),
    CONF("Ev_MT_RestGetSimplePerTemplateByID_Req", "mt.TString", G,
         "/api/v1/mc/personal_templates/%s/simple", ARG(0, "value"), NOARG, emExtraNone, TOKEN),
    CONF("Ev_MT_RestGetInviteMembersOfPerTemplate_Req", "mt.TMTGetPerTemplateInfo", G,
         "/api/v1/mc/personal_templates/%s/invite_members", ARG(0, "templateID"), NOARG, emExtraNone,
         TOKEN, PAGE3),
    CONF("Ev_MT_RestDeletePersonalTemplate_Req", "mt.TString", P, "/api/v1/mc/personal_templates/%s",
         ARG(0, "value"), NOARG, emExtraText, TOKEN, CONSTP("_method", "DELETE")),
    CONF("Ev_MT_RestDeleteCommonTemplate_Req", "mt.TString", P, "/api/v1/mc/public_templates/%s",
         ARG(0, "value"), NOARG, emExtraText, TOKEN, CONSTP("_method", "DELETE")),
    CONF("Ev_MT_RestGetMixInfoOfPerTemplate_Req", "mt.TMTGetPerTemplateInfo", G,
         "/api/v1/mc/personal_templates/%s/mix", ARG(0, "templateID"), NOARG, emExtraNone, TOKEN, PAGE3),
    CONF("Ev_MT_RestGetVMPInfoOfPerTemplate_Req", "mt.TMTGetPerTemplateInfo", G,
         "/api/v1/mc/personal_templates/%s/vmp", ARG(0, "templateID"), NOARG, emExtraNone, TOKEN, PAGE3),
    CONF("Ev_MT_RestGetPollInfoOfPerTemplate_Req", "mt.TMTGetPerTemplateInfo", G,
         "/api/v1/mc/personal_templates/%s/poll", ARG(0, "templateID"), NOARG, emExtraNone, TOKEN, PAGE3),
    CONF("Ev_MT_RestGetVIPInfoOfPerTemplate_Req", "mt.TMTGetPerTemplateInfo", G,
         "/api/v1/mc/personal_templates/%s/vip", ARG(0, "templateID"), NOARG, emExtraNone, TOKEN, PAGE3),
    CONF("Ev_MT_RestStartRecord_Req", "mt.TMTStartRecord", P, "/api/v1/vc/confs/%s/recorders",
         ARG(0, "confID"), NOARG, emExtraNone, TOKEN, BUILD("params", BuildStartRecord)),
    CONF("Ev_MT_RestStopRecord_Req", "mt.TMTStopRecord", P, "/api/v1/vc/confs/%s/recorders/%s",
         ARG(0, "confID"), ARG(0, "recordID"), emExtraNone, TOKEN, BUILD("params", BuildStopRecord),
         CONSTP("_method", "DELETE")),
    HTTPX("Ev_MT_RestGetRecordState_Req", "mt.TString", 2, G, kPlat, "/api/v1/vc/confs/%s/recorders/%s",
          ARG(0, "value"), ARG(1, "value"), kMeet, 1, emExtraNone, nullptr, emRestCbMeeting, 0, 0, 1,
          TOKEN),
    CONF("Ev_MT_RestModifyRecordState_Req", "mt.TMTModifyRecordState", P,
         "/api/v1/vc/confs/%s/recorders/%s/state", ARG(0, "confID"), ARG(0, "recordID"), emExtraNone,
         TOKEN, BUILD("params", BuildRecordState), CONSTP("_method", "PUT")),
    HTTPX("Ev_MT_RestGetRecordList_Req", "mt.TString", 1, G, kPlat, "/api/v1/vc/confs/%s/recorders",
          ARG(0, "value"), NOARG, kMeet, 1, emExtraNone, nullptr, emRestCbMeeting, 0, 0, 1, TOKEN),
    HTTPX("Ev_MT_RestGetConfTerminalList_Req", "mt.TString", 1, G, kPlat, "/api/v1/vc/confs/%s/mts",
          ARG(0, "value"), NOARG, kMeet, 1, emExtraNone, nullptr, emRestCbMeeting, 0, 0, 1, TOKEN),
};

#define MEET_ADD_PARAMS(sms)                                                                     \
  TXT("subject", "subject"), TXT("day", "day"), TXT("startShortTime", "startshorttime"),          \
      TXT("endShortTime", "endshorttime"), TXTIF("phoneNO", "phone"),                            \
      TXTIF("mobilePhone", "mobile"), BUILD("personAttendings", BuildParticipants),               \
      TXTIF("brief", "brief"), NUMIF("isVideoMeeting", "isvideomeeting"),                         \
      NUMIF("isAutoCall", "isautocall"), TXTIF("templateId", "templateid"),                        \
      TXTIF("meetingFormKey", "meetingformkey"), NUMIF("isSendSMS", sms),                          \
      BUILD("vMeeting", BuildVMeeting)

const TRestRow kMeetingRows[] = {
    SDK("Ev_MT_RestGetMeetingList_Req", "mt.TMTMeetingList", 76, kMeet, FillMeetingList),
    HTTP("Ev_MT_RestGetMeetingInfo_Req", "mt.TU32", G, kPlat, "/meetingapi/meeting/getById", NOARG, kPlat,
         0, emExtraMeetingId, emRestCbApi, TOKEN, NUM("meetingId", "value")),
    SDK("Ev_MT_RestGetBookingInfo_Req", "mt.TMTBookingInfo", 78, kMeet, FillBookingInfo),
    SDK("Ev_MT_RestGetMeetingListOfPerson_Req", "mt.TMTMeetingListOfPerson", 79, kMeet, FillListOfPerson),
    HTTP("Ev_MT_RestAddMeeting_Req", "mt.TMTAddMeeting", P, kApp, "/meetingapi/meeting/add", NOARG, kMeet,
         0, emExtraPayloadCopy, emRestCbApi, TOKEN, MEET_ADD_PARAMS("issendsms")),
    HTTPX("Ev_MT_RestModifyMeeting_Req", "mt.TMTModifyMeeting", 1, P, kApp, "/meetingapi/meeting/update",
          NOARG, NOARG, kMeet, 0, emExtraPayloadCopy, nullptr, emRestCbApi, MT_REST_BIG_PARAM_MAX, 0, 0,
          TOKEN, NUM("meetingId", "meetingid"), MEET_ADD_PARAMS("isSendsms")),
    SDK("Ev_MT_DeleteMeeting_Req", "mt.TU32", 80, kMeet, FillMeetingId),
    SDK("Ev_MT_RestStartMeeting_Req", "mt.TU32", 81, kMeet, FillMeetingId),
    HTTP("Ev_MT_RestStartMeetingNow_Req", "mt.TU32", P, kApp, "/meetingapi/meeting/startMeetingNow", NOARG,
         kMeet, 0, emExtraNone, emRestCbApi, TOKEN, NUM("id", "value")),
    SDK("Ev_MT_RestEndMeeting_Req", "mt.TU32", 82, kMeet, FillMeetingId),
    SDK("Ev_MT_RestMeetingFeed_Req", "mt.TMTMeetingFeed", 83, kMeet, FillFeed),
    HTTP("Ev_MT_RestQueryFreeRooms_Req", "mt.TMTQueryFreeRooms", G, kApp,
         "/meetingapi/room/listFreeByCondition", NOARG, kMeet, 0, emExtraPayloadCopy, emRestCbApi, TOKEN,
         BUILD("meetingRoomIds", BuildRoomIds), TXT("startTime", "starttime"), TXT("endTime", "endtime"),
         NUMIF("start", "start"), NUM("count", "count"), NUMIF("order", "order"),
         NUMIF("peopleAdmit", "peopleadmint"), BUILD("deviceIds", BuildDeviceIds),
         BUILD("regionIds", BuildRegionIds)),
    SDK("Ev_MT_RestGetRecommendedVirtualRoom_Req", "mt.TMTRecommendedVirtualRoom", 84, kMeet, FillTimeRange),
    SDK("Ev_MT_RestGetNormalRooms_Req", "mt.TMTNormalRooms", 85, kMeet, FillRange),
    SDK("Ev_MT_RestGetRoomInfo_Req", "mt.TU32", 86, kMeet, FillRoomId),
    SDK("Ev_MT_RestGetRoomListByName_Req", "mt.TMTRoomListByName", 88, kMeet, FillRoomName),
    SDK("Ev_MT_RestQueryRooms_Req", "mt.TMTQueryRooms", 89, kMeet, FillRoomSearch),
    HTTP("Ev_MT_RestQueryMeetingRegions_Req", nullptr, G, kApp, "/meetingapi/room/listAllRegion", NOARG,
         kMeet, 0, emExtraNone, emRestCbApi, TOKEN),
    SDK("Ev_MT_RestGetTemplateList_Req", "mt.TMTNormalRooms", 90, kMeet, FillRange),
    SDK("Ev_MT_RestGetTemplateInfo_Req", "mt.TString", 91, kMeet, FillTemplateId),
    SDK("Ev_MT_RestCreateMeetingNotify_Req", "mt.TMTCreateMeetingNotify", 92, kMeet, FillNotifyAdd),
    SDK("Ev_MT_RestGetMeetingDeadLine_Req", nullptr, 93, kMeet, nullptr),
    SDK("Ev_MT_RestLockRoom_Req", "mt.TMTLockRoom", 94, kMeet, FillRoomLock),
    HTTP("Ev_MT_RestLockMeetingRooms_Req", "mt.TMTLockRooms", P, kApp, "/meetingapi/room/lockForMore",
         NOARG, kMeet, 0, emExtraPayloadCopy, emRestCbApi, TOKEN, BUILD("params", BuildLockText)),
    SDK("Ev_MT_RestListNotifysByMax_Req", "mt.TListNotifyByMax", 95, kMeet, FillNotifyList),
    HTTP("Ev_MT_RestGetNotifyById_Req", "mt.TU32", G, kPlat, "/meetingapi/notify/getById", NOARG, kMeet, 0,
         emExtraNone, emRestCbApi, TOKEN, NUM("notifyId", "value")),
    SDK("Ev_MT_IfExistLockByFormkey_Req", "mt.TIfExistLockByFormkey", 98, kMeet, FillFormKey),
    SDK("Ev_MT_DeleteBookedRoom_Req", "mt.TU32", 97, kMeet, FillMeetingId),
    SDK("Ev_MT_RestGetRegular_Req", "mt.TU32", 99, kMeet, FillRegular),
    HTTP("Ev_MT_RestAppClearNotify_Req", "mt.TAppClearNotify", P, kApp, "/service/notify/clearNotify", NOARG,
         kApp, 0, emExtraPayloadCopy, emRestCbApi, TOKEN, TXT("notify_type", "notifytype")),
    HTTP("Ev_MT_RestAppClearAllMeetingNotify_Req", nullptr, P, kApp, "/appapi/notify/clearMeetingNotify",
         NOARG, kApp, 0, emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestMeetingUnlock_Req", "mt.TMeetingUnlock", P, kMeet, "/meetingapi/room/unlockByFormKey",
         NOARG, kMeet, 0, emExtraPayloadCopy, emRestCbApi, TOKEN, TXT("meetingFormKey", "meetingformkey")),
    HTTP("Ev_MT_RestMeetingRegularFeed_Req", "mt.TRegularFeed", P, kMeet,
         "/meetingapi/regularMeeting/feedback", NOARG, kMeet, 0, emExtraPayloadCopy, emRestCbApi, TOKEN,
         NUM("regularId", "regularid"), NUM("accept", "accept"), NUM("joinType", "jointype"),
         TXT("participateNO", "participantno"), NUM("reasonId", "rejectreason")),
    HTTP("Ev_MT_RestAppGetAllNotify_Req", nullptr, G, kApp, "/service/notify/getAllNotify", NOARG, kApp, 0,
         emExtraNone, emRestCbApi, TOKEN),
    HTTP("Ev_MT_RestGetPersonalTemplateList_Req", "mt.TMTGetPerTemplateList", G, kPlat,
         "/meetingapi/personalTemplate/list", NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN,
         BUILD("params", BuildPageObject)),
    HTTP("Ev_MT_RestGetPersonalTemplateByID_Req", "mt.TU32", G, kPlat,
         "/meetingapi/personalTemplate/getById", NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN,
         BUILD("params", BuildTemplateIdNum)),
    HTTP("Ev_MT_RestAddPersonalTemplate_Req", "mt.TMTPerTemplate", P, kPlat,
         "/meetingapi/personalTemplate/add", NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN,
         BUILD("params", BuildPerTemplate)),
    HTTP("Ev_MT_RestUpdatePersonalTemplate_Req", "mt.TMTPerTemplate", P, kPlat,
         "/meetingapi/personalTemplate/update", NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN,
         BUILD("params", BuildPerTemplate)),
    HTTP("Ev_MT_RestDelPersonalTemplate_Req", "mt.TU32", P, kPlat, "/meetingapi/personalTemplate/delete",
         NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN, BUILD("params", BuildTemplateIdNum)),
    HTTP("Ev_MT_RestGetPublicTemplateList_Req", "mt.TMTGetPubTemplateList", G, kPlat,
         "/meetingapi/publicTemplate/list", NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN,
         BUILD("params", BuildPageObject)),
    HTTP("Ev_MT_RestGetPublicTemplateByID_Req", "mt.TString", G, kPlat,
         "/meetingapi/publicTemplate/getById", NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN,
         BUILD("params", BuildTemplateKeyText)),
    HTTP("Ev_MT_RestAddPublicTemplate_Req", "mt.TMTPubTemplate", P, kPlat, "/meetingapi/publicTemplate/add",
         NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN, BUILD("params", BuildPubTemplate)),
    HTTP("Ev_MT_RestUpdatePublicTemplate_Req", "mt.TMTPubTemplate", P, kPlat,
         "/meetingapi/publicTemplate/update", NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN,
         BUILD("params", BuildPubTemplate)),
    HTTP("Ev_MT_RestDelPublicTemplate_Req", "mt.TString", P, kPlat, "/meetingapi/publicTemplate/delete",
         NOARG, kMeet, 0, emExtraNone, emRestCbApi, TOKEN, BUILD("params", BuildTemplateIdText)),
    HTTP("Ev_MT_RestGetVConfDetailInfo_Req", "mt.TString", G, kPlat, "/api/v1/mc/virtual_meeting_rooms/%s",
         ARG(0, "value"), kMeet, 1, emExtraNone, emRestCbVConf, TOKEN),
    HTTP("Ev_MT_RestGetVConfResource_Req", nullptr, G, kPlat, "/api/v1/mc/resources", NOARG, kMeet, 1,
         emExtraNone, emRestCbVConf, TOKEN),
    HTTP("Ev_MT_RestGetVConfList_Req", "mt.TMTVConfListReq", G, kPlat, "/api/v1/mc/virtual_meeting_rooms",
         NOARG, kMeet, 1, emExtraNone, emRestCbVConf, TOKEN, PAGE3),
};

const TRestRow kCometdRow = HTTP("Ev_MT_RestGetCometdMessage_Cmd", nullptr, G, kPlat,
                                 "/service/cometdservice/getCometdMessage", NOARG, kMeet, 0, emExtraNone,
                                 emRestCbApi, BUILD("cometd", BuildCometd));

template <size_t N>
constexpr u32 Count(const TRestRow (&)[N]) {
  return static_cast<u32>(N);
}

const TRestTable kLogin = {"CMtRestMsgLoginHandler", kLoginRows, Count(kLoginRows)};
const TRestTable kRoster = {"CMtRestMsgRosterHandler", kRosterRows, Count(kRosterRows)};
const TRestTable kOther = {"CMtRestMsgOtherHandler", kOtherRows, Count(kOtherRows)};
const TRestTable kConference = {"CMtRestMsgConferenceHandler", kConferenceRows, Count(kConferenceRows)};
const TRestTable kMeeting = {"CMtRestMsgMeetingHandler", kMeetingRows, Count(kMeetingRows)};

const char* const kLoginSubs[] = {
    "Ev_MT_RestPlatformAPILogin_Req",     "Ev_MT_RestPlatformAPILogOut_Cmd",
    "Ev_MT_RestGetPlatformAccountToken_Req", "Ev_MT_RestGetPlatformAccountToken_Rsp",
    "Ev_MT_PushSrvLogin_Req",             "Ev_MT_PushSrvLogout_Req",
    "Ev_MT_RestDestoryHandler_Cmd",       "Ev_MT_RestApiHeartBeatErr_Ntf",
    "Ev_MT_RestPlatformAPILogin_Rsp",     "Ev_MT_RestPlatformAPILogin_Sys_Rsp",
    "Ev_MT_RestUserSessionExpired_Ntf",   "Ev_MT_RestUserTokenExpired_Ntf",
    "Ev_MT_RestUserSSOCookieExpired_Ntf"};

// The conference handler subscribes in an order of its own.
const char* const kConferenceSubs[] = {
    "GetPersonalTemplatesList", "GetPerTemplateByID",       "CreatePersonalTemplate",
    "ModifyPersonalTemplate",   "DeletePersonalTemplate",   "GetCommonTemplateList",
    "GetCommonTemplateByID",    "CreateCommonTemplate",     "ModifyCommonTemplate",
    "DeleteCommonTemplate",     "GetBookConferenceList",    "GetBookConferenceInfoByID",
    "CreateConference",         "StopConference",           "GetSimplePerTemplateByID",
    "GetInviteMembersOfPerTemplate", "GetMixInfoOfPerTemplate", "GetVMPInfoOfPerTemplate",
    "GetPollInfoOfPerTemplate", "GetVIPInfoOfPerTemplate",  "GetConferenceList",
    "GetInstantConfInfoByID",   "StartRecord",              "StopRecord",
    "GetRecordState",           "ModifyRecordState",        "GetRecordList",
    "GetConfTerminalList"};

}  // namespace

const TRestTable& RestLoginTable() { return kLogin; }
const TRestTable& RestRosterTable() { return kRoster; }
const TRestTable& RestOtherTable() { return kOther; }
const TRestTable& RestConferenceTable() { return kConference; }
const TRestTable& RestMeetingTable() { return kMeeting; }
const TRestRow& RestCometdRow() { return kCometdRow; }

const TRestRow* RestFindRow(const TRestTable& tTable, const std::string& strMsg) {
  for (u32 i = 0; i < tTable.m_dwCount; i++)
    if (strMsg == tTable.m_ptRows[i].m_pchMsg) return &tTable.m_ptRows[i];
  return nullptr;
}

std::vector<std::string> RestSubscribeNames(int nHandler) {
  std::vector<std::string> vec;
  auto Rows = [&vec](const TRestTable& t) {
    for (u32 i = 0; i < t.m_dwCount; i++) vec.push_back(t.m_ptRows[i].m_pchMsg);
  };
  switch (nHandler) {
    case 0:
      for (const char* pch : kLoginSubs) vec.push_back(pch);
      break;
    case 1: Rows(kMeeting); break;
    case 2:
      Rows(kRoster);
      vec.push_back("Ev_MT_RestSetPortraitPath_Cmd");
      break;
    case 3: Rows(kOther); break;
    case 4:
      for (const char* pch : kConferenceSubs) vec.push_back(std::string("Ev_MT_Rest") + pch + "_Req");
      break;
    default: break;
  }
  return vec;
}
