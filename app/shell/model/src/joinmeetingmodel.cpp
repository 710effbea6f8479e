#include "shellmodel/joinmeetingmodel.h"

#include <cstring>

#include "bridge/mtbrrecords.h"
#include "bridge/mtconfctrl.h"
#include "bridge/mtconfigctrl.h"
#include "bridge/mtentityctrl.h"
#include "foundation/notification.h"
#include "foundation/queue.h"
#include "shellmodel/logindata.h"
#include "shellmodel/shelllog.h"
#include "shellmodel/utf8text.h"
#include "shellutil/mainhop.h"

using shellutil::RunOnMain;

namespace {

constexpr u32 kJoinEvents[] = {4120, 2218, 2224, 2221};

template <class T>
std::optional<T> JoinRecordOf(const void* bytes, size_t size) {
  if (bytes == nullptr || size != sizeof(T)) return std::nullopt;
  T out;
  std::memcpy(&out, bytes, sizeof out);
  return out;
}

const foundation::Value* JoinEntry(const foundation::Notification& n, const char* key) {
  const foundation::Value* v = n.value(key);
  if (v == nullptr) ShellLog("JoinMeetingModel: notification %s without %s; ignored", n.name.c_str(), key);
  return v;
}

// The bridge boxes a BOOL32 as an int32 and a u32 as a uint32: each is read
// as the kind it is.
std::optional<uint32_t> JoinScalarOf(const foundation::Notification& n, const char* key,
                                     foundation::Value::Kind kind) {
  const foundation::Value* v = JoinEntry(n, key);
  if (v == nullptr) return std::nullopt;
  std::optional<uint32_t> out;
  if (kind == foundation::Value::Kind::kInt32) {
    if (auto i = v->int32Value()) out = static_cast<uint32_t>(*i);
  } else if (auto u = v->uint32Value()) {
    out = u;
  }
  if (!out) ShellLog("JoinMeetingModel: notification %s with an unusable %s; ignored", n.name.c_str(), key);
  return out;
}

CMtEntityCtrl* JoinEntity() {
  CMtEntityCtrl* e = MtEntityPtr();
  if (e == nullptr) ShellLog("JoinMeetingModel: the bridge is not there; request not sent");
  return e;
}

}  // namespace

void JoinMeetingModel::translateTQenJoinConfParam(const TQenJoinConfParam_Api& r, QenJoinMeetingData* d) {
  d->meetingDomain = utf8text::FromArray(r.achConfDomain);
  d->meetingCode = utf8text::FromArray(r.achConfCode);
  d->memberUUID = utf8text::FromArray(r.achMemberUuid);
  d->meetingUUID = utf8text::FromArray(r.achConfUuid);
  d->clientAppID = utf8text::FromArray(r.achClientAppId);
  d->meetingAppID = utf8text::FromArray(r.achConfAppId);
  d->meetingToken = utf8text::FromArray(r.achConfToken);
  d->userID = utf8text::FromArray(r.achUserId);
  d->meetingName = utf8text::FromArray(r.achConfName);
}

std::optional<QenJoinMeetingData> ReadQenJoinConfParam(const void* bytes, size_t size) {
  auto r = JoinRecordOf<TQenJoinConfParam_Api>(bytes, size);
  if (!r) return std::nullopt;
  QenJoinMeetingData d;
  JoinMeetingModel::translateTQenJoinConfParam(*r, &d);
  return d;
}

std::optional<QenMeetingWillEnd> ReadQenConfWillEndInfo(const void* bytes, size_t size) {
  auto r = JoinRecordOf<TQenConfWillEndInfo_Api>(bytes, size);
  if (!r) return std::nullopt;
  return QenMeetingWillEnd{r->dwTimeLimit, (static_cast<uint32_t>(r->bIsExperienceConf) & 0xff) != 0};
}

std::optional<QenMeetingInvitation> ReadInvitedFromCsvParam(const void* bytes, size_t size) {
  auto r = JoinRecordOf<TInvitedFromCsvParam_Api>(bytes, size);
  if (!r) return std::nullopt;
  return QenMeetingInvitation{utf8text::FromArray(r->achConf164), utf8text::FromArray(r->achConfName)};
}

