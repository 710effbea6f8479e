// Readings of ApiCallBack_Meeting: the conference templates and their parts,
// booked and running conferences, recordings and the terminals of a
// conference, each an element table read by one engine. A conversion error
// stops the element or object that meets it (what was read stays) and is
// logged with that reading's line.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstring>
#include <memory>

#include "mtlog/mtlog.h"
#include "mtrestreaders.h"

namespace pb = google::protobuf;

namespace {

// ---- Engine ------------------------------------------------------------------------------

enum EmJsonKind : u8 {
  emJText,           // text
  emJTextIfString,   // text when a JSON string, else "" (always set)
  emJInt,            // signed integer; an enumeration takes the number as received
  emJIntIfIntegral,  // integer when the member is an integer or a boolean, else 0
  emJBool,
  emJSafeConf,  // value maps
  emJEncrypt,
  emJFec,
  emJResolution,  // Json2EmMtResolution
  emJCallMode,    // Json2EmCallMode
  emJProtocol,    // Json2EmConfProtocol
  emJMtType,      // integer, then Json2EmMtType
  emJConv,        // sub-message by a converter (always set)
  emJEach,        // each element of the array -> a repeated entry by a converter
  emJObject,      // sub-message by a sub-table, inside a catch of its own
};

struct TJsonTable;
typedef void (*TJsonConv)(const Json::Value& v, pb::Message* ptOut);
struct TJsonKey {
  const char* member;
  const char* field;
  EmJsonKind kind;
  TJsonConv conv;
  const TJsonTable* sub;
  const char* line;  // emJObject's catch line
};
struct TJsonTable {
  const char* type;
  const TJsonKey* keys;
  u32 count;
};

constexpr TJsonKey J(const char* m, const char* f, EmJsonKind k) {
  return TJsonKey{m, f, k, nullptr, nullptr, nullptr};
}
constexpr TJsonKey JC(const char* m, const char* f, EmJsonKind k, TJsonConv c) {
  return TJsonKey{m, f, k, c, nullptr, nullptr};
}
constexpr TJsonKey JO(const char* m, const char* f, const TJsonTable* sub, const char* line) {
  return TJsonKey{m, f, emJObject, nullptr, sub, line};
}
template <size_t N>
constexpr TJsonTable JTable(const char* type, const TJsonKey (&keys)[N]) {
  return TJsonTable{type, keys, static_cast<u32>(N)};
}

void SetInt(pb::Message* m, const pb::FieldDescriptor* f, s64 ll) {
  if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM)
    m->GetReflection()->SetEnumValue(m, f, static_cast<int>(ll));
  else
    RestSetFieldNumber(m, f, ll);
}

void SetEnum(pb::Message* m, const pb::FieldDescriptor* f, int n) {
  m->GetReflection()->SetEnumValue(m, f, n);
}

void ReadTable(const Json::Value& v, const TJsonTable& t, pb::Message* m);

bool IsIntegral(const Json::Value& x) {
  return x.type() == Json::intValue || x.type() == Json::uintValue ||
         x.type() == Json::booleanValue;
}

void ReadMember(const Json::Value& v, const TJsonKey& k, const pb::FieldDescriptor* f,
                pb::Message* m) {
  const pb::Reflection* r = m->GetReflection();
  const Json::Value& x = RestJsonMember(v, k.member);
  switch (k.kind) {
    case emJText:
      r->SetString(m, f, RestJsonText(x));
      return;
    case emJTextIfString:
      r->SetString(m, f, x.isString() ? x.asString() : std::string());
      return;
    case emJInt:
      SetInt(m, f, RestJsonInt(x));
      return;
    case emJIntIfIntegral:
      SetInt(m, f, IsIntegral(x) ? RestJsonInt(x) : 0);
      return;
    case emJBool:
      r->SetBool(m, f, RestJsonBool(x));
      return;
    case emJSafeConf:
      SetEnum(m, f, RestMapSafeConf(RestJsonInt(x)));
      return;
    case emJEncrypt:
      SetEnum(m, f, RestMapEncryptedType(RestJsonInt(x)));
      return;
    case emJFec:
      SetEnum(m, f, RestMapFecMode(RestJsonInt(x)));
      return;
    case emJResolution:
      SetEnum(m, f, Json2EmMtResolution(x));
      return;
    case emJCallMode:
      SetEnum(m, f, Json2EmCallMode(x));
      return;
    case emJProtocol:
      SetEnum(m, f, Json2EmConfProtocol(x));
      return;
    case emJMtType:
      SetEnum(m, f, Json2EmMtType(RestJsonInt(x)));
      return;
    case emJConv:
      k.conv(x, r->MutableMessage(m, f));
      return;
    case emJEach: {
      if (!x.isNull() && !x.isArray()) throw CRestJsonError("requires arrayValue");
      for (Json::ArrayIndex i = 0; i < x.size(); i++) k.conv(x[i], r->AddMessage(m, f));
      return;
    }
    case emJObject: {
      pb::Message* ptSub = r->MutableMessage(m, f);
      try {
        ReadTable(x, *k.sub, ptSub);
      } catch (const std::exception& e) {
        MtLogError(MT_REST_LOG_TAG, k.line, e.what());
      }
      return;
    }
  }
}

// Reads the members in table order; a conversion error ends the reading (thrown).
void ReadTable(const Json::Value& v, const TJsonTable& t, pb::Message* m) {
  const pb::Descriptor* d = m->GetDescriptor();
  if (d->full_name() != t.type) {
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting] table %s does not fit %s", t.type,
               d->full_name().c_str());
    return;
  }
  for (u32 i = 0; i < t.count; i++) {
    const pb::FieldDescriptor* f = d->FindFieldByName(t.keys[i].field);
    if (f != nullptr) ReadMember(v, t.keys[i], f, m);
  }
}

