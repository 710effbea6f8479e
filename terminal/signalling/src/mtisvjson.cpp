// The wire format of the conference signalling service, both ways.
#include <json/json.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

#include "redact/log_escape.h"
#include "mtisvinner.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "signalling/mtisv.h"
#include "structbase.pb.h"

namespace {

// Integers only: a boolean, a real or a number beyond 32 bits is not read.
bool ReadInt(const Json::Value& v, const char* key, s32* out) {
  // Unlike operator[], find adds no member for a missing key; it returns null. It accepts only an
  // object or a null value, so callers check the type first.
  const Json::Value* p = v.find(key, key + std::strlen(key));
  if (p == nullptr) return false;
  // The type is tested as well because isInt() alone accepts a real such as 1.0. It does reject
  // 3000000000, which is an integer but above 2147483647.
  if ((p->type() != Json::intValue && p->type() != Json::uintValue) || !p->isInt()) return false;
  *out = p->asInt();
  return true;
}

// On false the output keeps its old content, so callers use it only after true.
bool ReadString(const Json::Value& v, const char* key, std::string* out) {
  const Json::Value* p = v.find(key, key + std::strlen(key));
  if (p == nullptr || !p->isString()) return false;
  *out = p->asString();
  return true;
}

// A missing or non-string member leaves the field unset instead of setting it to an empty string.
void StringInto(const Json::Value& v, const char* key, mt::TString* out) {
  std::string s;
  if (ReadString(v, key, &s)) out->set_value(s);
}

typedef void (*TReadExtra)(const Json::Value& root, TMtIsvInbound* out);

void ReadJoin(const Json::Value& root, TMtIsvInbound* out) {
  auto p = std::make_unique<mt::TJoinQenConfParam>();
  // One row per credential the service hands over; none of them is logged.
  static const struct {
    const char* key;
    void (mt::TJoinQenConfParam::*set)(const std::string&);
  } kRows[] = {
      {"meeting_domain", &mt::TJoinQenConfParam::set_conf_domain},
      {"meeting_code", &mt::TJoinQenConfParam::set_conf_code},
      {"member_uuid", &mt::TJoinQenConfParam::set_member_uuid},
      {"meeting_uuid", &mt::TJoinQenConfParam::set_conf_uuid},
      {"client_appid", &mt::TJoinQenConfParam::set_client_appid},
      {"meeting_appid", &mt::TJoinQenConfParam::set_conf_appid},
      {"meeting_token", &mt::TJoinQenConfParam::set_conf_token},
      {"user_id", &mt::TJoinQenConfParam::set_user_id},
      {"meeting_name", &mt::TJoinQenConfParam::set_conf_name},
  };
  // A credential that is missing or not a string leaves its field unset. The message is still
  // added, so the receiver has to check what it needs.
  for (const auto& row : kRows) {
    std::string s;
    if (ReadString(root, row.key, &s)) ((*p).*row.set)(s);
  }
  out->vecExtra.push_back(std::move(p));
}

void ReadUsers(const Json::Value& root, TMtIsvInbound* out) {
  auto p = std::make_unique<mt::TRpQenUserDetail>();
  // The 10 is the length of the key and gives find its end pointer; it must change together with
  // the key.
  const Json::Value* users = root.find("user_infos", "user_infos" + 10);
  if (users != nullptr && users->isArray()) {
    for (Json::ArrayIndex i = 0; i < users->size(); ++i) {
      const Json::Value& u = (*users)[i];
      // The entry is added before its type is checked, so the details keep the positions of the
      // array. Of an object, a number and an object, three details result, the second one empty.
      mt::TQenUserDetail* d = p->add_detail();
      if (!u.isObject()) continue;
      std::string s;
      if (ReadString(u, "user_id", &s)) d->set_user_id(s);
      if (ReadString(u, "user_name", &s)) d->set_user_name(s);
      if (ReadString(u, "user_e164", &s)) d->set_user_e164(s);
    }
  }
  out->vecExtra.push_back(std::move(p));
}

void ReadInvite(const Json::Value& root, TMtIsvInbound* out) {
  auto e164 = std::make_unique<mt::TString>();
  auto name = std::make_unique<mt::TString>();
  StringInto(root, "conf_e164", e164.get());
  StringInto(root, "meeting_name", name.get());
  // The order is part of the message: the number is the first extra body, the name the second.
  out->vecExtra.push_back(std::move(e164));
  out->vecExtra.push_back(std::move(name));
}

void ReadConfOut(const Json::Value& root, TMtIsvInbound* out) {
  auto e164 = std::make_unique<mt::TString>();
  StringInto(root, "conf_e164", e164.get());
  out->vecExtra.push_back(std::move(e164));
}

void ReadWillEnd(const Json::Value& root, TMtIsvInbound* out) {
  auto p = std::make_unique<mt::TQenConfWillEndInfo>();
  std::string s;
  if (ReadString(root, "conf_e164", &s)) p->set_conf_e164(s);
  // One variable serves both reads, as ReadInt writes it only on success and each use sits behind
  // its own test.
  s32 n = 0;
  if (ReadInt(root, "time_limit", &n)) p->set_time_limit(static_cast<u32>(n));
  if (ReadInt(root, "is_experience_conf", &n)) p->set_is_experience_conf(n != 0);
  out->vecExtra.push_back(std::move(p));
}

// The eight types the terminal reads; anything else is dropped.
struct TInboundRow {
  const char* type;
  const char* name;
  bool toInstance;
  TReadExtra extra;
};
// The two replies marked true go to the instance, whose handler checks them against its open
// request before it posts a login result. A null reader means that the common fields are all there
// is.
const TInboundRow kInbound[] = {
    {"CVS_MT_USER_REGIST_RSP", "Ev_InnerMtIsv_LoginRst_Ntf", true, nullptr},
    {"CVS_MT_USER_UNREG_RSP", "Ev_InnerMtIsv_LogOutRst_Ntf", true, nullptr},
    {"CVS_MT_CONF_JOIN_RSP", "Ev_MtIsv_JoinConfParam_Ntf", false, ReadJoin},
    {"CVS_MT_GET_USER_RSP", "Ev_MtIsv_GetUserDetailRst_Ntf", false, ReadUsers},
    {"CVS_MT_CONF_INVATE_NTF", "Ev_MtIsv_InvitedFromCsv_Ntf", false, ReadInvite},
    {"CVS_MT_CONF_OUT_NTF", "Ev_MtIsv_ConfOut_Ntf", false, ReadConfOut},
    {"CVS_MT_USER_ANOMALY_NTF", mtmsgname::kIsvUserAnomalyNtf, false, nullptr},
    {"CVS_MT_CONF_READYTOEND_NTF", "Ev_MtIsv_ConfWillEnd_Ntf", false, ReadWillEnd},
};

// The service reads StyledWriter's form (sorted keys, three-space indent,
// " : ", a closing newline); the newer writers print it differently.
std::string Styled(const Json::Value& v) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter w;
  return w.write(v);
#pragma GCC diagnostic pop
}

}  // namespace