JoinMeetingModel::JoinMeetingModel() : alive_(std::make_shared<bool>(true)) {
  // Each handler copies what it needs on the bridge queue; the rest runs on
  // the main queue, queued in the order the bridge delivered.
  MtcSubscribeEvent(4120, this, [this](const foundation::Notification& n) {
    ShellLog("createConferenceResponse");
    const foundation::Value* v = JoinEntry(n, "TRestErrorInfo_Api");
    auto err = v != nullptr ? JoinRecordOf<TRestErrorInfo_Api>(v->bytes(), v->size()) : std::nullopt;
    if (!err) return;
    const foundation::Value* s = n.value("StructString");
    std::string number;
    if (s != nullptr && s->size() > 0 && s->bytes() != nullptr)
      number = utf8text::FromArray(static_cast<const char*>(s->bytes()), s->size());
    const uint32_t id = err->dwErrorId;
    RunOnMain(alive_, [this, id, number] { createConferenceResponse(id, number); });
  });
  MtcSubscribeEvent(2218, this, [this](const foundation::Notification& n) {
    ShellLog("joinQenConfParamResult");
    auto ok = JoinScalarOf(n, "BOOL32", foundation::Value::Kind::kInt32);
    if (!ok) return;
    if (*ok != 0) {
      const foundation::Value* v = JoinEntry(n, "TQenJoinConfParam_Api");
      auto data = v != nullptr ? ReadQenJoinConfParam(v->bytes(), v->size()) : std::nullopt;
      if (!data) {
        if (v != nullptr) ShellLog("JoinMeetingModel: join parameters of the wrong size; ignored");
        return;
      }
      auto shared = std::make_shared<const QenJoinMeetingData>(std::move(*data));
      RunOnMain(alive_, [this, shared] { joinQenConfParamResult(true, 0, shared); });
      return;
    }
    const uint32_t code = JoinScalarOf(n, "u32", foundation::Value::Kind::kUInt32).value_or(0);
    RunOnMain(alive_, [this, code] { joinQenConfParamResult(false, code, nullptr); });
  });
  MtcSubscribeEvent(2224, this, [this](const foundation::Notification& n) {
    ShellLog("qenConfWillEndNotify");
    const foundation::Value* v = JoinEntry(n, "TQenConfWillEndInfo_Api");
    auto info = v != nullptr ? ReadQenConfWillEndInfo(v->bytes(), v->size()) : std::nullopt;
    if (!info) return;
    RunOnMain(alive_, [this, info] { qenConfWillEndNotify(*info); });
  });
  MtcSubscribeEvent(2221, this, [this](const foundation::Notification& n) {
    ShellLog("rcvInvitedFromCsvNotify");
    const foundation::Value* v = JoinEntry(n, "TInvitedFromCsvParam_Api");
    auto inv = v != nullptr ? ReadInvitedFromCsvParam(v->bytes(), v->size()) : std::nullopt;
    if (!inv) return;
    RunOnMain(alive_, [this, inv] { rcvInvitedFromCsvNotify(*inv); });
  });
}

JoinMeetingModel::~JoinMeetingModel() {
  for (u32 id : kJoinEvents) MtcUnsubscribeEvent(id, this);
  alive_.reset();
}

void JoinMeetingModel::createQenMeeting() {
  std::shared_ptr<const ContactData> contact = NimboQenModel::getLoginUserContactData();
  if (!contact || contact->virtualRoomId.empty()) {
    ShellLog("专属会议号码为空");
    return;
  }
  joinQenMeeting(contact->virtualRoomId);
}

bool JoinMeetingModel::joinQenMeeting(const std::string& number) { return sendJoin(number, std::string()); }

bool JoinMeetingModel::joinQenMeeting(const std::string& number, const std::string& password) {
  if (password.size() > kPasswordMaxBytes) {
    ShellLog("JoinMeetingModel: the meeting password is longer than %zu bytes; not sent", kPasswordMaxBytes);
    return false;
  }
  return sendJoin(number, password);
}

bool JoinMeetingModel::sendJoin(const std::string& number, const std::string& password) {
  if (!NimboQenModel::getMtStarted()) {
    ShellLog("MtStarted :NO");
    return false;
  }
  meetingE164_ = number;
  CMtEntityCtrl* e = JoinEntity();
  if (e == nullptr || e->GetConfCtrl() == nullptr) return false;
  TQenJoinConf_Api join;
  std::memset(&join, 0, sizeof join);
  utf8text::Copy(join.achConfE164, number, kNumberMaxBytes);
  utf8text::Copy(join.achConfPwd, password, kPasswordMaxBytes);
  ShellLog("joinQenMeeting:%s", join.achConfE164);
  e->GetConfCtrl()->JoinQenMeeting(&join);
  // The record held the password: wiped before the stack's copy is all.
  volatile char* p = join.achConfPwd;
  for (size_t i = 0; i < sizeof join.achConfPwd; ++i) p[i] = 0;
  return true;
}

void JoinMeetingModel::notifyCsvConfState(uint8_t state) {
  if (!NimboQenModel::getMtStarted()) {
    ShellLog("MtStarted :NO");
    return;
  }
  CMtEntityCtrl* e = JoinEntity();
  if (e == nullptr || e->GetConfigCtrl() == nullptr) return;
  ShellLog("notifyCsvConfState:%u %s", static_cast<unsigned>(state), meetingE164_.c_str());
  e->GetConfigCtrl()->NotifyCsvConfState(meetingE164_.c_str(), state, 1);
}

void JoinMeetingModel::createConferenceResponse(uint32_t errorId, const std::string& number) {
  if (errorId != kCreateSuccess) {
    ShellLog("createConferenceResponse:fail errorId = %d", static_cast<int>(errorId));
    return;
  }
  ShellLog("createConferenceResponse:success");
  joinQenMeeting(number);
}

void JoinMeetingModel::joinQenConfParamResult(bool success, uint32_t code,
                                              std::shared_ptr<const QenJoinMeetingData> data) {
  if (success) {
    ShellLog("joinQenConfParamResult:success");
    if (joinQenMeetingResultBlock) joinQenMeetingResultBlock(true, 0, data);
    return;
  }
  ShellLog("joinQenConfParamResult:fail=%d", static_cast<int>(code));
  if (joinQenMeetingResultBlock) joinQenMeetingResultBlock(false, code, nullptr);
}

void JoinMeetingModel::qenConfWillEndNotify(QenMeetingWillEnd info) {
  ShellLog("tQenConfWillEndInfo.bExperience = %d TimeLimit = %u", info.experience ? 1 : 0,
           static_cast<unsigned>(info.timeLimit));
  if (qenMeetingWillEndBlock) qenMeetingWillEndBlock(info.timeLimit, info.experience);
}

void JoinMeetingModel::rcvInvitedFromCsvNotify(const QenMeetingInvitation& invitation) {
  if (qenMeetingInvitedBlock) qenMeetingInvitedBlock(invitation.number, invitation.name);
}