// A reading inside its catch line.
bool ReadCaught(const Json::Value& v, const TJsonTable& t, pb::Message* m, const char* pchLine) {
  try {
    ReadTable(v, t, m);
    return true;
  } catch (const std::exception& e) {
    MtLogError(MT_REST_LOG_TAG, pchLine, e.what());
    return false;
  }
}

// ---- Converters as table entries -------------------------------------------------------------

void ConvMember(const Json::Value& v, pb::Message* m) {
  Json2TMTTemplateMember(v, *static_cast<mt::TMTTemplateMember*>(m));
}
void ConvInvite(const Json::Value& v, pb::Message* m) {
  Json2TMTInviteMember(v, *static_cast<mt::TMTInviteMember*>(m));
}
void ConvInitiator(const Json::Value& v, pb::Message* m) {
  Json2TMTConfInitiator(v, *static_cast<mt::TMTConfInitiator*>(m));
}
void ConvRecordMember(const Json::Value& v, pb::Message* m) {
  Json2TMTRecordMembers(v, *static_cast<mt::TMTRecordMembers*>(m));
}
void ConvVideo(const Json::Value& v, pb::Message* m) {
  Json2TMTVideoFormatList(v, *static_cast<mt::TMTVideoFormatList*>(m));
}
void ConvMix(const Json::Value& v, pb::Message* m) {
  Json2TMTConfMixInfo(v, *static_cast<mt::TMTConfMixInfo*>(m));
}
void ConvDcs(const Json::Value& v, pb::Message* m) {
  Json2TMTDCSAttribute(v, *static_cast<mt::TMTDCSAttribute*>(m));
}
void ConvVmp(const Json::Value& v, pb::Message* m) {
  auto* pt = static_cast<mt::TMTConfVMPInfo*>(m);
  if (v.isNull())
    pt->set_enable(false);
  else
    Json2TMTConfVMPInfo(v, *pt);
}
void ConvPoll(const Json::Value& v, pb::Message* m) {
  auto* pt = static_cast<mt::TMTConfPollInfo*>(m);
  if (v.isNull())
    pt->set_enable(false);
  else
    Json2TMTConfPollInfo(v, *pt);
}
void ConvVmpBrief(const Json::Value& v, pb::Message* m) {
  auto* pt = static_cast<mt::TMTConfVMPBrief*>(m);
  if (v.isNull()) {
    pt->set_enable(false);
    return;
  }
  try {
    pt->GetReflection()->SetEnumValue(pt, pt->GetDescriptor()->FindFieldByName("mode"),
                                      static_cast<int>(RestJsonInt(RestJsonMember(v, "mode"))));
    pt->set_enable(true);
  } catch (const std::exception& e) {
    MtLogError(MT_REST_LOG_TAG, " Json to TMTConfVMPBrief [%s]", e.what());
    pt->Clear();
  }
}
void ConvMixBrief(const Json::Value& v, pb::Message* m) {
  auto* pt = static_cast<mt::TMTConfMixBrief*>(m);
  if (v.isNull()) {
    pt->set_mode(mt::emMcuNoMix);
    MtLogWarn(MT_REST_LOG_TAG, "TMTConfMixBrief json[mix] is null!");
    return;
  }
  try {
    const s64 ll = RestJsonInt(RestJsonMember(v, "mode"));
    pt->set_mode(ll == 1 ? mt::emMcuWholeMix : (ll == 2 ? mt::emMcuPartMix : mt::emMcuNoMix));
  } catch (const std::exception& e) {
    MtLogError(MT_REST_LOG_TAG, " Json to TMTConfMixBrief [%s]", e.what());
  }
}

// ---- Tables --------------------------------------------------------------------------------

constexpr TJsonKey kPersonalMemberKeys[] = {
    J("template_id", "templateID", emJText),
    J("name", "name", emJText),
    J("bitrate", "bitrate", emJInt),
    J("closed_conf", "closeConf", emJInt),
    J("safe_conf", "safeConf", emJSafeConf),
    J("encrypted_type", "encryptedtype", emJEncrypt),
    J("conf_type", "meetingtype", emJInt),
    J("mute", "initmute", emJBool),
    J("silence", "initSilence", emJBool),
    J("video_quality", "vidoQuality", emJInt),
    J("one_reforming", "oneReforming", emJInt),
    J("encrypted_key", "encryptedkey", emJTextIfString),
    J("dual_mode", "dualmode", emJInt),
    J("voice_activity_detection", "voiceActivityDetection", emJBool),
    J("public_conf", "publicConf", emJBool),
    J("resolution", "resolution", emJResolution),
    J("max_join_mt", "maxJoinMt", emJInt),
    J("encrypted_auth", "encrypted_auth", emJBool),
};
constexpr TJsonTable kPersonalMember = JTable("mt.TMTPersonalTemplateMember", kPersonalMemberKeys);
constexpr TJsonKey kCommonMemberKeys[] = {
    J("template_id", "templateID", emJText),
    J("name", "name", emJText),
    J("bitrate", "bitrate", emJInt),
    J("closed_conf", "closeConf", emJInt),
    J("safe_conf", "safeConf", emJSafeConf),
    J("encrypted_type", "encryptedtype", emJEncrypt),
    J("encrypted_auth", "encrypted_auth", emJBool),
    J("conf_type", "meetingtype", emJInt),
    J("mute", "initmute", emJBool),
    J("silence", "initSilence", emJBool),
    J("video_quality", "vidoQuality", emJInt),
    J("one_reforming", "oneReforming", emJInt),
    J("encrypted_key", "encryptedkey", emJTextIfString),
    J("dual_mode", "dualmode", emJInt),
    J("voice_activity_detection", "voiceActivityDetection", emJBool),
    J("public_conf", "publicConf", emJBool),
    J("resolution", "resolution", emJResolution),
    J("max_join_mt", "maxJoinMt", emJInt),
};
constexpr TJsonTable kCommonMember = JTable("mt.TMTCommonTemplateMember", kCommonMemberKeys);

