// VConfApiCallBack_ (virtual meeting rooms) and PushApiCallBack_ (push
// server): both answer every request along its saved route with their own
// result message.
#include <cstring>
#include <memory>

#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtrestreaders.h"
#include "mtrestreplyinner.h"

namespace {


// ---- Value maps --------------------------------------------------------------------------


constexpr TRestMapRow kVidFormat[] = {{2, mt::emVH261}, {3, mt::emVH263}, {4, mt::emVH264}, {5, mt::emVH264},
                                  {6, mt::emVH265}};
// Rows 4 to 11 give emMtQCIF, which is also the fallback the readers below pass to RestMapOf. An
// unlisted number such as 99 therefore ends up the same as 4.
constexpr TRestMapRow kResolution[] = {
    {2, mt::emMtCIF},   {3, mt::emMt4CIF},  {4, mt::emMtQCIF},  {5, mt::emMtQCIF},
    {6, mt::emMtQCIF},  {7, mt::emMtQCIF},  {8, mt::emMtQCIF},  {9, mt::emMtQCIF},
    {10, mt::emMtQCIF}, {11, mt::emMtQCIF}, {12, mt::emMtHD720p1280x720}, {13, mt::emMtHD1080p1920x1080},
    {14, mt::emMtVWCIF}, {15, mt::emMtVW4CIF}, {16, mt::emMtV3840x2160}};
// A number without a row here, such as 0, becomes emRestMeetingType_Public through the fallback in
// Detail and Room.
constexpr TRestMapRow kSafeType[] = {{1, mt::emRestMeetingType_Port},
                                     {2, mt::emRestMeetingType_Sfu}};
// There is no rounding to a near size: 100 has no row, so the readers' fallback makes it
// emMaxJoinMt_8, just as they treat 8 itself.
constexpr TRestMapRow kMaxJoin[] = {
    {32, mt::emMaxJoinMt_32}, {64, mt::emMaxJoinMt_64}, {192, mt::emMaxJoinMt_192}};
// The numbers 2, 3 and 7 fold into emAddrIP, which Members also uses as its fallback, so the
// original number cannot be recovered from the message.
constexpr TRestMapRow kAddrType[] = {{1, mt::emAddrStid}, {2, mt::emAddrIP},      {3, mt::emAddrIP},
                                 {4, mt::emNoSysMailbox}, {5, mt::emAddrE164}, {6, mt::emDialNum},
                                 {7, mt::emAddrIP}, {8, mt::emAddrAlias}};

// The result is a reference, so it must not be kept beyond the life of the document it was read
// from.
const Json::Value& M(const Json::Value& v, const char* pch) { return RestJsonMember(v, pch); }
std::string T(const Json::Value& v, const char* pch) { return RestJsonText(M(v, pch)); }
s64 I(const Json::Value& v, const char* pch) { return RestJsonInt(M(v, pch)); }
u32 U(const Json::Value& v, const char* pch) { return RestJsonU32(M(v, pch)); }
bool B(const Json::Value& v, const char* pch) { return RestJsonBool(M(v, pch)); }
// Strict test for 1: a value of 2 is false here but true through NonZero. Choose the helper by how
// the key treats numbers above 1.
bool IsOne(const Json::Value& v, const char* pch) { return I(v, pch) == 1; }
bool NonZero(const Json::Value& v, const char* pch) { return I(v, pch) != 0; }

const Json::Value& Array(const Json::Value& v, const char* pch) { return RestJsonArray(v, pch); }

// Appends one entry per array element and leaves entries already in ptOut alone. The account key
// is a parameter because the two replies spell it differently: Detail passes "acount" and Room
// passes "account".
void Members(const Json::Value& tArray, const char* pchAccount,
             google::protobuf::RepeatedPtrField<mt::TMTVConfMember>* ptOut) {
  for (Json::ArrayIndex i = 0; i < tArray.size(); i++) {
    const Json::Value& e = tArray[i];
    mt::TMTVConfMember* pt = ptOut->Add();
    pt->set_name(T(e, "name"));
    pt->set_account(T(e, pchAccount));
    // The map turns an unlisted type into emAddrIP before the cast, so a raw number from the
    // server never becomes an enum value directly.
    pt->set_accounttype(static_cast<mt::EmMtAddrType>(RestMapOf(kAddrType, I(e, "account_type"), mt::emAddrIP)));
  }
}

// Copies the flat reply object into the detail message key by key. Numbers that stand for enums go
// through the maps above or the shared RestMap functions, so each has a defined value even when
// the server sends an unlisted one.
void Detail(const Json::Value& r, mt::TMTVConfDetailInfo& d) {
  d.set_virtualroomname(T(r, "name"));
  d.set_confe164(T(r, "e164"));
  d.set_duration(U(r, "duration"));
  d.set_bitrate(U(r, "bitrate"));
  const Json::Value& tFormats = Array(r, "video_formats");
  for (Json::ArrayIndex i = 0; i < tFormats.size(); i++) {
    const Json::Value& e = tFormats[i];
    mt::TMTVideoFormatList* pt = d.add_videoformatlist();
    // Format 5 is stored as emVH264 just like 4, while a number outside 2 to 6 becomes emVMPEG4.
    pt->set_videoformat(static_cast<mt::EmVidFormat>(RestMapOf(kVidFormat, I(e, "format"), mt::emVMPEG4)));
    pt->set_resolution(static_cast<mt::EmMtResolution>(RestMapOf(kResolution, I(e, "resolution"), mt::emMtQCIF)));
    pt->set_frame(U(e, "frame"));
    pt->set_rate(U(e, "bitrate"));
  }
  d.set_confname(T(r, "conf_name"));
  d.set_meetingtype(static_cast<mt::EmRestMeetingSafeType>(
      RestMapOf(kSafeType, I(r, "conf_type"), mt::emRestMeetingType_Public)));
  d.set_meetingsafe(RestMapSafeConf(I(r, "safe_conf")));
  // Status 1 alone means busy; 0, 2 or another number reads as idle.
  d.set_confstatus(IsOne(r, "status") ? mt::emVConf_Busy : mt::emVConf_Idle);
  d.set_maxjoinmt(static_cast<mt::EmMtMaxJoinMt>(RestMapOf(kMaxJoin, I(r, "max_join_mt"), mt::emMaxJoinMt_8)));
  d.set_cascademode(IsOne(r, "cascade_mode") ? mt::emRestCascade_Merge : mt::emRestCascade_Simple);
  d.set_cascadeupload(B(r, "cascade_upload"));
  d.set_cascadereturn(B(r, "cascade_return"));
  d.set_cascadereturnpara(U(r, "cascade_return_para"));
  d.set_initmute(B(r, "mute"));
  d.set_mutefilter(B(r, "mute_filter"));
  // The mix mode here and the picture layout in the next statement are fixed values; nothing in
  // the reply influences them.
  d.mutable_mixinfo()->set_mode(mt::emMcuSmartMix);
  d.set_vmp(mt::emAutoScreenVmp);
  // The recorder settings sit in a nested object, so the reads below take tRec and not r as their
  // base.
  const Json::Value& tRec = M(r, "recorder");
  mt::TMTVConfRecord* ptRec = d.mutable_record();
  ptRec->set_publishmode(IsOne(tRec, "publish_mode") ? mt::emPublishMode : mt::emNotPublishMode);
  (void)I(tRec, "recorder_mode");  // every mode reads as disabled
  ptRec->set_recordmode(mt::emDisableRecordMode);
  ptRec->set_doubleflow(NonZero(tRec, "doubleflow"));
  ptRec->set_anonymous(NonZero(tRec, "anonymous"));
  ptRec->set_vrsid(T(tRec, "vrs_id"));
  d.set_preoccpuyresource(B(r, "preoccpuy_resource"));
  d.set_encryptedtype(RestMapEncryptedType(I(r, "encrypted_type")));
  d.set_encryptedkey(T(r, "encrypted_key"));
  d.set_dualmode(NonZero(r, "dual_mode") ? mt::MT_DUAL_MODE_EVERYONE : mt::MT_DUAL_MODE_SPEAKER);
  // Manual answering needs a real whole number 0. The type tests come before asInt64 so that text
  // such as "0" or the boolean false is not taken for 0; those give emAnswerModeAuto.
  const Json::Value& tCall = M(r, "call_mode");
  d.set_answermode(tCall.isIntegral() && !tCall.isBool() && tCall.asInt64() == 0 ? mt::emAnswerModeManu
                                                                               : mt::emAnswerModeAuto);
  d.set_calltimes(U(r, "call_times"));
  d.set_callinterval(U(r, "call_interval"));
  d.set_voiceinspireenable(B(r, "voice_activity_detection"));
  d.set_onereforming(U(r, "one_reforming"));
  d.set_fecmode(RestMapFecMode(I(r, "fec_mode")));
  d.set_exclusive(B(r, "exclusive"));
  // This reply uses the key "exclusive_user" with "acount" inside, while the room list uses
  // "exclusive_users" with "account". Making them alike would lose the members of one of the two.
  Members(Array(r, "exclusive_user"), "acount", d.mutable_exuser());
}

// Adds one resource entry per element of "resources"; the limit type is read from the root object
// once, after the loop.
void Resources(const Json::Value& r, mt::TMTVConfResources& t) {
  const Json::Value& tArray = Array(r, "resources");
  for (Json::ArrayIndex i = 0; i < tArray.size(); i++) {
    const Json::Value& e = tArray[i];
    mt::TMTVConfResource* pt = t.add_resource();
    pt->set_name(T(e, "name"));
    pt->set_total(U(e, "total"));
    const Json::Value& tRes = M(e, "resolution");
    // The resolution is set only when the element holds a whole number. Otherwise the field stays
    // unset, unlike in Room, which stores a mapped value in every case.
    if (tRes.isIntegral() && !tRes.isBool())
      pt->set_resolution(static_cast<mt::EmMtResolution>(RestMapOf(kResolution, tRes.asInt64(), mt::emMtQCIF)));
    pt->set_used(U(e, "used"));
    pt->set_maxjoinmt(static_cast<mt::EmMtMaxJoinMt>(RestMapOf(kMaxJoin, I(e, "max_join_mt"), mt::emMaxJoinMt_8)));
  }
  t.set_resourcetype(IsOne(r, "resource_type") ? mt::emResourceType_LimitP : mt::emResourceType_LimitPR);
}

// Fills one entry of the room list. The caller passes a freshly added entry, so the exclusive
// users appended at the end belong to this room alone.
void Room(const Json::Value& e, mt::TMTVConfInfo& t) {
  t.set_confid(T(e, "id"));
  t.set_confe164(T(e, "e164"));
  t.set_virualroomname(T(e, "name"));
  t.set_confname(T(e, "conf_name"));
  t.set_safeconf(RestMapSafeConf(I(e, "safe_conf")));
  t.set_confstatus(IsOne(e, "status") ? mt::emVConf_Busy : mt::emVConf_Idle);
  t.set_maxjoinmt(static_cast<mt::EmMtMaxJoinMt>(RestMapOf(kMaxJoin, I(e, "max_join_mt"), mt::emMaxJoinMt_8)));
  t.set_encryptedkey(T(e, "encrypted_key"));
  t.set_bitrate(U(e, "bitrate"));
  // Read as a number, so 1 and 2 both count as exclusive; Detail reads the key of the same name
  // with RestJsonBool.
  t.set_exclusive(NonZero(e, "exclusive"));
  t.set_resolution(static_cast<mt::EmMtResolution>(RestMapOf(kResolution, I(e, "resolution"), mt::emMtQCIF)));
  t.set_conftype(static_cast<mt::EmRestMeetingSafeType>(
      RestMapOf(kSafeType, I(e, "conf_type"), mt::emRestMeetingType_Public)));
  const Json::Value& tUsers = Array(e, "exclusive_users");
  MtLogInfo(MT_REST_LOG_TAG,
            "[OnRestGetVConfListRsp] json_value[virtual_meeting_rooms][dwIndex][exclusive_users].size() = %d",
            static_cast<int>(tUsers.size()));
  Members(tUsers, "account", t.mutable_exuser());
}

// Sends the rooms in pages of at most four, each page with the same success header, and closes
// with a Fin message that has no payload. Nine rooms give pages of 4, 4 and 1 and then Fin; no
// rooms give Fin alone.
void OnRestGetVConfListRsp(const Json::Value& tRoot, const TRestReqContext* ptCtx) {
  MtLogInfo(MT_REST_LOG_TAG, "[OnRestGetVConfListRsp]...\n");
  mt::TMTVConfResult tResult;
  tResult.set_success(true);
  MtLogInfo(MT_REST_LOG_TAG, "[OnRestGetVConfListRsp] Is success = %d", 1);
  tResult.set_errorcode(0);
  const Json::Value& tRooms = Array(tRoot, "virtual_meeting_rooms");
  MtLogInfo(MT_REST_LOG_TAG, "[OnRestGetVConfListRsp] virtual_meeting_rooms size = %d",
            static_cast<int>(tRooms.size()));
  mt::TMTVConfList tList;
  for (Json::ArrayIndex i = 0; i < tRooms.size(); i++) {
    Room(tRooms[i], *tList.add_confinfo());
    // The size is tested right after each room is added, so a page leaves as soon as its fourth
    // room is complete.
    if (tList.confinfo_size() >= 4) {
      RestPostReply(ptCtx, true, "Ev_MT_RestGetVConfList_Rsp", {&tResult, &tList});
      MtLogInfo(MT_REST_LOG_TAG, "[OnRestGetVConfListRsp] virtual_meeting_rooms [tVConfList.confinfo_size()>=4]");
      // Without this the next page would repeat the four rooms just posted, and the size test
      // would fire again for each further room.
      tList.Clear();
    }
  }
  // Posts the remainder. With eight rooms the list was just cleared, so no empty page goes out
  // before Fin.
  if (tList.confinfo_size() > 0) {
    RestPostReply(ptCtx, true, "Ev_MT_RestGetVConfList_Rsp", {&tResult, &tList});
    MtLogInfo(MT_REST_LOG_TAG, "[OnRestGetVConfListRsp] virtual_meeting_rooms [tVConfList.confinfo_size()>=0]");
  }
  // Posted for an empty list as well, so a receiver that waits for the end of the list is released
  // in that case too.
  RestPostReply(ptCtx, true, "Ev_MT_RestGetVConfList_Fin_Rsp", {});
}

// The failure travels under the reply name that belongs to the saved request event, so one
// function serves the different requests of VConfApiCallBack_.
void PostVConfFailure(const TRestReqContext* ptCtx, u32 dwCode) {
  const std::string strRsp = RestRspName(ptCtx->m_strEventId);
  // An event for which RestRspName gives no name gets no answer, because there would be nothing to
  // post it under.
  if (strRsp.empty()) return;
  mt::TMTVConfResult tResult;
  tResult.set_success(false);
  tResult.set_errorcode(dwCode);
  RestPostReply(ptCtx, true, strRsp, {&tResult});
}

// Tries the body as JSON first. Only a body that is not JSON is read as XML, and there the one
// accepted shape is an error document, so success can come from JSON alone.
void VConfReply(const TRestReqContext* ptCtx, const char* body, uint64_t bodyLen) {
  const std::string& strEvent = ptCtx->m_strEventId;
  // The rooms carry their encryption keys: the body is not logged.
  MtLogDebug(MT_REST_LOG_TAG, "[VConfApiCallBack_] strEventId[%s]", strEvent.c_str());
  Json::Value tRoot;
  if (RestJsonParse(body, bodyLen, &tRoot)) {
    // A body such as [] or {} is valid JSON but has no fields to read, so it is answered as
    // unreadable and not as a refusal by the server.
    if (!tRoot.isObject() || tRoot.empty()) {
      PostVConfFailure(ptCtx, MT_REST_ERR_UNREADABLE);
      return;
    }
    if (!RestJsonBool(M(tRoot, "success"))) {
      mt::TRestErrorInfo tInfo;
      // RestFillJsonErrorInfo works out the error from the reply and the request type; of its
      // result only the error id goes on to the receiver.
      RestFillJsonErrorInfo(tInfo, 0, ptCtx->m_eType, tRoot);
      PostVConfFailure(ptCtx, tInfo.errorid());
      return;
    }
    mt::TMTVConfResult tResult;
    tResult.set_success(true);
    tResult.set_errorcode(0);
    // The saved event decides how the root object is read. An event outside these four branches
    // falls through and is not answered, even though the server reported success.
    if (strEvent == "Ev_MT_RestCreateVirtualConf_Req") {
      tResult.set_templateid(T(tRoot, "template_id"));
      tResult.set_description(T(tRoot, "description"));
      RestPostReply(ptCtx, true, "Ev_MT_RestCreateVirtualConf_Rsp", {&tResult});
    } else if (strEvent == "Ev_MT_RestGetVConfDetailInfo_Req") {
      mt::TMTVConfDetailInfo tDetail;
      Detail(tRoot, tDetail);
      RestPostReply(ptCtx, true, "Ev_MT_RestGetVConfDetailInfo_Rsp", {&tResult, &tDetail});
    } else if (strEvent == "Ev_MT_RestGetVConfResource_Req") {
      mt::TMTVConfResources tRes;
      Resources(tRoot, tRes);
      RestPostReply(ptCtx, true, "Ev_MT_RestGetVConfResource_Rsp", {&tResult, &tRes});
    } else if (strEvent == "Ev_MT_RestGetVConfList_Req") {
      // The list reader builds its own result header because it posts several pages, so tResult is
      // not used on this branch.
      OnRestGetVConfListRsp(tRoot, ptCtx);
    }
    return;
  }
  // The XML reader takes a C string without a length, so the body is copied to gain a terminating
  // NUL.
  const std::string strBody(body, static_cast<size_t>(bodyLen));
  TRestXmlPtr ptXml(XmlParseRoot(strBody.c_str(), "VConfApiCallBack_"));
  const char* pchRoot = XmlNodeValue(ptXml.get());
  // The null tests must stand before strcmp, which cannot take a null name. A well-formed document
  // with another root name is refused just like a broken one.
  if (ptXml == nullptr || pchRoot == nullptr || strcmp(pchRoot, "errorCode") != 0) {
    if (ptXml == nullptr) MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_] error data");
    PostVConfFailure(ptCtx, MT_REST_ERR_UNREADABLE);
    return;
  }
  mt::TRestErrorInfo tInfo;
  RestFillXmlErrorInfo(tInfo, 0, ptCtx->m_eType, ptXml.get(), nullptr);
  PostVConfFailure(ptCtx, tInfo.errorid());
}

