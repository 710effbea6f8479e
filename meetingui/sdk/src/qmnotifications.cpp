#include "qmsdk/qmnotifications.h"

#include "foundation/queue.h"

namespace qmnotify {

namespace {

void putText(foundation::UserInfo& info, const char* key, const std::optional<std::string>& text) {
  if (!text) return;
  // Text that is no UTF-8 cannot be boxed; the entry stays out, as before.
  if (auto v = foundation::Value::text(*text)) info.emplace(key, std::move(*v));
}

void putFlag(foundation::UserInfo& info, const char* key, const std::optional<bool>& flag) {
  if (flag) info.emplace(key, foundation::Value::int8(*flag ? 1 : 0));
}

Wire wireOf(foundation::UserInfo info) { return {std::move(info), nullptr}; }

}  // namespace

std::optional<int64_t> integerOf(const foundation::Notification& n, const char* key) {
  const foundation::Value* v = n.value(key);
  if (v == nullptr) return std::nullopt;
  // By kind, so that reading a host's integer kind logs no refusal.
  using Kind = foundation::Value::Kind;
  switch (v->kind()) {
    case Kind::kInt8: return v->int8Value();
    case Kind::kInt32: return v->int32Value();
    case Kind::kInt64: return v->int64Value();
    case Kind::kUInt32: return v->uint32Value();
    case Kind::kUInt64:
      if (auto x = v->uint64Value()) return static_cast<int64_t>(*x);
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<bool> flagOf(const foundation::Notification& n, const char* key) {
  const std::optional<int64_t> x = integerOf(n, key);
  if (!x) return std::nullopt;
  return *x != 0;
}

std::optional<std::string> textOf(const foundation::Notification& n, const char* key) {
  const foundation::Value* v = n.value(key);
  if (v == nullptr) return std::nullopt;
  const auto kind = v->kind();
  if (kind != foundation::Value::Kind::kText && kind != foundation::Value::Kind::kCharArray)
    return std::nullopt;
  return v->textValue();
}

Wire ToastPayload::wire() const {
  foundation::UserInfo info;
  putText(info, "message", message);
  return wireOf(std::move(info));
}
ToastPayload ToastPayload::read(const foundation::Notification& n) {
  return {textOf(n, "message")};
}

Wire MasterUpdatePayload::wire() const {
  foundation::UserInfo info;
  putText(info, "masterMemberUuid", masterMemberUuid);
  putFlag(info, "isAdd", isAdd);
  return wireOf(std::move(info));
}
MasterUpdatePayload MasterUpdatePayload::read(const foundation::Notification& n) {
  return {textOf(n, "masterMemberUuid"), flagOf(n, "isAdd")};
}

Wire UnmutePayload::wire() const {
  foundation::UserInfo info;
  putText(info, "originUuid", originUuid);
  return wireOf(std::move(info));
}
UnmutePayload UnmutePayload::read(const foundation::Notification& n) {
  return {textOf(n, "originUuid")};
}

ChatMessagePayload ChatMessagePayload::read(const foundation::Notification& n) {
  if (!n.userInfo) return {};
  return {*n.userInfo};
}

Wire SummaryPayload::wire() const {
  foundation::UserInfo info;
  putFlag(info, "start", start);
  return wireOf(std::move(info));
}
SummaryPayload SummaryPayload::read(const foundation::Notification& n) {
  return {flagOf(n, "start")};
}

Wire ChangePayload::wire() const {
  foundation::UserInfo info;
  putText(info, "key", key);
  putFlag(info, "new", newValue);
  putFlag(info, "old", oldValue);
  return wireOf(std::move(info));
}
ChangePayload ChangePayload::read(const foundation::Notification& n) {
  return {textOf(n, "key"), flagOf(n, "new"), flagOf(n, "old")};
}

Wire TranslatePayload::wire() const {
  foundation::UserInfo info;
  putText(info, "language", language);
  return wireOf(std::move(info));
}
TranslatePayload TranslatePayload::read(const foundation::Notification& n) {
  return {textOf(n, "language")};
}

Wire InviteSuccessPayload::wire() const {
  foundation::UserInfo info;
  putFlag(info, "withAudio", withAudio);
  return wireOf(std::move(info));
}
InviteSuccessPayload InviteSuccessPayload::read(const foundation::Notification& n) {
  return {flagOf(n, "withAudio")};
}

Wire ProjectorStatusPayload::wire() const {
  foundation::UserInfo info;
  putFlag(info, "isProjectorWorking", isProjectorWorking);
  putText(info, "screenCodeList", screenCodeList);
  return wireOf(std::move(info));
}
ProjectorStatusPayload ProjectorStatusPayload::read(const foundation::Notification& n) {
  return {flagOf(n, "isProjectorWorking"), textOf(n, "screenCodeList")};
}

namespace detail {

void deliver(const char* name, const void* sender, const Wire& wire) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  if (wire.userInfo) {
    center.post(name, sender, *wire.userInfo);
  } else {
    center.post(name, sender);
  }
}

bool deliversOnMainHere() { return foundation::isMainThread() || !foundation::hasMainThread(); }

void queueOnMain(std::function<void()> post) { foundation::Queue::main().async(std::move(post)); }

}  // namespace detail

}  // namespace qmnotify