constexpr TJsonKey kRecordAttrKeys[] = {
    J("publish_mode", "emPublishMode", emJInt),
    J("recorder_mode", "emRecordMode", emJInt),
    J("anonymous", "bAnonymous", emJBool),
    J("dual_stream", "bDualStream", emJBool),
    J("vrs_id", "vrsId", emJText),
};
constexpr TJsonTable kRecordAttr = JTable("mt.TMTRecordAttribute", kRecordAttrKeys);
constexpr TJsonKey kRecordBriefKeys[] = {
    J("recorder_mode", "emRecordMode", emJInt),
    J("vrs_id", "vrsId", emJText),
};
constexpr TJsonTable kRecordBrief = JTable("mt.TMTRecordAttributeBrief", kRecordBriefKeys);

constexpr TJsonKey kPersonalKeys[] = {
    J("name", "name", emJText),
    J("bitrate", "bitrate", emJInt),
    J("closed_conf", "closeConf", emJInt),
    J("safe_conf", "safeConf", emJSafeConf),
    J("password", "password", emJText),
    J("encrypted_type", "encryptedtype", emJEncrypt),
    J("conf_type", "meetingtype", emJInt),
    J("call_times", "callTimes", emJInt),
    J("call_interval", "callInterval", emJInt),
    J("mute", "initmute", emJBool),
    J("silence", "initSilence", emJBool),
    J("video_quality", "vidoQuality", emJInt),
    J("one_reforming", "oneReforming", emJInt),
    J("encrypted_key", "encryptedkey", emJTextIfString),
    J("dual_mode", "dualmode", emJInt),
    J("voice_activity_detection", "voiceActivityDetection", emJBool),
    J("vacinterval", "vacinterval", emJInt),
    J("cascade_mode", "emCascadeMode", emJInt),
    J("cascade_upload", "cascadeUpload", emJBool),
    J("cascade_return", "cascadeReturn", emJBool),
    J("cascade_return_para", "cascadeReturnPara", emJInt),
    J("public_conf", "publicConf", emJBool),
    J("max_join_mt", "maxJoinMt", emJInt),
    J("auto_end", "autoEnd", emJBool),
    J("preoccpuy_resource", "preoccpuyResouce", emJBool),
    JC("speaker", "speaker", emJConv, &ConvMember),
    JC("chairman", "chairman", emJConv, &ConvMember),
    JC("mix", "mix", emJConv, &ConvMix),
    JC("video_formats", "videoFormatList", emJEach, &ConvVideo),
    JC("invite_members", "inviteMembers", emJEach, &ConvInvite),
    JC("vmp", "vmp", emJConv, &ConvVmp),
    JC("vips", "viplist", emJEach, &ConvMember),
    JC("poll", "poll", emJConv, &ConvPoll),
    J("template_id", "templateID", emJText),
    J("call_mode", "emCallMode", emJCallMode),
    JO("recorder", "recordattr", &kRecordAttr, " Json to TMTRecordAttribute [%s]"),
    J("encrypted_auth", "encrypted_auth", emJBool),
    JC("dcs", "dcsattr", emJConv, &ConvDcs),
    J("fec_mode", "fecmode", emJFec),
    J("mute_filter", "mutefilter", emJBool),
    J("doubleflow", "doubleflow", emJBool),
    J("duration", "duration", emJInt),
    JC("keep_calling_members", "keepcallingmembers", emJEach, &ConvMember),
};
constexpr TJsonTable kPersonal = JTable("mt.TMTPeronalTemplate", kPersonalKeys);

constexpr TJsonKey kCommonKeys[] = {
    J("template_id", "templateID", emJText),
    J("name", "name", emJText),
    J("bitrate", "bitrate", emJInt),
    J("closed_conf", "closeConf", emJInt),
    J("safe_conf", "safeConf", emJSafeConf),
    J("encrypted_type", "encryptedtype", emJEncrypt),
    J("encrypted_auth", "encrypted_auth", emJBool),
    J("conf_type", "meetingtype", emJInt),
    J("public_conf", "publicConf", emJBool),
    J("call_times", "callTimes", emJInt),
    J("call_interval", "callInterval", emJInt),
    J("mute", "initmute", emJBool),
    J("silence", "initSilence", emJBool),
    J("video_quality", "vidoQuality", emJInt),
    J("one_reforming", "oneReforming", emJInt),
    J("encrypted_key", "encryptedkey", emJText),
    J("dual_mode", "dualmode", emJInt),
    J("voice_activity_detection", "voiceActivityDetection", emJBool),
    J("vacinterval", "vacinterval", emJInt),
    J("cascade_mode", "emCascadeMode", emJInt),
    J("cascade_upload", "cascadeUpload", emJBool),
    J("cascade_return", "cascadeReturn", emJBool),
    J("cascade_return_para", "cascadeReturnPara", emJInt),
    J("max_join_mt", "maxJoinMt", emJInt),
    J("auto_end", "autoEnd", emJBool),
    J("preoccpuy_resource", "preoccpuyResouce", emJBool),
    JC("video_formats", "videoFormatList", emJEach, &ConvVideo),
    JC("dcs", "dcsattr", emJConv, &ConvDcs),
    J("fec_mode", "fecmode", emJFec),
    JC("vmp", "vmp", emJConv, &ConvVmpBrief),
    JC("mix", "mix", emJConv, &ConvMixBrief),
    J("doubleflow", "doubleflow", emJBool),
    J("mute_filter", "mutefilter", emJBool),
    J("duration", "duration", emJInt),
    J("call_mode", "emCallMode", emJCallMode),
    JO("recorder", "recordattr", &kRecordBrief, " Json to TMTRecordAttributeBrief [%s]"),
};
constexpr TJsonTable kCommon = JTable("mt.TMTCommonTemplate", kCommonKeys);

