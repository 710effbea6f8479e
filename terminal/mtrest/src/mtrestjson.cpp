// The JSON bodies of the conference and meeting requests. The simple members
// of each body are rows (key, field and value rule per body); nested parts
// are small converters; every enumeration conversion is a table.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <functional>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtrestinner.h"
#include "enum.pb.h"

namespace pb = google::protobuf;

namespace {

// ---- Conversion tables ------------------------------------------------------------------

struct TMap {
  // `in` is the number read from the message and `out` the number written to JSON. A table holds
  // just the values with a mapping of their own; the caller of Lookup decides what the rest
  // become.
  u32 in;
  u32 out;
};

// Scans in order and returns the first match, so a duplicate `in` further down would have no
// effect. N is deduced from the argument, which therefore has to be a real array, not a pointer. A
// miss gives dwDefault, which the caller cannot tell from a row that maps to the same number.
template <size_t N>
u32 Lookup(const TMap (&tab)[N], u32 dwIn, u32 dwDefault) {
  for (const TMap& m : tab)
    if (m.in == dwIn) return m.out;
  return dwDefault;
}

// Not interchangeable with the meeting table below: 13, 16 and 51 are listed just here, 0 and 20
// just there. The outputs overlap as well, since 14 comes from 13 here but from 20 there.
const TMap kConfResolution[] = {{2, 1},   {3, 2},   {5, 3},   {6, 4},   {10, 6},  {11, 7},  {12, 10},
                                {13, 14}, {16, 15}, {17, 12}, {18, 11}, {19, 8},  {21, 13}, {51, 16}};
const TMap kMeetResolution[] = {{0, 5},  {2, 1},   {3, 2},   {5, 3},   {6, 4},  {10, 6}, {11, 7},
                                {12, 10}, {17, 12}, {18, 11}, {19, 8}, {20, 14}, {21, 13}};
// Style to layout; the meeting body's style table is the same less style 1
// and the three two-picture styles 62..64.
const TMap kConfLayout[] = {{1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {7, 23},  {10, 5},
                            {14, 35}, {16, 6},  {20, 13}, {23, 7},  {25, 8},  {29, 18}, {32, 38},
                            {33, 39}, {36, 19}, {38, 17}, {40, 20}, {42, 11}, {45, 46}, {47, 48},
                            {50, 51}, {52, 14}, {54, 54}, {56, 56}, {59, 59}, {60, 27}, {62, 61},
                            {63, 63}, {64, 62}};
// With a fallback of 0 in RestMeetStyle, the absent style 1 still gives 0 as in the conference
// table, while 62, 63 and 64 give 0 here instead of 61, 63 and 62.
const TMap kMeetStyle[] = {{2, 1},   {3, 2},   {4, 3},   {5, 4},   {7, 23},  {10, 5},  {14, 35},
                           {16, 6},  {20, 13}, {23, 7},  {25, 8},  {29, 18}, {32, 38}, {33, 39},
                           {36, 19}, {38, 17}, {40, 20}, {42, 11}, {45, 46}, {47, 48}, {50, 51},
                           {52, 14}, {54, 54}, {56, 56}, {59, 59}, {60, 27}};
// Read with a fallback of 1, while the meeting table falls back to 3. The same input can differ
// between the two: 2 gives 8 here and 3 there, and 6 gives 4 here but 3 there through the
// fallback.
const TMap kConfAccount[] = {{0, 7}, {1, 5}, {2, 8}, {3, 6}, {4, 1}, {5, 1}, {6, 4}};
const TMap kMeetAccount[] = {{0, 7}, {1, 5}, {2, 3}, {3, 6}, {4, 3}, {5, 1}};
// Inputs 3 and 4 swap places on the way out (3 gives 4, 4 gives 3), so the number cannot be passed
// through unchanged.
const TMap kEncryptTab[] = {{2, 2}, {3, 4}, {4, 3}};
// Scanned directly by ConvertConfProtocol2Json instead of through Lookup, because a miss there has
// to be logged.
const TMap kProtocol[] = {{1, 0}, {2, 1}};
const TMap kCreateType[] = {{1, 4}, {2, 2}, {3, 3}, {4, 5}};
// Video formats; H.264 (4) also reads the profile.
const TMap kConfVideo[] = {{0, 2}, {2, 3}, {5, 1}, {6, 6}};
// Has no row for 6, and its reader falls back to 0 where the conference reader falls back to 4.
// Format 6 therefore gives 6 in a conference body and 0 in a meeting body.
const TMap kMeetVideo[] = {{0, 2}, {2, 3}, {5, 1}};
// Here format 4 is an ordinary row, because the dual format conversion does not look at the
// profile. The rows for 1 and 3 give the same 0 as the fallback.
const TMap kMeetDualVideo[] = {{0, 2}, {1, 0}, {2, 3}, {3, 0}, {4, 4}, {5, 1}};
// Audio formats; the two AAC formats (10, 11) also read the channel count.
const TMap kConfAudio[] = {{0, 3}, {1, 2}, {2, 1}, {4, 5}, {5, 4}, {6, 7}, {8, 6}, {9, 8}, {12, 13}};
// Formats 8 and 12 have no row and take the fallback 6. For 8 that equals the conference result;
// for 12 the conference table gives 13.
const TMap kMeetAudio[] = {{0, 3}, {1, 2}, {2, 1}, {4, 5}, {5, 4}, {6, 7}, {9, 8}};

// Formats 10 and 11 are decided by the channel count before the fallback is used. Format 10 with 1
// channel gives 9 and with 2 channels gives 11; any count other than 1, including 0, takes the
// second number.
u32 AacOr(u32 dwFormat, u32 dwChannels, u32 dwFallback) {
  if (dwFormat == 10) return dwChannels == 1 ? 9 : 11;
  if (dwFormat == 11) return dwChannels == 1 ? 10 : 12;
  return dwFallback;
}

// ---- Reflection helpers ------------------------------------------------------------------

const pb::FieldDescriptor* Fd(const pb::Message& m, const char* f) {
  // FindFieldByName gives null for a name the message type does not have. Sub, Count and Elem hand
  // the result straight to reflection, so the names passed to them must match the message
  // definition letter for letter.
  return m.GetDescriptor()->FindFieldByName(f);
}
// The nested message, or its type's default instance when it is not carried.
const pb::Message& Sub(const pb::Message& m, const char* f) {
  // The reference belongs to m, or to the type's static default instance, and must not outlive m.
  // Reading an absent part thus yields default values, which is how the "enable" and "mode" checks
  // below also cover parts that were not sent.
  return m.GetReflection()->GetMessage(m, Fd(m, f));
}
int Count(const pb::Message& m, const char* f) { return m.GetReflection()->FieldSize(m, Fd(m, f)); }
// The index must lie between 0 and Count(m, f) - 1; reflection does not turn a wrong index into an
// empty element. Both array builders loop over exactly that range.
const pb::Message& Elem(const pb::Message& m, const char* f, int i) {
  return m.GetReflection()->GetRepeatedMessage(m, Fd(m, f), i);
}
std::string S(const pb::Message& m, const char* f) { return RestFieldText(m, f); }
// Narrowed to u32 because the tables and comparisons work on u32. Enumeration numbers that go out
// unconverted use IJ instead, which keeps the sign.
u32 U(const pb::Message& m, const char* f) { return static_cast<u32>(RestFieldNum(m, f)); }
Json::Value UJ(const pb::Message& m, const char* f) { return Json::Value(static_cast<Json::UInt>(U(m, f))); }
Json::Value IJ(const pb::Message& m, const char* f) {
  return Json::Value(static_cast<Json::Int>(RestFieldNum(m, f)));
}
// Writes the integers 1 and 0, not JSON true and false. Members that need a real JSON boolean use
// kJBool or the bJsonBool switch of MeetSatellite.
Json::Value B01(const pb::Message& m, const char* f) { return Json::Value(RestFieldNum(m, f) != 0 ? 1 : 0); }

// ---- Simple members as rows --------------------------------------------------------------

enum EmKind {
  kNo = 0,     // the body has no such member
  kStr,        // string
  kUInt,       // unsigned
  kRaw,        // enumeration number, signed
  kBool,       // 0 or 1
  kJBool,      // JSON true or false
  // Differs from kOpen0 for values outside 1 and 2. Both rules give 0 for 1 and 1 for 2, but a
  // field of 0 gives 0 here and 1 under kOpen0.
  kHide1,      // 1 when the field is 2 (emMt_Hide), else 0
  kOpen0,      // 0 when the field is 1 (emMt_OPEN), else 1
  kEncrypt,    // encryption conversion of the conference bodies
  kNonZero2,   // 2 when the field is not 0
  kNonZero1,   // 1 when the field is not 0
  // Not the same as kBool: a field of 2 gives 0 here but 1 under kBool.
  kFec,        // 1 when the field is 1
  kCreate,     // creation type conversion
  kMeetRes,    // resolution conversion of the meeting bodies
};

// One row serves three bodies. field and kind are parallel arrays indexed by the same column, so a
// body can read a different field, or use a different rule, under the same key.
struct TMember {
  const char* key;
  // May be nullptr in a column whose kind is kNo, because Members tests the kind before it touches
  // the name.
  const char* field[3];
  EmKind kind[3];
};

// Turns one field into JSON by its rule. The switch names every kind and has no default label, so
// a compiler that checks enumeration switches can report a newly added kind; a kind without a case
// would end as JSON null.
Json::Value Value(const pb::Message& m, const char* f, EmKind k) {
  switch (k) {
    case kStr: return Json::Value(S(m, f));
    case kUInt: return UJ(m, f);
    case kRaw: return IJ(m, f);
    case kBool: return B01(m, f);
    case kJBool: return Json::Value(RestFieldNum(m, f) != 0);
    case kHide1: return Json::Value(U(m, f) == 2 ? 1 : 0);
    case kOpen0: return Json::Value(U(m, f) == 1 ? 0 : 1);
    case kEncrypt: return Json::Value(static_cast<Json::UInt>(RestConfEncryptType(U(m, f))));
    case kNonZero2: return Json::Value(U(m, f) != 0 ? 2 : 0);
    case kNonZero1: return Json::Value(U(m, f) != 0 ? 1 : 0);
    case kFec: return Json::Value(U(m, f) == 1 ? 1 : 0);
    case kCreate: return Json::Value(static_cast<Json::UInt>(RestConfCreateType(U(m, f))));
    case kMeetRes: return Json::Value(static_cast<Json::UInt>(ConvertResolution2Json(U(m, f))));
    case kNo: break;
  }
  return Json::Value();
}

// A kNo row leaves the key out altogether, which differs from writing null. The kind test must
// stay in front of Value, since the field name is nullptr in those columns. out has to be an
// object or null, and a key that already exists is overwritten.
template <size_t N>
void Members(const TMember (&rows)[N], int col, const pb::Message& m, Json::Value& out) {
  for (const TMember& r : rows)
    if (r.kind[col] != kNo) out[r.key] = Value(m, r.field[col], r.kind[col]);
}

// Conference bodies: columns personal template, common template, instant conference.
const TMember kConfMembers[] = {
    {"name", {"name", "name", "name"}, {kStr, kStr, kStr}},
    {"bitrate", {"bitrate", "bitrate", "bitrate"}, {kUInt, kUInt, kUInt}},
    {"closed_conf", {"closeConf", "closeConf", "closeConf"}, {kRaw, kRaw, kRaw}},
    {"safe_conf", {"safeConf", "safeConf", "safeConf"}, {kHide1, kHide1, kHide1}},
    {"password", {"password", "password", "password"}, {kStr, kStr, kStr}},
    {"encrypted_type", {"encryptedtype", "encryptedtype", "encryptedtype"}, {kEncrypt, kEncrypt, kEncrypt}},
    {"conf_type", {"meetingtype", "meetingtype", "meetingtype"}, {kRaw, kRaw, kRaw}},
    {"call_times", {"callTimes", "callTimes", "callTimes"}, {kUInt, kUInt, kUInt}},
    {"call_interval", {"callInterval", "callInterval", "callInterval"}, {kUInt, kUInt, kUInt}},
    {"mute", {"initmute", "initmute", "initmute"}, {kBool, kBool, kBool}},
    {"silence", {"initSilence", "initSilence", "initSilence"}, {kBool, kBool, kBool}},
    {"video_quality", {"vidoQuality", "vidoQuality", "vidoQuality"}, {kRaw, kRaw, kRaw}},
    {"one_reforming", {"oneReforming", "oneReforming", nullptr}, {kUInt, kUInt, kNo}},
    {"encrypted_key", {"encryptedkey", "encryptedkey", "encryptedkey"}, {kStr, kStr, kStr}},
    {"dual_mode", {"dualmode", "dualmode", "dualmode"}, {kRaw, kRaw, kRaw}},
    {"voice_activity_detection",
     {"voiceActivityDetection", "voiceActivityDetection", "voiceActivityDetection"},
     {kBool, kBool, kBool}},
    {"vacinterval", {"vacinterval", "vacinterval", "vacinterval"}, {kUInt, kUInt, kUInt}},
    {"cascade_mode", {"emCascadeMode", "emCascadeMode", "emCascadeMode"}, {kRaw, kRaw, kRaw}},
    {"cascade_upload", {"cascadeUpload", "cascadeUpload", "cascadeUpload"}, {kBool, kBool, kBool}},
    {"cascade_return", {"cascadeReturn", "cascadeReturn", "cascadeReturn"}, {kBool, kBool, kBool}},
    {"cascade_return_para", {"cascadeReturnPara", "cascadeReturnPara", "cascadeReturnPara"},
     {kUInt, kUInt, kUInt}},
    {"max_join_mt", {"maxJoinMt", "maxJoinMt", "maxJoinMt"}, {kUInt, kUInt, kUInt}},
    {"auto_end", {"autoEnd", "autoEnd", "autoEnd"}, {kBool, kBool, kBool}},
    {"preoccpuy_resource", {"preoccpuyResouce", "preoccpuyResouce", "preoccpuyResouce"},
     {kBool, kBool, kBool}},
    {"public_conf", {"publicConf", "publicConf", "publicConf"}, {kBool, kBool, kBool}},
    {"call_mode", {"emCallMode", "emCallMode", "emCallMode"}, {kNonZero2, kNonZero2, kNonZero2}},
    {"encrypted_auth", {"encrypted_auth", "encrypted_auth", "encrypted_auth"}, {kBool, kBool, kBool}},
    {"fec_mode", {"fecmode", "fecmode", "fecmode"}, {kFec, kFec, kFec}},
    {"mute_fliter", {"mutefilter", nullptr, nullptr}, {kBool, kNo, kNo}},
    {"mute_filter", {nullptr, "mutefilter", "mutefilter"}, {kNo, kBool, kBool}},
    {"doubleflow", {"doubleflow", "doubleflow", "doubleflow"}, {kBool, kBool, kBool}},
    {"duration", {"duration", "duration", "duration"}, {kUInt, kUInt, kUInt}},
    {"template_id", {nullptr, nullptr, "vconfid"}, {kNo, kNo, kStr}},
    {"create_type", {nullptr, nullptr, "vconfcreatetype"}, {kNo, kNo, kCreate}},
};
// These indices must follow the order inside the braces of each row. For "template_id", kI picks
// the third entry, "vconfid" with kStr, while kP and kC meet kNo and write nothing.
constexpr int kP = 0, kC = 1, kI = 2;

// Meeting bodies: columns meeting parameters, personal template, public template.
const TMember kMeetMembers[] = {
    {"bitrate", {nullptr, "bitrate", "bitrate"}, {kNo, kUInt, kUInt}},
    {"closedMeeting", {"closedmeeting", "closedmeeting", "closedmeeting"}, {kRaw, kRaw, kRaw}},
    {"dualMode", {nullptr, nullptr, "dualmode"}, {kNo, kNo, kRaw}},
    {"dualmode", {"dualmode", "dualmode", nullptr}, {kRaw, kRaw, kNo}},
    {"duration", {nullptr, "duration", "duration"}, {kNo, kUInt, kUInt}},
    {"encryptedKey", {"encryptedkey", "encryptedkey", "encryptedkey"}, {kStr, kStr, kStr}},
    {"encryptedType", {"encryptedtype", "encryptedtype", "encryptedtype"}, {kRaw, kNonZero2, kNonZero1}},
    {"initMute", {"initmute", "initmute", nullptr}, {kBool, kBool, kNo}},
    {"meetingSafe", {"meetingsafe", "meetingsafe", "meetingsafe"}, {kOpen0, kOpen0, kOpen0}},
    {"meetingScale", {"meetingscale", nullptr, nullptr}, {kUInt, kNo, kNo}},
    {"meetingType", {"meetingtype", "meetingtype", "meetingtype"}, {kRaw, kRaw, kRaw}},
    {"mixMode", {nullptr, nullptr, "mixmode"}, {kNo, kNo, kRaw}},
    {"name", {nullptr, "name", "name"}, {kNo, kStr, kStr}},
    {"oneReforming", {"onereforming", nullptr, nullptr}, {kUInt, kNo, kNo}},
    {"password", {"password", "password", nullptr}, {kStr, kStr, kNo}},
    {"publicMeeting", {"publicmeeting", "publicmeeting", "publicmeeting"}, {kBool, kBool, kJBool}},
    {"resolution", {nullptr, "resolution", "resolution"}, {kNo, kMeetRes, kMeetRes}},
    {"templateId", {nullptr, "templateid", nullptr}, {kNo, kUInt, kNo}},
    {"voiceInspireEnable", {"voiceinspireenable", nullptr, nullptr}, {kBool, kNo, kNo}},
    {"voiceInspireTime", {"voiceinspiretime", nullptr, nullptr}, {kUInt, kNo, kNo}},
};
// Swapping these would still compile but select the wrong rules. With an "encryptedtype" of 3,
// "encryptedType" becomes 3 for kV (raw), 2 for kMP (kNonZero2) and 1 for kU (kNonZero1).
constexpr int kV = 0, kMP = 1, kU = 2;

// ---- Conference nested parts -------------------------------------------------------------

Json::Value ConfMember(const pb::Message& m) {
  Json::Value v(Json::objectValue);
  v["name"] = S(m, "name");
  v["account"] = S(m, "account");
  v["account_type"] = static_cast<Json::Int>(RestConfAccountType(U(m, "accounttype")));
  return v;
}

// Takes a plain function pointer, so a converter may be a function or a lambda without captures.
// An empty list gives [], never null, unlike MeetArray with bNullWhenEmpty set.
Json::Value ConfArray(const pb::Message& m, const char* f, Json::Value (*conv)(const pb::Message&)) {
  Json::Value a(Json::arrayValue);
  for (int i = 0; i < Count(m, f); i++) a.append(conv(Elem(m, f, i)));
  return a;
}

Json::Value ConfInviteMember(const pb::Message& m) {
  Json::Value v = ConfMember(m);
  // A protocol without a table row is logged as an error and written as 0, the same number that
  // protocol 1 gets.
  v["protocol"] = static_cast<Json::UInt>(ConvertConfProtocol2Json(U(m, "protocol")));
  return v;
}

// Serves both the poll of the whole conference and the poll of a single picture member. A disabled
// poll returns null, which the callers still store, so the key is present with a null value.
Json::Value ConfPoll(const pb::Message& m) {
  if (RestFieldNum(m, "enable") == 0) return Json::Value();
  Json::Value v(Json::objectValue);
  v["mode"] = IJ(m, "mode");
  v["num"] = UJ(m, "num");
  v["keep_time"] = UJ(m, "interval");
  v["members"] = ConfArray(m, "memberlist", ConfMember);
  return v;
}

Json::Value ConfVmpMember(const pb::Message& m) {
  Json::Value v = ConfMember(m);
  v["member_type"] = IJ(m, "followtype");
  v["chn_idx"] = UJ(m, "index");
  v["poll"] = ConfPoll(Sub(m, "poll"));
  return v;
}

// The mode itself is the switch here: 0 means no mix and gives null, and no separate enable field
// is read.
Json::Value ConfMixFull(const pb::Message& m) {
  if (U(m, "mode") == 0) return Json::Value();
  Json::Value v(Json::objectValue);
  v["mode"] = IJ(m, "mode");
  v["members"] = ConfArray(m, "mixmemberlist", ConfMember);
  return v;
}

Json::Value ConfMixBrief(const pb::Message& m) {
  if (U(m, "mode") == 0) return Json::Value();
  Json::Value v(Json::objectValue);
  v["mode"] = IJ(m, "mode");
  return v;
}

Json::Value ConfVmpFull(const pb::Message& m) {
  if (RestFieldNum(m, "enable") == 0) return Json::Value();
  Json::Value v(Json::objectValue);
  v["mode"] = IJ(m, "mode");
  v["layout"] = static_cast<Json::UInt>(RestConfLayout(U(m, "style")));
  v["voice_hint"] = B01(m, "voicehint");
  v["broadcast"] = B01(m, "broadcast");
  v["show_mt_name"] = B01(m, "showmtname");
  v["members"] = ConfArray(m, "memberlist", ConfVmpMember);
  // The style object hangs on the font colour alone. With an empty "font_color" the key
  // "mt_name_style" is left out, even if a size or position is set; an absent style message reads
  // as empty too.
  const pb::Message& tStyle = Sub(m, "mtnamestyle");
  if (!S(tStyle, "font_color").empty()) {
    Json::Value s(Json::objectValue);
    s["font_size"] = UJ(tStyle, "font_size");
    s["position"] = UJ(tStyle, "position");
    s["font_color"] = S(tStyle, "font_color");
    v["mt_name_style"] = s;
  }
  return v;
}

Json::Value ConfVmpBrief(const pb::Message& m) {
  if (RestFieldNum(m, "enable") == 0) return Json::Value();
  Json::Value v(Json::objectValue);
  v["mode"] = IJ(m, "mode");
  return v;
}

Json::Value ConfVideoFormat(const pb::Message& m) {
  Json::Value v(Json::objectValue);
  const u32 dwRes = U(m, "resolution");
  u32 dwFrame = U(m, "frame");
  // The limit is tested on the raw resolution number, before RestConfResolution turns 51 into 16.
  // A frame of 60 at 51 is written as 30, 25 stays 25, and 60 at any other resolution stays 60.
  if (dwRes == 51 && dwFrame > 30) dwFrame = 30;  // 2160p runs at 30 frames at most
  v["format"] = static_cast<Json::UInt>(RestConfVideoFormat(U(m, "videoformat"), U(m, "videoprofile")));
  v["resolution"] = static_cast<Json::UInt>(RestConfResolution(dwRes));
  v["frame"] = static_cast<Json::UInt>(dwFrame);
  v["bitrate"] = UJ(m, "rate");
  return v;
}

// A record mode of 0 gives null and the other recorder fields are then not looked at. The brief
// form follows the same rule.
Json::Value ConfRecorderFull(const pb::Message& m) {
  if (U(m, "emRecordMode") == 0) return Json::Value();
  Json::Value v(Json::objectValue);
  v["publish_mode"] = IJ(m, "emPublishMode");
  v["anonymous"] = B01(m, "bAnonymous");
  v["recorder_mode"] = IJ(m, "emRecordMode");
  v["dual_stream"] = B01(m, "bDualStream");
  v["vrs_id"] = S(m, "vrsId");
  return v;
}

Json::Value ConfRecorderBrief(const pb::Message& m) {
  if (U(m, "emRecordMode") == 0) return Json::Value();
  Json::Value v(Json::objectValue);
  v["recorder_mode"] = IJ(m, "emRecordMode");
  v["vrs_id"] = S(m, "vrsId");
  return v;
}

Json::Value ConfDcs(const pb::Message& m) {
  Json::Value v(Json::objectValue);
  const u32 dw = U(m, "emDCSMode");
  // Values other than 1 and 2 collapse to 0, so 3 is written as 0. The object itself is always
  // written, in contrast to the parts that become null.
  v["mode"] = dw == 2 ? 2 : (dw == 1 ? 1 : 0);
  return v;
}

// Each name in the loop is both the field name in the message and the key in the JSON, so the two
// must stay equal. A member with an empty account is left out of the body and logged; pchType and
// bInstant affect the log text alone.
void ConfSpeakerChairman(const pb::Message& m, Json::Value& out, const char* pchType, bool bInstant) {
  for (const char* pchKey : {"speaker", "chairman"}) {
    const pb::Message& tMember = Sub(m, pchKey);
    if (!S(tMember, "account").empty()) {
      out[pchKey] = ConfMember(tMember);
    } else {
      // The comparison goes through std::string to compare the characters; comparing the two
      // pointers would not be reliable.
      const bool bChairInstant = bInstant && std::string(pchKey) == "chairman";
      MtLogWarn(MT_REST_LOG_TAG, "[ConvertStruct2JSon(%s) %s().account() is %s ]", pchType, pchKey,
                bChairInstant ? "error" : "null");
    }
  }
}

// The members that personal templates and full instant conferences share.
void ConfFullParts(const pb::Message& m, int col, Json::Value& out) {
  Members(kConfMembers, col, m, out);
  out["mix"] = ConfMixFull(Sub(m, "mix"));
  out["video_formats"] = ConfArray(m, "videoFormatList", ConfVideoFormat);
  out["invite_members"] = ConfArray(m, "inviteMembers", ConfInviteMember);
  out["vmp"] = ConfVmpFull(Sub(m, "vmp"));
  out["vips"] = ConfArray(m, "viplist", ConfMember);
  out["poll"] = ConfPoll(Sub(m, "poll"));
  out["recorder"] = ConfRecorderFull(Sub(m, "recordattr"));
  out["dcs"] = ConfDcs(Sub(m, "dcsattr"));
  out["keep_calling_members"] = ConfArray(m, "keepcallingmembers", ConfMember);
}

// ---- Meeting nested parts ----------------------------------------------------------------

// An empty list is [] in the meeting parameters and null in the two templates.
Json::Value MeetArray(const pb::Message& m, const char* f, bool bNullWhenEmpty,
                      const std::function<Json::Value(const pb::Message&)>& conv) {
  if (Count(m, f) == 0 && bNullWhenEmpty) return Json::Value();
  Json::Value a(Json::arrayValue);
  for (int i = 0; i < Count(m, f); i++) a.append(conv(Elem(m, f, i)));
  return a;
}

Json::Value MeetAccount(const pb::Message& m, bool bConvert) {
  Json::Value v(Json::objectValue);
  v["account"] = S(m, "account");
  const u32 dwType = U(m, "accounttype");
  // With bConvert the type goes through the meeting account table, otherwise the raw number is
  // kept: type 0 is written as 7 in the meeting parameters and as 0 in the personal template.
  v["accountType"] = bConvert ? ConvertAccountType2Json(dwType) : static_cast<Json::Int>(dwType);
  return v;
}

Json::Value MeetAccounts(const pb::Message& m, const char* f, bool bConvert, bool bNull) {
  return MeetArray(m, f, bNull, [bConvert](const pb::Message& e) { return MeetAccount(e, bConvert); });
}

Json::Value MeetVideoFormat(const pb::Message& m) {
  Json::Value v(Json::objectValue);
  v["frame"] = UJ(m, "frame");
  v["rate"] = UJ(m, "rate");
  v["resolution"] = static_cast<Json::UInt>(ConvertResolution2Json(U(m, "resolution")));
  // Format 4 gives 5 when the profile is 1 and 4 otherwise. Unlike ConfVideoFormat, this converter
  // writes the frame number as it is, with no upper limit.
  v["video"] = static_cast<Json::UInt>(ConvertVideoFormat2Json(U(m, "videoformat"), U(m, "videoprofile")));
  return v;
}

Json::Value MeetDualFormat(const pb::Message& m) {
  Json::Value v(Json::objectValue);
  v["frame"] = UJ(m, "frame");
  v["resolution"] = static_cast<Json::UInt>(ConvertResolution2Json(U(m, "resolution")));
  v["video"] = static_cast<Json::UInt>(RestMeetDualVideoFormat(U(m, "videoformat")));
  return v;
}

// bJsonBool changes just "enable": true or false for the public template, 1 or 0 for the other two
// bodies.
Json::Value MeetSatellite(const pb::Message& m, bool bJsonBool) {
  Json::Value v(Json::objectValue);
  v["enable"] = bJsonBool ? Json::Value(RestFieldNum(m, "enable") != 0) : B01(m, "enable");
  v["multicastAddr"] = S(m, "multicastaddr");
  v["port"] = UJ(m, "port");
  v["reurnNum"] = UJ(m, "returnnum");
  return v;
}

Json::Value MeetRecord(const pb::Message& m) {
  Json::Value v(Json::objectValue);
  // The four names double as field names and JSON keys.
  for (const char* f : {"doubleflow", "enable", "main", "publish"}) v[f] = B01(m, f);
  return v;
}

// Yields an object even when mixing is disabled; "enable" carries the state. The conference bodies
// express the same case as null.
Json::Value MeetMix(const pb::Message& m, bool bConvert, bool bNull) {
  Json::Value v(Json::objectValue);
  v["enable"] = B01(m, "enable");
  v["mixMode"] = IJ(m, "mode");
  v["mixMemberList"] = MeetAccounts(m, "mixmemberlist", bConvert, bNull);
  return v;
}

// bNull picks null or [] for an empty list in all three lists, while bUObjects touches just the
// audio entries. For format 10 with 1 channel the entry is 9 without it and {"int": 9} with it.
void MeetCommonLists(const pb::Message& m, bool bNull, bool bUObjects, Json::Value& out) {
  out["videoFormatList"] = MeetArray(m, "videoformatlist", bNull, MeetVideoFormat);
  out["dualFormatList"] = MeetArray(m, "dualformatlist", bNull, MeetDualFormat);
  out["audioFormatList"] = MeetArray(m, "audioformatlist", bNull, [bUObjects](const pb::Message& e) {
    const Json::UInt n = ConvertAudioFormat2Json(U(e, "audioformat"), U(e, "aaccnnlnum"));
    if (!bUObjects) return Json::Value(n);
    Json::Value o(Json::objectValue);
    o["int"] = n;
    return o;
  });
}

// Walks the whole tree and blanks in place. A secret-named member with a plain value becomes an
// empty string whatever its type was, so a number turns into a string. Objects and arrays under
// such a name are kept and searched further.
void RedactInPlace(Json::Value& v) {
  if (v.isObject()) {
    // getMemberNames returns a separate list of names, so assigning to members inside the loop
    // does not disturb the iteration.
    for (const std::string& strKey : v.getMemberNames()) {
      if (MtIsSecretFieldName(strKey.c_str()) && !v[strKey].isObject() && !v[strKey].isArray())
        v[strKey] = "";
      else
        RedactInPlace(v[strKey]);
    }
  } else if (v.isArray()) {
    // The element must be taken by reference; a copy would be redacted and then thrown away.
    for (Json::Value& e : v) RedactInPlace(e);
  }
}

}  // namespace

// ---- Public conversions ------------------------------------------------------------------

u32 RestConfAccountType(u32 dwIn) { return Lookup(kConfAccount, dwIn, 1); }
u32 RestConfEncryptType(u32 dwIn) { return Lookup(kEncryptTab, dwIn, 0); }
u32 RestConfLayout(u32 dwStyle) { return Lookup(kConfLayout, dwStyle, 0); }
u32 RestConfResolution(u32 dwIn) { return Lookup(kConfResolution, dwIn, 0); }
u32 RestConfVideoFormat(u32 dwFormat, u32 dwProfile) {
  // Format 4 has no table row because it needs the profile: 1 gives 5, anything else 4. An
  // unlisted format also ends as 4 through the fallback.
  if (dwFormat == 4) return dwProfile == 1 ? 5 : 4;
  return Lookup(kConfVideo, dwFormat, 4);
}
// The fallback 1 is what a creation type of 0, or one above 4, turns into.
u32 RestConfCreateType(u32 dwIn) { return Lookup(kCreateType, dwIn, 1); }
u32 RestConfAudioFormat(u32 dwFormat, u32 dwChannels) {
  // The table lookup runs first in every case. For formats 10 and 11 it finds no row and yields 6,
  // which AacOr then discards in favour of the channel rule.
  return AacOr(dwFormat, dwChannels, Lookup(kConfAudio, dwFormat, 6));
}
u32 ConvertConfProtocol2Json(u32 dwProtocol) {
  for (const TMap& m : kProtocol)
    if (m.in == dwProtocol) return m.out;
  // The name is requested just for numbers the enumeration knows; others are logged as digits. The
  // conditional makes a temporary string, and binding it to a const reference keeps it alive until
  // the function returns, so c_str() stays valid for the log call.
  const std::string& strName = mt::EmConfProtocol_IsValid(static_cast<int>(dwProtocol))
                                   ? mt::EmConfProtocol_Name(static_cast<mt::EmConfProtocol>(dwProtocol))
                                   : std::to_string(dwProtocol);
  MtLogError(MT_REST_LOG_TAG, "[CMtRestMsgConferenceHandler::ConvertConfProtocol2Json] error emProtocol [%s]",
             strName.c_str());
  return 0;
}

// Zero is a listed input and gives 5, while an unlisted number such as 51 gives 0.
u32 ConvertResolution2Json(u32 dwIn) { return Lookup(kMeetResolution, dwIn, 0); }
u32 ConvertVideoFormat2Json(u32 dwFormat, u32 dwProfile) {
  if (dwFormat == 4) return dwProfile == 1 ? 5 : 4;
  return Lookup(kMeetVideo, dwFormat, 0);
}
u32 ConvertAudioFormat2Json(u32 dwFormat, u32 dwChannels) {
  return AacOr(dwFormat, dwChannels, Lookup(kMeetAudio, dwFormat, 6));
}
s32 ConvertAccountType2Json(u32 dwIn) { return static_cast<s32>(Lookup(kMeetAccount, dwIn, 3)); }
u32 RestMeetDualVideoFormat(u32 dwIn) { return Lookup(kMeetDualVideo, dwIn, 0); }
u32 RestMeetStyle(u32 dwIn) { return Lookup(kMeetStyle, dwIn, 0); }

TRestTableSizes RestJsonTableSizes() {
  // The parameter must be a reference to keep the array type; passed by value the table would
  // decay to a pointer and sizeof would no longer give the number of rows.
  auto n = [](const auto& tab) { return static_cast<u32>(sizeof(tab) / sizeof(tab[0])); };
  // The initialisation is positional, so the order here has to match the order of the members of
  // TRestTableSizes.
  return TRestTableSizes{n(kConfResolution), n(kMeetResolution), n(kConfLayout), n(kMeetStyle),
                         n(kConfAccount),    n(kMeetAccount),    n(kEncryptTab),    n(kProtocol),
                         n(kCreateType),     n(kConfVideo),      n(kMeetVideo),  n(kConfAudio)};
}

// ---- Conference bodies -------------------------------------------------------------------

void ConvertStruct2JSon(const mt::TMTPeronalTemplate& tIn, Json::Value& tOut) {
  ConfFullParts(tIn, kP, tOut);
  ConfSpeakerChairman(tIn, tOut, "mt::TMTPeronalTemplate", false);
}

// The short form: mix, vmp and recorder use the brief converters, which carry no member lists. The
// recorder goes under "record" here, while ConfFullParts writes it under "recorder".
void ConvertStruct2JSon(const mt::TMTCommonTemplate& tIn, Json::Value& tOut) {
  Members(kConfMembers, kC, tIn, tOut);
  tOut["mix"] = ConfMixBrief(Sub(tIn, "mix"));
  tOut["video_formats"] = ConfArray(tIn, "videoFormatList", ConfVideoFormat);
  tOut["vmp"] = ConfVmpBrief(Sub(tIn, "vmp"));
  tOut["record"] = ConfRecorderBrief(Sub(tIn, "recordattr"));
  tOut["dcs"] = ConfDcs(Sub(tIn, "dcsattr"));
}

// Chooses between three bodies: the vendor form when conf_vendor is 1, a template reference for
// creation types 1 to 4, and the full body otherwise. The vendor test comes first and wins
// whatever the creation type. The input is not const because the vendor branch adds to its invite
// list.
void ConvertStruct2JSon(mt::TMTInstantConference& tIn, Json::Value& tOut) {
  const u32 dwCreate = U(tIn, "vconfcreatetype");
  if (U(tIn, "conf_vendor") == 1) {
    mt::TMTUserInfoFromAps tUser;
    mtDscGetData("emMt_Rt_UserInfoFromAps", &tUser);
    // Only a creation type of 0 gives 2; every other value gives 1.
    tOut["conf_type"] = dwCreate == 0 ? 2 : 1;
    tOut["user_stid"] = tUser.stid();
    tOut["name"] = S(tIn, "name");
    tOut["duration"] = UJ(tIn, "duration");
    // The requester itself joins as the last member.
    const pb::FieldDescriptor* ptField = Fd(tIn, "inviteMembers");
    // This changes the caller's message, and the new element is owned by tIn. Converting the same
    // message twice in this branch would add the requester twice.
    pb::Message* ptAdded = tIn.GetReflection()->AddMessage(&tIn, ptField);
    ptAdded->GetReflection()->SetString(ptAdded, Fd(*ptAdded, "account"), tUser.stid());
    // Has to come after the AddMessage step, or the requester would be missing from "mt".
    tOut["mt"] = ConfArray(tIn, "inviteMembers", ConfInviteMember);
    return;
  }
  // The range equals the inputs listed in kCreateType, so the fallback is not reached here.
  // Without invited members the key "invite_members" is left out instead of being written as [].
  if (dwCreate >= 1 && dwCreate <= 4) {
    tOut["template_id"] = S(tIn, "vconfid");
    tOut["create_type"] = static_cast<Json::UInt>(RestConfCreateType(dwCreate));
    if (Count(tIn, "inviteMembers") > 0)
      tOut["invite_members"] = ConfArray(tIn, "inviteMembers", ConfInviteMember);
    return;
  }
  // Creation types 1 to 4 have already returned, so the "create_type" row of column kI writes the
  // fallback 1 in this body.
  ConfFullParts(tIn, kI, tOut);
  ConfSpeakerChairman(tIn, tOut, "mt::TMTInstantConference", true);
}

void ConvertStruct2JSon(const mt::TMTStartRecord& tIn, Json::Value& tOut) {
  tOut["video_name"] = S(tIn, "videoName");
  tOut["recorder_type"] = IJ(tIn, "emRecordType");
  tOut["publish_mode"] = IJ(tIn, "emPublishMode");
  tOut["anonymous"] = B01(tIn, "bAnonymous");
  tOut["recorder_mode"] = IJ(tIn, "emRecordMode");
  tOut["main_stream"] = B01(tIn, "bMainStream");
  tOut["dual_stream"] = B01(tIn, "bDualStream");
  tOut["vrs_id"] = S(tIn, "vrsId");
  // The lambda captures nothing and so converts to the function pointer ConfArray expects.
  tOut["members"] = ConfArray(tIn, "recordMembers", [](const pb::Message& e) {
    Json::Value v(Json::objectValue);
    v["mt_id"] = S(e, "mtID");
    return v;
  });
}

// ---- Meeting bodies ----------------------------------------------------------------------

void ConvertVMeetingParam2Json(const mt::TVMeetingParam& tIn, Json::Value& tOut) {
  Members(kMeetMembers, kV, tIn, tOut);
  tOut["admin"] = MeetAccount(Sub(tIn, "admin"), true);
  tOut["speaker"] = MeetAccount(Sub(tIn, "speaker"), true);
  tOut["vipList"] = MeetAccounts(tIn, "viplist", true, false);
  tOut["mixInfo"] = MeetMix(Sub(tIn, "mixinfo"), true, false);
  tOut["record"] = MeetRecord(Sub(tIn, "record"));
  tOut["satellite"] = MeetSatellite(Sub(tIn, "satellite"), false);
  MeetCommonLists(tIn, false, false, tOut);
  const pb::Message& tVmp = Sub(tIn, "vmp");
  // "vmp" and "poll" are built as full objects even when disabled or absent, with "enable" at 0,
  // whereas the conference bodies write null for them.
  Json::Value v(Json::objectValue);
  v["enable"] = B01(tVmp, "enable");
  v["voiceHint"] = B01(tVmp, "voicehint");
  v["showMTName"] = B01(tVmp, "showmtname");
  v["vmpBrdst"] = B01(tVmp, "broadcast");
  v["style"] = static_cast<Json::UInt>(RestMeetStyle(U(tVmp, "style")));
  v["memberList"] = MeetArray(tVmp, "memberlist", false, [](const pb::Message& e) {
    Json::Value o(Json::objectValue);
    o["account"] = S(e, "account");
    o["accountType"] = ConvertAccountType2Json(U(e, "accounttype"));
    o["type"] = IJ(e, "followtype");
    o["index"] = UJ(e, "index");
    return o;
  });
  tOut["vmp"] = v;
  const pb::Message& tPoll = Sub(tIn, "poll");
  Json::Value p(Json::objectValue);
  p["enable"] = B01(tPoll, "enable");
  p["speaker"] = B01(tPoll, "speaker");
  p["num"] = UJ(tPoll, "num");
  p["interval"] = UJ(tPoll, "interval");
  p["memberList"] = MeetArray(tPoll, "memberlist", false, [](const pb::Message& e) {
    Json::Value o(Json::objectValue);
    o["account"] = S(e, "account");
    o["accountType"] = ConvertAccountType2Json(U(e, "accounttype"));
    return o;
  });
  tOut["poll"] = p;
}

// The opposite settings to the meeting parameters: account types go out as raw numbers and empty
// lists as null.
void ConvertPerTemplate2Json(const mt::TMTPerTemplate& tIn, Json::Value& tOut) {
  Members(kMeetMembers, kMP, tIn, tOut);
  tOut["admin"] = MeetAccount(Sub(tIn, "admin"), false);
  tOut["speaker"] = MeetAccount(Sub(tIn, "speaker"), false);
  tOut["members"] = MeetAccounts(tIn, "members", false, true);
  tOut["vipList"] = MeetAccounts(tIn, "viplist", false, true);
  tOut["mixInfo"] = MeetMix(Sub(tIn, "mixinfo"), false, true);
  tOut["record"] = MeetRecord(Sub(tIn, "record"));
  tOut["satellite"] = MeetSatellite(Sub(tIn, "satellite"), false);
  MeetCommonLists(tIn, true, false, tOut);
}

// The one body with "enable" of the satellite as a JSON boolean and with audio formats wrapped in
// objects; empty lists are null as in the personal template.
void ConvertPubTemplate2Json(const mt::TMTPubTemplate& tIn, Json::Value& tOut) {
  Members(kMeetMembers, kU, tIn, tOut);
  tOut["satellite"] = MeetSatellite(Sub(tIn, "satellite"), true);
  MeetCommonLists(tIn, true, true, tOut);
}

// ---- Writing -----------------------------------------------------------------------------

std::string RestJsonWrite(const Json::Value& tValue) {
  // StyledWriter produces indented text over several lines with a newline at the end, so the
  // result is not a compact one-line form.
  Json::StyledWriter cWriter;
  return cWriter.write(tValue);
}

Json::Value RestJsonRedacted(const Json::Value& tValue) {
  // Copying a Json::Value copies the whole tree, so blanking the copy leaves the caller's value
  // complete and still usable as a request body.
  Json::Value tCopy = tValue;
  RedactInPlace(tCopy);
  return tCopy;
}