size_t MtIsvInboundTypeCount() { return sizeof(kInbound) / sizeof(kInbound[0]); }

bool MtIsvReadServiceText(const char* pchData, size_t nLen, TMtIsvInbound* ptOut) {
  Json::CharReaderBuilder b;
  // Comments in the text are accepted, but anything else after the JSON value fails the parse.
  // Nesting is limited to 64 levels, and going past it ends in the catch below.
  b["allowComments"] = true;
  b["failIfExtra"] = true;
  b["stackLimit"] = 64;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  Json::Value root;
  std::string strErr;
  std::string strType;
  bool bParsed = false;
  try {
    // Past the nesting limit the reader throws.
    bParsed = pchData != nullptr && r->parse(pchData, pchData + nLen, &root, &strErr);
  } catch (const std::exception&) {
    bParsed = false;
  }
  // The order matters: ReadString may only look into root once it is known to be an object.
  if (!bParsed || !root.isObject() || !ReadString(root, "msg_type", &strType)) {
    MtLogError(MT_ISV_LOG, "[HandleWssMsg] parse error");
    return false;
  }
  const TInboundRow* row = nullptr;
  for (const TInboundRow& t : kInbound) {
    if (strType.size() == std::strlen(t.type) && strType == t.type) {
      row = &t;
      break;
    }
  }
  if (row == nullptr) {
    // The type is text from the service, so it is escaped before it reaches the log.
    MtLogWarn(MT_ISV_LOG, "[HandleWssMsg] msg_type %s not handled",
              redact::escapeForLog(strType, 64).c_str());
    return false;
  }
  ptOut->strName = row->name;
  ptOut->bToInstance = row->toInstance;
  // Fields that are absent or of the wrong type are not touched, so the caller should pass a fresh
  // structure. OnIsvRegistNtf relies on this when it asks whether "success" was set at all.
  s32 n = 0;
  if (ReadInt(root, "success", &n)) ptOut->tSuc.set_value(n != 0);
  if (ReadInt(root, "error_code", &n)) ptOut->tErr.set_value(static_cast<u32>(n));
  std::string s;
  if (ReadString(root, "seq", &s)) ptOut->tSeq.set_value(s);
  if (row->extra != nullptr) row->extra(root, ptOut);
  return true;
}

// fnMore runs after the three common members are set and could overwrite them, so it should add
// other keys only. An empty function is allowed.
std::string MtIsvJson(const char* pchType, const std::string& strToken, const char* pchSeq,
                      const std::function<void(Json::Value*)>& fnMore) {
  Json::Value v(Json::objectValue);
  v["msg_type"] = pchType;
  v["token"] = strToken;
  v["seq"] = pchSeq;
  if (fnMore) fnMore(&v);
  return Styled(v);
}

std::string MtIsvRegisterJson(const std::string& strToken, const mt::TMtRegistCsvInfo& tInfo) {
  return MtIsvJson("MT_CVS_USER_REGIST_REQ", strToken, MT_ISV_SEQ_REGIST, [&](Json::Value* v) {
    (*v)["device_type"] = tInfo.device_type();
    (*v)["version"] = tInfo.version();
    (*v)["force_register"] = tInfo.force_register();
  });
}

std::string MtIsvUnregisterJson(const std::string& strToken) {
  // The null becomes an empty std::function, so this request carries only msg_type, token and seq.
  return MtIsvJson("MT_CVS_USER_UNREG_REQ", strToken, MT_ISV_SEQ_UNREG, nullptr);
}