constexpr TJsonKey kSimpleKeys[] = {
    J("template_id", "templateID", emJText),
    J("name", "name", emJText),
    J("bitrate", "bitrate", emJInt),
    J("closed_conf", "closeConf", emJInt),
    J("safe_conf", "safeConf", emJSafeConf),
    J("password", "password", emJText),
    J("encrypted_type", "encryptedtype", emJInt),
    J("conf_type", "meetingtype", emJInt),
    J("call_times", "callTimes", emJInt),
    J("call_interval", "callInterval", emJInt),
    J("mute", "initmute", emJBool),
    J("silence", "initSilence", emJBool),
    J("video_quality", "vidoQuality", emJInt),
    J("one_reforming", "oneReforming", emJInt),
    J("encrypted_key", "encryptedkey", emJText),
    J("dual_mode", "dualmode", emJInt),
    J("voice_activity_detection", "voiceActivityDetection", emJBool),
    J("cascade_mode", "emCascadeMode", emJInt),
    J("cascade_upload", "cascadeUpload", emJBool),
    J("cascade_return", "cascadeReturn", emJBool),
    J("cascade_return_para", "cascadeReturnPara", emJInt),
    J("max_join_mt", "maxJoinMt", emJInt),
    J("invite_num", "inviteNum", emJInt),
    J("mix_num", "mixNum", emJInt),
    J("vmp_num", "vmpNum", emJInt),
    J("vip_num", "vipNum", emJInt),
    J("poll_num", "pollNum", emJInt),
    JC("speaker", "speaker", emJConv, &ConvMember),
    JC("chairman", "chairman", emJConv, &ConvMember),
    J("public_conf", "publicConf", emJBool),
    JC("video_formats", "videoFormatList", emJEach, &ConvVideo),
    J("call_mode", "emCallMode", emJCallMode),
    J("fec_mode", "fecmode", emJFec),
    J("mute_filter", "mutefilter", emJBool),
    J("doubleflow", "doubleflow", emJBool),
    J("encrypted_auth", "encrypted_auth", emJBool),
};
constexpr TJsonTable kSimple = JTable("mt.TMTSimplePeronalTemplate", kSimpleKeys);

constexpr TJsonKey kBookedKeys[] = {
    J("name", "name", emJText),
    J("conf_id", "confID", emJText),
    J("meeting_id", "meetingId", emJText),
    J("conf_type", "confType", emJInt),
    J("start_time", "starTime", emJText),
    J("end_time", "endTime", emJText),
    J("duration", "duration", emJInt),
    J("bitrate", "bitrate", emJInt),
    J("closed_conf", "closeConf", emJInt),
    J("safe_conf", "safeConf", emJSafeConf),
    J("encrypted_type", "encryptedtype", emJEncrypt),
    J("encrypted_auth", "encrypted_auth", emJBool),
    // Not a text: the empty text (no password), never a blank one.
    J("password", "password", emJTextIfString),
    J("mute", "initmute", emJBool),
    J("silence", "initSilence", emJBool),
    J("video_quality", "vidoQuality", emJInt),
    J("one_reforming", "oneReforming", emJIntIfIntegral),
    J("encrypted_key", "encryptedkey", emJText),
    J("dual_mode", "dualmode", emJInt),
    J("voice_activity_detection", "voiceActivityDetection", emJBool),
    J("public_conf", "publicConf", emJBool),
    J("invited_mt_num", "invitedMtNum", emJIntIfIntegral),
    J("max_join_mt", "maxJoinMt", emJInt),
    JC("creator", "confInitiator", emJConv, &ConvInitiator),
};
constexpr TJsonTable kBooked = JTable("mt.TMTConferenceElement", kBookedKeys);