// Shared by the success and failure paths, so the reply name is derived in one place for the push
// server's answers.
void PostPushResult(const TRestReqContext* ptCtx, const mt::TMTPushSrvResult& tResult) {
  const std::string strRsp = RestRspName(ptCtx->m_strEventId);
  MtLogInfo(MT_REST_LOG_TAG, "[PushApiCallBack_] : strEventId Rsp[%s]", strRsp.c_str());
  RestPostReply(ptCtx, true, strRsp, {&tResult});
}

// Posts exactly one result for each path through it: unreadable for broken or empty JSON,
// otherwise the server's own success flag.
void PushReply(const TRestReqContext* ptCtx, const char* body, uint64_t bodyLen) {
  MtLogInfo(MT_REST_LOG_TAG, "[PushApiCallBack_] : strEventId[%s] szData[%s]", ptCtx->m_strEventId.c_str(),
            RestLogBody(body, bodyLen, true).c_str());
  Json::Value tRoot;
  mt::TMTPushSrvResult tResult;
  if (!RestJsonParse(body, bodyLen, &tRoot)) {
    MtLogError(MT_REST_LOG_TAG, "[PushApiCallBack_] : json parse error! return!");
    tResult.set_success(false);
    tResult.set_errorcode(MT_REST_ERR_UNREADABLE);
    PostPushResult(ptCtx, tResult);
    return;
  }
  if (!tRoot.isObject() || tRoot.empty()) {
    tResult.set_success(false);
    tResult.set_errorcode(MT_REST_ERR_UNREADABLE);
    PostPushResult(ptCtx, tResult);
    return;
  }
  tResult.set_success(RestJsonBool(M(tRoot, "success")));
  // The server's number is copied on failure only; on success the error code stays unset in the
  // message.
  if (!tResult.success()) tResult.set_errorcode(U(tRoot, "errorcode"));
  PostPushResult(ptCtx, tResult);
}

}  // namespace