constexpr TJsonKey kBookedInfoKeys[] = {
    J("name", "name", emJText),
    J("conf_id", "confID", emJText),
    J("meeting_id", "meetingId", emJText),
    J("conf_type", "confType", emJInt),
    J("start_time", "starTime", emJText),
    J("end_time", "endTime", emJText),
    J("duration", "duration", emJInt),
    J("bitrate", "bitrate", emJInt),
    J("closed_conf", "closeConf", emJInt),
    J("safe_conf", "safeConf", emJSafeConf),
    J("password", "password", emJText),
    J("encrypted_type", "encryptedtype", emJEncrypt),
    J("encrypted_auth", "encrypted_auth", emJBool),
    J("encrypted_key", "encryptedkey", emJText),
    J("call_times", "callTimes", emJInt),
    J("call_interval", "callInterval", emJInt),
    J("mute", "initmute", emJBool),
    J("silence", "initSilence", emJBool),
    J("video_quality", "vidoQuality", emJInt),
    J("dual_mode", "dualmode", emJInt),
    J("voice_activity_detection", "voiceActivityDetection", emJBool),
    J("cascade_mode", "emCascadeMode", emJInt),
    J("cascade_upload", "cascadeUpload", emJBool),
    J("cascade_return", "cascadeReturn", emJBool),
    J("cascade_return_para", "cascadeReturnPara", emJInt),
    J("public_conf", "publicConf", emJBool),
    J("vmp_enable", "vmpEnable", emJBool),
    J("mix_enable", "mixEnable", emJBool),
    J("poll_enable", "pollEnable", emJBool),
    J("invited_mt_num", "invitedMtNum", emJInt),
    J("max_join_mt", "maxJoinMt", emJInt),
    JC("creator", "confInitiator", emJConv, &ConvInitiator),
    JC("speaker", "speaker", emJConv, &ConvMember),
    JC("chairman", "chairman", emJConv, &ConvMember),
    JC("video_formats", "videoFormatList", emJEach, &ConvVideo),
    J("one_reforming", "oneReforming", emJInt),
    J("auto_end", "autoEnd", emJBool),
    J("preoccpuy_resource", "preoccpuyResouce", emJBool),
    J("fec_mode", "fecmode", emJFec),
    J("mute_filter", "mutefilter", emJBool),
    J("doubleflow", "doubleflow", emJBool),
};
constexpr TJsonTable kBookedInfo = JTable("mt.TMTBookConferenceInfo", kBookedInfoKeys);

constexpr TJsonKey kRunningKeys[] = {
    J("name", "name", emJText),
    J("meeting_room_name", "MeetingRoomName", emJText),
    J("conf_id", "confID", emJText),
    J("voice_activity_detection", "voiceInspireEnable", emJBool),
    J("conf_type", "confType", emJInt),
    J("start_time", "startTime", emJText),
    J("end_time", "endTime", emJText),
    J("duration", "duration", emJInt),
    J("bitrate", "bitrate", emJInt),
    J("closed_conf", "closeConf", emJInt),
    J("safe_conf", "safeConf", emJSafeConf),
    J("auto_end", "autoEnd", emJBool),
    J("preoccupy_resource", "preoccupyResource", emJBool),
    J("encrypted_type", "encryptedtype", emJEncrypt),
    J("encrypted_auth", "encrypted_auth", emJBool),
    J("mute", "initmute", emJBool),
    J("silence", "initSilence", emJBool),
    J("video_quality", "vidoQuality", emJInt),
    J("encrypted_key", "encryptedkey", emJText),
    J("dual_mode", "dualmode", emJInt),
    J("public_conf", "publicConf", emJBool),
    J("max_join_mt", "maxJoinMt", emJInt),
    JC("creator", "confInitiator", emJConv, &ConvInitiator),
    J("vacinterval", "vacinterval", emJInt),
    J("conf_level", "conflevel", emJInt),
    J("need_password", "needPassword", emJBool),
    J("force_broadcast", "forcebroadcast", emJBool),
    J("fec_mode", "fecmode", emJFec),
    J("doubleflow", "doubleflow", emJBool),
    J("mute_filter", "mutefilter", emJBool),
};
constexpr TJsonTable kRunning = JTable("mt.TMTInstantConfElement", kRunningKeys);

constexpr TJsonKey kRunningInfoKeys[] = {
    J("name", "name", emJText),
    J("meeting_room_name", "MeetingRoomName", emJText),
    J("conf_id", "confID", emJText),
    J("conf_type", "confType", emJInt),
    J("start_time", "starTime", emJText),
    J("end_time", "endTime", emJText),
    J("duration", "duration", emJInt),
    J("bitrate", "bitrate", emJInt),
    J("closed_conf", "closeConf", emJInt),
    J("safe_conf", "safeConf", emJSafeConf),
    J("encrypted_type", "encryptedtype", emJEncrypt),
    J("encrypted_auth", "encrypted_auth", emJBool),
    J("call_times", "callTimes", emJInt),
    J("call_interval", "callInterval", emJInt),
    J("force_broadcast", "forcebroadcast", emJBool),
    J("mute", "initmute", emJBool),
    J("silence", "initSilence", emJBool),
    J("video_quality", "vidoQuality", emJInt),
    J("encrypted_key", "encryptedkey", emJText),
    J("dual_mode", "dualmode", emJInt),
    J("public_conf", "publicConf", emJBool),
    J("auto_end", "autoEnd", emJBool),
    J("preoccupy_resource", "preoccpuyResouce", emJBool),
    J("max_join_mt", "maxJoinMt", emJInt),
    J("voice_activity_detection", "voiceInspireEnable", emJBool),
    JC("creator", "confInitiator", emJConv, &ConvInitiator),
    JC("video_formats", "videoFormatList", emJEach, &ConvVideo),
    J("vmp_enable", "vmpEnable", emJBool),
    J("mix_enable", "mixEnable", emJBool),
    J("poll_enable", "pollEnable", emJBool),
    J("need_password", "needPassword", emJBool),
    J("vacinterval", "vacinterval", emJInt),
    J("cascade_mode", "emCascadeMode", emJInt),
    J("cascade_upload", "cascadeUpload", emJBool),
    J("cascade_return", "cascadeReturn", emJBool),
    J("cascade_return_para", "cascadeReturnPara", emJInt),
    J("conf_level", "conflevel", emJInt),
    J("encrypted_auth", "encrypted_auth", emJBool),
    J("call_mode", "emCallMode", emJCallMode),
    J("fec_mode", "fecmode", emJFec),
    J("doubleflow", "doubleflow", emJBool),
    J("mute_filter", "mutefilter", emJBool),
};
constexpr TJsonTable kRunningInfo = JTable("mt.TMTInstantConferenceInfo", kRunningInfoKeys);

constexpr TJsonKey kRecordStateKeys[] = {
    J("video_name", "videoName", emJText),
    J("recorder_type", "emRecordType", emJInt),
    J("state", "emRecordState", emJInt),
    J("publish_mode", "emPublishMode", emJInt),
    J("recorder_mode", "emRecordMode", emJInt),
    J("anonymous", "bAnonymous", emJBool),
    J("main_stream", "bMainStream", emJBool),
    J("dual_stream", "bDualStream", emJBool),
    J("current_progress", "CurrentProgress", emJInt),
    JC("members", "recordMembers", emJEach, &ConvRecordMember),
};
constexpr TJsonTable kRecordState = JTable("mt.TMTRecordStateInfo", kRecordStateKeys);
constexpr TJsonKey kRecordListKeys[] = {
    J("rec_id", "recordID", emJText),
    J("video_name", "videoName", emJText),
    J("recorder_type", "emRecordType", emJInt),
    J("state", "emRecordState", emJInt),
    J("publish_mode", "emPublishMode", emJInt),
    J("recorder_mode", "emRecordMode", emJInt),
    J("anonymous", "bAnonymous", emJBool),
    J("main_stream", "bMainStream", emJBool),
    J("dual_stream", "bDualStream", emJBool),
    J("current_progress", "CurrentProgress", emJInt),
    JC("members", "recordMembers", emJEach, &ConvRecordMember),
};
constexpr TJsonTable kRecordList = JTable("mt.TMTRecordListMember", kRecordListKeys);

constexpr TJsonKey kTerminalKeys[] = {
    J("alias", "alias", emJText),
    J("e164", "e164", emJText),
    J("mt_id", "mtid", emJText),
    J("ip", "ip", emJText),
    J("bitrate", "bitrate", emJInt),
    J("online", "online", emJBool),
    J("silence", "silence", emJBool),
    J("mute", "mute", emJBool),
    J("dual", "dual", emJBool),
    J("mix", "mix", emJBool),
    J("vmp", "vmp", emJBool),
    J("inspection", "inspection", emJBool),
    J("rec", "record", emJBool),
    J("poll", "poll", emJBool),
    J("upload", "upload", emJBool),
    J("type", "emMtType", emJMtType),
    J("call_mode", "emCallMode", emJCallMode),
    J("protocol", "emProtocol", emJProtocol),
};
constexpr TJsonTable kTerminal = JTable("mt.TMTConfTerminalInfo", kTerminalKeys);

// ---- Readings ------------------------------------------------------------------------------

struct TListReading {
  const char* pchEvent;
  const char* pchArray;
  const char* pchList;  // list message type
  const char* pchRepeated;
  const char* pchCount;  // null: none
  u32 dwPage;
  const TJsonTable* ptElem;
  const char* pchElemLine;
  const char* pchTotalLine;  // null: the array alone decides
};
constexpr TListReading kLists[] = {
    {"Ev_MT_RestGetPersonalTemplatesList_Req", "personal_templates", "mt.TMTPersonalTemplatesList",
     "personalTemplateMember", "dwCount", 4, &kPersonalMember,
     " Json to TMTPersonalTemplateMember [%s]", nullptr},
    {"Ev_MT_RestGetCommonTemplateList_Req", "public_templates", "mt.TMTCommonTemplatesList",
     "commonTemplateMember", "dwCount", 4, &kCommonMember, " Json to TMTCommonTemplateMember [%s]",
     nullptr},
    {"Ev_MT_RestGetBookConferenceList_Req", "booked_confs", "mt.TMTBookConferenceList",
     "bookConfList", "count", 4, &kBooked, " Json to TMTConferenceElement [%s]",
     "[OnGetBookConferenceListRsp] json_value[total] convert error!"},
    {"Ev_MT_RestGetConferenceList_Req", "confs", "mt.TMTInstantConferenceList", "instantConfList",
     "count", 4, &kRunning, " Json to TMTInstantConfElement [%s]",
     "[OnGetConferenceListRsp] json_value[total] convert error!"},
    {"Ev_MT_RestGetRecordList_Req", "recorders", "mt.TMTRecordList", "recordlist", nullptr, 8,
     &kRecordList, " Json to TMTRecordListMember [%s]", nullptr},
    {"Ev_MT_RestGetConfTerminalList_Req", "mts", "mt.TMTConfTerminalList", "confTerminalList",
     nullptr, 8, &kTerminal, " Json to TMTConfTerminalInfo [%s]", nullptr},
};

struct TSingleReading {
  const char* pchEvent;
  const TJsonTable* ptTable;
  const char* pchLine;
};
constexpr TSingleReading kSingles[] = {
    {"Ev_MT_RestGetPerTemplateByID_Req", &kPersonal, " Json to TMTPeronalTemplate [%s]"},
    {"Ev_MT_RestGetCommonTemplateByID_Req", &kCommon, " Json to TMTCommonTemplate [%s]"},
    {"Ev_MT_RestGetSimplePerTemplateByID_Req", &kSimple, " Json to TMTSimplePeronalTemplate [%s]"},
    {"Ev_MT_RestGetBookConferenceInfoByID_Req", &kBookedInfo,
     " Json to TMTBookConferenceInfo [%s]"},
    {"Ev_MT_RestGetInstantConfInfoByID_Req", &kRunningInfo,
     " Json to TMTInstantConferenceInfo [%s]"},
    {"Ev_MT_RestGetRecordState_Req", &kRecordState, " Json to TMTRecordStateInfo [%s]"},
};