// Entry for a finished request. It settles the status, takes over the context, and then either
// reads the body or posts a failure; the return value is 0 on every path.
int VConfApiCallBack_(int result, int64_t replyStatus, const char* body, uint64_t bodyLen, const char* headers,
                      uint64_t headersLen, void* context) {
  const int64_t status = RestReplyStatus(result, replyStatus, "VConfApiCallBack_");
  // Cookies are stored before the context is tested, so they are kept even when there is no
  // request left to answer. A status other than 200 leaves the stored cookies alone.
  if (status == 200 && headersLen != 0) RestReplySaveCookies(headers, headersLen);
  // The smart pointer takes the raw context before the first return, so the early exits and the
  // exception path need no release of their own.
  TRestCtxPtr ptCtx(static_cast<TRestReqContext*>(context));
  if (ptCtx == nullptr) {
    MtLogError(MT_REST_LOG_TAG, "[VConfApiCallBack_] : pParam = NULL: Error! return!");
    return 0;
  }
  try {
    // A 200 without a body goes to the failure branch, since there would be nothing to parse.
    if (status == 200 && body != nullptr && bodyLen != 0) {
      VConfReply(ptCtx.get(), body, bodyLen);
    } else {
      MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_] error code[%d] strEventId[%s]", static_cast<int>(status),
                 ptCtx->m_strEventId.c_str());
      PostVConfFailure(ptCtx.get(), MT_REST_ERR_UNREADABLE);
    }
  } catch (const std::exception& e) {
    // Conversions of JSON values can throw, for example for a number out of range. Catching here
    // keeps the exception from leaving the callback and still gives the request an answer.
    MtLogError(MT_REST_LOG_TAG, "[VConfApiCallBack_] strEventId[%s] reading failed: %s",
               ptCtx->m_strEventId.c_str(), e.what());
    // Pages of a room list that were posted before the exception stay posted; the failure then
    // comes after them.
    PostVConfFailure(ptCtx.get(), MT_REST_ERR_UNREADABLE);
  }
  return 0;
}