std::unique_ptr<pb::Message> NewOf(const char* pchType) {
  const pb::Descriptor* d = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(pchType);
  return std::unique_ptr<pb::Message>(
      d != nullptr ? pb::MessageFactory::generated_factory()->GetPrototype(d)->New() : nullptr);
}

void ListReading(const TListReading& r, const Json::Value& tRoot, const TRestReqContext* ptCtx) {
  const std::string strRsp = RestRspName(ptCtx->m_strEventId);
  std::unique_ptr<pb::Message> ptList = NewOf(r.pchList);
  if (ptList == nullptr) return;
  CRestPager cPager(ptList.get(), ptList.get(), r.pchRepeated, r.pchCount, r.dwPage, strRsp, true,
                    ptCtx, true);
  s64 llTotal = 0;
  Json::ArrayIndex n = 0;
  const Json::Value* ptArray = nullptr;
  if (r.pchTotalLine != nullptr) {
    if (strcmp(r.pchArray, "booked_confs") == 0)
      MtLogDebug(MT_REST_LOG_TAG, "[OnGetBookConferenceListRsp] ...\n");
    try {
      llTotal = RestJsonInt(RestJsonMember(tRoot, "total"));
      // An integer outside the signed 32-bit range does not convert.
      if (llTotal < 0 || llTotal > 0x7FFFFFFF) throw CRestJsonError("LargestInt out of Int range");
      ptArray = &RestJsonArray(tRoot, r.pchArray);
      n = ptArray->size();
    } catch (const std::exception& e) {
      MtLogError(MT_REST_LOG_TAG, "%s (%s)", r.pchTotalLine, e.what());
      llTotal = 0;
      n = 0;
    }
    const pb::FieldDescriptor* ptTotal = ptList->GetDescriptor()->FindFieldByName("total");
    if (ptTotal != nullptr) RestSetFieldNumber(ptList.get(), ptTotal, llTotal);
  } else {
    ptArray = &RestJsonArray(tRoot, r.pchArray);
    n = ptArray->size();
  }
  const bool bByTotal = r.pchTotalLine != nullptr;
  if (!bByTotal || llTotal != 0) {
    for (Json::ArrayIndex i = 0; i < n; i++) {
      ReadCaught((*ptArray)[i], *r.ptElem, cPager.Add(), r.pchElemLine);
      cPager.Filled();
    }
    cPager.Flush(false);
  }
  // A list without elements still answers with one empty page, except a
  // conference list whose total says there are some.
  if (cPager.Pages() == 0 && (!bByTotal || llTotal == 0)) cPager.Flush(true);
  RestPostReply(ptCtx, true, RestFinName(ptCtx->m_strEventId), {});
}

void InviteMembers(const Json::Value& tRoot, const TRestReqContext* ptCtx) {
  mt::TMTPerInviteMemberList tList;
  tList.set_templateid(RestJsonText(RestJsonMember(tRoot, "template_id")));
  const s64 llTotal = RestJsonInt(RestJsonMember(tRoot, "total"));
  const Json::Value& tArray = RestJsonArray(tRoot, "invite_members");
  // Never more than the array holds, whatever "total" says.
  const s64 llRead =
      llTotal < 0 ? 0 : (llTotal < static_cast<s64>(tArray.size()) ? llTotal : tArray.size());
  if (llRead != llTotal)
    MtLogError(MT_REST_LOG_TAG, "[ApiCallBack_Meeting] invite_members: total %lld, %u members read",
               static_cast<long long>(llTotal), static_cast<unsigned>(llRead));
  CRestPager cPager(&tList, &tList, "inviteMembers", "count", 256, RestRspName(ptCtx->m_strEventId),
                    true, ptCtx, true);
  for (s64 i = 0; i < llRead; i++) {
    Json2TMTInviteMember(tArray[static_cast<Json::ArrayIndex>(i)],
                         *static_cast<mt::TMTInviteMember*>(cPager.Add()));
    cPager.Filled();
  }
  cPager.Flush(llTotal == 0);
  RestPostReply(ptCtx, true, RestFinName(ptCtx->m_strEventId), {});
}

void TemplatePart(const std::string& strEvent, const Json::Value& tRoot,
                  const TRestReqContext* ptCtx) {
  const std::string strRsp = RestRspName(strEvent);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  const std::string strId = RestJsonText(RestJsonMember(tRoot, "template_id"));
  if (strEvent == "Ev_MT_RestGetMixInfoOfPerTemplate_Req") {
    mt::TMTGetPerMixInfo t;
    t.set_templateid(strId);
    Json2TMTConfMixInfo(RestJsonMember(tRoot, "mix"), *t.mutable_mix());
    RestPostReply(ptCtx, true, strRsp, {&tOk, &t});
  } else if (strEvent == "Ev_MT_RestGetVMPInfoOfPerTemplate_Req") {
    mt::TMTGetPerVMPInfo t;
    t.set_templateid(strId);
    if (RestJsonInt(RestJsonMember(tRoot, "total")) != 0)
      Json2TMTConfVMPInfo(RestJsonMember(tRoot, "vmp"), *t.mutable_vmp());
    else
      t.mutable_vmp()->set_enable(false);
    RestPostReply(ptCtx, true, strRsp, {&tOk, &t});
  } else if (strEvent == "Ev_MT_RestGetPollInfoOfPerTemplate_Req") {
    mt::TMTGetPerPollInfo t;
    t.set_templateid(strId);
    if (RestJsonInt(RestJsonMember(tRoot, "total")) != 0)
      Json2TMTConfPollInfo(RestJsonMember(tRoot, "poll"), *t.mutable_poll());
    else
      t.mutable_poll()->set_enable(false);
    RestPostReply(ptCtx, true, strRsp, {&tOk, &t});
  } else {
    mt::TMTGetPerVIPInfo t;
    t.set_templateid(strId);
    const Json::Value& tVips = RestJsonArray(tRoot, "vips");
    for (Json::ArrayIndex i = 0; i < tVips.size(); i++)
      Json2TMTTemplateMember(tVips[i], *t.add_vip());
    RestPostReply(ptCtx, true, strRsp, {&tOk, &t});
  }
}

}  // namespace