// Follows the same steps as VConfApiCallBack_, but reports a failed transfer and an unreadable
// reply with different codes.
int PushApiCallBack_(int result, int64_t replyStatus, const char* body, uint64_t bodyLen, const char* headers,
                     uint64_t headersLen, void* context) {
  const int64_t status = RestReplyStatus(result, replyStatus, "PushApiCallBack_");
  // Here cookies are saved whatever the status, while the meeting-room callback requires 200.
  if (headersLen != 0) RestReplySaveCookies(headers, headersLen);
  TRestCtxPtr ptCtx(static_cast<TRestReqContext*>(context));
  if (ptCtx == nullptr) {
    MtLogError(MT_REST_LOG_TAG, "[PushApiCallBack_] : pParam = NULL: Error! return!");
    return 0;
  }
  try {
    if (status == 200 && body != nullptr && bodyLen != 0) {
      PushReply(ptCtx.get(), body, bodyLen);
    } else {
      mt::TMTPushSrvResult tResult;
      tResult.set_success(false);
      // MT_REST_ERR_TRANSFER covers a status other than 200 and an empty body.
      // MT_REST_ERR_UNREADABLE is kept for a body that arrived but could not be read.
      tResult.set_errorcode(MT_REST_ERR_TRANSFER);
      PostPushResult(ptCtx.get(), tResult);
    }
  } catch (const std::exception& e) {
    MtLogError(MT_REST_LOG_TAG, "[PushApiCallBack_] strEventId[%s] reading failed: %s",
               ptCtx->m_strEventId.c_str(), e.what());
    // A new result is built because the one inside PushReply was lost when the exception unwound
    // it.
    mt::TMTPushSrvResult tResult;
    tResult.set_success(false);
    tResult.set_errorcode(MT_REST_ERR_UNREADABLE);
    PostPushResult(ptCtx.get(), tResult);
  }
  return 0;
}