// ---- Value maps ----------------------------------------------------------------------------

mt::EmMtOpenMode RestMapSafeConf(s64 n) { return n == 1 ? mt::emMt_Hide : mt::emMt_OPEN; }

mt::EmEncryptArithmetic RestMapEncryptedType(s64 n) {
  static constexpr TRestMapRow kEncrypt[] = {{2, mt::emAES}, {3, mt::emSM4}, {4, mt::emSM1}};
  return static_cast<mt::EmEncryptArithmetic>(RestMapOf(kEncrypt, n, mt::emEncryptNone));
}

mt::EmMtFecMode RestMapFecMode(s64 n) { return n == 1 ? mt::emMtFec_Open : mt::emMtFec_Close; }

mt::EmMtType Json2EmMtType(s64 n) {
  static constexpr TRestMapRow kTypes[] = {{1, mt::EmMt_Type_Mt},
                                           {3, mt::EmMt_Type_PHONE},
                                           {5, mt::EmMt_Type_SATD},
                                           {7, mt::EmMt_Type_SMCU},
                                           {8, mt::EmMt_Type_MMCU}};
  const int nType = RestMapOf(kTypes, n, -1);
  if (nType >= 0) return static_cast<mt::EmMtType>(nType);
  MtLogError(MT_REST_LOG_TAG, "[Json2EmMtType] error nType[%d]", static_cast<int>(n));
  return mt::EmMt_Type_Other;
}

// ---- Entry ---------------------------------------------------------------------------------

bool RestConfReading(const std::string& strEvent, const Json::Value& tRoot,
                     const TRestReqContext* ptCtx) {
  for (const TListReading& r : kLists) {
    if (strEvent != r.pchEvent) continue;
    ListReading(r, tRoot, ptCtx);
    return true;
  }
  for (const TSingleReading& r : kSingles) {
    if (strEvent != r.pchEvent) continue;
    if (strEvent == "Ev_MT_RestGetPerTemplateByID_Req") {
      MtLogInfo(MT_REST_LOG_TAG, "[mtrestApiCallBack::OnGetPerTemplateByIDRsp] ");
      MtLogDebug(MT_REST_LOG_TAG, "[Json2PBStruct, json_value->TMTPeronalTemplate] start ");
    }
    std::unique_ptr<pb::Message> ptMsg = NewOf(r.ptTable->type);
    ReadCaught(tRoot, *r.ptTable, ptMsg.get(), r.pchLine);
    const mt::TRestErrorInfo tOk = RestOkHeader();
    RestPostReply(ptCtx, true, RestRspName(strEvent), {&tOk, ptMsg.get()});
    return true;
  }
  if (strEvent == "Ev_MT_RestGetInviteMembersOfPerTemplate_Req") {
    InviteMembers(tRoot, ptCtx);
    return true;
  }
  if (strEvent == "Ev_MT_RestGetMixInfoOfPerTemplate_Req" ||
      strEvent == "Ev_MT_RestGetVMPInfoOfPerTemplate_Req" ||
      strEvent == "Ev_MT_RestGetPollInfoOfPerTemplate_Req" ||
      strEvent == "Ev_MT_RestGetVIPInfoOfPerTemplate_Req") {
    TemplatePart(strEvent, tRoot, ptCtx);
    return true;
  }
  return false;
}

TRestConfTableSizes RestConfTableSizes() {
  TRestConfTableSizes t{};
  t.templateMember = kPersonalMember.count;
  t.personal = kPersonal.count;
  t.common = kCommon.count;
  t.simple = kSimple.count;
  t.booked = kBooked.count;
  t.bookedInfo = kBookedInfo.count;
  t.running = kRunning.count;
  t.runningInfo = kRunningInfo.count;
  t.recordState = kRecordState.count;
  t.terminal = kTerminal.count;
  return t;
}

std::vector<std::string> RestConfTableCheck() {
  std::vector<std::string> vecWhy;
  for (const TJsonTable* t : {&kPersonalMember, &kCommonMember, &kRecordAttr, &kRecordBrief,
                              &kPersonal, &kCommon, &kSimple, &kBooked, &kBookedInfo, &kRunning,
                              &kRunningInfo, &kRecordState, &kRecordList, &kTerminal}) {
    const pb::Descriptor* d = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(t->type);
    if (d == nullptr) {
      vecWhy.push_back(std::string("no message ") + t->type);
      continue;
    }
    for (u32 i = 0; i < t->count; i++)
      if (d->FindFieldByName(t->keys[i].field) == nullptr)
        vecWhy.push_back(std::string(t->type) + ": no field " + t->keys[i].field);
  }
  return vecWhy;
}
